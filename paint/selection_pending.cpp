// Stand-ins for the pen and brush selection until the pen and brush writers land: they select
// nothing, so shapes are drawn with the host's current pen and brush.
#include "paint/paint.h"

void PEN_Create(DrawObject * /*object*/, FilterProc * /*proc*/) {}

void DRAWUTIL_SetPensBrushsAndMode(DrawObject * /*object*/, uint32_t /*shadeMode*/,
                                   uint32_t /*drawingMode*/, FilterProc * /*proc*/) {}
