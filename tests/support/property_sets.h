// Property-set streams written in code: the stream header, a table of sets with their format
// identifiers, and sections with property lists, typed values and a dictionary of names. Any
// count, size or offset can be given wrong on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dzfx::props {

using Bytes = std::vector<uint8_t>;
using FormatId = std::array<uint8_t, 16>;

// Format identifiers of the sets, as stored.
constexpr FormatId kSummaryInformation = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr FormatId kDocSummaryInformation = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                             0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr FormatId kUserDefinedProperties = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                             0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// Value types.
namespace vt {
constexpr uint32_t kI2 = 2, kI4 = 3, kR8 = 5, kDate = 7, kBool = 11, kLpstr = 30, kLpwstr = 31,
                   kFileTime = 64;
} // namespace vt

// Property identifiers of the summary information set.
namespace sid {
constexpr uint32_t kCodePage = 1, kTitle = 2, kSubject = 3, kAuthor = 4, kKeywords = 5,
                   kComments = 6, kTemplate = 7, kLastAuthor = 8, kRevision = 9, kEditTime = 10,
                   kLastPrinted = 11, kCreated = 12, kLastSaved = 13;
} // namespace sid
// Of the document summary information set.
namespace did {
constexpr uint32_t kCodePage = 1, kCategory = 2, kPresentationTarget = 3, kSlideCount = 7,
                   kManager = 14, kCompany = 15;
} // namespace did

// A typed value as stored: the 32-bit type word (its 16 padding bits included) and the bytes
// that follow it. Values are padded to four bytes when written.
struct Value {
    uint32_t type = 0;
    Bytes bytes;

    static Value I2(int16_t v);
    static Value CodePage(uint16_t codePage) { return I2(static_cast<int16_t>(codePage)); }
    static Value I4(int32_t v);
    static Value R8(double v);
    static Value Bool(bool v) { return BoolWord(v ? 0xFFFF : 0); }
    static Value BoolWord(uint32_t stored); // the 32-bit word as it stands, padding included
    // An 8-bit string: its bytes and a terminating NUL, counted.
    static Value Lpstr(std::string_view bytes);
    // An 8-bit string with the count given and the bytes as they stand (no NUL added).
    static Value LpstrCounted(uint32_t count, std::string_view bytes);
    // A 16-bit string: its characters and a terminating 0, counted in characters.
    static Value Lpwstr(std::u16string_view text);
    static Value FileTime(uint32_t low, uint32_t high);
    static Value FileTimeTicks(uint64_t ticks) {
        return FileTime(static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32));
    }
    static Value Raw(uint32_t type, Bytes after);
};

// One property set: its property list in order, and each property's value after the list.
class Section {
public:
    explicit Section(const FormatId &formatId) : formatId_(formatId) {}

    Section &Add(uint32_t id, Value value);
    Section &String(uint32_t id, std::string_view bytes) { return Add(id, Value::Lpstr(bytes)); }
    Section &CodePage(uint16_t codePage) { return Add(1, Value::CodePage(codePage)); }
    // A property whose value offset, from the set start, is written as given.
    Section &AddAtOffset(uint32_t id, uint32_t offset);
    // The dictionary (property 0) at this position of the list: per entry an identifier and an
    // 8-bit name, counted with its terminating NUL.
    Section &Dictionary(std::vector<std::pair<uint32_t, std::string>> entries);

    // Written in place of the computed size and property count.
    std::optional<uint32_t> size;
    std::optional<uint32_t> count;

    const FormatId &formatId() const { return formatId_; }
    Bytes Build() const;

private:
    enum class Kind { kValue, kOffset, kDictionary };
    struct Entry {
        uint32_t id;
        Kind kind;
        Value value;
        uint32_t offset;
        std::vector<std::pair<uint32_t, std::string>> names;
    };
    FormatId formatId_;
    std::vector<Entry> entries_;
};

// A whole property-set stream.
struct Stream {
    uint32_t headerWord = 0x0000FFFE; // byte-order mark and version
    std::optional<uint32_t> setCount; // written in place of the number of sections
    std::vector<Section> sections;

    Stream &Add(Section section) {
        sections.push_back(std::move(section));
        return *this;
    }
    Bytes Build() const;
    // The stream offset at which section i was written by Build.
    uint32_t SectionOffset(size_t i) const;
};

// A summary information stream with a code page, a title and an author.
Bytes SummaryStream(std::string_view title, std::string_view author, uint16_t codePage = 1252);

} // namespace dzfx::props
