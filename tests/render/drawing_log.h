// An instance with its shape index built and output routines that write each vector record,
// vector setting and report as one line: "38:777 0,0,400,400" (routine, code, payload words),
// the records read through the host's vector decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "filter/filter.h"
#include "host/vector.h"
#include "paint/paint.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "tests/support/masters.h"

namespace drawtest {

using Lines = std::vector<std::string>;

inline Lines *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Lines *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

// The line of one record: its routine, its code and its whole payload words.
struct LineWriter : VectorListener {
    std::string line;
    void Record(const VectorRecord &r) override {
        line = std::to_string(r.routine) + ":" + std::to_string(r.code);
        for (uint32_t i = 0; i < r.WordCount(); ++i) {
            line += i == 0 ? ' ' : ',';
            line += std::to_string(r.Word(i));
        }
    }
};

inline std::string Format(int routine, uint32_t code, uint32_t size, const void *payload) {
    LineWriter w;
    VectorDecode(static_cast<uint16_t>(routine), code, size, payload, w);
    return w.line;
}

inline int32_t OnRecord(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    From(u1, u2)->push_back(Format(SO_VECTOR_RECORD, code, size, payload));
    return 0;
}
inline int32_t OnSetting(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    From(u1, u2)->push_back(Format(SO_VECTOR_SETTING, code, size, payload));
    return 0;
}
inline int32_t OnPlace(uint32_t /*zero*/, uint32_t /*objectId*/, const void * /*frame*/, uint32_t u1, uint32_t u2) {
    From(u1, u2)->push_back("75:place");
    return 0;
}
inline int32_t OnReport(uint32_t code, uint32_t u1, uint32_t u2) {
    From(u1, u2)->push_back("20:" + std::to_string(code));
    return 0;
}

template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

// A fresh instance on a 5760 x 4320 page whose output lands in `lines`.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        uint32_t unused = 0;
        VwLocalUp(0, &unused, proc);
        const auto self = reinterpret_cast<uintptr_t>(&lines);
        VwSetUser(static_cast<uint32_t>(self), static_cast<uint32_t>(self >> 32), proc);
        VwSetSoRtn(SO_VECTOR_RECORD, AsRoutine(&OnRecord), proc);
        VwSetSoRtn(SO_VECTOR_SETTING, AsRoutine(&OnSetting), proc);
        VwSetSoRtn(SO_REPORT_ERROR, AsRoutine(&OnReport), proc);
        VwSetSoRtn(SO_PLACE_OBJECT, AsRoutine(&OnPlace), proc);
        // An instance starts cleared, as the stream open leaves it.
        std::memset(&proc->state, 0, sizeof proc->state);
        ASSERT_EQ(AUTOUTIL_CreateShapeTable(proc), 0);
        proc->state.presentation.slideRect = Rect{0, 0, 5760, 4320};
    }
    void TearDown() override {
        DRAWUTIL_DestroyObject(&object, proc);
        dzfx::ReleaseMasters(proc);
        VwFreeProc(proc);
    }

    // A slide shape of the type over the anchor, its record ending at endOffset.
    DrawObject &Shape(uint16_t type, Rect anchor, uint32_t endOffset = 1000) {
        DRAWUTIL_DestroyObject(&object, proc);
        DRAWUTIL_InitializeObjectDefaults(&object, proc);
        object.shapeType = type;
        object.anchor = anchor;
        object.endOffset = endOffset;
        return object;
    }

    // A group on the page's stack: its container spans start..end.
    GroupEntry &PushGroup(Rect child, Rect anchor, uint32_t start, uint32_t end) {
        GroupStack &stack = proc->state.save.pageGroupStack;
        GroupEntry &e = stack.entries[stack.count++];
        e = GroupEntry{};
        e.childRect = child;
        e.anchorRect = anchor;
        e.startOffset = start;
        e.endOffset = end;
        e.valid = 1;
        return e;
    }

    // The output with the pen and brush selection left out (routine 39 settings and the
    // selection mark), for sequences that are about the geometry.
    Lines Geometry() const {
        Lines out;
        for (const std::string &l : lines)
            if (l.rfind("39:", 0) != 0 && l.rfind("38:259 ", 0) != 0) out.push_back(l);
        return out;
    }

    FilterProc *proc = nullptr;
    DrawObject object{};
    Lines lines;
};

// The codes of the records, in order.
inline Lines Codes(const Lines &lines) {
    Lines out;
    for (const std::string &l : lines) out.push_back(l.substr(0, l.find(' ')));
    return out;
}

} // namespace drawtest
