// Page backgrounds and the master shapes drawn behind a page: the page's own background shape
// read at the section call, and the drawing of the effective background and of the master's
// shapes at the start of each read, one shape at a time with a poll after each.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// The outline text a background refers to: the text of the current slide's outline entry of
// that index. The entry already holds the text the document walk read, so nothing is read
// from the stream; the position is kept all the same, so the walk of the background's records
// goes on where it was.
void OutlineTextOfBackground(DrawObject *object, FilterProc *proc) {
    BufferedReader *reader = IODocumentReader(proc);
    object->outlineIndex = IOGetLong(reader);
    const uint32_t behind = IODocumentTell(proc);
    const SlideTableEntry *slide = SLIDEUTIL_Entry(proc->state.save.currentSlideIndex, proc);
    if (slide != nullptr && object->outlineIndex < slide->outlineTexts.count) {
        const OutlineTextEntry &entry =
            LIST_Items<OutlineTextEntry>(slide->outlineTexts)[object->outlineIndex];
        object->textType = entry.textType;
        if (entry.hasText != 0) {
            STRING_Destroy(object->text);
            object->text = STRING_Copy(entry.text);
            object->hasText = 1;
        }
    }
    IODocumentSeek(behind, proc);
}

void DrawMasterBackground(MasterIndex master, FilterProc *proc) {
    ListHeader &list = proc->state.shapes.masterObjects[master];
    if (list.count == 0) return;
    DRAW_EntireObject(LIST_Items<DrawObject>(list) + (list.count - 1), proc);
}

} // namespace

void PARSER_ParseBackgroundShape(DrawObject *object, uint32_t start, uint32_t end,
                                 FilterProc *proc) {
    FilterState &st = proc->state;
    StreamSlot *doc = &st.storage.streams[kStreamDocument];
    BufferedReader *reader = doc->reader;
    if (start != 0 && start < end && reader != nullptr) {
        IODocumentSeek(start, proc);
        while (IODocumentTell(proc) < end) {
            const RecordHeader h = IOGetNextHeader(doc);
            switch (h.type) {
            case kRtClientTextbox: object->hasTextHeader = 1; break;
            case kRtShapeAtom:
                if (!IORecordHolds(&h, kShapeAtomBytes)) break;
                IOGetLong(reader); // the shape id, given by the section call
                {
                    const uint32_t flags = IOGetLong(reader);
                    if ((flags & kSpGroup) == 0) {
                        if ((flags & kSpOle) != 0) object->shapeType = kShapeTypeBackgroundOrOle;
                        if ((flags & kSpBackground) == 0) object->shapeType = h.instance;
                    }
                }
                break;
            case kRtShapeProperties:
            case kRtShapeProperties2: PARSER_ESCHER_OPT(&h, object, proc); break;
            case kRtTextHeaderAtom:
                if (IORecordHolds(&h, kTextHeaderAtomBytes)) object->textType = IOGetLong(reader);
                break;
            case kRtTextCharsAtom:
                STRING_Destroy(object->text);
                object->text = STRING_AssignFromWordStream(h.length, proc);
                object->hasText = 1;
                break;
            case kRtTextBytesAtom:
                STRING_Destroy(object->text);
                object->text = STRING_AssignFromByteStream(h.length, proc);
                object->hasText = 1;
                break;
            case kRtOutlineTextRefAtom:
                if (IORecordHolds(&h, kOutlineTextRefAtomBytes)) OutlineTextOfBackground(object, proc);
                break;
            case kRtOEPlaceholderAtom: object->isPlaceholder = 1; break;
            default: break; // the anchor among them: the slide rectangle replaces it
            }
            IOGotoNextHeader(doc, &h);
        }
    }
    object->anchor = st.presentation.slideRect;
}

void DRAW_SlideMasterBackgroundShape(FilterProc *proc) { DrawMasterBackground(kMasterMain, proc); }
void DRAW_TitleMasterBackgroundShape(FilterProc *proc) { DrawMasterBackground(kMasterTitle, proc); }
void DRAW_NotesMasterBackgroundShape(FilterProc *proc) { DrawMasterBackground(kMasterNotes, proc); }

int32_t DRAW_BackgroundShape(FilterProc *proc) {
    FilterState &st = proc->state;
    SaveBlock &sb = st.save;
    const int32_t current = PARSEUTIL_CurrentMaster(proc);
    MasterIndex master = kMasterMain;
    const bool hasMaster = PARSEUTIL_MasterIndexOf(current, &master);

    if (sb.backgroundDrawn == 0) {
        if (COLOR_UseMasterSlideBackgroundObject(proc) != 0) {
            if (hasMaster) {
                switch (master) {
                case kMasterMain: DRAW_SlideMasterBackgroundShape(proc); break;
                case kMasterTitle: DRAW_TitleMasterBackgroundShape(proc); break;
                case kMasterNotes: DRAW_NotesMasterBackgroundShape(proc); break;
                default: break;
                }
            }
        } else {
            DRAW_EntireObject(&st.render.pageBackground, proc);
        }
        sb.backgroundDrawn = 1;
    }

    if (COLOR_UseMasterObjectsOnSlide(proc) != 0 && hasMaster) {
        const ListHeader &list = st.shapes.masterObjects[master];
        const bool mastersOnly = st.presentation.noSlides != 0;
        while (sb.masterObjectsDrawn < sb.masterObjectsToDraw) {
            // The count to draw came from this list; a list shorter than it (a saved position
            // of another document state) ends the drawing.
            if (static_cast<uint32_t>(sb.masterObjectsDrawn) >= list.count) break;
            const DrawObject &shape = LIST_Items<DrawObject>(list)[sb.masterObjectsDrawn];
            int32_t answer = 0;
            if (shape.isPlaceholder == 0 || HF_IsEnabledHeaderFooter(&shape, proc) || mastersOnly) {
                // Drawing changes the record it draws: the master's own stays as it is.
                DrawObject copy = shape;
                DRAW_EntireObject(&copy, proc);
                answer = SoPoll(proc);
            }
            ++sb.masterObjectsDrawn;
            if (answer != 0) return answer;
        }
    }
    sb.masterObjectsDrawn = sb.masterObjectsToDraw;
    return 0;
}
