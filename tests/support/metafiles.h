// Small metafiles written in code: Windows metafiles, enhanced metafiles and QuickDraw
// pictures of a 100 x 100 box, record by record, for the tests and the fuzz seeds.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dzfx::metafiles {

using Bytes = std::vector<uint8_t>;

inline void Le16(Bytes &b, uint32_t v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
inline void Le32(Bytes &b, uint32_t v) { Le16(b, v & 0xFFFF), Le16(b, v >> 16); }
inline void Be16(Bytes &b, uint32_t v) { b.push_back((v >> 8) & 0xFF), b.push_back(v & 0xFF); }
inline void Be32(Bytes &b, uint32_t v) { Be16(b, v >> 16), Be16(b, v & 0xFFFF); }

// COLORREF: red in the low byte.
constexpr uint32_t Ref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }
// Plain 0xRRGGBB values. The brush, pen and colour builders apply Ref themselves, so a value
// already passed through it would have red and blue swapped back.
inline constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00C000, kBlue = 0x0000FF, kBlack = 0;

// A Windows metafile of a box of 100 x 100 units (placeable header, 1440 to the inch).
struct Wmf {
    Bytes r;
    // Parameters are 16-bit words in the order the record stores them.
    Wmf &Rec(uint16_t fn, std::vector<int32_t> words) {
        // The size counts 16-bit words and includes itself (two words) and the function number
        // (one): Select, with one parameter, stores 4.
        Le32(r, static_cast<uint32_t>(3 + words.size()));
        Le16(r, fn);
        // The mask keeps the low 16 bits, so a negative coordinate is stored in two's complement:
        // -1 becomes 0xFFFF.
        for (int32_t w : words) Le16(r, static_cast<uint32_t>(w) & 0xFFFF);
        return *this;
    }
    Wmf &Colour(uint16_t fn, uint32_t rgb) { return Rec(fn, {static_cast<int32_t>(Ref(rgb) & 0xFFFF), static_cast<int32_t>(Ref(rgb) >> 16)}); }
    Wmf &Brush(uint32_t style, uint32_t rgb, uint32_t hatch = 0) {
        return Rec(0x02FC, {static_cast<int32_t>(style), static_cast<int32_t>(Ref(rgb) & 0xFFFF), static_cast<int32_t>(Ref(rgb) >> 16), static_cast<int32_t>(hatch)});
    }
    Wmf &Pen(uint32_t style, int32_t width, uint32_t rgb) {
        return Rec(0x02FA, {static_cast<int32_t>(style), width, 0, static_cast<int32_t>(Ref(rgb) & 0xFFFF), static_cast<int32_t>(Ref(rgb) >> 16)});
    }
    // Creation records carry no slot number. A player puts each new object in the lowest free
    // slot, so callers count from 0 in creation order and reuse slots freed by Delete.
    Wmf &Select(uint16_t i) { return Rec(0x012D, {i}); }
    Wmf &Delete(uint16_t i) { return Rec(0x01F0, {i}); }
    Bytes Done(bool placeable = true) const {
        Bytes m;
        if (placeable) {
            for (uint32_t w : {0xCDD7u, 0x9AC6u, 0u, 0u, 0u, 100u, 100u, 1440u, 0u, 0u}) Le16(m, w);
            uint16_t sum = 0;
            // The checksum is the XOR of the ten header words before it, so it has to be computed
            // before it is appended.
            for (size_t i = 0; i < m.size(); i += 2) sum ^= static_cast<uint16_t>(m[i] | (m[i + 1] << 8));
            Le16(m, sum);
        }
        // Working on a copy leaves the end record out of r, so more records can be added and Done
        // called again.
        Bytes body = r;
        Le32(body, 3), Le16(body, 0); // the end
        uint32_t largest = 3;
        // Finds the longest record, in words, for the header. Sizes count words, hence the step of
        // 2 * n bytes; Rec stores at least 3, which keeps the walk moving.
        for (size_t at = 0; at + 6 <= body.size();) {
            const uint32_t n = body[at] | (body[at + 1] << 8) | (body[at + 2] << 16);
            largest = std::max(largest, n);
            at += 2 * n;
        }
        Le16(m, 1), Le16(m, 9), Le16(m, 0x0300);
        // Total size in words: the 9-word header plus the records, without the placeable header.
        Le32(m, static_cast<uint32_t>(9 + body.size() / 2));
        Le16(m, 8), Le32(m, largest), Le16(m, 0);
        m.insert(m.end(), body.begin(), body.end());
        return m;
    }
};

// An enhanced metafile whose frame is 100 x 100 device pixels (10 pixels to the millimetre).
struct Emf {
    Bytes r;
    // Starts at 1 for the end record that Done appends; the header is added there as records + 1.
    uint32_t records = 1;
    Emf &Rec(uint32_t type, std::vector<uint32_t> words) {
        Le32(r, type);
        Le32(r, static_cast<uint32_t>(8 + 4 * words.size()));
        for (uint32_t w : words) Le32(r, w);
        ++records;
        return *this;
    }
    // The body goes in unpadded, so its length must be a multiple of 4 to keep later records
    // aligned.
    Emf &Raw(uint32_t type, const Bytes &body) {
        Le32(r, type);
        Le32(r, static_cast<uint32_t>(8 + body.size()));
        r.insert(r.end(), body.begin(), body.end());
        ++records;
        return *this;
    }
    // Slots are chosen by the caller, unlike in Wmf. Slot 0 stands for the metafile itself and the
    // header declares 16 handles, which leaves 1 to 15.
    Emf &Brush(uint32_t slot, uint32_t style, uint32_t rgb, uint32_t hatch = 0) { return Rec(39, {slot, style, Ref(rgb), hatch}); }
    Emf &Pen(uint32_t slot, uint32_t style, uint32_t width, uint32_t rgb) { return Rec(38, {slot, style, width, 0, Ref(rgb)}); }
    Emf &Select(uint32_t slot) { return Rec(37, {slot}); }
    Bytes Done() const {
        Bytes body = r;
        Le32(body, 14), Le32(body, 20), Le32(body, 0), Le32(body, 16), Le32(body, 20);
        Bytes m;
        const uint32_t total = static_cast<uint32_t>(88 + body.size());
        // Bounds are inclusive pixels (0 to 99), while the frame is in hundredths of a millimetre:
        // 1000 is 10 mm, or 100 pixels at the 1000 pixels per 100 mm given below.
        for (uint32_t v : {1u, 88u, 0u, 0u, 99u, 99u, 0u, 0u, 1000u, 1000u, 0x464D4520u, 0x10000u, total, records + 1})
            Le32(m, v);
        Le16(m, 16), Le16(m, 0);
        for (uint32_t v : {0u, 0u, 0u, 1000u, 1000u, 100u, 100u}) Le32(m, v);
        m.insert(m.end(), body.begin(), body.end());
        return m;
    }
};

// A QuickDraw picture of version 2 whose frame is 100 x 100, or of version 1.
struct Pict {
    Bytes r;
    // Set this before the first Op, because opcodes are encoded as they are added.
    bool v1 = false;
    Pict &Op(uint16_t op, const Bytes &data = {}) {
        if (v1) {
            r.push_back(static_cast<uint8_t>(op));
        } else {
            // Version 2 opcodes start on even offsets: 3 data bytes after a 2-byte opcode make 5,
            // so a zero goes in before the next one. The fixed header is 40 bytes, so evenness
            // within r holds in the finished picture too.
            if (r.size() % 2) r.push_back(0);
            Be16(r, op);
        }
        r.insert(r.end(), data.begin(), data.end());
        return *this;
    }
    static Bytes Words(std::vector<int32_t> w) {
        Bytes b;
        for (int32_t v : w) Be16(b, static_cast<uint32_t>(v) & 0xFFFF);
        return b;
    }
    static Bytes RgbOf(uint32_t rgb) {
        // Multiplying by 257 repeats the byte in both halves of the 16-bit component: 0xC0 becomes
        // 0xC0C0 and 0xFF becomes 0xFFFF.
        return Words({static_cast<int32_t>(((rgb >> 16) & 0xFF) * 257), static_cast<int32_t>(((rgb >> 8) & 0xFF) * 257), static_cast<int32_t>((rgb & 0xFF) * 257)});
    }
    Bytes Done() {
        Bytes m;
        Be16(m, 0);
        m.insert(m.end(), {0, 0, 0, 0, 0, 100, 0, 100});
        if (v1) {
            m.insert(m.end(), {0x11, 0x01});
            m.insert(m.end(), r.begin(), r.end());
            m.push_back(0xFF);
        } else {
            Be16(m, 0x0011), Be16(m, 0x02FF), Be16(m, 0x0C00);
            Be16(m, 0xFFFF), Be16(m, 0xFFFF);
            for (int i = 0; i < 10; ++i) Be16(m, 0);
            if (r.size() % 2) r.push_back(0);
            m.insert(m.end(), r.begin(), r.end());
            Be16(m, 0x00FF);
        }
        return m;
    }
};

// A bottom-up DIB of 2 x 2 pixels of 24 bits: red, green over blue, white.
inline Bytes Dib2x2() {
    Bytes b;
    // A positive height means the rows are stored bottom first.
    for (uint32_t v : {40u, 2u, 2u}) Le32(b, v);
    Le16(b, 1), Le16(b, 24);
    for (int i = 0; i < 6; ++i) Le32(b, 0);
    // Rows bottom first, each padded to 4 bytes; pixels blue, green, red.
    b.insert(b.end(), {0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0});
    b.insert(b.end(), {0, 0, 0xFF, 0, 0xC0, 0, 0, 0});
    return b;
}

} // namespace dzfx::metafiles
