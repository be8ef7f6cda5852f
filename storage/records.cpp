// The record reader: little-endian numbers, record headers and the step to the next record in
// document order.
#include "storage/storage.h"

uint8_t IOGetByte(BufferedReader *reader) {
    if (reader == nullptr) return 0xFF;
    int32_t byte = IOTakeByte(reader);
    return byte < 0 ? 0xFF : static_cast<uint8_t>(byte);
}

uint16_t IOGetWord(BufferedReader *reader) {
    uint16_t low = IOGetByte(reader);
    uint16_t high = IOGetByte(reader);
    return static_cast<uint16_t>(low | (high << 8));
}

uint32_t IOGetLong(BufferedReader *reader) {
    uint32_t low = IOGetWord(reader);
    uint32_t high = IOGetWord(reader);
    return low | (high << 16);
}

uint32_t IOLocalTell(const BufferedReader *reader) {
    return reader != nullptr ? VwCharTell(reader) : kPastEndOfStream;
}

void IOLocalSeek(BufferedReader *reader, uint32_t offset, int32_t origin) {
    if (reader != nullptr) VwCharSeek(reader, offset, origin);
}

RecordHeader IOGetNextHeader(StreamSlot *slot) {
    BufferedReader *reader = slot->reader;
    RecordHeader header;
    uint16_t word = IOGetWord(reader);
    header.version = word & kRecordVersionMask;
    header.instance = static_cast<uint16_t>(word >> kRecordInstanceShift);
    header.type = IOGetWord(reader);
    header.length = IOGetLong(reader);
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
