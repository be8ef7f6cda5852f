// Pictures: the picture store read from the drawing group's blip store entries, the data link
// each picture's bytes are registered with, and the picture object and frame records a shape's
// picture is handed to the host with.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "filter/vsd_pp97.h"
#include "render/render.h"
#include "shapes/shapes.h"

namespace {

// The whole size of a picture of which the two crop fractions (16.16) of one axis are cut off
// and the rest fills `visible` master units. Crops that take the whole picture or more would
// leave nothing (or less) to divide by: that axis is then shown uncropped, which the caller
// learns from the false return.
bool FullSize(int32_t visible, int32_t cropA, int32_t cropB, int32_t *full) {
    const FRACTION sum = FRACTION_Sum(FRACTION_Convert16Dot16ToScaleFraction(cropA),
                                      FRACTION_Convert16Dot16ToScaleFraction(cropB));
    const int64_t cropped =
        sum.sign * (static_cast<int64_t>(sum.whole) * 0x10000 + static_cast<int64_t>(sum.fraction));
    *full = visible;
    if (cropped == 0) return true;
    const int64_t rest = 0x10000 - cropped;
    if (rest <= 0) return false;
    // (visible << 16) / rest in 64-bit signed arithmetic, truncating; kept to 32 bits.
    const int64_t scaled = static_cast<int64_t>(visible) * 0x10000;
    *full = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(scaled / rest)));
    return true;
}

int32_t Cropped(int32_t crop, int32_t full) {
    return FRACTION_ScaleBy(FRACTION_Convert16Dot16ToScaleFraction(crop), full);
}

int32_t Extent(int32_t from, int32_t to) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

bool IsKnownKind(uint32_t kind) {
    switch (kind) {
    case kPictureKindWmf:
    case kPictureKindEmf:
    case kPictureKindPict:
    case kPictureKindJpeg:
    case kPictureKindPng:
    case kPictureKindDib: return true;
    default: return false;
    }
}

bool IsMetafile(uint32_t kind) {
    return kind == kPictureKindWmf || kind == kPictureKindEmf || kind == kPictureKindPict;
}

uint32_t NameLength(const char16_t *name) {
    uint32_t n = 0;
    while (name[n] != 0) ++n;
    return n;
}

} // namespace

bool LIST_ResizePicEntryList(ListHeader *list) { return LIST_ResizeOf<PicEntry>(list); }
void LIST_DestroyPicEntryList(ListHeader *list, FilterProc *) { LIST_Release(list); }

void PARSER_ESCHER_BSE(FilterProc *proc) {
    FilterState &st = proc->state;
    PicEntry *entry = LIST_Append<PicEntry, LIST_ResizePicEntryList>(&st.render.pictures);
    if (entry == nullptr) {
        SoReportError(DZ_REPORT_EXHAUSTED, proc);
        return;
    }
    BufferedReader *reader = IODocumentReader(proc);
    for (int i = 0; i < 20; ++i) IOGetByte(reader); // blip types, identifier, tag
    const uint32_t size = IOGetLong(reader);
    IOGetLong(reader); // reference count
    const uint32_t offset = IOGetLong(reader);
    if (size == 0) return; // an empty slot keeps its place in the numbering
    entry->offset = offset;
    entry->size = size;
    if (st.storage.picturesPresent == 0 || st.storage.streams[kStreamPictures].reader == nullptr)
        return;

    const uint32_t number = st.render.pictures.count;
    uint32_t dataOffset = 0, dataLength = 0, compressed = 0, kind = 0;
    EMBED_LocateObject(number, &dataOffset, &dataLength, &compressed, &kind, proc);

    // The stream's name as the filter opened it: inside the dual storage, with its path.
    const char16_t *name =
        st.storage.fileType == DZ_FILETYPE_DUAL_PP95_97 ? Pp97Init.dualPictures : Pp97Init.pictures;
    uint32_t nameHandle = 0;
    SoRegisterString(reinterpret_cast<const uint16_t *>(name), DZ_CHARSET_UNICODE,
                     NameLength(name), &nameHandle, proc);
    ++st.save.pictureObjectCounter;
    uint32_t linkHandle = 0;
    SoLinkCreate(&linkHandle, proc);
    SoAttribute(kAttrLinkSet, kLinkStreamName, static_cast<int32_t>(nameHandle), 0, proc);
    SoAttribute(kAttrLinkSet, kLinkRange, static_cast<int32_t>(dataOffset),
                static_cast<int32_t>(dataLength), proc);
    if (compressed != 0) SoAttribute(kAttrLinkSet, kLinkDeflated, 1, 0, proc);
    SoAttribute(kAttrLinkEnd, 0, 0, 0, proc);

    // The list may have moved while the host was called; the entry is found again by number.
    PicEntry &stored = LIST_Items<PicEntry>(st.render.pictures)[number - 1];
    stored.dataHandle = linkHandle;
    stored.kind = kind;
}

void EMBED_LocateObject(uint32_t entryNumber, uint32_t *dataOffset, uint32_t *dataLength,
                        uint32_t *compressed, uint32_t *kind, FilterProc *proc) {
    *dataOffset = 0;
    *dataLength = 0;
    *compressed = 0;
    *kind = 0;
    const PicEntry *entry = EMBED_PictureEntry(entryNumber, proc);
    StreamSlot *pictures = &proc->state.storage.streams[kStreamPictures];
    if (entry == nullptr || pictures->reader == nullptr) return;
    const uint32_t streamLength = pictures->reader->streamLength;
    // A blip record whose header lies beyond the stream names no data.
    if (entry->offset > streamLength || streamLength - entry->offset < 8) return;

    IOLocalSeek(pictures->reader, entry->offset, DZ_SEEK_SET);
    const RecordHeader h = IOGetNextHeader(pictures);
    *kind = h.instance & ~static_cast<uint32_t>(kBlipSecondIdentifier);
    if (!IsKnownKind(*kind)) return;

    uint32_t skip = (h.instance & kBlipSecondIdentifier) != 0 ? 2 * kBlipIdentifierBytes
                                                              : kBlipIdentifierBytes;
    uint32_t deflated = 0;
    if (IsMetafile(*kind)) {
        skip += kMetafileHeaderBytes;
        const uint64_t at = static_cast<uint64_t>(h.bodyOffset) + skip;
        if (at + 2 > streamLength) return;
        IOLocalSeek(pictures->reader, static_cast<uint32_t>(at), DZ_SEEK_SET);
        deflated = IOGetByte(pictures->reader) == kMetafileDeflated ? 1 : 0;
        skip += 2; // the compression and filter bytes
    } else {
        skip += 1; // the tag byte
    }
    // The data runs from behind the fixed part to the record's end, but never past the end of
    // the stream; a record whose fixed part does not fit the record or the stream has none.
    RecordCursor record = IOEnterRecord(pictures->reader, &h);
    IOCursorWithinStream(&record);
    const uint64_t start = static_cast<uint64_t>(h.bodyOffset) + skip;
    const uint32_t end = record.end;
    if (start > end) return;
    *dataOffset = static_cast<uint32_t>(start);
    *dataLength = end - static_cast<uint32_t>(start);
    *compressed = deflated;
}

const PicEntry *EMBED_PictureEntry(uint32_t number, FilterProc *proc) {
    const ListHeader &list = proc->state.render.pictures;
    if (number == 0 || number > list.count) return nullptr;
    return LIST_Items<PicEntry>(list) + (number - 1);
}

PictureObject EMBED_CreateObject(DrawObject *object, uint32_t kind, FilterProc * /*proc*/) {
    PictureObject record{};
    record.size = sizeof(PictureObject);
    record.hasData = 1;
    record.version = 8;
    if (object->pictureTransparentSet != 0) {
        record.flags |= kPictureTransparentGiven;
        record.transparentColour = object->pictureTransparent;
    }
    int32_t fullWidth = 0, fullHeight = 0;
    if ((object->spFlags & kSpBackground) == 0) {
        // crop holds left, top, right, bottom.
        const int32_t width = Extent(object->anchor.left, object->anchor.right);
        const int32_t height = Extent(object->anchor.top, object->anchor.bottom);
        if (FullSize(width, object->crop[0], object->crop[2], &fullWidth)) {
            record.cropLeft = Cropped(object->crop[0], fullWidth);
            record.cropRight = Cropped(object->crop[2], fullWidth);
        }
        if (FullSize(height, object->crop[1], object->crop[3], &fullHeight)) {
            record.cropTop = Cropped(object->crop[1], fullHeight);
            record.cropBottom = Cropped(object->crop[3], fullHeight);
        }
    }
    if (object->fillKind != kFillTexture) {
        record.fullWidth = fullWidth;
        record.fullHeight = fullHeight;
    }
    record.format = kind == kPictureKindDib ? kPictureFormatDib : 0;
    record.visibleHeight = static_cast<int32_t>(static_cast<uint32_t>(record.fullHeight) -
                                                static_cast<uint32_t>(record.cropTop) -
                                                static_cast<uint32_t>(record.cropBottom));
    record.visibleWidth = static_cast<int32_t>(static_cast<uint32_t>(record.fullWidth) -
                                               static_cast<uint32_t>(record.cropLeft) -
                                               static_cast<uint32_t>(record.cropRight));
    return record;
}

PictureFrameRecord EMBED_CreateFrame(DrawObject * /*object*/, int32_t width, int32_t height,
                                     int32_t left, int32_t top, FilterProc * /*proc*/) {
    PictureFrameRecord frame{};
    frame.kind = 1;
    frame.mode = 2;
    frame.left = left;
    frame.top = top;
    frame.sizeHeader = 24;
    frame.width = width;
    frame.height = height;
    return frame;
}
