// Object rendering: drawing one finished shape, the transforms around it, page backgrounds and
// master shapes, pictures and embedded objects.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"
#include "shapes/shapes.h"

struct FilterProc;
struct GroupEntry;
struct Rect;
struct STRING;

// The render room's part of the instance: the records that own heap memory are kept out of the
// save area and rebuilt from the page whenever a saved position is sought.
struct RenderState {
    DrawObject pageBackground;      // the current page's own background shape
    DrawObject effectiveBackground; // the background the page shows (its own, or its master's)
};

// Called by the slide parse driver when the stream passes the end of a shape container: records
// a group shape on its group stack, keeps a master shape in its master's list, and releases a
// page shape. Not yet: drawing the page shape (transforms, geometry, text) before releasing it.
void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc);

// Draws one shape inside its group and rotation transforms, then its text; pops the groups
// that end with it. May change the object's anchor, textRect and textScale (callers that
// draw a shape more than once pass a copy).
void DRAW_EntireObject(DrawObject *object, FilterProc *proc);

// Draws a shape whose fill is semi-transparent: a masking pass, a merging pass, then the
// outline alone.
void DRAW_SemitransparentAutoshape(DrawObject *object, FilterProc *proc);

// Destroys an object and everything it owns.
void DRAW_DestroyObject(DrawObject *object, FilterProc *proc);

// --- transforms --------------------------------------------------------------------------------

// A shape turns on its side (its anchor is stored with width and height exchanged) at these
// rotations, in tenths of a degree.
bool DRAWUTIL_IsRotatedOnSide(int32_t rotation);

// Emits the begin-transform record of the shape's own rotation and flips about rect (for text,
// the text rectangle with its extra rotation); 1 if it emitted one, else 0.
uint32_t DRAWUTIL_RotateAndFlip(DrawObject *object, const Rect &rect, int32_t rotation,
                                int32_t extraRotation, uint32_t forText, FilterProc *proc);
// The transform that carries a group's own space into its parent's; emits nothing (except the
// report of a group too large for a 16-bit ratio).
DzTransform DRAWUTIL_SetGroupTransform(const DrawObject *object, const GroupEntry &entry,
                                       FilterProc *proc);
// Open and close the transforms of the groups enclosing the object; both make the object's
// stack (its master's, or the page's) the active one.
void DRAWUTIL_BeginMasterTransforms(const DrawObject *object, FilterProc *proc);
void DRAWUTIL_EndMasterTransforms(const DrawObject *object, FilterProc *proc);
// rect with width and height exchanged about its centre.
Rect DRAWUTIL_AdjustRotatedBoundingRect(const DrawObject *object, const Rect &rect,
                                        FilterProc *proc);

// --- pictures ------------------------------------------------------------------------------------

// Shows a picture in the shape's anchor: blip index blipIndex of the picture store, or the
// linked file name when blipIndex is 0; flags are added to the picture record's flags.
void EMBED_Draw(DrawObject *object, uint32_t blipIndex, const STRING &name, uint32_t flags,
                FilterProc *proc);

// --- backgrounds -------------------------------------------------------------------------------

// Gives the page's own background shape the slide rectangle as its anchor. Not yet: reading its
// records, start to end, into object.
void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc);

// Marks the effective background and the master shapes the page shows as drawn; returns the
// non-zero answer of a poll that stopped it, else 0. Not yet: drawing them.
int32_t DRAW_BackgroundShape(FilterProc *proc);

// --- pictures ----------------------------------------------------------------------------------

// One picture of the document's picture store (one per blip store entry, in document order).
struct PicEntry {
    uint32_t offset;     // of the picture's blip record in the Pictures stream
    uint32_t size;       // 0 for an empty slot
    uint32_t dataHandle; // the host's data link of the picture
    uint32_t reserved;
    uint32_t kind;       // the blip record's instance with bit 0 cleared
};

// The picture object record handed to the host (routine 45).
struct PictureObject {
    uint32_t size; // 160
    uint32_t flags;
    uint32_t hasData;
    uint32_t format;
    int32_t fullHeight, fullWidth;
    int32_t cropTop, cropLeft, cropBottom, cropRight;
    int32_t visibleHeight, visibleWidth;
    uint32_t reserved1[20];
    uint32_t version; // 8
    uint32_t dataHandle;
    int32_t dataIndex;
    uint32_t reserved2;
    uint32_t transparentColour;
    uint32_t reserved3[3];
};
static_assert(sizeof(PictureObject) == 160, "the picture object record is 160 bytes");

constexpr uint32_t kPictureTransparentGiven = 0x08; // PictureObject flags
constexpr uint32_t kPictureOfBrush = 0x10;          // the picture fills a shape
constexpr uint32_t kPictureKindDib = 1960;
constexpr uint32_t kPictureFormatDib = 5009;

// The picture object record of a shape's picture of the given kind: size, crop, transparency.
PictureObject EMBED_CreateObject(DrawObject *object, uint32_t kind, FilterProc *proc);

// Picture entry number (1-based) of the document's picture store, or null when the store has no
// such entry.
const PicEntry *EMBED_PictureEntry(uint32_t number, FilterProc *proc);
