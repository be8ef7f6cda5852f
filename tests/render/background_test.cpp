// Page backgrounds and master shapes: the page's own background shape as read, and the order
// in which the background and the master's shapes are drawn, polled and resumed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "presentation/presentation.h"
#include "render/render.h"
#include "tests/shapes/shape_fixture.h"
#include "tests/support/masters.h"

namespace {

using namespace shapetest;

// Ties the parts together: the master is added under this id, the page names it as its master, and
// each master shape carries it as owner.
constexpr uint32_t kMasterId = 0x80000001u;

// The rectangles drawn ("R left") and the polls ("poll", "poll 1" when answered 1).
class DrawnSink : public OutputSink {
public:
    // Calls of other kinds are dropped, so pen, brush and setting output cannot disturb the
    // expected order. The first payload word of a rectangle is its left edge, which the tests use
    // as the shape's name.
    void Output(const OutputCall &call) override {
        if (call.poll) {
            seen.push_back(call.answer != 0 ? "poll " + std::to_string(call.answer) : "poll");
        } else if (call.id == SO_VECTOR_RECORD && call.code == DZ_VR_RECTANGLE) {
            seen.push_back("R" + std::to_string(call.Word(0)));
        }
    }
    std::vector<std::string> seen;
};
using Seen = std::vector<std::string>;

struct BackgroundTest : ::testing::Test {
    DrawnSink sink;
    uint64_t interruptAt = 0; // the poll answered 1, 0 for none
    // The lambda reads interruptAt through this at each poll, so a test can set it after the
    // session is built. options must stay declared before session, whose initialiser takes it.
    DriveOptions options = [this] {
        DriveOptions o;
        o.answerPoll = [this](uint64_t n) { return n == interruptAt ? 1 : 0; };
        return o;
    }();
    HostSession session{sink, options};
    FilterProc *proc = nullptr;

    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        std::memset(&proc->state, 0, sizeof proc->state);
        session.Install(&VwSetSoRtn, &VwSetUser, proc);
        FilterState &st = proc->state;
        st.presentation.slideRect = Rect{0, 0, 5760, 4320};
        ASSERT_EQ(dzfx::AddMaster(proc, kRtMainMaster, kMasterId), 0u);
        st.presentation.masterKind = kRtMainMaster;
        st.presentation.titlePlaceholderShown = 1;
        st.save.pageMasterId = kMasterId;
        // The cases below use layout 0 for a title slide, so the default page is any other kind.
        st.save.slideLayout = 1;
        SlideTableEntry *slide =
            LIST_Append<SlideTableEntry, LIST_ResizeSlideTableEntryList>(&st.presentation.slideTable);
        ASSERT_NE(slide, nullptr);
        // With both flags set the page takes its background and its shapes from the master. A test
        // that wants the page's own background clears them.
        slide->slideFlags = kSlideFollowsMasterObjects | kSlideFollowsMasterBackground;
    }
    void TearDown() override {
        FilterState &st = proc->state;
        // Everything that is released through proc has to go before VwFreeProc.
        dzfx::ReleaseMasters(proc);
        LIST_DestroySlideTableEntryList(&st.presentation.slideTable, proc);
        DRAWUTIL_DestroyObject(&st.render.pageBackground, proc);
        VwFreeProc(proc);
        EXPECT_EQ(session.Error(), "");
    }

    // A filled rectangle whose left edge names it.
    static void Rectangle(DrawObject *o, int32_t left, FilterProc *proc) {
        // Defaults go in first so that the fields set below are the ones that stand.
        DRAWUTIL_InitializeObjectDefaults(o, proc);
        o->shapeType = kShapeTypeRectangle;
        o->anchor = Rect{left, 10, left + 100, 110};
        o->fillKind = kFillSolid;
        o->fillSet |= kFillColorGiven;
    }
    // The main master's list: shapes at left 1, 2, 3, ... with the given placeholder types
    // (0: none), then its background at left 0.
    void Master(std::vector<uint32_t> placeholders) {
        ListHeader &list = dzfx::MasterObjects(proc, 0);
        // Starts at 1 because left 0 names the background.
        int32_t left = 1;
        for (uint32_t type : placeholders) {
            DrawObject *o = LIST_Append<DrawObject, LIST_ResizeObjectList>(&list);
            ASSERT_NE(o, nullptr);
            Rectangle(o, left++, proc);
            o->ownerId = kMasterId;
            o->isPlaceholder = type != 0 ? 1 : 0;
            o->placeholderType = type;
        }
        DrawObject *bg = LIST_Append<DrawObject, LIST_ResizeObjectList>(&list);
        ASSERT_NE(bg, nullptr);
        Rectangle(bg, 0, proc);
        bg->ownerId = kMasterId;
        bg->spFlags = kSpBackground;
        // Replaces the small anchor set by Rectangle with the full slide. Its left edge is still
        // 0, so it shows up as R0.
        bg->anchor = proc->state.presentation.slideRect;
        // Counts the shapes without the background: Master({0, 0, 0, 0}) builds a list of five
        // objects but sets 4.
        proc->state.save.masterObjectsToDraw = static_cast<int32_t>(placeholders.size());
    }
    Seen Draw() {
        sink.seen.clear();
        // Expects a drawing that runs to its end. A test that interrupts has to call
        // DRAW_BackgroundShape itself, since that returns 1.
        EXPECT_EQ(DRAW_BackgroundShape(proc), 0);
        return sink.seen;
    }
};

TEST_F(BackgroundTest, TheMastersBackgroundComesFirstThenEachMasterShapeWithAPollAfterIt) {
    Master({0, 0, 0, 0});
    // No poll follows R0: polling starts with the master's shapes.
    EXPECT_EQ(Draw(), (Seen{"R0", "R1", "poll", "R2", "poll", "R3", "poll", "R4", "poll"}));
    EXPECT_EQ(proc->state.save.masterObjectsDrawn, 4);
    // The master's records are drawn from copies: its own list is as it was.
    EXPECT_EQ(LIST_Items<DrawObject>(dzfx::MasterObjects(proc, 0))[0].anchor.left, 1);
    // Drawn once: a second call draws nothing more.
    EXPECT_EQ(Draw(), Seen{});
}

TEST_F(BackgroundTest, MasterPlaceholdersShowOnlyAsEnabledFootersOrInMastersOnlyDocuments) {
    const uint32_t title = kPlaceholderMasterTitle, body = kPlaceholderMasterBody;
    const uint32_t footer = kPlaceholderMasterFooter, date = kPlaceholderMasterDate;
    const struct {
        const char *what;
        bool footerOn, mastersOnly;
        uint8_t layout;
        Seen drawn;
    } cases[] = {
        {"title, body and a disabled footer are not drawn", false, false, 1, {"R0", "R5", "poll"}},
        {"an enabled footer is drawn, the disabled date not", true, false, 1, {"R0", "R3", "poll", "R5", "poll"}},
        {"a title slide of a document that hides them there", true, false, 0, {"R0", "R5", "poll"}},
        {"a document of masters only draws every shape", false, true, 1,
         {"R0", "R1", "poll", "R2", "poll", "R3", "poll", "R4", "poll", "R5", "poll"}},
    };
    for (const auto &c : cases) {
        FilterState &st = proc->state;
        LIST_DestroyObjectList(&dzfx::MasterObjects(proc, 0), proc);
        Master({title, body, footer, date, 0});
        st.save.backgroundDrawn = 0;
        st.save.masterObjectsDrawn = 0;
        st.save.pageKind = kRtSlide;
        st.save.slideLayout = c.layout;
        st.presentation.titlePlaceholderShown = 0;
        st.presentation.noSlides = c.mastersOnly ? 1 : 0;
        st.text.documentHeaderFooters[kHeaderFooterFooter].enabled = c.footerOn ? 1 : 0;
        EXPECT_EQ(Draw(), c.drawn) << c.what;
    }
}

TEST_F(BackgroundTest, AnInterruptingPollStopsTheDrawingAndTheNextCallResumesAfterIt) {
    Master({0, 0, 0, 0});
    // Polls are numbered from 1 and the numbering runs on across calls. The resumed call therefore
    // starts at poll 3 and is not interrupted again.
    interruptAt = 2;
    sink.seen.clear();
    EXPECT_EQ(DRAW_BackgroundShape(proc), 1);
    EXPECT_EQ(sink.seen, (Seen{"R0", "R1", "poll", "R2", "poll 1"}));
    // The shape before the interrupting poll already counts as drawn, so the next call begins with
    // the third and does not repeat R2.
    EXPECT_EQ(proc->state.save.masterObjectsDrawn, 2);
    // The background is not drawn again; the third shape is next.
    EXPECT_EQ(Draw(), (Seen{"R3", "poll", "R4", "poll"}));
}

TEST_F(BackgroundTest, APageThatKeepsItsOwnBackgroundDrawsItAndNoMasterShapes) {
    Master({0, 0});
    LIST_Items<SlideTableEntry>(proc->state.presentation.slideTable)[0].slideFlags = 0;
    DrawObject &own = proc->state.render.pageBackground;
    // Left 7 is used by no master shape here, so R7 can only be the page's own background.
    Rectangle(&own, 7, proc);
    own.spFlags = kSpBackground;
    EXPECT_EQ(Draw(), Seen{"R7"});
}

TEST_F(BackgroundTest, AnEmptyMasterListHasNoBackgroundToDraw) {
    proc->state.save.masterObjectsToDraw = 0;
    EXPECT_EQ(Draw(), Seen{});
    // The background is marked as dealt with even though there was none to draw.
    EXPECT_EQ(proc->state.save.backgroundDrawn, 1);
}

// The page's own background shape as the section call reads it.
struct BackgroundParse : ShapeTest {};

TEST_F(BackgroundParse, TheShapeRecordSetsTheTypeAndTheAnchorBecomesTheSlide) {
    const struct {
        const char *what;
        uint32_t flags;
        uint16_t instance;
        uint16_t type;
    } cases[] = {
        {"a background keeps the type it had", kSpBackground, 1, 5},
        {"an OLE background is type 203", kSpBackground | kSpOle, 1, kShapeTypeBackgroundOrOle},
        {"an ordinary shape takes its instance", 0, 3, 3},
        {"a group's record changes nothing", kSpGroup | kSpOle, 3, 5},
    };
    for (const auto &c : cases) {
        // The eight zero bytes put the container at offset 8, because a start and end of 0 stand
        // for a page without a background shape. The small client anchor is there to be overridden
        // by the slide's rectangle.
        const Bytes stream = Cat({Bytes(8, 0), ShapeContainer({ShapeAtom(c.instance, 1024, c.flags),
                                                              ClientAnchor(1, 2, 3, 4),
                                                              PropertyTable({{0x0181, 0x0000FF}}),
                                                              Atom(4000, Utf16(u"Hi"))})});
        Load(stream);
        NewShape();
        // Set after NewShape, so that each case starts from a known type: 5 at the end means the
        // record left it alone, 3 that the instance was taken.
        object.shapeType = 5;
        PARSER_ParseBackgroundShape(&object, 8, Size(stream), proc);
        EXPECT_EQ(object.shapeType, c.type) << c.what;
        EXPECT_EQ(object.anchor.right, 5760) << c.what;
        EXPECT_EQ(object.anchor.bottom, 4320) << c.what;
        // The colour, anchor and text are checked for every row, the group one too: its flags hold
        // back only the type, not the other records in the container.
        EXPECT_EQ(object.fillColor, 0x0000FFu) << c.what;
        EXPECT_EQ(object.text.length, 2u) << c.what;
        EXPECT_EQ(object.hasText, 1) << c.what;
    }
    // A page without a background shape reads nothing.
    NewShape();
    // The type stays 0, yet the anchor is still set to the slide, so the object has the page's
    // size even when nothing was read.
    PARSER_ParseBackgroundShape(&object, 0, 0, proc);
    EXPECT_EQ(object.shapeType, 0);
    EXPECT_EQ(object.anchor.right, 5760);
}

TEST_F(BackgroundParse, TheBackgroundTakesNoAnchorGroupOrReportOfItsOwn) {
    // The section call reads the background through the parse driver's handlers, but the
    // records that belong to the page parse leave the page as it is: an anchor (even of a
    // background flagged a group) moves no group stack, a container inside starts no shape,
    // and a record too short for its layout is passed over without a report (the page parse
    // reports it).
    const struct {
        const char *what;
        Bytes records;
        uint32_t textType;
    } cases[] = {
        {"an anchor of a group-flagged background",
         Cat({ShapeAtom(1, 1024, kSpBackground | kSpGroup), ClientAnchor(1, 2, 3, 4), ChildAnchor(1, 2, 3, 4)}), 0},
        {"a shape container inside", Cat({ShapeAtom(1, 1024, kSpBackground), ShapeContainer({}),
                                         Atom(kRtTextHeaderAtom, Longs({4}))}), 4},
        {"a short text header", Cat({ShapeAtom(1, 1024, kSpBackground), Atom(kRtTextHeaderAtom, Words({4}))}), 0},
    };
    for (const auto &c : cases) {
        const Bytes stream = Cat({Bytes(8, 0), c.records});
        Load(stream);
        NewShape();
        object.spFlags = kSpBackground | kSpGroup;
        rec.Clear();
        PARSER_ParseBackgroundShape(&object, 8, Size(stream), proc);
        EXPECT_EQ(DRAWUTIL_ActiveGroupStack(proc)->count, 0) << c.what;
        EXPECT_EQ(object.isGroup, 0) << c.what;
        EXPECT_EQ(object.anchor.right, 5760) << c.what;
        EXPECT_EQ(object.textType, c.textType) << c.what;
        EXPECT_EQ(rec.Only("SoReportError"), dzfx::Trace{}) << c.what;
    }
}

} // namespace
