// Documents written by the fixture builder, and the built-in sample deck, read through the
// reference host exactly as an engine loads dozud_iz97.so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"

namespace {

using namespace dzfx;

// Counts the section breaks the filter gave, and the final one.
class Recorder : public OutputSink {
public:
    // The id is checked first because only a break carries its kind in argument 0. The final break
    // counts in both totals, so breaks equals the number of sections: a document of two gives 2
    // and lastBreaks 1.
    void Output(const OutputCall &call) override {
        if (call.id != SO_BREAK) return;
        if (call.Arg(0) == DZ_BREAK_SECTION) ++breaks;
        if (call.Arg(0) == DZ_BREAK_LAST_SECTION) ++breaks, ++lastBreaks;
    }
    int breaks = 0;
    int lastBreaks = 0;
};

// The path is relative to the directory of the binaries, and nothing here checks that the file
// exists; the test that drives the deck does so with access.
std::string SampleDeck() { return e2e::BinDir() + "/../samples/sample.ppt"; }

class FixtureThroughHost : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so Drive can rely on a loaded
    // library.
    void SetUp() override { ASSERT_TRUE(filter_.ok) << filter_.error; }

    // Opens the compound file at path with the host and reads it to the end.
    DriveResult Drive(const std::string &path, OutputSink &sink) {
        std::string error;
        HostFile *root = HostOpenCompoundFile(path.c_str(), &error);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this method must
        // return a result. The branch below then reports the failed open as a HostError.
        EXPECT_NE(root, nullptr) << error;
        if (root == nullptr) {
            DriveResult failed;
            failed.status = DriveStatus::HostError;
            failed.error = error;
            return failed;
        }
        // Kept for the tests to check. The choice is not handed to the drive, which runs with
        // default options.
        fileType_ = HostChooseFileType(root);
        DriveResult result = HostDriveDocument(filter_.library, root, DriveOptions{}, sink);
        HostCloseFile(root);
        return result;
    }

    // The process id in the name keeps test processes that run side by side from sharing a file.
    // The path is returned even when writing failed, and the caller removes the file.
    std::string Write(const Built &built, const Layout &layout, const std::string &name) {
        const std::string path = ::testing::TempDir() + "dzfx_host_" + std::to_string(getpid()) + "_" + name;
        std::string error;
        EXPECT_TRUE(WriteCompoundFile(Arrange(built, layout), path, &error)) << error;
        return path;
    }

    e2e::LoadedFilter filter_;
    // The type chosen by the latest Drive that could open its file; it stays 0 until then.
    uint16_t fileType_ = 0;
};

// The smallest deck here with both kinds of section. The notes page is tied to its slide by the
// slide's id, and the master gives no section of its own, so reading it yields two.
Built MasterSlideAndNotes() {
    Presentation p;
    p.AddFont("Arial");
    p.AddMainMaster({ColorScheme()});
    const Page slide = p.AddSlide({ColorScheme()});
    p.AddNotes({}, {.slide = slide.slideId});
    p.summary = props::SummaryStream("Title", "Author");
    return p.Build();
}

TEST_F(FixtureThroughHost, AWrittenDocumentOpensAndIsReadToTheEnd) {
    const Built built = MasterSlideAndNotes();
    // The same deck is arranged in two ways. Only the file type the host chooses should differ;
    // the sections and breaks must match.
    const struct {
        const char *name;
        Layout layout;
        uint16_t fileType;
    } cases[] = {
        {"root.ppt", {}, DZ_FILETYPE_PP97_98},
        {"dual.ppt", {.dualStorage = true}, DZ_FILETYPE_DUAL_PP95_97},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(built, c.layout, c.name);
        Recorder recorder;
        const DriveResult result = Drive(path, recorder);
        // Removed before the checks, so a failed one leaves no file behind.
        std::remove(path.c_str());
        EXPECT_EQ(fileType_, c.fileType);
        EXPECT_EQ(result.openResult, DZ_OK);
        EXPECT_EQ(result.status, DriveStatus::Done) << result.error;
        EXPECT_EQ(result.sections, 2u) << "one slide and one notes page";
        EXPECT_EQ(recorder.breaks, 2);
        EXPECT_EQ(recorder.lastBreaks, 1);
    }
}

TEST_F(FixtureThroughHost, AnEncryptedDocumentIsRefused) {
    const std::string path = Write(MasterSlideAndNotes(), {.encryptedSummary = true}, "encrypted.ppt");
    Recorder recorder;
    const DriveResult result = Drive(path, recorder);
    std::remove(path.c_str());
    EXPECT_EQ(result.status, DriveStatus::Refused);
    EXPECT_EQ(result.openResult, DZ_ERR_ENCRYPTED);
    // The refusal comes at the open, so no section is read and no break may reach the sink.
    EXPECT_EQ(recorder.breaks, 0);
}

TEST_F(FixtureThroughHost, TheSampleDeckIsReadToTheEndWithWellNestedOutput) {
    const std::string sample = SampleDeck();
    // Stops here with a clear message when the sample has not been built, instead of failing later
    // in the open.
    ASSERT_EQ(access(sample.c_str(), R_OK), 0) << sample << " is written by the default build";
    NestingChecker nesting;
    Recorder recorder;
    // Both sinks watch the same single read, so the nesting and the break counts describe one run.
    TeeSink tee;
    tee.Add(&nesting);
    tee.Add(&recorder);
    const DriveResult result = Drive(sample, tee);
    EXPECT_EQ(result.openResult, DZ_OK);
    EXPECT_EQ(result.status, DriveStatus::Done) << result.error;
    EXPECT_EQ(result.sections, 8u) << "six slides and two notes pages";
    EXPECT_EQ(recorder.breaks, 8);
    EXPECT_EQ(recorder.lastBreaks, 1);
    // Asked only after the drive has ended, when the output is complete. The first message is
    // fetched only if there is one.
    EXPECT_TRUE(nesting.Finish()) << (nesting.Messages().empty() ? "" : nesting.Messages().front());
}

// The main job of run.sh: ppt97 on the sample deck, with every section read again after a
// restore of its saved position.
TEST(SampleDeck, Ppt97TracesItAndRereadsEverySection) {
    for (const char *option : {"", "--save-restore"}) {
        std::vector<std::string> args = {e2e::ToolPath(), "trace"};
        // An empty option is left out, since pushing it would hand the tool an empty argument.
        if (*option != 0) args.push_back(option);
        args.push_back(SampleDeck());
        const e2e::ProcessResult r = e2e::RunProcess(args);
        EXPECT_TRUE(r.exited && r.code == 0) << option << ": exit " << r.code << "\n" << r.err;
        const std::vector<std::string> lines = e2e::SplitLines(r.out);
        // front and back are undefined on an empty list, so this check has to be fatal.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "{\"ep\":\"open\",\"ret\":0}");
        EXPECT_EQ(lines.back(), "{\"ep\":\"close\"}");
    }
}

} // namespace
