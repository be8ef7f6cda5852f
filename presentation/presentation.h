// Presentation structure: the persist directory, the slide table and masters, the slide parse
// driver and the section header.
#pragma once

#include <cstdint>

#include "presentation/lists.h"
#include "storage/storage.h"

struct FilterProc;
struct DrawObject;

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
constexpr uint16_t kRtNotesAtom = 1009;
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
    uint32_t kind;           // the record type of the page container: 1006 slide, 1008 notes
    uint32_t notesSlideId;   // a notes page's slide: the slide id its NotesAtom names
    // That slide, once the walk has tied notes pages to slides: its section, and its place among
    // the slides from 1 (DZ_NO_SLIDE and 0 when the deck holds no slide of that id).
    uint32_t notesSlideSection;
    uint32_t notesSlidePlace;
};

// One outline text of a slide in the document's slide list.
struct OutlineTextEntry;

// A master: its id, its kind (the record type of its container: 1016 main master, 1006 title
// master, 1008 notes master), where its container lies, and for a title master the master its
// SlideAtom names, which supplies what the title master itself does not hold.
struct MasterRecord {
    uint32_t id;
    uint32_t endOffset;
    uint32_t kind;
    uint32_t containerOffset;
    uint32_t ownMasterId; // a title master's own master; 0 for the others
};

// The answers of PARSEUTIL_CurrentMaster: the kind of master that applies to the page.
constexpr int32_t kCurrentMainMaster = 1;
constexpr int32_t kCurrentTitleMaster = 2;
constexpr int32_t kCurrentNotesMaster = 3;
constexpr int32_t kNoCurrentMaster = -2;

// A deck holds a handful of masters, templates some dozens; a master list longer than this is
// damage, and the masters past it are not read (each costs its object list, group stack and
// style table).
constexpr uint32_t kMaxMasters = 256;

// Bytes of the fixed-layout records the structure walk reads (their frames), and the body
// offsets of the fields read from the two edit records.
constexpr uint32_t kCurrentUserAtomBytes = 12; // through the offset of the current user edit
constexpr uint32_t kCurrentUserEditOffset = 8;
constexpr uint32_t kUserEditAtomBytes = 16; // through the offset of its persist directory
constexpr uint32_t kUserEditPreviousOffset = 8;
constexpr uint32_t kDocumentAtomBytes = 40;
constexpr uint32_t kSlidePersistAtomBytes = 16; // through the slide id
constexpr uint32_t kSlideAtomBytes = 24;
constexpr uint32_t kNotesAtomBytes = 8; // slide id, flags, unused
constexpr uint32_t kDocumentAtomNotesMasterOffset = 24; // after the slide and notes sizes and the zoom
constexpr uint32_t kColorSchemeAtomBytes = 32; // eight colours

// The presentation room's part of the instance: the persist directory, the slide table and
// the masters, and what the DocumentAtom gives.
struct PresentationState {
    ListHeader persistentDirectory; // uint32 offsets by persist id
    ListHeader slideTable;          // SlideTableEntry elements; its count is the slide count
    uint32_t slideEntries;          // entries of the table that are slides, not notes pages
    // MasterRecord elements, in the order the walk met them. The rooms keep their part of each
    // master (colour scheme, object list and group stack, text styles) in lists of their own
    // with the same index.
    ListHeader masters;
    uint32_t masterKind; // record type of the master parsed last (1016, 1006, 1008), 0 before
    // The rectangle of the page being processed, which shapes, paths and backgrounds are
    // bounded by: the slide size on slides and their masters, the notes size on notes pages
    // and the notes master.
    Rect slideRect;
    Rect slideSize; // the DocumentAtom's slide size
    Rect notesSize; // the DocumentAtom's notes size (portrait 7.5 by 10 inches when absent)
    uint32_t documentOffset; // stream offset of the Document container, when documentFound
    uint8_t documentFound;
    uint8_t documentEncrypted; // the newest user edit names an encryption session
    uint8_t documentAtomRead;
    uint16_t firstSlideNumber;
    uint32_t notesMasterPersist; // the DocumentAtom's persist id of the notes master; 0 for none
    uint8_t noSlides;
    uint8_t titlePlaceholderShown;
};

// Slide flags.
constexpr uint32_t kSlideFollowsMasterObjects = 0x1;
constexpr uint32_t kSlideFollowsMasterScheme = 0x2;
constexpr uint32_t kSlideFollowsMasterBackground = 0x4;

// --- the slide table's list kind -----------------------------------------------------------
bool LIST_ResizeSlideTableEntryList(ListHeader *list);
bool LIST_ResizeMasterRecordList(ListHeader *list);
void LIST_DestroySlideTableEntryList(ListHeader *list, FilterProc *proc);
void LIST_DestroySlideTableEntry(SlideTableEntry *entry, FilterProc *proc);

// --- persist directory and slide table -----------------------------------------------------
void SLIDEUTIL_CreatePersistentDirectory(FilterProc *proc);
uint32_t SLIDEUTIL_PersistentDirectoryOffset(uint32_t persistId, FilterProc *proc);
void PARSER_PST_DOCUMENT_ATOM(RecordCursor *record, FilterProc *proc);
SlideTableEntry *PARSER_PST_SLIDE_PERSIST_ATOM(uint32_t textMasterLength,
                                               uint32_t textMasterInstance,
                                               uint32_t textMasterBodyOffset, FilterProc *proc);
void PARSER_PST_VIEW_INFO_ATOM(FilterProc *proc);
// After the walk: the notes master the DocumentAtom names, when the slide lists did not list
// it, is read as the masters are, so that notes pages show its objects.
void SLIDEUTIL_TakeNotesMaster(FilterProc *proc);
// After the walk: a document without a DocumentAtom gets the 10 by 7.5 inch page, reported
// as a bad value.
void SLIDEUTIL_DefaultSlideRect(FilterProc *proc);
constexpr int32_t kDefaultSlideWidth = 5760;
constexpr int32_t kDefaultSlideHeight = 4320;
constexpr int32_t kDefaultNotesWidth = 4320;
constexpr int32_t kDefaultNotesHeight = 5760;
// Makes the slide rectangle, and the section header's bounds, those of a notes page or of a
// slide.
void SLIDEUTIL_UsePageSize(bool notes, FilterProc *proc);
// After the walk: ties each notes page to the slide its NotesAtom names (the first slide of
// that id in section order), in one sort of the slides.
void SLIDEUTIL_TieNotesToSlides(FilterProc *proc);
// The slide a notes page belongs to: the index of its section and its place among the
// slides, from 1; false (section DZ_NO_SLIDE, place 0) when the page names no slide of the deck.
bool SLIDEUTIL_SlideOfNotes(uint32_t notesIndex, uint32_t *section, uint32_t *place, FilterProc *proc);
int32_t PARSEUTIL_CurrentMaster(FilterProc *proc);
// The number of the current page among the pages of its kind, from 0: a slide's among the
// slides; a notes page's that of its slide, or, when it names no slide of the deck, its place
// among the notes pages (which follow the slides in the table).
uint32_t SLIDEUTIL_PageNumberIndex(const FilterProc *proc);
// The index in the master list of the master that applies to the page being processed; false
// when none applies (PARSEUTIL_CurrentMaster answers -2).
bool PARSEUTIL_CurrentMasterIndex(uint32_t *index, FilterProc *proc);
// The master of an id; false when no master has it.
bool PARSEUTIL_FindMaster(uint32_t id, uint32_t *index, FilterProc *proc);
// The master whose list holds the shapes of a container with that owner id: a notes master
// only while the notes master is the one parsed last, as for its end offset.
bool PARSEUTIL_FindShapeOwner(uint32_t ownerId, uint32_t *index, FilterProc *proc);
// The document's first main master: what a deck without slides shows, and where notes pages
// and pages of no master take their text styles from.
bool PARSEUTIL_FirstMainMaster(uint32_t *index, FilterProc *proc);
// A title master's own master (the master its SlideAtom names), when it is in the list.
bool PARSEUTIL_OwnMasterOf(uint32_t index, uint32_t *ownIndex, FilterProc *proc);
const MasterRecord *SLIDEUTIL_Master(uint32_t index, const FilterProc *proc);
// Adds a master of that kind and id to the master list and to the rooms' lists kept beside it;
// false, with every list as it was, when one of them cannot grow.
bool SLIDEUTIL_AppendMaster(uint32_t kind, uint32_t id, uint32_t *index, FilterProc *proc);
uint32_t SLIDEUTIL_MasterCount(const FilterProc *proc);
// The id of the notes master, 0 when the deck has none.
uint32_t SLIDEUTIL_NotesMasterId(const FilterProc *proc);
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
// Reads the page's own background shape for the section call: the records from document offset
// start (its shape record) up to end (its container's end), handed to the same handlers as
// every shape's, into object, whose anchor becomes the slide rectangle. The background keeps its
// type, takes no anchor, and its short records are reported when the page itself is read, not
// here. start and end 0: nothing is read.
void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc);
// Releases the shape a poll stopped in the middle of, when its page is left or sought away from.
void PARSEUTIL_ForgetSuspendedShape(FilterProc *proc);

// --- section header ------------------------------------------------------------------------
void PARSEUTIL_SetupVectorHeader(FilterProc *proc);
// The two halves of the header's work: settling the effective background and the number of
// master shapes drawn behind the page, and emitting the header.
void PARSEUTIL_ChooseBackground(FilterProc *proc);
void PARSEUTIL_EmitVectorHeader(FilterProc *proc);
uint32_t PARSEUTIL_SetFlags(uint32_t oldWord, uint32_t propertyWord);
