// Opening the streams of a presentation from the host's compound document, at its root or
// inside the dual-format storage, and closing them again.
#include <cstring>

#include "filter/vsd_pp97.h"
#include "storage/storage.h"

namespace {

constexpr char16_t kEncryptedSummary[] = u"EncryptedSummary";

void ClearSlot(StreamSlot *slot) { std::memset(slot, 0, sizeof *slot); }

// An open request: the parent handle and an 8-bit name from the low bytes of a 16-bit one.
void FillRequest(HostOpenRequest *request, HostFile *parent, const char16_t *name) {
    std::memset(request, 0, sizeof *request);
    request->parent = parent;
    for (size_t i = 0; i + 1 < sizeof request->name && name[i] != 0; ++i)
        request->name[i] = static_cast<char>(name[i] & 0xFF);
}

} // namespace

int32_t OLE2OpenStream(HostFile *storage, const char16_t *name, StreamSlot *slot,
                       int32_t queryCode, int32_t openMode) {
    ClearSlot(slot);
    if (storage->query(storage, queryCode, 0) != 0) {
        // The handle itself is the stream.
        slot->reader = VwBlockToChar(storage);
        return slot->reader != nullptr ? 0 : 1;
    }

    HostOpenRequest request;
    FillRequest(&request, storage, name);
    HostFile *stream = nullptr;
    if (storage->open(&stream, openMode, &request, 1) != 0 || stream == nullptr) return 1;

    slot->reader = VwBlockToChar(stream);
    if (slot->reader == nullptr) {
        // Without a reader the stream is of no use: the open has failed.
        stream->close(stream);
        return 1;
    }
    slot->ownedHandle = 1;

    BufferedReader *reader = slot->reader;
    if (VwCharSeek(reader, 0, DZ_SEEK_END) == 0) slot->length = VwCharTell(reader);
    else slot->length = kUnknownStreamLength;
    reader->streamLength = slot->length;
    VwCharSeek(reader, 0, DZ_SEEK_SET);
    return 0;
}

void OLE2DestroyStream(StreamSlot *slot) {
    if (slot->reader != nullptr) {
        HostFile *file = VwCharToBlock(slot->reader);
        if (slot->ownedHandle != 0 && file != nullptr) file->close(file);
    }
    ClearSlot(slot);
}

int32_t OLE2Open(HostFile *file, StorageState *storage) {
    StorageState &st = *storage;
    for (StreamSlot &slot : st.streams) ClearSlot(&slot);
    if (file == nullptr) return -5;

    HostFile *parent = file;
    HostFile *subStorage = nullptr;
    if (st.fileType == DZ_FILETYPE_DUAL_PP95_97) {
        HostOpenRequest request;
        FillRequest(&request, file, Pp97Init.dualStorage);
        if (file->open(&subStorage, DZ_OPEN_STORAGE, &request, 1) != 0 || subStorage == nullptr)
            return -5;
        parent = subStorage;
    }
    auto closeSubStorage = [&] {
        if (subStorage != nullptr) subStorage->close(subStorage);
    };

    StreamSlot &document = st.streams[kStreamDocument];
    if (OLE2OpenStream(parent, kEncryptedSummary, &document, DZ_QUERY_IS_STREAM, DZ_OPEN_STREAM) == 0) {
        // An encrypted document, or a handle that is itself a stream: nothing else is opened.
        OLE2DestroyStream(&document);
        closeSubStorage();
        return -4;
    }
    if (OLE2OpenStream(parent, Pp97Init.document, &document, DZ_QUERY_IS_STREAM, DZ_OPEN_STREAM) != 0) {
        closeSubStorage();
        return -5;
    }
    if (OLE2OpenStream(parent, Pp97Init.currentUser, &st.streams[kStreamCurrentUser],
                       DZ_QUERY_IS_STREAM, DZ_OPEN_STREAM) != 0) {
        OLE2DestroyStream(&document);
        closeSubStorage();
        return -5;
    }
    if (OLE2OpenStream(parent, Pp97Init.pictures, &st.streams[kStreamPictures],
                       DZ_QUERY_IS_STREAM, DZ_OPEN_STREAM) == 0)
        st.picturesPresent = 1;
    OLE2OpenStream(parent, Pp97Init.summary, &st.streams[kStreamSummary], DZ_QUERY_IS_STREAM,
                   DZ_OPEN_STREAM);
    OLE2OpenStream(parent, Pp97Init.docSummary, &st.streams[kStreamDocSummary],
                   DZ_QUERY_IS_STREAM, DZ_OPEN_STREAM);
    closeSubStorage();
    return 0;
}
