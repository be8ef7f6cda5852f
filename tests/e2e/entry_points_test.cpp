// The library's contract with a host, through dlopen as an engine loads it: the entry-point
// table by host version, the information items, the output-routine table, the save block and
// the filter-information block.
#include <dlfcn.h>

#include <cstring>
#include <set>

#include "tests/e2e/e2e_support.h"
#include "tests/support/call_recorder.h"

namespace {

using e2e::LoadedFilter;

// dlsym returns null for a name the library does not export, which is why the pointer to VwGetInfo
// is asserted before it is called.
template <class T> T Sym(const LoadedFilter &f, const char *name) {
    return reinterpret_cast<T>(dlsym(f.library.handle, name));
}

// A non-null address that is compared and never called. A slot that still holds it after getRtns
// was left alone, which a null could not show because the library also writes nulls.
VwRoutine Marker() { return reinterpret_cast<VwRoutine>(static_cast<uintptr_t>(0x5A5A5A5A5A5Aull)); }

// What one host version does to slots 18 to 31. A false field means that the slots keep the
// marker. Slots 0 to 17 need no field because they are expected to be the same for every version.
struct VersionCase {
    uint32_t version;
    bool doSpecial; // slot 18 written
    bool null19;    // slots 19 to 21 nulled
    bool null22;    // slots 22 to 31 nulled
};

TEST(EntryPoints, TableSlotsFollowTheHostVersion) {
    LoadedFilter f;
    ASSERT_TRUE(f.ok) << f.error;
    // The index in this list is the slot number, so the order matters. The 15 names cover slots 0
    // to 14; slots 15 and 16 are expected null and slot 17 holds VwStreamReadRecord.
    static const char *const kSlotNames[15] = {
        "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell", "VwStreamSeek",
        "VwGetInfo",    "VwGetData",       "VwSetData",    "VwLocalUp",    "VwLocalDown",
        "VwAllocProc",  "VwFreeProc",      "VwSetUser",    "VwSetSoRtn",   "VwStreamClose"};
    const VwRoutine readRecord = Sym<VwRoutine>(f, "VwStreamReadRecord");
    const VwRoutine doSpecial = Sym<VwRoutine>(f, "VwDoSpecial");
    ASSERT_NE(readRecord, nullptr);
    ASSERT_NE(doSpecial, nullptr);

    // The versions sit on both sides of each threshold: 18 and 19 for slot 18, 21 and 22 for slots
    // 19 to 21, 28 and 29 for slots 22 and up. The last case is 65554, which compared in full
    // would pass all three thresholds, while its low 16 bits are 18 and pass none.
    const VersionCase cases[] = {
        {18, false, false, false}, {19, true, false, false}, {21, true, false, false},
        {22, true, true, false},   {28, true, true, false},  {29, true, true, true},
        {300, true, true, true},
        {0x10000u + 18, false, false, false}, // read as 16 bits: 18
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE("host version " + std::to_string(c.version));
        VwRoutine table[DZ_ENTRY_TABLE_SLOTS];
        // The table starts uninitialised for each version, so every slot gets the marker before
        // the library sees it.
        for (VwRoutine &slot : table) slot = Marker();
        f.library.getRtns(table, c.version);
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(table[i], Sym<VwRoutine>(f, kSlotNames[i])) << "slot " << i;
        EXPECT_EQ(table[15], nullptr);
        EXPECT_EQ(table[16], nullptr);
        EXPECT_EQ(table[17], readRecord);
        EXPECT_EQ(table[18], c.doSpecial ? doSpecial : Marker());
        for (int i = 19; i <= 21; ++i)
            EXPECT_EQ(table[i], c.null19 ? nullptr : Marker()) << "slot " << i;
        for (int i = 22; i < DZ_ENTRY_TABLE_SLOTS; ++i)
            EXPECT_EQ(table[i], c.null22 ? nullptr : Marker()) << "slot " << i;
    }
}

TEST(EntryPoints, InformationItems) {
    LoadedFilter f;
    ASSERT_TRUE(f.ok) << f.error;
    auto getInfo = Sym<VwGetInfoFn>(f, "VwGetInfo");
    ASSERT_NE(getInfo, nullptr);

    // Items outside 1 to 13 are refused and leave the answer untouched.
    for (uint32_t item : {0u, 14u, 0xFFFFu, 0x10000u}) {
        // A refused item must write nothing, so the whole buffer is filled with a known byte and
        // checked afterwards. Item 0x10000 is out of range both in full and as 16 bits, where it
        // becomes 0.
        uint8_t out[32];
        std::memset(out, 0xCD, sizeof out);
        EXPECT_EQ(getInfo(out, item, nullptr), 0) << "item " << item;
        for (uint8_t b : out) ASSERT_EQ(b, 0xCD) << "item " << item << " wrote its answer";
    }

    // Refills the buffer before each query, so an earlier answer cannot satisfy a later check and
    // the first byte past an answer is still 0xCD. The string items must therefore write their own
    // terminator too.
    auto answer = [&](uint32_t item, uint8_t *out, size_t size) {
        std::memset(out, 0xCD, size);
        return getInfo(out, item, nullptr);
    };
    uint8_t out[32];
    // Items 1 and 2: 16-bit sizes, nothing written past them.
    for (uint32_t item : {1u, 2u}) {
        ASSERT_EQ(answer(item, out, sizeof out), 1) << "item " << item;
        uint16_t size = 0;
        // The answer is copied out because a byte buffer need not be aligned for a 16-bit read.
        std::memcpy(&size, out, 2);
        EXPECT_GT(size, 0) << "item " << item;
        EXPECT_EQ(out[2], 0xCD) << "item " << item << " is a 16-bit answer";
    }
    // Item 7 answers with three 16-bit ids, six bytes in all, so byte 6 must still hold the fill.
    // FilterInfoBlock below opens a document with each of these ids.
    ASSERT_EQ(answer(7, out, sizeof out), 1);
    uint16_t ids[3];
    std::memcpy(ids, out, sizeof ids);
    EXPECT_EQ(ids[0], 0x0638);
    EXPECT_EQ(ids[1], 0x062D);
    EXPECT_EQ(ids[2], 0x0640);
    EXPECT_EQ(out[6], 0xCD);

    ASSERT_EQ(answer(8, out, sizeof out), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(out), "Feb 23 2005");
    ASSERT_EQ(answer(9, out, sizeof out), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(out), "20:00:42");
    ASSERT_EQ(answer(12, out, sizeof out), 1);
    uint32_t word = 0;
    // Item 12 is a 32-bit answer in the machine's own byte order, so all four bytes are copied
    // before the comparison.
    std::memcpy(&word, out, 4);
    EXPECT_EQ(word, 0x12345678u);
    ASSERT_EQ(answer(3, out, sizeof out), 1);
    uint16_t initSize = 0;
    std::memcpy(&initSize, out, 2);
    EXPECT_EQ(initSize, DZ_INIT_BLOCK_SIZE);
}

// ---- the output-routine table --------------------------------------------------------------

// The routine table follows the filter state, whose size is information item 2.
struct Instance {
    // Declared first and so destroyed last among the members. The destructor body runs before any
    // member goes, so freeProc is called while the library object still exists.
    LoadedFilter f;
    FilterEntryPoints ep{};
    FilterProc *proc = nullptr;
    uint32_t stateSize = 0;
    uint32_t saveSize = 0;
    SoRoutine soDummy = nullptr;

    // The assertions return from this method only, so a test must check HasFatalFailure after the
    // call and before it uses proc. The sizes are read before the allocation because Routines
    // needs stateSize to find the table.
    void SetUp() {
        ASSERT_TRUE(f.ok) << f.error;
        std::string error;
        ASSERT_TRUE(HostGetEntryPoints(f.library, &ep, &error)) << error;
        // Both size items are 16-bit answers, so the variable that receives them must be 16 bits
        // wide; the fields widen the value afterwards.
        uint16_t v = 0;
        ASSERT_EQ(ep.getInfo(&v, DZ_INFO_FILTER_STATE_SIZE, nullptr), 1);
        stateSize = v;
        ASSERT_EQ(ep.getInfo(&v, DZ_INFO_SAVE_BLOCK_SIZE, nullptr), 1);
        saveSize = v;
        soDummy = f.library.soDummy;
        ASSERT_NE(soDummy, nullptr);
        proc = ep.allocProc();
        ASSERT_NE(proc, nullptr);
    }
    ~Instance() {
        // proc is still null when SetUp stopped before or at the allocation, and then there is
        // nothing to free.
        if (proc != nullptr) ep.freeProc(proc);
    }
    // Rounds the state size up to the alignment of a routine pointer and adds it to the start of
    // the block. With 8-byte pointers a size of 1001 gives offset 1008, and 1000 stays 1000. Valid
    // only after SetUp has filled proc and stateSize.
    SoRoutine *Routines() const {
        const size_t at = (stateSize + alignof(SoRoutine) - 1) / alignof(SoRoutine) *
                          alignof(SoRoutine);
        return reinterpret_cast<SoRoutine *>(reinterpret_cast<uint8_t *>(proc) + at);
    }
    // Searches the whole table instead of one slot, so a routine stored in a wrong or second slot
    // shows up in the number.
    int Count(SoRoutine routine) const {
        int n = 0;
        for (int i = 0; i < DZ_ROUTINE_COUNT; ++i) n += Routines()[i] == routine;
        return n;
    }
};

// Two routines told apart by their addresses in the table; the filter never calls them here.
int32_t MarkerA(uint32_t, uint32_t) { return 0; }
int32_t MarkerB(uint32_t, uint32_t) { return 0; }

// The cast is enough because the tests only store these pointers and compare them.
SoRoutine AsRoutine(auto fn) { return reinterpret_cast<SoRoutine>(fn); }

TEST(OutputRoutines, SetSoRtnTakesIdsOneTo118AndNullMeansSODummy) {
    Instance in;
    in.SetUp();
    if (HasFatalFailure()) return;
    uint32_t stored = 0;
    in.ep.localUp(0xBEEF, &stored, in.proc);
    EXPECT_EQ(stored, 0xBEEFu);
    ASSERT_EQ(in.Count(in.soDummy), DZ_ROUTINE_COUNT) << "VwLocalUp leaves every routine SODummy";

    const SoRoutine a = AsRoutine(&MarkerA);
    in.ep.setSoRtn(5, a, in.proc);
    EXPECT_EQ(in.Count(a), 1);
    // A copy of the whole table, so that each refused id below can be shown to change no slot, not
    // merely to store no b.
    std::vector<SoRoutine> before(in.Routines(), in.Routines() + DZ_ROUTINE_COUNT);

    // Ids outside 1 to 118, as a signed 16-bit number, change nothing.
    const SoRoutine b = AsRoutine(&MarkerB);
    // As signed 16-bit numbers 0x10000 is 0, 0x8005 is -32763 and 0x7FFF is 32767. The rest lie
    // just outside the range or are plain negatives.
    for (int32_t id : {0, 119, -1, -5, -32768, 0x10000, 0x7FFF, 0x8005}) {
        in.ep.setSoRtn(id, b, in.proc);
        EXPECT_EQ(in.Count(b), 0) << "id " << id << " was taken";
        EXPECT_TRUE(std::equal(before.begin(), before.end(), in.Routines())) << "id " << id;
    }
    in.ep.setSoRtn(0x10000 + 18, b, in.proc); // read as 16 bits: id 18
    EXPECT_EQ(in.Count(b), 1);
    // 118 is the highest id taken, so b now fills two slots, for ids 18 and 118.
    in.ep.setSoRtn(118, b, in.proc);
    EXPECT_EQ(in.Count(b), 2);

    // Null puts SODummy back for id 5. Only the two slots with b then differ from it, hence the
    // count less 2, and no slot is left null.
    in.ep.setSoRtn(5, nullptr, in.proc);
    EXPECT_EQ(in.Count(a), 0);
    EXPECT_EQ(in.Count(in.soDummy), DZ_ROUTINE_COUNT - 2);
    for (int i = 0; i < DZ_ROUTINE_COUNT; ++i) ASSERT_NE(in.Routines()[i], nullptr) << i;
}

// Opens a corpus deck by hand and reads it through the routines set in the instance.
struct Opened {
    HostFile *root = nullptr;
    int32_t result = -100;
    FilterInfoBlock info{};
    // Closes the file on an early return from a failed assertion as well. The tests declare this
    // object after the Instance, so the file is closed before the proc is freed.
    ~Opened() { HostCloseFile(root); }
};

// Each outer pass starts one section and reads until the recorder notes a break. DZ_BREAK_SECTION
// means that another section follows; any other value ends the document. The limits end the loops
// when a filter never reports a break.
void ReadToTheEnd(Instance &in, HostFile *root, dzfx::CallRecorder &rec) {
    for (int sections = 0; sections < 10000; ++sections) {
        in.ep.streamSection(root, in.proc);
        // Cleared before the first read, or the break that ended the previous section would end
        // this one at once.
        rec.lastSectionBreak = 0;
        for (int reads = 0; reads < 100000 && rec.lastSectionBreak == 0; ++reads)
            in.ep.streamRead(root, in.proc);
        if (rec.lastSectionBreak != DZ_BREAK_SECTION) return;
    }
}

TEST(OutputRoutines, LocalUpResetsRoutinesSetBeforeIt) {
    E2E_REQUIRE_CORPUS(corpus);
    Instance in;
    in.SetUp();
    if (HasFatalFailure()) return;
    dzfx::CallRecorder rec;
    HostSession session(rec);
    // Installed before VwLocalUp on purpose: the count below shows that the call put SODummy back
    // in every slot.
    session.Install(in.ep.setSoRtn, in.ep.setUser, in.proc);
    uint32_t stored = 0;
    in.ep.localUp(7, &stored, in.proc);
    EXPECT_EQ(in.Count(in.soDummy), DZ_ROUTINE_COUNT);

    std::string error;
    Opened doc;
    doc.root = HostOpenCompoundFile((corpus + "/SampleShow.ppt").c_str(), &error);
    ASSERT_NE(doc.root, nullptr) << error;
    ASSERT_EQ(in.ep.streamOpen(doc.root, DZ_FILETYPE_PP97_98, nullptr, &doc.info, in.proc), 0);
    in.ep.streamSection(doc.root, in.proc);
    in.ep.streamRead(doc.root, in.proc);
    // The message is built only when the check fails, so trace[0] is read only when the trace has
    // an entry.
    EXPECT_TRUE(rec.trace.empty()) << "a routine set before VwLocalUp was called: "
                                   << rec.trace[0];
    in.ep.streamClose(doc.root, in.proc);

    // Set again after VwLocalUp, the routines receive the calls of their ids.
    session.Install(in.ep.setSoRtn, in.ep.setUser, in.proc);
    ASSERT_EQ(in.ep.streamOpen(doc.root, DZ_FILETYPE_PP97_98, nullptr, &doc.info, in.proc), 0);
    in.ep.streamSection(doc.root, in.proc);
    EXPECT_EQ(rec.trace.First(), dzfx::Trace{dzfx::lines::SectionKind(7, 0)});
    in.ep.streamClose(doc.root, in.proc);
    EXPECT_EQ(session.Error(), "");
}

TEST(SaveBlock, GetDataThenSetDataChangesNothing) {
    E2E_REQUIRE_CORPUS(corpus);
    dzfx::Trace plain, roundTrip;
    // Each pass loads the filter and allocates an instance anew, so the two traces can differ only
    // through the round trip.
    for (bool withRoundTrip : {false, true}) {
        Instance in;
        in.SetUp();
        if (HasFatalFailure()) return;
        uint32_t stored = 0;
        // Must come before Install, because VwLocalUp resets the routines.
        in.ep.localUp(0, &stored, in.proc);
        dzfx::CallRecorder rec;
        HostSession session(rec);
        session.Install(in.ep.setSoRtn, in.ep.setUser, in.proc);
        std::string error;
        Opened doc;
        doc.root = HostOpenCompoundFile((corpus + "/SampleShow.ppt").c_str(), &error);
        ASSERT_NE(doc.root, nullptr) << error;
        ASSERT_EQ(in.ep.streamOpen(doc.root, DZ_FILETYPE_PP97_98, nullptr, &doc.info, in.proc), 0);
        in.ep.streamSection(doc.root, in.proc);
        if (withRoundTrip) {
            // VwGetData writes exactly item 1 bytes; the copy put back is read out unchanged.
            std::vector<uint8_t> first(in.saveSize + 64, 0xCD), second(in.saveSize + 64, 0x5A);
            in.ep.streamTell(doc.root, in.proc);
            in.ep.getData(first.data(), in.proc);
            for (size_t i = in.saveSize; i < first.size(); ++i)
                ASSERT_EQ(first[i], 0xCD) << "VwGetData wrote past the size of item 1";
            in.ep.setData(first.data(), in.proc);
            in.ep.getData(second.data(), in.proc);
            // The two buffers began with different fill bytes, so they can match only where
            // VwGetData wrote both.
            EXPECT_EQ(std::memcmp(first.data(), second.data(), in.saveSize), 0);
        }
        ReadToTheEnd(in, doc.root, rec);
        in.ep.streamClose(doc.root, in.proc);
        EXPECT_EQ(session.Error(), "");
        (withRoundTrip ? roundTrip : plain) = rec.trace;
    }
    // Without this, two empty traces would count as equal.
    EXPECT_FALSE(plain.empty());
    EXPECT_EQ(plain, roundTrip) << "the round trip changed what the document reads as";
}

TEST(FilterInfoBlock, NamedDualPowerPoint9597ForEveryFileType) {
    E2E_REQUIRE_CORPUS(corpus);
    LoadedFilter f;
    ASSERT_TRUE(f.ok) << f.error;
    struct Case {
        int32_t type;
        int32_t open; // SampleShow.ppt has no PP97_DUALSTORAGE
    };
    // The first type is refused on this deck, yet the checks on the information block are the same
    // for all three, so the block must be filled even when the open fails.
    for (const Case c : {Case{0x0638, DZ_ERR_NOT_PRESENTATION}, Case{0x062D, 0}, Case{0x0640, 0}}) {
        SCOPED_TRACE("file type " + std::to_string(c.type));
        std::string error;
        HostFile *root = HostOpenCompoundFile((corpus + "/SampleShow.ppt").c_str(), &error);
        ASSERT_NE(root, nullptr) << error;
        DriveOptions options;
        options.fileType = c.type;
        options.hostCharSet = 0x14E40100u;
        e2e::LinesSink sink;
        const DriveResult r = HostDriveDocument(f.library, root, options, sink);
        HostCloseFile(root);
        EXPECT_EQ(r.openResult, c.open);
        EXPECT_EQ(r.fileType, c.type);
        EXPECT_STREQ(r.info.name, "Dual PowerPoint 95/97");
        EXPECT_EQ(r.info.kind, 7u);
        EXPECT_EQ(r.info.charSet, DZ_CHARSET_UNICODE);
    }
}

} // namespace
