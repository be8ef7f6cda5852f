// The interpreter's reading order over a definition: header, groups with their flags and shade
// words, objects, extra objects, then the text rectangle. Points and angles come from the
// filter's readers; this file only turns them into sampled figures.
#include "authored.h"

#include <cmath>
#include <cstdlib>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"

namespace shapecheck {

// Listed types keep their groups' figures open, and any other number, an unknown one included,
// gives true. WalkDefinition asks once per type and applies the answer to each group. It governs
// only the pieces joined into a path, since Emit makes ellipses, rectangles, polygons and pies
// figures of their own.
bool ClosesFigures(int type) {
    switch (type) {
    case 22: case 33: case 34: case 35: case 36: case 74: case 85: case 86: case 87: case 88:
    case 96: case 132: case 133: case 222: case 23:
        return false;
    default:
        return true;
    }
}

namespace {

// Radians in a tenth of a degree: 900 tenths times this is pi / 2.
constexpr double kTenth = M_PI / 1800.0;

// One cursor runs through the whole record and the readers move it on, so the order of the calls
// is the record's layout: a read skipped or swapped misreads all the words after it.
// WalkDefinition fills the members by position, so their order matters too.
struct Walker {
    uint32_t cursor = 0;
    DrawObject *object;
    FilterProc *proc;
    WalkResult *result;
    FigureBuilder fb;

    Pt Point() {
        AutoPoint p{};
        AUTOUTIL_GetPoint(&p, &cursor, object, proc);
        return Pt{static_cast<double>(p.x), static_cast<double>(p.y)};
    }
    int32_t Angle() { return AUTOUTIL_GetAngle(&cursor, object, proc); }

    // Arc of the box's ellipse from visual angle a1 to a2 (tenths, counter-clockwise).
    void BoxArc(Pt p1, Pt p2, double a1, double a2, bool clockwise, bool inPath) {
        Pt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        double rx = std::fabs(p2.x - p1.x) / 2, ry = std::fabs(p2.y - p1.y) / 2;
        // The double fmod brings a difference of either sign into 0 up to 3600. From a1 = 2700 to
        // a2 = 0 the counter-clockwise sweep is 900 and the clockwise one -2700.
        double sweep = clockwise ? -std::fmod(std::fmod(a1 - a2, 3600) + 3600, 3600)
                                 : std::fmod(std::fmod(a2 - a1, 3600) + 3600, 3600);
        // Equal angles, or angles a whole turn apart, mean the full ellipse and not an empty arc.
        if (sweep == 0) sweep = clockwise ? -3600 : 3600;
        std::vector<Pt> s = EllipseArc(c, rx, ry, a1 * kTenth, sweep * kTenth);
        Emit(s, {s.front(), s.back()}, false, inPath);
    }

    // A closed object ends the path being built before it is added, so the figures keep the
    // drawing order, and it stands alone even inside a group. An open one joins the group's path,
    // or stands alone when it is an extra object.
    void Emit(const std::vector<Pt> &s, const std::vector<Pt> &keys, bool closed, bool inPath) {
        if (closed) {
            fb.Flush(false);
            fb.Standalone(s, keys, true);
        } else if (inPath) {
            fb.Piece(s, keys);
        } else {
            fb.Standalone(s, keys, false);
        }
    }

    void Object(bool inPath) {
        int16_t code = FixedShapeTable[cursor++];
        switch (code) {
        case kObjNone:
            return;
        case kObjEllipse: {
            // The two declarators are evaluated from left to right, which keeps the reads in table
            // order; as arguments of one call they would have no fixed order.
            Pt a = Point(), b = Point();
            Pt c{(a.x + b.x) / 2, (a.y + b.y) / 2};
            std::vector<Pt> s = EllipseArc(c, std::fabs(b.x - a.x) / 2, std::fabs(b.y - a.y) / 2, 0, 2 * M_PI);
            Emit(s, {}, true, inPath);
            return;
        }
        case kObjLine: {
            Pt a = Point(), b = Point();
            Emit({a, b}, {a, b}, false, inPath);
            return;
        }
        case kObjRectangle: {
            Pt a = Point(), b = Point();
            std::vector<Pt> s = {a, Pt{b.x, a.y}, b, Pt{a.x, b.y}};
            Emit(s, s, true, inPath);
            return;
        }
        case kObjArcPoints:
        case kObjPiePoints: {
            Pt a = Point(), b = Point(), s = Point(), e = Point();
            Pt c{(a.x + b.x) / 2, (a.y + b.y) / 2};
            // Page y grows downward, so it is negated to get counter-clockwise visual angles. A
            // point straight above the centre gives 900 tenths.
            double a1 = std::atan2(-(s.y - c.y), s.x - c.x) / kTenth;
            double a2 = std::atan2(-(e.y - c.y), e.x - c.x) / kTenth;
            if (code == kObjArcPoints) {
                BoxArc(a, b, a1, a2, false, inPath);
            } else {
                double sweep = std::fmod(std::fmod(a2 - a1, 3600) + 3600, 3600);
                std::vector<Pt> arc = EllipseArc(c, std::fabs(b.x - a.x) / 2, std::fabs(b.y - a.y) / 2,
                                                 a1 * kTenth, sweep * kTenth);
                std::vector<Pt> pie = arc;
                // With the centre behind the arc's last point, closing the figure draws both
                // radii.
                pie.push_back(c);
                Emit(pie, {arc.front(), arc.back(), c}, true, inPath);
            }
            return;
        }
        case kObjArcAngles:
        case kObjArcAngles2:
        case kObjArcAnglesClockwise: {
            Pt p1 = Point(), p2 = Point();
            int32_t a1 = Angle(), a2 = Angle();
            // The clockwise code swaps on a negative start, kObjArcAngles on a negative end, and
            // kObjArcAngles2 does not swap. For kObjArcAngles, 0 and -900 become -900 and 0, a
            // sweep of 900 where the unswapped pair would give 2700.
            if ((a1 < 0 && code == kObjArcAnglesClockwise) || (a2 < 0 && code == kObjArcAngles)) {
                int32_t t = a1;
                a1 = a2;
                a2 = t;
            }
            if (p1.x == p2.x || p1.y == p2.y) {
                // An empty box draws a line between the angles' projections.
                Pt q1 = p1, q2 = p2;
                double dx = std::fabs(p1.x - p2.x), dy = std::fabs(p1.y - p2.y);
                if (p1.x == p2.x) {
                    // Each step is truncated as integer arithmetic would do it. With dy = 21600
                    // and a sine value of 10000 the end lies 10800 from the middle.
                    q1.y = std::trunc(std::trunc(dy * MATH_sinval(a1) / 2) / 10000) + std::trunc((p1.y + p2.y) / 2);
                    q2.y = std::trunc(std::trunc(dy * MATH_sinval(a2) / 2) / 10000) + std::trunc((p1.y + p2.y) / 2);
                }
                if (p1.y == p2.y) {
                    q1.x = std::trunc(std::trunc(dx * MATH_cosval(a1) / 2) / 10000) + std::trunc((p1.x + p2.x) / 2);
                    q2.x = std::trunc(std::trunc(dx * MATH_cosval(a2) / 2) / 10000) + std::trunc((p1.x + p2.x) / 2);
                }
                Emit({q1, q2}, {q1, q2}, false, inPath);
                return;
            }
            BoxArc(p1, p2, a1, a2, code == kObjArcAnglesClockwise, inPath);
            return;
        }
        case kObjThreePointArc: {
            Pt p1 = Point(), p2 = Point(), p3 = Point();
            // When the first two points are less than 8 units apart in either direction, the arc
            // becomes the chord from p1 to p3. All three points have been read by then, so the
            // cursor is right for the next object.
            if (std::fabs(p1.y - p2.y) < 8 || std::fabs(p1.x - p2.x) < 8) {
                Emit({p1, p3}, {p1, p3}, false, inPath);
                return;
            }
            // The circle through the three points.
            double ax = p1.x, ay = p1.y, bx = p2.x, by = p2.y, cx = p3.x, cy = p3.y;
            double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
            // d is zero when the three points lie on one line; no circle exists then, and the
            // divisions below would fail.
            if (std::fabs(d) < 1e-9) {
                Emit({p1, p3}, {p1, p3}, false, inPath);
                return;
            }
            double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d;
            double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d;
            double r = std::hypot(ax - ux, ay - uy);
            auto ang = [&](Pt p) { return std::atan2(-(p.y - uy), p.x - ux); };
            double t1 = ang(p1), t2 = ang(p2), t3 = ang(p3);
            double ccw13 = std::fmod(std::fmod(t3 - t1, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
            double ccw12 = std::fmod(std::fmod(t2 - t1, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
            // The arc has to pass through p2. With p1 at 0, p2 at 90 and p3 at 180 degrees the
            // sweep is 180; with p2 at 270 it is 180 - 360 = -180, the other way round.
            double sweep = ccw12 <= ccw13 ? ccw13 : ccw13 - 2 * M_PI;
            std::vector<Pt> s = EllipseArc(Pt{ux, uy}, r, r, t1, sweep);
            Emit(s, {p1, p3}, false, inPath);
            return;
        }
        case kObjCentredEllipse: {
            Pt c = Point(), v = Point(), h = Point();
            // Taking the larger distance on each axis lets the two axis points come in either
            // order.
            double rx = std::max(std::fabs(v.x - c.x), std::fabs(h.x - c.x));
            double ry = std::max(std::fabs(v.y - c.y), std::fabs(h.y - c.y));
            std::vector<Pt> s = EllipseArc(c, rx, ry, 0, 2 * M_PI);
            Emit(s, {}, true, inPath);
            return;
        }
        case kObjSinglePoint: {
            Pt p = Point();
            Emit({p}, {p}, false, inPath);
            return;
        }
        case kObjFivePoints: {
            std::vector<Pt> s;
            for (int i = 0; i < 5; ++i) s.push_back(Point());
            result->problems.push_back("object 812, which the table is not meant to use");
            Emit(s, s, false, inPath);
            return;
        }
        default: {
            // The codes without a case of their own carry a point count. An unknown code is read
            // the same way, so that the walk can go on after the problem is noted.
            int16_t count = FixedShapeTable[cursor++];
            std::vector<Pt> pts;
            for (int i = 0; i < count && i < 1024; ++i) pts.push_back(Point());
            if (code == kObjPolygon) {
                Emit(pts, pts, true, inPath);
            } else if (code == kObjPolyline) {
                Emit(pts, pts, false, inPath);
            } else if (code == kObjBezier) {
                std::vector<Pt> s = {pts.front()};
                std::vector<Pt> keys = {pts.front()};
                // After the start point each segment takes two control points and an end. Seven
                // points give i = 1 and 4, two segments; a leftover of one or two points is
                // ignored.
                for (size_t i = 1; i + 2 < pts.size(); i += 3) {
                    std::vector<Pt> c = CubicSamples(pts[i - 1], pts[i], pts[i + 1], pts[i + 2]);
                    s.insert(s.end(), c.begin(), c.end());
                    keys.push_back(pts[i + 2]);
                }
                Emit(s, keys, false, inPath);
            } else {
                result->problems.push_back("unknown object code " + std::to_string(code));
                Emit(pts, pts, false, inPath);
            }
            return;
        }
        }
    }
};

} // namespace

WalkResult WalkDefinition(int type, const double anchor[4], const std::vector<long> &adjusts,
                          FilterProc *proc) {
    WalkResult result;
    DrawObject object{};
    object.anchor = Rect{static_cast<int32_t>(anchor[0]), static_cast<int32_t>(anchor[1]),
                         static_cast<int32_t>(anchor[2]), static_cast<int32_t>(anchor[3])};
    // Adjusts that are not given keep the zeroed state of the object, and values after the tenth
    // are dropped.
    for (size_t k = 0; k < adjusts.size() && k < 10; ++k)
        if (adjusts[k] != kAdjustNotGiven) object.adjust[k] = AdjustValue{static_cast<int32_t>(adjusts[k]), 1};
    object.shapeType = static_cast<uint16_t>(type);

    uint32_t start = AUTOUTIL_ShapeRecordStart(static_cast<uint32_t>(type), proc);
    // Index 0 is the empty record, a valid answer for type 0 alone.
    if (start == 0 && type != 0) {
        result.problems.push_back("no record: the type resolves to the empty record");
        result.empty = true;
        return result;
    }
    if (FixedShapeTable[start] == kShapeTableEnd) {
        result.empty = true;
        return result;
    }
    Walker w{0, &object, proc, &result, FigureBuilder{&result.outline}};
    ShapeHeader header{};
    AUTOUTIL_GetShapeHeader(&header, &w.cursor, start);
    bool close = ClosesFigures(type);
    for (uint32_t g = 0; g < header.groupCount; ++g) {
        auto flags = static_cast<uint16_t>(FixedShapeTable[w.cursor++]);
        if (header.groupForm == 2) {
            // The shade word exists only in form 2, and it has to be consumed even though its
            // value is just checked.
            int16_t shade = FixedShapeTable[w.cursor++];
            if (shade < 0 || shade > 5) result.problems.push_back("shade word out of range");
        }
        if ((flags & ~(kGroupNoOutline | kGroupObjectCountMask)) != 0)
            result.problems.push_back("group flags with unknown bits");
        int objects = flags & kGroupObjectCountMask;
        // This has to be set before the group's objects are read, because they are handed to the
        // builder as they are walked.
        w.fb.fillOnly = (flags & kGroupNoOutline) != 0;
        if (objects < 1 || objects > 8) result.problems.push_back("group object count out of range");
        for (int i = 0; i < objects; ++i) w.Object(true);
        if (close) w.fb.Close();
        w.fb.Flush(false);
    }
    // The last group's flag would otherwise carry over to the extra objects.
    w.fb.fillOnly = false;
    for (uint32_t e = 0; e < header.extraCount; ++e) w.Object(false);
    // The record's second word counts the words after the first six. A record at 100 with a count
    // of 20 has its end word at 126.
    uint32_t end = start + 6 + static_cast<uint32_t>(FixedShapeTable[start + 1]);
    if (header.textRect != 0) {
        if (FixedShapeTable[w.cursor] != 1) result.problems.push_back("text marker is not 1");
        ++w.cursor;
        Pt a = w.Point(), b = w.Point();
        result.outline.hasText = true;
        result.outline.text[0] = a.x;
        result.outline.text[1] = a.y;
        result.outline.text[2] = b.x;
        result.outline.text[3] = b.y;
    } else if (w.cursor != end && FixedShapeTable[w.cursor] == 1) {
        // Text-rectangle words the header does not announce (the ellipse): they must be exactly
        // the marker and two points, and nothing reads them.
        ++w.cursor;
        // The points are read only to move the cursor past them; without that the check below
        // would report a walk that stops short.
        w.Point();
        w.Point();
        result.notes.push_back("text rectangle words present but not announced, never read");
    }
    // Ending on the computed word shows that the walk read as many words as the record holds; only
    // then is the end word itself checked.
    if (w.cursor != end)
        result.problems.push_back("the walk ends at word " + std::to_string(w.cursor) +
                                  ", not on the end word " + std::to_string(end));
    else if (FixedShapeTable[end] != -1)
        result.problems.push_back("the end word is not -1");
    return result;
}

} // namespace shapecheck
