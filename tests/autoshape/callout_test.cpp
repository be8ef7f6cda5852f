// The wedge callouts (the tip's section, the prepared definitions, the elliptical callout's
// gap) and the curved arrows.
#include <algorithm>

#include "tests/render/drawing_log.h"

namespace {

using drawtest::Codes;
using drawtest::DrawingTest;
using drawtest::Lines;

class Callout : public DrawingTest {
protected:
    Lines Draw(uint32_t mode = kDrawModeNormal) {
        lines.clear();
        DRAW_AutoShape(&object, mode, proc);
        return Geometry();
    }
    void Tip(int32_t x, int32_t y) {
        object.adjust[0] = {x, 1};
        object.adjust[1] = {y, 1};
    }
    // The interpreter's records for the definition of a type over the anchor (replaces the
    // shape under test).
    Lines Definition(uint16_t type, Rect anchor, int32_t x, int32_t y, uint8_t set) {
        Shape(type, anchor);
        object.adjust[0] = {x, set};
        object.adjust[1] = {y, set};
        lines.clear();
        AUTODRAW_GeneralPolygon(&object, 1, kDrawModeNormal, proc);
        return Geometry();
    }
};

TEST_F(Callout, SectionOfTheTip) {
    struct Case {
        int32_t x, y;
        uint8_t ySet;
        int32_t section;
    } cases[] = {
        {21600, 10800, 1, 4}, {10800, 0, 1, 2},  {0, 10800, 1, 7},     {5000, 5000, 1, 0},
        {5000, 0, 0, -1},     {10800, 21600, 1, 5}, {-1, -1, 1, 1},    {21601, -1, 1, 3},
        {21601, 21601, 1, 4}, {-1, 21601, 1, 6},  {-1, 5000, 1, 8},    {-1, 20000, 1, 7},
        {0, -3000, 1, 1},     {10799 + 10800, 21599, 1, 0}, {21599, 21600, 1, 5},
    };
    for (const Case &c : cases) {
        Shape(61, {0, 0, 1000, 500});
        object.adjust[0] = {c.x, 1};
        object.adjust[1] = {c.y, c.ySet};
        EXPECT_EQ(DRAWUTIL_DetermineCalloutSection(&object), c.section) << c.x << "," << c.y;
    }
    // Without adjust 1 there is no tip either.
    Shape(61, {0, 0, 1000, 500});
    object.adjust[1] = {0, 1};
    EXPECT_EQ(DRAWUTIL_DetermineCalloutSection(&object), -1);
}

TEST_F(Callout, RectangularAndRoundedBodiesBySection) {
    const Rect anchor{0, 0, 1000, 500};
    struct Case {
        uint16_t type;
        int32_t x, y;
        uint8_t set;
        uint16_t drawnAs; // 0: not through a definition
        Lines records;
    } cases[] = {
        // Section 3 (right edge, upper half) uses its prepared definition and keeps it.
        {61, 24000, 2000, 1, 208, {}},
        {62, 24000, 2000, 1, 216, {}},
        {61, -3000, 12000, 1, 212, {}}, // section 7
        // No tip: the type's own definition, the tail in its default place.
        {61, 0, 0, 0, 61, {}},
        {62, 0, 0, 0, 62, {}},
        // The tip inside the body: the body alone, rounded with the sections' corners.
        {61, 12000, 12000, 1, 0, {"38:777 0,0,1000,500"}},
        {62, 12000, 12000, 1, 0, {"38:784 0,0,1000,500,300,150"}},
    };
    for (const Case &c : cases) {
        const Lines expected = c.drawnAs != 0 ? Definition(c.drawnAs, anchor, c.x, c.y, c.set) : c.records;
        Shape(c.type, anchor);
        object.adjust[0] = {c.x, c.set};
        object.adjust[1] = {c.y, c.set};
        EXPECT_EQ(Draw(), expected) << c.type << " " << c.x << "," << c.y;
        EXPECT_EQ(object.shapeType, c.drawnAs != 0 ? c.drawnAs : c.type) << c.type << " " << c.x;
    }
    // A later pass draws the prepared type straight from its definition.
    Shape(61, anchor);
    Tip(24000, 2000);
    const Lines first = Draw();
    EXPECT_EQ(Draw(), first);
}

TEST_F(Callout, EllipticalCalloutOpensItsOutlineTowardTheTip) {
    struct Case {
        Rect anchor;
        int32_t x, y;
        uint8_t set;
        const char *arc;
        const char *line;
    } cases[] = {
        // Without adjusts the tip is below left; its direction rounds to 1.0 radians from the
        // left axis.
        {{0, 0, 1000, 1000}, 0, 0, 0, "38:788 0,0,1000,1000,2473,2273", "38:773 50,1225,50,1225"},
        {{0, 0, 1000, 1000}, 21600, 10800, 1, "38:788 0,0,1000,1000,100,3500", "38:773 1000,500,1000,500"},
        {{0, 0, 1000, 1000}, 10800, 21600, 1, "38:788 0,0,1000,1000,2800,2600", "38:773 500,1000,500,1000"},
        {{0, 0, 1000, 1000}, 10800, 0, 1, "38:788 0,0,1000,1000,1000,800", "38:773 500,0,500,0"},
        {{0, 0, 1000, 1000}, 0, 10800, 1, "38:788 0,0,1000,1000,1900,1700", "38:773 0,500,0,500"},
        // |dy / dx| = 0.5 on a wide anchor: 0.4 radians below the right axis.
        {{0, 0, 1000, 500}, 21600, 21600, 1, "38:788 0,0,1000,500,3471,3271", "38:773 1000,500,1000,500"},
        // Steeply up and to the right (|dy / dx| = 20): 1.5 radians; a tip far away, 2930
        // times as far up as right: the table's last row.
        {{0, 0, 1000, 1000}, 11800, -9200, 1, "38:788 0,0,1000,1000,959,759", "38:773 546,-425,546,-425"},
        {{0, 0, 1000, 1000}, 11000, -2000000, 1, "38:788 0,0,1000,1000,999,799", nullptr},
    };
    for (const Case &c : cases) {
        Shape(63, c.anchor);
        object.adjust[0] = {c.x, c.set};
        object.adjust[1] = {c.y, c.set};
        const Lines out = Draw();
        ASSERT_EQ(Codes(out), (Lines{"38:778", "38:788", "38:773", "38:780", "38:779", "38:781", "38:781"}))
            << c.x << "," << c.y;
        EXPECT_EQ(out[1], c.arc) << c.x << "," << c.y;
        if (c.line != nullptr) {
            EXPECT_EQ(out[2], c.line) << c.x << "," << c.y;
        }
        EXPECT_EQ(object.shapeType, 63);
    }
}

TEST_F(Callout, CurvedArrowBackAndFrontFaces) {
    // Type 102 on 21600 x 21600 without adjusts: both ellipses 15120 high (the band's 12960 and the
    // 2160 below the outer edge), the upper one at the top, the lower one G = 4320 below it; e = 7115.
    const Lines back = {
        "38:778 24,0,0,5760,4320,0",
        "38:768 0,0,43200,15120,21600,0,0,7560",
        "38:773 0,7560,0,11880",
        "38:799 0,4320,43200,19440,0,11880,21600,4320",
        "38:773 21600,4320,21600,0",
        "38:779",
        "38:781 2",
        "38:781 1",
    };
    const Lines front = {
        "38:778 24,0,0,5760,4320,0",
        "38:775 1,5",
        "38:787 14310,18995,14310,21155,21600,17280,14310,12515,14310,14675",
        "38:776",
        "38:799 0,0,43200,15120,14310,14675,0,7560",
        "38:768 0,4320,43200,19440,0,11880,14310,18995",
        "38:779",
        "38:781 2",
        "38:781 1",
    };
    Lines both = back;
    both.insert(both.end(), front.begin(), front.end());
    Shape(102, {0, 0, 21600, 21600});
    EXPECT_EQ(Draw(), both);
    // Each face selects its own pen and brush (the back face shaded).
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "38:259 1"), 2);

    // The left and up arrows draw the front face first; a set adjust 3 is mirrored for them.
    Lines reversed = front;
    reversed.insert(reversed.end(), back.begin(), back.end());
    Shape(103, {0, 0, 21600, 21600});
    EXPECT_EQ(Draw(), reversed);
    Shape(104, {0, 0, 21600, 21600});
    object.adjust[2] = {21600 - 14310, 1};
    EXPECT_EQ(Draw(), reversed);

    // Adjust 3 beyond the anchor is taken at its edge; a flat arrow draws nothing at all.
    Shape(102, {0, 0, 21600, 21600});
    object.adjust[2] = {21600, 1};
    const Lines edge = Draw();
    object.adjust[2] = {90000, 1};
    EXPECT_EQ(Draw(), edge);
    Shape(102, {0, 0, 0, 21600});
    Draw();
    EXPECT_EQ(lines, Lines{});
}

} // namespace
