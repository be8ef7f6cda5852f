// The render sink: follows the sections of a document (kind, header, break), draws each
// selected page into a Cairo recording in points, and writes it as PNG or SVG, or as a page
// of the deck's PDF (slides first, then the notes pages). It also keeps what every page
// needs from the document: registered strings, data links, pattern bitmaps and gradients
// by the handles the host gave for them.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <zlib.h>
#include <sys/stat.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/render/canvas.h"
#include "host/render/pdf_tidy.h"
#include "host/render/png_writer.h"
#include "host/render/render.h"

namespace {

// While one lives, the sanitizer build's leak check passes over what is allocated.
struct RenderLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
    RenderLeaksIgnored() { __lsan_disable(); }
    ~RenderLeaksIgnored() { __lsan_enable(); }
#endif
};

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

std::string Join(const std::string &dir, const std::string &name) {
    if (dir.empty()) return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Writes a page (an RGB24 image) as an 8-bit RGB PNG (png_writer.cpp).
bool WritePagePng(cairo_surface_t *surface, const std::string &path, std::string *error) {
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
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *error = std::strerror(errno);
        return false;
    }
    const bool written = RenderWritePngRgb(f, static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                           data, static_cast<size_t>(stride), error);
    if (!written) {
        std::fclose(f);
        return false;
    }
    if (std::fclose(f) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::string RenderPageFileName(bool notes, uint32_t number, RenderFormat format) {
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03u.%s", notes ? "notes" : "slide", number,
                  format == RenderFormat::Svg ? "svg" : format == RenderFormat::Pdf ? "pdf"
                                                                                    : "png");
    return name;
}

bool RenderParsePages(std::string_view list, std::set<uint32_t> *pages) {
    constexpr uint32_t kMax = 99999;
    if (list.empty()) return false;
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        std::string_view item =
            list.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        auto number = [](std::string_view s, uint32_t *v) {
            if (s.empty() || s.size() > 5) return false;
            uint32_t n = 0;
            for (char c : s) {
                if (c < '0' || c > '9') return false;
                n = n * 10 + static_cast<uint32_t>(c - '0');
            }
            if (n == 0 || n > kMax) return false;
            *v = n;
            return true;
        };
        const size_t dash = item.find('-');
        uint32_t first = 0, last = 0;
        if (dash == std::string_view::npos) {
            if (!number(item, &first)) return false;
            last = first;
        } else if (!number(item.substr(0, dash), &first) ||
                   !number(item.substr(dash + 1), &last) || last < first) {
            return false;
        }
        for (uint32_t n = first; n <= last; ++n) pages->insert(n);
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    return true;
}

RenderSink::RenderSink(RenderOptions options, PictureStreams *streams,
                       std::function<void(const std::string &)> warn)
    : options_(std::move(options)), streams_(streams), warn_(std::move(warn)) {
    doc_.clock = options_.clock;
}

RenderSink::~RenderSink() {
    std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
    canvas_.reset();
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (target_ != nullptr) cairo_surface_destroy(target_);
    for (Deferred &d : deferredNotes_) cairo_surface_destroy(d.recording);
    if (pdf_ != nullptr) cairo_surface_destroy(pdf_);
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
        ++(sectionNotes_ ? notesPages_ : slides_);
        {
            const uint32_t number = sectionNotes_ ? notesPages_ : slides_;
            selected_ = (!sectionNotes_ || options_.notes) &&
                        (options_.pages.empty() || options_.pages.count(number) != 0);
        }
        return;
    case SO_VECTOR_HEADER: {
        SoVectorSectionHeader h{};
        if (!selected_ || cr_ != nullptr || current_.number != 0) return;
        if (call.payload == nullptr || call.payloadSize < sizeof h) return;
        std::memcpy(&h, call.payload, sizeof h);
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
}

void RenderSink::BeginPage(const SoVectorSectionHeader &given) {
    SoVectorSectionHeader h = given;
    current_ = RenderedPage{};
    doc_.svgText.clear();
    current_.notes = sectionNotes_;
    current_.number = sectionNotes_ ? notesPages_ : slides_;
    current_.file = options_.format == RenderFormat::Pdf
                        ? options_.stem + ".pdf"
                        : RenderPageFileName(current_.notes, current_.number, options_.format);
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
    const std::string path = Join(options_.directory, current_.file);
    switch (options_.format) {
    case RenderFormat::Png: {
        double scale = options_.dpi / 72.0;
        const double longest = std::fmax(w, hgt) * scale;
        const double pixels = w * hgt * scale * scale;
        const bool tooLarge = longest > kMaxPixelsPerSide || pixels > kMaxPagePixels;
        if (tooLarge) {
            scale *= std::fmin(kMaxPixelsPerSide / longest, std::sqrt(kMaxPagePixels / pixels));
            if (warn_)
                warn_(label + ": the page is too large for " +
                      std::to_string(static_cast<int>(options_.dpi)) +
                      " dpi; drawn at a lower resolution");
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
        target_ = cairo_svg_surface_create(path.c_str(), w, hgt);
        cr_ = cairo_create(target_);
        break;
    case RenderFormat::Pdf:
        if (current_.notes) {
            // Notes pages follow every slide in the PDF: recorded now, played at the end.
            cairo_rectangle_t extents{0, 0, w, hgt};
            target_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
            cr_ = cairo_create(target_);
        } else if (StartPdfPage(w, hgt)) {
            cr_ = cairo_create(pdf_);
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
}

namespace {

// Puts the page's text elements last in the SVG file Cairo wrote, above every drawing.
bool AddSvgText(const std::string &path, const std::string &text) {
    std::string svg;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        svg.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t end = svg.rfind("</svg>");
    if (end == std::string::npos) return false;
    svg.insert(end, "<g id=\"text\">\n" + text + "</g>\n");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << svg;
    return static_cast<bool>(out.flush());
}

} // namespace

void RenderSink::EndPage() {
    if (current_.number == 0) return;
    // An SVG or PDF page embeds its fonts when it is written; a PNG page has only pixels.
    std::unique_lock<std::recursive_mutex> hold(RenderFontLock(), std::defer_lock);
    if (options_.format != RenderFormat::Png) hold.lock();
    canvas_.reset();
    RenderedPage page = current_;
    current_ = RenderedPage{};
    const std::string label =
        std::string(page.notes ? "notes page " : "slide ") + std::to_string(page.number);
    const std::string path = Join(options_.directory, page.file);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (cr_ != nullptr) {
        status = cairo_status(cr_);
        if (options_.format == RenderFormat::Pdf && !page.notes) cairo_show_page(cr_);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_status(cr_);
        cairo_destroy(cr_);
        cr_ = nullptr;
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
            if (!WritePagePng(target, path, &why)) page.error = "cannot write " + path + ": " + why;
        } else if (options_.format == RenderFormat::Svg) {
            cairo_surface_finish(target);
            status = cairo_surface_status(target);
            if (page.error.empty() && status != CAIRO_STATUS_SUCCESS)
                page.error = "cannot write " + path + ": " + cairo_status_to_string(status);
            if (page.error.empty() && !svgText.empty() && !AddSvgText(path, svgText))
                page.error = "cannot write the text of " + path;
        } else if (options_.format == RenderFormat::Pdf && page.error.empty()) {
            pages_.push_back(page);
            deferredNotes_.push_back({target, pages_.size() - 1});
            return;
        }
        cairo_surface_destroy(target);
    }
    if (options_.format == RenderFormat::Pdf && pdf_ != nullptr && page.error.empty() &&
        cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) {
        pdfFailed_ = true;
        page.error = "cannot write " + path;
    }
    // A page that failed leaves no partial file of its own behind (and nothing else goes).
    struct stat st{};
    if (!page.error.empty() && options_.format != RenderFormat::Pdf &&
        stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        std::remove(path.c_str());
    page.ok = page.error.empty();
    if (!page.ok && warn_) warn_(label + ": not written: " + page.error);
    pages_.push_back(page);
    if (onPage) onPage(pages_.back());
}

bool RenderSink::StartPdfPage(double width, double height) {
    if (pdfFailed_) return false;
    if (pdf_ == nullptr) {
        pdf_ = cairo_pdf_surface_create(Join(options_.directory, options_.stem + ".pdf").c_str(),
                                        width, height);
    } else {
        cairo_pdf_surface_set_size(pdf_, width, height);
    }
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) pdfFailed_ = true;
    return !pdfFailed_;
}

bool RenderSink::Finish() {
    if (finished_) return true;
    finished_ = true;
    std::lock_guard<std::recursive_mutex> hold(RenderFontLock());
    EndPage();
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
        if (!page.ok && warn_)
            warn_("notes page " + std::to_string(page.number) + ": not written: " + page.error);
        cairo_surface_destroy(d.recording);
        d.recording = nullptr;
        if (onPage) onPage(page);
    }
    deferredNotes_.clear();
    bool ok = true;
    if (pdf_ != nullptr) {
        {
            // Cairo 1.16 loses a block of each CFF font it subsets into the file (the CJK
            // fonts): not ours to free, and not counted as a leak in the sanitizer build.
            [[maybe_unused]] RenderLeaksIgnored ignored;
            cairo_surface_finish(pdf_);
        }
        if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS) pdfFailed_ = true;
        cairo_surface_destroy(pdf_);
        pdf_ = nullptr;
        std::string error;
        if (!pdfFailed_ &&
            !RenderTidyPdf(Join(options_.directory, options_.stem + ".pdf"), &error, &doc_.pdfImages)) {
            pdfFailed_ = true;
            if (warn_) warn_(error);
        }
    }
    if (pdfFailed_) {
        ok = false;
        for (RenderedPage &p : pages_) {
            if (p.ok) p.error = "cannot write " + Join(options_.directory, p.file);
            p.ok = false;
        }
    }
    for (const RenderedPage &p : pages_) ok = ok && p.ok;
    return ok;
}

// ---- the index page -------------------------------------------------------------------

namespace {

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
    html += Html(decks.size() == 1 ? decks[0].title : "ppt97 render");
    html += "</title>\n<style>body{font-family:sans-serif;margin:1em}figure{display:inline-block;"
            "margin:0.5em;text-align:center}img{width:240px;border:1px solid #999}"
            "figcaption{font-size:small}</style></head><body>\n";
    for (const RenderIndexDeck &deck : decks) {
        html += "<h1>" + Html(deck.title) + "</h1>\n";
        bool anyPage = false;
        for (const RenderedPage &p : deck.pages) anyPage = anyPage || p.ok;
        if (!anyPage) html += "<p>No page drawn.</p>\n";
        if (format == RenderFormat::Pdf && anyPage)
            html += "<p><a href=\"" + Url(deck.pdf) + "\">" + Html(deck.pdf) + "</a></p>\n";
        for (const RenderedPage &p : deck.pages) {
            const std::string label = std::string(p.notes ? "Notes page " : "Slide ") +
                                      std::to_string(p.number);
            if (!p.ok) {
                html += "<figure><figcaption>" + Html(label) + ": not drawn</figcaption></figure>\n";
                continue;
            }
            if (format == RenderFormat::Pdf) {
                // Slides first, then notes pages, as the PDF holds them.
                size_t index = 0;
                if (!p.notes) {
                    for (const RenderedPage &q : deck.pages) index += !q.notes && q.ok && q.number < p.number;
                } else {
                    for (const RenderedPage &q : deck.pages) index += q.ok && (!q.notes || q.number < p.number);
                }
                html += "<figure><a href=\"" + Url(deck.pdf) + "#page=" +
                        std::to_string(index + 1) + "\">" + Html(label) + "</a></figure>\n";
                continue;
            }
            const std::string href = Url(deck.prefix + p.file);
            html += "<figure><a href=\"" + href + "\"><img src=\"" + href + "\" alt=\"" +
                    Html(label) + "\"></a><figcaption>" + Html(label) + "</figcaption></figure>\n";
        }
    }
    html += "</body></html>\n";
    const std::string path = Join(directory, "index.html");
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(html.data(), 1, html.size(), f) == html.size();
    if (std::fclose(f) != 0 || !ok) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}
