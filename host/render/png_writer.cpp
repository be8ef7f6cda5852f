// The PNG writer of pixel pages: 8-bit RGB rows, each filtered against the row above (the Up
// filter, which suits drawings with large flat areas), deflated by ISA-L at its fastest level
// and cut into IDAT chunks. ISA-L's level 1 makes files a little smaller than zlib's level 1
// with run-length matching and takes a fraction of its time; the pixels are the same.
#include "host/render/png_writer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Rows are deflated in blocks of about this many bytes, and IDAT chunks written of this size.
constexpr size_t kBlockBytes = 1 << 20;
constexpr size_t kChunkBytes = 1 << 18;

void Put32(uint8_t *p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Writes one chunk: length, type, data and the CRC of type and data.
bool Chunk(FILE *f, const char type[4], const uint8_t *data, size_t size) {
    uint8_t head[8];
    Put32(head, static_cast<uint32_t>(size));
    std::memcpy(head + 4, type, 4);
    uint32_t crc = crc32_gzip_refl(0, head + 4, 4);
    if (size != 0) crc = crc32_gzip_refl(crc, data, size);
    uint8_t tail[4];
    Put32(tail, crc);
    return std::fwrite(head, 1, 8, f) == 8 && (size == 0 || std::fwrite(data, 1, size, f) == size) &&
           std::fwrite(tail, 1, 4, f) == 4;
}

} // namespace

bool RenderWritePngRgb(FILE *f, uint32_t width, uint32_t height, const uint8_t *pixels,
                       size_t stride, std::string *error) {
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu / 3 || height > 0x7FFFFFFFu) {
        *error = "the page has no pixels to write";
        return false;
    }
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    uint8_t ihdr[13];
    Put32(ihdr, width);
    Put32(ihdr + 4, height);
    ihdr[8] = 8;  // bits per sample
    ihdr[9] = 2;  // RGB
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering
    ihdr[12] = 0; // not interlaced
    auto failed = [&]() {
        *error = errno != 0 ? std::strerror(errno) : "the PNG writer failed";
        return false;
    };
    errno = 0;
    if (std::fwrite(kSignature, 1, 8, f) != 8 || !Chunk(f, "IHDR", ihdr, sizeof ihdr)) return failed();

    const size_t rowBytes = 1 + static_cast<size_t>(width) * 3;
    const size_t rowsPerBlock = rowBytes >= kBlockBytes ? 1 : kBlockBytes / rowBytes;
    std::vector<uint8_t> block(rowBytes * rowsPerBlock);
    std::vector<uint8_t> previous(rowBytes, 0), current(rowBytes, 0);
    std::vector<uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
    std::vector<uint8_t> out(kChunkBytes);

    // The stream holds its own input buffer and history (some 200 KB): kept off the stack.
    auto held = std::make_unique<isal_zstream>();
    isal_zstream &stream = *held;
    isal_deflate_init(&stream);
    stream.level = 1;
    stream.level_buf = levelBuffer.data();
    stream.level_buf_size = static_cast<uint32_t>(levelBuffer.size());
    stream.gzip_flag = IGZIP_ZLIB;
    stream.flush = NO_FLUSH;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uint32_t>(out.size());

    // Deflates what the stream holds as input, writing every full output buffer as a chunk.
    auto drain = [&](bool last) {
        for (;;) {
            if (isal_deflate(&stream) != COMP_OK) return false;
            if (stream.avail_out == 0) {
                if (!Chunk(f, "IDAT", out.data(), out.size())) return false;
                stream.next_out = out.data();
                stream.avail_out = static_cast<uint32_t>(out.size());
                continue;
            }
            if (stream.avail_in != 0) continue;
            if (!last || stream.internal_state.state == ZSTATE_END) return true;
        }
    };

    for (uint32_t y = 0; y < height;) {
        size_t filled = 0;
        for (size_t r = 0; r < rowsPerBlock && y < height; ++r, ++y) {
            const auto *px = reinterpret_cast<const uint32_t *>(pixels + static_cast<size_t>(y) * stride);
            uint8_t *c = current.data() + 1;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t v = px[x];
                *c++ = static_cast<uint8_t>(v >> 16);
                *c++ = static_cast<uint8_t>(v >> 8);
                *c++ = static_cast<uint8_t>(v);
            }
            uint8_t *row = block.data() + filled;
            row[0] = 2; // Up: each byte less the byte above it
            for (size_t i = 1; i < rowBytes; ++i)
                row[i] = static_cast<uint8_t>(current[i] - previous[i]);
            previous.swap(current);
            filled += rowBytes;
        }
        stream.next_in = block.data();
        stream.avail_in = static_cast<uint32_t>(filled);
        stream.end_of_stream = y == height ? 1 : 0;
        if (!drain(y == height)) return failed();
    }
    const size_t tail = out.size() - stream.avail_out;
    if ((tail != 0 && !Chunk(f, "IDAT", out.data(), tail)) || !Chunk(f, "IEND", nullptr, 0))
        return failed();
    return true;
}
