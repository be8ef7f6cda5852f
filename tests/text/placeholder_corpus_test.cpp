// Placeholders of real presentations: a slide's placeholder that names its master's placeholder
// takes that placeholder's fill and line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/text/text_harness.h"
#include "tests/support/masters.h"

namespace {

// PPT97_CORPUS when set (it must then exist), else the shared corpus beside the sources.
std::string CorpusDir(bool *required) {
    const char *env = std::getenv("PPT97_CORPUS");
    *required = env != nullptr && *env != 0;
    return *required ? std::string(env) : std::string(DZ_SOURCE_DIR) + "/../shared/corpus/poi";
}

const DrawObject *MasterPlaceholder(FilterProc *proc, uint32_t spid) {
    for (uint32_t m = 0; m < proc->state.shapes.masters.count; ++m) {
        const ListHeader &list = dzfx::MasterObjects(proc, m);
        for (uint32_t i = 0; i < list.count; ++i) {
            const DrawObject &candidate = LIST_Items<DrawObject>(list)[i];
            if (candidate.spid == spid && candidate.isPlaceholder != 0) return &candidate;
        }
    }
    return nullptr;
}

TEST(PlaceholderCorpus, SlidePlaceholdersInheritTheirMastersFillAndLine) {
    bool required = false;
    const std::string dir = CorpusDir(&required);
    if (!std::filesystem::is_directory(dir)) {
        if (required) FAIL() << "PPT97_CORPUS is set to " << dir << ", which is missing";
        GTEST_SKIP() << "no corpus at " << dir;
    }
    // Decks whose slide placeholders keep their master's fill and line, which differ from the
    // defaults a shape starts with.
    for (const char *deck : {"numbers.ppt", "37625.ppt", "alterman_security.ppt"}) {
        dzfx::Storage root;
        ASSERT_TRUE(dzfx::ReadCompoundFile(dir + "/" + deck, &root)) << deck;
        ptest::Opened o(std::move(root));
        ASSERT_EQ(o.result, DZ_OK) << deck;
        // Every poll stops the read, so that the shape being parsed can be looked at after each
        // of its records.
        o.answer = [](uint64_t) { return 1; };
        int checked = 0;
        bool last = false;
        for (int section = 0; section < 200 && !last; ++section) {
            VwStreamSection(o.storage.Root(), o.proc);
            uint32_t seen = 0;
            bool ended = false;
            o.rec.lastSectionBreak = 0;
            for (int reads = 0; !ended && reads < 1000000; ++reads) {
                VwStreamRead(o.storage.Root(), o.proc);
                ended = o.rec.lastSectionBreak != 0;
                last = o.rec.lastSectionBreak == DZ_BREAK_LAST_SECTION;
                const DrawObject &shape = o.st().shapes.pageWorking;
                if (o.st().shapes.pageShapeOpen == 0 || shape.isPlaceholder == 0 || shape.spid == seen) continue;
                seen = shape.spid;
                const DrawObject *master = MasterPlaceholder(o.proc, shape.hspMaster);
                if (shape.hspMaster == 0 || master == nullptr) continue;
                ++checked;
                EXPECT_EQ(shape.fillColor, master->fillColor) << deck << " shape " << shape.spid;
                EXPECT_EQ(shape.fillSet, master->fillSet) << deck << " shape " << shape.spid;
                EXPECT_EQ(shape.lineColor, master->lineColor) << deck << " shape " << shape.spid;
                EXPECT_EQ(shape.lineSet, master->lineSet) << deck << " shape " << shape.spid;
                EXPECT_NE(shape.fillColor, 0xFEFFFFFFu) << deck << ": the master's fill is not the default";
            }
            ASSERT_TRUE(ended) << deck << " section " << section << " never ended";
        }
        EXPECT_TRUE(last) << deck << " reads to the end";
        EXPECT_GT(checked, 0) << deck;
    }
}

} // namespace
