// The host utility library as the filter sees it: prompt texts for empty placeholders.
#pragma once

#include <cstdint>

extern "C" {
// Fills buffer (capacity in 16-bit units) with the zero-terminated prompt text of a string
// number and returns the number of units written before the terminator; 0 for an unknown
// number or a capacity of 0. Never writes past the capacity.
__attribute__((visibility("default"))) int32_t UTGetWordString(uint32_t number, uint16_t *buffer,
                                                               uint32_t capacity, uint32_t flags);
}
