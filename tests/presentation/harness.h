// A presentation written by the fixture builder, opened by the filter's static library over the
// in-memory storage, with output routines that log the calls the page structure produces.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dozud_iz97.h"
#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "presentation/presentation.h"
#include "tests/support/fixture.h"

namespace ptest {

using Calls = std::vector<std::string>;

// What the output routines saw, and how polls are answered.
struct Log {
    Calls calls;
    int polls = 0;
    std::function<int32_t(int poll)> answer = [](int) { return 0; };
};

inline Log *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Log *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

template <class... A> void Put(uint32_t u1, uint32_t u2, const char *format, A... args) {
    char line[200];
    std::snprintf(line, sizeof line, format, args...);
    From(u1, u2)->calls.push_back(line);
}

inline int32_t OnBreak(uint32_t kind, uint32_t, uint32_t u1, uint32_t u2) {
    Log *log = From(u1, u2);
    if (kind == DZ_BREAK_POLL) return log->answer(++log->polls);
    Put(u1, u2, "Break(%u)", kind);
    return 0;
}
inline int32_t OnReportError(uint32_t code, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "ReportError(%u)", code);
    return 0;
}
inline int32_t OnSectionKind(uint32_t kind, uint32_t notes, uint32_t zero, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "SectionKind(%u,%u,%u)", kind, notes, zero);
    return 0;
}
inline int32_t OnHeader(const SoVectorSectionHeader *h, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "Header(%d,%d,%d,%d,units %u,%u,flags %u,brush %u,%06x,%u)", h->left, h->top,
        h->right, h->bottom, h->unitsX, h->unitsY, h->flags, h->brushStyle, h->brushColour,
        h->brushHatch);
    return 0;
}
inline int32_t OnTagOpen(uint32_t tag, int32_t value, const void *payload, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "TagOpen(%x,%d,%s)", tag, value, payload == nullptr ? "null" : "payload");
    return 0;
}
inline int32_t OnTagClose(uint32_t tag, int32_t value, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "TagClose(%x,%d)", tag, value);
    return 0;
}
inline int32_t OnFontTableOpen(uint32_t u1, uint32_t u2) {
    Put(u1, u2, "FontTableOpen");
    return 0;
}
inline int32_t OnFontTableClose(uint32_t u1, uint32_t u2) {
    Put(u1, u2, "FontTableClose");
    return 0;
}
inline int32_t OnFontDeclare(uint32_t index, uint32_t one, const uint16_t *name, uint32_t length,
                             uint32_t charSet, uint32_t u1, uint32_t u2) {
    std::string face;
    for (uint32_t i = 0; i < length; ++i) face.push_back(static_cast<char>(name[i]));
    Put(u1, u2, "FontDeclare(%u,%u,%s,%u,%x)", index, one, face.c_str(), length, charSet);
    return 0;
}
inline int32_t OnTextCharSet(uint32_t charSet, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "TextCharSet(%x)", charSet);
    return 0;
}
inline int32_t OnPropertyCharSet(uint32_t charSet, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
    Put(u1, u2, "PropertyCharSet(%x)", charSet);
    return 0;
}

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

// A presentation opened by the filter. Close and free happen at the end of the test.
struct Opened {
    dzfx::MemoryStorage storage;
    FilterProc *proc = VwAllocProc();
    FilterInfoBlock info{};
    int32_t result = -99;
    Log log;

    explicit Opened(const dzfx::Built &built) : Opened(dzfx::Arrange(built)) {}
    // A compound file's storage tree as it stands (a corpus deck read through libgsf).
    explicit Opened(dzfx::Storage root) : storage(std::move(root)) {
        if (proc == nullptr) return;
        uint32_t unused = 0;
        VwLocalUp(0, &unused, proc);
        const auto self = reinterpret_cast<uintptr_t>(&log);
        VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 32), proc);
        VwSetSoRtn(SO_BREAK, AsRoutine(&OnBreak), proc);
        VwSetSoRtn(SO_SECTION_KIND, AsRoutine(&OnSectionKind), proc);
        VwSetSoRtn(SO_REPORT_ERROR, AsRoutine(&OnReportError), proc);
        VwSetSoRtn(SO_VECTOR_HEADER, AsRoutine(&OnHeader), proc);
        VwSetSoRtn(SO_TAG_OPEN, AsRoutine(&OnTagOpen), proc);
        VwSetSoRtn(SO_TAG_CLOSE, AsRoutine(&OnTagClose), proc);
        VwSetSoRtn(SO_FONT_TABLE_OPEN, AsRoutine(&OnFontTableOpen), proc);
        VwSetSoRtn(SO_FONT_TABLE_CLOSE, AsRoutine(&OnFontTableClose), proc);
        VwSetSoRtn(SO_FONT_DECLARE, AsRoutine(&OnFontDeclare), proc);
        VwSetSoRtn(SO_TEXT_CHAR_SET, AsRoutine(&OnTextCharSet), proc);
        VwSetSoRtn(SO_PROPERTY_CHAR_SET, AsRoutine(&OnPropertyCharSet), proc);
        result = VwStreamOpen(storage.Root(), DZ_FILETYPE_PP97_98, nullptr, &info, proc);
    }
    ~Opened() {
        if (proc == nullptr) return;
        if (result == DZ_OK) VwStreamClose(storage.Root(), proc);
        VwFreeProc(proc);
    }
    FilterState &st() { return proc->state; }

    // Reads one section: the section call, then reads until a section break (at most `reads`).
    void ReadSection(int reads = 100000) {
        VwStreamSection(storage.Root(), proc);
        for (int i = 0; i < reads; ++i) {
            const size_t before = log.calls.size();
            VwStreamRead(storage.Root(), proc);
            bool ended = false;
            for (size_t k = before; k < log.calls.size(); ++k)
                ended = ended || log.calls[k] == "Break(3)" || log.calls[k] == "Break(2)";
            if (ended) return;
        }
        ADD_FAILURE() << "the section never ended";
    }
    // Reads every section to the final break; returns the number of sections.
    int ReadAll(int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            ReadSection();
            if (!log.calls.empty() && log.calls.back() == "Break(2)") return n;
        }
        ADD_FAILURE() << "the document never ended";
        return limit;
    }
    // The calls whose text starts with prefix.
    Calls Only(const std::string &prefix) const {
        Calls out;
        for (const std::string &c : log.calls)
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

} // namespace ptest
