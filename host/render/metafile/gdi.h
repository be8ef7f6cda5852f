// The drawing state the WMF and EMF players share: a device context of the metafile's own
// (objects, mapping, clip, paths, text) that draws on Cairo, and the readers of the pieces
// both formats hold (little-endian fields, device-independent bitmaps).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/render/metafile/metafile.h"

namespace mf {

// A record's bytes, read inside their bounds: a field past the end reads as zero and marks
// the view short, so a handler checks once, after reading, whether its record held it.
struct View {
    const uint8_t *p = nullptr;
    size_t n = 0;
    mutable bool shortRead = false;

    bool Has(size_t at, size_t len) const { return at <= n && len <= n - at; }
    uint8_t U8(size_t at) const {
        if (!Has(at, 1)) return Short();
        return p[at];
    }
    uint16_t U16(size_t at) const {
        if (!Has(at, 2)) return Short();
        return static_cast<uint16_t>(p[at] | (p[at + 1] << 8));
    }
    int16_t S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const {
        if (!Has(at, 4)) return Short();
        return p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (static_cast<uint32_t>(p[at + 3]) << 24);
    }
    int32_t S32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    float F32(size_t at) const;
    uint16_t BE16(size_t at) const {
        if (!Has(at, 2)) return Short();
        return static_cast<uint16_t>((p[at] << 8) | p[at + 1]);
    }
    uint32_t BE32(size_t at) const {
        if (!Has(at, 4)) return Short();
        return (static_cast<uint32_t>(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
    }
    View Sub(size_t at, size_t len) const {
        if (!Has(at, len)) {
            Short();
            return View{};
        }
        return View{p + at, len};
    }

private:
    uint8_t Short() const {
        shortRead = true;
        return 0;
    }
};

// A device-independent bitmap (its info header, colour table and bits) as a Cairo image,
// or null when it is damaged or larger than its bits or the pixel budget allow. monoColours:
// the text and background colours a 1-bit bitmap without a colour table takes.
cairo_surface_t *DibSurface(View info, View bits, uint64_t *pixelBudget, bool keepAlpha = false);
// A JPEG or PNG image in memory as a Cairo image, or null.
cairo_surface_t *CompressedImageSurface(const uint8_t *data, size_t size, uint64_t *pixelBudget);

// GDI's raster operations that the players tell apart.
enum : uint32_t {
    kRopBlackness = 0x00000042, kRopNotSrcErase = 0x001100A6, kRopNotSrcCopy = 0x00330008,
    kRopSrcErase = 0x00440328, kRopDstInvert = 0x00550009, kRopPatInvert = 0x005A0049,
    kRopSrcInvert = 0x00660046, kRopSrcAnd = 0x008800C6, kRopMergePaint = 0x00BB0226,
    kRopMergeCopy = 0x00C000CA, kRopSrcCopy = 0x00CC0020, kRopSrcPaint = 0x00EE0086,
    kRopPatCopy = 0x00F00021, kRopPatPaint = 0x00FB0A09, kRopWhiteness = 0x00FF0062,
    kRopDest = 0x00AA0029, kRopPsdpxax = 0x00B8074A,
};

struct Pen {
    uint32_t style = 0;      // PS_* with the end cap and join bits
    double width = 0;        // logical units; 0 is one device pixel
    uint32_t colour = 0;     // COLORREF
    std::vector<double> dashes; // a user style's lengths, logical units
};

struct Brush {
    uint32_t style = 0;      // BS_*
    uint32_t colour = 0xFFFFFF;
    uint32_t hatch = 0;      // HS_*
    std::shared_ptr<cairo_surface_t> pattern; // pattern brushes
    bool mono = false;       // a 1-bit pattern: its colours are the text and background colours
};

struct Font {
    double height = 12;      // logical units; negative: the character height
    double width = 0;
    double escapement = 0;   // tenths of a degree
    int32_t weight = 400;
    bool italic = false, underline = false, strikeout = false;
    uint8_t charset = 1;
    std::string face;        // UTF-8
};

struct Object {
    enum Kind : uint8_t { None, PenObject, BrushObject, FontObject, Palette, Region } kind = None;
    Pen pen;
    Brush brush;
    Font font;
    std::vector<double> rects; // a region: left, top, right, bottom per rectangle, logical units
};

// A clip item: a path in device space the drawing is limited to.
struct ClipItem {
    std::shared_ptr<cairo_path_t> path;
    bool evenOdd = false;
};

struct State {
    Pen pen;
    Brush brush;
    Font font;
    uint32_t textColour = 0, bkColour = 0xFFFFFF;
    uint32_t bkMode = 2;       // OPAQUE
    uint32_t polyFill = 1;     // ALTERNATE
    uint32_t rop2 = 13;        // R2_COPYPEN
    uint32_t textAlign = 0;
    uint32_t mapMode = 1;      // MM_TEXT
    bool clockwise = false;    // the arc direction
    double winOrgX = 0, winOrgY = 0, winExtX = 1, winExtY = 1;
    double vpOrgX = 0, vpOrgY = 0, vpExtX = 1, vpExtY = 1;
    bool windowSet = false;    // WMF: a window was set
    // WMF: the viewport is the picture's frame, scaled by the metafile's own ScaleViewportExt
    // (a chart placed in part of the picture scales it down, within a SaveDC .. RestoreDC)
    double vpScaleX = 1, vpScaleY = 1;
    cairo_matrix_t world;      // EMF's world transform
    double curX = 0, curY = 0; // the current position, logical
    double miter = 10;
    std::vector<ClipItem> clip;
    State() { cairo_matrix_init_identity(&world); }
};

// The device context of one picture being played.
class Dc {
public:
    // base maps the metafile's device space onto the picture's unit square.
    Dc(cairo_t *cr, const cairo_matrix_t &base, const MetafileLimits &limits, bool wmf);
    ~Dc();
    Dc(const Dc &) = delete;
    Dc &operator=(const Dc &) = delete;

    State s;
    // WMF: the box the picture's logical units map to when no window is set, and the size
    // of the reference box the window fills.
    double refLeft = 0, refTop = 0, refW = 1, refH = 1;
    // EMF: device pixels per millimetre of the reference device.
    double devPerMmX = 1, devPerMmY = 1;

    // The object table.
    std::vector<Object> objects;
    void Select(const Object &o);

    // Whether the picture's budget still allows this many more points; past it, nothing more
    // is drawn.
    bool Spend(uint64_t points);
    bool exhausted = false;
    bool cut = false;   // painting stopped at the budget of its work
    uint64_t pixelBudget = 0;

    // Mapping.
    cairo_matrix_t LogicalToUser() const; // logical units to cr's user space (device of Cairo)
    void UseLogical();                    // sets cr's matrix to it
    void UseDevice();                     // the metafile's device space
    void Transform(double *x, double *y) const; // logical to the metafile's device space

    // Geometry: each appends to the path bracket, or draws at once.
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void Polyline(const std::vector<double> &xy, bool fromCurrent);
    void Polygon(const std::vector<double> &xy);
    void PolyPolygon(const std::vector<double> &xy, const std::vector<uint32_t> &counts);
    void PolyPolyline(const std::vector<double> &xy, const std::vector<uint32_t> &counts);
    void Bezier(const std::vector<double> &xy, bool fromCurrent);
    void PolyDraw(const std::vector<double> &xy, const std::vector<uint8_t> &types);
    void Rectangle(double l, double t, double r, double b);
    void RoundRect(double l, double t, double r, double b, double w, double h);
    void Ellipse(double l, double t, double r, double b);
    enum class ArcKind { Arc, ArcTo, Chord, Pie };
    void Arc(ArcKind kind, double l, double t, double r, double b, double xs, double ys,
             double xe, double ye);
    void Pixel(double x, double y, uint32_t colour);
    // Rectangles (left, top, right, bottom each), logical units.
    void FillRects(const std::vector<double> &rects, const Brush &brush);
    void FlushLines(); // draws the lines LineTo has gathered

    // Path brackets.
    void BeginPath();
    void EndPath();
    void AbortPath();
    void CloseFigure();
    void FillPath(bool fill, bool stroke);
    void ClipPath(uint32_t mode);
    bool inPath = false;

    // Clipping. Rectangles in logical units; a region's rectangles in device units.
    void IntersectClip(double l, double t, double r, double b);
    void ExcludeClip(double l, double t, double r, double b);
    void SelectClipRects(const std::vector<double> &deviceRects, uint32_t mode);
    void ResetClip();
    void ApplyClip();

    void Save();
    void Restore(int32_t which);

    // Text: the string's characters (UTF-32) with the advance after each, logical units
    // (empty: the font's own), at x, y in logical units.
    void Text(double x, double y, const std::vector<uint32_t> &chars,
              const std::vector<double> &dx, uint32_t options, const double *rect,
              double xScale);

    // A bitmap's source part (pixels) drawn into the destination (logical units) under a
    // raster operation.
    void Blit(cairo_surface_t *src, double dx, double dy, double dw, double dh, double sx,
              double sy, double sw, double sh, uint32_t rop, double alpha = 1);
    // A raster operation without a source over a destination rectangle.
    void PatBlt(double x, double y, double w, double h, uint32_t rop);

    cairo_t *cr;

private:
    void BeginShape();
    void EndShape(bool fill, bool stroke);
    void Paint(bool fill, bool stroke, bool preserve = false);
    bool SetFill(const Brush &brush);
    bool SetStroke();
    void ApplyRop2(bool &draw);
    bool Afford(bool fill, bool stroke);
    void AppendSaved();
    void Ellipse(double cx, double cy, double rx, double ry, double a0, double a1, bool ccwVisual);

    cairo_matrix_t base_;
    cairo_matrix_t start_;     // cr's matrix when the picture began
    MetafileLimits limits_;
    uint64_t points_ = 0;
    double work_ = 0, workBudget_ = 0;
    bool wmf_;
    std::vector<State> saved_;
    cairo_path_t *path_ = nullptr; // a finished path bracket, device space
    std::vector<double> lines_;    // LineTo records gathered into one polyline
    bool figure_ = false;
    void *pango_ = nullptr;        // the Pango context of the picture's text
};

// The Unicode character of a byte of text in a font of the given character set.
uint32_t AnsiCharacter(uint8_t byte, uint8_t charset, const std::string &face);

} // namespace mf

// The players of each format, behind MetafileCheck and MetafilePlay; a player returns false
// when it stopped at the budget of painting work.
namespace mf {
bool WmfCheck(View v, const MetafileLimits &limits, MetafileScan *scan);
bool WmfPlay(View v, const MetafileLimits &limits, cairo_t *cr);
bool EmfCheck(View v, const MetafileLimits &limits, MetafileScan *scan);
bool EmfPlay(View v, const MetafileLimits &limits, cairo_t *cr);
bool PictCheck(View v, const MetafileLimits &limits, MetafileScan *scan);
bool PictPlay(View v, const MetafileLimits &limits, cairo_t *cr);
// The base matrix that maps a box of the metafile's device space onto the unit square.
cairo_matrix_t UnitBox(double left, double top, double width, double height);
} // namespace mf
