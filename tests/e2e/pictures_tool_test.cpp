// `ppt97 pictures` through the tool: a deck's picture store written as files of their kinds,
// numbered by the store's slots, and every JPEG and PNG of the corpus decodable.
#include <zlib.h>

#include <filesystem>
#include <map>
#include <regex>

#include "host/render/render.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace dzfx;
using e2e::ProcessResult;

ProcessResult Ppt97(std::vector<std::string> args, int timeout = 300) {
    args.insert(args.begin(), e2e::ToolPath());
    return e2e::RunProcess(args, timeout);
}

fs::path FreshDir(const std::string &name) {
    const fs::path dir = fs::temp_directory_path() / ("dz-pictures-e2e-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    return dir;
}

Bytes ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Deflate(const Bytes &in) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    Bytes out(size);
    compress(out.data(), &size, in.data(), static_cast<uLong>(in.size()));
    out.resize(size);
    return out;
}

// A blip record: the identifier, the fixed part of its kind, then the data.
Bytes Blip(uint16_t instance, const Bytes &data, const Bytes &metafileHeader = {}, uint8_t compression = 0xFE) {
    Record r = Record::Atom(0xF01A, 0, instance);
    r.Zeros(16);
    if (!metafileHeader.empty()) r.Data(metafileHeader).U8(compression).U8(0xFE);
    else r.U8(0xFF);
    r.Data(data);
    return r.Serialize();
}

Record Bse(uint32_t size, uint32_t offset) {
    Record r = Record::Atom(0xF007, 2, 5);
    r.U8(5).U8(5).Zeros(16).U16(0).U32(size).U32(1).U32(offset).U8(0).U8(0).U8(0).U8(0);
    return r;
}

// The metafile header of a blip: size, bounds, extent (EMUs), saved size.
Bytes MetafileHeader(uint32_t size, int32_t l, int32_t t, int32_t r, int32_t b, int32_t cx, int32_t cy) {
    Bytes h;
    for (uint32_t v : {size, static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(r),
                       static_cast<uint32_t>(b), static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), 0u})
        PutU32(h, v);
    return h;
}

struct Store {
    Bytes jpeg, emf, wmf, dib, pictures;
};

// A deck whose store holds a JPEG, an empty slot, a deflated EMF, a WMF and a DIB; its slide
// shows the JPEG and fills a rectangle with the EMF.
std::string WriteStoreDeck(const std::string &name, Store *store) {
    store->jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
    store->emf = Bytes(120, 0x11);
    store->wmf = {1, 0, 9, 0, 0, 3, 0x20, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
    store->dib = Bytes(40 + 4, 0);
    store->dib[0] = 40; // a BITMAPINFOHEADER of a 1 x 1 picture of 24 bits
    store->dib[4] = 1, store->dib[8] = 1, store->dib[12] = 1, store->dib[14] = 24;
    const Bytes b1 = Blip(0x46A, store->jpeg);
    const Bytes b3 = Blip(0x3D4, Deflate(store->emf), MetafileHeader(120, 0, 0, 100, 50, 0, 0), 0);
    const Bytes b4 = Blip(0x216, store->wmf, MetafileHeader(24, -10, 0, 1430, 720, 914400 * 2, 914400));
    const Bytes b5 = Blip(0x7A8, store->dib);
    Bytes &p = store->pictures;
    const uint32_t o1 = 0, o3 = o1 + static_cast<uint32_t>(b1.size()), o4 = o3 + static_cast<uint32_t>(b3.size()),
                   o5 = o4 + static_cast<uint32_t>(b4.size());
    for (const Bytes *b : {&b1, &b3, &b4, &b5}) p.insert(p.end(), b->begin(), b->end());

    Presentation deck;
    deck.AddFont("Arial");
    deck.AddMainMaster();
    Drawing d(2);
    d.Add({.type = 75, .anchor = {100, 100, 500, 400}, .props = {Prop::Blip(0x4104, 1)}});
    d.Add({.type = kShapeRectangle, .anchor = {600, 100, 900, 400}, .props = paint::PictureFill(3)});
    deck.AddSlide({d.Build()});
    deck.drawingGroupRecords = {Record::Container(0xF001, 5).Add(
        {Bse(static_cast<uint32_t>(b1.size()), o1), Bse(0, 0), Bse(static_cast<uint32_t>(b3.size()), o3),
         Bse(static_cast<uint32_t>(b4.size()), o4), Bse(static_cast<uint32_t>(b5.size()), o5)})};
    deck.pictures = p;
    const std::string path = ::testing::TempDir() + "dz_pictures_" + std::to_string(getpid()) + "_" + name + ".ppt";
    std::string error;
    EXPECT_TRUE(WriteCompoundFile(Arrange(deck.Build()), path, &error)) << error;
    return path;
}

TEST(PicturesTool, EachPictureOfTheStoreIsWrittenAsAFileOfItsKind) {
    Store store;
    const std::string deck = WriteStoreDeck("store", &store);
    const fs::path out = FreshDir("store");
    const ProcessResult r = Ppt97({"pictures", "-o", out.string(), deck});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const std::string file = "{\"file\":\"" + deck + "\",";
    const std::string dir = out.string() + "/";
    EXPECT_EQ(lines[0], file + R"("picture":1,"kind":"jpeg","bytes":10,"path":")" + dir + R"(picture-001.jpg","used":true})");
    EXPECT_EQ(lines[1], file + R"("picture":2,"kind":"empty","bytes":0,"path":null,"used":false})");
    EXPECT_EQ(lines[2], file + R"("picture":3,"kind":"emf","bytes":120,"path":")" + dir + R"(picture-003.emf","used":true})");
    EXPECT_EQ(lines[3], file + R"("picture":4,"kind":"wmf","bytes":46,"path":")" + dir + R"(picture-004.wmf","used":false})");
    EXPECT_EQ(lines[4], file + R"("picture":5,"kind":"dib","bytes":58,"path":")" + dir + R"(picture-005.bmp","used":false})");

    // The JPEG as stored, the EMF inflated, nothing for the empty slot.
    EXPECT_EQ(ReadFile(out / "picture-001.jpg"), store.jpeg);
    EXPECT_EQ(ReadFile(out / "picture-003.emf"), store.emf);
    EXPECT_FALSE(fs::exists(out / "picture-002.jpg"));
    // The WMF behind a placeable header: its bounds, 720 units to the inch (1440 units over
    // two inches), and the checksum of the header's first ten words.
    const Bytes wmf = ReadFile(out / "picture-004.wmf");
    ASSERT_EQ(wmf.size(), 22 + store.wmf.size());
    EXPECT_EQ(GetU32(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(static_cast<int16_t>(GetU16(wmf, 6)), -10);
    EXPECT_EQ(GetU16(wmf, 10), 1430);
    EXPECT_EQ(GetU16(wmf, 12), 720);
    EXPECT_EQ(GetU16(wmf, 14), 720);
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= GetU16(wmf, i);
    EXPECT_EQ(GetU16(wmf, 20), sum);
    EXPECT_EQ(Bytes(wmf.begin() + 22, wmf.end()), store.wmf);
    // The DIB with the bitmap file header: its size and where its bits start.
    const Bytes bmp = ReadFile(out / "picture-005.bmp");
    ASSERT_EQ(bmp.size(), 14 + store.dib.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(GetU32(bmp, 2), 58u);
    EXPECT_EQ(GetU32(bmp, 10), 54u);

    // With several files, each deck's pictures go to a directory of its own.
    const fs::path many = FreshDir("many");
    const std::string copy = ::testing::TempDir() + "other.ppt";
    fs::copy_file(deck, copy, fs::copy_options::overwrite_existing);
    const ProcessResult r2 = Ppt97({"pictures", "-o", many.string(), deck, copy});
    ASSERT_EQ(r2.code, 0) << r2.err;
    EXPECT_EQ(e2e::SplitLines(r2.out).size(), 10u);
    EXPECT_TRUE(fs::exists(many / fs::path(deck).stem() / "picture-001.jpg"));
    EXPECT_TRUE(fs::exists(many / "other" / "picture-005.bmp"));
    fs::remove_all(out);
    fs::remove_all(many);
    fs::remove(copy);
    fs::remove(deck);
}

// A picture that cannot be written (here a directory stands where its file goes, which stops
// even a privileged user) has no path, an "error" member with the system's reason and a
// message; the pictures after it are still written, and the exit code is 4.
TEST(PicturesTool, APictureThatCannotBeWrittenHasAnErrorMember) {
    Store store;
    const std::string deck = WriteStoreDeck("blocked", &store);
    const fs::path out = FreshDir("blocked");
    fs::create_directories(out / "picture-003.emf");
    const ProcessResult r = Ppt97({"pictures", "-o", out.string(), deck});
    EXPECT_EQ(r.code, 4) << r.err;
    const std::vector<std::string> lines = e2e::SplitLines(r.out);
    ASSERT_EQ(lines.size(), 5u) << r.out;
    const std::string target = out.string() + "/picture-003.emf";
    EXPECT_EQ(lines[2], "{\"file\":\"" + deck + R"(","picture":3,"kind":"emf","bytes":0,"path":null,"used":true,)" +
                            R"("error":"cannot write )" + target + R"(: Is a directory"})");
    EXPECT_NE(r.err.find("cannot write " + target + ": Is a directory"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out / "picture-004.wmf").size(), 22 + store.wmf.size()) << "the next picture is written";
    for (const auto &e : fs::directory_iterator(out))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file is left: " << e.path();
    fs::remove_all(out);
}

// text --format markdown --pictures DIR: each picture the slide shows linked where it stands,
// and written as `pictures` writes it; the pictures no slide shows are not written.
TEST(PicturesTool, MarkdownLinksThePicturesEachSlideShows) {
    Store store;
    const std::string deck = WriteStoreDeck("markdown", &store);
    const fs::path out = FreshDir("markdown");
    const ProcessResult r = Ppt97({"text", "--format", "markdown", "--pictures", out.string(), deck});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string dir = out.string() + "/";
    EXPECT_EQ(r.out, "## Slide 1\n\n![picture 1](" + dir + "picture-001.jpg)\n\n![picture 3](" + dir +
                         "picture-003.emf)\n");
    EXPECT_EQ(ReadFile(out / "picture-001.jpg"), store.jpeg);
    EXPECT_EQ(ReadFile(out / "picture-003.emf"), store.emf);
    EXPECT_FALSE(fs::exists(out / "picture-004.wmf"));
    EXPECT_FALSE(fs::exists(out / "picture-005.bmp"));

    // Several decks: each one's pictures in DIR/STEM, as `pictures` puts them.
    const fs::path several = FreshDir("markdown-several");
    const std::string copy = deck + ".copy.ppt";
    fs::copy_file(deck, copy, fs::copy_options::overwrite_existing);
    const ProcessResult two = Ppt97({"text", "--format", "markdown", "--pictures", several.string(), deck, copy});
    ASSERT_EQ(two.code, 0) << two.err;
    const std::string stem = fs::path(deck).stem().string();
    EXPECT_EQ(ReadFile(several / stem / "picture-001.jpg"), store.jpeg);
    EXPECT_EQ(ReadFile(several / fs::path(copy).stem() / "picture-003.emf"), store.emf);
    EXPECT_NE(two.out.find("](" + several.string() + "/" + stem + "/picture-001.jpg)"), std::string::npos) << two.out;

    // The option belongs to Markdown, and a directory that cannot be made is named.
    const ProcessResult json = Ppt97({"text", "--format", "json", "--pictures", out.string(), deck});
    EXPECT_EQ(json.code, 1);
    EXPECT_NE(json.err.find("--pictures goes with --format markdown"), std::string::npos) << json.err;
    const ProcessResult blocked = Ppt97({"text", "--format", "markdown", "--pictures", deck + "/sub", deck});
    EXPECT_EQ(blocked.code, 4) << blocked.err;
    EXPECT_EQ(blocked.out, "## Slide 1\n");
    EXPECT_NE(blocked.err.find(deck), std::string::npos) << blocked.err;
    fs::remove_all(out);
    fs::remove_all(several);
    fs::remove(copy);
    fs::remove(deck);
}

TEST(PicturesTool, EveryCorpusJpegAndPngDecodesAndEachStoredPictureHasItsLine) {
    E2E_REQUIRE_CORPUS(corpus);
    const std::vector<std::string> files = e2e::CorpusFiles(corpus);
    // The pictures each deck registers with the host when it is opened: its store entries
    // with data.
    std::vector<std::string> traceArgs = {"trace"};
    traceArgs.insert(traceArgs.end(), files.begin(), files.end());
    const ProcessResult trace = Ppt97(traceArgs);
    std::map<std::string, int> registered;
    std::string current;
    for (const std::string &line : e2e::SplitLines(trace.out)) {
        if (line.rfind("{\"file\":", 0) == 0) current = line.substr(9, line.size() - 11);
        else if (line.find(R"("fn":"SoAttribute","a":[193,1,)") != std::string::npos) ++registered[current];
    }
    ASSERT_GT(registered.size(), 20u);

    const fs::path out = FreshDir("corpus");
    std::vector<std::string> args = {"pictures", "-o", out.string()};
    args.insert(args.end(), files.begin(), files.end());
    const ProcessResult r = Ppt97(args);
    ASSERT_FALSE(r.timedOut);
    std::map<std::string, int> listed;
    int decoded = 0;
    const std::regex lineRe(R"re(^\{"file":"([^"]*)","picture":\d+,"kind":"(\w+)","bytes":(\d+),"path":(null|"([^"]*)"),"used":(true|false))re");
    for (const std::string &line : e2e::SplitLines(r.out)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(line, m, lineRe)) << line;
        if (m[2] != "empty") ++listed[m[1]];
        if (m[2] != "jpeg" && m[2] != "png") continue;
        ASSERT_TRUE(m[5].matched) << line;
        const Bytes bytes = ReadFile(m[5].str());
        EXPECT_EQ(bytes.size(), std::stoul(m[3])) << line;
        DecodedPicture picture;
        PictureDecode(bytes, m[2] == "jpeg" ? PictureKind::Jpeg : PictureKind::Png, &picture);
        EXPECT_TRUE(picture.Ok()) << line << ": " << picture.error;
        ++decoded;
    }
    EXPECT_EQ(listed, registered);
    EXPECT_GT(decoded, 100);
    fs::remove_all(out);
}

} // namespace
