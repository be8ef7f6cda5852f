// The buffered reader over a host file that counts what it is asked.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/storage.h"
#include "tests/storage/counting_file.h"

namespace {

// Each test gets its own reader over 5000 bytes of a pattern in which neighbours differ by 7 and
// values repeat only after 256 bytes, so a read that lands a few bytes off fails. Offsets 4998 and
// 4999 hold 173 and 180, which cannot be mistaken for the 0xFF read past the end.
struct ReaderTest : ::testing::Test {
    CountingFile host{5000};
    void Fill() {
        for (size_t i = 0; i < host.data.size(); ++i) host.data[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    BufferedReader *reader = nullptr;
    void SetUp() override {
        Fill();
        reader = VwBlockToChar(&host.file);
        ASSERT_NE(reader, nullptr);
        // VwBlockToChar is given only the host routines, so the length is set by hand and must
        // match the size of host.data.
        reader->streamLength = 5000;
    }
    void TearDown() override { VwCharToBlock(reader); }
};

TEST_F(ReaderTest, SeeksInsideTheBufferStayInsideAndTheBufferEndGoesToTheHost) {
    EXPECT_EQ(IOGetByte(reader), host.data[0]);
    ASSERT_EQ(reader->bytesInBuffer, kReaderBufferSize);
    int seeksBefore = host.seeks;

    ASSERT_EQ(VwCharSeek(reader, 0, DZ_SEEK_SET), 0);
    EXPECT_EQ(IOGetByte(reader), host.data[0]);
    // The last offset the full buffer covers; one more, below, costs exactly one host seek.
    ASSERT_EQ(VwCharSeek(reader, kReaderBufferSize - 1, DZ_SEEK_SET), 0);
    EXPECT_EQ(IOGetByte(reader), host.data[kReaderBufferSize - 1]);
    EXPECT_EQ(host.seeks, seeksBefore) << "seeks within the buffer must not reach the host";

    ASSERT_EQ(VwCharSeek(reader, kReaderBufferSize, DZ_SEEK_SET), 0);
    EXPECT_EQ(host.seeks, seeksBefore + 1);
    EXPECT_EQ(IOGetByte(reader), host.data[kReaderBufferSize]);
    EXPECT_EQ(VwCharTell(reader), kReaderBufferSize + 1);
}

TEST_F(ReaderTest, SeekFromTheEndGivesTheLength) {
    ASSERT_EQ(VwCharSeek(reader, 0, DZ_SEEK_END), 0);
    EXPECT_EQ(VwCharTell(reader), 5000u);
}

TEST_F(ReaderTest, PastTheEndEveryByteIs0xFFAndRefillsAnswerMinusOne) {
    ASSERT_EQ(VwCharSeek(reader, 4998, DZ_SEEK_SET), 0);
    EXPECT_EQ(IOGetByte(reader), host.data[4998]);
    EXPECT_EQ(IOGetByte(reader), host.data[4999]);
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(IOGetByte(reader), 0xFF) << i;
    // Called twice to show that a failed refill leaves the reader answering the same way.
    EXPECT_EQ(vxfilbuf(reader), -1);
    EXPECT_EQ(vxfilbuf(reader), -1);
    // The position past the end never wraps back into the stream.
    EXPECT_GE(VwCharTell(reader), 5000u);
}

TEST_F(ReaderTest, NumbersAreLittleEndian) {
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
    std::memcpy(host.data.data() + 100, bytes, 4);
    VwCharSeek(reader, 100, DZ_SEEK_SET);
    EXPECT_EQ(IOGetLong(reader), 0x12345678u);
    // The long moved the position on by four, so the word needs its own seek; it then takes 0x78
    // and 0x56 as 0x5678.
    VwCharSeek(reader, 100, DZ_SEEK_SET);
    EXPECT_EQ(IOGetWord(reader), 0x5678u);
}

} // namespace
