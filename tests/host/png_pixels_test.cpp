// The pixels a PNG passed into a PDF page gives its thumbnail, read from the same inflation of
// its rows: the picture as the image library decodes it, for every colour type, depth and row
// filter a PDF image takes, and averaged when it is made smaller; and image data that does not
// inflate as zlib inflates it is no PDF image.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/render/picture_passthrough.h"
#include "host/render/render.h"

namespace {

struct Written {
    std::vector<uint8_t> bytes;
};

void WriteTo(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<Written *>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + length);
}

// A PNG of w x h of the given colour type and depth, its rows stored with the filters given
// (libpng picks among several for each row), of values that change along rows and columns.
std::vector<uint8_t> MakePng(uint32_t w, uint32_t h, int type, int depth, int filter,
                             const std::vector<png_color> &palette) {
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteTo, nullptr);
    png_set_IHDR(png, info, w, h, depth, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A palette holds at most as many colours as the depth can name.
    const int colours = std::min<int>(static_cast<int>(palette.size()), 1 << depth);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), colours);
    png_set_filter(png, 0, filter);
    png_write_info(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    std::vector<uint8_t> row((w * channels * depth + 7) / 8);
    for (uint32_t y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (uint32_t x = 0; x < w; ++x) {
            // Smooth ramps with noise over them, so that every predictor of the filters (and
            // each of their ties) is taken somewhere.
            const uint32_t noise = ((x * 2654435761u) ^ (y * 40503u)) >> 13;
            if (type == PNG_COLOR_TYPE_RGB) {
                row[3 * x] = static_cast<uint8_t>(x * 7 + y + (noise & 7));
                row[3 * x + 1] = static_cast<uint8_t>(y * 11 + (noise >> 3 & 3));
                row[3 * x + 2] = static_cast<uint8_t>((x ^ y) * 13 + (noise & 1));
                continue;
            }
            const uint32_t values = type == PNG_COLOR_TYPE_PALETTE ? static_cast<uint32_t>(colours) : 1u << depth;
            const uint32_t v = (x * 3 + y * 5 + (depth > 2 ? noise % 3 : 0)) % values;
            const size_t bit = static_cast<size_t>(x) * depth;
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

uint32_t RgbAt(cairo_surface_t *s, int x, int y) {
    const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(s) +
                                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(s));
    return row[x] & 0xFFFFFF;
}

TEST(PngPixels, AsTheImageLibraryDecodesThemForEveryKindAndFilter) {
    std::vector<png_color> palette;
    for (int i = 0; i < 200; ++i)
        palette.push_back({static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 3)});
    struct Kind {
        int type, depth;
    };
    const Kind kinds[] = {{PNG_COLOR_TYPE_RGB, 8},     {PNG_COLOR_TYPE_GRAY, 1},    {PNG_COLOR_TYPE_GRAY, 2},
                          {PNG_COLOR_TYPE_GRAY, 4},    {PNG_COLOR_TYPE_GRAY, 8},    {PNG_COLOR_TYPE_PALETTE, 1},
                          {PNG_COLOR_TYPE_PALETTE, 2}, {PNG_COLOR_TYPE_PALETTE, 4}, {PNG_COLOR_TYPE_PALETTE, 8}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                           PNG_ALL_FILTERS};
    for (const Kind &k : kinds)
        for (int filter : filters) {
            SCOPED_TRACE("type " + std::to_string(k.type) + ", depth " + std::to_string(k.depth) + ", filter " +
                         std::to_string(filter));
            // Widths that leave part of a byte over at the small depths.
            const uint32_t w = 37, h = 11;
            const std::vector<uint8_t> bytes = MakePng(w, h, k.type, k.depth, filter, palette);
            ASSERT_FALSE(bytes.empty());
            PdfImageData data;
            cairo_surface_t *pixels = nullptr;
            ASSERT_TRUE(PicturePngForPdf(bytes, &data, 64, &pixels));
            ASSERT_NE(pixels, nullptr);
            DecodedPicture decoded;
            PictureDecode(bytes, PictureKind::Png, &decoded);
            ASSERT_NE(decoded.image, nullptr) << decoded.error;
            ASSERT_EQ(cairo_image_surface_get_width(pixels), static_cast<int>(w));
            ASSERT_EQ(cairo_image_surface_get_height(pixels), static_cast<int>(h));
            int differing = 0;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    differing += RgbAt(pixels, static_cast<int>(x), static_cast<int>(y)) !=
                                 RgbAt(decoded.image, static_cast<int>(x), static_cast<int>(y));
            EXPECT_EQ(differing, 0);
            cairo_surface_destroy(pixels);
        }
}

// Made smaller, each pixel is the mean of those it covers: columns of black and white become
// grey; the longer side is the one bounded; a picture already small keeps its size.
TEST(PngPixels, AveragedWhenMadeSmaller) {
    std::vector<png_color> palette = {{0, 0, 0}, {255, 255, 255}};
    // Palette index (x*3 + y*5) % 2 alternates along each row and each column.
    const std::vector<uint8_t> bytes = MakePng(40, 20, PNG_COLOR_TYPE_PALETTE, 1, PNG_FILTER_NONE, palette);
    PdfImageData data;
    cairo_surface_t *pixels = nullptr;
    ASSERT_TRUE(PicturePngForPdf(bytes, &data, 10, &pixels));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(pixels), 10);
    EXPECT_EQ(cairo_image_surface_get_height(pixels), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(RgbAt(pixels, x, y), 0x808080u) << x << "," << y;
    cairo_surface_destroy(pixels);
    // Without a request, no pixels; the PDF image is the same either way.
    PdfImageData plain;
    ASSERT_TRUE(PicturePngForPdf(bytes, &plain));
    EXPECT_EQ(plain.data, data.data);
    EXPECT_EQ(plain.colourSpace, data.colourSpace);
}


// The PNG with its image data replaced: the IDAT chunks dropped, the data given in chunks of at
// most `piece` bytes before IEND.
std::vector<uint8_t> WithImageData(const std::vector<uint8_t> &png, const std::vector<uint8_t> &idat, size_t piece) {
    auto be32 = [](const uint8_t *p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
    auto chunk = [](std::vector<uint8_t> &out, const char *type, const uint8_t *body, size_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body, body + n);
        const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(n + 4));
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(crc >> shift));
    };
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t n = be32(&png[at]);
        const char *type = reinterpret_cast<const char *>(&png[at + 4]);
        if (std::string(type, 4) == "IEND") {
            for (size_t i = 0; i < idat.size() || i == 0; i += piece)
                chunk(out, "IDAT", idat.data() + i, std::min(piece, idat.size() - i));
        }
        if (std::string(type, 4) != "IDAT") chunk(out, type, &png[at + 8], n);
        at += 12 + n;
    }
    return out;
}

// zlib's verdict on image data: it inflates, its checksum verified, to exactly `expected` bytes.
bool ZlibInflatesTo(const std::vector<uint8_t> &data, size_t expected) {
    std::vector<uint8_t> out(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = inflate(&z, Z_FINISH);
    const size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    return r == Z_STREAM_END && got == expected;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t> &raw, int level) {
    uLongf n = compressBound(raw.size());
    std::vector<uint8_t> out(n);
    if (compress2(out.data(), &n, raw.data(), raw.size(), level) != Z_OK) return {};
    out.resize(n);
    return out;
}

// The image data of a PNG taken as stored is checked as zlib would check it: damaged, cut
// short, of the wrong length, or with a header zlib refuses, it is no PDF image; split over
// many chunks or stored uncompressed it is.
TEST(PngPixels, ImageDataIsTakenExactlyWhenZlibInflatesIt) {
    const uint32_t w = 37, h = 23;
    const std::vector<uint8_t> png = MakePng(w, h, PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, {});
    ASSERT_FALSE(png.empty());
    const size_t expected = static_cast<size_t>(h) * (1 + 3 * w);
    // The rows as stored (each its filter byte, here None), and their zlib streams.
    std::vector<uint8_t> rows(expected, 0), moreRows(expected + 1 + 3 * w, 0);
    for (size_t i = 0; i < rows.size(); ++i)
        if (i % (1 + 3 * w) != 0) rows[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> good = Deflated(rows, 6);
    auto changed = [&](std::vector<uint8_t> v, size_t at, uint8_t x) {
        v[at] ^= x;
        return v;
    };
    auto cut = [](std::vector<uint8_t> v, size_t by) {
        v.resize(v.size() - by);
        return v;
    };
    std::vector<uint8_t> dictionary = good;
    dictionary[1] = static_cast<uint8_t>(dictionary[1] | 0x20);
    dictionary[1] = static_cast<uint8_t>(dictionary[1] + (31 - (dictionary[0] << 8 | dictionary[1]) % 31) % 31);
    std::vector<uint8_t> window = good;
    window[0] = 0x88; // a 64 KB window
    window[1] = static_cast<uint8_t>((window[1] & 0xE0) + (31 - ((0x88 << 8) | (window[1] & 0xE0)) % 31) % 31);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0); // a byte after the stream's end
    struct Case {
        const char *what;
        std::vector<uint8_t> data;
        size_t piece;
    } cases[] = {
        {"as written", good, 1 << 20},
        {"in chunks of 7 bytes", good, 7},
        {"stored, not compressed", Deflated(rows, 0), 1 << 20},
        {"one row too many", Deflated(moreRows, 6), 1 << 20},
        {"one row short", Deflated(std::vector<uint8_t>(rows.begin(), rows.end() - (1 + 3 * w)), 6), 1 << 20},
        {"checksum wrong", changed(good, good.size() - 1, 0x01), 1 << 20},
        {"checksum missing", cut(good, 4), 1 << 20},
        {"cut in the middle", cut(good, good.size() / 2), 1 << 20},
        {"a byte of the data changed", changed(good, good.size() / 2, 0x10), 1 << 20},
        {"header check wrong", changed(good, 1, 0x01), 1 << 20},
        {"not deflate", changed(good, 0, 0x01), 1 << 20},
        {"a preset dictionary", dictionary, 1 << 20},
        {"a window zlib does not take", window, 1 << 20},
        {"a byte after the end", trailing, 1 << 20},
        {"empty", {}, 1 << 20},
    };
    for (const Case &c : cases) {
        const bool zlib = ZlibInflatesTo(c.data, expected);
        const std::vector<uint8_t> bytes = WithImageData(png, c.data, c.piece);
        PdfImageData data;
        EXPECT_EQ(PicturePngForPdf(bytes, &data), zlib) << c.what;
        cairo_surface_t *pixels = nullptr;
        EXPECT_EQ(PicturePngForPdf(bytes, &data, 16, &pixels), zlib) << c.what << ", with pixels";
        if (pixels != nullptr) cairo_surface_destroy(pixels);
    }
    // The cases that inflate are the first three.
    EXPECT_TRUE(ZlibInflatesTo(good, expected));
    EXPECT_FALSE(ZlibInflatesTo(cases[3].data, expected));
}

// A PNG of the kinds a PDF cannot take as stored: with alpha, with a transparent colour or
// palette entries, interlaced; of values that change along rows and columns.
std::vector<uint8_t> MakeMaskedPng(uint32_t w, uint32_t h, int type, int depth, bool interlaced,
                                   const std::vector<uint8_t> &trns, const std::vector<png_color> &palette) {
    Written out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, WriteTo, nullptr);
    png_set_IHDR(png, info, w, h, depth, type, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const int colours = std::min<int>(static_cast<int>(palette.size()), 1 << depth);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), colours);
    if (!trns.empty()) {
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
        } else {
            png_color_16 key{};
            key.gray = trns[0];
            key.red = trns[0], key.green = trns.size() > 1 ? trns[1] : 0, key.blue = trns.size() > 2 ? trns[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_write_info(png, info);
    const int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4
                         : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>((w * channels * depth + 7) / 8, 0));
    for (uint32_t y = 0; y < h; ++y) {
        std::vector<uint8_t> &row = rows[y];
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t noise = ((x * 2654435761u) ^ (y * 40503u)) >> 13;
            if (depth == 16) { // samples of two bytes, most significant first
                for (int b = 0; b < 2 * channels; ++b)
                    row[(x * channels) * 2 + b] = static_cast<uint8_t>(x * 5 + y * 3 + b + noise);
                continue;
            }
            if (depth == 8 && channels > 1) {
                for (int c = 0; c < channels; ++c)
                    row[x * channels + c] = static_cast<uint8_t>(x * (7 + c) + y * (3 + 2 * c) + (noise & 7));
                // The alpha runs through every value, 0 and 255 among them.
                if (channels == 2 || channels == 4) row[x * channels + channels - 1] = static_cast<uint8_t>((x * 37 + y * 11) % 256);
                continue;
            }
            const uint32_t values = type == PNG_COLOR_TYPE_PALETTE ? static_cast<uint32_t>(colours) : 1u << depth;
            const uint32_t v = (x * 3 + y * 5 + noise % 3) % values;
            if (depth == 8) {
                row[x] = static_cast<uint8_t>(v);
                continue;
            }
            const size_t bit = static_cast<size_t>(x) * depth;
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
        }
    }
    std::vector<png_bytep> pointers;
    for (auto &r : rows) pointers.push_back(r.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out.bytes;
}

// The rows of a plane as deflated for a PDF image with the PNG predictors: inflated, each
// row's filter undone (Up, as written).
std::vector<uint8_t> PlaneOf(const std::vector<uint8_t> &deflated, size_t rowBytes, uint32_t rows) {
    std::vector<uint8_t> raw(rows * (rowBytes + 1));
    uLongf n = raw.size();
    if (uncompress(raw.data(), &n, deflated.data(), deflated.size()) != Z_OK || n != raw.size()) return {};
    std::vector<uint8_t> plane(rows * rowBytes);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t *in = &raw[y * (rowBytes + 1)];
        if (in[0] != 2) return {};
        for (size_t i = 0; i < rowBytes; ++i)
            plane[y * rowBytes + i] = static_cast<uint8_t>(in[1 + i] + (y > 0 ? plane[(y - 1) * rowBytes + i] : 0));
    }
    return plane;
}

// Decoded for a PDF image, each such PNG gives the colours and alpha gdk-pixbuf decodes from
// it (the colour where a pixel is not wholly transparent), and a mask only when some pixel is
// not opaque; its thumbnail copy is the mean of the premultiplied pixels.
TEST(PngPixels, PicturesWithTransparencyOrInterlacedDecodeAsTheImageLibraryDecodesThem) {
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {250, 240, 10}};
    struct Case {
        const char *what;
        int type, depth;
        std::vector<uint8_t> trns;
        bool masked;
    } cases[] = {
        {"RGBA", PNG_COLOR_TYPE_RGBA, 8, {}, true},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, true},
        {"palette, two entries transparent", PNG_COLOR_TYPE_PALETTE, 8, {0, 128}, true},
        {"palette of 2 bits, one entry transparent", PNG_COLOR_TYPE_PALETTE, 2, {255, 255, 0}, true},
        {"grey of 4 bits, one level transparent", PNG_COLOR_TYPE_GRAY, 4, {5}, true},
        {"grey of 1 bit, black transparent", PNG_COLOR_TYPE_GRAY, 1, {0}, true},
        {"RGB, a colour no pixel has", PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, false},
        {"grey, no transparency", PNG_COLOR_TYPE_GRAY, 8, {}, false},
        {"palette of 4 bits, no transparency", PNG_COLOR_TYPE_PALETTE, 4, {}, false},
    };
    for (const Case &c : cases)
        for (const bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (interlaced ? ", interlaced" : ""));
            const uint32_t w = 37, h = 21;
            const std::vector<uint8_t> bytes = MakeMaskedPng(w, h, c.type, c.depth, interlaced, c.trns, palette);
            ASSERT_FALSE(bytes.empty());
            PdfImageData data;
            cairo_surface_t *pixels = nullptr;
            ASSERT_TRUE(PicturePngDecodedForPdf(bytes, &data, 1000, &pixels));
            ASSERT_NE(pixels, nullptr);
            // The image library's reading, unpremultiplied, RGBA.
            GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
            ASSERT_TRUE(gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr));
            ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
            GdkPixbuf *pb = gdk_pixbuf_loader_get_pixbuf(loader);
            ASSERT_NE(pb, nullptr);
            const bool hasAlpha = gdk_pixbuf_get_has_alpha(pb);
            const int channels = gdk_pixbuf_get_n_channels(pb), rowstride = gdk_pixbuf_get_rowstride(pb);
            const uint8_t *ref = gdk_pixbuf_get_pixels(pb);
            const uint32_t colours = data.colours;
            const std::vector<uint8_t> colour = PlaneOf(data.data, w * colours, h);
            ASSERT_FALSE(colour.empty());
            EXPECT_EQ(!data.mask.empty(), c.masked);
            const std::vector<uint8_t> alpha = data.mask.empty() ? std::vector<uint8_t>(w * h, 255) : PlaneOf(data.mask, w, h);
            ASSERT_EQ(alpha.size(), size_t{w} * h);
            int differing = 0, transparent = 0;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint8_t *r = ref + y * rowstride + x * channels;
                    const uint8_t a = hasAlpha ? r[3] : 255;
                    const size_t i = size_t{y} * w + x;
                    transparent += a == 0;
                    differing += alpha[i] != a;
                    if (a == 0) continue;
                    for (uint32_t k = 0; k < 3; ++k) differing += colour[i * colours + (colours == 1 ? 0 : k)] != r[k];
                }
            EXPECT_EQ(differing, 0);
            if (c.masked) {
                EXPECT_GT(transparent, 0); // each such case has wholly transparent pixels
            }
            // Not made smaller, the thumbnail's copy is the picture premultiplied.
            EXPECT_EQ(cairo_image_surface_get_format(pixels), c.masked ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24);
            const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(pixels) + 3 * cairo_image_surface_get_stride(pixels));
            const uint8_t *r = ref + 3 * rowstride + 5 * channels;
            const uint32_t a = hasAlpha ? r[3] : 255;
            EXPECT_EQ(row[5] >> 24 & 0xFF, c.masked ? a : 0xFFu);
            EXPECT_EQ(row[5] >> 16 & 0xFF, (r[0] * a + 127) / 255);
            cairo_surface_destroy(pixels);
            g_object_unref(loader);
        }
    // Samples of 16 bits go the long way.
    PdfImageData data;
    EXPECT_FALSE(PicturePngDecodedForPdf(MakeMaskedPng(8, 8, PNG_COLOR_TYPE_RGBA, 16, false, {}, palette), &data));
}

} // namespace
