// Decks that once lost data or read as sound through the tool: a noncharacter in a run of
// text, and a document stream cut short by its compound file.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

using namespace dzfx;

// Slides each with a title; the first title holds text, when given.
Built Deck(uint32_t slides, std::u16string first = u"") {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    for (uint32_t i = 1; i <= slides; ++i) {
        Drawing d(i + 1);
        if (i == 1 && !first.empty())
            d.Add({.type = kShapeTextBox, .anchor = {100, 100, 3000, 600},
                   .textbox = {TextHeader(kTextTypeTitle), TextChars(first)}});
        else
            d.Add({.type = kShapeTextBox, .anchor = {100, 100, 3000, 600},
                   .textbox = ShapeText(kTextTypeTitle, "Slide " + std::to_string(i))});
        for (int k = 0; k < 8; ++k)
            d.Add({.type = kShapeRectangle, .anchor = {576 + 40 * k, 1152, 2304, 2880}});
        p.AddSlide({d.Build()});
    }
    return p.Build();
}

fs::path Scratch(const std::string &name) {
    const fs::path dir = fs::temp_directory_path() / ("dz-tool-regr-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Noncharacters and unpaired surrogates come out as U+FFFD in every output, and the page that
// holds them is drawn in every format.
TEST(ToolRegressions, NoncharactersBecomeReplacementCharacters) {
    const fs::path dir = Scratch("nonchar");
    const std::string deck = (dir / "nonchar.ppt").string();
    const std::u16string text = {u'a', 0xFFFF, u'b', 0xFFFE, u'c', 0xFDD0, u'd', 0xD800, u'e', 0xDC00, u'f'};
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(Deck(2, text)), deck, &error)) << error;
    const std::string expected = "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe\uFFFDf";

    const e2e::ProcessResult plain = e2e::RunProcess({e2e::ToolPath(), "text", deck});
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_NE(plain.out.find("--- slide 1\n" + expected + "\n"), std::string::npos) << plain.out;
    const e2e::ProcessResult json = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", deck});
    EXPECT_NE(json.out.find("\"" + expected + "\""), std::string::npos) << json.out;
    const e2e::ProcessResult trace = e2e::RunProcess({e2e::ToolPath(), "trace", deck});
    EXPECT_EQ(trace.out.find("\\uffff"), std::string::npos);
    EXPECT_EQ(trace.out.find("\xEF\xBF\xBF"), std::string::npos) << "U+FFFF in the trace";

    for (const char *format : {"pdf", "svg", "png"}) {
        const fs::path out = dir / format;
        const e2e::ProcessResult r =
            e2e::RunProcess({e2e::ToolPath(), "render", "--format", format, "-o", out.string(), deck});
        EXPECT_EQ(r.code, 0) << format << ": " << r.err;
        if (std::string(format) == "pdf") {
            if (e2e::RunProcess({"sh", "-c", "command -v pdfinfo"}).code != 0) continue;
            const e2e::ProcessResult info = e2e::RunProcess({"pdfinfo", (out / "nonchar.pdf").string()});
            EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
        } else {
            EXPECT_TRUE(fs::exists(out / (std::string("slide-001.") + format)));
        }
    }
    fs::remove_all(dir);
}

// The directory entry of "PowerPoint Document" claims more than its chain of sectors holds, as
// in a file cut in the middle of that stream: every command says which stream ends early and exits
// with the code of a damaged file, keeping what it could read.
TEST(ToolRegressions, AStreamThatEndsEarlyIsADamagedFile) {
    const fs::path dir = Scratch("cut");
    const std::string whole = (dir / "whole.ppt").string(), cut = (dir / "cut.ppt").string();
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(Deck(40)), whole, &error)) << error;
    std::string bytes = e2e::ReadFile(whole);
    // The 128-byte directory entry named in UTF-16; its stream size at offset 120.
    std::string name;
    for (char c : std::string("PowerPoint Document")) name += std::string(1, c) + '\0';
    size_t at = bytes.find(name);
    while (at != std::string::npos && at % 128 != 0) at = bytes.find(name, at + 1);
    ASSERT_NE(at, std::string::npos);
    uint32_t size = 0;
    std::memcpy(&size, &bytes[at + 120], 4);
    ASSERT_GE(size, 4096u) << "the stream must lie in the big sectors";
    // Two sectors more than its chain holds: libgsf opens the stream, and its reads fail there.
    const uint32_t claimed = (size + 511) / 512 * 512 + 1024;
    std::memcpy(&bytes[at + 120], &claimed, 4);
    std::ofstream(cut, std::ios::binary) << bytes;

    for (const std::vector<std::string> &command :
         {std::vector<std::string>{"text"}, {"info"}, {"trace"}, {"render", "-o", (dir / "out").string()}}) {
        std::vector<std::string> args = {e2e::ToolPath()};
        args.insert(args.end(), command.begin(), command.end());
        args.push_back(cut);
        const e2e::ProcessResult r = e2e::RunProcess(args);
        EXPECT_EQ(r.code, 2) << command[0] << ": " << r.err;
        EXPECT_NE(r.err.find("cut.ppt: damaged: the stream \"PowerPoint Document\" ends early"),
                  std::string::npos)
            << command[0] << ": " << r.err;
        EXPECT_EQ(r.err.find("libgsf"), std::string::npos) << command[0] << ": " << r.err;
    }
    fs::remove_all(dir);
}

} // namespace
