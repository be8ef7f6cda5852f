// Colours, pens, line ends, brushes, gradients and the drawing state selected before each
// primitive, checked on the output calls they make, written in the trace format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "autoshape/autoshape.h"
#include "dozud_iz97.h"
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "tests/shapes/shape_fixture.h"
#include "tests/support/ppt_records.h"
#include "tests/support/masters.h"

namespace {

using Calls = std::vector<std::string>;
using Words = std::vector<int64_t>;

// Stands in for the host: the On... routines below find it through the user values and append what
// they receive. calls holds the trace lines in order, while pictures keeps the full picture
// records, whose trace line carries no fields. Pattern and gradient brushes draw their handles
// from the same nextHandle counter.
struct Recorder {
    Calls calls;
    std::vector<PictureObject> pictures;
    uint32_t nextHandle = 1;
};

// Joins the address that Install split into two 32-bit values, the low half in u1 and the high
// half in u2. The cast comes before the shift because shifting a 32-bit value by 32 is undefined.
Recorder *From(uint32_t u1, uint32_t u2) {
    return reinterpret_cast<Recorder *>((static_cast<uintptr_t>(u2) << 32) | u1);
}

std::string List(const Words &words) {
    std::string out = "[";
    for (size_t i = 0; i < words.size(); ++i) {
        if (i != 0) out += ",";
        out += std::to_string(words[i]);
    }
    return out + "]";
}

// Reads the payload as signed 32-bit words, so a word with its top bit set comes out negative and
// expected values must be written as signed too. memcpy lets the payload have any alignment. Bytes
// after the last whole word are dropped, and a size of 0 never touches the address.
Words WordsOf(const void *payload, uint32_t size) {
    Words out;
    for (uint32_t i = 0; i + 4 <= size; i += 4) {
        int32_t w;
        std::memcpy(&w, static_cast<const uint8_t *>(payload) + i, 4);
        out.push_back(w);
    }
    return out;
}

// The expected lines, as the trace writes them.
std::string Vector(int rt, uint32_t code, const Words &words) {
    // Routine 38 gets the record name and any other number the setting name, so rt should be 38 or
    // 39. The comparison is on the text, and a change of spacing or field order here breaks each
    // test that builds its lines with it.
    return "{\"rt\":" + std::to_string(rt) + ",\"fn\":\"" +
           (rt == 38 ? "SoVectorRecord" : "SoVectorSetting") + "\",\"code\":" + std::to_string(code) +
           ",\"p\":" + List(words) + "}";
}
std::string S(uint32_t code, const Words &words) { return Vector(39, code, words); }
std::string R(uint32_t code, const Words &words) { return Vector(38, code, words); }
// The three arguments are fixed text, 44 being the bytes of the eleven bitmap words. OnPattern
// marks a call whose arguments differ, so that it cannot equal this line.
std::string Pattern(const Words &words, uint32_t handle) {
    return "{\"rt\":91,\"fn\":\"SoPatternBrushCreate\",\"a\":[1,44,1],\"p\":" + List(words) +
           ",\"h\":" + std::to_string(handle) + "}";
}
std::string Gradient(const Words &words, uint32_t handle) {
    return "{\"rt\":92,\"fn\":\"SoGradientBrushCreate\",\"a\":[],\"p\":" + List(words) +
           ",\"h\":" + std::to_string(handle) + "}";
}
std::string TagOpen(uint32_t tag, int32_t value) {
    return "{\"rt\":49,\"fn\":\"SoTagOpen\",\"a\":[" + std::to_string(tag) + "," + std::to_string(value) +
           "],\"p\":[]}";
}
std::string TagClose(uint32_t tag, int32_t value) {
    return "{\"rt\":50,\"fn\":\"SoTagClose\",\"a\":[" + std::to_string(tag) + "," + std::to_string(value) + "]}";
}
const std::string kPicture = "{\"rt\":45,\"fn\":\"SoPicture\"}"; // its fields are checked apart

int32_t OnRecord(uint32_t code, uint32_t size, const void *p, uint32_t u1, uint32_t u2) {
    From(u1, u2)->calls.push_back(R(code, WordsOf(p, size)));
    return 0;
}
int32_t OnSetting(uint32_t code, uint32_t size, const void *p, uint32_t u1, uint32_t u2) {
    From(u1, u2)->calls.push_back(S(code, WordsOf(p, size)));
    return 0;
}
// Gives out the next handle before it writes the line, because the handle is part of the line. The
// brush record that follows must carry the same number.
int32_t OnPattern(uint32_t kind, uint32_t size, uint32_t one, const void *bitmap, uint32_t *handle,
                  uint32_t u1, uint32_t u2) {
    Recorder *rec = From(u1, u2);
    *handle = rec->nextHandle++;
    // Reads 44 bytes whatever size says; the check below then makes a call with another size
    // differ from the expected line.
    std::string line = Pattern(WordsOf(bitmap, 44), *handle);
    if (kind != 1 || size != 44 || one != 1) line += " with other arguments";
    rec->calls.push_back(line);
    return 0;
}
int32_t OnGradient(const void *descriptor, uint32_t *handle, uint32_t u1, uint32_t u2) {
    Recorder *rec = From(u1, u2);
    *handle = rec->nextHandle++;
    // The routine receives no size, so the length is set here: 20 bytes, the five words of a
    // descriptor.
    rec->calls.push_back(Gradient(WordsOf(descriptor, 20), *handle));
    return 0;
}
// Copies the record, because the test looks at its fields after the call has returned. The line
// and the copy are added together, so the number of kPicture lines matches the number of pictures
// until one of the two lists is emptied.
int32_t OnPicture(const void *object, uint32_t u1, uint32_t u2) {
    Recorder *rec = From(u1, u2);
    PictureObject record;
    std::memcpy(&record, object, sizeof record);
    rec->pictures.push_back(record);
    rec->calls.push_back(kPicture);
    return 0;
}
int32_t OnTagOpen(uint32_t tag, int32_t value, const void *payload, uint32_t u1, uint32_t u2) {
    // No expected line holds this suffix, so a tag opened with a payload fails the comparison.
    From(u1, u2)->calls.push_back(TagOpen(tag, value) + (payload != nullptr ? " with a payload" : ""));
    return 0;
}
int32_t OnTagClose(uint32_t tag, int32_t value, uint32_t u1, uint32_t u2) {
    From(u1, u2)->calls.push_back(TagClose(tag, value));
    return 0;
}

// The cast drops the signature, and the compiler can no longer check it. Each routine must
// therefore keep exactly the parameters that the filter passes for the number it is installed
// under.
template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

// A plain rectangle as the shape reader leaves it before its properties.
DrawObject Shape() {
    // Everything not set below is zero: no line property given, no placeholder, no text. The fill
    // colour 0xFEFFFFFF translates to white, 0xFFFFFF, which is what rows without a colour of
    // their own expect. The anchor is 100 wide and 50 high, the numbers that the picture and
    // texture rows come back to.
    DrawObject object{};
    object.fillColor = 0xFEFFFFFFu;
    object.fillBackColor = 0xFEFFFFFFu;
    object.fillKind = kFillSolid;
    object.fillFlags = kFillBooleansDefault;
    object.lineFlags = kLineBooleansDefault;
    object.shapeType = 1;
    object.anchor = Rect{100, 200, 200, 250};
    return object;
}

// The scheme colours of the page and of the slide master, told apart by their high byte.
constexpr uint32_t kSlideScheme[8] = {0x110000, 0x110001, 0x110002, 0x110003,
                                      0x110004, 0x110005, 0x110006, 0x110007};
// The last digit is the index of the entry, so a result of 0x220004 says both that the master's
// scheme was used and that entry 4 was read.
constexpr uint32_t kMasterScheme[8] = {0x220000, 0x220001, 0x220002, 0x220003,
                                       0x220004, 0x220005, 0x220006, 0x220007};

// Installs the recording routines and the two colour schemes.
void Install(Recorder *rec, FilterProc *proc) {
    // The routines and the recorder belong together: each routine turns the user values back into
    // a Recorder pointer, so installing one without VwSetUser below would make it write through a
    // wrong address.
    VwSetSoRtn(SO_VECTOR_RECORD, AsRoutine(&OnRecord), proc);
    VwSetSoRtn(SO_VECTOR_SETTING, AsRoutine(&OnSetting), proc);
    VwSetSoRtn(SO_PATTERN_BRUSH_CREATE, AsRoutine(&OnPattern), proc);
    VwSetSoRtn(SO_GRADIENT_BRUSH_CREATE, AsRoutine(&OnGradient), proc);
    VwSetSoRtn(SO_PICTURE, AsRoutine(&OnPicture), proc);
    VwSetSoRtn(SO_TAG_OPEN, AsRoutine(&OnTagOpen), proc);
    VwSetSoRtn(SO_TAG_CLOSE, AsRoutine(&OnTagClose), proc);
    // The address itself is handed over, so the recorder must not move and must live as long as
    // output calls can come. The fixtures keep it as a member for this reason.
    const auto address = reinterpret_cast<uintptr_t>(rec);
    VwSetUser(static_cast<uint32_t>(address), static_cast<uint32_t>(address >> 32), proc);
    std::memcpy(proc->state.save.slideColorScheme, kSlideScheme, sizeof kSlideScheme);
    // The lookups for a presentation without slides need a master to read from, so one is added
    // and its colours are filled in directly, together with the mark that they are given.
    const uint32_t main = dzfx::AddMaster(proc, kRtMainMaster, 0x80000001u);
    std::memcpy(dzfx::MasterSchemeOf(proc, main).colours, kMasterScheme, sizeof kMasterScheme);
    dzfx::MasterSchemeOf(proc, main).given = 1;
}

struct PaintTest : ::testing::Test {
    FilterProc *proc = nullptr;
    Recorder rec;

    void SetUp() override {
        proc = VwAllocProc();
        ASSERT_NE(proc, nullptr);
        // Has to come before Install, which writes the slide's colour scheme into this same state;
        // clearing afterwards would wipe it.
        std::memset(&proc->state, 0, sizeof proc->state);
        Install(&rec, proc);
    }
    void TearDown() override {
        // The masters are released through proc, so this must happen before proc itself is freed.
        dzfx::ReleaseMasters(proc);
        VwFreeProc(proc);
    }

    // Swaps the lines out and leaves the recorder empty, so that each row of a table compares its
    // own calls alone. It resets neither the handle counter nor the picture list; tests that
    // depend on those reset them themselves.
    Calls Take() {
        Calls out;
        out.swap(rec.calls);
        return out;
    }
};

// --- colours -----------------------------------------------------------------------------------

TEST_F(PaintTest, DrawingAndTextColoursTranslate) {
    // The high byte decides how a drawing colour is read: 0 takes the low three bytes as they are,
    // 8 takes the low byte as a scheme index, a small value such as 3 is itself the index, and
    // 0xFE and 0xFF again take the low bytes. An index beyond the eight entries gives 0. Text
    // differs: a high byte of 0 is index 0 there, so 0x00123456 gives entry 0, 0x110000.
    const struct {
        const char *what;
        bool text;
        uint32_t colour;
        bool mastersOnly;
        uint32_t expected;
    } cases[] = {
        {"direct drawing colour", false, 0x00FF0000, false, 0xFF0000},
        {"scheme index in the low byte", false, 0x08000003, false, 0x110003},
        {"scheme index as the flags byte", false, 0x03000000, false, 0x110003},
        {"flags 0xFE", false, 0xFE000000, false, 0},
        {"flags 0xFF", false, 0xFF123456, false, 0x123456},
        {"flags byte beyond the scheme", false, 0x0A000000, false, 0},
        {"low byte beyond the scheme", false, 0x08000009, false, 0},
        {"masters only: the slide master's scheme", false, 0x08000004, true, 0x220004},
        {"text 0x4D stands for entry 1", true, 0x0800004D, false, 0x110001},
        {"text scheme index", true, 0x08000002, false, 0x110002},
        {"text direct colour", true, 0xFE00FF00, false, 0x00FF00},
        {"text index byte 0", true, 0x00123456, false, 0x110000},
        {"text low byte beyond the scheme", true, 0x08000030, false, 0},
    };
    for (const auto &c : cases) {
        // Set on each pass, so the one row for masters only does not affect those after it.
        proc->state.presentation.noSlides = c.mastersOnly ? 1 : 0;
        const uint32_t got = c.text ? COLOR_PowerPointColorTranslate(c.colour, 0, proc)
                                    : COLOR_EscherColorTranslate(c.colour, 0, proc);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST(Colours, ShadesAndSingleColourGradients) {
    // A positive factor darkens: 128 * 150 / 255 is 75, or 0x4B. A negative one lightens by adding
    // what the factor lacks to 255: 75 + 105 is 180, or 0xB4. Factors beyond 255 are the limits:
    // with white, 300 leaves the colour alone and -300 gives 0.
    const struct {
        uint32_t colour;
        int32_t factor;
        uint32_t expected;
    } shades[] = {
        {0x808080, 150, 0x4B4B4B},  {0x808080, -150, 0xB4B4B4}, {0xFFFFFF, 300, 0xFFFFFF},
        {0x808080, -205, 0x989898}, {0x0000FF, 205, 0x0000CD},  {0xFFFFFF, -300, 0},
    };
    for (const auto &c : shades)
        EXPECT_EQ(COLOR_ColorShade(c.colour, c.factor), c.expected) << std::hex << c.colour << " " << std::dec << c.factor;

    // The amount lies in bits 16 to 23 and the direction in bits 8 to 15, 1 for darker and 2 for
    // lighter. Lightening 0x0000FF by 0x80 adds 255 - 128 = 127 to the zero components and gives
    // 0x7F7FFF. So an amount of 0xFF changes nothing, and darkening with an amount of 0 leaves
    // black.
    const struct {
        uint32_t colour, derived, expected;
    } derived[] = {
        {0x0000FF, 0x00800100, 0x000080}, // darker by 0x80
        {0x0000FF, 0x00800200, 0x7F7FFF}, // lighter by 0x80
        {0x123456, 0x10FF0200, 0x123456}, // lighter by the whole amount: unchanged
        {0x123456, 0x00000100, 0},        // darker by nothing: black
    };
    for (const auto &c : derived)
        EXPECT_EQ(COLOR_GetSingleColorGradientColor(c.colour, c.derived), c.expected) << std::hex << c.derived;
}

// --- pens --------------------------------------------------------------------------------------

const Words kNoEnd = {24, 0, 0x00020006, 0, 2, 0};

TEST_F(PaintTest, PensFollowTheLineProperties) {
    // The pen words are the style, the width twice and the colour. Style 0x200 is the plain solid
    // line here, with 1 as the width and 0 as the colour when the shape gives none. Each row
    // changes the default shape just enough to move one of these words.
    const struct {
        const char *what;
        std::function<void(DrawObject &, FilterProc *)> setup;
        Words pen;
    } cases[] = {
        {"no line properties", [](DrawObject &, FilterProc *) {}, {0x200, 1, 1, 0}},
        {"one point wide",
         [](DrawObject &o, FilterProc *) {
             // 12700 EMUs are one point, and the expected width is 8, so a logical unit is 1/576
             // inch.
             o.lineWidth = MATH_EMUsToLogicalUnits(12700);
             // Shape() leaves lineSet at 0, so a row that gives a line value also sets the bit
             // that says it was given.
             o.lineSet |= kLineWidthGiven;
         },
         {0x200, 8, 8, 0}},
        {"scheme line colour",
         [](DrawObject &o, FilterProc *) {
             o.lineColor = 0x08000001;
             o.lineSet |= kLineColorGiven;
         },
         {0x200, 1, 1, 0x110001}},
        {"system dash draws solid",
         [](DrawObject &o, FilterProc *) {
             o.lineDashing = 1;
             o.lineSet |= kLineDashingGiven;
         },
         {0x200, 1, 1, 0}},
        {"dashing 7 is a dash",
         [](DrawObject &o, FilterProc *) {
             o.lineDashing = 7;
             o.lineSet |= kLineDashingGiven;
         },
         {0x201, 1, 1, 0}},
        {"dashing 10 is dash-dot-dot",
         [](DrawObject &o, FilterProc *) {
             o.lineDashing = 10;
             o.lineSet |= kLineDashingGiven;
         },
         {0x204, 1, 1, 0}},
        {"empty placeholder", [](DrawObject &o, FilterProc *) { o.isPlaceholder = 1; }, {0x205, 1, 1, 0}},
        {"empty placeholder, masters only",
         [](DrawObject &o, FilterProc *p) {
             // The two rows for an empty placeholder differ in noSlides alone: the outline has
             // style 0x205 when there are slides and 0x202 when there are only masters.
             o.isPlaceholder = 1;
             p->state.presentation.noSlides = 1;
         },
         {0x202, 1, 1, 0}},
        {"placeholder with text",
         [](DrawObject &o, FilterProc *) {
             o.isPlaceholder = 1;
             o.hasText = 1;
         },
         {0x200, 1, 1, 0}},
        {"empty placeholder with line style 0",
         [](DrawObject &o, FilterProc *) {
             // A line style that is given as 0 turns the placeholder's outline into an ordinary
             // line, 0x200. The next row gives style 2 and stays at 0x205, so it is the value that
             // counts and not just the given bit.
             o.isPlaceholder = 1;
             o.lineStyle = 0;
             o.lineSet |= kLineStyleGiven;
         },
         {0x200, 1, 1, 0}},
        {"empty placeholder with a compound line keeps no line",
         [](DrawObject &o, FilterProc *) {
             o.isPlaceholder = 1;
             o.lineStyle = 2;
             o.lineSet |= kLineStyleGiven;
         },
         {0x205, 1, 1, 0}},
        {"line switched off",
         [](DrawObject &o, FilterProc *) { o.lineFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(o.lineFlags, 0x00080000)); },
         {5, 1, 1, 0}},
        {"line off on an empty placeholder that keeps its outline",
         [](DrawObject &o, FilterProc *) {
             o.isPlaceholder = 1;
             // The high half says which booleans are given and the low half their values.
             // 0x00090001 gives bits 0 and 3, with bit 0 on and bit 3, the line itself, off. The
             // empty placeholder then still has its outline, 0x205; the next row adds text to the
             // same flags and gets the null style 5.
             o.lineFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(o.lineFlags, 0x00090001));
         },
         {0x205, 1, 1, 0}},
        {"line off on a shape with text, outline not kept",
         [](DrawObject &o, FilterProc *) {
             o.isPlaceholder = 1;
             o.hasText = 1;
             o.lineFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(o.lineFlags, 0x00090001));
         },
         {5, 1, 1, 0}},
        {"bent connector", [](DrawObject &o, FilterProc *) { o.shapeType = 34; }, {0x2200, 1, 1, 0}},
        {"straight connector", [](DrawObject &o, FilterProc *) { o.shapeType = 32; }, {0x200, 1, 1, 0}},
    };
    for (const auto &c : cases) {
        // One row sets noSlides through its setup, so it is cleared before each row.
        proc->state.presentation.noSlides = 0;
        DrawObject object = Shape();
        c.setup(object, proc);
        PEN_Create(&object, proc);
        // A pen is always three calls here, the pen and then the start and the end of the line,
        // even when the line has no arrowheads. Codes 0x114 and 0x115 are then both sent with
        // kNoEnd.
        EXPECT_EQ(Take(), (Calls{S(0x101, c.pen), S(0x114, kNoEnd), S(0x115, kNoEnd)})) << c.what;
    }
}

TEST_F(PaintTest, LineEndsFollowTheArrowheads) {
    // The arrow width sets the high half of the third word, 2, 4 or 6 for widths 0, 1 and 2, over
    // a low half of 6. Length goes into the fourth word together with the kind of head. The last
    // rows show the exceptions: the open arrow has 2 instead of 6 in the fifth word, and an
    // unknown head has kind 0 but keeps its width word.
    const struct {
        uint32_t head, width, length;
        Words end;
    } cases[] = {
        {1, 2, 0, {24, 1, 0x00060006, 0x00030006, 6, 0}}, // triangle, wide, short
        {2, 1, 1, {24, 3, 0x00040006, 0x00060004, 6, 0}}, // stealth, medium
        {3, 0, 2, {24, 4, 0x00020006, 0x00030001, 6, 0}}, // diamond, narrow, long
        {4, 1, 1, {24, 5, 0x00040006, 0x00020002, 6, 0}}, // oval
        {5, 1, 1, {24, 2, 0x00040006, 0x00060004, 2, 0}}, // open arrow: not filled
        {6, 1, 1, {24, 0, 0x00040006, 0, 2, 0}},          // unknown arrowhead: no end
    };
    for (const auto &c : cases) {
        DrawObject object = Shape();
        // Sets the fields of the end alone. The start must still read as kNoEnd, which shows that
        // the second argument of LINEENDER_Create, 0 or 1, picks the right set of fields.
        object.lineEndArrowhead = c.head;
        object.lineEndArrowWidth = c.width;
        object.lineEndArrowLength = c.length;
        // Left uninitialised on purpose for the comparison: WordsOf reads the whole structure, so
        // LINEENDER_Create must write each word of it, the trailing zero included.
        DzLineEnd start, end;
        LINEENDER_Create(&object, 0, &start, proc);
        LINEENDER_Create(&object, 1, &end, proc);
        EXPECT_EQ(WordsOf(&start, sizeof start), kNoEnd) << "head " << c.head;
        EXPECT_EQ(WordsOf(&end, sizeof end), c.end) << "head " << c.head;
    }
}

TEST_F(PaintTest, WordArtHasOnlyTheNullPenAndAHollowBrush) {
    DrawObject object = Shape();
    object.hasWordArt = 1;
    // Gives the shape a line colour and width that would show in an ordinary pen. The expected pen
    // is nevertheless {5, 0, 0, 0}, with no line-end calls after it, and the brush is the hollow
    // one although the shape's fill is solid.
    object.lineSet = kLineColorGiven | kLineWidthGiven;
    object.lineColor = 0xFF;
    object.lineWidth = 20;
    DRAWUTIL_SetPensBrushsAndMode(&object, 0, kDrawModeNormal, proc);
    EXPECT_EQ(Take(), (Calls{S(0x101, {5, 0, 0, 0}), S(0x107, {1}), S(0x102, {1, 0, 0}), R(0x103, {1}),
                             S(0x105, {13})}));
}

// --- brushes -----------------------------------------------------------------------------------

// The pattern bitmap as the host receives it: the header words, then rows of 0 and the
// inverted pattern byte.
Words Bitmap(std::initializer_list<uint8_t> rows) {
    // Six header words, sixteen bytes of rows and a closing zero word make eleven words, the 44
    // bytes that OnPattern expects.
    Words w = {1, 8, 8, 2, 1, 1};
    // Room for exactly eight rows of two bytes. A caller must pass eight: more would write past
    // the end and fewer would leave bytes unset.
    uint8_t bytes[16];
    size_t i = 0;
    for (uint8_t row : rows) {
        bytes[i++] = 0;
        // The table rows name the pattern as it is drawn, while the bitmap holds the inverse: 0xAA
        // is stored as 0x55, and an empty pattern of zeros as 0xFF.
        bytes[i++] = static_cast<uint8_t>(row ^ 0xFF);
    }
    // Packed by the same function that records the real payload, so the byte order and the signs
    // of the words agree on both sides.
    const Words packed = WordsOf(bytes, sizeof bytes);
    w.insert(w.end(), packed.begin(), packed.end());
    w.push_back(0);
    return w;
}

TEST_F(PaintTest, BrushesFollowTheFill) {
    // expected lists the calls in the order they must come, from the 0x107 setting to the 0x102
    // brush record, whose words are the style, the colour and a handle. hasFill is what
    // BRUSH_Create must leave in the object: 0 for a hollow fill and 1 for the others, even where
    // the fill type is unknown.
    const struct {
        const char *what;
        std::function<void(DrawObject &, FilterProc *)> setup;
        uint32_t shadeMode;
        Calls expected;
        int hasFill;
    } cases[] = {
        {"default fill", [](DrawObject &, FilterProc *) {}, 0,
         {S(0x107, {2}), S(0x102, {0, 0xFFFFFF, 0})}, 1},
        {"explicit fill colour",
         [](DrawObject &o, FilterProc *) { o.fillColor = 0x00336699; }, 0,
         {S(0x107, {2}), S(0x102, {0, 0x336699, 0})}, 1},
        {"hollow", [](DrawObject &o, FilterProc *) { o.fillKind = kFillHollow; }, 0,
         {S(0x107, {1}), S(0x102, {1, 0, 0})}, 0},
        {"fill type beyond the table", [](DrawObject &o, FilterProc *) { o.fillKind = kFillNone; }, 0,
         {S(0x107, {2}), S(0x102, {0, 0xFFFFFF, 0})}, 1},
        {"pattern 50%",
         [](DrawObject &o, FilterProc *) {
             // The colours go out first, the fill colour in 0x106 and the back colour in 0x108,
             // then the bitmap is created, and the brush record ends with its handle, 1. The back
             // colour is a scheme index, so entry 2 shows as 0x110002.
             o.fillKind = kFillPattern;
             o.fillBlip = 7;
             o.fillColor = 0x0000FF;
             o.fillBackColor = 0x08000002;
         },
         0,
         {S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0x110002}),
          Pattern(Bitmap({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}), 1), S(0x102, {3, 0xFF, 1})},
         1},
        {"pattern beyond the table draws the empty pattern",
         [](DrawObject &o, FilterProc *) {
             o.fillKind = kFillPattern;
             o.fillBlip = 54;
         },
         0,
         {S(0x107, {2}), S(0x106, {0xFFFFFF}), S(0x108, {0xFFFFFF}), Pattern(Bitmap({0, 0, 0, 0, 0, 0, 0, 0}), 1),
          S(0x102, {3, 0xFFFFFF, 1})},
         1},
        {"pattern with a back colour lightened from the fill",
         [](DrawObject &o, FilterProc *) {
             o.fillKind = kFillPattern;
             o.fillBlip = 3;
             o.fillColor = 0x0000FF;
             // The back colour is derived and not direct: the fill 0x0000FF lightened by 0x80
             // gives 0x7F7FFF. fillBackIsSystemColor marks the value to be read this way.
             o.fillBackColor = 0x10800200;
             o.fillBackIsSystemColor = 1;
         },
         0,
         {S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0x7F7FFF}),
          Pattern(Bitmap({0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00, 0x88}), 1), S(0x102, {3, 0xFF, 1})},
         1},
        {"semi-transparent, drawing pass",
         [](DrawObject &o, FilterProc *) {
             // A semi-transparent fill is drawn with the 50% pattern in two passes. This pass has
             // the fill colour over a back colour of 0. The pattern is created before the colours
             // are set, the reverse of an ordinary pattern fill, and 0x107 carries 1 instead of 2.
             o.fillKind = kFillSemiTransparent;
             o.fillColor = 0x123456;
         },
         0,
         {S(0x107, {1}), Pattern(Bitmap({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}), 1), S(0x108, {0}),
          S(0x106, {0x123456}), S(0x102, {3, 0x123456, 1})},
         1},
        {"semi-transparent, masking pass",
         [](DrawObject &o, FilterProc *) {
             o.fillKind = kFillSemiTransparent;
             o.fillColor = 0x123456;
             // The masking pass uses the same bitmap with 0 in front and white behind, so the fill
             // colour 0x123456 does not appear in any call.
             o.semiTransparentPass = 1;
         },
         0,
         {S(0x107, {1}), Pattern(Bitmap({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}), 1),
          S(0x108, {0xFFFFFF}), S(0x106, {0}), S(0x102, {3, 0, 1})},
         1},
        {"shade mode 2 on white", [](DrawObject &, FilterProc *) {}, 2,
         {S(0x107, {2}), S(0x102, {0, 0x969696, 0})}, 1},
        {"shade mode 1", [](DrawObject &o, FilterProc *) { o.fillColor = 0x808080; }, 1,
         {S(0x107, {2}), S(0x102, {0, 0xB4B4B4, 0})}, 1},
        {"the curved arrows' back band: seven tenths of the fill",
         [](DrawObject &o, FilterProc *) { o.fillColor = 0x0080A2F7; }, kShadeBackBand,
         {S(0x107, {2}), S(0x102, {0, 0x5971AD, 0})}, 1},
        {"shade mode on a hollow fill", [](DrawObject &o, FilterProc *) { o.fillKind = kFillHollow; }, 4,
         {S(0x107, {1}), S(0x102, {1, 0, 0})}, 0},
        {"shade mode on a pattern draws solid",
         [](DrawObject &o, FilterProc *) {
             // A shade mode overrides the pattern: no bitmap is created, and the brush is solid in
             // the shaded colour. For white, mode 4 gives 0xCD in each component, where mode 2
             // gives 0x96 in the row further up.
             o.fillKind = kFillPattern;
             o.fillColor = 0xFFFFFF;
         },
         4, {S(0x107, {2}), S(0x102, {0, 0xCDCDCD, 0})}, 1},
        {"fill with the slide background",
         [](DrawObject &o, FilterProc *p) {
             // The colour comes from the effective background and not from the object's own white
             // fill. The background holds scheme index 0, so the brush shows 0x110000.
             o.fillKind = kFillSlideBackground;
             p->state.render.effectiveBackground = Shape();
             p->state.render.effectiveBackground.fillColor = 0x08000000;
         },
         0, {S(0x107, {1}), S(0x102, {0, 0x110000, 0})}, 1},
        {"slide background that fills with the background",
         [](DrawObject &o, FilterProc *p) {
             o.fillKind = kFillSlideBackground;
             p->state.render.effectiveBackground = Shape();
             // A background that itself refers to the background could lead round in a circle. The
             // expected result is a single brush of colour 0, which ends it.
             p->state.render.effectiveBackground.fillKind = kFillSlideBackground;
         },
         0, {S(0x107, {1}), S(0x102, {0, 0, 0})}, 1},
    };
    for (const auto &c : cases) {
        DrawObject object = Shape();
        // Two rows set a background; clearing it before setup keeps it from reaching the rows
        // after them.
        proc->state.render.effectiveBackground = DrawObject{};
        c.setup(object, proc);
        // Starts the handles afresh, so a pattern row expects handle 1 wherever it stands in the
        // table.
        rec.nextHandle = 1;
        BRUSH_Create(&object, c.shadeMode, kDrawModeNormal, proc);
        EXPECT_EQ(Take(), c.expected) << c.what;
        EXPECT_EQ(object.hasFill, c.hasFill) << c.what;
    }
}

// Textures and picture fills hand their picture over inside a texture tag, with the tiling.
TEST_F(PaintTest, TexturesAndPictureFillsTileAndHandOverTheirPicture) {
    const struct {
        const char *what;
        std::function<void(DrawObject &)> setup;
        Words tiling;
    } cases[] = {
        {"named texture: stretched even with a fill rectangle",
         [](DrawObject &o) {
             o.fillKind = kFillTexture;
             o.fillNameIsTexture = 1;
             // One tile unit is 1588 EMUs, about 1/576 inch, so this rectangle would tile as 40 by
             // 20. The expected mode 3 with zero sizes shows that a named texture ignores it.
             o.fillRect = Rect{0, 0, 1588 * 40, 1588 * 20};
             o.propsSet |= kFillRectGiven;
         },
         {3, 0, 0, 0, 0}},
        {"picture texture tiled at the fill rectangle",
         [](DrawObject &o) {
             o.fillKind = kFillTexture;
             // 1587 EMUs more than 40 units is still 40: the division drops the remainder.
             o.fillRect = Rect{0, 0, 1588 * 40 + 1587, 1588 * 20};
             o.propsSet |= kFillRectGiven;
         },
         {0, 40, 20, 0, 0}},
        {"fill rectangle under one tile unit: the anchor's size",
         [](DrawObject &o) {
             o.fillKind = kFillTexture;
             // Each direction falls back on its own. 1000 / 1588 is 0, so the width is taken from
             // the anchor, 100, while the height keeps its 3 units.
             o.fillRect = Rect{0, 0, 1000, 1588 * 3};
             o.propsSet |= kFillRectGiven;
         },
         {0, 100, 3, 0, 0}},
        {"texture without a fill rectangle", [](DrawObject &o) { o.fillKind = kFillTexture; }, {3, 0, 0, 0, 0}},
        {"texture of a background shape",
         [](DrawObject &o) {
             o.fillKind = kFillTexture;
             o.spFlags |= kSpBackground;
             o.propsSet |= kFillRectGiven;
             o.fillRect = Rect{0, 0, 1588 * 40, 1588 * 20};
         },
         {3, 0, 0, 0, 0}},
        {"picture fill on a 100 x 50 shape", [](DrawObject &o) { o.fillKind = kFillPicture; }, {0, 100, 50, 0, 0}},
    };
    // Follows the filter's own picture counter across the rows. The same number must appear in the
    // tag that opens, the tag that closes and the handle of the brush record, because it ties the
    // brush to its picture.
    uint32_t objectId = 0;
    for (const auto &c : cases) {
        DrawObject object = Shape();
        object.fillBlip = 3; // beyond the (empty) picture store: no picture data
        c.setup(object);
        // Take empties the lines but not the pictures, so they are cleared here for the count of
        // one below.
        rec.pictures.clear();
        BRUSH_Create(&object, 0, kDrawModeNormal, proc);
        ++objectId;
        const auto id = static_cast<int32_t>(objectId);
        EXPECT_EQ(Take(), (Calls{S(0x107, {2}), TagOpen(DZ_TAG_TEXTURE, id), S(0x10F, c.tiling), kPicture,
                                 TagClose(DZ_TAG_TEXTURE, id), S(0x102, {8, 0, objectId})}))
            << c.what;
        ASSERT_EQ(rec.pictures.size(), 1u) << c.what;
        const PictureObject &p = rec.pictures[0];
        EXPECT_EQ(p.size, 160u);
        EXPECT_EQ(p.flags, kPictureOfBrush) << c.what;
        // With nothing in the picture store the record is still sent, and says so in three fields:
        // no data, a handle of 0xFFFFFFFF and an index of -1.
        EXPECT_EQ(p.hasData, 0u) << c.what;
        EXPECT_EQ(p.dataHandle, 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(p.dataIndex, -1) << c.what;
        EXPECT_EQ(p.version, 8u);
        // A texture is sized by the host; a picture fill carries the shape's size.
        EXPECT_EQ(p.fullWidth, object.fillKind == kFillPicture ? 100 : 0) << c.what;
    }
    // The counter went up by one for each row and no more, so a texture uses up a single number.
    EXPECT_EQ(proc->state.save.pictureObjectCounter, objectId);
}

// --- gradients ---------------------------------------------------------------------------------

TEST_F(PaintTest, GradientDescriptors) {
    // WordsOf gives signed words, so the flag goes through int32_t first. If its top bit is set,
    // the unsigned value would not equal the word that was read.
    constexpr int64_t kSwap = static_cast<int32_t>(kGradientSwapColours);
    // Angles are 16.16 fixed point, with whole degrees in the high half. The shift is done on the
    // unsigned value, since shifting a negative number left is undefined before C++20.
    const auto degrees = [](int32_t d) { return static_cast<int32_t>(static_cast<uint32_t>(d) << 16); };
    // The fourth word is 270 plus the angle, within a full turn: -90 gives 180 and 135 gives 405 -
    // 360 = 45. -45 and -135 change places first, so -45 gives 270 - 135 = 135. 0xFFA68000 is
    // -89.5, but its high half is -90, hence 180. For a centre gradient, left and right together
    // set the second word, and top and bottom the third; one side alone sets neither.
    const struct {
        const char *what;
        uint32_t kind;
        bool angleGiven;
        int32_t angle;
        int32_t focus;
        uint32_t fillTo;
        Words expected;
    } cases[] = {
        {"no angle, no focus", 1, false, 0, 0, 0, {kSwap, 0, 0, 270, 0}},
        {"-90 degrees", 1, true, degrees(-90), 0, 0, {kSwap, 0, 0, 180, 0}},
        {"-45 degrees becomes -135", 1, true, degrees(-45), 0, 0, {kSwap, 0, 0, 135, 0}},
        {"-135 degrees becomes -45", 1, true, degrees(-135), 0, 0, {kSwap, 0, 0, 225, 0}},
        {"0 degrees", 1, true, 0, 0, 0, {kSwap, 0, 0, 270, 0}},
        {"135 degrees", 1, true, degrees(135), 30, 0, {0, 0, 0, 45, 0}},
        {"fractional -90 degrees keeps its whole degrees", 1, true, static_cast<int32_t>(0xFFA68000), 0, 0,
         {kSwap, 0, 0, 180, 0}},
        {"focus 50 at -90", 1, true, degrees(-90), 50, 0, {kSwap, 50, 50, 180, 0}},
        {"focus 50 at 0", 1, true, 0, 50, 0, {0, 50, 50, 270, 0}},
        {"focus -50 at -45", 1, true, degrees(-45), -50, 0, {0, 50, 50, 135, 0}},
        {"focus -50 at 0", 7, true, 0, -50, 0, {kSwap, 50, 50, 270, 0}},
        {"focus 100", 1, false, 0, 100, 0, {0, 0, 0, 270, 0}},
        {"an angle left in the record but not given", 1, false, degrees(-90), 50, 0, {0, 50, 50, 270, 0}},
        {"from the shape: the fill colour on the outline", 2, false, 0, 0, 0, {2 | kSwap, 50, 50, 270, 0}},
        {"from the shape, focus 100: the fill colour in the middle", 2, false, 0, 100, 0, {2, 50, 50, 270, 0}},
        {"centre, all four sides", 4, false, 0, 100,
         kFillToLeftGiven | kFillToTopGiven | kFillToRightGiven | kFillToBottomGiven,
         {2 | kSwap, 100, 100, 270, 0}},
        {"centre, top and bottom", 4, false, 0, 0, kFillToTopGiven | kFillToBottomGiven,
         {2 | kSwap, 0, 100, 270, 0}},
        {"centre, left and right", 4, false, 0, 0, kFillToLeftGiven | kFillToRightGiven,
         {2 | kSwap, 100, 0, 270, 0}},
        {"centre, one side", 4, false, 0, 0, kFillToLeftGiven, {2 | kSwap, 0, 0, 270, 0}},
        {"centre, focus -50", 4, false, 0, -50, kFillToLeftGiven | kFillToTopGiven | kFillToRightGiven | kFillToBottomGiven,
         {2 | kSwap, 50, 50, 270, 0}},
    };
    for (const auto &c : cases) {
        DrawObject object = Shape();
        object.fillKind = kFillGradient;
        object.gradientKind = c.kind;
        object.fillAngle = c.angle;
        object.fillFocus = c.focus;
        // The angle bit is added only when the row says so. One row leaves -90 in the record
        // without it and must get 270, as if the angle were 0.
        object.fillSet = c.fillTo | (c.angleGiven ? kFillAngleGiven : 0);
        const DzGradient g = BRUSHUTIL_CalculateGradient(&object, proc);
        EXPECT_EQ(WordsOf(&g, sizeof g), c.expected) << c.what;
    }
}

TEST_F(PaintTest, GradientBrushColours) {
    // first and second are the colours expected in 0x106 and 0x108. The rows go from the shape's
    // own colours to presets, and then to what happens when both are present.
    const struct {
        const char *what;
        std::function<void(DrawObject &)> setup;
        uint32_t first, second;
    } cases[] = {
        {"two colours",
         [](DrawObject &o) {
             o.fillColor = 0x0000FF;
             o.fillBackColor = 0x08000003;
         },
         0x0000FF, 0x110003},
        {"back colour lightened from the fill",
         [](DrawObject &o) {
             o.fillColor = 0x0000FF;
             o.fillBackColor = 0x10800200;
             o.fillBackIsSystemColor = 1;
         },
         0x0000FF, 0x7F7FFF},
        {"preset 156",
         [](DrawObject &o) {
             // A preset's number travels in fillBlip, the field that holds a picture or pattern
             // index for other fills; the bit in fillExtra says that it is a preset.
             o.fillBlip = 156;
             o.fillExtra |= kFillShadePresetGiven;
         },
         0xFEFEFE, 0x7F7F7F},
        {"preset 136",
         [](DrawObject &o) {
             o.fillBlip = 136;
             o.fillExtra |= kFillShadePresetGiven;
         },
         0x820000, 0x0014FF},
        {"preset 139 under colours of the shape's own keeps them",
         [](DrawObject &o) {
             o.fillColor = 0x00FF9E5E;
             o.fillBackColor = 0x00FAEBFF;
             // Both given bits are set, so neither preset colour is used. The next row sets the
             // bit for the fill colour alone and gets a mixture: its own first colour, 0x123456,
             // and the preset's second, 0xF986FF.
             o.fillSet |= kFillColorGiven | kFillBackColorGiven;
             o.fillBlip = 139;
             o.fillExtra |= kFillShadePresetGiven;
         },
         0xFF9E5E, 0xFAEBFF},
        {"preset 139 with only the fill colour given takes the preset's back colour",
         [](DrawObject &o) {
             o.fillColor = 0x00123456;
             o.fillSet |= kFillColorGiven;
             o.fillBlip = 139;
             o.fillExtra |= kFillShadePresetGiven;
         },
         0x123456, 0xF986FF},
        {"unknown preset 160 keeps the colours",
         [](DrawObject &o) {
             o.fillColor = 0x123456;
             o.fillBackColor = 0x654321;
             // No preset has this number, so the shape's colours stay even though their given bits
             // are not set.
             o.fillBlip = 160;
             o.fillExtra |= kFillShadePresetGiven;
         },
         0x123456, 0x654321},
    };
    for (const auto &c : cases) {
        DrawObject object = Shape();
        object.fillKind = kFillGradient;
        object.gradientKind = 1;
        c.setup(object);
        // Any number but 1 would do: it shows that the handle returned by the host reaches the
        // brush record, and not a constant.
        rec.nextHandle = 7;
        BRUSH_Create(&object, 0, kDrawModeNormal, proc);
        // Both colours must go out before the gradient is created, and the brush record repeats
        // the first colour beside the handle. The descriptor is the same for each row, since the
        // presets change the colours and not the direction.
        EXPECT_EQ(Take(), (Calls{S(0x107, {2}), S(0x106, {c.first}), S(0x108, {c.second}),
                                 Gradient({static_cast<int32_t>(kGradientSwapColours), 0, 0, 270, 0}, 7),
                                 S(0x102, {6, c.first, 7})}))
            << c.what;
    }
}

// --- selection ---------------------------------------------------------------------------------

TEST_F(PaintTest, SelectionEmitsPenLineEndsBrushAndMode) {
    // The mode must come last and unchanged in 0x105, after the pen, the line ends and the brush;
    // the calls before it are the same for the three modes.
    for (uint32_t mode : {kDrawModeNormal, kDrawModeMask, kDrawModeMerge}) {
        DrawObject object = Shape();
        object.fillColor = 0x00FF8000;
        object.lineColor = 0x000080FF;
        object.lineSet |= kLineColorGiven;
        DRAWUTIL_SetPensBrushsAndMode(&object, 0, mode, proc);
        EXPECT_EQ(Take(), (Calls{S(0x101, {0x200, 1, 1, 0x0080FF}), S(0x114, kNoEnd), S(0x115, kNoEnd),
                                 S(0x107, {2}), S(0x102, {0, 0xFF8000, 0}), R(0x103, {1}),
                                 S(0x105, {mode})}))
            << "mode " << mode;
    }
}

// --- from the shape properties ------------------------------------------------------------------

// Shapes whose property tables the fixture builder writes, read by the property reader and
// selected: the pen and brush carry the document's own colours and kinds.
struct PaintFromProperties : shapetest::ShapeTest {
    Recorder rec;
    // The base class goes first because Install writes into the proc that it sets up.
    void SetUp() override {
        ShapeTest::SetUp();
        Install(&rec, proc);
    }
    // Builds a new shape, reads the serialized property table into it and returns the calls of one
    // selection. The anchor of 400 by 200 is where the picture fill's tiling comes from. It does
    // not reset the picture counter, so a test that expects tag 1 does that itself.
    Calls Select(const dzfx::paint::Props &props) {
        NewShape();
        object.shapeType = 1;
        object.anchor = Rect{0, 0, 400, 200};
        ReadProperties(dzfx::Opt(props).Serialize());
        // Anything recorded while the properties were read is dropped, so the result holds the
        // selection alone.
        rec.calls.clear();
        rec.nextHandle = 1;
        DRAWUTIL_SetPensBrushsAndMode(&object, 0, kDrawModeNormal, proc);
        return rec.calls;
    }
};

// The calls of a selection from the pen up to the brush record, without the two line ends.
Calls PenAndFill(Calls calls) {
    Calls out;
    for (const std::string &c : calls) {
        // 276 and 277 are 0x114 and 0x115, the line ends. The comma belongs to the search text, so
        // that a longer number starting with the same digits is not taken for one of them.
        if (c.find("\"code\":276,") != std::string::npos || c.find("\"code\":277,") != std::string::npos) continue;
        // 259 is 0x103, the first call after the brush. Stopping here also leaves out the draw
        // mode that follows it.
        if (c.find("\"code\":259,") != std::string::npos) break;
        out.push_back(c);
    }
    return out;
}

TEST_F(PaintFromProperties, PenAndBrushShowTheDocumentsColoursAndKinds) {
    using namespace dzfx::paint;
    const auto swap = static_cast<int32_t>(kGradientSwapColours);
    // The values pass through the property reader first, so a row checks the reader and the paint
    // code together. Line widths are in EMUs: 12700 gives 8 and 25400 gives 16. "Granite" is a
    // texture name, so a pattern fill that carries it must come out as a stretched texture and not
    // as a bitmap.
    const struct {
        const char *what;
        Props props;
        Calls expected;
    } cases[] = {
        {"explicit fill and line colours", Join({SolidFill(0x00336699), Line(0x00102030, 12700)}),
         {S(0x101, {0x200, 8, 8, 0x102030}), S(0x107, {2}), S(0x102, {0, 0x336699, 0})}},
        {"scheme fill and line colours", Join({SolidFill(0x08000004), Line(0x08000001, 25400)}),
         {S(0x101, {0x200, 16, 16, 0x110001}), S(0x107, {2}), S(0x102, {0, 0x110004, 0})}},
        {"dashed line, no fill", Join({NoFill(), Line(0x000000FF, 12700, 7)}),
         {S(0x101, {0x201, 8, 8, 0xFF}), S(0x107, {1}), S(0x102, {1, 0, 0})}},
        {"no line, semi-transparent fill", Join({SemiTransparentFill(0x00804020), NoLine()}),
         {S(0x101, {5, 1, 1, 0}), S(0x107, {1}), Pattern(Bitmap({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}), 1),
          S(0x108, {0}), S(0x106, {0x804020}), S(0x102, {3, 0x804020, 1})}},
        {"pattern by name", PatternFill("Dark downward diagonal", 0x000000FF, 0x00FFFFFF),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0xFFFFFF}),
          Pattern(Bitmap({0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66, 0xCC}), 1), S(0x102, {3, 0xFF, 1})}},
        {"Granite named on a pattern fill is a texture", PatternFill("Granite", 0x000000FF, 0x00FFFFFF),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), TagOpen(DZ_TAG_TEXTURE, 1), S(0x10F, {3, 0, 0, 0, 0}), kPicture,
          TagClose(DZ_TAG_TEXTURE, 1), S(0x102, {8, 0, 1})}},
        {"picture texture tiles", PictureTexture(1, {0, 0, 1588 * 64, 1588 * 32}),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), TagOpen(DZ_TAG_TEXTURE, 1), S(0x10F, {0, 64, 32, 0, 0}), kPicture,
          TagClose(DZ_TAG_TEXTURE, 1), S(0x102, {8, 0, 1})}},
        {"picture fill", PictureFill(2),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), TagOpen(DZ_TAG_TEXTURE, 1), S(0x10F, {0, 400, 200, 0, 0}), kPicture,
          TagClose(DZ_TAG_TEXTURE, 1), S(0x102, {8, 0, 1})}},
        {"linear gradient at -90 degrees, focus 50", GradientFill(kShade, 0x000000FF, 0x00FF0000, -90, 50),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0xFF0000}),
          Gradient({swap, 50, 50, 180, 0}, 1), S(0x102, {6, 0xFF, 1})}},
        {"centre gradient, focus 100", CentreGradientFill(0x000000FF, 0x00FF0000, 100),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0xFF0000}),
          Gradient({2 | swap, 100, 100, 270, 0}, 1), S(0x102, {6, 0xFF, 1})}},
        {"preset gradient 156", PresetGradient(156),
         {S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), S(0x106, {0xFEFEFE}), S(0x108, {0x7F7F7F}),
          Gradient({swap, 0, 0, 270, 0}, 1), S(0x102, {6, 0xFEFEFE, 1})}},
    };
    for (const auto &c : cases) {
        // The texture and picture rows expect tag 1, which holds only if the counter starts from 0
        // for each row.
        proc->state.save.pictureObjectCounter = 0;
        EXPECT_EQ(PenAndFill(Select(c.props)), c.expected) << c.what;
    }
}

TEST_F(PaintFromProperties, PatternFillFromAPictureOfTheStore) {
    // A pattern fill whose blip index names a picture of the store hands the host that picture
    // as a two-colour pattern, in the fill's foreground and background colours; a pattern name
    // gives the built-in pattern's number instead, and an index beyond the store draws the
    // pattern of that number as before.
    using namespace dzfx::paint;
    for (int i = 0; i < 2; ++i)
        ASSERT_NE((LIST_Append<PicEntry, LIST_ResizePicEntryList>(&proc->state.render.pictures)), nullptr);
    // Blip indexes count from 1, so blip 2 means this second entry. The handle 9 is looked for
    // further down as proof that the right entry was used.
    LIST_Items<PicEntry>(proc->state.render.pictures)[1].dataHandle = 9;
    auto patternOf = [](uint32_t blip, const char *name) {
        // The table comes sorted: the blip index before the fill booleans and the name.
        Props p = PatternFill(name != nullptr ? name : "", 0x000000FF, 0x0000FF00);
        // Relies on PatternFill putting the name last: removing the last property leaves a fill
        // without any name, which is not the same as one with an empty name.
        if (name == nullptr) p.pop_back();
        p.insert(p.begin() + 3, dzfx::Prop::Blip(dzfx::prop::kFillBlip, blip));
        return p;
    };
    const struct {
        const char *what;
        Props props;
        bool picture;
    } cases[] = {
        {"picture 2 of the store", patternOf(2, nullptr), true},
        {"a pattern name wins over the picture", patternOf(2, "50%"), false},
        {"a name that is no pattern keeps the picture", patternOf(2, "Picture"), true},
        {"an index beyond the store", patternOf(7, nullptr), false},
    };
    for (const auto &c : cases) {
        // Select clears the calls but not the pictures, and the rows without a picture check that
        // this list is empty.
        rec.pictures.clear();
        const Calls calls = PenAndFill(Select(c.props));
        const std::string brush = calls.empty() ? "" : calls.back();
        if (!c.picture) {
            // Style 3 with colour 255 is a brush from a created pattern. The text stops before the
            // handle, which is of no interest here.
            EXPECT_NE(brush.find("\"p\":[3,255,"), std::string::npos) << c.what << ": " << brush;
            EXPECT_TRUE(rec.pictures.empty()) << c.what;
            continue;
        }
        // The two colours are sent as for a pattern, but the picture follows inside a texture tag
        // with tiling mode 3, and the brush has style 8 and the picture's number in place of a
        // pattern handle.
        EXPECT_EQ(calls, (Calls{S(0x101, {0x200, 1, 1, 0}), S(0x107, {2}), S(0x106, {0xFF}), S(0x108, {0xFF00}),
                                TagOpen(DZ_TAG_TEXTURE, 1), S(0x10F, {3, 0, 0, 0, 0}), kPicture,
                                TagClose(DZ_TAG_TEXTURE, 1), S(0x102, {8, 0, 1})}))
            << c.what;
        ASSERT_EQ(rec.pictures.size(), 1u) << c.what;
        EXPECT_EQ(rec.pictures[0].flags, static_cast<uint32_t>(DZ_PICTURE_OF_BRUSH | DZ_PICTURE_TWO_COLOUR_PATTERN))
            << c.what;
        EXPECT_EQ(rec.pictures[0].dataHandle, 9u) << c.what;
        // The row just checked used up a number, and the next picture row expects 1 again.
        proc->state.save.pictureObjectCounter = 0;
    }
    // The entries were appended by this test, so it releases the list itself.
    LIST_DestroyPicEntryList(&proc->state.render.pictures, proc);
}

TEST_F(PaintFromProperties, ArrowheadsOfALine) {
    using namespace dzfx::paint;
    // The arguments are the start head, the end head, the width and the length. One width and one
    // length serve both ends, so the lines below differ only where the heads do: kind 1 with 6 for
    // the triangle, and kind 2 with 2 for the open arrow.
    const Calls calls = Select(Join({Line(0, 12700), Arrowheads(1, 5, 2, 0)}));
    // Pen, two line ends, 0x107, brush, 0x103 and the mode make seven. The ASSERT protects the two
    // indexed reads below.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[1], S(0x114, {24, 1, 0x00060006, 0x00030006, 6, 0}));
    EXPECT_EQ(calls[2], S(0x115, {24, 2, 0x00060006, 0x00030006, 2, 0}));
}

} // namespace
