// The HostFile routines over a compound file read by the host itself: the header, the sector
// allocation table (through the header's list and the extra list sectors), the directory and
// the small-stream table, each checked against the file's bytes before it is used. The filter
// reads a stream in 2048-byte pieces, seeks from the start or the end, and asks the position; a
// position past the end is kept and reads there deliver nothing, as with a plain file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// The layout of a compound file.
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderSize = 512;
constexpr size_t kHeaderSectorShift = 30;    // u16: 9 (512-byte sectors) or 12 (4096)
constexpr size_t kHeaderMiniSectorShift = 32; // u16: 6 (64-byte small sectors)
constexpr size_t kHeaderFatSectors = 44;      // u32: sectors of the allocation table
constexpr size_t kHeaderFirstDirSector = 48;  // u32
constexpr size_t kHeaderFirstMiniFat = 60;    // u32
constexpr size_t kHeaderMiniFatSectors = 64;  // u32
constexpr size_t kHeaderFirstDifat = 68;      // u32: the first extra list sector
constexpr size_t kHeaderDifatSectors = 72;    // u32
constexpr size_t kHeaderDifat = 76;           // 109 u32: the first allocation-table sectors
constexpr uint32_t kHeaderDifatEntries = 109;
constexpr uint32_t kSectorShiftSmall = 9;
constexpr uint32_t kSectorShiftLarge = 12;
constexpr uint32_t kMiniSectorShift = 6;
// Streams shorter than this live in the small sectors of the root's stream.
constexpr uint64_t kMiniStreamCutoff = 4096;

// Sector numbers at and above kMaxRegularSector are markers, not sectors.
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr uint32_t kNoEntry = 0xFFFFFFFFu; // a sibling or child link that points nowhere

// A directory entry: 128 bytes.
constexpr size_t kDirEntrySize = 128;
constexpr size_t kDirNameBytes = 64;   // UTF-16LE, 32 units with the terminator
constexpr size_t kDirNameLength = 64;  // u16: the name's bytes with the terminator
constexpr size_t kDirType = 66;        // u8
constexpr size_t kDirLeft = 68;        // u32
constexpr size_t kDirRight = 72;       // u32
constexpr size_t kDirChild = 76;       // u32
constexpr size_t kDirStart = 116;      // u32
constexpr size_t kDirSize = 120;       // u64 (only the low half in 512-byte-sector files)
constexpr uint8_t kTypeStorage = 1;
constexpr uint8_t kTypeStream = 2;
constexpr uint8_t kTypeRoot = 5;

uint16_t U16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t U64(const uint8_t *p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

struct Entry {
    std::string name; // UTF-8
    uint8_t type = 0;
    uint32_t left = kNoEntry, right = kNoEntry, child = kNoEntry;
    uint32_t start = 0;
    uint64_t size = 0;
};

// The whole file: its bytes (mapped, or a copy of a caller's buffer), its tables, and what
// was found damaged while its streams were read. Shared by the root and every node opened
// from it, so that any may be closed first.
struct Document {
    const uint8_t *data = nullptr;
    size_t size = 0;
    void *mapping = nullptr;
    std::vector<uint8_t> copy;
    uint32_t sectorShift = kSectorShiftSmall;
    uint32_t sectors = 0;            // sectors the file holds after its header
    std::vector<uint32_t> fat;       // next sector of each sector
    std::vector<uint32_t> miniFat;   // next small sector of each small sector
    std::vector<uint32_t> miniChain; // the sectors of the root's stream, in order
    std::vector<Entry> entries;
    std::string damage; // the first stream that ended before its stated size

    ~Document() {
        if (mapping != nullptr) munmap(mapping, size);
    }
    uint32_t SectorSize() const { return 1u << sectorShift; }
    // The file offset of a sector, or SIZE_MAX when it begins outside the file. The last
    // sector may be cut short: callers bound their reads by the file's size.
    size_t SectorOffset(uint32_t sector) const {
        const uint64_t at = (static_cast<uint64_t>(sector) + 1) << sectorShift;
        if (sector >= kMaxRegularSector || at >= size) return SIZE_MAX;
        return static_cast<size_t>(at);
    }
    // The bytes of a sector from offset within it that the file holds.
    size_t Held(size_t offset, size_t within) const {
        if (offset == SIZE_MAX || within >= size - offset) return 0;
        return std::min<size_t>(SectorSize() - within, size - offset - within);
    }
};

// The sectors of a chain from first, in order: at most limit of them, stopping at the end
// marker, at a number outside the table, or where the chain comes back to a sector it holds.
std::vector<uint32_t> Chain(const std::vector<uint32_t> &table, uint32_t first, uint64_t limit) {
    std::vector<uint32_t> chain;
    if (first >= table.size() || limit == 0) return chain;
    limit = std::min<uint64_t>(limit, table.size());
    std::vector<bool> seen(table.size());
    for (uint32_t s = first; s < table.size() && !seen[s] && chain.size() < limit; s = table[s]) {
        seen[s] = true;
        chain.push_back(s);
    }
    return chain;
}

// Reads the table a chain of sectors holds as 32-bit numbers; a sector outside the file reads
// as free sectors.
std::vector<uint32_t> TableOf(const Document &doc, const std::vector<uint32_t> &sectors) {
    const uint32_t per = doc.SectorSize() / 4;
    std::vector<uint32_t> table(sectors.size() * per, kFreeSector);
    for (size_t i = 0; i < sectors.size(); ++i) {
        const size_t at = doc.SectorOffset(sectors[i]);
        const size_t held = doc.Held(at, 0) / 4;
        for (uint32_t j = 0; j < held; ++j) table[i * per + j] = U32(doc.data + at + 4 * j);
    }
    return table;
}

std::string NameOf(const uint8_t *p) {
    uint16_t units = U16(p + kDirNameLength) / 2;
    if (units == 0 || units > kDirNameBytes / 2) units = kDirNameBytes / 2;
    std::string name;
    for (uint16_t i = 0; i < units; ++i) {
        uint32_t c = U16(p + 2 * i);
        if (c == 0) break;
        // A pair of surrogates is one character; a lone one stands for U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            const uint32_t low = U16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
        HostAppendUtf8(name, c);
    }
    return name;
}

// Reads the header and the tables; false with the reason when the bytes are not a compound
// file this reader can follow.
bool Load(Document &doc, std::string *error) {
    if (doc.size < kHeaderSize || std::memcmp(doc.data, kSignature, sizeof kSignature) != 0) {
        *error = "not an OLE2 compound document (no compound-file signature)";
        return false;
    }
    const uint8_t *h = doc.data;
    const uint16_t shift = U16(h + kHeaderSectorShift);
    if ((shift != kSectorShiftSmall && shift != kSectorShiftLarge) ||
        U16(h + kHeaderMiniSectorShift) != kMiniSectorShift) {
        *error = "not an OLE2 compound document (unknown sector size)";
        return false;
    }
    doc.sectorShift = shift;
    // Sectors after the header, the last one perhaps cut short.
    const uint64_t held = ((static_cast<uint64_t>(doc.size) + doc.SectorSize() - 1) >> shift) - 1;
    doc.sectors = static_cast<uint32_t>(std::min<uint64_t>(held, kMaxRegularSector));
    const uint32_t per = doc.SectorSize() / 4;

    // The allocation table's sectors: the header's list, then the extra list sectors, each
    // ending with the number of the next. No more than the file can hold.
    const uint32_t fatSectors = std::min(U32(h + kHeaderFatSectors), doc.sectors);
    std::vector<uint32_t> fatList;
    for (uint32_t i = 0; i < kHeaderDifatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(U32(h + kHeaderDifat + 4 * i));
    uint32_t next = U32(h + kHeaderFirstDifat);
    std::vector<bool> seen(doc.sectors);
    for (uint32_t n = 0; fatList.size() < fatSectors && n < U32(h + kHeaderDifatSectors) &&
                         next < doc.sectors && !seen[next];
         ++n) {
        seen[next] = true;
        const size_t at = doc.SectorOffset(next);
        if (doc.Held(at, 0) < doc.SectorSize()) break;
        for (uint32_t j = 0; j + 1 < per && fatList.size() < fatSectors; ++j)
            fatList.push_back(U32(doc.data + at + 4 * j));
        next = U32(doc.data + at + 4 * (per - 1));
    }
    doc.fat = TableOf(doc, fatList);
    // A sector number beyond the table itself cannot be followed: such a table is not one this
    // reader trusts for any chain.
    for (uint32_t next : doc.fat)
        if (next < kMaxRegularSector && next >= doc.fat.size()) {
            *error = "inconsistent sector allocation table (it names a sector beyond its end)";
            return false;
        }
    // Entries for sectors the file does not hold are of no use and only cost memory.
    if (doc.fat.size() > doc.sectors) doc.fat.resize(doc.sectors);

    // The directory: a chain of sectors of 128-byte entries.
    const std::vector<uint32_t> dirChain = Chain(doc.fat, U32(h + kHeaderFirstDirSector), doc.sectors);
    for (uint32_t s : dirChain) {
        const size_t at = doc.SectorOffset(s);
        const size_t held = doc.Held(at, 0) / kDirEntrySize;
        for (uint32_t j = 0; j < held; ++j) {
            const uint8_t *p = doc.data + at + j * kDirEntrySize;
            Entry e;
            e.type = p[kDirType];
            if (e.type == kTypeStorage || e.type == kTypeStream || e.type == kTypeRoot) {
                e.name = NameOf(p);
                e.left = U32(p + kDirLeft);
                e.right = U32(p + kDirRight);
                e.child = U32(p + kDirChild);
                e.start = U32(p + kDirStart);
                e.size = shift == kSectorShiftSmall ? U32(p + kDirSize) : U64(p + kDirSize);
                // A stream larger than the whole file is no stream: it is left out.
                if (e.type == kTypeStream && e.size > doc.size) e.type = 0;
            }
            doc.entries.push_back(std::move(e));
        }
    }
    if (doc.entries.empty() || doc.entries[0].type != kTypeRoot) {
        *error = "not an OLE2 compound document (the directory has no root entry)";
        return false;
    }

    // The small sectors: their table, and the root's stream that holds them.
    const uint32_t miniFatSectors = std::min(U32(h + kHeaderMiniFatSectors), doc.sectors);
    doc.miniFat = TableOf(doc, Chain(doc.fat, U32(h + kHeaderFirstMiniFat), miniFatSectors));
    const Entry &root = doc.entries[0];
    const uint64_t rootSectors = (root.size + doc.SectorSize() - 1) >> shift;
    doc.miniChain = Chain(doc.fat, root.start, rootSectors);
    const uint64_t miniSectors = static_cast<uint64_t>(doc.miniChain.size()) << (shift - kMiniSectorShift);
    if (doc.miniFat.size() > miniSectors) doc.miniFat.resize(static_cast<size_t>(miniSectors));
    return true;
}

// The entries of a storage, in the order of its tree of names; each entry is taken once.
std::vector<uint32_t> ChildrenOf(const Document &doc, uint32_t storage) {
    std::vector<uint32_t> children, stack;
    std::vector<bool> seen(doc.entries.size());
    seen[storage] = true;
    uint32_t at = doc.entries[storage].child;
    while (true) {
        while (at < doc.entries.size() && !seen[at] && doc.entries[at].type != 0) {
            seen[at] = true;
            stack.push_back(at);
            at = doc.entries[at].left;
        }
        if (stack.empty()) break;
        const uint32_t e = stack.back();
        stack.pop_back();
        if (doc.entries[e].type != kTypeRoot) children.push_back(e);
        at = doc.entries[e].right;
    }
    return children;
}

struct Node {
    HostFile file; // first, so that the HostFile address is the node's
    std::shared_ptr<Document> doc;
    uint32_t entry = 0;
    bool storage = false;
    bool small = false;          // a stream in the small sectors
    std::vector<uint32_t> chain; // the stream's sectors (small ones when small)
    uint64_t position = 0;       // the position the filter asked for
    uint64_t size = 0;
};

Node *NodeOf(HostFile *file) { return reinterpret_cast<Node *>(file); }

int32_t NodeClose(HostFile *self);
int32_t NodeRead(HostFile *self, void *buffer, uint32_t count, uint32_t *got);
int32_t NodeUnused(HostFile *) { return -1; }
int32_t NodeSeek(HostFile *self, int32_t origin, int32_t offset);
int32_t NodeTell(HostFile *self, uint32_t *position);
int32_t NodeQuery(HostFile *, int32_t, int32_t) { return 0; } // no handle is itself the stream
int32_t NodeOpen(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t one);

Node *NewNode(std::shared_ptr<Document> doc, uint32_t entry) {
    auto *node = new (std::nothrow) Node{};
    if (node == nullptr) return nullptr;
    node->file = HostFile{NodeClose, NodeRead, NodeUnused, NodeSeek, NodeTell, NodeQuery, NodeOpen};
    const Entry &e = doc->entries[entry];
    node->entry = entry;
    node->storage = e.type != kTypeStream;
    if (!node->storage) {
        node->size = e.size;
        node->small = e.size < kMiniStreamCutoff;
        // Only the sectors the stated size needs; a chain shorter than that is found when a
        // read reaches past it.
        if (node->small)
            node->chain = Chain(doc->miniFat, e.start, (e.size + (1u << kMiniSectorShift) - 1) >> kMiniSectorShift);
        else
            node->chain = Chain(doc->fat, e.start, (e.size + doc->SectorSize() - 1) >> doc->sectorShift);
    }
    node->doc = std::move(doc);
    return node;
}

int32_t NodeClose(HostFile *self) {
    if (self == nullptr) return -1;
    delete NodeOf(self);
    return 0;
}

// The file offset of byte `at` of a stream and how many bytes from there lie together in the
// file, up to about `want`: the rest of its sector, and of the sectors of the chain that follow
// it in the file (most streams are written in one piece); 0 when the stream's sectors do not
// reach that byte or it lies outside the file.
size_t Locate(const Node &node, uint64_t at, size_t want, size_t *offset) {
    const Document &doc = *node.doc;
    if (!node.small) {
        uint64_t index = at >> doc.sectorShift;
        if (index >= node.chain.size()) return 0;
        const size_t base = doc.SectorOffset(node.chain[index]);
        const size_t within = static_cast<size_t>(at & (doc.SectorSize() - 1));
        *offset = base + within;
        size_t span = doc.Held(base, within);
        // A sector begins where the last one ended only when that one was whole.
        while (span != 0 && span < want && ++index < node.chain.size() &&
               doc.SectorOffset(node.chain[index]) == *offset + span) {
            const size_t more = doc.Held(*offset + span, 0);
            if (more == 0) break;
            span += more;
        }
        return span;
    }
    const uint64_t index = at >> kMiniSectorShift;
    if (index >= node.chain.size()) return 0;
    const uint64_t inRoot = (static_cast<uint64_t>(node.chain[index]) << kMiniSectorShift) +
                            (at & ((1u << kMiniSectorShift) - 1));
    const uint64_t rootSector = inRoot >> doc.sectorShift;
    if (rootSector >= doc.miniChain.size()) return 0;
    const size_t base = doc.SectorOffset(doc.miniChain[rootSector]);
    const size_t within = static_cast<size_t>(inRoot & (doc.SectorSize() - 1));
    *offset = base + within;
    // The rest of this small sector, as far as the file holds it.
    return std::min(doc.Held(base, within),
                    (1u << kMiniSectorShift) - static_cast<size_t>(at & ((1u << kMiniSectorShift) - 1)));
}

int32_t NodeRead(HostFile *self, void *buffer, uint32_t count, uint32_t *got) {
    if (got != nullptr) *got = 0;
    if (self == nullptr || buffer == nullptr || got == nullptr) return -1;
    Node *node = NodeOf(self);
    if (node->storage) return -1;
    if (node->position >= node->size) return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(node->size - node->position, count));
    // The whole piece or nothing: a piece that reaches past the stream's sectors fails.
    auto *out = static_cast<uint8_t *>(buffer);
    for (size_t done = 0; done < n;) {
        size_t offset = 0;
        const size_t span = Locate(*node, node->position + done, n - done, &offset);
        if (span == 0) {
            // The directory gives the stream more bytes than its sectors hold: a cut file.
            Document &doc = *node->doc;
            if (doc.damage.empty())
                doc.damage = "the stream \"" + doc.entries[node->entry].name +
                             "\" ends early: its data stops near byte " +
                             std::to_string(node->position) + " of its " + std::to_string(node->size);
            return -1;
        }
        const size_t take = std::min(span, n - done);
        std::memcpy(out + done, node->doc->data + offset, take);
        done += take;
    }
    node->position += n;
    *got = static_cast<uint32_t>(n);
    return 0;
}

int32_t NodeSeek(HostFile *self, int32_t origin, int32_t offset) {
    if (self == nullptr) return -1;
    Node *node = NodeOf(self);
    int64_t base;
    switch (origin) {
    case DZ_SEEK_SET: base = 0; break;
    case DZ_SEEK_CUR: base = static_cast<int64_t>(node->position); break;
    case DZ_SEEK_END: base = static_cast<int64_t>(std::min<uint64_t>(node->size, INT64_MAX / 2)); break;
    default: return -1;
    }
    const int64_t to = base + offset;
    if (to < 0) return -1;
    node->position = static_cast<uint64_t>(to);
    return 0;
}

int32_t NodeTell(HostFile *self, uint32_t *position) {
    if (self == nullptr || position == nullptr) return -1;
    const uint64_t at = NodeOf(self)->position;
    if (at > UINT32_MAX) return -1;
    *position = static_cast<uint32_t>(at);
    return 0;
}

bool SameIgnoringAsciiCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

int32_t NodeOpen(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t /*one*/) {
    if (result == nullptr) return -1;
    *result = nullptr;
    if (request == nullptr || request->parent == nullptr) return -1;
    if (mode != DZ_OPEN_STREAM && mode != DZ_OPEN_STORAGE) return -1;
    Node *parent = NodeOf(request->parent);
    if (!parent->storage) return -1;

    char raw[sizeof request->name + 1];
    std::memcpy(raw, request->name, sizeof request->name);
    raw[sizeof request->name] = 0;
    const std::string name = raw;
    if (name.empty()) return -1;

    // The child by name: exactly, else without regard to ASCII case.
    const Document &doc = *parent->doc;
    const std::vector<uint32_t> children = ChildrenOf(doc, parent->entry);
    uint32_t found = kNoEntry;
    for (uint32_t c : children)
        if (doc.entries[c].name == name) {
            found = c;
            break;
        }
    for (size_t i = 0; found == kNoEntry && i < children.size(); ++i)
        if (SameIgnoringAsciiCase(doc.entries[children[i]].name, name)) found = children[i];
    if (found == kNoEntry) return -1;
    if ((doc.entries[found].type == kTypeStream) != (mode == DZ_OPEN_STREAM)) return -1;
    Node *node = NewNode(parent->doc, found);
    if (node == nullptr) return -1;
    *result = &node->file;
    return 0;
}

HostFile *OpenDocument(std::shared_ptr<Document> doc, std::string *error) {
    if (!Load(*doc, error)) return nullptr;
    Node *node = NewNode(std::move(doc), 0);
    if (node == nullptr) {
        *error = "out of memory";
        return nullptr;
    }
    return &node->file;
}

} // namespace

HostFile *HostOpenCompoundFile(const char *path, std::string *error) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = std::strerror(errno);
        return nullptr;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        *error = "it is a directory";
        return nullptr;
    }
    auto doc = std::make_shared<Document>();
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        void *map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            doc->mapping = map;
            doc->data = static_cast<const uint8_t *>(map);
            doc->size = static_cast<size_t>(st.st_size);
        }
    }
    if (doc->mapping == nullptr) {
        // Not a file that maps (a pipe, a device): its bytes are read into memory, once its
        // first bytes show a compound file, and no more than 4 GB of them, so that an endless
        // input (/dev/zero) ends at once and a pipe cannot take all memory.
        constexpr size_t kMaxUnmapped = size_t{1} << 32;
        uint8_t chunk[65536];
        ssize_t n;
        while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR)) {
            if (n < 0) continue;
            doc->copy.insert(doc->copy.end(), chunk, chunk + n);
            if (doc->copy.size() >= sizeof kSignature &&
                std::memcmp(doc->copy.data(), kSignature, sizeof kSignature) != 0)
                break; // Load names it
            if (doc->copy.size() > kMaxUnmapped) {
                *error = "more than 4 GB to read from a pipe or device";
                close(fd);
                return nullptr;
            }
        }
        if (n < 0) {
            *error = std::strerror(errno);
            close(fd);
            return nullptr;
        }
        doc->data = doc->copy.data();
        doc->size = doc->copy.size();
    }
    close(fd);
    return OpenDocument(std::move(doc), error);
}

HostFile *HostOpenCompoundMemory(const void *bytes, size_t size, std::string *error) {
    auto doc = std::make_shared<Document>();
    const auto *b = static_cast<const uint8_t *>(bytes);
    if (b != nullptr) doc->copy.assign(b, b + size);
    doc->data = doc->copy.data();
    doc->size = doc->copy.size();
    return OpenDocument(std::move(doc), error);
}

std::string HostCompoundFileDamage(HostFile *root) {
    if (root == nullptr || root->close != NodeClose) return "";
    return NodeOf(root)->doc->damage;
}

void HostCloseFile(HostFile *file) {
    if (file != nullptr && file->close != nullptr) file->close(file);
}

uint16_t HostChooseFileType(HostFile *root) {
    if (root == nullptr || root->open == nullptr) return DZ_FILETYPE_PP97_98;
    HostOpenRequest request{};
    request.parent = root;
    std::strcpy(request.name, "PP97_DUALSTORAGE");
    HostFile *dual = nullptr;
    if (root->open(&dual, DZ_OPEN_STORAGE, &request, 1) == 0 && dual != nullptr) {
        if (dual->close != nullptr) dual->close(dual);
        return DZ_FILETYPE_DUAL_PP95_97;
    }
    return DZ_FILETYPE_PP97_98;
}
