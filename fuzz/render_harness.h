// The renderer's fuzz harness: the parts of ppt97 render that take a document's bytes as they
// stand. An input whose first byte has the high bit clear is the data of one picture (the
// bytes of a data link): the rest is inflated first when bit 0 is set, as a deflated
// metafile is, recognised (bit 1 says the picture object gave the DIB format), decoded and
// drawn into a small page. An input whose first byte has the high bit set is a presentation
// in the fuzz framing, read by the filter and drawn page by page as ppt97 render draws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dzfuzz {

constexpr uint8_t kRenderDeflated = 0x01;  // the picture data is deflated
constexpr uint8_t kRenderDibFormat = 0x02; // the picture object says DIB
constexpr uint8_t kRenderDocument = 0x80;  // the rest is a presentation

struct RenderRunResult {
    bool decoded = false;   // the picture was decoded and drawn
    std::string error;      // why it was not (picture inputs)
    uint32_t pages = 0;     // pages drawn (document inputs)
    std::string fault;      // a broken rule of the host's calling order
};

// Runs one input; pages of a document are written to `directory` (which must exist) as small
// PNG images, one name per page, each run overwriting the last.
RenderRunResult RenderInput(const uint8_t *data, size_t size, const std::string &directory);

} // namespace dzfuzz
