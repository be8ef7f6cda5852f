// The JSON form of trace lines: strings decoded from 16-bit text and escaped, numbers by the
// signedness of their arguments, structures as words.
#include "tests/e2e/e2e_support.h"

namespace {

std::string Json16(std::vector<uint16_t> units) {
    std::string utf8;
    TraceAppendUtf16(utf8, units.data(), units.size());
    std::string json;
    TraceAppendJsonString(json, utf8);
    return json;
}

TEST(TraceFormat, StringsAreDecodedAndEscaped) {
    struct Case {
        std::vector<uint16_t> units;
        const char *json;
    };
    const Case cases[] = {
        {{'A', 'r', 'i', 'a', 'l'}, "\"Arial\""},
        {{0x00E9, 0x4E2D}, "\"\xC3\xA9\xE4\xB8\xAD\""},         // é, a CJK character
        {{0xD83D, 0xDE00}, "\"\xF0\x9F\x98\x80\""},             // a surrogate pair
        {{0xD83D, 'x'}, "\"\xEF\xBF\xBDx\""},                   // a lone high surrogate
        {{0xDE00}, "\"\xEF\xBF\xBD\""},                         // a lone low surrogate
        {{'"', '\\', '/'}, "\"\\\"\\\\/\""},
        {{0, 1, 0x1F, '\n', '\r', '\t', 0x0B}, "\"\\u0000\\u0001\\u001f\\n\\r\\t\\u000b\""},
        {{}, "\"\""},
    };
    for (const Case &c : cases) EXPECT_EQ(Json16(c.units), c.json);
}

TEST(TraceFormat, LinesOfCalls) {
    std::string out;
    TraceAppendEntry(out, EntryPoint::Open, -4);
    TraceAppendEntry(out, EntryPoint::Close, 0);
    EXPECT_EQ(out, "{\"ep\":\"open\",\"ret\":-4}\n{\"ep\":\"close\"}\n");

    OutputCall tag;
    tag.id = SO_TAG_CLOSE;
    tag.name = "SoTagClose";
    tag.argCount = 2;
    tag.args[0] = {ArgType::Unsigned, DZ_TAG_HYPERLINK};
    tag.args[1] = {ArgType::Signed, 0xFFFFFFFFu};
    out.clear();
    TraceAppendOutput(out, tag);
    EXPECT_EQ(out, "{\"rt\":50,\"fn\":\"SoTagClose\",\"a\":[2147680268,-1]}\n");

    OutputCall font;
    font.id = SO_FONT_NAME;
    font.name = "SoFontName";
    font.argCount = 2;
    font.args[0] = {ArgType::Unsigned, 1};
    font.args[1] = {ArgType::Text, 0}; // no string passed
    out.clear();
    TraceAppendOutput(out, font);
    EXPECT_EQ(out, "{\"rt\":32,\"fn\":\"SoFontName\",\"a\":[1,null]}\n");

    const int32_t words[2] = {-5, 70000};
    OutputCall record;
    record.id = SO_VECTOR_RECORD;
    record.name = "SoVectorRecord";
    record.hasCode = true;
    record.code = 0x318;
    record.hasPayload = true;
    record.payload = reinterpret_cast<const uint8_t *>(words);
    record.payloadSize = 8;
    out.clear();
    TraceAppendOutput(out, record);
    EXPECT_EQ(out, "{\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":792,\"p\":[-5,70000]}\n");
    record.payloadSize = 6; // a partial word is padded with zero bytes and the size given
    out.clear();
    TraceAppendOutput(out, record);
    EXPECT_EQ(out, "{\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":792,\"p\":[-5,4464],\"size\":6}\n");
    record.payloadSize = 0;
    record.payload = nullptr;
    out.clear();
    TraceAppendOutput(out, record);
    EXPECT_EQ(out, "{\"rt\":38,\"fn\":\"SoVectorRecord\",\"code\":792,\"p\":[]}\n");
}

} // namespace
