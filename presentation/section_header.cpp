// The section header of every page, and the choice of the background and of the number of
// master shapes drawn behind the page.
#include <cstring>

#include "filter/filter.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"

namespace {

// The object list of the current master; the main master's when none applies.
ListHeader &MasterListFor(int32_t currentMaster, FilterProc *proc) {
    MasterIndex master = kMasterMain;
    PARSEUTIL_MasterIndexOf(currentMaster, &master);
    return proc->state.shapes.masterObjects[master];
}

// The background shape of a master is the last record of its list; an empty list (no master
// was parsed) gives a default record.
void CopyMasterBackground(const ListHeader &list, FilterProc *proc) {
    DrawObject &effective = proc->state.render.effectiveBackground;
    if (list.count != 0) {
        effective = LIST_Items<DrawObject>(list)[list.count - 1];
    } else {
        std::memset(&effective, 0, sizeof effective);
        DRAWUTIL_InitializeObjectDefaults(&effective, proc);
    }
}

int32_t MasterShapesBehind(const ListHeader &list) {
    return list.count != 0 ? static_cast<int32_t>(list.count) - 1 : 0;
}

} // namespace

void PARSEUTIL_ChooseBackground(FilterProc *proc) {
    FilterState &st = proc->state;
    if (st.presentation.noSlides != 0) {
        const ListHeader &list = st.shapes.masterObjects[kMasterMain];
        CopyMasterBackground(list, proc);
        st.save.masterObjectsToDraw = MasterShapesBehind(list);
        return;
    }
    const SlideTableEntry *entry = SLIDEUTIL_Entry(st.save.currentSlideIndex, proc);
    const uint32_t flags = entry != nullptr ? entry->slideFlags : 0;
    const int32_t master = PARSEUTIL_CurrentMaster(proc);
    if ((flags & kSlideFollowsMasterBackground) != 0) {
        CopyMasterBackground(MasterListFor(master, proc), proc);
    } else {
        DrawObject &own = st.render.pageBackground;
        if ((own.fillSet & kFillColorGiven) == 0) own.fillColor = 0xFFFFFFFFu;
        st.render.effectiveBackground = own;
    }
    st.save.masterObjectsToDraw = 0;
    MasterIndex index;
    if ((flags & kSlideFollowsMasterObjects) != 0 && PARSEUTIL_MasterIndexOf(master, &index))
        st.save.masterObjectsToDraw = MasterShapesBehind(MasterListFor(master, proc));
}

void PARSEUTIL_EmitVectorHeader(FilterProc *proc) {
    SoVectorSectionHeader &vh = proc->state.save.vectorHeader;
    vh.brushStyle = 0;
    vh.brushColour = COLOR_EscherColorTranslate(kColourRgb, 0, proc);
    vh.brushHatch = 0;
    vh.flags = 16;
    SoVectorHeader(&vh, proc);
}

void PARSEUTIL_SetupVectorHeader(FilterProc *proc) {
    PARSEUTIL_ChooseBackground(proc);
    PARSEUTIL_EmitVectorHeader(proc);
}

uint32_t PARSEUTIL_SetFlags(uint32_t oldWord, uint32_t propertyWord) {
    const uint32_t mask = propertyWord >> 16;
    return (oldWord & ~mask) | (propertyWord & mask);
}
