// The reference host: loads dozud_iz97.so, hands it a compound document through the HostFile
// routines, drives the read cycle section by section, and passes every output call, decoded,
// to a sink. Sinks for the JSON Lines trace, for the nesting rules of the vector records and for
// the per-file summary of `ppt97 info` live here too, so that tests can use them on any run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "dozud_iz97.h"
#include "host/vector.h"

// ------------------------------------------------------------------------------------------
// The filter library
// ------------------------------------------------------------------------------------------

// A loaded filter. Only VwGetRtns is resolved by name; every other entry point comes from the
// table it fills, as an engine takes them. A test may fill getRtns by hand (a scripted filter
// in the same process) and leave handle null.
struct FilterLibrary {
    void *handle = nullptr;         // from dlopen; null when getRtns was set by hand
    void *utility = nullptr;        // the utility library beside the filter, loaded first
    VwGetRtnsFn getRtns = nullptr;
    SoRoutine soDummy = nullptr;    // the library's SODummy, when it exports one
};

// The entry points a host uses, taken from the table of VwGetRtns (host version 29).
struct FilterEntryPoints {
    VwStreamOpenFn streamOpen;
    VwStreamSectionFn streamSection;
    VwStreamReadFn streamRead;
    VwStreamTellFn streamTell;
    VwStreamSeekFn streamSeek;
    VwGetInfoFn getInfo;
    VwGetDataFn getData;
    VwSetDataFn setData;
    VwLocalUpFn localUp;
    VwLocalDownFn localDown;
    VwAllocProcFn allocProc;
    VwFreeProcFn freeProc;
    VwSetUserFn setUser;
    VwSetSoRtnFn setSoRtn;
    VwStreamCloseFn streamClose;
};

constexpr uint32_t kHostVersion = 29;
// The character set the host gives at open: Western, code page 1252.
constexpr uint32_t kHostCharSet = 0x14E40100u;

// The dozud_iz97.so in the directory of the running executable, or else the installed one,
// DZ_INSTALLED_FILTER_DIR (../lib/dozud_iz97) relative to that directory.
std::string HostDefaultFilterPath();
// dlopen and dlsym; on failure returns false with the loader's reason in error.
bool HostLoadFilter(const std::string &path, FilterLibrary *library, std::string *error);
void HostUnloadFilter(FilterLibrary *library);
// Fills the entry points from VwGetRtns; false (with a reason) when a slot the host needs is
// empty.
bool HostGetEntryPoints(const FilterLibrary &library, FilterEntryPoints *entry,
                        std::string *error);

// ------------------------------------------------------------------------------------------
// Compound documents
// ------------------------------------------------------------------------------------------

// Opens a compound document (host/compound_file.cpp reads it, mapped read-only) and returns its
// root storage as a HostFile, or null with the reason in error (missing file, not an OLE2
// compound document, ...). Streams and
// sub-storages are opened through the HostFile open routine (mode 11 and 12 by 8-bit name;
// names match exactly first, then without regard to ASCII case, as compound files compare
// them). Release the root with HostCloseFile.
HostFile *HostOpenCompoundFile(const char *path, std::string *error);
// The same over a compound document in memory: the bytes are copied, so the caller's buffer
// may go as soon as this returns.
HostFile *HostOpenCompoundMemory(const void *bytes, size_t size, std::string *error);
void HostCloseFile(HostFile *file);
// For a root from HostOpenCompoundFile: what was found damaged while its streams were read,
// such as a stream that ends before the size its directory entry gives (a cut file); empty
// when nothing was. Ask before HostCloseFile.
std::string HostCompoundFileDamage(HostFile *root);

// The file-type id for a root storage: 0x0638 when it holds the storage "PP97_DUALSTORAGE",
// 0x062D otherwise. Works on any HostFile implementation (it asks the root's open routine).
uint16_t HostChooseFileType(HostFile *root);

// ------------------------------------------------------------------------------------------
// Output calls
// ------------------------------------------------------------------------------------------

enum class ArgType : uint8_t { Unsigned, Signed, Text };

// One of a routine's own arguments, in order. Text stands for the string argument, whose
// UTF-8 form is OutputCall::text.
struct OutputArg {
    ArgType type;
    uint32_t value; // the 32 bits as passed; Signed reads them as int32_t
};

// One call of an output routine, decoded. Pointers are valid only during the sink call.
struct OutputCall {
    uint16_t id = 0;          // routine id, 1 to 118
    const char *name = "";    // "SoBreak", ...; "SoRoutineN" for an id the interface lists not
    bool known = true;        // false for an id no filter is supposed to call
    uint8_t argCount = 0;
    OutputArg args[6] = {};
    std::string_view text;    // the string argument, decoded to UTF-8
    bool hasCode = false;     // routines 38 and 39: the record code
    uint32_t code = 0;
    bool hasPayload = false;  // the routine passes a structure by address
    const uint8_t *payload = nullptr; // null when the filter passed none
    uint32_t payloadSize = 0; // bytes
    bool hasHandle = false;   // routines 51, 91, 92, 96: the handle the host gave
    uint32_t handle = 0;
    bool poll = false;        // SoBreak with code 10
    int32_t answer = 0;       // what the host answered (polls only)

    uint32_t Arg(unsigned i) const { return i < argCount ? args[i].value : 0; }
    // The payload as 32-bit words; a trailing partial word is padded with zero bytes.
    uint32_t WordCount() const { return (payloadSize + 3) / 4; }
    int32_t Word(uint32_t i) const;
};

// Hands a call of routine 38 or 39 to the vector decoder (host/vector.h).
inline void HostDecodeVector(const OutputCall &call, VectorListener &listener) {
    VectorDecode(call.id, call.code, call.payloadSize, call.payload, listener);
}

enum class EntryPoint : uint8_t { Open, Section, Read, Close };
const char *EntryPointName(EntryPoint ep);

// A set of routine ids (1 to DZ_ROUTINE_COUNT), with one more member for polls (SoBreak with
// code 10): the calls a sink reads.
class RoutineSet {
public:
    static constexpr unsigned kPolls = 0; // the member that stands for polls
    static constexpr RoutineSet All() {
        RoutineSet s;
        s.bits_[0] = s.bits_[1] = ~uint64_t{0};
        return s;
    }
    constexpr RoutineSet &Add(unsigned id) {
        if (id < 128) bits_[id / 64] |= uint64_t{1} << (id % 64);
        return *this;
    }
    constexpr bool Has(unsigned id) const {
        return id < 128 && (bits_[id / 64] >> (id % 64) & 1u) != 0;
    }
    constexpr RoutineSet &operator|=(const RoutineSet &other) {
        bits_[0] |= other.bits_[0];
        bits_[1] |= other.bits_[1];
        return *this;
    }
    constexpr bool operator==(const RoutineSet &) const = default;

private:
    uint64_t bits_[2] = {0, 0};
};

// Receives what the host does and what the filter says, in order. An entry-point event comes
// after the output of that call, when the call has returned (close has no result).
//
// A sink may say which calls it reads (Wants): the host then may leave out, undecoded, the
// calls of the other routines and the polls when polls are not in the set, so a sink must
// treat every call outside its set as nothing. Calls that give a handle and section breaks
// are always delivered, and everything is while the host keeps a section's output to compare
// it. A sink may change its set while it receives a call or an entry point (a collector that
// needs every call while a definition is open); the next call sees the new set. The set of a
// sink that says nothing holds every call.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void Entry(EntryPoint /*ep*/, int32_t /*result*/) {}
    virtual void Output(const OutputCall &call) = 0;
    const RoutineSet &Wants() const { return wants_; }

protected:
    RoutineSet wants_ = RoutineSet::All();
};

// Forwards to several sinks in order; it reads what any of them reads.
class TeeSink : public OutputSink {
public:
    TeeSink() { wants_ = RoutineSet(); }
    void Add(OutputSink *sink) {
        sinks_.push_back(sink);
        Gather();
    }
    void Entry(EntryPoint ep, int32_t result) override;
    void Output(const OutputCall &call) override;

private:
    void Gather();
    std::vector<OutputSink *> sinks_;
};

// The name of a routine id ("SoVectorRecord"), or null for an id the interface does not list.
constexpr const char *HostRoutineName(int id) {
    switch (id) {
    case SO_CHAR: return "SoChar";
    case SO_SPECIAL_CHAR: return "SoSpecialChar";
    case SO_TAB_STOP: return "SoTabStop";
    case SO_BREAK: return "SoBreak";
    case SO_SECTION_KIND: return "SoSectionKind";
    case SO_REPORT_ERROR: return "SoReportError";
    case SO_FONT_INDEX: return "SoFontIndex";
    case SO_FONT_NAME: return "SoFontName";
    case SO_FONT_TABLE_OPEN: return "SoFontTableOpen";
    case SO_FONT_TABLE_CLOSE: return "SoFontTableClose";
    case SO_VECTOR_HEADER: return "SoVectorHeader";
    case SO_VECTOR_RECORD: return "SoVectorRecord";
    case SO_VECTOR_SETTING: return "SoVectorSetting";
    case SO_PICTURE: return "SoPicture";
    case SO_TAG_OPEN: return "SoTagOpen";
    case SO_TAG_CLOSE: return "SoTagClose";
    case SO_REGISTER_STRING: return "SoRegisterString";
    case SO_FORMAT_SELECT: return "SoFormatSelect";
    case SO_FIELD_VALUE: return "SoFieldValue";
    case SO_BULLET_DEFINE: return "SoBulletDefine";
    case SO_PLACE_OBJECT: return "SoPlaceObject";
    case SO_TEXT_COLOUR: return "SoTextColour";
    case SO_TEXT_CHAR_SET: return "SoTextCharSet";
    case SO_PATTERN_BRUSH_CREATE: return "SoPatternBrushCreate";
    case SO_GRADIENT_BRUSH_CREATE: return "SoGradientBrushCreate";
    case SO_DEFAULT_INDENT: return "SoDefaultIndent";
    case SO_LINK_CREATE: return "SoLinkCreate";
    case SO_BOOL_TEXT: return "SoBoolText";
    case SO_ATTRIBUTE: return "SoAttribute";
    case SO_FONT_DECLARE: return "SoFontDeclare";
    case SO_PROPERTY_CHAR_SET: return "SoPropertyCharSet";
    default: return nullptr;
    }
}

// ------------------------------------------------------------------------------------------
// Driving a document
// ------------------------------------------------------------------------------------------

struct DriveOptions {
    int32_t fileType = -1;        // -1: HostChooseFileType
    uint32_t interruptEvery = 0;  // answer every Nth poll with 1 (0: never)
    // Answers polls in place of interruptEvery when set: called with the poll's number (from
    // 1), returns what the host answers.
    std::function<int32_t(uint64_t poll)> answerPoll;
    bool saveRestore = false;     // save each section, re-read them in reverse and compare
    // Saves the position of each section up to this one (the last saved is kept) and, after
    // the final break, goes back to it and reads it once more, as a host that shows a page
    // again does; that output goes to the sink too. 0: never.
    uint32_t revisitSection = 0;
    // Called on the kept position before it is handed back, as a host whose saved copy was
    // damaged would hand it back. The seek must then either refuse (DZ_ERR_SEEK) and leave
    // the instance's save area as it stood, or take the position and read it to its break;
    // anything else is a host-side error.
    std::function<void(uint8_t *block, size_t size)> damageRevisit;
    uint32_t hostCharSet = kHostCharSet; // the host's character set
    // Bounds against a filter that never ends; exceeding one is a host-side error.
    uint32_t maxSections = 1u << 20;
    uint32_t maxReadsPerSection = 1u << 24;
    uint64_t maxCallsPerSection = 1ull << 28;
};

enum class DriveStatus : uint8_t {
    Done,      // read to the final break
    Refused,   // VwStreamOpen returned non-zero
    HostError  // a host-side check failed (bounds, save and restore, user words, unknown id)
};

struct DriveResult {
    DriveStatus status = DriveStatus::Done;
    int32_t openResult = 0;
    uint16_t fileType = 0;
    uint32_t sections = 0;  // section calls made in the plain pass
    uint64_t polls = 0;
    bool saved = false;       // revisitSection: a section's position was saved
    int32_t seekResult = 0;   // revisitSection: VwStreamSeek on the saved position
    bool revisited = false;   // revisitSection: the saved section was read again to its break
    bool damaged = false;     // damageRevisit: the kept position was damaged before the seek
    std::string error;      // for HostError
    FilterInfoBlock info{}; // as the filter left it after open
};

// Runs the whole calling order on one document: VwGetRtns, VwGetInfo item 1, VwAllocProc,
// VwLocalUp, VwSetSoRtn for every id, VwSetUser, VwStreamOpen, then section and read (read
// again while a read ends without a section break) until the final break, VwStreamClose,
// VwFreeProc. Never throws.
DriveResult HostDriveDocument(const FilterLibrary &library, HostFile *root,
                              const DriveOptions &options, OutputSink &sink);

// The host's output routines bound to a sink, for a caller that makes the entry-point calls
// itself: a test that calls the filter's own functions between them. Install gives an
// instance every routine and the user words that lead back here; from construction to
// destruction the session is the host of the calls on this thread (sessions nest, the newest
// is the host), so a routine called with other user words is an error of the session.
class HostSession {
public:
    explicit HostSession(OutputSink &sink, const DriveOptions &options = DriveOptions{});
    ~HostSession();
    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    // Sets every routine id (1 to 118) and the user words through the library's entry points.
    void Install(VwSetSoRtnFn setSoRtn, VwSetUserFn setUser, FilterProc *proc);
    // The next handle the routines that give one hand out; a test that reads a section again
    // sets it back to compare the output.
    uint32_t NextHandle() const;
    void SetNextHandle(uint32_t handle);
    uint64_t Polls() const;
    // The first host-side error (empty when none).
    const std::string &Error() const;

    struct Context;

private:
    std::unique_ptr<Context> ctx_;
    Context *previous_ = nullptr; // the session or document that was the host before this one
};

// The meaning of an open result: "encrypted, or not a storage" for -4, ...
const char *HostOpenResultMeaning(int32_t code);
// Why the filter refused a root storage the host handed it, as ppt97 says it: "the filter
// refused the file: code -4 (encrypted: the deck is protected with a password)".
std::string HostRefusalMessage(int32_t code);

// ------------------------------------------------------------------------------------------
// The trace
// ------------------------------------------------------------------------------------------

// Appends the JSON Lines form of one call or entry point, newline included.
void TraceAppendOutput(std::string &out, const OutputCall &call);
void TraceAppendEntry(std::string &out, EntryPoint ep, int32_t result);
// Appends s as a JSON string, quotes included; s is UTF-8.
void TraceAppendJsonString(std::string &out, std::string_view s);
// Appends 16-bit text as UTF-8; unpaired surrogates and noncharacters become U+FFFD, so that
// every output (the trace, text, JSON, pages) holds only characters meant for interchange.
void TraceAppendUtf16(std::string &out, const uint16_t *units, size_t count);
// U+FDD0 to U+FDEF and the last two code points of every plane (U+FFFE, U+FFFF, ...).
bool HostIsNoncharacter(uint32_t c);
// Appends one code point as UTF-8; a noncharacter, a surrogate or a value past U+10FFFF becomes
// U+FFFD.
void HostAppendUtf8(std::string &out, uint32_t c);
// s with every byte that is not part of well-formed UTF-8, and every noncharacter, replaced by
// U+FFFD.
std::string HostCleanUtf8(std::string_view s);

// Writes the trace to a stdio stream through a large buffer (no flush per line).
class TraceWriter : public OutputSink {
public:
    TraceWriter(FILE *out, bool showPolls) : out_(out), showPolls_(showPolls) {
        buffer_.reserve(kFlushAt + 4096);
    }
    ~TraceWriter() override { Flush(); }
    void Entry(EntryPoint ep, int32_t result) override;
    void Output(const OutputCall &call) override;
    // Writes a line of its own (already JSON, without the newline).
    void Line(std::string_view json);
    bool Flush(); // false when the stream reported an error

private:
    static constexpr size_t kFlushAt = 1 << 16;
    FILE *out_;
    bool showPolls_;
    std::string buffer_;
};

// ------------------------------------------------------------------------------------------
// The nesting checker
// ------------------------------------------------------------------------------------------

// Checks the order rules of the vector records on a trace: a path is 778 ... 779; a point list
// is 775, then 787 records whose points add up to the count of 775, then 776, with nothing
// else between; transforms 782/783, text frames 804/805 and texts 1024/1025 open and close
// like brackets, and a text begins after its 804 or 786; nothing stays open over a section
// break or at close. It also checks what the filter must keep for the host to read a record:
// the payload sizes of the catalogue, a null address exactly when the size is 0, and calls of
// listed routines only. Positions are trace lines of the plain trace (polls not counted).
class NestingChecker : public OutputSink, private VectorListener {
public:
    void Entry(EntryPoint ep, int32_t result) override;
    void Output(const OutputCall &call) override;
    // Ends the trace: anything still open is a violation. Returns Ok().
    bool Finish();
    bool Ok() const { return violations_ == 0; }
    uint64_t Violations() const { return violations_; }
    // The first violations, one message each.
    const std::vector<std::string> &Messages() const { return messages_; }

private:
    enum Bracket : uint8_t { kPath, kPointList, kTransform, kFrame, kText };
    struct Open {
        Bracket kind;
        uint64_t line;
        uint32_t count;  // point list: points announced
        uint32_t points; // point list: points delivered so far
    };
    void Violation(std::string message);
    void CloseAll(const char *where);
    // The vector records, through the decoder.
    void Record(const VectorRecord &record) override;
    void Short(const VectorRecord &record) override;
    void BeginPoints(const DzPointListBegin &list) override;
    void Points(const DzPoint *points, uint32_t count) override;
    void BeginTransform(const DzTransformHeader &header, const DzTransformItem *items,
                        uint32_t count) override;
    void SettingOrder(const VectorRecord &record, const OutputCall &call);
    void DrawingOrder(const VectorRecord &record, const OutputCall &call);
    void TransformSize(bool countMatches);
    bool Close(Bracket kind, const OutputCall &call);
    const OutputCall *current_ = nullptr; // the call being decoded
    static const char *BracketName(Bracket kind);

    std::vector<Open> stack_;
    struct OpenTag {
        uint32_t tag;
        uint64_t line;
    };
    void TagOpen(const OutputCall &call);
    void TagClose(const OutputCall &call);
    void TagsStillOpen(const char *where);
    std::vector<OpenTag> tags_; // tagged spans open, innermost last
    uint64_t line_ = 0;
    bool pointTextPending_ = false;
    uint64_t violations_ = 0;
    std::vector<std::string> messages_;
};

// ------------------------------------------------------------------------------------------
// Hyperlinks
// ------------------------------------------------------------------------------------------

// One hyperlink the filter declared: the handle it got (SoLinkCreate), the friendly name and
// the target, UTF-8.
struct HostHyperlink {
    uint32_t linkHandle = 0;
    std::string name;
    std::string target;
};

// Collects the document's hyperlinks from the calls that declare them: strings registered
// (SoRegisterString), then a new link (SoLinkCreate) whose target is one of those strings
// (SoAttribute 193 with the string's handle), complete at SoAttribute 194. Its name is the
// first other string registered with it; a link with no other string is named by its target.
// The handles lead back to targets, so that the tags of a text (0x8003000C with a link
// handle, 0x80020008 with a link or string handle) can be read as links.
class HyperlinkCollector : public OutputSink {
public:
    HyperlinkCollector() { wants_ = IdleRoutines(); }
    void Output(const OutputCall &call) override;
    // A definition is under way: strings registered or a link created, not yet complete.
    bool Defining() const { return linkOpen_ || !pending_.empty(); }
    // The routines that can begin a definition: all a collector between definitions reads.
    static constexpr RoutineSet IdleRoutines() {
        return RoutineSet().Add(SO_REGISTER_STRING).Add(SO_LINK_CREATE).Add(SO_ATTRIBUTE);
    }
    const std::vector<HostHyperlink> &Links() const { return links_; }
    // The target a tag's handle stands for, or null when the handle names none.
    const std::string *TargetOf(uint32_t handle) const;
    // [{"name":"...","target":"..."},...] in declaration order.
    void AppendJson(std::string &out) const;

private:
    void Take(const OutputCall &call);
    std::vector<std::pair<uint32_t, std::string>> strings_; // handle, text; every string
    std::vector<size_t> pending_;  // strings_ registered since the last link was complete
    bool linkOpen_ = false;
    HostHyperlink open_;
    uint32_t targetString_ = 0;
    bool targetGiven_ = false;
    bool hyperlink_ = false; // the open link has a target or location: not a data link
    std::vector<HostHyperlink> links_;
};

// ------------------------------------------------------------------------------------------
// The per-file summary of `ppt97 info`
// ------------------------------------------------------------------------------------------

struct InfoSection {
    uint32_t index = 0;
    bool notes = false;
    uint32_t slide = 0;      // a notes page's slide (its place among the slides), 0 when none
    bool hasHeader = false;  // a section header (SoVectorHeader) was given
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint32_t unitsX = 0, unitsY = 0;
};

// The document properties, from the tagged spans the first section opens with: each span of
// PropertyTag (0xA0010004) holds one property, its value as characters (in the character set
// of the last SoTextCharSet), a yes/no text (SoBoolText), or a typed value (SoFieldValue; a
// date when SoAttribute 0x54 came first); a user-defined one also holds its name in a span of
// PropertyNameTag (0x201C0000). Values inside a format definition (FormatTag 0xA0100000) are
// the format's, not the property's.
class PropertyCollector : public OutputSink {
public:
    void Output(const OutputCall &call) override;
    // Name and JSON value of each property, in the order reported; a name that came before
    // keeps its first value.
    const std::vector<std::pair<std::string, std::string>> &Properties() const {
        return properties_;
    }
    // {"title":"...","author":"...",...}
    void AppendJson(std::string &out) const;

private:
    enum class Value : uint8_t { None, Text, Bool, Integer, Number, Date };
    void AddChar(uint32_t ch, std::string &bytes, std::u16string &units);
    void Finish();

    uint32_t charSet_ = 0;       // of the characters that follow
    bool inProperty_ = false;
    bool inName_ = false;
    uint32_t formatDepth_ = 0;
    bool dateNext_ = false;
    uint32_t tagValue_ = 0;
    Value kind_ = Value::None;
    uint32_t valueCharSet_ = 0;
    std::string valueBytes_;     // characters of an 8-bit character set
    std::u16string valueUnits_;  // 16-bit characters
    std::string nameBytes_;
    std::u16string nameUnits_;
    uint32_t nameCharSet_ = 0;
    bool boolValue_ = false;
    int32_t intValue_ = 0;
    double numberValue_ = 0;
    std::vector<std::pair<std::string, std::string>> properties_;
};

// Turns a date value (days since 1 January 1601, fraction for the time of day) into ISO 8601
// ("1601-01-01T00:00:00Z"); empty when it lies outside years 1601 to 9999.
std::string HostDateFromDays1601(double days);
// Decodes characters of a host character-set word: 16-bit units for 0x14B00000, else bytes of
// the word's code page; appends UTF-8.
void HostAppendCharSetText(std::string &out, uint32_t charSet, const std::string &bytes);

// Collects what `ppt97 info` reports. Each kind of information has its own small collector
// fed from Output and written as one member of the info object.
class InfoCollector : public OutputSink {
public:
    void Entry(EntryPoint ep, int32_t result) override;
    void Output(const OutputCall &call) override;
    const std::vector<InfoSection> &Sections() const { return sections_; }
    const std::vector<std::string> &Fonts() const { return fonts_; }
    const PropertyCollector &Properties() const { return properties_; }
    const HyperlinkCollector &Hyperlinks() const { return hyperlinks_; }
    // Appends the members of the info object that come from the output ("sections", "pages",
    // "fonts", "properties", "hyperlinks"), each preceded by a comma.
    void AppendJsonMembers(std::string &out) const;

private:
    std::vector<InfoSection> sections_;
    std::vector<std::string> fonts_; // SoFontDeclare names, UTF-8, in declaration order
    PropertyCollector properties_;
    HyperlinkCollector hyperlinks_;
    bool sectionOpen_ = false;
};

// ------------------------------------------------------------------------------------------
// The text of `ppt97 text`
// ------------------------------------------------------------------------------------------

// A stretch of a paragraph in one character style, under one link (empty when none).
struct TextRun {
    std::string text;
    bool bold = false, italic = false, underline = false;
    std::string link;
};

enum class TextBullet : uint8_t { None, Symbol, Number };
// The part of the page a text plays (DZ_ATTR_TEXT_KIND; Other for a text without it).
enum class TextPart : uint8_t { Other, Title, Body, Subtitle, Notes };

// One paragraph with its structure: its text without link marks, its indent level (0 at
// the margin), its bullet, the part its text plays, and its runs.
struct TextBlock {
    std::string text;
    uint32_t level = 0;
    TextBullet bullet = TextBullet::None;
    uint32_t number = 0; // a numbered paragraph's number in its list
    TextPart part = TextPart::Other;
    uint32_t shape = 0; // which text of the page it belongs to, from 0
    std::vector<TextRun> runs;
    // A paragraph of a table's cell: 1 + the table's place among the page's tables (0 when
    // the paragraph is no cell's), and the cell's place among the table's cells.
    uint32_t table = 0;
    uint32_t cell = 0;
};

// A table of a page (the span of DZ_TAG_TABLE): its cells' rectangles in the order they
// came, in the table's own coordinates; their paragraphs are the page's blocks that name them.
struct TextTable {
    uint32_t declaredRows = 0; // the rows the deck declares, 0 when none
    std::vector<DzBox> cells;
    size_t firstBlock = 0; // the page's blocks before the table began
};

// A table laid out in rows and columns: a row for every distinct top edge of its cells, a
// column for every distinct left edge; each cell stands where its top-left corner is, and the
// places a merged cell covers besides are empty. at[row * columns + column] lists the cells
// standing there (two cells at one place share it). A table that would lay out in more than
// kTextTableMaxPlaces places gets one row per cell instead.
struct TextTableLayout {
    static constexpr size_t kTextTableMaxPlaces = 1u << 16;
    uint32_t rows = 0, columns = 0;
    std::vector<std::vector<uint32_t>> at;
    std::vector<std::pair<uint32_t, uint32_t>> placeOf; // per cell: its row and column
};
TextTableLayout HostLayOutTable(const TextTable &table);

// A picture a page shows (routine SoPicture with data), by its data handle, and where it
// stands: after the page's first `afterBlocks` paragraphs.
struct TextPicture {
    uint32_t handle = 0;
    size_t afterBlocks = 0;
    bool brush = false; // given as a fill's brush (inside DZ_TAG_TEXTURE)
};

// One section's text: slides and notes pages are numbered apart, from 1. A notes page also
// names its slide, by the slide's number (its place among the slides, from 1; 0 when the
// notes page names none).
struct TextPage {
    bool notes = false;
    uint32_t number = 0;
    uint32_t slide = 0;
    std::vector<std::string> paragraphs; // UTF-8; a line break inside one is "\n", a tab "\t"
    // The links of the page in their order: the text they cover and their target.
    std::vector<std::pair<std::string, std::string>> hyperlinks;
    std::vector<TextBlock> blocks; // one per paragraph, in the same order
    uint32_t texts = 0;            // the texts begun on the page
    std::vector<TextTable> tables;
    std::vector<TextPicture> pictures;
    // The texts of a table's cells, in the cells' order: their paragraphs joined by line breaks.
    std::vector<std::string> CellTexts(uint32_t table) const;
    // The page's title: the paragraphs of its title texts, joined by spaces; empty when none.
    std::string Title() const;
    // Its entry in a PDF's outline: the title on one line, cut to 120 bytes; empty (the
    // renderer then writes "Slide N") when the page has no title text.
    std::string OutlineTitle() const;
};

// The pages as Markdown: per slide "## Slide N: TITLE" (or "## Slide N"), its body and
// subtitle as paragraphs and nested lists by level, then the other texts, then its notes as a
// quote block under a line "Notes"; runs in bold and italic, links as [text](address).
void HostAppendMarkdown(const std::vector<TextPage> &pages, std::string &out);
// The same, with each picture a slide shows written where it stands as ![picture N](PATH), by
// the number and path given for its data handle; pictures without one are left out.
struct MarkdownPicture {
    uint32_t number = 0; // its place in the picture store, from 1
    std::string path;
};
void HostAppendMarkdown(const std::vector<TextPage> &pages, const std::map<uint32_t, MarkdownPicture> &picturePaths,
                        std::string &out);

// ------------------------------------------------------------------------------------------
// Automatic dates
// ------------------------------------------------------------------------------------------

// The moment automatic date fields show: the clock's (in the local time zone), or one the
// caller fixed (ppt97's --date, SOURCE_DATE_EPOCH), shown in UTC so that it reads the same
// everywhere.
struct HostClock {
    bool fixed = false;
    int64_t seconds = 0; // since 1970-01-01 00:00 UTC, when fixed
};
// The current date in a DZ_DATE_* format and the locale of a Windows language id (US English
// for one ICU does not know; format 0 for a format it does not know), in UTF-8.
std::string HostFormatDate(uint32_t format, uint32_t language, const HostClock &clock);
// A fixed clock at the start (00:00 UTC) of a date YYYY-MM-DD; false for anything else.
bool HostParseDate(const char *text, HostClock *clock);
// A fixed clock at SOURCE_DATE_EPOCH's seconds, a decimal number; false for anything else.
bool HostParseEpoch(const char *text, HostClock *clock);

// The date field that SoAttribute DZ_ATTR_DATE_FORMAT describes, until its SoSpecialChar
// DZ_SPECIAL_CURRENT_DATE comes; a date that comes without it is written in the short format
// in US English.
struct HostDateField {
    uint32_t format = DZ_DATE_SHORT;
    uint32_t language = 0x0409;
    // Takes the attribute's values; true when the call was that attribute.
    bool Take(const OutputCall &call);
    // The date's text, and the description forgotten.
    std::string Text(const HostClock &clock);
};

// Collects the text of every section from the output calls alone, as an indexer would: the
// characters between a text's begin and end records (SoVectorSetting 1024 and 1025), decoded
// by the character set in force (SoTextCharSet), with SoBreak kind 1 ending a paragraph,
// SoSpecialChar 1 a tab and 5 a line break. A bullet (the span of tag 0xA0120000) is not text.
// Characters outside a text (document properties, format definitions) are not either. A span
// tagged with a hyperlink (of a run or of a whole shape) is followed by " <target>", and
// SoSpecialChar 9, the current date of a date field, is written as the clock's date in the
// format and language the field gives (HostDateField).
class TextCollector : public OutputSink {
public:
    TextCollector() { wants_ = TextRoutines(); }
    explicit TextCollector(HostClock clock) : clock_(clock) { wants_ = TextRoutines(); }
    void Output(const OutputCall &call) override;
    // The routines a text is read from (no drawing, no polls), those of the hyperlinks
    // included.
    static constexpr RoutineSet TextRoutines() {
        RoutineSet set = HyperlinkCollector::IdleRoutines();
        for (unsigned id : {SO_SECTION_KIND, SO_TEXT_CHAR_SET, SO_ATTRIBUTE, SO_VECTOR_SETTING,
                            SO_TAG_OPEN, SO_TAG_CLOSE, SO_CHAR, SO_SPECIAL_CHAR, SO_PICTURE, SO_BREAK})
            set.Add(id);
        return set;
    }
    const std::vector<TextPage> &Pages() const { return pages_; }
    // {"kind":"slide","number":1,"paragraphs":[...],"title":..,"blocks":[...]},... without the
    // brackets; a notes page has "slide":N after its number when it names its slide.
    void AppendJsonPages(std::string &out) const;
    // "--- slide 1\n" (a notes page: "--- notes of slide 7\n", or "--- notes 2\n" when it
    // names no slide) and the paragraphs one per line, then a blank line, for every page.
    void AppendPlain(std::string &out) const;
    // Keeps only the slides, and notes pages, of these numbers (1-based).
    void KeepOnly(const std::set<uint32_t> &numbers);

private:
    void Flush();          // pending characters into the paragraph
    void LinkOpened(uint32_t handle);
    void LinkClosed();
    void EndParagraph();
    void EndText();
    void Attribute(const OutputCall &call);
    [[gnu::noinline]] void Take(const OutputCall &call); // every call but a plain character
    void Character(uint32_t ch); // SoChar
    void ParagraphContent(); // something of the paragraph was written
    void EndRun(); // the characters since the last run end become a run in the current style

    std::vector<TextPage> pages_;
    uint32_t slides_ = 0, notesPages_ = 0;
    uint32_t charSet_ = DZ_CHARSET_UNICODE;
    uint32_t textDepth_ = 0;
    uint32_t bulletDepth_ = 0;
    bool paragraphOpen_ = false; // something was output since the last paragraph end
    std::string paragraph_;      // UTF-8 so far
    uint32_t pendingCharSet_ = DZ_CHARSET_UNICODE;
    std::u16string pendingUnits_; // characters of the Unicode character set, not yet decoded
    std::string pendingBytes_;    // characters of an 8-bit or double-byte character set
    HyperlinkCollector links_;
    // The hyperlink spans open: target (empty when the handle names none), and where the
    // span began: the page's paragraph count and the length of the paragraph so far.
    struct OpenLink {
        std::string target;
        bool known;
        size_t page;
        size_t paragraphs;
        size_t offset;
    };
    std::vector<OpenLink> openLinks_;
    HostClock clock_;
    HostDateField date_;
    // The structure of the paragraph being written: its runs so far, where the current run
    // began in paragraph_, the character style in force, the text's part, and the level and
    // bullet of the last paragraph-level attribute.
    std::vector<TextRun> runs_;
    size_t runStart_ = 0;
    bool bold_ = false, italic_ = false, underline_ = false;
    TextPart part_ = TextPart::Other;
    uint32_t level_ = 0;
    bool bulleted_ = false;
    bool levelTaken_ = false; // the paragraph's level was taken at its first character
    uint32_t paragraphLevel_ = 0;
    bool paragraphBulleted_ = false;
    // The paragraph's numbering (DZ_ATTR_BULLET_NUMBER in its bullet), and the lists of the
    // text by level: their scheme and next number, 0 when no list is open at that level.
    bool numbered_ = false;
    uint32_t numberScheme_ = 0, numberStart_ = 0;
    struct OpenList {
        uint32_t scheme = 0;
        uint32_t next = 0;
    };
    std::vector<OpenList> lists_;
    // The tables open on the current page (places in its tables), innermost last, and the
    // cell being written: 1 + its place in the innermost table, 0 outside a cell.
    std::vector<uint32_t> openTables_;
    uint32_t openCell_ = 0;
    uint32_t textureDepth_ = 0; // inside DZ_TAG_TEXTURE spans
};

// Parses "1,3-5" into page numbers (1 to 99999); false on anything else.
bool HostParsePages(std::string_view list, std::set<uint32_t> *pages);

// ------------------------------------------------------------------------------------------
// Output files
// ------------------------------------------------------------------------------------------

// A file written under a temporary name in its own directory and renamed over its name once
// complete, so that a reader never meets it half written and a failed write (a full disk)
// leaves nothing behind. The path "-" stands for standard output, written in place.
class HostOutputFile {
public:
    HostOutputFile() = default;
    HostOutputFile(const HostOutputFile &) = delete;
    HostOutputFile &operator=(const HostOutputFile &) = delete;
    ~HostOutputFile() { Abort(); }
    // Creates the temporary file; false with "cannot write PATH: reason".
    bool Open(const std::string &path, std::string *error);
    FILE *Stream() const { return stream_; }
    // Writes bytes; a failure is kept and reported by Commit.
    bool Write(const void *data, size_t size);
    // Flushes, closes and renames; false with "cannot write PATH: reason" (the system's reason,
    // such as "No space left on device"), and the temporary file removed.
    bool Commit(std::string *error);
    // Closes and removes the temporary file (nothing when committed).
    void Abort();
    const std::string &Path() const { return path_; }

private:
    std::string path_, temporary_;
    FILE *stream_ = nullptr;
    int errno_ = 0; // the first failure of a write
};

// Writes the whole of bytes to path through a HostOutputFile.
bool HostWriteFile(const std::string &path, std::string_view bytes, std::string *error);
