// Colour translation: drawing colours of the shape properties to host colours, through the
// colour scheme that applies to the current page.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "presentation/presentation.h"

namespace {

// With no slide table entry the flags are 0, so the page counts as following nothing of its
// master.
uint32_t CurrentSlideFlags(FilterProc *proc) {
    const SlideTableEntry *entry = SLIDEUTIL_Entry(proc->state.save.currentSlideIndex, proc);
    return entry != nullptr ? entry->slideFlags : 0;
}

// The scheme entry of an index: the current master's scheme when the page follows it, else the
// page's own. An index beyond the eight entries gives black.
uint32_t SchemeColour(uint32_t index, FilterProc *proc) {
    FilterState &st = proc->state;
    if (index >= kSchemeColours) return 0;
    const uint32_t *scheme = st.save.slideColorScheme;
    uint32_t master;
    // The page's own scheme stays in use when the master cannot be found or has no entry in the
    // scheme list.
    if (COLOR_UseMasterSlideColorScheme(proc) != 0 && PARSEUTIL_CurrentMasterIndex(&master, proc)) {
        const uint32_t *masterScheme = COLOR_MasterScheme(master, proc);
        if (masterScheme != nullptr) scheme = masterScheme;
    }
    return scheme[index] & kColourRgb;
}

} // namespace

// The result is 1 or the flag bit itself, so compare it with zero, not with 1.
uint32_t COLOR_UseMasterObjectsOnSlide(FilterProc *proc) {
    return proc->state.presentation.noSlides != 0 ? 1 : CurrentSlideFlags(proc) & kSlideFollowsMasterObjects;
}

uint32_t COLOR_UseMasterSlideBackgroundObject(FilterProc *proc) {
    return proc->state.presentation.noSlides != 0 ? 1 : CurrentSlideFlags(proc) & kSlideFollowsMasterBackground;
}

uint32_t COLOR_UseMasterSlideColorScheme(FilterProc *proc) {
    return proc->state.presentation.noSlides != 0 ? 1 : CurrentSlideFlags(proc) & kSlideFollowsMasterScheme;
}

uint32_t COLOR_EscherColorTranslate(uint32_t colour, uint32_t /*ownerFlag*/, FilterProc *proc) {
    const uint32_t flags = colour >> kColourKindShift;
    // For example, 0x08000004 gives scheme entry 4 and 0x05123456 entry 5, while 0x00123456 is
    // returned unchanged.
    if (flags == 0 || flags == 0xFE || flags == 0xFF) return colour & kColourRgb;
    // Any other kind names an entry beyond the scheme, which gives black.
    const uint32_t index = flags == kColourKindSchemeIndex ? (colour & kColourSchemeIndexMask) : flags;
    return SchemeColour(index, proc);
}

uint32_t COLOR_PowerPointColorTranslate(uint32_t colour, uint32_t /*ownerFlag*/, FilterProc *proc) {
    const uint32_t indexByte = colour >> kColourKindShift;
    // Unlike the shape colours above, a high byte of 0 names scheme entry 0 here: 0x00123456 gives
    // entry 0, not the colour 0x123456.
    if (indexByte > kTextColourSchemeIndex) return colour & kColourRgb;
    uint32_t index = indexByte;
    if (indexByte == kTextColourSchemeIndex) {
        index = colour & kColourSchemeIndexMask;
        // Replaced before SchemeColour sees it, which would take 77 as beyond the scheme and give
        // black.
        if (index == kTextColourIndexOne) index = 1;
    }
    return SchemeColour(index, proc);
}

uint32_t COLOR_ColorShade(uint32_t colour, int32_t factor) {
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const int32_t c = static_cast<int32_t>((colour >> shift) & 0xFF);
        int32_t v;
        // The two special factors squeeze a channel into the upper range: -205 maps 0 to 50 and
        // 255 to 255, -150 maps 0 to 105. Any other negative factor ends at 0 through the clamp.
        if (factor == -205) v = c * 205 / 255 + 50;
        else if (factor == -150) v = c * 150 / 255 + 105;
        else v = static_cast<int32_t>(static_cast<int64_t>(c) * factor / 255);
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        result |= static_cast<uint32_t>(v) << shift;
    }
    return result;
}

uint32_t COLOR_GetSingleColorGradientColor(uint32_t colour, uint32_t derivedColour) {
    const uint32_t amount = (derivedColour >> 16) & 0xFF;
    const bool darker = (derivedColour & kDerivedDarker) != 0;
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF;
        // With c 100 and amount 128 the scaled term is 50: darker gives 50, lighter 50 - 128 + 255
        // = 177. The unsigned subtraction may wrap, but adding 255 brings it back into 0 to 255.
        // Amount 255 keeps the colour; amount 0 gives black or white.
        const uint32_t v = darker ? c * amount / 255 : c * amount / 255 - amount + 255;
        result |= (v & 0xFF) << shift;
    }
    return result;
}

void BRUSHUTIL_SetColors(DrawObject *object, FilterProc *proc) {
    const uint32_t owner = object->ownerId >> 31;
    const uint32_t fore = COLOR_EscherColorTranslate(object->fillColor, owner, proc);
    // A derived back colour starts from the translated foreground, so fore must be computed first.
    const uint32_t back = object->fillBackIsSystemColor != 0
                              ? COLOR_GetSingleColorGradientColor(fore, object->fillBackColor)
                              : COLOR_EscherColorTranslate(object->fillBackColor, owner, proc);
    SoVectorSettingWord(DZ_VS_FOREGROUND_COLOUR, fore, proc);
    SoVectorSettingWord(DZ_VS_BACKGROUND_COLOUR, back, proc);
}
