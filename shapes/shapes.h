// Shape records: the working record of one shape, its group stack, the handlers of the
// drawing records of a page and the shape property table.
#pragma once

#include <cstdint>

#include "presentation/lists.h"
#include "presentation/presentation.h"
#include "storage/storage.h"
#include "text/text.h"

struct FilterProc;

// Drawing record types of a page.
constexpr uint16_t kRtGroupContainer = 0xF003;
constexpr uint16_t kRtShapeContainer = 0xF004;
constexpr uint16_t kRtGroupAtom = 0xF009;
constexpr uint16_t kRtShapeAtom = 0xF00A;
constexpr uint16_t kRtShapeProperties = 0xF00B;
constexpr uint16_t kRtClientTextbox = 0xF00D;
constexpr uint16_t kRtChildAnchor = 0xF00F;
constexpr uint16_t kRtClientAnchor = 0xF010;
constexpr uint16_t kRtShapeProperties2 = 0xF122;

// Bytes of the fixed-layout drawing records (their frames).
constexpr uint32_t kShapeAtomBytes = 8;     // shape id and flags
constexpr uint32_t kGroupAtomBytes = 16;    // the group's rectangle
constexpr uint32_t kChildAnchorBytes = 16;  // four 32-bit coordinates
constexpr uint32_t kClientAnchorBytes = 8;  // four 16-bit coordinates

struct AdjustValue {
    int32_t value;
    uint8_t isSet;
};

struct GuideRecord {
    uint16_t words[4];
};

struct VertexPoint {
    int32_t x;
    int32_t y;
};

// Geometry size and the freeform arrays of a shape (owned by the shape's record).
struct FreeForm {
    int32_t geoHeight; // 21600 by default
    int32_t geoWidth;
    uint32_t *segments;
    uint32_t segmentCursor;
    int16_t segmentCount;
    uint16_t vertexCount;
    uint32_t vertexCursor;
    VertexPoint *vertices;
    GuideRecord *guides;
    uint32_t guideCursor;
    uint16_t guideCount;
    uint16_t verticesSet;
};

// The working record of one shape.
// The automatic numbering of the paragraphs whose character runs name this entry of the
// shape's PowerPoint 9 text properties: the scheme (DZ_NUMBER_*) and the first number.
struct ParagraphNumbering {
    uint16_t scheme;
    uint16_t start;
    uint8_t numbered; // the entry gives automatic numbering
};
constexpr uint32_t kParagraphNumberings = 16; // entries are named by a 4-bit index

struct DrawObject {
    AdjustValue adjust[10];
    FreeForm freeForm;
    int32_t textInsetLeft, textInsetRight, textInsetTop, textInsetBottom;
    uint32_t textInsetSet;
    STRING fillBlipName;
    uint32_t fillBlip;
    uint32_t fillColor;
    uint32_t fillBackColor;
    uint32_t pictureTransparent;
    uint16_t fillKind;
    uint8_t fillFlags;
    uint8_t fillBackIsSystemColor;
    int32_t fillFocus;
    int32_t fillAngle;
    uint32_t gradientKind;
    uint32_t fillSet;
    uint32_t fillExtra;
    uint16_t pictureTransparentSet;
    uint32_t lineColor;
    uint32_t lineEndArrowhead, lineStartArrowhead;
    uint32_t lineStartArrowLength, lineEndArrowLength, lineStartArrowWidth, lineEndArrowWidth;
    int32_t lineWidth;
    uint32_t lineStyle;
    uint32_t lineDashing;
    uint32_t lineSet;
    uint8_t lineFlags;
    ListHeader headerFooters;
    STRING text;
    STRING placeholderPrompt;
    STRING pictureName;
    STRING wordArtFont;
    ListHeader hyperlinks;
    Rect fillRect;
    int32_t crop[4];
    Rect anchor;
    Rect textRect;
    uint16_t insideHyperlink;
    uint16_t textRectSet;
    uint32_t picture;
    int32_t definitionValue1, definitionValue2;
    int32_t arcVertices[4];
    int16_t rotation;
    uint16_t textRotation;
    uint16_t shapeType;
    uint32_t wrapText;
    uint32_t textBooleans; // property 0xBF: the shape's own, or its master placeholder's
    uint8_t textBooleansInherited; // textBooleans came from the master placeholder
    uint32_t wordArtSize;
    uint32_t placeholderType;
    uint32_t spid;
    uint32_t hspMaster;
    uint32_t textType;
    uint32_t outlineIndex;
    uint32_t anchorText;
    uint32_t propsSet;
    uint32_t spFlags;
    uint32_t endOffset;
    uint32_t ownerId;
    uint32_t placeholderFlags;
    uint32_t styleAtomOffset, rulerAtomOffset;
    uint32_t specialInfoAtomOffset; // header offset of the text's 4010 record; 0 when none
    Ruler rulers[kTextLevels];
    uint8_t isPlaceholder;
    uint8_t headerFooterKind;
    // The field found last in the text being output is a date-and-time field of its own (not
    // the date of a date placeholder): its format plus 1, else 0.
    uint8_t ownDateField;
    uint8_t arcVerticesSet;
    uint8_t transformed;    // a rotation transform was opened for the shape
    uint8_t transformEnded; // the picture frame writer already closed that transform
    uint8_t noOutline;      // the current group of the shape's definition has no outline
    uint8_t hasTextHeader;
    uint8_t fillNameIsTexture;
    uint8_t fillBlipIsPicture; // fillBlip is a blip index (0x4186), not a pattern number
    uint8_t hasFill;
    uint8_t hasWordArt;
    uint8_t hasText;
    uint8_t isGroup;
    uint8_t isHidden;
    uint8_t isTable;    // a group the deck marks as a table (table properties)
    uint32_t tableRows; // the rows its row properties declare
    uint8_t hasMasterTextProps;
    uint8_t definitionFlag1, definitionFlag2;
    uint8_t placeholderIsTitleOrBody;
    uint8_t notRectangular;
    uint8_t semiTransparentPass;
    int32_t textScale; // 16384 = 1.0
    ParagraphNumbering numberings[kParagraphNumberings];
    uint32_t numberingCount;
    // Where the shape's own property table lies in the document stream (its first entry) and
    // how many entries it has: a shape naming this one as its master shape takes from it the
    // properties it does not set itself.
    uint32_t ownTableOffset;
    uint16_t ownTableEntries;
    uint8_t ownTableSet;
    uint8_t defaultsTaken; // the document's default properties and the master shape's are in
    // The shadow (properties 0x0200 to 0x0211 and the shadow booleans).
    uint32_t shadowType;
    uint32_t shadowColor;
    uint32_t shadowHighlight; // the second shadow's colour, of a double shadow
    int32_t shadowOpacity;    // 16.16
    int32_t shadowOffsetX, shadowOffsetY;             // master units
    int32_t shadowSecondOffsetX, shadowSecondOffsetY; // master units
    int32_t shadowScaleX, shadowScaleY;               // 16.16
    int32_t shadowOriginX, shadowOriginY;             // 16.16 of the shape's size, from its centre
    uint8_t shadowFlags;
};

// Shape record flags.
constexpr uint32_t kSpGroup = 0x0001;
constexpr uint32_t kSpOle = 0x0010;
constexpr uint32_t kSpFlipH = 0x0040;
constexpr uint32_t kSpFlipV = 0x0080;
constexpr uint32_t kSpBackground = 0x0400;

// Fill kinds (fillKind).
constexpr uint16_t kFillNone = 0;
constexpr uint16_t kFillSolid = 1;
constexpr uint16_t kFillHollow = 2;
constexpr uint16_t kFillPattern = 4;
constexpr uint16_t kFillTexture = 8;
constexpr uint16_t kFillPicture = 16;
constexpr uint16_t kFillGradient = 32;
constexpr uint16_t kFillSlideBackground = 64;
constexpr uint16_t kFillSemiTransparent = 128;

// Shape property ids, flag bits included (0x4000 a blip id, 0x8000 a complex value).
enum ShapePropertyId : uint16_t {
    kPropRotation = 0x0004,
    kPropTextLeft = 0x0081,
    kPropTextTop = 0x0082,
    kPropTextRight = 0x0083,
    kPropTextBottom = 0x0084,
    kPropWrapText = 0x0085,
    kPropAnchorText = 0x0087,
    kPropTextFlow = 0x0088,
    kPropFontDirection = 0x0089,
    kPropTextBooleans = 0x00BF,
    kPropWordArtSize = 0x00C3,
    kPropCropTop = 0x0100,
    kPropCropBottom = 0x0101,
    kPropCropLeft = 0x0102,
    kPropCropRight = 0x0103,
    kPropPictureTransparent = 0x0107,
    kPropGeoLeft = 0x0140,
    kPropGeoTop = 0x0141,
    kPropGeoRight = 0x0142,
    kPropGeoBottom = 0x0143,
    kPropAdjust1 = 0x0147,
    kPropAdjust10 = 0x0150,
    kPropFillType = 0x0180,
    kPropFillColor = 0x0181,
    kPropFillOpacity = 0x0182,
    kPropFillBackColor = 0x0183,
    kPropFillBlip = 0x0186,
    kPropFillBlipId = 0x4186,
    kPropFillAngle = 0x018B,
    kPropFillFocus = 0x018C,
    kPropFillToLeft = 0x018D,
    kPropFillToTop = 0x018E,
    kPropFillToRight = 0x018F,
    kPropFillToBottom = 0x0190,
    kPropFillRectLeft = 0x0191,
    kPropFillRectTop = 0x0192,
    kPropFillRectRight = 0x0193,
    kPropFillRectBottom = 0x0194,
    kPropFillShadePreset = 0x0196,
    kPropFillShadeType = 0x019C,
    kPropFillBooleans = 0x01BF,
    kPropLineColor = 0x01C0,
    kPropLineWidth = 0x01CB,
    kPropLineStyle = 0x01CD,
    kPropLineDashing = 0x01CE,
    kPropLineStartArrowhead = 0x01D0,
    kPropLineEndArrowhead = 0x01D1,
    kPropLineStartArrowWidth = 0x01D2,
    kPropLineStartArrowLength = 0x01D3,
    kPropLineEndArrowWidth = 0x01D4,
    kPropLineEndArrowLength = 0x01D5,
    kPropLineBooleans = 0x01FF,
    kPropShadowType = 0x0200,
    kPropShadowColor = 0x0201,
    kPropShadowHighlight = 0x0202,
    kPropShadowOpacity = 0x0204,
    kPropShadowOffsetX = 0x0205,
    kPropShadowOffsetY = 0x0206,
    kPropShadowSecondOffsetX = 0x0207,
    kPropShadowSecondOffsetY = 0x0208,
    kPropShadowScaleXToX = 0x0209,
    kPropShadowScaleYToY = 0x020C,
    kPropShadowOriginX = 0x0210,
    kPropShadowOriginY = 0x0211,
    kPropShadowBooleans = 0x023F,
    kPropMasterShape = 0x0301,
    kPropTableProperties = 0x039F, // a group's table flags
    kPropGroupBooleans = 0x03BF,
    kPropPicture = 0x4104,
    // complex values
    kPropWordArtText = 0xC0C0,
    kPropWordArtFont = 0xC0C5,
    kPropPictureName = 0xC105,
    kPropVertices = 0xC145,
    kPropSegmentInfo = 0xC146,
    kPropGuides = 0xC156,
    kPropFillBlipName = 0xC187,
    // the row heights of a table group (an array of 32-bit heights); writers set the blip-id
    // flag on it or not
    kPropTableRowProperties = 0x83A0,
    kPropTableRowPropertiesFlagged = 0xC3A0,
};

// The bits of a property word that is a set of booleans: the low 16 bits are the values, the
// high 16 bits say which of them the file gives (PARSEUTIL_SetFlags).
constexpr uint32_t kFillBooleanFillShape = 0x04;
constexpr uint32_t kFillBooleanHitTest = 0x08;
constexpr uint32_t kFillBooleanFilled = 0x10; // the shape is filled
constexpr uint32_t kFillBooleansDefault = kFillBooleanFillShape | kFillBooleanHitTest | kFillBooleanFilled;
constexpr uint32_t kLineBooleanFillShape = 0x02;
constexpr uint32_t kLineBooleanHitTest = 0x04;
constexpr uint32_t kLineBooleanLine = 0x08; // the shape has an outline
constexpr uint32_t kLineBooleansDefault = kLineBooleanFillShape | kLineBooleanHitTest | kLineBooleanLine;
constexpr uint32_t kGroupBooleanHidden = 0x02; // group and shape booleans: the shape is hidden
constexpr uint32_t kTableFlagIsTable = 0x01;    // table properties: the group is a table
constexpr uint32_t kShadowBooleanObscured = 0x01;
constexpr uint32_t kShadowBooleanShadow = 0x02; // the shape casts a shadow

// Shadow types (property 0x0200) and the built-in shadow values.
enum ShadowType : uint32_t {
    kShadowOffset = 0,
    kShadowDouble = 1,
    kShadowRich = 2,
    kShadowShape = 3,
    kShadowDrawing = 4,
    kShadowEmbossOrEngrave = 5,
};
constexpr uint32_t kShadowColorDefault = 0x00808080;
constexpr uint32_t kShadowHighlightDefault = 0x00CBCBCB;
constexpr int32_t kShadowOffsetDefaultEmus = 25400; // 2 points
constexpr int32_t kFixedOne = 0x10000;             // 1.0 in 16.16

// Fill types (property 0x0180), and the shade type bit (0x019C) that cancels a shade preset.
enum FillType : uint32_t {
    kFillTypeSolid = 0,
    kFillTypePattern = 1,
    kFillTypeTexture = 2,
    kFillTypePicture = 3,
    kFillTypeShade = 4,
    kFillTypeShadeCenter = 5,
    kFillTypeShadeShape = 6,
    kFillTypeShadeScale = 7,
    kFillTypeShadeTitle = 8,
    kFillTypeBackground = 9,
    kFillTypeCount = 10
};
constexpr uint32_t kShadeTypeOneColour = 0x8;

// A colour word naming a system colour index.
constexpr uint32_t kColourSystemIndex = 0x10000000;
// A fill opacity word with this bit set is semi-transparent.
constexpr uint32_t kOpacitySemiTransparent = 0x8000;

// The masks of the values a shape's record was given (DrawObject::fillSet, lineSet, ...).
// fillSet:
constexpr uint32_t kFillColorGiven = 0x1;
constexpr uint32_t kFillTypeGiven = 0x4;
constexpr uint32_t kFillBackColorGiven = 0x8;
constexpr uint32_t kFillFocusGiven = 0x100;
constexpr uint32_t kFillAngleGiven = 0x200;
constexpr uint32_t kFillToLeftGiven = 0x400;
constexpr uint32_t kFillToTopGiven = 0x800;
constexpr uint32_t kFillToRightGiven = 0x1000;
constexpr uint32_t kFillToBottomGiven = 0x2000;
// fillExtra:
constexpr uint32_t kFillShadePresetGiven = 0x20;
constexpr uint32_t kFillNameGiven = 0x4000;
// lineSet:
constexpr uint32_t kLineColorGiven = 0x1;
constexpr uint32_t kLineWidthGiven = 0x2;
constexpr uint32_t kLineStyleGiven = 0x4;
constexpr uint32_t kLineDashingGiven = 0x8;
constexpr uint32_t kLineStartArrowheadGiven = 0x10;
constexpr uint32_t kLineEndArrowheadGiven = 0x20;
constexpr uint32_t kLineStartArrowWidthGiven = 0x40;
constexpr uint32_t kLineStartArrowLengthGiven = 0x80;
constexpr uint32_t kLineEndArrowWidthGiven = 0x100;
constexpr uint32_t kLineEndArrowLengthGiven = 0x200;
// textInsetSet:
constexpr uint32_t kTextInsetLeftGiven = 0x1;
constexpr uint32_t kTextInsetTopGiven = 0x2;
constexpr uint32_t kTextInsetRightGiven = 0x4;
constexpr uint32_t kTextInsetBottomGiven = 0x8;
// propsSet:
constexpr uint32_t kTextFlowGiven = 0x80;
constexpr uint32_t kGeoWidthGiven = 0x200;
constexpr uint32_t kGeoHeightGiven = 0x400;
constexpr uint32_t kFillRectGiven = 0x1000;
constexpr uint32_t kTextBooleansGiven = 0x100000;
// Bits of the text booleans (0xBF): the shape grows to fit its text, and the bit saying that
// value is given.
constexpr uint32_t kTextFitShapeToText = 0x00000002;
constexpr uint32_t kTextUseFitShapeToText = 0x00020000;

// The 6-byte header of an array property value: element count, number allocated, element size.
constexpr uint32_t kArrayHeaderBytes = 6;

// The shape types (a shape atom's instance) that the shape records, the dispatcher and the
// special writers treat by name: the three drawn as plain rectangles, the arc, whose vertex list
// holds its end points, the shapes with a writer of their own, and the filter's internal types
// from 203 on.
enum ShapeType : uint16_t {
    kShapeTypeRectangle = 1,
    kShapeTypeRoundRectangle = 2,
    kShapeTypeSeal = 18, // the plain seal: a 16-point star
    kShapeTypeArc = 19,
    kShapeTypeLine = 20,
    kShapeTypeCan = 22,
    kShapeTypeDonut = 23,
    kShapeTypeStraightConnector = 32,
    kShapeTypeBentConnector2 = 33,
    kShapeTypeBentConnector5 = 36,
    kShapeTypeCurvedConnector2 = 37,
    kShapeTypeCurvedConnector5 = 40,
    kShapeTypeNoSmoking = 57,
    kShapeTypeSeal8 = 58,
    kShapeTypeSeal16 = 59,
    kShapeTypeSeal32 = 60,
    kShapeTypeWedgeRectCallout = 61,
    kShapeTypeWedgeRoundCallout = 62,
    kShapeTypeWedgeEllipseCallout = 63,
    kShapeTypeHeart = 74,
    kShapeTypePictureFrame = 75,
    kShapeTypeBracketFirst = 85,
    kShapeTypeBraceLast = 88,
    kShapeTypeSeal24 = 92,
    kShapeTypeSmiley = 96,
    kShapeTypeVerticalScroll = 97,
    kShapeTypeHorizontalScroll = 98,
    kShapeTypeCurvedRightArrow = 102,
    kShapeTypeCurvedLeftArrow = 103,
    kShapeTypeCurvedUpArrow = 104,
    kShapeTypeCurvedDownArrow = 105,
    kShapeTypeCurvedDownRibbon = 107,
    kShapeTypeCurvedUpRibbon = 108,
    kShapeTypeProcess = 109,
    kShapeTypeMagneticDisk = 132,
    kShapeTypeDirectAccessStorage = 133,
    kShapeTypePlainText = 136,
    kShapeTypeAlternateProcess = 176,
    kShapeTypeLeftRightUpArrow = 182,
    kShapeTypeSun = 183,
    kShapeTypeBracketPair = 185,
    kShapeTypeBracePair = 186,
    kShapeTypeSeal4 = 187,
    kShapeTypeDoubleWave = 188,
    kShapeTypeActionButtonFrame = 189,
    kShapeTypeActionButtonFirst = 190,
    kShapeTypeActionButtonLast = 201,
    kShapeTypeTextBox = 202,
    kShapeTypeBackgroundOrOle = 203,  // a background shape or an embedded object
    kShapeTypeOwnFreeForm = 204,      // a shape drawn from its own vertex list
    kShapeTypeRectSectionBase = 205,  // the callouts' prepared definitions, one for each
    kShapeTypeRoundSectionBase = 213, // section 1..8 of the tip
    kShapeTypeDonutRing = 222,        // the donut's filled ring
};

struct GroupEntry {
    uint32_t spid;
    int16_t rotation;
    Rect childRect;  // the group's own coordinate space
    Rect anchorRect; // where that space lies in the parent
    uint32_t startOffset;
    uint32_t endOffset;
    uint16_t flipH; // 0 or 0x40
    uint16_t flipV; // 0 or 0x80
    uint16_t valid;
    uint16_t isTable; // the group is a table whose span is open (slide groups only)
};

constexpr uint32_t kGroupStackSlots = 55;

struct GroupStack {
    uint32_t count;
    GroupEntry entries[kGroupStackSlots];
};

// Which group stack is active: the page's own (0), or that of the master of list index m
// (kGroupStackMaster + m).
enum GroupStackIndex : uint32_t {
    kGroupStackPage = 0,
    kGroupStackMaster = 1,
};

// A master's shapes: its object list (DrawObject elements, background shape last) and the
// stack of the groups its drawing opens.
struct MasterShapes {
    ListHeader objects;
    GroupStack groupStack;
};

// The shapes room's part of the instance.
struct ShapesState {
    DrawObject documentDefault; // receives the drawing group's property table
    // Where that table lies in the document stream and its entries: every shape takes from it
    // the properties neither it nor its master shape sets.
    uint32_t defaultTableOffset;
    uint16_t defaultTableEntries;
    uint8_t defaultTableSet;
    ListHeader masters;         // MasterShapes elements, by master index
    // The shape being read when a poll stopped the page body: the next read continues it, so
    // that an interrupted read draws every shape a plain read draws.
    DrawObject pageWorking;
    uint8_t pageShapeOpen;
};

// One complex value of a property table: its length and property id.
struct ComplexEntry {
    uint32_t length;
    uint16_t id;
};

// The complex values of one property table, in the order of their entries. Lives for one
// reading of the table.
struct ComplexList {
    ComplexEntry *entries;
    uint32_t count;
    uint32_t capacity; // 16 at first, doubled when full
    uint64_t totalLength; // sum of the lengths of all entries
    uint32_t recordEnd;   // the values never reach past the record (nor the stream)
    int64_t slack;        // record length - table - complex lengths; normally 0
    uint8_t exhausted;    // the list could not grow: the values after its last entry are not read
};

// Handlers of the drawing records of a page, called by the slide parse driver with the stream
// at the record body.
void PARSER_ESCHER_SPGR_CONTAINER(const RecordCursor *record, FilterProc *proc);
void PARSER_ESCHER_SPGR(FilterProc *proc);
DrawObject *PARSER_ESCHER_SP_CONTAINER(DrawObject *localRecord, const RecordCursor *record,
                                       uint32_t ownerId, FilterProc *proc);
void PARSER_ESCHER_SP(DrawObject *object, const RecordHeader *header, FilterProc *proc);
void PARSER_ESCHER_CLIENT_ANCHOR(DrawObject *object, FilterProc *proc);
void PARSER_ESCHER_CHILD_ANCHOR(DrawObject *object, FilterProc *proc);

// The shape property table (records 0xF00B and 0xF122) into object. The stream is left where
// the last complex value ended.
void PARSER_ESCHER_OPT(const RecordHeader *header, DrawObject *object, FilterProc *proc);
// A vertex list and the segment list after it, into freeForm. Returns the stream offset at
// which the vertex value ends.
uint32_t PARSER_ESCHER_OPT_C145_C146(FreeForm *freeForm, ComplexList *complexList, uint32_t index,
                                     FilterProc *proc);
// Reads the length of one complex entry and adds {length, id} to the list unless it is 0.
uint32_t PARSEUTIL_SaveOptionListLength(DrawObject *object, ComplexList *complexList, uint16_t id,
                                        FilterProc *proc);

// Rectangle readers. The first three read from the document stream and normalise.
Rect PARSEUTIL_GetOriginalRect(FilterProc *proc);
Rect PARSEUTIL_GetChildBoundingRect(FilterProc *proc);
Rect PARSEUTIL_GetClientBoundingRect(FilterProc *proc);
Rect PARSEUTIL_GetDefaultRect(FilterProc *proc);
Rect PARSEUTIL_GetRotationRect(Rect rect, FilterProc *proc);

void DRAWUTIL_InitializeObjectDefaults(DrawObject *object, FilterProc *proc);
// Releases everything a shape's record owns and clears the record.
void DRAWUTIL_DestroyObject(DrawObject *object, FilterProc *proc);

// The master object lists: DrawObject elements, each destroyed with the list.
bool LIST_ResizeObjectList(ListHeader *list);
void LIST_DestroyObjectList(ListHeader *list, FilterProc *proc);
GroupStack *DRAWUTIL_ActiveGroupStack(FilterProc *proc);
// The object list of the master of an index; null for an index past the list.
ListHeader *DRAWUTIL_MasterObjects(uint32_t index, FilterProc *proc);
// The background shape of a master: the last record of its list. A title master whose list
// does not end in a background shape shows its own master's. Null for an empty list.
DrawObject *DRAWUTIL_MasterBackground(uint32_t index, FilterProc *proc);
// The number of a master's shapes drawn behind a page: its list without the background shape.
int32_t DRAWUTIL_MasterShapeCount(uint32_t index, FilterProc *proc);
bool LIST_ResizeMasterShapesList(ListHeader *list);
void LIST_DestroyMasterShapesList(ListHeader *list, FilterProc *proc);
