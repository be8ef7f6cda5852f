// Growable lists: the growth rule, zero fill, borrowed lists and the 16-bit limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "presentation/lists.h"
#include "presentation/presentation.h"
#include "text/text.h"

namespace {

// The resize function takes the wanted count from the header, so the count is set before the call.
// It is stored in 16 bits, so a count above 65535 would wrap without notice; the largest one used
// here is 65530.
bool ResizeTo(ListHeader &list, uint32_t count) {
    list.count = static_cast<uint16_t>(count);
    return LIST_ResizeOffsetList(&list);
}

TEST(Lists, GrowthRule) {
    struct Case {
        // The rows pin down when a list grows and by how much. At capacity 16, count 14 fits but
        // count 15 grows, so one slot stays spare. The new capacity is the larger of the old one
        // plus 8 and the count plus 8: 16 with count 15 gives 24, 24 with count 33 gives 41. A
        // fresh list gets at least 16.
        uint32_t capacityBefore; // 0: a fresh list
        uint32_t count;
        uint32_t capacityAfter;
    } cases[] = {{0, 1, 16}, {0, 17, 25}, {16, 14, 16}, {16, 15, 24}, {16, 40, 48}, {24, 33, 41}};
    for (const Case &c : cases) {
        ListHeader list{};
        // Capacity 24 is reached in two steps, since one resize of a fresh list to 15 would stop
        // at 23 or less: count 1 gives 16, then count 15 gives 24.
        if (c.capacityBefore >= 16) {
            ASSERT_TRUE(ResizeTo(list, 1));
        }
        if (c.capacityBefore == 24) {
            ASSERT_TRUE(ResizeTo(list, 15));
        }
        ASSERT_EQ(list.capacity, c.capacityBefore);
        const uint32_t oldCapacity = list.capacity;
        auto *before = static_cast<uint32_t *>(list.items);
        // The pattern is not zero, so old slots that were copied can be told from new slots that
        // were zero filled.
        for (uint32_t i = 0; i < oldCapacity; ++i) before[i] = 0xA5A5A5A5u;

        ASSERT_TRUE(ResizeTo(list, c.count));
        EXPECT_EQ(list.capacity, c.capacityAfter) << c.capacityBefore << "/" << c.count;
        EXPECT_EQ(list.items, list.allocation);
        auto *items = static_cast<uint32_t *>(list.items);
        for (uint32_t i = 0; i < oldCapacity; ++i) EXPECT_EQ(items[i], 0xA5A5A5A5u) << "kept " << i;
        for (uint32_t i = oldCapacity; i < list.capacity; ++i) EXPECT_EQ(items[i], 0u) << "zero " << i;
        LIST_DestroyOffsetList(&list);
        EXPECT_EQ(list.items, nullptr);
        EXPECT_EQ(list.capacity, 0);
    }
}

// A master's own lists start at six elements, then grow by the same rule as every list; the
// four of a deck's masters are appended in step.
TEST(Lists, MasterListsStartSmallAndGrowByTheSameRule) {
    struct Case {
        // Traced with the same rule from 6: the fifth master leaves no spare slot and gives 14,
        // the thirteenth gives 22, and 40 masters pass through 30 and 38 to 46.
        uint32_t masters;  // masters appended one by one
        uint32_t capacity; // of the style-table list after them
    } cases[] = {{1, 6}, {4, 6}, {5, 14}, {12, 14}, {13, 22}, {40, 46}};
    for (const Case &c : cases) {
        ListHeader styles{};
        for (uint32_t i = 0; i < c.masters; ++i) {
            MasterStyleTable *added = LIST_Append<MasterStyleTable, LIST_ResizeMasterStyleTableList>(&styles);
            ASSERT_NE(added, nullptr);
            // Every element a master gets reads as zeros, however the array grew.
            const auto *bytes = reinterpret_cast<const uint8_t *>(added);
            for (size_t b = 0; b < sizeof *added; ++b) ASSERT_EQ(bytes[b], 0) << c.masters << "/" << i;
            // Written after the zero check, so that the loop over the finished list can show that
            // earlier elements survived each move of the array.
            added->ownStyles = 1;
        }
        EXPECT_EQ(styles.count, c.masters);
        EXPECT_EQ(styles.capacity, c.capacity) << c.masters;
        for (uint32_t i = 0; i < c.masters; ++i) EXPECT_EQ(LIST_Items<MasterStyleTable>(styles)[i].ownStyles, 1);
        LIST_Release(&styles);
    }
}

TEST(Lists, CapacityPast65535IsRefusedAndTheListIsUnchanged) {
    ListHeader list{};
    ASSERT_TRUE(ResizeTo(list, 65520));
    EXPECT_EQ(list.capacity, 65528);
    void *array = list.items;
    EXPECT_FALSE(ResizeTo(list, 65530)); // 65528 + 8 would pass the limit
    EXPECT_EQ(list.capacity, 65528);
    EXPECT_EQ(list.items, array);
    LIST_DestroyOffsetList(&list);
}

TEST(Lists, AppendDropsTheElementWhenTheListCannotGrow) {
    ListHeader list{};
    ASSERT_TRUE(ResizeTo(list, 65520));
    ASSERT_EQ(list.capacity, 65528);
    // Set by hand to one below the capacity: with the next element the count is 65528, which
    // leaves no spare slot, and 65528 + 8 = 65536 does not fit.
    list.count = 65527; // the next element needs a capacity past 65535
    uint32_t *added = LIST_Append<uint32_t, LIST_ResizeOffsetList>(&list);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(list.count, 65527);
    LIST_DestroyOffsetList(&list);

    ListHeader fresh{};
    added = LIST_Append<uint32_t, LIST_ResizeOffsetList>(&fresh);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(*added, 0u);
    EXPECT_EQ(fresh.count, 1);
    LIST_DestroyOffsetList(&fresh);
}

TEST(Lists, BorrowedAndZeroHeadersAreDestroyedWithoutFreeing) {
    ListHeader owner{};
    ASSERT_TRUE(ResizeTo(owner, 3));
    static_cast<uint32_t *>(owner.items)[2] = 7;
    // The copy shares the owner's array pointer. Without the borrowed flag both destroy calls
    // would free the same array, and the read through the owner below would touch freed memory.
    ListHeader borrowed = owner;
    borrowed.borrowed = 1;
    LIST_DestroyOffsetList(&borrowed);
    EXPECT_EQ(borrowed.items, nullptr);
    EXPECT_EQ(static_cast<uint32_t *>(owner.items)[2], 7u) << "the owner's array is untouched";
    LIST_DestroyOffsetList(&owner);

    ListHeader zero{};
    LIST_DestroyOffsetList(&zero);
    LIST_DestroySlideTableEntryList(&zero, nullptr);
    EXPECT_EQ(zero.allocation, nullptr);
}

} // namespace
