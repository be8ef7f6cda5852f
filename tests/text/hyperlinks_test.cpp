// Hyperlinks: definitions declared to the host, references resolved against them, the tags of
// a linked shape and of a linked run, and the cursor over a text's runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/text_harness.h"

namespace {

using namespace dzfx;
using namespace dzfx::lines;
using ptest::Opened;
using ttest::Walked;

// Within a hyperlink definition, instance 0 is the friendly name, 1 the target and 3 the location.
Record CString(uint16_t instance, std::u16string_view text) {
    return Record::Atom(kRtCString, 0, instance).Utf16(text);
}

// The id in the atom is what an interactive info record refers to. The strings follow the atom in
// the order given, and that order matters, since a later target or location replaces the link made
// by an earlier one.
Record ExHyperlink(uint32_t id, std::vector<Record> strings) {
    Record link = Record::Container(kRtExHyperlink);
    link.Add(Record::Atom(kRtExHyperlinkAtom).U32(id));
    link.Add(strings);
    return link;
}

// The document's external object list around hyperlink definitions.
Record ExObjList(std::vector<Record> links) {
    Record list = Record::Container(1033);
    list.Add(Record::Atom(1034).U32(static_cast<uint32_t>(links.size())));
    list.Add(links);
    return list;
}

// The atom is 16 bytes: a zero, the id of the definition, the action byte and seven bytes of
// padding. The action decides whether the id is looked up at all.
Record InteractiveInfo(uint32_t id, uint8_t action) {
    Record info = Record::Container(4082);
    info.Add(Record::Atom(kRtInteractiveInfoAtom).U32(0).U32(id).U8(action).Zeros(7));
    return info;
}

// The end is exclusive, so 3 and 7 cover characters 3 to 6. A range belongs to the interactive
// info record written just before it.
Record TextRange(uint32_t first, uint32_t end) {
    return Record::Atom(kRtTxInteractiveInfoAtom).U32(first).U32(end);
}

// The reference points into the list's own storage and the index is not checked, so the caller
// asserts the count first.
const HyperLink &Definition(Walked &w, uint32_t i) {
    return LIST_Items<HyperLink>(w.text().hyperlinks)[i];
}

// The calls that declare links: strings, new links and their attributes 193 and 194.
Trace Declarations(const Trace &t) {
    // Matching lines keep their order, so a test can compare the sequence of calls as well as
    // their values.
    Trace out;
    for (const std::string &line : t.lines)
        if (line.find("SoRegisterString") != std::string::npos || line.find("SoLinkCreate") != std::string::npos ||
            line.find("\"a\":[193,") != std::string::npos || line.find("\"a\":[194,") != std::string::npos)
            out.lines.push_back(line);
    return out;
}

// The length is in UTF-16 units and the handle is the one the host returns. Strings and links draw
// their handles from one running count, so each expected number depends on every call before it.
std::string Register(const char *text, uint32_t units, uint32_t handle) {
    return Line(R"({"rt":51,"fn":"SoRegisterString","a":["%s",%u,%u],"h":%u})", text, DZ_CHARSET_UNICODE,
                units, handle);
}
std::string Create(uint32_t handle) { return Line(R"({"rt":96,"fn":"SoLinkCreate","a":[],"h":%u})", handle); }
std::string Target(uint32_t kind, uint32_t string) {
    return Line(R"({"rt":99,"fn":"SoAttribute","a":[193,%u,%u,0]})", kind, string);
}
// This attribute ends the declaration of each link, after its target has been given.
const std::string kDefined = R"({"rt":99,"fn":"SoAttribute","a":[194,0,0,0]})";

TEST(HyperlinkDefinitions, EachIsReadAndDeclaredWithItsTarget) {
    struct Case {
        const char *name;
        std::vector<Record> strings;
        uint32_t kind;
        bool named;
        bool linked;
    };
    // The last string that can make a link decides the kind, so a target followed by a location
    // ends as a location. A name alone also makes a link. With no usable string the kind is still
    // the name kind, so only the zero link handle tells that there is nothing to follow.
    std::vector<Case> cases;
    cases.push_back({"name and target", {CString(0, u"POI"), CString(1, u"http://poi/")}, kLinkTarget, true, true});
    cases.push_back({"only a friendly name", {CString(0, u"Slide 2")}, kLinkName, true, true});
    cases.push_back({"target then location", {CString(1, u"a"), CString(3, u"b")}, kLinkLocation, false, true});
    cases.push_back({"no string", {}, kLinkName, false, false});
    cases.push_back({"an instance of no string", {CString(2, u"x")}, kLinkName, false, false});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Presentation p;
        p.AddMainMaster();
        p.AddSlide();
        p.documentRecords = {ExObjList({ExHyperlink(7, c.strings)})};
        Walked w(p.Build());
        ASSERT_EQ(w.result, DZ_OK);
        // A definition is added even when it has no usable string, and its id is kept, so a
        // reference can find it and still get no link.
        ASSERT_EQ(w.text().hyperlinks.count, 1);
        const HyperLink &d = Definition(w, 0);
        EXPECT_EQ(d.id, 7u);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.nameHandle != 0, c.named);
        EXPECT_EQ(d.linkHandle != 0, c.linked);
    }
}

TEST(HyperlinkDefinitions, TheCallsNameTheTargetAndAFriendlyNameOnlyLinkTargetsIt) {
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    // Handles run on through the three definitions. The first registers its name as 1 and its
    // target as 2, then creates link 3. "Jump" is string 4 and becomes the target of its own link
    // 5. The third has two linking strings, so it creates link 7 for "t" and link 9 for "loc".
    p.documentRecords = {ExObjList({ExHyperlink(1, {CString(0, u"POI"), CString(1, u"http://poi/")}),
                                    ExHyperlink(2, {CString(0, u"Jump")}),
                                    ExHyperlink(3, {CString(1, u"t"), CString(3, u"loc")})})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    // The declarations are output by the first section call, so nothing else has to be read.
    VwStreamSection(o.storage.Root(), o.proc);
    EXPECT_EQ(Declarations(o.rec.trace),
              (Trace{Register("POI", 3, 1), Register("http://poi/", 11, 2), Create(3), Target(128, 2), kDefined,
                     Register("Jump", 4, 4), Create(5), Target(128, 4), kDefined,
                     Register("t", 1, 6), Create(7), Target(128, 6), kDefined,
                     Register("loc", 3, 8), Create(9), Target(512, 8), kDefined}));
    const HyperLink *defs = LIST_Items<HyperLink>(o.st().text.hyperlinks);
    EXPECT_EQ(defs[2].linkHandle, 9u) << "the second link handle of a definition is kept";
}

TEST(HyperlinkDefinitions, AStringIsBoundedByItsRecordTheContainerAndTheKeptLength) {
    // A string of 300 units is cut to 256, and one whose record claims more than its container
    // holds reads only what lies inside the container.
    const std::u16string longText(300, u'x');
    Record bounded = Record::Container(kRtExHyperlink);
    bounded.Add(Record::Atom(kRtExHyperlinkAtom).U32(2));
    // The length is overridden after four units are written, so the record claims 4000 bytes while
    // its container ends right after "abcd".
    bounded.Add(Record::Atom(kRtCString, 0, 1).Utf16(u"abcd").Length(4000));
    Presentation p;
    p.AddMainMaster();
    p.AddSlide();
    p.documentRecords = {ExObjList({ExHyperlink(1, {CString(1, longText)}), bounded})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    VwStreamSection(o.storage.Root(), o.proc);
    const Trace strings = o.rec.Only("SoRegisterString");
    ASSERT_EQ(strings.size(), 2u);
    // The cut string takes handle 1 and its link takes 2, which is why the next string is expected
    // as 3.
    EXPECT_EQ(strings.lines[0], Register(std::string(256, 'x').c_str(), 256, 1));
    EXPECT_EQ(strings.lines[1], Register("abcd", 4, 3));
}

TEST(HyperlinkReferences, OnlyHyperlinkAndJumpActionsResolve) {
    Presentation p;
    p.AddMainMaster();
    // Four records name the existing definition 5 and differ in their action alone, while the last
    // has a linking action but an id that no definition has. Both conditions are therefore tested
    // apart. The tags let each record be found again by position.
    p.AddSlide({Record::Container(9999).Add({InteractiveInfo(5, 4).Tag("a4"), InteractiveInfo(5, 3).Tag("a3"),
                                             InteractiveInfo(5, 0).Tag("a0"), InteractiveInfo(5, 6).Tag("a6"),
                                             InteractiveInfo(6, 4).Tag("unknown")})});
    p.documentRecords = {ExObjList({ExHyperlink(5, {CString(0, u"n"), CString(1, u"t")})})};
    Walked w(p.Build());
    ASSERT_EQ(w.result, DZ_OK);
    const struct {
        const char *tag;
        uint16_t resolved;
    } cases[] = {{"a4", 1}, {"a3", 1}, {"a0", 0}, {"a6", 0}, {"unknown", 0}};
    for (const auto &c : cases) {
        // A new object for each case keeps references from earlier cases out of its list.
        DrawObject object{};
        w.At(c.tag);
        // The interactive info container's atom is its first child, right after its header.
        IODocumentSeek(IODocumentTell(w.proc) + 8, w.proc);
        const HyperLink *ref = PARSER_INTERACTIVE_INFO_ATOM(&object, w.proc);
        // An unresolved reference is still returned, so callers have to test resolved or the
        // handle and not the pointer.
        ASSERT_NE(ref, nullptr) << c.tag;
        EXPECT_EQ(ref->resolved, c.resolved) << c.tag;
        EXPECT_EQ(ref->linkHandle != 0, c.resolved == 1) << c.tag << ": a resolved reference has the definition's fields";
        // The reference is not used after this point, as destroying the list ends its storage.
        LIST_DestroyHyperLinkList(&object.hyperlinks, w.proc);
    }
}

TEST(HyperlinkCursor, RunsAreFirstToEndLessOneAndTheCursorWalksThem) {
    DrawObject object{};
    FilterProc *proc = VwAllocProc();
    ASSERT_NE(proc, nullptr);
    // Here last is the final linked character itself, not the end after it. The runs cover 5 to 8
    // and 10 to 11, with character 9 left between them.
    HyperLink runs[2]{};
    runs[0].first = 5;
    runs[0].last = 8;
    runs[1].first = 10;
    runs[1].last = 11;
    for (const HyperLink &r : runs) *LIST_Append<HyperLink, LIST_ResizeHyperLinkList>(&object.hyperlinks) = r;
    // The cursor is kept in the filter's saved state and not in the object, so it has to be set
    // back to the first run before a new text is walked.
    proc->state.save.hyperlinkCursor = 0;
    std::string within;
    for (uint32_t i = 0; i < 14; ++i) {
        const bool in = TEXTUTIL_IsWithinHyperLink(&object, i, proc);
        within += in ? 'x' : '.';
        // The cursor moves only after the run's last character has been tested. Moving it earlier
        // would leave character 8 outside its own link. At 11 it passes the last run, and from 12
        // on nothing matches.
        if (in && TEXTUTIL_AtHyperLinkEnd(&object, i, proc)) TEXTUTIL_GotoNextHyperLink(&object, proc);
    }
    EXPECT_EQ(within, ".....xxxx.xx..") << "after the last run no character is within a link";
    LIST_DestroyHyperLinkList(&object.hyperlinks, proc);
    VwFreeProc(proc);
}

// A slide of three text shapes: one linked as a whole, one with a linked run, one with a run
// whose reference has an action that follows no link.
Built LinkedSlide(uint32_t runFirst, uint32_t runEnd) {
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.anchor = {0, 0, 100, 100}, .clientData = {InteractiveInfo(1, 4)}, .textbox = ShapeText(4, "Whole")});
    // In "Go here now" the word "here" takes characters 3 to 6, so a range of 3 to 7 links exactly
    // that word.
    std::vector<Record> run = ShapeText(4, "Go here now");
    run.push_back(InteractiveInfo(2, 4));
    run.push_back(TextRange(runFirst, runEnd));
    d.Add({.anchor = {0, 100, 100, 200}, .textbox = run});
    std::vector<Record> dead = ShapeText(4, "Nothing");
    // Definition 1 exists and the range is valid, so action 0 is the only thing that keeps this
    // run from being linked.
    dead.push_back(InteractiveInfo(1, 0));
    dead.push_back(TextRange(0, 3));
    d.Add({.anchor = {0, 200, 100, 300}, .textbox = dead});
    p.AddSlide({d.Build()});
    p.documentRecords = {ExObjList({ExHyperlink(1, {CString(0, u"POI"), CString(1, u"http://poi/")}),
                                    ExHyperlink(2, {CString(0, u"Jump")})})};
    return p.Build();
}

TEST(HyperlinkTags, AShapeLinkWrapsTheShapeAndARunLinkItsCharacters) {
    Opened o(LinkedSlide(3, 7));
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    // Handles: 1 "POI", 2 the target, 3 the first link; 4 "Jump", 5 its link.
    EXPECT_EQ(o.rec.Only("SoTag").lines,
              (std::vector<std::string>{R"({"rt":49,"fn":"SoTagOpen","a":[2147680268,3],"p":[0,3,1]})",
                                        R"({"rt":50,"fn":"SoTagClose","a":[2147680268,-1]})",
                                        R"({"rt":49,"fn":"SoTagOpen","a":[2147614728,4],"p":[1,4]})",
                                        R"({"rt":50,"fn":"SoTagClose","a":[2147614728,-1]})"}))
        << "the unresolved reference is tagged with nothing";

    // The linked run is the characters 3 to 6, "here": the tag opens before 'h' and closes
    // after 'e', with underline off before the close.
    const std::vector<std::string> &t = o.rec.trace.lines;
    // The run's opening tag is searched for by its tag number, since the first shape's open and
    // close come earlier in the trace.
    size_t open = 0;
    while (open < t.size() && t[open].find("[2147614728,4]") == std::string::npos) ++open;
    ASSERT_LT(open, t.size());
    std::string chars;
    size_t close = open;
    // The scan stops at the first close after the opening tag and gathers the character calls on
    // the way, turning each code back into a character.
    for (; close < t.size() && t[close].find("SoTagClose") == std::string::npos; ++close)
        if (t[close].rfind(R"({"rt":1,)", 0) == 0) chars += static_cast<char>(std::stoi(t[close].substr(t[close].find('[') + 1)));
    EXPECT_EQ(chars, "here");
    // The scan began on the opening tag, which is not a close, so there is at least one line
    // before the stop and the index is valid.
    EXPECT_EQ(t[close - 1], Line(R"({"rt":99,"fn":"SoAttribute","a":[8,%d,0,0]})", DZ_STYLE_UNDERLINE));
}

// With first 7 and end 3 the range is reversed. The two tag calls that remain are the open and
// close of the first shape, so a bad run leaves the other links alone.
TEST(HyperlinkTags, ARunThatEndsBeforeItStartsTagsNothing) {
    Opened o(LinkedSlide(7, 3));
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    EXPECT_EQ(o.rec.Only("SoTag").size(), 2u) << "only the shape's own link is tagged";
}

TEST(HyperlinkTags, AShapesOwnLinkIsKeptWhenItsTextComesFromTheSlideList) {
    // The shape's click action comes with its client data, before the reference to its outline
    // text, whose run link follows in the slide list: both are tagged.
    Presentation p;
    p.AddMainMaster();
    Drawing d(2);
    // The text box holds only a reference to outline text 0, so the shape's characters and the run
    // link both come from the slide list, while the whole-shape link is in the client data.
    d.Add({.anchor = {0, 0, 100, 100}, .clientData = {InteractiveInfo(1, 4)}, .textbox = {OutlineTextRef(0)}});
    // "Go here" has seven characters, so the range of 3 to 7 ends with the text. The run's close
    // is then followed directly by the shape's close, and the run's tags nest inside the shape's.
    p.AddSlide({d.Build()}, {.outline = {TextHeader(kTextBody), TextChars(u"Go here"), InteractiveInfo(2, 4),
                                         TextRange(3, 7)}});
    p.documentRecords = {ExObjList({ExHyperlink(1, {CString(0, u"POI"), CString(1, u"http://poi/")}),
                                    ExHyperlink(2, {CString(0, u"Jump")})})};
    Opened o(p.Build());
    ASSERT_EQ(o.result, DZ_OK);
    o.ReadAll();
    EXPECT_EQ(o.rec.Only("SoTag").lines,
              (std::vector<std::string>{R"({"rt":49,"fn":"SoTagOpen","a":[2147680268,3],"p":[0,3,1]})",
                                        R"({"rt":49,"fn":"SoTagOpen","a":[2147614728,4],"p":[1,4]})",
                                        R"({"rt":50,"fn":"SoTagClose","a":[2147614728,-1]})",
                                        R"({"rt":50,"fn":"SoTagClose","a":[2147680268,-1]})"}));
    // The slide list's own runs are as they were: the shape added to a copy.
    const SlideTableEntry *slide = SLIDEUTIL_Entry(0, o.proc);
    ASSERT_NE(slide, nullptr);
    // The single entry is the run link. Had the shape's own link been added to the shared list,
    // the count would be 2.
    EXPECT_EQ(LIST_Items<OutlineTextEntry>(slide->outlineTexts)[0].hyperlinks.count, 1);
}

} // namespace
