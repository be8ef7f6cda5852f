// The numbers of automatically numbered paragraphs, written in their scheme: Latin letters,
// Roman and Arabic numerals, CJK numerals, circled, full-width, Thai, Hindi, Arabic and Hebrew
// forms, with the signs the scheme puts around them.
#include <cstdint>
#include <string>

#include "host/render/render.h"

namespace {

// TextBulletNumber picks a core and its signs by scheme, and the helpers before it write the core
// as UTF-8. There are three ways to form one: digits moved to another script, a letter repeated
// for each round of its alphabet, and numerals put together from parts. A helper that cannot
// express a number falls back to Arabic digits, so the result is never empty. This function
// appends one code point of up to three bytes, enough for the values used here, which all lie
// below 0x10000.
void Utf8(std::string &out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Digits of n in the script whose zero is `zero`.
std::string Digits(uint32_t n, uint32_t zero) {
    // The decimal digits are moved one by one, which works because a script's ten digits follow
    // each other in Unicode. With zero at 0x0E50, 12 becomes 0x0E51 0x0E52.
    const std::string plain = std::to_string(n);
    std::string out;
    for (char c : plain) Utf8(out, zero + static_cast<uint32_t>(c - '0'));
    return out;
}

// 1 a, 26 z, 27 aa, 28 bb, ...: the letter repeated once more for each round of the alphabet.
std::string Letters(uint32_t n, char first) {
    // Zero has no letter, and n - 1 below would wrap round to a huge value.
    if (n == 0) return "0";
    // For 28, the round is 27 / 26 + 1 = 2 and the letter is 27 % 26 = 1, which gives bb.
    const uint32_t round = (n - 1) / 26 + 1;
    // The length grows with the number, so it is capped at 64 letters: 1664 is the last number in
    // letters, and 1665 is written in digits.
    if (round > 64) return std::to_string(n);
    return std::string(round, static_cast<char>(first + (n - 1) % 26));
}

// Takes the largest part that still fits until nothing is left. 1994 gives m, cm, xc and iv, hence
// mcmxciv. Zero has no Roman form, and from 4000 on digits are used.
std::string Roman(uint32_t n, bool upper) {
    if (n == 0 || n >= 4000) return std::to_string(n);
    // The order must stay descending, with the subtractive pairs between the plain values. If 5
    // came before 9, for instance, 9 would be written viiii.
    static constexpr struct {
        uint32_t value;
        const char *text;
    } kParts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                  {40, "xl"}, {10, "x"}, {9, "ix"}, {5, "v"}, {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto &p : kParts)
        while (n >= p.value) {
            out += p.text;
            n -= p.value;
        }
    // The parts are all lower-case ASCII letters, so a fixed shift makes capitals of them.
    if (upper)
        for (char &c : out) c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Chinese, Japanese and Korean numerals below 100 000 (ten thousand is 万, or 萬 in the
// traditional forms); larger numbers in Arabic digits.
std::string Cjk(uint32_t n, bool traditional) {
    static constexpr uint32_t kDigit[10] = {0x3007, 0x4E00, 0x4E8C, 0x4E09, 0x56DB,
                                            0x4E94, 0x516D, 0x4E03, 0x516B, 0x4E5D};
    static constexpr uint32_t kUnit[4] = {0, 0x5341, 0x767E, 0x5343}; // ten, hundred, thousand
    const uint32_t tenThousand = traditional ? 0x842C : 0x4E07;
    // Zero is handled apart, because the loop below writes a zero only between other digits and
    // would return nothing.
    if (n == 0) {
        std::string out;
        Utf8(out, kDigit[0]);
        return out;
    }
    if (n >= 100000) return std::to_string(n);
    std::string out;
    // Since n is below 100 000, high is a single digit and can index the table directly.
    const uint32_t high = n / 10000, low = n % 10000;
    if (high != 0) {
        Utf8(out, kDigit[high]);
        Utf8(out, tenThousand);
    }
    bool zero = false;
    // Goes from thousands down to ones, writing each digit followed by its unit. The ones have no
    // unit, so the first entry of kUnit is not used.
    for (int place = 3; place >= 0; --place) {
        uint32_t div = 1;
        for (int k = 0; k < place; ++k) div *= 10;
        const uint32_t d = (low / div) % 10;
        if (d == 0) {
            // A zero is only noted here and written when a later digit follows. A run of zeros
            // therefore gives one sign, as in 10005, while leading zeros and those at the end, as
            // in 100, give none.
            zero = !out.empty();
            continue;
        }
        if (zero) Utf8(out, kDigit[0]);
        zero = false;
        // Ten to nineteen are written without the leading one.
        if (!(place == 1 && d == 1 && out.empty())) Utf8(out, kDigit[d]);
        if (place > 0) Utf8(out, kUnit[place]);
    }
    return out;
}

// Unicode has these signs only up to 20, and the black ones lie in two separate ranges, 1 to 10
// and 11 to 20. Zero and numbers above 20 come back as plain digits without a circle.
std::string Circled(uint32_t n, bool black) {
    std::string out;
    if (!black && n >= 1 && n <= 20) Utf8(out, 0x2460 + n - 1);
    else if (black && n >= 1 && n <= 10) Utf8(out, 0x2776 + n - 1);
    else if (black && n >= 11 && n <= 20) Utf8(out, 0x24EB + n - 11);
    else return std::to_string(n);
    return out;
}

// A letter of an alphabet given as its letters' code points, repeated for later rounds.
std::string AlphabetLetter(uint32_t n, const char16_t *letters, uint32_t count) {
    // Zero is caught first, as in Letters, because n - 1 would wrap.
    if (n == 0) return "0";
    const uint32_t round = (n - 1) / count + 1;
    // The same cap of 64 repeats as for Latin letters. With 22 letters it is reached after 1408.
    if (round > 64) return std::to_string(n);
    std::string out;
    for (uint32_t k = 0; k < round; ++k) Utf8(out, letters[(n - 1) % count]);
    return out;
}

// The letters used are not consecutive code points, 0x0E02 being followed by 0x0E04, so they are
// listed and not computed from the first. Their order in the table is the counting order.
constexpr char16_t kThaiLetters[] = {0x0E01, 0x0E02, 0x0E04, 0x0E07, 0x0E08, 0x0E09, 0x0E0A, 0x0E0B,
                                     0x0E0C, 0x0E0D, 0x0E0E, 0x0E0F, 0x0E10, 0x0E11, 0x0E12, 0x0E13,
                                     0x0E14, 0x0E15, 0x0E16, 0x0E17, 0x0E18, 0x0E19, 0x0E1A, 0x0E1B,
                                     0x0E1C, 0x0E1D, 0x0E1E, 0x0E1F, 0x0E20, 0x0E21, 0x0E22, 0x0E23,
                                     0x0E25, 0x0E27, 0x0E28, 0x0E29, 0x0E2A, 0x0E2B, 0x0E2C, 0x0E2D,
                                     0x0E2E};
constexpr char16_t kHindiVowels[] = {0x0905, 0x0906, 0x0907, 0x0908, 0x0909, 0x090A,
                                     0x090B, 0x090F, 0x0910, 0x0913, 0x0914};
constexpr char16_t kHindiConsonants[] = {
    0x0915, 0x0916, 0x0917, 0x0918, 0x0919, 0x091A, 0x091B, 0x091C, 0x091D, 0x091E, 0x091F,
    0x0920, 0x0921, 0x0922, 0x0923, 0x0924, 0x0925, 0x0926, 0x0927, 0x0928, 0x092A, 0x092B,
    0x092C, 0x092D, 0x092E, 0x092F, 0x0930, 0x0932, 0x0935, 0x0936, 0x0937, 0x0938, 0x0939};
// The Arabic letters in their order as numerals (abjad).
constexpr char16_t kArabicLetters[] = {0x0623, 0x0628, 0x062C, 0x062F, 0x0647, 0x0648, 0x0632,
                                       0x062D, 0x0637, 0x064A, 0x0643, 0x0644, 0x0645, 0x0646,
                                       0x0633, 0x0639, 0x0641, 0x0635, 0x0642, 0x0631, 0x0634,
                                       0x062A, 0x062B, 0x062E, 0x0630, 0x0636, 0x0638, 0x063A};
// The final forms of letters, such as 0x05DA, are left out, so there are 22 letters and 23 starts
// the second round with the first letter doubled.
constexpr char16_t kHebrewLetters[] = {0x05D0, 0x05D1, 0x05D2, 0x05D3, 0x05D4, 0x05D5, 0x05D6,
                                       0x05D7, 0x05D8, 0x05D9, 0x05DB, 0x05DC, 0x05DE, 0x05E0,
                                       0x05E1, 0x05E2, 0x05E4, 0x05E6, 0x05E7, 0x05E8, 0x05E9,
                                       0x05EA};

// Takes the length from the array's type, so a table can be extended without changing a count
// elsewhere. A plain pointer does not compile here.
template <size_t N> constexpr uint32_t Count(const char16_t (&)[N]) { return static_cast<uint32_t>(N); }

std::string Around(const std::string &core, const char *before, const char *after) {
    return before + core + after;
}

} // namespace

// The signs are added whatever form the core takes, so a Roman 4000 in parentheses is written
// (4000). The scheme alone decides the form, and n is used as given, zero included.
std::string TextBulletNumber(uint32_t scheme, uint32_t n) {
    const char *kFullStop = "\xE3\x80\x82";  // the ideographic full stop
    const char *kWidePeriod = "\xEF\xBC\x8E"; // the full-width full stop
    switch (scheme) {
    case DZ_NUMBER_ALPHA_LC_PERIOD: return Letters(n, 'a') + ".";
    case DZ_NUMBER_ALPHA_UC_PERIOD: return Letters(n, 'A') + ".";
    case DZ_NUMBER_ARABIC_PAREN_RIGHT: return std::to_string(n) + ")";
    case DZ_NUMBER_ARABIC_PERIOD: return std::to_string(n) + ".";
    case DZ_NUMBER_ROMAN_LC_PAREN_BOTH: return Around(Roman(n, false), "(", ")");
    case DZ_NUMBER_ROMAN_LC_PAREN_RIGHT: return Roman(n, false) + ")";
    case DZ_NUMBER_ROMAN_LC_PERIOD: return Roman(n, false) + ".";
    case DZ_NUMBER_ROMAN_UC_PERIOD: return Roman(n, true) + ".";
    case DZ_NUMBER_ALPHA_LC_PAREN_BOTH: return Around(Letters(n, 'a'), "(", ")");
    case DZ_NUMBER_ALPHA_LC_PAREN_RIGHT: return Letters(n, 'a') + ")";
    case DZ_NUMBER_ALPHA_UC_PAREN_BOTH: return Around(Letters(n, 'A'), "(", ")");
    case DZ_NUMBER_ALPHA_UC_PAREN_RIGHT: return Letters(n, 'A') + ")";
    case DZ_NUMBER_ARABIC_PAREN_BOTH: return Around(std::to_string(n), "(", ")");
    case DZ_NUMBER_ARABIC_PLAIN: return std::to_string(n);
    case DZ_NUMBER_ROMAN_UC_PAREN_BOTH: return Around(Roman(n, true), "(", ")");
    case DZ_NUMBER_ROMAN_UC_PAREN_RIGHT: return Roman(n, true) + ")";
    case DZ_NUMBER_CHS_PLAIN:
    case DZ_NUMBER_JPN_KOR_PLAIN: return Cjk(n, false);
    case DZ_NUMBER_CHS_PERIOD:
    case DZ_NUMBER_JPN_KOR_PERIOD: return Cjk(n, false) + kWidePeriod;
    case DZ_NUMBER_JPN_CHS_DB_PERIOD: return Cjk(n, false) + kFullStop;
    case DZ_NUMBER_CHT_PLAIN: return Cjk(n, true);
    case DZ_NUMBER_CHT_PERIOD: return Cjk(n, true) + kWidePeriod;
    // Both white circle schemes share one form, and no sign is added even where the number falls
    // back to digits.
    case DZ_NUMBER_CIRCLE_PLAIN:
    case DZ_NUMBER_CIRCLE_WHITE_PLAIN: return Circled(n, false);
    case DZ_NUMBER_CIRCLE_BLACK_PLAIN: return Circled(n, true);
    case DZ_NUMBER_ARABIC1_MINUS: return AlphabetLetter(n, kArabicLetters, Count(kArabicLetters)) + "-";
    case DZ_NUMBER_ARABIC2_MINUS: return Digits(n, 0x0660) + "-";
    case DZ_NUMBER_HEBREW2_MINUS: return AlphabetLetter(n, kHebrewLetters, Count(kHebrewLetters)) + "-";
    case DZ_NUMBER_ARABIC_DB_PLAIN: return Digits(n, 0xFF10);
    case DZ_NUMBER_ARABIC_DB_PERIOD: return Digits(n, 0xFF10) + kWidePeriod;
    case DZ_NUMBER_THAI_ALPHA_PERIOD: return AlphabetLetter(n, kThaiLetters, Count(kThaiLetters)) + ".";
    case DZ_NUMBER_THAI_ALPHA_PAREN_RIGHT: return AlphabetLetter(n, kThaiLetters, Count(kThaiLetters)) + ")";
    case DZ_NUMBER_THAI_ALPHA_PAREN_BOTH:
        return Around(AlphabetLetter(n, kThaiLetters, Count(kThaiLetters)), "(", ")");
    case DZ_NUMBER_THAI_NUM_PERIOD: return Digits(n, 0x0E50) + ".";
    case DZ_NUMBER_THAI_NUM_PAREN_RIGHT: return Digits(n, 0x0E50) + ")";
    case DZ_NUMBER_THAI_NUM_PAREN_BOTH: return Around(Digits(n, 0x0E50), "(", ")");
    case DZ_NUMBER_HINDI_ALPHA_PERIOD: return AlphabetLetter(n, kHindiVowels, Count(kHindiVowels)) + ".";
    case DZ_NUMBER_HINDI_NUM_PERIOD: return Digits(n, 0x0966) + ".";
    case DZ_NUMBER_HINDI_NUM_PAREN_RIGHT: return Digits(n, 0x0966) + ")";
    case DZ_NUMBER_HINDI_ALPHA1_PERIOD:
        return AlphabetLetter(n, kHindiConsonants, Count(kHindiConsonants)) + ".";
    // A scheme that is not listed still numbers its paragraphs, in digits with a period.
    default: return std::to_string(n) + ".";
    }
}
