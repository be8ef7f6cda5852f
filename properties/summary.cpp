// The summary and document summary property sets of the document.
#include "filter/filter_proc.h"
#include "properties/properties.h"

void PARSEUTIL_GetDocumentProperties(FilterProc * /*proc*/) {}
