// The built-in sample deck: a small presentation written with the fixture builder.
#pragma once

#include "tests/support/fixture.h"

// The deck: main, title and notes masters, four slides, two notes pages, two fonts and the
// document's summary properties.
dzfx::Presentation SampleDeck();
