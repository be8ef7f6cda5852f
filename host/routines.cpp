// The meanings of open results, the tee of sinks, and the words of a call's payload.
#include <cstring>

#include "host/host.h"

// Covers the results of an open only: DZ_ERR_SEEK belongs to seeking and comes out as "unknown
// result".
const char *HostOpenResultMeaning(int32_t code) {
    switch (code) {
    case DZ_OK: return "success";
    case DZ_ERR_INTERNAL: return "internal error of the filter";
    case DZ_ERR_ENCRYPTED: return "encrypted, or not a storage";
    case DZ_ERR_NOT_PRESENTATION: return "not a presentation";
    default: return "unknown result";
    }
}

std::string HostRefusalMessage(int32_t code) {
    // A host that hands the filter a storage, as this one always does, reads -4 as encryption.
    std::string m = "the filter refused the file: code " + std::to_string(code) + " (";
    switch (code) {
    case DZ_ERR_ENCRYPTED: m += "encrypted: the deck is protected with a password"; break;
    case DZ_ERR_NOT_PRESENTATION:
        m += "not a presentation: the compound document holds no PowerPoint 97-2003 deck";
        break;
    default: m += HostOpenResultMeaning(code); break;
    }
    return m + ")";
}

const char *EntryPointName(EntryPoint ep) {
    switch (ep) {
    case EntryPoint::Open: return "open";
    case EntryPoint::Section: return "section";
    case EntryPoint::Read: return "read";
    case EntryPoint::Close: return "close";
    }
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return "?";
}

void TeeSink::Entry(EntryPoint ep, int32_t result) {
    for (OutputSink *s : sinks_) s->Entry(ep, result);
    Gather();
}

void TeeSink::Output(const OutputCall &call) {
    for (OutputSink *s : sinks_) s->Output(call);
    Gather();
}

void TeeSink::Gather() {
    RoutineSet all;
    for (const OutputSink *s : sinks_) all |= s->Wants();
    wants_ = all;
}

// Reads through memcpy because the payload need not be aligned for 32-bit access. With a payload
// of 10 bytes, index 2 gives at = 8 and n = 2, so two bytes are copied.
int32_t OutputCall::Word(uint32_t i) const {
    if (payload == nullptr || i >= WordCount()) return 0;
    const uint32_t at = i * 4;
    const uint32_t n = payloadSize - at < 4 ? payloadSize - at : 4;
    uint32_t word = 0; // host byte order; a partial last word keeps zero bytes
    std::memcpy(&word, payload + at, n);
    return static_cast<int32_t>(word);
}
