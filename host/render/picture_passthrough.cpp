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
        uint8_t *out = current_.data();
        const uint8_t *up = previous_.data();
        const size_t n = current_.size(), k = step_;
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

// True when data inflates (a zlib stream, its checksum verified) to exactly rows rows of
// rowStride bytes; each row is given to onRow, when there is one, as it comes (false from it
// stops the inflation). ISA-L's inflate: about twice zlib's speed, for the same verdict.
template <class OnRow>
bool InflatesTo(const std::vector<uint8_t> &data, uint64_t rowStride, uint64_t rows, OnRow &&onRow) {
    const uint64_t expected = rowStride * rows;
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
    std::vector<uint8_t> sink(64 << 10), row;
    uint64_t total = 0;
    bool stopped = false;
    for (;;) {
        const uint32_t before = z.avail_in;
        z.next_out = sink.data();
        z.avail_out = static_cast<uint32_t>(sink.size());
        const int r = isal_inflate(&z);
        const size_t got = sink.size() - z.avail_out;
        total += got;
        if (total > expected) return false;
        if constexpr (!std::is_same_v<std::decay_t<OnRow>, std::nullptr_t>) {
            for (size_t at = 0; at < got && !stopped;) {
                const size_t take = std::min<size_t>(got - at, rowStride - row.size());
                row.insert(row.end(), sink.data() + at, sink.data() + at + take);
                at += take;
                if (row.size() == rowStride) {
                    stopped = !onRow(row.data());
                    row.clear();
                }
            }
        }
        if (stopped || (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT)) return false;
        if (z.block_state == ISAL_BLOCK_FINISH) break;
        // The data ends before the stream does, or nothing moves.
        if (got == 0 && (z.avail_in == 0 || z.avail_in == before)) return false;
    }
    return total == expected;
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

bool PicturePngForPdf(const std::vector<uint8_t> &b, PdfImageData *out, uint32_t longestSide,
                      cairo_surface_t **pixels) {
    if (pixels != nullptr) *pixels = nullptr;
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 + 25 || std::memcmp(b.data(), kSignature, 8) != 0) return false;
    size_t at = 8;
    bool header = false, end = false;
    uint8_t depth = 0, type = 0;
    std::vector<uint8_t> palette, data;
    while (!end && at + 12 <= b.size()) {
        const uint32_t length = Be32(&b[at]);
        if (length > b.size() - at - 12) return false;
        const uint8_t *type4 = &b[at + 4], *body = &b[at + 8];
        if (!header && std::memcmp(type4, "IHDR", 4) != 0) return false;
        if (std::memcmp(type4, "IHDR", 4) == 0) {
            if (header || length != 13) return false;
            header = true;
            out->width = Be32(body);
            out->height = Be32(body + 4);
            depth = body[8];
            type = body[9];
            // deflate, the adaptive row filters, not interlaced
            if (body[10] != 0 || body[11] != 0 || body[12] != 0) return false;
        } else if (std::memcmp(type4, "PLTE", 4) == 0) {
            if (length == 0 || length % 3 != 0 || length > 768) return false;
            palette.assign(body, body + length);
        } else if (std::memcmp(type4, "tRNS", 4) == 0) {
            return false; // transparency: decoded, as a picture with a mask
        } else if (std::memcmp(type4, "IDAT", 4) == 0) {
            data.insert(data.end(), body, body + length);
        } else if (std::memcmp(type4, "IEND", 4) == 0) {
            end = true;
        } else if ((type4[0] & 0x20) == 0) {
            return false; // a critical chunk of no kind known here
        }
        at += 12 + static_cast<size_t>(length);
    }
    // The stand-in's JPEG header holds sizes of 16 bits.
    if (!header || !end || data.empty() || out->width == 0 || out->height == 0 ||
        out->width > 0xFFFF || out->height > 0xFFFF)
        return false;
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
