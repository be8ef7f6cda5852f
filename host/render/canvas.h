// The page canvas of the renderer: the drawing state of one section and the vector records
// that use it, read through the host's vector decoder. Its parts live in files of their own:
// canvas.cpp (the page, the drawing state, transforms, text frames), canvas_path.cpp (paths
// and the geometry records), canvas_paint.cpp (pens, line ends, brushes, patterns, gradients),
// canvas_pictures.cpp (picture objects, frames, picture fills) and canvas_links.cpp (a shape's
// own hyperlink). Private to host/render/.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/render/render.h"
#include "host/vector.h"

namespace canvas {

constexpr double kPi = std::numbers::pi;

// Sets a host colour (red in the low byte) as the source.
void SetColour(cairo_t *cr, uint32_t colour, double alpha = 1);
// Tenths of a degree in radians.
inline double Rad(int32_t tenths) { return static_cast<double>(tenths) * kPi / 1800.0; }
// An angle swept from `from` to `to`, normalised into (0, 2 pi].
double Sweep(double from, double to);

} // namespace canvas

// Draws the vector records of one page on a Cairo context whose user space is points (its
// device may be scaled, as for pixels).
class PageCanvas : private VectorListener {
public:
    // warn receives one line per picture that cannot be drawn (without page or file).
    PageCanvas(cairo_t *cr, const SoVectorSectionHeader &header, RenderDocument *doc,
               PictureStreams *streams, TextLayer *text,
               std::function<void(const std::string &)> warn);
    ~PageCanvas() override;
    PageCanvas(const PageCanvas &) = delete;
    PageCanvas &operator=(const PageCanvas &) = delete;

    // Page size in points.
    static double WidthPoints(const SoVectorSectionHeader &header);
    static double HeightPoints(const SoVectorSectionHeader &header);

    void Output(const OutputCall &call);

    // The drawing of a slide by its place among the slides (from 1), recorded in points, its
    // size in points and the drawing work it records; null when the slide has not been drawn.
    // A notes page's slide image (the span of DZ_TAG_SLIDE_IMAGE) shows it scaled into the
    // span's frame.
    using SlideImageSource =
        std::function<cairo_surface_t *(uint32_t slide, double *width, double *height, uint64_t *work)>;
    void SetSlideImages(SlideImageSource source) { slideImages_ = std::move(source); }

    // The drawing work of a page is bounded before it is drawn: each vector record costs one
    // unit and one per point it holds, each character one, each showing of a picture what it
    // plays (its records and points), a slide image what its slide recorded. A page whose
    // drawing would pass the bound is drawn up to there, with a warning: a few records can
    // show one large picture, or a slide, many times over, and SVG and PDF pages keep all
    // that is drawn on them until the page is written.
    static constexpr uint64_t kMaxPageWork = 500000;
    uint64_t Work() const { return work_; }

private:
    struct PenState {
        uint32_t style = 0;
        double width = 1;
        uint32_t colour = 0;
    };
    struct LineEndState {
        uint32_t kind = 0;
        uint32_t widthClass = 1;   // 1 narrow, 2 medium, 3 wide
        uint32_t lengthClass = 1;  // 1 short, 2 medium, 3 long
    };
    struct BrushState {
        uint32_t style = 1;
        uint32_t colour = 0;
        uint32_t extra = 0;
        uint32_t foreground = 0, background = 0xFFFFFF; // colours when it was selected
    };

    // ---- drawing state (canvas.cpp) ----
    void Pen(const DzPen &pen) override;
    void NullPen(const DzPen &pen) override { Pen(pen); }
    void LineEnd(bool atStart, const DzLineEnd &end) override;
    void Brush(const DzBrush &brush) override;
    void RasterMode(uint32_t mode) override { rasterMode_ = mode; }
    void ForegroundColour(uint32_t colour) override { foreground_ = colour; }
    void BackgroundColour(uint32_t colour) override { background_ = colour; }
    void BackgroundMode(uint32_t mode) override { backgroundMode_ = mode; }
    void TextureTiling(const DzTextureTiling &tiling) override;
    void BeginText() override;
    void EndText() override;
    void BeginTransform(const DzTransformHeader &header, const DzTransformItem *items,
                        uint32_t count) override;
    void EndTransform() override;
    void TextFrame(const DzTextFrame &frame) override;
    void PointText(const DzPointText &at) override;
    void UsePageMatrix();

    // ---- paths and geometry (canvas_path.cpp) ----
    void BeginPath(const DzPathBegin &path) override;
    void CloseFigure() override;
    void EndPath() override;
    void PaintPath(uint32_t how) override;
    void Rectangle(const DzBox &box) override;
    void RoundRectangle(const DzRoundRectangle &box) override;
    void Ellipse(const DzBox &box) override;
    void EllipseCentre(const DzThreePoints &points) override;
    void Line(const DzLine &line) override;
    void Point(const DzPoint &point) override;
    void ArcByAngles(uint32_t code, const DzArcAngles &arc) override;
    void ArcByPoints(uint32_t code, const DzArcPoints &arc) override;
    void ArcThreePoints(const DzThreePoints &points) override;
    void FivePoints(const DzFivePoints &points) override;
    void BeginPoints(const DzPointListBegin &list) override;
    void Points(const DzPoint *points, uint32_t count) override;
    void EndPoints() override;
    // Each Add* appends to the current path (in a path record) or to a fresh path that is
    // painted at once.
    void Primitive(bool closed, bool fill, const std::function<void()> &build);
    void AddArc(double cx, double cy, double rx, double ry, double start, double sweep,
                bool connect);
    void AddBox(const DzBox &b);
    void AddEllipse(double left, double top, double right, double bottom);
    void AddPoints(const std::vector<DzPoint> &points, uint32_t kind, bool closed);
    void ArcAngles(const DzArcAngles &a, bool clockwise, bool pie, bool fill);
    void ArcPoints(const DzArcPoints &a, bool clockwise, bool pie);

    // ---- painting a path built in device space (canvas_paint.cpp) ----
    void FillPath(cairo_path_t *path);
    void StrokePath(cairo_path_t *path, bool open);
    bool SetBrushSource(double x1, double y1, double x2, double y2);
    void SetPatternSource();
    void SetGradientSource(double x1, double y1, double x2, double y2);
    void DrawLineEnd(const LineEndState &end, double tipX, double tipY, double fromX,
                     double fromY);
    bool PenVisible() const;
    double PenWidthDevice() const;

    // ---- pictures (canvas_pictures.cpp) ----
    void PictureTag(const OutputCall &call, bool open);
    void PictureRecord(const OutputCall &call);
    void PlaceObject(const OutputCall &call);
    void DrawPicture(uint32_t objectId, double left, double top, double width, double height);
    // The picture brush's source over x1..y2 (the path's extent in the shape's space).
    bool SetPictureSource(double x1, double y1, double x2, double y2);
    // A two-colour pattern from a picture, its tiles from (x, y) of the shape's space.
    bool SetTwoColourPattern(cairo_surface_t *image, double x, double y);
    // The picture of an object, decoded once per document; with standIn allowed, a JPEG or PNG
    // on an SVG or PDF page may come as a stand-in whose pixels were never decoded.
    DecodedPicture *Picture(const PictureObject &object, std::string *why, bool standIn = false);
    bool StandIn(const std::vector<uint8_t> &bytes, PictureKind kind, uint32_t handle,
                 DecodedPicture *out);
    // Whether the page is drawn on pixels (PNG), or into SVG, rather than into PDF.
    bool OnPixels() const {
        return cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_IMAGE;
    }
    bool OnSvg() const {
        return cairo_surface_get_type(cairo_get_target(cr_)) == CAIRO_SURFACE_TYPE_SVG;
    }
    void Placeholder(double left, double top, double width, double height);
    std::string KindOf(const PictureObject &object) const; // for warnings: "PICT", "linked file"

    // ---- the page's drawing work ----
    // Spends `work` of the page's budget; false (the page stopped, warned once) when the
    // budget cannot afford it.
    bool Afford(uint64_t work);
    void StopPage();
    uint64_t work_ = 0;
    bool stopped_ = false;
    // The painting the page may still do, in device pixels: the page's area covered
    // kPageOverdraw times, spent by its pictures' shapes in every format and by its own
    // shapes on pixels. Past it no shape is painted (its text still is), with a warning.
    static constexpr double kPageOverdraw = 100;
    double pixels_ = 0;
    double pageWidth_ = 0, pageHeight_ = 0; // the page in device units
    bool AffordPainting(const cairo_path_t *path, double lineWidth); // lineWidth 0: a fill
    bool AffordPixels(double cost); // device pixels painted
    // The dashes the page's dashed lines may still be cut into on SVG and PDF pages.
    static constexpr uint64_t kMaxPageDashes = 1000000;
    double dashesLeft_ = kMaxPageDashes;
    bool dashesSpent_ = false;
    bool AffordDashes(const cairo_path_t *path, const double *dash, int count);
    void StopPainting();
    bool paintingSpent_ = false;

    // ---- a notes page's slide image (slide_image.cpp) ----
    void SlideImageTag(const OutputCall &call, bool open);
    SlideImageSource slideImages_;
    bool slideImageOpen_ = false;       // a slide image's span is open
    DzSlideImage slideImage_{};
    cairo_matrix_t slideImageMatrix_{}; // the frame's coordinates to device, when it opened

    // ---- a shape's own hyperlink (canvas_links.cpp) ----
    // A tag around the whole shape, outside its text: on PDF pages the area of what the shape
    // draws links to the address when the tag ends.
    void LinkTag(const OutputCall &call, bool open);
    void LinkCovers(cairo_path_t *devicePath);
    void LinkCovers(double x0, double y0, double x1, double y1); // device space

    cairo_t *cr_;
    RenderDocument *doc_;
    PictureStreams *streams_;
    TextLayer *text_;
    std::function<void(const std::string &)> warn_;
    cairo_matrix_t page_{};             // master units of the page to device
    double devicePerPoint_ = 1;         // device units in a point
    std::vector<cairo_matrix_t> transforms_;

    PenState pen_;
    LineEndState start_, end_;
    BrushState brush_;
    uint32_t foreground_ = 0, background_ = 0xFFFFFF;
    uint32_t backgroundMode_ = DZ_BACKGROUND_OPAQUE;
    uint32_t rasterMode_ = DZ_RASTER_COPY;
    DzTextureTiling tiling_{};
    bool hasTiling_ = false;

    bool inPath_ = false;
    bool figureOpen_ = false;
    bool pathClosed_ = false;
    cairo_path_t *path_ = nullptr;      // the finished path, device space, until painted
    bool pathFilled_ = false;

    bool inPoints_ = false;
    uint32_t pointsKind_ = 0, pointsCount_ = 0;
    std::vector<DzPoint> points_;

    std::map<uint32_t, PictureObject> objects_;   // picture objects of this page by id
    uint32_t pictureTag_ = 0;                     // tag open: 0, picture or texture
    uint32_t pictureTagId_ = 0;
    bool inText_ = false;

    std::string link_;                  // the address, empty when no shape link is open
    bool linkDrawn_ = false;
    double linkX0_ = 0, linkY0_ = 0, linkX1_ = 0, linkY1_ = 0;
};
