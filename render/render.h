// Object rendering: drawing one finished shape, the transforms around it, page backgrounds and
// master shapes, pictures and embedded objects.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"
#include "presentation/lists.h"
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
    ListHeader pictures;            // PicEntry elements: the picture store, in document order
};

// Called by the slide parse driver when the stream passes the end of a shape container: records
// a group shape on its group stack, keeps a master shape in its master's list, and draws a page
// shape (transforms, geometry, text; a background shape is drawn by the background step
// instead) before releasing it.
void DRAW_FinalizeObject(DrawObject *object, FilterProc *proc);
// Closes the span of every table still open on the page's group stack (a table whose last
// shape never came), innermost first: the page ends with its tables ended.
void DRAW_CloseTables(FilterProc *proc);

// Draws one shape inside its group and rotation transforms, then its text; pops the groups
// that end with it. May change the object's anchor, textRect and textScale (callers that
// draw a shape more than once pass a copy).
void DRAW_EntireObject(DrawObject *object, FilterProc *proc);

// Draws a shape whose fill is semi-transparent: a masking pass, a merging pass, then the
// outline alone.
void DRAW_SemitransparentAutoshape(DrawObject *object, FilterProc *proc);

// Shadows: whether the shape casts one (the shadow flag, not a background or group, not
// embossed), and its drawing before the shape: the silhouette in the shadow colour (half-tone
// when the shadow's opacity is below 1), moved by the shadow offset in a transform of its own
// outside the group transforms, scaled about the shadow origin inside them; a double shadow
// draws the second, in the highlight colour at the second offset, first.
bool SHADOW_Casts(const DrawObject *object);
void SHADOW_Draw(const DrawObject *object, FilterProc *proc);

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

// --- backgrounds -------------------------------------------------------------------------------

// Draws the effective background and then the master shapes the page shows, polling the host
// after each master shape; returns the non-zero answer of a poll that stopped it (the next call
// resumes with the next shape), else 0.
int32_t DRAW_BackgroundShape(FilterProc *proc);

// Draw the background shape of the master of that index: the last record of its object list
// (for a title master without one, its own master's); nothing when the list is empty.
void DRAW_SlideMasterBackgroundShape(uint32_t master, FilterProc *proc);
void DRAW_TitleMasterBackgroundShape(uint32_t master, FilterProc *proc);
void DRAW_NotesMasterBackgroundShape(uint32_t master, FilterProc *proc);

// --- pictures ----------------------------------------------------------------------------------

// The blip store entry record of the drawing group, one per picture of the store.
constexpr uint16_t kRtBlipStoreEntry = 0xF007;
// Bytes of the blip store entry as read: types, identifier, tag, size, references, offset.
constexpr uint32_t kBlipStoreEntryBytes = 32;

// Kinds of picture (a blip record's instance with bit 0 cleared; bit 0 set says a second
// 16-byte identifier follows the first).
constexpr uint32_t kPictureKindWmf = 534;
constexpr uint32_t kPictureKindEmf = 980;
constexpr uint32_t kPictureKindPict = 1346;
constexpr uint32_t kPictureKindJpeg = 1130;
constexpr uint32_t kPictureKindPng = 1760;
constexpr uint32_t kPictureKindDib = 1960;
constexpr uint16_t kBlipSecondIdentifier = 0x0001;
constexpr uint32_t kBlipIdentifierBytes = 16;
constexpr uint32_t kMetafileHeaderBytes = 32; // size, bounds, extent, saved size
constexpr uint8_t kMetafileDeflated = 0;      // the compression byte of a deflated metafile

// Data link attributes (routine 99 with code 193, closed by code 194).
constexpr uint32_t kAttrLinkSet = DZ_ATTR_LINK_SET;
constexpr uint32_t kAttrLinkEnd = DZ_ATTR_LINK_END;
constexpr int32_t kLinkStreamName = DZ_LINK_STREAM_NAME;
constexpr int32_t kLinkFileName = DZ_LINK_FILE_NAME;
constexpr int32_t kLinkRange = DZ_LINK_RANGE;
constexpr int32_t kLinkDeflated = DZ_LINK_DEFLATED;

// One picture of the document's picture store (one per blip store entry, in document order).
struct PicEntry {
    uint32_t offset;     // of the picture's blip record in the Pictures stream
    uint32_t size;       // 0 for an empty slot
    uint32_t dataHandle; // the host's data link of the picture
    uint32_t reserved;
    uint32_t kind;       // the blip record's instance with bit 0 cleared
};

// The picture object record handed to the host (routine 45) and the frame record a picture
// is placed with (routine 75), as the host interface declares them.
using PictureObject = DzPictureObject;
using PictureFrameRecord = DzPictureFrame;

constexpr uint32_t kPictureTransparentGiven = DZ_PICTURE_TRANSPARENT_GIVEN; // PictureObject flags
constexpr uint32_t kPictureOfBrush = DZ_PICTURE_OF_BRUSH;                   // the picture fills a shape
constexpr uint32_t kPicturePattern = DZ_PICTURE_TWO_COLOUR_PATTERN;         // a pattern fill's picture
constexpr uint32_t kPictureFormatDib = DZ_PICTURE_FORMAT_DIB;

bool LIST_ResizePicEntryList(ListHeader *list);
void LIST_DestroyPicEntryList(ListHeader *list, FilterProc *proc);

// Reads one blip store entry (the stream at its body) into a new entry of the picture list and
// registers the picture's bytes with the host as a data link.
void PARSER_ESCHER_BSE(FilterProc *proc);

// Finds the data of picture entry entryNumber (1-based) in the Pictures stream: where the
// picture's bytes start and how many there are, whether they are deflated, and the kind. A
// kind the filter does not know, or a record that does not fit the stream, gives 0, 0.
void EMBED_LocateObject(uint32_t entryNumber, uint32_t *dataOffset, uint32_t *dataLength,
                        uint32_t *compressed, uint32_t *kind, FilterProc *proc);

// The frame a picture is placed in.
PictureFrameRecord EMBED_CreateFrame(DrawObject *object, int32_t width, int32_t height,
                                     int32_t left, int32_t top, FilterProc *proc);

// Shows a picture in the shape's anchor: blip index blipIndex of the picture store, or the
// linked file name when blipIndex is 0; flags are added to the picture record's flags.
void EMBED_Draw(DrawObject *object, uint32_t blipIndex, const STRING &name, uint32_t flags,
                FilterProc *proc);

// The picture object record of a shape's picture of the given kind: size, crop, transparency.
PictureObject EMBED_CreateObject(DrawObject *object, uint32_t kind, FilterProc *proc);

// Picture entry number (1-based) of the document's picture store, or null when the store has no
// such entry.
const PicEntry *EMBED_PictureEntry(uint32_t number, FilterProc *proc);
