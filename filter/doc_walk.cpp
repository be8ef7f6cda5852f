// The document walk: one pass over the Document container at the first section, reporting
// the document's properties, character set and font table, and handing every document-level
// record to its handler (the slide table and masters among them).
#include <cstring>

#include "filter/filter.h"
#include "presentation/presentation.h"
#include "properties/properties.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// What the walk carries from record to record.
struct WalkState {
    int64_t budget;      // bytes of the Document container still to walk
    bool done;
    int32_t currentSlide; // slide-table index of the last SlidePersistAtom's entry, or -1
    OutlineTextEntry *currentText; // the outline text of the last TextHeaderAtom, or none
    uint32_t textMasterLength;
    uint32_t textMasterInstance;
    uint32_t textMasterBodyOffset;
};

void Dispatch(WalkState &ws, const RecordHeader &h, FilterProc *proc) {
    FilterState &st = proc->state;
    RecordCursor record = IODocumentRecord(&h, proc);
    switch (h.type) {
    case kRtDocument: ws.budget = h.length; break;
    case kRtDocumentAtom:
        // A second DocumentAtom releases the slide entries, and their texts with them.
        ws.currentText = nullptr;
        PARSER_PST_DOCUMENT_ATOM(&record, proc);
        break;
    case kRtEndDocumentAtom: ws.done = true; break;
    case kRtSlidePersistAtom: {
        // The texts that follow belong to this page: none is current until its first header.
        ws.currentText = nullptr;
        // A SlidePersistAtom too short for its layout names no page.
        if (!IOCheckFrame(&record, kSlidePersistAtomBytes, proc)) break;
        SlideTableEntry *entry = PARSER_PST_SLIDE_PERSIST_ATOM(
            ws.textMasterLength, ws.textMasterInstance, ws.textMasterBodyOffset, proc);
        ws.currentSlide =
            entry != nullptr ? static_cast<int32_t>(entry - LIST_Items<SlideTableEntry>(st.presentation.slideTable))
                             : -1;
        break;
    }
    case kRtViewInfoAtom: PARSER_PST_VIEW_INFO_ATOM(proc); break;
    case kRtTextMasterStyleAtom:
        ws.textMasterLength = h.length;
        ws.textMasterInstance = h.instance;
        ws.textMasterBodyOffset = h.bodyOffset;
        break;
    case kRtFontEntityAtom:
        if (IOCheckFrame(&record, kFontEntityAtomBytes, proc)) PARSER_PST_FONT_ENTITY_ATOM(proc);
        break;
    case kRtTextHeaderAtom:
        ws.currentText = nullptr;
        if (ws.currentSlide >= 0 && IOCheckFrame(&record, kTextHeaderAtomBytes, proc))
            ws.currentText = PARSER_Doc_PST_TEXT_HEADER_ATOM(
                SLIDEUTIL_Entry(static_cast<uint32_t>(ws.currentSlide), proc), proc);
        break;
    case kRtTextCharsAtom: PARSER_Doc_PST_TEXT_CHARS_ATOM(ws.currentText, h.length, proc); break;
    case kRtTextBytesAtom: PARSER_Doc_PST_TEXT_BYTES_ATOM(ws.currentText, h.length, proc); break;
    case kRtStyleTextPropAtom:
    case kRtMasterTextPropAtom: PARSER_Doc_PST_TEXT_PROP_ATOM(ws.currentText, &h, proc); break;
    case kRtTextSpecialInfoAtom:
        if (ws.currentText != nullptr) ws.currentText->specialInfoAtomOffset = IOHeaderOffset(&h);
        break;
    case kRtTextSpecialInfoDefaultAtom: PARSER_PST_TEXT_SPECIAL_INFO_DEFAULT_ATOM(&h, proc); break;
    case kRtSlideNumberMCAtom:
        if (ws.currentText != nullptr && IOCheckFrame(&record, kSlideNumberMCAtomBytes, proc))
            PARSER_Doc_PST_SLIDE_NUMBER_MC_ATOM(ws.currentText, proc);
        break;
    case kRtExHyperlink: PARSER_EX_HYPERLINK(&record, proc); break;
    case kRtInteractiveInfoAtom:
        if (ws.currentText != nullptr && IOCheckFrame(&record, kInteractiveInfoAtomBytes, proc))
            PARSEUTIL_SetupDocHyperLink(ws.currentText, proc);
        break;
    case kRtTxInteractiveInfoAtom:
        if (ws.currentText != nullptr && IOCheckFrame(&record, kTxInteractiveInfoAtomBytes, proc))
            PARSEUTIL_SetHyperLinkRange(&ws.currentText->hyperlinks, proc);
        break;
    case kRtLineBreaking:
        if (IOCheckFrame(&record, kLineBreakingBytes, proc)) st.text.lineBreaking = IOCursorLong(&record);
        break;
    case kRtShapeProperties:
    case kRtShapeProperties2:
        // The drawing group's property table: the document's default shape properties.
        PARSER_ESCHER_OPT(&h, &st.shapes.documentDefault, proc);
        break;
    case kRtHeadersFooters: PARSER_PST_HEADERS_FOOTERS(&h, proc); break;
    case kRtBlipStoreEntry:
        // A blip store entry too short for its layout registers no picture, but keeps its
        // place in the numbering of the store.
        if (IOCheckFrame(&record, kBlipStoreEntryBytes, proc)) {
            PARSER_ESCHER_BSE(proc);
        } else if (LIST_Append<PicEntry, LIST_ResizePicEntryList>(&st.render.pictures) == nullptr) {
            SoReportError(DZ_REPORT_EXHAUSTED, proc);
        }
        break;
    default: break; // containers are entered by the step
    }
}

} // namespace

int32_t FILTERUTIL_SetupDocumentInfo(FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    const uint32_t slideIndex = st.save.currentSlideIndex;

    PARSEUTIL_GetDocumentProperties(proc);
    SoTextCharSet(DZ_CHARSET_UNICODE, proc);
    LIST_ResizeSlideTableEntryList(&st.presentation.slideTable);
    SoFontTableOpen(proc);

    IOSeekToDOCUMENT(proc);
    WalkState ws{};
    ws.budget = 1;
    ws.currentSlide = -1;
    const uint32_t streamLength = doc->reader != nullptr ? doc->reader->streamLength : 0;
    while (!ws.done) {
        // The walk is bounded by the Document container's length, and never reads on past the
        // end of the stream, where every header would be another 8 bytes of 0xFF.
        if (ws.budget <= 0 || IODocumentTell(proc) >= streamLength) break;
        const RecordHeader h = IOGetNextHeader(doc);
        Dispatch(ws, h, proc);
        ws.budget -= h.version == kContainerVersion ? 8 : 8 + static_cast<int64_t>(h.length);
        IOGotoNextHeader(doc, &h);
    }

    SoFontTableClose(proc);
    SLIDEUTIL_TakeNotesMaster(proc);
    SLIDEUTIL_DefaultSlideRect(proc);
    SLIDEUTIL_TieNotesToSlides(proc);
    st.save.currentSlideIndex = slideIndex;
    if (st.presentation.slideTable.count == 0) st.presentation.noSlides = 1;
    return 0;
}
