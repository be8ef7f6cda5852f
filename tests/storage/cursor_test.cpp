// The record cursor: reads bounded by a record's end, the sticky overrun, the saturating end,
// children bounded by their parent, and the frame check of a fixed layout.
#include <gtest/gtest.h>

#include <vector>

#include "storage/storage.h"
#include "tests/storage/counting_file.h"

namespace {

void PutHeader(std::vector<uint8_t> &out, uint16_t verInst, uint16_t type, uint32_t length) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(verInst >> (8 * i)));
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(type >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
}

struct CursorTest : ::testing::Test {
    CountingFile host;
    StreamSlot slot{};
    // A stream of one atom of the given body, followed by a record of 0xEE bytes that a read
    // running past the atom would meet.
    RecordHeader OpenAtom(const std::vector<uint8_t> &body) {
        host.data.clear();
        PutHeader(host.data, 0, 1000, static_cast<uint32_t>(body.size()));
        host.data.insert(host.data.end(), body.begin(), body.end());
        PutHeader(host.data, 0, 0xEEEE, 8);
        host.data.insert(host.data.end(), 8, 0xEE);
        return Reopen();
    }
    RecordHeader Reopen() {
        if (slot.reader != nullptr) VwCharToBlock(slot.reader);
        slot.reader = OpenCountingReader(host);
        EXPECT_NE(slot.reader, nullptr);
        return IOGetNextHeader(&slot);
    }
    void TearDown() override {
        if (slot.reader != nullptr) VwCharToBlock(slot.reader);
    }
};

TEST_F(CursorTest, ReadsStopAtTheRecordEnd) {
    // A six-byte body: 01 02 03 04 05 06. Each case reads in its order from the body's start.
    enum Read { kByte, kWord, kLong };
    struct Case {
        const char *name;
        std::vector<Read> reads;
        std::vector<uint32_t> values;
        bool overrun;
        uint32_t stopsAt; // stream offset after the reads
    } cases[] = {
        {"inside", {kWord, kWord}, {0x0201, 0x0403}, false, 12},
        {"exactly to the end", {kLong, kWord}, {0x04030201, 0x0605}, false, 14},
        {"a long across the end", {kWord, kWord, kLong}, {0x0201, 0x0403, 0}, true, 14},
        {"at the end", {kLong, kWord, kByte}, {0x04030201, 0x0605, 0}, true, 14},
        {"a long across the end, then a byte", {kByte, kLong, kLong, kByte},
         {0x01, 0x05040302, 0, 0}, true, 14},
    };
    for (const Case &c : cases) {
        const RecordHeader h = OpenAtom({1, 2, 3, 4, 5, 6});
        RecordCursor cursor = IOEnterRecord(slot.reader, &h);
        EXPECT_EQ(cursor.start, 8u) << c.name;
        EXPECT_EQ(cursor.end, 14u) << c.name;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const uint32_t got = c.reads[i] == kByte   ? IOCursorByte(&cursor)
                                 : c.reads[i] == kWord ? IOCursorWord(&cursor)
                                                       : IOCursorLong(&cursor);
            EXPECT_EQ(got, c.values[i]) << c.name << " read " << i;
        }
        EXPECT_EQ(cursor.overrun != 0, c.overrun) << c.name;
        EXPECT_EQ(IOLocalTell(slot.reader), c.stopsAt) << c.name;
    }
}

TEST_F(CursorTest, EndSaturatesInsteadOfWrapping) {
    struct Case {
        uint32_t bodyOffset, length, end;
    } cases[] = {
        {8, 6, 14},
        {0xFFFFFF00u, 0xFFu, 0xFFFFFFFFu},
        {0xFFFFFF00u, 0x100u, 0xFFFFFFFFu},  // would wrap to 0
        {0xFFFFFF00u, 0x1000u, 0xFFFFFFFFu}, // would wrap to 0xF00, before the body
        {8, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case &c : cases) {
        const RecordHeader h{0, 0, 1000, c.length, c.bodyOffset};
        EXPECT_EQ(IORecordEnd(&h), c.end) << std::hex << c.bodyOffset << "+" << c.length;
        const RecordCursor cursor = IOEnterRecord(nullptr, &h);
        EXPECT_GE(cursor.end, cursor.start) << std::hex << c.bodyOffset << "+" << c.length;
    }
}

TEST_F(CursorTest, ChildEndsNoLaterThanItsParent) {
    // A container of 24 bytes holding an atom of 4 and an atom claiming 0x7FFFFFFF.
    host.data.clear();
    PutHeader(host.data, 0x000F, 2000, 24);
    PutHeader(host.data, 0, 1001, 4);
    host.data.insert(host.data.end(), {0x11, 0x22, 0x33, 0x44});
    PutHeader(host.data, 0, 1002, 0x7FFFFFFF);
    host.data.insert(host.data.end(), {0x55, 0x66, 0x77, 0x88, 0x99, 0xAA});
    const RecordHeader outer = Reopen();
    RecordCursor parent = IOEnterRecord(slot.reader, &outer);
    EXPECT_EQ(parent.end, 32u);

    std::vector<uint32_t> sizes;
    std::vector<uint32_t> firsts;
    while (IOCursorInside(&parent)) {
        const RecordHeader h = IOGetNextHeader(&slot);
        RecordCursor child = IOEnterChild(&parent, &h);
        sizes.push_back(IOCursorSize(&child));
        firsts.push_back(IOCursorLong(&child));
        EXPECT_FALSE(child.overrun);
        IOLocalSeek(slot.reader, child.end, DZ_SEEK_SET);
    }
    EXPECT_EQ(sizes, (std::vector<uint32_t>{4, 4}));
    EXPECT_EQ(firsts, (std::vector<uint32_t>{0x44332211u, 0x88776655u}));
    EXPECT_FALSE(parent.overrun);

    // A child header that starts past its parent's end has no body at all.
    const RecordHeader late{0, 0, 1003, 4, 40};
    const RecordCursor beyond = IOEnterChild(&parent, &late);
    EXPECT_EQ(IOCursorSize(&beyond), 0u);
    EXPECT_LE(beyond.start, beyond.end);

    // Bounded by the stream: the claimed length ends where the stream does.
    RecordCursor inStream = IOEnterRecord(slot.reader, &outer);
    inStream.end = kPastEndOfStream;
    IOCursorWithinStream(&inStream);
    EXPECT_EQ(inStream.end, host.data.size());
}

TEST_F(CursorTest, FrameCheckOfAFixedLayout) {
    struct Case {
        const char *name;
        uint32_t bodyBytes, layout;
        bool holds;
    } cases[] = {
        {"short", 7, 8, false},
        {"exact", 8, 8, true},
        {"long", 12, 8, true},
        {"empty", 0, 1, false},
    };
    for (const Case &c : cases) {
        const RecordHeader h = OpenAtom(std::vector<uint8_t>(c.bodyBytes, 0x5A));
        RecordCursor cursor = IOEnterRecord(slot.reader, &h);
        EXPECT_EQ(IOEnterFrame(&cursor, c.layout), c.holds) << c.name;
        EXPECT_EQ(cursor.overrun != 0, !c.holds) << c.name;
        // A record too short for its layout is read as absent: zeros, never the next record.
        uint32_t sum = 0;
        for (uint32_t i = 0; i < c.layout; ++i) sum += IOCursorByte(&cursor);
        EXPECT_EQ(sum, c.holds ? 0x5Au * c.layout : 0u) << c.name;
        EXPECT_LE(IOLocalTell(slot.reader), h.bodyOffset + c.bodyBytes) << c.name;
    }
}

TEST_F(CursorTest, SeekAndLeftStayInsideTheBody) {
    const RecordHeader h = OpenAtom({1, 2, 3, 4, 5, 6, 7, 8});
    RecordCursor cursor = IOEnterRecord(slot.reader, &h);
    IOCursorSeek(&cursor, 4);
    EXPECT_EQ(IOCursorLeft(&cursor), 4u);
    EXPECT_TRUE(IOCursorHolds(&cursor, 4));
    EXPECT_FALSE(IOCursorHolds(&cursor, 5));
    EXPECT_EQ(IOCursorLong(&cursor), 0x08070605u);
    IOCursorSeek(&cursor, 100); // past the end: at the end, nothing left
    EXPECT_EQ(IOLocalTell(slot.reader), 16u);
    EXPECT_EQ(IOCursorLeft(&cursor), 0u);
    EXPECT_FALSE(IOCursorInside(&cursor));
    EXPECT_FALSE(cursor.overrun);

    // The overrun is sticky: once a read has run past the end, even bytes inside read as zeros.
    EXPECT_EQ(IOCursorByte(&cursor), 0u);
    EXPECT_TRUE(cursor.overrun);
    IOCursorSeek(&cursor, 0);
    EXPECT_EQ(IOCursorLong(&cursor), 0u);
    EXPECT_TRUE(cursor.overrun);
}

TEST_F(CursorTest, ReaderOfNoStreamReadsNothing) {
    const RecordHeader h{0, 0, 1000, 8, 8};
    RecordCursor cursor = IOEnterRecord(nullptr, &h);
    EXPECT_EQ(IOCursorLong(&cursor), 0u);
    EXPECT_TRUE(cursor.overrun);
    EXPECT_FALSE(IOCursorInside(&cursor));
}

} // namespace
