// The autoshape dispatcher: the type rewrites made before a shape is drawn, the table that sends
// each shape type to its writer, the interpreter of the shape definitions, and the plain
// rectangle, line and rounded-rectangle writers.
#include <initializer_list>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// The span of a ribbon's height adjust values.
constexpr int64_t kRibbonHeightSpan = 21600;

// Connectors are open paths: their point lists are never filled.
constexpr uint16_t kFirstConnector = kShapeTypeStraightConnector;
constexpr uint16_t kLastConnector = kShapeTypeCurvedConnector5;

// Record 781's values: fill the path, then stroke it.
constexpr uint32_t kPaintFill = 2;
constexpr uint32_t kPaintStroke = 1;

// The selection mark's value sent before a freeform (the pen-and-brush selection sends 1).
constexpr uint32_t kSelectionFreeForm = 2;

// The point list of one object is collected here; longer lists are cut.
constexpr uint32_t kMaxPoints = 1024;

// Rounded rectangle corner: adjust 1 in 10800ths of the shorter side, by default 3240.
constexpr int32_t kRoundCornerDefault = 3240;
constexpr int32_t kRoundCornerUnit = 10800;

// Two points of an arc object closer than this in either direction make a flat arc, drawn
// as the line from its first to its last point.
constexpr int64_t kFlatArc = 8;

// Keeps the low 32 bits of a 64-bit result. Going through unsigned types makes an oversized
// coordinate wrap instead of overflowing a signed type: 2147483648 becomes -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Callers pass the difference of two 32-bit coordinates taken in 64 bits, so the negation cannot
// overflow.
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

void Select(DrawObject *object, uint32_t shade, uint32_t mode, FilterProc *proc) {
    DRAWUTIL_SetPensBrushsAndMode(object, shade, mode, proc);
}

// The routine picks one of two channels for the same empty pen: a vector setting, used inside the
// paths of AUTODRAW_GeneralPolygon, or a record of its own, used by PictureFrame. It has to follow
// any Select, which would otherwise put the shape's pen back.
void NullPen(uint32_t routine, FilterProc *proc) {
    const DzPen pen{kPenNone, 0, 0, 0};
    if (routine == SO_VECTOR_SETTING) SoVectorSettingOf(DZ_VS_PEN, pen, proc);
    else SoVectorRecordOf(DZ_VR_NULL_PEN, pen, proc);
}

// An arc whose box is empty along an axis is the chord between its two angle points.
void EmitFlatArcLine(AutoPoint p1, AutoPoint p2, int32_t a1, int32_t a2, FilterProc *proc) {
    // The ends start as copies because just the coordinate along the box's remaining extent is
    // recomputed; the other stays as given. If the two points coincide, both branches run with an
    // extent of zero and the line shrinks to that point.
    AutoPoint q1 = p1;
    AutoPoint q2 = p2;
    const int64_t dx = Abs64(static_cast<int64_t>(p1.x) - p2.x);
    const int64_t dy = Abs64(static_cast<int64_t>(p1.y) - p2.y);
    const int64_t midX = (static_cast<int64_t>(p1.x) + p2.x) / 2;
    const int64_t midY = (static_cast<int64_t>(p1.y) + p2.y) / 2;
    if (p1.x == p2.x) {
        // Half the extent times the sine, measured from the middle. With y from 0 to 200, dy is
        // 200 and midY is 100; a MATH_sinval result of 10000 gives 200 * 10000 / 2 / 10000 + 100 =
        // 200, the far end. Multiplying before dividing keeps the fraction from being lost early.
        q1.y = Wrap(dy * MATH_sinval(a1) / 2 / 10000 + midY);
        q2.y = Wrap(dy * MATH_sinval(a2) / 2 / 10000 + midY);
    }
    if (p1.y == p2.y) {
        q1.x = Wrap(dx * MATH_cosval(a1) / 2 / 10000 + midX);
        q2.x = Wrap(dx * MATH_cosval(a2) / 2 / 10000 + midX);
    }
    AUTODRAW_Line(q1, q2, proc);
}

// Reads two box points and then two angles, in the order the table stores them. All four are taken
// before any early return, so that the cursor stands on the next object even when the arc turns
// out flat.
void EmitArc(int16_t code, uint32_t *cursor, DrawObject *object, FilterProc *proc) {
    AutoPoint p1, p2;
    AUTOUTIL_GetPoint(&p1, cursor, object, proc);
    AUTOUTIL_GetPoint(&p2, cursor, object, proc);
    int32_t a1 = AUTOUTIL_GetAngle(cursor, object, proc);
    int32_t a2 = AUTOUTIL_GetAngle(cursor, object, proc);
    // An angle pushed below zero by its adjust value is taken as the other end.
    if ((a1 < 0 && code == kObjArcAnglesClockwise) || (a2 < 0 && code == kObjArcAngles)) {
        // The values trade places unchanged: under kObjArcAnglesClockwise, a1 = -300 and a2 = 900
        // go out as start 900 and end -300. The code kObjArcAngles2 passes through this function
        // too, but its angles are not swapped.
        const int32_t t = a1;
        a1 = a2;
        a2 = t;
    }
    // The test is for exact equality, unlike the tolerance used for three-point arcs: a box one
    // unit wide is still sent as an arc.
    if (p1.x == p2.x || p1.y == p2.y) {
        EmitFlatArcLine(p1, p2, a1, a2, proc);
        return;
    }
    DzArcAngles arc;
    // The two points may be any pair of opposite corners, so the smaller coordinate goes to left
    // and top and the larger to right and bottom. The angles are not changed by this sorting.
    arc.box.left = p1.x < p2.x ? p1.x : p2.x;
    arc.box.top = p1.y < p2.y ? p1.y : p2.y;
    arc.box.right = p1.x < p2.x ? p2.x : p1.x;
    arc.box.bottom = p1.y < p2.y ? p2.y : p1.y;
    arc.startAngle = a1;
    arc.endAngle = a2;
    SoVectorRecordOf(static_cast<uint16_t>(code), arc, proc);
}

// Reads n points at the cursor and sends them under code.
template <uint32_t N> void EmitPoints(int16_t code, uint32_t *cursor, DrawObject *object, FilterProc *proc) {
    // The array has exactly N entries, so its sizeof is also the record's length. N must match the
    // number of points the table holds for the code, or the cursor ends up inside a neighbouring
    // object.
    DzPoint points[N];
    for (DzPoint &p : points) {
        AutoPoint a;
        AUTOUTIL_GetPoint(&a, cursor, object, proc);
        p = DzPoint{a.x, a.y};
    }
    SoVectorRecord(static_cast<uint16_t>(code), sizeof points, points, proc);
}

// Handles objects whose length is in the table: the word after the code is the point count. The
// list goes out as begin, points and end records, and an empty list still sends all three.
void EmitPointList(int16_t code, uint32_t *cursor, DrawObject *object, FilterProc *proc) {
    const int16_t given = FixedShapeTable[(*cursor)++];
    // A negative count becomes zero before the conversion to unsigned. Otherwise -1 would turn
    // into 4294967295 and be cut to 1024 points instead of none.
    uint32_t count = given > 0 ? static_cast<uint32_t>(given) : 0;
    if (count > kMaxPoints) count = kMaxPoints;
    DzPoint points[kMaxPoints];
    for (uint32_t i = 0; i < count; ++i) {
        AutoPoint a;
        AUTOUTIL_GetPoint(&a, cursor, object, proc);
        points[i] = DzPoint{a.x, a.y};
    }
    // The code passes through 16 bits first so that a negative table word is not sign-extended: -1
    // is sent as 65535. The count here is the one after cutting, and so agrees with the points
    // record.
    const DzPointListBegin begin{static_cast<uint32_t>(static_cast<uint16_t>(code)), count};
    SoVectorRecordOf(DZ_VR_BEGIN_POINTS, begin, proc);
    SoVectorRecord(DZ_VR_POINTS, count * static_cast<uint32_t>(sizeof(DzPoint)), points, proc);
    SoVectorRecordEmpty(DZ_VR_END_POINTS, proc);
}

void PictureFrame(DrawObject *object, uint32_t mode, FilterProc *proc) {
    Select(object, 0, mode, proc);
    if (object->fillBlip != 0 && (object->spFlags & kSpBackground) != 0 &&
        object->fillKind == kFillPicture) {
        EMBED_Draw(object, object->fillBlip, object->fillBlipName, 0, proc);
    } else if ((object->fillSet & kFillTypeGiven) != 0) {
        // The frame's fill without an outline, then the shape's pen again.
        NullPen(SO_VECTOR_RECORD, proc);
        AUTODRAW_Rectangle(object->anchor, proc);
        PEN_Create(object, proc);
    }
    if (object->picture == 0 && object->pictureName.length == 0) return;
    // The picture turns and mirrors with its frame: it is placed inside the shape's transform,
    // its crop taken from its own unturned edges.
    EMBED_Draw(object, object->picture, object->pictureName, 0, proc);
}

// The new rotation is stored before the rectangles are adjusted, because the helper is handed the
// object itself. The sum is not reduced to one turn: 1800 plus 2700 is kept as 4500.
void RotateForRewrite(DrawObject *object, int32_t turn, FilterProc *proc) {
    object->rotation = static_cast<int16_t>(object->rotation + turn);
    object->anchor = DRAWUTIL_AdjustRotatedBoundingRect(object, object->anchor, proc);
    // A text rectangle that has not been set holds nothing to adjust; when set, it must turn along
    // with the anchor to keep its place in the shape.
    if (object->textRectSet != 0)
        object->textRect = DRAWUTIL_AdjustRotatedBoundingRect(object, object->textRect, proc);
}

// The rewrite draws the sibling mirrored: the host mirrors a shape after turning it, so the
// shape's own turn is taken the other way round to look as it did.
void MirrorForRewrite(DrawObject *object) {
    object->spFlags ^= kSpFlipH;
    int32_t r = object->rotation % 3600;
    if (r < 0) r += 3600;
    object->rotation = static_cast<int16_t>((3600 - r) % 3600);
}

} // namespace

void DRAWUTIL_AdjustSpecialAutoshapes(DrawObject *object, FilterProc *proc) {
    // Shapes drawn as turned or mirrored forms of their siblings.
    if (object->shapeType == kShapeTypeCurvedDownRibbon) {
        object->shapeType = kShapeTypeCurvedUpRibbon;
        object->rotation = static_cast<int16_t>(object->rotation + 1800);
        // The down ribbon's heights are measured from its top, which the turn puts at the
        // bottom; the up ribbon measures them from its own top.
        for (AdjustValue *a : {&object->adjust[1], &object->adjust[2]})
            if (a->isSet != 0)
                a->value = static_cast<int32_t>(
                    static_cast<uint32_t>(kRibbonHeightSpan - static_cast<int64_t>(a->value)));
    }
    if (object->shapeType == kShapeTypeHorizontalScroll) {
        object->shapeType = kShapeTypeVerticalScroll;
        MirrorForRewrite(object);
        RotateForRewrite(object, 2700, proc);
    }
    if (object->shapeType == kShapeTypeCurvedLeftArrow || object->shapeType == kShapeTypeCurvedDownArrow)
        MirrorForRewrite(object);
    if (object->shapeType == kShapeTypeCurvedUpArrow) RotateForRewrite(object, 900, proc);
    if (object->shapeType == kShapeTypeCurvedDownArrow) RotateForRewrite(object, 2700, proc);
}

void AUTODRAW_Line(AutoPoint p1, AutoPoint p2, FilterProc *proc) {
    const DzPoint line[2] = {{p1.x, p1.y}, {p2.x, p2.y}};
    SoVectorRecord(DZ_VR_LINE, sizeof line, line, proc);
}

void AUTODRAW_Rectangle(Rect rect, FilterProc *proc) {
    SoVectorRecordOf(DZ_VR_RECTANGLE, DzBox{rect.left, rect.top, rect.right, rect.bottom}, proc);
}

void AUTODRAW_RoundRectangle(DrawObject *object, FilterProc *proc) {
    const Rect &a = object->anchor;
    const int64_t w = static_cast<int64_t>(a.right) - a.left;
    const int64_t h = static_cast<int64_t>(a.bottom) - a.top;
    // The flag decides, not the value, so an explicit adjust of 0 gives square corners instead of
    // the default rounding.
    const int64_t adjust = object->adjust[0].isSet != 0 ? object->adjust[0].value : kRoundCornerDefault;
    // A box of 2000 by 1000 with the default adjust gives 1000 * 3240 / 10800 = 300. The same
    // value is used for both corner dimensions, which keeps the corners circular.
    const int32_t corner = Wrap((w < h ? w : h) * adjust / kRoundCornerUnit);
    SoVectorRecordOf(DZ_VR_ROUND_RECTANGLE,
                     DzRoundRectangle{{a.left, a.top, a.right, a.bottom}, corner, corner}, proc);
}

// Sends one object and leaves the cursor on the next. The first word is the object's code, which
// also serves as the record number for the fixed-size kinds; it decides how many words follow.
void AUTOUTIL_SOObjectToPoints(uint32_t *cursor, DrawObject *object, FilterProc *proc) {
    const int16_t code = FixedShapeTable[(*cursor)++];
    switch (code) {
    case kObjNone: return;
    case kObjEllipse:
    case kObjLine:
    case kObjRectangle: EmitPoints<2>(code, cursor, object, proc); return;
    case kObjArcPoints:
    case kObjPiePoints: EmitPoints<4>(code, cursor, object, proc); return;
    case kObjCentredEllipse: EmitPoints<3>(code, cursor, object, proc); return;
    case kObjSinglePoint: EmitPoints<1>(code, cursor, object, proc); return;
    case kObjFivePoints: EmitPoints<5>(code, cursor, object, proc); return;
    case kObjThreePointArc: {
        AutoPoint p[3];
        for (AutoPoint &q : p) AUTOUTIL_GetPoint(&q, cursor, object, proc);
        // The first two points are compared, after all three have been read. A distance of 7 in x
        // or y counts as flat, while 8 in both still gives an arc.
        if (Abs64(static_cast<int64_t>(p[0].y) - p[1].y) < kFlatArc ||
            Abs64(static_cast<int64_t>(p[0].x) - p[1].x) < kFlatArc) {
            AUTODRAW_Line(p[0], p[2], proc);
            return;
        }
        const DzThreePoints arc{{{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}}};
        SoVectorRecordOf(DZ_VR_ARC_THREE_POINTS, arc, proc);
        return;
    }
    case kObjArcAngles:
    case kObjArcAngles2:
    case kObjArcAnglesClockwise: EmitArc(code, cursor, object, proc); return;
    // A code not listed above is taken as a point list, so its next table word is read as a count.
    default: EmitPointList(code, cursor, object, proc); return;
    }
}

void AUTODRAW_GeneralPolygon(DrawObject *object, uint32_t closeFigures, uint32_t mode,
                             FilterProc *proc) {
    // One cursor runs through the whole definition: header, groups, extra objects, text rectangle.
    // Every part must be consumed in that order, since nothing but the cursor says where the next
    // one begins.
    const uint32_t start = AUTOUTIL_ShapeRecordStart(object->shapeType, proc);
    // A type without a definition leaves here before any record is sent, and its text rectangle
    // state stays as it was.
    if (FixedShapeTable[start] == kShapeTableEnd) return;
    ShapeHeader header;
    uint32_t cursor = 0;
    AUTOUTIL_GetShapeHeader(&header, &cursor, start);
    const Rect &slide = proc->state.presentation.slideRect;
    const DzPathBegin path{sizeof(DzPathBegin), {slide.left, slide.top, slide.right, slide.bottom}, 0};
    // Stays 0 unless the header's form is 2, where every group brings its own shade word. The
    // extra objects reuse the shade of the last group.
    uint32_t shade = 0;
    for (uint16_t g = 0; g < header.groupCount; ++g) {
        SoVectorRecordOf(DZ_VR_BEGIN_PATH, path, proc);
        const auto flags = static_cast<uint16_t>(FixedShapeTable[cursor++]);
        if (header.groupForm == 2) shade = static_cast<uint16_t>(FixedShapeTable[cursor++]);
        // Stored before the selection below, which receives the object. The low bits of the same
        // word hold the number of objects in the group.
        object->noOutline = (flags & kGroupNoOutline) != 0 ? 1 : 0;
        for (uint32_t i = 0; i < (flags & kGroupObjectCountMask); ++i) {
            // The pen and brush are selected again for each object, so the empty pen has to be
            // sent again after each selection.
            if (mode != kDrawModeNoSelection) Select(object, shade, mode, proc);
            if (object->noOutline != 0) NullPen(SO_VECTOR_SETTING, proc);
            AUTOUTIL_SOObjectToPoints(&cursor, object, proc);
        }
        if ((closeFigures & 0xFF) != 0) SoVectorRecordEmpty(DZ_VR_CLOSE_FIGURE, proc);
        SoVectorRecordEmpty(DZ_VR_END_PATH, proc);
        // The fill goes first so that the outline lies on top of it. A heart (74) gets both
        // records, a bent connector (36) gets the stroke alone.
        if (object->shapeType < kFirstConnector || object->shapeType > kLastConnector)
            SoVectorRecordWord(DZ_VR_PAINT_PATH, kPaintFill, proc);
        SoVectorRecordWord(DZ_VR_PAINT_PATH, kPaintStroke, proc);
    }
    // Extra objects stand outside any path and always select their own pen and brush.
    for (uint32_t i = 0; i < header.extraCount; ++i) {
        Select(object, shade, mode, proc);
        AUTOUTIL_SOObjectToPoints(&cursor, object, proc);
    }
    if (header.textRect != 0) {
        ++cursor; // the text rectangle's marker word
        AutoPoint p1, p2;
        AUTOUTIL_GetPoint(&p1, &cursor, object, proc);
        AUTOUTIL_GetPoint(&p2, &cursor, object, proc);
        object->textRect = Rect{p1.x, p1.y, p2.x, p2.y};
        object->textRectSet = 1;
    } else {
        // Clears a rectangle left from an earlier step, so that text is not placed by a shape that
        // defines none.
        object->textRectSet = 0;
    }
}

void DRAW_AutoShape(DrawObject *object, uint32_t mode, FilterProc *proc) {
    // A type beyond the definition table (a shape record carries 12 bits) falls to the
    // interpreter, which finds no definition for it and draws nothing.
    switch (object->shapeType) {
    case kShapeTypeRectangle:
    case kShapeTypeProcess:
    case kShapeTypePlainText:
    case kShapeTypeTextBox:
        Select(object, 0, mode, proc);
        if (object->fillBlip != 0 && object->fillKind == kFillPicture)
            EMBED_Draw(object, object->fillBlip, object->fillBlipName, kFillPicture, proc);
        else AUTODRAW_Rectangle(object->anchor, proc);
        return;
    case kShapeTypeRoundRectangle:
    case kShapeTypeAlternateProcess:
        Select(object, 0, mode, proc);
        AUTODRAW_RoundRectangle(object, proc);
        return;
    case kShapeTypeLine:
    case kShapeTypeStraightConnector:
        Select(object, 0, mode, proc);
        AUTODRAW_Line(AutoPoint{object->anchor.left, object->anchor.top},
                      AutoPoint{object->anchor.right, object->anchor.bottom}, proc);
        return;
    case kShapeTypeCan:
    case kShapeTypeBentConnector2:
    case kShapeTypeBentConnector2 + 1:
    case kShapeTypeBentConnector2 + 2:
    case kShapeTypeBentConnector5:
    case kShapeTypeHeart:
    case kShapeTypeBracketFirst:
    case kShapeTypeBracketFirst + 1:
    case kShapeTypeBracketFirst + 2:
    case kShapeTypeBraceLast:
    case kShapeTypeSmiley:
    case kShapeTypeMagneticDisk:
    case kShapeTypeDirectAccessStorage:
        Select(object, 0, mode, proc);
        AUTODRAW_GeneralPolygon(object, 0, mode, proc);
        return;
    case kShapeTypePictureFrame:
    case kShapeTypeBackgroundOrOle: PictureFrame(object, mode, proc); return;
    case kShapeTypeArc:
        Select(object, 0, mode, proc);
        AUTODRAW_Arc(object, proc);
        return;
    case kShapeTypeCurvedConnector2:
    case kShapeTypeCurvedConnector2 + 1:
    case kShapeTypeCurvedConnector2 + 2:
    case kShapeTypeCurvedConnector5: {
        Select(object, 0, mode, proc);
        using Connector = void (*)(DrawObject *, FilterProc *);
        constexpr Connector kConnectors[] = {AUTODRAW_CurvedConnector2, AUTODRAW_CurvedConnector3,
                                             AUTODRAW_CurvedConnector4, AUTODRAW_CurvedConnector5};
        kConnectors[object->shapeType - kShapeTypeCurvedConnector2](object, proc);
        return;
    }
    case kShapeTypeOwnFreeForm:
        Select(object, 0, mode, proc);
        SoVectorRecordWord(DZ_VR_SELECTION_MARK, kSelectionFreeForm, proc);
        AUTODRAW_FreeForm(object, proc);
        return;
    // Shapes with renderers of their own (special.cpp, callout.cpp).
    case kShapeTypeDonut: AUTOUTIL_DrawDoubleDrawer(object, kShapeTypeDonutRing, kShapeTypeDonut, mode, proc); return;
    case kShapeTypeNoSmoking:
        Select(object, 0, mode, proc);
        AUTODRAW_NoSmoking(object, mode, proc);
        return;
    case kShapeTypeSeal:
    case kShapeTypeSeal8:
    case kShapeTypeSeal16:
    case kShapeTypeSeal32:
    case kShapeTypeSeal24:
    case kShapeTypeSeal4:
        Select(object, 0, mode, proc);
        AUTODRAW_Seal(object, proc);
        return;
    case kShapeTypeWedgeRectCallout:
    case kShapeTypeWedgeRoundCallout:
    case kShapeTypeWedgeEllipseCallout:
        Select(object, 0, mode, proc);
        AUTODRAW_WedgeCallout(object, mode, proc);
        return;
    case kShapeTypeCurvedRightArrow:
    case kShapeTypeCurvedLeftArrow:
    case kShapeTypeCurvedUpArrow:
    case kShapeTypeCurvedDownArrow: AUTODRAW_CurvedArrow(object, mode, proc); return;
    case kShapeTypeLeftRightUpArrow:
        Select(object, 0, mode, proc);
        AUTODRAW_LeftRightUpArrow(object, mode, proc);
        return;
    case kShapeTypeSun:
        Select(object, 0, mode, proc);
        AUTODRAW_Sun(object, proc);
        return;
    case kShapeTypeBracketPair:
        Select(object, 0, mode, proc);
        AUTODRAW_DoubleBracket(object, mode, proc);
        return;
    case kShapeTypeBracePair:
        Select(object, 0, mode, proc);
        AUTODRAW_DoubleBrace(object, mode, proc);
        return;
    case kShapeTypeDoubleWave:
        Select(object, 0, mode, proc);
        AUTODRAW_DoubleWave(object, mode, proc);
        return;
    // Every other type is drawn from its definition (a type without one draws nothing).
    default:
        if (object->shapeType >= kShapeTypeActionButtonFirst && object->shapeType <= kShapeTypeActionButtonLast) {
            Select(object, 0, mode, proc);
            AUTODRAW_ActionButton(object, mode, proc);
            return;
        }
        AUTODRAW_GeneralPolygon(object, 1, mode, proc);
        return;
    }
}
