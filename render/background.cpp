// Page backgrounds and the master shapes drawn behind a page.
#include "filter/filter_proc.h"
#include "render/render.h"
#include "shapes/shapes.h"

void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t /*start*/, uint32_t /*end*/,
                                 FilterProc *proc) {
    object->anchor = proc->state.presentation.slideRect;
}

int32_t DRAW_BackgroundShape(FilterProc *proc) {
    FilterState &st = proc->state;
    st.save.backgroundDrawn = 1;
    st.save.masterObjectsDrawn = st.save.masterObjectsToDraw;
    return 0;
}
