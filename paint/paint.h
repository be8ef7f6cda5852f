// Pens, brushes and colours: colour translation and colour schemes, pens and line ends,
// brushes and gradients, and the pen and brush selection before each primitive.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"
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
// A text colour word: the same colour bytes, and in its high byte a scheme entry 0 to 7, or 8
// when the low byte names the entry.
constexpr uint32_t kTextColourSchemeIndex = 8;
constexpr uint32_t kTextColourIndexOne = 0x4D; // that low byte stands for scheme index 1
constexpr uint32_t kDerivedDarker = 0x00000100u; // derived colour: darken (else lighten)
constexpr uint32_t kDefaultDrawingColour = 0xFE000000u; // black, as an unset line colour
// Shade modes of a solid brush beyond the definitions' five (0: the fill colour itself): the
// back band of the curved arrows, the fill scaled to 179 / 255 (seven tenths), as presentation
// programs shade that band, lighter than the darker face (mode 2) of cubes and bevels.
constexpr uint32_t kShadeBackBand = 6;
constexpr int32_t kShadeBackBandFactor = 179;

// A line boolean (lineFlags): an empty placeholder whose line is off keeps its outline.
constexpr uint8_t kLineBooleanNoLineDrawDash = 0x01;

// Pen styles (low bits) and flags.
constexpr uint32_t kPenSolid = DZ_PEN_SOLID;
constexpr uint32_t kPenDash = DZ_PEN_DASH;
constexpr uint32_t kPenDot = DZ_PEN_DOT;
constexpr uint32_t kPenDashDot = DZ_PEN_DASH_DOT;
constexpr uint32_t kPenDashDotDot = DZ_PEN_DASH_DOT_DOT;
constexpr uint32_t kPenNone = DZ_PEN_NONE;
constexpr uint32_t kPenFlagOutline = DZ_PEN_FLAG_OUTLINE;
constexpr uint32_t kPenFlagBentConnector = DZ_PEN_FLAG_BENT_CONNECTOR;

// Brush styles.
constexpr uint32_t kBrushSolid = DZ_BRUSH_SOLID;
constexpr uint32_t kBrushHollow = DZ_BRUSH_HOLLOW;
constexpr uint32_t kBrushPattern = DZ_BRUSH_PATTERN;
constexpr uint32_t kBrushGradient = DZ_BRUSH_GRADIENT;
constexpr uint32_t kBrushPicture = DZ_BRUSH_PICTURE;

// Background modes (record 0x107) and drawing modes (record 0x105).
constexpr uint32_t kBackgroundTransparent = DZ_BACKGROUND_TRANSPARENT;
constexpr uint32_t kBackgroundOpaque = DZ_BACKGROUND_OPAQUE;
constexpr uint32_t kDrawModeNormal = DZ_RASTER_COPY;
constexpr uint32_t kDrawModeMask = DZ_RASTER_MASK;
constexpr uint32_t kDrawModeMerge = DZ_RASTER_MERGE;

// Texture tiling modes (record 0x10F).
constexpr uint32_t kTilingSized = DZ_TILING_SIZED;
constexpr uint32_t kTilingStretch = DZ_TILING_STRETCH;

// Gradient descriptor style bits.
constexpr uint32_t kGradientLinear = DZ_GRADIENT_LINEAR;
constexpr uint32_t kGradientRadial = DZ_GRADIENT_RADIAL;
constexpr uint32_t kGradientSwapColours = DZ_GRADIENT_SWAP;

// The half-tone pattern of semi-transparent fills.
constexpr uint32_t kHalfTonePattern = 53;

// A master's colour scheme; given is 0 when its container holds no ColorSchemeAtom.
struct MasterScheme {
    uint32_t colours[kSchemeColours];
    uint8_t given;
};

// The paint room's part of the instance.
struct PaintState {
    ListHeader masterColorSchemes; // MasterScheme elements, by master index
};

// --- colours and colour schemes ------------------------------------------------------------

// Master colour schemes, read when the masters are met in the document walk.
// The stream is at the master's container; the scheme goes to the master of that id.
void PARSEUTIL_SetMasterColorScheme(uint32_t masterId, FilterProc *proc);
// Each reads the eight colours at the stream position into the scheme of the master of index.
void PARSEUTIL_SetSlideMasterColorScheme(uint32_t index, FilterProc *proc);
void PARSEUTIL_SetTitleMasterColorScheme(uint32_t index, FilterProc *proc);
void PARSEUTIL_SetNotesMasterColorScheme(uint32_t index, FilterProc *proc);
// The scheme a page following its master's scheme shows: the master's own, or, for a title
// master that holds none, that of its own master. Null when the master has no scheme list entry.
const uint32_t *COLOR_MasterScheme(uint32_t index, FilterProc *proc);
bool LIST_ResizeMasterSchemeList(ListHeader *list);

// A drawing colour of the shape properties, and a text colour of the text styles, to a host
// colour. The owner flag (top bit of the shape's owner id) is not used.
uint32_t COLOR_EscherColorTranslate(uint32_t colour, uint32_t ownerFlag, FilterProc *proc);
uint32_t COLOR_PowerPointColorTranslate(uint32_t colour, uint32_t ownerFlag, FilterProc *proc);
// Non-zero when the current slide follows its master's objects, scheme or background (always
// when the document shows masters only).
uint32_t COLOR_UseMasterObjectsOnSlide(FilterProc *proc);
uint32_t COLOR_UseMasterSlideColorScheme(FilterProc *proc);
uint32_t COLOR_UseMasterSlideBackgroundObject(FilterProc *proc);
// A host colour lightened (factor -150, -205) or scaled by factor / 255, clamped per channel.
uint32_t COLOR_ColorShade(uint32_t colour, int32_t factor);
// The fill colour darkened or lightened by the amount a derived back colour gives.
uint32_t COLOR_GetSingleColorGradientColor(uint32_t colour, uint32_t derivedColour);
// Emits the foreground (fill) and background (back) colour records of a two-colour brush.
void BRUSHUTIL_SetColors(DrawObject *object, FilterProc *proc);

// --- pens ----------------------------------------------------------------------------------

// Emits the pen record and, unless the shape is WordArt, its two line-end records.
void PEN_Create(DrawObject *object, FilterProc *proc);
// The line-end record of the start (which 0) or the end (which non-zero) of the shape's line.
void LINEENDER_Create(const DrawObject *object, uint32_t which, DzLineEnd *out, FilterProc *proc);

// --- brushes -------------------------------------------------------------------------------

// Emits the background mode, whatever the brush needs, and the brush record.
void BRUSH_Create(DrawObject *object, uint32_t shadeMode, uint32_t drawingMode, FilterProc *proc);
DzBrush BRUSH_CreateSolidBrush(const DrawObject *object, uint32_t shadeMode, FilterProc *proc);
DzBrush BRUSH_CreateSolidWhiteBrush(const DrawObject *object, FilterProc *proc);
DzBrush BRUSH_CreateHollowBrush(FilterProc *proc);
DzBrush BRUSH_CreatePatternBrush(DrawObject *object, FilterProc *proc);
DzBrush BRUSH_CreateSemiTransparentBrush(DrawObject *object, FilterProc *proc);
DzBrush BRUSH_CreateTextureBrush(DrawObject *object, FilterProc *proc);
DzBrush BRUSH_CreatePictureBrush(DrawObject *object, FilterProc *proc);
DzBrush BRUSH_CreateGradientBrush(DrawObject *object, FilterProc *proc);

// The 44-byte bitmap the host receives for pattern number n; a number beyond the pattern
// table draws pattern 0 (empty).
DzPatternBitmap BRUSHUTIL_PatternBitmap(uint32_t pattern);
// Hands the fill's picture to the host as a texture object; returns its object id.
uint32_t BRUSHUTIL_CreateTexture(DrawObject *object, uint32_t blipIndex, const DzTextureTiling &tiling,
                                 FilterProc *proc);
DzGradient BRUSHUTIL_CalculateGradient(const DrawObject *object, FilterProc *proc);
// Replaces the fill and back colours by those of the preset gradient in fillBlip, if known.
void BRUSHUTIL_CreatePresetGrad(DrawObject *object);

// The built-in fill names. FindPattern returns the name's index 0..47 and makes the fill a
// pattern fill of that pattern, or returns 48; FindTexture returns 0..23 and makes the fill a
// texture fill, or returns 24. An empty name matches nothing.
uint32_t BRUSHUTIL_FindPattern(DrawObject *object, const STRING &name, FilterProc *proc);
uint32_t BRUSHUTIL_FindTexture(DrawObject *object, const STRING &name);

// --- selection -----------------------------------------------------------------------------

// Selects pen, line ends, background mode, brush and drawing mode before a primitive.
void DRAWUTIL_SetPensBrushsAndMode(DrawObject *object, uint32_t shadeMode, uint32_t drawingMode,
                                   FilterProc *proc);
