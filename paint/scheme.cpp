// The colour schemes of the masters, read when each master is met in the document walk.
#include "filter/filter_proc.h"
#include "paint/paint.h"
#include "presentation/presentation.h"

namespace {

void ReadScheme(uint32_t *scheme, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < kSchemeColours; ++i) scheme[i] = IOGetLong(reader);
}

} // namespace

void PARSEUTIL_SetSlideMasterColorScheme(FilterProc *proc) {
    ReadScheme(proc->state.paint.masterColorSchemes[kMasterMain], proc);
}
void PARSEUTIL_SetTitleMasterColorScheme(FilterProc *proc) {
    ReadScheme(proc->state.paint.masterColorSchemes[kMasterTitle], proc);
}
void PARSEUTIL_SetNotesMasterColorScheme(FilterProc *proc) {
    ReadScheme(proc->state.paint.masterColorSchemes[kMasterNotes], proc);
}

void PARSEUTIL_SetMasterColorScheme(uint32_t masterId, FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    const RecordHeader master = IOGetNextHeader(doc);
    const uint32_t end = master.bodyOffset + master.length;

    // The master's current scheme follows its list of alternative schemes: the last
    // ColorSchemeAtom met wins. The drawing is skipped whole.
    uint32_t found = 0;
    bool any = false;
    IOGotoNextHeader(doc, &master);
    while (IODocumentTell(proc) < end) {
        const RecordHeader header = IOGetNextHeader(doc);
        if (header.type == kRtDrawing) {
            IOSkipRecord(doc, &header);
            continue;
        }
        if (header.type == kRtColorSchemeAtom && IOCheckFrame(&header, kColorSchemeAtomBytes, proc)) {
            found = header.bodyOffset;
            any = true;
        }
        IOGotoNextHeader(doc, &header);
    }
    if (!any) return;

    IODocumentSeek(found, proc);
    if (st.presentation.masterKind == kRtNotes) PARSEUTIL_SetNotesMasterColorScheme(proc);
    else if (masterId == st.presentation.masters[kMasterTitle].id) PARSEUTIL_SetTitleMasterColorScheme(proc);
    else if (masterId == st.presentation.masters[kMasterMain].id) PARSEUTIL_SetSlideMasterColorScheme(proc);
}
