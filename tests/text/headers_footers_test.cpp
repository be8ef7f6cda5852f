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

// Builds a settings container: one atom holding the date format and then the flag bits, followed
// by the strings as further children. The instance tells whose settings they are. In these tests 3
// is the document's, 4 the notes' and 0 a slide's own.
Record HeadersFooters(uint16_t instance, uint16_t format, uint16_t flags, std::vector<Record> strings = {}) {
    Record c = Record::Container(kRtHeadersFooters, instance);
    c.Add(Record::Atom(kRtHeadersFootersAtom).U16(format).U16(flags));
    c.Add(strings);
    return c;
}

// The record instance is what tells the strings apart: under a settings container, 0 carries the
// fixed date and 2 the footer.
Record CString(uint16_t instance, std::u16string_view text) {
    return Record::Atom(kRtCString, 0, instance).Utf16(text);
}

// The cast through unsigned char keeps a byte above 127 from turning negative where char is
// signed. One line is made for each byte, so the expected text has to be ASCII.
Trace Chars(const std::string &s) {
    Trace t;
    for (char c : s) t.lines.push_back(Char(static_cast<unsigned char>(c)));
    return t;
}

TEST(HeaderFooterSettings, TheDocumentsContainerFillsItsTable) {
    // The flags are a bit set. 0x0003 turns the date on and makes it automatic, so format 5 is
    // kept. 0x0007 adds the fixed date bit, which replaces the format with the fixed date marker.
    // 0x0028 is 0x0020 for the footer plus 0x0008 for the number. With the date off, the 5 in the
    // record is not stored and the format stays 0.
    const struct {
        const char *name;
        uint16_t instance;
        uint16_t flags;
        uint8_t dateOn, numberOn, footerOn;
        uint16_t dateFormat;
        bool autoDate;
    } cases[] = {
        {"automatic date", 3, 0x0003, 1, 0, 0, 5, true},
        {"fixed date wins", 3, 0x0007, 1, 0, 0, kHeaderFooterFixedDate, false},
        {"number and footer", 3, 0x0028, 0, 1, 1, 0, false},
        {"notes settings are ignored", 4, 0x003F, 0, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        p.AddSlide();
        p.documentRecords = {HeadersFooters(c.instance, 5, c.flags, {CString(0, u"1 May"), CString(2, u"Foot")})};
        Walked w(p.Build());
        ASSERT_EQ(w.result, DZ_OK);
        // HF_Locate picks its table by this flag, and 0 selects the document's, the one under
        // test.
        w.st().save.useSlideHeaderFooter = 0;
        EXPECT_EQ(HF_Locate(kHeaderFooterDate, w.proc).enabled, c.dateOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterNumber, w.proc).enabled, c.numberOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterFooter, w.proc).enabled, c.footerOn);
        EXPECT_EQ(HF_Locate(kHeaderFooterDate, w.proc).dateFormat, c.dateFormat);
        // The footer text is stored even where the footer is switched off, as in the first two
        // cases, so a caller has to look at enabled and not at whether the text is empty.
        EXPECT_EQ(Text(HF_Locate(kHeaderFooterFooter, w.proc).text), c.instance == 3 ? u"Foot" : u"");
        DrawObject date{};
        date.headerFooterKind = kPlaceholderMasterDate;
        EXPECT_EQ(HF_IsAutoDateFooter(&date, w.proc), c.autoDate);
    }
}

TEST(HeaderFooterFields, EachKindOutputsItsCurrentValue) {
    // The ending depends on the kind of value. An automatic date is a special character and a
    // paragraph break, while text is spelled out and closed by a field end. 0x0006 lacks the date
    // bit, so nothing comes out although the automatic and fixed bits are set. The slide number
    // appears with no flag set at all.
    const struct {
        const char *name;
        uint16_t flags;
        uint8_t kind;
        Trace out;
    } cases[] = {
        {"automatic date", 0x0003, kPlaceholderMasterDate, {Special(9), Break(DZ_BREAK_PARAGRAPH)}},
        {"fixed date", 0x0007, kPlaceholderMasterDate, Cat({Chars("1 May"), {Special(DZ_SPECIAL_FIELD_END)}})},
        {"date off", 0x0006, kPlaceholderMasterDate, {}},
        {"footer", 0x0020, kPlaceholderMasterFooter, Cat({Chars("Foot"), {Special(DZ_SPECIAL_FIELD_END)}})},
        {"footer off", 0x0000, kPlaceholderMasterFooter, {}},
        {"slide number on the third slide", 0x0000, kPlaceholderMasterSlideNumber,
         Cat({Chars("3"), {Special(DZ_SPECIAL_FIELD_END)}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        for (int i = 0; i < 3; ++i) p.AddSlide();
        p.documentRecords = {HeadersFooters(3, 5, c.flags, {CString(0, u"1 May"), CString(2, u"Foot")})};
        Walked w(p.Build());
        ASSERT_EQ(w.result, DZ_OK);
        ASSERT_EQ(w.st().presentation.firstSlideNumber, 1);
        // The index counts from 0, so index 2 with a first slide number of 1 gives the expected
        // "3".
        w.st().save.currentSlideIndex = 2;
        w.st().save.useSlideHeaderFooter = 0;
        DrawObject object{};
        object.headerFooterKind = c.kind;
        HF_Display(&object, w.proc);
        // The whole trace is compared, so the walk before HF_Display must have output nothing.
        EXPECT_EQ(w.rec.trace, c.out);
    }
}

TEST(HeaderFooterFields, AStarIsAFieldOnlyWhereAFieldRecordSaysSo) {
    DrawObject object{};
    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    // Each entry pairs a character offset with the record type that marked it.
    const HeaderFooter fields[] = {{2, kRtFooterMCAtom}, {4, kRtGenericDateMCAtom}, {6, kRtDateTimeMCAtom}};
    for (const HeaderFooter &f : fields)
        *LIST_Append<HeaderFooter, LIST_ResizeHeaderFooterList>(&object.headerFooters) = f;
    // The kind starts as a date so that the change to a footer below can be seen. The calls build
    // on each other: a match stores its kind in the object, and the generic date at offset 4 is
    // checked against what offset 2 left there.
    object.headerFooterKind = kPlaceholderMasterDate;
    EXPECT_FALSE(HF_IsAHeaderFooterOffset(&object, 2, 0, proc)) << "fields are not replaced without the field flag";
    EXPECT_FALSE(HF_IsAHeaderFooterOffset(&object, 3, 1, proc));
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 2, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterFooter);
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 4, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterFooter) << "a generic date keeps the kind";
    EXPECT_TRUE(HF_IsAHeaderFooterOffset(&object, 6, 1, proc));
    EXPECT_EQ(object.headerFooterKind, kPlaceholderMasterDate);
    LIST_DestroyHeaderFooterList(&object.headerFooters, proc);
    VwFreeProc(proc);
}

TEST(HeaderFooterSettings, ASlidesOwnSettingsHoldForThatSlideOnly) {
    Presentation p;
    p.AddMainMaster();
    // Both slides are under the same document settings, but this one carries its own container as
    // well, with a different footer text to show which table answered.
    p.AddSlide({HeadersFooters(0, 0, 0x0020, {CString(2, u"Own")})});
    p.AddSlide();
    p.documentRecords = {HeadersFooters(3, 0, 0x0020, {CString(2, u"Doc")})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(o.st().save.useSlideHeaderFooter, 1);
    EXPECT_EQ(Text(HF_Locate(kHeaderFooterFooter, o.proc).text), u"Own");
    // The first slide has to be read to its end before the next section call moves on to the
    // second slide.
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
    // The record holds the star's offset: in "By *" the star is character 3, counted from 0.
    text.push_back(Record::Atom(kRtFooterMCAtom).U32(3));
    d.Add({.anchor = {0, 0, 100, 100}, .textbox = text});
    p.AddSlide({d.Build()});
    p.documentRecords = {HeadersFooters(3, 0, 0x0020, {CString(2, u"Me")})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    // Keeping just the characters leaves out the field end that follows the footer's text.
    const Trace chars = o.rec.Only("SoChar");
    EXPECT_EQ(chars, Chars("By Me"));
}

} // namespace
