// Integer maths of the geometry: the conversion of shape-property lengths from EMUs.
#include "autoshape/autoshape.h"

int32_t MATH_EMUsToLogicalUnits(int32_t emus) {
    // 576 master units to 914400 EMUs; the product wraps as 32-bit signed arithmetic does and
    // the quotient is truncated toward zero.
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(emus) * 576u);
    return product / 914400;
}
