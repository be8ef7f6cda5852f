// Shadows: a shape that casts one is drawn a first time, before itself, as its silhouette in the
// shadow colour, moved (and scaled) by a transform of its own; a double shadow is drawn twice.
#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// Scale ratios of the transform record: a 16.16 factor as thousandths.
constexpr int32_t kRatioDenominator = 1000;

uint32_t ScaleRatio(int32_t fixed) {
    int64_t n = static_cast<int64_t>(fixed) * kRatioDenominator / kFixedOne;
    if (n > INT16_MAX) n = INT16_MAX;
    if (n < INT16_MIN) n = INT16_MIN;
    return (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(n))) << 16) |
           static_cast<uint32_t>(kRatioDenominator);
}

// The bounds of a shadow's transforms: the slide grown by the shape's size on every side.
DzBox ShadowBounds(const DrawObject *object, FilterProc *proc) {
    const Rect r = PARSEUTIL_GetRotationRect(object->anchor, proc);
    return DzBox{r.left, r.top, r.right, r.bottom};
}

void EmitTransform(const DzTransform &t, FilterProc *proc) {
    SoVectorRecord(DZ_VR_BEGIN_TRANSFORM,
                   static_cast<uint32_t>(sizeof(DzTransformHeader) + sizeof(DzTransformItem) * t.header.count),
                   &t, proc);
}

// The silhouette of the shape: its geometry with the fill and the outline in the shadow
// colour, without picture or text. The copy borrows the shape's arrays and strings; it is
// never destroyed.
DrawObject Silhouette(const DrawObject *object, uint32_t colour) {
    DrawObject s = *object;
    const bool filled = object->fillKind != kFillHollow && object->hasWordArt == 0;
    s.fillKind = filled ? kFillSolid : kFillHollow;
    s.fillColor = colour;
    s.fillSet |= kFillTypeGiven | kFillColorGiven;
    s.fillExtra &= ~kFillShadePresetGiven;
    s.lineColor = colour;
    s.lineSet |= kLineColorGiven;
    s.picture = 0;
    s.pictureName = STRING{};
    s.fillBlip = 0;
    s.fillBlipName = STRING{};
    s.transformed = 0;
    s.transformEnded = 0;
    if (object->shadowOpacity < kFixedOne && filled) {
        // A see-through shadow: the half-tone fill, and no outline drawn over it.
        s.fillKind = kFillSemiTransparent;
        s.lineFlags = static_cast<uint8_t>(s.lineFlags & ~kLineBooleanLine);
    }
    return s;
}

// One shadow: the move on the page outermost, the shape's groups, the scale about the shape's
// shadow origin, the shape's rotation and flips, the geometry.
void DrawOneShadow(const DrawObject *object, uint32_t colour, int32_t dx, int32_t dy, FilterProc *proc) {
    DrawObject s = Silhouette(object, colour);
    DzTransform move{};
    move.header.size = sizeof(DzTransformHeader);
    move.header.bounds = ShadowBounds(object, proc);
    uint32_t flags = 0;
    if (dx != 0) flags |= DZ_TF_OFFSET_X;
    if (dy != 0) flags |= DZ_TF_OFFSET_Y;
    if (flags != 0) {
        DzTransformItem &item = move.items[move.header.count++];
        item.flags = flags;
        item.offsetX = dx;
        item.offsetY = dy;
        EmitTransform(move, proc);
    }
    DRAWUTIL_BeginMasterTransforms(&s, proc);
    DRAWUTIL_AdjustSpecialAutoshapes(&s, proc);
    const bool scaled = object->shadowScaleX != kFixedOne || object->shadowScaleY != kFixedOne;
    if (scaled) {
        // About the shadow's origin: fractions of the shape's size from its centre.
        const Rect &a = s.anchor;
        const int64_t w = static_cast<int64_t>(a.right) - a.left, h = static_cast<int64_t>(a.bottom) - a.top;
        DzTransform scale{};
        scale.header.size = sizeof(DzTransformHeader);
        scale.header.bounds = ShadowBounds(object, proc);
        DzTransformItem &item = scale.items[scale.header.count++];
        item.flags = DZ_TF_SCALE_X | DZ_TF_SCALE_Y;
        item.originX = static_cast<int32_t>(a.left + w / 2 + w * object->shadowOriginX / kFixedOne);
        item.originY = static_cast<int32_t>(a.top + h / 2 + h * object->shadowOriginY / kFixedOne);
        item.scaleX = ScaleRatio(object->shadowScaleX);
        item.scaleY = ScaleRatio(object->shadowScaleY);
        EmitTransform(scale, proc);
    }
    const uint32_t opened = DRAWUTIL_RotateAndFlip(&s, s.anchor, s.rotation, 0, 0, proc);
    if (s.fillKind == kFillSemiTransparent) DRAW_SemitransparentAutoshape(&s, proc);
    else DRAW_AutoShape(&s, kDrawModeNormal, proc);
    if (opened != 0 && s.transformEnded == 0) SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
    if (scaled) SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
    DRAWUTIL_EndMasterTransforms(&s, proc);
    if (flags != 0) SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
}

} // namespace

bool SHADOW_Casts(const DrawObject *object) {
    if ((object->shadowFlags & kShadowBooleanShadow) == 0) return false;
    if ((object->spFlags & (kSpBackground | kSpGroup)) != 0) return false;
    // An embossed or engraved shape is lit, not shadowed.
    return object->shadowType != kShadowEmbossOrEngrave;
}

void SHADOW_Draw(const DrawObject *object, FilterProc *proc) {
    if (!SHADOW_Casts(object)) return;
    if (object->shadowType == kShadowDouble) {
        // The second shadow lies behind the first, in the highlight colour, at its own offset
        // from the shape.
        DrawOneShadow(object, object->shadowHighlight, object->shadowSecondOffsetX, object->shadowSecondOffsetY,
                      proc);
    }
    DrawOneShadow(object, object->shadowColor, object->shadowOffsetX, object->shadowOffsetY, proc);
}
