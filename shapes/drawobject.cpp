// The working record of one shape: its initial values, its destruction, the master object lists
// that hold such records, and the group stacks.
#include <cstdlib>
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "shapes/shapes.h"
#include "text/text.h"

// Only the members whose starting value is not zero are written, so the record must come in
// zeroed, as DRAWUTIL_DestroyObject leaves it. PARSER_ESCHER_SP_CONTAINER sets ownerId before this
// call, so clearing the whole record here would lose it.
void DRAWUTIL_InitializeObjectDefaults(DrawObject *object, FilterProc *proc) {
    object->fillColor = 0xFEFFFFFFu;
    object->fillBackColor = 0xFEFFFFFFu;
    object->fillKind = kFillSolid;
    object->fillFlags = kFillBooleansDefault;
    object->lineFlags = kLineBooleansDefault;
    object->wordArtSize = 36;
    // A default size is not taken for a given edge: a right edge of 1000 with no left edge gives a
    // width of 1000, because ApplySimple subtracts the stored width only when kGeoWidthGiven is
    // set.
    object->freeForm.geoHeight = 21600;
    object->freeForm.geoWidth = 21600;
    object->textScale = 16384;
    object->shadowColor = kShadowColorDefault;
    object->shadowHighlight = kShadowHighlightDefault;
    object->shadowOpacity = kFixedOne;
    object->shadowOffsetX = MATH_EMUsToLogicalUnits(kShadowOffsetDefaultEmus);
    object->shadowOffsetY = MATH_EMUsToLogicalUnits(kShadowOffsetDefaultEmus);
    object->shadowScaleX = kFixedOne;
    object->shadowScaleY = kFixedOne;
    proc->state.save.hyperlinkCursor = 0;
}

// The record owns its strings; InheritFromMaster copies the master's fill name for that reason, so
// destroying one shape leaves the other's name intact.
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
    // Zeroing drops the released pointers and readies the record for
    // DRAWUTIL_InitializeObjectDefaults.
    std::memset(object, 0, sizeof *object);
}

bool LIST_ResizeObjectList(ListHeader *list) { return LIST_ResizeOf<DrawObject>(list); }

void LIST_DestroyObjectList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, DRAWUTIL_DestroyObject, proc);
}

GroupStack *DRAWUTIL_ActiveGroupStack(FilterProc *proc) {
    FilterState &st = proc->state;
    const uint32_t active = st.save.activeGroupStack;
    // The lower bound is tested first so that the unsigned subtraction cannot wrap. With two
    // masters, kGroupStackMaster + 2 is out of range and falls back to the page's stack.
    if (active >= kGroupStackMaster && active - kGroupStackMaster < st.shapes.masters.count)
        return &LIST_Items<MasterShapes>(st.shapes.masters)[active - kGroupStackMaster].groupStack;
    return &st.save.pageGroupStack;
}

ListHeader *DRAWUTIL_MasterObjects(uint32_t index, FilterProc *proc) {
    ListHeader &masters = proc->state.shapes.masters;
    return index < masters.count ? &LIST_Items<MasterShapes>(masters)[index].objects : nullptr;
}

namespace {

// True when a title master's list lacks a background shape that its own master supplies.
bool BackgroundFromOwnMaster(uint32_t index, const ListHeader &list, uint32_t *own, FilterProc *proc) {
    const MasterRecord *master = SLIDEUTIL_Master(index, proc);
    if (master == nullptr || master->kind != kRtSlide) return false;
    // Only the last object is tested, since a master's background is looked for at the end of its
    // list.
    if (list.count != 0 && (LIST_Items<DrawObject>(list)[list.count - 1].spFlags & kSpBackground) != 0)
        return false;
    return PARSEUTIL_OwnMasterOf(index, own, proc);
}

} // namespace

DrawObject *DRAWUTIL_MasterBackground(uint32_t index, FilterProc *proc) {
    ListHeader *list = DRAWUTIL_MasterObjects(index, proc);
    if (list == nullptr) return nullptr;
    uint32_t own;
    if (BackgroundFromOwnMaster(index, *list, &own, proc)) list = DRAWUTIL_MasterObjects(own, proc);
    // The list may have just been replaced by the own master's, so it is checked for null again.
    if (list == nullptr || list->count == 0) return nullptr;
    return LIST_Items<DrawObject>(*list) + (list->count - 1);
}

int32_t DRAWUTIL_MasterShapeCount(uint32_t index, FilterProc *proc) {
    const ListHeader *list = DRAWUTIL_MasterObjects(index, proc);
    if (list == nullptr || list->count == 0) return 0;
    uint32_t own;
    // A borrowed background is not in this list, so all its objects count: four give 4 here, but 3
    // when the last one is the background.
    if (BackgroundFromOwnMaster(index, *list, &own, proc)) return list->count;
    return static_cast<int32_t>(list->count) - 1;
}

bool LIST_ResizeMasterShapesList(ListHeader *list) { return LIST_ResizeMastersOf<MasterShapes>(list); }

namespace {
// The objects hold strings and lists of their own, so each has to pass through
// DRAWUTIL_DestroyObject.
void DestroyMasterShapes(MasterShapes *master, FilterProc *proc) {
    LIST_DestroyObjectList(&master->objects, proc);
}
} // namespace

void LIST_DestroyMasterShapesList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, DestroyMasterShapes, proc);
}
