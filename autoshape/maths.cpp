// Integer maths shared by the geometry, shadow and picture code: table-driven square root,
// sine and cosine, the EMU conversion and the FRACTION fixed-point numbers. No floating point.
#include "autoshape/maths.h"
#include "filter/vsd_pp97.h"

namespace {

constexpr uint32_t kSqrtStep = 500;
constexpr uint32_t kSqrtMax = 10000;

} // namespace

int32_t MATH_absval(int32_t x) {
    // |INT32_MIN| does not fit; it comes back unchanged, as two's complement negation gives.
    return x < 0 ? static_cast<int32_t>(0u - static_cast<uint32_t>(x)) : x;
}

int32_t MATH_sqrt(uint32_t x) {
    // The table ends at 10000: larger arguments are read as 10000 rather than past its end.
    if (x > kSqrtMax) x = kSqrtMax;
    const uint32_t *table = Pp97Init.squareRootTable;
    uint32_t q = x / kSqrtStep;
    uint32_t r = x % kSqrtStep;
    if (r == 0) return static_cast<int32_t>(table[q]);
    uint32_t low = table[q];
    uint32_t high = table[q + 1];
    return static_cast<int32_t>(low + (r * (high - low)) / kSqrtStep);
}

namespace {

// Whole degrees 0..359 of an angle in tenths, the tenths dropped.
int32_t WholeDegrees(int32_t angle) {
    int32_t d = angle / 10;
    d %= 360;
    if (d < 0) d += 360;
    return d;
}

} // namespace

int32_t MATH_cosval(int32_t angle) {
    const int16_t *t = Pp97Init.cosineTable;
    int32_t d = WholeDegrees(angle);
    if (d <= 90) return t[d];
    if (d <= 180) return -t[180 - d];
    if (d <= 270) return -t[d - 180];
    return t[360 - d];
}

int32_t MATH_sinval(int32_t angle) {
    const int16_t *t = Pp97Init.cosineTable;
    int32_t d = WholeDegrees(angle);
    if (d <= 90) return t[90 - d];
    if (d <= 180) return t[d - 90];
    if (d <= 270) return -t[270 - d];
    return -t[d - 270];
}

int32_t MATH_EMUsToLogicalUnits(int32_t emus) {
    // The product is a 32-bit one and wraps beyond about 4.08 inches; stored files rely on it.
    auto product = static_cast<int32_t>(static_cast<uint32_t>(emus) * 576u);
    return product / 914400;
}

FRACTION FRACTION_Convert16Dot16ToScaleFraction(int32_t value) {
    FRACTION f{};
    auto bits = static_cast<uint32_t>(value);
    f.fraction = bits & 0xFFFFu;
    f.whole = static_cast<int16_t>(static_cast<uint16_t>(bits >> 16));
    f.sign = 1;
    if (f.whole < 0) {
        f.whole = -f.whole - 1;
        f.fraction = 65536u - f.fraction;
        f.sign = -1;
    }
    return f;
}

FRACTION FRACTION_Sum(FRACTION a, FRACTION b) {
    int64_t t = a.sign * static_cast<int64_t>(a.fraction) + b.sign * static_cast<int64_t>(b.fraction);
    int64_t w = a.sign * static_cast<int64_t>(a.whole) + b.sign * static_cast<int64_t>(b.whole);
    int64_t s = 65536 * w + t;
    int64_t magnitude = s < 0 ? -s : s;
    FRACTION r{};
    r.whole = static_cast<int32_t>(magnitude / 65536);
    r.fraction = static_cast<uint32_t>(magnitude % 65536);
    r.sign = s < 0 ? -1 : 1;
    return r;
}

int32_t FRACTION_ScaleBy(FRACTION f, int32_t v) {
    auto value = static_cast<uint32_t>(v);
    uint32_t divisor = 65536;
    uint32_t w = value;
    // Halve until w * fraction fits in 32 unsigned bits.
    while (w > 65535u) {
        w /= 2;
        divisor /= 2;
    }
    uint32_t part = (w * f.fraction) / divisor;
    uint32_t result = value * static_cast<uint32_t>(f.whole) + part;
    if (f.sign < 0) result = 0u - result;
    return static_cast<int32_t>(result);
}
