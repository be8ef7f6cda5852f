// The integer maths: table sine, cosine and square root, the EMU conversion and FRACTION.
#include <gtest/gtest.h>

#include "autoshape/autoshape.h"

namespace {

// Angles come in tenths of a degree and results are scaled by 10000. The angle is cut to a whole
// degree towards zero before the lookup: 19 reads as 1 degree and gives 174, and -15 reads as -1
// degree and gives -174, where rounding down would give -348.
TEST(Maths, TrigonometryWorksInWholeDegrees) {
    struct Case {
        int32_t angle;
        int32_t cosine;
        int32_t sine;
    };
    const Case cases[] = {
        {0, 10000, 0},      {900, 0, 10000},     {1800, -10000, 0}, {2700, 0, -10000},
        {3600, 10000, 0},   {-900, 0, -10000},   {20, 9993, 348},   {19, 9998, 174},
        {10, 9998, 174},    {-5, 10000, 0},      {5, 10000, 0},     {-15, 9998, -174},
        {1350, -7071, 7071}, {2250, -7071, -7071}, {3150, 7071, -7071}, {-36000, 10000, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MATH_cosval(c.angle), c.cosine) << "cos " << c.angle;
        EXPECT_EQ(MATH_sinval(c.angle), c.sine) << "sin " << c.angle;
    }
}

// Argument and root are both scaled by 10000, so 2500 (0.25) gives 5000 (0.5). The 2699 for 750 is
// midway between 2236 at 500 and 3162 at 1000; the exact root would be 2738.
TEST(Maths, SquareRootInterpolatesBetweenTableEntries) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0}, {2500, 5000}, {10000, 10000}, {750, 2699}, {500, 2236}, {9999, 9999},
    };
    for (auto [x, root] : cases) EXPECT_EQ(MATH_sqrt(x), root) << x;
    // Past the table's end the root is that of 10000, never a read beyond the table.
    EXPECT_EQ(MATH_sqrt(4000000000u), 10000);
}

// 914400 EMUs make 576 units. 3728270 * 576 still fits a signed 32-bit integer, while one EMU more
// wraps to -2147483200, which divides to -2348.
TEST(Maths, EmuConversionTruncatesAndWrapsIn32Bits) {
    const std::pair<int32_t, int32_t> cases[] = {
        {914400, 576},  {-12700, -8}, {1500, 0}, {12700, 8},
        // 3,728,271 EMUs and more wrap: the product is a 32-bit one.
        {3728270, 2348}, {3728271, -2348}, {2147483647, 0},
    };
    for (auto [emus, units] : cases) EXPECT_EQ(MATH_EMUsToLogicalUnits(emus), units) << emus;
}

// INT32_MIN has no positive counterpart in 32 bits, so it comes back unchanged and callers can
// still receive a negative value.
TEST(Maths, AbsoluteValue) {
    EXPECT_EQ(MATH_absval(-7), 7);
    EXPECT_EQ(MATH_absval(7), 7);
    EXPECT_EQ(MATH_absval(INT32_MIN), INT32_MIN);
}

FRACTION Frac(int32_t whole, uint32_t fraction, int16_t sign) { return FRACTION{whole, fraction, sign}; }

void ExpectFraction(FRACTION f, int32_t whole, uint32_t fraction, int16_t sign) {
    EXPECT_EQ(f.whole, whole);
    EXPECT_EQ(f.fraction, fraction);
    EXPECT_EQ(f.sign, sign);
}

// The value is sign * (whole + fraction / 65536). Converting -1.0 leaves whole at 0 with a
// fraction of 65536, so a fraction may equal the full unit; the second sum takes such an operand
// and carries it into whole. A zero sum has sign 1.
TEST(Maths, FractionsConvertSumAndScale) {
    ExpectFraction(FRACTION_Convert16Dot16ToScaleFraction(0x00018000), 1, 32768, 1);
    ExpectFraction(FRACTION_Convert16Dot16ToScaleFraction(static_cast<int32_t>(0xFFFF8000u)), 0,
                   32768, -1);
    ExpectFraction(FRACTION_Convert16Dot16ToScaleFraction(static_cast<int32_t>(0xFFFF0000u)), 0,
                   65536, -1);

    ExpectFraction(FRACTION_Sum(Frac(0, 49152, 1), Frac(0, 32768, 1)), 1, 16384, 1);
    ExpectFraction(FRACTION_Sum(Frac(0, 16384, -1), Frac(0, 65536, -1)), 1, 16384, -1);
    ExpectFraction(FRACTION_Sum(Frac(2, 0, 1), Frac(0, 32768, -1)), 1, 32768, 1);
    ExpectFraction(FRACTION_Sum(Frac(0, 32768, 1), Frac(0, 32768, -1)), 0, 0, 1);

    EXPECT_EQ(FRACTION_ScaleBy(Frac(0, 32768, 1), 1000), 500);
    EXPECT_EQ(FRACTION_ScaleBy(Frac(1, 32768, -1), 1000), -1500);
    // w is halved twice to 50000 and the divisor to 16384.
    EXPECT_EQ(FRACTION_ScaleBy(Frac(0, 32768, 1), 200000), 100000);
    // 65535 * 65535 just fits an unsigned 32-bit product, so nothing is halved here; one halving
    // would lose precision and give 65533.
    EXPECT_EQ(FRACTION_ScaleBy(Frac(0, 65535, 1), 65535), 65534);
}

} // namespace
