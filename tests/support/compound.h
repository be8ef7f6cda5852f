// Compound files around a presentation's streams: the storage tree (at the root or inside
// "PP97_DUALSTORAGE", with "EncryptedSummary" or with streams left out), written through
// libgsf's OLE2 writer to a file or to memory, and read back through libgsf's OLE2 reader.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/presentation.h"
#include "tests/support/record.h"

namespace dzfx {

// A storage: named streams and named sub-storages.
struct Storage {
    StreamSet streams{};
    std::vector<std::pair<std::string, Storage>> storages{};

    Storage &Sub(const std::string &name); // the sub-storage, made when missing
    const Storage *FindStorage(const std::string &name) const;
    const Bytes *FindStream(const std::string &name) const { return dzfx::FindStream(streams, name); }
};

// Where the streams go.
struct Layout {
    bool dualStorage = false;       // inside "PP97_DUALSTORAGE" instead of at the root
    bool encryptedSummary = false;  // an "EncryptedSummary" stream beside them
    Bytes encryptedSummaryBytes = {0, 0, 0, 0};
    std::vector<std::string> omit{};  // streams left out, by name
    StreamSet rootStreams{};          // more streams at the root (for example the older format's)
};

Storage Arrange(const StreamSet &streams, const Layout &layout = {});
inline Storage Arrange(const Built &built, const Layout &layout = {}) {
    return Arrange(built.streams, layout);
}

// The compound file in memory, in sectors of 512 or 4096 bytes; an empty result means the
// writer failed.
Bytes CompoundFileBytes(const Storage &storage, uint32_t sectorSize = 512);
// Writes the compound file; false with a message in `error` when it cannot be written.
bool WriteCompoundFile(const Storage &storage, const std::string &path, std::string *error = nullptr);

// Reads a compound file (every stream of every storage) through libgsf's OLE2 reader.
bool ReadCompoundFile(const Bytes &file, Storage *out, std::string *error = nullptr);
bool ReadCompoundFile(const std::string &path, Storage *out, std::string *error = nullptr);

} // namespace dzfx
