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

uint32_t Le32(const uint8_t *p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(uint8_t *p, uint32_t v) {
    p[0] = v & 0xFF, p[1] = (v >> 8) & 0xFF, p[2] = (v >> 16) & 0xFF, p[3] = v >> 24;
}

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

// A DIB as stored (header, colour table, bits) with the bitmap file header in front.
bool DibToBmp(const std::vector<uint8_t> &dib, std::vector<uint8_t> *bmp) {
    if (dib.size() < 12) return false;
    const uint32_t headerSize = Le32(dib.data());
    uint64_t palette = 0;
    if (headerSize == 12) {
        const uint16_t bits = Le16(&dib[10]);
        palette = bits <= 8 ? (1u << bits) * 3u : 0;
    } else if (headerSize >= 40 && dib.size() >= 40) {
        const uint16_t bits = Le16(&dib[14]);
        const uint32_t compression = Le32(&dib[16]);
        const uint32_t used = Le32(&dib[32]);
        palette = static_cast<uint64_t>(used != 0 ? used : bits <= 8 ? (1u << bits) : 0) * 4;
        if (headerSize == 40 && compression == 3) palette += 12;      // bit-field masks
        else if (headerSize == 40 && compression == 6) palette += 16; // with alpha
    } else {
        return false;
    }
    const uint64_t offBits = 14 + static_cast<uint64_t>(headerSize) + palette;
    const uint64_t total = 14 + static_cast<uint64_t>(dib.size());
    if (offBits > total || total > UINT32_MAX) return false;
    bmp->assign(14, 0);
    (*bmp)[0] = 'B';
    (*bmp)[1] = 'M';
    Put32(&(*bmp)[2], static_cast<uint32_t>(total));
    Put32(&(*bmp)[10], static_cast<uint32_t>(offBits));
    bmp->insert(bmp->end(), dib.begin(), dib.end());
    return true;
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
    out->vector = data;
    // The picture owns its drawing routine, which notes there what painting left out.
    out->drawUnit = [data, limits, format, out](cairo_t *cr) {
        if (!MetafilePlay(format, data->data(), data->size(), limits, cr) && out->warning.empty())
            out->warning = "painting the picture would cover its area more than " +
                           std::to_string(static_cast<int>(limits.overdraw)) +
                           " times; drawn up to there";
    };
}

} // namespace

const char *PictureKindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Jpeg: return "JPEG";
    case PictureKind::Png: return "PNG";
    case PictureKind::Dib: return "DIB";
    case PictureKind::Wmf: return "WMF";
    case PictureKind::Emf: return "EMF";
    case PictureKind::Pict: return "PICT";
    default: return "unknown kind";
    }
}

DecodedPicture::~DecodedPicture() {
    if (keyedImage != nullptr) cairo_surface_destroy(keyedImage);
    if (image != nullptr) cairo_surface_destroy(image);
}

PictureKind PictureSniff(const std::vector<uint8_t> &b, bool dibFormat) {
    const size_t n = b.size();
    if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return PictureKind::Jpeg;
    if (n >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return PictureKind::Png;
    if (n >= 44 && Le32(b.data()) == 1 && std::memcmp(&b[40], " EMF", 4) == 0)
        return PictureKind::Emf;
    if (n >= 4 && Le32(b.data()) == 0x9AC6CDD7u) return PictureKind::Wmf; // placeable
    if (n >= 18 && (Le16(b.data()) == 1 || Le16(b.data()) == 2) && Le16(&b[2]) == 9 &&
        (Le16(&b[4]) == 0x0100 || Le16(&b[4]) == 0x0300))
        return PictureKind::Wmf;
    if (n >= 26 && b[0] == 'B' && b[1] == 'M' && Le32(&b[14]) >= 12) return PictureKind::Dib;
    if (n >= 12) {
        const uint32_t hs = Le32(b.data());
        if (dibFormat || hs == 12 || hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124)
            return PictureKind::Dib;
    }
    // A QuickDraw picture: its size and frame, then the version opcode (of version 1 or 2),
    // with or without the 512 bytes of a file's header before it.
    for (size_t base : {size_t{0}, size_t{512}})
        if (n >= base + 14 && ((b[base + 10] == 0x11 && b[base + 11] == 0x01) ||
                               (b[base + 10] == 0 && b[base + 11] == 0x11 && b[base + 12] == 2 &&
                                b[base + 13] == 0xFF)))
            return PictureKind::Pict;
    if (n >= 512 + 10) return PictureKind::Pict; // taken for a picture whose start is damaged
    return PictureKind::Unknown;
}

bool PictureInflate(const std::vector<uint8_t> &in, size_t maxOut, std::vector<uint8_t> *out) {
    // zlib data first (what the file holds), raw deflate when there is no zlib header.
    for (int windowBits : {15, -15}) {
        z_stream z{};
        if (inflateInit2(&z, windowBits) != Z_OK) return false;
        z.next_in = const_cast<Bytef *>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        out->clear();
        uint8_t chunk[65536];
        int r = Z_OK;
        while (r == Z_OK) {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            r = inflate(&z, Z_NO_FLUSH);
            const size_t got = sizeof chunk - z.avail_out;
            if (out->size() + got > maxOut) {
                r = Z_MEM_ERROR;
                break;
            }
            out->insert(out->end(), chunk, chunk + got);
            if (r == Z_BUF_ERROR && z.avail_in == 0) break; // truncated: keep what came
        }
        inflateEnd(&z);
        if ((r == Z_STREAM_END || r == Z_BUF_ERROR) && !out->empty()) return true;
    }
    out->clear();
    return false;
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
        else if (DibToBmp(bytes, &bmp)) DecodeRaster(bmp, out);
        else out->error = "the bitmap header is damaged";
        break;
    }
    case PictureKind::Wmf: DecodeMetafile(bytes, MetafileFormat::Wmf, out); break;
    case PictureKind::Emf: DecodeMetafile(bytes, MetafileFormat::Emf, out); break;
    case PictureKind::Pict: DecodeMetafile(bytes, MetafileFormat::Pict, out); break;
    default: out->error = "the picture data is of no kind the renderer knows"; break;
    }
}

bool PictureDibToBmp(const std::vector<uint8_t> &dib, std::vector<uint8_t> *bmp) {
    return DibToBmp(dib, bmp);
}

// ---- reading the streams --------------------------------------------------------------

HostFilePictureStreams::~HostFilePictureStreams() {
    for (auto &entry : opened_)
        for (auto it = entry.second.handles.rbegin(); it != entry.second.handles.rend(); ++it)
            (*it)->close(*it);
}

HostFilePictureStreams::Opened *HostFilePictureStreams::Open(std::string_view name) {
    auto found = opened_.find(name);
    if (found != opened_.end()) return found->second.stream != nullptr ? &found->second : nullptr;
    Opened &o = opened_[std::string(name)];
    if (root_ == nullptr) return nullptr;
    HostFile *parent = root_;
    size_t at = 0;
    for (;;) {
        const size_t slash = name.find('\\', at);
        const bool last = slash == std::string_view::npos;
        const std::string_view part = name.substr(at, last ? std::string_view::npos : slash - at);
        HostOpenRequest request{};
        request.parent = parent;
        if (part.empty() || part.size() >= sizeof request.name) return nullptr;
        std::memcpy(request.name, part.data(), part.size());
        HostFile *child = nullptr;
        if (root_->open(&child, last ? DZ_OPEN_STREAM : DZ_OPEN_STORAGE, &request, 1) != 0 ||
            child == nullptr)
            return nullptr;
        o.handles.push_back(child);
        parent = child;
        if (last) break;
        at = slash + 1;
    }
    o.stream = parent;
    uint32_t size = 0;
    if (o.stream->seek(o.stream, DZ_SEEK_END, 0) != 0 || o.stream->tell(o.stream, &size) != 0) {
        o.stream = nullptr;
        return nullptr;
    }
    o.size = size;
    return &o;
}

bool HostFilePictureStreams::Size(std::string_view stream, uint32_t *size) {
    Opened *o = Open(stream);
    if (o == nullptr) return false;
    *size = o->size;
    return true;
}

bool HostFilePictureStreams::Read(std::string_view stream, uint32_t offset, uint32_t length,
                                  std::vector<uint8_t> *out) {
    Opened *o = Open(stream);
    if (o == nullptr || offset > o->size || length > o->size - offset) return false;
    out->resize(length);
    if (o->stream->seek(o->stream, DZ_SEEK_SET, static_cast<int32_t>(offset)) != 0) return false;
    uint32_t done = 0;
    while (done < length) {
        const uint32_t want = std::min<uint32_t>(length - done, 1u << 16);
        uint32_t got = 0;
        if (o->stream->read(o->stream, out->data() + done, want, &got) != 0 || got == 0)
            return false;
        done += got;
    }
    return true;
}
