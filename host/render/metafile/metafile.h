// The metafile player: Windows metafiles (WMF), enhanced metafiles (EMF, with the EMF+
// records of a dual file) and QuickDraw pictures (PICT) drawn straight onto a Cairo context,
// record by record, inside the unit square the picture's frame maps to.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

enum class MetafileFormat : uint8_t { Wmf, Emf, Pict };

// The work one picture may cost. A picture with more is drawn up to the bound, with a warning.
struct MetafileLimits {
    uint32_t records = 100000;   // records played
    uint64_t points = 250000;    // points of polygons, lines and curves
    uint64_t pixels = 64000000;  // pixels of the bitmaps it holds, all together
    double overdraw = 100;       // device pixels painted, in multiples of the picture's area
    // Device pixels the page the picture is shown on still allows painted, spent by each
    // shape as it is painted; none when null. A page may show one picture many times.
    double *pagePixels = nullptr;
};

// What a look over a picture's records found, before anything is drawn.
struct MetafileScan {
    double width = 0, height = 0;  // its frame in points
    uint32_t records = 0;          // records it holds (up to the first that does not fit)
    uint64_t points = 0;           // points its records hold
    bool capped = false;           // it holds more work than the limits allow
    std::string warning;           // what is not drawn, when capped or damaged in the middle
    std::string error;             // why it cannot be drawn at all
};

// Checks a picture's header and walks its records without drawing: false, with the reason,
// when the header is damaged or the picture holds nothing that can be drawn.
bool MetafileCheck(MetafileFormat format, const uint8_t *data, size_t size,
                   const MetafileLimits &limits, MetafileScan *scan);

// Draws the picture into the unit square of cr's user space, clipped to it. False when the
// painting stopped at the bound of its work (what each shape costs is measured before it is
// painted): the rest of the picture is left out.
bool MetafilePlay(MetafileFormat format, const uint8_t *data, size_t size,
                  const MetafileLimits &limits, cairo_t *cr);
