// The libFuzzer target of the renderer: each input is one picture's data or one presentation
// (see fuzz/render_harness.h). Pages are written to a directory of the process's own, made
// once. A broken rule of the host's calling order aborts, so that libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/render_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string directory = [] {
        char path[] = "/tmp/dz_fuzz_render_XXXXXX";
        const char *made = mkdtemp(path);
        if (made == nullptr) {
            std::perror("dz_fuzz_render: mkdtemp");
            std::abort();
        }
        return std::string(made);
    }();
    const dzfuzz::RenderRunResult r = dzfuzz::RenderInput(data, size, directory);
    if (!r.fault.empty()) {
        std::fprintf(stderr, "dz_fuzz_render: %s\n", r.fault.c_str());
        std::abort();
    }
    return 0;
}
