// The instance record's own helpers: the document stream every room reads.
#include "filter/filter_proc.h"

BufferedReader *IODocumentReader(FilterProc *proc) {
    return proc->state.storage.streams[kStreamDocument].reader;
}

uint32_t IODocumentTell(FilterProc *proc) { return IOLocalTell(IODocumentReader(proc)); }

void IODocumentSeek(uint32_t offset, FilterProc *proc) {
    IOLocalSeek(IODocumentReader(proc), offset, DZ_SEEK_SET);
}
