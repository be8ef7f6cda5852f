// What each built-in definition is compared with: the preset, the binary default adjust values,
// how those map onto the preset's adjust values, and the differences known in advance.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace shapecheck {

using Formulas = std::vector<std::pair<std::string, std::string>>;

enum CaseFlags : unsigned {
    kStretch = 1,     // the binary form is a 21600 square stretched to the anchor; on the wide
                      // anchor it is compared with the square preset stretched the same way
    kNoUnset = 2,     // only drawn with its adjust values given
    kDropFrame = 4,   // the preset's figures that are the whole box are left out (icons)
    kFlipV = 8,       // the binary form is the preset turned upside down
    kNoText = 16,     // the preset's text rectangle has no counterpart to compare
    kKnownUnsetOnly = 64,  // the known difference concerns only the outline drawn without
                           // adjust values; with them given the shape must match
    kTextNeedsAdjust = 32, // the text rectangle follows formula 24, which without its adjust
                           // scales by the extent itself: compared only with the adjusts given
    kRenderer = 128,       // drawn by a renderer of its own: its records are compared, not a
                           // definition of the table
};

struct ShapeCase {
    int type;
    const char *name;
    const char *preset; // nullptr: nothing to compare with
    std::vector<long> defaults;              // binary defaults of adjust 1, 2, ...
    Formulas reference;                      // preset adjusts from b1..b10 (binary values)
    std::vector<std::vector<long>> probes;   // further binary adjust sets to compare
    unsigned flags;
    const char *known; // the binary form is known to differ from the preset: why
    const char *note;  // what the reader of the table should know
};

const std::vector<ShapeCase> &Cases();

} // namespace shapecheck
