// Windows metafiles: the placeable header's box (or the first window the records set)
// mapped onto the picture's unit square, then every record read inside its own bounds and
// played on the device context. Objects take the lowest free slot of the table, as they do
// where the metafile was made.
#include <algorithm>
#include <cmath>

#include "host/render/metafile/gdi.h"

namespace mf {

namespace {

// Two entry points share one way of reading: WmfCheck measures and counts without drawing, and
// WmfPlay draws. ReadHeader finds the first record and the placeable box, if there is one; without
// it, FirstWindow looks ahead through the records for a window to use instead. Walk then cuts the
// data into records and hands each to a callback as its own View with its function number. In
// play, WmfPlayer::Record turns those fields into calls on a single Dc, which holds the drawing
// state and the object table. Later records name objects by slot number, so records must be played
// in file order and a create record must take its slot even when its content is not drawn.
enum : uint16_t {
    kEof = 0x0000, kSaveDc = 0x001E, kRealizePalette = 0x0035, kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetRop2 = 0x0104, kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127, kSelectClipRegion = 0x012C, kSelectObject = 0x012D,
    kSetTextAlign = 0x012E, kPaintRegion = 0x012B, kDibCreatePatternBrush = 0x0142,
    kCreatePatternBrush = 0x01F9, kDeleteObject = 0x01F0, kSetBkColor = 0x0201,
    kSetTextColor = 0x0209, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D, kSetViewportExt = 0x020E, kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211, kLineTo = 0x0213, kMoveTo = 0x0214, kFillRegion = 0x0228,
    kCreatePen = 0x02FA, kCreateFont = 0x02FB, kCreateBrush = 0x02FC, kPolygon = 0x0324,
    kPolyline = 0x0325, kScaleWindowExt = 0x0410, kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415, kIntersectClipRect = 0x0416, kEllipse = 0x0418,
    kRectangle = 0x041B, kSetPixel = 0x041F, kTextOut = 0x0521, kPolyPolygon = 0x0538,
    kRoundRect = 0x061C, kPatBlt = 0x061D, kCreateRegion = 0x06FF, kArc = 0x0817,
    kPie = 0x081A, kChord = 0x0830, kDibBitBlt = 0x0940, kExtTextOut = 0x0A32,
    kDibStretchBlt = 0x0B41, kSetDibToDev = 0x0D33, kStretchDib = 0x0F43,
};
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableSize = 22, kHeaderSize = 18;
// Records name an object by a 16-bit number, so a slot past 65535 could never be selected or
// deleted.
constexpr size_t kMaxObjects = 65536;
enum : uint32_t { kEtoOpaque = 2, kEtoClipped = 4, kEtoGlyphIndex = 0x10 };
constexpr uint32_t kBsNull = 1, kBsDibPattern = 5;

// What both passes need to know before the first record. A width or height of zero means that no
// box was found.
struct Layout {
    size_t first = 0;         // the first record
    bool placeable = false;
    double left = 0, top = 0, width = 0, height = 0; // the box, logical units
    // Logical units to the inch, used when there is no placeable header or its own value is zero.
    // A box 2880 units wide then measures two inches.
    double inch = 1440;
};

// Fills the layout and returns true, or returns false with the reason in why. A placeable header
// only shifts the standard header by its 22 bytes, so the later checks are written relative to
// base.
bool ReadHeader(View v, Layout *l, std::string *why) {
    size_t base = 0;
    if (v.n >= 4 && v.U32(0) == kPlaceableKey) {
        if (v.n < kPlaceableSize + kHeaderSize) {
            *why = "the metafile ends inside its header";
            return false;
        }
        l->placeable = true;
        const double left = v.S16(6), top = v.S16(8), right = v.S16(10), bottom = v.S16(12);
        l->inch = v.U16(14) != 0 ? v.U16(14) : 1440;
        // The corners may come in either order, so the box is normalised here: left 500 and right
        // 100 give left 100 and width 400.
        l->left = std::min(left, right), l->top = std::min(top, bottom);
        l->width = std::fabs(right - left), l->height = std::fabs(bottom - top);
        base = kPlaceableSize;
    }
    if (v.n < base + kHeaderSize) {
        *why = "the metafile ends inside its header";
        return false;
    }
    const uint16_t type = v.U16(base), words = v.U16(base + 2);
    // The header states its own length in 16-bit words, at least 9 for its 18 bytes. The length is
    // checked against the data because the first record's position is computed from it.
    if ((type != 1 && type != 2) || words < kHeaderSize / 2 || base + words * 2u > v.n) {
        *why = "the metafile's header is damaged";
        return false;
    }
    // A largest record beyond the metafile is a header that does not describe it.
    if (static_cast<uint64_t>(v.U32(base + 12)) * 2 > v.n - base) {
        *why = "the metafile's header declares more than the metafile holds";
        return false;
    }
    // The declared length is used, not the fixed 18 bytes, so a longer header is skipped whole.
    // With a placeable header and 9 words, the first record is at 22 + 18 = 40.
    l->first = base + words * 2u;
    return true;
}

// The window the records set first, for a metafile without a placeable header.
void FirstWindow(View v, Layout *l) {
    bool org = false, ext = false;
    size_t at = l->first;
    for (int n = 0; n < 1000 && at + 6 <= v.n && !ext; ++n) {
        const uint64_t size = static_cast<uint64_t>(v.U32(at)) * 2;
        const uint16_t fn = v.U16(at + 4);
        // A record is at least 6 bytes, its size and function number. Without this test a size of
        // zero would leave the scan standing on the same record.
        if (size < 6 || size > v.n - at || fn == kEof) break;
        // Only the first origin counts, and only if it comes before the extent, since the extent
        // ends the loop. The record stores y before x.
        if (fn == kSetWindowOrg && size >= 10 && !org) l->top = v.S16(at + 6), l->left = v.S16(at + 8), org = true;
        if (fn == kSetWindowExt && size >= 10) l->height = v.S16(at + 6), l->width = v.S16(at + 8), ext = true;
        at += static_cast<size_t>(size);
    }
    if (!ext || l->width == 0 || l->height == 0) {
        l->width = 0, l->height = 0;
        return;
    }
    // A negative extent runs the axis the other way, so the origin moves to the opposite edge:
    // left 100 with width -400 becomes left -300 with width 400. The order matters, as left needs
    // the width while it is still negative.
    if (l->width < 0) l->left += l->width, l->width = -l->width;
    if (l->height < 0) l->top += l->height, l->height = -l->height;
}

// The weight of a record against the point limit. Polygons give their stated count; for
// poly-polygons and text it is estimated from the record's size, so a poly-polygon record of 400
// bytes counts as 100 points without its lists being read.
uint64_t PointsOf(View r, uint16_t fn) {
    switch (fn) {
    case kPolygon: case kPolyline: return r.U16(6);
    case kPolyPolygon: return r.n / 4;
    case kTextOut: case kExtTextOut: return r.n / 2;
    default: return 1;
    }
}

// Translates records into calls on the device context. It keeps no drawing state of its own, only
// a reference, so the Dc must outlive it.
class WmfPlayer {
public:
    WmfPlayer(Dc &dc) : dc_(dc) {}
    void Record(View r, uint16_t fn);

private:
    Dc &dc_;
    Object *NewObject();
    std::vector<double> Points(View r, size_t at, size_t n);
    void Text(View r, bool ext);
    void Bitmap(View r, uint16_t fn);
    std::vector<double> Region(View r);
};

// Finds the lowest slot of kind None, or adds one at the end; null means the table is full. The
// slot stays free until the caller sets its kind, so that has to happen before the next call,
// which may also move the table's storage.
Object *WmfPlayer::NewObject() {
    for (Object &o : dc_.objects)
        if (o.kind == Object::None) return &o;
    if (dc_.objects.size() >= kMaxObjects) return nullptr;
    dc_.objects.emplace_back();
    return &dc_.objects.back();
}

// Reads n pairs of 16-bit x and y into a flat list of 2n numbers. The result is empty when n is
// zero or the record cannot hold all the pairs, so a shape is never drawn from part of its points.
std::vector<double> WmfPlayer::Points(View r, size_t at, size_t n) {
    std::vector<double> xy;
    if (n == 0 || !r.Has(at, n * 4)) return xy;
    xy.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        xy.push_back(r.S16(at + 4 * i));
        xy.push_back(r.S16(at + 4 * i + 2));
    }
    return xy;
}

// Handles both text records. The plain one holds count, string, then y and x; the extended one
// starts with y and x, followed by count, options, an optional rectangle, the string and optional
// advances.
void WmfPlayer::Text(View r, bool ext) {
    double x, y;
    size_t n, stringAt;
    uint32_t options = 0;
    double rect[4] = {0, 0, 0, 0};
    bool hasRect = false;
    if (ext) {
        y = r.S16(6), x = r.S16(8);
        n = r.U16(10);
        options = r.U16(12);
        stringAt = 14;
        // The rectangle is in the record only if one of these options is set, and its 8 bytes push
        // the string from offset 14 to 22.
        if ((options & (kEtoOpaque | kEtoClipped)) != 0) {
            for (int k = 0; k < 4; ++k) rect[k] = r.S16(14 + 2 * k);
            // An empty or reversed rectangle is treated as absent, and a null pointer is passed on
            // in its place.
            hasRect = rect[2] > rect[0] && rect[3] > rect[1];
            stringAt = 22;
        }
    } else {
        n = r.U16(6);
        stringAt = 8;
        // The string is padded to an even length. With n = 5 it takes 6 bytes from offset 8, so y
        // is at 14 and x at 16.
        const size_t after = stringAt + ((n + 1) & ~size_t{1});
        y = r.S16(after), x = r.S16(after + 2);
    }
    // The test comes after the fixed fields are read, so one check covers them all before anything
    // is drawn.
    if (r.shortRead || !r.Has(stringAt, n)) return;
    std::vector<uint32_t> chars;
    // With glyph indices the bytes are not characters, so the list stays empty and no text is
    // decoded from them.
    if ((options & kEtoGlyphIndex) == 0)
        for (size_t i = 0; i < n; ++i)
            chars.push_back(AnsiCharacter(r.U8(stringAt + i), dc_.s.font.charset, dc_.s.font.face));
    std::vector<double> dx;
    const size_t dxAt = stringAt + ((n + 1) & ~size_t{1});
    // Advances are taken only if there is one for each of the n bytes. Otherwise dx stays empty
    // rather than partly filled.
    if (ext && !chars.empty() && r.Has(dxAt, n * 2))
        for (size_t i = 0; i < n; ++i) dx.push_back(r.S16(dxAt + 2 * i));
    dc_.Text(x, y, chars, dx, options, hasRect ? rect : nullptr, 1);
}

// The bitmap records hold the same facts at different offsets. The switch brings them to one set
// of source and target boxes and the DIB's position; the rest is shared. Records without a bitmap
// become a pattern fill and return early.
void WmfPlayer::Bitmap(View r, uint16_t fn) {
    const size_t words = r.n / 2;
    double x, y, w, h, sx, sy, sw, sh;
    uint32_t rop = r.U32(6);
    size_t dibAt = 0;
    bool fromBottom = false;
    switch (fn) {
    case kStretchDib:
        sh = r.S16(12), sw = r.S16(14), sy = r.S16(16), sx = r.S16(18);
        h = r.S16(20), w = r.S16(22), y = r.S16(24), x = r.S16(26);
        dibAt = 28;
        fromBottom = true;
        break;
    case kDibStretchBlt:
        // Fourteen words are just the fixed fields, with no room for a DIB. In this form the
        // target box lies one word later than in the form with a bitmap: the height is at 20
        // instead of 18.
        if (words <= 14) { // no source bitmap
            dc_.PatBlt(r.S16(26), r.S16(24), r.S16(22), r.S16(20), rop);
            return;
        }
        sh = r.S16(10), sw = r.S16(12), sy = r.S16(14), sx = r.S16(16);
        h = r.S16(18), w = r.S16(20), y = r.S16(22), x = r.S16(24);
        dibAt = 26;
        break;
    case kDibBitBlt:
        // The same distinction for the unscaled copy: at twelve words there is no bitmap, and the
        // target height is at 16 instead of 14.
        if (words <= 12) {
            dc_.PatBlt(r.S16(22), r.S16(20), r.S16(18), r.S16(16), rop);
            return;
        }
        sy = r.S16(10), sx = r.S16(12), h = r.S16(14), w = r.S16(16), y = r.S16(18), x = r.S16(20);
        // This record has no separate source size, so source and target boxes are equally large
        // and nothing is scaled.
        sw = w, sh = h;
        dibAt = 22;
        break;
    case kSetDibToDev:
        // This record carries no raster operation; what was read from offset 6 above is another
        // field, so a plain copy replaces it.
        rop = kRopSrcCopy;
        sy = r.S16(12), sx = r.S16(14), h = r.S16(16), w = r.S16(18), y = r.S16(20), x = r.S16(22);
        sw = w, sh = h;
        dibAt = 24;
        fromBottom = true;
        break;
    default: return;
    }
    if (r.shortRead || !r.Has(dibAt, 40)) return;
    // The DIB runs to the record's end: its header, colour table, then its bits.
    View dib = r.Sub(dibAt, r.n - dibAt);
    const uint32_t hs = dib.U32(0);
    if (hs < 12 || hs > dib.n) return;
    // The 12-byte header has 16-bit width and height, which puts the bit depth at offset 10
    // instead of 14.
    uint32_t bpp = hs == 12 ? dib.U16(10) : dib.U16(14);
    uint32_t used = hs >= 40 ? dib.U32(32) : 0;
    const uint32_t compression = hs >= 40 ? dib.U32(16) : 0;
    // A used count of zero means the full table for the depth. At 4 bits with a 40-byte header
    // that is 16 entries of 4 bytes, 64 in all, so the bits start at 104. The 12-byte header has
    // 3-byte entries.
    uint64_t table = bpp <= 8 ? static_cast<uint64_t>(used != 0 ? std::min<uint32_t>(used, 256) : (1u << bpp)) * (hs == 12 ? 3 : 4) : 0;
    // With the 40-byte header the colour masks follow it as separate data, three or four of 4
    // bytes each, and must be skipped to reach the bits.
    if (hs == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
    const uint64_t bitsAt = hs + table;
    if (bitsAt > dib.n) return;
    cairo_surface_t *src = DibSurface(dib.Sub(0, static_cast<size_t>(bitsAt)),
                                      dib.Sub(static_cast<size_t>(bitsAt), dib.n - static_cast<size_t>(bitsAt)),
                                      &dc_.pixelBudget);
    if (src == nullptr) return;
    const int32_t dh = hs == 12 ? dib.S16(6) : dib.S32(8);
    // These records count the source row from the bottom of a bottom-up DIB, while Blit gets it
    // from the top. For a height of 100, row 10 and 30 rows become 100 - 10 - 30 = 60. A negative
    // height marks a top-down DIB, which needs no turning.
    if (fromBottom && dh > 0) sy = dh - sy - sh;
    dc_.Blit(src, x, y, w, h, sx, sy, sw, sh, rop);
    cairo_surface_destroy(src);
}

// Returns a flat list of left, top, right and bottom for each span, in logical units. A scan that
// does not fit ends the list, and the rectangles before it are kept.
std::vector<double> WmfPlayer::Region(View r) {
    // The region's scans, each a band of rows with the spans it covers.
    std::vector<double> rects;
    const uint16_t scans = r.U16(16);
    size_t at = 28;
    for (uint32_t i = 0; i < scans && r.Has(at, 8); ++i) {
        const uint16_t count = r.U16(at);
        const double top = r.S16(at + 2), bottom = r.S16(at + 4);
        if (!r.Has(at + 6, count * 2u + 2)) break;
        // The x values come in pairs of left and right. An odd one at the end has no partner and
        // is left out.
        for (uint32_t k = 0; k + 1 < count; k += 2)
            rects.insert(rects.end(), {static_cast<double>(r.S16(at + 6 + 2 * k)), top,
                                       static_cast<double>(r.S16(at + 8 + 2 * k)), bottom});
        // A scan is 6 bytes of count, top and bottom, the x values, and a closing word. With four
        // x values it is 6 + 8 + 2 = 16 bytes long.
        at += 6 + count * 2u + 2;
    }
    return rects;
}

// Parameters start at offset 6, after the size and function number. They are stored in the reverse
// of the drawing call's order, so y comes before x and a box reads bottom, right, top, left.
// Unknown functions are ignored.
void WmfPlayer::Record(View r, uint16_t fn) {
    State &s = dc_.s;
    switch (fn) {
    case kSaveDc: dc_.Save(); break;
    case kRestoreDc: dc_.Restore(r.S16(6)); break;
    case kSetBkMode: s.bkMode = r.U16(6); break;
    case kSetMapMode: s.mapMode = r.U16(6); break;
    case kSetRop2: s.rop2 = r.U16(6); break;
    case kSetPolyFillMode: s.polyFill = r.U16(6); break;
    case kSetTextAlign: s.textAlign = r.U16(6); break;
    // Only the low 24 bits are colour; the top byte is dropped here and for the other colours
    // below.
    case kSetBkColor: s.bkColour = r.U32(6) & 0xFFFFFF; break;
    case kSetTextColor: s.textColour = r.U32(6) & 0xFFFFFF; break;
    // The flush has to come before the change, so that lines held back so far belong to the old
    // window.
    case kSetWindowOrg: dc_.FlushLines(); s.winOrgY = r.S16(6), s.winOrgX = r.S16(8), s.windowSet = true; break;
    case kSetWindowExt:
        dc_.FlushLines();
        // An extent of zero would later be a divisor in the mapping, so such a record leaves the
        // old window in place.
        if (r.S16(6) != 0 && r.S16(8) != 0) s.winExtY = r.S16(6), s.winExtX = r.S16(8), s.windowSet = true;
        break;
    case kOffsetWindowOrg: dc_.FlushLines(); s.winOrgY += r.S16(6), s.winOrgX += r.S16(8); break;
    case kSetViewportOrg: s.vpOrgY = r.S16(6), s.vpOrgX = r.S16(8); break;
    case kSetViewportExt: if (r.S16(6) != 0 && r.S16(8) != 0) s.vpExtY = r.S16(6), s.vpExtX = r.S16(8); break;
    case kOffsetViewportOrg: s.vpOrgY += r.S16(6), s.vpOrgX += r.S16(8); break;
    case kScaleWindowExt: {
        const double yd = r.S16(6), yn = r.S16(8), xd = r.S16(10), xn = r.S16(12);
        // Each axis is multiplied by its numerator and divided by its denominator: an extent of
        // 1000 with 1 over 2 becomes 500. One zero among the four leaves both axes as they are.
        if (xd != 0 && yd != 0 && xn != 0 && yn != 0) dc_.FlushLines(), s.winExtX = s.winExtX * xn / xd, s.winExtY = s.winExtY * yn / yd;
        break;
    }
    case kScaleViewportExt: {
        const double yd = r.S16(6), yn = r.S16(8), xd = r.S16(10), xn = r.S16(12);
        if (xd != 0 && yd != 0 && xn != 0 && yn != 0) dc_.FlushLines(), s.vpScaleX = s.vpScaleX * xn / xd, s.vpScaleY = s.vpScaleY * yn / yd;
        break;
    }
    case kMoveTo: dc_.MoveTo(r.S16(8), r.S16(6)); break;
    case kLineTo: dc_.LineTo(r.S16(8), r.S16(6)); break;
    case kPolygon:
    case kPolyline: {
        const std::vector<double> xy = Points(r, 8, r.U16(6));
        if (xy.empty()) break;
        if (fn == kPolygon) dc_.Polygon(xy);
        else dc_.Polyline(xy, false);
        break;
    }
    case kPolyPolygon: {
        const uint16_t polys = r.U16(6);
        // The list of counts must fit before it is read. The points of all the polygons follow it
        // in one run, so their offset depends on the number of polygons.
        if (!r.Has(8, polys * 2u)) break;
        std::vector<uint32_t> counts;
        size_t total = 0;
        for (uint16_t i = 0; i < polys; ++i) counts.push_back(r.U16(8 + 2 * i)), total += counts.back();
        const std::vector<double> xy = Points(r, 8 + polys * 2u, total);
        if (!xy.empty()) dc_.PolyPolygon(xy, counts);
        break;
    }
    case kRectangle: dc_.Rectangle(r.S16(12), r.S16(10), r.S16(8), r.S16(6)); break;
    case kEllipse: dc_.Ellipse(r.S16(12), r.S16(10), r.S16(8), r.S16(6)); break;
    case kRoundRect: dc_.RoundRect(r.S16(16), r.S16(14), r.S16(12), r.S16(10), r.S16(8), r.S16(6)); break;
    case kIntersectClipRect: dc_.IntersectClip(r.S16(12), r.S16(10), r.S16(8), r.S16(6)); break;
    case kExcludeClipRect: dc_.ExcludeClip(r.S16(12), r.S16(10), r.S16(8), r.S16(6)); break;
    case kArc: case kPie: case kChord: {
        const Dc::ArcKind k = fn == kArc ? Dc::ArcKind::Arc : fn == kPie ? Dc::ArcKind::Pie : Dc::ArcKind::Chord;
        dc_.Arc(k, r.S16(20), r.S16(18), r.S16(16), r.S16(14), r.S16(12), r.S16(10), r.S16(8), r.S16(6));
        break;
    }
    case kSetPixel: dc_.Pixel(r.S16(12), r.S16(10), r.U32(6) & 0xFFFFFF); break;
    case kTextOut: Text(r, false); break;
    case kExtTextOut: Text(r, true); break;
    case kPatBlt: dc_.PatBlt(r.S16(16), r.S16(14), r.S16(12), r.S16(10), r.U32(6)); break;
    case kStretchDib: case kDibStretchBlt: case kDibBitBlt: case kSetDibToDev: Bitmap(r, fn); break;
    case kSelectObject: {
        const uint16_t i = r.U16(6);
        if (i < dc_.objects.size()) dc_.Select(dc_.objects[i]);
        break;
    }
    case kDeleteObject:
        // Resetting the slot instead of erasing it keeps the numbers of the objects behind it, and
        // the next create record can take it again.
        if (r.U16(6) < dc_.objects.size()) dc_.objects[r.U16(6)] = Object{};
        break;
    case kCreatePen: {
        Object *o = NewObject();
        if (o == nullptr) break;
        o->kind = Object::PenObject;
        o->pen = Pen{};
        o->pen.style = r.U16(6);
        o->pen.width = r.S16(8);
        o->pen.colour = r.U32(12) & 0xFFFFFF;
        break;
    }
    case kCreateBrush: {
        Object *o = NewObject();
        if (o == nullptr) break;
        o->kind = Object::BrushObject;
        o->brush = Brush{};
        o->brush.style = r.U16(6);
        o->brush.colour = r.U32(8) & 0xFFFFFF;
        o->brush.hatch = r.U16(12);
        break;
    }
    case kDibCreatePatternBrush:
    case kCreatePatternBrush: {
        // The slot is taken before the bitmap is looked at. If no pattern can be made, a grey
        // brush stays there and later object numbers still match.
        Object *o = NewObject();
        if (o == nullptr) break;
        o->kind = Object::BrushObject;
        o->brush = Brush{};
        o->brush.colour = 0x808080;
        if (fn == kDibCreatePatternBrush && r.n > 10) {
            View dib = r.Sub(10, r.n - 10);
            const uint32_t hs = dib.U32(0);
            const uint32_t bpp = hs == 12 ? dib.U16(10) : dib.U16(14);
            const uint32_t used = hs >= 40 ? dib.U32(32) : 0;
            const uint64_t table = bpp <= 8 ? static_cast<uint64_t>(used != 0 ? std::min<uint32_t>(used, 256) : (1u << bpp)) * (hs == 12 ? 3 : 4) : 0;
            if (hs >= 12 && hs + table <= dib.n) {
                cairo_surface_t *tile = DibSurface(dib.Sub(0, hs + static_cast<size_t>(table)),
                                                   dib.Sub(hs + static_cast<size_t>(table), dib.n - hs - static_cast<size_t>(table)),
                                                   &dc_.pixelBudget);
                if (tile != nullptr) {
                    o->brush.style = kBsDibPattern;
                    // The brush takes over the surface, and the last copy to let go of the pattern
                    // destroys it.
                    o->brush.pattern.reset(tile, cairo_surface_destroy);
                    o->brush.mono = bpp == 1;
                }
            }
        }
        break;
    }
    case kCreateFont: {
        Object *o = NewObject();
        if (o == nullptr) break;
        o->kind = Object::FontObject;
        o->font = Font{};
        Font &f = o->font;
        f.height = r.S16(6);
        f.width = r.S16(8);
        f.escapement = r.S16(10);
        f.weight = r.S16(14);
        f.italic = r.U8(16) != 0;
        f.underline = r.U8(17) != 0;
        f.strikeout = r.U8(18) != 0;
        f.charset = r.U8(19);
        // The face name has at most 32 bytes and may end early, at a zero byte or at the end of
        // the record.
        for (size_t i = 24; i < 24 + 32 && r.Has(i, 1) && r.p[i] != 0; ++i) {
            const uint32_t c = AnsiCharacter(r.p[i], 0, "");
            // The name is stored as UTF-8: code point 0xE9 becomes the two bytes C3 A9, and those
            // from 0x800 up take three.
            if (c < 0x80) f.face += static_cast<char>(c);
            else if (c < 0x800) f.face += static_cast<char>(0xC0 | (c >> 6)), f.face += static_cast<char>(0x80 | (c & 0x3F));
            else f.face += static_cast<char>(0xE0 | (c >> 12)), f.face += static_cast<char>(0x80 | ((c >> 6) & 0x3F)), f.face += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
    }
    case kCreatePalette: {
        Object *o = NewObject();
        // Nothing is read from the palette, but it must hold a slot or the objects created after
        // it would be numbered one too low.
        if (o != nullptr) o->kind = Object::Palette;
        break;
    }
    case kCreateRegion: {
        Object *o = NewObject();
        if (o == nullptr) break;
        o->kind = Object::Region;
        o->rects = Region(r);
        break;
    }
    case kSelectClipRegion: {
        const uint16_t i = r.U16(6);
        if (i < dc_.objects.size() && dc_.objects[i].kind == Object::Region) {
            // A copy is transformed, because the stored region stays in logical units and may be
            // selected again under another mapping. Filling a region passes the logical rectangles
            // as they are.
            std::vector<double> device = dc_.objects[i].rects;
            for (size_t k = 0; k + 1 < device.size(); k += 2) dc_.Transform(&device[k], &device[k + 1]);
            dc_.SelectClipRects(device, 5);
        } else {
            dc_.ResetClip();
        }
        break;
    }
    case kFillRegion: {
        const uint16_t ri = r.U16(6), bi = r.U16(8);
        if (ri < dc_.objects.size() && bi < dc_.objects.size() && dc_.objects[bi].kind == Object::BrushObject)
            dc_.FillRects(dc_.objects[ri].rects, dc_.objects[bi].brush);
        break;
    }
    case kPaintRegion: {
        const uint16_t ri = r.U16(6);
        if (ri < dc_.objects.size()) dc_.FillRects(dc_.objects[ri].rects, s.brush);
        break;
    }
    default: break;
    }
    (void)kBsNull;
}

// Calls each for one record after another. False is returned only when a record does not fit the
// data; the end record, the record limit, a callback that returns false and fewer than 6 bytes
// left all end it with true.
template <class F> bool Walk(View v, size_t first, uint32_t maxRecords, uint32_t *count, F &&each) {
    size_t at = first;
    *count = 0;
    while (at + 6 <= v.n) {
        const uint64_t size = static_cast<uint64_t>(v.U32(at)) * 2;
        const uint16_t fn = v.U16(at + 4);
        // The end record is recognised before its size is checked, so a wrong size there does no
        // harm.
        if (fn == kEof) return true;
        if (size < 6 || size > v.n - at) return false;
        if (*count >= maxRecords) return true;
        // Counted before the call, so the callback already sees the number of its own record,
        // starting at 1.
        ++*count;
        if (!each(View{v.p + at, static_cast<size_t>(size)}, fn)) return true;
        at += static_cast<size_t>(size);
    }
    return true;
}

} // namespace

// Returns false only for an unreadable header. Limits that are passed and records that do not fit
// become warnings, since the part before them can still be drawn.
bool WmfCheck(View v, const MetafileLimits &limits, MetafileScan *scan) {
    Layout l;
    if (!ReadHeader(v, &l, &scan->error)) return false;
    if (!l.placeable) FirstWindow(v, &l);
    // The size is in points, 72 to the inch: 2880 units at 1440 to the inch give 144. Without a
    // box it is zero.
    scan->width = l.width / l.inch * 72, scan->height = l.height / l.inch * 72;
    uint32_t count = 0;
    uint64_t points = 0;
    bool over = false;
    // The walk goes on after a limit is passed, so the warning can give the metafile's full
    // totals.
    const bool fits = Walk(v, l.first, UINT32_MAX, &count, [&](View r, uint16_t fn) {
        points += PointsOf(r, fn);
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
        scan->warning = "the metafile's record " + std::to_string(count + 1) +
                        " does not fit the picture; drawn up to there";
    }
    return true;
}

// Draws the picture and returns false only if the context reports that it was cut. An unreadable
// header draws nothing and returns true, as WmfCheck is where that error is told.
bool WmfPlay(View v, const MetafileLimits &limits, cairo_t *cr) {
    Layout l;
    std::string why;
    if (!ReadHeader(v, &l, &why)) return true;
    if (!l.placeable) FirstWindow(v, &l);
    double w = l.width, h = l.height;
    if (w <= 0 || h <= 0) {
        // Neither header nor records give a box: the records' own extent is the picture.
        w = h = 1;
    }
    cairo_matrix_t base = UnitBox(l.left, l.top, w, h);
    Dc dc(cr, base, limits, true);
    dc.refLeft = l.left, dc.refTop = l.top, dc.refW = w, dc.refH = h;
    if (!l.placeable && l.width > 0) {
        // The first window is the box: records before it draw in the same units.
        dc.s.winOrgX = l.left, dc.s.winOrgY = l.top, dc.s.winExtX = w, dc.s.winExtY = h;
    }
    WmfPlayer player(dc);
    uint32_t count = 0;
    // Once the context is exhausted, returning false ends the walk and the remaining records are
    // not read.
    Walk(v, l.first, limits.records, &count, [&](View r, uint16_t fn) {
        player.Record(r, fn);
        return !dc.exhausted;
    });
    // Lines still held back after the last record are drawn here; this must come before cut is
    // read, as drawing them may still change it.
    dc.FlushLines();
    return !dc.cut;
}

} // namespace mf
