// zlib's deflate functions as ppt97-render answers them: a stream opened at the default level
// (Cairo's PDF streams) is deflated by ISA-L, every other one by zlib.
#include <dlfcn.h>
#include <isa-l.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// The ISA-L level that deflates the streams, and the size of its level buffer. Level 3 makes
// the same bytes in every run; levels 1 and 2 choose some matches of a small stream by where
// the stream's state lies in memory, which differs from run to run (address-space layout
// randomisation), so that two runs wrote different (equally valid) PDFs.
constexpr uint32_t kIsalLevel = 3;
constexpr size_t kIsalLevelBufferBytes = ISAL_DEF_LVL3_DEFAULT;
// Streams open at once that ISA-L can serve; one more goes to zlib. Cairo nests a few.
constexpr size_t kMaxIsalStreams = 64;
// zlib's last flush before the first call, and after a call that filled the output (so that
// the next call may repeat the flush without a Z_BUF_ERROR).
constexpr int kNoFlushYet = -2;
constexpr int kOutputFilled = -1;

// One stream deflated by ISA-L: its state, its level buffer and where zlib would stand. Held
// in one zeroed allocation of the caller's allocator (zalloc), or of calloc without one.
struct IsalStream {
    isal_zstream isal;
    free_func release;     // the caller's zfree, or none for free()
    voidpf opaque;
    int lastFlush;         // the flush of the previous call (zlib's ranks), or kOutputFilled
    bool started;          // a call has deflated: ending the stream now is premature
    bool finishing;        // Z_FINISH was asked: no other flush may follow
    bool inputTaken;       // a Z_FINISH call took all input: no more input may follow
    // Aligned as an allocation is: ISA-L's hash table lies in it, and at an odd address the
    // history it clears at a full flush is not cleared (the stream no longer inflates).
    alignas(16) uint8_t levelBuffer[kIsalLevelBufferBytes];
};

// The streams ISA-L serves, by address. zlib's own state pointer of such a stream stays null,
// so zlib's functions refuse it (Z_STREAM_ERROR) rather than misread it, and a stream whose
// state is set is zlib's whatever this registry holds.
struct IsalRegistry {
    std::mutex lock;
    z_streamp streams[kMaxIsalStreams] = {};
    IsalStream *states[kMaxIsalStreams] = {};
};

IsalRegistry &Registry() {
    static IsalRegistry registry;
    return registry;
}

IsalStream *FindIsal(z_streamp stream) {
    if (stream == nullptr || stream->state != nullptr) return nullptr;
    IsalRegistry &r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (size_t i = 0; i < kMaxIsalStreams; ++i)
        if (r.streams[i] == stream) return r.states[i];
    return nullptr;
}

void FreeIsal(IsalStream *s) {
    if (s->release != nullptr) s->release(s->opaque, s);
    else std::free(s);
}

// Registers s for stream; a stream opened again without deflateEnd gives up its old state.
// False when the registry is full.
bool AddIsal(z_streamp stream, IsalStream *s) {
    IsalRegistry &r = Registry();
    IsalStream *abandoned = nullptr;
    bool added = false;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        size_t freeSlot = kMaxIsalStreams;
        for (size_t i = 0; i < kMaxIsalStreams; ++i) {
            if (r.streams[i] == stream) {
                abandoned = r.states[i];
                r.states[i] = s;
                added = true;
                break;
            }
            if (r.streams[i] == nullptr && freeSlot == kMaxIsalStreams) freeSlot = i;
        }
        if (!added && freeSlot < kMaxIsalStreams) {
            r.streams[freeSlot] = stream;
            r.states[freeSlot] = s;
            added = true;
        }
    }
    if (abandoned != nullptr) FreeIsal(abandoned);
    return added;
}

IsalStream *TakeIsal(z_streamp stream) {
    if (stream == nullptr || stream->state != nullptr) return nullptr;
    IsalRegistry &r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (size_t i = 0; i < kMaxIsalStreams; ++i) {
        if (r.streams[i] != stream) continue;
        IsalStream *s = r.states[i];
        r.streams[i] = nullptr;
        r.states[i] = nullptr;
        return s;
    }
    return nullptr;
}

// A new stream on s (zeroed), and the fields of the caller's stream as zlib leaves them when
// it opens or resets one.
void BeginIsal(IsalStream &s, z_streamp stream) {
    isal_deflate_init(&s.isal);
    s.isal.level = kIsalLevel;
    s.isal.level_buf = s.levelBuffer;
    s.isal.level_buf_size = static_cast<uint32_t>(sizeof s.levelBuffer);
    s.isal.gzip_flag = IGZIP_ZLIB;
    s.lastFlush = kNoFlushYet;
    s.started = s.finishing = s.inputTaken = false;
    stream->total_in = stream->total_out = 0;
    stream->msg = Z_NULL;
    stream->data_type = Z_UNKNOWN;
    stream->adler = adler32(0L, Z_NULL, 0);
}

// Opens stream for ISA-L: false when its state cannot be allocated or registered, and the
// stream is then left to zlib.
bool OpenIsal(z_streamp stream) {
    IsalStream *s = stream->zalloc != nullptr
                        ? static_cast<IsalStream *>(stream->zalloc(stream->opaque, 1, sizeof(IsalStream)))
                        : static_cast<IsalStream *>(std::calloc(1, sizeof(IsalStream)));
    if (s == nullptr) return false;
    if (stream->zalloc != nullptr) std::memset(static_cast<void *>(s), 0, sizeof *s);
    s->release = stream->zalloc != nullptr ? stream->zfree : nullptr;
    s->opaque = stream->opaque;
    stream->state = Z_NULL;
    BeginIsal(*s, stream);
    if (!AddIsal(stream, s)) {
        FreeIsal(s);
        return false;
    }
    return true;
}

// zlib's order of the flush values, where Z_BLOCK stands between Z_NO_FLUSH and
// Z_PARTIAL_FLUSH: a flush not stronger than the last one, with no input, cannot progress.
int FlushRank(int flush) { return flush * 2 - (flush > Z_FINISH ? 9 : 0); }

int Refuse(z_streamp stream, int code) {
    stream->msg = const_cast<char *>(zError(code));
    return code;
}

// deflate() on an ISA-L stream, with zlib's checks, return codes and counters. Z_NO_FLUSH,
// Z_SYNC_FLUSH and Z_FULL_FLUSH are ISA-L's own; Z_PARTIAL_FLUSH and Z_BLOCK, which promise
// less than a sync flush (a block ended, not byte-aligned), are served by one.
int DeflateIsal(z_streamp stream, IsalStream &s, int flush) {
    if (flush < Z_NO_FLUSH || flush > Z_BLOCK) return Z_STREAM_ERROR;
    if (stream->next_out == Z_NULL || (stream->avail_in != 0 && stream->next_in == Z_NULL) ||
        (s.finishing && flush != Z_FINISH))
        return Refuse(stream, Z_STREAM_ERROR);
    if (stream->avail_out == 0) return Refuse(stream, Z_BUF_ERROR);

    const int oldFlush = s.lastFlush;
    s.lastFlush = flush;
    if (stream->avail_in == 0 && FlushRank(flush) <= FlushRank(oldFlush) && flush != Z_FINISH)
        return Refuse(stream, Z_BUF_ERROR);
    if (s.inputTaken && stream->avail_in != 0) return Refuse(stream, Z_BUF_ERROR);
    if (s.isal.internal_state.state == ZSTATE_END) return Z_STREAM_END;

    isal_zstream &z = s.isal;
    z.next_in = stream->next_in;
    z.avail_in = stream->avail_in;
    z.next_out = stream->next_out;
    z.avail_out = stream->avail_out;
    z.end_of_stream = flush == Z_FINISH ? 1 : 0;
    z.flush = flush == Z_NO_FLUSH || flush == Z_FINISH ? NO_FLUSH
              : flush == Z_FULL_FLUSH                  ? FULL_FLUSH
                                                       : SYNC_FLUSH;
    if (flush == Z_FINISH) s.finishing = true;
    s.started = true;
    const int result = isal_deflate(&z);

    const uInt taken = stream->avail_in - z.avail_in;
    const uInt written = stream->avail_out - z.avail_out;
    if (taken != 0)
        stream->adler = isal_adler32(static_cast<uint32_t>(stream->adler), stream->next_in, taken);
    stream->next_in += taken;
    stream->avail_in = z.avail_in;
    stream->total_in += taken;
    stream->next_out += written;
    stream->avail_out = z.avail_out;
    stream->total_out += written;
    if (result != COMP_OK) return Refuse(stream, Z_STREAM_ERROR);

    if (flush == Z_FINISH && stream->avail_in == 0) s.inputTaken = true;
    if (z.internal_state.state == ZSTATE_END) return Z_STREAM_END;
    if (stream->avail_out == 0) s.lastFlush = kOutputFilled;
    return Z_OK;
}

template <typename Fn>
Fn Zlib(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

// Cairo deflates the streams of a PDF at zlib's default level. Such a stream is deflated by
// ISA-L, the same pages in less time and a little smaller than zlib's fastest level; a stream
// ISA-L cannot take (no memory for its state, too many open) is zlib's at its fastest level.
// A caller that names a level keeps zlib at that level.
int deflateInit_(z_streamp stream, int level, const char *version, int streamSize) {
    if (level == Z_DEFAULT_COMPRESSION) {
        // zlib judges the arguments (a null stream, another zlib's stream layout).
        const bool sound = stream != nullptr && version != nullptr &&
                           version[0] == zlibVersion()[0] && streamSize == sizeof(z_stream);
        if (sound && OpenIsal(stream)) return Z_OK;
        level = Z_BEST_SPEED;
    }
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}

int deflate(z_streamp stream, int flush) {
    if (IsalStream *s = FindIsal(stream)) return DeflateIsal(stream, *s, flush);
    static const auto zlib = Zlib<int (*)(z_streamp, int)>("deflate");
    return zlib != nullptr ? zlib(stream, flush) : Z_STREAM_ERROR;
}

// Ending a stream that has deflated but not taken all its input with Z_FINISH is
// Z_DATA_ERROR, as with zlib; the state is freed all the same.
int deflateEnd(z_streamp stream) {
    if (IsalStream *s = TakeIsal(stream)) {
        const int result = s->started && !s->inputTaken ? Z_DATA_ERROR : Z_OK;
        FreeIsal(s);
        return result;
    }
    static const auto zlib = Zlib<int (*)(z_streamp)>("deflateEnd");
    return zlib != nullptr ? zlib(stream) : Z_STREAM_ERROR;
}

// GIO's compressor resets its stream between messages.
int deflateReset(z_streamp stream) {
    if (IsalStream *s = FindIsal(stream)) {
        std::memset(&s->isal, 0, sizeof s->isal);
        std::memset(s->levelBuffer, 0, sizeof s->levelBuffer);
        BeginIsal(*s, stream);
        return Z_OK;
    }
    static const auto zlib = Zlib<int (*)(z_streamp)>("deflateReset");
    return zlib != nullptr ? zlib(stream) : Z_STREAM_ERROR;
}

} // extern "C"
