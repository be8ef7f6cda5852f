// Pictures placed in a shape's anchor: the picture object record inside its tag, then the
// frame that places it.
#include "filter/filter_proc.h"
#include "filter/output.h"
#include "render/render.h"
#include "text/strings.h"

void EMBED_Draw(DrawObject *object, uint32_t blipIndex, const STRING &name, uint32_t flags,
                FilterProc *proc) {
    FilterState &st = proc->state;
    const bool stored = blipIndex != 0 && st.storage.picturesPresent != 0;
    const PicEntry *entry = stored ? EMBED_PictureEntry(blipIndex, proc) : nullptr;
    // An index beyond the picture store names nothing to show; a linked picture with an empty
    // name would send the host looking for a file that cannot exist.
    if (stored && entry == nullptr) return;

    const uint32_t objectId = ++st.save.pictureObjectCounter;
    const Rect &a = object->anchor;
    const PictureFrameRecord frame = EMBED_CreateFrame(
        object, static_cast<int32_t>(static_cast<uint32_t>(a.right) - static_cast<uint32_t>(a.left)),
        static_cast<int32_t>(static_cast<uint32_t>(a.bottom) - static_cast<uint32_t>(a.top)), a.left,
        a.top, proc);

    PictureObject record;
    if (entry != nullptr) {
        const uint32_t kind = entry->kind;
        const uint32_t dataHandle = entry->dataHandle;
        record = EMBED_CreateObject(object, kind, proc);
        record.dataHandle = dataHandle;
    } else {
        // A linked picture: the host is given the file's name.
        uint32_t nameHandle = 0;
        SoRegisterString(name.text, DZ_CHARSET_UNICODE, name.length, &nameHandle, proc);
        uint32_t linkHandle = 0;
        SoLinkCreate(&linkHandle, proc);
        SoAttribute(kAttrLinkSet, kLinkFileName, static_cast<int32_t>(nameHandle), 0, proc);
        SoAttribute(kAttrLinkEnd, 0, 0, 0, proc);
        record = EMBED_CreateObject(object, 0, proc);
        record.dataHandle = linkHandle;
    }
    record.dataIndex = -1;
    record.flags |= flags;

    SoTagOpen(DZ_TAG_PICTURE, static_cast<int32_t>(objectId), nullptr, proc);
    SoPicture(&record, proc);
    SoTagClose(DZ_TAG_PICTURE, static_cast<int32_t>(objectId), proc);
    SoPlaceObject(0, objectId, &frame, proc);
}
