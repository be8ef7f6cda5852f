// The canvas's pictures: the picture objects of a page (routine 45, inside their picture or
// texture tags), the frames that place them (routine 75), picture fills, and the pictures'
// bytes read through their data links, decoded once per document and kept within a bound.
#include "host/render/canvas.h"
#include "host/render/picture_passthrough.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The largest picture the renderer inflates.
constexpr size_t kMaxInflated = 64u << 20;
// Stand-ins are refused beyond the size a decoded picture may declare, and decoded instead.
constexpr uint64_t kMaxStandInPixels = 64u * 1000u * 1000u;
// A stand-in whose pixels are filled for a thumbnail takes them: at most as many as a
// decoded picture's 4096 x 4096.
constexpr uint64_t kMaxStandInFilled = 4096u * 4096u;
// The pixels of decoded pictures (and the bytes of vector pictures) kept for later pages.
constexpr uint64_t kMaxDecodedBytes = 256u << 20;


// A copy of a picture in which the pixels of one colour (red in the low byte) are clear.
cairo_surface_t *WithoutColour(cairo_surface_t *image, uint32_t colour) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_t *copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t *cr = cairo_create(copy);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    const uint32_t key = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) |
                         ((colour >> 16) & 0xFF);
    unsigned char *data = cairo_image_surface_get_data(copy);
    const int stride = cairo_image_surface_get_stride(copy);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            if (row[x] == key) row[x] = 0;
    }
    cairo_surface_mark_dirty(copy);
    return copy;
}


// Gives a surface the identity by which SVG and PDF pages embed it once, however many pages
// show it: each page's drawing takes a snapshot of the pictures it shows, and snapshots
// share nothing else. Identities name the picture's data link and what is drawn of it, so
// they are unique within a document. Cairo drops a picture's identity when a part of it is
// drawn, so it is given again before the picture is drawn whole.
void SetIdentity(cairo_surface_t *surface, const std::string &id) {
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    cairo_surface_get_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, &data, &size);
    if (data != nullptr) return;
    auto *copy = new std::string(id);
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID,
                                reinterpret_cast<const unsigned char *>(copy->data()),
                                copy->size(),
                                [](void *p) { delete static_cast<std::string *>(p); }, copy);
}

std::string PictureIdentity(uint32_t handle, bool keyed, uint32_t colour) {
    return "picture-" + std::to_string(handle) +
           (keyed ? "-clear-" + std::to_string(colour) : std::string());
}

// The pixels x0..x1, y0..y1 of a picture (or of its copy with the clear colour).
cairo_surface_t *VisiblePart(cairo_surface_t *image, uint32_t handle, bool keyed,
                             uint32_t colour, int x0, int y0, int x1, int y1) {
    cairo_surface_t *part = cairo_surface_create_for_rectangle(image, x0, y0, x1 - x0, y1 - y0);
    SetIdentity(part, PictureIdentity(handle, keyed, colour) + "-part-" + std::to_string(x0) +
                          "-" + std::to_string(y0) + "-" + std::to_string(x1) + "-" +
                          std::to_string(y1));
    return part;
}

// SVG pages carry each picture as its PNG or JPEG bytes. A picture that keeps none (a DIB, a
// copy with a clear colour) is encoded as PNG once, for every page that shows it.
void KeepEncoded(cairo_surface_t *image) {
    const unsigned char *data = nullptr;
    unsigned long size = 0;
    cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_JPEG, &data, &size);
    if (data == nullptr) cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_PNG, &data, &size);
    if (data != nullptr) return;
    auto *bytes = new std::vector<unsigned char>();
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        image,
        [](void *closure, const unsigned char *d, unsigned int n) {
            auto *v = static_cast<std::vector<unsigned char> *>(closure);
            v->insert(v->end(), d, d + n);
            return CAIRO_STATUS_SUCCESS;
        },
        bytes);
    if (status != CAIRO_STATUS_SUCCESS || bytes->empty()) {
        delete bytes;
        return;
    }
    cairo_surface_set_mime_data(image, CAIRO_MIME_TYPE_PNG, bytes->data(), bytes->size(),
                                [](void *p) { delete static_cast<std::vector<unsigned char> *>(p); },
                                bytes);
}

// The picture with its clear colour, made once for the colour last asked for.
cairo_surface_t *KeyedImage(DecodedPicture *pic, uint32_t colour) {
    if (pic->keyedImage != nullptr && pic->keyedColour == colour) return pic->keyedImage;
    if (pic->keyedImage != nullptr) cairo_surface_destroy(pic->keyedImage);
    pic->keyedImage = WithoutColour(pic->image, colour);
    pic->keyedColour = colour;
    return pic->keyedImage;
}

} // namespace

void PageCanvas::PictureTag(const OutputCall &call, bool open) {
    const uint32_t tag = call.Arg(0);
    if (tag != DZ_TAG_PICTURE && tag != DZ_TAG_TEXTURE) return;
    if (open) {
        pictureTag_ = tag;
        pictureTagId_ = call.Arg(1);
        if (tag == DZ_TAG_TEXTURE) hasTiling_ = false;
    } else {
        pictureTag_ = 0;
    }
}


void PageCanvas::PictureRecord(const OutputCall &call) {
    PictureObject o;
    if (call.payload == nullptr || call.payloadSize < sizeof o.record) return;
    std::memcpy(&o.record, call.payload, sizeof o.record);
    if (pictureTag_ == DZ_TAG_TEXTURE && hasTiling_) {
        o.hasTiling = true;
        o.tiling = tiling_;
    }
    objects_[pictureTag_ != 0 ? pictureTagId_ : 0] = o;
}

void PageCanvas::PlaceObject(const OutputCall &call) {
    // The frame up to its size is what places the picture.
    constexpr size_t kPlaced = offsetof(DzPictureFrame, height) + sizeof(int32_t);
    DzPictureFrame f{};
    if (call.payload == nullptr || call.payloadSize < kPlaced) return;
    std::memcpy(&f, call.payload, kPlaced);
    const double left = f.left, top = f.top;
    const double width = f.width, height = f.height;
    DrawPicture(call.Arg(1), left, top, width, height);
}

bool PageCanvas::StandIn(const std::vector<uint8_t> &bytes, PictureKind kind, uint32_t handle,
                         DecodedPicture *out) {
    if (OnPixels() || doc_->pixelPages) return false;
    uint32_t w = 0, h = 0;
    cairo_surface_t *image = nullptr;
    // Pages drawn as thumbnails as well show the stand-in's pixels there: decoded once.
    DecodedPicture decoded;
    auto pixels = [&]() -> cairo_surface_t * {
        // Past the size a decoded picture may take, its thumbnail shows no pixels of it.
        if (doc_->standInLongestSide == 0 || static_cast<uint64_t>(w) * h > kMaxStandInFilled)
            return nullptr;
        PictureDecodeAtMost(bytes, kind, doc_->standInLongestSide, &decoded);
        return decoded.image;
    };
    if (kind == PictureKind::Jpeg) {
        int components = 0;
        if (!PictureJpegInfo(bytes, &w, &h, &components)) return false;
        if (static_cast<uint64_t>(w) * h > kMaxStandInPixels) return false;
        image = PictureStandIn(w, h, CAIRO_MIME_TYPE_JPEG, bytes, pixels());
    } else if (kind == PictureKind::Png) {
        PdfImageData data;
        // For a PDF page's thumbnail the pixels come from the same reading of the rows.
        cairo_surface_t *shrunk = nullptr;
        const bool thumbnailed = !OnSvg() && doc_->standInLongestSide != 0;
        const uint32_t longest = thumbnailed ? doc_->standInLongestSide : 0;
        // An SVG page takes a PNG as stored only; a PDF page also one with transparency or
        // interlaced rows, read to its pixels and deflated anew with its mask, not through
        // Cairo's image surfaces.
        if (OnSvg() ? !PicturePngForPdf(bytes, &data, longest, nullptr)
                    : !PicturePngIntoPdf(bytes, &data, longest, thumbnailed ? &shrunk : nullptr))
            return false;
        w = data.width, h = data.height;
        if (static_cast<uint64_t>(w) * h > kMaxStandInPixels) {
            if (shrunk != nullptr) cairo_surface_destroy(shrunk);
            return false;
        }
        if (OnSvg()) {
            image = PictureStandIn(w, h, CAIRO_MIME_TYPE_PNG, bytes, pixels());
        } else {
            data.name = std::to_string(handle);
            image = PictureStandIn(w, h, CAIRO_MIME_TYPE_JPEG, PictureStandInJpeg(data), shrunk);
            if (shrunk != nullptr) cairo_surface_destroy(shrunk); // the stand-in holds it
            if (image != nullptr) doc_->pdfImages[data.name] = std::move(data);
        }
    }
    if (image == nullptr) return false;
    out->kind = kind;
    out->image = image;
    out->width = w;
    out->height = h;
    out->standIn = true;
    out->stored = bytes;
    return true;
}

DecodedPicture *PageCanvas::Picture(const PictureObject &o, std::string *why, bool standIn) {
    if (o.record.hasData == 0) {
        *why = "the picture has no data";
        return nullptr;
    }
    const uint32_t handle = o.record.dataHandle;
    auto cached = doc_->decoded.find(handle);
    if (cached != doc_->decoded.end()) {
        DecodedPicture *c = cached->second.get();
        if (c->standIn && !standIn) {
            // The pixels after all, decoded beside the stand-in, which the picture's frames
            // keep drawing (so that a PDF embeds it once).
            if (c->pixels == nullptr) {
                c->pixels = std::make_unique<DecodedPicture>();
                PictureDecode(c->stored, c->kind, c->pixels.get());
                if (c->pixels->image != nullptr)
                    doc_->decodedBytes += static_cast<uint64_t>(cairo_image_surface_get_stride(c->pixels->image)) *
                                          cairo_image_surface_get_height(c->pixels->image);
            }
            c = c->pixels.get();
        }
        *why = c->error;
        return c->Ok() ? c : nullptr;
    }
    auto pic = std::make_unique<DecodedPicture>();
    auto link = doc_->links.find(handle);
    if (link == doc_->links.end()) {
        pic->error = "no data link " + std::to_string(handle);
    } else if (link->second.linkedFile) {
        pic->error = "a linked picture file, which the renderer does not open";
    } else if (!link->second.hasRange || link->second.length == 0) {
        pic->error = "the data link gives no byte range";
    } else {
        auto name = doc_->strings.find(link->second.streamName);
        std::vector<uint8_t> bytes;
        if (name == doc_->strings.end()) {
            pic->error = "the data link names no stream";
        } else if (streams_ == nullptr ||
                   !streams_->Read(name->second, link->second.offset, link->second.length,
                                   &bytes)) {
            pic->error = "the stream " + name->second + " does not hold bytes " +
                         std::to_string(link->second.offset) + " to " +
                         std::to_string(static_cast<uint64_t>(link->second.offset) +
                                        link->second.length);
        } else {
            std::vector<uint8_t> inflated;
            bool ok = true;
            if (link->second.deflated) {
                bool overCap = false;
                ok = PictureInflate(bytes, kMaxInflated, &inflated, &overCap);
                if (ok) bytes.swap(inflated);
                else if (overCap)
                    pic->error = "the compressed picture inflates to more than the " +
                                 std::to_string(kMaxInflated >> 20) + " MiB a picture may take";
                else pic->error = "the compressed picture data is damaged";
            }
            if (ok) {
                const PictureKind kind = PictureSniff(bytes, o.record.format == DZ_PICTURE_FORMAT_DIB);
                if (!standIn || !StandIn(bytes, kind, handle, pic.get()))
                    PictureDecode(bytes, kind, pic.get());
            }
        }
    }
    *why = pic->error;
    DecodedPicture *result = pic->Ok() ? pic.get() : nullptr;
    // Decoded pictures are kept for the pages that show them again, up to a bound on the
    // memory their pixels take; past it the others are dropped and decoded again when shown.
    const uint64_t bytes = pic->image != nullptr
                               ? static_cast<uint64_t>(cairo_image_surface_get_stride(pic->image)) *
                                     cairo_image_surface_get_height(pic->image)
                               : pic->cost;
    if (doc_->decodedBytes + bytes > kMaxDecodedBytes) {
        doc_->decoded.clear();
        doc_->decodedBytes = 0;
    }
    doc_->decodedBytes += bytes;
    doc_->decoded[handle] = std::move(pic);
    return result;
}

std::string PageCanvas::KindOf(const PictureObject &o) const {
    auto link = doc_->links.find(o.record.dataHandle);
    if (link != doc_->links.end() && link->second.linkedFile) return "linked file";
    auto cached = doc_->decoded.find(o.record.dataHandle);
    if (cached != doc_->decoded.end() && cached->second->kind != PictureKind::Unknown)
        return PictureKindName(cached->second->kind);
    return "unknown kind";
}

void PageCanvas::Placeholder(double left, double top, double width, double height) {
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_set_source_rgb(cr_, 0.85, 0.85, 0.85);
    cairo_fill_preserve(cr_);
    cairo_move_to(cr_, left, top);
    cairo_line_to(cr_, left + width, top + height);
    cairo_move_to(cr_, left + width, top);
    cairo_line_to(cr_, left, top + height);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_identity_matrix(cr_);
    cairo_set_line_width(cr_, 0.75 * devicePerPoint_);
    cairo_set_source_rgb(cr_, 0.5, 0.5, 0.5);
    cairo_stroke(cr_);
    cairo_set_matrix(cr_, &m);
}

void PageCanvas::DrawPicture(uint32_t id, double left, double top, double width, double height) {
    if (width == 0 || height == 0) return;
    if (!link_.empty()) {
        double dx[4] = {left, left + width, left, left + width};
        double dy[4] = {top, top, top + height, top + height};
        for (int k = 0; k < 4; ++k) cairo_user_to_device(cr_, &dx[k], &dy[k]);
        LinkCovers(*std::min_element(dx, dx + 4), *std::min_element(dy, dy + 4),
                   *std::max_element(dx, dx + 4), *std::max_element(dy, dy + 4));
    }
    auto it = objects_.find(id);
    std::string why;
    DecodedPicture *pic = nullptr;
    // A picture drawn in its frame without a clear colour needs no pixels on SVG and PDF pages.
    if (it == objects_.end()) why = "no picture object " + std::to_string(id);
    else pic = Picture(it->second, &why,
                       (it->second.record.flags & DZ_PICTURE_TRANSPARENT_GIVEN) == 0);
    if (pic == nullptr) {
        Placeholder(left, top, width, height);
        warn_("picture " + std::to_string(id) + " (" +
              (it != objects_.end() ? KindOf(it->second) : "no picture") +
              ") cannot be drawn: " + why + "; drawn as a placeholder");
        return;
    }
    // The whole picture covers fullWidth x fullHeight; the crops cut the visible part, which
    // fills the frame.
    const DzPictureObject &w = it->second.record;
    const double fullW = w.fullWidth, fullH = w.fullHeight;
    const double visW = w.visibleWidth, visH = w.visibleHeight;
    double px = left, py = top, pw = width, ph = height;
    if (fullW > 0 && fullH > 0 && visW > 0 && visH > 0) {
        const double sx = width / visW, sy = height / visH;
        px = left - w.cropLeft * sx;
        py = top - w.cropTop * sy;
        pw = fullW * sx;
        ph = fullH * sy;
    }
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, left, top, width, height);
    cairo_clip(cr_);
    if (pic->image != nullptr) {
        const double iw = cairo_image_surface_get_width(pic->image),
                     ih = cairo_image_surface_get_height(pic->image);
        const bool keyed = (w.flags & DZ_PICTURE_TRANSPARENT_GIVEN) != 0;
        cairo_surface_t *image =
            keyed ? KeyedImage(pic, w.transparentColour) : pic->image;
        // The visible pixels alone, when the crops or the page's edges cut into the picture,
        // so that the cut-off part neither bleeds into the frame's edges when the picture is
        // scaled nor makes an SVG or PDF page carry a picture far larger than the page.
        cairo_translate(cr_, px, py);
        cairo_scale(cr_, pw / iw, ph / ih);
        // The frame in the picture's pixels, exactly; the clip (the frame within the page),
        // whose extents come rounded out to whole device pixels, only narrows it further.
        double x0 = std::max(0.0, std::round((left - px) / pw * iw));
        double y0 = std::max(0.0, std::round((top - py) / ph * ih));
        double x1 = std::min(iw, std::round((left + width - px) / pw * iw));
        double y1 = std::min(ih, std::round((top + height - py) / ph * ih));
        double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        cairo_clip_extents(cr_, &cx0, &cy0, &cx1, &cy1);
        x0 = std::max(x0, std::floor(cx0));
        y0 = std::max(y0, std::floor(cy0));
        x1 = std::min(x1, std::ceil(cx1));
        y1 = std::min(y1, std::ceil(cy1));
        const bool shown = x1 - x0 >= 1 && y1 - y0 >= 1; // any of it inside the frame and page
        // On pixels the edge pixels are padded outward, so that the frame's edges take no
        // blend with transparency; SVG and PDF pages take the picture as it is, since a padded
        // picture is a new one on every page that shows it.
        const bool pixels = OnPixels(), svg = OnSvg();
        // A JPEG goes into SVG and PDF pages whole, as stored, under the frame's clip: cutting
        // it would make its pixels a new, far larger picture. SVG pages take every picture
        // whole, as the PNG or JPEG bytes it keeps, since a part would be encoded anew on each.
        const unsigned char *jpeg = nullptr;
        unsigned long jpegSize = 0;
        if (!pixels) cairo_surface_get_mime_data(image, CAIRO_MIME_TYPE_JPEG, &jpeg, &jpegSize);
        if (svg) KeepEncoded(image);
        const bool whole = jpeg != nullptr || svg;
        if (shown && !whole && (x0 > 0 || y0 > 0 || x1 < iw || y1 < ih)) {
            cairo_surface_t *visible =
                VisiblePart(image, w.dataHandle, keyed, w.transparentColour,
                            static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                            static_cast<int>(y1));
            cairo_set_source_surface(cr_, visible, x0, y0);
            cairo_surface_destroy(visible); // the source holds it
        } else {
            SetIdentity(image, PictureIdentity(w.dataHandle, keyed, w.transparentColour));
            cairo_set_source_surface(cr_, image, 0, 0);
        }
        cairo_pattern_set_extend(cairo_get_source(cr_),
                                 pixels ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        // A stand-in's pixels are drawn only on the thumbnail, already made small (at most
        // the thumbnail's width): the filter that keeps a picture drawn smaller still from
        // aliasing costs little on so few pixels.
        if (pic->standIn && doc_->standInLongestSide != 0)
            cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
        if (shown) cairo_paint(cr_);
    } else if (Afford(pic->work)) {
        cairo_translate(cr_, px, py);
        cairo_scale(cr_, pw, ph);
        // A metafile's text is laid out with the fonts the page's text uses.
        std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
        pic->drawUnit(cr_, &pixels_);
        if (pixels_ <= 0) StopPainting();
        if (!pic->warning.empty() && !pic->warned) {
            pic->warned = true;
            warn_("picture " + std::to_string(id) + " (" + PictureKindName(pic->kind) + "): " +
                  pic->warning);
        }
    }
    cairo_restore(cr_);
}

// The picture of a picture brush (a picture object of the page) over the extent x1..x2,
// y1..y2 of the path in the shape's space: tiles of the tiling's size, or stretched.
bool PageCanvas::SetTwoColourPattern(cairo_surface_t *image, double x, double y) {
    // The pattern's dark pixels in the foreground colour, its light (or clear) ones in the
    // background colour, one pixel per 1/96 inch, tiled from the shape's corner.
    constexpr double kPatternPixelUnits = 6.0; // master units (576 to the inch) of a pixel
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const cairo_format_t format = cairo_image_surface_get_format(image);
    if (w <= 0 || h <= 0 || (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)) return false;
    const bool alpha = format == CAIRO_FORMAT_ARGB32;
    cairo_surface_t *tile = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    const int inStride = cairo_image_surface_get_stride(image), outStride = cairo_image_surface_get_stride(tile);
    const unsigned char *in = cairo_image_surface_get_data(image);
    unsigned char *out = cairo_image_surface_get_data(tile);
    auto rgb = [](uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    const uint32_t fore = rgb(brush_.foreground), back = rgb(brush_.background);
    for (int row = 0; row < h; ++row) {
        const auto *src = reinterpret_cast<const uint32_t *>(in + static_cast<ptrdiff_t>(row) * inStride);
        auto *dst = reinterpret_cast<uint32_t *>(out + static_cast<ptrdiff_t>(row) * outStride);
        for (int col = 0; col < w; ++col) {
            const uint32_t p = src[col];
            const uint32_t a = alpha ? p >> 24 : 255;
            // Premultiplied channels: a pixel is dark when its light is under half its cover.
            const uint32_t light = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
            dst[col] = a >= 128 && light * 2 < a ? fore : back;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t *pattern = cairo_pattern_create_for_surface(tile);
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1.0 / kPatternPixelUnits, 1.0 / kPatternPixelUnits);
    cairo_matrix_translate(&m, -x, -y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr_, pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

bool PageCanvas::SetPictureSource(double x1, double y1, double x2, double y2) {
    auto it = objects_.find(brush_.extra);
    std::string why;
    DecodedPicture *pic = it != objects_.end() ? Picture(it->second, &why) : nullptr;
    if (it == objects_.end()) why = "no picture object " + std::to_string(brush_.extra);
    if (pic == nullptr) {
        warn_("picture fill " + std::to_string(brush_.extra) + " (" +
              (it != objects_.end() ? KindOf(it->second) : "no picture") +
              ") cannot be drawn: " + why + "; filled grey");
        cairo_set_source_rgb(cr_, 0.85, 0.85, 0.85);
        return true;
    }
    if ((it->second.record.flags & DZ_PICTURE_TWO_COLOUR_PATTERN) != 0 && pic->image != nullptr)
        return SetTwoColourPattern(pic->image, x1, y1);
    const DzTextureTiling tiling = it->second.hasTiling ? it->second.tiling : tiling_;
    // Tiles of the size given, from the shape's corner; otherwise the picture stretched
    // over the shape.
    double tw = x2 - x1, th = y2 - y1;
    // Padded on pixels only, as pictures are (see DrawPicture).
    cairo_extend_t extend = OnPixels() ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE;
    if (tiling.mode == 0 && tiling.width > 0 && tiling.height > 0) {
        tw = tiling.width;
        th = tiling.height;
        extend = CAIRO_EXTEND_REPEAT;
    }
    if (tw <= 0 || th <= 0) return false;
    cairo_surface_t *tile = pic->image;
    bool own = false;
    if (tile == nullptr) {
        if (!Afford(pic->work)) return false;
        // A metafile is drawn into an image of the tile's size at twice the page's scale, of
        // no more pixels than four times the page's: SVG and PDF pages keep every such image
        // until they are written, and a shape may reach far beyond its page. Its pixels are
        // spent from the page's painting.
        const double k = 2 * std::fabs(page_.xx);
        double sw = std::ceil(tw * k), sh = std::ceil(th * k);
        const double most = 4 * std::max(pageWidth_ * pageHeight_, 1.0);
        if (!(sw * sh <= most)) {
            const double s = std::sqrt(most / (sw * sh));
            sw = std::isfinite(s) ? sw * s : 1;
            sh = std::isfinite(s) ? sh * s : 1;
        }
        const int iw = static_cast<int>(std::fmax(1, std::fmin(4096, std::ceil(sw))));
        const int ih = static_cast<int>(std::fmax(1, std::fmin(4096, std::ceil(sh))));
        if (!AffordPixels(static_cast<double>(iw) * ih)) return false;
        tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw < 1 ? 1 : iw, ih < 1 ? 1 : ih);
        cairo_t *t = cairo_create(tile);
        cairo_scale(t, iw, ih);
        {
            std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
            pic->drawUnit(t, nullptr); // an image of its own, bounded by its size
        }
        cairo_destroy(t);
        own = true;
    }
    if (!own) SetIdentity(tile, PictureIdentity(it->second.record.dataHandle, false, 0));
    if (!own && OnSvg()) KeepEncoded(tile);
    const double iw = cairo_image_surface_get_width(tile),
                 ih = cairo_image_surface_get_height(tile);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(tile);
    if (own) cairo_surface_destroy(tile);
    cairo_pattern_set_extend(p, extend);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, iw / tw, ih / th);
    cairo_matrix_translate(&m, -x1, -y1);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    return true;
}
