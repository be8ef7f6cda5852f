// Applying styles and text output: the attribute calls of a run, a level and its bullet, the
// tab stops, and a shape's text from its frame to its last paragraph end, as trace lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "paint/paint.h"
#include "tests/text/text_harness.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ttest::Walked;

// The line builders from here on spell out the recorder's exact text, so a change in its format or
// in the order of a call's arguments has to be made here as well.
std::string FontIndex(uint32_t font) { return Line(R"({"rt":31,"fn":"SoFontIndex","a":[%u]})", font); }
std::string TextColour(uint32_t c) { return Line(R"({"rt":88,"fn":"SoTextColour","a":[0,%u]})", c); }
// The hanging distance and the bullet's number are the sixth and seventh words of the record; the
// words around them are expected to be 0.
std::string Bullet(uint32_t level, uint32_t hanging, uint32_t number) {
    return Line(R"({"rt":70,"fn":"SoBulletDefine","a":[10,%u],"p":[0,0,0,0,0,%u,%u,0,0]})", level,
                hanging, number);
}
std::string DefaultIndent(uint32_t margin) {
    return Line(R"({"rt":95,"fn":"SoDefaultIndent","a":[0],"p":[1,0,0,0,%u]})", margin);
}
std::string Setting(uint32_t code) {
    return Line(R"({"rt":39,"fn":"SoVectorSetting","code":%u,"p":[]})", code);
}
// The words are signed because frames and rotations can be negative. An empty list gives "p":[],
// which is how the records that close a frame or a transform look.
std::string Record38(uint32_t code, std::initializer_list<int32_t> words) {
    std::string line = Line(R"({"rt":38,"fn":"SoVectorRecord","code":%u,"p":[)", code);
    bool first = true;
    for (int32_t w : words) {
        if (!first) line += ',';
        first = false;
        line += std::to_string(w);
    }
    return line + "]}";
}
std::string Frame(int32_t l, int32_t t, int32_t r, int32_t b, int32_t flags) {
    return Record38(DZ_VR_TEXT_FRAME, {l, t, r, b, flags, 0, 0, 0, 0, 0});
}
// The last argument is 1 for a paragraph that shows a bullet and 0 for one that does not. The same
// attribute with 0 also follows each paragraph end.
std::string Level(uint32_t level, uint32_t bullet) {
    return Attribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, static_cast<int32_t>(level),
                     static_cast<int32_t>(bullet));
}

// Fonts are numbered in the order they are added, so Arial is font 0 and Symbol font 1 in the
// expected font calls. The records lie in the slide, where a test finds them by tag.
Built Deck(std::vector<Record> records = {}) {
    Presentation p;
    p.AddFont("Arial");
    p.AddFont("Symbol");
    p.AddMainMaster();
    p.AddSlide(std::move(records));
    return p.Build();
}

// The body master: level l in 20 + l points, font 0, left margin 0; no bullets. It is the
// table of the deck's one master, which the slide follows.
void SetBodyMaster(Walked &w) {
    MasterStyleTable &ts = dzfx::MasterStyles(w.proc, 0);
    for (uint32_t level = 0; level < kTextLevels; ++level) {
        FontStyle &fs = ts.fonts[kTextBody][level];
        fs = FontStyle{};
        // Each level has a size of its own, so text that took its style from the wrong level would
        // show a different size and line distance.
        fs.size = 20 + level;
        fs.colour = kSchemeColour1;
        TextLevelStyle &ls = ts.levels[kTextBody][level];
        ls = TextLevelStyle{};
        ls.level = static_cast<uint16_t>(level);
        ls.alignment = 1;
        ls.lineSpacing = 100;
        ls.spaceBefore = 20;
        ls.defaultTabSize = kDefaultTabSize;
        // Bullets stay off because the fresh level style has no bullet flags and no bullet
        // character; a test that wants bullets has to supply both.
        ls.bulletColour = kNoBulletColour;
    }
}

// A body text box over {0, 0, 1000, 500} with no margins of its own.
DrawObject BodyBox(FilterProc *proc) {
    DrawObject o{};
    // The defaults come first, so that the call cannot overwrite the type, text kind and anchor
    // set below. Margins are left as not given, which is why frames in these tests are usually
    // inset by 51 and 25.
    DRAWUTIL_InitializeObjectDefaults(&o, proc);
    o.shapeType = kShapeTypeTextBox;
    o.textType = kTextBody;
    o.anchor = Rect{0, 0, 1000, 500};
    return o;
}

// The length is passed apart from the text, without a terminator. This lets a test put a zero
// character inside the text and still have the rest of it displayed.
void Display(Walked &w, DrawObject &o, std::u16string_view text, uint16_t mode = kStyleModeOwn) {
    STRING_Display(&o, reinterpret_cast<const uint16_t *>(text.data()),
                   static_cast<uint32_t>(text.size()), 1, mode, w.proc);
}

// The lines after the begin-text attribute that carry text: characters, special characters,
// paragraph ends and the paragraph level attribute, outside the bullets' tags.
Trace TextLines(const Trace &t) {
    Trace out;
    bool begun = false;
    bool inBullet = false;
    const std::string begin = Attribute(DZ_ATTR_TEXT_BEGIN, DZ_TEXT_BEGIN_VALUE, 0, 0);
    // Only the start of the opening line is compared, since its second argument can differ from
    // bullet to bullet. The closing line has fixed arguments and is compared whole.
    const std::string bulletOpen = Line(R"({"rt":49,"fn":"SoTagOpen","a":[%u,)", DZ_TAG_BULLET);
    const std::string bulletClose = TagClose(DZ_TAG_BULLET, -1);
    for (const std::string &line : t.lines) {
        if (line == begin) begun = true;
        // The flags change before the line is filtered, so the characters between the two tag
        // lines are dropped. The tag lines themselves never pass, as their record type is not
        // among those kept.
        if (line.rfind(bulletOpen, 0) == 0) inBullet = true;
        if (line == bulletClose) inBullet = false;
        if (!begun || inBullet) continue;
        // The comma after the record type matters: without it, type 1 would also match 10 and up,
        // and type 5 would match 50 and up. Of the attributes only number 93, the paragraph level,
        // is kept.
        if (line.rfind(R"({"rt":1,)", 0) == 0 || line.rfind(R"({"rt":2,)", 0) == 0 ||
            line.rfind(R"({"rt":5,)", 0) == 0 || line.rfind(R"({"rt":99,"fn":"SoAttribute","a":[93,)", 0) == 0)
            out.lines.push_back(line);
    }
    return out;
}

TEST(ApplyStyles, FontStyleOfARun) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    DrawObject o{};
    // The expected colour comes from the same translation the filter uses, so the test checks
    // which colour is chosen and does not depend on the deck's scheme.
    const uint32_t colour = COLOR_PowerPointColorTranslate(kSchemeColour1, 0, w.proc);
    struct Case {
        const char *name;
        uint32_t lineBreaking;
        uint8_t hasAltFont;
        uint32_t styleBits;
        // The mask, not the position's value, decides whether a position applies: -33 without
        // kGivenPosition just switches attributes 11 and 10 off, while a given 0 still switches 11
        // on.
        uint32_t givenMask;
        // A percentage of the font size. 18 points are 18 * 8 = 144 in the size attribute; 33
        // percent of that is 47.52, cut to 47, and 50 percent is 72. The sign goes into the
        // argument before it.
        int16_t position;
        Trace scripts;  // between the colour and the font
        Trace styles;   // after the size
    } cases[] = {
        {"bold and underline, lowered by 33 percent", 0, 0, kFontBold | kFontUnderline, kGivenPosition, -33,
         {},
         {Attribute(8, 2, 1, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 1, 0), Attribute(94, 1, 47, 0),
          Attribute(8, 10, 1, 0)}},
        {"position 0 given raises", 0, 0, kFontItalic, kGivenPosition, 0,
         {},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 1, 0), Attribute(8, 4, 0, 0), Attribute(94, 0, 0, 0),
          Attribute(8, 11, 1, 0)}},
        {"raised by 50 percent", 0, 0, 0, kGivenPosition, 50,
         {},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(94, 0, 72, 0),
          Attribute(8, 11, 1, 0)}},
        {"no position switches both off", 0, 0, 0, 0, -33,
         {},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(8, 11, 0, 0),
          Attribute(8, 10, 0, 0)}},
        {"an East Asian font", 0, 1, 0, 0, 0,
         {Attribute(119, 1, 2, 0), Attribute(119, 3, 1, 0), Attribute(119, 3, 4, 0), Attribute(136, 0, 0, 0)},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(8, 11, 0, 0),
          Attribute(8, 10, 0, 0)}},
        {"an East Asian font under line breaking", 1, 1, 0, 0, 0,
         {Attribute(119, 1, 2, 0), Attribute(119, 3, 1, 0), Attribute(119, 3, 4, 0), Attribute(136, 1, 0, 0)},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(8, 11, 0, 0),
          Attribute(8, 10, 0, 0)}},
        {"line breaking alone", 1, 0, 0, 0, 0,
         {Attribute(119, 0, 1, 0), Attribute(136, 1, 0, 0)},
         {Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(8, 11, 0, 0),
          Attribute(8, 10, 0, 0)}},
    };
    for (const Case &c : cases) {
        // Line breaking belongs to the document's text state and outlives a case, so every case
        // sets it, including those that need 0.
        w.text().lineBreaking = c.lineBreaking;
        FontStyle fs{};
        fs.font = 1;
        // The alternative font is filled in for every case, so the cases with hasAltFont at 0 show
        // that the flag alone decides whether it is used. Its number differs from the main font's,
        // so a mix-up would be seen.
        fs.altFont = 3;
        fs.hasAltFont = c.hasAltFont;
        fs.size = 18;
        fs.colour = kSchemeColour1;
        fs.styleBits = c.styleBits;
        fs.givenMask = c.givenMask;
        fs.position = c.position;
        w.rec.Clear();
        STYLE_ApplyFontStyle(&o, &fs, w.proc);
        EXPECT_EQ(w.rec.trace, Cat({{TextColour(colour)}, c.scripts, {FontIndex(1), Attribute(9, 144, 0, 0)},
                                    c.styles}))
            << c.name;
    }
}

TEST(ApplyStyles, LevelWithBulletAndItsNumber) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    const uint32_t colour = COLOR_PowerPointColorTranslate(kSchemeColour1, 0, w.proc);
    TextLevelStyle ls{};
    ls.level = 1;
    ls.alignment = 3;
    ls.bulletFlags = kBulletOn;
    // Set on purpose although kBulletOwnFont is missing: without that flag the bullet must be
    // drawn in the run's font 0, and font 1 appearing in the trace would show that the flag was
    // not looked at.
    ls.bulletFont = 1;
    ls.bulletChar = 0x2022;
    // A percentage of the run's size: 24 points are 24 * 8 = 192 in the size attribute, and 75
    // percent of that is the 144 expected inside the bullet's tag.
    ls.bulletSize = 75;
    // With no colour of its own the bullet takes the run's colour, hence the same TextColour value
    // as for the text.
    ls.bulletColour = kNoBulletColour;
    ls.lineSpacing = 100;
    ls.spaceBefore = 20;
    ls.spaceAfter = -50;
    ls.ruler.leftMargin = 288;
    FontStyle fs{};
    fs.font = 0;
    fs.size = 24;
    fs.colour = kSchemeColour1;

    // The bullet changes font, size, colour and style inside its tag, so these calls come before
    // the run's own font style, which has to set them again for the text. The alignment is
    // repeated before the tag closes, and the bullet's definition follows the closed tag.
    const Trace bullet = {
        Attribute(122, 1, 0, 0),
        TagOpen(DZ_TAG_BULLET, 0),
        Attribute(13, 288, 0, 0),
        Attribute(119, 0, 2, 0), Attribute(119, 0, 1, 0), Attribute(119, 0, 4, 0), FontIndex(0),
        Attribute(9, 144, 0, 0),
        TextColour(colour),
        Attribute(8, 2, 0, 0), Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0),
        Char(0x2022),
        Attribute(12, 3, 0, 0), Attribute(31, 10, 0, 0),
        TagClose(DZ_TAG_BULLET, -1),
        Bullet(1, 288, 0),
    };
    // 100 percent of a line at 24 points is 229 master units; -50 is 50 units.
    STYLE_ApplyTextLevelStyle(&ls, &fs, w.proc);
    EXPECT_EQ(w.rec.trace, Cat({{Attribute(12, 3, 0, 0), Attribute(98, 2, 0, 0), Attribute(99, 1, 50, 0),
                                 Attribute(14, 3, 229, 0), Attribute(13, 288, 0, 0)},
                                bullet}))
        << "the first paragraph has no space before; the bullet uses the run's font";
    // The number taken is written back into the level style, so ls is changed by the call and is
    // not just input.
    EXPECT_EQ(ls.bulletNumber, 0u);

    // The next paragraph: space before, and the document's next bullet number.
    w.rec.Clear();
    // A broken paragraph means that one has already ended in this text. The space before is then
    // 20 percent of the 229 units of a line, 45.8 cut to 45.
    w.text().paragraphBroken = 1;
    STYLE_ApplyTextLevelStyle(&ls, &fs, w.proc);
    EXPECT_EQ(w.rec.trace.First(2), Trace({Attribute(12, 3, 0, 0), Attribute(98, 1, 45, 0)}));
    EXPECT_EQ(w.rec.trace.Last(), Trace{Bullet(1, 288, 1)});
    EXPECT_EQ(ls.bulletNumber, 1u);

    // Inside a started paragraph no bullet is decided; without the bullet flag only the level.
    w.rec.Clear();
    w.text().paragraphStarted = 1;
    STYLE_CreateBulletCounter(&ls, &fs, w.proc);
    EXPECT_EQ(w.rec.trace, Trace{});
    // The flag has to be taken back, or the next call would return early as well and its empty
    // trace would say nothing about the missing bullet flag.
    w.text().paragraphStarted = 0;
    ls.bulletFlags = 0;
    STYLE_CreateBulletCounter(&ls, &fs, w.proc);
    EXPECT_EQ(w.rec.trace, Trace({Attribute(122, 1, 0, 0), Attribute(93, 10, 1, 0)}));

    // A bullet font of its own, a first line left of the margin: the smaller is the indent.
    w.rec.Clear();
    ls.bulletFlags = kBulletOn | kBulletOwnFont;
    ls.ruler.firstIndent = 576;
    STYLE_CreateBulletCounter(&ls, &fs, w.proc);
    // Positions in the bullet sequence listed above: 2 is the indent after attribute 122 and the
    // tag's opening, and 6 is the font after the three calls of attribute 119.
    EXPECT_EQ(w.rec.trace[2], Attribute(13, 288, 0, 288));
    EXPECT_EQ(w.rec.trace[6], FontIndex(1));
    // The number goes from 1 to 2: neither the call inside a started paragraph nor the one without
    // the bullet flag used up a number.
    EXPECT_EQ(w.rec.trace.Last(), Trace{Bullet(1, 288, 2)});
}

// The PowerPoint 9 text properties of a shape's programmable tag number its paragraphs: the
// entry a paragraph's character run names gives the scheme and first number its bullet passes
// on; an entry that does not number, or one past those read, leaves the bullet as it is.
TEST(ApplyStyles, NumberedBulletsFromThePowerPoint9TextProperties) {
    Record props = Record::Atom(kRtStyleTextProp9Atom);
    props.U32(kPf9BulletHasScheme | kPf9BulletScheme).U16(1).U16(DZ_NUMBER_ARABIC_PERIOD).U16(4)
        .U32(0).U32(0);                                              // 0: "4." on
    props.U32(0).U32(0).U32(0);                                      // 1: nothing given
    props.U32(kPf9BulletBlip | kPf9BulletHasScheme | kPf9BulletScheme).I16(-1).U16(1)
        .U16(DZ_NUMBER_ALPHA_LC_PAREN_RIGHT).U16(3)
        .U32(kCf9Pp10Ext).U32(7).U32(kSiLanguage | kSiPp10Ext).U16(0x409).U32(0); // 2: "c)" on
    props.U32(kPf9BulletHasScheme | kPf9BulletScheme).U16(0).U16(DZ_NUMBER_ROMAN_UC_PERIOD).U16(1)
        .U32(0).U32(0);                                              // 3: a scheme, numbering off
    props.U32(0x00000001);                                           // 4: a field of unknown size
    Record blob = Record::Atom(kRtBinaryTagDataBlob);
    blob.Add(std::move(props));
    Walked w(Deck({blob.Tag("blob")}));
    ASSERT_EQ(w.result, DZ_OK);

    DrawObject o{};
    IODocumentSeek(w.HeaderOffset("blob"), w.proc);
    const RecordHeader h = IOGetNextHeader(&w.st().storage.streams[kStreamDocument]);
    ASSERT_EQ(h.type, kRtBinaryTagDataBlob);
    PARSER_PST_BINARY_TAG_DATA(&o, &h, w.proc);
    ASSERT_EQ(o.numberingCount, 4u) << "reading stops at the entry it cannot size";

    TextLevelStyle ls{};
    ls.bulletFlags = kBulletOn;
    ls.bulletChar = 0x2022;
    ls.bulletSize = 100;
    FontStyle fs{};
    fs.size = 24;
    w.text().outputShape = &o;
    struct Case {
        uint32_t entry;
        int32_t scheme, start; // -1: no number
    } cases[] = {{0, DZ_NUMBER_ARABIC_PERIOD, 4}, {1, -1, 0}, {2, DZ_NUMBER_ALPHA_LC_PAREN_RIGHT, 3},
                 {3, -1, 0}, {5, -1, 0}};
    for (const Case &c : cases) {
        fs.styleBits = kFontBold | (c.entry << kCharPp9Shift);
        w.rec.Clear();
        STYLE_CreateBulletCounter(&ls, &fs, w.proc);
        // The number comes inside the bullet's span, right after its character.
        const auto &lines = w.rec.trace.lines;
        const auto ch = std::find(lines.begin(), lines.end(), Char(0x2022));
        ASSERT_NE(ch, lines.end()) << c.entry;
        ASSERT_NE(ch + 1, lines.end()) << c.entry;
        if (c.scheme < 0)
            EXPECT_EQ(*(ch + 1), Attribute(DZ_ATTR_ALIGNMENT, 0, 0, 0)) << c.entry;
        else
            EXPECT_EQ(*(ch + 1), Attribute(DZ_ATTR_BULLET_NUMBER, c.scheme, c.start, 0)) << c.entry;
    }
    w.text().outputShape = nullptr;
}

TEST(ApplyStyles, TabStopsAndDefaultTabs) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    ::TabStop stops[] = {{100, kTabStopLeft}, {200, kTabStopCentre}, {300, kTabStopDecimal}, {400, kTabStopRight},
                       {500, 9}};
    TextLevelStyle ls{};
    // The level style only points at the array here, so the count must match it and the array must
    // stay alive during the call. Kind 9 is not a defined one and is given as a left stop, type 1.
    ls.tabStops = stops;
    ls.tabStopCount = 5;
    ls.defaultTabSize = 576;
    STYLE_ApplyTabs(&ls, w.proc);
    // The decimal character stays for the stops after a decimal stop.
    EXPECT_EQ(w.rec.trace, Trace({Attribute(21, 0, 0, 0), lines::TabStop(1, 0, 0, 100), lines::TabStop(3, 0, 0, 200),
                                  lines::TabStop(4, 46, 0, 300), lines::TabStop(2, 46, 0, 400), lines::TabStop(1, 46, 0, 500),
                                  Attribute(23, 0, 0, 0)}));

    w.rec.Clear();
    STYLE_ApplyDefaultTabs(&ls, w.proc);
    EXPECT_EQ(w.rec.trace, Trace{Attribute(88, 576, 0, 0)}) << "a left margin of 0 gives no indent";
    w.rec.Clear();
    // A left margin other than 0 adds an indent record, put between attributes 100 and 101, after
    // the default tab distance.
    ls.ruler.leftMargin = 288;
    STYLE_ApplyDefaultTabs(&ls, w.proc);
    EXPECT_EQ(w.rec.trace, Trace({Attribute(88, 576, 0, 0), Attribute(100, 0, 0, 0), DefaultIndent(288),
                                  Attribute(101, 0, 0, 0)}));
}

// A positive spacing is a percentage of the line at that size, a negative one a distance whose
// sign is dropped. -32768 comes back unchanged because 32768 does not fit in an int16_t. 12 points
// at 150 percent give 171, not the 172 of 18 points at 100 percent, so fractions are lost along
// the way.
TEST(ApplyStyles, ScaleSpacing) {
    struct Case {
        uint32_t size;
        int16_t spacing;
        int16_t distance;
    } cases[] = {
        {18, 100, 172}, {18, 0, 0}, {24, 100, 229}, {12, 150, 171}, {18, -50, 50}, {18, -32768, -32768},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PARSEUTIL_ScaleSpacing(c.size, c.spacing), c.distance) << c.size << " " << c.spacing;
}

TEST(TextOutput, TwoParagraphsInTheirRunsGiveTheWholeSequence) {
    // Paragraph runs of 3 ("Ab" and its end) and 2 ("C" and the closing mark), one character run.
    Record style = Record::Atom(kRtStyleTextPropAtom);
    style.U32(3).U16(0).U32(0).U32(2).U16(0).U32(0);
    style.U32(5).U32(0);
    Walked w(Deck({style.Tag("style")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    DrawObject o = BodyBox(w.proc);
    o.styleAtomOffset = w.HeaderOffset("style");
    const uint32_t colour = COLOR_PowerPointColorTranslate(kSchemeColour1, 0, w.proc);

    auto levelStyle = [](bool broken) {
        // 20 points: 100 percent of a line is 191 units, 20 percent 38.
        return Trace({Attribute(12, 1, 0, 0), broken ? Attribute(98, 1, 38, 0) : Attribute(98, 2, 0, 0),
                      Attribute(99, 1, 0, 0), Attribute(14, 3, 191, 0), Attribute(13, 0, 0, 0),
                      Attribute(122, 0, 0, 0), Level(0, 0)});
    };
    const Trace fontStyle = {TextColour(colour), FontIndex(0), Attribute(9, 160, 0, 0), Attribute(8, 2, 0, 0),
                             Attribute(8, 3, 0, 0), Attribute(8, 4, 0, 0), Attribute(8, 11, 0, 0),
                             Attribute(8, 10, 0, 0)};
    Display(w, o, u"Ab\rC");
    // Margins not given: 51 left and right, 25 top and bottom.
    const Trace expected = Cat({
        {Frame(51, 25, 949, 475, kFrameAnchorTop), Setting(DZ_VS_BEGIN_TEXT), Attribute(88, 576, 0, 0),
         Attribute(27, 641, 0, 0), Attribute(DZ_ATTR_TEXT_KIND, DZ_TEXT_KIND_BODY, 0, 0)},
        levelStyle(false),
        fontStyle,
        {Level(0, 0), Char('A'), Char('b'), Break(1), Level(0, 0)},
        levelStyle(true),
        {Level(0, 0), Char('C'), Break(1), Level(0, 0), Setting(DZ_VS_END_TEXT), Record38(DZ_VR_END_TEXT_FRAME, {})},
    });
    EXPECT_EQ(w.rec.trace, expected) << "the second paragraph's level style comes once";
    EXPECT_EQ(w.text().paragraphStarted, 0);
}

TEST(TextOutput, WhereBothRunsEndTheLevelStyleIsReckonedForTheRunThatStarts) {
    // "Ab" at 20 points, then "C" at 10 points in a paragraph run of its own: the second
    // paragraph's level style, given once where both runs end, gives its line distance and
    // space before for 10 points (100 percent of a line is 95 units, 20 percent 19), the size
    // its first run is drawn at.
    Record style = Record::Atom(kRtStyleTextPropAtom);
    style.U32(3).U16(0).U32(0).U32(2).U16(0).U32(0);
    // The first run covers "Ab" and its end, the second "C" and the closing mark, so character and
    // paragraph runs change at the same place.
    style.U32(3).U32(kCharSize).U16(20).U32(2).U32(kCharSize).U16(10);
    Walked w(Deck({style.Tag("style")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    DrawObject o = BodyBox(w.proc);
    o.styleAtomOffset = w.HeaderOffset("style");
    Display(w, o, u"Ab\rC");
    // Just the attributes for line distance, space before and font size are kept, in the order
    // they were given. The comma after the 9 keeps 93, 94, 98 and 99 from matching it.
    std::vector<std::string> spacing;
    for (const std::string &line : w.rec.trace.lines)
        if (line.find("\"a\":[14,") != std::string::npos || line.find("\"a\":[98,") != std::string::npos ||
            line.find("\"a\":[9,") != std::string::npos)
            spacing.push_back(line);
    // Line distance and space before for 10 points come ahead of the size attribute 80, so the
    // level style must look at the run about to start, not at the size last given out.
    EXPECT_EQ(Trace(spacing), Trace({Attribute(98, 2, 0, 0), Attribute(14, 3, 191, 0), Attribute(9, 160, 0, 0),
                                     Attribute(98, 1, 19, 0), Attribute(14, 3, 95, 0), Attribute(9, 80, 0, 0)}));
}

TEST(TextOutput, BulletsOfEveryParagraphAreNumberedOnce) {
    // Three bulleted paragraphs, each in a paragraph run and a character run of its own: the
    // run boundaries meet at every paragraph end, and each paragraph still gets one bullet.
    Record style = Record::Atom(kRtStyleTextPropAtom);
    // Each run covers one letter and the mark after it, the last one the closing mark, so the
    // three runs of 2 cover the 5 units and the closing mark exactly.
    for (int i = 0; i < 3; ++i) style.U32(2).U16(0).U32(kParaBulletFlags).U16(kBulletOn);
    for (int i = 0; i < 3; ++i) style.U32(2).U32(0);
    Walked w(Deck({style.Tag("style")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    // The record only switches the bullets on; their character comes from the master, which
    // SetBodyMaster leaves at 0.
    dzfx::MasterStyles(w.proc, 0).levels[kTextBody][0].bulletChar = 0x2022;
    DrawObject o = BodyBox(w.proc);
    o.styleAtomOffset = w.HeaderOffset("style");
    Display(w, o, u"a\rb\rc");
    EXPECT_EQ(w.Only("SoBulletDefine"), Trace({Bullet(0, 0, 0), Bullet(0, 0, 1), Bullet(0, 0, 2)}));
    EXPECT_EQ(TextLines(w.rec.trace), Trace({Level(0, 1), Char('a'), Break(1), Level(0, 0), Level(0, 1), Char('b'),
                                             Break(1), Level(0, 0), Level(0, 1), Char('c'), Break(1), Level(0, 0)}))
        << "the bullet characters lie in their tags, before the paragraph level";
}

TEST(TextOutput, Characters) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    // None of these boxes has a style record, so the text is drawn in the master's level 0 and
    // just the handling of the characters varies. A "\r" at the end of a text is a paragraph of
    // its own: "a\r" gives two paragraph ends, one for the mark and one for the close.
    struct Case {
        const char *name;
        std::u16string text;
        uint32_t hostCharSet;
        Trace lines;
    } cases[] = {
        {"tab and line break", u"a\tb\vc", 0, {Level(0, 0), Char('a'), Special(1), Char('b'), Special(5), Char('c'),
                                               Break(1), Level(0, 0)}},
        {"leading spaces come before the level", u"  x", 0, {Char(' '), Char(' '), Level(0, 0), Char('x'), Break(1),
                                                              Level(0, 0)}},
        {"a zero character is nothing", std::u16string(u"a\0b", 3), 0,
         {Level(0, 0), Char('a'), Char('b'), Break(1), Level(0, 0)}},
        {"backslash under Shift-JIS", u"\\", DZ_CHARSET_SHIFT_JIS_HOST, {Level(0, 0), Char(165), Break(1), Level(0, 0)}},
        {"backslash elsewhere", u"\\", DZ_CHARSET_UNICODE, {Level(0, 0), Char(92), Break(1), Level(0, 0)}},
        {"a closing paragraph mark", u"a\r", 0, {Level(0, 0), Char('a'), Break(1), Level(0, 0), Break(1), Level(0, 0)}},
    };
    for (const Case &c : cases) {
        // The host's character set stays in the document state between cases, so it is set for
        // each one. It decides whether a backslash is given as 92 or as 165, the yen sign.
        w.text().hostCharSet = c.hostCharSet;
        DrawObject o = BodyBox(w.proc);
        w.rec.Clear();
        Display(w, o, c.text);
        // The level style of a paragraph without a bullet gives its level first.
        EXPECT_EQ(TextLines(w.rec.trace), Cat({{Level(0, 0)}, c.lines})) << c.name;
    }
    // An empty text gives nothing at all, not even a frame.
    DrawObject o = BodyBox(w.proc);
    w.rec.Clear();
    Display(w, o, u"");
    EXPECT_EQ(w.rec.trace, Trace{});
}

TEST(TextOutput, StyleRunsShorterOrLongerThanTheText) {
    // Runs that cover 1 character of a text of 6, and runs that cover 50: every character is
    // output once, with the last run in force after the runs end (under the sanitizer build an
    // index past the run lists fails the test).
    Record shortRuns = Record::Atom(kRtStyleTextPropAtom);
    shortRuns.U32(1).U16(0).U32(0).U32(1).U32(0);
    Record longRuns = Record::Atom(kRtStyleTextPropAtom);
    longRuns.U32(50).U16(0).U32(0).U32(50).U32(0);
    Walked w(Deck({shortRuns.Tag("short"), longRuns.Tag("long")}));
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    for (const char *tag : {"short", "long"}) {
        DrawObject o = BodyBox(w.proc);
        o.styleAtomOffset = w.HeaderOffset(tag);
        w.rec.Clear();
        // The text has two marks of its own and gets a closing one, which makes the three breaks
        // expected below whatever the runs cover.
        Display(w, o, u"ab\rcd\r");
        EXPECT_EQ(w.Only("SoChar"), Trace({Char('a'), Char('b'), Char('c'), Char('d')})) << tag;
        EXPECT_EQ(w.Only("SoBreak").size(), 3u) << tag;
    }
}

TEST(TextOutput, FramesAndPlacement) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    struct Case {
        const char *name;
        void (*set)(DrawObject &);
        std::string frame;
    } cases[] = {
        {"defaults", [](DrawObject &) {}, Frame(51, 25, 949, 475, kFrameAnchorTop)},
        {"given margins at half scale", [](DrawObject &o) {
             o.textInsetLeft = o.textInsetTop = o.textInsetRight = o.textInsetBottom = 100;
             o.textInsetSet = kTextInsetLeftGiven | kTextInsetTopGiven | kTextInsetRightGiven | kTextInsetBottomGiven;
             o.textScale = 8192;
         }, Frame(45, 45, 955, 455, kFrameAnchorTop)},
        {"middle, a title, no wrap", [](DrawObject &o) {
             o.anchorText = 4;
             o.placeholderFlags = kPlaceholderIsTitle;
             o.wrapText = 2;
         }, Frame(51, 25, 949, 475, kFrameAnchorMiddle | kFrameTitle | kFrameNoWordWrap)},
        {"bottom, not a rectangle", [](DrawObject &o) {
             o.anchorText = 2;
             o.notRectangular = 1;
         }, Frame(51, 25, 949, 475, kFrameAnchorBottom | kFrameAnchorMiddle)},
        {"the text rectangle wins over the anchor", [](DrawObject &o) {
             o.textRect = Rect{100, 100, 300, 200};
             o.textRectSet = 1;
         }, Frame(151, 125, 249, 175, kFrameAnchorTop)},
        {"a body placeholder shrinks overflowing text", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderBody;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop | kFrameShrinkToFit)},
        {"so does an object placeholder", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderObject;
             o.propsSet |= kTextBooleansGiven;
             o.textBooleans = kTextUseFitShapeToText; // given, and not fitting the shape
         }, Frame(51, 25, 949, 475, kFrameAnchorTop | kFrameShrinkToFit)},
        {"a title does not", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderTitle;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop)},
        {"a placeholder fitted to its text grows instead", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderBody;
             o.propsSet |= kTextBooleansGiven;
             o.textBooleans = kTextUseFitShapeToText | kTextFitShapeToText;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop | kFrameGrowToText)},
        {"fitted by its master placeholder, with no use bits", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderBody;
             o.textBooleansInherited = 1;
             o.textBooleans = kTextFitShapeToText;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop | kFrameGrowToText)},
        {"a fit bit without its use bit is not given", [](DrawObject &o) {
             o.propsSet |= kTextBooleansGiven;
             o.textBooleans = kTextFitShapeToText | 0x00080000;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop)},
        {"without word wrap it neither shrinks nor grows", [](DrawObject &o) {
             o.isPlaceholder = 1;
             o.placeholderType = kPlaceholderBody;
             o.wrapText = 2;
         }, Frame(51, 25, 949, 475, kFrameAnchorTop | kFrameNoWordWrap)},
    };
    for (const Case &c : cases) {
        DrawObject o = BodyBox(w.proc);
        c.set(o);
        w.rec.Clear();
        Display(w, o, u"x");
        EXPECT_EQ(w.rec.trace.First(), Trace{c.frame}) << c.name;
        EXPECT_EQ(w.rec.trace.Last(), Trace{Record38(DZ_VR_END_TEXT_FRAME, {})}) << c.name;
    }

    // A chart placeholder without text booleans and without word wrap: a point text at its
    // centre and 55 percent of its height, and no end of frame.
    DrawObject chart = BodyBox(w.proc);
    chart.placeholderType = kPlaceholderChart;
    chart.anchor = Rect{100, 100, 500, 301};
    chart.wrapText = 2;
    w.rec.Clear();
    Display(w, chart, u"x");
    EXPECT_EQ(w.rec.trace.First(), Trace{Record38(DZ_VR_POINT_TEXT, {300, 210, 6, 0})});
    EXPECT_EQ(w.rec.trace.Last(), Trace{Setting(DZ_VS_END_TEXT)});
    chart.propsSet |= kTextBooleansGiven;
    w.rec.Clear();
    Display(w, chart, u"x");
    EXPECT_EQ(w.rec.trace[0].rfind(R"({"rt":38,"fn":"SoVectorRecord","code":804,)", 0), 0u)
        << "with text booleans it keeps its frame";
}

TEST(TextOutput, VerticalTextTurnsItsFrame) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    DrawObject o = BodyBox(w.proc);
    // 300 wide and 60 high. The frame expected below has these swapped, 60 wide and 300 high, and
    // shares the corner (100, 200) with the anchor, so a quarter turn about that corner lays it
    // over the box.
    o.anchor = Rect{100, 200, 400, 260};
    // The flags make margins of 0 count as given. Without them the default margins would shrink
    // the turned frame and hide its swapped sides.
    o.textInsetSet = kTextInsetLeftGiven | kTextInsetTopGiven | kTextInsetRightGiven | kTextInsetBottomGiven;
    o.propsSet |= kTextFlowGiven;
    // Tenths of a degree, so 30 degrees. This turn is listed second, about the box's centre (250,
    // 230), after the quarter turn of -900 about the corner.
    o.rotation = 300;
    Display(w, o, u"x");
    EXPECT_EQ(w.rec.trace.First(2),
              Trace({Record38(DZ_VR_BEGIN_TRANSFORM, {24, 100, -100, 160, 200, 2,
                                                      2, 100, 200, 0, 0, 0, 0, 0, 0, -900,
                                                      2, 250, 230, 0, 0, 0, 0, 0, 0, 300}),
                     Frame(100, -100, 160, 200, kFrameAnchorTop)}));
    // The frame is opened inside the transform and so has to be closed before it.
    EXPECT_EQ(w.rec.trace.Last(2),
              Trace({Record38(DZ_VR_END_TEXT_FRAME, {}), Record38(DZ_VR_END_TRANSFORM, {})}));
}

// Text turned a quarter by its font direction flows along the shape's other side: the frame's
// width and height are exchanged about its centre; a half turn keeps the frame.
TEST(TextOutput, TextTurnedAQuarterExchangesItsFramesSides) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    struct Case {
        uint16_t turn;
        std::string frame;
    } cases[] = {
        {900, Frame(275, -199, 725, 699, kFrameAnchorTop)},
        {2700, Frame(275, -199, 725, 699, kFrameAnchorTop)},
        {1800, Frame(51, 25, 949, 475, kFrameAnchorTop)},
    };
    for (const Case &c : cases) {
        DrawObject o = BodyBox(w.proc);
        o.textRotation = c.turn;
        w.rec.Clear();
        Display(w, o, u"x");
        ASSERT_GE(w.rec.size(), 2u);
        EXPECT_EQ(w.rec.trace[0].rfind(R"({"rt":38,"fn":"SoVectorRecord","code":782,)", 0), 0u) << c.turn;
        EXPECT_EQ(w.rec.trace.Slice(1, 2), Trace{c.frame}) << c.turn;
    }
}

TEST(TextOutput, TurnedAndWordArtText) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    SetBodyMaster(w);
    // A shape turned by 90 degrees turns its text about the text rectangle's centre.
    DrawObject o = BodyBox(w.proc);
    o.rotation = 900;
    Display(w, o, u"x");
    ASSERT_FALSE(w.rec.trace.empty());
    EXPECT_EQ(w.rec.trace[0].rfind(R"({"rt":38,"fn":"SoVectorRecord","code":782,"p":[24,)", 0), 0u) << w.rec.trace[0];
    // The pivot (500, 250) is the centre of the box from 0, 0 to 1000, 500, and the last word is
    // the shape's rotation, passed on unchanged.
    EXPECT_NE(w.rec.trace[0].find(",2,500,250,0,0,0,0,0,0,900]"), std::string::npos) << w.rec.trace[0];
    EXPECT_EQ(w.rec.trace.Last(), Trace{Record38(DZ_VR_END_TRANSFORM, {})});

    // WordArt: its font by name, its size, its fill colour, and the characters with no
    // paragraph level and no paragraph end, closed by special character 13.
    DrawObject art = BodyBox(w.proc);
    art.hasWordArt = 1;
    art.fillColor = 0x000000FF;
    const char16_t face[] = u"Impact";
    // The string borrows the array, so face has to outlive every display of this shape. Destroying
    // it at the end frees nothing of the array.
    art.wordArtFont = STRING_Assign(reinterpret_cast<const uint16_t *>(face));
    w.rec.Clear();
    Display(w, art, u"Hi\rx");
    // The WordArt colour is a shape's fill, so it goes through the shape colour translation, not
    // the one used for text colours elsewhere in these tests.
    const uint32_t fill = COLOR_EscherColorTranslate(0x000000FF, 0, w.proc);
    const Trace expected = {R"({"rt":32,"fn":"SoFontName","a":[1,"Impact"]})", Attribute(9, 288, 0, 0),
                            TextColour(fill), Char('H'), Char('i'), Break(1), Char('x'), Special(13),
                            Setting(DZ_VS_END_TEXT)};
    // The slice leaves out the last call and takes the ones just before it, so whatever opens the
    // text is not checked here. A "\r" inside the WordArt still gives its break; only the closing
    // one is replaced by the special character.
    EXPECT_EQ(w.rec.trace.Slice(w.rec.size() - expected.size() - 1, w.rec.size() - 1), expected);
    STRING_Destroy(art.wordArtFont);
}

TEST(TextOutput, Numbers) {
    Walked w(Deck());
    ASSERT_EQ(w.result, DZ_OK);
    struct Case {
        int32_t value;
        // Padding fills with zeros up to 7 digits, so 12 becomes 0000012. It is a minimum width: a
        // number of 8 digits is neither cut nor changed by it.
        uint8_t pad;
        std::u16string shown;
    } cases[] = {
        {12, 0, u"12"}, {12, 1, u"0000012"}, {-5, 0, u"-5"}, {0, 0, u"0"}, {1000000, 0, u"1000000"},
        // Ten million and more are written with all their digits.
        {12345678, 0, u"12345678"}, {12345678, 1, u"12345678"}, {INT_MAX, 0, u"2147483647"},
        {INT_MIN, 0, u"-2147483648"},
    };
    DrawObject o{};
    for (const Case &c : cases) {
        w.rec.Clear();
        TEXT_DisplayNumber(&o, c.value, c.pad, w.proc);
        // A number is given as its characters and special character 13, with no frame, font or
        // paragraph calls. INT_MIN is among the values because its positive counterpart does not
        // fit in an int32_t.
        EXPECT_EQ(w.rec.trace, Cat({Chars(c.shown), {Special(13)}})) << c.value << " pad " << int(c.pad);
    }
}

} // namespace
