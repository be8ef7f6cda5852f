// The read cycle: open, section, read, tell, seek and close. Each slide and notes page of the
// slide table is one section.
#include <cstring>

#include "autoshape/autoshape.h"
#include "filter/filter.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "storage/storage.h"

namespace {

// Positions on the page at the current slide index and reads what the section needs before
// the page is drawn: the page kind, its master, its colour scheme and its own background
// shape; then settles the effective background. With announce set this is the section call,
// which also announces the section to the host; without it the page state is only rebuilt (a
// saved position being sought).
int32_t PreparePage(bool announce, bool firstSection, FilterProc *proc) {
    FilterState &st = proc->state;
    SaveBlock &sb = st.save;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;

    // A notes page has the notes size; its shapes and background are bounded by it.
    const SlideTableEntry *entry = SLIDEUTIL_Entry(sb.currentSlideIndex, proc);
    SLIDEUTIL_UsePageSize(entry != nullptr && entry->kind == kRtNotes, proc);
    DRAWUTIL_DestroyObject(&st.render.pageBackground, proc);
    DRAWUTIL_InitializeObjectDefaults(&st.render.pageBackground, proc);

    IOSeekToLogicalSlide(sb.currentSlideIndex, proc);
    const RecordHeader page = IOGetNextHeader(doc);
    sb.pageKind = page.type;
    if (announce && !firstSection) SoSectionKind(7, page.type == kRtNotes ? 1 : 0, 0, proc);

    IOGotoNextHeader(doc, &page);
    const RecordHeader atom = IOGetNextHeader(doc);
    RecordCursor pageAtom = IOEnterRecord(reader, &atom);
    if (atom.length == 0) return 0;
    if (page.type == kRtSlide) {
        // The walk reported a SlideAtom too short for its layout; its fields keep their
        // defaults here.
        sb.slideLayout = 0;
        sb.pageMasterId = 0;
        if (IOEnterFrame(&pageAtom, kSlideAtomBytes)) {
            sb.slideLayout = static_cast<uint8_t>(IOCursorLong(&pageAtom));
            IOCursorLong(&pageAtom);
            IOCursorLong(&pageAtom);
            sb.pageMasterId = IOCursorLong(&pageAtom);
        }
    } else if (page.type == kRtNotes) {
        sb.pageMasterId = SLIDEUTIL_NotesMasterId(proc);
        sb.notesTagState = 0;
    }

    IOSkipRecord(doc, &atom);
    uint32_t backgroundStart = 0;
    uint32_t backgroundEnd = 0;
    uint32_t containerEnd = 0;
    const uint32_t end = PARSEUTIL_CurrentSlideEndOffset(proc);
    while (st.presentation.slideTable.count != 0) {
        const RecordHeader h = IOGetNextHeader(doc);
        if (h.bodyOffset >= end) break;
        RecordCursor record = IOEnterRecord(reader, &h);
        switch (h.type) {
        case kRtColorSchemeAtom:
            // Reported by the section call; a seek rebuilding the page reports nothing again.
            if (announce ? IOCheckFrame(&record, kColorSchemeAtomBytes, proc)
                         : IOEnterFrame(&record, kColorSchemeAtomBytes))
                for (uint32_t &colour : sb.slideColorScheme) colour = IOCursorLong(&record);
            break;
        case kRtHeadersFooters: PARSER_PST_HEADERS_FOOTERS(&h, proc); break;
        case kRtShapeContainer: containerEnd = record.end; break;
        case kRtShapeAtom: {
            // A short shape record is reported when the page is read.
            if (!IOEnterFrame(&record, kShapeAtomBytes)) break;
            // Only the page's background shape becomes its own background: a page without one
            // keeps a default record rather than drawing its last shape a second time behind
            // everything. The background is read up to the end of its own container.
            const uint32_t spid = IOCursorLong(&record);
            const uint32_t flags = IOCursorLong(&record);
            if ((flags & kSpBackground) == 0) break;
            DrawObject &own = st.render.pageBackground;
            own.spid = spid;
            own.spFlags = flags;
            own.shapeType = h.instance;
            backgroundStart = IOHeaderOffset(&h);
            backgroundEnd = containerEnd;
            break;
        }
        default: break;
        }
        IOGotoNextHeader(doc, &h);
    }

    PARSER_ParseBackgroundShape(&st.render.pageBackground, backgroundStart, backgroundEnd, proc);
    if (announce && page.type == kRtNotes) {
        // The slide the notes belong to, before the page, so that a host can name and place
        // the page after it.
        DzSlideRef ref{};
        SLIDEUTIL_SlideOfNotes(sb.currentSlideIndex, &ref.section, &ref.slide, proc);
        SoTagOpen(DZ_TAG_NOTES_SLIDE, static_cast<int32_t>(ref.slide), &ref, proc);
        SoTagClose(DZ_TAG_NOTES_SLIDE, static_cast<int32_t>(ref.slide), proc);
    }
    if (announce) PARSEUTIL_SetupVectorHeader(proc);
    else PARSEUTIL_ChooseBackground(proc);
    return 1;
}

// Checks the values of a save area the host gave back against what this document holds.
bool SaveAreaInRange(const SaveBlock &sb, const FilterState &st) {
    if (sb.currentSlideIndex > st.presentation.slideTable.count) return false;
    if (sb.activeGroupStack > st.presentation.masters.count) return false; // page, or a master's
    // Groups nested past the stack's slots still count (the pops stay in step), but never more
    // deeply than the document stream could nest containers.
    const BufferedReader *reader = st.storage.streams[kStreamDocument].reader;
    const uint32_t streamLength = reader != nullptr ? reader->streamLength : 0;
    if (sb.pageGroupStack.count > streamLength / 16 + kGroupStackSlots) return false;
    if (sb.notesTagState > 1) return false;
    if (sb.masterObjectsDrawn < 0 || sb.masterObjectsToDraw < 0) return false;
    if (sb.masterObjectsDrawn > sb.masterObjectsToDraw) return false;
    return true;
}

} // namespace

extern "C" {

int32_t VwStreamOpen(HostFile *file, uint32_t fileType, void * /*ignored*/, FilterInfoBlock *info,
                     FilterProc *proc) {
    FILTERUTIL_Initialize(info, static_cast<uint16_t>(fileType), proc);
    if (AUTOUTIL_CreateShapeTable(proc) != 0) return DZ_ERR_INTERNAL;
    const int32_t opened = OLE2Open(file, &proc->state.storage);
    if (opened == DZ_ERR_ENCRYPTED) return DZ_ERR_ENCRYPTED;
    if (opened != 0) return DZ_ERR_NOT_PRESENTATION;
    SLIDEUTIL_CreatePersistentDirectory(proc);
    // A document whose newest edit names an encryption session cannot be read, nor one whose
    // persist directory, even rebuilt from the stream, leads to no Document container (a
    // PowerPoint 95 document among them). The host does not close a document it could not
    // open, so what was opened for it is released here.
    const int32_t refusal = proc->state.presentation.documentEncrypted != 0 ? DZ_ERR_ENCRYPTED
                            : proc->state.presentation.documentFound == 0 ? DZ_ERR_NOT_PRESENTATION
                                                                          : DZ_OK;
    if (refusal != DZ_OK) VwStreamClose(file, proc);
    return refusal;
}

int32_t VwStreamSection(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    SaveBlock &sb = st.save;
    sb.backgroundDrawn = 0;
    sb.masterObjectsDrawn = 0;
    sb.groupRecordSeen = 0;
    PARSEUTIL_ForgetSuspendedShape(proc);

    bool firstSection = false;
    if (st.driver.documentInfoEmitted == 0) {
        // The first section announces itself before any document-level output.
        SoSectionKind(7, 0, 0, proc);
        FILTERUTIL_SetupDocumentInfo(proc);
        st.driver.documentInfoEmitted = 1;
        firstSection = true;
    }
    if (PreparePage(true, firstSection, proc) == 0) return 0;

    sb.activeGroupStack = kGroupStackPage;
    sb.pageGroupStack.count = 0;
    IOSeekToCurrentSlideBegin(proc);
    return 0;
}

int32_t VwStreamRead(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    SaveBlock &sb = st.save;
    if (sb.masterObjectsDrawn < sb.masterObjectsToDraw || sb.backgroundDrawn == 0) {
        if (DRAW_BackgroundShape(proc) != 0) return 0;
    }
    if (st.presentation.noSlides != 0) {
        SoBreak(DZ_BREAK_LAST_SECTION, 0, proc);
        return 0;
    }

    sb.activeGroupStack = kGroupStackPage;
    if (sb.pageKind == kRtNotes && sb.notesTagState == 0) {
        SoTagOpen(DZ_TAG_NOTES_PAGE, 0, nullptr, proc);
        sb.notesTagState = 1;
    }
    const SlideTableEntry *entry = SLIDEUTIL_Entry(sb.currentSlideIndex, proc);
    const uint32_t slideId = entry != nullptr ? entry->slideId : 0;
    if (PARSER_ParseSlide(slideId, 1, proc) != 0) return 0;
    DRAW_CloseTables(proc);
    if (sb.pageKind == kRtNotes && sb.notesTagState == 1) {
        SoTagClose(DZ_TAG_NOTES_PAGE, -1, proc);
        sb.notesTagState = 0;
    }

    DRAWUTIL_GotoNextLogicalSlide(proc);
    sb.groupRecordSeen = 0;
    sb.useSlideHeaderFooter = 0;
    DRAWUTIL_ActiveGroupStack(proc)->count = 0;
    if (sb.currentSlideIndex != st.presentation.slideTable.count) SoBreak(DZ_BREAK_SECTION, 0, proc);
    else SoBreak(DZ_BREAK_LAST_SECTION, 0, proc);
    return 0;
}

int32_t VwStreamTell(HostFile * /*file*/, FilterProc *proc) {
    proc->state.save.savedPosition = IODocumentTell(proc);
    return 0;
}

int16_t VwStreamSeek(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    BufferedReader *reader = IODocumentReader(proc);
    if (reader == nullptr) return DZ_ERR_SEEK;
    if (st.driver.saveRestorePending != 0) {
        st.driver.saveRestorePending = 0;
        const SaveBlock before = st.driver.saveBeforeRestore;
        const SaveBlock restored = st.save;
        if (!SaveAreaInRange(restored, st)) {
            st.save = before;
            return DZ_ERR_SEEK;
        }
        // The restored area holds plain values only; the page's own background record, which
        // owns heap memory, is rebuilt from the page the area names, and the values of the
        // area, those of the saved position, are kept.
        if (st.driver.documentInfoEmitted != 0) {
            const uint32_t position = IODocumentTell(proc);
            PreparePage(false, false, proc);
            if (st.save.masterObjectsToDraw != restored.masterObjectsToDraw) {
                // The area does not describe this document's page: put everything back.
                st.save = before;
                PreparePage(false, false, proc);
                st.save = before;
                IODocumentSeek(position, proc);
                return DZ_ERR_SEEK;
            }
        }
        st.save = restored;
    }
    // A shape a poll stopped in the middle of belongs to the position being left.
    PARSEUTIL_ForgetSuspendedShape(proc);
    return VwCharSeek(reader, st.save.savedPosition, DZ_SEEK_SET) == 0 ? 0 : DZ_ERR_SEEK;
}

void VwStreamClose(HostFile * /*file*/, FilterProc *proc) {
    FilterState &st = proc->state;
    for (StreamSlot &slot : st.storage.streams) OLE2DestroyStream(&slot);
    LIST_DestroyMasterShapesList(&st.shapes.masters, proc);
    LIST_Release(&st.presentation.masters);
    LIST_Release(&st.paint.masterColorSchemes);
    LIST_DestroySlideTableEntryList(&st.presentation.slideTable, proc);
    LIST_DestroyOffsetList(&st.presentation.persistentDirectory);
    DRAWUTIL_DestroyObject(&st.render.pageBackground, proc);
    LIST_DestroyPicEntryList(&st.render.pictures, proc);
    DRAWUTIL_DestroyObject(&st.shapes.documentDefault, proc);
    PARSEUTIL_ForgetSuspendedShape(proc);
    TEXT_DestroyState(&st.text, proc);
    // The effective background only ever borrows the buffers of other records.
    std::memset(&st.render.effectiveBackground, 0, sizeof st.render.effectiveBackground);
}

} // extern "C"
