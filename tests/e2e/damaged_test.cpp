// Damaged and foreign documents through the reference host: a broken chain of user edits is
// rebuilt from the stream, a master never becomes a page, and what is not a readable
// presentation is refused at open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"
#include "tests/support/memory_storage.h"

namespace {

using namespace dzfx;

// The sections, their page bounds and the report codes of one read.
class PageRecorder : public OutputSink {
public:
    // Counts sections by SO_SECTION_KIND calls, not by headers, so a header too short to read
    // leaves bounds shorter than sections.
    void Output(const OutputCall &call) override {
        if (call.id == SO_SECTION_KIND) ++sections;
        if (call.id == SO_REPORT_ERROR) reports.push_back(call.Arg(0));
        if (call.id == SO_VECTOR_HEADER && call.payloadSize >= sizeof(SoVectorSectionHeader)) {
            SoVectorSectionHeader h;
            // Copied rather than cast, because the payload pointer carries no promise of
            // alignment; the size test above keeps the copy inside the payload.
            std::memcpy(&h, call.payload, sizeof h);
            bounds.push_back({h.right - h.left, h.bottom - h.top});
        }
    }
    int sections = 0;
    std::vector<uint32_t> reports;
    std::vector<std::pair<int32_t, int32_t>> bounds; // width, height of each header
};

struct Read {
    DriveResult result;
    PageRecorder pages;
};

Read Drive(const Built &built) {
    // Static, so the library is loaded by the first Drive and shared by the later ones; it is
    // unloaded at process exit, not after each test.
    static e2e::LoadedFilter filter;
    Read r;
    EXPECT_TRUE(filter.ok) << filter.error;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed load is
    // recorded and the empty Read goes back with 0 sections.
    if (!filter.ok) return r;
    MemoryStorage storage(built.streams);
    r.result = HostDriveDocument(filter.library, storage.Root(), DriveOptions{}, r.pages);
    return r;
}

// A master and three slides; the damage is applied to that.
Presentation ThreeSlides() {
    Presentation p;
    p.AddMainMaster();
    for (int i = 0; i < 3; ++i) p.AddSlide();
    return p;
}

TEST(DamagedDocuments, ABrokenEditChainIsRebuiltAndShowsEveryPage) {
    const struct {
        const char *what;
        std::function<void(Presentation &)> damage;
    } cases[] = {
        {"an edit that chains to itself", [](Presentation &p) { p.AddEdit().Rewrite(3).ChainTo(1); }},
        {"two edits that chain to each other, the newest leading back",
         [](Presentation &p) {
             p.AddEdit().Rewrite(2);
             p.AddEdit().Rewrite(3).ChainTo(1);
             // Edits count from 0, the first edit. The newest, 2, chains to 1, and the first edit
             // points forward to 2, so a walk back that reaches it starts over instead of ending.
             p.FirstEdit().ChainTo(2);
         }},
        {"a directory outside the stream",
         [](Presentation &p) { p.AddEdit().Rewrite(3).DirectoryOffset(0xFFFFFF00u); }},
        {"a previous edit outside the stream",
         [](Presentation &p) { p.AddEdit().Rewrite(3).PreviousOffset(0x7FFFFFF0u); }},
        {"Current User naming garbage", [](Presentation &p) { p.currentUser.editOffset = 40; }},
        {"a newest edit whose directory is garbage",
         [](Presentation &p) { p.AddEdit().Rewrite(3).DirectoryOffset(48); }},
    };
    for (const auto &c : cases) {
        // Built anew for each case, since the damage changes the presentation in place and must
        // not carry over into the next one.
        Presentation p = ThreeSlides();
        c.damage(p);
        const Read r = Drive(p.Build());
        EXPECT_EQ(r.result.openResult, DZ_OK) << c.what;
        EXPECT_EQ(r.result.status, DriveStatus::Done) << c.what << ": " << r.result.error;
        // Three slides and one master went in; 4 would mean the master was shown, fewer than 3
        // that a slide was lost in the rebuild.
        EXPECT_EQ(r.pages.sections, 3) << c.what;
    }
}

TEST(DamagedDocuments, TheDocumentIsFoundWhereTheLastEditNamesIt) {
    Presentation p = ThreeSlides();
    p.documentPersistId = 40; // written after the pages; persist id 1 names nothing
    const Read r = Drive(p.Build());
    EXPECT_EQ(r.result.openResult, DZ_OK);
    EXPECT_EQ(r.pages.sections, 3);
}

TEST(DamagedDocuments, ASecondTitleMasterIsNeverAPage) {
    Presentation p;
    p.AddMainMaster({}, {.slideId = 0x80000001u});
    p.AddTitleMaster({}, {.slideId = 0x80000010u});
    p.AddTitleMaster({}, {.slideId = 0x80000020u});
    p.AddSlide();
    p.AddSlide();
    const Read r = Drive(p.Build());
    EXPECT_EQ(r.result.openResult, DZ_OK);
    // Five containers were added, three masters and two slides.
    EXPECT_EQ(r.pages.sections, 2) << "the slides only";
}

TEST(DamagedDocuments, WhatIsNotAReadablePresentationIsRefused) {
    const struct {
        const char *what;
        std::function<void(Presentation &)> make;
        int32_t open;
    } cases[] = {
        {"no Document container",
         [](Presentation &p) { p.documentOverride = Record::Atom(rt::kTextCharsAtom).U32(0); },
         DZ_ERR_NOT_PRESENTATION},
        {"an edit naming an encryption session",
         [](Presentation &p) { p.FirstEdit().EncryptionRef(9); }, DZ_ERR_ENCRYPTED},
        {"the longer edit with no encryption session", [](Presentation &p) { p.FirstEdit().EncryptionRef(0); },
         DZ_OK},
    };
    // The last case is the control: it makes the same EncryptionRef call with 0 and must open, so
    // the refusal hangs on the value and not on the field being there.
    for (const auto &c : cases) {
        Presentation p = ThreeSlides();
        c.make(p);
        const Read r = Drive(p.Build());
        EXPECT_EQ(r.result.openResult, c.open) << c.what;
        if (c.open != DZ_OK) {
            // A refusal must come before any output; a sink that had already seen a section would
            // hold half a document.
            EXPECT_EQ(r.pages.sections, 0) << c.what;
        }
    }
}

TEST(DamagedDocuments, APageWithoutASizeGetsTheDefaultPage) {
    const struct {
        const char *what;
        std::function<void(Presentation &)> make;
    } cases[] = {
        {"no DocumentAtom", [](Presentation &p) { p.documentAtom = Record::Atom(rt::kTextCharsAtom).U32(0); }},
        {"a slide size of 0", [](Presentation &p) { p.document.slideWidth = 0; }},
        {"a negative slide size", [](Presentation &p) { p.document.slideHeight = -4320; }},
    };
    for (const auto &c : cases) {
        Presentation p = ThreeSlides();
        c.make(p);
        const Read r = Drive(p.Build());
        ASSERT_EQ(r.result.openResult, DZ_OK) << c.what;
        // Fatal, because with no recorded headers the loop below would check nothing and the case
        // would pass.
        ASSERT_EQ(r.pages.bounds.size(), 3u) << c.what;
        for (const auto &[width, height] : r.pages.bounds) {
            // Both dimensions are checked even where the case damages just one of them.
            EXPECT_EQ(width, 5760) << c.what;
            EXPECT_EQ(height, 4320) << c.what;
        }
        // One report is enough; how many times the value is reported is left open.
        EXPECT_NE(std::find(r.pages.reports.begin(), r.pages.reports.end(), DZ_REPORT_BAD_VALUE),
                  r.pages.reports.end())
            << c.what << ": reported as a bad value";
    }
}

TEST(DamagedDocuments, CorpusDecks) {
    // Declares corpus and may return from the test by a skip or a failure, so it has to stand in
    // the test body ahead of any use of the path.
    E2E_REQUIRE_CORPUS(corpus);
    const struct {
        const char *file;
        int exitCode;
        const char *expect; // in the info object
    } cases[] = {
        {"57272_corrupted_usereditatom.ppt", 0, "\"slides\":6,"},
        {"PPT95.ppt", 3, "not a presentation"},
        {"Password_Protected-np-hello.ppt", 3, "encrypted"},
    };
    for (const auto &c : cases) {
        const std::string path = corpus + "/" + c.file;
        const e2e::ProcessResult r = e2e::RunProcess({e2e::ToolPath(), "info", path});
        // Checked apart from the code, because RunProcess puts the signal number in code when a
        // signal ends the child: a death by signal 3 would otherwise look like the expected exit
        // code 3.
        EXPECT_TRUE(r.exited) << c.file;
        EXPECT_EQ(r.code, c.exitCode) << c.file << "\n" << r.out << r.err;
        // Searched in standard output alone, so a refusal has to be told there too; text on
        // standard error does not satisfy it.
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.file << "\n" << r.out;
    }
}

} // namespace
