// A presentation built in code: masters, slides and notes pages become persist objects of the
// "PowerPoint Document" stream, listed by a Document container, located by the persist
// directory and user-edit chain, with "Current User" pointing at the last edit.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ppt_records.h"
#include "tests/support/record.h"

namespace dzfx {

// Stream names as they stand in the compound file.
inline const std::string kDocumentStream = "PowerPoint Document";
inline const std::string kCurrentUserStream = "Current User";
inline const std::string kPicturesStream = "Pictures";
inline const std::string kSummaryStream = "\x05SummaryInformation";
inline const std::string kDocSummaryStream = "\x05" "DocumentSummaryInformation";
inline const std::string kEncryptedSummaryStream = "EncryptedSummary";
inline const std::string kDualStorage = "PP97_DUALSTORAGE";

// Named streams, in the order they are written.
using StreamSet = std::vector<std::pair<std::string, Bytes>>;
const Bytes *FindStream(const StreamSet &streams, const std::string &name);

// CurrentUserAtom header tokens.
constexpr uint32_t kTokenPlain = 0xE391C05Fu;
constexpr uint32_t kTokenEncrypted = 0xF3D1C4DFu;

// A page the presentation holds: its persist id and slide id.
struct Page {
    uint32_t persistId = 0;
    uint32_t slideId = 0;
};

// How a page is written and listed. Every field has a default that PowerPoint would write.
struct PageOptions {
    std::optional<uint32_t> slideId{};    // default: the next id of the page's kind
    std::optional<Record> firstAtom{};    // replaces the SlideAtom or NotesAtom made from these fields
    std::optional<uint32_t> layout{};     // default: master title on a title master, else title and body
    std::array<uint8_t, 8> placeholders{};
    std::optional<uint32_t> masterId{};   // a slide's master (default: the first main master)
    std::optional<uint32_t> notesId{};    // a slide's notes page (default: set by AddNotes)
    std::optional<uint16_t> flags{};      // default: follow the master on pages, 0 on masters
    std::optional<uint32_t> slide{};      // a notes page's slide (NotesAtom slide id)
    std::vector<Record> outline{};        // records after the page's persist atom in its slide list
    std::optional<bool> listed{};         // default: listed, but for the notes master
    uint32_t persistFlags = 0;            // SlidePersistAtom flags
    std::optional<uint32_t> texts{};      // SlidePersistAtom text count (default: outline's TextHeaderAtoms)
    std::string tag{};                    // tags the page container; its persist atom gets tag + ".persist"
};

// The result of building: the streams and where things ended up in the document stream.
struct Built {
    StreamSet streams{};
    Placements places;                                          // tags of "PowerPoint Document"
    std::vector<uint32_t> editOffsets{};                        // UserEditAtom offset of each edit
    std::vector<uint32_t> directoryOffsets{};                   // PersistDirectoryAtom offset of each edit
    std::vector<std::map<uint32_t, uint32_t>> objectsByEdit{};  // persist id -> offset, per edit
    uint32_t currentEditOffset = 0;                             // what "Current User" points at

    const Bytes &Stream(const std::string &name) const; // a missing stream aborts
    const Bytes &Document() const { return Stream(kDocumentStream); }
    const Placed &At(const std::string &tag) const { return places.At(tag); }
    // Offset of the newest object written for a persist id (0 when none was written).
    uint32_t ObjectOffset(uint32_t persistId) const;
};

class Presentation {
public:
    // One save of the document: the objects it writes, its persist directory and its
    // UserEditAtom. The first edit writes the Document and every page.
    class Edit {
    public:
        // A new object for the persist id, written with this edit.
        Edit &Replace(uint32_t persistId, Record object);
        // The object the presentation makes for the persist id (the Document for id 1, or a
        // page), written again with this edit.
        Edit &Rewrite(uint32_t persistId);
        // A directory entry whose offset is given as it stands.
        Edit &Entry(uint32_t persistId, uint32_t offset);
        // The previous edit of the chain: another edit (itself or a later one makes a loop).
        Edit &ChainTo(size_t editIndex);
        // The previous-edit offset as it stands (0 ends the chain).
        Edit &PreviousOffset(uint32_t offset);
        // The body of the PersistDirectoryAtom as it stands (entries are then ignored).
        Edit &DirectoryBody(Bytes body);
        // The persist-directory offset of the UserEditAtom as it stands.
        Edit &DirectoryOffset(uint32_t offset);
        // The last slide viewed, as the UserEditAtom records it.
        Edit &LastSlide(uint32_t slideId);
        // The persist id this edit names for the Document (default: the presentation's).
        Edit &DocumentRef(uint32_t persistId);
        // The longer UserEditAtom that names an encryption session's persist object.
        Edit &EncryptionRef(uint32_t persistId);
        size_t Index() const { return index_; }

    private:
        friend class Presentation;
        explicit Edit(size_t index) : index_(index) {}
        size_t index_;
        std::vector<std::pair<uint32_t, std::optional<Record>>> objects_{}; // nullopt: rewrite
        std::vector<std::pair<uint32_t, uint32_t>> entries_{};
        std::optional<size_t> chainTo_{};
        std::optional<uint32_t> previousOffset_{};
        std::optional<Bytes> directoryBody_{};
        std::optional<uint32_t> directoryOffset_{};
        std::optional<uint32_t> lastSlide_{};
        std::optional<uint32_t> documentRef_{};
        std::optional<uint32_t> encryptionRef_{};
    };

    // The "Current User" stream.
    struct CurrentUser {
        std::string userName = "dozud";
        uint32_t headerToken = kTokenPlain;
        uint32_t relVersion = 8;
        std::optional<size_t> edit{};          // the edit it points at (default: the last)
        std::optional<uint32_t> editOffset{};  // the offset as it stands
        std::optional<Bytes> bytes{};          // the whole stream as it stands
        bool present = true;
    };

    Presentation();

    // --- the Document container --------------------------------------------------------------
    DocumentAtomFields document;                // notesMasterPersist is filled from AddNotesMaster
    std::optional<Record> documentAtom{};       // replaces the DocumentAtom made from `document`
    bool environment = true;                    // write the Environment container
    std::vector<Record> environmentRecords{};   // more records at the end of the Environment
    bool drawingGroup = true;                   // write a drawing group when a page has a drawing
    std::vector<Record> drawingGroupRecords{};  // more records in the drawing group container
    std::vector<Record> documentRecords{};      // after the Environment and drawing group
    std::vector<Record> documentTrailer{};      // after the slide lists, before the EndDocumentAtom
    bool endDocumentAtom = true;
    std::optional<Record> documentOverride{};  // the whole Document container as it stands
    std::string documentTag = "document";      // tag of the Document container
    uint32_t documentPersistId = 1;            // another id writes the Document after the pages

    // A FontEntityAtom in the Environment's font collection; returns the font's index.
    uint16_t AddFont(std::string_view face, uint8_t charSet = 0, uint8_t pitchAndFamily = 0x22);

    // --- pages and other persist objects -----------------------------------------------------
    Page AddMainMaster(std::vector<Record> content = {}, PageOptions options = {});
    Page AddTitleMaster(std::vector<Record> content = {}, PageOptions options = {});
    Page AddNotesMaster(std::vector<Record> content = {}, PageOptions options = {});
    Page AddSlide(std::vector<Record> content = {}, PageOptions options = {});
    Page AddNotes(std::vector<Record> content = {}, PageOptions options = {});
    // Any object (a handout, an embedded object's storage ...), not listed; its persist id.
    uint32_t AddObject(Record object);
    // The record the presentation makes for a persist id: the Document (id 1), a page or an
    // object. A missing id aborts.
    Record ObjectRecord(uint32_t persistId) const;
    Record DocumentRecord() const;

    // --- edits ---------------------------------------------------------------------------------
    Edit &FirstEdit() { return edits_.front(); }
    Edit &AddEdit(); // the next save, chained to the one before it
    size_t EditCount() const { return edits_.size(); }

    // --- the other streams ---------------------------------------------------------------------
    CurrentUser currentUser;
    std::optional<Bytes> pictures{};
    std::optional<Bytes> summary{};
    std::optional<Bytes> docSummary{};
    StreamSet extraStreams{}; // more streams beside the presentation's

    Built Build() const;

private:
    enum class Kind { MainMaster, TitleMaster, NotesMaster, Slide, Notes, Object };
    struct Entry {
        Kind kind = Kind::Object;
        uint32_t persistId = 0;
        uint32_t slideId = 0;
        std::vector<Record> content{};
        PageOptions options;
        std::optional<Record> object{};
    };
    Page AddPage(Kind kind, std::vector<Record> content, PageOptions options);
    Record PageRecord(const Entry &e) const;
    const Entry *Find(uint32_t persistId) const;

    std::vector<Entry> entries_{};
    std::vector<Record> fonts_{};
    std::deque<Edit> edits_;
    uint32_t nextPersistId_ = 2;
    uint32_t nextSlideId_ = kFirstSlideId;
    uint32_t nextNotesId_ = kFirstSlideId;
    uint32_t nextMasterId_ = kFirstMasterId;
};

} // namespace dzfx
