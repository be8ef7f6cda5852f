// The list kinds of the text room: the outline texts of a slide, the hyperlink ranges and
// header/footer fields of a text, its style runs, and the tab-stop arrays of the master styles.
#include <cstring>

#include "text/text.h"

// Hyperlink ranges of a text: 28-byte elements that own nothing.
static_assert(sizeof(HyperLink) == 28, "a hyperlink entry is 28 bytes");

bool LIST_ResizeOutlineTextEntryList(ListHeader *list) { return LIST_ResizeOf<OutlineTextEntry>(list); }

void LIST_DestroyOutlineTextEntry(OutlineTextEntry *entry, FilterProc *proc) {
    STRING_Destroy(entry->text);
    LIST_DestroyHyperLinkList(&entry->hyperlinks, proc);
    std::memset(entry, 0, sizeof *entry);
}

void LIST_DestroyOutlineTextEntryList(ListHeader *list, FilterProc *proc) {
    LIST_DestroyEach(list, LIST_DestroyOutlineTextEntry, proc);
}

bool LIST_ResizeHyperLinkList(ListHeader *list) { return LIST_ResizeOf<HyperLink>(list); }
void LIST_DestroyHyperLinkList(ListHeader *list, FilterProc *) { LIST_Release(list); }

// Header and footer fields of a text: 8-byte elements that own nothing.
static_assert(sizeof(HeaderFooter) == 8, "a header/footer field is 8 bytes");
bool LIST_ResizeHeaderFooterList(ListHeader *list) { return LIST_ResizeOf<HeaderFooter>(list); }
void LIST_DestroyHeaderFooterList(ListHeader *list, FilterProc *) { LIST_Release(list); }

// The run lists: their elements own nothing (a paragraph run's tab stops belong to the master
// style it was copied from).
bool LIST_ResizeTextStyleList(ListHeader *list) { return LIST_ResizeOf<TextStyle>(list); }
bool LIST_ResizeFontStyleList(ListHeader *list) { return LIST_ResizeOf<FontStyle>(list); }

// Addresses of heap blocks; the owner of the list frees the blocks.
bool LIST_ResizePointerList(ListHeader *list) { return LIST_ResizeOf<void *>(list); }
