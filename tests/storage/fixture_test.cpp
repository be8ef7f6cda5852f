// The fixture builder proves itself: record bytes, the persist directory and user-edit chain
// as the filter reads them, the Document container as the document walk sees it, compound
// files as libgsf lists and reads them, the in-memory storage and the fuzz input split.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <unistd.h>

#include "filter/filter_proc.h"
#include "presentation/presentation.h"
#include "tests/support/fixture.h"

namespace {

using namespace dzfx;

// --- records -----------------------------------------------------------------------------------

TEST(FixtureRecords, HeadersAndComputedLengths) {
    // Type 0x0FF0 with instance 255 fills both header words with the same bytes, since version 0
    // and instance 255 also pack to 0x0FF0 (instance << 4 | version). The container's version 15
    // and instance 1 pack to 0x001F.
    const Record tree = Record::Container(1000, 1)
                            .Add(Record::Atom(0x0FF0, 0, 255).U8(1).U16(0x0302).U32(0x07060504))
                            .Add(Record::Atom(1002));
    // The container's length of 23 counts its children with their headers: 8 + 7 for the first
    // atom and 8 + 0 for the empty one. Its own 8-byte header is not counted.
    const Bytes expected = {0x1F, 0x00, 0xE8, 0x03, 23, 0, 0, 0,                 // container, instance 1
                            0xF0, 0x0F, 0xF0, 0x0F, 7,    0, 0, 0, 1, 2, 3, 4, 5, 6, 7, // version 0, instance 255
                            0x00, 0x00, 0xEA, 0x03, 0,    0, 0, 0};              // empty atom
    EXPECT_EQ(tree.Serialize(), expected);
    EXPECT_EQ(tree.Size(), expected.size());
}

// Length() changes the number in the header and nothing else, so a test can build a record that
// claims more than it holds while the records around it stay well placed. Here the parent's 12 is
// 8 bytes of child header plus the 4 bytes of "ab"; the child's false length sits at 12 (8 + 4)
// and its body starts at 16.
TEST(FixtureRecords, AForcedLengthIsWrittenButTheBodyIsKept) {
    const Record tree = Record::Container(1000).Add(Record::Atom(4000).Utf16(u"ab").Length(0xFFFFFFF0));
    const Bytes b = tree.Serialize();
    ASSERT_EQ(b.size(), 8u + 8u + 4u);
    EXPECT_EQ(GetU32(b, 4), 12u) << "the parent counts the bytes written";
    EXPECT_EQ(GetU32(b, 12), 0xFFFFFFF0u);
    EXPECT_EQ(GetU16(b, 16), u'a');
}

TEST(FixtureRecords, TextFields) {
    // The UTF-8 input covers the conversion's cases: one byte (A), two bytes (U+00E9), four bytes
    // that need a surrogate pair (U+1F600, stored as D83D DE00) and a stray 0xFF, which becomes
    // U+FFFD. Text8 writes one byte per character, and Utf16Fixed cuts "abc" to its two units. No
    // terminator is written after the strings.
    const Bytes b = Record::Raw({})
                        .Utf16(std::string_view("A\xC3\xA9\xF0\x9F\x98\x80\xFF"))
                        .Text8("xy")
                        .Utf16Fixed(u"abc", 2)
                        .Body();
    const Bytes expected = {'A', 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0xFD, 0xFF, 'x', 'y', 'a', 0, 'b', 0};
    EXPECT_EQ(b, expected);
}

TEST(FixtureRecords, TagsTellWhereRecordsEndedUp) {
    StreamWriter w;
    // Three loose bytes come first so that placements are proved to count from the start of the
    // stream and not from the first record. The slide then lies at 3, its body at 11 and its end
    // at 43 (11 + 8 + 24).
    w.AppendBytes({9, 9, 9});
    w.Append(Record::Container(1006).Tag("slide").Add(Record::Atom(1007).Zeros(24).Tag("atom")));
    w.Append(Record::Atom(1002).Tag("end"));
    const Placed &slide = w.placements().At("slide");
    const Placed &atom = w.placements().At("atom");
    EXPECT_EQ(slide.offset, 3u);
    EXPECT_EQ(slide.bodyOffset, 11u);
    // A placement's size is the body alone, as in the record header: 32 is the atom's header and
    // its 24 bytes. The empty atom tagged "end" therefore has size 0, though it takes 8 bytes in
    // the stream.
    EXPECT_EQ(slide.size, 32u);
    EXPECT_EQ(atom.offset, 11u);
    EXPECT_EQ(atom.end(), slide.end());
    EXPECT_EQ(w.placements().At("end").offset, slide.end());
    EXPECT_EQ(w.placements().At("end").size, 0u);
}

// --- presentations, as the filter reads them ---------------------------------------------------

// A presentation opened by the filter over the in-memory storage.
struct Opened {
    // Declared first, so it is built before the open in the constructor body and outlives the
    // close in the destructor body, both of which use its root.
    MemoryStorage storage;
    FilterProc *proc = VwAllocProc();
    FilterInfoBlock info{};
    // Stays at -99 if the proc could not be allocated, so a test that asserts DZ_OK stops before
    // it touches a null proc.
    int32_t result = -99;

    // The file type handed to the filter follows the layout, because a dual-storage file keeps its
    // streams one storage deeper and the two must agree.
    explicit Opened(const Built &built, const Layout &layout = {}) : storage(Arrange(built, layout)) {
        if (proc != nullptr)
            result = VwStreamOpen(storage.Root(), layout.dualStorage ? DZ_FILETYPE_DUAL_PP95_97 : DZ_FILETYPE_PP97_98,
                                  nullptr, &info, proc);
    }
    // The stream is closed only after an open that succeeded, and before the proc is freed, since
    // the close works on that proc.
    ~Opened() {
        if (proc == nullptr) return;
        if (result == DZ_OK) VwStreamClose(storage.Root(), proc);
        VwFreeProc(proc);
    }
    // Where the filter believes an object lies, from the directory it built while opening. Tests
    // compare it with Built::ObjectOffset, which is the builder's own answer.
    uint32_t Directory(uint32_t id) { return SLIDEUTIL_PersistentDirectoryOffset(id, proc); }
};

// The record type is the second 16-bit word of the header, after version and instance, hence the
// offset of 2.
uint16_t TypeAt(const Bytes &stream, uint32_t offset) { return GetU16(stream, offset + 2); }

TEST(FixturePresentation, ThePersistDirectoryLocatesEveryObject) {
    Presentation p;
    const Page master = p.AddMainMaster({}, {.tag = "main"});
    const Page title = p.AddTitleMaster();
    const Page notesMaster = p.AddNotesMaster();
    const Page slide1 = p.AddSlide({}, {.tag = "slide-1"});
    const Page slide2 = p.AddSlide();
    const Page notes = p.AddNotes({}, {.slide = slide1.slideId});
    const uint32_t other = p.AddObject(Record::Container(4041).Add(Record::Atom(1007).Zeros(24)));
    const Built built = p.Build();
    const Bytes &doc = built.Document();

    // Persist id 1 belongs to the Document. The title master is expected as a slide container and
    // the notes master as a notes container, so the record type alone does not tell a master from
    // a page.
    const std::pair<uint32_t, uint16_t> objects[] = {
        {1, rt::kDocument}, {master.persistId, rt::kMainMaster}, {title.persistId, rt::kSlide},
        {notesMaster.persistId, rt::kNotes}, {slide1.persistId, rt::kSlide}, {slide2.persistId, rt::kSlide},
        {notes.persistId, rt::kNotes}, {other, 4041}};
    Opened opened(built);
    ASSERT_EQ(opened.result, DZ_OK);
    // Two checks per object: the builder's offset must land on a record of the right type, and the
    // filter must reach the same offset by reading the directory. The first keeps a shared wrong
    // answer from passing the second.
    for (const auto &[id, type] : objects) {
        const uint32_t offset = built.ObjectOffset(id);
        EXPECT_EQ(TypeAt(doc, offset), type) << "persist id " << id;
        EXPECT_EQ(opened.Directory(id), offset) << "persist id " << id;
    }
    EXPECT_EQ(built.ObjectOffset(1), 0u) << "the Document comes first";
    // The Current User stream holds the offset of the newest edit at byte 16, after the 8-byte
    // header and two longs. It is the filter's way into the edit chain.
    EXPECT_EQ(GetU32(built.Stream(kCurrentUserStream), 16), built.editOffsets.back());
    EXPECT_EQ(TypeAt(doc, built.editOffsets.back()), rt::kUserEditAtom);
    EXPECT_EQ(built.At("main").offset, built.ObjectOffset(master.persistId));
    // The slide learned its notes page; the other did not.
    EXPECT_EQ(GetU32(doc, built.At("slide-1").offset + 8 + 8 + 16), notes.slideId);
    // Slide ids are numbered separately from persist ids and by kind of page: slides and notes
    // pages both begin at kFirstSlideId, so a notes page can share its id with a slide, while
    // masters begin at kFirstMasterId.
    EXPECT_EQ(slide1.slideId, kFirstSlideId);
    EXPECT_EQ(slide2.slideId, kFirstSlideId + 1);
    EXPECT_EQ(notes.slideId, kFirstSlideId);
    EXPECT_EQ(master.slideId, kFirstMasterId);
}

TEST(FixturePresentation, TheDocumentWalkFindsTheSlidesNotesAndMasters) {
    Presentation p;
    const Page master = p.AddMainMaster();
    const Page title = p.AddTitleMaster();
    const Page slide = p.AddSlide({}, {.flags = 5});
    const Page notes = p.AddNotes({}, {.flags = 3, .slide = slide.slideId});
    const Built built = p.Build();

    Opened opened(built);
    ASSERT_EQ(opened.result, DZ_OK);
    // The open builds the persist directory; the slide table and the list of masters checked below
    // are read after this call, which needs a successful open before it.
    VwStreamSection(opened.storage.Root(), opened.proc);
    const FilterState &st = opened.proc->state;
    // Four pages were added but only the slide and the notes page are entries here; the two
    // masters go to their own list. The assertion also guards the indexing of entries below.
    ASSERT_EQ(st.presentation.slideTable.count, 2u);
    const auto *entries = LIST_Items<SlideTableEntry>(st.presentation.slideTable);
    const Bytes &doc = built.Document();
    // A notes page keeps only the master-objects flag of its NotesAtom, and the slide that
    // atom names.
    const std::pair<Page, uint32_t> pages[] = {{slide, 5}, {notes, kSlideFollowsMasterObjects}};
    EXPECT_EQ(entries[0].kind, rt::kSlide);
    EXPECT_EQ(entries[1].kind, rt::kNotes);
    EXPECT_EQ(entries[1].notesSlideId, slide.slideId);
    // The expected range is worked out from the stream itself: it starts at the record's header
    // and ends after 8 header bytes plus the length stored at start + 4.
    for (size_t i = 0; i < 2; ++i) {
        const auto &[page, flags] = pages[i];
        const uint32_t start = built.ObjectOffset(page.persistId);
        EXPECT_EQ(entries[i].startOffset, start) << i;
        EXPECT_EQ(entries[i].endOffset, start + 8 + GetU32(doc, start + 4)) << i;
        EXPECT_EQ(entries[i].slideId, page.slideId) << i;
        EXPECT_EQ(entries[i].slideFlags, flags) << i;
    }
    ASSERT_EQ(st.presentation.masters.count, 2);
    EXPECT_EQ(LIST_Items<MasterRecord>(st.presentation.masters)[0].id, master.slideId);
    EXPECT_EQ(LIST_Items<MasterRecord>(st.presentation.masters)[1].id, title.slideId);
}

TEST(FixturePresentation, ASecondEditOverridesAnObjectAndChainsToTheFirst) {
    Presentation p;
    p.AddMainMaster();
    const Page slide = p.AddSlide({}, {.tag = "old"});
    // The replacement carries its own tag, so its place can be told from that of the first
    // version, which remains in the stream.
    Record newer = Record::Container(rt::kSlide).Tag("new").Add(SlideAtom({.layout = kLayoutBlank}));
    p.AddEdit().Replace(slide.persistId, newer);
    const Built built = p.Build();
    const Bytes &doc = built.Document();

    ASSERT_EQ(built.editOffsets.size(), 2u);
    // In a user edit atom the previous edit's offset is at 16 and the directory's at 20, counted
    // from the header. The second edit names the first, and the first holds 0, which ends the
    // chain.
    EXPECT_EQ(GetU32(doc, built.editOffsets[1] + 16), built.editOffsets[0]);
    EXPECT_EQ(GetU32(doc, built.editOffsets[0] + 16), 0u);
    EXPECT_EQ(GetU32(doc, built.editOffsets[1] + 20), built.directoryOffsets[1]);
    EXPECT_EQ(built.currentEditOffset, built.editOffsets[1]);
    // ObjectOffset answers for the presentation as a whole, so the newest edit wins. objectsByEdit
    // keeps what a single edit wrote, and there the old version can still be found.
    EXPECT_EQ(built.ObjectOffset(slide.persistId), built.At("new").offset);
    EXPECT_EQ(built.objectsByEdit[0].at(slide.persistId), built.At("old").offset);
    EXPECT_GT(built.At("new").offset, built.editOffsets[0]) << "an edit appends to the stream";

    Opened opened(built);
    ASSERT_EQ(opened.result, DZ_OK);
    // The filter starts at the newest edit and must not let the older directory overwrite an id it
    // has already met.
    EXPECT_EQ(opened.Directory(slide.persistId), built.At("new").offset);
    EXPECT_EQ(opened.Directory(1), 0u) << "ids the newer edit does not name come from the older";
}

TEST(FixturePresentation, ALoopingChainIsWrittenAsAsked) {
    Presentation p;
    const Page slide = p.AddSlide();
    // Rewrite puts the slide into the second edit as well, so the two directories disagree about
    // its offset and the last check can tell which of them won.
    p.AddEdit().Rewrite(slide.persistId);
    p.FirstEdit().ChainTo(1); // the older edit points back at the newer one
    const Built built = p.Build();
    const Bytes &doc = built.Document();
    // Both links are checked in the bytes first, so that the open below is known to meet a real
    // cycle: edit 1 leads to edit 0 and back to edit 1.
    EXPECT_EQ(GetU32(doc, built.editOffsets[0] + 16), built.editOffsets[1]);
    EXPECT_EQ(GetU32(doc, built.editOffsets[1] + 16), built.editOffsets[0]);

    Opened opened(built); // the directory build must end
    ASSERT_EQ(opened.result, DZ_OK);
    // Ending is not enough: coming round to the newer edit again must leave the slide at the
    // offset that edit gave it.
    EXPECT_EQ(opened.Directory(slide.persistId), built.objectsByEdit[1].at(slide.persistId));
}

TEST(FixturePresentation, FieldsGivenAsTheyStand) {
    Presentation p;
    p.AddSlide();
    // Three consecutive ids are given one by one, and the builder joins them into a single
    // directory group. The offsets differ from one another, so a swapped or dropped entry would
    // show.
    p.FirstEdit().Entry(0x12, 0x1234).Entry(0x13, 0x1238).Entry(0x14, 0x123C);
    // None of these values leads to a real record. This test looks only at the bytes written and
    // does not open the result with the filter.
    p.AddEdit().PreviousOffset(0xDEAD).DirectoryOffset(0xBEEF).DirectoryBody({1, 2, 3, 4});
    p.currentUser.editOffset = 0x4242;
    const Built built = p.Build();
    const Bytes &doc = built.Document();

    // The first edit's directory: ids 1 and 2 as written, then the group 0x12..0x14.
    const uint32_t dir0 = built.directoryOffsets[0];
    // The length is one word for the group's head plus one per offset: 3 words for ids 1 and 2 and
    // 4 words for 0x12 to 0x14, 28 bytes in all.
    EXPECT_EQ(GetU32(doc, dir0 + 4), 4u * 3 + 4u * 4);
    // A group's head holds the first id in its low 20 bits and the number of offsets in the 12
    // bits above. Ids 1 and 2 give 1 | 2 << 20, their offsets follow at 12 and 16, and the next
    // group begins at 20.
    EXPECT_EQ(GetU32(doc, dir0 + 8), 1u | (2u << 20));
    EXPECT_EQ(GetU32(doc, dir0 + 20), 0x12u | (3u << 20));
    EXPECT_EQ(GetU32(doc, dir0 + 24), 0x1234u);
    EXPECT_EQ(GetU32(doc, dir0 + 32), 0x123Cu);
    // The seed is one more than the largest id in use, 0x14 here, so ids added by hand count as
    // well.
    EXPECT_EQ(GetU32(doc, built.editOffsets[0] + 28), 0x15u) << "persist id seed";

    // A directory body given as bytes replaces the computed groups, and the header's length
    // follows those 4 bytes.
    EXPECT_EQ(GetU32(doc, built.directoryOffsets[1] + 4), 4u);
    EXPECT_EQ(GetU32(doc, built.directoryOffsets[1] + 8), 0x04030201u);
    EXPECT_EQ(GetU32(doc, built.editOffsets[1] + 16), 0xDEADu);
    EXPECT_EQ(GetU32(doc, built.editOffsets[1] + 20), 0xBEEFu);
    EXPECT_EQ(GetU32(built.Stream(kCurrentUserStream), 16), 0x4242u);
}

TEST(FixturePresentation, TheDocumentContainerListsPagesAsPowerPointDoes) {
    Presentation p;
    p.AddFont("Arial");
    const Page master = p.AddMainMaster({}, {.tag = "m"});
    p.AddNotesMaster({}, {.tag = "nm"});
    const Page slide = p.AddSlide({}, {.outline = ShapeText(kTextTitle, "Hi"), .tag = "s"});
    const Page notes = p.AddNotes({}, {.slide = slide.slideId, .tag = "n"});
    const Built built = p.Build();
    const Bytes &doc = built.Document();

    const Placed &d = built.At("document");
    // The DocumentAtom must be the first child, and the end atom the last. The latter has no body,
    // so its header is the final 8 bytes of the container.
    EXPECT_EQ(TypeAt(doc, d.bodyOffset), rt::kDocumentAtom);
    EXPECT_EQ(TypeAt(doc, d.end() - 8), rt::kEndDocumentAtom);
    // Persist ids go out in the order pages are added: 1 is the Document, 2 the main master and 3
    // the notes master. The DocumentAtom refers to it at body offset 24.
    EXPECT_EQ(GetU32(doc, d.bodyOffset + 8 + 24), 3u) << "the DocumentAtom names the notes master";
    EXPECT_FALSE(built.places.Has("nm.persist")) << "the notes master is not listed";

    // Masters list (instance 1), slides (0), notes (2), in that order, each atom naming its page.
    const std::tuple<const char *, uint16_t, Page, uint32_t> lists[] = {
        {"m.persist", 1, master, 0}, {"s.persist", 0, slide, 1}, {"n.persist", 2, notes, 0}};
    // Carries the offset of the preceding list's atom, so that the loop proves the order masters,
    // slides, notes as well as the content.
    uint32_t previous = 0;
    for (const auto &[tag, instance, page, texts] : lists) {
        // The builder tags a page's entry in the lists with the page's own tag plus ".persist",
        // apart from the page container itself.
        const Placed &atom = built.At(tag);
        EXPECT_GT(atom.offset, previous) << tag;
        previous = atom.offset;
        EXPECT_EQ(TypeAt(doc, atom.offset), rt::kSlidePersistAtom);
        // Each of these lists has its page as the first child, so the 8 bytes before the atom are
        // the list's own header, and its instance tells which kind of page it holds.
        EXPECT_EQ(GetU16(doc, atom.offset - 8) >> 4, instance) << tag << ": the list's instance";
        EXPECT_EQ(TypeAt(doc, atom.offset - 8), rt::kSlideListWithText);
        EXPECT_EQ(GetU32(doc, atom.bodyOffset), page.persistId) << tag;
        // The body holds the persist id at 0, the number of outline texts at 8 and the slide id at
        // 12. Only the slide was given an outline, with one title, so it alone counts 1.
        EXPECT_EQ(GetU32(doc, atom.bodyOffset + 8), texts) << tag;
        EXPECT_EQ(GetU32(doc, atom.bodyOffset + 12), page.slideId) << tag;
    }
    EXPECT_EQ(TypeAt(doc, built.At("s.persist").end()), rt::kTextHeaderAtom) << "the outline follows its slide";
}

TEST(FixtureDrawing, ShapesAreNumberedAnchoredAndCountedByTheDrawingGroup) {
    Presentation p;
    p.AddMainMaster();
    Drawing d(3);
    d.Add({.type = kShapeRectangle, .anchor = {576, 288, 1152, 864},
           .props = {Prop::Simple(prop::kFillColor, 0xFF), Prop::Complex(0x0145, Bytes{1, 2, 3})}, .tag = "box"});
    // The group has two rectangles: anchor places it on the slide, while groupRect is the
    // coordinate space its children are anchored in. The second child is left at its defaults and
    // matters only for the numbering and the count.
    Shape group{.anchor = {0, 0, 100, 200}, .groupRect = dzfx::Bounds{10, 20, 30, 40}, .tag = "group"};
    group.children = {Shape{.type = kShapeEllipse, .anchor = {10, 20, 30, 40}, .tag = "child"}, Shape{}};
    d.Add(group);
    d.Background(Shape{.tag = "background"});
    p.AddSlide({d.Build()}, {.tag = "slide"});
    const Built built = p.Build();
    const Bytes &doc = built.Document();
    // Drawing n takes its shape ids from n << 10, so drawing 3 starts at 3072. The patriarch has
    // that id itself, then come the box (+1), the group (+2), its children (+3, +4) and the
    // background (+5).
    const uint32_t base = 3 << 10;

    // The drawing: FDG first (6 shapes: patriarch, box, group, two children, background).
    const uint32_t fdg = built.At("slide").bodyOffset + 8 + 24 + 8 + 8;
    // The offset above skips the slide's atom (8 + 24) and the headers of two nested containers.
    // The assertion stops the test if that path no longer holds, as the reads below would then
    // mean nothing.
    ASSERT_EQ(TypeAt(doc, fdg), rt::kFdg);
    EXPECT_EQ(GetU16(doc, fdg) >> 4, 3u);
    EXPECT_EQ(GetU32(doc, fdg + 8), 6u);
    EXPECT_EQ(GetU32(doc, fdg + 12), base + 5);

    // The box: FSP, OPT with its complex data after the fixed part, the 16-bit client anchor.
    const uint32_t box = built.At("box").bodyOffset;
    // In a shape record the instance is the shape type; the body is the shape id followed by the
    // flags. The record takes 16 bytes, which is why the property table starts at box + 16.
    EXPECT_EQ(GetU16(doc, box) >> 4, kShapeRectangle);
    EXPECT_EQ(GetU32(doc, box + 8), base + 1);
    EXPECT_EQ(GetU32(doc, box + 12), kFspHaveAnchor | kFspHaveSpt);
    const uint32_t opt = box + 16;
    EXPECT_EQ(GetU16(doc, opt), 0x0023u) << "version 3, two properties";
    // An entry is 6 bytes, a 16-bit id and a 32-bit value. Two entries make 12, and the 3 bytes of
    // complex data are included in the length.
    EXPECT_EQ(GetU32(doc, opt + 4), 12u + 3u);
    // The second entry starts at 8 + 6. The top bit of its id marks a complex property (0x0145
    // becomes 0x8145), and its value is then the byte count of the data placed after all the
    // entries, at 8 + 12.
    EXPECT_EQ(GetU16(doc, opt + 14), 0x8145u);
    EXPECT_EQ(GetU32(doc, opt + 16), 3u);
    EXPECT_EQ(doc[opt + 20], 1);
    const uint32_t anchor = opt + 23;
    EXPECT_EQ(TypeAt(doc, anchor), rt::kClientAnchor);
    EXPECT_EQ(GetU32(doc, anchor + 8), 288u | (576u << 16)) << "top, then left";

    // The group: its first shape holds the group rectangle; children are anchored in it.
    const uint32_t group0 = built.At("group").bodyOffset;
    // The tag marks the group's container. Its first child is a shape container holding the group
    // rectangle (header at +8, left edge at +16) and then the shape record, whose body at +40 puts
    // the flags at +44.
    EXPECT_EQ(TypeAt(doc, built.At("group").offset), rt::kSpgrContainer);
    EXPECT_EQ(TypeAt(doc, group0 + 8), rt::kFspgr);
    EXPECT_EQ(GetU32(doc, group0 + 16), 10u);
    EXPECT_EQ(GetU32(doc, group0 + 44), kFspGroup | kFspHaveAnchor);
    const uint32_t child = built.At("child").bodyOffset;
    // The ids run depth first: the child follows its group (+2) and comes before whatever is added
    // to the drawing later.
    EXPECT_EQ(GetU32(doc, child + 8), base + 3);
    EXPECT_EQ(GetU32(doc, child + 12), kFspHaveAnchor | kFspHaveSpt | kFspChild);
    // This child has no properties, so no property table is written and the anchor directly
    // follows the 16-byte shape record. Its four 32-bit values are left, top, right and bottom,
    // the last at 8 + 12.
    EXPECT_EQ(TypeAt(doc, child + 16), rt::kChildAnchor);
    EXPECT_EQ(GetU32(doc, child + 16 + 8 + 12), 40u);
    EXPECT_EQ(GetU32(doc, built.At("background").bodyOffset + 12), kFspBackground | kFspHaveSpt);

    // The document's drawing group accounts for the drawing.
    uint32_t fdgg = 0;
    for (uint32_t at = built.At("document").bodyOffset; at + 8 < doc.size() && fdgg == 0; ++at)
        if (TypeAt(doc, at) == rt::kFdgg && GetU16(doc, at) == 0) fdgg = at;
    // Zero serves as "not found" in the byte-by-byte search above. It cannot be a hit, because the
    // search begins in the Document's body, past its header.
    ASSERT_NE(fdgg, 0u);
    // The largest id is that of the background, 3072 + 5, so the value is 3078.
    EXPECT_EQ(GetU32(doc, fdgg + 8), base + 6) << "largest shape id + 1";
    EXPECT_EQ(GetU32(doc, fdgg + 12), 4u) << "clusters + 1";
    EXPECT_EQ(GetU32(doc, fdgg + 16), 6u);
    EXPECT_EQ(GetU32(doc, fdgg + 20), 1u);
    // Clusters are 8 bytes each, owner first, starting at 24. A cluster spans 1024 ids and the
    // first one stored covers ids from 1024, so the ids of drawing 3 fall in the third, at 24 +
    // 16.
    EXPECT_EQ(GetU32(doc, fdgg + 24 + 16), 3u) << "the third cluster is drawing 3's";
}

// --- compound files ----------------------------------------------------------------------------

std::string TempPath(const std::string &name) {
    // The process id keeps test processes that run at the same time from writing to one another's
    // files.
    return ::testing::TempDir() + "dzfx_" + std::to_string(getpid()) + "_" + name;
}

// Runs a shell command and returns what it wrote to standard output. The status is that of pclose,
// which waits for the command to end, or -1 if the command could not be started; 0 means it
// succeeded.
std::string RunCommand(const std::string &command, int *status) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return out;
    }
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

// A presentation with every optional stream filled. Compound files keep streams under 4096 bytes
// in a separate small-block area, so the 5000 bytes of pictures and the small summaries exercise
// both kinds of storage.
Built FullDeck() {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    p.pictures = Bytes(5000, 0x5A); // large enough for the big-block stream area
    p.summary = props::SummaryStream("Title", "Author");
    p.docSummary = props::Stream().Add(props::Section(props::kDocSummaryInformation).CodePage(1252)).Build();
    return p.Build();
}

TEST(FixtureCompoundFile, GsfListsTheStreamsWeWrote) {
    const Built built = FullDeck();
    // The listing comes from libgsf's own tool, which gives a reading of the file independent of
    // this code. Without gsf on the path the shell reports failure and the status check fails.
    const struct {
        const char *file;
        Layout layout;
        std::string prefix; // of the stream paths in the listing
        std::vector<std::string> names;
    } cases[] = {
        {"root.ppt", {}, "", {kCurrentUserStream, kPicturesStream, kSummaryStream, kDocSummaryStream}},
        {"dual.ppt", {.dualStorage = true, .encryptedSummary = true}, "PP97_DUALSTORAGE/",
         {kCurrentUserStream, kPicturesStream, kEncryptedSummaryStream, kSummaryStream}},
    };
    for (const auto &c : cases) {
        const std::string path = TempPath(c.file);
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(built, c.layout), path, &error)) << error;
        int status = 0;
        const std::string listing = RunCommand("gsf list '" + path + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << listing;
        // The search text has a space before the path and a line end after it, so a name matches
        // only as a whole path: a stream left in the root does not pass for one inside the dual
        // storage.
        for (const std::string &name : c.names)
            EXPECT_NE(listing.find(" " + c.prefix + name + "\n"), std::string::npos) << name << " in\n" << listing;
        // The sizes are those of the streams written.
        const std::string document = std::to_string(built.Document().size()) + " " + c.prefix + "PowerPoint Document\n";
        // The line is matched from the size onward, so a document stream that was cut short or
        // padded fails here even though its name is listed.
        EXPECT_NE(listing.find(document), std::string::npos) << listing;
        std::remove(path.c_str());
    }
}

TEST(FixtureCompoundFile, ReadsBackAsWrittenAndOpensThroughTheFilter) {
    const Built built = FullDeck();
    for (const Layout &layout : {Layout{}, Layout{.dualStorage = true}}) {
        const std::string path = TempPath("back.ppt");
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(built, layout), path, &error)) << error;
        Storage back;
        ASSERT_TRUE(ReadCompoundFile(path, &back, &error)) << error;
        // The file can go at once, since everything below works on the streams already read into
        // back.
        std::remove(path.c_str());

        // In the dual layout the streams lie in a storage of their own, and the root is not where
        // to look for them.
        const Storage *home = layout.dualStorage ? back.FindStorage(kDualStorage) : &back;
        ASSERT_NE(home, nullptr);
        for (const auto &[name, bytes] : built.streams) {
            const Bytes *read = home->FindStream(name);
            ASSERT_NE(read, nullptr) << name;
            EXPECT_EQ(*read, bytes) << name;
        }

        // The filter is run on what was read back and not on the streams that were built, so the
        // open also proves that nothing it needs was lost on the way through the file.
        MemoryStorage storage(back);
        FilterProc *proc = VwAllocProc();
        FilterInfoBlock info{};
        const uint16_t type = layout.dualStorage ? DZ_FILETYPE_DUAL_PP95_97 : DZ_FILETYPE_PP97_98;
        EXPECT_EQ(VwStreamOpen(storage.Root(), type, nullptr, &info, proc), DZ_OK);
        VwStreamClose(storage.Root(), proc);
        VwFreeProc(proc);
        // Checked after the close and the freeing of the proc, by when the filter must have given
        // back every handle it opened, none of them twice.
        EXPECT_TRUE(storage.EveryHandleClosedOnce()) << storage.Report();
    }
}

TEST(FixtureCompoundFile, InMemoryMatchesTheFileAndStreamsCanBeLeftOut) {
    const Built built = FullDeck();
    const Bytes file = CompoundFileBytes(Arrange(built, {.omit = {kPicturesStream, kSummaryStream}}));
    ASSERT_FALSE(file.empty());
    // The file begins with the bytes D0 CF 11 E0, which read as a little-endian long give this
    // value.
    EXPECT_EQ(GetU32(file, 0), 0xE011CFD0u) << "compound file signature";
    Storage back;
    std::string error;
    ASSERT_TRUE(ReadCompoundFile(file, &back, &error)) << error;
    EXPECT_NE(back.FindStream(kDocumentStream), nullptr);
    EXPECT_NE(back.FindStream(kDocSummaryStream), nullptr);
    EXPECT_EQ(back.FindStream(kPicturesStream), nullptr);
    EXPECT_EQ(back.FindStream(kSummaryStream), nullptr);
    // Bytes without the signature must be refused with a false return, though there are more of
    // them than the 512 of a compound file's header.
    EXPECT_FALSE(ReadCompoundFile(Bytes(600, 0), &back, &error));
}

// --- the in-memory storage ---------------------------------------------------------------------

TEST(FixtureMemoryStorage, BehavesLikeACompoundFileStream) {
    MemoryStorage storage(StreamSet{{"s", Bytes{1, 2, 3, 4, 5}}});
    HostFile *root = storage.Root();
    HostOpenRequest request{};
    request.parent = root;
    std::snprintf(request.name, sizeof request.name, "missing");
    HostFile *s = nullptr;
    EXPECT_NE(root->open(&s, DZ_OPEN_STREAM, &request, 1), 0);
    // The stream was stored as "s" and is asked for as "S", because compound file names are
    // compared without regard to case.
    std::snprintf(request.name, sizeof request.name, "S");
    EXPECT_NE(root->open(&s, DZ_OPEN_STORAGE, &request, 1), 0) << "a stream is no storage";
    ASSERT_EQ(root->open(&s, DZ_OPEN_STREAM, &request, 1), 0);
    ASSERT_NE(s, nullptr);

    uint8_t buffer[8] = {};
    uint32_t got = 0, position = 0;
    // Two bytes before the end of five is position 3, so the read of 8 succeeds with a short count
    // of 2, and the first byte is 4. Callers have to go by the count, not by the return value.
    EXPECT_EQ(s->seek(s, DZ_SEEK_END, -2), 0);
    EXPECT_EQ(s->read(s, buffer, 8, &got), 0);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(s->read(s, buffer, 8, &got), 0);
    EXPECT_EQ(got, 0u) << "at the end a read delivers nothing";
    // A refused seek leaves the position alone: after both failures tell still reports 5, where
    // the reads ended. Position 5 itself, the end, would be allowed.
    EXPECT_NE(s->seek(s, DZ_SEEK_SET, 6), 0) << "no position past the end";
    EXPECT_NE(s->seek(s, DZ_SEEK_SET, -1), 0);
    EXPECT_EQ(s->tell(s, &position), 0);
    EXPECT_EQ(position, 5u);
    EXPECT_EQ(s->query(s, DZ_QUERY_IS_STREAM, 0), 0);

    // The parent points at plain bytes and not at a handle, so the storage has to recognise its
    // handles by address before it uses one.
    HostOpenRequest stranger{};
    stranger.parent = reinterpret_cast<HostFile *>(buffer);
    HostFile *none = nullptr;
    EXPECT_NE(root->open(&none, DZ_OPEN_STREAM, &stranger, 1), 0) << "an unknown parent is refused";

    // Only the one open that succeeded counts; neither the root nor the refused requests do.
    EXPECT_EQ(storage.OpenHandles(), 1);
    EXPECT_EQ(s->close(s), 0);
    // A deliberate call on a closed handle. It must be counted and not crash, so closing a handle
    // may not release the memory it lives in.
    s->tell(s, &position);
    EXPECT_EQ(storage.UsesAfterClose(), 1);
    // The counts include calls that failed: the missing stream, the wrong kind and the good open
    // make 3, and two of the 3 seeks were refused. The request with the unknown parent is not
    // among the opens, while the tell after the close is among the tells.
    EXPECT_EQ(storage.calls().open, 3);
    EXPECT_EQ(storage.calls().read, 2);
    EXPECT_EQ(storage.calls().seek, 3);
    EXPECT_EQ(storage.calls().tell, 2);
    EXPECT_EQ(storage.calls().close, 1);
    EXPECT_EQ(storage.OpenedNames(), std::vector<std::string>{"S"}) << "names compare without case";
    EXPECT_TRUE(storage.EveryHandleClosedOnce());
}

TEST(FixtureFuzzInput, SplitsIntoTheFiveStreamsAndJoinsBack) {
    // The summary is present but empty, which is a different input from a stream that is absent:
    // it has to come back with no bytes, and Pictures must not come back at all.
    StreamSet streams = {{kDocumentStream, Bytes{1, 2, 3}}, {kCurrentUserStream, Bytes(20, 7)},
                         {kSummaryStream, Bytes{}}};
    const Bytes input = JoinFuzzInput(streams);
    EXPECT_EQ(SplitFuzzInput(input.data(), input.size()), streams) << "Pictures left out, the rest kept";

    // A length past the end is cut to what remains; an input that ends early leaves the rest out.
    const Bytes cut = {200, 0, 0, 0, 1, 2, 3};
    // The first four bytes are a little-endian length of 200, but only three bytes follow, so the
    // document stream gets those three and no other stream is made.
    const StreamSet split = SplitFuzzInput(cut.data(), cut.size());
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(split[0].first, kDocumentStream);
    EXPECT_EQ(split[0].second, (Bytes{1, 2, 3}));
    // An input of no bytes gives no streams at all, and the null pointer is acceptable because its
    // size is 0.
    EXPECT_TRUE(SplitFuzzInput(nullptr, 0).empty());
}

} // namespace
