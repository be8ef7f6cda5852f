// Decks with several masters: each master read into a record of its own, and every page shown
// with the background, shapes, colour scheme and text styles of the master its slide atom names.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "paint/paint.h"
#include "tests/presentation/harness.h"
#include "tests/support/masters.h"
#include "text/text.h"

namespace {

using namespace dzfx;
using ptest::Opened;

constexpr uint32_t kFirstMain = 0x80000001u;
constexpr uint32_t kSecondMain = 0x80000002u;
constexpr uint32_t kTitle = 0x80000003u;
constexpr uint32_t kMissing = 0x80001234u;

constexpr ColorSchemeColors kFirstScheme = {0x111111, 0x000001, 0x000002, 0x000003,
                                            0x000004, 0x000005, 0x000006, 0x000007};
constexpr ColorSchemeColors kSecondScheme = {0x222222, 0x000011, 0x000012, 0x000013,
                                             0x000014, 0x000015, 0x000016, 0x000017};

// A master's drawing: `shapes` rectangles and, when given, a background filled with a colour.
Record MasterDrawing(uint32_t drawingId, int shapes, std::optional<uint32_t> background) {
    Drawing d(drawingId);
    for (int i = 0; i < shapes; ++i) d.Add({.anchor = {100 * i, 0, 100 * i + 50, 50}});
    if (background) d.Background({.type = kShapeRectangle, .props = paint::SolidFill(*background)});
    return d.Build();
}

// Two main masters that differ in every respect (background, scheme, shapes, title size), a
// title master on the second one that holds only a shape of its own, and slides on each of
// them and on a master that does not exist.
Built TwoMainMasters() {
    Presentation p;
    p.AddFont("Arial");
    p.environmentRecords = {TextMasterStyle(kTextOther, 0, 18, 1)};
    p.AddMainMaster({MasterDrawing(1, 2, 0x0000FF), ColorScheme(kFirstScheme),
                     TextMasterStyle(kTextTitle, 0, 40, 1)},
                    {.slideId = kFirstMain});
    p.AddMainMaster({MasterDrawing(2, 3, kSchemeColour0), ColorScheme(kSecondScheme),
                     TextMasterStyle(kTextTitle, 0, 60, 1)},
                    {.slideId = kSecondMain});
    p.AddTitleMaster({MasterDrawing(3, 1, std::nullopt)}, {.slideId = kTitle, .masterId = kSecondMain});
    for (uint32_t master : {kFirstMain, kSecondMain, kTitle, kFirstMain, kMissing})
        p.AddSlide({}, {.masterId = master, .flags = kFollowMasterAll});
    return p.Build();
}

TEST(Masters, EveryPageShowsTheMasterItNames) {
    Opened o(TwoMainMasters());
    ASSERT_EQ(o.result, DZ_OK);
    struct Case {
        const char *what;
        int32_t current;        // PARSEUTIL_CurrentMaster
        int32_t masterShapes;   // master shapes drawn behind the page
        uint32_t background;    // the effective background's fill colour as stored
        uint32_t schemeColour0; // the page's scheme colour 0 as the host gets it
        uint32_t titleSize;     // the master title size
    } cases[] = {
        {"first main master", kCurrentMainMaster, 2, 0x0000FF, 0x111111, 40},
        {"second main master", kCurrentMainMaster, 3, kSchemeColour0, 0x222222, 60},
        {"title master: its own shape, the rest from the second main master", kCurrentTitleMaster, 1,
         kSchemeColour0, 0x222222, 60},
        {"first main master again", kCurrentMainMaster, 2, 0x0000FF, 0x111111, 40},
        // No master: no master shapes, the page's own scheme (none given: black), and the
        // background and text styles of the deck's first main master.
        {"a master that does not exist", kNoCurrentMaster, 0, 0x0000FF, 0x000000, 40},
    };
    for (const Case &c : cases) {
        VwStreamSection(o.storage.Root(), o.proc);
        const FilterState &st = o.st();
        EXPECT_EQ(PARSEUTIL_CurrentMaster(o.proc), c.current) << c.what;
        EXPECT_EQ(st.save.masterObjectsToDraw, c.masterShapes) << c.what;
        EXPECT_EQ(st.render.effectiveBackground.fillColor, c.background) << c.what;
        EXPECT_EQ(COLOR_EscherColorTranslate(kSchemeColour0, 0, o.proc), c.schemeColour0) << c.what;
        EXPECT_EQ(STYLE_GetFontStyle(kTextTitle, 0, o.proc).size, c.titleSize) << c.what;
        o.ReadToBreak();
    }
}

TEST(Masters, EachMasterKeepsItsOwnShapesAndStyles) {
    Opened o(TwoMainMasters());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    ASSERT_EQ(SLIDEUTIL_MasterCount(o.proc), 3u);
    struct Case {
        uint32_t id;
        uint32_t kind;
        uint16_t objects; // shapes, the background shape last
        uint32_t ownMaster;
    } cases[] = {
        {kFirstMain, kRtMainMaster, 3, 0},
        {kSecondMain, kRtMainMaster, 4, 0},
        {kTitle, kRtSlide, 1, kSecondMain},
    };
    for (const Case &c : cases) {
        const uint32_t index = MasterIndex(o.proc, c.id);
        ASSERT_NE(index, ~0u) << std::hex << c.id;
        EXPECT_EQ(MasterAt(o.proc, index).kind, c.kind) << std::hex << c.id;
        EXPECT_EQ(MasterAt(o.proc, index).ownMasterId, c.ownMaster) << std::hex << c.id;
        EXPECT_EQ(MasterObjects(o.proc, index).count, c.objects) << std::hex << c.id;
        const DrawObject &first = LIST_Items<DrawObject>(MasterObjects(o.proc, index))[0];
        EXPECT_EQ(first.ownerId, c.id) << "the walk puts a master's shapes into its own list";
    }
    // Each main master's table starts from the environment's styles, not from the master read
    // before it: the other text keeps the environment's size, the title its master's.
    const MasterStyleTable &first = MasterStyles(o.proc, MasterIndex(o.proc, kFirstMain));
    const MasterStyleTable &second = MasterStyles(o.proc, MasterIndex(o.proc, kSecondMain));
    EXPECT_EQ(first.fonts[kTextOther][0].size, 18u);
    EXPECT_EQ(second.fonts[kTextOther][0].size, 18u);
    EXPECT_EQ(first.fonts[kTextTitle][0].size, 40u);
    EXPECT_EQ(second.fonts[kTextTitle][0].size, 60u);
}

TEST(Masters, TitleMasterWithoutABackgroundTakesItsOwnMasters) {
    // A title master whose drawing has no background shape: its pages show its own master's
    // background, and every shape of its own.
    Presentation p;
    p.AddMainMaster({MasterDrawing(1, 0, 0x0000FF)}, {.slideId = kFirstMain});
    p.AddMainMaster({MasterDrawing(2, 0, 0x00FF00)}, {.slideId = kSecondMain});
    p.AddTitleMaster({MasterDrawing(3, 2, std::nullopt), ColorScheme(kFirstScheme)},
                     {.slideId = kTitle, .masterId = kSecondMain});
    p.AddSlide({}, {.masterId = kTitle, .flags = kFollowMasterAll});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(o.st().render.effectiveBackground.fillColor, 0x00FF00u);
    EXPECT_EQ(o.st().save.masterObjectsToDraw, 2);
    EXPECT_EQ(COLOR_EscherColorTranslate(kSchemeColour0, 0, o.proc), 0x111111u) << "its own scheme";
}

TEST(Masters, NotesMasterStaysOne) {
    // A second notes master takes the place of the first; the notes pages show the one read last.
    Presentation p;
    p.AddMainMaster();
    p.AddNotesMaster({ColorScheme(kFirstScheme)}, {.listed = true});
    p.AddNotesMaster({ColorScheme(kSecondScheme)}, {.listed = true});
    const Page slide = p.AddSlide();
    p.AddNotes({}, {.slide = slide.slideId});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    uint32_t notes = 0;
    for (uint32_t i = 0; i < SLIDEUTIL_MasterCount(o.proc); ++i)
        notes += MasterAt(o.proc, i).kind == kRtNotes ? 1 : 0;
    EXPECT_EQ(notes, 1u);
    const uint32_t index = MasterIndex(o.proc, SLIDEUTIL_NotesMasterId(o.proc));
    ASSERT_NE(index, ~0u);
    EXPECT_EQ(MasterSchemeOf(o.proc, index).colours[0], kSecondScheme[0]);
}

TEST(Masters, OneContainerNamedByManyPersistAtomsIsReadOnce) {
    // Persist atoms of many master ids all naming the same main master: one master, each
    // further one reported.
    Presentation p;
    const Page master = p.AddMainMaster({MasterDrawing(1, 1, 0x0000FF)}, {.slideId = kFirstMain});
    std::vector<Record> more;
    for (uint32_t i = 1; i <= 20; ++i) more.push_back(SlidePersistAtom(master.persistId, kFirstMain + 0x100 + i));
    p.documentTrailer = {SlideList(1, more)};
    p.AddSlide();
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(SLIDEUTIL_MasterCount(o.proc), 1u);
    EXPECT_EQ(o.rec.Only("SoReportError").size(), 20u);
}

TEST(Masters, SavedPositionOnAPageOfTheSecondMasterRestores) {
    // The save area names the page and its master id; the master is found again from them.
    Opened o(TwoMainMasters());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadSection();
    VwStreamSection(o.storage.Root(), o.proc); // the slide on the second main master
    VwStreamTell(o.storage.Root(), o.proc);
    SaveBlock saved{};
    VwGetData(&saved, o.proc);
    const uint32_t firstHandle = o.session.NextHandle();
    const Trace first = o.ReadToBreak();

    o.ReadSection(); // a page of another master in between
    VwSetData(&saved, o.proc);
    ASSERT_EQ(VwStreamSeek(o.storage.Root(), o.proc), 0);
    EXPECT_EQ(o.st().save.masterObjectsToDraw, 3);
    o.session.SetNextHandle(firstHandle);
    EXPECT_EQ(o.ReadToBreak(), first);

    // A save area whose group stack names a master past the list is refused.
    saved.activeGroupStack = kGroupStackMaster + SLIDEUTIL_MasterCount(o.proc);
    VwSetData(&saved, o.proc);
    EXPECT_EQ(VwStreamSeek(o.storage.Root(), o.proc), DZ_ERR_SEEK);
}

} // namespace
