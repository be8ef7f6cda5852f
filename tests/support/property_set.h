// Property-set streams ("\x05SummaryInformation", "\x05DocumentSummaryInformation") written
// by hand: the stream header, one property set, its id/offset table and typed values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/record.h"

namespace dzfx {

using Fmtid = std::array<uint8_t, 16>;
// {F29F85E0-4FF9-1068-AB91-08002B27B3D9} and {D5CDD502-2E9C-101B-9397-08002B2CF9AE}, as stored.
constexpr Fmtid kSummaryFmtid = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr Fmtid kDocSummaryFmtid = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                    0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// Property ids of the summary information set.
namespace pid {
constexpr uint32_t kCodePage = 1, kTitle = 2, kSubject = 3, kAuthor = 4, kKeywords = 5,
                   kComments = 6, kTemplate = 7, kLastAuthor = 8, kRevision = 9,
                   kLastPrinted = 11, kCreated = 12, kLastSaved = 13, kPageCount = 14,
                   kWordCount = 15, kAppName = 18;
// Of the document summary information set.
constexpr uint32_t kCategory = 2, kSlideCount = 7, kNoteCount = 8, kCompany = 15;
} // namespace pid

// Variant types.
namespace vt {
constexpr uint16_t kI2 = 2, kI4 = 3, kBool = 11, kLpstr = 30, kFiletime = 64;
} // namespace vt

class PropertySet {
public:
    explicit PropertySet(const Fmtid &fmtid) : fmtid_(fmtid) {}
    PropertySet &CodePage(uint16_t codePage = 1252); // id 1, a 16-bit value
    PropertySet &String(uint32_t id, std::string_view text); // 8-bit text in the code page
    PropertySet &I2(uint32_t id, int16_t value);
    PropertySet &I4(uint32_t id, int32_t value);
    PropertySet &Bool(uint32_t id, bool value);
    PropertySet &FileTime(uint32_t id, uint64_t ticks); // 100 ns since 1601
    // A value as it stands: type word, then `value` (padded to 4 bytes).
    PropertySet &Raw(uint32_t id, uint16_t type, Bytes value);
    // The whole stream: header, one set with this format id, its properties.
    Bytes Stream() const;

private:
    struct Property {
        uint32_t id;
        Bytes typed; // type, padding, value, padded to a multiple of 4
    };
    Fmtid fmtid_;
    std::vector<Property> properties_;
};

// A summary information stream with a code page (1252), a title and an author.
Bytes SummaryInformation(std::string_view title, std::string_view author);

} // namespace dzfx
