// The host's driving of a filter, against a scripted filter in this process: the calling order,
// reads resumed after interrupted polls, the save-and-restore comparison, handles, user words,
// and the bounds that stop a filter that never ends.
#include <cstring>

#include "tests/e2e/e2e_support.h"

namespace {

// ---- a scripted filter -----------------------------------------------------------------

struct ScriptedSave {
    // The page to be read next, counted from 0. It moves on only when a read ends its section, so
    // a position taken before that still names the section itself.
    uint32_t page;
    // The next record within the page. It is what lets a read that was interrupted go on where it
    // stopped.
    uint32_t record;
};

// Holds both the switches a test sets and what the filter saw of the host. Assigning a fresh
// Script{} resets the two together, so switches have to be set after that.
struct Script {
    // What the filter does.
    uint32_t pages = 3;
    // With 3 pages this makes 15 records and, at one poll after each, 15 polls. The counts
    // expected in the tests below rest on these two defaults.
    uint32_t recordsPerPage = 5;
    int32_t openResult = 0;
    bool neverBreak = false;      // reads never end their section
    bool neverEnd = false;        // every section is followed by another
    bool floodPolls = false;      // a read polls until it is told to stop
    bool differOnReread = false;  // the second read of page 1 says something else
    bool wrongUserWords = false;  // the user words handed back are not the host's
    bool registerStrings = false; // each page registers a string and shows its handle
    bool defineLinks = false;     // each page defines a hyperlink to its string
    bool interruptLinks = false;  // a drawing record falls between the string and its link

    // What the host did.
    std::vector<std::string> calls;
    // Routine numbers start at 1, so routine id is kept at id - 1.
    SoRoutine routines[DZ_ROUTINE_COUNT] = {};
    uint32_t user[2] = {0, 0};
    uint32_t fileType = 0;
    uint32_t hostCharSet = 0;
    ScriptedSave save{0, 0};
    // Kept outside save on purpose: restoring a position must not turn it back, or the second read
    // of page 1 could not be told from the first.
    uint32_t readsOfPage1 = 0;
    uint32_t handles[8] = {};
};

// Global because the entry points are plain functions, and the test cases have to set and inspect
// the same state that those functions use.
Script g;

// Calls the routine the host installed under id and adds the two user words at the end, as every
// routine here expects. Fn must be the type belonging to id, because the cast accepts any, and the
// routine must have been installed already.
template <class Fn, class... A> int32_t Call(int id, A... args) {
    uint32_t u1 = g.user[0], u2 = g.user[1];
    // Flipping one bit gives a word that differs from the host's, whatever value the host chose.
    if (g.wrongUserWords) u1 ^= 0x10;
    return reinterpret_cast<Fn>(g.routines[id - 1])(args..., u1, u2);
}

// A nonzero answer tells the filter to return from its read; the host then calls read again to go
// on.
int32_t Poll() { return Call<SoBreakFn>(SO_BREAK, uint32_t{DZ_BREAK_POLL}, uint32_t{0}); }

int32_t FOpen(HostFile *, uint32_t fileType, void *, FilterInfoBlock *info, FilterProc *) {
    g.calls.push_back("open");
    g.fileType = fileType;
    g.hostCharSet = info->charSet;
    info->kind = 7;
    std::strcpy(info->name, "Scripted");
    // Opening starts at the first page, even if an earlier drive left the position elsewhere.
    g.save = {0, 0};
    return g.openResult;
}
// Announces the section for the current page and sets the record back to 0. It does not move the
// page; that happens at the end of FRead.
int32_t FSection(HostFile *, FilterProc *) {
    g.calls.push_back("section");
    Call<SoSectionKindFn>(SO_SECTION_KIND, uint32_t{7}, uint32_t{0}, uint32_t{0});
    SoVectorSectionHeader h{};
    h.size = 48;
    h.right = 5760;
    // Puts the page number into the header, so the headers of different pages differ in the trace.
    h.bottom = static_cast<int32_t>(g.save.page);
    Call<SoVectorHeaderFn>(SO_VECTOR_HEADER, static_cast<const SoVectorSectionHeader *>(&h));
    g.save.record = 0;
    return 0;
}
// Draws from the saved position until a poll is answered with nonzero or the page is done. An
// interrupted read returns without a break, a finished one sends a break first, and the return
// value is 0 both times.
int32_t FRead(HostFile *, FilterProc *) {
    g.calls.push_back("read");
    // Leaves the loop only when a poll gets a nonzero answer, so it depends on the host's bound on
    // output calls to come to an end.
    if (g.floodPolls) {
        while (Poll() == 0) {
        }
        return 0;
    }
    // Returns without calling the host at all, so only a bound on the number of reads can catch
    // it.
    if (g.neverBreak) return 0;
    // Counts only reads that start the page. One resumed at record 2, say, belongs to the same
    // reading and must not look like a second one.
    if (g.save.page == 1 && g.save.record == 0) ++g.readsOfPage1;
    // Tied to record 0 so that a resumed read does not register the page's string again.
    if (g.registerStrings && g.save.record == 0) {
        // Two characters without a terminator, the length being passed on its own: "p0" for page
        // 0. One digit is enough for the few pages used with this switch.
        const uint16_t text[] = {'p', static_cast<uint16_t>('0' + g.save.page)};
        uint32_t *handle = &g.handles[g.save.page % 8];
        Call<SoRegisterStringFn>(SO_REGISTER_STRING, static_cast<const uint16_t *>(text),
                                 uint32_t{DZ_CHARSET_UNICODE}, uint32_t{2}, handle);
        // Three words, 12 bytes. The last is the handle the host has just given, so the trace
        // shows whether the handle came back to the filter.
        const uint32_t brush[3] = {8, 0, *handle};
        Call<SoVectorSettingFn>(SO_VECTOR_SETTING, uint32_t{0x102}, uint32_t{12},
                                static_cast<const void *>(brush));
    }
    if (g.defineLinks && g.save.record == 0) {
        const uint16_t text[] = {'u', static_cast<uint16_t>('0' + g.save.page)};
        uint32_t string = 0, link = 0;
        Call<SoRegisterStringFn>(SO_REGISTER_STRING, static_cast<const uint16_t *>(text),
                                 uint32_t{DZ_CHARSET_UNICODE}, uint32_t{2}, &string);
        // Puts a drawing record between registering the string and creating the link, which is
        // enough to break the definition for the collectors.
        if (g.interruptLinks) {
            const int32_t box[4] = {0, 0, 1, 1};
            Call<SoVectorRecordFn>(SO_VECTOR_RECORD, uint32_t{0x309}, uint32_t{16},
                                   static_cast<const void *>(box));
        }
        Call<SoLinkCreateFn>(SO_LINK_CREATE, &link);
        Call<SoAttributeFn>(SO_ATTRIBUTE, uint32_t{DZ_ATTR_LINK_SET}, int32_t{DZ_LINK_ADDRESS},
                            static_cast<int32_t>(string), int32_t{0});
        Call<SoAttributeFn>(SO_ATTRIBUTE, uint32_t{DZ_ATTR_LINK_END}, int32_t{0}, int32_t{0}, int32_t{0});
    }
    while (g.save.record < g.recordsPerPage) {
        // Page and record number make each box recognizable in the trace: the third record of page
        // 1 prints as [1,2,0,0].
        int32_t box[4] = {static_cast<int32_t>(g.save.page), static_cast<int32_t>(g.save.record), 0,
                          0};
        if (g.differOnReread && g.save.page == 1 && g.readsOfPage1 > 1) box[3] = 99;
        Call<SoVectorRecordFn>(SO_VECTOR_RECORD, uint32_t{0x309}, uint32_t{16},
                               static_cast<const void *>(box));
        // Has to come before the poll, since the poll may end the read. Stepping afterwards would
        // draw the same record again on resuming. If the last record's poll interrupts, the next
        // read skips the loop and only sends the break.
        ++g.save.record;
        if (Poll() != 0) return 0;
    }
    ++g.save.page;
    // The page has already moved on, so it is compared with the number of pages: after page 2 of 3
    // it is 3 and the break is 2, the end of the document; before that it is 3, another section
    // follows.
    const bool last = !g.neverEnd && g.save.page >= g.pages;
    Call<SoBreakFn>(SO_BREAK, uint32_t{last ? 2u : 3u}, uint32_t{0});
    return 0;
}
int32_t FTell(HostFile *, FilterProc *) {
    g.calls.push_back("tell");
    return 0;
}
// Nothing to move here: the position lives in g.save, and FSetData has already put it back. The
// call is noted only so that the tests can check its place in the order.
int16_t FSeek(HostFile *, FilterProc *) {
    g.calls.push_back("seek");
    return 0;
}
void FClose(HostFile *, FilterProc *) { g.calls.push_back("close"); }
// Answers one item only, with 1 and a two-byte size in out. For anything else it returns 0 and
// leaves out as it was. The size is the number of bytes FGetData writes and FSetData reads.
int32_t FGetInfo(void *out, uint32_t item, void *) {
    g.calls.push_back("info " + std::to_string(item));
    if (item != DZ_INFO_SAVE_BLOCK_SIZE) return 0;
    const uint16_t size = sizeof(ScriptedSave);
    std::memcpy(out, &size, 2);
    return 1;
}
void FGetData(void *buffer, FilterProc *) {
    g.calls.push_back("getdata");
    std::memcpy(buffer, &g.save, sizeof g.save);
}
void FSetData(const void *buffer, FilterProc *) {
    std::memcpy(&g.save, buffer, sizeof g.save);
    // Noted after the copy, so the entry shows the page that was restored and not the one being
    // left.
    g.calls.push_back("setdata page " + std::to_string(g.save.page));
}
void FLocalUp(uint32_t value, uint32_t *destination, FilterProc *) {
    g.calls.push_back("localup");
    *destination = value;
    // Clears the table, so routines installed before this call would be lost. A test that finds
    // all of them set afterwards has shown that the host installs them later.
    for (SoRoutine &r : g.routines) r = nullptr;
}
// Leaves no entry in calls, so the expected call lists do not show whether the host uses it.
void FLocalDown(uint32_t, uint32_t *, void *) {}
// The address serves as a handle that is not null; no entry point here looks through it. As g is
// global, FFree has nothing to release.
FilterProc *FAlloc() {
    g.calls.push_back("alloc");
    return reinterpret_cast<FilterProc *>(&g);
}
void FFree(FilterProc *) { g.calls.push_back("free"); }
void FSetUser(uint32_t w1, uint32_t w2, FilterProc *) {
    g.calls.push_back("setuser");
    g.user[0] = w1;
    g.user[1] = w2;
}
void FSetSoRtn(int32_t id, SoRoutine routine, FilterProc *) {
    g.calls.push_back("setsortn " + std::to_string(id));
    // A number outside the table is still noted in calls but not stored, so it cannot write past
    // the array.
    if (id >= 1 && id <= DZ_ROUTINE_COUNT) g.routines[id - 1] = routine;
}

// The table has a single pointer type for all entries, so the real signature is lost here and the
// host must cast each slot back to the right one before calling it.
template <class Fn> VwRoutine Slot(Fn fn) { return reinterpret_cast<VwRoutine>(fn); }

// Fills only the slots the scripted filter has and leaves the others as the host handed them over.
void FGetRtns(VwRoutine *table, uint32_t version) {
    g.calls.push_back("getrtns " + std::to_string(version));
    table[DZ_SLOT_STREAM_OPEN] = Slot(&FOpen);
    table[DZ_SLOT_STREAM_SECTION] = Slot(&FSection);
    table[DZ_SLOT_STREAM_READ] = Slot(&FRead);
    table[DZ_SLOT_STREAM_TELL] = Slot(&FTell);
    table[DZ_SLOT_STREAM_SEEK] = Slot(&FSeek);
    table[DZ_SLOT_GET_INFO] = Slot(&FGetInfo);
    table[DZ_SLOT_GET_DATA] = Slot(&FGetData);
    table[DZ_SLOT_SET_DATA] = Slot(&FSetData);
    table[DZ_SLOT_LOCAL_UP] = Slot(&FLocalUp);
    table[DZ_SLOT_LOCAL_DOWN] = Slot(&FLocalDown);
    table[DZ_SLOT_ALLOC_PROC] = Slot(&FAlloc);
    table[DZ_SLOT_FREE_PROC] = Slot(&FFree);
    table[DZ_SLOT_SET_USER] = Slot(&FSetUser);
    table[DZ_SLOT_SET_SO_RTN] = Slot(&FSetSoRtn);
    table[DZ_SLOT_STREAM_CLOSE] = Slot(&FClose);
}

// A root storage with no children: the type falls to 0x062D.
int32_t NoOpen(HostFile **result, int32_t, HostOpenRequest *, int32_t) {
    *result = nullptr;
    return -1;
}

// Sets getRtns directly, so a drive needs no filter library on disk, and gives the host a root
// storage that can do nothing but refuse to open children.
struct DriverTest : ::testing::Test {
    FilterLibrary library;
    HostFile root{};
    e2e::LinesSink sink;
    void SetUp() override {
        // g outlives a single test, so each one starts from the defaults. A test that drives twice
        // has to reset g and clear the sink's lines itself, because the lines add up.
        g = Script{};
        library.getRtns = &FGetRtns;
        root.open = &NoOpen;
    }
    DriveResult Drive(DriveOptions options = {}) {
        return HostDriveDocument(library, &root, options, sink);
    }
    // The trace without reads and polls: what the document says, however it was read.
    std::vector<std::string> Said() const {
        // Only the read lines are taken out here. Polls are missing because the sink leaves them
        // out unless keepPolls is set.
        std::vector<std::string> out;
        for (const std::string &l : sink.lines)
            if (l.find("\"ep\":\"read\"") == std::string::npos) out.push_back(l);
        return out;
    }
};

TEST_F(DriverTest, FollowsTheCallingOrderOfAnEngine) {
    DriveOptions options;
    options.hostCharSet = 0x14E40100u;
    const DriveResult r = Drive(options);
    ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
    EXPECT_EQ(r.sections, 3u);
    EXPECT_EQ(g.fileType, 0x062Du);
    EXPECT_EQ(g.hostCharSet, 0x14E40100u);

    // The user words and all the routines have to be in place before open. No tell or getdata
    // appears, since positions are taken only when an option asks for them.
    std::vector<std::string> expected = {"getrtns 29", "info 1", "alloc", "localup"};
    for (int id = 1; id <= DZ_ROUTINE_COUNT; ++id) expected.push_back("setsortn " + std::to_string(id));
    expected.insert(expected.end(), {"setuser", "open", "section", "read", "section", "read",
                                     "section", "read", "close", "free"});
    EXPECT_EQ(g.calls, expected);
    // FLocalUp emptied the table, so every entry found here was installed after it.
    for (const SoRoutine r : g.routines) EXPECT_NE(r, nullptr);

    ASSERT_FALSE(sink.lines.empty());
    EXPECT_EQ(sink.lines.front(), "{\"ep\":\"open\",\"ret\":0}");
    EXPECT_EQ(sink.lines[1], "{\"rt\":18,\"fn\":\"SoSectionKind\",\"a\":[7,0,0]}");
    EXPECT_EQ(sink.lines[3], "{\"ep\":\"section\",\"ret\":0}");
    EXPECT_EQ(sink.lines[4], "{\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":777,\"p\":[0,0,0,0]}");
    EXPECT_EQ(sink.lines.back(), "{\"ep\":\"close\"}");
    // Third from the end, because the return of the last read and the close come after the final
    // break.
    EXPECT_EQ(sink.lines[sink.lines.size() - 3], "{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[2,0]}");
}

TEST_F(DriverTest, AFileTypeGivenOverridesTheChoice) {
    DriveOptions options;
    options.fileType = 0x0640;
    ASSERT_EQ(Drive(options).status, DriveStatus::Done);
    EXPECT_EQ(g.fileType, 0x0640u);
}

// The instance was allocated before open and must be freed, but no document was opened, so there
// is nothing to read or close.
TEST_F(DriverTest, ARefusedOpenOnlyFreesTheInstance) {
    g.openResult = DZ_ERR_ENCRYPTED;
    const DriveResult r = Drive();
    EXPECT_EQ(r.status, DriveStatus::Refused);
    EXPECT_EQ(r.openResult, DZ_ERR_ENCRYPTED);
    EXPECT_EQ(g.calls.back(), "free");
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "section"), 0);
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "close"), 0);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"{\"ep\":\"open\",\"ret\":-4}"});
}

TEST_F(DriverTest, InterruptedReadsAreResumedAndSayTheSame) {
    ASSERT_EQ(Drive().status, DriveStatus::Done);
    const std::vector<std::string> plain = Said();
    for (uint32_t every : {1u, 2u, 7u}) {
        SCOPED_TRACE("interrupt every " + std::to_string(every));
        g = Script{};
        sink.lines.clear();
        DriveOptions options;
        options.interruptEvery = every;
        const DriveResult r = Drive(options);
        ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
        EXPECT_EQ(Said(), plain);
        // Each record polls exactly once, however often the read is broken off, so the 15 polls
        // stay the same.
        EXPECT_EQ(r.polls, 15u);
        const auto reads = std::count(g.calls.begin(), g.calls.end(), "read");
        // Every second poll of 15 interrupts 7 times, every seventh twice, at 7 and 14. The count
        // has to run on across the sections: a page has only 5 polls, so starting again in each
        // would never reach 7.
        EXPECT_EQ(reads, 3 + (every == 1 ? 15 : every == 2 ? 7 : 2))
            << "each interrupting answer costs one more read";
    }
}

TEST_F(DriverTest, PollsShowTheirAnswerWhenKept) {
    sink.keepPolls = true;
    DriveOptions options;
    options.interruptEvery = 2;
    ASSERT_EQ(Drive(options).status, DriveStatus::Done);
    // Of the 15 polls the even ones, 2 to 14, interrupt: 7 with an answer shown and 8 without.
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(),
                         "{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[10,0],\"ret\":1}"),
              7);
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(),
                         "{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[10,0]}"),
              8);
}

TEST_F(DriverTest, SaveAndRestoreRereadsEverySectionInReverse) {
    g.registerStrings = true;
    DriveOptions options;
    options.saveRestore = true;
    options.interruptEvery = 3;
    const DriveResult r = Drive(options);
    ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
    // After the plain pass, each section is restored and read again; then close.
    const auto lastSection = std::find(g.calls.rbegin(), g.calls.rend(), "section").base();
    // base() of the reverse search points just behind the last "section", so the list begins with
    // that section's own tell and getdata, still part of the plain pass.
    const std::vector<std::string> after(lastSection, g.calls.end());
    std::vector<std::string> restores;
    // Reads are left out because the interruptions decide how many there are; what matters here is
    // the order of the restores.
    for (const std::string &c : after)
        if (c != "read") restores.push_back(c);
    EXPECT_EQ(restores, (std::vector<std::string>{"tell", "getdata", "setdata page 2", "seek",
                                                  "setdata page 1", "seek", "setdata page 0",
                                                  "seek", "close", "free"}));
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "tell"), 3);
    EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "getdata"), 3);
    // The printed trace is the plain one: three sections, one close.
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "{\"ep\":\"section\",\"ret\":0}"), 3);
    // The second readings must not reach the sink, or there would be more than the plain pass's
    // lines.
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "{\"ep\":\"close\"}"), 1);
    // Handles are the host's numbers in order; the brush shows the one given.
    EXPECT_EQ(sink.lines[4], "{\"rt\":51,\"fn\":\"SoRegisterString\",\"a\":[\"p0\",347078656,2],"
                             "\"h\":1}");
    EXPECT_EQ(sink.lines[5], "{\"rt\":39,\"fn\":\"SoVectorSetting\",\"code\":258,\"p\":[8,0,1]}");
}

TEST_F(DriverTest, SaveAndRestoreReportsASectionThatReadsDifferently) {
    g.differOnReread = true;
    DriveOptions options;
    options.saveRestore = true;
    const DriveResult r = Drive(options);
    ASSERT_EQ(r.status, DriveStatus::HostError);
    // The script changes page 1, which is section 2 in the message because the host counts
    // sections from 1.
    EXPECT_NE(r.error.find("section 2 read again from its saved position differs"),
              std::string::npos)
        << r.error;
    EXPECT_NE(r.error.find("\"p\":[1,0,0,99]"), std::string::npos) << r.error;
    // The instance is freed on this way out too.
    EXPECT_EQ(g.calls.back(), "free");
}

TEST_F(DriverTest, BoundsStopAFilterThatNeverEnds) {
    struct Case {
        const char *what;
        // A lambda without captures turns into a plain function pointer; these can do without
        // captures because the script is global.
        void (*script)();
        const char *message;
    };
    const Case cases[] = {
        {"reads without a break", [] { g.neverBreak = true; }, "did not end section 1 in 40 reads"},
        {"sections without end", [] { g.neverEnd = true; },
         "did not end the document in 30 sections"},
        {"polls without end", [] { g.floodPolls = true; }, "more than 500 output calls"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g = Script{};
        c.script();
        DriveOptions options;
        // Small bounds make the three endless filters stop quickly, and the numbers come back in
        // the expected messages.
        options.maxReadsPerSection = 40;
        options.maxSections = 30;
        options.maxCallsPerSection = 500;
        const DriveResult r = Drive(options);
        EXPECT_EQ(r.status, DriveStatus::HostError);
        EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        // A document that was opened is still closed, and then the instance freed, when a bound
        // ends the drive.
        EXPECT_EQ(g.calls[g.calls.size() - 2], "close");
        EXPECT_EQ(g.calls.back(), "free");
    }
}

TEST_F(DriverTest, UserWordsOtherThanTheHostsAreReported) {
    g.wrongUserWords = true;
    const DriveResult r = Drive();
    EXPECT_EQ(r.status, DriveStatus::HostError);
    EXPECT_NE(r.error.find("user words"), std::string::npos) << r.error;
}

TEST_F(DriverTest, APollAnswerCallbackTakesThePlaceOfTheCount) {
    ASSERT_EQ(Drive().status, DriveStatus::Done);
    const std::vector<std::string> plain = Said();
    g = Script{};
    sink.lines.clear();
    sink.keepPolls = true;
    std::vector<uint64_t> asked;
    DriveOptions options;
    options.interruptEvery = 1; // not used while the callback is set
    // The callback gets the number of the poll, counted from 1 through the whole document. Of 15
    // polls, numbers 4, 8 and 12 interrupt, which gives the 3 marked lines below.
    options.answerPoll = [&asked](uint64_t poll) {
        asked.push_back(poll);
        return poll % 4 == 0 ? 1 : 0;
    };
    const DriveResult r = Drive(options);
    ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
    EXPECT_EQ(r.polls, 15u);
    std::vector<uint64_t> numbers(15);
    for (uint64_t i = 0; i < numbers.size(); ++i) numbers[i] = i + 1;
    // Requires each number exactly once and in order, so resuming an interrupted read must not ask
    // about the same poll again.
    EXPECT_EQ(asked, numbers);
    EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(),
                         "{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[10,0],\"ret\":1}"),
              3);
    sink.keepPolls = false;
    // These lines were collected with the polls kept, so both forms of poll line are removed by
    // their arguments before the comparison with the plain trace.
    std::vector<std::string> said;
    for (const std::string &l : Said())
        if (l.find("\"a\":[10,0]") == std::string::npos) said.push_back(l);
    EXPECT_EQ(said, plain);
}

TEST_F(DriverTest, ARevisitedSectionIsReadOnceMoreAfterTheLast) {
    struct Case {
        uint32_t revisit;
        uint32_t saves;     // sections whose position is taken
        uint32_t page;      // the page read again
    };
    // Positions are taken up to the section asked for: one for section 1, two for section 2.
    // Section 9 does not exist, so all three are taken and the last one, page 2, is read again.
    for (const Case c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{9, 3, 2}}) {
        SCOPED_TRACE("revisit section " + std::to_string(c.revisit));
        g = Script{};
        sink.lines.clear();
        DriveOptions options;
        options.revisitSection = c.revisit;
        const DriveResult r = Drive(options);
        ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
        EXPECT_TRUE(r.saved);
        EXPECT_EQ(r.seekResult, 0);
        EXPECT_TRUE(r.revisited);
        EXPECT_EQ(r.sections, 3u);
        EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "tell"), c.saves);
        EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "getdata"), c.saves);
        const auto restore = std::find(g.calls.begin(), g.calls.end(),
                                       "setdata page " + std::to_string(c.page));
        ASSERT_NE(restore, g.calls.end());
        // After the restore comes a single read with no new section call, because the saved
        // position already lies inside the section.
        EXPECT_EQ(std::vector<std::string>(restore + 1, g.calls.end()),
                  (std::vector<std::string>{"seek", "read", "close", "free"}));
        // The page read again reaches the sink after the last section's reads, before close.
        const std::string firstBox = "{\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":777,"
                                     "\"p\":[" + std::to_string(c.page) + ",0,0,0]}";
        EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), firstBox), 2);
        ASSERT_GE(sink.lines.size(), 8u);
        // The second reading prints five boxes, the break and the read's return, and the close
        // follows: 5 + 1 + 1 + 1 = 8 lines, so its first box is eighth from the end.
        EXPECT_EQ(sink.lines[sink.lines.size() - 8], firstBox);
        EXPECT_EQ(sink.lines.back(), "{\"ep\":\"close\"}");
    }
}

TEST_F(DriverTest, ASessionReportsCallsWithAnotherHostsUserWords) {
    // The scripted filter keeps what a session installs; its calls then reach that session.
    e2e::LinesSink outerLines, innerLines;
    HostSession outer(outerLines);
    outer.Install(&FSetSoRtn, &FSetUser, nullptr);
    Call<SoSectionKindFn>(SO_SECTION_KIND, uint32_t{7}, uint32_t{1}, uint32_t{0});
    EXPECT_EQ(outerLines.lines,
              std::vector<std::string>{"{\"rt\":18,\"fn\":\"SoSectionKind\",\"a\":[7,1,0]}"});
    EXPECT_EQ(outer.Error(), "");
    {
        // A newer session is the host now; the words the filter still holds are the old one's.
        HostSession inner(innerLines);
        Call<SoSectionKindFn>(SO_SECTION_KIND, uint32_t{7}, uint32_t{0}, uint32_t{0});
        // The call is reported by the newer session, which is the host at that moment, though the
        // words came from the older one.
        EXPECT_NE(inner.Error().find("user words"), std::string::npos) << inner.Error();
    }
    // With the newer one gone, the first is the host again.
    Call<SoBreakFn>(SO_BREAK, uint32_t{DZ_BREAK_SECTION}, uint32_t{0});
    // The lines are the first section kind and this break; the call made while the newer session
    // existed did not reach the older one's sink.
    EXPECT_EQ(outerLines.lines.size(), 2u);
    EXPECT_EQ(outer.Error(), "");
}

// ---- sinks that read some routines only ------------------------------------------------

// Keeps the trace lines of the calls it reads: the section kinds only, unless told otherwise.
class NarrowSink : public e2e::LinesSink {
public:
    // Assigned in the body because wants_ belongs to a base class and cannot stand in this
    // constructor's initializer list.
    explicit NarrowSink(RoutineSet wants = RoutineSet().Add(SO_SECTION_KIND)) { wants_ = wants; }
};

std::string LinksOf(const HyperlinkCollector &links) {
    std::string out;
    links.AppendJson(out);
    return out;
}

TEST_F(DriverTest, ASinkThatReadsSomeRoutinesLeavesTheOthersAsTheyWere) {
    // What a sink that reads everything sees alone, and beside one that reads little.
    g.registerStrings = true;
    DriveOptions options;
    options.interruptEvery = 2;
    const DriveResult alone = Drive(options);
    ASSERT_EQ(alone.status, DriveStatus::Done) << alone.error;
    // The full reading serves twice: first as what the same sink must see beside a narrow one,
    // then as the source from which the narrow sink's own lines are picked.
    const std::vector<std::string> everything = sink.lines;
    const std::vector<std::string> calls = g.calls;

    g = Script{};
    g.registerStrings = true;
    sink.lines.clear();
    NarrowSink narrow;
    TeeSink tee;
    tee.Add(&narrow);
    tee.Add(&sink);
    const DriveResult both = HostDriveDocument(library, &root, options, tee);
    ASSERT_EQ(both.status, DriveStatus::Done) << both.error;
    EXPECT_EQ(sink.lines, everything);
    EXPECT_EQ(g.calls, calls) << "the same reads, interrupted at the same polls";
    EXPECT_EQ(both.polls, alone.polls);

    // Alone, the narrow sink gets what it reads, the section breaks and the calls that give a
    // handle (with the handles a full reading gives), in their order; no drawing, no polls.
    g = Script{};
    g.registerStrings = true;
    NarrowSink only;
    const DriveResult r = HostDriveDocument(library, &root, options, only);
    ASSERT_EQ(r.status, DriveStatus::Done) << r.error;
    EXPECT_EQ(r.polls, alone.polls);
    // Picks out of the full trace the section kinds (18), the registered strings (51), the returns
    // of the entry points, and the breaks (5) that are not polls. The string lines carry their
    // handles, so the numbering must agree as well.
    std::vector<std::string> expected;
    for (const std::string &l : everything)
        if (l.find("\"rt\":18,") != std::string::npos || l.find("\"rt\":51,") != std::string::npos ||
            l.find("\"ep\":") != std::string::npos ||
            (l.find("\"rt\":5,") != std::string::npos && l.find("\"a\":[10,") == std::string::npos))
            expected.push_back(l);
    EXPECT_EQ(only.lines, expected);
}

TEST_F(DriverTest, CallsASinkDoesNotReadStillCountAndAreKeptForTheComparison) {
    // A section of more drawing than the bound allows is stopped though the sink reads none.
    g.recordsPerPage = 400;
    DriveOptions bounded;
    bounded.maxCallsPerSection = 500;
    NarrowSink narrow;
    DriveResult r = HostDriveDocument(library, &root, bounded, narrow);
    EXPECT_EQ(r.status, DriveStatus::HostError);
    EXPECT_NE(r.error.find("more than 500 output calls"), std::string::npos) << r.error;

    // Save and restore compares the drawing too.
    g = Script{};
    g.differOnReread = true;
    DriveOptions compare;
    compare.saveRestore = true;
    NarrowSink again;
    r = HostDriveDocument(library, &root, compare, again);
    EXPECT_EQ(r.status, DriveStatus::HostError);
    // The box with 99 is a drawing call this sink does not read, yet it must appear in the
    // message, so the comparison cannot rest on what the sink received.
    EXPECT_NE(r.error.find("\"p\":[1,0,0,99]"), std::string::npos) << r.error;
}

TEST_F(DriverTest, CollectorsReadTheSameAloneAsBesideASinkThatReadsEverything) {
    // A definition that another call interrupts is not a link; the collectors read every call
    // while a definition is open, so they see the interruption even alone.
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "interrupted" : "whole");
        // Has to run before each drive, since the first one leaves g at the end of the document
        // and with its calls noted.
        auto script = [interrupted] {
            g = Script{};
            g.defineLinks = true;
            g.interruptLinks = interrupted;
        };
        script();
        HyperlinkCollector linksAlone;
        TextCollector textAlone;
        TeeSink collectors;
        collectors.Add(&linksAlone);
        collectors.Add(&textAlone);
        ASSERT_EQ(HostDriveDocument(library, &root, {}, collectors).status, DriveStatus::Done);

        script();
        HyperlinkCollector links;
        TextCollector text;
        TeeSink withAll;
        withAll.Add(&links);
        withAll.Add(&text);
        withAll.Add(&sink);
        ASSERT_EQ(HostDriveDocument(library, &root, {}, withAll).status, DriveStatus::Done);

        EXPECT_EQ(LinksOf(linksAlone), LinksOf(links));
        // One link for each page in both cases: an interrupted definition still leaves an entry,
        // only without a target, which the loop at the end checks.
        EXPECT_EQ(linksAlone.Links().size(), 3u);
        std::string plainAlone, plain, jsonAlone, json;
        textAlone.AppendPlain(plainAlone);
        text.AppendPlain(plain);
        textAlone.AppendJsonPages(jsonAlone);
        text.AppendJsonPages(json);
        EXPECT_EQ(plainAlone, plain);
        EXPECT_EQ(jsonAlone, json);
        for (const HostHyperlink &link : linksAlone.Links())
            EXPECT_EQ(link.target.empty(), interrupted) << link.target;
    }
}

} // namespace
