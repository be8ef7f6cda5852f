// The geometry deck: freeforms, arcs and curved connectors on one slide, in master units.
#include "samples/geometry_deck.h"

#include <string>

using namespace dzfx;

namespace {

// Shape properties of geometry.
constexpr uint16_t kGeoRight = 0x0142, kGeoBottom = 0x0143;
constexpr uint16_t kVertices = 0xC145, kSegments = 0xC146, kGuides = 0xC156;
constexpr uint16_t kFreeformType = 0; // a shape record of no preset type
constexpr uint16_t kArcType = 19, kCurvedConnector2 = 37;

void Put16(Bytes &b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// An array value: element count, the number allocated, element size, then the elements.
Bytes Array(uint16_t elementSize, const std::vector<int32_t> &words, uint32_t perElement) {
    Bytes b;
    const auto count = static_cast<uint32_t>(words.size() / perElement);
    Put16(b, count);
    Put16(b, count);
    Put16(b, elementSize);
    for (int32_t w : words) {
        Put16(b, static_cast<uint32_t>(w) & 0xFFFF);
        if (elementSize == 8) Put16(b, static_cast<uint32_t>(w) >> 16);
    }
    return b;
}

Bytes Points(const std::vector<int32_t> &xy) { return Array(8, xy, 2); }
Bytes Segments(const std::vector<int32_t> &codes) { return Array(2, codes, 1); }
// Guides: four 16-bit words each (operation, parameters 1 to 3).
Bytes Guides(const std::vector<int32_t> &words) {
    Bytes b;
    const auto count = static_cast<uint32_t>(words.size() / 4);
    Put16(b, count);
    Put16(b, count);
    Put16(b, 8);
    for (int32_t w : words) Put16(b, static_cast<uint32_t>(w));
    return b;
}

// Geometry arrays as presentation programs write them: the property number with both flag bits
// (0xC145), which the fixture's Opt sets from the picture-index flag and the complex data.
Prop Geometry(uint16_t id, Bytes data) {
    Prop p = Prop::Complex(id, std::move(data));
    p.blipId = true;
    return p;
}

Shape Freeform(const Bounds &anchor, int32_t size, const std::vector<int32_t> &xy,
               const std::vector<int32_t> &segments, uint32_t fill, uint32_t line) {
    using namespace paint;
    Shape s;
    s.type = kFreeformType;
    s.anchor = anchor;
    s.props = {Prop::Simple(kGeoRight, static_cast<uint32_t>(size)), Prop::Simple(kGeoBottom, static_cast<uint32_t>(size)),
               Geometry(kVertices, Points(xy))};
    if (!segments.empty()) s.props.push_back(Geometry(kSegments, Segments(segments)));
    const Props paint = Join({fill != 0 ? SolidFill(fill) : NoFill(), Line(line, 19050)});
    s.props.insert(s.props.end(), paint.begin(), paint.end());
    return s;
}

Shape WhiteBackground() {
    Shape s;
    s.type = kShapeRectangle;
    s.props = {Prop::Simple(prop::kFillColor, 0x00FFFFFF), Prop::Simple(prop::kFillBooleans, 0x00100010),
               Prop::Simple(prop::kLineBooleans, 0x00080000)};
    return s;
}

} // namespace

Presentation GeometryDeck() {
    using namespace paint;
    Presentation p;
    p.AddFont("Arial", 0, 0x22);
    p.environmentRecords = {TextSIException(), TextMasterStyle(kTextOther, 0, 18, 1)};
    Drawing master(1);
    master.Background(WhiteBackground());
    const Page mainMaster = p.AddMainMaster({ColorScheme(), master.Build()}, {.tag = "main-master"});

    Drawing d(2);
    // Row 1: freeforms on 1000 x 1000 geometry, each in a 720 x 720 cell.
    const auto cell = [](int row, int column) {
        const int32_t left = 288 + column * 912, top = 288 + row * 1008;
        return Bounds{left, top, left + 720, top + 720};
    };
    // An outline without segment information: one closed, filled polygon.
    Shape outline = Freeform(cell(0, 0), 1000, {500, 0, 1000, 400, 800, 1000, 200, 1000, 0, 400}, {},
                             0x0030A0F0, 0x00205080);
    outline.tag = "freeform-outline";
    d.Add(outline);
    // A square with a diamond cut out of it: two closed figures in one path.
    Shape hole = Freeform(cell(0, 1), 1000,
                          {0, 0, 1000, 0, 1000, 1000, 0, 1000, 500, 200, 800, 500, 500, 800, 200, 500},
                          {0x4000, 0x0003, 0x6001, 0x4000, 0x0003, 0x6001, 0x8000}, 0x00C07030, 0x00603818);
    hole.tag = "freeform-hole";
    d.Add(hole);
    // An open wave of two Bezier segments after a line.
    Shape wave = Freeform(cell(0, 2), 1000, {0, 500, 100, 500, 300, 0, 500, 0, 500, 500, 500, 1000, 1000, 1000, 1000, 500},
                          {0x4000, 0x0001, 0x2002, 0x8000}, 0, 0x00206020);
    wave.tag = "freeform-curves";
    d.Add(wave);
    // A rounded box: arcs (box corner, opposite corner, start, end) joined by lines.
    Shape rounded = Freeform(cell(0, 3), 1000,
                             {200, 0,                                     // move
                              0, 0, 400, 400, 200, 0, 0, 200, 0, 800,     // arc, line
                              0, 600, 400, 1000, 0, 800, 200, 1000, 800, 1000,
                              600, 600, 1000, 1000, 800, 1000, 1000, 800, 1000, 200,
                              600, 0, 1000, 400, 1000, 200, 800, 0, 200, 0},
                             {0x4000, 0xA404, 0x0001, 0xA304, 0x0001, 0xA304, 0x0001, 0xA304, 0x0001, 0x6001, 0x8000},
                             0x0040C040, 0x00206020);
    rounded.tag = "freeform-arcs";
    d.Add(rounded);
    // A dome of two quarter ellipses closed by its chord, and a triangle whose apex a guide
    // places from adjust 1.
    Shape lens = Freeform(cell(0, 4), 1000, {0, 500, 500, 0, 1000, 500, 0, 500},
                          {0x4000, 0xA702, 0x0001, 0x6001, 0x8000}, 0x004040E0, 0x00202070);
    lens.tag = "freeform-quadrants";
    d.Add(lens);
    Shape guided = Freeform(cell(0, 5), 21600,
                            {0, 21600, static_cast<int32_t>(0x80000000u), 0, 21600, 21600}, {}, 0x00808080, 0);
    guided.props.push_back(Prop::Simple(prop::kAdjust1, 5400));
    guided.props.push_back(Geometry(kGuides, Guides({0x2000, 0x0147, 5400, 0})));
    guided.tag = "freeform-guide";
    d.Add(guided);

    // Row 2: arcs, the default, filled, and one between adjusted angles through its vertices.
    Shape arc;
    arc.type = kArcType;
    arc.anchor = cell(1, 0);
    arc.props = Join({NoFill(), Line(0x00602010, 28575)});
    arc.tag = "arc";
    d.Add(arc);
    Shape filledArc = arc;
    filledArc.anchor = cell(1, 1);
    filledArc.props = Join({SolidFill(0x0030A0F0), Line(0x00205080, 19050)});
    filledArc.tag = "arc-filled";
    d.Add(filledArc);
    Shape turnedArc = arc;
    turnedArc.anchor = cell(1, 2);
    turnedArc.props.push_back(Prop::Simple(prop::kAdjust1, static_cast<uint32_t>(-180 * 65536)));
    turnedArc.props.push_back(Prop::Simple(prop::kAdjust1 + 1, 0));
    turnedArc.props.push_back(Geometry(kVertices, Points({0, 0, 21600, 21600})));
    turnedArc.tag = "arc-adjusted";
    d.Add(turnedArc);

    // Row 3: the curved connectors with two to five points.
    for (int i = 0; i < 4; ++i) {
        Shape c;
        c.type = static_cast<uint16_t>(kCurvedConnector2 + i);
        c.anchor = cell(2, i);
        c.props = Join({NoFill(), Line(0x00800000, 19050)});
        if (i >= 2) {
            c.props.push_back(Prop::Simple(prop::kAdjust1, 10800));
            c.props.push_back(Prop::Simple(prop::kAdjust1 + 1, 10800));
            c.props.push_back(Prop::Simple(prop::kAdjust1 + 2, 10800));
        }
        c.tag = "connector-" + std::to_string(i + 2);
        d.Add(c);
    }
    p.AddSlide({d.Build()}, {.layout = kLayoutBlank, .masterId = mainMaster.slideId, .tag = "slide-1"});
    return p;
}
