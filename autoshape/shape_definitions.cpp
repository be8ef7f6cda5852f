// The built-in shape definitions, one record per shape type in type order, written through the
// compile-time builder. Coordinates are fortieths of the anchor (0 near edge, 40 far edge);
// adjust values are 21600ths of the extent unless a term says otherwise.
#include "autoshape/shape_builder.h"

namespace shapedef {
namespace {

// The anchor's corners and the four-corner outline used by many bodies.
constexpr Pt TL = P(0, 0);
constexpr Pt TR = P(40, 0);
constexpr Pt BR = P(40, 40);
constexpr Pt BL = P(0, 40);

constexpr void Box(Builder &b) { b.Polygon({TL, TR, BR, BL}); }

// ---- basic bodies ------------------------------------------------------------------------------

constexpr void BasicShapes(Builder &b) {
    // 0: the empty definition that every type without a record resolves to.
    b.Begin(0);
    b.End();

    // 3 ellipse. Its text-rectangle words stay unread: the header does not announce them.
    b.Begin(3);
    b.Group();
    b.Ellipse(TL, BR);
    b.UnreadText(P(7, 7), P(33, 33));
    b.End();

    // 4 diamond.
    b.Begin(4);
    b.Group();
    b.Polygon({P(20, 0), P(0, 20), P(20, 40), P(40, 20)});
    b.Text(P(10, 10), P(30, 30));
    b.End();
}

// 5 isosceles triangle: adjust 1 is the apex.
constexpr void IsoscelesTriangle(Builder &b) {
    b.Begin(5);
    b.Group();
    b.Polygon({P(N(1, 20), 0), P(0, 40), BR});
    b.Text(P(NH(1, 10), 20), P(NO(1, 30, 10), 40));
    b.End();
}

// 6 right triangle.
constexpr void RightTriangle(Builder &b) {
    b.Begin(6);
    b.Group();
    b.Polygon({TL, BR, BL});
    b.Text(P(3, 23), P(23, 37));
    b.End();
}

// 7 parallelogram: adjust 1 is the top edge's left end.
constexpr void Parallelogram(Builder &b) {
    b.Begin(7);
    b.Group();
    b.Polygon({P(N(1, 10), 0), TR, P(F(1, 30), 40), BL});
    b.Text(P(8, 8), P(32, 32));
    b.End();
}

// 8 trapezoid, wide at the top: adjust 1 is the inset of the bottom corners.
constexpr void Trapezoid(Builder &b) {
    b.Begin(8);
    b.Group();
    b.Polygon({TL, TR, P(F(1, 30), 40), P(N(1, 10), 40)});
    b.Text(P(7, 0), P(33, 33));
    b.End();
}

// 9 hexagon: adjust 1 is the inset of the top and bottom corners.
constexpr void Hexagon(Builder &b) {
    b.Begin(9);
    b.Group();
    b.Polygon({P(N(1, 10), 0), P(F(1, 30), 0), P(40, 20), P(F(1, 30), 40), P(N(1, 10), 40),
               P(0, 20)});
    b.Text(P(7, 7), P(33, 33));
    b.End();
}

// 10 octagon: adjust 1 is the corners' cut, measured on the shorter side so that the corners
// are cut at 45 degrees on any anchor.
constexpr void Octagon(Builder &b) {
    constexpr Term n = NS(1, 12);
    constexpr Term f = FS(1, 28);
    b.Begin(10);
    b.Group();
    b.Polygon({P(n, 0), P(f, 0), P(40, n), P(40, f), P(f, 40), P(n, 40), P(0, f), P(0, n)});
    b.Text(P(NSH(1, 6), NSH(1, 6)), P(FSH(1, 34), FSH(1, 34)));
    b.End();
}

// 11 plus: adjust 1 is the arms' inset, measured on the shorter side so that the arms are as
// thick across as along on any anchor (the notches stay square).
constexpr void Plus(Builder &b) {
    constexpr Term n = NS(1, 10);
    constexpr Term f = FS(1, 30);
    b.Begin(11);
    b.Group();
    b.Polygon({P(n, 0), P(f, 0), P(f, n), P(40, n), P(40, f), P(f, f), P(f, 40), P(n, 40),
               P(n, f), P(0, f), P(0, n), P(n, n)});
    b.Text(P(n, 0), P(f, 40));
    b.End();
}

// 12 five-point star.
constexpr void Star(Builder &b) {
    b.Begin(12);
    b.Group();
    b.Polygon({P(20, 0), P(25, 15), P(40, 15), P(28, 25), P(32, 40), P(20, 31), P(8, 40),
               P(12, 25), P(0, 15), P(15, 15)});
    b.Text(P(12, 15), P(28, 31));
    b.End();
}

// ---- can, donut, block arc -------------------------------------------------------------------

// 15 home plate: adjust 1 is where the point begins.
constexpr void HomePlate(Builder &b) {
    b.Begin(15);
    b.Group();
    b.Polygon({TL, P(N(1, 30), 0), P(40, 20), P(N(1, 30), 40), BL});
    b.Text(TL, P(NQ(1, 35, 50), 40));
    b.End();
}

// 16 cube: adjust 1 is the depth; the front, the lighter top, the darker side.
constexpr void Cube(Builder &b) {
    constexpr Term n = N(1, 10);
    constexpr Term f = F(1, 30);
    b.Begin(16, 2);
    b.Group(0);
    b.Polygon({P(0, n), P(f, n), P(f, 40), BL});
    b.Group(3);
    b.Polygon({P(0, n), P(n, 0), TR, P(f, n)});
    b.Group(4);
    b.Polygon({P(f, n), TR, P(40, f), P(f, 40)});
    b.Text(P(0, n), P(f, 40));
    b.End();
}

// ---- callout bodies with a tail --------------------------------------------------------------

// The tail's base on the edge of section 1..8 (top left half, top right half, right upper half,
// ... clockwise round the box), in the order the outline passes it.
struct TailBase {
    Pt from;
    Pt to;
};

constexpr TailBase Tail(int section) {
    switch (section) {
    case 1: return {P(7, 0), P(17, 0)};
    case 2: return {P(23, 0), P(33, 0)};
    case 3: return {P(40, 7), P(40, 17)};
    case 4: return {P(40, 23), P(40, 33)};
    case 5: return {P(33, 40), P(23, 40)};
    case 6: return {P(17, 40), P(7, 40)};
    case 7: return {P(0, 33), P(0, 23)};
    default: return {P(0, 17), P(0, 7)};
    }
}

// The edge of a section: 0 top, 1 right, 2 bottom, 3 left.
constexpr int TailEdge(int section) { return (section - 1) / 2; }

// A rectangular body, clockwise from the top-left corner, with its tail toward `tip`.
constexpr void RectCalloutBody(Builder &b, int section, Pt tip) {
    TailBase t = Tail(section);
    int edge = TailEdge(section);
    const Pt corners[4] = {TL, TR, BR, BL};
    Pt outline[7]{};
    int n = 0;
    for (int e = 0; e < 4; ++e) {
        outline[n++] = corners[e];
        if (e == edge) {
            outline[n++] = t.from;
            outline[n++] = tip;
            outline[n++] = t.to;
        }
    }
    b.List(kObjPolygon, outline, n);
}

// A body with rounded corners (corner ellipses 0.3 of the width and height), clockwise, with
// its tail toward `tip`: four corner arcs joined by the edges, the tail on one of them.
constexpr void RoundCalloutBody(Builder &b, int section, Pt tip) {
    TailBase t = Tail(section);
    int edge = TailEdge(section);
    b.ArcCw(TL, P(12, 12), Deg(1800), Deg(900));
    if (edge == 0) b.Polyline({t.from, tip, t.to});
    b.ArcCw(P(28, 0), P(40, 12), Deg(900), Deg(0));
    if (edge == 1) b.Polyline({t.from, tip, t.to});
    b.ArcCw(P(28, 28), BR, Deg(0), Deg(2700));
    if (edge == 2) b.Polyline({t.from, tip, t.to});
    b.ArcCw(P(0, 28), P(12, 40), Deg(2700), Deg(1800));
    if (edge == 3) b.Polyline({t.from, tip, t.to});
}

// The tip of a section's callout: adjusts 1 and 2, defaulting to a point in that section.
constexpr Pt SectionTip(int section) {
    constexpr int x[] = {8, 31, 50, 50, 30, 9, -10, -10};
    constexpr int y[] = {-10, -10, 9, 30, 50, 50, 30, 9};
    return P(N(1, x[section - 1]), N(2, y[section - 1]));
}

// 17 balloon: a rounded body with its tail toward the tip at adjusts 1, 2.
constexpr void Balloon(Builder &b) {
    b.Begin(17);
    b.Group();
    RoundCalloutBody(b, 6, P(N(1, 3), N(2, 48)));
    b.Text(P(2, 2), P(38, 38));
    b.End();
}

// 21 plaque: adjust 1 is the radius of the corners' inward arcs.
constexpr void Plaque(Builder &b) {
    constexpr Term n = N(1, 7);
    constexpr Term f = F(1, 33);
    constexpr Term before = FO(1, -7, 0); // near edge - t
    constexpr Term past = NO(1, 47, 40);  // far edge + t
    b.Begin(21);
    b.Group();
    b.Arc(P(before, before), P(n, n), Deg(2700), Deg(0));
    b.Arc(P(f, before), P(past, n), Deg(1800), Deg(2700));
    b.Arc(P(f, f), P(past, past), Deg(900), Deg(1800));
    b.Arc(P(before, f), P(n, past), Deg(0), Deg(900));
    b.Text(P(5, 5), P(35, 35));
    b.End();
}

// ---- ribbons -----------------------------------------------------------------------------------

// The heights of a ribbon, from the edge where its ends are folded under (the top of the down
// ribbon, the bottom of the up ribbon): the fold (adjust 2), half of it, the curl's middle at
// three quarters of it, the ends' notch half way down the rest, and the band's far edge. The
// notch moves at half the rate of the fold, which no term does; it stays where the default
// puts it.
struct RibbonHeights {
    Term fold, half, curl, notch, base;
    bool up;
};

constexpr RibbonHeights Heights(int type) {
    if (type == 54)
        return {N(2, 35), NQ(2, 37, 50), NO(2, 36, 1), V(23), F(2, 5), true};
    return {N(2, 5), NH(2, 3), NO(2, 4, -1), V(17), F(2, 35), false};
}

// 53 ribbon (its middle hangs down) and 54 ribbon 2 (its middle stands up): adjust 1 is the
// middle's left edge, mirrored for the right, adjust 2 the depth of the fold, measured from the
// top for both. The curls where the middle folds under the ends have radius 1/32 of the width
// and a quarter of the fold; they are drawn as the two chords through their outermost point,
// which stay within 1/100 of the arcs.
constexpr void Ribbon(Builder &b, int type) {
    constexpr Term x2 = N(1, 10), x3 = NO(1, 11, 1), x4 = NO(1, 14, 4), x5 = NO(1, 15, 5);
    constexpr Term x9 = F(1, 30), x8 = FO(1, 29, 39), x7 = FO(1, 26, 36), x6 = FO(1, 25, 35);
    const RibbonHeights h = Heights(type);
    // Plain heights, mirrored for the up ribbon.
    auto Y = [&h](int v) { return V(h.up ? 40 - v : v); };
    b.Begin(type, 2);
    b.Group(0);
    b.Polygon({P(0, Y(0)), P(x4, Y(0)), P(x5, Y(1)), P(x4, h.half), P(x3, h.half), P(x2, h.curl),
               P(x3, h.fold), P(x8, h.fold), P(x9, h.curl), P(x8, h.half), P(x7, h.half),
               P(x6, Y(1)), P(x7, Y(0)), P(40, Y(0)), P(35, h.notch), P(40, h.base),
               P(x9, h.base), P(x9, Y(39)), P(x8, Y(40)), P(x3, Y(40)), P(x2, Y(39)),
               P(x2, h.base), P(0, h.base), P(5, h.notch)});
    // The parts of the middle folded under the ends.
    b.Group(4);
    b.Polygon({P(x5, Y(1)), P(x4, h.half), P(x3, h.half), P(x2, h.curl), P(x3, h.fold),
               P(x5, h.fold)});
    b.Group(4);
    b.Polygon({P(x6, Y(1)), P(x7, h.half), P(x8, h.half), P(x9, h.curl), P(x8, h.fold),
               P(x6, h.fold)});
    // Where the middle passes behind the ends.
    b.Extras();
    b.Line(P(x2, h.base), P(x2, h.curl));
    b.Line(P(x9, h.curl), P(x9, h.base));
    if (h.up) b.Text(P(x2, 0), P(x9, h.fold));
    else b.Text(P(x2, h.fold), P(x9, 40));
    b.End();
}

// 108 curved up ribbon: adjust 1 is the middle's left edge (mirrored for the right), adjust 2
// the height of the middle's lower edge at its ends, adjust 3 the height of the ends' upper
// edge, both measured from the top. The ends are folded under at the bottom. The arched edges
// are Bezier curves whose control points stay where the default puts them. The curved down
// ribbon (107) is drawn as this shape turned by 180 degrees, its heights taken from the bottom.
constexpr void CurvedRibbon(Builder &b) {
    constexpr Term x2 = N(1, 10), x3 = NO(1, 15, 5), x4 = FO(1, 25, 35), x5 = F(1, 30);
    constexpr Term y1 = F(3, 35), y3 = NO(2, 31, 1), y7 = N(2, 30);
    constexpr Term rh = F(2, 10), y5 = FO(2, 6, 36), y6 = NO(3, 1, -4);
    b.Begin(108, 2);
    b.Group(0);
    b.Bezier({BL, P(5, 37), P(10, 36), P(x3, y1)});
    b.Bezier({P(x2, y3), P(17, 30), P(23, 30), P(x5, y3)});
    b.Bezier({P(x4, y1), P(30, 36), P(35, 37), BR});
    b.Polyline({P(35, 23)});
    b.Bezier({P(40, rh), P(37, 8), P(33, 7), P(x5, y5)});
    b.Bezier({P(x5, y6), P(23, 0), P(17, 0), P(x2, y6)});
    b.Bezier({P(x2, y5), P(7, 7), P(3, 8), P(0, rh)});
    b.Polyline({P(5, 23)});
    // The middle's ends, folded behind the ribbon's ends.
    b.Group(4);
    b.Polyline({P(x3, y7), P(x3, y1), P(x2, y3)});
    b.Bezier({P(x2, y3), P(17, 30), P(23, 30), P(x5, y3)});
    b.Polyline({P(x4, y1), P(x4, y7)});
    b.Extras();
    b.Line(P(x2, y5), P(x2, y3));
    b.Line(P(x5, y3), P(x5, y5));
    b.Text(P(x2, y6), P(x5, y7));
    b.End();
}

// 55 chevron: adjust 1 is where the point begins; the notch mirrors it.
constexpr void Chevron(Builder &b) {
    b.Begin(55);
    b.Group();
    b.Polygon({TL, P(N(1, 30), 0), P(40, 20), P(N(1, 30), 40), BL, P(F(1, 10), 20)});
    b.Text(P(F(1, 10), 0), P(N(1, 30), 40));
    b.End();
}

// 56 regular pentagon.
constexpr void Pentagon(Builder &b) {
    b.Begin(56);
    b.Group();
    b.Polygon({P(20, 0), P(40, 15), P(32, 40), P(8, 40), P(0, 15)});
    b.Text(P(8, 9), P(32, 40));
    b.End();
}

// 61 rectangular wedge callout with its tail in the default place (no tip given).
constexpr void WedgeRectCallout(Builder &b) {
    b.Begin(61);
    b.Group();
    RectCalloutBody(b, 6, P(N(1, 3), N(2, 48)));
    b.Text(TL, BR);
    b.End();
}

// 62 rounded wedge callout with its tail in the default place.
constexpr void WedgeRoundCallout(Builder &b) {
    b.Begin(62);
    b.Group();
    RoundCalloutBody(b, 6, P(N(1, 3), N(2, 48)));
    b.Text(P(2, 2), P(38, 38));
    b.End();
}

// 64 wave: adjust 1 is the wave's height; the curves' control points stay where the default
// puts them.
constexpr void Wave(Builder &b) {
    b.Begin(64);
    b.Group();
    b.Bezier({P(0, N(1, 3)), P(13, -6), P(27, 11), P(40, N(1, 3))});
    b.Bezier({P(40, F(1, 37)), P(27, 46), P(13, 29), P(0, F(1, 37))});
    b.Text(P(0, N2(1, 5)), P(40, F2(1, 35)));
    b.End();
}

// 65 folded corner: adjust 1 is where the fold begins on the right and bottom edges.
constexpr void FoldedCorner(Builder &b) {
    constexpr Term fold = N(1, 35);
    constexpr Term flap = NQ(1, 36, 20);
    b.Begin(65, 2);
    b.Group(0);
    b.Polygon({TL, TR, P(40, fold), P(fold, 40), BL});
    b.Group(4);
    b.Polygon({P(fold, 40), P(flap, flap), P(40, fold)});
    b.Text(TL, P(40, fold));
    b.End();
}

// ---- block arrows ----------------------------------------------------------------------------

// 66 left arrow: adjust 1 is the head's right end, adjust 2 the shaft's top edge.
constexpr void LeftArrow(Builder &b) {
    constexpr Term head = N(1, 10);
    b.Begin(66);
    b.Group();
    b.Polygon({P(0, 20), P(head, 0), P(head, N(2, 10)), P(40, N(2, 10)), P(40, F(2, 30)),
               P(head, F(2, 30)), P(head, 40)});
    b.Text(P(NH(1, 5), N(2, 10)), P(40, F(2, 30)));
    b.End();
}

// 67 down arrow: adjust 1 is the head's top, adjust 2 the shaft's left edge.
constexpr void DownArrow(Builder &b) {
    constexpr Term head = N(1, 30);
    b.Begin(67);
    b.Group();
    b.Polygon({P(N(2, 10), 0), P(F(2, 30), 0), P(F(2, 30), head), P(40, head), P(20, 40),
               P(0, head), P(N(2, 10), head)});
    b.Text(P(N(2, 10), 0), P(F(2, 30), NQ(1, 35, 50)));
    b.End();
}

// 68 up arrow: adjust 1 is the head's bottom, adjust 2 the shaft's left edge.
constexpr void UpArrow(Builder &b) {
    constexpr Term head = N(1, 10);
    b.Begin(68);
    b.Group();
    b.Polygon({P(20, 0), P(40, head), P(F(2, 30), head), P(F(2, 30), 40), P(N(2, 10), 40),
               P(N(2, 10), head), P(0, head)});
    b.Text(P(N(2, 10), NH(1, 5)), P(F(2, 30), 40));
    b.End();
}

// 69 left-right arrow: adjust 1 is the left head's right end (mirrored for the right head),
// adjust 2 the shaft's top edge.
constexpr void LeftRightArrow(Builder &b) {
    constexpr Term l = N(1, 8);
    constexpr Term r = F(1, 32);
    constexpr Term top = N(2, 10);
    constexpr Term bottom = F(2, 30);
    b.Begin(69);
    b.Group();
    b.Polygon({P(0, 20), P(l, 0), P(l, top), P(r, top), P(r, 0), P(40, 20), P(r, 40),
               P(r, bottom), P(l, bottom), P(l, 40)});
    b.Text(P(NH(1, 4), top), P(FH(1, 36), bottom));
    b.End();
}

// 70 up-down arrow: adjust 1 is the shaft's left edge, adjust 2 the top head's bottom.
constexpr void UpDownArrow(Builder &b) {
    constexpr Term t = N(2, 8);
    constexpr Term u = F(2, 32);
    constexpr Term l = N(1, 10);
    constexpr Term r = F(1, 30);
    b.Begin(70);
    b.Group();
    b.Polygon({P(20, 0), P(40, t), P(r, t), P(r, u), P(40, u), P(20, 40), P(0, u), P(l, u),
               P(l, t), P(0, t)});
    b.Text(P(l, NH(2, 4)), P(r, FH(2, 36)));
    b.End();
}

// ---- arrow callouts --------------------------------------------------------------------------
// Adjust 1 is the box's edge toward the arrow, adjust 2 the head's outer edge, adjust 3 the
// head's base, adjust 4 the shaft's edge, each a coordinate in 21600ths.

// 77 left arrow callout.
constexpr void LeftArrowCallout(Builder &b) {
    constexpr Term box = N(1, 14), base = N(3, 10);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(77);
    b.Group();
    b.Polygon({P(0, 20), P(base, h1), P(base, s1), P(box, s1), P(box, 0), TR, BR, P(box, 40),
               P(box, s2), P(base, s2), P(base, h2)});
    b.Text(P(box, 0), BR);
    b.End();
}

// 78 right arrow callout.
constexpr void RightArrowCallout(Builder &b) {
    constexpr Term box = N(1, 26), base = N(3, 30);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(78);
    b.Group();
    b.Polygon({TL, P(box, 0), P(box, s1), P(base, s1), P(base, h1), P(40, 20), P(base, h2),
               P(base, s2), P(box, s2), P(box, 40), BL});
    b.Text(TL, P(box, 40));
    b.End();
}

// 79 up arrow callout.
constexpr void UpArrowCallout(Builder &b) {
    constexpr Term box = N(1, 14), base = N(3, 10);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(79);
    b.Group();
    b.Polygon({P(0, box), P(s1, box), P(s1, base), P(h1, base), P(20, 0), P(h2, base),
               P(s2, base), P(s2, box), P(40, box), BR, BL});
    b.Text(P(0, box), BR);
    b.End();
}

// 80 down arrow callout.
constexpr void DownArrowCallout(Builder &b) {
    constexpr Term box = N(1, 26), base = N(3, 30);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(80);
    b.Group();
    b.Polygon({TL, TR, P(40, box), P(s2, box), P(s2, base), P(h2, base), P(20, 40), P(h1, base),
               P(s1, base), P(s1, box), P(0, box)});
    b.Text(TL, P(40, box));
    b.End();
}

// 81 left-right arrow callout: the box's left edge and the left head, mirrored on the right.
constexpr void LeftRightArrowCallout(Builder &b) {
    constexpr Term bx1 = N(1, 10), bx2 = F(1, 30), b1 = N(3, 10), b2 = F(3, 30);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(81);
    b.Group();
    b.Polygon({P(0, 20), P(b1, h1), P(b1, s1), P(bx1, s1), P(bx1, 0), P(bx2, 0), P(bx2, s1),
               P(b2, s1), P(b2, h1), P(40, 20), P(b2, h2), P(b2, s2), P(bx2, s2), P(bx2, 40),
               P(bx1, 40), P(bx1, s2), P(b1, s2), P(b1, h2)});
    b.Text(P(bx1, 0), P(bx2, 40));
    b.End();
}

// 82 up-down arrow callout.
constexpr void UpDownArrowCallout(Builder &b) {
    constexpr Term by1 = N(1, 10), by2 = F(1, 30), b1 = N(3, 10), b2 = F(3, 30);
    constexpr Term h1 = N(2, 10), h2 = F(2, 30), s1 = N(4, 15), s2 = F(4, 25);
    b.Begin(82);
    b.Group();
    b.Polygon({P(20, 0), P(h2, b1), P(s2, b1), P(s2, by1), P(40, by1), P(40, by2), P(s2, by2),
               P(s2, b2), P(h2, b2), P(20, 40), P(h1, b2), P(s1, b2), P(s1, by2), P(0, by2),
               P(0, by1), P(s1, by1), P(s1, b1), P(h1, b1)});
    b.Text(P(0, by1), P(40, by2));
    b.End();
}

// 83 quad arrow callout: the same four adjusts on both axes.
constexpr void QuadArrowCallout(Builder &b) {
    constexpr Term x1 = N(1, 10), x2 = F(1, 30), b1 = N(3, 0), b2 = F(3, 40);
    constexpr Term h1 = N(2, 13), h2 = F(2, 27), s1 = N(4, 16), s2 = F(4, 24);
    constexpr Term n1 = N(3, 7), n2 = F(3, 33);
    (void)b1;
    (void)b2;
    b.Begin(83);
    b.Group();
    b.Polygon({P(0, 20), P(n1, h1), P(n1, s1), P(x1, s1), P(x1, x1), P(s1, x1), P(s1, n1),
               P(h1, n1), P(20, 0), P(h2, n1), P(s2, n1), P(s2, x1), P(x2, x1), P(x2, s1),
               P(n2, s1), P(n2, h1), P(40, 20), P(n2, h2), P(n2, s2), P(x2, s2), P(x2, x2),
               P(s2, x2), P(s2, n2), P(h2, n2), P(20, 40), P(h1, n2), P(s1, n2), P(s1, x2),
               P(x1, x2), P(x1, s2), P(n1, s2), P(n1, h2)});
    b.Text(P(x1, x1), P(x2, x2));
    b.End();
}

// 90 bent-up arrow: adjust 1 is the head's left end (the head spans from it to the right edge,
// its tip half way), adjust 2 the upright shaft's right edge, adjust 3 the head's bottom. The
// shaft is centred under the tip, and the horizontal shaft along the bottom is as thick as the
// upright one: its left edge lies at adjust 1 + 21600 - adjust 2 and its top at
// 43200 + adjust 1 - 2 * adjust 2. Single terms follow one adjust each: the shaft's left edge
// follows adjust 2 and the bottom shaft's top adjust 1, the other held at its default.
constexpr void BentUpArrow(Builder &b) {
    constexpr Term head = N(1, 17), tip = NQ(1, 29, 50), headBottom = N(3, 13);
    constexpr Term right = N(2, 34), left = FU(2, 23, 9340 + 21600);
    constexpr Term barTop = NO(1, 29, 11);
    b.Begin(90);
    b.Group();
    b.Polygon({P(0, barTop), P(left, barTop), P(left, headBottom), P(head, headBottom), P(tip, 0),
               P(40, headBottom), P(right, headBottom), P(right, 40), BL});
    b.Text(P(0, barTop), P(right, 40));
    b.End();
}

// 93 striped right arrow: adjust 1 the head's left end, adjust 2 the shaft's top edge.
constexpr void StripedRightArrow(Builder &b) {
    constexpr Term top = N(2, 10), bottom = F(2, 30), head = N(1, 30);
    b.Begin(93);
    b.Group();
    b.Polygon({P(0, top), P(1, top), P(1, bottom), P(0, bottom)});
    b.Polygon({P(3, top), P(5, top), P(5, bottom), P(3, bottom)});
    b.Polygon({P(6, top), P(head, top), P(head, 0), P(40, 20), P(head, 40), P(head, bottom),
               P(6, bottom)});
    b.Text(P(6, top), P(NQ(1, 35, 50), bottom));
    b.End();
}

// 94 notched right arrow: as the right arrow, with a notch that follows the head's length.
constexpr void NotchedRightArrow(Builder &b) {
    constexpr Term top = N(2, 10), bottom = F(2, 30), head = N(1, 30);
    b.Begin(94);
    b.Group();
    b.Polygon({P(0, top), P(head, top), P(head, 0), P(40, 20), P(head, 40), P(head, bottom),
               P(0, bottom), P(S(6, 5), 20)});
    b.Text(P(S(6, 5), top), P(NQ(1, 35, 50), bottom));
    b.End();
}

// 89 left-up arrow: adjust 1 is the heads' outer edge (each head spans from it to the far
// side), adjust 2 the shafts' outer edge, adjust 3 the heads' length. The shafts' inner edge
// lies at adjust 1 + 21600 - adjust 2; a term follows one adjust only, so it moves with
// adjust 2 from where the default of adjust 1 puts it.
constexpr void LeftUpArrow(Builder &b) {
    constexpr Term head = N(1, 17), tip = NQ(1, 29, 50), length = N(3, 11);
    constexpr Term outer = N(2, 34), inner = FU(2, 23, 9340 + 21600);
    b.Begin(89);
    b.Group();
    b.Polygon({P(0, tip), P(length, head), P(length, inner), P(inner, inner), P(inner, length),
               P(head, length), P(tip, 0), P(40, length), P(outer, length), P(outer, outer),
               P(length, outer), P(length, 40)});
    b.Text(P(NH(3, 6), inner), P(tip, outer));
    b.End();
}

// 91 bent arrow: adjust 1 is the head's left end, adjust 2 the shaft's top edge (at most 6079,
// half the head's fixed height of 12158). The shaft turns down round a circle of 23/40 of the
// extent; its upright part keeps the shaft's thickness through formulas 16 and 17, the inner
// curve's box in x.
constexpr void BentArrow(Builder &b) {
    constexpr Term top = N(2, 5), bottom = FU(2, 17, 12158), head = N(1, 28);
    b.Begin(91);
    b.Group();
    b.Polyline({BL, P(0, NO(2, 28, 23))});
    b.ArcCw(P(0, top), P(46, NO(2, 51, 46)), Deg(1800), Deg(900));
    b.Polyline({P(head, top), P(head, 0), P(40, 11), P(head, 23), P(head, bottom), P(23, bottom)});
    b.Arc(P(S(16, 12), bottom), P(S(17, 34), NO(2, 40, 34)), Deg(900), Deg(1800));
    b.Polyline({P(S(16, 12), 40)});
    b.Text(TL, BR);
    b.End();
}

// 99 circular arrow: a band along the anchor's ellipse from the start angle (adjust 1, 16.16
// degrees clockwise, mirrored onto the left half as for the block arc) clockwise over the top
// to 0 degrees, where the head points down. Adjust 3 is the band's thickness, the inner edge's
// inset from the anchor; the head's base lies across the band's end, reaching a thickness to
// either side of the band's middle, and its tip lies a thickness below. The head's base ends
// follow adjust 3 one for one (the exact offset is one and a half thicknesses). The end angle
// stays at 0: an angle term reads its adjust only in the block arc's mirrored form, which
// cannot express an end of 0 degrees.
constexpr void CircularArrow(Builder &b) {
    constexpr Term inner = N(3, 10), innerFar = F(3, 30);
    b.Begin(99);
    b.Group();
    b.ArcCw(TL, BR, AdjDeg(1, 1800), Deg(0));
    b.Polyline({P(NO(3, 45, 35), 20), P(FH(3, 35), NO(3, 30, 20)), P(FO(3, 25, 35), 20)});
    b.Arc(P(inner, inner), P(innerFar, innerFar), Deg(0), AdjDeg(1, 1800));
    b.End();
}

// 101 U-turn arrow: the shaft rises from the bottom left, turns over the top and comes down to
// the head on the right. It has no adjust values.
constexpr void UturnArrow(Builder &b) {
    b.Begin(101);
    b.Group();
    b.Polyline({BL, P(0, 17)});
    b.ArcCw(TL, P(35, 35), Deg(1800), Deg(0));
    b.Polyline({P(35, 20), P(40, 20), P(30, 30), P(20, 20), P(25, 20), P(25, 17)});
    b.Arc(P(10, 10), P(25, 25), Deg(0), Deg(1800));
    b.Polyline({P(10, 40)});
    b.Text(TL, BR);
    b.End();
}

// ---- scrolls -----------------------------------------------------------------------------------

// A point of the vertical scroll, or of the horizontal one, which is the vertical scroll
// mirrored about the diagonal.
constexpr Pt ScrollPoint(bool across, Term x, Term y) { return across ? P(y, x) : P(x, y); }

// An arc of the ellipse in box (lo, hi) from angle `from` to `to`, counter-clockwise unless cw;
// the mirror turns angles round and reverses the direction.
constexpr void ScrollArc(Builder &b, bool across, Pt lo, Pt hi, int from, int to, bool cw) {
    if (across) {
        lo = P(lo.y, lo.x);
        hi = P(hi.y, hi.x);
        from = (2700 - from + 3600) % 3600;
        to = (2700 - to + 3600) % 3600;
        cw = !cw;
    }
    if (cw) b.ArcCw(lo, hi, Deg(from), Deg(to));
    else b.Arc(lo, hi, Deg(from), Deg(to));
}

// 97 vertical scroll and 98 horizontal scroll: adjust 1 is the roll's thickness r. The sheet
// hangs from a roll across the top, whose end curls at the top left, and rolls up at the bottom
// left. The small curls have radius r/4; no term measures a quarter of an adjust, so their
// boxes keep the default's quarter as a fixed offset from r.
constexpr void Scroll(Builder &b, int type) {
    const bool v = type == 98;
    constexpr Term r = N(1, 5), r2 = NH(1, 3), r15 = NO(1, 8, 3), r2x = N2(1, 10);
    constexpr Term q1 = V(1), q3 = NO(1, 4, -1), q5 = NO(1, 6, 1), q7 = NO(1, 9, 4);
    constexpr Term far = F(1, 35), far2 = FH(1, 37), far2x = F2(1, 30);
    auto Q = [v](Term x, Term y) { return ScrollPoint(v, x, y); };
    b.Begin(type, 2);
    // The sheet.
    b.Group(0);
    ScrollArc(b, v, P(0, far), P(r, 40), 2700, 0, false);
    ScrollArc(b, v, P(q1, far), P(q3, far2), 2700, 900, false);
    b.Polyline({Q(r, far), Q(r, r2)});
    ScrollArc(b, v, P(r, 0), P(r2x, r), 1800, 900, true);
    ScrollArc(b, v, P(far, 0), P(40, r), 900, 2700, true);
    b.Polyline({Q(far, r), Q(far, far2)});
    ScrollArc(b, v, P(far2x, far), P(far, 40), 0, 2700, true);
    // The curl of the top roll's end.
    b.Group(4);
    ScrollArc(b, v, P(r, 0), P(r2x, r), 0, 2700, true);
    ScrollArc(b, v, P(q5, r2), P(q7, r), 2700, 900, true);
    // The curl of the bottom roll.
    b.Group(4);
    ScrollArc(b, v, P(0, far), P(r, 40), 0, 900, true);
    ScrollArc(b, v, P(q1, far), P(q3, far2), 900, 2700, true);
    // The top roll's front edge over its end, the roll's lower edge and the sheet's edge
    // behind the bottom roll.
    b.Extras();
    ScrollArc(b, v, P(r, 0), P(r2x, r), 900, 0, true);
    b.Line(Q(far, r), Q(r15, r));
    b.Line(Q(r, far2), Q(r, far));
    b.Text(Q(r, r), Q(far, far2));
    b.End();
}

// 106 cloud callout: adjusts 1 and 2 are the tip, where the smallest of three thought bubbles
// sits; the other two keep their default offsets from it toward the cloud. The cloud is eleven
// elliptic bumps, one Bezier segment each; of the short arcs that mark where the bumps overlap,
// the three deepest are drawn, as many as a record has loose objects.
constexpr void CloudCallout(Builder &b) {
    auto X = [](int v, int p) { return NO(1, v, p); };
    auto Y = [](int v, int p) { return NO(2, v, p); };
    b.Begin(106);
    b.Group();
    b.Bezier({P(4, 13), P(3, 6), P(8, 1), P(13, 5), P(15, 1), P(18, 0), P(21, 3), P(22, 0),
              P(26, -1), P(28, 2), P(30, -2), P(35, 0), P(35, 5), P(38, 6), P(40, 11), P(39, 14),
              P(42, 19), P(39, 27), P(35, 28), P(35, 34), P(30, 37), P(26, 34), P(25, 41),
              P(18, 42), P(15, 36), P(12, 39), P(7, 38), P(5, 33), P(2, 33), P(-1, 27), P(2, 24),
              P(-1, 21), P(0, 14), P(4, 13)});
    b.Group();
    b.Ellipse(P(X(2, -1), Y(47, -1)), P(X(3, 1), Y(49, 1)));
    b.Ellipse(P(X(2, 0), Y(43, -5)), P(X(7, 4), Y(47, -1)));
    b.Ellipse(P(X(4, 2), Y(37, -11)), P(X(11, 8), Y(43, -5)));
    b.Extras();
    b.ArcCw(P(24, 21), P(35, 35), Deg(703), Deg(3594));
    b.ArcCw(P(0, 13), P(8, 24), Deg(2733), Deg(2468));
    b.ArcCw(P(29, 5), P(39, 18), Deg(3297), Deg(3019));
    b.Text(P(6, 6), P(32, 32));
    b.End();
}

// ---- curved arrows -----------------------------------------------------------------------------
// Types 102 to 105 have a renderer of their own that builds the band from its adjust values;
// their records are never interpreted and hold the same outline at the default adjusts in fixed
// positions. The band is laid out for the curved right arrow, whose left edge bends round two
// ellipses centred on the right edge, and turned or mirrored for the other three.

// A point of the curved right arrow in the frame of `type`: 103 mirrors it left to right, 104
// turns it a quarter turn so that the head points up, 105 mirrors it about the diagonal.
constexpr Pt CurvedFrame(int type, int x, int y) {
    switch (type) {
    case 103: return P(40 - x, y);
    case 104: return P(y, 40 - x);
    case 105: return P(y, x);
    default: return P(x, y);
    }
}

// An arc of the ellipse in box (x1, y1)-(x2, y2) of the right arrow's frame, from angle `from`
// to `to` (tenths, counter-clockwise unless cw), carried into the frame of `type`.
constexpr void CurvedArc(Builder &b, int type, int x1, int y1, int x2, int y2, int from, int to,
                         bool cw) {
    Pt c1 = CurvedFrame(type, x1, y1);
    Pt c2 = CurvedFrame(type, x2, y2);
    Pt lo = P(c1.x.w[0] < c2.x.w[0] ? c1.x : c2.x, c1.y.w[0] < c2.y.w[0] ? c1.y : c2.y);
    Pt hi = P(c1.x.w[0] < c2.x.w[0] ? c2.x : c1.x, c1.y.w[0] < c2.y.w[0] ? c2.y : c1.y);
    int turn = 0, sign = 1;
    if (type == 103) turn = 1800, sign = -1;
    if (type == 104) turn = 900;
    if (type == 105) turn = 2700, sign = -1;
    int a = ((turn + sign * from) % 3600 + 3600) % 3600;
    int e = ((turn + sign * to) % 3600 + 3600) % 3600;
    if ((sign < 0) != cw) b.ArcCw(lo, hi, Deg(a), Deg(e));
    else b.Arc(lo, hi, Deg(a), Deg(e));
}

// The back face (the band's far side, darker), then the front face with the head. In the right
// arrow's frame the upper ellipse fills (0, 4)-(80, 28) and the lower (0, 12)-(80, 36); the head
// stands at x 26 from y 23 to 39 with its tip at (40, 32).
constexpr void CurvedArrow(Builder &b, int type) {
    auto Q = [type](int x, int y) { return CurvedFrame(type, x, y); };
    b.Begin(type, 2);
    b.Group(4);
    CurvedArc(b, type, 0, 4, 80, 28, 900, 1800, false);
    CurvedArc(b, type, 0, 12, 80, 36, 1800, 900, true);
    b.Group(0);
    CurvedArc(b, type, 0, 12, 80, 36, 1800, 2188, false);
    b.Polyline({Q(26, 39), Q(40, 32), Q(26, 23), Q(26, 27)});
    CurvedArc(b, type, 0, 4, 80, 28, 2188, 1800, true);
    b.End();
}

// 102 curved right, 103 curved left, 104 curved up and 105 curved down arrow.
constexpr void CurvedArrows(Builder &b) {
    for (int type = 102; type <= 105; ++type) CurvedArrow(b, type);
}

// ---- seals, lightning bolt, heart ------------------------------------------------------------

// 71 irregular seal 1 (explosion).
constexpr void IrregularSeal1(Builder &b) {
    b.Begin(71);
    b.Group();
    b.Polygon({P(20, 11), P(27, 0), P(26, 10), P(34, 8), P(31, 14), P(39, 15), P(33, 19),
               P(40, 25), P(31, 24), P(34, 34), P(26, 27), P(25, 37), P(20, 28), P(16, 40),
               P(14, 29), P(9, 33), P(10, 26), P(0, 27), P(7, 22), P(0, 16), P(9, 14), P(1, 4),
               P(14, 12), P(15, 4)});
    b.Text(P(9, 12), P(31, 26));
    b.End();
}

// 72 irregular seal 2.
constexpr void IrregularSeal2(Builder &b) {
    b.Begin(72);
    b.Group();
    b.Polygon({P(21, 8), P(27, 0), P(27, 11), P(33, 6), P(30, 12), P(40, 12), P(32, 17),
               P(34, 21), P(30, 23), P(35, 29), P(27, 27), P(28, 32), P(23, 30), P(22, 35),
               P(18, 32), P(16, 37), P(14, 34), P(9, 40), P(9, 34), P(2, 33), P(6, 29),
               P(0, 24), P(7, 22), P(2, 15), P(10, 15), P(8, 7), P(16, 12), P(18, 4)});
    b.Text(P(10, 12), P(27, 30));
    b.End();
}

// 73 lightning bolt.
constexpr void LightningBolt(Builder &b) {
    b.Begin(73);
    b.Group();
    b.Polygon({P(16, 0), P(24, 11), P(20, 13), P(31, 22), P(27, 24), BR, P(19, 28), P(23, 26),
               P(9, 18), P(14, 16), P(0, 7)});
    b.Text(P(16, 14), P(26, 26));
    b.End();
}

// 74 heart: straight sides from the bottom point up to the lobes, which bulge just to the
// box's edges and meet at a shallow notch at the top.
constexpr void Heart(Builder &b) {
    b.Begin(74);
    b.Group();
    b.Bezier({P(20, 40), P(14, 31), P(7, 22), P(1, 13), P(-2, 8), P(4, 0), P(11, 0), P(16, 0),
              P(19, 2), P(20, 4), P(21, 2), P(24, 0), P(29, 0), P(36, 0), P(42, 8), P(39, 13),
              P(33, 22), P(26, 31), P(20, 40)});
    b.Text(P(7, 10), P(33, 27));
    b.End();
}

// 76 quad arrow: adjust 1 is the heads' outer edge, adjust 2 the shafts' edge, adjust 3 the
// heads' length, each measured in from the anchor's edges.
constexpr void QuadArrow(Builder &b) {
    constexpr Term h1 = N(1, 12), h2 = F(1, 28);
    constexpr Term s1 = N(2, 16), s2 = F(2, 24);
    constexpr Term l1 = N(3, 8), l2 = F(3, 32);
    b.Begin(76);
    b.Group();
    b.Polygon({P(0, 20), P(l1, h1), P(l1, s1), P(s1, s1), P(s1, l1), P(h1, l1), P(20, 0),
               P(h2, l1), P(s2, l1), P(s2, s1), P(l2, s1), P(l2, h1), P(40, 20), P(l2, h2),
               P(l2, s2), P(s2, s2), P(s2, l2), P(h2, l2), P(20, 40), P(h1, l2), P(s1, l2),
               P(s1, s2), P(l1, s2), P(l1, h2)});
    b.Text(P(NH(3, 4), s1), P(FH(3, 36), s2));
    b.End();
}

// 22 can: adjust 1 is the lid's height in 21600ths of the height (default a quarter).
constexpr void Can(Builder &b) {
    b.Begin(22, 2);
    b.Group(0);
    b.Line(P(0, NH(1, 5)), P(0, FH(1, 35)));
    b.Arc(P(0, F(1, 30)), BR, Deg(1800), Deg(0));
    b.Line(P(40, FH(1, 35)), P(40, NH(1, 5)));
    b.Group(3);
    b.Ellipse(TL, P(40, N(1, 10)));
    b.Text(P(0, N(1, 10)), P(40, 35));
    b.End();
}

// 23 donut outlines, and 222 the filled ring: adjust 1 is the ring's width.
constexpr void DonutOutlines(Builder &b) {
    b.Begin(23);
    b.Group();
    b.Ellipse(TL, BR);
    b.Group();
    b.CentredEllipse(P(20, 20), P(20, N(1, 10)), P(N(1, 10), 20));
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

constexpr void DonutRing(Builder &b) {
    b.Begin(222);
    b.Group();
    b.Ellipse(TL, BR);
    b.CentredEllipse(P(20, 20), P(20, N(1, 10)), P(N(1, 10), 20));
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// 95 block arc: adjust 1 the start angle (16.16 degrees, clockwise), mirrored for the end;
// adjust 2 the ring's width in 21600ths of the shorter side.
constexpr void BlockArc(Builder &b) {
    b.Begin(95);
    b.Group();
    b.ArcCw(TL, BR, AdjDeg(1, 1800), AdjDeg(1, 0));
    b.Arc(P(NS(2, 10), NS(2, 10)), P(FS(2, 30), FS(2, 30)), AdjDeg(1, 0), AdjDeg(1, 1800));
    b.End();
}

// ---- arrows ----------------------------------------------------------------------------------

// 13 right arrow: adjust 1 the head's left end, adjust 2 the shaft's top edge.
constexpr void RightArrow(Builder &b) {
    b.Begin(13);
    b.Group();
    b.Polygon({P(0, N(2, 10)), P(N(1, 30), N(2, 10)), P(N(1, 30), 0), P(40, 20), P(N(1, 30), 40),
               P(N(1, 30), F(2, 30)), P(0, F(2, 30))});
    b.Text(P(0, N(2, 10)), P(S24(20, 1), F(2, 30)));
    b.End();
}

// ---- callouts --------------------------------------------------------------------------------

// 44 accent callout 1: the box without outline; the leader from its tip (adjusts 1, 2) to the
// box (adjusts 3, 4); the accent bar at the leader's box end.
constexpr void AccentCallout1(Builder &b) {
    b.Begin(44);
    b.Group(0, true);
    Box(b);
    b.Extras();
    b.Line(P(N(1, kTermBeforeNear), N(2, 45)), P(N(3, kTermBeforeNear), N(4, 7)));
    b.Line(P(S20(kTermBeforeNear, 3), 0), P(S20(kTermBeforeNear, 3), 40));
    b.End();
}

// 84 bevel: adjust 1 is the bevel's width; the face, then the top, left, bottom and right
// bevels, each with its shade.
constexpr void Bevel(Builder &b) {
    constexpr Pt a = P(N(1, 5), N(1, 5));
    constexpr Pt c = P(F(1, 35), N(1, 5));
    constexpr Pt d = P(F(1, 35), F(1, 35));
    constexpr Pt e = P(N(1, 5), F(1, 35));
    b.Begin(84, 2);
    b.Group(0);
    b.Polygon({a, c, d, e});
    b.Group(3);
    b.Polygon({TL, TR, c, a});
    b.Group(1);
    b.Polygon({TL, a, e, BL});
    b.Group(4);
    b.Polygon({BL, e, d, BR});
    b.Group(2);
    b.Polygon({TR, BR, d, c});
    b.Text(a, d);
    b.End();
}

// 85 left bracket: adjust 1 is the height of the end curves.
constexpr void LeftBracket(Builder &b) {
    b.Begin(85);
    b.Group();
    b.ArcCw(P(0, F2(1, 33)), P(80, 40), Deg(2700), Deg(1800));
    b.ArcCw(TL, P(80, N2(1, 7)), Deg(1800), Deg(900));
    b.Text(P(12, 1), P(40, 39));
    b.End();
}

// 86 right bracket.
constexpr void RightBracket(Builder &b) {
    b.Begin(86);
    b.Group();
    b.ArcCw(P(-40, 0), P(40, N2(1, 7)), Deg(900), Deg(0));
    b.ArcCw(P(-40, F2(1, 33)), BR, Deg(0), Deg(2700));
    b.Text(P(0, 1), P(28, 39));
    b.End();
}

// 87 left brace: adjust 1 is the curls' height, adjust 2 the height of the tip; the curls
// beside the tip follow both (formulas 10 and 11).
constexpr void LeftBrace(Builder &b) {
    constexpr Term tip = N(2, 20);
    b.Begin(87);
    b.Group();
    b.ArcCw(P(20, F2(1, 33)), P(60, 40), Deg(2700), Deg(1800));
    b.Arc(P(-20, tip), P(20, S(11, 27)), Deg(0), Deg(900));
    b.Arc(P(-20, S(10, 13)), P(20, tip), Deg(2700), Deg(0));
    b.ArcCw(P(20, 0), P(60, N2(1, 7)), Deg(1800), Deg(900));
    b.Text(P(26, 1), P(40, 39));
    b.End();
}

// 88 right brace.
constexpr void RightBrace(Builder &b) {
    constexpr Term tip = N(2, 20);
    b.Begin(88);
    b.Group();
    b.ArcCw(P(-20, 0), P(20, N2(1, 7)), Deg(900), Deg(0));
    b.Arc(P(20, S(10, 13)), P(60, tip), Deg(1800), Deg(2700));
    b.Arc(P(20, tip), P(60, S(11, 27)), Deg(900), Deg(1800));
    b.ArcCw(P(-20, F2(1, 33)), P(20, 40), Deg(0), Deg(2700));
    b.Text(P(0, 1), P(14, 39));
    b.End();
}

// 96 smiley face: adjust 1 is the height of the mouth's middle.
constexpr void SmileyFace(Builder &b) {
    b.Begin(96, 2);
    b.Group(0);
    b.Ellipse(TL, BR);
    b.Group(4);
    b.Ellipse(P(12, 12), P(16, 16));
    b.Ellipse(P(24, 12), P(28, 16));
    b.Group(0);
    b.ThreePointArc(P(9, 29), P(20, N(1, 32)), P(31, 29));
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// ---- flowchart shapes ------------------------------------------------------------------------

// 110 decision.
constexpr void FlowDecision(Builder &b) {
    b.Begin(110);
    b.Group();
    b.Polygon({P(0, 20), P(20, 0), P(40, 20), P(20, 40)});
    b.Text(P(10, 10), P(30, 30));
    b.End();
}

// 111 data.
constexpr void FlowData(Builder &b) {
    b.Begin(111);
    b.Group();
    b.Polygon({P(8, 0), TR, P(32, 40), BL});
    b.Text(P(8, 0), P(32, 40));
    b.End();
}

// 112 predefined process: the box and its two inner side lines.
constexpr void FlowPredefinedProcess(Builder &b) {
    b.Begin(112);
    b.Group();
    Box(b);
    b.Extras();
    b.Line(P(5, 0), P(5, 40));
    b.Line(P(35, 0), P(35, 40));
    b.Text(P(5, 0), P(35, 40));
    b.End();
}

// 113 internal storage.
constexpr void FlowInternalStorage(Builder &b) {
    b.Begin(113);
    b.Group();
    Box(b);
    b.Extras();
    b.Line(P(5, 0), P(5, 40));
    b.Line(P(0, 5), P(40, 5));
    b.Text(P(5, 5), BR);
    b.End();
}

// 114 document: a page with a wavy bottom edge.
constexpr void FlowDocument(Builder &b) {
    b.Begin(114);
    b.Group();
    b.Polyline({TL, TR, P(40, 32)});
    b.Bezier({P(40, 32), P(20, 32), P(20, 44), P(0, 37)});
    b.Text(TL, P(40, 32));
    b.End();
}

// 115 multidocument: the back page, the middle page, then the front document.
constexpr void FlowMultidocument(Builder &b) {
    b.Begin(115);
    b.Group();
    b.Polygon({P(6, 0), TR, P(40, 27), P(37, 27), P(37, 3), P(6, 3)});
    b.Group();
    b.Polygon({P(3, 3), P(37, 3), P(37, 30), P(34, 30), P(34, 7), P(3, 7)});
    b.Group();
    b.Polyline({P(0, 7), P(34, 7), P(34, 33)});
    b.Bezier({P(34, 33), P(17, 33), P(17, 44), P(0, 38)});
    b.Text(P(0, 7), P(34, 38));
    b.End();
}

// 116 terminator.
constexpr void FlowTerminator(Builder &b) {
    b.Begin(116);
    b.Group();
    b.ArcCw(P(27, 0), BR, Deg(900), Deg(2700));
    b.ArcCw(TL, P(13, 40), Deg(2700), Deg(900));
    b.Text(P(2, 6), P(38, 34));
    b.End();
}

// 117 preparation.
constexpr void FlowPreparation(Builder &b) {
    b.Begin(117);
    b.Group();
    b.Polygon({P(0, 20), P(8, 0), P(32, 0), P(40, 20), P(32, 40), P(8, 40)});
    b.Text(P(8, 0), P(32, 40));
    b.End();
}

// 118 manual input.
constexpr void FlowManualInput(Builder &b) {
    b.Begin(118);
    b.Group();
    b.Polygon({P(0, 8), TR, BR, BL});
    b.Text(P(0, 8), BR);
    b.End();
}

// 119 manual operation.
constexpr void FlowManualOperation(Builder &b) {
    b.Begin(119);
    b.Group();
    b.Polygon({TL, TR, P(32, 40), P(8, 40)});
    b.Text(P(8, 0), P(32, 40));
    b.End();
}

// 120 connector.
constexpr void FlowConnector(Builder &b) {
    b.Begin(120);
    b.Group();
    b.Ellipse(TL, BR);
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// 121 card.
constexpr void FlowCard(Builder &b) {
    b.Begin(121);
    b.Group();
    b.Polygon({P(0, 8), P(8, 0), TR, BR, BL});
    b.Text(P(0, 8), BR);
    b.End();
}

// 122 punched tape.
constexpr void FlowPunchedTape(Builder &b) {
    b.Begin(122);
    b.Group();
    b.Arc(TL, P(20, 8), Deg(1800), Deg(0));
    b.ArcCw(P(20, 0), P(40, 8), Deg(1800), Deg(0));
    b.Arc(P(20, 32), BR, Deg(0), Deg(1800));
    b.ArcCw(P(0, 32), P(20, 40), Deg(0), Deg(1800));
    b.Text(P(0, 8), P(40, 32));
    b.End();
}

// 123 summing junction: the circle and its two diagonals.
constexpr void FlowSummingJunction(Builder &b) {
    b.Begin(123);
    b.Group();
    b.Ellipse(TL, BR);
    b.Extras();
    b.Line(P(6, 6), P(34, 34));
    b.Line(P(34, 6), P(6, 34));
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// 124 or: the circle and its cross.
constexpr void FlowOr(Builder &b) {
    b.Begin(124);
    b.Group();
    b.Ellipse(TL, BR);
    b.Extras();
    b.Line(P(20, 0), P(20, 40));
    b.Line(P(0, 20), P(40, 20));
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// 125 collate.
constexpr void FlowCollate(Builder &b) {
    b.Begin(125);
    b.Group();
    b.Polygon({TL, TR, P(20, 20), BR, BL, P(20, 20)});
    b.Text(P(10, 10), P(30, 30));
    b.End();
}

// 126 sort.
constexpr void FlowSort(Builder &b) {
    b.Begin(126);
    b.Group();
    b.Polygon({P(0, 20), P(20, 0), P(40, 20), P(20, 40)});
    b.Extras();
    b.Line(P(0, 20), P(40, 20));
    b.Text(P(10, 10), P(30, 30));
    b.End();
}

// 127 extract.
constexpr void FlowExtract(Builder &b) {
    b.Begin(127);
    b.Group();
    b.Polygon({BL, P(20, 0), BR});
    b.Text(P(10, 20), P(30, 40));
    b.End();
}

// 128 merge.
constexpr void FlowMerge(Builder &b) {
    b.Begin(128);
    b.Group();
    b.Polygon({TL, TR, P(20, 40)});
    b.Text(P(10, 0), P(30, 20));
    b.End();
}

// 130 stored data.
constexpr void FlowStoredData(Builder &b) {
    b.Begin(130);
    b.Group();
    b.Polyline({P(7, 0), TR});
    b.Arc(P(33, 0), P(47, 40), Deg(900), Deg(2700));
    b.Polyline({BR, P(7, 40)});
    b.ArcCw(TL, P(13, 40), Deg(2700), Deg(900));
    b.Text(P(7, 0), P(33, 40));
    b.End();
}

// 131 sequential access storage.
constexpr void FlowSequentialAccess(Builder &b) {
    b.Begin(131);
    b.Group();
    b.ArcTo(TL, BR, P(34, 34), P(20, 40));
    b.Polyline({BR, P(40, 34)});
    b.Text(P(6, 6), P(34, 34));
    b.End();
}

// 132 magnetic disk: the body, then the top ellipse's front edge.
constexpr void FlowMagneticDisk(Builder &b) {
    b.Begin(132);
    b.Group();
    b.ArcCw(TL, P(40, 13), Deg(1800), Deg(0));
    b.ArcCw(P(0, 27), BR, Deg(0), Deg(1800));
    b.Polyline({P(0, 7)});
    b.Group();
    b.ArcCw(TL, P(40, 13), Deg(0), Deg(1800));
    b.Text(P(0, 13), P(40, 33));
    b.End();
}

// 133 direct access storage: the body, then the right ellipse's front edge.
constexpr void FlowDirectAccess(Builder &b) {
    b.Begin(133);
    b.Group();
    b.ArcCw(P(27, 0), BR, Deg(900), Deg(2700));
    b.ArcCw(TL, P(13, 40), Deg(2700), Deg(900));
    b.Polyline({P(33, 0)});
    b.Group();
    b.ArcCw(P(27, 0), BR, Deg(2700), Deg(900));
    b.Text(P(7, 0), P(27, 40));
    b.End();
}

// 134 display.
constexpr void FlowDisplay(Builder &b) {
    b.Begin(134);
    b.Group();
    b.Polyline({P(0, 20), P(7, 0), P(33, 0)});
    b.ArcCw(P(27, 0), BR, Deg(900), Deg(2700));
    b.Polyline({P(33, 40), P(7, 40)});
    b.Text(P(7, 0), P(33, 40));
    b.End();
}

// 135 delay.
constexpr void FlowDelay(Builder &b) {
    b.Begin(135);
    b.Group();
    b.Polyline({TL, P(20, 0)});
    b.ArcCw(TL, BR, Deg(900), Deg(2700));
    b.Polyline({P(20, 40), BL});
    b.Text(P(0, 6), P(34, 34));
    b.End();
}

// 177 off-page connector.
constexpr void FlowOffPageConnector(Builder &b) {
    b.Begin(177);
    b.Group();
    b.Polygon({TL, TR, P(40, 32), P(20, 40), P(0, 32)});
    b.Text(TL, P(40, 32));
    b.End();
}

// 184 moon: adjust 1 is the inner edge's deepest point.
constexpr void Moon(Builder &b) {
    b.Begin(184);
    b.Group();
    b.ArcCw(TL, P(80, 40), Deg(2700), Deg(900));
    b.ArcTo(P(N(1, 20), -5), P(120, 45), P(40, 0), P(40, 40));
    b.Text(P(6, 10), P(N(1, 20), 30));
    b.End();
}

// ---- connectors ------------------------------------------------------------------------------

// 33 bent connector with two segments.
constexpr void BentConnector2(Builder &b) {
    b.Begin(33);
    b.Group();
    b.Polyline({TL, TR, BR});
    b.Text(TL, BR);
    b.End();
}

// 34 bent connector with three segments: adjust 1 is the middle segment's x.
constexpr void BentConnector3(Builder &b) {
    b.Begin(34);
    b.Group();
    b.Polyline({TL, P(N(1, 20), 0), P(N(1, 20), 40), BR});
    b.Text(TL, BR);
    b.End();
}

// 35 bent connector with four segments: adjust 1 the first turn's x, adjust 2 the middle y.
constexpr void BentConnector4(Builder &b) {
    b.Begin(35);
    b.Group();
    b.Polyline({TL, P(N(1, 20), 0), P(N(1, 20), N(2, 20)), P(40, N(2, 20)), BR});
    b.Text(TL, BR);
    b.End();
}

// 36 bent connector with five segments: adjusts 1 and 3 the turns' x, adjust 2 the middle y.
constexpr void BentConnector5(Builder &b) {
    b.Begin(36);
    b.Group();
    b.Polyline({TL, P(N(1, 20), 0), P(N(1, 20), N(2, 20)), P(N(3, 20), N(2, 20)),
                P(N(3, 20), 40), BR});
    b.Text(TL, BR);
    b.End();
}

// ---- line callouts -----------------------------------------------------------------------------

// The leader of a line callout with 1 to 3 segments: from the tip (adjusts 1, 2) toward the
// box, each point an adjust pair; without adjusts the ends stand just left of the box.
constexpr Pt LeaderPoint(int pair, int defaultY) {
    return P(N(2 * pair - 1, kTermBeforeNear), N(2 * pair, defaultY));
}

// kind: 0 plain, 1 accent bar, 2 border, 3 accent bar and border.
constexpr void LineCallout(Builder &b, int type, int segments, int kind) {
    constexpr int defaultY[3][4] = {{45, 7, 0, 0}, {45, 7, 7, 0}, {45, 40, 7, 7}};
    const int *y = defaultY[segments - 1];
    bool accent = kind == 1 || kind == 3;
    bool border = kind >= 2;
    b.Begin(type);
    b.Group(0, !border);
    Box(b);
    b.Extras();
    if (segments == 1) b.Line(LeaderPoint(1, y[0]), LeaderPoint(2, y[1]));
    if (segments == 2) b.Polyline({LeaderPoint(1, y[0]), LeaderPoint(2, y[1]), LeaderPoint(3, y[2])});
    if (segments == 3)
        b.Polyline({LeaderPoint(1, y[0]), LeaderPoint(2, y[1]), LeaderPoint(3, y[2]),
                    LeaderPoint(4, y[3])});
    if (accent) {
        // The accent bar stands at the leader's box end.
        int k = 2 * segments + 1;
        b.Line(P(S20(kTermBeforeNear, k), 0), P(S20(kTermBeforeNear, k), 40));
    }
    b.End();
}

// 41 to 43 callouts, 45 and 46 accent callouts, 47 to 49 border callouts, 50 to 52 accent
// border callouts, with one to three leader segments.
constexpr void Callout1(Builder &b) { LineCallout(b, 41, 1, 0); }
constexpr void Callout2(Builder &b) { LineCallout(b, 42, 2, 0); }
constexpr void Callout3(Builder &b) { LineCallout(b, 43, 3, 0); }
constexpr void AccentCallout2(Builder &b) { LineCallout(b, 45, 2, 1); }
constexpr void AccentCallout3(Builder &b) { LineCallout(b, 46, 3, 1); }
constexpr void BorderCallout1(Builder &b) { LineCallout(b, 47, 1, 2); }
constexpr void BorderCallout2(Builder &b) { LineCallout(b, 48, 2, 2); }
constexpr void BorderCallout3(Builder &b) { LineCallout(b, 49, 3, 2); }
constexpr void AccentBorderCallout1(Builder &b) { LineCallout(b, 50, 1, 3); }
constexpr void AccentBorderCallout2(Builder &b) { LineCallout(b, 51, 2, 3); }
constexpr void AccentBorderCallout3(Builder &b) { LineCallout(b, 52, 3, 3); }

// 178 to 181: callouts whose leader is one segment, by default straight down the left side.
constexpr void Callout90(Builder &b) { LineCallout(b, 178, 1, 0); }
constexpr void AccentCallout90(Builder &b) { LineCallout(b, 179, 1, 1); }
constexpr void BorderCallout90(Builder &b) { LineCallout(b, 180, 1, 2); }
constexpr void AccentBorderCallout90(Builder &b) { LineCallout(b, 181, 1, 3); }

// 206 to 213 rectangular and 214 to 221 rounded wedge callouts, by the section of the tip.
constexpr void WedgeSections(Builder &b) {
    for (int section = 1; section <= 8; ++section) {
        b.Begin(205 + section);
        b.Group();
        RectCalloutBody(b, section, SectionTip(section));
        b.Text(TL, BR);
        b.End();
    }
    for (int section = 1; section <= 8; ++section) {
        b.Begin(213 + section);
        b.Group();
        RoundCalloutBody(b, section, SectionTip(section));
        b.Text(P(2, 2), P(38, 38));
        b.End();
    }
}

// ---- action buttons ----------------------------------------------------------------------------

// 189 action button frame: the face, then the left, top, right and bottom bevels, each with
// its shade. Adjust 1 is the bevel in 21600ths of the shorter side.
constexpr void ActionButtonFrame(Builder &b) {
    constexpr Pt il = P(NS(1, 2), NS(1, 2));
    constexpr Pt ir = P(FS(1, 38), NS(1, 2));
    constexpr Pt jr = P(FS(1, 38), FS(1, 38));
    constexpr Pt jl = P(NS(1, 2), FS(1, 38));
    b.Begin(189, 2);
    b.Group(0);
    Box(b);
    b.Group(1);
    b.Polygon({TL, il, jl, BL});
    b.Group(3);
    b.Polygon({TL, TR, ir, il});
    b.Group(2);
    b.Polygon({TR, BR, jr, ir});
    b.Group(4);
    b.Polygon({BL, jl, jr, BR});
    b.End();
}

// ---- action button icons ----------------------------------------------------------------------
// Types 190 to 200 hold the icons alone: the renderer draws the frame of type 189 first, then
// the icon inside the anchor less the bevel. Every coordinate is formula 9, fortieths of the
// square of the shorter side centred in the anchor, so that an icon keeps its proportions on a
// button of any shape. The icon is dark (shade 2), its secondary parts a little lighter
// (shade 4).

// 190 home: the house, then its chimney, walls, roof and door.
constexpr void ActionButtonHome(Builder &b) {
    b.Begin(190, 2);
    b.Group(2);
    b.Polygon({I(20, 5), I(26, 11), I(26, 7), I(29, 7), I(29, 14), I(35, 20), I(31, 20),
               I(31, 35), I(9, 35), I(9, 20), I(5, 20)});
    b.Group(4);
    b.Polygon({I(29, 14), I(29, 7), I(26, 7), I(26, 11)});
    b.Group(4);
    b.Polygon({I(9, 20), I(9, 35), I(18, 35), I(18, 28), I(22, 28), I(22, 35), I(31, 35),
               I(31, 20)});
    b.Group(2);
    b.Polygon({I(20, 5), I(5, 20), I(35, 20)});
    b.Group(2);
    b.Polygon({I(18, 28), I(22, 28), I(22, 35), I(18, 35)});
    b.End();
}

// 191 help: a question mark, its hook drawn with arcs of the ellipses that make up its curl, and
// the dot below it.
constexpr void ActionButtonHelp(Builder &b) {
    b.Begin(191, 2);
    b.Group(2);
    b.ArcCw(I(11, 5), I(29, 22), Deg(1800), Deg(0));
    b.ArcCw(I(20, 7), I(29, 20), Deg(0), Deg(2700));
    b.Arc(I(22, 20), I(27, 26), Deg(900), Deg(1800));
    b.Polyline({I(22, 27), I(18, 27), I(18, 23)});
    b.ArcCw(I(18, 17), I(26, 29), Deg(1800), Deg(900));
    b.Arc(I(20, 10), I(24, 17), Deg(2700), Deg(0));
    b.Arc(I(16, 9), I(24, 18), Deg(0), Deg(1800));
    b.Group(2);
    b.Ellipse(I(17, 29), I(23, 35));
    b.End();
}

// 192 information: a dark disc with a light dotted i.
constexpr void ActionButtonInformation(Builder &b) {
    b.Begin(192, 2);
    b.Group(2);
    b.Ellipse(I(5, 5), I(35, 35));
    b.Group(1);
    b.Ellipse(I(17, 6), I(23, 12));
    b.Group(1);
    b.Polygon({I(14, 14), I(23, 14), I(23, 29), I(26, 29), I(26, 31), I(14, 31), I(14, 29),
               I(17, 29), I(17, 16), I(14, 16)});
    b.End();
}

// 193 forward or next, 194 back or previous: a triangle pointing right or left.
constexpr void ActionButtonForwardNext(Builder &b) {
    b.Begin(193, 2);
    b.Group(2);
    b.Polygon({I(35, 20), I(5, 5), I(5, 35)});
    b.End();
}

constexpr void ActionButtonBackPrevious(Builder &b) {
    b.Begin(194, 2);
    b.Group(2);
    b.Polygon({I(5, 20), I(35, 5), I(35, 35)});
    b.End();
}

// 195 end, 196 beginning: the triangle against a bar.
constexpr void ActionButtonEnd(Builder &b) {
    b.Begin(195, 2);
    b.Group(2);
    b.Polygon({I(27, 20), I(5, 5), I(5, 35)});
    b.Group(2);
    b.Polygon({I(31, 5), I(35, 5), I(35, 35), I(31, 35)});
    b.End();
}

constexpr void ActionButtonBeginning(Builder &b) {
    b.Begin(196, 2);
    b.Group(2);
    b.Polygon({I(13, 20), I(35, 5), I(35, 35)});
    b.Group(2);
    b.Polygon({I(9, 5), I(5, 5), I(5, 35), I(9, 35)});
    b.End();
}

// 197 return: a U-turn arrow whose left arm ends open at the top and whose right arm carries
// the head, pointing up. The path joins each arc to the next with a straight piece.
constexpr void ActionButtonReturn(Builder &b) {
    b.Begin(197, 2);
    b.Group(2);
    b.Polyline({I(35, 12), I(28, 5), I(20, 12), I(24, 12), I(24, 24)});
    b.ArcCw(I(16, 20), I(24, 28), Deg(0), Deg(2700));
    b.ArcCw(I(12, 20), I(20, 28), Deg(2700), Deg(1800));
    b.Polyline({I(12, 12), I(5, 12), I(5, 24)});
    b.Arc(I(5, 13), I(27, 35), Deg(1800), Deg(2700));
    b.Arc(I(9, 13), I(31, 35), Deg(2700), Deg(0));
    b.Polyline({I(31, 12)});
    b.End();
}

// 198 document: a page with its top right corner folded.
constexpr void ActionButtonDocument(Builder &b) {
    b.Begin(198, 2);
    b.Group(2);
    b.Polygon({I(9, 5), I(24, 5), I(31, 12), I(31, 35), I(9, 35)});
    b.Group(4);
    b.Polygon({I(24, 5), I(24, 12), I(31, 12)});
    b.End();
}

// 199 sound: a loudspeaker and three lines of its sound.
constexpr void ActionButtonSound(Builder &b) {
    b.Begin(199, 2);
    b.Group(2);
    b.Polygon({I(5, 14), I(5, 26), I(14, 26), I(24, 35), I(24, 5), I(14, 14)});
    b.Extras();
    b.Line(I(28, 14), I(35, 9));
    b.Line(I(28, 20), I(35, 20));
    b.Line(I(28, 26), I(35, 31));
    b.End();
}

// 200 movie: a film camera seen from the side.
constexpr void ActionButtonMovie(Builder &b) {
    b.Begin(200, 2);
    b.Group(2);
    b.Polygon({I(5, 12), I(5, 18), I(7, 18), I(8, 18), I(8, 27), I(29, 27), I(29, 24), I(32, 24),
               I(34, 25), I(35, 25), I(35, 14), I(34, 14), I(32, 15), I(29, 15), I(29, 14),
               I(27, 13), I(8, 13), I(7, 12)});
    b.End();
}

constexpr Builder Build() {
    Builder b{};
    BasicShapes(b);
    IsoscelesTriangle(b);
    RightTriangle(b);
    Parallelogram(b);
    Trapezoid(b);
    Hexagon(b);
    Octagon(b);
    Plus(b);
    Star(b);
    RightArrow(b);
    HomePlate(b);
    Cube(b);
    Balloon(b);
    Plaque(b);
    Can(b);
    DonutOutlines(b);
    BentConnector2(b);
    BentConnector3(b);
    BentConnector4(b);
    BentConnector5(b);
    Callout1(b);
    Callout2(b);
    Callout3(b);
    AccentCallout1(b);
    AccentCallout2(b);
    AccentCallout3(b);
    BorderCallout1(b);
    BorderCallout2(b);
    BorderCallout3(b);
    AccentBorderCallout1(b);
    AccentBorderCallout2(b);
    AccentBorderCallout3(b);
    Ribbon(b, 53);
    Ribbon(b, 54);
    Chevron(b);
    Pentagon(b);
    WedgeRectCallout(b);
    WedgeRoundCallout(b);
    Wave(b);
    FoldedCorner(b);
    LeftArrow(b);
    DownArrow(b);
    UpArrow(b);
    LeftRightArrow(b);
    UpDownArrow(b);
    IrregularSeal1(b);
    IrregularSeal2(b);
    LightningBolt(b);
    Heart(b);
    QuadArrow(b);
    LeftArrowCallout(b);
    RightArrowCallout(b);
    UpArrowCallout(b);
    DownArrowCallout(b);
    LeftRightArrowCallout(b);
    UpDownArrowCallout(b);
    QuadArrowCallout(b);
    Bevel(b);
    LeftBracket(b);
    RightBracket(b);
    LeftBrace(b);
    RightBrace(b);
    LeftUpArrow(b);
    BentUpArrow(b);
    BentArrow(b);
    StripedRightArrow(b);
    NotchedRightArrow(b);
    BlockArc(b);
    SmileyFace(b);
    Scroll(b, 97);
    Scroll(b, 98);
    CircularArrow(b);
    UturnArrow(b);
    CurvedArrows(b);
    CloudCallout(b);
    CurvedRibbon(b);
    FlowDecision(b);
    FlowData(b);
    FlowPredefinedProcess(b);
    FlowInternalStorage(b);
    FlowDocument(b);
    FlowMultidocument(b);
    FlowTerminator(b);
    FlowPreparation(b);
    FlowManualInput(b);
    FlowManualOperation(b);
    FlowConnector(b);
    FlowCard(b);
    FlowPunchedTape(b);
    FlowSummingJunction(b);
    FlowOr(b);
    FlowCollate(b);
    FlowSort(b);
    FlowExtract(b);
    FlowMerge(b);
    FlowStoredData(b);
    FlowSequentialAccess(b);
    FlowMagneticDisk(b);
    FlowDirectAccess(b);
    FlowDisplay(b);
    FlowDelay(b);
    FlowOffPageConnector(b);
    Callout90(b);
    AccentCallout90(b);
    BorderCallout90(b);
    AccentBorderCallout90(b);
    Moon(b);
    ActionButtonFrame(b);
    ActionButtonHome(b);
    ActionButtonHelp(b);
    ActionButtonInformation(b);
    ActionButtonForwardNext(b);
    ActionButtonBackPrevious(b);
    ActionButtonEnd(b);
    ActionButtonBeginning(b);
    ActionButtonReturn(b);
    ActionButtonDocument(b);
    ActionButtonSound(b);
    ActionButtonMovie(b);
    WedgeSections(b);
    DonutRing(b);
    b.Finish();
    return b;
}

constexpr Builder kBuilt = Build();

struct Table {
    int16_t w[kBuilt.n];
};

constexpr Table Trim() {
    Table t{};
    for (uint32_t i = 0; i < kBuilt.n; ++i) t.w[i] = kBuilt.w[i];
    return t;
}

constexpr Table kTable = Trim();

} // namespace
} // namespace shapedef

// The table's words, exactly as built above.
const int16_t *const FixedShapeTable = shapedef::kTable.w;
const uint32_t FixedShapeTableWords = shapedef::kBuilt.n;
