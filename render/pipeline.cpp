// The object drawing pipeline: what happens to a shape when its container ends.
#include <initializer_list>

#include "filter/filter_proc.h"
#include "render/render.h"
#include "shapes/shapes.h"

void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc) {
    FilterState &st = proc->state;
    GroupStack *stack = DRAWUTIL_ActiveGroupStack(proc);
    if ((object->spFlags & kSpGroup) != 0 && stack->count != 0 && stack->count <= kGroupStackSlots) {
        GroupEntry &top = stack->entries[stack->count - 1];
        top.spid = object->spid;
        top.rotation = object->rotation;
        top.flipH = static_cast<uint16_t>(object->spFlags & kSpFlipH);
        top.flipV = static_cast<uint16_t>(object->spFlags & kSpFlipV);
    }

    if ((object->ownerId & kMasterIdBit) != 0) {
        // A master shape stays in its master's list, except a record that never met a shape
        // record, which the slide and title masters drop again.
        if (object->shapeType == 0 && object->isGroup == 0) {
            for (uint32_t m : {kMasterMain, kMasterTitle}) {
                if (object->ownerId != st.presentation.masters[m].id) continue;
                ListHeader &list = st.shapes.masterObjects[m];
                auto *last = list.count != 0 ? LIST_Items<DrawObject>(list) + (list.count - 1) : nullptr;
                if (last == object) {
                    DRAWUTIL_DestroyObject(last, proc);
                    --list.count;
                }
                break;
            }
        }
        return;
    }
    DRAWUTIL_DestroyObject(object, proc);
}
