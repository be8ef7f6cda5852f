// Text: the text records kept for shapes and slides, the master styles and the font table.
#pragma once

#include <cstdint>

#include "presentation/lists.h"
#include "storage/storage.h"
#include "dozud_iz97.h"
#include "text/strings.h"

struct FilterProc;
struct DrawObject;
struct SlideTableEntry;

// Text record types of the presentation stream.
constexpr uint16_t kRtOEPlaceholderAtom = 3011;
constexpr uint16_t kRtOutlineTextRefAtom = 3998;
constexpr uint16_t kRtTextHeaderAtom = 3999;
constexpr uint16_t kRtTextCharsAtom = 4000;
constexpr uint16_t kRtStyleTextPropAtom = 4001;
constexpr uint16_t kRtMasterTextPropAtom = 4002;
constexpr uint16_t kRtTextMasterStyleAtom = 4003;
constexpr uint16_t kRtTextRulerAtom = 4006;
constexpr uint16_t kRtTextBytesAtom = 4008;
constexpr uint16_t kRtTextSpecialInfoDefaultAtom = 4009;
constexpr uint16_t kRtTextSpecialInfoAtom = 4010;
constexpr uint16_t kRtFontEntityAtom = 4023;
constexpr uint16_t kRtLineBreaking = 4050;
constexpr uint16_t kRtSlideNumberMCAtom = 4056;
constexpr uint16_t kRtHeadersFooters = 4057;
constexpr uint16_t kRtHeadersFootersAtom = 4058;
constexpr uint16_t kRtCString = 4026;
constexpr uint16_t kRtExHyperlinkAtom = 4051;
constexpr uint16_t kRtExHyperlink = 4055;
constexpr uint16_t kRtTxInteractiveInfoAtom = 4063;
constexpr uint16_t kRtInteractiveInfoAtom = 4083;
constexpr uint16_t kRtDateTimeMCAtom = 4087;
constexpr uint16_t kRtGenericDateMCAtom = 4088;
constexpr uint16_t kRtHeaderMCAtom = 4089;
constexpr uint16_t kRtFooterMCAtom = 4090;
constexpr uint16_t kRtStyleTextProp9Atom = 4012;
constexpr uint16_t kRtBinaryTagDataBlob = 5003;

// Bytes of the fixed-layout text records (their frames).
constexpr uint32_t kTextHeaderAtomBytes = 4;
constexpr uint32_t kOutlineTextRefAtomBytes = 4; // the index of the slide's outline text
constexpr uint32_t kPlaceholderAtomBytes = 8;    // placement id, placeholder id, size, unused
constexpr uint32_t kSlideNumberMCAtomBytes = 4;  // the field's character position
constexpr uint32_t kFontEntityAtomBytes = 68; // a 32-unit face name and four bytes of flags
constexpr uint32_t kLineBreakingBytes = 4;
constexpr uint32_t kHeadersFootersAtomBytes = 4; // date format, flags
constexpr uint32_t kFieldAtomBytes = 4;          // a header/footer field's character position
constexpr uint32_t kDateTimeMCAtomBytes = 5;     // the position, then the field's date format
constexpr uint32_t kExHyperlinkAtomBytes = 4;    // the hyperlink id
// Sound reference, hyperlink id and action; the rest of the record is not read.
constexpr uint32_t kInteractiveInfoAtomBytes = 9;
constexpr uint32_t kTxInteractiveInfoAtomBytes = 8; // first character, end character

// Text read from the document stream at its position: count bytes as 8-bit characters, or as
// 16-bit code units. No more is read than the stream still holds.
STRING STRING_AssignFromByteStream(uint32_t count, FilterProc *proc);
STRING STRING_AssignFromWordStream(uint32_t count, FilterProc *proc);

// Text types of a text header; the master style table keeps nine of them.
constexpr uint32_t kTextTypeTitle = 0;
constexpr uint32_t kTextTypeBody = 1;
constexpr uint32_t kTextTypeNotes = 2;
constexpr uint32_t kTextTypeOther = 4;
constexpr uint32_t kTextTypeCenterBody = 5;
constexpr uint32_t kTextTypeCenterTitle = 6;
constexpr uint32_t kTextTypeHalfBody = 7;
constexpr uint32_t kTextTypeQuarterBody = 8;
constexpr uint32_t kTextTypes = 9;
constexpr uint32_t kTextLevels = 5;

// Placeholder types as a shape holds them once its placeholder record is read.
constexpr uint32_t kPlaceholderNone = 0;
constexpr uint32_t kPlaceholderMasterTitle = 1;
constexpr uint32_t kPlaceholderMasterBody = 2;
constexpr uint32_t kPlaceholderMasterCenterTitle = 3;
constexpr uint32_t kPlaceholderMasterDate = 7;
constexpr uint32_t kPlaceholderMasterSlideNumber = 8;
constexpr uint32_t kPlaceholderMasterFooter = 9;
constexpr uint32_t kPlaceholderMasterHeader = 10;
constexpr uint32_t kPlaceholderTitle = 13;
constexpr uint32_t kPlaceholderBody = 14;
constexpr uint32_t kPlaceholderCenterTitle = 15;
constexpr uint32_t kPlaceholderSubtitle = 16;
constexpr uint32_t kPlaceholderObject = 19;
constexpr uint32_t kPlaceholderChart = 20;
constexpr uint32_t kPlaceholderTable = 21;
constexpr uint32_t kPlaceholderClipArt = 22;
constexpr uint32_t kPlaceholderOrgChart = 23;
constexpr uint32_t kPlaceholderMedia = 24;
// The picture of the slide on the notes master and on a notes page.
constexpr uint32_t kPlaceholderMasterNotesSlideImage = 5;
constexpr uint32_t kPlaceholderNotesSlideImage = 11;

// placeholderFlags of a shape.
constexpr uint32_t kPlaceholderIsTitle = 0x1;

// Prompt string numbers of the host utility library for empty placeholders.
constexpr uint32_t kPromptTitle = 82737;
constexpr uint32_t kPromptSubtitle = 82738;
constexpr uint32_t kPromptClipArt = 82739;
constexpr uint32_t kPromptObject = 82740;
constexpr uint32_t kPromptChart = 82741;
constexpr uint32_t kPromptTable = 82742;
constexpr uint32_t kPromptOrgChart = 82743;
constexpr uint32_t kPromptMedia = 82744;
constexpr uint32_t kPromptBody = 82745;
constexpr uint32_t kPromptCapacity = 256; // 16-bit units of the shared prompt buffer

// Paragraph mask bits of master style levels and paragraph runs.
constexpr uint32_t kParaBulletFlags = 0x0000000F;
constexpr uint32_t kParaBulletFont = 0x00000010;
constexpr uint32_t kParaBulletColour = 0x00000020;
constexpr uint32_t kParaBulletSize = 0x00000040;
constexpr uint32_t kParaBulletChar = 0x00000080;
constexpr uint32_t kParaLeftMargin = 0x00000100;
constexpr uint32_t kParaUnused = 0x00000200;
constexpr uint32_t kParaIndent = 0x00000400;
constexpr uint32_t kParaAlignment = 0x00000800;
constexpr uint32_t kParaLineSpacing = 0x00001000;
constexpr uint32_t kParaSpaceBefore = 0x00002000;
constexpr uint32_t kParaSpaceAfter = 0x00004000;
constexpr uint32_t kParaDefaultTabSize = 0x00008000;
constexpr uint32_t kParaFontAlignment = 0x00010000;
constexpr uint32_t kParaWrapFlags = 0x000E0000;
constexpr uint32_t kParaTabStops = 0x00100000;
constexpr uint32_t kParaTextDirection = 0x00200000;
// The short form of a paragraph run: bullet flags, bullet colour and space before only.
constexpr uint32_t kParaBulletColourForm = 0x00002021;

// Character mask bits of master style levels and character runs.
constexpr uint32_t kCharStyleBits = 0x0000FFFF;
constexpr uint32_t kCharFont = 0x00010000;
constexpr uint32_t kCharSize = 0x00020000;
constexpr uint32_t kCharColour = 0x00040000;
constexpr uint32_t kCharPosition = 0x00080000;
constexpr uint32_t kCharEastAsianFont = 0x00200000;
constexpr uint32_t kCharAnsiFont = 0x00400000;
constexpr uint32_t kCharSymbolFont = 0x00800000;
constexpr uint32_t kCharFurtherFont = 0x01000000;

// Style bits of a character run.
constexpr uint32_t kFontBold = 0x1;
constexpr uint32_t kFontItalic = 0x2;
constexpr uint32_t kFontUnderline = 0x4;

// Tab stop types as the file gives them (TabStop::type).
constexpr uint16_t kTabStopLeft = 0;
constexpr uint16_t kTabStopCentre = 1;
constexpr uint16_t kTabStopRight = 2;
constexpr uint16_t kTabStopDecimal = 3;

// Bullet flags of a level.
constexpr uint16_t kBulletOn = 0x1;
constexpr uint16_t kBulletOwnFont = 0x2;
constexpr uint16_t kBulletOwnColour = 0x4;

// givenMask of a character run (FontStyle).
constexpr uint32_t kGivenFont = 0x1;
constexpr uint32_t kGivenSize = 0x2;
constexpr uint32_t kGivenColour = 0x4;
constexpr uint32_t kGivenPosition = 0x8;
// givenMask of a paragraph run (TextStyle).
constexpr uint32_t kGivenBulletChar = 0x10;
constexpr uint32_t kGivenBulletFont = 0x20;
constexpr uint32_t kGivenBulletSize = 0x40;
constexpr uint32_t kGivenBulletColour = 0x80;
constexpr uint32_t kGivenAlignment = 0x800;

// Colours in the file's form: a scheme index in the low byte under the high byte 8.
constexpr uint32_t kSchemeColour0 = 0x08000000u;
constexpr uint32_t kSchemeColour1 = 0x08000001u;
constexpr uint32_t kNoBulletColour = 0xFFFFFFFFu; // the text colour is used

constexpr uint16_t kNoFont = 0xFFFF;
constexpr uint32_t kDefaultTabSize = 576; // one inch

// Ruler record mask bits.
constexpr uint32_t kRulerDefaultTabSize = 0x0001;
constexpr uint32_t kRulerTabStops = 0x0004;
constexpr uint32_t kRulerLeftMargin1 = 0x0008;  // levels 2 to 5 follow at 0x10 to 0x80
constexpr uint32_t kRulerIndent1 = 0x0100;      // levels 2 to 5 follow at 0x200 to 0x1000
constexpr uint32_t kRulerTabBracket = 0x00FC;   // tab stops or margins: a begin/end pair

// The indents of one text level.
struct Ruler {
    uint32_t firstIndent;
    uint32_t leftMargin;
    uint8_t firstIndentGiven;
    uint8_t leftMarginGiven;
};

// One tab stop of a master level: position in master units, type as in the file (0 left,
// 1 centre, 2 right, 3 decimal).
struct TabStop {
    uint32_t position;
    uint16_t type;
};

// Character attributes: a master style, or one character run of a text.
struct FontStyle {
    uint32_t givenMask; // kGiven* bits a run gave; 0 in the master table
    uint32_t font;
    uint32_t altFont; // East Asian, ANSI or symbol font, when hasAltFont
    uint32_t size;    // points
    uint32_t count;   // characters a run covers
    uint32_t styleBits;
    uint32_t colour; // file colour form
    int16_t position; // baseline offset, percent of the size
    uint8_t hasAltFont;
};

// Paragraph attributes of one indent level.
struct TextLevelStyle {
    uint16_t level;
    uint16_t bulletFlags;
    uint16_t bulletChar;
    uint16_t bulletFont;
    uint16_t bulletSize;
    uint32_t bulletColour; // kNoBulletColour: none
    uint32_t alignment;    // 1 left, 2 right, 3 centre, 4 justify
    int16_t lineSpacing;
    int16_t spaceBefore;
    int16_t spaceAfter;
    uint32_t bulletNumber;
    TabStop *tabStops; // shared by the levels copied from this one; owned by TextState
    uint16_t tabStopCount;
    Ruler ruler;
    uint32_t defaultTabSize;
};

// One paragraph run of a text.
struct TextStyle {
    uint32_t givenMask;
    uint32_t count;
    TextLevelStyle levelStyle;
};

// One header or footer field of a text: its character position and record type, and for a
// date-and-time field (4087) the date format it shows.
struct HeaderFooter {
    uint32_t position;
    uint16_t type;
    uint8_t dateFormat;
};

// Date formats of automatic dates, as date-and-time fields and the settings atom number them:
// 0 short date, 1 long date with the weekday, 2 day month year, 3 month day year, 4 day and
// abbreviated month and year, 5 month and year, 6 abbreviated month and year, 7 short date
// with a 24-hour time, 8 with a 12-hour time, 9 hours and minutes, 10 with seconds, 11 and 12
// the same on the 12-hour clock. The host writes them in the language of the text.
constexpr uint8_t kDateFormatShortDate = 0;
constexpr uint8_t kDateFormatLast = 12;

// The text special info runs of a text (4010) and the document's defaults (4009): the masks
// of the values a run gives, in the order they are stored. The language is a Windows
// language id.
constexpr uint32_t kSpecialInfoSpelling = 0x0001;
constexpr uint32_t kSpecialInfoLanguage = 0x0002;
constexpr uint32_t kSpecialInfoAltLanguage = 0x0004;
constexpr uint32_t kSpecialInfoPp10Ext = 0x0020;
constexpr uint32_t kSpecialInfoBidi = 0x0040;
constexpr uint32_t kSpecialInfoSmartTags = 0x0200;
// The language of a text that names none, in a document that names none: US English.
constexpr uint16_t kLanguageUsEnglish = 0x0409;

// One item of a headers-and-footers settings table: 0 date, 1 slide number (its text is the
// header text), 2 footer, 3 header.
struct HeaderFooterSetting {
    STRING text;         // the fixed text; owned
    uint16_t dateFormat; // the date: the format of an automatic date, 255 for a fixed text
    uint8_t enabled;     // the item is shown
};
constexpr uint32_t kHeaderFooterItems = 4;
constexpr uint32_t kHeaderFooterDate = 0;
constexpr uint32_t kHeaderFooterNumber = 1;
constexpr uint32_t kHeaderFooterFooter = 2;
constexpr uint32_t kHeaderFooterHeader = 3;
constexpr uint16_t kHeaderFooterFixedDate = 255;

// Flags of the headers-and-footers settings atom.
constexpr uint16_t kHfDateOn = 0x01;
constexpr uint16_t kHfAutoDate = 0x02;
constexpr uint16_t kHfFixedDate = 0x04;
constexpr uint16_t kHfSlideNumberOn = 0x08;
constexpr uint16_t kHfHeaderOn = 0x10;
constexpr uint16_t kHfFooterOn = 0x20;

// Instances of the headers-and-footers container: a page's own settings (a slide's or a
// notes page's), the document's for its slides, and the document's for its notes pages.
constexpr uint16_t kHeadersFootersOfSlide = 0;
constexpr uint16_t kHeadersFootersOfDocument = 3;
constexpr uint16_t kHeadersFootersOfNotes = 4;

// One hyperlink: a definition of the document's list, or a reference of a shape or text to
// one. A reference copies the fields of the definition it resolves to.
struct HyperLink {
    uint32_t first;      // first character of the run the link covers
    uint32_t last;       // last character of the run, inclusive; 0 for the whole shape
    uint32_t id;         // the definition's id, or the id a reference names
    uint32_t kind;       // kLinkName, kLinkTarget or kLinkLocation: the last string read
    uint32_t linkHandle; // the host's handle of the hyperlink; 0 when none
    uint32_t nameHandle; // the host's handle of the friendly name; 0 when none
    uint16_t resolved;   // a reference matched a definition
};

// String instances of a hyperlink definition, which are also its kinds.
constexpr uint32_t kLinkName = 0;
constexpr uint32_t kLinkTarget = 1;
constexpr uint32_t kLinkLocation = 3;
// Code units of a hyperlink string that are kept; a longer one is cut.
constexpr uint32_t kLinkStringUnits = 256;
// Actions of an interactive info record that follow a hyperlink.
constexpr uint8_t kActionJump = 3;
constexpr uint8_t kActionHyperlink = 4;
// The text colour of a hyperlink run: scheme colour 6.
constexpr uint32_t kHyperlinkColour = 0x08000006u;

// One text of a slide in the document's slide list.
struct OutlineTextEntry {
    STRING text;
    ListHeader hyperlinks; // the text's hyperlink runs
    uint32_t textType;
    uint32_t styleAtomOffset; // header offset of its 4001 or 4002 record; 0 when none
    uint8_t hasText;
    uint8_t hasMasterTextProps;
    uint32_t slideNumberPosition;
    uint16_t metaCharType; // 4056 when the text holds a slide-number field
    uint32_t specialInfoAtomOffset; // header offset of its 4010 record; 0 when none
};

// The text room's share of the instance record.
// The master styles of one master. ownStyles is 1 for a main master, and for any other master
// whose container gave master style records; a master without them shows the styles of its
// own master, or of the document's first main master.
struct MasterStyleTable {
    FontStyle fonts[kTextTypes][kTextLevels];
    TextLevelStyle levels[kTextTypes][kTextLevels];
    uint8_t ownStyles;
};

struct TextState {
    uint32_t fontCount;       // fonts declared so far
    uint32_t documentCharSet; // the host's character set, replaced by the property sets' code page
    uint32_t lineBreaking;    // the line-breaking setting of the Document container
    // The master styles: one character and one paragraph style per text type and level.
    FontStyle masterFonts[kTextTypes][kTextLevels];
    TextLevelStyle masterLevels[kTextTypes][kTextLevels];
    // The table of each master (MasterStyleTable elements, by master index), copied from the
    // table above once the master has been read into it.
    ListHeader masterStyles;
    // The environment's master style record, read once: every master's table starts from the
    // levels it gave its text type.
    FontStyle seedFonts[kTextLevels];
    TextLevelStyle seedLevels[kTextLevels];
    uint32_t seedType;
    uint8_t seedRead;
    uint32_t masterStyleRecords; // master style records met in masters so far
    // Every tab-stop array the master levels point at (void * elements). Levels copied from
    // one another share arrays; this list is their single owner and frees each once.
    ListHeader tabStopBlocks;
    ListHeader paragraphRuns; // TextStyle elements of the text read last
    ListHeader characterRuns; // FontStyle elements of the text read last
    // The prompt of the placeholder read last; every empty placeholder borrows it.
    uint16_t promptBuffer[kPromptCapacity];
    uint8_t slideNumberFieldSeen; // a slide-number field occurs in the document's texts
    // The character set the host gave at open; unlike documentCharSet, the property sets
    // never replace it. Under Shift-JIS a backslash goes out as the yen sign.
    uint32_t hostCharSet;
    // The text being output: a paragraph end has been output (the paragraphs after it get
    // their space before), and a character other than a space has been output in the current
    // paragraph (its bullet is decided).
    uint8_t paragraphBroken;
    uint8_t paragraphStarted;
    // The styles in force where a header or footer field was met, for the field's own text;
    // they point into the text being output and are cleared when its output ends.
    const FontStyle *currentFontStyle;
    TextLevelStyle *currentLevelStyle;
    // The shape whose text is being output, for the automatic numbering of its bullets.
    const DrawObject *outputShape;
    // The headers-and-footers settings: the document's, and those of the slide being shown
    // when it has a container of its own (the save area's useSlideHeaderFooter says which).
    // Notes pages without settings of their own take the document's notes settings.
    HeaderFooterSetting documentHeaderFooters[kHeaderFooterItems];
    HeaderFooterSetting slideHeaderFooters[kHeaderFooterItems];
    HeaderFooterSetting notesHeaderFooters[kHeaderFooterItems];
    uint8_t headerFooterContainerRead; // some container of the slides has been read
    uint8_t notesHeaderFootersRead;    // the document's notes settings have been read
    uint16_t defaultLanguage; // the document's default text language (4009); 0 when none
    ListHeader hyperlinks; // HyperLink definitions of the document, in their order
};

// Releases every heap block of the text state and clears it.
void TEXT_DestroyState(TextState *state, FilterProc *proc);

bool LIST_ResizeOutlineTextEntryList(ListHeader *list);
void LIST_DestroyOutlineTextEntryList(ListHeader *list, FilterProc *proc);
void LIST_DestroyOutlineTextEntry(OutlineTextEntry *entry, FilterProc *proc);
bool LIST_ResizeHyperLinkList(ListHeader *list);
void LIST_DestroyHyperLinkList(ListHeader *list, FilterProc *proc);
bool LIST_ResizeHeaderFooterList(ListHeader *list);
void LIST_DestroyHeaderFooterList(ListHeader *list, FilterProc *proc);
bool LIST_ResizeTextStyleList(ListHeader *list);
bool LIST_ResizeFontStyleList(ListHeader *list);
bool LIST_ResizePointerList(ListHeader *list);

// --- text records ------------------------------------------------------------------------------
// Document level: the texts of the slide lists. The header record adds an outline text to the
// slide entry and returns it (null when it cannot be added); the others fill the current one.
OutlineTextEntry *PARSER_Doc_PST_TEXT_HEADER_ATOM(SlideTableEntry *slide, FilterProc *proc);
void PARSER_Doc_PST_TEXT_CHARS_ATOM(OutlineTextEntry *entry, uint32_t length, FilterProc *proc);
void PARSER_Doc_PST_TEXT_BYTES_ATOM(OutlineTextEntry *entry, uint32_t length, FilterProc *proc);
// A style record (4001) or master style record (4002) of an outline text.
void PARSER_Doc_PST_TEXT_PROP_ATOM(OutlineTextEntry *entry, const RecordHeader *header,
                                   FilterProc *proc);
// A slide-number field inside an outline text.
void PARSER_Doc_PST_SLIDE_NUMBER_MC_ATOM(OutlineTextEntry *entry, FilterProc *proc);

// Slide level: the outline-text reference and placeholder records of the current shape.
void PARSER_PST_OUTLINE_TEXT_REF_ATOM(DrawObject *object, FilterProc *proc);
void PARSER_PST_OE_PLACEHOLDER(DrawObject *object, FilterProc *proc);
// The data of a programmable tag of a shape: the PowerPoint 9 text properties it holds give
// the automatic numbering of the shape's paragraphs. The stream is at the record's body.
void PARSER_PST_BINARY_TAG_DATA(DrawObject *object, const RecordHeader *header, FilterProc *proc);

// Masks of the PowerPoint 9 paragraph, character and language properties: the fields that
// follow each mask, in order.
constexpr uint32_t kPf9BulletBlip = 0x00800000;      // s16 picture bullet
constexpr uint32_t kPf9BulletScheme = 0x01000000;    // u16 scheme, u16 start number
constexpr uint32_t kPf9BulletHasScheme = 0x02000000; // u16 1 when numbered
constexpr uint32_t kCf9Pp10Ext = 0x00100000;         // u32
constexpr uint32_t kSiSpell = 0x0001, kSiLanguage = 0x0002, kSiAltLanguage = 0x0004; // u16 each
constexpr uint32_t kSiPp10Ext = 0x0020;              // u32
constexpr uint32_t kSiBidi = 0x0040;                 // u16
constexpr uint32_t kSiSmartTag = 0x0200;             // u32
// The index of a character run's PowerPoint 9 entry: bits 10 to 13 of its style bits.
constexpr uint32_t kCharPp9Shift = 10;
constexpr uint32_t kCharPp9Mask = 0xF;
void PARSEUTIL_SetPlaceholderDefaultString(DrawObject *object, uint32_t number, FilterProc *proc);

// The font table entry handler of the document walk: declares one font to the host.
void PARSER_PST_FONT_ENTITY_ATOM(FilterProc *proc);

// --- master text styles ------------------------------------------------------------------------
// Reads one master style record, whose body the stream is at, into the table for textType,
// seeding its levels from baseType.
void STYLE_CreateMaster(uint32_t length, uint32_t textType, uint32_t baseType, FilterProc *proc);
// A master style record met inside a page; its instance is its text type.
void PARSER_PST_TX_MASTER_STYLE_ATOM(uint32_t length, uint32_t instance, FilterProc *proc);
bool STYLEUTIL_IsDerivedStyle(uint32_t textType);
// The environment's master style record, whose body the stream is at: read into the table once,
// before the first main master, and kept as the seed of every master's table.
void STYLE_CreateEnvironmentMaster(uint32_t length, uint32_t textType, FilterProc *proc);
// Before a master is read: the table starts from the seed, or, given a master index, from that
// master's table (a title master's own master).
void STYLE_BeginMaster(bool fromMaster, uint32_t fromIndex, FilterProc *proc);
// After a master is read: the table becomes that master's. A main master always owns its styles;
// another only when it gave master style records.
void STYLE_EndMaster(uint32_t index, bool mainMaster, uint32_t recordsBefore, FilterProc *proc);
bool LIST_ResizeMasterStyleTableList(ListHeader *list);
// Copies of the records of the table of the page's master. A text type above 8 reads as the
// other text (4), an indent level above 4 as level 4.
TextLevelStyle STYLEUTIL_GetTextLevelStyle(uint32_t textType, uint32_t level, FilterProc *proc);
FontStyle STYLE_GetFontStyle(uint32_t textType, uint32_t level, FilterProc *proc);
uint32_t TEXT_ConvertAlignment(uint32_t fileAlignment);

// --- style runs and rulers ---------------------------------------------------------------------
// Fills the paragraph and character run lists from the shape's style record: n characters to
// cover (0 for a prompt, whose runs then get textLength).
void STYLE_ReadModifiedStyles(DrawObject *object, uint32_t n, uint32_t textLength,
                              FilterProc *proc);
void STYLE_ReadTextLineStyleAttributes(DrawObject *object, TextStyle *element, FilterProc *proc);
FontStyle STYLE_ReadFontAttributes(uint32_t left, FontStyle *element, FilterProc *proc);
// Reads the shape's ruler record into its rulers and emits its tab stops to the host.
void STYLE_ReadModifiedRuler(DrawObject *object, FilterProc *proc);
void STYLE_DestroyRuler(Ruler *ruler, FilterProc *proc);

// --- applying styles ---------------------------------------------------------------------------
// Character attributes of a run: colour, script-class fonts, font, size, bold, italic,
// underline and the raised or lowered baseline.
void STYLE_ApplyFontStyle(const DrawObject *object, const FontStyle *fs, FilterProc *proc);
// Paragraph attributes of a level: alignment, spacing, indents, then its bullet and tab stops.
// fs gives the size the spacings are measured in and the bullet's defaults.
void STYLE_ApplyTextLevelStyle(TextLevelStyle *ls, const FontStyle *fs, FilterProc *proc);
// The bullet of a paragraph whose first character has not been output yet; numbers it.
void STYLE_CreateBulletCounter(TextLevelStyle *ls, const FontStyle *fs, FilterProc *proc);
void STYLE_ApplyTabs(const TextLevelStyle *ls, FilterProc *proc);
// Default tab distance and default indent, for a text without a ruler record.
void STYLE_ApplyDefaultTabs(const TextLevelStyle *ls, FilterProc *proc);
// Font, size and colour of WordArt text, from the shape's properties.
void STYLE_ApplyWordArtStyle(const DrawObject *object, FilterProc *proc);
// A spacing of a level in master units for characters of size points: 0 or more is a
// percentage of the line, below 0 already master units.
int16_t PARSEUTIL_ScaleSpacing(uint32_t size, int16_t spacing);

// --- text placement and output -----------------------------------------------------------------
// The style mode of STRING_Display: no style runs and no bullets, or the text's own runs.
constexpr uint16_t kStyleModeNone = 0;
constexpr uint16_t kStyleModeOwn = 1;
// Text frame flags (DzTextFrame::flags).
constexpr uint32_t kFrameNoWordWrap = DZ_FRAME_NO_WRAP;
constexpr uint32_t kFrameAnchorTop = DZ_FRAME_TOP;
constexpr uint32_t kFrameAnchorBottom = DZ_FRAME_BOTTOM;
constexpr uint32_t kFrameAnchorMiddle = DZ_FRAME_MIDDLE;
constexpr uint32_t kFrameTitle = DZ_FRAME_TITLE;
constexpr uint32_t kFrameShrinkToFit = DZ_FRAME_SHRINK_TO_FIT;
constexpr uint32_t kFrameGrowToText = DZ_FRAME_GROW_TO_TEXT;
// The character a backslash becomes under the host's Japanese character set.
constexpr uint16_t kYenSign = 165;
// A text transform item of the vertical text turn.
constexpr int32_t kVerticalTextAngle = -900;
// The point text record's kind.
constexpr uint32_t kPointTextKind = 6;

// Outputs one shape's text (or a placeholder's prompt): its frame, transform, styles and
// characters. fieldFlag lets header and footer fields replace their star characters.
void STRING_Display(DrawObject *object, const uint16_t *text, uint32_t length, uint8_t fieldFlag,
                    uint16_t styleMode, FilterProc *proc);
// The frame the shape's text flows in: its text rectangle less the margins, and the flags.
DzTextFrame TEXT_AdjustFrame(const DrawObject *object, FilterProc *proc);
// Opens the text's frame (804), or places an object placeholder's text at a point (786).
void TEXT_SetupPlacement(const DrawObject *object, const DzTextFrame &frame, FilterProc *proc);
void TEXT_DisplayStringUsingNewStyle(DrawObject *object, const uint16_t *text, uint32_t length,
                                     uint8_t fieldFlag, FilterProc *proc);
void TEXT_DisplayStringUsingDefaultStyle(DrawObject *object, const uint16_t *text,
                                         uint32_t length, uint8_t fieldFlag, uint16_t styleMode,
                                         FilterProc *proc);
void TEXT_DisplayStringUsingCurrentStyle(DrawObject *object, const uint16_t *text,
                                         uint32_t length, uint8_t fieldFlag, uint16_t levelFlag,
                                         FilterProc *proc);
// One character at index i of a text of length characters; ls and fs may be null (no style in
// force: the steps that need one are left out).
void TEXT_DisplayCharacter(DrawObject *object, uint16_t c, uint32_t i, uint32_t length,
                           uint8_t fieldFlag, TextLevelStyle *ls, const FontStyle *fs,
                           uint16_t levelFlag, FilterProc *proc);
// A number in decimal (a slide number); pad writes at least seven digits.
void TEXT_DisplayNumber(DrawObject *object, int32_t value, uint8_t pad, FilterProc *proc);

// --- hyperlink runs and header/footer fields of a text -----------------------------------------
// The cursor over the object's hyperlink references while its text is output.
bool TEXTUTIL_IsWithinHyperLink(const DrawObject *object, uint32_t i, FilterProc *proc);
bool TEXTUTIL_AtHyperLinkEnd(const DrawObject *object, uint32_t i, FilterProc *proc);
void TEXTUTIL_GotoNextHyperLink(const DrawObject *object, FilterProc *proc);
// The tags around the characters of the current reference.
void TEXTUTIL_OpenHyperLinkTag(const DrawObject *object, FilterProc *proc);
void TEXTUTIL_CloseHyperLinkTag(const DrawObject *object, FilterProc *proc);
void STYLE_ApplyHyperLinkStyle(const DrawObject *object, FilterProc *proc);
void STYLE_RemoveHyperLinkStyle(const DrawObject *object, const FontStyle *fs, FilterProc *proc);
// True when index i of the object's text holds a header or footer field; sets its kind.
bool HF_IsAHeaderFooterOffset(DrawObject *object, uint32_t i, uint8_t fieldFlag, FilterProc *proc);
// Outputs the current value of the field found last, at index i of the object's text.
void HF_Display(DrawObject *object, uint32_t i, FilterProc *proc);
// The language of character i of the object's text: its special info run's, else the
// document's default, else US English.
uint16_t TEXT_LanguageAt(const DrawObject *object, uint32_t i, FilterProc *proc);
// The document's default text special info record (the stream at its body).
void PARSER_PST_TEXT_SPECIAL_INFO_DEFAULT_ATOM(const RecordHeader *header, FilterProc *proc);
// True for a date field whose date is shown and automatic.
bool HF_IsAutoDateFooter(const DrawObject *object, FilterProc *proc);

// --- hyperlink records -------------------------------------------------------------------------
// Reads one hyperlink definition container, whose children the stream is at, up to the end of
// its record into the document's list, and declares it to the host.
void PARSER_EX_HYPERLINK(const RecordCursor *record, FilterProc *proc);
// An interactive info record of an outline text, or of a shape: adds a reference to the list
// and resolves it against the document's definitions. The shape's returns the new entry.
void PARSEUTIL_SetupDocHyperLink(OutlineTextEntry *entry, FilterProc *proc);
HyperLink *PARSER_INTERACTIVE_INFO_ATOM(DrawObject *object, FilterProc *proc);
// A text interactive info record: the run of the last reference of the list.
void PARSEUTIL_SetHyperLinkRange(ListHeader *list, FilterProc *proc);
void PARSER_PST_TX_INTERACTIVE_INFO_ATOM(DrawObject *object, FilterProc *proc);
// The tags of one hyperlink entry, opened and closed.
void TEXTUTIL_OpenLinkTag(const HyperLink *link, FilterProc *proc);
void TEXTUTIL_CloseLinkTag(const HyperLink *link, FilterProc *proc);

// --- headers and footers ------------------------------------------------------------------------
// Reads a headers-and-footers container (the stream at its body) into the document's table
// (instance 3), the notes pages' (instance 4) or the page's own (instance 0); any other
// instance is passed over.
void PARSER_PST_HEADERS_FOOTERS(const RecordHeader *header, FilterProc *proc);
// A field record (4056, 4087, 4088, 4089 or 4090) of a shape's text.
void PARSER_HEADERS_AND_FOOTERS_ATOMS(DrawObject *object, uint16_t type, FilterProc *proc);
// The settings entry in force for item 0 to 3.
const HeaderFooterSetting &HF_Locate(uint32_t item, FilterProc *proc);
// True when the object's date, slide number or footer is shown on the current page; a master
// placeholder of one of those kinds counts as that item.
bool HF_IsEnabledHeaderFooter(const DrawObject *object, FilterProc *proc);
