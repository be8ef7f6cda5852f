// Headers and footers: the settings of the document's, the notes pages' and a page's own
// headers-and-footers containers, the field records of a text, the output of a field's
// current value in place of its star character (with the language of the text at the field),
// and the test that tells whether a master's date, number, footer or header is shown.
#include "filter/filter.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A text's language where the text names none.
uint16_t FallbackLanguage(FilterProc *proc) {
    const uint16_t language = proc->state.text.defaultLanguage;
    return language != 0 ? language : kLanguageUsEnglish;
}

// Reads the values of one special info exception (the stream at its mask) that end before
// end; gives the language when the exception has one. False when the exception runs past end.
bool ReadSpecialInfo(BufferedReader *reader, uint64_t end, uint16_t *language, FilterProc *proc) {
    auto holds = [&](uint32_t bytes) {
        return static_cast<uint64_t>(IODocumentTell(proc)) + bytes <= end;
    };
    if (!holds(4)) return false;
    const uint32_t mask = IOGetLong(reader);
    *language = 0;
    // The values in the order they are stored: spelling, language, alternate language, bidi,
    // the later versions' run id, smart tags.
    if ((mask & kSpecialInfoSpelling) != 0) {
        if (!holds(2)) return false;
        IOGetWord(reader);
    }
    if ((mask & kSpecialInfoLanguage) != 0) {
        if (!holds(2)) return false;
        *language = IOGetWord(reader);
    }
    const uint32_t later = ((mask & kSpecialInfoAltLanguage) != 0 ? 2 : 0) +
                           ((mask & kSpecialInfoBidi) != 0 ? 2 : 0) +
                           ((mask & kSpecialInfoPp10Ext) != 0 ? 4 : 0);
    if (!holds(later)) return false;
    IODocumentSeek(IODocumentTell(proc) + later, proc);
    if ((mask & kSpecialInfoSmartTags) != 0) {
        if (!holds(4)) return false;
        const uint32_t tags = IOGetLong(reader);
        const uint64_t bytes = static_cast<uint64_t>(tags) * 4;
        if (static_cast<uint64_t>(IODocumentTell(proc)) + bytes > end) return false;
        IODocumentSeek(static_cast<uint32_t>(IODocumentTell(proc) + bytes), proc);
    }
    return true;
}

// The end of a record's body, never beyond the document stream.
uint64_t BodyEnd(const RecordHeader &h, FilterProc *proc) {
    const BufferedReader *reader = IODocumentReader(proc);
    const uint64_t streamLength = reader != nullptr ? reader->streamLength : 0;
    const uint64_t end = static_cast<uint64_t>(h.bodyOffset) + h.length;
    return end < streamLength ? end : streamLength;
}

// Outputs the current date: the format and language for the host, then the date itself.
void DisplayCurrentDate(uint32_t format, uint16_t language, FilterProc *proc) {
    SoAttribute(DZ_ATTR_DATE_FORMAT, format, language, 0, proc);
    SoSpecialChar(DZ_SPECIAL_CURRENT_DATE, proc);
}

} // namespace

void PARSER_PST_TEXT_SPECIAL_INFO_DEFAULT_ATOM(const RecordHeader *header, FilterProc *proc) {
    uint16_t language = 0;
    if (ReadSpecialInfo(IODocumentReader(proc), BodyEnd(*header, proc), &language, proc) && language != 0)
        proc->state.text.defaultLanguage = language;
}

uint16_t TEXT_LanguageAt(const DrawObject *object, uint32_t i, FilterProc *proc) {
    const uint16_t fallback = FallbackLanguage(proc);
    if (object->specialInfoAtomOffset == 0) return fallback;
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    if (reader == nullptr) return fallback;
    const uint32_t noted = IODocumentTell(proc);
    IODocumentSeek(object->specialInfoAtomOffset, proc);
    const RecordHeader h = IOGetNextHeader(doc);
    uint16_t language = fallback;
    if (h.type == kRtTextSpecialInfoAtom) {
        const uint64_t end = BodyEnd(h, proc);
        uint64_t first = 0; // the first character of the run
        while (static_cast<uint64_t>(IODocumentTell(proc)) + 4 <= end) {
            const uint32_t count = IOGetLong(reader);
            uint16_t runLanguage = 0;
            if (!ReadSpecialInfo(reader, end, &runLanguage, proc)) break;
            if (i < first + count) {
                if (runLanguage != 0) language = runLanguage;
                break;
            }
            first += count;
        }
    }
    IODocumentSeek(noted, proc);
    return language;
}

void PARSER_PST_HEADERS_FOOTERS(const RecordHeader *header, FilterProc *proc) {
    FilterState &st = proc->state;
    HeaderFooterSetting *table = nullptr;
    if (header->instance == kHeadersFootersOfSlide) {
        table = st.text.slideHeaderFooters;
        st.save.useSlideHeaderFooter = 1;
    } else if (header->instance == kHeadersFootersOfDocument) {
        table = st.text.documentHeaderFooters;
        st.save.useSlideHeaderFooter = 0;
    } else if (header->instance == kHeadersFootersOfNotes) {
        table = st.text.notesHeaderFooters;
        st.text.notesHeaderFootersRead = 1;
    } else {
        return;
    }
    if (table != st.text.notesHeaderFooters) st.text.headerFooterContainerRead = 1;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    // The children end with the container, and never beyond the stream.
    RecordCursor container = IOEnterRecord(reader, header);
    IOCursorWithinStream(&container);
    while (IOCursorInside(&container)) {
        const RecordHeader h = IOGetNextHeader(doc);
        RecordCursor child = IOEnterChild(&container, &h);
        if (h.type == kRtCString && h.instance < kHeaderFooterItems) {
            // The text is read no further than the container's end.
            STRING &text = table[h.instance].text;
            STRING_Destroy(text);
            text = STRING_AssignFromWordStream(IOCursorSize(&child), proc);
        } else if (h.type == kRtHeadersFootersAtom && IOEnterFrame(&child, kHeadersFootersAtomBytes)) {
            const uint16_t format = IOCursorWord(&child);
            const uint16_t flags = IOCursorWord(&child);
            HeaderFooterSetting &date = table[kHeaderFooterDate];
            date.enabled = (flags & kHfDateOn) != 0 ? 1 : 0;
            // A fixed date wins whenever it is set, with or without the automatic flag (decks
            // with a fixed date often leave that flag clear); otherwise the date is automatic
            // in the format read.
            date.dateFormat = (flags & kHfFixedDate) != 0 ? kHeaderFooterFixedDate : format;
            table[kHeaderFooterNumber].enabled = (flags & kHfSlideNumberOn) != 0 ? 1 : 0;
            table[kHeaderFooterHeader].enabled = (flags & kHfHeaderOn) != 0 ? 1 : 0;
            table[kHeaderFooterFooter].enabled = (flags & kHfFooterOn) != 0 ? 1 : 0;
        }
        IOSkipRecord(doc, &h);
    }
}

void PARSER_HEADERS_AND_FOOTERS_ATOMS(DrawObject *object, uint16_t type, FilterProc *proc) {
    FilterState &st = proc->state;
    HeaderFooter *field = LIST_Append<HeaderFooter, LIST_ResizeHeaderFooterList>(&object->headerFooters);
    if (field == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return;
    }
    BufferedReader *reader = IODocumentReader(proc);
    field->position = IOGetLong(reader);
    field->type = type;
    field->dateFormat = type == kRtDateTimeMCAtom ? IOGetByte(reader) : kDateFormatShortDate;
    if (type == kRtSlideNumberMCAtom) {
        object->headerFooterKind = kPlaceholderMasterSlideNumber;
        // A deck that says nothing of its headers and footers numbers the slides that ask.
        if (st.text.headerFooterContainerRead == 0) st.save.useSlideHeaderFooter = 1;
    }
}

const HeaderFooterSetting &HF_Locate(uint32_t item, FilterProc *proc) {
    TextState &text = proc->state.text;
    const uint32_t i = item < kHeaderFooterItems ? item : kHeaderFooterDate;
    if (proc->state.save.useSlideHeaderFooter != 0) return text.slideHeaderFooters[i];
    // A notes page without settings of its own shows the document's notes settings; a deck
    // that has none shows its slide settings there too.
    if (proc->state.save.pageKind == kRtNotes && text.notesHeaderFootersRead != 0)
        return text.notesHeaderFooters[i];
    return text.documentHeaderFooters[i];
}

bool HF_IsEnabledHeaderFooter(const DrawObject *object, FilterProc *proc) {
    FilterState &st = proc->state;
    // A title slide does not show them when the document says so; the layout is a slide's.
    if (st.save.pageKind == kRtSlide && st.save.slideLayout == 0 &&
        st.presentation.titlePlaceholderShown == 0)
        return false;
    // The kind of a field found in the object's text, else that of the master placeholder.
    const uint32_t kind = object->headerFooterKind != 0 ? object->headerFooterKind
                                                        : object->placeholderType;
    switch (kind) {
    case kPlaceholderMasterDate: return HF_Locate(kHeaderFooterDate, proc).enabled != 0;
    case kPlaceholderMasterSlideNumber: return HF_Locate(kHeaderFooterNumber, proc).enabled != 0;
    case kPlaceholderMasterFooter: return HF_Locate(kHeaderFooterFooter, proc).enabled != 0;
    case kPlaceholderMasterHeader: return HF_Locate(kHeaderFooterHeader, proc).enabled != 0;
    default: return false;
    }
}

bool HF_IsAHeaderFooterOffset(DrawObject *object, uint32_t i, uint8_t fieldFlag, FilterProc * /*proc*/) {
    if (fieldFlag == 0 || object->headerFooters.count == 0) return false;
    const HeaderFooter *fields = LIST_Items<HeaderFooter>(object->headerFooters);
    for (uint32_t n = 0; n < object->headerFooters.count; ++n) {
        if (fields[n].position != i) continue;
        object->ownDateField = 0;
        switch (fields[n].type) {
        case kRtDateTimeMCAtom:
            object->headerFooterKind = kPlaceholderMasterDate;
            // Outside a date placeholder the field is the author's own: it shows the current
            // date in its own format whatever the settings say.
            if (object->placeholderType != kPlaceholderMasterDate)
                object->ownDateField = static_cast<uint8_t>(fields[n].dateFormat + 1);
            break;
        case kRtSlideNumberMCAtom: object->headerFooterKind = kPlaceholderMasterSlideNumber; break;
        case kRtFooterMCAtom: object->headerFooterKind = kPlaceholderMasterFooter; break;
        case kRtHeaderMCAtom: object->headerFooterKind = kPlaceholderMasterHeader; break;
        default: break; // a generic date keeps the kind of its placeholder
        }
        return true;
    }
    return false;
}

bool HF_IsAutoDateFooter(const DrawObject *object, FilterProc *proc) {
    if (object->headerFooterKind != kPlaceholderMasterDate) return false;
    const HeaderFooterSetting &date = HF_Locate(kHeaderFooterDate, proc);
    return date.enabled != 0 && date.dateFormat != kHeaderFooterFixedDate;
}

void HF_Display(DrawObject *object, uint32_t i, FilterProc *proc) {
    FilterState &st = proc->state;
    switch (object->headerFooterKind) {
    case kPlaceholderMasterDate: {
        if (object->ownDateField != 0) {
            // Inside the author's paragraph: no break follows.
            DisplayCurrentDate(object->ownDateField - 1u, TEXT_LanguageAt(object, i, proc), proc);
            return;
        }
        const HeaderFooterSetting &date = HF_Locate(kHeaderFooterDate, proc);
        if (date.enabled == 0) return;
        if (HF_IsAutoDateFooter(object, proc)) {
            DisplayCurrentDate(date.dateFormat, TEXT_LanguageAt(object, i, proc), proc);
            SoBreak(DZ_BREAK_PARAGRAPH, 0, proc);
        } else {
            TEXT_DisplayStringUsingCurrentStyle(object, date.text.text, date.text.length, 0, 1, proc);
        }
        return;
    }
    case kPlaceholderMasterSlideNumber: {
        // Slide numbers count from the document's first number; the sum is taken in 32 bits.
        const uint32_t number = SLIDEUTIL_PageNumberIndex(proc) + st.presentation.firstSlideNumber;
        TEXT_DisplayNumber(object, static_cast<int32_t>(number), 0, proc);
        return;
    }
    case kPlaceholderMasterFooter: {
        const HeaderFooterSetting &footer = HF_Locate(kHeaderFooterFooter, proc);
        if (footer.enabled == 0) return;
        TEXT_DisplayStringUsingCurrentStyle(object, footer.text.text, footer.text.length, 0, 1, proc);
        return;
    }
    case kPlaceholderMasterHeader: {
        // The header's text is kept in the slide-number entry; the header entry says whether
        // it is shown.
        if (HF_Locate(kHeaderFooterHeader, proc).enabled == 0) return;
        const STRING &text = HF_Locate(kHeaderFooterNumber, proc).text;
        TEXT_DisplayStringUsingCurrentStyle(object, text.text, text.length, 0, 1, proc);
        return;
    }
    default: return;
    }
}
