// A large presentation written by the fixture builder: many slides of many shapes (filled
// rectangles, ellipses, rounded rectangles, text boxes and groups), with masters, notes pages
// and document properties, for the benchmark and as fuzz seeds.
#pragma once

#include <cstdint>

#include "tests/support/fixture.h"

namespace dzbench {

struct LargeDeckOptions {
    uint32_t slides = 300;
    uint32_t shapesPerSlide = 40;
    uint32_t groupEvery = 8;   // every Nth shape is a group of three (0: no groups)
    uint32_t notesEvery = 4;   // every Nth slide has a notes page (0: none)
};

dzfx::Presentation LargeDeck(const LargeDeckOptions &options = {});

} // namespace dzbench
