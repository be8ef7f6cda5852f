// Hyperlink runs of a text as its characters are output: the cursor over the shape's
// references, their tags and their colour and underline. The references themselves are read
// with the document's hyperlinks; until a reference is read a text lies outside every link.
#include "filter/filter.h"
#include "shapes/shapes.h"
#include "text/text.h"

bool TEXTUTIL_IsWithinHyperLink(const DrawObject * /*object*/, uint32_t /*i*/, FilterProc * /*proc*/) {
    return false;
}

bool TEXTUTIL_AtHyperLinkEnd(const DrawObject * /*object*/, uint32_t /*i*/, FilterProc * /*proc*/) {
    return true;
}

void TEXTUTIL_GotoNextHyperLink(const DrawObject * /*object*/, FilterProc *proc) {
    ++proc->state.save.hyperlinkCursor;
}

void TEXTUTIL_OpenHyperLinkTag(const DrawObject * /*object*/, FilterProc * /*proc*/) {}

void TEXTUTIL_CloseHyperLinkTag(const DrawObject * /*object*/, FilterProc * /*proc*/) {}

void STYLE_ApplyHyperLinkStyle(const DrawObject * /*object*/, FilterProc * /*proc*/) {}

void STYLE_RemoveHyperLinkStyle(const DrawObject * /*object*/, const FontStyle * /*fs*/,
                                FilterProc * /*proc*/) {}
