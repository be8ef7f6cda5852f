// Transforms: the begin-transform records of a shape's rotation and flips and of the groups
// that enclose it, and the rectangle exchange of shapes turned on their side.
#include "autoshape/maths.h"
#include "filter/filter.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// (a + b) / 2 truncated; always fits.
int32_t Mid(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

DzTransformItem &NewItem(DzTransform &t, uint32_t flags, int32_t x, int32_t y) {
    DzTransformItem &item = t.items[t.header.count++];
    item = DzTransformItem{};
    item.flags = flags;
    item.originX = x;
    item.originY = y;
    return item;
}

void EmitBegin(const DzTransform &t, FilterProc *proc) {
    SoVectorRecord(DZ_VR_BEGIN_TRANSFORM,
                   static_cast<uint32_t>(sizeof(DzTransformHeader) +
                                         sizeof(DzTransformItem) * t.header.count),
                   &t, proc);
}

// A group encloses the object when the object's record ends inside the group's container.
bool Encloses(const GroupEntry &entry, const DrawObject *object) {
    return object->endOffset >= entry.startOffset && object->endOffset <= entry.endOffset;
}

// The stack of the groups around the object: its master's for a master shape, else the page's.
GroupStack *MakeObjectStackActive(const DrawObject *object, FilterProc *proc) {
    SaveBlock &sb = proc->state.save;
    if ((object->ownerId & kMasterIdBit) == 0) {
        sb.activeGroupStack = kGroupStackPage;
    } else {
        // The stack of the master that applies; the first main master's when none does.
        uint32_t master = 0;
        if (!PARSEUTIL_CurrentMasterIndex(&master, proc)) PARSEUTIL_FirstMainMaster(&master, proc);
        sb.activeGroupStack = static_cast<uint32_t>(kGroupStackMaster) + master;
    }
    return DRAWUTIL_ActiveGroupStack(proc);
}

// Emits a begin (or an end) record for each group around the object, outermost first. A
// stack deeper than its slots counts groups that have no entry; only the entries are walked.
void WalkGroupTransforms(const DrawObject *object, bool begin, FilterProc *proc) {
    GroupStack *stack = MakeObjectStackActive(object, proc);
    const uint32_t count = stack->count < kGroupStackSlots ? stack->count : kGroupStackSlots;
    for (uint32_t i = 0; i < count; ++i) {
        const GroupEntry &entry = stack->entries[i];
        const DzTransform t = DRAWUTIL_SetGroupTransform(object, entry, proc);
        if (t.header.count == 0 || !Encloses(entry, object)) continue;
        if (begin) EmitBegin(t, proc);
        else SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
    }
}

// A ratio high / low as the transform item holds it: a signed 16-bit numerator over a 16-bit
// denominator. Sizes of 0x10000 or more are reported. A ratio whose terms do not fit (a group
// whose child space is given in EMUs, for one) is stored as the nearest ratio that does, so
// that the group's shapes still land in its box rather than scaled by the terms' low bits.
uint32_t Ratio(int32_t high, int32_t low, FilterProc *proc) {
    if (high >= 0x10000 || low >= 0x10000) SoReportError(DZ_REPORT_BAD_VALUE, proc);
    int64_t n = high;
    int64_t d = low;
    constexpr int64_t kNumMax = 0x7FFF;
    constexpr int64_t kDenMax = 0xFFFF;
    if (d > 0 && (n > kNumMax || n < -kNumMax || d > kDenMax)) {
        const int64_t magnitude = n < 0 ? -n : n;
        // The largest denominator whose numerator still fits, then the numerator rounded.
        int64_t den = magnitude == 0 ? kDenMax : (kNumMax * d) / magnitude;
        if (den > kDenMax) den = kDenMax;
        if (den < 1) den = 1;
        int64_t num = (magnitude * den + d / 2) / d;
        if (num > kNumMax) num = kNumMax;
        n = high < 0 ? -num : num;
        d = den;
    }
    return (static_cast<uint32_t>(static_cast<int32_t>(n)) << 16) |
           (static_cast<uint32_t>(static_cast<int32_t>(d)) & 0xFFFF);
}

} // namespace

bool DRAWUTIL_IsRotatedOnSide(int32_t rotation) {
    return (rotation >= 451 && rotation <= 1350) || (rotation >= 2251 && rotation <= 3150);
}

Rect DRAWUTIL_AdjustRotatedBoundingRect(const DrawObject * /*object*/, const Rect &rect,
                                        FilterProc * /*proc*/) {
    const int32_t w = MATH_WrapSub(rect.right, rect.left);
    const int32_t h = MATH_WrapSub(rect.bottom, rect.top);
    const int32_t cx = MATH_WrapAdd(rect.left, w / 2);
    const int32_t cy = MATH_WrapAdd(rect.top, h / 2);
    Rect r;
    if (h == 1) {
        r.left = cx;
        r.right = MATH_WrapAdd(cx, 1);
    } else {
        r.left = MATH_WrapSub(cx, h / 2);
        r.right = MATH_WrapAdd(cx, h / 2);
    }
    if (w == 1) {
        r.top = cy;
        r.bottom = MATH_WrapAdd(cy, 1);
    } else {
        r.top = MATH_WrapSub(cy, w / 2);
        r.bottom = MATH_WrapAdd(cy, w / 2);
    }
    return r;
}

uint32_t DRAWUTIL_RotateAndFlip(DrawObject *object, const Rect &rect, int32_t rotation,
                                int32_t extraRotation, uint32_t forText, FilterProc *proc) {
    DzTransform t{};
    t.header.size = sizeof(DzTransformHeader);
    const bool flipH = (object->spFlags & kSpFlipH) != 0;
    const bool flipV = (object->spFlags & kSpFlipV) != 0;
    const int32_t cx = Mid(rect.left, rect.right);
    const int32_t cy = Mid(rect.top, rect.bottom);

    if (forText != 0) rotation = (rotation + extraRotation) % 3600;
    if (rotation != 0 || (forText != 0 && (flipH || flipV))) {
        // Text is never mirrored: a flipped shape's text is turned instead.
        if (forText != 0 && flipV) rotation = (rotation + 1800) % 3600;
        if (forText != 0 && flipH) rotation = -rotation;
        NewItem(t, DZ_TF_ROTATE, cx, cy).angle = rotation;
        object->transformed = 1;
    }
    if (flipV && forText == 0) NewItem(t, DZ_TF_SCALE_Y, cx, cy).scaleY = DZ_TF_MIRROR;
    if (flipH && forText == 0) NewItem(t, DZ_TF_SCALE_X, cx, cy).scaleX = DZ_TF_MIRROR;

    const Rect bounds = PARSEUTIL_GetRotationRect(rect, proc);
    t.header.bounds = DzBox{bounds.left, bounds.top, bounds.right, bounds.bottom};
    if (t.header.count == 0) return 0;
    EmitBegin(t, proc);
    return 1;
}

DzTransform DRAWUTIL_SetGroupTransform(const DrawObject *object, const GroupEntry &entry,
                                       FilterProc *proc) {
    DzTransform t{};
    t.header.size = sizeof(DzTransformHeader);
    const Rect &slide = proc->state.presentation.slideRect;
    t.header.bounds = DzBox{slide.left, slide.top, slide.right, slide.bottom};

    Rect s = entry.childRect;
    const Rect &a = entry.anchorRect;
    const bool sameSpace = s.left == a.left && s.top == a.top && s.right == a.right &&
                           s.bottom == a.bottom;
    if (entry.flipH == 0 && entry.flipV == 0 && entry.rotation == 0 && sameSpace) return t;

    if (entry.rotation != 0) {
        NewItem(t, DZ_TF_ROTATE, MATH_WrapAdd(s.left, MATH_WrapSub(s.right, s.left) / 2),
                MATH_WrapAdd(s.top, MATH_WrapSub(s.bottom, s.top) / 2))
            .angle = entry.rotation;
        // A group turned on its side stores its child space unturned: the placement below
        // maps the exchanged space.
        const int32_t r = entry.rotation;
        if ((r >= 450 && r < 1350) || (r >= 2250 && r < 3150))
            s = DRAWUTIL_AdjustRotatedBoundingRect(object, s, proc);
    }
    const int32_t cx = Mid(s.left, s.right);
    const int32_t cy = Mid(s.top, s.bottom);
    if (entry.flipV != 0) NewItem(t, DZ_TF_SCALE_Y, cx, cy).scaleY = DZ_TF_MIRROR;
    if (entry.flipH != 0) NewItem(t, DZ_TF_SCALE_X, cx, cy).scaleX = DZ_TF_MIRROR;

    DzTransformItem &place = NewItem(t, 0, s.left, s.top);
    const int32_t aw = MATH_WrapSub(a.right, a.left);
    const int32_t cw = MATH_WrapSub(s.right, s.left);
    const uint32_t scaleX = Ratio(aw, cw, proc);
    if (aw != cw) {
        place.scaleX = scaleX;
        place.flags |= DZ_TF_SCALE_X;
    }
    const int32_t ah = MATH_WrapSub(a.bottom, a.top);
    const int32_t ch = MATH_WrapSub(s.bottom, s.top);
    const uint32_t scaleY = Ratio(ah, ch, proc);
    if (ah != ch) {
        place.scaleY = scaleY;
        place.flags |= DZ_TF_SCALE_Y;
    }
    if (a.left != s.left) {
        place.offsetX = MATH_WrapSub(a.left, s.left);
        place.flags |= DZ_TF_OFFSET_X;
    }
    if (a.top != s.top) {
        place.offsetY = MATH_WrapSub(a.top, s.top);
        place.flags |= DZ_TF_OFFSET_Y;
    }
    return t;
}

void DRAWUTIL_BeginMasterTransforms(const DrawObject *object, FilterProc *proc) {
    WalkGroupTransforms(object, true, proc);
}

void DRAWUTIL_EndMasterTransforms(const DrawObject *object, FilterProc *proc) {
    WalkGroupTransforms(object, false, proc);
}
