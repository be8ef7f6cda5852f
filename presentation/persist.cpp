// The persist directory, built from the chain of user edits when a document is opened, the
// seeks to the persist objects it locates, and the slide table with its three masters, filled
// while the Document container is walked.
#include <cstdlib>
#include <cstring>

#include "filter/filter_proc.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A real document holds a handful of user edits; a chain longer than this is damaged.
constexpr uint32_t kMaxUserEdits = 4096;

// Bytes of a UserEditAtom that the build reads: up to the offset of its persist directory.
constexpr uint32_t kUserEditBytesRead = 24;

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

// Reads one PersistDirectoryAtom, positioned at its header, into the directory. Offsets of ids
// already set come from a newer edit and are kept.
void ReadPersistDirectory(FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    const uint32_t streamLength = reader->streamLength;
    RecordHeader header = IOGetNextHeader(doc);
    auto remaining = static_cast<int32_t>(header.length);
    while (remaining > 0) {
        const uint32_t word = IOGetLong(reader);
        const uint32_t first = word & 0xFFFFF;
        const uint32_t n = word >> 20;
        // The group's offsets must lie in the stream; a count the stream cannot hold is damage,
        // not a reason to allocate.
        const uint32_t position = IOLocalTell(reader);
        if (position >= streamLength || n > (streamLength - position) / 4) return;
        if (first + n > st.presentation.persistentDirectory.count) GrowDirectory(&st.presentation.persistentDirectory, first + n + 1);
        remaining -= static_cast<int32_t>((n + 1) * 4);
        auto *entries = LIST_Items<uint32_t>(st.presentation.persistentDirectory);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t offset = IOGetLong(reader);
            const uint32_t id = first + i;
            if (id < st.presentation.persistentDirectory.count && entries[id] == 0) entries[id] = offset;
        }
    }
}

} // namespace

void SLIDEUTIL_CreatePersistentDirectory(FilterProc *proc) {
    FilterState &st = proc->state;
    BufferedReader *user = st.storage.streams[kStreamCurrentUser].reader;
    BufferedReader *document = st.storage.streams[kStreamDocument].reader;
    if (user == nullptr || document == nullptr) return;

    IOLocalSeek(user, 16, DZ_SEEK_SET);
    uint32_t edit = IOGetLong(user);

    // Offsets of the edits read so far: an edit met again ends the chain.
    auto *visited = static_cast<uint32_t *>(std::malloc(kMaxUserEdits * sizeof(uint32_t)));
    if (visited == nullptr) return;
    uint32_t visitedCount = 0;
    const uint32_t streamLength = document->streamLength;
    for (;;) {
        if (streamLength < kUserEditBytesRead || edit > streamLength - kUserEditBytesRead) break;
        if (visitedCount == kMaxUserEdits || AlreadyVisited(visited, visitedCount, edit)) break;
        visited[visitedCount++] = edit;

        IOLocalSeek(document, edit + 16, DZ_SEEK_SET);
        const uint32_t previous = IOGetLong(document);
        const uint32_t directory = IOGetLong(document);
        if (directory >= streamLength) break;
        IOLocalSeek(document, directory, DZ_SEEK_SET);
        ReadPersistDirectory(proc);
        if (previous == 0) break;
        edit = previous;
    }
    std::free(visited);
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
    const ListHeader &directory = proc->state.presentation.persistentDirectory;
    if (directory.count > 1) IODocumentSeek(LIST_Items<uint32_t>(directory)[1], proc);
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

void PARSER_PST_DOCUMENT_ATOM(const RecordHeader *header, FilterProc *proc) {
    FilterState &st = proc->state;
    BufferedReader *reader = IODocumentReader(proc);
    SoVectorSectionHeader &vh = st.save.vectorHeader;
    vh.size = sizeof(SoVectorSectionHeader);
    vh.unitsX = 576;
    vh.unitsY = 576;
    vh.flags = 1;

    const auto width = static_cast<int32_t>(IOGetLong(reader));
    const auto height = static_cast<int32_t>(IOGetLong(reader));
    st.presentation.slideRect = Rect{0, 0, width, height};
    vh.left = 0;
    vh.top = 0;
    vh.right = width;
    vh.bottom = height;

    // The slide count starts again at 0. The entries a second DocumentAtom drops are released
    // rather than left behind unreachable.
    auto *entries = LIST_Items<SlideTableEntry>(st.presentation.slideTable);
    for (uint32_t i = 0; i < st.presentation.slideTable.count; ++i) LIST_DestroySlideTableEntry(&entries[i], proc);
    st.presentation.slideTable.count = 0;

    IOLocalSeek(reader, header->bodyOffset + header->length - 8, DZ_SEEK_SET);
    st.presentation.firstSlideNumber = IOGetWord(reader);
    IOGetWord(reader); // slide size type
    IOGetByte(reader); // save with fonts
    st.presentation.titlePlaceholderShown = IOGetByte(reader) == 0 ? 1 : 0;
}

void PARSER_PST_VIEW_INFO_ATOM(FilterProc * /*proc*/) {}

namespace {

// The TextMasterStyleAtom met last in the walk, which the main master's text styles come from.
struct TextMasterRef {
    uint32_t length;
    uint32_t instance;
    uint32_t bodyOffset;
};

// Records a master, reads its colour scheme (and, for the main master, its text styles), then
// parses its body into its object list with the master's group stack active.
void TakeMaster(uint32_t masterIndex, uint32_t masterKind, uint32_t slideId, uint32_t headerOffset,
                uint32_t endOffset, const TextMasterRef *styles, FilterProc *proc) {
    FilterState &st = proc->state;
    MasterRecord &master = st.presentation.masters[masterIndex];
    master.id = slideId;
    master.endOffset = endOffset;
    st.save.currentSlideIndex = slideId;
    st.presentation.masterKind = masterKind;
    IODocumentSeek(headerOffset, proc);
    PARSEUTIL_SetMasterColorScheme(slideId, proc);
    if (styles != nullptr) {
        IODocumentSeek(styles->bodyOffset, proc);
        STYLE_CreateMaster(styles->length, styles->instance, styles->instance, proc);
    }
    IODocumentSeek(headerOffset, proc);
    st.save.activeGroupStack = kGroupStackMaster + masterIndex;
    PARSER_ParseSlide(slideId, 0, proc);
}

} // namespace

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
    const uint32_t endOffset = container.bodyOffset + container.length;
    const bool masterId = (slideId & kMasterIdBit) != 0;

    switch (container.type) {
    case kRtMainMaster: {
        const TextMasterRef styles{textMasterLength, textMasterInstance, textMasterBodyOffset};
        TakeMaster(kMasterMain, kRtMainMaster, slideId, headerOffset, endOffset, &styles, proc);
        return nullptr;
    }
    case kRtSlide:
        // A master-id slide below the title master id so far is the title master.
        if (masterId && slideId < st.presentation.masters[kMasterTitle].id) {
            TakeMaster(kMasterTitle, kRtSlide, slideId, headerOffset, endOffset, nullptr, proc);
            return nullptr;
        }
        break;
    case kRtNotes:
        if (masterId) {
            TakeMaster(kMasterNotes, kRtNotes, slideId, headerOffset, endOffset, nullptr, proc);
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
    if (container.type == kRtSlide) {
        IOGotoNextHeader(doc, &container);
        RecordHeader atom = IOGetNextHeader(doc);
        IOLocalSeek(reader, atom.bodyOffset + atom.length - 4, DZ_SEEK_SET);
        entry->slideFlags = IOGetLong(reader);
    }
    return entry;
}

int32_t PARSEUTIL_CurrentMaster(FilterProc *proc) {
    const FilterState &st = proc->state;
    const uint32_t pageMaster = st.save.pageMasterId;
    if ((st.presentation.masterKind == kRtSlide || st.presentation.masterKind == kRtMainMaster) &&
        pageMaster == st.presentation.masters[kMasterMain].id)
        return kMasterMain + 1;
    if (st.presentation.noSlides != 0) return kMasterMain + 1;
    if (pageMaster == st.presentation.masters[kMasterTitle].id) return kMasterTitle + 1;
    if (st.presentation.masterKind == kRtNotes && pageMaster == st.presentation.masters[kMasterNotes].id)
        return kMasterNotes + 1;
    return kNoCurrentMaster;
}

uint32_t PARSEUTIL_CurrentSlideEndOffset(FilterProc *proc) {
    FilterState &st = proc->state;
    const uint32_t index = st.save.currentSlideIndex;
    if (st.presentation.masterKind == kRtNotes && index == st.presentation.masters[kMasterNotes].id)
        return st.presentation.masters[kMasterNotes].endOffset;
    if (index == st.presentation.masters[kMasterMain].id) return st.presentation.masters[kMasterMain].endOffset;
    if (index == st.presentation.masters[kMasterTitle].id) return st.presentation.masters[kMasterTitle].endOffset;
    const SlideTableEntry *entry = SLIDEUTIL_Entry(index, proc);
    return entry != nullptr ? entry->endOffset : 0;
}

void DRAWUTIL_GotoNextLogicalSlide(FilterProc *proc) { ++proc->state.save.currentSlideIndex; }
