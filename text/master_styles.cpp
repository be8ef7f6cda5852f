// The master text styles: one character and one paragraph style per text type and indent
// level, read from the master style records of the document's environment and main master.
#include <cstdlib>
#include <cstring>

#include "filter/filter.h"
#include "presentation/presentation.h"
#include "storage/storage.h"
#include "text/text.h"

namespace {

// The text type whose levels a master style record of a text type starts from.
uint32_t BaseTypeOf(uint32_t textType) {
    switch (textType) {
    case kTextTypeTitle: return kTextTypeTitle;
    case kTextTypeBody: return kTextTypeBody;
    case kTextTypeNotes: return kTextTypeOther;
    case 3: return kTextTypeBody;
    case kTextTypeCenterBody: return kTextTypeBody;
    case kTextTypeCenterTitle: return kTextTypeTitle;
    case 7: return kTextTypeBody;
    case kTextTypeQuarterBody: return kTextTypeBody;
    default: return kTextTypeOther;
    }
}

// Reads a level's tab stops (the count already read) into a new array the text state owns.
// The count is bounded by what the record holds.
void ReadTabStops(TextLevelStyle *level, uint32_t count, uint32_t recordEnd, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t position = IOLocalTell(reader);
    const uint32_t room = position < recordEnd ? (recordEnd - position) / 4 : 0;
    if (count > room) {
        SoReportError(DZ_REPORT_BAD_VALUE, proc);
        count = room;
    }
    if (count == 0) return;
    auto *stops = static_cast<TabStop *>(std::malloc(count * sizeof(TabStop)));
    ListHeader &blocks = proc->state.text.tabStopBlocks;
    void **slot = stops != nullptr ? LIST_Append<void *, LIST_ResizePointerList>(&blocks) : nullptr;
    if (slot == nullptr) {
        std::free(stops);
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        IOLocalSeek(reader, position + count * 4, DZ_SEEK_SET);
        return;
    }
    *slot = stops;
    for (uint32_t i = 0; i < count; ++i) {
        stops[i].position = IOGetWord(reader);
        stops[i].type = IOGetWord(reader);
    }
    level->tabStops = stops;
    level->tabStopCount = static_cast<uint16_t>(count);
}

void ReadParagraphFields(TextLevelStyle *level, uint32_t recordEnd, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t mask = IOGetLong(reader);
    if ((mask & kParaBulletFlags) != 0) level->bulletFlags = IOGetWord(reader);
    if ((mask & kParaBulletChar) != 0) level->bulletChar = IOGetWord(reader);
    if ((mask & kParaBulletFont) != 0) level->bulletFont = IOGetWord(reader);
    if ((mask & kParaBulletSize) != 0) level->bulletSize = IOGetWord(reader);
    if ((mask & kParaBulletColour) != 0) {
        const uint32_t colour = IOGetLong(reader);
        const bool ownColour = (level->bulletFlags & kBulletOwnColour) != 0 || level->bulletFlags == 0;
        level->bulletColour = ownColour ? colour : kNoBulletColour;
    }
    if ((mask & kParaAlignment) != 0) level->alignment = TEXT_ConvertAlignment(IOGetWord(reader));
    if ((mask & kParaLineSpacing) != 0) level->lineSpacing = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kParaSpaceBefore) != 0) level->spaceBefore = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kParaSpaceAfter) != 0) level->spaceAfter = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kParaLeftMargin) != 0) {
        level->ruler.leftMargin = IOGetWord(reader);
        level->ruler.leftMarginGiven = 1;
    }
    if ((mask & kParaIndent) != 0) {
        level->ruler.firstIndent = IOGetWord(reader);
        level->ruler.firstIndentGiven = 1;
    }
    // A level that gives no default tab size has the standard one, whatever it was seeded with.
    level->defaultTabSize = (mask & kParaDefaultTabSize) != 0 ? IOGetWord(reader) : kDefaultTabSize;
    if ((mask & kParaTabStops) != 0) ReadTabStops(level, IOGetWord(reader), recordEnd, proc);
    if ((mask & kParaFontAlignment) != 0) IOGetWord(reader);
    if ((mask & kParaWrapFlags) != 0) IOGetWord(reader); // one word for all three bits
    if ((mask & kParaTextDirection) != 0) IOGetWord(reader);
}

void ReadCharacterFields(FontStyle *font, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t fontCount = proc->state.text.fontCount;
    const uint32_t mask = IOGetLong(reader);
    if ((mask & kCharStyleBits) != 0) font->styleBits = IOGetWord(reader);
    if ((mask & kCharFont) != 0) {
        font->font = IOGetWord(reader);
        if (font->font >= fontCount) SoReportError(DZ_REPORT_BAD_VALUE, proc);
    }
    if ((mask & kCharEastAsianFont) != 0) {
        const uint16_t value = IOGetWord(reader);
        if (value != kNoFont) {
            if (value >= fontCount) SoReportError(DZ_REPORT_BAD_VALUE, proc);
            font->altFont = value;
            font->hasAltFont = 1;
        }
    }
    if ((mask & kCharAnsiFont) != 0) IOGetWord(reader);
    if ((mask & kCharSymbolFont) != 0) IOGetWord(reader);
    if ((mask & kCharSize) != 0) font->size = IOGetWord(reader);
    if ((mask & kCharColour) != 0) font->colour = IOGetLong(reader);
    if ((mask & kCharPosition) != 0) font->position = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kCharFurtherFont) != 0) IOGetWord(reader);
    if (font->colour == 0) font->colour = kSchemeColour0;
}

} // namespace

bool STYLEUTIL_IsDerivedStyle(uint32_t textType) {
    return textType >= kTextTypeCenterBody && textType <= kTextTypeQuarterBody;
}

uint32_t TEXT_ConvertAlignment(uint32_t fileAlignment) {
    switch (fileAlignment) {
    case 0: return 1; // left
    case 1: return 3; // centre
    case 2: return 2; // right
    case 3: return 4; // justify
    case 4:
    case 5: return 3; // the distributed alignments show centred
    default: return fileAlignment;
    }
}

void STYLE_CreateMaster(uint32_t length, uint32_t textType, uint32_t baseType, FilterProc *proc) {
    // The table holds nine text types: a record of another type has nowhere to go.
    if (textType >= kTextTypes || baseType >= kTextTypes || length < 2) return;
    TextState &ts = proc->state.text;
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t start = IOLocalTell(reader);
    const uint32_t recordEnd = length <= kPastEndOfStream - start ? start + length : kPastEndOfStream;
    const uint32_t levels = IOGetWord(reader);

    // Levels beyond the five the table keeps are not read.
    for (uint32_t n = 0; n < levels && n < kTextLevels; ++n) {
        // A level that would start at or past the record's end is not in the record.
        if (IOLocalTell(reader) >= recordEnd) break;
        if (STYLEUTIL_IsDerivedStyle(textType)) IOGetWord(reader); // its indent level
        FontStyle &font = ts.masterFonts[textType][n];
        TextLevelStyle &level = ts.masterLevels[textType][n];
        // A type starts each level from its base at the same level; a type that is its own
        // base starts each level above 0 from its own level before it.
        if (baseType != textType || n == 0) {
            font = ts.masterFonts[baseType][n];
            level = ts.masterLevels[baseType][n];
        } else {
            font = ts.masterFonts[textType][n - 1];
            level = ts.masterLevels[textType][n - 1];
        }
        level.level = static_cast<uint16_t>(n);
        ReadParagraphFields(&level, recordEnd, proc);
        ReadCharacterFields(&font, proc);
    }
}

void PARSER_PST_TX_MASTER_STYLE_ATOM(uint32_t length, uint32_t instance, FilterProc *proc) {
    // The other text's styles come from the document's environment, read before the master.
    if (instance == kTextTypeOther) return;
    ++proc->state.text.masterStyleRecords;
    STYLE_CreateMaster(length, instance, BaseTypeOf(instance), proc);
}

void STYLE_CreateEnvironmentMaster(uint32_t length, uint32_t textType, FilterProc *proc) {
    TextState &ts = proc->state.text;
    if (ts.seedRead != 0) return;
    ts.seedRead = 1;
    STYLE_CreateMaster(length, textType, textType, proc);
    if (textType >= kTextTypes) return;
    ts.seedType = textType;
    for (uint32_t n = 0; n < kTextLevels; ++n) {
        ts.seedFonts[n] = ts.masterFonts[textType][n];
        ts.seedLevels[n] = ts.masterLevels[textType][n];
    }
}

bool LIST_ResizeMasterStyleTableList(ListHeader *list) { return LIST_ResizeMastersOf<MasterStyleTable>(list); }

void STYLE_BeginMaster(bool fromMaster, uint32_t fromIndex, FilterProc *proc) {
    TextState &ts = proc->state.text;
    if (fromMaster && fromIndex < ts.masterStyles.count) {
        const MasterStyleTable &from = LIST_Items<MasterStyleTable>(ts.masterStyles)[fromIndex];
        std::memcpy(ts.masterFonts, from.fonts, sizeof ts.masterFonts);
        std::memcpy(ts.masterLevels, from.levels, sizeof ts.masterLevels);
        return;
    }
    // The tab stops of the levels cleared stay with the blocks that own them.
    std::memset(ts.masterFonts, 0, sizeof ts.masterFonts);
    std::memset(ts.masterLevels, 0, sizeof ts.masterLevels);
    if (ts.seedRead == 0 || ts.seedType >= kTextTypes) return;
    for (uint32_t n = 0; n < kTextLevels; ++n) {
        ts.masterFonts[ts.seedType][n] = ts.seedFonts[n];
        ts.masterLevels[ts.seedType][n] = ts.seedLevels[n];
    }
}

void STYLE_EndMaster(uint32_t index, bool mainMaster, uint32_t recordsBefore, FilterProc *proc) {
    TextState &ts = proc->state.text;
    if (index >= ts.masterStyles.count) return;
    MasterStyleTable &table = LIST_Items<MasterStyleTable>(ts.masterStyles)[index];
    std::memcpy(table.fonts, ts.masterFonts, sizeof table.fonts);
    std::memcpy(table.levels, ts.masterLevels, sizeof table.levels);
    table.ownStyles = mainMaster || ts.masterStyleRecords != recordsBefore ? 1 : 0;
}

namespace {

// The table of a master that owns its styles, or null.
const MasterStyleTable *OwnTable(uint32_t index, FilterProc *proc) {
    const ListHeader &tables = proc->state.text.masterStyles;
    if (index >= tables.count) return nullptr;
    const MasterStyleTable *table = LIST_Items<MasterStyleTable>(tables) + index;
    return table->ownStyles != 0 ? table : nullptr;
}

// The styles the page's master shows: its own; for a master without any, its own master's or
// the first main master's. A deck without masters has the table as the walk left it.
using FontRows = const FontStyle (*)[kTextLevels];
using LevelRows = const TextLevelStyle (*)[kTextLevels];

void CurrentTable(FontRows *fonts, LevelRows *levels, FilterProc *proc) {
    TextState &ts = proc->state.text;
    const MasterStyleTable *table = nullptr;
    uint32_t index;
    uint32_t other;
    if (PARSEUTIL_CurrentMasterIndex(&index, proc)) {
        table = OwnTable(index, proc);
        if (table == nullptr && PARSEUTIL_OwnMasterOf(index, &other, proc)) table = OwnTable(other, proc);
    }
    if (table == nullptr && PARSEUTIL_FirstMainMaster(&other, proc)) table = OwnTable(other, proc);
    if (table != nullptr) {
        *fonts = table->fonts;
        *levels = table->levels;
    } else {
        *fonts = ts.masterFonts;
        *levels = ts.masterLevels;
    }
}

} // namespace

TextLevelStyle STYLEUTIL_GetTextLevelStyle(uint32_t textType, uint32_t level, FilterProc *proc) {
    if (textType >= kTextTypes) textType = kTextTypeOther;
    if (level >= kTextLevels) level = kTextLevels - 1;
    FontRows fonts;
    LevelRows levels;
    CurrentTable(&fonts, &levels, proc);
    return levels[textType][level];
}

FontStyle STYLE_GetFontStyle(uint32_t textType, uint32_t level, FilterProc *proc) {
    if (textType >= kTextTypes) textType = kTextTypeOther;
    if (level >= kTextLevels) level = kTextLevels - 1;
    FontRows fonts;
    LevelRows levels;
    CurrentTable(&fonts, &levels, proc);
    return fonts[textType][level];
}

void TEXT_DestroyState(TextState *state, FilterProc *proc) {
    void **blocks = LIST_Items<void *>(state->tabStopBlocks);
    for (uint32_t i = 0; i < state->tabStopBlocks.count; ++i) std::free(blocks[i]);
    LIST_Release(&state->tabStopBlocks);
    LIST_Release(&state->paragraphRuns);
    LIST_Release(&state->characterRuns);
    LIST_Release(&state->masterStyles);
    std::memset(state->seedFonts, 0, sizeof state->seedFonts);
    std::memset(state->seedLevels, 0, sizeof state->seedLevels);
    state->seedRead = 0;
    state->masterStyleRecords = 0;
    LIST_DestroyHyperLinkList(&state->hyperlinks, proc);
    // Each fixed text is destroyed once: destroying clears the record it frees.
    for (uint32_t i = 0; i < kHeaderFooterItems; ++i) {
        STRING_Destroy(state->documentHeaderFooters[i].text);
        STRING_Destroy(state->slideHeaderFooters[i].text);
        STRING_Destroy(state->notesHeaderFooters[i].text);
    }
    // The master styles and the prompt go with the blocks; the document's font count and
    // settings stay until the next open clears the instance.
    std::memset(state->masterFonts, 0, sizeof state->masterFonts);
    std::memset(state->masterLevels, 0, sizeof state->masterLevels);
    std::memset(state->promptBuffer, 0, sizeof state->promptBuffer);
}
