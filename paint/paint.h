// Pens, brushes and colours: colour translation and colour schemes, pens and line ends,
// brushes and gradients, and the pen and brush selection before each primitive.
#pragma once

#include <cstdint>

#include "presentation/presentation.h"

struct FilterProc;
struct DrawObject;
struct STRING;

constexpr uint32_t kSchemeColours = 8;

// A drawing colour word: red, green and blue in the low three bytes, its kind in the high byte.
// Kinds 0, 0xFE and 0xFF are the colour itself; kind 8 names a scheme entry by the low byte;
// another kind below 8 is itself the scheme entry.
constexpr uint32_t kColourRgb = 0x00FFFFFF;
constexpr uint32_t kColourKindShift = 24;
constexpr uint32_t kColourKindSchemeIndex = 8;
constexpr uint32_t kColourSchemeIndexMask = 0xFF;

// The paint room's part of the instance.
struct PaintState {
    uint32_t masterColorSchemes[kMasterCount][kSchemeColours];
};

// Master colour schemes, read when the masters are met in the document walk.
void PARSEUTIL_SetMasterColorScheme(uint32_t masterId, FilterProc *proc);
void PARSEUTIL_SetSlideMasterColorScheme(FilterProc *proc);
void PARSEUTIL_SetTitleMasterColorScheme(FilterProc *proc);
void PARSEUTIL_SetNotesMasterColorScheme(FilterProc *proc);

// Colour translation of a drawing colour of the shape properties to a host colour.
uint32_t COLOR_EscherColorTranslate(uint32_t colour, uint32_t ownerFlag, FilterProc *proc);
uint32_t COLOR_UseMasterSlideColorScheme(FilterProc *proc);

// The built-in fill names. FindPattern returns the name's index 0..47 and makes the fill a
// pattern fill of that pattern, or returns 48; FindTexture returns 0..23 and makes the fill a
// texture fill, or returns 24. An empty name matches nothing.
uint32_t BRUSHUTIL_FindPattern(DrawObject *object, const STRING &name, FilterProc *proc);
uint32_t BRUSHUTIL_FindTexture(DrawObject *object, const STRING &name);
