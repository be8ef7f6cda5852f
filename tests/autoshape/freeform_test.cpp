// Freeforms: guide evaluation, vertex mapping and the segment machine.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "tests/render/drawing_log.h"

namespace {

using drawtest::DrawingTest;
using drawtest::Lines;

// The line that opens a figure's path. A log with two figures in separate paths contains it twice,
// which is how the cases tell a new path from a continued one.
const std::string kPath = "38:778 24,0,0,5760,4320,0";

// The four words of one guide, in the order GuideRecord takes them: the operation with its
// reference flags, then three parameters. A parameter is a plain number unless its flag is set in
// op.
struct Guide {
    uint16_t op, p1, p2, p3;
};

// Guide operation words: the operation in the low bits, reference flags for parameters 1 to 3.
constexpr uint16_t kRef1 = 0x2000, kRef2 = 0x4000, kRef3 = 0x8000;

class FreeFormTest : public DrawingTest {
protected:
    // A freeform over the anchor (0, 0, 21600, 21600), where vertex values are page units.
    void Freeform(std::initializer_list<DzPoint> vertices, std::initializer_list<uint32_t> segments,
                  Rect anchor = {0, 0, 21600, 21600}) {
        // Shape comes first because it replaces the object under test. Geometry sizes, guides and
        // adjust values must therefore be set after Freeform, never before.
        Shape(kShapeTypeOwnFreeForm, anchor);
        FreeForm &ff = object.freeForm;
        // The extra byte keeps the request above zero for an empty list, where malloc may
        // otherwise return null. The array then belongs to the object's FreeForm.
        ff.vertices = static_cast<VertexPoint *>(std::malloc(vertices.size() * sizeof(VertexPoint) + 1));
        for (const DzPoint &p : vertices) ff.vertices[ff.vertexCount++] = VertexPoint{p.x, p.y};
        ff.verticesSet = 1;
        // An empty list leaves the segment array unset, which is the case drawn as one closed
        // outline through all vertices.
        if (segments.size() != 0) {
            ff.segments = static_cast<uint32_t *>(std::malloc(segments.size() * sizeof(uint32_t)));
            for (uint32_t s : segments) ff.segments[ff.segmentCount++] = s;
        }
    }
    // Replaces the guides of the current freeform and leaves its vertices, segments and geometry
    // size as they are. The old array is released and the count restarted, so a test may call it
    // more than once.
    void Guides(std::initializer_list<Guide> guides) {
        FreeForm &ff = object.freeForm;
        std::free(ff.guides);
        ff.guides = static_cast<GuideRecord *>(std::malloc(guides.size() * sizeof(GuideRecord) + 1));
        ff.guideCount = 0;
        for (const Guide &g : guides) ff.guides[ff.guideCount++] = GuideRecord{{g.op, g.p1, g.p2, g.p3}};
    }
    // Calls the freeform writer without the dispatcher and returns the whole log, so the indexes
    // used by the tests count from the path start at 0.
    Lines Draw() {
        lines.clear();
        AUTODRAW_FreeForm(&object, proc);
        return lines;
    }
    // Evaluates one guide reference by itself. The log is emptied before the call, so afterwards
    // it holds just the reports of this evaluation.
    int32_t Value(uint32_t reference) {
        lines.clear();
        return AUTOUTIL_SetFreeFormPoint(&object, reference, proc);
    }
};

// Builds the two lines of a point list, joined by a newline for Expect to split. Kind 1 with P0
// and P1 gives "38:775 1,2" and "38:787 0,0,100,0". It suits lists of up to 128 points with at
// least one point: an empty list has no 787 record, so those lines are written out by hand.
std::string List(int kind, std::initializer_list<DzPoint> points) {
    std::string out = "38:787";
    char sep = ' ';
    for (const DzPoint &p : points) {
        out += sep + std::to_string(p.x) + "," + std::to_string(p.y);
        sep = ',';
    }
    return "38:775 " + std::to_string(kind) + "," + std::to_string(points.size()) + "\n" + out;
}

// The expected lines, where one string may hold several lines.
Lines Expect(std::initializer_list<std::string> parts) {
    // Splits each part at its newlines, so a List result becomes two entries while a single record
    // stays one.
    Lines out;
    for (const std::string &p : parts) {
        size_t start = 0;
        for (size_t nl; (nl = p.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(p.substr(start, nl - start));
        // The text after the last newline, or the whole part when it has none.
        out.push_back(p.substr(start));
    }
    return out;
}

// On the default geometry and an anchor of 21600 by 21600 these coordinates reach the records
// unchanged.
constexpr DzPoint P0{0, 0}, P1{100, 0}, P2{100, 100}, P3{0, 100}, P4{50, 150};

// A segment word holds a command and a count, and the machine consumes vertices as it goes. 0x0003
// takes three line ends; 0x2001 takes three points and starts its curve at the current point. In
// the arc words the low byte counts points, four to an arc, so 0xA304 sends one arc and 0xA303
// none. Lines are lists of kind 1 and curves of kind 3, so a change between them closes one list
// and opens another that repeats the shared point. A move after a closed figure stays in the path;
// after an open one it starts a new path.
TEST_F(FreeFormTest, SegmentMachine) {
    struct Case {
        const char *name;
        std::initializer_list<DzPoint> vertices;
        std::initializer_list<uint32_t> segments;
        Lines expected;
    } cases[] = {
        {"no segments: one closed outline of kind 0",
         {P0, P1, P2},
         {},
         Expect({kPath, List(0, {P0, P1, P2}), "38:776", "38:780", "38:779", "38:781 2", "38:781 1"})},
        {"move, line 3, close, end",
         {P0, P1, P2, P3},
         {0x4000, 0x0003, 0x6000, 0x8000},
         Expect({kPath, List(1, {P0, P1, P2, P3}), "38:776", "38:780", "38:779", "38:781 2", "38:781 1"})},
        {"move, curve 1, end: the move's point flushed alone, the curve starts on it",
         {P0, P1, P2, P3},
         {0x4000, 0x2001, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", List(3, {P0, P1, P2, P3}), "38:776", "38:779", "38:781 1"})},
        {"line then curve: the curve starts at the line's end",
         {P0, P1, P2, P3, P4},
         {0x4000, 0x0001, 0x2001, 0x8000},
         Expect({kPath, List(1, {P0, P1}), "38:776", List(3, {P1, P2, P3, P4}), "38:776", "38:779",
                 "38:781 1"})},
        {"curve then line: the curve's control points do not become line vertices",
         {P0, P1, P2, P3, P4},
         {0x4000, 0x2001, 0x0001, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", List(3, {P0, P1, P2, P3}), "38:776", List(1, {P3, P4}),
                 "38:776", "38:779", "38:781 1"})},
        {"a trailing line without an end still ends the figure",
         {P0, P1, P2},
         {0x4000, 0x0002},
         Expect({kPath, List(1, {P0, P1, P2}), "38:776", "38:779", "38:781 1"})},
        {"two moves: the first move's point is passed over",
         {P0, P1, P2},
         {0x4000, 0x4000, 0x0001, 0x8000},
         Expect({kPath, List(1, {P1, P2}), "38:776", "38:779", "38:781 1"})},
        {"an end at the start draws nothing",
         {P0, P1, P2},
         {0x8000},
         {}},
        {"two figures, the second after an end",
         {P0, P1, P2, P3},
         {0x4000, 0x0001, 0x8000, 0x4000, 0x0001, 0x6000, 0x8000},
         Expect({kPath, List(1, {P0, P1}), "38:776", "38:779", "38:781 1", kPath, List(1, {P2, P3}),
                 "38:776", "38:780", "38:779", "38:781 2", "38:781 1"})},
        {"a move ends the figure before it",
         {P0, P1, P2, P3},
         {0x4000, 0x0001, 0x4000, 0x0001, 0x8000},
         Expect({kPath, List(1, {P0, P1}), "38:776", "38:779", "38:781 1", kPath, List(1, {P2, P3}),
                 "38:776", "38:779", "38:781 1"})},
        {"a closed figure and the next share one path: the later one can cut a hole",
         {P0, P1, P2, P3, P4},
         {0x4000, 0x0001, 0x6001, 0x4000, 0x0001, 0x6001, 0x8000},
         Expect({kPath, List(1, {P0, P1}), "38:776", "38:780", List(1, {P2, P3}), "38:776", "38:780",
                 "38:779", "38:781 2", "38:781 1"})},
        {"point kinds before each segment: the move's point opens the curve, the figure is filled",
         {P0, P1, P2, P3, P4},
         {0x4000, 0xB300, 0x2001, 0xAC00, 0x0001, 0x8000},
         Expect({kPath, List(3, {P0, P1, P2, P3}), "38:776", List(1, {P3, P4}),
                 "38:776", "38:779", "38:781 2", "38:781 1"})},
        {"arc-to: four points per arc after the flushed move",
         {P0, P1, P2, P3, P4},
         {0x4000, 0xA304, 0x6000, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", "38:768 100,0,100,100,0,100,50,150", "38:780", "38:779",
                 "38:781 2", "38:781 1"})},
        {"an arc after a move starts its own figure after the move's point",
         {P4, P0, P1, P2, P3, P4},
         {0x4000, 0xA404, 0x0001, 0x8000},
         Expect({kPath, "38:768 0,0,100,0,100,100,0,100", List(1, {P4}), "38:776", "38:779", "38:781 2",
                 "38:781 1"})},
        {"clockwise arc-to sends 799",
         {P0, P1, P2, P3, P4},
         {0x4000, 0xA504, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", "38:799 100,0,100,100,0,100,50,150", "38:779", "38:781 2",
                 "38:781 1"})},
        {"an arc whose count is not a multiple of four sends no arc",
         {P0, P1, P2, P3, P4},
         {0x4000, 0xA303, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", "38:779", "38:781 2", "38:781 1"})},
        {"clockwise arcs, line counts beyond 767 and unknown kinds change nothing",
         {P0, P1, P2, P3},
         {0x4000, 0x2001, 0xA600, 0x0300, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", List(3, {P0, P1, P2, P3}), "38:776", "38:779", "38:781 1"})},
        {"no fill clears the close of the figure",
         {P0, P1, P2},
         {0x4000, 0x0002, 0x6000, 0xAA00, 0x0001, 0xB000, 0x8000},
         Expect({kPath, List(1, {P0, P1, P2, P0}), "38:776", "38:779", "38:781 2", "38:781 1"})},
        {"segments without a move still draw inside a path",
         {P0, P1, P2},
         {0x0001, 0x8000},
         Expect({kPath, List(1, {P0}), "38:776", "38:779", "38:781 1"})},
        {"a move after arcs ends their figure before the next path begins",
         {P0, P1, P2, P3, P4, P1, P2},
         {0x4000, 0xA304, 0x4000, 0x0001},
         Expect({kPath, List(1, {P0}), "38:776", "38:768 100,0,100,100,0,100,50,150", "38:779", "38:781 2",
                 "38:781 1", kPath, List(1, {P1, P2}), "38:776", "38:779", "38:781 1"})},
    };
    // Each case gets a new freeform, so counts and segments of the case before cannot carry over.
    for (const Case &c : cases) {
        Freeform(c.vertices, c.segments);
        EXPECT_EQ(Draw(), c.expected) << c.name;
    }
}

// The low byte of 0xA704 asks for four quadrants, and each takes one vertex, starting where the
// last one ended. From 100,0 to 200,100 the box is 0,0,200,200: the centre is 100,100 and the arc
// runs from 90 to 0 degrees. The next quadrant, to 100,200, is centred on 200,200 and turns the
// other way, hence 788.
TEST_F(FreeFormTest, QuadrantsFollowTheDirectionFromPointToPoint) {
    // Around a diamond: right and down, left and down, left and up, right and up.
    const DzPoint top{100, 0}, right{200, 100}, bottom{100, 200}, left{0, 100};
    // The top is given twice because the fourth quadrant needs an end point. That point then also
    // forms the one-point list after the arcs.
    Freeform({top, right, bottom, left, top}, {0x4000, 0xA704, 0x8000});
    EXPECT_EQ(Draw(), Expect({kPath, List(1, {top}), "38:776",
                              "38:800 0,0,200,200,900,0",      // x1 < x2, y1 < y2
                              "38:788 100,100,300,300,900,1800", // x1 >= x2, y1 < y2
                              "38:788 -100,100,100,300,0,900",   // x1 >= x2, y1 >= y2
                              "38:800 0,0,200,200,1800,900",     // x1 < x2, y1 >= y2
                              List(1, {top}), "38:776", "38:779", "38:781 1"}));
}

// The counts are cut to what is left. 767 lines after the move yield the four points P0, P1, P2,
// P0, and 255 curves, which would need 765 points, yield one curve. Once the points are used up, a
// list is still opened and closed but announces 0 points and has no 787 record.
TEST_F(FreeFormTest, CountsBeyondThePointsNeverReadPastThem) {
    // Three vertices and the copy of the first: no list may take more than these four points,
    // and every list announces the points it really sends.
    struct Case {
        const char *name;
        std::initializer_list<uint32_t> segments;
        Lines expected;
    } cases[] = {
        {"line-to 767", {0x4000, 0x02FF, 0x8000},
         Expect({kPath, List(1, {P0, P1, P2, P0}), "38:776", "38:779", "38:781 1"})},
        {"curve-to 255 without an end", {0x4000, 0x20FF},
         Expect({kPath, List(1, {P0}), "38:776", List(3, {P0, P1, P2, P0}), "38:776", "38:779", "38:781 1"})},
        {"no-line 255 then arcs and quadrants past the end",
         {0x4000, 0xAB00 | 0xFF, 0xA3FC, 0xA7FF, 0x4000, 0x4000, 0x4000, 0x4000, 0x4000, 0x0001},
         Expect({kPath, List(1, {P0, P1, P2, P0}), "38:776", "38:775 1,0", "38:776", "38:779", "38:781 2",
                 "38:781 1", kPath, "38:775 1,0", "38:776", "38:779", "38:781 1"})},
    };
    for (const Case &c : cases) {
        Freeform({P0, P1, P2}, c.segments);
        EXPECT_EQ(Draw(), c.expected) << c.name;
    }
}

// With no segments, all 300 points go into one list of kind 0. The list is announced once with its
// full count, and only its points are divided among several 787 records.
TEST_F(FreeFormTest, LongListsAreSentIn128PointRecords) {
    Shape(kShapeTypeOwnFreeForm, {0, 0, 21600, 21600});
    FreeForm &ff = object.freeForm;
    ff.vertexCount = 300;
    // Exactly 300 zeroed vertices, matching the count set above; the test looks at the number of
    // points and not at their positions.
    ff.vertices = static_cast<VertexPoint *>(std::calloc(300, sizeof(VertexPoint)));
    Draw();
    EXPECT_EQ(lines[1], "38:775 0,300");
    EXPECT_EQ(drawtest::Codes(lines), (Lines{"38:778", "38:775", "38:787", "38:787", "38:787", "38:776",
                                             "38:780", "38:779", "38:781", "38:781"}));
    // 128, 128 and 44 points: two numbers each, separated by commas.
    for (const auto &[line, points] : {std::pair{2, 128}, {3, 128}, {4, 44}})
        EXPECT_EQ(std::count(lines[line].begin(), lines[line].end(), ','), 2 * points - 1) << line;
}

// The vertex 500,1000 lands at 50 + 500 * 200 / 1000 = 150 and 100 + 1000 * 400 / 2000 = 300. In
// the third vertex the top bit marks a guide reference: x takes guide 1, 50 + 5400 * 200 / 21600 =
// 100, and y takes guide 0, 100 + 10800 * 400 / 21600 = 300.
TEST_F(FreeFormTest, VerticesMapOntoTheAnchor) {
    // Geometry 1000 wide and 2000 high on an anchor 200 wide from 50 and 400 high from 100.
    Freeform({{500, 1000}, {0, 0}, {static_cast<int32_t>(0x80000001u), static_cast<int32_t>(0x80000000u)}},
             {}, {50, 100, 250, 500});
    object.freeForm.geoWidth = 1000;
    object.freeForm.geoHeight = 2000;
    // Guide values count in 21600ths of the anchor, whatever the geometry size.
    Guides({{0, 10800, 0, 0}, {0, 5400, 0, 0}});
    // Entry 2 holds the points, after the path start and the list's announcement.
    EXPECT_EQ(Draw()[2], "38:787 150,300,50,100,100,300");
    // A geometry size of 0 counts as 21600.
    object.freeForm.geoWidth = 0;
    // Now 500 * 200 / 21600 is 4 after truncation, so x becomes 54. The height still scales by
    // 2000, and the guide-driven vertex stays at 100,300.
    EXPECT_EQ(Draw()[2], "38:787 54,300,50,100,100,300");
}

// A guide met again while it is being evaluated counts as 0, which ends loops. For reference 10,
// guide 11 sees guide 10 as 0 and gives 2, so the result is 3. Asked for directly, guide 11 gets 0
// + 1 from guide 10 and also gives 3. Both come to 3 because each call evaluates afresh; a value
// kept from an earlier call would change the second result.
TEST_F(FreeFormTest, GuidesEvaluate) {
    Freeform({P0}, {});
    object.adjust[0] = {50, 1};
    object.adjust[1] = {90 << 16, 1}; // 90 degrees in 16.16
    // Read by guide 6, which subtracts guide 1 from it: 1000 - 857 = 143.
    object.freeForm.geoWidth = 1000;
    Guides({
        {0 | kRef1, 0x147, 100, 0},            // 0: adjust 1 + 100
        {1, 300, 20, 7},                       // 1: 300 * 20 / 7
        {1, 300, 20, 0},                       // 2: a divisor of 0 leaves a
        {14, 1, 3, 1},                         // 3: 1 + 3 * 65536 - 65536
        {9 | kRef2, 1000, 0x148, 0},           // 4: 1000 sin 90
        {10 | kRef2, 1000, 0x148, 0},          // 5: 1000 cos 90
        {0 | kRef1 | kRef3, 0x142, 0, 0x0101}, // 6: geometry width - guide 1
        {0 | kRef1 | kRef2, 0x0400, 0x0405, 0},// 7: guide 0 + guide 5 (high byte 4)
        {7, 1, 2, 3},                          // 8: operations without a formula give 0
        {0 | kRef1, 0x0109, 1, 0},             // 9: refers to itself: 0 + 1
        {0 | kRef1, 0x010B, 1, 0},             // 10: guide 11 + 1, where 11 refers back to 10
        {0 | kRef1, 0x010A, 2, 0},             // 11: guide 10 + 2
        {0 | kRef1, 0x0150, 7, 0},             // 12: adjust 10, not set, + 7
        {0 | kRef1, 0x0999, 7, 0},             // 13: an unknown reference counts as 0
    });
    struct Case {
        uint32_t reference;
        int32_t value;
        Lines reports;
    } cases[] = {
        {0x80000000u, 150, {}}, {1, 857, {}},  {2, 300, {}},   {3, 131073, {}}, {4, 1000, {}},
        {5, 0, {}},             {6, 143, {}},  {7, 150, {}},   {8, 0, {}},      {9, 1, {}},
        {10, 3, {}},            {11, 3, {}},   {12, 7, {}},    {13, 7, {}},
        // Indexes with bit 0x80 stand for 1; past the guides, or above 255, they are reported.
        {0x80, 1, {}},          {14, 0, {"20:9"}}, {256, 0, {"20:9"}}, {0x1000005, 0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Value(c.reference), c.value) << c.reference;
        // Checked after Value, which fills the log; a case with an empty list also proves that
        // nothing was reported.
        EXPECT_EQ(lines, c.reports) << c.reference;
    }
    // Guide 0 is evaluated again with its adjust value no longer set. That value then counts as 0
    // although 50 is still stored, leaving the constant 100.
    object.adjust[0].isSet = 0;
    EXPECT_EQ(Value(0), 100);
}

// The length of 128 keeps every index below 0x80, the bit that would turn a reference into guide
// 1.
TEST_F(FreeFormTest, LongGuideChainsAndLoopsEnd) {
    // 128 guides, each the next one plus 1, the last referring to the first: every guide is
    // evaluated once along the chain. (References of high byte 4 reach every guide; those of
    // high byte 1 would read 0x142 and 0x147 as the geometry width and adjust 1.)
    Freeform({P0}, {});
    FreeForm &ff = object.freeForm;
    ff.guides = static_cast<GuideRecord *>(std::malloc(128 * sizeof(GuideRecord)));
    ff.guideCount = 128;
    // The remainder makes guide 127 refer to guide 0 and closes the ring.
    for (uint16_t i = 0; i < 128; ++i)
        ff.guides[i] = GuideRecord{{static_cast<uint16_t>(kRef1), static_cast<uint16_t>(0x0400 | ((i + 1) % 128)), 1, 0}};
    EXPECT_EQ(Value(0), 128);
    // Starting at the last guide passes through the same ring from another point. Again 128 guides
    // add 1 each before the starting guide is met and counts as 0.
    EXPECT_EQ(Value(127), 128);
}

// Covers a freeform's whole life: drawn through the dispatcher, destroyed, then drawn again.
TEST_F(FreeFormTest, DispatcherMarksTheFreeformAndDestroyClearsItsArrays) {
    Freeform({P0, P1, P2}, {0x4000, 0x0002});
    Guides({{0, 1, 0, 0}});
    lines.clear();
    // Mode 0 includes the pen and brush selection, and the raw log is searched instead of Draw's
    // result, because the mark belongs to that selection and must come directly before the path
    // start.
    DRAW_AutoShape(&object, 0, proc);
    const auto mark = std::find(lines.begin(), lines.end(), "38:259 2");
    // Stops the test if the mark is absent, since the next line reads the entry after it.
    ASSERT_NE(mark, lines.end());
    EXPECT_EQ(*(mark + 1), kPath);
    AUTOUTIL_DestroyFreeForm(&object.freeForm, proc);
    const FreeForm &ff = object.freeForm;
    EXPECT_TRUE(ff.vertices == nullptr && ff.segments == nullptr && ff.guides == nullptr);
    // The counts must be cleared along with the pointers: a count left above zero would describe
    // an array that is gone.
    EXPECT_EQ(ff.vertexCount + ff.segmentCount + ff.guideCount, 0);
    // Drawing after destruction must find no vertices and write nothing, not even an empty path.
    EXPECT_EQ(Draw(), Lines{});
}

} // namespace
