// Functions of the system's libraries that ppt97-render answers in their place. The program
// exports them, so the loader binds the libraries' calls here; each ends in the library's own.
#include <dlfcn.h>
#include <zlib.h>

#include "host/render/font_sort_memo.h"

extern "C" {

// Pango's fontconfig sorts, one for every size of a font description (font_sort_memo.h).
FcFontSet *FcFontSetSort(FcConfig *config, FcFontSet **sets, int nsets, FcPattern *pattern,
                         FcBool trim, FcCharSet **charset, FcResult *result) {
    static const auto real =
        reinterpret_cast<FcFontSetSortFn>(dlsym(RTLD_NEXT, "FcFontSetSort"));
    if (real == nullptr) {
        if (charset != nullptr) *charset = nullptr;
        if (result != nullptr) *result = FcResultNoMatch;
        return nullptr;
    }
    return MemoFontSetSort(real, config, sets, nsets, pattern, trim, charset, result);
}

// And the matches Pango makes before it needs a sort (font_sort_memo.h).
FcPattern *FcFontSetMatch(FcConfig *config, FcFontSet **sets, int nsets, FcPattern *pattern,
                          FcResult *result) {
    static const auto real =
        reinterpret_cast<FcFontSetMatchFn>(dlsym(RTLD_NEXT, "FcFontSetMatch"));
    if (real == nullptr) {
        if (result != nullptr) *result = FcResultNoMatch;
        return nullptr;
    }
    return MemoFontSetMatch(real, config, sets, nsets, pattern, result);
}

// Cairo deflates the streams of a PDF at zlib's default level, a fifth of the time of a page;
// the fastest level makes the same pages (deflate is lossless) about a hundredth larger in a
// tenth less time. A caller that names a level keeps it.
int deflateInit_(z_streamp stream, int level, const char *version, int streamSize) {
    if (level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
    return deflateInit2_(stream, level, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY, version,
                         streamSize);
}

} // extern "C"
