// The shapes with renderers of their own: brackets, braces, the double wave, the no-smoking
// sign, stars, the sun, the left-right-up arrow, the donut and the action buttons.
#include <algorithm>

#include "tests/render/drawing_log.h"

namespace {

using drawtest::Codes;
using drawtest::DrawingTest;
using drawtest::Lines;

class Special : public DrawingTest {
protected:
    Lines Draw(uint32_t mode = kDrawModeNormal) {
        lines.clear();
        DRAW_AutoShape(&object, mode, proc);
        return Geometry();
    }
    // The records of the first 787 point list, as its words.
    static std::string PointsOf(const Lines &l) {
        for (const std::string &s : l)
            if (s.rfind("38:787 ", 0) == 0) return s.substr(7);
        return "";
    }
};

const std::string kPath = "38:778 24,0,0,5760,4320,0";

TEST_F(Special, BracketPairFillsTheOutlineAndStrokesTheBrackets) {
    // 1000 x 400 without adjust 1: r = 400 * 3240 / 21600 = 60, corner boxes 120 x 120.
    Shape(185, {0, 0, 1000, 400});
    const std::string a = "38:788 0,0,120,120,900,1800", b = "38:788 0,280,120,400,1800,2700",
                      c = "38:788 880,280,1000,400,2700,0", d = "38:788 880,0,1000,120,0,900";
    EXPECT_EQ(Draw(), (Lines{kPath, a, b, c, d, "38:779", "38:781 2", kPath, a, b, "38:779", "38:781 1",
                             kPath, c, d, "38:779", "38:781 1"}));
}

TEST_F(Special, BracePairCurlsFollowTheShorterSide) {
    // r = 400 * 1620 / 21600 = 30; the left brace's point is at (0, 200).
    Shape(186, {0, 0, 1000, 400});
    const Lines out = Draw();
    ASSERT_EQ(out.size(), 25u);
    EXPECT_EQ(out[1], "38:788 30,0,90,60,900,1800");
    EXPECT_EQ(out[2], "38:800 -30,140,30,200,0,2700");
    EXPECT_EQ(out[3], "38:800 -30,200,30,260,900,0");
    EXPECT_EQ(out[6], "38:800 970,200,1030,260,1800,900");
    EXPECT_EQ(out[8], "38:788 910,0,970,60,0,900");
    EXPECT_EQ(out[10], "38:781 2");
    // The two braces stroked on their own: arcs 1 to 4, then 5 to 8.
    EXPECT_EQ(Lines(out.begin() + 12, out.begin() + 16), Lines(out.begin() + 1, out.begin() + 5));
    EXPECT_EQ(Lines(out.begin() + 19, out.begin() + 23), Lines(out.begin() + 5, out.begin() + 9));
}

TEST_F(Special, DoubleWaveFillsBeforeItsPathEnds) {
    // Default amplitude 2229 of 2160 = 222; slant 10800 is none: the first point is (L, B - A)
    // and the upper wave starts at (L, T + A).
    Shape(188, {0, 0, 6400, 2160});
    Lines out = Draw();
    EXPECT_EQ(Codes(out), (Lines{"38:778", "38:775", "38:787", "38:776", "38:780", "38:781", "38:779",
                                 "38:781"}));
    EXPECT_EQ(out[1], "38:775 2,132");
    EXPECT_EQ(out[5], "38:781 2");
    EXPECT_EQ(PointsOf(out).substr(0, 24), "0,1938,0,222,100,180,200");
    // The upper wave ends on the right edge at 716 degrees (sine -697); the lower wave starts
    // back from there.
    EXPECT_NE(PointsOf(out).find(",6400,237,6400,222,6400,1938,6300,"), std::string::npos);

    // No amplitude: a parallelogram leaning by the slant (adjust 2 = 8640: 2160 of 21600ths,
    // here 640 units), its top edge shifted right.
    Shape(188, {0, 0, 6400, 2160});
    object.adjust[0] = {0, 1};
    object.adjust[1] = {8640, 1};
    out = Draw();
    EXPECT_EQ(out[1], "38:775 2,4");
    EXPECT_EQ(PointsOf(out), "0,2160,640,0,6400,0,5760,2160");
    // Beyond the middle the bottom edge is shifted instead.
    object.adjust[1] = {12960, 1};
    out = Draw();
    EXPECT_EQ(PointsOf(out), "640,2160,0,0,5760,0,6400,2160");
}

TEST_F(Special, NoSmokingSignByRingWidth) {
    const std::string anchor = "0,0,2160,2160";
    // Ring 0: a hollow circle and its diagonal, outside any path.
    Shape(57, {0, 0, 2160, 2160});
    object.adjust[0] = {0, 1};
    Draw();
    const Lines tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (Lines{"39:258 1,0,0", "38:259 2", "38:789 " + anchor + ",1350,3150",
                           "38:788 " + anchor + ",3100,1400"}));
    // Ring 7200: two plain ellipses, the inner a third of the size.
    object.adjust[0] = {7200, 1};
    EXPECT_EQ(Draw(), (Lines{"38:771 " + anchor, "38:771 720,720,1440,1440"}));
    EXPECT_EQ(lines[lines.size() - 3], "38:259 2");

    // Otherwise a path of the ring and the two openings beside the bar, whose half angle
    // comes from the bar angle table. Widths beyond the table take its nearest end.
    struct Case {
        int32_t ring;
        uint8_t set;
        int32_t theta;
    } cases[] = {
        {0, 0, 384},   // the default 1800
        {540, 1, 429},
        {3600, 1, 290},
        {7559, 1, -657}, // the table's last interval
        {9000, 1, -657},
        {-500, 1, 450},
    };
    for (const Case &c : cases) {
        Shape(57, {0, 0, 2160, 2160});
        object.adjust[0] = {c.ring, c.set};
        const Lines out = Draw();
        ASSERT_EQ(Codes(out), (Lines{"38:778", "38:771", "38:780", "38:788", "38:780", "38:788", "38:780",
                                     "38:779", "38:781", "38:781"}))
            << c.ring;
        const auto arcAngles = [](const std::string &line) { return line.substr(line.rfind(',', line.rfind(',') - 1) + 1); };
        EXPECT_EQ(arcAngles(out[3]), std::to_string(1800 - c.theta) + "," + std::to_string(c.theta + 2700))
            << c.ring;
        EXPECT_EQ(arcAngles(out[5]), std::to_string((3600 - c.theta) % 3600) + "," + std::to_string(c.theta + 900))
            << c.ring;
    }
}

TEST_F(Special, StarsAlternateOuterAndInnerPoints) {
    // A four-pointed star: 9 points, the inner ones 1/8 of the side from the centre.
    Shape(187, {0, 0, 800, 800});
    Lines out = Draw();
    EXPECT_EQ(out, (Lines{"38:775 2,9",
                          "38:787 800,400,470,470,400,800,330,470,0,400,330,330,400,0,470,330,800,400",
                          "38:776"}));
    // An eight-pointed star has 17 points; adjust 1 moves the inner ones.
    Shape(58, {0, 0, 800, 800});
    EXPECT_EQ(Draw()[0], "38:775 2,17");
    object.adjust[0] = {10800, 1};
    EXPECT_EQ(PointsOf(Draw()).substr(0, 12), "800,400,400,");
    const struct {
        uint16_t type;
        const char *list;
    } seals[] = {{59, "38:775 2,33"}, {60, "38:775 2,65"}, {92, "38:775 2,49"}};
    for (const auto &c : seals) {
        Shape(c.type, {0, 0, 800, 800});
        EXPECT_EQ(Draw()[0], c.list) << c.type;
    }
    // Coordinates keep 32 bits: a star far along a group's child coordinates stays whole.
    Shape(187, {40000, 0, 40800, 800});
    EXPECT_EQ(PointsOf(Draw()).substr(0, 15), "40800,400,40470");
}

TEST_F(Special, SunIsADiscAndEightRays) {
    // 21600 x 21600 without adjust 1: the disc reaches 6480 from the centre, the rays' bases
    // stand on the ellipse of radius bx = 7371, 12.6 degrees (hw = 126) to either side.
    Shape(183, {0, 0, 21600, 21600});
    const Lines out = Draw();
    ASSERT_EQ(out.size(), 25u);
    EXPECT_EQ(out[0], "38:771 4320,4320,17280,17280");
    // The first ray points right; its bases at -12 and +12 whole degrees (9781, 2079).
    EXPECT_EQ(out[1], "38:775 2,3");
    EXPECT_EQ(out[2], "38:787 21600,10800,18009,9268,18009,12332");
    EXPECT_EQ(Codes(Lines(out.begin() + 22, out.end())), (Lines{"38:775", "38:787", "38:776"}));
}

TEST_F(Special, LeftRightUpArrowProportions) {
    // 21600 x 21600 without adjusts: d1 = 4320, d2 = 2160, t3 = 6480; the side heads are the
    // upper one turned: e1 = 4320, e2 = 2160, f3 = 6480 (the preset's outline).
    Shape(182, {0, 0, 21600, 21600});
    Lines out = Draw();
    EXPECT_EQ(out[0], "38:775 2,17");
    EXPECT_EQ(PointsOf(out),
              "6480,19440,6480,21600,0,17280,6480,12960,6480,15120,8640,15120,8640,6480,6480,6480,"
              "10800,0,15120,6480,12960,6480,12960,15120,15120,15120,15120,12960,21600,17280,"
              "15120,21600,15120,19440");
    // Twice as high: the side heads stretch with the anchor.
    Shape(182, {0, 0, 21600, 43200});
    out = Draw();
    EXPECT_EQ(PointsOf(out),
              "6480,38880,6480,43200,0,34560,6480,25920,6480,30240,8640,30240,8640,12960,6480,12960,"
              "10800,0,15120,12960,12960,12960,12960,30240,15120,30240,15120,25920,21600,34560,"
              "15120,43200,15120,38880");
    // A flat arrow has no proportions and draws nothing.
    for (Rect flat : {Rect{0, 0, 0, 400}, Rect{0, 0, 400, 0}}) {
        Shape(182, flat);
        EXPECT_EQ(Draw(), Lines{});
    }
}

TEST_F(Special, DonutFillsTheRingThenOutlinesBothCircles) {
    Shape(23, {0, 0, 400, 400});
    Draw();
    // The selection, no pen, the ring's one group; the selection again, a hollow brush and the
    // circles' two groups.
    Lines codes = Codes(lines);
    auto first = std::find(codes.begin(), codes.end(), "38:778");
    ASSERT_NE(first, codes.end());
    EXPECT_EQ(lines[static_cast<size_t>(first - codes.begin()) - 1], "39:257 5,0,0,0");
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "38:778"), 3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), "38:780"), 0);
    const Lines geometry = Geometry();
    EXPECT_EQ(Codes(geometry), (Lines{"38:778", "38:771", "38:811", "38:779", "38:781", "38:781", "38:778",
                                      "38:771", "38:779", "38:781", "38:781", "38:778", "38:811", "38:779",
                                      "38:781", "38:781"}));
    const auto hollow = std::find(lines.begin(), lines.end(), "39:258 1,0,0");
    ASSERT_NE(hollow, lines.end());
    EXPECT_EQ(*(hollow - 1), "39:263 1");
    EXPECT_EQ(object.shapeType, 23);
}

TEST_F(Special, ActionButtonDrawsItsIconInsideTheBevel) {
    struct Case {
        int32_t bevel;
        uint8_t set;
        Rect icon;
    } cases[] = {
        {0, 0, {0, 0, 1000, 500}},     // no bevel given: the icon over the whole anchor
        {2160, 1, {50, 50, 950, 450}}, // 2160 of the shorter side, 500
    };
    for (const Case &c : cases) {
        // The frame of type 189 and the icon of type 190 drawn on their own ...
        Lines expected;
        Shape(189, {0, 0, 1000, 500});
        object.adjust[0] = {c.bevel, c.set};
        lines.clear();
        AUTODRAW_GeneralPolygon(&object, 1, kDrawModeNormal, proc);
        object.shapeType = 190;
        object.anchor = c.icon;
        AUTODRAW_GeneralPolygon(&object, 1, kDrawModeNormal, proc);
        expected = lines;
        // ... are the button, which leaves its type and anchor as they were.
        Shape(190, {0, 0, 1000, 500});
        object.adjust[0] = {c.bevel, c.set};
        lines.clear();
        AUTODRAW_ActionButton(&object, kDrawModeNormal, proc);
        EXPECT_EQ(lines, expected) << c.bevel;
        EXPECT_EQ(object.shapeType, 190);
        EXPECT_EQ(object.anchor.left, 0);
        EXPECT_EQ(object.anchor.bottom, 500);
    }
    // Type 201 has no icon: the frame alone.
    Shape(201, {0, 0, 1000, 500});
    const Lines frame = Draw();
    Shape(189, {0, 0, 1000, 500});
    EXPECT_EQ(Draw(), frame);
}

} // namespace

namespace {

using drawtest::DrawingTest;

class SpecialExtremes : public DrawingTest {};

// Sizes and adjust values at the ends of their ranges: every renderer keeps its arithmetic
// defined (the sanitizer build checks) and its records bounded.
TEST_F(SpecialExtremes, RenderersStayDefinedAtTheEndsOfTheirRanges) {
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const Rect anchors[] = {{0, 0, 1000, 500}, {lo, lo, hi, hi}, {0, 0, 0, 0}, {hi, hi, hi, hi}, {lo, 0, hi, 10}};
    const int32_t values[] = {lo, hi, -1, 0, 21600, 7560};
    std::vector<uint16_t> types = {23, 57, 58, 59, 60, 61, 62, 63, 92, 102, 103, 104, 105, 182, 183, 185, 186, 187, 188};
    for (uint16_t t = 190; t <= 201; ++t) types.push_back(t);
    for (uint16_t type : types)
        for (const Rect &anchor : anchors)
            for (int32_t v : values) {
                Shape(type, anchor);
                for (int k = 0; k < 3; ++k) object.adjust[k] = {k == 1 ? ~v : v, 1};
                lines.clear();
                DRAW_AutoShape(&object, kDrawModeNormal, proc);
                EXPECT_LT(lines.size(), 400u) << type;
            }
}

} // namespace
