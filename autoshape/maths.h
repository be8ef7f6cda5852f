// Fixed-point maths: table-driven square root, sine and cosine, the EMU conversion and the
// FRACTION numbers. No floating point.
#pragma once

#include <cstdint>

// A sign-and-magnitude number sign * (whole + fraction / 65536). fraction is 0..65536; 65536
// occurs only in a value made from a negative 16.16 number whose low half is zero.
struct FRACTION {
    int32_t whole;
    uint32_t fraction;
    int16_t sign; // +1 or -1
};

int32_t MATH_absval(int32_t x);
// a - b and a + b as 32-bit values that wrap, for coordinates the file gives.
inline int32_t MATH_WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t MATH_WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
// Square root of x / 10000 (x in 0..10000), in 1/10000, interpolated from a 21-entry table.
int32_t MATH_sqrt(uint32_t x);
// Cosine and sine of an angle in tenths of a degree, times 10000; the tenths are dropped.
int32_t MATH_cosval(int32_t angle);
int32_t MATH_sinval(int32_t angle);
// EMUs to master units (576 to the inch); the product wraps in 32 bits as stored files expect.
int32_t MATH_EMUsToLogicalUnits(int32_t emus);

FRACTION FRACTION_Convert16Dot16ToScaleFraction(int32_t value);
FRACTION FRACTION_Sum(FRACTION a, FRACTION b);
// v * f, truncated; the fractional part is applied with up to 16 significant bits of v.
int32_t FRACTION_ScaleBy(FRACTION f, int32_t v);
