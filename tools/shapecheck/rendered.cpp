// The shapes drawn by renderers of their own: the shape is drawn through the dispatcher into
// an instance whose output routines collect the vector records, and those records are turned
// into the checker's outline.
#include "rendered.h"

#include <cmath>
#include <cstring>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "filter/filter.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace shapecheck {
namespace {

// Angles in the records count tenths of a degree, so 1800 of them make pi radians and 900 make a
// quarter turn.
constexpr double kTenth = M_PI / 1800.0;

struct Record {
    uint32_t code;
    std::vector<int32_t> words;
};
using Records = std::vector<Record>;

// Rejoins the pointer that the Instance constructor split into two 32-bit halves, u1 the low one
// and u2 the high one. Both sides must agree on that order.
Records *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Records *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

// Copies the payload into the record, so nothing here depends on the caller's buffer afterwards.
// Size is in bytes and only whole words are kept: 10 bytes give 2 words. A null payload still adds
// a record with no words, because codes such as DZ_VR_CLOSE_FIGURE matter by their position alone.
int32_t OnRecord(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    Record r{code, std::vector<int32_t>(payload != nullptr ? size / 4 : 0)};
    if (!r.words.empty()) std::memcpy(r.words.data(), payload, r.words.size() * 4);
    From(u1, u2)->push_back(r);
    return 0;
}
int32_t OnOther(uint32_t, uint32_t, const void *, uint32_t, uint32_t) { return 0; }

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

struct Builder {
    Outline *out;
    FigureBuilder fb;
    bool inPath = false;

    // Routes a sampled curve by context. A closed shape first flushes the pending figure and then
    // stands alone; an open one becomes a piece of the current path, or its own figure when no
    // path is open.
    void Emit(const std::vector<Pt> &s, const std::vector<Pt> &keys, bool closed) {
        if (closed) {
            fb.Flush(false);
            fb.Standalone(s, keys, true);
        } else if (inPath) {
            fb.Piece(s, keys);
        } else {
            fb.Standalone(s, keys, false);
        }
    }
    // The two points may be any opposite corners, since the centre is their mean and the radii are
    // absolute. The sweep is wrapped into one turn, with the second fmod needed because fmod keeps
    // the sign of its dividend. From 3000 to 600 the sweep is 1200, or -2400 when clockwise.
    void BoxArc(Pt p1, Pt p2, double a1, double a2, bool clockwise) {
        Pt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        double rx = std::fabs(p2.x - p1.x) / 2, ry = std::fabs(p2.y - p1.y) / 2;
        double sweep = clockwise ? -std::fmod(std::fmod(a1 - a2, 3600) + 3600, 3600)
                                 : std::fmod(std::fmod(a2 - a1, 3600) + 3600, 3600);
        // Equal start and end angles mean a full turn, not an empty arc.
        if (sweep == 0) sweep = clockwise ? -3600 : 3600;
        std::vector<Pt> s = EllipseArc(c, rx, ry, a1 * kTenth, sweep * kTenth);
        Emit(s, {s.front(), s.back()}, false);
    }
};

// Reads w[i] and w[i + 1] unchecked, so callers test the word count first.
Pt P(const std::vector<int32_t> &w, size_t i) { return Pt{static_cast<double>(w[i]), static_cast<double>(w[i + 1])}; }

// Whether each path (in order) is stroked: a paint with 1 follows before the next path.
std::vector<bool> StrokedPaths(const Records &records) {
    std::vector<bool> stroked;
    for (const Record &r : records) {
        if (r.code == DZ_VR_BEGIN_PATH) stroked.push_back(false);
        if (r.code == DZ_VR_PAINT_PATH && !stroked.empty() && !r.words.empty() && r.words[0] == 1)
            stroked.back() = true;
    }
    return stroked;
}

// Needs a pass ahead through StrokedPaths, because the paint record that decides whether a path is
// stroked comes after the path's own records.
void ToOutline(const Records &records, Outline *out) {
    Builder b{out, FigureBuilder{out}};
    const std::vector<bool> stroked = StrokedPaths(records);
    size_t path = 0;
    bool fillOnly = false;
    uint32_t kind = 0;
    std::vector<Pt> points;
    for (const Record &r : records) {
        const std::vector<int32_t> &w = r.words;
        switch (r.code) {
        case DZ_VR_BEGIN_PATH:
            b.fb.Flush(false);
            b.inPath = true;
            // Both passes count the same DZ_VR_BEGIN_PATH records, so path indexes the matching
            // flag.
            fillOnly = path < stroked.size() && !stroked[path];
            ++path;
            break;
        case DZ_VR_END_PATH:
            // A path that is only filled is closed by its fill: its outline is the whole
            // figure, as the preset's fill path is.
            if (fillOnly) b.fb.Close();
            b.fb.Flush(false);
            b.inPath = false;
            break;
        case DZ_VR_CLOSE_FIGURE: b.fb.Close(); break;
        case DZ_VR_ARC_ANGLES:
        case DZ_VR_ARC_ANGLES_2:
        case DZ_VR_ARC_ANGLES_CW:
            if (w.size() >= 6) b.BoxArc(P(w, 0), P(w, 2), w[4], w[5], r.code == DZ_VR_ARC_ANGLES_CW);
            break;
        case DZ_VR_ARC_POINTS:
        case DZ_VR_ARC_POINTS_CW: {
            if (w.size() < 8) break;
            Pt p1 = P(w, 0), p2 = P(w, 2), s = P(w, 4), e = P(w, 6);
            Pt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
            // Negating y makes angles grow counterclockwise with y pointing down. With centre (50,
            // 50), a start at (50, 0) gives atan2(50, 0), which is 900 tenths. Negative results
            // are fine, as BoxArc wraps the sweep.
            double a1 = std::atan2(-(s.y - c.y), s.x - c.x) / kTenth;
            double a2 = std::atan2(-(e.y - c.y), e.x - c.x) / kTenth;
            b.BoxArc(p1, p2, a1, a2, r.code == DZ_VR_ARC_POINTS_CW);
            break;
        }
        case DZ_VR_LINE:
            if (w.size() >= 4) b.Emit({P(w, 0), P(w, 2)}, {P(w, 0), P(w, 2)}, false);
            break;
        case DZ_VR_ELLIPSE: {
            if (w.size() < 4) break;
            Pt a = P(w, 0), c = P(w, 2);
            Pt m{(a.x + c.x) / 2, (a.y + c.y) / 2};
            b.Emit(EllipseArc(m, std::fabs(c.x - a.x) / 2, std::fabs(c.y - a.y) / 2, 0, 2 * M_PI), {}, true);
            break;
        }
        case DZ_VR_RECTANGLE:
        case DZ_VR_ROUND_RECTANGLE: {
            if (w.size() < 4) break;
            // Corners run around the box: words 0, 0, 100, 50 give (0,0), (100,0), (100,50),
            // (0,50).
            std::vector<Pt> s = {P(w, 0), Pt{static_cast<double>(w[2]), static_cast<double>(w[1])}, P(w, 2),
                                 Pt{static_cast<double>(w[0]), static_cast<double>(w[3])}};
            b.Emit(s, s, true);
            break;
        }
        case DZ_VR_BEGIN_POINTS:
            // The kind is kept until DZ_VR_END_POINTS, and the points may arrive in several
            // DZ_VR_POINTS records in between.
            kind = w.empty() ? 0 : static_cast<uint32_t>(w[0]);
            points.clear();
            break;
        case DZ_VR_POINTS:
            for (size_t i = 0; i + 1 < w.size(); i += 2) points.push_back(P(w, i));
            break;
        case DZ_VR_END_POINTS:
            if (points.empty()) break;
            if (kind == 3) {
                std::vector<Pt> s = {points.front()}, keys = {points.front()};
                // Each cubic takes three new points and starts at the previous end. Seven points
                // make two curves, over points 0 to 3 and 3 to 6, with keys at 0, 3 and 6; an
                // incomplete last group is dropped.
                for (size_t i = 1; i + 2 < points.size(); i += 3) {
                    std::vector<Pt> c = CubicSamples(points[i - 1], points[i], points[i + 1], points[i + 2]);
                    s.insert(s.end(), c.begin(), c.end());
                    keys.push_back(points[i + 2]);
                }
                b.Emit(s, keys, false);
            } else {
                b.Emit(points, points, kind == 2);
            }
            break;
        default: break;
        }
    }
    // Hands over a figure still pending when the records run out.
    b.fb.Flush(false);
}

// One instance for every shape drawn, its output collected into `records`.
struct Instance {
    FilterProc *proc = nullptr;
    Records records;
    Instance() {
        proc = VwAllocProc();
        uint32_t unused = 0;
        VwLocalUp(0, &unused, proc);
        // The output routines write through this address, so an Instance must stay where it was
        // constructed and not be copied.
        const auto self = reinterpret_cast<uintptr_t>(&records);
        VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 32), proc);
        VwSetSoRtn(SO_VECTOR_RECORD, AsRoutine(&OnRecord), proc);
        VwSetSoRtn(SO_VECTOR_SETTING, AsRoutine(&OnOther), proc);
        // Clears the whole state, so the slide rectangle has to be set after it.
        std::memset(&proc->state, 0, sizeof proc->state);
        AUTOUTIL_CreateShapeTable(proc);
        proc->state.presentation.slideRect = Rect{0, 0, 5760, 4320};
    }
    ~Instance() { VwFreeProc(proc); }
};

} // namespace

WalkResult WalkRenderer(int type, const double anchor[4], const std::vector<long> &adjusts) {
    // Built on the first call and reused by later ones, so calls share one record list and must
    // not overlap.
    static Instance instance;
    WalkResult result;
    DrawObject object{};
    DRAWUTIL_InitializeObjectDefaults(&object, instance.proc);
    object.anchor = Rect{static_cast<int32_t>(anchor[0]), static_cast<int32_t>(anchor[1]),
                         static_cast<int32_t>(anchor[2]), static_cast<int32_t>(anchor[3])};
    // At most ten adjusts are taken; those not given keep what the object defaults set.
    for (size_t k = 0; k < adjusts.size() && k < 10; ++k)
        if (adjusts[k] != kAdjustNotGiven) object.adjust[k] = AdjustValue{static_cast<int32_t>(adjusts[k]), 1};
    object.shapeType = static_cast<uint16_t>(type);
    // Drops the previous shape's records, which would otherwise join this outline.
    instance.records.clear();
    DRAW_AutoShape(&object, kDrawModeNormal, instance.proc);
    DRAWUTIL_DestroyObject(&object, instance.proc);
    ToOutline(instance.records, &result.outline);
    result.empty = result.outline.figures.empty();
    return result;
}

} // namespace shapecheck
