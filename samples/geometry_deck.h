// A deck of shapes drawn from their own geometry: freeforms with segments and guides, arcs and
// the curved connectors. Written with the fixture builder for the fuzz seeds and the tests.
#pragma once

#include "tests/support/fixture.h"

// One slide: freeforms (an outline without segments, a polygon with a hole, Bezier curves, arcs,
// quarter ellipses, a vertex placed by a guide), three arcs and the four curved connectors.
dzfx::Presentation GeometryDeck();
