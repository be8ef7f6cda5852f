// Autoshape geometry: the built-in shape definition table and its index, the integer maths,
// the adjust-value formulas and the shape renderers.
#pragma once

#include <cstdint>

struct FilterProc;
struct FreeForm;

// One start word per shape type 0..222 into the shape definition table.
constexpr uint32_t kShapeTypeCount = 223;
struct ShapeIndex {
    uint32_t start[kShapeTypeCount];
};

// Fills the instance's ShapeIndex from the definition table; 0 on success.
int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc);

// A length of a shape property in EMUs, in master units (576 to the inch).
int32_t MATH_EMUsToLogicalUnits(int32_t emus);

// Reads the guide list of a freeform from the document stream (element count, two ignored
// words, then four words per guide), taking no more guides than valueBytes can hold. Returns
// freeForm with the new guide array and count; the caller stores it back and owns the array.
FreeForm AUTOUTIL_CreateFreeFormBasePoints(const FreeForm *freeForm, uint32_t valueBytes,
                                           FilterProc *proc);
