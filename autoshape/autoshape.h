// Autoshape geometry: the index of the shape definition table, the point and angle readers,
// the adjust-value formulas and the shape renderers.
#pragma once

#include <cstdint>

#include "autoshape/maths.h"
#include "autoshape/shape_table.h"

struct FilterProc;
struct DrawObject;
struct FreeForm;

// The autoshape room's part of the instance.
struct AutoshapeState {
    ShapeIndex shapeIndex;
};

// Fills the instance's ShapeIndex from the definition table; 0 on success.
int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc);
// Reads one point at the cursor against the object's anchor.
void AUTOUTIL_GetPoint(AutoPoint *point, uint32_t *cursor, const DrawObject *object,
                       FilterProc *proc);
// Reads one angle term at the cursor: tenths of a degree, counter-clockwise.
int32_t AUTOUTIL_GetAngle(uint32_t *cursor, const DrawObject *object, FilterProc *proc);

// One coordinate term along an axis with origin O, extent E and cross extent F.
int32_t AUTOUTIL_AdjustPoint(uint32_t *cursor, const DrawObject *object, int32_t origin,
                             int32_t extent, int32_t crossExtent, FilterProc *proc);
// A special term; the cursor stands on its formula number, value is the term's value word.
int32_t AUTOUTIL_AdjustPointSpecial(uint32_t *cursor, const DrawObject *object, int32_t origin,
                                    int32_t value, int32_t extent, int32_t crossExtent,
                                    FilterProc *proc);
int32_t AUTOUTIL_AdjustAngle(uint32_t *cursor, const DrawObject *object);

// The same three evaluations over another word array laid out like the table (for tools and
// tests that state terms of their own).
int32_t AUTOUTIL_AdjustPointIn(const int16_t *words, uint32_t *cursor, const DrawObject *object,
                               int32_t origin, int32_t extent, int32_t crossExtent);
int32_t AUTOUTIL_AdjustPointSpecialIn(const int16_t *words, uint32_t *cursor,
                                      const DrawObject *object, int32_t origin, int32_t value,
                                      int32_t extent, int32_t crossExtent);
int32_t AUTOUTIL_AdjustAngleIn(const int16_t *words, uint32_t *cursor, const DrawObject *object);

// The start of the definition of a shape type; types above 222 have none and resolve to the
// empty record 0 without touching the index.
uint32_t AUTOUTIL_ShapeRecordStart(uint32_t shapeType, const FilterProc *proc);

// Reads the guide list of a freeform from the document stream (element count, two ignored
// words, then four words per guide), taking no more guides than valueBytes can hold. Returns
// freeForm with the new guide array and count; the caller stores it back and owns the array.
FreeForm AUTOUTIL_CreateFreeFormBasePoints(const FreeForm *freeForm, uint32_t valueBytes,
                                           FilterProc *proc);

// --- dispatch and the general polygon ----------------------------------------------------------

struct Rect;

// The drawing mode that asks the interpreter for no pen and brush selection per object.
constexpr uint32_t kDrawModeNoSelection = 255;

// Rewrites the types drawn as turned or mirrored forms of other types, before drawing.
void DRAWUTIL_AdjustSpecialAutoshapes(DrawObject *object, FilterProc *proc);
// Draws the shape by its type, with the drawing mode of this pass.
void DRAW_AutoShape(DrawObject *object, uint32_t mode, FilterProc *proc);
// Interprets the definition of the shape's type as paths and geometry records; a non-zero low
// byte of closeFigures closes every group's figure. Mode 255 selects no pen and brush per
// object. Stores the definition's text rectangle in the object.
void AUTODRAW_GeneralPolygon(DrawObject *object, uint32_t closeFigures, uint32_t mode,
                             FilterProc *proc);
// Reads one object of a definition at the cursor and emits its records.
void AUTOUTIL_SOObjectToPoints(uint32_t *cursor, DrawObject *object, FilterProc *proc);
void AUTODRAW_Line(AutoPoint p1, AutoPoint p2, FilterProc *proc);
void AUTODRAW_Rectangle(Rect rect, FilterProc *proc);
void AUTODRAW_RoundRectangle(DrawObject *object, FilterProc *proc);

// --- freeforms ---------------------------------------------------------------------------------

// The value of guide (reference AND 0xFFFFFF) of the object's freeform. A bad index is reported
// (code 9) and counts as 0; a guide met again while it is being evaluated counts as 0.
int32_t AUTOUTIL_SetFreeFormPoint(const DrawObject *object, uint32_t reference, FilterProc *proc);

// A point list waiting to be sent: its kind (0 the whole shape's outline, 1 polyline, 2 closed
// polygon, 3 Bezier chain) and how many points of the buffer it takes from the read position.
struct FreeFormPending {
    int32_t kind;
    int32_t count;
};
// The freeform's point buffer and the read position in it.
struct FreeFormCursor {
    const DzPoint *points;
    uint32_t pointCount;
    uint32_t at;
};
// Sends the pending list from the read position (775, 787 in chunks of 128 points, 776), no
// further than the buffer's end; clears the pending count and returns the cursor past the list.
FreeFormCursor AUTODRAW_FreeFormSubPoly(FreeFormPending *pending, FreeFormCursor cursor,
                                        FilterProc *proc);
// Draws a freeform from its vertices, segments and guides; pen and brush are selected.
void AUTODRAW_FreeForm(DrawObject *object, FilterProc *proc);
// Frees the vertex, segment and guide arrays that are present and clears their counts.
void AUTOUTIL_DestroyFreeForm(FreeForm *freeForm, FilterProc *proc);

// --- arcs and curved connectors ----------------------------------------------------------------

// Draws an arc (type 19) as one arc record from its geometry, vertices and adjust angles.
void AUTODRAW_Arc(DrawObject *object, FilterProc *proc);
// The curved connectors 37 to 40: one path of quarter-ellipse arcs through 2 to 5 points.
void AUTODRAW_CurvedConnector2(DrawObject *object, FilterProc *proc);
void AUTODRAW_CurvedConnector3(DrawObject *object, FilterProc *proc);
void AUTODRAW_CurvedConnector4(DrawObject *object, FilterProc *proc);
void AUTODRAW_CurvedConnector5(DrawObject *object, FilterProc *proc);
// The quarter arc from p1 to p2 as segment `segment` (0..3) of a connector; stores its record
// code (788 or 800) in *code.
DzArcAngles DRAWUTIL_Connector5ArcCalculate(uint16_t segment, AutoPoint p1, AutoPoint p2,
                                            uint16_t *code);
// The ellipse box of Connector5 entry `index` for the arc from p1 to p2.
DzBox DRAWUTIL_CalculateArcBoundingRect(uint16_t index, AutoPoint p1, AutoPoint p2);

// --- special shapes, callouts and curved arrows --------------------------------------------------

// The bracket pair (185), the brace pair (186) and the double wave (188): the whole outline is
// filled, the brackets or waves stroked.
void AUTODRAW_DoubleBracket(DrawObject *object, uint32_t mode, FilterProc *proc);
void AUTODRAW_DoubleBrace(DrawObject *object, uint32_t mode, FilterProc *proc);
void AUTODRAW_DoubleWave(DrawObject *object, uint32_t mode, FilterProc *proc);
// The no-smoking sign (57): the ring and the bar, adjust 1 the ring's width.
void AUTODRAW_NoSmoking(DrawObject *object, uint32_t mode, FilterProc *proc);
// The stars with 8, 16, 32, 24 and 4 tips (58, 59, 60, 92, 187); other types draw nothing.
void AUTODRAW_Seal(DrawObject *object, FilterProc *proc);
// The sun (183): the disc and eight rays.
void AUTODRAW_Sun(DrawObject *object, FilterProc *proc);
// The left-right-up arrow (182); a flat anchor draws nothing.
void AUTODRAW_LeftRightUpArrow(DrawObject *object, uint32_t mode, FilterProc *proc);
// The donut: the ring of fillType filled without outline, then the circles of outlineType
// outlined and unfilled. Selects its own pens and brushes; leaves the outline type set.
void AUTOUTIL_DrawDoubleDrawer(DrawObject *object, uint16_t fillType, uint16_t outlineType, uint32_t mode,
                               FilterProc *proc);
// The action buttons (190 to 201): the bevelled frame of type 189, then the icon inside the
// bevel. Type and anchor are as before afterwards.
void AUTODRAW_ActionButton(DrawObject *object, uint32_t mode, FilterProc *proc);

// The section of a wedge callout's tip (adjusts 1 and 2): -1 without a tip, 0 inside the body,
// 1 to 8 the eighth of the plane around the body's centre, clockwise from the top edge's left
// half.
int32_t DRAWUTIL_DetermineCalloutSection(const DrawObject *object);
// The wedge callouts 61, 62 and 63 by type. The rectangular and rounded ones leave the
// section's prepared type (206 to 221) in the shape for later passes.
void AUTODRAW_WedgeCallout(DrawObject *object, uint32_t mode, FilterProc *proc);
void AUTODRAW_WedgeRectangleCallout(DrawObject *object, int32_t section, uint32_t mode, FilterProc *proc);
void AUTODRAW_WedgeRoundRectangleCallout(DrawObject *object, int32_t section, uint32_t mode,
                                         FilterProc *proc);
// The curved arrows 102 to 105, each drawn in the frame of the right arrow (the rewrites have
// mirrored and turned the others); selects its own pens and brushes for its two faces.
void AUTODRAW_CurvedArrow(DrawObject *object, uint32_t mode, FilterProc *proc);
