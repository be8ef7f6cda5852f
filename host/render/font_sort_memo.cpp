// One fontconfig match and one sort for every size of a font description (font_sort_memo.h).
//
// fontconfig compares a font with a pattern on the elements both hold, so an element of the
// pattern that no font in the sets holds cannot change the order or the best font. The size
// elements are left out of the memo's key only when that is so for each of them; the key keeps
// everything else (families, language, weight, slant, width, spacing... and how strongly each
// value binds), and an answer is shared only between patterns equal on all of it, over the same
// fonts, with the same trim and charset request.
#include "host/render/font_sort_memo.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The elements that say how large the text is drawn. None of them is held by a scalable font.
constexpr const char *kSizeElements[] = {FC_SIZE, FC_PIXEL_SIZE, FC_DPI, FC_SCALE, FC_MATRIX};

// The memo is emptied when it holds this many answers: a deck naming thousands of font
// families costs their sorts, not their memory.
constexpr size_t kMostAnswers = 2048;

// A pattern without its size elements, and how strongly each of its values binds (fontconfig
// weighs a weak value less than a strong one; patterns that compare equal may differ in it).
struct Key {
    FcPattern *pattern = nullptr;
    std::string bindings;
    FcChar32 hash = 0;

    bool Same(const Key &other) const {
        return hash == other.hash && bindings == other.bindings &&
               FcPatternEqual(pattern, other.pattern);
    }
};

struct SortAnswer {
    Key key;
    FcBool trim = FcFalse;
    bool charsetAsked = false;
    FcFontSet *fonts = nullptr;
    FcCharSet *charset = nullptr;
    FcResult result = FcResultNoMatch;
};

struct MatchAnswer {
    Key key;
    FcPattern *best = nullptr; // one of the fonts, referenced; null when nothing matched
    FcResult result = FcResultNoMatch;
};

std::string BindingsOf(const FcPattern *pattern) {
    std::string bindings;
    FcPatternIter it;
    FcPatternIterStart(pattern, &it);
    if (!FcPatternIterIsValid(pattern, &it)) return bindings;
    do {
        bindings += FcPatternIterGetObject(pattern, &it);
        bindings += '=';
        const int count = FcPatternIterValueCount(pattern, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingWeak;
            if (FcPatternIterGetValue(pattern, &it, i, &value, &binding) != FcResultMatch) break;
            bindings += static_cast<char>('0' + static_cast<int>(binding));
        }
        bindings += ';';
    } while (FcPatternIterNext(pattern, &it));
    return bindings;
}

struct Memo {
    std::mutex lock;
    // The fonts the memo's answers were made over. Pango hands each call a new set of the same
    // fonts, so the sets are known by the fonts they hold (the answers hold a reference to the
    // fonts they name; the fonts themselves belong to fontconfig's configuration).
    FcConfig *config = nullptr;
    std::vector<FcPattern *> fonts;
    std::vector<int> counts;
    // The size elements none of the fonts has; empty: the memo answers nothing.
    std::vector<const char *> dropped;
    // Each font by its file and face, to know the font a match prepared; null for a file and
    // face that name more than one font.
    std::map<std::pair<std::string, int>, FcPattern *> byFile;
    std::unordered_map<FcChar32, std::vector<SortAnswer>> sorts;
    std::unordered_map<FcChar32, std::vector<MatchAnswer>> matches;
    size_t stored = 0;

    void Clear() {
        for (auto &[hash, list] : sorts)
            for (SortAnswer &a : list) {
                FcPatternDestroy(a.key.pattern);
                FcFontSetDestroy(a.fonts);
                if (a.charset != nullptr) FcCharSetDestroy(a.charset);
            }
        for (auto &[hash, list] : matches)
            for (MatchAnswer &a : list) {
                FcPatternDestroy(a.key.pattern);
                if (a.best != nullptr) FcPatternDestroy(a.best);
            }
        sorts.clear();
        matches.clear();
        stored = 0;
    }

    // Room for one answer more.
    void MakeRoom() {
        if (stored >= kMostAnswers) Clear();
        ++stored;
    }

    bool Same(FcConfig *c, FcFontSet **s, int n) const {
        if (c != config || static_cast<int>(counts.size()) != n) return false;
        size_t at = 0;
        for (int i = 0; i < n; ++i) {
            const int count = s[i] != nullptr ? s[i]->nfont : 0;
            if (count != counts[i]) return false;
            for (int f = 0; f < count; ++f)
                if (fonts[at++] != s[i]->fonts[f]) return false;
        }
        return true;
    }

    // Keeps the memo's answers when they were made over these fonts; otherwise starts again.
    void Over(FcConfig *c, FcFontSet **s, int n) {
        if (Same(c, s, n)) return;
        Clear();
        config = c;
        fonts.clear();
        counts.clear();
        for (int i = 0; i < n; ++i) {
            const int count = s[i] != nullptr ? s[i]->nfont : 0;
            counts.push_back(count);
            for (int f = 0; f < count; ++f) fonts.push_back(s[i]->fonts[f]);
        }
        dropped.clear();
        for (const char *element : kSizeElements) {
            bool held = false;
            FcValue value;
            for (size_t f = 0; !held && f < fonts.size(); ++f)
                held = FcPatternGet(fonts[f], element, 0, &value) == FcResultMatch;
            if (!held) dropped.push_back(element);
        }
        byFile.clear();
        for (FcPattern *font : fonts) {
            FcChar8 *file = nullptr;
            int face = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
                continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &face);
            auto [at, added] =
                byFile.emplace(std::make_pair(reinterpret_cast<const char *>(file), face), font);
            if (!added) at->second = nullptr;
        }
    }

    // The key of a pattern; false when the memo cannot answer for it.
    bool KeyOf(FcPattern *pattern, Key *key) const {
        if (dropped.empty()) return false;
        key->pattern = FcPatternDuplicate(pattern);
        if (key->pattern == nullptr) return false;
        for (const char *element : dropped) FcPatternDel(key->pattern, element);
        key->hash = FcPatternHash(key->pattern);
        key->bindings = BindingsOf(key->pattern);
        return true;
    }

    // The font among the memo's fonts that a prepared match was made from, or null.
    FcPattern *FontOf(const FcPattern *prepared) const {
        FcChar8 *file = nullptr;
        int face = 0;
        if (FcPatternGetString(prepared, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            return nullptr;
        FcPatternGetInteger(prepared, FC_INDEX, 0, &face);
        auto at = byFile.find(std::make_pair(reinterpret_cast<const char *>(file), face));
        return at != byFile.end() ? at->second : nullptr;
    }
};

Memo &TheMemo() {
    // Lives as long as the process: fontconfig's own caches do too.
    static Memo *memo = new Memo;
    return *memo;
}

std::atomic<unsigned long> gAnswered{0};
std::atomic<unsigned long> gPassed{0};

// A set the caller owns that holds the same fonts.
FcFontSet *CopyOf(const FcFontSet *fonts) {
    FcFontSet *copy = FcFontSetCreate();
    if (copy == nullptr) return nullptr;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPatternReference(fonts->fonts[i]);
        if (!FcFontSetAdd(copy, fonts->fonts[i])) {
            FcPatternDestroy(fonts->fonts[i]);
            FcFontSetDestroy(copy);
            return nullptr;
        }
    }
    return copy;
}

} // namespace

FcFontSet *MemoFontSetSort(FcFontSetSortFn real, FcConfig *config, FcFontSet **sets, int nsets,
                           FcPattern *pattern, FcBool trim, FcCharSet **charset,
                           FcResult *result) {
    auto pass = [&] {
        ++gPassed;
        return real(config, sets, nsets, pattern, trim, charset, result);
    };
    if (sets == nullptr || nsets <= 0 || pattern == nullptr) return pass();
    Memo &memo = TheMemo();
    std::lock_guard<std::mutex> hold(memo.lock);
    memo.Over(config, sets, nsets);
    Key key;
    if (!memo.KeyOf(pattern, &key)) return pass();
    const bool charsetAsked = charset != nullptr;
    for (const SortAnswer &a : memo.sorts[key.hash])
        if (a.trim == trim && a.charsetAsked == charsetAsked && a.key.Same(key)) {
            FcPatternDestroy(key.pattern);
            FcFontSet *copy = CopyOf(a.fonts);
            if (copy == nullptr) return pass();
            if (charset != nullptr)
                *charset = a.charset != nullptr ? FcCharSetCopy(a.charset) : nullptr;
            if (result != nullptr) *result = a.result;
            ++gAnswered;
            return copy;
        }

    // Sorted once here; the caller gets its own set, the memo keeps the first.
    SortAnswer a;
    a.key = std::move(key);
    a.trim = trim;
    a.charsetAsked = charsetAsked;
    a.fonts = real(config, sets, nsets, pattern, trim, charsetAsked ? &a.charset : nullptr,
                   &a.result);
    ++gPassed;
    FcFontSet *copy = a.fonts != nullptr ? CopyOf(a.fonts) : nullptr;
    if (copy == nullptr) {
        // Nothing sorted, or no memory for a copy: the sort made is the caller's, the memo
        // keeps nothing.
        FcPatternDestroy(a.key.pattern);
        if (charset != nullptr) *charset = a.charset;
        else if (a.charset != nullptr) FcCharSetDestroy(a.charset);
        if (result != nullptr) *result = a.result;
        return a.fonts;
    }
    if (charset != nullptr) *charset = a.charset != nullptr ? FcCharSetCopy(a.charset) : nullptr;
    if (result != nullptr) *result = a.result;
    memo.MakeRoom();
    memo.sorts[a.key.hash].push_back(std::move(a));
    return copy;
}

FcPattern *MemoFontSetMatch(FcFontSetMatchFn real, FcConfig *config, FcFontSet **sets, int nsets,
                            FcPattern *pattern, FcResult *result) {
    auto pass = [&] {
        ++gPassed;
        return real(config, sets, nsets, pattern, result);
    };
    if (sets == nullptr || nsets <= 0 || pattern == nullptr || result == nullptr) return pass();
    Memo &memo = TheMemo();
    std::lock_guard<std::mutex> hold(memo.lock);
    memo.Over(config, sets, nsets);
    Key key;
    if (!memo.KeyOf(pattern, &key)) return pass();
    for (const MatchAnswer &a : memo.matches[key.hash])
        if (a.key.Same(key)) {
            FcPatternDestroy(key.pattern);
            if (a.best == nullptr) {
                *result = a.result;
                ++gAnswered;
                return nullptr;
            }
            // What fontconfig gives for the best font: the font prepared for this pattern.
            FcPattern *prepared = FcFontRenderPrepare(config, pattern, a.best);
            if (prepared == nullptr) return pass();
            *result = FcResultMatch;
            ++gAnswered;
            return prepared;
        }

    FcPattern *prepared = real(config, sets, nsets, pattern, result);
    ++gPassed;
    FcPattern *best = prepared != nullptr ? memo.FontOf(prepared) : nullptr;
    if (prepared != nullptr && best == nullptr) {
        // A font the memo cannot tell from another: asked of fontconfig each time.
        FcPatternDestroy(key.pattern);
        return prepared;
    }
    MatchAnswer a;
    a.key = std::move(key);
    a.result = *result;
    if (best != nullptr) {
        FcPatternReference(best);
        a.best = best;
    }
    memo.MakeRoom();
    memo.matches[a.key.hash].push_back(std::move(a));
    return prepared;
}

FontSortMemoCounts FontSortMemoCountsNow() {
    FontSortMemoCounts counts;
    counts.answered = gAnswered.load();
    counts.passed = gPassed.load();
    return counts;
}
