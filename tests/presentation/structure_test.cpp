// The page structure of a document: persist directory, slide table and masters, the document
// walk, the section header and the read cycle, on documents written by the fixture builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/presentation/harness.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using ptest::Trace;
using namespace dzfx::lines;
using ptest::Opened;

// Gives the stream offset stored for a persist id in the open document. The tests below expect 0
// for an id that no directory group has set.
uint32_t DirectoryEntry(Opened &o, uint32_t id) { return SLIDEUTIL_PersistentDirectoryOffset(id, o.proc); }

// --- persist directory ---------------------------------------------------------------------------

TEST(PersistDirectory, TheNewestEditWinsForAPersistId) {
    Presentation p;
    p.AddMainMaster();
    const Page slide = p.AddSlide();
    // The second edit writes the slide's object again, so the stream holds it twice and the two
    // directories disagree about its offset.
    p.AddEdit().Rewrite(slide.persistId);
    const Built built = p.Build();
    ASSERT_EQ(built.objectsByEdit.size(), 2u);
    const uint32_t older = built.objectsByEdit[0].at(slide.persistId);
    const uint32_t newer = built.objectsByEdit[1].at(slide.persistId);
    ASSERT_NE(older, newer);

    Opened o(built);
    ASSERT_EQ(o.result, DZ_OK);
    EXPECT_EQ(DirectoryEntry(o, slide.persistId), newer);
    // Id 1 was not rewritten, so its offset can come only from the first edit. Lookup has to merge
    // the chain of edits, not just take the newest directory.
    EXPECT_EQ(DirectoryEntry(o, 1), built.objectsByEdit[0].at(1)) << "older entries still count";
}

TEST(PersistDirectory, AGroupSetsItsIdsAndRaisesTheCount) {
    Presentation p;
    p.AddMainMaster();
    Bytes body;
    // A group starts with one word: the first id in the low 20 bits and the number of offsets in
    // the upper 12. Here 0x00300012 means three offsets from id 0x12 on, so 100, 200 and 300
    // belong to 0x12, 0x13 and 0x14.
    PutU32(body, 0x12u | (3u << 20));
    for (uint32_t offset : {100u, 200u, 300u}) PutU32(body, offset);
    p.AddEdit().DirectoryBody(body);
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    // The lower bound is the first id plus the three offsets plus one: 0x12 + 3 + 1 = 0x16. The
    // ids on both sides of the group, 0x11 and 0x15, lie below that count and still have to read
    // as 0.
    EXPECT_GE(o.st().presentation.persistentDirectory.count, 0x16);
    EXPECT_EQ(DirectoryEntry(o, 0x12), 100u);
    EXPECT_EQ(DirectoryEntry(o, 0x13), 200u);
    EXPECT_EQ(DirectoryEntry(o, 0x14), 300u);
    EXPECT_EQ(DirectoryEntry(o, 0x15), 0u);
    EXPECT_EQ(DirectoryEntry(o, 0x11), 0u);
    EXPECT_EQ(DirectoryEntry(o, 2), p.Build().objectsByEdit[0].at(2)) << "the first edit is still read";
}

TEST(PersistDirectory, DamagedChainsAreRebuiltAndDamagedGroupsEndTheBlock) {
    // The damage is in the newest edit. A chain that loops or leaves the stream is rebuilt from
    // the stream's own directory blocks, so the first edit, which located the slide, is read
    // either way; a damaged group ends its block.
    struct Case {
        const char *what;
        // Applied after the slide is added and before the build, so the slide's offset belongs to
        // edit 0 and the damage goes into the edit chain around it.
        void (*damage)(Presentation &);
        bool reached;
    } cases[] = {
        {"an edit that chains to itself", [](Presentation &p) { p.AddEdit().ChainTo(1); }, true},
        {"two edits that chain to each other",
         [](Presentation &p) {
             // The second edit has to exist before the first one can point to it. Edits are
             // numbered from 0, so ChainTo(1) on the first edit closes the loop.
             p.AddEdit();
             p.FirstEdit().ChainTo(1);
         },
         true},
        {"a previous edit outside the stream",
         [](Presentation &p) { p.AddEdit().PreviousOffset(0x7FFFFFF0u); }, true},
        {"a directory outside the stream",
         [](Presentation &p) { p.AddEdit().DirectoryOffset(0xFFFFFF00u); }, true},
        {"a group whose count the stream cannot hold",
         [](Presentation &p) {
             Bytes body;
             // 4095 is the largest count that fits in 12 bits. It claims 16380 bytes of offsets,
             // while the body holds 4.
             PutU32(body, 5u | (4095u << 20));
             PutU32(body, 1234);
             p.AddEdit().DirectoryBody(body);
         },
         true},
        {"persist ids past 65535",
         [](Presentation &p) {
             Bytes body;
             // The first id is 0xFFFF0, or 1048560. It fits the 20-bit field of the group word but
             // is far past the 16-bit range of ids.
             PutU32(body, 0xFFFF0u | (2u << 20));
             PutU32(body, 64);
             PutU32(body, 64);
             p.AddEdit().DirectoryBody(body);
         },
         true},
    };
    for (const Case &c : cases) {
        Presentation p;
        p.AddMainMaster();
        const Page slide = p.AddSlide();
        c.damage(p);
        const Built built = p.Build();
        Opened o(built);
        ASSERT_EQ(o.result, DZ_OK) << c.what;
        const uint32_t located = c.reached ? built.objectsByEdit[0].at(slide.persistId) : 0;
        EXPECT_EQ(DirectoryEntry(o, slide.persistId), located) << c.what;
        // The bound catches a directory sized from a claimed count before it is checked: the group
        // of 4095 offsets from id 5 would end at 5 + 4095 = 4100, which is above 0x1000 = 4096.
        EXPECT_LT(o.st().presentation.persistentDirectory.count, 0x1000u) << c.what << ": nothing allocated for it";
        EXPECT_EQ(o.ReadAll(), 1) << c.what;
    }
}

TEST(PersistDirectory, AGroupEndsWithItsAtom) {
    // The newest edit's group claims three offsets but its atom holds one: what follows the
    // atom is another record, whose bytes are not offsets.
    Presentation p;
    p.AddMainMaster();
    Bytes body;
    // The same group word as in the test of a whole group, but with one offset behind it. Id 0x12
    // is still set from the part that is there; 0x13 and 0x14 must stay 0.
    PutU32(body, 0x12u | (3u << 20));
    PutU32(body, 100);
    p.AddEdit().DirectoryBody(body);
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    EXPECT_EQ(DirectoryEntry(o, 0x12), 100u);
    EXPECT_EQ(DirectoryEntry(o, 0x13), 0u);
    EXPECT_EQ(DirectoryEntry(o, 0x14), 0u);
    EXPECT_EQ(DirectoryEntry(o, 2), p.Build().objectsByEdit[0].at(2)) << "the first edit is still read";
}

// The length word of the record whose header starts at offset, in a built stream.
void SetRecordLength(Built &built, const std::string &stream, uint32_t offset, uint32_t length) {
    // The length is the second word of the 8-byte record header, hence offset + 4. Only that word
    // changes: the body bytes stay in place and later offsets remain valid. The offset must leave
    // 8 bytes in the stream, and a stream name that is not found changes nothing.
    for (auto &[name, bytes] : built.streams)
        if (name == stream) std::memcpy(bytes.data() + offset + 4, &length, sizeof length);
}

// The reports of a bad value the filter gave.
size_t Reports(const Opened &o) {
    // Whole trace lines are compared, so reports with another code are not counted.
    const Trace reports = o.Only("SoReportError");
    return static_cast<size_t>(std::count(reports.lines.begin(), reports.lines.end(),
                                          ReportError(DZ_REPORT_BAD_VALUE)));
}

// The section header of a page of the given size, in master units, with a white background.
std::string PageHeader(int32_t right, int32_t bottom) {
    // Both unit fields are 576 per inch, so a page of 5760 by 4320 is 10 by 7.5 inches. Tests
    // compare the whole formatted line, which means a change to any header field shows up in them.
    SoVectorSectionHeader header{};
    header.size = sizeof header;
    header.right = right;
    header.bottom = bottom;
    header.unitsX = header.unitsY = 576;
    header.flags = 16;
    header.brushColour = 0xFFFFFF;
    return VectorHeader(header);
}

TEST(FrameCheck, EditRecordsTooShortForTheirLayoutAreAbsent) {
    // A UserEditAtom or CurrentUserAtom too short to hold the offsets read from it is reported
    // and counts as absent: the edit chain is damaged and the directory is rebuilt from the
    // stream, which still locates the slide.
    struct Case {
        const char *what;
        // Works on the built streams and not on the presentation, because the offsets of the
        // records to shorten are known only after the build.
        void (*shorten)(Built &);
    } cases[] = {
        {"a user edit of 12 bytes",
         [](Built &b) { SetRecordLength(b, kDocumentStream, b.editOffsets.back(), 12); }},
        {"a current user atom of 8 bytes",
         [](Built &b) { SetRecordLength(b, kCurrentUserStream, 0, 8); }},
    };
    for (const Case &c : cases) {
        Presentation p;
        p.AddMainMaster();
        const Page slide = p.AddSlide();
        Built built = p.Build();
        // Taken before the damage as the expected result: the rebuilt directory has to arrive at
        // the same offset as the intact one.
        const uint32_t located = built.ObjectOffset(slide.persistId);
        c.shorten(built);
        Opened o(built);
        ASSERT_EQ(o.result, DZ_OK) << c.what;
        // Counted before ReadAll, so that the one report is known to come from opening the
        // document and not from reading its page.
        EXPECT_EQ(Reports(o), 1u) << c.what << ": reported at open";
        EXPECT_EQ(DirectoryEntry(o, slide.persistId), located) << c.what;
        EXPECT_EQ(o.ReadAll(), 1) << c.what;
    }
}

TEST(FrameCheck, AShortDocumentAtomGivesTheDefaultPage) {
    Presentation p;
    p.document.slideWidth = 7680;
    p.document.firstSlideNumber = 7;
    // Width and height, then the end of the atom 32 bytes early.
    p.documentAtom = Record::Atom(rt::kDocumentAtom).U32(7680).U32(4320).U32(0).U32(0);
    p.AddMainMaster();
    p.AddSlide();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    // The page has to be read before the count, since the second report belongs to the page and
    // not to opening the document.
    o.ReadAll();
    // One report for the short atom, one for the page that then has no size.
    EXPECT_EQ(Reports(o), 2u);
    // The atom does hold the width 7680, but a short atom is not used in part: the width falls
    // back to the default and the first slide number to 0.
    EXPECT_EQ(o.st().presentation.slideRect.right, kDefaultSlideWidth);
    EXPECT_EQ(o.st().presentation.firstSlideNumber, 0);
    EXPECT_EQ(o.Only("SoVectorHeader"), Trace{PageHeader(5760, 4320)});
}

TEST(FrameCheck, AShortSlideAtomFollowsNothingOfItsMaster) {
    // 20 bytes: the flags word that ends a whole SlideAtom is missing. Read past the atom it
    // would come from the next record.
    Record shortAtom = Record::Atom(rt::kSlideAtom, 2);
    // Five words make 20 bytes. The fourth is the master id, which is present, so the test shows
    // that the missing flags alone stop the page from following that master.
    shortAtom.U32(0).U32(0).U32(0).U32(0x80000001u).U32(0);
    Presentation p;
    p.AddMainMaster();
    p.AddSlide({}, {.firstAtom = shortAtom});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    EXPECT_EQ(o.ReadAll(), 1);
    EXPECT_EQ(Reports(o), 1u) << "reported once, when the walk reads the slide table";
    // Stops the test before the next line reads through the pointer, which is null for an index
    // without an entry.
    ASSERT_NE(SLIDEUTIL_Entry(0, o.proc), nullptr);
    EXPECT_EQ(SLIDEUTIL_Entry(0, o.proc)->slideFlags, 0u);
    EXPECT_EQ(o.Only("SoVectorHeader").size(), 1u) << "the page is still a section with its header";
}

TEST(PersistDirectory, SeeksToEntriesAndPagesOnlyWhenTheyExist) {
    Presentation p;
    p.AddMainMaster();
    const Page slide = p.AddSlide();
    const Built built = p.Build();
    Opened o(built);
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    // Ids run from 0 to count - 1, so the count itself is the smallest id that is out of range.
    const uint32_t count = o.st().presentation.persistentDirectory.count;
    const uint32_t slideOffset = built.ObjectOffset(slide.persistId);

    // Position 3 lies inside the header of the first record, where no record starts, so a seek
    // that did nothing can be recognised. The return value cannot show it: these functions give
    // back the id or index they were passed whether or not the stream moved.
    IODocumentSeek(3, o.proc);
    EXPECT_EQ(IOSeekToPersistentDirectoryEntry(slide.persistId, o.proc), slide.persistId);
    EXPECT_EQ(IODocumentTell(o.proc), slideOffset);
    IODocumentSeek(3, o.proc);
    EXPECT_EQ(IOSeekToPersistentDirectoryEntry(count, o.proc), count);
    EXPECT_EQ(IODocumentTell(o.proc), 3u) << "an id equal to the count does not move the stream";

    IOSeekToDOCUMENT(o.proc);
    EXPECT_EQ(IODocumentTell(o.proc), built.ObjectOffset(1));
    IODocumentSeek(3, o.proc);
    EXPECT_EQ(IOSeekToLogicalSlide(0, o.proc), 0u);
    EXPECT_EQ(IODocumentTell(o.proc), slideOffset);
    IODocumentSeek(3, o.proc);
    EXPECT_EQ(IOSeekToLogicalSlide(1, o.proc), 1u);
    EXPECT_EQ(IODocumentTell(o.proc), 3u) << "an index past the slide table does not move it";
    // The last seek takes no index of its own. It goes to the page named in the save block, so
    // that field is set first.
    o.st().save.currentSlideIndex = 0;
    IOSeekToCurrentSlideBegin(o.proc);
    EXPECT_EQ(IODocumentTell(o.proc), slideOffset);
}

// --- slide table and masters ---------------------------------------------------------------------

TEST(SlideTable, TitleMasterCandidates) {
    // Every master-id slide is a title master of its own, whatever the order of the ids;
    // none of them is a page.
    struct Case {
        // The two rows hold the same ids in opposite order, so a rule that kept just the highest,
        // the lowest or the last title master would fail in at least one of them.
        uint32_t first, second;
        uint32_t pages;
    } cases[] = {
        {0x80000010u, 0x80000020u, 1},
        {0x80000020u, 0x80000010u, 1},
    };
    for (const Case &c : cases) {
        Presentation p;
        p.AddMainMaster({}, {.slideId = 0x80000001u});
        p.AddTitleMaster({}, {.slideId = c.first});
        p.AddTitleMaster({}, {.slideId = c.second});
        p.AddSlide();
        Opened o(p.Build());
        ASSERT_EQ(o.result, DZ_OK);
        VwStreamSection(o.storage.Root(), o.proc);
        for (uint32_t id : {c.first, c.second}) {
            const uint32_t index = dzfx::MasterIndex(o.proc, id);
            ASSERT_NE(index, ~0u) << std::hex << id;
            // A title master is stored in a slide container and keeps that kind. What sets it
            // apart from a page is its id, which has the top bit set, as 0x80000010 does.
            EXPECT_EQ(dzfx::MasterAt(o.proc, index).kind, kRtSlide) << std::hex << id;
        }
        // The three masters do not count here: the slide table holds the one page added last.
        EXPECT_EQ(o.st().presentation.slideTable.count, c.pages) << std::hex << c.first << " " << c.second;
    }
}

TEST(SlideTable, DocumentAtomGivesSizeFirstNumberAndTitlePlaceholder) {
    Presentation p;
    p.document.slideWidth = 7680;
    p.document.firstSlideNumber = 7;
    // The document field says that the placeholder is omitted while the parsed state says whether
    // it is shown, so 1 here has to come out as 0 below.
    p.document.omitTitlePlaceholder = 1;
    p.AddMainMaster();
    p.AddSlide();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    EXPECT_EQ(o.st().presentation.slideRect.right, 7680);
    EXPECT_EQ(o.st().presentation.slideRect.bottom, 4320);
    EXPECT_EQ(o.st().presentation.firstSlideNumber, 7);
    EXPECT_EQ(o.st().presentation.titlePlaceholderShown, 0);
    EXPECT_EQ(o.Only("SoVectorHeader"), Trace{PageHeader(7680, 4320)});
}

// --- the read cycle ------------------------------------------------------------------------------

TEST(ReadCycle, TwoSlidesAndTwoNotesPagesGiveFourSections) {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    const Page s1 = p.AddSlide();
    const Page s2 = p.AddSlide();
    p.AddNotes({}, {.slide = s1.slideId});
    p.AddNotes({}, {.slide = s2.slideId});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    // Pages come out as all slides first and then all notes, one section for each page: two and
    // two make four.
    EXPECT_EQ(o.ReadAll(), 4);

    // Break 3 ends a section that another one follows, and break 2 ends the last one. The second
    // argument of the section kind is 0 for a slide and 1 for a notes page.
    EXPECT_EQ(o.Only("SoBreak"), (Trace{Break(3), Break(3), Break(3), Break(2)}));
    EXPECT_EQ(o.Only("SoSectionKind"),
              (Trace{SectionKind(7, 0), SectionKind(7, 0), SectionKind(7, 1), SectionKind(7, 1)}));
    EXPECT_EQ(o.Only("SoVectorHeader").size(), 4u);
    // Each notes section names its slide (section and place) before its header; the notes
    // bodies are bracketed by the notes-page tag, opened without a payload.
    const Trace notesPage{TagOpen(DZ_TAG_NOTES_PAGE, 0), TagClose(DZ_TAG_NOTES_PAGE, -1)};
    // Sections are numbered from 0 and slide places from 1, so the notes of the first slide name
    // section 0 and place 1.
    EXPECT_EQ(o.Only("SoTag"), Cat({NotesSlideTag(0, 1), notesPage, NotesSlideTag(1, 2), notesPage}));
    // The first section announces itself before the document-level output.
    EXPECT_EQ(o.rec.trace.First(5),
              (Trace{SectionKind(7, 0), TextCharSet(DZ_CHARSET_UNICODE), FontTableOpen(),
                     FontDeclare(0, 1, "Arial", DZ_CHARSET_UNICODE), FontTableClose()}));
}

TEST(ReadCycle, ADocumentOfOnlyMastersIsOneSectionEndingTheDocument) {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    p.AddTitleMaster();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    // Masters are not pages, yet the host still gets one section with a header and a closing
    // break. A caller that loops until the last break therefore ends on this document too.
    EXPECT_EQ(o.ReadAll(), 1);
    EXPECT_EQ(o.st().presentation.slideTable.count, 0);
    EXPECT_EQ(o.st().presentation.noSlides, 1);
    EXPECT_EQ(o.Only("SoFontTable"), (Trace{FontTableOpen(), FontTableClose()}));
    EXPECT_EQ(o.Only("SoBreak"), Trace{Break(2)});
    EXPECT_EQ(o.Only("SoVectorHeader").size(), 1u);
}

TEST(ReadCycle, APageWhoseFirstChildIsEmptyHasNoSectionHeader) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    // The first atom of the middle page has no body. Good pages stand on both sides of it, so the
    // test also shows that the page after it gets its header again.
    p.AddSlide({}, {.firstAtom = Record::Atom(rt::kSlideAtom, 2)});
    p.AddSlide();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    EXPECT_EQ(o.ReadAll(), 3);
    EXPECT_EQ(o.Only("SoVectorHeader").size(), 2u);
    // The page without a header still has its own break, so the number of sections stays equal to
    // the number of pages.
    EXPECT_EQ(o.Only("SoBreak"), (Trace{Break(3), Break(3), Break(2)}));
}

// A master with four shapes and its background shape, and a slide that follows it.
Built MasterWithShapes(uint16_t slideFlags, bool ownBackground = false) {
    Presentation p;
    Drawing master(1);
    for (int i = 0; i < 4; ++i) master.Add({.anchor = {100 * i, 0, 100 * i + 50, 50}});
    // The background shape ends up last in the master's object list, at index 4 behind the four
    // rectangles, and the tests read it there. It is not one of the shapes drawn behind a page:
    // five objects give four master shapes.
    master.Background({.type = kShapeRectangle});
    p.AddMainMaster({master.Build()});
    Drawing slide(2);
    slide.Add({.anchor = {10, 10, 20, 20}});
    if (ownBackground) slide.Background({.type = kShapeRectangle});
    p.AddSlide({slide.Build()}, {.flags = slideFlags});
    return p.Build();
}

TEST(SectionHeader, BackgroundAndMasterShapeCount) {
    struct Case {
        const char *what;
        // The two follow flags act separately: one chooses whose background is used, the other
        // whether the master's shapes are drawn. The four rows cover each combination.
        uint16_t flags;
        bool ownBackground;
        int32_t masterShapes;
        bool masterBackground;
    } cases[] = {
        {"follows the master's background and objects", kFollowMasterAll, false, 4, true},
        {"own background, master objects", kFollowMasterObjects, true, 4, false},
        {"master background, no master objects", kFollowMasterBackground, false, 0, true},
        {"neither", 0, true, 0, false},
    };
    for (const Case &c : cases) {
        Opened o(MasterWithShapes(c.flags, c.ownBackground));
        ASSERT_EQ(o.result, DZ_OK) << c.what;
        VwStreamSection(o.storage.Root(), o.proc);
        const FilterState &st = o.st();
        ASSERT_EQ(dzfx::MasterObjects(o.proc, 0).count, 5) << c.what;
        EXPECT_EQ(st.save.masterObjectsToDraw, c.masterShapes) << c.what;
        // Index 4 is valid only because the count of 5 was asserted just above; with a shorter
        // list this would read past the end.
        const DrawObject &master = LIST_Items<DrawObject>(dzfx::MasterObjects(o.proc, 0))[4];
        const DrawObject &own = st.render.pageBackground;
        const DrawObject &expected = c.masterBackground ? master : own;
        EXPECT_EQ(st.render.effectiveBackground.spid, expected.spid) << c.what;
        // The effective background has to be a byte for byte copy of the chosen object. Any
        // pointer inside it is then the same pointer as in the source, not a second allocation.
        EXPECT_EQ(std::memcmp(&st.render.effectiveBackground, &expected, sizeof expected), 0) << c.what;
        // In these rows the slide brings a background shape without a fill. 0xFFFFFFFF marks that
        // no colour was given, which keeps it apart from white, 0xFFFFFF.
        if (!c.masterBackground) {
            EXPECT_EQ(own.fillColor, 0xFFFFFFFFu) << c.what << ": no fill colour given";
        }
    }
}

TEST(SectionHeader, NoMasterMeansNoMasterShapes) {
    // The slide names a master that does not exist: its own background, no master shapes.
    Presentation p;
    Drawing master(1);
    master.Add({.anchor = {0, 0, 50, 50}});
    master.Background({.type = kShapeRectangle});
    p.AddMainMaster({master.Build()});
    p.AddSlide({}, {.masterId = 0x80001234u, .flags = kFollowMasterObjects});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    // The value -2 stands for no master. The deck does hold a main master with a shape, so this
    // also shows that an unknown id does not fall back to that master's shapes.
    EXPECT_EQ(PARSEUTIL_CurrentMaster(o.proc), -2);
    EXPECT_EQ(o.st().save.masterObjectsToDraw, 0);

    // A master list holding only the background shape gives no master shapes either.
    Presentation q;
    Drawing bare(1);
    bare.Background({.type = kShapeRectangle});
    q.AddMainMaster({bare.Build()});
    q.AddSlide({}, {.flags = kFollowMasterAll});
    Opened r(q.Build());
    VwStreamSection(r.storage.Root(), r.proc);
    EXPECT_EQ(dzfx::MasterObjects(r.proc, 0).count, 1);
    // One object less the background leaves 0 shapes to draw.
    EXPECT_EQ(r.st().save.masterObjectsToDraw, 0);
}

TEST(SectionHeader, SetFlagsMergesByMask) {
    // The upper 16 bits of the second argument are a mask and the lower 16 the new values; bits
    // outside the mask are kept. Here the mask 0x000F clears the low four bits of 0x00FF and the
    // value 5 fills them, giving 0x00F5. An empty mask changes nothing and a full one replaces the
    // whole word.
    EXPECT_EQ(PARSEUTIL_SetFlags(0x00FF, 0x000F0005), 0x00F5u);
    EXPECT_EQ(PARSEUTIL_SetFlags(0x00F0, 0x00000000), 0x00F0u);
    EXPECT_EQ(PARSEUTIL_SetFlags(0x0000, 0xFFFFFFFF), 0xFFFFu);
}

TEST(ReadCycle, PollsInterruptAndResumeVisitingEveryRecordOnce) {
    const Built built = MasterWithShapes(kFollowMasterAll);
    Opened plain(built);
    ASSERT_EQ(plain.result, DZ_OK);
    plain.ReadAll();

    Opened stopped(built);
    // An answer of 1 asks the filter to stop, so the read returns after each record and has to be
    // called again. The first document is read without such stops and serves as the reference.
    stopped.answer = [](uint64_t) { return 1; };
    ASSERT_EQ(stopped.result, DZ_OK);
    stopped.ReadAll();
    EXPECT_EQ(stopped.rec.trace, plain.rec.trace);
    EXPECT_EQ(stopped.rec.polls, plain.rec.polls) << "one poll per record, however often it stops";
    // Keeps the comparison meaningful: two runs that polled hardly at all would be equal without
    // having tested a resume.
    EXPECT_GT(plain.rec.polls, 10u);
}

TEST(ReadCycle, ASavedPositionReadsTheSameAgainAfterOtherSections) {
    Presentation p;
    p.AddMainMaster();
    Drawing d1(2), d2(3);
    d1.Add({.anchor = {0, 0, 10, 10}}).Background({.type = kShapeRectangle});
    d2.Add({.anchor = {5, 5, 10, 10}});
    // With flags 0 the slide uses its own background shape, which the second slide lacks.
    // Restoring the first page must therefore bring back a background that the later sections have
    // replaced.
    const Page s1 = p.AddSlide({d1.Build()}, {.flags = 0});
    p.AddSlide({d2.Build()});
    p.AddNotes({}, {.slide = s1.slideId});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);

    uint16_t size = 0;
    // The host learns the size of the save area first and allocates it itself. This query works
    // without an open document, so the handle may be null.
    ASSERT_EQ(VwGetInfo(&size, DZ_INFO_SAVE_BLOCK_SIZE, nullptr), 1);
    std::vector<uint8_t> saved(size);
    VwStreamSection(o.storage.Root(), o.proc);
    // Saving runs in the order section, tell, get data, and restoring mirrors it with set data and
    // then seek. The handle number is noted before the page is read, because that read uses up new
    // handles which also appear in the trace.
    VwStreamTell(o.storage.Root(), o.proc);
    VwGetData(saved.data(), o.proc);
    const uint32_t spid = o.st().render.pageBackground.spid;
    const uint32_t firstHandle = o.session.NextHandle();
    const Trace first = o.ReadToBreak();
    ASSERT_EQ(first.Last(), Trace{Break(3)});
    o.ReadAll(); // the other sections

    // By now the document has been read to its end, so the seek has to restore the parser state as
    // well as the stream position.
    VwSetData(saved.data(), o.proc);
    ASSERT_EQ(VwStreamSeek(o.storage.Root(), o.proc), 0);
    EXPECT_EQ(o.st().render.pageBackground.spid, spid) << "the page's own background is the saved page's";
    // The host hands out the same handles again, as for the first read.
    o.session.SetNextHandle(firstHandle);
    EXPECT_EQ(o.ReadToBreak(), first);
}

TEST(ReadCycle, ARestoredAreaOutOfRangeIsRefusedAndChangesNothing) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    p.AddSlide();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadSection();
    VwStreamSection(o.storage.Root(), o.proc);
    // Taken on the second slide, after a whole section has been read, so the values to be kept are
    // not those of a freshly opened document.
    const SaveBlock before = o.st().save;
    const uint32_t position = IODocumentTell(o.proc);

    struct Case {
        const char *what;
        // Each function spoils one field of a good copy, so a refusal can be traced to the check
        // of that field alone.
        void (*spoil)(SaveBlock &);
    } cases[] = {
        {"slide index", [](SaveBlock &s) { s.currentSlideIndex = 3; }},
        {"group stack", [](SaveBlock &s) { s.activeGroupStack = 9; }},
        {"group depth", [](SaveBlock &s) { s.pageGroupStack.count = 0x7FFFFFFF; }},
        {"master shapes drawn", [](SaveBlock &s) { s.masterObjectsDrawn = 5; }},
        {"master shapes to draw", [](SaveBlock &s) { s.masterObjectsToDraw = 3; }},
    };
    for (const Case &c : cases) {
        SaveBlock spoiled = before;
        c.spoil(spoiled);
        VwSetData(&spoiled, o.proc);
        // Handing over the area reports nothing; the refusal comes from the seek. By then the live
        // save block must equal the old one again and the stream must not have moved, so the
        // checks have to come before any change that lasts.
        EXPECT_EQ(VwStreamSeek(o.storage.Root(), o.proc), DZ_ERR_SEEK) << c.what;
        EXPECT_EQ(std::memcmp(&o.st().save, &before, sizeof before), 0) << c.what;
        EXPECT_EQ(IODocumentTell(o.proc), position) << c.what;
    }
    // After five refusals the document still reads on to its last break, so none of them left the
    // parser in a state it cannot continue from.
    o.ReadSection();
    EXPECT_EQ(o.rec.trace.Last(), Trace{Break(2)});
}

} // namespace
