// Property values and strings: the calls each value type makes, the display formats, and the
// 8-bit strings in double-byte code pages and UTF-8.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/properties/recorder.h"
#include "tests/support/property_sets.h"

namespace {

using namespace proptest;
using namespace dzfx::props;

using ValueTest = PropertyTest;

// Emits a value as the set reader does: the reader stands just after the type.
Calls Emit(ValueTest &t, const Value &v, uint32_t charSet = kGivenCharSet) {
    // A test may call this several times, and the recorder keeps adding to one trace, so each
    // value starts from an empty one.
    t.rec.Clear();
    // The set is passed by address from this call's own copy, so a change made through the pointer
    // ends with the call. The document's set in proc stays kGivenCharSet, which lets the string
    // tests tell the two apart.
    SUMHandlePropertyValue(t.Over(v.bytes), v.type, &charSet, t.proc);
    return t.rec.trace;
}

// A file time counts 100-nanosecond units, 864,000,000,000 to a day. The value emitted is the
// 64-bit count divided by that, as a double, so part days survive as a fraction.
TEST_F(ValueTest, FileTimesAreDaysSince1601WithTheDateFormat) {
    // The whole format is defined under the id -16 and then selected before the value is sent. The
    // definition is repeated for each value, since every Emit here expects it again.
    const Calls dateFormat = {Attribute(0x54, 2305814, 0, 0),
                              TagOpen(0xa0100000, -16),
                              Special(0x124),
                              Special(0x130),
                              Special(0x122),
                              Special(0x130),
                              Special(0x127),
                              Special(0x132),
                              TagClose(0xa0100000, -16),
                              FormatSelect(2, 0, -16)};
    // A time of zero is not treated as missing: it still gives the format and the value 0.
    EXPECT_EQ(Emit(*this, Value::FileTime(0, 0)), Cat({dateFormat, {FieldValueDouble(0)}}));
    // The low half comes first. 0xC9 * 2^32 + 0x2A69C000 = 863,288,426,496 + 711,573,504 =
    // 864,000,000,000, exactly one day.
    EXPECT_EQ(Emit(*this, Value::FileTime(0x2A69C000, 0xC9)),
              Cat({dateFormat, {FieldValueDouble(1)}}));
    // Both halves unsigned: the top bit of the high half is not a sign.
    EXPECT_EQ(Emit(*this, Value::FileTime(0, 0x80000000u)).Last(),
              Calls{FieldValueDouble(10675199.116730064)});
}

TEST_F(ValueTest, IntegersUseFormatMinus15) {
    // A negative number shows that the 32 bits are passed on as signed. The value comes last,
    // after its format has been defined and selected.
    EXPECT_EQ(Emit(*this, Value::I4(-42)),
              Cat({{TagOpen(0xa0100000, -15)},
                   Repeat(Special(0x101), 13),
                   {TagClose(0xa0100000, -15), FormatSelect(2, 0, -15), FieldValueInt(-42)}}));
}

// Format -14 is opened first and names -13 and -12 by id, each followed by the double
// 99999999999999. Those two are defined only afterwards, and the value then selects -14 alone.
TEST_F(ValueTest, FloatingPointNumbersDefineFormatMinus14FromMinus13AndMinus12) {
    EXPECT_EQ(Emit(*this, Value::R8(2.5)),
              Cat({{TagOpen(0xa0100000, -14), Attribute(0x80, 2, 0, -13),
                    FieldValueDouble(99999999999999), Attribute(0x80, 4, 0, -12),
                    FieldValueDouble(99999999999999), TagClose(0xa0100000, -14)},
                   {TagOpen(0xa0100000, -13), Special(0x101), Special(0x103)},
                   Repeat(Special(0x101), 13),
                   {Special(0x10b), Special(0x101), Special(0x101), TagClose(0xa0100000, -13)},
                   {TagOpen(0xa0100000, -12)},
                   Repeat(Special(0x101), 13),
                   {Special(0x103)},
                   Repeat(Special(0x101), 13),
                   {TagClose(0xa0100000, -12), FormatSelect(2, 0, -14), FieldValueDouble(2.5)}}));
}

TEST_F(ValueTest, YesNoCountsEveryBitOfTheWord) {
    // The low 16 bits are zero here, so a reader that took only a 16-bit boolean would answer with
    // 0x1012e.
    EXPECT_EQ(Emit(*this, Value::BoolWord(0x00010000)), Calls{BoolText(0x1012d)});
    EXPECT_EQ(Emit(*this, Value::BoolWord(0xFFFF)), Calls{BoolText(0x1012d)});
    EXPECT_EQ(Emit(*this, Value::BoolWord(0)), Calls{BoolText(0x1012e)});
}

TEST_F(ValueTest, StringsOfBothWidths) {
    // The set given here differs from kGivenCharSet, so the trace proves that the label comes from
    // the argument and not from the document state.
    EXPECT_EQ(Emit(*this, Value::Lpstr("ab"), 0x14E40100),
              (Calls{TextCharSet(0x14e40100), Char(0x61), Char(0x62)}));
    EXPECT_EQ(Emit(*this, Value::LpstrCounted(0, "ab")), Calls{})
        << "an empty 8-bit string does not even set the character set";
    // A 16-bit string is labelled Unicode and the document character set is put back.
    EXPECT_EQ(Emit(*this, Value::Lpwstr(u"\u00e9\u4e2d"), 0x14E40100),
              (Calls{TextCharSet(0x14b00000), Char(0xe9), Char(0x4e2d), TextCharSet(0x14e40100)}));
    // The count says five characters, but the zero after 'a' ends the string and 'b' is not
    // emitted. The set put back is the one Emit was given, here the default.
    EXPECT_EQ(Emit(*this, Value::Raw(vt::kLpwstr, {5, 0, 0, 0, 'a', 0, 0, 0, 'b', 0})),
              (Calls{TextCharSet(0x14b00000), Char(0x61), TextCharSet(0x12340100)}));
    // With a count of 0 neither the Unicode label nor the restoring one is sent, even though a
    // character follows in the stream.
    EXPECT_EQ(Emit(*this, Value::Raw(vt::kLpwstr, {0, 0, 0, 0, 'a', 0})), Calls{});
}

TEST_F(ValueTest, OtherTypesGiveAnEmptySpan) {
    // The last value has 0x1000 set above the string type. It gives nothing, so the type is
    // matched whole, without masking that bit off.
    for (const Value &v : {Value::I2(5), Value::Raw(vt::kDate, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}),
                           Value::Raw(0x1000 | vt::kLpstr, {2, 0, 0, 0, 'a', 0})}) {
        EXPECT_EQ(Emit(*this, v), Calls{}) << v.type;
    }
    // Through the set reader: the tag value carries the type above the field number.
    Section s(kSummaryInformation);
    // Both fields carry types that have no output of their own, so only the tags around them
    // remain to be checked.
    s.Add(sid::kTitle, Value::I2(5)).Add(sid::kAuthor, Value::Raw(vt::kDate, Bytes(8, 0)));
    Place(kStreamSummary, Stream{}.Add(s).Build());
    rec.Clear();
    PARSEUTIL_GetDocumentProperties(proc);
    // The tag value is type * 65536 + field number: 2 * 65536 + 6 = 131078 for the title, 7 *
    // 65536 + 4 = 458756 for the author.
    EXPECT_EQ(rec.trace, (Calls{TagOpen(0xa0010004, 131078, 0), TagClose(0xa0010004, 131078),
                                TagOpen(0xa0010004, 458756, 0), TagClose(0xa0010004, 458756)}));
}

TEST_F(ValueTest, LeadBytesOfTheDoubleByteCharacterSets) {
    // The bytes sit on both sides of the range edges: for Shift JIS 128 is out and 129 in, 159 in
    // and 160 out. The last row holds sets that have no lead bytes here; UTF-8 is among them
    // because its sequences are decoded separately from the double-byte pairs.
    const struct {
        uint32_t charSet;
        uint8_t byte;
        int32_t lead;
    } cases[] = {
        {DZ_CHARSET_SHIFT_JIS_HOST, 128, 0}, {DZ_CHARSET_SHIFT_JIS_HOST, 129, 1}, {DZ_CHARSET_SHIFT_JIS_HOST, 159, 1}, {DZ_CHARSET_SHIFT_JIS_HOST, 160, 0},
        {DZ_CHARSET_SHIFT_JIS_HOST, 223, 0}, {DZ_CHARSET_SHIFT_JIS_HOST, 224, 1}, {DZ_CHARSET_SHIFT_JIS_HOST, 252, 1}, {DZ_CHARSET_SHIFT_JIS_HOST, 253, 0},
        {DZ_CHARSET_GBK_HOST, 160, 0}, {DZ_CHARSET_GBK_HOST, 161, 1}, {DZ_CHARSET_GBK_HOST, 169, 1}, {DZ_CHARSET_GBK_HOST, 170, 0},
        {DZ_CHARSET_GBK_HOST, 175, 0}, {DZ_CHARSET_GBK_HOST, 176, 1}, {DZ_CHARSET_GBK_HOST, 247, 1}, {DZ_CHARSET_GBK_HOST, 248, 0},
        {DZ_CHARSET_HANGUL_HOST, 172, 1}, {DZ_CHARSET_HANGUL_HOST, 173, 0}, {DZ_CHARSET_HANGUL_HOST, 176, 1}, {DZ_CHARSET_HANGUL_HOST, 200, 1},
        {DZ_CHARSET_HANGUL_HOST, 201, 0}, {DZ_CHARSET_HANGUL_HOST, 202, 1}, {DZ_CHARSET_HANGUL_HOST, 253, 1}, {DZ_CHARSET_HANGUL_HOST, 254, 0},
        {DZ_CHARSET_BIG5_HOST, 161, 1}, {DZ_CHARSET_BIG5_HOST, 198, 1}, {DZ_CHARSET_BIG5_HOST, 199, 0}, {DZ_CHARSET_BIG5_HOST, 200, 0},
        {DZ_CHARSET_BIG5_HOST, 201, 1}, {DZ_CHARSET_BIG5_HOST, 249, 1}, {DZ_CHARSET_BIG5_HOST, 250, 0},
        {0x14E40100, 0x82, 0}, {0x13A40100, 0x82, 0}, {0x14B00000, 0xE3, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SUMLeadByte(c.charSet, c.byte), c.lead) << std::hex << c.charSet << " " << int(c.byte);
}

TEST_F(ValueTest, EightBitStrings) {
    constexpr uint32_t k932 = DZ_CHARSET_SHIFT_JIS_HOST, kUtf8 = 0x14B00000, k1252 = 0x14E40100;
    const struct {
        const char *what;
        uint32_t charSet;
        Bytes bytes;
        // The length handed to the routine, independent of how many bytes the stream holds.
        // 0xFFFFFFFF yields nothing at all, while 0xFFFFFFFE reads until the stream runs out.
        uint32_t count;
        // UTF-8 results follow from the payload bits: C3 A9 gives (3 << 6) + 0x29 = 0xE9. With E2
        // 82 'A' the last byte adds nothing but is still consumed: (2 << 12) + (2 << 6) = 0x2080.
        Calls chars;
    } cases[] = {
        {"932 double-byte", k932, {0x82, 0xA0, 0}, 3, {Char(0x82a0)}},
        {"932 mixed", k932, {'a', 0x82, 0xA0, 'b'}, 4, {Char(0x61), Char(0x82a0), Char(0x62)}},
        {"932 lead then 0", k932, {0x82, 0, 'x'}, 2, {}},
        {"1252 high byte", k1252, {0x82, 0xA0}, 2, {Char(0x82), Char(0xa0)}},
        {"ends at 0", k1252, {'a', 0, 'b'}, 3, {Char(0x61)}},
        {"ends at its count", k1252, {'a', 'b', 'c'}, 2, {Char(0x61), Char(0x62)}},
        {"count 0", k1252, {'a'}, 0, {}},
        {"count 0xFFFFFFFF", k1252, {'a'}, 0xFFFFFFFF, {}},
        {"ends with the stream", k1252, {'a', 'b'}, 0xFFFFFFFE, {Char(0x61), Char(0x62)}},
        {"932 trail byte past the end", k932, {'a', 0x82}, 100, {Char(0x61)}},
        {"UTF-8 two bytes", kUtf8, {0xC3, 0xA9, 0xD0, 0x96}, 4, {Char(0xe9), Char(0x416)}},
        {"UTF-8 three bytes", kUtf8, {0xE2, 0x82, 0xAC, 0xE4, 0xB8, 0xAD}, 6,
         {Char(0x20ac), Char(0x4e2d)}},
        {"UTF-8 bad continuation dropped", kUtf8, {0xC3, 'A', 'b'}, 3, {Char(0xc3), Char(0x62)}},
        {"UTF-8 three bytes, bad last", kUtf8, {0xE2, 0x82, 'A'}, 3, {Char(0x2080)}},
        {"UTF-8 four-byte lead as it is", kUtf8, {0xF0, 'a'}, 2, {Char(0xf0), Char(0x61)}},
        // A character wider than the bytes left drives the count below zero: the string ends.
        {"UTF-8 past the count", kUtf8, {0xE2, 0x82, 0xAC, 'x', 'y'}, 1, {Char(0x20ac)}},
        {"932 past the count", k932, {0x82, 0xA0, 'x'}, 1, {Char(0x82a0)}},
    };
    for (const auto &c : cases) {
        rec.Clear();
        // Called directly, without SUMHandlePropertyValue, so the trace holds characters only and
        // no character set line.
        SUMOutputLPSTR(Over(c.bytes), c.count, c.charSet, proc);
        EXPECT_EQ(rec.trace, c.chars) << c.what;
    }
}

} // namespace
