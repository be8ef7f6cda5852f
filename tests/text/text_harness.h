// Helpers of the text tests: a presentation opened and walked by the filter, the text records
// under test placed in a slide that is never read (so that each handler can be called with the
// stream at a record's body), with the calls recorded as trace lines.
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

// A presentation opened and walked (the first section call), its recorded calls cleared so
// that a test sees only those of the handlers it calls.
struct Walked : ptest::Opened {
    dzfx::Built built;
    explicit Walked(const dzfx::Built &b) : ptest::Opened(b), built(b) {
        if (result != DZ_OK) return;
        VwStreamSection(storage.Root(), proc);
        rec.Clear();
    }
    // Puts the document stream at the body of the record tagged `tag`.
    void At(const std::string &tag) { IODocumentSeek(built.At(tag).bodyOffset, proc); }
    uint32_t HeaderOffset(const std::string &tag) const { return built.At(tag).offset; }
    TextState &text() { return st().text; }
};

} // namespace ttest
