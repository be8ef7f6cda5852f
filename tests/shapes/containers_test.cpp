// Group and shape containers, shape records, anchors and the group stacks, alone and through
// the slide parse driver.
#include <gtest/gtest.h>

#include "render/render.h"
#include "tests/shapes/shape_fixture.h"

namespace {

using namespace shapetest;

using Containers = ShapeTest;

// Sides are compared one by one with EXPECT, so a wrong rectangle reports each side that differs,
// labelled by what. The expected values go left, top, right, bottom, which is not the order in
// which a client anchor record stores them.
void ExpectRect(const Rect &r, int32_t l, int32_t t, int32_t rr, int32_t b, const char *what) {
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

// Both anchor records must end as a rectangle with left <= right and top <= bottom.
// ClientAnchor(500, 300, 100, 40) has top 500 and bottom 40, left 300 and right 100; both pairs
// are swapped, giving {100, 40, 300, 500}. Negative coordinates have to survive as signed values.
TEST_F(Containers, AnchorsAreNormalisedAndSigned) {
    struct Case {
        Bytes record;
        Rect expected;
    } cases[] = {
        // client anchors: top, left, right, bottom
        {ClientAnchor(100, 200, 50, 400), {50, 100, 200, 400}},
        {ClientAnchor(-10, 0, 20, 30), {0, -10, 20, 30}},
        {ClientAnchor(500, 300, 100, 40), {100, 40, 300, 500}},
        // child anchors: left, top, right, bottom
        {ChildAnchor(600, 700, -5, 100), {-5, 100, 600, 700}},
        {ChildAnchor(-100000, 0, 100000, 2), {-100000, 0, 100000, 2}},
    };
    for (const Case &c : cases) {
        NewShape();
        Load(c.record);
        const RecordHeader h = Next();
        // The two parsers read different layouts, so the record's type picks the one to call.
        // Next() comes first because the parsers expect the position to be past the record header.
        if (h.type == 0xF010) PARSER_ESCHER_CLIENT_ANCHOR(&object, proc);
        else PARSER_ESCHER_CHILD_ANCHOR(&object, proc);
        ExpectRect(object.anchor, c.expected.left, c.expected.top, c.expected.right,
                   c.expected.bottom, "anchor");
        // An anchor read for a shape that is no group must neither mark it as one nor push an
        // entry on the page's stack.
        EXPECT_EQ(object.isGroup, 0);
        EXPECT_EQ(proc->state.save.pageGroupStack.count, 0u);
    }
    // The word 0xFFF6 is -10.
    Load(Atom(0xF010, Words({0xFFF6, 0, 5, 5})));
    Next();
    // The reader is called directly here, so the sign of a word is checked apart from what the
    // anchor parser does with the rectangle.
    const Rect r = PARSEUTIL_GetClientBoundingRect(proc);
    EXPECT_EQ(r.top, -10);
}

// The first group record only sets groupRecordSeen and leaves the slide's own rectangle, 5760 by
// 4320, in lastGroupRect. With that mark set, the second record is read and its swapped corners
// (900, 800) and (100, 50) are put in order.
TEST_F(Containers, TopLevelGroupRecordIsNotRead) {
    SaveBlock &sb = proc->state.save;
    Load(Cat({GroupAtom(1, 2, 3, 4), GroupAtom(900, 800, 100, 50)}));
    Next();
    PARSER_ESCHER_SPGR(proc);
    ExpectRect(sb.lastGroupRect, 0, 0, 5760, 4320, "top-level group");
    EXPECT_EQ(sb.groupRecordSeen, 1);
    // The second record starts at byte 24: an 8-byte header and four 32-bit values make up the
    // first. Seeking there keeps the test independent of where the unread record left the
    // position.
    IODocumentSeek(24, proc);
    Next();
    PARSER_ESCHER_SPGR(proc);
    ExpectRect(sb.lastGroupRect, 100, 50, 900, 800, "second group record, normalised");
}

// Flag 0x10 or 0x400 replaces the stored shape type with 203, whatever the record says.
// notRectangular still follows the record's own type: type 1 with 0x400 becomes 203 and keeps 0,
// while type 75 with 0x10 becomes 203 with 1.
TEST_F(Containers, ShapeRecordTypeAndFlags) {
    struct Case {
        uint16_t type;
        uint32_t flags;
        uint16_t shapeType;
        uint8_t notRectangular;
    } cases[] = {
        {1, 0, 1, 0},       {202, 0, 202, 0},   {136, 0, 136, 0},     {3, 0, 3, 1},
        {0, 0, 0, 1},       {75, 0x10, 203, 1}, {1, 0x400, 203, 0},   {202, 0x410, 203, 0},
    };
    for (const Case &c : cases) {
        NewShape();
        // Four distinct values, neither zero nor the slide's size, tell an anchor that was left
        // alone from one that was cleared or overwritten.
        object.anchor = Rect{1, 2, 3, 4};
        Load(ShapeAtom(c.type, 1025, c.flags));
        const RecordHeader h = Next();
        PARSER_ESCHER_SP(&object, &h, proc);
        EXPECT_EQ(object.spid, 1025u);
        EXPECT_EQ(object.spFlags, c.flags);
        EXPECT_EQ(object.shapeType, c.shapeType) << c.type << "/" << c.flags;
        EXPECT_EQ(object.notRectangular, c.notRectangular) << c.type;
        if ((c.flags & 0x400) != 0) ExpectRect(object.anchor, 0, 0, 5760, 4320, "background");
        else ExpectRect(object.anchor, 1, 2, 3, 4, "untouched");
    }
    // An anchor after the background flag overwrites the slide rectangle again.
    NewShape();
    // ClientAnchor takes top, left, right, bottom, so 10, 20, 30, 40 is expected below as left 20,
    // top 10. Only the anchor is replaced; the shape type set by the background flag stays 203.
    Load(Cat({ShapeAtom(1, 7, 0x400), ClientAnchor(10, 20, 30, 40)}));
    RecordHeader h = Next();
    PARSER_ESCHER_SP(&object, &h, proc);
    // The shape record's header is still in h, and the step to the next header is taken from it,
    // so the anchor is found however much of the shape record was read.
    IOGotoNextHeader(Doc(), &h);
    Next();
    PARSER_ESCHER_CLIENT_ANCHOR(&object, proc);
    ExpectRect(object.anchor, 20, 10, 30, 40, "anchor after background");
    EXPECT_EQ(object.shapeType, 203);
}

TEST_F(Containers, NewShapeRecordStartsWithItsDefaults) {
    // A value other than zero, so that the check below proves that a new shape resets the cursor.
    proc->state.save.hyperlinkCursor = 9;
    DrawObject working{};
    // A container of 120 bytes whose content starts at offset 1000; the shape's endOffset is their
    // sum, 1120.
    const RecordHeader h{15, 0, 0xF004, 120, 1000};
    const RecordCursor record = IOEnterRecord(nullptr, &h);
    DrawObject *shape = PARSER_ESCHER_SP_CONTAINER(&working, &record, 256, proc);
    // Owner 256 is the id of no master here, so the shape is built in the caller's working record
    // and not in a list.
    ASSERT_EQ(shape, &working);
    EXPECT_EQ(shape->fillKind, 1);
    EXPECT_EQ(shape->fillFlags, kFillBooleansDefault);
    EXPECT_EQ(shape->lineFlags, kLineBooleansDefault);
    EXPECT_EQ(shape->fillColor, 0xFEFFFFFFu);
    EXPECT_EQ(shape->fillBackColor, 0xFEFFFFFFu);
    EXPECT_EQ(shape->freeForm.geoWidth, 21600);
    EXPECT_EQ(shape->freeForm.geoHeight, 21600);
    EXPECT_EQ(shape->wordArtSize, 36u);
    // 16384 stands for unscaled text: a group that halves its child space brings it to 8192 when
    // the shape is drawn.
    EXPECT_EQ(shape->textScale, 16384);
    EXPECT_EQ(shape->ownerId, 256u);
    EXPECT_EQ(shape->endOffset, 1120u);
    EXPECT_EQ(shape->shapeType, 0);
    EXPECT_EQ(shape->notRectangular, 0);
    EXPECT_EQ(proc->state.save.hyperlinkCursor, 0u);
    DRAWUTIL_DestroyObject(shape, proc);
}

// The owner id picks the list, but masterKind has a say for notes: owner 0x80000003 reaches the
// notes list while the kind is notes and falls back to the working record while it is the main
// master. Owner 0x80000001 finds its list under either kind. Ids that belong to no master, 256 and
// 0x80000005, also give the working record.
TEST_F(Containers, MasterShapesGoToTheListOfTheirOwner) {
    FilterState &st = proc->state;
    const int kMain = static_cast<int>(dzfx::AddMaster(proc, kRtMainMaster, 0x80000001u));
    const int kTitle = static_cast<int>(dzfx::AddMaster(proc, kRtSlide, 0x80000002u));
    const int kNotes = static_cast<int>(dzfx::AddMaster(proc, kRtNotes, 0x80000003u));
    const int kSecondMain = static_cast<int>(dzfx::AddMaster(proc, kRtMainMaster, 0x80000004u));
    // Has to equal the number of masters added above, since both loops below index the masters
    // from 0 to kCount - 1.
    constexpr uint32_t kCount = 4;
    struct Case {
        uint32_t masterKind; // the master parsed last
        uint32_t owner;
        int list; // -1: the working record
    } cases[] = {
        {kRtMainMaster, 0x80000001u, kMain},       {kRtSlide, 0x80000002u, kTitle},
        {kRtNotes, 0x80000003u, kNotes},           {kRtMainMaster, 0x80000003u, -1},
        {kRtNotes, 0x80000001u, kMain},            {kRtMainMaster, 256, -1},
        {kRtMainMaster, 0x80000004u, kSecondMain}, {kRtMainMaster, 0x80000005u, -1},
    };
    const RecordHeader h{15, 0, 0xF004, 40, 200};
    const RecordCursor record = IOEnterRecord(nullptr, &h);
    for (const Case &c : cases) {
        st.presentation.masterKind = c.masterKind;
        // The lists are not emptied between cases, and the first main master receives two shapes
        // over the run, so each case is compared with the counts just before it.
        uint16_t before[kCount];
        for (uint32_t m = 0; m < kCount; ++m) before[m] = dzfx::MasterObjects(proc, m).count;
        DrawObject working{};
        DrawObject *shape = PARSER_ESCHER_SP_CONTAINER(&working, &record, c.owner, proc);
        for (uint32_t m = 0; m < kCount; ++m) {
            const ListHeader &list = dzfx::MasterObjects(proc, m);
            const bool chosen = c.list == static_cast<int>(m);
            // This must be an ASSERT: the pointer check below uses count - 1, which would lie
            // outside a list that had stayed empty.
            ASSERT_EQ(list.count, before[m] + (chosen ? 1 : 0)) << c.owner << " list " << m;
            if (chosen) {
                EXPECT_EQ(shape, LIST_Items<DrawObject>(list) + (list.count - 1));
            }
        }
        if (c.list < 0) {
            EXPECT_EQ(shape, &working);
        }
        // The fields are set alike wherever the shape went. The end is 200 + 40 = 240.
        EXPECT_EQ(shape->ownerId, c.owner);
        EXPECT_EQ(shape->fillKind, 1);
        EXPECT_EQ(shape->endOffset, 240u);
    }
}

TEST_F(Containers, FullMasterListDropsTheShapeIntoTheWorkingRecord) {
    FilterState &st = proc->state;
    const uint32_t main = dzfx::AddMaster(proc, kRtMainMaster, 0x80000001u);
    st.presentation.masterKind = kRtMainMaster;
    // Only the count is raised; items stays null. Nothing may index this list while the two
    // disagree, and a parser that tried to append would show it in the checks below.
    dzfx::MasterObjects(proc, main).count = 65535; // a list that can hold no more
    DrawObject working{};
    const RecordHeader h{15, 0, 0xF004, 40, 200};
    const RecordCursor record = IOEnterRecord(nullptr, &h);
    EXPECT_EQ(PARSER_ESCHER_SP_CONTAINER(&working, &record, 0x80000001u, proc), &working);
    EXPECT_EQ(dzfx::MasterObjects(proc, main).count, 65535);
    EXPECT_EQ(dzfx::MasterObjects(proc, main).items, nullptr);
    // The count goes back to zero so that it matches the null items again before the test ends.
    dzfx::MasterObjects(proc, main).count = 0;
}

// The slide's rectangle is widened on all four sides by the larger of the shape's width and
// height. A shape of 200 by 50 grows it by 200: -200, -200, 5760 + 200, 4320 + 200. An empty shape
// leaves it as it is.
TEST_F(Containers, RotationRectIsTheSlideGrownByTheLargerSide) {
    ExpectRect(PARSEUTIL_GetRotationRect(Rect{100, 100, 300, 150}, proc), -200, -200, 5960, 4520,
               "wide");
    ExpectRect(PARSEUTIL_GetRotationRect(Rect{0, 0, 10, 90}, proc), -90, -90, 5850, 4410, "tall");
    ExpectRect(PARSEUTIL_GetRotationRect(Rect{0, 0, 0, 0}, proc), 0, 0, 5760, 4320, "empty");
}

// A master page, a main master whose drawing is walked by the slide parse driver.
struct MasterPage : ShapeTest {
    static constexpr uint32_t kMasterId = 0x80000001u;
    void ParseMaster(const Bytes &drawing) {
        // The drawing is wrapped in the containers the parse driver descends through: the master
        // page, its drawing container and the 0xF002 container inside that.
        const Bytes page = Container(1016, {Container(1036, {Container(0xF002, {drawing})})});
        Load(page);
        FilterState &st = proc->state;
        Master();
        // The page is loaded at offset 0, so its size is also the offset where it ends. Master()
        // has to run first, as record 0 does not exist before it.
        LIST_Items<MasterRecord>(st.presentation.masters)[0].endOffset = Size(page);
        st.presentation.masterKind = kRtMainMaster;
        // The page id has to be that of master 0, or the shapes would not be matched to the list
        // that Shapes() returns.
        st.save.currentSlideIndex = kMasterId;
        st.save.activeGroupStack = kGroupStackMaster; // the main master's stack
        PARSER_ParseSlide(kMasterId, 0, proc);
    }
    // The main master (index 0), followed by a title master (index 1).
    void Master() {
        // Tests may call Master() ahead of ParseMaster to prepare the list, and may parse several
        // pages in a row; the masters must be added once only, so that index 0 keeps its state.
        if (proc->state.presentation.masters.count != 0) return;
        dzfx::AddMaster(proc, kRtMainMaster, kMasterId);
        dzfx::AddMaster(proc, kRtSlide, kMasterId + 1);
    }
    ListHeader &Shapes() { return dzfx::MasterObjects(proc, 0); }
    const GroupStack &Stack() { return dzfx::MasterStack(proc, 0); }
};

// The offset at which needle (a record of the tree) starts in haystack.
uint32_t OffsetOf(const Bytes &haystack, const Bytes &needle) {
    // Adding needle's size to i, instead of subtracting it from haystack's, keeps the unsigned
    // bound from wrapping when needle is the longer one. The first match wins, so the record
    // looked for must be unique in the page.
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + static_cast<ptrdiff_t>(i)))
            return static_cast<uint32_t>(i);
    // The failure is recorded and 0 returned, so the caller goes on and its offset checks are
    // likely to fail as well.
    ADD_FAILURE() << "record not found";
    return 0;
}

TEST_F(MasterPage, ShapeInsideTwoNestedGroups) {
    // The leaf carries two property tables, one of the default type and one of type 0xF122, to
    // check that the second adds to the first and does not replace it.
    const Bytes leaf = ShapeContainer({ShapeAtom(1, 1027, 0x202), ChildAnchor(20, 30, 60, 90),
                                       PropertyTable({{0x0181, 0x00112233}}),
                                       PropertyTable({{0x01C0, 0x00445566}}, {}, 0xF122)});
    // The first shape container in a group describes the group itself: its group record gives the
    // child space, its anchor the place in the parent's space. The tree is built from the leaf
    // outwards because each container needs its finished content.
    const Bytes inner = GroupContainer({
        ShapeContainer({GroupAtom(10, 20, 110, 220), ShapeAtom(0, 1026, 0x203), ChildAnchor(0, 0, 500, 500)}),
        leaf,
    });
    const Bytes outer = GroupContainer({
        ShapeContainer({GroupAtom(0, 0, 1000, 1000), ShapeAtom(0, 1025, 0x201), ClientAnchor(100, 100, 600, 600)}),
        inner,
    });
    const Bytes drawing = GroupContainer({
        ShapeContainer({GroupAtom(7, 7, 7, 7), ShapeAtom(0, 1024, 0x5)}), // the patriarch
        outer,
    });
    ParseMaster(drawing);
    const Bytes page = host.data;

    const GroupStack &stack = Stack();
    // Both groups are still there although the leaf, the last child of each, has ended: shapes of
    // a master do not pop its stack. The patriarch has pushed no entry.
    ASSERT_EQ(stack.count, 2u);
    const GroupEntry &g1 = stack.entries[0];
    const GroupEntry &g2 = stack.entries[1];
    ExpectRect(g1.childRect, 0, 0, 1000, 1000, "outer child space");
    ExpectRect(g1.anchorRect, 100, 100, 600, 600, "outer anchor");
    ExpectRect(g2.childRect, 10, 20, 110, 220, "inner child space");
    ExpectRect(g2.anchorRect, 0, 0, 500, 500, "inner anchor");
    const uint32_t outerAt = OffsetOf(page, outer);
    const uint32_t innerAt = OffsetOf(page, inner);
    // A group starts after its 8-byte container header and ends one past its last byte.
    EXPECT_EQ(g1.startOffset, outerAt + 8);
    EXPECT_EQ(g1.endOffset, outerAt + Size(outer));
    EXPECT_EQ(g2.startOffset, innerAt + 8);
    EXPECT_EQ(g2.endOffset, innerAt + Size(inner));
    EXPECT_EQ(g1.valid, 1);
    EXPECT_EQ(g2.valid, 1);
    EXPECT_EQ(g1.spid, 1025u);
    EXPECT_EQ(g2.spid, 1026u);
    EXPECT_EQ(stack.entries[2].valid, 0);

    // The patriarch had no shape type and is dropped again; the groups and the leaf stay.
    ASSERT_EQ(Shapes().count, 3);
    const DrawObject *shapes = LIST_Items<DrawObject>(Shapes());
    EXPECT_EQ(shapes[0].spid, 1025u);
    EXPECT_EQ(shapes[0].isGroup, 1);
    EXPECT_EQ(shapes[1].spid, 1026u);
    const DrawObject &child = shapes[2];
    EXPECT_EQ(child.spid, 1027u);
    EXPECT_EQ(child.isGroup, 0);
    // The anchor stays in the inner group's child space; parsing does not map it through the
    // groups.
    ExpectRect(child.anchor, 20, 30, 60, 90, "leaf anchor");
    EXPECT_EQ(child.endOffset, OffsetOf(page, leaf) + Size(leaf));
    EXPECT_EQ(child.ownerId, kMasterId);
    EXPECT_EQ(child.fillColor, 0x00112233u); // 0xF00B
    EXPECT_EQ(child.lineColor, 0x00445566u); // 0xF122
    EXPECT_EQ(rec.Only("SoReportError"), dzfx::Trace{});
}

// Groups nested one in the other, depth deep, around one plain shape.
Bytes NestedGroups(int depth) {
    Bytes tree = ShapeContainer({ShapeAtom(1, 5000, 0x202), ChildAnchor(1, 2, 3, 4)});
    // The loop wraps from the inside out, so level 1 ends as the outermost group. The level is
    // worked into both the spid (1000 + level) and the anchor, which lets a stack entry be traced
    // back to its depth: level 55 has spid 1055 and anchor 55, 55, 155, 155.
    for (int level = depth; level >= 1; --level) {
        const Bytes head = ShapeContainer({GroupAtom(0, 0, 100, 100),
                                           ShapeAtom(0, static_cast<uint32_t>(1000 + level), 0x203),
                                           ChildAnchor(level, level, 100 + level, 100 + level)});
        tree = GroupContainer({head, tree});
    }
    return GroupContainer({ShapeContainer({GroupAtom(0, 0, 0, 0), ShapeAtom(0, 1000, 0x5)}), tree});
}

TEST_F(MasterPage, SixtyNestedGroupsReportAndStayInTheStack) {
    ParseMaster(NestedGroups(60));
    const GroupStack &title = dzfx::MasterStack(proc, 1);
    const GroupStack &stack = Stack();
    // Depths 55 to 60 are reported; their entries are not kept, and nothing beyond the 55
    // slots is written (the title master's stack follows this one).
    EXPECT_EQ(rec.Only("SoReportError"),
              dzfx::Repeat(dzfx::lines::ReportError(DZ_REPORT_EXHAUSTED), 6));
    // The count goes on past the 55 slots, so code that walks the entries must bound itself by the
    // slots and not by the count alone.
    EXPECT_EQ(stack.count, 60u);
    // Level 55 takes the last slot, index 54, and its entry is kept; levels 56 to 60 are counted
    // without one.
    EXPECT_EQ(stack.entries[54].valid, 1);
    EXPECT_EQ(stack.entries[54].spid, 1055u);
    ExpectRect(stack.entries[54].anchorRect, 55, 55, 155, 155, "slot 55");
    const GroupStack untouched{};
    EXPECT_EQ(std::memcmp(&title, &untouched, sizeof title), 0);
    // Every shape was kept: 60 groups and the plain shape.
    EXPECT_EQ(Shapes().count, 61);
}

using SlidePage = ShapeTest;

TEST_F(SlidePage, SixtyNestedGroupsReportAndLeaveTheSaveAreaIntact) {
    const Bytes page = Container(1006, {Container(1036, {Container(0xF002, {NestedGroups(60)})})});
    Load(page);
    FilterState &st = proc->state;
    // The resize is given nothing but the table, so the count has to be set before it. The ASSERT
    // protects the write to entry 0 that follows.
    st.presentation.slideTable.count = 1;
    ASSERT_TRUE(LIST_ResizeSlideTableEntryList(&st.presentation.slideTable));
    // The entry covers the whole loaded page, from 0 to its size, under id 256, the id passed to
    // the parse below.
    LIST_Items<SlideTableEntry>(st.presentation.slideTable)[0] = SlideTableEntry{{}, 0, Size(page), 0, 256, kRtSlide, 0, DZ_NO_SLIDE, 0};
    st.save.activeGroupStack = kGroupStackPage;
    st.save.pageKind = kRtSlide;
    PARSER_ParseSlide(256, 1, proc);
    EXPECT_EQ(rec.Only("SoReportError"),
              dzfx::Repeat(dzfx::lines::ReportError(DZ_REPORT_EXHAUSTED), 6));
    // The members after the page's stack in the save area are intact.
    EXPECT_EQ(st.save.activeGroupStack, static_cast<uint32_t>(kGroupStackPage));
    EXPECT_EQ(st.save.currentSlideIndex, 0u);
    EXPECT_EQ(st.save.pageKind, kRtSlide);
    // The plain shape ends all sixty groups: every one is popped, those without an entry too.
    EXPECT_EQ(st.save.pageGroupStack.count, 0u);
    EXPECT_EQ(st.save.pageGroupStack.entries[54].valid, 0);
}

TEST_F(MasterPage, DroppedShapeReleasesWhatItRead) {
    // A master list that cannot grow: the shape is read into the working record and released
    // when it ends, its vertex and name buffers with it.
    Master();
    // The master already exists at this point, so the Master() call inside ParseMaster adds
    // nothing and the full count is still in place when the shape is read.
    Shapes().count = 65535;
    // Two elements of 8 bytes each, which the four 32-bit values fill exactly.
    const Bytes vertices = ArrayValue(2, 8, Longs({1, 2, 3, 4}));
    const Bytes name = Utf16(u"Shape name");
    // Both properties hold the byte size of data that follows the table, and that data must come
    // in the order of the properties: vertices first, then the name.
    ParseMaster(GroupContainer({ShapeContainer({
        ShapeAtom(1, 2000, 0x200),
        PropertyTable({{0xC145, Size(vertices)}, {0xC105, Size(name)}}, Cat({vertices, name})),
        ClientAnchor(0, 0, 10, 10),
    })}));
    EXPECT_EQ(Shapes().count, 65535);
    EXPECT_EQ(Shapes().items, nullptr);
    // Restored so that the count again agrees with a list that has no items.
    Shapes().count = 0;
}

} // namespace

namespace {

TEST_F(MasterPage, ShapeRecordsTooShortForTheirLayoutAreReportedAndSkipped) {
    // Each shape has one record cut short; read past its end, the record would take the next
    // record's header for its fields. It is reported once (code 9) and its fields keep the
    // values of a shape without that record: a shape without its shape record is dropped, as
    // a master drops any such record. The shape after it is read whole.
    struct Case {
        const char *what;
        Bytes shape;
        // Null marks the case in which the shape itself is expected to be dropped, leaving only
        // the shape after it.
        void (*expect)(const DrawObject &);
    } cases[] = {
        {"a shape record of 4 bytes", ShapeContainer({Atom(0xF00A, Longs({2001}), 1), ClientAnchor(1, 1, 2, 2)}),
         nullptr},
        {"a client anchor of 6 bytes", ShapeContainer({ShapeAtom(1, 2000, 0x200), Atom(0xF010, Words({10, 20, 30}))}),
         [](const DrawObject &o) { EXPECT_EQ(o.anchor.right, 0); }},
        {"a child anchor of 12 bytes", ShapeContainer({ShapeAtom(1, 2000, 0x200), Atom(0xF00F, Longs({10, 20, 30}))}),
         [](const DrawObject &o) { EXPECT_EQ(o.anchor.right, 0); }},
        {"a text header of 2 bytes", ShapeContainer({ShapeAtom(1, 2000, 0x200), Atom(3999, Words({4}))}),
         [](const DrawObject &o) { EXPECT_EQ(o.hasTextHeader, 0); }},
    };
    for (const Case &c : cases) {
        // The recorder is emptied for each case, so exactly one report has to come from the record
        // under test.
        rec.Clear();
        ParseMaster(GroupContainer({c.shape, ShapeContainer({ShapeAtom(1, 2002, 0x200)})}));
        EXPECT_EQ(rec.Only("SoReportError"), dzfx::Trace{dzfx::lines::ReportError(DZ_REPORT_BAD_VALUE)})
            << c.what;
        const DrawObject *shapes = LIST_Items<DrawObject>(Shapes());
        // The count guards the indexing below: two shapes where the short record is merely
        // skipped, one where its shape is dropped.
        ASSERT_EQ(Shapes().count, c.expect != nullptr ? 2 : 1) << c.what;
        if (c.expect != nullptr) {
            EXPECT_EQ(shapes[0].spid, 2000u) << c.what;
            // In both short anchors the third value, 30, is the right side and is present in full,
            // so a right side of 0 proves that a short record is not used in part.
            c.expect(shapes[0]);
        }
        EXPECT_EQ(shapes[Shapes().count - 1].spid, 2002u) << c.what;
        // Each case parses into the same master, so its shapes are released here; otherwise the
        // next case would find them at the front of the list and the counts would add up.
        LIST_DestroyObjectList(&Shapes(), proc);
    }
}

} // namespace
