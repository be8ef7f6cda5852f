// The frame shared by the shape renderers of their own (special shapes, callouts, curved
// arrows): the anchor's derived sizes, adjust values in 21600ths of a side, points on an
// ellipse, and the path and point-list records they emit.
#pragma once

#include <cstdint>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "shapes/shapes.h"

namespace special {

// Adjust values are 21600ths of a side.
constexpr int64_t kAdjustUnit = 21600;

// Record 781's values: fill the path, then stroke it.
constexpr uint32_t kPaintFill = 2;
constexpr uint32_t kPaintStroke = 1;

// Record 259's value sent by the renderers that stand outside a path.
constexpr uint32_t kSelectionMarkShape = 2;

// A value computed in 64 bits kept as the 32-bit coordinate the records carry (two's
// complement wrap, as the host's 32-bit fields hold it).
inline int32_t Wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// The anchor and its derived sizes: w, h, the centre and the smaller side.
struct Frame {
    int64_t l, t, r, b;
    int64_t w, h;
    int64_t cx, cy;
    int64_t m;
};

inline Frame FrameOf(const DrawObject *object) {
    Frame f{};
    f.l = object->anchor.left;
    f.t = object->anchor.top;
    f.r = object->anchor.right;
    f.b = object->anchor.bottom;
    f.w = f.r - f.l;
    f.h = f.b - f.t;
    f.cx = f.l + f.w / 2;
    f.cy = f.t + f.h / 2;
    f.m = f.w < f.h ? f.w : f.h;
    return f;
}

// Adjust value n (1-based) when the file gave it, else the renderer's default.
inline int64_t AdjustOr(const DrawObject *object, int n, int64_t fallback) {
    const AdjustValue &a = object->adjust[n - 1];
    return a.isSet != 0 ? a.value : fallback;
}

// A product in 64 bits that wraps instead of overflowing: the sizes and adjust values come from
// the file, and a product of two of them can leave even 64 bits.
inline int64_t Mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// a of a side: a x side / 21600, truncated toward zero.
inline int64_t Of(int64_t a, int64_t side) { return Mul(a, side) / kAdjustUnit; }

// The point at angle t (tenths of a degree) on the ellipse of radii rx, ry about (cx, cy).
inline DzPoint OnEllipse(int64_t cx, int64_t cy, int64_t rx, int64_t ry, int32_t t) {
    return DzPoint{Wrap(cx + Mul(rx, MATH_cosval(t)) / 10000), Wrap(cy + Mul(ry, MATH_sinval(t)) / 10000)};
}

inline DzPoint Pt(int64_t x, int64_t y) { return DzPoint{Wrap(x), Wrap(y)}; }

inline DzBox Box(int64_t l, int64_t t, int64_t r, int64_t b) {
    return DzBox{Wrap(l), Wrap(t), Wrap(r), Wrap(b)};
}

inline void OpenPath(FilterProc *proc) {
    const Rect &slide = proc->state.presentation.slideRect;
    const DzPathBegin path{sizeof(DzPathBegin), {slide.left, slide.top, slide.right, slide.bottom}, 0};
    SoVectorRecordOf(DZ_VR_BEGIN_PATH, path, proc);
}
inline void EndPath(FilterProc *proc) { SoVectorRecordEmpty(DZ_VR_END_PATH, proc); }
inline void CloseFigure(FilterProc *proc) { SoVectorRecordEmpty(DZ_VR_CLOSE_FIGURE, proc); }
inline void Paint(uint32_t value, FilterProc *proc) { SoVectorRecordWord(DZ_VR_PAINT_PATH, value, proc); }

// An arc over a box between two angles under code 788, 789 or 800.
inline void ArcAngles(uint32_t code, DzBox box, int64_t start, int64_t end, FilterProc *proc) {
    SoVectorRecordOf(code, DzArcAngles{box, Wrap(start), Wrap(end)}, proc);
}

// One point list: 775 with its kind and count, 787 with the points, 776.
inline void PointList(uint32_t kind, const DzPoint *points, uint32_t count, FilterProc *proc) {
    SoVectorRecordOf(DZ_VR_BEGIN_POINTS, DzPointListBegin{kind, count}, proc);
    SoVectorRecord(DZ_VR_POINTS, count * static_cast<uint32_t>(sizeof(DzPoint)), points, proc);
    SoVectorRecordEmpty(DZ_VR_END_POINTS, proc);
}

// Point-list kinds of record 775.
constexpr uint32_t kListPolyline = 1;
constexpr uint32_t kListPolygon = 2;

} // namespace special
