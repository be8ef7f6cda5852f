// Shape containers: choosing the record each new shape is read into.
#include "filter/filter_proc.h"
#include "shapes/shapes.h"

DrawObject *PARSER_ESCHER_SP_CONTAINER(DrawObject *localRecord, const RecordHeader *header,
                                       uint32_t ownerId, FilterProc *proc) {
    FilterState &st = proc->state;
    ListHeader *list = nullptr;
    if (st.masterKind == kRtNotes && ownerId == st.masters[kMasterNotes].id)
        list = &st.masterObjects[kMasterNotes];
    else if (ownerId == st.masters[kMasterMain].id) list = &st.masterObjects[kMasterMain];
    else if (ownerId == st.masters[kMasterTitle].id) list = &st.masterObjects[kMasterTitle];

    DrawObject *object = localRecord;
    if (list != nullptr) {
        // A master list that cannot grow drops the shape: it is read into the working record,
        // which the parse driver releases after the shape ends.
        DrawObject *appended = LIST_Append<DrawObject, LIST_ResizeObjectList>(list);
        if (appended != nullptr) object = appended;
    }
    object->ownerId = ownerId;
    DRAWUTIL_InitializeObjectDefaults(object, proc);
    object->endOffset = header->bodyOffset + header->length;
    return object;
}
