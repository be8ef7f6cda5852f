// The record reader: little-endian numbers, record headers and the step to the next record in
// document order.
#include "storage/storage.h"

uint8_t IOGetByte(BufferedReader *reader) {
    if (reader == nullptr) return 0xFF;
    int32_t byte = IOTakeByte(reader);
    return byte < 0 ? 0xFF : static_cast<uint8_t>(byte);
}

namespace {

// Takes count bytes (2 or 4) that the buffer holds, least significant first: what count calls
// of IOGetByte would deliver, without a refill to look for.
inline uint32_t TakeBuffered(BufferedReader *reader, unsigned count) {
    const uint8_t *p = reader->next;
    uint32_t value = 0;
    for (unsigned i = count; i-- > 0;) value = value << 8 | p[i];
    reader->next = p + count;
    reader->bytesLeft = static_cast<int16_t>(reader->bytesLeft - static_cast<int16_t>(count));
    return value;
}

} // namespace

uint16_t IOGetWord(BufferedReader *reader) {
    if (reader != nullptr && reader->bytesLeft >= 2) return static_cast<uint16_t>(TakeBuffered(reader, 2));
    uint16_t low = IOGetByte(reader);
    uint16_t high = IOGetByte(reader);
    return static_cast<uint16_t>(low | (high << 8));
}

uint32_t IOGetLong(BufferedReader *reader) {
    if (reader != nullptr && reader->bytesLeft >= 4) return TakeBuffered(reader, 4);
    uint32_t low = IOGetWord(reader);
    uint32_t high = IOGetWord(reader);
    return low | (high << 16);
}

void IOLocalSeek(BufferedReader *reader, uint32_t offset, int32_t origin) {
    if (reader != nullptr) VwCharSeek(reader, offset, origin);
}

RecordHeader IOGetNextHeader(StreamSlot *slot) {
    BufferedReader *reader = slot->reader;
    RecordHeader header;
    uint16_t word, type;
    if (reader != nullptr && reader->bytesLeft >= static_cast<int16_t>(kRecordHeaderBytes)) {
        // The whole header is buffered: read it in place.
        const uint32_t first = TakeBuffered(reader, 4);
        word = static_cast<uint16_t>(first);
        type = static_cast<uint16_t>(first >> 16);
        header.length = TakeBuffered(reader, 4);
    } else {
        word = IOGetWord(reader);
        type = IOGetWord(reader);
        header.length = IOGetLong(reader);
    }
    header.version = word & kRecordVersionMask;
    header.instance = static_cast<uint16_t>(word >> kRecordInstanceShift);
    header.type = type;
    header.bodyOffset = IOLocalTell(reader);
    return header;
}

namespace {

// Every step moves strictly forward and stays within the stream. The next record of a header
// read at or past the end of the stream, or of a record whose length would carry it past the
// end (or wrap round 32 bits and lead backwards), is beyond the stream: the step lands past
// every end offset, so that whatever walk made it ends there.
void StepFrom(StreamSlot *slot, const RecordHeader *header, bool enterContainer) {
    uint32_t streamEnd = slot->reader != nullptr ? slot->reader->streamLength : 0;
    uint64_t headerStart = header->bodyOffset >= 8 ? header->bodyOffset - 8u : 0;
    uint64_t next = enterContainer && header->version == kContainerVersion
                        ? header->bodyOffset
                        : static_cast<uint64_t>(header->bodyOffset) + header->length;
    if (headerStart >= streamEnd || next > streamEnd) next = kPastEndOfStream;
    IOLocalSeek(slot->reader, static_cast<uint32_t>(next), DZ_SEEK_SET);
}

} // namespace

void IOGotoNextHeader(StreamSlot *slot, const RecordHeader *header) { StepFrom(slot, header, true); }

void IOSkipRecord(StreamSlot *slot, const RecordHeader *header) { StepFrom(slot, header, false); }

uint32_t IORecordEnd(const RecordHeader *header) {
    const uint64_t end = static_cast<uint64_t>(header->bodyOffset) + header->length;
    return end < kPastEndOfStream ? static_cast<uint32_t>(end) : kPastEndOfStream;
}

RecordCursor IOEnterRecord(BufferedReader *reader, const RecordHeader *header) {
    return RecordCursor{reader, header->bodyOffset, IORecordEnd(header), 0};
}

RecordCursor IOEnterChild(const RecordCursor *parent, const RecordHeader *header) {
    RecordCursor child = IOEnterRecord(parent->reader, header);
    if (child.end > parent->end) child.end = parent->end;
    if (child.start > child.end) child.start = child.end;
    return child;
}

void IOCursorWithinStream(RecordCursor *cursor) {
    const uint32_t streamLength = cursor->reader != nullptr ? cursor->reader->streamLength : 0;
    if (cursor->end > streamLength) cursor->end = streamLength;
    if (cursor->start > cursor->end) cursor->start = cursor->end;
}

bool IOEnterFrame(RecordCursor *cursor, uint32_t bytes) {
    if (IOCursorSize(cursor) >= bytes) return true;
    cursor->overrun = 1;
    return false;
}

uint32_t IOCursorSize(const RecordCursor *cursor) {
    return cursor->end > cursor->start ? cursor->end - cursor->start : 0;
}

uint32_t IOCursorLeft(const RecordCursor *cursor) {
    const uint32_t at = IOLocalTell(cursor->reader);
    return at < cursor->end ? cursor->end - at : 0;
}

bool IOCursorHolds(const RecordCursor *cursor, uint32_t bytes) { return IOCursorLeft(cursor) >= bytes; }

bool IOCursorInside(const RecordCursor *cursor) { return IOLocalTell(cursor->reader) < cursor->end; }

void IOCursorSeek(RecordCursor *cursor, uint32_t offset) {
    const uint32_t size = IOCursorSize(cursor);
    IOLocalSeek(cursor->reader, cursor->start + (offset < size ? offset : size), DZ_SEEK_SET);
}

namespace {

// Claims bytes more bytes of the record for a read; past the end the claim fails, the stream
// moves to the end and the overrun stays set.
bool Claim(RecordCursor *cursor, uint32_t bytes) {
    if (cursor->overrun == 0 && IOCursorHolds(cursor, bytes)) return true;
    cursor->overrun = 1;
    if (cursor->reader != nullptr && IOLocalTell(cursor->reader) < cursor->end)
        IOLocalSeek(cursor->reader, cursor->end, DZ_SEEK_SET);
    return false;
}

} // namespace

uint8_t IOCursorByte(RecordCursor *cursor) { return Claim(cursor, 1) ? IOGetByte(cursor->reader) : 0; }

uint16_t IOCursorWord(RecordCursor *cursor) { return Claim(cursor, 2) ? IOGetWord(cursor->reader) : 0; }

uint32_t IOCursorLong(RecordCursor *cursor) { return Claim(cursor, 4) ? IOGetLong(cursor->reader) : 0; }
