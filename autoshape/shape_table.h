// The built-in shape definition table: its records, the codes of their words, and the reader
// of a record's header.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"

// The built-in definitions, one record per shape type, ending with the word 223.
extern const int16_t *const FixedShapeTable;
extern const uint32_t FixedShapeTableWords;

constexpr int16_t kShapeTableEnd = 223;

// Header words of a definition record, and the data word codes.
constexpr uint32_t kShapeRecordHeaderWords = 6;
constexpr uint16_t kGroupNoOutline = 0x1000;
constexpr uint16_t kGroupObjectCountMask = 0x00FF;

// Object codes of a definition: the point-list kinds 1 to 3 (polyline, polygon, Bezier chain),
// or the code of the drawing record the object becomes.
constexpr int16_t kObjPolyline = 1;
constexpr int16_t kObjPolygon = 2;
constexpr int16_t kObjBezier = 3;
constexpr int16_t kObjArcPoints = DZ_VR_ARC_POINTS;
constexpr int16_t kObjEllipse = DZ_VR_ELLIPSE;
constexpr int16_t kObjLine = DZ_VR_LINE;
constexpr int16_t kObjPiePoints = DZ_VR_PIE_POINTS;
constexpr int16_t kObjRectangle = DZ_VR_RECTANGLE;
constexpr int16_t kObjArcAngles = DZ_VR_ARC_ANGLES;
constexpr int16_t kObjArcAngles2 = DZ_VR_ARC_ANGLES_2;
constexpr int16_t kObjSinglePoint = DZ_VR_POINT;
constexpr int16_t kObjArcAnglesClockwise = DZ_VR_ARC_ANGLES_CW;
constexpr int16_t kObjThreePointArc = DZ_VR_ARC_THREE_POINTS;
constexpr int16_t kObjCentredEllipse = DZ_VR_ELLIPSE_CENTRE;
constexpr int16_t kObjFivePoints = DZ_VR_FIVE_POINTS;
constexpr int16_t kObjNone = -1;

// Bits of a coordinate term's flags word.
constexpr uint16_t kTermAdjustMask = 0x000F;
constexpr uint16_t kTermFromNear = 0x0010;
constexpr uint16_t kTermFromFar = 0x0020;
constexpr uint16_t kTermScale43200 = 0x0040;
constexpr uint16_t kTermSmallerSide = 0x0080;
constexpr uint16_t kTermOffset = 0x0100;
constexpr uint16_t kTermOperand = 0x0200;
constexpr uint16_t kTermPercent = 0x0400;
constexpr uint16_t kTermFullOffset = 0x0800;
constexpr uint16_t kTermScale10800 = 0x1000;
constexpr uint16_t kTermComplement = 0x2000;
constexpr uint16_t kTermScaleOperand = 0x4000;
constexpr uint16_t kTermSpecial = 0x8000;

// Default positions outside the box: 54 master units before the near edge, past the far edge.
constexpr int16_t kTermBeforeNear = -1024;
constexpr int16_t kTermPastFar = 1025;

// One start word per shape type 0..222 into the shape definition table.
constexpr uint32_t kShapeTypeCount = 223;
struct ShapeIndex {
    uint32_t start[kShapeTypeCount];
};

// Words 2..5 of a definition record.
struct ShapeHeader {
    uint32_t groupCount;
    uint32_t extraCount;
    uint32_t groupForm; // 1: flags word per group; 2: flags and shade words
    uint16_t textRect;  // 1: the data ends with a text rectangle
};

struct AutoPoint {
    int32_t x;
    int32_t y;
};

// Copies the header of the record at start and sets the cursor on its first data word.
void AUTOUTIL_GetShapeHeader(ShapeHeader *header, uint32_t *cursor, uint32_t start);
