// The number readers of the property streams and the output of their 8-bit and 16-bit strings,
// character by character.
#include <cstddef>

#include "filter/filter.h"
#include "properties/properties.h"
#include "storage/storage.h"

namespace {

// True while the next byte of the reader lies inside the stream. A string count comes from the
// file: it may name far more bytes than the stream holds, and every one of them past the end
// would read as 0xFF, so a string ends where the stream does.
inline bool SUMHasBytes(const BufferedReader *reader, uint32_t bytes) {
    uint64_t position = VwCharTell(reader);
    return position + bytes <= reader->streamLength;
}

struct LeadRange {
    uint8_t first;
    uint8_t last;
};

constexpr LeadRange kLead932[] = {{129, 159}, {224, 252}};
constexpr LeadRange kLead936[] = {{161, 169}, {176, 247}};
constexpr LeadRange kLead949[] = {{161, 172}, {176, 200}, {202, 253}};
constexpr LeadRange kLead950[] = {{161, 198}, {201, 249}};

template <std::size_t N> bool InRanges(const LeadRange (&ranges)[N], uint8_t byte) {
    for (const LeadRange &r : ranges)
        if (byte >= r.first && byte <= r.last) return true;
    return false;
}

constexpr bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

} // namespace

// The property streams' numbers are read as the presentation stream's are: little-endian,
// 0xFF for every byte past the end of the stream.
uint16_t sumgetword(BufferedReader *reader) { return IOGetWord(reader); }

uint32_t sumgetdword(BufferedReader *reader) { return IOGetLong(reader); }

int32_t SUMLeadByte(uint32_t charSet, uint8_t byte) {
    switch (charSet) {
    case DZ_CHARSET_SHIFT_JIS_HOST: return InRanges(kLead932, byte) ? 1 : 0;
    case DZ_CHARSET_GBK_HOST: return InRanges(kLead936, byte) ? 1 : 0;
    case DZ_CHARSET_HANGUL_HOST: return InRanges(kLead949, byte) ? 1 : 0;
    case DZ_CHARSET_BIG5_HOST: return InRanges(kLead950, byte) ? 1 : 0;
    default: return 0;
    }
}

void SUMOutputLPSTR(BufferedReader *reader, uint32_t count, uint32_t charSet, FilterProc *proc) {
    if (count == 0 || count == 0xFFFFFFFFu) return;
    // The count is kept signed and wide: a multi-byte character that takes more bytes than
    // remain drives it below 0, and that ends the string.
    int64_t remaining = count;
    do {
        if (!SUMHasBytes(reader, 1)) return;
        const uint8_t b = IOGetByte(reader);
        if (b == 0) return;
        --remaining;
        uint32_t ch = b;
        if (SUMLeadByte(charSet, b) != 0) {
            if (!SUMHasBytes(reader, 1)) return;
            const uint8_t t = IOGetByte(reader);
            if (t == 0) return;
            --remaining;
            ch = (static_cast<uint32_t>(b) << 8) | t;
        }
        if (charSet == DZ_CHARSET_UNICODE) {
            // UTF-8: a byte that should continue the sequence and does not is dropped.
            if ((b & 0xE0) == 0xC0) {
                if (!SUMHasBytes(reader, 1)) return;
                const uint8_t t = IOGetByte(reader);
                --remaining;
                if (IsContinuation(t)) ch = ((static_cast<uint32_t>(b) << 6) & 0x7C0) | (t & 63);
            } else if ((b & 0xF0) == 0xE0) {
                ch = (static_cast<uint32_t>(b) << 12) & 0xFFFF;
                if (!SUMHasBytes(reader, 1)) return;
                const uint8_t t1 = IOGetByte(reader);
                --remaining;
                if (IsContinuation(t1)) ch += static_cast<uint32_t>(t1 & 63) << 6;
                if (!SUMHasBytes(reader, 1)) return;
                const uint8_t t2 = IOGetByte(reader);
                --remaining;
                if (IsContinuation(t2))
                    ch = ((static_cast<uint32_t>(b) << 12) | (static_cast<uint32_t>(t1 & 63) << 6) |
                          (t2 & 63)) &
                         0xFFFF;
            }
        }
        SoChar(ch, proc);
    } while (remaining > 0);
}

void SUMOutputLPWSTR(BufferedReader *reader, uint32_t count, FilterProc *proc) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!SUMHasBytes(reader, 2)) return;
        const uint16_t ch = sumgetword(reader);
        if (ch == 0) return;
        SoChar(ch, proc);
    }
}
