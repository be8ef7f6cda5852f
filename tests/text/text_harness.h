// Helpers of the text tests: a presentation opened and walked by the filter, the text records
// under test placed in a slide that is never read (so that each handler can be called with the
// stream at a record's body), and logging of the tab-stop and attribute routines.
#pragma once

#include <string>

#include "filter/filter.h"
#include "shapes/shapes.h"
#include "storage/storage.h"
#include "tests/presentation/harness.h"
#include "text/text.h"

namespace ttest {

inline std::u16string Text(const STRING &s) {
    return s.text == nullptr ? std::u16string() : std::u16string(s.text, s.text + s.length);
}

inline int32_t OnTabStop(const SoTabStopRecord *stop, uint32_t u1, uint32_t u2) {
    ptest::Put(u1, u2, "TabStop(%u,%u,%u)", stop->type, stop->decimalChar, stop->position);
    return 0;
}
inline int32_t OnAttribute(uint32_t code, int32_t a, int32_t b, int32_t c, uint32_t u1, uint32_t u2) {
    ptest::Put(u1, u2, "Attribute(%u,%d,%d,%d)", code, a, b, c);
    return 0;
}

// A presentation opened and walked (the first section call), with its text routines logged
// from then on.
struct Walked : ptest::Opened {
    dzfx::Built built;
    explicit Walked(const dzfx::Built &b) : ptest::Opened(b), built(b) {
        if (result != DZ_OK) return;
        VwStreamSection(storage.Root(), proc);
        VwSetSoRtn(SO_TAB_STOP, ptest::AsRoutine(&OnTabStop), proc);
        VwSetSoRtn(SO_ATTRIBUTE, ptest::AsRoutine(&OnAttribute), proc);
        log.calls.clear();
    }
    // Puts the document stream at the body of the record tagged `tag`.
    void At(const std::string &tag) { IODocumentSeek(built.At(tag).bodyOffset, proc); }
    uint32_t HeaderOffset(const std::string &tag) const { return built.At(tag).offset; }
    TextState &text() { return st().text; }
};

} // namespace ttest
