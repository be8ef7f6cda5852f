// Walking the records a shape renderer of its own emits into an outline.
#pragma once

#include <vector>

#include "authored.h"

namespace shapecheck {

// Draws `type` through the autoshape dispatcher for the anchor and adjust values
// (kAdjustNotGiven marks one that is not given) and collects what it draws.
WalkResult WalkRenderer(int type, const double anchor[4], const std::vector<long> &adjusts);

} // namespace shapecheck
