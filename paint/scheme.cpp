// The colour schemes of the masters, read when each master is met in the document walk.
#include "filter/filter_proc.h"
#include "paint/paint.h"
#include "presentation/presentation.h"

namespace {

// Reads from wherever the document stream stands, so the caller must first seek to the scheme
// atom's body and check its length.
void ReadScheme(uint32_t *scheme, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < kSchemeColours; ++i) scheme[i] = IOGetLong(reader);
}

} // namespace

namespace {

void ReadMasterScheme(uint32_t index, FilterProc *proc) {
    ListHeader &schemes = proc->state.paint.masterColorSchemes;
    if (index >= schemes.count) return;
    MasterScheme &scheme = LIST_Items<MasterScheme>(schemes)[index];
    ReadScheme(scheme.colours, proc);
    // Tells a scheme read from the document apart from an entry still as created;
    // COLOR_MasterScheme decides by this mark whether to borrow.
    scheme.given = 1;
}

} // namespace

void PARSEUTIL_SetSlideMasterColorScheme(uint32_t index, FilterProc *proc) { ReadMasterScheme(index, proc); }
void PARSEUTIL_SetTitleMasterColorScheme(uint32_t index, FilterProc *proc) { ReadMasterScheme(index, proc); }
void PARSEUTIL_SetNotesMasterColorScheme(uint32_t index, FilterProc *proc) { ReadMasterScheme(index, proc); }

bool LIST_ResizeMasterSchemeList(ListHeader *list) { return LIST_ResizeOf<MasterScheme>(list); }

// The pointer leads into the list's own array, so it must not be kept while a master is appended,
// which can move that array.
const uint32_t *COLOR_MasterScheme(uint32_t index, FilterProc *proc) {
    const ListHeader &schemes = proc->state.paint.masterColorSchemes;
    if (index >= schemes.count) return nullptr;
    const MasterScheme &own = LIST_Items<MasterScheme>(schemes)[index];
    uint32_t ownMaster;
    // A title master that gave no scheme borrows its main master's, if that one gave any;
    // otherwise its own entry is returned, given or not.
    if (own.given == 0 && PARSEUTIL_OwnMasterOf(index, &ownMaster, proc) && ownMaster < schemes.count &&
        LIST_Items<MasterScheme>(schemes)[ownMaster].given != 0)
        return LIST_Items<MasterScheme>(schemes)[ownMaster].colours;
    return own.colours;
}

// Expects the stream at the master container's header and the master already listed under
// masterId. The stream ends up elsewhere, so TakeMaster seeks back before parsing the body.
void PARSEUTIL_SetMasterColorScheme(uint32_t masterId, FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    const RecordHeader master = IOGetNextHeader(doc);
    const RecordCursor container = IOEnterRecord(doc->reader, &master);

    // The master's current scheme follows its list of alternative schemes: the last
    // ColorSchemeAtom met wins. The drawing is skipped whole.
    uint32_t found = 0;
    bool any = false;
    IOGotoNextHeader(doc, &master);
    while (IOCursorInside(&container)) {
        const RecordHeader header = IOGetNextHeader(doc);
        if (header.type == kRtDrawing) {
            IOSkipRecord(doc, &header);
            continue;
        }
        RecordCursor record = IOEnterRecord(doc->reader, &header);
        if (header.type == kRtColorSchemeAtom && IOCheckFrame(&record, kColorSchemeAtomBytes, proc)) {
            // Only the offset is kept, as a later atom may still replace it. An atom too short for
            // its layout leaves an earlier find in place.
            found = header.bodyOffset;
            any = true;
        }
        IOGotoNextHeader(doc, &header);
    }
    uint32_t index;
    // With no scheme atom found, the mark stays 0 and a title master can still borrow.
    if (!any || !PARSEUTIL_FindMaster(masterId, &index, proc)) return;

    IODocumentSeek(found, proc);
    switch (SLIDEUTIL_Master(index, proc)->kind) {
    case kRtNotes: PARSEUTIL_SetNotesMasterColorScheme(index, proc); break;
    case kRtSlide: PARSEUTIL_SetTitleMasterColorScheme(index, proc); break;
    default: PARSEUTIL_SetSlideMasterColorScheme(index, proc); break;
    }
}
