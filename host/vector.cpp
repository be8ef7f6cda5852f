// The catalogue of vector records and the decoder that turns each into a listener call.
#include "host/vector.h"

#include <cstring>
#include <vector>

namespace {

// Turns a raw record, given as routine, code, size and payload, into one typed call on a
// VectorListener. VectorDecode looks the code up in kCatalogue, reports the record, checks that
// the payload is large enough, and passes it to Setting for routine 39 or Drawing otherwise. Those
// two copy the payload into its structure without checking sizes themselves, so they rely on the
// check made before them. Nothing is kept between calls: pairing begin and end records is left to
// the listener.
constexpr uint32_t kWord = sizeof(uint32_t);

// Each size is the least that VectorDecode demands before the payload is read, so it must not be
// smaller than the structure that Setting or Drawing copies for that code. A new row also needs a
// case there, or the listener gets Record and no typed call. The last column marks records whose
// size varies; "points" has a least size of 0 because a list may be empty.
constexpr VectorKind kCatalogue[] = {
    // Drawing state, routine 39.
    {SO_VECTOR_SETTING, DZ_VS_PEN, "pen", sizeof(DzPen), false},
    {SO_VECTOR_SETTING, DZ_VS_BRUSH, "brush", sizeof(DzBrush), false},
    {SO_VECTOR_SETTING, DZ_VS_RASTER_MODE, "raster mode", kWord, false},
    {SO_VECTOR_SETTING, DZ_VS_FOREGROUND_COLOUR, "foreground colour", kWord, false},
    {SO_VECTOR_SETTING, DZ_VS_BACKGROUND_MODE, "background mode", kWord, false},
    {SO_VECTOR_SETTING, DZ_VS_BACKGROUND_COLOUR, "background colour", kWord, false},
    {SO_VECTOR_SETTING, DZ_VS_TEXTURE_TILING, "texture tiling", sizeof(DzTextureTiling), false},
    {SO_VECTOR_SETTING, DZ_VS_LINE_END_START, "line end at the start", sizeof(DzLineEnd), false},
    {SO_VECTOR_SETTING, DZ_VS_LINE_END_END, "line end at the end", sizeof(DzLineEnd), false},
    {SO_VECTOR_SETTING, DZ_VS_BEGIN_TEXT, "begin text", 0, false},
    {SO_VECTOR_SETTING, DZ_VS_END_TEXT, "end text", 0, false},
    // Drawing records, routine 38.
    {SO_VECTOR_RECORD, DZ_VR_NULL_PEN, "null pen", sizeof(DzPen), false},
    {SO_VECTOR_RECORD, DZ_VR_SELECTION_MARK, "selection mark", kWord, false},
    {SO_VECTOR_RECORD, DZ_VR_ARC_POINTS, "arc by points", sizeof(DzArcPoints), false},
    {SO_VECTOR_RECORD, DZ_VR_ELLIPSE, "ellipse", sizeof(DzBox), false},
    {SO_VECTOR_RECORD, DZ_VR_LINE, "line", sizeof(DzLine), false},
    {SO_VECTOR_RECORD, DZ_VR_PIE_POINTS, "pie by points", sizeof(DzArcPoints), false},
    {SO_VECTOR_RECORD, DZ_VR_BEGIN_POINTS, "begin point list", sizeof(DzPointListBegin), false},
    {SO_VECTOR_RECORD, DZ_VR_END_POINTS, "end point list", 0, false},
    {SO_VECTOR_RECORD, DZ_VR_RECTANGLE, "rectangle", sizeof(DzBox), false},
    {SO_VECTOR_RECORD, DZ_VR_BEGIN_PATH, "begin path", sizeof(DzPathBegin), false},
    {SO_VECTOR_RECORD, DZ_VR_END_PATH, "end path", 0, false},
    {SO_VECTOR_RECORD, DZ_VR_CLOSE_FIGURE, "close figure", 0, false},
    {SO_VECTOR_RECORD, DZ_VR_PAINT_PATH, "paint path", kWord, false},
    {SO_VECTOR_RECORD, DZ_VR_BEGIN_TRANSFORM, "begin transform", sizeof(DzTransformHeader), true},
    {SO_VECTOR_RECORD, DZ_VR_END_TRANSFORM, "end transform", 0, false},
    {SO_VECTOR_RECORD, DZ_VR_ROUND_RECTANGLE, "rounded rectangle", sizeof(DzRoundRectangle), false},
    {SO_VECTOR_RECORD, DZ_VR_POINT_TEXT, "point text", sizeof(DzPointText), false},
    {SO_VECTOR_RECORD, DZ_VR_POINTS, "points", 0, true},
    {SO_VECTOR_RECORD, DZ_VR_ARC_ANGLES, "arc", sizeof(DzArcAngles), false},
    {SO_VECTOR_RECORD, DZ_VR_ARC_ANGLES_2, "arc", sizeof(DzArcAngles), false},
    {SO_VECTOR_RECORD, DZ_VR_FILLED_ARC, "filled arc", sizeof(DzArcAngles), false},
    {SO_VECTOR_RECORD, DZ_VR_POINT, "point", sizeof(DzPoint), false},
    {SO_VECTOR_RECORD, DZ_VR_ARC_POINTS_CW, "clockwise arc by points", sizeof(DzArcPoints), false},
    {SO_VECTOR_RECORD, DZ_VR_ARC_ANGLES_CW, "clockwise arc", sizeof(DzArcAngles), false},
    {SO_VECTOR_RECORD, DZ_VR_TEXT_FRAME, "text frame", sizeof(DzTextFrame), false},
    {SO_VECTOR_RECORD, DZ_VR_END_TEXT_FRAME, "end text frame", 0, false},
    {SO_VECTOR_RECORD, DZ_VR_ARC_THREE_POINTS, "arc through three points", sizeof(DzThreePoints), false},
    {SO_VECTOR_RECORD, DZ_VR_ELLIPSE_CENTRE, "ellipse by centre", sizeof(DzThreePoints), false},
    {SO_VECTOR_RECORD, DZ_VR_FIVE_POINTS, "five points", sizeof(DzFivePoints), false},
};

// Copies rather than casts, since the payload may not be aligned for T. The payload must be
// non-null and hold at least sizeof(T) bytes, which VectorDecode has checked through the catalogue
// size. Bytes beyond the structure are ignored: a 20-byte pen is read as its first 16.
template <class T> T As(const VectorRecord &r) {
    T value;
    std::memcpy(&value, r.payload, sizeof value);
    return value;
}

uint32_t AsWord(const VectorRecord &r) { return As<uint32_t>(r); }

// Has a case for each routine 39 row of the catalogue, so the default is reached only if a caller
// supplies a kind that does not belong to the code.
void Setting(const VectorRecord &r, VectorListener &l) {
    switch (r.code) {
    case DZ_VS_PEN: l.Pen(As<DzPen>(r)); break;
    case DZ_VS_BRUSH: l.Brush(As<DzBrush>(r)); break;
    case DZ_VS_RASTER_MODE: l.RasterMode(AsWord(r)); break;
    case DZ_VS_FOREGROUND_COLOUR: l.ForegroundColour(AsWord(r)); break;
    case DZ_VS_BACKGROUND_MODE: l.BackgroundMode(AsWord(r)); break;
    case DZ_VS_BACKGROUND_COLOUR: l.BackgroundColour(AsWord(r)); break;
    case DZ_VS_TEXTURE_TILING: l.TextureTiling(As<DzTextureTiling>(r)); break;
    // Both ends of a line share one structure and one listener call; the flag is all that tells
    // them apart.
    case DZ_VS_LINE_END_START: l.LineEnd(true, As<DzLineEnd>(r)); break;
    case DZ_VS_LINE_END_END: l.LineEnd(false, As<DzLineEnd>(r)); break;
    case DZ_VS_BEGIN_TEXT: l.BeginText(); break;
    case DZ_VS_END_TEXT: l.EndText(); break;
    default: break;
    }
}

// Codes with the same layout share a case and pass r.code on, because the structure alone does not
// say which shape or direction is meant.
void Drawing(const VectorRecord &r, VectorListener &l) {
    switch (r.code) {
    case DZ_VR_NULL_PEN: l.NullPen(As<DzPen>(r)); break;
    case DZ_VR_SELECTION_MARK: l.SelectionMark(AsWord(r)); break;
    case DZ_VR_ARC_POINTS:
    case DZ_VR_PIE_POINTS:
    case DZ_VR_ARC_POINTS_CW: l.ArcByPoints(r.code, As<DzArcPoints>(r)); break;
    case DZ_VR_ELLIPSE: l.Ellipse(As<DzBox>(r)); break;
    case DZ_VR_LINE: l.Line(As<DzLine>(r)); break;
    case DZ_VR_BEGIN_POINTS: l.BeginPoints(As<DzPointListBegin>(r)); break;
    case DZ_VR_POINTS: {
        // Points are copied out: the payload need not be aligned for them.
        const uint32_t n = r.payload != nullptr ? r.size / sizeof(DzPoint) : 0;
        // Division drops a partial point at the end: 20 bytes give 2 points and leave 4 bytes
        // unread.
        std::vector<DzPoint> points(n);
        if (n != 0) std::memcpy(points.data(), r.payload, n * sizeof(DzPoint));
        // An empty list is still reported, with count 0 and a pointer that must not be read. The
        // array dies with this case, so a listener that needs the points later must copy them.
        l.Points(points.data(), n);
        break;
    }
    case DZ_VR_END_POINTS: l.EndPoints(); break;
    case DZ_VR_RECTANGLE: l.Rectangle(As<DzBox>(r)); break;
    case DZ_VR_BEGIN_PATH: l.BeginPath(As<DzPathBegin>(r)); break;
    case DZ_VR_END_PATH: l.EndPath(); break;
    case DZ_VR_CLOSE_FIGURE: l.CloseFigure(); break;
    case DZ_VR_PAINT_PATH: l.PaintPath(AsWord(r)); break;
    case DZ_VR_BEGIN_TRANSFORM: {
        const DzTransformHeader header = As<DzTransformHeader>(r);
        // The unsigned subtraction cannot wrap, because VectorDecode has already required at least
        // the 24 header bytes. The count comes from the size, not from header.count: 104 bytes
        // give (104 - 24) / 40 = 2 items. This keeps the copy inside the payload even when the
        // header claims more.
        const uint32_t n = (r.size - sizeof header) / sizeof(DzTransformItem);
        std::vector<DzTransformItem> items(n);
        if (n != 0) std::memcpy(items.data(), r.payload + sizeof header, n * sizeof(DzTransformItem));
        // As with Points, the items live only until the call returns.
        l.BeginTransform(header, items.data(), n);
        break;
    }
    case DZ_VR_END_TRANSFORM: l.EndTransform(); break;
    case DZ_VR_ROUND_RECTANGLE: l.RoundRectangle(As<DzRoundRectangle>(r)); break;
    case DZ_VR_POINT_TEXT: l.PointText(As<DzPointText>(r)); break;
    case DZ_VR_ARC_ANGLES:
    case DZ_VR_ARC_ANGLES_2:
    case DZ_VR_FILLED_ARC:
    case DZ_VR_ARC_ANGLES_CW: l.ArcByAngles(r.code, As<DzArcAngles>(r)); break;
    case DZ_VR_POINT: l.Point(As<DzPoint>(r)); break;
    case DZ_VR_TEXT_FRAME: l.TextFrame(As<DzTextFrame>(r)); break;
    case DZ_VR_END_TEXT_FRAME: l.EndTextFrame(); break;
    case DZ_VR_ARC_THREE_POINTS: l.ArcThreePoints(As<DzThreePoints>(r)); break;
    case DZ_VR_ELLIPSE_CENTRE: l.EllipseCentre(As<DzThreePoints>(r)); break;
    case DZ_VR_FIVE_POINTS: l.FivePoints(As<DzFivePoints>(r)); break;
    default: break;
    }
}

} // namespace

// The routine is part of the key because codes overlap: 0x101 is the pen on routine 39 and the
// null pen on routine 38. The result points into a static table, so it stays valid and must not be
// freed.
const VectorKind *VectorKindOf(uint16_t routine, uint32_t code) {
    for (const VectorKind &k : kCatalogue)
        if (k.routine == routine && k.code == code) return &k;
    return nullptr;
}

int32_t VectorRecord::Word(uint32_t i) const {
    // WordCount is 0 for a null payload, so this one test covers both a missing payload and an
    // index past the end. With 10 bytes, words 0 and 1 exist and Word(2) gives 0; the last two
    // bytes are not reachable.
    if (i >= WordCount()) return 0;
    int32_t w;
    std::memcpy(&w, payload + 4 * static_cast<size_t>(i), sizeof w);
    return w;
}

// Works on a copy so that the catalogue entry can be filled in for the listener while the caller's
// record stays unchanged.
void VectorDecode(const VectorRecord &given, VectorListener &listener) {
    VectorRecord r = given;
    // A kind the caller has already set is kept without a lookup, and its size is then the one the
    // payload is checked against.
    if (r.kind == nullptr) r.kind = VectorKindOf(r.routine, r.code);
    // Comes before the checks, so a listener that overrides only Record also sees unknown and
    // short records.
    listener.Record(r);
    if (r.kind == nullptr) {
        listener.Unknown(r);
        return;
    }
    // The layout must be there to be read; a record without payload needs none. Points are
    // the one record whose least size is nothing, but they still need an address to be read.
    const bool holds = r.kind->size == 0 ? (r.size == 0 || r.payload != nullptr || r.code != DZ_VR_POINTS)
                                         : r.payload != nullptr && r.size >= r.kind->size;
    // A 12-byte pen stops here, as does a points record of 8 bytes with a null address. A points
    // record of size 0 goes on without an address, and so does an "end path" with a stray size,
    // since nothing of its payload is read.
    if (!holds) {
        listener.Short(r);
        return;
    }
    // A looked-up kind exists only for routines 38 and 39, so the else branch then means routine
    // 38.
    if (r.routine == SO_VECTOR_SETTING) Setting(r, listener);
    else Drawing(r, listener);
}

// Leaves kind null so that the other overload looks it up. The payload is borrowed, not copied,
// and must stay valid until the listener's calls have returned.
void VectorDecode(uint16_t routine, uint32_t code, uint32_t size, const void *payload,
                  VectorListener &listener) {
    VectorRecord r;
    r.routine = routine;
    r.code = code;
    r.size = size;
    r.payload = static_cast<const uint8_t *>(payload);
    VectorDecode(r, listener);
}
