// The property collector of `ppt97 info` on call sequences written by hand as the filter emits
// them, and the date and character-set conversions it uses.
#include <cstring>

#include "tests/e2e/e2e_support.h"

namespace {

// Builds the calls of a property span.
class Calls {
public:
    explicit Calls(PropertyCollector &sink) : sink_(sink) {}
    void Call(uint16_t id, std::initializer_list<uint32_t> args, const void *payload = nullptr,
              uint32_t size = 0) {
        OutputCall c;
        c.id = id;
        c.name = HostRoutineName(id);
        for (uint32_t a : args) c.args[c.argCount++] = {ArgType::Unsigned, a};
        if (payload != nullptr) {
            c.hasPayload = true;
            c.payload = static_cast<const uint8_t *>(payload);
            c.payloadSize = size;
        }
        sink_.Output(c);
    }
    void Open(uint32_t tagValue) {
        Call(SO_TAG_OPEN, {DZ_TAG_PROPERTY, tagValue}, &zero_, 4);
    }
    void Close(uint32_t tagValue) { Call(SO_TAG_CLOSE, {DZ_TAG_PROPERTY, tagValue}); }
    void CharSet(uint32_t word) { Call(SO_TEXT_CHAR_SET, {word}); }
    void Chars(std::initializer_list<uint32_t> chars) {
        for (uint32_t ch : chars) Call(SO_CHAR, {ch});
    }
    void Name(std::initializer_list<uint32_t> chars, uint32_t tagValue) {
        Call(SO_TAG_OPEN, {DZ_TAG_PROPERTY_NAME, tagValue}, &zero_, 4);
        Chars(chars);
        Call(SO_TAG_CLOSE, {DZ_TAG_PROPERTY_NAME, 0xFFFFFFFFu});
    }
    void Format(int32_t number, int tokens) {
        Call(SO_TAG_OPEN, {0xA0100000u, static_cast<uint32_t>(number)});
        for (int i = 0; i < tokens; ++i) Call(SO_SPECIAL_CHAR, {0x101});
        Call(SO_TAG_CLOSE, {0xA0100000u, static_cast<uint32_t>(number)});
    }
    void Double(double v) {
        uint8_t buffer[12] = {};
        std::memcpy(buffer, &v, sizeof v);
        Call(SO_FIELD_VALUE, {5, 0}, buffer, 12);
    }

private:
    PropertyCollector &sink_;
    uint32_t zero_ = 0;
};

constexpr uint32_t k1252 = 0x14E40100u;
constexpr uint32_t k932 = 0x13A40000u;

TEST(Properties, SpansBecomeNamedValues) {
    PropertyCollector props;
    Calls c(props);
    c.Call(SO_PROPERTY_CHAR_SET, {k1252, 0, 0});
    // Title, an 8-bit string in code page 1252 (0xE9 is e with acute, 0x80 the euro sign).
    c.Open(6);
    c.CharSet(k1252);
    c.Chars({'C', 'a', 'f', 0xE9, ' ', 0x80});
    c.Close(6);
    // Author, a 16-bit string, with the character set put back after it.
    c.Open(4);
    c.CharSet(k1252);
    c.CharSet(DZ_CHARSET_UNICODE);
    c.Chars({0x00C5, 0x4E2D});
    c.CharSet(k1252);
    c.Close(4);
    // Subject, an empty string: the span holds only the character set.
    c.Open(5);
    c.CharSet(k1252);
    c.Close(5);
    // Keywords in code page 932: one two-byte character (hiragana a).
    c.Open(2);
    c.CharSet(k932);
    c.Chars({0x82A0, 'x'});
    c.Close(2);
    // User-defined: an integer at position 0, a yes/no at position 1.
    c.Open((3u << 16) + 62);
    c.CharSet(k1252);
    c.Name({'P', 'a', 'g', 'e', 's'}, (3u << 16) + 62);
    c.Format(-15, 13);
    c.Call(SO_FORMAT_SELECT, {2, 0, static_cast<uint32_t>(-15)});
    const int32_t pages[3] = {42, 0, 0};
    c.Call(SO_FIELD_VALUE, {14, 0}, pages, 12);
    c.Close((3u << 16) + 62);
    c.Open((11u << 16) + 63);
    c.CharSet(k1252);
    c.Name({'D', 'o', 'n', 'e'}, (11u << 16) + 63);
    c.Call(SO_BOOL_TEXT, {0x1012D});
    c.Close((11u << 16) + 63);
    // A floating-point number: the two values inside the definition of format -14 are the
    // format's.
    c.Open((5u << 16) + 64);
    c.CharSet(k1252);
    c.Name({'R', 'a', 't', 'e'}, (5u << 16) + 64);
    c.Call(SO_TAG_OPEN, {0xA0100000u, static_cast<uint32_t>(-14)});
    c.Call(SO_ATTRIBUTE, {0x80, 2, 0, static_cast<uint32_t>(-13)});
    c.Double(99999999999999.0);
    c.Call(SO_ATTRIBUTE, {0x80, 4, 0, static_cast<uint32_t>(-12)});
    c.Double(99999999999999.0);
    c.Call(SO_TAG_CLOSE, {0xA0100000u, static_cast<uint32_t>(-14)});
    c.Format(-13, 16);
    c.Format(-12, 27);
    c.Call(SO_FORMAT_SELECT, {2, 0, static_cast<uint32_t>(-14)});
    c.Double(2.5);
    c.Close((5u << 16) + 64);
    // A date: one day and a half after 1 January 1601.
    c.Open((64u << 16) + 65);
    c.CharSet(k1252);
    c.Name({'W', 'h', 'e', 'n'}, (64u << 16) + 65);
    c.Call(SO_ATTRIBUTE, {0x54, 2305814, 0, 0});
    c.Format(-16, 6);
    c.Call(SO_FORMAT_SELECT, {2, 0, static_cast<uint32_t>(-16)});
    c.Double(1.5);
    c.Close((64u << 16) + 65);
    // A value type the filter does not report: an empty span.
    c.Open((2u << 16) + 66);
    c.CharSet(k1252);
    c.Name({'S', 'h', 'o', 'r', 't'}, (2u << 16) + 66);
    c.Close((2u << 16) + 66);
    // A second "Pages" keeps the first value.
    c.Open((3u << 16) + 67);
    c.Name({'P', 'a', 'g', 'e', 's'}, (3u << 16) + 67);
    const int32_t other[3] = {7, 0, 0};
    c.Call(SO_FIELD_VALUE, {14, 0}, other, 12);
    c.Close((3u << 16) + 67);

    std::string json;
    props.AppendJson(json);
    EXPECT_EQ(json, "{\"title\":\"Caf\xC3\xA9 \xE2\x82\xAC\",\"author\":\"\xC3\x85\xE4\xB8\xAD\","
                    "\"subject\":\"\",\"keywords\":\"\xE3\x81\x82x\",\"Pages\":42,\"Done\":true,"
                    "\"Rate\":2.5,\"When\":\"1601-01-02T12:00:00Z\",\"Short\":null}");
}

TEST(Properties, DatesFromDaysSince1601) {
    struct Case {
        double days;
        const char *iso;
    };
    const Case cases[] = {
        {0.0, "1601-01-01T00:00:00Z"},       {1.0, "1601-01-02T00:00:00Z"},
        {59.0, "1601-03-01T00:00:00Z"},      {134774.0, "1970-01-01T00:00:00Z"},
        {146097.0, "2001-01-01T00:00:00Z"},  {145790.0, "2000-02-29T00:00:00Z"},
        {0.25 + 1.0 / 86400, "1601-01-01T06:00:01Z"},
        {3067670.5, "9999-12-31T12:00:00Z"}, {3067671.0, ""},
        {-1.0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(HostDateFromDays1601(c.days), c.iso) << c.days;
}

TEST(Properties, InfoReportsTheSummaryOfCorpusDecks) {
    E2E_REQUIRE_CORPUS(corpus);
    struct Case {
        const char *deck;
        std::vector<const char *> members; // each must appear in "properties"
    };
    // Values read from the decks' SummaryInformation and DocumentSummaryInformation streams.
    const Case cases[] = {
        {"SampleShow.ppt",
         {"\"title\":\"SlideShow Sample\"", "\"subject\":\"A sample slideshow\"",
          "\"author\":\"Nick Burch\"", "\"keywords\":\"Sample Testing\"",
          "\"comments\":\"This is a sample slideshow, for use with testing etc\"",
          "\"lastAuthor\":\"kiwiwings\"", "\"revision\":\"5\""}},
        {"54880_chinese.ppt",
         {"\"title\":\"\xE3\x82\xB9\xE3\x83\xA9\xE3\x82\xA4\xE3\x83\x89 1\"",
          "\"author\":\"mkawachi\""}},
        {"bug56240.ppt", {"\"title\":\"Folie 1\"", "\"author\":\"bb\"", "\"company\":\"bb\""}},
        {"45543.ppt", {"\"lastAuthor\":\"grizob\"", "\"Compression\":100",
                       "\"DownloadOriginal\":true", "\"ShowNotes\":false"}},
    };
    for (const Case &c : cases) {
        const std::string file = corpus + "/" + c.deck;
        if (access(file.c_str(), F_OK) != 0) continue;
        const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "info", file});
        ASSERT_EQ(r.code, 0) << c.deck << "\n" << r.err;
        const size_t at = r.out.find(",\"properties\":{");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string properties = r.out.substr(at);
        for (const char *member : c.members)
            EXPECT_NE(properties.find(member), std::string::npos)
                << c.deck << ": " << member << " not in " << properties;
    }
}

} // namespace
