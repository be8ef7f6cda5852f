// The exported constant data of the filter: the file types it reads (Pp97Id) and the block of
// constant names and tables read in place (Pp97Init).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dozud_iz97.h"

// The built-in fill names of the brushes, 8-bit and NUL-terminated, one after the other: the
// 24 texture names, then the 48 pattern names, each in lookup order. The tables of Pp97Init
// name them by their byte offset in this pool.
inline constexpr char kPp97BrushNames[] =
    "Newsprint\0Recycled paper\0Parchment\0Stationary\0Green marble\0White marble\0"
    "Brown marble\0Granite\0Blue tissue paper\0Pink tissue paper\0Purple mesh\0Bouquet\0"
    "Papyrus\0Canvas\0Denim\0Woven mat\0Water droplets\0Paper bag\0Fish fossil\0Sand\0"
    "Cork\0Walnut\0Oak\0Medium wood\0"
    "Solid diamond\0" "5%\0" "20%\0" "25%\0" "50%\0" "80%\0Dotted diamond\0" "75%\0" "70%\0"
    "Dashed downward diagonal\0Dashed upward diagonal\0Dashed vertical\0Dashed horizontal\0"
    "Large confetti\0Horizontal brick\0Large checker board\0Small confetti\0"
    "Dark downward diagonal\0Zig zag\0Small checker board\0Outlined diamond\0Large grid\0"
    "Small grid\0Sphere\0Trellis\0Shingle\0Dotted grid\0Divot\0Plaid\0Weave\0"
    "Diagonal brick\0Wave\0" "10%\0" "30%\0" "40%\0" "60%\0" "90%\0Light downward diagonal\0"
    "Light upward diagonal\0Dark upward diagonal\0Wide downward diagonal\0"
    "Wide upward diagonal\0Light vertical\0Light horizontal\0Narrow vertical\0"
    "Narrow horizontal\0Dark vertical\0Dark horizontal";

constexpr uint32_t kTextureNameCount = 24;
constexpr uint32_t kPatternNameCount = 48;
constexpr uint32_t kPatternCount = 54; // pattern bitmaps 0..53; 53 is the half-tone

// A built-in pattern name and the pattern it selects.
struct Pp97PatternName {
    uint32_t nameOffset; // into kPp97BrushNames
    uint32_t pattern;    // pattern bitmap number
};

// The brush tables of Pp97Init: 912 bytes from byte 580.
struct Pp97BrushTables {
    uint32_t textureNames[kTextureNameCount]; // offsets into kPp97BrushNames
    Pp97PatternName patternNames[kPatternNameCount];
    uint8_t patternBitmaps[kPatternCount][8]; // one byte per row, top row first
};

// Pp97Init, 1796 bytes. The names are 16-bit, NUL-terminated. The tables of the brushes stand
// between the names and the shape tables; the offsets of the shape tables are fixed.
struct Pp97InitBlock {
    char16_t dualStorage[17];    // "PP97_DUALSTORAGE"
    char16_t dualPictures[26];   // "PP97_DUALSTORAGE\Pictures"
    char16_t dualDocument[37];   // "PP97_DUALSTORAGE\PowerPoint Document"
    char16_t dualCurrentUser[30];
    char16_t dualSummary[37];
    char16_t dualDocSummary[45];
    char16_t pictures[9];    // "Pictures"
    char16_t document[20];   // "PowerPoint Document"
    char16_t currentUser[13]; // "Current User"
    char16_t summary[20];    // U+0005 "SummaryInformation"
    char16_t docSummary[28]; // U+0005 "DocumentSummaryInformation"
    char16_t normal[7];      // "Normal", the base text style
    uint8_t brushZeroFill[2];
    Pp97BrushTables brushTables; // texture names, pattern names, pattern bitmaps
    uint8_t barAngleTable[30];      // 15 signed 16-bit big-endian angles, tenths of a degree
    int16_t cosineTable[91];        // floor(10000 cos(i degrees)), i = 0..90
    uint32_t squareRootTable[21];   // sqrt(500 i / 10000) in 1/10000, i = 0..20
    uint32_t endWords[2];
};

static_assert(offsetof(Pp97InitBlock, brushZeroFill) == 578, "names end at byte 578");
static_assert(offsetof(Pp97InitBlock, brushTables) == 580, "brush tables at 580");
static_assert(sizeof(Pp97BrushTables) == 912, "brush tables end at byte 1492");
static_assert(offsetof(Pp97InitBlock, brushTables.patternNames) == 676, "pattern names at 676");
static_assert(offsetof(Pp97InitBlock, brushTables.patternBitmaps) == 1060, "bitmaps at 1060");
static_assert(offsetof(Pp97InitBlock, barAngleTable) == 1492, "bar angle table at 1492");
static_assert(offsetof(Pp97InitBlock, cosineTable) == 1522, "cosine table at 1522");
static_assert(offsetof(Pp97InitBlock, squareRootTable) == 1704, "square root table at 1704");
static_assert(sizeof(Pp97InitBlock) == DZ_INIT_BLOCK_SIZE, "Pp97Init is 1796 bytes");

// Reads entry i of the big-endian bar angle table.
inline int16_t PP97_BarAngle(uint32_t i) {
    const uint8_t *p = Pp97Init.barAngleTable + 2 * i;
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}

// The built-in texture name i (0..23) and pattern name i (0..47), NUL-terminated.
inline const char *PP97_TextureName(uint32_t i) {
    return kPp97BrushNames + Pp97Init.brushTables.textureNames[i];
}
inline const char *PP97_PatternName(uint32_t i) {
    return kPp97BrushNames + Pp97Init.brushTables.patternNames[i].nameOffset;
}
