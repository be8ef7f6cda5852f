// Colour translation: drawing colours of the shape properties to host colours, through the
// colour scheme that applies to the current page.
#include "filter/filter_proc.h"
#include "paint/paint.h"
#include "presentation/presentation.h"

namespace {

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
    MasterIndex master;
    if (COLOR_UseMasterSlideColorScheme(proc) != 0 &&
        PARSEUTIL_MasterIndexOf(PARSEUTIL_CurrentMaster(proc), &master))
        scheme = st.paint.masterColorSchemes[master];
    return scheme[index] & kColourRgb;
}

} // namespace

uint32_t COLOR_UseMasterSlideColorScheme(FilterProc *proc) {
    return proc->state.presentation.noSlides != 0 ? 1 : CurrentSlideFlags(proc) & kSlideFollowsMasterScheme;
}

uint32_t COLOR_EscherColorTranslate(uint32_t colour, uint32_t /*ownerFlag*/, FilterProc *proc) {
    const uint32_t flags = colour >> kColourKindShift;
    if (flags == 0 || flags == 0xFE || flags == 0xFF) return colour & kColourRgb;
    const uint32_t index = flags == kColourKindSchemeIndex ? (colour & kColourSchemeIndexMask) : flags;
    return SchemeColour(index, proc);
}
