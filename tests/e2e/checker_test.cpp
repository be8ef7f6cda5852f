// The nesting checker on traces written by hand: good nesting passes, each broken rule is
// reported.
#include <initializer_list>

#include "tests/e2e/e2e_support.h"

namespace {

// A call as the trampolines decode it; the payload words live in the step.
struct Step {
    // One of the SO_ routine numbers; Check looks up the routine's name from it and decides by it
    // whether the call carries a payload.
    uint16_t id;
    // The record or setting code for the two vector routines; for the other routines it becomes
    // the first argument, such as a break kind, a character or a tag.
    uint32_t code;
    std::vector<int32_t> words;
    bool noAddress = false; // a payload size without an address
};

// The payload size follows from the list, four bytes a word. An empty list, as in Rec(0x308),
// gives size 0 and a null address, which the checker accepts for records without data.
Step Rec(uint32_t code, std::initializer_list<int32_t> words = {}) {
    return {SO_VECTOR_RECORD, code, words};
}
Step Set(uint32_t code, std::initializer_list<int32_t> words = {}) {
    return {SO_VECTOR_SETTING, code, words};
}
// Kinds 2 and 3 count as section breaks, so anything still open there is reported; kind 1 may
// stand inside a text run, as the good trace shows.
Step Break(uint32_t kind) { return {SO_BREAK, kind, {}}; }
Step Char(uint32_t ch) { return {SO_CHAR, ch, {}}; }
Step TagOpen(uint32_t tag) { return {SO_TAG_OPEN, tag, {}}; }
Step TagClose(uint32_t tag) { return {SO_TAG_CLOSE, tag, {}}; }

// Points 787 with n points.
Step Points(int n) {
    // Code 0x313 is 787 in decimal. A point takes two words, so Points(3) has 24 bytes, and the
    // checker must get the number of points from the size, since the payload holds no count.
    Step s{SO_VECTOR_RECORD, 0x313, {}};
    for (int i = 0; i < n; ++i) {
        s.words.push_back(i);
        s.words.push_back(-i);
    }
    return s;
}
// Transform 782 with n items.
Step Transform(int n) {
    // Six header words, the last being the item count, then ten zero words for an item.
    // Transform(2) thus has 26 words or 104 bytes, and Transform(0) is the header alone.
    Step s{SO_VECTOR_RECORD, 0x30E, {24, 0, 0, 100, 100, n}};
    s.words.resize(6 + 10 * static_cast<size_t>(n), 0);
    return s;
}

// Feeds a section's reads into a checker, as the host would, and finishes the trace.
NestingChecker Check(const std::vector<Step> &steps) {
    NestingChecker checker;
    checker.Entry(EntryPoint::Open, 0);
    checker.Entry(EntryPoint::Section, 0);
    for (const Step &s : steps) {
        OutputCall c;
        c.id = s.id;
        c.name = HostRoutineName(s.id);
        // Only the two vector routines get a code and a payload. The remaining ones get two plain
        // arguments, the code and a zero.
        if (s.id == SO_VECTOR_RECORD || s.id == SO_VECTOR_SETTING) {
            c.hasCode = true;
            c.code = s.code;
            c.hasPayload = true;
            c.payloadSize = static_cast<uint32_t>(s.words.size() * 4);
            // The payload is borrowed from the step's own vector, not copied, so the steps must
            // outlive this loop. With noAddress the size stays as computed while the address is
            // null, which is the mismatch one bad case needs.
            c.payload = s.words.empty() || s.noAddress
                            ? nullptr
                            : reinterpret_cast<const uint8_t *>(s.words.data());
        } else {
            c.argCount = 2;
            c.args[0] = {ArgType::Unsigned, s.code};
            c.args[1] = {ArgType::Unsigned, 0};
        }
        checker.Output(c);
    }
    // Steps without a final section break are still checked here: what they leave open is reported
    // at the close, not at a break.
    checker.Entry(EntryPoint::Read, 0);
    checker.Entry(EntryPoint::Close, 0);
    checker.Finish();
    return checker;
}

std::string Messages(const NestingChecker &c) {
    std::string all;
    for (const std::string &m : c.Messages()) all += m + "\n";
    return all;
}

// The words of a path begin, code 0x30A or 778. The nesting rules are tested with this one path
// throughout, since only its place in the trace matters.
const int32_t kPath[6] = {24, 0, 0, 5760, 4320, 0};
Step BeginPath() { return Rec(0x30A, {kPath[0], kPath[1], kPath[2], kPath[3], kPath[4], kPath[5]}); }

TEST(NestingChecker, AcceptsGoodNesting) {
    // Record 0x307 gives the number of lists and the total of points: {2, 5} is met by Points(2)
    // and Points(3) together, and {1, 0} needs no points record at all. The inner transform ends
    // before the outer one, and text stands only inside a frame or after the point text record.
    const std::vector<Step> good = {
        Set(0x101, {0, 1, 1, 0}), Set(0x102, {0, 0xFF, 0}), Rec(0x103, {1}),
        Transform(2),
        BeginPath(), Rec(0x307, {2, 5}), Points(2), Points(3), Rec(0x308), Rec(0x30C), Rec(0x30B),
        Rec(0x30D, {2}), Rec(0x30D, {1}),
        Transform(0),                                       // a nested transform for the text
        Rec(0x324, {0, 0, 100, 100, 0, 0, 0, 0, 0, 0}), Set(0x400), Char(65), Break(1),
        Set(0x401), Rec(0x325),
        Rec(0x30F),
        Rec(0x312, {50, 50, 6, 0}), Set(0x400), Char(66), Set(0x401), // point text
        Rec(0x307, {1, 0}), Rec(0x308),                     // an empty point list
        Rec(0x30F),
        TagOpen(0x270000), TagOpen(0xA0010004), Char(67), TagClose(0xA0010004), TagClose(0x270000),
        Break(3),
    };
    const NestingChecker c = Check(good);
    EXPECT_TRUE(c.Ok()) << Messages(c);
}

struct BadCase {
    const char *what;
    std::vector<Step> steps;
    // A fragment is enough, so the wording around it may change; the codes and line numbers inside
    // it may not.
    const char *expected; // part of the message
};

TEST(NestingChecker, RejectsBrokenNesting) {
    // Most cases break one rule in an otherwise closed trace. The miscounted transform announces 2
    // items but holds just its 24 header bytes, where Transform(2) would have 104.
    const BadCase cases[] = {
        {"transform never ended", {Transform(1), Rec(0x309, {0, 0, 1, 1}), Break(3)},
         "transform 782 opened at line 3 is still open at the section break"},
        {"transform ended twice", {Transform(0), Rec(0x30F), Rec(0x30F), Break(2)},
         "ends a transform 782 that is not open"},
        {"transforms crossing a text frame",
         {Transform(0), Rec(0x324, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}), Rec(0x30F), Rec(0x325),
          Break(2)},
         "while the text frame 804 of line 4 inside it is open"},
        {"points short of the count", {BeginPath(), Rec(0x307, {2, 4}), Points(3), Rec(0x308),
                                        Rec(0x30B), Break(2)},
         "announced 4 points but gave 3"},
        {"points beyond the count", {Rec(0x307, {1, 1}), Points(1), Points(1), Rec(0x308), Break(2)},
         "announced 1 points but gave 2"},
        {"a record inside a point list", {Rec(0x307, {1, 1}), Rec(0x309, {0, 0, 1, 1}), Points(1),
                                          Rec(0x308), Break(2)},
         "inside the point list of line 3"},
        {"points outside a list", {Points(2), Break(2)}, "points 787 outside a point list"},
        {"path without its end", {BeginPath(), Rec(0x305, {0, 0, 1, 1}), Rec(0x30C), Break(2)},
         "path 778 opened at line 3 is still open at the section break"},
        {"path end without a path", {Rec(0x30B), Break(2)}, "ends a path 778 that is not open"},
        {"path inside a path", {BeginPath(), BeginPath(), Rec(0x30B), Rec(0x30B), Break(2)},
         "path 778 begins inside the path of line 3"},
        {"text without a frame", {Set(0x400), Char(65), Set(0x401), Break(2)},
         "begins without a text frame 804 or point text 786"},
        {"text frame ended inside its text",
         {Rec(0x324, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0}), Set(0x400), Rec(0x325), Set(0x401), Break(2)},
         "while the text 1024 of line 4 inside it is open"},
        {"text left open at close", {Rec(0x312, {1, 1, 6, 0}), Set(0x400)},
         "text 1024 opened at line 4 is still open at close"},
        {"transform items miscounted", {{SO_VECTOR_RECORD, 0x30E, {24, 0, 0, 1, 1, 2}}, Rec(0x30F),
                                        Break(2)},
         "does not hold the 24-byte header"},
        {"wrong payload size", {Set(0x102, {0, 0}), Break(2)}, "has 8 bytes of payload, not 12"},
        {"size without an address", {{SO_VECTOR_RECORD, 0x309, {0, 0, 1, 1}, true}, Break(2)},
         "has a payload size of 16 but no address"},
        {"unknown record", {Rec(0x3FF), Break(2)}, "is not a drawing record"},
        {"tag left open", {TagOpen(0xA0010004), Char(65), Break(2)}, "is still open at the section break"},
        {"tag closed but never opened", {TagClose(0x270000), Break(2)}, "closes but is not open"},
        {"tags crossing", {TagOpen(0x270000), TagOpen(0xA0010004), TagClose(0x270000), Break(2)},
         "inside it is open"},
    };
    for (const BadCase &c : cases) {
        const NestingChecker checker = Check(c.steps);
        EXPECT_FALSE(checker.Ok()) << c.what;
        // One broken rule may bring further messages with it, so the expected text is looked for
        // among all of them rather than compared with the whole.
        EXPECT_NE(Messages(checker).find(c.expected), std::string::npos)
            << c.what << ": expected \"" << c.expected << "\" among\n"
            << Messages(checker);
    }
}

TEST(NestingChecker, AcceptsTheTraceOfEveryCorpusDeck) {
    // Whatever the filter draws today must keep the rules: this holds as the drawing grows.
    E2E_REQUIRE_CORPUS(corpus);
    // The filter is loaded once and serves the whole corpus, while each deck gets a new checker,
    // so nothing left open by one deck can be blamed on the next.
    e2e::LoadedFilter f;
    ASSERT_TRUE(f.ok) << f.error;
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        std::string error;
        HostFile *root = HostOpenCompoundFile(file.c_str(), &error);
        // The corpus holds damaged files too. Those that cannot be opened, and below those the
        // filter does not read to the end, have no complete trace to judge.
        if (root == nullptr) continue;
        NestingChecker checker;
        const DriveResult r = HostDriveDocument(f.library, root, DriveOptions{}, checker);
        // Closed before the status is looked at, so a refused deck does not leave its file open.
        HostCloseFile(root);
        if (r.status != DriveStatus::Done) continue;
        EXPECT_TRUE(checker.Finish()) << e2e::BaseName(file) << ":\n" << Messages(checker);
    }
}

} // namespace
