// Record bytes for the shape handlers, and an instance whose document stream holds them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "filter/filter.h"
#include "host/host.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "tests/storage/counting_file.h"
#include "tests/support/call_recorder.h"
#include "tests/support/masters.h"

namespace shapetest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes &b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Longs(std::initializer_list<int64_t> values) {
    Bytes out;
    for (int64_t v : values) Put32(out, static_cast<uint32_t>(v));
    return out;
}
inline Bytes Words(std::initializer_list<int64_t> values) {
    Bytes out;
    for (int64_t v : values) Put16(out, static_cast<uint32_t>(v));
    return out;
}

// A record: the 8-byte header, with the length of the body unless one is given, and the body.
inline Bytes Record(uint16_t version, uint16_t instance, uint16_t type, const Bytes &body,
                    int64_t length = -1) {
    Bytes out;
    Put16(out, static_cast<uint32_t>(version | (instance << 4)));
    Put16(out, type);
    Put32(out, length < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(length));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
inline Bytes Atom(uint16_t type, const Bytes &body, uint16_t instance = 0) {
    return Record(0, instance, type, body);
}
inline Bytes Container(uint16_t type, std::initializer_list<Bytes> children) {
    return Record(15, 0, type, Cat(children));
}

// Drawing records.
inline Bytes GroupContainer(std::initializer_list<Bytes> children) { return Container(0xF003, children); }
inline Bytes ShapeContainer(std::initializer_list<Bytes> children) { return Container(0xF004, children); }
inline Bytes GroupAtom(int32_t l, int32_t t, int32_t r, int32_t b) { return Atom(0xF009, Longs({l, t, r, b})); }
inline Bytes ShapeAtom(uint16_t type, uint32_t spid, uint32_t flags) {
    return Record(2, type, 0xF00A, Longs({spid, flags}));
}
inline Bytes ClientAnchor(int16_t top, int16_t left, int16_t right, int16_t bottom) {
    return Atom(0xF010, Words({top, left, right, bottom}));
}
inline Bytes ChildAnchor(int32_t l, int32_t t, int32_t r, int32_t b) { return Atom(0xF00F, Longs({l, t, r, b})); }

// A property table: the entries, then the complex values. The instance is the entry count.
struct Prop {
    uint16_t id;
    uint32_t value;
};
inline Bytes PropertyTable(std::initializer_list<Prop> props, const Bytes &complex = {},
                           uint16_t type = 0xF00B, int64_t length = -1) {
    Bytes body;
    for (const Prop &p : props) {
        Put16(body, p.id);
        Put32(body, p.value);
    }
    body.insert(body.end(), complex.begin(), complex.end());
    return Record(3, static_cast<uint16_t>(props.size()), type, body, length);
}
// An array value: element count, number allocated, element size, then the elements.
inline Bytes ArrayValue(uint16_t count, uint16_t elementSize, const Bytes &elements) {
    return Cat({Words({count, count, elementSize}), elements});
}
inline Bytes Utf16(const char16_t *text) {
    Bytes out;
    for (; *text != 0; ++text) Put16(out, *text);
    return out;
}
inline uint32_t Size(const Bytes &b) { return static_cast<uint32_t>(b.size()); }

// Codes sent to output routine 20.
// An instance cleared as at open, with a slide of 5760 x 4320 and its document stream in memory,
// its output calls recorded by the host's routines.
struct ShapeTest : ::testing::Test {
    dzfx::CallRecorder rec;
    HostSession session{rec};
    FilterProc *proc = nullptr;
    CountingFile host;
    DrawObject object{};

    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        std::memset(&proc->state, 0, sizeof proc->state);
        FilterState &st = proc->state;
        st.presentation.slideRect = Rect{0, 0, 5760, 4320};
        session.Install(&VwSetSoRtn, &VwSetUser, proc);
    }
    void TearDown() override {
        if (proc == nullptr) return;
        FilterState &st = proc->state;
        DRAWUTIL_DestroyObject(&object, proc);
        dzfx::ReleaseMasters(proc);
        LIST_DestroySlideTableEntryList(&st.presentation.slideTable, proc);
        LIST_DestroyOffsetList(&st.presentation.persistentDirectory);
        DRAWUTIL_DestroyObject(&st.shapes.documentDefault, proc);
        CloseStream();
        VwFreeProc(proc);
        EXPECT_EQ(session.Error(), "");
    }

    StreamSlot *Doc() { return &proc->state.storage.streams[kStreamDocument]; }
    void CloseStream() {
        StreamSlot *slot = Doc();
        if (slot->reader != nullptr) VwCharToBlock(slot->reader);
        slot->reader = nullptr;
    }
    // Makes bytes the document stream, positioned at 0.
    void Load(const Bytes &bytes) {
        CloseStream();
        host.data = bytes;
        host.position = 0;
        Doc()->reader = OpenCountingReader(host);
        ASSERT_NE(Doc()->reader, nullptr);
        Doc()->length = Size(bytes);
    }
    RecordHeader Next() { return IOGetNextHeader(Doc()); }

    // A fresh slide shape in object, as its shape container leaves it.
    void NewShape(uint32_t ownerId = 256) {
        DRAWUTIL_DestroyObject(&object, proc);
        DRAWUTIL_InitializeObjectDefaults(&object, proc);
        object.ownerId = ownerId;
    }
    // Reads the stream's first record, a property table, into object.
    void ReadProperties(const Bytes &stream) {
        Load(stream);
        const RecordHeader h = Next();
        PARSER_ESCHER_OPT(&h, &object, proc);
    }
};

} // namespace shapetest
