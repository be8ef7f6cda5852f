// Writes the seed inputs of the fuzz target: the streams of each compound file given (or of
// every .ppt file of a directory given), and documents written by the fixture builder, each
// as one file in the fuzz framing.
//   dz_fuzz_seeds [--max-bytes N] OUTDIR [FILE|DIRECTORY ...]
#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/large_deck.h"
#include "fuzz/streams.h"
#include "samples/geometry_deck.h"
#include "samples/sample_deck.h"

namespace {

const char kHelp[] =
    "Usage: dz_fuzz_seeds [--max-bytes N] OUTDIR [FILE|DIRECTORY ...]\n"
    "\n"
    "Writes seed inputs for dz_fuzz_filter into OUTDIR (made when missing): one file per\n"
    "compound file given, or per .ppt file of a directory given, holding its five streams in\n"
    "the fuzz framing, and the documents of the fixture builder (the sample deck, a deck of\n"
    "freeforms, arcs and curved connectors, and a few decks of shapes). The \"Pictures\"\n"
    "stream is cut to its first 64 KiB. Files that cannot be read as compound documents are\n"
    "named on standard error and skipped; so is a seed larger than N bytes (default 4 MiB).\n";

constexpr size_t kPicturesKept = 64 * 1024;

// libgsf's complaints about a damaged file go nowhere: the file is named when it is skipped.
void Quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

bool IsDirectory(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> PptFiles(const std::string &dir) {
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0)
                files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0) name.resize(name.size() - 4);
    return name;
}

bool Write(const std::string &path, const dzfx::Bytes &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Writes one seed; false only when the file cannot be written.
bool Seed(const std::string &dir, const std::string &name, dzfx::StreamSet streams,
          size_t maxBytes, int *written) {
    for (auto &[streamName, bytes] : streams)
        if (streamName == dzfx::kPicturesStream && bytes.size() > kPicturesKept)
            bytes.resize(kPicturesKept);
    const dzfx::Bytes input = dzfx::JoinFuzzInput(streams);
    if (input.size() > maxBytes) {
        std::fprintf(stderr, "dz_fuzz_seeds: %s: %zu bytes, larger than %zu: skipped\n",
                     name.c_str(), input.size(), maxBytes);
        return true;
    }
    const std::string path = dir + "/" + name + ".seed";
    if (!Write(path, input)) {
        std::fprintf(stderr, "dz_fuzz_seeds: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    ++*written;
    return true;
}

} // namespace

int main(int argc, char **argv) {
    size_t maxBytes = 4u << 20;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--max-bytes" && i + 1 < argc) {
            char *end = nullptr;
            const unsigned long long n = std::strtoull(argv[++i], &end, 10);
            if (end == argv[i] || *end != 0 || n == 0) {
                std::fprintf(stderr, "dz_fuzz_seeds: --max-bytes needs a number of bytes\n");
                return 1;
            }
            maxBytes = static_cast<size_t>(n);
            continue;
        }
        std::fprintf(stderr, "dz_fuzz_seeds: unknown option %s\n%s", argv[i], kHelp);
        return 1;
    }
    if (i >= argc) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    const std::string out = argv[i++];
    if (!IsDirectory(out) && mkdir(out.c_str(), 0777) != 0) {
        std::fprintf(stderr, "dz_fuzz_seeds: cannot make %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }

    for (const char *domain : {"libgsf", "libgsf:msole", "GLib-GObject", "GLib"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                              G_LOG_LEVEL_CRITICAL),
                          Quiet, nullptr);
    int written = 0;
    std::vector<std::string> files;
    for (; i < argc; ++i) {
        if (IsDirectory(argv[i])) {
            const std::vector<std::string> more = PptFiles(argv[i]);
            files.insert(files.end(), more.begin(), more.end());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    for (const std::string &file : files) {
        dzfx::StreamSet streams;
        std::string error;
        if (!dzfuzz::ReadPresentationFile(file, &streams, &error)) {
            std::fprintf(stderr, "dz_fuzz_seeds: %s: skipped: %s\n", file.c_str(), error.c_str());
            continue;
        }
        if (!Seed(out, "corpus-" + BaseName(file), std::move(streams), maxBytes, &written)) return 1;
    }

    // Documents of the fixture builder.
    if (!Seed(out, "fixture-sample-deck", SampleDeck().Build().streams, maxBytes, &written)) return 1;
    if (!Seed(out, "fixture-geometry-deck", GeometryDeck().Build().streams, maxBytes, &written)) return 1;
    const struct {
        const char *name;
        dzbench::LargeDeckOptions options;
    } decks[] = {
        {"fixture-shapes-3x6", {.slides = 3, .shapesPerSlide = 6, .groupEvery = 3}},
        {"fixture-shapes-1x24", {.slides = 1, .shapesPerSlide = 24, .groupEvery = 4}},
        {"fixture-shapes-8x2", {.slides = 8, .shapesPerSlide = 2, .groupEvery = 0}},
    };
    for (const auto &d : decks)
        if (!Seed(out, d.name, dzbench::LargeDeck(d.options).Build().streams, maxBytes, &written))
            return 1;
    std::fprintf(stderr, "dz_fuzz_seeds: %d seeds in %s\n", written, out.c_str());
    return 0;
}
