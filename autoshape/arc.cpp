// Arcs and curved connectors: the arc shape as one arc record from its geometry, and the
// connectors as paths of quarter-ellipse arcs chosen from the Connector5 table.
#include <cstddef>
#include <cstdint>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "shapes/shapes.h"

namespace {

constexpr int32_t kGeometryUnit = 21600; // adjust values and vertices count in 21600ths
constexpr double kArcScaleBase = 43200.0;
constexpr double kArcDefaultScale = 2.0;
constexpr int32_t kArcDefaultStart = 900;
constexpr int32_t kArcDefaultEnd = 0;
constexpr int32_t kConnectorMiddle = 10800;

// Connector5 edge extensions.
constexpr uint8_t kExtendLeftOrUp = 1;
constexpr uint8_t kExtendRightOrDown = 2;

constexpr uint32_t kPaintStroke = 1;

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// (extent * adjust) / 21600 with the product taken in 32-bit signed arithmetic.
int32_t Offset(int32_t extent, int32_t adjust) {
    return Wrap32(static_cast<int64_t>(extent) * adjust) / kGeometryUnit;
}

// A scaled extent as an unsigned 32-bit number: products beyond that range wrap as the 32-bit
// truncation does; one beyond any integer counts as 0.
uint32_t ToUnsigned32(double v) {
    constexpr double kTwo32 = 4294967296.0;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (v >= 0 && v < kTwo32) return static_cast<uint32_t>(v);
    if (v > -kTwo63 && v < kTwo63) return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
    return 0;
}

// A box coordinate: truncated toward zero, held to the 32-bit range.
int32_t ToInt32(double v) {
    if (!(v > -2147483649.0)) return INT32_MIN;
    if (!(v < 2147483648.0)) return INT32_MAX;
    return static_cast<int32_t>(v);
}

// An arc angle from a 16.16 adjust value in degrees, turning the other way from the records'
// tenths of a degree.
int32_t ArcAngle(const AdjustValue &adjust, int32_t fallback) {
    if (adjust.isSet == 0) return fallback;
    const FRACTION f = FRACTION_Convert16Dot16ToScaleFraction(adjust.value);
    const int64_t tenths = 10 * static_cast<int64_t>(f.whole) + (10 * static_cast<int64_t>(f.fraction)) / 65536;
    return Wrap32(-f.sign * tenths);
}

void BeginConnector(FilterProc *proc) {
    const Rect &slide = proc->state.presentation.slideRect;
    const DzPathBegin path{sizeof(DzPathBegin), {slide.left, slide.top, slide.right, slide.bottom}, 0};
    SoVectorRecordOf(DZ_VR_BEGIN_PATH, path, proc);
}

void EndConnector(FilterProc *proc) {
    SoVectorRecordEmpty(DZ_VR_END_PATH, proc);
    SoVectorRecordWord(DZ_VR_PAINT_PATH, kPaintStroke, proc);
}

void EmitQuarter(uint16_t segment, AutoPoint p1, AutoPoint p2, FilterProc *proc) {
    uint16_t code = 0;
    const DzArcAngles arc = DRAWUTIL_Connector5ArcCalculate(segment, p1, p2, &code);
    SoVectorRecordOf(code, arc, proc);
}

// A chain of quarter arcs through the points, segment i from point i to point i + 1.
template <std::size_t N> void EmitChain(const AutoPoint (&p)[N], FilterProc *proc) {
    BeginConnector(proc);
    for (std::size_t i = 0; i + 1 < N; ++i) EmitQuarter(static_cast<uint16_t>(i), p[i], p[i + 1], proc);
    EndConnector(proc);
}

int32_t Width(const Rect &a) { return Wrap32(static_cast<int64_t>(a.right) - a.left); }
int32_t Height(const Rect &a) { return Wrap32(static_cast<int64_t>(a.bottom) - a.top); }

} // namespace

DzBox DRAWUTIL_CalculateArcBoundingRect(uint16_t index, AutoPoint p1, AutoPoint p2) {
    const Connector5Entry &e = Connector5[index % 16];
    int64_t left = p1.x < p2.x ? p1.x : p2.x;
    int64_t right = p1.x < p2.x ? p2.x : p1.x;
    int64_t top = p1.y < p2.y ? p1.y : p2.y;
    int64_t bottom = p1.y < p2.y ? p2.y : p1.y;
    const int64_t dx = right - left;
    const int64_t dy = bottom - top;
    if (e.horizontal == kExtendLeftOrUp) left -= dx;
    else if (e.horizontal == kExtendRightOrDown) right += dx;
    if (e.vertical == kExtendLeftOrUp) top -= dy;
    else if (e.vertical == kExtendRightOrDown) bottom += dy;
    return DzBox{Wrap32(left), Wrap32(top), Wrap32(right), Wrap32(bottom)};
}

DzArcAngles DRAWUTIL_Connector5ArcCalculate(uint16_t segment, AutoPoint p1, AutoPoint p2,
                                            uint16_t *code) {
    // Connectors have at most four segments; the table holds four rows of four.
    const auto index = static_cast<uint16_t>((segment % 4) * 4 + (p1.y > p2.y ? 2 : 0) + (p1.x > p2.x ? 1 : 0));
    const Connector5Entry &e = Connector5[index];
    *code = e.recordCode;
    return DzArcAngles{DRAWUTIL_CalculateArcBoundingRect(index, p1, p2), e.startAngle, e.endAngle};
}

void AUTODRAW_Arc(DrawObject *object, FilterProc *proc) {
    const FreeForm &ff = object->freeForm;
    double sx = kArcDefaultScale;
    double sy = kArcDefaultScale;
    if ((object->propsSet & kGeoHeightGiven) != 0)
        sy = ff.geoHeight != 0 ? kArcScaleBase / ff.geoHeight : kArcScaleBase;
    if ((object->propsSet & kGeoWidthGiven) != 0)
        sx = ff.geoWidth != 0 ? kArcScaleBase / ff.geoWidth : kArcScaleBase;

    const Rect &a = object->anchor;
    const auto w = static_cast<uint32_t>(Width(a));
    const auto h = static_cast<uint32_t>(Height(a));
    const uint32_t W = ToUnsigned32(sx * w);
    const uint32_t H = ToUnsigned32(sy * h);

    DzArcAngles arc{};
    if (object->arcVerticesSet != 0) {
        const int32_t *v = object->arcVertices;
        arc.box.left = ToInt32(a.left + W * (v[0] / kArcScaleBase));
        arc.box.top = ToInt32(a.top + H * (v[1] / kArcScaleBase));
        arc.box.right = ToInt32(a.left + W * (v[2] / kArcScaleBase));
        arc.box.bottom = ToInt32(a.top + H * (v[3] / kArcScaleBase));
    } else {
        // The ellipse about the anchor's bottom-left corner: its upper-right quarter crosses
        // the anchor.
        arc.box = DzBox{Wrap32(static_cast<int64_t>(a.left) - w), a.top, a.right,
                        Wrap32(static_cast<int64_t>(a.top) + H)};
    }
    arc.startAngle = ArcAngle(object->adjust[0], kArcDefaultStart);
    arc.endAngle = ArcAngle(object->adjust[1], kArcDefaultEnd);
    SoVectorRecordOf(object->hasFill != 0 ? DZ_VR_FILLED_ARC : DZ_VR_ARC_ANGLES_CW, arc, proc);
}

void AUTODRAW_CurvedConnector2(DrawObject *object, FilterProc *proc) {
    const Rect &a = object->anchor;
    const AutoPoint p[2] = {{a.left, a.top}, {a.right, a.bottom}};
    EmitChain(p, proc);
}

void AUTODRAW_CurvedConnector3(DrawObject *object, FilterProc *proc) {
    const Rect &r = object->anchor;
    const int32_t w = Width(r);
    const int32_t a = object->adjust[0].isSet != 0 ? object->adjust[0].value : kConnectorMiddle;
    const int32_t x1 = Offset(w, a);
    DzArcAngles first{{Wrap32(static_cast<int64_t>(r.left) - x1), r.top,
                       Wrap32(static_cast<int64_t>(r.left) + x1), r.bottom},
                      900, 0};
    uint16_t firstCode = DZ_VR_ARC_ANGLES_CW;
    if (a < 0) {
        // The curve swings out left of the anchor first.
        first.box.left = Wrap32(static_cast<int64_t>(r.left) + x1);
        first.box.right = Wrap32(static_cast<int64_t>(r.left) - x1);
        first.endAngle = 1800;
        firstCode = DZ_VR_ARC_ANGLES;
    }
    int32_t x2 = 0;
    DzArcAngles second{};
    uint16_t secondCode = DZ_VR_ARC_ANGLES;
    if (a > kGeometryUnit) {
        // It swings out right of the anchor before it comes back to its end.
        x2 = Offset(w, Wrap32(static_cast<int64_t>(a) - kGeometryUnit));
        second = DzArcAngles{{}, 0, 2700};
        secondCode = DZ_VR_ARC_ANGLES_CW;
    } else {
        x2 = Offset(w, Wrap32(kGeometryUnit - static_cast<int64_t>(a)));
        second = DzArcAngles{{}, 1800, 2700};
    }
    second.box = DzBox{Wrap32(static_cast<int64_t>(r.right) - x2), r.top,
                       Wrap32(static_cast<int64_t>(r.right) + x2), r.bottom};
    BeginConnector(proc);
    SoVectorRecordOf(firstCode, first, proc);
    SoVectorRecordOf(secondCode, second, proc);
    EndConnector(proc);
}

void AUTODRAW_CurvedConnector4(DrawObject *object, FilterProc *proc) {
    const Rect &r = object->anchor;
    int32_t w = Width(r);
    int32_t h = Height(r);
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const int32_t a1 = Offset(w, object->adjust[0].value);
    const int32_t a2 = Offset(h, object->adjust[1].value);
    const AutoPoint p[4] = {
        {r.left, r.top},
        {MATH_WrapAdd(r.left, a1), MATH_WrapAdd(r.top, a2 / 2)},
        {MATH_WrapAdd(r.left, MATH_WrapAdd(a1, w) / 2), MATH_WrapAdd(r.top, a2)},
        {r.right, r.bottom},
    };
    EmitChain(p, proc);
}

void AUTODRAW_CurvedConnector5(DrawObject *object, FilterProc *proc) {
    const Rect &r = object->anchor;
    int32_t w = Width(r);
    int32_t h = Height(r);
    if (w == 0) w = 1;
    if (h == 0) h = 1;
    const int32_t a1 = Offset(w, object->adjust[0].value);
    const int32_t a2 = Offset(h, object->adjust[1].value);
    const int32_t a3 = Offset(w, object->adjust[2].value);
    const AutoPoint p[5] = {
        {r.left, r.top},
        {MATH_WrapAdd(r.left, a1), MATH_WrapAdd(r.top, a2 / 2)},
        {MATH_WrapAdd(r.left, MATH_WrapAdd(a1, a3) / 2), MATH_WrapAdd(r.top, a2)},
        {MATH_WrapAdd(r.left, a3), MATH_WrapSub(MATH_WrapAdd(r.top, a2), MATH_WrapSub(a2, h) / 2)},
        {r.right, r.bottom},
    };
    EmitChain(p, proc);
}
