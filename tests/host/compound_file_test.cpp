// The host's compound-file reader: every stream of a file libgsf's writer made reads back as
// written, in 512- and 4096-byte sectors, from a file and from memory; damaged tables and chains
// end in a refused open, a missing stream or a read that fails and names its stream, never in
// a loop or a read outside the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fuzz/harness.h"
#include "host/host.h"
#include "tests/support/compound.h"

namespace {

using dzfx::Bytes;
using dzfx::Storage;

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
    return b;
}

// Streams on both sides of the small-sector limit (4096) and of sector edges, and a storage.
Storage Sample() {
    Storage s;
    for (size_t n : {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000})
        s.streams.emplace_back(std::string("S").append(std::to_string(n)), Pattern(n, static_cast<uint8_t>(n)));
    s.Sub("Sub").streams.emplace_back("Inner", Pattern(5000, 9));
    return s;
}

HostFile *Open(HostFile *parent, const std::string &name, int32_t mode) {
    HostOpenRequest request{};
    request.parent = parent;
    std::strncpy(request.name, name.c_str(), sizeof request.name - 1);
    HostFile *child = nullptr;
    return parent->open(&child, mode, &request, 1) == 0 ? child : nullptr;
}

// A stream's bytes read in the filter's 2048-byte pieces; false when a read fails.
bool ReadAll(HostFile *stream, Bytes *out) {
    out->clear();
    uint8_t piece[2048];
    for (;;) {
        uint32_t got = 0;
        if (stream->read(stream, piece, sizeof piece, &got) != 0) return false;
        if (got == 0) return true;
        out->insert(out->end(), piece, piece + got);
    }
}

uint32_t U32(const Bytes &b, size_t at) {
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
void SetU32(Bytes &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// Where the directory entry of a name lies in a 512-byte-sector file.
size_t EntryOf(const Bytes &file, const std::string &name) {
    Bytes wanted;
    for (char c : name) wanted.insert(wanted.end(), {static_cast<uint8_t>(c), 0});
    wanted.insert(wanted.end(), {0, 0}); // the terminator
    for (size_t at = 512; at + 128 <= file.size(); at += 128)
        if (std::memcmp(&file[at], wanted.data(), wanted.size()) == 0) return at;
    return 0;
}
// Where the allocation-table entry of a sector lies (the header lists the table's sectors).
size_t FatEntryOf(const Bytes &file, uint32_t sector) {
    return (static_cast<size_t>(U32(file, 76 + 4 * (sector / 128))) + 1) * 512 + 4 * (sector % 128);
}

TEST(CompoundFile, EveryStreamReadsBackAsWritten) {
    const Storage sample = Sample();
    const std::string path =
        (std::filesystem::temp_directory_path() / std::string("dz-cfb-").append(std::to_string(getpid()))).string();
    for (uint32_t sectorSize : {512u, 4096u}) {
        const Bytes file = dzfx::CompoundFileBytes(sample, sectorSize);
        ASSERT_FALSE(file.empty());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()),
                                                    static_cast<std::streamsize>(file.size()));
        for (bool fromMemory : {false, true}) {
            SCOPED_TRACE(std::to_string(sectorSize) + (fromMemory ? " from memory" : " from a file"));
            std::string error;
            HostFile *root = fromMemory ? HostOpenCompoundMemory(file.data(), file.size(), &error)
                                        : HostOpenCompoundFile(path.c_str(), &error);
            ASSERT_NE(root, nullptr) << error;
            for (const auto &[name, bytes] : sample.streams) {
                HostFile *stream = Open(root, name, DZ_OPEN_STREAM);
                ASSERT_NE(stream, nullptr) << name;
                Bytes got;
                EXPECT_TRUE(ReadAll(stream, &got)) << name;
                EXPECT_EQ(got, bytes) << name;
                // The end is where the directory says, and a position past it reads nothing.
                uint32_t at = 0;
                EXPECT_EQ(stream->seek(stream, DZ_SEEK_END, 0), 0);
                EXPECT_EQ(stream->tell(stream, &at), 0);
                EXPECT_EQ(at, bytes.size()) << name;
                EXPECT_EQ(stream->seek(stream, DZ_SEEK_SET, static_cast<int32_t>(bytes.size()) + 100), 0);
                uint32_t n = 1;
                uint8_t one[1];
                EXPECT_EQ(stream->read(stream, one, 1, &n), 0);
                EXPECT_EQ(n, 0u);
                HostCloseFile(stream);
            }
            // Names match without regard to ASCII case; a storage is not a stream, nor the reverse.
            HostFile *sub = Open(root, "sub", DZ_OPEN_STORAGE);
            ASSERT_NE(sub, nullptr);
            EXPECT_EQ(Open(root, "Sub", DZ_OPEN_STREAM), nullptr);
            EXPECT_EQ(Open(root, "S1", DZ_OPEN_STORAGE), nullptr);
            EXPECT_EQ(Open(root, "Missing", DZ_OPEN_STREAM), nullptr);
            HostCloseFile(root); // the storage opened from it keeps the file
            HostFile *inner = Open(sub, "INNER", DZ_OPEN_STREAM);
            ASSERT_NE(inner, nullptr);
            Bytes got;
            EXPECT_TRUE(ReadAll(inner, &got));
            EXPECT_EQ(got, sample.storages[0].second.streams[0].second);
            HostCloseFile(inner);
            HostCloseFile(sub);
        }
    }
    std::filesystem::remove(path);
}

TEST(CompoundFile, AStreamWhoseSectorsLieOutOfOrderReadsInTheOrderOfItsChain) {
    // Sectors that follow one another in the file are read in one piece; the second and third
    // sectors of "Big" change places in the file and in its chain, so that a piece must stop
    // where the chain leaves the file's order and go on where the chain leads.
    Storage s;
    const Bytes big = Pattern(70000, 3);
    s.streams.emplace_back("Big", big);
    Bytes file = dzfx::CompoundFileBytes(s, 512);
    ASSERT_FALSE(file.empty());
    const size_t entry = EntryOf(file, "Big");
    ASSERT_NE(entry, 0u);
    const uint32_t first = U32(file, entry + 116);
    const uint32_t second = U32(file, FatEntryOf(file, first));
    const uint32_t third = U32(file, FatEntryOf(file, second));
    const uint32_t fourth = U32(file, FatEntryOf(file, third));
    ASSERT_EQ(second, first + 1);
    ASSERT_EQ(third, first + 2);
    SetU32(file, FatEntryOf(file, first), third);
    SetU32(file, FatEntryOf(file, third), second);
    SetU32(file, FatEntryOf(file, second), fourth);
    std::swap_ranges(file.begin() + (second + 1) * 512, file.begin() + (second + 2) * 512,
                     file.begin() + (third + 1) * 512);

    std::string error;
    HostFile *root = HostOpenCompoundMemory(file.data(), file.size(), &error);
    ASSERT_NE(root, nullptr) << error;
    HostFile *stream = Open(root, "Big", DZ_OPEN_STREAM);
    ASSERT_NE(stream, nullptr);
    Bytes got;
    EXPECT_TRUE(ReadAll(stream, &got));
    EXPECT_EQ(got, big);
    // And in one read of the whole stream.
    Bytes whole(big.size() + 10);
    uint32_t n = 0;
    ASSERT_EQ(stream->seek(stream, DZ_SEEK_SET, 0), 0);
    EXPECT_EQ(stream->read(stream, whole.data(), static_cast<uint32_t>(whole.size()), &n), 0);
    ASSERT_EQ(n, big.size());
    whole.resize(n);
    EXPECT_EQ(whole, big);
    EXPECT_EQ(HostCompoundFileDamage(root), "");
    HostCloseFile(stream);
    HostCloseFile(root);
}

// A damaged file: how it opens, and what reading the stream "Big" (70000 bytes) or "Small"
// (100 bytes) gives.
TEST(CompoundFile, DamageEndsInARefusalOrAFailedReadNamingTheStream) {
    Storage s;
    s.streams.emplace_back("Big", Pattern(70000, 1));
    s.streams.emplace_back("Small", Pattern(100, 2));
    const Bytes whole = dzfx::CompoundFileBytes(s);
    ASSERT_FALSE(whole.empty());
    const size_t big = EntryOf(whole, "Big"), small = EntryOf(whole, "Small");
    ASSERT_NE(big, 0u);
    ASSERT_NE(small, 0u);
    const uint32_t bigStart = U32(whole, big + 116);

    enum class Outcome { Refused, Missing, FailsNamingIt, Reads };
    struct Case {
        const char *what;
        std::function<void(Bytes &)> damage;
        const char *stream;
        Outcome outcome;
        const char *message; // part of the refusal or of the damage report
    };
    const Case cases[] = {
        {"no signature", [](Bytes &f) { f[0] = 0; }, "Big", Outcome::Refused, "signature"},
        {"shorter than a header", [](Bytes &f) { f.resize(300); }, "Big", Outcome::Refused, "signature"},
        {"a sector size of 1024", [](Bytes &f) { f[30] = 10; }, "Big", Outcome::Refused, "sector size"},
        {"an empty file", [](Bytes &f) { f.clear(); }, "Big", Outcome::Refused, "signature"},
        {"a table entry beyond the table",
         [&](Bytes &f) { SetU32(f, FatEntryOf(f, bigStart), 0x00FFFFFF); }, "Big", Outcome::Refused,
         "inconsistent"},
        {"a directory entry that claims 2 sectors more",
         [&](Bytes &f) { SetU32(f, big + 120, 70000 + 1024); }, "Big", Outcome::FailsNamingIt,
         "the stream \"Big\" ends early: its data stops near byte 69632 of its 71024"},
        {"a chain that comes back to its first sector",
         [&](Bytes &f) { SetU32(f, FatEntryOf(f, bigStart), bigStart); }, "Big", Outcome::FailsNamingIt,
         "the stream \"Big\" ends early: its data stops near byte 0"},
        {"a chain that ends at once",
         [&](Bytes &f) { SetU32(f, FatEntryOf(f, bigStart), 0xFFFFFFFE); }, "Big", Outcome::FailsNamingIt,
         "\"Big\" ends early"},
        {"a stream larger than the whole file",
         [&](Bytes &f) { SetU32(f, big + 120, 0x7FFFFFFF); }, "Big", Outcome::Missing, ""},
        {"a small stream that claims more than its small sectors",
         [&](Bytes &f) { SetU32(f, small + 120, 4000); }, "Small", Outcome::FailsNamingIt,
         "the stream \"Small\" ends early"},
        {"a small stream that starts beyond the small-sector table",
         [&](Bytes &f) { SetU32(f, small + 116, 0x00FFFFF0); }, "Small", Outcome::FailsNamingIt,
         "\"Small\" ends early"},
        // The small sectors' stream moved to the file's last sector, which is cut 30 bytes in;
        // "Small" then starts at its second small sector, 64 bytes into that sector.
        {"a small sector past the end of a cut last sector",
         [&](Bytes &f) {
             const uint32_t last = static_cast<uint32_t>(f.size() / 512 - 2);
             SetU32(f, (U32(f, 48) + 1) * 512 + 116, last);
             SetU32(f, small + 116, 1);
             f.resize((last + 1) * 512 + 30);
         },
         "Small", Outcome::FailsNamingIt, "\"Small\" ends early: its data stops near byte 0"},
        {"an entry that is its own sibling",
         [&](Bytes &f) { SetU32(f, big + 68, static_cast<uint32_t>((big - U32(f, 48) * 512 - 512) / 128)); },
         "Big", Outcome::Reads, ""},
        {"cut in the middle of the file",
         [&](Bytes &f) { f.resize(f.size() / 2); }, "Big", Outcome::Refused, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes file = whole;
        c.damage(file);
        // The fuzz harness takes a whole compound file through this reader too.
        EXPECT_EQ(dzfuzz::RunInput(file.data(), file.size()).fault, "");
        std::string error;
        HostFile *root = HostOpenCompoundMemory(file.data(), file.size(), &error);
        if (c.outcome == Outcome::Refused) {
            // A file cut short may still open when its tables lie before the cut; then the
            // stream must fail where its sectors stop.
            if (root == nullptr) {
                EXPECT_NE(error.find(c.message), std::string::npos) << error;
                continue;
            }
            HostFile *stream = Open(root, c.stream, DZ_OPEN_STREAM);
            Bytes got;
            EXPECT_TRUE(stream == nullptr || !ReadAll(stream, &got));
            if (stream != nullptr) HostCloseFile(stream);
            HostCloseFile(root);
            ASSERT_STREQ(c.message, "") << "opened: " << c.what;
            continue;
        }
        ASSERT_NE(root, nullptr) << error;
        HostFile *stream = Open(root, c.stream, DZ_OPEN_STREAM);
        if (c.outcome == Outcome::Missing) {
            EXPECT_EQ(stream, nullptr);
        } else {
            ASSERT_NE(stream, nullptr);
            Bytes got;
            const bool read = ReadAll(stream, &got);
            EXPECT_EQ(read, c.outcome == Outcome::Reads);
            const std::string damage = HostCompoundFileDamage(root);
            if (c.outcome == Outcome::Reads) {
                EXPECT_EQ(got, *s.FindStream(c.stream));
                EXPECT_EQ(damage, "");
            } else {
                EXPECT_NE(damage.find(c.message), std::string::npos) << damage;
            }
            HostCloseFile(stream);
        }
        HostCloseFile(root);
    }
}

TEST(CompoundFile, MissingFilesAndDirectoriesAreRefusedWithTheirReason) {
    std::string error;
    EXPECT_EQ(HostOpenCompoundFile("/nonexistent/deck.ppt", &error), nullptr);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(HostOpenCompoundFile(std::filesystem::temp_directory_path().c_str(), &error), nullptr);
    EXPECT_EQ(error, "it is a directory");
}

} // namespace
