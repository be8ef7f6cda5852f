// The render sink: follows the sections of a document (kind, header, break), draws each
// selected page into a Cairo recording in points, and writes it as PNG or SVG, or as a page
// of the deck's PDF (slides first, then the notes pages). It also keeps what every page
// needs from the document: registered strings, data links, pattern bitmaps and gradients
// by the handles the host gave for them.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <zlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/render/canvas.h"
#include "host/render/pdf_tidy.h"
#include "host/render/png_writer.h"
#include "host/render/render.h"

namespace {

// Sizes of the payloads kept for the handles of routines 91 and 92.
constexpr uint32_t kPatternBitmapSize = sizeof(DzPatternBitmap);
constexpr uint32_t kGradientSize = sizeof(DzGradient);
constexpr uint32_t kAttributeLinkSet = DZ_ATTR_LINK_SET, kAttributeLinkEnd = DZ_ATTR_LINK_END;
enum : int32_t { kLinkStream = DZ_LINK_STREAM_NAME, kLinkFile = DZ_LINK_FILE_NAME, kLinkRange = DZ_LINK_RANGE,
                 kLinkAddress = DZ_LINK_ADDRESS, kLinkLocation = DZ_LINK_LOCATION,
                 kLinkDeflate = DZ_LINK_DEFLATED };
// Images are kept below Cairo's limit, and their memory within 256 MB (64 megapixels of 4
// bytes: a 10 x 7.5 inch slide at 900 dpi); a larger page is drawn at a lower resolution.
constexpr double kMaxPixelsPerSide = 16384;
constexpr double kMaxPagePixels = 64e6;
// The default slide, 10 x 7.5 inches in master units.
constexpr int32_t kDefaultPageWidth = 5760, kDefaultPageHeight = 4320;
constexpr uint32_t kDefaultUnits = 576;

// An empty directory leaves the name as it is, relative to the working directory, and a directory
// that ends in a slash gets no second one.
std::string Join(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Writes a page (an RGB24 image) as an 8-bit RGB PNG (png_writer.cpp): to path, or into
// memory when given.
bool WritePagePng(cairo_surface_t *surface, const std::string &path, std::string *error,
                  std::string *memory = nullptr) {
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    if (data == nullptr || w <= 0 || h <= 0 ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) {
        *error = "the page has no pixels to write";
        return false;
    }
    if (memory != nullptr) {
        char *bytes = nullptr;
        size_t size = 0;
        FILE *stream = open_memstream(&bytes, &size);
        if (stream == nullptr) {
            *error = "the host ran out of memory";
            return false;
        }
        std::string why;
        const bool ok = RenderWritePngRgb(stream, static_cast<uint32_t>(w), static_cast<uint32_t>(h), data,
                                          static_cast<size_t>(stride), &why);
        const bool closed = std::fclose(stream) == 0;
        if (ok && closed) memory->assign(bytes, size);
        std::free(bytes);
        if (!ok) *error = "cannot make the page: " + why;
        else if (!closed) *error = "the host ran out of memory";
        return ok && closed;
    }
    HostOutputFile file;
    if (!file.Open(path, error)) return false;
    std::string why;
    if (!RenderWritePngRgb(file.Stream(), static_cast<uint32_t>(w), static_cast<uint32_t>(h), data,
                           static_cast<size_t>(stride), &why)) {
        // The system's reason for a failed write, when there was one.
        if (file.Commit(error)) *error = "cannot write " + path + ": " + why;
        return false;
    }
    return file.Commit(error);
}

// Cairo's stream writer into a string (SVG pages and the PDF).
cairo_status_t AppendToString(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Numbers are padded to three digits so that names sort in page order up to 999: slide 7 as PNG is
// "slide-007.png". Larger numbers simply grow wider, and even the largest uint32_t fits the
// buffer.
std::string RenderPageFileName(bool notes, uint32_t number, RenderFormat format) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03u.%s", notes ? "notes" : "slide", number,
                  format == RenderFormat::Svg ? "svg" : format == RenderFormat::Pdf ? "pdf"
                                                                                    : "png");
    return name;
}

bool RenderParsePages(std::string_view list, std::set<uint32_t> *pages) {
    return HostParsePages(list, pages);
}

RenderSink::RenderSink(RenderOptions options, PictureStreams *streams,
                       std::function<void(const std::string &)> warn)
    : options_(std::move(options)), streams_(streams), warn_(std::move(warn)) {
    doc_.clock = options_.clock;
    if (Thumbnails()) doc_.standInLongestSide = std::max<uint32_t>(64, options_.thumbnailWidth);
    doc_.pixelPages = options_.format == RenderFormat::Png;
}

RenderSink::~RenderSink() {
    std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
    EndSlideRecording();
    // The pages first, then the slide recordings they may show: a recording destroyed while
    // a page that drew it is alive is copied for the page, and an unfinished SVG page keeps
    // that copy.
    canvas_.reset();
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (target_ != nullptr) {
        cairo_surface_finish(target_);
        cairo_surface_destroy(target_);
    }
    ReleaseSvgSources();
    for (Deferred &d : deferredNotes_) cairo_surface_destroy(d.recording);
    if (pdf_ != nullptr) cairo_surface_destroy(pdf_);
    if (pageRecording_ != nullptr) cairo_surface_destroy(pageRecording_);
    for (auto &[number, recording] : slideRecordings_) cairo_surface_destroy(recording.surface);
}

// Cairo's SVG surface (1.16) takes a reference to each recording surface it writes as the
// source of a drawing (a notes page's slide image) and never gives it back: the slide's
// recording, and everything it holds, would outlive the sink. Once the page's surface is
// gone nothing else holds more references than before the page drew the recording, so the
// ones above that count are the ones Cairo lost. A Cairo that gives them back leaves none.
void RenderSink::ReleaseSvgSources() {
    for (const auto &[surface, before] : svgSources_)
        for (unsigned int n = cairo_surface_get_reference_count(surface); n > before; --n)
            cairo_surface_destroy(surface);
    svgSources_.clear();
}

void RenderSink::Entry(EntryPoint ep, int32_t) {
    if (ep == EntryPoint::Close) EndPage();
}

void RenderSink::DocumentCall(const OutputCall &call) {
    switch (call.id) {
    case SO_REGISTER_STRING:
        if (call.hasHandle) doc_.strings[call.handle] = std::string(call.text);
        break;
    case SO_LINK_CREATE:
        if (call.hasHandle) {
            doc_.links[call.handle] = DataLink{};
            doc_.linkOpen = call.handle;
        }
        break;
    case SO_ATTRIBUTE: {
        if (call.Arg(0) == kAttributeLinkEnd) {
            doc_.linkOpen = 0;
            break;
        }
        if (call.Arg(0) != kAttributeLinkSet || doc_.linkOpen == 0) break;
        DataLink &link = doc_.links[doc_.linkOpen];
        switch (static_cast<int32_t>(call.Arg(1))) {
        case kLinkStream: link.streamName = call.Arg(2); break;
        case kLinkFile:
            link.fileName = call.Arg(2);
            link.linkedFile = true;
            break;
        case kLinkRange:
            link.hasRange = true;
            link.offset = call.Arg(2);
            link.length = call.Arg(3);
            break;
        case kLinkDeflate: link.deflated = call.Arg(2) != 0; break;
        case kLinkAddress:
        case kLinkLocation: link.target = call.Arg(2); break;
        default: break;
        }
        break;
    }
    case SO_FONT_DECLARE: doc_.fonts[call.Arg(0)] = std::string(call.text); break;
    case SO_TEXT_CHAR_SET: doc_.charSet = call.Arg(0); break;
    case SO_PATTERN_BRUSH_CREATE:
        if (call.hasHandle && call.payload != nullptr && call.payloadSize >= kPatternBitmapSize)
            std::memcpy(&doc_.patterns[call.handle], call.payload, kPatternBitmapSize);
        break;
    case SO_GRADIENT_BRUSH_CREATE:
        if (call.hasHandle && call.payload != nullptr && call.payloadSize >= kGradientSize)
            std::memcpy(&doc_.gradients[call.handle], call.payload, kGradientSize);
        break;
    default: break;
    }
}

void RenderSink::Output(const OutputCall &call) {
    DocumentCall(call);
    switch (call.id) {
    case SO_SECTION_KIND:
        EndPage();
        sectionNotes_ = call.Arg(1) != 0;
        notesSlide_ = 0;
        notesNumber_ = 0;
        ++sections_;
        // A notes page is selected by the number of its slide, known at its header.
        ++(sectionNotes_ ? notesPages_ : slides_);
        selected_ = !sectionNotes_ && (options_.pages.empty() || options_.pages.count(slides_) != 0) &&
                    (options_.shares <= 1 || (slides_ - 1) % options_.shares == options_.share);
        if (options_.section != 0) selected_ = !sectionNotes_ && sections_ == options_.section;
        return;
    case SO_TAG_OPEN:
        if (call.Arg(0) == DZ_TAG_NOTES_SLIDE && sectionNotes_ && notesNumber_ == 0 &&
            call.payload != nullptr && call.payloadSize >= sizeof(DzSlideRef)) {
            DzSlideRef ref;
            std::memcpy(&ref, call.payload, sizeof ref);
            notesSlide_ = ref.slide;
            return;
        }
        break;
    case SO_VECTOR_HEADER: {
        SoVectorSectionHeader h{};
        if (call.payload == nullptr || call.payloadSize < sizeof h) return;
        std::memcpy(&h, call.payload, sizeof h);
        if (sectionNotes_ && notesNumber_ == 0) {
            notesNumber_ = NotesPageNumber();
            selected_ = options_.notes && (options_.pages.empty() || options_.pages.count(notesNumber_) != 0) &&
                        (options_.shares <= 1 || (notesNumber_ - 1) % options_.shares == options_.share);
            if (options_.section != 0) selected_ = sections_ == options_.section;
        }
        if (!sectionNotes_ && options_.notes && recordingCanvas_ == nullptr &&
            slideRecordings_.count(slides_) == 0)
            BeginSlideRecording(h);
        if (!selected_ || cr_ != nullptr || current_.number != 0) return;
        BeginPage(h);
        return;
    }
    case SO_BREAK:
        if (!call.poll && (call.Arg(0) == DZ_BREAK_SECTION || call.Arg(0) == DZ_BREAK_LAST_SECTION)) {
            EndPage();
            selected_ = false;
            return;
        }
        if (call.poll) return;
        break; // a paragraph break belongs to the page's text
    default: break;
    }
    if (canvas_ != nullptr) canvas_->Output(call);
    if (recordingCanvas_ != nullptr) recordingCanvas_->Output(call);
}

uint32_t RenderSink::NotesPageNumber() {
    uint32_t number = notesSlide_;
    if (number == 0 || notesNumbers_.count(number) != 0) {
        // Named after no slide (or a filter that names none), or after one whose notes page
        // came already: its place among the notes pages, or the next number free after it.
        number = notesPages_;
        while (notesNumbers_.count(number) != 0) ++number;
    }
    notesNumbers_.insert(number);
    return number;
}

void RenderSink::BeginSlideRecording(const SoVectorSectionHeader &given) {
    SoVectorSectionHeader h = given;
    if (h.right <= h.left || h.bottom <= h.top) {
        h.left = h.top = 0;
        h.right = kDefaultPageWidth;
        h.bottom = kDefaultPageHeight;
        h.unitsX = h.unitsY = kDefaultUnits;
    }
    const double w = PageCanvas::WidthPoints(h), hgt = PageCanvas::HeightPoints(h);
    if (!(w >= 1 && hgt >= 1) || w > 1e7 || hgt > 1e7) return;
    cairo_rectangle_t extents{0, 0, w, hgt};
    recording_.surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    recording_.width = w;
    recording_.height = hgt;
    recordingCr_ = cairo_create(recording_.surface);
    recordingText_ = std::make_unique<PangoTextLayer>(&doc_);
    // Its pictures' warnings are the slide's own page's.
    recordingCanvas_ = std::make_unique<PageCanvas>(recordingCr_, h, &doc_, streams_, recordingText_.get(),
                                                    [](const std::string &) {});
}

void RenderSink::EndSlideRecording() {
    if (recordingCr_ == nullptr) return;
    recording_.work = recordingCanvas_->Work();
    recordingCanvas_.reset();
    recordingText_.reset();
    const bool ok = cairo_status(recordingCr_) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(recordingCr_);
    recordingCr_ = nullptr;
    if (ok) {
        // A deck that gives a slide's pages twice keeps the last drawing of it.
        const auto kept = slideRecordings_.find(slides_);
        if (kept != slideRecordings_.end()) cairo_surface_destroy(kept->second.surface);
        slideRecordings_[slides_] = recording_;
    } else {
        cairo_surface_destroy(recording_.surface);
    }
    recording_ = SlideRecording{};
}

void RenderSink::BeginPage(const SoVectorSectionHeader &given) {
    SoVectorSectionHeader h = given;
    current_ = RenderedPage{};
    doc_.svgText.clear();
    current_.notes = sectionNotes_;
    current_.number = sectionNotes_ ? notesNumber_ : slides_;
    current_.file = options_.format == RenderFormat::Pdf
                        ? options_.stem + ".pdf"
                        : options_.prefix + RenderPageFileName(current_.notes, current_.number, options_.format);
    const std::string label = std::string(current_.notes ? "notes page " : "slide ") +
                              std::to_string(current_.number);
    if (h.right <= h.left || h.bottom <= h.top) {
        // A document without its page size (no document atom) still shows its pages: on the
        // default slide of 10 x 7.5 inches.
        h.left = h.top = 0;
        h.right = kDefaultPageWidth;
        h.bottom = kDefaultPageHeight;
        h.unitsX = h.unitsY = kDefaultUnits;
        if (warn_) warn_(label + ": the section header gives no page size; drawn on a 10 x 7.5 inch page");
    }
    const double w = PageCanvas::WidthPoints(h), hgt = PageCanvas::HeightPoints(h);
    current_.widthPoints = w;
    current_.heightPoints = hgt;
    if (!(w >= 1 && hgt >= 1) || w > 1e7 || hgt > 1e7) {
        current_.error = "the section header gives no drawable page size";
        return;
    }
    const std::string path = options_.toStdout ? "standard output" : Join(options_.directory, current_.file);
    switch (options_.format) {
    case RenderFormat::Png: {
        double scale = options_.dpi / 72.0;
        if (options_.width != 0 || options_.height != 0) {
            const double sx = options_.width != 0 ? options_.width / w : 1e300;
            const double sy = options_.height != 0 ? options_.height / hgt : 1e300;
            scale = std::fmin(sx, sy);
        }
        const double longest = std::fmax(w, hgt) * scale;
        const double pixels = w * hgt * scale * scale;
        const bool tooLarge = longest > kMaxPixelsPerSide || pixels > kMaxPagePixels;
        if (tooLarge) {
            scale *= std::fmin(kMaxPixelsPerSide / longest, std::sqrt(kMaxPagePixels / pixels));
            if (warn_)
                warn_(label + ": the page is too large for " +
                      (options_.width != 0 || options_.height != 0
                           ? std::string("the size asked")
                           : std::to_string(static_cast<int>(options_.dpi)) + " dpi") +
                      "; drawn at a lower resolution");
        }
        // Rounded down when the bound decided the size, so that the image stays within it.
        const auto side = [tooLarge](double v) {
            return std::max(1, static_cast<int>(tooLarge ? std::floor(v) : std::lround(v)));
        };
        const int pw = side(w * scale);
        const int ph = side(hgt * scale);
        target_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
        cr_ = cairo_create(target_);
        cairo_scale(cr_, scale, scale);
        break;
    }
    case RenderFormat::Svg:
        svg_.clear();
        target_ = cairo_svg_surface_create_for_stream(AppendToString, &svg_, w, hgt);
        cr_ = cairo_create(target_);
        break;
    case RenderFormat::Pdf:
        if (current_.notes) {
            // Notes pages follow every slide in the PDF: recorded now, played at the end.
            cairo_rectangle_t extents{0, 0, w, hgt};
            target_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cr_ = cairo_create(target_);
        } else if (StartPdfPage(w, hgt)) {
            if (Thumbnails()) {
                // Recorded once, played into the PDF and into the thumbnail.
                cairo_rectangle_t extents{0, 0, w, hgt};
                pageRecording_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
                pageLinks_.clear();
                RenderMarkPdfRecording(pageRecording_, &pageLinks_);
                cr_ = cairo_create(pageRecording_);
            } else {
                cr_ = cairo_create(pdf_);
            }
        } else {
            current_.error = "cannot write " + path;
            return;
        }
        break;
    }
    canvas_ = std::make_unique<PageCanvas>(cr_, h, &doc_, streams_, textLayer_,
                                           [this, label](const std::string &message) {
                                               if (warn_) warn_(label + ": " + message);
                                           });
    canvas_->SetSlideImages([this](uint32_t slide, double *width, double *height, uint64_t *work) -> cairo_surface_t * {
        const auto found = slideRecordings_.find(slide);
        if (found == slideRecordings_.end()) return nullptr;
        *width = found->second.width;
        *height = found->second.height;
        *work = found->second.work;
        cairo_surface_t *surface = found->second.surface;
        if (options_.format == RenderFormat::Svg)
            svgSources_.emplace(surface, cairo_surface_get_reference_count(surface));
        return surface;
    });
}

namespace {

// Puts the page's text elements last in the SVG Cairo wrote, above every drawing.
bool AddSvgText(std::string *svg, const std::string &text) {
    const size_t end = svg->rfind("</svg>");
    if (end == std::string::npos) return false;
    svg->insert(end, "<g id=\"text\">\n" + text + "</g>\n");
    return true;
}

} // namespace

void RenderSink::EndPage() {
    EndSlideRecording();
    if (current_.number == 0) return;
    // An SVG or PDF page embeds its fonts when it is written; a PNG page has only pixels.
    std::unique_lock<std::recursive_mutex> hold(RenderFontLock(), std::defer_lock);
    if (options_.format != RenderFormat::Png) hold.lock();
    canvas_.reset();
    RenderedPage page = current_;
    current_ = RenderedPage{};
    const std::string label =
        std::string(page.notes ? "notes page " : "slide ") + std::to_string(page.number);
    const std::string path = options_.toStdout   ? "-"
                             : options_.toMemory ? page.file
                                                 : Join(options_.directory, page.file);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (cr_ != nullptr) {
        status = cairo_status(cr_);
        if (pageRecording_ != nullptr) {
            cairo_destroy(cr_);
            cr_ = cairo_create(pdf_);
            cairo_set_source_surface(cr_, pageRecording_, 0, 0);
            cairo_paint(cr_);
            for (const RenderPdfLink &l : pageLinks_) RenderLinkArea(cr_, l.address, l.x0, l.y0, l.x1, l.y1);
            pageLinks_.clear();
        }
        if (options_.format == RenderFormat::Pdf && !page.notes) cairo_show_page(cr_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
    }
    if (pageRecording_ != nullptr) {
        if (page.error.empty() && status == CAIRO_STATUS_SUCCESS)
            page.thumbnail = WriteThumbnail(pageRecording_, page);
        cairo_surface_destroy(pageRecording_);
        pageRecording_ = nullptr;
    }
    cairo_surface_t *target = target_;
    target_ = nullptr;
    const std::string svgText = std::move(doc_.svgText);
    doc_.svgText.clear();
    if (page.error.empty() && status != CAIRO_STATUS_SUCCESS)
        page.error = std::string("drawing failed: ") + cairo_status_to_string(status);
    if (target != nullptr) {
        if (page.error.empty() && options_.format == RenderFormat::Png) {
            std::string why;
            if (!WritePagePng(target, path, &why, options_.toMemory ? &page.bytes : nullptr))
                page.error = why;
        } else if (options_.format == RenderFormat::Svg) {
            cairo_surface_finish(target);
            status = cairo_surface_status(target);
            if (page.error.empty() && status != CAIRO_STATUS_SUCCESS)
                page.error = "cannot write " + path + ": " + cairo_status_to_string(status);
            if (page.error.empty() && !svgText.empty() && !AddSvgText(&svg_, svgText))
                page.error = "cannot write the text of " + path;
            std::string why;
            if (page.error.empty() && options_.toMemory) page.bytes = std::move(svg_);
            else if (page.error.empty() && !HostWriteFile(path, svg_, &why)) page.error = why;
            svg_.clear();
            svg_.shrink_to_fit();
            cairo_surface_destroy(target);
            ReleaseSvgSources();
            target = nullptr;
        } else if (options_.format == RenderFormat::Pdf && page.error.empty()) {
            if (Thumbnails()) page.thumbnail = WriteThumbnail(target, page);
            pages_.push_back(page);
            deferredNotes_.push_back({target, pages_.size() - 1});
            return;
        }
        if (target != nullptr) cairo_surface_destroy(target);
    }
    if (options_.format == RenderFormat::Pdf && pdf_ != nullptr && page.error.empty() &&
        cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
        pdfFailed_ = true;
        page.error = "cannot write " + path;
    }
    // A page that failed leaves no file of its own behind: it was written under a temporary
    // name, removed on failure.
    page.ok = page.error.empty();
    if (!page.ok && warn_) warn_(label + ": not written: " + page.error);
    pages_.push_back(page);
    if (onPage) onPage(pages_.back());
}

bool RenderSink::StartPdfPage(double width, double height) {
    if (pdfFailed_) return false;
    if (pdf_ == nullptr) {
        pdfBytes_.clear();
        pdf_ = cairo_pdf_surface_create_for_stream(AppendToString, &pdfBytes_, width, height);
    } else {
        cairo_pdf_surface_set_size(pdf_, width, height);
    }
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) pdfFailed_ = true;
    return !pdfFailed_;
}

std::string RenderSink::WriteThumbnail(cairo_surface_t *recording, const RenderedPage &page) {
    const double w = page.widthPoints, hgt = page.heightPoints;
    if (!(w >= 1 && hgt >= 1)) return "";
    double scale = options_.thumbnailWidth / w;
    const double longest = std::fmax(w, hgt) * scale, pixels = w * hgt * scale * scale;
    if (longest > kMaxPixelsPerSide || pixels > kMaxPagePixels)
        scale *= std::fmin(kMaxPixelsPerSide / longest, std::sqrt(kMaxPagePixels / pixels));
    const int pw = std::max(1, static_cast<int>(std::floor(w * scale + 0.5)));
    const int ph = std::max(1, static_cast<int>(std::floor(hgt * scale + 0.5)));
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
    cairo_t *cr = cairo_create(image);
    // On white paper, as a viewer shows the PDF: the page's last row and column of pixels
    // may be covered in part only.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    const std::string name = "thumb-" + RenderPageFileName(page.notes, page.number, RenderFormat::Png);
    std::string why;
    const bool ok = drawn && WritePagePng(image, Join(options_.directory, name), &why);
    cairo_surface_destroy(image);
    if (ok) thumbnails_.push_back(name);
    return ok ? name : "";
}

bool RenderSink::Finish() {
    if (finished_) return true;
    finished_ = true;
    std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
    EndPage();
    // The notes pages follow the slides in the order of their slides.
    std::stable_sort(deferredNotes_.begin(), deferredNotes_.end(), [this](const Deferred &a, const Deferred &b) {
        return pages_[a.page].number < pages_[b.page].number;
    });
    for (Deferred &d : deferredNotes_) {
        RenderedPage &page = pages_[d.page];
        bool ok = StartPdfPage(page.widthPoints, page.heightPoints);
        if (ok) {
            cairo_t *cr = cairo_create(pdf_);
            cairo_set_source_surface(cr, d.recording, 0, 0);
            cairo_paint(cr);
            cairo_show_page(cr);
            ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
            cairo_destroy(cr);
        }
        if (!ok) page.error = "cannot write " + Join(options_.directory, page.file);
        page.ok = page.error.empty();
        if (!page.ok && !page.thumbnail.empty()) {
            unlink(Join(options_.directory, page.thumbnail).c_str());
            page.thumbnail.clear();
        }
        if (!page.ok && warn_)
            warn_("notes page " + std::to_string(page.number) + ": not written: " + page.error);
        cairo_surface_destroy(d.recording);
        d.recording = nullptr;
        if (onPage) onPage(page);
    }
    deferredNotes_.clear();
    bool ok = true;
    if (pdf_ != nullptr) {
        WritePdfInformation();
        {
            // Cairo 1.16 loses a block of each CFF font it subsets into the file (the CJK
            // fonts): not ours to free, and not counted as a leak in the sanitizer build.
            [[maybe_unused]] RenderLeaksIgnored ignored;
            cairo_surface_finish(pdf_);
        }
        if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) pdfFailed_ = true;
        cairo_surface_destroy(pdf_);
        pdf_ = nullptr;
        // Written once whole and mended: under a temporary name, renamed when complete.
        if (!pdfFailed_) {
            RenderTidyPdfBytes(&pdfBytes_, &doc_.pdfImages);
            const std::string path =
                options_.toStdout ? "-" : Join(options_.directory, options_.stem + ".pdf");
            if (options_.toMemory) pdfMemory_ = std::move(pdfBytes_);
            else if (!HostWriteFile(path, pdfBytes_, &pdfError_)) pdfFailed_ = true;
        }
        pdfBytes_.clear();
        pdfBytes_.shrink_to_fit();
    }
    if (pdfFailed_) {
        ok = false;
        const std::string why =
            !pdfError_.empty() ? pdfError_ : "cannot write " + Join(options_.directory, options_.stem + ".pdf");
        if (warn_) warn_(why);
        for (RenderedPage &p : pages_) {
            if (p.ok) p.error = why;
            p.ok = false;
            p.thumbnail.clear();
        }
        // The thumbnails of a PDF that is not written go with it.
        for (const std::string &name : thumbnails_) unlink(Join(options_.directory, name).c_str());
        thumbnails_.clear();
    }
    for (const RenderedPage &p : pages_) ok = ok && p.ok;
    return ok;
}

void RenderSink::WritePdfInformation() {
    const std::pair<cairo_pdf_metadata_t, const std::string *> items[] = {
        {CAIRO_PDF_METADATA_TITLE, &metadata_.title},
        {CAIRO_PDF_METADATA_AUTHOR, &metadata_.author},
        {CAIRO_PDF_METADATA_SUBJECT, &metadata_.subject},
        {CAIRO_PDF_METADATA_KEYWORDS, &metadata_.keywords},
        {CAIRO_PDF_METADATA_CREATOR, &metadata_.creator},
        {CAIRO_PDF_METADATA_CREATE_DATE, &metadata_.created},
    };
    for (const auto &[key, value] : items)
        if (!value->empty()) cairo_pdf_surface_set_metadata(pdf_, key, HostCleanUtf8(*value).c_str());
    // The outline: each slide written, by its PDF page (slides come first, in order).
    size_t page = 0;
    for (const RenderedPage &p : pages_) {
        if (p.notes || !p.ok) continue;
        ++page;
        std::string title = p.number <= slideTitles_.size() ? slideTitles_[p.number - 1] : "";
        if (title.empty()) title = "Slide " + std::to_string(p.number);
        const std::string link = "page=" + std::to_string(page);
        cairo_pdf_surface_add_outline(pdf_, CAIRO_PDF_OUTLINE_ROOT, HostCleanUtf8(title).c_str(),
                                      link.c_str(), static_cast<cairo_pdf_outline_flags_t>(0));
    }
}

// ---- the index page -------------------------------------------------------------------

namespace {

// Both kinds of quote are escaped, so the result fits inside attribute values as well as text.
// Bytes of UTF-8 sequences pass through unchanged.
std::string Html(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A relative path as a URL: every byte but the unreserved ones and '/' percent-encoded.
std::string Url(std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters for bytes above 127: 0xE9 must index the table with 14 and 9 to
    // give "%E9". A space becomes "%20".
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

bool RenderWriteIndex(const std::string &directory, const std::vector<RenderIndexDeck> &decks,
                      RenderFormat format, std::string *error) {
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    html += Html(decks.size() == 1 ? (decks[0].title.empty() ? decks[0].name : decks[0].title)
                                   : "ppt97 render");
    html += "</title>\n<style>body{font-family:sans-serif;margin:1em}h1 small{font-weight:normal;"
            "color:#555;margin-left:1em}figure{display:inline-block;margin:0.5em;text-align:center;"
            "vertical-align:top}img{width:240px;border:1px solid #999}.notes img{width:160px}"
            "figcaption{font-size:small}.failed{color:#a00}</style></head><body>\n";
    for (const RenderIndexDeck &deck : decks) {
        // The file's name heads its section, its title property beside it.
        html += "<section>\n<h1>" + Html(deck.name);
        if (!deck.title.empty() && deck.title != deck.name)
            html += " <small>" + Html(deck.title) + "</small>";
        html += "</h1>\n";
        bool anyPage = false;
        for (const RenderedPage &p : deck.pages) anyPage = anyPage || p.ok;
        if (!deck.failure.empty()) html += "<p class=\"failed\">Not drawn: " + Html(deck.failure) + "</p>\n";
        else if (!anyPage) html += "<p>No page drawn.</p>\n";
        if (format == RenderFormat::Pdf && anyPage)
            html += "<p><a href=\"" + Url(deck.pdf) + "\">" + Html(deck.pdf) + "</a></p>\n";
        // The PDF's page of each page: slides first, then notes pages, as the PDF holds them.
        auto pdfPage = [&](const RenderedPage &p) {
            size_t index = 0;
            for (const RenderedPage &q : deck.pages)
                if (q.ok && (p.notes ? (!q.notes || q.number < p.number) : (!q.notes && q.number < p.number)))
                    ++index;
            return index + 1;
        };
        auto figure = [&](const RenderedPage &p) {
            const std::string label = std::string(p.notes ? "Notes page " : "Slide ") + std::to_string(p.number);
            std::string f = std::string("<figure") + (p.notes ? " class=\"notes\"" : "") + ">";
            if (!p.ok) return f + "<figcaption>" + Html(label) + ": not drawn</figcaption></figure>\n";
            const std::string href = format == RenderFormat::Pdf
                                         ? Url(deck.pdf) + "#page=" + std::to_string(pdfPage(p))
                                         : Url(deck.prefix + p.file);
            // PDF pages show their thumbnail, when one was drawn.
            const std::string image = format == RenderFormat::Pdf ? p.thumbnail : p.file;
            f += "<a href=\"" + href + "\">";
            if (!image.empty())
                f += "<img src=\"" + Url(deck.prefix + image) + "\" alt=\"" + Html(label) + "\">";
            else
                f += Html(label);
            f += "</a>";
            if (!image.empty()) f += "<figcaption>" + Html(label) + "</figcaption>";
            return f + "</figure>\n";
        };
        // Each slide with the notes page of its number beside it; notes pages without a slide
        // drawn come after.
        std::set<uint32_t> shownNotes;
        for (const RenderedPage &p : deck.pages) {
            if (p.notes) continue;
            const RenderedPage *notes = nullptr;
            for (const RenderedPage &q : deck.pages)
                if (q.notes && q.number == p.number) notes = &q;
            if (notes == nullptr) {
                html += figure(p);
                continue;
            }
            html += "<div class=\"pair\">" + figure(p) + figure(*notes) + "</div>\n";
            shownNotes.insert(notes->number);
        }
        for (const RenderedPage &p : deck.pages)
            if (p.notes && shownNotes.count(p.number) == 0) html += figure(p);
        html += "</section>\n";
    }
    html += "</body></html>\n";
    return HostWriteFile(Join(directory, "index.html"), html, error);
}
