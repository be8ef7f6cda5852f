// Opening a presentation's streams through the host file interface: which storage they are
// looked for in, what refuses the document, what is optional, and that every handle the
// filter opens is closed exactly once.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "filter/filter_proc.h"
#include "tests/support/fixture.h"

namespace {

using namespace dzfx;

// A master and a slide: enough for the streams to be worth opening.
Built SmallDeck(bool withOptionalStreams) {
    // Each call builds a fresh presentation, so a test that needs two documents can call this
    // twice without sharing bytes.
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    if (withOptionalStreams) {
        // The 64 bytes are filler, not a picture: the tests here check whether the stream is found
        // and opened, not what it holds.
        p.pictures = Bytes(64, 0xAB);
        p.summary = props::SummaryStream("Title", "Author");
        p.docSummary = props::Stream().Add(props::Section(props::kDocSummaryInformation).CodePage(1252)).Build();
    }
    return p.Build();
}

// One expected call of the open routine. It matches a recorded call only when mode, name and
// outcome all agree, so a failed probe has to be listed just like a successful one.
struct ExpectedOpen {
    int32_t mode;
    std::string name;
    bool ok;
    bool operator==(const MemoryStorage::OpenCall &c) const { return c.mode == mode && c.name == name && c.ok == ok; }
};

// Joins the recorded calls into one line for failure messages, so a mismatch shows the whole
// sequence and not just the differing entry.
std::string Describe(const std::vector<MemoryStorage::OpenCall> &calls) {
    std::string out;
    for (const auto &c : calls) out += std::to_string(c.mode) + " \"" + c.name + "\" " + (c.ok ? "ok; " : "failed; ");
    return out;
}

// One table row. Layout and optionalStreams shape the document, fileType and queryAnswer are what
// the host side supplies, and the remaining fields are the expected outcome.
struct OpenCase {
    const char *what;
    uint16_t fileType;
    Layout layout;
    bool optionalStreams;
    // Handed to the storage before the open. The one row that uses 1 expects a refusal before a
    // single open call is made.
    int32_t queryAnswer;
    int32_t result;
    std::vector<ExpectedOpen> opens; // every call of the open routine, in order
    // Compared only when the open succeeds. The failed EncryptedSummary probe gives no handle, so
    // six stream calls leave 5 handles, or 2 when the three optional streams are absent.
    int streamsLeftOpen;             // stream handles held after a successful open
};

// Keep these above kCases: objects in one source file are initialised in order of definition, and
// the rows copy these strings.
const std::string kDoc = kDocumentStream, kUser = kCurrentUserStream, kPics = kPicturesStream,
                  kSum = kSummaryStream, kDocSum = kDocSummaryStream, kEnc = kEncryptedSummaryStream;
constexpr int32_t S = DZ_OPEN_STREAM, G = DZ_OPEN_STORAGE;
constexpr uint16_t kPlain = DZ_FILETYPE_PP97_98, kDual = DZ_FILETYPE_DUAL_PP95_97;

// The call lists show the order the open must follow: the dual storage for a dual file, then
// EncryptedSummary, whose absence is the good case, then the document, Current User and the
// optional streams. A list ends at the call that decides a refusal, so a missing Current User
// means Pictures is never tried.
const OpenCase kCases[] = {
    {"every stream at the root", kPlain, {}, true, 0, DZ_OK,
     {{S, kEnc, false}, {S, kDoc, true}, {S, kUser, true}, {S, kPics, true}, {S, kSum, true}, {S, kDocSum, true}},
     5},
    {"the 2000 file type reads the root as well", DZ_FILETYPE_PP2000, {}, true, 0, DZ_OK,
     {{S, kEnc, false}, {S, kDoc, true}, {S, kUser, true}, {S, kPics, true}, {S, kSum, true}, {S, kDocSum, true}},
     5},
    {"no pictures and no property streams", kPlain, {}, false, 0, DZ_OK,
     {{S, kEnc, false}, {S, kDoc, true}, {S, kUser, true}, {S, kPics, false}, {S, kSum, false}, {S, kDocSum, false}},
     2},
    {"dual file with its storage", kDual, {.dualStorage = true}, true, 0, DZ_OK,
     {{G, kDualStorage, true}, {S, kEnc, false}, {S, kDoc, true}, {S, kUser, true}, {S, kPics, true},
      {S, kSum, true}, {S, kDocSum, true}},
     5},
    {"dual file without its storage", kDual, {}, true, 0, DZ_ERR_NOT_PRESENTATION,
     {{G, kDualStorage, false}}, 0},
    {"dual storage under a plain file type", kPlain, {.dualStorage = true}, true, 0, DZ_ERR_NOT_PRESENTATION,
     {{S, kEnc, false}, {S, kDoc, false}}, 0},
    {"EncryptedSummary beside the streams", kPlain, {.encryptedSummary = true}, true, 0, DZ_ERR_ENCRYPTED,
     {{S, kEnc, true}}, 0},
    {"EncryptedSummary in the dual storage", kDual, {.dualStorage = true, .encryptedSummary = true}, true, 0,
     DZ_ERR_ENCRYPTED, {{G, kDualStorage, true}, {S, kEnc, true}}, 0},
    {"the handle says it is itself a stream", kPlain, {}, true, 1, DZ_ERR_ENCRYPTED, {}, 0},
    {"no PowerPoint Document", kPlain, {.omit = {kDocumentStream}}, true, 0, DZ_ERR_NOT_PRESENTATION,
     {{S, kEnc, false}, {S, kDoc, false}}, 0},
    {"no Current User", kPlain, {.omit = {kCurrentUserStream}}, true, 0, DZ_ERR_NOT_PRESENTATION,
     {{S, kEnc, false}, {S, kDoc, true}, {S, kUser, false}}, 0},
    {"no Current User in the dual storage", kDual, {.dualStorage = true, .omit = {kCurrentUserStream}}, true, 0,
     DZ_ERR_NOT_PRESENTATION, {{G, kDualStorage, true}, {S, kEnc, false}, {S, kDoc, true}, {S, kUser, false}}, 0},
};

// GoogleTest finds this by argument lookup and prints the description in place of the raw bytes of
// the row.
void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.what; }

class OpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenTest, OpensWhatItShouldAndClosesEveryHandleOnce) {
    const OpenCase &c = GetParam();
    MemoryStorage storage(Arrange(SmallDeck(c.optionalStreams), c.layout));
    // This must precede VwStreamOpen, as the answer takes effect during that call.
    storage.queryAnswer = c.queryAnswer;

    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    FilterInfoBlock info{};
    const int32_t result = VwStreamOpen(storage.Root(), c.fileType, nullptr, &info, proc);
    EXPECT_EQ(result, c.result);

    const auto &opens = storage.opens();
    // An assertion rather than an expectation, because the loop below indexes both lists with the
    // same i and needs equal lengths.
    ASSERT_EQ(opens.size(), c.opens.size()) << Describe(opens);
    for (size_t i = 0; i < opens.size(); ++i) EXPECT_TRUE(c.opens[i] == opens[i]) << i << ": " << Describe(opens);

    if (result == DZ_OK) {
        // The dual storage is closed once the streams in it are open; the streams stay open.
        EXPECT_EQ(storage.OpenHandles(), c.streamsLeftOpen) << storage.Report();
        // The flag can be derived from optionalStreams because no row that succeeds omits Pictures
        // by name.
        EXPECT_EQ(proc->state.storage.picturesPresent, c.optionalStreams ? 1 : 0);
        // Called only after a successful open. A refused open gets no close call, so the check
        // below passes only if the open routine released its own handles.
        VwStreamClose(storage.Root(), proc);
    }
    // A refused document leaves nothing open behind it, and a closed one nothing at all.
    EXPECT_TRUE(storage.EveryHandleClosedOnce()) << storage.Report();
    EXPECT_EQ(storage.RootCloses(), 0) << "the root storage belongs to the host";
    EXPECT_EQ(storage.UsesAfterClose(), 0) << storage.Report();
    VwFreeProc(proc);
}

INSTANTIATE_TEST_SUITE_P(Streams, OpenTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OpenCase> &info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique: "no Current User" becomes
                             // "no_Current_User". Two descriptions that differ only in punctuation
                             // would collide. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (const char *p = info.param.what; *p != 0; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(OpenAgain, ASecondDocumentInTheSameInstanceStartsFromClearSlots) {
    // The first document has the optional streams and the second lacks them, so a flag or handle
    // surviving from the first would show up in the second.
    MemoryStorage first(Arrange(SmallDeck(true)));
    MemoryStorage second(Arrange(SmallDeck(false)));
    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    FilterInfoBlock info{};
    ASSERT_EQ(VwStreamOpen(first.Root(), kPlain, nullptr, &info, proc), DZ_OK);
    VwStreamClose(first.Root(), proc);
    // The same proc is used again without being freed, which is what puts the clearing of its
    // slots to the test.
    ASSERT_EQ(VwStreamOpen(second.Root(), kPlain, nullptr, &info, proc), DZ_OK);
    EXPECT_EQ(proc->state.storage.picturesPresent, 0);
    VwStreamClose(second.Root(), proc);
    EXPECT_TRUE(first.EveryHandleClosedOnce()) << first.Report();
    EXPECT_TRUE(second.EveryHandleClosedOnce()) << second.Report();
    VwFreeProc(proc);
}

} // namespace
