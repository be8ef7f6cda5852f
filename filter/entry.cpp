// The entry points of the library apart from the read cycle: the entry-point table, the
// information items, instance allocation, output routines, user words and the save area.
#include <cstdlib>
#include <cstring>

#include "filter/filter.h"
#include "filter/vsd_pp97.h"



namespace {

template <class Fn> VwRoutine AsSlot(Fn fn) { return reinterpret_cast<VwRoutine>(fn); }

void Write16(void *out, uint16_t value) { std::memcpy(out, &value, sizeof value); }
void Write32(void *out, uint32_t value) { std::memcpy(out, &value, sizeof value); }

void ResetRoutines(FilterProc *proc) {
    for (SoRoutine &routine : proc->routines) routine = &SODummy;
}

} // namespace

void FILTERUTIL_Initialize(FilterInfoBlock *info, uint16_t fileType, FilterProc *proc) {
    // The routines and the user words set before the open stay in force.
    std::memset(&proc->state, 0, sizeof proc->state);
    FilterState &st = proc->state;
    if (info != nullptr) {
        st.text.documentCharSet = info->charSet;
        st.text.hostCharSet = info->charSet;
        info->kind = 7;
        info->charSet = DZ_CHARSET_UNICODE;
        // The same name for all three file types.
        std::memcpy(info->name, Pp97Id[0].name, std::strlen(Pp97Id[0].name) + 1);
    }
    st.storage.fileType = fileType;
    st.save.currentSlideIndex = 0;
}

extern "C" {

void SODummy(void) {}

void VwGetRtns(VwRoutine *table, uint32_t hostVersion) {
    const auto version = static_cast<uint16_t>(hostVersion);
    table[DZ_SLOT_STREAM_OPEN] = AsSlot(&VwStreamOpen);
    table[DZ_SLOT_STREAM_SECTION] = AsSlot(&VwStreamSection);
    table[DZ_SLOT_STREAM_READ] = AsSlot(&VwStreamRead);
    table[DZ_SLOT_STREAM_TELL] = AsSlot(&VwStreamTell);
    table[DZ_SLOT_STREAM_SEEK] = AsSlot(&VwStreamSeek);
    table[DZ_SLOT_GET_INFO] = AsSlot(&VwGetInfo);
    table[DZ_SLOT_GET_DATA] = AsSlot(&VwGetData);
    table[DZ_SLOT_SET_DATA] = AsSlot(&VwSetData);
    table[DZ_SLOT_LOCAL_UP] = AsSlot(&VwLocalUp);
    table[DZ_SLOT_LOCAL_DOWN] = AsSlot(&VwLocalDown);
    table[DZ_SLOT_ALLOC_PROC] = AsSlot(&VwAllocProc);
    table[DZ_SLOT_FREE_PROC] = AsSlot(&VwFreeProc);
    table[DZ_SLOT_SET_USER] = AsSlot(&VwSetUser);
    table[DZ_SLOT_SET_SO_RTN] = AsSlot(&VwSetSoRtn);
    table[DZ_SLOT_STREAM_CLOSE] = AsSlot(&VwStreamClose);
    table[15] = nullptr;
    table[16] = nullptr;
    table[DZ_SLOT_STREAM_READ_RECORD] = AsSlot(&VwStreamReadRecord);
    if (version >= 19) table[DZ_SLOT_DO_SPECIAL] = AsSlot(&VwDoSpecial);
    if (version >= 22)
        for (int slot = 19; slot <= 21; ++slot) table[slot] = nullptr;
    if (version >= 29)
        for (int slot = 22; slot < DZ_ENTRY_TABLE_SLOTS; ++slot) table[slot] = nullptr;
}

int32_t VwGetInfo(void *out, uint32_t item, void * /*ignored*/) {
    switch (static_cast<uint16_t>(item)) {
    case DZ_INFO_SAVE_BLOCK_SIZE: Write16(out, sizeof(SaveBlock)); return 1;
    case DZ_INFO_FILTER_STATE_SIZE: Write16(out, sizeof(FilterState)); return 1;
    case DZ_INFO_INIT_SIZE: Write16(out, sizeof(Pp97InitBlock)); return 1;
    case DZ_INFO_4: Write16(out, 400); return 1;
    case DZ_INFO_5: Write16(out, 440); return 1;
    case DZ_INFO_FILE_TYPE_COUNT: Write16(out, 3); return 1;
    case DZ_INFO_FILE_TYPES: {
        auto *ids = static_cast<uint8_t *>(out);
        for (int row = 0; row < 3; ++row) Write16(ids + 2 * row, Pp97Id[row].fileType);
        return 1;
    }
    case DZ_INFO_BUILD_DATE: std::memcpy(out, "Feb 23 2005", 12); return 1;
    case DZ_INFO_BUILD_TIME: std::memcpy(out, "20:00:42", 9); return 1;
    case DZ_INFO_10: Write16(out, 0); return 1;
    case DZ_INFO_11: Write16(out, 0); return 1;
    case DZ_INFO_12: Write32(out, 0x12345678u); return 1;
    case DZ_INFO_13: Write32(out, 0); return 1;
    default: return 0;
    }
}

FilterProc *VwAllocProc(void) {
    auto *proc = static_cast<FilterProc *>(std::malloc(sizeof(FilterProc)));
    // The record is the host's to initialise; the routine table alone is made callable so
    // that a host that never sets a routine still gets SODummy for it.
    if (proc != nullptr) ResetRoutines(proc);
    return proc;
}

void VwFreeProc(FilterProc *proc) { std::free(proc); }

void VwLocalUp(uint32_t value, uint32_t *destination, FilterProc *proc) {
    if (destination != nullptr) *destination = value;
    if (proc != nullptr) ResetRoutines(proc);
}

void VwLocalDown(uint32_t value, uint32_t *destination, void * /*ignored*/) {
    if (destination != nullptr) *destination = value;
}

void VwSetUser(uint32_t word1, uint32_t word2, FilterProc *proc) {
    proc->userContext[0] = word1;
    proc->userContext[1] = word2;
}

void VwSetSoRtn(int32_t id, SoRoutine routine, FilterProc *proc) {
    const auto routineId = static_cast<int16_t>(id);
    if (routineId < 1 || routineId > DZ_ROUTINE_COUNT) return;
    proc->routines[routineId - 1] = routine != nullptr ? routine : &SODummy;
}

void VwGetData(void *buffer, FilterProc *proc) {
    std::memcpy(buffer, &proc->state.save, sizeof(SaveBlock));
}

void VwSetData(const void *buffer, FilterProc *proc) {
    FilterState &st = proc->state;
    // Keep the area as it stands, so that a seek that finds the restored values out of range
    // can put the instance back as it was.
    st.driver.saveBeforeRestore = st.save;
    st.driver.saveRestorePending = 1;
    std::memcpy(&st.save, buffer, sizeof(SaveBlock));
}

void VwStreamReadRecord(void *, void *, FilterProc *) {}
void VwDoSpecial(void *, void *, void *, void *, void *, FilterProc *) {}
void VwGetSectionData(void *, FilterProc *) {}
void VwSetSectionData(void *, FilterProc *) {}

} // extern "C"
