// Device-independent bitmaps as metafiles hold them (info header, colour table, bits:
// uncompressed, run-length encoded, bit fields, or a JPEG or PNG inside), decoded into Cairo
// images within the picture's pixel budget and what the bits really hold.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

#include "host/render/metafile/gdi.h"

namespace mf {

namespace {

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5,
                  kBiAlphaBitfields = 6 };
// The 12-byte header has 16-bit sides and three-byte colour entries. Headers of 40 bytes or more
// have 32-bit sides and four-byte entries.
constexpr uint32_t kCoreHeader = 12, kInfoHeader = 40;
// Sides up to 32768 keep w * h within 2^30, so the size sums below stay far inside 64 bits.
constexpr int32_t kMaxSide = 1 << 15;
// Run-length encoding turns two bytes into at most 255 pixels.
constexpr uint64_t kRleExpansion = 256;

// One colour channel cut out of a pixel by its bit mask. The constructor finds the lowest set bit
// and the length of the run above it: 0x03E0 gives shift 5 and bits 5. Get then scales the field
// to 0..255.
struct Mask {
    uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Mask(uint32_t m = 0) : mask(m) {
        // With no bit set the loop below would never find one and would shift past the word's
        // width.
        if (m == 0) return;
        while (((m >> shift) & 1) == 0) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1) != 0) ++bits;
    }
    uint32_t Get(uint32_t v) const {
        if (mask == 0 || bits == 0) return 0;
        const uint32_t x = (v & mask) >> shift;
        // Shifting a 32-bit 1 by 32 is undefined, so a full-width mask gets its maximum directly.
        const uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        // Adding max / 2 rounds to nearest: a five-bit 16 gives (16 * 255 + 15) / 31 = 132. The
        // product needs 64 bits for wide fields.
        return static_cast<uint32_t>((static_cast<uint64_t>(x) * 255 + max / 2) / max);
    }
};

// Takes the pixels from the caller's running budget, or refuses and leaves it untouched so that a
// smaller image can still fit later. A null budget means no limit.
bool Charge(uint64_t *budget, uint64_t pixels) {
    if (budget == nullptr) return true;
    if (pixels > *budget) return false;
    *budget -= pixels;
    return true;
}

} // namespace

// Returns a new surface that the caller must destroy, or null when the data does not decode, the
// format does not suit or the budget is spent.
cairo_surface_t *CompressedImageSurface(const uint8_t *data, size_t size, uint64_t *budget) {
    if (size == 0) return nullptr;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    bool ok = gdk_pixbuf_loader_write(loader, data, size, nullptr);
    // The close call stands before && so that it runs even after a failed write; a loader must be
    // closed before its last reference goes.
    ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
    // The pixbuf belongs to the loader, which is why the loader is released only after the pixels
    // are copied.
    GdkPixbuf *pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    cairo_surface_t *s = nullptr;
    if (pb != nullptr && gdk_pixbuf_get_bits_per_sample(pb) == 8 &&
        gdk_pixbuf_get_n_channels(pb) >= 3) {
        const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
        const int n = gdk_pixbuf_get_n_channels(pb), rs = gdk_pixbuf_get_rowstride(pb);
        const bool alpha = gdk_pixbuf_get_has_alpha(pb);
        if (Charge(budget, static_cast<uint64_t>(w) * h)) {
            s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
            if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(s);
                s = nullptr;
            }
        }
        if (s != nullptr) {
            cairo_surface_flush(s);
            const guchar *src = gdk_pixbuf_read_pixels(pb);
            unsigned char *dst = cairo_image_surface_get_data(s);
            const int ds = cairo_image_surface_get_stride(s);
            for (int y = 0; y < h; ++y) {
                // Rows are stepped by the row stride, not by w * n, because rows may be padded.
                const guchar *p = src + static_cast<size_t>(y) * rs;
                auto *q = reinterpret_cast<uint32_t *>(dst + static_cast<size_t>(y) * ds);
                for (int x = 0; x < w; ++x, p += n) {
                    const uint32_t a = alpha ? p[3] : 255;
                    // Cairo wants colours premultiplied by alpha: red 200 at alpha 128 is stored
                    // as 200 * 128 / 255 = 100.
                    q[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) |
                           (p[2] * a / 255);
                }
            }
            cairo_surface_mark_dirty(s);
        }
    }
    g_object_unref(loader);
    return s;
}

// Checks the header against the bits at hand before it charges the budget or allocates. The caller
// owns the surface returned; null means the bitmap cannot be drawn.
cairo_surface_t *DibSurface(View info, View bits, uint64_t *budget, bool keepAlpha) {
    const uint32_t headerSize = info.U32(0);
    int32_t w = 0, h = 0;
    uint32_t bpp = 0, compression = kBiRgb, used = 0;
    size_t entry = 4;
    if (headerSize == kCoreHeader) {
        w = info.U16(4);
        h = info.S16(6);
        bpp = info.U16(10);
        entry = 3;
    } else if (headerSize >= kInfoHeader) {
        w = info.S32(4);
        h = info.S32(8);
        bpp = info.U16(14);
        compression = info.U32(16);
        used = info.U32(32);
    } else {
        return nullptr;
    }
    // One test covers all the header reads above.
    if (info.shortRead) return nullptr;
    // The embedded image brings its own size and depth, so this branch comes before the checks on
    // the header's.
    if (compression == kBiJpeg || compression == kBiPng)
        return CompressedImageSurface(bits.p, bits.n, budget);
    const bool topDown = h < 0;
    // INT32_MIN has no positive counterpart, so it must be refused before the sign is turned.
    if (h == INT32_MIN) return nullptr;
    if (topDown) h = -h;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return nullptr;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, which rounds up to 16
    // bytes.
    const uint64_t stride = (static_cast<uint64_t>(w) * bpp + 31) / 32 * 4;
    const bool rle = compression == kBiRle8 || compression == kBiRle4;
    if (rle) {
        // Stops a few bytes from claiming a huge surface: 100 bytes of runs allow at most 25856
        // pixels.
        if (static_cast<uint64_t>(w) * h > kRleExpansion * bits.n + kRleExpansion) return nullptr;
        if ((compression == kBiRle8) != (bpp == 8) && (compression == kBiRle4) != (bpp == 4))
            return nullptr;
    } else if (compression == kBiRgb || compression == kBiBitfields ||
               compression == kBiAlphaBitfields) {
        // A bitmap a row short is drawn with the row blank; less than that is damaged.
        if (stride * static_cast<uint64_t>(h) > bits.n + stride) return nullptr;
    } else {
        return nullptr;
    }
    // The colour table follows the header; bit-field masks stand there instead.
    uint32_t masks[4] = {0, 0, 0, 0};
    size_t tableAt = headerSize;
    if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
        const size_t maskAt = headerSize == kInfoHeader ? kInfoHeader : 40;
        for (int k = 0; k < 4; ++k) masks[k] = info.Has(maskAt + 4 * k, 4) ? info.U32(maskAt + 4 * k) : 0;
        // After a 40-byte header the masks push the colour table back by three or four words.
        // Longer headers hold the masks inside themselves, so the table stays at their end.
        if (headerSize == kInfoHeader) tableAt += compression == kBiAlphaBitfields ? 16 : 12;
    } else if (bpp == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bpp == 32 || bpp == 24) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF, masks[3] = 0xFF000000u;
    }
    uint32_t palette[256];
    uint32_t colours = 0;
    if (bpp <= 8) {
        // A count of 0 means a full table. The cap keeps the index inside the palette: 300 colours
        // at 4 bits become 16.
        colours = used != 0 ? std::min<uint32_t>(used, 1u << bpp) : 1u << bpp;
        // Defaults for entries the table lacks, so that every index a pixel can hold has a colour.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = i == 0 ? 0xFF000000u : 0xFFFFFFFFu;
        for (uint32_t i = 0; i < colours; ++i) {
            const size_t at = tableAt + static_cast<size_t>(i) * entry;
            // Only blue, green and red are read, so a last entry without its fourth byte still
            // counts.
            if (!info.Has(at, 3)) break;
            palette[i] = 0xFF000000u | (uint32_t{info.p[at + 2]} << 16) |
                         (uint32_t{info.p[at + 1]} << 8) | info.p[at];
        }
    }
    if (!Charge(budget, static_cast<uint64_t>(w) * h)) return nullptr;
    const Mask mr(masks[0]), mg(masks[1]), mb(masks[2]), ma(masks[3]);
    bool alpha = false;
    // Alpha is used only when the caller asks for it; otherwise the top byte is ignored and pixels
    // are opaque.
    if (keepAlpha && masks[3] != 0 && bpp == 32) alpha = true;
    cairo_surface_t *s =
        cairo_image_surface_create(alpha || rle ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    unsigned char *dst = cairo_image_surface_get_data(s);
    const size_t ds = static_cast<size_t>(cairo_image_surface_get_stride(s));
    auto row = [&](int32_t y) {
        // Turns a stored row into a row of the surface. In a bottom-up bitmap 10 rows high, stored
        // row 0 is shown as row 9.
        const int32_t shown = topDown ? y : h - 1 - y;
        return reinterpret_cast<uint32_t *>(dst + static_cast<size_t>(shown) * ds);
    };
    if (rle) {
        // Runs and absolute stretches; pixels the runs skip stay clear.
        std::memset(dst, 0, ds * static_cast<size_t>(h));
        int32_t x = 0, y = 0;
        size_t at = 0;
        auto put = [&](uint32_t index) {
            if (x < w && y < h) row(y)[x] = palette[index & 0xFF];
            // The column moves on even past the right edge, where nothing is written.
            ++x;
        };
        while (at + 1 < bits.n && y < h) {
            const uint8_t count = bits.p[at], value = bits.p[at + 1];
            at += 2;
            if (count != 0) {
                // Four-bit runs alternate the two halves of the value: count 5 with 0x3A gives 3,
                // A, 3, A, 3.
                for (int k = 0; k < count && x < w; ++k)
                    put(bpp == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0xF));
                continue;
            }
            if (value == 0) { x = 0, ++y; continue; }       // end of line
            if (value == 1) break;                          // end of bitmap
            if (value == 2) {                               // delta
                if (at + 1 >= bits.n) break;
                // The offsets move in stored order, so y goes up the picture when it is bottom up.
                x += bits.p[at], y += bits.p[at + 1];
                at += 2;
                continue;
            }
            const size_t bytes = bpp == 8 ? value : (value + 1u) / 2;
            // A stretch cut off by the end of the data is dropped whole; what was decoded before
            // it stays.
            if (at + bytes > bits.n) break;
            for (int k = 0; k < value; ++k)
                put(bpp == 8 ? bits.p[at + k] : (k % 2 == 0 ? bits.p[at + k / 2] >> 4 : bits.p[at + k / 2] & 0xF));
            // Stretches are padded to an even length: 5 four-bit pixels take 3 bytes and advance
            // by 4.
            at += (bytes + 1) & ~size_t{1};
        }
    } else {
        for (int32_t y = 0; y < h; ++y) {
            uint32_t *q = row(y);
            const uint64_t from = stride * static_cast<uint64_t>(y);
            if (from + stride > bits.n) {
                for (int32_t x = 0; x < w; ++x) q[x] = 0xFFFFFFFFu;
                continue;
            }
            const uint8_t *p = bits.p + from;
            for (int32_t x = 0; x < w; ++x) {
                uint32_t v = 0;
                switch (bpp) {
                // The leftmost pixel is the highest bit: x = 10 is bit 5 of byte 1.
                case 1: q[x] = palette[(p[x / 8] >> (7 - x % 8)) & 1]; continue;
                case 4: q[x] = palette[(p[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF]; continue;
                case 8: q[x] = palette[p[x]]; continue;
                case 16: v = p[2 * x] | (p[2 * x + 1] << 8); break;
                // The order here is fixed as blue, green, red, so the masks play no part at 24
                // bits.
                case 24: q[x] = 0xFF000000u | (uint32_t{p[3 * x + 2]} << 16) | (uint32_t{p[3 * x + 1]} << 8) | p[3 * x]; continue;
                default: v = p[4 * x] | (p[4 * x + 1] << 8) | (p[4 * x + 2] << 16) | (static_cast<uint32_t>(p[4 * x + 3]) << 24); break;
                }
                // Only 16-bit and 32-bit pixels get here; the other depths have already continued
                // the x loop.
                const uint32_t r = mr.Get(v), g = mg.Get(v), b = mb.Get(v);
                if (alpha) {
                    // 32-bit bitmaps with alpha hold it premultiplied, as Cairo does.
                    const uint32_t a = ma.Get(v);
                    // A premultiplied colour may not exceed its alpha, so red 200 at alpha 128 is
                    // cut to 128.
                    q[x] = (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
                } else {
                    q[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
                }
            }
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace mf
