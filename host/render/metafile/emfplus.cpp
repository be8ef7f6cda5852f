// The EMF+ records of a dual enhanced metafile (drawing records of GDI+ carried in comment
// records, before the plain EMF records that draw the same picture): objects (solid and
// hatched brushes, pens, paths), rectangles, polygons, lines, ellipses and paths, world and
// page transforms, saved states and rectangular clips. A picture whose EMF+ records use
// anything else is drawn from its EMF records instead.
#include "host/render/metafile/emfplus.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mf {

namespace {

enum : uint16_t {
    kHeader = 0x4001, kEndOfFile = 0x4002, kComment = 0x4003, kGetDc = 0x4004, kObject = 0x4008,
    kClear = 0x4009, kFillRects = 0x400A, kDrawRects = 0x400B, kFillPolygon = 0x400C,
    kDrawLines = 0x400D, kFillEllipse = 0x400E, kDrawEllipse = 0x400F, kFillPath = 0x4014,
    kDrawPath = 0x4015, kSetRenderingOrigin = 0x401D, kSetAntiAliasMode = 0x401E,
    kSetCompositingQuality = 0x4024, kSave = 0x4025, kRestore = 0x4026,
    kSetWorldTransform = 0x402A, kResetWorldTransform = 0x402B, kMultiplyWorldTransform = 0x402C,
    kTranslateWorldTransform = 0x402D, kScaleWorldTransform = 0x402E, kRotateWorldTransform = 0x402F,
    kSetPageTransform = 0x4030, kResetClip = 0x4031, kSetClipRect = 0x4032,
};
enum : uint32_t { kObjectBrush = 1, kObjectPen = 2, kObjectPath = 3 };
enum : uint32_t { kBrushSolid = 0, kBrushHatch = 1 };
// Values repeat because the record type decides what a bit means: 0x8000 is a literal colour on a
// fill but a continued object on kObject, and 0x2000 is append on a transform but closed on
// kDrawLines. Test a flag only once the record type is known.
enum : uint16_t { kFlagColour = 0x8000, kFlagCompressed = 0x4000, kFlagAppend = 0x2000,
                  kFlagClosed = 0x2000, kFlagRelative = 0x0800, kFlagContinued = 0x8000 };
enum : uint32_t { kPathRelative = 0x0800, kPathRle = 0x1000, kPathCompressed = 0x4000 };
enum : uint8_t { kPointStart = 0, kPointLine = 1, kPointBezier = 3, kPointTypeMask = 7,
                 kPointClose = 0x80 };
enum : uint32_t { kUnitWorld = 0, kUnitDisplay = 1, kUnitPixel = 2, kUnitPoint = 3, kUnitInch = 4,
                  kUnitDocument = 5, kUnitMillimeter = 6 };
enum : uint32_t { kPenTransform = 0x01, kPenStartCap = 0x02, kPenEndCap = 0x04, kPenJoin = 0x08,
                  kPenMiter = 0x10, kPenLineStyle = 0x20, kPenDashedCap = 0x40,
                  kPenDashOffset = 0x80, kPenDashes = 0x100, kPenAlignment = 0x200,
                  kPenCompound = 0x400, kPenCustomStart = 0x800, kPenCustomEnd = 0x1000 };
constexpr uint32_t kCombineReplace = 0, kCombineIntersect = 1;
// Points applies this cap of 1,048,576 points to polygons and lines as well as to path objects.
constexpr uint32_t kMaxPathPoints = 1u << 20;
// The type is at offset 0, the flags at 2 and the size of the whole record at 4, so a record's
// data is its size less these 12 bytes.
constexpr size_t kRecordHeader = 12;
constexpr uint32_t kCommentPlus = 0x2B464D45; // "EMF+"

// A brush's colour from its data, or false for a kind not drawn here.
bool BrushColour(View d, size_t at, PlusColour *c) {
    // The caller must test the result before using the colour, since *c is written even when the
    // data turns out too short.
    const uint32_t type = d.U32(at + 4);
    if (type != kBrushSolid && type != kBrushHatch) return false;
    // A hatched brush has its hatch style ahead of its colours, which puts the foreground colour
    // at 12 instead of 8. Only that colour is taken, so a hatch is filled flat. For example,
    // 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.5.
    const uint32_t argb = d.U32(at + (type == kBrushSolid ? 8 : 12));
    *c = PlusColour{((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                    (argb >> 24) / 255.0};
    return !d.shortRead;
}

// World, display, pixel and unknown units all count as one pixel. At 96 dpi a point is 96/72 =
// 1.33 pixels and a millimetre 96/25.4 = 3.78.
double UnitToPixels(uint32_t unit, double dpi) {
    switch (unit) {
    case kUnitPoint: return dpi / 72;
    case kUnitInch: return dpi;
    case kUnitDocument: return dpi / 300;
    case kUnitMillimeter: return dpi / 25.4;
    default: return 1;
    }
}

// The size of a pen's optional data, from its flags, or 0 when it holds what is not drawn here.
bool PenData(View d, size_t at, uint32_t flags, size_t *end) {
    size_t p = at;
    static constexpr struct { uint32_t flag; size_t size; } kFixed[] = {
        {kPenTransform, 24}, {kPenStartCap, 4}, {kPenEndCap, 4}, {kPenJoin, 4}, {kPenMiter, 4},
        {kPenLineStyle, 4}, {kPenDashedCap, 4}, {kPenDashOffset, 4}};
    // The optional fields have no tags and lie in the order of their flag bits, so the only way to
    // find the brush behind them is to add up the sizes of those present. With kPenStartCap and
    // kPenLineStyle set and at = 20, p becomes 28.
    for (const auto &f : kFixed)
        if (flags & f.flag) p += f.size;
    // The dash count sits at p itself, so this has to follow the fixed fields. Three dashes take 4
    // + 12 = 16 bytes.
    if (flags & kPenDashes) p += 4 + 4 * static_cast<size_t>(d.U32(p));
    if (flags & kPenAlignment) p += 4;
    // Compound lines and custom caps are refused, and *end is then left unwritten.
    if (flags & (kPenCompound | kPenCustomStart | kPenCustomEnd)) return false;
    *end = p;
    // An oversized dash count is caught here, because the whole span must lie inside the data.
    return d.Has(at, p - at) && !d.shortRead;
}

} // namespace

// A dry run over the whole picture that draws nothing. It has to stay in step with Comment and
// Object: Comment passes over a record type it does not know without an error, so a type accepted
// here but not handled there would just be missing from the picture.
bool PlusPlayer::Drawable(View emf, size_t first) {
    // Every EMF+ record and object of the picture must be one drawn here.
    bool any = false;
    size_t at = first;
    uint32_t n = 0;
    while (at + 8 <= emf.n && n++ < 1000000) {
        const uint32_t type = emf.U32(at), size = emf.U32(at + 4);
        // A size under 8 could stall the walk, and one past the end would leave the data. Either
        // ends the scan, and the answer then rests on the records seen so far.
        if (size < 8 || size % 4 != 0 || size > emf.n - at) break;
        if (type == 70 && size >= 16 && emf.U32(at + 12) == kCommentPlus) {
            const uint32_t bytes = emf.U32(at + 8);
            // The byte count includes the four signature bytes, hence the subtraction and the
            // guard against a count below 4. The result is also held to what the record really
            // contains: size 44 with count 30 gives min(26, 28) = 26 bytes.
            const View c = emf.Sub(at + 16, std::min<size_t>(bytes >= 4 ? bytes - 4 : 0, size - 16));
            for (size_t p = 0; p + kRecordHeader <= c.n;) {
                const uint16_t t = c.U16(p), flags = c.U16(p + 2);
                const uint32_t s = c.U32(p + 4);
                if (s < kRecordHeader || s > c.n - p) return false;
                switch (t) {
                case kHeader: case kEndOfFile: case kComment: case kGetDc: case kClear:
                case kFillRects: case kDrawRects: case kFillPolygon: case kDrawLines: case kFillEllipse:
                case kDrawEllipse: case kFillPath: case kDrawPath: case kSave: case kRestore:
                case kSetWorldTransform: case kResetWorldTransform: case kMultiplyWorldTransform:
                case kTranslateWorldTransform: case kScaleWorldTransform: case kRotateWorldTransform:
                case kSetPageTransform: case kResetClip: case kSetClipRect:
                    break;
                case kObject: {
                    // An object's flags hold its slot in the low byte, its kind in bits 8 to 14
                    // and the continued mark on top. 0x0205 is a pen for slot 5.
                    const uint32_t kind = (flags >> 8) & 0x7F;
                    // Object parses each record's data on its own, so an object split over several
                    // records cannot be put together.
                    if (flags & kFlagContinued) return false;
                    const View o = c.Sub(p + kRecordHeader, s - kRecordHeader);
                    PlusColour colour;
                    if (kind == kObjectBrush && !BrushColour(o, 0, &colour)) return false;
                    if (kind == kObjectPen) {
                        size_t end = 0;
                        if (!PenData(o, 20, o.U32(8), &end) || !BrushColour(o, end, &colour)) return false;
                    }
                    // Object reads only absolute points and one plain type byte per point, so
                    // relative points and run-length coded types are refused.
                    if (kind == kObjectPath && (o.U32(8) & (kPathRelative | kPathRle)) != 0) return false;
                    if (kind != kObjectBrush && kind != kObjectPen && kind != kObjectPath) return false;
                    break;
                }
                default:
                    // This range of settings is accepted although Comment takes no action on it.
                    if (t >= kSetRenderingOrigin && t <= kSetCompositingQuality) break;
                    return false;
                }
                // Objects are numbered below this range and saves, transforms and clips above it,
                // so a picture that only sets up state returns false and is left to its EMF
                // records.
                if (t >= kClear && t != kSave && t != kRestore && t < kSetRenderingOrigin) any = true;
                if (t == kFillRects || t == kFillPolygon || t == kFillEllipse || t == kFillPath) {
                    if ((flags & kFlagColour) == 0 && (flags & kFlagRelative) != 0) return false;
                }
                // Points has no reading for relative coordinates.
                if ((t == kFillPolygon || t == kDrawLines) && (flags & kFlagRelative) != 0) return false;
                p += s;
            }
        }
        at += size;
    }
    return any;
}

void PlusPlayer::Use(const cairo_matrix_t &world) {
    // World units, then the page's unit and scale, into the picture's device pixels.
    const double k = page_ * UnitToPixels(pageUnit_, dpiX_);
    cairo_matrix_t m = world, page, dev;
    cairo_matrix_init_scale(&page, k * deviceX_, k * deviceY_);
    // cairo applies the first operand first, so the order is world, page, then base. The matrix
    // set at the end replaces the context's own, so repeated calls do not pile up.
    cairo_matrix_multiply(&m, &m, &page);
    cairo_matrix_multiply(&dev, &m, &base_);
    cairo_set_matrix(cr_, &dev);
}

// The context is kept as a plain pointer with no reference taken here, so it must outlive the
// player. The densities are device units per millimetre and become a scale per pixel once a header
// record gives the dpi.
PlusPlayer::PlusPlayer(cairo_t *cr, const cairo_matrix_t &base, double devPerMmX, double devPerMmY)
    : cr_(cr), base_(base), devPerMmX_(devPerMmX), devPerMmY_(devPerMmY) {
    cairo_matrix_init_identity(&world_);
}

// Returns x and y alternating, two numbers per point. No points, too many, or more than the data
// holds all give an empty list, which callers take as nothing to draw. Three points need 12 bytes
// compressed and 24 as floats.
std::vector<double> PlusPlayer::Points(View d, size_t at, uint32_t n, bool compressed) {
    std::vector<double> xy;
    const size_t stride = compressed ? 4 : 8;
    if (n == 0 || n > kMaxPathPoints || !d.Has(at, static_cast<size_t>(n) * stride)) return xy;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t p = at + stride * i;
        xy.push_back(compressed ? d.S16(p) : d.F32(p));
        xy.push_back(compressed ? d.S16(p + 2) : d.F32(p + 4));
    }
    return xy;
}

// Fills the path already built in cr_ and leaves no path behind, even when the brush slot is
// unset. The flag decides whether brush is a colour or a slot: with kFlagColour, 0xFF0000FF is
// opaque blue.
void PlusPlayer::Fill(uint16_t flags, uint32_t brush) {
    PlusColour c;
    if (flags & kFlagColour) {
        c = PlusColour{((brush >> 16) & 0xFF) / 255.0, ((brush >> 8) & 0xFF) / 255.0, (brush & 0xFF) / 255.0, (brush >> 24) / 255.0};
    } else {
        if (brush >= 64 || !brushes_[brush].set) {
            cairo_new_path(cr_);
            return;
        }
        c = brushes_[brush].colour;
    }
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
    // With the even-odd rule, the middle of a five-pointed star drawn as one crossing line stays
    // empty.
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr_);
}

void PlusPlayer::Stroke(uint32_t pen) {
    if (pen >= 64 || !pens_[pen].set) {
        cairo_new_path(cr_);
        return;
    }
    const Pen &p = pens_[pen];
    cairo_set_source_rgba(cr_, p.colour.r, p.colour.g, p.colour.b, p.colour.a);
    double w = p.width, zero = 0;
    // The pen width is measured through the current matrix, so Use must have run before Stroke.
    cairo_user_to_device_distance(cr_, &w, &zero);
    if (std::hypot(w, zero) < 1) {
        // A line thinner than one device unit is drawn one unit wide, which also makes a
        // zero-width pen visible. cairo holds the path in device space, so dropping the matrix now
        // does not move it. The identity matrix stays set afterwards, which is why each drawing
        // record calls Use again.
        cairo_identity_matrix(cr_);
        cairo_set_line_width(cr_, 1);
    } else {
        cairo_set_line_width(cr_, p.width);
    }
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr_);
}

void PlusPlayer::Object(View d, uint16_t flags) {
    const uint32_t id = flags & 0xFF, kind = (flags >> 8) & 0x7F;
    // Fill, Stroke and the path records test the same limit before they index a slot.
    if (id >= 64) return;
    if (kind == kObjectBrush) {
        brushes_[id].set = BrushColour(d, 0, &brushes_[id].colour);
    } else if (kind == kObjectPen) {
        size_t end = 0;
        Pen &p = pens_[id];
        // The order matters: PenData finds where the brush starts, and BrushColour reads from
        // there. A failure leaves the slot unset, so strokes with it draw nothing.
        p.set = PenData(d, 20, d.U32(8), &end) && BrushColour(d, end, &p.colour);
        p.width = d.F32(16) * (d.U32(12) == kUnitWorld ? 1 : 1);
    } else if (kind == kObjectPath) {
        Path &path = paths_[id];
        const uint32_t n = d.U32(4), pflags = d.U32(8);
        const bool compressed = (pflags & kPathCompressed) != 0;
        path.xy = Points(d, 12, n, compressed);
        path.types.clear();
        // The type bytes follow directly on the coordinates: three compressed points put them at
        // 12 + 12 = 24.
        const size_t typesAt = 12 + static_cast<size_t>(n) * (compressed ? 4 : 8);
        // Coordinates and types are kept together or both left empty, so a test of xy alone tells
        // whether the path can be drawn.
        if (!path.xy.empty() && d.Has(typesAt, n)) path.types.assign(d.p + typesAt, d.p + typesAt + n);
        else path.xy.clear();
    }
}

// Replaces the current path of cr_ despite the name. Use must come first, since cairo transforms
// points as they are added.
void PlusPlayer::AppendPath(const Path &path) {
    cairo_new_path(cr_);
    const size_t n = path.types.size();
    for (size_t i = 0; i < n && 2 * i + 1 < path.xy.size(); ++i) {
        const uint8_t t = path.types[i] & kPointTypeMask;
        const double x = path.xy[2 * i], y = path.xy[2 * i + 1];
        if (t == kPointStart) {
            cairo_move_to(cr_, x, y);
        } else if (t == kPointBezier && i + 2 < n) {
            // A curve uses three entries, two control points and the end point. For types 0, 3, 3,
            // 3 the curve starts at i = 1 and leaves i at 3, so the close bit below is read from
            // the end point.
            cairo_curve_to(cr_, x, y, path.xy[2 * i + 2], path.xy[2 * i + 3], path.xy[2 * i + 4], path.xy[2 * i + 5]);
            i += 2;
        } else {
            // A bezier point with fewer than two entries after it also lands here and becomes a
            // line.
            if (!cairo_has_current_point(cr_)) cairo_move_to(cr_, x, y);
            else cairo_line_to(cr_, x, y);
        }
        if (path.types[std::min(i, n - 1)] & kPointClose) cairo_close_path(cr_);
    }
}

// Expects c to begin at the first record, after the signature. World, page, objects and saved
// states carry over between calls, so comments must be played in file order. False means a
// malformed record or a spent budget; what was drawn before that stays.
bool PlusPlayer::Comment(View c, uint64_t *budget) {
    // The records of one comment; a GetDC record lets the EMF records after the comment draw.
    getDc_ = false;
    for (size_t p = 0; p + kRecordHeader <= c.n;) {
        const uint16_t t = c.U16(p), flags = c.U16(p + 2);
        const uint32_t s = c.U32(p + 4);
        if (s < kRecordHeader || s > c.n - p) return false;
        const View d = c.Sub(p + kRecordHeader, s - kRecordHeader);
        // Moving on before the switch lets a case break out early and still go on to the next
        // record.
        p += s;
        // One unit is charged per record, and the caller's counter is changed, so a limit can span
        // several comments.
        if (*budget == 0) return false;
        --*budget;
        // The path is not part of what cairo_save and cairo_restore handle, so it is cleared
        // explicitly. The rectangle records add to the path without clearing it themselves.
        cairo_new_path(cr_);
        switch (t) {
        case kHeader:
            // A dpi of zero falls back to 96, which also keeps the divisions below from dividing
            // by zero.
            dpiX_ = d.U32(8) != 0 ? d.U32(8) : 96;
            dpiY_ = d.U32(12) != 0 ? d.U32(12) : 96;
            deviceX_ = devPerMmX_ * 25.4 / dpiX_;
            deviceY_ = devPerMmY_ * 25.4 / dpiY_;
            break;
        case kGetDc: getDc_ = true; break;
        case kObject: Object(d, flags); break;
        case kFillRects:
        case kDrawRects: {
            const bool fill = t == kFillRects;
            // A fill starts with its brush word, then the count, then the data at 8. A draw has no
            // such word, since its pen slot is in the flags, so its data starts at 4. Polygons and
            // lines share this layout.
            const size_t at = fill ? 8 : 4;
            const uint32_t n = d.U32(at - 4);
            const bool small = (flags & kFlagCompressed) != 0;
            const size_t stride = small ? 8 : 16;
            // The length is checked before the loop, so an absurd count costs nothing.
            if (n == 0 || !d.Has(at, static_cast<size_t>(n) * stride)) break;
            Use(world_);
            for (uint32_t i = 0; i < n; ++i) {
                const size_t r = at + stride * i;
                if (small) cairo_rectangle(cr_, d.S16(r), d.S16(r + 2), d.S16(r + 4), d.S16(r + 6));
                else cairo_rectangle(cr_, d.F32(r), d.F32(r + 4), d.F32(r + 8), d.F32(r + 12));
            }
            if (fill) Fill(flags, d.U32(0));
            else Stroke(flags & 0xFF);
            break;
        }
        case kFillPolygon:
        case kDrawLines: {
            const bool fill = t == kFillPolygon;
            const size_t at = fill ? 8 : 4;
            const std::vector<double> xy = Points(d, at, d.U32(at - 4), (flags & kFlagCompressed) != 0);
            // Four numbers are two points; this also catches the empty list Points returns on
            // failure.
            if (xy.size() < 4) break;
            Use(world_);
            cairo_move_to(cr_, xy[0], xy[1]);
            for (size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr_, xy[i], xy[i + 1]);
            if (fill || (flags & kFlagClosed)) cairo_close_path(cr_);
            if (fill) Fill(flags, d.U32(0));
            else Stroke(flags & 0xFF);
            break;
        }
        case kFillEllipse:
        case kDrawEllipse: {
            const bool fill = t == kFillEllipse;
            const size_t at = fill ? 4 : 0;
            const bool small = (flags & kFlagCompressed) != 0;
            const double x = small ? d.S16(at) : d.F32(at), y = small ? d.S16(at + 2) : d.F32(at + 4);
            const double w = small ? d.S16(at + 4) : d.F32(at + 8), h = small ? d.S16(at + 6) : d.F32(at + 12);
            // A zero width or height would give cairo a matrix it cannot invert and put the
            // context into an error state.
            if (d.shortRead || w == 0 || h == 0) break;
            Use(world_);
            // A unit circle is stretched to the box: x 10, y 20, w 40, h 20 gives centre (30, 30)
            // and radii 20 and 10. The matrix is restored before stroking so that the pen is not
            // stretched with it, while the path survives the restore.
            cairo_save(cr_);
            cairo_translate(cr_, x + w / 2, y + h / 2);
            cairo_scale(cr_, w / 2, h / 2);
            cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr_);
            if (fill) Fill(flags, d.U32(0));
            else Stroke(flags & 0xFF);
            break;
        }
        case kFillPath:
        case kDrawPath: {
            // The flags hold the path's slot here, so the pen slot comes from the first data word,
            // unlike in the other draw records.
            const uint32_t id = flags & 0xFF;
            if (id >= 64 || paths_[id].xy.empty()) break;
            Use(world_);
            AppendPath(paths_[id]);
            if (t == kFillPath) Fill(flags, d.U32(0));
            else Stroke(d.U32(0));
            break;
        }
        case kSave:
            // The cap bounds memory; a save beyond it is dropped, and a restore that finds no
            // match changes nothing.
            if (saved_.size() < 4096) saved_.push_back({d.U32(0), world_});
            break;
        case kRestore:
            // Searches from the newest save and drops the match with everything above it. After
            // saves 1, 2 and 3, restoring 2 leaves only 1.
            for (size_t i = saved_.size(); i-- > 0;)
                if (saved_[i].first == d.U32(0)) {
                    world_ = saved_[i].second;
                    saved_.resize(i);
                    break;
                }
            break;
        case kSetWorldTransform:
            cairo_matrix_init(&world_, d.F32(0), d.F32(4), d.F32(8), d.F32(12), d.F32(16), d.F32(20));
            break;
        case kResetWorldTransform: cairo_matrix_init_identity(&world_); break;
        case kMultiplyWorldTransform:
        case kTranslateWorldTransform:
        case kScaleWorldTransform:
        case kRotateWorldTransform: {
            // The rotation is given in degrees and cairo takes radians.
            cairo_matrix_t m;
            if (t == kMultiplyWorldTransform) cairo_matrix_init(&m, d.F32(0), d.F32(4), d.F32(8), d.F32(12), d.F32(16), d.F32(20));
            else if (t == kTranslateWorldTransform) cairo_matrix_init_translate(&m, d.F32(0), d.F32(4));
            else if (t == kScaleWorldTransform) cairo_matrix_init_scale(&m, d.F32(0), d.F32(4));
            else cairo_matrix_init_rotate(&m, d.F32(0) * M_PI / 180);
            // With a world that moves by 10 and a new scale of 2, x = 1 ends at (1 + 10) * 2 = 22
            // when appended and at 1 * 2 + 10 = 12 otherwise.
            const cairo_matrix_t w = world_;
            // Appended: after the world transform; otherwise before it.
            if (flags & kFlagAppend) cairo_matrix_multiply(&world_, &w, &m);
            else cairo_matrix_multiply(&world_, &m, &w);
            break;
        }
        case kSetPageTransform:
            pageUnit_ = flags & 0xFF;
            // A scale of zero would collapse the drawing matrix, so it is read as 1.
            page_ = d.F32(0) != 0 ? d.F32(0) : 1;
            break;
        case kResetClip:
            // cairo can only shrink a clip, so widening it means going back to a saved state. The
            // caller must have one cairo_save open on cr_ before playing records, and the save
            // that follows keeps that level for the next reset.
            cairo_restore(cr_);
            cairo_save(cr_);
            break;
        case kSetClipRect: {
            const uint32_t mode = (flags >> 8) & 0xF;
            if (mode != kCombineReplace && mode != kCombineIntersect) break;
            if (mode == kCombineReplace) {
                cairo_restore(cr_);
                cairo_save(cr_);
            }
            // This has to come after the restore above, which also brings back the older matrix.
            // The rectangle is in world units, and the clip keeps its device position when the
            // world changes later.
            Use(world_);
            cairo_rectangle(cr_, d.F32(0), d.F32(4), d.F32(8), d.F32(12));
            cairo_clip(cr_);
            break;
        }
        default: break;
        }
        cairo_new_path(cr_);
    }
    return true;
}

} // namespace mf
