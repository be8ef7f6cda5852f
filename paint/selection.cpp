// The drawing state selected before each primitive of a shape: pen and line ends, background
// mode and brush, then the drawing mode.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"

void DRAWUTIL_SetPensBrushsAndMode(DrawObject *object, uint32_t shadeMode, uint32_t drawingMode,
                                   FilterProc *proc) {
    PEN_Create(object, proc);
    BRUSH_Create(object, shadeMode, drawingMode, proc);
    SoVectorRecordWord(DZ_VR_SELECTION_MARK, 1, proc);
    SoVectorSettingWord(DZ_VS_RASTER_MODE, drawingMode, proc);
}
