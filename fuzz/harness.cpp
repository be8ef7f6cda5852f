// The fuzz harness: the calling order of a host over one presentation held in memory, with
// output routines that read every argument the filter passes by address.
#include "fuzz/harness.h"

#include <cstring>
#include <vector>

#include "tests/support/memory_storage.h"

namespace dzfuzz {

namespace {

constexpr uint32_t kHostVersion = 29;
constexpr uint32_t kHostCharSet = 0x14E40100u; // Western, code page 1252
// Bounds against a filter that never ends; far above what any document needs.
constexpr uint32_t kMaxSections = 1u << 17;
constexpr uint32_t kMaxReadsPerSection = 1u << 22;
constexpr uint64_t kMaxOutputsPerSection = 1ull << 26;
// Longest string a routine reads; the filter never sends one this long.
constexpr uint32_t kMaxTextUnits = 1u << 24;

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

struct Context {
    uint32_t magic = 0x5A46555Au;
    Random random{0};
    uint32_t interruptOneIn = 0; // a poll answers 1 with this chance (0: never)
    bool inRead = false;
    int32_t lastBreak = 0;       // 2 or 3 once the current read has ended its section
    uint64_t outputsThisSection = 0;
    uint32_t nextHandle = 1;
    uint8_t sink = 0;            // folds the bytes read, so that the reads are not dropped
    RunResult *result = nullptr;

    void Fault(const std::string &what) {
        if (result->fault.empty()) result->fault = what;
    }
};

// The context of the run in progress: the routines find it through the user words and check
// them against it.
thread_local Context *tActive = nullptr;

Context *Find(uint32_t u1, uint32_t u2) {
    Context *ctx = tActive;
    if (ctx == nullptr) return nullptr;
    const uintptr_t bits = static_cast<uintptr_t>((static_cast<uint64_t>(u2) << 32) | u1);
    if (reinterpret_cast<Context *>(bits) != ctx || ctx->magic != 0x5A46555Au)
        ctx->Fault("an output routine was called with user words other than those given");
    ++ctx->result->outputs;
    if (++ctx->outputsThisSection == kMaxOutputsPerSection)
        ctx->Fault("more than 2^26 output calls in one section");
    return ctx;
}

// Reads `size` bytes at `p`; the sanitizers report a payload that is not the filter's memory.
void Touch(Context *ctx, const void *p, size_t size) {
    if (p == nullptr || size == 0) return;
    const auto *bytes = static_cast<const uint8_t *>(p);
    uint8_t fold = 0;
    for (size_t i = 0; i < size; ++i) fold = static_cast<uint8_t>(fold + bytes[i]);
    ctx->sink = static_cast<uint8_t>(ctx->sink ^ fold);
}

void TouchText16(Context *ctx, const uint16_t *units, uint32_t count) {
    Touch(ctx, units, static_cast<size_t>(count < kMaxTextUnits ? count : kMaxTextUnits) * 2);
}

void TouchText8(Context *ctx, const char *s) {
    if (s == nullptr) return;
    size_t n = 0;
    while (n < kMaxTextUnits && s[n] != 0) ++n;
    Touch(ctx, s, n);
}

void GiveHandle(Context *ctx, uint32_t *handle) {
    if (handle != nullptr) *handle = ctx->nextHandle++;
}

#define DZ_FIND                                    \
    Context *ctx = Find(u1, u2);                   \
    if (ctx == nullptr) return 0

int32_t R1(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R2(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R4(const SoTabStopRecord *stop, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, stop, sizeof *stop);
    return 0;
}
int32_t R5(uint32_t kind, uint32_t, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    if (kind == DZ_BREAK_POLL) {
        if (ctx->interruptOneIn != 0 && ctx->random.Next() % ctx->interruptOneIn == 0) {
            ++ctx->result->interrupts;
            return 1;
        }
        return 0;
    }
    if (ctx->inRead && (kind == DZ_BREAK_SECTION || kind == DZ_BREAK_LAST_SECTION))
        ctx->lastBreak = static_cast<int32_t>(kind);
    return 0;
}
int32_t R18(uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R20(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R31(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R32(uint32_t, const char *name, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    TouchText8(ctx, name);
    return 0;
}
int32_t R34(uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R36(uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R37(const SoVectorSectionHeader *header, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, header, sizeof *header);
    return 0;
}
int32_t R38(uint32_t, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, payload, size);
    return 0;
}
int32_t R39(uint32_t, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, payload, size);
    return 0;
}
int32_t R45(const void *picture, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, picture, 160);
    return 0;
}
// A tag's payload is known by its code.
int32_t R49(uint32_t tag, int32_t, const void *payload, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    size_t size = 0;
    switch (tag) {
    case 0x8003000Cu: size = 12; break;
    case 0x80020008u: size = 8; break;
    case DZ_TAG_PROPERTY:
    case DZ_TAG_PROPERTY_NAME: size = 4; break;
    default: break;
    }
    Touch(ctx, payload, size);
    return 0;
}
int32_t R50(uint32_t, int32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R51(const uint16_t *text, uint32_t, uint32_t count, uint32_t *handle, uint32_t u1,
            uint32_t u2) {
    DZ_FIND;
    TouchText16(ctx, text, count);
    GiveHandle(ctx, handle);
    return 0;
}
int32_t R61(uint32_t, uint32_t, int32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R62(uint32_t, uint32_t, const void *value, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, value, 12);
    return 0;
}
int32_t R70(uint32_t, uint32_t, const void *bullet, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, bullet, 36);
    return 0;
}
int32_t R75(uint32_t, uint32_t, const void *frame, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, frame, 188);
    return 0;
}
int32_t R88(uint32_t, uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R90(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R91(uint32_t, uint32_t, uint32_t, const void *bitmap, uint32_t *handle, uint32_t u1,
            uint32_t u2) {
    DZ_FIND;
    Touch(ctx, bitmap, 44);
    GiveHandle(ctx, handle);
    return 0;
}
int32_t R92(const void *descriptor, uint32_t *handle, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, descriptor, 20);
    GiveHandle(ctx, handle);
    return 0;
}
int32_t R95(const void *indent, uint32_t, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    Touch(ctx, indent, 20);
    return 0;
}
int32_t R96(uint32_t *handle, uint32_t u1, uint32_t u2) {
    DZ_FIND;
    GiveHandle(ctx, handle);
    return 0;
}
int32_t R97(uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R99(uint32_t, int32_t, int32_t, int32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }
int32_t R104(uint32_t, uint32_t, const uint16_t *name, uint32_t length, uint32_t, uint32_t u1,
             uint32_t u2) {
    DZ_FIND;
    TouchText16(ctx, name, length);
    return 0;
}
int32_t R105(uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) { DZ_FIND; return 0; }

#undef DZ_FIND

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

struct RoutineSlot {
    int32_t id;
    SoRoutine routine;
};

const RoutineSlot kRoutines[] = {
    {SO_CHAR, AsRoutine(&R1)},
    {SO_SPECIAL_CHAR, AsRoutine(&R2)},
    {SO_TAB_STOP, AsRoutine(&R4)},
    {SO_BREAK, AsRoutine(&R5)},
    {SO_SECTION_KIND, AsRoutine(&R18)},
    {SO_REPORT_ERROR, AsRoutine(&R20)},
    {SO_FONT_INDEX, AsRoutine(&R31)},
    {SO_FONT_NAME, AsRoutine(&R32)},
    {SO_FONT_TABLE_OPEN, AsRoutine(&R34)},
    {SO_FONT_TABLE_CLOSE, AsRoutine(&R36)},
    {SO_VECTOR_HEADER, AsRoutine(&R37)},
    {SO_VECTOR_RECORD, AsRoutine(&R38)},
    {SO_VECTOR_SETTING, AsRoutine(&R39)},
    {SO_PICTURE, AsRoutine(&R45)},
    {SO_TAG_OPEN, AsRoutine(&R49)},
    {SO_TAG_CLOSE, AsRoutine(&R50)},
    {SO_REGISTER_STRING, AsRoutine(&R51)},
    {SO_FORMAT_SELECT, AsRoutine(&R61)},
    {SO_FIELD_VALUE, AsRoutine(&R62)},
    {SO_BULLET_DEFINE, AsRoutine(&R70)},
    {SO_PLACE_OBJECT, AsRoutine(&R75)},
    {SO_TEXT_COLOUR, AsRoutine(&R88)},
    {SO_TEXT_CHAR_SET, AsRoutine(&R90)},
    {SO_PATTERN_BRUSH_CREATE, AsRoutine(&R91)},
    {SO_GRADIENT_BRUSH_CREATE, AsRoutine(&R92)},
    {SO_DEFAULT_INDENT, AsRoutine(&R95)},
    {SO_LINK_CREATE, AsRoutine(&R96)},
    {SO_BOOL_TEXT, AsRoutine(&R97)},
    {SO_ATTRIBUTE, AsRoutine(&R99)},
    {SO_FONT_DECLARE, AsRoutine(&R104)},
    {SO_PROPERTY_CHAR_SET, AsRoutine(&R105)},
};

struct ActiveScope {
    Context *previous;
    explicit ActiveScope(Context *ctx) : previous(tActive) { tActive = ctx; }
    ~ActiveScope() { tActive = previous; }
};

// Reads the current section until a read ends it; false when the bound was reached.
bool ReadSection(Context &ctx, HostFile *root, FilterProc *proc) {
    ctx.lastBreak = 0;
    for (uint32_t reads = 0; ctx.lastBreak == 0; ++reads) {
        if (reads == kMaxReadsPerSection) {
            ctx.Fault("a section was not ended in 2^22 reads");
            return false;
        }
        ++ctx.result->reads;
        ctx.inRead = true;
        VwStreamRead(root, proc);
        ctx.inRead = false;
        if (!ctx.result->fault.empty()) return false;
    }
    return true;
}

} // namespace

uint64_t InputSeed(const uint8_t *data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

RunResult RunStorage(HostFile *root, uint32_t fileType, uint64_t seed) {
    RunResult result;
    Context ctx;
    ctx.result = &result;
    ctx.random.state = seed;
    // Most runs interrupt now and then, some often, some never.
    static const uint32_t kInterruptChances[] = {0, 2, 8, 8, 32, 32, 128, 1};
    ctx.interruptOneIn = kInterruptChances[ctx.random.Next() % 8];
    const uint32_t saveAt = static_cast<uint32_t>(ctx.random.Next() % 4) + 1;

    VwRoutine table[DZ_ENTRY_TABLE_SLOTS] = {};
    VwGetRtns(table, kHostVersion);
    uint8_t sizeBytes[16] = {};
    uint16_t saveSize = 0;
    if (VwGetInfo(sizeBytes, DZ_INFO_SAVE_BLOCK_SIZE, nullptr) == 1)
        std::memcpy(&saveSize, sizeBytes, sizeof saveSize);
    std::vector<uint8_t> save(saveSize);

    FilterProc *proc = VwAllocProc();
    if (proc == nullptr) {
        result.fault = "VwAllocProc returned no instance";
        return result;
    }
    ActiveScope scope(&ctx);
    uint32_t localWord = 0;
    VwLocalUp(1, &localWord, proc);
    for (const RoutineSlot &slot : kRoutines) VwSetSoRtn(slot.id, slot.routine, proc);
    const auto bits = reinterpret_cast<uintptr_t>(&ctx);
    VwSetUser(static_cast<uint32_t>(bits), static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32),
              proc);

    FilterInfoBlock info{};
    info.charSet = kHostCharSet;
    result.openResult = VwStreamOpen(root, fileType, nullptr, &info, proc);
    if (result.openResult != 0) {
        VwFreeProc(proc);
        return result;
    }

    bool ended = false;
    while (result.sections < kMaxSections) {
        ++result.sections;
        ctx.outputsThisSection = 0;
        VwStreamSection(root, proc);
        // The position saved is that of section saveAt, or of the last one when there are
        // fewer.
        if (result.sections <= saveAt) {
            VwStreamTell(root, proc);
            if (!save.empty()) VwGetData(save.data(), proc);
            result.saved = true;
        }
        if (!ReadSection(ctx, root, proc)) break;
        if (ctx.lastBreak == DZ_BREAK_LAST_SECTION) {
            ended = true;
            break;
        }
    }
    if (!ended && result.fault.empty()) ctx.Fault("the document was not ended in 2^17 sections");

    if (ended && result.saved) {
        // Back to the saved section, as a host that shows a page again does.
        if (!save.empty()) VwSetData(save.data(), proc);
        result.seekResult = VwStreamSeek(root, proc);
        ctx.outputsThisSection = 0;
        if (result.seekResult == 0) result.reread = ReadSection(ctx, root, proc);
    }

    VwStreamClose(root, proc);
    VwFreeProc(proc);
    return result;
}

RunResult RunInput(const uint8_t *data, size_t size) {
    dzfx::MemoryStorage storage(dzfx::SplitFuzzInput(data, size));
    RunResult result = RunStorage(storage.Root(), DZ_FILETYPE_PP97_98, InputSeed(data, size));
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
