// The read cycle: open, section, read, tell, seek and close.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "storage/storage.h"



extern "C" {

int32_t VwStreamOpen(HostFile *file, uint32_t fileType, void * /*ignored*/,
                               FilterInfoBlock *info, FilterProc *proc) {
    FILTERUTIL_Initialize(info, static_cast<uint16_t>(fileType), proc);
    if (AUTOUTIL_CreateShapeTable(proc) != 0) return DZ_ERR_INTERNAL;
    int32_t opened = OLE2Open(file, proc);
    if (opened == DZ_ERR_ENCRYPTED) return DZ_ERR_ENCRYPTED;
    if (opened != 0) return DZ_ERR_NOT_PRESENTATION;
    SLIDEUTIL_CreatePersistentDirectory(proc);
    return DZ_OK;
}

int32_t VwStreamSection(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    if (st.documentInfoEmitted == 0) {
        SoSectionKind(7, 0, 0, proc);
        st.documentInfoEmitted = 1;
    }
    return 0;
}

int32_t VwStreamRead(HostFile * /*file*/, FilterProc *proc) {
    SoBreak(DZ_BREAK_LAST_SECTION, 0, proc);
    return 0;
}

int32_t VwStreamTell(HostFile * /*file*/, FilterProc *proc) {
    proc->state.save.savedPosition = IODocumentTell(proc);
    return 0;
}

int16_t VwStreamSeek(HostFile * /*file*/, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    if (reader == nullptr) return DZ_ERR_SEEK;
    return VwCharSeek(reader, proc->state.save.savedPosition, DZ_SEEK_SET) == 0 ? 0 : DZ_ERR_SEEK;
}

void VwStreamClose(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    for (StreamSlot &slot : st.streams) OLE2DestroyStream(&slot, proc);
    for (ListHeader &objects : st.masterObjects) LIST_DestroyObjectList(&objects, proc);
    LIST_DestroySlideTableEntryList(&st.slideTable, proc);
    LIST_DestroyOffsetList(&st.persistentDirectory, proc);
    DRAW_DestroyObject(&st.pageBackground, proc);
    DRAW_DestroyObject(&st.documentDefault, proc);
    std::memset(&st.effectiveBackground, 0, sizeof st.effectiveBackground);
}

} // extern "C"
