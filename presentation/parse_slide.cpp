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
    bool background;     // reading the page's own background shape for the section call
};

// The fixed layout of a record of a shape, in bytes; 0 for a record without one.
uint32_t FrameBytes(uint16_t type) {
    switch (type) {
    case kRtTextHeaderAtom: return kTextHeaderAtomBytes;
    case kRtOutlineTextRefAtom: return kOutlineTextRefAtomBytes;
    case kRtOEPlaceholderAtom: return kPlaceholderAtomBytes;
    case kRtShapeAtom: return kShapeAtomBytes;
    case kRtChildAnchor: return kChildAnchorBytes;
    case kRtClientAnchor: return kClientAnchorBytes;
    case kRtDateTimeMCAtom: return kDateTimeMCAtomBytes;
    case kRtSlideNumberMCAtom:
    case kRtGenericDateMCAtom:
    case kRtHeaderMCAtom:
    case kRtFooterMCAtom: return kFieldAtomBytes;
    case kRtInteractiveInfoAtom: return kInteractiveInfoAtomBytes;
    case kRtTxInteractiveInfoAtom: return kTxInteractiveInfoAtomBytes;
    default: return 0;
    }
}

// The frame check of the fixed-layout records of a shape: a record too short for its layout is
// not handed on. It is reported when the page is read; the section call's reading of the
// background shape passes it over silently, the page reports it again.
bool FrameHeld(const RecordHeader &h, RecordCursor *record, bool report, FilterProc *proc) {
    const uint32_t bytes = FrameBytes(h.type);
    if (bytes == 0) return true;
    return report ? IOCheckFrame(record, bytes, proc) : IOEnterFrame(record, bytes);
}

// The shape record of the page's background: its id and flags were taken by the section call.
// The background keeps the type it was given, but an embedded object is drawn as one; a shape
// record of any other shape inside the container gives its own type.
void BackgroundShapeAtom(DrawObject *object, const RecordHeader *h, RecordCursor *record) {
    IOCursorLong(record); // the shape id
    const uint32_t flags = IOCursorLong(record);
    if ((flags & kSpGroup) != 0) return;
    if ((flags & kSpOle) != 0) object->shapeType = kShapeTypeBackgroundOrOle;
    if ((flags & kSpBackground) == 0) object->shapeType = h->instance;
}

// Hands one record to its handler. The stream is at the record body.
void Dispatch(ParseState &ps, const RecordHeader &h, FilterProc *proc) {
    DrawObject *object = ps.current;
    RecordCursor record = IODocumentRecord(&h, proc);
    // The background shape's own records are all the section call reads: the page's
    // containers, groups and styles are the page parse's.
    if (ps.background) {
        if (h.type == kRtClientTextbox) object->hasTextHeader = 1;
    } else switch (h.type) {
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
    if (!FrameHeld(h, &record, !ps.background, proc)) return;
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
    case kRtStyleTextPropAtom: object->styleAtomOffset = IOHeaderOffset(&h); break;
    case kRtTextRulerAtom: object->rulerAtomOffset = IOHeaderOffset(&h); break;
    case kRtTextSpecialInfoAtom: object->specialInfoAtomOffset = IOHeaderOffset(&h); break;
    case kRtShapeAtom:
        if (ps.background) BackgroundShapeAtom(object, &h, &record);
        else PARSER_ESCHER_SP(object, &h, proc);
        break;
    case kRtBinaryTagDataBlob:
        if (!ps.background) PARSER_PST_BINARY_TAG_DATA(object, &h, proc);
        break;
    case kRtShapeProperties:
    case kRtShapeProperties2: PARSER_ESCHER_OPT(&h, object, proc); break;
    // The background's anchor is the slide rectangle, whatever its records say: they are
    // passed over, and never move the page's group stack.
    case kRtChildAnchor:
        if (!ps.background) PARSER_ESCHER_CHILD_ANCHOR(object, proc);
        break;
    case kRtClientAnchor:
        if (!ps.background) PARSER_ESCHER_CLIENT_ANCHOR(object, proc);
        break;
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
    ParseState ps{working, resume ? &working : nullptr, pageId, false};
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

void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc) {
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    if (start != 0 && start < end && doc->reader != nullptr) {
        ParseState ps{*object, object, 0, true};
        IODocumentSeek(start, proc);
        while (IODocumentTell(proc) < end) {
            const RecordHeader h = IOGetNextHeader(doc);
            Dispatch(ps, h, proc);
            IOGotoNextHeader(doc, &h);
        }
    }
    object->anchor = proc->state.presentation.slideRect;
}
