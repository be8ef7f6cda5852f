// Autoshape geometry: the built-in shape definition table and its index, the integer maths,
// the adjust-value formulas and the shape renderers.
#pragma once

#include <cstdint>

struct FilterProc;
struct DrawObject;
struct FreeForm;

// --- integer maths -----------------------------------------------------------------------------

// A sign-and-magnitude number sign * (whole + fraction / 65536). fraction is 0..65536; 65536
// occurs only in a value made from a negative 16.16 number whose low half is zero.
struct FRACTION {
    int32_t whole;
    uint32_t fraction;
    int16_t sign; // +1 or -1
};

int32_t MATH_absval(int32_t x);
// Square root of x / 10000 (x in 0..10000), in 1/10000, interpolated from a 21-entry table.
int32_t MATH_sqrt(uint32_t x);
// Cosine and sine of an angle in tenths of a degree, times 10000; the tenths are dropped.
int32_t MATH_cosval(int32_t angle);
int32_t MATH_sinval(int32_t angle);
// EMUs to master units (576 to the inch); the product wraps in 32 bits as stored files expect.
int32_t MATH_EMUsToLogicalUnits(int32_t emus);

FRACTION FRACTION_Convert16Dot16ToScaleFraction(int32_t value);
FRACTION FRACTION_Sum(FRACTION a, FRACTION b);
// v * f, truncated; the fractional part is applied with up to 16 significant bits of v.
int32_t FRACTION_ScaleBy(FRACTION f, int32_t v);

// --- the shape definition table --------------------------------------------------------------

// The built-in definitions, one record per shape type, ending with the word 223.
extern const int16_t *const FixedShapeTable;
extern const uint32_t FixedShapeTableWords;

constexpr int16_t kShapeTableEnd = 223;

// Header words of a definition record, and the data word codes.
constexpr uint32_t kShapeRecordHeaderWords = 6;
constexpr uint16_t kGroupNoOutline = 0x1000;
constexpr uint16_t kGroupObjectCountMask = 0x00FF;

// Object codes of a definition.
constexpr int16_t kObjPolyline = 1;
constexpr int16_t kObjPolygon = 2;
constexpr int16_t kObjBezier = 3;
constexpr int16_t kObjArcPoints = 768;
constexpr int16_t kObjEllipse = 771;
constexpr int16_t kObjLine = 773;
constexpr int16_t kObjPiePoints = 774;
constexpr int16_t kObjRectangle = 777;
constexpr int16_t kObjArcAngles = 788;
constexpr int16_t kObjArcAngles2 = 789;
constexpr int16_t kObjSinglePoint = 792;
constexpr int16_t kObjArcAnglesClockwise = 800;
constexpr int16_t kObjThreePointArc = 808;
constexpr int16_t kObjCentredEllipse = 811;
constexpr int16_t kObjFivePoints = 812;
constexpr int16_t kObjNone = -1;

// Bits of a coordinate term's flags word.
constexpr uint16_t kTermAdjustMask = 0x000F;
constexpr uint16_t kTermFromNear = 0x0010;
constexpr uint16_t kTermFromFar = 0x0020;
constexpr uint16_t kTermScale43200 = 0x0040;
constexpr uint16_t kTermSmallerSide = 0x0080;
constexpr uint16_t kTermOffset = 0x0100;
constexpr uint16_t kTermOperand = 0x0200;
constexpr uint16_t kTermPercent = 0x0400;
constexpr uint16_t kTermFullOffset = 0x0800;
constexpr uint16_t kTermScale10800 = 0x1000;
constexpr uint16_t kTermComplement = 0x2000;
constexpr uint16_t kTermScaleOperand = 0x4000;
constexpr uint16_t kTermSpecial = 0x8000;

// Default positions outside the box: 54 master units before the near edge, past the far edge.
constexpr int16_t kTermBeforeNear = -1024;
constexpr int16_t kTermPastFar = 1025;

// One start word per shape type 0..222 into the shape definition table.
constexpr uint32_t kShapeTypeCount = 223;
struct ShapeIndex {
    uint32_t start[kShapeTypeCount];
};

// Words 2..5 of a definition record.
struct ShapeHeader {
    uint32_t groupCount;
    uint32_t extraCount;
    uint32_t groupForm; // 1: flags word per group; 2: flags and shade words
    uint16_t textRect;  // 1: the data ends with a text rectangle
};

struct AutoPoint {
    int32_t x;
    int32_t y;
};

// Fills the instance's ShapeIndex from the definition table; 0 on success.
int32_t AUTOUTIL_CreateShapeTable(FilterProc *proc);
// Copies the header of the record at start and sets the cursor on its first data word.
void AUTOUTIL_GetShapeHeader(ShapeHeader *header, uint32_t *cursor, uint32_t start);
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
