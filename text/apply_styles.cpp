// Applying styles: a character run, a paragraph level with its bullet and tab stops, and the
// WordArt properties of a shape, told to the host as attribute, font, colour and tab calls.
#include "filter/filter.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// Products of style values are 32-bit unsigned; the host receives the 32 bits as they are.
int32_t U32(uint32_t v) { return static_cast<int32_t>(v); }

// Gives 1 when the object's owner id carries the master bit, otherwise 0. Both colour translators
// take it as their second argument.
uint32_t OwnerFlag(const DrawObject *object) { return (object->ownerId & kMasterIdBit) != 0 ? 1 : 0; }

// Used for bullets, whose caller has no DrawObject to ask, so the owner flag is fixed at 0.
uint32_t TextColour(uint32_t colour, FilterProc *proc) {
    return COLOR_PowerPointColorTranslate(colour, 0, proc);
}

// Latin and complex scripts share one font; only East Asian text can get a different one.
void ScriptFonts(uint32_t east, uint32_t other, FilterProc *proc) {
    SoAttribute(DZ_ATTR_SCRIPT_FONT, U32(east), DZ_SCRIPT_EAST_ASIAN, 0, proc);
    SoAttribute(DZ_ATTR_SCRIPT_FONT, U32(other), DZ_SCRIPT_LATIN, 0, proc);
    SoAttribute(DZ_ATTR_SCRIPT_FONT, U32(other), DZ_SCRIPT_COMPLEX, 0, proc);
}

} // namespace

// Turns a stored spacing into master units. A negative value is already a distance and only loses
// its sign; zero or more is a percentage of the line height for this size.
int16_t PARSEUTIL_ScaleSpacing(uint32_t size, int16_t spacing) {
    if (spacing < 0) return static_cast<int16_t>(-static_cast<int32_t>(spacing));
    // A line is 1.2 times the size, at 8 master units a point: spacing% of 9.6 * size.
    const uint32_t product = static_cast<uint32_t>(spacing) * (12u * size - 1u);
    // Size 20 at 100% gives 100 * 239 / 125 = 191, just under the exact 192, because of the 1
    // taken off and the truncation.
    return static_cast<int16_t>(static_cast<uint16_t>(product / 125u));
}

// Sends a character run in a fixed sequence: colour, script fonts, main font, size, styles,
// baseline.
void STYLE_ApplyFontStyle(const DrawObject *object, const FontStyle *fs, FilterProc *proc) {
    const uint32_t lineBreaking = proc->state.text.lineBreaking;
    SoTextColour(0, COLOR_PowerPointColorTranslate(fs->colour, OwnerFlag(object), proc), proc);
    // With an alternate font, the main font serves East Asian text and the alternate serves the
    // rest. Line breaking is then sent whether on or off; in the other branch it is sent only when
    // on.
    if (fs->hasAltFont == 1) {
        ScriptFonts(fs->font, fs->altFont, proc);
        SoAttribute(DZ_ATTR_LINE_BREAKING, lineBreaking != 0 ? 1 : 0, 0, 0, proc);
    } else if (lineBreaking != 0) {
        SoAttribute(DZ_ATTR_SCRIPT_FONT, 0, DZ_SCRIPT_LATIN, 0, proc);
        SoAttribute(DZ_ATTR_LINE_BREAKING, 1, 0, 0, proc);
    }
    SoFontIndex(fs->font, proc);
    // Eight master units a point: size 24 becomes 192. The baseline offsets below are taken from
    // this value too.
    const uint32_t eighths = fs->size * 8u;
    SoAttribute(DZ_ATTR_CHAR_SIZE, U32(eighths), 0, 0, proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_BOLD, (fs->styleBits & kFontBold) != 0 ? 1 : 0, 0, proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_ITALIC, (fs->styleBits & kFontItalic) != 0 ? 1 : 0, 0,
                proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_UNDERLINE, (fs->styleBits & kFontUnderline) != 0 ? 1 : 0,
                0, proc);
    if ((fs->givenMask & kGivenPosition) != 0) {
        // The position is a percentage of the size; the offset goes out in master units.
        if (fs->position < 0) {
            // Negated first so the multiplication works on a magnitude: position -25 at size 24
            // gives 25 * 192 / 100 = 48 units down.
            const uint32_t down = static_cast<uint32_t>(-static_cast<int32_t>(fs->position)) * eighths;
            SoAttribute(DZ_ATTR_BASELINE, DZ_BASELINE_DOWN, U32(down / 100u), 0, proc);
            SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_LOWERED, 1, 0, proc);
        } else {
            // A given position of 0 comes here too and goes out as raised by 0.
            const uint32_t up = static_cast<uint32_t>(fs->position) * eighths;
            SoAttribute(DZ_ATTR_BASELINE, DZ_BASELINE_UP, U32(up / 100u), 0, proc);
            SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_RAISED, 1, 0, proc);
        }
    } else {
        // No position given: both flags are cleared, and no baseline offset is sent.
        SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_RAISED, 0, 0, proc);
        SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_LOWERED, 0, 0, proc);
    }
}

// The run's size in fs is the base for every percentage spacing here. The level is not const
// because the bullet step stores its number in it.
void STYLE_ApplyTextLevelStyle(TextLevelStyle *ls, const FontStyle *fs, FilterProc *proc) {
    const TextState &ts = proc->state.text;
    SoAttribute(DZ_ATTR_ALIGNMENT, U32(ls->alignment), 0, 0, proc);
    // The first paragraph of a text never gets its space before.
    if (ts.paragraphBroken != 0)
        SoAttribute(DZ_ATTR_SPACE_BEFORE, DZ_SPACE_GIVEN, PARSEUTIL_ScaleSpacing(fs->size, ls->spaceBefore),
                    0, proc);
    else
        SoAttribute(DZ_ATTR_SPACE_BEFORE, DZ_SPACE_NONE, 0, 0, proc);
    SoAttribute(DZ_ATTR_SPACE_AFTER, DZ_SPACE_GIVEN, PARSEUTIL_ScaleSpacing(fs->size, ls->spaceAfter), 0,
                proc);
    SoAttribute(DZ_ATTR_LINE_SPACING, DZ_LINE_SPACING_DISTANCE,
                PARSEUTIL_ScaleSpacing(fs->size, ls->lineSpacing), 0, proc);
    SoAttribute(DZ_ATTR_INDENTS, U32(ls->ruler.leftMargin), 0, U32(ls->ruler.firstIndent), proc);
    STYLE_CreateBulletCounter(ls, fs, proc);
    STYLE_ApplyTabs(ls, proc);
}

void STYLE_CreateBulletCounter(TextLevelStyle *ls, const FontStyle *fs, FilterProc *proc) {
    const TextState &ts = proc->state.text;
    uint32_t &counter = proc->state.save.bulletCounter;
    // A bullet is decided only before the first character of a paragraph.
    if (ts.paragraphStarted != 0) return;
    SoAttribute(DZ_ATTR_LEVEL, ls->level, 0, 0, proc);
    // Without a bullet only the level is told; the counter and the level's bulletNumber stay as
    // they were.
    if ((ls->bulletFlags & kBulletOn) == 0) {
        SoAttribute(DZ_ATTR_PARAGRAPH_LEVEL, DZ_PARAGRAPH_LEVEL_KIND, ls->level, 0, proc);
        return;
    }
    const uint32_t m = ls->ruler.leftMargin;
    const uint32_t f = ls->ruler.firstIndent;
    // The smaller indent is where the bullet stands and the difference is the hanging distance.
    // Margin 216 with first indent 0 gives 0 and 216, and so does the reverse, so the unsigned
    // subtraction cannot wrap.
    const uint32_t low = m < f ? m : f;
    const uint32_t hanging = (m < f ? f : m) - low;

    // The counter's value here is also the one put in the bullet record and in bulletNumber, so it
    // must not advance until all three are done.
    SoTagOpen(DZ_TAG_BULLET, U32(counter), nullptr, proc);
    SoAttribute(DZ_ATTR_INDENTS, U32(m), 0, U32(low), proc);
    const uint32_t font = (ls->bulletFlags & kBulletOwnFont) != 0 ? ls->bulletFont : fs->font;
    ScriptFonts(font, font, proc);
    SoFontIndex(font, proc);
    // The percentage is cut to whole points before scaling: 75% of 18 is 13, sent as 104 rather
    // than 108.
    SoAttribute(DZ_ATTR_CHAR_SIZE, U32(((uint32_t{ls->bulletSize} * fs->size) / 100u) * 8u), 0, 0, proc);
    SoTextColour(0, TextColour(ls->bulletColour == kNoBulletColour ? fs->colour : ls->bulletColour, proc),
                 proc);
    // The bullet is sent plain, whatever the run's style bits say.
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_BOLD, 0, 0, proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_ITALIC, 0, 0, proc);
    SoAttribute(DZ_ATTR_CHAR_STYLE, DZ_STYLE_UNDERLINE, 0, 0, proc);
    SoChar(ls->bulletChar, proc);
    // A numbered paragraph: its character run names the PowerPoint 9 entry that numbers it.
    if (ts.outputShape != nullptr) {
        // The entry comes from the run's style bits, so it is checked against numberingCount
        // before it indexes the table.
        const uint32_t entry = (fs->styleBits >> kCharPp9Shift) & kCharPp9Mask;
        if (entry < ts.outputShape->numberingCount && ts.outputShape->numberings[entry].numbered != 0) {
            const ParagraphNumbering &n = ts.outputShape->numberings[entry];
            SoAttribute(DZ_ATTR_BULLET_NUMBER, n.scheme, n.start, 0, proc);
        }
    }
    SoAttribute(DZ_ATTR_ALIGNMENT, U32(ls->alignment), 0, 0, proc);
    SoAttribute(DZ_ATTR_BULLET_END, DZ_PARAGRAPH_LEVEL_KIND, 0, 0, proc);
    SoTagClose(DZ_TAG_BULLET, -1, proc);

    SoBulletRecord bullet{};
    bullet.hanging = hanging;
    bullet.number = counter;
    SoBulletDefine(DZ_PARAGRAPH_LEVEL_KIND, ls->level, &bullet, proc);
    ls->bulletNumber = counter;
    ++counter;
}

void STYLE_ApplyTabs(const TextLevelStyle *ls, FilterProc *proc) {
    // An empty list sends nothing, not even the begin and end pair.
    if (ls->tabStopCount == 0 || ls->tabStops == nullptr) return;
    // One record serves the whole loop, so a field not set for a stop keeps its earlier value;
    // decimalChar is 0 until the first decimal stop.
    SoTabStopRecord stop{};
    SoAttribute(DZ_ATTR_TABS_BEGIN, 0, 0, 0, proc);
    for (uint32_t i = 0; i < ls->tabStopCount; ++i) {
        const TabStop &t = ls->tabStops[i];
        switch (t.type) {
        case kTabStopCentre: stop.type = DZ_TAB_CENTRE; break;
        case kTabStopRight: stop.type = DZ_TAB_RIGHT; break;
        case kTabStopDecimal:
            stop.type = DZ_TAB_DECIMAL;
            // Kept for the stops that follow, as the host has always been told.
            stop.decimalChar = DZ_TAB_DECIMAL_CHAR;
            break;
        default: stop.type = DZ_TAB_LEFT; break;
        }
        stop.position = t.position;
        SoTabStop(&stop, proc);
    }
    SoAttribute(DZ_ATTR_TABS_END, 0, 0, 0, proc);
}

void STYLE_ApplyDefaultTabs(const TextLevelStyle *ls, FilterProc *proc) {
    SoAttribute(DZ_ATTR_DEFAULT_TAB_SIZE, U32(ls->defaultTabSize), 0, 0, proc);
    // The default tab size is always sent, but the indent block only for a left margin other than
    // 0.
    if (ls->ruler.leftMargin == 0) return;
    SoAttribute(DZ_ATTR_DEFAULT_INDENT_BEGIN, 0, 0, 0, proc);
    SoDefaultIndentRecord indent{};
    indent.one = 1;
    indent.leftMargin = ls->ruler.leftMargin;
    SoDefaultIndent(&indent, 0, proc);
    SoAttribute(DZ_ATTR_DEFAULT_INDENT_END, 0, 0, 0, proc);
}

void STYLE_ApplyWordArtStyle(const DrawObject *object, FilterProc *proc) {
    // The byte copy belongs to this function and is destroyed once the font name call has used it;
    // a null text is passed as an empty name.
    BYTESTRING font = STRING_CopyToByteString(object->wordArtFont);
    SoFontName(1, font.text != nullptr ? reinterpret_cast<const char *>(font.text) : "", proc);
    BYTESTRING_Destroy(font);
    SoAttribute(DZ_ATTR_CHAR_SIZE, U32(object->wordArtSize * 8u), 0, 0, proc);
    // The letters take the shape's fill colour, so the Escher translator is used here instead of
    // the PowerPoint one.
    SoTextColour(0, COLOR_EscherColorTranslate(object->fillColor, OwnerFlag(object), proc), proc);
}
