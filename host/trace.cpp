// The JSON Lines trace: one line per entry-point call and one per output call, strings decoded,
// structures as their 32-bit words.
#include <charconv>
#include <cstring>

#include "host/host.h"

namespace {

// Builds trace text by appending to a caller's string, and TraceWriter collects that text in
// buffer_ and writes it out in blocks. TraceAppendEntry and TraceAppendOutput each add one JSON
// object with its newline, using the number, payload and string helpers. Text passes two stages:
// TraceAppendUtf16 or HostCleanUtf8 yields valid UTF-8, then TraceAppendJsonString escapes it.
// TraceWriter's Entry, Output and Line flush once the buffer reaches kFlushAt, so a last Flush is
// needed to write out what remains below that mark.
void AppendUnsigned(std::string &out, uint64_t v) {
    // The longest 64-bit value takes 20 characters, so to_chars cannot run out of room; it writes
    // no terminating NUL, hence the append up to r.ptr.
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void AppendSigned(std::string &out, int64_t v) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void AppendPayload(std::string &out, const OutputCall &call) {
    out += ",\"p\":";
    if (call.payload == nullptr && call.payloadSize != 0) {
        // A size without an address: the host has nothing to read.
        out += "null";
        return;
    }
    out.push_back('[');
    const uint32_t words = call.WordCount();
    for (uint32_t i = 0; i < words; ++i) {
        if (i != 0) out.push_back(',');
        AppendSigned(out, call.Word(i));
    }
    out.push_back(']');
    // The word list cannot show a size that is not a multiple of 4, so the byte count is added: 10
    // bytes give "size":10, 8 bytes give nothing extra.
    if (call.payloadSize % 4 != 0) {
        out += ",\"size\":";
        AppendUnsigned(out, call.payloadSize);
    }
}

} // namespace

// Only decodes; quotes and control characters come out raw and still need TraceAppendJsonString.
void TraceAppendUtf16(std::string &out, const uint16_t *units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        if (u < 0x80) {
            out.push_back(static_cast<char>(u)); // ASCII, the most of most texts, as it is
            continue;
        }
        // The bound on i + 1 keeps a high surrogate in the last place from reading past the text.
        // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD; // an unpaired surrogate
        }
        HostAppendUtf8(out, HostIsNoncharacter(u) ? 0xFFFD : u);
    }
}

void HostAppendUtf8(std::string &out, uint32_t c) {
    // Replacing before the length is chosen keeps surrogates out of the three-byte branch and
    // oversized values out of the four-byte one. Example: 0x20AC passes and becomes E2 82 AC.
    if (HostIsNoncharacter(c) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The mask ignores the plane and the lowest bit, so the last two code points of each plane match:
// 0x1FFFF & 0xFFFE is 0xFFFE.
bool HostIsNoncharacter(uint32_t c) {
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFEu) == 0xFFFEu;
}

std::string HostCleanUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t c = 0;
        size_t n = 0;
        // Continuation bytes, C0, C1 and F5 upwards match no branch and leave n at 0, which marks
        // the byte as bad.
        if (b < 0x80) { c = b; n = 1; }
        else if (b >= 0xC2 && b <= 0xDF) { c = b & 0x1Fu; n = 2; }
        else if (b >= 0xE0 && b <= 0xEF) { c = b & 0x0Fu; n = 3; }
        else if (b >= 0xF0 && b <= 0xF4) { c = b & 0x07u; n = 4; }
        // A sequence cut off by the end of the text fails here, before the loop could read beyond
        // it.
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if (ok && ((n == 3 && c < 0x800) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
                   (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok) {
            HostAppendUtf8(out, 0xFFFD);
            // Only one byte is skipped, so a good character after a broken lead survives: E2 82 41
            // becomes two U+FFFD and then "A".
            ++i;
            continue;
        }
        if (HostIsNoncharacter(c)) HostAppendUtf8(out, 0xFFFD);
        else out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

void TraceAppendJsonString(std::string &out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain = 0; // start of the run of characters that need no escape
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes from 0x80 up pass unescaped, so the caller must supply valid UTF-8 for the line to
        // be valid JSON.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}

void TraceAppendEntry(std::string &out, EntryPoint ep, int32_t result) {
    out += "{\"ep\":\"";
    out += EntryPointName(ep);
    out.push_back('"');
    // The result passed for Close is ignored and no "ret" is written.
    if (ep != EntryPoint::Close) {
        out += ",\"ret\":";
        AppendSigned(out, result);
    }
    out += "}\n";
}

void TraceAppendOutput(std::string &out, const OutputCall &call) {
    out += "{\"rt\":";
    AppendUnsigned(out, call.id);
    out += ",\"fn\":\"";
    out += call.name;
    // An unknown routine gets its id appended to the name, so different ones stay distinguishable.
    if (!call.known) AppendUnsigned(out, call.id);
    out.push_back('"');
    if (call.hasCode) {
        out += ",\"code\":";
        AppendUnsigned(out, call.code);
    } else {
        out += ",\"a\":[";
        for (unsigned i = 0; i < call.argCount; ++i) {
            if (i != 0) out.push_back(',');
            const OutputArg &a = call.args[i];
            switch (a.type) {
            case ArgType::Unsigned: AppendUnsigned(out, a.value); break;
            // The cast restores the sign: 0xFFFFFFFF prints as -1, not 4294967295.
            case ArgType::Signed: AppendSigned(out, static_cast<int32_t>(a.value)); break;
            case ArgType::Text:
                // The argument's value only tells null from given; the text itself is taken from
                // call.text.
                if (a.value == 0) out += "null";
                else TraceAppendJsonString(out, call.text);
                break;
            }
        }
        out.push_back(']');
    }
    if (call.hasPayload) AppendPayload(out, call);
    if (call.hasHandle) {
        out += ",\"h\":";
        AppendUnsigned(out, call.handle);
    }
    // The filter heeds an answer only from a poll, where non-zero asks it to stop, so other
    // answers are left out.
    if (call.poll && call.answer != 0) {
        out += ",\"ret\":";
        AppendSigned(out, call.answer);
    }
    out += "}\n";
}

void TraceWriter::Entry(EntryPoint ep, int32_t result) {
    TraceAppendEntry(buffer_, ep, result);
    if (buffer_.size() >= kFlushAt) Flush();
}

void TraceWriter::Output(const OutputCall &call) {
    // With polls hidden, even one that was answered with a stop request leaves no line.
    if (call.poll && !showPolls_) return;
    TraceAppendOutput(buffer_, call);
    if (buffer_.size() >= kFlushAt) Flush();
}

// The caller gives one complete JSON value without its newline; nothing is escaped or checked
// here.
void TraceWriter::Line(std::string_view json) {
    buffer_.append(json);
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) Flush();
}

// The buffer is emptied whether or not the write succeeded. The stream's error flag stays set, so
// a failure during an automatic flush still shows in the result of a later call. True means no
// error so far; the bytes may still sit in the stdio buffer.
bool TraceWriter::Flush() {
    if (!buffer_.empty()) {
        std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
        buffer_.clear();
    }
    return std::ferror(out_) == 0;
}
