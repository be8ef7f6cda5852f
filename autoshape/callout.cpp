// The wedge callouts (a body with a tail toward the tip the user places) and the curved arrows
// (a band bent along two ellipses ending in an arrowhead, drawn as a back and a front face).
#include "autoshape/special_frame.h"
#include "paint/paint.h"

using namespace special;

namespace {

// The tip's offset from the body's centre that still lies inside the body.
constexpr int64_t kCalloutInside = 10799;
constexpr int64_t kCalloutCentre = 10800;

// The rounded callout's corner ellipses: 0.3 of the width and of the height.
constexpr int64_t kRoundCornerTenths = 3;

constexpr int64_t kEllipseTipXDefault = 1080;
constexpr int64_t kEllipseTipYDefault = 26460;

constexpr double kPi = 3.14159;

// The direction of the tip from |dy / dx|: the angle of the last row whose threshold (the
// tangent of its angle) does not exceed the ratio, in steps of 0.1 radians.
struct TangentStep {
    double threshold;
    double angle;
};
constexpr TangentStep TangentStepTable[16] = {
    {0.100335, 0.1}, {0.20271, 0.2},  {0.309336, 0.3}, {0.422793, 0.4},
    {0.546302, 0.5}, {0.684137, 0.6}, {0.842288, 0.7}, {1.02964, 0.8},
    {1.26016, 0.9},  {1.55741, 1.0},  {1.96476, 1.1},  {2.57215, 1.2},
    {3.6021, 1.3},   {5.79788, 1.4},  {14.1014, 1.5},  {2930.0, 1.57046},
};

// The gap opened in the ellipse toward the tip: 10 degrees to either side of its direction.
constexpr double kGapHalfTenths = 100.0;

constexpr int64_t kCurvedArrowBandDefault = 12960;
constexpr int64_t kCurvedArrowOuterDefault = 19440;
constexpr int64_t kCurvedArrowHeadDefault = 14310;

// Back face of the curved arrow: the fill seven tenths as bright.
constexpr uint32_t kBackFaceShade = kShadeBackBand;

// An angle in tenths of a degree, from a double known to lie within a few turns, in 0..3599.
int32_t TenthsOf(double v) {
    const auto t = static_cast<int32_t>(v);
    return (t + 3600) % 3600;
}

void EllipseCallout(DrawObject *object, FilterProc *proc) {
    const Frame f = FrameOf(object);
    const int64_t a1 = AdjustOr(object, 1, kEllipseTipXDefault);
    const int64_t a2 = AdjustOr(object, 2, kEllipseTipYDefault);
    const DzPoint tip = Pt(f.l + Of(a1, f.w), f.t + Of(a2, f.h));
    // The products are 32-bit values, as the host's words hold them.
    const double dx = static_cast<double>(Wrap(Mul(f.w, a1 - kCalloutCentre)));
    const double dy = static_cast<double>(Wrap(Mul(f.h, a2 - kCalloutCentre)));
    double phi;
    if (dy == 0) {
        phi = dx > 0 ? 0.0 : kPi;
    } else if (dx == 0) {
        phi = dy > 0 ? -kPi / 2 : kPi / 2;
    } else {
        double r = dy / dx;
        if (r < 0) r = -r;
        double theta = 0;
        for (const TangentStep &row : TangentStepTable)
            if (row.threshold <= r) theta = row.angle;
        // y grows downward: a tip below the centre has a negative direction.
        if (dx > 0) phi = dy > 0 ? -theta : theta;
        else phi = dy > 0 ? theta - kPi : -kPi - theta;
    }
    const double deg = phi * 180.0 / kPi;
    const int32_t start = TenthsOf(deg * 10.0 + kGapHalfTenths);
    const int32_t end = TenthsOf(deg * 10.0 - kGapHalfTenths);
    // The zero-length line takes the tip into the figure: the path runs from the arc's end to
    // the tip and, closed, back to the arc's start.
    OpenPath(proc);
    ArcAngles(DZ_VR_ARC_ANGLES, Box(f.l, f.t, f.r, f.b), start, end, proc);
    const DzPoint line[2] = {tip, tip};
    SoVectorRecord(DZ_VR_LINE, sizeof line, line, proc);
    CloseFigure(proc);
    EndPath(proc);
    Paint(kPaintFill, proc);
    Paint(kPaintStroke, proc);
}

void ArcByPoints(uint32_t code, DzBox box, DzPoint start, DzPoint end, FilterProc *proc) {
    SoVectorRecordOf(code, DzArcPoints{{box.left, box.top}, {box.right, box.bottom}, start, end}, proc);
}

void Line(DzPoint p1, DzPoint p2, FilterProc *proc) {
    const DzPoint line[2] = {p1, p2};
    SoVectorRecord(DZ_VR_LINE, sizeof line, line, proc);
}

} // namespace

int32_t DRAWUTIL_DetermineCalloutSection(const DrawObject *object) {
    if (object->adjust[0].isSet == 0 || object->adjust[1].isSet == 0) return -1;
    const int64_t dx = static_cast<int64_t>(object->adjust[0].value) - kCalloutCentre;
    const int64_t dy = static_cast<int64_t>(object->adjust[1].value) - kCalloutCentre;
    if (-kCalloutInside <= dx && dx <= kCalloutInside && -kCalloutInside <= dy && dy <= kCalloutInside)
        return 0;
    // The eighth of the plane around the centre that holds the tip, clockwise from the top
    // edge's left half (y grows downward).
    if (dx < 0 && dy < 0) return dx >= dy ? 1 : 8;
    if (dy < 0) return dx + dy < 0 ? 2 : 3;
    if (dx >= 0) return dx >= dy ? 4 : 5;
    return dx + dy >= 0 ? 6 : 7;
}

void AUTODRAW_WedgeCallout(DrawObject *object, uint32_t mode, FilterProc *proc) {
    const int32_t section = DRAWUTIL_DetermineCalloutSection(object);
    switch (object->shapeType) {
    case kShapeTypeWedgeRectCallout: AUTODRAW_WedgeRectangleCallout(object, section, mode, proc); return;
    case kShapeTypeWedgeRoundCallout: AUTODRAW_WedgeRoundRectangleCallout(object, section, mode, proc); return;
    case kShapeTypeWedgeEllipseCallout: EllipseCallout(object, proc); return;
    default: return;
    }
}

void AUTODRAW_WedgeRectangleCallout(DrawObject *object, int32_t section, uint32_t mode, FilterProc *proc) {
    if (section == 0) {
        // The tip inside the body: the body alone.
        AUTODRAW_Rectangle(object->anchor, proc);
        return;
    }
    // The section's prepared definition stays the shape's type for later passes; without a tip
    // the type's own definition draws the tail in its default place.
    if (section > 0) object->shapeType = static_cast<uint16_t>(kShapeTypeRectSectionBase + section);
    AUTODRAW_GeneralPolygon(object, 1, mode, proc);
}

void AUTODRAW_WedgeRoundRectangleCallout(DrawObject *object, int32_t section, uint32_t mode,
                                         FilterProc *proc) {
    if (section == 0) {
        // The tip inside the body: the rounded body alone, with the corners of the sections'
        // definitions, as the callout looks wherever its tail is.
        const Frame f = FrameOf(object);
        const DzRoundRectangle body{Box(f.l, f.t, f.r, f.b), Wrap(kRoundCornerTenths * f.w / 10),
                                    Wrap(kRoundCornerTenths * f.h / 10)};
        SoVectorRecordOf(DZ_VR_ROUND_RECTANGLE, body, proc);
        return;
    }
    if (section > 0) object->shapeType = static_cast<uint16_t>(kShapeTypeRoundSectionBase + section);
    AUTODRAW_GeneralPolygon(object, 1, mode, proc);
}

void AUTODRAW_CurvedArrow(DrawObject *object, uint32_t mode, FilterProc *proc) {
    const Frame f = FrameOf(object);
    // The head's depth divides by the width: a flat arrow has nothing to draw.
    if (f.w <= 0) return;
    const uint16_t type = object->shapeType;
    const bool mirrored = type == kShapeTypeCurvedLeftArrow || type == kShapeTypeCurvedUpArrow;
    int64_t a3 = kCurvedArrowHeadDefault;
    if (object->adjust[2].isSet != 0) {
        a3 = object->adjust[2].value;
        // The head's base stays within the anchor, where the square root below is defined.
        if (a3 < 0) a3 = 0;
        if (a3 > kAdjustUnit) a3 = kAdjustUnit;
        if (mirrored) a3 = kAdjustUnit - a3;
    }
    const int64_t band = Of(AdjustOr(object, 1, kCurvedArrowBandDefault), f.h);
    const int64_t outer = Of(AdjustOr(object, 2, kCurvedArrowOuterDefault), f.h);
    const int64_t head = Of(a3, f.w);

    // Two ellipses 2w wide, centred on the right edge: the upper one meets the anchor's top, the
    // lower one stands the band's thickness g below it and reaches down to `outer`, so each is
    // band + (h - outer) high.
    const int64_t y1 = f.t;
    const int64_t g = (f.h - band) - 2 * (f.h - outer);
    const int64_t y0 = y1 + g;
    const int64_t eh = band + (f.h - outer);
    const DzBox upper = Box(f.l, y1, f.l + 2 * f.w, y1 + eh);
    const DzBox lower = Box(f.l, y0, f.l + 2 * f.w, y0 + eh);

    // How far the lower ellipse's lower arc stands below its centre line at the head's base.
    const int64_t q = Mul(f.w - head, 10000) / f.w;
    const int64_t root = 10000 - Mul(q, f.w - head) / f.w;
    const int64_t s = MATH_sqrt(static_cast<uint32_t>(root < 0 ? 0 : (root > 10000 ? 10000 : root)));
    const int64_t e = Mul(eh / 2, s) / 10000;

    const int64_t x = f.l + head;
    const int64_t p1y = y0 + eh / 2 + e;
    const int64_t p2y = p1y + (f.h - outer);
    const DzPoint head5[5] = {Pt(x, p1y), Pt(x, p2y), Pt(f.r, f.b - (f.h - band) / 2),
                              Pt(x, p2y - (f.h - band)), Pt(x, p1y - g)};
    const DzPoint upperLeft = Pt(f.l, y1 + eh / 2);
    const DzPoint lowerLeft = Pt(f.l, y0 + eh / 2);

    auto backFace = [&] {
        DRAWUTIL_SetPensBrushsAndMode(object, kBackFaceShade, mode, proc);
        OpenPath(proc);
        ArcByPoints(DZ_VR_ARC_POINTS, upper, Pt(f.r, y1), upperLeft, proc);
        Line(upperLeft, lowerLeft, proc);
        ArcByPoints(DZ_VR_ARC_POINTS_CW, lower, lowerLeft, Pt(f.r, y0), proc);
        Line(Pt(f.r, y0), Pt(f.r, y1), proc);
        EndPath(proc);
        Paint(kPaintFill, proc);
        Paint(kPaintStroke, proc);
    };
    auto frontFace = [&] {
        DRAWUTIL_SetPensBrushsAndMode(object, 0, mode, proc);
        OpenPath(proc);
        PointList(kListPolyline, head5, 5, proc);
        ArcByPoints(DZ_VR_ARC_POINTS_CW, upper, head5[4], upperLeft, proc);
        ArcByPoints(DZ_VR_ARC_POINTS, lower, lowerLeft, head5[0], proc);
        EndPath(proc);
        Paint(kPaintFill, proc);
        Paint(kPaintStroke, proc);
    };
    // The face nearer the viewer is drawn last.
    if (mirrored) {
        frontFace();
        backFace();
    } else {
        backFace();
        frontFace();
    }
}
