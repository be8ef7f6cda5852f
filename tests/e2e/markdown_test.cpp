// ppt97 text --format markdown and the blocks of the JSON pages: a deck with a title, nested
// bullets, bold and italic runs, a link, another text box and notes; and over the corpus, the
// Markdown of every deck holding every word of its plain text.
#include <gtest/gtest.h>

#include <algorithm>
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
                     "Notes\n"
                     "\n"
                     "> Speak \\*slowly\\*\n");
}

// A notes page whose slide is not written keeps its own section.
TEST_F(Markdown, NotesOfASlideLeftOutKeepTheirSection) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    const Page second = p.AddSlide();
    Drawing n(3);
    n.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeNotes, "Of two")});
    p.AddNotes({n.Build()}, {.slide = second.slideId});
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(p.Build()), path_, &error)) << error;
    const e2e::ProcessResult all = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", path_});
    EXPECT_EQ(all.out, "## Slide 1\n\n## Slide 2\n\nNotes\n\n> Of two\n") << all.err;
    const e2e::ProcessResult one =
        e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", "--pages", "1", path_});
    EXPECT_EQ(one.out, "## Slide 1\n\n## Notes 1\n\nNotes\n\n> Of two\n") << one.err;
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

// A slide holding a title and a table of two rows and three columns, as PowerPoint stores one:
// a group whose properties mark it a table (and give its two row heights), its cells text
// rectangles in the group's coordinates, then a line of its borders. The second row's second
// cell spans the last two columns; a cell holds a '|' and one a line break.
Built TableDeck() {
    Bytes rows;
    for (const uint32_t v : {2u, 2u, 4u}) PutU16(rows, static_cast<uint16_t>(v)); // count, allocated, size
    for (const uint32_t height : {300u, 300u}) PutU32(rows, height);
    Prop rowHeights = Prop::Complex(0x03A0, rows);
    rowHeights.blipId = true; // as PowerPoint writes it
    Shape table{.anchor = {200, 1000, 2000, 1600}, .groupRect = Bounds{0, 0, 1800, 600}};
    table.extra = {Opt({Prop::Simple(0x039F, 1), rowHeights}, 0xF122)};
    auto cell = [](Bounds b, std::string_view text) {
        return Shape{.type = kShapeRectangle, .anchor = b, .textbox = ShapeText(kTextTypeOther, text)};
    };
    table.children = {cell({0, 0, 600, 300}, "Name"), cell({600, 0, 1200, 300}, "Value|x"),
                      cell({1200, 0, 1800, 300}, "Note"), cell({0, 300, 600, 600}, "one\vtwo"),
                      cell({600, 300, 1800, 600}, "wide"),
                      Shape{.type = kShapeLine, .anchor = {600, 0, 600, 600}}};
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.type = kShapeTextBox, .anchor = {100, 50, 1000, 150}, .textbox = ShapeText(kTextTypeTitle, "Figures")});
    d.Add(std::move(table));
    d.Add({.type = kShapeTextBox, .anchor = {100, 1700, 1000, 1800}, .textbox = ShapeText(kTextTypeOther, "After")});
    p.AddSlide({d.Build()});
    return p.Build();
}

class MarkdownTable : public Markdown {
protected:
    void SetUp() override {
        path_ = ::testing::TempDir() + "dz_markdown_table_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(TableDeck()), path_, &error)) << error;
    }
};

// The trace marks the table around its shapes, with its declared rows, its frame and its own
// space, and each cell (not the border line) with its rectangle; the spans nest.
TEST_F(MarkdownTable, TraceMarksTheTableAndEachCell) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "trace", "--check", path_});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string table = std::to_string(DZ_TAG_TABLE), cell = std::to_string(DZ_TAG_TABLE_CELL);
    std::vector<std::string> tags;
    for (const std::string &line : e2e::SplitLines(r.out))
        if (line.find("\"fn\":\"SoTag") != std::string::npos &&
            (line.find("[" + table + ",") != std::string::npos || line.find("[" + cell + ",") != std::string::npos))
            tags.push_back(line);
    const std::string open = "{\"rt\":49,\"fn\":\"SoTagOpen\",\"a\":[";
    const std::string closeCell = "{\"rt\":50,\"fn\":\"SoTagClose\",\"a\":[" + cell + ",0]}";
    const std::vector<std::string> want = {
        open + table + ",2],\"p\":[200,1000,2000,1600,0,0,1800,600,2]}",
        open + cell + ",0],\"p\":[0,0,600,300]}", closeCell,
        open + cell + ",0],\"p\":[600,0,1200,300]}", closeCell,
        open + cell + ",0],\"p\":[1200,0,1800,300]}", closeCell,
        open + cell + ",0],\"p\":[0,300,600,600]}", closeCell,
        open + cell + ",0],\"p\":[600,300,1800,600]}", closeCell,
        "{\"rt\":50,\"fn\":\"SoTagClose\",\"a\":[" + table + ",0]}",
    };
    EXPECT_EQ(tags, want) << r.out;
}

// A table whose last shape is hidden is not ended by it: its span ends with the page, before
// the page's break, and the spans still nest.
TEST(MarkdownTableSpan, ATableLeftOpenEndsWithItsPage) {
    Shape table{.anchor = {200, 1000, 2000, 1600}, .groupRect = Bounds{0, 0, 1800, 600}};
    table.props = {Prop::Simple(0x039F, 1)};
    table.children = {Shape{.type = kShapeRectangle, .anchor = {0, 0, 900, 600}, .textbox = ShapeText(kTextTypeOther, "Only")},
                      Shape{.type = kShapeRectangle, .anchor = {900, 0, 1800, 600},
                            .props = {Prop::Simple(0x03BF, 0x00020002)}}};
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing d(2);
    d.Add(std::move(table));
    p.AddSlide({d.Build()});
    const std::string path = ::testing::TempDir() + "dz_markdown_open_table_" + std::to_string(getpid()) + ".ppt";
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(p.Build()), path, &error)) << error;
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "trace", "--check", path});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    const std::string close = "{\"rt\":50,\"fn\":\"SoTagClose\",\"a\":[" + std::to_string(DZ_TAG_TABLE) + ",0]}";
    const auto end = std::find(lines.begin(), lines.end(), close);
    ASSERT_NE(end, lines.end()) << r.out;
    ASSERT_NE(end + 1, lines.end());
    EXPECT_EQ(*(end + 1), "{\"rt\":5,\"fn\":\"SoBreak\",\"a\":[2,0]}") << r.out;
    const e2e::ProcessResult md = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", path});
    EXPECT_EQ(md.out, "## Slide 1\n\n| Only |\n| --- |\n") << md.err;
    std::remove(path.c_str());
}

// Markdown writes the table where it stands, its first row the header, the merged cell's
// second place empty, '|' escaped and the line break as <br>.
TEST_F(MarkdownTable, MarkdownWritesTheCellsAsATable) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "markdown", path_});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "## Slide 1: Figures\n"
                     "\n"
                     "| Name | Value\\|x | Note |\n"
                     "| --- | --- | --- |\n"
                     "| one<br>two | wide | |\n"
                     "\n"
                     "After\n");
}

TEST_F(MarkdownTable, JsonGivesTheTableAndEachCellParagraphsPlace) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", path_});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string &part : {
             std::string("\"tables\":[{\"rows\":2,\"columns\":3,\"cells\":[[\"Name\",\"Value|x\",\"Note\"],"
                         "[\"one\\ntwo\",\"wide\",\"\"]]}]"),
             std::string("{\"text\":\"wide\",\"level\":0,\"bullet\":\"none\",\"placeholder\":\"other\","
                         "\"table\":0,\"row\":1,\"column\":1,\"runs\""),
             // Paragraphs outside the table say nothing of one.
             std::string("{\"text\":\"After\",\"level\":0,\"bullet\":\"none\",\"placeholder\":\"other\",\"runs\""),
         })
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

// The layout of cells by their edges: rows by top edges, columns by left edges, edges a few
// units apart taken as one; merged cells leave the places they cover empty; two cells at one
// place share it; a layout that would be too large gets a row per cell.
TEST(MarkdownTableLayout, CellsStandWhereTheirTopLeftCornersAre) {
    struct Case {
        const char *name;
        std::vector<DzBox> cells;
        uint32_t rows, columns;
        std::vector<std::pair<uint32_t, uint32_t>> places;
    };
    std::vector<DzBox> diagonal;
    for (int32_t i = 0; i < 300; ++i) diagonal.push_back(DzBox{i * 10, i * 10, i * 10 + 10, i * 10 + 10});
    std::vector<std::pair<uint32_t, uint32_t>> diagonalPlaces;
    for (uint32_t i = 0; i < 300; ++i) diagonalPlaces.emplace_back(i, 0);
    const std::vector<Case> cases = {
        {"grid", {{0, 0, 5, 5}, {5, 0, 9, 5}, {0, 5, 5, 9}, {5, 5, 9, 9}}, 2, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
        {"merged across", {{0, 0, 5, 5}, {5, 0, 9, 5}, {0, 5, 9, 9}}, 2, 2, {{0, 0}, {0, 1}, {1, 0}}},
        {"merged down", {{0, 0, 5, 9}, {5, 0, 9, 5}, {5, 5, 9, 9}}, 2, 2, {{0, 0}, {0, 1}, {1, 1}}},
        {"edges off by a few units", {{0, 0, 50, 50}, {52, 3, 90, 50}, {1, 50, 50, 90}}, 2, 2,
         {{0, 0}, {0, 1}, {1, 0}}},
        {"out of order", {{50, 50, 90, 90}, {0, 0, 50, 50}}, 2, 2, {{1, 1}, {0, 0}}},
        {"two at one place", {{0, 0, 5, 5}, {0, 0, 5, 5}}, 1, 1, {{0, 0}, {0, 0}}},
        {"no cells", {}, 0, 0, {}},
        {"too many places", diagonal, 300, 1, diagonalPlaces},
    };
    for (const Case &c : cases) {
        TextTable table;
        table.cells = c.cells;
        const TextTableLayout layout = HostLayOutTable(table);
        EXPECT_EQ(layout.rows, c.rows) << c.name;
        EXPECT_EQ(layout.columns, c.columns) << c.name;
        EXPECT_EQ(layout.placeOf, c.places) << c.name;
        ASSERT_EQ(layout.at.size(), static_cast<size_t>(c.rows) * c.columns) << c.name;
        for (uint32_t i = 0; i < c.places.size(); ++i) {
            const auto &at = layout.at[c.places[i].first * c.columns + c.places[i].second];
            EXPECT_NE(std::find(at.begin(), at.end(), i), at.end()) << c.name << " cell " << i;
        }
    }
}

// Feeds the collector the calls of one slide's body text, as the filter makes them.
class BodyFeed {
public:
    BodyFeed() {
        Call(SO_SECTION_KIND, {7, 0, 0});
        OutputCall begin = Make(SO_VECTOR_SETTING, {});
        begin.hasCode = true;
        begin.code = DZ_VS_BEGIN_TEXT;
        text_.Output(begin);
        Attr(DZ_ATTR_TEXT_BEGIN, DZ_TEXT_BEGIN_VALUE, 0);
        Attr(DZ_ATTR_TEXT_KIND, DZ_TEXT_KIND_BODY, 0);
    }
    // One paragraph: its level, its bullet (none, a symbol, or numbered in a scheme from a
    // first number), its characters and its end.
    void Paragraph(uint32_t level, int scheme, uint32_t start, std::string_view chars) {
        Call(SO_ATTRIBUTE, {DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, level, scheme != kNone ? 1u : 0u});
        if (scheme != kNone) {
            Call(SO_TAG_OPEN, {DZ_TAG_BULLET, 0});
            if (scheme != kSymbol) Attr(DZ_ATTR_BULLET_NUMBER, static_cast<uint32_t>(scheme), start);
            Call(SO_CHAR, {0x2022});
            Call(SO_TAG_CLOSE, {DZ_TAG_BULLET, 0});
        }
        for (const char c : chars) Call(SO_CHAR, {static_cast<uint8_t>(c)});
        Call(SO_BREAK, {DZ_BREAK_PARAGRAPH, 0});
    }
    std::string Markdown() {
        std::string out;
        HostAppendMarkdown(text_.Pages(), out);
        return out;
    }
    static constexpr int kNone = -1, kSymbol = -2;

private:
    static OutputCall Make(uint16_t id, std::initializer_list<uint32_t> args) {
        OutputCall c;
        c.id = id;
        c.name = HostRoutineName(id);
        for (uint32_t v : args) c.args[c.argCount++] = {ArgType::Unsigned, v};
        return c;
    }
    void Call(uint16_t id, std::initializer_list<uint32_t> args) { text_.Output(Make(id, args)); }
    void Attr(uint32_t code, uint32_t a, uint32_t b) { Call(SO_ATTRIBUTE, {code, a, b, 0}); }
    TextCollector text_;
};

// Numbered paragraphs count on from their list's first number; a deeper list, a list of
// another scheme and a list after an unnumbered paragraph start again, and a paragraph
// nearer the margin ends the deeper lists.
TEST(MarkdownNumbers, ListsCountFromTheirFirstNumberAndEndAsTheFilterSays) {
    constexpr int arabic = DZ_NUMBER_ARABIC_PERIOD, roman = DZ_NUMBER_ROMAN_UC_PERIOD;
    BodyFeed f;
    f.Paragraph(0, arabic, 3, "three");
    f.Paragraph(1, arabic, 1, "one");
    f.Paragraph(1, arabic, 1, "two");
    f.Paragraph(0, arabic, 3, "four");
    f.Paragraph(1, arabic, 1, "one again");
    f.Paragraph(0, roman, 1, "another scheme");
    f.Paragraph(0, BodyFeed::kSymbol, 0, "a symbol");
    f.Paragraph(0, arabic, 7, "seven");
    f.Paragraph(0, BodyFeed::kNone, 0, "plain");
    EXPECT_EQ(f.Markdown(), "## Slide 1\n"
                            "\n"
                            "3. three\n"
                            "  1. one\n"
                            "  2. two\n"
                            "4. four\n"
                            "  1. one again\n"
                            "1. another scheme\n"
                            "- a symbol\n"
                            "7. seven\n"
                            "\n"
                            "plain\n");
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
