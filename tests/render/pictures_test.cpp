// The picture store and pictures shown by shapes: where a blip record's data lies, the data
// link each stored picture is registered with, and the records a shape's picture is handed
// to the host with.
#include <gtest/gtest.h>

#include "render/render.h"
#include "tests/shapes/shape_fixture.h"

namespace {

using namespace shapetest;
using dzfx::Trace;

// A blip record of the Pictures stream: identifiers, the fixed part of its kind, then data.
Bytes Blip(uint16_t instance, uint32_t dataBytes, uint8_t compression = 0xFE) {
    const bool two = (instance & 1) != 0;
    Bytes body(two ? 32 : 16, 0xAB); // identifiers
    const uint16_t kind = instance & ~1;
    if (kind == 534 || kind == 980 || kind == 1346) {
        body.resize(body.size() + 32, 0);  // metafile header
        body.push_back(compression);
        body.push_back(0xFE);             // filter
    } else if (kind == 1130 || kind == 1760 || kind == 1960) {
        body.push_back(0xFF);             // tag
    }
    body.resize(body.size() + dataBytes, 0x5A);
    return Record(0, instance, 0xF01A, body);
}

// The body of a blip store entry: blip types, identifier, tag, size, references, offset.
Bytes BseBody(uint32_t size, uint32_t offset) {
    Bytes b(18, 0);
    Put16(b, 0);
    Put32(b, size);
    Put32(b, 1);
    Put32(b, offset);
    b.resize(36, 0);
    return b;
}

struct PictureTest : ShapeTest {
    CountingFile picturesFile;

    void TearDown() override {
        StreamSlot &slot = proc->state.storage.streams[kStreamPictures];
        if (slot.reader != nullptr) VwCharToBlock(slot.reader);
        slot.reader = nullptr;
        LIST_DestroyPicEntryList(&proc->state.render.pictures, proc);
        ShapeTest::TearDown();
    }
    void LoadPictures(const Bytes &bytes) {
        picturesFile.data = bytes;
        picturesFile.position = 0;
        StreamSlot &slot = proc->state.storage.streams[kStreamPictures];
        slot.reader = OpenCountingReader(picturesFile);
        ASSERT_NE(slot.reader, nullptr);
        slot.length = Size(bytes);
        proc->state.storage.picturesPresent = 1;
    }
    // Registers the entries as the document walk does: each body in turn at the stream.
    void Register(const std::vector<Bytes> &bodies) {
        Bytes doc;
        for (const Bytes &b : bodies) doc.insert(doc.end(), b.begin(), b.end());
        Load(doc);
        for (size_t i = 0; i < bodies.size(); ++i) {
            IODocumentSeek(static_cast<uint32_t>(i * 36), proc);
            PARSER_ESCHER_BSE(proc);
        }
    }
    PicEntry &Entry(uint32_t n) { return LIST_Items<PicEntry>(proc->state.render.pictures)[n - 1]; }
};

TEST_F(PictureTest, DataLiesBehindTheIdentifiersAndTheFixedPartOfItsKind) {
    const struct {
        const char *what;
        Bytes stream;
        uint32_t entryOffset;
        uint32_t offset, length, compressed, kind;
    } cases[] = {
        {"JPEG, one identifier", Blip(0x46A, 100), 0, 8 + 17, 100, 0, 1130},
        {"JPEG, two identifiers", Blip(0x46B, 100), 0, 8 + 33, 100, 0, 1130},
        {"PNG after another picture", Cat({Blip(0x6E0, 10), Blip(0x6E0, 40)}), 8 + 27, 35 + 8 + 17, 40, 0, 1760},
        {"EMF, deflated", Blip(0x3D4, 64, 0), 0, 8 + 50, 64, 1, 980},
        {"EMF, stored", Blip(0x3D4, 64, 0xFE), 0, 8 + 50, 64, 0, 980},
        {"WMF, two identifiers", Blip(0x217, 64, 0), 0, 8 + 66, 64, 1, 534},
        {"a kind the filter does not know", Blip(0x123, 64), 0, 0, 0, 0, 0x122},
        // A record that says it runs on past the stream ends with the stream.
        {"record longer than the stream", Record(0, 0x46A, 0xF01A, Bytes(17 + 30, 0), 17 + 500), 0, 25, 30, 0, 1130},
        {"fixed part beyond the stream", Record(0, 0x3D4, 0xF01A, Bytes(20, 0), 80), 0, 0, 0, 0, 980},
        {"entry beyond the stream", Blip(0x46A, 10), 4000, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        LoadPictures(c.stream);
        LIST_DestroyPicEntryList(&proc->state.render.pictures, proc);
        PicEntry *e = LIST_Append<PicEntry, LIST_ResizePicEntryList>(&proc->state.render.pictures);
        ASSERT_NE(e, nullptr);
        e->offset = c.entryOffset;
        e->size = 1;
        uint32_t offset = 7, length = 7, compressed = 7, kind = 7;
        EMBED_LocateObject(1, &offset, &length, &compressed, &kind, proc);
        EXPECT_EQ(offset, c.offset) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
        EXPECT_EQ(compressed, c.compressed) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        StreamSlot &slot = proc->state.storage.streams[kStreamPictures];
        VwCharToBlock(slot.reader);
        slot.reader = nullptr;
    }
}

TEST_F(PictureTest, EveryStoredPictureIsRegisteredAsADataLinkAndEmptySlotsKeepTheirNumber) {
    const Bytes jpeg = Blip(0x46A, 100);
    const Bytes emf = Blip(0x3D4, 64, 0);
    const Bytes odd = Blip(0x124, 10);
    LoadPictures(Cat({jpeg, emf, odd}));
    const uint32_t emfAt = Size(jpeg), oddAt = Size(jpeg) + Size(emf);
    Register({BseBody(Size(jpeg), 0), BseBody(0, 0), BseBody(Size(emf), emfAt), BseBody(Size(odd), oddAt)});

    ASSERT_EQ(proc->state.render.pictures.count, 4);
    EXPECT_EQ(Entry(2).size, 0u); // the empty slot stays, zero
    EXPECT_EQ(Entry(2).dataHandle, 0u);
    EXPECT_EQ(Entry(1).kind, 1130u);
    EXPECT_EQ(Entry(3).kind, 980u);
    EXPECT_EQ(Entry(3).offset, emfAt);
    EXPECT_EQ(proc->state.save.pictureObjectCounter, 3u); // one per link
    const Trace expected{
        R"({"rt":51,"fn":"SoRegisterString","a":["Pictures",347078656,8],"h":1})",
        R"({"rt":96,"fn":"SoLinkCreate","a":[],"h":2})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,1,1,0]})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,8,25,100]})",
        R"({"rt":99,"fn":"SoAttribute","a":[194,0,0,0]})",
        R"({"rt":51,"fn":"SoRegisterString","a":["Pictures",347078656,8],"h":3})",
        R"({"rt":96,"fn":"SoLinkCreate","a":[],"h":4})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,1,3,0]})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,8,)" + std::to_string(emfAt + 58) + R"(,64]})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,8192,1,0]})",
        R"({"rt":99,"fn":"SoAttribute","a":[194,0,0,0]})",
        R"({"rt":51,"fn":"SoRegisterString","a":["Pictures",347078656,8],"h":5})",
        R"({"rt":96,"fn":"SoLinkCreate","a":[],"h":6})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,1,5,0]})",
        R"({"rt":99,"fn":"SoAttribute","a":[193,8,0,0]})", // an unknown kind: no range
        R"({"rt":99,"fn":"SoAttribute","a":[194,0,0,0]})",
    };
    EXPECT_EQ(rec.trace, expected);
    EXPECT_EQ(Entry(3).dataHandle, 4u);
}

TEST_F(PictureTest, AShapesPictureIsTaggedPlacedAndCountedEachTimeItIsShown) {
    const Bytes dib = Blip(0x7A8, 40);
    LoadPictures(dib);
    Register({BseBody(Size(dib), 0)});
    rec.Clear();
    NewShape();
    object.anchor = Rect{100, 200, 400, 500};
    object.crop[0] = 0x4000; // a quarter cut off on the left
    STRING none{};
    EMBED_Draw(&object, 1, none, kPictureOfBrush, proc);
    EMBED_Draw(&object, 1, none, 0, proc);
    ASSERT_EQ(rec.trace.size(), 8u);
    // Object ids follow the one link made at open: 2, then 3.
    EXPECT_EQ(rec.trace[0], R"({"rt":49,"fn":"SoTagOpen","a":[2684944384,2],"p":[]})");
    EXPECT_EQ(rec.trace[2], R"({"rt":50,"fn":"SoTagClose","a":[2684944384,2]})");
    EXPECT_EQ(rec.trace[4], R"({"rt":49,"fn":"SoTagOpen","a":[2684944384,3],"p":[]})");
    // The record: flags from the caller, DIB format, whole 400 wide with 100 cut off, the
    // data link of the entry, no data index.
    const std::string record = rec.trace[1];
    EXPECT_NE(record.find(R"("p":[160,16,1,5009,300,400,0,100,0,0,300,300,)"), std::string::npos) << record;
    EXPECT_NE(record.find(",8,2,-1,0,0,0,0,0]"), std::string::npos) << record;
    // The frame: kind 1, mode 2, the anchor's corner and size.
    EXPECT_EQ(rec.trace[3].rfind(R"({"rt":75,"fn":"SoPlaceObject","a":[0,2],"p":[1,2,100,200,0,)", 0), 0u)
        << rec.trace[3];
    EXPECT_NE(rec.trace[3].find(",24,300,300,"), std::string::npos) << rec.trace[3];
    EXPECT_EQ(proc->state.save.pictureObjectCounter, 3u);
}

TEST_F(PictureTest, WithoutAStoredPictureTheShapeNamesALinkedFileOrShowsNothing) {
    NewShape();
    object.anchor = Rect{0, 0, 10, 10};
    const char16_t name[] = u"logo.png";
    STRING file{reinterpret_cast<uint16_t *>(const_cast<char16_t *>(name)), 8, nullptr};

    // No Pictures stream: entries are listed but no link is made, and a shape's blip index
    // shows its picture name as a linked file.
    Register({BseBody(50, 0)});
    EXPECT_TRUE(rec.trace.empty());
    EMBED_Draw(&object, 1, file, 0, proc);
    ASSERT_EQ(rec.trace.size(), 8u);
    EXPECT_EQ(rec.trace[0], R"({"rt":51,"fn":"SoRegisterString","a":["logo.png",347078656,8],"h":1})");
    EXPECT_EQ(rec.trace[2], R"({"rt":99,"fn":"SoAttribute","a":[193,2,1,0]})");
    EXPECT_EQ(rec.trace[3], R"({"rt":99,"fn":"SoAttribute","a":[194,0,0,0]})");
    EXPECT_NE(rec.trace[5].find(",8,2,-1,"), std::string::npos) << rec.trace[5]; // the link

    // With the store read, an index beyond it shows nothing.
    rec.Clear();
    LoadPictures(Blip(0x46A, 10));
    EMBED_Draw(&object, 2, file, 0, proc);
    EXPECT_TRUE(rec.trace.empty());
}

} // namespace
