// The mutation sweep: damaged versions of real decks read to the end through the reference
// host, in process, with the filter loaded as a host loads it. Every corpus deck has its
// "PowerPoint Document" stream cut short at a few dozen offsets; a handful of decks (and the
// built-in sample deck, which needs no corpus) get a few hundred byte-flip mutants each, half
// of them aimed at record headers. Every one must be read to its final break (or refused at
// open) without a crash or a sanitizer report, without an entry-point call that takes more
// than a couple of seconds, and, in the sanitizer build where allocations are counted, with
// a peak of heap memory that stays within a small multiple of the document's size.
//
// A sample of the byte-flip mutants, of the document stream and of the "Pictures" stream, is
// also written out as a compound file and run through every command of ppt97 (render to PNG,
// SVG and PDF, text, pictures, info) as a child process: each must end by an exit of its own
// (no signal, no sanitizer report) within ten seconds, and a render with a peak resident size
// within a multiple of the file's size over a fixed allowance for the libraries.
//
// A failing input is written in the fuzz framing (or, for the commands, as a .ppt file) to the
// test's working directory, ready to be replayed by the fuzz target or kept in
// tests/regressions/.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "fuzz/streams.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/compound.h"

// The allocator hooks of the sanitizer runtime; absent (null) in the release build.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                              void (*)(const volatile void *))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void *) __attribute__((weak));
}

namespace {

// ---- counting heap memory ---------------------------------------------------------------

// Bytes allocated and not yet freed, and the most there were, since Start. The hooks see every
// allocation of the process; while a document is read that is the filter's and the host's.
struct HeapMeter {
    bool counting = false;
    int64_t current = 0;
    int64_t peak = 0;
};
HeapMeter gHeap;

void OnMalloc(const volatile void *, size_t size) {
    if (!gHeap.counting) return;
    gHeap.current += static_cast<int64_t>(size);
    if (gHeap.current > gHeap.peak) gHeap.peak = gHeap.current;
}
void OnFree(const volatile void *p) {
    if (!gHeap.counting || p == nullptr) return;
    gHeap.current -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
}

// True when allocations can be counted (the sanitizer build).
bool HeapMeterAvailable() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_get_allocated_size != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    return installed;
}

// ---- one damaged document ---------------------------------------------------------------

// Counts the output and times every entry-point call (from the end of one to the end of the
// next: each call's own work and the host's handling of its output).
class TimingSink : public OutputSink {
public:
    TimingSink() : last_(std::chrono::steady_clock::now()) {}
    void Entry(EntryPoint ep, int32_t) override {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - last_).count();
        if (seconds > slowest) {
            slowest = seconds;
            slowestCall = EntryPointName(ep);
        }
        last_ = now;
    }
    void Output(const OutputCall &) override { ++calls; }
    uint64_t calls = 0;
    double slowest = 0;
    const char *slowestCall = "";

private:
    std::chrono::steady_clock::time_point last_;
};

// Limits of one read. An entry-point call may take this long (the sanitizer build is slow);
// the heap may hold this multiple of the document's bytes, over a fixed allowance for the
// instance record, the stream readers and the built-in shape table.
constexpr double kMaxCallSeconds = 2.0;
constexpr int64_t kHeapMultiple = 8;
constexpr int64_t kHeapAllowance = 4 << 20;

size_t StreamBytes(const dzfx::StreamSet &streams) {
    size_t n = 0;
    for (const auto &[name, bytes] : streams) n += bytes.size();
    return n;
}

// Writes the input in the fuzz framing beside the test; returns the path for the message.
std::string KeepInput(const std::string &name, const dzfx::StreamSet &streams) {
    std::string file;
    for (char c : name) file.push_back(std::isalnum(static_cast<unsigned char>(c)) || c == '-' ? c : '_');
    file = "mutation-" + file + ".fuzz";
    const dzfx::Bytes bytes = dzfx::JoinFuzzInput(streams);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return file;
}

// What the documents of one test came to, for its closing line.
struct SweepFigures {
    int documents = 0;
    double slowest = 0;
    double heapRatio = 0; // largest peak over the document's size
    int64_t heapPeak = 0;
};
SweepFigures gFigures;

// Reads one damaged document to the end; a failure names it and keeps its input.
void ReadDamaged(const FilterLibrary &library, const std::string &name,
                 const dzfx::StreamSet &streams) {
    dzfx::MemoryStorage storage(streams);
    DriveOptions options;
    options.fileType = DZ_FILETYPE_PP97_98;
    // Far above what any of these documents needs, low enough that a filter that runs away
    // is stopped within the test's time.
    options.maxSections = 1u << 17;
    options.maxReadsPerSection = 1u << 20;
    options.maxCallsPerSection = 1ull << 24;
    TimingSink sink;

    const bool metered = HeapMeterAvailable();
    gHeap.current = gHeap.peak = 0;
    gHeap.counting = metered;
    const DriveResult r = HostDriveDocument(library, storage.Root(), options, sink);
    gHeap.counting = false;

    const int64_t size = static_cast<int64_t>(StreamBytes(streams));
    ++gFigures.documents;
    gFigures.slowest = std::max(gFigures.slowest, sink.slowest);
    gFigures.heapPeak = std::max(gFigures.heapPeak, gHeap.peak);
    if (size > 0) gFigures.heapRatio = std::max(gFigures.heapRatio, static_cast<double>(gHeap.peak) / static_cast<double>(size));
    const int64_t heapLimit = kHeapMultiple * size + kHeapAllowance;
    std::string fault;
    if (r.status == DriveStatus::HostError) fault = "host-side check failed: " + r.error;
    else if (sink.slowest > kMaxCallSeconds)
        fault = std::string("a ") + sink.slowestCall + " call took " + std::to_string(sink.slowest) + " s";
    else if (metered && gHeap.peak > heapLimit)
        fault = "peak heap " + std::to_string(gHeap.peak) + " bytes for a document of " +
                std::to_string(size) + " bytes (limit " + std::to_string(heapLimit) + ")";
    else if (!storage.EveryHandleClosedOnce() && r.status == DriveStatus::Done)
        fault = "a stream handle was not closed exactly once:\n" + storage.Report();
    if (!fault.empty())
        ADD_FAILURE() << name << ": " << fault << "\ninput kept as " << KeepInput(name, streams);
}

// ---- the documents ------------------------------------------------------------------------

struct Deck {
    std::string name;
    dzfx::StreamSet streams;
};

dzfx::Bytes &DocumentOf(dzfx::StreamSet &streams) {
    for (auto &[name, bytes] : streams)
        if (name == dzfx::kDocumentStream) return bytes;
    std::abort();
}

// Where the stream is cut: evenly over its length, and close to both ends.
std::vector<size_t> CutOffsets(size_t length) {
    std::vector<size_t> cuts;
    constexpr size_t kEven = 32;
    for (size_t i = 0; i < kEven; ++i) cuts.push_back(length * i / kEven);
    for (size_t back : {1, 4, 8, 16, 24})
        if (length > back) cuts.push_back(length - back);
    for (size_t front : {4, 8, 12})
        if (length > front) cuts.push_back(front);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Offsets of the record headers of a stream, containers entered, as far as the records hold.
std::vector<size_t> HeaderOffsets(const dzfx::Bytes &doc) {
    std::vector<size_t> headers;
    size_t at = 0;
    while (at + 8 <= doc.size() && headers.size() < 100000) {
        headers.push_back(at);
        const bool container = (doc[at] & 0x0F) == 0x0F;
        const uint32_t length = dzfx::GetU32(doc, at + 4);
        if (container) at += 8;
        else if (length <= doc.size() - at - 8) at += 8 + length;
        else break;
    }
    return headers;
}

// splitmix64, for mutants that are the same on every run.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Mutant k of a document stream: one to four changes, each either a byte of the stream set to
// a telling value or flipped, or (every other mutant) a field of a record header: its type,
// or its length made small, large, or negative.
dzfx::Bytes Mutant(const dzfx::Bytes &doc, const std::vector<size_t> &headers, uint64_t k) {
    dzfx::Bytes m = doc;
    if (m.empty()) return m;
    uint64_t r = Mix(k * 0x100000001B3ull + 1);
    auto next = [&r]() { return r = Mix(r); };
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int c = 0; c < changes; ++c) {
        if (k % 2 == 1 && !headers.empty()) {
            const size_t h = headers[next() % headers.size()];
            static const uint32_t kLengths[] = {0, 1, 7, 8, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF8u};
            switch (next() % 4) {
            case 0: dzfx::PatchU32(m, h + 4, kLengths[next() % 8]); break;
            case 1: dzfx::PatchU32(m, h + 4, dzfx::GetU32(m, h + 4) + static_cast<uint32_t>(next() % 64) - 32); break;
            case 2: m[h + 2] = static_cast<uint8_t>(next()); break; // the type
            default: m[h] ^= 0x0F; break;                          // container or atom
            }
        } else {
            const size_t at = next() % m.size();
            static const uint8_t kValues[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
            if (next() % 2 == 0) m[at] = kValues[next() % 5];
            else m[at] ^= static_cast<uint8_t>(1u << (next() % 8));
        }
    }
    return m;
}

constexpr int kShards = 12;
constexpr int kMutantsPerDeck = 300;

// Decks of different kinds that are read to the end today: notes pages, masters, bullets,
// links, backgrounds, Chinese text, headers and footers, pictures with and without crops,
// freeforms, and text on several masters.
const char *const kMutatedDecks[] = {"SampleShow.ppt",  "WithMaster.ppt",  "bullets.ppt",
                                     "WithLinks.ppt",   "backgrounds.ppt", "54880_chinese.ppt",
                                     "bug58159_headers-and-footers.ppt", "pictures.ppt",
                                     "54541_cropped_bitmap.ppt", "customGeo.ppt", "master_text.ppt"};

class MutationSweep : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_TRUE(filter_.ok) << filter_.error;
        gFigures = SweepFigures{};
    }
    void TearDown() override {
        if (gFigures.documents == 0) return; // the commands' test prints its own figures
        std::fprintf(stderr, "%d documents read; slowest entry-point call %.3f s; ", gFigures.documents,
                     gFigures.slowest);
        if (HeapMeterAvailable())
            std::fprintf(stderr, "largest heap peak %lld bytes, at most %.1f times the document\n",
                         static_cast<long long>(gFigures.heapPeak), gFigures.heapRatio);
        else
            std::fprintf(stderr, "heap memory is counted in the sanitizer build only\n");
    }
    e2e::LoadedFilter filter_;
};

TEST_P(MutationSweep, TruncatedDocumentStreams) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::vector<std::string> files = e2e::CorpusFiles(corpus);
    ASSERT_FALSE(files.empty());
    int read = 0;
    for (size_t i = static_cast<size_t>(GetParam()); i < files.size(); i += kShards) {
        Deck d{e2e::BaseName(files[i]), {}};
        std::string error;
        if (!dzfuzz::ReadPresentationFile(files[i], &d.streams, &error)) continue;
        if (dzfx::FindStream(d.streams, dzfx::kDocumentStream) == nullptr) continue;
        const dzfx::Bytes whole = DocumentOf(d.streams);
        for (size_t cut : CutOffsets(whole.size())) {
            dzfx::StreamSet streams = d.streams;
            DocumentOf(streams).assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            ReadDamaged(filter_.library, d.name + " cut at " + std::to_string(cut), streams);
            ++read;
        }
    }
    EXPECT_GT(read, 0);
}

// The deck shard s mutates: deck s of the list, or for the last shard the built-in sample deck.
// False with `skip` set when the shard has no deck here, or with `error` set when it cannot be
// read.
bool ShardDeck(int shard, Deck *deck, std::string *skip, std::string *error) {
    constexpr int kNamed = static_cast<int>(sizeof kMutatedDecks / sizeof kMutatedDecks[0]);
    std::string file;
    if (shard < kNamed) {
        bool required = false;
        const std::string corpus = e2e::CorpusDir(&required);
        if (!e2e::IsDirectory(corpus)) {
            if (required) *error = "PPT97_CORPUS is set to " + corpus + ", which is missing";
            else *skip = "no corpus at " + corpus;
            return false;
        }
        file = corpus + "/" + kMutatedDecks[shard];
        if (access(file.c_str(), F_OK) != 0) {
            *skip = file + " is not in the corpus";
            return false;
        }
        deck->name = kMutatedDecks[shard];
    } else if (shard == kShards - 1) {
        file = e2e::BinDir() + "/../samples/sample.ppt";
        deck->name = "sample deck";
    } else {
        *skip = "no deck for shard " + std::to_string(shard);
        return false;
    }
    if (!dzfuzz::ReadPresentationFile(file, &deck->streams, error)) {
        *error = file + ": " + *error;
        return false;
    }
    return true;
}

#define REQUIRE_SHARD_DECK(deck)                                                                   \
    Deck deck;                                                                                     \
    {                                                                                              \
        std::string skip_, error_;                                                                 \
        if (!ShardDeck(GetParam(), &deck, &skip_, &error_)) {                                      \
            if (!error_.empty()) FAIL() << error_;                                                 \
            GTEST_SKIP() << skip_;                                                                 \
        }                                                                                          \
    }

TEST_P(MutationSweep, ByteFlips) {
    const int shard = GetParam();
    REQUIRE_SHARD_DECK(deck);
    const dzfx::Bytes original = DocumentOf(deck.streams);
    const std::vector<size_t> headers = HeaderOffsets(original);
    ASSERT_GT(headers.size(), 8u) << deck.name;
    for (uint64_t k = 0; k < kMutantsPerDeck; ++k) {
        dzfx::StreamSet streams = deck.streams;
        DocumentOf(streams) = Mutant(original, headers, k + 1000 * static_cast<uint64_t>(shard));
        ReadDamaged(filter_.library, deck.name + " mutant " + std::to_string(k), streams);
    }
}

// ---- every command of the tool ------------------------------------------------------------

// How a child process ended, with the resources it took.
struct ToolRun {
    bool exited = false;  // ended by exit, not by a signal
    int code = -1;        // exit code, or the signal number
    bool killed = false;  // over the time limit
    double seconds = 0;
    int64_t peakBytes = 0; // peak resident size
    std::string err;
};

// Runs a command with its standard output thrown away and its standard error kept; kills it
// once it has run `limitSeconds`. The peak resident size is the kernel's, from wait4.
ToolRun RunTool(const std::vector<std::string> &args, double limitSeconds) {
    ToolRun r;
    char errPath[] = "/tmp/ppt97-sweep-err-XXXXXX";
    const int errFd = mkstemp(errPath);
    if (errFd < 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    std::vector<char *> argv;
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const auto began = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(errFd);
    if (spawned == 0) {
        int status = 0;
        rusage usage{};
        for (;;) {
            const pid_t done = wait4(pid, &status, WNOHANG, &usage);
            r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            if (done == pid) break;
            if (r.seconds > limitSeconds) {
                kill(pid, SIGKILL);
                wait4(pid, &status, 0, &usage);
                r.killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        r.peakBytes = static_cast<int64_t>(usage.ru_maxrss) * 1024;
        if (WIFEXITED(status)) {
            r.exited = true;
            r.code = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            r.code = WTERMSIG(status);
        }
    }
    r.err = e2e::ReadFile(errPath);
    unlink(errPath);
    return r;
}

// Limits of one command. No run may take longer; a render may hold this multiple of the
// file's size over an allowance for the libraries it loads (Cairo, Pango, fontconfig and its
// font cache) and their first pages. The sanitizer build's processes hold more: the shadow
// of every allocation and the quarantine of freed blocks.
constexpr double kMaxCommandSeconds = 10.0;
constexpr int64_t kRenderMultiple = 8;
constexpr int64_t kRenderAllowance = int64_t{256} << 20;
constexpr int64_t kSanitizerAllowance = int64_t{256} << 20;

// Mutants of each deck run through the commands: this many of the document stream, and as
// many of the "Pictures" stream where the deck has pictures, every kCommandMutantStride-th of
// the ByteFlips mutants (odd, so that header changes and byte changes take turns).
constexpr int kCommandMutantsPerStream = 8;
constexpr uint64_t kCommandMutantStride = 37;
static_assert(kCommandMutantsPerStream * kCommandMutantStride <= kMutantsPerDeck);

struct Command {
    const char *name;
    std::vector<std::string> args; // after the tool; "OUT" stands for the output directory
    bool render;                   // held to the memory bound
};

// The commands, as a user runs them on a deck. A render draws the first six slides and their
// notes pages (PNG pages at half the usual resolution), so that the largest deck of the list,
// rendered whole, does not make the time limit a measure of the machine's speed.
const std::vector<Command> &Commands() {
    static const std::vector<Command> commands = {
        {"render png", {"render", "--notes", "--pages", "1-6", "--dpi", "48", "-o", "OUT"}, true},
        {"render svg", {"render", "--notes", "--pages", "1-6", "--format", "svg", "-o", "OUT"}, true},
        {"render pdf", {"render", "--notes", "--pages", "1-6", "--format", "pdf", "-o", "OUT"}, true},
        {"text", {"text"}, false},
        {"pictures", {"pictures", "-o", "OUT"}, false},
        {"info", {"info"}, false},
    };
    return commands;
}

// The figures of one deck's commands, for its closing line.
struct CommandFigures {
    int runs = 0;
    double slowest = 0;
    const char *slowestCommand = "";
    int64_t peak = 0;
    double seconds = 0;
};

// Writes one mutant as a compound file and runs every command on it; a failure names the
// command and keeps the file.
void RunEveryCommand(const std::string &name, const dzfx::StreamSet &streams, const std::string &dir,
                     CommandFigures *figures) {
    const std::string file = dir + "/mutant.ppt";
    const std::string out = dir + "/out";
    std::string error;
    ASSERT_TRUE(dzfx::WriteCompoundFile(dzfx::Arrange(streams), file, &error)) << name << ": " << error;
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    const int64_t limit = kRenderMultiple * static_cast<int64_t>(st.st_size) + kRenderAllowance +
                          (HeapMeterAvailable() ? kSanitizerAllowance : 0);
    for (const Command &c : Commands()) {
        std::filesystem::remove_all(out);
        std::vector<std::string> args = {e2e::ToolPath()};
        for (const std::string &a : c.args) args.push_back(a == "OUT" ? out : a);
        args.push_back(file);
        const ToolRun r = RunTool(args, kMaxCommandSeconds);
        ++figures->runs;
        figures->seconds += r.seconds;
        if (r.seconds > figures->slowest) {
            figures->slowest = r.seconds;
            figures->slowestCommand = c.name;
        }
        if (c.render) figures->peak = std::max(figures->peak, r.peakBytes);
        std::string fault;
        if (r.killed) fault = "killed after " + std::to_string(kMaxCommandSeconds) + " s";
        else if (!r.exited) fault = "ended by signal " + std::to_string(r.code);
        else if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
            fault = "sanitizer report";
        // 0 read to the end, 2 not a compound document, 3 refused by the filter, 4 a page or
        // a picture not written (the others are).
        else if (r.code != 0 && (r.code < 2 || r.code > 4)) fault = "exit " + std::to_string(r.code);
        else if (c.render && r.peakBytes > limit)
            fault = "peak resident size " + std::to_string(r.peakBytes) + " bytes for a file of " +
                    std::to_string(st.st_size) + " bytes (limit " + std::to_string(limit) + ")";
        if (!fault.empty()) {
            std::string kept;
            for (char ch : name) kept.push_back(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' ? ch : '_');
            kept = "mutation-" + kept + ".ppt";
            std::filesystem::copy_file(file, kept, std::filesystem::copy_options::overwrite_existing);
            ADD_FAILURE() << name << ", ppt97 " << c.name << ": " << fault << " (" << r.seconds
                          << " s)\nfile kept as " << kept << "\n"
                          << r.err.substr(0, 4000);
        }
    }
}

TEST_P(MutationSweep, EveryCommand) {
    const int shard = GetParam();
    REQUIRE_SHARD_DECK(deck);
    std::string dir = ::testing::TempDir() + "dz_mutation_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    CommandFigures figures;
    for (const std::string &streamName : {dzfx::kDocumentStream, dzfx::kPicturesStream}) {
        const dzfx::Bytes *original = dzfx::FindStream(deck.streams, streamName);
        if (original == nullptr || original->empty()) continue;
        const std::vector<size_t> headers = HeaderOffsets(*original);
        for (int i = 0; i < kCommandMutantsPerStream; ++i) {
            const uint64_t k = static_cast<uint64_t>(i) * kCommandMutantStride;
            dzfx::StreamSet streams = deck.streams;
            for (auto &[n, bytes] : streams)
                if (n == streamName) bytes = Mutant(*original, headers, k + 1000 * static_cast<uint64_t>(shard));
            RunEveryCommand(deck.name + " " + streamName + " mutant " + std::to_string(k), streams, dir, &figures);
        }
    }
    std::filesystem::remove_all(dir);
    std::fprintf(stderr, "%d commands run in %.1f s; slowest %.2f s (%s); largest render peak %lld bytes\n",
                 figures.runs, figures.seconds, figures.slowest, figures.slowestCommand,
                 static_cast<long long>(figures.peak));
}

INSTANTIATE_TEST_SUITE_P(Shard, MutationSweep, ::testing::Range(0, kShards));

} // namespace
