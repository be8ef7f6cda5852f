// Freeforms: a shape's own vertices mapped onto its anchor, and the segment machine that turns
// its path segments into point lists, arcs and quarter ellipses inside paths.
#include <cstdlib>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "shapes/shapes.h"

namespace {

// Segment codes: the kind in the high byte, a point or group count in the low bits.
constexpr uint32_t kSegmentKindMask = 0xFF00;
constexpr uint32_t kSegmentSmallCountMask = 0x00FF;
constexpr uint32_t kSegmentLineCountMask = 0x0FFF;

enum : uint32_t {
    kSegLineTo = 0x0000, // 0x0100 and 0x0200 too: their count reaches into the kind byte
    kSegLineTo2 = 0x0100,
    kSegLineTo3 = 0x0200,
    kSegCurveTo = 0x2000,
    kSegMoveTo = 0x4000,
    kSegClose = 0x6000,
    kSegEnd = 0x8000,
    kSegArcTo = 0xA300,
    kSegArc = 0xA400,
    kSegClockwiseArcTo = 0xA500,
    kSegClockwiseArc = 0xA600,
    kSegQuadrantX = 0xA700,
    kSegQuadrantY = 0xA800,
    kSegNoFill = 0xAA00,
    kSegNoLine = 0xAB00,
    kSegAutoLine = 0xAC00,
    kSegAutoCurve = 0xAD00,
    kSegCornerLine = 0xAE00,
    kSegCornerCurve = 0xAF00,
    kSegSmoothLine = 0xB000,
    // Point kinds other writers put before each segment; drawn as the auto kinds are.
    kSegSmoothCurve = 0xB100,
    kSegSymmetricLine = 0xB200,
    kSegSymmetricCurve = 0xB300,
    kNoFigure = 0xFFFF, // the previous kind before the first figure and after an end
};

// Point list kinds of record 775.
enum : int32_t { kListShape = 0, kListPolyline = 1, kListPolygon = 2, kListBezier = 3 };

// A vertex coordinate with the top four bits 1000 names a guide in its low 24 bits.
constexpr uint32_t kVertexGuideMask = 0xF0000000u;
constexpr uint32_t kVertexGuideTag = 0x80000000u;
constexpr int64_t kDefaultGeometry = 21600;

// Record 775 takes at most this many points per 787 record.
constexpr uint32_t kPointsPerRecord = 128;
// An arc segment takes four points: box corner, opposite corner, start, end.
constexpr uint32_t kArcPoints = 4;

constexpr uint32_t kPaintFill = 2;
constexpr uint32_t kPaintStroke = 1;

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// One coordinate of a vertex on the anchor: origin + value * extent / geometry size.
int32_t MapCoordinate(const DrawObject *object, int32_t value, int32_t origin, int64_t extent,
                      int32_t geometry, FilterProc *proc) {
    int64_t v = value;
    int64_t size = geometry != 0 ? geometry : kDefaultGeometry;
    if ((static_cast<uint32_t>(value) & kVertexGuideMask) == kVertexGuideTag) {
        v = AUTOUTIL_SetFreeFormPoint(object, static_cast<uint32_t>(value), proc);
        size = kDefaultGeometry;
    }
    return Wrap32(origin + v * extent / size);
}

// The segment machine's state while it walks one freeform's segments.
struct Machine {
    FreeFormPending pending{kListShape, 0};
    FreeFormCursor cursor{};
    uint32_t previous = kNoFigure;
    bool close = false;
    bool fill = false;
    bool pathOpen = false; // a 778 was sent and its figure not yet ended
    DzPathBegin path{};
    FilterProc *proc = nullptr;

    uint32_t Left() const { return cursor.pointCount - cursor.at; }

    void OpenPath() {
        SoVectorRecordOf(DZ_VR_BEGIN_PATH, path, proc);
        pathOpen = true;
    }
    // Every point list and arc lands inside a path, even where the segments never opened one.
    void EnsurePath() {
        if (!pathOpen) OpenPath();
    }
    void Flush() {
        EnsurePath();
        cursor = AUTODRAW_FreeFormSubPoly(&pending, cursor, proc);
    }
    void FlushIfPending() {
        if (pending.count > 0) Flush();
    }
    // The next list starts at the point where the flushed one ended.
    void FlushAndReuse() {
        Flush();
        if (cursor.at > 0) --cursor.at;
        pending.count = 1;
    }
    void EndFigure() {
        if (!pathOpen) return;
        if (close) SoVectorRecordEmpty(DZ_VR_CLOSE_FIGURE, proc);
        SoVectorRecordEmpty(DZ_VR_END_PATH, proc);
        if (fill) SoVectorRecordWord(DZ_VR_PAINT_PATH, kPaintFill, proc);
        SoVectorRecordWord(DZ_VR_PAINT_PATH, kPaintStroke, proc);
        pathOpen = false;
    }
    void AddPending(uint32_t n) {
        pending.count = Wrap32(static_cast<int64_t>(pending.count) + n);
    }

    // Groups of four points from the read position as arc records of the code.
    void Arcs(uint32_t small, uint32_t code) {
        if (small % kArcPoints != 0) return;
        for (uint32_t g = 0; g < small / kArcPoints && Left() >= kArcPoints; ++g) {
            EnsurePath();
            const DzPoint *p = cursor.points + cursor.at;
            SoVectorRecordOf(code, DzArcPoints{p[0], p[1], p[2], p[3]}, proc);
            cursor.at += kArcPoints;
        }
    }

    // A quarter ellipse from p to q on the upper half of its ellipse.
    void Quadrant(DzPoint p, DzPoint q) {
        const int64_t x1 = p.x, y1 = p.y, x2 = q.x, y2 = q.y;
        DzArcAngles arc{};
        uint32_t code = DZ_VR_ARC_ANGLES_CW;
        if (x1 < x2 && y1 < y2) {
            arc = {{Wrap32(2 * x1 - x2), p.y, q.x, Wrap32(2 * y2 - y1)}, 900, 0};
        } else if (x1 < x2) {
            arc = {{p.x, q.y, Wrap32(2 * x2 - x1), Wrap32(2 * y1 - y2)}, 1800, 900};
        } else if (y1 < y2) {
            arc = {{q.x, p.y, Wrap32(2 * x1 - x2), Wrap32(2 * y2 - y1)}, 900, 1800};
            code = DZ_VR_ARC_ANGLES;
        } else {
            arc = {{Wrap32(2 * x2 - x1), q.y, p.x, Wrap32(2 * y1 - y2)}, 0, 900};
            code = DZ_VR_ARC_ANGLES;
        }
        SoVectorRecordOf(code, arc, proc);
    }

    void Step(uint32_t code, bool last);
};

void Machine::Step(uint32_t code, bool last) {
    const uint32_t kind = code & kSegmentKindMask;
    const uint32_t small = code & kSegmentSmallCountMask;
    switch (kind) {
    case kSegMoveTo:
        if (previous == kSegMoveTo) {
            // Two moves in a row: the first one's point is passed over.
            if (cursor.at < cursor.pointCount) ++cursor.at;
            return;
        }
        if (close && pathOpen) {
            // A closed figure and the next one share the path, so that the later figures of a
            // shape can cut holes in the earlier ones.
            FlushIfPending();
            SoVectorRecordEmpty(DZ_VR_CLOSE_FIGURE, proc);
            close = false;
        } else {
            if (pending.count > 0) Flush();
            EndFigure();
            OpenPath();
            close = false;
            fill = false;
        }
        pending.count = 1;
        pending.kind = kListPolyline;
        break;
    case kSegLineTo:
    case kSegLineTo2:
    case kSegLineTo3:
        if (pending.kind != kListPolyline && pending.count > 0) FlushAndReuse();
        AddPending(code & kSegmentLineCountMask);
        pending.kind = kListPolyline;
        if (last) {
            Flush();
            EndFigure();
        }
        previous = kSegLineTo;
        return;
    case kSegCurveTo:
        if (pending.kind != kListBezier && pending.count > 0) FlushAndReuse();
        AddPending(3 * small);
        pending.kind = kListBezier;
        break;
    case kSegClose:
        close = true;
        fill = true;
        break;
    case kSegEnd:
        if (previous == kNoFigure) return;
        FlushIfPending();
        EndFigure();
        pending.count = 0;
        previous = kNoFigure;
        return;
    case kSegArcTo:
    case kSegArc:
    case kSegClockwiseArcTo:
        if (kind != kSegClockwiseArcTo && previous == kNoFigure) {
            EndFigure();
            OpenPath();
        } else if (kind == kSegArc && previous == kSegMoveTo) {
            // An arc starts its own figure: the move's point is not drawn, and the arc's four
            // points follow it.
            const uint32_t skip = pending.count > 0 ? static_cast<uint32_t>(pending.count) : 0;
            cursor.at += skip < Left() ? skip : Left();
            pending.count = 0;
        } else if (pending.count > 0) {
            Flush();
        }
        Arcs(small, kind == kSegClockwiseArcTo ? DZ_VR_ARC_POINTS_CW : DZ_VR_ARC_POINTS);
        fill = true;
        break;
    case kSegQuadrantX:
    case kSegQuadrantY:
        if (pending.count > 0) {
            Flush();
            if (cursor.at > 0) --cursor.at;
        }
        if (small > 0 && Left() >= 2) EnsurePath();
        for (uint32_t n = 0; n < small && Left() >= 2; ++n) {
            Quadrant(cursor.points[cursor.at], cursor.points[cursor.at + 1]);
            ++cursor.at;
        }
        pending.count = 1;
        break;
    case kSegNoFill:
        close = false;
        fill = false;
        break;
    case kSegNoLine: AddPending(small); break;
    case kSegAutoLine:
    case kSegAutoCurve:
    case kSegCornerCurve:
    case kSegSmoothCurve:
    case kSegSymmetricLine:
    case kSegSymmetricCurve: {
        const int32_t want = kind == kSegAutoLine || kind == kSegSymmetricLine ? kListPolyline : kListBezier;
        if (pending.kind != want && pending.count > 0 && previous != kSegMoveTo) FlushAndReuse();
        pending.kind = want;
        fill = true;
        break;
    }
    case kSegCornerLine:
        if (pending.count > 0 && previous != kSegMoveTo) FlushAndReuse();
        pending.kind = kListBezier;
        fill = true;
        break;
    case kSegSmoothLine:
        if (pending.kind != kListBezier && pending.count > 0 && previous != kSegMoveTo) Flush();
        pending.kind = kListPolygon;
        fill = true;
        break;
    default: return; // clockwise arcs and unknown kinds change nothing
    }
    previous = kind;
}

} // namespace

FreeFormCursor AUTODRAW_FreeFormSubPoly(FreeFormPending *pending, FreeFormCursor cursor,
                                        FilterProc *proc) {
    // The segments' counts are file data: a list never runs past the buffer's last point.
    const uint32_t left = cursor.at < cursor.pointCount ? cursor.pointCount - cursor.at : 0;
    uint32_t count = pending->count > 0 ? static_cast<uint32_t>(pending->count) : 0;
    if (count > left) count = left;
    const DzPointListBegin begin{static_cast<uint32_t>(pending->kind), count};
    SoVectorRecordOf(DZ_VR_BEGIN_POINTS, begin, proc);
    for (uint32_t sent = 0; sent < count;) {
        uint32_t n = count - sent;
        if (n > kPointsPerRecord) n = kPointsPerRecord;
        SoVectorRecord(DZ_VR_POINTS, n * static_cast<uint32_t>(sizeof(DzPoint)),
                       cursor.points + cursor.at + sent, proc);
        sent += n;
    }
    SoVectorRecordEmpty(DZ_VR_END_POINTS, proc);
    pending->count = 0;
    cursor.at += count;
    return cursor;
}

void AUTODRAW_FreeForm(DrawObject *object, FilterProc *proc) {
    const FreeForm &ff = object->freeForm;
    if (ff.vertexCount == 0 || ff.vertices == nullptr) return;
    const Rect &a = object->anchor;
    const int64_t w = static_cast<int64_t>(a.right) - a.left;
    const int64_t h = static_cast<int64_t>(a.bottom) - a.top;

    // One slot more than the vertices: the first point again, for figures that return to it.
    const uint32_t slots = static_cast<uint32_t>(ff.vertexCount) + 1;
    auto *points = static_cast<DzPoint *>(std::calloc(slots, sizeof(DzPoint)));
    if (points == nullptr) return;
    for (uint32_t i = 0; i < ff.vertexCount; ++i) {
        points[i].x = MapCoordinate(object, ff.vertices[i].x, a.left, w, ff.geoWidth, proc);
        points[i].y = MapCoordinate(object, ff.vertices[i].y, a.top, h, ff.geoHeight, proc);
    }

    Machine m;
    m.proc = proc;
    const Rect &slide = proc->state.presentation.slideRect;
    m.path = DzPathBegin{sizeof(DzPathBegin), {slide.left, slide.top, slide.right, slide.bottom}, 0};
    m.cursor = FreeFormCursor{points, ff.vertexCount, 0};

    const uint32_t segments = ff.segmentCount > 0 && ff.segments != nullptr
                                  ? static_cast<uint32_t>(ff.segmentCount) : 0;
    if (segments == 0) {
        // Without segments the vertices are one closed outline, filled and stroked.
        m.pending = FreeFormPending{kListShape, static_cast<int32_t>(ff.vertexCount)};
        m.OpenPath();
        m.Flush();
        m.close = true;
        m.fill = true;
        m.EndFigure();
        std::free(points);
        return;
    }
    points[ff.vertexCount] = points[0];
    m.cursor.pointCount = slots;
    for (uint32_t s = 0; s < segments; ++s) m.Step(ff.segments[s] & 0xFFFF, s + 1 == segments);
    // A figure the segments leave open is ended, so that every path the host sees is closed.
    if (m.pathOpen) {
        m.FlushIfPending();
        m.EndFigure();
    }
    std::free(points);
}

void AUTOUTIL_DestroyFreeForm(FreeForm *freeForm, FilterProc * /*proc*/) {
    if (freeForm->vertices != nullptr) {
        std::free(freeForm->vertices);
        freeForm->vertices = nullptr;
        freeForm->vertexCursor = 0;
        freeForm->vertexCount = 0;
        freeForm->verticesSet = 0;
    }
    if (freeForm->segments != nullptr) {
        std::free(freeForm->segments);
        freeForm->segments = nullptr;
        freeForm->segmentCursor = 0;
        freeForm->segmentCount = 0;
    }
    if (freeForm->guides != nullptr) {
        std::free(freeForm->guides);
        freeForm->guides = nullptr;
        freeForm->guideCursor = 0;
        freeForm->guideCount = 0;
    }
}
