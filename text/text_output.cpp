// Text placement and output: the frame a shape's text flows in, the transform of vertical or
// turned text, and the characters with their attribute changes at run and paragraph boundaries.
#include "autoshape/maths.h"
#include "filter/filter.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// The DZ_TEXT_KIND_* of a text header's type, 0 for a text of another kind.
uint32_t TextKind(uint32_t textType) {
    switch (textType) {
    case kTextTypeTitle:
    case kTextTypeCenterTitle: return DZ_TEXT_KIND_TITLE;
    case kTextTypeBody:
    case kTextTypeHalfBody:
    case kTextTypeQuarterBody: return DZ_TEXT_KIND_BODY;
    case kTextTypeCenterBody: return DZ_TEXT_KIND_SUBTITLE;
    case kTextTypeNotes: return DZ_TEXT_KIND_NOTES;
    default: return 0;
    }
}

// Half of v rounded down.
int32_t Half(int32_t v) { return v >> 1; }

// Margin defaults in hundredths of a master unit (57 and 28 units, shrunk to 90 percent).
constexpr uint32_t kDefaultSideMargin = 5130;
constexpr uint32_t kDefaultTopMargin = 2520;
constexpr uint32_t kMarginShrink = 90;
constexpr uint32_t kTextScaleShift = 14;

// Anchoring values of a shape's text (property 0x87).
constexpr uint32_t kAnchorMiddle = 1;
constexpr uint32_t kAnchorBottom = 2;
constexpr uint32_t kAnchorMiddleCentred = 4;
constexpr uint32_t kAnchorBottomCentred = 5;
// A wrap value with this bit set does not wrap words (none, top and bottom).
constexpr uint32_t kWrapNoneBit = 0x2;

// A point text stands at this percentage of the placeholder's height.
constexpr int32_t kPointTextHeightPercent = 55;

uint32_t Margin(int32_t inset, bool given, uint32_t defaultHundredths, uint32_t scale) {
    if (given) return ((static_cast<uint32_t>(inset) * scale * kMarginShrink) >> kTextScaleShift) / 100u;
    return ((scale * defaultHundredths) >> kTextScaleShift) / 100u;
}

const Rect &TextRect(const DrawObject *object) {
    return object->textRectSet != 0 ? object->textRect : object->anchor;
}

// The object placeholders (object, chart, table, clip art, organisation chart) without text
// booleans and without word wrap place their text at a point instead of in a frame.
bool UsesPointText(const DrawObject *object, const DzTextFrame &frame) {
    return object->placeholderType >= kPlaceholderObject &&
           object->placeholderType <= kPlaceholderOrgChart &&
           (object->propsSet & kTextBooleansGiven) == 0 && (frame.flags & kFrameNoWordWrap) != 0;
}

// Font direction turns of a shape's text (tenths of a degree).
constexpr uint16_t kTextTurnLeft = 900, kTextTurnRight = 2700;

// The box with its width and height exchanged about its centre.
DzBox ExchangeSides(const DzBox &b) {
    const int64_t cx = (int64_t{b.left} + b.right) / 2, cy = (int64_t{b.top} + b.bottom) / 2;
    const int64_t w = int64_t{b.right} - b.left, h = int64_t{b.bottom} - b.top;
    auto clamp = [](int64_t v) {
        return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return DzBox{clamp(cx - h / 2), clamp(cy - w / 2), clamp(cx - h / 2 + h), clamp(cy - w / 2 + w)};
}

// A shape that grows to fit its text; a value that does not say whether it gives the bit (no
// use bits at all, as older writers store it) is taken as it is.
bool FitsShapeToText(const DrawObject *object) {
    if ((object->propsSet & kTextBooleansGiven) == 0 && object->textBooleansInherited == 0) return false;
    const uint32_t v = object->textBooleans;
    const bool given = (v & kTextUseFitShapeToText) != 0 || (v >> 16) == 0;
    return given && (v & kTextFitShapeToText) != 0;
}

// The text of body and object placeholders shrinks when it overflows them.
bool ShrinksToFit(const DrawObject *object) {
    return object->isPlaceholder != 0 &&
           (object->placeholderType == kPlaceholderBody || object->placeholderType == kPlaceholderMasterBody ||
            object->placeholderType == kPlaceholderObject);
}

// A shape shows its placeholder's prompt when it has no text of its own.
bool ShowsPrompt(const DrawObject *object) {
    return object->hasText == 0 && object->hasWordArt == 0 && object->isPlaceholder != 0 &&
           object->picture == 0;
}

// The text turned a quarter to the left, then by the shape's rotation about its centre.
DzTextFrame TurnVertical(const DrawObject *object, const DzTextFrame &frame, FilterProc *proc) {
    const DzBox &b = frame.box;
    const int32_t w = MATH_WrapSub(b.right, b.left);
    const int32_t h = MATH_WrapSub(b.bottom, b.top);
    const int32_t cx = MATH_WrapAdd(b.left, Half(w));
    const int32_t cy = MATH_WrapAdd(b.top, Half(h));
    DzTextFrame turned = frame;
    turned.box.right = MATH_WrapAdd(b.left, h);
    turned.box.bottom = b.top;
    turned.box.top = MATH_WrapSub(b.top, w);

    DzTransform t{};
    t.header.size = sizeof(DzTransformHeader);
    t.header.bounds = turned.box;
    t.header.count = 2;
    t.items[0].flags = DZ_TF_ROTATE;
    t.items[0].originX = b.left;
    t.items[0].originY = b.top;
    t.items[0].angle = kVerticalTextAngle;
    t.items[1].flags = DZ_TF_ROTATE;
    t.items[1].originX = cx;
    t.items[1].originY = cy;
    t.items[1].angle = object->rotation;
    SoVectorRecord(DZ_VR_BEGIN_TRANSFORM, sizeof(DzTransformHeader) + 2 * sizeof(DzTransformItem), &t,
                   proc);
    return turned;
}

// Character i of a text, inside the tags and style of the hyperlink that covers it.
void DisplayLinked(DrawObject *object, const uint16_t *text, uint32_t i, uint32_t length,
                   uint8_t fieldFlag, TextLevelStyle *ls, const FontStyle *fs, FilterProc *proc) {
    if (object->hyperlinks.count == 0 || !TEXTUTIL_IsWithinHyperLink(object, i, proc)) {
        TEXT_DisplayCharacter(object, text[i], i, length, fieldFlag, ls, fs, 1, proc);
        return;
    }
    if (object->insideHyperlink == 0) {
        object->insideHyperlink = 1;
        TEXTUTIL_OpenHyperLinkTag(object, proc);
    }
    STYLE_ApplyHyperLinkStyle(object, proc);
    TEXT_DisplayCharacter(object, text[i], i, length, fieldFlag, ls, fs, 1, proc);
    if (TEXTUTIL_AtHyperLinkEnd(object, i, proc)) {
        STYLE_RemoveHyperLinkStyle(object, fs, proc);
        if (object->insideHyperlink != 0) TEXTUTIL_CloseHyperLinkTag(object, proc);
        object->insideHyperlink = 0;
        TEXTUTIL_GotoNextHyperLink(object, proc);
    } else if (i + 1 == length) {
        // A run that reaches past the text still ends with it: nothing stays tagged or
        // underlined beyond the text's last character.
        STYLE_RemoveHyperLinkStyle(object, fs, proc);
        if (object->insideHyperlink != 0) TEXTUTIL_CloseHyperLinkTag(object, proc);
        object->insideHyperlink = 0;
    }
}

// A paragraph run takes the indents of the shape's ruler at its level.
void TakeRuler(TextStyle *p, const DrawObject *object) {
    const uint32_t level = p->levelStyle.level < kTextLevels ? p->levelStyle.level : kTextLevels - 1;
    p->levelStyle.ruler.leftMargin = object->rulers[level].leftMargin;
    p->levelStyle.ruler.firstIndent = object->rulers[level].firstIndent;
}

} // namespace

DzTextFrame TEXT_AdjustFrame(const DrawObject *object, FilterProc * /*proc*/) {
    DzTextFrame frame{};
    const Rect &r = TextRect(object);
    frame.box = DzBox{r.left, r.top, r.right, r.bottom};

    switch (object->anchorText) {
    case kAnchorMiddle:
    case kAnchorMiddleCentred: frame.flags = kFrameAnchorMiddle; break;
    case kAnchorBottom:
    case kAnchorBottomCentred: frame.flags = kFrameAnchorBottom; break;
    default: frame.flags = kFrameAnchorTop; break;
    }
    if ((object->placeholderFlags & kPlaceholderIsTitle) != 0) frame.flags |= kFrameTitle;
    if (object->notRectangular != 0) frame.flags |= kFrameAnchorMiddle;
    if ((object->wrapText & kWrapNoneBit) != 0) frame.flags |= kFrameNoWordWrap;
    if ((frame.flags & kFrameNoWordWrap) == 0) {
        if (FitsShapeToText(object)) frame.flags |= kFrameGrowToText;
        else if (ShrinksToFit(object)) frame.flags |= kFrameShrinkToFit;
    }

    const auto scale = static_cast<uint32_t>(object->textScale);
    const uint32_t set = object->textInsetSet;
    const uint32_t left =
        Margin(object->textInsetLeft, (set & kTextInsetLeftGiven) != 0, kDefaultSideMargin, scale);
    const uint32_t right =
        Margin(object->textInsetRight, (set & kTextInsetRightGiven) != 0, kDefaultSideMargin, scale);
    const uint32_t top =
        Margin(object->textInsetTop, (set & kTextInsetTopGiven) != 0, kDefaultTopMargin, scale);
    const uint32_t bottom =
        Margin(object->textInsetBottom, (set & kTextInsetBottomGiven) != 0, kDefaultTopMargin, scale);
    frame.box.left = static_cast<int32_t>(static_cast<uint32_t>(frame.box.left) + left);
    frame.box.right = static_cast<int32_t>(static_cast<uint32_t>(frame.box.right) - right);
    frame.box.top = static_cast<int32_t>(static_cast<uint32_t>(frame.box.top) + top);
    frame.box.bottom = static_cast<int32_t>(static_cast<uint32_t>(frame.box.bottom) - bottom);
    return frame;
}

void TEXT_SetupPlacement(const DrawObject *object, const DzTextFrame &frame, FilterProc *proc) {
    if (UsesPointText(object, frame)) {
        const Rect &a = object->anchor;
        const int64_t w = MATH_WrapSub(a.right, a.left);
        const int32_t h = MATH_WrapSub(a.bottom, a.top);
        const auto h55 = static_cast<int32_t>(static_cast<uint32_t>(h) * kPointTextHeightPercent);
        DzPointText point{};
        // Signed quotients toward zero, taken in 64 bits so that none can overflow.
        point.x = MATH_WrapAdd(a.left, static_cast<int32_t>(w / 2));
        point.y = MATH_WrapAdd(a.top, static_cast<int32_t>(int64_t{h55} / 100));
        point.six = kPointTextKind;
        SoVectorRecordOf(DZ_VR_POINT_TEXT, point, proc);
        return;
    }
    SoVectorRecordOf(DZ_VR_TEXT_FRAME, frame, proc);
}

void STRING_Display(DrawObject *object, const uint16_t *text, uint32_t length, uint8_t fieldFlag,
                    uint16_t styleMode, FilterProc *proc) {
    if (length == 0 || text == nullptr) return;
    TextState &ts = proc->state.text;
    ts.paragraphBroken = 0;
    ts.currentFontStyle = nullptr;
    ts.currentLevelStyle = nullptr;
    ts.outputShape = object;
    DzTextFrame frame = TEXT_AdjustFrame(object, proc);

    uint32_t opened = 0;
    if ((object->propsSet & kTextFlowGiven) != 0) {
        frame = TurnVertical(object, frame, proc);
        opened = 1;
    } else {
        opened = DRAWUTIL_RotateAndFlip(object, TextRect(object), object->rotation,
                                        object->textRotation, 1, proc);
        // Text turned a quarter against its shape flows along the shape's other side: its
        // frame's width and height are exchanged about its centre, so that its words stay whole.
        if (object->textRotation == kTextTurnLeft || object->textRotation == kTextTurnRight)
            frame.box = ExchangeSides(frame.box);
    }
    TEXT_SetupPlacement(object, frame, proc);
    const bool framed = !UsesPointText(object, frame);
    SoVectorSettingEmpty(DZ_VS_BEGIN_TEXT, proc);

    bool runsRead = false;
    if (object->styleAtomOffset != 0 && styleMode != kStyleModeNone) {
        if (ShowsPrompt(object)) STYLE_ReadModifiedStyles(object, 0, object->placeholderPrompt.length, proc);
        else STYLE_ReadModifiedStyles(object, length, length, proc);
        runsRead = true;
    }
    for (uint32_t level = 0; level < kTextLevels; ++level)
        object->rulers[level] = STYLEUTIL_GetTextLevelStyle(object->textType, level, proc).ruler;
    if (object->rulerAtomOffset != 0) {
        STYLE_ReadModifiedRuler(object, proc);
    } else {
        const TextLevelStyle base = STYLEUTIL_GetTextLevelStyle(object->textType, 0, proc);
        STYLE_ApplyDefaultTabs(&base, proc);
    }
    SoAttribute(DZ_ATTR_TEXT_BEGIN, DZ_TEXT_BEGIN_VALUE, 0, 0, proc);
    if (const uint32_t kind = TextKind(object->textType); kind != 0)
        SoAttribute(DZ_ATTR_TEXT_KIND, static_cast<int32_t>(kind), 0, 0, proc);

    if (object->hasWordArt != 0) {
        STYLE_ApplyWordArtStyle(object, proc);
        TEXT_DisplayStringUsingCurrentStyle(object, text, length, fieldFlag, 0, proc);
    } else if (runsRead && styleMode == kStyleModeOwn && ts.paragraphRuns.count != 0 &&
               ts.characterRuns.count != 0) {
        TEXT_DisplayStringUsingNewStyle(object, text, length, fieldFlag, proc);
    } else {
        TEXT_DisplayStringUsingDefaultStyle(object, text, length, fieldFlag, styleMode, proc);
    }

    SoVectorSettingEmpty(DZ_VS_END_TEXT, proc);
    if (framed) SoVectorRecordEmpty(DZ_VR_END_TEXT_FRAME, proc);
    if (opened != 0) SoVectorRecordEmpty(DZ_VR_END_TRANSFORM, proc);
    ts.paragraphStarted = 0;
    ts.currentFontStyle = nullptr;
    ts.currentLevelStyle = nullptr;
    ts.outputShape = nullptr;
}

void TEXT_DisplayStringUsingNewStyle(DrawObject *object, const uint16_t *text, uint32_t length,
                                     uint8_t fieldFlag, FilterProc *proc) {
    TextState &ts = proc->state.text;
    TextStyle *paragraphs = LIST_Items<TextStyle>(ts.paragraphRuns);
    FontStyle *characters = LIST_Items<FontStyle>(ts.characterRuns);
    const uint32_t paragraphCount = ts.paragraphRuns.count;
    const uint32_t characterCount = ts.characterRuns.count;
    if (length == 0 || paragraphCount == 0 || characterCount == 0) return;

    uint32_t pi = 0;
    uint32_t fi = 0;
    TextStyle *p = &paragraphs[0];
    FontStyle *f = &characters[0];
    TakeRuler(p, object);
    STYLE_ApplyTextLevelStyle(&p->levelStyle, f, proc);
    STYLE_ApplyFontStyle(object, f, proc);
    uint32_t inPara = 0;
    uint32_t paraLeft = p->count;
    uint32_t inRun = 0;
    uint32_t runLeft = f->count;
    bool firstAfterBreak = true;

    for (uint32_t i = 0; i < length; ++i) {
        DisplayLinked(object, text, i, length, fieldFlag, &p->levelStyle, f, proc);
        ++inPara;
        ++inRun;
        const bool last = i + 1 == length;
        // The level style is applied at most once after a character: where a paragraph run, a
        // character run and the first paragraph end meet, it is applied once, so that the
        // paragraph gets one bullet, and with the character run that starts there, whose size
        // its spacings and bullet are reckoned for. Runs whose counts end before the text
        // keep the last run.
        const bool paragraphMoves = inPara >= paraLeft && !last && pi + 1 < paragraphCount;
        const bool runMoves = inRun >= runLeft && !last && fi + 1 < characterCount;
        const bool afterBreak = ts.paragraphBroken != 0 && !last && firstAfterBreak;
        if (paragraphMoves) {
            p = &paragraphs[++pi];
            TakeRuler(p, object);
            paraLeft = p->count;
            inPara = 0;
        }
        if (runMoves) {
            f = &characters[++fi];
            runLeft = f->count;
            inRun = 0;
        }
        if (paragraphMoves || runMoves || afterBreak) STYLE_ApplyTextLevelStyle(&p->levelStyle, f, proc);
        if (runMoves) STYLE_ApplyFontStyle(object, f, proc);
        if (afterBreak) firstAfterBreak = false;
    }
    SoBreak(DZ_BREAK_PARAGRAPH, 0, proc);
    SoAttribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, p->levelStyle.level, 0, proc);
}

void TEXT_DisplayStringUsingDefaultStyle(DrawObject *object, const uint16_t *text,
                                         uint32_t length, uint8_t fieldFlag, uint16_t styleMode,
                                         FilterProc *proc) {
    TextState &ts = proc->state.text;
    TextLevelStyle ls = STYLEUTIL_GetTextLevelStyle(object->textType, 0, proc);
    const FontStyle fs = STYLE_GetFontStyle(object->textType, 0, proc);
    ls.ruler.leftMargin = object->rulers[0].leftMargin;
    ls.ruler.firstIndent = object->rulers[0].firstIndent;
    if (styleMode == kStyleModeNone) ls.bulletFlags = 0;
    STYLE_ApplyTextLevelStyle(&ls, &fs, proc);
    STYLE_ApplyFontStyle(object, &fs, proc);
    bool spaceDone = false;
    for (uint32_t i = 0; i < length; ++i) {
        DisplayLinked(object, text, i, length, fieldFlag, &ls, &fs, proc);
        if (!spaceDone && ts.paragraphBroken != 0) {
            SoAttribute(DZ_ATTR_SPACE_BEFORE, DZ_SPACE_GIVEN, PARSEUTIL_ScaleSpacing(fs.size, ls.spaceBefore),
                        0, proc);
            spaceDone = true;
        }
    }
    SoBreak(DZ_BREAK_PARAGRAPH, 0, proc);
    SoAttribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, ls.level, 0, proc);
    // The styles recorded for a field pointed at this call's own copies.
    ts.currentFontStyle = nullptr;
    ts.currentLevelStyle = nullptr;
}

void TEXT_DisplayStringUsingCurrentStyle(DrawObject *object, const uint16_t *text,
                                         uint32_t length, uint8_t fieldFlag, uint16_t levelFlag,
                                         FilterProc *proc) {
    TextState &ts = proc->state.text;
    TextLevelStyle *ls = ts.currentLevelStyle;
    const FontStyle *fs = ts.currentFontStyle;
    for (uint32_t i = 0; i < length; ++i)
        TEXT_DisplayCharacter(object, text[i], i, length, fieldFlag, ls, fs, levelFlag, proc);
    if (length > 0) SoSpecialChar(DZ_SPECIAL_FIELD_END, proc);
}

void TEXT_DisplayCharacter(DrawObject *object, uint16_t c, uint32_t i, uint32_t length,
                           uint8_t fieldFlag, TextLevelStyle *ls, const FontStyle *fs,
                           uint16_t levelFlag, FilterProc *proc) {
    TextState &ts = proc->state.text;
    if (c == '*' && HF_IsAHeaderFooterOffset(object, i, fieldFlag, proc)) {
        ts.currentFontStyle = fs;
        ts.currentLevelStyle = ls;
        HF_Display(object, i, proc);
        return;
    }
    switch (c) {
    case 0: return;
    case '\t': SoSpecialChar(DZ_SPECIAL_TAB, proc); return;
    case 11: SoSpecialChar(DZ_SPECIAL_LINE_BREAK, proc); return;
    case '\n':
    case '\r':
        SoBreak(DZ_BREAK_PARAGRAPH, 0, proc);
        ts.paragraphStarted = 0;
        if (i + 1 == length && fs != nullptr) STYLE_ApplyFontStyle(object, fs, proc);
        if (levelFlag != 0 && ls != nullptr)
            SoAttribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, ls->level, 0, proc);
        ts.paragraphBroken = 1;
        return;
    case ' ': SoChar(' ', proc); return;
    default: break;
    }
    if (levelFlag != 0 && ts.paragraphStarted == 0) {
        if (ls != nullptr)
            SoAttribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, ls->level,
                        (ls->bulletFlags & kBulletOn) != 0 ? 1 : 0, proc);
        ts.paragraphStarted = 1;
    }
    // The host's Japanese character set shows the backslash code as the yen sign.
    if (ts.hostCharSet == DZ_CHARSET_SHIFT_JIS_HOST && c == '\\') c = kYenSign;
    SoChar(c, proc);
}

void TEXT_DisplayNumber(DrawObject *object, int32_t value, uint8_t pad, FilterProc *proc) {
    // A sign and up to ten digits. Seven digits are the most the field pads to; a number of
    // ten million or more is written with all its digits.
    uint16_t units[12];
    uint32_t n = 0;
    uint32_t magnitude = static_cast<uint32_t>(value);
    if (value < 0) {
        units[n++] = '-';
        magnitude = 0u - magnitude;
    }
    uint32_t divisor = 1000000;
    while (divisor <= magnitude / 10u && divisor < 1000000000u) divisor *= 10u;
    bool written = false;
    for (; divisor != 0; divisor /= 10u) {
        const uint32_t digit = magnitude / divisor;
        magnitude %= divisor;
        if (digit != 0 || written || divisor == 1 || pad != 0) {
            units[n++] = static_cast<uint16_t>('0' + digit);
            written = true;
        }
    }
    TEXT_DisplayStringUsingCurrentStyle(object, units, n, 0, 1, proc);
}
