// The renderer's fuzz harness: one picture's data into the decoders, or one presentation
// through the filter into the renderer sink.
#include "fuzz/render_harness.h"
#include "host/render/picture_passthrough.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <vector>

#include "dozud_iz97.h"
#include "host/host.h"
#include "host/render/render.h"
#include "tests/support/memory_storage.h"

namespace dzfuzz {

namespace {

// The largest picture the renderer inflates, as ppt97 render allows.
constexpr size_t kMaxInflated = 64u << 20;
// The page a decoded picture is drawn onto.
constexpr int kPagePixels = 64;

// Vector pages are written through to a stream that keeps nothing: what is tried is Cairo's
// translation of the drawing, not the file.
cairo_status_t Discard(void *, const unsigned char *, unsigned int) { return CAIRO_STATUS_SUCCESS; }

cairo_surface_t *PictureSurface(uint8_t flags) {
    switch (flags & kRenderSurfaceMask) {
    case kRenderSurfaceSvg: return cairo_svg_surface_create_for_stream(Discard, nullptr, kPagePixels, kPagePixels);
    case kRenderSurfacePdf: return cairo_pdf_surface_create_for_stream(Discard, nullptr, kPagePixels, kPagePixels);
    default: return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPagePixels, kPagePixels);
    }
}

RenderFormat DocumentFormat(uint8_t flags) {
    switch (flags & kRenderFormatMask) {
    case kRenderFormatSvg: return RenderFormat::Svg;
    case kRenderFormatPdf: return RenderFormat::Pdf;
    default: return RenderFormat::Png;
    }
}

RenderRunResult RenderPicture(const uint8_t *data, size_t size) {
    RenderRunResult result;
    const uint8_t flags = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    if ((flags & kRenderDeflated) != 0) {
        std::vector<uint8_t> inflated;
        if (!PictureInflate(bytes, kMaxInflated, &inflated)) {
            result.error = "the compressed picture data is damaged";
            return result;
        }
        bytes.swap(inflated);
    }
    {
        // What a PDF page's thumbnail reads of a PNG the page takes as it is stored.
        PdfImageData pdf;
        cairo_surface_t *shrunk = nullptr;
        if (PicturePngForPdf(bytes, &pdf, 240, &shrunk) && shrunk != nullptr) cairo_surface_destroy(shrunk);
        // And what it reads of one it decodes itself (transparency, interlaced rows).
        PdfImageData decoded;
        shrunk = nullptr;
        if (PicturePngDecodedForPdf(bytes, &decoded, 240, &shrunk) && shrunk != nullptr) cairo_surface_destroy(shrunk);
    }
    DecodedPicture picture;
    PictureDecode(bytes, PictureSniff(bytes, (flags & kRenderDibFormat) != 0), &picture);
    if (!picture.Ok()) {
        result.error = picture.error;
        return result;
    }
    cairo_surface_t *page = PictureSurface(flags);
    cairo_t *cr = cairo_create(page);
    if (picture.image != nullptr) {
        const double w = cairo_image_surface_get_width(picture.image);
        const double h = cairo_image_surface_get_height(picture.image);
        cairo_scale(cr, kPagePixels / (w > 0 ? w : 1), kPagePixels / (h > 0 ? h : 1));
        cairo_set_source_surface(cr, picture.image, 0, 0);
        cairo_paint(cr);
    } else {
        cairo_scale(cr, kPagePixels, kPagePixels);
        picture.drawUnit(cr, nullptr);
    }
    cairo_destroy(cr);
    {
        [[maybe_unused]] RenderLeaksIgnored ignored; // Cairo's finish of a PDF
        cairo_surface_finish(page);
    }
    cairo_surface_destroy(page);
    result.decoded = true;
    return result;
}

RenderRunResult RenderDocument(const uint8_t *data, size_t size, const std::string &directory) {
    RenderRunResult result;
    dzfx::MemoryStorage storage(dzfx::SplitFuzzInput(data + 1, size - 1));
    RenderOptions options;
    options.format = DocumentFormat(data[0]);
    options.dpi = 8; // pages of 80 x 60 pixels: the drawing is what is tried, not the pixels
    options.notes = true; // notes pages draw their slides' recordings
    if (options.format == RenderFormat::Pdf) options.thumbnailWidth = 48; // and their thumbnails
    options.directory = directory;
    options.stem = "fuzz";
    DriveResult r;
    {
        HostFilePictureStreams streams(storage.Root());
        RenderSink sink(options, &streams, [](const std::string &) {});
        DriveOptions drive;
        drive.fileType = DZ_FILETYPE_PP97_98;
        drive.maxSections = 1u << 12;
        drive.maxReadsPerSection = 1u << 20;
        drive.maxCallsPerSection = 1ull << 22;
        FilterLibrary library;
        library.getRtns = &VwGetRtns;
        r = HostDriveDocument(library, storage.Root(), drive, sink);
        sink.Finish();
        result.pages = static_cast<uint32_t>(sink.Pages().size());
    }
    if (r.status == DriveStatus::HostError) result.fault = r.error;
    return result;
}

} // namespace

RenderRunResult RenderInput(const uint8_t *data, size_t size, const std::string &directory) {
    if (size == 0) return {};
    // The document bit is tested first, so a first byte of 0x81 is a presentation and its low bit
    // is ignored.
    if ((data[0] & kRenderDocument) != 0) return RenderDocument(data, size, directory);
    return RenderPicture(data, size);
}

} // namespace dzfuzz
