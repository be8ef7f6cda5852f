// The streams of a presentation taken out of a compound document through the host file
// interface: the five streams the filter reads, as the fuzz target's framing holds them.
#pragma once

#include <string>

#include "dozud_iz97.h"
#include "tests/support/memory_storage.h"

namespace dzfuzz {

// Reads "PowerPoint Document", "Current User", "Pictures" and the two property streams
// from the storage "PP97_DUALSTORAGE" when the root holds one (that is where the filter
// reads a dual-format file), else from the root. A stream that is missing is left out.
// False, with a reason, when a stream cannot be read to its end.
bool ReadPresentationStreams(HostFile *root, dzfx::StreamSet *out, std::string *error);

// The same from a compound file on disk, opened through the reference host.
bool ReadPresentationFile(const std::string &path, dzfx::StreamSet *out, std::string *error);

} // namespace dzfuzz
