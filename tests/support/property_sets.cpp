// Writing property-set streams: little-endian fields, values padded to four bytes, offsets
// computed from where each piece lands.
#include "tests/support/property_sets.h"

#include <cstring>

namespace dzfx::props {

namespace {

// Assembles property-set streams whose counts, sizes and offsets can be overridden. The Value
// factories turn C++ values into a type word and payload, a Section queues them as entries, and
// its Build writes a list with zeroed offsets, then patches each as its value lands. Stream::Build
// does the same one level up, with sections in place of values. Both build afresh from what is
// queued at each call, so an override set later shows in the next result.
void PutU16(Bytes &out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes &out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}

void PutBytes(Bytes &out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

void PadTo4(Bytes &out) {
    while (out.size() % 4 != 0) out.push_back(0);
}

// The four bytes must already exist in `out`, which is why the builders write a zero placeholder
// first.
void PatchU32(Bytes &out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint32_t kStreamHeaderSize = 28; // header word, system id, class id, set count
// A 16-byte format identifier and a 4-byte offset.
constexpr uint32_t kSetEntrySize = 20;

} // namespace

Value Value::I2(int16_t v) {
    Value out{vt::kI2, {}};
    PutU16(out.bytes, static_cast<uint16_t>(v));
    return out;
}

Value Value::I4(int32_t v) {
    Value out{vt::kI4, {}};
    PutU32(out.bytes, static_cast<uint32_t>(v));
    return out;
}

Value Value::R8(double v) {
    uint64_t bits = 0;
    // Copies the bit pattern without converting the number: 1.0 is 0x3FF0000000000000, stored as
    // the words 0 and 0x3FF00000.
    std::memcpy(&bits, &v, sizeof bits);
    Value out{vt::kR8, {}};
    PutU32(out.bytes, static_cast<uint32_t>(bits));
    PutU32(out.bytes, static_cast<uint32_t>(bits >> 32));
    return out;
}

Value Value::BoolWord(uint32_t stored) {
    Value out{vt::kBool, {}};
    PutU32(out.bytes, stored);
    return out;
}

Value Value::Lpstr(std::string_view bytes) {
    Value out{vt::kLpstr, {}};
    PutU32(out.bytes, static_cast<uint32_t>(bytes.size() + 1));
    PutBytes(out.bytes, bytes);
    out.bytes.push_back(0);
    return out;
}

Value Value::LpstrCounted(uint32_t count, std::string_view bytes) {
    Value out{vt::kLpstr, {}};
    PutU32(out.bytes, count);
    PutBytes(out.bytes, bytes);
    return out;
}

Value Value::Lpwstr(std::u16string_view text) {
    Value out{vt::kLpwstr, {}};
    // Counts 16-bit units, so a surrogate pair counts as two. "ab" gives 3 and six bytes of text.
    PutU32(out.bytes, static_cast<uint32_t>(text.size() + 1));
    for (char16_t c : text) PutU16(out.bytes, c);
    PutU16(out.bytes, 0);
    return out;
}

Value Value::FileTime(uint32_t low, uint32_t high) {
    Value out{vt::kFileTime, {}};
    PutU32(out.bytes, low);
    PutU32(out.bytes, high);
    return out;
}

Value Value::Raw(uint32_t type, Bytes after) { return Value{type, std::move(after)}; }

Section &Section::Add(uint32_t id, Value value) {
    entries_.push_back(Entry{id, Kind::kValue, std::move(value), 0, {}});
    return *this;
}

// Adds a list entry but no value bytes, so the offset may point into another property's value or
// outside the set.
Section &Section::AddAtOffset(uint32_t id, uint32_t offset) {
    entries_.push_back(Entry{id, Kind::kOffset, {}, offset, {}});
    return *this;
}

Section &Section::Dictionary(std::vector<std::pair<uint32_t, std::string>> names) {
    entries_.push_back(Entry{0, Kind::kDictionary, {}, 0, std::move(names)});
    return *this;
}

Bytes Section::Build() const {
    Bytes out;
    PutU32(out, 0); // size, patched below
    // An override changes this field only; the list below still has one pair per queued entry.
    PutU32(out, count.value_or(static_cast<uint32_t>(entries_.size())));
    const size_t listStart = out.size();
    // The whole list has to be in place before the first value, because values start right after
    // it.
    for (size_t i = 0; i < entries_.size(); ++i) {
        PutU32(out, entries_[i].id);
        PutU32(out, 0); // offset, patched below
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry &e = entries_[i];
        // The list starts at 8 and a pair takes 8 bytes with the offset second, so entry 1 has its
        // offset at 8 + 8 + 4 = 20.
        const size_t offsetField = listStart + 8 * i + 4;
        switch (e.kind) {
        case Kind::kOffset: PatchU32(out, offsetField, e.offset); break;
        case Kind::kValue:
            // `out` begins at the set's own size field, so its current length is already an offset
            // from the set start.
            PatchU32(out, offsetField, static_cast<uint32_t>(out.size()));
            PutU32(out, e.value.type);
            out.insert(out.end(), e.value.bytes.begin(), e.value.bytes.end());
            PadTo4(out);
            break;
        case Kind::kDictionary:
            PatchU32(out, offsetField, static_cast<uint32_t>(out.size()));
            // A dictionary has no type word: it opens with the number of names. The names follow
            // each other unpadded, and only the end of the whole block is aligned.
            PutU32(out, static_cast<uint32_t>(e.names.size()));
            for (const auto &[id, name] : e.names) {
                PutU32(out, id);
                PutU32(out, static_cast<uint32_t>(name.size() + 1));
                PutBytes(out, name);
                out.push_back(0);
            }
            PadTo4(out);
            break;
        }
    }
    // Patched last, when every value and its padding is counted.
    PatchU32(out, 0, size.value_or(static_cast<uint32_t>(out.size())));
    return out;
}

// Agrees with Build because sections come out as multiples of four bytes, so no padding falls
// between them. With two sections the first starts at 28 + 2 * 20 = 68. An `i` past the last
// section gives the stream's end.
uint32_t Stream::SectionOffset(size_t i) const {
    uint32_t offset = kStreamHeaderSize + kSetEntrySize * static_cast<uint32_t>(sections.size());
    for (size_t j = 0; j < i && j < sections.size(); ++j)
        offset += static_cast<uint32_t>(sections[j].Build().size());
    return offset;
}

Bytes Stream::Build() const {
    Bytes out;
    PutU32(out, headerWord);
    PutU32(out, 0x00020006); // system identifier: Windows, version 6.2
    out.insert(out.end(), 16, 0); // class identifier
    PutU32(out, setCount.value_or(static_cast<uint32_t>(sections.size())));
    const size_t tableStart = out.size();
    for (const Section &s : sections) {
        out.insert(out.end(), s.formatId().begin(), s.formatId().end());
        PutU32(out, 0); // offset, patched below
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        PadTo4(out);
        // The 16 skips the format identifier at the head of the table entry.
        PatchU32(out, tableStart + kSetEntrySize * i + 16, static_cast<uint32_t>(out.size()));
        const Bytes section = sections[i].Build();
        out.insert(out.end(), section.begin(), section.end());
    }
    return out;
}

Bytes SummaryStream(std::string_view title, std::string_view author, uint16_t codePage) {
    Section s(kSummaryInformation);
    s.CodePage(codePage).String(sid::kTitle, title).String(sid::kAuthor, author);
    return Stream{}.Add(std::move(s)).Build();
}

} // namespace dzfx::props
