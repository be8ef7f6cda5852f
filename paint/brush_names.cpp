// The built-in pattern and texture names of fills: a fill whose picture name is one of them is
// drawn with that pattern bitmap or texture.
#include "filter/filter_proc.h"
#include "filter/vsd_pp97.h"
#include "paint/paint.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A table name matches when each character of the name equals the table byte at its position,
// so a name that is the beginning of a table name matches it. The table name ends at its NUL:
// characters of the name beyond the table name match only NULs, as a name stored with its
// terminator (or padded with NULs) does.
bool NameMatches(const STRING &name, const char *tableName) {
    if (name.length == 0 || name.text == nullptr) return false;
    bool ended = false;
    for (uint32_t i = 0; i < name.length; ++i) {
        const uint8_t byte = ended ? 0 : static_cast<uint8_t>(tableName[i]);
        if (name.text[i] != byte) return false;
        if (byte == 0) ended = true;
    }
    return true;
}

} // namespace

uint32_t BRUSHUTIL_FindPattern(DrawObject *object, const STRING &name, FilterProc * /*proc*/) {
    for (uint32_t i = 0; i < kPatternNameCount; ++i) {
        if (!NameMatches(name, PP97_PatternName(i))) continue;
        object->fillKind = kFillPattern;
        object->fillBlip = Pp97Init.brushTables.patternNames[i].pattern;
        return i;
    }
    return kPatternNameCount;
}

uint32_t BRUSHUTIL_FindTexture(DrawObject *object, const STRING &name) {
    for (uint32_t i = 0; i < kTextureNameCount; ++i) {
        if (!NameMatches(name, PP97_TextureName(i))) continue;
        object->fillKind = kFillTexture;
        return i;
    }
    return kTextureNameCount;
}
