// Brushes: the fill of a shape as the background mode and brush records, with the pattern
// bitmaps, colours and texture pictures the brush refers to.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "filter/vsd_pp97.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

constexpr uint32_t kPatternBitmapKind = 1;
constexpr uint32_t kNoPictureData = 0xFFFFFFFFu; // data id of a texture without its picture

// EMUs per master unit, as texture tiles are sized from the fill rectangle (in EMUs).
constexpr int64_t kEmusPerTileUnit = 1588;

uint32_t OwnerFlag(const DrawObject *object) { return object->ownerId >> 31; }

uint32_t CreateTextureObject(DrawObject *object, uint32_t blipIndex, const DzTextureTiling &tiling,
                             uint32_t flags, FilterProc *proc);

int32_t Extent(int32_t low, int32_t high) {
    return static_cast<int32_t>(static_cast<uint32_t>(high) - static_cast<uint32_t>(low));
}

// Registers a pattern bitmap with the host; the handle stays 0 if the host gives none.
uint32_t RegisterPattern(uint32_t pattern, FilterProc *proc) {
    const DzPatternBitmap bitmap = BRUSHUTIL_PatternBitmap(pattern);
    uint32_t handle = 0;
    SoPatternBrushCreate(kPatternBitmapKind, sizeof bitmap, 1, &bitmap, &handle, proc);
    return handle;
}

// The record a fill with the slide background is drawn from: the page's background with the
// shape's own geometry.
DrawObject BackgroundSource(const DrawObject *object, FilterProc *proc) {
    DrawObject source = proc->state.render.effectiveBackground;
    source.shapeType = object->shapeType;
    source.anchor = object->anchor;
    return source;
}

} // namespace

DzPatternBitmap BRUSHUTIL_PatternBitmap(uint32_t pattern) {
    DzPatternBitmap bitmap{};
    bitmap.kind = kPatternBitmapKind;
    bitmap.width = 8;
    bitmap.height = 8;
    bitmap.bytesPerRow = 2;
    bitmap.planes = 1;
    bitmap.bitsPerPixel = 1;
    // Pattern numbers come from the file; one beyond the table draws the empty pattern 0.
    const uint8_t *rows = Pp97Init.brushTables.patternBitmaps[pattern < kPatternCount ? pattern : 0];
    for (uint32_t r = 0; r < 8; ++r) {
        bitmap.rows[r][0] = 0;
        bitmap.rows[r][1] = static_cast<uint8_t>(rows[r] ^ 0xFF);
    }
    return bitmap;
}

DzBrush BRUSH_CreateSolidBrush(const DrawObject *object, uint32_t shadeMode, FilterProc *proc) {
    DzBrush brush{};
    brush.style = kBrushSolid;
    brush.colour = COLOR_EscherColorTranslate(object->fillColor, OwnerFlag(object), proc);
    // The lighter and darker faces of three-dimensional shapes.
    switch (shadeMode) {
    case 1: brush.colour = COLOR_ColorShade(brush.colour, -150); break;
    case 2: case 5: brush.colour = COLOR_ColorShade(brush.colour, 150); break;
    case 3: brush.colour = COLOR_ColorShade(brush.colour, -205); break;
    case 4: brush.colour = COLOR_ColorShade(brush.colour, 205); break;
    case kShadeBackBand: brush.colour = COLOR_ColorShade(brush.colour, kShadeBackBandFactor); break;
    default: break;
    }
    return brush;
}

DzBrush BRUSH_CreateSolidWhiteBrush(const DrawObject * /*object*/, FilterProc * /*proc*/) {
    return DzBrush{kBrushSolid, 0xFFFFFF, 0};
}

DzBrush BRUSH_CreateHollowBrush(FilterProc * /*proc*/) { return DzBrush{kBrushHollow, 0, 0}; }

DzBrush BRUSH_CreatePatternBrush(DrawObject *object, FilterProc *proc) {
    BRUSHUTIL_SetColors(object, proc);
    if (object->fillBlipIsPicture != 0 && object->fillBlip != 0 &&
        EMBED_PictureEntry(object->fillBlip, proc) != nullptr) {
        // The pattern is a picture of the store: the host draws its pixels in the two colours.
        DzTextureTiling tiling{};
        tiling.mode = kTilingStretch;
        return DzBrush{kBrushPicture, 0,
                       CreateTextureObject(object, object->fillBlip, tiling, kPicturePattern, proc)};
    }
    const uint32_t handle = RegisterPattern(object->fillBlip, proc);
    return DzBrush{kBrushPattern, COLOR_EscherColorTranslate(object->fillColor, OwnerFlag(object), proc),
                   handle};
}

DzBrush BRUSH_CreateSemiTransparentBrush(DrawObject *object, FilterProc *proc) {
    const uint32_t handle = RegisterPattern(kHalfTonePattern, proc);
    uint32_t colour = 0;
    if (object->semiTransparentPass != 0) {
        // The masking pass: the half-tone's holes white, its dots black.
        SoVectorSettingWord(DZ_VS_BACKGROUND_COLOUR, 0xFFFFFF, proc);
        SoVectorSettingWord(DZ_VS_FOREGROUND_COLOUR, 0, proc);
    } else {
        colour = COLOR_EscherColorTranslate(object->fillColor, OwnerFlag(object), proc);
        SoVectorSettingWord(DZ_VS_BACKGROUND_COLOUR, 0, proc);
        SoVectorSettingWord(DZ_VS_FOREGROUND_COLOUR, colour, proc);
    }
    return DzBrush{kBrushPattern, colour, handle};
}

DzBrush BRUSH_CreateTextureBrush(DrawObject *object, FilterProc *proc) {
    DzTextureTiling tiling{};
    // A named texture, and a background, are stretched; a picture texture is tiled at the size
    // of the fill rectangle.
    if ((object->spFlags & kSpBackground) != 0 && object->fillNameIsTexture == 0) {
        tiling.mode = kTilingStretch;
    } else if ((object->propsSet & kFillRectGiven) != 0 && object->fillNameIsTexture == 0) {
        tiling.mode = kTilingSized;
        const int64_t width = (static_cast<int64_t>(object->fillRect.right) - object->fillRect.left) /
                              kEmusPerTileUnit;
        const int64_t height = (static_cast<int64_t>(object->fillRect.bottom) - object->fillRect.top) /
                               kEmusPerTileUnit;
        tiling.width = width != 0 ? static_cast<int32_t>(width) : Extent(object->anchor.left, object->anchor.right);
        tiling.height = height != 0 ? static_cast<int32_t>(height) : Extent(object->anchor.top, object->anchor.bottom);
    } else {
        tiling.mode = kTilingStretch;
    }
    return DzBrush{kBrushPicture, 0, BRUSHUTIL_CreateTexture(object, object->fillBlip, tiling, proc)};
}

DzBrush BRUSH_CreatePictureBrush(DrawObject *object, FilterProc *proc) {
    DzTextureTiling tiling{};
    tiling.mode = kTilingSized;
    tiling.width = Extent(object->anchor.left, object->anchor.right);
    tiling.height = Extent(object->anchor.top, object->anchor.bottom);
    return DzBrush{kBrushPicture, 0, BRUSHUTIL_CreateTexture(object, object->fillBlip, tiling, proc)};
}

uint32_t BRUSHUTIL_CreateTexture(DrawObject *object, uint32_t blipIndex, const DzTextureTiling &tiling,
                                 FilterProc *proc) {
    return CreateTextureObject(object, blipIndex, tiling, 0, proc);
}

namespace {

// The picture object of a texture, picture or pattern fill, its flags added to the record's.
uint32_t CreateTextureObject(DrawObject *object, uint32_t blipIndex, const DzTextureTiling &tiling,
                             uint32_t flags, FilterProc *proc) {
    FilterState &st = proc->state;
    const PicEntry *entry = nullptr;
    if (blipIndex != 0) {
        // A blip index beyond the picture store names no entry.
        entry = EMBED_PictureEntry(blipIndex, proc);
    } else if (st.storage.streams[kStreamPictures].reader != nullptr) {
        // No index: the picture that the Pictures stream starts with.
        StreamSlot *pictures = &st.storage.streams[kStreamPictures];
        IOLocalSeek(pictures->reader, 0, 0);
        const RecordHeader first = IOGetNextHeader(pictures);
        const uint32_t kind = first.instance & ~1u;
        const uint32_t start = IOHeaderOffset(&first);
        for (uint32_t n = 1;; ++n) {
            const PicEntry *candidate = EMBED_PictureEntry(n, proc);
            if (candidate == nullptr) break;
            if (candidate->kind == kind && candidate->offset == start) {
                entry = candidate;
                break;
            }
        }
    }
    PicEntry missing{};
    missing.dataHandle = kNoPictureData;
    if (entry == nullptr) entry = &missing;

    PictureObject record = EMBED_CreateObject(object, entry->kind, proc);
    record.flags |= kPictureOfBrush | flags;
    if (entry->dataHandle == kNoPictureData) record.hasData = 0;
    const uint32_t objectId = ++st.save.pictureObjectCounter;
    SoTagOpen(DZ_TAG_TEXTURE, static_cast<int32_t>(objectId), nullptr, proc);
    SoVectorSettingOf(DZ_VS_TEXTURE_TILING, tiling, proc);
    record.dataHandle = entry->dataHandle;
    record.dataIndex = -1;
    SoPicture(&record, proc);
    SoTagClose(DZ_TAG_TEXTURE, static_cast<int32_t>(objectId), proc);
    return objectId;
}

} // namespace

void BRUSH_Create(DrawObject *object, uint32_t shadeMode, uint32_t /*drawingMode*/, FilterProc *proc) {
    if (object->hasWordArt != 0) {
        SoVectorSettingWord(DZ_VS_BACKGROUND_MODE, kBackgroundTransparent, proc);
        SoVectorSettingOf(DZ_VS_BRUSH, BRUSH_CreateHollowBrush(proc), proc);
        return;
    }
    const uint16_t kind = object->fillKind;
    const bool transparent = kind == kFillHollow || kind == kFillSlideBackground || kind == kFillSemiTransparent;
    object->hasFill = kind == kFillHollow ? 0 : 1;
    SoVectorSettingWord(DZ_VS_BACKGROUND_MODE, transparent ? kBackgroundTransparent : kBackgroundOpaque, proc);

    DzBrush brush{};
    if (shadeMode != 0) {
        if (kind == kFillHollow) brush = BRUSH_CreateHollowBrush(proc);
        else if (kind == kFillSemiTransparent) brush = BRUSH_CreateSemiTransparentBrush(object, proc);
        else brush = BRUSH_CreateSolidBrush(object, shadeMode, proc);
    } else {
        DrawObject background;
        DrawObject *source = object;
        if (kind == kFillSlideBackground) {
            background = BackgroundSource(object, proc);
            source = &background;
        }
        switch (source->fillKind) {
        case kFillNone: brush = BRUSH_CreateSolidWhiteBrush(source, proc); break;
        case kFillHollow: brush = BRUSH_CreateHollowBrush(proc); break;
        case kFillPattern: brush = BRUSH_CreatePatternBrush(source, proc); break;
        case kFillTexture: brush = BRUSH_CreateTextureBrush(source, proc); break;
        case kFillPicture: brush = BRUSH_CreatePictureBrush(source, proc); break;
        case kFillGradient: brush = BRUSH_CreateGradientBrush(source, proc); break;
        case kFillSlideBackground: break; // a background that is itself the background: no brush
        case kFillSemiTransparent: brush = BRUSH_CreateSemiTransparentBrush(source, proc); break;
        default: brush = BRUSH_CreateSolidBrush(source, 0, proc); break;
        }
    }
    SoVectorSettingOf(DZ_VS_BRUSH, brush, proc);
}
