// STRING and BYTESTRING: assignment, copies, destruction, and text read from the document
// stream with counts that come from record lengths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "filter/filter_proc.h"
#include "tests/storage/counting_file.h"
#include "text/text.h"

namespace {

using namespace std::string_literals;

// A null text becomes an empty string. The length, not the first 0, decides where the units end,
// so zeros inside a string take part in the comparison.
std::u16string Units(const STRING &s) { return s.text ? std::u16string(s.text, s.text + s.length) : u""; }

TEST(Strings, AssignCopyAndDestroy) {
    EXPECT_EQ(STRING_Assign(nullptr).text, nullptr);
    EXPECT_EQ(STRING_Assign(nullptr).length, 0u);

    // Text that holds nothing but its terminator is still borrowed: the pointer is kept, unlike
    // for a null argument, and owned stays null.
    uint16_t lone[] = {0};
    const STRING empty = STRING_Assign(lone);
    EXPECT_EQ(empty.text, lone);
    EXPECT_EQ(empty.length, 0u);
    EXPECT_EQ(empty.owned, nullptr);
    STRING copyOfEmpty = STRING_Copy(empty);
    EXPECT_EQ(copyOfEmpty.text, nullptr) << "a copy of an empty string is the all-zero record";

    uint16_t abc[] = {'a', 'b', 'c', 0};
    const STRING borrowed = STRING_Assign(abc);
    EXPECT_EQ(borrowed.length, 3u);
    STRING copy = STRING_Copy(borrowed);
    ASSERT_NE(copy.text, abc);
    EXPECT_EQ(copy.owned, copy.text);
    EXPECT_EQ(copy.text[3], 0);
    EXPECT_EQ(Units(copy), u"abc");

    // 321 is 0x141, so its low 8 bits are 0x41, the same byte as 65. Comparing 4 bytes for a
    // length of 3 takes in the terminator.
    uint16_t wide[] = {65, 233, 321, 0};
    BYTESTRING bytes = STRING_CopyToByteString(STRING_Assign(wide));
    ASSERT_EQ(bytes.length, 3u);
    EXPECT_EQ(std::memcmp(bytes.text, "\x41\xE9\x41", 4), 0) << "the low 8 bits survive, then a 0";

    STRING_Destroy(copy);
    EXPECT_EQ(copy.text, nullptr);
    STRING_Destroy(copy); // a second destruction frees nothing
    BYTESTRING_Destroy(bytes);
    EXPECT_EQ(bytes.owned, nullptr);
}

struct StreamStrings : ::testing::Test {
    CountingFile host;
    FilterProc *proc = VwAllocProc();
    // Clearing the state drops the reader's pointer without closing it, so a test that serves
    // bytes again has to close the previous reader first.
    void Serve(std::initializer_list<uint8_t> bytes) {
        host.data.assign(bytes);
        std::memset(&proc->state, 0, sizeof proc->state);
        proc->state.storage.streams[kStreamDocument].reader = OpenCountingReader(host);
    }
    void TearDown() override {
        if (BufferedReader *r = proc->state.storage.streams[kStreamDocument].reader) VwCharToBlock(r);
        VwFreeProc(proc);
    }
};

TEST_F(StreamStrings, CountsFromRecordLengths) {
    struct Case {
        const char *what;
        bool words;
        // Counts are in bytes for words too: 7 gives 7 / 2 = 3 units and leaves the stream at 6,
        // while the largest count stops at the 8 bytes served, which are 4 units.
        uint32_t count;
        std::u16string text;
        uint32_t position; // where the stream is left
    } cases[] = {
        {"bytes", false, 2, u"Hi", 2},
        {"words, odd count leaves the last byte", true, 7, u"Hi!", 6},
        {"zero count reads nothing", true, 0, u"", 0},
        {"bytes past the stream are not read", false, 100, u"Hi!\0\0\0\0\0"s, 8},
        {"a count of four gigabytes", true, 0xFFFFFFFFu, u"Hi!\0"s, 8},
    };
    for (const Case &c : cases) {
        if (c.words) Serve({'H', 0, 'i', 0, '!', 0, 0, 0});
        else Serve({'H', 'i', '!', 0, 0, 0, 0, 0});
        const STRING s = c.words ? STRING_AssignFromWordStream(c.count, proc)
                                 : STRING_AssignFromByteStream(c.count, proc);
        EXPECT_EQ(Units(s), c.text) << c.what;
        if (s.text != nullptr) {
            EXPECT_EQ(s.text[s.length], 0) << c.what;
        }
        EXPECT_EQ(IODocumentTell(proc), c.position) << c.what;
        // Both records point at the same memory, so just one of them may be destroyed; s is const
        // and cannot be cleared itself.
        STRING copy = s;
        STRING_Destroy(copy);
        VwCharToBlock(proc->state.storage.streams[kStreamDocument].reader);
        // Null tells TearDown that this reader is already closed.
        proc->state.storage.streams[kStreamDocument].reader = nullptr;
    }
}

} // namespace
