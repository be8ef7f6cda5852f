// The formulas that turn a coordinate or angle term of a shape definition into a position for
// the shape's anchor and adjust values. Products are exact (128-bit: a term multiplies up to
// three 32-bit values from the file, more than 64 bits hold), divisions truncate toward zero
// and are evaluated where written; results are taken as 32-bit values.
#include "autoshape/autoshape.h"
#include "shapes/shapes.h"

namespace {

using Wide = __int128;

constexpr Wide kFull = 21600;
constexpr Wide kBentArrowShaftMax = 6079;
constexpr int32_t kOutsideMargin = 54;

// Adjust number k (1..10) of the object, when the file gave it.
bool AdjustGiven(const DrawObject *object, int32_t k, Wide *value) {
    if (k < 1 || k > 10) return false;
    const AdjustValue &a = object->adjust[k - 1];
    if (a.isSet == 0) return false;
    *value = a.value;
    return true;
}


int32_t Result(Wide v) { return static_cast<int32_t>(v); }

// The plain default of a term: a position in fortieths, or just outside either edge.
Wide DefaultPosition(Wide origin, Wide value, Wide extent) {
    if (value == kTermBeforeNear) return origin - kOutsideMargin;
    if (value == kTermPastFar) return origin + extent + kOutsideMargin;
    return origin + extent * value / 40;
}

} // namespace

int32_t AUTOUTIL_AdjustPointIn(const int16_t *words, uint32_t *cursor, const DrawObject *object,
                               int32_t origin, int32_t extent, int32_t crossExtent) {
    auto Word = [words](uint32_t *c) { return words[(*c)++]; };
    Wide v = Word(cursor);
    auto flags = static_cast<uint16_t>(Word(cursor));
    if ((flags & kTermSpecial) != 0)
        return AUTOUTIL_AdjustPointSpecialIn(words, cursor, object, origin, static_cast<int32_t>(v),
                                             extent, crossExtent);
    Wide p = 0;
    Wide q = 0;
    if ((flags & kTermOperand) != 0) p = Word(cursor);
    if ((flags & kTermScaleOperand) != 0) p = Word(cursor);
    if ((flags & kTermPercent) != 0) q = Word(cursor);

    const Wide o = origin;
    const Wide E = extent;
    Wide a = 0;
    if (AdjustGiven(object, flags & kTermAdjustMask, &a) &&
        (flags & (kTermFromNear | kTermFromFar)) != 0) {
        Wide scale = kFull;
        if ((flags & kTermScale10800) != 0) scale = 10800;
        if ((flags & kTermScale43200) != 0) scale = 43200;
        Wide e = E;
        if ((flags & kTermSmallerSide) != 0 && crossExtent < extent) e = crossExtent;
        Wide t = e * a / scale;
        bool offset = (flags & kTermOffset) != 0;
        bool scaled = (flags & kTermScaleOperand) != 0;
        if ((flags & kTermFromNear) != 0) {
            if (offset && scaled) return Result(o + e * p / scale + t);
            if (offset) return Result(o + e * p / 40 + t);
            if ((flags & kTermComplement) != 0) return Result(o + e * (10800 - a) / scale);
            if ((flags & kTermFullOffset) != 0) return Result(o + E * p / 40 + t);
            return Result(o + (e - t) * q / 100 + t);
        }
        if (offset && scaled) return Result(o + e * p / scale - t);
        if (offset) return Result(o + e * p / 40 - t);
        if ((flags & kTermComplement) != 0) return Result(o + E - e * (10800 - a) / scale);
        if ((flags & kTermFullOffset) != 0) return Result(o + E * p / 40 - t);
        return Result(o + E - (e - t) * q / 100 - t);
    }
    return Result(DefaultPosition(o, v, E));
}

int32_t AUTOUTIL_AdjustPointSpecialIn(const int16_t *words, uint32_t *cursor,
                                      const DrawObject *object, int32_t origin, int32_t value,
                                      int32_t extent, int32_t crossExtent) {
    auto Word = [words](uint32_t *c) { return words[(*c)++]; };
    int16_t formula = Word(cursor);
    const Wide o = origin;
    const Wide E = extent;
    const Wide F = crossExtent;
    const Wide V = value;
    const Wide plain = o + E * V / 40;
    Wide a1 = 0;
    Wide a2 = 0;
    bool has1 = AdjustGiven(object, 1, &a1);
    bool has2 = AdjustGiven(object, 2, &a2);
    switch (formula) {
    case 6: // notched arrow: the notch follows the head's length
        if (!has1) return Result(plain);
        return Result(o + (((kFull - a1) * E / kFull) * 6) / 10);
    case 9: { // a square of the smaller side, centred on the extent
        Wide m = F < E ? F : E;
        return Result(o + E / 2 - m / 2 + m * V / 40);
    }
    case 10:
    case 11: { // brace points either side of the brace's tip
        Wide u = 0;
        if (has1) u = a1 * E / kFull;
        else if (formula == 10) u = (E * V / 40) / 4;
        else u = ((40 - V) * E / 40) / 4;
        Wide w = has2 ? a2 * E / kFull : E / 2;
        return Result(formula == 10 ? o + w - 2 * u : o + w + 2 * u);
    }
    case 16:
        if (!has2) return Result(plain);
        return Result(o + 23 * E / 40 - (23 * E * a2 / 40) / kBentArrowShaftMax);
    case 17:
        if (!has2) return Result(plain);
        return Result(o + 23 * E / 40 + (23 * E * a2 / 40) / kBentArrowShaftMax);
    case 18:
        if (!has2) return Result(plain);
        return Result(o + 22 * E / 40 + (22 * E * a2 / 40) / kBentArrowShaftMax);
    case 19:
        if (!has2) return Result(plain);
        return Result(o + ((44 * E / 40) * (kBentArrowShaftMax - a2)) / kBentArrowShaftMax +
                      2 * E * a2 / kFull);
    case 20: { // a callout position from the adjust it names, 1..10; 0 counts as not given
        int16_t j = Word(cursor);
        Wide a = 0;
        if (!AdjustGiven(object, j, &a)) a = 0;
        if (a != 0) return Result(o + E * a / kFull);
        return Result(DefaultPosition(o, V, E));
    }
    case 24: { // a text edge from the adjust counted from 0; without it the extent itself
        int16_t j = Word(cursor);
        Wide s = 0;
        if (!AdjustGiven(object, j + 1, &s)) s = E;
        return Result(o + E - E * s * V / 864000);
    }
    default:
        return Result(plain);
    }
}

int32_t AUTOUTIL_AdjustAngleIn(const int16_t *words, uint32_t *cursor, const DrawObject *object) {
    auto Word = [words](uint32_t *c) { return words[(*c)++]; };
    int32_t v = Word(cursor);
    auto flags = static_cast<uint16_t>(Word(cursor));
    if ((flags & kTermOperand) != 0) ++*cursor;
    Wide a = 0;
    if (!AdjustGiven(object, flags & kTermAdjustMask, &a) || (flags & ~kTermAdjustMask) == 0)
        return v;
    if ((flags & kTermFromNear) != 0) {
        // The adjust is a 16.16 number of degrees measured clockwise; it replaces the default
        // angle, mirrored across the vertical axis onto the default's half.
        auto bits = static_cast<uint32_t>(a);
        int32_t g = 10 * static_cast<int16_t>(static_cast<uint16_t>(bits >> 16)) +
                    static_cast<int32_t>((10u * (bits & 0xFFFFu)) / 65536u);
        int32_t t = (3600 - g) % 3600;
        auto leftHalf = [](int32_t x) { return x >= 900 && x <= 2699; };
        if (t == 0) v = 1800 - v;
        else if (leftHalf(v)) v = leftHalf(t) ? t : 1800 - t;
        else v = leftHalf(t) ? 1800 - t : t;
    }
    if ((flags & kTermFromFar) != 0) v = 1800 - v;
    return v;
}

int32_t AUTOUTIL_AdjustPoint(uint32_t *cursor, const DrawObject *object, int32_t origin,
                             int32_t extent, int32_t crossExtent, FilterProc * /*proc*/) {
    return AUTOUTIL_AdjustPointIn(FixedShapeTable, cursor, object, origin, extent, crossExtent);
}

int32_t AUTOUTIL_AdjustPointSpecial(uint32_t *cursor, const DrawObject *object, int32_t origin,
                                    int32_t value, int32_t extent, int32_t crossExtent,
                                    FilterProc * /*proc*/) {
    return AUTOUTIL_AdjustPointSpecialIn(FixedShapeTable, cursor, object, origin, value, extent,
                                         crossExtent);
}

int32_t AUTOUTIL_AdjustAngle(uint32_t *cursor, const DrawObject *object) {
    return AUTOUTIL_AdjustAngleIn(FixedShapeTable, cursor, object);
}
