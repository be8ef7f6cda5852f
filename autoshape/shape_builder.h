// The compile-time writer of the shape definition table: small constructors for coordinate and
// angle terms, and a builder that lays records out word by word, counting groups, objects and
// lengths itself so that a definition cannot disagree with its own header.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "autoshape/shape_table.h"

namespace shapedef {

// Reached only when a definition is malformed; being non-constexpr, it stops the compilation.
inline void DefinitionError(const char *) {}

// A coordinate term: value word, flags word and up to two operand words.
struct Term {
    int16_t w[4];
    uint8_t n;
};

// A point: the x term, then the y term.
struct Pt {
    Term x;
    Term y;
};

// An angle term: tenths of a degree and a flags word.
struct Angle {
    int16_t w[2];
};

// The flag combinations the table may use (each with an adjust number), and the special form.
constexpr bool AllowedFlags(uint16_t flags) {
    constexpr uint16_t allowed[] = {0x10,   0x20,   0x50,   0x60,   0x90,   0xA0,   0xD0,   0xE0,   0x310,
                                    0x320,  0x410,  0x890,  0x8A0,  0xA20,  0xA90,  0xAA0,
                                    0x1010, 0x1020, 0x2010, 0x2020, 0x4120};
    for (uint16_t a : allowed)
        if ((flags & ~kTermAdjustMask) == a) return (flags & kTermAdjustMask) != 0;
    return false;
}

constexpr Term MakeTerm(int v, uint16_t flags, int p = 0, int q = 0) {
    if (!AllowedFlags(flags)) DefinitionError("term flags outside the allowed combinations");
    Term t{};
    t.w[0] = static_cast<int16_t>(v);
    t.w[1] = static_cast<int16_t>(flags);
    t.n = 2;
    if ((flags & kTermOperand) != 0 || (flags & kTermScaleOperand) != 0)
        t.w[t.n++] = static_cast<int16_t>(p);
    if ((flags & kTermPercent) != 0) t.w[t.n++] = static_cast<int16_t>(q);
    return t;
}

// Plain term: v fortieths of the extent (or an escape value just outside the box).
constexpr Term V(int v) { return Term{{static_cast<int16_t>(v), 0, 0, 0}, 2}; }
constexpr Term Before() { return V(kTermBeforeNear); }
constexpr Term Past() { return V(kTermPastFar); }

// Adjusted terms: adjust k, default v fortieths when the adjust is not given. t = e * a / S.
// Near edge + t, and far edge - t.
constexpr Term N(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x10 | k)); }
constexpr Term F(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x20 | k)); }
// The same with half the travel (scale 43200).
constexpr Term NH(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x50 | k)); }
constexpr Term FH(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x60 | k)); }
// The same measured with the smaller side of the anchor.
constexpr Term NS(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x90 | k)); }
constexpr Term FS(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0xA0 | k)); }
// Half the travel, measured with the smaller side.
constexpr Term NSH(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0xD0 | k)); }
constexpr Term FSH(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0xE0 | k)); }
// p fortieths from the near edge, then + t or - t.
constexpr Term NO(int k, int v, int p) { return MakeTerm(v, static_cast<uint16_t>(0x310 | k), p); }
constexpr Term FO(int k, int v, int p) { return MakeTerm(v, static_cast<uint16_t>(0x320 | k), p); }
// p fortieths of the whole extent, then + t or - t, t from the smaller side.
constexpr Term NSO(int k, int v, int p) { return MakeTerm(v, static_cast<uint16_t>(0xA90 | k), p); }
constexpr Term FSO(int k, int v, int p) { return MakeTerm(v, static_cast<uint16_t>(0xAA0 | k), p); }
// The point q percent of the way from the adjusted position to the far edge.
constexpr Term NQ(int k, int v, int q) {
    return MakeTerm(v, static_cast<uint16_t>(0x410 | k), 0, q);
}
// Twice the travel (scale 10800).
constexpr Term N2(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x1010 | k)); }
constexpr Term F2(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x1020 | k)); }
// e * (10800 - a) / 21600 from the near edge, or back from the far edge.
constexpr Term NC(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x2010 | k)); }
constexpr Term FC(int k, int v) { return MakeTerm(v, static_cast<uint16_t>(0x2020 | k)); }
// p in 21600ths of the extent from the near edge, less t.
constexpr Term FU(int k, int v, int p) {
    return MakeTerm(v, static_cast<uint16_t>(0x4120 | k), p);
}

// Special terms: formula n with the plain default v; formulas 20 and 24 name an adjust.
constexpr Term S(int n, int v) {
    if (n == 20 || n == 24) DefinitionError("formulas 20 and 24 need an adjust index");
    if (n != 6 && n != 9 && n != 10 && n != 11 && (n < 16 || n > 19))
        DefinitionError("no such special formula");
    return Term{{static_cast<int16_t>(v), static_cast<int16_t>(kTermSpecial),
                 static_cast<int16_t>(n), 0},
                3};
}
constexpr Term S20(int v, int adjustNumber) {
    return Term{{static_cast<int16_t>(v), static_cast<int16_t>(kTermSpecial), 20,
                 static_cast<int16_t>(adjustNumber)},
                4};
}
constexpr Term S24(int v, int adjustIndexFrom0) {
    return Term{{static_cast<int16_t>(v), static_cast<int16_t>(kTermSpecial), 24,
                 static_cast<int16_t>(adjustIndexFrom0)},
                4};
}
// A centred square of the smaller side (action button icons).
constexpr Term C(int v) { return S(9, v); }

constexpr Pt P(Term x, Term y) { return Pt{x, y}; }
constexpr Pt P(int x, int y) { return Pt{V(x), V(y)}; }
constexpr Pt P(int x, Term y) { return Pt{V(x), y}; }
constexpr Pt P(Term x, int y) { return Pt{x, V(y)}; }
// A point of an icon inside the centred square.
constexpr Pt I(int x, int y) { return Pt{C(x), C(y)}; }

// Angles in tenths of a degree; A adjusted by adjust k (the block arc's 16.16 degrees).
constexpr Angle Deg(int tenths) { return Angle{{static_cast<int16_t>(tenths), 0}}; }
constexpr Angle AdjDeg(int k, int tenths) {
    return Angle{{static_cast<int16_t>(tenths), static_cast<int16_t>(0x10 | k)}};
}

constexpr uint32_t kBuilderCapacity = 16384;
constexpr int kMaxGroups = 5;
constexpr int kMaxExtras = 3;
constexpr int kMaxGroupObjects = 8;
constexpr int kMaxListPoints = 57;

struct Builder {
    int16_t w[kBuilderCapacity]{};
    uint32_t n = 0;
    uint32_t records = 0;

    // The record being written.
    uint32_t start = 0;
    int lastType = -1;
    int form = 1;
    int groups = 0;
    int extras = 0;
    bool open = false;
    bool inExtras = false;
    bool textWritten = false;
    uint32_t groupFlagsAt = 0;
    int groupObjects = 0;

    constexpr void Put(int v) {
        if (n >= kBuilderCapacity) DefinitionError("table capacity exceeded");
        w[n++] = static_cast<int16_t>(v);
    }
    constexpr void Put(const Term &t) {
        for (int i = 0; i < t.n; ++i) Put(t.w[i]);
    }
    constexpr void Put(const Pt &p) {
        Put(p.x);
        Put(p.y);
    }
    constexpr void Put(const Angle &a) {
        Put(a.w[0]);
        Put(a.w[1]);
    }

    // Starts the record of a shape type; form 2 gives every group a shade word.
    constexpr void Begin(int type, int groupForm = 1) {
        if (open) DefinitionError("record not ended");
        if (type <= lastType || type >= static_cast<int>(kShapeTypeCount))
            DefinitionError("shape types must rise and stay below 223");
        if (groupForm != 1 && groupForm != 2) DefinitionError("group form is 1 or 2");
        start = n;
        lastType = type;
        form = groupForm;
        groups = extras = 0;
        open = true;
        inExtras = textWritten = false;
        groupObjects = 0;
        Put(type);
        Put(0); // data length, set by End
        Put(0); // group count
        Put(0); // extra-object count
        Put(groupForm);
        Put(0); // text-rectangle flag
    }

    constexpr void CloseGroup() {
        if (groups == 0 || inExtras) return;
        if (groupObjects < 1 || groupObjects > kMaxGroupObjects)
            DefinitionError("a group holds 1 to 8 objects");
        w[groupFlagsAt] = static_cast<int16_t>(w[groupFlagsAt] | groupObjects);
    }

    // Starts a group: its objects share one path. shade selects the fill variant (form 2).
    constexpr void Group(int shade = 0, bool noOutline = false) {
        if (!open || inExtras || textWritten) DefinitionError("group out of place");
        CloseGroup();
        if (++groups > kMaxGroups) DefinitionError("too many groups");
        groupFlagsAt = n;
        groupObjects = 0;
        Put(noOutline ? kGroupNoOutline : 0);
        if (form == 2) {
            if (shade < 0 || shade > 5) DefinitionError("shade is 0..5");
            Put(shade);
        } else if (shade != 0) {
            DefinitionError("shade words need group form 2");
        }
    }

    // The objects that follow stand outside any group.
    constexpr void Extras() {
        if (!open || inExtras || textWritten) DefinitionError("extra objects out of place");
        CloseGroup();
        inExtras = true;
    }

    constexpr void Object() {
        if (!open || textWritten) DefinitionError("object out of place");
        if (inExtras) {
            if (++extras > kMaxExtras) DefinitionError("too many extra objects");
        } else {
            if (groups == 0) DefinitionError("object before any group");
            ++groupObjects;
        }
    }

    // A point list: 1 open polyline, 2 closed polygon, 3 Bezier chain.
    constexpr void List(int code, std::initializer_list<Pt> points) {
        Object();
        int count = static_cast<int>(points.size());
        if (count < 1 || count > kMaxListPoints) DefinitionError("point list length");
        if (code == kObjBezier && (count - 1) % 3 != 0)
            DefinitionError("a Bezier chain is a start point and three points per segment");
        Put(code);
        Put(count);
        for (const Pt &p : points) Put(p);
    }
    constexpr void List(int code, const Pt *points, int count) {
        Object();
        if (count < 1 || count > kMaxListPoints) DefinitionError("point list length");
        Put(code);
        Put(count);
        for (int i = 0; i < count; ++i) Put(points[i]);
    }
    constexpr void Polyline(std::initializer_list<Pt> points) { List(kObjPolyline, points); }
    constexpr void Polygon(std::initializer_list<Pt> points) { List(kObjPolygon, points); }
    constexpr void Bezier(std::initializer_list<Pt> points) { List(kObjBezier, points); }

    constexpr void Fixed(int code, int count, std::initializer_list<Pt> points) {
        Object();
        if (static_cast<int>(points.size()) != count) DefinitionError("operand count");
        Put(code);
        for (const Pt &p : points) Put(p);
    }
    constexpr void Ellipse(Pt a, Pt b) { Fixed(kObjEllipse, 2, {a, b}); }
    constexpr void Line(Pt a, Pt b) { Fixed(kObjLine, 2, {a, b}); }
    // Centred ellipse: the centre, a point above or below it, a point beside it.
    constexpr void CentredEllipse(Pt c, Pt vertical, Pt horizontal) {
        Fixed(kObjCentredEllipse, 3, {c, vertical, horizontal});
    }
    // Arc of the ellipse in box (a, b), counter-clockwise from the ray to s to the ray to e.
    constexpr void ArcTo(Pt a, Pt b, Pt s, Pt e) { Fixed(kObjArcPoints, 4, {a, b, s, e}); }
    constexpr void Pie(Pt a, Pt b, Pt s, Pt e) { Fixed(kObjPiePoints, 4, {a, b, s, e}); }
    constexpr void ThreePointArc(Pt s, Pt m, Pt e) { Fixed(kObjThreePointArc, 3, {s, m, e}); }
    // Arc of the ellipse in box (a, b) by angles: counter-clockwise, or clockwise.
    constexpr void Arc(Pt a, Pt b, Angle from, Angle to) { AngleArc(kObjArcAngles, a, b, from, to); }
    constexpr void ArcCw(Pt a, Pt b, Angle from, Angle to) {
        AngleArc(kObjArcAnglesClockwise, a, b, from, to);
    }
    constexpr void AngleArc(int code, Pt a, Pt b, Angle from, Angle to) {
        Object();
        Put(code);
        Put(a);
        Put(b);
        Put(from);
        Put(to);
    }

    // The text rectangle: the marker word, then its top-left and bottom-right corners.
    constexpr void Text(Pt topLeft, Pt bottomRight) {
        if (!open || textWritten) DefinitionError("text rectangle out of place");
        CloseGroup();
        inExtras = true;
        textWritten = true;
        w[start + 5] = 1;
        Put(1);
        Put(topLeft);
        Put(bottomRight);
    }
    // Text rectangle words that the header does not announce, so that nothing reads them.
    constexpr void UnreadText(Pt topLeft, Pt bottomRight) {
        Text(topLeft, bottomRight);
        w[start + 5] = 0;
    }

    constexpr void End() {
        if (!open) DefinitionError("no record to end");
        CloseGroup();
        w[start + 2] = static_cast<int16_t>(groups);
        w[start + 3] = static_cast<int16_t>(extras);
        Put(-1);
        uint32_t data = n - start - 7;
        if (data > 32767) DefinitionError("record too long");
        w[start + 1] = static_cast<int16_t>(data);
        open = false;
        ++records;
    }

    constexpr void Finish() {
        if (open) DefinitionError("record not ended");
        Put(kShapeTableEnd);
        if (n > 65535) DefinitionError("the index arithmetic is 16-bit");
    }
};

} // namespace shapedef
