// The renderer's fuzz harness: every input kept in tests/regressions/ as *.render (each once
// broke the renderer) runs again without a fault, and the harness's two kinds of input do
// what they say.
#include <dirent.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/render_harness.h"
#include "samples/sample_deck.h"
#include "tests/support/memory_storage.h"

namespace {

// A directory of the test's own for the pages, removed when the test ends.
struct PageDirectory {
    // Empty when the directory could not be made, which the tests check before they use it.
    std::string path;
    PageDirectory() {
        // mkdtemp needs the six X at the end and overwrites them in place, hence the writable
        // string.
        std::string pattern = ::testing::TempDir() + "dz_render_fuzz_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    // The object owns the directory, so a copy would delete it under the other one; the tests only
    // take references to its path.
    ~PageDirectory() {
        if (!path.empty()) std::filesystem::remove_all(path);
    }
};

// A directory that cannot be opened gives an empty list, on which the caller skips its test. The
// names are sorted because readdir promises no order.
std::vector<std::string> KeptInputs() {
    std::vector<std::string> names;
    if (DIR *d = opendir(DZ_REGRESSIONS_DIR)) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            // The length is checked first because size() - 7 would wrap around for a shorter name.
            // A file called just ".render" is left out, while "a.render" compares its last 7
            // characters from position 1.
            if (name.size() > 7 && name.compare(name.size() - 7, 7, ".render") == 0) names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RenderFuzzHarness, EveryKeptInputRunsWithoutAFault) {
    const std::vector<std::string> names = KeptInputs();
    if (names.empty()) GTEST_SKIP() << "no renderer inputs kept in " << DZ_REGRESSIONS_DIR;
    const PageDirectory pages;
    ASSERT_FALSE(pages.path.empty());
    const std::string &dir = pages.path;
    for (const std::string &name : names) {
        std::ifstream in(std::string(DZ_REGRESSIONS_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Printed before the run, so that if an input brings the process down, the last such line
        // names it.
        std::fprintf(stderr, "renderer regression input %s (%zu bytes)\n", name.c_str(), data.size());
        const dzfuzz::RenderRunResult r = dzfuzz::RenderInput(data.data(), data.size(), dir);
        EXPECT_TRUE(r.fault.empty()) << name << ": " << r.fault;
    }
}

// A picture is decoded and drawn, also when deflated; damaged data is refused with a reason;
// a presentation is drawn page by page, in each of the three formats.
TEST(RenderFuzzHarness, PicturesAndPresentations) {
    const std::vector<uint8_t> png = {
        0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1, 0, 0, 0, 1,
        8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89, 0, 0, 0, 13, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0xF8, 0xCF,
        0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0, 0, 0, 0, 'I', 'E', 'N', 'D',
        0xAE, 0x42, 0x60, 0x82};
    uLongf packedSize = compressBound(static_cast<uLong>(png.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, png.data(), static_cast<uLong>(png.size())), Z_OK);
    packed.resize(packedSize);
    const PageDirectory pages;
    ASSERT_FALSE(pages.path.empty());
    const std::string &dir = pages.path;
    struct Case {
        const char *name;
        uint8_t flags;
        std::vector<uint8_t> bytes;
        bool decoded;
    };
    const Case cases[] = {
        {"png", 0, png, true},
        {"deflated png", dzfuzz::kRenderDeflated, packed, true},
        {"damaged deflate", dzfuzz::kRenderDeflated, {0x78, 0x9C, 1, 2, 3}, false},
        {"png cut short", 0, std::vector<uint8_t>(png.begin(), png.begin() + 30), false},
        {"nothing but the flags", 0, {}, false},
        // A metafile header declaring a largest record of 2 GB: a header that does not
        // describe its metafile is refused.
        {"wmf with a record larger than itself", 0,
         {0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
          0x44, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
         false},
    };
    // Each picture drawn into pixels, an SVG stream and a PDF stream.
    for (const uint8_t surface : {uint8_t{0}, dzfuzz::kRenderSurfaceSvg, dzfuzz::kRenderSurfacePdf}) {
        for (const Case &c : cases) {
            std::vector<uint8_t> input = {static_cast<uint8_t>(c.flags | surface)};
            input.insert(input.end(), c.bytes.begin(), c.bytes.end());
            const dzfuzz::RenderRunResult r = dzfuzz::RenderInput(input.data(), input.size(), dir);
            EXPECT_EQ(r.decoded, c.decoded) << c.name << " (surface " << int(surface) << "): " << r.error;
            if (!c.decoded) {
                EXPECT_FALSE(r.error.empty()) << c.name;
            }
            if (std::string(c.name).rfind("wmf", 0) == 0) {
                EXPECT_EQ(r.error, "the metafile's header declares more than the metafile holds");
            }
        }
    }

    // The presentation's pages in each format: the files of that format are written (and a PDF's
    // thumbnails beside it).
    const dzfx::Bytes streams = dzfx::JoinFuzzInput(SampleDeck().Build().streams);
    const struct {
        uint8_t format;
        const char *extension;
    } formats[] = {{0, ".png"}, {dzfuzz::kRenderFormatSvg, ".svg"}, {dzfuzz::kRenderFormatPdf, ".pdf"}};
    for (const auto &f : formats) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        std::vector<uint8_t> deck = {static_cast<uint8_t>(dzfuzz::kRenderDocument | f.format)};
        deck.insert(deck.end(), streams.begin(), streams.end());
        const dzfuzz::RenderRunResult r = dzfuzz::RenderInput(deck.data(), deck.size(), dir);
        EXPECT_TRUE(r.fault.empty()) << f.extension << ": " << r.fault;
        EXPECT_GE(r.pages, 2u) << f.extension;
        int written = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir)) {
            const bool thumbnail = e.path().filename().string().rfind("thumb-", 0) == 0;
            EXPECT_EQ(e.path().extension(), thumbnail && f.format == dzfuzz::kRenderFormatPdf ? ".png" : f.extension)
                << e.path();
            EXPECT_GT(e.file_size(), 0u) << e.path();
            ++written;
        }
        EXPECT_GE(written, f.format == dzfuzz::kRenderFormatPdf ? 1 : 2) << f.extension;
    }
}

} // namespace
