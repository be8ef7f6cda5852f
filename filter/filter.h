// Host interface and filter driver: initialisation at open and the document walk. The output
// routines are called through filter/output.h.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"
#include "filter/filter_proc.h"
#include "filter/output.h"

void FILTERUTIL_Initialize(FilterInfoBlock *info, uint16_t fileType, FilterProc *proc);
int32_t FILTERUTIL_SetupDocumentInfo(FilterProc *proc);

