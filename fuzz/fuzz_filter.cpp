// The libFuzzer target: each input is a presentation's five streams in the fuzz framing, read
// through the filter's whole calling order by the harness. A broken rule of the calling order
// or of the host handles aborts, so that libFuzzer keeps the input; the sanitizers do the rest.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const dzfuzz::RunResult r = dzfuzz::RunInput(data, size);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "dz_fuzz_filter: %s\n", r.fault.c_str());
        std::abort();
    }
    return 0;
}
