// The content of the built-in sample deck. Page coordinates are master units (576 to the
// inch) on a 10 x 7.5 inch slide and a 7.5 x 10 inch notes page.
#include "samples/sample_deck.h"

#include <iterator>
#include <string>

using namespace dzfx;

namespace {

// Builds a whole presentation in memory: three masters, six slides and two notes pages. Small
// helpers make styled shapes, SampleDeck gathers them into one Drawing per page, and each built
// Drawing is handed to the presentation along with the page's settings. Pages are added in order
// of dependence, because a title master, the title slide and the notes pages carry the slideId of
// a page added earlier. Placeholders on slides mostly hold just an index into the texts passed as
// that slide's outline, whereas masters, notes bodies and the text box hold their own text.
constexpr Bounds kTitleArea{288, 173, 5472, 893};
// Starts 115 units below the title area and keeps the same left and right edges, half an inch (288
// units) in from either side of the 5760-unit slide.
constexpr Bounds kBodyArea{288, 1008, 5472, 3960};
// 3168 by 2376 units, the 4:3 proportion of the slide, so the slide image fits it without
// distortion.
constexpr Bounds kNotesImageArea{576, 432, 3744, 2808};
constexpr Bounds kNotesBodyArea{576, 3024, 3744, 5328};

// Gives a shape a solid fill and an outline 19050 EMUs wide, which is 1.5 points. Colours keep red
// in the lowest byte, so 0x0030A0F0 is orange. In the boolean words the upper half says which
// flags are given and the lower half holds their values: 0x00100010 turns the fill on, while
// 0x00100000, as on slide 2's text box, turns it off.
Shape Filled(uint16_t type, const Bounds &anchor, uint32_t fill, uint32_t line) {
    Shape s;
    s.type = type;
    s.anchor = anchor;
    s.props = {Prop::Simple(prop::kFillColor, fill), Prop::Simple(prop::kFillBooleans, 0x00100010),
               Prop::Simple(prop::kLineColor, line), Prop::Simple(prop::kLineWidth, 19050),
               Prop::Simple(prop::kLineBooleans, 0x00080008)};
    return s;
}

// Sets no anchor, because the reader gives a background shape the slide rectangle. The line flag
// is given but left at 0, so no outline frames the page.
Shape WhiteBackground() {
    Shape s;
    s.type = kShapeRectangle;
    s.props = {Prop::Simple(prop::kFillColor, 0x00FFFFFF), Prop::Simple(prop::kFillBooleans, 0x00100010),
               Prop::Simple(prop::kLineBooleans, 0x00080000)};
    return s;
}

// A shape turned by whole degrees (the file counts them clockwise) and flipped.
Shape Turned(Shape s, int32_t degrees, uint32_t flips = 0) {
    // The angle is stored in 16.16 fixed point: 30 degrees becomes 30 * 65536 = 1966080. The
    // property is written for 0 degrees too, so a shape that is only flipped still carries an
    // explicit rotation of 0.
    s.props.push_back(Prop::Simple(prop::kRotation, static_cast<uint32_t>(degrees) << 16));
    s.flags |= flips;
    return s;
}

// Slide 4: preset shapes in a grid of six columns and four rows, each drawn from its
// definition, some with an adjust value of their own.
std::vector<Shape> PresetShapes() {
    // With 0 meaning the default, this table cannot ask for an adjust value of exactly 0.
    struct Preset {
        uint16_t type;
        int32_t adjust; // adjust 1, or 0 for the default
    };
    // An entry's position decides its cell and its colour. The 24 entries fill the four rows
    // exactly, and fills has one colour for each row, so a 25th entry would need a fifth colour as
    // well.
    static constexpr Preset presets[] = {
        {2, 0},    {3, 0},   {4, 0},   {5, 0},    {6, 0},   {7, 0},   // rounded rectangle ..
        {8, 0},    {9, 0},   {10, 0},  {11, 0},   {12, 0},  {13, 0},  // trapezoid .. right arrow
        {15, 0},   {16, 0},  {21, 0},  {22, 0},   {56, 0},  {74, 0},  // home plate .. heart
        {96, 0},   {184, 0}, {13, 16200}, {66, 0}, {67, 0}, {20, 0},  // smiley .. line
    };
    static constexpr uint32_t fills[] = {0x00C07030, 0x0030A0F0, 0x0040C040, 0x004040E0};
    std::vector<Shape> shapes;
    for (size_t i = 0; i < std::size(presets); ++i) {
        const int32_t column = static_cast<int32_t>(i % 6);
        const int32_t row = static_cast<int32_t>(i / 6);
        // Cells repeat every 864 units across and 720 down, with a margin of 72 on each side,
        // which leaves 720 by 576 for the shape. Entry 7 falls in column 1, row 1 and gets {1224,
        // 1800, 1944, 2376}.
        const Bounds cell{288 + column * 864 + 72, 1008 + row * 720 + 72, 288 + column * 864 + 792,
                          1008 + row * 720 + 648};
        Shape s = Filled(presets[i].type, cell, fills[row], 0x00202020);
        if (presets[i].adjust != 0) s.props.push_back(Prop::Simple(prop::kAdjust1, static_cast<uint32_t>(presets[i].adjust)));
        // The tag comes from the type and not from the position, so both entries of type 13 are
        // tagged preset-13.
        s.tag = "preset-" + std::to_string(presets[i].type);
        shapes.push_back(s);
    }
    return shapes;
}

// Slide 5: shapes turned and mirrored, alone and inside groups.
std::vector<Shape> TurnedShapes() {
    std::vector<Shape> shapes;
    // At 30 degrees the shape does not count as turned on its side, so the anchor is its own
    // unturned box, 1152 long and 576 high.
    shapes.push_back(Turned(Filled(13, {576, 1152, 1728, 1728}, 0x00C07030, 0x00603818), 30));
    // Turned on its side, a shape is stored in the box it covers on the page: this arrow is
    // 1152 long and 576 wide, pointing down.
    shapes.push_back(Turned(Filled(13, {2304, 1008, 2880, 2160}, 0x00C07030, 0x00603818), 90));
    shapes.push_back(Turned(Filled(6, {3600, 1152, 4320, 1872}, 0x0030A0F0, 0x00205080), 0, kFspFlipH));
    shapes.push_back(Turned(Filled(6, {4608, 1152, 5328, 1872}, 0x0030A0F0, 0x00205080), 0, kFspFlipV));

    // A group turned by 45 degrees holding a rectangle and an ellipse.
    Shape group;
    group.anchor = {576, 2304, 2016, 3312};
    // The children are placed in this space, not in page units. The turn of 45 degrees lies on the
    // edge of the sideways ranges in DRAWUTIL_SetGroupTransform: 450 tenths is inside them, while
    // 3150, the same turn counted the other way, is just outside.
    group.groupRect = Bounds{0, 0, 1000, 700};
    group.children = {Filled(kShapeRectangle, {0, 0, 1000, 300}, 0x0040C040, 0x00206020),
                      Filled(kShapeEllipse, {200, 400, 800, 700}, 0x004040E0, 0x00202070)};
    group.tag = "turned-group";
    shapes.push_back(Turned(group, 45));

    // A mirrored group inside a group, holding a turned arrow and a right triangle.
    Shape inner;
    // This anchor is in the outer group's space, so the scales multiply: one inner unit is 500 /
    // 100 = 5 outer units, and an outer unit is 1440 / 1000 = 1.44 master units. The arrow, 100
    // long, thus comes out 720 master units long.
    inner.anchor = {0, 0, 500, 500};
    inner.groupRect = Bounds{0, 0, 100, 100};
    inner.children = {Turned(Filled(13, {0, 0, 100, 40}, 0x00C07030, 0x00603818), 20),
                      Filled(6, {0, 50, 100, 100}, 0x0030A0F0, 0x00205080)};
    // Turned works on a copy, so its result has to be assigned back or the flip is lost.
    inner = Turned(inner, 0, kFspFlipH);
    Shape outer;
    outer.anchor = {2592, 2304, 4032, 3744};
    outer.groupRect = Bounds{0, 0, 1000, 1000};
    outer.children = {inner, Turned(Filled(4, {500, 500, 1000, 1000}, 0x0040C040, 0x00206020), 0, kFspFlipV)};
    outer.tag = "nested-groups";
    shapes.push_back(outer);

    // A line joins two opposite corners of its anchor, so mirroring it yields the other diagonal.
    shapes.push_back(Turned(Filled(20, {4320, 2304, 5328, 3312}, 0x00000000, 0x00202020), 0, kFspFlipH));
    return shapes;
}

// The outline text of a placeholder as the slide list keeps it.
std::vector<Record> Outline(uint32_t textType, const std::string &text) { return ShapeText(textType, text); }

// Appends b after a, and that order matters: OutlineTextRef(0) stands for the first text of the
// joined list and OutlineTextRef(1) for the second. The calls below that pass one braced list of
// properties use a different Join, from the fixture.
std::vector<Record> Join(std::vector<Record> a, const std::vector<Record> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

Presentation SampleDeck() {
    Presentation p;
    p.AddFont("Arial", 0, 0x22);
    p.AddFont("Times New Roman", 0, 0x12);
    p.environmentRecords = {TextSIException(), TextMasterStyle(kTextOther, 0, 18, 1)};

    // Masters.
    Drawing mainDrawing(1);
    mainDrawing.Add(PlaceholderShape(kTitleArea, 0, kPhMasterTitle, ShapeText(kTextTitle, "Click to edit Master title style")));
    mainDrawing.Add(PlaceholderShape(kBodyArea, 1, kPhMasterBody, ShapeText(kTextBody, "Click to edit Master text styles")));
    mainDrawing.Background(WhiteBackground());
    // The returned page is kept because the title master below names its slideId as its own
    // master.
    const Page mainMaster = p.AddMainMaster(
        {ColorScheme(), TextMasterStyle(kTextTitle, 0, 44, 3), TextMasterStyle(kTextBody, 0, 32, 1),
         TextMasterStyle(kTextNotes, 1, 12, 1), mainDrawing.Build()},
        {.placeholders = {kPhMasterTitle, kPhMasterBody, kPhMasterDate, kPhMasterSlideNumber, kPhMasterFooter},
         .tag = "main-master"});

    Drawing titleDrawing(2);
    titleDrawing.Add(PlaceholderShape({432, 1342, 5328, 2268}, 0, kPhMasterCenterTitle,
                                      ShapeText(kTextCenterTitle, "Click to edit Master title style")));
    titleDrawing.Add(PlaceholderShape({864, 2448, 4896, 3528}, 1, kPhMasterSubtitle,
                                      ShapeText(kTextCenterBody, "Click to edit Master subtitle style")));
    titleDrawing.Background(WhiteBackground());
    const Page titleMaster = p.AddTitleMaster(
        {ColorScheme(), titleDrawing.Build()},
        {.placeholders = {kPhMasterCenterTitle, kPhMasterSubtitle, kPhMasterDate, kPhMasterSlideNumber, kPhMasterFooter},
         .masterId = mainMaster.slideId, .tag = "title-master"});

    Drawing notesMasterDrawing(3);
    notesMasterDrawing.Add(PlaceholderShape(kNotesImageArea, 0, kPhMasterNotesSlideImage, {}));
    notesMasterDrawing.Add(PlaceholderShape(kNotesBodyArea, 1, kPhMasterNotesBody,
                                            ShapeText(kTextNotes, "Click to edit Master text styles")));
    p.AddNotesMaster({ColorScheme(), notesMasterDrawing.Build()}, {.tag = "notes-master"});

    // Slide 1: the title slide; its placeholder texts live in the slide list.
    Drawing titleSlide(4);
    // The two anchors repeat those of the title master's placeholders as literals, so move both
    // together to keep the slide lined up with its master.
    titleSlide.Add(PlaceholderShape({432, 1342, 5328, 2268}, 0, kPhCenterTitle, {OutlineTextRef(0)}));
    titleSlide.Add(PlaceholderShape({864, 2448, 4896, 3528}, 1, kPhSubtitle, {OutlineTextRef(1)}));
    const Page slide1 = p.AddSlide(
        {titleSlide.Build()},
        {.layout = kLayoutTitleSlide, .placeholders = {kPhCenterTitle, kPhSubtitle}, .masterId = titleMaster.slideId,
         .outline = Join(Outline(kTextCenterTitle, "dozud_iz97 sample deck"),
                         Outline(kTextCenterBody, "PowerPoint 97-2003 presentations, read page by page")),
         .tag = "slide-1"});

    // Slide 2: shapes, a group and a text box.
    Drawing shapes(5);
    shapes.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
    Shape rectangle = Filled(kShapeRectangle, {576, 1152, 2016, 2160}, 0x00C07030, 0x00603818);
    rectangle.tag = "rectangle";
    shapes.Add(rectangle);
    Shape ellipse = Filled(kShapeEllipse, {2448, 1152, 3888, 2160}, 0x0030A0F0, 0x00205080);
    ellipse.tag = "ellipse";
    shapes.Add(ellipse);
    Shape group;
    group.anchor = {4176, 1152, 5472, 2880};
    // 1000 by 1333 has nearly the proportion of the 1296 by 1728 anchor, so both axes scale by
    // about 1.296 and the children keep their shape. The ellipse's top at 733 lands about 950
    // units below the group's top, near 2102 on the page.
    group.groupRect = Bounds{0, 0, 1000, 1333};
    group.children = {Filled(kShapeRectangle, {0, 0, 1000, 600}, 0x0040C040, 0x00206020),
                      Filled(kShapeEllipse, {0, 733, 1000, 1333}, 0x004040E0, 0x00202070)};
    group.tag = "group";
    shapes.Add(group);
    Shape textBox;
    textBox.type = kShapeTextBox;
    textBox.anchor = {576, 2592, 3888, 3168};
    textBox.props = {Prop::Simple(prop::kFillBooleans, 0x00100000), Prop::Simple(prop::kLineBooleans, 0x00080000)};
    // This text is stored in the shape itself and takes no place in the slide's outline, which
    // therefore holds the title alone.
    textBox.textbox = ShapeText(kTextOther, "A text box beside a rectangle, an ellipse and a group");
    textBox.tag = "text-box";
    shapes.Add(textBox);
    const Page slide2 = p.AddSlide({shapes.Build()},
                                   {.layout = kLayoutTitleOnly, .placeholders = {kPhTitle},
                                    .outline = Outline(kTextTitle, "Shapes"), .tag = "slide-2"});

    // Slide 3: a title and a body of two paragraphs.
    Drawing text(6);
    text.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
    // The body's two paragraphs are a single text split by a carriage return, so one index covers
    // both.
    text.Add(PlaceholderShape(kBodyArea, 1, kPhBody, {OutlineTextRef(1)}));
    p.AddSlide({text.Build()},
               {.layout = kLayoutTitleBody, .placeholders = {kPhTitle, kPhBody},
                .outline = Join(Outline(kTextTitle, "Text"),
                                Outline(kTextBody, "A first paragraph\rA second paragraph")),
                .tag = "slide-3"});

    // Slide 4: each kind of pen and of brush, one shape apiece.
    using namespace paint;
    // Drawing ids are unique across the deck. The notes pages at the end take 7 and 8, so the
    // slides go from 6 straight to 9.
    Drawing pensAndBrushes(9);
    pensAndBrushes.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
    constexpr int32_t kColumn = 864, kWidth = 720, kLeft = 288;
    // Cells are 720 square with 144 units between columns and 216 between rows. The last one,
    // cell(2, 5), is {4608, 2880, 5328, 3600}, which stays inside the slide.
    const auto cell = [&](int row, int column) {
        const int32_t left = kLeft + column * kColumn, top = 1008 + row * 936;
        return Bounds{left, top, left + kWidth, top + 720};
    };
    const auto add = [&](uint16_t type, const Bounds &anchor, Props props, const std::string &tag) {
        Shape s;
        s.type = type;
        s.anchor = anchor;
        s.props = std::move(props);
        s.tag = tag;
        pensAndBrushes.Add(s);
    };
    // Row 1: pens, solid to dash-dot-dot, an arrowed line and a bent connector.
    const struct {
        uint32_t dashing;
        const char *tag;
    } pens[] = {{0, "pen-solid"}, {7, "pen-dash"}, {2, "pen-dot"}, {8, "pen-dash-dot"}, {10, "pen-dash-dot-dot"}};
    // The bound matches the five entries of pens; the sixth column is left for the arrowed line.
    for (int i = 0; i < 5; ++i)
        add(kShapeRectangle, cell(0, i), Join({NoFill(), Line(0x00602010, 28575, pens[i].dashing)}), pens[i].tag);
    const Bounds lineCell = cell(0, 5);
    // Top and bottom are equal, so the anchor has no height and the line runs level through the
    // middle of its cell, at 1008 + 360 = 1368.
    add(kShapeLine, {lineCell.left, lineCell.top + 360, lineCell.right, lineCell.top + 360},
        Join({Line(0x00202080, 19050), Arrowheads(4, 1, 2, 2)}), "pen-arrows");
    // Row 2: solid, patterns, semi-transparent, hollow.
    add(kShapeRectangle, cell(1, 0), Join({SolidFill(0x0030A0F0), Line(0x00205080, 12700)}), "brush-solid");
    add(kShapeRectangle, cell(1, 1), Join({PatternFill("50%", 0x00C07030, 0x00FFFFFF), Line(0, 12700)}), "brush-pattern-50");
    add(kShapeEllipse, cell(1, 2),
        Join({PatternFill("Dark downward diagonal", 0x00206020, 0x00C0F0C0), Line(0, 12700)}), "brush-pattern-diagonal");
    add(kShapeRectangle, cell(1, 3), Join({SemiTransparentFill(0x004040E0), NoLine()}), "brush-semi-transparent");
    add(kShapeRoundRectangle, cell(1, 4), Join({NoFill(), Line(0x00000000, 12700, 8)}), "brush-hollow");
    add(kShapeBentConnector3, cell(1, 5), Join({NoFill(), Line(0x00008000, 19050), Arrowheads(0, 5)}), "pen-bent-connector");
    // Row 3: texture, picture fill, gradients.
    add(kShapeRectangle, cell(2, 0), Join({NamedTexture("Granite"), Line(0, 12700)}), "brush-texture");
    add(kShapeRectangle, cell(2, 1), Join({PictureFill(1), Line(0, 12700)}), "brush-picture");
    add(kShapeRectangle, cell(2, 2), Join({GradientFill(kShade, 0x00FF8000, 0x00FFFFFF, -90, 0), Line(0, 12700)}),
        "brush-gradient-linear");
    add(kShapeEllipse, cell(2, 3), Join({CentreGradientFill(0x000000C0, 0x00FFFFFF, 100), Line(0, 12700)}),
        "brush-gradient-centre");
    add(kShapeRectangle, cell(2, 4), Join({GradientFill(kShadeShape, 0x0000C000, 0x00FFFFFF, std::nullopt, 100),
                                          Line(0, 12700)}),
        "brush-gradient-shape");
    add(kShapeRectangle, cell(2, 5), Join({PresetGradient(156), Line(0, 12700)}), "brush-gradient-preset");
    p.AddSlide({pensAndBrushes.Build()},
               {.layout = kLayoutTitleOnly, .placeholders = {kPhTitle},
                .outline = Outline(kTextTitle, "Pens and brushes"), .tag = "slide-4"});

    // Slides 5 and 6: preset shapes; turned, mirrored and grouped shapes.
    Drawing presets(10);
    presets.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
    for (const Shape &s : PresetShapes()) presets.Add(s);
    p.AddSlide({presets.Build()}, {.layout = kLayoutTitleOnly, .placeholders = {kPhTitle},
                                    .outline = Outline(kTextTitle, "Preset shapes"), .tag = "slide-5"});
    Drawing turned(11);
    turned.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
    for (const Shape &s : TurnedShapes()) turned.Add(s);
    p.AddSlide({turned.Build()}, {.layout = kLayoutTitleOnly, .placeholders = {kPhTitle},
                                   .outline = Outline(kTextTitle, "Groups, rotations and flips"),
                                   .tag = "slide-6"});

    // Notes of the first two slides; notes text lives in the notes body shape.
    const std::pair<Page, std::string> notes[] = {
        {slide1, "Speaker notes of the title slide"},
        {slide2, "Speaker notes of the slide with shapes"},
    };
    // Counts up by one for each notes page. Two pages use 7 and 8; a third would get 9, which
    // slide 4 already has, so the ids need renumbering before a page is added.
    uint32_t drawingId = 7;
    int n = 1;
    for (const auto &[slide, words] : notes) {
        Drawing d(drawingId++);
        d.Add(PlaceholderShape(kNotesImageArea, 0, kPhNotesSlideImage, {}));
        // Notes words go straight into the shape, so this page needs no outline. The slideId
        // passed below is what ties the page to its slide.
        d.Add(PlaceholderShape(kNotesBodyArea, 1, kPhNotesBody, ShapeText(kTextNotes, words)));
        p.AddNotes({d.Build()}, {.slide = slide.slideId, .tag = "notes-" + std::to_string(n++)});
    }

    p.summary = props::SummaryStream("dozud_iz97 sample deck", "The dozud team");
    // The slide count of 6 is written by hand and is not taken from the pages added above. Adding
    // or removing a slide means changing it here, and also in the usage text of generate_sample.
    p.docSummary = props::Stream()
                       .Add(props::Section(props::kDocSummaryInformation)
                                .CodePage(1252)
                                .Add(props::did::kSlideCount, props::Value::I4(6))
                                .String(props::did::kCompany, "dozud"))
                       .Build();
    return p;
}
