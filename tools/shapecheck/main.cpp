// shapecheck: walks every built-in shape definition with the filter's readers, and draws the
// shapes that have renderers of their own, and compares the outline each yields with the
// published preset geometry, on a square and on a wide anchor, at
// the default adjust values (given and not given) and at a few moved handles. Writes an SVG
// gallery and a pass/fail table; exits 1 when a shape that is not listed as a known difference
// fails.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "authored.h"
#include "autoshape/autoshape.h"
#include "cases.h"
#include "filter/filter_proc.h"
#include "preset.h"
#include "rendered.h"

namespace shapecheck {
namespace {

// Both tolerances are fractions of the anchor, as Deviation returns them, and a value equal to the
// limit still passes. On the square anchor 0.02 is 432 units; on the wide one it is 864 units
// across but 432 down.
constexpr double kPointTolerance = 0.02; // vertices, arc ends and drawn lines
constexpr double kTextTolerance = 0.05;  // the text rectangle

struct Anchor {
    const char *name;
    double l, t, w, h;
};
// The origins are off zero by more than the point tolerance (500 of 21600 is 2.3%), so an outline
// that misses the shift to its anchor shows up as a deviation. The square comes first because the
// gallery's two picture columns rely on that order.
constexpr Anchor kAnchors[] = {{"square", 1000, 2000, 21600, 21600},
                               {"wide", -3000, 500, 43200, 21600}};

// The outcome for one variant on one anchor. A textDev of -1 means the text rectangles were not
// compared, which does not count against the shape. The box holds left, top, right and bottom,
// unlike Anchor, which holds a width and a height.
struct Comparison {
    std::string variant;
    std::string anchor;
    bool compared = false;
    double keyDev = 0, lineDev = 0, textDev = -1;
    bool pass = false;
    std::string error;
    Outline authored, reference;
    double box[4] = {0, 0, 0, 0};
};

// Everything found out about one case. The case is pointed to, not copied, so it has to outlive
// the result: Write still reads its name, flags and notes after the loop in main has ended.
struct ShapeResult {
    const ShapeCase *c;
    std::vector<std::string> problems, notes;
    std::vector<Comparison> comparisons;
    bool pass = true;
    bool knownOnlyFailures = false; // every failure lies where a known difference is listed
    bool empty = false;
};

// The shape type chosen with --dump, or -1 when none was asked for. Check prints the outlines of
// the matching case as it goes.
int dumpType = -1;

// Turns a fraction of the anchor into a percentage, so 0.0123 becomes "1.23%". An infinite
// deviation, which Deviation gives for an outline with nothing to measure against, is printed as
// infinity rather than as a number.
std::string Fmt(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f%%", v * 100);
    return b;
}

// Both coordinates must lie within one unit of an edge, so the middle of a side is not a corner.
// The point has to be in page coordinates, already moved to the anchor.
bool AtCorner(const Pt &p, const Anchor &a) {
    auto near = [](double x, double y) { return std::fabs(x - y) < 1; };
    return (near(p.x, a.l) || near(p.x, a.l + a.w)) && (near(p.y, a.t) || near(p.y, a.t + a.h));
}

// Removes figures that merely trace the anchor's rectangle: at least four key points, every one of
// them at a corner. One key point elsewhere is enough to keep a figure, and so is having only
// three.
void DropFrame(Outline *o, const Anchor &a) {
    std::vector<Figure> kept;
    for (const Figure &f : o->figures) {
        bool frame = f.keys.size() >= 4;
        for (const Pt &p : f.keys) frame = frame && AtCorner(p, a);
        if (!frame) kept.push_back(f);
    }
    o->figures = kept;
}

void Transform(Outline *o, double sx, double sy, double dx, double dy, bool flipV, double h) {
    auto tr = [&](Pt &p) {
        p.x = dx + p.x * sx;
        p.y = dy + p.y * sy;
        // Mirrors about the middle of the anchor, after scaling and shifting. With dy 2000 and h
        // 21600, a point at the top edge, 2000, goes to 4000 + 21600 - 2000 = 23600, the bottom
        // edge.
        if (flipV) p.y = 2 * dy + h - p.y;
    };
    for (Figure &f : o->figures) {
        for (Pt &p : f.samples) tr(p);
        for (Pt &p : f.keys) tr(p);
    }
    if (o->hasText) {
        Pt a{o->text[0], o->text[1]}, b{o->text[2], o->text[3]};
        tr(a);
        tr(b);
        o->text[0] = a.x;
        o->text[2] = b.x;
        // A flip swaps the upper and lower corners, so top and bottom are sorted again. Compare
        // subtracts the rectangles edge by edge and would otherwise set a top against a bottom.
        // Left and right need no sorting for this, as nothing is mirrored sideways.
        o->text[1] = std::min(a.y, b.y);
        o->text[3] = std::max(a.y, b.y);
    }
}

// A renderer's path that is only filled is compared as the whole figure its fill closes; the
// preset's fill-only figures get their closing lines back to match.
void CloseFillFigures(Outline *o) {
    for (Figure &f : o->figures) {
        if (!f.closed || f.samples.size() < 2) continue;
        const Pt &a = f.samples.front(), &b = f.samples.back();
        // A stroked figure already ends in a copy of its first sample, added by FigureBuilder, and
        // both copies went through the same Transform. The exact comparison therefore holds and no
        // second closing line is added.
        if (a.x != b.x || a.y != b.y) f.samples.push_back(a);
    }
}

// Puts the key points of all figures in one list. Which figure a point came from is lost, so the
// comparison does not depend on how the two sides split or order their figures.
std::vector<Pt> AllKeys(const Outline &o) {
    std::vector<Pt> k;
    for (const Figure &f : o.figures) k.insert(k.end(), f.keys.begin(), f.keys.end());
    return k;
}

// Points along every drawn line, about 1/200 of the anchor apart.
std::vector<Pt> AllLinePoints(const Outline &o, double w, double h) {
    std::vector<Pt> out;
    for (const Figure &f : o.figures) {
        for (size_t i = 0; i < f.samples.size(); ++i) {
            out.push_back(f.samples[i]);
            if (i == 0) continue;
            Pt a = f.samples[i - 1], b = f.samples[i];
            double len = std::hypot((b.x - a.x) / w, (b.y - a.y) / h);
            // A segment half the anchor long gets 100 steps and so 99 points between its ends; one
            // shorter than 1/100 gets none. The points in between matter because Deviation
            // measures from points: a long edge known only by its ends would hide a bulge on the
            // other side.
            int steps = static_cast<int>(len * 200);
            for (int s = 1; s < steps; ++s)
                out.push_back(Pt{a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps});
        }
    }
    return out;
}

// Fills in the three deviations and the verdict; both outlines must already be in page coordinates
// on anchor `a`.
void Compare(Comparison *cmp, const Anchor &a, bool compareText) {
    const Outline &au = cmp->authored, &re = cmp->reference;
    // Measured both ways, since a stray piece in one outline shows only when its own points are
    // held against the other. Key points are measured against the other side's drawn lines, not
    // its key points, so an extra vertex in the middle of a straight edge costs nothing.
    cmp->keyDev = std::max(Deviation(AllKeys(au), re, a.w, a.h), Deviation(AllKeys(re), au, a.w, a.h));
    cmp->lineDev = std::max(Deviation(AllLinePoints(au, a.w, a.h), re, a.w, a.h),
                            Deviation(AllLinePoints(re, a.w, a.h), au, a.w, a.h));
    cmp->textDev = -1;
    if (compareText && au.hasText && re.hasText) {
        double d = 0;
        // Even entries are left and right and are divided by the width, odd ones are top and
        // bottom and are divided by the height. The worst of the four edges counts.
        for (int i = 0; i < 4; ++i)
            d = std::max(d, std::fabs(au.text[i] - re.text[i]) / (i % 2 == 0 ? a.w : a.h));
        cmp->textDev = d;
    }
    // True when exactly one side has no figures. Two empty outlines agree: no points are measured,
    // so both deviations are 0.
    bool figuresMissing = au.figures.empty() != re.figures.empty();
    cmp->pass = !figuresMissing && cmp->keyDev <= kPointTolerance &&
                cmp->lineDev <= kPointTolerance && (cmp->textDev < 0 || cmp->textDev <= kTextTolerance);
    cmp->compared = true;
}

// Both lists always hold ten entries. They differ only where an adjust is left out: `adjusts`
// keeps kAdjustNotGiven there, while `binary` has the default, if the case has one.
struct Variant {
    std::string name;
    std::vector<long> adjusts; // as given to the shape
    std::vector<long> binary;  // b1..b10 for the reference formulas
};

// Lists the adjust settings to try, in a fixed order: nothing given, defaults given, then each
// probe. The names are more than labels: Check looks for the prefix "defaults" and for the exact
// name "defaults not given", so they must change together.
std::vector<Variant> Variants(const ShapeCase &c) {
    std::vector<Variant> v;
    std::vector<long> none(10, kAdjustNotGiven);
    std::vector<long> defaults = c.defaults;
    defaults.resize(10, kAdjustNotGiven);
    if ((c.flags & kNoUnset) == 0) v.push_back({"defaults not given", none, defaults});
    if (!c.defaults.empty()) v.push_back({"defaults given", defaults, defaults});
    for (const auto &p : c.probes) {
        std::vector<long> given = p;
        given.resize(10, kAdjustNotGiven);
        // Gaps in a probe are filled for the formulas only. With a first default of 5400, a probe
        // of not given and 8000 reaches the shape unchanged, while the formulas get 5400 and 8000;
        // its name reads "adjusts - 8000".
        std::vector<long> b = given;
        for (size_t i = 0; i < 10; ++i)
            if (b[i] == kAdjustNotGiven) b[i] = defaults[i];
        std::string name = "adjusts";
        for (long x : p) name += " " + (x == kAdjustNotGiven ? std::string("-") : std::to_string(x));
        v.push_back({name, given, b});
    }
    return v;
}

// Runs one case through every variant and anchor. Each round walks the built-in shape, builds the
// preset's outline for the same adjusts, brings it to the anchor and compares the two. The verdict
// is formed after the loops, from the problems and the single comparisons.
ShapeResult Check(const ShapeCase &c, const PresetSet &presets, FilterProc *proc) {
    ShapeResult r;
    r.c = &c;
    const Preset *preset = nullptr;
    if (c.preset != nullptr) {
        auto it = presets.find(c.preset);
        // Without its preset there is nothing to compare, so the result goes back with the problem
        // and no comparisons; Write copes with an empty list.
        if (it == presets.end()) {
            r.problems.push_back(std::string("no preset named ") + c.preset);
            r.pass = false;
            return r;
        }
        preset = &it->second;
    }
    // Variants outside, anchors inside: the first two comparisons are then the first variant on
    // the square and on the wide anchor, which is what the gallery draws.
    for (const Variant &v : Variants(c)) {
        for (const Anchor &a : kAnchors) {
            Comparison cmp;
            cmp.variant = v.name;
            cmp.anchor = a.name;
            double box[4] = {a.l, a.t, a.l + a.w, a.t + a.h};
            std::memcpy(cmp.box, box, sizeof box);
            WalkResult walk = (c.flags & kRenderer) != 0 ? WalkRenderer(c.type, box, v.adjusts)
                                                         : WalkDefinition(c.type, box, v.adjusts, proc);
            // Each walk may report the same text again for another variant or anchor, so problems
            // and notes are kept once per shape.
            for (const std::string &p : walk.problems)
                if (std::find(r.problems.begin(), r.problems.end(), p) == r.problems.end())
                    r.problems.push_back(p);
            for (const std::string &p : walk.notes)
                if (std::find(r.notes.begin(), r.notes.end(), p) == r.notes.end()) r.notes.push_back(p);
            cmp.authored = walk.outline;
            r.empty = walk.empty;
            // A case without a preset stands for a shape that should draw nothing, so it passes
            // when the walk yields no figures.
            if (preset == nullptr) {
                cmp.pass = walk.outline.figures.empty();
                r.comparisons.push_back(cmp);
                continue;
            }
            // The adjusts become the names b1 to b10, with binary[0] as b1. One that is still not
            // given is left out, so a reference formula that uses it fails with an unknown name
            // instead of computing with the marker value.
            Values b;
            for (int i = 0; i < 10; ++i)
                if (v.binary[i] != kAdjustNotGiven) b["b" + std::to_string(i + 1)] = static_cast<double>(v.binary[i]);
            // For a shape that stretches with its anchor the preset is evaluated on a 21600 square
            // and scaled afterwards, on the wide anchor by 2 across and 1 down. Evaluated at 43200
            // by 21600 directly, lengths tied to the shorter side would not stretch.
            bool stretch = (c.flags & kStretch) != 0 && a.w != a.h;
            double ew = stretch ? 21600 : a.w, eh = stretch ? 21600 : a.h;
            std::string error;
            // The outline is built at the origin because Transform scales before it shifts; an
            // offset put in here would be scaled too. On an error the comparison is still stored,
            // with pass false, so that the walked outline can be drawn.
            if (!PresetOutline(*preset, 0, 0, ew, eh, c.reference, b, &cmp.reference, &error)) {
                cmp.error = error;
                r.problems.push_back("preset: " + error);
                r.comparisons.push_back(cmp);
                continue;
            }
            // Has to come before DropFrame, which looks for the anchor's corners in page
            // coordinates.
            Transform(&cmp.reference, a.w / ew, a.h / eh, a.l, a.t, (c.flags & kFlipV) != 0, a.h);
            if ((c.flags & kDropFrame) != 0) DropFrame(&cmp.reference, a);
            if ((c.flags & kRenderer) != 0) CloseFillFigures(&cmp.reference);
            // The text rectangle is compared at the default adjust values only.
            bool defaults = v.name.rfind("defaults", 0) == 0;
            // Only the two "defaults" variants qualify, as probe names start with "adjusts". With
            // kTextNeedsAdjust the variant without adjusts is left out as well.
            bool text = defaults && (c.flags & kNoText) == 0 &&
                        !((c.flags & kTextNeedsAdjust) != 0 && v.name == "defaults not given");
            Compare(&cmp, a, text);
            r.comparisons.push_back(cmp);
        }
    }
    r.pass = r.problems.empty();
    // Starts true and is cleared by a failure outside the listed variant: with kKnownUnsetOnly
    // only "defaults not given" may differ. Any recorded problem clears it too, since a problem is
    // not a difference in outline.
    r.knownOnlyFailures = true;
    for (const Comparison &cmp : r.comparisons) {
        r.pass = r.pass && cmp.pass;
        if (!cmp.pass && !((c.flags & kKnownUnsetOnly) != 0 && cmp.variant == "defaults not given"))
            r.knownOnlyFailures = false;
    }
    if (!r.problems.empty()) r.knownOnlyFailures = false;
    // Prints coordinates in fortieths of the anchor, whatever its size or place: x 18600 on the
    // wide anchor is (18600 + 3000) * 40 / 43200 = 20, the middle.
    if (dumpType == c.type) {
        for (const Comparison &cmp : r.comparisons) {
            std::printf("%s, %s\n", cmp.variant.c_str(), cmp.anchor.c_str());
            for (const Outline *o : {&cmp.authored, &cmp.reference}) {
                std::printf("  %s\n", o == &cmp.authored ? "authored" : "reference");
                double w = cmp.box[2] - cmp.box[0], h = cmp.box[3] - cmp.box[1];
                for (const Figure &f : o->figures) {
                    std::printf("    %s:", f.closed ? "closed" : "open");
                    for (const Pt &p : f.keys)
                        std::printf(" (%.1f,%.1f)", (p.x - cmp.box[0]) * 40 / w, (p.y - cmp.box[1]) * 40 / h);
                    std::printf("\n");
                }
                {
                    const Outline &other = o == &cmp.authored ? cmp.reference : cmp.authored;
                    double worst = 0;
                    Pt at;
                    for (const Pt &p : AllLinePoints(*o, w, h)) {
                        // Deviation tells how far but not where, so each line point is measured by
                        // itself to find the worst one.
                        double d = Deviation({p}, other, w, h);
                        if (d > worst) {
                            worst = d;
                            at = p;
                        }
                    }
                    std::printf("    farthest line point (%.1f,%.1f): %s\n", (at.x - cmp.box[0]) * 40 / w,
                                (at.y - cmp.box[1]) * 40 / h, Fmt(worst).c_str());
                }
                if (o->hasText)
                    std::printf("    text (%.1f,%.1f)-(%.1f,%.1f)\n", (o->text[0] - cmp.box[0]) * 40 / w,
                                (o->text[1] - cmp.box[1]) * 40 / h, (o->text[2] - cmp.box[0]) * 40 / w,
                                (o->text[3] - cmp.box[1]) * 40 / h);
            }
        }
    }
    return r;
}

// ---- output ----------------------------------------------------------------------------------

void SvgFigures(std::ostream &o, const Outline &ol, const char *colour, double width, bool dots) {
    // An open polyline rather than a polygon, so that a closing line left out of the samples is
    // seen as a gap.
    for (const Figure &f : ol.figures) {
        o << "<polyline fill='none' stroke='" << colour << "' stroke-width='" << width << "' points='";
        for (const Pt &p : f.samples) o << p.x << ',' << p.y << ' ';
        o << "'/>\n";
        if (dots)
            for (const Pt &p : f.keys)
                o << "<circle cx='" << p.x << "' cy='" << p.y << "' r='" << width * 1.5 << "' fill='" << colour << "'/>\n";
    }
    // Position and size come from min and fabs because a preset's rectangle can have its edges in
    // reverse order, and an SVG rect takes no negative width or height.
    if (ol.hasText)
        o << "<rect x='" << std::min(ol.text[0], ol.text[2]) << "' y='" << std::min(ol.text[1], ol.text[3])
          << "' width='" << std::fabs(ol.text[2] - ol.text[0]) << "' height='" << std::fabs(ol.text[3] - ol.text[1])
          << "' fill='none' stroke='" << colour << "' stroke-width='" << width / 2
          << "' stroke-dasharray='" << width * 3 << "'/>\n";
}

std::string Svg(const Comparison &c) {
    std::ostringstream o;
    double w = c.box[2] - c.box[0], h = c.box[3] - c.box[1];
    // The margin leaves room for parts that reach outside the anchor, such as callout tips. The
    // value px is the drawn width of the anchor itself, so both anchors share one scale: the
    // square picture is 286 pixels wide and the wide one 572.
    double m = 0.6 * std::max(w, h);
    double px = w >= h ? 260 : 130;
    o << "<svg xmlns='http://www.w3.org/2000/svg' width='" << px * (w + 2 * m) / w << "' height='"
      << px * (h + 2 * m) / w << "' viewBox='" << c.box[0] - m << ' ' << c.box[1] - m << ' ' << w + 2 * m
      << ' ' << h + 2 * m << "'>\n";
    o << "<rect x='" << c.box[0] << "' y='" << c.box[1] << "' width='" << w << "' height='" << h
      << "' fill='#f4f4f4' stroke='#ccc' stroke-width='" << w / 400 << "'/>\n";
    // Line widths are in page units and follow the anchor's size. The reference is drawn first and
    // about three and a half times as wide, so it stays visible on both sides of the red line
    // above it.
    double sw = std::max(w, h) / 150;
    SvgFigures(o, c.reference, "#7ab8f5", sw * 2.5, false);
    SvgFigures(o, c.authored, "#c01010", sw * 0.7, true);
    o << "</svg>";
    return o.str();
}

// The wording is read by others: main counts "FAIL" and anything that begins with "known", and
// Write picks the row colour the same way. A difference listed without kKnownUnsetOnly covers the
// whole shape and never yields "FAIL"; with that flag, a failure elsewhere still does.
std::string Status(const ShapeResult &r) {
    if (r.c->preset == nullptr) return r.pass ? "pass (draws nothing)" : "FAIL";
    if (r.c->known != nullptr && (r.c->flags & kKnownUnsetOnly) == 0)
        return r.pass ? "known difference (matches anyway)" : "known difference";
    if (r.c->known != nullptr)
        return r.pass ? "pass (known difference not seen)" : (r.knownOnlyFailures ? "known difference" : "FAIL");
    return r.pass ? "pass" : "FAIL";
}

// Writes one row per result to both files. The totals come from main, where a table record without
// a case also counts as failing, so `failures` can exceed the number of rows marked FAIL.
void Write(const std::string &dir, const std::vector<ShapeResult> &results, int failures, int known) {
    std::ofstream txt(dir + "/report.txt");
    std::ofstream html(dir + "/gallery.html");
    html << "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Built-in shape definitions</title>"
            "<style>body{font-family:sans-serif;font-size:13px} table{border-collapse:collapse}"
            "td,th{border:1px solid #ccc;padding:3px 6px;vertical-align:top} .FAIL{background:#fdd}"
            ".known{background:#ffd} .pass{background:#dfd}</style></head><body>\n"
            "<h1>Built-in shape definitions against the preset geometry</h1>\n<p>Blue: the preset. "
            "Red: the built-in definition, with its vertices and arc ends as dots. Dashed: the text "
            "rectangles. Tolerances: points and lines "
         << Fmt(kPointTolerance) << " of the anchor, text rectangle " << Fmt(kTextTolerance)
         << ".</p>\n<p>" << results.size() << " definitions; " << failures << " failing; " << known
         << " listed as known differences.</p>\n<table><tr><th>type</th><th>shape</th><th>preset</th>"
            "<th>status</th><th>comparisons (points / lines / text)</th><th>square</th><th>wide</th></tr>\n";
    char line[512];
    std::snprintf(line, sizeof line, "%-5s %-36s %-28s %-22s %s\n", "type", "shape", "preset", "status", "worst points / lines / text");
    txt << line;
    for (const ShapeResult &r : results) {
        // The row shows the worst value over all comparisons. The text value starts at -1 and
        // stays there, printed as "-", when no text rectangle was compared.
        double kd = 0, ld = 0, td = -1;
        for (const Comparison &c : r.comparisons) {
            kd = std::max(kd, c.keyDev);
            ld = std::max(ld, c.lineDev);
            td = std::max(td, c.textDev);
        }
        std::string status = Status(r);
        std::snprintf(line, sizeof line, "%-5d %-36s %-28s %-22s %s / %s / %s\n", r.c->type, r.c->name,
                      r.c->preset ? r.c->preset : "-", status.c_str(), Fmt(kd).c_str(), Fmt(ld).c_str(),
                      td < 0 ? "-" : Fmt(td).c_str());
        txt << line;
        if (r.c->known != nullptr) txt << "      known difference: " << r.c->known << "\n";
        if ((r.c->flags & kStretch) != 0)
            txt << "      wide anchor: compared with the square preset stretched (the binary shape "
                   "stretches with its anchor; the preset keeps some lengths to the shorter side)\n";
        if ((r.c->flags & kFlipV) != 0) txt << "      compared with the preset turned upside down\n";
        if ((r.c->flags & kTextNeedsAdjust) != 0)
            txt << "      text rectangle compared only with the adjusts given (formula 24 scales by the "
                   "extent itself without its adjust)\n";
        if (r.c->note != nullptr) txt << "      note: " << r.c->note << "\n";
        for (const std::string &p : r.problems) txt << "      problem: " << p << "\n";
        for (const std::string &n : r.notes) txt << "      " << n << "\n";
        for (const Comparison &c : r.comparisons)
            if (!c.pass)
                txt << "      differs: " << c.variant << ", " << c.anchor << ": points " << Fmt(c.keyDev)
                    << ", lines " << Fmt(c.lineDev) << ", text " << (c.textDev < 0 ? "-" : Fmt(c.textDev)) << "\n";

        std::string cls = status == "FAIL" ? "FAIL" : (status.rfind("known", 0) == 0 ? "known" : "pass");
        html << "<tr class='" << cls << "'><td>" << r.c->type << "</td><td>" << r.c->name << "</td><td>"
             << (r.c->preset ? r.c->preset : "-") << "</td><td>" << status;
        if (r.c->known) html << "<br><i>" << r.c->known << "</i>";
        if (r.c->flags & kStretch) html << "<br>wide: against the square preset stretched";
        if (r.c->flags & kFlipV) html << "<br>against the preset upside down";
        if (r.c->note) html << "<br>" << r.c->note;
        for (const std::string &p : r.problems) html << "<br><b>" << p << "</b>";
        html << "</td><td>";
        for (const Comparison &c : r.comparisons)
            html << (c.pass ? "" : "<b>") << c.variant << ", " << c.anchor << ": " << Fmt(c.keyDev) << " / "
                 << Fmt(c.lineDev) << " / " << (c.textDev < 0 ? "-" : Fmt(c.textDev)) << (c.pass ? "" : "</b>")
                 << "<br>";
        html << "</td>";
        // The first variant's two anchors.
        for (size_t i = 0; i < 2; ++i)
            html << "<td>" << (i < r.comparisons.size() ? Svg(r.comparisons[i]) : "") << "</td>";
        html << "</tr>\n";
    }
    html << "</table></body></html>\n";
}

} // namespace
} // namespace shapecheck

int main(int argc, char **argv) {
    using namespace shapecheck;
    std::string reference, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that needs a value but comes last fails the i + 1 test and ends up as an
        // unknown argument, with exit status 2.
        if ((a == "--reference" || a == "--out") && i + 1 < argc) {
            (a == "--reference" ? reference : out) = argv[++i];
        } else if (a == "--dump" && i + 1 < argc) {
            dumpType = std::atoi(argv[++i]);
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: shapecheck --reference presetShapeDefinitions.xml --out DIR\n"
                        "Compares every built-in shape definition with the preset geometry; writes\n"
                        "DIR/gallery.html and DIR/report.txt. Exit status 1 when a shape not listed\n"
                        "as a known difference fails, 2 on bad arguments or an unreadable reference.\n"
                        "--dump TYPE prints the outlines compared for one shape type, in fortieths.\n");
            return 0;
        } else {
            std::fprintf(stderr, "shapecheck: unknown argument '%s' (try --help)\n", a.c_str());
            return 2;
        }
    }
    if (reference.empty() || out.empty()) {
        std::fprintf(stderr, "shapecheck: --reference and --out are required (try --help)\n");
        return 2;
    }
    PresetSet presets;
    std::string error;
    if (!LoadPresets(reference, &presets, &error)) {
        std::fprintf(stderr, "shapecheck: %s\n", error.c_str());
        return 2;
    }
    mkdir(out.c_str(), 0777);
    // One proc serves the whole run: each Check hands it on, and the record check after the loop
    // reads its shape index.
    auto proc = std::make_unique<FilterProc>();
    AUTOUTIL_CreateShapeTable(proc.get());

    std::vector<ShapeResult> results;
    std::set<int> covered;
    int failures = 0, known = 0;
    for (const ShapeCase &c : Cases()) {
        covered.insert(c.type);
        results.push_back(Check(c, presets, proc.get()));
        // The reference holds only until the next push_back, so it is not used beyond this round.
        const ShapeResult &r = results.back();
        std::string status = Status(r);
        if (status == "FAIL") ++failures;
        else if (status.rfind("known", 0) == 0) ++known;
    }
    // Every record of the table must have its case.
    for (uint32_t t = 0; t < kShapeTypeCount; ++t) {
        // A start of 0 is taken to mean that the type has no record, except for type 0, which must
        // have a case in any event.
        uint32_t start = proc->state.autoshape.shapeIndex.start[t];
        if ((start != 0 || t == 0) && covered.count(static_cast<int>(t)) == 0) {
            std::fprintf(stderr, "shapecheck: type %u has a record but no case\n", t);
            ++failures;
        }
    }
    Write(out, results, failures, known);
    std::printf("shapecheck: %zu definitions, %d failing, %d known differences; see %s/gallery.html\n",
                results.size(), failures, known, out.c_str());
    // The report can be read back here because Write's streams were closed when it returned. Only
    // the lines about failures, differences and problems are repeated on the console.
    std::ifstream txt(out + "/report.txt");
    std::string line;
    while (std::getline(txt, line))
        if (line.find("FAIL") != std::string::npos || line.find("differs") != std::string::npos ||
            line.find("problem") != std::string::npos)
            std::printf("%s\n", line.c_str());
    // Known differences do not affect the exit status; a failing shape or a record without a case
    // does.
    return failures == 0 ? 0 : 1;
}
