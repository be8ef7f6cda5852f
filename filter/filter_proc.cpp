// The instance record's own helpers: the document stream every room reads, and the frame
// check of fixed-layout records.
#include "filter/filter_proc.h"
#include "filter/output.h"

bool IOCheckFrame(RecordCursor *cursor, uint32_t bytes, FilterProc *proc) {
    if (IOEnterFrame(cursor, bytes)) return true;
    SoReportError(DZ_REPORT_BAD_VALUE, proc);
    return false;
}

BufferedReader *IODocumentReader(FilterProc *proc) {
    return proc->state.storage.streams[kStreamDocument].reader;
}

uint32_t IODocumentTell(FilterProc *proc) { return IOLocalTell(IODocumentReader(proc)); }

void IODocumentSeek(uint32_t offset, FilterProc *proc) {
    IOLocalSeek(IODocumentReader(proc), offset, DZ_SEEK_SET);
}

RecordCursor IODocumentRecord(const RecordHeader *header, FilterProc *proc) {
    return IOEnterRecord(IODocumentReader(proc), header);
}
