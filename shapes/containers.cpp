// The drawing records of a page: group and shape containers, group and shape records, anchors,
// and the rectangle readers they use.
#include "autoshape/maths.h"
#include "filter/filter.h"
#include "shapes/shapes.h"

namespace {

Rect Normalise(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Rect r;
    r.left = x1 < x2 ? x1 : x2;
    r.right = x1 < x2 ? x2 : x1;
    r.top = y1 < y2 ? y1 : y2;
    r.bottom = y1 < y2 ? y2 : y1;
    return r;
}

Rect ReadLongRect(FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const auto left = static_cast<int32_t>(IOGetLong(reader));
    const auto top = static_cast<int32_t>(IOGetLong(reader));
    const auto right = static_cast<int32_t>(IOGetLong(reader));
    const auto bottom = static_cast<int32_t>(IOGetLong(reader));
    return Normalise(left, top, right, bottom);
}

// The anchor of a shape: a group shape is pushed on the active group stack, its entry mapping
// the group's own space (its group record) onto the rectangle just read.
void TakeAnchor(DrawObject *object, const Rect &rect, FilterProc *proc) {
    if ((object->spFlags & kSpGroup) != 0) {
        GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
        ++stack->count;
        if (stack->count >= kGroupStackSlots) SoReportError(DZ_REPORT_EXHAUSTED, proc);
        // Deeper groups still count, so that they are popped in step, but have no entry.
        if (stack->count <= kGroupStackSlots) {
            GroupEntry &entry = stack->entries[stack->count - 1];
            entry.childRect = proc->state.save.lastGroupRect;
            entry.anchorRect = rect;
            entry.valid = 1;
        }
        object->isGroup = 1;
    }
    object->anchor = rect;
}

} // namespace

Rect PARSEUTIL_GetOriginalRect(FilterProc *proc) { return ReadLongRect(proc); }

Rect PARSEUTIL_GetChildBoundingRect(FilterProc *proc) { return ReadLongRect(proc); }

Rect PARSEUTIL_GetClientBoundingRect(FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const auto top = static_cast<int16_t>(IOGetWord(reader));
    const auto left = static_cast<int16_t>(IOGetWord(reader));
    const auto right = static_cast<int16_t>(IOGetWord(reader));
    const auto bottom = static_cast<int16_t>(IOGetWord(reader));
    return Normalise(left, top, right, bottom);
}

Rect PARSEUTIL_GetDefaultRect(FilterProc *proc) { return proc->state.presentation.slideRect; }

Rect PARSEUTIL_GetRotationRect(Rect rect, FilterProc *proc) {
    const int32_t width = MATH_WrapSub(rect.right, rect.left);
    const int32_t height = MATH_WrapSub(rect.bottom, rect.top);
    const int32_t grow = width > height ? width : height;
    Rect r = PARSEUTIL_GetDefaultRect(proc);
    r.left = MATH_WrapSub(r.left, grow);
    r.top = MATH_WrapSub(r.top, grow);
    r.right = MATH_WrapAdd(r.right, grow);
    r.bottom = MATH_WrapAdd(r.bottom, grow);
    return r;
}

void PARSER_ESCHER_SPGR_CONTAINER(const RecordCursor *record, FilterProc *proc) {
    // The group's stream range goes into the slot its anchor will fill, just above the top.
    GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    if (stack->count >= kGroupStackSlots) return;
    GroupEntry &entry = stack->entries[stack->count];
    entry.startOffset = record->start;
    entry.endOffset = record->end;
}

void PARSER_ESCHER_SPGR(FilterProc *proc) {
    SaveBlock &sb = proc->state.save;
    if (sb.groupRecordSeen != 0) {
        sb.lastGroupRect = PARSEUTIL_GetOriginalRect(proc);
        return;
    }
    // The first group record of a slide is the top-level group, in the slide's own space.
    sb.lastGroupRect = PARSEUTIL_GetDefaultRect(proc);
    sb.groupRecordSeen = 1;
}

DrawObject *PARSER_ESCHER_SP_CONTAINER(DrawObject *localRecord, const RecordCursor *record,
                                       uint32_t ownerId, FilterProc *proc) {
    // A master's shapes go into the list of the master being parsed, found by its id.
    ListHeader *list = nullptr;
    uint32_t master;
    if (PARSEUTIL_FindShapeOwner(ownerId, &master, proc)) list = DRAWUTIL_MasterObjects(master, proc);

    DrawObject *object = localRecord;
    if (list != nullptr) {
        // A master list that cannot grow drops the shape: it is read into the working record,
        // which the parse driver releases after the shape ends.
        DrawObject *appended = LIST_Append<DrawObject, LIST_ResizeObjectList>(list);
        if (appended != nullptr) object = appended;
    }
    object->ownerId = ownerId;
    DRAWUTIL_InitializeObjectDefaults(object, proc);
    object->endOffset = record->end;
    return object;
}

void PARSER_ESCHER_SP(DrawObject *object, const RecordHeader *header, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    object->spid = IOGetLong(reader);
    object->spFlags = IOGetLong(reader);
    object->shapeType = header->instance;
    if (object->shapeType != kShapeTypeRectangle && object->shapeType != kShapeTypeTextBox &&
        object->shapeType != kShapeTypePlainText)
        object->notRectangular = 1;
    if ((object->spFlags & kSpBackground) != 0) {
        object->anchor = PARSEUTIL_GetDefaultRect(proc);
        object->shapeType = kShapeTypeBackgroundOrOle;
    }
    if ((object->spFlags & kSpOle) != 0) object->shapeType = kShapeTypeBackgroundOrOle;
}

void PARSER_ESCHER_CLIENT_ANCHOR(DrawObject *object, FilterProc *proc) {
    TakeAnchor(object, PARSEUTIL_GetClientBoundingRect(proc), proc);
}

void PARSER_ESCHER_CHILD_ANCHOR(DrawObject *object, FilterProc *proc) {
    TakeAnchor(object, PARSEUTIL_GetChildBoundingRect(proc), proc);
}
