// Reads whole documents through the reference host, the way an engine does, and reports how
// fast: documents per second, megabytes of "PowerPoint Document" stream per second and output
// calls per second, over the corpus and over a large generated deck. The streams are taken out
// of the compound files once and served from memory, so that the figures measure the filter
// and the host's calling order, not the disk or the compound-file library. The same documents
// are also read with the JSON Lines trace written to /dev/null, to show what writing the trace
// costs beside the reading.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <glib.h>

#include "bench/large_deck.h"
#include "fuzz/streams.h"
#include "host/host.h"
#include "tests/support/memory_storage.h"

namespace {

const char kHelp[] =
    "usage: dz_bench [--corpus DIR] [--seconds S] [--filter PATH]\n"
    "Reads every .ppt of DIR (default $PPT97_CORPUS, else ../shared/corpus/poi) and a\n"
    "generated deck of 300 slides of 40 shapes through the reference host, repeatedly for\n"
    "at least S seconds each (default 2), with a sink that only counts, then with the trace\n"
    "written to /dev/null. Prints one line per measurement.\n";

class CountingSink : public OutputSink {
public:
    void Output(const OutputCall &) override { ++calls; }
    uint64_t calls = 0;
};

struct Document {
    std::string name;
    dzfx::StreamSet streams;
    uint64_t documentBytes = 0;
};

struct Totals {
    uint64_t documents = 0, bytes = 0, calls = 0, refused = 0, failed = 0;
    double seconds = 0;
};

uint64_t DocumentBytes(const dzfx::StreamSet &streams) {
    for (const auto &[name, bytes] : streams)
        if (name == dzfx::kDocumentStream) return bytes.size();
    return 0;
}

// One pass over the documents; adds to totals.
void ReadAll(const FilterLibrary &library, const std::vector<Document> &docs, bool trace,
             FILE *devnull, Totals *totals) {
    for (const Document &d : docs) {
        dzfx::MemoryStorage storage(d.streams);
        CountingSink counter;
        TraceWriter writer(devnull, false);
        TeeSink tee;
        tee.Add(&counter);
        if (trace) tee.Add(&writer);
        const DriveResult r = HostDriveDocument(library, storage.Root(), DriveOptions{}, tee);
        ++totals->documents;
        totals->bytes += d.documentBytes;
        totals->calls += counter.calls;
        if (r.status == DriveStatus::Refused) ++totals->refused;
        if (r.status == DriveStatus::HostError) ++totals->failed;
    }
}

// Repeats whole passes until at least `seconds` have gone by (three passes at least).
Totals Measure(const FilterLibrary &library, const std::vector<Document> &docs, bool trace,
               double seconds, FILE *devnull) {
    Totals t;
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0;; ++pass) {
        Totals one;
        ReadAll(library, docs, trace, devnull, &one);
        t.documents += one.documents;
        t.bytes += one.bytes;
        t.calls += one.calls;
        if (pass == 0) {
            t.refused = one.refused;
            t.failed = one.failed;
        }
        t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (pass >= 2 && t.seconds >= seconds) break;
    }
    return t;
}

void Report(const char *what, const char *sink, const Totals &t) {
    const double s = t.seconds > 0 ? t.seconds : 1e-9;
    std::printf("%-28s %-6s %10.1f docs/s %9.1f MB/s %8.2f M calls/s  (%llu docs in %.2f s)\n",
                what, sink, t.documents / s, t.bytes / s / 1e6, t.calls / s / 1e6,
                static_cast<unsigned long long>(t.documents), t.seconds);
}

// The compound-file library's complaints about damaged decks are not benchmark output.
void Quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

} // namespace

int main(int argc, char **argv) {
    std::string corpus;
    if (const char *env = std::getenv("PPT97_CORPUS")) corpus = env;
    if (corpus.empty()) corpus = "../shared/corpus/poi";
    double seconds = 2.0;
    std::string filterPath = HostDefaultFilterPath();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--corpus" && i + 1 < argc) {
            corpus = argv[++i];
        } else if (a == "--seconds" && i + 1 < argc) {
            char *end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end != 0 || !(seconds > 0)) {
                std::fprintf(stderr, "dz_bench: --seconds needs a positive number\n");
                return 2;
            }
        } else if (a == "--filter" && i + 1 < argc) {
            filterPath = argv[++i];
        } else {
            std::fprintf(stderr, "dz_bench: unknown argument '%s' (try --help)\n", a.c_str());
            return 2;
        }
    }

    g_log_set_default_handler(Quiet, nullptr);
    FilterLibrary library;
    std::string error;
    if (!HostLoadFilter(filterPath, &library, &error)) {
        std::fprintf(stderr, "dz_bench: cannot load the filter %s: %s\n", filterPath.c_str(),
                     error.c_str());
        return 1;
    }

    std::vector<Document> decks;
    std::error_code ec;
    std::vector<std::filesystem::path> paths;
    for (const auto &e : std::filesystem::directory_iterator(corpus, ec))
        if (e.path().extension() == ".ppt") paths.push_back(e.path());
    if (ec || paths.empty()) {
        std::fprintf(stderr, "dz_bench: no .ppt files in %s\n", corpus.c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    uint64_t skipped = 0;
    for (const auto &p : paths) {
        Document d;
        d.name = p.filename().string();
        if (!dzfuzz::ReadPresentationFile(p.string(), &d.streams, &error)) {
            ++skipped; // not a compound document: nothing for the filter to read
            continue;
        }
        d.documentBytes = DocumentBytes(d.streams);
        decks.push_back(std::move(d));
    }

    std::vector<Document> large(1);
    large[0].name = "generated";
    large[0].streams = dzbench::LargeDeck().Build().streams;
    large[0].documentBytes = DocumentBytes(large[0].streams);

    FILE *devnull = std::fopen("/dev/null", "w");
    if (devnull == nullptr) {
        std::fprintf(stderr, "dz_bench: cannot open /dev/null\n");
        return 1;
    }
    uint64_t corpusBytes = 0;
    for (const Document &d : decks) corpusBytes += d.documentBytes;
    std::printf("corpus: %zu decks, %.2f MB of document stream (%llu files not compound "
                "documents, skipped); generated deck: 300 slides x 40 shapes, %.2f MB\n",
                decks.size(), corpusBytes / 1e6, static_cast<unsigned long long>(skipped),
                large[0].documentBytes / 1e6);
    const Totals c = Measure(library, decks, false, seconds, devnull);
    Report("corpus", "count", c);
    Report("corpus", "trace", Measure(library, decks, true, seconds, devnull));
    const Totals g = Measure(library, large, false, seconds, devnull);
    Report("generated deck", "count", g);
    Report("generated deck", "trace", Measure(library, large, true, seconds, devnull));
    std::printf("refused at open: %llu of %zu corpus decks; host-side errors: %llu\n",
                static_cast<unsigned long long>(c.refused), decks.size(),
                static_cast<unsigned long long>(c.failed + g.failed));
    std::fclose(devnull);
    HostUnloadFilter(&library);
    return c.failed + g.failed == 0 ? 0 : 1;
}
