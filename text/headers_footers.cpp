// Headers and footers: the settings of the document's and a slide's headers-and-footers
// containers, the test that tells whether a master's date, number or footer is shown, and
// the fields inside a text (not yet: no star character is taken for a field).
#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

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
            STRING &text = table[h.instance].text;
            STRING_Destroy(text);
            text = STRING_AssignFromWordStream(h.length, proc);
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

bool HF_IsAHeaderFooterOffset(DrawObject * /*object*/, uint32_t /*i*/, uint8_t /*fieldFlag*/,
                              FilterProc * /*proc*/) {
    return false;
}

void HF_Display(DrawObject * /*object*/, FilterProc * /*proc*/) {}
