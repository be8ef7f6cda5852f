// ppt97 text --format markdown and the blocks of the JSON pages: a deck with a title, nested
// bullets, bold and italic runs, a link, another text box and notes; and over the corpus, the
// Markdown of every deck holding every word of its plain text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;

// "First" (level 0), "Nested" (level 1), then "Bold and italic go here" (level 0) whose
// "Bold" is bold, "italic" italic and "here" linked; each paragraph bulleted.
Built StructuredDeck() {
    const std::u16string body = u"First\rNested\rBold and italic go here";
    const uint32_t third = static_cast<uint32_t>(body.size()) - 13;
    Record style = Record::Atom(kRtStyleTextPropAtom);
    for (auto [count, level] : {std::pair<uint32_t, uint16_t>{6, 0}, {7, 1}, {third + 1, 0}})
        style.U32(count).U16(level).U32(kParaBulletFlags | kParaBulletChar).U16(kBulletOn).U16(0x2022);
    const uint32_t styleMask = kFontBold | kFontItalic;
    for (auto [count, flags] : {std::pair<uint32_t, uint16_t>{13, 0}, {4, kFontBold}, {5, 0}, {6, kFontItalic},
                                {4 + 4 + 1, 0}})
        style.U32(count).U32(styleMask).U16(flags);

    Record link = Record::Container(kRtExHyperlink);
    link.Add(Record::Atom(kRtExHyperlinkAtom).U32(1));
    link.Add(Record::Atom(kRtCString, 0, 1).Utf16(u"https://example.org/a b"));
    Record info = Record::Container(4082);
    info.Add(Record::Atom(kRtInteractiveInfoAtom).U32(0).U32(1).U8(kActionHyperlink).Zeros(7));

    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.type = kShapeTextBox, .anchor = {100, 50, 1000, 150}, .textbox = ShapeText(kTextTypeTitle, "Deck title")});
    d.Add({.type = kShapeTextBox, .anchor = {100, 600, 1000, 700}, .textbox = ShapeText(kTextTypeOther, "An aside")});
    d.Add({.type = kShapeTextBox,
           .anchor = {100, 200, 1000, 500},
           .textbox = {TextHeader(kTextTypeBody), TextChars(body), style, info,
                       Record::Atom(kRtTxInteractiveInfoAtom).U32(32).U32(36)}});
    const Page slide = p.AddSlide({d.Build()});
    Drawing n(3);
    n.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeNotes, "Speak *slowly*")});
    p.AddNotes({n.Build()}, {.slide = slide.slideId});
    p.documentRecords = {Record::Container(1033).Add({Record::Atom(1034).U32(1), link})};
    return p.Build();
}

class Markdown : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "dz_markdown_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(StructuredDeck()), path_, &error)) << error;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(Markdown, TitleNestedListRunsLinkOtherTextAndNotes) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "## Slide 1: Deck title\n"
                     "\n"
                     "- First\n"
                     "  - Nested\n"
                     "- **Bold** and *italic* go [here](<https://example.org/a b>)\n"
                     "\n"
                     "An aside\n"
                     "\n"
                     "## Notes 1\n"
                     "\n"
                     "Notes\n"
                     "\n"
                     "> Speak \\*slowly\\*\n");
}

TEST_F(Markdown, JsonBlocksGiveLevelBulletPlaceholderAndRuns) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string run = ",\"underline\":false,\"link\":";
    for (const std::string &part : {
             std::string("\"title\":\"Deck title\""),
             std::string("{\"text\":\"Deck title\",\"level\":0,\"bullet\":\"none\",\"placeholder\":\"title\""),
             std::string("{\"text\":\"Nested\",\"level\":1,\"bullet\":\"symbol\",\"placeholder\":\"body\""),
             std::string("{\"text\":\"Bold\",\"bold\":true,\"italic\":false") + run + "null}",
             std::string("{\"text\":\"italic\",\"bold\":false,\"italic\":true") + run + "null}",
             // A linked run is underlined.
             std::string("{\"text\":\"here\",\"bold\":false,\"italic\":false,\"underline\":true,"
                         "\"link\":\"https://example.org/a b\"}"),
             std::string("{\"text\":\"An aside\",\"level\":0,\"bullet\":\"none\",\"placeholder\":\"other\""),
             std::string("{\"text\":\"Speak *slowly*\",\"level\":0,\"bullet\":\"none\",\"placeholder\":\"notes\""),
             // The flat paragraphs stay as they were, the link's target after its text.
             std::string("\"paragraphs\":[\"Deck title\",\"An aside\",\"First\",\"Nested\","
                         "\"Bold and italic go here <https://example.org/a b>\"]"),
         })
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// The words of a text: runs of letters, digits and non-ASCII bytes. In Markdown, emphasis
// marks and escapes may stand inside a word ("Alter**struktur**"), so they are not breaks.
std::set<std::string> Words(const std::string &text, bool skipPageLines) {
    std::set<std::string> words;
    std::string word;
    size_t lineStart = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\n';
        if (skipPageLines && i == lineStart && text.compare(i, 4, "--- ") == 0) {
            i = text.find('\n', i);
            if (i == std::string::npos) break;
            lineStart = i + 1;
            continue;
        }
        if (c == '\n') lineStart = i + 1;
        if (!skipPageLines && (c == '*' || c == '\\')) continue;
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

TEST(MarkdownCorpus, EveryDecksMarkdownHoldsEveryWordOfItsPlainText) {
    E2E_REQUIRE_CORPUS(dir);
    const std::vector<std::string> files = e2e::CorpusFiles(dir);
    ASSERT_FALSE(files.empty());
    int compared = 0;
    for (const std::string &file : files) {
        const e2e::ProcessResult plain = e2e::RunProcess({e2e::ToolPath(), "text", file});
        const e2e::ProcessResult md = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", file});
        ASSERT_TRUE(plain.exited && md.exited) << file;
        EXPECT_EQ(md.code, plain.code) << file;
        if (plain.code != 0) continue;
        ++compared;
        const std::set<std::string> have = Words(md.out, false);
        std::string missing;
        for (const std::string &w : Words(plain.out, true))
            if (have.count(w) == 0) missing += " " + w;
        EXPECT_TRUE(missing.empty()) << e2e::BaseName(file) << " lacks:" << missing.substr(0, 400);
    }
    EXPECT_GT(compared, 0);
}

} // namespace
