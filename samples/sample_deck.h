// The built-in sample deck: a small presentation written with the fixture builder.
#pragma once

#include "tests/support/fixture.h"

// The deck: main, title and notes masters, six slides (the last three of pens and brushes, of
// preset shapes, and of turned, mirrored and grouped shapes), two notes pages, two fonts and the
// document's summary properties.
dzfx::Presentation SampleDeck();
