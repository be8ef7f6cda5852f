// The value of one reported property: strings as characters, yes/no as a host text, numbers
// and dates as typed field values with the display formats the filter defines for them.
#include <cstring>

#include "filter/filter.h"
#include "properties/properties.h"
#include "storage/storage.h"

namespace {

// Value types of a property set.
constexpr uint32_t kTypeInt32 = 3;
constexpr uint32_t kTypeDouble = 5;
constexpr uint32_t kTypeBool = 11;
constexpr uint32_t kTypeString8 = 30;
constexpr uint32_t kTypeString16 = 31;
constexpr uint32_t kTypeFileTime = 64;

// Field value kinds and the format selection kind.
constexpr uint32_t kFieldInteger = 14;
constexpr uint32_t kFieldDouble = 5;
constexpr uint32_t kSelectFormat = 2;

// Host texts of a yes/no value.
constexpr uint32_t kBoolYes = 0x1012D;
constexpr uint32_t kBoolNo = 0x1012E;

// Attributes: the day a date counts from (the Julian day number of 1 January 1601), and the
// two parts of the floating-point format.
constexpr uint32_t kAttributeDateBase = 0x54;
constexpr int32_t kJulianDay1601 = 2305814;
constexpr uint32_t kAttributeNumberPart = 0x80;

// 100-nanosecond intervals in a day.
constexpr double kFileTimeDay = 36000000000.0 * 24;

// The largest number the floating-point format is laid out for.
constexpr double kNumberFormatLimit = 99999999999999.0;

constexpr uint16_t kFormatDateTokens[] = {0x124, 0x130, 0x122, 0x130, 0x127, 0x132};

// The value buffer handed to the host: 12 bytes, zeroed before use.
struct ValueBuffer {
    uint8_t bytes[12];
};

void PutDouble(ValueBuffer *buffer, double value) { std::memcpy(buffer->bytes, &value, 8); }

// Defines a format from its tokens: the format tag opened with the format number, one special
// character per token, the tag closed.
void DefineFormat(int32_t number, const uint16_t *tokens, uint32_t count, FilterProc *proc) {
    SoTagOpen(DZ_TAG_FORMAT, number, nullptr, proc);
    for (uint32_t i = 0; i < count; ++i) SoSpecialChar(tokens[i], proc);
    SoTagClose(DZ_TAG_FORMAT, number, proc);
}

// Formats -15, -13 and -12 are runs of the digit token 0x101 around a few others.
void DefineDigitFormat(int32_t number, FilterProc *proc) {
    uint16_t tokens[32];
    uint32_t n = 0;
    auto digits = [&](uint32_t k) {
        for (uint32_t i = 0; i < k; ++i) tokens[n++] = 0x101;
    };
    switch (number) {
    case -15: digits(13); break;
    case -13:
        tokens[n++] = 0x101;
        tokens[n++] = 0x103;
        digits(13);
        tokens[n++] = 0x10B;
        digits(2);
        break;
    case -12:
        digits(13);
        tokens[n++] = 0x103;
        digits(13);
        break;
    default: break;
    }
    DefineFormat(number, tokens, n, proc);
}

} // namespace

void SUMHandlePropertyValue(BufferedReader *reader, uint32_t type, const uint32_t *charSet,
                            FilterProc *proc) {
    ValueBuffer value;
    std::memset(&value, 0, sizeof value);

    switch (type) {
    case kTypeString8: {
        const uint32_t count = sumgetdword(reader);
        if (count == 0) return;
        SoTextCharSet(*charSet, proc);
        SUMOutputLPSTR(reader, count, *charSet, proc);
        return;
    }
    case kTypeString16: {
        const uint32_t count = sumgetdword(reader);
        if (count == 0) return;
        SoTextCharSet(DZ_CHARSET_UNICODE, proc);
        SUMOutputLPWSTR(reader, count, proc);
        SoTextCharSet(*charSet, proc);
        return;
    }
    case kTypeBool:
        SoBoolText(sumgetdword(reader) != 0 ? kBoolYes : kBoolNo, proc);
        return;
    case kTypeFileTime: {
        const uint64_t low = sumgetdword(reader);
        const uint64_t high = sumgetdword(reader);
        PutDouble(&value, static_cast<double>((high << 32) | low) / kFileTimeDay);
        SoAttribute(kAttributeDateBase, kJulianDay1601, 0, 0, proc);
        DefineFormat(-16, kFormatDateTokens, 6, proc);
        SoFormatSelect(kSelectFormat, 0, -16, proc);
        SoFieldValue(kFieldDouble, 0, value.bytes, proc);
        return;
    }
    case kTypeInt32: {
        const uint32_t number = sumgetdword(reader);
        std::memcpy(value.bytes, &number, 4);
        DefineDigitFormat(-15, proc);
        SoFormatSelect(kSelectFormat, 0, -15, proc);
        SoFieldValue(kFieldInteger, 0, value.bytes, proc);
        return;
    }
    case kTypeDouble: {
        // Format -14 is made of two parts, formats -13 and -12, each given with the largest
        // number it is laid out for.
        SoTagOpen(DZ_TAG_FORMAT, -14, nullptr, proc);
        PutDouble(&value, kNumberFormatLimit);
        SoAttribute(kAttributeNumberPart, 2, 0, -13, proc);
        SoFieldValue(kFieldDouble, 0, value.bytes, proc);
        SoAttribute(kAttributeNumberPart, 4, 0, -12, proc);
        SoFieldValue(kFieldDouble, 0, value.bytes, proc);
        SoTagClose(DZ_TAG_FORMAT, -14, proc);
        DefineDigitFormat(-13, proc);
        DefineDigitFormat(-12, proc);
        SoFormatSelect(kSelectFormat, 0, -14, proc);
        const uint64_t low = sumgetdword(reader);
        const uint64_t high = sumgetdword(reader);
        const uint64_t bits = (high << 32) | low;
        std::memcpy(value.bytes, &bits, 8);
        SoFieldValue(kFieldDouble, 0, value.bytes, proc);
        return;
    }
    default: return;
    }
}
