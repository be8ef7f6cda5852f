// The instance record: everything the filter keeps for one document lives here, so that
// instances are independent and the library holds no mutable global data.
#pragma once

#include <cstdint>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "paint/paint.h"
#include "presentation/lists.h"
#include "presentation/presentation.h"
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

// Everything the filter keeps for one open document; VwStreamOpen clears all of it.
struct FilterState {
    DrawObject documentDefault; // receives the drawing group's property table
    SaveBlock save;

    // Per-page records that own heap memory, kept out of the save area and rebuilt from the
    // page whenever a saved position is sought.
    DrawObject pageBackground;      // the current page's own background shape
    DrawObject effectiveBackground; // the background the page shows (its own, or its master's)

    // The shape being read when a poll stopped the page body: the next read continues it, so
    // that an interrupted read draws every shape a plain read draws.
    DrawObject pageWorking;
    uint8_t pageShapeOpen;

    // The save area as it was before the last VwSetData, kept so that a seek refusing the
    // restored values can put the instance back as it was.
    SaveBlock saveBeforeRestore;
    uint8_t saveRestorePending;

    // Document state, kept for the whole document.
    Rect slideRect;
    uint16_t fileType;
    uint32_t masterKind; // record type of the master parsed last (1016, 1006, 1008), 0 before
    ListHeader persistentDirectory; // uint32 offsets by persist id
    ListHeader slideTable;          // SlideTableEntry elements; its count is the slide count
    MasterRecord masters[kMasterCount];
    StreamSlot streams[kStreamCount];
    uint32_t masterColorSchemes[kMasterCount][kSchemeColours];
    ListHeader masterObjects[kMasterCount]; // DrawObject elements, background shape last
    ShapeIndex shapeIndex;
    uint32_t fontCount;
    uint32_t documentCharSet;
    uint8_t noSlides;
    uint8_t documentInfoEmitted;
    uint8_t picturesPresent;
    uint8_t titlePlaceholderShown;
    GroupStack masterGroupStacks[kMasterCount];
    uint32_t lineBreaking;
    uint16_t firstSlideNumber;
    TextState text; // master styles, run lists, the placeholder prompt
};

// The instance record handed to every entry point.
struct FilterProc {
    FilterState state;
    SoRoutine routines[DZ_ROUTINE_COUNT]; // by id: routines[id - 1]
    uint32_t userContext[2];
};

static_assert(sizeof(SaveBlock) <= 0xFFFF, "the save area size is reported in 16 bits");
static_assert(sizeof(FilterState) <= 0xFFFF, "the filter state size is reported in 16 bits");
