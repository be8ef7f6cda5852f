// Object rendering: drawing one finished shape, page backgrounds and master shapes, pictures
// and embedded objects.
#pragma once

#include <cstdint>

#include "shapes/shapes.h"

struct FilterProc;

// The render room's part of the instance: the records that own heap memory are kept out of the
// save area and rebuilt from the page whenever a saved position is sought.
struct RenderState {
    DrawObject pageBackground;      // the current page's own background shape
    DrawObject effectiveBackground; // the background the page shows (its own, or its master's)
};

// Called by the slide parse driver when the stream passes the end of a shape container: draws
// a page shape and releases it, or keeps a master shape in its master's list.
void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc);

// Reads the page's own background shape, records start to end, into object.
void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc);

// Draws the effective background and the master shapes the page shows; returns the non-zero
// answer of a poll that stopped it, else 0.
int32_t DRAW_BackgroundShape(FilterProc *proc);
