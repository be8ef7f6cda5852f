// The renderer's fuzz harness: the parts of ppt97 render that take a document's bytes as they
// stand. An input whose first byte has the high bit clear is the data of one picture (the
// bytes of a data link): the rest is inflated first when bit 0 is set, as a deflated
// metafile is, recognised (bit 1 says the picture object gave the DIB format), decoded and
// drawn into a small page: of pixels, or (bits 2 and 3, kRenderSurfaceMask) an SVG or a PDF
// page written to a stream that keeps nothing. An input whose first byte has the high bit set
// is a presentation in the fuzz framing, read by the filter and drawn page by page as ppt97
// render draws it, into PNG, SVG or PDF files as bits 0 and 1 (kRenderFormatMask) say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dzfuzz {

constexpr uint8_t kRenderDeflated = 0x01;  // the picture data is deflated
constexpr uint8_t kRenderDibFormat = 0x02; // the picture object says DIB
constexpr uint8_t kRenderDocument = 0x80;  // the rest is a presentation

// The output a picture is drawn into (its first byte, bits 2 and 3) and the format the pages
// of a presentation are written in (its first byte, bits 0 and 1). The fourth value of each
// draws pixels, as the first does.
constexpr uint8_t kRenderSurfaceMask = 0x0C;
constexpr uint8_t kRenderSurfaceSvg = 0x04;
constexpr uint8_t kRenderSurfacePdf = 0x08;
constexpr uint8_t kRenderFormatMask = 0x03;
constexpr uint8_t kRenderFormatSvg = 0x01;
constexpr uint8_t kRenderFormatPdf = 0x02;

struct RenderRunResult {
    bool decoded = false;   // the picture was decoded and drawn
    std::string error;      // why it was not (picture inputs)
    uint32_t pages = 0;     // pages drawn (document inputs)
    std::string fault;      // a broken rule of the host's calling order
};

// Runs one input; pages of a document are written to `directory` (which must exist) as small
// PNG images or SVG files, one name per page, or one PDF file, each run overwriting the last.
RenderRunResult RenderInput(const uint8_t *data, size_t size, const std::string &directory);

} // namespace dzfuzz
