// Presentation structure: the persist directory, the slide table and masters, the slide parse
// driver and the section header.
#pragma once

#include <cstdint>

#include "presentation/lists.h"
#include "storage/storage.h"

struct FilterProc;

// A rectangle in the order left, top, right, bottom.
struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Record types of the presentation stream used by the structure walk.
constexpr uint16_t kRtDocument = 1000;
constexpr uint16_t kRtDocumentAtom = 1001;
constexpr uint16_t kRtEndDocumentAtom = 1002;
constexpr uint16_t kRtSlide = 1006;
constexpr uint16_t kRtNotes = 1008;
constexpr uint16_t kRtSlidePersistAtom = 1011;
constexpr uint16_t kRtMainMaster = 1016;
constexpr uint16_t kRtViewInfoAtom = 1021;
constexpr uint16_t kRtDrawing = 1036;
constexpr uint16_t kRtColorSchemeAtom = 2032;
constexpr uint16_t kRtUserEditAtom = 4085;
constexpr uint16_t kRtPersistDirectoryAtom = 6002;

constexpr uint32_t kMasterIdBit = 0x80000000u;

// One slide or notes page of the slide table (a section).
struct SlideTableEntry {
    ListHeader outlineTexts; // OutlineTextEntry elements
    uint32_t startOffset;    // stream offset of the page container's header
    uint32_t endOffset;      // body offset + length of the page container
    uint32_t slideFlags;     // 1 master objects, 2 master scheme, 4 master background
    uint32_t slideId;
};

// One outline text of a slide in the document's slide list.
struct OutlineTextEntry;

// A master: its id and the end offset of its container.
struct MasterRecord {
    uint32_t id;
    uint32_t endOffset;
};

// The three masters, as an index into every array the filter keeps per master. The current
// master (PARSEUTIL_CurrentMaster) numbers them from 1: kMasterMain + 1, ... or -2 for none.
enum MasterIndex : uint32_t { kMasterMain = 0, kMasterTitle = 1, kMasterNotes = 2, kMasterCount = 3 };
constexpr int32_t kNoCurrentMaster = -2;

// The master a current-master answer names; false for an answer that names none.
inline bool PARSEUTIL_MasterIndexOf(int32_t currentMaster, MasterIndex *index) {
    if (currentMaster < 1 || currentMaster > static_cast<int32_t>(kMasterCount)) return false;
    *index = static_cast<MasterIndex>(currentMaster - 1);
    return true;
}

// Bytes of the fixed-layout records the structure walk reads (their frames), and the body
// offsets of the fields read from the two edit records.
constexpr uint32_t kCurrentUserAtomBytes = 12; // through the offset of the current user edit
constexpr uint32_t kCurrentUserEditOffset = 8;
constexpr uint32_t kUserEditAtomBytes = 16; // through the offset of its persist directory
constexpr uint32_t kUserEditPreviousOffset = 8;
constexpr uint32_t kDocumentAtomBytes = 40;
constexpr uint32_t kSlidePersistAtomBytes = 16; // through the slide id
constexpr uint32_t kSlideAtomBytes = 24;
constexpr uint32_t kColorSchemeAtomBytes = 32; // eight colours

// The presentation room's part of the instance: the persist directory, the slide table and
// the masters, and what the DocumentAtom gives.
struct PresentationState {
    ListHeader persistentDirectory; // uint32 offsets by persist id
    ListHeader slideTable;          // SlideTableEntry elements; its count is the slide count
    MasterRecord masters[kMasterCount];
    uint32_t masterKind; // record type of the master parsed last (1016, 1006, 1008), 0 before
    Rect slideRect;
    uint32_t documentOffset; // stream offset of the Document container, when documentFound
    uint8_t documentFound;
    uint8_t documentEncrypted; // the newest user edit names an encryption session
    uint8_t documentAtomRead;
    uint16_t firstSlideNumber;
    uint8_t noSlides;
    uint8_t titlePlaceholderShown;
};

// Slide flags.
constexpr uint32_t kSlideFollowsMasterObjects = 0x1;
constexpr uint32_t kSlideFollowsMasterScheme = 0x2;
constexpr uint32_t kSlideFollowsMasterBackground = 0x4;

// --- the slide table's list kind -----------------------------------------------------------
bool LIST_ResizeSlideTableEntryList(ListHeader *list);
void LIST_DestroySlideTableEntryList(ListHeader *list, FilterProc *proc);
void LIST_DestroySlideTableEntry(SlideTableEntry *entry, FilterProc *proc);

// --- persist directory and slide table -----------------------------------------------------
void SLIDEUTIL_CreatePersistentDirectory(FilterProc *proc);
uint32_t SLIDEUTIL_PersistentDirectoryOffset(uint32_t persistId, FilterProc *proc);
void PARSER_PST_DOCUMENT_ATOM(const RecordHeader *header, FilterProc *proc);
SlideTableEntry *PARSER_PST_SLIDE_PERSIST_ATOM(uint32_t textMasterLength,
                                               uint32_t textMasterInstance,
                                               uint32_t textMasterBodyOffset, FilterProc *proc);
void PARSER_PST_VIEW_INFO_ATOM(FilterProc *proc);
// After the walk: a document without a DocumentAtom gets the 10 by 7.5 inch page, reported
// as a bad value.
void SLIDEUTIL_DefaultSlideRect(FilterProc *proc);
constexpr int32_t kDefaultSlideWidth = 5760;
constexpr int32_t kDefaultSlideHeight = 4320;
int32_t PARSEUTIL_CurrentMaster(FilterProc *proc);
uint32_t PARSEUTIL_CurrentSlideEndOffset(FilterProc *proc);
void DRAWUTIL_GotoNextLogicalSlide(FilterProc *proc);
SlideTableEntry *SLIDEUTIL_Entry(uint32_t slideIndex, FilterProc *proc);
uint32_t SLIDEUTIL_SlideCount(const FilterProc *proc);

// Positioning the document stream on the records the persist directory and the slide table
// name: the Document container the directory leads to, a persist object, a page, the current page.
void IOSeekToDOCUMENT(FilterProc *proc);
uint32_t IOSeekToPersistentDirectoryEntry(uint32_t persistId, FilterProc *proc);
uint32_t IOSeekToLogicalSlide(uint32_t slideIndex, FilterProc *proc);
void IOSeekToCurrentSlideBegin(FilterProc *proc);

// --- slide parse driver --------------------------------------------------------------------
int32_t PARSER_ParseSlide(uint32_t pageId, uint16_t pollFlag, FilterProc *proc);
// Releases the shape a poll stopped in the middle of, when its page is left or sought away from.
void PARSEUTIL_ForgetSuspendedShape(FilterProc *proc);

// --- section header ------------------------------------------------------------------------
void PARSEUTIL_SetupVectorHeader(FilterProc *proc);
// The two halves of the header's work: settling the effective background and the number of
// master shapes drawn behind the page, and emitting the header.
void PARSEUTIL_ChooseBackground(FilterProc *proc);
void PARSEUTIL_EmitVectorHeader(FilterProc *proc);
uint32_t PARSEUTIL_SetFlags(uint32_t oldWord, uint32_t propertyWord);
