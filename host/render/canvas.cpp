// The page canvas: the drawing state of one section (pen, line ends, brush, modes, the
// transform stack, the open path or point list) and the vector records that use it, drawn
// with Cairo in points (master units scaled by 72 over the header's units per inch).
//
// Paths are built in the user space of the moment (shape coordinates under the transforms)
// and kept in device space, so that a pen's width is always measured in page units, however
// the shape was scaled, and fills use the even-odd rule: no fill-rule record reaches the host,
// and shapes with holes (the donut, freeforms) need it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "host/render/render.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kUnitsPerInch = 576;
// A pen width of 0 or 1 is a hairline: 1/96 inch, one pixel at the default resolution.
constexpr double kHairlineUnits = 6;
// One pixel of an 8 x 8 pattern covers 1/96 inch, as on a screen.
constexpr double kPatternPixelPoints = 0.75;

// Raster modes of record 0x105 (any other mode, 13 among them, copies).
constexpr uint32_t kRasterMask = 9;   // semi-transparent fill: the masking pass
constexpr uint32_t kRasterMerge = 15; // semi-transparent fill: the merging pass

constexpr uint32_t kBackgroundTransparent = 1;

// Pen styles in the low bits of the pen's style word; the flags above them (0x200 on every
// pen, 0x2000 on bent connectors) do not change how a line looks.
constexpr uint32_t kPenStyleMask = 0xFF;
enum : uint32_t { kPenSolid = 0, kPenDash = 1, kPenDot = 2, kPenDashDot = 3, kPenDashDotDot = 4,
                  kPenNone = 5 };

enum : uint32_t { kBrushSolid = 0, kBrushHollow = 1, kBrushPattern = 3, kBrushGradient = 6,
                  kBrushPicture = 8 };

enum : uint32_t { kEndNone = 0, kEndTriangle = 1, kEndOpenArrow = 2, kEndStealth = 3,
                  kEndDiamond = 4, kEndOval = 5 };

enum : uint32_t { kListNoSegments = 0, kListPolyline = 1, kListPolygon = 2, kListBezier = 3 };

// Transform item flags.
constexpr uint32_t kItemRotate = 0x2, kItemOffsetX = 0x4, kItemOffsetY = 0x8,
                   kItemScaleX = 0x10, kItemScaleY = 0x20;
constexpr uint32_t kGradientSwap = 0x80000000u;
constexpr uint32_t kGradientRadial = 2;

// Picture object words (the 160-byte record as 32-bit words).
enum : unsigned { kObjFlags = 1, kObjHasData = 2, kObjFormat = 3, kObjFullHeight = 4, kObjFullWidth = 5,
                  kObjCropTop = 6, kObjCropLeft = 7, kObjCropBottom = 8, kObjCropRight = 9,
                  kObjVisibleHeight = 10, kObjVisibleWidth = 11, kObjDataHandle = 33,
                  kObjTransparent = 36 };
constexpr uint32_t kObjTransparentGiven = 0x08;
constexpr uint32_t kFormatDib = 5009;
// The largest picture the renderer inflates.
constexpr size_t kMaxInflated = 64u << 20;
// The pixels of decoded pictures kept for later pages.
constexpr uint64_t kMaxDecodedBytes = 256u << 20;

template <class T> bool Load(const OutputCall &call, T *out) {
    if (call.payload == nullptr || call.payloadSize < sizeof(T)) return false;
    std::memcpy(out, call.payload, sizeof(T));
    return true;
}

void SetColour(cairo_t *cr, uint32_t colour, double alpha = 1) {
    cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          ((colour >> 16) & 0xFF) / 255.0, alpha);
}

void AddColourStop(cairo_pattern_t *p, double at, uint32_t colour) {
    cairo_pattern_add_color_stop_rgb(p, at, (colour & 0xFF) / 255.0,
                                     ((colour >> 8) & 0xFF) / 255.0,
                                     ((colour >> 16) & 0xFF) / 255.0);
}

// A ratio of a transform item: signed numerator in the high 16 bits, denominator low.
double Ratio(uint32_t word) {
    const auto num = static_cast<int16_t>(word >> 16);
    const uint32_t den = word & 0xFFFF;
    if (den == 0) return 1;
    return static_cast<double>(num) / den;
}

double Rad(int32_t tenths) { return static_cast<double>(tenths) * kPi / 1800.0; }

// An angle swept from start, normalised into (0, 2 pi].
double Sweep(double from, double to) {
    double d = std::fmod(to - from, 2 * kPi);
    if (d <= 1e-9) d += 2 * kPi;
    return d;
}

struct FlatEnds {
    bool ok = false;
    double sx, sy, sfx, sfy; // start point and the point the line comes from there
    double ex, ey, efx, efy; // end point and the point before it
};

// The two ends of a path in device space, and the direction the line has at each.
FlatEnds FindEnds(cairo_t *cr, cairo_path_t *path) {
    FlatEnds e;
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_t *flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t &d = flat->data[i];
        if (d.header.type == CAIRO_PATH_MOVE_TO || d.header.type == CAIRO_PATH_LINE_TO)
            pts.emplace_back(flat->data[i + 1].point.x, flat->data[i + 1].point.y);
    }
    cairo_path_destroy(flat);
    if (pts.size() < 2) return e;
    auto far = [](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) > 1e-6 || std::fabs(ay - by) > 1e-6;
    };
    size_t a = 1;
    while (a < pts.size() && !far(pts[0].first, pts[0].second, pts[a].first, pts[a].second)) ++a;
    size_t b = pts.size() - 1;
    size_t c = b;
    while (c > 0 && !far(pts[b].first, pts[b].second, pts[c - 1].first, pts[c - 1].second)) --c;
    if (a == pts.size() || c == 0) return e;
    e.ok = true;
    e.sx = pts[0].first, e.sy = pts[0].second, e.sfx = pts[a].first, e.sfy = pts[a].second;
    e.ex = pts[b].first, e.ey = pts[b].second, e.efx = pts[c - 1].first,
    e.efy = pts[c - 1].second;
    return e;
}

// A copy of a picture in which the pixels of one colour (red in the low byte) are clear.
cairo_surface_t *WithoutColour(cairo_surface_t *image, uint32_t colour) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_t *copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(copy);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    const uint32_t key = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) |
                         ((colour >> 16) & 0xFF);
    unsigned char *data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if (row[x] == key) row[x] = 0;
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}


// Gives a surface the identity by which SVG and PDF pages embed it once, however many pages
// show it: each page's drawing takes a snapshot of the pictures it shows, and snapshots
// share nothing else. Identities name the picture's data link and what is drawn of it, so
// they are unique within a document. Cairo drops a picture's identity when a part of it is
// drawn, so it is given again before the picture is drawn whole.
void SetIdentity(cairo_surface_t *surface, const std::string &id) {
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    cairo_surface_get_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, &data, &size);
    if (data != nullptr) return;
    auto *copy = new std::string(id);
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID,
                                reinterpret_cast<const unsigned char *>(copy->data()),
                                copy->size(),
                                [](void *p) { delete static_cast<std::string *>(p); }, copy);
}

std::string PictureIdentity(uint32_t handle, bool keyed, uint32_t colour) {
    return "picture-" + std::to_string(handle) +
           (keyed ? "-clear-" + std::to_string(colour) : std::string());
}

// The pixels x0..x1, y0..y1 of a picture (or of its copy with the clear colour).
cairo_surface_t *VisiblePart(cairo_surface_t *image, uint32_t handle, bool keyed,
                             uint32_t colour, int x0, int y0, int x1, int y1) {
    cairo_surface_t *part = cairo_surface_create_for_rectangle(image, x0, y0, x1 - x0, y1 - y0);
    SetIdentity(part, PictureIdentity(handle, keyed, colour) + "-part-" + std::to_string(x0) +
                          "-" + std::to_string(y0) + "-" + std::to_string(x1) + "-" +
                          std::to_string(y1));
    return part;
}

// SVG pages carry each picture as its PNG or JPEG bytes. A picture that keeps none (a DIB, a
// copy with a clear colour) is encoded as PNG once, for every page that shows it.
void KeepEncoded(cairo_surface_t *image) {
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_JPEG, &data, &size);
    if (data == nullptr) cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_PNG, &data, &size);
    if (data != nullptr) return;
    auto *bytes = new std::vector<unsigned char>();
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        image,
        [](void *closure, const unsigned char *d, unsigned int n) {
            auto *v = static_cast<std::vector<unsigned char> *>(closure);
            v->insert(v->end(), d, d + n);
            return CAIRO_STATUS_SUCCESS;
        },
        bytes);
    if (status != CAIRO_STATUS_SUCCESS || bytes->empty()) {
        delete bytes;
        return;
    }
    cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_PNG, bytes->data(), bytes->size(),
                                [](void *p) { delete static_cast<std::vector<unsigned char> *>(p); },
                                bytes);
}

// The picture with its clear colour, made once for the colour last asked for.
cairo_surface_t *KeyedImage(DecodedPicture *pic, uint32_t colour) {
    if (pic->keyedImage != nullptr && pic->keyedColour == colour) return pic->keyedImage;
    if (pic->keyedImage != nullptr) cairo_surface_destroy(pic->keyedImage);
    pic->keyedImage = WithoutColour(pic->image, colour);
    pic->keyedColour = colour;
    return pic->keyedImage;
}

} // namespace

double PageCanvas::WidthPoints(const SoVectorSectionHeader &h) {
    const double units = h.unitsX != 0 ? h.unitsX : kUnitsPerInch;
    return (static_cast<double>(h.right) - h.left) * 72.0 / units;
}

double PageCanvas::HeightPoints(const SoVectorSectionHeader &h) {
    const double units = h.unitsY != 0 ? h.unitsY : kUnitsPerInch;
    return (static_cast<double>(h.bottom) - h.top) * 72.0 / units;
}

PageCanvas::PageCanvas(cairo_t *cr, const SoVectorSectionHeader &header, RenderDocument *doc,
                       PictureStreams *streams, TextLayer *text,
                       std::function<void(const std::string &)> warn)
    : cr_(cr), doc_(doc), streams_(streams), text_(text), warn_(std::move(warn)) {
    const double ux = header.unitsX != 0 ? header.unitsX : kUnitsPerInch;
    const double uy = header.unitsY != 0 ? header.unitsY : kUnitsPerInch;
    // The context comes in points; its device may be pixels (PNG) or points (SVG, PDF).
    cairo_matrix_t points;
    cairo_get_matrix(cr_, &points);
    devicePerPoint_ = std::fabs(points.xx) > 0 ? std::fabs(points.xx) : 1;
    cairo_matrix_t units;
    cairo_matrix_init_scale(&units, 72.0 / ux, 72.0 / uy);
    cairo_matrix_translate(&units, -static_cast<double>(header.left),
                           -static_cast<double>(header.top));
    cairo_matrix_multiply(&page_, &units, &points);
    cairo_set_matrix(cr_, &page_);
    // The page itself, in the header's brush (a solid colour; white as the filter sends it).
    SetColour(cr_, header.brushStyle == kBrushSolid ? header.brushColour : 0xFFFFFF);
    cairo_paint(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
}

PageCanvas::~PageCanvas() {
    if (path_ != nullptr) cairo_path_destroy(path_);
}

void PageCanvas::UsePageMatrix() { cairo_set_matrix(cr_, &page_); }

void PageCanvas::Output(const OutputCall &call) {
    // Inside a text every call goes to the text layer; drawing records are still drawn, so
    // that a text left open does not swallow the rest of the page.
    if (inText_ && !(call.id == SO_VECTOR_SETTING && call.code == DZ_VS_END_TEXT))
        text_->Output(cr_, call);
    switch (call.id) {
    case SO_VECTOR_SETTING: Setting(call); break;
    case SO_VECTOR_RECORD: Record(call); break;
    case SO_TAG_OPEN:
        PictureTag(call, true);
        if (!inText_) LinkTag(call, true);
        break;
    case SO_TAG_CLOSE:
        PictureTag(call, false);
        if (!inText_) LinkTag(call, false);
        break;
    case SO_PICTURE: PictureRecord(call); break;
    case SO_PLACE_OBJECT: PlaceObject(call); break;
    default: break;
    }
}

// ---- drawing state --------------------------------------------------------------------

void PageCanvas::Setting(const OutputCall &call) {
    switch (call.code) {
    case DZ_VS_PEN: {
        DzPen p{};
        if (!Load(call, &p)) break;
        pen_.style = p.style;
        pen_.width = p.widthX;
        pen_.colour = p.colour;
        break;
    }
    case DZ_VS_LINE_END_START:
    case DZ_VS_LINE_END_END: {
        DzLineEnd r{};
        if (!Load(call, &r)) break;
        LineEnd e;
        e.kind = r.words[1];
        // widthRatio: 2 x width class over 6; shape: 3 x length over 2 x width for the arrows,
        // length over width for the diamond and the oval.
        uint32_t w = (r.words[2] >> 16) / 2;
        uint32_t l = r.words[3] >> 16;
        l = (e.kind == kEndDiamond || e.kind == kEndOval) ? l : l / 3;
        e.widthClass = w < 1 ? 1 : w > 3 ? 3 : w;
        e.lengthClass = l < 1 ? 1 : l > 3 ? 3 : l;
        (call.code == DZ_VS_LINE_END_START ? start_ : end_) = e;
        break;
    }
    case DZ_VS_BRUSH: {
        DzBrush b{};
        if (!Load(call, &b)) break;
        brush_.style = b.style;
        brush_.colour = b.colour;
        brush_.extra = b.extra;
        brush_.foreground = foreground_;
        brush_.background = background_;
        break;
    }
    case DZ_VS_RASTER_MODE: {
        uint32_t m = 0;
        if (Load(call, &m)) rasterMode_ = m;
        break;
    }
    case DZ_VS_FOREGROUND_COLOUR: Load(call, &foreground_); break;
    case DZ_VS_BACKGROUND_COLOUR: Load(call, &background_); break;
    case DZ_VS_BACKGROUND_MODE: Load(call, &backgroundMode_); break;
    case DZ_VS_TEXTURE_TILING:
        if (Load(call, &tiling_)) {
            hasTiling_ = true;
            if (pictureTag_ == DZ_TAG_TEXTURE) {
                objects_[pictureTagId_].hasTiling = true;
                objects_[pictureTagId_].tiling = tiling_;
            }
        }
        break;
    case DZ_VS_BEGIN_TEXT:
        inText_ = true;
        text_->BeginText(cr_);
        break;
    default: break;
    }
    if (call.code == DZ_VS_END_TEXT && inText_) {
        inText_ = false;
        text_->EndText(cr_);
    }
}

// ---- drawing records ------------------------------------------------------------------

void PageCanvas::Record(const OutputCall &call) {
    switch (call.code) {
    case DZ_VR_NULL_PEN: {
        DzPen p{};
        if (!Load(call, &p)) break;
        pen_.style = p.style;
        pen_.width = p.widthX;
        pen_.colour = p.colour;
        break;
    }
    case DZ_VR_BEGIN_PATH:
        cairo_new_path(cr_);
        if (path_ != nullptr) cairo_path_destroy(path_);
        path_ = nullptr;
        inPath_ = true;
        figureOpen_ = false;
        pathClosed_ = false;
        pathFilled_ = false;
        break;
    case DZ_VR_CLOSE_FIGURE:
        if (inPath_) {
            cairo_close_path(cr_);
            figureOpen_ = false;
            pathClosed_ = true;
        }
        break;
    case DZ_VR_END_PATH:
        if (!inPath_) break;
        inPath_ = false;
        {
            cairo_matrix_t m;
            cairo_get_matrix(cr_, &m);
            cairo_identity_matrix(cr_);
            path_ = cairo_copy_path(cr_);
            cairo_set_matrix(cr_, &m);
        }
        cairo_new_path(cr_);
        break;
    case DZ_VR_PAINT_PATH: {
        uint32_t how = 0;
        if (!Load(call, &how)) break;
        if (inPath_) {
            // A paint before the path's end (the double wave fills so) paints the figures
            // made so far; the path goes on.
            cairo_matrix_t m;
            cairo_get_matrix(cr_, &m);
            cairo_identity_matrix(cr_);
            cairo_path_t *sofar = cairo_copy_path(cr_);
            cairo_set_matrix(cr_, &m);
            if (how == 2) {
                FillPath(sofar);
                pathFilled_ = true;
            } else if (how == 1) {
                StrokePath(sofar, !pathClosed_);
            }
            cairo_identity_matrix(cr_);
            cairo_new_path(cr_);
            cairo_append_path(cr_, sofar);
            cairo_set_matrix(cr_, &m);
            cairo_path_destroy(sofar);
            break;
        }
        if (path_ == nullptr) break;
        if (how == 2) {
            FillPath(path_);
            pathFilled_ = true;
        } else if (how == 1) {
            StrokePath(path_, !pathClosed_);
        }
        break;
    }
    case DZ_VR_BEGIN_TRANSFORM: {
        DzTransformHeader h{};
        if (!Load(call, &h)) break;
        cairo_matrix_t t;
        cairo_matrix_init_identity(&t);
        const uint64_t room = (call.payloadSize - sizeof h) / sizeof(DzTransformItem);
        const uint64_t n = h.count < room ? h.count : room;
        for (uint64_t i = 0; i < n; ++i) {
            DzTransformItem item;
            std::memcpy(&item, call.payload + sizeof h + i * sizeof item, sizeof item);
            const uint32_t flags = item.flags;
            const double ox = item.originX;
            const double oy = item.originY;
            cairo_matrix_t m;
            cairo_matrix_init_identity(&m);
            // Items act on the shape's points in order: rotation about the origin (counter-
            // clockwise as seen on the page), scale about the origin, then the offsets.
            if (flags & kItemRotate) {
                cairo_matrix_t r;
                cairo_matrix_init_translate(&r, ox, oy);
                cairo_matrix_rotate(&r, -Rad(item.angle));
                cairo_matrix_translate(&r, -ox, -oy);
                cairo_matrix_multiply(&m, &m, &r);
            }
            if (flags & (kItemScaleX | kItemScaleY)) {
                cairo_matrix_t s;
                cairo_matrix_init_translate(&s, ox, oy);
                cairo_matrix_scale(&s, (flags & kItemScaleX) ? Ratio(item.scaleX) : 1,
                                   (flags & kItemScaleY) ? Ratio(item.scaleY) : 1);
                cairo_matrix_translate(&s, -ox, -oy);
                cairo_matrix_multiply(&m, &m, &s);
            }
            if (flags & (kItemOffsetX | kItemOffsetY)) {
                cairo_matrix_t o;
                cairo_matrix_init_translate(
                    &o, (flags & kItemOffsetX) ? item.offsetX : 0,
                    (flags & kItemOffsetY) ? item.offsetY : 0);
                cairo_matrix_multiply(&m, &m, &o);
            }
            cairo_matrix_multiply(&t, &t, &m);
        }
        cairo_matrix_t current, next;
        cairo_get_matrix(cr_, &current);
        cairo_matrix_multiply(&next, &t, &current);
        transforms_.push_back(current);
        // A transform that flattens the drawing (a scale of 0) draws nothing until its end.
        cairo_matrix_t check = next;
        if (cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS) {
            cairo_set_matrix(cr_, &next);
        } else {
            cairo_matrix_t flat;
            cairo_matrix_init(&flat, 1e-9, 0, 0, 1e-9, current.x0, current.y0);
            cairo_set_matrix(cr_, &flat);
        }
        break;
    }
    case DZ_VR_END_TRANSFORM:
        if (transforms_.empty()) break;
        cairo_set_matrix(cr_, &transforms_.back());
        transforms_.pop_back();
        break;
    case DZ_VR_RECTANGLE: {
        DzBox b{};
        if (Load(call, &b)) Primitive(true, true, [&] { AddBox(b); });
        break;
    }
    case DZ_VR_ROUND_RECTANGLE: {
        DzRoundRectangle r{};
        if (!Load(call, &r)) break;
        Primitive(true, true, [&] {
            const double l = std::fmin(r.box.left, r.box.right),
                         rt = std::fmax(r.box.left, r.box.right);
            const double t = std::fmin(r.box.top, r.box.bottom),
                         b = std::fmax(r.box.top, r.box.bottom);
            const double rx = std::fmin(std::fabs(r.cornerWidth) / 2.0, (rt - l) / 2);
            const double ry = std::fmin(std::fabs(r.cornerHeight) / 2.0, (b - t) / 2);
            if (rx <= 0 || ry <= 0) {
                AddBox(r.box);
                return;
            }
            cairo_new_sub_path(cr_);
            AddArc(rt - rx, t + ry, rx, ry, 0, kPi / 2, false);
            AddArc(l + rx, t + ry, rx, ry, kPi / 2, kPi / 2, true);
            AddArc(l + rx, b - ry, rx, ry, kPi, kPi / 2, true);
            AddArc(rt - rx, b - ry, rx, ry, 3 * kPi / 2, kPi / 2, true);
            cairo_close_path(cr_);
        });
        break;
    }
    case DZ_VR_ELLIPSE: {
        DzBox b{};
        if (Load(call, &b))
            Primitive(true, true, [&] { AddEllipse(b.left, b.top, b.right, b.bottom); });
        break;
    }
    case DZ_VR_ELLIPSE_CENTRE: {
        DzThreePoints p{};
        if (!Load(call, &p)) break;
        Primitive(true, true, [&] {
            // The ellipse through the two radius points: centre + u cos t + v sin t.
            const double cx = p.points[0].x, cy = p.points[0].y;
            const double ux = p.points[1].x - cx, uy = p.points[1].y - cy;
            const double vx = p.points[2].x - cx, vy = p.points[2].y - cy;
            cairo_new_sub_path(cr_);
            for (int q = 0; q < 4; ++q) {
                const double a = q * kPi / 2, b = a + kPi / 2;
                const double k = 4.0 / 3.0 * std::tan(kPi / 8);
                auto at = [&](double x, double y, double *ox, double *oy) {
                    *ox = cx + ux * x + vx * y;
                    *oy = cy + uy * x + vy * y;
                };
                double x0, y0, x1, y1, x2, y2, x3, y3;
                at(std::cos(a), std::sin(a), &x0, &y0);
                at(std::cos(a) - k * std::sin(a), std::sin(a) + k * std::cos(a), &x1, &y1);
                at(std::cos(b) + k * std::sin(b), std::sin(b) - k * std::cos(b), &x2, &y2);
                at(std::cos(b), std::sin(b), &x3, &y3);
                if (q == 0) cairo_move_to(cr_, x0, y0);
                cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
            }
            cairo_close_path(cr_);
        });
        break;
    }
    case DZ_VR_LINE: {
        DzPoint p[2]{};
        if (call.payload == nullptr || call.payloadSize < sizeof p) break;
        std::memcpy(p, call.payload, sizeof p);
        // In a path a line continues the open figure (the sides of a can join its arcs).
        Primitive(false, false, [&] {
            if (inPath_ && figureOpen_ && cairo_has_current_point(cr_))
                cairo_line_to(cr_, p[0].x, p[0].y);
            else
                cairo_move_to(cr_, p[0].x, p[0].y);
            cairo_line_to(cr_, p[1].x, p[1].y);
        });
        break;
    }
    case DZ_VR_POINT: {
        DzPoint p{};
        if (!Load(call, &p) || !PenVisible() || rasterMode_ == kRasterMask) break;
        double x = p.x, y = p.y;
        cairo_user_to_device(cr_, &x, &y);
        cairo_save(cr_);
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_arc(cr_, x, y, PenWidthDevice() / 2, 0, 2 * kPi);
        SetColour(cr_, pen_.colour);
        cairo_fill(cr_);
        cairo_restore(cr_);
        break;
    }
    case DZ_VR_ARC_ANGLES:
    case DZ_VR_ARC_ANGLES_2:
    case DZ_VR_ARC_ANGLES_CW:
    case DZ_VR_FILLED_ARC: {
        DzArcAngles a{};
        if (!Load(call, &a)) break;
        // 790 stands for a clockwise arc of a filled shape: its wedge is filled and the arc
        // alone outlined.
        const bool cw = call.code == DZ_VR_ARC_ANGLES_CW || call.code == DZ_VR_FILLED_ARC;
        ArcByAngles(a, cw, false, call.code == DZ_VR_FILLED_ARC);
        break;
    }
    case DZ_VR_ARC_POINTS:
    case DZ_VR_ARC_POINTS_CW:
    case DZ_VR_PIE_POINTS: {
        DzArcPoints a{};
        if (Load(call, &a))
            ArcByPoints(a, call.code == DZ_VR_ARC_POINTS_CW, call.code == DZ_VR_PIE_POINTS);
        break;
    }
    case DZ_VR_ARC_THREE_POINTS: {
        DzThreePoints p{};
        if (Load(call, &p)) ThreePointArc(p);
        break;
    }
    case DZ_VR_FIVE_POINTS: {
        DzFivePoints p{};
        if (!Load(call, &p)) break;
        std::vector<DzPoint> pts(p.points, p.points + 5);
        Primitive(true, true, [&] { AddPoints(pts, kListPolygon, true); });
        break;
    }
    case DZ_VR_BEGIN_POINTS: {
        DzPointListBegin b{};
        if (!Load(call, &b)) break;
        inPoints_ = true;
        pointsKind_ = b.kind;
        pointsCount_ = b.count;
        points_.clear();
        break;
    }
    case DZ_VR_POINTS: PointList(call); break;
    case DZ_VR_END_POINTS: EndPointList(); break;
    case DZ_VR_TEXT_FRAME: {
        DzTextFrame f{};
        if (Load(call, &f)) text_->Frame(cr_, &f, nullptr);
        break;
    }
    case DZ_VR_POINT_TEXT: {
        DzPointText t{};
        DzPoint at{};
        if (Load(call, &t)) {
            at = {t.x, t.y};
            text_->Frame(cr_, nullptr, &at);
        }
        break;
    }
    default: break; // 259 (after each selection) and the text frame's end draw nothing
    }
}

void PageCanvas::PointList(const OutputCall &call) {
    if (!inPoints_ || call.payload == nullptr) return;
    const uint32_t n = call.payloadSize / sizeof(DzPoint);
    for (uint32_t i = 0; i < n && points_.size() < pointsCount_; ++i) {
        DzPoint p;
        std::memcpy(&p, call.payload + i * sizeof p, sizeof p);
        points_.push_back(p);
    }
}

void PageCanvas::EndPointList() {
    if (!inPoints_) return;
    inPoints_ = false;
    if (points_.empty()) return;
    const bool closed = pointsKind_ == kListPolygon;
    Primitive(closed, closed, [&] { AddPoints(points_, pointsKind_, closed); });
    points_.clear();
}

// ---- geometry -------------------------------------------------------------------------

void PageCanvas::Primitive(bool closed, bool fill, const std::function<void()> &build) {
    if (inPath_) {
        build();
        figureOpen_ = !closed;
        return;
    }
    cairo_new_path(cr_);
    build();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_path_t *path = cairo_copy_path(cr_);
    cairo_set_matrix(cr_, &m);
    cairo_new_path(cr_);
    if (fill && closed) FillPath(path);
    StrokePath(path, !closed);
    cairo_path_destroy(path);
}

// An elliptical arc about (cx, cy) with radii rx, ry, from angle start through sweep
// (radians, positive counter-clockwise as seen on the page), as Bezier curves; connect
// draws a line from the current point to its start, else it starts a new figure.
void PageCanvas::AddArc(double cx, double cy, double rx, double ry, double start, double sweep,
                        bool connect) {
    const int parts = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
    const double step = sweep / parts;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto X = [&](double c) { return cx + rx * c; };
    auto Y = [&](double s) { return cy - ry * s; };
    double a = start;
    const double x0 = X(std::cos(a)), y0 = Y(std::sin(a));
    if (connect && cairo_has_current_point(cr_)) cairo_line_to(cr_, x0, y0);
    else cairo_move_to(cr_, x0, y0);
    for (int i = 0; i < parts; ++i) {
        const double b = a + step;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        cairo_curve_to(cr_, X(ca - k * sa), Y(sa + k * ca), X(cb + k * sb), Y(sb - k * cb), X(cb),
                       Y(sb));
        a = b;
    }
}

void PageCanvas::AddBox(const DzBox &b) {
    const double l = std::fmin(b.left, b.right), t = std::fmin(b.top, b.bottom);
    cairo_rectangle(cr_, l, t, std::fabs(static_cast<double>(b.right) - b.left),
                    std::fabs(static_cast<double>(b.bottom) - b.top));
}

void PageCanvas::AddEllipse(double left, double top, double right, double bottom) {
    cairo_new_sub_path(cr_);
    AddArc((left + right) / 2, (top + bottom) / 2, std::fabs(right - left) / 2,
           std::fabs(bottom - top) / 2, 0, 2 * kPi, false);
    cairo_close_path(cr_);
}

void PageCanvas::AddPoints(const std::vector<DzPoint> &pts, uint32_t kind, bool closed) {
    if (pts.empty()) return;
    if (inPath_ && figureOpen_ && cairo_has_current_point(cr_))
        cairo_line_to(cr_, pts[0].x, pts[0].y);
    else
        cairo_move_to(cr_, pts[0].x, pts[0].y);
    size_t i = 1;
    if (kind == kListBezier) {
        for (; i + 2 < pts.size(); i += 3)
            cairo_curve_to(cr_, pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y, pts[i + 2].x,
                           pts[i + 2].y);
    }
    // Lists without segment information, polylines, polygons, and points left over after the
    // last whole Bezier segment are joined by straight lines.
    for (; i < pts.size(); ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
    if (closed) cairo_close_path(cr_);
}

void PageCanvas::ArcByAngles(const DzArcAngles &a, bool clockwise, bool pie, bool fill) {
    const double cx = (static_cast<double>(a.box.left) + a.box.right) / 2;
    const double cy = (static_cast<double>(a.box.top) + a.box.bottom) / 2;
    const double rx = std::fabs(static_cast<double>(a.box.right) - a.box.left) / 2;
    const double ry = std::fabs(static_cast<double>(a.box.bottom) - a.box.top) / 2;
    const double s = Rad(a.startAngle), e = Rad(a.endAngle);
    const double sweep = clockwise ? -Sweep(e, s) : Sweep(s, e);
    if (fill && !inPath_) {
        // The wedge filled, the arc alone outlined.
        const uint32_t penStyle = pen_.style;
        pen_.style = kPenNone;
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        pen_.style = penStyle;
        const uint32_t style = brush_.style;
        brush_.style = kBrushHollow;
        Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, false); });
        brush_.style = style;
        (void)pie;
        return;
    }
    if (pie) {
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        return;
    }
    Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, inPath_ && figureOpen_); });
}

void PageCanvas::ArcByPoints(const DzArcPoints &a, bool clockwise, bool pie) {
    const double l = std::fmin(a.corner1.x, a.corner2.x), r = std::fmax(a.corner1.x, a.corner2.x);
    const double t = std::fmin(a.corner1.y, a.corner2.y), b = std::fmax(a.corner1.y, a.corner2.y);
    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double rx = (r - l) / 2, ry = (b - t) / 2;
    // The arc starts and ends where the rays from the centre through the two points meet it.
    auto angle = [&](const DzPoint &p) {
        const double dx = (p.x - cx) / (rx > 0 ? rx : 1), dy = -(p.y - cy) / (ry > 0 ? ry : 1);
        return (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
    };
    const double s = angle(a.start), e = angle(a.end);
    const double sweep = clockwise ? -Sweep(e, s) : Sweep(s, e);
    if (pie) {
        Primitive(true, true, [&] {
            cairo_move_to(cr_, cx, cy);
            AddArc(cx, cy, rx, ry, s, sweep, true);
            cairo_close_path(cr_);
        });
        return;
    }
    Primitive(false, false, [&] { AddArc(cx, cy, rx, ry, s, sweep, inPath_ && figureOpen_); });
}

void PageCanvas::ThreePointArc(const DzThreePoints &p) {
    const double x1 = p.points[0].x, y1 = p.points[0].y, x2 = p.points[1].x, y2 = p.points[1].y,
                 x3 = p.points[2].x, y3 = p.points[2].y;
    const double d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    if (std::fabs(d) < 1e-6) {
        // On one line: the line through the three points.
        std::vector<DzPoint> pts(p.points, p.points + 3);
        Primitive(false, false, [&] { AddPoints(pts, kListPolyline, false); });
        return;
    }
    const double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    const double cx = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    const double cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    const double radius = std::hypot(x1 - cx, y1 - cy);
    // Angles as seen on the page (y up), so that AddArc draws them.
    const double a1 = std::atan2(cy - y1, x1 - cx), a2 = std::atan2(cy - y2, x2 - cx),
                 a3 = std::atan2(cy - y3, x3 - cx);
    const double ccw13 = Sweep(a1, a3), ccw12 = Sweep(a1, a2);
    const double sweep = ccw12 <= ccw13 ? ccw13 : ccw13 - 2 * kPi;
    Primitive(false, false,
              [&] { AddArc(cx, cy, radius, radius, a1, sweep, inPath_ && figureOpen_); });
}

// ---- painting -------------------------------------------------------------------------

bool PageCanvas::PenVisible() const { return (pen_.style & kPenStyleMask) != kPenNone; }

double PageCanvas::PenWidthDevice() const {
    const double units = pen_.width <= 1 ? kHairlineUnits : pen_.width;
    return units * std::fabs(page_.xx);
}

bool PageCanvas::SetBrushSource(double x1, double y1, double x2, double y2) {
    switch (brush_.style) {
    case kBrushSolid: SetColour(cr_, brush_.colour); return true;
    case kBrushPattern: {
        auto it = doc_->patterns.find(brush_.extra);
        if (it == doc_->patterns.end() || it->second.size() < 40) {
            SetColour(cr_, brush_.colour);
            return true;
        }
        // Rows of two bytes from byte 24: 0, then the row's bits inverted. A pattern bit
        // draws the foreground colour, a clear bit the background (none when transparent).
        cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_surface_flush(tile);
        unsigned char *data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        auto argb = [](uint32_t c) {
            return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        };
        for (int row = 0; row < 8; ++row) {
            const uint8_t bits = static_cast<uint8_t>(~it->second[24 + 2 * row + 1]);
            auto *line = reinterpret_cast<uint32_t *>(data + row * stride);
            for (int col = 0; col < 8; ++col) {
                const bool set = (bits >> (7 - col)) & 1;
                line[col] = set ? argb(brush_.foreground)
                                : backgroundMode_ == kBackgroundTransparent
                                      ? 0u
                                      : argb(brush_.background);
            }
        }
        cairo_surface_mark_dirty(tile);
        cairo_pattern_t *p = cairo_pattern_create_for_surface(tile);
        cairo_surface_destroy(tile);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        cairo_matrix_t m;
        const double pixel = kPatternPixelPoints * devicePerPoint_;
        cairo_matrix_init_scale(&m, 1 / pixel, 1 / pixel);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return true;
    }
    case kBrushGradient: {
        auto it = doc_->gradients.find(brush_.extra);
        uint32_t w[5] = {0, 0, 0, 270, 0};
        if (it != doc_->gradients.end() && it->second.size() >= sizeof w)
            std::memcpy(w, it->second.data(), sizeof w);
        uint32_t c1 = brush_.foreground, c2 = brush_.background;
        if (w[0] & kGradientSwap) std::swap(c1, c2);
        const double fx = static_cast<int32_t>(w[1]) / 100.0,
                     fy = static_cast<int32_t>(w[2]) / 100.0;
        cairo_pattern_t *p;
        if ((w[0] & ~kGradientSwap) == kGradientRadial) {
            // From the focus (a corner or the centre of the shape) outward.
            const double px = x1 + (x2 - x1) * fx, py = y1 + (y2 - y1) * fy;
            double r = 0;
            for (double cx : {x1, x2})
                for (double cy : {y1, y2}) r = std::fmax(r, std::hypot(cx - px, cy - py));
            p = cairo_pattern_create_radial(px, py, 0, px, py, r > 0 ? r : 1);
            AddColourStop(p, 0, c1);
            AddColourStop(p, 1, c2);
        } else {
            // Along the angle (degrees, counter-clockwise as seen on the page), over the
            // shape's extent in that direction; a focus of 50 puts the second colour in the
            // middle and the first at both ends.
            const double a = static_cast<int32_t>(w[3]) * kPi / 180;
            const double dx = std::cos(a), dy = -std::sin(a);
            const double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
            const double half = (std::fabs(dx) * (x2 - x1) + std::fabs(dy) * (y2 - y1)) / 2;
            p = cairo_pattern_create_linear(mx - dx * half, my - dy * half, mx + dx * half,
                                            my + dy * half);
            if (fx == 0.5 || fy == 0.5) {
                AddColourStop(p, 0, c1);
                AddColourStop(p, 0.5, c2);
                AddColourStop(p, 1, c1);
            } else {
                AddColourStop(p, 0, c1);
                AddColourStop(p, 1, c2);
            }
        }
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return true;
    }
    case kBrushPicture: {
        auto it = objects_.find(brush_.extra);
        std::string why;
        DecodedPicture *pic = it != objects_.end() ? Picture(it->second, &why) : nullptr;
        if (it == objects_.end()) why = "no picture object " + std::to_string(brush_.extra);
        if (pic == nullptr) {
            warn_("picture fill " + std::to_string(brush_.extra) + " (" +
                  (it != objects_.end() ? KindOf(it->second) : "no picture") +
                  ") cannot be drawn: " + why + "; filled grey");
            cairo_set_source_rgb(cr_, 0.85, 0.85, 0.85);
            return true;
        }
        const DzTextureTiling tiling = it->second.hasTiling ? it->second.tiling : tiling_;
        // Tiles of the size given, from the shape's corner; otherwise the picture stretched
        // over the shape.
        double tw = x2 - x1, th = y2 - y1;
        // Padded on pixels only, as pictures are (see DrawPicture).
        cairo_extend_t extend = OnPixels() ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE;
        if (tiling.mode == 0 && tiling.width > 0 && tiling.height > 0) {
            tw = tiling.width;
            th = tiling.height;
            extend = CAIRO_EXTEND_REPEAT;
        }
        if (tw <= 0 || th <= 0) return false;
        cairo_surface_t *tile = pic->image;
        bool own = false;
        if (tile == nullptr) {
            // A metafile is drawn into an image of the tile's size at twice the page's scale.
            const double k = 2 * std::fabs(page_.xx);
            const int iw = static_cast<int>(std::fmin(4096, std::ceil(tw * k)));
            const int ih = static_cast<int>(std::fmin(4096, std::ceil(th * k)));
            tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw < 1 ? 1 : iw, ih < 1 ? 1 : ih);
            cairo_t *t = cairo_create(tile);
            cairo_scale(t, iw, ih);
            {
                std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
                pic->drawUnit(t);
            }
            cairo_destroy(t);
            own = true;
        }
        if (!own) SetIdentity(tile, PictureIdentity(it->second.words[kObjDataHandle], false, 0));
        if (!own && OnSvg()) KeepEncoded(tile);
        const double iw = cairo_image_surface_get_width(tile),
                     ih = cairo_image_surface_get_height(tile);
        cairo_pattern_t *p = cairo_pattern_create_for_surface(tile);
        if (own) cairo_surface_destroy(tile);
        cairo_pattern_set_extend(p, extend);
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, iw / tw, ih / th);
        cairo_matrix_translate(&m, -x1, -y1);
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr_, p);
        cairo_pattern_destroy(p);
        return true;
    }
    default: return false; // hollow, and any style the host does not know
    }
}

void PageCanvas::FillPath(cairo_path_t *path) {
    if (rasterMode_ == kRasterMask) return; // the masking pass of a semi-transparent fill
    if (brush_.style == kBrushHollow) return;
    LinkCovers(path);
    cairo_matrix_t shape;
    cairo_get_matrix(cr_, &shape);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    if (rasterMode_ == kRasterMerge) {
        // The merging pass ORs the half-tone in the fill colour onto the page: the fill at
        // half opacity.
        SetColour(cr_, brush_.colour, 0.5);
        cairo_fill(cr_);
    } else {
        // Gradients and pictures lie in the shape's own space, so that they turn and mirror
        // with it; patterns and colours in the page's.
        if (brush_.style == kBrushGradient || brush_.style == kBrushPicture)
            cairo_set_matrix(cr_, &shape);
        // The extent of the path's points (cheap; the exact fill extent needs a tessellation).
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (brush_.style == kBrushGradient || brush_.style == kBrushPicture)
            cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
        if (SetBrushSource(x1, y1, x2, y2)) cairo_fill(cr_);
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

void PageCanvas::StrokePath(cairo_path_t *path, bool open) {
    // The outline of a semi-transparent shape comes with its last pass.
    if (rasterMode_ == kRasterMask || rasterMode_ == kRasterMerge) return;
    if (!PenVisible()) return;
    LinkCovers(path);
    const double w = PenWidthDevice();
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_set_line_width(cr_, w);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    switch (pen_.style & kPenStyleMask) {
    case kPenDash: {
        const double d[] = {4 * w, 3 * w};
        cairo_set_dash(cr_, d, 2, 0);
        break;
    }
    case kPenDot: {
        const double d[] = {w, w};
        cairo_set_dash(cr_, d, 2, 0);
        break;
    }
    case kPenDashDot: {
        const double d[] = {4 * w, 2 * w, w, 2 * w};
        cairo_set_dash(cr_, d, 4, 0);
        break;
    }
    case kPenDashDotDot: {
        const double d[] = {4 * w, 2 * w, w, 2 * w, w, 2 * w};
        cairo_set_dash(cr_, d, 6, 0);
        break;
    }
    default: break;
    }
    SetColour(cr_, pen_.colour);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    if (open && (start_.kind != kEndNone || end_.kind != kEndNone)) {
        const FlatEnds e = FindEnds(cr_, path);
        if (e.ok) {
            if (start_.kind != kEndNone) DrawLineEnd(start_, e.sx, e.sy, e.sfx, e.sfy);
            if (end_.kind != kEndNone) DrawLineEnd(end_, e.ex, e.ey, e.efx, e.efy);
        }
    }
    cairo_restore(cr_);
}

// A line end at (tipX, tipY) of a line coming from (fromX, fromY), device space, in the pen's
// colour: its width and length are 2, 3 or 4 times the pen's width by class.
void PageCanvas::DrawLineEnd(const LineEnd &end, double tipX, double tipY, double fromX,
                             double fromY) {
    const double len = std::hypot(tipX - fromX, tipY - fromY);
    if (len <= 0) return;
    const double ux = (tipX - fromX) / len, uy = (tipY - fromY) / len;
    const double nx = -uy, ny = ux;
    const double pw = std::fmax(PenWidthDevice(), devicePerPoint_);
    const double W = pw * (end.widthClass + 1), L = pw * (end.lengthClass + 1);
    const double bx = tipX - ux * L, by = tipY - uy * L;
    cairo_new_path(cr_);
    SetColour(cr_, pen_.colour);
    switch (end.kind) {
    case kEndTriangle:
        cairo_move_to(cr_, tipX, tipY);
        cairo_line_to(cr_, bx + nx * W / 2, by + ny * W / 2);
        cairo_line_to(cr_, bx - nx * W / 2, by - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case kEndStealth:
        cairo_move_to(cr_, tipX, tipY);
        cairo_line_to(cr_, bx + nx * W / 2, by + ny * W / 2);
        cairo_line_to(cr_, tipX - ux * L * 0.6, tipY - uy * L * 0.6);
        cairo_line_to(cr_, bx - nx * W / 2, by - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case kEndDiamond:
        cairo_move_to(cr_, tipX + ux * L / 2, tipY + uy * L / 2);
        cairo_line_to(cr_, tipX + nx * W / 2, tipY + ny * W / 2);
        cairo_line_to(cr_, tipX - ux * L / 2, tipY - uy * L / 2);
        cairo_line_to(cr_, tipX - nx * W / 2, tipY - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case kEndOval: {
        cairo_matrix_t keep;
        cairo_get_matrix(cr_, &keep);
        cairo_translate(cr_, tipX, tipY);
        cairo_rotate(cr_, std::atan2(uy, ux));
        cairo_scale(cr_, L / 2, W / 2);
        cairo_arc(cr_, 0, 0, 1, 0, 2 * kPi);
        cairo_set_matrix(cr_, &keep);
        cairo_fill(cr_);
        break;
    }
    case kEndOpenArrow:
        cairo_move_to(cr_, bx + nx * W / 2, by + ny * W / 2);
        cairo_line_to(cr_, tipX, tipY);
        cairo_line_to(cr_, bx - nx * W / 2, by - ny * W / 2);
        cairo_set_line_width(cr_, PenWidthDevice());
        cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr_);
        break;
    default: break;
    }
    cairo_new_path(cr_);
}

// ---- pictures -------------------------------------------------------------------------

void PageCanvas::PictureTag(const OutputCall &call, bool open) {
    const uint32_t tag = call.Arg(0);
    if (tag != DZ_TAG_PICTURE && tag != DZ_TAG_TEXTURE) return;
    if (open) {
        pictureTag_ = tag;
        pictureTagId_ = call.Arg(1);
        if (tag == DZ_TAG_TEXTURE) hasTiling_ = false;
    } else {
        pictureTag_ = 0;
    }
}

void PageCanvas::LinkTag(const OutputCall &call, bool open) {
    if (call.Arg(0) != DZ_TAG_HYPERLINK) return;
    const bool pdf = cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_PDF;
    if (!open) {
        if (pdf && !link_.empty() && linkDrawn_ && linkX1_ > linkX0_ && linkY1_ > linkY0_) {
            cairo_save(cr_);
            cairo_identity_matrix(cr_);
            RenderLinkArea(cr_, link_, linkX0_, linkY0_, linkX1_, linkY1_);
            cairo_restore(cr_);
        }
        link_.clear();
        return;
    }
    link_.clear();
    linkDrawn_ = false;
    // {0, link handle, name handle}: the address is the string the link targets.
    if (!pdf || call.payload == nullptr || call.WordCount() < 3) return;
    const auto link = doc_->links.find(static_cast<uint32_t>(call.Word(1)));
    if (link == doc_->links.end()) return;
    const auto address = doc_->strings.find(link->second.target);
    if (address == doc_->strings.end() || !RenderLinkableAddress(address->second)) return;
    link_ = address->second;
}

void PageCanvas::LinkCovers(double x0, double y0, double x1, double y1) {
    if (link_.empty() || !(x1 > x0) || !(y1 > y0)) return;
    if (!linkDrawn_) {
        linkX0_ = x0, linkY0_ = y0, linkX1_ = x1, linkY1_ = y1;
        linkDrawn_ = true;
        return;
    }
    linkX0_ = std::min(linkX0_, x0), linkY0_ = std::min(linkY0_, y0);
    linkX1_ = std::max(linkX1_, x1), linkY1_ = std::max(linkY1_, y1);
}

void PageCanvas::LinkCovers(cairo_path_t *devicePath) {
    if (link_.empty() || devicePath == nullptr) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, devicePath);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_extents(cr_, &x0, &y0, &x1, &y1);
    cairo_new_path(cr_);
    cairo_restore(cr_);
    LinkCovers(x0, y0, x1, y1);
}

void PageCanvas::PictureRecord(const OutputCall &call) {
    PictureObject o;
    if (!Load(call, &o.words)) return;
    if (pictureTag_ == DZ_TAG_TEXTURE && hasTiling_) {
        o.hasTiling = true;
        o.tiling = tiling_;
    }
    objects_[pictureTag_ != 0 ? pictureTagId_ : 0] = o;
}

void PageCanvas::PlaceObject(const OutputCall &call) {
    uint32_t f[21] = {};
    if (call.payload == nullptr || call.payloadSize < sizeof f) return;
    std::memcpy(f, call.payload, sizeof f);
    const double left = static_cast<int32_t>(f[2]), top = static_cast<int32_t>(f[3]);
    const double width = static_cast<int32_t>(f[19]), height = static_cast<int32_t>(f[20]);
    DrawPicture(call.Arg(1), left, top, width, height);
}

DecodedPicture *PageCanvas::Picture(const PictureObject &o, std::string *why) {
    if (o.words[kObjHasData] == 0) {
        *why = "the picture has no data";
        return nullptr;
    }
    const uint32_t handle = o.words[kObjDataHandle];
    auto cached = doc_->decoded.find(handle);
    if (cached != doc_->decoded.end()) {
        *why = cached->second->error;
        return cached->second->Ok() ? cached->second.get() : nullptr;
    }
    auto pic = std::make_unique<DecodedPicture>();
    auto link = doc_->links.find(handle);
    if (link == doc_->links.end()) {
        pic->error = "no data link " + std::to_string(handle);
    } else if (link->second.linkedFile) {
        pic->error = "a linked picture file, which the renderer does not open";
    } else if (!link->second.hasRange || link->second.length == 0) {
        pic->error = "the data link gives no byte range";
    } else {
        auto name = doc_->strings.find(link->second.streamName);
        std::vector<uint8_t> bytes;
        if (name == doc_->strings.end()) {
            pic->error = "the data link names no stream";
        } else if (streams_ == nullptr ||
                   !streams_->Read(name->second, link->second.offset, link->second.length,
                                   &bytes)) {
            pic->error = "the stream " + name->second + " does not hold bytes " +
                         std::to_string(link->second.offset) + " to " +
                         std::to_string(static_cast<uint64_t>(link->second.offset) +
                                        link->second.length);
        } else {
            std::vector<uint8_t> inflated;
            bool ok = true;
            if (link->second.deflated) {
                ok = PictureInflate(bytes, kMaxInflated, &inflated);
                if (ok) bytes.swap(inflated);
                else pic->error = "the compressed picture data is damaged";
            }
            if (ok) {
                const PictureKind kind = PictureSniff(bytes, o.words[kObjFormat] == kFormatDib);
                PictureDecode(bytes, kind, pic.get());
            }
        }
    }
    *why = pic->error;
    DecodedPicture *result = pic->Ok() ? pic.get() : nullptr;
    // Decoded pictures are kept for the pages that show them again, up to a bound on the
    // memory their pixels take; past it the others are dropped and decoded again when shown.
    const uint64_t bytes = pic->image != nullptr
                               ? static_cast<uint64_t>(cairo_image_surface_get_stride(pic->image)) *
                                     cairo_image_surface_get_height(pic->image)
                               : 0;
    if (doc_->decodedBytes + bytes > kMaxDecodedBytes) {
        doc_->decoded.clear();
        doc_->decodedBytes = 0;
    }
    doc_->decodedBytes += bytes;
    doc_->decoded[handle] = std::move(pic);
    return result;
}

std::string PageCanvas::KindOf(const PictureObject &o) const {
    auto link = doc_->links.find(o.words[kObjDataHandle]);
    if (link != doc_->links.end() && link->second.linkedFile) return "linked file";
    auto cached = doc_->decoded.find(o.words[kObjDataHandle]);
    if (cached != doc_->decoded.end() && cached->second->kind != PictureKind::Unknown)
        return PictureKindName(cached->second->kind);
    return "unknown kind";
}

void PageCanvas::Placeholder(double left, double top, double width, double height) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_set_source_rgb(cr_, 0.85, 0.85, 0.85);
    cairo_fill_preserve(cr_);
    cairo_move_to(cr_, left, top);
    cairo_line_to(cr_, left + width, top + height);
    cairo_move_to(cr_, left + width, top);
    cairo_line_to(cr_, left, top + height);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_set_line_width(cr_, 0.75 * devicePerPoint_);
    cairo_set_source_rgb(cr_, 0.5, 0.5, 0.5);
    cairo_stroke(cr_);
    cairo_set_matrix(cr_, &m);
}

void PageCanvas::DrawPicture(uint32_t id, double left, double top, double width, double height) {
    if (width == 0 || height == 0) return;
    if (!link_.empty()) {
        double dx[4] = {left, left + width, left, left + width};
        double dy[4] = {top, top, top + height, top + height};
        for (int k = 0; k < 4; ++k) cairo_user_to_device(cr_, &dx[k], &dy[k]);
        LinkCovers(*std::min_element(dx, dx + 4), *std::min_element(dy, dy + 4),
                   *std::max_element(dx, dx + 4), *std::max_element(dy, dy + 4));
    }
    auto it = objects_.find(id);
    std::string why;
    DecodedPicture *pic = nullptr;
    if (it == objects_.end()) why = "no picture object " + std::to_string(id);
    else pic = Picture(it->second, &why);
    if (pic == nullptr) {
        Placeholder(left, top, width, height);
        warn_("picture " + std::to_string(id) + " (" +
              (it != objects_.end() ? KindOf(it->second) : "no picture") +
              ") cannot be drawn: " + why + "; drawn as a placeholder");
        return;
    }
    // The whole picture covers fullWidth x fullHeight; the crops cut the visible part, which
    // fills the frame.
    const auto *w = it->second.words;
    const double fullW = static_cast<int32_t>(w[kObjFullWidth]),
                 fullH = static_cast<int32_t>(w[kObjFullHeight]);
    const double visW = static_cast<int32_t>(w[kObjVisibleWidth]),
                 visH = static_cast<int32_t>(w[kObjVisibleHeight]);
    double px = left, py = top, pw = width, ph = height;
    if (fullW > 0 && fullH > 0 && visW > 0 && visH > 0) {
        const double sx = width / visW, sy = height / visH;
        px = left - static_cast<int32_t>(w[kObjCropLeft]) * sx;
        py = top - static_cast<int32_t>(w[kObjCropTop]) * sy;
        pw = fullW * sx;
        ph = fullH * sy;
    }
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_clip(cr_);
    if (pic->image != nullptr) {
        const double iw = cairo_image_surface_get_width(pic->image),
                     ih = cairo_image_surface_get_height(pic->image);
        const bool keyed = (w[kObjFlags] & kObjTransparentGiven) != 0;
        cairo_surface_t *image =
            keyed ? KeyedImage(pic, w[kObjTransparent]) : pic->image;
        // The visible pixels alone, when the crops or the page's edges cut into the picture,
        // so that the cut-off part neither bleeds into the frame's edges when the picture is
        // scaled nor makes an SVG or PDF page carry a picture far larger than the page.
        cairo_translate(cr_, px, py);
        cairo_scale(cr_, pw / iw, ph / ih);
        // The frame in the picture's pixels, exactly; the clip (the frame within the page),
        // whose extents come rounded out to whole device pixels, only narrows it further.
        double x0 = std::max(0.0, std::round((left - px) / pw * iw));
        double y0 = std::max(0.0, std::round((top - py) / ph * ih));
        double x1 = std::min(iw, std::round((left + width - px) / pw * iw));
        double y1 = std::min(ih, std::round((top + height - py) / ph * ih));
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
        x0 = std::max(x0, std::floor(cx0));
        y0 = std::max(y0, std::floor(cy0));
        x1 = std::min(x1, std::ceil(cx1));
        y1 = std::min(y1, std::ceil(cy1));
        const bool shown = x1 - x0 >= 1 && y1 - y0 >= 1; // any of it inside the frame and page
        // On pixels the edge pixels are padded outward, so that the frame's edges take no
        // blend with transparency; SVG and PDF pages take the picture as it is, since a padded
        // picture is a new one on every page that shows it.
        const bool pixels = OnPixels(), svg = OnSvg();
        // A JPEG goes into SVG and PDF pages whole, as stored, under the frame's clip: cutting
        // it would make its pixels a new, far larger picture. SVG pages take every picture
        // whole, as the PNG or JPEG bytes it keeps, since a part would be encoded anew on each.
        const unsigned char *jpeg = nullptr;
        unsigned long jpegSize = 0;
        if (!pixels) cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_JPEG, &jpeg, &jpegSize);
        if (svg) KeepEncoded(image);
        const bool whole = jpeg != nullptr || svg;
        if (shown && !whole && (x0 > 0 || y0 > 0 || x1 < iw || y1 < ih)) {
            cairo_surface_t *visible =
                VisiblePart(image, w[kObjDataHandle], keyed, w[kObjTransparent],
                            static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                            static_cast<int>(y1));
            cairo_set_source_surface(cr_, visible, x0, y0);
            cairo_surface_destroy(visible); // the source holds it
        } else {
            SetIdentity(image, PictureIdentity(w[kObjDataHandle], keyed, w[kObjTransparent]));
            cairo_set_source_surface(cr_, image, 0, 0);
        }
        cairo_pattern_set_extend(cairo_get_source(cr_),
                                 pixels ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (shown) cairo_paint(cr_);
    } else {
        cairo_translate(cr_, px, py);
        cairo_scale(cr_, pw, ph);
        // A metafile's text is laid out with the fonts the page's text uses.
        std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
        if (OnSvg() && pic->kind == PictureKind::Emf) {
            // Cairo's SVG page keeps, and never frees, part of each of the clipped groups
            // librsvg draws an EMF's converted picture with: there the picture goes in as
            // pixels, at twice the page's resolution (at most 4096 a side).
            double ux = 1, uy = 0, vx = 0, vy = 1;
            cairo_user_to_device_distance(cr_, &ux, &uy);
            cairo_user_to_device_distance(cr_, &vx, &vy);
            const int iw = static_cast<int>(std::clamp(std::ceil(2 * std::hypot(ux, uy)), 1.0, 4096.0));
            const int ih = static_cast<int>(std::clamp(std::ceil(2 * std::hypot(vx, vy)), 1.0, 4096.0));
            cairo_surface_t *pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
            cairo_t *pc = cairo_create(pixels);
            cairo_scale(pc, iw, ih);
            pic->drawUnit(pc);
            cairo_destroy(pc);
            cairo_scale(cr_, 1.0 / iw, 1.0 / ih);
            cairo_set_source_surface(cr_, pixels, 0, 0);
            cairo_paint(cr_);
            cairo_surface_destroy(pixels);
        } else {
            pic->drawUnit(cr_);
        }
    }
    cairo_restore(cr_);
}
