// `ppt97 render` through the tool: every corpus deck the filter reads renders in all three
// formats, the SVGs and PDFs are accepted by independent readers, and the files, page
// selection and index page are as the help says.
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using e2e::ProcessResult;

ProcessResult Ppt97(std::vector<std::string> args, int timeout = 300) {
    args.insert(args.begin(), e2e::ToolPath());
    return e2e::RunProcess(args, timeout);
}

fs::path FreshDir(const std::string &name) {
    const fs::path dir = fs::temp_directory_path() / ("dz-render-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

bool HaveProgram(const char *name) {
    return e2e::RunProcess({"sh", "-c", std::string("command -v ") + name}).code == 0;
}

std::string Stem(const std::string &file) {
    std::string base = e2e::BaseName(file);
    return base.substr(0, base.rfind('.'));
}

TEST(RenderTool, EveryReadableCorpusDeckRendersInEachFormat) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::vector<std::string> files = e2e::CorpusFiles(corpus);
    // The slides of each deck the filter reads, from `ppt97 info`.
    std::vector<std::string> infoArgs = {"info"};
    infoArgs.insert(infoArgs.end(), files.begin(), files.end());
    const ProcessResult info = Ppt97(infoArgs);
    std::map<std::string, int> slides;
    const std::regex fileRe("\"file\":\"([^\"]*)\""), slidesRe("\"slides\":([0-9]+)");
    for (const std::string &line : e2e::SplitLines(info.out)) {
        std::smatch f, s;
        if (line.find("\"error\"") != std::string::npos) continue;
        if (std::regex_search(line, f, fileRe) && std::regex_search(line, s, slidesRe))
            slides[f[1]] = std::stoi(s[1]);
    }
    ASSERT_GT(slides.size(), 50u);

    const bool rsvg = HaveProgram("rsvg-convert"), pdfinfo = HaveProgram("pdfinfo");
    const bool qpdf = HaveProgram("qpdf");
    EXPECT_TRUE(rsvg) << "rsvg-convert is not installed: install librsvg2-bin (scripts/deps.sh does)";
    EXPECT_TRUE(pdfinfo) << "pdfinfo is not installed: install poppler-utils (scripts/deps.sh does)";
    EXPECT_TRUE(qpdf) << "qpdf is not installed: install qpdf (scripts/deps.sh does)";
    for (const char *format : {"png", "svg", "pdf"}) {
        SCOPED_TRACE(format);
        const fs::path out = FreshDir(format);
        std::vector<std::string> args = {"render", "--format", format, "--jobs", "4", "-o",
                                         out.string()};
        args.insert(args.end(), files.begin(), files.end());
        const ProcessResult r = Ppt97(args);
        ASSERT_TRUE(r.exited) << r.err;
        // Refused and unreadable files set the exit code; no page may fail to be written.
        EXPECT_LE(r.code, 3) << r.err;
        EXPECT_EQ(r.err.find("not written"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("host-side"), std::string::npos) << r.err;
        EXPECT_TRUE(fs::exists(out / "index.html"));
        for (const auto &[file, count] : slides) {
            const fs::path dir = out / Stem(file);
            if (std::string(format) == "pdf") {
                const fs::path pdf = dir / (Stem(file) + ".pdf");
                if (count == 0) continue;
                ASSERT_TRUE(fs::exists(pdf)) << file;
                if (pdfinfo) {
                    const ProcessResult p = e2e::RunProcess({"pdfinfo", pdf.string()});
                    EXPECT_EQ(p.code, 0) << file << ": " << p.err;
                    EXPECT_NE(p.out.find("Pages:           " + std::to_string(count) + "\n"),
                              std::string::npos) << file << ":\n" << p.out;
                }
                // A sound file: no damaged cross-reference entry, no repeated key.
                if (qpdf) {
                    const ProcessResult q = e2e::RunProcess({"qpdf", "--check", pdf.string()});
                    EXPECT_EQ(q.code, 0) << file << ":\n" << q.out << q.err;
                }
                continue;
            }
            for (int n = 1; n <= count; ++n) {
                char name[32];
                std::snprintf(name, sizeof name, "slide-%03d.%s", n, format);
                ASSERT_TRUE(fs::exists(dir / name)) << file << " " << name;
                if (rsvg && std::string(format) == "svg") {
                    const ProcessResult p = e2e::RunProcess(
                        {"rsvg-convert", "-o", (out / "check.png").string(), (dir / name).string()});
                    EXPECT_EQ(p.code, 0) << file << " " << name << ": " << p.err;
                }
            }
            char next[32];
            std::snprintf(next, sizeof next, "slide-%03d.%s", count + 1, format);
            EXPECT_FALSE(fs::exists(dir / next)) << file;
        }
        fs::remove_all(out);
    }
}

TEST(RenderTool, PagesNotesAndTheIndexOfTheSampleDeck) {
    const std::string sample = std::string(DZ_BIN_DIR) + "/../samples/sample.ppt";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample deck";
    const fs::path out = FreshDir("sample");
    const ProcessResult r = Ppt97({"render", "--notes", "--pages", "1,3", "-o", out.string(), sample});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, ""); // no progress when standard error is not a terminal
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The sample deck has six slides and the notes pages of slides 1 and 2.
    EXPECT_EQ(names, (std::vector<std::string>{"index.html", "notes-001.png", "slide-001.png",
                                              "slide-003.png"}));
    const std::string index = e2e::ReadFile((out / "index.html").string());
    for (const char *says : {"<a href=\"slide-001.png\"><img src=\"slide-001.png\"",
                             "Slide 3", "Notes page 1"})
        EXPECT_NE(index.find(says), std::string::npos) << says << "\n" << index;
    EXPECT_EQ(index.find("Slide 2"), std::string::npos);

    // A PNG at 192 dpi is twice the size of one at 96 dpi.
    const fs::path hi = FreshDir("sample-dpi");
    const ProcessResult dpi =
        Ppt97({"render", "--dpi", "192", "--pages", "1", "--progress", "-o", hi.string(), sample});
    ASSERT_EQ(dpi.code, 0) << dpi.err;
    // Without a terminal: a line per deck done, and the sum at the end.
    EXPECT_TRUE(std::regex_match(dpi.err, std::regex("\\[1/1\\] sample\\.ppt: 1 page, [0-9.]+ s\n"
                                                     "ppt97: 1 deck, 1 page, 0 failed, [0-9.]+ s\n")))
        << dpi.err;
    auto width = [](const fs::path &png) {
        const std::string bytes = e2e::ReadFile(png.string());
        if (bytes.size() < 24) return 0u;
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + 16;
        return (static_cast<unsigned>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    };
    EXPECT_EQ(width(hi / "slide-001.png"), 2 * width(out / "slide-001.png"));
    // In a PDF the notes pages follow the slides, and the index links to each page.
    const fs::path pdf = FreshDir("sample-pdf");
    ASSERT_EQ(Ppt97({"render", "--format", "pdf", "--notes", "-o", pdf.string(), sample}).code, 0);
    EXPECT_TRUE(fs::exists(pdf / "sample.pdf"));
    const std::string pdfIndex = e2e::ReadFile((pdf / "index.html").string());
    // Each page is a thumbnail linking to its page of the PDF; notes page 1 stands beside slide 1.
    for (const char *says : {"<a href=\"sample.pdf#page=3\"><img src=\"thumb-slide-003.png\" alt=\"Slide 3\">",
                             "<a href=\"sample.pdf#page=8\"><img src=\"thumb-notes-002.png\"",
                             "<div class=\"pair\"><figure><a href=\"sample.pdf#page=1\">"
                             "<img src=\"thumb-slide-001.png\" alt=\"Slide 1\"></a><figcaption>Slide 1</figcaption>"
                             "</figure>\n<figure class=\"notes\"><a href=\"sample.pdf#page=7\">"})
        EXPECT_NE(pdfIndex.find(says), std::string::npos) << says << "\n" << pdfIndex;
    EXPECT_EQ(e2e::ReadFile((pdf / "thumb-slide-003.png").string()).substr(1, 3), "PNG");
    fs::remove_all(out);
    fs::remove_all(hi);
    fs::remove_all(pdf);
}

// With --notes every slide is also recorded for its notes page, the slides not selected too;
// a picture that recording meets first is still drawn in full on the PNG slides after it (it
// was a blank stand-in, a black box, on iisd_report.ppt's slide 4 and customGeo.ppt's slide 30).
TEST(RenderTool, SlidesAreDrawnTheSameWithTheirNotesPages) {
    E2E_REQUIRE_CORPUS(corpus);
    const struct {
        const char *deck, *page;
    } cases[] = {{"iisd_report.ppt", "4"}, {"customGeo.ppt", "30"}};
    for (const auto &c : cases) {
        const std::string file = corpus + "/" + c.deck;
        if (!fs::exists(file)) continue;
        SCOPED_TRACE(c.deck);
        const fs::path alone = FreshDir("slide-alone"), noted = FreshDir("slide-noted");
        ASSERT_EQ(Ppt97({"render", "--pages", c.page, "-o", alone.string(), file}).code, 0);
        ASSERT_EQ(Ppt97({"render", "--notes", "--pages", c.page, "-o", noted.string(), file}).code, 0);
        const std::string name = "slide-" + std::string(3 - std::strlen(c.page), '0') + c.page + ".png";
        EXPECT_TRUE(e2e::SamePixels((alone / name).string(), (noted / name).string())) << name;
        fs::remove_all(alone);
        fs::remove_all(noted);
    }
}

// --no-index writes the pages alone: no index page and, for a PDF, no thumbnails; the PDF's
// pages look as they do in the PDF written with an index.
TEST(RenderTool, WithoutTheIndexThePagesAloneAreWritten) {
    const std::string sample = std::string(DZ_BIN_DIR) + "/../samples/sample.ppt";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample deck";
    auto names = [](const fs::path &dir) {
        std::vector<std::string> found;
        for (const auto &e : fs::recursive_directory_iterator(dir))
            found.push_back(fs::relative(e.path(), dir).string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const fs::path png = FreshDir("noindex-png");
    ASSERT_EQ(Ppt97({"render", "--no-index", "--pages", "2,4", "-o", png.string(), sample}).code, 0);
    EXPECT_EQ(names(png), (std::vector<std::string>{"slide-002.png", "slide-004.png"}));

    const fs::path alone = FreshDir("noindex-pdf"), indexed = FreshDir("indexed-pdf");
    const ProcessResult r = Ppt97({"render", "--format", "pdf", "--notes", "--no-index", "-o", alone.string(), sample});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names(alone), (std::vector<std::string>{"sample.pdf"}));
    ASSERT_EQ(Ppt97({"render", "--format", "pdf", "--notes", "-o", indexed.string(), sample}).code, 0);
    ASSERT_TRUE(fs::exists(indexed / "index.html"));
    if (HaveProgram("pdftoppm")) {
        for (const fs::path &dir : {alone, indexed}) {
            const ProcessResult raster = e2e::RunProcess(
                {"pdftoppm", "-r", "150", "-png", (dir / "sample.pdf").string(), (dir / "page").string()});
            ASSERT_EQ(raster.code, 0) << raster.err;
        }
        size_t pages = 0;
        for (const auto &e : fs::directory_iterator(alone)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("page", 0) != 0) continue;
            ++pages;
            // With an index each page is drawn from a recording of it, painted as a form: at
            // low resolutions poppler places the edges of thin and dashed lines in forms a
            // pixel apart.
            EXPECT_LT(e2e::DifferingShare(e.path().string(), (indexed / name).string()), 0.01) << name;
        }
        EXPECT_EQ(pages, 8u); // six slides and two notes pages
    }
    fs::remove_all(png);
    fs::remove_all(alone);
    fs::remove_all(indexed);
}

// A page that cannot be written is reported, the others are still written, and the exit code
// says so.
TEST(RenderTool, APageThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
    const std::string sample = std::string(DZ_BIN_DIR) + "/../samples/sample.ppt";
    if (!fs::exists(sample)) GTEST_SKIP() << "no sample deck";
    const fs::path out = FreshDir("blocked");
    fs::create_directories(out / "slide-002.png"); // a directory where the page would go
    const ProcessResult r = Ppt97({"render", "-o", out.string(), sample});
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_NE(r.err.find("slide 2: not written"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_regular_file(out / "slide-001.png"));
    EXPECT_TRUE(fs::is_regular_file(out / "slide-003.png"));
    EXPECT_TRUE(fs::is_directory(out / "slide-002.png")); // left as it was
    EXPECT_NE(e2e::ReadFile((out / "index.html").string()).find("Slide 2: not drawn"),
              std::string::npos);
    fs::remove_all(out);
}

// The slides' text as `ppt97 text` prints it: one string per slide, in order.
std::vector<std::string> SlideTexts(const std::string &plain) {
    std::vector<std::string> slides;
    bool inSlide = false;
    for (const std::string &line : e2e::SplitLines(plain)) {
        if (line.rfind("--- ", 0) == 0) {
            inSlide = line.rfind("--- slide ", 0) == 0;
            if (inSlide) slides.emplace_back();
        } else if (inSlide) {
            slides.back() += line + "\n";
        }
    }
    return slides;
}

// Drops ASCII and Unicode spaces (no-break, the spaces of U+2000 to U+200B, the ideographic
// space), so that words compare whatever spacing a PDF reader puts between glyphs.
std::string WithoutSpaces(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) continue;
        if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            static_cast<unsigned char>(s[i + 2]) <= 0x8B) {
            i += 2;
            continue;
        }
        if (c == 0xE3 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
            static_cast<unsigned char>(s[i + 2]) == 0x80) {
            i += 2;
            continue;
        }
        out += s[i];
    }
    return out;
}

// A word whose characters a PDF of ours need not hold as they are: symbol-font characters
// (the private use area, drawn as the Unicode characters they show) and, without a font for
// them, East Asian characters (drawn as boxes).
bool Drawable(const std::string &word, bool eastAsianFont) {
    for (size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        if (c == 0xEE || (c == 0xEF && i + 1 < word.size() && static_cast<unsigned char>(word[i + 1]) < 0xA4))
            return false;
        // U+2E80 to U+DFFF, U+FF00 to U+FFEF and beyond U+FFFF.
        const auto next = i + 1 < word.size() ? static_cast<unsigned char>(word[i + 1]) : 0;
        const bool eastAsian = c >= 0xF0 || (c >= 0xE3 && c <= 0xED) || (c == 0xE2 && next >= 0xBA) ||
                               (c == 0xEF && next >= 0xBC);
        if (eastAsian && !eastAsianFont) return false;
    }
    return true;
}

// The text of every rendered PDF page is real text: pdftotext finds on each slide the words
// that `ppt97 text` reports for it (spaces aside, as a reader of the PDF joins and splits
// words by their glyphs' places). Text that runs off its page is drawn but not extracted, so
// a deck passes when nearly all its words are found.
TEST(RenderTool, EachPdfPageHoldsTheWordsOfItsSlide) {
    E2E_REQUIRE_CORPUS(corpus);
    if (!HaveProgram("pdftotext")) GTEST_SKIP() << "no pdftotext: install poppler-utils";
    // Decks hold Chinese and Japanese text up to the ideographs of the supplementary planes
    // (U+20B9F in 54880_chinese.ppt); the set-up installs a font that draws them.
    const bool eastAsianFont =
        !e2e::RunProcess({"sh", "-c", "fc-list ':charset=4e00 20b9f' family"}).out.empty();
    EXPECT_TRUE(eastAsianFont) << "no font draws the CJK ideographs (U+4E00, U+20B9F): install "
                                  "fonts-noto-cjk (scripts/deps.sh does)";
    size_t decks = 0, words = 0;
    for (const std::string &file : e2e::CorpusFiles(corpus)) {
        const ProcessResult text = Ppt97({"text", file});
        if (text.code != 0) continue;
        const std::vector<std::string> slides = SlideTexts(text.out);
        if (slides.empty()) continue;
        SCOPED_TRACE(file);
        const fs::path out = FreshDir("pdftext");
        const ProcessResult r = Ppt97({"render", "--format", "pdf", "-o", out.string(), file});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string pdf = (out / (Stem(file) + ".pdf")).string();
        const ProcessResult extracted = e2e::RunProcess({"pdftotext", "-enc", "UTF-8", pdf, "-"});
        ASSERT_EQ(extracted.code, 0) << extracted.err;
        // pdftotext ends every page with a form feed.
        std::vector<std::string> pages;
        size_t at = 0;
        for (size_t ff; (ff = extracted.out.find('\f', at)) != std::string::npos; at = ff + 1)
            pages.push_back(WithoutSpaces(extracted.out.substr(at, ff - at)));
        ASSERT_EQ(pages.size(), slides.size());
        size_t found = 0, asked = 0;
        std::string missing;
        // The " <address>" that ppt97 text writes after a linked run is no text of the page.
        const std::regex linkTarget(" <[^>\n]*>");
        for (size_t i = 0; i < slides.size(); ++i) {
            std::istringstream in(std::regex_replace(slides[i], linkTarget, ""));
            for (std::string word; in >> word;) {
                word = WithoutSpaces(word);
                if (word.empty() || !Drawable(word, eastAsianFont)) continue;
                ++asked;
                if (pages[i].find(word) != std::string::npos) ++found;
                else missing += " slide " + std::to_string(i + 1) + ": " + word + ";";
            }
        }
        EXPECT_GE(found * 100, asked * 95) << found << " of " << asked << " words; missing:" << missing;
        words += asked;
        ++decks;
        fs::remove_all(out);
    }
    EXPECT_GT(decks, 40u);
    EXPECT_GT(words, 5000u);
}

} // namespace

// A PDF's thumbnails on the index page are its pages as drawn for the PDF, pictures included
// (JPEG and PNG pictures go into the PDF undecoded, yet show in the thumbnail): each one
// shows nearly what the PNG page of the thumbnail's width shows. Slides and notes pages alike,
// for decks of every kind of picture, one of them cropped.
TEST(RenderTool, EachPdfThumbnailShowsItsPageWithItsPictures) {
    E2E_REQUIRE_CORPUS(corpus);
    for (const char *name : {"pictures.ppt", "bug45124.ppt", "54541_cropped_bitmap.ppt", "37625.ppt"}) {
        const std::string file = corpus + "/" + name;
        if (!fs::exists(file)) continue;
        SCOPED_TRACE(file);
        const fs::path pdf = FreshDir("thumbs-pdf"), png = FreshDir("thumbs-png");
        ASSERT_EQ(Ppt97({"render", "--format", "pdf", "--notes", "-o", pdf.string(), file}).code, 0);
        ASSERT_EQ(Ppt97({"render", "--width", "240", "--notes", "-o", png.string(), file}).code, 0);
        const std::string index = e2e::ReadFile((pdf / "index.html").string());
        size_t pages = 0;
        for (const auto &e : fs::directory_iterator(png)) {
            const std::string page = e.path().filename().string();
            if (e.path().extension() != ".png") continue;
            ++pages;
            const fs::path thumb = pdf / ("thumb-" + page);
            ASSERT_TRUE(fs::exists(thumb)) << thumb;
            EXPECT_NE(index.find("<img src=\"thumb-" + page + "\""), std::string::npos) << page;
            EXPECT_LT(e2e::DifferingShare(thumb.string(), e.path().string()), 0.06) << "compare " << thumb
                                                                                       << " with " << e.path();
        }
        EXPECT_GT(pages, 0u);
        fs::remove_all(pdf);
        fs::remove_all(png);
    }
}

// One worker draws deck after deck: what a deck comes to does not depend on the decks drawn
// before it in the same worker. Each deck drawn alone and all drawn together by one worker
// give the same pages, pixel for pixel, and the same messages, in the order of the files
// (decks with pictures, metafiles, damage the compound-file library reports, refusals). A PNG
// page's deflated bytes have been seen to differ now and then on a busy machine, its pixels
// never.
TEST(RenderTool, DecksDrawnOneAfterAnotherByOneWorkerComeOutAsWhenDrawnAlone) {
    E2E_REQUIRE_CORPUS(corpus);
    std::vector<std::string> files;
    for (const char *name : {"pictures.ppt", "clusterfuzz-testcase-minimized-POIHSLFFuzzer-5306877435838464.ppt",
                             "Password_Protected-hello.ppt", "bug56240.ppt", "54880_chinese.ppt", "empty.ppt"})
        if (fs::exists(corpus + "/" + name)) files.push_back(corpus + "/" + name);
    if (files.size() < 3) GTEST_SKIP() << "too few of the decks in " << corpus;
    for (const char *format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        const fs::path together = FreshDir(std::string("together-") + format);
        std::vector<std::string> args = {"render", "--jobs", "1", "--format", format, "-o", together.string()};
        args.insert(args.end(), files.begin(), files.end());
        const ProcessResult all = Ppt97(args);
        std::string alone;
        int worst = 0;
        for (const std::string &file : files) {
            const fs::path dir = FreshDir(std::string("alone-") + format);
            const ProcessResult one = Ppt97({"render", "--format", format, "-o", dir.string(), file});
            alone += one.err;
            worst = std::max(worst, one.code);
            if (one.code != 0 && one.code != 2 && one.code != 3) ADD_FAILURE() << file << ": " << one.err;
            for (const auto &e : fs::directory_iterator(dir)) {
                const std::string name = e.path().filename().string();
                if (name == "index.html" || e.path().extension() == ".pdf") continue; // dates, paths
                const std::string other = (together / Stem(file) / name).string();
                if (name.rfind("thumb-", 0) == 0) {
                    // A thumbnail is played from the PDF page's recording at a small scale,
                    // where a busy machine has been seen to change a few pixels of one.
                    EXPECT_LT(e2e::DifferingShare(e.path().string(), other), 0.01) << file << ": " << name;
                    continue;
                }
                EXPECT_TRUE(e2e::SamePixels(e.path().string(), other)) << file << ": " << name;
            }
            fs::remove_all(dir);
        }
        EXPECT_EQ(all.code, worst);
        EXPECT_EQ(all.err, alone);
        fs::remove_all(together);
    }
}
