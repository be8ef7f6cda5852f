// The page canvas: the page itself, the drawing state of one section (pen, line ends, brush,
// modes, the transform stack) and the text frames, drawn with Cairo in points (master units
// scaled by 72 over the header's units per inch). The vector records arrive through the host's
// vector decoder; paths, paint, pictures and links are in the canvas_*.cpp files beside this.
//
// Paths are built in the user space of the moment (shape coordinates under the transforms)
// and kept in device space, so that a pen's width is always measured in page units, however
// the shape was scaled, and fills use the even-odd rule: no fill-rule record reaches the host,
// and shapes with holes (the donut, freeforms) need it.
#include "host/render/canvas.h"

#include <algorithm>
#include <cmath>

using canvas::Rad;
using canvas::SetColour;

namespace {

constexpr double kUnitsPerInch = 576;

// A ratio of a transform item: signed numerator in the high 16 bits, denominator low.
double Ratio(uint32_t word) {
    const auto num = static_cast<int16_t>(word >> 16);
    const uint32_t den = word & 0xFFFF;
    if (den == 0) return 1;
    return static_cast<double>(num) / den;
}

} // namespace

namespace canvas {

void SetColour(cairo_t *cr, uint32_t colour, double alpha) {
    cairo_set_source_rgba(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                          ((colour >> 16) & 0xFF) / 255.0, alpha);
}

double Sweep(double from, double to) {
    double d = std::fmod(to - from, 2 * kPi);
    if (d <= 1e-9) d += 2 * kPi;
    return d;
}

} // namespace canvas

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
    const double pageW = (static_cast<double>(header.right) - header.left) * 72.0 / ux;
    const double pageH = (static_cast<double>(header.bottom) - header.top) * 72.0 / uy;
    pageWidth_ = std::fabs(pageW * points.xx);
    pageHeight_ = std::fabs(pageH * points.yy);
    const double devicePixels = pageWidth_ * pageHeight_;
    pixels_ = std::isfinite(devicePixels) ? std::max(devicePixels, 1.0) * kPageOverdraw : 0;
    cairo_set_matrix(cr_, &page_);
    // The page itself, in the header's brush (a solid colour; white as the filter sends it).
    SetColour(cr_, header.brushStyle == DZ_BRUSH_SOLID ? header.brushColour : 0xFFFFFF);
    cairo_paint(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
}

PageCanvas::~PageCanvas() {
    if (path_ != nullptr) cairo_path_destroy(path_);
}

void PageCanvas::UsePageMatrix() { cairo_set_matrix(cr_, &page_); }

bool PageCanvas::Afford(uint64_t work) {
    if (!stopped_ && work <= kMaxPageWork - work_) {
        work_ += work;
        return true;
    }
    StopPage();
    return false;
}

void PageCanvas::StopPage() {
    if (stopped_) return;
    stopped_ = true;
    warn_("the page holds more drawing than one page may draw (" + std::to_string(kMaxPageWork) +
          " records, points, characters and the pictures' records and points); drawn up to there");
}

void PageCanvas::StopPainting() {
    if (paintingSpent_) return;
    paintingSpent_ = true;
    pixels_ = 0;
    warn_("the page's shapes and pictures would paint it more than " +
          std::to_string(static_cast<int>(kPageOverdraw)) +
          " times over; painted up to there, its text drawn whole");
}

void PageCanvas::Output(const OutputCall &call) {
    // What the call costs, known before it is drawn: a record and its points (8 bytes each),
    // a character; a picture's showing and a slide image are priced where they are drawn.
    if (stopped_) return;
    uint64_t work = 0;
    if (call.id == SO_VECTOR_RECORD || call.id == SO_VECTOR_SETTING) work = 1 + call.payloadSize / 8;
    else if (call.id == SO_CHAR || call.id == SO_SPECIAL_CHAR || call.id == SO_PICTURE || call.id == SO_PLACE_OBJECT)
        work = 1;
    if (work != 0 && !Afford(work)) return;
    // Inside a text every call goes to the text layer; drawing records are still drawn, so
    // that a text left open does not swallow the rest of the page.
    if (inText_ && !(call.id == SO_VECTOR_SETTING && call.code == DZ_VS_END_TEXT))
        text_->Output(cr_, call);
    switch (call.id) {
    case SO_VECTOR_SETTING:
    case SO_VECTOR_RECORD: HostDecodeVector(call, *this); break;
    case SO_TAG_OPEN:
        PictureTag(call, true);
        SlideImageTag(call, true);
        if (!inText_) LinkTag(call, true);
        break;
    case SO_TAG_CLOSE:
        PictureTag(call, false);
        SlideImageTag(call, false);
        if (!inText_) LinkTag(call, false);
        break;
    case SO_PICTURE: PictureRecord(call); break;
    case SO_PLACE_OBJECT: PlaceObject(call); break;
    default: break;
    }
}

// ---- drawing state --------------------------------------------------------------------

void PageCanvas::Pen(const DzPen &p) {
    pen_.style = p.style;
    pen_.width = p.widthX;
    pen_.colour = p.colour;
}

void PageCanvas::LineEnd(bool atStart, const DzLineEnd &r) {
    LineEndState e;
    e.kind = r.kind;
    // widthRatio: 2 x width class over 6; shape: 3 x length over 2 x width for the arrows,
    // length over width for the diamond and the oval.
    uint32_t w = (r.widthRatio >> 16) / 2;
    uint32_t l = r.shape >> 16;
    l = (e.kind == DZ_LINE_END_DIAMOND || e.kind == DZ_LINE_END_OVAL) ? l : l / 3;
    e.widthClass = w < 1 ? 1 : w > 3 ? 3 : w;
    e.lengthClass = l < 1 ? 1 : l > 3 ? 3 : l;
    (atStart ? start_ : end_) = e;
}

void PageCanvas::Brush(const DzBrush &b) {
    brush_.style = b.style;
    brush_.colour = b.colour;
    brush_.extra = b.extra;
    brush_.foreground = foreground_;
    brush_.background = background_;
}

void PageCanvas::TextureTiling(const DzTextureTiling &tiling) {
    tiling_ = tiling;
    hasTiling_ = true;
    if (pictureTag_ == DZ_TAG_TEXTURE) {
        objects_[pictureTagId_].hasTiling = true;
        objects_[pictureTagId_].tiling = tiling_;
    }
}

void PageCanvas::BeginText() {
    inText_ = true;
    text_->BeginText(cr_);
}

void PageCanvas::EndText() {
    if (!inText_) return;
    inText_ = false;
    text_->EndText(cr_);
}

// ---- transforms -----------------------------------------------------------------------

void PageCanvas::BeginTransform(const DzTransformHeader &h, const DzTransformItem *items,
                                uint32_t count) {
    cairo_matrix_t t;
    cairo_matrix_init_identity(&t);
    const uint32_t n = h.count < count ? h.count : count;
    for (uint32_t i = 0; i < n; ++i) {
        const DzTransformItem &item = items[i];
        const uint32_t flags = item.flags;
        const double ox = item.originX;
        const double oy = item.originY;
        cairo_matrix_t m;
        cairo_matrix_init_identity(&m);
        // Items act on the shape's points in order: rotation about the origin (counter-
        // clockwise as seen on the page), scale about the origin, then the offsets.
        if (flags & DZ_TF_ROTATE) {
            cairo_matrix_t r;
            cairo_matrix_init_translate(&r, ox, oy);
            cairo_matrix_rotate(&r, -Rad(item.angle));
            cairo_matrix_translate(&r, -ox, -oy);
            cairo_matrix_multiply(&m, &m, &r);
        }
        if (flags & (DZ_TF_SCALE_X | DZ_TF_SCALE_Y)) {
            cairo_matrix_t s;
            cairo_matrix_init_translate(&s, ox, oy);
            cairo_matrix_scale(&s, (flags & DZ_TF_SCALE_X) ? Ratio(item.scaleX) : 1,
                               (flags & DZ_TF_SCALE_Y) ? Ratio(item.scaleY) : 1);
            cairo_matrix_translate(&s, -ox, -oy);
            cairo_matrix_multiply(&m, &m, &s);
        }
        if (flags & (DZ_TF_OFFSET_X | DZ_TF_OFFSET_Y)) {
            cairo_matrix_t o;
            cairo_matrix_init_translate(&o, (flags & DZ_TF_OFFSET_X) ? item.offsetX : 0,
                                        (flags & DZ_TF_OFFSET_Y) ? item.offsetY : 0);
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
}

void PageCanvas::EndTransform() {
    if (transforms_.empty()) return;
    cairo_set_matrix(cr_, &transforms_.back());
    transforms_.pop_back();
}

// ---- text frames ----------------------------------------------------------------------

void PageCanvas::TextFrame(const DzTextFrame &frame) { text_->Frame(cr_, &frame, nullptr); }

void PageCanvas::PointText(const DzPointText &t) {
    const DzPoint at{t.x, t.y};
    text_->Frame(cr_, nullptr, &at);
}
