// The shape definition table, its index and readers, and the adjust formulas.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"

namespace {

// Each test gets its own proc with the index already built, since the lookups through shapeIndex
// depend on it. The check is an EXPECT because a fatal ASSERT cannot be used in a function that
// returns a value.
std::unique_ptr<FilterProc> IndexedProc() {
    auto proc = std::make_unique<FilterProc>();
    EXPECT_EQ(AUTOUTIL_CreateShapeTable(proc.get()), 0);
    return proc;
}

// The shape types that carry a record, in table order.
const std::vector<int> &RecordTypes() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order matters: the table walk compares it element by element, so a new record needs its
    // type inserted here in ascending place.
    static const std::vector<int> types = [] {
        std::vector<int> t = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 21, 22, 23};
        for (int i = 33; i <= 36; ++i) t.push_back(i);
        for (int i = 41; i <= 56; ++i) t.push_back(i);
        for (int i : {61, 62, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76}) t.push_back(i);
        for (int i = 77; i <= 91; ++i) t.push_back(i);
        for (int i : {93, 94, 95, 96, 97, 98, 99, 101, 102, 103, 104, 105, 106, 108}) t.push_back(i);
        for (int i = 110; i <= 128; ++i) t.push_back(i);
        for (int i = 130; i <= 135; ++i) t.push_back(i);
        for (int i = 177; i <= 181; ++i) t.push_back(i);
        t.push_back(184);
        for (int i = 189; i <= 200; ++i) t.push_back(i);
        for (int i = 206; i <= 222; ++i) t.push_back(i);
        return t;
    }();
    return types;
}

TEST(ShapeTable, IndexFindsEveryRecordAndSendsOtherTypesToTheEmptyOne) {
    auto proc = IndexedProc();
    const ShapeIndex &index = proc->state.autoshape.shapeIndex;
    // Record 0 takes seven words, so type 3 starts at 7. Its length word is 19, and with six
    // header words and one end word it spans 26, which puts type 4 at 33.
    EXPECT_EQ(index.start[3], 7u);
    EXPECT_EQ(index.start[4], 33u);
    std::vector<bool> hasRecord(kShapeTypeCount, false);
    for (int type = 0; type < static_cast<int>(kShapeTypeCount); ++type) {
        uint32_t start = index.start[type];
        // A start of 0 means both "no record" and the real position of type 0, so type 0 also
        // stays false in hasRecord.
        if (start != 0) {
            EXPECT_EQ(FixedShapeTable[start], type);
            hasRecord[type] = true;
        }
    }
    // Every type without a record resolves to record 0, which draws nothing.
    const int16_t empty[] = {0, 0, 0, 0, 1, 0, -1};
    // These seven words are the smallest possible record: type 0, length 0, no groups, no extras,
    // group form 1, no text rectangle, and the end word.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(FixedShapeTable[i], empty[i]);
    for (int type : {1, 2, 14, 18, 137, 201}) EXPECT_FALSE(hasRecord[type]) << type;
    // Types above 222 are never looked up in the index.
    EXPECT_EQ(AUTOUTIL_ShapeRecordStart(223, proc.get()), 0u);
    EXPECT_EQ(AUTOUTIL_ShapeRecordStart(4095, proc.get()), 0u);
    EXPECT_EQ(AUTOUTIL_ShapeRecordStart(4, proc.get()), 33u);
}

TEST(ShapeTable, RecordsStandInTypeOrderAndEndTheTable) {
    // Walking by length words meets every listed type once, in order, then the word 223.
    std::vector<int> seen;
    uint32_t i = 0;
    while (FixedShapeTable[i] != kShapeTableEnd) {
        seen.push_back(FixedShapeTable[i]);
        // The length word counts only what lies between the six header words and the end word,
        // hence the 7 added to reach the next record. A wrong length would send the walk into the
        // middle of a record, which the end word check below catches in most cases.
        uint32_t next = i + static_cast<uint32_t>(FixedShapeTable[i + 1]) + 7;
        EXPECT_EQ(FixedShapeTable[next - 1], -1) << "end word of type " << FixedShapeTable[i];
        i = next;
    }
    // The closing word 223 must also be the last word of the table, so no words may follow it.
    EXPECT_EQ(i + 1, FixedShapeTableWords);
    // Comparing the whole list catches a missing, repeated or misplaced type at once.
    EXPECT_EQ(seen, RecordTypes());
}

// The words of a record from its type word on.
std::vector<int16_t> RecordWords(int type, const FilterProc *proc) {
    // A type without a record has start 0, so this returns the seven words of record 0 for it
    // rather than failing.
    uint32_t start = proc->state.autoshape.shapeIndex.start[type];
    uint32_t length = static_cast<uint32_t>(FixedShapeTable[start + 1]) + 7;
    return std::vector<int16_t>(FixedShapeTable + start, FixedShapeTable + start + length);
}

TEST(ShapeTable, TellingRecordsHoldTheirStatedWords) {
    auto proc = IndexedProc();
    // The ellipse: one group of one ellipse, then nine text-rectangle words nothing reads.
    EXPECT_EQ(RecordWords(3, proc.get()),
              (std::vector<int16_t>{3,  19, 1, 0,  1, 0, 1, 771, 0, 0, 0,  0, 40, 0, 40, 0,
                                    1,  7,  0, 7,  0, 33, 0, 33, 0, -1}));
    // The diamond's length of 28 is made up of group flags, object code and point count (3), four
    // points of four words (16), and the text marker with its two points (9).
    EXPECT_EQ(RecordWords(4, proc.get()),
              (std::vector<int16_t>{4, 28, 1,  0, 1, 1, 1, 2,  4,  20, 0, 0,  0, 0,  0,  20, 0,
                                    20, 0, 40, 0, 40, 0, 20, 0, 1, 10, 0, 10, 0, 30, 0, 30, 0, -1}));
    struct Header {
        int type, groups, extras, form, text;
    };
    // The picks cover both group forms, records with and without a text rectangle, the empty
    // record, and one with extras (type 44).
    const Header headers[] = {{0, 0, 0, 1, 0},  {22, 2, 0, 2, 1}, {23, 2, 0, 1, 1},
                              {44, 1, 2, 1, 0}, {95, 1, 0, 1, 0}, {189, 5, 0, 2, 0},
                              {222, 1, 0, 1, 1}};
    for (const Header &h : headers) {
        ShapeHeader header{};
        uint32_t cursor = 0;
        uint32_t start = proc->state.autoshape.shapeIndex.start[h.type];
        AUTOUTIL_GetShapeHeader(&header, &cursor, start);
        // The header reader must leave the cursor on the first word after the six header words,
        // because the readers that follow continue from there.
        EXPECT_EQ(cursor, start + 6) << h.type;
        EXPECT_EQ(header.groupCount, static_cast<uint32_t>(h.groups)) << h.type;
        EXPECT_EQ(header.extraCount, static_cast<uint32_t>(h.extras)) << h.type;
        EXPECT_EQ(header.groupForm, static_cast<uint32_t>(h.form)) << h.type;
        EXPECT_EQ(header.textRect, h.text) << h.type;
    }
    // The can's first line: x 0, y 5 with flags 0x51, x 0, y 35 with flags 0x61.
    std::vector<int16_t> can = RecordWords(22, proc.get());
    // In form 2 a group opens with two words, so the object code 773 stands third. It has no count
    // word: the two points follow at once, each coordinate as a value and its flags.
    EXPECT_EQ(std::vector<int16_t>(can.begin() + 6, can.begin() + 17),
              (std::vector<int16_t>{3, 0, 773, 0, 0, 5, 0x51, 0, 0, 35, 0x61}));
    // The frame's first bevel: the square's corner, then the inner corner (2, 0x91).
    std::vector<int16_t> frame = RecordWords(189, proc.get());
    EXPECT_EQ(std::vector<int16_t>(frame.begin() + 26, frame.begin() + 38),
              (std::vector<int16_t>{1, 1, 2, 4, 0, 0, 0, 0, 2, 0x91, 2, 0x91}));
}

// The coordinate terms of a record in reading order, each as its flags word and, for a special
// term, its formula number; angle terms are skipped. Fails the test on an object code the table
// does not use.
struct TermWord {
    uint16_t flags;
    int16_t formula;
};

// Walks a record by word counts alone, without evaluating a term: groups first, then extras, then
// the text rectangle. It repeats the layout independently of the readers, so a change to the word
// format must be made here too.
std::vector<TermWord> RecordTerms(int type, const FilterProc *proc) {
    std::vector<TermWord> terms;
    uint32_t start = proc->state.autoshape.shapeIndex.start[type];
    ShapeHeader header{};
    uint32_t c = 0;
    AUTOUTIL_GetShapeHeader(&header, &c, start);
    // A point is two terms, x then y. A special term is stepped over as three words: value, flags
    // and formula number. That suits formula 9; formulas 20 and 24 carry a fourth word, so records
    // that use them do not fit this walk.
    auto Points = [&](int n) {
        for (int i = 0; i < 2 * n; ++i) {
            auto flags = static_cast<uint16_t>(FixedShapeTable[c + 1]);
            bool special = (flags & kTermSpecial) != 0;
            terms.push_back({flags, special ? FixedShapeTable[c + 2] : int16_t{0}});
            c += special ? 3 : 2;
            // The two operand flags share one extra word, while a percent adds a word of its own,
            // so a term takes from two to four words.
            if (!special && (flags & (kTermOperand | kTermScaleOperand)) != 0) ++c;
            if (!special && (flags & kTermPercent) != 0) ++c;
        }
    };
    auto Object = [&] {
        int16_t code = FixedShapeTable[c++];
        switch (code) {
        // These objects store their point count in the word after the code. The argument is
        // evaluated before the call, so c is already past the count when Points starts.
        case kObjPolyline: case kObjPolygon: case kObjBezier: Points(FixedShapeTable[c++]); break;
        case kObjEllipse: case kObjLine: Points(2); break;
        case kObjArcPoints: case kObjPiePoints: Points(4); break;
        case kObjThreePointArc: case kObjCentredEllipse: Points(3); break;
        // Two points are followed by two angle terms of two words each, which assumes that neither
        // angle carries an operand word.
        case kObjArcAngles: case kObjArcAnglesClockwise: Points(2); c += 4; break;
        // An unknown code has no known size, so c stays just after it. The failure is not fatal
        // and the walk goes on.
        default: ADD_FAILURE() << "type " << type << ": object code " << code; break;
        }
    };
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        uint16_t flags = static_cast<uint16_t>(FixedShapeTable[c]);
        // The form number is also the count of words that open a group. The first of them holds
        // the object count in its masked bits, so it is read before c moves on.
        c += header.groupForm;
        for (int i = 0; i < (flags & kGroupObjectCountMask); ++i) Object();
    }
    // Extras are bare objects with no group words before them.
    for (uint32_t e = 0; e < header.extraCount; ++e) Object();
    if (header.textRect != 0) {
        // Steps over the text marker, the single word in front of the rectangle's two points.
        ++c;
        Points(2);
    }
    // A correct walk ends exactly on the end word. Type 3 would fail here: its header announces no
    // text rectangle, but its length includes the nine words nothing reads.
    EXPECT_EQ(c, start + 6 + static_cast<uint32_t>(FixedShapeTable[start + 1])) << type;
    return terms;
}

TEST(ShapeTable, ActionButtonIconsPlaceEveryPointInTheCentredSquare) {
    // The icons are drawn after the frame of type 189 and hold only the icon, in form 2 (each
    // group with its shade); every coordinate is formula 9 so that the icon keeps its
    // proportions on a button of any shape.
    auto proc = IndexedProc();
    for (int type = 190; type <= 200; ++type) {
        ShapeHeader header{};
        uint32_t cursor = 0;
        AUTOUTIL_GetShapeHeader(&header, &cursor, proc->state.autoshape.shapeIndex.start[type]);
        EXPECT_EQ(header.groupForm, 2u) << type;
        EXPECT_EQ(header.textRect, 0) << type;
        std::vector<TermWord> terms = RecordTerms(type, proc.get());
        // Without this check a record with no terms would pass the loop below untested.
        EXPECT_FALSE(terms.empty()) << type;
        for (const TermWord &t : terms) {
            // The flags are compared as a whole, so a term that combines the special bit with any
            // other bit fails too.
            EXPECT_EQ(t.flags, kTermSpecial) << type;
            EXPECT_EQ(t.formula, 9) << type;
        }
    }
    // The frame itself follows adjust 1 with plain terms and never formula 9.
    for (const TermWord &t : RecordTerms(189, proc.get())) EXPECT_EQ(t.flags & kTermSpecial, 0);
}

// Apart from the anchor the object is value-initialised, so no adjust is given and terms fall back
// to their stored values.
DrawObject Anchored(int32_t l, int32_t t, int32_t r, int32_t b) {
    DrawObject o{};
    o.anchor = Rect{l, t, r, b};
    return o;
}

TEST(ShapeTable, DiamondPointsFollowTheAnchorAndEllipseLeavesItsTextUnread) {
    auto proc = IndexedProc();
    DrawObject o = Anchored(0, 0, 400, 400);
    uint32_t start = proc->state.autoshape.shapeIndex.start[4];
    ShapeHeader header{};
    uint32_t cursor = 0;
    AUTOUTIL_GetShapeHeader(&header, &cursor, start);
    cursor += 3; // group flags, object code, count
    // Stored coordinates run from 0 to 40 across the anchor, so 20 on an extent of 400 gives 20 *
    // 400 / 40 = 200. The points go top, left, bottom, right.
    const AutoPoint expected[] = {{200, 0}, {0, 200}, {200, 400}, {400, 200}};
    for (const AutoPoint &e : expected) {
        AutoPoint p{};
        // Each call reads x and then y and moves the cursor past both, so the calls must follow
        // the record's order.
        AUTOUTIL_GetPoint(&p, &cursor, &o, proc.get());
        EXPECT_EQ(p.x, e.x);
        EXPECT_EQ(p.y, e.y);
    }
    EXPECT_EQ(FixedShapeTable[cursor], 1); // the text marker
    cursor += 1;
    AutoPoint p1{}, p2{};
    AUTOUTIL_GetPoint(&p1, &cursor, &o, proc.get());
    AUTOUTIL_GetPoint(&p2, &cursor, &o, proc.get());
    EXPECT_EQ((std::vector<int32_t>{p1.x, p1.y, p2.x, p2.y}), (std::vector<int32_t>{100, 100, 300, 300}));
    EXPECT_EQ(FixedShapeTable[cursor], -1);

    // Reading the ellipse as the interpreter does stops before its unread text words.
    start = proc->state.autoshape.shapeIndex.start[3];
    // The cursor still stands on the diamond's end word; reading the header sets it afresh to six
    // words past the new start.
    AUTOUTIL_GetShapeHeader(&header, &cursor, start);
    EXPECT_EQ(header.textRect, 0);
    cursor += 2; // group flags, object code 771
    AUTOUTIL_GetPoint(&p1, &cursor, &o, proc.get());
    AUTOUTIL_GetPoint(&p2, &cursor, &o, proc.get());
    // Six header words, two for the group flags and the code, and eight for two points make 16.
    // The next word is the text marker that stays unread.
    EXPECT_EQ(cursor, start + 16);
    EXPECT_EQ(FixedShapeTable[cursor], 1);
    EXPECT_EQ(p2.x, 400);
}

// One coordinate term in isolation. Its words are handed over directly, so flag combinations can
// be tried whether or not a record uses them.
struct TermCase {
    const char *what;
    std::vector<int16_t> words;
    std::vector<std::pair<int, int32_t>> adjusts; // adjust number, value
    // Start and length of the axis the term lies on, then the length of the other axis, which
    // matters for terms measured on the smaller side.
    int32_t origin, extent, cross;
    int32_t expected;
    // Words the term must take. A wrong count would shift every later read in a record, even when
    // the value is right.
    uint32_t consumed;
};

// A stored value counts 40ths of the extent and an adjust counts 21600ths. With origin 100 and
// extent 400, a stored 10 and an adjust of 5400 both give 100 + 100 = 200, while 0x21 measures
// back from the far edge: 500 - 100 = 400.
TEST(ShapeTable, CoordinateTermsFollowTheirFlags) {
    // With 0x91 the adjust is scaled by the smaller side, 2160 * 400 / 21600 = 40, but the stored
    // default by its own extent, 2 * 800 / 40 = 40. An operand adds to the adjust: 0x0311 gives
    // 100 + 20 * 400 / 40 = 300. If the adjust is missing the operand is ignored yet still
    // consumed, giving 70 and three words. Formula 9 maps onto the centred square: on 800 by 400
    // it starts at 200, so 20 lands on 400.
    const TermCase cases[] = {
        {"plain", {20, 0}, {}, 100, 400, 400, 300, 2},
        {"plain outside", {47, 0}, {}, 100, 400, 400, 570, 2},
        {"before the near edge", {-1024, 0}, {}, 100, 400, 400, 46, 2},
        {"past the far edge", {1025, 0}, {}, 100, 400, 400, 554, 2},
        {"0x11 given", {10, 0x11}, {{1, 5400}}, 100, 400, 400, 200, 2},
        {"0x11 default", {10, 0x11}, {}, 100, 400, 400, 200, 2},
        {"0x21 given", {30, 0x21}, {{1, 5400}}, 100, 400, 400, 400, 2},
        {"0x91 smaller side", {2, 0x91}, {{1, 2160}}, 0, 800, 400, 40, 2},
        {"0x91 default", {2, 0x91}, {}, 0, 800, 400, 40, 2},
        {"0xA1 smaller side", {38, 0xA1}, {{1, 2160}}, 0, 800, 400, 760, 2},
        {"0x51 half", {5, 0x51}, {{1, 5400}}, 0, 400, 400, 50, 2},
        {"0x0311 offset", {0, 0x0311, 20}, {{1, 5400}}, 0, 400, 400, 300, 3},
        {"0x0311 offset consumed", {7, 0x0311, 20}, {}, 0, 400, 400, 70, 3},
        {"0x0321 offset", {0, 0x0321, 20}, {{1, 5400}}, 0, 400, 400, 100, 3},
        {"0x0411 percent", {0, 0x0411, 25}, {{1, 8000}}, 0, 21600, 21600, 8000 + 3400, 3},
        {"0x1011 double", {0, 0x1011}, {{1, 2700}}, 0, 400, 400, 100, 2},
        {"0x2011 complement", {0, 0x2011}, {{1, 2700}}, 0, 400, 400, 150, 2},
        {"0x2021 complement", {0, 0x2021}, {{1, 2700}}, 0, 400, 400, 250, 2},
        {"0x4121 scale units", {0, 0x4121, 10800}, {{1, 5400}}, 0, 400, 400, 100, 3},
        {"0xA91 whole extent offset", {0, 0xA91, 20}, {{1, 2160}}, 0, 800, 400, 440, 3},
        {"adjust 2 not given", {13, 0x12}, {{1, 5400}}, 0, 400, 400, 130, 2},
        {"formula 9 centre", {20, static_cast<int16_t>(0x8000), 9}, {}, 0, 800, 400, 400, 3},
        {"formula 9 edge", {0, static_cast<int16_t>(0x8000), 9}, {}, 0, 800, 400, 200, 3},
        {"formula 24 default", {35, static_cast<int16_t>(0x8000), 24, 1}, {}, 0, 400, 400, 394, 4},
        {"formula 24 adjust 2", {35, static_cast<int16_t>(0x8000), 24, 1}, {{2, 5400}}, 0, 400, 400, 313, 4},
        {"formula 20 adjust 3", {-1024, static_cast<int16_t>(0x8000), 20, 3}, {{3, -1800}}, 0, 21600, 21600, -1800, 4},
        {"formula 20 zero", {-1024, static_cast<int16_t>(0x8000), 20, 3}, {{3, 0}}, 0, 400, 400, -54, 4},
        {"formula 6", {24, static_cast<int16_t>(0x8000), 6}, {{1, 16200}}, 0, 400, 400, 60, 3},
        {"formula 10", {8, static_cast<int16_t>(0x8000), 10}, {{1, 1800}, {2, 10800}}, 0, 21600, 21600, 7200, 3},
        {"formula 11 defaults", {32, static_cast<int16_t>(0x8000), 11}, {}, 0, 400, 400, 240, 3},
        {"formula 19", {44, static_cast<int16_t>(0x8000), 19}, {{2, 6079}}, 0, 21600, 21600, 12158, 3},
    };
    for (const TermCase &c : cases) {
        DrawObject o{};
        // Adjusts are numbered from 1 but stored from 0. The second member marks the value as
        // given. Formula 20 nevertheless treats a given 0 like a missing adjust and falls back to
        // -1024, hence the -54.
        for (auto [k, v] : c.adjusts) o.adjust[k - 1] = AdjustValue{v, 1};
        uint32_t cursor = 0;
        EXPECT_EQ(AUTOUTIL_AdjustPointIn(c.words.data(), &cursor, &o, c.origin, c.extent, c.cross),
                  c.expected)
            << c.what;
        EXPECT_EQ(cursor, c.consumed) << c.what;
    }
}

// Angles are in tenths of a degree, adjusts in 16.16 degrees. For a stored 1800, an adjust of 135
// degrees gives 360 - 135 = 225, and 90 gives -900, the same direction as 2700. For a stored 0,
// 135 degrees gives 135 - 180 = -45.
TEST(ShapeTable, BlockArcAnglesMirrorOntoTheDefaultsHalf) {
    struct AngleCase {
        int16_t value;
        int16_t flags;
        int32_t degrees16; // adjust 1 as 16.16 degrees, or -1 for not given
        int32_t expected;
    };
    const AngleCase cases[] = {
        {1800, 0x11, 180 << 16, 1800}, {1800, 0x11, 90 << 16, -900}, {1800, 0x11, 0, 0},
        {0, 0x11, 180 << 16, 0},       {0, 0x11, 135 << 16, -450},   {1800, 0x11, 135 << 16, 2250},
        {1800, 0x11, -1, 1800},        {450, 0x21, 10, 1350},        {450, 0x01, 10, 450},
    };
    for (const AngleCase &c : cases) {
        DrawObject o{};
        // Zero degrees is a real adjust here: it turns 1800 into 0, whereas a missing one leaves
        // 1800. That is why -1 stands for "not given" in the cases.
        if (c.degrees16 >= 0) o.adjust[0] = AdjustValue{c.degrees16, 1};
        const int16_t words[] = {c.value, c.flags};
        uint32_t cursor = 0;
        EXPECT_EQ(AUTOUTIL_AdjustAngleIn(words, &cursor, &o), c.expected) << c.value << " " << c.degrees16;
        EXPECT_EQ(cursor, 2u);
    }
    // An angle with 0x200 skips its operand word.
    const int16_t withOperand[] = {900, 0x200, 77, 5};
    uint32_t cursor = 0;
    DrawObject o{};
    // The operand 77 must not affect the angle, and the trailing 5 must stay unread, so the cursor
    // stops at 3.
    EXPECT_EQ(AUTOUTIL_AdjustAngleIn(withOperand, &cursor, &o), 900);
    EXPECT_EQ(cursor, 3u);
}

} // namespace
