// Arcs and curved connectors: the arc record from the geometry, the quarter-arc table and the
// connector paths.
#include "tests/render/drawing_log.h"

namespace {

using drawtest::DrawingTest;
using drawtest::Lines;

// The path-start line as logged for the arc tests; it is the same whatever anchor a case uses, so
// cases can prepend it unchanged.
const std::string kPath = "38:778 24,0,0,5760,4320,0";

class ArcTest : public DrawingTest {
protected:
    // Goes through the dispatcher in the no-selection mode. The log is emptied first, so two calls
    // in one test can be compared without the first leaking into the second.
    Lines Draw() {
        lines.clear();
        DRAW_AutoShape(&object, kDrawModeNoSelection, proc);
        return Geometry();
    }
};

// Converts by truncation, which is exact for whole and half degrees: 45.5 gives 0x002D8000 and -90
// gives -5898240.
int32_t Fixed(double degrees) { return static_cast<int32_t>(degrees * 65536); }

// The expected angles are tenths of a degree with the sign turned: an adjust value of 45.5 degrees
// is recorded as -455. An unset first value gives 900 and an unset second one 0. Without vertices
// the box comes out as if they were -21600, 0, 21600, 43200. On a 100 by 50 anchor that is
// -100,0,100,100, centred on the anchor's bottom-left corner, and the quarter from 90 to 0 degrees
// crosses the anchor from top left to bottom right.
TEST_F(ArcTest, ArcRecordFromGeometryVerticesAndAngles) {
    struct Case {
        const char *name;
        Rect anchor;
        int32_t adjust1, adjust2; // 16.16 degrees; INT32_MIN leaves the adjust value unset
        uint8_t hasFill;
        // Combined into propsSet below. A case with 0 here leaves both flags alone and lists the
        // plain 21600 by 21600 size.
        uint32_t geoGiven;        // kGeoWidthGiven, kGeoHeightGiven
        int32_t geoWidth, geoHeight;
        bool vertices;
        // Left, top, right and bottom in geometry units. With a geometry of 675 by 1350 on a 100
        // by 100 anchor, the corner 675,675 lands at 100,50.
        int32_t v[4];
        const char *record;
    } cases[] = {
        {"default: the ellipse about the bottom-left corner", {0, 0, 100, 50}, INT32_MIN, INT32_MIN, 0, 0,
         21600, 21600, false, {}, "38:800 -100,0,100,100,900,0"},
        {"filled", {0, 0, 100, 50}, INT32_MIN, INT32_MIN, 1, 0, 21600, 21600, false, {},
         "38:790 -100,0,100,100,900,0"},
        {"45.5 and -90 degrees turn the other way", {0, 0, 100, 50}, 0x002D8000, Fixed(-90), 0, 0, 21600, 21600,
         false, {}, "38:800 -100,0,100,100,-455,900"},
        {"-45.5 degrees", {0, 0, 100, 50}, -0x002D8000, INT32_MIN, 0, 0, 21600, 21600, false, {},
         "38:800 -100,0,100,100,455,0"},
        {"vertices giving the default box", {1000, 2000, 1100, 2200}, INT32_MIN, INT32_MIN, 0, 0, 21600, 21600,
         true, {-21600, 0, 21600, 43200}, "38:800 900,2000,1100,2400,900,0"},
        {"vertices giving the anchor", {1000, 2000, 1100, 2200}, INT32_MIN, INT32_MIN, 0, 0, 21600, 21600, true,
         {0, 0, 21600, 21600}, "38:800 1000,2000,1100,2200,900,0"},
        {"a given geometry size scales the vertices", {0, 0, 100, 100}, INT32_MIN, INT32_MIN, 0,
         kGeoWidthGiven | kGeoHeightGiven, 675, 1350, true, {0, 0, 675, 675},
         "38:800 0,0,100,50,900,0"},
        {"a geometry width given as 0 scales by 43200", {0, 0, 100, 100}, INT32_MIN, INT32_MIN, 0,
         kGeoWidthGiven, 0, 21600, true, {0, 0, 675, 21600}, "38:800 0,0,67500,100,900,0"},
        {"without vertices the height follows the geometry", {0, 0, 100, 100}, INT32_MIN, INT32_MIN, 0,
         kGeoHeightGiven, 21600, 10800, false, {}, "38:800 -100,0,100,400,900,0"},
        {"a box beyond 32 bits is held at the limits", {0, 0, 100000, 100000}, INT32_MIN, INT32_MIN, 0,
         kGeoWidthGiven | kGeoHeightGiven, 1, -1, true, {INT32_MAX, INT32_MIN, 1, 0},
         "38:800 2147483647,-2147483648,579,0,900,0"},
    };
    for (const Case &c : cases) {
        Shape(19, c.anchor);
        // INT32_MIN is skipped, not stored, because an adjust value that is set to 0 and one that
        // is not set give different arcs.
        if (c.adjust1 != INT32_MIN) object.adjust[0] = {c.adjust1, 1};
        if (c.adjust2 != INT32_MIN) object.adjust[1] = {c.adjust2, 1};
        object.propsSet |= c.geoGiven;
        object.freeForm.geoWidth = c.geoWidth;
        object.freeForm.geoHeight = c.geoHeight;
        if (c.vertices) {
            for (int i = 0; i < 4; ++i) object.arcVertices[i] = c.v[i];
            object.arcVerticesSet = 1;
        }
        // AUTODRAW_Arc is called directly, so this flag reaches it as the case gives it and picks
        // record 790 or 800.
        object.hasFill = c.hasFill;
        lines.clear();
        AUTODRAW_Arc(&object, proc);
        EXPECT_EQ(lines, Lines{c.record}) << c.name;
    }
    // Through the dispatcher the brush selection decides: a hollow fill draws the arc alone.
    Shape(19, {0, 0, 100, 50});
    EXPECT_EQ(Draw(), Lines{"38:790 -100,0,100,100,900,0"});
    Shape(19, {0, 0, 100, 50});
    object.fillKind = kFillHollow;
    EXPECT_EQ(Draw(), Lines{"38:800 -100,0,100,100,900,0"});
}

// Each arc is a quarter of an ellipse whose box is twice the points' distance in both directions.
// Even segments leave the first point horizontally and odd ones vertically, so consecutive
// segments join without a corner. Row one: from 0,0 to 100,50 the centre is 0,50, and the arc runs
// clockwise from 90 to 0 degrees, as record 800. Where the turn goes the other way the code is
// 788.
TEST_F(ArcTest, QuarterArcsByDirection) {
    struct Case {
        uint16_t segment;
        AutoPoint p1, p2;
        const char *arc; // code, then box and angles
    } cases[] = {
        {0, {0, 0}, {100, 50}, "800 -100,0,100,100,900,0"},
        {0, {100, 0}, {0, 50}, "788 0,0,200,100,900,1800"},
        {0, {0, 50}, {100, 0}, "788 -100,-50,100,50,2700,0"},
        {0, {100, 50}, {0, 0}, "800 0,-50,200,50,2700,1800"},
        {1, {0, 0}, {100, 50}, "788 0,-50,200,50,1800,2700"},
        {1, {100, 50}, {0, 0}, "788 -100,0,100,100,0,900"},
        {1, {100, 0}, {0, 50}, "800 -100,-50,100,50,0,2700"},
        // Equal coordinates count as not greater; segments 2 and 3 repeat 0 and 1.
        {2, {0, 0}, {0, 0}, "800 0,0,0,0,900,0"},
        {3, {100, 50}, {100, 0}, "800 100,0,100,100,1800,900"},
    };
    for (const Case &c : cases) {
        // The record code comes back through the pointer, separate from the box and angles.
        // Starting at 0 makes a code that was never written fail each row.
        uint16_t code = 0;
        const DzArcAngles a = DRAWUTIL_Connector5ArcCalculate(c.segment, c.p1, c.p2, &code);
        const std::string got = std::to_string(code) + " " + std::to_string(a.box.left) + "," +
                                std::to_string(a.box.top) + "," + std::to_string(a.box.right) + "," +
                                std::to_string(a.box.bottom) + "," + std::to_string(a.startAngle) + "," +
                                std::to_string(a.endAngle);
        EXPECT_EQ(got, c.arc) << c.segment << " " << c.p1.x << "," << c.p1.y;
    }
}

// Adjust values place the bends in 21600ths of the anchor: -5400 on a width of 1000 puts the bend
// at -250, outside the anchor. The arcs then run from point to point. With the bend at 500, the
// first ends at 500,200 and the second starts there, at 180 degrees of its own box. An unset value
// bends type 38 in the middle, but counts as 0 for type 39, which flattens its first arc to a
// point.
TEST_F(ArcTest, CurvedConnectorsAreOpenPathsOfQuarterArcs) {
    constexpr int32_t kUnset = INT32_MIN;
    struct Case {
        const char *name;
        uint16_t type;
        Rect anchor;
        int32_t adjust[3];
        Lines arcs;
    } cases[] = {
        {"two points", 37, {0, 0, 100, 50}, {kUnset, kUnset, kUnset}, {"38:800 -100,0,100,100,900,0"}},
        {"three points, the bend in the middle", 38, {0, 0, 1000, 400}, {kUnset, kUnset, kUnset},
         {"38:800 -500,0,500,400,900,0", "38:788 500,0,1500,400,1800,2700"}},
        {"three points, bent out to the left", 38, {0, 0, 1000, 400}, {-5400, kUnset, kUnset},
         {"38:788 -250,0,250,400,900,1800", "38:788 -250,0,2250,400,1800,2700"}},
        {"three points, bent out to the right", 38, {0, 0, 1000, 400}, {27000, kUnset, kUnset},
         {"38:800 -1250,0,1250,400,900,0", "38:800 750,0,1250,400,0,2700"}},
        {"three points, no width", 38, {100, 0, 100, 400}, {kUnset, kUnset, kUnset},
         {"38:800 100,0,100,400,900,0", "38:788 100,0,100,400,1800,2700"}},
        {"four points", 39, {0, 0, 1000, 400}, {10800, 10800, kUnset},
         {"38:800 -500,0,500,200,900,0", "38:788 500,0,1000,200,1800,2700", "38:800 500,200,1000,600,900,0"}},
        {"four points without adjust values", 39, {0, 0, 1000, 400}, {kUnset, kUnset, kUnset},
         {"38:800 0,0,0,0,900,0", "38:788 0,0,1000,0,1800,2700", "38:800 0,0,1000,800,900,0"}},
        {"five points", 40, {0, 0, 1000, 400}, {10800, 10800, 10800},
         {"38:800 -500,0,500,200,900,0", "38:788 500,0,500,200,1800,2700", "38:800 500,200,500,400,900,0",
          "38:788 500,200,1500,400,1800,2700"}},
    };
    for (const Case &c : cases) {
        Shape(c.type, c.anchor);
        for (int i = 0; i < 3; ++i)
            if (c.adjust[i] != kUnset) object.adjust[i] = {c.adjust[i], 1};
        // The arcs stand between one path start and a single stroke. There is no 38:780 and no
        // 38:781 2, since an open connector is neither closed nor filled.
        Lines expected{kPath};
        expected.insert(expected.end(), c.arcs.begin(), c.arcs.end());
        expected.insert(expected.end(), {"38:779", "38:781 1"});
        EXPECT_EQ(Draw(), expected) << c.name;
    }
}

} // namespace
