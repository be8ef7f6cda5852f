// Property-set streams: header, format id and offset, then the set's table and values.
#include "tests/support/property_set.h"

namespace dzfx {

namespace {

// Builds a property-set stream in memory from values queued in call order. The setters pack their
// value into bytes and pass them to Raw, where Typed puts the type word in front and pads the
// result, so a stored value is already complete and aligned. Stream then only measures and copies,
// taking the offsets from the stored sizes.
Bytes Typed(uint16_t type, const Bytes &value) {
    Bytes out;
    PutU16(out, type);
    PutU16(out, 0);
    out.insert(out.end(), value.begin(), value.end());
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

} // namespace

// A repeated id is not merged: it gets a second table entry and a second value.
PropertySet &PropertySet::Raw(uint32_t id, uint16_t type, Bytes value) {
    properties_.push_back(Property{id, Typed(type, value)});
    return *this;
}

PropertySet &PropertySet::CodePage(uint16_t codePage) {
    // The cast keeps the bits: 65001 becomes -535 here and is written as 0xFDE9 again by I2.
    return I2(pid::kCodePage, static_cast<int16_t>(codePage));
}

PropertySet &PropertySet::String(uint32_t id, std::string_view text) {
    Bytes value;
    // The count leaves out the padding that Typed adds: "ab" is counted as 3 and takes 12 bytes
    // with its type word.
    PutU32(value, static_cast<uint32_t>(text.size() + 1)); // with its terminating NUL
    value.insert(value.end(), text.begin(), text.end());
    value.push_back(0);
    return Raw(id, vt::kLpstr, std::move(value));
}

PropertySet &PropertySet::I2(uint32_t id, int16_t v) {
    Bytes value;
    PutU16(value, static_cast<uint16_t>(v));
    return Raw(id, vt::kI2, std::move(value));
}

PropertySet &PropertySet::I4(uint32_t id, int32_t v) {
    Bytes value;
    PutU32(value, static_cast<uint32_t>(v));
    return Raw(id, vt::kI4, std::move(value));
}

PropertySet &PropertySet::Bool(uint32_t id, bool v) {
    Bytes value;
    PutU16(value, v ? 0xFFFF : 0);
    return Raw(id, vt::kBool, std::move(value));
}

PropertySet &PropertySet::FileTime(uint32_t id, uint64_t ticks) {
    Bytes value;
    // Low half first, so the eight bytes read as one little-endian 64-bit number.
    PutU32(value, static_cast<uint32_t>(ticks));
    PutU32(value, static_cast<uint32_t>(ticks >> 32));
    return Raw(id, vt::kFiletime, std::move(value));
}

Bytes PropertySet::Stream() const {
    Bytes out;
    PutU16(out, 0xFFFE);     // byte order
    PutU16(out, 0);          // version
    PutU32(out, 0x00020105); // system: Windows 5.1
    out.insert(out.end(), 16, 0); // class id
    PutU32(out, 1);          // one property set
    out.insert(out.end(), fmtid_.begin(), fmtid_.end());
    // 2 + 2 + 4 + 16 + 4 + 16 + 4 = 48; it must follow any change to the fields above.
    PutU32(out, 48);         // the set starts after this header

    // The set: size, count, (id, offset) pairs, values; offsets count from the set's start.
    Bytes set;
    const uint32_t table = 8 + 8 * static_cast<uint32_t>(properties_.size());
    uint32_t size = table;
    for (const Property &p : properties_) size += static_cast<uint32_t>(p.typed.size());
    PutU32(set, size);
    PutU32(set, static_cast<uint32_t>(properties_.size()));
    uint32_t at = table;
    // For a code page, title "ab" and author "c" the table ends at 32, so the offsets are 32, 40
    // and 52 and the set's size is 64. The values must follow in this same order.
    for (const Property &p : properties_) {
        PutU32(set, p.id);
        PutU32(set, at);
        at += static_cast<uint32_t>(p.typed.size());
    }
    for (const Property &p : properties_) set.insert(set.end(), p.typed.begin(), p.typed.end());
    out.insert(out.end(), set.begin(), set.end());
    return out;
}

Bytes SummaryInformation(std::string_view title, std::string_view author) {
    return PropertySet(kSummaryFmtid)
        .CodePage(1252)
        .String(pid::kTitle, title)
        .String(pid::kAuthor, author)
        .Stream();
}

} // namespace dzfx
