// Output calls recorded as trace lines: a sink for the reference host's routines in tests that
// drive the filter's static library themselves, and builders of the lines a test expects. A
// failing comparison prints the lines as `ppt97 trace` shows them, one per line.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace dzfx {

// Trace lines without their newlines.
struct Trace {
    std::vector<std::string> lines;

    Trace() = default;
    Trace(std::initializer_list<std::string> l) : lines(l) {}
    explicit Trace(std::vector<std::string> l) : lines(std::move(l)) {}

    size_t size() const { return lines.size(); }
    bool empty() const { return lines.empty(); }
    const std::string &operator[](size_t i) const { return lines[i]; }
    // Lines from..to-1 (clamped), and the last n lines.
    Trace Slice(size_t from, size_t to) const {
        if (to > lines.size()) to = lines.size();
        if (from > to) from = to;
        return Trace(std::vector<std::string>(lines.begin() + static_cast<long>(from),
                                              lines.begin() + static_cast<long>(to)));
    }
    Trace Last(size_t n = 1) const {
        return Slice(lines.size() > n ? lines.size() - n : 0, lines.size());
    }
    Trace First(size_t n = 1) const { return Slice(0, n); }
    friend bool operator==(const Trace &, const Trace &) = default;
};

inline void PrintTo(const Trace &t, std::ostream *os) {
    *os << t.lines.size() << " lines";
    for (const std::string &line : t.lines) *os << "\n    " << line;
}

inline Trace Cat(std::initializer_list<Trace> parts) {
    Trace out;
    for (const Trace &p : parts) out.lines.insert(out.lines.end(), p.lines.begin(), p.lines.end());
    return out;
}
inline Trace Repeat(const std::string &line, int times) {
    return Trace(std::vector<std::string>(static_cast<size_t>(times), line));
}

// Keeps every output call as its trace line; polls are counted, not kept, as in a trace
// without --polls.
class CallRecorder : public OutputSink {
public:
    void Output(const OutputCall &call) override {
        if (call.poll) {
            ++polls;
            return;
        }
        std::string line;
        TraceAppendOutput(line, call);
        line.pop_back();
        // A payload address the host reads nothing of: the filter passes none for such a tag.
        if (call.hasPayload && call.payloadSize == 0 && call.payload != nullptr)
            unreadAddresses.lines.push_back(line);
        trace.lines.push_back(std::move(line));
        names_.emplace_back(call.name);
        if (call.id == SO_BREAK &&
            (call.Arg(0) == DZ_BREAK_SECTION || call.Arg(0) == DZ_BREAK_LAST_SECTION))
            lastSectionBreak = call.Arg(0);
    }

    // Forgets the lines kept so far (not the unread addresses).
    void Clear() {
        trace.lines.clear();
        names_.clear();
    }
    size_t size() const { return trace.size(); }
    // The lines of the routines whose name starts with prefix ("SoTag": opens and closes).
    Trace Only(std::string_view prefix) const {
        Trace out;
        for (size_t i = 0; i < names_.size(); ++i)
            if (std::string_view(names_[i]).substr(0, prefix.size()) == prefix)
                out.lines.push_back(trace.lines[i]);
        return out;
    }

    Trace trace;
    // The calls that passed an address with a payload the host does not read (a tag of no
    // known payload): the trace shows no words for them either way, so they are kept apart.
    Trace unreadAddresses;
    uint64_t polls = 0;
    uint32_t lastSectionBreak = 0; // 2 or 3: the last section break recorded

private:
    std::vector<const char *> names_; // routine names, static strings of the host
};

// ---- the lines a test expects, written out as the trace writes them -----------------------

namespace lines {

inline std::string Line(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Line(const char *format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    return line;
}

inline std::string Char(uint32_t ch) { return Line(R"({"rt":1,"fn":"SoChar","a":[%u]})", ch); }
inline std::string Special(uint32_t code) {
    return Line(R"({"rt":2,"fn":"SoSpecialChar","a":[%u]})", code);
}
inline std::string TabStop(uint32_t type, uint32_t decimalChar, uint32_t leader, uint32_t position) {
    return Line(R"({"rt":4,"fn":"SoTabStop","a":[],"p":[%u,%u,%u,%u]})", type, decimalChar, leader,
                position);
}
inline std::string Break(uint32_t kind) {
    return Line(R"({"rt":5,"fn":"SoBreak","a":[%u,0]})", kind);
}
inline std::string SectionKind(uint32_t kind, uint32_t notes, uint32_t zero = 0) {
    return Line(R"({"rt":18,"fn":"SoSectionKind","a":[%u,%u,%u]})", kind, notes, zero);
}
inline std::string ReportError(uint32_t code) {
    return Line(R"({"rt":20,"fn":"SoReportError","a":[%u]})", code);
}
inline std::string FontTableOpen() { return R"({"rt":34,"fn":"SoFontTableOpen","a":[]})"; }
inline std::string FontTableClose() { return R"({"rt":36,"fn":"SoFontTableClose","a":[]})"; }
// The 16-bit face name in ASCII.
inline std::string FontDeclare(uint32_t index, uint32_t one, const char *face, uint32_t charSet) {
    const auto length = static_cast<uint32_t>(std::strlen(face));
    return Line(R"({"rt":104,"fn":"SoFontDeclare","a":[%u,%u,"%s",%u,%u]})", index, one, face,
                length, charSet);
}
inline std::string VectorHeader(const SoVectorSectionHeader &h) {
    return Line(R"({"rt":37,"fn":"SoVectorHeader","a":[],"p":[%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d]})",
                static_cast<int32_t>(h.size), h.left, h.top, h.right, h.bottom,
                static_cast<int32_t>(h.unitsX), static_cast<int32_t>(h.unitsY),
                static_cast<int32_t>(h.flags), static_cast<int32_t>(h.reserved),
                static_cast<int32_t>(h.brushStyle), static_cast<int32_t>(h.brushColour),
                static_cast<int32_t>(h.brushHatch));
}
// A tag opened without a payload word shown (none passed, or one the host does not read).
inline std::string TagOpen(uint32_t tag, int32_t value) {
    return Line(R"({"rt":49,"fn":"SoTagOpen","a":[%u,%d],"p":[]})", tag, value);
}
// A tag whose one-word payload the host reads.
inline std::string TagOpen(uint32_t tag, int32_t value, int32_t word) {
    return Line(R"({"rt":49,"fn":"SoTagOpen","a":[%u,%d],"p":[%d]})", tag, value, word);
}
// The empty span that names a notes page's slide: its section and its place among the slides.
inline Trace NotesSlideTag(uint32_t section, uint32_t place) {
    return Trace{Line(R"({"rt":49,"fn":"SoTagOpen","a":[%u,%u],"p":[%d,%u]})", DZ_TAG_NOTES_SLIDE, place,
                      static_cast<int32_t>(section), place),
                 Line(R"({"rt":50,"fn":"SoTagClose","a":[%u,%u]})", DZ_TAG_NOTES_SLIDE, place)};
}
inline std::string TagClose(uint32_t tag, int32_t value) {
    return Line(R"({"rt":50,"fn":"SoTagClose","a":[%u,%d]})", tag, value);
}
inline std::string FormatSelect(uint32_t kind, uint32_t zero, int32_t format) {
    return Line(R"({"rt":61,"fn":"SoFormatSelect","a":[%u,%u,%d]})", kind, zero, format);
}
// SoFieldValue of kind 14: a 32-bit integer, the rest of the 12 bytes zero.
inline std::string FieldValueInt(int32_t v) {
    return Line(R"({"rt":62,"fn":"SoFieldValue","a":[14,0],"p":[%d,0,0]})", v);
}
// SoFieldValue of kind 5: a double, the last 4 bytes zero.
inline std::string FieldValueDouble(double v) {
    int32_t words[2];
    std::memcpy(words, &v, sizeof words);
    return Line(R"({"rt":62,"fn":"SoFieldValue","a":[5,0],"p":[%d,%d,0]})", words[0], words[1]);
}
inline std::string TextCharSet(uint32_t charSet) {
    return Line(R"({"rt":90,"fn":"SoTextCharSet","a":[%u]})", charSet);
}
inline std::string BoolText(uint32_t code) {
    return Line(R"({"rt":97,"fn":"SoBoolText","a":[%u]})", code);
}
inline std::string Attribute(uint32_t code, int32_t a, int32_t b, int32_t c) {
    return Line(R"({"rt":99,"fn":"SoAttribute","a":[%u,%d,%d,%d]})", code, a, b, c);
}
inline std::string PropertyCharSet(uint32_t charSet, uint32_t a = 0, uint32_t b = 0) {
    return Line(R"({"rt":105,"fn":"SoPropertyCharSet","a":[%u,%u,%u]})", charSet, a, b);
}
// One SoChar line per 16-bit character.
inline Trace Chars(std::u16string_view text) {
    Trace out;
    for (char16_t c : text) out.lines.push_back(Char(c));
    return out;
}

} // namespace lines

} // namespace dzfx
