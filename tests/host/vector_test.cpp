// The host's vector decoder: each record, given as its routine, code and payload words, to the
// listener calls it gives, written as one line per call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/vector.h"

namespace {

// Puts a comma before a value only once the string holds something, so {1, 2} gives "1,2" and an
// empty list gives an empty string. The long long element type takes signed and unsigned 32-bit
// fields alike without narrowing, so a negative coordinate keeps its sign and a large unsigned
// colour stays positive.
std::string Join(std::initializer_list<long long> values) {
    std::string s;
    for (long long v : values) {
        if (!s.empty()) s += ',';
        s += std::to_string(v);
    }
    return s;
}
std::string Box(const DzBox &b) { return Join({b.left, b.top, b.right, b.bottom}); }
std::string Pt(const DzPoint &p) { return Join({p.x, p.y}); }

// Writes every call but Record; Record only counts, to show it comes for every record.
struct Log : VectorListener {
    // One line for each listener call, in the order the decoder makes them. The tests expect a
    // single line for a record, so a second call for the same record fails the size check.
    std::vector<std::string> calls;
    // Kept apart from calls because Record comes in addition to the typed, Unknown or Short call,
    // and would otherwise add a second line to each expected result.
    int records = 0;
    void Add(std::string s) { calls.push_back(std::move(s)); }

    void Record(const VectorRecord &) override { ++records; }
    void Unknown(const VectorRecord &r) override { Add("Unknown " + std::to_string(r.code)); }
    // Writes the size the caller stated, not the size the structure needs: a rectangle of 16 bytes
    // announced as 15 gives "Short 777 of 15".
    void Short(const VectorRecord &r) override {
        Add("Short " + std::to_string(r.code) + " of " + std::to_string(r.size));
    }
    void Pen(const DzPen &p) override { Add("Pen " + Join({p.style, p.widthX, p.widthY, p.colour})); }
    void Brush(const DzBrush &b) override { Add("Brush " + Join({b.style, b.colour, b.extra})); }
    void RasterMode(uint32_t m) override { Add("RasterMode " + std::to_string(m)); }
    void ForegroundColour(uint32_t c) override { Add("ForegroundColour " + std::to_string(c)); }
    void BackgroundMode(uint32_t m) override { Add("BackgroundMode " + std::to_string(m)); }
    void BackgroundColour(uint32_t c) override { Add("BackgroundColour " + std::to_string(c)); }
    // Writes three of the five words the test record carries, so the last two words do not take
    // part in the comparison.
    void TextureTiling(const DzTextureTiling &t) override {
        Add("TextureTiling " + Join({t.mode, t.width, t.height}));
    }
    // Both line-end codes arrive here, and atStart is what tells them apart. The packed fields
    // come out as plain decimals: 0x60006 is 6 * 65536 + 6 = 393222, and 0x30006 is 196614.
    void LineEnd(bool atStart, const DzLineEnd &e) override {
        Add(std::string("LineEnd ") + (atStart ? "start " : "end ") +
            Join({e.size, e.kind, e.widthRatio, e.shape, e.flags}));
    }
    void BeginText() override { Add("BeginText"); }
    void EndText() override { Add("EndText"); }
    // Takes the same structure as Pen. The different prefix shows which of the two calls the
    // decoder chose, since the four values alone could not.
    void NullPen(const DzPen &p) override { Add("NullPen " + Join({p.style, p.widthX, p.widthY, p.colour})); }
    void SelectionMark(uint32_t v) override { Add("SelectionMark " + std::to_string(v)); }
    // Several record codes share this call, so the code is part of the line. Without it 768, 774
    // and 799 with the same points would look alike.
    void ArcByPoints(uint32_t code, const DzArcPoints &a) override {
        Add("ArcByPoints " + std::to_string(code) + " " + Pt(a.corner1) + " " + Pt(a.corner2) +
            " " + Pt(a.start) + " " + Pt(a.end));
    }
    void Ellipse(const DzBox &b) override { Add("Ellipse " + Box(b)); }
    void Line(const DzLine &l) override { Add("Line " + Pt(l.from) + " " + Pt(l.to)); }
    void BeginPoints(const DzPointListBegin &b) override { Add("BeginPoints " + Join({b.kind, b.count})); }
    // The address p is read only inside the loop, so a null p with n equal to 0 is fine and gives
    // "Points 0", as the record with no payload expects.
    void Points(const DzPoint *p, uint32_t n) override {
        std::string s = "Points " + std::to_string(n);
        for (uint32_t i = 0; i < n; ++i) {
            s += ' ';
            s += Pt(p[i]);
        }
        Add(s);
    }
    void EndPoints() override { Add("EndPoints"); }
    void Rectangle(const DzBox &b) override { Add("Rectangle " + Box(b)); }
    void BeginPath(const DzPathBegin &p) override { Add("BeginPath " + std::to_string(p.size) + " " + Box(p.slide)); }
    void EndPath() override { Add("EndPath"); }
    void CloseFigure() override { Add("CloseFigure"); }
    void PaintPath(uint32_t how) override { Add("PaintPath " + std::to_string(how)); }
    // Writes the count from the header and the number of items handed over separately, because the
    // two may differ: a header that counts 4 over a payload with one item gives "count 4 items 1".
    void BeginTransform(const DzTransformHeader &h, const DzTransformItem *items, uint32_t n) override {
        std::string s = "BeginTransform " + Box(h.bounds) + " count " + std::to_string(h.count) +
                        " items " + std::to_string(n);
        for (uint32_t i = 0; i < n; ++i) s += " [" + Join({items[i].flags, items[i].angle}) + "]";
        Add(s);
    }
    void EndTransform() override { Add("EndTransform"); }
    void RoundRectangle(const DzRoundRectangle &r) override {
        Add("RoundRectangle " + Box(r.box) + " " + Join({r.cornerWidth, r.cornerHeight}));
    }
    void PointText(const DzPointText &t) override { Add("PointText " + Join({t.x, t.y, t.six})); }
    // Four codes (788, 789, 790 and 800) lead here with one structure, so the code is written
    // first to tell the records apart. The angles are signed and may pass a full turn in tenths of
    // a degree, as the row with -900 and 4500 shows.
    void ArcByAngles(uint32_t code, const DzArcAngles &a) override {
        Add("ArcByAngles " + std::to_string(code) + " " + Box(a.box) + " " +
            Join({a.startAngle, a.endAngle}));
    }
    void Point(const DzPoint &p) override { Add("Point " + Pt(p)); }
    void TextFrame(const DzTextFrame &f) override { Add("TextFrame " + Box(f.box) + " " + std::to_string(f.flags)); }
    void EndTextFrame() override { Add("EndTextFrame"); }
    void ArcThreePoints(const DzThreePoints &p) override {
        Add("ArcThreePoints " + Pt(p.points[0]) + " " + Pt(p.points[1]) + " " + Pt(p.points[2]));
    }
    void EllipseCentre(const DzThreePoints &p) override {
        Add("EllipseCentre " + Pt(p.points[0]) + " " + Pt(p.points[1]) + " " + Pt(p.points[2]));
    }
    void FivePoints(const DzFivePoints &p) override {
        std::string s = "FivePoints";
        for (const DzPoint &q : p.points) {
            s += ' ';
            s += Pt(q);
        }
        Add(s);
    }
};

// One row of the decoder table: what goes into VectorDecode and the single line that must come
// out. sizeOffset stands last with a default, so that rows whose stated size fits their words can
// leave it out.
struct Case {
    uint16_t routine;
    uint32_t code;
    std::vector<int32_t> words; // the payload; none gives a null address and size 0
    // Also printed as the label of a failing row, so it should be distinct enough to find the row
    // by.
    std::string expected;
    int sizeOffset = 0;         // bytes added to (or taken from) the size the words give
};

constexpr uint16_t kS = SO_VECTOR_SETTING, kR = SO_VECTOR_RECORD;

// A transform with one rotation item, header count as given.
std::vector<int32_t> Transform(int32_t count, int items) {
    // Six header words, 24 bytes: the size, the four bounds and the count. The count is written as
    // given and is independent of items, which lets a row make the header disagree with the
    // payload.
    std::vector<int32_t> w = {24, 0, 0, 100, 200, count};
    for (int i = 0; i < items; ++i) {
        // An item is ten words, 40 bytes, with the flags in word 0 and the angle in word 9. The
        // angle grows by one with each item, so two items read [2,900] [2,901] and a wrong stride
        // or order shows.
        std::vector<int32_t> item(10, 0);
        item[0] = DZ_TF_ROTATE;
        item[9] = 900 + i;
        w.insert(w.end(), item.begin(), item.end());
    }
    return w;
}

TEST(VectorDecoder, EachRecordGivesItsTypedCall) {
    // The rows go from the plain records to the limits. For the transforms, 64 bytes less the 24
    // of the header leave 40, one whole item; with 4 bytes taken off, 36 remain, which is less
    // than an item and gives none. Five words for a point list make two points, and the fifth word
    // is dropped.
    const std::vector<Case> cases = {
        // Drawing state, routine 39.
        {kS, DZ_VS_PEN, {0x200, 12, 12, 0xFF}, "Pen 512,12,12,255"},
        {kS, DZ_VS_BRUSH, {3, 0x00FF00, 7}, "Brush 3,65280,7"},
        {kS, DZ_VS_RASTER_MODE, {9}, "RasterMode 9"},
        {kS, DZ_VS_FOREGROUND_COLOUR, {0x123456}, "ForegroundColour 1193046"},
        {kS, DZ_VS_BACKGROUND_MODE, {1}, "BackgroundMode 1"},
        {kS, DZ_VS_BACKGROUND_COLOUR, {0xFFFFFF}, "BackgroundColour 16777215"},
        {kS, DZ_VS_TEXTURE_TILING, {0, 576, 288, 0, 0}, "TextureTiling 0,576,288"},
        {kS, DZ_VS_LINE_END_START, {24, 1, 0x60006, 0x30006, 6, 0}, "LineEnd start 24,1,393222,196614,6"},
        {kS, DZ_VS_LINE_END_END, {24, 4, 0x20006, 0x10001, 6, 0}, "LineEnd end 24,4,131078,65537,6"},
        {kS, DZ_VS_BEGIN_TEXT, {}, "BeginText"},
        {kS, DZ_VS_END_TEXT, {}, "EndText"},
        // Drawing records, routine 38.
        {kR, DZ_VR_NULL_PEN, {5, 0, 0, 0}, "NullPen 5,0,0,0"},
        {kR, DZ_VR_SELECTION_MARK, {1}, "SelectionMark 1"},
        {kR, DZ_VR_ARC_POINTS, {0, 0, 100, 50, 100, 25, 50, 0}, "ArcByPoints 768 0,0 100,50 100,25 50,0"},
        {kR, DZ_VR_PIE_POINTS, {0, 0, 100, 50, 100, 25, 50, 0}, "ArcByPoints 774 0,0 100,50 100,25 50,0"},
        {kR, DZ_VR_ARC_POINTS_CW, {0, 0, 100, 50, 100, 25, 50, 0}, "ArcByPoints 799 0,0 100,50 100,25 50,0"},
        {kR, DZ_VR_ELLIPSE, {1, 2, 3, 4}, "Ellipse 1,2,3,4"},
        {kR, DZ_VR_LINE, {-5, 6, 7, -8}, "Line -5,6 7,-8"},
        {kR, DZ_VR_BEGIN_POINTS, {3, 4}, "BeginPoints 3,4"},
        {kR, DZ_VR_POINTS, {1, 2, 3, 4}, "Points 2 1,2 3,4"},
        {kR, DZ_VR_END_POINTS, {}, "EndPoints"},
        {kR, DZ_VR_RECTANGLE, {0, 0, 400, 400}, "Rectangle 0,0,400,400"},
        {kR, DZ_VR_BEGIN_PATH, {24, 0, 0, 5760, 4320, 0}, "BeginPath 24 0,0,5760,4320"},
        {kR, DZ_VR_END_PATH, {}, "EndPath"},
        {kR, DZ_VR_CLOSE_FIGURE, {}, "CloseFigure"},
        {kR, DZ_VR_PAINT_PATH, {2}, "PaintPath 2"},
        {kR, DZ_VR_BEGIN_TRANSFORM, Transform(2, 2), "BeginTransform 0,0,100,200 count 2 items 2 [2,900] [2,901]"},
        {kR, DZ_VR_END_TRANSFORM, {}, "EndTransform"},
        {kR, DZ_VR_ROUND_RECTANGLE, {0, 0, 90, 60, 10, 20}, "RoundRectangle 0,0,90,60 10,20"},
        {kR, DZ_VR_POINT_TEXT, {30, 40, 6, 0}, "PointText 30,40,6"},
        {kR, DZ_VR_ARC_ANGLES, {0, 0, 10, 10, 0, 900}, "ArcByAngles 788 0,0,10,10 0,900"},
        {kR, DZ_VR_ARC_ANGLES_2, {0, 0, 10, 10, -900, 4500}, "ArcByAngles 789 0,0,10,10 -900,4500"},
        {kR, DZ_VR_FILLED_ARC, {0, 0, 10, 10, 0, 900}, "ArcByAngles 790 0,0,10,10 0,900"},
        {kR, DZ_VR_ARC_ANGLES_CW, {0, 0, 10, 10, 0, 900}, "ArcByAngles 800 0,0,10,10 0,900"},
        {kR, DZ_VR_POINT, {7, 9}, "Point 7,9"},
        {kR, DZ_VR_TEXT_FRAME, {0, 0, 100, 50, 3, 0, 0, 0, 0, 0}, "TextFrame 0,0,100,50 3"},
        {kR, DZ_VR_END_TEXT_FRAME, {}, "EndTextFrame"},
        {kR, DZ_VR_ARC_THREE_POINTS, {0, 0, 5, 5, 10, 0}, "ArcThreePoints 0,0 5,5 10,0"},
        {kR, DZ_VR_ELLIPSE_CENTRE, {5, 5, 10, 5, 5, 8}, "EllipseCentre 5,5 10,5 5,8"},
        {kR, DZ_VR_FIVE_POINTS, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}, "FivePoints 0,0 1,1 2,2 3,3 4,4"},

        // A payload shorter than its structure is not read.
        {kS, DZ_VS_PEN, {0x200, 12, 12}, "Short 257 of 12"},
        {kR, DZ_VR_RECTANGLE, {0, 0, 400, 400}, "Short 777 of 15", -1},
        {kR, DZ_VR_PAINT_PATH, {}, "Short 781 of 0"},
        {kR, DZ_VR_BEGIN_TRANSFORM, {24, 0, 0, 100, 200}, "Short 782 of 20"},
        // A longer one is read up to its structure.
        {kR, DZ_VR_ELLIPSE, {1, 2, 3, 4, 99}, "Ellipse 1,2,3,4"},
        // The items of a transform are those its size holds, whatever the header counts, and
        // a part of an item is not one.
        {kR, DZ_VR_BEGIN_TRANSFORM, Transform(4, 1), "BeginTransform 0,0,100,200 count 4 items 1 [2,900]"},
        {kR, DZ_VR_BEGIN_TRANSFORM, Transform(1, 1), "BeginTransform 0,0,100,200 count 1 items 0", -4},
        // Points are the whole points of the payload; none at all is a list of none.
        {kR, DZ_VR_POINTS, {1, 2, 3, 4, 5}, "Points 2 1,2 3,4"},
        {kR, DZ_VR_POINTS, {}, "Points 0"},
        // Codes the routine does not carry: 0x101 is a drawing-state record on 39 and a null
        // pen on 38, but 0x303 is no drawing-state record.
        {kS, DZ_VR_ELLIPSE, {1, 2, 3, 4}, "Unknown 771"},
        {kR, 0x999, {1}, "Unknown 2457"},
        {kS, 0, {}, "Unknown 0"},
    };
    for (const Case &c : cases) {
        // A new log for each row, so the counts below start from zero.
        Log log;
        // sizeOffset is added in the unsigned type of size(), where -1 wraps round and the sum
        // still comes out right: four words and -1 give 15.
        const uint32_t size = static_cast<uint32_t>(4 * c.words.size() + c.sizeOffset);
        // data() of an empty vector need not be null, so the null address is passed explicitly for
        // a record without payload.
        VectorDecode(c.routine, c.code, size, c.words.empty() ? nullptr : c.words.data(), log);
        // Holds for the Unknown and Short rows too: Record comes once whether or not the payload
        // could be read.
        EXPECT_EQ(log.records, 1) << c.expected;
        // Must be an ASSERT, since the next line reads calls[0].
        ASSERT_EQ(log.calls.size(), 1u) << c.expected;
        EXPECT_EQ(log.calls[0], c.expected);
    }
}

// Points whose size says there are some but whose address is missing cannot be read.
TEST(VectorDecoder, PointsWithoutAnAddressAreShort) {
    Log log;
    // Sixteen bytes would be two points. The null address is accepted for a size of 0 but not
    // here, and the record is reported as short with its stated size.
    VectorDecode(SO_VECTOR_RECORD, DZ_VR_POINTS, 16, nullptr, log);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0], "Short 787 of 16");
}

// The catalogue agrees with the structures the filter writes, and tells a size that matches.
TEST(VectorDecoder, CatalogueSizes) {
    const struct {
        uint16_t routine;
        uint32_t code;
        // The size of the fixed part. A transform has its header here and is variable because
        // items follow it; a point list has no fixed part, so its size is 0 and it is variable as
        // well.
        uint32_t size;
        bool variable;
    } cases[] = {
        {kS, DZ_VS_PEN, sizeof(DzPen), false},
        {kS, DZ_VS_LINE_END_END, sizeof(DzLineEnd), false},
        {kS, DZ_VS_TEXTURE_TILING, sizeof(DzTextureTiling), false},
        {kR, DZ_VR_NULL_PEN, sizeof(DzPen), false},
        {kR, DZ_VR_LINE, sizeof(DzLine), false},
        {kR, DZ_VR_BEGIN_PATH, sizeof(DzPathBegin), false},
        {kR, DZ_VR_BEGIN_TRANSFORM, sizeof(DzTransformHeader), true},
        {kR, DZ_VR_POINTS, 0, true},
        {kR, DZ_VR_TEXT_FRAME, sizeof(DzTextFrame), false},
        {kR, DZ_VR_END_TEXT_FRAME, 0, false},
    };
    for (const auto &c : cases) {
        const VectorKind *k = VectorKindOf(c.routine, c.code);
        // An ASSERT because k is dereferenced next.
        ASSERT_NE(k, nullptr) << c.code;
        EXPECT_EQ(k->size, c.size) << c.code;
        EXPECT_EQ(k->variable, c.variable) << c.code;
        VectorRecord r;
        r.kind = k;
        // Four bytes too many tell the two sorts apart with one check: a fixed kind must reject
        // the size and a variable one must accept it, so the expected answer is c.variable itself.
        // A pen of 16 bytes is offered as 20 and does not match, while a point list is offered as
        // 4 and does.
        r.size = c.size + 4;
        EXPECT_EQ(r.SizeMatches(), c.variable) << c.code;
    }
}

} // namespace
