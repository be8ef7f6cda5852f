// Every input kept in tests/regressions/ (the *.fuzz files, in the fuzz framing) read through
// the fuzz harness: each once broke the filter, and each must now read to the end without a
// fault, a crash or a sanitizer report.
#include <dirent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "host/host.h"
#include "tests/support/memory_storage.h"
#include "tests/support/fixture.h"

namespace {

std::vector<std::string> KeptInputs() {
    std::vector<std::string> names;
    if (DIR *d = opendir(DZ_REGRESSIONS_DIR)) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".fuzz") == 0) names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Regressions, EveryKeptInputReadsToTheEnd) {
    const std::vector<std::string> names = KeptInputs();
    if (names.empty()) GTEST_SKIP() << "no inputs kept in " << DZ_REGRESSIONS_DIR;
    for (const std::string &name : names) {
        std::ifstream in(std::string(DZ_REGRESSIONS_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A sanitizer report ends the process: the last name printed is the input that caused it.
        std::fprintf(stderr, "regression input %s (%zu bytes)\n", name.c_str(), data.size());
        const dzfuzz::RunResult r = dzfuzz::RunInput(data.data(), data.size());
        EXPECT_TRUE(r.fault.empty()) << name << ": " << r.fault;
    }
}

// The harness itself: a document of the fixture builder opens, every section is read and the
// saved one read again; an input that holds no presentation is refused.
TEST(Regressions, TheHarnessReadsAWholeDocumentAndRefusesNoise) {
    dzfx::Presentation p;
    p.AddMainMaster();
    for (uint32_t i = 0; i < 3; ++i) {
        dzfx::Drawing d(i + 2);
        d.Add({.type = dzfx::kShapeRectangle, .anchor = {576, 576, 1152, 1152}});
        p.AddSlide({d.Build()});
    }
    const dzfx::Bytes input = dzfx::JoinFuzzInput(p.Build().streams);
    const dzfuzz::RunResult r = dzfuzz::RunInput(input.data(), input.size());
    EXPECT_TRUE(r.fault.empty()) << r.fault;
    EXPECT_EQ(r.openResult, DZ_OK);
    EXPECT_EQ(r.sections, 3u);
    EXPECT_TRUE(r.saved);
    EXPECT_EQ(r.seekResult, 0);
    EXPECT_TRUE(r.reread);

    const uint8_t noise[] = {1, 2, 3};
    const dzfuzz::RunResult refused = dzfuzz::RunInput(noise, sizeof noise);
    EXPECT_EQ(refused.openResult, DZ_ERR_NOT_PRESENTATION);
    EXPECT_TRUE(refused.fault.empty()) << refused.fault;
}

// A host hands back a saved position it has damaged: the seek refuses it and the save area
// stays as it stood, or it takes the position and the page reads to its break. Whichever it
// does, the host sees no broken rule.
TEST(Regressions, ADamagedSavedPositionIsRefusedOrReadSoundly) {
    dzfx::Presentation p;
    p.AddMainMaster();
    for (uint32_t i = 0; i < 3; ++i) {
        dzfx::Drawing d(i + 2);
        d.Add({.type = dzfx::kShapeRectangle, .anchor = {576, 576, 1152, 1152}});
        p.AddSlide({d.Build()});
    }
    const dzfx::StreamSet streams = p.Build().streams;
    struct Case {
        const char *name;
        std::function<void(uint8_t *, size_t)> damage;
        bool refused; // the seek must refuse this damage
    };
    const Case cases[] = {
        {"untouched", [](uint8_t *, size_t) {}, false},
        {"every byte 0xFF", [](uint8_t *b, size_t n) { std::memset(b, 0xFF, n); }, true},
        {"every byte 0x7F", [](uint8_t *b, size_t n) { std::memset(b, 0x7F, n); }, true},
        {"every byte zero", [](uint8_t *b, size_t n) { std::memset(b, 0, n); }, false},
        {"the second half 0xFF", [](uint8_t *b, size_t n) { std::memset(b + n / 2, 0xFF, n - n / 2); },
         false},
    };
    for (const Case &c : cases) {
        dzfx::MemoryStorage storage(streams);
        DriveOptions options;
        options.fileType = DZ_FILETYPE_PP97_98;
        options.revisitSection = 2;
        options.damageRevisit = c.damage;
        FilterLibrary library;
        library.getRtns = &VwGetRtns;
        struct Quiet : OutputSink {
            void Output(const OutputCall &) override {}
        } sink;
        const DriveResult r = HostDriveDocument(library, storage.Root(), options, sink);
        EXPECT_EQ(r.status, DriveStatus::Done) << c.name << ": " << r.error;
        EXPECT_TRUE(r.damaged) << c.name;
        EXPECT_TRUE(r.seekResult == 0 || r.seekResult == DZ_ERR_SEEK) << c.name;
        if (c.refused) {
            EXPECT_EQ(r.seekResult, DZ_ERR_SEEK) << c.name;
        }
        if (r.seekResult == 0) {
            EXPECT_TRUE(r.revisited) << c.name;
        }
        if (std::string(c.name) == "untouched") {
            EXPECT_EQ(r.seekResult, 0);
        }
    }
}

} // namespace
