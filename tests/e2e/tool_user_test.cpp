// ppt97 as a user meets it: decks drawn side by side in processes of their own, a full disk,
// failed files, standard input and output, page sizes in pixels, the index page, the PDF's
// information and the messages of refused files.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

using namespace dzfx;

// Slides each with a title "Slide title N".
Built TitledDeck(uint32_t slides) {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    for (uint32_t i = 1; i <= slides; ++i) {
        Drawing d(i + 1);
        d.Add({.type = kShapeTextBox,
               .anchor = {100, 100, 3000, 600},
               .textbox = ShapeText(kTextTypeTitle, "Slide title " + std::to_string(i))});
        d.Add({.type = kShapeRectangle, .anchor = {576, 1152, 2304, 2880}});
        p.AddSlide({d.Build()});
    }
    return p.Build();
}

std::string Sh(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

e2e::ProcessResult Ppt97(std::vector<std::string> args, int timeout = 300) {
    args.insert(args.begin(), e2e::ToolPath());
    return e2e::RunProcess(args, timeout);
}

// A PNG's width and height from its header.
std::pair<unsigned, unsigned> PngSize(const std::string &bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](size_t at) {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
        return (static_cast<unsigned>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    return {be(16), be(20)};
}

class ToolUser : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("dz-tool-user-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        deck_ = (dir_ / "titled.ppt").string();
        std::string error;
        ASSERT_TRUE(WriteCompoundFile(Arrange(TitledDeck(3)), deck_, &error)) << error;
        encrypted_ = (dir_ / "locked.ppt").string();
        ASSERT_TRUE(WriteCompoundFile(Arrange(TitledDeck(1), {.encryptedSummary = true}), encrypted_, &error));
        noise_ = (dir_ / "noise.ppt").string();
        std::ofstream(noise_) << "not a compound document";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string deck_, encrypted_, noise_;
};

TEST_F(ToolUser, FailedFilesLeaveNoDirectoryAndTheIndexSaysWhy) {
    const fs::path out = dir_ / "out";
    const e2e::ProcessResult r = Ppt97({"render", "-o", out.string(), deck_, noise_, encrypted_});
    EXPECT_EQ(r.code, 3) << r.err; // the highest: refused
    EXPECT_TRUE(fs::exists(out / "titled" / "slide-003.png"));
    EXPECT_FALSE(fs::exists(out / "noise")) << "an unreadable file leaves no directory";
    EXPECT_FALSE(fs::exists(out / "locked")) << "a refused file leaves no directory";
    EXPECT_NE(r.err.find("locked.ppt: the filter refused the file: code -4 (encrypted"), std::string::npos) << r.err;
    const std::string index = e2e::ReadFile((out / "index.html").string());
    for (const char *says : {"<h1>titled.ppt</h1>", "<h1>noise.ppt</h1>",
                             "Not drawn: cannot be read as a compound document",
                             "Not drawn: the filter refused the file: code -4 (encrypted"})
        EXPECT_NE(index.find(says), std::string::npos) << says << "\n" << index;

    // Plain text marks the failed file; JSON gives it an error.
    const e2e::ProcessResult t = Ppt97({"text", deck_, noise_});
    EXPECT_EQ(t.code, 2);
    EXPECT_NE(t.out.find("=== " + noise_ + ": failed: cannot be read as a compound document"), std::string::npos)
        << t.out;
    EXPECT_NE(t.out.find("=== " + deck_ + "\n--- slide 1\nSlide title 1\n"), std::string::npos) << t.out;
}

TEST_F(ToolUser, PagesBeyondTheDeckAreNamedAndTextTakesPages) {
    const fs::path out = dir_ / "pages";
    const e2e::ProcessResult r = Ppt97({"render", "--pages", "2,5-7,9", "-o", out.string(), deck_});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("--pages: the deck has 3 slides; no slide 5-7, 9"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(out / "slide-002.png"));
    EXPECT_FALSE(fs::exists(out / "slide-001.png"));

    const e2e::ProcessResult t = Ppt97({"text", "--pages", "2-3,8", deck_});
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.out, "--- slide 2\nSlide title 2\n\n--- slide 3\nSlide title 3\n\n");
    EXPECT_NE(t.err.find("no slide 8"), std::string::npos) << t.err;
}

TEST_F(ToolUser, PagesBeyondADeckOfOneSlide) {
    E2E_REQUIRE_CORPUS(corpus);
    const e2e::ProcessResult t = Ppt97({"text", "--pages", "2", corpus + "/bug60993.ppt"});
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_NE(t.err.find("--pages: the deck has 1 slide; no slide 2"), std::string::npos) << t.err;
}

TEST_F(ToolUser, StandardInputAndOutput) {
    // "-" is the deck on standard input, for every command.
    struct Case {
        std::string command;
        std::string says; // on standard output
    };
    const Case cases[] = {
        {"text -", "--- slide 3\nSlide title 3\n"},
        {"info -", "\"file\":\"-\""},
        {"trace -", "{\"ep\":\"open\",\"ret\":0}"},
        {"pictures -o " + Sh((dir_ / "pictures").string()) + " -", ""},
    };
    for (const Case &c : cases) {
        const e2e::ProcessResult r = e2e::RunProcess(
            {"sh", "-c", Sh(e2e::ToolPath()) + " " + c.command + " < " + Sh(deck_)});
        EXPECT_EQ(r.code, 0) << c.command << ": " << r.err;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.command << ":\n" << r.out.substr(0, 400);
    }
    // render: a PDF to standard output, or the one PNG or SVG page selected.
    const e2e::ProcessResult pdf = e2e::RunProcess(
        {"sh", "-c", Sh(e2e::ToolPath()) + " render --format pdf -o - - < " + Sh(deck_)});
    EXPECT_EQ(pdf.code, 0) << pdf.err;
    EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdf.out.find("%%EOF"), std::string::npos);
    const e2e::ProcessResult png = Ppt97({"render", "--pages", "2", "--width", "320", "-o", "-", deck_});
    EXPECT_EQ(png.code, 0) << png.err;
    EXPECT_EQ(PngSize(png.out), (std::pair<unsigned, unsigned>{320, 240}));
    const e2e::ProcessResult svg = Ppt97({"render", "--format", "svg", "--pages", "1", "-o", "-", deck_});
    EXPECT_EQ(svg.code, 0) << svg.err;
    EXPECT_NE(svg.out.find("</svg>"), std::string::npos);
    EXPECT_FALSE(fs::exists("-")) << "-o - made a directory named -";

    const e2e::ProcessResult many = Ppt97({"render", "-o", "-", deck_});
    EXPECT_EQ(many.code, 1);
    EXPECT_NE(many.err.find("select it with --pages N"), std::string::npos) << many.err;
}

TEST_F(ToolUser, PixelSizesKeepTheProportions) {
    struct Case {
        std::vector<std::string> size;
        unsigned width, height;
    };
    const Case cases[] = {
        {{"--width", "400"}, 400, 300},
        {{"--height", "150"}, 200, 150},
        {{"--width", "400", "--height", "100"}, 133, 100}, // fits inside both
    };
    for (const Case &c : cases) {
        const fs::path out = dir_ / ("size-" + c.size[1]);
        std::vector<std::string> args = {"render", "--pages", "1", "-o", out.string()};
        args.insert(args.end(), c.size.begin(), c.size.end());
        args.push_back(deck_);
        const e2e::ProcessResult r = Ppt97(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(PngSize(e2e::ReadFile((out / "slide-001.png").string())),
                  (std::pair<unsigned, unsigned>{c.width, c.height}))
            << c.size[0] << " " << c.size[1];
    }
    EXPECT_EQ(Ppt97({"render", "--format", "pdf", "--width", "100", "-o", (dir_ / "x").string(), deck_}).code, 1);
}

// A slide's outline entry is its title placeholder's text, wherever that stands among the
// slide's texts; a slide without a title is "Slide N", never its first body paragraph.
TEST_F(ToolUser, ThePdfOutlineNamesEachSlideByItsTitleText) {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster();
    Drawing first(2);
    first.Add({.type = kShapeTextBox, .anchor = {100, 1000, 3000, 1600},
               .textbox = ShapeText(kTextTypeBody, "Body before the title")});
    first.Add({.type = kShapeTextBox, .anchor = {100, 100, 3000, 600},
               .textbox = ShapeText(kTextTypeTitle, "The heading")});
    p.AddSlide({first.Build()});
    Drawing second(3);
    second.Add({.type = kShapeTextBox, .anchor = {100, 1000, 3000, 1600},
                .textbox = ShapeText(kTextTypeBody, "Only a body")});
    p.AddSlide({second.Build()});
    const std::string deck = (dir_ / "outline.ppt").string();
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(p.Build()), deck, &error)) << error;

    const fs::path out = dir_ / "outline";
    const e2e::ProcessResult r = Ppt97({"render", "--format", "pdf", "-o", out.string(), deck});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pdf = e2e::ReadFile((out / "outline.pdf").string());
    EXPECT_NE(pdf.find("/Title (The heading)"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (Slide 2)"), std::string::npos);
    EXPECT_EQ(pdf.find("/Title (Body before the title)"), std::string::npos);
    EXPECT_EQ(pdf.find("/Title (Only a body)"), std::string::npos);
}

TEST_F(ToolUser, ThePdfCarriesItsTitleAndAnOutlineOfTheSlides) {
    const fs::path out = dir_ / "pdf";
    const e2e::ProcessResult r = Ppt97({"render", "--format", "pdf", "-o", out.string(), deck_});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string pdf = e2e::ReadFile((out / "titled.pdf").string());
    EXPECT_NE(pdf.find("/Outlines"), std::string::npos);
    EXPECT_NE(pdf.find("/Title (titled)"), std::string::npos) << "the stem, without a title property";
    EXPECT_NE(pdf.find("/Title (Slide title 2)"), std::string::npos) << "the outline entry of slide 2";
    const std::string sample = std::string(DZ_BIN_DIR) + "/../samples/sample.ppt";
    if (fs::exists(sample) && e2e::RunProcess({"sh", "-c", "command -v pdfinfo"}).code == 0) {
        ASSERT_EQ(Ppt97({"render", "--format", "pdf", "-o", out.string(), sample}).code, 0);
        const e2e::ProcessResult info = e2e::RunProcess({"pdfinfo", (out / "sample.pdf").string()});
        EXPECT_NE(info.out.find("Title:           dozud_iz97 sample deck"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Author:"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Creator:         ppt97"), std::string::npos) << info.out;
    }
}

// A deck whose drawing process ends abruptly (here killed, as an aborting picture library
// would end it) costs that deck only: the others and the index page still come out.
TEST_F(ToolUser, ADeckWhoseDrawingEndsTheProcessCostsOnlyThatDeck) {
    E2E_REQUIRE_CORPUS(corpus);
    // The corpus deck that takes longest to draw goes first, so that its process is still
    // drawing when it is ended.
    const std::string slow = corpus + "/37625.ppt";
    if (!fs::exists(slow)) GTEST_SKIP() << "no " << slow;
    const fs::path out = dir_ / "abort";
    const std::string script =
        Sh(e2e::ToolPath()) + " render --jobs 1 -o " + Sh(out.string()) + " " + Sh(slow) + " " + Sh(deck_) +
        " & tool=$!; for i in $(seq 2000); do c=$(cat /proc/$tool/task/$tool/children 2>/dev/null);"
        " [ -n \"$c\" ] && break; sleep 0.005; done; sleep 0.3; kill -ABRT $c; wait $tool";
    const e2e::ProcessResult r = e2e::RunProcess({"sh", "-c", script});
    if (r.code == 0) GTEST_SKIP() << "the deck was drawn before it could be ended";
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("37625\\.ppt: drawing it ended by Abort.*after [0-9]+ page")))
        << r.err;
    EXPECT_TRUE(fs::exists(out / "titled" / "slide-003.png")) << "the next deck is drawn";
    const std::string index = e2e::ReadFile((out / "index.html").string());
    EXPECT_NE(index.find("titled.ppt"), std::string::npos) << index;
    for (const auto &e : fs::directory_iterator(out / "37625"))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
}

// An endless input that is no compound file, named or on standard input, is refused at once:
// neither read into memory nor copied to a temporary file without end.
TEST_F(ToolUser, AnEndlessInputIsRefusedAtOnce) {
    for (const std::string &command : {Sh(e2e::ToolPath()) + " text /dev/zero",
                                       Sh(e2e::ToolPath()) + " info - < /dev/zero"}) {
        SCOPED_TRACE(command);
        const e2e::ProcessResult r = e2e::RunProcess({"sh", "-c", command}, 20);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("no compound-file signature"), std::string::npos) << r.err;
    }
}

// The reading commands start small: the dynamic loader's own account (LD_DEBUG=files) of what
// `ppt97 trace`, `info`, `text` and `pictures` load names the filter, its utility library and a
// few system libraries, and none of the renderer's, GLib, libxml2, ICU (opened only when a date
// is written) or the shared C++ runtime.
TEST_F(ToolUser, TheReadingCommandsLoadNoLibraryOfTheRenderer) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer build links the shared C++ runtime and the sanitizers' libraries";
#endif
    for (const std::string command : {"trace", "info", "text", "pictures"}) {
        SCOPED_TRACE(command);
        const std::string output = command == "pictures" ? " -o " + Sh((dir_ / "loaded").string()) : "";
        const std::string script = "LD_DEBUG=files " + Sh(e2e::ToolPath()) + " " + command + output + " " +
                                   Sh(deck_) + " 2>&1 >/dev/null";
        const e2e::ProcessResult r = e2e::RunProcess({"sh", "-c", script});
        ASSERT_EQ(r.code, 0) << r.out;
        std::vector<std::string> loaded;
        const std::regex file(R"(file=([^ ]+) \[[0-9]+\];  (needed|dynamically loaded) by)");
        for (const std::string &line : e2e::SplitLines(r.out)) {
            std::smatch m;
            if (std::regex_search(line, m, file)) loaded.push_back(fs::path(m[1].str()).filename().string());
        }
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), "dozud_iz97.so"), loaded.end()) << r.out;
        for (const std::string &name : loaded)
            for (const char *unwanted : {"libcairo", "libpango", "libglib", "libgobject", "libgio", "libgsf",
                                         "libxml2", "libicu", "libstdc++"})
                EXPECT_NE(name.rfind(unwanted, 0), 0u) << command << " loads " << name;
        EXPECT_LE(loaded.size(), 6u) << r.out;
    }
}

// On a terminal (a pseudo-terminal that script(1) opens): one line that is rewritten in place
// with the deck, the decks done of all and the pages, never the line per deck of a pipe, and the
// summary at the end on a line of its own.
TEST_F(ToolUser, OnATerminalProgressIsOneUpdatingLineAndASummary) {
    if (e2e::RunProcess({"sh", "-c", "command -v script"}).code != 0) GTEST_SKIP() << "no script(1) (bsdutils)";
    const fs::path out = dir_ / "terminal";
    const std::string command = Sh(e2e::ToolPath()) + " render --jobs 1 -o " + Sh(out.string()) + " " + Sh(deck_) +
                                " " + Sh(encrypted_) + " " + Sh(noise_) + " >/dev/null";
    const e2e::ProcessResult r =
        e2e::RunProcess({"env", "SHELL=/bin/sh", "script", "-qec", command, "/dev/null"});
    ASSERT_EQ(r.code, 3) << r.out << r.err; // the worst of the three: the refused deck
    const std::string &tty = r.out;
    EXPECT_TRUE(std::regex_search(tty, std::regex(R"(\r\x1B\[K\[[0-3]/3\] titled\.ppt[^\r\n]*, [0-9]+ pages?)")))
        << tty;
    EXPECT_FALSE(std::regex_search(tty, std::regex(R"(\[[1-3]/3\] [^\r\n]*: (3 pages|failed)[^\r\n]*, [0-9.]+ s)")))
        << "a pipe's line per deck on a terminal:\n" << tty;
    // The messages of the failed decks and the summary each start on a cleared line.
    EXPECT_TRUE(std::regex_search(tty, std::regex(R"(\r\x1B\[Kppt97: [^\r\n]*locked\.ppt: )"))) << tty;
    EXPECT_TRUE(std::regex_search(tty, std::regex(R"((\n|\r\x1B\[K)ppt97: 3 decks, 3 pages, 2 failed, [0-9.]+ s\r?\n$)")))
        << tty;
}

// A disk that fills up: the file being written is removed, the message names it and the
// system's reason, the exit code is 4, and nothing half written is left.
TEST_F(ToolUser, AFullDiskLeavesNothingHalfWritten) {
    if (e2e::RunProcess({"sh", "-c", "unshare -rm true 2>/dev/null || unshare -m true"}).code != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (no mount namespace)";
    const fs::path out = dir_ / "full";
    fs::create_directories(out);
    for (const char *format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        // 24 KB hold the index page and a few pages of 800 pixels but not all of them.
        const std::string o = Sh(out.string());
        const std::string script =
            "mount -t tmpfs -o size=24k tmpfs " + o + " || exit 77; " + Sh(e2e::ToolPath()) +
 " render --format " + format + (std::string(format) == "png" ? " --width 800" : "") + " -o " + o + " " + Sh(deck_) + " " + Sh(deck_) +
            " " + Sh(deck_) + "; rc=$?; find " + o + " -name '.*' -type f | sed 's/^/LEFT /'; " +
            "for f in $(find " + o + " -name '*.png'); do echo \"PNG $(tail -c 8 $f | od -An -c | tr -d ' \\n')\"; done; " +
            "exit $rc";
        std::string prefix = "unshare -rm sh -c ";
        if (e2e::RunProcess({"sh", "-c", "unshare -rm true"}).code != 0) prefix = "unshare -m sh -c ";
        const e2e::ProcessResult r = e2e::RunProcess({"sh", "-c", prefix + Sh(script)});
        if (r.code == 77) GTEST_SKIP() << "tmpfs cannot be mounted: " << r.err;
        EXPECT_EQ(r.code, 4) << r.out << r.err;
        EXPECT_TRUE(std::regex_search(r.err, std::regex("cannot write [^:]*: No space left on device")))
            << r.err;
        EXPECT_EQ(r.out.find("LEFT "), std::string::npos) << "a temporary file is left:\n" << r.out;
        // Every PNG that is there ends with its IEND chunk.
        for (const std::string &line : e2e::SplitLines(r.out))
            if (line.rfind("PNG ", 0) == 0 && line.find("IEND") == std::string::npos)
                ADD_FAILURE() << "a truncated PNG: " << line;
    }
}

} // namespace
