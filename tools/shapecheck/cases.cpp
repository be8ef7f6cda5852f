// The comparison cases, one per built-in definition, in type order. `reference` gives the
// preset's adjust values as formulas of the binary ones (b1, b2, ...) where the two formats
// measure a handle differently.
#include "cases.h"

#include "authored.h"

namespace shapecheck {

const std::vector<ShapeCase> &Cases() {
    static const std::vector<ShapeCase> cases = {
        {0, "empty definition", nullptr, {}, {}, {}, 0, nullptr, nullptr},
        {3, "ellipse", "ellipse", {}, {}, {}, 0, nullptr, "no text rectangle: the host uses the anchor"},
        {4, "diamond", "diamond", {}, {}, {}, 0, nullptr, nullptr},
        {13, "right arrow", "rightArrow", {16200, 5400},
         {{"t1", "+- 10800 0 b2"}, {"adj1", "*/ t1 200000 21600"}, {"t2", "+- 21600 0 b1"}, {"adj2", "*/ t2 100000 21600"}},
         {}, kStretch | kTextNeedsAdjust, nullptr, nullptr},
    };
    return cases;
}

} // namespace shapecheck
