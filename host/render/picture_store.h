// The pictures of a deck's picture store, each as a file of its own kind: what `ppt97 pictures`
// writes. The filter registers every stored picture as a data link when it opens the deck; the
// host reads each link's bytes from the document's own streams, and numbers the pictures by the
// slots of the blip store it finds in the presentation stream, so that an empty slot keeps its
// number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/render/render.h"

// One slot of a deck's blip store as the presentation stream holds it.
struct BlipStoreSlot {
    uint32_t size = 0;   // 0: an empty slot
    uint32_t offset = 0; // of the picture's blip record in the Pictures stream
};

// The slots of the blip store of the last Document container of a presentation stream that
// holds one; empty when there is none. Only records inside the stream's bounds are read.
std::vector<BlipStoreSlot> PictureStoreScan(const std::vector<uint8_t> &document);

// Collects the data links the filter registers and the pictures its shapes and fills show.
class PictureStoreSink : public OutputSink {
public:
    struct Link {
        uint32_t handle = 0;
        std::string stream;          // the stream the data lies in
        bool linkedFile = false;     // a file outside the deck (never opened)
        bool hasRange = false;
        uint32_t offset = 0, length = 0;
        bool deflated = false;
    };
    void Output(const OutputCall &call) override;
    // The links of stored pictures, in the order the filter made them (the store's order).
    std::vector<Link> StoredLinks() const;
    bool Used(uint32_t handle) const { return used_.count(handle) != 0; }

private:
    std::map<uint32_t, std::string> strings_;
    std::vector<Link> links_;
    uint32_t open_ = 0; // index + 1 of the link whose attributes are being given
    std::map<uint32_t, bool> used_;
};

// One picture of the store, ready to write.
struct StorePicture {
    uint32_t number = 0;     // 1-based slot number
    std::string kind;        // jpeg png dib wmf emf pict; "empty" for an empty slot, "unknown"
    std::string extension;   // jpg png bmp wmf emf pict; empty when nothing is written
    std::vector<uint8_t> bytes; // the file's contents
    bool used = false;       // shown by some shape or fill
    uint32_t handle = 0;     // the data handle of its link, which SoPicture names; 0 for an empty slot
    std::string error;       // why a picture that has data gets no file
};

// The store's pictures from the links collected while the deck was read. streams reads the
// deck's own streams; slots are the blip store's slots (PictureStoreScan), empty when unknown,
// in which case the links are numbered in their order.
std::vector<StorePicture> PictureStoreCollect(const PictureStoreSink &sink, PictureStreams *streams,
                                              const std::vector<BlipStoreSlot> &slots);

// The store's pictures of a deck that was read with sink: its blip store found in the
// presentation stream beside the Pictures stream the filter named, the bytes read from the
// deck's own streams through root (which stays the caller's).
std::vector<StorePicture> PictureStoreRead(HostFile *root, const PictureStoreSink &sink);

// A placeable metafile header (22 bytes) for WMF data, from the blip's 32-byte metafile header:
// bounds (four 32-bit values) and size in EMUs (two 32-bit values).
std::vector<uint8_t> PictureStorePlaceableHeader(const uint8_t metafileHeader[32]);
