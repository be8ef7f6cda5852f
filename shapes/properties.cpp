// The shape property table: the master-shape reference, the simple properties of the table and
// the complex values after it, read into a shape's record.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "filter/vsd_pp97.h"
#include "paint/paint.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// Reads one property table into a shape record in three passes over the same bytes. The first
// finds the master reference and copies inherited values, so that the second, which applies the
// simple properties, can override them. The second also queues the length and id of each non-empty
// complex value, because the values themselves lie after the whole table. The third walks that
// queue in order, and each value starts where the one before it ended. The queue also carries the
// record's end and its unexplained surplus of bytes, which the vertex reader uses to correct its
// length.
constexpr uint16_t kComplexFlag = 0x8000;
// A 16-bit id followed by a 32-bit value, or by a length when the id has the complex flag.
constexpr uint32_t kEntryBytes = 6;
constexpr uint32_t kComplexListFirstCapacity = 16;

// Adds one complex value. The list keeps the order of the values; once it cannot grow, the
// values after it are not read (their place in the stream is unknown without the ones before).
void ComplexAppend(ComplexList *list, uint32_t length, uint16_t id) {
    // Counted before the exhausted test, so the total covers values that are not queued too; the
    // slack worked out from it would otherwise come out too large.
    list->totalLength += length;
    if (list->exhausted != 0) return;
    if (list->count == list->capacity) {
        // Capacity goes 0, 16, 32, 64 and so on.
        const uint32_t grown = list->capacity == 0 ? kComplexListFirstCapacity : list->capacity * 2;
        // The result is held apart from list->entries: when realloc fails the old block is still
        // valid, the values queued so far can still be read, and the caller still frees it.
        void *block = std::realloc(list->entries, static_cast<size_t>(grown) * sizeof(ComplexEntry));
        if (block == nullptr) {
            list->exhausted = 1;
            return;
        }
        list->entries = static_cast<ComplexEntry *>(block);
        list->capacity = grown;
    }
    list->entries[list->count].length = length;
    list->entries[list->count].id = id;
    ++list->count;
}

// The object list of the current page's master, or null.
ListHeader *CurrentMasterObjects(FilterProc *proc) {
    uint32_t master;
    if (!PARSEUTIL_CurrentMasterIndex(&master, proc)) return nullptr;
    return DRAWUTIL_MasterObjects(master, proc);
}

// Copies the members of a record from the one at offset first up to the one ending at end.
void CopyMembers(DrawObject *to, const DrawObject *from, size_t first, size_t end) {
    // Works on raw bytes, so what is inherited depends on the order in which DrawObject declares
    // its members. Moving a member into or out of a copied range changes the result without any
    // error.
    std::memcpy(reinterpret_cast<uint8_t *>(to) + first, reinterpret_cast<const uint8_t *>(from) + first,
                end - first);
}

// A shape that names a master placeholder takes its fill and line groups, its text anchoring
// and its placeholder type. The fill name becomes a string of the shape's own.
void InheritFromMaster(DrawObject *object, const DrawObject *master) {
    STRING_Destroy(object->fillBlipName);
    CopyMembers(object, master, offsetof(DrawObject, fillBlipName),
                            offsetof(DrawObject, pictureTransparentSet) +
                                sizeof object->pictureTransparentSet);
    object->fillBlipName = STRING_Copy(master->fillBlipName);
    CopyMembers(object, master, offsetof(DrawObject, lineColor),
                            offsetof(DrawObject, lineFlags) + sizeof object->lineFlags);
    object->anchorText = master->anchorText;
    object->placeholderType = master->placeholderType;
    // Whether the text fits its shape: the master placeholder's unless the shape gives its own.
    if ((master->propsSet & kTextBooleansGiven) != 0 || master->textBooleansInherited != 0) {
        object->textBooleans = master->textBooleans;
        object->textBooleansInherited = 1;
    }
}

void ApplySimple(DrawObject *object, uint16_t id, uint32_t value);

// Which properties of another table a shape takes.
enum class Taken { Simple, Shadow };

bool IsShadowProperty(uint16_t id) { return id >= kPropShadowType && id <= kPropShadowBooleans; }

// Applies the simple properties of a table read before, at offset with entries entries (all
// of them, or only the shadow's), and returns to where the stream was. The master-shape
// reference and the shape booleans stay the shape's own; complex values are not taken.
void ApplyTableAgain(DrawObject *object, uint32_t offset, uint32_t entries, Taken taken, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    if (reader == nullptr) return;
    const uint32_t back = IODocumentTell(proc);
    IODocumentSeek(offset, proc);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint16_t id = IOGetWord(reader);
        const uint32_t value = IOGetLong(reader);
        if ((id & kComplexFlag) != 0 || id == kPropMasterShape || id == kPropGroupBooleans) continue;
        if (taken == Taken::Shadow && !IsShadowProperty(id)) continue;
        ApplySimple(object, id, value);
    }
    IODocumentSeek(back, proc);
}

// Pass 1: the master-shape reference. A shape that names a shape of its master takes the
// properties of that shape's table (on its first table only; its own come after them); a
// master placeholder also gives its fill and line groups, text anchoring and placeholder type
// as they stand in its record.
void ReadMasterReference(DrawObject *object, uint32_t entries, bool firstTable, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint16_t id = IOGetWord(reader);
        const uint32_t value = IOGetLong(reader);
        if (id != kPropMasterShape) continue;
        object->hspMaster = value;
        if ((object->ownerId & kMasterIdBit) != 0) continue; // a master's own shape
        const ListHeader *list = CurrentMasterObjects(proc);
        if (list == nullptr || list->count == 0) return;
        const DrawObject *shapes = LIST_Items<DrawObject>(*list);
        const DrawObject *named = nullptr;
        for (uint32_t k = 0; k < list->count; ++k) {
            const DrawObject &candidate = shapes[k];
            if (candidate.spid != value || &candidate == object) continue;
            if (candidate.isPlaceholder != 0) {
                named = &candidate;
                break;
            }
            if (named == nullptr) named = &candidate;
        }
        if (named == nullptr) continue;
        if (firstTable && named->ownTableSet != 0)
            ApplyTableAgain(object, named->ownTableOffset, named->ownTableEntries, Taken::Simple, proc);
        if (named->isPlaceholder != 0) InheritFromMaster(object, named);
        return;
    }
}

// Sets the fill kind from a table indexed by the file's fill type. Type 5, for example, gives
// kFillGradient with gradient kind 4, while type 1 gives kFillPattern and leaves the gradient kind
// alone.
void ApplyFillType(DrawObject *object, uint32_t value) {
    // By fill type: the fill kind, and the gradient kind of the shade types.
    static constexpr uint16_t kKinds[kFillTypeCount] = {kFillSolid,    kFillPattern,  kFillTexture, kFillPicture,
                                            kFillGradient, kFillGradient, kFillGradient, kFillGradient,
                                            kFillSolid,    kFillSlideBackground};
    static constexpr uint32_t kGradients[kFillTypeCount] = {0, 0, 0, 0, 1, 4, 2, 8, 0, 0};
    // Guards both table lookups. An unknown type means no fill, and it also withdraws the "given"
    // bit that a master or an earlier fill colour may have set.
    if (value >= kFillTypeCount) {
        object->fillKind = kFillNone;
        object->fillSet &= ~kFillTypeGiven;
        return;
    }
    object->fillKind = kKinds[value];
    if (kGradients[value] != 0) object->gradientKind = kGradients[value];
    object->fillSet |= kFillTypeGiven;
}

// Pass 2: one simple property.
void ApplySimple(DrawObject *object, uint16_t id, uint32_t value) {
    const auto signedValue = static_cast<int32_t>(value);
    if (id >= kPropAdjust1 && id <= kPropAdjust10) {
        AdjustValue &adjust = object->adjust[id - kPropAdjust1];
        adjust.value = signedValue;
        adjust.isSet = 1;
        return;
    }
    switch (id) {
    case kPropRotation: {
        // Whole degrees in the high half, counter-clockwise in the file; kept as tenths of a
        // degree measured the other way, 0..3590.
        int32_t degrees = static_cast<int16_t>(value >> 16);
        degrees = ((degrees - 1) % 360 + 360) % 360 + 1; // 1..360
        object->rotation = static_cast<int16_t>(3600 - 10 * degrees);
        break;
    }
    case kPropTextLeft:
        object->textInsetLeft = MATH_EMUsToLogicalUnits(signedValue);
        object->textInsetSet |= kTextInsetLeftGiven;
        break;
    case kPropTextTop:
        object->textInsetTop = MATH_EMUsToLogicalUnits(signedValue);
        object->textInsetSet |= kTextInsetTopGiven;
        break;
    case kPropTextRight:
        object->textInsetRight = MATH_EMUsToLogicalUnits(signedValue);
        object->textInsetSet |= kTextInsetRightGiven;
        break;
    case kPropTextBottom:
        object->textInsetBottom = MATH_EMUsToLogicalUnits(signedValue);
        object->textInsetSet |= kTextInsetBottomGiven;
        break;
    case kPropWrapText: object->wrapText = value; break;
    case kPropAnchorText: object->anchorText = value; break;
    case kPropTextFlow:
        if (value != 0) object->propsSet |= kTextFlowGiven;
        break;
    case kPropFontDirection:
        object->textRotation = value == 1 ? 2700 : value == 2 ? 1800 : value == 3 ? 900 : 0;
        break;
    case kPropTextBooleans:
        object->propsSet |= kTextBooleansGiven;
        object->textBooleans = value;
        break;
    case kPropWordArtSize: object->wordArtSize = value >> 16; break;
    case kPropCropTop: object->crop[1] = signedValue; break;
    case kPropCropBottom: object->crop[3] = signedValue; break;
    case kPropCropLeft: object->crop[0] = signedValue; break;
    case kPropCropRight: object->crop[2] = signedValue; break;
    case kPropPictureTransparent:
        object->pictureTransparent = value;
        object->pictureTransparentSet = 1;
        break;
    case kPropGeoLeft:
        object->freeForm.geoWidth = signedValue;
        object->propsSet |= kGeoWidthGiven;
        break;
    case kPropGeoTop:
        object->freeForm.geoHeight = signedValue;
        object->propsSet |= kGeoHeightGiven;
        break;
    case kPropGeoRight:
        // With geoLeft given first, the width is right - left.
        object->freeForm.geoWidth =
            (object->propsSet & kGeoWidthGiven) != 0
                ? MATH_WrapSub(signedValue, object->freeForm.geoWidth)
                : signedValue;
        object->propsSet |= kGeoWidthGiven;
        break;
    case kPropGeoBottom:
        object->freeForm.geoHeight =
            (object->propsSet & kGeoHeightGiven) != 0
                ? MATH_WrapSub(signedValue, object->freeForm.geoHeight)
                : signedValue;
        object->propsSet |= kGeoHeightGiven;
        break;
    case kPropFillType: ApplyFillType(object, value); break;
    case kPropFillColor:
        object->fillColor = value;
        object->fillSet |= kFillColorGiven | kFillTypeGiven;
        break;
    case kPropFillOpacity:
        if ((value & kOpacitySemiTransparent) != 0) object->fillKind = kFillSemiTransparent;
        else if (value == 0) object->fillKind = kFillHollow;
        break;
    case kPropFillBackColor:
        object->fillBackColor = value;
        object->fillSet |= kFillBackColorGiven;
        if ((value & kColourSystemIndex) != 0) object->fillBackIsSystemColor = 1;
        break;
    case kPropFillBlip:
    case kPropFillBlipId:
        object->fillBlip = value & 0xFFFF;
        object->fillBlipIsPicture = id == kPropFillBlipId ? 1 : 0;
        break;
    case kPropFillAngle:
        object->fillAngle = signedValue;
        object->fillSet |= kFillAngleGiven;
        break;
    case kPropFillFocus:
        object->fillFocus = signedValue;
        object->fillSet |= kFillFocusGiven;
        break;
    case kPropFillToLeft: object->fillSet |= kFillToLeftGiven; break;
    case kPropFillToTop: object->fillSet |= kFillToTopGiven; break;
    case kPropFillToRight: object->fillSet |= kFillToRightGiven; break;
    case kPropFillToBottom: object->fillSet |= kFillToBottomGiven; break;
    case kPropFillRectLeft:
        object->fillRect.left = signedValue;
        object->propsSet |= kFillRectGiven;
        break;
    case kPropFillRectTop:
        object->fillRect.top = signedValue;
        object->propsSet |= kFillRectGiven;
        break;
    case kPropFillRectRight:
        object->fillRect.right = signedValue;
        object->propsSet |= kFillRectGiven;
        break;
    case kPropFillRectBottom:
        object->fillRect.bottom = signedValue;
        object->propsSet |= kFillRectGiven;
        break;
    case kPropFillShadePreset:
        if (object->fillKind == kFillGradient) {
            object->fillBlip = value;
            object->fillExtra |= kFillShadePresetGiven;
        }
        break;
    case kPropFillShadeType:
        if ((value & kShadeTypeOneColour) != 0) object->fillExtra &= ~kFillShadePresetGiven;
        break;
    case kPropFillBooleans: {
        const bool wasFilled = (object->fillFlags & kFillBooleanFilled) != 0;
        object->fillFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(object->fillFlags, value));
        if ((object->fillFlags & kFillBooleanFilled) == 0) object->fillKind = kFillHollow;
        // A shape filled again over the unfilled master shape it names has a solid fill.
        else if (!wasFilled && object->fillKind == kFillHollow) object->fillKind = kFillSolid;
        break;
    }
    case kPropLineColor:
        object->lineColor = value;
        object->lineSet |= kLineColorGiven;
        break;
    case kPropLineWidth:
        object->lineWidth = MATH_EMUsToLogicalUnits(signedValue);
        object->lineSet |= kLineWidthGiven;
        break;
    case kPropLineStyle:
        object->lineStyle = value;
        object->lineSet |= kLineStyleGiven;
        break;
    case kPropLineDashing:
        object->lineDashing = value;
        object->lineSet |= kLineDashingGiven;
        break;
    case kPropLineStartArrowhead:
        object->lineStartArrowhead = value;
        object->lineSet |= kLineStartArrowheadGiven;
        object->lineStartArrowWidth = 1;
        object->lineStartArrowLength = 1;
        break;
    case kPropLineEndArrowhead:
        object->lineEndArrowhead = value;
        object->lineSet |= kLineEndArrowheadGiven;
        object->lineEndArrowWidth = 1;
        object->lineEndArrowLength = 1;
        break;
    case kPropLineStartArrowWidth:
        object->lineStartArrowWidth = value;
        object->lineSet |= kLineStartArrowWidthGiven;
        break;
    case kPropLineStartArrowLength:
        object->lineStartArrowLength = value;
        object->lineSet |= kLineStartArrowLengthGiven;
        break;
    case kPropLineEndArrowWidth:
        object->lineEndArrowWidth = value;
        object->lineSet |= kLineEndArrowWidthGiven;
        break;
    case kPropLineEndArrowLength:
        object->lineEndArrowLength = value;
        object->lineSet |= kLineEndArrowLengthGiven;
        break;
    case kPropLineBooleans:
        object->lineFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(object->lineFlags, value));
        break;
    case kPropGroupBooleans:
        if ((value & kGroupBooleanHidden) != 0) object->isHidden = 1;
        break;
    case kPropTableProperties: object->isTable = (value & kTableFlagIsTable) != 0 ? 1 : 0; break;
    case kPropShadowType: object->shadowType = value; break;
    case kPropShadowColor: object->shadowColor = value; break;
    case kPropShadowHighlight: object->shadowHighlight = value; break;
    case kPropShadowOpacity: object->shadowOpacity = signedValue; break;
    case kPropShadowOffsetX: object->shadowOffsetX = MATH_EMUsToLogicalUnits(signedValue); break;
    case kPropShadowOffsetY: object->shadowOffsetY = MATH_EMUsToLogicalUnits(signedValue); break;
    case kPropShadowSecondOffsetX: object->shadowSecondOffsetX = MATH_EMUsToLogicalUnits(signedValue); break;
    case kPropShadowSecondOffsetY: object->shadowSecondOffsetY = MATH_EMUsToLogicalUnits(signedValue); break;
    case kPropShadowScaleXToX: object->shadowScaleX = signedValue; break;
    case kPropShadowScaleYToY: object->shadowScaleY = signedValue; break;
    case kPropShadowOriginX: object->shadowOriginX = signedValue; break;
    case kPropShadowOriginY: object->shadowOriginY = signedValue; break;
    case kPropShadowBooleans:
        object->shadowFlags = static_cast<uint8_t>(PARSEUTIL_SetFlags(object->shadowFlags, value));
        break;
    case kPropPicture: object->picture = value; break;
    default: break; // among them 0x0301, read in pass 1, and the 3-D properties
    }
}

// The four values of an arc's vertex list: 32-bit values for an element size of 8, else 16-bit.
void ReadArcVertices(DrawObject *object, uint32_t valueBytes, FilterProc *proc) {
    if (valueBytes < kArrayHeaderBytes) return;
    BufferedReader *reader = IODocumentReader(proc);
    IOGetWord(reader); // element count
    IOGetWord(reader); // number allocated
    const bool wide = IOGetWord(reader) == 8;
    // Four values need 16 bytes when wide and 8 when narrow; a shorter value is left unread and
    // arcVerticesSet stays as it was.
    if (valueBytes - kArrayHeaderBytes < (wide ? 16u : 8u)) return;
    for (int32_t &v : object->arcVertices) v = wide ? static_cast<int32_t>(IOGetLong(reader)) : IOGetWord(reader);
    object->arcVerticesSet = 1;
}

// The number of row heights a table's row properties hold: the array's element count, but no
// more elements than the value's bytes hold at the size given.
uint32_t ReadTableRowCount(uint32_t valueBytes, FilterProc *proc) {
    if (valueBytes < kArrayHeaderBytes) return 0;
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t count = IOGetWord(reader);
    IOGetWord(reader); // number allocated
    const uint32_t elementSize = IOGetWord(reader);
    if (elementSize == 0) return 0;
    const uint32_t fits = (valueBytes - kArrayHeaderBytes) / elementSize;
    return count < fits ? count : fits;
}

// Replaces a string member by the complex value read as 16-bit characters.
void ReadString(STRING &member, uint32_t valueBytes, FilterProc *proc) {
    STRING_Destroy(member);
    member = STRING_AssignFromWordStream(valueBytes, proc);
}

// Pass 3: one complex value, from the current position to valueEnd. Returns where the value
// ends (the vertex list may end further on).
uint32_t ApplyComplex(DrawObject *object, ComplexList *list, uint32_t index, uint32_t valueEnd,
                      FilterProc *proc) {
    const uint32_t start = IODocumentTell(proc);
    const uint32_t bytes = valueEnd - start;
    switch (list->entries[index].id) {
    case kPropWordArtText:
        ReadString(object->text, bytes, proc);
        object->hasWordArt = 1;
        break;
    case kPropWordArtFont: ReadString(object->wordArtFont, bytes, proc); break;
    case kPropPictureName: ReadString(object->pictureName, bytes, proc); break;
    case kPropTableRowProperties:
    case kPropTableRowPropertiesFlagged: object->tableRows = ReadTableRowCount(bytes, proc); break;
    case kPropVertices:
        if (object->shapeType == kShapeTypeArc) {
            ReadArcVertices(object, bytes, proc);
            break;
        }
        object->shapeType = kShapeTypeOwnFreeForm;
        return PARSER_ESCHER_OPT_C145_C146(&object->freeForm, list, index, proc);
    case kPropGuides: {
        const FreeForm read = AUTOUTIL_CreateFreeFormBasePoints(&object->freeForm, bytes, proc);
        std::free(object->freeForm.guides);
        object->freeForm = read;
        break;
    }
    case kPropFillBlipName:
        if (object->fillKind != kFillPattern && object->fillKind != kFillTexture &&
            object->fillKind != kFillPicture)
            break;
        object->fillExtra |= kFillNameGiven;
        ReadString(object->fillBlipName, bytes, proc);
        if (BRUSHUTIL_FindPattern(object, object->fillBlipName, proc) != kPatternNameCount)
            object->fillBlipIsPicture = 0; // the name gave the pattern's number
        else if (BRUSHUTIL_FindTexture(object, object->fillBlipName) != kTextureNameCount)
            object->fillNameIsTexture = 1;
        break;
    default: break; // skipped by its length
    }
    return valueEnd;
}

} // namespace

// Reads the 32-bit field of a complex entry as a length. A zero length is not queued, so
// neighbours in the queue are neighbours among the values that have bytes in the stream.
uint32_t PARSEUTIL_SaveOptionListLength(DrawObject * /*object*/, ComplexList *complexList, uint16_t id,
                                        FilterProc *proc) {
    const uint32_t length = IOGetLong(IODocumentReader(proc));
    if (length != 0) ComplexAppend(complexList, length, id);
    return length;
}

// Reads the points and, when the next queued value is the segment list, that list too, straight
// from the bytes after the points. The returned position is still the end of the vertex value
// alone; the caller then reaches the segment entry and passes over it by its length.
uint32_t PARSER_ESCHER_OPT_C145_C146(FreeForm *freeForm, ComplexList *complexList, uint32_t index,
                                     FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    const uint32_t start = IODocumentTell(proc);
    // Summed in 64 bits, so a huge length cannot wrap round and slip under the record end.
    uint64_t end = static_cast<uint64_t>(start) + complexList->entries[index].length;
    // Some writers leave the 6-byte array header out of the length; the slack shows it.
    if (complexList->slack >= 1) {
        end += kArrayHeaderBytes;
        // Uses up the surplus, so a later vertex array does not claim the same 6 bytes: a slack of
        // 6 corrects one array, 12 corrects two.
        complexList->slack -= kArrayHeaderBytes;
    }
    if (end > complexList->recordEnd) end = complexList->recordEnd;
    const auto valueEnd = static_cast<uint32_t>(end);
    // Too short for the array header: the points already held are kept.
    if (valueEnd < start || valueEnd - start < kArrayHeaderBytes) return valueEnd;

    uint32_t count = IOGetWord(reader);
    IOGetWord(reader); // number allocated
    const uint16_t elementSize = IOGetWord(reader);
    const bool wide = elementSize == 8;
    const bool narrow = elementSize == 4 || elementSize == 0xFFF0;
    // No more points than the value's bytes hold at the element size given.
    const uint32_t unit = wide ? 8 : narrow ? 4 : elementSize;
    // A value of 46 bytes leaves 40 after the header, enough for 5 points of 8 bytes or 10 of 4.
    // An element size of 0 gives no points instead of a division by zero.
    const uint32_t fits = unit != 0 ? (valueEnd - start - kArrayHeaderBytes) / unit : 0;
    if (count > fits) count = fits;

    // The old array goes and every vertex member is reset before allocating, so a failed calloc
    // leaves an empty list and not a count without points.
    std::free(freeForm->vertices);
    freeForm->vertices = nullptr;
    freeForm->vertexCursor = 0;
    freeForm->vertexCount = 0;
    freeForm->verticesSet = 0;
    if (count != 0) {
        // Zeroed, because points of an unsupported element size are counted but not read; they
        // stay at 0,0 with verticesSet at 0.
        freeForm->vertices = static_cast<VertexPoint *>(std::calloc(count, sizeof(VertexPoint)));
        if (freeForm->vertices == nullptr) return valueEnd;
        freeForm->vertexCount = static_cast<uint16_t>(count);
    }
    if (wide || narrow) {
        for (uint32_t i = 0; i < count; ++i) {
            VertexPoint &p = freeForm->vertices[i];
            p.x = wide ? static_cast<int32_t>(IOGetLong(reader)) : IOGetWord(reader);
            p.y = wide ? static_cast<int32_t>(IOGetLong(reader)) : IOGetWord(reader);
        }
        freeForm->verticesSet = 1;
    }

    // The segment list follows the vertex array at once in the stream, past points of an
    // element size that were not read as well.
    const bool segmentsFollow = index + 1 < complexList->count &&
                                complexList->entries[index + 1].id == kPropSegmentInfo;
    if (!segmentsFollow) return valueEnd;
    // Computed from the start, as unread points have not moved the stream. Three points of 8 bytes
    // put the segments at start + 6 + 24.
    IODocumentSeek(start + kArrayHeaderBytes + count * unit, proc);
    const uint32_t at = IODocumentTell(proc);
    // The first test keeps the subtraction in the second from wrapping.
    if (at >= complexList->recordEnd || complexList->recordEnd - at < kArrayHeaderBytes) return valueEnd;
    const uint16_t fileCount = IOGetWord(reader);
    IOGetWord(reader); // number allocated
    IOGetWord(reader); // element size
    std::free(freeForm->segments);
    freeForm->segments = nullptr;
    freeForm->segmentCursor = 0;
    // A file count of 0x8000 or more turns negative here and is treated like an empty list by the
    // next line.
    freeForm->segmentCount = static_cast<int16_t>(fileCount);
    if (freeForm->segmentCount <= 0) return valueEnd;

    uint32_t segments = fileCount;
    // Limited by the record's end and not by the segment entry's own length; each segment takes 2
    // bytes in the file.
    const uint32_t segmentFits = (complexList->recordEnd - at - kArrayHeaderBytes) / 2;
    if (segments > segmentFits) segments = segmentFits;
    // Stays 0 until the array is filled, so the early returns below do not leave a count without
    // segments.
    freeForm->segmentCount = 0;
    if (segments == 0) return valueEnd;
    freeForm->segments = static_cast<uint32_t *>(std::malloc(static_cast<size_t>(segments) * 4));
    if (freeForm->segments == nullptr) return valueEnd;
    // Each 16-bit segment is widened to 32 bits in memory.
    for (uint32_t i = 0; i < segments; ++i) freeForm->segments[i] = IOGetWord(reader);
    freeForm->segmentCount = static_cast<int16_t>(segments);
    return valueEnd;
}

void PARSER_ESCHER_OPT(const RecordHeader *header, DrawObject *object, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    if (reader == nullptr) return;
    const uint32_t tableStart = IODocumentTell(proc);
    // Nothing is read past the record, nor past the end of the stream.
    RecordCursor record = IOEnterRecord(reader, header);
    IOCursorWithinStream(&record);
    const uint32_t recordEnd = record.end;
    const uint32_t room = recordEnd > tableStart ? static_cast<uint32_t>(recordEnd - tableStart) : 0;
    uint32_t entries = header->instance;
    if (entries > room / kEntryBytes) entries = room / kEntryBytes;

    // Inheritance: the built-in values the record starts with, then the shadow of the
    // document's default table, then the table of the master shape named, then the shape's
    // own table. The rest of the default table describes the shapes a presentation program
    // makes anew: decks draw as their programs show them only without it (its fill colour
    // and fill flags would fill every text placeholder that sets neither).
    ShapesState &shapes = proc->state.shapes;
    const bool documentTable = object == &shapes.documentDefault;
    const bool firstTable = !documentTable && object->defaultsTaken == 0;
    if (documentTable) {
        shapes.defaultTableOffset = tableStart;
        shapes.defaultTableEntries = static_cast<uint16_t>(entries);
        shapes.defaultTableSet = 1;
    } else if (firstTable) {
        object->defaultsTaken = 1;
        object->ownTableOffset = tableStart;
        object->ownTableEntries = static_cast<uint16_t>(entries);
        object->ownTableSet = 1;
        if (shapes.defaultTableSet != 0 && (object->spFlags & kSpBackground) == 0)
            ApplyTableAgain(object, shapes.defaultTableOffset, shapes.defaultTableEntries, Taken::Shadow, proc);
    }
    IODocumentSeek(tableStart, proc);
    ReadMasterReference(object, entries, firstTable, proc);

    IODocumentSeek(tableStart, proc);
    ComplexList list{};
    list.recordEnd = recordEnd;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint16_t id = IOGetWord(reader);
        if ((id & kComplexFlag) != 0) {
            PARSEUTIL_SaveOptionListLength(object, &list, id, proc);
            continue;
        }
        ApplySimple(object, id, IOGetLong(reader));
    }

    list.slack = static_cast<int64_t>(header->length) - static_cast<int64_t>(kEntryBytes) * header->instance -
                 static_cast<int64_t>(list.totalLength);
    for (uint32_t i = 0; i < list.count; ++i) {
        const uint32_t start = IODocumentTell(proc);
        if (start >= list.recordEnd) break;
        uint64_t end = static_cast<uint64_t>(start) + list.entries[i].length;
        if (end > list.recordEnd) end = list.recordEnd;
        const uint32_t valueEnd = ApplyComplex(object, &list, i, static_cast<uint32_t>(end), proc);
        IODocumentSeek(valueEnd, proc);
    }
    std::free(list.entries);
}
