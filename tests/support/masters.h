// The masters of an instance for unit tests: adding one of a kind and id, and reaching the
// parts of it the rooms keep (object list, group stack, colour scheme) by its index.
#pragma once

#include <cstdint>
#include <cstring>

#include "filter/filter_proc.h"
#include "tests/support/masters.h"

namespace dzfx {

// Adds a master (kind 1016, 1006 or 1008) and returns its index; ~0u when it cannot be added.
inline uint32_t AddMaster(FilterProc *proc, uint32_t kind, uint32_t id) {
    uint32_t index = ~0u;
    if (!SLIDEUTIL_AppendMaster(kind, id, &index, proc)) return ~0u;
    return index;
}

// The index of the master of an id; ~0u when none has it.
inline uint32_t MasterIndex(FilterProc *proc, uint32_t id) {
    uint32_t index = ~0u;
    return PARSEUTIL_FindMaster(id, &index, proc) ? index : ~0u;
}

inline ListHeader &MasterObjects(FilterProc *proc, uint32_t index) {
    return LIST_Items<MasterShapes>(proc->state.shapes.masters)[index].objects;
}
inline GroupStack &MasterStack(FilterProc *proc, uint32_t index) {
    return LIST_Items<MasterShapes>(proc->state.shapes.masters)[index].groupStack;
}
inline MasterScheme &MasterSchemeOf(FilterProc *proc, uint32_t index) {
    return LIST_Items<MasterScheme>(proc->state.paint.masterColorSchemes)[index];
}
inline MasterStyleTable &MasterStyles(FilterProc *proc, uint32_t index) {
    return LIST_Items<MasterStyleTable>(proc->state.text.masterStyles)[index];
}
inline const MasterRecord &MasterAt(FilterProc *proc, uint32_t index) {
    return *SLIDEUTIL_Master(index, proc);
}

// Releases the masters as close does.
inline void ReleaseMasters(FilterProc *proc) {
    FilterState &st = proc->state;
    LIST_DestroyMasterShapesList(&st.shapes.masters, proc);
    LIST_Release(&st.presentation.masters);
    LIST_Release(&st.paint.masterColorSchemes);
    LIST_Release(&st.text.masterStyles);
}

} // namespace dzfx
