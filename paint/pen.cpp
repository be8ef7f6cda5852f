// Pens and line ends: the line properties of a shape as the pen record and the two line-end
// records the host draws outlines and open line ends with.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "shapes/shapes.h"

namespace {

// Line-end kinds of the host, and its flags.
constexpr uint32_t kEndNone = DZ_LINE_END_NONE;
constexpr uint32_t kEndTriangle = DZ_LINE_END_TRIANGLE;
constexpr uint32_t kEndOpenArrow = DZ_LINE_END_OPEN_ARROW;
constexpr uint32_t kEndStealth = DZ_LINE_END_STEALTH;
constexpr uint32_t kEndDiamond = DZ_LINE_END_DIAMOND;
constexpr uint32_t kEndOval = DZ_LINE_END_OVAL;
constexpr uint32_t kEndFlagAlways = DZ_LINE_END_FLAG_ALWAYS;
constexpr uint32_t kEndFlagFilled = DZ_LINE_END_FLAG_FILLED;

// The host's line-end kind of each arrowhead of the file (0 none, 1 triangle, 2 stealth,
// 3 diamond, 4 oval, 5 open arrow); later arrowheads draw no end.
constexpr uint32_t kEndOfArrowhead[] = {kEndNone,    kEndTriangle, kEndStealth,
                                        kEndDiamond, kEndOval,     kEndOpenArrow};

// The bent connectors (2 to 5 segments) are drawn with corners the host keeps sharp.
constexpr uint16_t kFirstBentConnector = 33;
constexpr uint16_t kLastBentConnector = 36;

// The compound line styles (double, thick-thin, thin-thick, triple) keep the pen style the
// shape would have; any other given style draws solid.
constexpr uint32_t kFirstCompoundStyle = 1;
constexpr uint32_t kLastCompoundStyle = 4;

uint32_t StyleOfDashing(uint32_t dashing) {
    switch (dashing) {
    case 2: case 6: return kPenDot;
    case 7: return kPenDash;
    case 8: case 9: return kPenDashDot;
    case 10: return kPenDashDotDot;
    default: return kPenSolid;
    }
}

bool IsEmpty(const DrawObject *object) {
    return object->hasText == 0 && object->hasWordArt == 0 && object->picture == 0;
}

} // namespace

void LINEENDER_Create(const DrawObject *object, uint32_t which, DzLineEnd *out, FilterProc * /*proc*/) {
    *out = DzLineEnd{};
    out->size = sizeof(DzLineEnd);
    const uint32_t head = which == 0 ? object->lineStartArrowhead : object->lineEndArrowhead;
    // Width and length are 0 (narrow, short) to 2 (wide, long) in the file, 1 to 3 here.
    // Unsigned arithmetic: a wild value from the file wraps instead of overflowing.
    const uint32_t length = (which == 0 ? object->lineStartArrowLength : object->lineEndArrowLength) + 1;
    const uint32_t width = (which == 0 ? object->lineStartArrowWidth : object->lineEndArrowWidth) + 1;
    const uint32_t kind = head < sizeof kEndOfArrowhead / sizeof kEndOfArrowhead[0] ? kEndOfArrowhead[head] : kEndNone;
    uint32_t shape = 0;
    uint32_t flags = kEndFlagAlways;
    switch (kind) {
    case kEndTriangle:
    case kEndStealth:
        flags |= kEndFlagFilled;
        [[fallthrough]];
    case kEndOpenArrow: shape = (3 * length) << 16 | ((2 * width) & 0xFFFF); break;
    case kEndDiamond:
    case kEndOval:
        flags |= kEndFlagFilled;
        shape = length << 16 | (width & 0xFFFF);
        break;
    default: break;
    }
    out->kind = kind;
    out->widthRatio = (2 * width) << 16 | DZ_LINE_END_RATIO_LOW;
    out->shape = shape;
    out->flags = flags;
}

void PEN_Create(DrawObject *object, FilterProc *proc) {
    DzPen pen{};
    if (object->hasWordArt != 0) {
        pen.style = kPenNone;
        SoVectorSettingOf(DZ_VS_PEN, pen, proc);
        return;
    }
    const bool mastersOnly = proc->state.presentation.noSlides != 0;
    const bool emptyPlaceholder = object->isPlaceholder != 0 && IsEmpty(object);

    pen.widthX = pen.widthY = (object->lineSet & kLineWidthGiven) != 0 ? object->lineWidth : 1;
    pen.colour = COLOR_EscherColorTranslate(
        (object->lineSet & kLineColorGiven) != 0 ? object->lineColor : kDefaultDrawingColour,
        object->ownerId >> 31, proc);

    // An empty placeholder shows no outline on a slide, and a dotted one when the document
    // shows its masters only.
    uint32_t style = kPenSolid;
    if (object->isPlaceholder != 0) style = mastersOnly ? kPenDot : emptyPlaceholder ? kPenNone : kPenSolid;
    if ((object->lineSet & kLineStyleGiven) != 0 &&
        (object->lineStyle < kFirstCompoundStyle || object->lineStyle > kLastCompoundStyle))
        style = kPenSolid;
    if ((object->lineSet & kLineDashingGiven) != 0) style = StyleOfDashing(object->lineDashing);
    if (object->shapeType >= kFirstBentConnector && object->shapeType <= kLastBentConnector)
        style |= kPenFlagBentConnector;
    style |= kPenFlagOutline;

    // A line switched off draws nothing, unless the placeholder outline is to be kept.
    if ((object->lineFlags & kLineBooleanLine) == 0 &&
        !((object->lineFlags & kLineBooleanNoLineDrawDash) != 0 && (emptyPlaceholder || mastersOnly)))
        style = kPenNone;
    pen.style = style;
    SoVectorSettingOf(DZ_VS_PEN, pen, proc);

    DzLineEnd end;
    LINEENDER_Create(object, 0, &end, proc);
    SoVectorSettingOf(DZ_VS_LINE_END_START, end, proc);
    LINEENDER_Create(object, 1, &end, proc);
    SoVectorSettingOf(DZ_VS_LINE_END_END, end, proc);
}
