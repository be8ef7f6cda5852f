// Headers and footers: the settings tables filled from their containers, the value a field
// outputs in place of its star character, and which table is in force on each slide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/text_harness.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ptest::Opened;
using ttest::Text;
using ttest::Walked;

// Builds one settings container: an atom of two 16-bit words, format then flags, followed by the
// string records. The tests use instance 3 for the document's slide settings, 4 for its notes
// settings and 0 for a slide's own. In the flags, 0x01 turns the date on, 0x02 makes it automatic,
// 0x04 fixed, 0x08 is the slide number, 0x10 the header and 0x20 the footer, so 0x0025 is a fixed
// date and a footer.
Record HeadersFooters(uint16_t instance, uint16_t format, uint16_t flags, std::vector<Record> strings = {}) {
    Record c = Record::Container(kRtHeadersFooters, instance);
    c.Add(Record::Atom(kRtHeadersFootersAtom).U16(format).U16(flags));
    c.Add(strings);
    return c;
}

// The instance tells which setting the string belongs to: 0 is the fixed date, 1 the header and 2
// the footer. The text is stored as UTF-16 without a terminator.
Record CString(uint16_t instance, std::u16string_view text) {
    return Record::Atom(kRtCString, 0, instance).Utf16(text);
}

// Expects one character call per byte, so it suits ASCII text only. The cast keeps bytes above
// 0x7F from turning negative where char is signed.
Trace Chars(const std::string &s) {
    Trace t;
    for (char c : s) t.lines.push_back(Char(static_cast<unsigned char>(c)));
    return t;
}

// The current date as the filter hands it to the host: its format and language, then the
// special character.
Trace CurrentDate(uint32_t format, uint32_t language) {
    // Both calls are expected, in this order: the attribute has to reach the host before the
    // character it applies to.
    return {Attribute(DZ_ATTR_DATE_FORMAT, static_cast<int32_t>(format), static_cast<int32_t>(language), 0),
            Special(DZ_SPECIAL_CURRENT_DATE)};
}

TEST(HeaderFooterSettings, TheDocumentsContainerFillsItsTable) {
    // The settings of the date: a fixed date wins whenever its flag is set, whether or not
    // the automatic flag is (decks written with a fixed date leave it clear), and an empty
    // fixed date shows nothing.
    const Trace automatic = Cat({CurrentDate(5, kLanguageUsEnglish), {Break(DZ_BREAK_PARAGRAPH)}});
    // A fixed text closes with a field end, while the automatic date above closes with a paragraph
    // break. An empty fixed date is expected to give no calls at all, not even the field end.
    const Trace fixed = Cat({Chars("1 May"), {Special(DZ_SPECIAL_FIELD_END)}});
    const struct {
        const char *name;
        uint16_t instance;
        uint16_t flags;
        // Whether the container carries the date string. The flags stay independent of it, so a
        // fixed date can be on with no text to show.
        bool fixedText;
        uint8_t dateOn, numberOn, footerOn;
        // The format word in the container is 5 in every row. A fixed date replaces it with
        // kHeaderFooterFixedDate, and a container for the notes leaves the slides' table at 0.
        uint16_t dateFormat;
        Trace dateField;
    } cases[] = {
        {"date on alone", 3, 0x0001, true, 1, 0, 0, 5, automatic},
        {"automatic date", 3, 0x0003, true, 1, 0, 0, 5, automatic},
        {"automatic date without a text", 3, 0x0003, false, 1, 0, 0, 5, automatic},
        {"fixed date", 3, 0x0005, true, 1, 0, 0, kHeaderFooterFixedDate, fixed},
        {"empty fixed date", 3, 0x0005, false, 1, 0, 0, kHeaderFooterFixedDate, {}},
        {"fixed date wins over automatic", 3, 0x0007, true, 1, 0, 0, kHeaderFooterFixedDate, fixed},
        {"fixed date and footer", 3, 0x0025, true, 1, 0, 1, kHeaderFooterFixedDate, fixed},
        {"empty fixed date and footer", 3, 0x0025, false, 1, 0, 1, kHeaderFooterFixedDate, {}},
        {"number and footer", 3, 0x0028, true, 0, 1, 1, 5, {}},
        {"notes settings leave the slides' alone", 4, 0x003F, true, 0, 0, 0, 0, {}},
    };
    // Each row builds and reads a deck of its own, so no settings carry over from the row before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        p.AddSlide();
        std::vector<Record> strings = {CString(2, u"Foot")};
        if (c.fixedText) strings.push_back(CString(0, u"1 May"));
        p.documentRecords = {HeadersFooters(c.instance, 5, c.flags, strings)};
        Walked w(p.Build());
        ASSERT_EQ(w.result, DZ_OK);
        // Puts the document's table in force rather than a slide's own, since the slide here has
        // no container. HF_Locate and HF_Display depend on this choice, so it comes before them.
        w.st().save.useSlideHeaderFooter = 0;
        EXPECT_EQ(HF_Locate(kHeaderFooterDate, w.proc).enabled, c.dateOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterNumber, w.proc).enabled, c.numberOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterFooter, w.proc).enabled, c.footerOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterDate, w.proc).dateFormat, c.dateFormat);
        // The footer text is stored even in rows where its flag is clear: "date on alone" expects
        // enabled 0 and still the text "Foot". Only the notes container leaves it empty.
        EXPECT_EQ(Text(HF_Locate(kHeaderFooterFooter, w.proc).text), c.instance == 3 ? u"Foot" : u"");
        DrawObject date{};
        date.headerFooterKind = kPlaceholderMasterDate;
        // The expected answer is derived from the row's trace: true just where the date field
        // shows the automatic date, false for a fixed, empty or disabled one.
        EXPECT_EQ(HF_IsAutoDateFooter(&date, w.proc), c.dateField == automatic);
        HF_Display(&date, 0, w.proc);
        // The whole trace is compared without clearing it first, so this also requires that
        // nothing was recorded before HF_Display.
        EXPECT_EQ(w.rec.trace, c.dateField);
    }
}

TEST(HeaderFooterFields, EachKindOutputsItsCurrentValue) {
    const struct {
        const char *name;
        // The deck always holds all three strings, so the flags alone decide what shows. 0x0006
        // sets both date styles but not the date bit and gives nothing; "header off" sets the
        // footer bit to show that it does not turn on the header.
        uint16_t flags;
        uint8_t kind;
        Trace out;
    } cases[] = {
        {"automatic date", 0x0003, kPlaceholderMasterDate,
         Cat({CurrentDate(5, kLanguageUsEnglish), {Break(DZ_BREAK_PARAGRAPH)}})},
        {"fixed date", 0x0007, kPlaceholderMasterDate, Cat({Chars("1 May"), {Special(DZ_SPECIAL_FIELD_END)}})},
        {"date off", 0x0006, kPlaceholderMasterDate, {}},
        {"footer", 0x0020, kPlaceholderMasterFooter, Cat({Chars("Foot"), {Special(DZ_SPECIAL_FIELD_END)}})},
        {"footer off", 0x0000, kPlaceholderMasterFooter, {}},
        {"header", 0x0010, kPlaceholderMasterHeader, Cat({Chars("Head"), {Special(DZ_SPECIAL_FIELD_END)}})},
        {"header off", 0x0020, kPlaceholderMasterHeader, {}},
        {"slide number on the third slide", 0x0000, kPlaceholderMasterSlideNumber,
         Cat({Chars("3"), {Special(DZ_SPECIAL_FIELD_END)}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        for (int i = 0; i < 3; ++i) p.AddSlide();
        p.documentRecords = {
            HeadersFooters(3, 5, c.flags, {CString(0, u"1 May"), CString(1, u"Head"), CString(2, u"Foot")})};
        Walked w(p.Build());
        ASSERT_EQ(w.result, DZ_OK);
        // The expected "3" rests on this: first number 1 plus slide index 2.
        ASSERT_EQ(w.st().presentation.firstSlideNumber, 1);
        w.st().save.currentSlideIndex = 2;
        w.st().save.useSlideHeaderFooter = 0;
        DrawObject object{};
        object.headerFooterKind = c.kind;
        HF_Display(&object, 0, w.proc);
        EXPECT_EQ(w.rec.trace, c.out);
    }
}

TEST(HeaderFooterFields, SlideNumbersCountFromTheDocumentsFirstNumber) {
    // Three slides (the second hidden: it keeps its number) and their notes pages, numbered
    // from 5; a notes page has the number of its place among the notes pages.
    const struct {
        // The table lists the three slides at 0 to 2, then the three notes pages at 3 to 5. Slide
        // index 2 gives 5 + 2 = 7; notes index 3 is the first notes page, so it gives 5 + (3 - 3)
        // = 5, and index 5 gives 7.
        uint32_t tableIndex;
        uint32_t pageKind;
        const char *number;
    } cases[] = {
        {0, kRtSlide, "5"}, {2, kRtSlide, "7"}, {3, kRtNotes, "5"}, {5, kRtNotes, "7"},
    };
    Presentation p;
    p.document.firstSlideNumber = 5;
    p.AddMainMaster();
    std::vector<Page> slides;
    for (int i = 0; i < 3; ++i) slides.push_back(p.AddSlide());
    // The notes pages are added after all the slides and linked by slide id, so each index range
    // in the cases holds one kind of page.
    for (const Page &s : slides) p.AddNotes({}, {.slide = s.slideId});
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    ASSERT_EQ(w.st().presentation.slideTable.count, 6u);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tableIndex);
        // One opened deck serves all the cases, so the calls of the previous one must be dropped
        // before the traces are compared.
        w.rec.Clear();
        w.st().save.currentSlideIndex = c.tableIndex;
        // The index alone does not say how to count: the page kind decides whether the number is
        // the place among slides or among notes pages.
        w.st().save.pageKind = c.pageKind;
        DrawObject object{};
        object.headerFooterKind = kPlaceholderMasterSlideNumber;
        HF_Display(&object, 0, w.proc);
        EXPECT_EQ(w.rec.trace, Cat({Chars(c.number), {Special(DZ_SPECIAL_FIELD_END)}}));
    }
}

TEST(HeaderFooterFields, AStarIsAFieldOnlyWhereAFieldRecordSaysSo) {
    DrawObject object{};
    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    const HeaderFooter fields[] = {
        {2, kRtFooterMCAtom, 0}, {4, kRtGenericDateMCAtom, 0}, {6, kRtDateTimeMCAtom, 3}};
    // LIST_Append returns the new element's slot, which is filled through the pointer. The entries
    // are in rising order of text offset: 2, 4 and 6.
    for (const HeaderFooter &f : fields)
        *LIST_Append<HeaderFooter, LIST_ResizeHeaderFooterList>(&object.headerFooters) = f;
    // Starts from a kind other than the footer, so that the change made by the first match can be
    // seen. The checks below share this object and each builds on the kind left by the one before,
    // so their order matters.
    object.headerFooterKind = kPlaceholderMasterDate;
    EXPECT_FALSE(HF_IsAHeaderFooterOffset(&object, 2, 0, proc)) << "fields are not replaced without the field flag";
    // Offset 3 has no entry, so a star there stays plain text even with the field flag set.
    EXPECT_FALSE(HF_IsAHeaderFooterOffset(&object, 3, 1, proc));
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 2, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterFooter);
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 4, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterFooter) << "a generic date keeps the kind";
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 6, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterDate);
    // The format index is stored plus one, here 3 + 1 = 4, which leaves 0 free to mean that the
    // object has no date field of its own.
    EXPECT_EQ(object.ownDateField, 3 + 1) << "a date-and-time field outside a date placeholder is its own";
    object.placeholderType = kPlaceholderMasterDate;
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 6, 1, proc));
    // The same field matched again must also reset the 4 left by the earlier call, not merely
    // leave the value unset.
    EXPECT_EQ(object.ownDateField, 0) << "in a date placeholder the settings decide";
    // The list is released through the proc, so this has to come before the proc is freed.
    LIST_DestroyHeaderFooterList(&object.headerFooters, proc);
    VwFreeProc(proc);
}

TEST(HeaderFooterSettings, ASlidesOwnSettingsHoldForThatSlideOnly) {
    Presentation p;
    p.AddMainMaster();
    // The container sits inside the slide's own records and has the same flags as the document's,
    // so only the footer text tells the two tables apart.
    p.AddSlide({HeadersFooters(0, 0, 0x0020, {CString(2, u"Own")})});
    p.AddSlide();
    p.documentRecords = {HeadersFooters(3, 0, 0x0020, {CString(2, u"Doc")})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(o.st().save.useSlideHeaderFooter, 1);
    EXPECT_EQ(Text(HF_Locate(kHeaderFooterFooter, o.proc).text), u"Own");
    // The first slide must be read to its break before the next section is set up; the second call
    // below then moves on to the slide without settings and the flag drops back to 0.
    o.ReadToBreak();
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(o.st().save.useSlideHeaderFooter, 0);
    EXPECT_EQ(Text(HF_Locate(kHeaderFooterFooter, o.proc).text), u"Doc");
}

TEST(HeaderFooterFields, AFooterFieldInAShapesTextShowsTheFooter) {
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    std::vector<Record> text = ShapeText(4, "By *");
    // The field record names the star by its position in the text: in "By *" it is character 3.
    // With another position the star would not be a field.
    text.push_back(Record::Atom(kRtFooterMCAtom).U32(3));
    d.Add({.anchor = {0, 0, 100, 100}, .textbox = text});
    p.AddSlide({d.Build()});
    p.documentRecords = {HeadersFooters(3, 0, 0x0020, {CString(2, u"Me")})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    // Keeping only the character calls leaves out the field end and the breaks, so the text can be
    // compared by itself.
    const Trace chars = o.rec.Only("SoChar");
    EXPECT_EQ(chars, Chars("By Me"));
}

// A text special info record of runs {count, language}.
Record SpecialInfo(const std::vector<std::pair<uint32_t, uint16_t>> &runs) {
    Record r = Record::Atom(kRtTextSpecialInfoAtom);
    // Each run takes ten bytes: a 32-bit character count, the 32-bit word kSpecialInfoLanguage and
    // the 16-bit language. A language of 0 is still written, not left out.
    for (const auto &[count, language] : runs) r.U32(count).U32(kSpecialInfoLanguage).U16(language);
    return r;
}

// The calls of the current dates in a trace.
Trace DatesOf(const Trace &trace) {
    // Takes a sample attribute line and cuts it after the first comma inside the bracket, so the
    // prefix keeps the attribute but not its format and language, and matches dates of any format.
    // If a line had no bracket and comma, the prefix would be empty and every line would match.
    const std::string attribute = Attribute(DZ_ATTR_DATE_FORMAT, 0, 0, 0);
    const std::string prefix = attribute.substr(0, attribute.find(',', attribute.find('[')) + 1);
    Trace out;
    for (const std::string &line : trace.lines)
        if (line.rfind(prefix, 0) == 0 || line == Special(DZ_SPECIAL_CURRENT_DATE)) out.lines.push_back(line);
    return out;
}

TEST(HeaderFooterFields, DateAndTimeFieldsOfATextShowInTheirOwnFormatAndLanguage) {
    // Thirteen fields, one a paragraph, each of its own format, in a text whose first
    // paragraphs are in one language and the rest in another (or in none: the document's).
    // The document's date is off: the author's own fields show regardless.
    const struct {
        const char *name;
        uint16_t first, second; // the runs' languages; 0: the run names none
        uint16_t documentDefault;
        uint16_t expectFirst, expectSecond;
    } cases[] = {
        {"US English and German", 0x0409, 0x0407, 0, 0x0409, 0x0407},
        {"French and the document's Japanese", 0x040C, 0, 0x0411, 0x040C, 0x0411},
        {"nothing named anywhere", 0, 0, 0, kLanguageUsEnglish, kLanguageUsEnglish},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string chars;
        std::vector<Record> fields;
        for (uint8_t format = 0; format <= kDateFormatLast; ++format) {
            // The position is the text length before this star is added, so the fields fall at 0,
            // 2, 4 and so on. The format byte and three zero bytes bring the body to eight bytes.
            fields.push_back(Record::Atom(kRtDateTimeMCAtom).U32(static_cast<uint32_t>(chars.size())).U8(format).U8(0).U16(0));
            // The last star has no paragraph mark after it, so thirteen fields make a text of 12 *
            // 2 + 1 = 25 characters. The second run below is then 25 - 12 + 1 = 14 long, one
            // position more than the text has left.
            chars += format < kDateFormatLast ? "*\r" : "*";
        }
        std::vector<Record> text = ShapeText(4, chars);
        // Six paragraphs of two characters in the first language, the rest in the second.
        text.push_back(SpecialInfo({{12, c.first}, {static_cast<uint32_t>(chars.size()) - 12 + 1, c.second}}));
        text.insert(text.end(), fields.begin(), fields.end());
        Presentation p;
        // With no default record and no language in the runs, the dates are expected to fall back
        // to US English.
        if (c.documentDefault != 0)
            p.environmentRecords = {Record::Atom(kRtTextSpecialInfoDefaultAtom).U32(kSpecialInfoLanguage).U16(c.documentDefault)};
        p.AddMainMaster();
        Drawing d(2);
        d.Add({.type = kShapeTextBox, .anchor = {0, 0, 1000, 1000}, .textbox = text});
        p.AddSlide({d.Build()});
        p.documentRecords = {HeadersFooters(3, 0, 0x0000)};
        Opened o(p.Build());
        ASSERT_EQ(o.result, DZ_OK);
        o.ReadAll();
        Trace expected;
        // The first run's 12 characters hold the stars of formats 0 to 5, so the expected language
        // changes at format 6.
        for (uint32_t format = 0; format <= kDateFormatLast; ++format)
            expected = Cat({expected, CurrentDate(format, format < 6 ? c.expectFirst : c.expectSecond)});
        EXPECT_EQ(DatesOf(o.rec.trace), expected);
        EXPECT_EQ(o.Only("SoBreak").lines.size(), 13u + 1u) << "thirteen paragraphs and the section's end, no break after a field";
    }
}

TEST(HeaderFooterSettings, NotesPagesShowTheNotesSettings) {
    // The notes master's header, date, footer and number placeholders show on notes pages as
    // the document's notes settings (instance 4) say, and the slides keep their own.
    auto placeholderText = [](uint16_t field) {
        // The text is a single star and the field record points at position 0, so all that such a
        // placeholder shows comes from the settings.
        std::vector<Record> text = ShapeText(4, "*");
        text.push_back(Record::Atom(field).U32(0));
        return text;
    };
    const struct {
        const char *name;
        // 0x0035 is date, fixed date, header and footer (0x01 + 0x04 + 0x10 + 0x20).
        uint16_t notesFlags;
        bool notesContainer;
        bool listed; // the slide lists list the notes master; else only the DocumentAtom names it
        const char *notesText;
    } cases[] = {
        {"header, fixed date and footer on", 0x0035, true, true, "Notes headNotes foot1 May"},
        {"a notes master only the document names", 0x0035, true, false, "Notes headNotes foot1 May"},
        {"header only", 0x0010, true, true, "Notes head"},
        {"no notes settings: the slides'", 0, false, true, "Slide foot"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        Drawing notesMaster(3);
        // The shapes are added as header, footer, date, and the expected text follows that order
        // with nothing between the parts: "Notes head", "Notes foot", "1 May".
        notesMaster.Add(PlaceholderShape({0, 0, 100, 100}, 0, kPhMasterHeader, placeholderText(kRtHeaderMCAtom)));
        notesMaster.Add(PlaceholderShape({0, 200, 100, 300}, 1, kPhMasterFooter, placeholderText(kRtFooterMCAtom)));
        notesMaster.Add(PlaceholderShape({0, 400, 100, 500}, 2, kPhMasterDate, placeholderText(kRtGenericDateMCAtom)));
        notesMaster.Background({.anchor = {0, 0, 5760, 4320}, .flags = kFspBackground});
        p.AddNotesMaster({notesMaster.Build()}, {.listed = c.listed});
        // A master read after the notes master: the notes page still shows its own master.
        p.AddMainMaster();
        p.AddSlide();
        p.AddNotes();
        p.documentRecords = {HeadersFooters(3, 0, 0x0020, {CString(2, u"Slide foot")})};
        // Without this container the notes page falls back to the slides' settings, where only the
        // footer is on; its header and date placeholders then show nothing.
        if (c.notesContainer)
            p.documentRecords.push_back(HeadersFooters(4, 0, c.notesFlags,
                {CString(0, u"1 May"), CString(1, u"Notes head"), CString(2, u"Notes foot")}));
        Opened o(p.Build());
        ASSERT_EQ(o.result, DZ_OK);
        o.ReadSection(); // the slide
        // Drops the slide's own calls, so that the characters compared below come from the notes
        // page alone.
        o.rec.Clear();
        o.ReadSection(); // its notes page
        EXPECT_EQ(o.Only("SoChar"), Chars(c.notesText));
    }
}

} // namespace
