// The exported constant data of the filter: the file types it reads (Pp97Id) and the block of
// constant names and tables read in place (Pp97Init).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dozud_iz97.h"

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
    uint8_t brushTables[914]; // zero fill, texture names, pattern names, pattern bitmaps
    uint8_t barAngleTable[30];      // 15 signed 16-bit big-endian angles, tenths of a degree
    int16_t cosineTable[91];        // floor(10000 cos(i degrees)), i = 0..90
    uint32_t squareRootTable[21];   // sqrt(500 i / 10000) in 1/10000, i = 0..20
    uint32_t endWords[2];
};

static_assert(offsetof(Pp97InitBlock, brushTables) == 578, "names end at byte 578");
static_assert(offsetof(Pp97InitBlock, barAngleTable) == 1492, "bar angle table at 1492");
static_assert(offsetof(Pp97InitBlock, cosineTable) == 1522, "cosine table at 1522");
static_assert(offsetof(Pp97InitBlock, squareRootTable) == 1704, "square root table at 1704");
static_assert(sizeof(Pp97InitBlock) == DZ_INIT_BLOCK_SIZE, "Pp97Init is 1796 bytes");

// Reads entry i of the big-endian bar angle table.
inline int16_t PP97_BarAngle(uint32_t i) {
    const uint8_t *p = Pp97Init.barAngleTable + 2 * i;
    return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
}
