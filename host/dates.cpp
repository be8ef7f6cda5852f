// The current date of automatic date fields, written in the field's format and the language
// of its text with ICU's calendar and locale data. ICU is opened on the first date written, not
// when the program starts: loading its libraries and locale data would double the start-up of
// a command that reads one deck and writes no date.
#include <dlfcn.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "host/host.h"

namespace {

using UString = std::u16string;

// ICU's C functions carry the library's version in their names (udat_open_72); the headers
// rename each call, so a name passed through the preprocessor is the one to look up.
#define DZ_ICU_NAME_(x) #x
#define DZ_ICU_NAME(x) DZ_ICU_NAME_(x)
#define DZ_ICU_SONAME_(lib, major) "lib" lib ".so." #major
#define DZ_ICU_SONAME(lib, major) DZ_ICU_SONAME_(lib, major)

// The ICU functions the dates use, looked up once; all null when ICU cannot be opened, and
// dates are then written as YYYY-MM-DD.
struct Icu {
    decltype(&uloc_getLocaleForLCID) getLocaleForLCID = nullptr;
    decltype(&udatpg_open) patternGeneratorOpen = nullptr;
    decltype(&udatpg_getBestPattern) bestPattern = nullptr;
    decltype(&udatpg_close) patternGeneratorClose = nullptr;
    decltype(&udat_open) open = nullptr;
    decltype(&udat_toPattern) toPattern = nullptr;
    decltype(&udat_format) format = nullptr;
    decltype(&udat_close) close = nullptr;
    decltype(&ucal_getNow) now = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    bool ok = false;
};

template <typename F> bool Find(void *library, const char *name, F *fn) {
    *fn = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return *fn != nullptr;
}

Icu LoadIcu() {
    Icu icu;
    // The libraries stay open for the life of the process.
    void *common = dlopen(DZ_ICU_SONAME("icuuc", U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    void *i18n = dlopen(DZ_ICU_SONAME("icui18n", U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
    icu.ok = Find(common, DZ_ICU_NAME(uloc_getLocaleForLCID), &icu.getLocaleForLCID) &&
             Find(common, DZ_ICU_NAME(u_strToUTF8), &icu.toUtf8) &&
             Find(i18n, DZ_ICU_NAME(udatpg_open), &icu.patternGeneratorOpen) &&
             Find(i18n, DZ_ICU_NAME(udatpg_getBestPattern), &icu.bestPattern) &&
             Find(i18n, DZ_ICU_NAME(udatpg_close), &icu.patternGeneratorClose) &&
             Find(i18n, DZ_ICU_NAME(udat_open), &icu.open) &&
             Find(i18n, DZ_ICU_NAME(udat_toPattern), &icu.toPattern) &&
             Find(i18n, DZ_ICU_NAME(udat_format), &icu.format) &&
             Find(i18n, DZ_ICU_NAME(udat_close), &icu.close) &&
             Find(i18n, DZ_ICU_NAME(ucal_getNow), &icu.now);
    return icu;
}

const Icu &IcuFunctions() {
    static const Icu icu = LoadIcu();
    return icu;
}

// The ICU locale of a Windows language id; US English when ICU does not know it.
std::string LocaleOf(uint32_t language) {
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = IcuFunctions().getLocaleForLCID(language, locale, sizeof locale, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof locale)) return "en_US";
    return std::string(locale, static_cast<size_t>(length));
}

UString FromAscii(const char *text) {
    UString out;
    for (const char *p = text; *p != 0; ++p) out += static_cast<char16_t>(*p);
    return out;
}

// The locale's best pattern for a skeleton (the fields wanted, in any order).
UString BestPattern(const char *locale, const char *skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator *generator = IcuFunctions().patternGeneratorOpen(locale, &status);
    if (U_FAILURE(status)) return UString();
    const UString wanted = FromAscii(skeleton);
    UChar pattern[128];
    const int32_t length = IcuFunctions().bestPattern(generator, reinterpret_cast<const UChar *>(wanted.data()),
                                                 static_cast<int32_t>(wanted.size()), pattern, 128, &status);
    IcuFunctions().patternGeneratorClose(generator);
    if (U_FAILURE(status) || length <= 0 || length > 128) return UString();
    return UString(reinterpret_cast<const char16_t *>(pattern), static_cast<size_t>(length));
}

// The pattern of one of the locale's date styles.
UString StylePattern(const char *locale, UDateFormatStyle style) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat *format = IcuFunctions().open(UDAT_NONE, style, locale, u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status)) return UString();
    UChar pattern[128];
    const int32_t length = IcuFunctions().toPattern(format, false, pattern, 128, &status);
    IcuFunctions().close(format);
    if (U_FAILURE(status) || length <= 0 || length > 128) return UString();
    return UString(reinterpret_cast<const char16_t *>(pattern), static_cast<size_t>(length));
}

// The pattern of a date format in a locale: the locale's own short, long and full dates and
// times, and the fixed arrangements of day, month and year the formats name.
UString PatternOf(uint32_t format, const char *locale) {
    switch (format) {
    case DZ_DATE_LONG_WEEKDAY: return StylePattern(locale, UDAT_FULL);
    case DZ_DATE_DAY_MONTH_YEAR: {
        // Day first where the locale's own order starts with the month (US English).
        const UString best = BestPattern(locale, "dMMMMy");
        const size_t day = best.find(u'd'), month = best.find(u'M'), year = best.find(u'y');
        const bool monthFirst = month != UString::npos && (day == UString::npos || month < day) &&
                                (year == UString::npos || month < year);
        return best.empty() || monthFirst ? u"d MMMM y" : best;
    }
    case DZ_DATE_MONTH_DAY_YEAR: return StylePattern(locale, UDAT_LONG);
    case DZ_DATE_DAY_MON_YY: return u"d-MMM-yy";
    case DZ_DATE_MONTH_YY: return BestPattern(locale, "MMMMyy");
    case DZ_DATE_MON_YY: return u"MMM-yy";
    case DZ_DATE_SHORT_TIME_24: return StylePattern(locale, UDAT_SHORT) + u" " + BestPattern(locale, "HHmm");
    case DZ_DATE_SHORT_TIME_12: return StylePattern(locale, UDAT_SHORT) + u" " + BestPattern(locale, "hmma");
    case DZ_DATE_TIME_24: return BestPattern(locale, "HHmm");
    case DZ_DATE_TIME_24_SECONDS: return BestPattern(locale, "HHmmss");
    case DZ_DATE_TIME_12: return BestPattern(locale, "hmma");
    case DZ_DATE_TIME_12_SECONDS: return BestPattern(locale, "hmmssa");
    default: return StylePattern(locale, UDAT_SHORT);
    }
}

std::string IsoDate(const HostClock &clock) {
    const std::time_t when = clock.fixed ? static_cast<std::time_t>(clock.seconds) : std::time(nullptr);
    std::tm parts{};
    if ((clock.fixed ? gmtime_r(&when, &parts) : localtime_r(&when, &parts)) == nullptr) return std::string();
    char text[16];
    return std::strftime(text, sizeof text, "%Y-%m-%d", &parts) != 0 ? std::string(text) : std::string();
}

} // namespace

std::string HostFormatDate(uint32_t format, uint32_t language, const HostClock &clock) {
    const Icu &icu = IcuFunctions();
    if (!icu.ok) return IsoDate(clock);
    const std::string locale = LocaleOf(language);
    const UString pattern = PatternOf(format, locale.c_str());
    if (pattern.empty()) return IsoDate(clock);
    UErrorCode status = U_ZERO_ERROR;
    // A fixed moment is shown in UTC, so that it reads the same on every machine; the clock's
    // in the local time zone.
    UDateFormat *formatter =
        icu.open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), clock.fixed ? u"UTC" : nullptr, clock.fixed ? -1 : 0,
                  reinterpret_cast<const UChar *>(pattern.data()), static_cast<int32_t>(pattern.size()), &status);
    if (U_FAILURE(status)) return IsoDate(clock);
    const UDate when = clock.fixed ? static_cast<UDate>(clock.seconds) * 1000.0 : icu.now();
    UChar text[256];
    const int32_t length = icu.format(formatter, when, text, 256, nullptr, &status);
    icu.close(formatter);
    if (U_FAILURE(status) || length <= 0 || length > 256) return IsoDate(clock);
    // Narrow and no-break spaces (before "PM" in many locales) become plain spaces, as the
    // text is searched and drawn.
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == 0x202F || text[i] == 0x00A0) text[i] = u' ';
    char utf8[1024];
    int32_t written = 0;
    UErrorCode convert = U_ZERO_ERROR;
    icu.toUtf8(utf8, sizeof utf8, &written, text, length, &convert);
    if (U_FAILURE(convert) || written <= 0 || written > static_cast<int32_t>(sizeof utf8)) return IsoDate(clock);
    return std::string(utf8, static_cast<size_t>(written));
}

bool HostParseDate(const char *text, HostClock *clock) {
    if (text == nullptr) return false;
    unsigned year = 0, month = 0, day = 0;
    char end = 0;
    if (std::sscanf(text, "%4u-%2u-%2u%c", &year, &month, &day, &end) != 3) return false;
    if (std::string(text).size() != 10 || year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    // Days from 1970-01-01 of the civil date (proleptic Gregorian).
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (static_cast<int64_t>(month) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + static_cast<int64_t>(day) - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t days = era * 146097 + doe - 719468;
    clock->fixed = true;
    clock->seconds = days * 86400;
    return true;
}

bool HostParseEpoch(const char *text, HostClock *clock) {
    if (text == nullptr || *text == 0) return false;
    int64_t value = 0;
    for (const char *p = text; *p != 0; ++p) {
        if (*p < '0' || *p > '9') return false;
        if (value > (INT64_MAX - 9) / 10 / 1000) return false; // ICU takes milliseconds in a double
        value = value * 10 + (*p - '0');
    }
    clock->fixed = true;
    clock->seconds = value;
    return true;
}
