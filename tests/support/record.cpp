// Record trees: fields, children, serialisation with computed or forced lengths, placements.
#include "tests/support/record.h"

#include <cstdio>
#include <cstdlib>

namespace dzfx {

// Turns trees of records into bytes and notes where tagged records land. Field calls gather their
// bytes in an untagged raw node at the end of the body, so fields and child records keep the order
// of the calls. WriteTo walks the tree depth first, reserving each header and filling it in once
// the body is written. StreamWriter strings records together in one buffer with one set of
// placements, so the offsets noted there count from the start of that buffer.
std::u16string Utf16Of(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t lead = static_cast<uint8_t>(s[i]);
        size_t extra = 0;
        uint32_t c = lead;
        if (lead >= 0x80) {
            // The lead byte's top bits give the number of continuation bytes: 110 one, 1110 two,
            // 11110 three. 99 marks a byte that cannot start a sequence.
            if ((lead >> 5) == 6) extra = 1, c = lead & 0x1F;
            else if ((lead >> 4) == 14) extra = 2, c = lead & 0x0F;
            else if ((lead >> 3) == 30) extra = 3, c = lead & 0x07;
            else extra = 99;
        }
        // A sequence cut off by the end of the text is rejected before its missing bytes are read.
        bool ok = extra != 99 && i + extra < s.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(s[i + k]);
            if ((next & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        if (!ok || c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
            // Skips one byte only, so decoding resumes right behind the bad lead. A lone E2 82 at
            // the end gives two U+FFFD.
            ++i;
            continue;
        }
        i += extra + 1;
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

void PutU8(Bytes &out, uint8_t v) { out.push_back(v); }
void PutU16(Bytes &out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(Bytes &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutUtf16(Bytes &out, std::u16string_view s) {
    for (char16_t c : s) PutU16(out, static_cast<uint16_t>(c));
}
void PatchU32(Bytes &out, size_t offset, uint32_t v) {
    // Stops the program instead of writing outside the buffer.
    if (offset + 4 > out.size()) {
        std::fprintf(stderr, "dzfx: patch at %zu past the end of %zu bytes\n", offset, out.size());
        std::abort();
    }
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t GetU16(const Bytes &in, size_t offset) {
    // The result cannot be told from a stored zero, so callers that care must check the size
    // themselves.
    if (offset + 2 > in.size()) return 0;
    return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}
uint32_t GetU32(const Bytes &in, size_t offset) {
    if (offset + 4 > in.size()) return 0;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | in[offset + i];
    return v;
}

// --- placements --------------------------------------------------------------------------------

const Placed &Placements::At(const std::string &tag) const {
    auto it = byTag_.find(tag);
    if (it == byTag_.end() || it->second.empty()) {
        std::fprintf(stderr, "dzfx: no record was written with the tag \"%s\"\n", tag.c_str());
        std::abort();
    }
    // Refers into the tag's vector: a later Add with the same tag may leave the reference
    // dangling.
    return it->second.front();
}

const std::vector<Placed> &Placements::All(const std::string &tag) const {
    // A shared empty list, so that a missing tag can still be answered by reference.
    static const std::vector<Placed> kNone;
    auto it = byTag_.find(tag);
    return it == byTag_.end() ? kNone : it->second;
}

// Shift a block's placements before merging them into others, since every entry held here moves.
// Sizes stay, so end() moves along.
void Placements::Shift(uint32_t delta) {
    for (auto &[tag, list] : byTag_)
        for (Placed &p : list) {
            p.offset += delta;
            p.bodyOffset += delta;
        }
}

// Entries are appended behind those already held, so At keeps returning the earlier one for a
// shared tag.
void Placements::Merge(const Placements &other) {
    for (const auto &[tag, list] : other.byTag_)
        for (const Placed &p : list) byTag_[tag].push_back(p);
}

// --- records -----------------------------------------------------------------------------------

Record Record::Container(uint16_t type, uint16_t instance) {
    Record r;
    r.type_ = type;
    r.version_ = kContainer;
    r.instance_ = instance;
    return r;
}

Record Record::Atom(uint16_t type, uint16_t version, uint16_t instance) {
    Record r;
    r.type_ = type;
    r.version_ = version;
    r.instance_ = instance;
    return r;
}

Record Record::Raw(Bytes bytes) {
    Record r;
    r.raw_ = true;
    r.bytes_ = std::move(bytes);
    return r;
}

Bytes &Record::Tail() {
    if (raw_) return bytes_;
    // A new node is opened after a record with a header, to keep the order, and after a tagged raw
    // node, so that later fields don't grow the size noted for that tag.
    if (children_.empty() || !children_.back().raw_ || !children_.back().tag_.empty())
        children_.push_back(Raw({}));
    // Valid only until children_ changes, so callers fetch it anew for each append.
    return children_.back().bytes_;
}

Record &Record::U8(uint8_t v) { PutU8(Tail(), v); return *this; }
Record &Record::U16(uint16_t v) { PutU16(Tail(), v); return *this; }
Record &Record::U32(uint32_t v) { PutU32(Tail(), v); return *this; }
Record &Record::Utf16(std::u16string_view s) { PutUtf16(Tail(), s); return *this; }
// The temporary string lives until the end of the full expression, so the view stays valid
// throughout the call.
Record &Record::Utf16(std::string_view utf8) { return Utf16(std::u16string_view(Utf16Of(utf8))); }

Record &Record::Utf16Fixed(std::u16string_view s, size_t units) {
    Bytes &out = Tail();
    // "ab" in 4 units gives its two characters and two zero units.
    for (size_t i = 0; i < units; ++i) PutU16(out, i < s.size() ? static_cast<uint16_t>(s[i]) : 0);
    return *this;
}

Record &Record::Text8(std::string_view s) {
    Bytes &out = Tail();
    out.insert(out.end(), s.begin(), s.end());
    return *this;
}

Record &Record::Data(const Bytes &bytes) {
    Bytes &out = Tail();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
}

Record &Record::Data(std::initializer_list<uint8_t> bytes) {
    Bytes &out = Tail();
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
}

Record &Record::Zeros(size_t count) {
    Bytes &out = Tail();
    out.insert(out.end(), count, 0);
    return *this;
}

Record &Record::Add(Record child) {
    if (raw_) {
        // Raw bytes hold no records: the child's bytes join them.
        Bytes b = child.Serialize();
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    children_.push_back(std::move(child));
    return *this;
}

Record &Record::Add(const std::vector<Record> &children) {
    for (const Record &c : children) Add(c);
    return *this;
}

// Has no effect on a raw node, which has no header to hold it.
Record &Record::Length(uint32_t length) {
    forcedLength_ = length;
    return *this;
}

Record &Record::Tag(std::string tag) {
    tag_ = std::move(tag);
    return *this;
}

Bytes Record::Body() const {
    if (raw_) return bytes_;
    Bytes out;
    for (const Record &c : children_) c.WriteTo(out);
    return out;
}

size_t Record::Size() const {
    if (raw_) return bytes_.size();
    // The header's eight bytes. A forced length doesn't count here, as it changes no written
    // bytes.
    size_t n = 8;
    for (const Record &c : children_) n += c.Size();
    return n;
}

void Record::WriteTo(Bytes &out, Placements *placements) const {
    const size_t start = out.size();
    if (raw_) {
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        // With no header, the offset and the body offset are the same.
        if (placements != nullptr && !tag_.empty())
            placements->Add(tag_, Placed{static_cast<uint32_t>(start), static_cast<uint32_t>(start),
                                         static_cast<uint32_t>(bytes_.size())});
        return;
    }
    // The length is known only after the children are written, so the header is held open with
    // zeros. It is reached by index later because `out` may reallocate as it grows.
    out.insert(out.end(), 8, 0);
    for (const Record &c : children_) c.WriteTo(out, placements);
    const size_t body = out.size() - start - 8;
    // Version in the low 4 bits, instance in the upper 12: a container with instance 1 gives 0x1F.
    // Higher bits are dropped.
    const uint16_t word = static_cast<uint16_t>((version_ & 0xF) | ((instance_ & 0xFFF) << 4));
    out[start] = static_cast<uint8_t>(word);
    out[start + 1] = static_cast<uint8_t>(word >> 8);
    out[start + 2] = static_cast<uint8_t>(type_);
    out[start + 3] = static_cast<uint8_t>(type_ >> 8);
    PatchU32(out, start + 4, forcedLength_ ? *forcedLength_ : static_cast<uint32_t>(body));
    // Runs after the children, so if a child has the same tag, its placement comes first and At
    // returns the child.
    if (placements != nullptr && !tag_.empty())
        placements->Add(tag_, Placed{static_cast<uint32_t>(start), static_cast<uint32_t>(start + 8),
                                     static_cast<uint32_t>(body)});
}

Bytes Record::Serialize(Placements *placements) const {
    Bytes out;
    WriteTo(out, placements);
    return out;
}

// --- streams -----------------------------------------------------------------------------------

uint32_t StreamWriter::Append(const Record &record) {
    // Taken before writing, so it is the offset of the record's first byte.
    const uint32_t at = Size();
    record.WriteTo(bytes_, &placements_);
    return at;
}

uint32_t StreamWriter::AppendBytes(const Bytes &bytes) {
    const uint32_t at = Size();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return at;
}

// The qualifier is needed: inside the class the plain name finds this member, not the free
// function.
void StreamWriter::PatchU32(uint32_t offset, uint32_t value) { dzfx::PatchU32(bytes_, offset, value); }

} // namespace dzfx
