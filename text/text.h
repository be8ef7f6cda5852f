// Text: counted 16-bit and 8-bit strings, and the text records kept for shapes and slides.
#pragma once

#include <cstdint>

#include "presentation/lists.h"

struct FilterProc;

// A counted, zero-terminated array of 16-bit code units that owns its buffer or borrows one.
// The all-zero record is the empty string and the state after destruction.
struct STRING {
    uint16_t *text;  // characters followed by a 0 unit; null for an empty string
    uint32_t length; // code units before the terminator
    void *owned;     // the buffer this record frees; null when it borrows
};

// The same with 8-bit characters, for the host routine that takes a font name as bytes.
struct BYTESTRING {
    uint8_t *text;
    uint32_t length;
    void *owned;
};

STRING STRING_Assign(const uint16_t *text);
STRING STRING_Copy(const STRING &source);
BYTESTRING STRING_CopyToByteString(const STRING &source);
void STRING_Destroy(STRING &string);
void BYTESTRING_Destroy(BYTESTRING &string);
STRING STRING_AssignFromByteStream(uint32_t count, FilterProc *proc);
STRING STRING_AssignFromWordStream(uint32_t count, FilterProc *proc);

// The indents of one text level.
struct Ruler {
    uint32_t firstIndent;
    uint32_t leftMargin;
    uint8_t firstIndentGiven;
    uint8_t leftMarginGiven;
};

// One text of a slide in the document's slide list.
struct OutlineTextEntry {
    STRING text;
    ListHeader hyperlinks; // the text's hyperlink runs
    uint32_t textType;
    uint32_t styleAtomOffset; // header offset of its 4001 or 4002 record; 0 when none
    uint8_t hasText;
    uint8_t hasMasterTextProps;
    uint32_t slideNumberPosition;
    uint16_t metaCharType; // 4056 when the text holds a slide-number field
};

bool LIST_ResizeOutlineTextEntryList(ListHeader *list);
void LIST_DestroyOutlineTextEntryList(ListHeader *list, FilterProc *proc);
void LIST_DestroyOutlineTextEntry(OutlineTextEntry *entry, FilterProc *proc);
bool LIST_ResizeHyperLinkList(ListHeader *list);
void LIST_DestroyHyperLinkList(ListHeader *list, FilterProc *proc);
bool LIST_ResizeHeaderFooterList(ListHeader *list);
void LIST_DestroyHeaderFooterList(ListHeader *list, FilterProc *proc);

// Builds the master text styles from the TextMasterStyleAtom whose body the stream is at.
void STYLE_CreateMaster(uint32_t length, uint32_t instance, uint32_t textType, FilterProc *proc);

// A TextMasterStyleAtom met inside a page.
void PARSER_PST_TX_MASTER_STYLE_ATOM(uint32_t length, uint32_t instance, FilterProc *proc);

// The font table entry handler of the document walk: declares one font to the host.
void PARSER_PST_FONT_ENTITY_ATOM(FilterProc *proc);
