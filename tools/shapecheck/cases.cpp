// The comparison cases, one per built-in definition, in type order. `reference` gives the
// preset's adjust values as formulas of the binary ones (b1, b2, ...): the binary format keeps a
// handle as a coordinate in 21600ths of the extent, the preset often as a length in 100000ths
// of the shorter side.
#include "cases.h"

#include "authored.h"

namespace shapecheck {
namespace {

// preset = b * 100000 / 21600: a length measured from the near edge.
Formulas Len(const std::string &adj, const std::string &b) { return {{adj, "*/ " + b + " 100000 21600"}}; }
// preset = (21600 - b) * 100000 / 21600: a length measured back from the far edge.
Formulas Back(const std::string &adj, const std::string &b) {
    // One guide formula does one operation, so the subtraction needs a helper value of its own. It
    // is listed first because the second formula reads it. The helper's name carries the adjust's
    // name, so two of these lists can be joined without a clash, as t_adj1 and t_adj2 in the right
    // arrow's entry. The operator "+- x y z" gives x + y - z, hence the 0 in the middle. With b at
    // 16200 the helper is 5400 and the preset value 25000; with b at 21600, on the far edge, both
    // are 0.
    return {{"t_" + adj, "+- 21600 0 " + b}, {adj, "*/ t_" + adj + " 100000 21600"}};
}
// preset = (10800 - b) * 200000 / 21600: a width centred on the middle whose edge is at b.
Formulas Width(const std::string &adj, const std::string &b) {
    // The factor is 200000 because b marks only one edge of a band that lies evenly about the
    // middle, while the preset states the full width. An edge at 5400 stands 5400 from the centre,
    // which gives 50000, half the extent. At 10800 the width is 0, and beyond it the result turns
    // negative, so b has to be the edge nearer zero.
    return {{"t_" + adj, "+- 10800 0 " + b}, {adj, "*/ t_" + adj + " 200000 21600"}};
}
// preset = (b - 10800) * 100000 / 21600: a position from the centre (callout tips).
Formulas FromCentre(const std::string &adj, const std::string &b) {
    // The operands stand the other way round from HalfWidth, so the sign tells the side: a tip
    // left of or above the centre comes out negative, one right of or below it positive. A callout
    // tip of 1400, 25920 has helpers of -9400 and 15120, which give about -43519 and 70000.
    // Nothing here limits the result, and tips outside the box, past 50000 either way, are the
    // normal case.
    return {{"t_" + adj, "+- " + b + " 0 10800"}, {adj, "*/ t_" + adj + " 100000 21600"}};
}
// preset = (10800 - b) * 100000 / 21600: a half width from the centre to the edge at b.
Formulas HalfWidth(const std::string &adj, const std::string &b) {
    // The helper is the same as in Width, but the factor is half as large, since these preset
    // handles count from the centre to one edge. Taking one function for the other doubles or
    // halves the shape's handle without any error. The stars use this one: 2534 leaves 8266 to the
    // centre, about 38269. The quad arrow needs both, Width for its shaft and HalfWidth for its
    // head.
    return {{"t_" + adj, "+- 10800 0 " + b}, {adj, "*/ t_" + adj + " 100000 21600"}};
}

// Joins the formulas of several handles into one list, so an entry in the table can be written as
// a sum of the helpers above. The order is kept: the left operand's formulas come first, and
// within each operand a helper value still stands before the formula that reads it. Names are not
// checked, so two operands that define the same adjust would both stay in the list. Give each term
// of a sum its own adjust name.
Formulas operator+(Formulas a, const Formulas &b) {
    // Appending the whole range at the end keeps every t_ value ahead of its reader. Sorting or
    // interleaving the two lists could put a formula before the value it depends on.
    a.insert(a.end(), b.begin(), b.end());
    // The left operand came in by value, so the caller's list is untouched and the result can be
    // moved out. A chain such as the eight terms of callout 3 therefore grows one list from left
    // to right.
    return a;
}

constexpr long kNot = kAdjustNotGiven;

// The renderer's band at its default adjusts: 8/40 thick, the head 16/40 wide and 13.5/40 long.
Formulas CurvedArrowAtDefaults() {
    // Plain "val" constants are used because entries 103 to 105 give no binary adjust values, so
    // there is no b1 for a formula to name. The fractions are written in 100000ths: 8/40 is 20000,
    // 16/40 is 40000 and 13.5/40 is 33750. CurvedArrowBand yields the same three numbers from the
    // adjusts in entry 102, so a change to the defaults in one place has to be matched in the
    // other.
    return {{"adj1", "val 20000"}, {"adj2", "val 40000"}, {"adj3", "val 33750"}};
}

// The callouts keep their tip as a pair, the horizontal position in b1 and the vertical one in b2,
// and the preset takes them in the same order as adj1 and adj2. A tip at 4000, -6000 becomes about
// -31481, -77778: left of the centre and well above the box. It serves entries whose only handle
// is the tip, namely the elliptical callout, the cloud and the section types 206 to 221.
Formulas Tip() { return FromCentre("adj1", "b1") + FromCentre("adj2", "b2"); }

// The double wave's slant: the preset shifts one edge by w * adj2 / 50000, negative for the top.
Formulas Slant(const std::string &adj, const std::string &b) {
    // This is FromCentre with half the factor, and the half makes up for the preset dividing by
    // 50000. For b at 9000 the helper is -1800 and the result about -4167; the preset then shifts
    // by w * 4167 / 50000, which is w / 12, the same share as 1800 of 21600. At 10800 there is no
    // slant. The double wave's entry moves b2 to 9000 and to 12600 so that both signs are covered.
    return {{"t_" + adj, "+- " + b + " 0 10800"}, {adj, "*/ t_" + adj + " 50000 21600"}};
}

// The curved arrow's band from its renderer's adjusts: the band is (2 b2 - b1 - 21600) thick,
// the head (21600 - b1) wide and (21600 - b3) long, each in 21600ths of the side.
Formulas CurvedArrowBand() {
    // The band's thickness takes two helper values, since one formula adds and subtracts just
    // three terms: "+- b2 b2 b1" doubles b2 and takes off b1 in one step, and u_band then removes
    // 21600. With the adjusts of entry 102, 12960, 19440 and 14310, t_band is 25920 and u_band
    // 4320, so adj1 is 20000; the head is 8640, so adj2 is 40000; the length is 7290, so adj3 is
    // 33750. The thickness falls to 0 when b2 is midway between b1 and 21600. Entries 89 and 90
    // spell out the same expression for their shafts.
    return {{"t_band", "+- b2 b2 b1"}, {"u_band", "+- t_band 0 21600"}, {"adj1", "*/ u_band 100000 21600"},
            {"t_head", "+- 21600 0 b1"}, {"adj2", "*/ t_head 100000 21600"},
            {"t_len", "+- 21600 0 b3"}, {"adj3", "*/ t_len 100000 21600"}};
}

// Shared by the line callouts, 41 to 52 and 178 to 181, and each of them also sets
// kKnownUnsetOnly, because the difference exists only while no adjust values are given. An offset
// of 54 units is 0.25 percent of the extent, whereas a default such as -8280 places the leader's
// end about 38 percent outside the box, so the two pictures clearly disagree in that state. Once
// the values are given, the Len formulas carry the leader's points across exactly.
const char *const kLeaderEscape =
    "without adjust values the leader's ends stand 54 units outside the box (the escape values), "
    "not at the preset's default handles";
// Belongs to entries 103 to 105, which take their preset values from CurvedArrowAtDefaults and
// list no adjusts and no moved sets, since the positions in the record are fixed. The 4/40 named
// here is 2160 units, a tenth of the extent. Unlike entry 102 they do not set kRenderer: what is
// compared is the stored record, not the drawing that users see.
const char *const kCurvedArrowRecord =
    "never drawn from the table: the type has a renderer of its own; the record keeps that "
    "renderer's band at its default adjusts in fixed positions, which stands 4/40 in from the "
    "anchor's edge on the side away from the head, where the preset's band meets that edge";
// At the default of 2700 the fixed offset is 675, exactly a quarter, so the scrolls match there.
// With the handle moved to 3000, as entries 97 and 98 do, a true quarter would be 750, and the
// small curls' boxes are 75 units off. That is a remark on the shape, so it goes in the entry's
// last place.
const char *const kScrollNote =
    "the small curls' boxes keep the default's quarter of adjust 1 as a fixed offset";
// Entries 190 to 200 carry this together with kDropFrame, since the preset draws a box that the
// icon's record does not contain. They pass 1350 as the single adjust value, the same as the frame
// in entry 189, because the icon has to sit inside a bevel of that width. Their formula lists are
// empty: the bevel has no counterpart among the preset's handles.
const char *const kIconNote =
    "the icon alone, against the preset without its box: the renderer draws the frame of type 189 "
    "first, then this record inside the bevel";
// The figure 0.1173 is 2534 / 21600, the adjust value in the entries that use this note: 18, 58,
// 59, 60 and 92. HalfWidth turns it into about 38269, where an inset of 0.125 would be 37500. The
// preset is therefore set to the binary inset rather than left at its own default, which would
// show a difference in every inner point. The four-point star, 187, starts from 8100 and does not
// need the note.
const char *const kStarNote =
    "without adjust 1 the inner points stand 0.1173 of each side in from the edge (the preset's "
    "default is 0.125); compared with that inset";
// Used by entry 57. On a square anchor the diagonal and the fixed angle coincide, so the two
// drawings agree there. On an anchor twice as wide as it is high, a line toward the corners rises
// at about 27 degrees, while the bar stays at 45 degrees to the horizontal, and the openings
// beside it end elsewhere on the ring.
const char *const kNoSmokingWide =
    "on a wide anchor the openings beside the bar end at fixed angles on the page (the bar runs at "
    "135 degrees whatever the anchor's proportions); the preset stretched runs the bar toward the "
    "corners";
// Used by entry 63. A step of 0.1 radians is about 5.7 degrees, so the centre of the opening can
// lie off the exact direction by part of a step, which is a visible share of the 20 degrees it
// spans. The amount depends on the tip, so moving the tip changes the difference rather than
// removing it. The entry tests two moved tips, one below the box and one to the right of it.
const char *const kEllipseGap =
    "the opening toward the tip is 20 degrees of the ellipse around the tip's direction, that "
    "direction taken in steps of 0.1 radians (and on the page's angles on a wide anchor); the "
    "preset's wedge meets the ellipse where the exact direction puts it";
// Used by entry 102, the curved arrow that is compared as its renderer draws it. The similar name
// without the k is the function that supplies the same entry's formulas; that one sets the band's
// size, while this text covers the shape of its end, which no adjust value can bring into line.
const char *const kCurvedArrowBand =
    "the back band ends in a straight edge on the anchor's left side, from one ellipse's leftmost "
    "point to the other's, where the preset's ends in the point at which the two ellipses cross "
    "(most of that end lies under the front face)";
// Entries 206 to 221 use this with kNoUnset, because without a tip their records draw nothing and
// there would be no outline to compare. The sections run clockwise from the left part of the top
// side: 1 and 2 above, 3 and 4 to the right, 5 and 6 below, 7 and 8 to the left. Each entry's
// moved tip has to stay in the section of its first one. In 206 it goes from 4000, -6000 to 2000,
// -3000, still above the left half.
const char *const kSectionNote = "drawn only when the tip is given and lies in this section";

} // namespace

// Hands out one shared table. An entry lists, in order, the type, a label, the preset's name, the
// first set of adjust values, the formulas, further sets of values, the flags, and two optional
// texts: a difference from the preset, then a remark. The formulas name the values by position, so
// b2 is the second number in a set, and each further set needs as many numbers as the formulas
// read. The preset's name is null for the empty definition and is not a unique key: donut and
// star16 each serve two types.
const std::vector<ShapeCase> &Cases() {
    // Built on the first call and kept until the program ends. Type 18 stands with the other stars
    // after 57, so a lookup should not assume rising numbers. The line callouts reverse their
    // values: the binary list runs x, y from the leader's far end, the preset y, x from its near
    // end, so in entry 41 b4 at 4050 gives adj1 18750 and b1 at -8280 gives adj4 about -38333.
    // Angles are degrees times 65536: 135 << 16 becomes 8100000 in the preset's 60000ths, through
    // a product that needs more than 32 bits.
    static const std::vector<ShapeCase> cases = {
        {0, "empty definition", nullptr, {}, {}, {}, 0, nullptr, nullptr},
        {3, "ellipse", "ellipse", {}, {}, {}, 0, nullptr, "no text rectangle: the host uses the anchor"},
        {4, "diamond", "diamond", {}, {}, {}, 0, nullptr, nullptr},
        {5, "isosceles triangle", "triangle", {10800}, Len("adj", "b1"), {{3000}, {21600}}, 0, nullptr, nullptr},
        {6, "right triangle", "rtTriangle", {}, {}, {}, 0, nullptr, nullptr},
        {7, "parallelogram", "parallelogram", {5400}, Len("adj", "b1"), {{8000}}, kStretch, nullptr, nullptr},
        {8, "trapezoid", "trapezoid", {5400}, Len("adj", "b1"), {{2000}}, kStretch | kFlipV, nullptr,
         "the binary trapezoid is wide at the top, the preset at the bottom"},
        {9, "hexagon", "hexagon", {5400}, Len("adj", "b1"), {{3000}}, kStretch, nullptr, nullptr},
        {10, "octagon", "octagon", {6326}, Len("adj", "b1"), {{3000}}, kKnownUnsetOnly,
         "without adjust 1 the cut is the plain default, 12/40 of each side, and stretches with a "
         "wide anchor",
         "the cut is measured on the shorter side, as the preset's: the corners stay at 45 degrees"},
        {11, "plus", "plus", {5400}, Len("adj", "b1"), {{8000}}, 0,
         "without adjust 1 the inset is the plain default, 10/40 of each side, and stretches with a "
         "wide anchor; the text rectangle is the upright arm on any anchor, the preset's the longer "
         "arm",
         "the inset is measured on the shorter side, as the preset's: the notches stay square"},
        {12, "five-point star", "star5", {}, {}, {}, 0, nullptr, nullptr},
        {13, "right arrow", "rightArrow", {16200, 5400}, Width("adj1", "b2") + Back("adj2", "b1"),
         {{12000, 8000}}, kStretch | kTextNeedsAdjust, nullptr, nullptr},
        {15, "home plate", "homePlate", {16200}, Back("adj", "b1"), {{10000}}, kStretch, nullptr, nullptr},
        {16, "cube", "cube", {5400}, Len("adj", "b1"), {{2000}}, kStretch, nullptr, nullptr},
        {17, "balloon", "wedgeRoundRectCallout", {1400, 25920},
         FromCentre("adj1", "b1") + FromCentre("adj2", "b2"), {{4000, 30000}}, kStretch, nullptr,
         "compared with the rounded wedge callout, its nearest preset"},
        {21, "plaque", "plaque", {3600}, Len("adj", "b1"), {{6000}}, kStretch, nullptr, nullptr},
        {22, "can", "can", {5400}, Len("adj", "b1"), {{8000}}, 0, nullptr, nullptr},
        {23, "donut (outlines)", "donut", {5400}, Len("adj", "b1"), {{2000}}, kStretch, nullptr, nullptr},
        {33, "bent connector 2", "bentConnector2", {}, {}, {}, 0, nullptr, nullptr},
        {34, "bent connector 3", "bentConnector3", {10800}, Len("adj1", "b1"), {{5000}}, 0, nullptr, nullptr},
        {35, "bent connector 4", "bentConnector4", {10800, 10800}, Len("adj1", "b1") + Len("adj2", "b2"),
         {{5000, 15000}}, 0, nullptr, nullptr},
        {36, "bent connector 5", "bentConnector5", {10800, 10800, 10800},
         Len("adj1", "b1") + Len("adj2", "b2") + Len("adj3", "b3"), {{5000, 15000, 17000}}, 0, nullptr, nullptr},
        {41, "callout 1", "callout1", {-8280, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {42, "callout 2", "callout2", {-10080, 24300, -3600, 4050, -1800, 4050}, Len("adj1", "b6") + Len("adj2", "b5") + Len("adj3", "b4") + Len("adj4", "b3") + Len("adj5", "b2") + Len("adj6", "b1"), {{25000, 30000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {43, "callout 3", "callout3", {-1800, 24400, -3600, 21600, -3600, 4050, -1800, 4050}, Len("adj1", "b8") + Len("adj2", "b7") + Len("adj3", "b6") + Len("adj4", "b5") + Len("adj5", "b4") + Len("adj6", "b3") + Len("adj7", "b2") + Len("adj8", "b1"), {{25000, 30000, 26000, 25000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {44, "accent callout 1", "accentCallout1", {-8280, 24300, -1800, 4050},
         Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"),
         {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {45, "accent callout 2", "accentCallout2", {-10080, 24300, -3600, 4050, -1800, 4050}, Len("adj1", "b6") + Len("adj2", "b5") + Len("adj3", "b4") + Len("adj4", "b3") + Len("adj5", "b2") + Len("adj6", "b1"), {{25000, 30000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {46, "accent callout 3", "accentCallout3", {-1800, 24400, -3600, 21600, -3600, 4050, -1800, 4050}, Len("adj1", "b8") + Len("adj2", "b7") + Len("adj3", "b6") + Len("adj4", "b5") + Len("adj5", "b4") + Len("adj6", "b3") + Len("adj7", "b2") + Len("adj8", "b1"), {{25000, 30000, 26000, 25000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {47, "border callout 1", "borderCallout1", {-8280, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {48, "border callout 2", "borderCallout2", {-10080, 24300, -3600, 4050, -1800, 4050}, Len("adj1", "b6") + Len("adj2", "b5") + Len("adj3", "b4") + Len("adj4", "b3") + Len("adj5", "b2") + Len("adj6", "b1"), {{25000, 30000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {49, "border callout 3", "borderCallout3", {-1800, 24400, -3600, 21600, -3600, 4050, -1800, 4050}, Len("adj1", "b8") + Len("adj2", "b7") + Len("adj3", "b6") + Len("adj4", "b5") + Len("adj5", "b4") + Len("adj6", "b3") + Len("adj7", "b2") + Len("adj8", "b1"), {{25000, 30000, 26000, 25000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {50, "accent border callout 1", "accentBorderCallout1", {-8280, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {51, "accent border callout 2", "accentBorderCallout2", {-10080, 24300, -3600, 4050, -1800, 4050}, Len("adj1", "b6") + Len("adj2", "b5") + Len("adj3", "b4") + Len("adj4", "b3") + Len("adj5", "b2") + Len("adj6", "b1"), {{25000, 30000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {52, "accent border callout 3", "accentBorderCallout3", {-1800, 24400, -3600, 21600, -3600, 4050, -1800, 4050}, Len("adj1", "b8") + Len("adj2", "b7") + Len("adj3", "b6") + Len("adj4", "b5") + Len("adj5", "b4") + Len("adj6", "b3") + Len("adj7", "b2") + Len("adj8", "b1"), {{25000, 30000, 26000, 25000, 26000, 10000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {53, "ribbon", "ribbon", {5400, 2700}, Width("adj2", "b1") + Len("adj1", "b2"), {{4000, 3200}}, 0, nullptr,
         "the ends' notch keeps its default height when adjust 2 moves; the curls are chords"},
        {54, "ribbon 2", "ribbon2", {5400, 18900}, Width("adj2", "b1") + Back("adj1", "b2"), {{4000, 18400}}, 0, nullptr,
         "the ends' notch keeps its default height when adjust 2 moves; the curls are chords"},
        {55, "chevron", "chevron", {16200}, Back("adj", "b1"), {{12000}}, kStretch, nullptr, nullptr},
        {56, "pentagon", "pentagon", {}, {}, {}, 0, nullptr, nullptr},
        {57, "no-smoking sign (renderer)", "noSmoking", {1800}, Len("adj", "b1"), {{3600}}, kRenderer | kNoText | kStretch, kNoSmokingWide, nullptr},
        {18, "plain seal (renderer)", "star16", {2534}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, kStarNote},
        {58, "eight-point star (renderer)", "star8", {2534}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, kStarNote},
        {59, "16-point star (renderer)", "star16", {2534}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, kStarNote},
        {60, "32-point star (renderer)", "star32", {2534}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, kStarNote},
        {61, "rectangular wedge callout", "wedgeRectCallout", {1400, 25920},
         FromCentre("adj1", "b1") + FromCentre("adj2", "b2"), {{4000, 30000}}, 0, nullptr,
         "the tail in its default place; tips in other sections use types 206 to 213"},
        {62, "rounded wedge callout", "wedgeRoundRectCallout", {1400, 25920},
         FromCentre("adj1", "b1") + FromCentre("adj2", "b2"), {{4000, 30000}}, kStretch, nullptr,
         "the tail in its default place; tips in other sections use types 214 to 221"},
        {63, "elliptical wedge callout (renderer)", "wedgeEllipseCallout", {1080, 26460}, Tip(), {{4000, 30000}, {25000, 5000}}, kRenderer | kNoText | kStretch, kEllipseGap, nullptr},
        {64, "wave", "wave", {1400, 10800}, Len("adj1", "b1") + FromCentre("adj2", "b2"), {}, 0, nullptr,
         "the curves' control points do not follow adjust 1, and adjust 2 (the slant) is not drawn"},
        {65, "folded corner", "foldedCorner", {18900}, Back("adj", "b1"), {{16000}}, kStretch, nullptr, nullptr},
        {66, "left arrow", "leftArrow", {5400, 5400}, Width("adj1", "b2") + Len("adj2", "b1"),
         {{9000, 3000}}, kStretch, nullptr, nullptr},
        {67, "down arrow", "downArrow", {16200, 5400}, Width("adj1", "b2") + Back("adj2", "b1"),
         {{12000, 8000}}, kStretch, nullptr, nullptr},
        {68, "up arrow", "upArrow", {5400, 5400}, Width("adj1", "b2") + Len("adj2", "b1"),
         {{9000, 3000}}, kStretch, nullptr, nullptr},
        {69, "left-right arrow", "leftRightArrow", {4300, 5400}, Width("adj1", "b2") + Len("adj2", "b1"),
         {{7000, 8000}}, kStretch, nullptr, nullptr},
        {70, "up-down arrow", "upDownArrow", {5400, 4300}, Width("adj1", "b1") + Len("adj2", "b2"),
         {{8000, 7000}}, kStretch, nullptr, nullptr},
        {71, "irregular seal 1", "irregularSeal1", {}, {}, {}, 0, nullptr, nullptr},
        {72, "irregular seal 2", "irregularSeal2", {}, {}, {}, 0, nullptr, nullptr},
        {73, "lightning bolt", "lightningBolt", {}, {}, {}, 0, nullptr, nullptr},
        {74, "heart", "heart", {}, {}, {}, 0,
         "the binary heart's lower sides are straight lines from the bottom point to the lobes and "
         "its notch is shallower (4/40 down); the preset curves the sides and notches deeper",
         nullptr},
        {76, "quad arrow", "quadArrow", {6480, 8640, 4320},
         Width("adj1", "b2") + HalfWidth("adj2", "b1") + Len("adj3", "b3"), {{4000, 9000, 3000}},
         kStretch, nullptr, nullptr},
        {77, "left arrow callout", "leftArrowCallout", {7565, 5400, 5400, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Len("adj3", "b3") + Back("adj4", "b1"),
         {{9000, 4000, 4000, 9000}}, kStretch, nullptr, nullptr},
        {78, "right arrow callout", "rightArrowCallout", {14035, 5400, 16200, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Back("adj3", "b3") + Len("adj4", "b1"),
         {{12000, 4000, 17000, 9000}}, kStretch, nullptr, nullptr},
        {79, "up arrow callout", "upArrowCallout", {7565, 5400, 5400, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Len("adj3", "b3") + Back("adj4", "b1"),
         {{9000, 4000, 4000, 9000}}, kStretch, nullptr, nullptr},
        {80, "down arrow callout", "downArrowCallout", {14035, 5400, 16200, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Back("adj3", "b3") + Len("adj4", "b1"),
         {{12000, 4000, 17000, 9000}}, kStretch, nullptr, nullptr},
        {81, "left-right arrow callout", "leftRightArrowCallout", {5603, 5400, 5400, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Len("adj3", "b3") + Width("adj4", "b1"),
         {{7000, 4000, 3000, 9000}}, kStretch, nullptr, nullptr},
        {82, "up-down arrow callout", "upDownArrowCallout", {5603, 5400, 5400, 8100},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Len("adj3", "b3") + Width("adj4", "b1"),
         {{7000, 4000, 3000, 9000}}, kStretch, nullptr, nullptr},
        {83, "quad arrow callout", "quadArrowCallout", {5603, 7000, 3780, 8800},
         Width("adj1", "b4") + HalfWidth("adj2", "b2") + Len("adj3", "b3") + Width("adj4", "b1"),
         {{6000, 6000, 3000, 9000}}, kStretch, nullptr, nullptr},
        {84, "bevel", "bevel", {2700}, Len("adj", "b1"), {{5000}}, kStretch, nullptr, nullptr},
        {85, "left bracket", "leftBracket", {1800}, Len("adj", "b1"), {{3000}}, kStretch, nullptr, nullptr},
        {86, "right bracket", "rightBracket", {1800}, Len("adj", "b1"), {{3000}}, kStretch, nullptr, nullptr},
        {87, "left brace", "leftBrace", {1800, 10800}, Len("adj1", "b1") + Len("adj2", "b2"),
         {{1200, 8000}}, kStretch, nullptr, nullptr},
        {88, "right brace", "rightBrace", {1800, 10800}, Len("adj1", "b1") + Len("adj2", "b2"),
         {{1200, 8000}}, kStretch, nullptr, nullptr},
        {89, "left-up arrow", "leftUpArrow", {9340, 18500, 6200},
         {{"t1", "*/ b2 2 1"}, {"t2", "+- t1 0 b1"}, {"t3", "+- t2 0 21600"}, {"adj1", "*/ t3 100000 21600"},
          {"t4", "+- 21600 0 b1"}, {"adj2", "*/ t4 50000 21600"}, {"adj3", "*/ b3 100000 21600"}},
         {{8000, 18000, 5000}}, kStretch,
         "the shafts' inner edge lies at adjust 1 + 21600 - adjust 2; it follows adjust 2 and stays "
         "where the default of adjust 1 puts it when adjust 1 moves",
         nullptr},
        {90, "bent-up arrow", "bentUpArrow", {9340, 18500, 7200},
         {{"t1", "*/ b2 2 1"}, {"t2", "+- t1 0 b1"}, {"t3", "+- t2 0 21600"}, {"adj1", "*/ t3 100000 21600"},
          {"t4", "+- 21600 0 b1"}, {"adj2", "*/ t4 50000 21600"}, {"adj3", "*/ b3 100000 21600"}},
         {}, kStretch, nullptr,
         "the shafts' edges depend on adjusts 1 and 2 together; the upright shaft's left edge follows "
         "adjust 2 and the bottom shaft's top adjust 1, each with the other at its default"},
        {91, "bent arrow", "bentArrow", {15100, 2900},
         {{"t1", "*/ b2 2 1"}, {"t2", "+- 12158 0 t1"}, {"adj1", "*/ t2 100000 21600"}, {"adj2", "val 28144"},
          {"t3", "+- 21600 0 b1"}, {"adj3", "*/ t3 100000 21600"}, {"adj4", "val 57532"}},
         {{14000, 2000}}, kStretch, nullptr,
         "the head's height is fixed at 12158 and the bend is a circle of 23/40 of the extent; the "
         "preset's head width and bend radius are held at the values that give them"},
        {92, "24-point star (renderer)", "star24", {2534}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, kStarNote},
        {93, "striped right arrow", "stripedRightArrow", {16200, 5400}, Width("adj1", "b2") + Back("adj2", "b1"),
         {{12000, 8000}}, kStretch, nullptr, nullptr},
        {94, "notched right arrow", "notchedRightArrow", {16200, 5400}, Width("adj1", "b2") + Back("adj2", "b1"),
         {{12000, 8000}}, kStretch,
         "the notch follows formula 6, 0.6 of the head's length; the preset scales it with the "
         "shaft's thickness as well", nullptr},
        {95, "block arc", "blockArc", {180 << 16, 5400},
         {{"adj1", "*/ b1 60000 65536"}, {"adj2", "+- 10800000 0 adj1"}, {"adj3", "*/ b2 100000 21600"}},
         {{135 << 16, 3000}}, kNoText | kKnownUnsetOnly,
         "without adjust 2 the ring is a quarter of each side wide, not of the shorter side",
         "no text rectangle: the host uses the anchor"},
        {96, "smiley face", "smileyFace", {17520}, {}, {}, kStretch, nullptr,
         "the mouth is a three-point arc through the adjusted middle"},
        {97, "vertical scroll", "verticalScroll", {2700}, Len("adj", "b1"), {{3000}}, kStretch, nullptr, kScrollNote},
        {98, "horizontal scroll", "horizontalScroll", {2700}, Len("adj", "b1"), {{3000}}, kStretch, nullptr, kScrollNote},
        {99, "circular arrow", "circularArrow", {-180 << 16, 0, 5400},
         {{"adj1", "*/ b3 100000 21600"}, {"adj2", "val 1200000"}, {"adj3", "val 21599999"},
          {"t4", "*/ b1 60000 65536"}, {"adj4", "+- t4 21600000 0"}, {"adj5", "*/ b3 75000 21600"}},
         {}, kStretch | kNoText,
         "the band runs along the anchor's own ellipse and always ends at 0 degrees: the end angle "
         "(adjust 2) is not followed; the head is sized by the band's thickness (adjust 3), the "
         "preset's by adjusts of its own",
         "no text rectangle: the host uses the anchor"},
        {101, "U-turn arrow", "uturnArrow", {}, {}, {}, kStretch, nullptr,
         "no adjust values: compared with the preset at its own defaults"},
        {102, "curved right arrow (renderer)", "curvedRightArrow", {12960, 19440, 14310}, CurvedArrowBand(), {}, kRenderer | kNoText | kStretch, kCurvedArrowBand, nullptr},
        {103, "curved left arrow", "curvedLeftArrow", {}, CurvedArrowAtDefaults(), {}, kStretch | kNoText, kCurvedArrowRecord, nullptr},
        {104, "curved up arrow", "curvedUpArrow", {}, CurvedArrowAtDefaults(), {}, kStretch | kNoText, kCurvedArrowRecord, nullptr},
        {105, "curved down arrow", "curvedDownArrow", {}, CurvedArrowAtDefaults(), {}, kStretch | kNoText, kCurvedArrowRecord, nullptr},
        {106, "cloud callout", "cloudCallout", {1350, 25920}, Tip(), {{-2000, 24000}}, kStretch,
         "of the eleven short arcs where the bumps overlap only the three deepest are drawn (a "
         "record holds at most three loose objects), and the two larger thought bubbles keep their "
         "default offsets from the tip where the preset spaces them along the way to the cloud",
         "each bump is one Bezier segment"},
        {108, "curved up ribbon", "ellipseRibbon2", {5400, 16200, 2700},
         Width("adj2", "b1") + Back("adj1", "b2") + Len("adj3", "b3"), {{4500, 15600, 3600}}, 0,
         "the arches' control points stay where the default puts them, and the heights that follow "
         "two adjusts in the preset follow one here, so with the handles moved the arches drift",
         "the preset's parabolic arches are drawn as cubic Bezier curves"},
        {110, "flowchart decision", "flowChartDecision", {}, {}, {}, 0, nullptr, nullptr},
        {111, "flowchart data", "flowChartInputOutput", {}, {}, {}, 0, nullptr, nullptr},
        {112, "flowchart predefined process", "flowChartPredefinedProcess", {}, {}, {}, 0, nullptr, nullptr},
        {113, "flowchart internal storage", "flowChartInternalStorage", {}, {}, {}, 0, nullptr, nullptr},
        {114, "flowchart document", "flowChartDocument", {}, {}, {}, 0, nullptr, nullptr},
        {115, "flowchart multidocument", "flowChartMultidocument", {}, {}, {}, 0, nullptr, nullptr},
        {116, "flowchart terminator", "flowChartTerminator", {}, {}, {}, 0, nullptr, nullptr},
        {117, "flowchart preparation", "flowChartPreparation", {}, {}, {}, 0, nullptr, nullptr},
        {118, "flowchart manual input", "flowChartManualInput", {}, {}, {}, 0, nullptr, nullptr},
        {119, "flowchart manual operation", "flowChartManualOperation", {}, {}, {}, 0, nullptr, nullptr},
        {120, "flowchart connector", "flowChartConnector", {}, {}, {}, 0, nullptr, nullptr},
        {121, "flowchart card", "flowChartPunchedCard", {}, {}, {}, 0, nullptr, nullptr},
        {122, "flowchart punched tape", "flowChartPunchedTape", {}, {}, {}, 0, nullptr, nullptr},
        {123, "flowchart summing junction", "flowChartSummingJunction", {}, {}, {}, 0, nullptr, nullptr},
        {124, "flowchart or", "flowChartOr", {}, {}, {}, 0, nullptr, nullptr},
        {125, "flowchart collate", "flowChartCollate", {}, {}, {}, 0, nullptr, nullptr},
        {126, "flowchart sort", "flowChartSort", {}, {}, {}, 0, nullptr, nullptr},
        {127, "flowchart extract", "flowChartExtract", {}, {}, {}, 0, nullptr, nullptr},
        {128, "flowchart merge", "flowChartMerge", {}, {}, {}, 0, nullptr, nullptr},
        {130, "flowchart stored data", "flowChartOnlineStorage", {}, {}, {}, 0, nullptr, nullptr},
        {131, "flowchart sequential access storage", "flowChartMagneticTape", {}, {}, {}, 0, nullptr, nullptr},
        {132, "flowchart magnetic disk", "flowChartMagneticDisk", {}, {}, {}, 0, nullptr, nullptr},
        {133, "flowchart direct access storage", "flowChartMagneticDrum", {}, {}, {}, 0, nullptr, nullptr},
        {134, "flowchart display", "flowChartDisplay", {}, {}, {}, 0, nullptr, nullptr},
        {135, "flowchart delay", "flowChartDelay", {}, {}, {}, 0, nullptr, nullptr},
        {177, "flowchart off-page connector", "flowChartOffpageConnector", {}, {}, {}, 0, nullptr, nullptr},
        {178, "callout with a 90-degree leader", "callout1", {-1800, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {179, "accent callout with a 90-degree leader", "accentCallout1", {-1800, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {180, "border callout with a 90-degree leader", "borderCallout1", {-1800, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {181, "accent border callout with a 90-degree leader", "accentBorderCallout1", {-1800, 24300, -1800, 4050}, Len("adj1", "b4") + Len("adj2", "b3") + Len("adj3", "b2") + Len("adj4", "b1"), {{25000, 30000, 23000, 2000}}, kNoText | kKnownUnsetOnly, kLeaderEscape, nullptr},
        {182, "left-right-up arrow (renderer)", "leftRightUpArrow", {6480, 8640, 6480}, Width("adj1", "b2") + HalfWidth("adj2", "b1") + Len("adj3", "b3"), {}, kRenderer | kNoText | kStretch, nullptr, nullptr},
        {183, "sun (renderer)", "sun", {4320}, Len("adj", "b1"), {}, kRenderer | kNoText | kStretch, nullptr, nullptr},
        {184, "moon", "moon", {10800}, Len("adj", "b1"), {}, kStretch, nullptr, nullptr},
        {185, "bracket pair (renderer)", "bracketPair", {3240}, Len("adj", "b1"), {{2000}}, kRenderer | kNoText, nullptr, nullptr},
        {186, "brace pair (renderer)", "bracePair", {1620}, Len("adj", "b1"), {{1000}}, kRenderer | kNoText, nullptr, nullptr},
        {187, "four-point star (renderer)", "star4", {8100}, HalfWidth("adj", "b1"), {{5400}}, kRenderer | kNoText, nullptr, nullptr},
        {188, "double wave (renderer)", "doubleWave", {2229, 10800}, Len("adj1", "b1") + Slant("adj2", "b2"), {{1400, 9000}, {1400, 12600}}, kRenderer | kNoText | kStretch, nullptr, nullptr},
        {189, "action button frame", "actionButtonBlank", {1350}, {}, {}, 0,
         "the binary frame draws four bevel strips inside its edge; the preset is the plain box",
         nullptr},
        {190, "action button icon: home", "actionButtonHome", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {191, "action button icon: help", "actionButtonHelp", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {192, "action button icon: information", "actionButtonInformation", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {193, "action button icon: forward or next", "actionButtonForwardNext", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {194, "action button icon: back or previous", "actionButtonBackPrevious", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {195, "action button icon: end", "actionButtonEnd", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {196, "action button icon: beginning", "actionButtonBeginning", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {197, "action button icon: return", "actionButtonReturn", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {198, "action button icon: document", "actionButtonDocument", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {199, "action button icon: sound", "actionButtonSound", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {200, "action button icon: movie", "actionButtonMovie", {1350}, {}, {}, kDropFrame | kNoText, nullptr, kIconNote},
        {206, "rectangular wedge callout, tip in section 1", "wedgeRectCallout", {4000, -6000}, Tip(), {{2000, -3000}}, kNoUnset, nullptr, kSectionNote},
        {207, "rectangular wedge callout, tip in section 2", "wedgeRectCallout", {17000, -6000}, Tip(), {{20000, -3000}}, kNoUnset, nullptr, kSectionNote},
        {208, "rectangular wedge callout, tip in section 3", "wedgeRectCallout", {27000, 5000}, Tip(), {{30000, 8000}}, kNoUnset, nullptr, kSectionNote},
        {209, "rectangular wedge callout, tip in section 4", "wedgeRectCallout", {27000, 16000}, Tip(), {{30000, 19000}}, kNoUnset, nullptr, kSectionNote},
        {210, "rectangular wedge callout, tip in section 5", "wedgeRectCallout", {16000, 27000}, Tip(), {{19000, 30000}}, kNoUnset, nullptr, kSectionNote},
        {211, "rectangular wedge callout, tip in section 6", "wedgeRectCallout", {5000, 27000}, Tip(), {{2000, 30000}}, kNoUnset, nullptr, kSectionNote},
        {212, "rectangular wedge callout, tip in section 7", "wedgeRectCallout", {-6000, 16000}, Tip(), {{-3000, 19000}}, kNoUnset, nullptr, kSectionNote},
        {213, "rectangular wedge callout, tip in section 8", "wedgeRectCallout", {-6000, 5000}, Tip(), {{-3000, 8000}}, kNoUnset, nullptr, kSectionNote},
        {214, "rounded wedge callout, tip in section 1", "wedgeRoundRectCallout", {4000, -6000}, Tip(), {{2000, -3000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {215, "rounded wedge callout, tip in section 2", "wedgeRoundRectCallout", {17000, -6000}, Tip(), {{20000, -3000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {216, "rounded wedge callout, tip in section 3", "wedgeRoundRectCallout", {27000, 5000}, Tip(), {{30000, 8000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {217, "rounded wedge callout, tip in section 4", "wedgeRoundRectCallout", {27000, 16000}, Tip(), {{30000, 19000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {218, "rounded wedge callout, tip in section 5", "wedgeRoundRectCallout", {16000, 27000}, Tip(), {{19000, 30000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {219, "rounded wedge callout, tip in section 6", "wedgeRoundRectCallout", {5000, 27000}, Tip(), {{2000, 30000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {220, "rounded wedge callout, tip in section 7", "wedgeRoundRectCallout", {-6000, 16000}, Tip(), {{-3000, 19000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {221, "rounded wedge callout, tip in section 8", "wedgeRoundRectCallout", {-6000, 5000}, Tip(), {{-3000, 8000}}, kNoUnset | kStretch, nullptr, kSectionNote},
        {222, "donut (filled ring)", "donut", {5400}, Len("adj", "b1"), {{2000}}, kStretch, nullptr, nullptr},
    };
    (void)kNot;
    // The reference stays valid for the rest of the run, and callers see the same entries on every
    // call. The table is const, so a caller that wants to change a case has to copy it first. The
    // texts in the entries are pointers to string literals, which nobody frees and which such a
    // copy can go on sharing.
    return cases;
}

} // namespace shapecheck
