// The text records: outline texts of the slide lists, outline-text references, placeholder
// records with their types and prompts, and the font table.
#include <gtest/gtest.h>

#include "kv_ut.h"
#include "tests/text/text_harness.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ttest::Text;
using ttest::Walked;

// The checks here record a failure and carry on, so a caller first makes sure with an ASSERT that
// the slide and the text exist. The reference returned points into the slide's own list, not at a
// copy.
const OutlineTextEntry &Outline(Walked &w, uint32_t slide, uint32_t index) {
    const SlideTableEntry *entry = SLIDEUTIL_Entry(slide, w.proc);
    EXPECT_NE(entry, nullptr);
    EXPECT_LT(index, entry->outlineTexts.count);
    return LIST_Items<OutlineTextEntry>(entry->outlineTexts)[index];
}

// Each text header opens an entry and the records after it fill that entry until the next header.
// Slide 0 therefore gives two entries from eight records, and slide 1 gives one.
TEST(OutlineTexts, TheSlideListsTextsAreKeptPerSlide) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide({}, {.outline = {TextHeader(kTextBody), TextChars(u"Hello"), StyleTextProp(5).Tag("style"),
                                TextHeader(kTextTitle), TextBytes("Hello"), StyleTextProp(5),
                                Record::Atom(4002).U32(6).U16(0).Tag("master-style"),
                                Record::Atom(4056).U32(3)}});
    // A text record before the page's first text header has no text to go to; it must not
    // reach the texts of the page before.
    p.AddSlide({}, {.outline = {TextChars(u"lost"), TextHeader(kTextNotes)}});
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    ASSERT_EQ(SLIDEUTIL_SlideCount(w.proc), 2u);
    // Fatal on purpose: the lines below index entries 0 and 1 of this list.
    ASSERT_EQ(SLIDEUTIL_Entry(0, w.proc)->outlineTexts.count, 2);

    const OutlineTextEntry &body = Outline(w, 0, 0);
    EXPECT_EQ(body.textType, kTextBody);
    EXPECT_EQ(Text(body.text), u"Hello") << "10 bytes of 16-bit characters are 5 characters";
    EXPECT_EQ(body.hasText, 1);
    EXPECT_EQ(body.styleAtomOffset, w.HeaderOffset("style"));
    // The master style and slide number records come after the second header, so the first entry
    // must show no trace of them.
    EXPECT_EQ(body.hasMasterTextProps, 0);
    EXPECT_EQ(body.metaCharType, 0);

    const OutlineTextEntry &title = Outline(w, 0, 1);
    EXPECT_EQ(title.textType, kTextTitle);
    EXPECT_EQ(Text(title.text), u"Hello") << "5 bytes of 8-bit characters are the same text";
    EXPECT_EQ(title.hasMasterTextProps, 1);
    EXPECT_EQ(title.styleAtomOffset, w.HeaderOffset("master-style"))
        << "the master style record replaces the style record before it";
    EXPECT_EQ(title.metaCharType, kRtSlideNumberMCAtom);
    // The 3 is the value written in the body of record 4056 above; it is kept per entry, next to
    // the type of the field.
    EXPECT_EQ(title.slideNumberPosition, 3u);
    // Unlike the position, this flag lives in the text state of the whole document and not in the
    // entry.
    EXPECT_EQ(w.text().slideNumberFieldSeen, 1);

    // Only the notes header counts on this slide. No text record follows it, so the entry exists
    // with its type set and hasText still 0.
    ASSERT_EQ(SLIDEUTIL_Entry(1, w.proc)->outlineTexts.count, 1);
    EXPECT_EQ(Outline(w, 1, 0).hasText, 0);
    EXPECT_EQ(Outline(w, 1, 0).textType, kTextNotes);
}

// A slide with a title and a body outline text, and the reference records under test.
Built SlideWithOutline(std::vector<Record> content) {
    Presentation p;
    p.AddMainMaster();
    // The order of the outline fixes the indexes that references use: 0 is the title, 1 the body.
    // Only the title carries a slide number field, at position 2, and only the body a master style
    // record, so each reference shows a different set of copied values.
    p.AddSlide(std::move(content),
               {.outline = {TextHeader(kTextTitle), TextChars(u"Title"), Record::Atom(4056).U32(2),
                            TextHeader(kTextBody), TextChars(u"Body"),
                            Record::Atom(4002).U32(5).U16(0).Tag("body-style")}});
    return p.Build();
}

// A raw element of 28 bytes, enough to give the hyperlink list one run. The test counts runs and
// compares the list's address, and never reads these bytes.
struct HyperLinkElement {
    uint8_t bytes[28];
};

// After the walk the record handler is called again by hand, once per tagged reference and each
// time with a fresh object, so the cases cannot influence each other through the object.
TEST(OutlineTexts, AReferenceTakesTheSlidesOutlineText) {
    Walked w(SlideWithOutline({OutlineTextRef(0).Tag("ref0"), OutlineTextRef(1).Tag("ref1"),
                               OutlineTextRef(2).Tag("ref2"), OutlineTextRef(0xFFFFFFFFu).Tag("refmax")}));
    ASSERT_EQ(w.result, DZ_OK);
    // The handler is passed no slide, so the test sets the current one in the saved state before
    // calling it.
    w.st().save.currentSlideIndex = 0;
    SlideTableEntry *slide = SLIDEUTIL_Entry(0, w.proc);
    ASSERT_NE(slide, nullptr);
    ASSERT_EQ(slide->outlineTexts.count, 2);
    // The title text has one hyperlink run, which the shape borrows.
    ListHeader &links = LIST_Items<OutlineTextEntry>(slide->outlineTexts)[0].hyperlinks;
    // The run is added in place, through a reference into the slide's entry, before any shape
    // borrows the list.
    ASSERT_NE((LIST_Append<HyperLinkElement, LIST_ResizeHyperLinkList>(&links)), nullptr);

    struct Case {
        const char *tag;
        uint32_t titleFlag;
        std::u16string text;
        uint32_t textType;
        uint8_t hasTextHeader;
        uint8_t headerFooterKind;
    };
    // Index 2 is the first one past the end and 0xFFFFFFFF the largest possible; both must leave
    // the object as it was.
    const Case cases[] = {
        {"ref0", kPlaceholderIsTitle, u"Title", kTextTitle, 1, kPlaceholderMasterSlideNumber},
        {"ref1", 0, u"Body", kTextBody, 1, 0},
        {"ref2", 0, u"", 99, 0, 0},   // beyond the slide's two texts: ignored
        {"refmax", 0, u"", 99, 0, 0},
    };
    for (const Case &c : cases) {
        DrawObject object{};
        // A marker set beforehand: the two ignored references expect 99 back, which shows that
        // they did not write the type.
        object.textType = 99;
        w.At(c.tag);
        PARSER_PST_OUTLINE_TEXT_REF_ATOM(&object, w.proc);
        EXPECT_EQ(object.placeholderFlags & kPlaceholderIsTitle, c.titleFlag) << c.tag;
        EXPECT_EQ(Text(object.text), c.text) << c.tag;
        EXPECT_EQ(object.textType, c.textType) << c.tag;
        EXPECT_EQ(object.hasTextHeader, c.hasTextHeader) << c.tag;
        EXPECT_EQ(object.headerFooterKind, c.headerFooterKind) << c.tag;
        // True for ref0 alone, since only the title text has a slide number field. The count is
        // asserted before element 0 is read.
        if (c.headerFooterKind != 0) {
            ASSERT_EQ(object.headerFooters.count, 1) << c.tag;
            const HeaderFooter &field = LIST_Items<HeaderFooter>(object.headerFooters)[0];
            EXPECT_EQ(field.position, 2u);
            EXPECT_EQ(field.type, kRtSlideNumberMCAtom);
            // Equal pointers prove that the runs are shared and not copied. The borrowed mark has
            // to go with them, because the object is destroyed below while the slide still uses
            // the list.
            EXPECT_EQ(object.hyperlinks.items, links.items) << "the hyperlink runs are borrowed";
            EXPECT_EQ(object.hyperlinks.borrowed, 1);
        }
        // The tag is wrapped in a string so that the characters are compared and not two pointers.
        if (std::string(c.tag) == "ref1") {
            EXPECT_EQ(object.hasMasterTextProps, 1);
            EXPECT_EQ(object.styleAtomOffset, w.HeaderOffset("body-style"));
        }
        // The shape owns its copy of the text and not the hyperlink runs: destroying it
        // leaves the outline text whole (the sanitizer build sees a second release).
        DRAWUTIL_DestroyObject(&object, w.proc);
    }
    // Checked after all four objects are gone: the run and the title text must have outlived the
    // shape that used them.
    EXPECT_EQ(links.count, 1);
    EXPECT_EQ(Text(LIST_Items<OutlineTextEntry>(slide->outlineTexts)[0].text), u"Title");
}

// Looks the expected prompt up by number in the same word table, so the cases need not repeat any
// wording.
std::u16string Prompt(uint32_t number) {
    uint16_t buffer[kPromptCapacity] = {};
    UTGetWordString(number, buffer, kPromptCapacity, 0);
    return Text(STRING_Assign(buffer));
}

// Calls the placeholder handler directly on one record per case, with the earlier type already in
// the object, and checks everything derived from the id and that type together.
TEST(Placeholders, TheTypeIsResolvedAndActedOn) {
    struct Case {
        uint32_t before; // the type taken from the master placeholder, 0 for none
        uint8_t id;
        uint32_t type;
        uint32_t prompt; // 0: none
        uint32_t titleFlag;
        uint8_t headerFooterKind;
        uint8_t titleOrBody;
    };
    // The earlier type can outweigh the record's id. After a master title even a body id gives a
    // title; after a master body a centre title id gives a body, while 19 gives an object. With no
    // earlier type 25 stays 25, but after a master body it becomes a body. An earlier 5 is neither
    // master type, so the id decides.
    const Case cases[] = {
        {0, kPhTitle, kPlaceholderTitle, kPromptTitle, kPlaceholderIsTitle, 0, 1},
        {0, kPhCenterTitle, kPlaceholderCenterTitle, kPromptTitle, kPlaceholderIsTitle, 0, 1},
        {kPlaceholderMasterTitle, kPhBody, kPlaceholderTitle, kPromptTitle, kPlaceholderIsTitle, 0, 1},
        {kPlaceholderMasterBody, 19, kPlaceholderObject, kPromptObject, 0, 0, 0},
        {kPlaceholderMasterBody, kPhCenterTitle, kPlaceholderBody, kPromptBody, 0, 0, 1},
        {kPlaceholderMasterBody, kPhSubtitle, kPlaceholderSubtitle, kPromptSubtitle, 0, 0, 1},
        {kPlaceholderMasterBody, 24, kPlaceholderMedia, kPromptMedia, 0, 0, 0},
        {kPlaceholderMasterBody, 25, kPlaceholderBody, kPromptBody, 0, 0, 1},
        {0, kPhMasterTitle, kPlaceholderMasterTitle, 0, kPlaceholderIsTitle, 0, 0},
        {0, kPhMasterDate, kPlaceholderMasterDate, 0, 0, kPlaceholderMasterDate, 0},
        {0, kPhMasterFooter, kPlaceholderMasterFooter, 0, 0, kPlaceholderMasterFooter, 0},
        {0, 22, kPlaceholderClipArt, kPromptClipArt, 0, 0, 0},
        {0, 25, 25, 0, 0, 0, 0},
        {0, 255, 255, 0, 0, 0, 0},
        {5, kPhTitle, kPlaceholderTitle, kPromptTitle, kPlaceholderIsTitle, 0, 1},
    };
    std::vector<Record> records;
    // The tag carries the case's index, which is how the second loop finds the record belonging to
    // each case.
    for (size_t i = 0; i < std::size(cases); ++i)
        records.push_back(Placeholder(-1, cases[i].id, 2).Tag("ph" + std::to_string(i)));
    Presentation p;
    p.AddMainMaster();
    p.AddSlide(records);
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        DrawObject object{};
        object.placeholderType = c.before;
        w.At("ph" + std::to_string(i));
        PARSER_PST_OE_PLACEHOLDER(&object, w.proc);
        EXPECT_EQ(object.isPlaceholder, 1) << i;
        EXPECT_EQ(object.placeholderType, c.type) << i;
        EXPECT_EQ(Text(object.placeholderPrompt), c.prompt != 0 ? Prompt(c.prompt) : u"") << i;
        EXPECT_EQ(object.placeholderFlags & kPlaceholderIsTitle, c.titleFlag) << i;
        EXPECT_EQ(object.headerFooterKind, c.headerFooterKind) << i;
        EXPECT_EQ(object.placeholderIsTitleOrBody, c.titleOrBody) << i;
        // The handler must stop six bytes into the record's body in every case, even for id 255,
        // which has no prompt or flag.
        EXPECT_EQ(IODocumentTell(w.proc), w.built.At("ph" + std::to_string(i)).bodyOffset + 6) << i;
        DRAWUTIL_DestroyObject(&object, w.proc);
    }
}

TEST(Placeholders, ASlideShapeIsParsedWithItsPlaceholderRecord) {
    // Through the parse driver: a master's placeholders are marked as such, which is what lets
    // slide shapes find them.
    Drawing d(1);
    d.Add(PlaceholderShape({0, 0, 100, 100}, 0, kPhMasterTitle, {TextHeader(kTextTitle)}));
    d.Add(PlaceholderShape({0, 0, 100, 100}, 1, kPhMasterBody, {TextHeader(kTextBody)}));
    Presentation p;
    p.AddMainMaster({d.Build()});
    p.AddSlide();
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    const ListHeader &list = dzfx::MasterObjects(w.proc, 0);
    ASSERT_GE(list.count, 2);
    // Starts at zero so that a placeholder that was not found shows up as a wrong type below.
    uint32_t types[2] = {};
    int n = 0;
    // The list may hold objects that are not placeholders, so they are passed over. The limit on n
    // keeps a third placeholder from being written past the end of types.
    for (uint32_t i = 0; i < list.count && n < 2; ++i) {
        const DrawObject &o = LIST_Items<DrawObject>(list)[i];
        if (o.isPlaceholder != 0) types[n++] = o.placeholderType;
    }
    EXPECT_EQ(n, 2);
    EXPECT_EQ(types[0], kPlaceholderMasterTitle);
    EXPECT_EQ(types[1], kPlaceholderMasterBody);
}

// Arial comes in through the builder and the second font as a raw record; they must be declared as
// fonts 0 and 1, in that order.
TEST(Fonts, EachFontRecordDeclaresTheNextFont) {
    Presentation p;
    p.AddFont("Arial");
    // Forty characters are more than the declaration keeps: the trace below expects the name cut
    // to its first 30.
    const std::u16string longName(40, u'W');
    p.environmentRecords = {Record::Atom(4023).Utf16(longName).U32(0)};
    p.AddMainMaster();
    p.AddSlide();
    ptest::Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    // Only the font declarations are compared, so other calls made to the host by the stream
    // section do not matter here.
    EXPECT_EQ(o.Only("SoFontDeclare"),
              (Trace{FontDeclare(0, 1, "Arial", DZ_CHARSET_UNICODE),
                     FontDeclare(1, 1, std::string(30, 'W').c_str(), DZ_CHARSET_UNICODE)}));
    EXPECT_EQ(o.st().text.fontCount, 2u);
}

} // namespace
