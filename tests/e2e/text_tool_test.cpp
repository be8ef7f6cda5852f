// ppt97 text: the deck's text from the output calls, plain and as JSON, over a deck written by
// the fixture builder, several files and files that cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace {

using namespace dzfx;

// Slide 1: a title, and a body of two bulleted paragraphs with a tab, a line break and
// characters outside the 8-bit range; its notes page has a line; slide 2 has no text.
Built TextDeck() {
    // Counted in UTF-16 units, as the style runs below count: "Café", the tab, "first" and the \r
    // make 11, and "second", the \v, "line " and the two-unit emoji make 14, so size() is 25. The
    // \r ends a paragraph, while the \v only breaks the line within one.
    const std::u16string body = u"Caf\u00e9\tfirst\rsecond\vline \U0001F600";
    Record style = Record::Atom(kRtStyleTextPropAtom);
    // Changing the text of the first paragraph means changing this 11, and the 11 subtracted in
    // the second run, because the count includes the closing \r.
    style.U32(11).U16(0).U32(kParaBulletFlags | kParaBulletChar).U16(kBulletOn).U16(0x2022);
    // The second run covers the rest plus one for the end mark that the text itself does not hold:
    // 25 - 11 + 1 = 15. Its bullet is a different character from the first paragraph's, yet the
    // JSON is expected to call both "symbol".
    style.U32(static_cast<uint32_t>(body.size()) - 11 + 1).U16(0).U32(kParaBulletFlags | kParaBulletChar)
        .U16(kBulletOn).U16('#');
    // One character run with an empty property mask spans the whole text and its end mark, 26
    // units, so bold, italic and underline are all expected to be false.
    style.U32(static_cast<uint32_t>(body.size()) + 1).U32(0);

    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing d(2);
    d.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeTitle, "Title")});
    d.Add({.type = kShapeTextBox,
           .anchor = {100, 400, 1000, 900},
           .textbox = {TextHeader(kTextTypeBody), TextChars(body), style}});
    // The slide has to be added before its notes, since the notes page is tied to it through the
    // slideId returned here.
    const Page slide = p.AddSlide({d.Build()});
    Drawing n(3);
    n.Add({.type = kShapeTextBox, .anchor = {100, 100, 1000, 300}, .textbox = ShapeText(kTextTypeNotes, "Say hello")});
    p.AddNotes({n.Build()}, {.slide = slide.slideId});
    // Added without a drawing, this slide checks that an empty page still gets its heading in
    // plain text and its entry in JSON.
    p.AddSlide();
    return p.Build();
}

// Each test gets a freshly written deck and runs the tool on it as a separate process, so what is
// checked is the output, the messages and the exit code.
class TextTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time from
        // overwriting or removing each other's deck.
        path_ = ::testing::TempDir() + "dz_text_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(TextDeck()), path_, &error)) << error;
    }
    // GoogleTest calls this even when an assertion in SetUp failed; removing a file that was never
    // written then just fails, and the result is ignored.
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

TEST_F(TextTool, PlainTextOfEverySectionWithoutBullets) {
    const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    // The \v comes out as a newline, so the second paragraph takes two lines and looks like two
    // paragraphs here; only the JSON keeps them apart. Notes follow after all the slides, and each
    // section ends with a blank line.
    EXPECT_EQ(r.out, "--- slide 1\n"
                     "Title\n"
                     "Caf\u00e9\tfirst\n"
                     "second\n"
                     "line \U0001F600\n"
                     "\n"
                     "--- slide 2\n"
                     "\n"
                     "--- notes of slide 1\n"
                     "Say hello\n"
                     "\n");
}

TEST_F(TextTool, JsonAndSeveralFilesWithOneUnreadable) {
    const std::string missing = ::testing::TempDir() + "dz_text_missing.ppt";
    e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "json", path_, missing, path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 2) << "the unreadable file's code";
    // Builds the JSON of a paragraph that has a single unformatted run, which is why the same text
    // appears twice. The text goes in as it is, so callers pass it already escaped, for example
    // "\\t" for a tab.
    auto block = [](const char *text, const char *bullet, const char *part) {
        return std::string("{\"text\":\"") + text + "\",\"level\":0,\"bullet\":\"" + bullet +
               "\",\"placeholder\":\"" + part + "\",\"runs\":[{\"text\":\"" + text +
               "\",\"bold\":false,\"italic\":false,\"underline\":false,\"link\":null}]}";
    };
    // The path is inserted without escaping, so the comparison relies on a temporary directory
    // whose name needs none in JSON.
    const std::string deck = "{\"file\":\"" + path_ +
                             "\",\"pages\":[{\"kind\":\"slide\",\"number\":1,\"paragraphs\":[\"Title\","
                             "\"Caf\u00e9\\tfirst\",\"second\\nline \U0001F600\"],\"title\":\"Title\",\"blocks\":[" +
                             block("Title", "none", "title") + "," + block("Caf\u00e9\\tfirst", "symbol", "body") +
                             "," + block("second\\nline \U0001F600", "symbol", "body") +
                             "]},"
                             "{\"kind\":\"slide\",\"number\":2,\"paragraphs\":[],\"title\":null,\"blocks\":[]},"
                             "{\"kind\":\"notes\",\"number\":1,\"slide\":1,\"paragraphs\":[\"Say hello\"],\"title\":null,"
                             "\"blocks\":[" + block("Say hello", "none", "notes") + "]}]}\n";
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    // Each file gives one line of JSON, the failed one included. This has to be an ASSERT, because
    // the checks below index the lines.
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0] + "\n", deck);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the error message free.
    EXPECT_EQ(lines[1].rfind("{\"file\":\"" + missing + "\",\"error\":\"cannot be read as a compound document", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2] + "\n", deck) << "the file after the unreadable one is still written";
    EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;

    r = e2e::RunProcess({e2e::ToolPath(), "text", path_, path_});
    EXPECT_EQ(r.code, 0) << r.err;
    // The "===" heading with the path is expected once several files are given; the single-file
    // run above has none.
    EXPECT_EQ(r.out.rfind("=== " + path_ + "\n--- slide 1\nTitle\n", 0), 0u) << r.out;
    // One deck gives the 11 lines of the plain text test, blank ones included, and its "==="
    // heading makes 12.
    EXPECT_EQ(e2e::SplitLines(r.out).size(), 2 * 12u) << r.out;

    r = e2e::RunProcess({e2e::ToolPath(), "text", "--format", "xml", path_});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--format takes plain, json or markdown"), std::string::npos) << r.err;
}

// Many files at once: text and info write each file's output and messages in the order of
// the files given, whatever order they finish in, and end with the worst file's code.
TEST_F(TextTool, ManyFilesAtOnceKeepTheirOrderAndTheWorstCode) {
    const std::string missing = ::testing::TempDir() + "dz_text_missing.ppt";
    const std::string refused = ::testing::TempDir() + "dz_text_refused_" + std::to_string(getpid()) + ".ppt";
    std::string error;
    // A well-formed compound file whose only stream is "Other" can be opened but holds no
    // presentation, so it is refused with code 3, where the missing file gives 2.
    ASSERT_TRUE(WriteCompoundFile(Arrange(StreamSet{{"Other", Bytes(64, 1)}}), refused, &error)) << error;
    std::vector<std::string> files;
    // Indexes 5, 18 and 31 are the missing file, 9 and 26 the refused one, and the other 35 the
    // good deck, so failures fall between successes at uneven distances.
    for (int i = 0; i < 40; ++i) files.push_back(i % 13 == 5 ? missing : i % 17 == 9 ? refused : path_);
    for (const char *command : {"text", "info"}) {
        // The run with a single job is the reference that the run with eight jobs must match byte
        // for byte.
        std::vector<std::string> one = {e2e::ToolPath(), command, "--jobs", "1"};
        std::vector<std::string> many = {e2e::ToolPath(), command, "--jobs", "8"};
        one.insert(one.end(), files.begin(), files.end());
        many.insert(many.end(), files.begin(), files.end());
        const e2e::ProcessResult a = e2e::RunProcess(one);
        const e2e::ProcessResult b = e2e::RunProcess(many);
        ASSERT_TRUE(a.exited && b.exited) << command;
        EXPECT_EQ(a.code, 3) << command << ": the refused file's code is the worst";
        EXPECT_EQ(b.code, a.code) << command;
        EXPECT_EQ(b.out, a.out) << command;
        EXPECT_EQ(b.err, a.err) << command;
        // Also keeps the comparisons above from passing on two empty outputs.
        EXPECT_NE(a.out.find(missing), std::string::npos) << command;
    }
    const e2e::ProcessResult bad = e2e::RunProcess({e2e::ToolPath(), "text", "--jobs", "0", path_});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("--jobs needs a whole number from 1 to 256"), std::string::npos) << bad.err;
    // TearDown removes only path_, so this extra file is removed here.
    std::remove(refused.c_str());
}

// The current date as the host writes it: each format at one moment, in two languages.
TEST(AutomaticDates, EachFormatInTheTextsLanguage) {
    HostClock clock;
    ASSERT_TRUE(HostParseEpoch("1798756215", &clock)); // 2026-12-31 22:30:15 UTC
    const struct {
        uint32_t format;
        const char *english, *german;
    } cases[] = {
        {DZ_DATE_SHORT, "12/31/26", "31.12.26"},
        {DZ_DATE_LONG_WEEKDAY, "Thursday, December 31, 2026", "Donnerstag, 31. Dezember 2026"},
        {DZ_DATE_DAY_MONTH_YEAR, "31 December 2026", "31. Dezember 2026"},
        {DZ_DATE_MONTH_DAY_YEAR, "December 31, 2026", "31. Dezember 2026"},
        {DZ_DATE_DAY_MON_YY, "31-Dec-26", "31-Dez.-26"},
        {DZ_DATE_MONTH_YY, "December 26", "Dezember 26"},
        {DZ_DATE_MON_YY, "Dec-26", "Dez.-26"},
        {DZ_DATE_SHORT_TIME_24, "12/31/26 22:30", "31.12.26 22:30"},
        {DZ_DATE_SHORT_TIME_12, "12/31/26 10:30 PM", "31.12.26 10:30 PM"},
        {DZ_DATE_TIME_24, "22:30", "22:30"},
        {DZ_DATE_TIME_24_SECONDS, "22:30:15", "22:30:15"},
        {DZ_DATE_TIME_12, "10:30 PM", "10:30 PM"},
        {DZ_DATE_TIME_12_SECONDS, "10:30:15 PM", "10:30:15 PM"},
        {DZ_DATE_LAST + 1, "12/31/26", "31.12.26"}, // unknown: the short date
    };
    for (const auto &c : cases) {
        // 0x0409 is the Windows language identifier of US English and 0x0407 that of German. AM
        // and PM are expected unchanged in German.
        EXPECT_EQ(HostFormatDate(c.format, 0x0409, clock), c.english) << c.format;
        EXPECT_EQ(HostFormatDate(c.format, 0x0407, clock), c.german) << c.format;
    }
    EXPECT_EQ(HostFormatDate(DZ_DATE_SHORT, 0xFFFF, clock), "12/31/26") << "an unknown language is US English";
}

// A day stands for its midnight in UTC: 2026-12-31 is day 20818 after 1970-01-01, and 20818 *
// 86400 = 1798675200. The rejected cases cover a day or month that does not exist, a missing
// leading zero, trailing text and empty input.
TEST(AutomaticDates, TheDayOfTheDateOption) {
    const struct {
        const char *text;
        bool good;
        int64_t seconds;
    } cases[] = {
        {"1970-01-01", true, 0},
        {"2026-12-31", true, 1798675200},
        {"2024-02-29", true, 1709164800},
        {"2023-02-29", false, 0},
        {"2026-13-01", false, 0},
        {"2026-1-01", false, 0},
        {"2026-01-01x", false, 0},
        {"", false, 0},
    };
    for (const auto &c : cases) {
        HostClock clock;
        EXPECT_EQ(HostParseDate(c.text, &clock), c.good) << c.text;
        if (c.good) {
            EXPECT_EQ(clock.seconds, c.seconds) << c.text;
        }
    }
    HostClock clock;
    EXPECT_FALSE(HostParseEpoch("12x", &clock));
    EXPECT_FALSE(HostParseEpoch("-5", &clock));
    // Twenty nines exceed even an unsigned 64-bit integer, so this must be rejected rather than
    // wrapped or clamped.
    EXPECT_FALSE(HostParseEpoch("99999999999999999999", &clock));
}

// A text box of thirteen date-and-time fields, one a paragraph, each of its own format, in
// German; the document's date is off.
class DateFields : public ::testing::Test {
protected:
    void SetUp() override {
        std::string chars;
        std::vector<Record> text;
        std::vector<Record> fields;
        for (uint8_t format = 0; format <= DZ_DATE_LAST; ++format) {
            // The position is taken before the "*" is appended, so each field points at its own
            // placeholder: 0, 2, 4 and so on up to 24.
            fields.push_back(Record::Atom(kRtDateTimeMCAtom).U32(static_cast<uint32_t>(chars.size())).U8(format).U8(0).U16(0));
            chars += format < DZ_DATE_LAST ? "*\r" : "*";
        }
        text = ShapeText(kTextTypeOther, chars);
        // The language run covers the 25 characters and the end mark, 26 in all, so the last field
        // is German too.
        text.push_back(Record::Atom(kRtTextSpecialInfoAtom)
                           .U32(static_cast<uint32_t>(chars.size()) + 1).U32(kSpecialInfoLanguage).U16(0x0407));
        // The fields are collected apart from the text because their positions are known only
        // while it is built, and are appended after its records.
        text.insert(text.end(), fields.begin(), fields.end());
        Presentation p;
        p.AddMainMaster();
        Drawing d(2);
        d.Add({.type = kShapeTextBox, .anchor = {100, 100, 3000, 3000}, .textbox = text});
        p.AddSlide({d.Build()});
        Record settings = Record::Container(kRtHeadersFooters, kHeadersFootersOfDocument);
        settings.Add(Record::Atom(kRtHeadersFootersAtom).U16(0).U16(0));
        p.documentRecords = {settings};
        // The tests set SOURCE_DATE_EPOCH themselves; the suite's own is put back after them.
        if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH")) savedEpoch_ = epoch;
        path_ = ::testing::TempDir() + "dz_dates_" + std::to_string(getpid()) + ".ppt";
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(p.Build()), path_, &error)) << error;
    }
    void TearDown() override {
        std::remove(path_.c_str());
        if (savedEpoch_.empty()) unsetenv("SOURCE_DATE_EPOCH");
        else setenv("SOURCE_DATE_EPOCH", savedEpoch_.c_str(), 1);
    }
    std::string path_;
    // Empty means that the variable was not set before the test, so TearDown unsets it instead of
    // restoring a value.
    std::string savedEpoch_;
};

TEST_F(DateFields, ThirteenFieldsShowThirteenValuesOfTheDayGiven) {
    // Only a day is given, so the time formats show midnight: 00:00 on the 24-hour clock and 12:00
    // AM on the 12-hour one.
    const std::string expected = "--- slide 1\n31.12.26\nDonnerstag, 31. Dezember 2026\n31. Dezember 2026\n"
                                 "31. Dezember 2026\n31-Dez.-26\nDezember 26\nDez.-26\n31.12.26 00:00\n"
                                 "31.12.26 12:00 AM\n00:00\n00:00:00\n12:00 AM\n12:00:00 AM\n\n";
    // --date, and --date over SOURCE_DATE_EPOCH.
    setenv("SOURCE_DATE_EPOCH", "0", 1);
    // The epoch of 0 set above would give dates in 1970, so a match shows that --date takes
    // precedence.
    e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--date", "2026-12-31", path_});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // SOURCE_DATE_EPOCH alone: 2026-12-31 00:00 UTC.
    setenv("SOURCE_DATE_EPOCH", "1798675200", 1);
    r = e2e::RunProcess({e2e::ToolPath(), "text", path_});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected);
    // The rendered page shows the same dates (an SVG page carries its text).
    const std::string dir = ::testing::TempDir() + "dz_dates_svg_" + std::to_string(getpid());
    // No --date is passed here; the day still comes from the SOURCE_DATE_EPOCH set for the
    // previous run.
    r = e2e::RunProcess({e2e::ToolPath(), "render", "--format", "svg", "-o", dir, path_});
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string svg = e2e::ReadFile(dir + "/slide-001.svg");
    for (const char *shown : {"Donnerstag, 31. Dezember 2026", "31-Dez.-26", "12:00:00 AM"})
        EXPECT_NE(svg.find(shown), std::string::npos) << shown;
    std::remove((dir + "/slide-001.svg").c_str());
    std::remove((dir + "/index.html").c_str());
    // rmdir removes only an empty directory, so the page and the index have to go first.
    rmdir(dir.c_str());
}

TEST_F(DateFields, ABadDayIsAUsageError) {
    e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "text", "--date", "31.12.2026", path_});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("--date takes a day as YYYY-MM-DD"), std::string::npos) << r.err;
    // A malformed variable is a usage error like a malformed option, and the message has to name
    // the variable so that the user can find the cause. TearDown puts the earlier value back.
    setenv("SOURCE_DATE_EPOCH", "yesterday", 1);
    r = e2e::RunProcess({e2e::ToolPath(), "render", "-o", ::testing::TempDir(), path_});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos) << r.err;
}

} // namespace
