// Style runs and rulers: the paragraph and character runs of a shape's style record over the
// master styles, the bounds of the run loops, and the tab stops a ruler record emits.
#include <gtest/gtest.h>

#include "tests/text/text_harness.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ttest::Walked;

Built Deck(std::vector<Record> records) {
    Presentation p;
    p.AddFont("Arial");
    p.AddFont("Symbol");
    p.AddMainMaster();
    p.AddSlide(std::move(records));
    return p.Build();
}

// The body text's master: level 0 in 20 points and scheme colour 0, level 1 in 30 points with
// no colour, levels 2 to 4 in 40 points.
// It is the table of the deck's one master, which the slide follows.
void SetBodyMaster(Walked &w) {
    MasterStyleTable &ts = dzfx::MasterStyles(w.proc, 0);
    for (uint32_t level = 0; level < kTextLevels; ++level) {
        ts.fonts[kTextBody][level] = FontStyle{};
        ts.fonts[kTextBody][level].size = level == 0 ? 20 : level == 1 ? 30 : 40;
        ts.levels[kTextBody][level] = TextLevelStyle{};
        ts.levels[kTextBody][level].level = static_cast<uint16_t>(level);
        ts.levels[kTextBody][level].bulletChar = static_cast<uint16_t>(0x2022 + level);
    }
    ts.fonts[kTextBody][0].colour = kSchemeColour0;
}

struct Runs {
    std::vector<TextStyle> paragraphs;
    std::vector<FontStyle> characters;
};

// Reads the style record tagged `tag` for a body text of n characters.
Runs Read(Walked &w, const std::string &tag, uint32_t n, uint32_t textLength, bool masterRuns = false) {
    DrawObject object{};
    object.textType = kTextBody;
    object.styleAtomOffset = w.HeaderOffset(tag);
    object.hasMasterTextProps = masterRuns ? 1 : 0;
    const uint32_t before = IODocumentTell(w.proc);
    STYLE_ReadModifiedStyles(&object, n, textLength, w.proc);
    EXPECT_EQ(IODocumentTell(w.proc), before) << tag << ": the stream returns where it was";
    const TextState &ts = w.text();
    Runs runs;
    const auto *p = LIST_Items<TextStyle>(ts.paragraphRuns);
    const auto *c = LIST_Items<FontStyle>(ts.characterRuns);
    runs.paragraphs.assign(p, p + ts.paragraphRuns.count);
    runs.characters.assign(c, c + ts.characterRuns.count);
    return runs;
}

TEST(StyleRuns, CharacterRunsAreSeededFromTheirParagraphsLevel) {
    Record style = Record::Atom(4001);
    style.U32(6).U16(0).U32(0).U32(6).U16(1).U32(0);               // two paragraphs
    style.U32(3).U32(0).U32(3).U32(kCharSize).U16(24).U32(6).U32(0); // three character runs
    Record master = Record::Atom(4002).U32(6).U16(0).U32(6).U16(1);
    Record prompt = Record::Atom(4001).U32(1).U16(0).U32(0).U32(1).U32(0);
    Walked w(Deck({style.Tag("style"), master.Tag("master"), prompt.Tag("prompt")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);

    // 11 characters and the closing paragraph mark.
    Runs r = Read(w, "style", 11, 11);
    ASSERT_EQ(r.paragraphs.size(), 2u);
    EXPECT_EQ(r.paragraphs[1].levelStyle.level, 1);
    EXPECT_EQ(r.paragraphs[1].levelStyle.bulletChar, 0x2023) << "a paragraph starts from its level's master";
    ASSERT_EQ(r.characters.size(), 3u);
    EXPECT_EQ(r.characters[0].count, 3u);
    EXPECT_EQ(r.characters[0].size, 20u);
    EXPECT_EQ(r.characters[0].colour, kSchemeColour0);
    EXPECT_EQ(r.characters[0].givenMask, 0u);
    EXPECT_EQ(r.characters[1].size, 24u);
    EXPECT_EQ(r.characters[1].givenMask, kGivenSize);
    EXPECT_EQ(r.characters[2].count, 6u);
    EXPECT_EQ(r.characters[2].size, 30u) << "the third run lies in the second paragraph";
    EXPECT_EQ(r.characters[2].colour, kSchemeColour1) << "no colour anywhere is scheme colour 1";
    EXPECT_EQ(r.characters[2].givenMask, kGivenColour);

    // A master style record: one character run per paragraph, with its count and level.
    r = Read(w, "master", 11, 11, true);
    ASSERT_EQ(r.paragraphs.size(), 2u);
    ASSERT_EQ(r.characters.size(), 2u);
    EXPECT_EQ(r.characters[0].count, 6u);
    EXPECT_EQ(r.characters[1].count, 6u);
    EXPECT_EQ(r.characters[1].size, 30u);

    // A prompt: no characters to cover, every run spans the prompt's 17.
    r = Read(w, "prompt", 0, 17);
    ASSERT_EQ(r.paragraphs.size(), 1u);
    ASSERT_EQ(r.characters.size(), 1u);
    EXPECT_EQ(r.paragraphs[0].count, 17u);
    EXPECT_EQ(r.characters[0].count, 17u);
    EXPECT_TRUE(w.Only("SoReportError").empty());
}

TEST(StyleRuns, ParagraphFields) {
    // Each record: one paragraph run of the case's mask and words, then one character run of
    // 3 characters giving a size of 16, which reads right only if the paragraph fields were
    // read by their true widths.
    struct Case {
        const char *tag;
        uint16_t indent;
        uint32_t mask;
        std::vector<uint16_t> words;
        uint32_t givenMask;
        uint16_t level;
        uint32_t bulletColour;
        uint32_t alignment;
        int reports;
    };
    const Case cases[] = {
        // The short form: flags, colour, space before; a colour of 0 is scheme colour 1 or 0.
        {"short-no-colour", 0, kParaBulletColourForm, {0x0001, 0, 0, 50}, kGivenBulletColour, 0, kSchemeColour1, 0, 0},
        {"short-own-flag", 0, kParaBulletColourForm, {0x0005, 0, 0, 50}, kGivenBulletColour, 0, kSchemeColour0, 0, 0},
        {"short-colour", 0, kParaBulletColourForm, {0x0001, 0x00FF, 0xFE00, 50}, kGivenBulletColour, 0, 0xFE0000FFu, 0, 0},
        // The same fields by the general rule: a bullet without its own colour shows none.
        {"general", 0, kParaBulletColourForm | 0x2, {0x0001, 0x00FF, 0xFE00, 50}, kGivenBulletColour, 0, kNoBulletColour, 0, 0},
        {"flags-only", 0, kParaBulletFlags, {0x0005}, 0, 0, kSchemeColour0, 0, 0},
        {"flags-no-colour", 0, kParaBulletFlags, {0x0001}, 0, 0, kNoBulletColour, 0, 0},
        {"bullet-font-none", 0, kParaBulletFont | kParaBulletChar, {0x25CF, 0xFFFF}, kGivenBulletChar | kGivenBulletFont, 0, 0, 0, 0},
        {"bullet-font-undeclared", 0, kParaBulletFont | kParaBulletSize, {5, 80}, kGivenBulletFont | kGivenBulletSize, 0, 0, 0, 1},
        {"alignment", 2, kParaAlignment | kParaLineSpacing, {3, 90}, kGivenAlignment, 2, 0, 4, 0},
        {"deep-indent", 7, 0, {}, 0, 4, 0, 0, 0},
        {"skipped", 0, kParaLeftMargin | kParaUnused | kParaIndent | kParaDefaultTabSize | kParaTabStops |
                           kParaFontAlignment | 0x00040000 | kParaTextDirection,
         {1, 2, 3, 4, 2, 10, 0, 20, 1, 5, 6, 7}, 0, 0, 0, 0, 0},
    };
    std::vector<Record> records;
    for (const Case &c : cases) {
        Record r = Record::Atom(4001).U32(3).U16(c.indent).U32(c.mask);
        for (uint16_t word : c.words) r.U16(word);
        r.U32(3).U32(kCharSize).U16(16);
        records.push_back(r.Tag(c.tag));
    }
    Walked w(Deck(records));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    for (const Case &c : cases) {
        w.rec.Clear();
        const Runs r = Read(w, c.tag, 2, 2);
        ASSERT_EQ(r.paragraphs.size(), 1u) << c.tag;
        const TextStyle &p = r.paragraphs[0];
        EXPECT_EQ(p.givenMask, c.givenMask) << c.tag;
        EXPECT_EQ(p.levelStyle.level, c.level) << c.tag;
        EXPECT_EQ(p.levelStyle.bulletColour, c.bulletColour) << c.tag;
        EXPECT_EQ(p.levelStyle.alignment, c.alignment) << c.tag;
        ASSERT_EQ(r.characters.size(), 1u) << c.tag;
        EXPECT_EQ(r.characters[0].size, 16u) << c.tag;
        EXPECT_EQ(static_cast<int>(w.Only("SoReportError").size()), c.reports) << c.tag;
    }
}

TEST(StyleRuns, CharacterFields) {
    Record r = Record::Atom(4001).U32(4).U16(0).U32(0);
    // Font "none" is font 0; an ANSI font of none is ignored; the symbol font is the
    // alternative font; a lowered position; a further font word passed over.
    r.U32(4).U32(kCharStyleBits | kCharFont | kCharAnsiFont | kCharSymbolFont | kCharPosition | kCharFurtherFont)
        .U16(0x0003).U16(0xFFFF).U16(0xFFFF).U16(1).I16(-25).U16(9);
    Record wide = Record::Atom(4001).U32(4).U16(0).U32(0);
    // A run longer than the text, in an undeclared font, with an East Asian font.
    wide.U32(40).U32(kCharFont | kCharEastAsianFont | kCharColour).U16(6).U16(0).U32(0x08000002);
    Walked w(Deck({r.Tag("fields"), wide.Tag("wide")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);

    Runs runs = Read(w, "fields", 3, 3);
    ASSERT_EQ(runs.characters.size(), 1u);
    const FontStyle &f = runs.characters[0];
    EXPECT_EQ(f.styleBits, 0x3u);
    EXPECT_EQ(f.font, 0u);
    EXPECT_EQ(f.altFont, 1u);
    EXPECT_EQ(f.hasAltFont, 1);
    EXPECT_EQ(f.position, -25);
    EXPECT_EQ(f.givenMask, kGivenFont | kGivenPosition);
    EXPECT_TRUE(w.Only("SoReportError").empty());

    runs = Read(w, "wide", 3, 3);
    ASSERT_EQ(runs.characters.size(), 1u);
    EXPECT_EQ(runs.characters[0].count, 40u) << "the value is kept";
    EXPECT_EQ(runs.characters[0].font, 6u);
    EXPECT_EQ(runs.characters[0].colour, 0x08000002u);
    EXPECT_EQ(w.Only("SoReportError"), Repeat(ReportError(DZ_REPORT_BAD_VALUE), 2));
}

TEST(StyleRuns, RunsEndWithTheirRecord) {
    // A run of no characters would never cover the text; a record that ends before the text
    // is covered has no more runs; neither may read on into the records after it.
    Record zeroParagraph = Record::Atom(4001).U32(0).U16(0).U32(0).U32(5).U32(0);
    Record zeroCharacter = Record::Atom(4001).U32(6).U16(0).U32(0).U32(0).U32(0).U32(6).U32(0);
    Record shortRecord = Record::Atom(4001).U32(2).U16(0).U32(0);
    Record zeroMaster = Record::Atom(4002).U32(0).U16(0).U32(0).U16(1);
    Record filler = Record::Atom(4001).U32(1).U16(0).U32(0).U32(1).U32(0);
    Walked w(Deck({zeroParagraph.Tag("zero-paragraph"), filler, zeroCharacter.Tag("zero-character"), filler,
                   shortRecord.Tag("short"), filler, zeroMaster.Tag("zero-master"), filler}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    struct Case {
        const char *tag;
        bool masterRuns;
        size_t paragraphs;
        size_t characters;
    };
    const Case cases[] = {
        {"zero-paragraph", false, 1, 1},
        {"zero-character", false, 1, 1},
        {"short", false, 1, 0},
        {"zero-master", true, 1, 1},
    };
    for (const Case &c : cases) {
        const Runs r = Read(w, c.tag, 5, 5, c.masterRuns);
        EXPECT_EQ(r.paragraphs.size(), c.paragraphs) << c.tag;
        EXPECT_EQ(r.characters.size(), c.characters) << c.tag;
    }
}

TEST(Rulers, MarginsIndentsAndTabStops) {
    struct Case {
        const char *tag;
        Record record;
        Trace calls;
        uint32_t level;           // a ruler to check
        uint32_t leftMargin, firstIndent;
    };
    std::vector<Case> cases = {
        {"margins", Record::Atom(4006).U32(0x0018).U16(0).U16(288),
         {Attribute(21, 0, 0, 0), lines::TabStop(1, 0, 0, 0), lines::TabStop(1, 0, 0, 288), Attribute(23, 0, 0, 0)}, 1, 288, 0},
        {"default-and-indent", Record::Atom(4006).U32(0x0101).U16(720).U16(144),
         {Attribute(88, 720, 0, 0)}, 0, 0, 144},
        // Stop types 0 to 3 and one the file does not define; the decimal character stays for
        // the stops after a decimal one, margin stops included.
        {"stops", Record::Atom(4006).U32(kRulerTabStops | 0x0020 | 0x1000).U16(5)
                      .U16(100).U16(0).U16(200).U16(1).U16(300).U16(2).U16(400).U16(3).U16(500).U16(9)
                      .U16(576).U16(432),
         {Attribute(21, 0, 0, 0), lines::TabStop(1, 0, 0, 100), lines::TabStop(3, 0, 0, 200), lines::TabStop(2, 0, 0, 300),
          lines::TabStop(4, 46, 0, 400), lines::TabStop(1, 46, 0, 500), lines::TabStop(1, 46, 0, 576), Attribute(23, 0, 0, 0)}, 4, 0, 432},
        // More stops than the record holds: only those inside it.
        {"too-many", Record::Atom(4006).U32(kRulerTabStops).U16(60000).U16(100).U16(0),
         {Attribute(21, 0, 0, 0), lines::TabStop(1, 0, 0, 100), Attribute(23, 0, 0, 0)}, 0, 0, 0},
    };
    std::vector<Record> records;
    for (Case &c : cases) records.push_back(c.record.Tag(c.tag));
    records.push_back(Record::Atom(4006).U32(0x0008).U16(77)); // after the last case
    Walked w(Deck(records));
    ASSERT_EQ(w.result, DZ_OK);
    for (const Case &c : cases) {
        w.rec.Clear();
        DrawObject object{};
        object.rulerAtomOffset = w.HeaderOffset(c.tag);
        const uint32_t before = IODocumentTell(w.proc);
        STYLE_ReadModifiedRuler(&object, w.proc);
        EXPECT_EQ(IODocumentTell(w.proc), before) << c.tag;
        EXPECT_EQ(w.rec.trace, c.calls) << c.tag;
        EXPECT_EQ(object.rulers[c.level].leftMargin, c.leftMargin) << c.tag;
        EXPECT_EQ(object.rulers[c.level].firstIndent, c.firstIndent) << c.tag;
    }
}

} // namespace
