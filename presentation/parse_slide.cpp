// The slide parse driver: walks the records of one page container (slide, notes page or
// master) and hands each to its handler, finalising each shape when the stream passes the end
// of its container, and polling the host after every record.
#include <cstring>

#include "filter/filter.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

struct ParseState {
    DrawObject &working; // the record of the shapes of slides and notes pages
    DrawObject *current; // the record the shape's records are written to, or none
    uint32_t pageId;
};

// The frame check of the fixed-layout records of a shape: a record too short for its layout is
// reported and not handed on.
bool FrameHeld(const RecordHeader &h, RecordCursor *record, FilterProc *proc) {
    switch (h.type) {
    case kRtTextHeaderAtom: return IOCheckFrame(record, kTextHeaderAtomBytes, proc);
    case kRtOutlineTextRefAtom: return IOCheckFrame(record, kOutlineTextRefAtomBytes, proc);
    case kRtOEPlaceholderAtom: return IOCheckFrame(record, kPlaceholderAtomBytes, proc);
    case kRtShapeAtom: return IOCheckFrame(record, kShapeAtomBytes, proc);
    case kRtChildAnchor: return IOCheckFrame(record, kChildAnchorBytes, proc);
    case kRtClientAnchor: return IOCheckFrame(record, kClientAnchorBytes, proc);
    case kRtDateTimeMCAtom: return IOCheckFrame(record, kDateTimeMCAtomBytes, proc);
    case kRtSlideNumberMCAtom:
    case kRtGenericDateMCAtom:
    case kRtHeaderMCAtom:
    case kRtFooterMCAtom: return IOCheckFrame(record, kFieldAtomBytes, proc);
    case kRtInteractiveInfoAtom: return IOCheckFrame(record, kInteractiveInfoAtomBytes, proc);
    case kRtTxInteractiveInfoAtom: return IOCheckFrame(record, kTxInteractiveInfoAtomBytes, proc);
    default: return true;
    }
}

// Hands one record to its handler. The stream is at the record body.
void Dispatch(ParseState &ps, const RecordHeader &h, FilterProc *proc) {
    DrawObject *object = ps.current;
    RecordCursor record = IODocumentRecord(&h, proc);
    switch (h.type) {
    case kRtShapeContainer:
        // The working record starts clear even when a damaged page opens a shape inside
        // another one that never ended.
        DRAWUTIL_DestroyObject(&ps.working, proc);
        ps.current = PARSER_ESCHER_SP_CONTAINER(&ps.working, &record, ps.pageId, proc);
        return;
    case kRtTextMasterStyleAtom: PARSER_PST_TX_MASTER_STYLE_ATOM(h.length, h.instance, proc); return;
    case kRtGroupContainer: PARSER_ESCHER_SPGR_CONTAINER(&record, proc); return;
    case kRtGroupAtom:
        if (IOCheckFrame(&record, kGroupAtomBytes, proc)) PARSER_ESCHER_SPGR(proc);
        return;
    default: break;
    }
    if (object == nullptr) return; // the records below belong to a shape
    if (!FrameHeld(h, &record, proc)) return;
    switch (h.type) {
    case kRtTextHeaderAtom:
        object->textType = IOCursorLong(&record);
        object->hasTextHeader = 1;
        break;
    case kRtOutlineTextRefAtom: PARSER_PST_OUTLINE_TEXT_REF_ATOM(object, proc); break;
    case kRtOEPlaceholderAtom: PARSER_PST_OE_PLACEHOLDER(object, proc); break;
    case kRtTextCharsAtom:
        // A later text atom replaces an earlier one; the earlier text is released first.
        STRING_Destroy(object->text);
        object->text = STRING_AssignFromWordStream(h.length, proc);
        object->hasText = 1;
        break;
    case kRtTextBytesAtom:
        STRING_Destroy(object->text);
        object->text = STRING_AssignFromByteStream(h.length, proc);
        object->hasText = 1;
        break;
    case kRtMasterTextPropAtom:
        object->hasMasterTextProps = 1;
        object->styleAtomOffset = IOHeaderOffset(&h);
        break;
    case kRtStyleTextPropAtom: object->styleAtomOffset = h.bodyOffset - 8; break;
    case kRtTextRulerAtom: object->rulerAtomOffset = h.bodyOffset - 8; break;
    case kRtTextSpecialInfoAtom: object->specialInfoAtomOffset = h.bodyOffset - 8; break;
    case kRtShapeAtom: PARSER_ESCHER_SP(object, &h, proc); break;
    case kRtShapeProperties:
    case kRtShapeProperties2: PARSER_ESCHER_OPT(&h, object, proc); break;
    case kRtChildAnchor: PARSER_ESCHER_CHILD_ANCHOR(object, proc); break;
    case kRtClientAnchor: PARSER_ESCHER_CLIENT_ANCHOR(object, proc); break;
    case kRtSlideNumberMCAtom:
    case kRtDateTimeMCAtom:
    case kRtGenericDateMCAtom:
    case kRtHeaderMCAtom:
    case kRtFooterMCAtom: PARSER_HEADERS_AND_FOOTERS_ATOMS(object, h.type, proc); break;
    case kRtTxInteractiveInfoAtom: PARSER_PST_TX_INTERACTIVE_INFO_ATOM(object, proc); break;
    case kRtInteractiveInfoAtom: PARSER_INTERACTIVE_INFO_ATOM(object, proc); break;
    default: break;
    }
}

// Finalises the current shape (drawn, or kept by its master) and starts a fresh working record.
void Finalize(ParseState &ps, FilterProc *proc) {
    DRAW_FinalizeObject(ps.current, proc);
    ps.current = nullptr;
    // A dropped shape's buffers are released here; a drawn one is already clear.
    DRAWUTIL_DestroyObject(&ps.working, proc);
}

} // namespace

void PARSEUTIL_ForgetSuspendedShape(FilterProc *proc) {
    FilterState &st = proc->state;
    DRAWUTIL_DestroyObject(&st.shapes.pageWorking, proc);
    st.shapes.pageShapeOpen = 0;
}

int32_t PARSER_ParseSlide(uint32_t pageId, uint16_t pollFlag, FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    // The working record lives in the instance: a page body stopped by a poll in the middle of
    // a shape resumes with that shape on the next call. Any other call starts a clear record.
    const bool resume = pollFlag != 0 && st.shapes.pageShapeOpen != 0;
    st.shapes.pageShapeOpen = 0;
    DrawObject local;
    DrawObject &working = pollFlag != 0 ? st.shapes.pageWorking : local;
    if (!resume) {
        if (pollFlag != 0) DRAWUTIL_DestroyObject(&working, proc);
        else std::memset(&working, 0, sizeof working);
    }
    ParseState ps{working, resume ? &working : nullptr, pageId};
    int32_t answer = 0;

    const uint32_t end = PARSEUTIL_CurrentSlideEndOffset(proc);
    if (IODocumentTell(proc) < end) {
        do {
            const RecordHeader h = IOGetNextHeader(doc);
            Dispatch(ps, h, proc);
            IOGotoNextHeader(doc, &h);
            if (ps.current != nullptr && IODocumentTell(proc) >= ps.current->endOffset)
                Finalize(ps, proc);
            answer = SoPoll(proc);
        } while (IODocumentTell(proc) < end && (answer == 0 || pollFlag == 0));
    }

    if (answer != 0 && pollFlag != 0 && ps.current == &working && IODocumentTell(proc) < end) {
        st.shapes.pageShapeOpen = 1; // continued by the next read
        return answer;
    }
    // A shape whose container runs past the end of the page is never finalised; its buffers
    // are released.
    DRAWUTIL_DestroyObject(&working, proc);
    return answer;
}
