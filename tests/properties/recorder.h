// A zeroed instance whose output routines are the reference host's, recording each call as a
// trace line, and in-memory property streams placed in its stream slots.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dozud_iz97.h"
#include "filter/filter_proc.h"
#include "host/host.h"
#include "properties/properties.h"
#include "storage/storage.h"
#include "tests/storage/counting_file.h"
#include "tests/support/call_recorder.h"

namespace proptest {

using Calls = dzfx::Trace;
using dzfx::Cat;
using dzfx::Repeat;
using namespace dzfx::lines;

// The character set the host gave at open, before any code page replaces it.
constexpr uint32_t kGivenCharSet = 0x12340100u;

// An instance as the filter holds it at the first section: state cleared, the host's
// character set in force, the host's routines installed and recording into rec.
struct PropertyTest : ::testing::Test {
    FilterProc *proc = nullptr;
    dzfx::CallRecorder rec;
    HostSession session{rec};
    CountingFile summaryFile;
    CountingFile docSummaryFile;
    CountingFile valueFile;
    BufferedReader *valueReader = nullptr;

    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        std::memset(&proc->state, 0, sizeof proc->state);
        proc->state.text.documentCharSet = kGivenCharSet;
        session.Install(&VwSetSoRtn, &VwSetUser, proc);
    }

    void TearDown() override {
        for (StreamIndex slot : {kStreamSummary, kStreamDocSummary}) {
            if (proc->state.storage.streams[slot].reader != nullptr)
                VwCharToBlock(proc->state.storage.streams[slot].reader);
        }
        if (valueReader != nullptr) VwCharToBlock(valueReader);
        VwFreeProc(proc);
        EXPECT_EQ(session.Error(), "");
        EXPECT_EQ(rec.unreadAddresses, Calls{}) << "tags opened with an address for no payload";
    }

    // Places a stream in the summary or document summary slot.
    BufferedReader *Place(StreamIndex slot, const std::vector<uint8_t> &bytes) {
        CountingFile &file = slot == kStreamSummary ? summaryFile : docSummaryFile;
        file.data = bytes;
        StreamSlot &s = proc->state.storage.streams[slot];
        if (s.reader != nullptr) VwCharToBlock(s.reader);
        s.reader = OpenCountingReader(file);
        s.length = static_cast<uint32_t>(bytes.size());
        return s.reader;
    }

    // A reader over bytes alone, for the value and string routines.
    BufferedReader *Over(const std::vector<uint8_t> &bytes) {
        valueFile.data = bytes;
        if (valueReader != nullptr) VwCharToBlock(valueReader);
        valueReader = OpenCountingReader(valueFile);
        return valueReader;
    }
};

} // namespace proptest
