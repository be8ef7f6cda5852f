// The section header of every page, and the choice of the background and of the number of
// master shapes drawn behind the page.
#include <cstring>

#include "filter/filter.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"

namespace {

// The master whose list a page draws from: the current master; the first main master when
// none applies.
bool ListMaster(uint32_t *index, FilterProc *proc) {
    return PARSEUTIL_CurrentMasterIndex(index, proc) || PARSEUTIL_FirstMainMaster(index, proc);
}

// The background shape of a master; a master without one (none was parsed) gives a default
// record.
void CopyMasterBackground(bool found, uint32_t index, FilterProc *proc) {
    DrawObject &effective = proc->state.render.effectiveBackground;
    const DrawObject *background = found ? DRAWUTIL_MasterBackground(index, proc) : nullptr;
    if (background != nullptr) {
        effective = *background;
    } else {
        std::memset(&effective, 0, sizeof effective);
        DRAWUTIL_InitializeObjectDefaults(&effective, proc);
    }
}

int32_t MasterShapesBehind(bool found, uint32_t index, FilterProc *proc) {
    return found ? DRAWUTIL_MasterShapeCount(index, proc) : 0;
}

} // namespace

void PARSEUTIL_ChooseBackground(FilterProc *proc) {
    FilterState &st = proc->state;
    uint32_t listMaster = 0;
    const bool listFound = ListMaster(&listMaster, proc);
    if (st.presentation.noSlides != 0) {
        CopyMasterBackground(listFound, listMaster, proc);
        st.save.masterObjectsToDraw = MasterShapesBehind(listFound, listMaster, proc);
        return;
    }
    const SlideTableEntry *entry = SLIDEUTIL_Entry(st.save.currentSlideIndex, proc);
    const uint32_t flags = entry != nullptr ? entry->slideFlags : 0;
    if ((flags & kSlideFollowsMasterBackground) != 0) {
        CopyMasterBackground(listFound, listMaster, proc);
    } else {
        DrawObject &own = st.render.pageBackground;
        if ((own.fillSet & kFillColorGiven) == 0) own.fillColor = 0xFFFFFFFFu;
        st.render.effectiveBackground = own;
    }
    st.save.masterObjectsToDraw = 0;
    uint32_t index;
    if ((flags & kSlideFollowsMasterObjects) != 0 && PARSEUTIL_CurrentMasterIndex(&index, proc))
        st.save.masterObjectsToDraw = MasterShapesBehind(true, index, proc);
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
