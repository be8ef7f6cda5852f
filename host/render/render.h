// The renderer of the reference host: an output sink that draws each section's vector records
// with Cairo, the way an engine's viewer shows a page, and writes the pages as PNG, SVG or PDF.
//
// Sections are drawn one by one as the filter reads them: the section header gives the page
// (bounds and units, 576 per inch), the vector records of routines 38 and 39 draw on it, and
// the section break ends it. Pictures are read from the document's own streams through the
// byte ranges of their data links; nothing a document names outside itself is opened.
// Text (routines 1, 2, 88, 99, ... between records 1024 and 1025) goes with its frame to a
// TextLayer; the sink's own, PangoTextLayer, lays it out with Pango.
#pragma once

#include <cairo.h>
// gcc says it builds with AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define DZ_RENDER_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DZ_RENDER_LEAK_CHECK 1
#endif
#endif
#if defined(DZ_RENDER_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/render/pdf_tidy.h"

// While one lives, the sanitizer build's leak check passes over what is allocated. For Cairo
// 1.16's finish of a PDF, which loses a block of each CFF font it subsets (the CJK fonts), and
// for Pango's drawing of a line, whose cairo renderer keeps what it made to draw the boxes of
// characters no font has (recording surfaces of a font of its own) past the last reference to
// them: not ours to free.
struct RenderLeaksIgnored {
#if defined(DZ_RENDER_LEAK_CHECK)
    RenderLeaksIgnored() { __lsan_disable(); }
    ~RenderLeaksIgnored() { __lsan_enable(); }
#endif
};

// ------------------------------------------------------------------------------------------
// Picture bytes
// ------------------------------------------------------------------------------------------

// Where the renderer reads the bytes of a picture's data link: a named stream of the document
// ("Pictures", or "PP97_DUALSTORAGE\Pictures" with a backslash between storage and stream).
class PictureStreams {
public:
    virtual ~PictureStreams() = default;
    // Copies length bytes at offset of the stream into out; false when the stream is missing
    // or does not hold the whole range.
    virtual bool Read(std::string_view stream, uint32_t offset, uint32_t length,
                      std::vector<uint8_t> *out) = 0;
    // The stream's length; false when it is missing (or the reader cannot tell).
    virtual bool Size(std::string_view /*stream*/, uint32_t * /*size*/) { return false; }
};

// Reads the streams through the HostFile routines of a document's root storage, as the filter
// does; the root stays the caller's. Streams opened are closed when the object goes.
class HostFilePictureStreams : public PictureStreams {
public:
    explicit HostFilePictureStreams(HostFile *root) : root_(root) {}
    ~HostFilePictureStreams() override;
    bool Read(std::string_view stream, uint32_t offset, uint32_t length,
              std::vector<uint8_t> *out) override;
    bool Size(std::string_view stream, uint32_t *size) override;

private:
    struct Opened {
        std::vector<HostFile *> handles; // storages, then the stream, to close in reverse
        HostFile *stream = nullptr;
        uint32_t size = 0;
    };
    Opened *Open(std::string_view name);
    HostFile *root_;
    std::map<std::string, Opened, std::less<>> opened_;
};

// ------------------------------------------------------------------------------------------
// Decoded pictures
// ------------------------------------------------------------------------------------------

enum class PictureKind : uint8_t { Unknown, Jpeg, Png, Dib, Wmf, Emf, Pict };
const char *PictureKindName(PictureKind kind);

// A picture ready to draw: a raster image, or a vector picture drawn by a callback into the
// unit square (0, 0)-(1, 1) of the current user space. Empty when it could not be decoded.
struct DecodedPicture {
    PictureKind kind = PictureKind::Unknown;
    cairo_surface_t *image = nullptr;  // raster pictures, owned
    std::shared_ptr<void> vector;      // vector pictures: what drawing them needs (their bytes)
    double width = 0, height = 0;      // natural size, pixels or the picture's own units
    // Vector pictures: draws into the unit square; pagePixels, when given, is the painting the
    // page still allows (device pixels), which the picture's shapes spend as they are painted.
    std::function<void(cairo_t *, double *pagePixels)> drawUnit;
    std::string error;                 // why it is empty
    std::string warning;               // what of a vector picture is not drawn, and why
    bool warned = false;               // the warning has been given
    uint64_t cost = 0;                 // bytes a vector picture keeps
    uint64_t work = 1;                 // drawing work of one showing (a page's budget; see canvas.h)
    // Raster pictures with a clear colour: the copy for the colour last drawn, kept so that a
    // picture shown on many pages is one surface, which SVG and PDF pages embed once.
    cairo_surface_t *keyedImage = nullptr; // the picture with its clear colour, owned
    uint32_t keyedColour = 0;
    // SVG and PDF pages: a JPEG or PNG drawn as a stand-in that carries its stored bytes, its
    // pixels never decoded (picture_passthrough.h); stored keeps the bytes for a use that needs
    // the pixels after all (a clear colour, a fill).
    bool standIn = false;
    std::vector<uint8_t> stored;
    std::unique_ptr<DecodedPicture> pixels; // a stand-in's picture decoded, once asked for

    DecodedPicture() = default;
    DecodedPicture(const DecodedPicture &) = delete;
    DecodedPicture &operator=(const DecodedPicture &) = delete;
    ~DecodedPicture();
    bool Ok() const { return image != nullptr || drawUnit != nullptr; }
};

// What the bytes of a picture are, from their first bytes; dibFormat is the picture object's
// format word saying DIB (5009).
PictureKind PictureSniff(const std::vector<uint8_t> &bytes, bool dibFormat);
// Inflates zlib or raw deflate data; false when it is damaged or would exceed maxOut bytes
// (then *overCap, when given, is set).
bool PictureInflate(const std::vector<uint8_t> &in, size_t maxOut, std::vector<uint8_t> *out,
                    bool *overCap = nullptr);
// A DIB as stored (header, colour table, bits) with the bitmap file header in front; false
// when its header is damaged.
bool PictureDibToBmp(const std::vector<uint8_t> &dib, std::vector<uint8_t> *bmp);
// Decodes JPEG, PNG and DIB with gdk-pixbuf; checks WMF, EMF and PICT, which the metafile
// player draws when they are shown. Anything else comes back empty, with a reason.
void PictureDecode(const std::vector<uint8_t> &bytes, PictureKind kind, DecodedPicture *out);
// The same, a JPEG or PNG decoded to at most longestSide pixels on its longer side (smaller
// pictures at their size); other kinds as PictureDecode decodes them.
void PictureDecodeAtMost(const std::vector<uint8_t> &bytes, PictureKind kind, uint32_t longestSide,
                         DecodedPicture *out);

// ------------------------------------------------------------------------------------------
// The canvas: the drawing state of one page and the records that change it
// ------------------------------------------------------------------------------------------

// Receives the text of a page. A text frame (804) or point text (786) arrives with the
// transform of the moment in the context; between begin text (1024) and end text (1025) every
// call (characters, attributes, fonts) comes through Output. The base class draws nothing.
class TextLayer {
public:
    virtual ~TextLayer() = default;
    virtual void Frame(cairo_t * /*cr*/, const DzTextFrame * /*frame*/, const DzPoint * /*at*/) {}
    virtual void BeginText(cairo_t * /*cr*/) {}
    virtual void Output(cairo_t * /*cr*/, const OutputCall & /*call*/) {}
    virtual void EndText(cairo_t * /*cr*/) {}
};

// One picture object (routine 45) as the canvas keeps it, with the texture tiling that came
// with it inside its tag.
struct PictureObject {
    DzPictureObject record{};
    bool hasTiling = false;
    DzTextureTiling tiling{};
};

// The data links (routine 96 with its attributes on routine 99) and registered strings
// (routine 51) of a document; they are made at open and used by every page.
struct DataLink {
    uint32_t streamName = 0;   // attribute 1: handle of the stream name
    uint32_t fileName = 0;     // attribute 2: a linked file, never opened
    bool linkedFile = false;
    bool hasRange = false;     // attribute 8
    uint32_t offset = 0, length = 0;
    bool deflated = false;     // attribute 8192
    uint32_t target = 0;       // attribute 128 or 512: handle of a hyperlink's address
};

// Everything the renderer keeps across the sections of one document.
struct RenderDocument {
    std::map<uint32_t, std::string> strings;  // routine 51 handles
    std::map<uint32_t, DataLink> links;       // routine 96 handles
    std::map<uint32_t, std::string> fonts;    // the font table (routine 104): number to name
    uint32_t charSet = DZ_CHARSET_UNICODE;    // of the characters that follow (routine 90)
    // SVG pages: the page's text as SVG text elements, invisible over the drawn glyphs, so
    // that the text can be selected and searched; the sink adds them when it writes the page.
    std::string svgText;
    std::map<uint32_t, DzPatternBitmap> patterns; // routine 91 handles
    std::map<uint32_t, DzGradient> gradients;     // routine 92 handles
    uint32_t linkOpen = 0;     // the link whose attributes are being given, 0 for none
    HostClock clock;           // the moment automatic dates show
    // Decoded pictures by data-link handle; a picture shown on many pages is decoded once.
    std::map<uint32_t, std::unique_ptr<DecodedPicture>> decoded;
    uint64_t decodedBytes = 0; // their pixels, and the bytes vector pictures keep
    // PDF pages: the image data of the PNGs drawn as stand-ins, by the name their stand-in
    // gives, put in their place once the file is written.
    std::map<std::string, PdfImageData> pdfImages;
    // PDF pages that are also drawn as thumbnails: the stand-ins carry their pixels, decoded
    // to at most this many on their longer side (0: none), beside their stored bytes, for the
    // thumbnail to show. A picture is seldom shown wider than the page, which the thumbnail
    // shows at its own width; decoded and scaled down from their full size, the pictures cost
    // most of the time of the thumbnails.
    uint32_t standInLongestSide = 0;
    // PNG pages: the slide recordings notes pages show are played onto pixels too, so no
    // picture comes as a stand-in, even in a recording.
    bool pixelPages = false;
};

// Draws the vector records of one page (host/render/canvas.h).
class PageCanvas;

// ------------------------------------------------------------------------------------------
// Text
// ------------------------------------------------------------------------------------------

// Lays out each text of a page with Pango and draws it when the text ends: paragraphs with
// their fonts (the font table's names, found through fontconfig), sizes, colours, styles,
// alignment, indents, spacing, tab stops and bullets, wrapped at the frame's width unless the
// frame says not to wrap, anchored at the frame's top, middle or bottom and never clipped.
// Glyphs stay text in PDF and SVG; hyperlinked runs link to their address (web, file server
// or mail addresses only) in PDF and SVG.
class PangoTextLayer : public TextLayer {
public:
    explicit PangoTextLayer(RenderDocument *doc);
    ~PangoTextLayer() override;
    PangoTextLayer(const PangoTextLayer &) = delete;
    PangoTextLayer &operator=(const PangoTextLayer &) = delete;
    void Frame(cairo_t *cr, const DzTextFrame *frame, const DzPoint *at) override;
    void BeginText(cairo_t *cr) override;
    void Output(cairo_t *cr, const OutputCall &call) override;
    void EndText(cairo_t *cr) override;

    struct State;
private:
    std::unique_ptr<State> state_;
};

// Cairo's FreeType font faces are shared by every thread without a lock of their own, so
// documents rendered side by side take this lock wherever fonts are used: laying out and
// drawing a text, and writing a page (a PDF or SVG embeds its fonts then).
std::recursive_mutex &RenderFontLock();

// Only addresses of the web, of files on servers and of mail become links in a page: a page
// is opened in viewers and browsers, where a script address would run.
bool RenderLinkableAddress(std::string_view address);
// Whether cr draws a PDF page: onto the PDF surface, or into the recording of a PDF page that
// is played into the PDF (RenderMarkPdfRecording); links are made only there.
bool RenderOnPdf(cairo_t *cr);
// A link of a PDF page drawn into a recording: made on the page once the recording is played.
struct RenderPdfLink {
    std::string address;
    double x0, y0, x1, y1; // device space
};
void RenderMarkPdfRecording(cairo_surface_t *recording, std::vector<RenderPdfLink> *links);
// Makes the area x0..x1, y0..y1 of a PDF page (device space) a link to the address.
void RenderLinkArea(cairo_t *cr, const std::string &address, double x0, double y0, double x1,
                    double y1);

// The Unicode character that a character of a symbol font (Symbol, Wingdings, Wingdings 2 and 3,
// Webdings, Zapf Dingbats, Monotype Sorts) shows, by its byte or its private-use code 0xF0xx,
// or 0 when the font is no symbol font or the font shows nothing there.
uint32_t TextSymbolCharacter(std::string_view font, uint32_t ch);
bool TextIsSymbolFont(std::string_view font);
// The number n of an automatically numbered paragraph in its DZ_NUMBER_* scheme, with the
// scheme's signs ("3.", "iv)", "(C)"); an unknown scheme writes "n.".
std::string TextBulletNumber(uint32_t scheme, uint32_t n);

// ------------------------------------------------------------------------------------------
// The sink: pages to files
// ------------------------------------------------------------------------------------------

enum class RenderFormat : uint8_t { Png, Svg, Pdf };

struct RenderOptions {
    RenderFormat format = RenderFormat::Png;
    double dpi = 96;
    bool notes = false;            // draw the notes pages too
    std::set<uint32_t> pages;      // slide (and notes page) numbers, 1-based; empty: all
    std::string directory;         // where the files go; must exist
    std::string stem = "slides";   // the PDF is directory/stem.pdf
    HostClock clock;               // the moment automatic dates show
    // PNG pages of this many pixels across or down (0: from dpi); with both, the page fits
    // inside them. Proportions are kept.
    uint32_t width = 0, height = 0;
    bool toStdout = false;         // the PDF, or the one page selected, goes to standard output
    // Draws only every shares-th page, from the share-th (counted from 0): a deck drawn by
    // several processes side by side, each its share.
    uint32_t share = 0, shares = 1;
    std::string prefix;            // PNG and SVG: put before each page's file name ("thumb-")
    // PDF written to a directory: each page also as a PNG of this many pixels across,
    // "thumb-slide-001.png" beside the PDF, drawn from the page's one recording (0: none).
    uint32_t thumbnailWidth = 0;
    // Nothing is written: each PNG or SVG page's bytes are kept in its RenderedPage::bytes,
    // the PDF's in the sink (PdfBytes).
    bool toMemory = false;
    // Draws only this section, by its place in the document from 1 (slides and notes pages
    // counted together), in place of pages, notes and shares; 0: as they select. A notes
    // page's slide image needs notes set as well.
    uint32_t section = 0;
};

// The document information of a PDF; empty members are left out.
struct RenderPdfMetadata {
    std::string title, author, subject, keywords, creator;
    std::string created;           // ISO 8601, such as 2001-05-04T10:20:00Z
};

struct RenderedPage {
    bool notes = false;
    // 1-based among the slides; a notes page has the number of the slide it belongs to (a
    // notes page that names no slide, or a slide whose notes page came already: its place
    // among the notes pages, or the next number after it that no notes page has)
    uint32_t number = 0;
    std::string file;              // the file name in the directory (PNG, SVG), or the PDF's
    bool ok = false;
    std::string error;             // why the page was not written
    double widthPoints = 0, heightPoints = 0;
    std::string thumbnail;         // PDF: a small PNG of the page beside the PDF, when drawn
    std::string bytes;             // toMemory: the PNG or SVG page
};

// Draws each selected section of a document and writes it: straight onto the page's image,
// SVG or PDF surface, or for a PDF's notes pages into a recording played after the slides, in
// the order of their slides. With notes pages drawn, every slide is also recorded (in points,
// whether it is written or not), so that a notes page's slide image shows it. Warnings
// (pictures drawn as placeholders) and page failures go to warn, one line each, naming the page.
class RenderSink : public OutputSink {
public:
    RenderSink(RenderOptions options, PictureStreams *streams,
               std::function<void(const std::string &)> warn);
    ~RenderSink() override;
    void Entry(EntryPoint ep, int32_t result) override;
    void Output(const OutputCall &call) override;
    // Ends the document: writes the PDF. False when a page or the PDF could not be written.
    bool Finish();
    const std::vector<RenderedPage> &Pages() const { return pages_; }
    uint32_t Slides() const { return slides_; } // the document's slides, drawn or not
    // toMemory: the PDF that Finish made (empty when none was, or it failed).
    const std::string &PdfBytes() const { return pdfMemory_; }
    // PDF: the document information and the outline, one entry per slide with its title
    // (slideTitles[0] for slide 1; an empty title reads "Slide N"). Set before Finish.
    void SetPdfMetadata(RenderPdfMetadata metadata) { metadata_ = std::move(metadata); }
    void SetSlideTitles(std::vector<std::string> titles) { slideTitles_ = std::move(titles); }
    // Called after each page is written.
    std::function<void(const RenderedPage &)> onPage;
    // Where the text of the pages goes; by default a PangoTextLayer. Set before the first
    // section; the layer stays the caller's.
    void SetTextLayer(TextLayer *text) { textLayer_ = text != nullptr ? text : &text_; }

private:
    void DocumentCall(const OutputCall &call);
    void BeginPage(const SoVectorSectionHeader &header);
    void EndPage();
    void BeginSlideRecording(const SoVectorSectionHeader &header);
    void EndSlideRecording();
    uint32_t NotesPageNumber();
    bool StartPdfPage(double width, double height);
    // Draws a recorded page as its thumbnail beside the PDF; the file's name, or "" on failure.
    std::string WriteThumbnail(cairo_surface_t *recording, const RenderedPage &page);
    bool Thumbnails() const {
        return options_.format == RenderFormat::Pdf && options_.thumbnailWidth != 0 && !options_.toStdout;
    }
    void WritePdfInformation();

    RenderOptions options_;
    PictureStreams *streams_;
    std::function<void(const std::string &)> warn_;
    RenderDocument doc_;
    PangoTextLayer text_{&doc_};
    TextLayer *textLayer_ = &text_;

    bool sectionNotes_ = false;
    uint32_t slides_ = 0, notesPages_ = 0;
    uint32_t sections_ = 0;           // sections begun, slides and notes pages together
    uint32_t notesSlide_ = 0;         // the slide the notes section names (DZ_TAG_NOTES_SLIDE)
    uint32_t notesNumber_ = 0;        // the number the notes section is given, 0 until its header
    std::set<uint32_t> notesNumbers_; // the numbers given to notes pages so far
    bool selected_ = false;
    cairo_surface_t *target_ = nullptr;   // the page's own surface (PNG, SVG, deferred notes)
    cairo_t *cr_ = nullptr;
    std::unique_ptr<PageCanvas> canvas_;
    RenderedPage current_;

    std::string svg_;                     // the SVG page as Cairo writes it
    cairo_surface_t *pdf_ = nullptr;
    std::string pdfBytes_;                // the PDF as Cairo writes it, written out at the end
    std::string pdfMemory_;               // toMemory: the PDF, mended, once finished
    bool pdfFailed_ = false;
    std::string pdfError_;
    RenderPdfMetadata metadata_;
    std::vector<std::string> slideTitles_;
    struct Deferred {
        cairo_surface_t *recording;
        size_t page; // index in pages_
    };
    std::vector<Deferred> deferredNotes_; // PDF: notes pages, recorded, follow every slide

    // The slides as notes pages show them, by slide number.
    struct SlideRecording {
        cairo_surface_t *surface = nullptr;
        double width = 0, height = 0; // points
        uint64_t work = 0;            // the drawing work it holds (PageCanvas::Work)
    };
    std::map<uint32_t, SlideRecording> slideRecordings_;
    // SVG: the slide recordings the page being drawn shows, with the references each had
    // before the page drew it (see ReleaseSvgSources).
    std::map<cairo_surface_t *, unsigned int> svgSources_;
    void ReleaseSvgSources();
    SlideRecording recording_;        // the slide being recorded
    cairo_t *recordingCr_ = nullptr;
    std::unique_ptr<PangoTextLayer> recordingText_;
    std::unique_ptr<PageCanvas> recordingCanvas_;
    // PDF with thumbnails: the slide page's recording, played into the PDF and the thumbnail.
    cairo_surface_t *pageRecording_ = nullptr;
    std::vector<RenderPdfLink> pageLinks_; // its links
    std::vector<std::string> thumbnails_; // the thumbnails written
    std::vector<RenderedPage> pages_;
    bool finished_ = false;
};

// The file name of a page: "slide-001.png", "notes-012.svg".
std::string RenderPageFileName(bool notes, uint32_t number, RenderFormat format);
// Parses "1,3-5" into page numbers (1 to 99999); false on anything else.
bool RenderParsePages(std::string_view list, std::set<uint32_t> *pages);

// One deck of the index page.
struct RenderIndexDeck {
    std::string name;              // the file's name
    std::string title;             // the deck's title property; may be empty
    std::string failure;           // why nothing of it was drawn, when nothing was
    std::string prefix;            // the path of its pages relative to the index ("" or "STEM/")
    std::string pdf;               // PDF format: the PDF's path relative to the index
    std::vector<RenderedPage> pages;
};
// Writes directory/index.html: every page as a thumbnail linking to the full picture (PDF:
// a link to the page in the PDF), with each deck's title and the page numbers.
bool RenderWriteIndex(const std::string &directory, const std::vector<RenderIndexDeck> &decks,
                      RenderFormat format, std::string *error);
