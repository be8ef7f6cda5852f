// ppt97 text and info over a deck with links and header/footer fields: a linked shape, a
// linked run, a slide-number and a footer field, and a picture in the picture store (whose
// data link is no hyperlink).
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;

// The instance tells strings of the same record type apart: in a hyperlink 0 is its name and 1 its
// target, and in the header/footer container 2 is the footer.
Record CString(uint16_t instance, std::u16string_view text) {
    return Record::Atom(kRtCString, 0, instance).Utf16(text);
}

// The id is what an InteractiveInfo record names to point at this link, so the two must agree.
Record ExHyperlink(uint32_t id, std::vector<Record> strings) {
    Record link = Record::Container(kRtExHyperlink);
    link.Add(Record::Atom(kRtExHyperlinkAtom).U32(id));
    link.Add(strings);
    return link;
}

// Carries only the link's id and the hyperlink action; the name and target come from the
// ExHyperlink of the same id.
Record InteractiveInfo(uint32_t id) {
    Record info = Record::Container(4082);
    info.Add(Record::Atom(kRtInteractiveInfoAtom).U32(0).U32(id).U8(kActionHyperlink).Zeros(7));
    return info;
}

// One slide with three text boxes, one for each case. The ids 1 and 2 used in the shapes resolve
// through the list put into documentRecords at the end.
Built LinkDeck() {
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    // In the shape's client data the link covers the whole shape, so it needs no character range.
    d.Add({.type = kShapeTextBox, .anchor = {0, 0, 900, 100}, .clientData = {InteractiveInfo(1)},
           .textbox = ShapeText(kTextTypeOther, "Whole shape")});
    std::vector<Record> run = ShapeText(kTextTypeOther, "Go here now");
    run.push_back(InteractiveInfo(2));
    // The range belongs to the InteractiveInfo just before it, and its end is exclusive:
    // characters 3 to 6 of "Go here now" are "here".
    run.push_back(Record::Atom(kRtTxInteractiveInfoAtom).U32(3).U32(7));
    d.Add({.type = kShapeTextBox, .anchor = {0, 100, 900, 200}, .textbox = run});
    std::vector<Record> fields = ShapeText(kTextTypeOther, "Page * of *");
    // Field positions are character indexes of the asterisks they replace: in "Page * of *" these
    // stand at 5 and 10.
    fields.push_back(Record::Atom(kRtSlideNumberMCAtom).U32(5));
    fields.push_back(Record::Atom(kRtFooterMCAtom).U32(10));
    d.Add({.type = kShapeTextBox, .anchor = {0, 200, 900, 300}, .textbox = fields});
    p.AddSlide({d.Build()});
    Record hf = Record::Container(kRtHeadersFooters, kHeadersFootersOfDocument);
    hf.Add(Record::Atom(kRtHeadersFootersAtom).U16(0).U16(kHfFooterOn | kHfSlideNumberOn));
    hf.Add(CString(2, u"Acme"));
    Record list = Record::Container(1033);
    list.Add(Record::Atom(1034).U32(2));
    list.Add(ExHyperlink(1, {CString(0, u"Apache POI"), CString(1, u"https://poi.apache.org/")}));
    // With no target string, the name serves as the target too, as the info test expects.
    list.Add(ExHyperlink(2, {CString(0, u"mailto:a@b.org")}));
    p.documentRecords = {list, hf};
    // One JPEG blip in the store: the filter declares its bytes as a data link.
    Record blip = Record::Atom(0xF01D, 0, 0x46A);
    blip.Zeros(16).U8(0xFF).Data(Bytes{0xFF, 0xD8, 0xFF, 0xD9});
    // Serialized before the store entry is built, because the entry records the length of these
    // bytes.
    const Bytes pictures = blip.Serialize();
    Record bse = Record::Atom(0xF007, 2, 5);
    bse.U8(5).U8(5).Zeros(16).U16(0).U32(static_cast<uint32_t>(pictures.size())).U32(1).U32(0).U8(0).U8(0).U8(0).U8(0);
    p.drawingGroupRecords = {Record::Container(0xF001, 1).Add({bse})};
    p.pictures = pictures;
    return p.Build();
}

class LinksTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time off each other's file. The
        // path is set before anything can fail, since TearDown runs even after a failed assertion
        // here.
        path_ = ::testing::TempDir() + "dz_links_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(LinkDeck()), path_, &error)) << error;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(LinksTool, TextFollowsEachLinkWithItsTargetAndFillsTheFields) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    // Compares the whole output, so a stray line for the picture would fail too. The linked run's
    // target comes right after "here", not at the end of the paragraph.
    EXPECT_EQ(r.out, "--- slide 1\n"
                     "Whole shape <https://poi.apache.org/>\n"
                     "Go here <mailto:a@b.org> now\n"
                     "Page 1 of Acme\n"
                     "\n");
    const e2e::ProcessResult j = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", path_});
    EXPECT_NE(j.out.find("\"hyperlinks\":[{\"text\":\"Whole shape\",\"address\":\"https://poi.apache.org/\"},"
                         "{\"text\":\"here\",\"address\":\"mailto:a@b.org\"}]"),
              std::string::npos)
        << j.out;
}

TEST_F(LinksTool, InfoListsTheHyperlinksInOrderAndNoDataLink) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "info", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    // The closing "]}" is part of the match, so a third entry, such as the picture's data link,
    // would make the search fail.
    EXPECT_NE(r.out.find("\"hyperlinks\":[{\"name\":\"Apache POI\",\"target\":\"https://poi.apache.org/\"},"
                         "{\"name\":\"mailto:a@b.org\",\"target\":\"mailto:a@b.org\"}]}"),
              std::string::npos)
        << r.out;
}

} // namespace
