// The master text styles: one character and one paragraph style per text type and level. Not
// yet read: both handlers leave the stream and the instance as they are.
#include "filter/filter_proc.h"
#include "text/text.h"

void STYLE_CreateMaster(uint32_t /*length*/, uint32_t /*instance*/, uint32_t /*textType*/,
                        FilterProc * /*proc*/) {}

void PARSER_PST_TX_MASTER_STYLE_ATOM(uint32_t /*length*/, uint32_t /*instance*/,
                                     FilterProc * /*proc*/) {}
