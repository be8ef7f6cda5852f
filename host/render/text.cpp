// The text of a page: each text (frame or point, its characters and attribute calls) collected
// into paragraphs and runs, laid out with Pango and drawn on the page's Cairo context.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/render/render.h"

namespace {

// Master units: 576 an inch, 8 a point. Sizes come in eighths of a point, so a size is its own
// height in master units, and the text is laid out in the page's master units.
constexpr uint32_t kDefaultSize = 18 * 8;
constexpr int32_t kDefaultTab = 576;
// Frame extents beyond this (master units, about 1800 inches) are cut, so that widths in
// Pango units stay far inside an int.
constexpr double kMaxExtent = 1'000'000;
constexpr size_t kMaxTabStops = 256;
constexpr size_t kMaxLevels = 16; // bullets of levels kept for one text
// A raised or lowered run is drawn at two thirds of its size, as viewers show superscripts.
constexpr double kScriptScale = 2.0 / 3.0;

// Attribute codes of routine 99 used by the text; the public header names them.
enum : uint32_t {
    kAlignLeft = 1, kAlignRight = 2, kAlignCentre = 3, kAlignJustify = 4,
};
constexpr uint32_t kFrameNoWrap = DZ_FRAME_NO_WRAP, kFrameBottom = DZ_FRAME_BOTTOM,
                   kFrameMiddle = DZ_FRAME_MIDDLE;
// Text that overflows a frame that shrinks it: its sizes and its line spacing shrink together
// in steps of kShrinkStep, the spacing no further than kLeastSpacing of itself and the sizes
// no further than kLeastSize, to the first step at which it fits.
constexpr double kShrinkStep = 0.025, kLeastSpacing = 0.8, kLeastSize = 0.25;
constexpr int kShrinkSteps = 30; // (1 - kLeastSize) / kShrinkStep

struct LaidParagraph;

struct CharStyle {
    std::string font;          // the family name; empty for the default
    uint32_t size = kDefaultSize;
    uint32_t colour = 0;       // host colour, red in the low byte
    bool bold = false, italic = false, underline = false;
    bool raised = false, lowered = false;
    int32_t raise = 0, lower = 0; // baseline offsets, master units
    int link = -1;             // index of the hyperlink address, -1 for none
    bool symbol = false;       // characters were mapped from a symbol font

    bool operator==(const CharStyle &) const = default;
};

struct ParaStyle {
    uint32_t align = kAlignLeft;
    int32_t left = 0, first = 0;  // left margin and first-line position, from the frame's left
    int32_t lineDistance = 0;     // line to line, master units; 0: the font's own
    uint32_t lineSize = kDefaultSize; // the size the distance was given for
    bool lineSizeNext = false;    // that size is the next one given
    int32_t before = 0, after = 0;
    std::vector<SoTabStopRecord> tabs;
    int32_t defaultTab = kDefaultTab;
};

struct Run {
    size_t start, end; // bytes of the paragraph's text
    CharStyle style;
};

struct Bullet {
    bool present = false;
    std::string text;
    CharStyle style;
    int32_t left = 0, first = 0;  // the indents given inside the bullet's span
    bool numbered = false;        // the paragraph is numbered in `scheme` from `start`
    uint32_t scheme = 0, start = 1;
};

struct Paragraph {
    std::string text;
    std::vector<Run> runs;
    ParaStyle para;
    CharStyle end;     // the style in force at its end: the height of an empty paragraph
    Bullet bullet;
    bool bulleted = false; // the paragraph level attribute said it shows its bullet
    uint32_t level = 0;
};

// Numbered paragraphs show their numbers instead of their bullet characters: the paragraphs of
// a list count on from its first number, and a list ends at an unnumbered paragraph of its
// level, at a paragraph of a lower level, or where the scheme or first number changes.
void NumberParagraphs(std::vector<Paragraph> &paragraphs) {
    struct List {
        bool open = false;
        uint32_t scheme = 0, start = 0, next = 0;
    };
    std::map<uint32_t, List> lists; // by level
    for (Paragraph &p : paragraphs) {
        const bool numbered = p.bulleted && p.bullet.present && p.bullet.numbered;
        const uint32_t level = std::min<uint32_t>(p.level, kMaxLevels);
        for (auto it = lists.upper_bound(level); it != lists.end(); ++it) it->second.open = false;
        List &list = lists[level];
        if (!numbered) {
            list.open = false;
            continue;
        }
        if (!list.open || list.scheme != p.bullet.scheme || list.start != p.bullet.start) {
            list = List{true, p.bullet.scheme, p.bullet.start, p.bullet.start};
        }
        p.bullet.text = TextBulletNumber(p.bullet.scheme, list.next);
        // The number is written in the paragraph's own font, not in the bullet's symbol font.
        p.bullet.style.font = p.runs.empty() ? p.end.font : p.runs.front().style.font;
        p.bullet.style.symbol = false;
        if (list.next < UINT32_MAX) ++list.next;
    }
}

// A noncharacter or a lone surrogate shows as U+FFFD: the PDF writer refuses text that
// holds one, and a page must not lose its text for one character.
void AppendUtf8(std::string &out, uint32_t c) { HostAppendUtf8(out, c); }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

} // namespace

// Only addresses of the web, of files on servers and of mail become links in a page: a page
// is opened in viewers and browsers, where a script address would run.
bool RenderLinkableAddress(std::string_view address) {
    for (std::string_view scheme : {"http:", "https:", "ftp:", "mailto:"})
        if (address.size() > scheme.size() && SameName(address.substr(0, scheme.size()), scheme))
            return true;
    return false;
}

namespace {
// The mark of a recording that is a PDF page; its value is the page's list of links.
const cairo_user_data_key_t kPdfRecording{};

std::vector<RenderPdfLink> *PdfRecordingLinks(cairo_t *cr) {
    cairo_surface_t *target = cairo_get_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_RECORDING) return nullptr;
    return static_cast<std::vector<RenderPdfLink> *>(cairo_surface_get_user_data(target, &kPdfRecording));
}
} // namespace

void RenderMarkPdfRecording(cairo_surface_t *recording, std::vector<RenderPdfLink> *links) {
    cairo_surface_set_user_data(recording, &kPdfRecording, links, nullptr);
}

bool RenderOnPdf(cairo_t *cr) {
    return cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_PDF || PdfRecordingLinks(cr) != nullptr;
}

void RenderLinkArea(cairo_t *cr, const std::string &address, double x0, double y0, double x1,
                    double y1) {
    // Cairo 1.16 cannot play a link of a recording into a PDF (it crashes): a PDF page's
    // recording keeps its links aside, and the sink makes them on the page after it.
    if (std::vector<RenderPdfLink> *links = PdfRecordingLinks(cr)) {
        links->push_back(RenderPdfLink{address, x0, y0, x1, y1});
        return;
    }
    // The address inside the single quotes of the tag's attributes.
    std::string attributes = "uri='";
    for (char c : address) {
        if (c == '\'' || c == '\\') attributes += '\\';
        attributes += c;
    }
    attributes += "' rect=[" + std::to_string(x0) + " " + std::to_string(y0) + " " +
                  std::to_string(x1 - x0) + " " + std::to_string(y1 - y0) + "]";
    cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
    cairo_tag_end(cr, CAIRO_TAG_LINK);
}

struct PangoTextLayer::State {
    RenderDocument *doc;
    HostDateField date; // the date field the last DZ_ATTR_DATE_FORMAT described
    PangoContext *context = nullptr;

    bool open = false;
    bool point = false;           // point text: centred on `at`, never wrapped
    DzTextFrame frame{};
    DzPoint at{};

    CharStyle style;              // the character attributes in force
    ParaStyle para;               // the paragraph attributes in force
    bool inBullet = false;
    CharStyle saved;              // the character attributes before the bullet's span
    Bullet bullet;                // the bullet being given
    Bullet lastBullet;            // the last bullet given, until its level is defined
    std::map<uint32_t, Bullet> levelBullets; // the bullet of each level defined in the text
    std::vector<Paragraph> paragraphs;
    Paragraph current;
    std::vector<std::string> addresses; // hyperlink addresses of the text's runs
    std::u16string pendingUnits;  // a high surrogate waiting for its pair
    std::string scriptSymbolFont; // the symbol font last given for the Latin script, if any

    explicit State(RenderDocument *d) : doc(d) {
        std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
        context = pango_font_map_create_context(pango_cairo_font_map_get_default());
        // Layouts must not depend on the device: no hinting and no rounding, so that PNG, SVG
        // and PDF break the lines at the same places.
        cairo_font_options_t *o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context, o);
        cairo_font_options_destroy(o);
        pango_context_set_round_glyph_positions(context, FALSE);
    }
    ~State() {
        std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
        g_object_unref(context);
    }

    void Reset() {
        style = CharStyle{};
        scriptSymbolFont.clear();
        para = ParaStyle{};
        inBullet = false;
        bullet = Bullet{};
        paragraphs.clear();
        current = Paragraph{};
        lastBullet = Bullet{};
        levelBullets.clear();
        addresses.clear();
    }

    void Character(uint32_t ch) {
        if (inBullet) {
            bullet.present = true;
            Append(bullet.text, bullet.style, ch);
            return;
        }
        CharStyle s = style;
        std::string &text = current.text;
        const size_t start = text.size();
        Append(text, s, ch);
        if (text.size() == start) return;
        AddRun(start, s);
    }

    // Appends a character in the current character set, mapping a symbol font's characters to
    // what they show (the run is then drawn in a font that has them).
    void Append(std::string &text, CharStyle &s, uint32_t ch) {
        ch &= 0xFFFF;
        uint32_t mapped = TextSymbolCharacter(s.font, ch);
        // A character of the symbol range whose run's own font is no symbol font shows in the
        // symbol font the run names for its script.
        if (mapped == 0 && ch >= 0xF020 && ch <= 0xF0FF && !scriptSymbolFont.empty())
            mapped = TextSymbolCharacter(scriptSymbolFont, ch);
        if (mapped != 0) {
            s.symbol = true;
            AppendUtf8(text, mapped);
            return;
        }
        if (doc->charSet != DZ_CHARSET_UNICODE) {
            std::string bytes;
            if (ch > 0xFF) bytes += static_cast<char>(ch >> 8);
            bytes += static_cast<char>(ch & 0xFF);
            HostAppendCharSetText(text, doc->charSet, bytes);
            return;
        }
        if (ch >= 0xD800 && ch < 0xDC00) {
            if (!pendingUnits.empty()) AppendUtf8(text, 0xFFFD); // the one before was unpaired
            pendingUnits.assign(1, static_cast<char16_t>(ch));
            return;
        }
        if (ch >= 0xDC00 && ch < 0xE000) {
            if (pendingUnits.empty()) {
                AppendUtf8(text, 0xFFFD);
                return;
            }
            const uint32_t full = 0x10000 + ((static_cast<uint32_t>(pendingUnits[0]) - 0xD800) << 10) +
                                  (ch - 0xDC00);
            pendingUnits.clear();
            AppendUtf8(text, full);
            return;
        }
        if (!pendingUnits.empty()) AppendUtf8(text, 0xFFFD);
        pendingUnits.clear();
        if (ch == 0) return;
        AppendUtf8(text, ch);
    }

    void AddRun(size_t start, const CharStyle &s) {
        para.lineSizeNext = false; // the paragraph has begun: its first run's size is known
        if (!current.runs.empty() && current.runs.back().end == start &&
            current.runs.back().style == s) {
            current.runs.back().end = current.text.size();
        } else {
            current.runs.push_back(Run{start, current.text.size(), s});
        }
    }

    void Special(uint32_t code) {
        if (inBullet) return;
        const size_t start = current.text.size();
        if (code == DZ_SPECIAL_TAB) current.text += '\t';
        else if (code == DZ_SPECIAL_LINE_BREAK) current.text += "\u2028";
        else if (code == DZ_SPECIAL_CURRENT_DATE) current.text += date.Text(doc->clock); // as the text tool writes it
        else return;
        AddRun(start, style);
    }

    void EndParagraph() {
        para.lineSizeNext = false;
        current.para = para;
        current.end = style;
        paragraphs.push_back(std::move(current));
        current = Paragraph{};
    }

    void Attribute(const OutputCall &c) {
        const uint32_t code = c.Arg(0);
        const int32_t a = static_cast<int32_t>(c.Arg(1)), b = static_cast<int32_t>(c.Arg(2)),
                      d = static_cast<int32_t>(c.Arg(3));
        CharStyle &s = inBullet ? bullet.style : style;
        switch (code) {
        case DZ_ATTR_CHAR_STYLE:
            switch (a) {
            case DZ_STYLE_BOLD: s.bold = b != 0; break;
            case DZ_STYLE_ITALIC: s.italic = b != 0; break;
            case DZ_STYLE_UNDERLINE: s.underline = b != 0; break;
            case DZ_STYLE_LOWERED: s.lowered = b != 0; break;
            case DZ_STYLE_RAISED: s.raised = b != 0; break;
            default: break;
            }
            break;
        case DZ_ATTR_SCRIPT_FONT:
            if (b == DZ_SCRIPT_LATIN) {
                const auto f = doc->fonts.find(static_cast<uint32_t>(a));
                const bool symbolFont = f != doc->fonts.end() && TextIsSymbolFont(f->second);
                scriptSymbolFont = symbolFont ? f->second : std::string();
            }
            break;
        case DZ_ATTR_CHAR_SIZE:
            if (a <= 0) break;
            s.size = static_cast<uint32_t>(a);
            if (!inBullet && para.lineSizeNext) {
                para.lineSize = s.size;
                para.lineSizeNext = false;
            }
            break;
        case DZ_ATTR_BASELINE:
            (a == DZ_BASELINE_DOWN ? s.lower : s.raise) = b;
            break;
        case DZ_ATTR_ALIGNMENT:
            if (!inBullet) para.align = static_cast<uint32_t>(a);
            break;
        case DZ_ATTR_INDENTS:
            if (inBullet) {
                bullet.left = a;
                bullet.first = d;
            } else {
                para.left = a;
                para.first = d;
            }
            break;
        case DZ_ATTR_LINE_SPACING:
            // A paragraph's line distance is the one given before its first character,
            // reckoned for the size given next (the size of its first run; without one, the
            // size in force). Given again at a later run of the paragraph, for that run's
            // size, it says the same of the paragraph and is passed over.
            if (!current.runs.empty()) break;
            para.lineDistance = b > 0 ? b : 0;
            para.lineSize = style.size;
            para.lineSizeNext = true;
            break;
        case DZ_ATTR_SPACE_BEFORE: para.before = a == DZ_SPACE_GIVEN ? b : 0; break;
        case DZ_ATTR_SPACE_AFTER:
            if (a == DZ_SPACE_GIVEN) para.after = b;
            break;
        case DZ_ATTR_TABS_BEGIN:
            para.tabs.clear();
            break;
        case DZ_ATTR_DEFAULT_TAB_SIZE:
            if (a > 0) para.defaultTab = a;
            break;
        case DZ_ATTR_BULLET_NUMBER:
            if (!inBullet) break;
            bullet.numbered = true;
            bullet.scheme = static_cast<uint32_t>(a);
            bullet.start = static_cast<uint32_t>(b);
            break;
        case DZ_ATTR_PARAGRAPH_LEVEL:
            // Its bullet flag comes with a paragraph's first character; a paragraph that gave
            // no bullet of its own shows the one defined for its level.
            if (inBullet) break;
            current.level = static_cast<uint32_t>(b);
            if (d != 1) break;
            current.bulleted = true;
            if (!current.bullet.present) {
                const auto level = levelBullets.find(static_cast<uint32_t>(b));
                if (level != levelBullets.end()) current.bullet = level->second;
            }
            break;
        default: break;
        }
    }

    void Tag(const OutputCall &c, bool open) {
        const uint32_t tag = c.Arg(0);
        if (tag == DZ_TAG_BULLET) {
            if (open && !inBullet) {
                inBullet = true;
                bullet = Bullet{};
                bullet.style = style;
                bullet.style.link = -1;
                saved = style;
            } else if (!open && inBullet) {
                // The bullet's font, size and colour belong to it alone.
                inBullet = false;
                style = saved;
                current.bullet = bullet;
                lastBullet = bullet;
            }
            return;
        }
        if (tag != DZ_TAG_HYPERLINK) return;
        if (!open) {
            style.link = -1;
            return;
        }
        // {0, link handle, name handle}: the address is the string the link targets.
        if (c.payload == nullptr || c.WordCount() < 3) return;
        const auto link = doc->links.find(static_cast<uint32_t>(c.Word(1)));
        if (link == doc->links.end()) return;
        const auto address = doc->strings.find(link->second.target);
        if (address == doc->strings.end() || !RenderLinkableAddress(address->second)) return;
        addresses.push_back(address->second);
        style.link = static_cast<int>(addresses.size() - 1);
    }

    // Text shrunk to fit its frame: the share of its sizes and of its line spacing in force.
    double fontScale = 1, spacingScale = 1;
    double shown = 0; // the height of the text laid out last, without empty paragraphs at its end

    void Draw(cairo_t *cr);
    // Lays out the paragraphs for a frame of the width (wrapped or not) at the scales in force;
    // returns the height of the text.
    double Layout(std::vector<LaidParagraph> &laid, double width, bool wrap);
    void SvgLine(cairo_t *cr, const Paragraph &p, PangoLayoutLine *line, double x, double y);
};

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its configuration and the patterns of the fonts it found for the life of the
// process, reached only from its own caches (which Pango's and Cairo's share): in the sanitizer
// build that is no leak of ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char *__lsan_default_options() { return "print_suppressions=0"; }
#endif

std::recursive_mutex &RenderFontLock() {
    static std::recursive_mutex lock;
    return lock;
}

PangoTextLayer::PangoTextLayer(RenderDocument *doc) : state_(std::make_unique<State>(doc)) {}
PangoTextLayer::~PangoTextLayer() = default;

void PangoTextLayer::Frame(cairo_t *, const DzTextFrame *frame, const DzPoint *at) {
    State &s = *state_;
    s.point = frame == nullptr;
    if (frame != nullptr) s.frame = *frame;
    if (at != nullptr) s.at = *at;
    s.open = frame != nullptr || at != nullptr;
}

void PangoTextLayer::BeginText(cairo_t *) { state_->Reset(); }

void PangoTextLayer::Output(cairo_t *, const OutputCall &call) {
    State &s = *state_;
    switch (call.id) {
    case SO_CHAR: s.Character(call.Arg(0)); break;
    case SO_SPECIAL_CHAR: s.Special(call.Arg(0)); break;
    case SO_BREAK:
        if (call.Arg(0) == DZ_BREAK_PARAGRAPH && !s.inBullet) s.EndParagraph();
        break;
    case SO_FONT_INDEX: {
        const auto f = s.doc->fonts.find(call.Arg(0));
        (s.inBullet ? s.bullet.style : s.style).font = f != s.doc->fonts.end() ? f->second : "";
        break;
    }
    case SO_FONT_NAME: (s.inBullet ? s.bullet.style : s.style).font = std::string(call.text); break;
    case SO_TEXT_COLOUR: (s.inBullet ? s.bullet.style : s.style).colour = call.Arg(1) & 0xFFFFFF; break;
    case SO_ATTRIBUTE:
        if (!s.date.Take(call)) s.Attribute(call);
        break;
    case SO_TAB_STOP:
        if (call.payload != nullptr && call.payloadSize >= sizeof(SoTabStopRecord)) {
            SoTabStopRecord r;
            std::memcpy(&r, call.payload, sizeof r);
            if (s.para.tabs.size() < kMaxTabStops) s.para.tabs.push_back(r);
        }
        break;
    case SO_BULLET_DEFINE:
        if (s.lastBullet.present && (s.levelBullets.size() < kMaxLevels ||
                                     s.levelBullets.count(call.Arg(1)) != 0))
            s.levelBullets[call.Arg(1)] = s.lastBullet;
        break;
    case SO_TAG_OPEN: s.Tag(call, true); break;
    case SO_TAG_CLOSE: s.Tag(call, false); break;
    default: break;
    }
}

void PangoTextLayer::EndText(cairo_t *cr) {
    State &s = *state_;
    // A text whose last paragraph was not ended (WordArt) still shows it.
    if (!s.current.text.empty() || s.current.bullet.present) s.EndParagraph();
    NumberParagraphs(s.paragraphs);
    if (s.open) {
        std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
        s.Draw(cr);
    }
    s.Reset();
    s.open = false;
}

namespace {

// Families tried, in order, for a character the run's own font lacks, one or two per script,
// all installed by the set-up: Latin, Greek and Cyrillic in DejaVu (fonts-dejavu) and Noto Sans;
// Arabic, Hebrew, Thai and Devanagari in Noto (fonts-noto-core); Chinese, Japanese and Korean,
// with the ideographs of the supplementary planes, in Noto Sans CJK (fonts-noto-cjk); symbols,
// arrows and dingbats in Noto Sans Symbols (fonts-noto-core) and Symbola (fonts-symbola).
constexpr const char *kFallbackFamilies =
    "DejaVu Sans,Noto Sans,Noto Sans Arabic,Noto Sans Hebrew,Noto Sans Thai,"
    "Noto Sans Devanagari,Noto Sans CJK JP,Noto Sans Symbols,Noto Sans Symbols2,Symbola";

// East Asian fonts of Windows and the Mac, which decks name and no free system has, by the Noto
// CJK family of the same style and region.
struct FontSubstitute {
    const char *name;
    const char *family;
};
constexpr FontSubstitute kEastAsianFonts[] = {
    {"MS Mincho", "Noto Serif CJK JP"},        {"MS PMincho", "Noto Serif CJK JP"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "Noto Serif CJK JP"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "Noto Serif CJK JP"},
    {"MS Gothic", "Noto Sans CJK JP"},         {"MS PGothic", "Noto Sans CJK JP"},
    {"MS UI Gothic", "Noto Sans CJK JP"},      {"Meiryo", "Noto Sans CJK JP"},
    {"Meiryo UI", "Noto Sans CJK JP"},         {"Yu Gothic", "Noto Sans CJK JP"},
    {"Yu Mincho", "Noto Serif CJK JP"},        {"HG Mincho", "Noto Serif CJK JP"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "Noto Sans CJK JP"},
    {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "Noto Sans CJK JP"},
    {"SimSun", "Noto Serif CJK SC"},           {"NSimSun", "Noto Serif CJK SC"},
    {"\xE5\xAE\x8B\xE4\xBD\x93", "Noto Serif CJK SC"},
    {"SimHei", "Noto Sans CJK SC"},            {"\xE9\xBB\x91\xE4\xBD\x93", "Noto Sans CJK SC"},
    {"Microsoft YaHei", "Noto Sans CJK SC"},   {"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91", "Noto Sans CJK SC"},
    {"KaiTi", "Noto Serif CJK SC"},            {"FangSong", "Noto Serif CJK SC"},
    {"MingLiU", "Noto Serif CJK TC"},          {"PMingLiU", "Noto Serif CJK TC"},
    {"\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94", "Noto Serif CJK TC"},
    {"Microsoft JhengHei", "Noto Sans CJK TC"},
    {"Batang", "Noto Serif CJK KR"},           {"BatangChe", "Noto Serif CJK KR"},
    {"Gungsuh", "Noto Serif CJK KR"},          {"Gulim", "Noto Sans CJK KR"},
    {"GulimChe", "Noto Sans CJK KR"},          {"Dotum", "Noto Sans CJK KR"},
    {"Malgun Gothic", "Noto Sans CJK KR"},     {"\xEB\xB0\x94\xED\x83\x95", "Noto Serif CJK KR"},
    {"\xEA\xB5\xB4\xEB\xA6\xBC", "Noto Sans CJK KR"},
    {"Arial Unicode MS", "Noto Sans CJK JP"},
};

// The family a run is drawn in: its own font, or the free font that stands in for it.
std::string Family(const CharStyle &s) {
    if (s.symbol || s.font.empty()) return s.symbol ? "DejaVu Sans" : "Arial";
    std::string name = s.font;
    std::replace(name.begin(), name.end(), ',', ' '); // a comma would start a list of families
    for (const FontSubstitute &f : kEastAsianFonts)
        if (SameName(name, f.name)) return f.family;
    return name;
}

PangoFontDescription *Describe(const CharStyle &s, double scale = 1) {
    PangoFontDescription *d = pango_font_description_new();
    pango_font_description_set_family(d, (Family(s) + "," + kFallbackFamilies).c_str());
    pango_font_description_set_weight(d, s.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, s.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    const double size = std::clamp(s.size * scale, 1.0, 65535.0);
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    return d;
}

int ToPango(double v) {
    return static_cast<int>(std::lround(std::clamp(v, -kMaxExtent, kMaxExtent) * PANGO_SCALE));
}

bool Scripted(const CharStyle &s, int32_t *rise) {
    const int32_t offset = s.raised ? s.raise : s.lowered ? -s.lower : 0;
    *rise = offset;
    return (s.raised || s.lowered) && offset != 0;
}

void AddAttributes(PangoAttrList *list, const CharStyle &s, size_t start, size_t end, double scale) {
    auto add = [&](PangoAttribute *a) {
        a->start_index = static_cast<guint>(start);
        a->end_index = static_cast<guint>(end);
        pango_attr_list_insert(list, a);
    };
    int32_t rise = 0;
    const bool scripted = Scripted(s, &rise);
    PangoFontDescription *d = Describe(s, scale * (scripted ? kScriptScale : 1));
    add(pango_attr_font_desc_new(d));
    pango_font_description_free(d);
    add(pango_attr_foreground_new(static_cast<guint16>((s.colour & 0xFF) * 257),
                                  static_cast<guint16>(((s.colour >> 8) & 0xFF) * 257),
                                  static_cast<guint16>(((s.colour >> 16) & 0xFF) * 257)));
    if (s.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (scripted) add(pango_attr_rise_new(ToPango(rise * scale)));
}

void SetColour(cairo_t *cr, uint32_t colour) {
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
}


void AppendXml(std::string &out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\t': out += ' '; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
            break;
        }
    }
}

std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", std::isfinite(v) ? v : 0.0);
    for (char *c = b; *c; ++c)
        if (*c == ',') *c = '.'; // whatever the locale says
    return b;
}

struct LaidLine {
    PangoLayoutLine *line;
    double x;        // left of the line's text, from the frame's left
    double top;      // from the text's top
    double baseline; // from the text's top
};

struct LaidParagraph {
    PangoLayout *layout = nullptr;
    PangoLayout *bullet = nullptr;
    double bulletX = 0;
    std::vector<LaidLine> lines;
    double height = 0;
};

void FreeLaid(std::vector<LaidParagraph> &laid) {
    for (LaidParagraph &lp : laid) {
        if (lp.layout != nullptr) g_object_unref(lp.layout);
        if (lp.bullet != nullptr) g_object_unref(lp.bullet);
    }
    laid.clear();
}

} // namespace

void PangoTextLayer::State::Draw(cairo_t *cr) {
    double left, top, width, height;
    const bool wrap = !point && (frame.flags & kFrameNoWrap) == 0;
    if (point) {
        left = at.x;
        top = at.y;
        width = height = 0;
    } else {
        const double l = std::min(frame.box.left, frame.box.right);
        const double r = std::max(frame.box.left, frame.box.right);
        const double t = std::min(frame.box.top, frame.box.bottom);
        const double b = std::max(frame.box.top, frame.box.bottom);
        left = l;
        top = t;
        width = std::min(r - l, kMaxExtent);
        height = std::min(b - t, kMaxExtent);
    }

    std::vector<LaidParagraph> laid;
    fontScale = spacingScale = 1;
    double total = Layout(laid, width, wrap);
    if (!point && wrap && (frame.flags & DZ_FRAME_SHRINK_TO_FIT) != 0 && shown > height) {
        // The first step that fits (a smaller text is never taller). A text a little too tall
        // tries the steps near its own size first, each twice the last, since most texts fit
        // after a step or two and those sizes are the ones other frames take too (every new
        // size of a font costs a font lookup), then halves between the last step that
        // overflowed and the first that fits. A text more than twice its frame's height tries
        // the last step first, which stands when nothing fits: a text far too long for its
        // frame is laid out twice, not at every step. Empty paragraphs at the end need no room.
        int laidStep = 0;
        auto tryStep = [&](int step) {
            const double scale = 1 - kShrinkStep * step;
            fontScale = std::max(kLeastSize, scale);
            spacingScale = std::max(kLeastSpacing, scale);
            FreeLaid(laid);
            total = Layout(laid, width, wrap);
            laidStep = step;
            return shown <= height;
        };
        int low = 0, high = 0; // step `low` overflows; `high` fits (0: none found yet)
        if (shown > 2 * height) {
            if (tryStep(kShrinkSteps)) high = kShrinkSteps;
        } else {
            for (int step = 1;; step = std::min(2 * step, kShrinkSteps)) {
                if (tryStep(step)) {
                    high = step;
                    break;
                }
                low = step;
                if (step == kShrinkSteps) break;
            }
        }
        if (high != 0) {
            while (high - low > 1) {
                const int mid = (low + high) / 2;
                (tryStep(mid) ? high : low) = mid;
            }
            if (laidStep != high) tryStep(high);
        }
    }

    // Anchoring: the text block against the frame; text that overflows is drawn all the same,
    // and the frame of a shape that grows to fit its text keeps its top.
    double origin = top;
    const bool grows = (frame.flags & DZ_FRAME_GROW_TO_TEXT) != 0 && total > height;
    if (point) origin = top - total / 2;
    else if (grows) origin = top;
    else if (frame.flags & kFrameBottom) origin = top + height - total;
    else if (frame.flags & kFrameMiddle) origin = top + (height - total) / 2;


    const bool links = !addresses.empty() && RenderOnPdf(cr);
    const bool svg = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_SVG;
    cairo_save(cr);
    for (size_t pi = 0; pi < laid.size(); ++pi) {
        LaidParagraph &lp = laid[pi];
        const Paragraph &p = paragraphs[pi];
        if (lp.bullet != nullptr && !lp.lines.empty()) {
            PangoLayoutLine *b = pango_layout_get_line_readonly(lp.bullet, 0);
            SetColour(cr, p.bullet.style.colour);
            cairo_move_to(cr, left + lp.bulletX, origin + lp.lines.front().baseline);
            if (b != nullptr) {
                [[maybe_unused]] RenderLeaksIgnored ignored; // Pango keeps what it drew boxes with
                pango_cairo_show_layout_line(cr, b);
            }
        }
        for (const LaidLine &l : lp.lines) {
            cairo_move_to(cr, left + l.x, origin + l.baseline);
            {
                [[maybe_unused]] RenderLeaksIgnored ignored; // Pango keeps what it drew boxes with
                pango_cairo_show_layout_line(cr, l.line);
            }
            if (svg) SvgLine(cr, p, l.line, left + l.x, origin + l.baseline);
            if (!links) continue;
            // Each hyperlinked run of the line becomes a link over the run's extent.
            const int from = l.line->start_index, to = from + l.line->length;
            for (const Run &run : p.runs) {
                if (run.style.link < 0 || static_cast<int>(run.end) <= from ||
                    static_cast<int>(run.start) >= to)
                    continue;
                const int a = std::max(from, static_cast<int>(run.start));
                const int e = std::min(to, static_cast<int>(run.end));
                int xa = 0, xe = 0;
                pango_layout_line_index_to_x(l.line, a, FALSE, &xa);
                pango_layout_line_index_to_x(l.line, e, FALSE, &xe);
                PangoRectangle logical;
                pango_layout_line_get_extents(l.line, nullptr, &logical);
                double x0 = left + l.x + std::min(xa, xe) / double(PANGO_SCALE);
                double x1 = left + l.x + std::max(xa, xe) / double(PANGO_SCALE);
                double y0 = origin + l.baseline + logical.y / double(PANGO_SCALE);
                double y1 = y0 + logical.height / double(PANGO_SCALE);
                // Link areas are given in device space.
                double dx[4] = {x0, x1, x0, x1}, dy[4] = {y0, y0, y1, y1};
                for (int k = 0; k < 4; ++k) cairo_user_to_device(cr, &dx[k], &dy[k]);
                RenderLinkArea(cr, addresses[static_cast<size_t>(run.style.link)],
                               *std::min_element(dx, dx + 4), *std::min_element(dy, dy + 4),
                               *std::max_element(dx, dx + 4), *std::max_element(dy, dy + 4));
            }
        }
    }
    cairo_restore(cr);
    FreeLaid(laid);
}

double PangoTextLayer::State::Layout(std::vector<LaidParagraph> &laid, double width, bool wrap) {
    laid.reserve(paragraphs.size());
    double y = 0;
    shown = 0;
    for (size_t pi = 0; pi < paragraphs.size(); ++pi) {
        const Paragraph &p = paragraphs[pi];
        LaidParagraph lp;
        if (pi != 0)
            y += (std::max(0, paragraphs[pi - 1].para.after) + std::max(0, p.para.before)) * fontScale *
                 spacingScale;
        lp.layout = pango_layout_new(context);
        PangoLayout *layout = lp.layout;
        pango_layout_set_text(layout, p.text.data(), static_cast<int>(p.text.size()));
        {
            PangoFontDescription *d = Describe(p.runs.empty() ? p.end : p.runs.front().style, fontScale);
            pango_layout_set_font_description(layout, d);
            pango_font_description_free(d);
        }
        PangoAttrList *attrs = pango_attr_list_new();
        for (const Run &run : p.runs) AddAttributes(attrs, run.style, run.start, run.end, fontScale);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);

        // The bullet hangs at the first-line position; the first line's text starts at the
        // left margin, or after the bullet when the bullet is wider than the hanging distance.
        const bool bulleted = p.bulleted && p.bullet.present && !p.bullet.text.empty();
        double bulletWidth = 0;
        double first = p.para.first;
        const double others = p.para.left;
        if (bulleted) {
            lp.bullet = pango_layout_new(context);
            pango_layout_set_text(lp.bullet, p.bullet.text.data(),
                                  static_cast<int>(p.bullet.text.size()));
            PangoAttrList *battrs = pango_attr_list_new();
            AddAttributes(battrs, p.bullet.style, 0, p.bullet.text.size(), fontScale);
            pango_layout_set_attributes(lp.bullet, battrs);
            pango_attr_list_unref(battrs);
            PangoRectangle logical;
            pango_layout_get_extents(lp.bullet, nullptr, &logical);
            bulletWidth = static_cast<double>(logical.width) / PANGO_SCALE;
            const double at = std::min(p.bullet.first, p.bullet.left);
            lp.bulletX = at;
            first = std::max({static_cast<double>(p.bullet.left), static_cast<double>(p.bullet.first),
                              at + bulletWidth});
        }
        const double base = std::clamp(std::min(first, others), -kMaxExtent, kMaxExtent);
        const double room = std::max(width - base, 1.0);
        if (wrap) {
            pango_layout_set_width(layout, ToPango(room));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        } else {
            pango_layout_set_width(layout, -1);
        }
        pango_layout_set_indent(layout, ToPango(first - others));
        const uint32_t align = point ? kAlignCentre : p.para.align;
        pango_layout_set_alignment(layout, align == kAlignRight    ? PANGO_ALIGN_RIGHT
                                           : align == kAlignCentre ? PANGO_ALIGN_CENTER
                                                                   : PANGO_ALIGN_LEFT);
        pango_layout_set_justify(layout, align == kAlignJustify);

        // Tab stops are measured from the frame's left; default stops follow the last one.
        PangoTabArray *tabs = pango_tab_array_new(0, FALSE);
        int count = 0;
        double last = 0;
        for (const SoTabStopRecord &t : p.para.tabs) {
            const double at = static_cast<double>(static_cast<int32_t>(t.position)) - base;
            if (at <= 0) continue;
            const PangoTabAlign kind = t.type == DZ_TAB_RIGHT    ? PANGO_TAB_RIGHT
                                       : t.type == DZ_TAB_CENTRE ? PANGO_TAB_CENTER
                                       : t.type == DZ_TAB_DECIMAL ? PANGO_TAB_DECIMAL
                                                                  : PANGO_TAB_LEFT;
            pango_tab_array_resize(tabs, count + 1);
            pango_tab_array_set_tab(tabs, count, kind, ToPango(at));
            if (kind == PANGO_TAB_DECIMAL)
                pango_tab_array_set_decimal_point(tabs, count,
                                                  t.decimalChar != 0 ? static_cast<gunichar>(t.decimalChar) : '.');
            ++count;
            last = std::max(last, at + base);
        }
        const double step = p.para.defaultTab > 0 ? p.para.defaultTab : kDefaultTab;
        const double reach = std::max(width, room) + step;
        for (double at = (std::floor(last / step) + 1) * step;
             at - base <= reach && static_cast<size_t>(count) < kMaxTabStops; at += step) {
            if (at - base <= 0) continue;
            pango_tab_array_resize(tabs, count + 1);
            pango_tab_array_set_tab(tabs, count, PANGO_TAB_LEFT, ToPango(at - base));
            ++count;
        }
        if (count > 0) pango_layout_set_tabs(layout, tabs);
        pango_tab_array_free(tabs);

        // Lines: the given line distance scales with the largest size on the line, as the
        // distance is a share of the size it was given for.
        PangoLayoutIter *it = pango_layout_get_iter(layout);
        do {
            PangoLayoutLine *line = pango_layout_iter_get_line_readonly(it);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            const double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
            const double lineTop = static_cast<double>(logical.y) / PANGO_SCALE;
            const double natural = static_cast<double>(logical.height) / PANGO_SCALE;
            const double ascent = baseline - lineTop;
            const double descent = natural - ascent;
            double pitch = natural;
            if (p.para.lineDistance > 0) {
                uint32_t largest = 0;
                const size_t from = static_cast<size_t>(line->start_index);
                const size_t to = from + static_cast<size_t>(line->length);
                for (const Run &run : p.runs)
                    if (run.end > from && run.start < std::max(to, from + 1))
                        largest = std::max(largest, run.style.size);
                if (largest == 0) largest = p.end.size;
                pitch = static_cast<double>(p.para.lineDistance) * largest * fontScale /
                        std::max<uint32_t>(p.para.lineSize, 1);
            }
            pitch *= spacingScale;
            LaidLine l;
            l.line = line;
            l.top = y;
            l.baseline = p.para.lineDistance > 0 || spacingScale < 1 ? y + pitch - descent : y + ascent;
            double x = static_cast<double>(logical.x) / PANGO_SCALE;
            if (!wrap) {
                // Without wrapping the lines align on the frame, not on the widest line.
                const bool firstLine = line->is_paragraph_start;
                const double start = firstLine ? first - base : others - base;
                const double w = static_cast<double>(logical.width) / PANGO_SCALE;
                const double avail = point ? 0 : room - start;
                x = align == kAlignRight ? start + avail - w
                    : align == kAlignCentre ? start + (avail - w) / 2
                                            : start;
            }
            l.x = base + x;
            lp.lines.push_back(l);
            y += pitch;
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        if (bulleted && !lp.lines.empty() && align != kAlignLeft && align != kAlignJustify)
            lp.bulletX = lp.lines.front().x - std::max(first - lp.bulletX, bulletWidth);
        laid.push_back(lp);
        bool blank = !bulleted;
        for (char c : p.text) blank = blank && (c == ' ' || c == '\t');
        if (!blank) shown = y;
    }
    return y;
}

// One SVG text element per run of a line, at the run's place and stretched to its width, with
// the run's font; transparent, as the glyphs themselves are drawn already.
void PangoTextLayer::State::SvgLine(cairo_t *cr, const Paragraph &p, PangoLayoutLine *line,
                                    double x, double y) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double at = 0;
    for (GSList *r = line->runs; r != nullptr; r = r->next) {
        auto *item = static_cast<PangoGlyphItem *>(r->data);
        const double w = static_cast<double>(pango_glyph_string_get_width(item->glyphs)) / PANGO_SCALE;
        const size_t offset = static_cast<size_t>(item->item->offset);
        const size_t length = static_cast<size_t>(item->item->length);
        std::string_view text = std::string_view(p.text).substr(std::min(offset, p.text.size()), length);
        const Run *run = nullptr;
        for (const Run &candidate : p.runs)
            if (candidate.start <= offset && offset < candidate.end) run = &candidate;
        bool blank = true;
        for (char c : text) blank = blank && (c == ' ' || c == '\t');
        if (run != nullptr && !blank && w > 0) {
            int32_t rise = 0;
            const bool scripted = Scripted(run->style, &rise);
            cairo_matrix_t t;
            cairo_matrix_init_translate(&t, x + at, y - (scripted ? rise * fontScale : 0));
            cairo_matrix_multiply(&t, &t, &m);
            std::string &out = doc->svgText;
            if (run->style.link >= 0) {
                out += "<a xlink:href=\"";
                AppendXml(out, addresses[static_cast<size_t>(run->style.link)]);
                out += "\">";
            }
            out += "<text transform=\"matrix(" + Number(t.xx) + " " + Number(t.yx) + " " +
                   Number(t.xy) + " " + Number(t.yy) + " " + Number(t.x0) + " " + Number(t.y0) +
                   ")\" font-family=\"";
            AppendXml(out, Family(run->style));
            out += "\" font-size=\"" + Number(run->style.size * fontScale * (scripted ? kScriptScale : 1)) + "\"";
            if (run->style.bold) out += " font-weight=\"bold\"";
            if (run->style.italic) out += " font-style=\"italic\"";
            out += " textLength=\"" + Number(w) +
                   "\" lengthAdjust=\"spacingAndGlyphs\" fill-opacity=\"0\" xml:space=\"preserve\">";
            AppendXml(out, text);
            out += run->style.link >= 0 ? "</text></a>\n" : "</text>\n";
        }
        at += w;
    }
}
