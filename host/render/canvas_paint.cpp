// The canvas's paint: pens and their dashes, line ends, and the brushes that fill a path
// (solid colours, 8 x 8 patterns, two-colour gradients; picture fills are in
// canvas_pictures.cpp), each painting a path kept in device space.
#include "host/render/canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

using canvas::kPi;
using canvas::SetColour;

namespace {

// A pen width of 0 or 1 is a hairline: 1/96 inch, one pixel at the default resolution.
constexpr double kHairlineUnits = 6;
// One pixel of an 8 x 8 pattern covers 1/96 inch, as on a screen.
constexpr double kPatternPixelPoints = 0.75;

void AddColourStop(cairo_pattern_t *p, double at, uint32_t colour) {
    cairo_pattern_add_color_stop_rgb(p, at, (colour & 0xFF) / 255.0,
                                     ((colour >> 8) & 0xFF) / 255.0,
                                     ((colour >> 16) & 0xFF) / 255.0);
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

} // namespace

bool PageCanvas::PenVisible() const { return (pen_.style & DZ_PEN_STYLE_MASK) != DZ_PEN_NONE; }

double PageCanvas::PenWidthDevice() const {
    const double units = pen_.width <= 1 ? kHairlineUnits : pen_.width;
    const double w = units * std::fabs(page_.xx);
    // On a raster page a pen narrower than a pixel is drawn a pixel wide, as viewers draw
    // thin lines, instead of fading to grey.
    if (w < 1 && cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE) return 1;
    return w;
}

bool PageCanvas::SetBrushSource(double x1, double y1, double x2, double y2) {
    switch (brush_.style) {
    case DZ_BRUSH_SOLID: SetColour(cr_, brush_.colour); return true;
    case DZ_BRUSH_PATTERN: SetPatternSource(); return true;
    case DZ_BRUSH_GRADIENT: SetGradientSource(x1, y1, x2, y2); return true;
    case DZ_BRUSH_PICTURE: return SetPictureSource(x1, y1, x2, y2);
    default: return false; // hollow, and any style the host does not know
    }
}

// An 8 x 8 pattern of routine 91 in the brush's colours, one pixel a 1/96 inch on the page.
void PageCanvas::SetPatternSource() {
    auto it = doc_->patterns.find(brush_.extra);
    if (it == doc_->patterns.end()) {
        SetColour(cr_, brush_.colour);
        return;
    }
    // Each row is 0, then the row's bits inverted. A pattern bit draws the foreground
    // colour, a clear bit the background (none when transparent).
    cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char *data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    auto argb = [](uint32_t c) {
        return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    };
    for (int row = 0; row < 8; ++row) {
        const uint8_t bits = static_cast<uint8_t>(~it->second.rows[row][1]);
        auto *line = reinterpret_cast<uint32_t *>(data + row * stride);
        for (int col = 0; col < 8; ++col) {
            const bool set = (bits >> (7 - col)) & 1;
            line[col] = set ? argb(brush_.foreground)
                            : backgroundMode_ == DZ_BACKGROUND_TRANSPARENT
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
}

// A gradient of routine 92 over the extent x1..x2, y1..y2 of the path (the shape's space).
void PageCanvas::SetGradientSource(double x1, double y1, double x2, double y2) {
    // A handle the document did not give: a linear gradient from top to bottom.
    auto it = doc_->gradients.find(brush_.extra);
    const DzGradient g = it != doc_->gradients.end() ? it->second : DzGradient{0, 0, 0, 270, 0};
    uint32_t c1 = brush_.foreground, c2 = brush_.background;
    if (g.style & DZ_GRADIENT_SWAP) std::swap(c1, c2);
    const double fx = g.focusX / 100.0, fy = g.focusY / 100.0;
    cairo_pattern_t *p;
    if ((g.style & ~DZ_GRADIENT_SWAP) == DZ_GRADIENT_RADIAL) {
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
        const double a = g.angle * kPi / 180;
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
}

namespace {

// The length of a path's outline (device space), its curves taken as their control polygons
// (a curve is no longer than its control polygon).
double PathLength(const cairo_path_t *path) {
    double length = 0, lx = 0, ly = 0, mx = 0, my = 0;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t &d = path->data[i];
        const int n = d.header.length;
        if (n < 1) break;
        if (n < 2 && d.header.type != CAIRO_PATH_CLOSE_PATH) continue;
        if (d.header.type == CAIRO_PATH_MOVE_TO) {
            lx = mx = path->data[i + 1].point.x, ly = my = path->data[i + 1].point.y;
        } else if (d.header.type == CAIRO_PATH_CLOSE_PATH) {
            length += std::hypot(mx - lx, my - ly);
            lx = mx, ly = my;
        } else {
            for (int k = 1; k < n; ++k) {
                length += std::hypot(path->data[i + k].point.x - lx, path->data[i + k].point.y - ly);
                lx = path->data[i + k].point.x, ly = path->data[i + k].point.y;
            }
        }
    }
    return length;
}

} // namespace

// On pixels, what painting a path (device space) costs, measured before it is painted as the
// metafile player measures its shapes: the area of its bounds within the page for a fill, its
// length times the line's width (plus a pixel each side) for a line; spent from the budget of
// the page's painting. SVG and PDF pages keep the path, not its pixels.
bool PageCanvas::AffordPainting(const cairo_path_t *path, double lineWidth) {
    if (!OnPixels()) return true;
    double cost = 0;
    if (lineWidth <= 0) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool any = false;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length)
            for (int k = 1; k < path->data[i].header.length; ++k) {
                const double x = path->data[i + k].point.x, y = path->data[i + k].point.y;
                x0 = any ? std::fmin(x0, x) : x, x1 = any ? std::fmax(x1, x) : x;
                y0 = any ? std::fmin(y0, y) : y, y1 = any ? std::fmax(y1, y) : y;
                any = true;
            }
        const double w = std::fmin(x1, pageWidth_) - std::fmax(x0, 0.0);
        const double h = std::fmin(y1, pageHeight_) - std::fmax(y0, 0.0);
        cost = any && w > 0 && h > 0 ? w * h : 0;
    } else {
        cost = PathLength(path) * (lineWidth + 2);
    }
    if (!std::isfinite(cost)) cost = 0;
    return AffordPixels(cost);
}

bool PageCanvas::AffordPixels(double cost) {
    if (!paintingSpent_ && cost <= pixels_) {
        pixels_ -= cost;
        return true;
    }
    StopPainting();
    return false;
}

// On SVG and PDF pages, whether a dashed line (device space) may be drawn dashed: Cairo cuts
// the whole of it into its dashes when the page is written, also where it runs far off the
// page (a line of millions of points, dotted, is millions of dashes). The page's lines may
// hold kMaxPageDashes dashes; past them its dashed lines are drawn solid, with a warning.
// Pixels are cut to the page as they are drawn.
bool PageCanvas::AffordDashes(const cairo_path_t *path, const double *dash, int count) {
    if (OnPixels()) return true;
    double period = 0;
    for (int i = 0; i < count; ++i) period += dash[i];
    const double dashes = PathLength(path) / period * count;
    if (std::isfinite(dashes) && dashes <= dashesLeft_) {
        dashesLeft_ -= dashes;
        return true;
    }
    dashesLeft_ = 0;
    if (!dashesSpent_) {
        dashesSpent_ = true;
        warn_("the page's dashed lines would hold more than " + std::to_string(kMaxPageDashes) +
              " dashes; the rest drawn solid");
    }
    return false;
}

void PageCanvas::FillPath(cairo_path_t *path) {
    if (rasterMode_ == DZ_RASTER_MASK) return; // the masking pass of a semi-transparent fill
    if (brush_.style == DZ_BRUSH_HOLLOW) return;
    LinkCovers(path);
    if (!AffordPainting(path, 0)) return;
    cairo_matrix_t shape;
    cairo_get_matrix(cr_, &shape);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    if (rasterMode_ == DZ_RASTER_MERGE) {
        // The merging pass ORs the half-tone in the fill colour onto the page: the fill at
        // half opacity.
        SetColour(cr_, brush_.colour, 0.5);
        cairo_fill(cr_);
    } else {
        // Gradients and pictures lie in the shape's own space, so that they turn and mirror
        // with it; patterns and colours in the page's.
        if (brush_.style == DZ_BRUSH_GRADIENT || brush_.style == DZ_BRUSH_PICTURE)
            cairo_set_matrix(cr_, &shape);
        // The extent of the path's points (cheap; the exact fill extent needs a tessellation).
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (brush_.style == DZ_BRUSH_GRADIENT || brush_.style == DZ_BRUSH_PICTURE)
            cairo_path_extents(cr_, &x1, &y1, &x2, &y2);
        if (SetBrushSource(x1, y1, x2, y2)) cairo_fill(cr_);
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

void PageCanvas::StrokePath(cairo_path_t *path, bool open) {
    // The outline of a semi-transparent shape comes with its last pass.
    if (rasterMode_ == DZ_RASTER_MASK || rasterMode_ == DZ_RASTER_MERGE) return;
    if (!PenVisible()) return;
    LinkCovers(path);
    const double w = PenWidthDevice();
    if (!AffordPainting(path, w)) return;
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_set_line_width(cr_, w);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    const double dashes[][6] = {
        {4 * w, 3 * w}, {w, w}, {4 * w, 2 * w, w, 2 * w}, {4 * w, 2 * w, w, 2 * w, w, 2 * w}};
    const double *dash = nullptr;
    int count = 0;
    switch (pen_.style & DZ_PEN_STYLE_MASK) {
    case DZ_PEN_DASH: dash = dashes[0], count = 2; break;
    case DZ_PEN_DOT: dash = dashes[1], count = 2; break;
    case DZ_PEN_DASH_DOT: dash = dashes[2], count = 4; break;
    case DZ_PEN_DASH_DOT_DOT: dash = dashes[3], count = 6; break;
    default: break;
    }
    if (dash != nullptr && AffordDashes(path, dash, count)) cairo_set_dash(cr_, dash, count, 0);
    SetColour(cr_, pen_.colour);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
    if (open && (start_.kind != DZ_LINE_END_NONE || end_.kind != DZ_LINE_END_NONE)) {
        const FlatEnds e = FindEnds(cr_, path);
        if (e.ok) {
            if (start_.kind != DZ_LINE_END_NONE) DrawLineEnd(start_, e.sx, e.sy, e.sfx, e.sfy);
            if (end_.kind != DZ_LINE_END_NONE) DrawLineEnd(end_, e.ex, e.ey, e.efx, e.efy);
        }
    }
    cairo_restore(cr_);
}

// A line end at (tipX, tipY) of a line coming from (fromX, fromY), device space, in the pen's
// colour: its width and length are 2, 3 or 4 times the pen's width by class.
void PageCanvas::DrawLineEnd(const LineEndState &end, double tipX, double tipY, double fromX,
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
    case DZ_LINE_END_TRIANGLE:
        cairo_move_to(cr_, tipX, tipY);
        cairo_line_to(cr_, bx + nx * W / 2, by + ny * W / 2);
        cairo_line_to(cr_, bx - nx * W / 2, by - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case DZ_LINE_END_STEALTH:
        cairo_move_to(cr_, tipX, tipY);
        cairo_line_to(cr_, bx + nx * W / 2, by + ny * W / 2);
        cairo_line_to(cr_, tipX - ux * L * 0.6, tipY - uy * L * 0.6);
        cairo_line_to(cr_, bx - nx * W / 2, by - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case DZ_LINE_END_DIAMOND:
        cairo_move_to(cr_, tipX + ux * L / 2, tipY + uy * L / 2);
        cairo_line_to(cr_, tipX + nx * W / 2, tipY + ny * W / 2);
        cairo_line_to(cr_, tipX - ux * L / 2, tipY - uy * L / 2);
        cairo_line_to(cr_, tipX - nx * W / 2, tipY - ny * W / 2);
        cairo_close_path(cr_);
        cairo_fill(cr_);
        break;
    case DZ_LINE_END_OVAL: {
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
    case DZ_LINE_END_OPEN_ARROW:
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

