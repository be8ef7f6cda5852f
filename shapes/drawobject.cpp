// The working record of one shape: its initial values, its destruction, the master object lists
// that hold such records, and the group stacks.
#include <cstdlib>
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "shapes/shapes.h"
#include "text/text.h"

// Gives a shape record its starting values, releases what it owns, and picks the group stack in
// use. The first step writes just the members listed and leaves the others as they are, so the
// record has to arrive zeroed; destruction ends by zeroing it, which readies it for the next
// shape.
void DRAWUTIL_InitializeObjectDefaults(DrawObject *object, FilterProc *proc) {
    object->fillColor = 0xFEFFFFFFu;
    object->fillBackColor = 0xFEFFFFFFu;
    object->fillKind = kFillSolid;
    object->fillFlags = kFillBooleansDefault;
    object->lineFlags = kLineBooleansDefault;
    object->wordArtSize = 36;
    object->freeForm.geoHeight = 21600;
    object->freeForm.geoWidth = 21600;
    object->textScale = 16384;
    proc->state.save.hyperlinkCursor = 0;
}

void DRAWUTIL_DestroyObject(DrawObject *object, FilterProc *proc) {
    STRING_Destroy(object->fillBlipName);
    STRING_Destroy(object->text);
    STRING_Destroy(object->placeholderPrompt);
    STRING_Destroy(object->pictureName);
    STRING_Destroy(object->wordArtFont);
    LIST_DestroyHeaderFooterList(&object->headerFooters, proc);
    LIST_DestroyHyperLinkList(&object->hyperlinks, proc);
    AUTOUTIL_DestroyFreeForm(&object->freeForm, proc);
    for (Ruler &ruler : object->rulers) STYLE_DestroyRuler(&ruler, proc);
    // Clears the freed pointers along with counts and flags, so nothing of this shape carries over
    // when the record is used again.
    std::memset(object, 0, sizeof *object);
}

bool LIST_ResizeObjectList(ListHeader *list) { return LIST_ResizeOf<DrawObject>(list); }

void LIST_DestroyObjectList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, DRAWUTIL_DestroyObject, proc);
}

GroupStack *DRAWUTIL_ActiveGroupStack(FilterProc *proc) {
    FilterState &st = proc->state;
    const uint32_t active = st.save.activeGroupStack;
    // Both bounds are checked before the difference is used as an index; a value outside the
    // master range selects the page stack.
    if (active >= kGroupStackMaster && active < kGroupStackCount)
        return &st.shapes.masterGroupStacks[active - kGroupStackMaster];
    return &st.save.pageGroupStack;
}
