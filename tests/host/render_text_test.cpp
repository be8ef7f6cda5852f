// The text of rendered pages: fixture pages of hand-written text calls, in the order the filter
// makes them, drawn by the renderer's Pango text layer and compared with golden images within
// a tolerance, with the places of their ink checked as well; the text of PDF and SVG pages;
// the characters of symbol fonts. DZ_UPDATE_GOLDEN=1 writes the golden images anew (look at
// them before committing).
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/render.h"

namespace fs = std::filesystem;

namespace {

// A page of 4 x 3 inches: 384 x 288 pixels at 96 dpi, 6 master units a pixel.
constexpr int32_t kW = 2304, kH = 1728;
constexpr uint32_t kBlack = 0x000000, kRed = 0x0000FF; // host colours: red in the low byte
enum : uint32_t {
    kArial = 0, kTimes = 1, kWingdings = 2, kSymbol = 3,
    kWingdings2 = 4, kWingdings3 = 5, kWebdings = 6, kSorts = 7, kFonts = 8
};
constexpr uint32_t kTop = 0x10, kBottom = 0x20, kMiddle = 0x40, kTitle = 0x100, kNoWrap = 0x4;

class NoStreams : public PictureStreams {
public:
    bool Read(std::string_view, uint32_t, uint32_t, std::vector<uint8_t> *) override { return false; }
};

// Writes the output calls of a page's text as the filter makes them.
class TextFeed {
public:
    explicit TextFeed(OutputSink &sink) : sink_(sink) {}

    void Page() {
        Call(SO_SECTION_KIND, {0, 0, 0});
        SoVectorSectionHeader h{48, 0, 0, kW, kH, 576, 576, 16, 0, 0, 0xFFFFFF, 0};
        Call(SO_VECTOR_HEADER, {}, &h, sizeof h);
    }
    void EndPage() { Call(SO_BREAK, {DZ_BREAK_LAST_SECTION, 0}); }
    void Fonts() {
        Call(SO_FONT_TABLE_OPEN, {});
        const char *names[kFonts] = {"Arial",       "Times New Roman", "Wingdings", "Symbol",
                                     "Wingdings 2", "Wingdings 3",     "Webdings",  "Monotype Sorts"};
        for (uint32_t i = 0; i < kFonts; ++i) {
            OutputCall c = Make(SO_FONT_DECLARE, {i, 1, 0, static_cast<uint32_t>(std::strlen(names[i])),
                                                  DZ_CHARSET_UNICODE});
            c.args[2].type = ArgType::Text;
            c.text = names[i];
            sink_.Output(c);
        }
        Call(SO_FONT_TABLE_CLOSE, {});
    }
    // A hyperlink to an address, as the document's list of links declares it; its handle.
    uint32_t Hyperlink(const char *address) {
        OutputCall s = Make(SO_REGISTER_STRING, {DZ_CHARSET_UNICODE, static_cast<uint32_t>(std::strlen(address))});
        s.text = address;
        const uint32_t name = Handle(s);
        OutputCall l = Make(SO_LINK_CREATE, {});
        const uint32_t link = Handle(l);
        Attr(193, 128, static_cast<int32_t>(name), 0);
        Attr(194, 0, 0, 0);
        return link;
    }

    void Record(uint32_t code, std::vector<int32_t> words = {}) { Vector(SO_VECTOR_RECORD, code, words); }
    void Setting(uint32_t code, std::vector<int32_t> words = {}) { Vector(SO_VECTOR_SETTING, code, words); }
    void Char(uint32_t ch) { Call(SO_CHAR, {ch}); }
    void Attr(uint32_t code, int32_t a, int32_t b, int32_t d) {
        Call(SO_ATTRIBUTE, {code, static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(d)});
    }
    // The text transform of a turned frame: rotations (angle, about x, y) in order.
    void Transform(std::vector<std::array<int32_t, 3>> turns) {
        std::vector<int32_t> w = {24, 0, 0, kW, kH, static_cast<int32_t>(turns.size())};
        for (const auto &[angle, x, y] : turns) {
            const int32_t item[10] = {2, x, y, 0, 0, 0, 0, 0, 0, angle};
            w.insert(w.end(), item, item + 10);
        }
        Record(DZ_VR_BEGIN_TRANSFORM, w);
    }
    void Begin(int32_t l, int32_t t, int32_t r, int32_t b, uint32_t flags) {
        Record(DZ_VR_TEXT_FRAME, {l, t, r, b, static_cast<int32_t>(flags), 0, 0, 0, 0, 0});
        Vector(SO_VECTOR_SETTING, DZ_VS_BEGIN_TEXT, {});
        Attr(DZ_ATTR_TEXT_BEGIN, DZ_TEXT_BEGIN_VALUE, 0, 0);
    }
    void End() {
        Vector(SO_VECTOR_SETTING, DZ_VS_END_TEXT, {});
        Record(DZ_VR_END_TEXT_FRAME);
    }
    // Paragraph attributes; a line distance of 0 leaves the font's own.
    void Paragraph(uint32_t align, int32_t left, int32_t first, int32_t line = 0, int32_t before = -1) {
        Attr(DZ_ATTR_ALIGNMENT, static_cast<int32_t>(align), 0, 0);
        if (before < 0) Attr(DZ_ATTR_SPACE_BEFORE, DZ_SPACE_NONE, 0, 0);
        else Attr(DZ_ATTR_SPACE_BEFORE, DZ_SPACE_GIVEN, before, 0);
        Attr(DZ_ATTR_SPACE_AFTER, DZ_SPACE_GIVEN, 0, 0);
        Attr(DZ_ATTR_LINE_SPACING, DZ_LINE_SPACING_DISTANCE, line, 0);
        Attr(DZ_ATTR_INDENTS, left, 0, first);
    }
    void Font(uint32_t font, uint32_t points, uint32_t colour = kBlack, bool bold = false,
              bool italic = false, bool underline = false) {
        Call(SO_TEXT_COLOUR, {0, colour});
        Call(SO_FONT_INDEX, {font});
        Attr(DZ_ATTR_CHAR_SIZE, static_cast<int32_t>(points * 8), 0, 0);
        Attr(DZ_ATTR_CHAR_STYLE, DZ_STYLE_BOLD, bold, 0);
        Attr(DZ_ATTR_CHAR_STYLE, DZ_STYLE_ITALIC, italic, 0);
        Attr(DZ_ATTR_CHAR_STYLE, DZ_STYLE_UNDERLINE, underline, 0);
    }
    // A paragraph's bullet: its span, then the level's definition. A scheme of 0 or more
    // numbers the paragraph from `start`.
    void Bullet(uint32_t level, uint32_t font, uint32_t points, uint32_t colour, uint32_t ch,
                int32_t left, int32_t first, int32_t scheme = -1, int32_t start = 1) {
        Call(SO_TAG_OPEN, {DZ_TAG_BULLET, bullets_, 0});
        Attr(DZ_ATTR_INDENTS, left, 0, std::min(left, first));
        Call(SO_FONT_INDEX, {font});
        Attr(DZ_ATTR_CHAR_SIZE, static_cast<int32_t>(points * 8), 0, 0);
        Call(SO_TEXT_COLOUR, {0, colour});
        Call(SO_CHAR, {ch});
        if (scheme >= 0) Attr(DZ_ATTR_BULLET_NUMBER, scheme, start, 0);
        Attr(DZ_ATTR_BULLET_END, DZ_PARAGRAPH_LEVEL_KIND, 0, 0);
        Call(SO_TAG_CLOSE, {DZ_TAG_BULLET, 0xFFFFFFFFu});
        SoBulletRecord r{};
        r.hanging = static_cast<uint32_t>(std::abs(left - first));
        r.number = bullets_++;
        Call(SO_BULLET_DEFINE, {DZ_PARAGRAPH_LEVEL_KIND, level}, &r, sizeof r);
    }
    void Tabs(std::vector<std::pair<uint32_t, uint32_t>> stops) {
        Attr(DZ_ATTR_TABS_BEGIN, 0, 0, 0);
        for (const auto &[type, position] : stops) {
            SoTabStopRecord r{type, type == DZ_TAB_DECIMAL ? DZ_TAB_DECIMAL_CHAR : 0u, 0, position};
            Call(SO_TAB_STOP, {}, &r, sizeof r);
        }
        Attr(DZ_ATTR_TABS_END, 0, 0, 0);
    }
    // Characters: a tab and a line break as special characters, '\n' ends the paragraph. The
    // level attribute comes with the first character of a paragraph.
    void Text(const std::string &s, uint32_t level = 0, bool bulleted = false) {
        bool started = false;
        for (char ch : s) {
            if (ch == '\n') {
                Call(SO_BREAK, {DZ_BREAK_PARAGRAPH, 0});
                Attr(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, static_cast<int32_t>(level), 0);
                started = false;
                continue;
            }
            if (ch == '\t') {
                Call(SO_SPECIAL_CHAR, {DZ_SPECIAL_TAB});
                continue;
            }
            if (ch == '\v') {
                Call(SO_SPECIAL_CHAR, {DZ_SPECIAL_LINE_BREAK});
                continue;
            }
            if (!started && ch != ' ') {
                Attr(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, static_cast<int32_t>(level), bulleted);
                started = true;
            }
            Call(SO_CHAR, {static_cast<uint8_t>(ch)});
        }
    }
    void LinkTag(bool open, uint32_t link) {
        const uint32_t payload[3] = {0, link, 0};
        if (open) Call(SO_TAG_OPEN, {DZ_TAG_HYPERLINK, link, 0}, payload, sizeof payload);
        else Call(SO_TAG_CLOSE, {DZ_TAG_HYPERLINK, 0xFFFFFFFFu});
    }

private:
    static OutputCall Make(uint16_t id, std::initializer_list<uint32_t> args) {
        OutputCall c;
        c.id = id;
        c.name = HostRoutineName(id);
        for (uint32_t v : args) c.args[c.argCount++] = {ArgType::Unsigned, v};
        return c;
    }
    void Call(uint16_t id, std::initializer_list<uint32_t> args, const void *payload = nullptr,
              uint32_t size = 0) {
        OutputCall c = Make(id, args);
        if (payload != nullptr) {
            c.hasPayload = true;
            c.payload = static_cast<const uint8_t *>(payload);
            c.payloadSize = size;
        }
        sink_.Output(c);
    }
    uint32_t Handle(OutputCall &c) {
        c.hasHandle = true;
        c.handle = next_++;
        sink_.Output(c);
        return c.handle;
    }
    void Vector(uint16_t routine, uint32_t code, const std::vector<int32_t> &words) {
        OutputCall c = Make(routine, {});
        c.hasCode = true;
        c.code = code;
        c.hasPayload = true;
        c.payload = words.empty() ? nullptr : reinterpret_cast<const uint8_t *>(words.data());
        c.payloadSize = static_cast<uint32_t>(words.size() * 4);
        sink_.Output(c);
    }

    OutputSink &sink_;
    uint32_t next_ = 1;
    uint32_t bullets_ = 0;
};

struct Image {
    cairo_surface_t *s = nullptr;
    explicit Image(const std::string &path) { s = cairo_image_surface_create_from_png(path.c_str()); }
    ~Image() { cairo_surface_destroy(s); }
    bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int W() const { return cairo_image_surface_get_width(s); }
    int H() const { return cairo_image_surface_get_height(s); }
    uint32_t At(int x, int y) const { // 0xRRGGBB
        cairo_surface_flush(s);
        const auto *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
    }
    bool Ink(int x, int y) const {
        const uint32_t p = At(x, y);
        return ((p >> 16) & 0xFF) < 160 || ((p >> 8) & 0xFF) < 160 || (p & 0xFF) < 160;
    }
};

// The box of a page's ink in master units; empty (right < left) when there is none.
struct Ink {
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int32_t lines = 0;   // bands of rows with ink, separated by rows without
    int32_t redPixels = 0, darkPixels = 0;
    int32_t W() const { return right - left; }
    int32_t H() const { return bottom - top; }
};

// The ink inside a box of the page (master units; the whole page by default).
Ink InkOf(const Image &img, int32_t l = 0, int32_t t = 0, int32_t r = kW, int32_t b = kH) {
    Ink ink;
    bool previous = false;
    for (int y = t / 6; y < std::min(b / 6, img.H()); ++y) {
        bool row = false;
        for (int x = l / 6; x < std::min(r / 6, img.W()); ++x) {
            if (!img.Ink(x, y)) continue;
            row = true;
            ink.left = std::min(ink.left, x * 6);
            ink.right = std::max(ink.right, x * 6 + 6);
            ink.top = std::min(ink.top, y * 6);
            ink.bottom = std::max(ink.bottom, y * 6 + 6);
            const uint32_t p = img.At(x, y);
            if (((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 100) ++ink.redPixels;
            if (((p >> 16) & 0xFF) < 100) ++ink.darkPixels;
        }
        if (row && !previous) ++ink.lines;
        previous = row;
    }
    return ink;
}

double DifferingShare(const Image &a, const Image &b) {
    if (a.W() != b.W() || a.H() != b.H()) return 1;
    size_t differ = 0;
    for (int y = 0; y < a.H(); ++y)
        for (int x = 0; x < a.W(); ++x) differ += a.Ink(x, y) != b.Ink(x, y);
    return static_cast<double>(differ) / (static_cast<double>(a.W()) * a.H());
}

struct Rendered {
    fs::path dir;
    std::vector<std::string> warnings;
    bool finished = false;
};

Rendered Render(const std::string &name, const std::function<void(TextFeed &)> &script,
                RenderFormat format = RenderFormat::Png, uint32_t thumbnailWidth = 0) {
    Rendered r;
    r.dir = fs::temp_directory_path() / ("dz-text-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(r.dir);
    fs::create_directories(r.dir);
    RenderOptions o;
    o.format = format;
    o.directory = r.dir.string();
    o.stem = name;
    o.thumbnailWidth = thumbnailWidth;
    NoStreams streams;
    RenderSink sink(o, &streams, [&](const std::string &m) { r.warnings.push_back(m); });
    TextFeed feed(sink);
    feed.Fonts();
    feed.Page();
    script(feed);
    feed.EndPage();
    sink.Entry(EntryPoint::Close, 0);
    r.finished = sink.Finish();
    return r;
}

std::string ReadFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char *kLong =
    "A long paragraph runs on past the width of its frame, so that the renderer has to break it "
    "into lines at the spaces between its words.";

// One fixture page per way of placing text, and what its ink must show.
struct TextCase {
    const char *name;
    std::function<void(TextFeed &)> page;
    std::function<void(const Image &)> check;
};

std::vector<TextCase> Cases() {
    std::vector<TextCase> cases;
    cases.push_back({"text-shrunk", [](TextFeed &f) {
        // Eight lines of 20 points in a body frame 960 high (room for about five of them): the
        // text shrinks until it fits, from the frame's top to above its bottom.
        f.Record(DZ_VR_RECTANGLE, {288, 288, 2016, 1248});
        f.Begin(288, 288, 2016, 1248, kTop | DZ_FRAME_SHRINK_TO_FIT);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 20);
        for (int i = 1; i <= 8; ++i) f.Text("Line " + std::to_string(i) + "\n");
        f.Text("\n"); // an empty paragraph at the end needs no room
        f.End();
    }, [](const Image &img) {
        const Ink text = InkOf(img, 300, 300, 2004, 1242);
        EXPECT_EQ(text.lines, 8);
        EXPECT_EQ(InkOf(img, 300, 1254, 2004, kH).lines, 0); // nothing below the frame
        EXPECT_LE(text.top, 288 + 60);
        // Shrunk by a step that fits, not further: the lines fill most of the frame.
        EXPECT_GT(text.H(), 960 * 3 / 4);
    }});
    cases.push_back({"text-grown", [](TextFeed &f) {
        // The same text in a shape that grows to fit it, anchored at the middle: it keeps its
        // size and runs down from the frame's top.
        f.Record(DZ_VR_RECTANGLE, {288, 288, 2016, 768});
        f.Begin(288, 288, 2016, 768, kMiddle | DZ_FRAME_GROW_TO_TEXT);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 20);
        for (int i = 1; i <= 8; ++i) f.Text("Line " + std::to_string(i) + "\n");
        f.End();
    }, [](const Image &img) {
        const Ink text = InkOf(img, 300, 300, 2004, kH);
        EXPECT_EQ(text.lines, 8);
        EXPECT_GT(text.bottom, 768 + 480);
        EXPECT_LE(text.top, 288 + 60);
    }});
    cases.push_back({"text-symbol-bullets", [](TextFeed &f) {
        // A bullet of each symbol font, by its private-use code: each shows as the character
        // the font shows (a filled shape or sign), never as the letter of its byte.
        f.Begin(96, 96, 2208, 1632, kTop);
        const struct {
            uint32_t font, ch;
            const char *text;
        } bullets[] = {{kSymbol, 0xF0B7, "Symbol bullet\n"},       {kWingdings, 0xF06C, "Wingdings circle\n"},
                       {kWingdings2, 0xF097, "Wingdings 2 circle\n"}, {kWingdings3, 0xF07D, "Wingdings 3 arrow\n"},
                       {kWebdings, 0xF03D, "Webdings sign\n"},      {kSorts, 0xF075, "Monotype Sorts diamond\n"}};
        for (const auto &b : bullets) {
            f.Paragraph(1, 288, 0);
            f.Bullet(0, b.font, 20, kRed, b.ch, 288, 0);
            f.Font(kArial, 20);
            f.Text(b.text, 0, true);
        }
        f.End();
    }, [](const Image &img) {
        const Ink bullets = InkOf(img, 96, 96, 96 + 240, kH);
        EXPECT_EQ(bullets.lines, 6);
        EXPECT_GT(bullets.redPixels, 6 * 20);
    }});
    cases.push_back({"text-numbers", [](TextFeed &f) {
        // Numbered lists in four schemes from a start number; an unnumbered paragraph ends
        // the first list, so the next numbered one starts its own.
        f.Begin(96, 96, 2208, 1632, kTop);
        const struct {
            int32_t scheme, start;
            const char *text;
        } items[] = {{DZ_NUMBER_ARABIC_PERIOD, 4, "four\n"},   {DZ_NUMBER_ARABIC_PERIOD, 4, "five\n"},
                     {-1, 0, "no number\n"},                     {DZ_NUMBER_ALPHA_LC_PAREN_RIGHT, 3, "c\n"},
                     {DZ_NUMBER_ROMAN_UC_PERIOD, 2, "two\n"},    {DZ_NUMBER_ROMAN_UC_PERIOD, 2, "three\n"},
                     {DZ_NUMBER_ARABIC_PAREN_BOTH, 9, "nine\n"}, {DZ_NUMBER_ARABIC_PAREN_BOTH, 9, "ten\n"}};
        for (const auto &it : items) {
            f.Paragraph(1, 432, it.scheme >= 0 ? 0 : 432);
            if (it.scheme >= 0) f.Bullet(0, kWingdings, 20, kBlack, 0xF06C, 432, 0, it.scheme, it.start);
            f.Font(kArial, 20);
            f.Text(it.text, 0, it.scheme >= 0);
        }
        f.End();
    }, [](const Image &img) {
        const Ink numbers = InkOf(img, 96, 96, 96 + 420, kH);
        EXPECT_EQ(numbers.lines, 7); // every paragraph but the unnumbered one
        EXPECT_GT(numbers.W(), 150); // "(10)" is wider than any bullet
    }});
    cases.push_back({"text-turned-vertical", [](TextFeed &f) {
        // A frame turned to run down the page, on a shape turned a quarter: the words of its
        // one line stay whole across the turned frame's length.
        f.Transform({{-900, 960, 288}, {900, 1104, 864}});
        f.Begin(960, 0, 960 + 1152, 288, kTop);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 18);
        f.Text("Turned words\n");
        f.End();
        f.Record(DZ_VR_END_TRANSFORM);
    }, [](const Image &img) {
        // Both turns together make a half turn: one line, across the page.
        const Ink ink = InkOf(img);
        EXPECT_EQ(ink.lines, 1);
        EXPECT_GT(ink.W(), 3 * ink.H());
    }});
    cases.push_back({"text-bullets", [](TextFeed &f) {
        f.Begin(96, 96, 2208, 1632, kTop);
        // Level 0 hangs its bullet at 0 with the text at 288; level 1 has a red Wingdings
        // bullet at 288 with the text at 576; the second level-0 paragraph has no bullet span
        // of its own and shows its level's.
        f.Paragraph(1, 288, 0);
        f.Bullet(0, kArial, 20, kBlack, 0x2022, 288, 0);
        f.Font(kArial, 20);
        f.Text("First point\n", 0, true);
        f.Paragraph(1, 576, 288);
        f.Bullet(1, kWingdings, 16, kRed, 0xF06C, 576, 288);
        f.Font(kArial, 16);
        f.Text("A detail of it\n", 1, true);
        f.Paragraph(1, 288, 0);
        f.Font(kArial, 20);
        f.Text("Second point", 0, true);
        f.Text("\n");
        f.End();
    }, [](const Image &img) {
        const Ink all = InkOf(img);
        EXPECT_EQ(all.lines, 3);
        // The bullets stand left of their text, the text at its margins.
        const Ink bullets0 = InkOf(img, 96, 96, 96 + 280, 1632);
        EXPECT_EQ(bullets0.lines, 2) << "a bullet for each level-0 paragraph";
        const Ink text1 = InkOf(img, 96 + 576, 96, 2208, 1632);
        EXPECT_EQ(text1.redPixels, 0) << "the bullet's colour stays with the bullet";
        const Ink bullet1 = InkOf(img, 96 + 288, 96, 96 + 560, 1632);
        EXPECT_GT(bullet1.redPixels, 10);
        EXPECT_GE(InkOf(img, 96 + 300, 96, 2208, 1632).left, 96 + 288 + 6);
    }});
    cases.push_back({"text-title", [](TextFeed &f) {
        f.Begin(192, 192, 2112, 864, kMiddle | kTitle);
        f.Paragraph(3, 0, 0);
        f.Font(kArial, 36, kBlack, true);
        f.Text("A Title\n");
        f.End();
    }, [](const Image &img) {
        const Ink ink = InkOf(img);
        EXPECT_NEAR((ink.left + ink.right) / 2, (192 + 2112) / 2, 24);
        EXPECT_NEAR((ink.top + ink.bottom) / 2, (192 + 864) / 2, 48);
        EXPECT_EQ(ink.lines, 1);
    }});
    cases.push_back({"text-right", [](TextFeed &f) {
        f.Begin(192, 192, 2112, 1536, kTop);
        f.Paragraph(2, 0, 0);
        f.Font(kTimes, 20, kBlack, false, true);
        f.Text("Aligned to the right\vand broken once.\n");
        f.End();
    }, [](const Image &img) {
        const Ink ink = InkOf(img);
        EXPECT_NEAR(ink.right, 2112, 24);
        EXPECT_GT(ink.left, 600);
        EXPECT_EQ(ink.lines, 2);
        // Both lines end at the frame's right.
        EXPECT_NEAR(InkOf(img, 0, 0, kW, 192 + 200).right, 2112, 24);
        EXPECT_NEAR(InkOf(img, 0, 192 + 200, kW, kH).right, 2112, 24);
    }});
    cases.push_back({"text-tabs", [](TextFeed &f) {
        f.Begin(96, 96, 2208, 1632, kTop | kNoWrap);
        f.Paragraph(1, 0, 0);
        f.Tabs({{DZ_TAB_LEFT, 576}, {DZ_TAB_RIGHT, 1440}, {DZ_TAB_CENTRE, 1872}});
        f.Font(kArial, 14);
        f.Text("Name\tLeft\tRight\tMid\n");
        f.Text("X\tLeft\tRightmost\tMiddle\n");
        f.End();
    }, [](const Image &img) {
        for (int32_t row : {0, 1}) {
            const int32_t t = 96 + row * 130, b = t + 130;
            // The left stop starts its text at 96 + 576, the right stop ends it at 96 + 1440.
            EXPECT_NEAR(InkOf(img, 96 + 500, t, 96 + 1000, b).left, 96 + 576, 18) << row;
            EXPECT_NEAR(InkOf(img, 96 + 1000, t, 96 + 1500, b).right, 96 + 1440, 18) << row;
            const Ink mid = InkOf(img, 96 + 1560, t, 2208, b);
            EXPECT_NEAR((mid.left + mid.right) / 2, 96 + 1872, 24) << row;
        }
    }});
    cases.push_back({"text-vertical", [](TextFeed &f) {
        // A tall frame at 960,288 (288 wide, 1152 high) with its text running down the page:
        // the frame turns about its top left, and the text flows in the turned frame.
        f.Transform({{-900, 960, 288}, {0, 1104, 864}});
        f.Begin(960, 0, 960 + 1152, 288, kTop);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 18);
        f.Text("Vertical text\n");
        f.End();
        f.Record(DZ_VR_END_TRANSFORM);
    }, [](const Image &img) {
        const Ink ink = InkOf(img);
        EXPECT_GT(ink.H(), 3 * ink.W());
        EXPECT_GE(ink.left, 960 - 12);
        EXPECT_GE(ink.top, 288 - 12);
    }});
    cases.push_back({"text-rotated", [](TextFeed &f) {
        f.Transform({{300, 1152, 864}});
        f.Begin(576, 720, 1728, 1008, kMiddle);
        f.Paragraph(3, 0, 0);
        f.Font(kArial, 20);
        f.Text("Turned by thirty\n");
        f.End();
        f.Record(DZ_VR_END_TRANSFORM);
    }, [](const Image &img) {
        // Turned counter-clockwise: the line's left end is lower than its right end.
        const Ink ink = InkOf(img);
        EXPECT_GT(ink.H(), 300);
        const Ink leftEnd = InkOf(img, ink.left, 0, ink.left + 120, kH);
        const Ink rightEnd = InkOf(img, ink.right - 120, 0, ink.right, kH);
        EXPECT_GT(leftEnd.top, rightEnd.top + 200);
    }});
    cases.push_back({"text-bottom", [](TextFeed &f) {
        f.Record(DZ_VR_RECTANGLE, {384, 384, 1920, 1440}); // the frame's outline, for the eye
        f.Begin(384, 384, 1920, 1440, kBottom);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 18);
        f.Text("Anchored at\n");
        f.Text("the bottom\n");
        f.End();
    }, [](const Image &img) {
        const Ink ink = InkOf(img, 390, 390, 1914, 1434);
        EXPECT_NEAR(ink.bottom, 1440, 60);
        EXPECT_GT(ink.top, 1000);
        EXPECT_EQ(ink.lines, 2);
    }});
    cases.push_back({"text-paragraph-sizes", [](TextFeed &f) {
        // As the filter gives them, a paragraph's line distance comes before the size of its
        // first run, which it is reckoned for, and again at each later run, reckoned for that
        // run: 18 points ("First", ended by a mark of 10 points), an empty paragraph of 8
        // points, and 18 points again.
        f.Begin(192, 96, 1920, 1632, kTop);
        f.Paragraph(1, 0, 0, 172);
        f.Font(kArial, 18);
        f.Text("First");
        f.Paragraph(1, 0, 0, 95);
        f.Font(kArial, 10);
        f.Text("\n");
        f.Paragraph(1, 0, 0, 76);
        f.Font(kArial, 8);
        f.Text("\n");
        f.Paragraph(1, 0, 0, 172);
        f.Font(kArial, 18);
        f.Text("Second\n");
        f.End();
    }, [](const Image &img) {
        const Ink first = InkOf(img, 0, 96, kW, 96 + 180);
        const Ink second = InkOf(img, 0, 96 + 180, kW, kH);
        EXPECT_EQ(first.lines, 1);
        EXPECT_EQ(second.lines, 1);
        // The first line is 172 master units high and the empty paragraph 76: neither is
        // reckoned against the size of another paragraph's run.
        EXPECT_NEAR(second.top - first.top, 172 + 76, 16);
    }});
    cases.push_back({"text-wrap", [](TextFeed &f) {
        f.Begin(192, 96, 1344, 1632, kTop);
        f.Paragraph(4, 0, 0, 200);
        f.Font(kTimes, 14);
        f.Text(std::string(kLong) + "\n");
        f.End();
        // The same paragraph in a frame that does not wrap runs on in one line.
        f.Begin(192, 1500, 1344, 1700, kTop | kNoWrap);
        f.Paragraph(1, 0, 0);
        f.Font(kTimes, 16);
        f.Text("One line that does not wrap at all\n");
        f.End();
    }, [](const Image &img) {
        const Ink wrapped = InkOf(img, 0, 0, kW, 1480);
        EXPECT_LE(wrapped.right, 1344 + 6);
        EXPECT_GE(wrapped.lines, 4);
        // Lines are the given distance apart, 200 master units; the ink of one is about the size.
        EXPECT_NEAR(wrapped.H(), (wrapped.lines - 1) * 200 + 112, 40);
        const Ink single = InkOf(img, 0, 1480, kW, kH);
        EXPECT_EQ(single.lines, 1);
        EXPECT_GT(single.right, 1344 + 200);
    }});
    return cases;
}

std::string GoldenPath(const std::string &name) {
    return std::string(DZ_RENDER_GOLDEN_DIR) + "/" + name + ".png";
}

TEST(RenderText, EachFixturePageMatchesItsGoldenImageAndPlacesItsInk) {
    const bool update = std::getenv("DZ_UPDATE_GOLDEN") != nullptr;
    for (const TextCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        Rendered r = Render(c.name, c.page);
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        const std::string file = (r.dir / "slide-001.png").string();
        Image img(file);
        ASSERT_TRUE(img.Ok());
        c.check(img);
        if (update) fs::copy_file(file, GoldenPath(c.name), fs::copy_options::overwrite_existing);
        Image golden(GoldenPath(c.name));
        ASSERT_TRUE(golden.Ok()) << "no golden image " << GoldenPath(c.name);
        EXPECT_LT(DifferingShare(img, golden), 0.01);
        fs::remove_all(r.dir);
    }
}

// The text of a PDF or SVG page is text a reader finds, and a hyperlinked run carries its
// address in the PDF.
TEST(RenderText, PdfAndSvgPagesHoldTheirTextAndPdfLinksTheirAddress) {
    auto page = [](TextFeed &f) {
        const uint32_t link = f.Hyperlink("https://example.org/it's");
        f.Begin(192, 192, 2112, 1536, kTop);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 14);
        f.Text("Searchable words ");
        f.LinkTag(true, link);
        f.Text("and a link");
        f.LinkTag(false, link);
        f.Text("\n");
        f.End();
    };
    Rendered pdf = Render("textpdf", page, RenderFormat::Pdf);
    ASSERT_TRUE(pdf.finished);
    const std::string bytes = ReadFile(pdf.dir / "textpdf.pdf");
    EXPECT_NE(bytes.find("/URI (https://example.org/it's)"), std::string::npos);
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string out = (pdf.dir / "text.txt").string();
        ASSERT_EQ(std::system(("pdftotext " + (pdf.dir / "textpdf.pdf").string() + " " + out).c_str()), 0);
        EXPECT_NE(ReadFile(out).find("Searchable words and a link"), std::string::npos) << ReadFile(out);
    }
    Rendered svg = Render("textsvg", page, RenderFormat::Svg);
    ASSERT_TRUE(svg.finished);
    const std::string s = ReadFile(svg.dir / "slide-001.svg");
    EXPECT_NE(s.find(">Searchable words </text>"), std::string::npos);
    EXPECT_NE(s.find("<a xlink:href=\"https://example.org/it's\"><text"), std::string::npos);
    EXPECT_NE(s.find(">and a link</text></a>"), std::string::npos);
    EXPECT_NE(s.find("font-family=\"Arial\""), std::string::npos);
    EXPECT_EQ(s.rfind("</svg>"), s.size() - 7); // still one document, closed once
    fs::remove_all(pdf.dir);
    fs::remove_all(svg.dir);
}

// A text too tall for its frame shrinks by the first step (of 2.5 %) at which it fits: over
// frames a little shorter each time the steps taken grow one by one, none skipped and none
// taken back, from the text's own size down.
TEST(RenderText, ShrunkTextTakesTheFirstStepThatFits) {
    auto sizeIn = [](int32_t height) {
        Rendered svg = Render("shrink-" + std::to_string(height), [&](TextFeed &f) {
            f.Begin(288, 96, 2016, 96 + height, kTop | DZ_FRAME_SHRINK_TO_FIT);
            f.Paragraph(1, 0, 0);
            f.Font(kArial, 20);
            for (int i = 1; i <= 8; ++i) f.Text("Line " + std::to_string(i) + "\n");
            f.End();
        }, RenderFormat::Svg);
        const std::string s = ReadFile(svg.dir / "slide-001.svg");
        fs::remove_all(svg.dir);
        const size_t at = s.find("font-size=\"");
        return at == std::string::npos ? 0.0 : std::atof(s.c_str() + at + 11);
    };
    const double own = sizeIn(1600);
    ASSERT_GT(own, 0);
    int last = 0, largest = 0;
    for (int32_t height = 1600; height >= 700; height -= 12) {
        const double size = sizeIn(height);
        const int step = static_cast<int>(std::lround((1 - size / own) / 0.025));
        EXPECT_NEAR(size, own * (1 - 0.025 * step), own * 0.001) << height; // a whole step
        EXPECT_GE(step, last) << height;
        EXPECT_LE(step, last + 1) << height;
        last = step;
        largest = std::max(largest, step);
    }
    EXPECT_GE(largest, 9); // the sweep reaches past the first few steps
}

// An address that would run a script where the page is opened is no link; its text stays.
// A shape's own hyperlink (its tag around the whole shape) makes what the shape draws a link
// on a PDF page: here a filled rectangle, (576, 576)-(1152, 864) in master units; the same
// when the page is recorded to be played into the PDF and its thumbnail, and a linked run
// of text is a link there too.
TEST(RenderText, AShapesHyperlinkMakesItsAreaALinkInThePdf) {
    for (const uint32_t thumbnail : {0u, 120u}) {
        SCOPED_TRACE(thumbnail);
        auto page = [](TextFeed &f) {
            const uint32_t link = f.Hyperlink("https://example.org/shape");
            const uint32_t script = f.Hyperlink("javascript:alert(1)");
            f.LinkTag(true, link);
            f.Setting(DZ_VS_BRUSH, {0, 0x0000FF, 0});
            f.Record(DZ_VR_RECTANGLE, {576, 576, 1152, 864});
            f.LinkTag(false, link);
            // A shape linked to a script address is drawn but links nowhere.
            f.LinkTag(true, script);
            f.Record(DZ_VR_RECTANGLE, {1440, 576, 1728, 864});
            f.LinkTag(false, script);
            const uint32_t run = f.Hyperlink("https://example.org/run");
            f.Begin(192, 1152, 2112, 1536, kTop);
            f.Paragraph(1, 0, 0);
            f.Font(kArial, 14);
            f.LinkTag(true, run);
            f.Text("a linked run");
            f.LinkTag(false, run);
            f.Text("\n");
            f.End();
        };
        Rendered pdf = Render("shapelink", page, RenderFormat::Pdf, thumbnail);
        ASSERT_TRUE(pdf.finished);
        const std::string bytes = ReadFile(pdf.dir / "shapelink.pdf");
        EXPECT_EQ(bytes.find("javascript"), std::string::npos);
        const size_t uri = bytes.find("/URI (https://example.org/shape)");
        ASSERT_NE(uri, std::string::npos);
        // The annotation's rectangle, in points from the page's bottom left: 72 to 144 across,
        // 216 - 108 to 216 - 72 up.
        const size_t rect = bytes.rfind("/Rect [", uri);
        ASSERT_NE(rect, std::string::npos);
        std::istringstream numbers(bytes.substr(rect + 7, 80));
        double r[4] = {};
        for (double &v : r) numbers >> v;
        EXPECT_NEAR(r[0], 72, 1.5);
        EXPECT_NEAR(r[1], 108, 1.5);
        EXPECT_NEAR(r[2], 144, 1.5);
        EXPECT_NEAR(r[3], 144, 1.5);
        EXPECT_NE(bytes.find("/URI (https://example.org/run)"), std::string::npos);
        EXPECT_EQ(fs::exists(pdf.dir / "thumb-slide-001.png"), thumbnail != 0);
        fs::remove_all(pdf.dir);
    }
}

TEST(RenderText, ScriptAddressesAreNoLinks) {
    auto page = [](TextFeed &f) {
        const uint32_t link = f.Hyperlink("javascript:alert(1)");
        f.Begin(192, 192, 2112, 1536, kTop);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 14);
        f.LinkTag(true, link);
        f.Text("Click");
        f.LinkTag(false, link);
        f.Text("\n");
        f.End();
    };
    Rendered pdf = Render("scriptpdf", page, RenderFormat::Pdf);
    Rendered svg = Render("scriptsvg", page, RenderFormat::Svg);
    EXPECT_EQ(ReadFile(pdf.dir / "scriptpdf.pdf").find("javascript"), std::string::npos);
    const std::string s = ReadFile(svg.dir / "slide-001.svg");
    EXPECT_EQ(s.find("javascript"), std::string::npos);
    EXPECT_NE(s.find(">Click</text>"), std::string::npos);
    fs::remove_all(pdf.dir);
    fs::remove_all(svg.dir);
}

// A character of the symbol range in a run of a plain font shows in the symbol font the run
// gives for the Latin script, as an equation's epsilon does; without one it stays as it is.
TEST(RenderText, SymbolCharactersOfAPlainRunShowInItsScriptSymbolFont) {
    auto page = [](TextFeed &f) {
        f.Begin(192, 192, 2112, 1536, kTop);
        f.Paragraph(1, 0, 0);
        f.Attr(DZ_ATTR_SCRIPT_FONT, kSymbol, DZ_SCRIPT_LATIN, 0);
        f.Font(kArial, 20);
        f.Char(0xF065);
        f.Text("4\n");
        f.End();
        f.Begin(192, 800, 2112, 1536, kTop);
        f.Paragraph(1, 0, 0);
        f.Font(kArial, 20);
        f.Char(0xF065);
        f.Text("5\n");
        f.End();
    };
    Rendered svg = Render("scriptsymbol", page, RenderFormat::Svg);
    ASSERT_TRUE(svg.finished);
    const std::string s = ReadFile(svg.dir / "slide-001.svg");
    // The epsilon is a run of its own, in a font that has it; the second text has none.
    const size_t epsilon = s.find(">\u03B5</text>");
    EXPECT_NE(epsilon, std::string::npos) << s.substr(s.find("<text"), 600);
    EXPECT_EQ(s.find("\u03B5", epsilon + 3), std::string::npos);
    fs::remove_all(svg.dir);
}

TEST(RenderText, SymbolFontCharactersShowTheirUnicodeCharacters) {
    struct Case {
        const char *font;
        uint32_t ch, shows;
    } cases[] = {
        {"Wingdings", 0xF06C, 0x25CF}, // filled circle, by its private-use code
        {"Wingdings", 0x6C, 0x25CF},   // and by its byte
        {"wingdings", 0xF0A7, 0x25AA}, // small square; names compare without case
        {"Wingdings", 0xF0D8, 0x27A2}, // arrowhead
        {"Wingdings", 0xF0FC, 0x2714}, // check mark
        {"Wingdings", 0xF077, 0x25C6}, // medium diamond, drawn as the black diamond DejaVu has
        {"Symbol", 0xF0B7, 0x2022},    // bullet
        {"Symbol", 'a', 0x03B1},       // alpha
        {"Symbol", 'W', 0x03A9},       // Omega
        {"Symbol", 0xF0E5, 0x2211},    // n-ary summation
        {"Symbol", 0xF0C6, 0x2205},    // empty set
        {"Symbol", 0xF080, 0},         // nothing there
        {"Wingdings", 0xF024, 0x1F453},  // glasses: the supplementary planes count too
        {"Wingdings", 0xF0FF, 0},        // the maker's logo: no character shows it
        {"Wingdings 2", 0xF097, 0x2981}, // spot
        {"Wingdings 2", 0xF050, 0x1F5F8}, // light check mark
        {"Wingdings 3", 0xF070, 0x25B2}, // up-pointing triangle
        {"Wingdings 3", 0xF0F6, 0},      // past the font's last character
        {"Webdings", 0xF03D, 0x23FA},    // record button
        {"Webdings", 0xF07F, 0},
        {"Monotype Sorts", 0xF06C, 0x25CF}, // black circle
        {"Monotype Sorts", 0x75, 0x25C6},   // black diamond
        {"Zapf Dingbats", 0xF0D8, 0x2798},  // heavy south-east arrow
        {"Zapf Dingbats", 0xF0A1, 0x2761},
        {"Zapf Dingbats", 0xF090, 0},
        {"Arial", 0xF06C, 0},          // no symbol font
        {"Wingdings", 0x2022, 0},      // outside the font's characters
        {"Wingdings", 0xF010, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextSymbolCharacter(c.font, c.ch), c.shows) << c.font << " " << std::hex << c.ch;
}

TEST(RenderText, NumbersInEachScheme) {
    struct Case {
        uint32_t scheme, n;
        const char *shows;
    } cases[] = {
        {DZ_NUMBER_ALPHA_LC_PERIOD, 1, "a."},       {DZ_NUMBER_ALPHA_UC_PERIOD, 28, "BB."},
        {DZ_NUMBER_ARABIC_PAREN_RIGHT, 12, "12)"},  {DZ_NUMBER_ARABIC_PERIOD, 4, "4."},
        {DZ_NUMBER_ROMAN_LC_PAREN_BOTH, 4, "(iv)"}, {DZ_NUMBER_ROMAN_LC_PAREN_RIGHT, 9, "ix)"},
        {DZ_NUMBER_ROMAN_LC_PERIOD, 14, "xiv."},    {DZ_NUMBER_ROMAN_UC_PERIOD, 1994, "MCMXCIV."},
        {DZ_NUMBER_ALPHA_LC_PAREN_BOTH, 26, "(z)"}, {DZ_NUMBER_ALPHA_LC_PAREN_RIGHT, 3, "c)"},
        {DZ_NUMBER_ALPHA_UC_PAREN_BOTH, 2, "(B)"},  {DZ_NUMBER_ALPHA_UC_PAREN_RIGHT, 27, "AA)"},
        {DZ_NUMBER_ARABIC_PAREN_BOTH, 10, "(10)"},  {DZ_NUMBER_ARABIC_PLAIN, 7, "7"},
        {DZ_NUMBER_ROMAN_UC_PAREN_BOTH, 3, "(III)"}, {DZ_NUMBER_ROMAN_UC_PAREN_RIGHT, 40, "XL)"},
        {DZ_NUMBER_ROMAN_UC_PERIOD, 4000, "4000."}, // past the Roman numerals
        {DZ_NUMBER_CHS_PLAIN, 11, "\u5341\u4E00"},
        {DZ_NUMBER_CHS_PERIOD, 3, "\u4E09\uFF0E"},
        {DZ_NUMBER_CHT_PLAIN, 20005, "\u4E8C\u842C\u3007\u4E94"},
        {DZ_NUMBER_JPN_KOR_PLAIN, 105, "\u4E00\u767E\u3007\u4E94"},
        {DZ_NUMBER_JPN_CHS_DB_PERIOD, 2, "\u4E8C\u3002"},
        {DZ_NUMBER_CIRCLE_PLAIN, 3, "\u2462"},     {DZ_NUMBER_CIRCLE_BLACK_PLAIN, 12, "\u24EC"},
        {DZ_NUMBER_CIRCLE_WHITE_PLAIN, 21, "21"},
        {DZ_NUMBER_ARABIC_DB_PERIOD, 12, "\uFF11\uFF12\uFF0E"},
        {DZ_NUMBER_ARABIC2_MINUS, 3, "\u0663-"},   {DZ_NUMBER_HEBREW2_MINUS, 2, "\u05D1-"},
        {DZ_NUMBER_THAI_NUM_PAREN_BOTH, 5, "(\u0E55)"}, {DZ_NUMBER_HINDI_NUM_PERIOD, 9, "\u096F."},
        {DZ_NUMBER_THAI_ALPHA_PERIOD, 1, "\u0E01."}, {DZ_NUMBER_HINDI_ALPHA1_PERIOD, 1, "\u0915."},
        {999, 5, "5."}, // an unknown scheme
    };
    for (const Case &c : cases) EXPECT_EQ(TextBulletNumber(c.scheme, c.n), c.shows) << c.scheme << " " << c.n;
}

} // namespace
