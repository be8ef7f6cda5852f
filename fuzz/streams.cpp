// Reading the streams of a presentation through the host file interface.
#include "fuzz/streams.h"

#include <cstring>

#include "host/host.h"

namespace dzfuzz {

namespace {

// Copies a presentation's streams into memory by opening, reading and closing them one after
// another through the host's file calls. A child that cannot be opened comes back as null, which
// the callers take to mean that it is absent, while a failed read ends the whole job. Whoever
// opens a handle closes it: the root stays with the caller of ReadPresentationStreams, and
// ReadPresentationFile closes the one it opened.
HostFile *OpenChild(HostFile *parent, int32_t mode, const std::string &name) {
    HostOpenRequest request{};
    request.parent = parent;
    // A name exactly as long as the array is refused too, because the copy below includes the
    // terminating zero.
    if (name.size() >= sizeof request.name) return nullptr;
    std::memcpy(request.name, name.c_str(), name.size() + 1);
    HostFile *child = nullptr;
    if (parent->open(&child, mode, &request, 1) != 0) return nullptr;
    return child;
}

// The whole stream; false when the host fails part-way.
bool ReadAll(HostFile *stream, dzfx::Bytes *out) {
    out->clear();
    if (stream->seek(stream, DZ_SEEK_SET, 0) != 0) return false;
    uint8_t buffer[1 << 16];
    for (;;) {
        uint32_t got = 0;
        if (stream->read(stream, buffer, sizeof buffer, &got) != 0) return false;
        // A successful read of zero bytes marks the end, so short reads are fine. With full
        // buffers, 150000 bytes arrive as 65536, 65536 and 18928, then 0.
        if (got == 0) return true;
        // Must come before the insert, which would otherwise copy from beyond the buffer.
        if (got > sizeof buffer) return false;
        out->insert(out->end(), buffer, buffer + got);
    }
}

} // namespace

bool ReadPresentationStreams(HostFile *root, dzfx::StreamSet *out, std::string *error) {
    out->clear();
    if (root == nullptr) {
        *error = "no storage";
        return false;
    }
    HostFile *dual = OpenChild(root, DZ_OPEN_STORAGE, dzfx::kDualStorage);
    HostFile *storage = dual != nullptr ? dual : root;
    bool ok = true;
    for (const std::string *name : {&dzfx::kDocumentStream, &dzfx::kCurrentUserStream,
                                    &dzfx::kPicturesStream, &dzfx::kSummaryStream,
                                    &dzfx::kDocSummaryStream}) {
        HostFile *stream = OpenChild(storage, DZ_OPEN_STREAM, *name);
        if (stream == nullptr) continue;
        dzfx::Bytes bytes;
        if (!ReadAll(stream, &bytes)) {
            *error = "stream \"" + *name + "\" cannot be read to its end";
            ok = false;
        }
        // Closed before the failure is acted on, so a stream that could not be read is released as
        // well. Streams read earlier stay in the set.
        stream->close(stream);
        if (!ok) break;
        out->emplace_back(*name, std::move(bytes));
    }
    if (dual != nullptr) dual->close(dual);
    return ok;
}

bool ReadPresentationFile(const std::string &path, dzfx::StreamSet *out, std::string *error) {
    HostFile *root = HostOpenCompoundFile(path.c_str(), error);
    if (root == nullptr) return false;
    const bool ok = ReadPresentationStreams(root, out, error);
    HostCloseFile(root);
    return ok;
}

} // namespace dzfuzz
