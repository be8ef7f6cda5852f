// Reads whole documents through the reference host, the way an engine does, and reports how
// fast: documents per second, megabytes of "PowerPoint Document" stream per second and output
// calls per second, over the corpus and over a large generated deck. The streams are taken out
// of the compound files once and served from memory, so that the figures measure the filter
// and the host's calling order, not the disk or the compound-file library. The same documents
// are also read with the JSON Lines trace written to /dev/null, to show what writing the trace
// costs beside the reading, and with the text collector of `ppt97 text` alone, which reads
// only the calls that carry text.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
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
    "at least S seconds each (default 2; five passes at least), with a sink that only counts,\n"
    "then with the trace written to /dev/null, then with the text collector of ppt97 text\n"
    "(the calls it reads; its calls per second are those of the counting pass's calls).\n"
    "Prints one line per measurement, the rates of the median pass.\n";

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
    uint64_t documents = 0, bytes = 0, calls = 0, refused = 0, failed = 0; // of one pass
    uint32_t passes = 0;
    double median = 0; // seconds of the median pass
};

uint64_t DocumentBytes(const dzfx::StreamSet &streams) {
    for (const auto &[name, bytes] : streams)
        if (name == dzfx::kDocumentStream) return bytes.size();
    return 0;
}

enum class Sink { Count, Trace, Text };

// One pass over the documents.
Totals ReadAll(const FilterLibrary &library, const std::vector<Document> &docs, Sink sink,
               FILE *devnull) {
    Totals t;
    for (const Document &d : docs) {
        dzfx::MemoryStorage storage(d.streams);
        CountingSink counter;
        std::optional<TraceWriter> writer; // only when tracing: its buffer is not free
        TeeSink tee;
        tee.Add(&counter);
        if (sink == Sink::Trace) tee.Add(&writer.emplace(devnull, false));
        // The text collector alone, as ppt97 text drives it: a counter beside it would make
        // the host decode every call.
        TextCollector text;
        OutputSink &to = sink == Sink::Text ? static_cast<OutputSink &>(text) : tee;
        const DriveResult r = HostDriveDocument(library, storage.Root(), DriveOptions{}, to);
        ++t.documents;
        t.bytes += d.documentBytes;
        t.calls += counter.calls;
        if (r.status == DriveStatus::Refused) ++t.refused;
        if (r.status == DriveStatus::HostError) ++t.failed;
    }
    return t;
}

// Repeats whole passes until at least `seconds` have gone by (five passes at least) and keeps
// the median pass: other work on the machine slows some passes, and the median ignores them.
Totals Measure(const FilterLibrary &library, const std::vector<Document> &docs, Sink sink,
               double seconds, FILE *devnull) {
    Totals t;
    std::vector<double> times;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto before = std::chrono::steady_clock::now();
        const Totals one = ReadAll(library, docs, sink, devnull);
        const auto after = std::chrono::steady_clock::now();
        if (times.empty()) t = one;
        times.push_back(std::chrono::duration<double>(after - before).count());
        if (times.size() >= 5 && std::chrono::duration<double>(after - start).count() >= seconds)
            break;
    }
    std::sort(times.begin(), times.end());
    t.passes = static_cast<uint32_t>(times.size());
    t.median = times[times.size() / 2];
    return t;
}

void Report(const char *what, const char *sink, const Totals &t) {
    const double s = t.median > 0 ? t.median : 1e-9;
    std::printf("%-16s %-6s %9.1f docs/s %8.1f MB/s %7.2f M calls/s  (median of %u passes of "
                "%llu docs, %llu calls)\n",
                what, sink, t.documents / s, t.bytes / s / 1e6, t.calls / s / 1e6, t.passes,
                static_cast<unsigned long long>(t.documents),
                static_cast<unsigned long long>(t.calls));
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
    const Totals c = Measure(library, decks, Sink::Count, seconds, devnull);
    Report("corpus", "count", c);
    Report("corpus", "trace", Measure(library, decks, Sink::Trace, seconds, devnull));
    Totals ct = Measure(library, decks, Sink::Text, seconds, devnull);
    ct.calls = c.calls;
    Report("corpus", "text", ct);
    const Totals g = Measure(library, large, Sink::Count, seconds, devnull);
    Report("generated deck", "count", g);
    Report("generated deck", "trace", Measure(library, large, Sink::Trace, seconds, devnull));
    Totals gt = Measure(library, large, Sink::Text, seconds, devnull);
    gt.calls = g.calls;
    Report("generated deck", "text", gt);
    std::printf("refused at open: %llu of %zu corpus decks; host-side errors: %llu\n",
                static_cast<unsigned long long>(c.refused), decks.size(),
                static_cast<unsigned long long>(c.failed + g.failed));
    std::fclose(devnull);
    HostUnloadFilter(&library);
    return c.failed + g.failed == 0 ? 0 : 1;
}
