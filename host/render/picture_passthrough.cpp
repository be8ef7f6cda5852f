// Stored JPEG and PNG pictures for SVG and PDF pages, without decoding them
// (picture_passthrough.h).
#include "host/render/picture_passthrough.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

uint32_t Be32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Undoes a PNG row filter: in holds the n stored bytes of a row, up the row above as undone
// (zeros for the first), k the bytes of a pixel (at least one). False for a filter of no kind.
bool UnfilterRow(uint8_t filter, const uint8_t *in, const uint8_t *up, uint8_t *out, size_t n, size_t k) {
    switch (filter) {
    case 0: std::memcpy(out, in, n); break;
    case 1:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + (i >= k ? out[i - k] : 0));
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] + up[i]);
        break;
    case 3:
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(in[i] + (((i >= k ? out[i - k] : 0) + up[i]) >> 1));
        break;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            const int a = i >= k ? out[i - k] : 0, b = up[i], c = i >= k ? up[i - k] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            out[i] = static_cast<uint8_t>(in[i] + predictor);
        }
        break;
    default: return false;
    }
    return true;
}

// The rows of a PNG's image data, each its filter byte and rowBytes bytes, undone and averaged
// into an RGB picture of outWidth x outHeight pixels (at most the PNG's own size).
class PngShrinker {
  public:
    PngShrinker(uint32_t width, uint32_t height, uint8_t colours, uint8_t depth, size_t rowBytes,
                const std::vector<uint8_t> &palette, uint32_t outWidth, uint32_t outHeight)
        : width_(width), height_(height), colours_(colours), depth_(depth), palette_(palette),
          outWidth_(outWidth), outHeight_(outHeight), previous_(rowBytes, 0), current_(rowBytes, 0),
          sums_(static_cast<size_t>(outWidth) * 4, 0) {
        // The filters' unit: the bytes of a pixel, at least one.
        step_ = std::max<size_t>(1, static_cast<size_t>(colours) * depth / 8);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(outWidth),
                                            static_cast<int>(outHeight));
        if (cairo_surface_status(image_) != CAIRO_STATUS_SUCCESS) failed_ = true;
    }
    ~PngShrinker() { cairo_surface_destroy(image_); }

    // One row as stored: its filter byte, then its bytes. False once a row's filter is of no
    // kind known (the pixels are then lost).
    bool Row(const uint8_t *stored) {
        if (failed_) return false;
        if (!Unfilter(stored[0], stored + 1)) return failed_ = true, false;
        const uint32_t outRow = static_cast<uint32_t>(static_cast<uint64_t>(row_) * outHeight_ / height_);
        if (outRow != outRow_) Flush();
        outRow_ = outRow;
        for (uint32_t x = 0; x < width_; ++x) {
            uint32_t rgb = Pixel(x);
            uint64_t *sum = &sums_[static_cast<size_t>(static_cast<uint64_t>(x) * outWidth_ / width_) * 4];
            sum[0] += rgb >> 16;
            sum[1] += (rgb >> 8) & 0xFF;
            sum[2] += rgb & 0xFF;
            ++sum[3];
        }
        previous_.swap(current_);
        ++row_;
        return true;
    }

    // The picture, once every row was given; null otherwise.
    cairo_surface_t *Take() {
        if (failed_ || row_ != height_) return nullptr;
        Flush();
        cairo_surface_mark_dirty(image_);
        cairo_surface_t *image = image_;
        image_ = nullptr;
        return image;
    }

  private:
    bool Unfilter(uint8_t filter, const uint8_t *in) {
        return UnfilterRow(filter, in, previous_.data(), current_.data(), current_.size(), step_);
    }

    // The pixel at x of the row undone, as 0xRRGGBB.
    uint32_t Pixel(uint32_t x) const {
        const uint8_t *r = current_.data();
        if (colours_ == 3) return static_cast<uint32_t>(r[3 * x]) << 16 | r[3 * x + 1] << 8 | r[3 * x + 2];
        uint32_t value;
        if (depth_ < 8) {
            const size_t bit = static_cast<size_t>(x) * depth_;
            value = (r[bit / 8] >> (8 - depth_ - bit % 8)) & ((1u << depth_) - 1);
        } else {
            value = r[x];
        }
        if (!palette_.empty()) {
            // An index past the palette is black, as the libraries draw it.
            if (3 * value + 2 >= palette_.size()) return 0;
            return static_cast<uint32_t>(palette_[3 * value]) << 16 | palette_[3 * value + 1] << 8 |
                   palette_[3 * value + 2];
        }
        const uint32_t grey = value * 255 / ((1u << depth_) - 1);
        return grey << 16 | grey << 8 | grey;
    }

    // Writes the output row the sums hold, and clears them.
    void Flush() {
        if (outRow_ >= outHeight_) return;
        auto *out = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(image_) +
                                                 static_cast<size_t>(outRow_) * cairo_image_surface_get_stride(image_));
        for (uint32_t x = 0; x < outWidth_; ++x) {
            uint64_t *sum = &sums_[static_cast<size_t>(x) * 4];
            const uint64_t count = sum[3] != 0 ? sum[3] : 1;
            out[x] = static_cast<uint32_t>((sum[0] + count / 2) / count) << 16 |
                     static_cast<uint32_t>((sum[1] + count / 2) / count) << 8 |
                     static_cast<uint32_t>((sum[2] + count / 2) / count);
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
    }

    uint32_t width_, height_;
    uint8_t colours_, depth_;
    std::vector<uint8_t> palette_;
    uint32_t outWidth_, outHeight_;
    size_t step_ = 1;
    std::vector<uint8_t> previous_, current_;
    std::vector<uint64_t> sums_;
    cairo_surface_t *image_ = nullptr;
    uint32_t row_ = 0, outRow_ = 0;
    bool failed_ = false;
};

// True when data inflates (a zlib stream, its checksum verified) to exactly `expected` bytes,
// which are given to onBytes(bytes, count) in pieces as they come (false from it stops the
// inflation). ISA-L's inflate: about twice zlib's speed, for the same verdict.
template <class OnBytes> bool InflatesExactly(const std::vector<uint8_t> &data, uint64_t expected, OnBytes &&onBytes) {
    if (data.size() < 2 || data.size() > UINT32_MAX) return false;
    // The zlib header as zlib reads it: its check, deflate, a window of at most 32 KB and no
    // preset dictionary.
    const uint8_t cmf = data[0], flg = data[1];
    if ((cmf << 8 | flg) % 31 != 0 || (cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0) return false;
    auto held = std::make_unique<inflate_state>(); // some 40 KB: kept off the stack
    inflate_state &z = *held;
    isal_inflate_init(&z);
    z.crc_flag = ISAL_ZLIB;
    z.next_in = const_cast<uint8_t *>(data.data());
    z.avail_in = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> sink(64 << 10);
    uint64_t total = 0;
    for (;;) {
        const uint32_t before = z.avail_in;
        z.next_out = sink.data();
        z.avail_out = static_cast<uint32_t>(sink.size());
        const int r = isal_inflate(&z);
        const size_t got = sink.size() - z.avail_out;
        total += got;
        if (total > expected) return false;
        if (got != 0 && !onBytes(sink.data(), got)) return false;
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) return false;
        if (z.block_state == ISAL_BLOCK_FINISH) break;
        // The data ends before the stream does, or nothing moves.
        if (got == 0 && (z.avail_in == 0 || z.avail_in == before)) return false;
    }
    return total == expected;
}

// The same for rows rows of rowStride bytes; each row is given to onRow, when there is one,
// whole (false from it stops the inflation).
template <class OnRow>
bool InflatesTo(const std::vector<uint8_t> &data, uint64_t rowStride, uint64_t rows, OnRow &&onRow) {
    if constexpr (std::is_same_v<std::decay_t<OnRow>, std::nullptr_t>) {
        return InflatesExactly(data, rowStride * rows, [](const uint8_t *, size_t) { return true; });
    } else {
        std::vector<uint8_t> row;
        row.reserve(static_cast<size_t>(rowStride));
        return InflatesExactly(data, rowStride * rows, [&](const uint8_t *bytes, size_t count) {
            for (size_t at = 0; at < count;) {
                const size_t take = std::min<size_t>(count - at, rowStride - row.size());
                row.insert(row.end(), bytes + at, bytes + at + take);
                at += take;
                if (row.size() == rowStride) {
                    if (!onRow(row.data())) return false;
                    row.clear();
                }
            }
            return true;
        });
    }
}

} // namespace

bool PictureJpegInfo(const std::vector<uint8_t> &b, uint32_t *width, uint32_t *height,
                     int *components) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF) return false;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false; // no frame before the data
        const size_t length = static_cast<size_t>(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size()) return false;
        // Frame headers: SOF0 to SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8) return false;
            const uint8_t *f = &b[at + 4];
            *height = static_cast<uint32_t>(f[1]) << 8 | f[2];
            *width = static_cast<uint32_t>(f[3]) << 8 | f[4];
            *components = f[5];
            return *width > 0 && *height > 0 && *components >= 1 && *components <= 4;
        }
        at += 2 + length;
    }
    return false;
}

namespace {

// The chunks of a PNG a PDF image is made from.
struct PngParts {
    uint32_t width = 0, height = 0;
    uint8_t depth = 0, type = 0, interlace = 0;
    std::vector<uint8_t> palette, transparency, data; // PLTE, tRNS, the IDATs together
};

// Reads the chunks of a PNG: false when it is none, has a chunk that runs past its end, a
// critical chunk of no kind known here, a method of no kind known, no image data or no end.
bool ReadPngParts(const std::vector<uint8_t> &b, PngParts *p) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 + 25 || std::memcmp(b.data(), kSignature, 8) != 0) return false;
    size_t at = 8;
    bool header = false, end = false;
    while (!end && at + 12 <= b.size()) {
        const uint32_t length = Be32(&b[at]);
        if (length > b.size() - at - 12) return false;
        const uint8_t *type4 = &b[at + 4], *body = &b[at + 8];
        if (!header && std::memcmp(type4, "IHDR", 4) != 0) return false;
        if (std::memcmp(type4, "IHDR", 4) == 0) {
            if (header || length != 13) return false;
            header = true;
            p->width = Be32(body);
            p->height = Be32(body + 4);
            p->depth = body[8];
            p->type = body[9];
            p->interlace = body[12];
            // deflate, the adaptive row filters, rows in order or interlaced
            if (body[10] != 0 || body[11] != 0 || body[12] > 1) return false;
        } else if (std::memcmp(type4, "PLTE", 4) == 0) {
            if (length == 0 || length % 3 != 0 || length > 768) return false;
            p->palette.assign(body, body + length);
        } else if (std::memcmp(type4, "tRNS", 4) == 0) {
            p->transparency.assign(body, body + length);
        } else if (std::memcmp(type4, "IDAT", 4) == 0) {
            p->data.insert(p->data.end(), body, body + length);
        } else if (std::memcmp(type4, "IEND", 4) == 0) {
            end = true;
        } else if ((type4[0] & 0x20) == 0) {
            return false; // a critical chunk of no kind known here
        }
        at += 12 + static_cast<size_t>(length);
    }
    // The stand-in's JPEG header holds sizes of 16 bits.
    return header && end && !p->data.empty() && p->width != 0 && p->height != 0 && p->width <= 0xFFFF &&
           p->height <= 0xFFFF;
}

// The PNG's image data as a PDF image takes it as stored (PicturePngForPdf).
bool StoredForPdf(PngParts &p, PdfImageData *out, uint32_t longestSide, cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    // Transparency and interlaced rows: decoded (DecodedForPdf).
    if (p.interlace != 0 || !p.transparency.empty()) return false;
    const uint8_t depth = p.depth, type = p.type;
    std::vector<uint8_t> &palette = p.palette, &data = p.data;
    out->width = p.width;
    out->height = p.height;
    uint8_t colours = 0;
    switch (type) {
    case 0: // grey
        if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
        colours = 1;
        out->colourSpace = "/DeviceGray";
        break;
    case 2: // RGB
        if (depth != 8) return false;
        colours = 3;
        out->colourSpace = "/DeviceRGB";
        break;
    case 3: { // palette
        if ((depth != 1 && depth != 2 && depth != 4 && depth != 8) || palette.empty()) return false;
        colours = 1;
        std::string space = "[/Indexed /DeviceRGB " + std::to_string(palette.size() / 3 - 1) + " <";
        char hex[3];
        for (uint8_t v : palette) {
            std::snprintf(hex, sizeof hex, "%02X", v);
            space += hex;
        }
        out->colourSpace = space + ">]";
        break;
    }
    default: return false; // with alpha, or of no kind a PDF image takes as it is
    }
    const uint64_t rowBytes = (static_cast<uint64_t>(out->width) * colours * depth + 7) / 8;
    if (pixels != nullptr && longestSide > 0) {
        // The pixels too, averaged down as the rows come: memory for two rows, not the picture.
        const double f = std::min(1.0, static_cast<double>(longestSide) / std::max(out->width, out->height));
        const auto outWidth = static_cast<uint32_t>(std::max(1.0, std::round(out->width * f)));
        const auto outHeight = static_cast<uint32_t>(std::max(1.0, std::round(out->height * f)));
        PngShrinker shrink(out->width, out->height, colours, depth, rowBytes,
                           type == 3 ? palette : std::vector<uint8_t>(), outWidth, outHeight);
        if (!InflatesTo(data, rowBytes + 1, out->height,
                        [&](const uint8_t *row) {
                            shrink.Row(row); // bad rows cost the pixels, not the picture
                            return true;
                        }))
            return false;
        *pixels = shrink.Take();
    } else if (!InflatesTo(data, rowBytes + 1, out->height, nullptr)) {
        return false;
    }
    out->bits = depth;
    out->colours = colours;
    out->data = std::move(data);
    return true;
}

// Deflates (ISA-L, level 1, a zlib stream) the rows of a plane of 8-bit samples, each row given
// the Up filter, as a PDF image with the PNG predictors reads them; empty when it fails. The
// rows are filtered a block at a time as the deflater takes them.
std::vector<uint8_t> DeflatedRows(const uint8_t *plane, size_t rowBytes, uint32_t rows) {
    auto held = std::make_unique<isal_zstream>();
    isal_zstream &z = *held;
    isal_deflate_init(&z);
    std::vector<uint8_t> level(ISAL_DEF_LVL1_DEFAULT);
    z.level = 1;
    z.level_buf = level.data();
    z.level_buf_size = static_cast<uint32_t>(level.size());
    z.gzip_flag = IGZIP_ZLIB;
    z.flush = NO_FLUSH;
    const size_t rowsPerBlock = std::max<size_t>(1, (64u << 10) / (rowBytes + 1));
    std::vector<uint8_t> block(rowsPerBlock * (rowBytes + 1));
    std::vector<uint8_t> out(std::max<size_t>(4096, static_cast<size_t>(rows) * rowBytes / 4));
    size_t written = 0;
    for (uint32_t y = 0; y < rows;) {
        size_t filled = 0;
        for (size_t r = 0; r < rowsPerBlock && y < rows; ++r, ++y) {
            uint8_t *row = block.data() + filled;
            const uint8_t *now = plane + static_cast<size_t>(y) * rowBytes;
            row[0] = 2; // Up: each byte less the byte above it
            if (y == 0) {
                std::memcpy(row + 1, now, rowBytes);
            } else {
                const uint8_t *above = now - rowBytes;
                for (size_t i = 0; i < rowBytes; ++i) row[1 + i] = static_cast<uint8_t>(now[i] - above[i]);
            }
            filled += rowBytes + 1;
        }
        z.next_in = block.data();
        z.avail_in = static_cast<uint32_t>(filled);
        z.end_of_stream = y == rows ? 1 : 0;
        for (;;) {
            if (written == out.size()) out.resize(out.size() * 2);
            z.next_out = out.data() + written;
            z.avail_out = static_cast<uint32_t>(out.size() - written);
            if (isal_deflate(&z) != COMP_OK) return {};
            written = out.size() - z.avail_out;
            if (z.end_of_stream ? z.internal_state.state == ZSTATE_END : z.avail_in == 0) break;
        }
    }
    out.resize(written);
    return out;
}

// Adam7: where each pass of an interlaced PNG starts and how far apart its pixels lie.
struct Pass {
    uint32_t x, y, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The PNG read to its pixels for a PDF image (PicturePngDecodedForPdf).
bool DecodedForPdf(PngParts &p, PdfImageData *out, uint32_t longestSide, cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    const uint32_t w = p.width, h = p.height;
    if (static_cast<uint64_t>(w) * h > kPngDecodedAtMost) return false;
    // Samples a pixel holds, and the depths the decoding takes (16-bit samples go the long way).
    uint32_t samples = 0;
    switch (p.type) {
    case 0: samples = 1; break;
    case 2: samples = 3; break;
    case 3: samples = 1; break;
    case 4: samples = 2; break;
    case 6: samples = 4; break;
    default: return false;
    }
    const bool lowDepths = p.type == 0 || p.type == 3;
    if (p.depth != 8 && !(lowDepths && (p.depth == 1 || p.depth == 2 || p.depth == 4))) return false;
    if (p.type == 3 && p.palette.empty()) return false;
    // A tRNS chunk of the size its colour type gives it (palette: at most one per entry).
    const std::vector<uint8_t> &trns = p.transparency;
    if (!trns.empty()) {
        if (p.type == 4 || p.type == 6) return false;
        if ((p.type == 0 && trns.size() != 2) || (p.type == 2 && trns.size() != 6) ||
            (p.type == 3 && trns.size() > p.palette.size() / 3))
            return false;
    }
    const uint32_t bitsPerPixel = samples * p.depth;
    const size_t unit = std::max<size_t>(1, bitsPerPixel / 8);

    // The stored rows of every pass, in order.
    const int passes = p.interlace != 0 ? 7 : 1;
    uint64_t expected = 0;
    uint32_t passWidth[7] = {}, passHeight[7] = {};
    size_t passRowBytes[7] = {}, widest = 0;
    for (int i = 0; i < passes; ++i) {
        const Pass pass = p.interlace != 0 ? kAdam7[i] : Pass{0, 0, 1, 1};
        passWidth[i] = w > pass.x ? (w - pass.x + pass.dx - 1) / pass.dx : 0;
        passHeight[i] = h > pass.y ? (h - pass.y + pass.dy - 1) / pass.dy : 0;
        if (passWidth[i] == 0 || passHeight[i] == 0) continue;
        passRowBytes[i] = (static_cast<size_t>(passWidth[i]) * bitsPerPixel + 7) / 8;
        widest = std::max(widest, passRowBytes[i]);
        expected += static_cast<uint64_t>(passHeight[i]) * (1 + passRowBytes[i]);
    }

    // The picture as 8-bit grey or RGB samples and an alpha plane, filled row by row as the
    // rows inflate: the stored rows are never held whole.
    const bool grey = p.type == 0 || p.type == 4;
    const uint32_t colours = grey ? 1 : 3;
    std::vector<uint8_t> colour(static_cast<size_t>(w) * h * colours), alpha(static_cast<size_t>(w) * h, 255);
    const uint32_t maxSample = (1u << p.depth) - 1;
    const uint32_t key0 = trns.size() == 2 ? (static_cast<uint32_t>(trns[0]) << 8 | trns[1]) : 0x10000;
    // Puts the undone row r of pass i in place.
    auto place = [&](int i, uint32_t r, const uint8_t *row) {
        const Pass pass = p.interlace != 0 ? kAdam7[i] : Pass{0, 0, 1, 1};
        const uint32_t y = pass.y + r * pass.dy;
        for (uint32_t c = 0; c < passWidth[i]; ++c) {
            const uint32_t x = pass.x + c * pass.dx;
            const size_t to = static_cast<size_t>(y) * w + x;
            uint8_t *px = &colour[to * colours];
            uint32_t v = 0;
            if (p.depth < 8) {
                const size_t bit = static_cast<size_t>(c) * p.depth;
                v = (row[bit / 8] >> (8 - p.depth - bit % 8)) & maxSample;
            } else if (samples == 1) {
                v = row[c];
            }
            switch (p.type) {
            case 0:
                px[0] = static_cast<uint8_t>(v * 255 / maxSample);
                if (v == key0) alpha[to] = 0;
                break;
            case 3:
                // An index past the palette is black, as the libraries draw it.
                if (3 * v + 2 < p.palette.size()) std::memcpy(px, &p.palette[3 * v], 3);
                else px[0] = px[1] = px[2] = 0;
                if (v < trns.size()) alpha[to] = trns[v];
                break;
            case 4:
                px[0] = row[2 * c];
                alpha[to] = row[2 * c + 1];
                break;
            case 2:
                std::memcpy(px, &row[3 * c], 3);
                if (trns.size() == 6 && trns[0] == 0 && trns[2] == 0 && trns[4] == 0 && px[0] == trns[1] &&
                    px[1] == trns[3] && px[2] == trns[5])
                    alpha[to] = 0;
                break;
            default: // 6
                std::memcpy(px, &row[4 * c], 3);
                alpha[to] = row[4 * c + 3];
                break;
            }
        }
    };
    int pass = 0;
    while (pass < passes && passRowBytes[pass] == 0) ++pass;
    uint32_t passRow = 0;
    size_t filled = 0;
    std::vector<uint8_t> stored(1 + widest), above(widest, 0), row(widest);
    const bool inflated = InflatesExactly(p.data, expected, [&](const uint8_t *bytes, size_t count) {
        while (count > 0 && pass < passes) {
            const size_t rowBytes = passRowBytes[pass];
            const size_t take = std::min(count, 1 + rowBytes - filled);
            std::memcpy(stored.data() + filled, bytes, take);
            filled += take, bytes += take, count -= take;
            if (filled < 1 + rowBytes) break;
            filled = 0;
            if (!UnfilterRow(stored[0], stored.data() + 1, above.data(), row.data(), rowBytes, unit)) return false;
            place(pass, passRow, row.data());
            above.swap(row);
            if (++passRow == passHeight[pass]) {
                // A pass starts against a row of zeros.
                passRow = 0;
                std::fill(above.begin(), above.end(), 0);
                do ++pass;
                while (pass < passes && passRowBytes[pass] == 0);
            }
        }
        return true;
    });
    if (!inflated) return false;
    const bool opaque = std::all_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a == 255; });

    out->width = w;
    out->height = h;
    out->bits = 8;
    out->colours = static_cast<uint8_t>(colours);
    out->colourSpace = grey ? "/DeviceGray" : "/DeviceRGB";
    out->data = DeflatedRows(colour.data(), static_cast<size_t>(w) * colours, h);
    out->mask.clear();
    if (!opaque) out->mask = DeflatedRows(alpha.data(), w, h);
    if (out->data.empty() || (!opaque && out->mask.empty())) return false;

    if (pixels != nullptr && longestSide > 0) {
        // The thumbnail's copy: each pixel the mean of those it covers, its colour weighted by
        // its alpha (premultiplied, as Cairo keeps pixels).
        const double f = std::min(1.0, static_cast<double>(longestSide) / std::max(w, h));
        const auto ow = static_cast<uint32_t>(std::max(1.0, std::round(w * f)));
        const auto oh = static_cast<uint32_t>(std::max(1.0, std::round(h * f)));
        cairo_surface_t *image = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                            static_cast<int>(ow), static_cast<int>(oh));
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return true; // the PDF image stands; the thumbnail shows no pixels of it
        }
        std::vector<uint64_t> sums(static_cast<size_t>(ow) * 5, 0);
        cairo_surface_flush(image);
        uint8_t *data = cairo_image_surface_get_data(image);
        const int stride = cairo_image_surface_get_stride(image);
        uint32_t outRow = 0;
        auto flush = [&]() {
            auto *o = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(outRow) * stride);
            for (uint32_t x = 0; x < ow; ++x) {
                uint64_t *s = &sums[static_cast<size_t>(x) * 5];
                const uint64_t n = s[4] != 0 ? s[4] : 1;
                auto mean = [&](uint64_t v) { return static_cast<uint32_t>((v + n / 2) / n); };
                o[x] = (opaque ? 0xFFu : mean(s[3])) << 24 | mean(s[0]) << 16 | mean(s[1]) << 8 | mean(s[2]);
                s[0] = s[1] = s[2] = s[3] = s[4] = 0;
            }
        };
        for (uint32_t y = 0; y < h; ++y) {
            const uint32_t oy = static_cast<uint32_t>(static_cast<uint64_t>(y) * oh / h);
            if (oy != outRow) {
                flush();
                outRow = oy;
            }
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = static_cast<size_t>(y) * w + x;
                const uint8_t *c = &colour[i * colours];
                const uint32_t a = alpha[i];
                uint64_t *s = &sums[static_cast<size_t>(static_cast<uint64_t>(x) * ow / w) * 5];
                const uint32_t r = c[0], g = c[grey ? 0 : 1], bl = c[grey ? 0 : 2];
                // Premultiplied as Cairo rounds it: (v * a + 127) / 255.
                s[0] += (r * a + 127) / 255;
                s[1] += (g * a + 127) / 255;
                s[2] += (bl * a + 127) / 255;
                s[3] += a;
                ++s[4];
            }
        }
        flush();
        cairo_surface_mark_dirty(image);
        *pixels = image;
    }
    return true;
}

} // namespace

bool PicturePngForPdf(const std::vector<uint8_t> &bytes, PdfImageData *out, uint32_t longestSide,
                      cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    PngParts p;
    return ReadPngParts(bytes, &p) && StoredForPdf(p, out, longestSide, pixels);
}

bool PicturePngDecodedForPdf(const std::vector<uint8_t> &bytes, PdfImageData *out, uint32_t longestSide,
                             cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    PngParts p;
    return ReadPngParts(bytes, &p) && DecodedForPdf(p, out, longestSide, pixels);
}

bool PicturePngIntoPdf(const std::vector<uint8_t> &bytes, PdfImageData *out, uint32_t longestSide,
                       cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    PngParts p;
    return ReadPngParts(bytes, &p) &&
           (StoredForPdf(p, out, longestSide, pixels) || DecodedForPdf(p, out, longestSide, pixels));
}

std::vector<uint8_t> PictureStandInJpeg(const PdfImageData &image) {
    std::vector<uint8_t> j = {0xFF, 0xD8};
    const std::string comment = kPdfImageMarker + image.name;
    const size_t length = comment.size() + 2;
    j.insert(j.end(), {0xFF, 0xFE, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    j.insert(j.end(), comment.begin(), comment.end());
    const uint8_t components = image.colours == 1 ? 1 : 3;
    const size_t frame = 8 + 3 * static_cast<size_t>(components);
    j.insert(j.end(), {0xFF, 0xC0, static_cast<uint8_t>(frame >> 8), static_cast<uint8_t>(frame), 8,
                       static_cast<uint8_t>(image.height >> 8), static_cast<uint8_t>(image.height),
                       static_cast<uint8_t>(image.width >> 8), static_cast<uint8_t>(image.width),
                       components});
    for (uint8_t c = 1; c <= components; ++c) j.insert(j.end(), {c, 0x11, 0});
    j.insert(j.end(), {0xFF, 0xD9});
    return j;
}

cairo_surface_t *PictureStandIn(uint32_t width, uint32_t height, const char *mimeType,
                                std::vector<uint8_t> bytes, cairo_surface_t *pixels) {
    cairo_surface_t *s = nullptr;
    if (pixels != nullptr && cairo_surface_status(pixels) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(pixels) > 0 && cairo_image_surface_get_height(pixels) > 0) {
        // The decoded pixels are the stand-in, at their own size: a picture is drawn by the
        // size of its surface, and the page file takes the stored bytes whatever that size.
        s = cairo_surface_reference(pixels);
    } else {
        // The pixels are allocated cleared and never touched, so the system gives them no
        // pages.
        s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width),
                                       static_cast<int>(height));
    }
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto *copy = new std::vector<uint8_t>(std::move(bytes));
    cairo_surface_set_mime_data(s, mimeType, copy->data(), copy->size(),
                                [](void *p) { delete static_cast<std::vector<uint8_t> *>(p); }, copy);
    return s;
}
