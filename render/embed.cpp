// Pictures: the picture object record a shape's picture is handed to the host with, and the
// entries of the document's picture store.
#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// The whole size of a picture of which the two crop fractions (16.16) of one axis are cut off
// and the rest fills `visible` master units. Nothing is left when the crops take it all; the
// picture is then shown whole.
int32_t FullSize(int32_t visible, int32_t cropA, int32_t cropB) {
    const int64_t cropped = static_cast<int64_t>(cropA) + cropB;
    if (cropped == 0) return visible;
    const int64_t rest = 0x10000 - cropped;
    if (rest == 0) return visible;
    const int64_t full = static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(visible)) << 16) / rest;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(full)));
}

int32_t Cropped(int32_t crop, int32_t full) {
    return FRACTION_ScaleBy(FRACTION_Convert16Dot16ToScaleFraction(crop), full);
}

} // namespace

PictureObject EMBED_CreateObject(DrawObject *object, uint32_t kind, FilterProc * /*proc*/) {
    PictureObject record{};
    record.size = sizeof(PictureObject);
    record.hasData = 1;
    record.version = 8;
    if (object->pictureTransparentSet != 0) {
        record.flags |= kPictureTransparentGiven;
        record.transparentColour = object->pictureTransparent;
    }
    int32_t fullWidth = 0, fullHeight = 0;
    if ((object->spFlags & kSpBackground) == 0) {
        // crop holds left, top, right, bottom.
        const int32_t width = static_cast<int32_t>(static_cast<uint32_t>(object->anchor.right) -
                                                   static_cast<uint32_t>(object->anchor.left));
        const int32_t height = static_cast<int32_t>(static_cast<uint32_t>(object->anchor.bottom) -
                                                    static_cast<uint32_t>(object->anchor.top));
        fullWidth = FullSize(width, object->crop[0], object->crop[2]);
        fullHeight = FullSize(height, object->crop[1], object->crop[3]);
        record.cropLeft = Cropped(object->crop[0], fullWidth);
        record.cropTop = Cropped(object->crop[1], fullHeight);
        record.cropRight = Cropped(object->crop[2], fullWidth);
        record.cropBottom = Cropped(object->crop[3], fullHeight);
    }
    if (object->fillKind != kFillTexture) {
        record.fullWidth = fullWidth;
        record.fullHeight = fullHeight;
    }
    record.format = kind == kPictureKindDib ? kPictureFormatDib : 0;
    record.visibleHeight = static_cast<int32_t>(static_cast<uint32_t>(record.fullHeight) -
                                                static_cast<uint32_t>(record.cropTop) -
                                                static_cast<uint32_t>(record.cropBottom));
    record.visibleWidth = static_cast<int32_t>(static_cast<uint32_t>(record.fullWidth) -
                                               static_cast<uint32_t>(record.cropLeft) -
                                               static_cast<uint32_t>(record.cropRight));
    return record;
}

// The picture store is not read yet: no shape's picture has an entry.
const PicEntry *EMBED_PictureEntry(uint32_t /*number*/, FilterProc * /*proc*/) { return nullptr; }
