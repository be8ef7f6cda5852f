// The slide image of a notes page: the span of DZ_TAG_SLIDE_IMAGE around the slide-image
// placeholder's own drawing. When the span ends, the slide it names is painted scaled into the
// frame (its proportions kept), with a thin border around the frame as printed notes pages
// show it.
#include <cmath>
#include <cstring>

#include "host/render/canvas.h"

namespace {

// The border around the slide, in points.
constexpr double kSlideImageBorderPoints = 0.75;

} // namespace

void PageCanvas::SlideImageTag(const OutputCall &call, bool open) {
    if (call.Arg(0) != DZ_TAG_SLIDE_IMAGE) return;
    if (open) {
        slideImageOpen_ = call.payload != nullptr && call.payloadSize >= sizeof slideImage_;
        if (!slideImageOpen_) return;
        std::memcpy(&slideImage_, call.payload, sizeof slideImage_);
        cairo_get_matrix(cr_, &slideImageMatrix_);
        return;
    }
    if (!slideImageOpen_) return;
    slideImageOpen_ = false;
    const DzBox &f = slideImage_.frame;
    const double left = std::fmin(f.left, f.right), top = std::fmin(f.top, f.bottom);
    const double width = std::fabs(static_cast<double>(f.right) - f.left);
    const double height = std::fabs(static_cast<double>(f.bottom) - f.top);
    if (!(width > 0 && height > 0)) return;

    cairo_save(cr_);
    cairo_set_matrix(cr_, &slideImageMatrix_);
    double slideWidth = 0, slideHeight = 0;
    uint64_t work = 0;
    cairo_surface_t *slide = slideImages_ && slideImage_.slide != 0
                                 ? slideImages_(slideImage_.slide, &slideWidth, &slideHeight, &work)
                                 : nullptr;
    // Painting the recording draws again what the slide drew.
    if (slide != nullptr && slideWidth > 0 && slideHeight > 0 && Afford(work)) {
        cairo_save(cr_);
        cairo_rectangle(cr_, left, top, width, height);
        cairo_clip(cr_);
        // The slide keeps its proportions, centred in a frame of other proportions.
        const double scale = std::fmin(width / slideWidth, height / slideHeight);
        cairo_translate(cr_, left + (width - slideWidth * scale) / 2, top + (height - slideHeight * scale) / 2);
        cairo_scale(cr_, scale, scale);
        cairo_set_source_surface(cr_, slide, 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
    }
    // The border keeps its width in points whatever the frame's scale.
    cairo_rectangle(cr_, left, top, width, height);
    cairo_identity_matrix(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, kSlideImageBorderPoints * devicePerPoint_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}
