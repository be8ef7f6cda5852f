// The object drawing pipeline: what happens to a shape when its container ends.
#include "filter/filter_proc.h"
#include "render/render.h"
#include "shapes/shapes.h"

void DRAW_DestroyObject(DrawObject *object, FilterProc *proc) { DRAWUTIL_DestroyObject(object, proc); }

void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc) {
    // Master shapes stay in their master's list; page shapes are released once drawn.
    if ((object->ownerId & kMasterIdBit) != 0 && object != &proc->state.pageBackground) return;
    DRAW_DestroyObject(object, proc);
}
