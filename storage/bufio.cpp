// The buffered byte reader: one 2048-byte buffer per open stream, refilled from the host file.
// A seek inside the buffered range only moves the buffer pointers, and a refill seeks the host
// only when its position differs from the end of the buffer; record walking depends on both.
#include <cstdlib>
#include <cstring>

#include "storage/storage.h"

namespace {

// Past the end of a stream every byte taken lowers bytesLeft by one, so that the position
// keeps counting the bytes asked for. It is held above this floor so that the 16-bit count
// can never wrap round to a positive value and deliver bytes from outside the buffer.
constexpr int16_t kBytesLeftFloor = -16384;

int32_t HostTell(HostFile *file, uint32_t *position) {
    *position = 0;
    return file->tell(file, position);
}

} // namespace

BufferedReader *VwBlockToChar(HostFile *file) {
    auto *reader = static_cast<BufferedReader *>(std::malloc(sizeof(BufferedReader)));
    if (reader == nullptr) return nullptr;
    reader->bytesLeft = 0;
    reader->bytesInBuffer = 0;
    reader->bufferOffset = 0;
    reader->next = reader->buffer;
    reader->file = file;
    reader->streamLength = kUnknownStreamLength;
    return reader;
}

HostFile *VwCharToBlock(BufferedReader *reader) {
    HostFile *file = reader->file;
    std::free(reader);
    return file;
}

int32_t vxfilbuf(BufferedReader *reader) {
    reader->bufferOffset += reader->bytesInBuffer;
    reader->bytesInBuffer = 0;

    // Nothing is asked of the host at or beyond the measured end of the stream.
    if (reader->bufferOffset < reader->streamLength) {
        HostFile *file = reader->file;
        uint32_t position = 0;
        HostTell(file, &position);
        bool positioned = true;
        if (position != reader->bufferOffset) {
            // A host that cannot reach the offset has no bytes for it: reading from wherever
            // it stands instead would deliver bytes of another part of the stream.
            positioned = reader->bufferOffset <= 0x7FFFFFFFu &&
                         file->seek(file, DZ_SEEK_SET, static_cast<int32_t>(reader->bufferOffset)) == 0;
        }
        if (positioned) {
            uint32_t got = 0;
            if (file->read(file, reader->buffer, kReaderBufferSize, &got) != 0) got = 0;
            reader->bytesInBuffer = got > kReaderBufferSize ? kReaderBufferSize : got;
        }
    }

    if (reader->bytesInBuffer == 0) {
        if (reader->bytesLeft < kBytesLeftFloor) reader->bytesLeft = kBytesLeftFloor;
        return -1;
    }
    reader->bytesLeft = static_cast<int16_t>(reader->bytesInBuffer - 1);
    reader->next = reader->buffer + 1;
    return reader->buffer[0];
}

int32_t VwCharSeek(BufferedReader *reader, uint32_t offset, int32_t origin) {
    if (origin == DZ_SEEK_CUR) {
        offset += VwCharTell(reader);
    } else if (origin == DZ_SEEK_END) {
        HostFile *file = reader->file;
        if (file->seek(file, DZ_SEEK_END, static_cast<int32_t>(offset)) != 0) return -1;
        uint32_t position = 0;
        if (HostTell(file, &position) != 0) return -1;
        offset = position;
    }

    if (offset >= reader->bufferOffset && offset - reader->bufferOffset < reader->bytesInBuffer) {
        uint32_t within = offset - reader->bufferOffset;
        reader->bytesLeft = static_cast<int16_t>(reader->bytesInBuffer - within);
        reader->next = reader->buffer + within;
        return 0;
    }

    reader->bytesLeft = 0;
    reader->bytesInBuffer = 0;
    reader->bufferOffset = offset;
    reader->next = reader->buffer;
    if (offset >= reader->streamLength) return 0; // the refill answers end of stream
    if (offset > 0x7FFFFFFFu) return -1;
    HostFile *file = reader->file;
    return file->seek(file, DZ_SEEK_SET, static_cast<int32_t>(offset)) == 0 ? 0 : -1;
}
