// The guide list of a freeform: the formulas its vertices may refer to, read from the shape's
// property table.
#include <cstdlib>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "shapes/shapes.h"

FreeForm AUTOUTIL_CreateFreeFormBasePoints(const FreeForm *freeForm, uint32_t valueBytes,
                                           FilterProc *proc) {
    FreeForm result = *freeForm;
    result.guides = nullptr;
    result.guideCursor = 0;
    result.guideCount = 0;
    constexpr uint32_t kGuideBytes = sizeof(GuideRecord);
    if (valueBytes < kArrayHeaderBytes) return result;

    BufferedReader *reader = IODocumentReader(proc);
    uint32_t count = IOGetWord(reader);
    IOGetWord(reader); // number allocated
    IOGetWord(reader); // element size: guides are always four words
    // The count is file data: no more guides than the value's bytes hold.
    const uint32_t fits = (valueBytes - kArrayHeaderBytes) / kGuideBytes;
    if (count > fits) count = fits;
    if (count == 0) return result;

    auto *guides = static_cast<GuideRecord *>(std::malloc(static_cast<size_t>(count) * kGuideBytes));
    if (guides == nullptr) return result; // the property is skipped; the shape has no guides
    for (uint32_t i = 0; i < count; ++i)
        for (uint16_t &word : guides[i].words) word = IOGetWord(reader);
    result.guides = guides;
    result.guideCount = static_cast<uint16_t>(count);
    return result;
}

namespace {

// Guide operation words: the low four bits name the operation, the top three bits mark
// parameters 1 to 3 as references.
constexpr uint16_t kGuideOperationMask = 0x000F;
constexpr uint16_t kGuideParam1IsReference = 0x2000;
constexpr uint32_t kGuideIndexMask = 0xFFFFFF;
constexpr uint32_t kGuideHighestIndex = 255;
constexpr uint32_t kGuideValueIsOne = 0x80; // indexes with this bit stand for the value 1

// Parameter references.
constexpr uint16_t kRefAdjustFirst = 0x147; // adjust 1; 0x150 is adjust 10
constexpr uint16_t kRefAdjustLast = 0x150;
constexpr uint16_t kRefGeoWidth = 0x142;
constexpr uint16_t kRefGeoHeight = 0x143;
constexpr uint16_t kRefGuideHigh1 = 0x01; // high bytes of a reference to another guide
constexpr uint16_t kRefGuideHigh2 = 0x04;

enum : uint16_t {
    kOpSum = 0,       // a + b - c
    kOpProduct = 1,   // a * b / c
    kOpSine = 9,      // a * sin(b)
    kOpCosine = 10,   // a * cos(b)
    kOpSum16 = 14,    // a + (b - c) in 16.16
};

int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The guides being evaluated, one bit per index that can be evaluated at all (0..127): a
// reference back to one of them is a loop in the file's formulas and counts as 0.
struct GuideTrail {
    uint64_t open[2];
    bool Has(uint32_t i) const { return (open[i >> 6] >> (i & 63) & 1) != 0; }
    void Set(uint32_t i) { open[i >> 6] |= uint64_t{1} << (i & 63); }
    void Clear(uint32_t i) { open[i >> 6] &= ~(uint64_t{1} << (i & 63)); }
};

int32_t Evaluate(const DrawObject *object, uint32_t reference, GuideTrail *trail, FilterProc *proc);

int32_t Parameter(const DrawObject *object, const GuideRecord &guide, uint32_t n, GuideTrail *trail,
                  FilterProc *proc) {
    const uint16_t word = guide.words[n];
    if ((guide.words[0] & (kGuideParam1IsReference << (n - 1))) == 0) return word;
    if (word >= kRefAdjustFirst && word <= kRefAdjustLast) {
        const AdjustValue &a = object->adjust[word - kRefAdjustFirst];
        return a.isSet != 0 ? a.value : 0;
    }
    if (word == kRefGeoWidth) return object->freeForm.geoWidth;
    if (word == kRefGeoHeight) return object->freeForm.geoHeight;
    const uint16_t high = word >> 8;
    if (high == kRefGuideHigh1 || high == kRefGuideHigh2) return Evaluate(object, word & 0xFF, trail, proc);
    return 0;
}

int32_t Evaluate(const DrawObject *object, uint32_t reference, GuideTrail *trail, FilterProc *proc) {
    const uint32_t i = reference & kGuideIndexMask;
    if (i > kGuideHighestIndex) {
        SoReportError(DZ_REPORT_BAD_VALUE, proc);
        return 0;
    }
    if ((i & kGuideValueIsOne) != 0) return 1;
    if (i >= object->freeForm.guideCount || object->freeForm.guides == nullptr) {
        SoReportError(DZ_REPORT_BAD_VALUE, proc);
        return 0;
    }
    if (trail->Has(i)) return 0;
    trail->Set(i);
    const GuideRecord &guide = object->freeForm.guides[i];
    const int64_t a = Parameter(object, guide, 1, trail, proc);
    const int64_t b = Parameter(object, guide, 2, trail, proc);
    const int64_t c = Parameter(object, guide, 3, trail, proc);
    trail->Clear(i);

    switch (guide.words[0] & kGuideOperationMask) {
    case kOpSum: return Wrap32(a + b - c);
    case kOpProduct: return b != 0 && c != 0 ? Wrap32(a * b / c) : static_cast<int32_t>(a);
    case kOpSine:
    case kOpCosine: {
        // b is an angle in 16.16 degrees; the tables take tenths.
        const auto bits = static_cast<uint32_t>(static_cast<int32_t>(b));
        const int32_t tenths = static_cast<int32_t>(10 * (bits >> 16) + (10 * (bits & 0xFFFF)) / 65536);
        const int32_t t = (guide.words[0] & kGuideOperationMask) == kOpSine ? MATH_sinval(tenths)
                                                                            : MATH_cosval(tenths);
        return Wrap32(a * t / 10000);
    }
    case kOpSum16: return Wrap32(a + b * 65536 - c * 65536);
    default: return 0;
    }
}

} // namespace

int32_t AUTOUTIL_SetFreeFormPoint(const DrawObject *object, uint32_t reference, FilterProc *proc) {
    GuideTrail trail{};
    return Evaluate(object, reference, &trail, proc);
}
