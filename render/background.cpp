// Page backgrounds and the master shapes drawn behind a page: the drawing of the effective
// background and of the master's shapes at the start of each read, one shape at a time with a
// poll after each. The page's own background shape is read by the slide parse driver.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "paint/paint.h"
#include "presentation/presentation.h"
#include "render/render.h"
#include "shapes/shapes.h"
#include "text/text.h"

namespace {

// A title master without a background shape of its own shows its own master's.
void DrawMasterBackground(uint32_t master, FilterProc *proc) {
    DrawObject *background = DRAWUTIL_MasterBackground(master, proc);
    if (background != nullptr) DRAW_EntireObject(background, proc);
}

} // namespace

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
