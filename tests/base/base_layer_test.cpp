// The base layer on its own: this executable links dz_base and nothing above it, so it builds
// only while no base source needs the instance record or a page room.
#include <gtest/gtest.h>

#include "autoshape/maths.h"
#include "autoshape/shape_table.h"
#include "presentation/lists.h"
#include "storage/storage.h"
#include "tests/storage/counting_file.h"
#include "text/strings.h"

namespace {

// A stream of two atoms, the first 4 bytes long, the second 2: headers, the frame check and
// the step from one record to the next work without an instance.
TEST(BaseLayer, RecordsAreWalkedAndFramedWithoutAnInstance) {
    CountingFile host;
    host.data = {0x00, 0x00, 0xE9, 0x03, 4, 0, 0, 0, 1, 2, 3, 4,
                 0x10, 0x00, 0xEA, 0x03, 2, 0, 0, 0, 5, 6};
    StreamSlot slot{};
    slot.reader = VwBlockToChar(&host.file);
    ASSERT_NE(slot.reader, nullptr);
    slot.reader->streamLength = static_cast<uint32_t>(host.data.size());

    const RecordHeader first = IOGetNextHeader(&slot);
    EXPECT_EQ(first.type, 1001);
    RecordCursor record = IOEnterRecord(slot.reader, &first);
    EXPECT_TRUE(IOEnterFrame(&record, 4));
    EXPECT_FALSE(IOEnterFrame(&record, 5));
    IOSkipRecord(&slot, &first);
    const RecordHeader second = IOGetNextHeader(&slot);
    EXPECT_EQ(second.type, 1002);
    EXPECT_EQ(second.instance, 1);
    EXPECT_EQ(IOGetWord(slot.reader), 0x0605);
    VwCharToBlock(slot.reader);
}

TEST(BaseLayer, ListsStringsAndTablesNeedNoInstance) {
    ListHeader list{};
    uint32_t *added = LIST_Append<uint32_t, LIST_ResizeOffsetList>(&list);
    ASSERT_NE(added, nullptr);
    *added = 7;
    EXPECT_EQ(list.count, 1);
    LIST_DestroyOffsetList(&list);
    EXPECT_EQ(list.allocation, nullptr);

    const uint16_t text[] = {'a', 'b', 0};
    STRING copy = STRING_Copy(STRING_Assign(text));
    EXPECT_EQ(copy.length, 2u);
    STRING_Destroy(copy);

    EXPECT_EQ(MATH_cosval(0), 10000);
    ShapeHeader header{};
    uint32_t cursor = 0;
    AUTOUTIL_GetShapeHeader(&header, &cursor, 0);
    EXPECT_EQ(cursor, kShapeRecordHeaderWords);
}

} // namespace
