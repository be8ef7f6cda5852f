// The instance record: everything the filter keeps for one document lives here, so that
// instances are independent and the library holds no mutable global data. Each room keeps its
// part in a state struct of its own header; the record is their aggregate.
#pragma once

#include <cstdint>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "storage/storage.h"
#include "text/text.h"

// The read state of the current section: the bytes the host copies out (VwGetData) and back
// (VwSetData). It holds plain values only, no heap address and no pointer into the instance,
// so that a copy restored after other sections were read, or restored twice, is still sound.
struct SaveBlock {
    SoVectorSectionHeader vectorHeader;
    uint32_t slideColorScheme[kSchemeColours]; // the current page's own colour scheme
    Rect lastGroupRect;                        // the last group record read
    uint32_t savedPosition;                    // document stream offset recorded by tell
    uint32_t pageMasterId;                     // the master of the current page
    uint32_t pictureObjectCounter;
    uint32_t hyperlinkCursor;
    // Bullets output in the document before this point: a section read again from its saved
    // position numbers its bullets as the first reading did.
    uint32_t bulletCounter;
    GroupStack pageGroupStack;
    uint32_t activeGroupStack; // a GroupStackIndex
    uint32_t currentSlideIndex;
    uint32_t pageKind; // record type of the page container: 1006 slide, 1008 notes
    int32_t masterObjectsToDraw;
    int32_t masterObjectsDrawn;
    uint8_t backgroundDrawn;
    uint16_t notesTagState; // 1 while the notes-page tag is open
    uint8_t groupRecordSeen;
    uint8_t slideLayout;
    uint8_t useSlideHeaderFooter;
};

// The stream driver's own state: what the read cycle keeps between entry-point calls.
struct DriverState {
    // The save area as it was before the last VwSetData, kept so that a seek refusing the
    // restored values can put the instance back as it was.
    SaveBlock saveBeforeRestore;
    uint8_t saveRestorePending;
    uint8_t documentInfoEmitted; // the first section has run the document walk
};

// Everything the filter keeps for one open document; VwStreamOpen clears all of it. A room's
// state is reached as proc->state.<room>.<field>, the save area as proc->state.save.<field>.
struct FilterState {
    SaveBlock save;
    StorageState storage;
    PresentationState presentation;
    ShapesState shapes;
    RenderState render;
    PaintState paint;
    AutoshapeState autoshape;
    TextState text;
    DriverState driver;
};

// The instance record handed to every entry point. The output-routine calls (filter/output.h)
// use routines and userContext.
struct FilterProc {
    FilterState state;
    SoRoutine routines[DZ_ROUTINE_COUNT]; // by id: routines[id - 1]
    uint32_t userContext[2];
};

static_assert(sizeof(SaveBlock) <= 0xFFFF, "the save area size is reported in 16 bits");
static_assert(sizeof(FilterState) <= 0xFFFF, "the filter state size is reported in 16 bits");

// The frame check before a fixed-layout read, entered on the record's cursor: true when the body
// holds bytes bytes. A record too short for its layout is reported to the host as a bad value
// (code 9), and the caller treats it as absent, so that its fields keep their defaults and
// reading goes on.
bool IOCheckFrame(RecordCursor *cursor, uint32_t bytes, FilterProc *proc);
// The cursor of a record of the document stream whose header was just read.
RecordCursor IODocumentRecord(const RecordHeader *header, FilterProc *proc);

// The document stream's reader and its position, the two things every parser asks for.
BufferedReader *IODocumentReader(FilterProc *proc);
uint32_t IODocumentTell(FilterProc *proc);
void IODocumentSeek(uint32_t offset, FilterProc *proc);
