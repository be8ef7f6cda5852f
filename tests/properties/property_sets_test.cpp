// The property streams as the document walk reads them: the sets, the field maps, the code
// page, the user-defined set with its dictionary, and streams that are refused or cut short.
#include <gtest/gtest.h>

#include "tests/properties/recorder.h"
#include "tests/support/property_sets.h"

namespace {

using namespace proptest;
using namespace dzfx::props;

using PropertySetTest = PropertyTest;

TEST_F(PropertySetTest, TitleOfType30IsOneTaggedStringAfterTheCodePage) {
    Section s(kSummaryInformation);
    // The code page goes in before the string, since the character set it gives must already hold
    // when the title's text is labelled.
    s.CodePage(1252).String(sid::kTitle, "Hi");
    Place(kStreamSummary, Stream{}.Add(s).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_EQ(rec.trace, Cat({{PropertyCharSet(0x14e40100, 0, 0), TagOpen(0xa0010004, 6, 0),
                               TextCharSet(0x14e40100)},
                              Chars(u"Hi"),
                              {TagClose(0xa0010004, 6)}}));
    // The code page outlives the property reading: it is also kept as the character set of the
    // document's text.
    EXPECT_EQ(proc->state.text.documentCharSet, 0x14E40100u);
}

// Each identifier of each set either reaches its field or is not reported at all.
TEST_F(PropertySetTest, FieldMapsReportTheirFieldsAndNothingElse) {
    struct Case {
        const FormatId *set;
        uint32_t id;
        Value value;
        int field; // 0: not reported
    };
    // The last entry adds 0x10000 to the company's identifier. Identifiers are 32 bits wide, and
    // one cut to its low 16 bits would be taken for the company and reported as field 61.
    const Case cases[] = {
        {&kSummaryInformation, sid::kTitle, Value::Lpstr("x"), 6},
        {&kSummaryInformation, sid::kSubject, Value::Lpstr("x"), 5},
        {&kSummaryInformation, sid::kAuthor, Value::Lpstr("x"), 4},
        {&kSummaryInformation, sid::kKeywords, Value::Lpstr("x"), 2},
        {&kSummaryInformation, sid::kComments, Value::Lpstr("x"), 1},
        {&kSummaryInformation, sid::kTemplate, Value::Lpstr("Normal"), 0},
        {&kSummaryInformation, sid::kLastAuthor, Value::Lpstr("x"), 3},
        {&kSummaryInformation, sid::kRevision, Value::Lpstr("3"), 48},
        {&kSummaryInformation, sid::kEditTime, Value::FileTime(0x2A69C000, 0xC9), 0},
        {&kSummaryInformation, sid::kLastPrinted, Value::FileTime(1, 0x01C00000), 0},
        {&kSummaryInformation, sid::kCreated, Value::FileTime(1, 0x01C00000), 0},
        {&kSummaryInformation, sid::kLastSaved, Value::FileTime(1, 0x01C00000), 0},
        {&kSummaryInformation, 14, Value::I4(3), 0},
        {&kDocSummaryInformation, did::kCategory, Value::Lpstr("x"), 16},
        {&kDocSummaryInformation, did::kPresentationTarget, Value::Lpstr("x"), 0},
        {&kDocSummaryInformation, did::kSlideCount, Value::I4(3), 0},
        {&kDocSummaryInformation, did::kManager, Value::Lpstr("x"), 60},
        {&kDocSummaryInformation, did::kCompany, Value::Lpstr("x"), 61},
        {&kDocSummaryInformation, 16, Value::Lpstr("x"), 0},
        {&kDocSummaryInformation, 0x10000 + did::kCompany, Value::Lpstr("x"), 0},
    };
    for (const Case &c : cases) {
        rec.Clear();
        Section s(*c.set);
        // One property to a stream, so whatever is recorded must come from it.
        s.Add(c.id, c.value);
        const bool summary = c.set == &kSummaryInformation;
        BufferedReader *reader = Place(summary ? kStreamSummary : kStreamDocSummary,
                                       Stream{}.Add(s).Build());
        uint32_t charSet = kGivenCharSet;
        if (summary)
            EXPECT_EQ(SUMHandleSummaryInformation(reader, &charSet, proc), 0);
        else
            EXPECT_EQ(SUMHandleDocumentSummaryInformation(reader, &charSet, proc), 0);
        if (c.field == 0) {
            // The message is evaluated only when the check fails, which is when the trace has an
            // entry, so trace[0] is not read from an empty trace.
            EXPECT_TRUE(rec.trace.empty()) << "id " << c.id << " reported: " << rec.trace[0];
        } else {
            ASSERT_FALSE(rec.trace.empty()) << "id " << c.id;
            // Only the outer calls are compared, because the ones between them depend on the value
            // and are covered by other tests.
            EXPECT_EQ(rec.trace.First(), Calls{TagOpen(DZ_TAG_PROPERTY, c.field, 0)}) << "id " << c.id;
            EXPECT_EQ(rec.trace.Last(), Calls{TagClose(DZ_TAG_PROPERTY, c.field)}) << "id " << c.id;
        }
    }
}

TEST_F(PropertySetTest, CodePagesMapToCharacterSetWords) {
    // For 1252, 437 and 10012 the upper half of the word is the code page plus 0x1000: 1252 is
    // 0x04E4 and gives 0x14E4. For 65000, 0xFDE8, the sum wraps in 16 bits to 0x0DE8. 10000 and
    // 10011 count up from 0x8000 instead, giving 0x8000 and 0x800B. 65001 follows neither rule and
    // gets the word that also labels the wide string in the counts test.
    const struct {
        uint16_t codePage;
        uint32_t word;
    } cases[] = {
        {932, DZ_CHARSET_SHIFT_JIS_HOST},   {936, DZ_CHARSET_GBK_HOST},   {949, DZ_CHARSET_HANGUL_HOST},   {950, DZ_CHARSET_BIG5_HOST},
        {1252, 0x14E40100u},  {437, 0x11B50100u},   {10000, 0x80000100u}, {10011, 0x800B0100u},
        {10012, 0x371C0100u}, {65001, 0x14B00000u}, {65000, 0x0DE80100u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SUMCodePageToCharSet(c.codePage), c.word) << "code page " << c.codePage;
}

TEST_F(PropertySetTest, DocumentSummaryCodePageBecomesTheDocumentCharacterSet) {
    Section s(kDocSummaryInformation);
    // The set holds a code page and no strings, and there is no summary stream. The character set
    // must be announced and stored even so.
    s.CodePage(1252);
    Place(kStreamDocSummary, Stream{}.Add(s).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_EQ(rec.trace, Calls{PropertyCharSet(0x14e40100, 0, 0)});
    EXPECT_EQ(proc->state.text.documentCharSet, 0x14E40100u);
}

// The code page of the summary set stays in force for the document summary set that follows:
// its 8-bit strings are labelled with it and split into its double-byte characters.
TEST_F(PropertySetTest, SummaryCodePageGovernsTheDocumentSummaryStrings) {
    Section summary(kSummaryInformation);
    summary.CodePage(932);
    Place(kStreamSummary, Stream{}.Add(summary).Build());
    Section doc(kDocSummaryInformation);
    // In code page 932 these two bytes are one character, expected below as the single value
    // 0x82a0. Under a single-byte character set they would come out as two.
    doc.String(did::kCompany, "\x82\xA0");
    Place(kStreamDocSummary, Stream{}.Add(doc).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_EQ(rec.trace, (Calls{PropertyCharSet(0x13a40000, 0, 0), TagOpen(0xa0010004, 61, 0),
                                TextCharSet(0x13a40000), Char(0x82a0), TagClose(0xa0010004, 61)}));
}

TEST_F(PropertySetTest, UserDefinedPropertiesAreReportedByPositionWithTheirNames) {
    Section doc(kDocSummaryInformation);
    doc.String(did::kCompany, "Co");
    Section user(kUserDefinedProperties);
    // A field number is 62 plus the property's place in the list. Properties that are not reported
    // still take a place, which is why the first string is 64 and not 62.
    user.Dictionary({{2, "Client"}, {4, "Due"}})   // position 0
        .CodePage(1252)                            // 1: no name, not reported
        .String(2, "Acme")                         // 2: field 64
        .Add(3, Value::I4(7))                      // 3: no dictionary entry, skipped
        .Add(4, Value::BoolWord(1));               // 4: field 66
    Place(kStreamDocSummary, Stream{}.Add(doc).Add(user).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    // A value that is not a string carries its type in the upper half of the field number. 11 is
    // the boolean type, so place 4 gives 11 * 65536 + 66 = 720962, while the string before it is
    // plain 64.
    const uint32_t boolTag = 11 * 65536 + 66;
    // The name is nested inside the tag of its value. After it the character set is announced
    // again for the string value, whereas the boolean goes out as BoolText without one.
    EXPECT_EQ(rec.trace,
              Cat({{TagOpen(0xa0010004, 61, 0), TextCharSet(0x12340100)},
                   Chars(u"Co"),
                   {TagClose(0xa0010004, 61)},
                   {TagOpen(0xa0010004, 64, 0), TextCharSet(0x12340100), TagOpen(0x201c0000, 64, 0)},
                   Chars(u"Client"),
                   {TagClose(0x201c0000, -1), TextCharSet(0x12340100)},
                   Chars(u"Acme"),
                   {TagClose(0xa0010004, 64)},
                   {TagOpen(0xa0010004, boolTag, 0), TextCharSet(0x12340100),
                    TagOpen(0x201c0000, boolTag, 0)},
                   Chars(u"Due"),
                   {TagClose(0x201c0000, -1), BoolText(0x1012d),
                    TagClose(0xa0010004, boolTag)}}));
    EXPECT_EQ(proc->state.text.documentCharSet, kGivenCharSet)
        << "the user-defined set's code page has no name and is not applied";
}

TEST_F(PropertySetTest, UserDefinedSetWithoutDictionaryReportsNothing) {
    Section user(kUserDefinedProperties);
    // The same kinds of property as in the test before, without a dictionary to name them. Nothing
    // is recorded, not even a change of character set for the code page.
    user.CodePage(1252).String(2, "Acme").Add(3, Value::I4(7));
    Place(kStreamDocSummary, Stream{}.Add(user).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_TRUE(rec.trace.empty());
}

// A dictionary entry names the first property in the list with its identifier, however the
// list and the dictionary are ordered.
TEST_F(PropertySetTest, DictionaryEntryNamesTheFirstPropertyWithItsIdentifier) {
    Section user(kUserDefinedProperties);
    // The places run from 0, so the first 9 is field 62. The second 9 gets no name of its own and
    // is left out, 5 has no dictionary entry, and 7 names a property that is not in the list. The
    // dictionary comes last, so it has to be found before the values are reported.
    user.String(9, "first")
        .String(5, "other")
        .String(9, "second")
        .Dictionary({{7, "Nobody"}, {9, "N"}});
    Place(kStreamDocSummary, Stream{}.Add(user).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_EQ(rec.trace, Cat({{TagOpen(0xa0010004, 62, 0), TextCharSet(0x12340100),
                               TagOpen(0x201c0000, 62, 0), Char(0x4e), TagClose(0x201c0000, -1),
                               TextCharSet(0x12340100)},
                              Chars(u"first"),
                              {TagClose(0xa0010004, 62)}}));
}

TEST_F(PropertySetTest, StreamWithAWrongHeaderWordIsRefused) {
    // The first value has the usual byte order mark 0xFFFE in its low half and differs only in the
    // upper half, so all 32 bits of the word have to match.
    for (uint32_t header : {0x0001FFFEu, 0xFFFE0000u, 0u, 0xFEFF0000u}) {
        rec.Clear();
        Stream stream;
        stream.headerWord = header;
        Section s(kSummaryInformation);
        s.CodePage(1252).String(sid::kTitle, "Hi");
        stream.Add(s);
        uint32_t charSet = kGivenCharSet;
        EXPECT_EQ(SUMHandleSummaryInformation(Place(kStreamSummary, stream.Build()), &charSet, proc), 1)
            << std::hex << header;
        EXPECT_TRUE(rec.trace.empty());
        // The set does contain a code page, so an unchanged character set shows that nothing after
        // the header word was used.
        EXPECT_EQ(charSet, kGivenCharSet);
    }
}

// A set table that cannot fit in the stream is refused before anything is allocated or read.
TEST_F(PropertySetTest, SetCountThatCannotFitInTheStreamIsRefused) {
    for (uint32_t sets : {1000000u, 0xFFFFFFFFu, 0x0CCCCCCDu /* 20 x count wraps 32 bits */, 3u}) {
        rec.Clear();
        Stream stream;
        // Replaces the count in the header while a single set is really written.
        stream.setCount = sets;
        Section s(kSummaryInformation);
        s.String(sid::kTitle, "Hi");
        stream.Add(s);
        const Bytes bytes = stream.Build();
        // The header takes 28 bytes and each table entry 20, so three sets need 88 bytes. The
        // stream must be shorter than that for the count of 3 to be one that cannot fit. The
        // wrapping count is 214748365: times 20 it is 2^32 + 4, which 32-bit arithmetic would take
        // for 4 bytes.
        ASSERT_LT(bytes.size(), 28u + 20u * 3u);
        uint32_t charSet = kGivenCharSet;
        EXPECT_EQ(SUMHandleSummaryInformation(Place(kStreamSummary, bytes), &charSet, proc), 1)
            << sets;
        EXPECT_TRUE(rec.trace.empty()) << sets;
    }
}

// A normal set that runs past the end is skipped and the next set is read; a user-defined set
// that does ends the reading of its stream.
TEST_F(PropertySetTest, SetsThatRunPastTheEnd) {
    enum Fault { kCount, kSize };
    for (Fault fault : {kCount, kSize}) {
        for (bool userDefined : {false, true}) {
            rec.Clear();
            // The two kinds of set differ in nothing but their format id, so that alone decides
            // whether reading goes on after the fault.
            Section bad(userDefined ? kUserDefinedProperties : kDocSummaryInformation);
            bad.Dictionary({{2, "A"}}).String(2, "bad");
            if (fault == kCount) bad.count = 1000000;
            else bad.size = 100000;
            Section good(kDocSummaryInformation);
            // Placed after the faulty set, so its output is the sign that the reading went on.
            good.String(did::kCompany, "ok");
            Place(kStreamDocSummary, Stream{}.Add(bad).Add(good).Build());

            PARSEUTIL_GetDocumentProperties(proc);

            const Calls goodCalls = Cat({{TagOpen(0xa0010004, 61, 0), TextCharSet(0x12340100)},
                                         Chars(u"ok"),
                                         {TagClose(0xa0010004, 61)}});
            EXPECT_EQ(rec.trace, userDefined ? Calls{} : goodCalls)
                << (fault == kCount ? "count" : "size") << (userDefined ? " user" : " normal");
        }
    }
}

// Value offsets come from the file: one that leads outside the stream, or that would wrap
// round 32 bits back into it, is not read.
TEST_F(PropertySetTest, ValueOffsetsOutsideTheStreamAreNotRead) {
    Section s(kSummaryInformation);
    // Offsets count from the start of the set, which is at 28 + 20 = 48 in a stream with one set.
    // 48 + 0xFFFFFFF0 wraps to 32 and 48 + 0xFFFFFFFF to 47, both inside the stream, so a 32-bit
    // sum would pass a plain bounds check. 5000 is simply past the end. The author comes last to
    // show that the bad entries do not stop the set.
    s.AddAtOffset(sid::kTitle, 5000)
        .AddAtOffset(sid::kSubject, 0xFFFFFFF0u)
        .AddAtOffset(sid::kCodePage, 0xFFFFFFFFu)
        .String(sid::kAuthor, "A");
    Place(kStreamSummary, Stream{}.Add(s).Build());

    PARSEUTIL_GetDocumentProperties(proc);

    EXPECT_EQ(rec.trace, (Calls{TagOpen(0xa0010004, 4, 0), TextCharSet(0x12340100), Char(0x41),
                                TagClose(0xa0010004, 4)}));
    EXPECT_EQ(proc->state.text.documentCharSet, kGivenCharSet);
}

// Strings whose counts name far more than the stream holds end with the stream, and a
// dictionary whose entry count does too ends with it.
TEST_F(PropertySetTest, CountsBeyondTheStreamEndWithTheStream) {
    Section s(kSummaryInformation);
    s.Add(sid::kTitle, Value::LpstrCounted(0x7FFFFFFF, "abcd")); // the last bytes of the stream
    Place(kStreamSummary, Stream{}.Add(s).Build());

    Section user(kUserDefinedProperties);
    // The count bytes spell 0xFFFFFFFE characters. Doubled for two-byte characters, that no longer
    // fits 32 bits. Two characters, z and y, are really there.
    user.Dictionary({{2, "N"}}).Add(2, Value::Raw(vt::kLpwstr, {0xFE, 0xFF, 0xFF, 0xFF, 'z', 0, 'y', 0}));
    Stream docStream;
    docStream.Add(user);
    Bytes doc = docStream.Build();
    // The dictionary's entry count, the first word of its value, claims a million entries.
    const size_t dictionary = docStream.SectionOffset(0) + 8 + 2 * 8;
    // Confirms that the computed place holds the count of the one entry written, before bytes are
    // changed there.
    ASSERT_EQ(doc[dictionary], 1);
    // The bytes 01 00 00 00 become 40 00 0F 00, which is 0x000F0040 or 983104 entries. The entry
    // that is present must still give its name.
    doc[dictionary] = 0x40;
    doc[dictionary + 2] = 0x0F;
    Place(kStreamDocSummary, doc);

    PARSEUTIL_GetDocumentProperties(proc);

    // The wide string switches to its own character set for its text and the given one is put back
    // after it, before the tag closes.
    EXPECT_EQ(rec.trace,
              Cat({{TagOpen(0xa0010004, 6, 0), TextCharSet(0x12340100)},
                   Chars(u"abcd"),
                   {TagClose(0xa0010004, 6), TagOpen(0xa0010004, 63, 0), TextCharSet(0x12340100),
                    TagOpen(0x201c0000, 63, 0), Char(0x4e), TagClose(0x201c0000, -1),
                    TextCharSet(0x14b00000), Char(0x7a), Char(0x79), TextCharSet(0x12340100),
                    TagClose(0xa0010004, 63)}}));
}

TEST_F(PropertySetTest, MissingStreamsReportNothing) {
    // No stream has been placed. Both are optional, so their absence must leave the given
    // character set in force.
    PARSEUTIL_GetDocumentProperties(proc);
    EXPECT_TRUE(rec.trace.empty());
    EXPECT_EQ(proc->state.text.documentCharSet, kGivenCharSet);
}

} // namespace
