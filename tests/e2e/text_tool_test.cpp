// ppt97 text: the deck's text from the output calls, plain and as JSON, over a deck written by
// the fixture builder, several files and files that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;

// Slide 1: a title, and a body of two bulleted paragraphs with a tab, a line break and
// characters outside the 8-bit range; its notes page has a line; slide 2 has no text.
Built TextDeck() {
    // The body is 25 UTF-16 units: 11 up to and including the \r that ends its first paragraph,
    // then 14, where the emoji takes two as a surrogate pair. The \v breaks a line without ending
    // the paragraph.
    const std::u16string body = u"Caf\u00e9\tfirst\rsecond\vline \U0001F600";
    // Each paragraph run gives its length in units, a 16-bit zero, a mask, and the values the mask
    // announces. The first run covers 11 units, the second 25 - 11 + 1 = 15, since the closing
    // paragraph end counts although the text does not store it. If the first paragraph changes
    // length, both 11s must follow.
    Record style = Record::Atom(kRtStyleTextPropAtom);
    style.U32(11).U16(0).U32(kParaBulletFlags | kParaBulletChar).U16(kBulletOn).U16(0x2022);
    style.U32(static_cast<uint32_t>(body.size()) - 11 + 1).U16(0).U32(kParaBulletFlags | kParaBulletChar)
        .U16(kBulletOn).U16('#');
    // One character run spans all 26 units with an empty mask, so no character properties follow
    // it.
    style.U32(static_cast<uint32_t>(body.size()) + 1).U32(0);

    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeTitle, "Title")});
    d.Add({.type = kShapeTextBox,
           .anchor = {100, 400, 1000, 900},
           .textbox = {TextHeader(kTextTypeBody), TextChars(body), style}});
    const Page slide = p.AddSlide({d.Build()});
    Drawing n(3);
    n.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeNotes, "Say hello")});
    // The notes are added before slide 2 and tied to slide 1 by its id, yet the tool is expected
    // to list them after both slides.
    p.AddNotes({n.Build()}, {.slide = slide.slideId});
    p.AddSlide();
    return p.Build();
}

class TextTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from writing to one file.
        path_ = ::testing::TempDir() + "dz_text_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(TextDeck()), path_, &error)) << error;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(TextTool, PlainTextOfEverySectionWithoutBullets) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    // Both the \r and the \v come out as line ends in plain text, and neither bullet of the style
    // (U+2022 and #) may show. A blank line closes every section, even slide 2, which has no text.
    EXPECT_EQ(r.out, "--- slide 1\n"
                     "Title\n"
                     "Caf\u00e9\tfirst\n"
                     "second\n"
                     "line \U0001F600\n"
                     "\n"
                     "--- slide 2\n"
                     "\n"
                     "--- notes 1\n"
                     "Say hello\n"
                     "\n");
}

TEST_F(TextTool, JsonAndSeveralFilesWithOneUnreadable) {
    const std::string missing = ::testing::TempDir() + "dz_text_missing.ppt";
    e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", path_, missing, path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 2) << "the unreadable file's code";
    // In JSON the \r separates paragraphs, while the \v stays inside its paragraph as \n. The path
    // goes in unescaped, so it must hold no quote or backslash.
    const std::string deck = "{\"file\":\"" + path_ +
                             "\",\"pages\":[{\"kind\":\"slide\",\"number\":1,\"paragraphs\":[\"Title\","
                             "\"Caf\u00e9\\tfirst\",\"second\\nline \U0001F600\"]},"
                             "{\"kind\":\"slide\",\"number\":2,\"paragraphs\":[]},"
                             "{\"kind\":\"notes\",\"number\":1,\"paragraphs\":[\"Say hello\"]}]}\n";
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0] + "\n", deck);
    // Searching backwards from position 0 makes this a prefix test, so the rest of the message is
    // free to change.
    EXPECT_EQ(lines[1].rfind("{\"file\":\"" + missing + "\",\"error\":\"cannot be read as a compound document", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2] + "\n", deck) << "the file after the unreadable one is still written";
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

    r = e2e::RunProcess({e2e::ToolPath(), "text", path_, path_});
    EXPECT_EQ(r.code, 0) << r.err;
    // With several files a heading line names each one; the single file of the plain test above
    // gets none.
    EXPECT_EQ(r.out.rfind("=== " + path_ + "\n--- slide 1\nTitle\n", 0), 0u) << r.out;
    // The deck's 11 lines, blank ones included, and its heading make 12 for each file.
    EXPECT_EQ(e2e::SplitLines(r.out).size(), 2 * 12u) << r.out;

    r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "xml", path_});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--format takes plain or json"), std::string::npos) << r.err;
}

// Many files at once: text and info write each file's output and messages in the order of
// the files given, whatever order they finish in, and end with the worst file's code.
TEST_F(TextTool, ManyFilesAtOnceKeepTheirOrderAndTheWorstCode) {
    const std::string missing = ::testing::TempDir() + "dz_text_missing.ppt";
    const std::string refused = ::testing::TempDir() + "dz_text_refused_" + std::to_string(getpid()) + ".ppt";
    std::string error;
    // This is a well-formed compound file without a presentation in it, so it is refused with code
    // 3, where the missing file gives code 2.
    ASSERT_TRUE(WriteCompoundFile(Arrange(StreamSet{{"Other", Bytes(64, 1)}}), refused, &error)) << error;
    std::vector<std::string> files;
    // Files 5, 18 and 31 are missing and 9 and 26 refused. The first and the last failure both
    // give code 2 and the last file gives 0, so only a tool that keeps the worst code ends with 3.
    for (int i = 0; i < 40; ++i) files.push_back(i % 13 == 5 ? missing : i % 17 == 9 ? refused : path_);
    for (const char *command : {"text", "info"}) {
        std::vector<std::string> one = {e2e::ToolPath(), command, "--jobs", "1"};
        std::vector<std::string> many = {e2e::ToolPath(), command, "--jobs", "8"};
        one.insert(one.end(), files.begin(), files.end());
        many.insert(many.end(), files.begin(), files.end());
        // The run with one job is the reference for the run with eight.
        const e2e::ProcessResult a = e2e::RunProcess(one);
        const e2e::ProcessResult b = e2e::RunProcess(many);
        ASSERT_TRUE(a.exited && b.exited) << command;
        EXPECT_EQ(a.code, 3) << command << ": the refused file's code is the worst";
        EXPECT_EQ(b.code, a.code) << command;
        EXPECT_EQ(b.out, a.out) << command;
        EXPECT_EQ(b.err, a.err) << command;
        // Without this check, two runs that both printed nothing would pass as equal.
        EXPECT_NE(a.out.find(missing), std::string::npos) << command;
    }
    const e2e::ProcessResult bad = e2e::RunProcess({e2e::ToolPath(), "text", "--jobs", "0", path_});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("--jobs needs a whole number from 1 to 256"), std::string::npos) << bad.err;
    std::remove(refused.c_str());
}

} // namespace
