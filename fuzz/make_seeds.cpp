// Writes the seed inputs of the fuzz targets: the streams of each compound file given (or of
// every .ppt file of a directory given), and documents written by the fixture builder, each
// as one file in the fuzz framing.
//   dz_fuzz_seeds [--max-bytes N] OUTDIR [FILE|DIRECTORY ...]
#include <dirent.h>
#include <glib.h>
#include <zlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/large_deck.h"
#include "fuzz/render_harness.h"
#include "fuzz/streams.h"
#include "shapes/shapes.h"
#include "samples/geometry_deck.h"
#include "samples/sample_deck.h"
#include "tests/support/metafiles.h"
#include "tests/support/presentation.h"

namespace {

// The two limits quoted in this text are typed by hand: 64 KiB is kPicturesKept and 4 MiB is the
// value maxBytes starts from in main, so a change to either has to be repeated here.
const char kHelp[] =
    "Usage: dz_fuzz_seeds [--max-bytes N] [--render DIR] OUTDIR [FILE|DIRECTORY ...]\n"
    "\n"
    "Writes seed inputs for dz_fuzz_filter into OUTDIR (made when missing): one file per\n"
    "compound file given, or per .ppt file of a directory given, holding its five streams in\n"
    "the fuzz framing, and the documents of the fixture builder (the sample deck, a deck of\n"
    "freeforms, arcs and curved connectors, and a few decks of shapes). The \"Pictures\"\n"
    "stream is cut to its first 64 KiB. Files that cannot be read as compound documents are\n"
    "named on standard error and skipped; so is a seed larger than N bytes (default 4 MiB).\n";

// Applies to the filter's seeds only. The renderer's seeds are cut out of the whole stream,
// because a picture of interest may lie far beyond this point.
constexpr size_t kPicturesKept = 64 * 1024;

// libgsf's complaints about a damaged file go nowhere: the file is named when it is skipped.
void Quiet(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// Follows symbolic links. A path that does not exist and a path that cannot be examined both give
// false, and for an output directory main then tries to make it.
bool IsDirectory(const std::string &path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks at one directory without descending into it. A directory that cannot be opened gives an
// empty list, the same as one without presentations.
std::vector<std::string> PptFiles(const std::string &dir) {
    std::vector<std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test leaves out a file named just ".ppt", which would have an empty base
            // name. The comparison is case-sensitive, so "A.PPT" is not taken.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0)
                files.push_back(dir + "/" + name);
        }
        closedir(d);
    }
    // readdir gives names in no set order. Sorting keeps runs repeatable, since the output format
    // of a renderer document depends on its place in the list.
    std::sort(files.begin(), files.end());
    return files;
}

// "decks/a.ppt" gives "a", while "decks/a.pps" keeps its ending and gives "a.pps".
std::string BaseName(const std::string &path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ppt") == 0) name.resize(name.size() - 4);
    return name;
}

bool Write(const std::string &path, const dzfx::Bytes &bytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs after a short write too. Its result counts because
    // buffered bytes may reach the disk only now, and a full disk then shows up here.
    return std::fclose(f) == 0 && ok;
}

// Writes one seed; false only when the file cannot be written.
bool Seed(const std::string &dir, const std::string &name, dzfx::StreamSet streams,
          size_t maxBytes, int *written) {
    // The set was taken by value, so the cut does not touch the caller's streams. It comes before
    // the joining, so the size held against maxBytes is that of the shortened input.
    for (auto &[streamName, bytes] : streams)
        if (streamName == dzfx::kPicturesStream && bytes.size() > kPicturesKept)
            bytes.resize(kPicturesKept);
    const dzfx::Bytes input = dzfx::JoinFuzzInput(streams);
    if (input.size() > maxBytes) {
        std::fprintf(stderr, "dz_fuzz_seeds: %s: %zu bytes, larger than %zu: skipped\n",
                     name.c_str(), input.size(), maxBytes);
        // An oversized seed is no failure: true lets main go on with the next document, and the
        // count of written seeds stays as it was.
        return true;
    }
    const std::string path = dir + "/" + name + ".seed";
    if (!Write(path, input)) {
        std::fprintf(stderr, "dz_fuzz_seeds: cannot write %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return false;
    }
    ++*written;
    return true;
}


// ---- decks of every record family the filter reads ----------------------------------------

using dzfx::Bounds;
using dzfx::Prop;
using dzfx::Record;
using dzfx::Shape;

// Builds an array property: three 16-bit header fields (the element count twice, then the element
// size), followed by the values. An element is a point, so two values make one element at either
// size: ten values of size 8 give a count of 5 and 6 + 40 bytes, six values of size 4 a count of 3
// and 6 + 12 bytes.
dzfx::Bytes Le32Array(std::initializer_list<int32_t> values, uint16_t elementSize) {
    dzfx::Bytes b;
    const auto n = static_cast<uint16_t>(elementSize == 4 ? values.size() / 2 : values.size() / 2);
    dzfx::PutU16(b, n);
    dzfx::PutU16(b, n);
    dzfx::PutU16(b, elementSize);
    for (int32_t v : values) {
        // A point of four bytes has 16-bit coordinates, so just the low half of each value is
        // kept.
        if (elementSize == 4) dzfx::PutU16(b, static_cast<uint16_t>(v));
        else dzfx::PutU32(b, static_cast<uint32_t>(v));
    }
    return b;
}

// The same header for elements made of 16-bit words. Twelve words with elementSize 8 are four
// words to an element, hence a count of 3. An elementSize below 2 would divide by zero.
dzfx::Bytes U16Array(std::initializer_list<uint16_t> values, uint16_t elementSize = 2) {
    dzfx::Bytes b;
    const auto n = static_cast<uint16_t>(values.size() / (elementSize / 2));
    dzfx::PutU16(b, n);
    dzfx::PutU16(b, n);
    dzfx::PutU16(b, elementSize);
    for (uint16_t v : values) dzfx::PutU16(b, v);
    return b;
}

// The paint of shape number i: every fill kind and line style in turn.
std::vector<Prop> PaintOf(uint32_t i) {
    using namespace dzfx::paint;
    // Gives neighbouring shapes different colours: number 0 gets 0x336699, number 1 gets 0x34689C.
    // The sum is not taken byte by byte, so a low byte that overflows carries into the next one.
    const uint32_t c = 0x00336699u + i * 0x010203u;
    switch (i % 9) {
    // Nine shares no factor with 5 or 11, so over successive rounds of the switch this case
    // reaches all five widths, zero included, and all eleven dash numbers.
    case 0: return Join({SolidFill(c), Line(0x08000001, 12700 * static_cast<int32_t>(i % 5), i % 11)});
    // The angle moves in steps of 45 and stays within -90 to 225: number 1 gives 45 - 90 = -45,
    // number 10 gives 450 % 360 - 90 = 0.
    case 1: return Join({GradientFill(kShade, c, 0x08000002, static_cast<int32_t>(i * 45) % 360 - 90, 50),
                         Arrowheads(i % 7, (i + 3) % 7, i % 3, (i + 1) % 3)});
    case 2: return Join({CentreGradientFill(c, 0x00FFFFFF, 100), NoLine()});
    case 3: return Join({PatternFill("50%", c, 0x08000000), Line(c, 9525, 2)});
    case 4: return Join({NamedTexture("Granite"), Line(0, 25400)});
    // Here i % 9 is 5, so i % 3 is 2 and the picture named is number 3; in the next case it is
    // number 1. A document painted this way needs a picture store with at least three entries, and
    // AddPictures gives five.
    case 5: return Join({PictureFill(1 + i % 3), NoLine()});
    case 6: return Join({PictureTexture(1 + i % 3, {0, 0, 914400, 457200}), Line(c, 6350, 7)});
    case 7: return Join({SemiTransparentFill(c), PresetGradient(1 + i % 24)});
    default: return Join({NoFill(), Line(0x08000004, 38100, 10)});
    }
}

// A slide of `count` shapes from `firstType` on, each with three adjust values, a turn, flips
// and paint of its own.
Record ShapesDrawing(uint32_t drawingId, uint16_t firstType, uint32_t count) {
    dzfx::Drawing d(drawingId);
    for (uint32_t i = 0; i < count; ++i) {
        const auto type = static_cast<uint16_t>(firstType + i);
        // Six shapes to a row. Shape 8 stands in column 2 of row 1, at (1800, 800), and is 700 + 2
        // * 300 = 1300 wide and 600 high. The columns are 900 apart, so the wider shapes overlap
        // their right neighbours.
        const int32_t x = static_cast<int32_t>(i % 6) * 900, y = static_cast<int32_t>(i / 6) * 800;
        Shape shape{.type = type, .anchor = {x, y, x + 700 + static_cast<int32_t>(i % 3) * 300,
                                              y + 600 - static_cast<int32_t>(i % 2) * 300}};
        // Adding firstType makes the paint follow the shape type, so slides that start at
        // different types do not all begin with the same fill.
        shape.props = PaintOf(i + firstType);
        // The angle is 16.16 fixed point with the whole degrees in the upper half: shape 13 gives
        // 390 % 360 = 30, stored as 30 << 16.
        shape.props.push_back(Prop::Simple(dzfx::prop::kRotation, (i * 30u % 360u) << 16));
        // The adjust values are consecutive properties, reached by counting up from the first. The
        // remainder keeps them below 21600: shape 7 with k = 2 gives 18900 + 10800 = 29700, stored
        // as 8100.
        for (uint16_t k = 0; k < 3; ++k)
            shape.props.push_back(Prop::Simple(static_cast<uint16_t>(dzfx::prop::kAdjust1 + k),
                                               (i * 2700u + k * 5400u) % 21600u));
        // Of every four shapes the second is flipped horizontally, the third vertically and the
        // other two not at all; no shape has both flips.
        if (i % 4 == 1) shape.flags |= dzfx::kFspFlipH;
        if (i % 4 == 2) shape.flags |= dzfx::kFspFlipV;
        d.Add(std::move(shape));
    }
    return d.Build();
}

// Freeforms with vertices, segments and guides, arcs, and pictures with crops.
Record GeometryDrawing(uint32_t drawingId) {
    dzfx::Drawing d(drawingId);
    // The order matters: the guided freeform below replaces its vertices by their index in this
    // list.
    const std::vector<Prop> geometry = {
        Prop::Simple(kPropGeoRight, 21600), Prop::Simple(kPropGeoBottom, 21600),
        Prop::Complex(kPropVertices, Le32Array({0, 0, 21600, 0, 10800, 21600, 0, 10800, 5400, 5400}, 8)),
        Prop::Complex(kPropSegmentInfo, U16Array({0x4000, 0x0001, 0x2001, 0x0001, 0x6001, 0x8000})),
    };
    // Kept as a named shape because the guided freeform and the second child of the group start
    // out as copies of it.
    Shape freeform{.type = 0, .anchor = {100, 100, 1800, 1500}, .props = geometry};
    d.Add(freeform);
    Shape guided = freeform;
    guided.anchor = {2000, 100, 3800, 1500};
    guided.props.push_back(Prop::Complex(
        kPropGuides, U16Array({0x2001, 0x0147, 1, 2, 0x0000, 0x0400, 0x0140, 0, 0x4003, 0x0401, 0x0142, 3}, 8)));
    guided.props.push_back(Prop::Simple(dzfx::prop::kAdjust1, 7000));
    // Index 2 is the vertex array because it stands third in the list above; a property put before
    // it there would make this line overwrite another one. The difference comes to 0x400, so the
    // new points are (0, 0), (1024, 0) and (21600, 21600), stored with 16-bit coordinates.
    guided.props[2] = Prop::Complex(kPropVertices, Le32Array({0, 0, 0x80000000 - 0x7FFFFC00, 0, 21600, 21600}, 4));
    d.Add(guided);
    for (int32_t i = 0; i < 4; ++i) {
        Shape arc{.type = 19, .anchor = {100 + i * 900, 1700, 900 + i * 900, 2500}};
        // The first angle runs through -180, -90, 0 and 90 degrees, the second through 0, 45, 90
        // and 135. The conversion to unsigned comes before the shift so that no negative number is
        // shifted: -90 becomes 0xFFA60000.
        arc.props = {Prop::Simple(dzfx::prop::kAdjust1, static_cast<uint32_t>(i * 90 - 180) << 16),
                     Prop::Simple(static_cast<uint16_t>(dzfx::prop::kAdjust1 + 1),
                                  static_cast<uint32_t>(i * 45) << 16)};
        if (i % 2 == 1) arc.props.push_back(Prop::Simple(dzfx::prop::kFillColor, 0x00FF0000));
        d.Add(arc);
    }
    for (uint32_t i = 0; i < 4; ++i) {
        Shape picture{.type = 75, .anchor = {static_cast<int32_t>(i) * 900, 2700,
                                             static_cast<int32_t>(i) * 900 + 800, 3400}};
        // The last picture is cropped by 0x4000 on the left and 0xC000 on the right. Together that
        // is 0x10000, the whole width in 16.16 fixed point, so nothing remains between them. The
        // bottom crops have the top bit set and are negative when read as signed numbers.
        picture.props = {Prop::Blip(kPropPicture, 1 + i % 4),
                         Prop::Simple(kPropCropTop, i * 0x1000), Prop::Simple(kPropCropLeft, 0x4000),
                         Prop::Simple(kPropCropRight, i == 3 ? 0xC000 : 0x0800),
                         Prop::Simple(kPropCropBottom, 0xFFFF0000u + i)};
        d.Add(picture);
    }
    // Children are placed in the group's own 1000 x 1000 coordinates, which are stretched over its
    // 1500 x 1500 anchor. The first child, 500 units wide, thus covers 4000 to 4750 across and
    // 2000 to 2750 down.
    Shape group{.type = 1, .anchor = {4000, 2000, 5500, 3500}, .groupRect = Bounds{0, 0, 1000, 1000}};
    group.children.push_back(Shape{.type = 5, .anchor = {0, 0, 500, 500}, .props = PaintOf(1)});
    group.children.push_back(freeform);
    // The copied freeform still has its page anchor, which means nothing inside the group, so it
    // is given one in the group's coordinates.
    group.children.back().anchor = {500, 500, 1000, 1000};
    d.Add(group);
    d.Background(Shape{.type = 1, .anchor = {0, 0, 5760, 4320}, .props = PaintOf(2)});
    return d.Build();
}

// A paragraph and character run list: bullets, indents, spacing, fonts, colours, sizes.
Record StyleRuns(uint32_t characters) {
    Record r = Record::Atom(dzfx::rt::kStyleTextPropAtom);
    // Each list has two runs, split at half the text. Their counts add up to one more than the
    // characters, for the paragraph mark that closes the text: 12 characters give runs of 6 and 7,
    // and 7 characters give 3 and 5.
    const uint32_t half = characters / 2;
    // paragraphs: count, indent level, mask, then the values the mask gives
    r.U32(half).U16(0).U32(0x000F0FFF).U16(0x000F).U16(0x2022).U16(1).U16(80).U32(0xFE00FF00)
        .U16(1).I16(120).I16(-20).I16(30).U16(0).U16(576).U16(288).U16(0);
    r.U32(characters - half + 1).U16(1).U32(0x00000001).U16(0);
    // characters: count, mask, values
    r.U32(half).U32(0x00070017).U16(0x0007).U16(0).U16(24).U32(0xFE0000FF);
    // A run holds just the values its mask announces, here a single one. Mask and values have to
    // be changed together, or a reader would take the following bytes for the wrong fields.
    r.U32(characters - half + 1).U32(0x00020000).U16(36);
    return r;
}

Record Ruler() {
    // Record number 4006 is 0x0FA6 in the notation used for the records below.
    return Record::Atom(4006).U32(0x00001F2F).U16(2).U16(1).U16(720).U16(1440).U16(2).U16(100)
        .U16(200).U16(300).U16(400).U16(500).U16(600);
}

// The id has to be one that ExternalObjects lists, which are 1 and 2.
Record Hyperlink(uint32_t id) {
    return Record::Container(0x0FF2)
        .Add(Record::Atom(0x0FF3).U32(0).U32(id).U8(4).U8(0).U8(0).U8(8).U32(0));
}

// Takes the records ShapeText makes for the text and swaps the last of them for the two-run
// styles, then appends the ruler, the language and the link. If ShapeText ever ended with another
// record, that one would be lost here.
std::vector<Record> RichText(uint32_t textType, std::string_view utf8) {
    std::vector<Record> text = dzfx::ShapeText(textType, utf8);
    // Run lengths count UTF-16 units, not the bytes of the UTF-8 argument, so the text is
    // converted to be measured.
    const auto characters = static_cast<uint32_t>(dzfx::Utf16Of(utf8).size());
    text.back() = StyleRuns(characters);
    text.push_back(Ruler());
    text.push_back(Record::Atom(0x0FAA).U32(characters + 1).U32(0x7).U16(1).U16(0x0409).U16(0));
    text.push_back(Hyperlink(1));
    // Goes directly behind the link container it belongs to. For the 12 characters of the title
    // the range is 2 to 6; a text of fewer than four characters would give an end before its
    // start.
    text.push_back(Record::Atom(0x0FDF).U32(2).U32(characters / 2));
    return text;
}

// Serves masters and pages alike. The flag changes only the placeholder types, 1 and 2 on a master
// against 13 and 14 on a page; the text and the other shapes are the same.
Record TextDrawing(uint32_t drawingId, bool master) {
    dzfx::Drawing d(drawingId);
    d.Add(dzfx::PlaceholderShape({200, 200, 5500, 900}, 0, master ? 1 : 13, RichText(0, "Title\rsecond")));
    d.Add(dzfx::PlaceholderShape({200, 1000, 5500, 3800}, 1, master ? 2 : 14,
                                 RichText(1, "First point\rSecond point\r\tTabbed\rLast")));
    Shape box{.type = dzfx::kShapeTextBox, .anchor = {300, 3900, 3000, 4300},
              .props = {Prop::Simple(0x0081, 91440), Prop::Simple(0x0088, 1), Prop::Simple(0x0087, 3)}};
    box.textbox = RichText(4, "Boxed words that wrap across the width");
    d.Add(box);
    Shape turned = box;
    turned.anchor = {3100, 3900, 5600, 4300};
    // Replaces the copied properties instead of adding to them, so the turned box keeps the text
    // of the first one but none of its settings.
    turned.props = {Prop::Simple(0x0088, 2), Prop::Simple(dzfx::prop::kRotation, 90u << 16)};
    d.Add(turned);
    Shape date{.type = 1, .anchor = {200, 4000, 1500, 4300}};
    date.clientData = {dzfx::Placeholder(7, 7)};
    // The text is a single "*", and the atom behind it names position 0, the place of that
    // character, where the field is put in. The number shape below works the same way with another
    // record type.
    date.textbox = {dzfx::TextHeader(4), dzfx::TextChars("*"), Record::Atom(0x0FF7).U32(0)};
    d.Add(date);
    Shape number{.type = 1, .anchor = {4500, 4000, 5700, 4300}};
    number.clientData = {dzfx::Placeholder(9, 8)};
    number.textbox = {dzfx::TextHeader(4), dzfx::TextChars("*"), Record::Atom(0x0FD8).U32(0)};
    d.Add(number);
    return d.Build();
}

// The three strings have the same record type and are told apart by their instance, 0 to 2. The
// container's own instance comes from the caller: 3 and 4 in the document, 0 on a slide.
Record HeadersFooters(uint16_t instance) {
    return Record::Container(0x0FD9, instance)
        .Add(Record::Atom(0x0FDA).I16(0).I16(0).U16(0x3F))
        .Add(Record::Atom(0x0FBA, 0, 0).Utf16(std::string_view("24 December")))
        .Add(Record::Atom(0x0FBA, 0, 1).Utf16(std::string_view("header")))
        .Add(Record::Atom(0x0FBA, 0, 2).Utf16(std::string_view("footer")));
}

Record ExternalObjects() {
    Record list = Record::Container(0x0409);
    // The 2 goes with the bound of the loop below: it is the highest id handed out.
    list.Add(Record::Atom(0x040A).U32(2));
    for (uint32_t id = 1; id <= 2; ++id)
        list.Add(Record::Container(0x0FD7)
                     .Add(Record::Atom(0x0FD3).U32(id))
                     .Add(Record::Atom(0x0FBA, 0, 0).Utf16(std::string_view("friendly name")))
                     .Add(Record::Atom(0x0FBA, 0, 1).Utf16(std::string_view("https://example.org/")))
                     .Add(Record::Atom(0x0FBA, 0, 3).Utf16(std::string_view("slide3"))));
    return list;
}

// The picture store and the "Pictures" stream: one entry of each picture kind.
void AddPictures(dzfx::Presentation &p) {
    struct Kind {
        uint8_t blipType;
        uint16_t recordType, instance;
        dzfx::Bytes data;
        bool metafile;
    };
    // A signature and a header chunk with no image data after them, 33 bytes in all. These samples
    // are there to fill the store; complete pictures are made in MadePictureSeeds.
    const dzfx::Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89};
    const dzfx::Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0xFF, 0xD9};
    dzfx::Bytes dib;
    for (uint32_t v : {40u, 2u, 2u, 0x00180001u, 0u, 16u, 0u, 0u, 0u, 0u}) dzfx::PutU32(dib, v);
    // The header above describes 2 x 2 pixels of 24 bits (0x18 in the upper half of 0x00180001). A
    // row is 6 bytes padded to 8, so two rows need these 16 bytes.
    dib.resize(dib.size() + 16, 0x7F);
    dzfx::Bytes emf;
    dzfx::PutU32(emf, 1);
    dzfx::PutU32(emf, 88);
    emf.resize(88 + 20, 0);
    // The record type is 0xF018 plus the blip type in each row. The instances are all even, which
    // means a single 16-byte id, as written below. The order fixes the numbers by which shapes
    // name a picture: the PNG is 1 and the last metafile 5.
    const Kind kinds[] = {{6, 0xF01E, 0x6E0, png, false}, {5, 0xF01D, 0x46A, jpeg, false},
                          {7, 0xF01F, 0x7A8, dib, false}, {2, 0xF01A, 0x3D4, emf, true},
                          {3, 0xF01B, 0x216, emf, true}};
    dzfx::Bytes pictures;
    // The instance of the container is its number of entries, so it has to follow the length of
    // the table above.
    Record store = Record::Container(dzfx::rt::kBStoreContainer, 5);
    for (const Kind &k : kinds) {
        Record blip = Record::Atom(k.recordType, 0, k.instance);
        blip.Zeros(16);
        if (k.metafile) {
            // The metafile header takes 34 bytes: eight 32-bit fields and two single bytes. The
            // compression byte, at offset 32, is not zero, so the data is stored plain and both
            // size fields hold the same number.
            blip.U32(static_cast<uint32_t>(k.data.size())).U32(0).U32(0).U32(2000).U32(2000);
            blip.U32(2000 * 360).U32(2000 * 360).U32(static_cast<uint32_t>(k.data.size())).U8(0xFE).U8(0xFE);
        } else {
            blip.U8(0xFF);
        }
        blip.Data(k.data);
        // Taken before the record is appended, so it is the position where the record will start.
        // The store entry carries this offset and a size that includes the record header.
        const auto offset = static_cast<uint32_t>(pictures.size());
        const dzfx::Bytes bytes = blip.Serialize();
        pictures.insert(pictures.end(), bytes.begin(), bytes.end());
        store.Add(Record::Atom(dzfx::rt::kBse, 2, k.blipType)
                      .U8(k.blipType).U8(k.blipType).Zeros(16).U16(0xFF)
                      .U32(static_cast<uint32_t>(bytes.size())).U32(1).U32(offset).U8(0).U8(0).U8(0).U8(0));
    }
    // The store and the stream belong together, since the entries point into the stream by offset;
    // replacing one without the other would leave them pointing at the wrong bytes.
    p.drawingGroupRecords.push_back(std::move(store));
    p.pictures = std::move(pictures);
}

// Several masters, title and notes masters, slides of every shape type, text of every kind,
// freeforms, arcs, pictures, backgrounds, hyperlinks, headers and footers.
dzfx::Presentation EveryRecordFamily() {
    dzfx::Presentation p;
    p.AddFont("Arial");
    p.AddFont("Wingdings", 2, 0x02);
    p.environmentRecords.push_back(dzfx::TextMasterStyle(0, 0, 44, 0xFE, 0x00112233));
    for (uint16_t instance = 1; instance <= 8; ++instance)
        p.environmentRecords.push_back(dzfx::TextMasterStyle(instance, instance % 2, 18 + instance, instance % 8));
    p.documentRecords.push_back(ExternalObjects());
    p.documentRecords.push_back(HeadersFooters(3));
    p.documentRecords.push_back(HeadersFooters(4));
    // Every page takes the next number, so no two drawings share an id.
    uint32_t drawing = 1;
    const dzfx::Page first = p.AddMainMaster({TextDrawing(drawing++, true), dzfx::ColorScheme()});
    const dzfx::Page second = p.AddMainMaster({GeometryDrawing(drawing++), HeadersFooters(3)});
    p.AddTitleMaster({TextDrawing(drawing++, true)}, {.masterId = first.slideId});
    p.AddNotesMaster({TextDrawing(drawing++, true)});
    // Nine slides start at types 1, 25 and so on up to 193. Each takes 24 types, so the last one
    // runs to 216, past the bound of the loop. The index type / 24 runs from 0 to 8: even slides
    // use the first master, odd ones the second, and the flags go through all eight values of
    // three bits before starting again.
    for (uint16_t type = 1; type < 203; type += 24) {
        dzfx::PageOptions options;
        options.masterId = (type / 24) % 2 == 0 ? first.slideId : second.slideId;
        options.flags = static_cast<uint16_t>((type / 24) % 8);
        p.AddSlide({ShapesDrawing(drawing++, type, 24)}, options);
    }
    p.AddSlide({GeometryDrawing(drawing++), HeadersFooters(0)}, {.masterId = second.slideId});
    p.AddSlide({TextDrawing(drawing++, false)},
               {.outline = RichText(1, "Outline text\rwith two paragraphs")});
    p.AddNotes({TextDrawing(drawing++, false)});
    AddPictures(p);
    return p;
}

// ---- seeds of the renderer's target ------------------------------------------------------

// Writes one seed of dz_fuzz_render: the flags byte, then the bytes.
bool RenderSeed(const std::string &dir, const std::string &name, uint8_t flags,
                const dzfx::Bytes &bytes, int *written) {
    // Sets no limit on the size; the callers drop what is too large before they come here.
    dzfx::Bytes input;
    input.reserve(bytes.size() + 1);
    input.push_back(flags);
    input.insert(input.end(), bytes.begin(), bytes.end());
    const std::string path = dir + "/" + name + ".seed";
    if (!Write(path, input)) {
        std::fprintf(stderr, "dz_fuzz_seeds: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    ++*written;
    return true;
}

// The picture data of each picture record of a "Pictures" stream: past the one or two 16-byte
// ids (two when the instance is odd), the tag byte of a bitmap or the 34-byte header of a
// metafile, whose compression byte says deflated.
bool PictureSeeds(const std::string &dir, const std::string &stem, const dzfx::Bytes &pictures,
                  int *written) {
    size_t at = 0;
    int n = 0;
    // The 64 limits the seeds written, not the records looked at, because n grows only when a
    // picture is kept.
    while (at + 8 <= pictures.size() && n < 64) {
        const uint16_t verInst = static_cast<uint16_t>(pictures[at] | (pictures[at + 1] << 8));
        const uint16_t type = static_cast<uint16_t>(pictures[at + 2] | (pictures[at + 3] << 8));
        const uint32_t length = dzfx::GetU32(pictures, at + 4);
        const size_t body = at + 8;
        // The loop condition guarantees that body is not past the end, so the subtraction cannot
        // wrap. A record that claims more than is left ends the walk, as there is no telling where
        // the next one starts.
        if (length > pictures.size() - body) break;
        // Moves on before the tests below: each of them skips with continue and would otherwise
        // meet the same record for ever.
        at = body + length;
        if (type < 0xF018 || type > 0xF117) continue;
        // The instance fills the upper twelve bits, so shifting by four brings its lowest bit
        // down: 0x6E0 means 16 bytes of ids, 0x6E1 means 32.
        const size_t ids = (verInst >> 4) & 1 ? 32 : 16;
        const bool metafile = type >= 0xF01A && type <= 0xF01C;
        const size_t skip = ids + (metafile ? 34 : 1);
        // Drops records without picture data. It also covers the read of the compression byte
        // below, which lies at ids + 32, within the ids + 34 bytes a metafile has to exceed here.
        if (length <= skip) continue;
        uint8_t flags = 0;
        if (metafile && pictures[body + ids + 32] == 0) flags |= dzfuzz::kRenderDeflated;
        if (type == 0xF01F) flags |= dzfuzz::kRenderDibFormat;
        const dzfx::Bytes data(pictures.begin() + static_cast<std::ptrdiff_t>(body + skip),
                               pictures.begin() + static_cast<std::ptrdiff_t>(body + length));
        if (data.size() > (1u << 20)) continue;
        // The pictures take turns at the three outputs: the decoders are the same for each.
        static const uint8_t kSurfaces[] = {0, dzfuzz::kRenderSurfaceSvg, dzfuzz::kRenderSurfacePdf};
        // Uses n before the next line raises it, so number and output go together: picture 0 has
        // no surface flag, 1 is SVG, 2 is PDF and 3 starts over.
        flags |= kSurfaces[n % 3];
        if (!RenderSeed(dir, stem + "-picture-" + std::to_string(n++), flags, data, written))
            return false;
    }
    return true;
}

// Small pictures of each kind made here: the decoders' plain paths and their size checks.
bool MadePictureSeeds(const std::string &dir, int *written) {
    const dzfx::Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                             0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 0x1F, 0x15, 0xC4, 0x89,
                             0, 0, 0, 13, 'I', 'D', 'A', 'T', 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0,
                             0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D,
                             0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    // Width and height are big-endian numbers at bytes 16 and 20 of a PNG; 0x000186A0 is 100000.
    // The file stays tiny while the image it announces does not.
    dzfx::Bytes hugePng = png; // declares 100000 x 100000 pixels
    hugePng[16] = 0, hugePng[17] = 0x01, hugePng[18] = 0x86, hugePng[19] = 0xA0;
    hugePng[20] = 0, hugePng[21] = 0x01, hugePng[22] = 0x86, hugePng[23] = 0xA0;
    dzfx::Bytes dib;
    for (uint32_t v : {40u, 2u, 2u, 0x00180001u, 0u, 16u, 0u, 0u, 0u, 0u}) dzfx::PutU32(dib, v);
    dib.resize(dib.size() + 16, 0x7F);
    dzfx::Bytes wmf = {0x01, 0x00, 0x09, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x01, 0x00,
                       0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (uint32_t word : {0x00000005u, 0x020B0000u, 0x00000000u, 0x00050000u, 0x0064020Cu,
                          0x00000064u, 0x00070000u, 0x00000418u, 0x00320032u, 0x00000000u,
                          0x00030000u, 0x00000000u})
        dzfx::PutU32(wmf, word);
    dzfx::Bytes emf;
    for (uint32_t v : {1u, 108u, 0u, 0u, 100u, 100u, 0u, 0u, 2540u, 2540u, 0x464D4520u, 0x00010000u,
                       108u + 20u, 2u, 0u, 0u, 0u, 0u, 0u, 1024u, 768u, 320u, 240u, 0u, 0u, 0u, 320000u, 240000u})
        dzfx::PutU32(emf, v);
    // The header gives its own length as 108 bytes and that of the file as 108 + 20. The end
    // record has to start at exactly byte 108, so the header is brought to that length whatever
    // the list came to.
    emf.resize(108, 0);
    for (uint32_t v : {14u, 20u, 0u, 0u, 20u}) dzfx::PutU32(emf, v); // EMR_EOF
    // Metafiles with a record of each family the player draws: objects, mapping, shapes,
    // paths, clipping, text, bitmaps; and QuickDraw pictures of both versions.
    namespace mfx = dzfx::metafiles;
    mfx::Wmf w;
    w.Rec(0x020B, {0, 0}).Rec(0x020C, {100, 100}).Rec(0x0102, {1});
    // A WMF has no handles in its creation records: an object takes the first free slot, so the
    // brush is 0 and the pen 1. Creating them in another order would change what the Select calls
    // pick.
    w.Brush(2, mfx::kRed, 5).Select(0).Pen(2, 3, mfx::kBlue).Select(1);
    w.Rec(0x041B, {50, 50, 0, 0}).Rec(0x061C, {10, 10, 90, 90, 60, 60}).Rec(0x081A, {95, 95, 60, 95, 95, 95, 60, 60});
    // The clip rectangle is set between a save and the restore on the next line, so it limits only
    // the polygons, and the text and the line after it are drawn unclipped. The polygon record
    // lists 2 polygons of 3 points each, then the six points.
    w.Rec(0x001E, {}).Rec(0x0416, {100, 50, 50, 0}).Rec(0x0538, {2, 3, 3, 0, 0, 50, 0, 0, 50, 60, 60, 90, 60, 60, 90});
    w.Rec(0x0127, {-1}).Rec(0x0A32, {40, 10, 2, 0, 'I' | ('W' << 8), 60, 10}).Rec(0x0214, {10, 5}).Rec(0x0213, {90, 95});
    {
        const dzfx::Bytes d = mfx::Dib2x2();
        // The raster operation 0x00CC0020 is split into two words, low word first. After it come
        // the source and destination rectangles, with heights before widths.
        std::vector<int32_t> words = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 50, 50, 50, 50};
        // A WMF record is made of 16-bit words, so the bitmap's bytes are joined in pairs, low
        // byte first. The loop reads d[i + 1] and so needs a bitmap of even length.
        for (size_t i = 0; i < d.size(); i += 2) words.push_back(d[i] | (d[i + 1] << 8));
        w.Rec(0x0F43, words);
    }
    const dzfx::Bytes wmfFamilies = w.Done();
    mfx::Emf e;
    // Unlike in the WMF above, each object is created under a number of its own, counted from 1,
    // because 0 stands for the metafile itself.
    e.Brush(1, 2, mfx::kGreen, 4).Select(1).Pen(2, 0x10200, 4, mfx::kRed).Select(2);
    e.Rec(17, {8}).Rec(9, {1000, 1000}).Rec(11, {100, 100}).Rec(43, {0, 0, 500, 500});
    // The polygon between the path's begin and end has three points packed one to a number, x in
    // the low half: (0, 0), (900, 900) and (900, 0).
    e.Rec(59, {}).Rec(86, {0, 0, 0, 0, 3, 0, (900u << 16) | 900, 900}).Rec(60, {}).Rec(63, {0, 0, 0, 0});
    // The transform is given as the bits of floats: 0x3F000000 is 0.5 and 0x42480000 is 50. The
    // ellipse from 0 to 500 is therefore drawn from 50 to 300, and the shapes after it are scaled
    // in the same way.
    e.Rec(35, {0x3F000000u, 0, 0, 0x3F000000u, 0x42480000u, 0x42480000u}).Rec(42, {0, 0, 500, 500});
    e.Rec(30, {100, 100, 900, 900}).Rec(47, {0, 0, 900, 900, 900, 450, 450, 900}).Rec(33, {}).Rec(34, {0xFFFFFFFFu});
    const dzfx::Bytes emfFamilies = e.Done();
    mfx::Pict p2;
    p2.Op(0x001A, mfx::Pict::RgbOf(mfx::kRed)).Op(0x0031, mfx::Pict::Words({5, 5, 40, 40}));
    p2.Op(0x0007, mfx::Pict::Words({2, 2})).Op(0x0050, mfx::Pict::Words({5, 60, 40, 95}));
    p2.Op(0x0061, mfx::Pict::Words({55, 55, 95, 95, 90, 90})).Op(0x0071, mfx::Pict::Words({18, 50, 5, 95, 50, 95, 5, 50, 50}));
    p2.Op(0x0003, mfx::Pict::Words({21})).Op(0x000D, mfx::Pict::Words({18}));
    p2.Op(0x0028, {0, 30, 0, 10, 3, 'H', 'i', 'H'}).Op(0x0029, {20, 1, 'x'});
    {
        // The top bit of the first word marks a colour pixel map; the other bits give rows of 10
        // bytes. The bounds that follow are 2 rows by 10 columns, which has to agree with the
        // packed rows and the source rectangle below.
        dzfx::Bytes bits = mfx::Pict::Words({0x8000 | 10, 0, 0, 2, 10, 0, 0, 0, 0, 0x48, 0, 0x48, 0, 0, 8, 1, 8, 0, 0, 0, 0, 0, 0});
        // The colour table stores the number of its last entry, not the count: 1 here means the
        // two eight-byte entries of the next line, a red and a green.
        mfx::Be32(bits, 0), mfx::Be16(bits, 0), mfx::Be16(bits, 1);
        bits.insert(bits.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 1, 0, 0, 0xC0, 0xC0, 0, 0});
        const dzfx::Bytes rects = mfx::Pict::Words({0, 0, 2, 10, 50, 50, 90, 90, 0});
        bits.insert(bits.end(), rects.begin(), rects.end());
        // Each row starts with its packed length, 4. The byte 0xFC repeats the next one 257 - 252
        // = 5 times, so a row unpacks to five pixels of colour 0 and five of colour 1, the 10
        // bytes declared above.
        for (int y = 0; y < 2; ++y) bits.insert(bits.end(), {4, 0xFC, 0, 0xFC, 1});
        p2.Op(0x0098, bits);
    }
    p2.Op(0x00A1, mfx::Pict::Words({190, 4, 0x6666, 0x6666}));
    const dzfx::Bytes pictFamilies = p2.Done();
    mfx::Pict p1;
    // Version 1 pictures have one-byte opcodes where version 2 has two-byte ones, so the version
    // is chosen before the first operation is added.
    p1.v1 = true;
    p1.Op(0x0009, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}).Op(0x0031, mfx::Pict::Words({10, 10, 50, 50}));
    p1.Op(0x0001, mfx::Pict::Words({10, 0, 0, 60, 60})).Op(0x0050, mfx::Pict::Words({20, 20, 95, 95}));
    const dzfx::Bytes pictVersion1 = p1.Done();
    const struct {
        const char *name;
        uint8_t flags;
        const dzfx::Bytes &bytes;
    } made[] = {{"made-png", 0, png}, {"made-png-huge", 0, hugePng}, {"made-dib", dzfuzz::kRenderDibFormat, dib},
                {"made-wmf", 0, wmf}, {"made-emf", 0, emf}, {"made-wmf-families", 0, wmfFamilies},
                {"made-emf-families", 0, emfFamilies}, {"made-pict-families", 0, pictFamilies},
                {"made-pict-version-1", 0, pictVersion1}};
    // Nine pictures on three surfaces give 27 seeds; "made-png" is joined by "made-png-svg" and
    // "made-png-pdf". The surface is a bit of the flags byte, and the picture data is the same in
    // all three.
    for (const auto &m : made)
        for (const auto &[suffix, surface] : {std::pair<const char *, uint8_t>{"", 0},
                                              {"-svg", dzfuzz::kRenderSurfaceSvg},
                                              {"-pdf", dzfuzz::kRenderSurfacePdf}})
            if (!RenderSeed(dir, std::string(m.name) + suffix, static_cast<uint8_t>(m.flags | surface), m.bytes,
                            written))
                return false;
    // The metafiles once more, deflated as a presentation stores them.
    for (const auto &m : {std::pair<const char *, const dzfx::Bytes *>{"made-wmf-deflated", &wmf},
                          {"made-emf-deflated", &emf}, {"made-emf-families-deflated", &emfFamilies},
                          {"made-pict-families-deflated", &pictFamilies}}) {
        // size goes in as the room available, the worst case for this input, and compress sets it
        // to the length really used. The buffer is then shortened to that, so no unused bytes end
        // up in the seed.
        uLongf size = compressBound(static_cast<uLong>(m.second->size()));
        dzfx::Bytes packed(size);
        if (compress(packed.data(), &size, m.second->data(), static_cast<uLong>(m.second->size())) != Z_OK)
            continue;
        packed.resize(size);
        if (!RenderSeed(dir, m.first, dzfuzz::kRenderDeflated, packed, written)) return false;
    }
    return true;
}

} // namespace

// Reads the options, makes the output directories, then writes the made pictures, the seeds of the
// files given and the built documents, in that order. A seed that cannot be written ends the run
// with 1; a file that cannot be read or is too large is passed over and leaves the result at 0.
int main(int argc, char **argv) {
    size_t maxBytes = 4u << 20;
    std::string renderDir;
    int i = 1;
    // Options are recognised only before OUTDIR. One that needs a value but stands last fails the
    // i + 1 test and is reported as unknown.
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == "--render" && i + 1 < argc) {
            renderDir = argv[++i];
            continue;
        }
        if (a == "--max-bytes" && i + 1 < argc) {
            char *end = nullptr;
            const unsigned long long n = std::strtoull(argv[++i], &end, 10);
            // Refuses an argument without digits, one with anything behind them such as "10k", and
            // zero, which would skip every seed.
            if (end == argv[i] || *end != 0 || n == 0) {
                std::fprintf(stderr, "dz_fuzz_seeds: --max-bytes needs a number of bytes\n");
                return 1;
            }
            maxBytes = static_cast<size_t>(n);
            continue;
        }
        std::fprintf(stderr, "dz_fuzz_seeds: unknown option %s\n%s", argv[i], kHelp);
        return 1;
    }
    if (i >= argc) {
        std::fputs(kHelp, stderr);
        return 1;
    }
    const std::string out = argv[i++];
    // Makes the last directory of the path only; its parent has to exist.
    if (!IsDirectory(out) && mkdir(out.c_str(), 0777) != 0) {
        std::fprintf(stderr, "dz_fuzz_seeds: cannot make %s: %s\n", out.c_str(), std::strerror(errno));
        return 1;
    }

    // Set before the first file is opened. Errors are not among the levels given, so those are
    // still reported.
    for (const char *domain : {"libgsf", "libgsf:msole", "GLib-GObject", "GLib"})
        g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                                              G_LOG_LEVEL_CRITICAL),
                          Quiet, nullptr);
    int written = 0;
    std::vector<std::string> files;
    for (; i < argc; ++i) {
        // A directory is replaced by its presentations at its place in the list. A file named
        // directly is taken whatever its ending.
        if (IsDirectory(argv[i])) {
            const std::vector<std::string> more = PptFiles(argv[i]);
            files.insert(files.end(), more.begin(), more.end());
        } else {
            files.emplace_back(argv[i]);
        }
    }
    int renderWritten = 0;
    if (!renderDir.empty()) {
        if (!IsDirectory(renderDir) && mkdir(renderDir.c_str(), 0777) != 0) {
            std::fprintf(stderr, "dz_fuzz_seeds: cannot make %s: %s\n", renderDir.c_str(), std::strerror(errno));
            return 1;
        }
        if (!MadePictureSeeds(renderDir, &renderWritten)) return 1;
    }
    // A presentation seed of the renderer: small documents only, the drawing is what counts.
    auto renderDocument = [&](const std::string &name, const dzfx::StreamSet &streams) {
        // Without --render this counts as success, so callers need not ask whether renderer seeds
        // are wanted.
        if (renderDir.empty()) return true;
        const dzfx::Bytes input = dzfx::JoinFuzzInput(streams);
        // Measured with the whole "Pictures" stream, which is not cut here as it is in Seed, so a
        // document with large pictures is passed over without a message.
        if (input.size() > (256u << 10)) return true;
        // The documents take turns at PNG, SVG and PDF pages.
        static const uint8_t kFormats[] = {0, dzfuzz::kRenderFormatSvg, dzfuzz::kRenderFormatPdf};
        // Static, so the turn carries on from one document to the next. It moves only for a
        // document that passed the size test: the first is PNG, the second SVG, the third PDF.
        static int turn = 0;
        const uint8_t flags = static_cast<uint8_t>(dzfuzz::kRenderDocument | kFormats[turn++ % 3]);
        return RenderSeed(renderDir, name, flags, input, &renderWritten);
    };
    for (const std::string &file : files) {
        dzfx::StreamSet streams;
        std::string error;
        if (!dzfuzz::ReadPresentationFile(file, &streams, &error)) {
            std::fprintf(stderr, "dz_fuzz_seeds: %s: skipped: %s\n", file.c_str(), error.c_str());
            continue;
        }
        // Has to come before the call of Seed below, which is given the streams by move and leaves
        // nothing to read here.
        if (!renderDir.empty()) {
            for (const auto &[streamName, bytes] : streams)
                if (streamName == dzfx::kPicturesStream &&
                    !PictureSeeds(renderDir, BaseName(file), bytes, &renderWritten))
                    return 1;
            if (!renderDocument("corpus-" + BaseName(file), streams)) return 1;
        }
        if (!Seed(out, "corpus-" + BaseName(file), std::move(streams), maxBytes, &written)) return 1;
    }

    // Documents of the fixture builder.
    if (!Seed(out, "fixture-sample-deck", SampleDeck().Build().streams, maxBytes, &written)) return 1;
    if (!Seed(out, "fixture-geometry-deck", GeometryDeck().Build().streams, maxBytes, &written)) return 1;
    const struct {
        const char *name;
        dzbench::LargeDeckOptions options;
    } decks[] = {
        {"fixture-shapes-3x6", {.slides = 3, .shapesPerSlide = 6, .groupEvery = 3}},
        {"fixture-shapes-1x24", {.slides = 1, .shapesPerSlide = 24, .groupEvery = 4}},
        {"fixture-shapes-8x2", {.slides = 8, .shapesPerSlide = 2, .groupEvery = 0}},
    };
    // Kept in a variable because two seeds are made from it, one for the filter and one for the
    // renderer. Seed works on a copy, so the renderer's version still has its pictures uncut.
    const dzfx::StreamSet every = EveryRecordFamily().Build().streams;
    if (!Seed(out, "fixture-every-record-family", every, maxBytes, &written) ||
        !renderDocument("fixture-every-record-family", every) ||
        !renderDocument("fixture-sample-deck", SampleDeck().Build().streams))
        return 1;
    for (const auto &d : decks)
        if (!Seed(out, d.name, dzbench::LargeDeck(d.options).Build().streams, maxBytes, &written))
            return 1;
    std::fprintf(stderr, "dz_fuzz_seeds: %d seeds in %s\n", written, out.c_str());
    if (!renderDir.empty())
        std::fprintf(stderr, "dz_fuzz_seeds: %d renderer seeds in %s\n", renderWritten, renderDir.c_str());
    return 0;
}
