// The picture object record of a shape's picture: its whole size from the anchor and the crop.
#include <gtest/gtest.h>

#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// Checks the picture record that EMBED_CreateObject derives from a DrawObject. The first test
// holds the anchor fixed and varies crops, fill kind and shape flags: the anchor is the visible
// part, and each axis is scaled up by the share its two crops leave. The second calls the function
// twice on one object, before and after a transparent colour is set, and checks how flag and
// colour follow.
TEST(PictureObject, SizeAndCropFollowTheAnchor) {
    const struct {
        const char *what;
        // A crop is a share of the whole side, 0x10000 being all of it: 0x4000 on the left leaves
        // 0.75, so 300 visible gives 300 / 0.75 = 400 whole and 100 cut off.
        int32_t crop[4]; // left, top, right, bottom, 16.16
        uint16_t fillKind;
        uint32_t spFlags;
        int32_t fullWidth, fullHeight, cropLeft, cropTop, visibleWidth, visibleHeight;
    } cases[] = {
        {"no crop", {0, 0, 0, 0}, kFillSolid, 0, 300, 200, 0, 0, 300, 200},
        {"a quarter cut off on the left", {0x4000, 0, 0, 0}, kFillSolid, 0, 400, 200, 100, 0, 300, 200},
        {"half cut off top and bottom", {0, 0x4000, 0, 0x4000}, kFillSolid, 0, 300, 400, 0, 100, 300, 200},
        // Crops that take the whole picture, or more, leave nothing to scale up from: that
        // axis is shown uncropped.
        {"crops of the whole width", {0x8000, 0, 0x8000, 0}, kFillSolid, 0, 300, 200, 0, 0, 300, 200},
        {"crops past the whole height", {0, 0xC000, 0, 0x8000}, kFillSolid, 0, 300, 200, 0, 0, 300, 200},
        {"a negative crop widens the frame's share", {-0x8000, 0, 0, 0}, kFillSolid, 0, 200, 200, -100, 0, 300, 200},
        {"texture: no size of its own", {0, 0, 0, 0}, kFillTexture, 0, 0, 0, 0, 0, 0, 0},
        {"background shape", {0x4000, 0, 0, 0}, kFillSolid, kSpBackground, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        DrawObject object{};
        object.anchor = Rect{10, 20, 310, 220};
        for (int i = 0; i < 4; ++i) object.crop[i] = c.crop[i];
        object.fillKind = c.fillKind;
        object.spFlags = c.spFlags;
        const PictureObject p = EMBED_CreateObject(&object, kPictureKindDib, nullptr);
        EXPECT_EQ(p.size, 160u) << c.what;
        EXPECT_EQ(p.format, kPictureFormatDib) << c.what;
        // Holds for the texture and background rows too, although their six sizes are all zero.
        EXPECT_EQ(p.hasData, 1u) << c.what;
        EXPECT_EQ(p.fullWidth, c.fullWidth) << c.what;
        EXPECT_EQ(p.fullHeight, c.fullHeight) << c.what;
        EXPECT_EQ(p.cropLeft, c.cropLeft) << c.what;
        EXPECT_EQ(p.cropTop, c.cropTop) << c.what;
        EXPECT_EQ(p.visibleWidth, c.visibleWidth) << c.what;
        EXPECT_EQ(p.visibleHeight, c.visibleHeight) << c.what;
    }
}

TEST(PictureObject, TransparentColourIsFlagged) {
    DrawObject object{};
    object.anchor = Rect{0, 0, 10, 10};
    EXPECT_EQ(EMBED_CreateObject(&object, 1130, nullptr).flags, 0u);
    // The colour counts as given through pictureTransparentSet, so both members are set together
    // before the second call.
    object.pictureTransparent = 0x00FF00;
    object.pictureTransparentSet = 1;
    const PictureObject p = EMBED_CreateObject(&object, 1130, nullptr);
    EXPECT_EQ(p.flags, kPictureTransparentGiven);
    EXPECT_EQ(p.transparentColour, 0x00FF00u);
    EXPECT_EQ(p.format, 0u);
}

} // namespace
