// The fuzz harness: one input, split into the streams of a presentation and served from
// memory, read through the filter's whole calling order as a host calls it. The fuzz target
// runs it on every input; the regression test runs it on the inputs kept in
// tests/regressions/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dozud_iz97.h"

namespace dzfuzz {

// What one run did.
struct RunResult {
    int32_t openResult = 0;
    uint32_t sections = 0;      // section calls of the plain pass
    uint64_t reads = 0;         // read calls, the re-read included
    uint64_t outputs = 0;       // output calls, polls included
    uint64_t interrupts = 0;    // polls answered 1
    bool saved = false;         // a section's position was saved
    int32_t seekResult = 0;     // VwStreamSeek on the saved position, when one was saved
    bool reread = false;        // the saved section was read again to its break
    bool damaged = false;       // the saved position was handed back damaged
    std::string fault;          // a broken rule of the calling order or of the host handles
};

// Runs one fuzz input through the reference host's calling order and output routines:
// SplitFuzzInput gives the streams, a MemoryStorage serves them at the root (file type 0x062D);
// an input that is a whole compound file (it begins with the compound-file signature) is served
// by the host's compound-file reader instead, with the file type its storages give. The filter is opened, every section is announced and read to its
// break, with polls answered 1 now and then; the position of one section is saved (tell, get
// data) and, after the last section, restored (set data, seek) and that section read again;
// then close. In one run in four the saved position is first overwritten in part with bytes of
// the input. How often polls interrupt and which section is saved follow from the input's
// bytes, so that a run is repeatable. Every routine argument passed by address is read in full,
// so that the sanitizers see a payload the filter hands over beyond its memory.
RunResult RunInput(const uint8_t *data, size_t size);

// The same over any root storage and file type, with the choices drawn from `seed`. When
// `damage` is given, some runs write a few of its bytes over the saved position before it is
// handed back; the seek must then refuse and leave the save area as it stood, or read soundly.
RunResult RunStorage(HostFile *root, uint32_t fileType, uint64_t seed,
                     const uint8_t *damage = nullptr, size_t damageSize = 0);

// A hash of the input's bytes (the seed RunInput uses).
uint64_t InputSeed(const uint8_t *data, size_t size);

} // namespace dzfuzz
