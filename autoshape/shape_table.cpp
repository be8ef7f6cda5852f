// The index of the built-in shape definitions by shape type, and the readers that step through
// a definition: its header, its points and its angles.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"

int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc) {
    ShapeIndex &index = proc->state.shapeIndex;
    std::memset(&index, 0, sizeof index);
    // The index arithmetic is 16-bit: the table is shorter than 65536 words. Every record's
    // type word lies below 223 and its length word keeps the walk inside the table.
    uint16_t i = 0;
    while (FixedShapeTable[i] != kShapeTableEnd) {
        auto type = static_cast<uint16_t>(FixedShapeTable[i]);
        if (type < kShapeTypeCount) index.start[type] = i;
        i = static_cast<uint16_t>(i + static_cast<uint16_t>(FixedShapeTable[i + 1]) + 7);
    }
    return 0;
}

void AUTOUTIL_GetShapeHeader(ShapeHeader *header, uint32_t *cursor, uint32_t start) {
    const int16_t *w = FixedShapeTable + start;
    header->groupCount = static_cast<uint32_t>(w[2]);
    header->extraCount = static_cast<uint32_t>(w[3]);
    header->groupForm = static_cast<uint32_t>(w[4]);
    header->textRect = static_cast<uint16_t>(w[5]);
    *cursor = start + kShapeRecordHeaderWords;
}

void AUTOUTIL_GetPoint(AutoPoint *point, uint32_t *cursor, const DrawObject *object,
                       FilterProc *proc) {
    const Rect &a = object->anchor;
    // Anchors are normalised; the extents are taken in 64 bits and wrap as 32-bit values.
    auto width = static_cast<int32_t>(static_cast<int64_t>(a.right) - a.left);
    auto height = static_cast<int32_t>(static_cast<int64_t>(a.bottom) - a.top);
    point->x = AUTOUTIL_AdjustPoint(cursor, object, a.left, width, height, proc);
    point->y = AUTOUTIL_AdjustPoint(cursor, object, a.top, height, width, proc);
}

int32_t AUTOUTIL_GetAngle(uint32_t *cursor, const DrawObject *object, FilterProc * /*proc*/) {
    return AUTOUTIL_AdjustAngle(cursor, object);
}

uint32_t AUTOUTIL_ShapeRecordStart(uint32_t shapeType, const FilterProc *proc) {
    if (shapeType >= kShapeTypeCount) return 0;
    return proc->state.shapeIndex.start[shapeType];
}
