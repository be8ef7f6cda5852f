// The persist directory, built from the chain of user edits when a document is opened, the
// seeks to the persist objects it locates, and the slide table with its three masters, filled
// while the Document container is walked.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A real document holds a handful of user edits; a chain longer than this is damaged.
constexpr uint32_t kMaxUserEdits = 4096;

// A group of the persist directory starts with a word: its first persist id in the low 20
// bits, the number of offsets that follow in the high 12.
constexpr uint32_t kPersistFirstIdMask = 0xFFFFF;
constexpr uint32_t kPersistCountShift = 20;

bool AlreadyVisited(const uint32_t *visited, uint32_t count, uint32_t offset) {
    for (uint32_t i = 0; i < count; ++i)
        if (visited[i] == offset) return true;
    return false;
}

// Raises the directory count to at least newCount (ids that cannot be held are dropped).
bool GrowDirectory(ListHeader *directory, uint32_t newCount) {
    if (newCount <= directory->count) return true;
    if (newCount > kListMaxCapacity) newCount = kListMaxCapacity;
    const uint16_t oldCount = directory->count;
    directory->count = static_cast<uint16_t>(newCount);
    if (LIST_ResizeOffsetList(directory)) return true;
    directory->count = oldCount;
    return false;
}

// Reads one PersistDirectoryAtom, positioned at its header, into the directory. Read along the
// edit chain (newest first), offsets of ids already set come from a newer edit and are kept;
// read in stream order (newestLast), each block overrides what came before it.
void ReadPersistDirectory(FilterProc *proc, bool newestLast = false) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    const uint32_t streamLength = reader->streamLength;
    RecordHeader header = IOGetNextHeader(doc);
    RecordCursor record = IOEnterRecord(reader, &header);
    while (IOCursorInside(&record)) {
        const uint32_t word = IOCursorLong(&record);
        const uint32_t first = word & kPersistFirstIdMask;
        const uint32_t n = word >> kPersistCountShift;
        // The group's offsets must lie in the stream; a count the stream cannot hold is damage,
        // not a reason to allocate.
        const uint32_t position = IOLocalTell(reader);
        if (position >= streamLength || n > (streamLength - position) / 4) return;
        if (first + n > st.presentation.persistentDirectory.count) GrowDirectory(&st.presentation.persistentDirectory, first + n + 1);
        auto *entries = LIST_Items<uint32_t>(st.presentation.persistentDirectory);
        for (uint32_t i = 0; i < n; ++i) {
            // A group that claims more offsets than its atom holds ends with the atom: what
            // follows is another record, not offsets.
            const uint32_t offset = IOCursorLong(&record);
            if (record.overrun != 0) return;
            const uint32_t id = first + i;
            if (id < st.presentation.persistentDirectory.count && (newestLast || entries[id] == 0))
                entries[id] = offset;
        }
    }
}

} // namespace

namespace {

// Bytes of the CurrentUserAtom the build reads: up to the offset of the current user edit.
constexpr uint32_t kCurrentUserBytesRead = 20;
// A UserEditAtom body long enough to carry the encryption-session reference.
constexpr uint32_t kUserEditEncryptedBodyLength = 32;
constexpr uint32_t kUserEditDocumentRefOffset = 16;   // in the body
constexpr uint32_t kUserEditEncryptionRefOffset = 28; // in the body

// True when a whole record of the given type starts at offset.
bool RecordAt(StreamSlot *doc, uint32_t offset, uint16_t type, RecordHeader *header) {
    const uint32_t streamLength = doc->reader->streamLength;
    if (streamLength < 8 || offset > streamLength - 8) return false;
    IOLocalSeek(doc->reader, offset, DZ_SEEK_SET);
    *header = IOGetNextHeader(doc);
    return header->type == type && IORecordEnd(header) <= streamLength;
}

// Follows the chain of user edits from the newest, reading each edit's persist directory.
// Returns false when the chain is damaged: it loops, leaves the stream, or names an edit or a
// directory that is not there.
bool ReadEditChain(uint32_t edit, FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *document = doc->reader;

    // Offsets of the edits read so far: an edit met again is a loop.
    auto *visited = static_cast<uint32_t *>(std::malloc(kMaxUserEdits * sizeof(uint32_t)));
    if (visited == nullptr) return false;
    uint32_t visitedCount = 0;
    bool whole = false;
    for (;;) {
        RecordHeader header;
        if (!RecordAt(doc, edit, kRtUserEditAtom, &header)) break;
        RecordCursor record = IOEnterRecord(document, &header);
        if (!IOCheckFrame(&record, kUserEditAtomBytes, proc)) break;
        if (visitedCount == kMaxUserEdits || AlreadyVisited(visited, visitedCount, edit)) break;
        visited[visitedCount++] = edit;

        IOCursorSeek(&record, kUserEditPreviousOffset);
        const uint32_t previous = IOCursorLong(&record);
        const uint32_t directory = IOCursorLong(&record);
        if (!RecordAt(doc, directory, kRtPersistDirectoryAtom, &header)) break;
        IOLocalSeek(document, directory, DZ_SEEK_SET);
        ReadPersistDirectory(proc);
        if (previous == 0) {
            whole = true;
            break;
        }
        edit = previous;
    }
    std::free(visited);
    return whole;
}

// Rebuilds the directory from the document stream itself: its top-level records are walked
// from the start, strictly forward, and every persist directory block met adds its entries,
// a later block overriding an earlier one as a newer edit would. Returns the offset of the
// first Document container met, or kPastEndOfStream.
uint32_t RecoverPersistentDirectory(FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    const uint32_t streamLength = reader->streamLength;
    // What the chain left is forgotten; the blocks of the stream say it again.
    if (st.presentation.persistentDirectory.count != 0)
        std::memset(st.presentation.persistentDirectory.items, 0,
                    st.presentation.persistentDirectory.count * sizeof(uint32_t));
    uint32_t firstDocument = kPastEndOfStream;
    uint64_t offset = 0;
    while (streamLength >= 8 && offset <= streamLength - 8u) {
        IOLocalSeek(reader, static_cast<uint32_t>(offset), DZ_SEEK_SET);
        const RecordHeader header = IOGetNextHeader(doc);
        const uint32_t end = IORecordEnd(&header);
        if (end > streamLength) break;
        if (header.type == kRtDocument && firstDocument == kPastEndOfStream)
            firstDocument = static_cast<uint32_t>(offset);
        if (header.type == kRtPersistDirectoryAtom) {
            IOLocalSeek(reader, static_cast<uint32_t>(offset), DZ_SEEK_SET);
            ReadPersistDirectory(proc, true);
        }
        offset = end;
    }
    return firstDocument;
}

// The stream offset of persist object id when it is a Document container.
bool DocumentObject(uint32_t persistId, uint32_t *offset, FilterProc *proc) {
    const ListHeader &directory = proc->state.presentation.persistentDirectory;
    if (persistId == 0 || persistId >= directory.count) return false;
    const uint32_t at = LIST_Items<uint32_t>(directory)[persistId];
    RecordHeader header;
    if (!RecordAt(&proc->state.storage.streams[kStreamDocument], at, kRtDocument, &header)) return false;
    *offset = at;
    return true;
}

} // namespace

void SLIDEUTIL_CreatePersistentDirectory(FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *userSlot = &st.storage.streams[kStreamCurrentUser];
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    st.presentation.documentFound = 0;
    st.presentation.documentEncrypted = 0;
    if (userSlot->reader == nullptr || doc->reader == nullptr) return;

    // The newest edit, named by "Current User"; a stream too short to name it names none, and
    // so does a CurrentUserAtom too short to hold the offset.
    uint32_t edit = kPastEndOfStream;
    if (userSlot->reader->streamLength >= kCurrentUserBytesRead &&
        userSlot->reader->streamLength != kUnknownStreamLength) {
        IOLocalSeek(userSlot->reader, 0, DZ_SEEK_SET);
        const RecordHeader atom = IOGetNextHeader(userSlot);
        RecordCursor record = IOEnterRecord(userSlot->reader, &atom);
        if (IOCheckFrame(&record, kCurrentUserAtomBytes, proc)) {
            IOCursorSeek(&record, kCurrentUserEditOffset);
            edit = IOCursorLong(&record);
        }
    }
    if (doc->reader->streamLength == kUnknownStreamLength) return;

    // What the newest edit says of the document: the persist id of its Document container,
    // and whether an encryption session protects it.
    uint32_t documentRef = 0;
    RecordHeader header;
    if (RecordAt(doc, edit, kRtUserEditAtom, &header)) {
        RecordCursor record = IOEnterRecord(doc->reader, &header);
        if (IOEnterFrame(&record, kUserEditDocumentRefOffset + 4)) {
            IOCursorSeek(&record, kUserEditDocumentRefOffset);
            documentRef = IOCursorLong(&record);
            if (IOEnterFrame(&record, kUserEditEncryptedBodyLength)) {
                IOCursorSeek(&record, kUserEditEncryptionRefOffset);
                if (IOCursorLong(&record) != 0) st.presentation.documentEncrypted = 1;
            }
        }
    }

    const bool whole = ReadEditChain(edit, proc);
    uint32_t documentOffset = 0;
    if (whole && DocumentObject(1, &documentOffset, proc)) {
        st.presentation.documentOffset = documentOffset;
        st.presentation.documentFound = 1;
        return;
    }

    // A damaged chain, or a directory without the document: rebuild it from the stream.
    const uint32_t firstDocument = RecoverPersistentDirectory(proc);
    if (DocumentObject(1, &documentOffset, proc) || DocumentObject(documentRef, &documentOffset, proc)) {
        st.presentation.documentOffset = documentOffset;
        st.presentation.documentFound = 1;
    } else if (firstDocument != kPastEndOfStream) {
        st.presentation.documentOffset = firstDocument;
        st.presentation.documentFound = 1;
    }
}

bool LIST_ResizeSlideTableEntryList(ListHeader *list) { return LIST_ResizeOf<SlideTableEntry>(list); }

void LIST_DestroySlideTableEntry(SlideTableEntry *entry, FilterProc *proc) {
    LIST_DestroyOutlineTextEntryList(&entry->outlineTexts, proc);
    std::memset(entry, 0, sizeof *entry);
}

void LIST_DestroySlideTableEntryList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, LIST_DestroySlideTableEntry, proc);
}

void IOSeekToDOCUMENT(FilterProc *proc) {
    const PresentationState &ps = proc->state.presentation;
    if (ps.documentFound != 0) IODocumentSeek(ps.documentOffset, proc);
}

uint32_t IOSeekToPersistentDirectoryEntry(uint32_t persistId, FilterProc *proc) {
    const ListHeader &directory = proc->state.presentation.persistentDirectory;
    if (persistId < directory.count) IODocumentSeek(LIST_Items<uint32_t>(directory)[persistId], proc);
    return persistId;
}

uint32_t IOSeekToLogicalSlide(uint32_t slideIndex, FilterProc *proc) {
    const ListHeader &table = proc->state.presentation.slideTable;
    if (slideIndex < table.count)
        IODocumentSeek(LIST_Items<SlideTableEntry>(table)[slideIndex].startOffset, proc);
    return slideIndex;
}

void IOSeekToCurrentSlideBegin(FilterProc *proc) {
    IOSeekToLogicalSlide(proc->state.save.currentSlideIndex, proc);
}

uint32_t SLIDEUTIL_PersistentDirectoryOffset(uint32_t persistId, FilterProc *proc) {
    const ListHeader &directory = proc->state.presentation.persistentDirectory;
    return persistId < directory.count ? LIST_Items<uint32_t>(directory)[persistId] : 0;
}

SlideTableEntry *SLIDEUTIL_Entry(uint32_t slideIndex, FilterProc *proc) {
    ListHeader &table = proc->state.presentation.slideTable;
    return slideIndex < table.count ? LIST_Items<SlideTableEntry>(table) + slideIndex : nullptr;
}

uint32_t SLIDEUTIL_SlideCount(const FilterProc *proc) { return proc->state.presentation.slideTable.count; }

namespace {

// The defaults of the section header, and the slide rectangle, for a page of the given size.
void SetPageRect(const Rect &page, FilterProc *proc) {
    FilterState &st = proc->state;
    SoVectorSectionHeader &vh = st.save.vectorHeader;
    st.presentation.slideRect = page;
    vh.left = page.left;
    vh.top = page.top;
    vh.right = page.right;
    vh.bottom = page.bottom;
}

// The slide size and the notes size the document gives; the slides' is the page until a
// notes page is processed.
void SetPageSize(int32_t width, int32_t height, int32_t notesWidth, int32_t notesHeight, FilterProc *proc) {
    FilterState &st = proc->state;
    SoVectorSectionHeader &vh = st.save.vectorHeader;
    vh.size = sizeof(SoVectorSectionHeader);
    vh.unitsX = 576;
    vh.unitsY = 576;
    vh.flags = 1;
    st.presentation.slideSize = Rect{0, 0, width, height};
    st.presentation.notesSize = Rect{0, 0, notesWidth, notesHeight};
    SetPageRect(st.presentation.slideSize, proc);
}

} // namespace

void PARSER_PST_DOCUMENT_ATOM(RecordCursor *record, FilterProc *proc) {
    // A DocumentAtom too short for its layout counts as absent: the walk gives the default page.
    if (!IOCheckFrame(record, kDocumentAtomBytes, proc)) return;
    FilterState &st = proc->state;
    auto width = static_cast<int32_t>(IOCursorLong(record));
    auto height = static_cast<int32_t>(IOCursorLong(record));
    // Notes pages have a size of their own (portrait on most decks), in which the notes master
    // and the notes pages place their shapes.
    auto notesWidth = static_cast<int32_t>(IOCursorLong(record));
    auto notesHeight = static_cast<int32_t>(IOCursorLong(record));
    st.presentation.documentAtomRead = 1;
    // After the notes size and the zoom: the notes master's persist id.
    IOCursorSeek(record, kDocumentAtomNotesMasterOffset);
    st.presentation.notesMasterPersist = IOCursorLong(record);
    if (width <= 0 || height <= 0) {
        // A page of no size is of no use to a host (which may divide by it).
        SoReportError(DZ_REPORT_BAD_VALUE, proc);
        width = kDefaultSlideWidth;
        height = kDefaultSlideHeight;
    }
    if (notesWidth <= 0 || notesHeight <= 0) {
        SoReportError(DZ_REPORT_BAD_VALUE, proc);
        notesWidth = kDefaultNotesWidth;
        notesHeight = kDefaultNotesHeight;
    }
    SetPageSize(width, height, notesWidth, notesHeight, proc);

    // The slide count starts again at 0. The entries a second DocumentAtom drops are released
    // rather than left behind unreachable.
    auto *entries = LIST_Items<SlideTableEntry>(st.presentation.slideTable);
    for (uint32_t i = 0; i < st.presentation.slideTable.count; ++i) LIST_DestroySlideTableEntry(&entries[i], proc);
    st.presentation.slideTable.count = 0;
    st.presentation.slideEntries = 0;

    // The last eight bytes of the body, wherever the atom ends.
    IOCursorSeek(record, IOCursorSize(record) - 8);
    st.presentation.firstSlideNumber = IOCursorWord(record);
    IOCursorWord(record); // slide size type
    IOCursorByte(record); // save with fonts
    st.presentation.titlePlaceholderShown = IOCursorByte(record) == 0 ? 1 : 0;
}

void PARSER_PST_VIEW_INFO_ATOM(FilterProc * /*proc*/) {}

void SLIDEUTIL_DefaultSlideRect(FilterProc *proc) {
    FilterState &st = proc->state;
    if (st.presentation.documentAtomRead != 0) return;
    SoReportError(DZ_REPORT_BAD_VALUE, proc);
    SetPageSize(kDefaultSlideWidth, kDefaultSlideHeight, kDefaultNotesWidth, kDefaultNotesHeight, proc);
}

void SLIDEUTIL_UsePageSize(bool notes, FilterProc *proc) {
    const PresentationState &ps = proc->state.presentation;
    SetPageRect(notes ? ps.notesSize : ps.slideSize, proc);
}

namespace {

// The TextMasterStyleAtom met last in the walk, which the main master's text styles come from.
struct TextMasterRef {
    uint32_t length;
    uint32_t instance;
    uint32_t bodyOffset;
};

// The body offset of the master id in a SlideAtom.
constexpr uint32_t kSlideAtomMasterIdOffset = 12;

// The master id a master-id Slide's SlideAtom names: the title master's own master; 0 when
// the atom is too short to name one.
uint32_t OwnMasterIdOf(uint32_t headerOffset, FilterProc *proc) {
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    IODocumentSeek(headerOffset, proc);
    RecordHeader container = IOGetNextHeader(doc);
    IOGotoNextHeader(doc, &container);
    const RecordHeader atom = IOGetNextHeader(doc);
    RecordCursor record = IOEnterRecord(doc->reader, &atom);
    if (!IOEnterFrame(&record, kSlideAtomBytes)) return 0;
    IOCursorSeek(&record, kSlideAtomMasterIdOffset);
    return IOCursorLong(&record);
}

} // namespace

bool SLIDEUTIL_AppendMaster(uint32_t kind, uint32_t id, uint32_t *index, FilterProc *proc) {
    FilterState &st = proc->state;
    ListHeader *lists[] = {&st.presentation.masters, &st.paint.masterColorSchemes, &st.shapes.masters,
                           &st.text.masterStyles};
    const uint16_t count = st.presentation.masters.count;
    bool grown = LIST_Append<MasterRecord, LIST_ResizeMasterRecordList>(lists[0]) != nullptr &&
                 LIST_Append<MasterScheme, LIST_ResizeMasterSchemeList>(lists[1]) != nullptr &&
                 LIST_Append<MasterShapes, LIST_ResizeMasterShapesList>(lists[2]) != nullptr &&
                 LIST_Append<MasterStyleTable, LIST_ResizeMasterStyleTableList>(lists[3]) != nullptr;
    if (!grown) {
        for (ListHeader *list : lists)
            if (list->count > count) list->count = count;
        return false;
    }
    *index = count;
    MasterRecord &master = LIST_Items<MasterRecord>(st.presentation.masters)[count];
    master.kind = kind;
    master.id = id;
    return true;
}

namespace {

// The master record a master container goes into: the one already holding its id (or, for a
// notes master, the deck's one notes master), else a new one. False when the container is
// already another master's or the list cannot take another master.
bool MasterSlotFor(uint32_t kind, uint32_t slideId, uint32_t headerOffset, uint32_t *index, FilterProc *proc) {
    FilterState &st = proc->state;
    const auto *masters = LIST_Items<MasterRecord>(st.presentation.masters);
    const uint32_t count = st.presentation.masters.count;
    for (uint32_t i = 0; i < count; ++i) {
        if (masters[i].id == slideId || (kind == kRtNotes && masters[i].kind == kRtNotes)) {
            *index = i;
            return true;
        }
    }
    // A container read once as a master is not read again under another id: a persist
    // directory naming one container many times must not multiply what it costs.
    for (uint32_t i = 0; i < count; ++i) {
        if (masters[i].containerOffset == headerOffset) {
            SoReportError(DZ_REPORT_BAD_VALUE, proc);
            return false;
        }
    }
    if (count >= kMaxMasters || !SLIDEUTIL_AppendMaster(kind, slideId, index, proc)) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return false;
    }
    return true;
}

// Records a master, reads its colour scheme and text styles, then parses its body into its
// object list with the master's group stack active.
void TakeMaster(uint32_t masterKind, uint32_t slideId, uint32_t headerOffset, uint32_t endOffset,
                const TextMasterRef *styles, FilterProc *proc) {
    FilterState &st = proc->state;
    uint32_t index;
    if (!MasterSlotFor(masterKind, slideId, headerOffset, &index, proc)) return;
    // A master read again (its id met twice) starts over.
    LIST_DestroyObjectList(DRAWUTIL_MasterObjects(index, proc), proc);
    MasterShapes &shapes = LIST_Items<MasterShapes>(st.shapes.masters)[index];
    std::memset(&shapes.groupStack, 0, sizeof shapes.groupStack);
    LIST_Items<MasterScheme>(st.paint.masterColorSchemes)[index] = MasterScheme{};

    MasterRecord &master = LIST_Items<MasterRecord>(st.presentation.masters)[index];
    master.id = slideId;
    master.kind = masterKind;
    master.endOffset = endOffset;
    master.containerOffset = headerOffset;
    master.ownMasterId = masterKind == kRtSlide ? OwnMasterIdOf(headerOffset, proc) : 0;
    st.save.currentSlideIndex = slideId;
    st.presentation.masterKind = masterKind;
    IODocumentSeek(headerOffset, proc);
    PARSEUTIL_SetMasterColorScheme(slideId, proc);

    // A main master's styles start from the environment's; a title master's from its own
    // master's, when that is read already.
    uint32_t own = 0;
    const bool fromOwn = masterKind == kRtSlide && PARSEUTIL_OwnMasterOf(index, &own, proc);
    STYLE_BeginMaster(fromOwn, own, proc);
    if (styles != nullptr) {
        IODocumentSeek(styles->bodyOffset, proc);
        STYLE_CreateEnvironmentMaster(styles->length, styles->instance, proc);
    }
    const uint32_t recordsBefore = st.text.masterStyleRecords;
    IODocumentSeek(headerOffset, proc);
    st.save.activeGroupStack = kGroupStackMaster + index;
    // The notes master places its shapes on the notes page.
    if (masterKind == kRtNotes) SLIDEUTIL_UsePageSize(true, proc);
    PARSER_ParseSlide(slideId, 0, proc);
    if (masterKind == kRtNotes) SLIDEUTIL_UsePageSize(false, proc);
    STYLE_EndMaster(index, masterKind == kRtMainMaster, recordsBefore, proc);
}

} // namespace

bool LIST_ResizeMasterRecordList(ListHeader *list) { return LIST_ResizeOf<MasterRecord>(list); }

void SLIDEUTIL_TakeNotesMaster(FilterProc *proc) {
    FilterState &st = proc->state;
    if (st.presentation.notesMasterPersist == 0 || SLIDEUTIL_NotesMasterId(proc) != 0) return;
    const ListHeader &masters = st.presentation.masters;
    const auto *records = LIST_Items<MasterRecord>(masters);
    for (uint32_t i = 0; i < masters.count; ++i)
        if (records[i].kind == kRtNotes) return; // listed already (under the id 0)
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    if (doc->reader == nullptr || SLIDEUTIL_PersistentDirectoryOffset(st.presentation.notesMasterPersist, proc) == 0)
        return;
    IOSeekToPersistentDirectoryEntry(st.presentation.notesMasterPersist, proc);
    const uint32_t headerOffset = IOLocalTell(doc->reader);
    const RecordHeader container = IOGetNextHeader(doc);
    if (container.type != kRtNotes) return;
    // The notes master is listed nowhere else, so it has no id of its own: it takes one no
    // other master has, with the master bit set.
    uint32_t id = 0xFFFFFFFFu;
    uint32_t found;
    while (PARSEUTIL_FindMaster(id, &found, proc) && id > kMasterIdBit) --id;
    // Which master was read last decides which masters the slides show: it stays as it was.
    const uint32_t lastKind = st.presentation.masterKind;
    TakeMaster(kRtNotes, id, headerOffset, IORecordEnd(&container), nullptr, proc);
    st.presentation.masterKind = lastKind;
}

SlideTableEntry *PARSER_PST_SLIDE_PERSIST_ATOM(uint32_t textMasterLength,
                                               uint32_t textMasterInstance,
                                               uint32_t textMasterBodyOffset, FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    const uint32_t persistId = IOGetLong(reader);
    IOGetLong(reader); // flags
    IOGetLong(reader); // number of texts
    const uint32_t slideId = IOGetLong(reader);

    const uint32_t containerOffset = SLIDEUTIL_PersistentDirectoryOffset(persistId, proc);
    IOSeekToPersistentDirectoryEntry(persistId, proc);
    const uint32_t headerOffset = IOLocalTell(reader);
    RecordHeader container = IOGetNextHeader(doc);
    const uint32_t endOffset = IORecordEnd(&container);
    const bool masterId = (slideId & kMasterIdBit) != 0;

    switch (container.type) {
    case kRtMainMaster: {
        const TextMasterRef styles{textMasterLength, textMasterInstance, textMasterBodyOffset};
        TakeMaster(kRtMainMaster, slideId, headerOffset, endOffset, &styles, proc);
        return nullptr;
    }
    case kRtSlide:
        // A master-id slide is a title master, each one a master of its own; never a page.
        if (masterId) {
            TakeMaster(kRtSlide, slideId, headerOffset, endOffset, nullptr, proc);
            return nullptr;
        }
        break;
    case kRtNotes:
        if (masterId) {
            TakeMaster(kRtNotes, slideId, headerOffset, endOffset, nullptr, proc);
            return nullptr;
        }
        break;
    default:
        return nullptr;
    }

    // A slide or notes page: a new entry of the slide table.
    SlideTableEntry *entry =
        LIST_Append<SlideTableEntry, LIST_ResizeSlideTableEntryList>(&st.presentation.slideTable);
    if (entry == nullptr) return nullptr;
    entry->startOffset = containerOffset;
    entry->endOffset = endOffset;
    entry->slideId = slideId;
    entry->kind = container.type;
    IOGotoNextHeader(doc, &container);
    RecordHeader atom = IOGetNextHeader(doc);
    RecordCursor record = IOEnterRecord(reader, &atom);
    // A page atom too short for its layout gives no flags: the page follows nothing of its
    // master. A notes page's NotesAtom names the slide the notes belong to; the notes page
    // shows its master's objects (the header, footer, date and number among them) when the
    // atom says so, while its scheme and background stay its own.
    if (container.type == kRtSlide) {
        ++st.presentation.slideEntries;
        // The flags are the last four bytes of the body.
        if (IOCheckFrame(&record, kSlideAtomBytes, proc)) {
            IOCursorSeek(&record, IOCursorSize(&record) - 4);
            entry->slideFlags = IOCursorLong(&record);
        }
    } else if (atom.type == kRtNotesAtom && IOEnterFrame(&record, kNotesAtomBytes)) {
        entry->notesSlideId = IOCursorLong(&record);
        entry->slideFlags = IOCursorWord(&record) & kSlideFollowsMasterObjects;
    }
    return entry;
}

namespace {

// A slide of the table as notes pages look it up.
struct SlideKey {
    uint32_t slideId;
    uint32_t section;
    uint32_t place;
};

} // namespace

void SLIDEUTIL_TieNotesToSlides(FilterProc *proc) {
    ListHeader &table = proc->state.presentation.slideTable;
    auto *entries = LIST_Items<SlideTableEntry>(table);
    uint32_t slides = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        entries[i].notesSlideSection = DZ_NO_SLIDE;
        entries[i].notesSlidePlace = 0;
        if (entries[i].kind == kRtSlide) ++slides;
    }
    if (slides == 0) return;
    auto *keys = static_cast<SlideKey *>(std::malloc(static_cast<size_t>(slides) * sizeof(SlideKey)));
    if (keys == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return;
    }
    uint32_t place = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        if (entries[i].kind != kRtSlide) continue;
        keys[place] = SlideKey{entries[i].slideId, i, place + 1};
        ++place;
    }
    const auto before = [](const SlideKey &a, const SlideKey &b) {
        return a.slideId != b.slideId ? a.slideId < b.slideId : a.section < b.section;
    };
    std::sort(keys, keys + slides, before);
    for (uint32_t i = 0; i < table.count; ++i) {
        SlideTableEntry &notes = entries[i];
        if (notes.kind != kRtNotes) continue;
        const SlideKey probe{notes.notesSlideId, 0, 0};
        const SlideKey *found = std::lower_bound(keys, keys + slides, probe, before);
        if (found == keys + slides || found->slideId != notes.notesSlideId) continue;
        notes.notesSlideSection = found->section;
        notes.notesSlidePlace = found->place;
    }
    std::free(keys);
}

bool SLIDEUTIL_SlideOfNotes(uint32_t notesIndex, uint32_t *section, uint32_t *place, FilterProc *proc) {
    *section = DZ_NO_SLIDE;
    *place = 0;
    const SlideTableEntry *notes = SLIDEUTIL_Entry(notesIndex, proc);
    if (notes == nullptr || notes->kind != kRtNotes || notes->notesSlidePlace == 0) return false;
    *section = notes->notesSlideSection;
    *place = notes->notesSlidePlace;
    return true;
}

const MasterRecord *SLIDEUTIL_Master(uint32_t index, const FilterProc *proc) {
    const ListHeader &masters = proc->state.presentation.masters;
    return index < masters.count ? LIST_Items<MasterRecord>(masters) + index : nullptr;
}

uint32_t SLIDEUTIL_MasterCount(const FilterProc *proc) { return proc->state.presentation.masters.count; }

uint32_t SLIDEUTIL_NotesMasterId(const FilterProc *proc) {
    const ListHeader &masters = proc->state.presentation.masters;
    const auto *records = LIST_Items<MasterRecord>(masters);
    for (uint32_t i = 0; i < masters.count; ++i)
        if (records[i].kind == kRtNotes) return records[i].id;
    return 0;
}

bool PARSEUTIL_FindMaster(uint32_t id, uint32_t *index, FilterProc *proc) {
    const ListHeader &masters = proc->state.presentation.masters;
    const auto *records = LIST_Items<MasterRecord>(masters);
    for (uint32_t i = 0; i < masters.count; ++i) {
        if (records[i].id != id) continue;
        *index = i;
        return true;
    }
    return false;
}

bool PARSEUTIL_FindShapeOwner(uint32_t ownerId, uint32_t *index, FilterProc *proc) {
    if (!PARSEUTIL_FindMaster(ownerId, index, proc)) return false;
    return SLIDEUTIL_Master(*index, proc)->kind != kRtNotes || proc->state.presentation.masterKind == kRtNotes;
}

bool PARSEUTIL_FirstMainMaster(uint32_t *index, FilterProc *proc) {
    const ListHeader &masters = proc->state.presentation.masters;
    const auto *records = LIST_Items<MasterRecord>(masters);
    for (uint32_t i = 0; i < masters.count; ++i) {
        if (records[i].kind != kRtMainMaster) continue;
        *index = i;
        return true;
    }
    return false;
}

bool PARSEUTIL_OwnMasterOf(uint32_t index, uint32_t *ownIndex, FilterProc *proc) {
    const MasterRecord *master = SLIDEUTIL_Master(index, proc);
    if (master == nullptr || master->kind != kRtSlide) return false;
    uint32_t found;
    // A title master naming itself, or another title master, has no master of its own to
    // borrow from: only a main master supplies what a title master lacks.
    if (!PARSEUTIL_FindMaster(master->ownMasterId, &found, proc) || found == index ||
        SLIDEUTIL_Master(found, proc)->kind != kRtMainMaster)
        return false;
    *ownIndex = found;
    return true;
}

// The master that applies, by the id the page names: a main master while the master parsed
// last is a main or title master; any master in a deck of masters only (its first main
// master); a title master; the notes master while it is the master parsed last, and always
// for a notes page (whose master it is however the masters were ordered in the file).
bool PARSEUTIL_CurrentMasterIndex(uint32_t *index, FilterProc *proc) {
    const FilterState &st = proc->state;
    const uint32_t lastKind = st.presentation.masterKind;
    uint32_t found;
    const bool named = PARSEUTIL_FindMaster(st.save.pageMasterId, &found, proc);
    const uint32_t kind = named ? SLIDEUTIL_Master(found, proc)->kind : 0;
    if (named && kind == kRtMainMaster && (lastKind == kRtSlide || lastKind == kRtMainMaster)) {
        *index = found;
        return true;
    }
    if (st.presentation.noSlides != 0) return PARSEUTIL_FirstMainMaster(index, proc);
    const bool notesOfNotesPage = kind == kRtNotes && (lastKind == kRtNotes || st.save.pageKind == kRtNotes);
    if (named && (kind == kRtSlide || notesOfNotesPage)) {
        *index = found;
        return true;
    }
    return false;
}

int32_t PARSEUTIL_CurrentMaster(FilterProc *proc) {
    uint32_t index;
    if (!PARSEUTIL_CurrentMasterIndex(&index, proc)) {
        // A deck of masters only whose masters hold no main master still shows as one.
        return proc->state.presentation.noSlides != 0 ? kCurrentMainMaster : kNoCurrentMaster;
    }
    switch (SLIDEUTIL_Master(index, proc)->kind) {
    case kRtSlide: return kCurrentTitleMaster;
    case kRtNotes: return kCurrentNotesMaster;
    default: return kCurrentMainMaster;
    }
}

uint32_t PARSEUTIL_CurrentSlideEndOffset(FilterProc *proc) {
    const uint32_t index = proc->state.save.currentSlideIndex;
    uint32_t master;
    if (PARSEUTIL_FindShapeOwner(index, &master, proc)) return SLIDEUTIL_Master(master, proc)->endOffset;
    const SlideTableEntry *entry = SLIDEUTIL_Entry(index, proc);
    return entry != nullptr ? entry->endOffset : 0;
}

uint32_t SLIDEUTIL_PageNumberIndex(const FilterProc *proc) {
    const FilterState &st = proc->state;
    const uint32_t index = st.save.currentSlideIndex;
    // A notes page shows the number of its slide; one that names no slide of the deck, its
    // place among the notes pages.
    const ListHeader &table = st.presentation.slideTable;
    const SlideTableEntry *entry = index < table.count ? LIST_Items<SlideTableEntry>(table) + index : nullptr;
    if (st.save.pageKind == kRtNotes && entry != nullptr && entry->kind == kRtNotes && entry->notesSlidePlace != 0)
        return entry->notesSlidePlace - 1;
    if (st.save.pageKind == kRtNotes && index >= st.presentation.slideEntries)
        return index - st.presentation.slideEntries;
    return index;
}

void DRAWUTIL_GotoNextLogicalSlide(FilterProc *proc) { ++proc->state.save.currentSlideIndex; }
