// The transforms around a shape: its own rotation and flips, the groups that enclose it, and
// the rectangle exchange of shapes turned on their side.
#include "tests/render/drawing_log.h"

namespace {

using drawtest::DrawingTest;
using drawtest::Lines;

std::string R(Rect r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(RotatedBoundingRect, ExchangesWidthAndHeightAboutTheCentre) {
    struct Case {
        Rect in;
        const char *out;
    } cases[] = {
        {{100, 100, 300, 150}, "175,25,225,225"},
        {{0, 0, 10, 1}, "5,-5,6,5"},  // a height of 1 keeps a width of 1
        {{0, 0, 1, 10}, "-5,5,5,6"},  // and a width of 1 a height of 1
        {{-5, -5, 5, 5}, "-5,-5,5,5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(R(DRAWUTIL_AdjustRotatedBoundingRect(nullptr, c.in, nullptr)), c.out) << R(c.in);
}

class ShapeTransform : public DrawingTest {};

TEST_F(ShapeTransform, RotationAndFlipsGiveTheirItems) {
    // Each record: the header (size, bounds, count), then 10 words per item.
    struct Case {
        const char *name;
        Rect rect;
        int16_t rotation;
        int32_t extra;
        uint32_t flips;
        uint32_t forText;
        uint8_t transformed; // a rotation item was made
        const char *record;  // empty: no record
    } cases[] = {
        {"unrotated", {0, 0, 100, 100}, 0, 0, 0, 0, 0, ""},
        {"90 degrees", {175, 25, 225, 225}, 2700, 0, 0, 0, 1,
         "38:782 24,-200,-200,5960,4520,1,2,200,125,0,0,0,0,0,0,2700"},
        {"both flips", {0, 0, 100, 50}, 0, 0, kSpFlipH | kSpFlipV, 0, 0,
         "38:782 24,-100,-100,5860,4420,2,32,50,25,0,0,0,-65535,0,0,0,16,50,25,0,0,-65535,0,0,0,0"},
        {"rotated and flipped", {0, 0, 100, 50}, 300, 0, kSpFlipH, 0, 1,
         "38:782 24,-100,-100,5860,4420,2,2,50,25,0,0,0,0,0,0,300,16,50,25,0,0,-65535,0,0,0,0"},
        {"text flipped vertically", {0, 0, 100, 50}, 0, 0, kSpFlipV, 1, 1,
         "38:782 24,-100,-100,5860,4420,1,2,50,25,0,0,0,0,0,0,1800"},
        {"text flipped horizontally", {0, 0, 100, 50}, 300, 0, kSpFlipH, 1, 1,
         "38:782 24,-100,-100,5860,4420,1,2,50,25,0,0,0,0,0,0,-300"},
        {"text with its own rotation", {0, 0, 100, 50}, 3000, 900, 0, 1, 1,
         "38:782 24,-100,-100,5860,4420,1,2,50,25,0,0,0,0,0,0,300"},
    };
    for (const Case &c : cases) {
        lines.clear();
        DrawObject &o = Shape(1, c.rect);
        o.spFlags = c.flips;
        const uint32_t opened = DRAWUTIL_RotateAndFlip(&o, c.rect, c.rotation, c.extra, c.forText, proc);
        const std::string expected = c.record;
        EXPECT_EQ(opened, expected.empty() ? 0u : 1u) << c.name;
        EXPECT_EQ(lines, expected.empty() ? Lines{} : Lines{expected}) << c.name;
        // Only a rotation item marks the shape as transformed.
        EXPECT_EQ(o.transformed, c.transformed) << c.name;
    }
}

class GroupTransform : public DrawingTest {};

TEST_F(GroupTransform, PlacementItemMapsChildSpaceOntoAnchor) {
    struct Case {
        const char *name;
        Rect child, anchor;
        int16_t rotation;
        uint16_t flipH, flipV;
        const char *items; // item words after the header, "" for none
    } cases[] = {
        {"scaled and moved", {0, 0, 1000, 1000}, {100, 100, 600, 600}, 0, 0, 0,
         "60,0,0,100,100,32769000,32769000,0,0,0"},
        {"same space", {10, 10, 20, 20}, {10, 10, 20, 20}, 0, 0, 0, ""},
        {"moved only", {0, 0, 100, 100}, {50, 0, 150, 100}, 0, 0, 0, "4,0,0,50,0,0,0,0,0,0"},
        // 45 degrees keeps the child space for the placement; 90 degrees exchanges it first.
        {"45 degrees", {0, 0, 200, 100}, {0, 0, 200, 100}, 3150, 0, 0,
         "2,100,50,0,0,0,0,0,0,3150,0,0,0,0,0,0,0,0,0,0"},
        {"90 degrees", {0, 0, 200, 100}, {0, 0, 200, 100}, 2700, 0, 0,
         "2,100,50,0,0,0,0,0,0,2700,60,50,-50,-50,50,13107300,6553800,0,0,0"},
        {"flipped", {0, 0, 100, 100}, {0, 0, 100, 100}, 0, 0x40, 0x80,
         "32,50,50,0,0,0,-65535,0,0,0,16,50,50,0,0,-65535,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
    };
    for (const Case &c : cases) {
        lines.clear();
        GroupEntry e{};
        e.childRect = c.child;
        e.anchorRect = c.anchor;
        e.rotation = c.rotation;
        e.flipH = c.flipH;
        e.flipV = c.flipV;
        const DzTransform t = DRAWUTIL_SetGroupTransform(&Shape(1, {0, 0, 1, 1}), e, proc);
        std::string items;
        const auto *w = reinterpret_cast<const int32_t *>(t.items);
        for (uint32_t i = 0; i < t.header.count * 10; ++i) {
            if (i != 0) items += ',';
            items += std::to_string(w[i]);
        }
        EXPECT_EQ(items, c.items) << c.name;
        EXPECT_EQ(t.header.size, 24u);
        EXPECT_EQ(t.header.bounds.right, 5760) << c.name;
        EXPECT_TRUE(lines.empty()) << c.name; // building a group transform emits nothing
    }
    // The placement of 500/1000 is the ratio 0x01F403E8.
    GroupEntry e{};
    e.childRect = {0, 0, 1000, 1000};
    e.anchorRect = {100, 100, 600, 600};
    EXPECT_EQ(DRAWUTIL_SetGroupTransform(&object, e, proc).items[0].scaleX, 0x01F403E8u);
}

TEST_F(GroupTransform, SpaceTooLargeForARatioIsReportedAndReduced) {
    // Sizes that do not fit the item's 16-bit terms are reported (from 0x10000 on), and the
    // ratio is stored as the nearest one whose terms fit, so the shapes stay in the group's box.
    const struct {
        int32_t childWidth, anchorWidth;
        bool reported;
        uint32_t scaleX;
    } cases[] = {
        {70000, 700, true, (655u << 16) | 65535u},   // 0.01: the child space in EMUs
        {62233, 2640, false, (2640u << 16) | 62233u}, // fits as it stands
        {100, 40000, false, (32400u << 16) | 81u},    // 400: a numerator past 0x7FFF
        {10, 70000, true, (28000u << 16) | 4u},       // 7000, reduced
        {1, 70000, true, (32767u << 16) | 1u},        // beyond what any ratio holds: the largest
    };
    for (const auto &c : cases) {
        lines.clear();
        GroupEntry e{};
        e.childRect = {0, 0, c.childWidth, 100};
        e.anchorRect = {0, 0, c.anchorWidth, 100};
        const DzTransform t = DRAWUTIL_SetGroupTransform(&Shape(1, {0, 0, 1, 1}), e, proc);
        EXPECT_EQ(lines, c.reported ? Lines{"20:9"} : Lines{}) << c.childWidth << " " << c.anchorWidth;
        EXPECT_EQ(t.items[0].scaleX, c.scaleX) << c.childWidth << " " << c.anchorWidth;
    }
}

TEST_F(GroupTransform, BeginAndEndOnlyForTheGroupsAroundTheShape) {
    PushGroup({0, 0, 1000, 1000}, {100, 100, 600, 600}, 100, 900);      // encloses, scales
    PushGroup({0, 0, 100, 100}, {0, 0, 100, 100}, 200, 800);            // encloses, no items
    PushGroup({0, 0, 100, 100}, {10, 0, 110, 100}, 300, 400);           // ended before the shape
    PushGroup({0, 0, 100, 100}, {0, 20, 100, 120}, 500, 700);           // encloses, moves
    DrawObject &o = Shape(1, {0, 0, 10, 10}, 600);
    DRAWUTIL_BeginMasterTransforms(&o, proc);
    DRAWUTIL_EndMasterTransforms(&o, proc);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 31), "38:782 24,0,0,5760,4320,1,60,0,");
    EXPECT_EQ(lines[1].substr(0, 31), "38:782 24,0,0,5760,4320,1,8,0,0");
    EXPECT_EQ(lines[2], "38:783");
    EXPECT_EQ(lines[3], "38:783");
}

TEST_F(GroupTransform, MasterShapesUseTheirMastersStack) {
    FilterState &st = proc->state;
    st.presentation.masters[kMasterTitle].id = 0x80000002u;
    st.save.pageMasterId = 0x80000002u;
    GroupEntry &e = st.shapes.masterGroupStacks[kMasterTitle].entries[0];
    e.childRect = {0, 0, 100, 100};
    e.anchorRect = {0, 50, 100, 150};
    e.startOffset = 0;
    e.endOffset = 5000;
    e.valid = 1;
    st.shapes.masterGroupStacks[kMasterTitle].count = 1;
    PushGroup({0, 0, 100, 100}, {7, 0, 107, 100}, 0, 5000); // the page's: not used
    DrawObject &o = Shape(1, {0, 0, 10, 10}, 1000);
    o.ownerId = 0x80000002u;
    DRAWUTIL_BeginMasterTransforms(&o, proc);
    EXPECT_EQ(st.save.activeGroupStack, static_cast<uint32_t>(static_cast<uint32_t>(kGroupStackMaster) + kMasterTitle));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 31), "38:782 24,0,0,5760,4320,1,8,0,0");
}

} // namespace
