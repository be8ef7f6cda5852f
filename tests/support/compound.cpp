// Compound files through libgsf: the writer (GsfOutfileMSOle) and the reader (GsfInfileMSOle).
#include "tests/support/compound.h"

#include <algorithm>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

namespace dzfx {

namespace {

// The static's initialiser runs gsf_init on the first call only. Each public function that uses
// libgsf calls this before it makes its sink or input.
void InitGsf() {
    static const bool once = [] {
        gsf_init();
        return true;
    }();
    (void)once;
}

// Recurses through the tree, streams before sub-storages. Each call stands to the left of "&& ok",
// so it runs even after an earlier failure: a child whose write failed is still closed and
// released, and the failure is kept in the result.
bool WriteStorage(GsfOutfile *out, const Storage &storage) {
    bool ok = true;
    for (const auto &[name, bytes] : storage.streams) {
        GsfOutput *child = gsf_outfile_new_child(out, name.c_str(), FALSE);
        if (child == nullptr) return false;
        // An empty stream still gets its entry in the file; only the write is skipped.
        if (!bytes.empty()) ok = gsf_output_write(child, bytes.size(), bytes.data()) && ok;
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    for (const auto &[name, sub] : storage.storages) {
        GsfOutput *child = gsf_outfile_new_child(out, name.c_str(), TRUE);
        if (child == nullptr) return false;
        // The recursion closes everything inside the sub-storage before the sub-storage itself is
        // closed.
        ok = WriteStorage(GSF_OUTFILE(child), sub) && ok;
        ok = gsf_output_close(child) && ok;
        g_object_unref(child);
    }
    return ok;
}

// Any sector size but 512 goes to the full constructor, with mini sectors of 64 bytes. The sink
// stays the caller's to close and release.
bool WriteTo(GsfOutput *sink, const Storage &storage, uint32_t sectorSize = 512) {
    GsfOutfile *ole = sectorSize == 512 ? gsf_outfile_msole_new(sink)
                                        : gsf_outfile_msole_new_full(sink, sectorSize, 64);
    if (ole == nullptr) return false;
    bool ok = WriteStorage(ole, storage);
    // libgsf completes the compound file's structure when the root is closed, so a failure here
    // counts as a failed write.
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    return ok;
}

// Takes ownership of `err` and frees it even when the caller wants no message. With an `err` the
// result reads "cannot open x: reason", without one just the text.
void SetError(std::string *error, std::string text, GError *err) {
    if (err != nullptr) {
        text += ": ";
        text += err->message;
        g_error_free(err);
    }
    if (error != nullptr) *error = std::move(text);
}

// Appends to `out` and stops at the first failure, leaving there what was read before it.
bool ReadStorage(GsfInfile *in, Storage *out) {
    const int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        const char *name = gsf_infile_name_by_index(in, i);
        GsfInput *child = gsf_infile_child_by_index(in, i);
        if (child == nullptr || name == nullptr) return false;
        bool ok = true;
        // A storage answers a child count of 0 or more; a stream answers -1.
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            // The reference from Sub stays valid through the recursion, which grows only the
            // sub-storage's own lists and not `out->storages`.
            ok = ReadStorage(GSF_INFILE(child), &out->Sub(name));
        } else {
            // The stream is read whole into a buffer of its exact size. An empty one is kept as an
            // empty entry without a read, so a null result means failure.
            Bytes bytes(static_cast<size_t>(gsf_input_size(child)));
            if (!bytes.empty() && gsf_input_read(child, bytes.size(), bytes.data()) == nullptr) ok = false;
            out->streams.emplace_back(name, std::move(bytes));
        }
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

bool ReadFrom(GsfInput *input, Storage *out, std::string *error) {
    GError *err = nullptr;
    GsfInfile *ole = gsf_infile_msole_new(input, &err);
    // Returning here leaves `*out` as the caller had it; it is reset only once the file has
    // opened.
    if (ole == nullptr) {
        SetError(error, "not a compound file", err);
        return false;
    }
    *out = Storage{};
    const bool ok = ReadStorage(ole, out);
    g_object_unref(ole);
    if (!ok) SetError(error, "a stream cannot be read", nullptr);
    return ok;
}

} // namespace

// Adding another sub-storage to the same parent can move the vector's elements, so a returned
// reference must not be kept across that.
Storage &Storage::Sub(const std::string &name) {
    for (auto &[n, s] : storages)
        if (n == name) return s;
    storages.emplace_back(name, Storage{});
    return storages.back().second;
}

// Looks at direct children only; the pointer is null when none matches.
const Storage *Storage::FindStorage(const std::string &name) const {
    for (const auto &[n, s] : storages)
        if (n == name) return &s;
    return nullptr;
}

// With dualStorage set, streams A and B and omit {B}, the root holds rootStreams and one
// sub-storage containing A. The omit list filters `streams` alone, not rootStreams.
Storage Arrange(const StreamSet &streams, const Layout &layout) {
    Storage root;
    root.streams = layout.rootStreams;
    Storage &home = layout.dualStorage ? root.Sub(kDualStorage) : root;
    for (const auto &[name, bytes] : streams)
        if (std::find(layout.omit.begin(), layout.omit.end(), name) == layout.omit.end())
            home.streams.emplace_back(name, bytes);
    // Added after the filter, so naming this stream in `omit` does not remove it.
    if (layout.encryptedSummary) home.streams.emplace_back(kEncryptedSummaryStream, layout.encryptedSummaryBytes);
    return root;
}

Bytes CompoundFileBytes(const Storage &storage, uint32_t sectorSize) {
    InitGsf();
    GsfOutput *sink = gsf_output_memory_new();
    Bytes out;
    if (WriteTo(sink, storage, sectorSize)) {
        const guint8 *data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        const auto size = static_cast<size_t>(gsf_output_size(sink));
        // The bytes belong to the sink, so they are copied out before it is released.
        if (data != nullptr) out.assign(data, data + size);
    }
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    return out;
}

bool WriteCompoundFile(const Storage &storage, const std::string &path, std::string *error) {
    InitGsf();
    GError *err = nullptr;
    GsfOutput *sink = gsf_output_stdio_new(path.c_str(), &err);
    if (sink == nullptr) {
        SetError(error, "cannot create " + path, err);
        return false;
    }
    bool ok = WriteTo(sink, storage);
    // The sink is closed even when WriteTo failed, and a failed close turns success into failure.
    ok = (gsf_output_is_closed(sink) || gsf_output_close(sink)) && ok;
    g_object_unref(sink);
    if (!ok) SetError(error, "cannot write " + path, nullptr);
    return ok;
}

bool ReadCompoundFile(const Bytes &file, Storage *out, std::string *error) {
    InitGsf();
    // FALSE leaves the buffer with the caller: libgsf reads `file` in place, and the input is
    // released before this function returns.
    GsfInput *input = gsf_input_memory_new(file.data(), static_cast<gsf_off_t>(file.size()), FALSE);
    if (input == nullptr) {
        SetError(error, "cannot read the bytes", nullptr);
        return false;
    }
    const bool ok = ReadFrom(input, out, error);
    g_object_unref(input);
    return ok;
}

bool ReadCompoundFile(const std::string &path, Storage *out, std::string *error) {
    InitGsf();
    GError *err = nullptr;
    GsfInput *input = gsf_input_stdio_new(path.c_str(), &err);
    if (input == nullptr) {
        SetError(error, "cannot open " + path, err);
        return false;
    }
    // From here on the path is the same as for bytes in memory; only the opening and its message
    // differ.
    const bool ok = ReadFrom(input, out, error);
    g_object_unref(input);
    return ok;
}

} // namespace dzfx
