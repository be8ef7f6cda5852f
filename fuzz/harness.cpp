// The fuzz harness: the reference host's calling order and output routines over one
// presentation held in memory, with a sink that reads every argument passed by address.
#include "fuzz/harness.h"

#include <cstring>

#include "host/host.h"
#include "tests/support/memory_storage.h"

namespace dzfuzz {

namespace {

// splitmix64: the harness's choices, repeatable from the seed.
struct Random {
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
};

// Reads every byte the filter hands over, so that the sanitizers report a payload or string
// that is not the filter's memory, and counts what the run did.
class TouchingSink : public OutputSink {
public:
    explicit TouchingSink(RunResult &result) : result_(result) {}

    void Entry(EntryPoint ep, int32_t) override {
        if (ep == EntryPoint::Read) ++result_.reads;
    }
    void Output(const OutputCall &call) override {
        ++result_.outputs;
        if (call.poll && call.answer != 0) ++result_.interrupts;
        // Strings were read in full when the routine decoded them.
        if (call.payload != nullptr) Touch(call.payload, call.payloadSize);
    }

private:
    void Touch(const void *p, size_t size) {
        const auto *bytes = static_cast<const uint8_t *>(p);
        uint8_t fold = 0;
        for (size_t i = 0; i < size; ++i) fold = static_cast<uint8_t>(fold + bytes[i]);
        // Kept where the compiler cannot prove it unused, so the reads are not dropped.
        fold_ = static_cast<uint8_t>(fold_ ^ fold);
    }

    RunResult &result_;
    volatile uint8_t fold_ = 0;
};

} // namespace

uint64_t InputSeed(const uint8_t *data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

RunResult RunStorage(HostFile *root, uint32_t fileType, uint64_t seed, const uint8_t *damage,
                     size_t damageSize) {
    RunResult result;
    Random random{seed};
    // Most runs interrupt now and then, some often, some never.
    static const uint32_t kInterruptChances[] = {0, 2, 8, 8, 32, 32, 128, 1};
    const uint32_t interruptOneIn = kInterruptChances[random.Next() % 8];

    DriveOptions options;
    options.fileType = static_cast<int32_t>(fileType);
    if (interruptOneIn != 0)
        options.answerPoll = [&random, interruptOneIn](uint64_t) {
            return random.Next() % interruptOneIn == 0 ? 1 : 0;
        };
    // The position kept is that of this section, or of the last one when there are fewer.
    options.revisitSection = static_cast<uint32_t>(random.Next() % 4) + 1;
    // Bounds against a filter that never ends; far above what any document needs.
    options.maxSections = 1u << 17;
    options.maxReadsPerSection = 1u << 22;
    options.maxCallsPerSection = 1ull << 26;

    // One run in four hands the kept position back damaged: bytes of the input written over
    // part of it, as a host whose copy of the area was overwritten would.
    if (damage != nullptr && damageSize != 0 && random.Next() % 4 == 0) {
        const uint64_t from = random.Next();
        const uint64_t count = random.Next() % 16 + 1;
        const uint64_t at = random.Next();
        options.damageRevisit = [damage, damageSize, from, count, at](uint8_t *block, size_t size) {
            if (size == 0) return;
            for (uint64_t i = 0; i < count; ++i)
                block[(at + i) % size] = damage[(from + i) % damageSize];
        };
    }

    FilterLibrary library;
    library.getRtns = &VwGetRtns;
    TouchingSink sink(result);
    const DriveResult r = HostDriveDocument(library, root, options, sink);
    result.openResult = r.openResult;
    result.sections = r.sections;
    result.saved = r.saved;
    result.seekResult = r.seekResult;
    result.reread = r.revisited;
    result.damaged = r.damaged;
    if (r.status == DriveStatus::HostError) result.fault = r.error;
    return result;
}

RunResult RunInput(const uint8_t *data, size_t size) {
    // A whole compound file (it begins with the signature): the host's own reader serves it,
    // so that its tables and chains meet the fuzzer too.
    static constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= sizeof kCompoundSignature && std::memcmp(data, kCompoundSignature, sizeof kCompoundSignature) == 0) {
        std::string error;
        HostFile *root = HostOpenCompoundMemory(data, size, &error);
        RunResult result;
        if (root == nullptr) return result;
        result = RunStorage(root, HostChooseFileType(root), InputSeed(data, size), data, size);
        (void)HostCompoundFileDamage(root);
        HostCloseFile(root);
        return result;
    }
    dzfx::MemoryStorage storage(dzfx::SplitFuzzInput(data, size));
    RunResult result = RunStorage(storage.Root(), DZ_FILETYPE_PP97_98, InputSeed(data, size), data, size);
    // The filter closes every stream it opened, once, never the root, and uses none after
    // closing it; after a refused open nothing it opened is left open either.
    if (result.fault.empty()) {
        if (storage.RootCloses() != 0) result.fault = "the filter closed the host's root storage";
        else if (!storage.EveryHandleClosedOnce())
            result.fault = "a stream handle was not closed exactly once:\n" + storage.Report();
        else if (storage.UsesAfterClose() != 0)
            result.fault = "a stream handle was used after it was closed:\n" + storage.Report();
    }
    return result;
}

} // namespace dzfuzz
