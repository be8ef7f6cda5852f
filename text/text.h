// Text: the text records kept for shapes and slides, the master styles and the font table.
#pragma once

#include <cstdint>

#include "presentation/lists.h"
#include "text/strings.h"

struct FilterProc;

// Text record types of the presentation stream.
constexpr uint16_t kRtOEPlaceholderAtom = 3011;
constexpr uint16_t kRtOutlineTextRefAtom = 3998;
constexpr uint16_t kRtTextHeaderAtom = 3999;
constexpr uint16_t kRtTextCharsAtom = 4000;
constexpr uint16_t kRtStyleTextPropAtom = 4001;
constexpr uint16_t kRtMasterTextPropAtom = 4002;
constexpr uint16_t kRtTextMasterStyleAtom = 4003;
constexpr uint16_t kRtTextRulerAtom = 4006;
constexpr uint16_t kRtTextBytesAtom = 4008;
constexpr uint16_t kRtFontEntityAtom = 4023;
constexpr uint16_t kRtLineBreaking = 4050;
constexpr uint16_t kRtHeadersFooters = 4057;

// Bytes of the fixed-layout text records (their frames).
constexpr uint32_t kTextHeaderAtomBytes = 4;
constexpr uint32_t kFontEntityAtomBytes = 68; // a 32-unit face name and four bytes of flags
constexpr uint32_t kLineBreakingBytes = 4;

// Text read from the document stream at its position: count bytes as 8-bit characters, or as
// 16-bit code units. No more is read than the stream still holds.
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

// The text room's part of the instance.
struct TextState {
    uint32_t fontCount;       // fonts declared so far
    uint32_t documentCharSet; // the host's character set, replaced by the property sets' code page
    uint32_t lineBreaking;    // the line-breaking setting of the Document container
};

// The master text styles, from the TextMasterStyleAtom whose body the stream is at. Not yet:
// it reads nothing, and the styles keep their defaults.
void STYLE_CreateMaster(uint32_t length, uint32_t instance, uint32_t textType, FilterProc *proc);

// A TextMasterStyleAtom met inside a page. Not yet: it reads nothing.
void PARSER_PST_TX_MASTER_STYLE_ATOM(uint32_t length, uint32_t instance, FilterProc *proc);

// The font table entry handler of the document walk: declares one font to the host.
void PARSER_PST_FONT_ENTITY_ATOM(FilterProc *proc);
