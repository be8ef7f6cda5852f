// QuickDraw pictures (PICT, versions 1 and 2): the picture frame mapped onto the unit square,
// then every opcode read inside the picture's bytes and drawn: lines, rectangles, rounded
// rectangles, ovals, arcs, polygons and regions with the pen's size, pattern and mode; text
// in the named fonts; bitmaps and pixel maps, packed or not; JPEG compressed by QuickTime.
// Picture comments (PostScript among them) are skipped.
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "host/render/metafile/gdi.h"
#include "host/render/render.h"

namespace mf {

namespace {

// The values from kRectOps to kRgnOps each open a family of sixteen opcodes that Shape takes
// apart: the low three bits are a Verb and bit 3 means the family's last shape again. 0x0059 is
// thus kOvalOps with kPaint, on the last oval.
enum : uint16_t {
    kNop = 0x0000, kClip = 0x0001, kBkPat = 0x0002, kTxFont = 0x0003, kTxFace = 0x0004,
    kTxMode = 0x0005, kSpExtra = 0x0006, kPnSize = 0x0007, kPnMode = 0x0008, kPnPat = 0x0009,
    kFillPat = 0x000A, kOvSize = 0x000B, kOrigin = 0x000C, kTxSize = 0x000D, kFgColor = 0x000E,
    kBkColor = 0x000F, kTxRatio = 0x0010, kVersion = 0x0011, kBkPixPat = 0x0012,
    kPnPixPat = 0x0013, kFillPixPat = 0x0014, kPnLocHFrac = 0x0015, kChExtra = 0x0016,
    kRgbFgCol = 0x001A, kRgbBkCol = 0x001B, kHiliteMode = 0x001C, kHiliteColor = 0x001D,
    kDefHilite = 0x001E, kOpColor = 0x001F, kLine = 0x0020, kLineFrom = 0x0021,
    kShortLine = 0x0022, kShortLineFrom = 0x0023, kLongText = 0x0028, kDhText = 0x0029,
    kDvText = 0x002A, kDhDvText = 0x002B, kFontName = 0x002C, kRectOps = 0x0030,
    kRRectOps = 0x0040, kOvalOps = 0x0050, kArcOps = 0x0060, kPolyOps = 0x0070, kRgnOps = 0x0080,
    kBitsRect = 0x0090, kBitsRgn = 0x0091, kPackBitsRect = 0x0098, kPackBitsRgn = 0x0099,
    kDirectBitsRect = 0x009A, kDirectBitsRgn = 0x009B, kShortComment = 0x00A0,
    kLongComment = 0x00A1, kEndPic = 0x00FF, kHeaderOp = 0x0C00, kCompressedQuickTime = 0x8200,
};
// The numbers are those in the low bits of a shape's opcode, which Shape casts to this type, so
// they cannot be reordered.
enum Verb { kFrame = 0, kPaint = 1, kErase = 2, kInvert = 3, kFill = 4 };
// The pen modes Paint tells apart; a frame in another mode is drawn over what is there in the
// pen's mixed colour.
enum : uint16_t { kPatXor = 10, kSrcXor = 2, kNotPatCopy = 12 };
enum : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4 };
constexpr size_t kFileHeader = 512;
constexpr int kMaxSide = 1 << 15;

// Mac Roman characters from 0x80 as Unicode.
constexpr uint16_t kMacRoman[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x2020, 0xB0, 0xA2, 0xA3, 0xA7, 0x2022, 0xB6, 0xDF, 0xAE, 0xA9, 0x2122, 0xB4, 0xA8, 0x2260, 0xC6, 0xD8,
    0x221E, 0xB1, 0x2264, 0x2265, 0xA5, 0xB5, 0x2202, 0x2211, 0x220F, 0x3C0, 0x222B, 0xAA, 0xBA, 0x3A9, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x221A, 0x192, 0x2248, 0x2206, 0xAB, 0xBB, 0x2026, 0xA0, 0xC0, 0xC3, 0xD5, 0x152, 0x153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xF7, 0x25CA, 0xFF, 0x178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0xB7, 0x201A, 0x201E, 0x2030, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF8FF, 0xD2, 0xDA, 0xDB, 0xD9, 0x131, 0x2C6, 0x2DC, 0xAF, 0x2D8, 0x2D9, 0x2DA, 0xB8, 0x2DD, 0x2DB, 0x2C7};

// Components run from 0 to 1, as Cairo takes them.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The members stand in the order of the picture's bytes (top, left, bottom, right), and ReadRect
// fills them by position, so their order matters.
struct Rect {
    double top = 0, left = 0, bottom = 0, right = 0;
};

// The size in points comes from the frame at the picture's start, while frame may later be
// replaced by the finer one of an extended header; the two then differ in scale.
struct Picture {
    size_t first = 0;      // the first opcode
    bool v2 = false;
    Rect frame;            // what maps onto the unit square
    double widthPoints = 0, heightPoints = 0;
};

// A big-endian 16-bit field with its sign: 0xFFFE reads as -2.
double Be(View v, size_t at) { return static_cast<int16_t>(v.BE16(at)); }

// The view is passed by value, so a field past the end reads as zero but marks only the copy as
// short. Callers find out by their own bounds check or by a later read through their own view.
Rect ReadRect(View v, size_t at) { return Rect{Be(v, at), Be(v, at + 2), Be(v, at + 4), Be(v, at + 6)}; }

// Strict on both sides, so a rectangle that passes has a width and height that can be divided by.
bool Valid(const Rect &r) { return r.right > r.left && r.bottom > r.top; }

// A picture starts with its size and frame, then the version opcode; a file has 512 bytes of
// its own before that.
bool ReadHeader(View v, Picture *p) {
    // Tries the bytes as a bare picture first, then behind the file's header; a start whose frame
    // or version mark does not fit is passed over, not taken as an error.
    for (size_t base : {size_t{0}, kFileHeader}) {
        // Fourteen bytes hold the size word (2), the frame (8) and the longer of the two version
        // marks (4). The size word itself is not looked at.
        if (!v.Has(base, 14)) continue;
        const Rect frame = ReadRect(v, base + 2);
        if (!Valid(frame)) continue;
        // Version 1 has one-byte opcodes, so its mark is two bytes and the opcodes start at 12;
        // the version 2 mark below takes four bytes, and they start at 14.
        if (v.U8(base + 10) == 0x11 && v.U8(base + 11) == 0x01) {
            p->first = base + 12;
            p->v2 = false;
        } else if (v.BE16(base + 10) == 0x0011 && v.BE16(base + 12) == 0x02FF) {
            p->first = base + 14;
            p->v2 = true;
        } else {
            continue;
        }
        p->frame = frame;
        // One unit of this frame counts as one point. This is taken before the extended header can
        // replace the frame: a picture of 72 by 72 points whose header gives 300 by 300 units
        // stays 72 points wide while its coordinates run to 300.
        p->widthPoints = frame.right - frame.left;
        p->heightPoints = frame.bottom - frame.top;
        // An extended header gives the frame at the picture's own resolution.
        if (p->v2 && v.Has(p->first, 26) && v.BE16(p->first) == kHeaderOp &&
            static_cast<int16_t>(v.BE16(p->first + 2)) == -2) {
            // The offsets count from the header's opcode: two bytes of opcode, then the version
            // word at 2 and the rectangle at 16. A rectangle without area leaves the first frame
            // in place.
            const Rect src{static_cast<double>(static_cast<int16_t>(v.BE16(p->first + 16))),
                           static_cast<double>(static_cast<int16_t>(v.BE16(p->first + 18))),
                           static_cast<double>(static_cast<int16_t>(v.BE16(p->first + 20))),
                           static_cast<double>(static_cast<int16_t>(v.BE16(p->first + 22)))};
            if (Valid(src)) p->frame = src;
        }
        return true;
    }
    return false;
}

// Holds the QuickDraw state that opcodes change (colours, pen, font, origin, last shapes) while
// Run steps through them. The same code serves the walk that only counts and the one that draws.
// One cairo_save is open on the context for the player's whole life; the clip opcode closes and
// reopens it, so the other methods must leave the save depth as they found it.
class PictPlayer {
public:
    PictPlayer(View v, const Picture &pic, const MetafileLimits &limits, cairo_t *cr)
        : v_(v), pic_(pic), limits_(limits), cr_(cr), budget_(limits.pixels) {
        cairo_get_matrix(cr_, &start_);
        // base_ takes picture units to the unit square and then through the matrix the caller had
        // set, so the picture lands wherever the caller placed that square.
        const cairo_matrix_t base = UnitBox(pic.frame.left, pic.frame.top, pic.frame.right - pic.frame.left,
                                            pic.frame.bottom - pic.frame.top);
        cairo_matrix_multiply(&base_, &base, &start_);
        // The destructor's cairo_restore pairs with this one, so the context must outlive the
        // player.
        cairo_save(cr_);
        bk_ = Rgb{1, 1, 1};
    }
    ~PictPlayer() {
        if (pango_ != nullptr) g_object_unref(pango_);
        cairo_restore(cr_);
    }
    // Plays opcodes until the end; counts and points as it goes. With draw false it only
    // walks. False when an opcode does not fit.
    bool Run(bool draw, uint32_t *records, uint64_t *points);

private:
    View v_;
    Picture pic_;
    MetafileLimits limits_;
    cairo_t *cr_;
    // Pixels that bitmaps may still take; Pixels and Jpeg draw on the same sum.
    uint64_t budget_;
    cairo_matrix_t start_, base_;
    bool draw_ = true;
    uint64_t points_ = 0;
    // The sum of the origin opcodes so far; UsePicture subtracts it from the coordinates.
    double originX_ = 0, originY_ = 0;
    Rgb fg_, bk_;
    double pnW_ = 1, pnH_ = 1;
    uint16_t pnMode_ = 8;
    // A pattern is not drawn dot by dot: its share of set bits gives one flat mix of foreground
    // and background. The defaults are a solid foreground pen and fill and a plain background.
    double penShade_ = 1, fillShade_ = 1, bkShade_ = 0; // share of set bits of each pattern
    // The width and height of the whole oval whose quarters round a rectangle's corners, so a
    // corner's radius is half of each.
    double ovW_ = 0, ovH_ = 0;
    // Lines move the pen and text opcodes move the text position; neither changes the other.
    double penX_ = 0, penY_ = 0, txX_ = 0, txY_ = 0;
    uint16_t font_ = 0;
    double txSize_ = 12;
    uint8_t face_ = 0;
    // Names the picture itself gives to font numbers; Text looks here before it falls back on the
    // fixed numbers.
    std::map<uint16_t, std::string> fontNames_;
    // Indexed by family, as Shape works it out: 0 rectangles, 1 rounded rectangles, 2 ovals, 3
    // arcs. A "same" opcode reuses the slot of its own family only.
    Rect last_[5];
    // Points as x, y pairs, the reverse of their order in the picture.
    std::vector<double> lastPoly_;
    // Rectangles as Region returns them: left, top, right, bottom.
    std::vector<double> lastRgn_;
    void *pango_ = nullptr;

    // Sets the matrix afresh instead of adding to the current one, so it can be called before each
    // drawing whatever ran earlier. With an origin of 10, a point at x = 30 lands where x = 20
    // would without it.
    void UsePicture() {
        cairo_set_matrix(cr_, &base_);
        cairo_translate(cr_, -originX_, -originY_);
    }
    void SetColour(const Rgb &c) { cairo_set_source_rgb(cr_, c.r, c.g, c.b); }
    // A shade of 1 gives the foreground and 0 the background; black on white at 0.5 gives a middle
    // grey.
    Rgb Mix(double shade) const {
        return Rgb{fg_.r * shade + bk_.r * (1 - shade), fg_.g * shade + bk_.g * (1 - shade),
                   fg_.b * shade + bk_.b * (1 - shade)};
    }
    // Eight bytes are eight rows of eight dots. A checkerboard of 0xAA and 0x55 rows has 32 bits
    // set and gives 0.5.
    static double Shade(View v, size_t at) {
        int bits = 0;
        for (int i = 0; i < 8; ++i) bits += __builtin_popcount(v.U8(at + i));
        return bits / 64.0;
    }
    // The fixed colour numbers of classic QuickDraw; black and numbers not listed come out black.
    static Rgb OldColour(uint32_t c) {
        switch (c) {
        case 30: return Rgb{1, 1, 1};
        case 205: return Rgb{1, 0, 0};
        case 341: return Rgb{0, 1, 0};
        case 409: return Rgb{0, 0, 1};
        case 273: return Rgb{0, 1, 1};
        case 137: return Rgb{1, 0, 1};
        case 69: return Rgb{1, 1, 0};
        default: return Rgb{0, 0, 0};
        }
    }
    // Adds before it compares and never takes back, so once the limit is passed each later call
    // fails too. The sum keeps growing past it, which lets PictCheck see how far a picture exceeds
    // the limit.
    bool Spend(uint64_t n) {
        points_ += n;
        return points_ <= limits_.points;
    }
    void Paint(Verb verb);
    // Sets size to the bytes of data the opcode holds, which Run needs to find the next opcode
    // even when nothing is painted.
    void Shape(uint16_t op, size_t at, size_t *size);
    void Text(const std::string &bytes);
    // False means damaged data, which ends the picture. A bitmap left out for want of budget still
    // returns true with used set, so that the opcodes after it are played.
    bool Pixels(uint16_t op, size_t at, size_t end, size_t *used);
    bool Jpeg(size_t at, size_t len);
    std::vector<double> Region(size_t at, size_t *size);
    // The length of a pixel pattern's data at `at`, or 0 when it does not fit.
    size_t PixPatSize(size_t at);
    size_t PixDataSize(size_t at, uint32_t rowBytes, int rows, bool packed, int packType, int pixelSize);
};

// Strokes or fills the current path and always leaves it empty. On the counting walk it only drops
// the path, so the callers need no branch of their own.
void PictPlayer::Paint(Verb verb) {
    if (!draw_) {
        cairo_new_path(cr_);
        return;
    }
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    switch (verb) {
    case kFrame: {
        // A pen without width or height draws nothing, but the code after the switch still clears
        // the path.
        if (pnW_ <= 0 || pnH_ <= 0) break;
        if (pnMode_ == kPatXor || pnMode_ == kSrcXor) cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        // The inverted copy mode swaps the shares: a pattern with a quarter of its bits set is
        // drawn with three quarters of foreground.
        SetColour(pnMode_ == kNotPatCopy ? Mix(1 - penShade_) : Mix(penShade_));
        // Cairo's pen has one width, so a pen that is not square takes the mean of its sides: 1 by
        // 3 becomes 2. The width is in the units of the matrix set at this moment, so callers must
        // have undone any scaling used to build the path.
        cairo_set_line_width(cr_, (pnW_ + pnH_) / 2);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_SQUARE);
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
        cairo_stroke(cr_);
        break;
    }
    case kPaint: SetColour(Mix(penShade_)); cairo_fill(cr_); break;
    case kFill: SetColour(Mix(fillShade_)); cairo_fill(cr_); break;
    // The same mix as Mix(bkShade_); with the default shade of 0 it is the plain background
    // colour.
    case kErase: SetColour(Rgb{bk_.r * (1 - bkShade_) + fg_.r * bkShade_, bk_.g * (1 - bkShade_) + fg_.g * bkShade_, bk_.b * (1 - bkShade_) + fg_.b * bkShade_}); cairo_fill(cr_); break;
    case kInvert:
        // The difference from white is one minus what is there, so inverting the same area twice
        // brings the first picture back.
        cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_rgb(cr_, 1, 1, 1);
        cairo_fill(cr_);
        break;
    }
    // Text, Pixels and Jpeg do not set an operator themselves; without this reset, a bitmap after
    // an inverted shape would be combined by difference.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr_);
}

// Turns a region into rectangles, four numbers each, in picture units. A size word below 10 is
// raised to 10, the bytes of the size and bounds alone. When the data runs past the end the list
// is empty and size still holds the claimed length, which Run's bounds check then rejects.
std::vector<double> PictPlayer::Region(size_t at, size_t *size) {
    // Its size, its bounds, then (for a region that is no rectangle) each row where the
    // region changes: the row, the columns where it turns on or off, and an end mark.
    std::vector<double> rects;
    const uint16_t n = v_.BE16(at);
    *size = n < 10 ? 10 : n;
    if (!v_.Has(at, *size)) return rects;
    const Rect b{static_cast<double>(static_cast<int16_t>(v_.BE16(at + 2))), static_cast<double>(static_cast<int16_t>(v_.BE16(at + 4))),
                 static_cast<double>(static_cast<int16_t>(v_.BE16(at + 6))), static_cast<double>(static_cast<int16_t>(v_.BE16(at + 8)))};
    if (n <= 10) {
        rects = {b.left, b.top, b.right, b.bottom};
        return rects;
    }
    // The columns where the current rows switch between outside and inside, kept sorted so that
    // each two neighbours enclose one span. For an L shape, row 0 lists 0 and 20; row 10 lists 10
    // and 20, which adds 10 and removes 20, leaving 0 and 10; row 20 lists 0 and 10 and empties
    // the list. The result is 0, 0, 20, 10 and 0, 10, 10, 20.
    std::vector<int> active;
    double prevY = b.top;
    size_t p = at + 10;
    const size_t end = at + n;
    while (p + 2 <= end) {
        const int y = static_cast<int16_t>(v_.BE16(p));
        p += 2;
        if (y == 0x7FFF) break;
        // The spans still describe the rows above y, so they must be written out before this row's
        // columns change them. At the first row there are none yet.
        for (size_t k = 0; k + 1 < active.size(); k += 2)
            rects.insert(rects.end(), {static_cast<double>(active[k]), prevY, static_cast<double>(active[k + 1]), static_cast<double>(y)});
        prevY = y;
        while (p + 2 <= end) {
            const int x = static_cast<int16_t>(v_.BE16(p));
            p += 2;
            if (x == 0x7FFF) break;
            // A column is a toggle: listed again it goes away, otherwise it goes in at its sorted
            // place.
            auto it = std::lower_bound(active.begin(), active.end(), x);
            if (it != active.end() && *it == x) active.erase(it);
            else active.insert(it, x);
        }
        // Bounds the memory a small but dense region can ask for: about 100000 rectangles, tested
        // after each row.
        if (rects.size() > 4 * 100000) break;
    }
    return rects;
}

// Takes the opcode apart, reads the shape's data or recalls the last one, builds the path in
// picture units and hands it to Paint. 0x38 splits into kRectOps, the "same" bit and kFrame: the
// outline of the last rectangle, with no data of its own.
void PictPlayer::Shape(uint16_t op, size_t at, size_t *size) {
    const Verb verb = static_cast<Verb>(op & 7);
    const bool same = (op & 8) != 0;
    const uint16_t kind = op & 0xF0;
    *size = 0;
    if (verb > kFill) {
        // The reserved opcodes of each family hold the same data as their neighbours.
        *size = same ? 0 : kind == kArcOps ? 12 : kind == kPolyOps || kind == kRgnOps ? v_.BE16(at) : 8;
        return;
    }
    cairo_new_path(cr_);
    UsePicture();
    const double hw = verb == kFrame ? pnW_ / 2 : 0, hh = verb == kFrame ? pnH_ / 2 : 0;
    switch (kind) {
    case kRectOps: case kRRectOps: case kOvalOps: case kArcOps: {
        // The family's place after kRectOps: for an oval, 0x50 less 0x30 is 0x20, which gives slot
        // 2.
        const int slot = (kind - kRectOps) >> 4;
        Rect r = last_[slot];
        if (!same) r = last_[slot] = ReadRect(View{v_.p, v_.n}, at), *size = 8;
        // The pen hangs below and right of its position: a frame lies inside the shape.
        const double l = std::min(r.left, r.right) + hw, t = std::min(r.top, r.bottom) + hh;
        // A frame's path is drawn in by half a pen on each side. With a 2 by 2 pen and a rectangle
        // from 0 to 10, the path runs from 1 to 9, and the stroke of width 2 covers 0 to 10
        // exactly. The other verbs have no inset.
        const double w = std::fabs(r.right - r.left) - 2 * hw, h = std::fabs(r.bottom - r.top) - 2 * hh;
        if (w <= 0 || h <= 0 || !Spend(8)) break;
        if (kind == kRectOps) {
            cairo_rectangle(cr_, l, t, w, h);
        } else if (kind == kRRectOps && ovW_ > 0 && ovH_ > 0) {
            // The radii stop at half of each side, so corners cannot overlap: an oval 40 wide on a
            // rectangle 30 wide rounds with 15, not 20.
            const double rx = std::min(ovW_ / 2, w / 2), ry = std::min(ovH_ / 2, h / 2);
            cairo_save(cr_);
            cairo_new_sub_path(cr_);
            // Adds a quarter of an ellipse as a unit circle under a scaled matrix, which is undone
            // at once so that the pen is not stretched too. cairo_arc joins each quarter to the
            // last point with a line, so calling the corners clockwise from the top right also
            // draws the straight sides.
            auto corner = [&](double cx, double cy, double a) {
                cairo_save(cr_);
                cairo_translate(cr_, cx, cy);
                cairo_scale(cr_, rx, ry);
                cairo_arc(cr_, 0, 0, 1, a, a + M_PI / 2);
                cairo_restore(cr_);
            };
            corner(l + w - rx, t + ry, -M_PI / 2);
            corner(l + w - rx, t + h - ry, 0);
            corner(l + rx, t + h - ry, M_PI / 2);
            corner(l + rx, t + ry, M_PI);
            cairo_close_path(cr_);
            cairo_restore(cr_);
        } else if (kind == kRRectOps) {
            cairo_rectangle(cr_, l, t, w, h);
        } else {
            // Ovals, and arcs: angles clockwise from twelve o'clock, through the rectangle's
            // corners at 45 degrees.
            double a0 = 0, sweep = 360;
            if (kind == kArcOps) {
                // The two angles follow the rectangle, or stand alone when the opcode reuses the
                // last one.
                const size_t angles = same ? at : at + 8;
                a0 = static_cast<int16_t>(v_.BE16(angles));
                sweep = static_cast<int16_t>(v_.BE16(angles + 2));
                *size = same ? 4 : 12;
            }
            cairo_save(cr_);
            cairo_translate(cr_, l + w / 2, t + h / 2);
            cairo_scale(cr_, w / 2, h / 2);
            // Cairo counts from three o'clock, clockwise where y grows downwards, so 90 degrees
            // are taken off: a start angle of 90 becomes 0. The scaling above squeezes the circle
            // to the rectangle, which carries 45 degrees to its corner.
            const double s0 = (a0 - 90) * M_PI / 180, s1 = (a0 + sweep - 90) * M_PI / 180;
            // Starting at the centre makes a painted arc a wedge; a framed arc is only the curve,
            // left open.
            if (kind == kArcOps && verb != kFrame) cairo_move_to(cr_, 0, 0);
            if (kind == kOvalOps) cairo_new_sub_path(cr_);
            // cairo_arc would raise an end angle below the start by full turns, so a negative
            // sweep needs the call that runs the other way.
            if (sweep >= 0) cairo_arc(cr_, 0, 0, 1, s0, s1);
            else cairo_arc_negative(cr_, 0, 0, 1, s0, s1);
            if (kind == kOvalOps || (kind == kArcOps && verb != kFrame)) cairo_close_path(cr_);
            // Undone before Paint; otherwise the stroke's width would be multiplied by half the
            // oval's sides.
            cairo_restore(cr_);
        }
        Paint(verb);
        break;
    }
    case kPolyOps: {
        if (!same) {
            const uint16_t n = v_.BE16(at);
            *size = n;
            // The size word counts itself and the 8 bytes of bounds, so 10 is the least that can
            // hold a polygon. For a smaller value, size still covers at least the word just read.
            if (n < 10 || !v_.Has(at, n)) {
                *size = n < 2 ? 2 : n;
                break;
            }
            lastPoly_.clear();
            // Points start after the bounds, each as y then x. A size of 22 holds three points,
            // from 10 to 22.
            for (size_t p = at + 10; p + 4 <= at + n; p += 4)
                lastPoly_.insert(lastPoly_.end(), {static_cast<double>(static_cast<int16_t>(v_.BE16(p + 2))),
                                                   static_cast<double>(static_cast<int16_t>(v_.BE16(p)))});
        }
        if (lastPoly_.size() < 4 || !Spend(lastPoly_.size() / 2)) break;
        for (size_t i = 0; i + 1 < lastPoly_.size(); i += 2) {
            // The pen hangs below and right of each point, so a framed polygon's line runs through
            // the middle of the pen.
            const double x = lastPoly_[i] + hw, y = lastPoly_[i + 1] + hh;
            if (i == 0) cairo_move_to(cr_, x, y);
            else cairo_line_to(cr_, x, y);
        }
        // A framed polygon is drawn just as its points are listed, with no added line back to the
        // first.
        if (verb != kFrame) cairo_close_path(cr_);
        Paint(verb);
        break;
    }
    case kRgnOps: {
        if (!same) lastRgn_ = Region(at, size);
        // The charge is four for each rectangle, one for each number.
        if (!Spend(lastRgn_.size())) break;
        for (size_t i = 0; i + 3 < lastRgn_.size(); i += 4)
            cairo_rectangle(cr_, lastRgn_[i], lastRgn_[i + 1], lastRgn_[i + 2] - lastRgn_[i], lastRgn_[i + 3] - lastRgn_[i + 1]);
        if (verb == kFrame) cairo_set_line_width(cr_, 1);
        Paint(verb);
        break;
    }
    default: break;
    }
}

// Draws one string with its baseline starting at the text position, converted from Mac Roman to
// UTF-8. The text position is left as it was, so the next relative text opcode counts from the
// start of this string, not its end.
void PictPlayer::Text(const std::string &bytes) {
    if (!draw_ || bytes.empty() || !Spend(bytes.size())) return;
    std::string utf8;
    for (unsigned char c : bytes) {
        uint32_t u = c < 0x80 ? c : kMacRoman[c - 0x80];
        // Control characters become spaces. A line break would move the rest of the string to a
        // second layout line, and only the first is drawn below.
        if (u < 0x20) u = ' ';
        // The table holds 16-bit values, so three bytes are enough. Byte 0x80 maps to 0xC4, which
        // is written as 0xC3 0x84.
        if (u < 0x80) utf8 += static_cast<char>(u);
        else if (u < 0x800) utf8 += static_cast<char>(0xC0 | (u >> 6)), utf8 += static_cast<char>(0x80 | (u & 0x3F));
        else utf8 += static_cast<char>(0xE0 | (u >> 12)), utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F)), utf8 += static_cast<char>(0x80 | (u & 0x3F));
    }
    std::string family;
    auto named = fontNames_.find(font_);
    if (named != fontNames_.end()) family = named->second;
    else {
        switch (font_) {
        case 2: case 20: family = "Times"; break;
        case 4: case 22: family = "Courier"; break;
        case 23: family = "Symbol"; break;
        default: family = "Helvetica"; break;
        }
    }
    // Pango reads a comma in a family name as the start of another family.
    std::replace(family.begin(), family.end(), ',', ' ');
    cairo_save(cr_);
    UsePicture();
    // A size of 0 stands for the default of 12.
    const double size = std::clamp(txSize_ == 0 ? 12.0 : txSize_, 1.0, 2000.0);
    cairo_translate(cr_, txX_, txY_);
    // The text is laid out at 64 units and the matrix scaled to the wanted size, 12 giving 0.1875,
    // so its proportions do not depend on the size.
    const double k = size / 64;
    cairo_scale(cr_, k, k);
    // Made for the first string and kept for the later ones; the destructor releases it. Hinting
    // is off so that advances are not rounded to whole pixels at the layout size.
    if (pango_ == nullptr) {
        PangoContext *ctx = pango_cairo_create_context(cr_);
        cairo_font_options_t *fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(ctx, fo);
        cairo_font_options_destroy(fo);
        pango_ = ctx;
    }
    auto *ctx = static_cast<PangoContext *>(pango_);
    // The kept context still has the matrix of the string before, so it must be brought up to date
    // after the scaling and before the layout is made.
    pango_cairo_update_context(cr_, ctx);
    PangoFontDescription *d = pango_font_description_new();
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_weight(d, (face_ & kBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, (face_ & kItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in layout units and not in points, so the screen resolution does not
    // enter into it.
    pango_font_description_set_absolute_size(d, 64.0 * PANGO_SCALE);
    PangoLayout *layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    if (face_ & kUnderline) {
        PangoAttrList *attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // The line belongs to the layout, which is therefore released only after the drawing.
    PangoLayoutLine *line = pango_layout_get_line_readonly(layout, 0);
    if (line != nullptr) {
        SetColour(fg_);
        cairo_move_to(cr_, 0, 0);
        {
            [[maybe_unused]] RenderLeaksIgnored ignored; // Pango keeps what it drew boxes with
            pango_cairo_show_layout_line(cr_, line);
        }
    }
    g_object_unref(layout);
    pango_font_description_free(d);
    // A path is not part of what cairo_restore brings back, so the current point has to be cleared
    // by hand.
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

// Finds how many bytes the rows take without unpacking them; 0 means they do not fit. The
// condition for unpacked rows must agree with plain in Pixels, or the two would read the same
// bytes differently.
size_t PictPlayer::PixDataSize(size_t at, uint32_t rowBytes, int rows, bool packed, int packType, int pixelSize) {
    if (!packed || rowBytes < 8 || packType == 1 || (pixelSize == 32 && packType == 2)) {
        // Pack type 2 leaves out the pad byte of each 32-bit pixel: rows of 400 bytes are stored
        // in 300.
        const uint32_t stride = pixelSize == 32 && packType == 2 ? rowBytes * 3 / 4 : rowBytes;
        const uint64_t n = static_cast<uint64_t>(stride) * rows;
        return v_.Has(at, n) ? static_cast<size_t>(n) : 0;
    }
    size_t p = at;
    for (int y = 0; y < rows; ++y) {
        // Each packed row starts with its length, in two bytes when the unpacked row is over 250
        // bytes and in one otherwise.
        const size_t count = rowBytes > 250 ? v_.BE16(p) : v_.U8(p);
        p += rowBytes > 250 ? 2 : 1;
        if (!v_.Has(p, count)) return 0;
        p += count;
    }
    return p - at;
}

// Only the length is wanted here, since a pixel pattern is drawn as the flat shade of the 8-byte
// plain pattern that follows its type.
size_t PictPlayer::PixPatSize(size_t at) {
    const uint16_t type = v_.BE16(at);
    // Type 2 has a colour of 6 bytes in place of a pixel map, 16 bytes in all.
    if (type != 1) return v_.Has(at, 2 + 8 + 6) ? 2 + 8 + (type == 2 ? 6 : 0) : 0;
    // A pixel pattern: its pixel map, colour table and pixels.
    const size_t pm = at + 10;
    const uint32_t rowBytes = v_.BE16(pm) & 0x3FFF;
    const int rows = static_cast<int16_t>(v_.BE16(pm + 6)) - static_cast<int16_t>(v_.BE16(pm + 2));
    const int pixelSize = v_.BE16(pm + 28);
    const size_t table = pm + 46;
    const size_t entries = static_cast<size_t>(v_.BE16(table + 6)) + 1;
    // The pixel map takes 46 bytes, the colour table's header 8 and each entry 8. The stored count
    // is one less than the number of entries, so 15 means 16 entries, or 128 bytes.
    const size_t data = table + 8 + entries * 8;
    if (rows < 0 || !v_.Has(data, 0)) return 0;
    const size_t n = PixDataSize(data, rowBytes, rows, true, 0, pixelSize);
    if (n == 0 && rows > 0) return 0;
    return data + n - at;
}

// Reads the headers and measures the rows in both passes, so that used is known, and only when
// drawing unpacks them into a Cairo image. The rows are then read straight from the bytes, relying
// on the measurement that they fit.
bool PictPlayer::Pixels(uint16_t op, size_t at, size_t end, size_t *used) {
    // [base address], the bitmap or pixel map, [colour table], source and destination,
    // mode, [mask region], then the rows.
    (void)end;
    size_t p = at;
    const bool direct = op == kDirectBitsRect || op == kDirectBitsRgn;
    if (direct) p += 4;
    const uint16_t rb = v_.BE16(p);
    // The top bit tells a pixel map from a 1-bit bitmap and the low 14 bits are the bytes in a
    // row: 0x8010 is a pixel map with rows of 16 bytes.
    const bool pixmap = (rb & 0x8000) != 0;
    const uint32_t rowBytes = rb & 0x3FFF;
    const Rect bounds = ReadRect(View{v_.p, v_.n}, p + 2);
    int pixelSize = 1, packType = 0, cmpCount = 1;
    // With 256 entries, an index of up to 8 bits is always inside the table; colours the picture
    // does not define stay black, except index 0, which starts white.
    std::vector<Rgb> table(256, Rgb{});
    table[0] = Rgb{1, 1, 1};
    p += 10;
    if (pixmap) {
        packType = v_.BE16(p + 2);
        pixelSize = v_.BE16(p + 18);
        cmpCount = v_.BE16(p + 20);
        p += 36;
        if (!direct) {
            const uint16_t flags = v_.BE16(p + 4);
            const size_t entries = static_cast<size_t>(v_.BE16(p + 6)) + 1;
            if (!v_.Has(p + 8, entries * 8)) return false;
            for (size_t i = 0; i < entries; ++i) {
                const size_t e = p + 8 + i * 8;
                // With the top flag bit set the entries are numbered by their order; otherwise
                // each carries its own index. An index above 255 is ignored.
                const size_t index = (flags & 0x8000) != 0 ? i : v_.BE16(e);
                if (index < 256) table[index] = Rgb{v_.BE16(e + 2) / 65535.0, v_.BE16(e + 4) / 65535.0, v_.BE16(e + 6) / 65535.0};
            }
            p += 8 + entries * 8;
        }
    } else {
        // A bitmap without colours takes the current ones: a 0 bit shows the background and a 1
        // bit the foreground.
        table[0] = bk_;
        table[1] = fg_;
    }
    const Rect src = ReadRect(View{v_.p, v_.n}, p), dst = ReadRect(View{v_.p, v_.n}, p + 8);
    const uint16_t mode = v_.BE16(p + 16);
    p += 18;
    if (op == kBitsRgn || op == kPackBitsRgn || op == kDirectBitsRgn) {
        // The mask region's size counts its own two bytes, so adding it lands on the first row.
        const uint16_t n = v_.BE16(p);
        if (n < 10) return false;
        p += n;
    }
    const int w = static_cast<int>(bounds.right - bounds.left), h = static_cast<int>(bounds.bottom - bounds.top);
    // One test covers the fields read so far, since a read past the end left its mark on the view.
    // The limit on the sides also keeps the products below in range.
    if (v_.shortRead || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    if (pixelSize != 1 && pixelSize != 2 && pixelSize != 4 && pixelSize != 8 && pixelSize != 16 && pixelSize != 32) return false;
    // A row must hold enough bits for the width: 100 pixels of 8 bits need at least 100 bytes.
    // This also keeps the unpacking loop inside the row buffer.
    if (static_cast<uint64_t>(w) * pixelSize > static_cast<uint64_t>(rowBytes) * 8 && rowBytes != 0) return false;
    const bool packed = op != kBitsRect && op != kBitsRgn;
    const size_t n = PixDataSize(p, rowBytes, h, packed, packType, pixelSize);
    if (n == 0) return false;
    *used = p + n - at;
    // From here on a bitmap that cannot be shown is skipped, not reported as damage, because its
    // length is already known.
    if (!draw_) return true;
    if (static_cast<uint64_t>(w) * h > budget_) return true;
    budget_ -= static_cast<uint64_t>(w) * h;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return true;
    }
    cairo_surface_flush(s);
    unsigned char *out = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes) + 256);
    const bool plain = !packed || rowBytes < 8 || packType == 1 || (pixelSize == 32 && packType == 2);
    const bool transparentWhite = mode == 1 || mode == 36; // srcOr, transparent
    size_t q = p;
    for (int y = 0; y < h; ++y) {
        // A packed row may unpack to fewer bytes than it should; the rest then reads as zero, not
        // as the row before.
        std::fill(row.begin(), row.end(), 0);
        if (plain) {
            const size_t len = pixelSize == 32 && packType == 2 ? rowBytes * 3 / 4 : rowBytes;
            std::memcpy(row.data(), v_.p + q, std::min<size_t>(len, row.size()));
            if (pixelSize == 32 && packType == 2) {
                // Three components a pixel, without the pad byte: spread to the planar layout.
                std::vector<uint8_t> planar(row.size(), 0);
                for (int x = 0; x < w && 3 * x + 2 < static_cast<int>(len); ++x)
                    planar[x] = row[3 * x], planar[w + x] = row[3 * x + 1], planar[2 * w + x] = row[3 * x + 2];
                row.swap(planar);
                cmpCount = 3;
                packType = 4;
            }
            q += len;
        } else {
            const size_t count = rowBytes > 250 ? v_.BE16(q) : v_.U8(q);
            q += rowBytes > 250 ? 2 : 1;
            const size_t stop = q + count;
            size_t o = 0;
            // Pack type 3 repeats and copies whole 16-bit pixels, so its counts are in units of
            // two bytes.
            const size_t unit = pixelSize == 16 && packType == 3 ? 2 : 1;
            while (q < stop) {
                // PackBits: a flag of 0 or more copies that many units plus one, a negative one
                // repeats the next unit 1 - flag times, and -128 does nothing. 0xFE 0xAA is -2 and
                // gives 0xAA three times; 0x02 copies the next three units.
                const int8_t flag = static_cast<int8_t>(v_.p[q++]);
                if (flag >= 0) {
                    const size_t len = (static_cast<size_t>(flag) + 1) * unit;
                    for (size_t k = 0; k < len && q < stop; ++k, ++q)
                        if (o < row.size()) row[o++] = v_.p[q];
                } else if (flag != -128) {
                    const size_t times = static_cast<size_t>(1 - flag);
                    if (q + unit > stop) break;
                    for (size_t t = 0; t < times; ++t)
                        for (size_t k = 0; k < unit; ++k)
                            if (o < row.size()) row[o++] = v_.p[q + k];
                    q += unit;
                }
            }
            // The next row starts where the stored length says, wherever the unpacking stopped.
            q = stop;
        }
        auto *px = reinterpret_cast<uint32_t *>(out + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            double r, g, b;
            if (pixelSize <= 8) {
                const int per = 8 / pixelSize;
                const uint8_t byte = row[static_cast<size_t>(x / per)];
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is in byte 1 with
                // a shift of 8 - 4 * 2 = 0, the low half.
                const int shift = 8 - pixelSize * (x % per + 1);
                const Rgb &c = table[(byte >> shift) & ((1 << pixelSize) - 1)];
                r = c.r, g = c.g, b = c.b;
            } else if (pixelSize == 16) {
                // Five bits for each component below an unused top bit: 0x7C00 is full red.
                const uint16_t v = static_cast<uint16_t>((row[2 * x] << 8) | row[2 * x + 1]);
                r = ((v >> 10) & 31) / 31.0, g = ((v >> 5) & 31) / 31.0, b = (v & 31) / 31.0;
            } else if (packType == 4 || (packed && !plain)) {
                // Planar: each component's row in turn (alpha first when there are four).
                const int off = cmpCount >= 4 ? w : 0;
                r = row[off + x] / 255.0, g = row[off + w + x] / 255.0, b = row[off + 2 * w + x] / 255.0;
            } else {
                r = row[4 * x + 1] / 255.0, g = row[4 * x + 2] / 255.0, b = row[4 * x + 3] / 255.0;
            }
            const bool clear = transparentWhite && r > 0.99 && g > 0.99 && b > 0.99;
            // Cairo wants colours multiplied by alpha; a pixel here is either fully opaque or zero
            // throughout, so no multiplication is needed.
            px[x] = clear ? 0 : 0xFF000000u | (static_cast<uint32_t>(r * 255 + 0.5) << 16) |
                                    (static_cast<uint32_t>(g * 255 + 0.5) << 8) | static_cast<uint32_t>(b * 255 + 0.5);
        }
    }
    cairo_surface_mark_dirty(s);
    // The scale below divides by the source's sides, so a source or destination without area draws
    // nothing.
    if (Valid(src) && Valid(dst)) {
        cairo_save(cr_);
        UsePicture();
        cairo_rectangle(cr_, dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top);
        cairo_clip(cr_);
        // Maps the source part onto the destination, with the clip hiding the rest of the image.
        // For bounds from 0 to 100, a source from 50 to 100 and a destination from 0 to 200, the
        // scale is 4 and the shift -50: pixel 50 lands at 0 and the right edge at 200.
        cairo_translate(cr_, dst.left, dst.top);
        cairo_scale(cr_, (dst.right - dst.left) / (src.right - src.left), (dst.bottom - dst.top) / (src.bottom - src.top));
        cairo_translate(cr_, bounds.left - src.left, bounds.top - src.top);
        cairo_set_source_surface(cr_, s, 0, 0);
        // Without this, smoothing at the image's edge would mix in transparent pixels and fade the
        // border.
        cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
        double ux = 1, uy = 0;
        cairo_user_to_device_distance(cr_, &ux, &uy);
        // Once a pixel covers more than two device pixels, its edges are kept sharp instead of
        // blurred.
        if (std::hypot(ux, uy) > 2) cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    cairo_surface_destroy(s);
    return true;
}

bool PictPlayer::Jpeg(size_t at, size_t len) {
    // QuickTime's compressed picture: its matrix, matte and mask, then an image description
    // and the JPEG data, which starts at the description's end.
    if (!draw_) return true;
    if (len < 68 + 8) return false;
    const size_t matte = v_.U32(at + 38) != 0 ? 0 : 0;
    (void)matte;
    const Rect src = ReadRect(View{v_.p, v_.n}, at + 52);
    // The matrix is nine 32-bit values after a 2-byte version, read here as 16.16 fixed point:
    // 0x00010000 is 1. The third value of each row is not used, hence the indices 0, 1, 3, 4, 6
    // and 7 below.
    auto fixed = [&](size_t o) { return static_cast<int32_t>(v_.BE32(at + 2 + 4 * o)) / 65536.0; };
    const uint32_t matteSize = v_.BE32(at + 38), maskSize = v_.BE32(at + 64);
    size_t desc = at + 68 + static_cast<size_t>(matteSize) + static_cast<size_t>(maskSize);
    if (desc + 86 > at + len || matteSize > len || maskSize > len) return false;
    const uint32_t descSize = v_.BE32(desc);
    if (v_.BE32(desc + 4) != 0x6A706567u) return true; // not 'jpeg': left out
    const uint32_t dataSize = v_.BE32(desc + 44);
    const size_t data = desc + descSize;
    if (descSize < 86 || data > at + len) return false;
    // A data size of zero, or one beyond the record, is replaced by the bytes left in the record.
    const size_t n = std::min<size_t>(dataSize != 0 ? dataSize : at + len - data, at + len - data);
    cairo_surface_t *img = CompressedImageSurface(v_.p + data, n, &budget_);
    if (img == nullptr) return true;
    const double iw = cairo_image_surface_get_width(img), ih = cairo_image_surface_get_height(img);
    cairo_save(cr_);
    UsePicture();
    cairo_matrix_t m;
    cairo_matrix_init(&m, fixed(0), fixed(1), fixed(3), fixed(4), fixed(6), fixed(7));
    // A matrix that cannot be inverted would put the context into an error state, and Cairo would
    // then draw nothing more; such a matrix is left out.
    if (std::isfinite(m.xx) && m.xx * m.yy - m.xy * m.yx != 0) cairo_transform(cr_, &m);
    if (Valid(src)) {
        cairo_translate(cr_, src.left, src.top);
        cairo_scale(cr_, (src.right - src.left) / iw, (src.bottom - src.top) / ih);
    }
    cairo_set_source_surface(cr_, img, 0, 0);
    cairo_paint(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(img);
    return true;
}

// Each case reads its data at d and sets size to its length; the test after the switch checks that
// length before the loop moves on. A case may therefore read fields early, since a field past the
// end reads as zero and is caught there. Bytes that end without an end opcode still count as a
// whole picture.
bool PictPlayer::Run(bool draw, uint32_t *records, uint64_t *points) {
    draw_ = draw;
    size_t at = pic_.first;
    const bool v2 = pic_.v2;
    *records = 0;
    bool fits = true;
    while (at < v_.n) {
        // Both places a version 2 picture can start are even, so testing the offset in the whole
        // data is the same as testing it in the picture.
        if (v2 && (at & 1)) ++at; // version 2 opcodes start on even bytes
        if (!v_.Has(at, v2 ? 2 : 1)) break;
        const uint16_t op = v2 ? v_.BE16(at) : v_.U8(at);
        at += v2 ? 2 : 1;
        if (op == kEndPic) break;
        // The limits stop only the drawing pass; the counting walk goes on to the end so that
        // PictCheck gets the full numbers.
        if (draw && *records >= limits_.records) break;
        ++*records;
        if (draw && points_ > limits_.points) break;
        size_t size = 0;
        const size_t d = at;
        switch (op) {
        case kNop: case kHiliteMode: case kDefHilite: break;
        case kClip: {
            std::vector<double> rects = Region(d, &size);
            if (!draw_) break;
            // Cairo can only narrow a clip, so the player's own save is undone to drop the old
            // region, then made again at once to keep the destructor's restore paired. The
            // caller's clip to the unit square lies outside that save and stays.
            cairo_restore(cr_);
            cairo_save(cr_);
            UsePicture();
            cairo_new_path(cr_);
            for (size_t i = 0; i + 3 < rects.size(); i += 4)
                cairo_rectangle(cr_, rects[i], rects[i + 1], rects[i + 2] - rects[i], rects[i + 3] - rects[i + 1]);
            if (!rects.empty()) cairo_clip(cr_);
            cairo_new_path(cr_);
            break;
        }
        case kBkPat: bkShade_ = Shade(v_, d); size = 8; break;
        case kTxFont: font_ = v_.BE16(d); size = 2; break;
        case kTxFace: face_ = v_.U8(d); size = 1; break;
        case kTxMode: case kPnLocHFrac: case kChExtra: size = 2; break;
        case kSpExtra: size = 4; break;
        // Sizes are stored height first, while the origin opcode below has its horizontal part
        // first.
        case kPnSize: pnH_ = static_cast<int16_t>(v_.BE16(d)), pnW_ = static_cast<int16_t>(v_.BE16(d + 2)); size = 4; break;
        case kPnMode: pnMode_ = v_.BE16(d); size = 2; break;
        case kPnPat: penShade_ = Shade(v_, d); size = 8; break;
        case kFillPat: fillShade_ = Shade(v_, d); size = 8; break;
        case kOvSize: ovH_ = static_cast<int16_t>(v_.BE16(d)), ovW_ = static_cast<int16_t>(v_.BE16(d + 2)); size = 4; break;
        case kOrigin: originX_ += static_cast<int16_t>(v_.BE16(d)), originY_ += static_cast<int16_t>(v_.BE16(d + 2)); size = 4; break;
        case kTxSize: txSize_ = v_.BE16(d); size = 2; break;
        case kFgColor: fg_ = OldColour(v_.BE32(d)); size = 4; break;
        case kBkColor: bk_ = OldColour(v_.BE32(d)); size = 4; break;
        case kTxRatio: size = 8; break;
        // The version opcode met again among the others; only its data is stepped over.
        case kVersion: size = v2 ? 2 : 1; break;
        case kBkPixPat: case kPnPixPat: case kFillPixPat: {
            size = PixPatSize(d);
            if (size == 0) fits = false;
            // A pixel pattern's colour is its plain pattern's share of foreground.
            else if (v_.BE16(d) == 2 || v_.BE16(d) == 1) {
                const double shade = Shade(v_, d + 2);
                if (op == kPnPixPat) penShade_ = shade;
                else if (op == kFillPixPat) fillShade_ = shade;
                else bkShade_ = shade;
            }
            break;
        }
        case kRgbFgCol: case kRgbBkCol: {
            const Rgb c{v_.BE16(d) / 65535.0, v_.BE16(d + 2) / 65535.0, v_.BE16(d + 4) / 65535.0};
            (op == kRgbFgCol ? fg_ : bk_) = c;
            size = 6;
            break;
        }
        case kHiliteColor: case kOpColor: size = 6; break;
        case kLine: case kLineFrom: case kShortLine: case kShortLineFrom: {
            double x0 = penX_, y0 = penY_, x1, y1;
            if (op == kLine || op == kShortLine) {
                y0 = static_cast<int16_t>(v_.BE16(d)), x0 = static_cast<int16_t>(v_.BE16(d + 2));
            }
            const size_t rest = op == kLine || op == kShortLine ? d + 4 : d;
            if (op == kLine || op == kLineFrom) {
                y1 = static_cast<int16_t>(v_.BE16(rest)), x1 = static_cast<int16_t>(v_.BE16(rest + 2));
                size = op == kLine ? 8 : 4;
            } else {
                // The short forms give the end as signed bytes from the start, x first: from (100,
                // 50), the bytes 0x0A 0xFB lead to (110, 45).
                x1 = x0 + static_cast<int8_t>(v_.U8(rest)), y1 = y0 + static_cast<int8_t>(v_.U8(rest + 1));
                size = op == kShortLine ? 6 : 2;
            }
            // Moved before the tests below, so a line that is not drawn still leaves the pen where
            // the next one has to start.
            penX_ = x1, penY_ = y1;
            if (!Spend(2) || pnW_ <= 0 || pnH_ <= 0) break;
            cairo_new_path(cr_);
            UsePicture();
            cairo_move_to(cr_, x0 + pnW_ / 2, y0 + pnH_ / 2);
            cairo_line_to(cr_, x1 + pnW_ / 2, y1 + pnH_ / 2);
            Paint(kFrame);
            break;
        }
        case kLongText: case kDhText: case kDvText: case kDhDvText: {
            size_t p = d;
            // The long form sets the text position; the others add unsigned bytes to it, so they
            // move only right and down.
            if (op == kLongText) txY_ = static_cast<int16_t>(v_.BE16(p)), txX_ = static_cast<int16_t>(v_.BE16(p + 2)), p += 4;
            else if (op == kDhText) txX_ += v_.U8(p), p += 1;
            else if (op == kDvText) txY_ += v_.U8(p), p += 1;
            else txX_ += v_.U8(p), txY_ += v_.U8(p + 1), p += 2;
            const size_t count = v_.U8(p);
            // Checked before the string is built from the raw bytes, which the test after the
            // switch would do too late.
            if (!v_.Has(p + 1, count)) {
                fits = false;
                break;
            }
            Text(std::string(reinterpret_cast<const char *>(v_.p + p + 1), count));
            size = p + 1 + count - d;
            break;
        }
        case kFontName: {
            const size_t len = v_.BE16(d);
            size = 2 + len;
            // A record that does not fit leaves with size already set, so the test after the
            // switch rejects it; one too short for a name is just stepped over.
            if (!v_.Has(d, size) || len < 3) break;
            // The data holds the font number (2), the name's length (1) and the name, so a name
            // can have at most len - 3 bytes.
            const size_t nameLen = std::min<size_t>(v_.U8(d + 4), len - 3);
            fontNames_[v_.BE16(d + 2)] = std::string(reinterpret_cast<const char *>(v_.p + d + 5), nameLen);
            break;
        }
        case kBitsRect: case kBitsRgn: case kPackBitsRect: case kPackBitsRgn:
        case kDirectBitsRect: case kDirectBitsRgn:
            if (!Pixels(op, d, v_.n, &size)) fits = false;
            break;
        case kShortComment: size = 2; break;
        case kLongComment: size = 4 + static_cast<size_t>(v_.BE16(d + 2)); break;
        case kHeaderOp: size = 24; break;
        default:
            if (op >= kRectOps && op < kBitsRect) {
                Shape(op, d, &size);
            } else if (op == 0x17 || op == 0x18 || op == 0x19 || (op >= 0x3D && op <= 0x3F) ||
                       (op >= 0x4D && op <= 0x4F) || (op >= 0x5D && op <= 0x5F) || (op >= 0x7D && op <= 0x7F) ||
                       (op >= 0x8D && op <= 0x8F) || (op >= 0xB0 && op <= 0xCF) || (op >= 0x8000 && op <= 0x80FF)) {
                size = 0;
            } else if ((op >= 0x24 && op <= 0x27) || (op >= 0x2D && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
                       (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF)) {
                // These opcodes store the length of their data in a leading 16-bit word, so they
                // can be passed over without being understood.
                size = 2 + static_cast<size_t>(v_.BE16(d));
            } else if ((op >= 0xD0 && op <= 0xFE) || op >= 0x8100) {
                const size_t len = v_.BE32(d);
                size = 4 + len;
                // Jpeg reads relative to the record, so it is called only once the whole record is
                // known to lie inside the data.
                if (op == kCompressedQuickTime && v_.Has(d + 4, len) && !Jpeg(d + 4, len)) fits = false;
            } else if (op >= 0x0100 && op <= 0x7FFF) {
                // The high byte gives the length in words: 0x0100 has 2 bytes of data and 0x0200
                // has 4.
                size = static_cast<size_t>(op >> 8) * 2;
            } else {
                fits = false; // an opcode of no known size
            }
            break;
        }
        // The one place where damage ends the picture; at moves only past an opcode whose data was
        // wholly there.
        if (!fits || v_.shortRead || !v_.Has(d, size)) {
            fits = false;
            break;
        }
        at = d + size;
    }
    *points = points_;
    return fits;
}

} // namespace

bool PictCheck(View v, const MetafileLimits &limits, MetafileScan *scan) {
    Picture pic;
    if (!ReadHeader(v, &pic)) {
        scan->error = "the bytes are no QuickDraw picture (no frame and version at its start)";
        return false;
    }
    scan->width = pic.widthPoints, scan->height = pic.heightPoints;
    // The player needs a context even to count, so the walk gets one on a single pixel.
    cairo_surface_t *none = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(none);
    uint32_t records = 0;
    uint64_t points = 0;
    bool fits;
    {
        // The scope ends the player before the context is destroyed, because its destructor still
        // calls cairo_restore on it.
        PictPlayer walk(v, pic, limits, cr);
        fits = walk.Run(false, &records, &points);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(none);
    scan->records = records;
    scan->points = points;
    if (records > limits.records || points > limits.points) {
        scan->capped = true;
        scan->warning = "the picture holds " + std::to_string(records) + " opcodes, more than the " +
                        std::to_string(limits.records) + " drawn of a picture; drawn up to there";
    } else if (!fits) {
        // An opcode is counted before its data is read, so a count of 1 here means the very first
        // one failed and there is nothing to draw.
        if (records <= 1) {
            scan->error = "the picture's first opcode is damaged";
            return false;
        }
        scan->warning = "the picture's opcode " + std::to_string(records) +
                        " is damaged or does not fit; drawn up to there";
    }
    return true;
}

bool PictPlay(View v, const MetafileLimits &limits, cairo_t *cr) {
    Picture pic;
    // False would mean that painting stopped at its budget, so bytes that are no picture return
    // true with nothing drawn.
    if (!ReadHeader(v, &pic)) return true;
    PictPlayer player(v, pic, limits, cr);
    uint32_t records = 0;
    uint64_t points = 0;
    // The result is not used: opcodes before a damaged one are already drawn, and PictCheck is
    // where the damage gets its warning.
    player.Run(true, &records, &points);
    return true;
}

} // namespace mf
