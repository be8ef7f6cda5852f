// The stand-in host utility library: prompt texts by number, within the caller's capacity.
#include <gtest/gtest.h>

#include <string>

#include "kv_ut.h"

namespace {

// Checks UTGetWordString by reading each prompt into a buffer filled with a 0xAAAA marker, so a
// missing terminator or a write at index capacity shows up; capacity must stay below 300 because
// buffer[capacity] is read.
std::u16string Prompt(uint32_t number, uint32_t capacity = 256) {
    uint16_t buffer[300];
    for (uint16_t &unit : buffer) unit = 0xAAAA;
    const int32_t n = UTGetWordString(number, buffer, capacity, 0);
    std::u16string text(buffer, buffer + (n > 0 ? n : 0));
    if (capacity > 0) {
        EXPECT_EQ(buffer[n], 0) << number << ": zero-terminated";
    }
    EXPECT_EQ(buffer[capacity], 0xAAAA) << number << ": nothing written past the capacity";
    return text;
}

TEST(KvUt, PromptsByNumber) {
    EXPECT_EQ(Prompt(82737), u"Click to add title");
    EXPECT_EQ(Prompt(82738), u"Click to add subtitle");
    EXPECT_EQ(Prompt(82745), u"Click to add text");
    for (uint32_t number = 82737; number <= 82745; ++number) EXPECT_FALSE(Prompt(number).empty()) << number;
    EXPECT_EQ(Prompt(82736), u"");
    EXPECT_EQ(Prompt(82746), u"");
}

TEST(KvUt, ShortCapacitiesCutTheText) {
    // Capacity counts the terminating zero: 6 units hold the five letters and the zero, while 1
    // leaves room for the zero alone.
    EXPECT_EQ(Prompt(82737, 6), u"Click");
    EXPECT_EQ(Prompt(82737, 1), u"");
    EXPECT_EQ(Prompt(82737, 0), u"");
}

} // namespace
