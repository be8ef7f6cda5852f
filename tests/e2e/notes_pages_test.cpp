// Notes pages read through ppt97: a deck of three slides whose second alone has notes gives one
// notes section, of the notes size, tied to slide 2, whose slide image frame names slide 2 and
// shows slide 2's drawing (tests/e2e/golden/notes_of_slide_2.png; DZ_UPDATE_GOLDEN=1 writes it
// anew: look at it before committing).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;
namespace fs = std::filesystem;

// The frame of the slide image on the notes master and on the notes page (master units of
// the 7.5 x 10 inch notes page), and where the notes text goes.
const Bounds kImageFrame{720, 480, 3600, 2640};
const Bounds kNotesBody{576, 3000, 3744, 5000};

// File colours are 0x00BBGGRR.
constexpr uint32_t kFileBlue = 0xC00000, kFileRed = 0x0000FF, kFileGreen = 0x00C000, kFileGrey = 0x808080;

Built ThreeSlidesNotesOnTheSecond() {
    Presentation p;
    p.AddFont("Arial");
    Drawing main(1);
    main.Background({.type = kShapeRectangle, .props = paint::SolidFill(0xFFFFFF)});
    p.AddMainMaster({main.Build()});
    // The notes master: its slide image, and a grey bar of its own at the foot of the page.
    Drawing notesMaster(2);
    notesMaster.Add(PlaceholderShape(kImageFrame, 0, kPhMasterNotesSlideImage, {}));
    notesMaster.Add({.anchor = {576, 5400, 3744, 5520}, .props = paint::SolidFill(kFileGrey)});
    notesMaster.Background({.type = kShapeRectangle, .props = paint::SolidFill(0xFFFFFF)});
    p.AddNotesMaster({notesMaster.Build()});

    const uint32_t colours[] = {kFileBlue, kFileRed, kFileGreen};
    Page slides[3];
    for (int i = 0; i < 3; ++i) {
        Drawing d(static_cast<uint32_t>(3 + i));
        d.Add({.type = kShapeEllipse, .anchor = {1000, 500, 4760, 3820}, .props = paint::SolidFill(colours[i])});
        slides[i] = p.AddSlide({d.Build()});
    }
    Drawing notes(6);
    notes.Add(PlaceholderShape(kImageFrame, 0, kPhNotesSlideImage, {}));
    notes.Add({.type = kShapeTextBox, .anchor = kNotesBody, .textbox = ShapeText(kTextTypeNotes, "Second slide notes")});
    p.AddNotes({notes.Build()}, {.slide = slides[1].slideId});
    return p.Build();
}

// The colour at a point given as fractions of the page, 0xRRGGBB.
uint32_t PixelAt(const std::string &png, double fx, double fy) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
    uint32_t rgb = 0xFFFFFFFF;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int x = static_cast<int>(fx * (w - 1)), y = static_cast<int>(fy * (h - 1));
        uint32_t argb;
        std::memcpy(&argb, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + 4 * x, 4);
        rgb = argb & 0xFFFFFF;
    }
    cairo_surface_destroy(s);
    return rgb;
}

class NotesPages : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "dz_notes_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(ThreeSlidesNotesOnTheSecond()), path_, &error)) << error;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(NotesPages, TheNotesOfTheSecondSlideAreTiedToItAndHaveTheNotesSize) {
    const e2e::ProcessResult trace = e2e::RunProcess({e2e::ToolPath(), "trace", "--check", path_});
    ASSERT_TRUE(trace.exited && trace.code == 0) << trace.err;
    const std::string &t = trace.out;
    // Three slides, then the one notes section, which names slide 2 (section 1) before its
    // header of 7.5 x 10 inches.
    const size_t notes = t.find("{\"rt\":18,\"fn\":\"SoSectionKind\",\"a\":[7,1,0]}");
    ASSERT_NE(notes, std::string::npos);
    EXPECT_EQ(t.find("\"a\":[7,1,0]", t.find('\n', notes)), std::string::npos) << "one notes section";
    const std::string named = "{\"rt\":49,\"fn\":\"SoTagOpen\",\"a\":[" + std::to_string(DZ_TAG_NOTES_SLIDE) +
                              ",2],\"p\":[1,2]}";
    const size_t header = t.find("\"fn\":\"SoVectorHeader\"", notes);
    EXPECT_LT(t.find(named, notes), header);
    EXPECT_NE(t.find("\"p\":[48,0,0,4320,5760,576,576,16", header), std::string::npos);
    // The slide image, on the notes page and from the notes master, names its frame and slide 2.
    const std::string image = "{\"rt\":49,\"fn\":\"SoTagOpen\",\"a\":[" + std::to_string(DZ_TAG_SLIDE_IMAGE) +
                              ",2],\"p\":[720,480,3600,2640,1,2]}";
    EXPECT_NE(t.find(image, header), std::string::npos) << t.substr(header);

    const e2e::ProcessResult text = e2e::RunProcess({e2e::ToolPath(), "text", path_});
    ASSERT_TRUE(text.exited && text.code == 0) << text.err;
    EXPECT_NE(text.out.find("--- notes of slide 2\nSecond slide notes\n"), std::string::npos) << text.out;
}

TEST_F(NotesPages, TheNotesPageShowsItsSlideInTheFrame) {
    const fs::path out = fs::temp_directory_path() / ("dz-notes-" + std::to_string(getpid()));
    fs::remove_all(out);
    fs::create_directories(out);
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "render", "--notes", "-o", out.string(), path_});
    ASSERT_TRUE(r.exited && r.code == 0) << r.err;
    const std::string page = (out / "notes-002.png").string();
    ASSERT_TRUE(fs::exists(page));
    EXPECT_FALSE(fs::exists(out / "notes-001.png"));
    // Slide 2's red ellipse in the middle of the frame, white paper below it, the notes
    // master's grey bar at the foot.
    const double cx = (kImageFrame.left + kImageFrame.right) / 2.0 / 4320;
    const double cy = (kImageFrame.top + kImageFrame.bottom) / 2.0 / 5760;
    EXPECT_EQ(PixelAt(page, cx, cy), 0xFF0000u);
    EXPECT_EQ(PixelAt(page, 0.5, 0.49), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(page, 0.5, 5460.0 / 5760), 0x808080u);

    const std::string golden = std::string(DZ_SOURCE_DIR) + "/tests/e2e/golden/notes_of_slide_2.png";
    const char *update = std::getenv("DZ_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") fs::copy_file(page, golden, fs::copy_options::overwrite_existing);
    EXPECT_LT(e2e::DifferingShare(page, golden), 0.01) << "compare " << page << " with " << golden;
    fs::remove_all(out);
}

} // namespace
