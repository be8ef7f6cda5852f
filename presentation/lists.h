// Growable lists: a small header embedded in its owner over a heap array of fixed-size
// elements that grows in steps of 8 and is zero-filled as it grows. The code here knows no
// element type: the owner of a kind destroys its elements and then releases the list.
#pragma once

#include <cstdint>


struct ListHeader {
    void *items;      // element 0; the address all users index
    void *allocation; // the heap block to reallocate and release
    uint16_t count;   // elements in use
    uint16_t capacity;
    uint8_t borrowed; // the array belongs to another list: destroy neither frees nor destroys it
};

// Counts and capacities are 16-bit.
constexpr uint32_t kListMaxCapacity = 65535;

// Makes room for the count the caller has already stored. Returns false, leaving the array and
// the capacity as they were, when the new capacity would pass 65535 or the heap is exhausted;
// the caller then restores the count and drops the element it wanted to add.
bool LIST_Resize(void **allocation, void **items, uint16_t *capacity, const uint16_t *count,
                 uint16_t elementSize);

// The same with the capacity of a first array given: lists of large elements of which a deck
// holds a few (one per master) start smaller than 16, so that the elements a deck never uses
// are neither allocated nor zeroed when the document is opened.
bool LIST_ResizeFirst(void **allocation, void **items, uint16_t *capacity, const uint16_t *count,
                      uint16_t elementSize, uint16_t firstCapacity);

template <class T> inline T *LIST_Items(const ListHeader &list) {
    return static_cast<T *>(list.items);
}

// Raises the count by one, resizes with the kind's routine and returns the new (zeroed)
// element, or null with the list unchanged when it cannot grow.
template <class T, bool (*Resize)(ListHeader *)> inline T *LIST_Append(ListHeader *list) {
    if (list->count == kListMaxCapacity) return nullptr;
    ++list->count;
    if (!Resize(list)) {
        --list->count;
        return nullptr;
    }
    return LIST_Items<T>(*list) + (list->count - 1);
}

// The resize routine of a kind: LIST_Resize with the kind's element size.
template <class T> inline bool LIST_ResizeOf(ListHeader *list) {
    static_assert(sizeof(T) <= 0xFFFF, "element sizes are 16-bit");
    return LIST_Resize(&list->allocation, &list->items, &list->capacity, &list->count,
                       static_cast<uint16_t>(sizeof(T)));
}

// A master's own list kind: a deck has a main, a title, a notes and a handout master, and
// rarely more, so a first array holds six (an array grows when its count reaches one less
// than its capacity).
constexpr uint16_t kListFirstMasters = 6;
template <class T> inline bool LIST_ResizeMastersOf(ListHeader *list) {
    static_assert(sizeof(T) <= 0xFFFF, "element sizes are 16-bit");
    return LIST_ResizeFirst(&list->allocation, &list->items, &list->capacity, &list->count,
                            static_cast<uint16_t>(sizeof(T)), kListFirstMasters);
}

// Releases the array unless it is borrowed, then clears the header. For kinds whose elements
// own nothing this is the whole destroy routine.
void LIST_Release(ListHeader *list);

// Destroys the first count elements with the owner's routine, which takes what the owner
// passes along (unless the array is borrowed), then releases the list.
template <class T, class Context>
inline void LIST_DestroyEach(ListHeader *list, void (*destroyElement)(T *, Context *),
                             Context *context) {
    if (list->allocation != nullptr && list->borrowed == 0) {
        T *elements = LIST_Items<T>(*list);
        for (uint32_t i = 0; i < list->count; ++i) destroyElement(&elements[i], context);
    }
    LIST_Release(list);
}

// The kind whose elements own nothing and belong to no room: the persist directory's offsets.
bool LIST_ResizeOffsetList(ListHeader *list);
void LIST_DestroyOffsetList(ListHeader *list);
