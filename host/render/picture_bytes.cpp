// What the renderer and the picture store share about the bytes of a picture, without any
// drawing library: its kind from its first bytes, inflating, a DIB made a BMP file, and the
// document's streams read through the HostFile routines.
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "host/render/render.h"

namespace {

// Bytes are combined one by one, so p needs no alignment. The top byte is widened first because
// shifting a promoted int of 0x80 or more by 24 would not fit a signed int.
uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t *p, uint32_t v) {
    p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
}

} // namespace

const char *PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Png: return "PNG";
    case PictureKind::Dib: return "DIB";
    case PictureKind::Wmf: return "WMF";
    case PictureKind::Emf: return "EMF";
    case PictureKind::Pict: return "PICT";
    default: return "unknown kind";
    }
}

// The first match wins, so the order of the tests matters: distinctive signatures come first, and
// the looser DIB and PICT guesses run only on what those leave.
PictureKind PictureSniff(const std::vector<uint8_t> &b, bool dibFormat) {
    const size_t n = b.size();
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return PictureKind::Jpeg;
    if (n >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return PictureKind::Png;
    if (n >= 44 && Le32(b.data()) == 1 && std::memcmp(&b[40], " EMF", 4) == 0)
        return PictureKind::Emf;
    if (n >= 4 && Le32(b.data()) == 0x9AC6CDD7u) return PictureKind::Wmf; // placeable
    // A metafile without the placeable header: type 1 or 2, a header of 9 words, then version
    // 0x0100 or 0x0300.
    if (n >= 18 && (Le16(b.data()) == 1 || Le16(b.data()) == 2) && Le16(&b[2]) == 9 &&
        (Le16(&b[4]) == 0x0100 || Le16(&b[4]) == 0x0300))
        return PictureKind::Wmf;
    // The 26 bytes cover the 14-byte file header and the smallest info header, of 12 bytes.
    if (n >= 26 && b[0] == 'B' && b[1] == 'M' && Le32(&b[14]) >= 12) return PictureKind::Dib;
    if (n >= 12) {
        // A bare DIB has no signature, only its header size, so without dibFormat just the listed
        // sizes count. With dibFormat, any 12 bytes that failed the tests above are taken for a
        // DIB.
        const uint32_t hs = Le32(b.data());
        if (dibFormat || hs == 12 || hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124)
            return PictureKind::Dib;
    }
    // A QuickDraw picture: its size and frame, then the version opcode (of version 1 or 2),
    // with or without the 512 bytes of a file's header before it.
    for (size_t base : {size_t{0}, size_t{512}})
        if (n >= base + 14 && ((b[base + 10] == 0x11 && b[base + 11] == 0x01) ||
                               (b[base + 10] == 0 && b[base + 11] == 0x11 && b[base + 12] == 2 &&
                                b[base + 13] == 0xFF)))
            return PictureKind::Pict;
    if (n >= 512 + 10) return PictureKind::Pict; // taken for a picture whose start is damaged
    return PictureKind::Unknown;
}

// Replaces *out with the inflated bytes. A truncated stream still succeeds with what it gave, but
// one that gives nothing fails. *overCap tells a result larger than maxOut from damaged data.
bool PictureInflate(const std::vector<uint8_t> &in, size_t maxOut, std::vector<uint8_t> *out,
                    bool *overCap) {
    if (overCap != nullptr) *overCap = false;
    // zlib data first (what the file holds), raw deflate when there is no zlib header.
    for (int windowBits : {15, -15}) {
        z_stream z{};
        if (inflateInit2(&z, windowBits) != Z_OK) return false;
        z.next_in = const_cast<Bytef *>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        out->clear();
        uint8_t chunk[65536];
        int r = Z_OK;
        while (r == Z_OK) {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            r = inflate(&z, Z_NO_FLUSH);
            const size_t got = sizeof chunk - z.avail_out;
            // Checked before appending, so *out never grows past maxOut. Going over ends the call
            // at once, without the raw deflate attempt.
            if (out->size() + got > maxOut) {
                if (overCap != nullptr) *overCap = true;
                inflateEnd(&z);
                out->clear();
                return false;
            }
            out->insert(out->end(), chunk, chunk + got);
            if (r == Z_BUF_ERROR && z.avail_in == 0) break; // truncated: keep what came
        }
        inflateEnd(&z);
        // A data error falls through to the next attempt, which clears the partial output first.
        if ((r == Z_STREAM_END || r == Z_BUF_ERROR) && !out->empty()) return true;
    }
    out->clear();
    return false;
}

// Puts a 14-byte file header before the DIB. The work lies in finding where the pixels start: an
// 8-bit DIB with a 40-byte header and no colour count has 256 * 4 = 1024 palette bytes, so they
// start at 14 + 40 + 1024 = 1078.
bool PictureDibToBmp(const std::vector<uint8_t> &dib, std::vector<uint8_t> *bmp) {
    if (dib.size() < 12) return false;
    const uint32_t headerSize = Le32(dib.data());
    uint64_t palette = 0;
    if (headerSize == 12) {
        const uint16_t bits = Le16(&dib[10]);
        // This old header has palette entries of 3 bytes, not 4, and no colour count: 4 bits give
        // 16 * 3 = 48 bytes.
        palette = bits <= 8 ? (1u << bits) * 3u : 0;
    } else if (headerSize >= 40 && dib.size() >= 40) {
        const uint16_t bits = Le16(&dib[14]);
        const uint32_t compression = Le32(&dib[16]);
        const uint32_t used = Le32(&dib[32]);
        // A stated colour count wins over the bit depth, even above 8 bits. The product is 64-bit
        // so that a huge count cannot wrap and pass the check below.
        palette = static_cast<uint64_t>(used != 0 ? used : bits <= 8 ? (1u << bits) : 0) * 4;
        // Only the 40-byte header has its masks after it; larger ones hold them inside.
        if (headerSize == 40 && compression == 3) palette += 12;      // bit-field masks
        else if (headerSize == 40 && compression == 6) palette += 16; // with alpha
    } else {
        return false;
    }
    const uint64_t offBits = 14 + static_cast<uint64_t>(headerSize) + palette;
    const uint64_t total = 14 + static_cast<uint64_t>(dib.size());
    if (offBits > total || total > UINT32_MAX) return false;
    bmp->assign(14, 0);
    (*bmp)[0] = 'B';
    (*bmp)[1] = 'M';
    Put32(&(*bmp)[2], static_cast<uint32_t>(total));
    Put32(&(*bmp)[10], static_cast<uint32_t>(offBits));
    bmp->insert(bmp->end(), dib.begin(), dib.end());
    return true;
}

// ---- reading the streams --------------------------------------------------------------

HostFilePictureStreams::~HostFilePictureStreams() {
    // Handles close in reverse order of opening, so a stream goes before the storage it lies in.
    // root_ is not among them and stays open.
    for (auto &entry : opened_)
        for (auto it = entry.second.handles.rbegin(); it != entry.second.handles.rend(); ++it)
            (*it)->close(*it);
}

// Walks a path such as "A\B": storage A under the root, then stream B under A. Returns null on
// failure.
HostFilePictureStreams::Opened *HostFilePictureStreams::Open(std::string_view name) {
    auto found = opened_.find(name);
    if (found != opened_.end()) return found->second.stream != nullptr ? &found->second : nullptr;
    // The entry is made before anything is opened, so a name that fails is not tried again and its
    // handles so far are still closed by the destructor.
    Opened &o = opened_[std::string(name)];
    if (root_ == nullptr) return nullptr;
    HostFile *parent = root_;
    size_t at = 0;
    for (;;) {
        const size_t slash = name.find('\\', at);
        const bool last = slash == std::string_view::npos;
        const std::string_view part = name.substr(at, last ? std::string_view::npos : slash - at);
        HostOpenRequest request{};
        request.parent = parent;
        // Rejects empty parts, as in "A\\B" or a trailing backslash, and keeps room for the
        // terminating zero that the cleared request supplies.
        if (part.empty() || part.size() >= sizeof request.name) return nullptr;
        std::memcpy(request.name, part.data(), part.size());
        HostFile *child = nullptr;
        if (root_->open(&child, last ? DZ_OPEN_STREAM : DZ_OPEN_STORAGE, &request, 1) != 0 ||
            child == nullptr)
            return nullptr;
        o.handles.push_back(child);
        parent = child;
        if (last) break;
        at = slash + 1;
    }
    o.stream = parent;
    uint32_t size = 0;
    // Measuring leaves the position at the end, which is why Read seeks before reading.
    if (o.stream->seek(o.stream, DZ_SEEK_END, 0) != 0 || o.stream->tell(o.stream, &size) != 0) {
        o.stream = nullptr;
        return nullptr;
    }
    o.size = size;
    return &o;
}

bool HostFilePictureStreams::Size(std::string_view stream, uint32_t *size) {
    Opened *o = Open(stream);
    if (o == nullptr) return false;
    *size = o->size;
    return true;
}

bool HostFilePictureStreams::Read(std::string_view stream, uint32_t offset, uint32_t length,
                                  std::vector<uint8_t> *out) {
    Opened *o = Open(stream);
    // Subtracting avoids a 32-bit wrap: offset 0xFFFFFFF0 plus length 0x20 would come to 0x10 and
    // seem in range.
    if (o == nullptr || offset > o->size || length > o->size - offset) return false;
    out->resize(length);
    if (o->stream->seek(o->stream, DZ_SEEK_SET, static_cast<int32_t>(offset)) != 0) return false;
    uint32_t done = 0;
    while (done < length) {
        const uint32_t want = std::min<uint32_t>(length - done, 1u << 16);
        uint32_t got = 0;
        // A short read just continues the loop, but one of no bytes fails, since it would
        // otherwise repeat forever. *out then keeps its full length, only partly filled.
        if (o->stream->read(o->stream, out->data() + done, want, &got) != 0 || got == 0)
            return false;
        done += got;
    }
    return true;
}
