// The text records: the outline texts of the document's slide lists, the outline-text
// reference and placeholder records of a shape, and the prompts of empty placeholders.
#include <cstring>

#include "filter/filter.h"
#include "kv_ut.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "storage/storage.h"
#include "text/text.h"

// --- document level ------------------------------------------------------------------------

OutlineTextEntry *PARSER_Doc_PST_TEXT_HEADER_ATOM(SlideTableEntry *slide, FilterProc *proc) {
    if (slide == nullptr) return nullptr;
    OutlineTextEntry *entry =
        LIST_Append<OutlineTextEntry, LIST_ResizeOutlineTextEntryList>(&slide->outlineTexts);
    if (entry == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return nullptr;
    }
    entry->textType = IOGetLong(IODocumentReader(proc));
    return entry;
}

void PARSER_Doc_PST_TEXT_CHARS_ATOM(OutlineTextEntry *entry, uint32_t length, FilterProc *proc) {
    if (entry == nullptr) return;
    // A second text record of the same text replaces the first.
    STRING_Destroy(entry->text);
    entry->text = STRING_AssignFromWordStream(length, proc);
    entry->hasText = 1;
}

void PARSER_Doc_PST_TEXT_BYTES_ATOM(OutlineTextEntry *entry, uint32_t length, FilterProc *proc) {
    if (entry == nullptr) return;
    STRING_Destroy(entry->text);
    entry->text = STRING_AssignFromByteStream(length, proc);
    entry->hasText = 1;
}

void PARSER_Doc_PST_TEXT_PROP_ATOM(OutlineTextEntry *entry, const RecordHeader *header,
                                   FilterProc * /*proc*/) {
    if (entry == nullptr) return;
    if (header->type == kRtMasterTextPropAtom) entry->hasMasterTextProps = 1;
    entry->styleAtomOffset = IOHeaderOffset(header);
}

void PARSER_Doc_PST_SLIDE_NUMBER_MC_ATOM(OutlineTextEntry *entry, FilterProc *proc) {
    if (entry == nullptr) return;
    entry->metaCharType = kRtSlideNumberMCAtom;
    entry->slideNumberPosition = IOGetLong(IODocumentReader(proc));
    proc->state.text.slideNumberFieldSeen = 1;
    // A slide-number field in the slides' texts turns the number on for the slides.
    proc->state.text.slideHeaderFooters[kHeaderFooterNumber].enabled = 1;
}

// --- slide level ---------------------------------------------------------------------------

void PARSER_PST_OUTLINE_TEXT_REF_ATOM(DrawObject *object, FilterProc *proc) {
    const uint32_t index = IOGetLong(IODocumentReader(proc));
    object->outlineIndex = index;
    // The first outline text of a slide is its title.
    if (index == 0) object->placeholderFlags |= kPlaceholderIsTitle;

    const SlideTableEntry *slide = SLIDEUTIL_Entry(proc->state.save.currentSlideIndex, proc);
    if (slide == nullptr || index >= slide->outlineTexts.count) return;
    const OutlineTextEntry &entry = LIST_Items<OutlineTextEntry>(slide->outlineTexts)[index];

    if (entry.hasText != 0) {
        STRING_Destroy(object->text);
        object->text = STRING_Copy(entry.text);
        object->hasText = 1;
    }
    object->textType = entry.textType;
    object->styleAtomOffset = entry.styleAtomOffset;
    object->specialInfoAtomOffset = entry.specialInfoAtomOffset;
    object->hasMasterTextProps = entry.hasMasterTextProps;
    object->hasTextHeader = 1;

    // The hyperlink runs stay the outline text's: the shape borrows them. A shape that has
    // references of its own already (a link of the whole shape, read with its client data)
    // keeps them and takes copies of the text's runs after them.
    if (object->hyperlinks.count != 0 && object->hyperlinks.borrowed == 0) {
        const HyperLink *runs = LIST_Items<HyperLink>(entry.hyperlinks);
        for (uint32_t i = 0; i < entry.hyperlinks.count; ++i) {
            HyperLink *copy = LIST_Append<HyperLink, LIST_ResizeHyperLinkList>(&object->hyperlinks);
            if (copy == nullptr) {
                SoReportError(DZ_REPORT_EXHAUSTED, proc);
                break;
            }
            *copy = runs[i];
        }
    } else {
        LIST_DestroyHyperLinkList(&object->hyperlinks, proc);
        object->hyperlinks = entry.hyperlinks;
        object->hyperlinks.borrowed = 1;
    }

    if (entry.metaCharType == kRtSlideNumberMCAtom) {
        HeaderFooter *field =
            LIST_Append<HeaderFooter, LIST_ResizeHeaderFooterList>(&object->headerFooters);
        if (field != nullptr) {
            field->position = entry.slideNumberPosition;
            field->type = kRtSlideNumberMCAtom;
        }
        object->headerFooterKind = kPlaceholderMasterSlideNumber;
        if (proc->state.text.headerFooterContainerRead == 0) proc->state.save.useSlideHeaderFooter = 1;
    }
}

namespace {

// The placeholder type a shape takes from its placeholder id, given the type it already had
// (a slide placeholder has taken its master placeholder's type from the property table).
uint32_t ResolvePlaceholderType(uint32_t before, uint32_t id) {
    switch (before) {
    case kPlaceholderNone: return id;
    case kPlaceholderMasterTitle: return kPlaceholderTitle;
    case kPlaceholderMasterBody:
        if (id == kPlaceholderSubtitle || (id >= kPlaceholderObject && id <= kPlaceholderMedia))
            return id;
        return kPlaceholderBody;
    default: return id;
    }
}

} // namespace

void PARSER_PST_OE_PLACEHOLDER(DrawObject *object, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    IOGetLong(reader); // placement id
    object->isPlaceholder = 1;
    const uint32_t id = IOGetByte(reader);
    const uint32_t type = ResolvePlaceholderType(object->placeholderType, id);
    object->placeholderType = type;

    switch (type) {
    case kPlaceholderMasterTitle:
    case kPlaceholderMasterCenterTitle: object->placeholderFlags |= kPlaceholderIsTitle; break;
    case kPlaceholderMasterDate:
    case kPlaceholderMasterSlideNumber:
    case kPlaceholderMasterFooter:
    case kPlaceholderMasterHeader: object->headerFooterKind = static_cast<uint8_t>(type); break;
    case kPlaceholderTitle:
    case kPlaceholderCenterTitle:
        PARSEUTIL_SetPlaceholderDefaultString(object, kPromptTitle, proc);
        object->placeholderFlags |= kPlaceholderIsTitle;
        break;
    case kPlaceholderBody: PARSEUTIL_SetPlaceholderDefaultString(object, kPromptBody, proc); break;
    case kPlaceholderSubtitle:
        PARSEUTIL_SetPlaceholderDefaultString(object, kPromptSubtitle, proc);
        break;
    case kPlaceholderObject: PARSEUTIL_SetPlaceholderDefaultString(object, kPromptObject, proc); break;
    case kPlaceholderChart: PARSEUTIL_SetPlaceholderDefaultString(object, kPromptChart, proc); break;
    case kPlaceholderTable: PARSEUTIL_SetPlaceholderDefaultString(object, kPromptTable, proc); break;
    case kPlaceholderClipArt:
        PARSEUTIL_SetPlaceholderDefaultString(object, kPromptClipArt, proc);
        break;
    case kPlaceholderOrgChart:
        PARSEUTIL_SetPlaceholderDefaultString(object, kPromptOrgChart, proc);
        break;
    case kPlaceholderMedia: PARSEUTIL_SetPlaceholderDefaultString(object, kPromptMedia, proc); break;
    default: break;
    }
    object->placeholderIsTitleOrBody =
        type >= kPlaceholderTitle && type <= kPlaceholderSubtitle ? 1 : 0;
    IOGetByte(reader); // size
}

void PARSEUTIL_SetPlaceholderDefaultString(DrawObject *object, uint32_t number, FilterProc *proc) {
    uint16_t *buffer = proc->state.text.promptBuffer;
    std::memset(buffer, 0, sizeof proc->state.text.promptBuffer);
    UTGetWordString(number, buffer, kPromptCapacity, 0);
    // The prompt is measured up to its terminator: the last unit stays 0 whatever the host
    // library wrote.
    buffer[kPromptCapacity - 1] = 0;
    STRING_Destroy(object->placeholderPrompt);
    object->placeholderPrompt = STRING_Assign(buffer);
}
