// The object drawing pipeline: what happens to a shape when its container ends, and the order
// in which one shape is drawn (group transforms, rotation, geometry, text).
#include <initializer_list>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// a * b / c with the product wrapping as a 32-bit number and the quotient truncated; c is not 0.
// The quotient is taken in 64 bits so that the one overflowing case (-2^31 / -1) wraps too.
int32_t MulDiv32(int32_t a, int32_t b, int32_t c) {
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(product) / c));
}

// Maps the span lo..hi of a shape from a group's child span cLo..cHi onto its anchor span
// aLo..aHi; a child span of no extent places the shape on the anchor's edges.
void MapSpan(int32_t &lo, int32_t &hi, int32_t cLo, int32_t cHi, int32_t aLo, int32_t aHi) {
    if (cLo == cHi) {
        lo = aLo;
        hi = aHi;
        return;
    }
    const int32_t extent = MATH_WrapSub(aHi, aLo);
    const int32_t childExtent = MATH_WrapSub(cHi, cLo);
    lo = MATH_WrapAdd(aLo, MulDiv32(extent, MATH_WrapSub(lo, cLo), childExtent));
    hi = MATH_WrapAdd(aHi, MulDiv32(extent, MATH_WrapSub(hi, cHi), childExtent));
}

// Carries the text rectangle (or the anchor) out of every group around the shape into page
// space, innermost group first, and scales the text with the horizontal ratio. The walk
// starts one slot above the top, where an entry cleared at its pop is met and skipped, but
// never past the last slot.
void MapTextRectThroughGroups(DrawObject *object, FilterProc *proc) {
    Rect &r = object->textRectSet != 0 ? object->textRect : object->anchor;
    GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    const uint32_t top = stack->count < kGroupStackSlots ? stack->count : kGroupStackSlots - 1;
    for (uint32_t i = top + 1; i-- > 0;) {
        const GroupEntry &e = stack->entries[i];
        const DzTransform t = DRAWUTIL_SetGroupTransform(object, e, proc);
        if (e.valid == 0 || object->endOffset < e.startOffset || object->endOffset > e.endOffset ||
            t.header.count == 0)
            continue;
        const Rect &c = e.childRect;
        const Rect &a = e.anchorRect;
        MapSpan(r.left, r.right, c.left, c.right, a.left, a.right);
        if (c.left != c.right)
            object->textScale = MulDiv32(object->textScale, MATH_WrapSub(a.right, a.left),
                                         MATH_WrapSub(c.right, c.left));
        MapSpan(r.top, r.bottom, c.top, c.bottom, a.top, a.bottom);
    }
}

// Pops the groups that end with this shape. Groups nested deeper than the stack has slots
// are counted without an entry; they end, at the latest, with the deepest group that has one.
void PopEndedGroups(const DrawObject *object, FilterProc *proc) {
    GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    while (stack->count != 0) {
        const uint32_t slot = stack->count <= kGroupStackSlots ? stack->count - 1 : kGroupStackSlots - 1;
        GroupEntry &e = stack->entries[slot];
        if (object->endOffset < e.endOffset) break;
        if (stack->count <= kGroupStackSlots) {
            if (e.isTable != 0) SoTagClose(DZ_TAG_TABLE, 0, proc);
            e = GroupEntry{};
        }
        --stack->count;
    }
}

// The table a shape is a cell of: the innermost group around a shape of the page, when that
// group is a table and the shape is neither a group nor one of its border lines.
const GroupEntry *CellTable(const DrawObject *object, FilterProc *proc) {
    if ((object->ownerId & kMasterIdBit) != 0 || (object->spFlags & kSpGroup) != 0 ||
        object->shapeType == kShapeTypeLine)
        return nullptr;
    const GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    if (stack->count == 0 || stack->count > kGroupStackSlots) return nullptr;
    const GroupEntry &e = stack->entries[stack->count - 1];
    if (e.isTable == 0 || object->endOffset <= e.startOffset || object->endOffset > e.endOffset) return nullptr;
    return &e;
}

// Opens the span of a table whose group has just been pushed (its entry is the top one).
void OpenTableTag(const DrawObject *object, GroupEntry &entry, FilterProc *proc) {
    DzTable table{};
    table.frame = DzBox{entry.anchorRect.left, entry.anchorRect.top, entry.anchorRect.right, entry.anchorRect.bottom};
    table.inner = DzBox{entry.childRect.left, entry.childRect.top, entry.childRect.right, entry.childRect.bottom};
    table.rows = object->tableRows;
    entry.isTable = 1;
    SoTagOpen(DZ_TAG_TABLE, static_cast<int32_t>(table.rows), &table, proc);
}

// The slide-image placeholder of a notes page (its own, or the notes master's): its drawing
// is tagged with the frame and the slide the notes belong to, for the host to draw the slide in.
bool IsSlideImage(const DrawObject *object, FilterProc *proc) {
    if (proc->state.save.pageKind != kRtNotes || object->isPlaceholder == 0) return false;
    return object->placeholderType == kPlaceholderNotesSlideImage ||
           object->placeholderType == kPlaceholderMasterNotesSlideImage;
}

void OpenSlideImageTag(const DrawObject *object, FilterProc *proc) {
    DzSlideImage image{};
    image.frame = DzBox{object->anchor.left, object->anchor.top, object->anchor.right, object->anchor.bottom};
    SLIDEUTIL_SlideOfNotes(proc->state.save.currentSlideIndex, &image.section, &image.slide, proc);
    SoTagOpen(DZ_TAG_SLIDE_IMAGE, static_cast<int32_t>(image.slide), &image, proc);
}

} // namespace

void DRAW_DestroyObject(DrawObject *object, FilterProc *proc) { DRAWUTIL_DestroyObject(object, proc); }

void DRAW_SemitransparentAutoshape(DrawObject *object, FilterProc *proc) {
    // The half-tone mask ANDed onto the page, then the fill colour on black ORed onto it.
    object->semiTransparentPass = 1;
    DRAW_AutoShape(object, kDrawModeMask, proc);
    object->semiTransparentPass = 0;
    DRAW_AutoShape(object, kDrawModeMerge, proc);
    // Then the outline alone.
    object->fillKind = kFillHollow;
    DRAW_AutoShape(object, kDrawModeNormal, proc);
    object->fillKind = kFillSemiTransparent;
}

void DRAW_EntireObject(DrawObject *object, FilterProc *proc) {
    FilterState &st = proc->state;
    if (object->isHidden != 0 || object->shapeType == 0) return;
    if ((object->spFlags & kSpBackground) != 0) {
        DRAW_AutoShape(object, kDrawModeNormal, proc);
        return;
    }
    // A cell of a table: its span holds its drawing and text, with its rectangle as the table's
    // coordinates give it (before the text rectangle is carried out of the groups).
    const bool cell = CellTable(object, proc) != nullptr;
    if (cell) {
        DzBox box{object->anchor.left, object->anchor.top, object->anchor.right, object->anchor.bottom};
        SoTagOpen(DZ_TAG_TABLE_CELL, 0, &box, proc);
    }
    SHADOW_Draw(object, proc);
    object->insideHyperlink = 0;
    st.save.hyperlinkCursor = 0;
    // A link of the whole shape: its first reference, with no run of characters.
    const HyperLink *shapeLink = object->hyperlinks.count != 0 && LIST_Items<HyperLink>(object->hyperlinks)[0].last == 0
                                     ? &LIST_Items<HyperLink>(object->hyperlinks)[0]
                                     : nullptr;
    if (shapeLink != nullptr) {
        TEXTUTIL_OpenLinkTag(shapeLink, proc);
        TEXTUTIL_GotoNextHyperLink(object, proc);
    }

    DRAWUTIL_BeginMasterTransforms(object, proc);
    DRAWUTIL_AdjustSpecialAutoshapes(object, proc);
    const uint32_t opened = DRAWUTIL_RotateAndFlip(object, object->anchor, object->rotation, 0, 0, proc);
    const bool slideImage = IsSlideImage(object, proc);
    if (slideImage) OpenSlideImageTag(object, proc);
    if (object->fillKind != kFillSemiTransparent) DRAW_AutoShape(object, kDrawModeNormal, proc);
    else DRAW_SemitransparentAutoshape(object, proc);
    if (slideImage) SoTagClose(DZ_TAG_SLIDE_IMAGE, 0, proc);
    // A picture frame ends the rotation itself before placing its picture upright.
    if (opened != 0 && object->transformEnded == 0) SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
    DRAWUTIL_EndMasterTransforms(object, proc);

    MapTextRectThroughGroups(object, proc);

    if (object->hasText == 0 && object->hasWordArt == 0 && object->isPlaceholder != 0 &&
        object->picture == 0 && object->placeholderPrompt.length != 0 && st.presentation.noSlides != 0) {
        // A deck shown as its masters shows the prompts of its empty placeholders.
        STRING_Display(object, object->placeholderPrompt.text, object->placeholderPrompt.length, 1,
                       object->placeholderIsTitleOrBody, proc);
    }
    if (object->text.length != 0)
        STRING_Display(object, object->text.text, object->text.length, 1, kStyleModeOwn, proc);
    if (shapeLink != nullptr) TEXTUTIL_CloseLinkTag(shapeLink, proc);
    if (cell) SoTagClose(DZ_TAG_TABLE_CELL, 0, proc);

    if ((object->ownerId & kMasterIdBit) == 0) PopEndedGroups(object, proc);
}

void DRAW_CloseTables(FilterProc *proc) {
    GroupStack &stack = proc->state.save.pageGroupStack;
    const uint32_t slots = stack.count < kGroupStackSlots ? stack.count : kGroupStackSlots;
    for (uint32_t i = slots; i-- > 0;) {
        GroupEntry &e = stack.entries[i];
        if (e.isTable == 0) continue;
        SoTagClose(DZ_TAG_TABLE, 0, proc);
        e.isTable = 0;
    }
}

void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc) {
    const bool group = (object->spFlags & kSpGroup) != 0;
    // A shape turned on its side is stored with its unturned rectangle: draw it in the
    // rectangle it really covers before the rotation is applied.
    if (object->rotation != 0 && !group && DRAWUTIL_IsRotatedOnSide(object->rotation)) {
        object->anchor = DRAWUTIL_AdjustRotatedBoundingRect(object, object->anchor, proc);
        if (object->textRectSet != 0)
            object->textRect = DRAWUTIL_AdjustRotatedBoundingRect(object, object->textRect, proc);
    }

    GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    if (group && stack->count != 0 && stack->count <= kGroupStackSlots) {
        GroupEntry &top = stack->entries[stack->count - 1];
        top.spid = object->spid;
        top.rotation = object->rotation;
        top.flipH = static_cast<uint16_t>(object->spFlags & kSpFlipH);
        top.flipV = static_cast<uint16_t>(object->spFlags & kSpFlipV);
        if (object->isTable != 0 && (object->ownerId & kMasterIdBit) == 0 && top.isTable == 0)
            OpenTableTag(object, top, proc);
    }

    if ((object->ownerId & kMasterIdBit) != 0) {
        // A master shape stays in its master's list, except a record that never met a shape
        // record, which the slide and title masters drop again.
        if (object->shapeType == 0 && object->isGroup == 0) {
            uint32_t m;
            ListHeader *list = PARSEUTIL_FindMaster(object->ownerId, &m, proc) &&
                                       SLIDEUTIL_Master(m, proc)->kind != kRtNotes
                                   ? DRAWUTIL_MasterObjects(m, proc)
                                   : nullptr;
            auto *last = list != nullptr && list->count != 0 ? LIST_Items<DrawObject>(*list) + (list->count - 1)
                                                             : nullptr;
            if (last == object) {
                DRAWUTIL_DestroyObject(last, proc);
                --list->count;
            }
        }
        return;
    }
    if ((object->spFlags & kSpBackground) == 0) DRAW_EntireObject(object, proc);
    DRAW_DestroyObject(object, proc);
}
