// The Python module ppt97: reads decks through dozud_iz97.so with the reference host, as the
// ppt97 tool does, and gives their properties, pages, pictures and Markdown, and pages drawn
// as PNG, SVG or PDF bytes. The filter's and the renderer's work runs without the GIL.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/render/canvas.h"
#include "host/render/picture_store.h"
#include "host/render/render.h"

#ifndef DZ_VERSION
// Used when the build defines no version. The value has to be a string literal, because it is
// joined to another literal for the PDF creator text as well as being `__version__`.
#define DZ_VERSION "unknown"
#endif
// Where an installation keeps the filter, relative to the module's directory.
#ifndef DZ_MODULE_FILTER_DIR
#define DZ_MODULE_FILTER_DIR "../../dozud_iz97"
#endif

namespace py = pybind11;

namespace {

constexpr char kFilterName[] = "dozud_iz97.so";

// ---- the filter, loaded once for the process ------------------------------------------------

// The directory of this module's own file, with its final slash.
std::string ModuleDirectory() {
    // dladdr finds the shared object that holds this very function, so the directory comes from
    // where the module was loaded, not from the working directory. If the lookup fails the result
    // is empty, and the filter's path is then a relative one.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&ModuleDirectory), &info) == 0 || info.dli_fname == nullptr)
        return "";
    std::string dir(info.dli_fname);
    const size_t slash = dir.rfind('/');
    // Keeps the text up to and including the last slash: in "/a/b/m.so" the slash is at index 4,
    // so 5 characters stay, "/a/b/". A name without a slash leaves an empty string.
    dir.resize(slash == std::string::npos ? 0 : slash + 1);
    return dir;
}

// The filter beside the module (the build tree), else the installed one under the prefix.
std::string FilterPath() {
    const std::string dir = ModuleDirectory();
    const std::string beside = dir + kFilterName;
    // The directory macro and "/" are joined by the compiler, so an override of
    // DZ_MODULE_FILTER_DIR has to be a string literal. A relative one is resolved from the
    // module's directory, since `dir` comes first.
    const std::string installed = dir + DZ_MODULE_FILTER_DIR "/" + kFilterName;
    // The installed copy is chosen when it exists and none lies beside the module. When neither
    // exists the path beside the module is returned, so that is the one the load error names.
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
}

// The outcome of the one load attempt. `library` and `error` are written inside the call_once and
// read after it, so readers need no further lock.
struct LoadedFilter {
    std::once_flag once;
    FilterLibrary library;
    std::string error; // why it could not be loaded; empty when it was
};

// Both reading and rendering call this with the GIL released, so several threads may arrive at
// once; call_once makes the others wait for the first. A failed load returns normally from the
// lambda and so counts as done: the same error is reported for the rest of the process, without
// another attempt.
LoadedFilter &Filter() {
    static LoadedFilter filter;
    std::call_once(filter.once, [] {
        const std::string path = FilterPath();
        std::string why;
        if (!HostLoadFilter(path, &filter.library, &why))
            filter.error = "cannot load the filter " + path + ": " + why;
    });
    return filter;
}

// ---- errors ---------------------------------------------------------------------------------

// The exception classes, made once when the module is imported.
struct Errors {
    PyObject *base = nullptr;       // ppt97.Error
    PyObject *unreadable = nullptr; // not a compound document, or no such file
    PyObject *notFound = nullptr;   // also FileNotFoundError
    PyObject *refused = nullptr;    // the filter refused the deck
    PyObject *encrypted = nullptr;  // ... because it is protected with a password
    PyObject *damaged = nullptr;    // a stream ends before its stated size
    PyObject *hostCheck = nullptr;  // the filter did not end within the host's bounds
    PyObject *render = nullptr;     // a page that could not be drawn
    PyObject *warning = nullptr;    // ppt97.DeckWarning
};
// Holds the reference NewClass returns for each class and does not give it back, so the pointers
// stay valid even if a script deletes the name from the module. They are plain pointers, so no
// destructor touches Python when the process ends.
Errors gErrors;

// A failure as a plain value, which code running without the GIL can record; ErrorClass turns it
// into a Python class once the GIL is held again.
enum class Failure : uint8_t { None, Filter, Unreadable, NotFound, Refused, Encrypted, Damaged, HostCheck };

// Filter has no class of its own and becomes ppt97.Error. None ends there too, so Render tests for
// None first and picks RenderError itself.
PyObject *ErrorClass(Failure f) {
    switch (f) {
    case Failure::Unreadable: return gErrors.unreadable;
    case Failure::NotFound: return gErrors.notFound;
    case Failure::Refused: return gErrors.refused;
    case Failure::Encrypted: return gErrors.encrypted;
    case Failure::Damaged: return gErrors.damaged;
    case Failure::HostCheck: return gErrors.hostCheck;
    default: return gErrors.base;
    }
}

// Raises an exception of the class with the message; deck, when given, is what was read
// before the fault (the exception's "deck" attribute, else None).
[[noreturn]] void Raise(PyObject *type, const std::string &message, py::object deck = py::none()) {
    // The instance is made here, not left to Python, so that `deck` can be set on it before it is
    // raised. The GIL must be held. error_already_set then carries the pending Python error
    // through the C++ frames to pybind11, which hands it back to the interpreter.
    py::object exception = py::reinterpret_borrow<py::object>(type)(message);
    exception.attr("deck") = deck;
    PyErr_SetObject(type, exception.ptr());
    throw py::error_already_set();
}

void Warn(const std::string &message) {
    // A nonzero result means the user's warning filters turned the warning into an exception. That
    // error is already pending in Python and has to be passed on by throwing.
    if (PyErr_WarnEx(gErrors.warning, message.c_str(), 1) != 0) throw py::error_already_set();
}

// ---- where a deck comes from ----------------------------------------------------------------

struct Source {
    std::string path;                        // a file, or empty
    std::shared_ptr<const std::string> bytes; // a deck in memory, or null
    std::string Label() const { return bytes != nullptr ? "<bytes>" : path; }
    // "PATH: " before a message about a file; nothing for bytes.
    std::string Prefix() const { return bytes != nullptr ? "" : path + ": "; }
};

// Opens the deck afresh for each reading and each rendering. A non-null result belongs to the
// caller, who must pass it to HostCloseFile exactly once; in both callers the Source outlives the
// open file.
HostFile *OpenSource(const Source &source, std::string *error) {
    if (source.bytes != nullptr)
        return HostOpenCompoundMemory(source.bytes->data(), source.bytes->size(), error);
    return HostOpenCompoundFile(source.path.c_str(), error);
}

// ---- reading a deck -------------------------------------------------------------------------

// The page size each section's header gives, sections counted by their kind calls as the
// text collector and the renderer count them.
class PageSizeSink : public OutputSink {
public:
    struct Size {
        bool known = false;
        double width = 0, height = 0;
    };
    // A kind call opens a new entry, and a vector header fills the latest entry if it has no size
    // yet. A header before the first section is ignored, a second good one in the same section
    // changes nothing, and a section without a header keeps its place with `known` false, so later
    // indexes do not shift.
    void Output(const OutputCall &call) override {
        if (call.id == SO_SECTION_KIND) {
            sizes_.emplace_back();
        } else if (call.id == SO_VECTOR_HEADER && !sizes_.empty() && !sizes_.back().known &&
                   call.payload != nullptr && call.payloadSize >= sizeof(SoVectorSectionHeader)) {
            // Copied out because a raw payload pointer need not be aligned for the struct; the
            // size test above ensures that the whole header is there to copy.
            SoVectorSectionHeader h{};
            std::memcpy(&h, call.payload, sizeof h);
            // An empty or reversed rectangle is skipped and leaves `known` false, so a later
            // header of the same section can still give the size.
            if (h.right > h.left && h.bottom > h.top)
                sizes_.back() = {true, PageCanvas::WidthPoints(h), PageCanvas::HeightPoints(h)};
        }
    }
    const std::vector<Size> &Sizes() const { return sizes_; }

private:
    // Entry i belongs to section i + 1, the number a page is rendered by.
    std::vector<Size> sizes_;
};

// What one reading of a deck gives, made without the GIL.
struct ReadResult {
    Failure failure = Failure::None;
    std::string message;      // the failure's, as ppt97 says it
    bool partial = false;     // what was read before the failure is kept below
    std::string pagesJson;    // the pages as `ppt97 text --format json` gives them, in brackets
    std::string propertiesJson;
    std::string markdown;     // as `ppt97 text --format markdown` prints it
    std::vector<PageSizeSink::Size> sizes;
    std::vector<TextPage> pages;
    std::vector<StorePicture> pictures;
};

// Reads the whole deck in one drive of the filter and returns failures as values, since raising a
// Python exception needs the GIL, which the caller has released. After the drive come the
// pictures, the damage report and the close, in that order, and then the collectors' results are
// put into `out`.
ReadResult ReadDeck(const Source &source, const HostClock &clock) {
    ReadResult out;
    LoadedFilter &filter = Filter();
    if (!filter.error.empty()) {
        out.failure = Failure::Filter;
        out.message = filter.error;
        return out;
    }
    std::string error;
    HostFile *root = OpenSource(source, &error);
    if (root == nullptr) {
        struct stat st{};
        // The failed open does not tell a missing file from a bad one, so stat is asked
        // afterwards. ENOENT alone counts as not found; a file that exists but may not be read is
        // Unreadable, and so is any deck in memory. errno is read directly after stat, before
        // another call can change it.
        const bool missing = source.bytes == nullptr && stat(source.path.c_str(), &st) != 0 && errno == ENOENT;
        out.failure = missing ? Failure::NotFound : Failure::Unreadable;
        out.message = "cannot be read as a compound document: " + error;
        return out;
    }
    try {
        TextCollector text(clock);
        PropertyCollector properties;
        PageSizeSink sizes;
        PictureStoreSink pictures;
        // One drive feeds all four collectors, so the texts and the page sizes come from the same
        // sequence of sections and can be matched by index later.
        TeeSink tee;
        tee.Add(&text);
        tee.Add(&properties);
        tee.Add(&sizes);
        tee.Add(&pictures);
        const DriveResult r = HostDriveDocument(filter.library, root, DriveOptions{}, tee);
        if (r.status == DriveStatus::Refused) {
            // Asked before the close, since it needs the open file; the text is a copy and
            // outlives it.
            const std::string damage = HostCompoundFileDamage(root);
            HostCloseFile(root);
            // Tells the catch block that the file is closed already. Without it, an exception from
            // the string building below would close the file a second time.
            root = nullptr;
            // Damage outranks the filter's own answer. If damage is reported and the code is
            // DZ_ERR_ENCRYPTED, the failure is Damaged, and the message gives the damage first and
            // the refusal after it.
            out.failure = !damage.empty()                        ? Failure::Damaged
                          : r.openResult == DZ_ERR_ENCRYPTED     ? Failure::Encrypted
                                                                 : Failure::Refused;
            out.message = (damage.empty() ? "" : "damaged: " + damage + "; ") + HostRefusalMessage(r.openResult);
            return out;
        }
        // Reads the picture bytes from the compound file by what the sink collected during the
        // drive, so it has to stand between the drive and the close.
        out.pictures = PictureStoreRead(root, pictures);
        const std::string damage = HostCompoundFileDamage(root);
        HostCloseFile(root);
        root = nullptr;
        // Damage is tested first, so a deck that is damaged and also stopped by the host's checks
        // is reported as damaged.
        if (!damage.empty()) {
            out.failure = Failure::Damaged;
            out.message = "damaged: " + damage;
        } else if (r.status == DriveStatus::HostError) {
            out.failure = Failure::HostCheck;
            out.message = "host-side check failed: " + r.error;
        }
        // Both failures that reach this line keep what was read, and OpenDeck attaches it to the
        // exception as its `deck`.
        out.partial = out.failure != Failure::None;
        out.pagesJson = "[";
        text.AppendJsonPages(out.pagesJson);
        out.pagesJson += "]";
        properties.AppendJson(out.propertiesJson);
        // What ppt97 prints: the Markdown, ending in one line end.
        HostAppendMarkdown(text.Pages(), out.markdown);
        // Takes off one line end at most and then adds one: "a" and "a\n" both give "a\n". A lone
        // "\n" becomes empty and stays empty, so a deck without text gives an empty string.
        if (!out.markdown.empty() && out.markdown.back() == '\n') out.markdown.pop_back();
        if (!out.markdown.empty()) out.markdown += '\n';
        out.sizes = sizes.Sizes();
        out.pages = text.Pages();
    } catch (...) {
        // The host's collectors ran out of memory.
        if (root != nullptr) HostCloseFile(root);
        // Drops everything gathered so far, including `partial`, so a half-filled result cannot
        // pass for a partial deck.
        out = ReadResult{};
        out.failure = Failure::HostCheck;
        out.message = "the host ran out of memory";
    }
    return out;
}

// ---- the Python objects ---------------------------------------------------------------------

// What rendering a page needs of its deck.
struct DeckSource {
    Source source;
    HostClock clock;
    RenderPdfMetadata metadata;
    std::vector<std::string> slideTitles; // the PDF outline's entry of each slide
};

struct Picture {
    uint32_t number = 0;
    std::string kind, extension, error;
    // Starts as an empty bytes object, not None, so a picture that is not written as a file still
    // has a length for `__repr__`.
    py::bytes bytes;
    bool used = false;
};

struct Page {
    std::shared_ptr<const DeckSource> deck;
    // Counts slides and notes pages together, while `number` counts each kind on its own: in a
    // deck of three slides followed by notes pages, the first notes page has section 4 and number
    // 1.
    uint32_t section = 0; // from 1
    std::string kind;
    uint32_t number = 0;
    py::object slide = py::none();
    py::object size = py::none();
    py::object title = py::none();
    py::list blocks, paragraphs, hyperlinks, tables;
    // The lists above are the same objects as those in this dict. as_dict() gives a shallow copy:
    // a caller's added or removed keys stay out of the page, but the nested lists are shared with
    // it.
    py::dict data; // the page as `ppt97 text --format json` writes it, with its size

    py::bytes Render(const std::string &format, double dpi, std::optional<int64_t> width,
                     std::optional<int64_t> height) const;
};

struct Deck {
    std::string file;
    py::dict properties;
    py::list pages, pictures;
    std::string markdown;
};

RenderFormat FormatOf(const std::string &format) {
    if (format == "png") return RenderFormat::Png;
    if (format == "svg") return RenderFormat::Svg;
    if (format == "pdf") return RenderFormat::Pdf;
    throw py::value_error("format takes \"png\", \"svg\" or \"pdf\", not \"" + format + "\"");
}

// Opens the deck again and drives the filter with a sink set to this page's section. Arguments are
// checked first, while Python errors can be raised; the drawing then runs without the GIL and
// leaves its outcome in local C++ variables, which become warnings, an exception or bytes once the
// GIL is back.
py::bytes Page::Render(const std::string &format, double dpi, std::optional<int64_t> width,
                       std::optional<int64_t> height) const {
    RenderOptions ro;
    ro.format = FormatOf(format);
    // The bounds of ppt97 render's --dpi, --width and --height.
    if (!(dpi >= 1 && dpi <= 2400)) throw py::value_error("dpi takes 1 to 2400");
    // Sides that were not given are skipped. The check must come before the casts to uint32_t
    // below, which would turn -1 into 4294967295.
    for (const auto &side : {width, height})
        if (side && (*side < 1 || *side > 16384)) throw py::value_error("width and height take 1 to 16384 pixels");
    if ((width || height) && ro.format != RenderFormat::Png)
        throw py::value_error("width and height size PNG pages; SVG and PDF pages keep their size in points");
    ro.dpi = dpi;
    // Zero stands for a side that was not given; it cannot be mistaken for a request, because
    // given values are at least 1.
    ro.width = static_cast<uint32_t>(width.value_or(0));
    ro.height = static_cast<uint32_t>(height.value_or(0));
    ro.toMemory = true;
    ro.section = section;
    ro.notes = kind == "notes"; // a notes page shows its slide's drawing
    ro.clock = deck->clock;
    ro.stem = "deck";

    const std::string label = (kind == "notes" ? "notes page " : "slide ") + std::to_string(number);
    // Declared outside the block so that they outlive it. Nothing inside the block may raise or
    // touch Python objects; it fills these instead.
    std::string failure, bytes;
    Failure kindOfFailure = Failure::None;
    std::vector<std::string> warnings;
    {
        py::gil_scoped_release release;
        LoadedFilter &filter = Filter();
        std::string error;
        // A null root has two causes, a filter that did not load or a source that did not open, so
        // the filter's error is tested first below.
        HostFile *root = filter.error.empty() ? OpenSource(deck->source, &error) : nullptr;
        if (!filter.error.empty()) {
            failure = filter.error;
        } else if (root == nullptr) {
            kindOfFailure = Failure::Unreadable;
            failure = "cannot be read as a compound document: " + error;
        } else {
            try {
                // The streams read from `root` and the sink holds a pointer to them. Both live
                // inside the try block, with the sink declared last, so the sink goes first, then
                // the streams, and the file is closed after both.
                HostFilePictureStreams streams(root);
                // Warnings are collected here and issued later, because PyErr_WarnEx needs the
                // GIL.
                RenderSink sink(ro, &streams, [&warnings](const std::string &m) { warnings.push_back(m); });
                sink.SetPdfMetadata(deck->metadata);
                sink.SetSlideTitles(deck->slideTitles);
                const DriveResult r = HostDriveDocument(filter.library, root, DriveOptions{}, sink);
                // Called before the pages and the PDF bytes are taken from the sink.
                sink.Finish();
                if (r.status == DriveStatus::Refused) {
                    kindOfFailure = r.openResult == DZ_ERR_ENCRYPTED ? Failure::Encrypted : Failure::Refused;
                    failure = HostRefusalMessage(r.openResult);
                } else {
                    const RenderedPage *drawn = nullptr;
                    // Ends on the last page the sink holds, or on null if it has none. The pointer
                    // leads into the sink, so the bytes are copied out before the sink's scope
                    // ends.
                    for (const RenderedPage &p : sink.Pages()) drawn = &p;
                    if (drawn == nullptr) failure = label + ": not drawn";
                    else if (!drawn->ok)
                        failure = label + ": not drawn: " + drawn->error;
                    else bytes = ro.format == RenderFormat::Pdf ? sink.PdfBytes() : drawn->bytes;
                    // Turns a page marked as drawn but without bytes into an error, so the caller
                    // does not get an empty file.
                    if (failure.empty() && bytes.empty())
                        failure = label + ": not drawn";
                }
            } catch (...) {
                failure = "the host ran out of memory";
            }
            // The one close for success, refusal and exception alike; the catch above lets nothing
            // past it.
            HostCloseFile(root);
        }
    }
    // Given before the failure is raised, so the warnings are seen even when the page fails. If
    // the user's filters make warnings errors, the first one raises here and takes the place of
    // the page or of the failure.
    for (const std::string &w : warnings) Warn(deck->source.Prefix() + w);
    if (!failure.empty())
        Raise(kindOfFailure == Failure::None ? gErrors.render : ErrorClass(kindOfFailure),
              deck->source.Prefix() + failure);
    return py::bytes(bytes);
}

// A string property as plain text, for the PDF's document information.
std::string StringProperty(const py::dict &properties, const char *name) {
    // A property that is missing, or whose JSON value is not a string, gives an empty string, so
    // callers need no check of their own.
    if (!properties.contains(name)) return "";
    py::object v = properties[name];
    return py::isinstance<py::str>(v) ? v.cast<std::string>() : "";
}

// Works out the source and the clock, reads the deck without the GIL, then builds the Python
// objects from the result. A failure that kept nothing raises before any object is built; one that
// kept a partial deck raises at the very end, with that deck attached.
py::object OpenDeck(py::object what, py::object date) {
    Source source;
    if (PyObject_CheckBuffer(what.ptr()) != 0 && !py::isinstance<py::str>(what)) {
        // bytes, bytearray, memoryview: a deck in memory, copied so that it cannot change.
        py::buffer_info info = py::buffer(what).request();
        if (info.ndim > 1 && !info.strides.empty())
            throw py::type_error("open() takes a path or the bytes of a deck");
        // `info.size` counts items, not bytes: 10 items of 4 bytes make 40.
        const size_t size = static_cast<size_t>(info.size) * static_cast<size_t>(info.itemsize);
        // The copy is shared with the pages, which open it again at every render, long after this
        // call has returned and the caller's buffer may be gone.
        source.bytes = std::make_shared<const std::string>(static_cast<const char *>(info.ptr), size);
    } else {
        // os.fspath passes a str through, asks a path object for its path and raises TypeError for
        // other types. It may also return bytes, which the next check refuses.
        py::object path = py::module_::import("os").attr("fspath")(what);
        if (!py::isinstance<py::str>(path))
            throw py::type_error("open() takes a path (str or os.PathLike) or the bytes of a deck");
        source.path = path.cast<std::string>();
        // As the os module refuses it: the system would read the path only up to the null.
        if (source.path.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
    }

    // Automatic dates show the day given, else SOURCE_DATE_EPOCH, else the clock: as in ppt97.
    HostClock clock;
    if (!date.is_none()) {
        // Going through str() lets a datetime.date work as well as a string, since it prints as
        // YYYY-MM-DD.
        const std::string d = py::str(date).cast<std::string>();
        if (!HostParseDate(d.c_str(), &clock)) throw py::value_error("date takes a day as YYYY-MM-DD");
    } else if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != 0) {
        if (!HostParseEpoch(epoch, &clock))
            throw py::value_error("SOURCE_DATE_EPOCH must be a whole number of seconds");
    }

    ReadResult r;
    {
        // ReadDeck gets references to C++ locals alone, so no Python object is touched until the
        // block ends and the GIL is taken again.
        py::gil_scoped_release release;
        r = ReadDeck(source, clock);
    }
    // A filter that did not load has nothing to do with this deck, so its message goes without the
    // deck's path.
    if (r.failure != Failure::None && !r.partial)
        Raise(ErrorClass(r.failure), (r.failure == Failure::Filter ? "" : source.Prefix()) + r.message);

    py::module_ json = py::module_::import("json");
    auto deck = std::make_shared<DeckSource>();
    deck->source = source;
    deck->clock = clock;
    Deck d;
    d.file = source.Label();
    // json.loads refuses an empty string, so missing properties are read as an empty object.
    d.properties = json.attr("loads")(r.propertiesJson.empty() ? "{}" : r.propertiesJson);
    d.markdown = std::move(r.markdown);
    deck->metadata.creator = "ppt97 (dozud_iz97) " DZ_VERSION;
    deck->metadata.title = StringProperty(d.properties, "title");
    deck->metadata.author = StringProperty(d.properties, "author");
    deck->metadata.subject = StringProperty(d.properties, "subject");
    deck->metadata.keywords = StringProperty(d.properties, "keywords");
    deck->metadata.created = StringProperty(d.properties, "created");
    // `created` is preferred, and `createTime` stands in when the first is missing or not a
    // string.
    if (deck->metadata.created.empty()) deck->metadata.created = StringProperty(d.properties, "createTime");
    for (const TextPage &p : r.pages)
        if (!p.notes) deck->slideTitles.push_back(p.OutlineTitle());

    py::list pagesData = json.attr("loads")(r.pagesJson);
    // The index ties three things together: the JSON page, its entry in `r.sizes` and the section
    // number it is rendered by. Filtering or reordering pages before this loop would make pages
    // draw as one another.
    for (size_t i = 0; i < pagesData.size(); ++i) {
        py::dict data = pagesData[i];
        Page p;
        p.deck = deck;
        p.section = static_cast<uint32_t>(i + 1);
        p.kind = data["kind"].cast<std::string>();
        p.number = data["number"].cast<uint32_t>();
        if (data.contains("slide")) p.slide = data["slide"];
        // Both branches need one type, hence the explicit py::object around the dictionary item.
        p.title = data.contains("title") ? py::object(data["title"]) : py::none();
        p.blocks = data.contains("blocks") ? py::list(data["blocks"]) : py::list();
        p.paragraphs = data.contains("paragraphs") ? py::list(data["paragraphs"]) : py::list();
        p.hyperlinks = data.contains("hyperlinks") ? py::list(data["hyperlinks"]) : py::list();
        p.tables = data.contains("tables") ? py::list(data["tables"]) : py::list();
        // The bounds test covers a list of sizes shorter than the list of pages; such a page keeps
        // None as its size.
        if (i < r.sizes.size() && r.sizes[i].known)
            p.size = py::make_tuple(r.sizes[i].width, r.sizes[i].height);
        // Set even when the size is None, so as_dict() has the key for every page.
        data["size"] = p.size;
        p.data = data;
        d.pages.append(py::cast(std::move(p)));
    }
    for (StorePicture &sp : r.pictures) {
        Picture p;
        p.number = sp.number;
        p.kind = sp.kind;
        p.extension = sp.extension;
        p.error = sp.error;
        p.used = sp.used;
        // Only what ppt97 pictures writes as a file has bytes.
        if (!sp.extension.empty())
            p.bytes = py::bytes(reinterpret_cast<const char *>(sp.bytes.data()), sp.bytes.size());
        d.pictures.append(py::cast(std::move(p)));
    }
    py::object result = py::cast(std::move(d));
    // A failure that gets this far left a partial deck, so it is Damaged or HostCheck. The
    // finished Deck travels as the exception's `deck` and is not returned.
    if (r.failure != Failure::None) Raise(ErrorClass(r.failure), source.Prefix() + r.message, result);
    return result;
}

// `base` may be one class or a tuple of classes. The module takes a reference of its own, and the
// one PyErr_NewExceptionWithDoc made goes to the caller, who keeps it in gErrors.
PyObject *NewClass(py::module_ &m, const char *name, PyObject *base, const char *doc) {
    const std::string full = std::string("ppt97.") + name;
    PyObject *type = PyErr_NewExceptionWithDoc(full.c_str(), doc, base, nullptr);
    if (type == nullptr) throw py::error_already_set();
    m.add_object(name, py::reinterpret_borrow<py::object>(type));
    return type;
}

} // namespace

PYBIND11_MODULE(ppt97, m) {
    m.doc() = "Reads PowerPoint 97-2003 presentations (.ppt) through the dozud_iz97 filter: their "
              "properties, pages with titles and structured text, pictures, Markdown, and pages "
              "drawn as PNG, SVG or PDF.";
    m.attr("__version__") = DZ_VERSION;

    // Order matters from here on: a class has to exist before another can name it as its base.
    gErrors.base = NewClass(m, "Error", PyExc_Exception, "A deck could not be read or drawn.");
    gErrors.unreadable = NewClass(m, "UnreadableError", gErrors.base,
                                  "The file cannot be read as a compound document.");
    {
        // With two bases, both `except ppt97.UnreadableError` and `except FileNotFoundError` catch
        // a missing file. The tuple is needed just for the call, as the new class keeps its own
        // references to its bases.
        py::tuple bases = py::make_tuple(py::handle(gErrors.unreadable), py::handle(PyExc_FileNotFoundError));
        gErrors.notFound = NewClass(m, "NotFoundError", bases.ptr(), "There is no such file.");
    }
    gErrors.refused = NewClass(m, "RefusedError", gErrors.base, "The filter refused the deck.");
    // Derived from RefusedError, so code that handles refusals in general also catches
    // password-protected decks.
    gErrors.encrypted = NewClass(m, "EncryptedError", gErrors.refused,
                                 "The deck is protected with a password.");
    gErrors.damaged = NewClass(m, "DamagedError", gErrors.base,
                               "A stream of the deck ends early; the exception's deck holds what "
                               "was read before, or None.");
    gErrors.hostCheck = NewClass(m, "HostCheckError", gErrors.base,
                                 "The filter did not end within the host's bounds; the exception's "
                                 "deck holds what was read before.");
    gErrors.render = NewClass(m, "RenderError", gErrors.base, "A page could not be drawn.");
    // A UserWarning and not an Error, so Python's warning filters can silence it or turn it into
    // an exception.
    gErrors.warning = NewClass(m, "DeckWarning", PyExc_UserWarning,
                               "A picture drawn as a placeholder, or another warning ppt97 "
                               "render gives.");

    // This class, like Page and Deck below, is registered without a constructor: scripts get
    // instances from open(), not by calling the class. The registration is also what lets py::cast
    // in OpenDeck turn the C++ values into Python objects.
    py::class_<Picture>(m, "Picture", "A picture of the deck's picture store.")
        .def_readonly("number", &Picture::number, "Its slot in the store, from 1.")
        .def_readonly("kind", &Picture::kind, "jpeg, png, dib, wmf, emf, pict, empty or unknown.")
        .def_readonly("extension", &Picture::extension,
                      "The file extension ppt97 pictures writes it with (jpg, png, bmp, wmf, emf, "
                      "pict); empty when it writes none.")
        .def_readonly("bytes", &Picture::bytes, "The bytes of the file ppt97 pictures writes.")
        .def_readonly("used", &Picture::used, "Whether a shape or fill of the deck shows it.")
        .def_readonly("error", &Picture::error, "Why a picture with data has no bytes, else empty.")
        .def("__repr__", [](const Picture &p) {
            // Gives, for example, `<ppt97.Picture 3 jpeg, 1024 bytes>`.
            return "<ppt97.Picture " + std::to_string(p.number) + " " + p.kind + ", " +
                   std::to_string(py::len(p.bytes)) + " bytes>";
        });

    py::class_<Page>(m, "Page", "A slide or a notes page.")
        .def_readonly("kind", &Page::kind, "\"slide\" or \"notes\".")
        .def_readonly("number", &Page::number, "Slides and notes pages are each numbered from 1.")
        .def_readonly("slide", &Page::slide, "A notes page's slide number, else None.")
        .def_readonly("size", &Page::size,
                      "(width, height) in points, or None when the page gives no size.")
        .def_readonly("title", &Page::title, "The title placeholder's text, or None.")
        .def_readonly("blocks", &Page::blocks,
                      "A dict per paragraph: text, level, bullet, placeholder, runs.")
        .def_readonly("paragraphs", &Page::paragraphs, "The text of each paragraph.")
        .def_readonly("hyperlinks", &Page::hyperlinks, "A dict per link: text, address.")
        .def_readonly("tables", &Page::tables, "A dict per table: rows, columns, cells (rows of texts).")
        .def("as_dict", [](const Page &p) { return p.data.attr("copy")(); },
             "The page as ppt97 text --format json writes it, with its size.")
        .def("render", &Page::Render, py::arg("format") = "png", py::arg("dpi") = 96.0,
             py::arg("width") = py::none(), py::arg("height") = py::none(),
             "The page drawn as the bytes of a PNG, SVG or one-page PDF file.")
        .def("__repr__", [](const Page &p) {
            return "<ppt97.Page " + p.kind + " " + std::to_string(p.number) + ">";
        });

    py::class_<Deck>(m, "Deck", "A presentation as read by ppt97.open.")
        .def_readonly("file", &Deck::file, "The path it was opened from, or \"<bytes>\".")
        .def_readonly("properties", &Deck::properties, "The document properties, as ppt97 info gives them.")
        .def_readonly("pages", &Deck::pages, "The slides, then the notes pages, in the deck's order.")
        .def_readonly("pictures", &Deck::pictures, "The pictures of the deck's picture store.")
        .def("markdown", [](const Deck &d) { return d.markdown; },
             "The deck as ppt97 text --format markdown writes it.")
        .def("__repr__", [](const Deck &d) {
            return "<ppt97.Deck " + d.file + ": " + std::to_string(py::len(d.pages)) + " pages>";
        });

    // Bound without a GIL guard, because OpenDeck handles Python objects before and after the
    // reading and releases the GIL itself in between.
    m.def("open", &OpenDeck, py::arg("source"), py::arg("date") = py::none(),
          "Reads a deck from a path (str or os.PathLike) or from its bytes (bytes, bytearray, "
          "memoryview). date (YYYY-MM-DD) is the day automatic date fields show; by default "
          "SOURCE_DATE_EPOCH when set, else today.");
}
