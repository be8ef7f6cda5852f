// Hyperlinks: the document's definitions, declared to the host once; the references of shapes
// and text runs, resolved against them; the tags around a link's extent; and the cursor that
// walks a text's references while its characters are output.
#include <cstdlib>

#include "filter/filter.h"
#include "paint/paint.h"
#include "shapes/shapes.h"
#include "text/text.h"

// Attribute calls that define a hyperlink's target to the host.
constexpr uint32_t kAttrLinkTarget = DZ_ATTR_LINK_SET;
constexpr uint32_t kAttrLinkDefined = DZ_ATTR_LINK_END;
constexpr int32_t kLinkTargetAddress = DZ_LINK_ADDRESS; // the target is an address (or a friendly name)
constexpr int32_t kLinkTargetLocation = DZ_LINK_LOCATION; // the target is a place inside the document

namespace {

uint32_t OwnerFlag(const DrawObject *object) { return (object->ownerId & kMasterIdBit) != 0 ? 1 : 0; }

// Declares a new hyperlink whose target is the registered string text to the host.
void DefineLink(HyperLink *link, int32_t targetKind, uint32_t text, FilterProc *proc) {
    SoLinkCreate(&link->linkHandle, proc);
    SoAttribute(kAttrLinkTarget, targetKind, static_cast<int32_t>(text), 0, proc);
    SoAttribute(kAttrLinkDefined, 0, 0, 0, proc);
}

// Appends a reference to list from the interactive info record the stream is at, and resolves
// it: a hyperlink or jump action takes the fields of the definition with the same id.
HyperLink *AddReference(ListHeader *list, FilterProc *proc) {
    HyperLink *ref = LIST_Append<HyperLink, LIST_ResizeHyperLinkList>(list);
    if (ref == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return nullptr;
    }
    BufferedReader *reader = IODocumentReader(proc);
    IOGetLong(reader); // the sound reference
    ref->id = IOGetLong(reader);
    const uint8_t action = IOGetByte(reader);
    if (action != kActionJump && action != kActionHyperlink) return ref;
    const ListHeader &definitions = proc->state.text.hyperlinks;
    const HyperLink *defs = LIST_Items<HyperLink>(definitions);
    for (uint32_t i = 0; i < definitions.count; ++i) {
        if (defs[i].id != ref->id) continue;
        *ref = defs[i];
        ref->resolved = 1;
        break;
    }
    return ref;
}

// The reference the text output is at, or none when the cursor is past the last one. A
// reference whose run is empty covers no character: the cursor passes over it.
const HyperLink *CurrentLink(const DrawObject *object, FilterProc *proc) {
    uint32_t &cursor = proc->state.save.hyperlinkCursor;
    const HyperLink *refs = LIST_Items<HyperLink>(object->hyperlinks);
    while (cursor < object->hyperlinks.count && refs[cursor].last != 0 &&
           refs[cursor].last < refs[cursor].first)
        ++cursor;
    return cursor < object->hyperlinks.count ? &refs[cursor] : nullptr;
}

} // namespace

void PARSER_EX_HYPERLINK(const RecordCursor *record, FilterProc *proc) {
    TextState &ts = proc->state.text;
    auto *buffer = static_cast<uint16_t *>(std::malloc(kLinkStringUnits * sizeof(uint16_t)));
    if (buffer == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return;
    }
    HyperLink *link = LIST_Append<HyperLink, LIST_ResizeHyperLinkList>(&ts.hyperlinks);
    if (link == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        std::free(buffer);
        return;
    }
    StreamSlot *doc = &proc->state.storage.streams[kStreamDocument];
    RecordCursor container = *record;
    IOCursorWithinStream(&container);
    while (IOCursorInside(&container)) {
        const RecordHeader h = IOGetNextHeader(doc);
        // A child that runs past the container reads only what lies inside it.
        RecordCursor child = IOEnterChild(&container, &h);
        const uint32_t held = IOCursorSize(&child);
        if (h.type == kRtExHyperlinkAtom && IOEnterFrame(&child, kExHyperlinkAtomBytes)) {
            link->id = IOCursorLong(&child);
        } else if (h.type == kRtCString &&
                   (h.instance == kLinkName || h.instance == kLinkTarget || h.instance == kLinkLocation)) {
            link->kind = h.instance;
            uint32_t units = held / 2;
            if (units > kLinkStringUnits) units = kLinkStringUnits;
            for (uint32_t i = 0; i < units; ++i) buffer[i] = IOCursorWord(&child);
            if (h.instance == kLinkName) {
                SoRegisterString(buffer, DZ_CHARSET_UNICODE, units, &link->nameHandle, proc);
            } else {
                uint32_t text = 0;
                SoRegisterString(buffer, DZ_CHARSET_UNICODE, units, &text, proc);
                DefineLink(link, h.instance == kLinkTarget ? kLinkTargetAddress : kLinkTargetLocation,
                           text, proc);
            }
        }
        IOSkipRecord(doc, &h);
    }
    // A link that has only a friendly name targets it.
    if (link->linkHandle == 0 && link->nameHandle != 0)
        DefineLink(link, kLinkTargetAddress, link->nameHandle, proc);
    std::free(buffer);
}

void PARSEUTIL_SetupDocHyperLink(OutlineTextEntry *entry, FilterProc *proc) {
    if (entry != nullptr) AddReference(&entry->hyperlinks, proc);
}

HyperLink *PARSER_INTERACTIVE_INFO_ATOM(DrawObject *object, FilterProc *proc) {
    // A shape that borrows an outline text's references adds to a copy of its own: the
    // outline text's array stays as it is, and stays the outline text's.
    if (object->hyperlinks.borrowed != 0) {
        const ListHeader borrowed = object->hyperlinks;
        ListHeader own{};
        const HyperLink *refs = LIST_Items<HyperLink>(borrowed);
        for (uint32_t i = 0; i < borrowed.count; ++i) {
            HyperLink *copy = LIST_Append<HyperLink, LIST_ResizeHyperLinkList>(&own);
            if (copy == nullptr) {
                LIST_DestroyHyperLinkList(&own, proc);
                SoReportError(DZ_REPORT_EXHAUSTED, proc);
                return nullptr;
            }
            *copy = refs[i];
        }
        object->hyperlinks = own;
    }
    return AddReference(&object->hyperlinks, proc);
}

void PARSEUTIL_SetHyperLinkRange(ListHeader *list, FilterProc *proc) {
    if (list->count == 0) return;
    HyperLink &ref = LIST_Items<HyperLink>(*list)[list->count - 1];
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t first = IOGetLong(reader);
    const uint32_t end = IOGetLong(reader); // one past the run's last character
    if (end > first) {
        ref.first = first;
        ref.last = end - 1;
    } else {
        // A run that ends before it starts covers nothing (and is no link of the whole shape).
        ref.first = UINT32_MAX;
        ref.last = UINT32_MAX - 1;
    }
}

void PARSER_PST_TX_INTERACTIVE_INFO_ATOM(DrawObject *object, FilterProc *proc) {
    PARSEUTIL_SetHyperLinkRange(&object->hyperlinks, proc);
}

// --- tags and cursor ---------------------------------------------------------------------------

void TEXTUTIL_OpenLinkTag(const HyperLink *link, FilterProc *proc) {
    if (link == nullptr || link->resolved != 1) return;
    if (link->kind == kLinkTarget) {
        const uint32_t payload[3] = {0, link->linkHandle, link->nameHandle};
        SoTagOpen(DZ_TAG_HYPERLINK, static_cast<int32_t>(link->linkHandle), payload, proc);
    } else if (link->kind == kLinkName || link->kind == kLinkLocation) {
        const uint32_t h = link->kind == kLinkLocation ? link->linkHandle : link->nameHandle;
        const uint32_t payload[2] = {1, h};
        SoTagOpen(DZ_TAG_JUMP, static_cast<int32_t>(h), payload, proc);
    }
}

void TEXTUTIL_CloseLinkTag(const HyperLink *link, FilterProc *proc) {
    if (link == nullptr || link->resolved != 1) return;
    if (link->kind == kLinkTarget) SoTagClose(DZ_TAG_HYPERLINK, -1, proc);
    else if (link->kind == kLinkName || link->kind == kLinkLocation) SoTagClose(DZ_TAG_JUMP, -1, proc);
}

bool TEXTUTIL_IsWithinHyperLink(const DrawObject *object, uint32_t i, FilterProc *proc) {
    const HyperLink *link = CurrentLink(object, proc);
    if (link == nullptr || link->last == 0) return false;
    return link->first <= i && link->last >= i;
}

bool TEXTUTIL_AtHyperLinkEnd(const DrawObject *object, uint32_t i, FilterProc *proc) {
    const HyperLink *link = CurrentLink(object, proc);
    return link == nullptr || link->last <= i;
}

void TEXTUTIL_GotoNextHyperLink(const DrawObject * /*object*/, FilterProc *proc) {
    ++proc->state.save.hyperlinkCursor;
}

void TEXTUTIL_OpenHyperLinkTag(const DrawObject *object, FilterProc *proc) {
    TEXTUTIL_OpenLinkTag(CurrentLink(object, proc), proc);
}

void TEXTUTIL_CloseHyperLinkTag(const DrawObject *object, FilterProc *proc) {
    TEXTUTIL_CloseLinkTag(CurrentLink(object, proc), proc);
}

void STYLE_ApplyHyperLinkStyle(const DrawObject *object, FilterProc *proc) {
    SoTextColour(0, COLOR_PowerPointColorTranslate(kHyperlinkColour, OwnerFlag(object), proc), proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_UNDERLINE, 1, 0, proc);
}

void STYLE_RemoveHyperLinkStyle(const DrawObject *object, const FontStyle *fs, FilterProc *proc) {
    // The run's own colour comes back; underline goes off even on an underlined run.
    const uint32_t colour = fs != nullptr ? fs->colour : 0;
    SoTextColour(0, COLOR_PowerPointColorTranslate(colour, OwnerFlag(object), proc), proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_UNDERLINE, 0, 0, proc);
}
