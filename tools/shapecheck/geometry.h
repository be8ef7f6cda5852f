// Outlines as the checker sees them: figures of sampled points with their key points (vertices
// and arc end points), in page coordinates.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace shapecheck {

struct Pt {
    double x = 0;
    double y = 0;
};

struct Figure {
    std::vector<Pt> samples; // the drawn line, densely sampled
    std::vector<Pt> keys;    // vertices and arc end points
    bool closed = false;
};

struct Outline {
    std::vector<Figure> figures;
    bool hasText = false;
    double text[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// Figure building: pieces append to the open figure, joined to what came before by a line.
struct FigureBuilder {
    explicit FigureBuilder(Outline *o) : out(o) {}
    Outline *out;
    Figure current;
    bool open = false;
    // Geometry that is only filled: its closing lines are not drawn and are left out.
    bool fillOnly = false;

    void MoveTo(Pt p) {
        Flush(false);
        current = Figure{};
        current.samples.push_back(p);
        current.keys.push_back(p);
        open = true;
    }
    void LineTo(Pt p, bool key = true) {
        if (!open) {
            MoveTo(p);
            return;
        }
        current.samples.push_back(p);
        if (key) current.keys.push_back(p);
    }
    // A piece that continues the figure: a line joins its start to the figure's end.
    void Piece(const std::vector<Pt> &samples, const std::vector<Pt> &keys) {
        if (samples.empty()) return;
        if (!open) MoveTo(samples.front());
        for (const Pt &p : samples) current.samples.push_back(p);
        for (const Pt &p : keys) current.keys.push_back(p);
    }
    void Close() {
        if (!open) return;
        current.closed = true;
        if (!fillOnly) current.samples.push_back(current.samples.front());
        Flush(true);
    }
    void Flush(bool) {
        if (open && !current.samples.empty()) out->figures.push_back(current);
        open = false;
        current = Figure{};
    }
    // A figure complete in itself (polygon, ellipse).
    void Standalone(const std::vector<Pt> &samples, const std::vector<Pt> &keys, bool closed) {
        Figure f;
        f.samples = samples;
        f.keys = keys;
        f.closed = closed;
        if (closed && !fillOnly && !samples.empty()) f.samples.push_back(samples.front());
        out->figures.push_back(f);
    }
};

// Elliptical arc samples: centre, radii, from visual angle a0 sweeping by sweep (radians, the
// positive sense counter-clockwise on the page with y pointing up).
std::vector<Pt> EllipseArc(Pt centre, double rx, double ry, double a0, double sweep);
Pt EllipsePointAtVisualAngle(Pt centre, double rx, double ry, double a);
std::vector<Pt> CubicSamples(Pt p0, Pt p1, Pt p2, Pt p3);
std::vector<Pt> QuadSamples(Pt p0, Pt p1, Pt p2);

// The largest distance from any point of `points` to the drawn lines of `to`, in anchor
// fractions (x divided by the width, y by the height).
double Deviation(const std::vector<Pt> &points, const Outline &to, double width, double height);

} // namespace shapecheck
