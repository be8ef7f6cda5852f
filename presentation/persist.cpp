// The persist directory, built from the chain of user edits when a document is opened.
#include "filter/filter_proc.h"
#include "presentation/presentation.h"

void SLIDEUTIL_CreatePersistentDirectory(FilterProc * /*proc*/) {}

uint32_t SLIDEUTIL_PersistentDirectoryOffset(uint32_t persistId, FilterProc *proc) {
    const ListHeader &directory = proc->state.persistentDirectory;
    return persistId < directory.count ? LIST_Items<uint32_t>(directory)[persistId] : 0;
}
