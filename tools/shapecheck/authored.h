// Walking a built-in shape definition with the filter's own readers, in the interpreter's
// order, into an outline.
#pragma once

#include <string>
#include <vector>

#include "geometry.h"

struct FilterProc;

namespace shapecheck {
constexpr long kAdjustNotGiven = 0x7FFFFFFF;
}

namespace shapecheck {

struct WalkResult {
    Outline outline;
    std::vector<std::string> problems; // words left over, unknown codes, disallowed flags
    std::vector<std::string> notes;
    bool empty = false; // the record draws nothing
};

// Walks the definition of `type` for the anchor and adjust values (kAdjustNotGiven marks one
// that is not given) and collects what the interpreter would draw.
WalkResult WalkDefinition(int type, const double anchor[4], const std::vector<long> &adjusts,
                          FilterProc *proc);

// Whether the interpreter closes the figure of every group for this type.
bool ClosesFigures(int type);

} // namespace shapecheck
