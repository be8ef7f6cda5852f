// Decks whose metafile pictures once broke `ppt97 render`, made with the fixture builder and
// rendered by the tool: an EMF whose text records carry glyph indices (which aborted every
// format), six EMFs of 300 000 rectangles each (which grew to gigabytes), and a WMF of
// 350 000 lines (which took seconds and a gigabyte in each format). Each must now render
// every page, within a bound of memory and time, with a warning where a picture is cut short.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace dzfx;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true; // the sanitizer reserves address space of its own
#else
constexpr bool kSanitized = false;
#endif

Bytes Deflate(const Bytes &in) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    Bytes out(size);
    compress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
    out.resize(size);
    return out;
}

// A blip record of a metafile: the identifier, the metafile header (its size, bounds, size
// in EMUs, saved size), the compression and filter bytes, then the data.
Bytes MetafileBlip(uint16_t instance, const Bytes &metafile) {
    const Bytes packed = Deflate(metafile);
    Record r = Record::Atom(0xF01A + (instance == 0x216 ? 1 : 0), 0, instance);
    r.Zeros(16);
    for (uint32_t v : {static_cast<uint32_t>(metafile.size()), 0u, 0u, 1000u, 1000u, 914400u, 914400u,
                       static_cast<uint32_t>(packed.size())})
        r.U32(v);
    r.U8(0).U8(0xFE).Data(packed);
    return r.Serialize();
}

Record Bse(uint8_t kind, uint32_t size, uint32_t offset) {
    Record r = Record::Atom(0xF007, 2, kind);
    r.U8(kind).U8(kind).Zeros(16).U16(0).U32(size).U32(1).U32(offset).U8(0).U8(0).U8(0).U8(0);
    return r;
}

// A deck of one slide per picture, each shown over most of its slide (`shown` times, one
// frame over the other).
std::string WriteDeck(const std::string &name, const std::vector<std::pair<uint16_t, Bytes>> &metafiles,
                      uint32_t shown = 1) {
    Bytes pictures;
    std::vector<Record> entries;
    for (const auto &[instance, bytes] : metafiles) {
        const Bytes blip = MetafileBlip(instance, bytes);
        entries.push_back(Bse(instance == 0x216 ? 3 : 2, static_cast<uint32_t>(blip.size()), static_cast<uint32_t>(pictures.size())));
        pictures.insert(pictures.end(), blip.begin(), blip.end());
    }
    Presentation deck;
    deck.AddFont("Arial");
    deck.AddMainMaster();
    for (size_t i = 0; i < metafiles.size(); ++i) {
        Drawing d(static_cast<uint32_t>(i + 2));
        for (uint32_t k = 0; k < shown; ++k)
            d.Add({.type = 75, .anchor = {200, 200, 5000, 3800}, .props = {Prop::Blip(0x4104, static_cast<uint32_t>(i + 1))}});
        deck.AddSlide({d.Build()});
    }
    deck.drawingGroupRecords = {Record::Container(0xF001, static_cast<uint16_t>(entries.size())).Add(entries)};
    deck.pictures = pictures;
    const std::string path = ::testing::TempDir() + "dz_metafile_" + std::to_string(getpid()) + "_" + name + ".ppt";
    std::string error;
    EXPECT_TRUE(WriteCompoundFile(Arrange(deck.Build()), path, &error)) << error;
    return path;
}

// An enhanced metafile of 100 x 100 device pixels holding the records given.
Bytes Emf(const Bytes &records, uint32_t count) {
    Bytes m;
    const uint32_t total = static_cast<uint32_t>(88 + records.size() + 20);
    for (uint32_t v : {1u, 88u, 0u, 0u, 99u, 99u, 0u, 0u, 1000u, 1000u, 0x464D4520u, 0x10000u, total, count + 2})
        PutU32(m, v);
    PutU16(m, 4), PutU16(m, 0);
    for (uint32_t v : {0u, 0u, 0u, 1000u, 1000u, 100u, 100u}) PutU32(m, v);
    m.insert(m.end(), records.begin(), records.end());
    for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) PutU32(m, v);
    return m;
}

void Rec(Bytes &r, uint32_t type, std::vector<uint32_t> words) {
    PutU32(r, type);
    PutU32(r, static_cast<uint32_t>(8 + 4 * words.size()));
    for (uint32_t w : words) PutU32(r, w);
}

// An ExtTextOut record (W: UTF-16, A: bytes) whose options say the string is glyph indices.
void GlyphIndexText(Bytes &r, bool wide) {
    Bytes b;
    const uint32_t n = 4, stringAt = 76, bytes = wide ? 8 : 4;
    for (uint32_t v : {0u, 0u, 99u, 99u, 1u, 0u, 0u, 10u, 50u, n, stringAt, 0x10u, 0u, 0u, 0u, 0u, stringAt + bytes})
        PutU32(b, v);
    for (uint32_t i = 0; i < n; ++i) wide ? PutU16(b, 0x24 + i) : b.push_back(static_cast<uint8_t>(0x24 + i));
    for (uint32_t i = 0; i < n; ++i) PutU32(b, 12);
    PutU32(r, wide ? 84 : 83);
    PutU32(r, static_cast<uint32_t>(8 + b.size()));
    r.insert(r.end(), b.begin(), b.end());
}

struct Rendering {
    e2e::ProcessResult r;
    double seconds = 0;
};

// `ppt97 render` of the deck in a format, with at most 4 GB of address space where the build
// allows a limit.
Rendering Render(const std::string &deck, const std::string &format, const fs::path &out) {
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> args = {e2e::ToolPath(), "render", "--format", format, "-o", out.string(), deck};
    if (!kSanitized) args.insert(args.begin(), {"/bin/sh", "-c", "ulimit -v 4194304 && exec \"$0\" \"$@\""});
    const auto start = std::chrono::steady_clock::now();
    Rendering run;
    run.r = e2e::RunProcess(args, 120);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// The pages written: slide-NNN files, or the deck's PDF.
size_t FilesIn(const fs::path &dir) {
    size_t n = 0;
    for (const auto &e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        n += name.rfind("slide-", 0) == 0 || e.path().extension() == ".pdf" ? 1 : 0;
    }
    return n;
}

TEST(MetafileRegressions, TextOfGlyphIndicesRendersInEveryFormat) {
    Bytes records;
    // A font, then the same text as glyph indices in both kinds of record.
    Bytes font;
    for (uint32_t v : {1u, static_cast<uint32_t>(-20), 0u, 0u, 0u, 400u, 0u, 0u, 0u}) PutU32(font, v);
    for (char c : std::string("Arial")) PutU16(font, static_cast<uint8_t>(c));
    font.resize(4 + 92, 0);
    PutU32(records, 82), PutU32(records, static_cast<uint32_t>(8 + font.size()));
    records.insert(records.end(), font.begin(), font.end());
    Rec(records, 37, {1});
    GlyphIndexText(records, true);
    GlyphIndexText(records, false);
    const std::string deck = WriteDeck("glyphs", {{0x3D4, Emf(records, 4)}});
    for (const char *format : {"png", "pdf", "svg"}) {
        SCOPED_TRACE(format);
        const fs::path out = fs::temp_directory_path() / ("dz-metafile-glyphs-" + std::to_string(getpid()));
        const Rendering run = Render(deck, format, out);
        EXPECT_TRUE(run.r.exited) << run.r.err;
        EXPECT_EQ(run.r.code, 0) << run.r.err;
        EXPECT_EQ(FilesIn(out), 1u);
        fs::remove_all(out);
    }
    fs::remove(deck);
}

TEST(MetafileRegressions, SixEmfsOfManyRectanglesRenderWithinBoundsWithAWarning) {
    std::vector<std::pair<uint16_t, Bytes>> metafiles;
    for (uint32_t k = 0; k < 6; ++k) {
        Bytes records;
        Rec(records, 39, {1, 0, 0x10 * k, 0});
        Rec(records, 37, {1});
        for (uint32_t i = 0; i < 300000; ++i) Rec(records, 43, {10, 10, 90, 90});
        metafiles.push_back({0x3D4, Emf(records, 300002)});
    }
    const std::string deck = WriteDeck("rectangles", metafiles);
    EXPECT_LT(fs::file_size(deck), 400u * 1024);
    for (const char *format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        const fs::path out = fs::temp_directory_path() / ("dz-metafile-rects-" + std::to_string(getpid()));
        const Rendering run = Render(deck, format, out);
        EXPECT_TRUE(run.r.exited) << run.r.err;
        EXPECT_EQ(run.r.code, 0) << run.r.err;
        std::fprintf(stderr, "six EMFs of 300 000 rectangles, %s: %.2f s\n", format, run.seconds);
        EXPECT_EQ(FilesIn(out), std::string(format) == "pdf" ? 1u : 6u);
        EXPECT_NE(run.r.err.find("drawn up to there"), std::string::npos) << run.r.err;
        if (!kSanitized) {
            EXPECT_LT(run.seconds, 10);
        }
        fs::remove_all(out);
    }
    fs::remove(deck);
}

// A WMF of `lines` LineTo records over 1000 x 1000 logical units.
Bytes WmfOfLines(uint32_t lines) {
    Bytes m;
    for (uint32_t w : {1u, 9u, 0x0300u}) PutU16(m, w);
    Bytes body;
    auto rec = [&](uint16_t fn, std::vector<uint16_t> words) {
        PutU32(body, static_cast<uint32_t>(3 + words.size()));
        PutU16(body, fn);
        for (uint16_t w : words) PutU16(body, w);
    };
    rec(0x020B, {0, 0});
    rec(0x020C, {1000, 1000});
    for (uint32_t i = 0; i < lines; ++i) rec(0x0213, {static_cast<uint16_t>((i * 37) % 1000), static_cast<uint16_t>((i * 91) % 1000)});
    rec(0x0000, {});
    PutU32(m, static_cast<uint32_t>(9 + body.size() / 2));
    PutU16(m, 0), PutU32(m, 5), PutU16(m, 0);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

TEST(MetafileRegressions, AWmfOfManyLinesRendersWithinBoundsWithAWarning) {
    const std::string deck = WriteDeck("lines", {{0x216, WmfOfLines(350000)}});
    for (const char *format : {"png", "pdf", "svg"}) {
        SCOPED_TRACE(format);
        const fs::path out = fs::temp_directory_path() / ("dz-metafile-lines-" + std::to_string(getpid()));
        const Rendering run = Render(deck, format, out);
        EXPECT_EQ(run.r.code, 0) << run.r.err;
        std::fprintf(stderr, "a WMF of 350 000 lines, %s: %.2f s\n", format, run.seconds);
        EXPECT_EQ(FilesIn(out), 1u);
        EXPECT_NE(run.r.err.find("drawn up to there"), std::string::npos) << run.r.err;
        if (!kSanitized) {
            EXPECT_LT(run.seconds, 10);
        }
        fs::remove_all(out);
    }
    fs::remove(deck);
}

// One picture of many lines shown by many frames of one slide: each showing is within the
// picture's own bound, but the page would draw them all (gigabytes as SVG or PDF). The page's
// drawing stops at its own bound, with a warning, within the memory and time any deck gets.
TEST(MetafileRegressions, APictureShownByManyFramesOfOneSlideRendersWithinBounds) {
    const std::string deck = WriteDeck("shown", {{0x216, WmfOfLines(60000)}}, 200);
    const int64_t size = static_cast<int64_t>(fs::file_size(deck));
    EXPECT_LT(size, 64 * 1024);
    const int64_t limit = 8 * size + (int64_t{256} << 20) + (kSanitized ? int64_t{512} << 20 : 0);
    for (const char *format : {"png", "pdf", "svg"}) {
        SCOPED_TRACE(format);
        const fs::path out = fs::temp_directory_path() / ("dz-metafile-shown-" + std::to_string(getpid()));
        const Rendering run = Render(deck, format, out);
        EXPECT_EQ(run.r.code, 0) << run.r.err;
        std::fprintf(stderr, "a WMF of 60 000 lines shown 200 times, %s: %.2f s, peak %lld MB\n", format,
                     run.seconds, static_cast<long long>(run.r.peakBytes >> 20));
        EXPECT_EQ(FilesIn(out), 1u);
        EXPECT_NE(run.r.err.find("slide 1: the page holds more drawing than one page may draw"), std::string::npos)
            << run.r.err;
        if (!kSanitized) {
            EXPECT_LT(run.seconds, 10);
        }
        EXPECT_LT(run.r.peakBytes, limit);
        fs::remove_all(out);
    }
    fs::remove(deck);
}

} // namespace
