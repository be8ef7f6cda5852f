// Compound-file streams, the buffered byte reader and the record reader of the presentation
// stream. Every byte the filter reads from a document passes through here.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"


constexpr uint32_t kReaderBufferSize = 2048;

// A stream position beyond every offset a file can name: a step that would leave the stream
// lands here, so that every walk bounded by an end offset ends.
constexpr uint32_t kPastEndOfStream = 0xFFFFFFFFu;

// Stream length of a reader whose length was not measured.
constexpr uint32_t kUnknownStreamLength = 0xFFFFFFFFu;

// One open stream with its 2048-byte read buffer.
struct BufferedReader {
    int16_t bytesLeft;      // bytes still to deliver from the buffer; negative past the end
    uint32_t bytesInBuffer; // what the last host read delivered
    uint32_t bufferOffset;  // stream offset of the first buffered byte
    const uint8_t *next;    // next byte to deliver
    HostFile *file;
    uint32_t streamLength;  // measured at open, or kUnknownStreamLength
    uint8_t buffer[kReaderBufferSize];
};

// The filter's record of one stream.
struct StreamSlot {
    BufferedReader *reader; // null when the stream is not open
    uint16_t ownedHandle;   // 1 when the filter opened the handle and must close it
    uint32_t length;        // stream length in bytes, measured at open
};

enum StreamIndex : uint32_t {
    kStreamDocument = 0,   // "PowerPoint Document"
    kStreamCurrentUser = 1,
    kStreamPictures = 2,
    kStreamSummary = 3,    // U+0005 "SummaryInformation"
    kStreamDocSummary = 4, // U+0005 "DocumentSummaryInformation"
    kStreamCount = 5
};

// The 8-byte header of a record of the presentation stream, as held in memory.
struct RecordHeader {
    uint16_t version;    // 0 to 15; 15 marks a container
    uint16_t instance;   // 0 to 4095
    uint16_t type;
    uint32_t length;     // bytes that follow the header
    uint32_t bodyOffset; // stream offset of the first byte after the header
};

constexpr uint16_t kContainerVersion = 15;
constexpr uint32_t kRecordHeaderBytes = 8;
// The first word of a header: the version in its low 4 bits, the instance in the high 12.
constexpr uint16_t kRecordVersionMask = 0x000F;
constexpr uint16_t kRecordInstanceShift = 4;

// The streams of the open document: the storage room's part of the instance.
struct StorageState {
    StreamSlot streams[kStreamCount];
    uint16_t fileType;      // the file-type id given at open; 0x0638 opens "PP97_DUALSTORAGE"
    uint8_t picturesPresent; // the "Pictures" stream was opened
};

// --- compound-file streams ---------------------------------------------------------------------
// Opens the streams of the document into storage, by its file-type id. Returns 0, -4 for an
// encrypted document (or a handle that is itself a stream), -5 when a required stream is missing.
int32_t OLE2Open(HostFile *file, StorageState *storage);
int32_t OLE2OpenStream(HostFile *storage, const char16_t *name, StreamSlot *slot,
                       int32_t queryCode, int32_t openMode);
void OLE2DestroyStream(StreamSlot *slot);

// --- buffered reader ---------------------------------------------------------------------------
BufferedReader *VwBlockToChar(HostFile *file);
HostFile *VwCharToBlock(BufferedReader *reader);
int32_t vxfilbuf(BufferedReader *reader);
// The stream offset of the next byte to deliver. Every record step asks it, so it is inline.
inline uint32_t VwCharTell(const BufferedReader *reader) {
    // Past the end of the stream the count of bytes asked for goes on rising; the position is
    // held at the largest offset rather than wrapping round to the start of the stream.
    int64_t position = static_cast<int64_t>(reader->bufferOffset) + reader->bytesInBuffer -
                       reader->bytesLeft;
    if (position > static_cast<int64_t>(kPastEndOfStream)) return kPastEndOfStream;
    if (position < 0) return 0;
    return static_cast<uint32_t>(position);
}
int32_t VwCharSeek(BufferedReader *reader, uint32_t offset, int32_t origin);

// Takes one byte from a reader: from the buffer while bytes are left, else through vxfilbuf.
// Returns 0 to 255, or -1 past the end of the stream.
inline int32_t IOTakeByte(BufferedReader *reader) {
    if (reader->bytesLeft > 0) {
        --reader->bytesLeft;
        return *reader->next++;
    }
    --reader->bytesLeft;
    return vxfilbuf(reader);
}

// --- record reader -----------------------------------------------------------------------------
// Number readers: a byte past the end of the stream reads as 0xFF. A null reader (a stream that
// is not open) reads as the end of a stream.
uint8_t IOGetByte(BufferedReader *reader);
uint16_t IOGetWord(BufferedReader *reader);
uint32_t IOGetLong(BufferedReader *reader);
inline uint32_t IOLocalTell(const BufferedReader *reader) {
    return reader != nullptr ? VwCharTell(reader) : kPastEndOfStream;
}
void IOLocalSeek(BufferedReader *reader, uint32_t offset, int32_t origin);

RecordHeader IOGetNextHeader(StreamSlot *slot);
void IOGotoNextHeader(StreamSlot *slot, const RecordHeader *header);
// Moves the stream past the whole record, container or atom, to the record after it.
void IOSkipRecord(StreamSlot *slot, const RecordHeader *header);

// Where a record's header starts: eight bytes before its body.
inline uint32_t IOHeaderOffset(const RecordHeader *header) {
    return header->bodyOffset >= 8 ? header->bodyOffset - 8u : 0;
}

// --- record cursor -----------------------------------------------------------------------------
// One record being read, bounded by its end. A handler receives the cursor of its record and
// reads its body through it: a read that would cross the end yields zeros, leaves the stream at
// the end and sets overrun, which stays set for the handler to test: from then on the cursor
// reads only zeros. Entering a fixed layout
// checks once that the body holds it (the frame check).
struct RecordCursor {
    BufferedReader *reader;
    uint32_t start;  // stream offset of the first byte of the body
    uint32_t end;    // stream offset just past the body, never beyond kPastEndOfStream
    uint8_t overrun; // a read ran past the end, or the body was too short for its layout
};

// The end of a record's body: the one place it is reckoned. A length that would carry the end
// past 32 bits saturates at kPastEndOfStream instead of wrapping round to lead backwards.
uint32_t IORecordEnd(const RecordHeader *header);
// The cursor of a record whose header was just read: the stream stands at its body.
RecordCursor IOEnterRecord(BufferedReader *reader, const RecordHeader *header);
// The cursor of a record inside another: a child that claims to run past its parent ends with it.
RecordCursor IOEnterChild(const RecordCursor *parent, const RecordHeader *header);
// Ends the cursor no later than the end of its stream.
void IOCursorWithinStream(RecordCursor *cursor);

// The frame check: true when the body holds bytes bytes, so that a fixed layout of that size can
// be read without running into the next record. A body too short sets overrun.
bool IOEnterFrame(RecordCursor *cursor, uint32_t bytes);
// True when bytes more bytes from the stream position lie inside the record.
bool IOCursorHolds(const RecordCursor *cursor, uint32_t bytes);
// Bytes of the body from the stream position to the end; 0 at or past the end.
uint32_t IOCursorLeft(const RecordCursor *cursor);
// Bytes of the whole body, from its start to its end.
uint32_t IOCursorSize(const RecordCursor *cursor);
// True while the stream position lies inside the record (a walk of its children goes on).
bool IOCursorInside(const RecordCursor *cursor);
// Moves to offset bytes into the body; an offset past the end leaves the stream at the end.
void IOCursorSeek(RecordCursor *cursor, uint32_t offset);

// Number readers bounded by the record: little-endian, zero past the end. Inside the record, a
// byte beyond the end of the stream reads as 0xFF, as through IOGetByte.
uint8_t IOCursorByte(RecordCursor *cursor);
uint16_t IOCursorWord(RecordCursor *cursor);
uint32_t IOCursorLong(RecordCursor *cursor);
