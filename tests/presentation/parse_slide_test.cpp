// The slide parse driver: one poll per record, shapes finalised when the stream passes their
// container, the text atoms it reads itself, and masters parsed to the end whatever the host
// answers.
#include <gtest/gtest.h>

#include "tests/presentation/harness.h"
#include "text/text.h"
#include "tests/support/masters.h"

namespace {

using namespace dzfx;
using ptest::Opened;
using ptest::Trace;
using namespace dzfx::lines;

// The records a flat walk of a container visits (containers entered, atoms skipped), the
// container itself first.
int RecordsIn(const Bytes &stream, uint32_t containerOffset) {
    const uint32_t end = containerOffset + 8 + GetU32(stream, containerOffset + 4);
    int count = 1;
    for (uint32_t pos = containerOffset + 8; pos < end; ++count) {
        const bool container = (GetU16(stream, pos) & 0xF) == 0xF;
        pos += 8 + (container ? 0 : GetU32(stream, pos + 4));
    }
    return count;
}

std::u16string Text(const STRING &s) { return std::u16string(s.text, s.text + s.length); }

TEST(ParseSlide, APageWithoutShapesIsPolledOncePerRecord) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide({ColorScheme(), Record::Atom(1234).U32(7), Record::Container(1235).Add(Record::Atom(1236))},
               {.tag = "page"});
    const Built built = p.Build();
    Opened o(built);
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    const uint64_t before = o.rec.polls;
    VwStreamRead(o.storage.Root(), o.proc);
    EXPECT_EQ(o.rec.polls - before, static_cast<uint64_t>(RecordsIn(built.Document(), built.At("page").offset)));
    EXPECT_EQ(o.rec.trace.Last(), Trace{Break(DZ_BREAK_LAST_SECTION)});
}

// A main master whose content records are given as they stand.
Built MasterWith(std::vector<Record> content) {
    Presentation p;
    p.AddMainMaster(std::move(content), {.tag = "master"});
    p.AddSlide();
    return p.Build();
}

TEST(ParseSlide, AShapeContainerThatEndsThePageIsFinalisedInTheSameStep) {
    // A master record that never met a shape record is dropped again when it is finalised; it
    // is dropped here only if the shape is finalised before the walk of the page ends.
    Opened o(MasterWith({Record::Container(0xF004).Add(ClientAnchor({0, 0, 10, 10}))}));
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(dzfx::MasterObjects(o.proc, 0).count, 0);

    Opened kept(MasterWith({Record::Container(0xF004).Add(Fsp(kShapeRectangle, 1025, 0))}));
    VwStreamSection(kept.storage.Root(), kept.proc);
    EXPECT_EQ(dzfx::MasterObjects(kept.proc, 0).count, 1);
}

TEST(ParseSlide, TextAtomsOfAShape) {
    Bytes drawing;
    const Built built = MasterWith({Record::Container(0xF004)
                                        .Add(Fsp(kShapeRectangle, 1025, 0))
                                        .Add(TextHeader(4))
                                        .Add(TextChars(u"abc"))
                                        .Add(TextBytes("Hello"))
                                        .Add(StyleTextProp(5))
                                        .Add(Record::Atom(4002).U32(0).Tag("master-style"))
                                        .Add(Record::Atom(4006).U32(0).Tag("ruler"))});
    Opened o(built);
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    ASSERT_EQ(dzfx::MasterObjects(o.proc, 0).count, 1);
    const DrawObject &shape = LIST_Items<DrawObject>(dzfx::MasterObjects(o.proc, 0))[0];
    EXPECT_EQ(Text(shape.text), u"Hello") << "the later text atom replaces the earlier one";
    EXPECT_EQ(shape.hasText, 1);
    EXPECT_EQ(shape.textType, 4u);
    EXPECT_EQ(shape.hasTextHeader, 1);
    EXPECT_EQ(shape.styleAtomOffset, built.At("master-style").offset) << "the later style record";
    EXPECT_EQ(shape.hasMasterTextProps, 1);
    EXPECT_EQ(shape.rulerAtomOffset, built.At("ruler").offset);
}

TEST(ParseSlide, AMasterIsParsedToTheEndWhateverThePollsAnswer) {
    const Built built = MasterWith({Record::Container(0xF004).Add(Fsp(kShapeRectangle, 1025, 0)),
                                    Record::Container(0xF004).Add(Fsp(kShapeEllipse, 1026, 0))});
    Opened o(built);
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    ASSERT_EQ(dzfx::MasterObjects(o.proc, 0).count, 2);

    // Parse the master's body once more with every poll answered 1 and the poll flag off.
    o.answer = [](uint64_t) { return 1; };
    const uint64_t before = o.rec.polls;
    FilterState &st = o.st();
    st.save.currentSlideIndex = dzfx::MasterAt(o.proc, 0).id;
    IODocumentSeek(built.At("master").offset, o.proc);
    EXPECT_EQ(PARSER_ParseSlide(dzfx::MasterAt(o.proc, 0).id, 0, o.proc), 1);
    EXPECT_EQ(o.rec.polls - before, static_cast<uint64_t>(RecordsIn(built.Document(), built.At("master").offset)));
    EXPECT_EQ(dzfx::MasterObjects(o.proc, 0).count, 4);
}

TEST(ParseSlide, AShapeLeftOpenWhenAPollStopsIsReleased) {
    // Under the sanitizer build a leak of the interrupted shape's text fails this test.
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.textbox = ShapeText(4, "interrupted")});
    p.AddSlide({d.Build()});
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.answer = [](uint64_t) { return 1; };
    VwStreamSection(o.storage.Root(), o.proc);
    o.ReadToBreak(1000);
    EXPECT_EQ(o.rec.trace.Last(), Trace{Break(DZ_BREAK_LAST_SECTION)});
}

TEST(ParseSlide, AShapeStoppedByAPollIsContinuedByTheNextRead) {
    // Groups nested 57 deep: each group's anchor pushes it, and the pushes past the stack's
    // slots are reported. A read stopped by every poll must see every anchor as well.
    Shape inner{.anchor = {0, 0, 10, 10}};
    for (int depth = 0; depth < 57; ++depth) {
        Shape group{.anchor = {0, 0, 100, 100}};
        group.children.push_back(std::move(inner));
        inner = std::move(group);
    }
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    d.Add(std::move(inner));
    p.AddSlide({d.Build()});
    const Built built = p.Build();

    Opened plain(built);
    ASSERT_EQ(plain.result, DZ_OK);
    plain.ReadAll();
    const Trace reports = plain.Only("SoReportError");
    EXPECT_FALSE(reports.empty());

    Opened stopped(built);
    stopped.answer = [](uint64_t) { return 1; };
    stopped.ReadAll();
    EXPECT_EQ(stopped.Only("SoReportError"), reports);
    EXPECT_EQ(stopped.rec.trace, plain.rec.trace);
}

} // namespace
