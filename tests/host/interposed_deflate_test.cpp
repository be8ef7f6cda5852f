// The deflate functions ppt97-render exports in zlib's place: a stream opened at the default
// level (Cairo's) is deflated by ISA-L and reads back through zlib's inflate with zlib's
// counters, checksum and return codes; every other stream is zlib's, byte for byte.
#include <dlfcn.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// zlib's own functions, past the ones this test links in their place.
struct Zlib {
    decltype(&::deflateInit_) init = nullptr;
    decltype(&::deflateInit2_) init2 = nullptr;
    decltype(&::deflate) deflate = nullptr;
    decltype(&::deflateEnd) end = nullptr;
};

const Zlib &Real() {
    static const Zlib zlib = [] {
        Zlib z;
        void *lib = dlopen("libz.so.1", RTLD_NOW | RTLD_NOLOAD);
        if (lib == nullptr) return z;
        z.init = reinterpret_cast<decltype(z.init)>(dlsym(lib, "deflateInit_"));
        z.init2 = reinterpret_cast<decltype(z.init2)>(dlsym(lib, "deflateInit2_"));
        z.deflate = reinterpret_cast<decltype(z.deflate)>(dlsym(lib, "deflate"));
        z.end = reinterpret_cast<decltype(z.end)>(dlsym(lib, "deflateEnd"));
        return z;
    }();
    return zlib;
}

Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (uint8_t &c : b) c = static_cast<uint8_t>(gen());
    return b;
}

// Something like a page's content stream: operators and numbers, with repeats near and far.
Bytes ContentLike(size_t n) {
    std::mt19937 gen(7);
    std::string s;
    while (s.size() < n) {
        s += std::to_string(gen() % 800) + " " + std::to_string(gen() % 600) + " m ";
        s += std::to_string(gen() % 800) + " " + std::to_string(gen() % 600) + " l S\n";
        if (gen() % 5 == 0) s += "q 0.5 0 0 RG 1 w BT /F1 12 Tf (Hello) Tj ET Q\n";
    }
    s.resize(n);
    return Bytes(s.begin(), s.end());
}

Bytes Inflate(const Bytes &in) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out;
    uint8_t buf[65536];
    z.next_in = const_cast<uint8_t *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = buf;
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    }
    EXPECT_EQ(r, Z_STREAM_END) << "the stream does not inflate to its end";
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&z);
    return out;
}

// What Cairo's deflate stream does: input copied into a 16 KB buffer and deflated with
// Z_NO_FLUSH whenever it is full, the output buffer written out whenever it is full; at the
// end Z_FINISH until Z_STREAM_END, the output written after each call.
struct CairoRun {
    Bytes out;
    bool codesRight = true;  // Z_OK for every Z_NO_FLUSH call, Z_OK then Z_STREAM_END for Z_FINISH
    size_t calls = 0;
};

CairoRun DeflateLikeCairo(z_stream &z, decltype(&::deflate) deflateFn, const Bytes &input,
                          size_t outBytes, size_t inBytes = 16384) {
    CairoRun run;
    Bytes inBuf(inBytes), outBuf(outBytes);
    z.next_out = outBuf.data();
    z.avail_out = static_cast<uInt>(outBytes);
    z.next_in = inBuf.data();
    z.avail_in = 0;
    auto pump = [&](bool finish) {
        for (;;) {
            const int r = deflateFn(&z, finish ? Z_FINISH : Z_NO_FLUSH);
            ++run.calls;
            if (finish ? (r != Z_OK && r != Z_STREAM_END) : r != Z_OK) run.codesRight = false;
            if (finish || z.avail_out == 0) {
                run.out.insert(run.out.end(), outBuf.data(), outBuf.data() + (outBytes - z.avail_out));
                z.next_out = outBuf.data();
                z.avail_out = static_cast<uInt>(outBytes);
            }
            const bool done = z.avail_in == 0 && (!finish || r == Z_STREAM_END);
            if (done || run.calls > 50'000'000) break;
        }
        z.next_in = inBuf.data();
    };
    for (size_t at = 0; at < input.size();) {
        const size_t n = std::min(inBytes - z.avail_in, input.size() - at);
        std::copy_n(input.data() + at, n, inBuf.data() + z.avail_in);
        z.avail_in += static_cast<uInt>(n);
        at += n;
        if (z.avail_in == inBytes) pump(false);
    }
    pump(true);
    return run;
}

struct Input {
    const char *name;
    Bytes bytes;
};

std::vector<Input> Inputs() {
    return {{"empty", {}},
            {"one byte", {'x'}},
            {"random", Random(300'000, 1)},
            {"repetitive", Bytes(2'000'000, 'a')},
            {"content", ContentLike(3'000'000)}};
}

// Each kind of input through the stream Cairo opens, with Cairo's 16 KB output buffer and
// with tiny ones: inflate gives the input back, and the counters and checksum are zlib's.
TEST(InterposedDeflate, DefaultLevelStreamsDeflateByIsalAndInflateBack) {
    for (const Input &in : Inputs()) {
        for (size_t outBytes : {size_t{16384}, size_t{7}, size_t{1}}) {
            if (outBytes < 16 && in.bytes.size() > 300'000) continue;  // enough with the others
            SCOPED_TRACE(std::string(in.name) + ", output buffer " + std::to_string(outBytes));
            z_stream z{};
            ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
            EXPECT_EQ(z.state, nullptr) << "the stream is zlib's, not ISA-L's";
            const CairoRun run = DeflateLikeCairo(z, &deflate, in.bytes, outBytes);
            EXPECT_TRUE(run.codesRight);
            EXPECT_EQ(Inflate(run.out), in.bytes);
            EXPECT_EQ(z.total_in, in.bytes.size());
            EXPECT_EQ(z.total_out, run.out.size());
            EXPECT_EQ(z.adler, adler32(1, in.bytes.data(), static_cast<uInt>(in.bytes.size())));
            EXPECT_EQ(deflateEnd(&z), Z_OK);
        }
    }
}

// A stream opened with a level of its own, or through deflateInit2_, is zlib's: the same
// bytes as zlib's own functions give.
TEST(InterposedDeflate, NamedLevelsAndDeflateInit2StayZlibs) {
    ASSERT_NE(Real().deflate, nullptr);
    const Bytes input = ContentLike(400'000);
    auto zlibBytes = [&](int level) {
        z_stream z{};
        EXPECT_EQ(Real().init2(&z, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                               ZLIB_VERSION, sizeof(z_stream)), Z_OK);
        const Bytes out = DeflateLikeCairo(z, Real().deflate, input, 16384).out;
        Real().end(&z);
        return out;
    };
    struct Case {
        const char *name;
        bool init2;
        int level, zlibLevel;
    };
    for (const Case &c : {Case{"deflateInit_ level 1", false, 1, 1},
                          Case{"deflateInit_ level 6", false, 6, 6},
                          Case{"deflateInit_ level 9", false, 9, 9},
                          Case{"deflateInit2_ default level", true, Z_DEFAULT_COMPRESSION, 6}}) {
        SCOPED_TRACE(c.name);
        z_stream z{};
        ASSERT_EQ(c.init2 ? deflateInit2(&z, c.level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY)
                          : deflateInit(&z, c.level),
                  Z_OK);
        EXPECT_NE(z.state, nullptr);
        const CairoRun run = DeflateLikeCairo(z, &deflate, input, 16384);
        EXPECT_EQ(deflateEnd(&z), Z_OK);
        EXPECT_TRUE(run.codesRight);
        EXPECT_EQ(run.out, zlibBytes(c.zlibLevel));
    }
}

// The return codes of calls out of the usual order, each script played on an ISA-L stream
// and on a stream of zlib itself: the same codes, and the same message with an error.
TEST(InterposedDeflate, ReturnCodesAreZlibs) {
    ASSERT_NE(Real().deflate, nullptr);
    enum Op { kNoInput, kInput, kNoRoom, kNullOut, kEnd };
    struct Step {
        Op op;
        int flush;
    };
    struct Script {
        const char *name;
        std::vector<Step> steps;
    };
    const std::vector<Script> scripts = {
        {"no input twice", {{kNoInput, Z_NO_FLUSH}, {kNoInput, Z_NO_FLUSH}, {kEnd, 0}}},
        {"no room for output", {{kInput, Z_NO_FLUSH}, {kNoRoom, Z_NO_FLUSH}, {kEnd, 0}}},
        {"no output buffer", {{kNullOut, Z_NO_FLUSH}, {kEnd, 0}}},
        {"flush out of range", {{kInput, 99}, {kInput, -1}, {kEnd, 0}}},
        {"sync flush twice", {{kInput, Z_SYNC_FLUSH}, {kNoInput, Z_SYNC_FLUSH},
                              {kNoInput, Z_FULL_FLUSH}, {kEnd, 0}}},
        {"finish, then no flush", {{kInput, Z_FINISH}, {kNoInput, Z_NO_FLUSH}, {kEnd, 0}}},
        {"finish twice, then input",
         {{kInput, Z_FINISH}, {kNoInput, Z_FINISH}, {kInput, Z_FINISH}, {kNoRoom, Z_FINISH}, {kEnd, 0}}},
        {"ended early", {{kInput, Z_NO_FLUSH}, {kEnd, 0}}},
        {"ended unused", {{kEnd, 0}}},
        {"everything at once", {{kInput, Z_FINISH}, {kEnd, 0}}},
    };
    const Bytes input = ContentLike(1000);
    for (const Script &script : scripts) {
        SCOPED_TRACE(script.name);
        auto play = [&](bool isal) {
            std::vector<std::string> codes;
            z_stream z{};
            if (isal) EXPECT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
            else EXPECT_EQ(Real().init(&z, Z_BEST_SPEED, ZLIB_VERSION, sizeof(z_stream)), Z_OK);
            EXPECT_EQ(z.state == nullptr, isal);
            Bytes out(65536);
            for (const Step &s : script.steps) {
                z.msg = nullptr;
                z.next_in = const_cast<uint8_t *>(input.data());
                z.avail_in = s.op == kInput ? static_cast<uInt>(input.size()) : 0;
                z.next_out = s.op == kNullOut ? nullptr : out.data();
                z.avail_out = s.op == kNoRoom ? 0 : static_cast<uInt>(out.size());
                const int r = s.op == kEnd ? (isal ? deflateEnd(&z) : Real().end(&z))
                                           : (isal ? deflate(&z, s.flush) : Real().deflate(&z, s.flush));
                codes.push_back(std::to_string(r) + (z.msg != nullptr ? std::string(" ") + z.msg : ""));
            }
            return codes;
        };
        EXPECT_EQ(play(true), play(false));
    }
    EXPECT_EQ(deflate(nullptr, Z_FINISH), Z_STREAM_ERROR);
    EXPECT_EQ(deflateEnd(nullptr), Z_STREAM_ERROR);
}

// A sync flush makes everything given so far inflatable; after a full flush the rest is a raw
// deflate stream of its own that inflates without what came before.
TEST(InterposedDeflate, SyncAndFullFlushes) {
    const Bytes first = ContentLike(100'000), second = Random(5'000, 2), third = ContentLike(70'000);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), Z_OK);
    ASSERT_EQ(z.state, nullptr);
    Bytes out(1 << 20);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    auto give = [&](const Bytes &b, int flush) {
        z.next_in = const_cast<uint8_t *>(b.data());
        z.avail_in = static_cast<uInt>(b.size());
        return deflate(&z, flush);
    };
    ASSERT_EQ(give(first, Z_SYNC_FLUSH), Z_OK);
    ASSERT_EQ(z.avail_in, 0u);
    const size_t afterSync = z.total_out;
    {  // what was written so far inflates to the first part, with no more input wanted
        z_stream in{};
        ASSERT_EQ(inflateInit(&in), Z_OK);
        Bytes back(first.size() + 1);
        in.next_in = out.data();
        in.avail_in = static_cast<uInt>(afterSync);
        in.next_out = back.data();
        in.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&in, Z_SYNC_FLUSH), Z_OK);
        back.resize(in.total_out);
        EXPECT_EQ(back, first);
        inflateEnd(&in);
    }
    ASSERT_EQ(give(second, Z_FULL_FLUSH), Z_OK);
    const size_t afterFull = z.total_out;
    ASSERT_EQ(give(third, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(deflateEnd(&z), Z_OK);
    out.resize(z.total_out);

    Bytes whole = first;
    whole.insert(whole.end(), second.begin(), second.end());
    whole.insert(whole.end(), third.begin(), third.end());
    EXPECT_EQ(Inflate(out), whole);
    {  // from the full flush on, without the history before it (the 4 trailer bytes left out)
        z_stream in{};
        ASSERT_EQ(inflateInit2(&in, -MAX_WBITS), Z_OK);
        Bytes back(third.size() + 1);
        in.next_in = out.data() + afterFull;
        in.avail_in = static_cast<uInt>(out.size() - afterFull - 4);
        in.next_out = back.data();
        in.avail_out = static_cast<uInt>(back.size());
        EXPECT_EQ(inflate(&in, Z_FINISH), Z_STREAM_END);
        back.resize(in.total_out);
        EXPECT_EQ(back, third);
        inflateEnd(&in);
    }
}

// The caller's allocator serves the ISA-L state. When it cannot, the stream is zlib's at its
// fastest level; when zlib cannot allocate either, opening fails with Z_MEM_ERROR.
TEST(InterposedDeflate, AllocationAndItsFailure) {
    struct Pool {
        size_t limit;  // larger requests fail
        int live = 0;
    };
    const alloc_func alloc = [](voidpf opaque, uInt items, uInt size) -> voidpf {
        Pool *pool = static_cast<Pool *>(opaque);
        if (size_t{items} * size > pool->limit) return nullptr;
        ++pool->live;
        return std::calloc(items, size);
    };
    const free_func release = [](voidpf opaque, voidpf p) {
        --static_cast<Pool *>(opaque)->live;
        std::free(p);
    };
    const Bytes input = ContentLike(200'000);
    z_stream ref{};
    ASSERT_EQ(Real().init(&ref, Z_BEST_SPEED, ZLIB_VERSION, sizeof(z_stream)), Z_OK);
    const Bytes zlibFastest = DeflateLikeCairo(ref, Real().deflate, input, 16384).out;
    Real().end(&ref);

    struct Case {
        const char *name;
        size_t limit;
        int open;
        bool isal;
    };
    for (const Case &c : {Case{"enough memory", SIZE_MAX, Z_OK, true},
                          Case{"no memory for ISA-L", 100'000, Z_OK, false},
                          Case{"no memory at all", 0, Z_MEM_ERROR, false}}) {
        SCOPED_TRACE(c.name);
        Pool pool{c.limit};
        z_stream z{};
        z.zalloc = alloc;
        z.zfree = release;
        z.opaque = &pool;
        ASSERT_EQ(deflateInit(&z, Z_DEFAULT_COMPRESSION), c.open);
        if (c.open != Z_OK) {
            EXPECT_EQ(pool.live, 0);
            continue;
        }
        EXPECT_EQ(z.state == nullptr, c.isal);
        EXPECT_GT(pool.live, 0);
        const CairoRun run = DeflateLikeCairo(z, &deflate, input, 16384);
        EXPECT_EQ(Inflate(run.out), input);
        if (!c.isal) {
            EXPECT_EQ(run.out, zlibFastest);
        }
        EXPECT_EQ(deflateEnd(&z), Z_OK);
        EXPECT_EQ(pool.live, 0) << "the stream's memory is not all given back";
    }
}

// More streams open at once than ISA-L serves: the last ones are zlib's, and every one
// deflates its own input, also after a reset.
TEST(InterposedDeflate, ManyOpenStreamsAndResets) {
    std::vector<z_stream> streams(80);
    std::vector<Bytes> inputs;
    int zlibs = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        streams[i] = z_stream{};
        ASSERT_EQ(deflateInit(&streams[i], Z_DEFAULT_COMPRESSION), Z_OK);
        zlibs += streams[i].state != nullptr;
        inputs.push_back(Random(1000 + i, static_cast<uint32_t>(i)));
    }
    EXPECT_GT(zlibs, 0);
    EXPECT_LT(zlibs, 80);
    for (size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes once = DeflateLikeCairo(streams[i], &deflate, inputs[i], 16384).out;
        ASSERT_EQ(deflateReset(&streams[i]), Z_OK);
        EXPECT_EQ(streams[i].total_in, 0u);
        const Bytes again = DeflateLikeCairo(streams[i], &deflate, inputs[i], 16384).out;
        EXPECT_EQ(once, again) << "a reset stream deflates differently";
        EXPECT_EQ(Inflate(again), inputs[i]);
        EXPECT_EQ(deflateEnd(&streams[i]), Z_OK);
    }
}

// Streams opened, deflated and ended on several threads at once.
TEST(InterposedDeflate, StreamsOnSeveralThreads) {
    const Bytes input = ContentLike(150'000);
    z_stream ref{};
    ASSERT_EQ(deflateInit(&ref, Z_DEFAULT_COMPRESSION), Z_OK);
    const Bytes expected = DeflateLikeCairo(ref, &deflate, input, 16384).out;
    deflateEnd(&ref);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int n = 0; n < 20; ++n) {
                z_stream z{};
                if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) ++wrong;
                if (DeflateLikeCairo(z, &deflate, input, 16384).out != expected) ++wrong;
                if (deflateEnd(&z) != Z_OK) ++wrong;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
