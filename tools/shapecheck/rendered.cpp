// The shapes drawn by renderers of their own: the shape is drawn through the dispatcher into
// an instance whose output routines collect the vector records, and those records are turned
// into the checker's outline through the host's vector decoder.
#include "rendered.h"

#include <cmath>
#include <cstring>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "filter/filter.h"
#include "host/vector.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace shapecheck {
namespace {

// Angles in the records count tenths of a degree, 3600 to a full turn; this factor turns them into
// radians, so 900 becomes pi / 2.
constexpr double kTenth = M_PI / 1800.0;

struct Record {
    uint32_t code;
    std::vector<uint8_t> payload;
};
using Records = std::vector<Record>;

// Joins the two 32-bit user values back into the address of the record list: u1 is the low half,
// u2 the high half. The split in Instance's constructor must keep the same order.
Records *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Records *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

// Copies the payload, so the record can be replayed after the callback has returned. A null
// payload is stored as an empty one, whatever the size says.
int32_t OnRecord(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    Record r{code, {}};
    if (payload != nullptr) r.payload.assign(static_cast<const uint8_t *>(payload), static_cast<const uint8_t *>(payload) + size);
    From(u1, u2)->push_back(r);
    return 0;
}
int32_t OnOther(uint32_t, uint32_t, const void *, uint32_t, uint32_t) { return 0; }

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

struct Builder {
    Outline *out;
    FigureBuilder fb;
    bool inPath = false;

    // A closed piece is always a figure of its own and first ends the one being built. An open
    // piece is joined to the current figure inside a path, but stands alone outside one.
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
    // The corners may come in either order, as only their middle and absolute distances count. The
    // sweep is brought into 0 to 3600 and negated for clockwise: from 3000 to 300 it is 900
    // counter-clockwise, but -2700 clockwise.
    void BoxArc(Pt p1, Pt p2, double a1, double a2, bool clockwise) {
        Pt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        double rx = std::fabs(p2.x - p1.x) / 2, ry = std::fabs(p2.y - p1.y) / 2;
        double sweep = clockwise ? -std::fmod(std::fmod(a1 - a2, 3600) + 3600, 3600)
                                 : std::fmod(std::fmod(a2 - a1, 3600) + 3600, 3600);
        // Equal start and end angles mean a full turn; without this the arc would shrink to a
        // point.
        if (sweep == 0) sweep = clockwise ? -3600 : 3600;
        std::vector<Pt> s = EllipseArc(c, rx, ry, a1 * kTenth, sweep * kTenth);
        Emit(s, {s.front(), s.back()}, false);
    }
};

Pt P(const DzPoint &p) { return Pt{static_cast<double>(p.x), static_cast<double>(p.y)}; }

void Replay(const Records &records, VectorListener &listener) {
    for (const Record &r : records)
        VectorDecode(SO_VECTOR_RECORD, r.code, static_cast<uint32_t>(r.payload.size()),
                     r.payload.empty() ? nullptr : r.payload.data(), listener);
}

// Whether each path (in order) is stroked: a paint with the outline follows before the next path.
struct StrokedPaths : VectorListener {
    std::vector<bool> stroked;
    void BeginPath(const DzPathBegin &) override { stroked.push_back(false); }
    // Marks the path begun last, so the paint may come after the path has ended. A paint before
    // the first path is ignored.
    void PaintPath(uint32_t how) override {
        if (!stroked.empty() && how == DZ_PAINT_OUTLINE) stroked.back() = true;
    }
};

// Needs the stroked flags from an earlier pass, because EndPath must decide about closing before
// the paint record that settles it has been read.
struct OutlineWriter : VectorListener {
    OutlineWriter(Outline *out, std::vector<bool> paths) : b{out, FigureBuilder{out}}, stroked(std::move(paths)) {}
    Builder b;
    std::vector<bool> stroked;
    size_t path = 0;
    // Separate from fb.fillOnly, which stays false here, so Close does append the closing line.
    bool fillOnly = false;
    uint32_t kind = 0;
    std::vector<Pt> points;

    void BeginPath(const DzPathBegin &) override {
        b.fb.Flush(false);
        b.inPath = true;
        // A path without an entry in the list counts as stroked and is left as drawn.
        fillOnly = path < stroked.size() && !stroked[path];
        ++path;
    }
    void EndPath() override {
        // A path that is only filled is closed by its fill: its outline is the whole
        // figure, as the preset's fill path is.
        if (fillOnly) b.fb.Close();
        // Stores a stroked path's unfinished figure as open; after a Close there is nothing left
        // to store.
        b.fb.Flush(false);
        b.inPath = false;
    }
    void CloseFigure() override { b.fb.Close(); }
    void ArcByAngles(uint32_t code, const DzArcAngles &a) override {
        if (code == DZ_VR_FILLED_ARC) return;
        b.BoxArc(Pt{static_cast<double>(a.box.left), static_cast<double>(a.box.top)},
                 Pt{static_cast<double>(a.box.right), static_cast<double>(a.box.bottom)}, a.startAngle,
                 a.endAngle, code == DZ_VR_ARC_ANGLES_CW);
    }
    void ArcByPoints(uint32_t code, const DzArcPoints &a) override {
        if (code == DZ_VR_PIE_POINTS) return;
        Pt p1 = P(a.corner1), p2 = P(a.corner2), s = P(a.start), e = P(a.end);
        Pt c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
        // Page y grows downwards while angles count counter-clockwise with y up, hence the minus:
        // a start 100 straight above the centre gives atan2(100, 0), which is 900. Only the
        // direction from the centre matters, so the point need not lie on the ellipse.
        double a1 = std::atan2(-(s.y - c.y), s.x - c.x) / kTenth;
        double a2 = std::atan2(-(e.y - c.y), e.x - c.x) / kTenth;
        b.BoxArc(p1, p2, a1, a2, code == DZ_VR_ARC_POINTS_CW);
    }
    void Line(const DzLine &l) override { b.Emit({P(l.from), P(l.to)}, {P(l.from), P(l.to)}, false); }
    void Ellipse(const DzBox &box) override {
        Pt a{static_cast<double>(box.left), static_cast<double>(box.top)};
        Pt c{static_cast<double>(box.right), static_cast<double>(box.bottom)};
        Pt m{(a.x + c.x) / 2, (a.y + c.y) / 2};
        // An ellipse has no vertices, so it carries samples but no key points.
        b.Emit(EllipseArc(m, std::fabs(c.x - a.x) / 2, std::fabs(c.y - a.y) / 2, 0, 2 * M_PI), {}, true);
    }
    void Box(const DzBox &box) {
        const double l = box.left, t = box.top, r = box.right, bt = box.bottom;
        std::vector<Pt> s = {Pt{l, t}, Pt{r, t}, Pt{r, bt}, Pt{l, bt}};
        b.Emit(s, s, true);
    }
    void Rectangle(const DzBox &box) override { Box(box); }
    void RoundRectangle(const DzRoundRectangle &r) override { Box(r.box); }
    void BeginPoints(const DzPointListBegin &list) override {
        kind = list.kind;
        points.clear();
    }
    // Appends, so a list may arrive in several portions between BeginPoints and EndPoints.
    void Points(const DzPoint *pts, uint32_t count) override {
        for (uint32_t i = 0; i < count; ++i) points.push_back(P(pts[i]));
    }
    void EndPoints() override {
        if (points.empty()) return;
        if (kind == DZ_POINTS_BEZIER) {
            std::vector<Pt> s = {points.front()}, keys = {points.front()};
            // One start point is followed by triples of two controls and an end point. Seven
            // points give two curves with keys 0, 3 and 6; an incomplete last triple is dropped.
            for (size_t i = 1; i + 2 < points.size(); i += 3) {
                std::vector<Pt> c = CubicSamples(points[i - 1], points[i], points[i + 1], points[i + 2]);
                s.insert(s.end(), c.begin(), c.end());
                keys.push_back(points[i + 2]);
            }
            b.Emit(s, keys, false);
        } else {
            b.Emit(points, points, kind == DZ_POINTS_POLYGON);
        }
    }
};

// Both passes must read the same records in the same order, since the flags are matched to paths
// by position. The last flush keeps a figure still open when the records run out.
void ToOutline(const Records &records, Outline *out) {
    StrokedPaths paths;
    Replay(records, paths);
    OutlineWriter w(out, std::move(paths.stroked));
    Replay(records, w);
    w.b.fb.Flush(false);
}

// One instance for every shape drawn, its output collected into `records`.
struct Instance {
    FilterProc *proc = nullptr;
    Records records;
    Instance() {
        proc = VwAllocProc();
        uint32_t unused = 0;
        VwLocalUp(0, &unused, proc);
        // The callbacks write through this address, so an Instance must not be copied or moved
        // while its proc is in use.
        const auto self = reinterpret_cast<uintptr_t>(&records);
        VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 32), proc);
        VwSetSoRtn(SO_VECTOR_RECORD, AsRoutine(&OnRecord), proc);
        VwSetSoRtn(SO_VECTOR_SETTING, AsRoutine(&OnOther), proc);
        // Has to come before slideRect is set, which lies in the same state and would be wiped.
        std::memset(&proc->state, 0, sizeof proc->state);
        AUTOUTIL_CreateShapeTable(proc);
        proc->state.presentation.slideRect = Rect{0, 0, 5760, 4320};
    }
    ~Instance() { VwFreeProc(proc); }
};

} // namespace

// All calls share one instance, created on the first call, and its record list, so calls must not
// overlap.
WalkResult WalkRenderer(int type, const double anchor[4], const std::vector<long> &adjusts) {
    static Instance instance;
    WalkResult result;
    DrawObject object{};
    DRAWUTIL_InitializeObjectDefaults(&object, instance.proc);
    // The casts drop fractions towards zero: 10.9 becomes 10.
    object.anchor = Rect{static_cast<int32_t>(anchor[0]), static_cast<int32_t>(anchor[1]),
                         static_cast<int32_t>(anchor[2]), static_cast<int32_t>(anchor[3])};
    // Values beyond the tenth are ignored, and those not given keep what the defaults call left in
    // the object.
    for (size_t k = 0; k < adjusts.size() && k < 10; ++k)
        if (adjusts[k] != kAdjustNotGiven) object.adjust[k] = AdjustValue{static_cast<int32_t>(adjusts[k]), 1};
    object.shapeType = static_cast<uint16_t>(type);
    // Without this the outline would also contain the shapes drawn by earlier calls.
    instance.records.clear();
    DRAW_AutoShape(&object, kDrawModeNormal, instance.proc);
    DRAWUTIL_DestroyObject(&object, instance.proc);
    ToOutline(instance.records, &result.outline);
    result.empty = result.outline.figures.empty();
    return result;
}

} // namespace shapecheck
