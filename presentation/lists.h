// Growable lists: a small header embedded in its owner over a heap array of fixed-size
// elements that grows in steps of 8 and is zero-filled as it grows.
#pragma once

#include <cstdint>

struct FilterProc;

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
