// The EMF+ player: the GDI+ records a dual enhanced metafile carries in its comments.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "host/render/metafile/gdi.h"

namespace mf {

struct PlusColour {
    double r = 0, g = 0, b = 0, a = 1;
};

class PlusPlayer {
public:
    // base maps the metafile's device pixels onto Cairo's user space.
    PlusPlayer(cairo_t *cr, const cairo_matrix_t &base, double devPerMmX, double devPerMmY);
    // Whether the EMF+ records of the picture (its EMF records from `first`) draw something and
    // are all of kinds drawn here.
    static bool Drawable(View emf, size_t first);
    // Plays the EMF+ records of one comment (its data after the "EMF+" mark); false when one
    // does not fit or the budget of records is spent.
    bool Comment(View records, uint64_t *budget);
    // The last comment held a GetDC record: the EMF records that follow draw.
    bool getDc_ = false;

private:
    struct Brush {
        bool set = false;
        PlusColour colour;
    };
    struct Pen {
        bool set = false;
        double width = 1;
        PlusColour colour;
    };
    struct Path {
        std::vector<double> xy;
        std::vector<uint8_t> types;
    };
    void Use(const cairo_matrix_t &world);
    std::vector<double> Points(View d, size_t at, uint32_t n, bool compressed);
    void Fill(uint16_t flags, uint32_t brush);
    void Stroke(uint32_t pen);
    void Object(View d, uint16_t flags);
    void AppendPath(const Path &path);

    cairo_t *cr_;
    cairo_matrix_t base_;
    double devPerMmX_, devPerMmY_;
    double dpiX_ = 96, dpiY_ = 96, deviceX_ = 1, deviceY_ = 1;
    cairo_matrix_t world_;
    uint32_t pageUnit_ = 2;
    double page_ = 1;
    Brush brushes_[64];
    Pen pens_[64];
    Path paths_[64];
    std::vector<std::pair<uint32_t, cairo_matrix_t>> saved_;
};

} // namespace mf
