// The renderer sink on fixture pages made of hand-written output calls, one page per record
// family, compared with golden images within a tolerance; and the sink's handling of pages
// and pictures that cannot be drawn. DZ_UPDATE_GOLDEN=1 writes the golden images anew (look
// at them before committing).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/render/picture_passthrough.h"
#include "host/render/render.h"
#include "tests/support/compound.h"

namespace fs = std::filesystem;

namespace {

// A page of 2 x 1.5 inches: 192 x 144 pixels at 96 dpi.
constexpr int32_t kW = 1152, kH = 864;

// Feeds hand-written output calls to a sink as the host would decode them.
class Feed {
public:
    explicit Feed(OutputSink &sink) : sink_(sink) {}

    // A notes section names its slide (a place among the slides) when slide is not 0.
    void Section(bool notes = false, int32_t w = kW, int32_t h = kH, uint32_t slide = 0) {
        OutputCall kind = Call(SO_SECTION_KIND);
        Args(kind, {0, notes ? 1u : 0u, 0});
        sink_.Output(kind);
        if (slide != 0) {
            const DzSlideRef ref{slide - 1, slide};
            OutputCall open = Call(SO_TAG_OPEN);
            Args(open, {DZ_TAG_NOTES_SLIDE, slide});
            Payload(open, &ref, sizeof ref);
            sink_.Output(open);
            OutputCall close = Call(SO_TAG_CLOSE);
            Args(close, {DZ_TAG_NOTES_SLIDE, slide});
            sink_.Output(close);
        }
        SoVectorSectionHeader hd{48, 0, 0, w, h, 576, 576, 16, 0, 0, 0xFFFFFF, 0};
        OutputCall c = Call(SO_VECTOR_HEADER);
        Payload(c, &hd, sizeof hd);
        sink_.Output(c);
    }
    void Break(bool last = false) {
        OutputCall c = Call(SO_BREAK);
        Args(c, {last ? uint32_t{DZ_BREAK_LAST_SECTION} : uint32_t{DZ_BREAK_SECTION}, 0});
        sink_.Output(c);
    }
    void Record(uint32_t code, std::vector<int32_t> words = {}) { Vector(SO_VECTOR_RECORD, code, words); }
    void Setting(uint32_t code, std::vector<int32_t> words) { Vector(SO_VECTOR_SETTING, code, words); }

    // A shape's drawing state: pen, both line ends, background mode, brush, raster mode.
    void Pen(uint32_t style, int32_t width, uint32_t colour) {
        Setting(DZ_VS_PEN, {static_cast<int32_t>(style | 0x200), width, width, static_cast<int32_t>(colour)});
    }
    void NoEnds() {
        Setting(DZ_VS_LINE_END_START, {24, 0, 0x20006, 0, 2, 0});
        Setting(DZ_VS_LINE_END_END, {24, 0, 0x20006, 0, 2, 0});
    }
    void Brush(uint32_t style, uint32_t colour, uint32_t extra = 0, uint32_t mode = 2) {
        Setting(DZ_VS_BACKGROUND_MODE, {static_cast<int32_t>(mode)});
        Setting(DZ_VS_BRUSH, {static_cast<int32_t>(style), static_cast<int32_t>(colour),
                              static_cast<int32_t>(extra)});
    }
    void Raster(uint32_t mode) {
        Record(DZ_VR_SELECTION_MARK, {1});
        Setting(DZ_VS_RASTER_MODE, {static_cast<int32_t>(mode)});
    }
    uint32_t Pattern(const uint8_t rows[8]) {
        uint8_t bitmap[44] = {};
        const uint32_t head[6] = {1, 8, 8, 2, 1, 1};
        std::memcpy(bitmap, head, sizeof head);
        for (int r = 0; r < 8; ++r) bitmap[24 + 2 * r + 1] = static_cast<uint8_t>(rows[r] ^ 0xFF);
        OutputCall c = Call(SO_PATTERN_BRUSH_CREATE);
        Args(c, {1, 44, 1});
        Payload(c, bitmap, sizeof bitmap);
        return Handle(c);
    }
    uint32_t Gradient(uint32_t style, int32_t fx, int32_t fy, int32_t angle) {
        const uint32_t d[5] = {style, static_cast<uint32_t>(fx), static_cast<uint32_t>(fy),
                               static_cast<uint32_t>(angle), 0};
        OutputCall c = Call(SO_GRADIENT_BRUSH_CREATE);
        Payload(c, d, sizeof d);
        return Handle(c);
    }
    // A data link to a range of the Pictures stream, as the filter makes them at open.
    uint32_t Link(uint32_t offset, uint32_t length, bool deflated, bool file = false) {
        OutputCall s = Call(SO_REGISTER_STRING);
        s.text = file ? "linked.png" : "Pictures";
        Args(s, {DZ_CHARSET_UNICODE, static_cast<uint32_t>(s.text.size())});
        const uint32_t name = Handle(s);
        OutputCall l = Call(SO_LINK_CREATE);
        const uint32_t link = Handle(l);
        Attribute(193, file ? 2 : 1, static_cast<int32_t>(name), 0);
        if (!file) Attribute(193, 8, static_cast<int32_t>(offset), static_cast<int32_t>(length));
        if (deflated) Attribute(193, 8192, 1, 0);
        Attribute(194, 0, 0, 0);
        return link;
    }
    // A picture object record: the link, the whole size and the crops in master units.
    void Picture(uint32_t tag, uint32_t id, uint32_t link, int32_t fullW, int32_t fullH,
                 int32_t cropL = 0, int32_t cropT = 0, int32_t cropR = 0, int32_t cropB = 0,
                 const DzTextureTiling *tiling = nullptr, int64_t transparent = -1) {
        Tag(true, tag, id);
        if (tiling != nullptr)
            Setting(DZ_VS_TEXTURE_TILING, {static_cast<int32_t>(tiling->mode), tiling->width,
                                           tiling->height, 0, 0});
        uint32_t w[40] = {};
        w[0] = 160;
        w[2] = 1;
        w[4] = static_cast<uint32_t>(fullH);
        w[5] = static_cast<uint32_t>(fullW);
        w[6] = static_cast<uint32_t>(cropT), w[7] = static_cast<uint32_t>(cropL);
        w[8] = static_cast<uint32_t>(cropB), w[9] = static_cast<uint32_t>(cropR);
        w[10] = static_cast<uint32_t>(fullH - cropT - cropB);
        w[11] = static_cast<uint32_t>(fullW - cropL - cropR);
        if (transparent >= 0) {
            w[1] = 0x08;
            w[36] = static_cast<uint32_t>(transparent);
        }
        w[32] = 8;
        w[33] = link;
        w[34] = 0xFFFFFFFFu;
        OutputCall c = Call(SO_PICTURE);
        Payload(c, w, sizeof w);
        sink_.Output(c);
        Tag(false, tag, id);
    }
    void Place(uint32_t id, int32_t left, int32_t top, int32_t width, int32_t height) {
        uint32_t f[47] = {};
        f[0] = 1, f[1] = 2;
        f[2] = static_cast<uint32_t>(left), f[3] = static_cast<uint32_t>(top);
        f[18] = 24;
        f[19] = static_cast<uint32_t>(width), f[20] = static_cast<uint32_t>(height);
        OutputCall c = Call(SO_PLACE_OBJECT);
        Args(c, {0, id});
        Payload(c, f, sizeof f);
        sink_.Output(c);
    }
    void Char(uint32_t ch) {
        OutputCall c = Call(SO_CHAR);
        Args(c, {ch});
        sink_.Output(c);
    }
    void Tag(bool open, uint32_t tag, uint32_t id) {
        OutputCall c = Call(open ? SO_TAG_OPEN : SO_TAG_CLOSE);
        Args(c, {tag, id});
        if (open) c.args[c.argCount++] = {ArgType::Unsigned, 0};
        sink_.Output(c);
    }

private:
    static OutputCall Call(uint16_t id) {
        OutputCall c;
        c.id = id;
        c.name = HostRoutineName(id);
        return c;
    }
    static void Args(OutputCall &c, std::initializer_list<uint32_t> values) {
        for (uint32_t v : values) c.args[c.argCount++] = {ArgType::Unsigned, v};
    }
    static void Payload(OutputCall &c, const void *p, uint32_t size) {
        c.hasPayload = true;
        c.payload = static_cast<const uint8_t *>(p);
        c.payloadSize = size;
    }
    uint32_t Handle(OutputCall &c) {
        c.hasHandle = true;
        c.handle = next_++;
        sink_.Output(c);
        return c.handle;
    }
    void Attribute(uint32_t code, int32_t a, int32_t b, int32_t d) {
        OutputCall c = Call(SO_ATTRIBUTE);
        Args(c, {code, static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(d)});
        sink_.Output(c);
    }
    void Vector(uint16_t routine, uint32_t code, const std::vector<int32_t> &words) {
        OutputCall c = Call(routine);
        c.hasCode = true;
        c.code = code;
        c.hasPayload = true;
        c.payload = words.empty() ? nullptr : reinterpret_cast<const uint8_t *>(words.data());
        c.payloadSize = static_cast<uint32_t>(words.size() * 4);
        sink_.Output(c);
    }

    OutputSink &sink_;
    uint32_t next_ = 1;
};

// The Pictures stream of a fixture, in memory.
class MemoryStreams : public PictureStreams {
public:
    std::vector<uint8_t> pictures;
    uint32_t Add(const std::vector<uint8_t> &bytes) {
        const auto at = static_cast<uint32_t>(pictures.size());
        pictures.insert(pictures.end(), bytes.begin(), bytes.end());
        return at;
    }
    bool Read(std::string_view stream, uint32_t offset, uint32_t length,
              std::vector<uint8_t> *out) override {
        if (stream != "Pictures" || offset > pictures.size() || length > pictures.size() - offset)
            return false;
        out->assign(pictures.begin() + offset, pictures.begin() + offset + length);
        return true;
    }
};

// ---- picture bytes ----------------------------------------------------------------------

cairo_status_t AppendBytes(void *closure, const unsigned char *data, unsigned int length) {
    auto *v = static_cast<std::vector<uint8_t> *>(closure);
    v->insert(v->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 4 x 2 PNG: red on the left half, blue on the right.
std::vector<uint8_t> TwoColourPng() {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 2);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 2, 2);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 2, 0, 2, 2);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::vector<uint8_t> png;
    cairo_surface_write_to_png_stream(s, AppendBytes, &png);
    cairo_surface_destroy(s);
    return png;
}

void Le16(std::vector<uint8_t> &v, uint32_t x) {
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Le32(std::vector<uint8_t> &v, uint32_t x) {
    Le16(v, x & 0xFFFF);
    Le16(v, x >> 16);
}

// A 2 x 2 DIB of 24 bits, bottom row first: green, green; orange, orange.
std::vector<uint8_t> GreenYellowDib() {
    std::vector<uint8_t> d;
    for (uint32_t v : {40u, 2u, 2u}) Le32(d, v);
    Le16(d, 1);
    Le16(d, 24);
    for (int i = 0; i < 6; ++i) Le32(d, 0);
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 2; ++x) {
            const uint8_t bgr[3] = {0, 0xC0, static_cast<uint8_t>(row == 0 ? 0 : 0xFF)};
            d.insert(d.end(), bgr, bgr + 3);
        }
        Le16(d, 0); // rows are padded to 4 bytes
    }
    return d;
}

// A metafile that fills its window of 100 x 100 with a green brush, without a placeable
// header, as a WMF picture is stored.
// Without drawn, the metafile only selects its brush and carries a comment, as a word
// processor's empty placeholder does: it draws nothing.
std::vector<uint8_t> GreenWmf(bool drawn = true, uint16_t width = 100) {
    std::vector<uint8_t> r;
    auto rec = [&](uint16_t fn, std::vector<uint16_t> params) {
        Le32(r, static_cast<uint32_t>(3 + params.size()));
        Le16(r, fn);
        for (uint16_t p : params) Le16(r, p);
    };
    rec(0x0626, {0x000F, 4, 0x6F57, 0x6472}); // Escape: a comment of 4 bytes, "Word"
    rec(0x020B, {0, 0});                    // SetWindowOrg
    rec(0x020C, {100, width});              // SetWindowExt: height, width
    rec(0x02FC, {0, 0xFF00, 0x0000, 0});    // CreateBrushIndirect: solid, RGB(0, 255, 0)
    rec(0x012D, {0});                       // SelectObject
    if (drawn) rec(0x041B, {100, width, 0, 0}); // Rectangle: bottom, right, top, left
    rec(0x0000, {});                        // end
    std::vector<uint8_t> m;
    Le16(m, 1);
    Le16(m, 9);
    Le16(m, 0x0300);
    Le32(m, static_cast<uint32_t>((18 + r.size()) / 2));
    Le16(m, 1);
    Le32(m, 7);
    Le16(m, 0);
    m.insert(m.end(), r.begin(), r.end());
    return m;
}

// An enhanced metafile that fills its 100 x 100 bounds with a green brush; with blockFill its
// fill is a stretched block transfer without a source (the brush copied over the destination,
// as charts fill their bars) instead of a rectangle. With a drawn width below 100 the rectangle
// and the header's bounds cover only the left part of the frame.
std::vector<uint8_t> GreenEmf(bool blockFill = false, uint32_t drawnWidth = 100) {
    std::vector<uint8_t> r;
    auto rec = [&](uint32_t type, std::vector<uint32_t> params) {
        Le32(r, type);
        Le32(r, static_cast<uint32_t>(8 + 4 * params.size()));
        for (uint32_t p : params) Le32(r, p);
    };
    rec(39, {1, 0, 0x0000FF00, 0}); // CreateBrushIndirect: object 1, solid, RGB(0, 255, 0)
    rec(37, {1});                   // SelectObject
    if (blockFill) {
        // StretchBlt: bounds, destination 0,0 100 x 100, PATCOPY, source 0,0, the identity
        // transform, no colour, no bitmap (offsets and sizes 0), source size 0 x 0.
        rec(77, {0, 0, 99, 99, 0, 0, 100, 100, 0x00F00021, 0, 0, 0x3F800000, 0, 0, 0x3F800000,
                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    } else {
        rec(43, {0, 0, drawnWidth - 1, 99}); // Rectangle
    }
    rec(14, {0, 16, 20});           // end
    std::vector<uint8_t> m;
    const uint32_t total = static_cast<uint32_t>(88 + r.size());
    for (uint32_t v : {1u, 88u, 0u, 0u, drawnWidth - 1, 99u, 0u, 0u, 2646u, 2646u, 0x464D4520u,
                       0x10000u, total, 5u})
        Le32(m, v);
    Le16(m, 2); // handles
    Le16(m, 0);
    for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u}) Le32(m, v);
    m.insert(m.end(), r.begin(), r.end());
    return m;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t> &in) {
    uLongf size = compressBound(in.size());
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, in.data(), in.size());
    out.resize(size);
    return out;
}

// ---- images -------------------------------------------------------------------------------

struct Image {
    cairo_surface_t *s = nullptr;
    explicit Image(const std::string &path) { s = cairo_image_surface_create_from_png(path.c_str()); }
    ~Image() { cairo_surface_destroy(s); }
    bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
    int W() const { return cairo_image_surface_get_width(s); }
    int H() const { return cairo_image_surface_get_height(s); }
    // 0xRRGGBB at a pixel.
    uint32_t At(int x, int y) const {
        cairo_surface_flush(s);
        const auto *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
    }
};

// The pixel at a point of the page in master units (96 dpi: 6 units per pixel).
uint32_t PixelAt(const Image &img, int32_t x, int32_t y) { return img.At(x / 6, y / 6); }

bool Near(uint32_t a, uint32_t b, int tolerance = 40) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The share of pixels that differ clearly between two images of one size.
double DifferingShare(const Image &a, const Image &b) {
    if (a.W() != b.W() || a.H() != b.H()) return 1;
    size_t differ = 0;
    for (int y = 0; y < a.H(); ++y)
        for (int x = 0; x < a.W(); ++x) differ += !Near(a.At(x, y), b.At(x, y), 48);
    return static_cast<double>(differ) / (static_cast<double>(a.W()) * a.H());
}

struct Rendered {
    fs::path dir;
    std::vector<std::string> warnings;
    std::vector<RenderedPage> pages;
    bool finished = false;
};

// Renders the pages that script writes, into a fresh directory.
Rendered Render(const std::string &name, const std::function<void(Feed &)> &script,
                MemoryStreams *streams = nullptr, RenderFormat format = RenderFormat::Png,
                bool notes = false, TextLayer *text = nullptr) {
    Rendered r;
    r.dir = fs::temp_directory_path() / ("dz-render-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(r.dir);
    fs::create_directories(r.dir);
    RenderOptions o;
    o.format = format;
    o.notes = notes;
    o.directory = r.dir.string();
    o.stem = name;
    MemoryStreams none;
    RenderSink sink(o, streams != nullptr ? streams : &none,
                    [&](const std::string &m) { r.warnings.push_back(m); });
    sink.SetTextLayer(text);
    Feed feed(sink);
    script(feed);
    sink.Entry(EntryPoint::Close, 0);
    r.finished = sink.Finish();
    r.pages = sink.Pages();
    return r;
}

std::string GoldenPath(const std::string &name) {
    return std::string(DZ_RENDER_GOLDEN_DIR) + "/" + name + ".png";
}

// One fixture page per record family, and points of it whose colour shows that the family is
// drawn right whatever the golden image says.
struct FamilyCase {
    const char *name;
    std::function<void(Feed &, MemoryStreams &)> page;
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> probes; // x, y (master units), colour
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF,
                   kGreen = 0x00C000;
// Host colours are red in the low byte.
constexpr uint32_t Host(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

void PlainShape(Feed &f, uint32_t fill, uint32_t pen = kBlack, int32_t width = 8,
                uint32_t style = 0) {
    f.Pen(style, width, Host(pen));
    f.NoEnds();
    f.Brush(0, Host(fill));
    f.Raster(13);
}

std::vector<FamilyCase> Families() {
    std::vector<FamilyCase> cases;
    cases.push_back(
        {"paths",
         [](Feed &f, MemoryStreams &) {
             // A donut: two circles in one path, filled even-odd, so its middle stays empty.
             PlainShape(f, kRed);
             f.Record(DZ_VR_BEGIN_PATH, {24, 0, 0, kW, kH, 0});
             f.Record(DZ_VR_ELLIPSE, {48, 48, 432, 432});
             f.Record(DZ_VR_ELLIPSE_CENTRE, {240, 240, 240, 120, 120, 240});
             f.Record(DZ_VR_END_PATH);
             f.Record(DZ_VR_PAINT_PATH, {2});
             f.Record(DZ_VR_PAINT_PATH, {1});
             // A freeform with a square hole: two closed point lists in one path.
             PlainShape(f, kBlue);
             f.Record(DZ_VR_BEGIN_PATH, {24, 0, 0, kW, kH, 0});
             f.Record(DZ_VR_BEGIN_POINTS, {0, 4});
             f.Record(DZ_VR_POINTS, {600, 48, 1100, 48, 1100, 432, 600, 432});
             f.Record(DZ_VR_END_POINTS);
             f.Record(DZ_VR_CLOSE_FIGURE);
             f.Record(DZ_VR_BEGIN_POINTS, {0, 4});
             f.Record(DZ_VR_POINTS, {750, 150, 950, 150, 950, 330, 750, 330});
             f.Record(DZ_VR_END_POINTS);
             f.Record(DZ_VR_CLOSE_FIGURE);
             f.Record(DZ_VR_END_PATH);
             f.Record(DZ_VR_PAINT_PATH, {2});
             f.Record(DZ_VR_PAINT_PATH, {1});
             // A rectangle and a rounded rectangle outside any path.
             PlainShape(f, kGreen);
             f.Record(DZ_VR_RECTANGLE, {48, 520, 400, 800});
             f.Record(DZ_VR_ROUND_RECTANGLE, {600, 520, 1100, 800, 200, 200});
         },
         {{240, 240, kWhite}, {90, 240, kRed}, {850, 240, kWhite}, {650, 240, kBlue},
          {200, 660, kGreen}, {850, 660, kGreen}, {606, 526, kWhite}}});
    cases.push_back(
        {"points",
         [](Feed &f, MemoryStreams &) {
             // A closed polygon (filled), an open polyline and a Bezier chain split over two
             // point records (outlined only), a list without segment information.
             PlainShape(f, kRed);
             f.Record(DZ_VR_BEGIN_POINTS, {2, 3});
             f.Record(DZ_VR_POINTS, {48, 400, 300, 48, 552, 400});
             f.Record(DZ_VR_END_POINTS);
             PlainShape(f, kRed, kBlue, 24);
             f.Record(DZ_VR_BEGIN_POINTS, {1, 4});
             f.Record(DZ_VR_POINTS, {650, 400, 750, 100, 850, 400, 950, 100});
             f.Record(DZ_VR_END_POINTS);
             f.Record(DZ_VR_BEGIN_POINTS, {3, 7});
             f.Record(DZ_VR_POINTS, {48, 800, 200, 500, 400, 500});
             f.Record(DZ_VR_POINTS, {550, 800, 700, 1100, 900, 500, 1100, 800});
             f.Record(DZ_VR_END_POINTS);
             f.Record(DZ_VR_FIVE_POINTS, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         },
         {{300, 300, kRed}, {60, 100, kWhite}, {700, 250, kBlue}, {750, 350, kWhite}}});
    cases.push_back(
        {"arcs",
         [](Feed &f, MemoryStreams &) {
             PlainShape(f, kRed, kBlue, 24);
             // Counter-clockwise from 0 to 90 degrees: the upper right quarter.
             f.Record(DZ_VR_ARC_ANGLES, {48, 48, 348, 348, 0, 900});
             // Clockwise from 0 to 90 degrees: three quarters, all but the upper right.
             f.Record(DZ_VR_ARC_ANGLES_CW, {400, 48, 700, 348, 0, 900});
             // By end points, counter-clockwise from the right to the top.
             f.Record(DZ_VR_ARC_POINTS, {750, 48, 1050, 348, 1050, 198, 900, 48});
             // A pie by end points and a filled clockwise arc: wedges filled red.
             f.Record(DZ_VR_PIE_POINTS, {48, 450, 348, 750, 348, 600, 198, 450});
             f.Record(DZ_VR_FILLED_ARC, {400, 450, 700, 750, 900, 0});
             // Through three points: a half circle below its chord.
             f.Record(DZ_VR_ARC_THREE_POINTS, {750, 600, 900, 750, 1050, 600});
             f.Record(DZ_VR_ARC_POINTS_CW, {750, 450, 1050, 750, 1050, 600, 750, 600});
         },
         {{304, 90, kBlue}, {90, 304, kWhite}, {90, 90, kWhite}, {444, 304, kBlue},
          {250, 550, kRed}, {100, 700, kWhite}, {600, 550, kRed}, {500, 650, kWhite}}});
    cases.push_back(
        {"pens",
         [](Feed &f, MemoryStreams &) {
             const uint32_t styles[] = {0, 1, 2, 3, 4, 5};
             for (int i = 0; i < 6; ++i) {
                 PlainShape(f, kWhite, kBlack, 16, styles[i]);
                 const int32_t y = 40 + i * 50;
                 f.Record(DZ_VR_LINE, {48, y, 560, y});
             }
             // A hairline (width 1) and a thick line.
             PlainShape(f, kWhite, kRed, 1);
             f.Record(DZ_VR_LINE, {600, 40, 1100, 40});
             PlainShape(f, kWhite, kRed, 48);
             f.Record(DZ_VR_LINE, {600, 110, 1100, 110});
             // Line ends, wide and long (four times the pen's width): triangle and stealth,
             // diamond and oval, open arrow and none, at the start and the end of a line.
             const int32_t kinds[3][2] = {{1, 3}, {4, 5}, {2, 0}};
             for (int row = 0; row < 3; ++row) {
                 f.Pen(0, 24, Host(kBlue));
                 for (int end = 0; end < 2; ++end) {
                     const int32_t kind = kinds[row][end];
                     const int32_t shape = (kind == 4 || kind == 5) ? 0x30003 : kind == 0 ? 0 : 0x90006;
                     f.Setting(end == 0 ? DZ_VS_LINE_END_START : DZ_VS_LINE_END_END,
                               {24, kind, 0x60006, shape, 2 | ((kind != 2 && kind != 0) ? 4 : 0), 0});
                 }
                 f.Brush(1, 0, 0, 1);
                 f.Raster(13);
                 const int32_t y = 480 + row * 140;
                 f.Record(DZ_VR_LINE, {700, y, 1050, y});
             }
             // The null pen on the drawing routine: this outline is not drawn.
             f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
             f.Record(DZ_VR_RECTANGLE, {100, 400, 500, 800});
         },
         {{300, 40, kBlack}, {300, 290, kWhite}, {850, 110, kRed}, {300, 400, kWhite},
          {772, 504, kBlue}, {700, 650, kBlue}, {1050, 650, kBlue}, {880, 650, kWhite}}});
    cases.push_back(
        {"pens-thin",
         [](Feed &f, MemoryStreams &) {
             // Pens of half a pixel (3 master units at 96 dpi), each centred on a row or
             // column of pixels: drawn a whole pixel wide and dark, not half-covered grey.
             PlainShape(f, kWhite, kBlack, 3);
             f.Record(DZ_VR_LINE, {48, 303, 1100, 303});
             PlainShape(f, kWhite, kRed, 3);
             f.Record(DZ_VR_RECTANGLE, {99, 399, 501, 801});
             // A pen a pixel and a half wide keeps its width.
             PlainShape(f, kWhite, kBlue, 9);
             f.Record(DZ_VR_LINE, {600, 603, 1100, 603});
         },
         {{300, 303, kBlack}, {99, 600, kRed}, {300, 399, kRed}, {300, 600, kWhite}, {300, 297, kWhite},
          {800, 603, kBlue}}});
    cases.push_back(
        {"patterns",
         [](Feed &f, MemoryStreams &) {
             // "Dark horizontal" (rows 00 00 FF FF ...) in red on yellow, opaque.
             const uint8_t dark[8] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF};
             f.Pen(0, 8, Host(kBlack));
             f.NoEnds();
             f.Setting(DZ_VS_FOREGROUND_COLOUR, {static_cast<int32_t>(Host(kRed))});
             f.Setting(DZ_VS_BACKGROUND_COLOUR, {static_cast<int32_t>(Host(0xFFFF00))});
             const uint32_t h = f.Pattern(dark);
             f.Brush(3, Host(kRed), h, 2);
             f.Raster(13);
             f.Record(DZ_VR_RECTANGLE, {48, 48, 540, 400});
             // The same pattern with a transparent background over a blue square.
             PlainShape(f, kBlue);
             f.Record(DZ_VR_RECTANGLE, {600, 48, 1100, 400});
             f.Setting(DZ_VS_FOREGROUND_COLOUR, {static_cast<int32_t>(Host(kRed))});
             f.Setting(DZ_VS_BACKGROUND_COLOUR, {static_cast<int32_t>(Host(0xFFFF00))});
             f.Brush(3, Host(kRed), h, 1);
             f.Raster(13);
             f.Record(DZ_VR_RECTANGLE, {650, 100, 1050, 350});
             // A semi-transparent fill in its three passes: red at half strength over white.
             const uint8_t half[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
             for (uint32_t pass : {9u, 15u, 13u}) {
                 f.Pen(0, 8, Host(kBlack));
                 f.NoEnds();
                 if (pass == 13) {
                     f.Brush(1, 0, 0, 1);
                 } else {
                     f.Setting(DZ_VS_BACKGROUND_COLOUR, {pass == 9 ? 0xFFFFFF : 0});
                     f.Setting(DZ_VS_FOREGROUND_COLOUR,
                               {pass == 9 ? 0 : static_cast<int32_t>(Host(kRed))});
                     const uint32_t ht = f.Pattern(half);
                     f.Brush(3, pass == 9 ? 0 : Host(kRed), ht, 2);
                 }
                 f.Raster(pass);
                 f.Record(DZ_VR_RECTANGLE, {48, 480, 540, 820});
             }
         },
         {{300, 288, 0xFFFF00}, {300, 300, kRed}, {660, 60, kBlue}, {700, 144, kBlue},
          {700, 156, kRed}, {300, 650, 0xFF8080}}});
    cases.push_back(
        {"gradients",
         [](Feed &f, MemoryStreams &) {
             auto grad = [&](uint32_t style, int32_t fx, int32_t fy, int32_t angle) {
                 f.Pen(5, 0, 0);
                 f.NoEnds();
                 f.Setting(DZ_VS_FOREGROUND_COLOUR, {static_cast<int32_t>(Host(kRed))});
                 f.Setting(DZ_VS_BACKGROUND_COLOUR, {static_cast<int32_t>(Host(kBlue))});
                 const uint32_t h = f.Gradient(style, fx, fy, angle);
                 f.Brush(6, Host(kRed), h, 2);
                 f.Raster(13);
             };
             // Linear downward (270 degrees): red at the top, blue at the bottom.
             grad(0, 0, 0, 270);
             f.Record(DZ_VR_RECTANGLE, {48, 48, 348, 400});
             // Linear to the left (180), colours swapped: red on the left.
             grad(0x80000000u, 0, 0, 180);
             f.Record(DZ_VR_RECTANGLE, {400, 48, 750, 400});
             // Linear with the focus in the middle: red at both ends, blue between.
             grad(0, 50, 50, 270);
             f.Record(DZ_VR_RECTANGLE, {800, 48, 1100, 400});
             // Radial from the centre and from the top left corner.
             grad(2, 50, 50, 270);
             f.Record(DZ_VR_ELLIPSE, {48, 450, 548, 820});
             grad(2, 0, 0, 270);
             f.Record(DZ_VR_RECTANGLE, {600, 450, 1100, 820});
         },
         {{198, 55, kRed}, {198, 393, kBlue}, {405, 200, kRed}, {745, 200, kBlue},
          {950, 55, kRed}, {950, 224, kBlue}, {298, 635, kRed}, {606, 456, kRed},
          {1094, 814, kBlue}}});
    cases.push_back(
        {"transforms",
         [](Feed &f, MemoryStreams &) {
             // A group placement (child 0-1000 into 100-600, so half size), and inside it a
             // rotation by 90 degrees about the shape's centre.
             PlainShape(f, kRed);
             f.Record(DZ_VR_BEGIN_TRANSFORM,
                      {24, 0, 0, kW, kH, 1,
                       0x3C, 0, 0, 100, 100, 0x01F403E8, 0x01F403E8, 0, 0, 0});
             f.Record(DZ_VR_BEGIN_TRANSFORM,
                      {24, 0, 0, kW, kH, 1, 0x2, 500, 300, 0, 0, 0, 0, 0, 0, 900});
             // 600 wide and 200 high about (500, 300): upright after the rotation.
             f.Record(DZ_VR_RECTANGLE, {200, 200, 800, 400});
             f.Record(DZ_VR_END_TRANSFORM);
             f.Record(DZ_VR_END_TRANSFORM);
             // A triangle mirrored left to right about x = 850.
             PlainShape(f, kBlue, kBlack, 8);
             f.Record(DZ_VR_BEGIN_TRANSFORM,
                      {24, 0, 0, kW, kH, 1, 0x10, 850, 0, 0, 0, static_cast<int32_t>(0xFFFF0001u), 0, 0, 0, 0});
             f.Record(DZ_VR_BEGIN_POINTS, {2, 3});
             f.Record(DZ_VR_POINTS, {650, 100, 650, 500, 1000, 500});
             f.Record(DZ_VR_END_POINTS);
             f.Record(DZ_VR_END_TRANSFORM);
             // An unmatched end changes nothing; the pen width stays in page units.
             f.Record(DZ_VR_END_TRANSFORM);
             PlainShape(f, kGreen, kBlack, 8);
             f.Record(DZ_VR_RECTANGLE, {100, 700, 500, 820});
             // A gradient turns with its shape: downward in the shape, rightward on the page
             // once the shape is turned by 90 degrees.
             f.Pen(5, 0, 0);
             f.NoEnds();
             f.Setting(DZ_VS_FOREGROUND_COLOUR, {static_cast<int32_t>(Host(kRed))});
             f.Setting(DZ_VS_BACKGROUND_COLOUR, {static_cast<int32_t>(Host(kBlue))});
             const uint32_t g = f.Gradient(0, 0, 0, 270);
             f.Brush(6, Host(kRed), g, 2);
             f.Raster(13);
             f.Record(DZ_VR_BEGIN_TRANSFORM,
                      {24, 0, 0, kW, kH, 1, 0x2, 850, 720, 0, 0, 0, 0, 0, 0, 900});
             f.Record(DZ_VR_RECTANGLE, {700, 620, 1000, 820});
             f.Record(DZ_VR_END_TRANSFORM);
         },
         {{350, 180, kRed}, {350, 300, kRed}, {200, 250, kWhite}, {1000, 450, kBlue},
          {700, 150, kWhite}, {300, 760, kGreen}, {760, 720, kRed}, {940, 720, kBlue}}});
    cases.push_back(
        {"pictures",
         [](Feed &f, MemoryStreams &s) {
             // A PNG (red left, blue right) whole, and cropped by half on the left.
             const std::vector<uint8_t> png = TwoColourPng();
             const uint32_t pngLink = f.Link(s.Add(png), static_cast<uint32_t>(png.size()), false);
             f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
             f.Picture(DZ_TAG_PICTURE, 10, pngLink, 400, 200);
             f.Place(10, 48, 48, 400, 200);
             f.Picture(DZ_TAG_PICTURE, 11, pngLink, 800, 200, 400, 0, 0, 0);
             f.Place(11, 500, 48, 400, 200);
             // A DIB (green below, orange above) and a compressed WMF (green).
             const std::vector<uint8_t> dib = GreenYellowDib();
             const uint32_t dibLink = f.Link(s.Add(dib), static_cast<uint32_t>(dib.size()), false);
             f.Picture(DZ_TAG_PICTURE, 12, dibLink, 200, 200);
             f.Place(12, 48, 300, 200, 200);
             const std::vector<uint8_t> wmf = Deflate(GreenWmf());
             const uint32_t wmfLink = f.Link(s.Add(wmf), static_cast<uint32_t>(wmf.size()), true);
             f.Picture(DZ_TAG_PICTURE, 13, wmfLink, 200, 200);
             f.Place(13, 300, 300, 200, 200);
             // A picture brush: the PNG filling an ellipse, stretched over it.
             const DzTextureTiling tiling{0, 400, 300, 0, 0};
             f.Pen(0, 8, Host(kBlack));
             f.NoEnds();
             f.Setting(DZ_VS_BACKGROUND_MODE, {2});
             f.Picture(DZ_TAG_TEXTURE, 14, pngLink, 0, 0, 0, 0, 0, 0, &tiling);
             f.Setting(DZ_VS_BRUSH, {8, 0, 14});
             f.Raster(13);
             f.Record(DZ_VR_ELLIPSE, {600, 300, 1000, 600});
             // The PNG with red as its transparent colour, over a green box.
             PlainShape(f, kGreen);
             f.Record(DZ_VR_RECTANGLE, {48, 650, 448, 850});
             f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
             f.Picture(DZ_TAG_PICTURE, 15, pngLink, 400, 200, 0, 0, 0, 0, nullptr, Host(kRed));
             f.Place(15, 48, 650, 400, 200);
             // A compressed EMF (green).
             const std::vector<uint8_t> emf = Deflate(GreenEmf());
             const uint32_t emfLink = f.Link(s.Add(emf), static_cast<uint32_t>(emf.size()), true);
             f.Picture(DZ_TAG_PICTURE, 16, emfLink, 200, 200);
             f.Place(16, 500, 650, 200, 200);
         },
         {{100, 148, kRed}, {400, 148, kBlue}, {510, 148, kBlue}, {700, 148, kBlue}, {148, 320, 0xFFC000},
          {148, 480, 0x00C000}, {400, 400, 0x00FF00}, {700, 450, kRed}, {900, 450, kBlue},
          {80, 750, kGreen}, {420, 750, kBlue}, {600, 750, 0x00FF00}}});
    return cases;
}

TEST(RenderFixturePages, EachRecordFamilyMatchesItsGoldenImageAndItsProbes) {
    const bool update = std::getenv("DZ_UPDATE_GOLDEN") != nullptr;
    for (const FamilyCase &c : Families()) {
        SCOPED_TRACE(c.name);
        MemoryStreams streams;
        Rendered r = Render(c.name, [&](Feed &f) {
            f.Section();
            c.page(f, streams);
            f.Break(true);
        }, &streams);
        ASSERT_TRUE(r.finished);
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        const std::string file = (r.dir / "slide-001.png").string();
        Image img(file);
        ASSERT_TRUE(img.Ok());
        EXPECT_EQ(img.W(), 192);
        EXPECT_EQ(img.H(), 144);
        for (const auto &[x, y, colour] : c.probes)
            EXPECT_TRUE(Near(PixelAt(img, x, y), colour))
                << "at (" << x << ", " << y << "): " << std::hex << PixelAt(img, x, y)
                << ", expected " << colour;
        if (update) fs::copy_file(file, GoldenPath(c.name), fs::copy_options::overwrite_existing);
        Image golden(GoldenPath(c.name));
        ASSERT_TRUE(golden.Ok()) << "no golden image " << GoldenPath(c.name);
        EXPECT_LT(DifferingShare(img, golden), 0.01);
        fs::remove_all(r.dir);
    }
}

TEST(RenderFixturePages, AnUndrawablePictureIsAPlaceholderWithAWarningAndOtherPagesAreWritten) {
    MemoryStreams streams;
    // Bytes of no known kind, a linked file, a damaged compressed picture, and a range past
    // the end of the stream.
    const std::vector<uint8_t> junk(600, 0x5A);
    Rendered r = Render("undrawable", [&](Feed &f) {
        const uint32_t junkLink = f.Link(streams.Add(junk), static_cast<uint32_t>(junk.size()), false);
        const uint32_t fileLink = f.Link(0, 0, false, true);
        const uint32_t badLink = f.Link(streams.Add({0x78, 0x9C, 1, 2, 3}), 5, true);
        const uint32_t past = f.Link(1u << 30, 100, false);
        f.Section();
        PlainShape(f, kRed);
        f.Record(DZ_VR_RECTANGLE, {48, 48, 300, 300});
        f.Break();
        f.Section();
        f.Picture(DZ_TAG_PICTURE, 5, junkLink, 600, 600);
        f.Place(5, 48, 48, 600, 600);
        f.Picture(DZ_TAG_PICTURE, 6, fileLink, 300, 300);
        f.Place(6, 700, 48, 300, 300);
        f.Picture(DZ_TAG_PICTURE, 7, badLink, 300, 300);
        f.Place(7, 700, 400, 300, 300);
        f.Picture(DZ_TAG_PICTURE, 8, past, 100, 100);
        f.Place(8, 48, 700, 100, 100);
        f.Break();
        f.Section();
        PlainShape(f, kBlue);
        f.Record(DZ_VR_RECTANGLE, {48, 48, 300, 300});
        f.Break(true);
    }, &streams);
    EXPECT_TRUE(r.finished);
    ASSERT_EQ(r.pages.size(), 3u);
    for (const RenderedPage &p : r.pages) EXPECT_TRUE(p.ok) << p.number << ": " << p.error;
    ASSERT_EQ(r.warnings.size(), 4u);
    for (const std::string &w : r.warnings) {
        EXPECT_EQ(w.rfind("slide 2: picture ", 0), 0u) << w;
        EXPECT_NE(w.find("placeholder"), std::string::npos) << w;
    }
    // Bytes of no known signature and long enough are taken for a PICT picture.
    EXPECT_NE(r.warnings[0].find("(PICT)"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[1].find("(linked file)"), std::string::npos) << r.warnings[1];
    Image page2((r.dir / "slide-002.png").string());
    ASSERT_TRUE(page2.Ok());
    // The grey box, away from its cross.
    EXPECT_TRUE(Near(PixelAt(page2, 348, 200), 0xD9D9D9, 8)) << std::hex << PixelAt(page2, 348, 200);
    EXPECT_TRUE(Near(PixelAt(page2, 850, 100), 0xD9D9D9, 8));
    Image page3((r.dir / "slide-003.png").string());
    ASSERT_TRUE(page3.Ok());
    EXPECT_TRUE(Near(PixelAt(page3, 150, 150), kBlue));
    fs::remove_all(r.dir);
}

// Dotted lines that run half a million points off the page on either side: an SVG or PDF page keeps every dash of
// them until it is written, so past a million dashes a page's dashed lines are drawn solid,
// with one warning; pixels are cut to the page and keep their dots. Dotted lines within the
// page are drawn dotted in every format.
TEST(RenderFixturePages, DashedLinesFarOffThePageAreDrawnSolidOnVectorPages) {
    struct Case {
        const char *name;
        RenderFormat format;
        int32_t reach; // how far the lines run out to each side, master units
        bool warned;
    };
    const Case cases[] = {
        {"far-pdf", RenderFormat::Pdf, 1 << 22, true},
        {"far-svg", RenderFormat::Svg, 1 << 22, true},
        {"far-png", RenderFormat::Png, 1 << 22, false},
        {"near-pdf", RenderFormat::Pdf, 0, false},
        {"near-svg", RenderFormat::Svg, 0, false},
    };
    for (const Case &c : cases) {
        Rendered r = Render(std::string("dashes-") + c.name, [&](Feed &f) {
            f.Section();
            for (int i = 0; i < 8; ++i) {
                PlainShape(f, kWhite, kBlack, 1, DZ_PEN_DOT);
                const int32_t y = 100 + 80 * i;
                f.Record(DZ_VR_LINE, {48 - c.reach, y, kW - 48 + c.reach, y});
            }
            f.Break(true);
        }, nullptr, c.format);
        ASSERT_EQ(r.pages.size(), 1u) << c.name;
        EXPECT_TRUE(r.pages[0].ok) << c.name << ": " << r.pages[0].error;
        // (The pixels of lines that long pass the page's painting bound, which warns of itself.)
        const auto dashes = std::count_if(r.warnings.begin(), r.warnings.end(), [](const std::string &w) {
            return w.find("more than 1000000 dashes") != std::string::npos;
        });
        EXPECT_EQ(dashes, c.warned ? 1 : 0) << c.name;
        fs::remove_all(r.dir);
    }
}

// A page larger than the renderer's image bound (64 megapixels, 16384 pixels a side) is
// drawn at a lower resolution with a warning: a slide of 2000 x 1500 inches, and one longer
// than Cairo allows but narrow. A slide of its usual size is drawn at the resolution asked
// (16 dpi here).
TEST(RenderFixturePages, APageTooLargeIsDrawnAtALowerResolutionWithinTheBound) {
    struct Case {
        const char *name;
        int32_t w, h; // master units, 576 to the inch
        int width, height;
        bool warned;
    };
    const Case cases[] = {
        {"huge", 2000 * 576, 1500 * 576, 9238, 6928, true},
        {"long", 1200 * 576, 10 * 576, 16384, 137, true},
        {"usual", kW, kH, 192, 144, false},
    };
    for (const Case &c : cases) {
        Rendered r = Render(std::string("large-") + c.name, [&](Feed &f) {
            f.Section(false, c.w, c.h);
            PlainShape(f, kRed);
            f.Record(DZ_VR_RECTANGLE, {0, 0, c.w / 2, c.h / 2});
            f.Break(true);
        });
        ASSERT_EQ(r.pages.size(), 1u) << c.name;
        EXPECT_TRUE(r.pages[0].ok) << c.name << ": " << r.pages[0].error;
        EXPECT_EQ(r.warnings.size(), c.warned ? 1u : 0u) << c.name;
        Image img((r.dir / "slide-001.png").string());
        ASSERT_TRUE(img.Ok()) << c.name;
        EXPECT_NEAR(img.W(), c.width, 1) << c.name;
        EXPECT_NEAR(img.H(), c.height, 1) << c.name;
        EXPECT_LE(static_cast<double>(img.W()) * img.H(), 64e6) << c.name;
        EXPECT_TRUE(Near(img.At(img.W() / 4, img.H() / 4), kRed)) << c.name;
        fs::remove_all(r.dir);
    }
}

// A picture whose header declares more pixels than the renderer draws (64 megapixels) is
// refused before it is decoded: a placeholder and a warning naming the size, at once.
TEST(RenderFixturePages, APictureDeclaringTooManyPixelsIsAPlaceholderWithoutBeingDecoded) {
    // A PNG of 100000 x 100000 pixels (the header only), and a DIB of 20000 x 20000.
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                0, 0x01, 0x86, 0xA0, 0, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0};
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
    for (int shift : {24, 16, 8, 0}) png.push_back(static_cast<uint8_t>(crc >> shift));
    png.insert(png.end(), {0, 0, 0x10, 0, 'I', 'D', 'A', 'T'}); // the pixels start
    png.resize(png.size() + 4096, 0);
    std::vector<uint8_t> dib;
    for (uint32_t v : {40u, 20000u, 20000u, 0x00180001u, 0u, 0u, 0u, 0u, 0u, 0u})
        for (int k = 0; k < 4; ++k) dib.push_back(static_cast<uint8_t>(v >> (8 * k)));
    dib.resize(dib.size() + 4096, 0x7F);
    MemoryStreams streams;
    const auto started = std::chrono::steady_clock::now();
    Rendered r = Render("too-many-pixels", [&](Feed &f) {
        const uint32_t pngLink = f.Link(streams.Add(png), static_cast<uint32_t>(png.size()), false);
        const uint32_t dibLink = f.Link(streams.Add(dib), static_cast<uint32_t>(dib.size()), false);
        f.Section();
        f.Picture(DZ_TAG_PICTURE, 5, pngLink, 600, 600);
        f.Place(5, 48, 48, 600, 600);
        f.Picture(DZ_TAG_PICTURE, 6, dibLink, 300, 300);
        f.Place(6, 700, 48, 300, 300);
        f.Break(true);
    }, &streams);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_TRUE(r.finished);
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0].ok) << r.pages[0].error;
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(r.warnings[0].find("100000 x 100000 pixels"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[1].find("20000 x 20000 pixels"), std::string::npos) << r.warnings[1];
    for (const std::string &w : r.warnings) EXPECT_NE(w.find("placeholder"), std::string::npos) << w;
    EXPECT_LT(seconds, 2.0) << "the pictures were decoded before they were refused";
    fs::remove_all(r.dir);

    // A width past what the PNG library reads at all is refused by the header as well, and
    // says why rather than reading like damage.
    std::vector<uint8_t> wide(png.begin(), png.begin() + 33);
    wide[16] = 0x7F;
    DecodedPicture decoded;
    PictureDecode(wide, PictureKind::Png, &decoded);
    EXPECT_FALSE(decoded.Ok());
    EXPECT_NE(decoded.error.find("declares 2130806432 x 100000 pixels"), std::string::npos) << decoded.error;
}

// Lines and arcs in one path make one figure: the body of a can (side, lower arc, side) is
// filled whole, not cut along the line that would close its first two pieces.
TEST(RenderFixturePages, LinesAndArcsOfAPathJoinIntoOneFigure) {
    Rendered r = Render("can", [&](Feed &f) {
        f.Section();
        PlainShape(f, kGreen);
        f.Record(DZ_VR_BEGIN_PATH, {24, 0, 0, kW, kH, 0});
        f.Record(DZ_VR_LINE, {200, 100, 200, 600});
        f.Record(DZ_VR_ARC_ANGLES, {200, 500, 800, 700, 1800, 0});
        f.Record(DZ_VR_LINE, {800, 600, 800, 100});
        f.Record(DZ_VR_END_PATH);
        f.Record(DZ_VR_PAINT_PATH, {2});
        f.Record(DZ_VR_PAINT_PATH, {1});
        f.Break(true);
    });
    Image img((r.dir / "slide-001.png").string());
    ASSERT_TRUE(img.Ok());
    for (const auto &[x, y] : {std::pair{750, 200}, {250, 550}, {500, 650}, {750, 550}})
        EXPECT_TRUE(Near(PixelAt(img, x, y), kGreen)) << x << ", " << y;
    EXPECT_TRUE(Near(PixelAt(img, 500, 60), kWhite));
    fs::remove_all(r.dir);
}

// A paint that comes before its path's end (the double wave fills so) fills the figures made so
// far; the path goes on and is stroked after its end.
TEST(RenderFixturePages, APaintBeforeThePathsEndFillsWhatIsMadeSoFar) {
    Rendered r = Render("wave", [&](Feed &f) {
        f.Section();
        PlainShape(f, kGreen, kBlack, 24);
        f.Record(DZ_VR_BEGIN_PATH, {24, 0, 0, kW, kH, 0});
        f.Record(DZ_VR_BEGIN_POINTS, {2, 4});
        f.Record(DZ_VR_POINTS, {200, 600, 300, 100, 900, 100, 800, 600});
        f.Record(DZ_VR_END_POINTS);
        f.Record(DZ_VR_CLOSE_FIGURE);
        f.Record(DZ_VR_PAINT_PATH, {2});
        f.Record(DZ_VR_END_PATH);
        f.Record(DZ_VR_PAINT_PATH, {1});
        f.Break(true);
    });
    Image img((r.dir / "slide-001.png").string());
    ASSERT_TRUE(img.Ok());
    EXPECT_TRUE(Near(PixelAt(img, 550, 350), kGreen)) << std::hex << PixelAt(img, 550, 350);
    EXPECT_TRUE(Near(PixelAt(img, 600, 100), kBlack, 60)) << std::hex << PixelAt(img, 600, 100);
    EXPECT_TRUE(Near(PixelAt(img, 550, 700), kWhite));
    fs::remove_all(r.dir);
}

// The text of a page goes to the text layer; a text left open swallows no drawing.
TEST(RenderFixturePages, TextGoesToTheTextLayerAndAnOpenTextHidesNoDrawing) {
    struct Recorder : TextLayer {
        std::vector<std::string> seen;
        void Frame(cairo_t *, const DzTextFrame *frame, const DzPoint *) override {
            seen.push_back(frame != nullptr ? "frame " + std::to_string(frame->box.right) : "point");
        }
        void BeginText(cairo_t *) override { seen.push_back("begin"); }
        void Output(cairo_t *, const OutputCall &c) override {
            if (c.id == SO_CHAR) seen.push_back(std::string(1, static_cast<char>(c.Arg(0))));
        }
        void EndText(cairo_t *) override { seen.push_back("end"); }
    } recorder;
    Rendered r = Render("text", [&](Feed &f) {
        f.Section();
        f.Record(DZ_VR_TEXT_FRAME, {48, 48, 500, 300, 0, 0, 0, 0, 0, 0});
        f.Setting(DZ_VS_BEGIN_TEXT, {});
        for (char ch : std::string("Hi")) f.Char(static_cast<uint32_t>(ch));
        f.Setting(DZ_VS_END_TEXT, {});
        f.Record(DZ_VR_END_TEXT_FRAME);
        f.Setting(DZ_VS_BEGIN_TEXT, {});
        PlainShape(f, kRed);
        f.Record(DZ_VR_RECTANGLE, {600, 48, 1100, 400});
        f.Break(true);
    }, nullptr, RenderFormat::Png, false, &recorder);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"frame 500", "begin", "H", "i", "end", "begin"}));
    Image img((r.dir / "slide-001.png").string());
    ASSERT_TRUE(img.Ok());
    EXPECT_TRUE(Near(PixelAt(img, 850, 200), kRed));
    fs::remove_all(r.dir);
}

// A header without a size (a document without its document atom) still gives a page.
TEST(RenderFixturePages, ASectionWithoutPageSizeIsDrawnOnTheDefaultSlide) {
    Rendered r = Render("nosize", [&](Feed &f) {
        f.Section(false, 0, 0);
        f.Break(true);
    });
    ASSERT_EQ(r.pages.size(), 1u);
    EXPECT_TRUE(r.pages[0].ok);
    EXPECT_EQ(r.warnings.size(), 1u);
    Image img((r.dir / "slide-001.png").string());
    EXPECT_EQ(img.W(), 960);
    EXPECT_EQ(img.H(), 720);
    fs::remove_all(r.dir);
}

// Notes pages are drawn only when asked, named apart, and in the PDF follow every slide.
TEST(RenderFixturePages, NotesPagesFollowTheSlidesInThePdfAndHaveTheirOwnFiles) {
    auto deck = [](Feed &f) {
        f.Section(false);
        f.Break();
        f.Section(true, 576 * 4, 576 * 6);
        f.Break();
        f.Section(false);
        f.Break();
        f.Section(true, 576 * 4, 576 * 6);
        f.Break(true);
    };
    Rendered png = Render("notes-png", deck, nullptr, RenderFormat::Png, true);
    std::vector<std::string> files;
    for (const RenderedPage &p : png.pages) files.push_back(p.file);
    EXPECT_EQ(files, (std::vector<std::string>{"slide-001.png", "notes-001.png", "slide-002.png",
                                              "notes-002.png"}));
    for (const std::string &f : files) EXPECT_TRUE(fs::exists(png.dir / f)) << f;
    Rendered slidesOnly = Render("slides-png", deck, nullptr, RenderFormat::Png, false);
    EXPECT_EQ(slidesOnly.pages.size(), 2u);

    Rendered pdf = Render("notes-pdf", deck, nullptr, RenderFormat::Pdf, true);
    ASSERT_TRUE(pdf.finished);
    const std::string path = (pdf.dir / "notes-pdf.pdf").string();
    ASSERT_TRUE(fs::exists(path));
    FILE *p = popen(("pdfinfo -f 1 -l 4 '" + path + "' 2>/dev/null").c_str(), "r");
    std::string info;
    char buf[512];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) info += buf;
    if (p == nullptr || pclose(p) != 0 || info.empty()) GTEST_SKIP() << "pdfinfo is not available: install poppler-utils";
    // Slides are 144 x 108 points, notes pages 288 x 432.
    std::vector<std::string> sizes;
    std::istringstream lines(info);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Page", 0) == 0 && line.find("size:") != std::string::npos)
            sizes.push_back(line.substr(line.find("size:") + 5, line.find(" pts") - line.find("size:") - 5));
    ASSERT_EQ(sizes.size(), 4u) << info;
    auto trim = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
    EXPECT_EQ(trim(sizes[0]), "144 x 108");
    EXPECT_EQ(trim(sizes[1]), "144 x 108");
    EXPECT_EQ(trim(sizes[2]), "288 x 432");
    EXPECT_EQ(trim(sizes[3]), "288 x 432");
    for (const Rendered *r : {&png, &slidesOnly, &pdf}) fs::remove_all(r->dir);
}

// Notes pages that name their slides are named after them, and in the PDF follow the slides
// in the order of their slides, whatever order the sections come in.
TEST(RenderFixturePages, NotesPagesAreNamedAndOrderedAfterTheirSlides) {
    auto deck = [](Feed &f) {
        f.Section(false);
        f.Break();
        f.Section(false);
        f.Break();
        f.Section(true, 576 * 4, 576 * 6, 2);
        f.Break();
        f.Section(true, 576 * 3, 576 * 6, 1);
        f.Break(true);
    };
    Rendered png = Render("named-notes-png", deck, nullptr, RenderFormat::Png, true);
    std::vector<std::string> files;
    for (const RenderedPage &p : png.pages) files.push_back(p.file);
    EXPECT_EQ(files, (std::vector<std::string>{"slide-001.png", "slide-002.png", "notes-002.png",
                                              "notes-001.png"}));
    Rendered pdf = Render("named-notes-pdf", deck, nullptr, RenderFormat::Pdf, true);
    ASSERT_TRUE(pdf.finished);
    const std::string path = (pdf.dir / "named-notes-pdf.pdf").string();
    FILE *p = popen(("pdfinfo -f 3 -l 4 '" + path + "' 2>/dev/null").c_str(), "r");
    std::string info;
    char buf[512];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) info += buf;
    if (p == nullptr || pclose(p) != 0 || info.empty()) GTEST_SKIP() << "pdfinfo is not available";
    // Slide 1's notes page (216 points wide) comes before slide 2's (288).
    const size_t first = info.find("216 x 432"), second = info.find("288 x 432");
    ASSERT_NE(first, std::string::npos) << info;
    ASSERT_NE(second, std::string::npos) << info;
    EXPECT_LT(first, second) << info;
    for (const Rendered *r : {&png, &pdf}) fs::remove_all(r->dir);
}

// Drawn into memory, one section is chosen by its place in the document: a slide, or a notes
// page with its own size, in every format; the page's bytes (a PDF's in the sink) are a whole
// file of the format, and nothing is written to the directory.
TEST(RenderFixturePages, OneSectionIsDrawnIntoMemoryByItsPlace) {
    auto deck = [](Feed &f) {
        f.Section(false);
        f.Break();
        f.Section(true, 576 * 4, 576 * 6, 1);
        f.Break();
        f.Section(false);
        f.Break();
        f.Section(true, 576 * 4, 576 * 6, 2);
        f.Break(true);
    };
    const fs::path dir = fs::temp_directory_path() / ("dz-render-memory-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Case {
        uint32_t section;
        bool notes;
        uint32_t number;
        uint32_t width, height; // PNG pixels at 96 dpi
    };
    const Case cases[] = {{1, false, 1, 192, 144}, {3, false, 2, 192, 144}, {4, true, 2, 384, 576}};
    for (RenderFormat format : {RenderFormat::Png, RenderFormat::Svg, RenderFormat::Pdf}) {
        for (const Case &c : cases) {
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + ", section " +
                         std::to_string(c.section));
            RenderOptions o;
            o.format = format;
            o.notes = true;
            o.toMemory = true;
            o.section = c.section;
            o.directory = dir.string();
            MemoryStreams none;
            std::vector<std::string> warnings;
            RenderSink sink(o, &none, [&](const std::string &m) { warnings.push_back(m); });
            Feed feed(sink);
            deck(feed);
            sink.Entry(EntryPoint::Close, 0);
            ASSERT_TRUE(sink.Finish()) << (warnings.empty() ? "" : warnings.front());
            ASSERT_EQ(sink.Pages().size(), 1u);
            const RenderedPage &page = sink.Pages().front();
            EXPECT_TRUE(page.ok);
            EXPECT_EQ(page.notes, c.notes);
            EXPECT_EQ(page.number, c.number);
            const std::string &bytes = format == RenderFormat::Pdf ? sink.PdfBytes() : page.bytes;
            if (format == RenderFormat::Png) {
                ASSERT_GE(bytes.size(), 24u);
                EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
                auto be32 = [&](size_t at) {
                    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
                           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
                };
                EXPECT_EQ(be32(16), c.width);
                EXPECT_EQ(be32(20), c.height);
            } else if (format == RenderFormat::Svg) {
                EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
                EXPECT_NE(bytes.find("</svg>"), std::string::npos);
            } else {
                EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
                EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos);
                EXPECT_TRUE(page.bytes.empty());
            }
        }
    }
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing is written in memory mode";
    fs::remove_all(dir);
}

// A picture shown on every page, cropped and with a clear colour as a master's picture often
// is, goes into the PDF once per form it is shown in, not once per page, and into each SVG
// page as the same bytes.
TEST(RenderFixturePages, APictureShownOnManyPagesIsEmbeddedOnceInThePdf) {
    MemoryStreams streams;
    const std::vector<uint8_t> png = TwoColourPng();
    auto deck = [&](Feed &f) {
        const uint32_t link = f.Link(streams.Add(png), static_cast<uint32_t>(png.size()), false);
        for (int page = 0; page < 4; ++page) {
            f.Section();
            f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
            // Cropped by half on the left, then whole with red clear, then cropped and clear.
            f.Picture(DZ_TAG_PICTURE, 10, link, 800, 200, 400, 0, 0, 0);
            f.Place(10, 48, 48, 400, 200);
            f.Picture(DZ_TAG_PICTURE, 11, link, 400, 200, 0, 0, 0, 0, nullptr, Host(kRed));
            f.Place(11, 48, 300, 400, 200);
            f.Picture(DZ_TAG_PICTURE, 12, link, 800, 200, 400, 0, 0, 0, nullptr, Host(kRed));
            f.Place(12, 48, 550, 400, 200);
            f.Break(page == 3);
        }
    };
    Rendered pdf = Render("shared-pictures", deck, &streams, RenderFormat::Pdf);
    ASSERT_TRUE(pdf.finished);
    EXPECT_TRUE(pdf.warnings.empty());
    const std::string path = (pdf.dir / "shared-pictures.pdf").string();
    ASSERT_TRUE(fs::exists(path));
    FILE *p = popen(("pdfimages -list '" + path + "' 2>/dev/null").c_str(), "r");
    std::string list;
    char buf[512];
    while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) list += buf;
    if (p == nullptr || pclose(p) != 0 || list.empty()) GTEST_SKIP() << "pdfimages is not available: install poppler-utils";
    // Lines after the two heading lines: page, number, type, width, height, colour, components,
    // bits, encoding, interpolation, object, generation, ...
    std::istringstream lines(list);
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::set<std::string> objects;
    std::set<std::string> pages;
    size_t shown = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.size() < 11 || w[2] == "smask") continue;
        ++shown;
        pages.insert(w[0]);
        objects.insert(w[10]);
    }
    EXPECT_EQ(pages.size(), 4u) << list;
    EXPECT_EQ(shown, 12u) << list;
    EXPECT_EQ(objects.size(), 3u) << list;
    fs::remove_all(pdf.dir);

    // SVG pages stand alone, so each carries its pictures; but whole, as the bytes stored (the
    // PNG as the document holds it) or encoded once (the copy with red clear), never a part of
    // them encoded anew for every page.
    Rendered svg = Render("shared-pictures-svg", deck, &streams, RenderFormat::Svg);
    ASSERT_TRUE(svg.finished);
    ASSERT_EQ(svg.pages.size(), 4u);
    auto base64 = [](const std::vector<uint8_t> &b) {
        static const char kDigits[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < b.size(); i += 3) {
            const uint32_t v = (uint32_t{b[i]} << 16) |
                               (i + 1 < b.size() ? uint32_t{b[i + 1]} << 8 : 0) |
                               (i + 2 < b.size() ? b[i + 2] : 0);
            out += kDigits[v >> 18];
            out += kDigits[(v >> 12) & 63];
            out += i + 1 < b.size() ? kDigits[(v >> 6) & 63] : '=';
            out += i + 2 < b.size() ? kDigits[v & 63] : '=';
        }
        return out;
    };
    const std::string stored = base64(png);
    std::set<std::string> first;
    for (const RenderedPage &page : svg.pages) {
        std::ifstream in(svg.dir / page.file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::set<std::string> payloads;
        const std::string mark = "base64,";
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
            const size_t from = at + mark.size();
            payloads.insert(text.substr(from, text.find('"', from) - from));
        }
        EXPECT_EQ(payloads.size(), 2u) << page.file;
        EXPECT_EQ(payloads.count(stored), 1u) << page.file;
        if (first.empty()) first = payloads;
        EXPECT_EQ(payloads, first) << page.file;
    }
    fs::remove_all(svg.dir);
}

// The image data a PDF page takes from a stored PNG as it is: the concatenated IDAT chunks.
std::string PngImageData(const std::vector<uint8_t> &png) {
    std::string data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 |
                                uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            data.append(reinterpret_cast<const char *>(&png[at + 8]), length);
        at += 12 + length;
    }
    return data;
}

// A PDF page takes a stored PNG's image data unchanged (with the PNG row filters) and a JPEG as
// stored, neither decoded; the page shows the same pixels as a PNG page. A PNG with
// transparency is decoded, as before.
TEST(RenderFixturePages, StoredPngAndJpegDataGoIntoThePdfUnchanged) {
    MemoryStreams streams;
    const std::vector<uint8_t> png = TwoColourPng();
    // A JPEG stands in as its header only: what matters is that its bytes go in as stored.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 0, 2, 0, 4, 3,
                                 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0, 0xFF, 0xD9};
    auto deck = [&](Feed &f) {
        const uint32_t pngLink = f.Link(streams.Add(png), static_cast<uint32_t>(png.size()), false);
        const uint32_t jpegLink = f.Link(streams.Add(jpeg), static_cast<uint32_t>(jpeg.size()), false);
        f.Section();
        f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
        f.Picture(DZ_TAG_PICTURE, 10, pngLink, 400, 200, 0, 0, 0, 0);
        f.Place(10, 48, 48, 400, 200);
        f.Picture(DZ_TAG_PICTURE, 11, jpegLink, 400, 200, 0, 0, 0, 0);
        f.Place(11, 48, 400, 400, 200);
        f.Break(true);
    };
    Rendered pdf = Render("stored-pictures", deck, &streams, RenderFormat::Pdf);
    ASSERT_TRUE(pdf.finished);
    const fs::path path = pdf.dir / "stored-pictures.pdf";
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(PngImageData(png)), std::string::npos);
    EXPECT_NE(text.find("/DecodeParms << /Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 4 >>"),
              std::string::npos);
    EXPECT_NE(text.find(std::string(jpeg.begin(), jpeg.end())), std::string::npos);
    EXPECT_EQ(text.find(kPdfImageMarker), std::string::npos);
    // The page as pixels: red on the left of the PNG's frame, blue on the right.
    if (std::system("command -v pdftoppm >/dev/null 2>&1") == 0) {
        const std::string out = (pdf.dir / "page").string();
        ASSERT_EQ(std::system(("pdftoppm -r 96 -png -singlefile '" + path.string() + "' '" + out + "'").c_str()), 0);
        Image img(out + ".png");
        ASSERT_TRUE(img.Ok());
        EXPECT_TRUE(Near(PixelAt(img, 100, 150), kRed)) << std::hex << PixelAt(img, 100, 150);
        EXPECT_TRUE(Near(PixelAt(img, 400, 150), kBlue)) << std::hex << PixelAt(img, 400, 150);
    }
    fs::remove_all(pdf.dir);

    // With transparency the pixels are decoded and go in with their mask.
    PdfImageData data;
    cairo_surface_t *clear = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    std::vector<uint8_t> alpha;
    cairo_surface_write_to_png_stream(clear, AppendBytes, &alpha);
    cairo_surface_destroy(clear);
    EXPECT_TRUE(PicturePngForPdf(png, &data));
    EXPECT_FALSE(PicturePngForPdf(alpha, &data));
    // A PNG cut short of its image data is no PDF image either.
    std::vector<uint8_t> cut(png.begin(), png.end() - 16);
    EXPECT_FALSE(PicturePngForPdf(cut, &data));
}

TEST(RenderPages, ListsOfSlideNumbers) {
    struct Case {
        const char *list;
        bool ok;
        std::set<uint32_t> pages;
    };
    const Case cases[] = {
        {"1", true, {1}},
        {"1,3-5", true, {1, 3, 4, 5}},
        {"2-2,2", true, {2}},
        {"", false, {}},
        {"0", false, {}},
        {"5-3", false, {}},
        {"1,,2", false, {}},
        {"1-", false, {}},
        {"a", false, {}},
        {"100000", false, {}},
    };
    for (const Case &c : cases) {
        std::set<uint32_t> pages;
        EXPECT_EQ(RenderParsePages(c.list, &pages), c.ok) << c.list;
        if (c.ok) {
            EXPECT_EQ(pages, c.pages) << c.list;
        }
    }
}

TEST(RenderPictures, KindsAreKnownByTheirBytesAndInflationIsBounded) {
    EXPECT_EQ(PictureSniff(TwoColourPng(), false), PictureKind::Png);
    EXPECT_EQ(PictureSniff({0xFF, 0xD8, 0xFF, 0xE0}, false), PictureKind::Jpeg);
    EXPECT_EQ(PictureSniff(GreenYellowDib(), false), PictureKind::Dib);
    EXPECT_EQ(PictureSniff(GreenWmf(), false), PictureKind::Wmf);
    std::vector<uint8_t> emf(88, 0);
    emf[0] = 1;
    std::memcpy(&emf[40], " EMF", 4);
    EXPECT_EQ(PictureSniff(emf, false), PictureKind::Emf);
    EXPECT_EQ(PictureSniff(GreenEmf(), false), PictureKind::Emf);
    EXPECT_EQ(PictureSniff({1, 2, 3}, false), PictureKind::Unknown);

    const std::vector<uint8_t> big(1 << 20, 7);
    std::vector<uint8_t> out;
    EXPECT_TRUE(PictureInflate(Deflate(big), 1 << 20, &out));
    EXPECT_EQ(out, big);
    // More than the bound allows is refused, not allocated, and told apart from damage.
    bool overCap = false;
    EXPECT_FALSE(PictureInflate(Deflate(big), 1000, &out, &overCap));
    EXPECT_TRUE(overCap);
    EXPECT_FALSE(PictureInflate({0x78, 0x9C, 0xFF, 0xFF}, 1000, &out, &overCap));
    EXPECT_FALSE(overCap);
}

// The picture bytes come from the document's own streams, at the root or, by a name with a
// backslash, inside a storage, and only within what the stream holds.
// The colour (0xRRGGBB) at a point (the centre by default) of a white 40 x 40 image with a
// vector picture drawn over all of it.
uint32_t CentreWhenDrawn(const DecodedPicture &pic, int x = 20, int y = 20) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 40);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, 40, 40);
    pic.drawUnit(cr, nullptr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    const auto *row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    const uint32_t centre = reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
    cairo_surface_destroy(s);
    return centre;
}

TEST(RenderPictures, AMetafileThatDrawsNothingIsAnEmptyPictureNotAPlaceholder) {
    DecodedPicture pic;
    PictureDecode(GreenWmf(false), PictureKind::Wmf, &pic);
    ASSERT_TRUE(pic.Ok()) << pic.error;
    EXPECT_EQ(CentreWhenDrawn(pic), 0xFFFFFFu);
    // The same metafile with its rectangle draws it.
    DecodedPicture drawn;
    PictureDecode(GreenWmf(), PictureKind::Wmf, &drawn);
    EXPECT_TRUE(drawn.Ok()) << drawn.error;
}

// A picture fills its frame whatever the proportions of either: a metafile twice as wide as
// high, drawn into a square, covers it to the edges, without bands above and below.
TEST(RenderPictures, AMetafileIsStretchedToItsFrame) {
    DecodedPicture wide;
    PictureDecode(GreenWmf(true, 200), PictureKind::Wmf, &wide);
    ASSERT_TRUE(wide.Ok()) << wide.error;
    for (const auto &[x, y] : {std::pair{20, 20}, std::pair{20, 3}, std::pair{20, 36}, std::pair{3, 3}})
        EXPECT_EQ(CentreWhenDrawn(wide, x, y), 0x00FF00u) << x << "," << y;
    // The frame is the metafile's own frame, not the bounds of what it draws: an EMF drawing
    // in the left half of its frame fills the left half of the picture.
    DecodedPicture half;
    PictureDecode(GreenEmf(false, 50), PictureKind::Emf, &half);
    ASSERT_TRUE(half.Ok()) << half.error;
    EXPECT_EQ(CentreWhenDrawn(half, 10, 20), 0x00FF00u);
    EXPECT_EQ(CentreWhenDrawn(half, 30, 20), 0xFFFFFFu);
}

TEST(RenderPictures, AMetafileFillingWithABlockTransferWithoutSourceIsDrawn) {
    for (bool blockFill : {false, true}) {
        SCOPED_TRACE(blockFill ? "block transfer" : "rectangle");
        DecodedPicture pic;
        PictureDecode(GreenEmf(blockFill), PictureKind::Emf, &pic);
        ASSERT_TRUE(pic.Ok()) << pic.error;
        EXPECT_EQ(CentreWhenDrawn(pic), 0x00FF00u);
    }
}

// On an SVG page metafiles are drawn as vectors, straight onto the page.
TEST(RenderFixturePages, MetafilesOnAnSvgPageAreDrawnAsPaths) {
    MemoryStreams streams;
    const std::vector<uint8_t> emf = GreenEmf(true), wmf = GreenWmf();
    Rendered svg = Render("svg-metafiles", [&](Feed &f) {
        const uint32_t emfLink = f.Link(streams.Add(emf), static_cast<uint32_t>(emf.size()), false);
        const uint32_t wmfLink = f.Link(streams.Add(wmf), static_cast<uint32_t>(wmf.size()), false);
        f.Section();
        f.Record(DZ_VR_NULL_PEN, {5, 0, 0, 0});
        f.Picture(DZ_TAG_PICTURE, 10, emfLink, 200, 200);
        f.Place(10, 48, 48, 200, 200);
        f.Picture(DZ_TAG_PICTURE, 11, wmfLink, 200, 200);
        f.Place(11, 300, 48, 200, 200);
        f.Break(true);
    }, &streams, RenderFormat::Svg);
    ASSERT_TRUE(svg.finished);
    EXPECT_TRUE(svg.warnings.empty()) << svg.warnings.front();
    ASSERT_EQ(svg.pages.size(), 1u);
    std::ifstream in(svg.dir / svg.pages[0].file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t images = 0;
    for (size_t at = text.find("data:image/png;base64,"); at != std::string::npos;
         at = text.find("data:image/png;base64,", at + 1))
        ++images;
    EXPECT_EQ(images, 0u) << "both metafiles as paths";
    EXPECT_NE(text.find("<path"), std::string::npos);
    fs::remove_all(svg.dir);
}

TEST(RenderPictures, StreamsAreReadThroughTheHostFileRoutines) {
    dzfx::Storage storage;
    storage.streams.push_back({"Pictures", dzfx::Bytes{1, 2, 3, 4, 5, 6}});
    storage.Sub("PP97_DUALSTORAGE").streams.push_back({"Pictures", dzfx::Bytes(5000, 9)});
    const fs::path file = fs::temp_directory_path() / ("dz-render-streams-" + std::to_string(getpid()) + ".ppt");
    std::string error;
    ASSERT_TRUE(dzfx::WriteCompoundFile(storage, file.string(), &error)) << error;
    HostFile *root = HostOpenCompoundFile(file.string().c_str(), &error);
    ASSERT_NE(root, nullptr) << error;
    {
        HostFilePictureStreams streams(root);
        std::vector<uint8_t> out;
        EXPECT_TRUE(streams.Read("Pictures", 2, 3, &out));
        EXPECT_EQ(out, (std::vector<uint8_t>{3, 4, 5}));
        EXPECT_TRUE(streams.Read("PP97_DUALSTORAGE\\Pictures", 4990, 10, &out));
        EXPECT_EQ(out, std::vector<uint8_t>(10, 9));
        EXPECT_FALSE(streams.Read("Pictures", 4, 3, &out));           // past the end
        EXPECT_FALSE(streams.Read("Pictures", 0xFFFFFFFFu, 2, &out)); // no wrap-around
        EXPECT_FALSE(streams.Read("Missing", 0, 1, &out));
        EXPECT_FALSE(streams.Read("PP97_DUALSTORAGE\\", 0, 1, &out));
    }
    HostCloseFile(root);
    fs::remove(file);
}

// ---- a scripted filter driven by the reference host ---------------------------------------

// A filter in this process that registers a picture's data link at open and, on its one page,
// makes a pattern and a gradient and shows the picture: the handles the host gives must lead
// the renderer back to each.
struct ScriptedDeck {
    SoRoutine routines[DZ_ROUTINE_COUNT] = {};
    uint32_t user[2] = {};
    uint32_t pictureLength = 0;
    bool read = false;
};
ScriptedDeck gDeck;

template <class Fn, class... A> int32_t Host(int id, A... args) {
    return reinterpret_cast<Fn>(gDeck.routines[id - 1])(args..., gDeck.user[0], gDeck.user[1]);
}
int32_t Setting(uint32_t code, std::vector<uint32_t> w) {
    return Host<SoVectorSettingFn>(SO_VECTOR_SETTING, code, static_cast<uint32_t>(w.size() * 4),
                                   static_cast<const void *>(w.data()));
}
int32_t Record(uint32_t code, std::vector<int32_t> w) {
    return Host<SoVectorRecordFn>(SO_VECTOR_RECORD, code, static_cast<uint32_t>(w.size() * 4),
                                  static_cast<const void *>(w.empty() ? nullptr : w.data()));
}
uint32_t gLink = 0;

int32_t SOpen(HostFile *, uint32_t, void *, FilterInfoBlock *, FilterProc *) {
    const uint16_t name[] = {'P', 'i', 'c', 't', 'u', 'r', 'e', 's'};
    uint32_t nameHandle = 0;
    Host<SoRegisterStringFn>(SO_REGISTER_STRING, static_cast<const uint16_t *>(name),
                             uint32_t{DZ_CHARSET_UNICODE}, uint32_t{8}, &nameHandle);
    Host<SoLinkCreateFn>(SO_LINK_CREATE, &gLink);
    Host<SoAttributeFn>(SO_ATTRIBUTE, uint32_t{193}, int32_t{1}, static_cast<int32_t>(nameHandle), int32_t{0});
    Host<SoAttributeFn>(SO_ATTRIBUTE, uint32_t{193}, int32_t{8}, int32_t{16},
                        static_cast<int32_t>(gDeck.pictureLength));
    Host<SoAttributeFn>(SO_ATTRIBUTE, uint32_t{194}, int32_t{0}, int32_t{0}, int32_t{0});
    gDeck.read = false;
    return 0;
}
int32_t SSection(HostFile *, FilterProc *) {
    Host<SoSectionKindFn>(SO_SECTION_KIND, uint32_t{7}, uint32_t{0}, uint32_t{0});
    SoVectorSectionHeader h{48, 0, 0, kW, kH, 576, 576, 16, 0, 0, 0xFFFFFF, 0};
    Host<SoVectorHeaderFn>(SO_VECTOR_HEADER, static_cast<const SoVectorSectionHeader *>(&h));
    return 0;
}
int32_t SRead(HostFile *, FilterProc *) {
    Setting(DZ_VS_PEN, {0x205, 0, 0, 0});
    // A pattern: solid rows, so the rectangle is the foreground colour (green).
    uint8_t bitmap[44] = {1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1};
    uint32_t pattern = 0, gradient = 0;
    Setting(DZ_VS_FOREGROUND_COLOUR, {Host(kGreen)});
    Setting(DZ_VS_BACKGROUND_COLOUR, {Host(kWhite)});
    Host<SoPatternBrushCreateFn>(SO_PATTERN_BRUSH_CREATE, uint32_t{1}, uint32_t{44}, uint32_t{1},
                                 static_cast<const void *>(bitmap), &pattern);
    Setting(DZ_VS_BRUSH, {3, Host(kGreen), pattern});
    Record(DZ_VR_RECTANGLE, {48, 48, 348, 400});
    // A gradient from red at the left to blue at the right.
    const uint32_t d[5] = {0, 0, 0, 0, 0};
    Setting(DZ_VS_FOREGROUND_COLOUR, {Host(kRed)});
    Setting(DZ_VS_BACKGROUND_COLOUR, {Host(kBlue)});
    Host<SoGradientBrushCreateFn>(SO_GRADIENT_BRUSH_CREATE, static_cast<const void *>(d), &gradient);
    Setting(DZ_VS_BRUSH, {6, Host(kRed), gradient});
    Record(DZ_VR_RECTANGLE, {400, 48, 700, 400});
    // The picture of the data link.
    uint32_t object[40] = {160, 0, 1, 0, 200, 300, 0, 0, 0, 0, 200, 300};
    object[32] = 8;
    object[33] = gLink;
    object[34] = 0xFFFFFFFFu;
    uint32_t frame[47] = {1, 2, 750, 48};
    frame[18] = 24, frame[19] = 300, frame[20] = 200;
    Host<SoTagOpenFn>(SO_TAG_OPEN, uint32_t{DZ_TAG_PICTURE}, int32_t{1}, static_cast<const void *>(nullptr));
    Host<SoPictureFn>(SO_PICTURE, static_cast<const void *>(object));
    Host<SoTagCloseFn>(SO_TAG_CLOSE, uint32_t{DZ_TAG_PICTURE}, int32_t{1});
    Host<SoPlaceObjectFn>(SO_PLACE_OBJECT, uint32_t{0}, uint32_t{1}, static_cast<const void *>(frame));
    Host<SoBreakFn>(SO_BREAK, uint32_t{DZ_BREAK_LAST_SECTION}, uint32_t{0});
    return 0;
}
int32_t STell(HostFile *, FilterProc *) { return 0; }
int16_t SSeek(HostFile *, FilterProc *) { return 0; }
void SClose(HostFile *, FilterProc *) {}
int32_t SGetInfo(void *out, uint32_t item, void *) {
    if (item != DZ_INFO_SAVE_BLOCK_SIZE) return 0;
    const uint16_t size = 4;
    std::memcpy(out, &size, 2);
    return 1;
}
void SGetData(void *, FilterProc *) {}
void SSetData(const void *, FilterProc *) {}
void SLocalUp(uint32_t value, uint32_t *destination, FilterProc *) { *destination = value; }
void SLocalDown(uint32_t, uint32_t *, void *) {}
FilterProc *SAlloc() { return reinterpret_cast<FilterProc *>(&gDeck); }
void SFree(FilterProc *) {}
void SSetUser(uint32_t w1, uint32_t w2, FilterProc *) { gDeck.user[0] = w1, gDeck.user[1] = w2; }
void SSetSoRtn(int32_t id, SoRoutine routine, FilterProc *) {
    if (id >= 1 && id <= DZ_ROUTINE_COUNT) gDeck.routines[id - 1] = routine;
}
template <class Fn> VwRoutine Slot(Fn fn) { return reinterpret_cast<VwRoutine>(fn); }
void SGetRtns(VwRoutine *t, uint32_t) {
    t[DZ_SLOT_STREAM_OPEN] = Slot(&SOpen);
    t[DZ_SLOT_STREAM_SECTION] = Slot(&SSection);
    t[DZ_SLOT_STREAM_READ] = Slot(&SRead);
    t[DZ_SLOT_STREAM_TELL] = Slot(&STell);
    t[DZ_SLOT_STREAM_SEEK] = Slot(&SSeek);
    t[DZ_SLOT_GET_INFO] = Slot(&SGetInfo);
    t[DZ_SLOT_GET_DATA] = Slot(&SGetData);
    t[DZ_SLOT_SET_DATA] = Slot(&SSetData);
    t[DZ_SLOT_LOCAL_UP] = Slot(&SLocalUp);
    t[DZ_SLOT_LOCAL_DOWN] = Slot(&SLocalDown);
    t[DZ_SLOT_ALLOC_PROC] = Slot(&SAlloc);
    t[DZ_SLOT_FREE_PROC] = Slot(&SFree);
    t[DZ_SLOT_SET_USER] = Slot(&SSetUser);
    t[DZ_SLOT_SET_SO_RTN] = Slot(&SSetSoRtn);
    t[DZ_SLOT_STREAM_CLOSE] = Slot(&SClose);
}

TEST(RenderDrivenDocument, HandlesGivenByTheHostLeadToThePatternTheGradientAndThePicture) {
    // The picture's bytes at offset 16 of the document's Pictures stream.
    const std::vector<uint8_t> png = TwoColourPng();
    dzfx::Bytes pictures(16, 0);
    pictures.insert(pictures.end(), png.begin(), png.end());
    dzfx::Storage storage;
    storage.streams.push_back({"Pictures", pictures});
    const fs::path file = fs::temp_directory_path() / ("dz-render-driven-" + std::to_string(getpid()) + ".ppt");
    const fs::path dir = fs::temp_directory_path() / ("dz-render-driven-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string error;
    ASSERT_TRUE(dzfx::WriteCompoundFile(storage, file.string(), &error)) << error;
    HostFile *root = HostOpenCompoundFile(file.string().c_str(), &error);
    ASSERT_NE(root, nullptr) << error;
    gDeck = ScriptedDeck{};
    gDeck.pictureLength = static_cast<uint32_t>(png.size());
    FilterLibrary library;
    library.getRtns = &SGetRtns;
    std::vector<std::string> warnings;
    RenderOptions o;
    o.directory = dir.string();
    {
        HostFilePictureStreams streams(root);
        RenderSink sink(o, &streams, [&](const std::string &m) { warnings.push_back(m); });
        const DriveResult r = HostDriveDocument(library, root, DriveOptions{}, sink);
        EXPECT_EQ(r.status, DriveStatus::Done) << r.error;
        EXPECT_TRUE(sink.Finish());
    }
    HostCloseFile(root);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    Image img((dir / "slide-001.png").string());
    ASSERT_TRUE(img.Ok());
    EXPECT_TRUE(Near(PixelAt(img, 200, 200), kGreen));
    EXPECT_TRUE(Near(PixelAt(img, 410, 200), kRed));
    EXPECT_TRUE(Near(PixelAt(img, 690, 200), kBlue));
    EXPECT_TRUE(Near(PixelAt(img, 760, 148), kRed));
    EXPECT_TRUE(Near(PixelAt(img, 1040, 148), kBlue));
    fs::remove_all(dir);
    fs::remove(file);
}

// A deck held in memory is read in place and drawn into memory: its page is the PNG the same
// deck gives from its file, and nothing is written. Bytes that are no compound file are
// refused with the reason.
TEST(RenderDrivenDocument, ADeckInMemoryDrawsIntoMemoryAsFromItsFile) {
    const std::vector<uint8_t> png = TwoColourPng();
    dzfx::Bytes pictures(16, 0);
    pictures.insert(pictures.end(), png.begin(), png.end());
    dzfx::Storage storage;
    storage.streams.push_back({"Pictures", pictures});
    const std::string tag = std::to_string(getpid());
    const fs::path file = fs::temp_directory_path() / ("dz-render-memory-deck-" + tag + ".ppt");
    const fs::path dir = fs::temp_directory_path() / ("dz-render-memory-deck-" + tag);
    fs::remove_all(dir);
    fs::create_directories(dir / "file");
    fs::create_directories(dir / "memory");
    std::string error;
    ASSERT_TRUE(dzfx::WriteCompoundFile(storage, file.string(), &error)) << error;
    std::ifstream in(file, std::ios::binary);
    const std::string deck((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FilterLibrary library;
    library.getRtns = &SGetRtns;
    auto draw = [&](HostFile *root, bool toMemory) {
        gDeck = ScriptedDeck{};
        gDeck.pictureLength = static_cast<uint32_t>(png.size());
        RenderOptions o;
        o.toMemory = toMemory;
        o.directory = (dir / (toMemory ? "memory" : "file")).string();
        HostFilePictureStreams streams(root);
        RenderSink sink(o, &streams, nullptr);
        EXPECT_EQ(HostDriveDocument(library, root, DriveOptions{}, sink).status, DriveStatus::Done);
        EXPECT_TRUE(sink.Finish());
        EXPECT_EQ(sink.Pages().size(), 1u);
        return sink.Pages().empty() ? std::string() : sink.Pages().front().bytes;
    };
    HostFile *fromFile = HostOpenCompoundFile(file.string().c_str(), &error);
    ASSERT_NE(fromFile, nullptr) << error;
    EXPECT_EQ(draw(fromFile, false), "");
    HostCloseFile(fromFile);
    HostFile *fromMemory = HostOpenCompoundMemory(deck.data(), deck.size(), &error);
    ASSERT_NE(fromMemory, nullptr) << error;
    const std::string page = draw(fromMemory, true);
    EXPECT_EQ(HostCompoundFileDamage(fromMemory), "");
    HostCloseFile(fromMemory);
    std::ifstream written(dir / "file" / "slide-001.png", std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(page, expected);
    EXPECT_TRUE(fs::is_empty(dir / "memory"));

    const std::string notDeck = "not a compound file, only text";
    for (const std::string &bytes : {notDeck, std::string()}) {
        error.clear();
        EXPECT_EQ(HostOpenCompoundMemory(bytes.data(), bytes.size(), &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    fs::remove_all(dir);
    fs::remove(file);
}

// Records with any payload (short, huge coordinates, zero scales, angles far out, lists that
// never end) draw something or nothing, but every page is still written.
TEST(RenderFixturePages, RandomRecordsNeverStopAPage) {
    const uint32_t codes38[] = {DZ_VR_NULL_PEN, DZ_VR_ARC_POINTS, DZ_VR_ELLIPSE, DZ_VR_LINE,
                                DZ_VR_PIE_POINTS, DZ_VR_BEGIN_POINTS, DZ_VR_END_POINTS,
                                DZ_VR_RECTANGLE, DZ_VR_BEGIN_PATH, DZ_VR_END_PATH,
                                DZ_VR_CLOSE_FIGURE, DZ_VR_PAINT_PATH, DZ_VR_BEGIN_TRANSFORM,
                                DZ_VR_END_TRANSFORM, DZ_VR_ROUND_RECTANGLE, DZ_VR_POINTS,
                                DZ_VR_ARC_ANGLES, DZ_VR_FILLED_ARC, DZ_VR_POINT,
                                DZ_VR_ARC_POINTS_CW, DZ_VR_ARC_ANGLES_CW, DZ_VR_ARC_THREE_POINTS,
                                DZ_VR_ELLIPSE_CENTRE, DZ_VR_FIVE_POINTS};
    const uint32_t codes39[] = {DZ_VS_PEN, DZ_VS_BRUSH, DZ_VS_RASTER_MODE,
                                DZ_VS_FOREGROUND_COLOUR, DZ_VS_BACKGROUND_MODE,
                                DZ_VS_LINE_END_START, DZ_VS_LINE_END_END, DZ_VS_TEXTURE_TILING};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&]() {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return static_cast<uint32_t>(state);
    };
    auto word = [&]() -> int32_t {
        switch (next() % 6) {
        case 0: return static_cast<int32_t>(next());
        case 1: return 0;
        case 2: return static_cast<int32_t>(next() % 3) - 1;
        case 3: return static_cast<int32_t>(0xFFFF0001u);
        default: return static_cast<int32_t>(next() % 1200);
        }
    };
    constexpr int kPages = 40;
    Rendered r = Render("random", [&](Feed &f) {
        for (int page = 0; page < kPages; ++page) {
            f.Section();
            for (int i = 0; i < 150; ++i) {
                std::vector<int32_t> w(next() % 16);
                for (int32_t &x : w) x = word();
                if (next() % 4 == 0) {
                    f.Setting(codes39[next() % std::size(codes39)], w);
                } else {
                    const uint32_t code = codes38[next() % std::size(codes38)];
                    if (code == DZ_VR_BEGIN_TRANSFORM) {
                        w.assign(6 + 10 * (next() % 3), 0);
                        for (int32_t &x : w) x = word();
                        w[5] = static_cast<int32_t>(next() % 4);
                    }
                    f.Record(code, w);
                }
            }
            f.Break(page + 1 == kPages);
        }
    });
    ASSERT_EQ(r.pages.size(), static_cast<size_t>(kPages));
    for (const RenderedPage &p : r.pages) EXPECT_TRUE(p.ok) << p.number << ": " << p.error;
    fs::remove_all(r.dir);
}

} // namespace
