// The pictures of a deck's picture store as files of their own kind: the data links the filter
// registers, the blip store slots that number them, and the headers a file of each kind needs
// (a bitmap file header before a DIB, a placeable header before a WMF, the 512-byte header
// space before a PICT).
#include "host/render/picture_store.h"

#include <cstddef>
#include <cmath>
#include <cstring>

namespace {

// Turns the links gathered from a filter's output calls into whole picture files, one result per
// picture store slot. The sink collects strings, links and used data handles while the filter
// runs, so it must have taken all its calls before the store is read. Reading then walks the
// presentation stream's records for the store's slots and pairs those that have data with the
// stored links, purely by order. Each paired picture is read, inflated if its link says so, given
// a kind, and wrapped with the header that kind needs. A picture that fails keeps its place in the
// result, with an error text.
constexpr uint16_t kRtDocument = 1000;
constexpr uint16_t kRtBlipStore = 0xF001;
constexpr uint16_t kRtBlipStoreEntry = 0xF007;
constexpr uint16_t kContainer = 15;
constexpr uint32_t kBlipStoreEntryBytes = 32;
// Bounds the recursion of FindStore: a container met at this depth is stepped over whole instead
// of entered, so nested input cannot exhaust the stack.
constexpr int kMaxDepth = 32;
constexpr size_t kMetafileHeaderBytes = 32;
constexpr size_t kMaxInflated = 256u << 20; // a picture inflated beyond this is refused
constexpr uint32_t kEmusPerInch = 914400;
constexpr uint16_t kDefaultUnitsPerInch = 1440;

// Data-link attributes (routine 99, code 193, ended by code 194) and the picture object's words.
constexpr uint32_t kAttributeLinkSet = DZ_ATTR_LINK_SET, kAttributeLinkEnd = DZ_ATTR_LINK_END;
enum : int32_t { kLinkStream = DZ_LINK_STREAM_NAME, kLinkFile = DZ_LINK_FILE_NAME, kLinkRange = DZ_LINK_RANGE,
                 kLinkDeflate = DZ_LINK_DEFLATED };

// The top byte is widened to unsigned before its shift, since a byte of 0x80 or more moved up 24
// bits does not fit a signed int.
uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back(v & 0xFF);
    out.push_back(v >> 8);
}

// The eight bytes before each record's body. The first word packs two fields: 0x46A0 is version 0
// (low four bits) and instance 0x46A. The length counts the body only, not these eight bytes.
struct Header {
    uint16_t version, instance, type;
    uint32_t length;
};
// The caller must have checked that eight bytes can be read at p.
Header HeaderAt(const uint8_t *p) {
    const uint16_t w = Le16(p);
    return Header{static_cast<uint16_t>(w & 0xF), static_cast<uint16_t>(w >> 4), Le16(p + 2), Le32(p + 4)};
}

// Looks for the blip store among the records from begin to end, descending into containers.
bool FindStore(const std::vector<uint8_t> &d, size_t begin, size_t end, int depth,
               std::vector<BlipStoreSlot> *slots) {
    size_t at = begin;
    while (at + 8 <= end) {
        const Header h = HeaderAt(&d[at]);
        const size_t body = at + 8;
        // Clipped to the enclosing range, so a length that overruns its parent cannot lead the
        // search outside it.
        const size_t stop = std::min<size_t>(end, body + static_cast<size_t>(h.length));
        if (h.type == kRtBlipStore && h.version == kContainer) {
            slots->clear();
            for (size_t e = body; e + 8 <= stop;) {
                const Header eh = HeaderAt(&d[e]);
                const size_t eBody = e + 8;
                if (eh.type == kRtBlipStoreEntry) {
                    BlipStoreSlot slot;
                    // An entry too short for its fields keeps its place as an empty slot.
                    if (eh.length >= kBlipStoreEntryBytes && eBody + kBlipStoreEntryBytes <= stop) {
                        // Both fields lie inside the 32 bytes just checked. A size of 0 marks a
                        // slot without a picture, and the offset is where its blip record starts.
                        slot.size = Le32(&d[eBody + 20]);
                        slot.offset = Le32(&d[eBody + 28]);
                    }
                    // Each entry takes a place, filled or not, because a picture's number is its
                    // index here plus one. Records of other types in the store take none.
                    slots->push_back(slot);
                }
                e = eBody + static_cast<size_t>(eh.length);
            }
            // A store without entries counts as found too, leaving slots empty.
            return true;
        }
        if (h.version == kContainer && depth < kMaxDepth &&
            FindStore(d, body, stop, depth + 1, slots))
            return true;
        // Steps by the stated length, not the clipped one: a record that overruns ends the loop.
        at = body + static_cast<size_t>(h.length);
    }
    return false;
}

std::string ExtensionOf(const std::string &kind) {
    if (kind == "jpeg") return "jpg";
    if (kind == "dib") return "bmp";
    return kind;
}

// The lowest bit is cleared first, so 0x46A and 0x46B both give jpeg; the case values must
// therefore be even.
std::string KindOfInstance(uint16_t instance) {
    switch (instance & ~1u) {
    case 0x216: return "wmf";
    case 0x3D4: return "emf";
    case 0x542: return "pict";
    case 0x46A: return "jpeg";
    case 0x6E0: return "png";
    case 0x7A8: return "dib";
    default: return "unknown";
    }
}

std::string KindOfBytes(const std::vector<uint8_t> &bytes) {
    switch (PictureSniff(bytes, false)) {
    case PictureKind::Jpeg: return "jpeg";
    case PictureKind::Png: return "png";
    case PictureKind::Dib: return "dib";
    case PictureKind::Wmf: return "wmf";
    case PictureKind::Emf: return "emf";
    case PictureKind::Pict: return "pict";
    default: return "unknown";
    }
}

} // namespace

// Steps over whole top-level records and searches only Document containers. A later store replaces
// an earlier one, while a Document without a store leaves the earlier result standing.
std::vector<BlipStoreSlot> PictureStoreScan(const std::vector<uint8_t> &d) {
    std::vector<BlipStoreSlot> found;
    // The top-level records of the stream; the last Document container with a blip store is
    // the newest edit's.
    size_t at = 0;
    while (at + 8 <= d.size()) {
        const Header h = HeaderAt(&d[at]);
        const size_t end = at + 8 + static_cast<size_t>(h.length);
        if (h.type == kRtDocument && h.version == kContainer) {
            std::vector<BlipStoreSlot> slots;
            if (FindStore(d, at + 8, std::min(end, d.size()), 0, &slots)) found = std::move(slots);
        }
        at = end;
    }
    return found;
}

// Link attributes carry no link handle, so they apply to the link created last, until the end
// attribute closes it. A string must be registered before an attribute refers to it, as the name
// is looked up at once.
void PictureStoreSink::Output(const OutputCall &call) {
    switch (call.id) {
    case SO_REGISTER_STRING:
        if (call.hasHandle) strings_[call.handle] = std::string(call.text);
        break;
    case SO_LINK_CREATE:
        if (call.hasHandle) {
            Link link;
            link.handle = call.handle;
            links_.push_back(link);
            // One-based, so that 0 can mean no link is open. An index stays right when links_
            // grows.
            open_ = static_cast<uint32_t>(links_.size());
        }
        break;
    case SO_ATTRIBUTE: {
        if (call.Arg(0) == kAttributeLinkEnd) {
            open_ = 0;
            break;
        }
        if (call.Arg(0) != kAttributeLinkSet || open_ == 0) break;
        Link &link = links_[open_ - 1];
        switch (static_cast<int32_t>(call.Arg(1))) {
        case kLinkStream: {
            auto s = strings_.find(call.Arg(2));
            // An unregistered name leaves the stream empty, and StoredLinks then drops the link.
            link.stream = s != strings_.end() ? s->second : "";
            break;
        }
        case kLinkFile: link.linkedFile = true; break;
        case kLinkRange:
            link.hasRange = true;
            link.offset = call.Arg(2);
            link.length = call.Arg(3);
            break;
        case kLinkDeflate: link.deflated = call.Arg(2) != 0; break;
        default: break;
        }
        break;
    }
    case SO_PICTURE:
        // The object up to its data handle is what tells a used picture.
        if (call.payload != nullptr &&
            call.payloadSize >= offsetof(DzPictureObject, dataHandle) + sizeof(uint32_t)) {
            // Copied into a zeroed local because the payload may end right after the data handle;
            // fields past that stay zero.
            DzPictureObject object{};
            std::memcpy(&object, call.payload, offsetof(DzPictureObject, dataHandle) + sizeof(uint32_t));
            if (object.hasData != 0) used_[object.dataHandle] = true;
        }
        break;
    default: break;
    }
}

// Keeps the order of creation, which PictureStoreCollect relies on to pair links with slots. A
// link without a range stays in, so that it still uses up its slot and is reported there.
std::vector<PictureStoreSink::Link> PictureStoreSink::StoredLinks() const {
    std::vector<Link> stored;
    for (const Link &l : links_)
        if (!l.linkedFile && !l.stream.empty()) stored.push_back(l);
    return stored;
}

// Builds the 22-byte header from the 32 metafile header bytes: bounds at 4 to 19, width in EMUs at
// 20. Bounds 0 to 2880 with a width of 1828800 EMUs (two inches) give 2880 * 914400 / 1828800 =
// 1440 units per inch.
std::vector<uint8_t> PictureStorePlaceableHeader(const uint8_t m[32]) {
    const auto left = static_cast<int32_t>(Le32(m + 4)), top = static_cast<int32_t>(Le32(m + 8));
    const auto right = static_cast<int32_t>(Le32(m + 12)), bottom = static_cast<int32_t>(Le32(m + 16));
    const auto widthEmus = static_cast<int32_t>(Le32(m + 20));
    // Units per inch: the bounds' width over the picture's width in inches.
    uint16_t inch = kDefaultUnitsPerInch;
    // Taken in 64 bits, as the difference of two 32-bit bounds can overflow.
    const int64_t units = static_cast<int64_t>(right) - left;
    if (widthEmus > 0 && units > 0) {
        // Rounded half away from zero; 1 to 65535 once rounded.
        const double perInch = static_cast<double>(units) * kEmusPerInch / widthEmus;
        // Tested before the cast, so the result fits 16 bits and is never 0: 0.5 becomes 1 and
        // 65535.4 becomes 65535. Anything outside keeps the default of 1440.
        if (perInch >= 0.5 && perInch < 65535.5) {
            const auto whole = static_cast<uint32_t>(perInch);
            inch = static_cast<uint16_t>(whole + (perInch - whole >= 0.5 ? 1 : 0));
        }
    }
    // Bounds are 32-bit here but 16-bit in the file, so 40000 is stored as 32767 instead of
    // wrapping to a negative number.
    auto clamp16 = [](int32_t v) {
        return static_cast<uint16_t>(static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v));
    };
    std::vector<uint8_t> out;
    // Low word first: the bytes D7 CD C6 9A, which PictureStoreCollect reads as 0x9AC6CDD7 to
    // recognise a header already there.
    Put16(out, 0xCDD7);
    Put16(out, 0x9AC6);
    Put16(out, 0); // handle
    Put16(out, clamp16(left));
    Put16(out, clamp16(top));
    Put16(out, clamp16(right));
    Put16(out, clamp16(bottom));
    Put16(out, inch);
    Put16(out, 0);
    Put16(out, 0); // reserved
    // The checksum is the XOR of the ten words before it, so it has to be worked out and added
    // last.
    uint16_t sum = 0;
    for (size_t i = 0; i < out.size(); i += 2) sum ^= Le16(&out[i]);
    Put16(out, sum);
    return out;
}

// Returns one entry per slot, empty and failed ones included, so an entry's number always matches
// its place.
std::vector<StorePicture> PictureStoreCollect(const PictureStoreSink &sink, PictureStreams *streams,
                                              const std::vector<BlipStoreSlot> &slotsFound) {
    const std::vector<PictureStoreSink::Link> links = sink.StoredLinks();
    // One link per slot with data, in order; slots that do not agree with the links (another
    // store than the filter read) are not used, and the links are numbered as they came.
    std::vector<BlipStoreSlot> slots = slotsFound;
    size_t withData = 0;
    for (const BlipStoreSlot &s : slots) withData += s.size != 0 ? 1 : 0;
    const bool numbered = withData == links.size();
    // The size of 1 only marks each slot as filled. With four filled slots but three links, the
    // pictures are numbered 1 to 3 and the slots' offsets are ignored.
    if (!numbered) slots.assign(links.size(), BlipStoreSlot{1, 0});

    std::vector<StorePicture> pictures;
    size_t next = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        StorePicture p;
        p.number = static_cast<uint32_t>(i + 1);
        if (slots[i].size == 0) {
            p.kind = "empty";
            pictures.push_back(std::move(p));
            continue;
        }
        // Only filled slots advance next, so for slots filled, empty, filled, links 0 and 1 go to
        // numbers 1 and 3. The index stays in range because filled slots and links are equal in
        // number by now.
        const PictureStoreSink::Link &link = links[next++];
        p.used = sink.Used(link.handle);
        p.handle = link.handle;
        // The kind the blip record names, when the slot says where it is.
        if (numbered) {
            std::vector<uint8_t> h;
            // A failed read is not an error yet: the kind is then judged from the picture's own
            // bytes further down.
            p.kind = streams->Read(link.stream, slots[i].offset, 8, &h) ? KindOfInstance(HeaderAt(h.data()).instance)
                                                                         : "unknown";
        }
        std::vector<uint8_t> data;
        if (!link.hasRange || link.length == 0) {
            if (p.kind.empty()) p.kind = "unknown";
            p.error = "the picture has no data the filter knows how to find";
            pictures.push_back(std::move(p));
            continue;
        }
        if (!streams->Read(link.stream, link.offset, link.length, &data)) {
            if (p.kind.empty()) p.kind = "unknown";
            p.error = "the picture's bytes lie outside the stream";
            pictures.push_back(std::move(p));
            continue;
        }
        // The metafile header stands before the compression and filter bytes.
        std::vector<uint8_t> metafileHeader;
        // The header starts 34 bytes before the data, so data at offset 100 has it at 66. The
        // offset is checked first because a smaller one would wrap around when subtracted from.
        const bool haveHeader =
            link.offset >= kMetafileHeaderBytes + 2 &&
            streams->Read(link.stream, link.offset - kMetafileHeaderBytes - 2, kMetafileHeaderBytes,
                          &metafileHeader);
        if (link.deflated) {
            std::vector<uint8_t> inflated;
            bool overCap = false;
            if (!PictureInflate(data, kMaxInflated, &inflated, &overCap)) {
                if (p.kind.empty()) p.kind = "unknown";
                p.error = overCap ? "the compressed picture inflates to more than the " +
                                        std::to_string(kMaxInflated >> 20) + " MiB a picture may take"
                                  : "the compressed picture is damaged";
                pictures.push_back(std::move(p));
                continue;
            }
            data = std::move(inflated);
        }
        // Done after inflating, since compressed bytes would not show their kind. A kind named by
        // the blip record is kept without looking at the data.
        if (p.kind.empty() || p.kind == "unknown") p.kind = KindOfBytes(data);
        if (p.kind == "unknown") {
            p.error = "the picture is of no kind known";
            pictures.push_back(std::move(p));
            continue;
        }
        if (p.kind == "dib") {
            std::vector<uint8_t> bmp;
            if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') bmp = data;
            else if (!PictureDibToBmp(data, &bmp)) {
                // Kept as it is stored rather than lost.
                p.extension = "dib";
                p.bytes = std::move(data);
                // Here an entry has both bytes and an error, so an error alone does not mean there
                // is nothing to write.
                p.error = "the bitmap header is damaged: written as stored";
                pictures.push_back(std::move(p));
                continue;
            }
            data = std::move(bmp);
        } else if (p.kind == "wmf") {
            // A WMF that already begins with a placeable header must not get a second one. Without
            // a metafile header to build from, it is written as stored.
            if (!(data.size() >= 4 && Le32(data.data()) == 0x9AC6CDD7u) && haveHeader) {
                std::vector<uint8_t> file = PictureStorePlaceableHeader(metafileHeader.data());
                file.insert(file.end(), data.begin(), data.end());
                data = std::move(file);
            }
        } else if (p.kind == "pict") {
            std::vector<uint8_t> file(512, 0);
            file.insert(file.end(), data.begin(), data.end());
            data = std::move(file);
        }
        p.extension = ExtensionOf(p.kind);
        p.bytes = std::move(data);
        pictures.push_back(std::move(p));
    }
    return pictures;
}

// The presentation stream is looked for in the storage of the first link's stream: X\Pictures
// leads to X\PowerPoint Document, and a name without a backslash to the root.
std::vector<StorePicture> PictureStoreRead(HostFile *root, const PictureStoreSink &sink) {
    HostFilePictureStreams streams(root);
    const std::vector<PictureStoreSink::Link> links = sink.StoredLinks();
    // The presentation stream beside the Pictures stream the filter named.
    std::string document = "PowerPoint Document";
    if (!links.empty()) {
        const size_t slash = links.front().stream.rfind('\\');
        if (slash != std::string::npos) document = links.front().stream.substr(0, slash + 1) + document;
    }
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    std::vector<BlipStoreSlot> slots;
    // If the stream cannot be read, slots stays empty and PictureStoreCollect numbers the pictures
    // in link order instead of failing.
    if (!links.empty() && streams.Size(document, &size) && streams.Read(document, 0, size, &bytes))
        slots = PictureStoreScan(bytes);
    return PictureStoreCollect(sink, &streams, slots);
}
