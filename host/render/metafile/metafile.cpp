// The metafile player's entry points: each format's player behind one interface.
#include "host/render/metafile/metafile.h"

#include "host/render/metafile/gdi.h"

namespace mf {

// Moves the box's corner to the origin first, then scales, since cairo_matrix_multiply applies its
// first matrix first: with left 100 and width 200, x = 150 becomes 50 and then 0.25. A side of
// zero length keeps a scale of 1 instead of dividing by zero.
cairo_matrix_t UnitBox(double left, double top, double width, double height) {
    cairo_matrix_t t, s, m;
    cairo_matrix_init_translate(&t, -left, -top);
    cairo_matrix_init_scale(&s, width != 0 ? 1 / width : 1, height != 0 ? 1 / height : 1);
    cairo_matrix_multiply(&m, &t, &s);
    return m;
}

} // namespace mf

bool MetafileCheck(MetafileFormat format, const uint8_t *data, size_t size,
                   const MetafileLimits &limits, MetafileScan *scan) {
    const mf::View v{data, size};
    switch (format) {
    case MetafileFormat::Wmf: return mf::WmfCheck(v, limits, scan);
    case MetafileFormat::Emf: return mf::EmfCheck(v, limits, scan);
    case MetafileFormat::Pict: return mf::PictCheck(v, limits, scan);
    }
    // Reached only by a format value outside the three the switch names.
    return false;
}

bool MetafilePlay(MetafileFormat format, const uint8_t *data, size_t size,
                  const MetafileLimits &limits, cairo_t *cr) {
    const mf::View v{data, size};
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, 0, 1, 1);
    // The clip lies inside the save above, so the restore below lifts it again.
    cairo_clip(cr);
    bool whole = true;
    switch (format) {
    case MetafileFormat::Wmf: whole = mf::WmfPlay(v, limits, cr); break;
    case MetafileFormat::Emf: whole = mf::EmfPlay(v, limits, cr); break;
    case MetafileFormat::Pict: whole = mf::PictPlay(v, limits, cr); break;
    }
    cairo_restore(cr);
    return whole;
}
