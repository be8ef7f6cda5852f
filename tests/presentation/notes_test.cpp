// Notes pages: their size from the document atom, the slide each belongs to, the notes master
// the document atom names, and the slide number a notes page shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/paint.h"
#include "tests/presentation/harness.h"
#include "text/text.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ptest::Opened;

// The section header of a page of the given size, in master units, with a white background.
std::string PageHeader(int32_t right, int32_t bottom) {
    SoVectorSectionHeader header{};
    header.size = sizeof header;
    header.right = right;
    header.bottom = bottom;
    header.unitsX = header.unitsY = 576;
    header.flags = 16;
    header.brushColour = 0xFFFFFF;
    return VectorHeader(header);
}

// The lines of each section, from its SoSectionKind to its break.
std::vector<Trace> Sections(const Trace &trace) {
    std::vector<Trace> sections;
    for (const std::string &line : trace.lines) {
        if (line.find("\"fn\":\"SoSectionKind\"") != std::string::npos) sections.emplace_back();
        if (!sections.empty()) sections.back().lines.push_back(line);
    }
    return sections;
}

bool Has(const Trace &t, const std::string &text) {
    for (const std::string &line : t.lines)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// A brush of a solid colour, as the trace shows it.
std::string SolidBrush(uint32_t colour) {
    return "\"code\":258,\"p\":[0," + std::to_string(colour) + ",0]";
}

TEST(NotesPages, TheSectionHeaderGivesTheNotesSize) {
    const struct {
        const char *name;
        int32_t notesWidth, notesHeight;
        int32_t wantWidth, wantHeight;
        bool reported;
    } cases[] = {
        {"portrait notes", 4320, 5760, 4320, 5760, false},
        {"a size of its own", 4183, 6239, 4183, 6239, false},
        {"no size: the 7.5 x 10 inch page", 0, 0, kDefaultNotesWidth, kDefaultNotesHeight, true},
        {"a negative height", 4320, -5, kDefaultNotesWidth, kDefaultNotesHeight, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.document.notesWidth = c.notesWidth;
        p.document.notesHeight = c.notesHeight;
        p.AddMainMaster();
        const Page slide = p.AddSlide();
        p.AddNotes({}, {.slide = slide.slideId});
        Opened o(p.Build());
        ASSERT_EQ(o.result, DZ_OK);
        ASSERT_EQ(o.ReadAll(), 2);
        // The slide keeps the slide size; the notes page has the notes size.
        EXPECT_EQ(o.Only("SoVectorHeader"), (Trace{PageHeader(5760, 4320), PageHeader(c.wantWidth, c.wantHeight)}));
        EXPECT_EQ(!o.Only("SoReportError").empty(), c.reported);
    }
}

TEST(NotesPages, EachNotesPageNamesItsSlide) {
    // Three slides; notes of the second, of the third, and of a slide the deck does not hold.
    Presentation p;
    p.AddMainMaster();
    Page slides[3];
    for (Page &s : slides) s = p.AddSlide();
    p.AddNotes({}, {.slide = slides[1].slideId});
    p.AddNotes({}, {.slide = slides[2].slideId});
    p.AddNotes({}, {.slide = 0x4321});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    ASSERT_EQ(o.ReadAll(), 6);
    EXPECT_EQ(o.Only("SoTag"),
              Cat({NotesSlideTag(1, 2), {TagOpen(DZ_TAG_NOTES_PAGE, 0), TagClose(DZ_TAG_NOTES_PAGE, -1)},
                   NotesSlideTag(2, 3), {TagOpen(DZ_TAG_NOTES_PAGE, 0), TagClose(DZ_TAG_NOTES_PAGE, -1)},
                   NotesSlideTag(DZ_NO_SLIDE, 0), {TagOpen(DZ_TAG_NOTES_PAGE, 0), TagClose(DZ_TAG_NOTES_PAGE, -1)}}));
}

// The notes master that only the document atom names: its shapes show on the notes pages that
// follow its objects (their background stays their own), and the slides still show their own
// master's.
TEST(NotesPages, TheNotesMasterOfTheDocumentAtomDrawsOnNotesPages) {
    constexpr uint32_t kMainShape = 0x0000C0, kNotesShape = 0x00C000, kNotesBackground = 0xC0C0C0;
    Presentation p;
    Drawing main(1);
    main.Add({.anchor = {0, 0, 500, 500}, .props = paint::SolidFill(kMainShape)});
    main.Background({.type = kShapeRectangle, .props = paint::SolidFill(0xFFFFFF)});
    p.AddMainMaster({main.Build()});
    Drawing notesMaster(2);
    notesMaster.Add({.anchor = {100, 5000, 4000, 5200}, .props = paint::SolidFill(kNotesShape)});
    notesMaster.Background({.type = kShapeRectangle, .props = paint::SolidFill(kNotesBackground)});
    p.AddNotesMaster({notesMaster.Build()});
    const Page slide = p.AddSlide();
    p.AddNotes({}, {.slide = slide.slideId});                // follows the notes master's objects
    p.AddNotes({}, {.flags = 0, .slide = slide.slideId});    // follows nothing of it
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    ASSERT_EQ(o.ReadAll(), 3);
    const std::vector<Trace> sections = Sections(o.rec.trace);
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_TRUE(Has(sections[0], SolidBrush(kMainShape))) << "the slide shows its master's shape";
    EXPECT_FALSE(Has(sections[0], SolidBrush(kNotesShape)));
    EXPECT_TRUE(Has(sections[1], SolidBrush(kNotesShape)));
    EXPECT_FALSE(Has(sections[1], SolidBrush(kNotesBackground)));
    EXPECT_FALSE(Has(sections[1], SolidBrush(kMainShape)));
    EXPECT_FALSE(Has(sections[2], SolidBrush(kNotesShape)));
    EXPECT_FALSE(Has(sections[2], SolidBrush(kNotesBackground)));
}

TEST(NotesPages, TheSlideImageNamesTheSlideAndItsFrame) {
    Presentation p;
    p.AddMainMaster();
    const Page first = p.AddSlide();
    p.AddSlide();
    Drawing notes(3);
    notes.Add(PlaceholderShape({720, 480, 3600, 2640}, 0, kPhNotesSlideImage, {}));
    // Another placeholder of the notes page is no slide image.
    notes.Add(PlaceholderShape({576, 3000, 3744, 5000}, 1, kPhNotesBody, {}));
    p.AddNotes({notes.Build()}, {.slide = first.slideId});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    ASSERT_EQ(o.ReadAll(), 3);
    const Trace tags = o.Only("SoTag");
    const std::string image = "{\"rt\":49,\"fn\":\"SoTagOpen\",\"a\":[" + std::to_string(DZ_TAG_SLIDE_IMAGE) +
                              ",1],\"p\":[720,480,3600,2640,0,1]}";
    EXPECT_EQ(tags, Cat({NotesSlideTag(0, 1),
                         {TagOpen(DZ_TAG_NOTES_PAGE, 0), image, TagClose(DZ_TAG_SLIDE_IMAGE, 0),
                          TagClose(DZ_TAG_NOTES_PAGE, -1)}}));
}

TEST(NotesPages, ANotesPageShowsTheNumberOfItsSlide) {
    Presentation p;
    p.AddMainMaster();
    Page slides[3];
    for (Page &s : slides) s = p.AddSlide();
    p.AddNotes({}, {.slide = slides[1].slideId});
    p.AddNotes({}, {.slide = 0x4321});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    const struct {
        uint32_t index;
        uint32_t kind;
        std::u16string shows;
    } cases[] = {
        {1, kRtSlide, u"2"},        // a slide: its own place
        {3, kRtNotes, u"2"},        // the notes of slide 2
        {4, kRtNotes, u"2"},        // notes of no slide: its place among the notes pages
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        o.st().save.currentSlideIndex = c.index;
        o.st().save.pageKind = c.kind;
        const size_t mark = o.rec.size();
        DrawObject object{};
        object.headerFooterKind = kPlaceholderMasterSlideNumber;
        HF_Display(&object, 0, o.proc);
        EXPECT_EQ(o.rec.trace.Slice(mark, o.rec.size()), Cat({Chars(c.shows), {Special(DZ_SPECIAL_FIELD_END)}}));
    }
}

} // namespace
