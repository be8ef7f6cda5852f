// The reader of a built-in shape definition record's header.
#include "autoshape/shape_table.h"

void AUTOUTIL_GetShapeHeader(ShapeHeader *header, uint32_t *cursor, uint32_t start) {
    const int16_t *w = FixedShapeTable + start;
    header->groupCount = static_cast<uint32_t>(w[2]);
    header->extraCount = static_cast<uint32_t>(w[3]);
    header->groupForm = static_cast<uint32_t>(w[4]);
    header->textRect = static_cast<uint16_t>(w[5]);
    *cursor = start + kShapeRecordHeaderWords;
}
