// Pictures for the renderer: the bytes of a data link read from the document's streams,
// inflated when the link says so, recognised by their first bytes and decoded: JPEG, PNG and
// DIB with gdk-pixbuf, WMF with libwmf and EMF with libemf2svg, both metafiles as SVG drawn
// by librsvg. A picture that cannot be decoded comes back empty with the reason.
#include <emf2svg.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <mutex>
#include <set>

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
// Metafiles whose SVG would be larger than this are not drawn.
constexpr size_t kMaxSvgBytes = 64u << 20;

uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// gdk-pixbuf's pixels (RGB or RGBA, not premultiplied) as a Cairo image.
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
    if (width <= kMaxPixelsPerSide && height <= kMaxPixelsPerSide) return;
    const double f = static_cast<double>(kMaxPixelsPerSide) / (width > height ? width : height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * f)),
                               std::max(1, static_cast<int>(height * f)));
}

void DecodeRaster(const std::vector<uint8_t> &bytes, DecodedPicture *out) {
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
    RasterHeader header;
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


// The converters' SVG made well-formed for librsvg: text that is not UTF-8 (metafile text
// in a Windows code page) taken as Latin-1, an attribute given twice in one element kept
// once, and the xlink namespace declared when images use it without declaring it.
std::string TidySvg(const char *svg, size_t length) {
    std::string utf8;
    utf8.reserve(length + length / 8);
    for (size_t i = 0; i < length;) {
        const auto c = static_cast<unsigned char>(svg[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n != 0 && i + n <= length;
        for (size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(svg[i + k]) & 0xC0) == 0x80;
        if (valid) {
            utf8.append(svg + i, n);
            i += n;
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        if (utf8[i] != '<' || i + 1 >= utf8.size() || utf8[i + 1] == '/' || utf8[i + 1] == '!' ||
            utf8[i + 1] == '?') {
            out += utf8[i++];
            continue;
        }
        // One start tag: its name, then attributes name="value" or name='value'.
        size_t j = i + 1;
        while (j < utf8.size() && !std::isspace(static_cast<unsigned char>(utf8[j])) &&
               utf8[j] != '>' && utf8[j] != '/')
            ++j;
        out.append(utf8, i, j - i);
        std::set<std::string> seen;
        while (j < utf8.size() && utf8[j] != '>') {
            const size_t start = j;
            while (j < utf8.size() && std::isspace(static_cast<unsigned char>(utf8[j]))) ++j;
            const size_t nameAt = j;
            while (j < utf8.size() && utf8[j] != '=' && utf8[j] != '>' && utf8[j] != '/' &&
                   !std::isspace(static_cast<unsigned char>(utf8[j])))
                ++j;
            const std::string name = utf8.substr(nameAt, j - nameAt);
            if (j < utf8.size() && utf8[j] == '=' && j + 1 < utf8.size() &&
                (utf8[j + 1] == '"' || utf8[j + 1] == '\'')) {
                const char quote = utf8[j + 1];
                const size_t end = utf8.find(quote, j + 2);
                j = end == std::string::npos ? utf8.size() : end + 1;
            } else if (name.empty()) {
                if (j < utf8.size() && utf8[j] != '>') out += utf8[j++];
                continue;
            }
            if (seen.insert(name).second) out.append(utf8, start, j - start);
        }
        if (j < utf8.size()) out += utf8[j++];
        i = j;
    }
    if (out.find("xlink:") != std::string::npos && out.find("xmlns:xlink") == std::string::npos) {
        const size_t root = out.find("<svg");
        if (root != std::string::npos)
            out.insert(root + 4, " xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
    }
    return out;
}

// An SVG document drawn by librsvg into the unit square.
void DecodeSvg(const char *raw, size_t rawLength, DecodedPicture *out) {
    const std::string tidy = TidySvg(raw, rawLength);
    const char *svg = tidy.data();
    const size_t length = tidy.size();
    GError *error = nullptr;
    RsvgHandle *h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg), length, &error);
    if (h == nullptr) {
        out->error = std::string("the converted picture is not drawable: ") +
                     (error != nullptr ? error->message : "bad SVG");
        if (error != nullptr) g_error_free(error);
        return;
    }
    gdouble w = 0, hgt = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || w <= 0 || hgt <= 0) {
        RsvgRectangle ink{}, logical{};
        if (rsvg_handle_get_geometry_for_element(h, nullptr, &ink, &logical, nullptr)) {
            w = logical.width;
            hgt = logical.height;
        }
    }
    out->width = w > 0 ? w : 1;
    out->height = hgt > 0 ? hgt : 1;
    out->vector = std::shared_ptr<void>(h, [](void *p) { g_object_unref(p); });
    // The document's own box fills the unit square whatever its proportions (the frame a page
    // gives a picture stretches it); a viewport of another shape would keep the proportions
    // and leave bands.
    const double dw = out->width, dh = out->height;
    out->drawUnit = [h, dw, dh](cairo_t *cr) {
        cairo_save(cr);
        cairo_scale(cr, 1 / dw, 1 / dh);
        const RsvgRectangle viewport{0, 0, dw, dh};
        rsvg_handle_render_document(h, cr, &viewport, nullptr);
        cairo_restore(cr);
    };
}

// libwmf keeps global state while it sets up its fonts; one conversion at a time.
std::mutex gWmfLock;

// The metafile's header (after the placeable header, when there is one) within the
// metafile: libwmf allocates its record buffer from the largest record the header declares,
// so a few bytes could otherwise make it ask for gigabytes.
bool WmfHeaderFits(const std::vector<uint8_t> &bytes) {
    const size_t base = bytes.size() >= 4 && Le32(bytes.data()) == 0x9AC6CDD7u ? 22 : 0;
    if (bytes.size() < base + 18) return false;
    const uint64_t headerWords = Le16(&bytes[base + 2]);
    const uint64_t largestRecordWords = Le32(&bytes[base + 12]);
    return headerWords * 2 <= bytes.size() - base && largestRecordWords * 2 <= bytes.size() - base;
}

// Whether a metafile has a record that draws: lines, curves, shapes, text, bitmaps or
// regions. One that only selects fonts, pens and states, or carries comments (escapes),
// shows nothing (libwmf refuses it).
// The walk stops at a record that does not fit; what it has not seen is taken to draw.
bool WmfDraws(const std::vector<uint8_t> &bytes) {
    static constexpr uint16_t kDrawing[] = {
        0x0213, 0x0325, 0x0324, 0x0538, 0x041B, 0x061C, 0x0418, 0x0817, 0x081A, 0x0830,
        0x0521, 0x0A32, 0x062F, 0x041F, 0x061D, 0x0922, 0x0B23, 0x0940, 0x0B41, 0x0F43,
        0x0D33, 0x0228, 0x012B, 0x0429, 0x012A, 0x0419, 0x0548};
    const size_t base = bytes.size() >= 4 && Le32(bytes.data()) == 0x9AC6CDD7u ? 22 : 0;
    if (bytes.size() < base + 18) return true;
    size_t at = base + static_cast<size_t>(Le16(&bytes[base + 2])) * 2;
    while (at + 6 <= bytes.size()) {
        const uint64_t size = static_cast<uint64_t>(Le32(&bytes[at])) * 2;
        const uint16_t function = Le16(&bytes[at + 4]);
        if (function == 0) return false; // the end record
        for (uint16_t d : kDrawing)
            if (function == d) return true;
        if (size < 6 || size > bytes.size() - at) return true;
        at += static_cast<size_t>(size);
    }
    return true;
}

void DecodeWmf(const std::vector<uint8_t> &bytes, DecodedPicture *out) {
    if (!WmfHeaderFits(bytes)) {
        out->error = "the metafile's header declares more than the metafile holds";
        return;
    }
    std::lock_guard<std::mutex> lock(gWmfLock);
    wmfAPI *api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR |
                                WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api != nullptr) wmf_api_destroy(api);
        out->error = "the metafile converter cannot start";
        return;
    }
    std::vector<uint8_t> copy(bytes);
    wmfD_Rect box{};
    std::string svg;
    bool ok = wmf_mem_open(api, copy.data(), static_cast<long>(copy.size())) == wmf_E_None &&
              wmf_scan(api, 0, &box) == wmf_E_None;
    if (ok) {
        wmf_svg_t *dev = WMF_SVG_GetData(api);
        dev->out = wmf_stream_create(api, nullptr);
        dev->Description = const_cast<char *>("picture");
        dev->bbox = box;
        unsigned int w = 0, h = 0;
        wmf_display_size(api, &w, &h, 72, 72);
        dev->width = w > 0 ? w : 100;
        dev->height = h > 0 ? h : 100;
        dev->flags |= WMF_SVG_INLINE_IMAGES;
        ok = wmf_play(api, 0, &box) == wmf_E_None;
        char *buffer = nullptr;
        unsigned long length = 0;
        wmf_stream_destroy(api, dev->out, &buffer, &length);
        if (ok && buffer != nullptr && length > 0 && length < kMaxSvgBytes)
            svg.assign(buffer, length);
    }
    wmf_mem_close(api);
    wmf_api_destroy(api);
    if (svg.empty()) {
        if (WmfDraws(bytes)) out->error = "the metafile cannot be converted";
        else out->drawUnit = [](cairo_t *) {}; // nothing to draw: an empty picture
        return;
    }
    DecodeSvg(svg.data(), svg.size(), out);
}

// libemf2svg makes no promise about threads either.
std::mutex gEmfLock;

// libemf2svg refuses a stretched block transfer without a source bitmap (a fill of its
// destination with the brush, as charts paint their bars), although it draws the same
// transfer unstretched: with no source there is nothing to stretch, so such records become
// the unstretched kind (the same fields, less the source size) and the header's byte count
// follows. Other records are copied as they are; the walk stops at a record that does not fit.
std::vector<uint8_t> EmfWithoutSourcelessStretches(const std::vector<uint8_t> &emf) {
    constexpr uint32_t kStretchBlt = 77, kBitBlt = 76;
    constexpr size_t kStretchSize = 108, kBitBltSize = 100;
    constexpr size_t kBmiSize = 84, kBitsSize = 92; // cbBmiSrc and cbBitsSrc in the record
    std::vector<uint8_t> out;
    size_t at = 0;
    bool changed = false;
    while (at + 8 <= emf.size()) {
        const uint32_t type = Le32(&emf[at]), size = Le32(&emf[at + 4]);
        if (size < 8 || size % 4 != 0 || size > emf.size() - at) break;
        if (type == kStretchBlt && size == kStretchSize && Le32(&emf[at + kBmiSize]) == 0 &&
            Le32(&emf[at + kBitsSize]) == 0) {
            if (!changed) out.assign(emf.begin(), emf.begin() + static_cast<long>(at));
            changed = true;
            const size_t from = out.size();
            out.insert(out.end(), emf.begin() + static_cast<long>(at),
                       emf.begin() + static_cast<long>(at + kBitBltSize));
            out[from] = kBitBlt;
            out[from + 4] = kBitBltSize;
            out[from + 5] = out[from + 6] = out[from + 7] = 0;
        } else if (changed) {
            out.insert(out.end(), emf.begin() + static_cast<long>(at),
                       emf.begin() + static_cast<long>(at + size));
        }
        at += size;
    }
    if (!changed) return emf;
    out.insert(out.end(), emf.begin() + static_cast<long>(at), emf.end());
    if (out.size() >= 52) {
        const uint32_t total = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; ++k) out[48 + k] = static_cast<uint8_t>(total >> (8 * k));
    }
    return out;
}

// The picture's frame is the header's frame (hundredths of a millimetre), which a page fills;
// its bounds are only where the records draw, possibly a small part of it (a column of ticks
// in a wide frame). libemf2svg sizes its drawing by the bounds, so they are set to the frame
// in device pixels, from the header's device size in pixels and millimetres.
void EmfBoundsToFrame(std::vector<uint8_t> *emf) {
    std::vector<uint8_t> &e = *emf;
    if (e.size() < 88) return;
    const auto at = [&](size_t o) { return static_cast<int64_t>(static_cast<int32_t>(Le32(&e[o]))); };
    const int64_t devX = at(72), devY = at(76), mmX = at(80), mmY = at(84);
    if (devX <= 0 || devY <= 0 || mmX <= 0 || mmY <= 0) return;
    const int64_t frame[4] = {at(24), at(28), at(32), at(36)};
    if (frame[2] <= frame[0] || frame[3] <= frame[1]) return;
    int64_t box[4];
    for (int k = 0; k < 4; ++k) {
        const int64_t dev = k % 2 == 0 ? devX : devY, mm = k % 2 == 0 ? mmX : mmY;
        const double v = static_cast<double>(frame[k]) * static_cast<double>(dev) /
                         (static_cast<double>(mm) * 100.0);
        if (!(std::fabs(v) < 1e7)) return;
        box[k] = std::llround(v);
    }
    if (box[2] <= box[0] || box[3] <= box[1]) return;
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b)
            e[8 + 4 * k + b] = static_cast<uint8_t>(static_cast<uint32_t>(box[k]) >> (8 * b));
}

void DecodeEmf(const std::vector<uint8_t> &stored, DecodedPicture *out) {
    std::vector<uint8_t> bytes = EmfWithoutSourcelessStretches(stored);
    EmfBoundsToFrame(&bytes);
    std::unique_lock<std::mutex> lock(gEmfLock);
    generatorOptions options{};
    options.nameSpace = const_cast<char *>("");
    options.svgDelimiter = true;
    options.emfplus = true;
    // The picture's own frame, from the header's bounds in device units (set to the frame).
    int32_t w = 0, h = 0;
    if (bytes.size() >= 24) {
        w = static_cast<int32_t>(Le32(&bytes[16])) - static_cast<int32_t>(Le32(&bytes[8]));
        h = static_cast<int32_t>(Le32(&bytes[20])) - static_cast<int32_t>(Le32(&bytes[12]));
    }
    options.imgWidth = w > 0 ? w : 100;
    options.imgHeight = h > 0 ? h : 100;
    std::vector<char> copy(bytes.begin(), bytes.end());
    char *svg = nullptr;
    size_t length = 0;
    int ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
    if (ok == 0) {
        // Some EMF+ records stop the converter; the plain EMF records draw the same picture.
        std::free(svg);
        svg = nullptr;
        length = 0;
        options.emfplus = false;
        ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
    }
    lock.unlock();
    if (ok == 0 || svg == nullptr || length == 0 || length >= kMaxSvgBytes) {
        std::free(svg);
        out->error = "the metafile cannot be converted";
        return;
    }
    DecodeSvg(svg, length, out);
    std::free(svg);
}

} // namespace

DecodedPicture::~DecodedPicture() {
    if (keyedImage != nullptr) cairo_surface_destroy(keyedImage);
    if (image != nullptr) cairo_surface_destroy(image);
}

void PictureDecode(const std::vector<uint8_t> &bytes, PictureKind kind, DecodedPicture *out) {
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
        DecodeRaster(bytes, out);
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
    case PictureKind::Wmf: DecodeWmf(bytes, out); break;
    case PictureKind::Emf: DecodeEmf(bytes, out); break;
    case PictureKind::Pict: out->error = "PICT pictures are not drawn"; break;
    default: out->error = "the picture data is of no kind the renderer knows"; break;
    }
}

