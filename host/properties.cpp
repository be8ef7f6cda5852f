// The document properties as `ppt97 info` reports them: the tagged spans of the first section
// decoded into names and JSON values.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace {

constexpr uint32_t kBoolYes = 0x1012D;
constexpr uint32_t kBoolNo = 0x1012E;
constexpr uint32_t kAttributeDateBase = 0x54;
// From this number on, a property takes its name from the characters in its name tag, not from
// FieldName.
constexpr uint32_t kFirstUserField = 62;

// The standard names of the host's field numbers.
const char *FieldName(uint32_t field) {
    switch (field) {
    case 1: return "comments";
    case 2: return "keywords";
    case 3: return "lastAuthor";
    case 4: return "author";
    case 5: return "subject";
    case 6: return "title";
    case 16: return "category";
    case 48: return "revision";
    case 60: return "manager";
    case 61: return "company";
    default: return nullptr;
    }
}

void AppendUtf16(std::string &out, const std::u16string &units) {
    TraceAppendUtf16(out, reinterpret_cast<const uint16_t *>(units.data()), units.size());
}

// The iconv name of a host character-set word's code page, or null when it names none.
bool CodePageName(uint32_t charSet, char *name, size_t size) {
    // The high half holds the page number plus 0x1000: 0x14E4 gives 0x4E4, which is 1252, and so
    // "CP1252". From 0x8000 up it counts Macintosh sets, of which only the first has a name here.
    const uint32_t high = charSet >> 16;
    if (high >= 0x8000) {
        const uint32_t mac = 10000 + (high - 0x8000);
        if (mac != 10000) return false;
        std::snprintf(name, size, "MACINTOSH");
        return true;
    }
    if (high < 0x1000) return false;
    std::snprintf(name, size, "CP%u", high - 0x1000);
    return true;
}

// A Latin-1 byte is its own code point, so two UTF-8 bytes are enough: 0xE9 becomes C3 A9.
void AppendLatin1(std::string &out, const char *bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
}

// The Windows code pages and the Macintosh one whose bytes below 0x80 are ASCII.
bool AsciiCompatible(uint32_t charSet) {
    const uint32_t high = charSet >> 16;
    if (high == 0x8000) return true; // Macintosh Roman
    if (high < 0x1000) return false;
    const uint32_t page = high - 0x1000;
    return page == 874 || page == 932 || page == 936 || page == 949 || page == 950 ||
           (page >= 1250 && page <= 1258) || page == 65001;
}

} // namespace

// Appends the bytes as UTF-8 by one of three ways: copied as they are when they are plain ASCII,
// through iconv when the character set names a page it can open, and otherwise read as Latin-1, so
// that text in an unknown set still gives something.
void HostAppendCharSetText(std::string &out, uint32_t charSet, const std::string &bytes) {
    if (bytes.empty()) return;
    // ASCII text in a code page that keeps ASCII needs no converter (opening one loads
    // iconv's module for the page, a good part of a small deck's reading).
    if (AsciiCompatible(charSet) &&
        std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out += bytes;
        return;
    }
    char name[32];
    iconv_t cd = CodePageName(charSet, name, sizeof name) ? iconv_open("UTF-8", name)
                                                          : reinterpret_cast<iconv_t>(-1);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        AppendLatin1(out, bytes.data(), bytes.size());
        return;
    }
    std::string in = bytes;
    char *inPtr = in.data();
    size_t inLeft = in.size();
    char buffer[256];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        // Each pass converts as much as fits the buffer. What was converted is appended before the
        // error is looked at, so a replacement character lands in its right place. E2BIG only
        // means the buffer is full, and the next pass carries on from `inPtr`.
        const size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte the code page does not map, or a sequence cut short: one U+FFFD for it.
            out += "\xEF\xBF\xBD";
            // iconv stops at the start of the bad sequence and would stop there again; stepping
            // over one byte keeps the loop moving towards its end.
            ++inPtr;
            --inLeft;
        }
    }
    iconv_close(cd);
}

// Turns a count of days since 1 January 1601, with the time as its fraction, into an ISO 8601 date
// rounded to the nearest second. 134774.5 gives 1970-01-01T12:00:00Z; a value that is not finite,
// negative or past the year 9999 gives an empty string, which Finish writes as null.
std::string HostDateFromDays1601(double days) {
    // 1 January 10000 is day 3067671 of the count.
    if (!std::isfinite(days) || days < 0 || days >= 3067671.0) return std::string();
    // Not negative and below 2^39: truncation is the floor.
    const auto seconds = static_cast<int64_t>(days * 86400.0 + 0.5);
    const int64_t day = seconds / 86400;
    const int64_t secondOfDay = seconds % 86400;
    // The civil date of a day count from 1 March of year 0 (proleptic Gregorian).
    int64_t z = day - 134774 + 719468; // 1601-01-01 is 134774 days before 1970-01-01
    // The calendar repeats every 400 years, or 146097 days: `era` is the number of whole cycles
    // and `doe` the day within one.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. Years start in March here, so a leap day is
    // the last day of its year and does not shift the months.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t year = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and each five from there take 153 days. Day 306 of such a year
    // gives `mp` 10 and day 1, which is 1 January.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t dayOfMonth = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began the March before, so their civil year is one
    // later.
    year += month <= 2 ? 1 : 0;
    // Still needed after the range check above: the last half second of 9999 rounds up into the
    // year 10000.
    if (year > 9999) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(dayOfMonth),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return text;
}

// Unicode characters are gathered as UTF-16 units, the others as raw code page bytes that Finish
// converts in one go. 0x82A0 is stored as the bytes 82 A0.
void PropertyCollector::AddChar(uint32_t ch, std::string &bytes, std::u16string &units) {
    if (charSet_ == DZ_CHARSET_UNICODE) {
        units.push_back(static_cast<char16_t>(ch));
    } else if (ch > 0xFF) {
        // A two-byte character of a multi-byte code page: lead byte, then trail byte.
        bytes.push_back(static_cast<char>(ch >> 8));
        bytes.push_back(static_cast<char>(ch & 0xFF));
    } else {
        bytes.push_back(static_cast<char>(ch));
    }
}

// Follows the calls as a small state machine. Opening a property tag clears the state of the last
// one, the calls up to its close fill in the name and the value, and the close hands both to
// Finish. Values inside a format tag are passed over, while the character set is followed
// everywhere, since it may be set before the property opens.
void PropertyCollector::Output(const OutputCall &call) {
    switch (call.id) {
    case SO_TEXT_CHAR_SET: charSet_ = call.Arg(0); break;
    case SO_TAG_OPEN: {
        const uint32_t tag = call.Arg(0);
        if (tag == DZ_TAG_PROPERTY) {
            inProperty_ = true;
            inName_ = false;
            formatDepth_ = 0;
            dateNext_ = false;
            tagValue_ = call.Arg(1);
            kind_ = Value::None;
            valueBytes_.clear();
            valueUnits_.clear();
            nameBytes_.clear();
            nameUnits_.clear();
        } else if (tag == DZ_TAG_PROPERTY_NAME && inProperty_) {
            inName_ = true;
            // Name and value keep a character set each, as it may change between the two.
            nameCharSet_ = charSet_;
        } else if (tag == DZ_TAG_FORMAT) {
            ++formatDepth_;
        }
        break;
    }
    case SO_TAG_CLOSE: {
        const uint32_t tag = call.Arg(0);
        if (tag == DZ_TAG_PROPERTY && inProperty_) Finish();
        else if (tag == DZ_TAG_PROPERTY_NAME) inName_ = false;
        else if (tag == DZ_TAG_FORMAT && formatDepth_ != 0) --formatDepth_;
        break;
    }
    case SO_CHAR:
        if (inName_) {
            AddChar(call.Arg(0), nameBytes_, nameUnits_);
        } else if (inProperty_ && formatDepth_ == 0) {
            // The set in force at the first character of the value is the one Finish converts its
            // bytes with.
            if (kind_ != Value::Text) valueCharSet_ = charSet_;
            kind_ = Value::Text;
            AddChar(call.Arg(0), valueBytes_, valueUnits_);
        }
        break;
    case SO_BOOL_TEXT:
        if (inProperty_ && formatDepth_ == 0) {
            kind_ = Value::Bool;
            boolValue_ = call.Arg(0) == kBoolYes;
            // Any other word leaves the property without a value, as if none had come.
            if (call.Arg(0) != kBoolYes && call.Arg(0) != kBoolNo) kind_ = Value::None;
        }
        break;
    case SO_ATTRIBUTE:
        // Marks the coming field value as a date. The mark is cleared by that value whatever its
        // type, so it does not reach a second one.
        if (inProperty_ && formatDepth_ == 0 && call.Arg(0) == kAttributeDateBase)
            dateNext_ = true;
        break;
    case SO_FIELD_VALUE:
        if (inProperty_ && formatDepth_ == 0 && call.payload != nullptr) {
            if (call.Arg(0) == 14) {
                kind_ = Value::Integer;
                intValue_ = call.Word(0);
            } else if (call.Arg(0) == 5 && call.payloadSize >= 8) {
                // Copied out, since the payload need not be aligned for a double.
                std::memcpy(&numberValue_, call.payload, sizeof numberValue_);
                kind_ = dateNext_ ? Value::Date : Value::Number;
            }
            dateNext_ = false;
        }
        break;
    default: break;
    }
}

// Settles the name, then writes the value as JSON text and stores the pair. The low half of the
// tag is the field and the high half the type: 0x00030030 is field 48, "revision", and with a type
// present an empty value becomes null, not "".
void PropertyCollector::Finish() {
    inProperty_ = false;
    inName_ = false;
    const uint32_t field = tagValue_ & 0xFFFF;
    std::string name;
    if (field >= kFirstUserField) {
        HostAppendCharSetText(name, nameCharSet_, nameBytes_);
        AppendUtf16(name, nameUnits_);
        if (name.empty()) return; // a user-defined property is known by its name only
    } else if (const char *standard = FieldName(field)) {
        name = standard;
    } else {
        name = "field" + std::to_string(field);
    }
    // The first property of a name wins, which keeps the keys of the JSON object unique. A
    // user-defined "title" is dropped when the standard one came before it.
    for (const auto &p : properties_)
        if (p.first == name) return;

    std::string value;
    const bool stringType = (tagValue_ >> 16) == 0; // types 30 and 31 carry no type in the tag
    switch (kind_) {
    case Value::Text: {
        std::string text;
        HostAppendCharSetText(text, valueCharSet_, valueBytes_);
        AppendUtf16(text, valueUnits_);
        TraceAppendJsonString(value, text);
        break;
    }
    case Value::Bool: value = boolValue_ ? "true" : "false"; break;
    case Value::Integer: value = std::to_string(intValue_); break;
    case Value::Number:
        // JSON has no way to write an infinity or a NaN.
        if (std::isfinite(numberValue_)) {
            char text[40];
            // Gives the shortest digits that read back as the same number, whatever the locale. It
            // writes no terminator, so the text ends at `r.ptr`.
            const auto r = std::to_chars(text, text + sizeof text, numberValue_);
            value.assign(text, r.ptr);
        } else {
            value = "null";
        }
        break;
    case Value::Date: {
        const std::string date = HostDateFromDays1601(numberValue_);
        if (date.empty()) value = "null";
        else TraceAppendJsonString(value, date);
        break;
    }
    case Value::None: value = stringType ? "\"\"" : "null"; break;
    }
    properties_.emplace_back(std::move(name), std::move(value));
}

// Writes the pairs in the order their tags closed, or {} when there are none. The values are JSON
// already and go out as they are; only the names still need quoting.
void PropertyCollector::AppendJson(std::string &out) const {
    out.push_back('{');
    for (size_t i = 0; i < properties_.size(); ++i) {
        if (i != 0) out.push_back(',');
        TraceAppendJsonString(out, properties_[i].first);
        out.push_back(':');
        out += properties_[i].second;
    }
    out.push_back('}');
}
