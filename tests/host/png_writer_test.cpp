// The PNG writer of pixel pages: what it writes decodes (with libpng) to the very pixels given,
// over several deflate blocks and IDAT chunks, and a failed write is reported.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "host/render/png_writer.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    uint32_t width, height;
    bool noise; // random pixels, which deflate hardly shrinks: many output chunks
};

class PngWriter : public testing::TestWithParam<Case> {};

TEST_P(PngWriter, DecodesToThePixelsGiven) {
    const Case c = GetParam();
    const size_t stride = c.width + 3; // rows with padding after them, as Cairo may leave
    std::vector<uint32_t> pixels(stride * c.height);
    std::mt19937 random(7);
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x)
            pixels[y * stride + x] = c.noise ? random() & 0xFFFFFF
                                             : ((x * 255 / c.width) << 16) | ((y % 256) << 8) | ((x / 40 + y / 40) % 2 ? 0xC0 : 0x20);
    const fs::path path = fs::temp_directory_path() / ("dz-png-" + std::to_string(getpid()) + ".png");
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(RenderWritePngRgb(f, c.width, c.height, reinterpret_cast<const uint8_t *>(pixels.data()),
                                  stride * 4, &error)) << error;
    ASSERT_EQ(std::fclose(f), 0);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> decoded(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, decoded.data(), 0, nullptr)) << image.message;
    fs::remove(path);
    size_t wrong = 0;
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x) {
            const uint32_t v = pixels[y * stride + x];
            const uint8_t *d = &decoded[(static_cast<size_t>(y) * c.width + x) * 3];
            if (d[0] != ((v >> 16) & 0xFF) || d[1] != ((v >> 8) & 0xFF) || d[2] != (v & 0xFF)) ++wrong;
        }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pages, PngWriter,
                         testing::Values(Case{1, 1, false}, Case{960, 720, false},
                                         Case{1000, 1500, true}, Case{7, 400000, false}));

TEST(PngWriterErrors, AFullDiskIsReportedWithTheSystemsReason) {
    FILE *f = std::fopen("/dev/full", "wb");
    if (f == nullptr) GTEST_SKIP() << "no /dev/full";
    std::vector<uint32_t> pixels(640 * 480, 0x336699);
    std::string error;
    // Buffered writes reach the device when the buffer fills or the file is closed.
    const bool written = RenderWritePngRgb(f, 640, 480, reinterpret_cast<const uint8_t *>(pixels.data()),
                                           640 * 4, &error);
    const bool closed = std::fclose(f) == 0;
    EXPECT_FALSE(written && closed);
    if (!written) {
        EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    }
}

} // namespace
