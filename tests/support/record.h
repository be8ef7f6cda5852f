// Record trees of the presentation stream, written in code: containers and atoms with
// little-endian fields, serialised with their lengths computed (or given wrong on purpose),
// and the offsets where tagged records ended up.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dzfx {

using Bytes = std::vector<uint8_t>;

// UTF-8 to UTF-16 (surrogate pairs above the basic plane); malformed input becomes U+FFFD.
std::u16string Utf16Of(std::string_view utf8);

// Little-endian appends, the building blocks of every field.
void PutU8(Bytes &out, uint8_t v);
void PutU16(Bytes &out, uint16_t v);
void PutU32(Bytes &out, uint32_t v);
void PutUtf16(Bytes &out, std::u16string_view s);
void PatchU32(Bytes &out, size_t offset, uint32_t v);
uint16_t GetU16(const Bytes &in, size_t offset); // 0 past the end
uint32_t GetU32(const Bytes &in, size_t offset); // 0 past the end

// Where a record ended up in its stream.
struct Placed {
    uint32_t offset = 0;     // of the 8-byte header (of the first byte, for raw bytes)
    uint32_t bodyOffset = 0; // first byte after the header
    uint32_t size = 0;       // body bytes actually written (not the length field)
    uint32_t end() const { return bodyOffset + size; }
};

// Tag name -> placements, in the order written (a tag may be used more than once).
class Placements {
public:
    void Add(const std::string &tag, Placed p) { byTag_[tag].push_back(p); }
    bool Has(const std::string &tag) const { return byTag_.count(tag) != 0; }
    // The first record written with the tag; a missing tag is a fault of the test and aborts.
    const Placed &At(const std::string &tag) const;
    const std::vector<Placed> &All(const std::string &tag) const;
    void Shift(uint32_t delta); // every placement moves by delta (a block placed later)
    void Merge(const Placements &other);

private:
    std::map<std::string, std::vector<Placed>> byTag_;
};

// One record: an 8-byte header (version, instance, type, length) and a body made of fields,
// raw bytes and child records in the order they were added. A "raw" node has no header: it
// is bytes placed as they stand, anywhere in a tree.
class Record {
public:
    static constexpr uint16_t kContainer = 0xF;

    // A container (version 15) of the given type and instance.
    static Record Container(uint16_t type, uint16_t instance = 0);
    // An atom of the given type, version (0 to 14) and instance (0 to 4095).
    static Record Atom(uint16_t type, uint16_t version = 0, uint16_t instance = 0);
    // Bytes with no header of their own.
    static Record Raw(Bytes bytes);

    // Body fields, appended in order (little-endian).
    Record &U8(uint8_t v);
    Record &U16(uint16_t v);
    Record &U32(uint32_t v);
    Record &I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    Record &I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    Record &Utf16(std::u16string_view s);         // UTF-16LE, no terminator
    Record &Utf16(std::string_view utf8);         // the same, from UTF-8
    Record &Utf16Fixed(std::u16string_view s, size_t units); // padded with 0 or cut to units
    Record &Text8(std::string_view s);            // one byte per char, no terminator
    Record &Data(const Bytes &bytes);
    Record &Data(std::initializer_list<uint8_t> bytes);
    Record &Zeros(size_t count);

    // Child records (containers and atoms alike may hold them).
    Record &Add(Record child);
    Record &Add(const std::vector<Record> &children);

    // Writes `length` in the header instead of the body size (the body is written in full).
    Record &Length(uint32_t length);
    // Learns this record's offset when it is written (see Placements).
    Record &Tag(std::string tag);

    Record &SetType(uint16_t type) { type_ = type; return *this; }
    Record &SetVersion(uint16_t version) { version_ = version; return *this; }
    Record &SetInstance(uint16_t instance) { instance_ = instance; return *this; }

    bool IsRaw() const { return raw_; }
    bool IsContainer() const { return !raw_ && version_ == kContainer; }
    uint16_t Type() const { return type_; }
    uint16_t Version() const { return version_; }
    uint16_t Instance() const { return instance_; }
    const std::vector<Record> &Children() const { return children_; }
    const Bytes &RawBytes() const { return bytes_; }
    // Body bytes of an atom with no child records, or of a raw node.
    Bytes Body() const;
    size_t Size() const; // bytes this record occupies when written

    // Appends the record to `out`; tags are placed at their offsets within `out`.
    void WriteTo(Bytes &out, Placements *placements = nullptr) const;
    Bytes Serialize(Placements *placements = nullptr) const;

    // Calls `visit` for this record and every record below it, depth first.
    template <typename F> void Visit(F &&visit) const {
        visit(*this);
        for (const Record &child : children_) child.Visit(visit);
    }

private:
    Record() = default;
    Bytes &Tail(); // the raw node at the end of the body, made when missing

    bool raw_ = false;
    uint16_t type_ = 0;
    uint16_t version_ = 0;
    uint16_t instance_ = 0;
    std::optional<uint32_t> forcedLength_;
    std::string tag_;
    Bytes bytes_;                  // raw nodes only
    std::vector<Record> children_; // body parts: raw nodes and records
};

// A stream being written: records and bytes appended one after the other.
class StreamWriter {
public:
    uint32_t Append(const Record &record); // the offset of the record
    uint32_t AppendBytes(const Bytes &bytes);
    uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
    void PatchU32(uint32_t offset, uint32_t value);
    const Bytes &bytes() const { return bytes_; }
    const Placements &placements() const { return placements_; }
    Placements &placements() { return placements_; }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    Placements placements_;
};

} // namespace dzfx
