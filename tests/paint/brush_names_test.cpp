// The built-in fill names and pattern bitmaps of the brushes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter/vsd_pp97.h"
#include "paint/paint.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A name as the property reader holds it, optionally with its NUL.
struct Name {
    // The vector owns the characters and string.text points into it, so a Name has to outlive each
    // use of its string, and a copy of a Name would still point at the original's characters.
    std::vector<uint16_t> units;
    STRING string{};
    explicit Name(const std::string &text, bool terminated = false) {
        for (char ch : text) units.push_back(static_cast<uint8_t>(ch));
        // The NUL is counted in the length: "Oak" gives a length of 3 without it and 4 with it.
        if (terminated) units.push_back(0);
        string.text = units.empty() ? nullptr : units.data();
        string.length = static_cast<uint32_t>(units.size());
    }
};

// The position in the array is the index BRUSHUTIL_FindPattern must return, while the number
// beside the name is the pattern it must store in fillBlip. "Solid diamond" returns 0 but stores
// 19, so reordering the rows breaks the test.
TEST(BrushNames, EveryPatternNameSelectsItsPattern) {
    const struct {
        const char *name;
        uint32_t pattern;
    } patterns[] = {
        {"Solid diamond", 19}, {"5%", 12}, {"20%", 3}, {"25%", 5}, {"50%", 7}, {"80%", 4},
        {"Dotted diamond", 18}, {"75%", 6}, {"70%", 8}, {"Dashed downward diagonal", 14},
        {"Dashed upward diagonal", 13}, {"Dashed vertical", 15}, {"Dashed horizontal", 16},
        {"Large confetti", 9}, {"Horizontal brick", 11}, {"Large checker board", 21},
        {"Small confetti", 10}, {"Dark downward diagonal", 43}, {"Zig zag", 17},
        {"Small checker board", 22}, {"Outlined diamond", 24}, {"Large grid", 25},
        {"Small grid", 26}, {"Sphere", 27}, {"Trellis", 28}, {"Shingle", 29}, {"Dotted grid", 30},
        {"Divot", 31}, {"Plaid", 32}, {"Weave", 33}, {"Diagonal brick", 34}, {"Wave", 35},
        {"10%", 36}, {"30%", 37}, {"40%", 38}, {"60%", 39}, {"90%", 40},
        {"Light downward diagonal", 41}, {"Light upward diagonal", 42}, {"Dark upward diagonal", 44},
        {"Wide downward diagonal", 45}, {"Wide upward diagonal", 46}, {"Light vertical", 47},
        {"Light horizontal", 48}, {"Narrow vertical", 49}, {"Narrow horizontal", 50},
        {"Dark vertical", 51}, {"Dark horizontal", 52},
    };
    ASSERT_EQ(std::size(patterns), 48u);
    for (uint32_t i = 0; i < 48; ++i) {
        SCOPED_TRACE(patterns[i].name);
        Name name(patterns[i].name, true);
        DrawObject object{};
        EXPECT_EQ(BRUSHUTIL_FindPattern(&object, name.string, nullptr), i);
        EXPECT_EQ(object.fillKind, 4);
        EXPECT_EQ(object.fillBlip, patterns[i].pattern);
        // A result of 24, one past the last texture index, means no texture has the name. This
        // lookup comes last because a hit would overwrite the fillKind checked above.
        EXPECT_EQ(BRUSHUTIL_FindTexture(&object, name.string), 24u);
    }
}

TEST(BrushNames, EveryTextureNameIsFound) {
    const char *textures[] = {"Newsprint", "Recycled paper", "Parchment", "Stationary", "Green marble",
                              "White marble", "Brown marble", "Granite", "Blue tissue paper",
                              "Pink tissue paper", "Purple mesh", "Bouquet", "Papyrus", "Canvas", "Denim",
                              "Woven mat", "Water droplets", "Paper bag", "Fish fossil", "Sand", "Cork",
                              "Walnut", "Oak", "Medium wood"};
    for (uint32_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(textures[i]);
        Name name(textures[i], true);
        DrawObject object{};
        EXPECT_EQ(BRUSHUTIL_FindTexture(&object, name.string), i);
        EXPECT_EQ(object.fillKind, 8);
    }
}

// A name without its NUL matches the first table entry it begins. "W" stops at "Weave", index 29,
// before "Wave" at 31, and at "White marble", index 5, before "Walnut" at 21. Case counts, and a
// name longer than the entry does not match.
TEST(BrushNames, PrefixesCaseAndEmptyNames) {
    const struct {
        std::string name;
        bool terminated;
        uint32_t pattern; // 48: none
        uint32_t texture; // 24: none
    } cases[] = {
        {"Dark", false, 17, 24},         // the first pattern name it begins
        {"Dark", true, 48, 24},          // with its NUL: no table name
        {"W", false, 29, 5},             // "Weave"; "White marble"
        {"dark horizontal", true, 48, 24},
        {"Dark horizontal!", false, 48, 24},
        {"Oak", true, 48, 22},
        {"", false, 48, 24},
        {"", true, 48, 24},              // a lone NUL is no name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Name name(c.name, c.terminated);
        DrawObject object{};
        // The kind 1 is neither the 4 of a pattern nor the 8 of a texture, so a failed lookup that
        // still wrote a kind would show below.
        object.fillKind = 1;
        EXPECT_EQ(BRUSHUTIL_FindPattern(&object, name.string, nullptr), c.pattern);
        EXPECT_EQ(BRUSHUTIL_FindTexture(&object, name.string), c.texture);
        if (c.pattern == 48 && c.texture == 24) {
            EXPECT_EQ(object.fillKind, 1);
        }
    }
}

// The names tested above select patterns between 3 and 52. Entries 0 to 2 are blank, and entry 53
// repeats the half-filled rows of pattern 7, which is "50%".
TEST(BrushNames, PatternBitmapsInTheConstantBlock) {
    const auto &bitmaps = Pp97Init.brushTables.patternBitmaps;
    const uint8_t half[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    EXPECT_EQ(std::memcmp(bitmaps[7], half, 8), 0);
    EXPECT_EQ(std::memcmp(bitmaps[53], half, 8), 0);
    const uint8_t sphere[8] = {0x77, 0x89, 0x8F, 0x8F, 0x77, 0x98, 0xF8, 0xF8};
    EXPECT_EQ(std::memcmp(bitmaps[27], sphere, 8), 0);
    for (int i = 0; i < 3; ++i)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(bitmaps[i][r], 0) << i;
    EXPECT_EQ(Pp97Init.brushZeroFill[0], 0);
    EXPECT_EQ(Pp97Init.brushZeroFill[1], 0);
}

} // namespace
