// The special shape renderers: bracket and brace pairs, the double wave, the no-smoking sign,
// the stars, the sun, the left-right-up arrow, the donut and the action buttons. Each computes
// its outline from the anchor and the adjust values in integers and emits vector records.
#include "autoshape/special_frame.h"
#include "filter/vsd_pp97.h"
#include "paint/paint.h"

using namespace special;

namespace {

constexpr int64_t kBracketCornerDefault = 3240;
constexpr int64_t kBraceCurlDefault = 1620;

constexpr int64_t kWaveAmplitudeDefault = 2229;
constexpr int64_t kWaveSlantDefault = 10800;
// Each wave is 64 steps of 112 tenths of a degree: just under two periods.
constexpr int32_t kWaveSteps = 64;
constexpr int32_t kWaveAngleStep = 7200 / kWaveSteps;
constexpr uint32_t kWavePoints = 2 * kWaveSteps + 4;

constexpr int64_t kNoSmokingRingDefault = 1800;
// The ring of 7200 (a third of each side) is drawn as two plain ellipses.
constexpr int64_t kNoSmokingPlainRing = 7200;
// The bar angle is interpolated between entries i and i + 1 of the table (15 entries): the
// ring widths 0..7559 stay inside it.
constexpr int64_t kBarAngleLastRing = 7559;

constexpr int64_t kSunDiscDefault = 4320;

} // namespace

void AUTODRAW_DoubleBracket(DrawObject *object, uint32_t /*mode*/, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t r = Of(AdjustOr(object, 1, kBracketCornerDefault), f.m);
    const DzBox boxA = Box(f.l, f.t, f.l + 2 * r, f.t + 2 * r);
    const DzBox boxB = Box(f.l, f.b - 2 * r, f.l + 2 * r, f.b);
    const DzBox boxC = Box(f.r - 2 * r, f.b - 2 * r, f.r, f.b);
    const DzBox boxD = Box(f.r - 2 * r, f.t, f.r, f.t + 2 * r);
    auto a = [&] { ArcAngles(DZ_VR_ARC_ANGLES, boxA, 900, 1800, proc); };
    auto b = [&] { ArcAngles(DZ_VR_ARC_ANGLES, boxB, 1800, 2700, proc); };
    auto c = [&] { ArcAngles(DZ_VR_ARC_ANGLES, boxC, 2700, 0, proc); };
    auto d = [&] { ArcAngles(DZ_VR_ARC_ANGLES, boxD, 0, 900, proc); };
    // The whole rounded outline is filled; the two brackets alone are stroked.
    OpenPath(proc);
    a(), b(), c(), d();
    EndPath(proc);
    Paint(kPaintFill, proc);
    OpenPath(proc);
    a(), b();
    EndPath(proc);
    Paint(kPaintStroke, proc);
    OpenPath(proc);
    c(), d();
    EndPath(proc);
    Paint(kPaintStroke, proc);
}

void AUTODRAW_DoubleBrace(DrawObject *object, uint32_t /*mode*/, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t r = Of(AdjustOr(object, 1, kBraceCurlDefault), f.m);
    const int64_t ym = f.t + f.h / 2;
    struct Arc {
        uint32_t code;
        DzBox box;
        int32_t start, end;
    };
    // The left brace from top to bottom, its point at (L, ym); then the right brace from bottom
    // to top.
    const Arc arcs[8] = {
        {DZ_VR_ARC_ANGLES, Box(f.l + r, f.t, f.l + 3 * r, f.t + 2 * r), 900, 1800},
        {DZ_VR_ARC_ANGLES_CW, Box(f.l - r, ym - 2 * r, f.l + r, ym), 0, 2700},
        {DZ_VR_ARC_ANGLES_CW, Box(f.l - r, ym, f.l + r, ym + 2 * r), 900, 0},
        {DZ_VR_ARC_ANGLES, Box(f.l + r, f.b - 2 * r, f.l + 3 * r, f.b), 1800, 2700},
        {DZ_VR_ARC_ANGLES, Box(f.r - 3 * r, f.b - 2 * r, f.r - r, f.b), 2700, 0},
        {DZ_VR_ARC_ANGLES_CW, Box(f.r - r, ym, f.r + r, ym + 2 * r), 1800, 900},
        {DZ_VR_ARC_ANGLES_CW, Box(f.r - r, ym - 2 * r, f.r + r, ym), 2700, 1800},
        {DZ_VR_ARC_ANGLES, Box(f.r - 3 * r, f.t, f.r - r, f.t + 2 * r), 0, 900},
    };
    auto emit = [&](int from, int to) {
        for (int i = from; i < to; ++i) ArcAngles(arcs[i].code, arcs[i].box, arcs[i].start, arcs[i].end, proc);
    };
    OpenPath(proc);
    emit(0, 8);
    EndPath(proc);
    Paint(kPaintFill, proc);
    OpenPath(proc);
    emit(0, 4);
    EndPath(proc);
    Paint(kPaintStroke, proc);
    OpenPath(proc);
    emit(4, 8);
    EndPath(proc);
    Paint(kPaintStroke, proc);
}

void AUTODRAW_DoubleWave(DrawObject *object, uint32_t /*mode*/, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t a1 = AdjustOr(object, 1, kWaveAmplitudeDefault);
    const int64_t a2 = AdjustOr(object, 2, kWaveSlantDefault);
    const int64_t s = a2 > kWaveSlantDefault ? Of(a2 - kWaveSlantDefault, f.w) : Of(kWaveSlantDefault - a2, f.w);
    const int64_t amplitude = Of(a1, f.h);
    const int64_t step = (f.w - s) / kWaveSteps;
    // A slant of adjust 2 up to the middle moves the top edge right; beyond it, the bottom.
    const bool topShifted = a2 <= kWaveSlantDefault;

    DzPoint points[kWavePoints];
    uint32_t n = 0;
    if (a1 != 0) {
        const int64_t upper = f.t + amplitude;
        const int64_t lower = f.b - amplitude;
        points[n++] = Pt(topShifted ? f.l : f.l + s, lower);
        int64_t x = topShifted ? f.l + s : f.l;
        points[n++] = Pt(x, upper);
        int32_t phi = 0;
        for (int32_t k = 0; k < kWaveSteps; ++k) {
            phi = (phi + kWaveAngleStep) % 3600;
            x += step;
            points[n++] = Pt(x, upper - Mul(amplitude, MATH_sinval(phi)) / 10000);
        }
        points[n++] = Pt(topShifted ? f.r : f.r - s, upper);
        x = topShifted ? f.r - s : f.r;
        points[n++] = Pt(x, lower);
        phi = 0;
        for (int32_t k = 0; k < kWaveSteps; ++k) {
            phi = (phi + kWaveAngleStep) % 3600;
            x -= step;
            points[n++] = Pt(x, lower + Mul(amplitude, MATH_sinval(phi)) / 10000);
        }
    } else if (topShifted) {
        points[n++] = Pt(f.l, f.b);
        points[n++] = Pt(f.l + s, f.t);
        points[n++] = Pt(f.r, f.t);
        points[n++] = Pt(f.r - s, f.b);
    } else {
        points[n++] = Pt(f.l + s, f.b);
        points[n++] = Pt(f.l, f.t);
        points[n++] = Pt(f.r - s, f.t);
        points[n++] = Pt(f.r, f.b);
    }
    // The fill comes before the path's end here, the stroke after it.
    OpenPath(proc);
    PointList(kListPolygon, points, n, proc);
    CloseFigure(proc);
    Paint(kPaintFill, proc);
    EndPath(proc);
    Paint(kPaintStroke, proc);
}

void AUTODRAW_NoSmoking(DrawObject *object, uint32_t /*mode*/, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t a = AdjustOr(object, 1, kNoSmokingRingDefault);
    const DzBox anchor = Box(f.l, f.t, f.r, f.b);
    const DzBox inner = Box(f.l + Of(a, f.w), f.t + Of(a, f.h), f.r - Of(a, f.w), f.b - Of(a, f.h));
    if (a == 0) {
        // No ring: an unfilled circle with its diagonal.
        SoVectorSettingOf(DZ_VS_BRUSH, BRUSH_CreateHollowBrush(proc), proc);
        SoVectorRecordWord(DZ_VR_SELECTION_MARK, kSelectionMarkShape, proc);
        ArcAngles(DZ_VR_ARC_ANGLES_2, anchor, 1350, 3150, proc);
        ArcAngles(DZ_VR_ARC_ANGLES, anchor, 3100, 1400, proc);
        return;
    }
    if (a == kNoSmokingPlainRing) {
        SoVectorRecordWord(DZ_VR_SELECTION_MARK, kSelectionMarkShape, proc);
        SoVectorRecordOf(DZ_VR_ELLIPSE, anchor, proc);
        SoVectorRecordOf(DZ_VR_ELLIPSE, inner, proc);
        return;
    }
    OpenPath(proc);
    SoVectorRecordOf(DZ_VR_ELLIPSE, anchor, proc);
    CloseFigure(proc);
    // The bar's half angle, interpolated in tenths between the table's entries; ring widths
    // beyond the table take its nearest end.
    const int64_t ta = a < 0 ? 0 : (a > kBarAngleLastRing ? kBarAngleLastRing : a);
    const auto i = static_cast<uint32_t>(ta * 40 / kAdjustUnit);
    const int64_t q = ta * 400 / kAdjustUnit;
    const int64_t frac = q - 10 * (q / 10);
    const int64_t g0 = PP97_BarAngle(i);
    const int64_t g1 = PP97_BarAngle(i + 1);
    const int64_t theta = g0 + ((g1 - g0) * frac) / 10;
    // Each inner arc closed by its chord cuts one opening beside the bar.
    ArcAngles(DZ_VR_ARC_ANGLES, inner, 1800 - theta, theta + 2700, proc);
    CloseFigure(proc);
    ArcAngles(DZ_VR_ARC_ANGLES, inner, (3600 - theta) - 3600 * ((3600 - theta) / 3600), theta + 900, proc);
    CloseFigure(proc);
    EndPath(proc);
    Paint(kPaintFill, proc);
    Paint(kPaintStroke, proc);
}

void AUTODRAW_Seal(DrawObject *object, FilterProc *proc) {
    uint32_t n = 0;
    switch (object->shapeType) {
    case kShapeTypeSeal8: n = 16; break;
    case kShapeTypeSeal:
    case kShapeTypeSeal16: n = 32; break;
    case kShapeTypeSeal32: n = 64; break;
    case kShapeTypeSeal24: n = 48; break;
    case kShapeTypeSeal4: n = 8; break;
    default: return;
    }
    const Frame f = FrameOf(object);
    int64_t ix = f.w * 1173 / 10000;
    int64_t iy = f.h * 1173 / 10000;
    if (object->shapeType == kShapeTypeSeal4) {
        ix = 3 * f.w / 8;
        iy = 3 * f.h / 8;
    }
    int64_t rix = f.w / 2 - ix;
    int64_t riy = f.h / 2 - iy;
    if (object->adjust[0].isSet != 0) {
        rix = f.w / 2 - Of(object->adjust[0].value, f.w);
        riy = f.h / 2 - Of(object->adjust[0].value, f.h);
    }
    // Coordinates keep 32 bits, like every other renderer's: a star in a group's large child
    // coordinates stays a star.
    DzPoint points[64 + 1];
    for (uint32_t i = 0; i < n; ++i) {
        const auto angle = static_cast<int32_t>((i * 3600u) / n);
        points[i] = (i % 2 == 0) ? OnEllipse(f.cx, f.cy, f.w / 2, f.h / 2, angle)
                                 : OnEllipse(f.cx, f.cy, rix, riy, angle);
    }
    points[n] = points[0];
    PointList(kListPolygon, points, n + 1, proc);
}

void AUTODRAW_Sun(DrawObject *object, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t a = AdjustOr(object, 1, kSunDiscDefault);
    const int64_t dx = Of(10800 - a, f.w);
    const int64_t dy = Of(10800 - a, f.h);
    SoVectorRecordOf(DZ_VR_ELLIPSE, Box(f.cx - dx, f.cy - dy, f.cx + dx, f.cy + dy), proc);
    const int64_t rx = f.w / 2;
    const int64_t ry = f.h / 2;
    // The rays' bases stand on a smaller ellipse that follows the disc.
    const int64_t bx = 3 * rx / 10 + (Mul(Mul(rx, 9597 - a), 50) / 6897) / 100;
    const int64_t by = 3 * ry / 10 + (Mul(Mul(ry, 9597 - a), 50) / 6897) / 100;
    const auto hw = static_cast<int16_t>(static_cast<uint16_t>(Wrap(((Mul(9597 - a, 200)) / 6897 + 100) / 2)));
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t t = 450 * k;
        const DzPoint ray[3] = {OnEllipse(f.cx, f.cy, rx, ry, t), OnEllipse(f.cx, f.cy, bx, by, t - hw),
                                OnEllipse(f.cx, f.cy, bx, by, t + hw)};
        PointList(kListPolygon, ray, 3, proc);
    }
}

void AUTODRAW_LeftRightUpArrow(DrawObject *object, uint32_t /*mode*/, FilterProc *proc) {
    const Frame f = FrameOf(object);
    // The side proportions divide by both sides: a flat arrow has no outline to draw.
    if (f.w <= 0 || f.h <= 0) return;
    const int64_t t1 = object->adjust[0].isSet != 0 ? Of(object->adjust[0].value, f.w) : 3 * f.w / 10;
    const int64_t t2 = object->adjust[1].isSet != 0 ? Of(object->adjust[1].value, f.w) : 4 * f.w / 10;
    const int64_t t3 = object->adjust[2].isSet != 0 ? Of(object->adjust[2].value, f.h) : 3 * f.h / 10;
    const int64_t d1 = f.cx - (f.l + t1);
    const int64_t d2 = f.cx - (f.l + t2);
    // The side heads are the upper head turned a quarter, stretched with the anchor: as
    // tall as it is wide, in the shape's own square coordinates.
    const int64_t e1 = Mul(d1, f.h) / f.w;
    const int64_t e2 = Mul(d2, f.h) / f.w;
    const int64_t f3 = Mul(t3, f.w) / f.h;
    const int64_t shaftTop = f.b - e1 - e2;
    const DzPoint points[17] = {
        Pt(f.l + f3, f.b - e1 + e2), Pt(f.l + f3, f.b),       Pt(f.l, f.b - e1),
        Pt(f.l + f3, f.b - 2 * e1),  Pt(f.l + f3, shaftTop),  Pt(f.cx - d2, shaftTop),
        Pt(f.cx - d2, f.t + t3),     Pt(f.cx - d1, f.t + t3), Pt(f.cx, f.t),
        Pt(f.cx + d1, f.t + t3),     Pt(f.cx + d2, f.t + t3), Pt(f.cx + d2, shaftTop),
        Pt(f.r - f3, shaftTop),      Pt(f.r - f3, f.b - 2 * e1), Pt(f.r, f.b - e1),
        Pt(f.r - f3, f.b),           Pt(f.r - f3, f.b - e1 + e2),
    };
    PointList(kListPolygon, points, 17, proc);
}

void AUTOUTIL_DrawDoubleDrawer(DrawObject *object, uint16_t fillType, uint16_t outlineType, uint32_t mode,
                               FilterProc *proc) {
    // The ring filled without an outline, both circles in one group; then each circle
    // outlined, unfilled, in its own group.
    DRAWUTIL_SetPensBrushsAndMode(object, 0, mode, proc);
    SoVectorSettingOf(DZ_VS_PEN, DzPen{kPenNone, 0, 0, 0}, proc);
    object->shapeType = fillType;
    AUTODRAW_GeneralPolygon(object, 0, kDrawModeNoSelection, proc);
    object->shapeType = outlineType;
    DRAWUTIL_SetPensBrushsAndMode(object, 0, mode, proc);
    const DzBrush hollow = BRUSH_CreateHollowBrush(proc);
    SoVectorSettingWord(DZ_VS_BACKGROUND_MODE, kBackgroundTransparent, proc);
    SoVectorSettingOf(DZ_VS_BRUSH, hollow, proc);
    AUTODRAW_GeneralPolygon(object, 0, kDrawModeNoSelection, proc);
}

void AUTODRAW_ActionButton(DrawObject *object, uint32_t mode, FilterProc *proc) {
    const Rect anchor = object->anchor;
    const uint16_t type = object->shapeType;
    // The bevelled frame first, then the icon inside the bevel.
    object->shapeType = kShapeTypeActionButtonFrame;
    AUTODRAW_GeneralPolygon(object, 1, mode, proc);
    if (object->adjust[0].isSet != 0) {
        const int32_t w = MATH_WrapSub(anchor.right, anchor.left);
        const int32_t h = MATH_WrapSub(anchor.bottom, anchor.top);
        const uint32_t m = static_cast<uint32_t>(w >= h ? h : w);
        const auto inset = static_cast<int32_t>(static_cast<uint32_t>(object->adjust[0].value) * m / 21600u);
        object->anchor.left = MATH_WrapAdd(anchor.left, inset);
        object->anchor.top = MATH_WrapAdd(anchor.top, inset);
        object->anchor.right = MATH_WrapSub(anchor.right, inset);
        object->anchor.bottom = MATH_WrapSub(anchor.bottom, inset);
    }
    object->shapeType = type;
    AUTODRAW_GeneralPolygon(object, 1, mode, proc);
    object->anchor = anchor;
}
