// The geometry deck (freeforms, arcs, curved connectors) read through the reference host: every
// shape reaches its renderer and the output nests as a host expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include "samples/geometry_deck.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace dzfx;

// Counts the drawing records by code, and the freeform marks (259 with 2).
class RecordCounter : public OutputSink {
public:
    void Output(const OutputCall &call) override {
        if (call.id != SO_VECTOR_RECORD || !call.hasCode) return;
        ++codes[call.code];
        if (call.code == DZ_VR_SELECTION_MARK && call.WordCount() == 1 && call.Word(0) == 2) ++freeforms;
    }
    std::map<uint32_t, int> codes;
    int freeforms = 0;
};

TEST(GeometryDeck, EveryShapeIsDrawnByItsRendererWithWellNestedOutput) {
    e2e::LoadedFilter filter;
    ASSERT_TRUE(filter.ok) << filter.error;
    const std::string path = ::testing::TempDir() + "dzfx_geometry_" + std::to_string(getpid()) + ".ppt";
    std::string error;
    ASSERT_TRUE(WriteCompoundFile(Arrange(GeometryDeck().Build()), path, &error)) << error;
    HostFile *root = HostOpenCompoundFile(path.c_str(), &error);
    ASSERT_NE(root, nullptr) << error;
    NestingChecker nesting;
    RecordCounter counter;
    TeeSink tee;
    tee.Add(&nesting);
    tee.Add(&counter);
    const DriveResult result = HostDriveDocument(filter.library, root, DriveOptions{}, tee);
    HostCloseFile(root);
    std::remove(path.c_str());
    EXPECT_EQ(result.status, DriveStatus::Done) << result.error;
    EXPECT_TRUE(nesting.Finish()) << (nesting.Messages().empty() ? "" : nesting.Messages().front());

    EXPECT_EQ(counter.freeforms, 6);
    // The rounded box's four arcs; the dome's two quarters and the three arcs, clockwise but
    // for the filled one; the connectors' one, two, three and four quarter arcs.
    EXPECT_EQ(counter.codes[DZ_VR_ARC_POINTS], 4);
    EXPECT_EQ(counter.codes[DZ_VR_FILLED_ARC], 1);
    EXPECT_EQ(counter.codes[DZ_VR_ARC_ANGLES] + counter.codes[DZ_VR_ARC_ANGLES_CW], 2 + 2 + 10);
}

} // namespace
