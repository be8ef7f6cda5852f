// The list kinds of the text room: the outline texts of a slide, and the hyperlink ranges and
// header/footer fields of a text.
#include <cstring>

#include "text/text.h"

namespace {

// Hyperlink ranges of a text: 28-byte elements that own nothing.
struct HyperLinkSlot {
    uint8_t bytes[28];
};

// Header and footer fields of a text: 8-byte elements that own nothing.
struct HeaderFooterSlot {
    uint8_t bytes[8];
};

} // namespace

bool LIST_ResizeOutlineTextEntryList(ListHeader *list) { return LIST_ResizeOf<OutlineTextEntry>(list); }

void LIST_DestroyOutlineTextEntry(OutlineTextEntry *entry, FilterProc *proc) {
    STRING_Destroy(entry->text);
    LIST_DestroyHyperLinkList(&entry->hyperlinks, proc);
    std::memset(entry, 0, sizeof *entry);
}

void LIST_DestroyOutlineTextEntryList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, LIST_DestroyOutlineTextEntry, proc);
}

bool LIST_ResizeHyperLinkList(ListHeader *list) { return LIST_ResizeOf<HyperLinkSlot>(list); }
void LIST_DestroyHyperLinkList(ListHeader *list, FilterProc *) { LIST_Release(list); }

bool LIST_ResizeHeaderFooterList(ListHeader *list) { return LIST_ResizeOf<HeaderFooterSlot>(list); }
void LIST_DestroyHeaderFooterList(ListHeader *list, FilterProc *) { LIST_Release(list); }
