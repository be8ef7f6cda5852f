// The generic resize of the growable lists and the resize and destroy routines of each kind.
#include <cstdlib>
#include <cstring>

#include "filter/filter_proc.h"
#include "presentation/lists.h"
#include "render/render.h"
#include "text/text.h"

bool LIST_Resize(void **allocation, void **items, uint16_t *capacity, const uint16_t *count,
                 uint16_t elementSize) {
    const uint32_t have = *capacity;
    const uint32_t need = *count;
    if (have > need + 1) return true;

    uint32_t grown;
    if (have == 0) grown = need <= 16 ? 16 : need + 8;
    else grown = need <= have + 8 ? have + 8 : need + 8;
    if (grown > kListMaxCapacity) return false;

    const size_t bytes = static_cast<size_t>(grown) * elementSize;
    void *block = have == 0 ? std::malloc(bytes) : std::realloc(*allocation, bytes);
    if (block == nullptr) return false;
    const size_t kept = static_cast<size_t>(have) * elementSize;
    std::memset(static_cast<uint8_t *>(block) + kept, 0, bytes - kept);
    *allocation = block;
    *items = block;
    *capacity = static_cast<uint16_t>(grown);
    return true;
}

namespace {

template <class T> bool ResizeKind(ListHeader *list) {
    static_assert(sizeof(T) <= 0xFFFF, "element sizes are 16-bit");
    return LIST_Resize(&list->allocation, &list->items, &list->capacity, &list->count,
                       static_cast<uint16_t>(sizeof(T)));
}

// Releases a list whose elements own nothing, then clears its header.
void DestroyPlain(ListHeader *list) {
    if (list->allocation != nullptr && list->borrowed == 0) std::free(list->allocation);
    std::memset(list, 0, sizeof *list);
}

} // namespace

bool LIST_ResizeOffsetList(ListHeader *list) { return ResizeKind<uint32_t>(list); }
void LIST_DestroyOffsetList(ListHeader *list, FilterProc *) { DestroyPlain(list); }

bool LIST_ResizeSlideTableEntryList(ListHeader *list) { return ResizeKind<SlideTableEntry>(list); }

void LIST_DestroySlideTableEntry(SlideTableEntry *entry, FilterProc *proc) {
    LIST_DestroyOutlineTextEntryList(&entry->outlineTexts, proc);
    std::memset(entry, 0, sizeof *entry);
}

void LIST_DestroySlideTableEntryList(ListHeader *list, FilterProc *proc) {
    if (list->allocation != nullptr && list->borrowed == 0) {
        auto *entries = LIST_Items<SlideTableEntry>(*list);
        for (uint32_t i = 0; i < list->count; ++i) LIST_DestroySlideTableEntry(&entries[i], proc);
    }
    DestroyPlain(list);
}

bool LIST_ResizeObjectList(ListHeader *list) { return ResizeKind<DrawObject>(list); }

void LIST_DestroyObjectList(ListHeader *list, FilterProc *proc) {
    if (list->allocation != nullptr && list->borrowed == 0) {
        auto *objects = LIST_Items<DrawObject>(*list);
        for (uint32_t i = 0; i < list->count; ++i) DRAW_DestroyObject(&objects[i], proc);
    }
    DestroyPlain(list);
}

// Group transform records: 184-byte elements that own nothing.
struct GroupListSlot {
    uint8_t bytes[184];
};
static_assert(sizeof(GroupListSlot) == 184, "a group transform record is 184 bytes");
void LIST_DestroyGroupList(ListHeader *list, FilterProc *) { DestroyPlain(list); }

bool LIST_ResizeOutlineTextEntryList(ListHeader *list) { return ResizeKind<OutlineTextEntry>(list); }

void LIST_DestroyOutlineTextEntry(OutlineTextEntry *entry, FilterProc *proc) {
    STRING_Destroy(entry->text);
    LIST_DestroyHyperLinkList(&entry->hyperlinks, proc);
    std::memset(entry, 0, sizeof *entry);
}

void LIST_DestroyOutlineTextEntryList(ListHeader *list, FilterProc *proc) {
    if (list->allocation != nullptr && list->borrowed == 0) {
        auto *entries = LIST_Items<OutlineTextEntry>(*list);
        for (uint32_t i = 0; i < list->count; ++i) LIST_DestroyOutlineTextEntry(&entries[i], proc);
    }
    DestroyPlain(list);
}

// Hyperlink ranges of a text: 28-byte elements that own nothing.
struct HyperLinkSlot {
    uint8_t bytes[28];
};
bool LIST_ResizeHyperLinkList(ListHeader *list) { return ResizeKind<HyperLinkSlot>(list); }
void LIST_DestroyHyperLinkList(ListHeader *list, FilterProc *) { DestroyPlain(list); }

// Header and footer fields of a text: 8-byte elements that own nothing.
struct HeaderFooterSlot {
    uint8_t bytes[8];
};
bool LIST_ResizeHeaderFooterList(ListHeader *list) { return ResizeKind<HeaderFooterSlot>(list); }
void LIST_DestroyHeaderFooterList(ListHeader *list, FilterProc *) { DestroyPlain(list); }
