// The index of the built-in shape definitions by shape type.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"

int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc) {
    std::memset(&proc->state.shapeIndex, 0, sizeof proc->state.shapeIndex);
    return 0;
}
