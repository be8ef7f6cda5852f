// Document properties: the summary and document summary property sets, reported to the host
// at the start of the first section.
#pragma once

#include <cstdint>

struct FilterProc;

void PARSEUTIL_GetDocumentProperties(FilterProc *proc);
