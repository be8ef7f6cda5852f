// Decks of masters read through ppt97: a deck with one master of each kind keeps the trace it
// had when the filter knew only those three masters (tests/e2e/golden/), and the corpus decks
// of several masters show each slide on its own master's background and shapes.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <filesystem>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;

// One main master (two shapes, a text placeholder, a background in a scheme colour, a scheme
// and title styles), one title master (a shape and a background of its own, its own scheme),
// one notes master; a slide on each of the two masters, one with shapes of its own coloured
// from the scheme, and a notes page.
Built OneMasterOfEachKind() {
    Presentation p;
    p.AddFont("Arial");
    p.environmentRecords = {TextMasterStyle(kTextTypeOther, 0, 18, 1)};
    Drawing main(1);
    main.Add({.anchor = {0, 0, 5760, 400}, .props = paint::SolidFill(0x08000005)});
    main.Add(PlaceholderShape({300, 500, 5400, 1200}, 0, 1, ShapeText(kTextTypeTitle, "Master title")));
    main.Background({.type = kShapeRectangle, .props = paint::SolidFill(0x08000004)});
    p.AddMainMaster({main.Build(), ColorScheme({0xF0F0F0, 0x101010, 0x808080, 0x202020, 0xE0D0C0,
                                                0x3030C0, 0x30C030, 0xC03030}),
                     TextMasterStyle(kTextTypeTitle, 0, 40, 3), TextMasterStyle(kTextTypeBody, 0, 24, 1)});
    Drawing title(2);
    title.Add({.type = kShapeEllipse, .anchor = {2000, 1000, 3760, 3000}, .props = paint::SolidFill(0x08000006)});
    title.Background({.type = kShapeRectangle, .props = paint::SolidFill(0x08000000)});
    const Page titleMaster = p.AddTitleMaster(
        {title.Build(), ColorScheme({0x000040, 0xFFFFFF, 0x808080, 0xFFFF00, 0x404000, 0x00C0C0,
                                     0xC000C0, 0x00FF00})});
    p.AddNotesMaster();
    Drawing slide(3);
    slide.Add({.type = kShapeRoundRectangle, .anchor = {500, 2000, 2500, 3500}, .props = paint::SolidFill(0x08000007)});
    slide.Add({.type = kShapeTextBox, .anchor = {500, 600, 5000, 1200}, .textbox = ShapeText(kTextTypeTitle, "On the main master")});
    const Page first = p.AddSlide({slide.Build()});
    Drawing onTitle(4);
    onTitle.Add({.type = kShapeTextBox, .anchor = {500, 600, 5000, 1200}, .textbox = ShapeText(kTextTypeCenterTitle, "On the title master")});
    p.AddSlide({onTitle.Build()}, {.masterId = titleMaster.slideId});
    Drawing notes(5);
    notes.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeNotes, "A note")});
    p.AddNotes({notes.Build()}, {.slide = first.slideId});
    return p.Build();
}

class MastersTool : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "dz_masters_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(OneMasterOfEachKind()), path_, &error)) << error;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(MastersTool, OneMasterOfEachKindKeepsItsTrace) {
    const std::string goldenPath = std::string(DZ_SOURCE_DIR) + "/tests/e2e/golden/one_master_of_each.jsonl";
    const char *update = std::getenv("DZ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "trace", path_});
        ASSERT_TRUE(r.exited && r.code == 0) << r.err;
        std::ofstream(goldenPath, std::ios::binary) << r.out;
    }
    const std::string golden = e2e::ReadFile(goldenPath);
    ASSERT_FALSE(golden.empty());
    for (const char *mode : {"", "--save-restore"}) {
        std::vector<std::string> args = {e2e::ToolPath(), "trace"};
        if (*mode != 0) args.push_back(mode);
        args.push_back(path_);
        const e2e::ProcessResult r = e2e::RunProcess(args);
        ASSERT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, golden) << "mode " << mode;
    }
}

// The colour of a rendered page at a point given as fractions of its width and height.
bool PixelAt(const std::string &png, double fx, double fy, uint32_t *rgb) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int x = static_cast<int>(fx * (w - 1)), y = static_cast<int>(fy * (h - 1));
        const unsigned char *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        uint32_t argb;
        std::memcpy(&argb, row + 4 * x, 4);
        *rgb = argb & 0xFFFFFF; // opaque pages: no premultiplication to undo
    }
    cairo_surface_destroy(s);
    return ok;
}

TEST(MastersCorpus, SlidesShowTheBackgroundAndShapesOfTheirOwnMaster) {
    // Points of corpus slides where the master's background or a master shape shows, with the
    // colour another reader (LibreOffice) draws there. Each deck has several masters; the
    // slides listed use one that is not the master read last.
    E2E_REQUIRE_CORPUS(corpus);
    struct Case {
        const char *deck;
        int slide;
        double x, y;
        uint32_t rgb; // 0xRRGGBB
    } cases[] = {
        {"missing-moveto", 1, 0.02, 0.02, 0x000000}, {"missing-moveto", 2, 0.02, 0.02, 0x000000},
        {"45543", 1, 0.02, 0.02, 0x0065CA},          {"45776", 1, 0.02, 0.02, 0x6F89F7},
        {"56260", 1, 0.15, 0.2, 0x003466},           {"56260", 9, 0.15, 0.2, 0x73BA40},
        {"bug52297", 1, 0.1, 0.067, 0xFFFFFF},       {"bug52297", 2, 0.1, 0.067, 0xBA3647},
        {"customGeo", 1, 0.1, 0.5, 0x4F81BD},        {"customGeo", 16, 0.1, 0.5, 0xFFFFFF},
    };
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("dz-masters-" + std::to_string(getpid()));
    std::vector<std::string> args = {e2e::ToolPath(), "render", "-o", out.string()};
    for (const char *deck : {"missing-moveto", "45543", "45776", "56260", "bug52297", "customGeo"})
        args.push_back(corpus + "/" + deck + ".ppt");
    const e2e::ProcessResult r = e2e::RunProcess(args);
    ASSERT_TRUE(r.exited) << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    for (const Case &c : cases) {
        char page[32];
        std::snprintf(page, sizeof page, "slide-%03d.png", c.slide);
        uint32_t rgb = 0;
        ASSERT_TRUE(PixelAt((out / c.deck / page).string(), c.x, c.y, &rgb)) << c.deck << " " << page;
        // Anti-aliasing and gradient steps differ between renderers: a channel may be off by 48.
        for (int shift : {0, 8, 16}) {
            const int got = static_cast<int>((rgb >> shift) & 0xFF), want = static_cast<int>((c.rgb >> shift) & 0xFF);
            EXPECT_LE(std::abs(got - want), 48) << c.deck << " " << page << std::hex << " got " << rgb
                                                << " want " << c.rgb;
        }
    }
    std::filesystem::remove_all(out);
}

} // namespace
