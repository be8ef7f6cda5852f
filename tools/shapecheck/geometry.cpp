// Sampling of arcs and curves, and the distance between outlines.
#include "geometry.h"

#include <cmath>
#include <limits>

namespace shapecheck {

// Turns the visual angle into the ellipse's own parameter t first, since the two differ whenever
// rx and ry do. With rx 200, ry 100 and a at 45 degrees, t is about 63.4 degrees and the point
// lies 89.4 to the right of c and 89.4 above it.
Pt EllipsePointAtVisualAngle(Pt c, double rx, double ry, double a) {
    // y points down on the page; the angle is counter-clockwise with y up.
    double t = std::atan2(rx * std::sin(a), ry * std::cos(a));
    return Pt{c.x + rx * std::cos(t), c.y - ry * std::sin(t)};
}

std::vector<Pt> EllipseArc(Pt c, double rx, double ry, double a0, double sweep) {
    std::vector<Pt> out;
    // About one step for every 2 degrees, but at least 8. Both ends are included, so callers can
    // rely on front() and back().
    int steps = std::max(8, static_cast<int>(std::fabs(sweep) / (M_PI / 90)));
    for (int i = 0; i <= steps; ++i)
        out.push_back(EllipsePointAtVisualAngle(c, rx, ry, a0 + sweep * i / steps));
    return out;
}

std::vector<Pt> CubicSamples(Pt p0, Pt p1, Pt p2, Pt p3) {
    std::vector<Pt> out;
    // Starts at 1 because the caller's figure is expected to end at p0 already; i = 32 gives
    // exactly p3.
    for (int i = 1; i <= 32; ++i) {
        double t = i / 32.0, u = 1 - t;
        out.push_back(Pt{u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                         u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
    return out;
}

std::vector<Pt> QuadSamples(Pt p0, Pt p1, Pt p2) {
    std::vector<Pt> out;
    for (int i = 1; i <= 32; ++i) {
        double t = i / 32.0, u = 1 - t;
        out.push_back(Pt{u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                         u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    return out;
}

namespace {

double SegmentDistance(Pt p, Pt a, Pt b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len = dx * dx + dy * dy;
    double t = len > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len : 0;
    // Keeps the nearest point on the segment: for p (5,4), a (0,0) and b (2,0), t is 10/4, cut to
    // 1, and the distance is 5.
    t = std::max(0.0, std::min(1.0, t));
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

} // namespace

// Works one way only: extra lines in `to` go unnoticed, so Compare calls it in both directions. No
// points give 0; points against an outline without samples give infinity.
double Deviation(const std::vector<Pt> &points, const Outline &to, double width, double height) {
    double worst = 0;
    for (const Pt &p0 : points) {
        Pt p{p0.x / width, p0.y / height};
        double best = std::numeric_limits<double>::infinity();
        for (const Figure &f : to.figures) {
            if (f.samples.size() == 1) {
                Pt a{f.samples[0].x / width, f.samples[0].y / height};
                best = std::min(best, std::hypot(p.x - a.x, p.y - a.y));
            }
            for (size_t i = 1; i < f.samples.size(); ++i) {
                Pt a{f.samples[i - 1].x / width, f.samples[i - 1].y / height};
                Pt b{f.samples[i].x / width, f.samples[i].y / height};
                best = std::min(best, SegmentDistance(p, a, b));
            }
        }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace shapecheck
