// The generic resize and release of the growable lists, and the kinds whose elements own
// nothing.
#include <cstdlib>
#include <cstring>

#include "presentation/lists.h"

bool LIST_Resize(void **allocation, void **items, uint16_t *capacity, const uint16_t *count,
                 uint16_t elementSize) {
    return LIST_ResizeFirst(allocation, items, capacity, count, elementSize, 16);
}

bool LIST_ResizeFirst(void **allocation, void **items, uint16_t *capacity, const uint16_t *count,
                      uint16_t elementSize, uint16_t firstCapacity) {
    const uint32_t have = *capacity;
    const uint32_t need = *count;
    // At least two slots must stay free beyond the count: at capacity 16 a count of 14 returns
    // here, while 15 grows the array to 24.
    if (have > need + 1) return true;

    uint32_t grown;
    if (have == 0) grown = need <= firstCapacity ? firstCapacity : need + 8;
    else grown = need <= have + 8 ? have + 8 : need + 8;
    // Grown one element at a time from 16, a list stops at capacity 65528, since the next step
    // would be 65536.
    if (grown > kListMaxCapacity) return false;

    const size_t bytes = static_cast<size_t>(grown) * elementSize;
    void *block = have == 0 ? std::malloc(bytes) : std::realloc(*allocation, bytes);
    if (block == nullptr) return false;
    const size_t kept = static_cast<size_t>(have) * elementSize;
    // realloc leaves the added bytes undefined, so they are cleared from the old capacity on; for
    // a first array that is the whole block.
    std::memset(static_cast<uint8_t *>(block) + kept, 0, bytes - kept);
    *allocation = block;
    *items = block;
    *capacity = static_cast<uint16_t>(grown);
    return true;
}

void LIST_Release(ListHeader *list) {
    if (list->allocation != nullptr && list->borrowed == 0) std::free(list->allocation);
    // With the capacity back at 0 the header can be used again: the next resize allocates afresh.
    std::memset(list, 0, sizeof *list);
}

bool LIST_ResizeOffsetList(ListHeader *list) { return LIST_ResizeOf<uint32_t>(list); }
void LIST_DestroyOffsetList(ListHeader *list) { LIST_Release(list); }

