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

// Called by the slide parse driver when the stream passes the end of a shape container: records
// a group shape on its group stack, keeps a master shape in its master's list, and releases a
// page shape. Not yet: drawing the page shape (transforms, geometry, text) before releasing it.
void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc);

// Gives the page's own background shape the slide rectangle as its anchor. Not yet: reading its
// records, start to end, into object.
void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc);

// Marks the effective background and the master shapes the page shows as drawn; returns the
// non-zero answer of a poll that stopped it, else 0. Not yet: drawing them.
int32_t DRAW_BackgroundShape(FilterProc *proc);
