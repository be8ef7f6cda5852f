// The record reader: headers, the step to the next record, and walks over damaged lengths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/storage.h"
#include "tests/storage/counting_file.h"

namespace {

// Appends the 8-byte header with the low byte first: two bytes of version and instance, two of
// type, four of length. Type 0x03E8 is stored as E8 03.
void PutHeader(std::vector<uint8_t> &out, uint16_t verInst, uint16_t type, uint32_t length) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(verInst >> (8 * i)));
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(type >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
}

// A test fills host.data, calls Open, then reads through slot. The data must be complete before
// Open, which takes the stream length from its size at that moment.
struct RecordsTest : ::testing::Test {
    CountingFile host;
    StreamSlot slot{};
    void Open() {
        slot.reader = OpenCountingReader(host);
        ASSERT_NE(slot.reader, nullptr);
        slot.length = static_cast<uint32_t>(host.data.size());
    }
    // Closes the reader a test leaves open. Tests that close it themselves set the pointer to
    // null, or it would be closed twice.
    void TearDown() override {
        if (slot.reader != nullptr) VwCharToBlock(slot.reader);
    }
    // Walks the records from 0 to end as every walk of the filter does, and returns the header
    // offsets it visited.
    std::vector<uint32_t> Walk(uint32_t end, size_t limit = 1000) {
        std::vector<uint32_t> visited;
        IOLocalSeek(slot.reader, 0, DZ_SEEK_SET);
        // The limit ends a walk that stops advancing, so a faulty step fails the test instead of
        // hanging it.
        while (IOLocalTell(slot.reader) < end && visited.size() < limit) {
            RecordHeader h = IOGetNextHeader(&slot);
            // The body starts right after the 8-byte header, so subtracting 8 gives the header's
            // own offset.
            visited.push_back(h.bodyOffset - 8);
            IOGotoNextHeader(&slot, &h);
        }
        return visited;
    }
};

TEST_F(RecordsTest, HeaderWordGivesVersionAndInstance) {
    struct Case {
        uint16_t word;
        // The low four bits are the version and the upper twelve the instance: 0xFFF3 gives 3 and
        // 0xFFF, which is 4095.
        uint16_t version, instance;
    } cases[] = {{0x000F, 15, 0}, {0x0FF0, 0, 255}, {0xFFF3, 3, 4095}};
    for (const Case &c : cases) {
        host.data.clear();
        // No body follows, so this also shows that a header is returned with its length as stored,
        // even when the stream is shorter.
        PutHeader(host.data, c.word, 0x03E8, 0x12345678);
        Open();
        RecordHeader h = IOGetNextHeader(&slot);
        EXPECT_EQ(h.version, c.version) << std::hex << c.word;
        EXPECT_EQ(h.instance, c.instance) << std::hex << c.word;
        EXPECT_EQ(h.type, 0x03E8);
        EXPECT_EQ(h.length, 0x12345678u);
        EXPECT_EQ(h.bodyOffset, 8u);
        VwCharToBlock(slot.reader);
        slot.reader = nullptr;
    }
}

TEST_F(RecordsTest, StepsIntoContainersAndOverAtomsIncludingEmptyOnes) {
    // container(atom len 0, empty container, atom len 4) atom
    PutHeader(host.data, 0x000F, 1000, 8 + 8 + 12);
    PutHeader(host.data, 0x0000, 1001, 0);
    PutHeader(host.data, 0x000F, 1002, 0);
    PutHeader(host.data, 0x0000, 1003, 4);
    for (uint8_t b : {1, 2, 3, 4}) host.data.push_back(b);
    PutHeader(host.data, 0x0000, 1004, 2);
    for (uint8_t b : {5, 6}) host.data.push_back(b);
    Open();
    // The container's body begins at 8. The empty atom there ends at 16, the empty container at
    // 24, and the atom with 4 bytes at 36, where the last record starts.
    EXPECT_EQ(Walk(slot.length), (std::vector<uint32_t>{0, 8, 16, 24, 36}));
}

TEST_F(RecordsTest, HeaderPastTheEndIsAllOnes) {
    PutHeader(host.data, 0, 1, 0);
    Open();
    IOLocalSeek(slot.reader, 8, DZ_SEEK_SET);
    RecordHeader h = IOGetNextHeader(&slot);
    EXPECT_EQ(h.version, 15);
    EXPECT_EQ(h.instance, 4095);
    EXPECT_EQ(h.type, 0xFFFF);
    EXPECT_EQ(h.length, 0xFFFFFFFFu);
}

// The second header lies at 12 and its body at 20. Length 0xFFFFFFF0 added to 20 in 32 bits wraps
// to 4, inside the first record, which would send an unchecked walk round again.
TEST_F(RecordsTest, DamagedLengthsNeverStepBackwardsOrPastTheStream) {
    struct Case {
        const char *what;
        uint32_t length; // of the second atom
        uint32_t walkEnd;
    } cases[] = {
        {"length wraps round 32 bits back to the first record", 0xFFFFFFFFu - 15, 0xFFFFFFF0u},
        {"length runs past the end of the stream", 1000000, 0xFFFFFFF0u},
        {"walk bound beyond the stream", 4, 0xFFFFFFF0u},
    };
    for (const Case &c : cases) {
        host.data.clear();
        PutHeader(host.data, 0, 1, 4);
        host.data.resize(host.data.size() + 4);
        PutHeader(host.data, 0, 2, c.length);
        host.data.resize(host.data.size() + 4);
        Open();
        std::vector<uint32_t> visited = Walk(c.walkEnd);
        // Two records are real, so the bound leaves room for at most two reads beyond them, while
        // an endless walk would reach the limit of 1000.
        ASSERT_LT(visited.size(), 5u) << c.what;
        for (size_t i = 1; i < visited.size(); ++i) EXPECT_GT(visited[i], visited[i - 1]) << c.what;
        VwCharToBlock(slot.reader);
        slot.reader = nullptr;
    }
}

} // namespace
