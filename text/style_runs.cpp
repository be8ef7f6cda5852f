// The style runs and ruler of a shape's text: the paragraph and character runs of its style
// record, read over the master styles, and the indents and tab stops of its ruler record.
#include <cstring>
#include <initializer_list>

#include "filter/filter.h"
#include "shapes/shapes.h"
#include "storage/storage.h"
#include "text/text.h"

namespace {

// Bytes a run needs before its fields: count and indent level (and the paragraph mask of a
// style record); count and character mask.
constexpr uint32_t kMasterParagraphRunBytes = 6;
constexpr uint32_t kParagraphRunBytes = 10;
constexpr uint32_t kCharacterRunBytes = 8;

// Empties a run list: its elements are cleared and its count is 0; the array is kept.
template <class T> void EmptyRuns(ListHeader *list) {
    if (list->items != nullptr) std::memset(list->items, 0, sizeof(T) * list->count);
    list->count = 0;
}

void CheckFont(uint32_t font, FilterProc *proc) {
    if (font >= proc->state.text.fontCount) SoReportError(DZ_REPORT_BAD_VALUE, proc);
}

} // namespace

void STYLE_ReadTextLineStyleAttributes(DrawObject *object, TextStyle *element, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    element->givenMask = 0;
    element->count = IOGetLong(reader);
    uint32_t level = IOGetWord(reader);
    const uint32_t mask = object->hasMasterTextProps != 0 ? 0 : IOGetLong(reader);
    // Indent levels past the fifth take the fifth level's styles.
    if (level >= kTextLevels) level = kTextLevels - 1;
    // A paragraph run starts from the master's level; it inherits nothing from the run before.
    element->levelStyle = STYLEUTIL_GetTextLevelStyle(object->textType, level, proc);
    element->levelStyle.level = static_cast<uint16_t>(level);
    TextLevelStyle &ls = element->levelStyle;
    if (mask == 0) return;

    if (mask == kParaBulletColourForm) {
        // The short form: bullet flags, bullet colour and space before, nothing else.
        ls.bulletFlags = IOGetWord(reader);
        const uint32_t colour = IOGetLong(reader);
        if (colour != 0) ls.bulletColour = colour;
        else ls.bulletColour = (ls.bulletFlags & kBulletOwnColour) != 0 ? kSchemeColour0 : kSchemeColour1;
        ls.spaceBefore = static_cast<int16_t>(IOGetWord(reader));
        element->givenMask = kGivenBulletColour;
        return;
    }

    if ((mask & kParaBulletFlags) != 0) ls.bulletFlags = IOGetWord(reader);
    if ((mask & kParaBulletChar) != 0) {
        ls.bulletChar = IOGetWord(reader);
        element->givenMask |= kGivenBulletChar;
    }
    if ((mask & kParaBulletFont) != 0) {
        const uint16_t font = IOGetWord(reader);
        ls.bulletFont = font == kNoFont ? 0 : font;
        element->givenMask |= kGivenBulletFont;
        if (font != kNoFont) CheckFont(font, proc);
    }
    if ((mask & kParaBulletSize) != 0) {
        ls.bulletSize = IOGetWord(reader);
        element->givenMask |= kGivenBulletSize;
    }
    if ((mask & kParaBulletColour) != 0) {
        const uint32_t colour = IOGetLong(reader);
        const bool ownColour = (ls.bulletFlags & kBulletOwnColour) != 0 || ls.bulletFlags == 0;
        ls.bulletColour = ownColour ? colour : kNoBulletColour;
        element->givenMask |= kGivenBulletColour;
    } else if ((mask & kParaBulletFlags) != 0) {
        ls.bulletColour = (ls.bulletFlags & kBulletOwnColour) != 0 ? kSchemeColour0 : kNoBulletColour;
    }
    if ((mask & kParaAlignment) != 0) {
        ls.alignment = TEXT_ConvertAlignment(IOGetWord(reader));
        element->givenMask |= kGivenAlignment;
    }
    if ((mask & kParaLineSpacing) != 0) ls.lineSpacing = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kParaSpaceBefore) != 0) ls.spaceBefore = static_cast<int16_t>(IOGetWord(reader));
    if ((mask & kParaSpaceAfter) != 0) ls.spaceAfter = static_cast<int16_t>(IOGetWord(reader));
    // The shape's own indents and tab stops come from its ruler record; these are passed over.
    if ((mask & kParaLeftMargin) != 0) IOGetWord(reader);
    if ((mask & kParaUnused) != 0) IOGetWord(reader);
    if ((mask & kParaIndent) != 0) IOGetWord(reader);
    if ((mask & kParaDefaultTabSize) != 0) IOGetWord(reader);
    if ((mask & kParaTabStops) != 0) {
        const uint32_t count = IOGetWord(reader);
        // A count the record cannot hold moves the stream past the record, which ends the runs.
        IOLocalSeek(reader, IOLocalTell(reader) + count * 4, DZ_SEEK_SET);
    }
    if ((mask & kParaFontAlignment) != 0) IOGetWord(reader);
    if ((mask & kParaWrapFlags) != 0) IOGetWord(reader);
    if ((mask & kParaTextDirection) != 0) IOGetWord(reader);
}

FontStyle STYLE_ReadFontAttributes(uint32_t left, FontStyle *element, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    FontStyle f = *element;
    f.count = IOGetLong(reader);
    if (f.count > left) SoReportError(DZ_REPORT_BAD_VALUE, proc);
    const uint32_t low = IOGetWord(reader);
    const uint32_t high = IOGetWord(reader);
    const uint32_t mask = low | (high << 16);
    if ((mask & kCharStyleBits) != 0) f.styleBits = IOGetWord(reader);
    if ((mask & kCharFont) != 0) {
        const uint16_t font = IOGetWord(reader);
        f.font = font == kNoFont ? 0 : font;
        f.givenMask |= kGivenFont;
        CheckFont(f.font, proc);
    }
    if ((mask & kCharEastAsianFont) != 0) {
        f.altFont = IOGetWord(reader);
        f.hasAltFont = 1;
    }
    for (const uint32_t bit : {kCharAnsiFont, kCharSymbolFont}) {
        if ((mask & bit) == 0) continue;
        const uint16_t font = IOGetWord(reader);
        if (font == kNoFont) continue;
        f.altFont = font;
        f.hasAltFont = 1;
        CheckFont(font, proc);
    }
    if ((mask & kCharSize) != 0) {
        f.size = IOGetWord(reader);
        f.givenMask |= kGivenSize;
    }
    if ((mask & kCharColour) != 0) {
        f.colour = IOGetLong(reader);
        f.givenMask |= kGivenColour;
    } else if (f.colour == 0) {
        f.colour = kSchemeColour1;
        f.givenMask |= kGivenColour;
    }
    if ((mask & kCharPosition) != 0) {
        f.position = static_cast<int16_t>(IOGetWord(reader));
        f.givenMask |= kGivenPosition;
    }
    if ((mask & kCharFurtherFont) != 0) IOGetWord(reader);
    return f;
}

void STYLE_ReadModifiedStyles(DrawObject *object, uint32_t n, uint32_t textLength,
                              FilterProc *proc) {
    const uint32_t noted = IODocumentTell(proc);
    if (object->hasWordArt != 0) return;
    TextState &ts = proc->state.text;
    ListHeader &paragraphs = ts.paragraphRuns;
    ListHeader &characters = ts.characterRuns;
    EmptyRuns<TextStyle>(&paragraphs);
    EmptyRuns<FontStyle>(&characters);
    if (object->styleAtomOffset == 0) return; // no style record: no runs

    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    IODocumentSeek(object->styleAtomOffset, proc);
    const RecordHeader h = IOGetNextHeader(doc);
    const RecordCursor record = IODocumentRecord(&h, proc);
    const bool masterRuns = object->hasMasterTextProps != 0;
    // The runs cover the text and its closing paragraph mark.
    const uint64_t target = static_cast<uint64_t>(n) + 1;

    // Paragraph runs. Every run is read from inside the record; a run of no characters ends
    // the list, as a record that ends before the text is covered does.
    uint64_t covered = 0;
    while (covered < target) {
        if (!IOCursorHolds(&record, masterRuns ? kMasterParagraphRunBytes : kParagraphRunBytes))
            break;
        TextStyle *run = LIST_Append<TextStyle, LIST_ResizeTextStyleList>(&paragraphs);
        if (run == nullptr) break;
        STYLE_ReadTextLineStyleAttributes(object, run, proc);
        const uint32_t count = run->count;
        covered += count;
        if (n == 0) run->count = textLength;
        if (count == 0) break;
    }

    // Character runs, each seeded from the master style of its paragraph's level.
    const TextStyle *runs = LIST_Items<TextStyle>(paragraphs);
    const uint32_t paragraphCount = paragraphs.count;
    covered = 0;
    uint32_t p = 0;
    int64_t leftInParagraph = paragraphCount != 0 && n != 0 ? runs[0].count : 0;
    for (uint32_t index = 0; covered < target; ++index) {
        // Under a master style record there is one character run per paragraph run.
        if (masterRuns ? index >= paragraphCount : !IOCursorHolds(&record, kCharacterRunBytes))
            break;
        FontStyle *run = LIST_Append<FontStyle, LIST_ResizeFontStyleList>(&characters);
        if (run == nullptr) break;
        const uint32_t level = paragraphCount != 0 ? runs[p].levelStyle.level : 0;
        *run = STYLE_GetFontStyle(object->textType, level, proc);
        if (masterRuns) {
            run->count = runs[p].count;
        } else {
            const uint64_t left = target - covered;
            *run = STYLE_ReadFontAttributes(left < 0xFFFFFFFFu ? static_cast<uint32_t>(left) : 0xFFFFFFFFu,
                                            run, proc);
        }
        const uint32_t count = run->count;
        covered += count;
        if (n == 0) run->count = textLength;
        leftInParagraph -= count;
        while (leftInParagraph <= 0 && p + 1 < paragraphCount) {
            ++p;
            leftInParagraph += runs[p].count;
        }
        if (count == 0) break;
    }
    IODocumentSeek(noted, proc);
}

void STYLE_ReadModifiedRuler(DrawObject *object, FilterProc *proc) {
    const uint32_t noted = IODocumentTell(proc);
    if (object->rulerAtomOffset == 0) return;
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    BufferedReader *reader = IODocumentReader(proc);
    IODocumentSeek(object->rulerAtomOffset, proc);
    const RecordHeader h = IOGetNextHeader(doc);
    RecordCursor record = IODocumentRecord(&h, proc);
    if (!IOEnterFrame(&record, 4)) {
        IODocumentSeek(noted, proc);
        return;
    }
    const uint32_t mask = IOGetLong(reader);
    if ((mask & kRulerDefaultTabSize) != 0)
        SoAttribute(DZ_ATTR_DEFAULT_TAB_SIZE, IOGetWord(reader), 0, 0, proc);

    SoTabStopRecord stop{};
    uint32_t count = 0;
    if ((mask & kRulerTabStops) != 0) count = IOGetWord(reader);
    const bool bracket = (mask & kRulerTabBracket) != 0;
    if (bracket) {
        SoAttribute(DZ_ATTR_TABS_BEGIN, 0, 0, 0, proc);
        // The tab stops are bounded by the record.
        const uint32_t room = IOCursorLeft(&record) / 4;
        if (count > room) count = room;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = IOGetWord(reader);
            const uint32_t type = IOGetWord(reader);
            switch (type) {
            case kTabStopCentre: stop.type = DZ_TAB_CENTRE; break;
            case kTabStopRight: stop.type = DZ_TAB_RIGHT; break;
            case kTabStopDecimal:
                stop.type = DZ_TAB_DECIMAL;
                stop.decimalChar = DZ_TAB_DECIMAL_CHAR;
                break;
            default: stop.type = DZ_TAB_LEFT; break;
            }
            stop.position = at;
            SoTabStop(&stop, proc);
        }
    }
    // Margins and indents, level by level. A level's left margin is also a left tab stop; the
    // first level's stands at the frame's left edge.
    for (uint32_t level = 0; level < kTextLevels; ++level) {
        if ((mask & (kRulerLeftMargin1 << level)) != 0) {
            const uint32_t margin = IOGetWord(reader);
            object->rulers[level].leftMargin = margin;
            object->rulers[level].leftMarginGiven = 1;
            stop.type = DZ_TAB_LEFT;
            stop.position = level == 0 ? 0 : margin;
            SoTabStop(&stop, proc);
        }
        if ((mask & (kRulerIndent1 << level)) != 0) {
            object->rulers[level].firstIndent = IOGetWord(reader);
            object->rulers[level].firstIndentGiven = 1;
        }
    }
    if (bracket) SoAttribute(DZ_ATTR_TABS_END, 0, 0, 0, proc);
    IODocumentSeek(noted, proc);
}

void STYLE_DestroyRuler(Ruler *ruler, FilterProc * /*proc*/) { std::memset(ruler, 0, sizeof *ruler); }

namespace {

// One entry of the PowerPoint 9 text properties, read from the stream within end; false when
// the entry runs past end or holds fields whose size is unknown, which ends the list.
bool ReadNumberingEntry(BufferedReader *reader, uint32_t end, ParagraphNumbering *entry,
                        FilterProc *proc) {
    auto room = [&](uint32_t bytes) { return IODocumentTell(proc) <= end && end - IODocumentTell(proc) >= bytes; };
    *entry = ParagraphNumbering{};
    if (!room(4)) return false;
    const uint32_t pf = IOGetLong(reader);
    if ((pf & ~(kPf9BulletBlip | kPf9BulletScheme | kPf9BulletHasScheme)) != 0) return false;
    if ((pf & kPf9BulletBlip) != 0) {
        if (!room(2)) return false;
        IOGetWord(reader);
    }
    uint16_t hasNumber = 0;
    if ((pf & kPf9BulletHasScheme) != 0) {
        if (!room(2)) return false;
        hasNumber = IOGetWord(reader);
    }
    if ((pf & kPf9BulletScheme) != 0) {
        if (!room(4)) return false;
        entry->scheme = IOGetWord(reader);
        entry->start = IOGetWord(reader);
        entry->numbered = hasNumber != 0 ? 1 : 0;
    }
    if (!room(4)) return false;
    const uint32_t cf = IOGetLong(reader);
    if ((cf & ~kCf9Pp10Ext) != 0) return false;
    if ((cf & kCf9Pp10Ext) != 0) {
        if (!room(4)) return false;
        IOGetLong(reader);
    }
    if (!room(4)) return false;
    const uint32_t si = IOGetLong(reader);
    constexpr uint32_t kWords = kSiSpell | kSiLanguage | kSiAltLanguage | kSiBidi;
    constexpr uint32_t kLongs = kSiPp10Ext | kSiSmartTag;
    if ((si & ~(kWords | kLongs)) != 0) return false;
    for (uint32_t bit : {kSiSpell, kSiLanguage, kSiAltLanguage, kSiPp10Ext, kSiBidi, kSiSmartTag}) {
        if ((si & bit) == 0) continue;
        const uint32_t bytes = (bit & kLongs) != 0 ? 4 : 2;
        if (!room(bytes)) return false;
        if (bytes == 4) IOGetLong(reader);
        else IOGetWord(reader);
    }
    return true;
}

} // namespace

void PARSER_PST_BINARY_TAG_DATA(DrawObject *object, const RecordHeader *header, FilterProc *proc) {
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t end = header->bodyOffset + header->length;
    if (end < header->bodyOffset) return;
    // The blob holds records; the PowerPoint 9 text properties are the ones read here.
    while (IODocumentTell(proc) < end && end - IODocumentTell(proc) >= kRecordHeaderBytes) {
        const RecordHeader h = IOGetNextHeader(doc);
        const uint32_t bodyEnd = h.bodyOffset + h.length;
        if (bodyEnd < h.bodyOffset || bodyEnd > end) return;
        if (h.type == kRtStyleTextProp9Atom) {
            object->numberingCount = 0;
            while (object->numberingCount < kParagraphNumberings && IODocumentTell(proc) < bodyEnd &&
                   ReadNumberingEntry(reader, bodyEnd, &object->numberings[object->numberingCount], proc))
                ++object->numberingCount;
        }
        IODocumentSeek(bodyEnd, proc);
    }
}
