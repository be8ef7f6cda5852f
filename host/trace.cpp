// The JSON Lines trace: one line per entry-point call and one per output call, strings decoded,
// structures as their 32-bit words.
#include <charconv>
#include <cstring>

#include "host/host.h"

namespace {

// The largest 64-bit value has 20 digits, so the conversion cannot run out of room. to_chars
// writes no NUL, hence the append by end pointer.
void AppendUnsigned(std::string &out, uint64_t v) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void AppendSigned(std::string &out, int64_t v) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

// Expects a code point up to 0x10FFFF that is no surrogate; TraceAppendUtf16 sees to both. For
// example, 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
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
    // The last word is filled up with zero bytes, so the words alone would hide the true length;
    // it is written out when it is not a multiple of 4.
    if (call.payloadSize % 4 != 0) {
        out += ",\"size\":";
        AppendUnsigned(out, call.payloadSize);
    }
}

} // namespace

// Joins surrogate pairs within the given units only: a pair split over two calls would give two
// replacement characters, so callers pass whole runs.
void TraceAppendUtf16(std::string &out, const uint16_t *units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD; // an unpaired surrogate
        }
        AppendUtf8(out, u);
    }
}

// Copies unescaped runs in one piece and stops only at quotes, backslashes and control characters.
// Bytes from 0x80 up pass unchanged, so UTF-8 input stays UTF-8.
void TraceAppendJsonString(std::string &out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t plain = 0; // start of the run of characters that need no escape
    for (size_t i = 0; i < s.size(); ++i) {
        // Unsigned, because a negative char would compare below 0x20 and be taken for a control
        // character.
        const auto c = static_cast<unsigned char>(s[i]);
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
    // Closing returns no value, so its line carries no result.
    if (ep != EntryPoint::Close) {
        out += ",\"ret\":";
        AppendSigned(out, result);
    }
    out += "}\n";
}

// Writes one object per call, with the optional members present only when the call has them. A
// call with a record code shows that code in place of the argument list.
void TraceAppendOutput(std::string &out, const OutputCall &call) {
    out += "{\"rt\":";
    AppendUnsigned(out, call.id);
    out += ",\"fn\":\"";
    out += call.name;
    // An unknown routine gets its id appended to the name, which keeps such routines apart.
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
            // The value is held unsigned; the cast makes 0xFFFFFFFF print as -1 instead of
            // 4294967295.
            case ArgType::Signed: AppendSigned(out, static_cast<int32_t>(a.value)); break;
            case ArgType::Text:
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
    // Only a poll's answer matters to the filter, and only when it is non-zero, which asks it to
    // stop.
    if (call.poll && call.answer != 0) {
        out += ",\"ret\":";
        AppendSigned(out, call.answer);
    }
    out += "}\n";
}

void TraceWriter::Entry(EntryPoint ep, int32_t result) {
    TraceAppendEntry(buffer_, ep, result);
    // Checked after a whole line has been added, so a block written here ends at a line end.
    if (buffer_.size() >= kFlushAt) Flush();
}

void TraceWriter::Output(const OutputCall &call) {
    if (call.poll && !showPolls_) return;
    TraceAppendOutput(buffer_, call);
    if (buffer_.size() >= kFlushAt) Flush();
}

// Takes the text as it is: the caller supplies complete JSON without a line break.
void TraceWriter::Line(std::string_view json) {
    buffer_.append(json);
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) Flush();
}

// Hands the buffer to the stdio stream and empties it even if the write fails. The stream's error
// flag stays set, so a failure in an earlier flush still makes a later call return false.
bool TraceWriter::Flush() {
    if (!buffer_.empty()) {
        std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
        buffer_.clear();
    }
    return std::ferror(out_) == 0;
}
