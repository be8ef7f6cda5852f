// The PNG writer of pixel pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Writes height rows of width pixels (Cairo's RGB24: one 32-bit word a pixel, red in bits 16
// to 23, green 8 to 15, blue 0 to 7; rows stride bytes apart) to f as an 8-bit RGB PNG file.
// False with *error (the system's reason when a write failed) otherwise.
bool RenderWritePngRgb(FILE *f, uint32_t width, uint32_t height, const uint8_t *pixels,
                       size_t stride, std::string *error);
