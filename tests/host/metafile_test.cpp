// The metafile player on small pictures made here: one picture per record family of each
// format (WMF, EMF, PICT) drawn into a small image, checked at points whose colour shows the
// family drawn right and compared with its golden image within a tolerance; damaged pictures
// refused or drawn up to the damage with a warning; the work of one picture bounded.
// DZ_UPDATE_GOLDEN=1 writes the golden images anew (look at them before committing).
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/render/metafile/metafile.h"
#include "host/render/render.h"
#include "tests/support/metafiles.h"

namespace fs = std::filesystem;

namespace {

using namespace dzfx::metafiles;

constexpr int kSide = 100;

struct Drawn {
    cairo_surface_t *image = nullptr;
    DecodedPicture pic;
    ~Drawn() {
        if (image != nullptr) cairo_surface_destroy(image);
    }
    uint32_t At(double x, double y) const {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        const auto *row = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(image) + py * cairo_image_surface_get_stride(image));
        return row[px] & 0xFFFFFF;
    }
    // Pixels of x0..x1, y0..y1 (picture units) that are not white.
    int Ink(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) != kWhite;
        return n;
    }
};

// Decodes the picture's bytes as the renderer does and draws it over the whole image.
void Draw(const Bytes &bytes, Drawn *d) {
    d->image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    cairo_t *cr = cairo_create(d->image);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    PictureDecode(bytes, PictureSniff(bytes, false), &d->pic);
    if (d->pic.drawUnit) {
        cairo_scale(cr, kSide, kSide);
        d->pic.drawUnit(cr, nullptr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(d->image);
}

bool Near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)) > 48) return false;
    return true;
}

double DifferingShare(cairo_surface_t *a, cairo_surface_t *b) {
    if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
        cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b))
        return 1;
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    int differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto pa = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a))[x];
            const auto pb = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b))[x];
            differ += !Near(pa & 0xFFFFFF, pb & 0xFFFFFF);
        }
    return static_cast<double>(differ) / (w * h);
}

struct Family {
    const char *name;
    std::function<Bytes()> make;
    std::vector<std::tuple<int, int, uint32_t>> probes; // x, y in the picture's 100 x 100, colour
    std::function<void(const Drawn &)> check = nullptr;   // more than probes can say
};

std::vector<Family> Families() {
    std::vector<Family> f;
    f.push_back({"wmf-shapes", [] {
        Wmf w;
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});                   // window 100 x 100
        w.Brush(0, kRed).Select(0).Pen(5, 0, 0).Select(1);                 // red, no pen
        w.Rec(0x041B, {40, 40, 5, 5});                                     // rectangle 5,5 - 40,40
        w.Brush(0, kGreen).Select(2).Delete(0);                            // slot 0 freed
        w.Rec(0x0418, {40, 95, 5, 60});                                    // ellipse 60,5 - 95,40
        w.Brush(0, kBlue).Select(0);                                       // takes slot 0 again
        w.Rec(0x0324, {3, 5, 95, 50, 55, 95, 95});                         // triangle
        w.Rec(0x081A, {95, 95, 60, 95, 95, 95, 60, 60});                   // pie: a quarter
        return w.Done();
    }, {{20, 20, kRed}, {77, 22, kGreen}, {50, 80, kBlue}, {3, 3, kWhite},
        // The pie runs counterclockwise from its start (up and right) to its end (down and
        // right): three quarters, without the right one.
        {70, 70, kBlue}, {90, 78, kWhite}}});
    f.push_back({"wmf-lines-and-mapping", [] {
        // A window whose y grows upwards: the thick line at the bottom of the picture.
        Wmf w;
        w.Rec(0x020B, {100, 0}).Rec(0x020C, {-100, 100});
        w.Pen(0, 10, kBlue).Select(0);
        w.Rec(0x0214, {10, 5}).Rec(0x0213, {10, 95});                     // MoveTo/LineTo (y, x)
        w.Pen(0, 6, kRed).Select(1);
        w.Rec(0x0325, {3, 10, 60, 50, 90, 90, 60});                        // polyline
        return w.Done();
    }, {{50, 90, kBlue}, {50, 11, kRed}, {50, 50, kWhite}}});
    f.push_back({"wmf-viewport-scale", [] {
        // Two charts in one picture, as a presentation program writes them: each within
        // SaveDC .. RestoreDC scales the viewport down and sets a window of its own, so that its
        // window lands in its part of the picture (the first in the top left quarter, the second
        // in the right half, its window's origin moved left by the window's width).
        Wmf w;
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
        w.Brush(0, kRed).Select(0).Pen(5, 0, 0).Select(1);
        w.Rec(0x001E, {}).Rec(0x0412, {2, 1, 2, 1});                       // viewport x 1/2, y 1/2
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
        w.Rec(0x041B, {100, 100, 0, 0}).Rec(0x0127, {-1});                 // the whole window
        w.Brush(0, kGreen).Select(2);
        w.Rec(0x001E, {}).Rec(0x0412, {1, 1, 2, 1});                       // viewport x 1/2
        w.Rec(0x020B, {0, -100}).Rec(0x020C, {100, 100});
        w.Rec(0x041B, {100, 100, 50, 0}).Rec(0x0127, {-1});                // its lower half
        w.Rec(0x041B, {60, 60, 40, 40});                                   // the picture's own window
        return w.Done();
    }, {{25, 25, kRed}, {75, 25, kWhite}, {25, 75, kWhite}, {80, 80, kGreen}, {55, 55, kGreen}, {75, 45, kWhite}}});
    f.push_back({"wmf-hatch-and-clip", [] {
        Wmf w;
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
        w.Rec(0x0102, {1});                                                // transparent
        w.Brush(2, kBlack, 0).Select(0).Pen(5, 0, 0).Select(1);          // horizontal hatch
        w.Rec(0x041B, {50, 100, 0, 0});
        w.Brush(0, kGreen).Select(2);
        w.Rec(0x001E, {});                                                 // SaveDC
        w.Rec(0x0416, {100, 50, 50, 0});                                   // clip to 0,50 - 50,100
        w.Rec(0x041B, {100, 100, 50, 0});
        w.Rec(0x0127, {-1});                                               // RestoreDC
        w.Rec(0x041B, {100, 100, 90, 90});                                 // unclipped again
        return w.Done();
    }, {{25, 75, kGreen}, {75, 75, kWhite}, {95, 95, kGreen}}, [](const Drawn &d) {
        // A hatch is lines on the background, not a solid fill: some rows inked, some clear.
        int inked = 0, clear = 0;
        for (int y = 2; y < 48; ++y) (d.Ink(10, y, 90, y + 1) > 70 ? inked : clear) += 1;
        EXPECT_GT(inked, 2);
        EXPECT_GT(clear, 20);
    }});
    f.push_back({"wmf-text", [] {
        Wmf w;
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
        Bytes font = {};
        // CreateFontIndirect: height -20, weight 700, "Arial".
        std::vector<int32_t> words = {-20, 0, 0, 0, 700, 0, 0, 0, 0};
        const char name[] = "Arial\0\0\0";
        for (int i = 0; i < 8; i += 2) words.push_back(static_cast<uint8_t>(name[i]) | (static_cast<uint8_t>(name[i + 1]) << 8));
        w.Rec(0x02FB, words).Select(0);
        w.Colour(0x0209, kBlue).Rec(0x0102, {1});
        w.Rec(0x012E, {24});                                               // baseline
        // ExtTextOut "IW" at (10, 40), advances 60 and 10: the W stands far to the right.
        w.Rec(0x0A32, {40, 10, 2, 0, 'I' | ('W' << 8), 60, 10});
        w.Rec(0x012E, {0});                                                // top
        w.Rec(0x0521, {2, 'A' | ('B' << 8), 60, 10});                      // TextOut "AB" at (10, 60)
        return w.Done();
    }, {}, [](const Drawn &d) {
        EXPECT_GT(d.Ink(8, 22, 16, 42), 10) << "the I";
        EXPECT_EQ(d.Ink(20, 20, 66, 42), 0) << "nothing between the I and the W";
        EXPECT_GT(d.Ink(68, 22, 95, 42), 10) << "the W";
        EXPECT_GT(d.Ink(8, 60, 40, 80), 20) << "the text placed from its top";
        EXPECT_EQ(d.Ink(8, 42, 40, 58), 0);
    }});
    f.push_back({"wmf-bitmap", [] {
        Wmf w;
        w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100});
        const Bytes dib = Dib2x2();
        std::vector<int32_t> words = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}; // SRCCOPY
        for (size_t i = 0; i < dib.size(); i += 2) words.push_back(dib[i] | (dib[i + 1] << 8));
        w.Rec(0x0F43, words);                                              // StretchDIB
        return w.Done();
    }, {{25, 25, kRed}, {75, 25, kGreen}, {25, 75, kBlue}, {75, 75, kWhite}}});
    f.push_back({"emf-shapes-and-paths", [] {
        Emf e;
        e.Brush(1, 0, kRed).Select(1).Rec(37, {0x80000008u});           // red, the null pen
        e.Rec(43, {5, 5, 40, 40});                                        // rectangle
        e.Brush(2, 0, kGreen).Select(2);
        // A path of two squares filled even-odd: the inner square stays clear.
        e.Rec(19, {1}).Rec(59, {});
        e.Rec(3, {0, 0, 0, 0, 4, 55, 5, 95, 5, 95, 45, 55, 45});
        e.Rec(86, {0, 0, 0, 0, 4, (65 | (15 << 16)), (85 | (15 << 16)), (85 | (35 << 16)), (65 | (35 << 16))});
        e.Rec(60, {}).Rec(62, {0, 0, 0, 0});
        // A world transform: the blue rectangle drawn at half size, moved to 50, 50.
        e.Brush(3, 0, kBlue).Select(3);
        e.Rec(35, {0x3F000000u, 0, 0, 0x3F000000u, 0x42480000u, 0x42480000u});
        e.Rec(43, {10, 10, 90, 90});
        e.Rec(36, {0, 0, 0, 0, 0, 0, 1});                                // identity
        e.Pen(4, 0, 4, kBlack).Select(4);
        e.Rec(2, {0, 0, 0, 0, 4, 5, 95, 20, 60, 30, 60, 45, 95});        // a Bezier
        return e.Done();
    }, {{20, 20, kRed}, {60, 10, kGreen}, {75, 25, kWhite}, {70, 70, kBlue}, {52, 52, kWhite}, {96, 96, kWhite}}});
    f.push_back({"emf-mapping-and-bitmaps", [] {
        Emf e;
        // Anisotropic mapping: a window of 1000 x 1000 onto the 100 x 100 frame.
        e.Rec(17, {8}).Rec(9, {1000, 1000}).Rec(11, {100, 100});
        const Bytes dib = Dib2x2();
        // StretchDIBits: destination 0,0 500 x 500 (logical), the whole 2 x 2 bitmap.
        Bytes body(16, 0);
        for (uint32_t v : {0u, 0u, 0u, 0u, 2u, 2u, 80u, 40u, 120u, 16u, 0u, 0x00CC0020u, 500u, 500u}) Le32(body, v);
        body.insert(body.end(), dib.begin(), dib.end());
        e.Raw(81, body);
        // A stretched transfer without a source: the brush over its destination.
        e.Brush(1, 0, kBlue).Select(1);
        Bytes blt(16, 0);
        for (uint32_t v : {500u, 500u, 500u, 500u, 0x00F00021u, 0u, 0u, 0x3F800000u, 0u, 0u, 0x3F800000u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u})
            Le32(blt, v);
        e.Raw(77, blt);
        return e.Done();
    }, {{10, 10, kRed}, {40, 10, kGreen}, {10, 40, kBlue}, {40, 40, kWhite}, {75, 75, kBlue}, {75, 25, kWhite}}});
    f.push_back({"emf-text", [] {
        Emf e;
        // ExtCreateFontIndirectW: object 1, height -20, "Arial".
        Bytes font;
        for (uint32_t v : {1u, static_cast<uint32_t>(-20), 0u, 0u, 0u, 400u, 0u, 0u, 0u}) Le32(font, v);
        for (char c : std::string("Arial")) Le16(font, static_cast<uint8_t>(c));
        font.resize(4 + 92, 0);
        e.Raw(82, font).Select(1).Rec(24, {Ref(kBlue)}).Rec(18, {1}).Rec(22, {24});
        auto text = [&](int32_t x, int32_t y, const std::u16string &s, std::vector<int32_t> dx, uint32_t options) {
            Bytes b(16, 0);
            for (uint32_t v : {1u, 0u, 0u, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(s.size()), 76u, options, 0u, 0u, 0u, 0u,
                               static_cast<uint32_t>(76 + ((2 * s.size() + 3) & ~size_t{3}))})
                Le32(b, v);
            for (char16_t c : s) Le16(b, c);
            while (b.size() % 4) b.push_back(0);
            for (int32_t d : dx) Le32(b, static_cast<uint32_t>(d));
            e.Raw(84, b);
        };
        text(10, 40, u"IW", {60, 10}, 0);
        // Glyph indices name glyphs of a font this machine does not have: left out.
        text(10, 80, u"\x2c\x2d\x2e", {10, 10, 10}, 0x10);
        return e.Done();
    }, {}, [](const Drawn &d) {
        EXPECT_GT(d.Ink(8, 22, 16, 42), 10) << "the I";
        EXPECT_EQ(d.Ink(20, 20, 66, 42), 0);
        EXPECT_GT(d.Ink(68, 22, 95, 42), 10) << "the W";
        EXPECT_EQ(d.Ink(0, 50, 100, 100), 0) << "glyph indices drawn as nothing";
    }});
    f.push_back({"pict-shapes", [] {
        Pict p;
        p.Op(0x001A, Pict::RgbOf(kRed)).Op(0x0031, Pict::Words({5, 5, 40, 40}));      // paintRect
        p.Op(0x001A, Pict::RgbOf(kGreen)).Op(0x0051, Pict::Words({5, 60, 40, 95}));   // paintOval
        p.Op(0x001A, Pict::RgbOf(kBlue));
        p.Op(0x0071, Pict::Words({22, 55, 5, 95, 95, 95, 5, 55, 50, 95, 95}));        // paintPoly
        p.Op(0x001A, Pict::RgbOf(kBlack)).Op(0x0007, Pict::Words({3, 3}));            // pen 3 x 3
        p.Op(0x0020, Pict::Words({50, 5, 50, 45}));                                    // line
        p.Op(0x0061, Pict::Words({55, 55, 95, 95, 90, 90}));                           // paintArc
        return p.Done();
    }, {{20, 20, kRed}, {77, 22, kGreen}, {30, 80, kBlue}, {25, 51, kBlack}, {85, 85, kBlack}, {65, 65, kWhite}, {3, 3, kWhite}}});
    f.push_back({"pict-text-and-packed-bits", [] {
        Pict p;
        // fontName 21 "Helvetica", txFont, txSize 18, txFace bold; LongText at (10, 30).
        Bytes name = Pict::Words({21});
        name.push_back(9);
        for (char c : std::string("Helvetica")) name.push_back(static_cast<uint8_t>(c));
        Bytes op = Pict::Words({static_cast<int32_t>(name.size())});
        op.insert(op.end(), name.begin(), name.end());
        p.Op(0x002C, op).Op(0x0003, Pict::Words({21})).Op(0x000D, Pict::Words({18})).Op(0x0004, {1, 0});
        p.Op(0x001A, Pict::RgbOf(kBlue));
        Bytes text = Pict::Words({30, 10});
        text.push_back(3);
        for (char c : std::string("HiH")) text.push_back(static_cast<uint8_t>(c));
        p.Op(0x0028, text);
        // PackBitsRect: an 8-bit pixel map of 10 x 10, two colours, rows packed as runs.
        Bytes bits = Pict::Words({0x8000 | 10, 0, 0, 10, 10, 0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0});
        Be32(bits, 0), Be16(bits, 0), Be16(bits, 1);                                   // colour table: 2
        bits.insert(bits.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0, 0});                      // 0: red
        bits.insert(bits.end(), {0, 1, 0, 0, 0xC0, 0xC0, 0, 0});                      // 1: green
        const Bytes rects = Pict::Words({0, 0, 10, 10, 50, 50, 90, 90, 0});           // src, dst, srcCopy
        bits.insert(bits.end(), rects.begin(), rects.end());
        for (int y = 0; y < 10; ++y) {
            // Five of colour 0 then five of colour 1: two runs, 4 bytes.
            bits.insert(bits.end(), {4, 0xFC, static_cast<uint8_t>(y < 5 ? 0 : 1), 0xFC, static_cast<uint8_t>(y < 5 ? 1 : 0)});
        }
        p.Op(0x0098, bits);
        // A PostScript comment is skipped.
        p.Op(0x00A1, Pict::Words({190, 4, 0x6666, 0x6666}));
        return p.Done();
    }, {{55, 55, kRed}, {85, 55, kGreen}, {55, 85, kGreen}, {85, 85, kRed}, {45, 95, kWhite}}, [](const Drawn &d) {
        EXPECT_GT(d.Ink(8, 14, 50, 34), 30) << "the text";
        EXPECT_EQ(d.Ink(0, 36, 48, 48), 0);
    }});
    f.push_back({"pict-version-1", [] {
        Pict p;
        p.v1 = true;
        p.Op(0x0009, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});              // black pattern
        p.Op(0x0031, Pict::Words({10, 10, 50, 50}));                                   // paintRect
        p.Op(0x0007, Pict::Words({2, 2}));
        p.Op(0x0050, Pict::Words({60, 60, 95, 95}));                                   // frameOval
        return p.Done();
    }, {{30, 30, kBlack}, {77, 61, kBlack}, {77, 77, kWhite}}});
    return f;
}

std::string GoldenPath(const std::string &name) { return std::string(DZ_RENDER_GOLDEN_DIR) + "/" + name + ".png"; }

TEST(MetafilePlayer, EachRecordFamilyMatchesItsGoldenImageAndItsProbes) {
    const bool update = std::getenv("DZ_UPDATE_GOLDEN") != nullptr;
    for (const Family &c : Families()) {
        SCOPED_TRACE(c.name);
        Drawn d;
        Draw(c.make(), &d);
        ASSERT_TRUE(d.pic.Ok()) << d.pic.error;
        EXPECT_TRUE(d.pic.warning.empty()) << d.pic.warning;
        for (const auto &[x, y, colour] : c.probes)
            EXPECT_TRUE(Near(d.At(x, y), colour)) << "at (" << x << ", " << y << "): " << std::hex << d.At(x, y) << ", expected " << colour;
        if (c.check) c.check(d);
        if (update) cairo_surface_write_to_png(d.image, GoldenPath(c.name).c_str());
        cairo_surface_t *golden = cairo_image_surface_create_from_png(GoldenPath(c.name).c_str());
        ASSERT_EQ(cairo_surface_status(golden), CAIRO_STATUS_SUCCESS) << "no golden image " << GoldenPath(c.name);
        EXPECT_LT(DifferingShare(d.image, golden), 0.01);
        cairo_surface_destroy(golden);
    }
}

// A dual picture: EMF+ records in comments, then the EMF records that draw the same picture
// for programs without EMF+. Its EMF+ records are drawn, with the EMF records after a GetDC
// record; a picture with an EMF+ record of a kind not drawn here is drawn from its EMF records.
TEST(MetafilePlayer, ADualPictureIsDrawnFromItsEmfPlusRecords) {
    auto plus = [](std::vector<std::pair<uint16_t, Bytes>> records, uint16_t firstFlags = 1) {
        Bytes c;
        Le32(c, 0x2B464D45); // "EMF+"
        bool first = true;
        for (const auto &[type, data] : records) {
            Le16(c, type);
            Le16(c, first ? firstFlags : (type == 0x4008 ? 0x0100 : type == 0x400A || type == 0x401C ? 0x8000 : 0));
            Le32(c, static_cast<uint32_t>(12 + data.size()));
            Le32(c, static_cast<uint32_t>(data.size()));
            c.insert(c.end(), data.begin(), data.end());
            first = false;
        }
        Bytes body;
        Le32(body, static_cast<uint32_t>(c.size()));
        body.insert(body.end(), c.begin(), c.end());
        return body;
    };
    auto floats = [](std::vector<float> v) {
        Bytes b;
        for (float f : v) {
            uint32_t u;
            std::memcpy(&u, &f, 4);
            Le32(b, u);
        }
        return b;
    };
    Bytes header;
    // Version, flags, and 254 dots to the inch: the pixels of the EMF frame's device.
    for (uint32_t v : {0xDBC01002u, 1u, 254u, 254u}) Le32(header, v);
    Bytes fill;
    Le32(fill, 0xFFFF0000u); // red, as a colour of the record
    Le32(fill, 1);
    const Bytes rect = floats({0, 0, 50, 50});
    fill.insert(fill.end(), rect.begin(), rect.end());
    Bytes page = floats({1});
    struct Case {
        const char *name;
        bool getDc;
        bool unknown;          // an EMF+ record not drawn here
        uint32_t corner, other; // the colours of 20,20 and 75,75
    };
    const Case cases[] = {
        {"EMF+ drawn, the EMF copy left out", false, false, kRed, kWhite},
        {"EMF records after GetDC drawn too", true, false, kRed, kGreen},
        {"an unknown EMF+ record: the EMF copy drawn", false, true, kBlue, kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Emf e;
        std::vector<std::pair<uint16_t, Bytes>> records = {{0x4001, header}, {0x4030, page}, {0x400A, fill}};
        if (c.unknown) records.push_back({0x401C, Bytes(28, 0)});
        e.Raw(70, plus(records));
        e.Brush(1, 0, kBlue).Select(1).Rec(43, {0, 0, 50, 50});  // the EMF copy: blue
        if (c.getDc) {
            e.Raw(70, plus({{0x4004, {}}}, 0));
            e.Brush(2, 0, kGreen).Select(2).Rec(43, {60, 60, 95, 95});
        }
        Drawn d;
        Draw(e.Done(), &d);
        ASSERT_TRUE(d.pic.Ok()) << d.pic.error;
        EXPECT_TRUE(Near(d.At(20, 20), c.corner)) << std::hex << d.At(20, 20);
        EXPECT_TRUE(Near(d.At(75, 75), c.other)) << std::hex << d.At(75, 75);
    }
}

// A damaged picture is refused with its reason when nothing of it can be drawn, and drawn up
// to the damage with a warning otherwise.
TEST(MetafilePlayer, DamagedRecordsAreRefusedOrDrawnUpToTheDamageWithAWarning) {
    Wmf good;
    good.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100}).Brush(0, kRed).Select(0).Rec(0x041B, {50, 50, 0, 0});
    Bytes wmfCut = good.Done();
    // A record past the rectangle declaring more words than the picture holds.
    wmfCut.resize(wmfCut.size() - 6);
    Le32(wmfCut, 0x10000), Le16(wmfCut, 0x041B);
    Emf e;
    e.Brush(1, 0, kRed).Select(1).Rec(43, {0, 0, 50, 50});
    Bytes emfCut = e.Done();
    emfCut.resize(emfCut.size() - 20);
    Le32(emfCut, 43), Le32(emfCut, 4000);
    Bytes emfHeader = e.Done();
    emfHeader[4] = 200; // a header larger than the picture
    emfHeader[5] = 0xFF;
    Bytes pictJunk(600, 0x5A);
    Pict p;
    p.Op(0x001A, Pict::RgbOf(kRed)).Op(0x0031, Pict::Words({0, 0, 50, 50})).Op(0x0031, Pict::Words({0, 0}));
    Bytes pictCut = p.Done();
    pictCut.resize(pictCut.size() - 2); // the last rectangle ends with the picture
    const Bytes wmfHuge = [] {
        // A header whose largest record is 2 GB.
        Bytes m;
        Le16(m, 1), Le16(m, 9), Le16(m, 0x0300), Le32(m, 12), Le16(m, 1), Le32(m, 0x44000000u), Le16(m, 0);
        Le32(m, 3), Le16(m, 0);
        return m;
    }();
    struct Case {
        const char *name;
        Bytes bytes;
        bool drawn;       // anything of it drawn (the red corner)
        bool refused;
    };
    const Case cases[] = {
        {"wmf with a record past its end", wmfCut, true, false},
        {"emf with a record past its end", emfCut, true, false},
        {"emf whose header is larger than itself", emfHeader, false, true},
        {"wmf whose largest record is larger than itself", wmfHuge, false, true},
        {"bytes of no picture", pictJunk, false, true},
        {"pict with an opcode past its end", pictCut, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Drawn d;
        Draw(c.bytes, &d);
        EXPECT_EQ(!d.pic.Ok(), c.refused) << d.pic.error;
        if (c.refused) {
            EXPECT_FALSE(d.pic.error.empty());
            continue;
        }
        EXPECT_FALSE(d.pic.warning.empty()) << "a warning names the damage";
        EXPECT_EQ(Near(d.At(20, 20), kRed), c.drawn);
    }
}

// The work of a picture is measured before it is drawn: one with more records or points than
// a picture may cost is drawn up to the bound, with a warning, in bounded time.
TEST(MetafilePlayer, APictureOfTooManyRecordsIsDrawnUpToTheBoundWithAWarning) {
    Wmf w;
    w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100}).Pen(0, 1, kBlack).Select(0);
    for (int i = 0; i < 350000; ++i) w.Rec(0x0213, {i % 100, (i * 7) % 100});
    const Bytes many = w.Done();
    const MetafileLimits limits;
    MetafileScan scan;
    ASSERT_TRUE(MetafileCheck(MetafileFormat::Wmf, many.data(), many.size(), limits, &scan));
    EXPECT_TRUE(scan.capped);
    EXPECT_NE(scan.warning.find("drawn up to there"), std::string::npos) << scan.warning;
    const auto start = std::chrono::steady_clock::now();
    for (auto make : {+[](double w, double h) { return cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h)); },
                      +[](double w, double h) { return cairo_pdf_surface_create(nullptr, w, h); },
                      +[](double w, double h) { return cairo_svg_surface_create(nullptr, w, h); }}) {
        cairo_surface_t *s = make(400, 400);
        cairo_t *cr = cairo_create(s);
        cairo_scale(cr, 400, 400);
        MetafilePlay(MetafileFormat::Wmf, many.data(), many.size(), limits, cr);
        cairo_destroy(cr);
        cairo_surface_finish(s);
        cairo_surface_destroy(s);
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10);
}

} // namespace
