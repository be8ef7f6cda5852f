// The index of the built-in shape definitions by shape type, kept in the instance, and the
// readers that step through a definition's points and angles against a shape's anchor.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "shapes/shapes.h"

int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc) {
    ShapeIndex &index = proc->state.autoshape.shapeIndex;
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
    return proc->state.autoshape.shapeIndex.start[shapeType];
}
