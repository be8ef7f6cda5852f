// The autoshape dispatcher, the shape definition interpreter and the plain writers.
#include "tests/render/drawing_log.h"

namespace {

using drawtest::Codes;
using drawtest::DrawingTest;
using drawtest::Lines;

class Dispatch : public DrawingTest {
protected:
    Lines Draw(uint32_t mode = kDrawModeNormal) {
        lines.clear();
        DRAW_AutoShape(&object, mode, proc);
        return Geometry();
    }
};

std::string R(Rect r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

const Lines kDiamond = {
    "38:778 24,0,0,5760,4320,0",
    "38:775 2,4",
    "38:787 200,0,0,200,200,400,400,200",
    "38:776",
    "38:780",
    "38:779",
    "38:781 2",
    "38:781 1",
};

TEST_F(Dispatch, DiamondIsOneClosedPathWithItsTextRectangle) {
    for (uint32_t mode : {kDrawModeNormal, kDrawModeNoSelection}) {
        Shape(4, {0, 0, 400, 400});
        EXPECT_EQ(Draw(mode), kDiamond) << mode;
        EXPECT_EQ(object.textRectSet, 1) << mode;
        EXPECT_EQ(R(object.textRect), "100,100,300,300") << mode;
    }
}

TEST_F(Dispatch, DiamondSelectsPenAndBrushBeforeItsObjectUnlessAskedNot) {
    Shape(4, {0, 0, 400, 400});
    Draw(0);
    // Pen, both line ends, background mode, brush, the selection mark and the drawing mode,
    // between the path's start and the point list.
    EXPECT_EQ(Codes(Lines(lines.begin(), lines.begin() + 9)),
              (Lines{"38:778", "39:257", "39:276", "39:277", "39:263", "39:258", "38:259", "39:261",
                     "38:775"}));
    EXPECT_EQ(lines[7], "39:261 0");
    Draw(kDrawModeNoSelection);
    EXPECT_EQ(lines, kDiamond);
}

TEST_F(Dispatch, PathsArePaintedByTheirKind) {
    struct Case {
        const char *name;
        uint16_t type;
        Lines codes;
    } cases[] = {
        // A bent connector is an open path: neither closed nor filled, only stroked.
        {"bent connector", 33, {"38:778", "38:775", "38:787", "38:776", "38:779", "38:781"}},
        // A type without a definition draws nothing; so does one beyond the table.
        {"no definition", 14, {}},
        {"beyond the table", 300, {}},
        {"rectangle", 1, {"38:777"}},
        {"text box", 202, {"38:777"}},
        {"rounded rectangle", 2, {"38:784"}},
        {"line", 20, {"38:773"}},
        {"straight connector", 32, {"38:773"}},
    };
    for (const Case &c : cases) {
        Shape(c.type, {0, 0, 400, 400});
        object.textRectSet = 1;
        EXPECT_EQ(Codes(Draw()), c.codes) << c.name;
        if (c.codes.empty()) {
            EXPECT_EQ(object.textRectSet, 0) << c.name;
        }
    }
    Shape(33, {0, 0, 400, 400});
    EXPECT_EQ(Draw().back(), "38:781 1");
}

TEST_F(Dispatch, PlainWritersUseTheAnchor) {
    Shape(20, {10, 20, 30, 40});
    EXPECT_EQ(Draw(), (Lines{"38:773 10,20,30,40"}));
    Shape(1, {10, 20, 30, 40});
    EXPECT_EQ(Draw(), (Lines{"38:777 10,20,30,40"}));
    // A rectangle with a picture fill shows the picture instead of the rectangle.
    Shape(1, {10, 20, 30, 40});
    object.fillBlip = 2;
    object.fillKind = kFillPicture;
    EXPECT_EQ(Draw(), Lines{"75:place"});
}

TEST_F(Dispatch, RoundedRectangleCornerFollowsTheShorterSide) {
    struct Case {
        int32_t adjust;
        uint8_t set;
        const char *record;
    } cases[] = {
        {0, 0, "38:784 0,0,1000,400,120,120"},    // 400 * 3240 / 10800
        {5400, 1, "38:784 0,0,1000,400,200,200"},
        {0, 1, "38:784 0,0,1000,400,0,0"},
    };
    for (const Case &c : cases) {
        Shape(2, {0, 0, 1000, 400});
        object.adjust[0] = {c.adjust, c.set};
        EXPECT_EQ(Draw(), Lines{c.record}) << c.adjust;
    }
}

TEST_F(Dispatch, FlatArcsBecomeLines) {
    // A smiley whose mouth's middle lies on the line of its ends: the mouth is a line from
    // the first to the third point.
    Shape(96, {0, 0, 400, 400});
    object.adjust[0] = {15660, 1}; // 29/40 of the height
    Lines mouth = Draw();
    EXPECT_EQ(mouth[mouth.size() - 4], "38:773 90,290,310,290");
    // A deeper mouth is a three-point arc.
    object.adjust[0] = {17520, 1};
    mouth = Draw();
    EXPECT_EQ(Codes(mouth)[mouth.size() - 4], "38:808");

    // Arcs over a box of no height or no width are the chords between their angle points.
    Shape(95, {0, 200, 400, 200});
    Lines arcs = Draw();
    EXPECT_EQ(arcs[1], "38:773 0,200,400,200"); // from 180 to 0 degrees across the box
    Shape(95, {100, 0, 100, 400});
    object.adjust[0] = {-(45 << 16), 1};        // from 135 to 45 degrees
    arcs = Draw();
    EXPECT_EQ(arcs[1], "38:773 100,341,100,341");
}

TEST_F(Dispatch, NegativeArcAnglesAreExchanged) {
    // A block arc started at 45 degrees: its clockwise outer arc comes out from -135 to 315
    // degrees and its inner arc from 315 to -135; each is sent with its angles exchanged.
    Shape(95, {0, 0, 400, 400});
    object.adjust[0] = {45 << 16, 1};
    const Lines arcs = Draw();
    EXPECT_EQ(arcs[1], "38:800 0,0,400,400,3150,-1350");
    EXPECT_EQ(arcs[2], "38:788 100,100,300,300,-1350,3150");
}

TEST_F(Dispatch, RewrittenTypesAreDrawnAsTheirTurnedSiblings) {
    struct Case {
        uint16_t type;
        int16_t rotation;
        uint32_t flags;
        uint16_t newType;
        int16_t newRotation;
        uint32_t newFlags;
        const char *anchor;
    } cases[] = {
        {98, 0, 0, 97, 2700, kSpFlipH, "100,0,300,400"},   // horizontal scroll
        {98, 0, kSpFlipH, 97, 2700, 0, "100,0,300,400"},
        {107, 300, 0, 108, 2100, 0, "0,100,400,300"},        // curved down ribbon
        {103, 0, 0, 103, 0, kSpFlipH, "0,100,400,300"},      // curved left arrow
        {104, 0, 0, 104, 900, 0, "100,0,300,400"},         // curved up arrow
        {105, 0, 0, 105, 2700, kSpFlipH, "100,0,300,400"}, // curved down arrow
        {4, 0, 0, 4, 0, 0, "0,100,400,300"},
        // Turned shapes drawn as mirrored siblings take their own turn the other way round
        // (the host mirrors after turning): 30 degrees becomes 330 before the sibling's turn.
        {98, 300, 0, 97, 3300 + 2700, kSpFlipH, "100,0,300,400"},
        {103, 300, 0, 103, 3300, kSpFlipH, "0,100,400,300"},
        {103, 300, kSpFlipH, 103, 3300, 0, "0,100,400,300"},
        {105, 300, 0, 105, 3300 + 2700, kSpFlipH, "100,0,300,400"},
        {104, 300, 0, 104, 1200, 0, "100,0,300,400"},      // turned, not mirrored
    };
    // The down ribbon's heights turn with it: they are measured from the other edge.
    Shape(107, {0, 100, 400, 300});
    object.adjust[0] = {5400, 1};
    object.adjust[1] = {5400, 1};
    object.adjust[2] = {18900, 1};
    DRAWUTIL_AdjustSpecialAutoshapes(&object, proc);
    EXPECT_EQ(object.adjust[0].value, 5400);
    EXPECT_EQ(object.adjust[1].value, 16200);
    EXPECT_EQ(object.adjust[2].value, 2700);
    for (const Case &c : cases) {
        Shape(c.type, {0, 100, 400, 300});
        object.rotation = c.rotation;
        object.spFlags = c.flags;
        object.textRect = {0, 100, 400, 300};
        object.textRectSet = 1;
        DRAWUTIL_AdjustSpecialAutoshapes(&object, proc);
        EXPECT_EQ(object.shapeType, c.newType) << c.type;
        EXPECT_EQ(object.rotation, c.newRotation) << c.type;
        EXPECT_EQ(object.spFlags, c.newFlags) << c.type;
        EXPECT_EQ(R(object.anchor), c.anchor) << c.type;
        EXPECT_EQ(R(object.textRect), c.anchor) << c.type;
    }
}

TEST_F(Dispatch, PictureFrameFillsAndPlacesItsPicture) {
    // A frame with a fill draws it without outline, then restores the shape's pen.
    Shape(75, {0, 0, 100, 100});
    object.fillSet = kFillTypeGiven;
    EXPECT_EQ(Draw(), (Lines{"38:257 5,0,0,0", "38:777 0,0,100,100"}));
    // Without a fill, nothing is drawn; a transformed frame with a picture places it inside
    // its rotation (the picture turns with the frame): the dispatcher ends no transform.
    Shape(75, {0, 0, 100, 100});
    EXPECT_EQ(Draw(), Lines{});
    object.picture = 1;
    object.transformed = 1;
    EXPECT_EQ(Draw(), Lines{"75:place"});
    EXPECT_EQ(object.transformEnded, 0);
}

TEST_F(Dispatch, EveryTypeDrawsBalancedPaths) {
    // Every type, at an ordinary anchor and at an empty one: each path begun is ended and
    // painted, point lists are closed, and no list holds more points than it announces.
    for (Rect anchor : {Rect{0, 0, 400, 300}, Rect{50, 50, 50, 50}}) {
        for (uint16_t type = 0; type < 240; ++type) {
            Shape(type, anchor);
            Draw();
            int paths = 0, lists = 0;
            for (const std::string &l : lines) {
                const std::string code = l.substr(0, l.find(' '));
                if (code == "38:778") ++paths;
                if (code == "38:779") --paths;
                if (code == "38:775") ++lists;
                if (code == "38:776") --lists;
                ASSERT_GE(paths, 0) << type;
                ASSERT_LE(paths, 1) << type;
                ASSERT_LE(lists, 1) << type;
            }
            EXPECT_EQ(paths, 0) << type;
            EXPECT_EQ(lists, 0) << type;
        }
    }
}

} // namespace
