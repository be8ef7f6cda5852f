// The shape property table: simple properties, the master-shape reference, complex values and
// tables that run past their record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "tests/shapes/shape_fixture.h"

namespace {

using namespace shapetest;

using Properties = ShapeTest;

// Copies by length and not up to a NUL, so a NUL stored inside or at the end of a STRING takes
// part in the comparisons. A STRING without text gives an empty string.
std::u16string Text(const STRING &s) {
    return s.text != nullptr ? std::u16string(reinterpret_cast<const char16_t *>(s.text), s.length)
                             : std::u16string();
}

TEST_F(Properties, SimplePropertiesInTableOrder) {
    // Each case is a table read into a fresh shape. The rotation cases hold whole degrees in the
    // upper 16 bits and expect tenths of a degree counted the other way round: 0x005A0000 is 90,
    // and (360 - 90) * 10 = 2700. Turns wrap, so 450 gives the same as 90, -90 gives 900 and 360
    // gives 0. The lower 16 bits are dropped: 0x002DFFFF counts as 45, hence 3150.
    struct Case {
        const char *what;
        std::vector<Prop> props;
        std::function<void(const DrawObject &)> check;
    } cases[] = {
        {"rotation 90", {{0x0004, 0x005A0000}}, [](const DrawObject &o) { EXPECT_EQ(o.rotation, 2700); }},
        {"rotation 0", {{0x0004, 0}}, [](const DrawObject &o) { EXPECT_EQ(o.rotation, 0); }},
        {"rotation 360", {{0x0004, 0x01680000}}, [](const DrawObject &o) { EXPECT_EQ(o.rotation, 0); }},
        {"rotation -90", {{0x0004, 0xFFA60000}}, [](const DrawObject &o) { EXPECT_EQ(o.rotation, 900); }},
        {"rotation 450", {{0x0004, 0x01C20000}}, [](const DrawObject &o) { EXPECT_EQ(o.rotation, 2700); }},
        {"rotation fraction ignored", {{0x0004, 0x002DFFFF}},
         [](const DrawObject &o) { EXPECT_EQ(o.rotation, 3150); }},
        {"geoLeft and geoRight", {{0x0140, 100}, {0x0142, 21700}},
         [](const DrawObject &o) {
             // 21700 - 100 = 21600. The built-in width is 21600 too, as the geoTop case shows, so
             // it is the flag on the next line that proves the entries were read.
             EXPECT_EQ(o.freeForm.geoWidth, 21600);
             EXPECT_EQ(o.propsSet & kGeoWidthGiven, kGeoWidthGiven);
         }},
        {"geoRight alone", {{0x0142, 500}}, [](const DrawObject &o) { EXPECT_EQ(o.freeForm.geoWidth, 500); }},
        {"geoLeft alone", {{0x0140, 100}}, [](const DrawObject &o) { EXPECT_EQ(o.freeForm.geoWidth, 100); }},
        {"geoTop and geoBottom", {{0x0141, 50}, {0x0143, 1050}},
         [](const DrawObject &o) {
             // 1050 - 50 = 1000, and the width, for which no entry is given, keeps its built-in
             // 21600.
             EXPECT_EQ(o.freeForm.geoHeight, 1000);
             EXPECT_EQ(o.freeForm.geoWidth, 21600);
         }},
        {"opacity half", {{0x0182, 0x8000}}, [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 128); }},
        {"opacity quarter", {{0x0182, 0x4000}}, [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 1); }},
        {"opacity none", {{0x0182, 0}}, [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 2); }},
        {"fillType 1 then opacity 0", {{0x0180, 1}, {0x0182, 0}},
         [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 2); }},
        {"fill booleans: filled given, clear", {{0x01BF, 0x00100000}},
         [](const DrawObject &o) {
             // The upper half of a boolean value says which bits are given and the lower half
             // holds them. 0x00100000 gives bit 4 as clear, so the fill turns hollow.
             EXPECT_EQ(o.fillKind, 2);
             EXPECT_EQ(o.fillFlags, 0x0C);
         }},
        {"fill booleans: value without mask", {{0x01BF, 0x00000010}},
         [](const DrawObject &o) {
             // Bit 4 is set, but bit 20, which would mark it as given, is not. The value therefore
             // has no effect, and kind and flags stay as built in.
             EXPECT_EQ(o.fillKind, 1);
             EXPECT_EQ(o.fillFlags, kFillBooleansDefault);
         }},
        {"fillType 0 then fill booleans unfilled", {{0x0180, 0}, {0x01BF, 0x00100000}},
         [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 2); }},
        {"line booleans", {{0x01FF, 0x00080000}}, [](const DrawObject &o) { EXPECT_EQ(o.lineFlags, 0x06); }},
        {"preset before fill type", {{0x0196, 7}, {0x0180, 4}},
         [](const DrawObject &o) {
             // Entries take effect in table order: the fill type comes after the preset and leaves
             // nothing of it, neither the number 7 in fillBlip nor the flag.
             EXPECT_EQ(o.fillKind, 32);
             EXPECT_EQ(o.gradientKind, 1u);
             EXPECT_EQ(o.fillBlip, 0u);
             EXPECT_EQ(o.fillExtra & kFillShadePresetGiven, 0u);
         }},
        {"preset after fill type", {{0x0180, 5}, {0x0196, 7}},
         [](const DrawObject &o) {
             // With the entries the other way round the preset survives. Its number is kept in
             // fillBlip, so that field has to be read together with kFillShadePresetGiven.
             EXPECT_EQ(o.gradientKind, 4u);
             EXPECT_EQ(o.fillBlip, 7u);
             EXPECT_EQ(o.fillExtra & kFillShadePresetGiven, kFillShadePresetGiven);
         }},
        {"shade type cancels the preset", {{0x0180, 6}, {0x0196, 7}, {0x019C, 8}, {0x0181, 0x0000FF}},
         [](const DrawObject &o) {
             // The gradient kind set by the fill type stays; what the 0x019C entry takes away is
             // the mark that a preset is in use.
             EXPECT_EQ(o.gradientKind, 2u);
             EXPECT_EQ(o.fillExtra & kFillShadePresetGiven, 0u);
             EXPECT_EQ(o.fillColor, 0x0000FFu); // the entry after it is its own property
         }},
        {"fill type above 9", {{0x0181, 5}, {0x0180, 10}},
         [](const DrawObject &o) {
             // A type out of range still changes the kind, to 0, but is not recorded as given:
             // fillSet holds just the flag of the colour entry before it.
             EXPECT_EQ(o.fillKind, 0);
             EXPECT_EQ(o.fillSet, kFillColorGiven);
         }},
        {"fill type 9", {{0x0180, 9}}, [](const DrawObject &o) { EXPECT_EQ(o.fillKind, 64); }},
        {"blip 0x0186", {{0x0186, 0x00120005}}, [](const DrawObject &o) { EXPECT_EQ(o.fillBlip, 5u); }},
        {"blip 0x4186", {{0x4186, 0xFFFF0009}}, [](const DrawObject &o) { EXPECT_EQ(o.fillBlip, 9u); }},
        {"pib 0x4104", {{0x4104, 3}}, [](const DrawObject &o) { EXPECT_EQ(o.picture, 3u); }},
        {"pib 0x0104 ignored", {{0x0104, 3}}, [](const DrawObject &o) { EXPECT_EQ(o.picture, 0u); }},
        {"back colour system", {{0x0183, 0x100000F0}},
         [](const DrawObject &o) {
             // The colour is kept whole, high byte included, and a field of its own says that it
             // is a system colour. Code that needs an RGB value has to look at that field first.
             EXPECT_EQ(o.fillBackColor, 0x100000F0u);
             EXPECT_EQ(o.fillBackIsSystemColor, 1);
             EXPECT_EQ(o.fillSet, kFillBackColorGiven);
         }},
        {"text insets and line width in EMUs", {{0x0081, 914400}, {0x0084, 12700}, {0x01CB, 0xFFFFCE64}},
         [](const DrawObject &o) {
             // There are 914400 EMUs and 576 units to an inch, so a unit is 1587.5 EMUs: 914400
             // gives 576 and 12700 gives 8.
             EXPECT_EQ(o.textInsetLeft, 576);
             EXPECT_EQ(o.textInsetBottom, 8);
             EXPECT_EQ(o.textInsetSet, kTextInsetLeftGiven | kTextInsetBottomGiven);
             // The value is signed: 0xFFFFCE64 is -12700, which scales to -8.
             EXPECT_EQ(o.lineWidth, -8);
             EXPECT_EQ(o.lineSet, kLineWidthGiven);
         }},
        {"arrowheads", {{0x01D1, 2}, {0x01D4, 3}},
         [](const DrawObject &o) {
             EXPECT_EQ(o.lineEndArrowhead, 2u);
             EXPECT_EQ(o.lineEndArrowWidth, 3u);
             // No entry names the length, so it shows the built-in 1 and its flag is missing from
             // lineSet below. The flags are what tells a given value from a built-in one.
             EXPECT_EQ(o.lineEndArrowLength, 1u);
             EXPECT_EQ(o.lineSet, kLineEndArrowheadGiven | kLineEndArrowWidthGiven);
         }},
        {"adjust values", {{0x0147, 5400}, {0x0150, 0xFFFFFFFF}},
         [](const DrawObject &o) {
             // The slot is the property id less 0x0147, so 0x0150 lands in slot 9. Values are
             // signed, which makes 0xFFFFFFFF a -1, and a slot that no entry names keeps isSet at
             // 0.
             EXPECT_EQ(o.adjust[0].value, 5400);
             EXPECT_EQ(o.adjust[0].isSet, 1);
             EXPECT_EQ(o.adjust[9].value, -1);
             EXPECT_EQ(o.adjust[1].isSet, 0);
         }},
        {"text direction and size", {{0x0089, 2}, {0x00C3, 0x00188000}},
         [](const DrawObject &o) {
             // Direction 2 becomes 1800, a half turn in tenths of a degree. The size is 16.16
             // fixed point and loses its fraction: 0x00188000 is 24.5 and gives 24.
             EXPECT_EQ(o.textRotation, 1800);
             EXPECT_EQ(o.wordArtSize, 24u);
         }},
        {"hidden", {{0x03BF, 0x00020002}}, [](const DrawObject &o) { EXPECT_EQ(o.isHidden, 1); }},
        {"crop", {{0x0100, 1}, {0x0101, 2}, {0x0102, 3}, {0x0103, 4}},
         [](const DrawObject &o) {
             // The properties come as top, bottom, left, right (0x0100 to 0x0103), while the array
             // is ordered left, top, right, bottom. The values 1 to 4 differ so that a swapped
             // pair would show.
             EXPECT_EQ(o.crop[0], 3);
             EXPECT_EQ(o.crop[1], 1);
             EXPECT_EQ(o.crop[2], 4);
             EXPECT_EQ(o.crop[3], 2);
         }},
        {"shadow and 3-D properties ignored", {{0x0201, 5}, {0x0280, 5}, {0x0301, 5}},
         [](const DrawObject &o) { EXPECT_EQ(o.hspMaster, 5u); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Properties build on what the shape already holds, so without a new shape a case would
        // see the flags and values of the one before it.
        NewShape();
        Bytes body;
        for (const Prop &p : c.props) {
            Put16(body, p.id);
            Put32(body, p.value);
        }
        // The record's instance field carries the number of entries, which is how the reader knows
        // where the table ends and complex values begin.
        ReadProperties(Record(3, static_cast<uint16_t>(c.props.size()), 0xF00B, body));
        c.check(object);
    }
}

TEST_F(Properties, EmptyTableChangesNothing) {
    NewShape();
    // Taken after NewShape and before the read, as the state that an empty table has to leave
    // alone.
    DrawObject before = object;
    // The 12 bytes after the empty table would make two 6-byte entries if the count were derived
    // from the record length instead of the header.
    ReadProperties(PropertyTable({}, Bytes(12, 0xAB)));
    // Only where the shape's table lies is noted, for the shapes that name it as master.
    EXPECT_EQ(object.ownTableSet, 1);
    EXPECT_EQ(object.ownTableEntries, 0);
    // The bookkeeping fields are carried over to the copy so that the memcmp covers the rest of
    // the structure. A new field that the reader sets even for an empty table has to be added
    // here, or the comparison fails.
    before.ownTableOffset = object.ownTableOffset;
    before.ownTableEntries = object.ownTableEntries;
    before.ownTableSet = object.ownTableSet;
    before.defaultsTaken = object.defaultsTaken;
    EXPECT_EQ(std::memcmp(&before, &object, sizeof object), 0);
}

TEST_F(Properties, FillBlipNameOnSolidAndPatternFills) {
    // The name can change the fill kind that the type chose: 1 is solid, 4 a pattern and 8 a
    // texture. Type 1 starts out as a pattern, yet "Granite" turns it into a texture.
    struct Case {
        uint32_t fillType;
        const char16_t *name;
        bool terminated; // written with its NUL, as files usually hold it
        uint16_t fillKind;
        // For a known pattern name this is the pattern's number, such as 7 for "50%". It stays 0
        // for textures and for names that match nothing.
        uint32_t fillBlip;
        uint8_t isTexture;
        bool kept;
    } cases[] = {
        {0, u"50%", true, 1, 0, 0, false}, // a solid fill takes no name
        {1, u"50%", true, 4, 7, 0, true},
        {1, u"50%", false, 4, 7, 0, true},
        {1, u"Granite", true, 8, 0, 1, true}, // no pattern: a texture
        {1, u"Dark", false, 4, 43, 0, true},  // the first name it begins
        {1, u"Dark", true, 4, 0, 0, true},    // with its NUL it is no table name
        {3, u"Dark horizontal", true, 4, 52, 0, true},
        {2, u"Sand", true, 8, 0, 1, true},
        {1, u"Plasma", true, 4, 0, 0, true},  // neither: the pattern fill stays
        {1, u"granite", true, 4, 0, 0, true}, // case counts
        {1, u"50%\u0000\u0000", false, 4, 7, 0, true}, // NUL padding
    };
    for (const Case &c : cases) {
        const std::u16string given = c.terminated ? std::u16string(c.name) + u'\0' : std::u16string(c.name);
        SCOPED_TRACE(std::string(given.begin(), given.end()));
        NewShape();
        Bytes name;
        for (char16_t ch : given) Put16(name, ch);
        // A complex entry (top bit of the id set) holds a byte length instead of a value; the
        // bytes themselves follow the table. The fill type is given as well because it decides
        // whether a name is taken at all.
        ReadProperties(PropertyTable({{0x0180, c.fillType}, {0xC187, Size(name)}}, name));
        EXPECT_EQ(object.fillKind, c.fillKind);
        EXPECT_EQ(object.fillBlip, c.fillBlip);
        EXPECT_EQ(object.fillNameIsTexture, c.isTexture);
        EXPECT_EQ((object.fillExtra & kFillNameGiven) != 0, c.kept);
        if (c.kept) {
            // The stored name keeps its terminating NUL if the file had one, so the comparison is
            // with the exact characters written.
            EXPECT_EQ(Text(object.fillBlipName), given);
        } else {
            EXPECT_EQ(object.fillBlipName.length, 0u);
        }
    }
}

TEST_F(Properties, StringValues) {
    NewShape();
    const Bytes text = Utf16(u"Hello");
    const Bytes font = Utf16(u"Arial");
    const Bytes pic = Utf16(u"logo.png");
    // Complex values lie behind the table in the order of their entries, with nothing between
    // them. Each one is found by adding up the lengths before it, so one wrong length would shift
    // the strings that follow.
    ReadProperties(PropertyTable({{0xC0C0, Size(text)}, {0xC0C5, Size(font)}, {0xC105, Size(pic)}},
                                 Cat({text, font, pic})));
    EXPECT_EQ(Text(object.text), u"Hello");
    EXPECT_EQ(object.hasWordArt, 1);
    EXPECT_EQ(Text(object.wordArtFont), u"Arial");
    EXPECT_EQ(Text(object.pictureName), u"logo.png");
    // A second table replaces the strings it names, releasing the old ones.
    const Bytes other = Utf16(u"Bye");
    // This table has another record type, 0xF122, and goes into the same shape, so it adds to what
    // the first one set. The font, which it does not name, has to survive.
    ReadProperties(PropertyTable({{0xC0C0, Size(other)}}, other, 0xF122));
    EXPECT_EQ(Text(object.text), u"Bye");
    EXPECT_EQ(Text(object.wordArtFont), u"Arial");
}

// A master placeholder with a fill and line of its own, in the main master's list.
struct MasterReference : ShapeTest {
    // Owner id of the master's shapes and also the id that the page follows. The lookup depends on
    // the two being equal: the tests give slide shapes the owner 256 and use 0x80000009 for a
    // master without a list.
    static constexpr uint32_t kMasterId = 0x80000001u;
    // Fills in a master shape by hand, without reading a table for it. The values differ from the
    // built-in ones so that anything inherited can be seen. The pointer returned is into the list,
    // which can be resized by the next append; fetch the item again after adding another.
    DrawObject *AddMasterShape(uint32_t spid, uint8_t placeholder) {
        DrawObject *m = LIST_Append<DrawObject, LIST_ResizeObjectList>(&dzfx::MasterObjects(proc, 0));
        // Has to come before the assignments below, which replace some of the defaults.
        DRAWUTIL_InitializeObjectDefaults(m, proc);
        m->ownerId = kMasterId;
        m->spid = spid;
        m->isPlaceholder = placeholder;
        m->fillKind = 8;
        m->fillColor = 0x00123456;
        m->fillSet = 5;
        m->fillNameIsTexture = 1;
        const uint16_t granite[] = {'G', 'r', 'a', 'n', 'i', 't', 'e', 0};
        // The characters are in a local array, so the shape needs a copy of its own that outlives
        // this function and can be released with the shape.
        m->fillBlipName = STRING_Copy(STRING_Assign(granite));
        m->lineColor = 0x00654321;
        m->lineWidth = 12;
        m->lineSet = 3;
        m->anchorText = 4;
        m->placeholderType = 14;
        m->anchor = Rect{1, 1, 2, 2};
        return m;
    }
    void SetUp() override {
        // The base fixture goes first, as the lines below work on the state that proc points to.
        ShapeTest::SetUp();
        FilterState &st = proc->state;
        // Adds the master whose shape list the tests fill and read as MasterObjects(proc, 0).
        dzfx::AddMaster(proc, kRtMainMaster, kMasterId);
        st.presentation.masterKind = kRtMainMaster;
        st.save.pageMasterId = kMasterId; // the page follows the main master
    }
};

// The referenced shape is found by its spid, not by its position: 8 is the second in the list,
// behind a shape that is no placeholder.
TEST_F(MasterReference, PlaceholderGivesItsFillAndLineGroups) {
    AddMasterShape(7, 0);
    AddMasterShape(8, 1);
    NewShape();
    ReadProperties(PropertyTable({{0x0301, 8}, {0x01C0, 0x00FF0000}}));
    EXPECT_EQ(object.hspMaster, 8u);
    EXPECT_EQ(object.fillKind, 8);
    EXPECT_EQ(object.fillColor, 0x00123456u);
    // The flags come along with the values, so an inherited fill counts as given for this shape
    // too.
    EXPECT_EQ(object.fillSet, 5u);
    EXPECT_EQ(object.lineWidth, 12);
    EXPECT_EQ(object.lineColor, 0x00FF0000u); // pass 2 overrides pass 1
    // The master's 3 is kept when the shape sets its own line colour: an own entry adds its flag
    // and does not start the group afresh.
    EXPECT_EQ(object.lineSet, 3u);
    EXPECT_EQ(object.anchorText, 4u);
    EXPECT_EQ(object.placeholderType, 14u);
    EXPECT_EQ(object.fillNameIsTexture, 0); // outside the fill group
    // Position is not inherited either; the master's rectangle has 2 here.
    EXPECT_EQ(object.anchor.right, 0);
    const DrawObject &master = LIST_Items<DrawObject>(dzfx::MasterObjects(proc, 0))[1];
    ASSERT_EQ(Text(object.fillBlipName), std::u16string(u"Granite"));
    // Equal text in different buffers: the name was copied in depth, and the shape owns its copy.
    EXPECT_NE(object.fillBlipName.text, master.fillBlipName.text);
    EXPECT_NE(object.fillBlipName.owned, nullptr);
    // Each record frees its own name: TearDown destroys both (a shared buffer would be freed twice).
}

// AddMasterShape reads no property table, so what could be inherited here are the field groups of
// a placeholder. Inheritance through the master shape's table is covered by
// InheritanceOrderOwnMasterShapeDocumentDefaultBuiltIn.
TEST_F(MasterReference, NoInheritanceWithoutAPlaceholderOrForMasterShapes) {
    AddMasterShape(7, 0);
    AddMasterShape(8, 1);
    struct Case {
        uint32_t hspMaster;
        uint32_t ownerId;
    } cases[] = {{7, 256}, {9, 256}, {8, kMasterId}};
    for (const Case &c : cases) {
        NewShape(c.ownerId);
        ReadProperties(PropertyTable({{0x0301, c.hspMaster}}));
        EXPECT_EQ(object.hspMaster, c.hspMaster);
        EXPECT_EQ(object.fillKind, 1) << c.hspMaster;
        EXPECT_EQ(object.fillBlipName.length, 0u);
        EXPECT_EQ(object.lineSet, 0u);
    }
    // A page whose master has no list yet inherits nothing.
    proc->state.save.pageMasterId = 0x80000009u;
    NewShape();
    ReadProperties(PropertyTable({{0x0301, 8}}));
    // Spid 8 is the placeholder that gave its fill in the test above; here it is out of reach
    // because the page follows another master.
    EXPECT_EQ(object.fillKind, 1);
}

TEST_F(Properties, FreeformVerticesByElementSize) {
    const Bytes segments = ArrayValue(3, 2, Words({0x4000, 0x0001, 0x8000}));
    struct Case {
        // Bytes per point: 8 means two 32-bit signed numbers, 4 two 16-bit unsigned ones, so
        // 0xFFFF is 65535 and not -1. 0xFFF0 is a special value that is read like 4. With 6 the
        // points are not read.
        uint16_t elementSize;
        Bytes points;
        uint16_t verticesSet;
        std::vector<int32_t> expected; // x0, y0, x1, y1
    } cases[] = {
        {8, Longs({-5, 21600, 100000, 7}), 1, {-5, 21600, 100000, 7}},
        {4, Words({0xFFFF, 2, 3, 4}), 1, {65535, 2, 3, 4}},
        {0xFFF0, Words({10, 20, 30, 40}), 1, {10, 20, 30, 40}},
        {6, Bytes(12, 0x11), 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elementSize);
        NewShape();
        // Starts as another type so that the change to 204, which the vertices bring about, can be
        // seen.
        object.shapeType = 1;
        const Bytes vertices = ArrayValue(2, c.elementSize, c.points);
        ReadProperties(PropertyTable({{0xC145, Size(vertices)}, {0xC146, Size(segments)}},
                                     Cat({vertices, segments})));
        const FreeForm &ff = object.freeForm;
        EXPECT_EQ(object.shapeType, 204);
        EXPECT_EQ(ff.verticesSet, c.verticesSet);
        // Holds for the size of 6 as well: the array is allocated with its two points left at
        // zero. verticesSet, not the pointer or the count, tells whether the points were read.
        ASSERT_EQ(ff.vertexCount, 2);
        ASSERT_NE(ff.vertices, nullptr);
        EXPECT_EQ((std::vector<int32_t>{ff.vertices[0].x, ff.vertices[0].y, ff.vertices[1].x, ff.vertices[1].y}),
                  c.expected);
        // The segment list follows the vertex array, read or not.
        ASSERT_EQ(ff.segmentCount, 3);
        // After the unread 6-byte points the segments are still right, because the reader goes on
        // from the length in the entry and not from where it stopped reading.
        EXPECT_EQ(ff.segments[0], 0x4000u);
        EXPECT_EQ(ff.segments[1], 1u);
        EXPECT_EQ(ff.segments[2], 0x8000u);
    }
}

TEST_F(Properties, VertexLengthWithoutItsHeaderIsWidenedByTheSlack) {
    // The writer left the 6-byte array header out of the vertex length; the slack of 6 bytes
    // shows it, and the value after the vertices is found where it really starts.
    const Bytes vertices = ArrayValue(2, 8, Longs({1, 2, 3, 4}));
    const Bytes name = Utf16(u"pic");
    NewShape();
    // The vertex value takes 6 + 16 = 22 bytes but its entry says 16. With 6 for the name the
    // entries add up to 22, while 28 bytes follow the table. Without the correction the last point
    // would be cut off and the name would start 6 bytes too early.
    ReadProperties(PropertyTable({{0xC145, Size(vertices) - 6}, {0xC105, Size(name)}}, Cat({vertices, name})));
    EXPECT_EQ(object.freeForm.vertexCount, 2);
    EXPECT_EQ(object.freeForm.vertices[1].y, 4);
    EXPECT_EQ(Text(object.pictureName), u"pic");

    // Without slack the length is taken as it stands.
    NewShape();
    // Now the lengths add up to 22 + 6 = 28, just what the record holds. Widening here would take
    // the name's bytes into the vertices.
    ReadProperties(PropertyTable({{0xC145, Size(vertices)}, {0xC105, Size(name)}}, Cat({vertices, name})));
    EXPECT_EQ(Text(object.pictureName), u"pic");
    EXPECT_EQ(object.freeForm.vertices[0].x, 1);
}

TEST_F(Properties, ArcVerticesAndGuides) {
    NewShape();
    object.shapeType = 19;
    // The header claims 9 points and the data holds 3. An arc takes the first two, four numbers in
    // all, into an array of fixed size.
    const Bytes arc = ArrayValue(9, 8, Longs({-1, 2, 3, 4, 5, 6}));
    ReadProperties(PropertyTable({{0xC145, Size(arc)}}, arc));
    EXPECT_EQ(object.shapeType, 19);
    EXPECT_EQ(object.arcVerticesSet, 1);
    EXPECT_EQ((std::vector<int32_t>(object.arcVertices, object.arcVertices + 4)), (std::vector<int32_t>{-1, 2, 3, 4}));
    // An arc's points go to arcVertices, and the shape neither becomes a freeform nor gets a
    // vertex array.
    EXPECT_EQ(object.freeForm.vertices, nullptr);

    NewShape();
    object.shapeType = 19;
    const Bytes narrow = ArrayValue(4, 4, Words({0xFFFF, 2, 3, 4}));
    ReadProperties(PropertyTable({{0xC145, Size(narrow)}}, narrow));
    EXPECT_EQ(object.arcVertices[0], 65535);

    NewShape();
    // A guide is 8 bytes, kept as four 16-bit words in file order. The second guide's last word
    // checks the step from one guide to the next.
    const Bytes guides = ArrayValue(2, 8, Words({0x2000, 0x147, 100, 0, 1, 2, 3, 4}));
    ReadProperties(PropertyTable({{0xC156, Size(guides)}}, guides));
    ASSERT_EQ(object.freeForm.guideCount, 2);
    EXPECT_EQ(object.freeForm.guides[0].words[0], 0x2000);
    EXPECT_EQ(object.freeForm.guides[0].words[1], 0x147);
    EXPECT_EQ(object.freeForm.guides[1].words[3], 4);
    // A second guide list replaces the first.
    const Bytes one = ArrayValue(1, 8, Words({9, 9, 9, 9}));
    ReadProperties(PropertyTable({{0xC156, Size(one)}}, one, 0xF122));
    ASSERT_EQ(object.freeForm.guideCount, 1);
    EXPECT_EQ(object.freeForm.guides[0].words[0], 9);
}

TEST_F(Properties, NothingIsReadPastTheRecord) {
    // After each record the stream holds bytes that would change the shape if they were read
    // as part of it: a fill colour entry and a long text.
    const Bytes trailer = Cat({Words({0x0181}), Longs({0x00ABCDEF}), Utf16(u"trailing text that is not ours")});

    // A table of 4095 entries in a record of 12 bytes: two entries.
    NewShape();
    // 4095 is the largest count that the 12-bit instance field can hold. At 6 bytes an entry, the
    // 12 bytes of the record hold two, and the third would be the trailer's colour.
    Bytes big = Cat({Record(3, 4095, 0xF00B, Cat({Words({0x0180}), Longs({1}), Words({0x0183}), Longs({0x00010203})})), trailer});
    ReadProperties(big);
    EXPECT_EQ(object.fillKind, 4);
    EXPECT_EQ(object.fillBackColor, 0x00010203u);
    // The built-in fill colour, which shows that the trailer's entry was not taken.
    EXPECT_EQ(object.fillColor, 0xFEFFFFFFu);

    // Complex lengths past the record end: the text ends with the record.
    NewShape();
    const Bytes text = Utf16(u"abc");
    ReadProperties(Cat({PropertyTable({{0xC0C0, 0x7FFFFFFF}}, text), trailer}));
    EXPECT_EQ(Text(object.text), u"abc");

    // Counts beyond the value: only what the record holds is allocated and read.
    NewShape();
    object.shapeType = 1;
    const Bytes vertices = ArrayValue(0xFFFF, 8, Longs({1, 2, 3, 4}));
    ReadProperties(Cat({PropertyTable({{0xC145, 0xFFFFFF}}, vertices), trailer}));
    // The length is cut to the record, and the count to what fits behind the array header: 16
    // bytes at 8 a point give 2, not 0xFFFF.
    EXPECT_EQ(object.freeForm.vertexCount, 2);
    EXPECT_EQ(object.freeForm.vertices[1].x, 3);

    NewShape();
    object.shapeType = 1;
    const Bytes segmented = Cat({ArrayValue(1, 4, Words({5, 6})), ArrayValue(0x7FFF, 2, Words({0x4000, 0x8000}))});
    // The first length is exact, 6 for the header and 4 for the point, so that the segments are
    // found. The second runs far past the record and is cut to the two segments there.
    ReadProperties(Cat({PropertyTable({{0xC145, 10}, {0xC146, 0x7FFFFFFF}}, segmented), trailer}));
    EXPECT_EQ(object.freeForm.vertexCount, 1);
    EXPECT_EQ(object.freeForm.segmentCount, 2);
    EXPECT_EQ(object.freeForm.segments[1], 0x8000u);

    NewShape();
    const Bytes guides = ArrayValue(0xFFFF, 8, Words({1, 2, 3, 4}));
    ReadProperties(Cat({PropertyTable({{0xC156, 0x10000}}, guides), trailer}));
    EXPECT_EQ(object.freeForm.guideCount, 1);

    // An arc whose value is cut short reads nothing.
    NewShape();
    object.shapeType = 19;
    // The words are an array header (4 points of 8 bytes) and 2 bytes of data. The entry asks for
    // 22 bytes, enough for two points, but 8 are there. Unlike a vertex list, an arc is taken
    // whole or not at all.
    ReadProperties(Cat({PropertyTable({{0xC145, 22}}, Words({4, 4, 8, 1})), trailer}));
    EXPECT_EQ(object.arcVerticesSet, 0);
    EXPECT_EQ(object.fillColor, 0xFEFFFFFFu);
}

TEST_F(Properties, StreamEndBoundsTheRecord) {
    // A record whose length runs past the end of the stream.
    NewShape();
    object.shapeType = 1;
    // The last argument replaces the record's length, and nothing is put behind the data. The
    // limit is now the end of the stream: of the 500 points claimed, the one that is there is
    // read.
    ReadProperties(PropertyTable({{0xC145, 0x1000}}, ArrayValue(500, 8, Longs({7, 8})), 0xF00B, 0x100000));
    EXPECT_EQ(object.freeForm.vertexCount, 1);
    EXPECT_EQ(object.freeForm.vertices[0].y, 8);
}

TEST_F(MasterReference, InheritanceOrderOwnMasterShapeDocumentDefaultBuiltIn) {
    // Three tables in the document stream: the drawing group's defaults, a shape of the
    // master (spid 8), and a slide shape naming it. Each property comes from the first of its
    // own table, the master shape's and (for the shadow) the defaults, else is built in.
    struct Case {
        const char *what;
        // Entries of the three tables. The reference to the master shape is not listed in own; the
        // loop below adds it.
        std::vector<Prop> defaults, master, own;
        void (*check)(const DrawObject &);
    };
    const Case cases[] = {
        {"own fill colour", {{0x0181, 0x33}}, {{0x0181, 0x22}}, {{0x0181, 0x11}},
         [](const DrawObject &o) { EXPECT_EQ(o.fillColor, 0x11u); }},
        {"master shape's fill colour", {{0x0181, 0x33}}, {{0x0181, 0x22}}, {},
         [](const DrawObject &o) {
             EXPECT_EQ(o.fillColor, 0x22u);
             EXPECT_EQ(o.fillSet & kFillColorGiven, kFillColorGiven);
         }},
        {"the defaults' fill is not taken", {{0x0181, 0x33}, {0x01BF, 0x00100000}}, {}, {},
         [](const DrawObject &o) {
             // The defaults give a colour and switch the fill off, and neither reaches the shape.
             // The shadow cases below are the ones where the defaults do count.
             EXPECT_EQ(o.fillColor, 0xFEFFFFFFu);
             EXPECT_EQ(o.fillKind, kFillSolid);
         }},
        {"master shape's hollow fill", {}, {{0x01BF, 0x00100000}}, {},
         [](const DrawObject &o) { EXPECT_EQ(o.fillKind, kFillHollow); }},
        {"own fill booleans over the master's", {}, {{0x01BF, 0x00100000}}, {{0x01BF, 0x00100010}},
         [](const DrawObject &o) { EXPECT_EQ(o.fillKind, kFillSolid); }},
        {"master shape's line width and colour", {{0x01C0, 0x33}}, {{0x01CB, 12700 * 4}, {0x01C0, 0x22}}, {},
         [](const DrawObject &o) {
             // 12700 * 4 EMUs are 4 points, or 32 units at 8 to the point. The line colour in the
             // defaults loses to the master's.
             EXPECT_EQ(o.lineWidth, 32);
             EXPECT_EQ(o.lineColor, 0x22u);
         }},
        {"own line colour, master's width", {}, {{0x01CB, 12700 * 4}, {0x01C0, 0x22}}, {{0x01C0, 0x11}},
         [](const DrawObject &o) {
             // Inheritance works property by property: setting the colour does not cut the shape
             // off from the master's width.
             EXPECT_EQ(o.lineWidth, 32);
             EXPECT_EQ(o.lineColor, 0x11u);
         }},
        {"built-in line", {}, {}, {},
         [](const DrawObject &o) {
             EXPECT_EQ(o.lineSet, 0u);
             EXPECT_EQ(o.lineFlags, kLineBooleansDefault);
         }},
        {"master shape's text inset and anchoring", {}, {{0x0081, 914400}, {0x0087, 1}}, {{0x0087, 3}},
         [](const DrawObject &o) {
             EXPECT_EQ(o.textInsetLeft, 576);
             EXPECT_EQ(o.textInsetSet & kTextInsetLeftGiven, kTextInsetLeftGiven);
             EXPECT_EQ(o.anchorText, 3u);
         }},
        {"shadow from the defaults", {{0x0201, 0x08000002}, {0x023F, 0x00020002}}, {}, {},
         [](const DrawObject &o) {
             EXPECT_EQ(o.shadowColor, 0x08000002u);
             // 0x00020002 gives bit 1 (upper half) and sets it (lower half). In the case of the
             // shadow switched off, the own 0x00020000 gives the same bit as clear and so beats
             // the defaults.
             EXPECT_EQ(o.shadowFlags & kShadowBooleanShadow, kShadowBooleanShadow);
         }},
        {"shadow colour of the master shape over the defaults'", {{0x0201, 0x08000002}}, {{0x0201, 0x22}}, {},
         [](const DrawObject &o) { EXPECT_EQ(o.shadowColor, 0x22u); }},
        {"own shadow switched off", {{0x023F, 0x00020002}}, {}, {{0x023F, 0x00020000}},
         [](const DrawObject &o) { EXPECT_EQ(o.shadowFlags & kShadowBooleanShadow, 0u); }},
        {"built-in shadow", {}, {}, {},
         [](const DrawObject &o) {
             EXPECT_EQ(o.shadowColor, kShadowColorDefault);
             EXPECT_EQ(o.shadowOffsetX, 16);
             EXPECT_EQ(o.shadowOpacity, kFixedOne);
         }},
    };
    // An empty list still makes a record, with no entries, so the stream holds three tables in
    // every case and the reads below stay in step.
    auto table = [](const std::vector<Prop> &props) {
        Bytes body;
        for (const Prop &p : props) {
            Put16(body, p.id);
            Put32(body, p.value);
        }
        return Record(3, static_cast<uint16_t>(props.size()), 0xF00B, body);
    };
    for (const Case &c : cases) {
        // Run both ways because the result must not depend on the placeholder mark: the master
        // shape's table counts for plain shapes too.
        for (uint8_t placeholder : {0, 1}) {
            ShapesState &shapes = proc->state.shapes;
            // The state lives on between cases. Left in place, old defaults or an old shape with
            // spid 8, whose noted table offset belongs to an earlier stream, could supply the
            // values.
            DRAWUTIL_DestroyObject(&shapes.documentDefault, proc);
            shapes.defaultTableSet = 0;
            LIST_DestroyObjectList(&dzfx::MasterObjects(proc, 0), proc);
            std::vector<Prop> own = c.own;
            own.insert(own.begin(), Prop{0x0301, 8});
            // All three tables go into one stream, because a master shape notes where its table
            // lies and that place must still be valid when the slide shape is read.
            Load(Cat({table(c.defaults), table(c.master), table(own)}));
            RecordHeader h = Next();
            PARSER_ESCHER_OPT(&h, &shapes.documentDefault, proc);
            // Moves to the end of the record by its header, so that the next header is found
            // wherever the parser left the stream.
            IODocumentSeek(h.bodyOffset + h.length, proc);
            DrawObject *m = LIST_Append<DrawObject, LIST_ResizeObjectList>(&dzfx::MasterObjects(proc, 0));
            ASSERT_NE(m, nullptr);
            DRAWUTIL_InitializeObjectDefaults(m, proc);
            m->ownerId = kMasterId;
            m->spid = 8;
            h = Next();
            PARSER_ESCHER_OPT(&h, m, proc);
            m->isPlaceholder = placeholder; // known after the table, from the shape's client data
            IODocumentSeek(h.bodyOffset + h.length, proc);
            NewShape();
            h = Next();
            // Read last, when the defaults and the master shape are already in place for it to
            // draw on.
            PARSER_ESCHER_OPT(&h, &object, proc);
            SCOPED_TRACE(std::string(c.what) + (placeholder != 0 ? ", placeholder" : ""));
            // The trace names the case and the placeholder mark, as the same checks run twice.
            c.check(object);
        }
    }
}

// Goes through the document walk instead of calling the property reader directly, and so checks
// that the walk finds the tables inside the nested containers and stores them as defaults.
TEST_F(Properties, DocumentWalkReadsTheDrawingGroupTable) {
    // Document { DrawingGroup { DggContainer { property table } }, EndDocument }
    const Bytes document = Container(1000, {Container(1035, {Container(0xF000, {
                                                 PropertyTable({{0x0181, 0x00224466}, {0x01C0, 0x00112233}}),
                                                 PropertyTable({{0x0183, 0x00070809}}, {}, 0xF122)})}),
                                             Atom(1002, {})});
    Load(document);
    FilterState &st = proc->state;
    // Entry 1 of the directory gives the offset of the document, 0 here because it is the first
    // thing in the stream. The list needs two entries for index 1 to exist, and has to be resized
    // before it is written.
    st.presentation.persistentDirectory.count = 2;
    ASSERT_TRUE(LIST_ResizeOffsetList(&st.presentation.persistentDirectory));
    LIST_Items<uint32_t>(st.presentation.persistentDirectory)[1] = 0;
    FILTERUTIL_SetupDocumentInfo(proc);
    EXPECT_EQ(st.shapes.documentDefault.fillColor, 0x00224466u);
    EXPECT_EQ(st.shapes.documentDefault.lineColor, 0x00112233u);
    // Comes from the second table, of type 0xF122: both tables add to the same defaults, and the
    // second leaves the colours of the first in place.
    EXPECT_EQ(st.shapes.documentDefault.fillBackColor, 0x00070809u);
}

} // namespace
