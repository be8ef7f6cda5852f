// The in-memory storage behind the host file interface, with its call counters.
#include "tests/support/memory_storage.h"

#include <cstring>
#include <set>
#include <sstream>

namespace dzfx {

// Serves a tree of byte streams held in memory through a table of file routines, counting the
// calls on each handle and in the owner's totals. A handle begins with the HostFile that is given
// out, so a routine gets back to its handle by a cast once the process-wide registry has confirmed
// the address. Open looks up a child by name in the parent's storage and adds a handle pointing
// into root_, which must therefore stay unchanged. Close only counts, so calls on closed handles
// still reach live memory and can be tallied. The closing functions convert between streams and
// one flat fuzz input.
struct MemoryStorage::Handle {
    HostFile file; // first member: the filter holds a HostFile *
    MemoryStorage *owner = nullptr;
    std::string name;
    const Storage *storage = nullptr; // a storage handle
    const Bytes *stream = nullptr;    // a stream handle
    uint32_t position = 0;
    int closes = 0;
    Calls calls;
};

namespace {

// Folds only A to Z, whatever the locale: "PICTURES" matches "Pictures", while bytes above 0x7F
// must be equal.
bool SameIgnoringAsciiCase(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A child by name: the exact name first, then without regard to ASCII case, as compound files
// compare names.
template <typename List> auto FindChild(const List &list, const std::string &name) -> decltype(&list.front().second) {
    // A full exact pass comes first, so with "pictures" and "Pictures" both listed, asking for the
    // second spelling does not return the first.
    for (const auto &[n, child] : list)
        if (n == name) return &child;
    for (const auto &[n, child] : list)
        if (SameIgnoringAsciiCase(n, name)) return &child;
    return nullptr;
}

// Every live handle of every storage, so that a handle the filter passes back (the parent of
// an open request above all) is recognised before it is used.
std::set<const void *> &Registry() {
    // One set serves all storages and is built on first use. Nothing here locks it, so storages
    // must not be used from several threads at once.
    static std::set<const void *> registry;
    return registry;
}

} // namespace

// The root handle must point at the member, not at the moved-from argument; root_ is declared
// before handles_ and so is ready first. The root stays element 0, which Root, RootCloses and the
// loops starting at 1 rely on.
MemoryStorage::MemoryStorage(Storage root) : root_(std::move(root)) { NewHandle("", &root_, nullptr); }

MemoryStorage::MemoryStorage(const StreamSet &streams) : MemoryStorage(Storage{streams, {}}) {}

MemoryStorage::~MemoryStorage() {
    // A stale address left here could later match an unrelated object placed in the same memory.
    for (Handle &h : handles_) Registry().erase(&h);
}

// Either storage or stream is set, the other being null, and the routines tell the handle's kind
// by that. Growing the deque at its end leaves earlier handles in place, so pointers already given
// out stay valid.
MemoryStorage::Handle &MemoryStorage::NewHandle(const std::string &name, const Storage *storage,
                                                const Bytes *stream) {
    Handle &h = handles_.emplace_back();
    h.file.close = &Close;
    h.file.read = &Read;
    h.file.unused = &Unused;
    h.file.seek = &Seek;
    h.file.tell = &Tell;
    h.file.query = &Query;
    h.file.open = &Open;
    h.owner = this;
    h.name = name;
    h.storage = storage;
    h.stream = stream;
    Registry().insert(&h);
    return h;
}

HostFile *MemoryStorage::Root() { return &handles_.front().file; }

// Compares the address only and reads nothing through it, so an unknown pointer gives null without
// being dereferenced. Closed handles are still found.
MemoryStorage::Handle *MemoryStorage::Lookup(HostFile *file) {
    if (file == nullptr || Registry().count(file) == 0) return nullptr;
    return reinterpret_cast<Handle *>(file);
}

// Records the use but does not refuse it; the calling routine carries on as usual.
void MemoryStorage::Touch(Handle &h) {
    if (h.closes > 0) ++usesAfterClose_;
}

// A second close also returns 0 and shows as a count of 2; it is not added to usesAfterClose_.
int32_t MemoryStorage::Close(HostFile *self) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.close;
    ++h->owner->total_.close;
    ++h->closes;
    return 0;
}

// A short read succeeds: at position 8 of a 10-byte stream, asking for 5 bytes copies 2, and the
// next read reports 0 bytes, also with result 0.
int32_t MemoryStorage::Read(HostFile *self, void *buffer, uint32_t count, uint32_t *got) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.read;
    ++h->owner->total_.read;
    h->owner->Touch(*h);
    if (got != nullptr) *got = 0;
    if (h->stream == nullptr) return -1;
    const size_t size = h->stream->size();
    const size_t left = h->position < size ? size - h->position : 0;
    const size_t n = count < left ? count : left;
    // An empty stream may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n > 0) std::memcpy(buffer, h->stream->data() + h->position, n);
    h->position += static_cast<uint32_t>(n);
    if (got != nullptr) *got = static_cast<uint32_t>(n);
    return 0;
}

int32_t MemoryStorage::Unused(HostFile *self) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.unused;
    ++h->owner->total_.unused;
    return -1;
}

// A failed seek leaves the position as it was. In a 100-byte stream, DZ_SEEK_END with -10 gives
// 90, and position 100 itself is allowed.
int32_t MemoryStorage::Seek(HostFile *self, int32_t origin, int32_t offset) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.seek;
    ++h->owner->total_.seek;
    h->owner->Touch(*h);
    if (h->stream == nullptr) return -1;
    const int64_t size = static_cast<int64_t>(h->stream->size());
    int64_t base = 0;
    if (origin == DZ_SEEK_CUR) base = h->position;
    else if (origin == DZ_SEEK_END) base = size;
    else if (origin != DZ_SEEK_SET) return -1;
    // The sum is 64-bit, so a large offset cannot wrap round into the valid range.
    const int64_t to = base + offset;
    // Like a compound-file stream: no position before the start or past the end.
    if (to < 0 || to > size) return -1;
    h->position = static_cast<uint32_t>(to);
    return 0;
}

int32_t MemoryStorage::Tell(HostFile *self, uint32_t *position) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.tell;
    ++h->owner->total_.tell;
    h->owner->Touch(*h);
    if (h->stream == nullptr || position == nullptr) return -1;
    *position = h->position;
    return 0;
}

int32_t MemoryStorage::Query(HostFile *self, int32_t /*code*/, int32_t /*value*/) {
    Handle *h = Lookup(self);
    if (h == nullptr) return -1;
    ++h->calls.query;
    ++h->owner->total_.query;
    h->owner->Touch(*h);
    return h->owner->queryAnswer;
}

// There is no handle argument of its own: the parent in the request leads to the owning storage.
// An unknown parent has no owner, so that failure is neither counted nor logged.
int32_t MemoryStorage::Open(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t /*one*/) {
    if (result != nullptr) *result = nullptr;
    if (request == nullptr) return -1;
    Handle *parent = Lookup(request->parent);
    if (parent == nullptr) return -1;
    MemoryStorage *self = parent->owner;
    ++parent->calls.open;
    ++self->total_.open;
    self->Touch(*parent);

    OpenCall call;
    call.mode = mode;
    // The length is bounded by the field, since a name may fill it without a terminating zero.
    call.name.assign(request->name, strnlen(request->name, sizeof request->name));
    Handle *opened = nullptr;
    if (parent->storage != nullptr && result != nullptr) {
        if (mode == DZ_OPEN_STREAM) {
            if (const Bytes *s = FindChild(parent->storage->streams, call.name))
                opened = &self->NewHandle(call.name, nullptr, s);
        } else if (mode == DZ_OPEN_STORAGE) {
            if (const Storage *s = FindChild(parent->storage->storages, call.name))
                opened = &self->NewHandle(call.name, s, nullptr);
        }
    }
    // A missing child, an unknown mode, a stream as parent and a null result all end here as a
    // logged failure.
    call.ok = opened != nullptr;
    self->opens_.push_back(call);
    if (opened == nullptr) return -1;
    *result = &opened->file;
    return 0;
}

std::vector<MemoryStorage::HandleInfo> MemoryStorage::Handles() const {
    std::vector<HandleInfo> out;
    for (const Handle &h : handles_) out.push_back(HandleInfo{h.name, h.stream != nullptr, h.closes, h.calls});
    return out;
}

// Gives the names as requested, which may differ in case from the stored ones.
std::vector<std::string> MemoryStorage::OpenedNames() const {
    std::vector<std::string> out;
    for (const OpenCall &c : opens_)
        if (c.ok) out.push_back(c.name);
    return out;
}

int MemoryStorage::OpenHandles() const {
    int n = 0;
    for (size_t i = 1; i < handles_.size(); ++i)
        if (handles_[i].closes == 0) ++n;
    return n;
}

// Catches both a leak (0 closes) and a double close (2); true when nothing was opened.
bool MemoryStorage::EveryHandleClosedOnce() const {
    for (size_t i = 1; i < handles_.size(); ++i)
        if (handles_[i].closes != 1) return false;
    return true;
}

int MemoryStorage::RootCloses() const { return handles_.front().closes; }

std::string MemoryStorage::Report() const {
    std::ostringstream out;
    for (size_t i = 0; i < handles_.size(); ++i) {
        const Handle &h = handles_[i];
        out << (i == 0 ? "root" : h.stream != nullptr ? "stream \"" + h.name + "\"" : "storage \"" + h.name + "\"")
            << ": closed " << h.closes << "x, read " << h.calls.read << ", seek " << h.calls.seek
            << ", tell " << h.calls.tell << ", query " << h.calls.query << ", open " << h.calls.open << "\n";
    }
    for (const OpenCall &c : opens_)
        out << "open mode " << c.mode << " \"" << c.name << "\" " << (c.ok ? "ok" : "failed") << "\n";
    if (usesAfterClose_ > 0) out << usesAfterClose_ << " calls on closed handles\n";
    return out.str();
}

// --- fuzz inputs -------------------------------------------------------------------------------

namespace {
// The fuzz format holds no names, so this order assigns the chunks; changing it changes what
// existing inputs mean. kFuzzStreams must match the number of entries.
const std::string *FuzzNames() {
    static const std::string names[] = {kDocumentStream, kCurrentUserStream, kPicturesStream,
                                        kSummaryStream, kDocSummaryStream};
    return names;
}
constexpr size_t kFuzzStreams = 5;
constexpr uint32_t kAbsent = 0xFFFFFFFFu;
} // namespace

// For example, 02 00 00 00 41 42 FF FF FF FF gives a first stream "AB", skips the second, and ends
// with the other three absent.
StreamSet SplitFuzzInput(const uint8_t *data, size_t size) {
    StreamSet out;
    size_t at = 0;
    for (size_t i = 0; i < kFuzzStreams && at + 4 <= size; ++i) {
        const uint32_t length = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                                (static_cast<uint32_t>(data[at + 2]) << 16) |
                                (static_cast<uint32_t>(data[at + 3]) << 24);
        at += 4;
        if (length == kAbsent) continue;
        // The loop condition keeps at within size, so the subtraction cannot wrap; a length of 10
        // with 3 bytes left takes 3.
        const size_t n = length < size - at ? length : size - at;
        out.emplace_back(FuzzNames()[i], Bytes(data + at, data + at + n));
        at += n;
    }
    return out;
}

// Writes a length for each of the five names, present or not, to keep later chunks in their
// places. An empty stream gets 0, which differs from the absent marker.
Bytes JoinFuzzInput(const StreamSet &streams) {
    Bytes out;
    for (size_t i = 0; i < kFuzzStreams; ++i) {
        const Bytes *s = FindStream(streams, FuzzNames()[i]);
        PutU32(out, s == nullptr ? kAbsent : static_cast<uint32_t>(s->size()));
        if (s != nullptr) out.insert(out.end(), s->begin(), s->end());
    }
    return out;
}

} // namespace dzfx
