// The metafile's device context on Cairo: the mapping of logical units onto the picture's
// unit square, pens, brushes (solid, hatched, patterned), paths, clipping, text through
// Pango placed at the metafile's own advances, and bitmaps under their raster operations.
#include "host/render/metafile/gdi.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/render/render.h"

namespace mf {

namespace {

// A pen style packs several fields into one number, so each must be masked before it is compared:
// the low four bits give the dash pattern, then come cap and join, and the geometric flag stands
// alone. 0x10201, for example, is a geometric dashed pen with flat ends.
enum : uint32_t { kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4,
                  kPsNull = 5, kPsUserStyle = 7, kPsStyleMask = 0xF, kPsEndcapMask = 0xF00,
                  kPsEndcapSquare = 0x100, kPsEndcapFlat = 0x200, kPsJoinMask = 0xF000,
                  kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000, kPsGeometric = 0x10000 };
enum : uint32_t { kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3, kBsDibPattern = 5,
                  kBsDibPatternPt = 6 };
enum : uint32_t { kHsHorizontal = 0, kHsVertical = 1, kHsFDiagonal = 2, kHsBDiagonal = 3,
                  kHsCross = 4, kHsDiagCross = 5 };
enum : uint32_t { kR2Black = 1, kR2Not = 6, kR2XorPen = 7, kR2MaskPen = 9, kR2NotXorPen = 10,
                  kR2Nop = 11, kR2MergePen = 15, kR2White = 16 };
enum : uint32_t { kMmText = 1, kMmLoMetric = 2, kMmHiMetric = 3, kMmLoEnglish = 4,
                  kMmHiEnglish = 5, kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8 };
enum : uint32_t { kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5 };
// The alignments overlap in their bits: kTaCenter (6) contains kTaRight (2), and kTaBaseline (24)
// contains kTaBottom (8). They have to be masked and compared for equality, as Text does; testing
// a single bit would take centred text for right-aligned.
enum : uint32_t { kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaHorizontalMask = 6,
                  kTaBottom = 8, kTaBaseline = 24, kTaVerticalMask = 24 };
enum : uint32_t { kEtoOpaque = 2, kEtoClipped = 4 };
constexpr uint32_t kOpaque = 2;
constexpr uint32_t kWinding = 2;
constexpr uint8_t kSymbolCharset = 2;
// The close flag is added to a point's type, so 3 means a line to the point that then closes the
// figure. PolyDraw strips the flag before it compares the type.
enum : uint8_t { kPtCloseFigure = 1, kPtLineTo = 2, kPtBezierTo = 4, kPtMoveTo = 6 };
// The side of a hatch's cell, in Cairo's device units.
constexpr int kHatchCell = 8;
// LineTo records gathered into one polyline, at most.
constexpr size_t kGatheredPoints = 512;
// A coordinate beyond this is no place on a page: such drawing is left out.
constexpr double kFarAway = 1e9;

// Red sits in the lowest byte and blue in the third, so 0x0000FF is pure red; the top byte is
// ignored. Cairo wants each channel from 0 to 1.
void SourceColour(cairo_t *cr, uint32_t c) {
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// Rejects NaN and the infinities as well as large values. LogicalToUser uses it to throw out
// scales that a near-zero window extent would produce.
bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < kFarAway; }

// Draws one tile for SetFill to repeat across the shape, and the caller owns the returned surface.
// Without an opaque background the gaps stay transparent, because a new ARGB32 surface starts out
// clear.
cairo_surface_t *HatchCell(uint32_t hatch, uint32_t colour, bool opaque, uint32_t bk) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kHatchCell, kHatchCell);
    cairo_t *c = cairo_create(s);
    if (opaque) {
        SourceColour(c, bk);
        cairo_paint(c);
    }
    SourceColour(c, colour);
    cairo_set_line_width(c, 1);
    // Smoothed edges would show as faint seams and grey fringes once the tile repeats, so pixels
    // are either on or off.
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    // With a cell of 8, m is 4.5, the centre of a pixel row, so a line of width 1 covers exactly
    // that row and does not straddle two.
    const double m = kHatchCell / 2.0 + 0.5, e = kHatchCell;
    if (hatch == kHsHorizontal || hatch == kHsCross) {
        cairo_move_to(c, 0, m), cairo_line_to(c, e, m);
    }
    if (hatch == kHsVertical || hatch == kHsCross) {
        cairo_move_to(c, m, 0), cairo_line_to(c, m, e);
    }
    if (hatch == kHsFDiagonal || hatch == kHsDiagCross) {
        // Three parallel lines one cell apart are drawn, from x = -8, 0 and 8. The outer two touch
        // the cell's corners, where the thickness of the neighbouring tiles' diagonals spills
        // over, so the hatch joins up when repeated.
        for (int k = -1; k <= 1; ++k) cairo_move_to(c, k * e, 0), cairo_line_to(c, k * e + e, e);
    }
    if (hatch == kHsBDiagonal || hatch == kHsDiagCross) {
        for (int k = 0; k <= 2; ++k) cairo_move_to(c, k * e, 0), cairo_line_to(c, k * e - e, e);
    }
    cairo_stroke(c);
    cairo_destroy(c);
    return s;
}

// The unicode text of characters as UTF-8, with where each character starts.
std::string Utf8(const std::vector<uint32_t> &chars, std::vector<size_t> *starts) {
    std::string out;
    for (uint32_t c : chars) {
        // The offset is taken before the character is appended. For 'a', U+00E9, 'b' the starts
        // are 0, 1 and 3, and Text searches this ascending list to turn a byte offset from Pango
        // back into a character index.
        starts->push_back(out.size());
        // Control characters show as spaces; noncharacters and surrogates become U+FFFD.
        HostAppendUtf8(out, c < 0x20 ? ' ' : c);
    }
    return out;
}

} // namespace

// Copies the bits of the 32-bit word into a float, which a pointer cast could not do within the
// language's aliasing rules. NaN and infinity become 0, so they never reach the matrices or
// coordinates computed from the value.
float View::F32(size_t at) const {
    const uint32_t v = U32(at);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return std::isfinite(f) ? f : 0.0f;
}

// Looking up 'a' serves as the test of whether the face has a symbol mapping at all. A symbol byte
// without a mapping of its own falls through to the ordinary rules: 0x80 to 0x9F go through the
// table (0x80 gives 0x20AC) and any other byte is its own code point.
uint32_t AnsiCharacter(uint8_t b, uint8_t charset, const std::string &face) {
    static constexpr uint16_t k1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (charset == kSymbolCharset || TextSymbolCharacter(face, 'a') != 0) {
        const uint32_t u = TextSymbolCharacter(face, b);
        if (u != 0) return u;
    }
    if (b >= 0x80 && b < 0xA0) return k1252[b - 0x80];
    return b;
}

Dc::Dc(cairo_t *c, const cairo_matrix_t &base, const MetafileLimits &limits, bool wmf)
    : cr(c), base_(base), limits_(limits), wmf_(wmf) {
    // The matrix in force at construction has to be remembered, because cairo_set_matrix replaces
    // the whole transform. LogicalToUser and UseDevice multiply it back in.
    cairo_get_matrix(cr, &start_);
    pixelBudget = limits.pixels;
    // The budget of painting: the picture's area on the device, covered so many times.
    const double area = std::fabs(start_.xx * start_.yy - start_.xy * start_.yx);
    // The determinant is the area of the unit square on the device. A start matrix scaling by 400
    // and 300 gives 120000 pixels, and with an overdraw of 50 the picture may paint 6000000 of
    // them. The floor of 1 leaves a degenerate picture some budget.
    workBudget_ = std::max(area, 1.0) * limits.overdraw;
    // This save stays open for the life of the object. ApplyClip restores to it and saves again,
    // and the destructor restores it for the last time, so other saves must be balanced within
    // their own method.
    cairo_save(cr);
    s.pen.colour = 0;
    s.brush.colour = 0xFFFFFF;
}

// Cairo does not keep the current path in its saved state, so it is cleared by hand before the
// caller gets the context back.
Dc::~Dc() {
    if (path_ != nullptr) cairo_path_destroy(path_);
    if (pango_ != nullptr) g_object_unref(pango_);
    cairo_new_path(cr);
    cairo_restore(cr);
}

// Charges n units of geometry against the picture's limit. The request that crosses the limit is
// itself refused, and from then on each call fails at once, so drawing methods ask before they
// touch the path.
bool Dc::Spend(uint64_t n) {
    if (exhausted) return false;
    points_ += n;
    if (points_ > limits_.points) exhausted = true;
    return !exhausted;
}

void Dc::Select(const Object &o) {
    switch (o.kind) {
    // Gathered lines are not yet stroked, so they must be drawn before the pen changes or they
    // would come out in the new one. Brush and font have no part in a stroke and need no flush.
    case Object::PenObject: FlushLines(); s.pen = o.pen; break;
    case Object::BrushObject: s.brush = o.brush; break;
    case Object::FontObject: s.font = o.font; break;
    default: break;
    }
}

// Builds the complete matrix from logical coordinates to Cairo's device: the mapping, then base_,
// then start_. cairo_matrix_multiply applies its first operand first, so the order of arguments
// matters. Since start_ is included, the result is to be set as the context's matrix, not
// concatenated to it.
cairo_matrix_t Dc::LogicalToUser() const {
    cairo_matrix_t m;
    if (wmf_) {
        // The window is stretched over the reference rectangle. With refW 1000, winExtX 500 and a
        // vpScaleX of 1, sx is 2; a window origin of 100 and refLeft 0 give an offset of -200, so
        // logical x 150 lands at 100. A zero extent falls back to a factor of 1.
        const double sx = (s.windowSet && s.winExtX != 0 ? refW / s.winExtX : 1) * s.vpScaleX;
        const double sy = (s.windowSet && s.winExtY != 0 ? refH / s.winExtY : 1) * s.vpScaleY;
        const double ox = s.windowSet ? refLeft - s.winOrgX * sx : 0;
        const double oy = s.windowSet ? refTop - s.winOrgY * sy : 0;
        cairo_matrix_init(&m, sx, 0, 0, sy, ox, oy);
    } else {
        double sx = 1, sy = 1;
        switch (s.mapMode) {
        // The metric, English and twips modes have y growing upwards, hence the negative vertical
        // scale. The factors are millimetres per logical unit: a twip is 1/1440 of an inch, or
        // 25.4 / 1440 mm.
        case kMmLoMetric: sx = devPerMmX * 0.1, sy = -devPerMmY * 0.1; break;
        case kMmHiMetric: sx = devPerMmX * 0.01, sy = -devPerMmY * 0.01; break;
        case kMmLoEnglish: sx = devPerMmX * 0.254, sy = -devPerMmY * 0.254; break;
        case kMmHiEnglish: sx = devPerMmX * 0.0254, sy = -devPerMmY * 0.0254; break;
        case kMmTwips: sx = devPerMmX * 25.4 / 1440, sy = -devPerMmY * 25.4 / 1440; break;
        case kMmIsotropic:
        case kMmAnisotropic:
            sx = s.winExtX != 0 ? s.vpExtX / s.winExtX : 1;
            sy = s.winExtY != 0 ? s.vpExtY / s.winExtY : 1;
            if (s.mapMode == kMmIsotropic) {
                // Isotropic mapping takes the smaller magnitude for both axes but lets each keep
                // its own direction: scales of 2 and -1 become 1 and -1.
                const double k = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(k, sx), sy = std::copysign(k, sy);
            }
            break;
        default: break;
        }
        // A zero or runaway scale would make the matrix impossible to invert, so that axis falls
        // back to one device unit per logical unit.
        if (!Finite(sx) || sx == 0) sx = 1;
        if (!Finite(sy) || sy == 0) sy = 1;
        cairo_matrix_t mapping;
        // The world transform applies first, then the window origin moves to the viewport origin:
        // a logical x equal to winOrgX comes out at vpOrgX whatever the scale.
        cairo_matrix_init(&mapping, sx, 0, 0, sy, s.vpOrgX - s.winOrgX * sx, s.vpOrgY - s.winOrgY * sy);
        cairo_matrix_multiply(&m, &s.world, &mapping);
    }
    cairo_matrix_t t;
    cairo_matrix_multiply(&t, &m, &base_);
    cairo_matrix_multiply(&m, &t, &start_);
    return m;
}

void Dc::UseLogical() {
    const cairo_matrix_t m = LogicalToUser();
    const double det = m.xx * m.yy - m.xy * m.yx;
    // Cairo puts the context into a lasting error state when it is given a matrix without an
    // inverse, and nothing would be drawn afterwards. The tiny scale shrinks the drawing to
    // practically a point instead and keeps the context working.
    if (det == 0 || !std::isfinite(det)) {
        cairo_matrix_t tiny;
        cairo_matrix_init_scale(&tiny, 1e-9, 1e-9);
        cairo_set_matrix(cr, &tiny);
        return;
    }
    cairo_set_matrix(cr, &m);
}

// Sets the matrix for coordinates already in the metafile's device pixels, such as the clip
// rectangles in SelectClipRects. Window, viewport and world transform are left out.
void Dc::UseDevice() {
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &base_, &start_);
    cairo_set_matrix(cr, &m);
}

// Converts a logical point to the metafile's device pixels. LogicalToUser ends in Cairo's device
// units, so start_ and then base_ are undone, in the reverse of the order in which they were
// applied. If base_ has no inverse, that last step is skipped.
void Dc::Transform(double *x, double *y) const {
    cairo_matrix_t m = LogicalToUser();
    cairo_matrix_t back = start_;
    cairo_matrix_multiply(&m, &m, &(cairo_matrix_invert(&back), back));
    cairo_matrix_t b = base_;
    if (cairo_matrix_invert(&b) == CAIRO_STATUS_SUCCESS) cairo_matrix_multiply(&m, &m, &b);
    cairo_matrix_transform_point(&m, x, y);
}

// ---- painting ---------------------------------------------------------------------------

void Dc::ApplyRop2(bool &draw) {
    // GDI combines pen and destination bit by bit, while Cairo offers blend operators. Where a
    // channel of the source is 0 or 255 the XorPen, MaskPen and MergePen cases agree exactly: a
    // 255 source over 200 gives 55 by difference and by XOR alike. Callers set the operator back
    // to OVER after painting.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    switch (s.rop2) {
    case kR2Nop: draw = false; break;
    case kR2Not:
    case kR2XorPen:
    case kR2NotXorPen: cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE); break;
    case kR2MaskPen: cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY); break;
    case kR2MergePen: cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN); break;
    default: break;
    }
}

// Prepares operator, fill rule and source for a brush and returns false when there is nothing to
// paint. The caller does the filling, and the context's matrix is the same afterwards as before.
bool Dc::SetFill(const Brush &b) {
    bool draw = b.style != kBsNull;
    ApplyRop2(draw);
    if (!draw) return false;
    // These modes ignore the brush's colour. For kR2Not the white source works together with the
    // DIFFERENCE operator set above, so each channel v turns into 255 - v.
    if (s.rop2 == kR2Black || s.rop2 == kR2White || s.rop2 == kR2Not) {
        SourceColour(cr, s.rop2 == kR2Black ? 0 : 0xFFFFFF);
        return true;
    }
    cairo_set_fill_rule(cr, s.polyFill == kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    if (b.style == kBsHatched) {
        cairo_surface_t *cell = HatchCell(b.hatch, b.colour, s.bkMode == kOpaque, s.bkColour);
        cairo_pattern_t *p = cairo_pattern_create_for_surface(cell);
        cairo_surface_destroy(cell);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t keep;
        cairo_get_matrix(cr, &keep);
        // Cairo fixes a pattern to the matrix in force when the source is set. Setting it under
        // the identity keeps the hatch at 8 device pixels a cell, whatever the logical scale; the
        // old matrix then comes back for the path.
        cairo_identity_matrix(cr);
        cairo_set_source(cr, p);
        cairo_set_matrix(cr, &keep);
        cairo_pattern_destroy(p);
        return true;
    }
    // A pattern brush that carries no bitmap drops past this block and paints in its plain colour.
    if ((b.style == kBsPattern || b.style == kBsDibPattern || b.style == kBsDibPatternPt) &&
        b.pattern != nullptr) {
        cairo_surface_t *tile = b.pattern.get();
        cairo_surface_t *mono = nullptr;
        if (b.mono) {
            // A 1-bit pattern shows the text colour for its clear bits and the background
            // colour for its set ones.
            const int w = cairo_image_surface_get_width(tile), h = cairo_image_surface_get_height(tile);
            mono = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            // Cairo may hold drawing back, so a surface is flushed before its bytes are touched
            // directly and marked dirty after they are written.
            cairo_surface_flush(tile);
            cairo_surface_flush(mono);
            const uint32_t fg = s.textColour, bg = s.bkColour;
            // Swaps red and blue, because the metafile keeps red in the low byte and Cairo's
            // pixels keep blue there: 0x0000FF becomes 0xFF0000.
            auto rgb = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
            for (int y = 0; y < h; ++y) {
                const auto *src = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(tile) + y * cairo_image_surface_get_stride(tile));
                auto *dst = reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(mono) + y * cairo_image_surface_get_stride(mono));
                for (int x = 0; x < w; ++x) dst[x] = 0xFF000000u | rgb((src[x] & 0xFFFFFF) != 0 ? bg : fg);
            }
            cairo_surface_mark_dirty(mono);
            tile = mono;
        }
        cairo_pattern_t *p = cairo_pattern_create_for_surface(tile);
        // The pattern holds its own reference to the surface, so the temporary one can be released
        // now. The brush's own tile stays with the brush.
        if (mono != nullptr) cairo_surface_destroy(mono);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t keep;
        cairo_get_matrix(cr, &keep);
        cairo_identity_matrix(cr);
        cairo_set_source(cr, p);
        cairo_set_matrix(cr, &keep);
        cairo_pattern_destroy(p);
        return true;
    }
    SourceColour(cr, b.colour);
    return true;
}

// Sets up operator, colour, width, ends, joins and dashes for the pen, and expects the logical
// matrix to be current because the pen's width is in logical units. It may leave the identity
// matrix behind, which does not move the path, since Cairo stores that in device units.
bool Dc::SetStroke() {
    const uint32_t style = s.pen.style & kPsStyleMask;
    bool draw = style != kPsNull;
    ApplyRop2(draw);
    if (!draw) return false;
    if (s.rop2 == kR2Black || s.rop2 == kR2White || s.rop2 == kR2Not) SourceColour(cr, s.rop2 == kR2Black ? 0 : 0xFFFFFF);
    else SourceColour(cr, s.pen.colour);
    // The pen's width in Cairo's device units; narrower than one, it is one, as on a screen.
    double ux = s.pen.width, uy = 0, vx = 0, vy = s.pen.width;
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_user_to_device_distance(cr, &vx, &vy);
    // The square root of the area spanned by the two width vectors is the mean width on the
    // device, even when the axes scale differently or are rotated. A pen of width 1 under a scale
    // of 0.05 measures 0.05 and takes the one-pixel branch below.
    const double device = std::sqrt(std::fabs(ux * vy - uy * vx));
    double unit = 1; // the dash unit, in the units the width is set in
    // Written as a negation so that NaN takes this branch too. Under the identity matrix a width
    // of 1 is exactly one device pixel.
    if (!(device >= 1) || !std::isfinite(device)) {
        cairo_identity_matrix(cr);
        cairo_set_line_width(cr, 1);
    } else {
        cairo_set_line_width(cr, s.pen.width);
        unit = s.pen.width;
    }
    const uint32_t cap = s.pen.style & kPsEndcapMask, join = s.pen.style & kPsJoinMask;
    cairo_set_line_cap(cr, cap == kPsEndcapFlat ? CAIRO_LINE_CAP_BUTT : cap == kPsEndcapSquare ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == kPsJoinBevel ? CAIRO_LINE_JOIN_BEVEL : join == kPsJoinMiter ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    cairo_set_miter_limit(cr, std::clamp(s.miter, 1.0, 100.0));
    // Dashes: a cosmetic pen's in pixels, a geometric pen's in multiples of its width; a wide
    // pen that is not geometric draws solid.
    const bool geometric = (s.pen.style & kPsGeometric) != 0;
    std::vector<double> d;
    if (style == kPsUserStyle) {
        for (double v : s.pen.dashes) d.push_back(std::max(v, 0.0) * (geometric ? 1 : unit));
    } else if (geometric || device < 1.5) {
        // For a geometric pen of width 4, kPsDash gives a dash of 12 and a gap of 4. A cosmetic
        // pen starts from 3 and 1, which the loop below triples to 9 and 3.
        const double k = geometric ? unit : 1;
        switch (style) {
        case kPsDash: d = {3 * k, k}; break;
        case kPsDot: d = {k, k}; break;
        case kPsDashDot: d = {3 * k, k, k, k}; break;
        case kPsDashDotDot: d = {3 * k, k, k, k, k, k}; break;
        default: break;
        }
        if (!geometric)
            for (double &v : d) v *= 3;
    }
    // Cairo treats a dash array of nothing but zeros as an error that disables the context, so
    // such a pen is drawn solid. The same goes for an overlong list.
    bool any = false;
    for (double v : d) any = any || v > 0;
    if (any && d.size() <= 32) cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
    else cairo_set_dash(cr, nullptr, 0, 0);
    // Unlike the rest of this method, this step paints: an undashed stroke in the background
    // colour goes down first, and the caller's dashed stroke covers it. The path is preserved for
    // that second stroke, and the pen's source is referenced so that replacing it does not free
    // it.
    if (any && s.bkMode == kOpaque && style != kPsUserStyle) {
        // Gaps of a dashed pen take the background colour.
        cairo_pattern_t *keep = cairo_pattern_reference(cairo_get_source(cr));
        SourceColour(cr, s.bkColour);
        cairo_set_dash(cr, nullptr, 0, 0);
        cairo_stroke_preserve(cr);
        cairo_set_source(cr, keep);
        cairo_pattern_destroy(keep);
        cairo_set_dash(cr, d.data(), static_cast<int>(d.size()), 0);
    }
    return true;
}

bool Dc::Afford(bool fill, bool stroke) {
    // What painting the current path costs, in device pixels, measured before it is painted:
    // the area of its bounds for a fill, its length times the line's width for a stroke.
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    // Under the identity matrix the extents and the flattened path come out in device pixels. The
    // caller's matrix is put back once the cost is known.
    cairo_identity_matrix(cr);
    double cost = 0;
    if (fill) {
        double x0, y0, x1, y1;
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        // The bounds stand in for the true area, so a thin diagonal shape costs as much as its
        // box: one 100 by 50 pixels is charged 5000.
        cost += (x1 - x0) * (y1 - y0);
    }
    if (stroke) {
        cairo_path_t *path = cairo_copy_path_flat(cr);
        double length = 0, lx = 0, ly = 0, mx = 0, my = 0;
        for (int i = 0; path->status == CAIRO_STATUS_SUCCESS && i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t &d = path->data[i];
            if (d.header.type == CAIRO_PATH_MOVE_TO) {
                lx = mx = path->data[i + 1].point.x, ly = my = path->data[i + 1].point.y;
            } else if (d.header.type == CAIRO_PATH_LINE_TO) {
                length += std::hypot(path->data[i + 1].point.x - lx, path->data[i + 1].point.y - ly);
                lx = path->data[i + 1].point.x, ly = path->data[i + 1].point.y;
            } else if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
                // Closing adds the side back to the figure's first point, which does not appear as
                // a line in Cairo's path data.
                length += std::hypot(mx - lx, my - ly);
                lx = mx, ly = my;
            }
        }
        cairo_path_destroy(path);
        double w = std::max(s.pen.width, 0.0), zero = 0;
        cairo_matrix_t m = LogicalToUser();
        cairo_matrix_transform_distance(&m, &w, &zero);
        // An antialiased line touches a pixel more on each side.
        cost += length * (std::max(std::fabs(w) + std::fabs(zero), 1.0) + 2);
    }
    cairo_set_matrix(cr, &keep);
    if (!std::isfinite(cost)) cost = 0;
    work_ += cost;
    // Two budgets must both hold: the picture's own, and the page's when one is given. The page's
    // is reached through a pointer, so what is charged here remains spent after this object is
    // gone.
    if (work_ <= workBudget_ && (limits_.pagePixels == nullptr || cost <= *limits_.pagePixels)) {
        if (limits_.pagePixels != nullptr) *limits_.pagePixels -= cost;
        return true;
    }
    // When the picture's budget still holds, the test above can have failed only through the
    // page's budget, so the pointer is known to be non-null here.
    if (work_ <= workBudget_) *limits_.pagePixels = 0; // the page's painting is spent
    exhausted = true;
    cut = true;
    return false;
}

// Fills first and strokes on top, keeping the path between the two. Cost is checked beforehand
// with null brushes and pens left out; when it cannot be afforded, the path is dropped and nothing
// is painted.
void Dc::Paint(bool fill, bool stroke, bool preserve) {
    if (!Afford(fill && s.brush.style != kBsNull, stroke && (s.pen.style & kPsStyleMask) != kPsNull)) {
        cairo_new_path(cr);
        return;
    }
    if (fill && SetFill(s.brush)) cairo_fill_preserve(cr);
    if (stroke) {
        // The pen's width is in logical units, but the path may have been set up under another
        // matrix, as FillPath does with the identity. Changing the matrix leaves the path where it
        // is.
        UseLogical();
        if (SetStroke()) cairo_stroke_preserve(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (!preserve) cairo_new_path(cr);
}

// Starts the outline of a shape. Gathered lines go out first to keep the painting order, and
// inside a path bracket the current path is kept, so the new outline is added to it. EndShape is
// the matching end.
void Dc::BeginShape() {
    FlushLines();
    if (!inPath) cairo_new_path(cr);
    UseLogical();
}

void Dc::EndShape(bool fill, bool stroke) {
    // Between BeginPath and EndPath shapes only collect in Cairo's current path; painting here
    // would also clear what was collected.
    if (inPath) return;
    Paint(fill, stroke);
}

// ---- geometry ---------------------------------------------------------------------------

void Dc::MoveTo(double x, double y) {
    if (inPath) {
        UseLogical();
        cairo_move_to(cr, x, y);
        figure_ = true;
    } else if (!lines_.empty()) {
        // A gathered run is a single polyline, so moving elsewhere ends it. The next LineTo then
        // begins a new run at the new position.
        FlushLines();
    }
    s.curX = x, s.curY = y;
}

void Dc::LineTo(double x, double y) {
    if (!Spend(1)) return;
    if (inPath) {
        UseLogical();
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, s.curX, s.curY);
        cairo_line_to(cr, x, y);
        figure_ = true;
    } else {
        // Lines one after another are gathered and drawn as polylines of a bounded length
        // (where a long one crosses itself, each crossing costs Cairo work).
        if (lines_.size() >= 2 * kGatheredPoints) FlushLines();
        // A new run begins at the current position. After a flush for length that is the last
        // point drawn, so the next polyline carries on without a gap.
        if (lines_.empty()) lines_ = {s.curX, s.curY};
        lines_.push_back(x);
        lines_.push_back(y);
    }
    s.curX = x, s.curY = y;
}

// Strokes the gathered run under the state in force now. The points are kept in logical units, so
// whatever changes the pen, the mapping or the clip has to flush beforehand.
void Dc::FlushLines() {
    if (lines_.empty()) return;
    std::vector<double> l;
    l.swap(lines_);
    cairo_new_path(cr);
    UseLogical();
    cairo_move_to(cr, l[0], l[1]);
    for (size_t i = 2; i + 1 < l.size(); i += 2) cairo_line_to(cr, l[i], l[i + 1]);
    Paint(false, true);
}

void Dc::Polyline(const std::vector<double> &xy, bool fromCurrent) {
    if (xy.size() < 2 || !Spend(xy.size() / 2)) return;
    if (!inPath && xy.size() > 2 * kGatheredPoints) {
        // Drawn in pieces, each from where the last ended.
        const size_t piece = 2 * kGatheredPoints;
        // With 1500 points and no starting position, `at` takes the values 2, 1026 and 2050, so
        // the pieces draw to points 1-512, 513-1024 and 1025-1499, counted from 0. Each begins
        // with the point before its range, which is why `at` starts at 2 here.
        for (size_t at = fromCurrent ? 0 : 2; at < xy.size() && !exhausted; at += piece) {
            std::vector<double> part;
            if (at == 0) part = {s.curX, s.curY};
            else part = {xy[at - 2], xy[at - 1]};
            part.insert(part.end(), xy.begin() + static_cast<long>(at),
                        xy.begin() + static_cast<long>(std::min(xy.size(), at + piece)));
            BeginShape();
            cairo_move_to(cr, part[0], part[1]);
            for (size_t i = 2; i + 1 < part.size(); i += 2) cairo_line_to(cr, part[i], part[i + 1]);
            EndShape(false, true);
        }
        if (fromCurrent) s.curX = xy[xy.size() - 2], s.curY = xy[xy.size() - 1];
        return;
    }
    BeginShape();
    size_t i = 0;
    if (fromCurrent) {
        // An open path that already has a current point is carried on from there; a fresh move
        // would break the figure in two.
        if (!inPath || !cairo_has_current_point(cr)) cairo_move_to(cr, s.curX, s.curY);
    } else {
        if (inPath) cairo_move_to(cr, xy[0], xy[1]);
        else cairo_move_to(cr, xy[0], xy[1]);
        i = 2;
    }
    for (; i + 1 < xy.size(); i += 2) cairo_line_to(cr, xy[i], xy[i + 1]);
    if (fromCurrent) s.curX = xy[xy.size() - 2], s.curY = xy[xy.size() - 1];
    figure_ = true;
    EndShape(false, true);
}

void Dc::Polygon(const std::vector<double> &xy) {
    PolyPolygon(xy, {static_cast<uint32_t>(xy.size() / 2)});
}

// Puts the polygons into one path before painting, so that the fill rule works across them and an
// inner polygon can cut a hole in an outer one.
void Dc::PolyPolygon(const std::vector<double> &xy, const std::vector<uint32_t> &counts) {
    if (!Spend(xy.size() / 2)) return;
    BeginShape();
    size_t at = 0;
    for (uint32_t n : counts) {
        // The product is formed in 64 bits, since twice a count of 0x80000000 would wrap to 0 in
        // 32. A count that reaches past the points ends the list, and the polygons before it are
        // still painted.
        if (at + 2ull * n > xy.size()) break;
        for (uint32_t k = 0; k < n; ++k, at += 2) {
            if (k == 0) cairo_move_to(cr, xy[at], xy[at + 1]);
            else cairo_line_to(cr, xy[at], xy[at + 1]);
        }
        if (n > 0) cairo_close_path(cr);
    }
    EndShape(true, true);
}

void Dc::PolyPolyline(const std::vector<double> &xy, const std::vector<uint32_t> &counts) {
    if (!Spend(xy.size() / 2)) return;
    BeginShape();
    size_t at = 0;
    for (uint32_t n : counts) {
        if (at + 2ull * n > xy.size()) break;
        for (uint32_t k = 0; k < n; ++k, at += 2) {
            if (k == 0) cairo_move_to(cr, xy[at], xy[at + 1]);
            else cairo_line_to(cr, xy[at], xy[at + 1]);
        }
    }
    EndShape(false, true);
}

void Dc::Bezier(const std::vector<double> &xy, bool fromCurrent) {
    if (xy.size() < 2 || !Spend(xy.size() / 2)) return;
    BeginShape();
    size_t i = 0;
    if (fromCurrent) {
        if (!inPath || !cairo_has_current_point(cr)) cairo_move_to(cr, s.curX, s.curY);
    } else {
        cairo_move_to(cr, xy[0], xy[1]);
        i = 2;
    }
    // Each curve takes three points, two controls and an end. An incomplete group at the end of
    // the list is ignored.
    for (; i + 5 < xy.size(); i += 6) cairo_curve_to(cr, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], xy[i + 4], xy[i + 5]);
    // i now stands just past the last whole curve. Seven points from the current position make two
    // curves and leave i at 12, so the position becomes the sixth point, not the unused seventh.
    if (fromCurrent && i >= 6) s.curX = xy[i - 2], s.curY = xy[i - 1];
    figure_ = true;
    EndShape(false, true);
}

void Dc::PolyDraw(const std::vector<double> &xy, const std::vector<uint8_t> &types) {
    if (!Spend(types.size())) return;
    BeginShape();
    if (!cairo_has_current_point(cr)) cairo_move_to(cr, s.curX, s.curY);
    for (size_t i = 0; i < types.size() && 2 * i + 1 < xy.size(); ++i) {
        const uint8_t t = types[i] & ~kPtCloseFigure;
        const double x = xy[2 * i], y = xy[2 * i + 1];
        if (t == kPtMoveTo) cairo_move_to(cr, x, y);
        else if (t == kPtLineTo) cairo_line_to(cr, x, y);
        else if (t == kPtBezierTo && i + 2 < types.size() && 2 * i + 5 < xy.size()) {
            cairo_curve_to(cr, x, y, xy[2 * i + 2], xy[2 * i + 3], xy[2 * i + 4], xy[2 * i + 5]);
            // A curve uses up three entries. Moving i to its end point makes the lines below read
            // the close flag and the new position from that point, not from the first control
            // point.
            i += 2;
        }
        if ((types[i] & kPtCloseFigure) != 0) cairo_close_path(cr);
        s.curX = xy[2 * i], s.curY = xy[2 * i + 1];
    }
    EndShape(false, true);
}

void Dc::Rectangle(double l, double t, double r, double b) {
    if (!Spend(4)) return;
    BeginShape();
    cairo_move_to(cr, l, t);
    cairo_line_to(cr, r, t);
    cairo_line_to(cr, r, b);
    cairo_line_to(cr, l, b);
    cairo_close_path(cr);
    EndShape(true, true);
}

void Dc::Ellipse(double cx, double cy, double rx, double ry, double a0, double a1, bool ccwVisual) {
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_translate(cr, cx, cy);
    // The arc is a unit circle stretched by the two radii. A radius of zero would make the matrix
    // impossible to invert, so a tiny one stands in. The old matrix is restored afterwards, so
    // that the pen is not stretched along with the shape.
    cairo_scale(cr, rx != 0 ? rx : 1e-9, ry != 0 ? ry : 1e-9);
    // Counterclockwise on the page is the negative direction where y grows downwards.
    const cairo_matrix_t m = LogicalToUser();
    const bool flipped = m.xx * m.yy - m.xy * m.yx < 0;
    if (ccwVisual != flipped) cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    else cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_set_matrix(cr, &keep);
}

void Dc::RoundRect(double l, double t, double r, double b, double w, double h) {
    if (!Spend(16)) return;
    BeginShape();
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // w and h are the full width and height of the corner's ellipse, so they are halved, and
    // neither radius may pass half its side. For a 100 by 40 box with w = h = 60, rx is 30 and ry
    // is cut to 20. The swaps above keep the sides positive for this.
    const double rx = std::min(std::fabs(w) / 2, (r - l) / 2), ry = std::min(std::fabs(h) / 2, (b - t) / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, l, t, r - l, b - t);
    } else {
        cairo_new_sub_path(cr);
        auto corner = [&](double cx, double cy, double a0) {
            cairo_matrix_t keep;
            cairo_get_matrix(cr, &keep);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
            cairo_set_matrix(cr, &keep);
        };
        // The corners run top right, bottom right, bottom left, top left. cairo_arc draws a line
        // from the current point to its own start, which supplies the straight sides between them.
        corner(r - rx, t + ry, -M_PI / 2);
        corner(r - rx, b - ry, 0);
        corner(l + rx, b - ry, M_PI / 2);
        corner(l + rx, t + ry, M_PI);
        cairo_close_path(cr);
    }
    EndShape(true, true);
}

void Dc::Ellipse(double l, double t, double r, double b) {
    if (!Spend(16)) return;
    BeginShape();
    // Without a new sub-path, Cairo would join the current point to the start of the ellipse with
    // a line when a path is being collected.
    cairo_new_sub_path(cr);
    Ellipse((l + r) / 2, (t + b) / 2, std::fabs(r - l) / 2, std::fabs(b - t) / 2, 0, 2 * M_PI, false);
    cairo_close_path(cr);
    EndShape(true, true);
}

// Draws the part of the ellipse inside the box between two rays from its centre. The given start
// and end points only set directions and need not lie on the ellipse.
void Dc::Arc(ArcKind kind, double l, double t, double r, double b, double xs, double ys,
             double xe, double ye) {
    if (!Spend(16)) return;
    BeginShape();
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    if (rx == 0 || ry == 0) {
        EndShape(false, false);
        return;
    }
    // Dividing by the radii gives the angle on the unit circle that is later stretched. In a box
    // 200 by 100 the start point (200, 100) gives atan2(1, 1), or 45 degrees, where the plain
    // direction would be about 27 and miss the ray.
    const double a0 = std::atan2((ys - cy) / ry, (xs - cx) / rx);
    double a1 = std::atan2((ye - cy) / ry, (xe - cx) / rx);
    const bool ccw = !s.clockwise;
    // Counterclockwise on the page with y growing downwards is a decreasing angle.
    const cairo_matrix_t m = LogicalToUser();
    const bool flipped = m.xx * m.yy - m.xy * m.yx < 0;
    // A mapping that mirrors one axis turns the visible direction round, so the two conditions are
    // compared for difference. The loops below then put a1 on the proper side of a0: going
    // negative from 0, an end at 90 degrees becomes -270. Equal angles give a full turn.
    const bool negative = ccw != flipped;
    if (negative) {
        while (a1 >= a0) a1 -= 2 * M_PI;
    } else {
        while (a1 <= a0) a1 += 2 * M_PI;
    }
    const double sx = cx + rx * std::cos(a0), sy = cy + ry * std::sin(a0);
    // A pie runs from the centre out to the arc, and ArcTo links the current position to the arc's
    // start. Arc and Chord begin a separate figure, so nothing connects them to what came before.
    if (kind == ArcKind::Pie) {
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, sx, sy);
    } else if (kind == ArcKind::ArcTo) {
        if (!cairo_has_current_point(cr)) cairo_move_to(cr, s.curX, s.curY);
        cairo_line_to(cr, sx, sy);
    } else {
        cairo_new_sub_path(cr);
    }
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    if (negative) cairo_arc_negative(cr, 0, 0, 1, a0, a1);
    else cairo_arc(cr, 0, 0, 1, a0, a1);
    cairo_set_matrix(cr, &keep);
    if (kind == ArcKind::ArcTo) {
        // The position moves to where the arc really ends on the ellipse, not to the end point
        // passed in, which may lie off the curve.
        s.curX = cx + rx * std::cos(a1), s.curY = cy + ry * std::sin(a1);
        figure_ = true;
    }
    const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
    if (closed) cairo_close_path(cr);
    EndShape(closed, true);
}

void Dc::Pixel(double x, double y, uint32_t colour) {
    if (!Spend(1)) return;
    FlushLines();
    UseLogical();
    cairo_new_path(cr);
    double w = 1, h = 1;
    // One device pixel is measured back into logical units, so under a scaling mapping the dot
    // keeps its size at any zoom.
    cairo_device_to_user_distance(cr, &w, &h);
    cairo_rectangle(cr, x, y, w, h);
    SourceColour(cr, colour);
    cairo_fill(cr);
}

void Dc::FillRects(const std::vector<double> &r, const Brush &brush) {
    if (!Spend(r.size())) return;
    FlushLines();
    cairo_new_path(cr);
    UseLogical();
    for (size_t i = 0; i + 3 < r.size(); i += 4) cairo_rectangle(cr, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1]);
    // Set here as well as through s.polyFill below, because SetFill returns before setting a fill
    // rule in some drawing modes. The winding rule keeps the overlap of two rectangles drawn in
    // the same direction filled, where even-odd would leave a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    const uint32_t keep = s.polyFill;
    s.polyFill = kWinding;
    if (SetFill(brush)) cairo_fill(cr);
    s.polyFill = keep;
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
}

// ---- paths ------------------------------------------------------------------------------

void Dc::BeginPath() {
    FlushLines();
    if (path_ != nullptr) cairo_path_destroy(path_), path_ = nullptr;
    cairo_new_path(cr);
    inPath = true;
    figure_ = false;
}

void Dc::EndPath() {
    if (!inPath) return;
    inPath = false;
    // Copying under the identity matrix stores the path in device units, so a later change of
    // mapping does not move it. AppendSaved puts it back under the same matrix.
    cairo_identity_matrix(cr);
    if (path_ != nullptr) cairo_path_destroy(path_);
    path_ = cairo_copy_path(cr);
    cairo_new_path(cr);
}

void Dc::AbortPath() {
    inPath = false;
    cairo_new_path(cr);
    if (path_ != nullptr) cairo_path_destroy(path_), path_ = nullptr;
}

void Dc::CloseFigure() {
    if (inPath && cairo_has_current_point(cr)) cairo_close_path(cr);
}

void Dc::AppendSaved() {
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    // cairo_copy_path reports failure through the status of the path it returns; appending such a
    // path would carry the error into the context.
    if (path_ != nullptr && path_->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path_);
}

// Uses up the saved path, ending an open one first. A second call without a new path does nothing.
void Dc::FillPath(bool fill, bool stroke) {
    if (inPath) EndPath();
    if (path_ == nullptr) return;
    AppendSaved();
    Paint(fill, stroke);
    cairo_path_destroy(path_);
    path_ = nullptr;
}

void Dc::ClipPath(uint32_t mode) {
    if (inPath) EndPath();
    if (path_ == nullptr) return;
    ClipItem item;
    // Ownership passes from path_ to the shared clip item, which frees the path with its last
    // copy. States stored by Save can therefore hold the same clip without copying the points.
    item.path.reset(path_, cairo_path_destroy);
    item.evenOdd = s.polyFill != kWinding;
    path_ = nullptr;
    if (mode == kRgnCopy || mode == kRgnOr || mode == kRgnXor) s.clip.clear();
    if (mode != kRgnOr && mode != kRgnXor && mode != kRgnDiff) s.clip.push_back(item);
    ApplyClip();
}

// ---- clipping ---------------------------------------------------------------------------

void Dc::ApplyClip() {
    // Lines gathered so far belong under the clip that was in force when they were given, so they
    // are drawn before it goes.
    FlushLines();
    cairo_restore(cr);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    for (const ClipItem &c : s.clip) {
        if (c.path == nullptr || c.path->status != CAIRO_STATUS_SUCCESS) continue;
        cairo_append_path(cr, c.path.get());
        cairo_set_fill_rule(cr, c.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        cairo_clip(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

void Dc::IntersectClip(double l, double t, double r, double b) {
    cairo_new_path(cr);
    UseLogical();
    cairo_rectangle(cr, l, t, r - l, b - t);
    // The rectangle was added under the logical matrix and is copied out under the identity, so
    // the clip item holds device units and a later change of mapping leaves it in place.
    cairo_identity_matrix(cr);
    ClipItem item;
    item.path.reset(cairo_copy_path(cr), cairo_path_destroy);
    cairo_new_path(cr);
    s.clip.push_back(item);
    ApplyClip();
}

void Dc::ExcludeClip(double l, double t, double r, double b) {
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    // The clip becomes a huge rectangle plus the excluded one under the even-odd rule. A point in
    // the excluded part lies inside both, an even count, and is clipped away; elsewhere the count
    // is one and drawing goes through.
    cairo_rectangle(cr, -kFarAway, -kFarAway, 2 * kFarAway, 2 * kFarAway);
    UseLogical();
    cairo_rectangle(cr, l, t, r - l, b - t);
    cairo_identity_matrix(cr);
    ClipItem item;
    item.path.reset(cairo_copy_path(cr), cairo_path_destroy);
    item.evenOdd = true;
    cairo_new_path(cr);
    s.clip.push_back(item);
    ApplyClip();
}

void Dc::SelectClipRects(const std::vector<double> &r, uint32_t mode) {
    if (mode == kRgnCopy || mode == kRgnOr || mode == kRgnXor) s.clip.clear();
    if (mode == kRgnOr || mode == kRgnXor || (mode == kRgnCopy && r.empty())) {
        ApplyClip();
        return;
    }
    cairo_new_path(cr);
    if (mode == kRgnDiff) {
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, -kFarAway, -kFarAway, 2 * kFarAway, 2 * kFarAway);
    }
    // The rectangles of a region are in the metafile's device pixels, unlike those of
    // IntersectClip and ExcludeClip, which are logical.
    UseDevice();
    for (size_t i = 0; i + 3 < r.size(); i += 4) cairo_rectangle(cr, r[i], r[i + 1], r[i + 2] - r[i], r[i + 3] - r[i + 1]);
    cairo_identity_matrix(cr);
    ClipItem item;
    item.path.reset(cairo_copy_path(cr), cairo_path_destroy);
    item.evenOdd = mode == kRgnDiff;
    cairo_new_path(cr);
    s.clip.push_back(item);
    ApplyClip();
}

void Dc::ResetClip() {
    s.clip.clear();
    ApplyClip();
}

void Dc::Save() {
    FlushLines();
    // The whole drawing state is copied, clip list included. The cap bounds the memory that a long
    // run of save records can take.
    if (saved_.size() < 4096) saved_.push_back(s);
}

void Dc::Restore(int32_t which) {
    FlushLines();
    // A negative number counts back from the newest saved state; a positive one names it.
    size_t keep;
    if (which < 0) {
        // Widened to 64 bits before the sign is changed, since the most negative 32-bit number has
        // no positive counterpart. With three states saved, -1 picks index 2, the newest, and both
        // -3 and 1 pick index 0.
        const uint64_t back = static_cast<uint64_t>(-static_cast<int64_t>(which));
        if (back > saved_.size()) return;
        keep = saved_.size() - static_cast<size_t>(back);
    } else {
        if (which == 0 || static_cast<size_t>(which) > saved_.size()) return;
        keep = static_cast<size_t>(which) - 1;
    }
    const bool sameClip = saved_[keep].clip.size() == s.clip.size();
    s = saved_[keep];
    // The state returned to and the ones saved after it are discarded. Cairo's clip is not part of
    // s, so it is rebuilt from the restored list just below.
    saved_.resize(keep);
    (void)sameClip;
    ApplyClip();
}

// ---- text -------------------------------------------------------------------------------

void Dc::Text(double x, double y, const std::vector<uint32_t> &chars, const std::vector<double> &dx,
              uint32_t options, const double *rect, double xScale) {
    FlushLines();
    if (!Spend(chars.size() + 1)) return;
    // The scaling, rotation and clip made for this text end with the matching restore, which the
    // early return for empty text has to call too.
    cairo_save(cr);
    cairo_new_path(cr);
    UseLogical();
    if (rect != nullptr && (options & kEtoOpaque) != 0) {
        cairo_rectangle(cr, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
        SourceColour(cr, s.bkColour);
        cairo_fill(cr);
    }
    if (rect != nullptr && (options & kEtoClipped) != 0) {
        cairo_rectangle(cr, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
        cairo_clip(cr);
    }
    // Text without characters has still painted its opaque rectangle by now, so such a record
    // works as a plain rectangle fill.
    if (chars.empty()) {
        cairo_restore(cr);
        return;
    }
    const cairo_matrix_t m = LogicalToUser();
    const bool flipped = m.xx * m.yy - m.xy * m.yx < 0;
    if (s.textAlign & kTaUpdateCp) x = s.curX, y = s.curY;
    cairo_translate(cr, x, y);
    // Where the mapping has y growing upwards the glyphs would stand on their heads, so the
    // vertical axis is turned back at the text's origin.
    if (flipped) cairo_scale(cr, 1, -1);
    // The escapement is in tenths of a degree, counterclockwise: 900 gives a quarter turn,
    // negative because Cairo's angles grow clockwise when y points down.
    cairo_rotate(cr, -s.font.escapement * M_PI / 1800);
    const Font &f = s.font;
    // A negative height is the character size itself, so -20 gives 20. A positive one is the
    // height of the whole cell, and 0.87 approximates the character size within it: 20 gives 17.4.
    double size = f.height < 0 ? -f.height : f.height * 0.87;
    if (size == 0) size = 12;
    size = std::clamp(size, 0.01, 1e6);
    // Pango lays out at a size it can hold; the context scales it to the font's.
    const double k = size / 64;
    cairo_scale(cr, k, k);
    if (xScale > 0 && xScale != 1 && std::isfinite(xScale)) cairo_scale(cr, xScale, 1);
    // The Pango context is made once and kept for later calls. Hinting is off because glyph widths
    // rounded to pixels at size 64 would be wrong at the size really shown.
    if (pango_ == nullptr) {
        PangoContext *ctx = pango_cairo_create_context(cr);
        cairo_font_options_t *fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(ctx, fo);
        cairo_font_options_destroy(fo);
        pango_ = ctx;
    }
    auto *ctx = static_cast<PangoContext *>(pango_);
    pango_cairo_update_context(cr, ctx);
    PangoFontDescription *d = pango_font_description_new();
    std::string family = f.face.empty() ? "Arial" : f.face;
    // Pango reads a family name as a comma-separated list, so a comma inside the face's name would
    // split it.
    std::replace(family.begin(), family.end(), ',', ' ');
    bool symbol = false;
    for (uint32_t c : chars) symbol = symbol || (c >= 0xF020 && c <= 0xF0FF);
    std::vector<uint32_t> shown = chars;
    if (TextSymbolCharacter(f.face, 'a') != 0 || f.charset == kSymbolCharset) {
        for (uint32_t &c : shown) {
            // Symbol text may come as plain bytes or as codes from 0xF000 up; both are brought
            // down to the byte before the lookup, so 0xF061 is looked up as 0x61.
            const uint32_t u = TextSymbolCharacter(f.face, c >= 0xF000 && c <= 0xF0FF ? c - 0xF000 : c);
            if (u != 0) c = u, symbol = true;
        }
        if (symbol) family = "DejaVu Sans";
    }
    pango_font_description_set_family(d, family.c_str());
    pango_font_description_set_weight(d, static_cast<PangoWeight>(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 1000)));
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_font_description_set_absolute_size(d, 64.0 * PANGO_SCALE);
    PangoLayout *layout = pango_layout_new(ctx);
    pango_layout_set_font_description(layout, d);
    std::vector<size_t> starts;
    const std::string text = Utf8(shown, &starts);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    if (f.underline || f.strikeout) {
        PangoAttrList *attrs = pango_attr_list_new();
        if (f.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (f.strikeout) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    PangoLayoutLine *line = pango_layout_get_line(layout, 0);
    double total = 0;
    if (line != nullptr && !dx.empty()) {
        // Each character's advance is the metafile's own: the first glyph of a character
        // takes it, the others none.
        std::vector<int> advance(chars.size(), 0);
        for (size_t i = 0; i < chars.size(); ++i) {
            // An advance of 8 logical units at k = 0.25 is 32 layout units, stored as 32 *
            // PANGO_SCALE. The clamp keeps the conversion to int in range, and characters past the
            // end of dx get no advance.
            const double a = i < dx.size() ? dx[i] / k : 0;
            advance[i] = static_cast<int>(std::clamp(a * PANGO_SCALE, -1e9, 1e9));
            total += i < dx.size() ? dx[i] : 0;
        }
        auto charAt = [&](int byte) {
            // Finds the last character starting at or before the byte. With starts 0, 1 and 3,
            // byte 2 lies in character 1. Pango's cluster offsets count from the run's start, so
            // callers add the run's offset first.
            return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), static_cast<size_t>(byte)) - starts.begin()) - 1;
        };
        for (GSList *l = line->runs; l != nullptr; l = l->next) {
            auto *run = static_cast<PangoGlyphItem *>(l->data);
            PangoGlyphString *g = run->glyphs;
            for (int i = 0; i < g->num_glyphs; ++i) {
                const int cluster = g->log_clusters[i];
                const bool first = i == 0 || g->log_clusters[i - 1] != cluster;
                if (!first) {
                    g->glyphs[i].geometry.width = 0;
                    continue;
                }
                int next = run->item->length;
                for (int j = i + 1; j < g->num_glyphs; ++j)
                    if (g->log_clusters[j] != cluster) {
                        next = g->log_clusters[j];
                        break;
                    }
                const size_t c0 = charAt(run->item->offset + cluster);
                const size_t c1 = next >= run->item->length ? charAt(run->item->offset + run->item->length - 1) + 1 : charAt(run->item->offset + next);
                int w = 0;
                // A cluster can stand for several characters, such as a ligature, so its glyph
                // takes the sum of their advances and the text after it stays in place.
                for (size_t c = c0; c < c1 && c < advance.size(); ++c) w += advance[c];
                g->glyphs[i].geometry.width = w;
            }
        }
    } else if (line != nullptr) {
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        // Multiplying by k brings Pango's natural width back to logical units, so total has the
        // same unit here as when it is summed from dx.
        total = logical.width / static_cast<double>(PANGO_SCALE) * k;
    }
    // The line's own extents: its top lies ascent above the baseline, its bottom descent below.
    double ascent = 0, descent = 0;
    if (line != nullptr) {
        PangoRectangle ink, logical;
        pango_layout_line_get_extents(line, &ink, &logical);
        ascent = -logical.y / static_cast<double>(PANGO_SCALE);
        descent = (logical.height + logical.y) / static_cast<double>(PANGO_SCALE);
    }
    const uint32_t h = s.textAlign & kTaHorizontalMask, v = s.textAlign & kTaVerticalMask;
    const double width = total / k;
    double x0 = h == kTaCenter ? -width / 2 : h == kTaRight ? -width : 0;
    // Pango draws the line from its baseline. With ascent 60 and descent 15, top-aligned text puts
    // the baseline 60 below the given point, bottom-aligned text 15 above it.
    const double y0 = v == kTaBaseline ? 0 : v == kTaBottom ? -descent : ascent;
    if (line != nullptr) {
        SourceColour(cr, s.textColour);
        cairo_move_to(cr, x0, y0);
        {
            [[maybe_unused]] RenderLeaksIgnored ignored; // Pango keeps what it drew boxes with
            pango_cairo_show_layout_line(cr, line);
        }
    }
    // With kTaUpdateCp the next text carries on where this one ended: ahead by its width, or back
    // by it when right-aligned. Centred text leaves the position alone.
    if (s.textAlign & kTaUpdateCp) s.curX = x + (h == kTaRight ? -total : h == kTaCenter ? 0 : total);
    g_object_unref(layout);
    pango_font_description_free(d);
    cairo_new_path(cr);
    cairo_restore(cr);
}

// ---- bitmaps ----------------------------------------------------------------------------

void Dc::PatBlt(double x, double y, double w, double h, uint32_t rop) {
    if (!Spend(4)) return;
    FlushLines();
    cairo_new_path(cr);
    UseLogical();
    cairo_rectangle(cr, x, y, w, h);
    if (rop == kRopBlackness || rop == kRopWhiteness) {
        SourceColour(cr, rop == kRopBlackness ? 0 : 0xFFFFFF);
        cairo_fill(cr);
        return;
    }
    if (rop == kRopDstInvert) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        SourceColour(cr, 0xFFFFFF);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        return;
    }
    if (rop == kRopDest) {
        cairo_new_path(cr);
        return;
    }
    const uint32_t keep = s.rop2;
    // SetFill takes its operator from s.rop2, so the raster operation is translated into it for
    // this one fill and the real mode is put back. ApplyRop2 and SetFill have no case for 13,
    // which makes it a plain paint with the brush.
    s.rop2 = rop == kRopPatInvert ? static_cast<uint32_t>(kR2XorPen) : 13u;
    if (SetFill(s.brush)) cairo_fill(cr);
    s.rop2 = keep;
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_new_path(cr);
}

void Dc::Blit(cairo_surface_t *src, double dx, double dy, double dw, double dh, double sx, double sy,
              double sw, double sh, uint32_t rop, double alpha) {
    if (src == nullptr) {
        PatBlt(dx, dy, dw, dh, rop);
        return;
    }
    // A zero source size would divide by zero below, and a zero target would give a matrix without
    // an inverse, which disables the Cairo context.
    if (!Spend(4) || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
    if (rop == kRopDest) return;
    FlushLines();
    cairo_save(cr);
    cairo_new_path(cr);
    UseLogical();
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    // From here on user space is the bitmap's own pixels. With dx 10, dw 100, sx 5 and sw 50 the
    // scale is 2, and source column 30 lands at 10 + (30 - 5) * 2 = 60. Negative sizes mirror the
    // image.
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_translate(cr, -sx, -sy);
    cairo_surface_t *image = src;
    bool own = false;
    if (rop == kRopNotSrcCopy || rop == kRopMergePaint || rop == kRopNotSrcErase) {
        // The source inverted.
        const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
        // The difference from a white ground turns each channel v into 255 - v. It is done on a
        // copy so that the caller's bitmap stays as it was; own marks the copy for release at the
        // end.
        image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t *c = cairo_create(image);
        cairo_set_source_rgb(c, 1, 1, 1);
        cairo_paint(c);
        cairo_set_operator(c, CAIRO_OPERATOR_DIFFERENCE);
        cairo_set_source_surface(c, src, 0, 0);
        cairo_paint(c);
        cairo_destroy(c);
        own = true;
    }
    if (rop == kRopPsdpxax) {
        // The brush where the source is black, the destination where it is white: the
        // source's darkness as a mask of the brush.
        const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
        cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_surface_flush(src);
        cairo_surface_flush(mask);
        for (int y = 0; y < h; ++y) {
            const auto *p = reinterpret_cast<const uint32_t *>(cairo_image_surface_get_data(src) + y * cairo_image_surface_get_stride(src));
            uint8_t *q = cairo_image_surface_get_data(mask) + y * cairo_image_surface_get_stride(mask);
            for (int x = 0; x < w; ++x) {
                const uint32_t v = p[x];
                // A weighted brightness whose weights 3, 6 and 1 add up to 10, so white gives 255
                // and a mask of 0, black gives 0 and a mask of 255, and greys blend brush and
                // destination.
                const uint32_t lum = (((v >> 16) & 0xFF) * 3 + ((v >> 8) & 0xFF) * 6 + (v & 0xFF)) / 10;
                q[x] = static_cast<uint8_t>(255 - lum);
            }
        }
        cairo_surface_mark_dirty(mask);
        cairo_matrix_t keep;
        cairo_get_matrix(cr, &keep);
        if (SetFill(s.brush)) {
            cairo_set_matrix(cr, &keep);
            // The mask is placed under the bitmap's matrix, so it stretches with the target while
            // the brush's pattern stays at device size. No inverted copy exists on this branch, so
            // the early return has only the mask to free.
            cairo_mask_surface(cr, mask, 0, 0);
        }
        cairo_surface_destroy(mask);
        cairo_restore(cr);
        return;
    }
    switch (rop) {
    case kRopSrcAnd:
    case kRopMergePaint: cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY); break;
    case kRopSrcPaint: cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN); break;
    case kRopSrcInvert:
    case kRopSrcErase: cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE); break;
    default: break;
    }
    cairo_set_source_surface(cr, image, 0, 0);
    // Smoothing at the bitmap's border would otherwise mix in transparent pixels and leave a faint
    // edge. Padding repeats the border pixels, and the clip to the source rectangle below stops
    // them from spreading further.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // A bitmap stretched to several times its size shows its pixels, as GDI stretches them,
    // rather than blurred across each other.
    double ux = 1, uy = 0;
    // Measures how long one source pixel is on the device, also under rotation. Above 2 the
    // nearest pixel is taken; at 2 or less Cairo's smoothing stays on.
    cairo_user_to_device_distance(cr, &ux, &uy);
    if (std::hypot(ux, uy) > 2) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, sx, sy, sw, sh);
    cairo_clip(cr);
    if (alpha < 1) cairo_paint_with_alpha(cr, std::max(alpha, 0.0));
    else cairo_paint(cr);
    if (own) cairo_surface_destroy(image);
    cairo_restore(cr);
}

} // namespace mf
