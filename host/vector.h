// The host's one decoder of vector records (routines 38 and 39): the catalogue of record codes
// and their payload sizes, and a listener that receives each record with its payload as the
// typed structure of dozud_iz97.h. The renderer, the nesting checker, the shape checker and the
// tests' drawing log all read vector records through it.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"

// The brackets that records open and close.
enum class VectorBracket : uint8_t { None, Path, PointList, Transform, TextFrame, Text };

// One entry of the catalogue: a code of one routine, its name and its payload size.
struct VectorKind {
    uint16_t routine;  // SO_VECTOR_RECORD or SO_VECTOR_SETTING
    uint32_t code;
    const char *name;  // "pen", "begin path", ...
    uint32_t size;     // bytes of the payload; for variable records the least that is read
    bool variable;     // 782 (24 + 40 n) and 787 (8 n): the size depends on the contents
};

// The catalogue entry of a code, or null when the routine carries no such record.
const VectorKind *VectorKindOf(uint16_t routine, uint32_t code);

// A record as it was passed: routine, code and payload, and its catalogue entry.
struct VectorRecord {
    uint16_t routine = 0;
    uint32_t code = 0;
    uint32_t size = 0;                 // bytes, as passed
    const uint8_t *payload = nullptr;  // null when the filter passed none
    const VectorKind *kind = nullptr;  // null for a code the catalogue does not list

    // Whether the size is the one the catalogue gives (any size for a variable record).
    bool SizeMatches() const { return kind != nullptr && (kind->variable || size == kind->size); }
    // The payload's whole 32-bit words, and one of them (0 past the end).
    uint32_t WordCount() const { return payload != nullptr ? size / 4 : 0; }
    int32_t Word(uint32_t i) const;
};

// Receives decoded vector records. Record comes first for every record; then exactly one of the
// typed calls, or Unknown for a code the catalogue does not list, or Short for a record whose
// payload does not hold its layout (a fixed record shorter than its structure, a transform
// shorter than its header, points without an address). Payloads longer than their structure
// are read up to the structure. Every call does nothing unless overridden.
class VectorListener {
public:
    virtual ~VectorListener() = default;
    virtual void Record(const VectorRecord & /*record*/) {}
    virtual void Unknown(const VectorRecord & /*record*/) {}
    virtual void Short(const VectorRecord & /*record*/) {}

    // Drawing state, routine 39.
    virtual void Pen(const DzPen & /*pen*/) {}
    virtual void Brush(const DzBrush & /*brush*/) {}
    virtual void RasterMode(uint32_t /*mode*/) {}
    virtual void ForegroundColour(uint32_t /*colour*/) {}
    virtual void BackgroundMode(uint32_t /*mode*/) {}
    virtual void BackgroundColour(uint32_t /*colour*/) {}
    virtual void TextureTiling(const DzTextureTiling & /*tiling*/) {}
    // 276 (atStart) and 277.
    virtual void LineEnd(bool /*atStart*/, const DzLineEnd & /*end*/) {}
    virtual void BeginText() {}
    virtual void EndText() {}

    // Drawing records, routine 38.
    virtual void NullPen(const DzPen & /*pen*/) {}
    virtual void SelectionMark(uint32_t /*value*/) {}
    // 768 (counter-clockwise), 799 (clockwise) and 774 (a pie): code tells which.
    virtual void ArcByPoints(uint32_t /*code*/, const DzArcPoints & /*arc*/) {}
    virtual void Ellipse(const DzBox & /*box*/) {}
    virtual void Line(const DzLine & /*line*/) {}
    virtual void BeginPoints(const DzPointListBegin & /*list*/) {}
    // The points of one 787 record, count of them (the whole points its size holds).
    virtual void Points(const DzPoint * /*points*/, uint32_t /*count*/) {}
    virtual void EndPoints() {}
    virtual void Rectangle(const DzBox & /*box*/) {}
    virtual void BeginPath(const DzPathBegin & /*path*/) {}
    virtual void EndPath() {}
    virtual void CloseFigure() {}
    virtual void PaintPath(uint32_t /*how*/) {} // DZ_PAINT_FILL or DZ_PAINT_OUTLINE
    // The header and the items the payload holds (count of them; the header's own count may
    // say otherwise).
    virtual void BeginTransform(const DzTransformHeader & /*header*/,
                                const DzTransformItem * /*items*/, uint32_t /*count*/) {}
    virtual void EndTransform() {}
    virtual void RoundRectangle(const DzRoundRectangle & /*box*/) {}
    virtual void PointText(const DzPointText & /*at*/) {}
    // 788, 789 (counter-clockwise), 800 (clockwise) and 790 (a filled arc): code tells which.
    virtual void ArcByAngles(uint32_t /*code*/, const DzArcAngles & /*arc*/) {}
    virtual void Point(const DzPoint & /*point*/) {}
    virtual void TextFrame(const DzTextFrame & /*frame*/) {}
    virtual void EndTextFrame() {}
    virtual void ArcThreePoints(const DzThreePoints & /*points*/) {}
    virtual void EllipseCentre(const DzThreePoints & /*points*/) {}
    virtual void FivePoints(const DzFivePoints & /*points*/) {}
};

// Decodes one record and hands it to the listener.
void VectorDecode(const VectorRecord &record, VectorListener &listener);
// The same from the arguments of routine 38 or 39.
void VectorDecode(uint16_t routine, uint32_t code, uint32_t size, const void *payload,
                  VectorListener &listener);
