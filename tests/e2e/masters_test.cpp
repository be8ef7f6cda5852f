// Decks of masters read through ppt97: a deck with one master of each kind keeps the trace it
// had when the filter knew only those three masters (tests/e2e/golden/), and the corpus decks
// of several masters show each slide on its own master's background and shapes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

} // namespace
