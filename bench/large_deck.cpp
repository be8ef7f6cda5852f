// The large generated deck. Shapes are laid out on a grid of the 10 x 7.5 inch slide in master
// units; colours and sizes vary with the shape's number so that no two slides are alike.
#include "bench/large_deck.h"

#include <string>

using namespace dzfx;

namespace dzbench {

namespace {

// Shared by the master's title placeholder and each slide's title, so the two coincide.
constexpr Bounds kTitleArea{288, 173, 5472, 893};
// Both the master's body placeholder and the grid of GridShape use this area, so changing it moves
// them together.
constexpr Bounds kBodyArea{288, 1008, 5472, 3960};

Shape Filled(uint16_t type, const Bounds &anchor, uint32_t n) {
    Shape s;
    s.type = type;
    s.anchor = anchor;
    // Colours come from n alone, so the same n gives the same shape in every build. The unsigned
    // product may wrap, and the mask keeps its low 24 bits: n = 0 fills with 0x103070, n = 15 with
    // 0x030700. Line widths cycle through 6350, 12700, 19050 and 25400.
    s.props = {Prop::Simple(prop::kFillColor, (0x00103070u * (n + 1)) & 0x00FFFFFFu),
               Prop::Simple(prop::kFillBooleans, 0x00100010),
               Prop::Simple(prop::kLineColor, (0x00402010u * (n + 3)) & 0x00FFFFFFu),
               Prop::Simple(prop::kLineWidth, 6350u * (1 + n % 4)),
               Prop::Simple(prop::kLineBooleans, 0x00080008)};
    return s;
}

// Shape n of a slide, in cell n of a grid over the body area.
Shape GridShape(uint32_t slide, uint32_t n, const LargeDeckOptions &o) {
    const uint32_t columns = 8;
    const int32_t cellW = (kBodyArea.right - kBodyArea.left) / static_cast<int32_t>(columns);
    // Rounded up, so a part-filled last row still gets its height: 40 shapes make 5 rows, 41 make
    // 6.
    const uint32_t rows = (o.shapesPerSlide + columns - 1) / columns;
    const int32_t cellH = (kBodyArea.bottom - kBodyArea.top) / static_cast<int32_t>(rows == 0 ? 1 : rows);
    const int32_t left = kBodyArea.left + cellW * static_cast<int32_t>(n % columns);
    const int32_t top = kBodyArea.top + cellH * static_cast<int32_t>(n / columns);
    // Cells are 648 wide and, with 5 rows, 590 high. Shape 10 falls in column 2, row 1, so its
    // cell starts at (1584, 1598) and the inset leaves {1592, 1606, 2224, 2180}.
    const Bounds cell{left + 8, top + 8, left + cellW - 8, top + cellH - 8};
    // The stride of 131 shifts colours and kinds from slide to slide: shape 0 is a rectangle on
    // slide 0 (k = 0) but a text box on slide 1 (k = 131, remainder 3).
    const uint32_t k = slide * 131 + n;
    // The zero test must come first, since it guards the remainder. With groupEvery 8, shapes 7,
    // 15, 23, 31 and 39 are groups.
    if (o.groupEvery != 0 && n % o.groupEvery == o.groupEvery - 1) {
        Shape group;
        group.anchor = cell;
        // The children's anchors are in this 1000 x 1000 space, not in slide units.
        group.groupRect = Bounds{0, 0, 1000, 1000};
        group.children = {Filled(kShapeRectangle, {0, 0, 1000, 450}, k),
                          Filled(kShapeEllipse, {0, 550, 480, 1000}, k + 1),
                          Filled(kShapeRoundRectangle, {520, 550, 1000, 1000}, k + 2)};
        return group;
    }
    switch (k % 4) {
    case 0: return Filled(kShapeRectangle, cell, k);
    case 1: return Filled(kShapeEllipse, cell, k);
    case 2: return Filled(kShapeRoundRectangle, cell, k);
    default: {
        Shape box;
        box.type = kShapeTextBox;
        box.anchor = cell;
        box.props = {Prop::Simple(prop::kFillBooleans, 0x00100000), Prop::Simple(prop::kLineBooleans, 0x00080000)};
        box.textbox = ShapeText(kTextOther, "Shape " + std::to_string(n) + " of slide " +
                                                std::to_string(slide + 1));
        return box;
    }
    }
}

} // namespace

Presentation LargeDeck(const LargeDeckOptions &o) {
    Presentation p;
    p.AddFont("Arial", 0, 0x22);
    p.AddFont("Times New Roman", 0, 0x12);
    p.environmentRecords = {TextSIException(), TextMasterStyle(kTextOther, 0, 18, 1)};

    Drawing mainDrawing(1);
    mainDrawing.Add(PlaceholderShape(kTitleArea, 0, kPhMasterTitle, ShapeText(kTextTitle, "Master title")));
    mainDrawing.Add(PlaceholderShape(kBodyArea, 1, kPhMasterBody, ShapeText(kTextBody, "Master text")));
    mainDrawing.Add(Filled(kShapeRectangle, {0, 4176, 5760, 4320}, 7)); // a band along the foot
    p.AddMainMaster({ColorScheme(), TextMasterStyle(kTextTitle, 0, 44, 3), TextMasterStyle(kTextBody, 0, 32, 1),
                     TextMasterStyle(kTextNotes, 1, 12, 1), mainDrawing.Build()},
                    {.placeholders = {kPhMasterTitle, kPhMasterBody}});
    Drawing notesMaster(2);
    notesMaster.Add(PlaceholderShape({576, 3024, 3744, 5328}, 1, kPhMasterNotesBody, ShapeText(kTextNotes, "Notes")));
    p.AddNotesMaster({ColorScheme(), notesMaster.Build()});

    // Ids 1 and 2 went to the masters. Slides and then notes pages draw on this one counter, so no
    // id repeats: by default slides take 3 to 302 and notes 303 to 377.
    uint32_t drawingId = 3;
    std::vector<Page> slides;
    for (uint32_t s = 0; s < o.slides; ++s) {
        Drawing d(drawingId++);
        // The title shape only refers to text 0 of the slide's outline, which AddSlide receives
        // below. It comes on top of shapesPerSlide.
        d.Add(PlaceholderShape(kTitleArea, 0, kPhTitle, {OutlineTextRef(0)}));
        for (uint32_t n = 0; n < o.shapesPerSlide; ++n) d.Add(GridShape(s, n, o));
        slides.push_back(p.AddSlide({d.Build()}, {.layout = kLayoutTitleOnly, .placeholders = {kPhTitle},
                                                  .outline = ShapeText(kTextTitle, "Slide " + std::to_string(s + 1))}));
    }
    // A step of zero would keep the loop from ending.
    if (o.notesEvery != 0) {
        for (uint32_t s = 0; s < o.slides; s += o.notesEvery) {
            Drawing d(drawingId++);
            d.Add(PlaceholderShape({576, 3024, 3744, 5328}, 1, kPhNotesBody,
                              ShapeText(kTextNotes, "Notes of slide " + std::to_string(s + 1))));
            // Needs the Page kept from AddSlide, so slides are added before notes.
            p.AddNotes({d.Build()}, {.slide = slides[s].slideId});
        }
    }
    p.summary = props::SummaryStream("Large generated deck", "dz_bench");
    return p;
}

} // namespace dzbench
