// The records a presentation is made of, as PowerPoint writes them: document and page atoms,
// slide lists, fonts, text, colour schemes, and the OfficeArt drawing of a page with its
// shapes, groups, anchors and property tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/record.h"

namespace dzfx {

// Record types, as the published binary formats number them.
namespace rt {
constexpr uint16_t kDocument = 1000;
constexpr uint16_t kDocumentAtom = 1001;
constexpr uint16_t kEndDocumentAtom = 1002;
constexpr uint16_t kSlide = 1006;
constexpr uint16_t kSlideAtom = 1007;
constexpr uint16_t kNotes = 1008;
constexpr uint16_t kNotesAtom = 1009;
constexpr uint16_t kEnvironment = 1010;
constexpr uint16_t kSlidePersistAtom = 1011;
constexpr uint16_t kMainMaster = 1016;
constexpr uint16_t kPPDrawingGroup = 1035;
constexpr uint16_t kPPDrawing = 1036;
constexpr uint16_t kFontCollection = 2005;
constexpr uint16_t kColorSchemeAtom = 2032;
constexpr uint16_t kOEPlaceholderAtom = 3011;
constexpr uint16_t kOutlineTextRefAtom = 3998;
constexpr uint16_t kTextHeaderAtom = 3999;
constexpr uint16_t kTextCharsAtom = 4000;
constexpr uint16_t kStyleTextPropAtom = 4001;
constexpr uint16_t kTextMasterStyleAtom = 4003;
constexpr uint16_t kTextBytesAtom = 4008;
constexpr uint16_t kTextSIExceptionAtom = 4009;
constexpr uint16_t kFontEntityAtom = 4023;
constexpr uint16_t kSlideListWithText = 4080;
constexpr uint16_t kUserEditAtom = 4085;
constexpr uint16_t kCurrentUserAtom = 4086;
constexpr uint16_t kPersistDirectoryAtom = 6002;

// OfficeArt drawing records.
constexpr uint16_t kDggContainer = 0xF000;
constexpr uint16_t kBStoreContainer = 0xF001;
constexpr uint16_t kDgContainer = 0xF002;
constexpr uint16_t kSpgrContainer = 0xF003;
constexpr uint16_t kSpContainer = 0xF004;
constexpr uint16_t kFdgg = 0xF006;
constexpr uint16_t kBse = 0xF007;
constexpr uint16_t kFdg = 0xF008;
constexpr uint16_t kFspgr = 0xF009;
constexpr uint16_t kFsp = 0xF00A;
constexpr uint16_t kOpt = 0xF00B;
constexpr uint16_t kClientTextbox = 0xF00D;
constexpr uint16_t kChildAnchor = 0xF00F;
constexpr uint16_t kClientAnchor = 0xF010;
constexpr uint16_t kClientData = 0xF011;
} // namespace rt

// Slide ids: slides and notes pages count from 256, masters from 0x80000000.
constexpr uint32_t kFirstSlideId = 0x100;
constexpr uint32_t kFirstMasterId = 0x80000000u;

// Slide-list instances.
constexpr uint16_t kSlideListSlides = 0;
constexpr uint16_t kSlideListMasters = 1;
constexpr uint16_t kSlideListNotes = 2;

// SlideAtom flags: follow the master's objects, colour scheme, background.
constexpr uint16_t kFollowMasterObjects = 1;
constexpr uint16_t kFollowMasterScheme = 2;
constexpr uint16_t kFollowMasterBackground = 4;
constexpr uint16_t kFollowMasterAll = 7;

// Text types of a TextHeaderAtom.
enum TextType : uint32_t {
    kTextTitle = 0, kTextBody = 1, kTextNotes = 2, kTextOther = 4, kTextCenterBody = 5,
    kTextCenterTitle = 6, kTextHalfBody = 7, kTextQuarterBody = 8
};

// Placeholder ids of an OEPlaceholderAtom.
enum PlaceholderId : uint8_t {
    kPhNone = 0, kPhMasterTitle = 1, kPhMasterBody = 2, kPhMasterCenterTitle = 3,
    kPhMasterSubtitle = 4, kPhMasterNotesSlideImage = 5, kPhMasterNotesBody = 6,
    kPhMasterDate = 7, kPhMasterSlideNumber = 8, kPhMasterFooter = 9, kPhMasterHeader = 10,
    kPhNotesSlideImage = 11, kPhNotesBody = 12, kPhTitle = 13, kPhBody = 14,
    kPhCenterTitle = 15, kPhSubtitle = 16
};

// Slide layouts of a SlideAtom.
enum SlideLayout : uint32_t {
    kLayoutTitleSlide = 0, kLayoutTitleBody = 1, kLayoutMasterTitle = 2, kLayoutTitleOnly = 7,
    kLayoutBlank = 16
};

// --- document and page atoms -------------------------------------------------------------------

struct DocumentAtomFields {
    int32_t slideWidth = 5760; // master units, 576 to the inch: 10 x 7.5 inches
    int32_t slideHeight = 4320;
    int32_t notesWidth = 4320;
    int32_t notesHeight = 5760;
    uint32_t zoomNumerator = 1;
    uint32_t zoomDenominator = 2;
    uint32_t notesMasterPersist = 0;
    uint32_t handoutMasterPersist = 0;
    uint16_t firstSlideNumber = 1;
    uint16_t slideSizeType = 0; // on-screen show
    uint8_t saveWithFonts = 0;
    uint8_t omitTitlePlaceholder = 0;
    uint8_t rightToLeft = 0;
    uint8_t showComments = 1;
};
Record DocumentAtom(const DocumentAtomFields &fields = {});
Record EndDocumentAtom();

struct SlideAtomFields {
    uint32_t layout = kLayoutTitleBody;
    std::array<uint8_t, 8> placeholders{};
    uint32_t masterId = kFirstMasterId; // 0 on a master
    uint32_t notesId = 0;
    uint16_t flags = kFollowMasterAll;
    uint16_t unused = 0;
};
Record SlideAtom(const SlideAtomFields &fields = {});
Record NotesAtom(uint32_t slideId, uint16_t flags = kFollowMasterAll);
Record SlidePersistAtom(uint32_t persistId, uint32_t slideId, uint32_t flags = 0, uint32_t texts = 0);
// A SlideListWithText container of the given instance (slides 0, masters 1, notes 2).
Record SlideList(uint16_t instance, const std::vector<Record> &children);

// Eight colours 0x00BBGGRR: background, text, shadow, title text, fill, accent, accent and
// hyperlink, accent and followed hyperlink. Instance 1 is the page's own scheme.
using ColorSchemeColors = std::array<uint32_t, 8>;
constexpr ColorSchemeColors kDefaultScheme = {0xFFFFFF, 0x000000, 0x808080, 0x000000,
                                              0xE3E0BB, 0x993333, 0x999900, 0x00CC99};
Record ColorScheme(const ColorSchemeColors &colors = kDefaultScheme, uint16_t instance = 1);

// --- fonts and text ----------------------------------------------------------------------------

// A FontEntityAtom: the face name in 32 UTF-16 units, character set, flags, font type
// (4: TrueType) and pitch-and-family. The instance is the font's index.
Record FontEntity(uint16_t index, std::string_view face, uint8_t charSet = 0,
                  uint8_t fontType = 4, uint8_t pitchAndFamily = 0x22);
Record FontCollection(const std::vector<Record> &fonts);

Record TextHeader(uint32_t textType);
Record TextChars(std::string_view utf8);       // UTF-16 characters; '\r' ends a paragraph
Record TextChars(std::u16string_view text);
Record TextBytes(std::string_view bytes);      // one byte per character
// A StyleTextPropAtom of one paragraph run and one character run with no attributes, for a
// text of `characters` characters (runs cover the text and its closing paragraph mark).
Record StyleTextProp(uint32_t characters);
Record OutlineTextRef(uint32_t index);
Record Placeholder(int32_t position, uint8_t placeholderId, uint8_t size = 0);
// A TextMasterStyleAtom of one level whose character attributes name a font, a size in
// points and a colour (scheme index 0 to 7, or 0xFE with an RGB value).
Record TextMasterStyle(uint16_t instance, uint16_t fontRef = 0, uint16_t fontSize = 18,
                       uint8_t colorIndex = 1, uint32_t rgb = 0);
Record TextSIException(); // no attributes

// The title, body or other text of a shape: header, characters and one style run.
std::vector<Record> ShapeText(uint32_t textType, std::string_view utf8);

// --- OfficeArt drawings ------------------------------------------------------------------------

// A rectangle in master units (page coordinates) or in a group's own coordinates.
struct Bounds {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One entry of a shape property table.
struct Prop {
    uint16_t id = 0;      // the property number
    uint32_t value = 0;   // the value, or the size of the complex data
    bool blipId = false;  // the value is a picture index
    Bytes complex{};      // complex data (sets the complex bit; the value becomes its size)
    static Prop Simple(uint16_t id, uint32_t value) { return Prop{id, value, false, {}}; }
    static Prop Blip(uint16_t id, uint32_t index) { return Prop{id, index, true, {}}; }
    static Prop Complex(uint16_t id, Bytes data) {
        uint32_t n = static_cast<uint32_t>(data.size());
        return Prop{id, n, false, std::move(data)};
    }
};
// Property numbers used by the fixture and the sample deck.
namespace prop {
constexpr uint16_t kLTxid = 0x0080;
constexpr uint16_t kFillColor = 0x0181;
constexpr uint16_t kFillBackColor = 0x0183;
constexpr uint16_t kFillBooleans = 0x01BF;
constexpr uint16_t kRotation = 0x0004; // 16.16 degrees
constexpr uint16_t kAdjust1 = 0x0147;  // adjust values 1 to 10: 0x0147 to 0x0150
constexpr uint16_t kLineColor = 0x01C0;
constexpr uint16_t kLineWidth = 0x01CB;
constexpr uint16_t kLineBooleans = 0x01FF;
constexpr uint16_t kShapeBooleans = 0x033F;
constexpr uint16_t kFillType = 0x0180;
constexpr uint16_t kFillOpacity = 0x0182;
constexpr uint16_t kFillBlip = 0x4186;
constexpr uint16_t kFillBlipName = 0xC187;
constexpr uint16_t kFillAngle = 0x018B;
constexpr uint16_t kFillFocus = 0x018C;
constexpr uint16_t kFillToLeft = 0x018D, kFillToTop = 0x018E, kFillToRight = 0x018F,
                   kFillToBottom = 0x0190;
constexpr uint16_t kFillRectLeft = 0x0191, kFillRectTop = 0x0192, kFillRectRight = 0x0193,
                   kFillRectBottom = 0x0194;
constexpr uint16_t kFillShadePreset = 0x0196;
constexpr uint16_t kLineStyle = 0x01CD;
constexpr uint16_t kLineDashing = 0x01CE;
constexpr uint16_t kLineStartArrowhead = 0x01D0, kLineEndArrowhead = 0x01D1;
constexpr uint16_t kLineStartArrowWidth = 0x01D2, kLineStartArrowLength = 0x01D3;
constexpr uint16_t kLineEndArrowWidth = 0x01D4, kLineEndArrowLength = 0x01D5;
} // namespace prop

// Line and fill properties of a shape, in the order a presentation program writes them. Each
// gives a list to append to a shape's props (see Join). Colours are drawing colours: 0x00BBGGRR,
// or 0x080000nn for scheme entry nn.
namespace paint {
using Props = std::vector<Prop>;
enum FillType : uint32_t {
    kSolid = 0, kPattern = 1, kTexture = 2, kPicture = 3, kShade = 4, kShadeCentre = 5,
    kShadeShape = 6, kShadeScale = 7, kBackground = 9
};
// A line of the colour and width (EMUs); dashing as the file numbers it (0 solid).
Props Line(uint32_t colour, int32_t widthEmus, uint32_t dashing = 0);
Props NoLine();
// Arrowheads at the start and end of a line: kind, width and length (0 to 2 each).
Props Arrowheads(uint32_t startKind, uint32_t endKind, uint32_t width = 1, uint32_t length = 1);
Props SolidFill(uint32_t colour);
Props NoFill();
Props SemiTransparentFill(uint32_t colour);
// A pattern fill with the built-in pattern's name ("50%") in two colours.
Props PatternFill(std::string_view name, uint32_t fore, uint32_t back);
// A texture fill with a built-in texture's name ("Granite"), or a picture index and fill
// rectangle (EMUs) of its tiles.
Props NamedTexture(std::string_view name);
Props PictureTexture(uint32_t blipIndex, const Bounds &tileEmus);
Props PictureFill(uint32_t blipIndex);
// A shaded fill of the type from fore to back; angle in whole degrees (omitted when absent),
// focus in percent.
Props GradientFill(FillType type, uint32_t fore, uint32_t back, std::optional<int32_t> angle,
                   int32_t focus);
// A shaded fill from centre whose four fillTo properties are given.
Props CentreGradientFill(uint32_t fore, uint32_t back, int32_t focus);
Props PresetGradient(uint32_t preset);
Props Join(std::initializer_list<Props> parts);
} // namespace paint

// An OPT record: version 3, instance = number of properties, fixed part then complex data.
Record Opt(const std::vector<Prop> &props, uint16_t type = rt::kOpt);
Record Fsp(uint16_t shapeType, uint32_t spid, uint32_t flags);
Record Fspgr(const Bounds &r);
Record ClientAnchor(const Bounds &r); // 16-bit top, left, right, bottom
Record ChildAnchor(const Bounds &r);  // 32-bit left, top, right, bottom
Record ClientData(const std::vector<Record> &children);
Record ClientTextbox(const std::vector<Record> &children);

// FSP flags.
constexpr uint32_t kFspGroup = 0x001, kFspChild = 0x002, kFspPatriarch = 0x004,
                   kFspHaveMaster = 0x020, kFspFlipH = 0x040, kFspFlipV = 0x080,
                   kFspConnector = 0x100, kFspHaveAnchor = 0x200, kFspBackground = 0x400,
                   kFspHaveSpt = 0x800;

// Shape types.
constexpr uint16_t kShapeNone = 0, kShapeRectangle = 1, kShapeRoundRectangle = 2,
                   kShapeEllipse = 3, kShapeLine = 20, kShapeBentConnector3 = 34, kShapeTextBox = 202;

// A shape of a drawing; with children it is a group, whose anchor places it on its parent and
// whose group rectangle is the coordinate space of its children.
struct Shape {
    uint16_t type = kShapeRectangle;
    Bounds anchor{};                   // client anchor at the top level, child anchor in a group
    std::vector<Prop> props{};
    std::vector<Record> clientData{};  // e.g. a Placeholder
    std::vector<Record> textbox{};     // e.g. ShapeText(...) or an OutlineTextRef
    std::vector<Shape> children{};     // a group when not empty
    std::optional<Bounds> groupRect{}; // default: the anchor
    uint32_t flags = 0;                // more FSP flags; the drawing sets group, child, anchor, spt
    std::vector<Record> extra{};       // more records at the end of the shape container
    std::string tag{};                 // tags the shape container
};

// A rectangle placeholder without fill or line of its own (the master's styles draw its text),
// holding the given text records.
Shape PlaceholderShape(const Bounds &area, int32_t position, uint8_t placeholderId,
                       std::vector<Record> text);

// The drawing of one page (a PPDrawing record around an OfficeArt drawing container). Shape
// ids are given in document order from drawingId * 1024 on, the patriarch first.
class Drawing {
public:
    explicit Drawing(uint32_t drawingId) : id_(drawingId) {}
    Drawing &Add(Shape shape);
    Drawing &Background(Shape shape); // the page's background shape
    Record Build() const;
    uint32_t Id() const { return id_; }

private:
    uint32_t id_;
    std::vector<Shape> shapes_{};
    std::optional<Shape> background_{};
};

// The drawing group of the document: a PPDrawingGroup holding an OfficeArt drawing-group
// container whose FDGG accounts for the drawings found in `pages` (their FDG records).
Record DrawingGroup(const std::vector<const Record *> &pages, const std::vector<Record> &extra = {});

} // namespace dzfx
