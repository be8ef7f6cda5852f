// Pictures for the renderer: the bytes of a data link read from the document's streams,
// inflated when the link says so, recognised by their first bytes and decoded: JPEG, PNG and
// DIB with gdk-pixbuf; WMF, EMF and PICT checked by the metafile player, which draws them
// onto the page when they are shown. A picture that cannot be decoded comes back empty with
// the reason.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <mutex>
#include <set>

#include "host/render/metafile/metafile.h"
#include "host/render/render.h"

namespace {

// Raster pictures larger than this are scaled down while they are decoded: a slide drawn at
// 300 dpi is 3000 pixels wide, and a picture of 4096 x 4096 takes 64 MiB.
constexpr int kMaxPixelsPerSide = 4096;
// A raster picture whose header declares more pixels than this is not decoded at all: the
// decoders hold the whole picture before scaling it down, and a few bytes of header can
// declare gigabytes of pixels.
constexpr uint64_t kMaxDeclaredPixels = 64u * 1000u * 1000u;
// Raster data is handed to the decoder in pieces of this size, so that a refused picture
// stops being read at the piece that declared it.
constexpr size_t kRasterPiece = 64u << 10;

cairo_surface_t *SurfaceFromPixbuf(GdkPixbuf *pb) {
    const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    const int n = gdk_pixbuf_get_n_channels(pb), rs = gdk_pixbuf_get_rowstride(pb);
    const bool alpha = gdk_pixbuf_get_has_alpha(pb);
    if (gdk_pixbuf_get_bits_per_sample(pb) != 8 || n < 3) return nullptr;
    // An opaque picture is opaque to Cairo too, which then neither looks for transparency
    // in it nor gives SVG and PDF pages a mask for it.
    cairo_surface_t *s =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    const guchar *src = gdk_pixbuf_read_pixels(pb);
    unsigned char *dst = cairo_image_surface_get_data(s);
    const int ds = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar *p = src + static_cast<size_t>(y) * rs;
        auto *q = reinterpret_cast<uint32_t *>(dst + static_cast<size_t>(y) * ds);
        if (!alpha) {
            for (int x = 0; x < w; ++x, p += n)
                q[x] = 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
            continue;
        }
        for (int x = 0; x < w; ++x, p += n) {
            const uint32_t a = p[3];
            const uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
            q[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// What the decoder's header said, seen from its size-prepared signal.
struct RasterHeader {
    gint width = 0, height = 0;
    bool tooLarge = false;
    int longest = kMaxPixelsPerSide; // the longer side the picture is decoded to at most
};

void SizePrepared(GdkPixbufLoader *loader, gint width, gint height, gpointer data) {
    auto *header = static_cast<RasterHeader *>(data);
    header->width = width;
    header->height = height;
    if (width > 0 && height > 0 &&
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxDeclaredPixels) {
        // A size of 0 makes the decoders stop before they allocate the picture.
        header->tooLarge = true;
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    if (width <= header->longest && height <= header->longest) return;
    const double f = static_cast<double>(header->longest) / (width > height ? width : height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * f)),
                               std::max(1, static_cast<int>(height * f)));
}

void DecodeRaster(const std::vector<uint8_t> &bytes, DecodedPicture *out,
                  int longest = kMaxPixelsPerSide) {
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    RasterHeader header;
    header.longest = std::max(1, std::min(longest, static_cast<int>(kMaxPixelsPerSide)));
    g_signal_connect(loader, "size-prepared", G_CALLBACK(SizePrepared), &header);
    GError *error = nullptr;
    bool ok = true;
    for (size_t at = 0; ok && !header.tooLarge && at < bytes.size(); at += kRasterPiece) {
        const size_t piece = std::min(kRasterPiece, bytes.size() - at);
        ok = gdk_pixbuf_loader_write(loader, bytes.data() + at, piece, &error);
    }
    if (header.tooLarge) {
        if (error != nullptr) g_error_free(error);
        error = nullptr;
        gdk_pixbuf_loader_close(loader, nullptr);
        g_object_unref(loader);
        out->error = "the picture declares " + std::to_string(header.width) + " x " +
                     std::to_string(header.height) + " pixels, more than the " +
                     std::to_string(kMaxDeclaredPixels / 1000000) + " megapixels drawn";
        return;
    }
    if (!gdk_pixbuf_loader_close(loader, ok ? &error : nullptr)) ok = false;
    GdkPixbuf *pb = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pb != nullptr) {
        out->image = SurfaceFromPixbuf(pb);
        if (out->image != nullptr) {
            out->width = gdk_pixbuf_get_width(pb);
            out->height = gdk_pixbuf_get_height(pb);
        } else {
            out->error = "the image has a pixel layout the renderer does not draw";
        }
    } else {
        out->error = error != nullptr ? error->message : "the image cannot be decoded";
    }
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
}

// A metafile or PICT picture: its records are checked and counted now, without drawing,
// and played onto the page each time it is shown. What the picture keeps is its own bytes.
void DecodeMetafile(const std::vector<uint8_t> &bytes, MetafileFormat format, DecodedPicture *out) {
    auto data = std::make_shared<std::vector<uint8_t>>(bytes);
    const MetafileLimits limits;
    MetafileScan scan;
    if (!MetafileCheck(format, data->data(), data->size(), limits, &scan)) {
        out->error = scan.error;
        return;
    }
    out->width = scan.width > 0 ? scan.width : 1;
    out->height = scan.height > 0 ? scan.height : 1;
    out->warning = scan.warning;
    out->cost = data->size();
    // What one showing costs a page: the records and points it plays, within its own bounds.
    out->work = 1 + std::min<uint64_t>(scan.records, limits.records) + std::min(scan.points, limits.points);
    out->vector = data;
    // The picture owns its drawing routine, which notes there what painting left out.
    out->drawUnit = [data, limits, format, out](cairo_t *cr, double *pagePixels) {
        MetafileLimits bounded = limits;
        bounded.pagePixels = pagePixels;
        if (!MetafilePlay(format, data->data(), data->size(), bounded, cr) && out->warning.empty() &&
            (pagePixels == nullptr || *pagePixels > 0))
            out->warning = "painting the picture would cover its area more than " +
                           std::to_string(static_cast<int>(limits.overdraw)) +
                           " times; drawn up to there";
    };
}

} // namespace

DecodedPicture::~DecodedPicture() {
    if (keyedImage != nullptr) cairo_surface_destroy(keyedImage);
    if (image != nullptr) cairo_surface_destroy(image);
}

void PictureDecode(const std::vector<uint8_t> &bytes, PictureKind kind, DecodedPicture *out) {
    PictureDecodeAtMost(bytes, kind, kMaxPixelsPerSide, out);
}

void PictureDecodeAtMost(const std::vector<uint8_t> &bytes, PictureKind kind, uint32_t longestSide,
                         DecodedPicture *out) {
    const int longest = static_cast<int>(std::min<uint32_t>(longestSide, kMaxPixelsPerSide));
    // The picture libraries keep process-wide state they set up on first use (image loaders,
    // the converters' tables, the fonts of metafile text, shared with the text layout): pages
    // rendered on several threads decode one picture at a time, under the font lock.
    std::lock_guard<std::recursive_mutex> lock(RenderFontLock());
    out->kind = kind;
    switch (kind) {
    case PictureKind::Jpeg:
    case PictureKind::Png:
        // A PNG's size stands in its header: one too large is refused before any decoder
        // sees it, and says so (the PNG library's own refusal reads like damage).
        if (kind == PictureKind::Png && bytes.size() >= 24) {
            const auto be = [&](size_t at) {
                return (static_cast<uint32_t>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
                       (bytes[at + 2] << 8) | bytes[at + 3];
            };
            const uint64_t w = be(16), h = be(20);
            if (w * h > kMaxDeclaredPixels) {
                out->error = "the PNG declares " + std::to_string(w) + " x " + std::to_string(h) +
                             " pixels, more than the " + std::to_string(kMaxDeclaredPixels / 1000000) +
                             " megapixels drawn";
                break;
            }
        }
        DecodeRaster(bytes, out, longest);
        if (out->image != nullptr) {
            // The file's own bytes go with the pixels, so that SVG and PDF pages embed the
            // JPEG or PNG as stored instead of a far larger re-encoding of its pixels.
            auto *copy = new std::vector<uint8_t>(bytes);
            cairo_surface_set_mime_data(
                out->image, kind == PictureKind::Jpeg ? CAIRO_MIME_TYPE_JPEG : CAIRO_MIME_TYPE_PNG,
                copy->data(), copy->size(),
                [](void *p) { delete static_cast<std::vector<uint8_t> *>(p); }, copy);
        }
        break;
    case PictureKind::Dib: {
        std::vector<uint8_t> bmp;
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') DecodeRaster(bytes, out);
        else if (PictureDibToBmp(bytes, &bmp)) DecodeRaster(bmp, out);
        else out->error = "the bitmap header is damaged";
        break;
    }
    case PictureKind::Wmf: DecodeMetafile(bytes, MetafileFormat::Wmf, out); break;
    case PictureKind::Emf: DecodeMetafile(bytes, MetafileFormat::Emf, out); break;
    case PictureKind::Pict: DecodeMetafile(bytes, MetafileFormat::Pict, out); break;
    default: out->error = "the picture data is of no kind the renderer knows"; break;
    }
}
