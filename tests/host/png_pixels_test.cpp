// The pixels a PNG passed into a PDF page gives its thumbnail, read from the same inflation of
// its rows: the picture as the image library decodes it, for every colour type, depth and row
// filter a PDF image takes, and averaged when it is made smaller.
#include <gtest/gtest.h>
#include <png.h>

#include <cairo.h>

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

} // namespace
