// The font table: each FontEntityAtom of the document declares one font to the host.
#include "filter/filter.h"
#include "storage/storage.h"
#include "text/text.h"

void PARSER_PST_FONT_ENTITY_ATOM(FilterProc *proc) {
    // Up to 30 code units of the face name, stopping after the first 0 unit.
    uint16_t name[31];
    uint32_t length = 0;
    BufferedReader *reader = IODocumentReader(proc);
    while (length < 30) {
        uint16_t unit = IOGetWord(reader);
        if (unit == 0) break;
        name[length++] = unit;
    }
    name[length] = 0;
    uint32_t index = proc->state.text.fontCount++;
    SoFontDeclare(index, 1, name, length, DZ_CHARSET_UNICODE, proc);
}
