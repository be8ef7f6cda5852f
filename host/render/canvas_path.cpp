// The canvas's paths: the path brackets and their paint, and the geometry records (boxes,
// ellipses, lines, arcs, point lists), each added to the open path or drawn as a path of its
// own at once.
#include "host/render/canvas.h"

#include <algorithm>
#include <cmath>

using canvas::kPi;
using canvas::Rad;
using canvas::SetColour;
using canvas::Sweep;

// ---- the path brackets ----------------------------------------------------------------

void PageCanvas::BeginPath(const DzPathBegin & /*path*/) {
    // Any path kept by an earlier EndPath is freed and dropped here, so the canvas holds at most
    // one finished path. Until the next EndPath path_ stays null, and PaintPath works from the
    // figures still in the cairo context.
    cairo_new_path(cr_);
    if (path_ != nullptr) cairo_path_destroy(path_);
    path_ = nullptr;
    inPath_ = true;
    figureOpen_ = false;
    pathClosed_ = false;
    pathFilled_ = false;
}

// Ignored outside a bracket. Clearing figureOpen_ makes the next line, arc or point list start a
// figure of its own instead of joining on, and pathClosed_ holds for the whole path until the next
// BeginPath.
void PageCanvas::CloseFigure() {
    if (!inPath_) return;
    cairo_close_path(cr_);
    figureOpen_ = false;
    pathClosed_ = true;
}

// Moves the finished path out of the context into path_, owned by the canvas until the next
// BeginPath. It is copied under the identity matrix, so its coordinates are device ones and later
// changes of the page's matrix do not move it.
void PageCanvas::EndPath() {
    if (!inPath_) return;
    inPath_ = false;
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    path_ = cairo_copy_path(cr_);
    cairo_set_matrix(cr_, &m);
    cairo_new_path(cr_);
}

// Neither branch uses the path up: a record may fill it and a later one outline it. Values of how
// other than fill and outline paint nothing.
void PageCanvas::PaintPath(uint32_t how) {
    if (inPath_) {
        // A paint before the path's end (the double wave fills so) paints the figures
        // made so far; the path goes on.
        cairo_matrix_t m;
        cairo_get_matrix(cr_, &m);
        cairo_identity_matrix(cr_);
        cairo_path_t *sofar = cairo_copy_path(cr_);
        cairo_set_matrix(cr_, &m);
        if (how == DZ_PAINT_FILL) {
            FillPath(sofar);
            pathFilled_ = true;
        } else if (how == DZ_PAINT_OUTLINE) {
            StrokePath(sofar, !pathClosed_);
        }
        // Puts the open path back whatever the painting left in the context. The copy holds device
        // coordinates, so it must be appended under the identity matrix; under the page's matrix
        // it would be transformed twice.
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_append_path(cr_, sofar);
        cairo_set_matrix(cr_, &m);
        cairo_path_destroy(sofar);
        return;
    }
    // No path has been ended since the last BeginPath, so there is nothing to paint.
    if (path_ == nullptr) return;
    if (how == DZ_PAINT_FILL) {
        FillPath(path_);
        pathFilled_ = true;
    } else if (how == DZ_PAINT_OUTLINE) {
        StrokePath(path_, !pathClosed_);
    }
}

// ---- geometry records -----------------------------------------------------------------

void PageCanvas::Rectangle(const DzBox &b) { Primitive(true, true, [&] { AddBox(b); }); }

// The corner sizes are full widths and heights of the corner ellipse, hence the halving, and each
// radius is held to half the box's side. A box 100 by 40 with corners 60 by 60 gets rx = min(30,
// 50) = 30 and ry = min(30, 20) = 20.
void PageCanvas::RoundRectangle(const DzRoundRectangle &r) {
    Primitive(true, true, [&] {
        const double l = std::fmin(r.box.left, r.box.right),
                     rt = std::fmax(r.box.left, r.box.right);
        const double t = std::fmin(r.box.top, r.box.bottom),
                     b = std::fmax(r.box.top, r.box.bottom);
        const double rx = std::fmin(std::fabs(r.cornerWidth) / 2.0, (rt - l) / 2);
        const double ry = std::fmin(std::fabs(r.cornerHeight) / 2.0, (b - t) / 2);
        // Without a radius in both directions there is no corner to round, so the plain box is
        // added.
        if (rx <= 0 || ry <= 0) {
            AddBox(r.box);
            return;
        }
        cairo_new_sub_path(cr_);
        // Runs counter-clockwise from the right edge: top right, top left, bottom left, bottom
        // right. The connecting arcs draw the top, left and bottom edges, and closing the path
        // draws the right one.
        AddArc(rt - rx, t + ry, rx, ry, 0, kPi / 2, false);
        AddArc(l + rx, t + ry, rx, ry, kPi / 2, kPi / 2, true);
        AddArc(l + rx, b - ry, rx, ry, kPi, kPi / 2, true);
        AddArc(rt - rx, b - ry, rx, ry, 3 * kPi / 2, kPi / 2, true);
        cairo_close_path(cr_);
    });
}

void PageCanvas::Ellipse(const DzBox &b) {
    Primitive(true, true, [&] { AddEllipse(b.left, b.top, b.right, b.bottom); });
}

// The two radii need be neither perpendicular nor equal: each quarter of a unit circle is mapped
// through u and v, so turned and slanted ellipses come out too. With centre (0, 0), u = (10, 0)
// and v = (0, 5), the first quarter runs from (10, 0) to (0, 5).
void PageCanvas::EllipseCentre(const DzThreePoints &p) {
    Primitive(true, true, [&] {
        // The ellipse through the two radius points: centre + u cos t + v sin t.
        const double cx = p.points[0].x, cy = p.points[0].y;
        const double ux = p.points[1].x - cx, uy = p.points[1].y - cy;
        const double vx = p.points[2].x - cx, vy = p.points[2].y - cy;
        cairo_new_sub_path(cr_);
        for (int q = 0; q < 4; ++q) {
            const double a = q * kPi / 2, b = a + kPi / 2;
            // The length of a control arm for a quarter of a unit circle, about 0.5523.
            const double k = 4.0 / 3.0 * std::tan(kPi / 8);
            auto at = [&](double x, double y, double *ox, double *oy) {
                *ox = cx + ux * x + vx * y;
                *oy = cy + uy * x + vy * y;
            };
            double x0, y0, x1, y1, x2, y2, x3, y3;
            at(std::cos(a), std::sin(a), &x0, &y0);
            at(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a), &x1, &y1);
            at(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b), &x2, &y2);
            at(std::cos(b), std::sin(b), &x3, &y3);
            if (q == 0) cairo_move_to(cr_, x0, y0);
            cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
        }
        cairo_close_path(cr_);
    });
}

void PageCanvas::Line(const DzLine &l) {
    // In a path a line continues the open figure (the sides of a can join its arcs).
    Primitive(false, false, [&] {
        // Outside a bracket inPath_ is false, so the line starts with a move.
        if (inPath_ && figureOpen_ && cairo_has_current_point(cr_))
            cairo_line_to(cr_, l.from.x, l.from.y);
        else
            cairo_move_to(cr_, l.from.x, l.from.y);
        cairo_line_to(cr_, l.to.x, l.to.y);
    });
}

void PageCanvas::Point(const DzPoint &p) {
    if (!PenVisible() || rasterMode_ == DZ_RASTER_MASK) return;
    double x = p.x, y = p.y;
    // Only the position goes through the page's matrix. The disc itself is drawn in device space
    // with the pen's device width as diameter, so it stays round when the page is scaled unevenly.
    cairo_user_to_device(cr_, &x, &y);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_arc(cr_, x, y, PenWidthDevice() / 2, 0, 2 * kPi);
    SetColour(cr_, pen_.colour);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void PageCanvas::ArcByAngles(uint32_t code, const DzArcAngles &a) {
    // 790 stands for a clockwise arc of a filled shape: its wedge is filled and the arc
    // alone outlined.
    const bool cw = code == DZ_VR_ARC_ANGLES_CW || code == DZ_VR_FILLED_ARC;
    ArcAngles(a, cw, false, code == DZ_VR_FILLED_ARC);
}

void PageCanvas::ArcByPoints(uint32_t code, const DzArcPoints &a) {
    // Only the clockwise code reverses the direction, so a pie and any other code sweep
    // counter-clockwise.
    ArcPoints(a, code == DZ_VR_ARC_POINTS_CW, code == DZ_VR_PIE_POINTS);
}

void PageCanvas::FivePoints(const DzFivePoints &p) {
    std::vector<DzPoint> pts(p.points, p.points + 5);
    // The polygon is closed from the last point to the first, so the fifth point need not repeat
    // the first.
    Primitive(true, true, [&] { AddPoints(pts, DZ_POINTS_POLYGON, true); });
}

// ---- point lists ----------------------------------------------------------------------

void PageCanvas::BeginPoints(const DzPointListBegin &b) {
    // The kind and count are kept until EndPoints, while the points may come in several batches. A
    // new list drops points gathered for one that was never ended.
    inPoints_ = true;
    pointsKind_ = b.kind;
    pointsCount_ = b.count;
    points_.clear();
}

void PageCanvas::Points(const DzPoint *points, uint32_t count) {
    if (!inPoints_) return;
    // Points beyond the declared count are dropped: with a count of 5, two batches of 3 leave 5
    // points.
    for (uint32_t i = 0; i < count && points_.size() < pointsCount_; ++i) points_.push_back(points[i]);
}

// A list shorter than declared is drawn with the points it has, and an empty one draws nothing.
// Only polygons are closed, and so filled.
void PageCanvas::EndPoints() {
    if (!inPoints_) return;
    inPoints_ = false;
    if (points_.empty()) return;
    const bool closed = pointsKind_ == DZ_POINTS_POLYGON;
    Primitive(closed, closed, [&] { AddPoints(points_, pointsKind_, closed); });
    points_.clear();
}

// ---- building -------------------------------------------------------------------------

void PageCanvas::Primitive(bool closed, bool fill, const std::function<void()> &build) {
    // Inside a bracket the shape only joins the path, and painting waits for PaintPath. An open
    // shape leaves its figure open for the next line, arc or list to continue.
    if (inPath_) {
        build();
        figureOpen_ = !closed;
        return;
    }
    cairo_new_path(cr_);
    build();
    // As in EndPath, the copy is taken in device coordinates, and FillPath and StrokePath are
    // always handed paths of that kind.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_path_t *path = cairo_copy_path(cr_);
    cairo_set_matrix(cr_, &m);
    cairo_new_path(cr_);
    // The fill comes first, so that the outline lies over it.
    if (fill && closed) FillPath(path);
    StrokePath(path, !closed);
    cairo_path_destroy(path);
}

// An elliptical arc about (cx, cy) with radii rx, ry, from angle start through sweep
// (radians, positive counter-clockwise as seen on the page), as Bezier curves; connect
// draws a line from the current point to its start, else it starts a new figure.
void PageCanvas::AddArc(double cx, double cy, double rx, double ry, double start, double sweep,
                        bool connect) {
    // One curve for each quarter turn or part of one. The small subtraction keeps a rounding error
    // from adding a curve, as when three quarters come out slightly above 3, and even a zero sweep
    // gets one curve.
    const int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / parts;
    // Takes the sign of the step, so a negative sweep turns the control arms round and the same
    // formulas draw clockwise.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto X = [&](double c) { return cx + rx * c; };
    // The page's y grows downward while the angles count upward, hence the minus.
    auto Y = [&](double s) { return cy - ry * s; };
    double a = start;
    const double x0 = X(std::cos(a)), y0 = Y(std::sin(a));
    if (connect && cairo_has_current_point(cr_)) cairo_line_to(cr_, x0, y0);
    else cairo_move_to(cr_, x0, y0);
    for (int i = 0; i < parts; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        cairo_curve_to(cr_, X(ca - k * sa), Y(sa + k * ca), X(cb + k * sb), Y(sb - k * cb), X(cb),
                       Y(sb));
        a = b;
    }
}

// The corners may come in either order; the rectangle always starts at the smaller edges with a
// width and height that are not negative.
void PageCanvas::AddBox(const DzBox &b) {
    const double l = std::fmin(b.left, b.right), t = std::fmin(b.top, b.bottom);
    cairo_rectangle(cr_, l, t, std::fabs(static_cast<double>(b.right) - b.left),
                    std::fabs(static_cast<double>(b.bottom) - b.top));
}

void PageCanvas::AddEllipse(double left, double top, double right, double bottom) {
    cairo_new_sub_path(cr_);
    AddArc((left + right) / 2, (top + bottom) / 2, std::fabs(right - left) / 2,
           std::fabs(bottom - top) / 2, 0, 2 * kPi, false);
    cairo_close_path(cr_);
}

void PageCanvas::AddPoints(const std::vector<DzPoint> &pts, uint32_t kind, bool closed) {
    if (pts.empty()) return;
    // In a bracket the list continues an open figure with a line to its first point, as Line does.
    if (inPath_ && figureOpen_ && cairo_has_current_point(cr_))
        cairo_line_to(cr_, pts[0].x, pts[0].y);
    else
        cairo_move_to(cr_, pts[0].x, pts[0].y);
    size_t i = 1;
    if (kind == DZ_POINTS_BEZIER) {
        // The first point is the start, then each three give two controls and an end. Of 8 points,
        // 1 to 3 and 4 to 6 make curves and point 7 is left for the straight lines below.
        for (; i + 2 < pts.size(); i += 3)
            cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                           pts[i + 2].y);
    }
    // Lists without segment information, polylines, polygons, and points left over after the
    // last whole Bezier segment are joined by straight lines.
    for (; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
    if (closed) cairo_close_path(cr_);
}

void PageCanvas::ArcAngles(const DzArcAngles &a, bool clockwise, bool pie, bool fill) {
    const double cx = (static_cast<double>(a.box.left) + a.box.right) / 2;
    const double cy = (static_cast<double>(a.box.top) + a.box.bottom) / 2;
    const double rx = std::fabs(static_cast<double>(a.box.right) - a.box.left) / 2;
    const double ry = std::fabs(static_cast<double>(a.box.bottom) - a.box.top) / 2;
    const double s = Rad(a.startAngle), e = Rad(a.endAngle);
    // Going clockwise from s to e covers the counter-clockwise way from e to s, taken negative.
    // From 0 to 90 degrees that is 90 counter-clockwise, or -270 clockwise.
    const double sweep = clockwise ? -Sweep(e, s) : Sweep(s, e);
    // Inside a bracket the wedge cannot be painted apart from its outline, so there only the arc
    // is added, further down.
    if (fill && !inPath_) {
        // The wedge filled, the arc alone outlined.
        const uint32_t penStyle = pen_.style;
        // Primitive strokes whatever it builds, so the pen is switched off for the wedge, or its
        // two radii would be outlined. It must be put back before the arc is drawn.
        pen_.style = DZ_PEN_NONE;
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        pen_.style = penStyle;
        const uint32_t style = brush_.style;
        brush_.style = DZ_BRUSH_HOLLOW;
        Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, false); });
        brush_.style = style;
        (void)pie;
        return;
    }
    if (pie) {
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        return;
    }
    Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, inPath_ && figureOpen_); });
}

void PageCanvas::ArcPoints(const DzArcPoints &a, bool clockwise, bool pie) {
    const double l = std::fmin(a.corner1.x, a.corner2.x), r = std::fmax(a.corner1.x, a.corner2.x);
    const double t = std::fmin(a.corner1.y, a.corner2.y), b = std::fmax(a.corner1.y, a.corner2.y);
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    // The arc starts and ends where the rays from the centre through the two points meet it.
    auto angle = [&](const DzPoint &p) {
        // Dividing by the radii turns the ellipse into a unit circle, which gives the angle AddArc
        // expects. With rx = 20 and ry = 10, a point 20 right of and 10 above the centre gives (1,
        // 1), so 45 degrees, not the 26.6 of the ray itself. A flat box divides by 1 instead of 0.
        const double dx = (p.x - cx) / (rx > 0 ? rx : 1), dy = -(p.y - cy) / (ry > 0 ? ry : 1);
        // A point on the centre gives no direction and counts as angle 0.
        return (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
    };
    const double s = angle(a.start), e = angle(a.end);
    const double sweep = clockwise ? -Sweep(e, s) : Sweep(s, e);
    if (pie) {
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        return;
    }
    Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, inPath_ && figureOpen_); });
}

// Draws the circular arc from the first point through the second to the third. The centre is the
// point equally far from all three, found by dividing by d, which nears zero as they approach one
// line or coincide.
void PageCanvas::ArcThreePoints(const DzThreePoints &p) {
    const double x1 = p.points[0].x, y1 = p.points[0].y, x2 = p.points[1].x, y2 = p.points[1].y,
                 x3 = p.points[2].x, y3 = p.points[2].y;
    const double d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    if (std::fabs(d) < 1e-6) {
        // On one line: the line through the three points.
        std::vector<DzPoint> pts(p.points, p.points + 3);
        Primitive(false, false, [&] { AddPoints(pts, DZ_POINTS_POLYLINE, false); });
        return;
    }
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    const double cx = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    const double cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    const double radius = std::hypot(x1 - cx, y1 - cy);
    // Angles as seen on the page (y up), so that AddArc draws them.
    const double a1 = std::atan2(cy - y1, x1 - cx), a2 = std::atan2(cy - y2, x2 - cx),
                 a3 = std::atan2(cy - y3, x3 - cx);
    const double ccw13 = Sweep(a1, a3), ccw12 = Sweep(a1, a2);
    // If the second point is met before the third going counter-clockwise, that way is taken, else
    // the other way round. For (10, 0), (0, 10), (-10, 0) the centre is (0, 0), ccw13 is 180
    // degrees and ccw12 is 270, so the sweep is 180 - 360 = -180, through the lower side of the
    // page.
    const double sweep = ccw12 <= ccw13 ? ccw13 : ccw13 - 2 * kPi;
    Primitive(false, false,
              [&] { AddArc(cx, cy, radius, radius, a1, sweep, inPath_ && figureOpen_); });
}

