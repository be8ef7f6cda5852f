// A presentation written by the fixture builder, opened by the filter's static library over the
// in-memory storage, with the reference host's output routines recording each call as a trace
// line.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "dozud_iz97.h"
#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "host/host.h"
#include "presentation/presentation.h"
#include "tests/support/call_recorder.h"
#include "tests/support/fixture.h"

namespace ptest {

using dzfx::Trace;

// A presentation opened by the filter. Close and free happen at the end of the test.
struct Opened {
    dzfx::MemoryStorage storage;
    dzfx::CallRecorder rec;
    // How the host answers the nth poll; a test may change it at any time.
    std::function<int32_t(uint64_t poll)> answer = [](uint64_t) { return 0; };
    HostSession session{rec, Options()};
    FilterProc *proc = VwAllocProc();
    FilterInfoBlock info{};
    int32_t result = -99;

    explicit Opened(const dzfx::Built &built) : Opened(dzfx::Arrange(built)) {}
    // A compound file's storage tree as it stands (a corpus deck read through libgsf).
    explicit Opened(dzfx::Storage root) : storage(std::move(root)) {
        if (proc == nullptr) return;
        uint32_t unused = 0;
        VwLocalUp(0, &unused, proc);
        session.Install(&VwSetSoRtn, &VwSetUser, proc);
        result = VwStreamOpen(storage.Root(), DZ_FILETYPE_PP97_98, nullptr, &info, proc);
    }
    ~Opened() {
        if (proc == nullptr) return;
        if (result == DZ_OK) VwStreamClose(storage.Root(), proc);
        VwFreeProc(proc);
        EXPECT_EQ(session.Error(), "");
        EXPECT_EQ(rec.unreadAddresses, Trace{}) << "tags opened with an address for no payload";
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    FilterState &st() { return proc->state; }

    // Reads one section: the section call, then reads until a section break (at most `reads`).
    void ReadSection(int reads = 100000) {
        VwStreamSection(storage.Root(), proc);
        rec.lastSectionBreak = 0;
        for (int i = 0; i < reads; ++i) {
            VwStreamRead(storage.Root(), proc);
            if (rec.lastSectionBreak != 0) return;
        }
        ADD_FAILURE() << "the section never ended";
    }
    // Reads every section to the final break; returns the number of sections.
    int ReadAll(int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            ReadSection();
            if (rec.lastSectionBreak == DZ_BREAK_LAST_SECTION) return n;
        }
        ADD_FAILURE() << "the document never ended";
        return limit;
    }
    // Reads until a read ends the section; the lines of those reads.
    Trace ReadToBreak(int reads = 100000) {
        const size_t mark = rec.size();
        rec.lastSectionBreak = 0;
        for (int i = 0; i < reads && rec.lastSectionBreak == 0; ++i)
            VwStreamRead(storage.Root(), proc);
        if (rec.lastSectionBreak == 0) ADD_FAILURE() << "the section never ended";
        return rec.trace.Slice(mark, rec.size());
    }
    // The lines of the routines whose name starts with prefix ("SoBreak").
    Trace Only(std::string_view prefix) const { return rec.Only(prefix); }

private:
    DriveOptions Options() {
        DriveOptions options;
        options.answerPoll = [this](uint64_t poll) { return answer(poll); };
        return options;
    }
};

} // namespace ptest
