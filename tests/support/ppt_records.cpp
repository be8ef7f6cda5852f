// The records of a presentation and of its OfficeArt drawings.
#include "tests/support/ppt_records.h"

#include <algorithm>
#include <map>
#include <utility>

namespace dzfx {

// Builds presentation records by appending fields one after another, so the order of the calls is
// the byte layout. Small functions make single atoms or wrap child records in containers. A
// Drawing only collects shapes until Build walks them, with one counter giving out shape ids and
// supplying the totals for the FDG record. DrawingGroup reads those totals back, so it has to run
// on finished pages. The paint functions return property lists that Join concatenates for a
// shape's props, and Opt writes such a list as a table.
Record DocumentAtom(const DocumentAtomFields &f) {
    Record r = Record::Atom(rt::kDocumentAtom, 1);
    r.I32(f.slideWidth).I32(f.slideHeight).I32(f.notesWidth).I32(f.notesHeight);
    r.U32(f.zoomNumerator).U32(f.zoomDenominator);
    r.U32(f.notesMasterPersist).U32(f.handoutMasterPersist);
    r.U16(f.firstSlideNumber).U16(f.slideSizeType);
    r.U8(f.saveWithFonts).U8(f.omitTitlePlaceholder).U8(f.rightToLeft).U8(f.showComments);
    return r;
}

Record EndDocumentAtom() { return Record::Atom(rt::kEndDocumentAtom); }

// The eight one-byte placeholder ids sit between the layout and the master id; the whole body is
// 24 bytes.
Record SlideAtom(const SlideAtomFields &f) {
    Record r = Record::Atom(rt::kSlideAtom, 2);
    r.U32(f.layout);
    for (uint8_t p : f.placeholders) r.U8(p);
    r.U32(f.masterId).U32(f.notesId).U16(f.flags).U16(f.unused);
    return r;
}

Record NotesAtom(uint32_t slideId, uint16_t flags) {
    return Record::Atom(rt::kNotesAtom, 1).U32(slideId).U16(flags).U16(0);
}

// The arguments are not in file order: the slide id is the second argument but the fourth field.
// Persist id 3 and slide id 256 give the words 3, flags, texts, 256, 0.
Record SlidePersistAtom(uint32_t persistId, uint32_t slideId, uint32_t flags, uint32_t texts) {
    return Record::Atom(rt::kSlidePersistAtom).U32(persistId).U32(flags).U32(texts).U32(slideId).U32(0);
}

Record SlideList(uint16_t instance, const std::vector<Record> &children) {
    return Record::Container(rt::kSlideListWithText, instance).Add(children);
}

Record ColorScheme(const ColorSchemeColors &colors, uint16_t instance) {
    Record r = Record::Atom(rt::kColorSchemeAtom, 0, instance);
    for (uint32_t c : colors) r.U32(c);
    return r;
}

Record FontEntity(uint16_t index, std::string_view face, uint8_t charSet, uint8_t fontType,
                  uint8_t pitchAndFamily) {
    Record r = Record::Atom(rt::kFontEntityAtom, 0, index);
    // The zero between character set and font type is the flags byte. With 64 bytes of name the
    // body comes to 68 bytes.
    r.Utf16Fixed(Utf16Of(face), 32).U8(charSet).U8(0).U8(fontType).U8(pitchAndFamily);
    return r;
}

Record FontCollection(const std::vector<Record> &fonts) {
    return Record::Container(rt::kFontCollection).Add(fonts);
}

Record TextHeader(uint32_t textType) { return Record::Atom(rt::kTextHeaderAtom).U32(textType); }
Record TextChars(std::string_view utf8) { return Record::Atom(rt::kTextCharsAtom).Utf16(utf8); }
Record TextChars(std::u16string_view text) { return Record::Atom(rt::kTextCharsAtom).Utf16(text); }
Record TextBytes(std::string_view bytes) { return Record::Atom(rt::kTextBytesAtom).Text8(bytes); }

// Both runs must cover the same length: a text of 5 characters gives two runs of 6. The zero masks
// mean that no attribute values follow.
Record StyleTextProp(uint32_t characters) {
    // Paragraph run: count, indent level, no paragraph attributes; character run: count, none.
    return Record::Atom(rt::kStyleTextPropAtom)
        .U32(characters + 1).U16(0).U32(0)
        .U32(characters + 1).U32(0);
}

Record OutlineTextRef(uint32_t index) { return Record::Atom(rt::kOutlineTextRefAtom).U32(index); }

Record Placeholder(int32_t position, uint8_t placeholderId, uint8_t size) {
    return Record::Atom(rt::kOEPlaceholderAtom).I32(position).U8(placeholderId).U8(size).U16(0);
}

Shape PlaceholderShape(const Bounds &area, int32_t position, uint8_t placeholderId,
                       std::vector<Record> text) {
    Shape s;
    s.type = kShapeRectangle;
    s.anchor = area;
    // In these boolean properties the high half tells which bits are given and the low half holds
    // their values. Bit 20 without bit 4 therefore says "filled: no", and bit 19 without bit 3
    // says the same of the line.
    s.props = {Prop::Simple(prop::kFillBooleans, 0x00100000),
               Prop::Simple(prop::kLineBooleans, 0x00080000)};
    s.clientData = {Placeholder(position, placeholderId)};
    s.textbox = std::move(text);
    return s;
}

// The record has no field naming its own layout: a reader knows from the instance, the text type,
// whether a level number is present.
Record TextMasterStyle(uint16_t instance, uint16_t fontRef, uint16_t fontSize, uint8_t colorIndex,
                       uint32_t rgb) {
    Record r = Record::Atom(rt::kTextMasterStyleAtom, 0, instance);
    r.U16(1); // one level
    if (instance >= 5) r.U16(0); // the level number, written for the later text types only
    r.U32(0); // paragraph attributes: none
    // Character attributes: typeface, size and colour.
    r.U32(0x00070000).U16(fontRef).U16(fontSize);
    // The index takes the top byte, and masking rgb keeps stray high bits out of it. Index 0xFE
    // with rgb 0x0000FF gives 0xFE0000FF; index 1 with rgb 0 gives 0x01000000.
    r.U32((rgb & 0x00FFFFFF) | (static_cast<uint32_t>(colorIndex) << 24));
    return r;
}

Record TextSIException() { return Record::Atom(rt::kTextSIExceptionAtom).U32(0); }

std::vector<Record> ShapeText(uint32_t textType, std::string_view utf8) {
    // Runs count UTF-16 units, not UTF-8 bytes: an accented letter stored as two bytes counts
    // once, and a character outside the basic plane counts twice.
    const uint32_t n = static_cast<uint32_t>(Utf16Of(utf8).size());
    return {TextHeader(textType), TextChars(utf8), StyleTextProp(n)};
}

// --- drawings ----------------------------------------------------------------------------------

Record Opt(const std::vector<Prop> &props, uint16_t type) {
    Record r = Record::Atom(type, 3, static_cast<uint16_t>(props.size()));
    // The fixed six-byte entries all come first and the complex data follows in the same order. A
    // reader pairs them by that order and the sizes, so both loops must walk the list alike.
    for (const Prop &p : props) {
        // The two top bits are rebuilt from the Prop, not taken from the id. kFillBlipName,
        // 0xC187, is cut to 0x0187 and regains 0x4000 from blipId and 0x8000 from its data.
        // Complex data of zero length leaves a simple entry.
        uint16_t word = static_cast<uint16_t>(p.id & 0x3FFF);
        if (p.blipId) word |= 0x4000;
        if (!p.complex.empty()) word |= 0x8000;
        r.U16(word).U32(p.complex.empty() ? p.value : static_cast<uint32_t>(p.complex.size()));
    }
    for (const Prop &p : props) r.Data(p.complex);
    return r;
}

Record Fsp(uint16_t shapeType, uint32_t spid, uint32_t flags) {
    return Record::Atom(rt::kFsp, 2, shapeType).U32(spid).U32(flags);
}

Record Fspgr(const Bounds &r) {
    return Record::Atom(rt::kFspgr, 1).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
}

// Top comes before left here, unlike in ChildAnchor and Fspgr. The values are narrowed to 16 bits,
// so they must lie within -32768 to 32767; the default slide width of 5760 fits.
Record ClientAnchor(const Bounds &r) {
    return Record::Atom(rt::kClientAnchor)
        .I16(static_cast<int16_t>(r.top)).I16(static_cast<int16_t>(r.left))
        .I16(static_cast<int16_t>(r.right)).I16(static_cast<int16_t>(r.bottom));
}

Record ChildAnchor(const Bounds &r) {
    return Record::Atom(rt::kChildAnchor).I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
}

Record ClientData(const std::vector<Record> &children) {
    return Record::Container(rt::kClientData).Add(children);
}

Record ClientTextbox(const std::vector<Record> &children) {
    return Record::Container(rt::kClientTextbox).Add(children);
}

Drawing &Drawing::Add(Shape shape) {
    shapes_.push_back(std::move(shape));
    return *this;
}

// A drawing holds one background; a second call replaces the first.
Drawing &Drawing::Background(Shape shape) {
    background_ = std::move(shape);
    return *this;
}

namespace {

// Last is meaningful only after at least one Take. Build meets this by giving the patriarch an id
// first.
struct SpidCounter {
    uint32_t next;
    uint32_t count = 0;
    uint32_t Take() {
        ++count;
        return next++;
    }
    uint32_t Last() const { return next - 1; }
};

// The counter is passed by reference so that ids run on through nested groups: a group takes its
// id, then its children in order, then the next sibling.
Record BuildShape(const Shape &s, bool inGroup, SpidCounter &spids) {
    const Record anchor = inGroup ? ChildAnchor(s.anchor) : ClientAnchor(s.anchor);
    const uint32_t child = inGroup ? kFspChild : 0;
    // A shape with children becomes a group container whose first entry describes the group
    // itself. Its type and textbox are not used on this path.
    if (!s.children.empty()) {
        Record group = Record::Container(rt::kSpgrContainer);
        Record first = Record::Container(rt::kSpContainer);
        // Without a group rectangle the anchor serves as one, so the children's coordinates are
        // those of the group's parent, unscaled.
        first.Add(Fspgr(s.groupRect.value_or(s.anchor)));
        first.Add(Fsp(kShapeNone, spids.Take(), s.flags | kFspGroup | kFspHaveAnchor | child));
        if (!s.props.empty()) first.Add(Opt(s.props));
        first.Add(anchor);
        if (!s.clientData.empty()) first.Add(ClientData(s.clientData));
        first.Add(s.extra);
        group.Add(std::move(first));
        for (const Shape &c : s.children) group.Add(BuildShape(c, true, spids));
        // The tag goes on the outer group container, not on the shape container that describes the
        // group.
        if (!s.tag.empty()) group.Tag(s.tag);
        return group;
    }
    Record sp = Record::Container(rt::kSpContainer);
    sp.Add(Fsp(s.type, spids.Take(), s.flags | kFspHaveAnchor | kFspHaveSpt | child));
    if (!s.props.empty()) sp.Add(Opt(s.props));
    sp.Add(anchor);
    if (!s.clientData.empty()) sp.Add(ClientData(s.clientData));
    if (!s.textbox.empty()) sp.Add(ClientTextbox(s.textbox));
    sp.Add(s.extra);
    if (!s.tag.empty()) sp.Tag(s.tag);
    return sp;
}

} // namespace

Record Drawing::Build() const {
    // Each drawing id owns 1024 shape ids: drawing 1 starts at 1024, drawing 2 at 2048. A drawing
    // with more shapes than that would run into the next one's range.
    SpidCounter spids{id_ << 10};
    Record spgr = Record::Container(rt::kSpgrContainer);
    Record patriarch = Record::Container(rt::kSpContainer);
    patriarch.Add(Fspgr(Bounds{}));
    patriarch.Add(Fsp(kShapeNone, spids.Take(), kFspGroup | kFspPatriarch));
    spgr.Add(std::move(patriarch));
    for (const Shape &s : shapes_) spgr.Add(BuildShape(s, false, spids));

    // The background takes its id after all other shapes and is placed beside the shape tree, not
    // in it. It gets no anchor.
    std::optional<Record> background;
    if (background_) {
        const Shape &b = *background_;
        Record sp = Record::Container(rt::kSpContainer);
        sp.Add(Fsp(b.type, spids.Take(), b.flags | kFspBackground | kFspHaveSpt));
        if (!b.props.empty()) sp.Add(Opt(b.props));
        sp.Add(b.extra);
        if (!b.tag.empty()) sp.Tag(b.tag);
        background = std::move(sp);
    }

    Record dg = Record::Container(rt::kDgContainer);
    // The FDG record stands first in the container but can be made only now, when all ids are
    // taken. Drawing 1 with two plain shapes and a background gives a count of 4, patriarch
    // included, and a last id of 1027.
    dg.Add(Record::Atom(rt::kFdg, 0, static_cast<uint16_t>(id_)).U32(spids.count).U32(spids.Last()));
    dg.Add(std::move(spgr));
    if (background) dg.Add(std::move(*background));
    return Record::Container(rt::kPPDrawing).Add(std::move(dg));
}

Record DrawingGroup(const std::vector<const Record *> &pages, const std::vector<Record> &extra) {
    // Drawing id -> (shapes, last shape id), from the FDG record of every drawing.
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> drawings;
    for (const Record *page : pages) {
        page->Visit([&](const Record &r) {
            // The raw test comes first, so that type and body are asked only of records that are
            // not raw.
            if (r.IsRaw() || r.Type() != rt::kFdg || r.IsContainer()) return;
            const Bytes body = r.Body();
            // The offsets match the two words Build writes. If two pages share a drawing id, the
            // later one replaces the earlier.
            drawings[r.Instance()] = {GetU32(body, 0), GetU32(body, 4)};
        });
    }
    // spidMax ends one past the highest shape id. Drawings 1 and 3 with last ids 1027 and 3074
    // give 3075, and the next field, maxId + 1, is 4.
    uint32_t maxId = 0, spidMax = 0, shapes = 0;
    for (const auto &[id, d] : drawings) {
        maxId = std::max(maxId, id);
        spidMax = std::max(spidMax, d.second + 1);
        shapes += d.first;
    }
    Record fdgg = Record::Atom(rt::kFdgg);
    fdgg.U32(spidMax).U32(maxId + 1).U32(shapes).U32(static_cast<uint32_t>(drawings.size()));
    // One shape-id cluster of 1024 ids per drawing id, from 1 on.
    for (uint32_t id = 1; id <= maxId; ++id) {
        // A gap still gets an entry of zeros, because an entry's place in the table corresponds to
        // the drawing id. The low ten bits of the last id are its offset in the cluster, so 1027
        // gives 3, and 4 ids used.
        auto it = drawings.find(id);
        if (it == drawings.end()) fdgg.U32(0).U32(0);
        else fdgg.U32(id).U32((it->second.second & 0x3FF) + 1);
    }
    Record dgg = Record::Container(rt::kDggContainer).Add(std::move(fdgg)).Add(extra);
    return Record::Container(rt::kPPDrawingGroup).Add(std::move(dgg));
}

namespace paint {
namespace {
// The Off values keep the high bit, so they state "no" outright instead of leaving the setting to
// be inherited.
constexpr uint32_t kFilledOn = 0x00100010, kFilledOff = 0x00100000;
constexpr uint32_t kLineOn = 0x00080008, kLineOff = 0x00080000;

Prop Name(std::string_view name) {
    Bytes units;
    PutUtf16(units, Utf16Of(name));
    // The terminating zero is part of the data and of its size: "50%" takes four units, 8 bytes.
    PutU16(units, 0);
    // Property 0xC187 carries both flags: a complex value and a picture reference.
    Prop p = Prop::Complex(prop::kFillBlipName, std::move(units));
    p.blipId = true;
    return p;
}
} // namespace

Props Line(uint32_t colour, int32_t widthEmus, uint32_t dashing) {
    Props p = {Prop::Simple(prop::kLineColor, colour),
               Prop::Simple(prop::kLineWidth, static_cast<uint32_t>(widthEmus))};
    // Solid is left out as the default. The entries stay in ascending property number, with the
    // booleans last.
    if (dashing != 0) p.push_back(Prop::Simple(prop::kLineDashing, dashing));
    p.push_back(Prop::Simple(prop::kLineBooleans, kLineOn));
    return p;
}
Props NoLine() { return {Prop::Simple(prop::kLineBooleans, kLineOff)}; }
// One width and one length serve both ends; only the kinds can differ.
Props Arrowheads(uint32_t startKind, uint32_t endKind, uint32_t width, uint32_t length) {
    return {Prop::Simple(prop::kLineStartArrowhead, startKind), Prop::Simple(prop::kLineEndArrowhead, endKind),
            Prop::Simple(prop::kLineStartArrowWidth, width), Prop::Simple(prop::kLineStartArrowLength, length),
            Prop::Simple(prop::kLineEndArrowWidth, width), Prop::Simple(prop::kLineEndArrowLength, length)};
}
Props SolidFill(uint32_t colour) {
    return {Prop::Simple(prop::kFillType, kSolid), Prop::Simple(prop::kFillColor, colour),
            Prop::Simple(prop::kFillBooleans, kFilledOn)};
}
Props NoFill() { return {Prop::Simple(prop::kFillBooleans, kFilledOff)}; }
Props SemiTransparentFill(uint32_t colour) {
    // Opacity is a 16.16 fraction, so 0x8000 is one half. The fill type is not written.
    return {Prop::Simple(prop::kFillColor, colour), Prop::Simple(prop::kFillOpacity, 0x8000),
            Prop::Simple(prop::kFillBooleans, kFilledOn)};
}
Props PatternFill(std::string_view name, uint32_t fore, uint32_t back) {
    return {Prop::Simple(prop::kFillType, kPattern), Prop::Simple(prop::kFillColor, fore),
            Prop::Simple(prop::kFillBackColor, back), Prop::Simple(prop::kFillBooleans, kFilledOn),
            Name(name)};
}
Props NamedTexture(std::string_view name) {
    // A name on a pattern fill that is no pattern name is looked up among the textures.
    return {Prop::Simple(prop::kFillType, kTexture), Prop::Simple(prop::kFillBooleans, kFilledOn), Name(name)};
}
// The rectangle's sides are signed; the casts keep their bit patterns, so negative values survive.
Props PictureTexture(uint32_t blipIndex, const Bounds &tileEmus) {
    return {Prop::Simple(prop::kFillType, kTexture), Prop::Blip(prop::kFillBlip, blipIndex),
            Prop::Simple(prop::kFillRectLeft, static_cast<uint32_t>(tileEmus.left)),
            Prop::Simple(prop::kFillRectTop, static_cast<uint32_t>(tileEmus.top)),
            Prop::Simple(prop::kFillRectRight, static_cast<uint32_t>(tileEmus.right)),
            Prop::Simple(prop::kFillRectBottom, static_cast<uint32_t>(tileEmus.bottom)),
            Prop::Simple(prop::kFillBooleans, kFilledOn)};
}
Props PictureFill(uint32_t blipIndex) {
    return {Prop::Simple(prop::kFillType, kPicture), Prop::Blip(prop::kFillBlip, blipIndex),
            Prop::Simple(prop::kFillBooleans, kFilledOn)};
}
Props GradientFill(FillType type, uint32_t fore, uint32_t back, std::optional<int32_t> angle, int32_t focus) {
    Props p = {Prop::Simple(prop::kFillType, type), Prop::Simple(prop::kFillColor, fore),
               Prop::Simple(prop::kFillBackColor, back)};
    // The angle is stored as 16.16 degrees: 45 becomes 0x002D0000. Casting before the shift avoids
    // shifting a negative number, and -45 gives 0xFFD30000. The focus below stays a plain integer.
    if (angle) p.push_back(Prop::Simple(prop::kFillAngle, static_cast<uint32_t>(*angle) << 16));
    p.push_back(Prop::Simple(prop::kFillFocus, static_cast<uint32_t>(focus)));
    p.push_back(Prop::Simple(prop::kFillBooleans, kFilledOn));
    return p;
}
Props CentreGradientFill(uint32_t fore, uint32_t back, int32_t focus) {
    Props p = GradientFill(kShadeCentre, fore, back, std::nullopt, focus);
    // Each entry goes in just before the last one, so the four end up in loop order ahead of the
    // booleans. 0x8000 is one half, which puts all sides at the centre. The position is computed
    // anew each time because insert invalidates iterators.
    for (uint16_t id : {prop::kFillToLeft, prop::kFillToTop, prop::kFillToRight, prop::kFillToBottom})
        p.insert(p.end() - 1, Prop::Simple(id, 0x8000));
    return p;
}
Props PresetGradient(uint32_t preset) {
    return {Prop::Simple(prop::kFillType, kShade), Prop::Simple(prop::kFillShadePreset, preset),
            Prop::Simple(prop::kFillBooleans, kFilledOn)};
}
// Keeps the order of the parts and removes no repeats: a property set by two parts appears twice
// in the table.
Props Join(std::initializer_list<Props> parts) {
    Props out;
    for (const Props &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
} // namespace paint

} // namespace dzfx
