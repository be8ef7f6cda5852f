// Building the streams of a presentation: the Document container and its slide lists, the
// page containers, the persist directory and user-edit chain, and "Current User".
#include "tests/support/presentation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace dzfx {

namespace {

// Prints the message and the value to stderr, then aborts. Since it is marked noreturn, callers
// can use the pointer or index they have just checked without an else branch.
[[noreturn]] void Fail(const char *what, unsigned long value) {
    std::fprintf(stderr, "dzfx: %s (%lu)\n", what, value);
    std::abort();
}

// A PersistDirectoryAtom body: runs of consecutive ids, each a word (first id in bits 0-19,
// count in bits 20-31) followed by the offsets.
Bytes DirectoryBody(const std::map<uint32_t, uint32_t> &entries) {
    Bytes body;
    auto it = entries.begin();
    while (it != entries.end()) {
        auto runEnd = std::next(it);
        uint32_t count = 1;
        // A run goes on while the next id is exactly first + count, so a gap starts a new run. The
        // count has 12 bits, hence the cap of 0xFFF: 4096 consecutive ids become a run of 4095 and
        // a run of one.
        while (runEnd != entries.end() && runEnd->first == it->first + count && count < 0xFFF) {
            ++runEnd;
            ++count;
        }
        // Ids 1, 2 and 5 give the word 0x00200001 with two offsets, then 0x00100005 with one. The
        // mask keeps an id above 20 bits from spilling into the count.
        PutU32(body, (it->first & 0xFFFFF) | (count << 20));
        for (auto k = it; k != runEnd; ++k) PutU32(body, k->second);
        it = runEnd;
    }
    return body;
}

// Supplies the text count of a SlidePersistAtom when the page's options give none. Raw records are
// passed over before their type is looked at.
uint32_t CountTextHeaders(const std::vector<Record> &records) {
    uint32_t n = 0;
    for (const Record &r : records)
        r.Visit([&](const Record &x) {
            if (!x.IsRaw() && x.Type() == rt::kTextHeaderAtom) ++n;
        });
    return n;
}

} // namespace

// Returns the first stream of that name, or null. The pointer leads into the set itself, so it
// lasts only until the set is changed or destroyed.
const Bytes *FindStream(const StreamSet &streams, const std::string &name) {
    for (const auto &[n, bytes] : streams)
        if (n == name) return &bytes;
    return nullptr;
}

const Bytes &Built::Stream(const std::string &name) const {
    const Bytes *b = FindStream(streams, name);
    if (b == nullptr) {
        std::fprintf(stderr, "dzfx: the presentation has no stream \"%s\"\n", name.c_str());
        std::abort();
    }
    return *b;
}

uint32_t Built::ObjectOffset(uint32_t persistId) const {
    // Goes from the last edit back to the first, so an object written again hides its older
    // copies. Offsets given through Edit::Entry are not seen here, because objectsByEdit holds
    // only objects that were really written.
    for (auto it = objectsByEdit.rbegin(); it != objectsByEdit.rend(); ++it) {
        auto found = it->find(persistId);
        if (found != it->end()) return found->second;
    }
    return 0;
}

// --- edits -------------------------------------------------------------------------------------

using Edit = Presentation::Edit;

Edit &Edit::Replace(uint32_t persistId, Record object) {
    objects_.emplace_back(persistId, std::move(object));
    return *this;
}
// Only the id is kept now. Build makes the record through ObjectRecord, so it shows the
// presentation as it stands when Build runs, not when Rewrite was called.
Edit &Edit::Rewrite(uint32_t persistId) {
    objects_.emplace_back(persistId, std::nullopt);
    return *this;
}
// In the directory this offset wins over that of an object the same edit writes for the id; the
// object is still written.
Edit &Edit::Entry(uint32_t persistId, uint32_t offset) {
    entries_.emplace_back(persistId, offset);
    return *this;
}
// The index is checked in Build, not here, so an edit may be named before it is added. An offset
// set with PreviousOffset takes precedence over it.
Edit &Edit::ChainTo(size_t editIndex) {
    chainTo_ = editIndex;
    return *this;
}
Edit &Edit::PreviousOffset(uint32_t offset) {
    previousOffset_ = offset;
    return *this;
}
Edit &Edit::DirectoryBody(Bytes body) {
    directoryBody_ = std::move(body);
    return *this;
}
Edit &Edit::DirectoryOffset(uint32_t offset) {
    directoryOffset_ = offset;
    return *this;
}
Edit &Edit::LastSlide(uint32_t slideId) {
    lastSlide_ = slideId;
    return *this;
}

Edit &Edit::DocumentRef(uint32_t persistId) {
    documentRef_ = persistId;
    return *this;
}

Edit &Edit::EncryptionRef(uint32_t persistId) {
    encryptionRef_ = persistId;
    return *this;
}

// --- the presentation --------------------------------------------------------------------------

Presentation::Presentation() { edits_.push_back(Edit(0)); }

// The index given to the edit equals its position in edits_, which Build relies on to look up
// editOffsets. A deque keeps references to its elements valid when it grows at the end, so an Edit
// & held by a caller survives later calls.
Edit &Presentation::AddEdit() {
    edits_.push_back(Edit(edits_.size()));
    return edits_.back();
}

// The index is the number of fonts added before, so the first font gets 0. Fonts reach the
// document only while `environment` is true.
uint16_t Presentation::AddFont(std::string_view face, uint8_t charSet, uint8_t pitchAndFamily) {
    const auto index = static_cast<uint16_t>(fonts_.size());
    fonts_.push_back(FontEntity(index, face, charSet, 4, pitchAndFamily));
    return index;
}

// Shared by all the page kinds. The slide id counters move on even when the caller gives an id,
// because the argument of value_or is evaluated either way: three slides added with no id, id 900
// and no id get kFirstSlideId, 900 and kFirstSlideId + 2.
Page Presentation::AddPage(Kind kind, std::vector<Record> content, PageOptions options) {
    uint32_t slideId = 0;
    switch (kind) {
    case Kind::MainMaster:
    case Kind::TitleMaster:
    case Kind::NotesMaster: slideId = options.slideId.value_or(nextMasterId_++); break;
    case Kind::Slide: slideId = options.slideId.value_or(nextSlideId_++); break;
    case Kind::Notes: slideId = options.slideId.value_or(nextNotesId_++); break;
    case Kind::Object: break;
    }
    // Works only on slides already in entries_, so a slide must be added before its notes page to
    // be linked. What is stored is the notes page's slide id, not its persist id.
    if (kind == Kind::Notes && options.slide) {
        // The slide learns its notes page, unless the test gave it one.
        for (Entry &s : entries_)
            if (s.kind == Kind::Slide && s.slideId == *options.slide && !s.options.notesId)
                s.options.notesId = slideId;
    }
    Entry &e = entries_.emplace_back();
    e.kind = kind;
    e.persistId = nextPersistId_++;
    e.slideId = slideId;
    e.content = std::move(content);
    e.options = std::move(options);
    return Page{e.persistId, e.slideId};
}

Page Presentation::AddMainMaster(std::vector<Record> content, PageOptions options) {
    return AddPage(Kind::MainMaster, std::move(content), std::move(options));
}
Page Presentation::AddTitleMaster(std::vector<Record> content, PageOptions options) {
    return AddPage(Kind::TitleMaster, std::move(content), std::move(options));
}
Page Presentation::AddNotesMaster(std::vector<Record> content, PageOptions options) {
    return AddPage(Kind::NotesMaster, std::move(content), std::move(options));
}
Page Presentation::AddSlide(std::vector<Record> content, PageOptions options) {
    return AddPage(Kind::Slide, std::move(content), std::move(options));
}
Page Presentation::AddNotes(std::vector<Record> content, PageOptions options) {
    return AddPage(Kind::Notes, std::move(content), std::move(options));
}

// Draws on the same persist id counter as the pages, but leaves the slide id at 0. No slide list
// asks for Kind::Object, so the object is found through the persist directory alone.
uint32_t Presentation::AddObject(Record object) {
    Entry &e = entries_.emplace_back();
    e.kind = Kind::Object;
    e.persistId = nextPersistId_++;
    e.object = std::move(object);
    return e.persistId;
}

const Presentation::Entry *Presentation::Find(uint32_t persistId) const {
    for (const Entry &e : entries_)
        if (e.persistId == persistId) return &e;
    return nullptr;
}

Record Presentation::PageRecord(const Entry &e) const {
    if (e.kind == Kind::Object) return *e.object;
    const PageOptions &o = e.options;
    // Slides and title masters without a masterId follow the main master that was added first;
    // kFirstMasterId stands in when there is none.
    uint32_t mainMasterId = kFirstMasterId;
    for (const Entry &m : entries_)
        if (m.kind == Kind::MainMaster) {
            mainMasterId = m.slideId;
            break;
        }

    // Slides and title masters both keep this container type; the other page kinds replace it in
    // the switch.
    Record page = Record::Container(rt::kSlide);
    std::optional<Record> first = o.firstAtom;
    switch (e.kind) {
    case Kind::MainMaster:
        page = Record::Container(rt::kMainMaster);
        if (!first)
            first = SlideAtom({o.layout.value_or(kLayoutTitleBody), o.placeholders, o.masterId.value_or(0),
                               o.notesId.value_or(0), o.flags.value_or(0), 0});
        break;
    case Kind::TitleMaster:
        if (!first)
            first = SlideAtom({o.layout.value_or(kLayoutMasterTitle), o.placeholders,
                               o.masterId.value_or(mainMasterId), o.notesId.value_or(0),
                               o.flags.value_or(0), 0});
        break;
    case Kind::Slide:
        if (!first)
            first = SlideAtom({o.layout.value_or(kLayoutTitleBody), o.placeholders,
                               o.masterId.value_or(mainMasterId), o.notesId.value_or(0),
                               o.flags.value_or(kFollowMasterAll), 0});
        break;
    case Kind::NotesMaster:
        page = Record::Container(rt::kNotes);
        if (!first) first = NotesAtom(o.slide.value_or(kFirstMasterId), o.flags.value_or(0));
        break;
    case Kind::Notes:
        page = Record::Container(rt::kNotes);
        if (!first) first = NotesAtom(o.slide.value_or(0), o.flags.value_or(kFollowMasterAll));
        break;
    case Kind::Object: break;
    }
    // `first` is set for every kind that gets here, since Object returned at the top. The
    // SlideAtom or NotesAtom has to go in ahead of the page's content.
    page.Add(std::move(*first));
    page.Add(e.content);
    if (!o.tag.empty()) page.Tag(o.tag);
    return page;
}

Record Presentation::DocumentRecord() const {
    // The override is returned untouched: no slide lists, trailer or documentTag are added to it.
    if (documentOverride) return *documentOverride;
    Record doc = Record::Container(rt::kDocument);

    if (documentAtom) {
        doc.Add(*documentAtom);
    } else {
        // Works on a copy, as the method is const and may run several times in one Build. A
        // notesMasterPersist of 0 counts as unset and takes the persist id of the first notes
        // master, if there is one.
        DocumentAtomFields fields = document;
        if (fields.notesMasterPersist == 0)
            for (const Entry &e : entries_)
                if (e.kind == Kind::NotesMaster) {
                    fields.notesMasterPersist = e.persistId;
                    break;
                }
        doc.Add(DocumentAtom(fields));
    }

    if (environment) {
        Record env = Record::Container(rt::kEnvironment);
        if (!fonts_.empty()) env.Add(FontCollection(fonts_));
        env.Add(environmentRecords);
        doc.Add(std::move(env));
    }

    if (drawingGroup) {
        // Gathers each top-level content record of the pages for DrawingGroup. The pointers lead
        // into entries_, which does not change during this call. Records given to AddObject are
        // kept in `object`, not `content`, so they are not searched.
        std::vector<const Record *> pages;
        bool anyDrawing = false;
        for (const Entry &e : entries_)
            for (const Record &r : e.content) {
                pages.push_back(&r);
                r.Visit([&](const Record &x) {
                    if (!x.IsRaw() && x.Type() == rt::kFdg) anyDrawing = true;
                });
            }
        if (anyDrawing || !drawingGroupRecords.empty())
            doc.Add(DrawingGroup(pages, drawingGroupRecords));
    }

    doc.Add(documentRecords);

    auto listOf = [&](uint16_t instance, std::initializer_list<Kind> kinds, std::optional<Kind> unlisted) {
        std::vector<Record> atoms;
        for (const Entry &e : entries_) {
            if (std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end()) continue;
            // An explicit `listed` decides; otherwise everything but the `unlisted` kind is in. A
            // notes master with no setting gives false, a main master true.
            const bool listed = e.options.listed.value_or(!(unlisted && e.kind == *unlisted));
            if (!listed) continue;
            Record atom = SlidePersistAtom(e.persistId, e.slideId, e.options.persistFlags,
                                           e.options.texts.value_or(CountTextHeaders(e.options.outline)));
            if (!e.options.tag.empty()) atom.Tag(e.options.tag + ".persist");
            atoms.push_back(std::move(atom));
            // The outline records follow their own page's persist atom directly, so the list reads
            // atom, its texts, next atom. Pages stand in the order they were added.
            for (const Record &r : e.options.outline) atoms.push_back(r);
        }
        // A list without pages is left out rather than written empty.
        if (!atoms.empty()) doc.Add(SlideList(instance, atoms));
    };
    listOf(kSlideListMasters, {Kind::MainMaster, Kind::TitleMaster, Kind::NotesMaster}, Kind::NotesMaster);
    listOf(kSlideListSlides, {Kind::Slide}, std::nullopt);
    listOf(kSlideListNotes, {Kind::Notes}, std::nullopt);

    doc.Add(documentTrailer);
    if (endDocumentAtom) doc.Add(EndDocumentAtom());
    if (!documentTag.empty()) doc.Tag(documentTag);
    return doc;
}

Record Presentation::ObjectRecord(uint32_t persistId) const {
    // Id 1 means the Document here even when documentPersistId is another id; other ids are looked
    // up among the entries.
    if (persistId == 1) return DocumentRecord();
    const Entry *e = Find(persistId);
    if (e == nullptr) Fail("no object has the persist id", persistId);
    return PageRecord(*e);
}

// Works in two passes. The first appends, for each edit, its objects, then the directory that
// needs their offsets, then the UserEditAtom that needs the directory's offset. The second fills
// in the previous-edit offsets, and "Current User" comes last because it needs the offset of an
// edit.
Built Presentation::Build() const {
    Built built;
    StreamWriter w;
    // Carried across all edits, so a later edit never records a lower value than an earlier one.
    uint32_t maxId = 1;
    std::vector<uint32_t> editAtoms;

    for (const Edit &edit : edits_) {
        // The objects this edit writes, in order.
        std::vector<std::pair<uint32_t, Record>> objects;
        if (edit.index_ == 0) {
            // The Document comes first under id 1, and after the pages under another id.
            if (documentPersistId == 1) objects.emplace_back(1, DocumentRecord());
            std::vector<const Entry *> sorted;
            for (const Entry &e : entries_) sorted.push_back(&e);
            std::sort(sorted.begin(), sorted.end(),
                      [](const Entry *a, const Entry *b) { return a->persistId < b->persistId; });
            for (const Entry *e : sorted) objects.emplace_back(e->persistId, PageRecord(*e));
            if (documentPersistId != 1) objects.emplace_back(documentPersistId, DocumentRecord());
        }
        for (const auto &[id, object] : edit.objects_) {
            Record r = object ? *object : ObjectRecord(id);
            // A copy of the binding: clang 14 cannot capture a structured binding.
            const uint32_t wanted = id;
            auto same = std::find_if(objects.begin(), objects.end(),
                                     [&](const auto &o) { return o.first == wanted; });
            // In the first edit a replacement takes over the slot of the object already queued, so
            // the original is never written. In later edits, or for an id not yet queued, it is
            // appended.
            if (edit.index_ == 0 && same != objects.end()) same->second = std::move(r);
            else objects.emplace_back(id, std::move(r));
        }

        std::map<uint32_t, uint32_t> placed;
        // If an edit writes an id twice, both records land in the stream and the later offset is
        // kept.
        for (const auto &[id, r] : objects) placed[id] = w.Append(r);
        built.objectsByEdit.push_back(placed);

        // Holds this edit's own objects and explicit entries only; unchanged objects are found by
        // following the chain to older edits.
        std::map<uint32_t, uint32_t> entries = placed;
        for (const auto &[id, offset] : edit.entries_) entries[id] = offset;
        // Counts the entries even when a directory body given as it stands replaces them below.
        for (const auto &[id, offset] : entries) maxId = std::max(maxId, id);

        const Bytes body = edit.directoryBody_ ? *edit.directoryBody_ : DirectoryBody(entries);
        const uint32_t directory = w.Append(Record::Atom(rt::kPersistDirectoryAtom).Data(body));
        built.directoryOffsets.push_back(directory);

        // Defaults to the slide added first, or 0 when there are no slides.
        uint32_t lastSlide = edit.lastSlide_.value_or(0);
        if (!edit.lastSlide_)
            for (const Entry &e : entries_)
                if (e.kind == Kind::Slide) {
                    lastSlide = e.slideId;
                    break;
                }
        Record userEdit = Record::Atom(rt::kUserEditAtom);
        userEdit.U32(lastSlide).U16(0).U8(0).U8(3);
        userEdit.U32(0); // previous edit, filled in below
        userEdit.U32(edit.directoryOffset_.value_or(directory));
        // maxId + 1 is the next free persist id: a Document with id 1 and pages 2 and 3 give 4.
        userEdit.U32(edit.documentRef_.value_or(documentPersistId)).U32(maxId + 1).U16(1).U16(0);
        // Makes the body 32 bytes long instead of 28.
        if (edit.encryptionRef_) userEdit.U32(*edit.encryptionRef_);
        built.editOffsets.push_back(w.Append(userEdit));
    }

    // Needs its own pass because an edit may be chained to itself or to a later one, whose offset
    // is not known while the first pass runs. A raw offset wins over ChainTo, and ChainTo over the
    // edit before; the first edit defaults to 0, which ends the chain.
    for (const Edit &edit : edits_) {
        uint32_t previous = 0;
        if (edit.previousOffset_) {
            previous = *edit.previousOffset_;
        } else if (edit.chainTo_) {
            if (*edit.chainTo_ >= edits_.size()) Fail("an edit is chained to an edit that does not exist", *edit.chainTo_);
            previous = built.editOffsets[*edit.chainTo_];
        } else if (edit.index_ > 0) {
            previous = built.editOffsets[edit.index_ - 1];
        }
        // 16 is the 8-byte record header plus the 8 body bytes before the field: lastSlide (4),
        // U16 (2) and two U8 (2).
        w.PatchU32(built.editOffsets[edit.index_] + 16, previous);
    }

    built.places = w.placements();
    const Bytes document = w.Take();

    // "Current User": the CurrentUserAtom, then the user name in UTF-16 (outside the atom's
    // length, as PowerPoint writes it).
    if (currentUser.edit && *currentUser.edit >= edits_.size())
        Fail("Current User points at an edit that does not exist", *currentUser.edit);
    // The edit's offset is looked up even when editOffset is given, as value_or evaluates its
    // argument, so the index check above must come first. The constructor adds an edit, which
    // keeps size() - 1 in range.
    built.currentEditOffset = currentUser.editOffset.value_or(
        built.editOffsets[currentUser.edit.value_or(edits_.size() - 1)]);
    // Given bytes are written even when `present` is false, and currentEditOffset is not read back
    // from them.
    if (currentUser.bytes) {
        built.streams.emplace_back(kCurrentUserStream, *currentUser.bytes);
    } else if (currentUser.present) {
        const std::string &name = currentUser.userName;
        Record atom = Record::Atom(rt::kCurrentUserAtom);
        // 20 is the size of the fixed part, this field included: 4 + 4 + 4 + 2 + 2 + 1 + 1 + 2.
        // The name and relVersion come after it.
        atom.U32(20).U32(currentUser.headerToken).U32(built.currentEditOffset);
        atom.U16(static_cast<uint16_t>(name.size())).U16(0x03F4).U8(3).U8(0).U16(0);
        atom.Text8(name).U32(currentUser.relVersion);
        Bytes stream = atom.Serialize();
        // The cast stops a negative char from being sign-extended: byte 0xE9 becomes 0x00E9, not
        // 0xFFE9.
        for (char c : name) PutU16(stream, static_cast<uint8_t>(c));
        built.streams.emplace_back(kCurrentUserStream, std::move(stream));
    }
    built.streams.emplace_back(kDocumentStream, document);
    if (pictures) built.streams.emplace_back(kPicturesStream, *pictures);
    if (summary) built.streams.emplace_back(kSummaryStream, *summary);
    if (docSummary) built.streams.emplace_back(kDocSummaryStream, *docSummary);
    // These come last, so if one repeats a name used above, FindStream still returns the earlier
    // stream.
    for (const auto &s : extraStreams) built.streams.push_back(s);
    return built;
}

} // namespace dzfx
