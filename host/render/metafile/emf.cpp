// Enhanced metafiles: the header's frame mapped onto the picture's unit square, then every
// record read inside its own bounds and played on the device context. A record too short
// for its fields is left out; one whose size does not fit the picture ends it.
#include <algorithm>
#include <cmath>
#include <memory>

#include "host/render/metafile/emfplus.h"
#include "host/render/metafile/gdi.h"

namespace mf {

namespace {

enum : uint32_t {
    kHeader = 1, kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5,
    kPolylineTo = 6, kPolyPolyline = 7, kPolyPolygon = 8, kSetWindowExt = 9, kSetWindowOrg = 10,
    kSetViewportExt = 11, kSetViewportOrg = 12, kEof = 14, kSetPixel = 15, kSetMapMode = 17,
    kSetBkMode = 18, kSetPolyFillMode = 19, kSetRop2 = 20, kSetTextAlign = 22,
    kSetTextColor = 24, kSetBkColor = 25, kMoveTo = 27, kExcludeClipRect = 29,
    kIntersectClipRect = 30, kScaleViewportExt = 31, kScaleWindowExt = 32, kSaveDc = 33,
    kRestoreDc = 34, kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37,
    kCreatePen = 38, kCreateBrush = 39, kDeleteObject = 40, kAngleArc = 41, kEllipse = 42,
    kRectangle = 43, kRoundRect = 44, kArc = 45, kChord = 46, kPie = 47, kCreatePalette = 49,
    kLineTo = 54, kArcTo = 55, kPolyDraw = 56, kSetArcDirection = 57, kSetMiterLimit = 58,
    kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kStrokeAndFillPath = 63,
    kStrokePath = 64, kSelectClipPath = 67, kAbortPath = 68, kComment = 70, kFillRgn = 71,
    kPaintRgn = 74, kExtSelectClipRgn = 75, kBitBlt = 76, kStretchBlt = 77,
    kSetDiBitsToDevice = 80, kStretchDiBits = 81, kExtCreateFont = 82, kExtTextOutA = 83,
    kExtTextOutW = 84, kPolyBezier16 = 85, kPolygon16 = 86, kPolyline16 = 87,
    kPolyBezierTo16 = 88, kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91,
    kPolyDraw16 = 92, kCreateMonoBrush = 93, kCreateDibPatternBrush = 94, kExtCreatePen = 95,
    kAlphaBlend = 114, kTransparentBlt = 116, kGradientFill = 118,
};
constexpr uint32_t kEmfSignature = 0x464D4520; // " EMF"
constexpr uint32_t kEmfPlusMark = 0x2B464D45;  // "EMF+", the first word of an EMF+ comment
// ReadHeader's last field starts at byte 84 and is four bytes long, so 88 bytes cover all it
// reads.
constexpr size_t kHeaderMin = 88;
// This bit in an object index selects a built-in object in place of a slot of the object table.
constexpr uint32_t kStockObject = 0x80000000u;
// Slot grows the table to whatever index a record names, so this bounds the memory one record can
// claim.
constexpr uint32_t kMaxObjects = 65536;
enum : uint32_t { kMwtIdentity = 1, kMwtLeft = 2, kMwtRight = 3, kMwtSet = 4 };
enum : uint32_t { kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000, kEtoOpaque = 2, kEtoClipped = 4 };
enum : uint32_t { kGradientRectH = 0, kGradientRectV = 1, kGradientTriangle = 2 };
constexpr uint8_t kAcSrcAlpha = 1;

// The picture's rectangle in pixels of the device it was recorded for, that device's resolution,
// and the picture's size in points. ReadHeader fills it for both EmfCheck and EmfPlay.
struct Frame {
    double left = 0, top = 0, width = 0, height = 0; // device pixels
    double devPerMmX = 1, devPerMmY = 1;
    double widthPoints = 0, heightPoints = 0;
};

// On success first is the offset of the record after the header; on failure why says what is wrong
// and the caller must not use the frame.
bool ReadHeader(View v, Frame *f, size_t *first, std::string *why) {
    if (v.n < kHeaderMin || v.U32(0) != kHeader || v.U32(40) != kEmfSignature) {
        *why = "the enhanced metafile's header is damaged";
        return false;
    }
    const uint32_t size = v.U32(4);
    // The header's stated size is where the walk begins, so it must lie inside the data and keep
    // to the four-byte steps of records.
    if (size < kHeaderMin || size > v.n || size % 4 != 0) {
        *why = "the enhanced metafile's header does not fit the picture";
        return false;
    }
    *first = size;
    const double devX = v.S32(72), devY = v.S32(76), mmX = v.S32(80), mmY = v.S32(84);
    // Pixels over millimetres of the recording device: 1920 pixels on 508 mm give about 3.78.
    // Without usable sizes 96 dots per inch is assumed.
    f->devPerMmX = devX > 0 && mmX > 0 ? devX / mmX : 96 / 25.4;
    f->devPerMmY = devY > 0 && mmY > 0 ? devY / mmY : 96 / 25.4;
    const double fl = v.S32(24), ft = v.S32(28), fr = v.S32(32), fb = v.S32(36);
    if (fr > fl && fb > ft) {
        // The frame is in hundredths of a millimetre and includes its right and bottom edges.
        f->left = fl / 100 * f->devPerMmX;
        f->top = ft / 100 * f->devPerMmY;
        f->width = (fr - fl) / 100 * f->devPerMmX;
        f->height = (fb - ft) / 100 * f->devPerMmY;
        // From hundredths of a millimetre through inches to points: 21000 units are 210 mm, about
        // 595.3 points.
        f->widthPoints = (fr - fl) / 100 / 25.4 * 72;
        f->heightPoints = (fb - ft) / 100 / 25.4 * 72;
    } else {
        // Without a usable frame the drawing's bounds stand in. They are already in device pixels,
        // so the resolution is needed only for the size in points.
        const double bl = v.S32(8), bt = v.S32(12), br = v.S32(16), bb = v.S32(20);
        if (!(br > bl && bb > bt)) {
            *why = "the enhanced metafile's frame is empty";
            return false;
        }
        // The bounds include their last pixel, so 0 to 99 is 100 wide.
        f->left = bl, f->top = bt, f->width = br - bl + 1, f->height = bb - bt + 1;
        f->widthPoints = f->width / f->devPerMmX / 25.4 * 72;
        f->heightPoints = f->height / f->devPerMmY / 25.4 * 72;
    }
    return true;
}

// The points a drawing record holds, for the budget measured before playing.
uint64_t PointsOf(View r, uint32_t type) {
    // The counts are taken as the record states them; whether the points really fit is tested
    // later, when the record is played.
    switch (type) {
    case kPolyBezier: case kPolygon: case kPolyline: case kPolyBezierTo: case kPolylineTo:
    case kPolyBezier16: case kPolygon16: case kPolyline16: case kPolyBezierTo16:
    case kPolylineTo16: case kPolyDraw: case kPolyDraw16:
        return r.U32(24);
    case kPolyPolyline: case kPolyPolygon: case kPolyPolyline16: case kPolyPolygon16:
        return r.U32(28);
    // Each character of a text counts as one point.
    case kExtTextOutA: case kExtTextOutW: return r.U32(44);
    default: return 1;
    }
}

// Turns records into calls on a Dc. The player keeps nothing between records: state, object table
// and budgets all live in the Dc, which must outlive it. Record is the way in and the other
// methods decode the larger record kinds.
class EmfPlayer {
public:
    EmfPlayer(Dc &dc) : dc_(dc) {}
    void Record(View r, uint32_t type);

private:
    Dc &dc_;
    std::vector<double> Points(View r, size_t at, uint64_t n, bool small);
    void Poly(View r, uint32_t type);
    void PolyPoly(View r, uint32_t type);
    void Text(View r, bool wide);
    void Bitmap(View r, uint32_t type);
    void Gradient(View r);
    std::vector<double> RegionRects(View r, size_t at, size_t bytes);
    Object *Slot(uint32_t index);
    void Stock(uint32_t which);
    cairo_surface_t *Dib(View r, size_t offInfo, size_t infoAt, size_t offBits, size_t bitsAt,
                         bool keepAlpha = false);
};

// Finds the place for a new object, growing the table as needed: index 9 in an empty table makes
// ten slots. Growing may move the table, so the pointer is good only until the next call.
Object *EmfPlayer::Slot(uint32_t index) {
    if (index >= kMaxObjects) return nullptr;
    if (dc_.objects.size() <= index) dc_.objects.resize(index + 1);
    return &dc_.objects[index];
}

// Builds the built-in object on the spot and selects it, without taking a slot in the table. An
// unknown number leaves the selection as it was.
void EmfPlayer::Stock(uint32_t which) {
    Object o;
    switch (which) {
    case 0: case 1: case 2: case 3: case 4: {
        static constexpr uint32_t kGreys[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
        o.kind = Object::BrushObject;
        o.brush.colour = kGreys[which];
        break;
    }
    // Brush style 1 is the null brush, which fills nothing.
    case 5: o.kind = Object::BrushObject, o.brush.style = 1; break;
    case 6: o.kind = Object::PenObject, o.pen.colour = 0xFFFFFF; break;
    case 7: o.kind = Object::PenObject; break;
    // Pen style 5 is the null pen, which draws no line.
    case 8: o.kind = Object::PenObject, o.pen.style = 5; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        o.kind = Object::FontObject;
        // The fixed-pitch stock fonts become Courier New and the others Arial.
        o.font.face = which == 10 || which == 11 || which == 16 ? "Courier New" : "Arial";
        o.font.height = 12;
        break;
    default: return;
    }
    dc_.Select(o);
}

// Reads n points as x, y pairs. The result is empty when n is 0 or the record cannot hold them
// all, so callers need only test for empty.
std::vector<double> EmfPlayer::Points(View r, size_t at, uint64_t n, bool small) {
    const size_t stride = small ? 4 : 8;
    std::vector<double> xy;
    // Has comes first so that r.n - at cannot wrap, and dividing the room avoids an overflow in n
    // * stride. With 48 bytes and points from 28, five 16-bit points fit.
    if (n == 0 || !r.Has(at, 0) || n > (r.n - at) / stride) return xy;
    xy.reserve(static_cast<size_t>(n) * 2);
    for (uint64_t i = 0; i < n; ++i) {
        const size_t p = at + static_cast<size_t>(i) * stride;
        xy.push_back(small ? r.S16(p) : r.S32(p));
        xy.push_back(small ? r.S16(p + 2) : r.S32(p + 4));
    }
    return xy;
}

void EmfPlayer::Poly(View r, uint32_t type) {
    const bool small = type >= kPolyBezier16;
    const uint32_t n = r.U32(24);
    const std::vector<double> xy = Points(r, 28, n, small);
    if (xy.empty()) return;
    // The 16-bit types run in the same order as the 32-bit ones, so one switch serves both:
    // kPolyline16 becomes 87 - 85 + 2 = 4, kPolyline.
    switch (small ? type - kPolyBezier16 + kPolyBezier : type) {
    // The flag tells the records that carry on from the current position from those that start
    // afresh.
    case kPolyBezier: dc_.Bezier(xy, false); break;
    case kPolygon: dc_.Polygon(xy); break;
    case kPolyline: dc_.Polyline(xy, false); break;
    case kPolyBezierTo: dc_.Bezier(xy, true); break;
    case kPolylineTo: dc_.Polyline(xy, true); break;
    default: break;
    }
}

void EmfPlayer::PolyPoly(View r, uint32_t type) {
    const bool small = type >= kPolyPolyline16;
    const uint32_t polys = r.U32(24), total = r.U32(28);
    // The number of figures is held to what the record has room for before the vector is
    // allocated. The min keeps the subtraction from wrapping in a record under 32 bytes.
    if (polys == 0 || polys > (r.n - std::min<size_t>(r.n, 32)) / 4) return;
    std::vector<uint32_t> counts(polys);
    uint64_t sum = 0;
    // The 64-bit sum cannot wrap, so large counts cannot add up to a small total.
    for (uint32_t i = 0; i < polys; ++i) sum += counts[i] = r.U32(32 + 4 * static_cast<size_t>(i));
    // The counts index into the points read below, so together they may not ask for more than
    // total.
    if (sum > total) return;
    // The points start behind the counts: three figures put them at 32 + 12 = 44.
    const std::vector<double> xy = Points(r, 32 + 4 * static_cast<size_t>(polys), total, small);
    if (xy.empty()) return;
    if (type == kPolyPolygon || type == kPolyPolygon16) dc_.PolyPolygon(xy, counts);
    else dc_.PolyPolyline(xy, counts);
}

// Decodes the string into code points with one advance each, then merges surrogate pairs. Offsets
// to the string and the advances count from the start of the record.
void EmfPlayer::Text(View r, bool wide) {
    const double x = r.S32(36), y = r.S32(40);
    const uint32_t n = r.U32(44), offString = r.U32(48), options = r.U32(52);
    double rect[4] = {static_cast<double>(r.S32(56)), static_cast<double>(r.S32(60)),
                      static_cast<double>(r.S32(64)), static_cast<double>(r.S32(68))};
    const uint32_t offDx = r.U32(72);
    // This covers the fixed fields only; the string and the advances are tested separately, since
    // each may be missing.
    if (r.shortRead) return;
    // The rectangle matters only for an opaque background or clipping, and an empty one is treated
    // as none.
    const bool hasRect = (options & (kEtoOpaque | kEtoClipped)) != 0 && rect[2] > rect[0] && rect[3] > rect[1];
    std::vector<uint32_t> chars;
    const size_t unit = wide ? 2 : 1;
    if (n > 0 && r.Has(offString, static_cast<size_t>(n) * unit) && (options & kEtoGlyphIndex) == 0) {
        // Glyph indices name glyphs of the font the metafile was made with, which the page's
        // font substitute does not share: such text is left out.
        for (uint32_t i = 0; i < n; ++i) {
            if (wide) {
                uint32_t c = r.U16(offString + 2 * i);
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
                    const uint32_t lo = r.U16(offString + 2 * (i + 1));
                    if (lo >= 0xDC00 && lo < 0xE000) {
                        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                        // half without its partner is kept as it is.
                        chars.push_back(0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00));
                        chars.push_back(0); // keeps the advances in step; drawn as nothing
                        ++i;
                        continue;
                    }
                }
                chars.push_back(c);
            } else {
                // Single bytes have a meaning only in the selected font's character set, so the
                // font must be selected before its text is played.
                chars.push_back(AnsiCharacter(r.U8(offString + i), dc_.s.font.charset, dc_.s.font.face));
            }
        }
    }
    std::vector<double> dx;
    // With kEtoPdy each character has a horizontal and a vertical advance, eight bytes in all;
    // only the horizontal one is read.
    const size_t per = (options & kEtoPdy) != 0 ? 8 : 4;
    if (!chars.empty() && offDx != 0 && r.Has(offDx, static_cast<size_t>(n) * per)) {
        // chars also has exactly n entries here, thanks to the placeholders, so both lists share
        // one index.
        for (uint32_t i = 0; i < n; ++i) dx.push_back(r.S32(offDx + per * i));
        // A surrogate pair's two advances go to its one character.
        for (size_t i = 0; i + 1 < chars.size(); ++i)
            if (chars[i] >= 0x10000 && chars[i + 1] == 0) dx[i] += dx[i + 1], dx[i + 1] = 0;
    }
    std::vector<uint32_t> kept;
    std::vector<double> keptDx;
    for (size_t i = 0; i < chars.size(); ++i) {
        // Drops only the placeholder after a merged pair. A zero character that the string itself
        // holds is kept.
        if (i > 0 && chars[i] == 0 && chars[i - 1] >= 0x10000) continue;
        kept.push_back(chars[i]);
        if (!dx.empty()) keptDx.push_back(dx[i]);
    }
    // This is reached even when no character was decoded, so the rectangle and options still get
    // to the device context.
    dc_.Text(x, y, kept, keptDx, options, hasRect ? rect : nullptr, 1);
}

// offInfo and offBits say where in the record the two offset and size pairs stand, for the header
// and for the bits. The caller owns the surface returned, or gets null.
cairo_surface_t *EmfPlayer::Dib(View r, size_t offInfo, size_t infoAt, size_t offBits, size_t bitsAt,
                                bool keepAlpha) {
    const uint32_t oi = r.U32(offInfo), ci = r.U32(offInfo + 4);
    const uint32_t ob = r.U32(offBits), cb = r.U32(offBits + 4);
    (void)infoAt, (void)bitsAt;
    // Both ranges must lie inside this record before views are cut from them.
    if (ci == 0 || !r.Has(oi, ci) || !r.Has(ob, cb)) return nullptr;
    // The budget is the context's own, so all bitmaps of a picture draw on the same allowance.
    return DibSurface(r.Sub(oi, ci), r.Sub(ob, cb), &dc_.pixelBudget, keepAlpha);
}

// Two record layouts are handled: the blits, and the two that carry a plain device-independent
// bitmap. In both, a record without a bitmap may still paint with the brush.
void EmfPlayer::Bitmap(View r, uint32_t type) {
    switch (type) {
    case kBitBlt:
    case kStretchBlt:
    case kAlphaBlend:
    case kTransparentBlt: {
        const double x = r.S32(24), y = r.S32(28), w = r.S32(32), h = r.S32(36);
        const uint32_t rop = r.U32(40);
        const double sx = r.S32(44), sy = r.S32(48);
        if (r.shortRead) return;
        const bool stretch = type != kBitBlt;
        // kBitBlt has no source size of its own and copies at the size of its target.
        const double sw = stretch ? r.S32(100) : w, sh = stretch ? r.S32(104) : h;
        if (r.U32(88) == 0) { // no source bitmap
            // Only these two hold a raster operation that can work without a source; the blend and
            // the transparent copy then draw nothing.
            if (type == kBitBlt || type == kStretchBlt) dc_.PatBlt(x, y, w, h, rop);
            return;
        }
        // Only the alpha blend uses the bitmap's own alpha; for the others its top byte is
        // ignored.
        cairo_surface_t *src = Dib(r, 84, 0, 92, 0, type == kAlphaBlend);
        if (src == nullptr) return;
        if (type == kTransparentBlt) {
            // The transparent colour's pixels become clear.
            cairo_surface_t *keyed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(src), cairo_image_surface_get_height(src));
            cairo_surface_flush(src);
            cairo_surface_flush(keyed);
            // In this record the word at 40 holds the transparent colour, not a raster operation.
            const uint32_t c = rop;
            // Metafile colours keep red in the lowest byte and Cairo in the third, so red 0x0000FF
            // becomes 0xFF0000.
            const uint32_t key = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            for (int j = 0; j < cairo_image_surface_get_height(src); ++j) {
                const auto *p = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(src) + j * cairo_image_surface_get_stride(src));
                auto *q = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(keyed) + j * cairo_image_surface_get_stride(keyed));
                // The comparison leaves out the top byte, which carries no colour. Pixels that are
                // kept are made opaque.
                for (int i = 0; i < cairo_image_surface_get_width(src); ++i) q[i] = (p[i] & 0xFFFFFF) == key ? 0 : (p[i] | 0xFF000000u);
            }
            cairo_surface_mark_dirty(keyed);
            cairo_surface_destroy(src);
            // From here src names the keyed copy, so the one destroy at the end releases whichever
            // surface was drawn.
            src = keyed;
        }
        double alpha = 1;
        // The third byte of the blend word is an opacity for the whole bitmap: 128 gives about
        // 0.5.
        if (type == kAlphaBlend) alpha = r.U8(42) / 255.0;
        // For the blend and the transparent copy the word at 40 is no raster operation, so a plain
        // copy is passed instead.
        dc_.Blit(src, x, y, w, h, sx, sy, sw, sh, type == kBitBlt || type == kStretchBlt ? rop : kRopSrcCopy, alpha);
        cairo_surface_destroy(src);
        break;
    }
    case kStretchDiBits:
    case kSetDiBitsToDevice: {
        const double x = r.S32(24), y = r.S32(28), sx = r.S32(32), sy = r.S32(36);
        const double sw = r.S32(40), sh = r.S32(44);
        const bool stretch = type == kStretchDiBits;
        const uint32_t rop = stretch ? r.U32(68) : kRopSrcCopy;
        // kSetDiBitsToDevice has no target size and draws at the size of its source.
        const double w = stretch ? r.S32(72) : sw, h = stretch ? r.S32(76) : sh;
        if (r.shortRead) return;
        if (r.U32(52) == 0) {
            if (stretch) dc_.PatBlt(x, y, w, h, rop);
            return;
        }
        const uint32_t oi = r.U32(48), ci = r.U32(52);
        cairo_surface_t *src = Dib(r, 48, 0, 56, 0);
        if (src == nullptr) return;
        // A bitmap stored bottom up counts its source rows from its bottom.
        double top = sy;
        if (r.Has(oi, 12) && ci >= 12) {
            const uint32_t hs = r.U32(oi);
            // The 12-byte header keeps its height in 16 bits at 6, the longer ones in 32 bits at
            // 8.
            const int32_t dh = hs == 12 ? r.S16(oi + 6) : r.S32(oi + 8);
            // Changes the row to one counted from the top, as the decoded surface has it: height
            // 100, sy 0 and sh 40 start at row 60. A negative height is stored top down and needs
            // no change.
            if (dh > 0) top = dh - sy - sh;
        }
        dc_.Blit(src, x, y, w, h, sx, top, sw, sh, rop);
        cairo_surface_destroy(src);
        break;
    }
    default: break;
    }
}

// Vertices of 16 bytes come first, then the triangles or rectangles as indices into them. Each
// vertex has x and y, then 16-bit colour channels from byte 8.
void EmfPlayer::Gradient(View r) {
    const uint32_t nv = r.U32(24), nt = r.U32(28), mode = r.U32(32);
    // The shortRead test must come first: it shows that the 36 bytes are there, so r.n - 36 cannot
    // wrap.
    if (r.shortRead || nv == 0 || nv > (r.n - 36) / 16) return;
    const size_t idx = 36 + static_cast<size_t>(nv) * 16;
    auto vx = [&](uint32_t i, int k) { return static_cast<double>(r.S32(36 + 16 * static_cast<size_t>(i) + 4 * k)); };
    // 65280 is 0xFF00, so a channel with a full high byte gives exactly 1.
    auto vc = [&](uint32_t i, int k) { return r.U16(36 + 16 * static_cast<size_t>(i) + 8 + 2 * k) / 65280.0; };
    const size_t per = mode == kGradientTriangle ? 12 : 8;
    // A triangle takes three indices and a rectangle two. The shapes are paid for in one go before
    // any is drawn.
    if (nt > (r.n - std::min(r.n, idx)) / per || !dc_.Spend(nt)) return;
    // The drawing below goes straight to Cairo, so pending lines have to come out first to keep
    // the picture's order.
    dc_.FlushLines();
    dc_.UseLogical();
    for (uint32_t t = 0; t < nt; ++t) {
        const size_t at = idx + per * t;
        const uint32_t a = r.U32(at), b = r.U32(at + 4), c = mode == kGradientTriangle ? r.U32(at + 8) : 0;
        // A shape with an index past the vertices is skipped and the rest still drawn. For
        // rectangles c is 0, which passes since nv is at least 1.
        if (a >= nv || b >= nv || c >= nv) continue;
        cairo_new_path(dc_.cr);
        if (mode == kGradientTriangle) {
            cairo_move_to(dc_.cr, vx(a, 0), vx(a, 1));
            cairo_line_to(dc_.cr, vx(b, 0), vx(b, 1));
            cairo_line_to(dc_.cr, vx(c, 0), vx(c, 1));
            cairo_close_path(dc_.cr);
            // A triangle is filled flat with the mean of its three corner colours.
            cairo_set_source_rgb(dc_.cr, (vc(a, 0) + vc(b, 0) + vc(c, 0)) / 3, (vc(a, 1) + vc(b, 1) + vc(c, 1)) / 3,
                                 (vc(a, 2) + vc(b, 2) + vc(c, 2)) / 3);
            cairo_fill(dc_.cr);
            continue;
        }
        const double x0 = vx(a, 0), y0 = vx(a, 1), x1 = vx(b, 0), y1 = vx(b, 1);
        cairo_rectangle(dc_.cr, x0, y0, x1 - x0, y1 - y0);
        // The gradient runs from the first corner to the second, whichever side that lies on.
        // Modes other than the horizontal one run from top to bottom.
        cairo_pattern_t *p = mode == kGradientRectH ? cairo_pattern_create_linear(x0, 0, x1, 0)
                                                    : cairo_pattern_create_linear(0, y0, 0, y1);
        cairo_pattern_add_color_stop_rgb(p, 0, vc(a, 0), vc(a, 1), vc(a, 2));
        cairo_pattern_add_color_stop_rgb(p, 1, vc(b, 0), vc(b, 1), vc(b, 2));
        cairo_set_source(dc_.cr, p);
        // The context holds its own reference to the pattern, so this one can go before the fill.
        cairo_pattern_destroy(p);
        cairo_fill(dc_.cr);
    }
}

// Returns four numbers for each rectangle, or nothing when the region is damaged.
std::vector<double> EmfPlayer::RegionRects(View r, size_t at, size_t bytes) {
    std::vector<double> out;
    // The region's header (its size, type, count, size of rectangles, bounds), then the
    // rectangles.
    if (!r.Has(at, 32) || bytes < 32 || !r.Has(at, bytes)) return out;
    const uint32_t count = r.U32(at + 8);
    // Divides the room rather than multiplying the count, which could overflow: 80 bytes leave
    // room for (80 - 32) / 16 = 3 rectangles.
    if (count > (bytes - 32) / 16) return out;
    for (uint32_t i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k) out.push_back(r.S32(at + 32 + 16 * static_cast<size_t>(i) + 4 * k));
    return out;
}

// Offsets count from the start of the record, whose type and size take the first eight bytes, so
// the first field is at 8. State goes straight into dc_.s; drawing goes through the Dc's methods.
void EmfPlayer::Record(View r, uint32_t type) {
    State &s = dc_.s;
    switch (type) {
    case kPolyBezier: case kPolygon: case kPolyline: case kPolyBezierTo: case kPolylineTo:
    case kPolyBezier16: case kPolygon16: case kPolyline16: case kPolyBezierTo16: case kPolylineTo16:
        Poly(r, type);
        break;
    case kPolyPolyline: case kPolyPolygon: case kPolyPolyline16: case kPolyPolygon16:
        PolyPoly(r, type);
        break;
    case kPolyDraw:
    case kPolyDraw16: {
        const uint32_t n = r.U32(24);
        const bool small = type == kPolyDraw16;
        const std::vector<double> xy = Points(r, 28, n, small);
        // One type byte for each point follows the points: three 16-bit points put them at 28 + 12
        // = 40.
        const size_t typesAt = 28 + static_cast<size_t>(n) * (small ? 4 : 8);
        if (xy.empty() || !r.Has(typesAt, n)) break;
        dc_.PolyDraw(xy, std::vector<uint8_t>(r.p + typesAt, r.p + typesAt + n));
        break;
    }
    // A zero extent would leave the mapping without a scale, so the record is ignored and the old
    // extents stay.
    case kSetWindowExt: if (r.S32(8) != 0 && r.S32(12) != 0) s.winExtX = r.S32(8), s.winExtY = r.S32(12); break;
    case kSetWindowOrg: s.winOrgX = r.S32(8), s.winOrgY = r.S32(12); break;
    case kSetViewportExt: if (r.S32(8) != 0 && r.S32(12) != 0) s.vpExtX = r.S32(8), s.vpExtY = r.S32(12); break;
    case kSetViewportOrg: s.vpOrgX = r.S32(8), s.vpOrgY = r.S32(12); break;
    case kScaleViewportExt:
    case kScaleWindowExt: {
        const double xn = r.S32(8), xd = r.S32(12), yn = r.S32(16), yd = r.S32(20);
        // Zero divisors cannot be used, and zero factors would make an extent zero, which the
        // records above also rule out.
        if (xd == 0 || yd == 0 || xn == 0 || yn == 0) break;
        double &ex = type == kScaleWindowExt ? s.winExtX : s.vpExtX;
        double &ey = type == kScaleWindowExt ? s.winExtY : s.vpExtY;
        // The extents are doubles, so 1000 scaled by 1 / 2 and later by 2 / 1 comes back to 1000.
        ex = ex * xn / xd, ey = ey * yn / yd;
        break;
    }
    case kEof: break;
    case kSetPixel: dc_.Pixel(r.S32(8), r.S32(12), r.U32(16)); break;
    case kSetMapMode: s.mapMode = r.U32(8); break;
    case kSetBkMode: s.bkMode = r.U32(8); break;
    case kSetPolyFillMode: s.polyFill = r.U32(8); break;
    case kSetRop2: s.rop2 = r.U32(8); break;
    case kSetTextAlign: s.textAlign = r.U32(8); break;
    case kSetTextColor: s.textColour = r.U32(8) & 0xFFFFFF; break;
    case kSetBkColor: s.bkColour = r.U32(8) & 0xFFFFFF; break;
    case kMoveTo: dc_.MoveTo(r.S32(8), r.S32(12)); break;
    case kLineTo: dc_.LineTo(r.S32(8), r.S32(12)); break;
    case kExcludeClipRect: dc_.ExcludeClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kIntersectClipRect: dc_.IntersectClip(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kSaveDc: dc_.Save(); break;
    case kRestoreDc: dc_.Restore(r.S32(8)); break;
    case kSetWorldTransform:
    case kModifyWorldTransform: {
        cairo_matrix_t x;
        // The six numbers are stored in the order in which Cairo takes them.
        cairo_matrix_init(&x, r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
        if (r.shortRead) break;
        const uint32_t mode = type == kSetWorldTransform ? kMwtSet : r.U32(32);
        // Pending lines belong to the old transform, so they are drawn before it changes.
        dc_.FlushLines();
        cairo_matrix_t w = s.world;
        switch (mode) {
        case kMwtIdentity: cairo_matrix_init_identity(&s.world); break;
        // Cairo applies the first factor first: here the record's matrix acts before the present
        // transform, and with kMwtRight after it.
        case kMwtLeft: cairo_matrix_multiply(&s.world, &x, &w); break;
        case kMwtRight: cairo_matrix_multiply(&s.world, &w, &x); break;
        case kMwtSet: s.world = x; break;
        default: break;
        }
        break;
    }
    case kSelectObject: {
        const uint32_t ih = r.U32(8);
        // 0x80000007 has the mark set, so it becomes Stock(7) and never reaches the table.
        if (ih & kStockObject) Stock(ih & ~kStockObject);
        else if (ih < dc_.objects.size()) dc_.Select(dc_.objects[ih]);
        break;
    }
    case kDeleteObject:
        // The slot is emptied but stays in the table, so other objects keep their indices and this
        // one can be used again.
        if (r.U32(8) < dc_.objects.size()) dc_.objects[r.U32(8)] = Object{};
        break;
    case kCreatePen: {
        Object *o = Slot(r.U32(8));
        if (o == nullptr || r.n < 28) break;
        *o = Object{};
        o->kind = Object::PenObject;
        o->pen.style = r.U32(12);
        // The width is stored as a point of which only x is used; the word at 20 is passed over.
        o->pen.width = r.S32(16);
        o->pen.colour = r.U32(24) & 0xFFFFFF;
        break;
    }
    case kExtCreatePen: {
        Object *o = Slot(r.U32(8));
        if (o == nullptr || r.n < 52) break;
        *o = Object{};
        o->kind = Object::PenObject;
        o->pen.style = r.U32(28);
        o->pen.width = r.U32(32);
        o->pen.colour = r.U32(40) & 0xFFFFFF;
        // Only the low four bits name the line style, so the others are kept: 0x10002 becomes
        // 0x10005.
        if (r.U32(36) == 1) o->pen.style = (o->pen.style & ~0xFu) | 5; // a null brush: no line
        const uint32_t entries = r.U32(48);
        // The limit is tested before the product, so entries * 4 cannot overflow. If the test
        // fails the pen is kept without its dash lengths.
        if (entries <= 16 && r.Has(52, entries * 4)) {
            for (uint32_t i = 0; i < entries; ++i) o->pen.dashes.push_back(r.U32(52 + 4 * i));
        }
        break;
    }
    case kCreateBrush: {
        Object *o = Slot(r.U32(8));
        if (o == nullptr || r.n < 24) break;
        *o = Object{};
        o->kind = Object::BrushObject;
        o->brush.style = r.U32(12);
        o->brush.colour = r.U32(16) & 0xFFFFFF;
        o->brush.hatch = r.U32(20);
        break;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrush: {
        Object *o = Slot(r.U32(8));
        if (o == nullptr || r.n < 32) break;
        *o = Object{};
        o->kind = Object::BrushObject;
        o->brush.style = 5;
        o->brush.mono = type == kCreateMonoBrush;
        o->brush.colour = 0x808080;
        cairo_surface_t *tile = Dib(r, 16, 0, 24, 0);
        // The brush takes over the surface, which is destroyed with the last copy of the brush. If
        // the tile cannot be decoded, the brush falls back to solid mid grey.
        if (tile != nullptr) o->brush.pattern.reset(tile, cairo_surface_destroy);
        else o->brush.style = 0;
        break;
    }
    case kExtCreateFont: {
        Object *o = Slot(r.U32(8));
        if (o == nullptr || r.n < 12 + 28) break;
        *o = Object{};
        o->kind = Object::FontObject;
        Font &f = o->font;
        f.height = r.S32(12);
        f.width = r.S32(16);
        f.escapement = r.S32(20);
        f.weight = r.S32(28);
        f.italic = r.U8(32) != 0;
        f.underline = r.U8(33) != 0;
        f.strikeout = r.U8(34) != 0;
        f.charset = r.U8(35);
        std::vector<uint32_t> name;
        // The name is at most 32 units and ends at a zero or where the record does.
        for (size_t i = 0; i < 32 && r.Has(40 + 2 * i, 2); ++i) {
            const uint16_t c = r.U16(40 + 2 * i);
            if (c == 0) break;
            name.push_back(c);
        }
        for (uint32_t c : name) {
            // The face name is kept in UTF-8: 0xE9 becomes the bytes C3 A9.
            if (c < 0x80) f.face += static_cast<char>(c);
            else if (c < 0x800) f.face += static_cast<char>(0xC0 | (c >> 6)), f.face += static_cast<char>(0x80 | (c & 0x3F));
            else f.face += static_cast<char>(0xE0 | (c >> 12)), f.face += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), f.face += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
    }
    case kCreatePalette: {
        Object *o = Slot(r.U32(8));
        // The slot is marked as taken, so later indices agree, but the palette's colours are not
        // read.
        if (o != nullptr) *o = Object{}, o->kind = Object::Palette;
        break;
    }
    case kAngleArc: {
        const double cx = r.S32(8), cy = r.S32(12), rad = r.U32(16);
        const double a0 = r.F32(20) * M_PI / 180, sweep = r.F32(24) * M_PI / 180;
        if (r.shortRead || rad <= 0) break;
        // Counterclockwise in degrees: a point at angle a lies at (cos a, -sin a).
        const double a1 = a0 + sweep;
        // The arc is passed as its circle's box and two end points. With centre (100, 100) and
        // radius 50, angle 0 is (150, 100) and 90 degrees is (100, 50).
        dc_.Arc(Dc::ArcKind::ArcTo, cx - rad, cy - rad, cx + rad, cy + rad, cx + rad * std::cos(a0),
                cy - rad * std::sin(a0), cx + rad * std::cos(a1), cy - rad * std::sin(a1));
        break;
    }
    case kEllipse: dc_.Ellipse(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kRectangle: dc_.Rectangle(r.S32(8), r.S32(12), r.S32(16), r.S32(20)); break;
    case kRoundRect: dc_.RoundRect(r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28)); break;
    case kArc: case kChord: case kPie: case kArcTo: {
        const Dc::ArcKind k = type == kArc ? Dc::ArcKind::Arc : type == kChord ? Dc::ArcKind::Chord : type == kPie ? Dc::ArcKind::Pie : Dc::ArcKind::ArcTo;
        dc_.Arc(k, r.S32(8), r.S32(12), r.S32(16), r.S32(20), r.S32(24), r.S32(28), r.S32(32), r.S32(36));
        break;
    }
    case kSetArcDirection: s.clockwise = r.U32(8) == 2; break;
    case kSetMiterLimit: s.miter = r.U32(8); break;
    case kBeginPath: dc_.BeginPath(); break;
    case kEndPath: dc_.EndPath(); break;
    case kCloseFigure: dc_.CloseFigure(); break;
    case kFillPath: dc_.FillPath(true, false); break;
    case kStrokeAndFillPath: dc_.FillPath(true, true); break;
    case kStrokePath: dc_.FillPath(false, true); break;
    case kSelectClipPath: dc_.ClipPath(r.U32(8)); break;
    case kAbortPath: dc_.AbortPath(); break;
    case kFillRgn: {
        const uint32_t ih = r.U32(28);
        const std::vector<double> rects = RegionRects(r, 32, r.U32(24));
        // The slot may hold another kind of object or have been emptied, so the kind is tested
        // before its brush is used.
        if (ih < dc_.objects.size() && dc_.objects[ih].kind == Object::BrushObject)
            dc_.FillRects(rects, dc_.objects[ih].brush);
        break;
    }
    // This record names no brush, so its region starts four bytes earlier than in kFillRgn and the
    // selected brush is used.
    case kPaintRgn: dc_.FillRects(RegionRects(r, 28, r.U32(24)), s.brush); break;
    case kExtSelectClipRgn: {
        const uint32_t bytes = r.U32(8), mode = r.U32(12);
        dc_.SelectClipRects(bytes == 0 ? std::vector<double>{} : RegionRects(r, 16, bytes), mode);
        break;
    }
    case kBitBlt: case kStretchBlt: case kSetDiBitsToDevice: case kStretchDiBits:
    case kAlphaBlend: case kTransparentBlt:
        Bitmap(r, type);
        break;
    case kExtTextOutA: Text(r, false); break;
    case kExtTextOutW: Text(r, true); break;
    case kGradientFill: Gradient(r); break;
    default: break;
    }
}

// Whether a record draws (rather than setting state that later records draw with).
bool Draws(uint32_t type) {
    // EmfPlay uses this to leave out the drawing of dual pictures. Path, clip, object and position
    // records are not listed, so they still take effect.
    switch (type) {
    case kPolyBezier: case kPolygon: case kPolyline: case kPolyBezierTo: case kPolylineTo:
    case kPolyPolyline: case kPolyPolygon: case kSetPixel: case kAngleArc: case kEllipse:
    case kRectangle: case kRoundRect: case kArc: case kChord: case kPie: case kLineTo:
    case kArcTo: case kPolyDraw: case kFillPath: case kStrokeAndFillPath: case kStrokePath:
    case kFillRgn: case kPaintRgn: case kBitBlt: case kStretchBlt: case kSetDiBitsToDevice:
    case kStretchDiBits: case kExtTextOutA: case kExtTextOutW: case kPolyBezier16:
    case kPolygon16: case kPolyline16: case kPolyBezierTo16: case kPolylineTo16:
    case kPolyPolyline16: case kPolyPolygon16: case kPolyDraw16: case kAlphaBlend:
    case kTransparentBlt: case kGradientFill:
        return true;
    default: return false;
    }
}

// Walks the records: calls each with its view and type; false when one does not fit.
template <class F> bool Walk(View v, size_t first, uint32_t maxRecords, uint32_t *count, F &&each) {
    // True means the walk ended in good order: at the end record, at maxRecords, at the callback's
    // wish or where the data runs out. The header is not among the records counted.
    size_t at = first;
    *count = 0;
    while (at + 8 <= v.n) {
        const uint32_t type = v.U32(at), size = v.U32(at + 4);
        // A size of at least 8 makes sure that the walk moves forward. The loop's test leaves at
        // below v.n, so the subtraction cannot wrap.
        if (size < 8 || size % 4 != 0 || size > v.n - at) return false;
        if (type == kEof) return true;
        if (*count >= maxRecords) return true;
        ++*count;
        // The view covers this record alone, so a field read inside it cannot stray into the next
        // one.
        if (!each(View{v.p + at, size}, type)) return true;
        at += size;
    }
    return true;
}

} // namespace

// Measures the picture without drawing it. Only an unusable header makes it fail; a picture that
// is too long or breaks off gets a warning and still counts as drawable.
bool EmfCheck(View v, const MetafileLimits &limits, MetafileScan *scan) {
    Frame f;
    size_t first = 0;
    if (!ReadHeader(v, &f, &first, &scan->error)) return false;
    scan->width = f.widthPoints, scan->height = f.heightPoints;
    uint32_t count = 0;
    uint64_t points = 0;
    // The walk is not stopped at the limits, so that the warning can give the picture's full
    // totals.
    uint32_t cap = UINT32_MAX;
    bool over = false;
    const bool fits = Walk(v, first, cap, &count, [&](View r, uint32_t type) {
        points += PointsOf(r, type);
        if (count > limits.records || points > limits.points) over = true;
        return true;
    });
    scan->records = count;
    scan->points = points;
    if (over) {
        scan->capped = true;
        scan->warning = "the metafile holds " + std::to_string(count) + " records and " +
                        std::to_string(points) + " points, more than the " +
                        std::to_string(limits.records) + " records and " +
                        std::to_string(limits.points) + " points drawn of a picture; drawn up to there";
    } else if (!fits) {
        // The record that does not fit was never counted, so after 12 good ones it is number 13.
        scan->warning = "the metafile's record " + std::to_string(count + 1) +
                        " does not fit the picture; drawn up to there";
    }
    return true;
}

bool EmfPlay(View v, const MetafileLimits &limits, cairo_t *cr) {
    Frame f;
    size_t first = 0;
    std::string why;
    // Nothing is drawn for a damaged header, and the result is still true: EmfCheck is what
    // reports the reason.
    if (!ReadHeader(v, &f, &first, &why)) return true;
    Dc dc(cr, UnitBox(f.left, f.top, f.width, f.height), limits, false);
    dc.devPerMmX = f.devPerMmX, dc.devPerMmY = f.devPerMmY;
    EmfPlayer player(dc);
    uint32_t count = 0;
    // A dual picture whose EMF+ records are all drawable is drawn from them, with the EMF
    // records that follow a GetDC record; its other EMF records draw the same picture again
    // for programs without EMF+, and are left out.
    const bool plus = PlusPlayer::Drawable(v, first);
    cairo_matrix_t device;
    cairo_matrix_t start;
    cairo_get_matrix(cr, &start);
    const cairo_matrix_t box = UnitBox(f.left, f.top, f.width, f.height);
    // The frame's mapping is applied first and the caller's matrix second, so EMF+ drawing lands
    // in the same place as the rest.
    cairo_matrix_multiply(&device, &box, &start);
    PlusPlayer plusPlayer(cr, device, f.devPerMmX, f.devPerMmY);
    // One allowance is shared by all the EMF+ comments of the picture, since each call is passed a
    // pointer to it.
    uint64_t plusBudget = limits.records;
    // Says whether drawing records are played. A plain picture starts and stays with true; a dual
    // one starts with false and takes the value anew after each EMF+ comment.
    bool gdi = !plus;
    Walk(v, first, limits.records, &count, [&](View r, uint32_t type) {
        if (plus && type == kComment && r.n >= 16 && r.U32(12) == kEmfPlusMark) {
            const uint32_t bytes = r.U32(8);
            // Lines drawn earlier must come out before the EMF+ drawing that covers them, and save
            // and restore keep its changes from the context shared with dc.
            dc.FlushLines();
            cairo_save(cr);
            // The count at 8 includes the four-byte mark, which is taken off: in a 64-byte record
            // a count of 52 leaves 48 bytes from offset 16. The min keeps a larger count inside
            // the record.
            plusPlayer.Comment(r.Sub(16, std::min<size_t>(bytes >= 4 ? bytes - 4 : 0, r.n - 16)), &plusBudget);
            cairo_restore(cr);
            gdi = plusPlayer.getDc_;
            return true;
        }
        // State records are played even while drawing is left out, so pens, transforms and clips
        // are right when drawing resumes.
        if (gdi || !Draws(type)) player.Record(r, type);
        return !dc.exhausted;
    });
    // Lines still pending after the last record would otherwise be lost.
    dc.FlushLines();
    return !dc.cut;
}

} // namespace mf
