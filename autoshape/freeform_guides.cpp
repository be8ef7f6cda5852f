// The guide list of a freeform: the formulas its vertices may refer to, read from the shape's
// property table.
#include <cstdlib>

#include "autoshape/autoshape.h"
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
