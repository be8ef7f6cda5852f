// Pango asks fontconfig to match and to sort every installed font against each font
// description it meets, and a font description carries its size: a deck's text in forty sizes
// of one family matches and sorts the same few hundred fonts forty times, a quarter of the time
// of a PDF page. When no installed font has a size of its own (every font is scalable, as on
// any system without bitmap fonts), neither the order nor the best font depends on the size
// asked for, and one match and one sort serve every size.
//
// ppt97-render puts these in the place of fontconfig's FcFontSetSort and FcFontSetMatch (the
// program exports functions of those names, which the loader binds Pango's calls to).
#pragma once

#include <fontconfig/fontconfig.h>

using FcFontSetSortFn = FcFontSet *(*)(FcConfig *, FcFontSet **, int, FcPattern *, FcBool,
                                       FcCharSet **, FcResult *);
using FcFontSetMatchFn = FcPattern *(*)(FcConfig *, FcFontSet **, int, FcPattern *, FcResult *);

// FcFontSetSort through a memo of its results keyed by the pattern without its sizes, when the
// sets hold no font with a size; otherwise, and for whatever the memo cannot keep, `real`.
FcFontSet *MemoFontSetSort(FcFontSetSortFn real, FcConfig *config, FcFontSet **sets, int nsets,
                           FcPattern *pattern, FcBool trim, FcCharSet **charset,
                           FcResult *result);

// FcFontSetMatch the same way: the memo keeps the best font for the pattern without its sizes
// and prepares it for each pattern, as fontconfig prepares the font it finds.
FcPattern *MemoFontSetMatch(FcFontSetMatchFn real, FcConfig *config, FcFontSet **sets, int nsets,
                            FcPattern *pattern, FcResult *result);

// How many calls the memo answered and how many it passed to fontconfig (for tests).
struct FontSortMemoCounts {
    unsigned long answered = 0;
    unsigned long passed = 0;
};
FontSortMemoCounts FontSortMemoCountsNow();
