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

// A title master without a background shape of its own shows its own master's.
void DrawMasterBackground(uint32_t master, FilterProc *proc) {
    DrawObject *background = DRAWUTIL_MasterBackground(master, proc);
    if (background != nullptr) DRAW_EntireObject(background, proc);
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
            RecordCursor record = IOEnterRecord(reader, &h);
            switch (h.type) {
            case kRtClientTextbox: object->hasTextHeader = 1; break;
            case kRtShapeAtom:
                if (!IOEnterFrame(&record, kShapeAtomBytes)) break;
                IOCursorLong(&record); // the shape id, given by the section call
                {
                    const uint32_t flags = IOCursorLong(&record);
                    if ((flags & kSpGroup) == 0) {
                        if ((flags & kSpOle) != 0) object->shapeType = kShapeTypeBackgroundOrOle;
                        if ((flags & kSpBackground) == 0) object->shapeType = h.instance;
                    }
                }
                break;
            case kRtShapeProperties:
            case kRtShapeProperties2: PARSER_ESCHER_OPT(&h, object, proc); break;
            case kRtTextHeaderAtom:
                if (IOEnterFrame(&record, kTextHeaderAtomBytes)) object->textType = IOCursorLong(&record);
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
                if (IOEnterFrame(&record, kOutlineTextRefAtomBytes)) OutlineTextOfBackground(object, proc);
                break;
            case kRtOEPlaceholderAtom: object->isPlaceholder = 1; break;
            default: break; // the anchor among them: the slide rectangle replaces it
            }
            IOGotoNextHeader(doc, &h);
        }
    }
    object->anchor = st.presentation.slideRect;
}

void DRAW_SlideMasterBackgroundShape(uint32_t master, FilterProc *proc) { DrawMasterBackground(master, proc); }
void DRAW_TitleMasterBackgroundShape(uint32_t master, FilterProc *proc) { DrawMasterBackground(master, proc); }
void DRAW_NotesMasterBackgroundShape(uint32_t master, FilterProc *proc) { DrawMasterBackground(master, proc); }

int32_t DRAW_BackgroundShape(FilterProc *proc) {
    FilterState &st = proc->state;
    SaveBlock &sb = st.save;
    // The master the page's slide atom names, among all the deck's masters.
    uint32_t master = 0;
    const bool hasMaster = PARSEUTIL_CurrentMasterIndex(&master, proc);

    if (sb.backgroundDrawn == 0) {
        if (COLOR_UseMasterSlideBackgroundObject(proc) != 0) {
            if (hasMaster) {
                switch (SLIDEUTIL_Master(master, proc)->kind) {
                case kRtMainMaster: DRAW_SlideMasterBackgroundShape(master, proc); break;
                case kRtSlide: DRAW_TitleMasterBackgroundShape(master, proc); break;
                case kRtNotes: DRAW_NotesMasterBackgroundShape(master, proc); break;
                default: break;
                }
            }
        } else {
            DRAW_EntireObject(&st.render.pageBackground, proc);
        }
        sb.backgroundDrawn = 1;
    }

    const ListHeader *objects = hasMaster ? DRAWUTIL_MasterObjects(master, proc) : nullptr;
    if (COLOR_UseMasterObjectsOnSlide(proc) != 0 && objects != nullptr) {
        const ListHeader &list = *objects;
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
