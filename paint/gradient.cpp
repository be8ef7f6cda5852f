// Gradient brushes: the shaded fills of shapes, as a gradient descriptor the host builds a
// brush from, between the foreground and background colours.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "shapes/shapes.h"

namespace {

// gradientKind of the shaded fills drawn radially.
constexpr uint32_t kShadeFromShape = 2;
constexpr uint32_t kShadeFromCentre = 4;

// The direction a gradient without an angle runs in.
constexpr int32_t kDefaultAngle = 270;

struct PresetGradient {
    uint32_t preset;
    uint8_t fore[3];
    uint8_t back[3];
};

// The built-in two-colour gradients (red, green, blue).
constexpr PresetGradient kPresets[] = {
    {136, {0, 0, 130}, {255, 20, 0}},       {137, {0, 0, 0}, {254, 190, 0}},
    {138, {0, 0, 130}, {255, 129, 0}},      {139, {94, 158, 255}, {255, 134, 249}},
    {140, {219, 234, 244}, {85, 39, 29}},   {141, {251, 159, 202}, {247, 175, 73}},
    {142, {3, 212, 168}, {0, 92, 191}},     {143, {203, 204, 255}, {153, 204, 255}},
    {144, {255, 241, 0}, {77, 7, 7}},       {145, {132, 136, 196}, {150, 171, 148}},
    {146, {220, 234, 206}, {21, 107, 19}},  {147, {50, 153, 254}, {0, 102, 153}},
    {148, {251, 233, 199}, {253, 230, 241}}, {149, {254, 238, 209}, {209, 195, 159}},
    {150, {213, 176, 155}, {102, 48, 18}},  {151, {165, 3, 171}, {237, 62, 23}},
    {152, {255, 51, 152}, {50, 102, 254}},  {153, {230, 219, 171}, {199, 172, 76}},
    {154, {250, 227, 173}, {189, 146, 42}}, {155, {130, 86, 0}, {254, 167, 0}},
    {156, {254, 254, 254}, {127, 127, 127}}, {157, {202, 202, 202}, {233, 233, 233}},
    {158, {254, 254, 254}, {229, 229, 229}}, {159, {0, 0, 130}, {0, 70, 254}},
};

// Red goes to the low byte and the high byte stays 0, a kind COLOR_EscherColorTranslate returns
// unchanged: {255, 20, 0} becomes 0x000014FF.
constexpr uint32_t Rgb(const uint8_t (&c)[3]) {
    return static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 | static_cast<uint32_t>(c[2]) << 16;
}

// Whole degrees of a 16.16 angle, rounded toward minus infinity.
int32_t Degrees(int32_t fixedAngle) { return fixedAngle >> 16; }

} // namespace

void BRUSHUTIL_CreatePresetGrad(DrawObject *object) {
    // A preset names the colours a shade started from; the colours the shape gives (edited
    // after the preset was chosen, as presentation programs show them) stay.
    for (const PresetGradient &p : kPresets) {
        if (p.preset != object->fillBlip) continue;
        if ((object->fillSet & kFillColorGiven) == 0) object->fillColor = Rgb(p.fore);
        if ((object->fillSet & kFillBackColorGiven) == 0) object->fillBackColor = Rgb(p.back);
        return;
    }
}

DzGradient BRUSHUTIL_CalculateGradient(const DrawObject *object, FilterProc * /*proc*/) {
    DzGradient g{};
    g.angle = kDefaultAngle;
    const bool angleGiven = (object->fillSet & kFillAngleGiven) != 0;
    if (angleGiven) {
        // Whole degrees turned by a quarter from the host's zero; the two downward diagonals
        // are exchanged.
        int32_t a = Degrees(object->fillAngle);
        if (a == -135) a = -45;
        else if (a == -45) a = -135;
        g.angle = (kDefaultAngle + a + 360) % 360;
    }
    switch (object->gradientKind) {
    case kShadeFromShape:
        g.style = kGradientRadial;
        g.focusX = g.focusY = 50;
        // The fill colour lies on the outline and the back colour at the centre, unless the
        // focus (100) puts the fill colour in the middle: as presentation programs show it.
        if (object->fillFocus != 100) g.style |= kGradientSwapColours;
        break;
    case kShadeFromCentre: {
        g.style = kGradientRadial | kGradientSwapColours;
        const uint32_t to = object->fillSet;
        const bool left = (to & kFillToLeftGiven) != 0, top = (to & kFillToTopGiven) != 0;
        const bool right = (to & kFillToRightGiven) != 0, bottom = (to & kFillToBottomGiven) != 0;
        if (left && top && right && bottom) g.focusX = g.focusY = 100;
        else if (top && bottom) g.focusY = 100;
        else if (left && right) g.focusX = 100;
        if (object->fillFocus == 50 || object->fillFocus == -50) g.focusX = g.focusY = 50;
        break;
    }
    default: {
        // A linear gradient: the focus tells where the first colour lies. The angle is the
        // file's own, before the exchange above.
        g.style = kGradientLinear;
        const int32_t a = angleGiven ? Degrees(object->fillAngle) : 0;
        const bool downward = a == -45 || a == -90 || a == -135;
        switch (object->fillFocus) {
        case 50:
            g.focusX = g.focusY = 50;
            if (downward) g.style |= kGradientSwapColours;
            break;
        case -50:
            g.focusX = g.focusY = 50;
            if (!downward) g.style |= kGradientSwapColours;
            break;
        case 0: g.style |= kGradientSwapColours; break;
        default: break;
        }
        break;
    }
    }
    g.reserved = 0;
    return g;
}

DzBrush BRUSH_CreateGradientBrush(DrawObject *object, FilterProc *proc) {
    const DzGradient gradient = BRUSHUTIL_CalculateGradient(object, proc);
    const uint32_t owner = object->ownerId >> 31;
    uint32_t first, second;
    if ((object->fillExtra & kFillShadePresetGiven) != 0) {
        // Must run before the translations, which read the fields it replaces.
        // fillBackIsSystemColor is not consulted on this path, as a preset's back colour is a real
        // colour and not an amount to derive one from.
        BRUSHUTIL_CreatePresetGrad(object);
        first = COLOR_EscherColorTranslate(object->fillColor, owner, proc);
        second = COLOR_EscherColorTranslate(object->fillBackColor, owner, proc);
    } else {
        first = COLOR_EscherColorTranslate(object->fillColor, owner, proc);
        second = object->fillBackIsSystemColor != 0
                     ? COLOR_GetSingleColorGradientColor(first, object->fillBackColor)
                     : COLOR_EscherColorTranslate(object->fillBackColor, owner, proc);
    }
    // BRUSHUTIL_CalculateGradient puts no colours in the descriptor; they go out as settings
    // before the host is asked for the brush.
    SoVectorSettingWord(DZ_VS_FOREGROUND_COLOUR, first, proc);
    SoVectorSettingWord(DZ_VS_BACKGROUND_COLOUR, second, proc);
    // Stays 0 in the returned brush if the create call does not fill it in.
    uint32_t handle = 0;
    SoGradientBrushCreate(&gradient, &handle, proc);
    return DzBrush{kBrushGradient, first, handle};
}
