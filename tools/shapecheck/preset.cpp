// Reading presetShapeDefinitions.xml and evaluating its guide formula language.
#include "preset.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace shapecheck {

namespace {

// Returns an empty string for a missing attribute, so callers can't tell it from an empty one.
// xmlGetProp hands over a copy that has to be released with xmlFree.
std::string Attr(xmlNode *node, const char *name) {
    xmlChar *v = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (v == nullptr) return std::string();
    std::string s(reinterpret_cast<const char *>(v));
    xmlFree(v);
    return s;
}

std::string Name(xmlNode *node) { return reinterpret_cast<const char *>(node->name); }

// Keeps elements only, so comments and text between tags are never taken for commands or guides.
// The pointers belong to the document and are invalid after xmlFreeDoc.
std::vector<xmlNode *> Children(xmlNode *node) {
    std::vector<xmlNode *> out;
    for (xmlNode *c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

} // namespace

// Fills the set with one Preset per child of the root, keyed by the element's own name, which is
// what a case names as its preset. Formulas stay as text until PresetOutline knows the size to
// evaluate them for.
bool LoadPresets(const std::string &file, PresetSet *out, std::string *error) {
    xmlDoc *doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    if (doc == nullptr) {
        *error = "cannot read " + file;
        return false;
    }
    xmlNode *root = xmlDocGetRootElement(doc);
    for (xmlNode *shape : Children(root)) {
        Preset p;
        for (xmlNode *section : Children(shape)) {
            std::string s = Name(section);
            // Adjusts and guides are stored in document order, which matters later: a formula can
            // only use names set before it.
            if (s == "avLst" || s == "gdLst") {
                for (xmlNode *gd : Children(section)) {
                    auto entry = std::make_pair(Attr(gd, "name"), Attr(gd, "fmla"));
                    (s == "avLst" ? p.adjusts : p.guides).push_back(entry);
                }
            } else if (s == "rect") {
                p.hasRect = true;
                p.rect[0] = Attr(section, "l");
                p.rect[1] = Attr(section, "t");
                p.rect[2] = Attr(section, "r");
                p.rect[3] = Attr(section, "b");
            } else if (s == "pathLst") {
                for (xmlNode *path : Children(section)) {
                    PresetPath pp;
                    std::string w = Attr(path, "w"), h = Attr(path, "h");
                    // 0 stands for a path without a size of its own; PresetOutline then uses a
                    // scale of 1.
                    pp.w = w.empty() ? 0 : std::atof(w.c_str());
                    pp.h = h.empty() ? 0 : std::atof(h.c_str());
                    // A path without the attribute counts as stroked.
                    pp.stroked = Attr(path, "stroke") != "false";
                    for (xmlNode *cmd : Children(path)) {
                        PathCommand c;
                        c.kind = Name(cmd);
                        c.wR = Attr(cmd, "wR");
                        c.hR = Attr(cmd, "hR");
                        c.stAng = Attr(cmd, "stAng");
                        c.swAng = Attr(cmd, "swAng");
                        for (xmlNode *pt : Children(cmd))
                            c.points.emplace_back(Attr(pt, "x"), Attr(pt, "y"));
                        pp.commands.push_back(c);
                    }
                    p.paths.push_back(pp);
                }
            }
        }
        (*out)[Name(shape)] = p;
    }
    // Everything kept in the presets is a copied string or number, so the tree can go.
    xmlFreeDoc(doc);
    return true;
}

// The names every formula may use without defining them, for a shape whose top left corner is at
// 0,0. At 43200 by 21600, ss is 21600, wd2 is 21600 and ssd8 is 2700.
Values BuiltIns(double w, double h) {
    Values v;
    double ss = std::min(w, h), ls = std::max(w, h);
    v["w"] = w;
    v["h"] = h;
    v["l"] = 0;
    v["t"] = 0;
    v["r"] = w;
    v["b"] = h;
    v["hc"] = w / 2;
    v["vc"] = h / 2;
    v["ss"] = ss;
    v["ls"] = ls;
    for (int d : {2, 3, 4, 5, 6, 8, 10, 12, 32}) {
        v["wd" + std::to_string(d)] = w / d;
        v["hd" + std::to_string(d)] = h / d;
    }
    for (int d : {2, 4, 6, 8, 16, 32}) v["ssd" + std::to_string(d)] = ss / d;
    // Angles are in 60000ths of a degree: cd2 is half a turn, 180 * 60000, and 3cd4 is 270
    // degrees.
    v["cd2"] = 10800000;
    v["cd4"] = 5400000;
    v["cd8"] = 2700000;
    v["3cd4"] = 16200000;
    v["3cd8"] = 8100000;
    v["5cd8"] = 13500000;
    v["7cd8"] = 18900000;
    return v;
}

namespace {

constexpr double kAngleUnit = 60000.0 * 180.0 / M_PI; // 60000ths of a degree per radian

// Takes a token as a number only if strtod uses it up entirely. That is what makes "3cd4" work:
// the parse stops after the 3, so the token is looked up as a name.
bool Value(const std::string &token, const Values &values, double *out, std::string *error) {
    char *end = nullptr;
    double d = std::strtod(token.c_str(), &end);
    if (!token.empty() && end != nullptr && *end == 0) {
        *out = d;
        return true;
    }
    auto it = values.find(token);
    if (it == values.end()) {
        *error = "unknown name '" + token + "'";
        return false;
    }
    *out = it->second;
    return true;
}

} // namespace

bool EvaluateFormula(const std::string &formula, const Values &values, double *result,
                     std::string *error) {
    std::istringstream in(formula);
    std::string op;
    in >> op;
    std::vector<double> a;
    std::string token;
    while (in >> token) {
        double v = 0;
        if (!Value(token, values, &v, error)) return false;
        a.push_back(v);
    }
    // Called before any argument is read, so that a short formula is reported instead of read past
    // the end of the list.
    auto need = [&](size_t n) {
        if (a.size() < n) {
            *error = "too few arguments in '" + formula + "'";
            return false;
        }
        return true;
    };
    double r = 0;
    if (op == "val") {
        if (!need(1)) return false;
        r = a[0];
    } else if (op == "*/") {
        if (!need(3)) return false;
        // A zero divisor gives 0, here and in "+/", so no infinity gets into the guides that build
        // on it.
        r = a[2] == 0 ? 0 : a[0] * a[1] / a[2];
    } else if (op == "+-") {
        if (!need(3)) return false;
        r = a[0] + a[1] - a[2];
    } else if (op == "+/") {
        if (!need(3)) return false;
        r = a[2] == 0 ? 0 : (a[0] + a[1]) / a[2];
    } else if (op == "?:") {
        if (!need(3)) return false;
        // Only a value above zero picks the second argument; zero itself picks the third.
        r = a[0] > 0 ? a[1] : a[2];
    } else if (op == "abs") {
        if (!need(1)) return false;
        r = std::fabs(a[0]);
    } else if (op == "at2") {
        if (!need(2)) return false;
        // The arguments come as x, then y, the reverse of atan2. "at2 1 1" gives 45 degrees,
        // 2700000.
        r = std::atan2(a[1], a[0]) * kAngleUnit;
    } else if (op == "cat2") {
        if (!need(3)) return false;
        // The first argument scales the cosine of the angle of the point (a[1], a[2]): "cat2 10 3
        // 4" gives 6, and "sat2 10 3 4" gives 8.
        r = a[0] * std::cos(std::atan2(a[2], a[1]));
    } else if (op == "sat2") {
        if (!need(3)) return false;
        r = a[0] * std::sin(std::atan2(a[2], a[1]));
    } else if (op == "cos") {
        if (!need(2)) return false;
        r = a[0] * std::cos(a[1] / kAngleUnit);
    } else if (op == "sin") {
        if (!need(2)) return false;
        r = a[0] * std::sin(a[1] / kAngleUnit);
    } else if (op == "tan") {
        if (!need(2)) return false;
        r = a[0] * std::tan(a[1] / kAngleUnit);
    } else if (op == "max") {
        if (!need(2)) return false;
        r = std::max(a[0], a[1]);
    } else if (op == "min") {
        if (!need(2)) return false;
        r = std::min(a[0], a[1]);
    } else if (op == "mod") {
        if (!need(3)) return false;
        r = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    } else if (op == "pin") {
        if (!need(3)) return false;
        // The order is lower limit, value, upper limit: "pin 0 60000 50000" gives 50000.
        r = a[1] < a[0] ? a[0] : (a[1] > a[2] ? a[2] : a[1]);
    } else if (op == "sqrt") {
        if (!need(1)) return false;
        // A negative argument counts as 0, which keeps NaN out of the coordinates.
        r = std::sqrt(std::max(0.0, a[0]));
    } else {
        *error = "unknown operator '" + op + "'";
        return false;
    }
    *result = r;
    return true;
}

// Evaluates the names first, in stages that each see the earlier ones, then walks the paths and
// builds figures from them. A failure in the formulas leaves *out untouched; one in the rectangle
// or the paths can leave it partly filled.
bool PresetOutline(const Preset &preset, double left, double top, double w, double h,
                   const std::vector<std::pair<std::string, std::string>> &overrides,
                   const Values &extra, Outline *out, std::string *error) {
    Values v = BuiltIns(w, h);
    // Goes in before the overrides, whose formulas refer to these names (b1 and so on).
    for (const auto &[name, value] : extra) v[name] = value;
    Values fixed;
    for (const auto &[name, formula] : overrides) {
        double r = 0;
        if (!EvaluateFormula(formula, v, &r, error)) return false;
        v[name] = r;
        fixed[name] = r;
    }
    for (const auto &[name, formula] : preset.adjusts) {
        // An override replaces the preset's own default, which would otherwise overwrite it here.
        if (fixed.count(name) != 0) continue;
        double r = 0;
        if (!EvaluateFormula(formula, v, &r, error)) return false;
        v[name] = r;
    }
    for (const auto &[name, formula] : preset.guides) {
        double r = 0;
        if (!EvaluateFormula(formula, v, &r, error)) return false;
        v[name] = r;
    }
    auto get = [&](const std::string &name, double *r) { return Value(name, v, r, error); };

    *out = Outline{};
    if (preset.hasRect) {
        // The text rectangle is in the units of the shape, so the path scale does not apply to it.
        double r[4];
        for (int i = 0; i < 4; ++i)
            if (!get(preset.rect[i], &r[i])) return false;
        out->hasText = true;
        out->text[0] = left + r[0];
        out->text[1] = top + r[1];
        out->text[2] = left + r[2];
        out->text[3] = top + r[3];
    }
    FigureBuilder fb{out};
    bool anyStroked = false;
    for (const PresetPath &path : preset.paths) anyStroked = anyStroked || path.stroked;
    (void)anyStroked;
    for (const PresetPath &path : preset.paths) {
        // A path without a stroke counts as fill only when another path is stroked. If none is,
        // the fills are all there is to compare and keep their closing lines.
        fb.fillOnly = anyStroked && !path.stroked;
        // Maps the path's own units to the shape: a path 100 wide in a shape 21600 wide gets an sx
        // of 216.
        double sx = path.w > 0 ? w / path.w : 1, sy = path.h > 0 ? h / path.h : 1;
        Pt cur{left, top};
        Pt figureStart = cur;
        auto point = [&](const std::pair<std::string, std::string> &p, Pt *r) {
            double x = 0, y = 0;
            if (!get(p.first, &x) || !get(p.second, &y)) return false;
            *r = Pt{left + x * sx, top + y * sy};
            return true;
        };
        for (const PathCommand &c : path.commands) {
            if (c.kind == "moveTo") {
                if (c.points.empty() || !point(c.points[0], &cur)) return false;
                fb.MoveTo(cur);
                figureStart = cur;
            } else if (c.kind == "lnTo") {
                // After a close the figure goes on from its start point.
                if (!fb.open) fb.MoveTo(cur);
                if (c.points.empty() || !point(c.points[0], &cur)) return false;
                fb.LineTo(cur);
            } else if (c.kind == "close") {
                // Closing also ends the figure in the builder, so a line or arc that follows has
                // to open a new one at this start point.
                fb.Close();
                cur = figureStart;
            } else if (c.kind == "arcTo") {
                double wr = 0, hr = 0, st = 0, sw = 0;
                if (!get(c.wR, &wr) || !get(c.hR, &hr) || !get(c.stAng, &st) || !get(c.swAng, &sw))
                    return false;
                // The arc is laid out in the path's own space, then scaled with it. Page
                // angles are clockwise (y down); the samplers take counter-clockwise ones.
                double a0 = -st / kAngleUnit, sweep = -sw / kAngleUnit;
                // The radii are in path units, so the current point is taken back to them. No
                // centre is given; it is found by subtracting the arc's start as seen from a
                // centre at 0,0. From local (100,50) with both radii 50 and start angle 0, the
                // centre is (50,50), and a sweep of 5400000 ends at (50,100).
                Pt local{(cur.x - left) / sx, (cur.y - top) / sy};
                Pt onEllipse = EllipsePointAtVisualAngle(Pt{0, 0}, wr, hr, a0);
                Pt centre{local.x - onEllipse.x, local.y - onEllipse.y};
                std::vector<Pt> arc = EllipseArc(centre, wr, hr, a0, sweep);
                for (Pt &q : arc) q = Pt{left + q.x * sx, top + q.y * sy};
                if (!fb.open) fb.MoveTo(cur);
                // The first arc sample repeats the current point; the segment of no length this
                // adds is handled by SegmentDistance.
                fb.Piece(arc, {arc.front(), arc.back()});
                cur = arc.back();
            } else if (c.kind == "cubicBezTo" || c.kind == "quadBezTo") {
                std::vector<Pt> ps;
                for (const auto &p : c.points) {
                    Pt q;
                    if (!point(p, &q)) return false;
                    ps.push_back(q);
                }
                std::vector<Pt> s = c.kind == "cubicBezTo" && ps.size() == 3
                                        ? CubicSamples(cur, ps[0], ps[1], ps[2])
                                        : (ps.size() == 2 ? QuadSamples(cur, ps[0], ps[1])
                                                          : std::vector<Pt>{});
                // No samples means that the number of points fits neither kind of curve.
                if (s.empty()) {
                    *error = "bad curve";
                    return false;
                }
                // Only the end point is a key; control points generally lie off the drawn line.
                fb.Piece(s, {s.back()});
                cur = s.back();
            }
        }
        // Stores a figure the path left open, without closing it, so that the next path starts
        // afresh with its own fillOnly.
        fb.Flush(false);
    }
    return true;
}

} // namespace shapecheck
