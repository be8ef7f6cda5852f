// Autoshape geometry: the built-in shape definition table and its index, the integer maths,
// the adjust-value formulas and the shape renderers.
#pragma once

#include <cstdint>

struct FilterProc;

// One start word per shape type 0..222 into the shape definition table.
constexpr uint32_t kShapeTypeCount = 223;
struct ShapeIndex {
    uint32_t start[kShapeTypeCount];
};

// Fills the instance's ShapeIndex from the definition table; 0 on success.
int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc);
