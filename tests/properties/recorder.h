// A zeroed instance whose output routines write each call they receive as one line of text,
// and in-memory property streams placed in its stream slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dozud_iz97.h"
#include "filter/filter_proc.h"
#include "properties/properties.h"
#include "storage/storage.h"
#include "tests/storage/counting_file.h"

namespace proptest {

using Calls = std::vector<std::string>;

// The character set the host gave at open, before any code page replaces it.
constexpr uint32_t kHostCharSet = 0x12340100u;

struct Recorder {
    Calls calls;
};

// The recorder's address travels in the two user words, low word first.
inline Recorder *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Recorder *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

template <class... A> void Log(uint32_t u1, uint32_t u2, const char *format, A... args) {
    char line[160];
    std::snprintf(line, sizeof line, format, args...);
    From(u1, u2)->calls.push_back(line);
}

inline int32_t RecChar(uint32_t ch, uint32_t u1, uint32_t u2) {
    Log(u1, u2, "Char(%x)", ch);
    return 0;
}
inline int32_t RecSpecial(uint32_t code, uint32_t u1, uint32_t u2) {
    Log(u1, u2, "Special(%x)", code);
    return 0;
}
inline int32_t RecTagOpen(uint32_t tag, uint32_t value, const void *payload, uint32_t u1,
                          uint32_t u2) {
    if (payload == nullptr)
        Log(u1, u2, "TagOpen(%x,%d,null)", tag, static_cast<int32_t>(value));
    else
        Log(u1, u2, "TagOpen(%x,%d,&%u)", tag, static_cast<int32_t>(value),
            *static_cast<const uint32_t *>(payload));
    return 0;
}
inline int32_t RecTagClose(uint32_t tag, int32_t value, uint32_t u1, uint32_t u2) {
    Log(u1, u2, "TagClose(%x,%d)", tag, value);
    return 0;
}
inline int32_t RecFormatSelect(uint32_t kind, uint32_t zero, int32_t format, uint32_t u1,
                               uint32_t u2) {
    Log(u1, u2, "FormatSelect(%u,%u,%d)", kind, zero, format);
    return 0;
}
// Kind 14 carries a 32-bit integer, kind 5 a double; the rest of the 12-byte buffer must be 0.
inline int32_t RecFieldValue(uint32_t kind, uint32_t zero, const void *value, uint32_t u1,
                             uint32_t u2) {
    uint8_t bytes[12];
    std::memcpy(bytes, value, sizeof bytes);
    const size_t used = kind == 14 ? 4 : 8;
    bool restZero = true;
    for (size_t i = used; i < sizeof bytes; ++i) restZero = restZero && bytes[i] == 0;
    if (kind == 14) {
        int32_t v;
        std::memcpy(&v, bytes, 4);
        Log(u1, u2, "FieldValue(%u,%u,i=%d%s)", kind, zero, v, restZero ? "" : ",dirty");
    } else {
        double v;
        std::memcpy(&v, bytes, 8);
        Log(u1, u2, "FieldValue(%u,%u,d=%.17g%s)", kind, zero, v, restZero ? "" : ",dirty");
    }
    return 0;
}
inline int32_t RecTextCharSet(uint32_t charSet, uint32_t u1, uint32_t u2) {
    Log(u1, u2, "TextCharSet(%x)", charSet);
    return 0;
}
inline int32_t RecBoolText(uint32_t code, uint32_t u1, uint32_t u2) {
    Log(u1, u2, "BoolText(%x)", code);
    return 0;
}
inline int32_t RecAttribute(uint32_t code, int32_t a, int32_t b, int32_t c, uint32_t u1,
                            uint32_t u2) {
    Log(u1, u2, "Attribute(%x,%d,%d,%d)", code, a, b, c);
    return 0;
}
inline int32_t RecPropertyCharSet(uint32_t charSet, uint32_t a, uint32_t b, uint32_t u1,
                                  uint32_t u2) {
    Log(u1, u2, "PropertyCharSet(%x,%u,%u)", charSet, a, b);
    return 0;
}

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

// One expected SoChar call per character.
inline Calls Chars(std::u16string_view text) {
    Calls out;
    char line[32];
    for (char16_t c : text) {
        std::snprintf(line, sizeof line, "Char(%x)", static_cast<unsigned>(c));
        out.push_back(line);
    }
    return out;
}
inline Calls Repeat(const std::string &call, int times) { return Calls(times, call); }
inline Calls Cat(std::initializer_list<Calls> parts) {
    Calls out;
    for (const Calls &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An instance as the filter holds it at the first section: state cleared, the host's
// character set in force, the recording routines installed.
struct PropertyTest : ::testing::Test {
    FilterProc *proc = nullptr;
    Recorder rec;
    CountingFile summaryFile;
    CountingFile docSummaryFile;
    CountingFile valueFile;
    BufferedReader *valueReader = nullptr;

    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        std::memset(&proc->state, 0, sizeof proc->state);
        proc->state.text.documentCharSet = kHostCharSet;
        VwSetSoRtn(SO_CHAR, AsRoutine(&RecChar), proc);
        VwSetSoRtn(SO_SPECIAL_CHAR, AsRoutine(&RecSpecial), proc);
        VwSetSoRtn(SO_TAG_OPEN, AsRoutine(&RecTagOpen), proc);
        VwSetSoRtn(SO_TAG_CLOSE, AsRoutine(&RecTagClose), proc);
        VwSetSoRtn(SO_FORMAT_SELECT, AsRoutine(&RecFormatSelect), proc);
        VwSetSoRtn(SO_FIELD_VALUE, AsRoutine(&RecFieldValue), proc);
        VwSetSoRtn(SO_TEXT_CHAR_SET, AsRoutine(&RecTextCharSet), proc);
        VwSetSoRtn(SO_BOOL_TEXT, AsRoutine(&RecBoolText), proc);
        VwSetSoRtn(SO_ATTRIBUTE, AsRoutine(&RecAttribute), proc);
        VwSetSoRtn(SO_PROPERTY_CHAR_SET, AsRoutine(&RecPropertyCharSet), proc);
        const auto address = reinterpret_cast<uintptr_t>(&rec);
        VwSetUser(static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32), proc);
    }

    void TearDown() override {
        for (StreamIndex slot : {kStreamSummary, kStreamDocSummary}) {
            if (proc->state.storage.streams[slot].reader != nullptr)
                VwCharToBlock(proc->state.storage.streams[slot].reader);
        }
        if (valueReader != nullptr) VwCharToBlock(valueReader);
        VwFreeProc(proc);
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
