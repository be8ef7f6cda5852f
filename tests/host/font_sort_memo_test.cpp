// The memo in front of fontconfig's sorts and matches answers as fontconfig does, for every
// size of a pattern, and only where the fonts cannot tell the sizes apart.
#include "host/render/font_sort_memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

FcPattern *Font(const char *family, int weight, int slant, const char *file, double size = -1) {
    FcPattern *p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    FcPatternAddString(p, FC_FILE, reinterpret_cast<const FcChar8 *>(file));
    FcPatternAddInteger(p, FC_INDEX, 0);
    FcPatternAddBool(p, FC_SCALABLE, size < 0);
    if (size >= 0) FcPatternAddDouble(p, FC_SIZE, size);
    return p;
}

// A set that owns a reference to each font given.
FcFontSet *SetOf(const std::vector<FcPattern *> &fonts) {
    FcFontSet *set = FcFontSetCreate();
    for (FcPattern *f : fonts) {
        FcPatternReference(f);
        FcFontSetAdd(set, f);
    }
    return set;
}

// What a text layout asks for: families in order, a weight and slant, a size.
FcPattern *Request(const char *families, int weight, int slant, double size, bool weakFamilies = false) {
    FcPattern *p = FcPatternCreate();
    std::string list = families;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string family = list.substr(at, comma - at);
        if (weakFamilies)
            FcPatternAddWeak(p, FC_FAMILY, FcValue{FcTypeString, {reinterpret_cast<const FcChar8 *>(family.c_str())}},
                             FcTrue);
        else FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
        at = comma + 1;
    }
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    FcPatternAddDouble(p, FC_SIZE, size);
    FcPatternAddDouble(p, FC_PIXEL_SIZE, size * 4 / 3);
    FcPatternAddDouble(p, FC_DPI, 96);
    return p;
}

std::vector<FcPattern *> Order(FcFontSet *set) {
    std::vector<FcPattern *> order;
    if (set != nullptr) order.assign(set->fonts, set->fonts + set->nfont);
    return order;
}

struct Fonts {
    std::vector<FcPattern *> fonts;
    explicit Fonts(bool withBitmap) {
        fonts = {Font("Alpha", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "/f/alpha.ttf"),
                 Font("Alpha", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "/f/alpha-bold.ttf"),
                 Font("Alpha", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC, "/f/alpha-italic.ttf"),
                 Font("Beta", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "/f/beta.ttf"),
                 Font("Beta", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "/f/beta-bold.ttf"),
                 Font("Gamma", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, "/f/gamma.ttf")};
        if (withBitmap) {
            fonts.push_back(Font("Beta", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "/f/beta-12.pcf", 12));
            fonts.push_back(Font("Beta", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, "/f/beta-30.pcf", 30));
        }
    }
    ~Fonts() {
        for (FcPattern *f : fonts) FcPatternDestroy(f);
    }
};

struct Case {
    const char *families;
    int weight, slant;
    bool weak;
};
constexpr Case kCases[] = {
    {"Beta,Alpha", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, false},
    {"Alpha", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC, false},
    {"Missing,Gamma", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN, false},
    {"Missing", FC_WEIGHT_BOLD, FC_SLANT_ITALIC, false},
    {"Beta,Alpha", FC_WEIGHT_BOLD, FC_SLANT_ROMAN, true}, // the same families, bound weakly
};
constexpr double kSizes[] = {8, 12, 18.5, 30, 144};

// Every case in every size: the memo's sort and match are fontconfig's own; with scalable fonts
// only, one sort and one match of each case serve all its sizes, and a pattern bound weakly is
// not answered from the same families bound strongly.
TEST(FontSortMemo, AnswersAsFontconfigForEverySize) {
    ASSERT_TRUE(FcInit());
    for (bool withBitmap : {false, true}) {
        SCOPED_TRACE(withBitmap ? "with fonts of a size of their own" : "scalable fonts only");
        Fonts fonts(withBitmap);
        const FontSortMemoCounts before = FontSortMemoCountsNow();
        for (const Case &c : kCases) {
            for (double size : kSizes) {
                SCOPED_TRACE(std::string(c.families) + " at " + std::to_string(size) +
                             (c.weak ? " (weak)" : ""));
                // A new set of the same fonts for each call, as Pango hands them.
                FcFontSet *set = SetOf(fonts.fonts);
                FcPattern *request = Request(c.families, c.weight, c.slant, size, c.weak);
                FcResult theirs = FcResultNoMatch, ours = FcResultNoMatch;

                FcFontSet *expected = FcFontSetSort(nullptr, &set, 1, request, FcFalse, nullptr, &theirs);
                FcFontSet *got = MemoFontSetSort(FcFontSetSort, nullptr, &set, 1, request, FcFalse, nullptr, &ours);
                EXPECT_EQ(Order(got), Order(expected));
                EXPECT_EQ(ours, theirs);
                FcCharSet *charset = nullptr;
                FcFontSet *trimmed = MemoFontSetSort(FcFontSetSort, nullptr, &set, 1, request, FcTrue, &charset, &ours);
                FcFontSet *trimmedExpected = FcFontSetSort(nullptr, &set, 1, request, FcTrue, nullptr, &theirs);
                EXPECT_EQ(Order(trimmed), Order(trimmedExpected));

                FcPattern *bestExpected = FcFontSetMatch(nullptr, &set, 1, request, &theirs);
                FcPattern *best = MemoFontSetMatch(FcFontSetMatch, nullptr, &set, 1, request, &ours);
                ASSERT_EQ(best != nullptr, bestExpected != nullptr);
                if (best != nullptr) {
                    EXPECT_TRUE(FcPatternEqual(best, bestExpected));
                }
                EXPECT_EQ(ours, theirs);

                for (FcFontSet *s : {expected, got, trimmed, trimmedExpected}) {
                    if (s != nullptr) FcFontSetDestroy(s);
                }
                if (charset != nullptr) FcCharSetDestroy(charset);
                if (best != nullptr) FcPatternDestroy(best);
                if (bestExpected != nullptr) FcPatternDestroy(bestExpected);
                FcPatternDestroy(request);
                FcFontSetDestroy(set);
            }
        }
        const FontSortMemoCounts after = FontSortMemoCountsNow();
        const unsigned long calls = 3 * std::size(kCases) * std::size(kSizes);
        const unsigned long answered = after.answered - before.answered;
        EXPECT_EQ(answered + after.passed - before.passed, calls);
        // Three kinds of call a case (sort, trimmed sort, match), asked of fontconfig once each.
        if (withBitmap) EXPECT_EQ(answered, 0u);
        else EXPECT_EQ(answered, calls - 3 * std::size(kCases));
    }
}

} // namespace
