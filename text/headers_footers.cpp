// Headers and footers: the settings of the document's and a slide's headers-and-footers
// containers, the field records of a text, the output of a field's current value in place of
// its star character, and the test that tells whether a master's date, number or footer is
// shown.
#include "filter/filter.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

// The special character that stands for the current date, filled in by the host.
constexpr uint32_t kSpecialCurrentDate = 9;

void PARSER_PST_HEADERS_FOOTERS(const RecordHeader *header, FilterProc *proc) {
    FilterState &st = proc->state;
    HeaderFooterSetting *table = nullptr;
    if (header->instance == kHeadersFootersOfSlide) {
        table = st.text.slideHeaderFooters;
        st.save.useSlideHeaderFooter = 1;
    } else if (header->instance == kHeadersFootersOfDocument) {
        table = st.text.documentHeaderFooters;
        st.save.useSlideHeaderFooter = 0;
    } else {
        return;
    }
    st.text.headerFooterContainerRead = 1;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    // The children end with the container, and never beyond the stream.
    const uint32_t streamLength = reader != nullptr ? reader->streamLength : 0;
    uint64_t end = static_cast<uint64_t>(header->bodyOffset) + header->length;
    if (end > streamLength) end = streamLength;
    while (IODocumentTell(proc) < end) {
        const RecordHeader h = IOGetNextHeader(doc);
        if (h.type == kRtCString && h.instance < kHeaderFooterItems) {
            // The text is read no further than the container's end.
            const uint64_t bodyEnd = static_cast<uint64_t>(h.bodyOffset) + h.length;
            const uint32_t length = bodyEnd <= end ? h.length
                                    : end > h.bodyOffset ? static_cast<uint32_t>(end - h.bodyOffset)
                                                         : 0;
            STRING &text = table[h.instance].text;
            STRING_Destroy(text);
            text = STRING_AssignFromWordStream(length, proc);
        } else if (h.type == kRtHeadersFootersAtom && IORecordHolds(&h, kHeadersFootersAtomBytes)) {
            const uint16_t format = IOGetWord(reader);
            const uint16_t flags = IOGetWord(reader);
            HeaderFooterSetting &date = table[kHeaderFooterDate];
            date.enabled = (flags & kHfDateOn) != 0 ? 1 : 0;
            if ((flags & kHfAutoDate) != 0) {
                date.dateFormat = format;
                // A fixed date wins over an automatic one.
                if ((flags & kHfFixedDate) != 0) date.dateFormat = kHeaderFooterFixedDate;
            }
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
    field->position = IOGetLong(IODocumentReader(proc));
    field->type = type;
    if (type == kRtSlideNumberMCAtom) {
        object->headerFooterKind = kPlaceholderMasterSlideNumber;
        // A deck that says nothing of its headers and footers numbers the slides that ask.
        if (st.text.headerFooterContainerRead == 0) st.save.useSlideHeaderFooter = 1;
    }
}

const HeaderFooterSetting &HF_Locate(uint32_t item, FilterProc *proc) {
    TextState &text = proc->state.text;
    const uint32_t i = item < kHeaderFooterItems ? item : kHeaderFooterDate;
    return proc->state.save.useSlideHeaderFooter != 0 ? text.slideHeaderFooters[i]
                                                       : text.documentHeaderFooters[i];
}

bool HF_IsEnabledHeaderFooter(const DrawObject *object, FilterProc *proc) {
    FilterState &st = proc->state;
    // A title slide does not show them when the document says so.
    if (st.save.slideLayout == 0 && st.presentation.titlePlaceholderShown == 0) return false;
    // The kind of a field found in the object's text, else that of the master placeholder.
    const uint32_t kind = object->headerFooterKind != 0 ? object->headerFooterKind
                                                        : object->placeholderType;
    switch (kind) {
    case kPlaceholderMasterDate: return HF_Locate(kHeaderFooterDate, proc).enabled != 0;
    case kPlaceholderMasterSlideNumber: return HF_Locate(kHeaderFooterNumber, proc).enabled != 0;
    case kPlaceholderMasterFooter: return HF_Locate(kHeaderFooterFooter, proc).enabled != 0;
    default: return false;
    }
}

bool HF_IsAHeaderFooterOffset(DrawObject *object, uint32_t i, uint8_t fieldFlag, FilterProc * /*proc*/) {
    if (fieldFlag == 0 || object->headerFooters.count == 0) return false;
    const HeaderFooter *fields = LIST_Items<HeaderFooter>(object->headerFooters);
    for (uint32_t n = 0; n < object->headerFooters.count; ++n) {
        if (fields[n].position != i) continue;
        switch (fields[n].type) {
        case kRtDateTimeMCAtom: object->headerFooterKind = kPlaceholderMasterDate; break;
        case kRtSlideNumberMCAtom: object->headerFooterKind = kPlaceholderMasterSlideNumber; break;
        case kRtFooterMCAtom: object->headerFooterKind = kPlaceholderMasterFooter; break;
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

void HF_Display(DrawObject *object, FilterProc *proc) {
    FilterState &st = proc->state;
    switch (object->headerFooterKind) {
    case kPlaceholderMasterDate: {
        const HeaderFooterSetting &date = HF_Locate(kHeaderFooterDate, proc);
        if (date.enabled == 0) return;
        if (HF_IsAutoDateFooter(object, proc)) {
            SoSpecialChar(kSpecialCurrentDate, proc);
            SoBreak(DZ_BREAK_PARAGRAPH, 0, proc);
        } else {
            TEXT_DisplayStringUsingCurrentStyle(object, date.text.text, date.text.length, 0, 1, proc);
        }
        return;
    }
    case kPlaceholderMasterSlideNumber: {
        // Slide numbers count from the document's first number; the sum is taken in 32 bits.
        const uint32_t number = st.save.currentSlideIndex + st.presentation.firstSlideNumber;
        TEXT_DisplayNumber(object, static_cast<int32_t>(number), 0, proc);
        return;
    }
    case kPlaceholderMasterFooter: {
        const HeaderFooterSetting &footer = HF_Locate(kHeaderFooterFooter, proc);
        if (footer.enabled == 0) return;
        TEXT_DisplayStringUsingCurrentStyle(object, footer.text.text, footer.text.length, 0, 1, proc);
        return;
    }
    default: return;
    }
}
