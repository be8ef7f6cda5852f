// The master text styles: levels read over their seeds, the base types, bullet colours, the
// skipped fields, tab stops and the bounds of the table.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/text/text_harness.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ttest::Walked;

constexpr uint16_t kBullet = 0x2022;

// A master style record of `levels` levels; the caller appends each level's fields.
Record MasterStyle(uint16_t instance, uint16_t levels) {
    // The level count is written as given and not checked against the fields appended later, so a
    // test can make the two disagree.
    return Record::Atom(4003, 0, instance).U16(levels);
}

// A presentation with one font whose slide (never read) holds the records under test.
Built Deck(std::vector<Record> records) {
    Presentation p;
    // The font is the first one declared, so style records name it by index 0 and any higher index
    // is undeclared.
    p.AddFont("Arial");
    p.AddMainMaster();
    p.AddSlide(std::move(records));
    return p.Build();
}

// Reads single records into the master tables of an opened deck. It holds the Walked by reference,
// so that object has to outlive it.
struct Table {
    Walked &w;
    // Opening the deck already runs its main master through these tables. Zeroing them makes sure
    // that what a test sees came from the record it reads next.
    void Clear() {
        std::memset(w.text().masterFonts, 0, sizeof w.text().masterFonts);
        std::memset(w.text().masterLevels, 0, sizeof w.text().masterLevels);
    }
    // Calls the reader directly with a chosen base type. The position has to be moved to the
    // record first, and the record's size is passed on as the limit of the read.
    void Read(const std::string &tag, uint32_t type, uint32_t base) {
        w.At(tag);
        STYLE_CreateMaster(w.built.At(tag).size, type, base, w.proc);
    }
    // Goes through the parser for a master's own records, which chooses the base from the instance
    // and skips the other text. Use this one to test those choices and Read to bypass them.
    void ReadAsPage(const std::string &tag, uint32_t instance) {
        w.At(tag);
        PARSER_PST_TX_MASTER_STYLE_ATOM(w.built.At(tag).size, instance, w.proc);
    }
    // Both accessors return references into the live table, so a later Read or Clear changes what
    // an earlier reference shows.
    const FontStyle &Font(uint32_t type, uint32_t level) { return w.text().masterFonts[type][level]; }
    const TextLevelStyle &Level(uint32_t type, uint32_t level) { return w.text().masterLevels[type][level]; }
};

TEST(MasterStyles, ALevelStartsFromTheLevelBeforeIt) {
    // Each level is a paragraph mask with its fields, then a character mask with its fields, and a
    // field is present only if its bit is set. The tab stops are a count followed by pairs of
    // position and type, here 288 with 0 and 864 with 3.
    Record body = MasterStyle(kTextBody, 2);
    // Level 0: a bullet of its own colour, two tab stops, a default tab size; font, size, colour.
    body.U32(kParaBulletFlags | kParaBulletChar | kParaBulletColour | kParaDefaultTabSize | kParaTabStops)
        .U16(0x0005).U16(kBullet).U32(0x08000002).U16(1000).U16(2).U16(288).U16(0).U16(864).U16(3);
    body.U32(kCharFont | kCharSize | kCharColour).U16(0).U16(32).U32(0x08000003);
    // Level 1: only a size.
    body.U32(0).U32(kCharSize).U16(28);
    Walked w(Deck({body.Tag("body")}));
    ASSERT_EQ(w.result, DZ_OK);
    Table t{w};
    t.Clear();
    t.Read("body", kTextBody, kTextBody);

    const TextLevelStyle &l0 = t.Level(kTextBody, 0);
    const TextLevelStyle &l1 = t.Level(kTextBody, 1);
    EXPECT_EQ(t.Font(kTextBody, 0).size, 32u);
    EXPECT_EQ(l0.defaultTabSize, 1000u);
    ASSERT_EQ(l0.tabStopCount, 2);
    EXPECT_EQ(l0.tabStops[1].position, 864u);
    EXPECT_EQ(l0.tabStops[1].type, 3);

    // Level 1 gives a size alone, so 28 is its own and the font and colour are those of level 0.
    EXPECT_EQ(t.Font(kTextBody, 1).size, 28u);
    EXPECT_EQ(t.Font(kTextBody, 1).font, 0u);
    EXPECT_EQ(t.Font(kTextBody, 1).colour, 0x08000003u);
    EXPECT_EQ(l1.level, 1);
    EXPECT_EQ(l1.bulletFlags, 0x0005);
    EXPECT_EQ(l1.bulletChar, kBullet);
    EXPECT_EQ(l1.bulletColour, 0x08000002u);
    EXPECT_EQ(l1.defaultTabSize, kDefaultTabSize) << "a level that gives no tab size has 576";
    // The pointers are compared, not the stops they point to, because the two levels are meant to
    // use the same array.
    EXPECT_EQ(l1.tabStops, l0.tabStops) << "a copied level shares the tab stops, freed once at close";
    EXPECT_EQ(t.Level(kTextBody, 2).tabStops, nullptr) << "levels the record does not give are left";
}

TEST(MasterStyles, TheDocumentsStylesReachTheTable) {
    // The other text's styles lie in the environment; the master's own records follow them.
    Presentation p;
    p.AddFont("Arial");
    // The other text is given twice with different sizes, 18 in the environment and 99 in the
    // master, so the size in the table tells which record was used.
    p.environmentRecords = {TextMasterStyle(kTextOther, 0, 18, 1)};
    p.AddMainMaster({TextMasterStyle(kTextTitle, 0, 44, 3), TextMasterStyle(kTextBody, 0, 32, 1),
                     TextMasterStyle(kTextNotes, 0, 12, 1), TextMasterStyle(kTextOther, 0, 99, 1)});
    p.AddSlide();
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    // The table is not cleared here, since what the walk itself put there is what is being tested.
    Table t{w};
    EXPECT_EQ(t.Font(kTextOther, 0).size, 18u) << "the master's own record of the other text is ignored";
    EXPECT_EQ(t.Font(kTextTitle, 0).size, 44u);
    EXPECT_EQ(t.Font(kTextTitle, 0).colour, 0x03000000u);
    EXPECT_EQ(t.Font(kTextBody, 0).size, 32u);
    EXPECT_EQ(t.Font(kTextNotes, 0).size, 12u);
    EXPECT_EQ(t.Level(kTextBody, 0).defaultTabSize, kDefaultTabSize);
}

TEST(MasterStyles, EachTextTypeStartsFromItsBase) {
    // Level 0 is centred with size 44 and level 1 changes the size to 40. The two sizes differ so
    // that a type built on the title shows which of its levels was copied.
    Record title = MasterStyle(kTextTitle, 2);
    title.U32(kParaAlignment).U16(1).U32(kCharFont | kCharSize).U16(0).U16(44);
    title.U32(0).U32(kCharSize).U16(40);
    Record other = MasterStyle(kTextOther, 1);
    other.U32(kParaAlignment).U16(3).U32(kCharSize | kCharColour).U16(18).U32(0x000000FF | 0xFE000000);
    // Later text types write each level's number before its fields.
    Record centredTitle = MasterStyle(kTextTypeCenterTitle, 2);
    // Level 0 is number 0 with two empty masks and takes everything from its base. Level 1 is
    // number 1 with only a style bit set.
    centredTitle.U16(0).U32(0).U32(0).U16(1).U32(0).U32(kCharStyleBits).U16(0x1);
    // Both masks are empty, so every value found for the notes afterwards comes from their base.
    Record notes = MasterStyle(kTextNotes, 1);
    notes.U32(0).U32(0);
    Record ignored = MasterStyle(kTextOther, 1);
    ignored.U32(0).U32(kCharSize).U16(99);
    Walked w(Deck({title.Tag("title"), other.Tag("other"), centredTitle.Tag("centred"),
                     notes.Tag("notes"), ignored.Tag("other-in-page")}));
    ASSERT_EQ(w.result, DZ_OK);
    Table t{w};
    t.Clear();
    // The order matters because a base is copied when the dependent record is read: the title has
    // to come before the centred title, and the other text before the notes.
    t.ReadAsPage("title", kTextTitle);
    t.Read("other", kTextOther, kTextOther); // the environment's record, read before the master
    t.ReadAsPage("centred", kTextTypeCenterTitle);
    t.ReadAsPage("notes", kTextNotes);
    // This is read last so that, if it were accepted, its 99 would overwrite the 18 checked below.
    t.ReadAsPage("other-in-page", kTextOther);

    EXPECT_EQ(t.Level(kTextTitle, 0).alignment, 3u) << "file alignment 1 is centred";
    EXPECT_EQ(t.Font(kTextTypeCenterTitle, 0).size, 44u);
    // Starting from the level before it would have given 44, so this shows that a type with
    // another base takes each level from the same level of that base.
    EXPECT_EQ(t.Font(kTextTypeCenterTitle, 1).size, 40u) << "level 1 from the title's level 1";
    EXPECT_EQ(t.Font(kTextTypeCenterTitle, 1).styleBits, 0x1u);
    EXPECT_EQ(t.Level(kTextTypeCenterTitle, 1).level, 1);
    EXPECT_EQ(t.Level(kTextTypeCenterTitle, 1).alignment, 3u);
    EXPECT_EQ(t.Font(kTextNotes, 0).size, 18u) << "notes start from the other text";
    EXPECT_EQ(t.Font(kTextNotes, 0).colour, 0xFE0000FFu);
    EXPECT_EQ(t.Level(kTextNotes, 0).alignment, 4u) << "file alignment 3 is justified";
    EXPECT_EQ(t.Font(kTextOther, 0).size, 18u) << "a page's record of the other text is ignored";
    EXPECT_EQ(t.Font(kTextTitle, 0).colour, kSchemeColour0) << "a colour never given is scheme colour 0";
}

TEST(MasterStyles, BulletColoursAndSkippedFields) {
    // One level per case: the paragraph mask and fields, then a character size of 20 that only
    // reads right when the fields before it were read (or skipped) by their true widths.
    struct Case {
        const char *tag;
        uint32_t mask;
        std::vector<uint16_t> words; // the paragraph fields as 16-bit words
        uint32_t bulletColour;
    };
    // Colours are written low word first, so 0x00FF and 0x0800 read as 0x080000FF. Flags 0x0005
    // include the own colour bit and 0x0001 do not, which discards the colour, while a record
    // without flags keeps it. The three wrap bits share one word: 0x00020000 takes one word, and
    // 0x000F0000 takes only two, one for font alignment and one for wrapping.
    const Case cases[] = {
        {"no-own-colour", kParaBulletFlags | kParaBulletColour, {0x0001, 0x00FF, 0x0800}, kNoBulletColour},
        {"own-colour", kParaBulletFlags | kParaBulletColour, {0x0005, 0x00FF, 0x0800}, 0x080000FFu},
        {"no-flags", kParaBulletColour, {0x00FF, 0x0800}, 0x080000FFu},
        {"one-wrap-bit", 0x00020000, {0xAAAA}, 0},
        {"font-alignment-and-wrap", 0x00030000, {0xAAAA, 0xAAAA}, 0},
        {"every-wrap-bit", 0x000F0000, {0xAAAA, 0xAAAA}, 0},
        {"margins-and-direction", kParaLeftMargin | kParaIndent | kParaTextDirection, {1, 2, 3}, 0},
        {"spacing", kParaLineSpacing | kParaSpaceBefore | kParaSpaceAfter | kParaBulletSize | kParaBulletFont,
         {0, 75, 80, 20, 30}, 0},
    };
    std::vector<Record> records;
    for (const Case &c : cases) {
        Record r = MasterStyle(kTextBody, 1);
        r.U32(c.mask);
        for (uint16_t word : c.words) r.U16(word);
        r.U32(kCharSize).U16(20);
        records.push_back(r.Tag(c.tag));
    }
    Walked w(Deck(records));
    ASSERT_EQ(w.result, DZ_OK);
    Table t{w};
    for (const Case &c : cases) {
        // Without this, a colour read in one case would still be there for the next, and the cases
        // that expect 0 would see 0x080000FF.
        t.Clear();
        t.Read(c.tag, kTextBody, kTextBody);
        // A field read at the wrong width would shift the character mask after it, and a left-over
        // 0xAAAA would be taken as part of that mask, so the size would not come out as 20.
        EXPECT_EQ(t.Font(kTextBody, 0).size, 20u) << c.tag;
        EXPECT_EQ(t.Level(kTextBody, 0).bulletColour, c.bulletColour) << c.tag;
    }
    EXPECT_TRUE(w.Only("SoReportError").empty());
}

TEST(MasterStyles, NothingIsReadOutsideTheTableOrTheRecord) {
    // Nine levels of the last text type: five are kept, the rest are not read.
    Record nine = MasterStyle(kTextQuarterBody, 9);
    // Each level writes its number and a size of 10 plus that number, so a level stored in the
    // wrong place shows by its size.
    for (uint16_t n = 0; n < 9; ++n) nine.U16(n).U32(0).U32(kCharSize).U16(static_cast<uint16_t>(10 + n));
    // The record itself is well formed, so only its type, one past the last row of the table, can
    // keep it out.
    Record beyond = MasterStyle(9, 1);
    beyond.U32(0).U32(kCharSize).U16(50);
    // A tab-stop count the record cannot hold, and fonts the document does not declare.
    Record tabs = MasterStyle(kTextBody, 1);
    // The count claims 1000 stops but only one pair follows, position 100 with type 0, so one stop
    // is expected.
    tabs.U32(kParaTabStops).U16(1000).U16(100).U16(0);
    Record fonts = MasterStyle(kTextBody, 1);
    fonts.U32(0).U32(kCharFont | kCharEastAsianFont).U16(7).U16(8);
    // Other bytes that are not zero follow the last record, so a read past its end would pick up
    // visible values.
    Walked w(Deck({nine.Tag("nine"), beyond.Tag("beyond"), tabs.Tag("tabs"), fonts.Tag("fonts"),
                   Record::Atom(1234).U32(0x12345678)}));
    ASSERT_EQ(w.result, DZ_OK);
    Table t{w};
    t.Clear();
    t.Read("nine", kTextQuarterBody, kTextBody);
    for (uint32_t level = 0; level < kTextLevels; ++level)
        EXPECT_EQ(t.Font(kTextQuarterBody, level).size, 10 + level);
    t.ReadAsPage("beyond", 9);
    const TextLevelStyle zero{};
    EXPECT_EQ(std::memcmp(&t.Level(0, 0), &zero, sizeof zero), 0) << "the table after type 8 is untouched";
    // The size is set directly in the last level of the other text, giving the lookup below a
    // value that can come from no other entry.
    dzfx::MasterStyles(w.proc, 0).fonts[kTextOther][kTextLevels - 1].size = 14; // the page's master
    // A type or level out of range is brought back to the last valid one before the lookup, so 9
    // and 7 do not index past the table.
    EXPECT_EQ(STYLE_GetFontStyle(9, 7, w.proc).size, 14u) << "type 9 level 7 reads as the other text's level 4";
    // This has to be checked before the next read, which is expected to report. Up to here, extra
    // levels and an unknown type are dropped without a report.
    EXPECT_TRUE(w.Only("SoReportError").empty());

    t.Read("tabs", kTextBody, kTextBody);
    EXPECT_EQ(t.Level(kTextBody, 0).tabStopCount, 1) << "the stops are bounded by the record";
    EXPECT_EQ(t.Level(kTextBody, 0).tabStops[0].position, 100u);
    ASSERT_FALSE(w.Only("SoReportError").empty()) << "the count the record cannot hold is reported";
    EXPECT_EQ(w.Only("SoReportError").First(), Trace{ReportError(DZ_REPORT_BAD_VALUE)});
    // The report about the tab stops is removed so that the count at the end covers the fonts
    // alone.
    w.rec.Clear();
    t.Read("fonts", kTextBody, kTextBody);
    EXPECT_EQ(t.Font(kTextBody, 0).font, 7u) << "an undeclared font is reported and kept";
    EXPECT_EQ(t.Font(kTextBody, 0).altFont, 8u);
    // Each undeclared font is reported separately, so 7 and 8 give two reports.
    EXPECT_EQ(w.Only("SoReportError"), Repeat(ReportError(DZ_REPORT_BAD_VALUE), 2));
}

} // namespace
