// The object pipeline: what a shape container's end does to the shape, and the order of the
// records one shape is drawn with.
#include <algorithm>
#include <cmath>
#include <utility>

#include "tests/render/drawing_log.h"
#include "tests/support/masters.h"

namespace {

using drawtest::Codes;
using drawtest::DrawingTest;
using drawtest::Lines;

class Pipeline : public DrawingTest {};

std::string R(Rect r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST_F(Pipeline, ShapesTurnedOnTheirSideAreDrawnInTheirExchangedAnchor) {
    struct Case {
        int16_t rotation;
        uint32_t flags;
        const char *rect; // the anchor the rectangle is drawn in
    } cases[] = {
        {2700, 0, "175,25,225,225"}, // 90 degrees
        {3150, 0, "175,25,225,225"}, // 45 degrees still counts as on its side
        {3300, 0, "100,100,300,150"}, // 30 degrees does not
        {450, 0, "100,100,300,150"},
        {451, 0, "175,25,225,225"},
    };
    for (const Case &c : cases) {
        lines.clear();
        DrawObject &o = Shape(1, {100, 100, 300, 150});
        o.rotation = c.rotation;
        o.textRect = {100, 100, 300, 150};
        o.textRectSet = 1;
        // Finalizing draws and releases the shape; the rectangle record shows its anchor.
        DRAW_FinalizeObject(&o, proc);
        const Lines geometry = Geometry();
        ASSERT_EQ(geometry.size(), 3u) << c.rotation;
        EXPECT_EQ(geometry[1], std::string("38:777 ") + c.rect) << c.rotation;
    }
}

TEST_F(Pipeline, RotatedGroupKeepsItsAnchorAndRecordsItsTurnOnTheStack) {
    PushGroup({0, 0, 100, 100}, {100, 100, 300, 150}, 0, 500);
    DrawObject &g = Shape(0, {100, 100, 300, 150}, 50);
    g.spFlags = kSpGroup | kSpFlipV;
    g.isGroup = 1;
    g.spid = 77;
    g.rotation = 2700;
    DRAW_FinalizeObject(&g, proc);
    const GroupEntry &top = proc->state.save.pageGroupStack.entries[0];
    EXPECT_EQ(top.spid, 77u);
    EXPECT_EQ(top.rotation, 2700);
    EXPECT_EQ(top.flipV, kSpFlipV);
    EXPECT_EQ(top.flipH, 0);
    EXPECT_EQ(R(top.anchorRect), "100,100,300,150");
    EXPECT_TRUE(lines.empty()); // a group shape has no geometry of its own
}

TEST_F(Pipeline, HiddenAndTypelessShapesProduceNothing) {
    for (uint16_t type : {uint16_t{1}, uint16_t{0}}) {
        lines.clear();
        PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 5000);
        DrawObject &o = Shape(type, {0, 0, 100, 100});
        o.isHidden = type == 1 ? 1 : 0;
        o.rotation = 300;
        DRAW_EntireObject(&o, proc);
        EXPECT_TRUE(lines.empty()) << type;
        proc->state.save.pageGroupStack = GroupStack{};
    }
}

TEST_F(Pipeline, RotatedRectangleIsSelectedAndDrawnInsideItsTransform) {
    DrawObject &o = Shape(1, {0, 0, 100, 100});
    o.rotation = 300;
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(Codes(lines), (Lines{"38:782", "39:257", "39:276", "39:277", "39:263", "39:258",
                                   "38:259", "39:261", "38:777", "38:783"}));
    EXPECT_EQ(lines[7], "39:261 13");
}

TEST_F(Pipeline, RotatedRectangleInsideAGroupNestsItsRecords) {
    PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 5000);
    DrawObject &o = Shape(1, {0, 0, 100, 100});
    o.rotation = 300;
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(Codes(Geometry()), (Lines{"38:782", "38:782", "38:777", "38:783", "38:783"}));
    // A shape with neither group nor rotation is drawn without any transform.
    lines.clear();
    proc->state.save.pageGroupStack = GroupStack{};
    DRAW_EntireObject(&Shape(1, {0, 0, 100, 100}), proc);
    EXPECT_EQ(Codes(Geometry()), (Lines{"38:777"}));
}

// Where a point of the shape's space lands on the page through the begin-transform records
// given (outermost first), each acting as the host reads it: items in order, each a rotation
// (counter-clockwise on the page), a scale and an offset about its origin.
std::pair<double, double> Through(const Lines &records, double x, double y) {
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        std::vector<int64_t> w;
        std::string payload = r->substr(r->find(' ') + 1);
        for (size_t at = 0; at < payload.size();) {
            size_t comma = payload.find(',', at);
            if (comma == std::string::npos) comma = payload.size();
            w.push_back(std::stoll(payload.substr(at, comma - at)));
            at = comma + 1;
        }
        for (int64_t i = 0; i < w[5]; ++i) {
            const int64_t *item = &w[6 + 10 * i];
            const double ox = static_cast<double>(item[1]), oy = static_cast<double>(item[2]);
            auto ratio = [](int64_t v) {
                const auto u = static_cast<uint32_t>(v);
                return static_cast<int16_t>(u >> 16) / static_cast<double>(u & 0xFFFF);
            };
            if (item[0] & DZ_TF_ROTATE) {
                const double a = -static_cast<double>(item[9]) * 3.14159265358979323846 / 1800.0;
                const double dx = x - ox, dy = y - oy;
                x = ox + dx * std::cos(a) - dy * std::sin(a);
                y = oy + dx * std::sin(a) + dy * std::cos(a);
            }
            if (item[0] & DZ_TF_SCALE_X) x = ox + (x - ox) * ratio(item[5]);
            if (item[0] & DZ_TF_SCALE_Y) y = oy + (y - oy) * ratio(item[6]);
            if (item[0] & DZ_TF_OFFSET_X) x += static_cast<double>(item[3]);
            if (item[0] & DZ_TF_OFFSET_Y) y += static_cast<double>(item[4]);
        }
    }
    return {x, y};
}

TEST_F(Pipeline, GroupsThreeDeepComposeTheirTurnsAndFlipsInOrder) {
    // Groups A (page) > B > C > a shape: each group's child space onto its anchor, with its
    // turn and flips about its child space's centre; the inner groups' transforms nest inside
    // the outer ones and every one is ended.
    struct Group {
        int16_t rotation;
        uint16_t flipH, flipV;
    };
    struct Case {
        const char *what;
        Group a, b, c;
        double x, y; // where the shape's corner (0, 0) lands on the page
    } cases[] = {
        {"A mirrored, B turned a quarter clockwise, C flipped", {0, 0x40, 0}, {2700, 0, 0}, {0, 0, 0x80}, 1750, 1000},
        {"A turned half, B mirrored both ways, C turned a quarter", {1800, 0, 0}, {0, 0x40, 0x80}, {900, 0, 0}, 1500,
         1750},
        {"none turned or flipped", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1000, 1000},
    };
    for (const Case &c : cases) {
        lines.clear();
        proc->state.save.pageGroupStack = GroupStack{};
        auto set = [](GroupEntry &e, const Group &g) {
            e.rotation = g.rotation;
            e.flipH = g.flipH;
            e.flipV = g.flipV;
        };
        set(PushGroup({0, 0, 1000, 1000}, {1000, 1000, 2000, 2000}, 0, 9000), c.a);
        set(PushGroup({0, 0, 100, 100}, {0, 0, 500, 500}, 100, 8000), c.b);
        set(PushGroup({0, 0, 10, 10}, {0, 0, 50, 50}, 200, 7000), c.c);
        DRAW_EntireObject(&Shape(1, {0, 0, 10, 5}, 6000), proc);
        const Lines geometry = Geometry();
        ASSERT_EQ(Codes(geometry), (Lines{"38:782", "38:782", "38:782", "38:777", "38:783", "38:783", "38:783"}))
            << c.what;
        const auto [x, y] = Through(Lines(geometry.begin(), geometry.begin() + 3), 0, 0);
        EXPECT_NEAR(x, c.x, 0.01) << c.what;
        EXPECT_NEAR(y, c.y, 0.01) << c.what;
    }
}

TEST_F(Pipeline, APieInAFlippedGroupIsMirroredWithIt) {
    // A filled arc (a pie wedge: the quarter of the ellipse about its anchor's bottom-left
    // corner, from the top round to the right) in a group of child space 0-100 on 1000-1100.
    // The wedge is sent in the shape's own space; the group's transform carries it onto the
    // page, mirrored as the group is, so that a wedge opening to the right opens to the left.
    struct Point {
        double x, y;
    };
    struct Case {
        const char *what;
        uint16_t groupFlips, shapeFlips;
        Point centre, rim, top; // where the wedge's centre, right-hand rim and top land
    } cases[] = {
        {"group flipped horizontally", kSpFlipH, 0, {1100, 1050}, {1000, 1050}, {1100, 1000}},
        {"group flipped vertically", kSpFlipV, 0, {1000, 1050}, {1100, 1050}, {1000, 1100}},
        {"group and shape flipped horizontally: as drawn", kSpFlipH, kSpFlipH, {1000, 1050}, {1100, 1050},
         {1000, 1000}},
    };
    for (const Case &c : cases) {
        lines.clear();
        proc->state.save.pageGroupStack = GroupStack{};
        GroupEntry &g = PushGroup({0, 0, 100, 100}, {1000, 1000, 1100, 1100}, 0, 9000);
        g.flipH = static_cast<uint16_t>(c.groupFlips & kSpFlipH);
        g.flipV = static_cast<uint16_t>(c.groupFlips & kSpFlipV);
        DrawObject &o = Shape(19, {0, 0, 100, 50}, 6000);
        o.spFlags |= c.shapeFlips;
        DRAW_EntireObject(&o, proc);
        const Lines geometry = Geometry();
        const auto pie = std::find(geometry.begin(), geometry.end(), "38:790 -100,0,100,100,900,0");
        ASSERT_NE(pie, geometry.end()) << c.what;
        const Lines transforms(geometry.begin(), pie);
        ASSERT_EQ(Codes(transforms), Lines(c.shapeFlips != 0 ? 2 : 1, "38:782")) << c.what;
        for (const auto &[from, to] : {std::pair<Point, Point>{{0, 50}, c.centre}, {{100, 50}, c.rim}, {{0, 0}, c.top}}) {
            const auto [x, y] = Through(transforms, from.x, from.y);
            EXPECT_NEAR(x, to.x, 0.01) << c.what << " (" << from.x << ", " << from.y << ")";
            EXPECT_NEAR(y, to.y, 0.01) << c.what << " (" << from.x << ", " << from.y << ")";
        }
    }
}

TEST_F(Pipeline, TextRectangleIsMappedOutOfTheGroupAndTextScaled) {
    PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 5000);
    DrawObject &o = Shape(1, {0, 0, 100, 100});
    o.textRect = {100, 100, 500, 500};
    o.textRectSet = 1;
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(R(o.textRect), "150,150,350,350");
    EXPECT_EQ(o.textScale, 8192);
    EXPECT_EQ(R(o.anchor), "0,0,100,100");

    // Without a text rectangle the anchor itself is mapped; a group of no child width puts
    // the shape on its anchor's edges and leaves the text scale alone.
    proc->state.save.pageGroupStack = GroupStack{};
    PushGroup({0, 0, 0, 1000}, {100, 100, 600, 600}, 0, 5000);
    DrawObject &p = Shape(1, {0, 0, 100, 100});
    DRAW_EntireObject(&p, proc);
    EXPECT_EQ(R(p.anchor), "100,100,600,150");
    EXPECT_EQ(p.textScale, 16384);
}

TEST_F(Pipeline, GroupMappingWrapsWithoutOverflow) {
    // Extreme spaces: the products wrap as 32-bit numbers (the sanitizer build checks that
    // nothing overflows), and -2^31 / -1 does not trap.
    PushGroup({0, 0, -1, -1}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 5000);
    DrawObject &o = Shape(1, {INT32_MIN, 0, INT32_MAX, 100});
    o.textScale = INT32_MIN;
    DRAW_EntireObject(&o, proc);
    SUCCEED();
}

TEST_F(Pipeline, GroupsPopAfterTheirLastChildButNeverForMasterShapes) {
    PushGroup({0, 0, 100, 100}, {0, 0, 200, 200}, 0, 900);
    PushGroup({0, 0, 100, 100}, {0, 0, 50, 50}, 100, 600);
    GroupStack &stack = proc->state.save.pageGroupStack;

    DRAW_EntireObject(&Shape(1, {0, 0, 10, 10}, 500), proc); // inside both
    EXPECT_EQ(stack.count, 2u);
    DRAW_EntireObject(&Shape(1, {0, 0, 10, 10}, 600), proc); // the inner group's last child
    EXPECT_EQ(stack.count, 1u);
    EXPECT_EQ(stack.entries[1].valid, 0);

    // A master shape that ends the outer group leaves the stack as it is.
    FilterState &st = proc->state;
    const uint32_t main = dzfx::AddMaster(proc, kRtMainMaster, 0x80000001u);
    st.save.pageMasterId = 0x80000001u;
    st.presentation.masterKind = kRtMainMaster;
    dzfx::MasterStack(proc, main) = stack;
    DrawObject &m = Shape(1, {0, 0, 10, 10}, 900);
    m.ownerId = 0x80000001u;
    DRAW_EntireObject(&m, proc);
    EXPECT_EQ(dzfx::MasterStack(proc, main).count, 1u);

    st.save.activeGroupStack = kGroupStackPage;
    DRAW_EntireObject(&Shape(1, {0, 0, 10, 10}, 900), proc);
    EXPECT_EQ(stack.count, 0u);
}

TEST_F(Pipeline, FullStackIsWalkedWithinItsSlots) {
    // 55 groups, and a count beyond the slots: only the slots that exist are read (the
    // sanitizer build checks), and every group still pops.
    for (uint32_t i = 0; i < kGroupStackSlots; ++i) PushGroup({0, 0, 100, 100}, {0, 0, 100, 100}, 0, 900);
    GroupStack &stack = proc->state.save.pageGroupStack;
    stack.count = kGroupStackSlots + 3;
    DrawObject &o = Shape(1, {0, 0, 10, 10}, 900);
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(stack.count, 0u);
}

TEST_F(Pipeline, SemiTransparentFillIsDrawnInThreePasses) {
    DrawObject &o = Shape(1, {0, 0, 100, 100});
    o.fillKind = kFillSemiTransparent;
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(Codes(Geometry()), (Lines{"38:777", "38:777", "38:777"}));
    // Each pass selects with its own drawing mode: masking, merging, then normal.
    Lines modes;
    for (const std::string &l : lines)
        if (l.rfind("39:261 ", 0) == 0) modes.push_back(l);
    EXPECT_EQ(modes, (Lines{"39:261 9", "39:261 15", "39:261 13"}));
    EXPECT_EQ(o.fillKind, kFillSemiTransparent);
    EXPECT_EQ(o.semiTransparentPass, 0);
}

TEST_F(Pipeline, CroppedPictureTurnsAndMirrorsWithItsFrame) {
    // The picture is placed inside the frame's own transform, which ends once, after it.
    struct Case {
        const char *name;
        uint32_t picture;
        uint16_t fillKind;
        int16_t rotation;
        uint32_t flags;
        Lines codes;
    } cases[] = {
        {"empty frame", 0, kFillSolid, 300, 0, {"38:782", "38:783"}},
        {"turned picture", 3, kFillSolid, 300, 0, {"38:782", "75:place", "38:783"}},
        {"turned and mirrored picture", 3, kFillSolid, 900, kSpFlipH | kSpFlipV, {"38:782", "75:place", "38:783"}},
        {"mirrored picture", 3, kFillSolid, 0, kSpFlipH, {"38:782", "75:place", "38:783"}},
        {"upright picture", 3, kFillSolid, 0, 0, {"75:place"}},
        // Three passes of a semi-transparent frame still end it once.
        {"semi-transparent picture", 3, kFillSemiTransparent, 300, 0,
         {"38:782", "75:place", "75:place", "75:place", "38:783"}},
    };
    for (const Case &c : cases) {
        lines.clear();
        DrawObject &o = Shape(75, {0, 0, 100, 100});
        o.rotation = c.rotation;
        o.spFlags = c.flags;
        o.picture = c.picture;
        o.crop[0] = 0x4000; // a quarter cropped off the left
        o.fillKind = c.fillKind;
        DRAW_EntireObject(&o, proc);
        EXPECT_EQ(Codes(Geometry()), c.codes) << c.name;
    }
}

TEST_F(Pipeline, ShadowsAreDrawnBeforeTheShapeInTheirOwnTransforms) {
    struct Case {
        const char *name;
        uint32_t type;
        int32_t secondX, secondY;
        int32_t opacity;
        uint32_t group; // 1: the shape lies in a group
        Lines geometry;
        Lines brushes; // the brushes selected, in order
    } cases[] = {
        {"offset shadow", kShadowOffset, 0, 0, kFixedOne, 0,
         {"38:782 24,-100,-100,5860,4420,1,12,0,0,20,-8,0,0,0,0,0", "38:777 0,0,100,100", "38:783",
          "38:777 0,0,100,100"},
         {"39:258 0,3355443,0", "39:258 0,16777215,0"}},
        {"double shadow: the second first, at its own offset", kShadowDouble, -4, 12, kFixedOne, 0,
         {"38:782 24,-100,-100,5860,4420,1,12,0,0,-4,12,0,0,0,0,0", "38:777 0,0,100,100", "38:783",
          "38:782 24,-100,-100,5860,4420,1,12,0,0,20,-8,0,0,0,0,0", "38:777 0,0,100,100", "38:783",
          "38:777 0,0,100,100"},
         {"39:258 0,11184810,0", "39:258 0,3355443,0", "39:258 0,16777215,0"}},
        {"see-through shadow: half-tone passes", kShadowOffset, 0, 0, 0x8000, 0,
         {"38:782 24,-100,-100,5860,4420,1,12,0,0,20,-8,0,0,0,0,0", "38:777 0,0,100,100",
          "38:777 0,0,100,100", "38:777 0,0,100,100", "38:783", "38:777 0,0,100,100"},
         {}},
        {"shadow moves on the page, outside the group", kShadowOffset, 0, 0, kFixedOne, 1,
         {"38:782 24,-100,-100,5860,4420,1,12,0,0,20,-8,0,0,0,0,0", "38:782", "38:777 0,0,100,100", "38:783",
          "38:783", "38:782", "38:777 0,0,100,100", "38:783"},
         {}},
    };
    for (const Case &c : cases) {
        lines.clear();
        proc->state.save.pageGroupStack = GroupStack{};
        if (c.group != 0) PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 5000);
        DrawObject &o = Shape(1, {0, 0, 100, 100});
        o.fillColor = 0x00FFFFFF;
        o.shadowFlags = kShadowBooleanShadow;
        o.shadowType = c.type;
        o.shadowColor = 0x00333333;
        o.shadowHighlight = 0x00AAAAAA;
        o.shadowOffsetX = 20;
        o.shadowOffsetY = -8;
        o.shadowSecondOffsetX = c.secondX;
        o.shadowSecondOffsetY = c.secondY;
        o.shadowOpacity = c.opacity;
        DRAW_EntireObject(&o, proc);
        Lines geometry = Geometry();
        // The group's own transform shows by its code alone.
        for (std::string &l : geometry)
            if (c.group != 0 && l.rfind("38:782", 0) == 0 && l.find(",1,12,") == std::string::npos)
                l = "38:782";
        EXPECT_EQ(geometry, c.geometry) << c.name;
        if (c.brushes.empty()) continue;
        Lines brushes;
        for (const std::string &l : lines)
            if (l.rfind("39:258 ", 0) == 0) brushes.push_back(l);
        EXPECT_EQ(brushes, c.brushes) << c.name;
    }
    // No shadow without the flag, nor for an embossed shape.
    for (uint32_t type : {kShadowOffset, kShadowEmbossOrEngrave}) {
        lines.clear();
        proc->state.save.pageGroupStack = GroupStack{};
        DrawObject &o = Shape(1, {0, 0, 100, 100});
        o.shadowType = type;
        o.shadowFlags = type == kShadowOffset ? 0 : kShadowBooleanShadow;
        DRAW_EntireObject(&o, proc);
        EXPECT_EQ(Codes(Geometry()), (Lines{"38:777"})) << type;
    }
}

TEST_F(Pipeline, BackgroundShapeIsDrawnWithoutTransforms) {
    PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 5000);
    DrawObject &o = Shape(1, {0, 0, 5760, 4320});
    o.spFlags = kSpBackground;
    o.rotation = 300;
    DRAW_EntireObject(&o, proc);
    EXPECT_EQ(Geometry(), (Lines{"38:777 0,0,5760,4320"}));
    // Finalizing a page's background shape draws nothing: the background is drawn with the
    // page. Any other shape is drawn, here inside the group.
    lines.clear();
    DRAW_FinalizeObject(&Shape(1, {0, 0, 5760, 4320}), proc);
    EXPECT_EQ(Codes(Geometry()), (Lines{"38:782", "38:777", "38:783"}));
    lines.clear();
    DrawObject &b = Shape(1, {0, 0, 5760, 4320});
    b.spFlags = kSpBackground;
    DRAW_FinalizeObject(&b, proc);
    EXPECT_TRUE(lines.empty());
}

} // namespace
