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

// ---- can, donut, block arc -------------------------------------------------------------------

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
// adjust 2 the ring's width.
constexpr void BlockArc(Builder &b) {
    b.Begin(95);
    b.Group();
    b.ArcCw(TL, BR, AdjDeg(1, 1800), AdjDeg(1, 0));
    b.Arc(P(N(2, 10), N(2, 10)), P(F(2, 30), F(2, 30)), AdjDeg(1, 0), AdjDeg(1, 1800));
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

constexpr Builder Build() {
    Builder b{};
    BasicShapes(b);
    RightArrow(b);
    Can(b);
    DonutOutlines(b);
    AccentCallout1(b);
    BlockArc(b);
    ActionButtonFrame(b);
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
