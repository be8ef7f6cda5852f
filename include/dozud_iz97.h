/* dozud_iz97.h: the host interface of the PowerPoint 97-2003 presentation filter.
 *
 * A host engine loads dozud_iz97.so, fetches its entry points with VwGetRtns, allocates an
 * instance with VwAllocProc, installs its output routines by id with VwSetSoRtn and its two
 * user words with VwSetUser, then opens an OLE2 compound document it holds (VwStreamOpen)
 * and pulls the presentation out one section per slide or notes page: VwStreamSection, then
 * VwStreamRead until the read ends with a section break. VwStreamTell / VwGetData and
 * VwSetData / VwStreamSeek save and restore a read position; VwStreamClose releases the
 * document, VwFreeProc the instance.
 *
 * Everything the filter produces reaches the host through the output routines declared below.
 * Each routine receives its own arguments and then the two user words given to VwSetUser,
 * first word first. Structures passed by address live in the filter's memory for the duration
 * of the call only.
 *
 * Numbers are in host byte order. On this 64-bit platform every handle is a pointer: the
 * HostFile handles, the parent handle of an open request and the FilterProc are passed at
 * pointer width. Plain values (codes, coordinates, colours, counts) are 32 bits.
 *
 * This header is plain C and is shared by the filter and every host.
 */
#ifndef DOZUD_IZ97_H
#define DOZUD_IZ97_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------------------------
 * File types
 * ------------------------------------------------------------------------------------------ */

#define DZ_FILETYPE_DUAL_PP95_97 0x0638 /* "Dual PowerPoint 95/97": streams in "PP97_DUALSTORAGE" */
#define DZ_FILETYPE_PP97_98 0x062D      /* "PowerPoint 97/98" */
#define DZ_FILETYPE_PP2000 0x0640       /* "PowerPoint 2000" */

/* One row of Pp97Id: 44 bytes. */
typedef struct Pp97IdRow {
    uint16_t fileType;
    uint8_t seven; /* always 7 */
    char name[41]; /* NUL-padded */
} Pp97IdRow;

/* ------------------------------------------------------------------------------------------
 * Results
 * ------------------------------------------------------------------------------------------ */

#define DZ_OK 0
#define DZ_ERR_INTERNAL (-2)      /* open: the built-in shape table could not be built */
/* open: "EncryptedSummary" present, an encryption session named by the last user edit, or not a
   storage */
#define DZ_ERR_ENCRYPTED (-4)
/* open: storage, "PowerPoint Document" or "Current User" missing, or no Document container that
   the persist directory (rebuilt from the stream when its edit chain is damaged) leads to, as in
   a PowerPoint 95 document */
#define DZ_ERR_NOT_PRESENTATION (-5)
#define DZ_ERR_SEEK (-1)          /* seek: the saved position could not be restored */

/* ------------------------------------------------------------------------------------------
 * The host file interface
 *
 * A HostFile is a handle owned by the host whose leading words are these seven routine
 * pointers; hosts embed it as the first member of their own record. The filter calls each
 * routine with the handle itself as the first argument (except open) and treats 0 as success.
 * ------------------------------------------------------------------------------------------ */

typedef struct HostFile HostFile;

/* An open request: the parent storage handle, then a NUL-terminated 8-bit name. */
typedef struct HostOpenRequest {
    HostFile *parent;
    char name[256];
} HostOpenRequest;

#define DZ_OPEN_STREAM 11  /* open the named stream of the parent storage */
#define DZ_OPEN_STORAGE 12 /* open the named sub-storage of the parent storage */

#define DZ_SEEK_SET 0
#define DZ_SEEK_CUR 1 /* never passed to a host by the filter */
#define DZ_SEEK_END 2

#define DZ_QUERY_IS_STREAM 4 /* query code: is the handle itself the stream? */

typedef int32_t (*HostFileCloseFn)(HostFile *self);
typedef int32_t (*HostFileReadFn)(HostFile *self, void *buffer, uint32_t count, uint32_t *got);
typedef int32_t (*HostFileUnusedFn)(HostFile *self);
typedef int32_t (*HostFileSeekFn)(HostFile *self, int32_t origin, int32_t offset);
typedef int32_t (*HostFileTellFn)(HostFile *self, uint32_t *position);
typedef int32_t (*HostFileQueryFn)(HostFile *self, int32_t code, int32_t value);
typedef int32_t (*HostFileOpenFn)(HostFile **result, int32_t mode, HostOpenRequest *request,
                                  int32_t one);

struct HostFile {
    HostFileCloseFn close; /* closes a storage or stream the filter opened */
    HostFileReadFn read;   /* reads up to count bytes (always 2048); *got receives the count */
    HostFileUnusedFn unused;
    HostFileSeekFn seek;   /* origin DZ_SEEK_SET or DZ_SEEK_END, then the offset */
    HostFileTellFn tell;
    HostFileQueryFn query; /* DZ_QUERY_IS_STREAM, 0: non-zero when the handle is the stream */
    HostFileOpenFn open;   /* called without a handle in front: result, mode, request, 1 */
};

/* ------------------------------------------------------------------------------------------
 * The filter-information block, owned by the host and passed to VwStreamOpen. On entry
 * charSet holds the host's character set; the filter then writes kind = 7, charSet =
 * DZ_CHARSET_UNICODE and the name "Dual PowerPoint 95/97" (22 bytes with its NUL).
 * ------------------------------------------------------------------------------------------ */

typedef struct FilterInfoBlock {
    uint32_t kind;
    uint32_t charSet;
    char name[56];
} FilterInfoBlock;

#define DZ_CHARSET_UNICODE 0x14B00000u /* 16-bit Unicode text */
/* The host codes of the double-byte code pages a property set may name: (0x1000 + code page)
 * in the high 16 bits. */
#define DZ_CHARSET_SHIFT_JIS_HOST 0x13A40000u /* code page 932 */
#define DZ_CHARSET_GBK_HOST 0x13A80000u       /* code page 936 */
#define DZ_CHARSET_HANGUL_HOST 0x13B50000u    /* code page 949 */
#define DZ_CHARSET_BIG5_HOST 0x13B60000u      /* code page 950 */

/* ------------------------------------------------------------------------------------------
 * Entry points
 * ------------------------------------------------------------------------------------------ */

typedef struct FilterProc FilterProc; /* the instance record; opaque to the host */

typedef void (*VwRoutine)(void); /* a slot of the entry-point table; cast to the types below */

#define DZ_ENTRY_TABLE_SLOTS 32

/* Slots of the entry-point table written by VwGetRtns. */
enum {
    DZ_SLOT_STREAM_OPEN = 0,
    DZ_SLOT_STREAM_SECTION = 1,
    DZ_SLOT_STREAM_READ = 2,
    DZ_SLOT_STREAM_TELL = 3,
    DZ_SLOT_STREAM_SEEK = 4,
    DZ_SLOT_GET_INFO = 5,
    DZ_SLOT_GET_DATA = 6,
    DZ_SLOT_SET_DATA = 7,
    DZ_SLOT_LOCAL_UP = 8,
    DZ_SLOT_LOCAL_DOWN = 9,
    DZ_SLOT_ALLOC_PROC = 10,
    DZ_SLOT_FREE_PROC = 11,
    DZ_SLOT_SET_USER = 12,
    DZ_SLOT_SET_SO_RTN = 13,
    DZ_SLOT_STREAM_CLOSE = 14,
    DZ_SLOT_STREAM_READ_RECORD = 17,
    DZ_SLOT_DO_SPECIAL = 18 /* host version 19 and above */
};

typedef void (*SoRoutine)(void); /* an output routine; cast to its typed form below */

typedef void (*VwGetRtnsFn)(VwRoutine *table, uint32_t hostVersion);
typedef int32_t (*VwStreamOpenFn)(HostFile *file, uint32_t fileType, void *ignored,
                                  FilterInfoBlock *info, FilterProc *proc);
typedef int32_t (*VwStreamSectionFn)(HostFile *file, FilterProc *proc);
typedef int32_t (*VwStreamReadFn)(HostFile *file, FilterProc *proc);
typedef int32_t (*VwStreamTellFn)(HostFile *file, FilterProc *proc);
typedef int16_t (*VwStreamSeekFn)(HostFile *file, FilterProc *proc);
typedef void (*VwStreamCloseFn)(HostFile *file, FilterProc *proc);
typedef int32_t (*VwGetInfoFn)(void *out, uint32_t item, void *ignored);
typedef void (*VwGetDataFn)(void *buffer, FilterProc *proc);
typedef void (*VwSetDataFn)(const void *buffer, FilterProc *proc);
typedef void (*VwLocalUpFn)(uint32_t value, uint32_t *destination, FilterProc *proc);
typedef void (*VwLocalDownFn)(uint32_t value, uint32_t *destination, void *ignored);
typedef FilterProc *(*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(FilterProc *proc);
typedef void (*VwSetUserFn)(uint32_t word1, uint32_t word2, FilterProc *proc);
typedef void (*VwSetSoRtnFn)(int32_t id, SoRoutine routine, FilterProc *proc);
typedef void (*VwStreamReadRecordFn)(void *a, void *b, FilterProc *proc);
typedef void (*VwDoSpecialFn)(void *a, void *b, void *c, void *d, void *e, FilterProc *proc);
typedef void (*VwGetSectionDataFn)(void *a, FilterProc *proc);
typedef void (*VwSetSectionDataFn)(void *a, FilterProc *proc);

/* Information items of VwGetInfo (1 to 13). */
enum {
    DZ_INFO_SAVE_BLOCK_SIZE = 1,  /* 16-bit: bytes VwGetData copies out */
    DZ_INFO_FILTER_STATE_SIZE = 2, /* 16-bit: bytes of filter state before the routine table */
    DZ_INFO_INIT_SIZE = 3,        /* 16-bit: size of Pp97Init, 1796 */
    DZ_INFO_4 = 4,                /* 16-bit 400 */
    DZ_INFO_5 = 5,                /* 16-bit 440 */
    DZ_INFO_FILE_TYPE_COUNT = 6,  /* 16-bit 3 */
    DZ_INFO_FILE_TYPES = 7,       /* three 16-bit ids */
    DZ_INFO_BUILD_DATE = 8,       /* "Feb 23 2005" */
    DZ_INFO_BUILD_TIME = 9,       /* "20:00:42" */
    DZ_INFO_10 = 10,              /* 16-bit 0 */
    DZ_INFO_11 = 11,              /* 16-bit 0 */
    DZ_INFO_12 = 12,              /* 32-bit 0x12345678 */
    DZ_INFO_13 = 13               /* 32-bit 0 */
};

#define DZ_INIT_BLOCK_SIZE 1796

/* The exported entry points and data (resolved by name with dlsym). */
#if defined(__GNUC__)
#define DZ_API __attribute__((visibility("default")))
#else
#define DZ_API
#endif

DZ_API void VwGetRtns(VwRoutine *table, uint32_t hostVersion);
DZ_API int32_t VwStreamOpen(HostFile *file, uint32_t fileType, void *ignored, FilterInfoBlock *info,
                     FilterProc *proc);
DZ_API int32_t VwStreamSection(HostFile *file, FilterProc *proc);
DZ_API int32_t VwStreamRead(HostFile *file, FilterProc *proc);
DZ_API int32_t VwStreamTell(HostFile *file, FilterProc *proc);
DZ_API int16_t VwStreamSeek(HostFile *file, FilterProc *proc);
DZ_API void VwStreamClose(HostFile *file, FilterProc *proc);
DZ_API int32_t VwGetInfo(void *out, uint32_t item, void *ignored);
DZ_API void VwGetData(void *buffer, FilterProc *proc);
DZ_API void VwSetData(const void *buffer, FilterProc *proc);
DZ_API void VwLocalUp(uint32_t value, uint32_t *destination, FilterProc *proc);
DZ_API void VwLocalDown(uint32_t value, uint32_t *destination, void *ignored);
DZ_API FilterProc *VwAllocProc(void);
DZ_API void VwFreeProc(FilterProc *proc);
DZ_API void VwSetUser(uint32_t word1, uint32_t word2, FilterProc *proc);
DZ_API void VwSetSoRtn(int32_t id, SoRoutine routine, FilterProc *proc);
DZ_API void VwStreamReadRecord(void *a, void *b, FilterProc *proc);
DZ_API void VwDoSpecial(void *a, void *b, void *c, void *d, void *e, FilterProc *proc);
DZ_API void VwGetSectionData(void *a, FilterProc *proc);
DZ_API void VwSetSectionData(void *a, FilterProc *proc);
DZ_API void SODummy(void);

DZ_API extern const Pp97IdRow Pp97Id[3];
typedef struct Pp97InitBlock Pp97InitBlock; /* 1796 bytes (information item 3) */
DZ_API extern const Pp97InitBlock Pp97Init;
DZ_API extern const int32_t _lib_version;          /* 1 */

/* One entry of Connector5, the quarter-arc table of the curved connectors (12 bytes). */
typedef struct Connector5Entry {
    int32_t startAngle;
    int32_t endAngle;
    uint16_t recordCode;   /* 788 counter-clockwise, 800 clockwise */
    uint8_t horizontal;    /* 1 left edge moves left, 2 right edge moves right */
    uint8_t vertical;      /* 1 top edge moves up, 2 bottom edge moves down */
} Connector5Entry;
DZ_API extern const Connector5Entry Connector5[16];

/* ------------------------------------------------------------------------------------------
 * Output routines
 *
 * Ids 1 to 118 exist; the filter calls only those listed here. Every routine returns a 32-bit
 * answer that the filter ignores, except the poll (SoBreak with DZ_BREAK_POLL), where a
 * non-zero answer asks the filter to stop and return from VwStreamRead; the next read call
 * continues. Routines 51, 91, 92 and 96 store a host handle through their last argument.
 * Every routine takes the two user words (u1, u2) as its last two arguments.
 * ------------------------------------------------------------------------------------------ */

#define DZ_ROUTINE_COUNT 118

enum {
    SO_CHAR = 1,
    SO_SPECIAL_CHAR = 2,
    SO_TAB_STOP = 4,
    SO_BREAK = 5,
    SO_SECTION_KIND = 18,
    SO_REPORT_ERROR = 20,
    SO_FONT_INDEX = 31,
    SO_FONT_NAME = 32,
    SO_FONT_TABLE_OPEN = 34,
    SO_FONT_TABLE_CLOSE = 36,
    SO_VECTOR_HEADER = 37,
    SO_VECTOR_RECORD = 38,
    SO_VECTOR_SETTING = 39,
    SO_PICTURE = 45,
    SO_TAG_OPEN = 49,
    SO_TAG_CLOSE = 50,
    SO_REGISTER_STRING = 51,
    SO_FORMAT_SELECT = 61,
    SO_FIELD_VALUE = 62,
    SO_BULLET_DEFINE = 70,
    SO_PLACE_OBJECT = 75,
    SO_TEXT_COLOUR = 88,
    SO_TEXT_CHAR_SET = 90,
    SO_PATTERN_BRUSH_CREATE = 91,
    SO_GRADIENT_BRUSH_CREATE = 92,
    SO_DEFAULT_INDENT = 95,
    SO_LINK_CREATE = 96,
    SO_BOOL_TEXT = 97,
    SO_ATTRIBUTE = 99,
    SO_FONT_DECLARE = 104,
    SO_PROPERTY_CHAR_SET = 105
};

/* SoBreak kinds. */
#define DZ_BREAK_PARAGRAPH 1
#define DZ_BREAK_LAST_SECTION 2
#define DZ_BREAK_SECTION 3
#define DZ_BREAK_POLL 10

/* SoReportError codes. */
#define DZ_REPORT_BAD_VALUE 9
#define DZ_REPORT_EXHAUSTED 30 /* memory exhausted, or groups nested too deep */

/* SoAttribute codes. Distances are master units. */
#define DZ_ATTR_CHAR_STYLE 8          /* a: DZ_STYLE_* kind, b: 1 on or 0 off */
#define DZ_ATTR_CHAR_SIZE 9           /* a: size in eighths of a point */
#define DZ_ATTR_ALIGNMENT 12          /* a: 1 left, 2 right, 3 centre, 4 justify */
#define DZ_ATTR_INDENTS 13            /* a: left margin, c: first-line position */
#define DZ_ATTR_LINE_SPACING 14       /* a: 3, b: distance */
#define DZ_ATTR_TABS_BEGIN 21         /* the tab stops of a text follow */
#define DZ_ATTR_TABS_END 23           /* the tab stops of a text are complete */
#define DZ_ATTR_TEXT_BEGIN 27         /* a: DZ_TEXT_BEGIN_VALUE, at the start of every text */
#define DZ_ATTR_BULLET_END 31         /* a: 10, inside a bullet span after its character */
#define DZ_ATTR_DEFAULT_TAB_SIZE 88   /* a: distance between default tab stops */
#define DZ_ATTR_PARAGRAPH_LEVEL 93    /* a: 10, b: level, c: 1 when the paragraph has a bullet */
#define DZ_ATTR_BASELINE 94           /* a: 0 raised or 1 lowered, b: distance */
#define DZ_ATTR_SPACE_BEFORE 98       /* a: 1 and b: distance, or a: 2 for none */
#define DZ_ATTR_SPACE_AFTER 99        /* a: 1, b: distance */
#define DZ_ATTR_DEFAULT_INDENT_BEGIN 100 /* SoDefaultIndent follows */
#define DZ_ATTR_DEFAULT_INDENT_END 101
#define DZ_ATTR_SCRIPT_FONT 119       /* a: font number, b: DZ_SCRIPT_* class */
#define DZ_ATTR_LEVEL 122             /* a: level, before a paragraph's bullet decision */
#define DZ_ATTR_LINE_BREAKING 136     /* a: 1 when the document sets East Asian line breaking */
#define DZ_ATTR_DATE_FORMAT 137       /* a: DZ_DATE_* format, b: Windows language id of the text;
                                         describes the SoSpecialChar DZ_SPECIAL_CURRENT_DATE that
                                         follows it at once */
#define DZ_ATTR_BULLET_NUMBER 160     /* inside a bullet span: the paragraph is numbered instead,
                                         a: DZ_NUMBER_* scheme, b: the number of the first
                                         paragraph of its list (the bullet character stays as
                                         given, for hosts that do not number) */
#define DZ_ATTR_TEXT_KIND 171         /* a: DZ_TEXT_KIND_*, right after DZ_ATTR_TEXT_BEGIN of a
                                         title, body, subtitle or notes text; a text without it
                                         is of another kind (a text box, a footer) */

#define DZ_TEXT_BEGIN_VALUE 641
#define DZ_PARAGRAPH_LEVEL_KIND 10    /* a of DZ_ATTR_PARAGRAPH_LEVEL, of SoBulletDefine, and of
                                         DZ_ATTR_BULLET_END */
#define DZ_SPACE_GIVEN 1              /* a of DZ_ATTR_SPACE_BEFORE / _AFTER */
#define DZ_SPACE_NONE 2
#define DZ_LINE_SPACING_DISTANCE 3    /* a of DZ_ATTR_LINE_SPACING */
#define DZ_BASELINE_UP 0
#define DZ_BASELINE_DOWN 1

/* Numbering schemes of DZ_ATTR_BULLET_NUMBER: the number's form and the signs around it. The
   paragraphs of one list are numbered on from its first number: consecutive numbered
   paragraphs of the same level and scheme, where a paragraph of a lower level (nearer the
   margin) or an unnumbered one of the same level ends the list. */
#define DZ_NUMBER_ALPHA_LC_PERIOD 0       /* a. */
#define DZ_NUMBER_ALPHA_UC_PERIOD 1       /* A. */
#define DZ_NUMBER_ARABIC_PAREN_RIGHT 2    /* 1) */
#define DZ_NUMBER_ARABIC_PERIOD 3         /* 1. */
#define DZ_NUMBER_ROMAN_LC_PAREN_BOTH 4   /* (i) */
#define DZ_NUMBER_ROMAN_LC_PAREN_RIGHT 5  /* i) */
#define DZ_NUMBER_ROMAN_LC_PERIOD 6       /* i. */
#define DZ_NUMBER_ROMAN_UC_PERIOD 7       /* I. */
#define DZ_NUMBER_ALPHA_LC_PAREN_BOTH 8   /* (a) */
#define DZ_NUMBER_ALPHA_LC_PAREN_RIGHT 9  /* a) */
#define DZ_NUMBER_ALPHA_UC_PAREN_BOTH 10  /* (A) */
#define DZ_NUMBER_ALPHA_UC_PAREN_RIGHT 11 /* A) */
#define DZ_NUMBER_ARABIC_PAREN_BOTH 12    /* (1) */
#define DZ_NUMBER_ARABIC_PLAIN 13         /* 1 */
#define DZ_NUMBER_ROMAN_UC_PAREN_BOTH 14  /* (I) */
#define DZ_NUMBER_ROMAN_UC_PAREN_RIGHT 15 /* I) */
#define DZ_NUMBER_CHS_PLAIN 16            /* Chinese numerals (simplified) */
#define DZ_NUMBER_CHS_PERIOD 17           /* the same, with a full-width period */
#define DZ_NUMBER_CIRCLE_PLAIN 18         /* circled numbers */
#define DZ_NUMBER_CIRCLE_WHITE_PLAIN 19   /* circled numbers, white */
#define DZ_NUMBER_CIRCLE_BLACK_PLAIN 20   /* circled numbers, black */
#define DZ_NUMBER_CHT_PLAIN 21            /* Chinese numerals (traditional) */
#define DZ_NUMBER_CHT_PERIOD 22
#define DZ_NUMBER_ARABIC1_MINUS 23        /* Arabic letters, then a minus */
#define DZ_NUMBER_ARABIC2_MINUS 24        /* Arabic-Indic digits, then a minus */
#define DZ_NUMBER_HEBREW2_MINUS 25        /* Hebrew letters, then a minus */
#define DZ_NUMBER_JPN_KOR_PLAIN 26        /* Japanese and Korean numerals */
#define DZ_NUMBER_JPN_KOR_PERIOD 27
#define DZ_NUMBER_ARABIC_DB_PLAIN 28      /* full-width digits */
#define DZ_NUMBER_ARABIC_DB_PERIOD 29
#define DZ_NUMBER_THAI_ALPHA_PERIOD 30
#define DZ_NUMBER_THAI_ALPHA_PAREN_RIGHT 31
#define DZ_NUMBER_THAI_ALPHA_PAREN_BOTH 32
#define DZ_NUMBER_THAI_NUM_PERIOD 33
#define DZ_NUMBER_THAI_NUM_PAREN_RIGHT 34
#define DZ_NUMBER_THAI_NUM_PAREN_BOTH 35
#define DZ_NUMBER_HINDI_ALPHA_PERIOD 36
#define DZ_NUMBER_HINDI_NUM_PERIOD 37
#define DZ_NUMBER_JPN_CHS_DB_PERIOD 38
#define DZ_NUMBER_HINDI_NUM_PAREN_RIGHT 39
#define DZ_NUMBER_HINDI_ALPHA1_PERIOD 40

/* Kinds of DZ_ATTR_TEXT_KIND: the part of the page a text plays, from its text header (the
   text of a title, body or notes placeholder, or of a slide's centred subtitle). An indexer
   takes the title text as the page's title and the body as its outline. */
#define DZ_TEXT_KIND_TITLE 1
#define DZ_TEXT_KIND_BODY 2
#define DZ_TEXT_KIND_SUBTITLE 3
#define DZ_TEXT_KIND_NOTES 4

/* Kinds of DZ_ATTR_CHAR_STYLE. */
#define DZ_STYLE_BOLD 2
#define DZ_STYLE_ITALIC 3
#define DZ_STYLE_UNDERLINE 4
#define DZ_STYLE_LOWERED 10 /* subscript */
#define DZ_STYLE_RAISED 11  /* superscript */

/* Script classes of DZ_ATTR_SCRIPT_FONT. */
#define DZ_SCRIPT_LATIN 1
#define DZ_SCRIPT_EAST_ASIAN 2
#define DZ_SCRIPT_COMPLEX 4

/* SoSpecialChar codes. */
#define DZ_SPECIAL_TAB 1
#define DZ_SPECIAL_LINE_BREAK 5
#define DZ_SPECIAL_CURRENT_DATE 9 /* an automatic date field: the host writes the current date */
#define DZ_SPECIAL_FIELD_END 13 /* after a field's substituted text */

/* Automatic dates. An automatic date field (the date of a date placeholder whose settings ask
   for today's date, or a date-and-time field typed into a text) reaches the host as
   SoSpecialChar DZ_SPECIAL_CURRENT_DATE. Just before it comes SoAttribute DZ_ATTR_DATE_FORMAT
   with the format the field or the settings name (a) and the language of the text at the
   field (b, a Windows language id such as 0x0409 US English or 0x0407 German; the
   document's default language, else 0x0409, when the text names none). A host that ignores
   the attribute writes the date as it likes; one that honours it writes the current date and
   time in the format's pattern for that language; a format above DZ_DATE_LAST is written as
   DZ_DATE_SHORT. A date placeholder's field is followed by a paragraph break; a field typed
   into a text is not (it sits inside its paragraph). The formats, with their US English
   pattern: */
#define DZ_DATE_SHORT 0                /* 12/31/26 */
#define DZ_DATE_LONG_WEEKDAY 1         /* Thursday, December 31, 2026 */
#define DZ_DATE_DAY_MONTH_YEAR 2       /* 31 December 2026 */
#define DZ_DATE_MONTH_DAY_YEAR 3       /* December 31, 2026 */
#define DZ_DATE_DAY_MON_YY 4           /* 31-Dec-26 */
#define DZ_DATE_MONTH_YY 5             /* December 26 */
#define DZ_DATE_MON_YY 6               /* Dec-26 */
#define DZ_DATE_SHORT_TIME_24 7        /* 12/31/26 22:30 */
#define DZ_DATE_SHORT_TIME_12 8        /* 12/31/26 10:30 PM */
#define DZ_DATE_TIME_24 9              /* 22:30 */
#define DZ_DATE_TIME_24_SECONDS 10     /* 22:30:15 */
#define DZ_DATE_TIME_12 11             /* 10:30 PM */
#define DZ_DATE_TIME_12_SECONDS 12     /* 10:30:15 PM */
#define DZ_DATE_LAST 12

/* SoTabStopRecord types, and its decimal character. */
#define DZ_TAB_LEFT 1
#define DZ_TAB_RIGHT 2
#define DZ_TAB_CENTRE 3
#define DZ_TAB_DECIMAL 4
#define DZ_TAB_DECIMAL_CHAR 46 /* '.' */

/* Tags of SoTagOpen / SoTagClose. */
#define DZ_TAG_NOTES_PAGE 0x00270000u /* around the body of a notes page (after its master's shapes) */
#define DZ_TAG_PROPERTY 0xA0010004u
#define DZ_TAG_PROPERTY_NAME 0x201C0000u
#define DZ_TAG_FORMAT 0xA0100000u
#define DZ_TAG_PICTURE 0xA0090000u
#define DZ_TAG_TEXTURE 0xA0150000u
#define DZ_TAG_BULLET 0xA0120000u /* a paragraph's bullet: its font, size, colour and character */
#define DZ_TAG_HYPERLINK 0x8003000Cu /* payload: 0, link handle, name handle */
#define DZ_TAG_JUMP 0x80020008u      /* payload: 1, handle */
/* The slide a notes page belongs to: an empty span (opened and closed at once) in the notes
 * page's section call, before its section header; value: the slide's place (DzSlideRef.slide),
 * payload: DzSlideRef. */
#define DZ_TAG_NOTES_SLIDE 0x00270001u
/* The picture of a slide on a notes page (the notes master's and the notes page's slide-image
 * placeholder): a span around the placeholder's own drawing, in the coordinates that drawing
 * uses (inside its transforms); value: the slide's place, payload: DzSlideImage. A host draws
 * the slide, scaled into the frame, when the span ends; one that does not know the tag shows
 * the placeholder's empty frame. */
#define DZ_TAG_SLIDE_IMAGE 0x00270002u
/* A table: a span around the shapes of a group the deck marks as a table (its cells, then the
 * lines of its borders, as they come), opened before its first shape and closed after its last,
 * or at the end of the page at the latest. Value: the number of rows the table declares (0 when
 * it declares none); payload: DzTable. Only the tables of the page itself are marked, not those
 * of its master. */
#define DZ_TAG_TABLE 0x00270003u
/* One cell of a table: a span inside DZ_TAG_TABLE around the cell's drawing and text. Value: 0;
 * payload: DzBox, the cell's rectangle in the table's own coordinates (those of the cells'
 * anchors, DzTable.inner), from which a host lays the cells out in rows and columns. A cell
 * spanning several rows or columns covers their rectangles. */
#define DZ_TAG_TABLE_CELL 0x00270004u

/* Structures passed by address. Sizes are fixed by the interface. */

typedef struct SoTabStopRecord { /* routine 4 */
    uint32_t type;
    uint32_t decimalChar;
    uint32_t leader;
    uint32_t position;
} SoTabStopRecord;

typedef struct SoBulletRecord { /* routine 70 */
    uint32_t reserved1[5];
    uint32_t hanging; /* distance between the first-line position and the left margin */
    uint32_t number;  /* the bullet's number in the document, from 0 */
    uint32_t reserved2[2];
} SoBulletRecord;

typedef struct SoDefaultIndentRecord { /* routine 95 */
    uint32_t one; /* 1 */
    uint32_t reserved[3];
    uint32_t leftMargin;
} SoDefaultIndentRecord;

typedef struct SoVectorSectionHeader { /* routine 37 */
    uint32_t size;     /* 48 */
    int32_t left;
    int32_t top;
    int32_t right;     /* page width, master units: the slide width, on notes pages the notes width */
    int32_t bottom;    /* page height: the slide height, on notes pages the notes height */
    uint32_t unitsX;   /* 576 per inch */
    uint32_t unitsY;
    uint32_t flags;    /* 16 */
    uint32_t reserved;
    uint32_t brushStyle;
    uint32_t brushColour;
    uint32_t brushHatch;
} SoVectorSectionHeader;

typedef int32_t (*SoCharFn)(uint32_t ch, uint32_t u1, uint32_t u2);                       /* 1 */
typedef int32_t (*SoSpecialCharFn)(uint32_t code, uint32_t u1, uint32_t u2);              /* 2 */
typedef int32_t (*SoTabStopFn)(const SoTabStopRecord *stop, uint32_t u1, uint32_t u2);   /* 4 */
typedef int32_t (*SoBreakFn)(uint32_t kind, uint32_t zero, uint32_t u1, uint32_t u2);     /* 5 */
typedef int32_t (*SoSectionKindFn)(uint32_t kind, uint32_t notes, uint32_t zero, uint32_t u1,
                                   uint32_t u2);                                          /* 18 */
typedef int32_t (*SoReportErrorFn)(uint32_t code, uint32_t u1, uint32_t u2);              /* 20 */
typedef int32_t (*SoFontIndexFn)(uint32_t font, uint32_t u1, uint32_t u2);                /* 31 */
typedef int32_t (*SoFontNameFn)(uint32_t one, const char *name, uint32_t u1, uint32_t u2); /* 32 */
typedef int32_t (*SoFontTableOpenFn)(uint32_t u1, uint32_t u2);                           /* 34 */
typedef int32_t (*SoFontTableCloseFn)(uint32_t u1, uint32_t u2);                          /* 36 */
typedef int32_t (*SoVectorHeaderFn)(const SoVectorSectionHeader *header, uint32_t u1,
                                    uint32_t u2);                                         /* 37 */
/* 38 and 39: a record code, the payload size in bytes, the payload (null when size is 0). */
typedef int32_t (*SoVectorRecordFn)(uint32_t code, uint32_t size, const void *payload,
                                    uint32_t u1, uint32_t u2);
typedef int32_t (*SoVectorSettingFn)(uint32_t code, uint32_t size, const void *payload,
                                     uint32_t u1, uint32_t u2);
typedef int32_t (*SoPictureFn)(const void *pictureObject /* 160 bytes */, uint32_t u1,
                               uint32_t u2);                                              /* 45 */
typedef int32_t (*SoTagOpenFn)(uint32_t tag, int32_t value, const void *payload, uint32_t u1,
                               uint32_t u2);                                              /* 49 */
typedef int32_t (*SoTagCloseFn)(uint32_t tag, int32_t value, uint32_t u1, uint32_t u2);   /* 50 */
/* 51: 16-bit text of count code units in the given character set; stores a handle. */
typedef int32_t (*SoRegisterStringFn)(const uint16_t *text, uint32_t charSet, uint32_t count,
                                      uint32_t *handle, uint32_t u1, uint32_t u2);
typedef int32_t (*SoFormatSelectFn)(uint32_t kind, uint32_t zero, int32_t format, uint32_t u1,
                                    uint32_t u2);                                         /* 61 */
/* 62: kind 14 integer (4 bytes), 5 floating point or date (8 bytes); a 12-byte buffer. */
typedef int32_t (*SoFieldValueFn)(uint32_t kind, uint32_t zero, const void *value, uint32_t u1,
                                  uint32_t u2);
typedef int32_t (*SoBulletDefineFn)(uint32_t ten, uint32_t level, const void *bullet /* 36 */,
                                    uint32_t u1, uint32_t u2);                            /* 70 */
typedef int32_t (*SoPlaceObjectFn)(uint32_t zero, uint32_t objectId, const void *frame /* 188 */,
                                   uint32_t u1, uint32_t u2);                             /* 75 */
typedef int32_t (*SoTextColourFn)(uint32_t zero, uint32_t colour, uint32_t u1, uint32_t u2); /* 88 */
typedef int32_t (*SoTextCharSetFn)(uint32_t charSet, uint32_t u1, uint32_t u2);           /* 90 */
typedef int32_t (*SoPatternBrushCreateFn)(uint32_t kind, uint32_t size, uint32_t one,
                                          const void *bitmap /* 44 */, uint32_t *handle,
                                          uint32_t u1, uint32_t u2);                      /* 91 */
typedef int32_t (*SoGradientBrushCreateFn)(const void *descriptor /* 20 */, uint32_t *handle,
                                           uint32_t u1, uint32_t u2);                     /* 92 */
typedef int32_t (*SoDefaultIndentFn)(const void *indent /* 20 */, uint32_t zero, uint32_t u1,
                                     uint32_t u2);                                        /* 95 */
typedef int32_t (*SoLinkCreateFn)(uint32_t *handle, uint32_t u1, uint32_t u2);            /* 96 */
typedef int32_t (*SoBoolTextFn)(uint32_t code, uint32_t u1, uint32_t u2);                 /* 97 */
typedef int32_t (*SoAttributeFn)(uint32_t code, int32_t a, int32_t b, int32_t c, uint32_t u1,
                                 uint32_t u2);                                            /* 99 */
typedef int32_t (*SoFontDeclareFn)(uint32_t index, uint32_t one, const uint16_t *name,
                                   uint32_t length, uint32_t charSet, uint32_t u1,
                                   uint32_t u2);                                          /* 104 */
typedef int32_t (*SoPropertyCharSetFn)(uint32_t charSet, uint32_t a, uint32_t b, uint32_t u1,
                                       uint32_t u2);                                      /* 105 */

/* ------------------------------------------------------------------------------------------
 * Vector records (routines 38 and 39): codes and payloads
 * ------------------------------------------------------------------------------------------ */

/* Drawing-state records, routine 39 (SoVectorSetting). */
#define DZ_VS_PEN 0x101
#define DZ_VS_BRUSH 0x102
#define DZ_VS_RASTER_MODE 0x105
#define DZ_VS_FOREGROUND_COLOUR 0x106
#define DZ_VS_BACKGROUND_MODE 0x107
#define DZ_VS_BACKGROUND_COLOUR 0x108
#define DZ_VS_TEXTURE_TILING 0x10F
#define DZ_VS_LINE_END_START 0x114
#define DZ_VS_LINE_END_END 0x115
#define DZ_VS_BEGIN_TEXT 0x400
#define DZ_VS_END_TEXT 0x401

/* Drawing records, routine 38 (SoVectorRecord). */
#define DZ_VR_NULL_PEN 0x101
#define DZ_VR_SELECTION_MARK 0x103
#define DZ_VR_ARC_POINTS 0x300
#define DZ_VR_ELLIPSE 0x303
#define DZ_VR_LINE 0x305
#define DZ_VR_PIE_POINTS 0x306
#define DZ_VR_BEGIN_POINTS 0x307
#define DZ_VR_END_POINTS 0x308
#define DZ_VR_RECTANGLE 0x309
#define DZ_VR_BEGIN_PATH 0x30A
#define DZ_VR_END_PATH 0x30B
#define DZ_VR_CLOSE_FIGURE 0x30C
#define DZ_VR_PAINT_PATH 0x30D
#define DZ_VR_BEGIN_TRANSFORM 0x30E
#define DZ_VR_END_TRANSFORM 0x30F
#define DZ_VR_ROUND_RECTANGLE 0x310
#define DZ_VR_POINT_TEXT 0x312
#define DZ_VR_POINTS 0x313
#define DZ_VR_ARC_ANGLES 0x314
#define DZ_VR_ARC_ANGLES_2 0x315
#define DZ_VR_FILLED_ARC 0x316
#define DZ_VR_POINT 0x318
#define DZ_VR_ARC_POINTS_CW 0x31F
#define DZ_VR_ARC_ANGLES_CW 0x320
#define DZ_VR_TEXT_FRAME 0x324
#define DZ_VR_END_TEXT_FRAME 0x325
#define DZ_VR_ARC_THREE_POINTS 0x328
#define DZ_VR_ELLIPSE_CENTRE 0x32B
#define DZ_VR_FIVE_POINTS 0x32C

typedef struct DzPoint {
    int32_t x;
    int32_t y;
} DzPoint;

typedef struct DzBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} DzBox;

/* Which slide a notes page or a slide image shows. A notes page whose notes atom names no
 * slide of the document gives section DZ_NO_SLIDE and slide 0. */
#define DZ_NO_SLIDE 0xFFFFFFFFu
typedef struct DzSlideRef { /* payload of DZ_TAG_NOTES_SLIDE */
    uint32_t section; /* the slide's section, from 0, in the order the host reads sections */
    uint32_t slide;   /* the slide's place among the document's slides, from 1 */
} DzSlideRef;

typedef struct DzSlideImage { /* payload of DZ_TAG_SLIDE_IMAGE */
    DzBox frame;      /* the placeholder's frame, master units of the notes page */
    uint32_t section; /* as in DzSlideRef */
    uint32_t slide;
} DzSlideImage;

typedef struct DzTable { /* payload of DZ_TAG_TABLE */
    DzBox frame;    /* where the table lies, in the coordinates of the group around it (the
                       page's for a table of its own) */
    DzBox inner;    /* the table's own coordinates: the box of its cells' space */
    uint32_t rows;  /* as the tag's value: the rows the table declares, 0 when none */
} DzTable;

/* The pen's style: in the low bits 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 no
 * line. The flag 0x200 (set on every pen) and the flag 0x2000 (bent connectors) change nothing
 * in how a line is drawn: hosts ignore both. The widths are master units; 0 or 1 is a hairline.
 * The same record also arrives on routine 38 (the null pen before a picture frame). */
typedef struct DzPen { /* 0x101: style 5 with zero widths and colour is the null pen */
    uint32_t style;
    int32_t widthX;
    int32_t widthY;
    uint32_t colour;
} DzPen;

#define DZ_PEN_STYLE_MASK 0xFFu /* the style in the low bits of DzPen.style */
#define DZ_PEN_SOLID 0u
#define DZ_PEN_DASH 1u
#define DZ_PEN_DOT 2u
#define DZ_PEN_DASH_DOT 3u
#define DZ_PEN_DASH_DOT_DOT 4u
#define DZ_PEN_NONE 5u
#define DZ_PEN_FLAG_OUTLINE 0x200u         /* on every pen */
#define DZ_PEN_FLAG_BENT_CONNECTOR 0x2000u /* the pens of bent connectors */

typedef struct DzBrush { /* 0x102 */
    uint32_t style; /* one of DZ_BRUSH_* */
    uint32_t colour;
    uint32_t extra; /* handle of routine 91/92, picture object number, or 0 */
} DzBrush;

#define DZ_BRUSH_SOLID 0u
#define DZ_BRUSH_HOLLOW 1u
#define DZ_BRUSH_PATTERN 3u  /* extra: the handle of routine 91 */
#define DZ_BRUSH_GRADIENT 6u /* extra: the handle of routine 92 */
#define DZ_BRUSH_PICTURE 8u  /* extra: the number of a picture object (routine 45) */

/* Raster modes (0x105): a semi-transparent fill is drawn in a masking and a merging pass. */
#define DZ_RASTER_COPY 13u
#define DZ_RASTER_MASK 9u
#define DZ_RASTER_MERGE 15u

/* Background modes (0x107): whether the clear bits of a pattern show the background colour. */
#define DZ_BACKGROUND_TRANSPARENT 1u
#define DZ_BACKGROUND_OPAQUE 2u

typedef struct DzTextureTiling { /* 0x10F */
    uint32_t mode; /* DZ_TILING_SIZED or DZ_TILING_STRETCH */
    int32_t width;
    int32_t height;
    uint32_t zero1;
    uint32_t zero2;
} DzTextureTiling;

#define DZ_TILING_SIZED 0u   /* tiles of the width and height given */
#define DZ_TILING_STRETCH 3u /* no size given: the picture is stretched over the shape */

/* 0x114 (the start of a line), 0x115 (its end). The width class w and length class l are 1
 * (narrow, short), 2 (medium) or 3 (wide, long). */
typedef struct DzLineEnd {
    uint32_t size;       /* 24 */
    uint32_t kind;       /* one of DZ_LINE_END_* */
    uint32_t widthRatio; /* high 16 bits 2 x w, low 16 bits 6 */
    uint32_t shape;      /* arrows: 3 x l high, 2 x w low; diamond, oval: l high, w low; none: 0 */
    uint32_t flags;      /* DZ_LINE_END_FLAG_* */
    uint32_t reserved;
} DzLineEnd;

#define DZ_LINE_END_NONE 0u
#define DZ_LINE_END_TRIANGLE 1u
#define DZ_LINE_END_OPEN_ARROW 2u
#define DZ_LINE_END_STEALTH 3u
#define DZ_LINE_END_DIAMOND 4u
#define DZ_LINE_END_OVAL 5u
#define DZ_LINE_END_FLAG_ALWAYS 0x2u
#define DZ_LINE_END_FLAG_FILLED 0x4u /* the triangle, stealth, diamond and oval */
#define DZ_LINE_END_RATIO_LOW 6u     /* the low half of widthRatio */

/* Routine 91: an 8 x 8 one-bit pattern. Each row is two bytes, 0 and the row's bits inverted
 * (a set bit draws the background colour, a clear bit the foreground colour). */
typedef struct DzPatternBitmap {
    uint32_t kind;         /* 1 */
    uint32_t width;        /* 8 */
    uint32_t height;       /* 8 */
    uint32_t bytesPerRow;  /* 2 */
    uint32_t planes;       /* 1 */
    uint32_t bitsPerPixel; /* 1 */
    uint8_t rows[8][2];    /* top row first */
    uint32_t reserved;
} DzPatternBitmap;

/* Routine 92: a two-colour gradient between the foreground and background colours. */
typedef struct DzGradient {
    uint32_t style; /* DZ_GRADIENT_LINEAR or DZ_GRADIENT_RADIAL, with DZ_GRADIENT_SWAP */
    int32_t focusX; /* percent: 0, 50 or 100 */
    int32_t focusY;
    int32_t angle;  /* direction of a linear gradient, degrees 0 to 359 */
    uint32_t reserved;
} DzGradient;

#define DZ_GRADIENT_LINEAR 0u
#define DZ_GRADIENT_RADIAL 2u
#define DZ_GRADIENT_SWAP 0x80000000u /* the two colours swap ends */

/* Routine 45: a picture object. A shape's picture, or the picture of a texture or picture
 * brush, comes as one such record inside a tag (DZ_TAG_PICTURE or DZ_TAG_TEXTURE) whose value
 * is the object's number; routine 75 then places it in a frame. Distances are master units. */
typedef struct DzPictureObject {
    uint32_t size;    /* 160 */
    uint32_t flags;   /* DZ_PICTURE_* */
    uint32_t hasData; /* 1; 0 for a texture whose picture was not found */
    uint32_t format;  /* DZ_PICTURE_FORMAT_DIB for a DIB, else 0 */
    int32_t fullHeight, fullWidth; /* the whole, uncropped picture; 0 for a texture */
    int32_t cropTop, cropLeft, cropBottom, cropRight;
    int32_t visibleHeight, visibleWidth; /* the full size less the crops */
    uint32_t reserved1[20];
    uint32_t version;    /* 8 */
    uint32_t dataHandle; /* the data link (routine 96) of the picture's bytes */
    int32_t dataIndex;   /* -1 */
    uint32_t reserved2;
    uint32_t transparentColour; /* with DZ_PICTURE_TRANSPARENT_GIVEN: the colour drawn clear */
    uint32_t reserved3[3];
} DzPictureObject;

#define DZ_PICTURE_TRANSPARENT_GIVEN 0x08u
#define DZ_PICTURE_OF_BRUSH 0x10u /* the picture fills a shape */
/* The picture of a pattern fill, a two-colour pattern: its dark pixels are drawn in the
 * foreground colour and its light ones in the background colour (records 0x106 and 0x108, sent
 * before the brush), in tiles of one pixel per 1/96 inch. */
#define DZ_PICTURE_TWO_COLOUR_PATTERN 0x20u
#define DZ_PICTURE_FORMAT_DIB 5009u

/* Routine 75: the frame a picture object is placed in. */
typedef struct DzPictureFrame {
    uint32_t kind; /* 1 */
    uint32_t mode; /* 2 */
    int32_t left, top;
    uint32_t reserved1[14];
    uint32_t sizeHeader; /* 24 */
    int32_t width, height;
    uint32_t reserved2[26];
} DzPictureFrame;

/* Data links (routine 96) are described by SoAttribute calls with code DZ_ATTR_LINK_SET, then
 * closed by DZ_ATTR_LINK_END. The attribute is the first value, its values follow. */
#define DZ_ATTR_LINK_SET 193
#define DZ_ATTR_LINK_END 194
#define DZ_LINK_STREAM_NAME 1 /* name handle, 0: the data lies in the compound-file stream so named */
#define DZ_LINK_FILE_NAME 2   /* name handle, 0: the data is the file so named */
#define DZ_LINK_RANGE 8       /* offset, length: the byte range of the data in that stream */
#define DZ_LINK_ADDRESS 128   /* string handle, 0: a hyperlink's address */
#define DZ_LINK_LOCATION 512  /* string handle, 0: a hyperlink's place in the document */
#define DZ_LINK_DEFLATED 8192 /* 1, 0: the data is deflate-compressed */

typedef struct DzArcPoints { /* 0x300, 0x306, 0x31F */
    DzPoint corner1;
    DzPoint corner2;
    DzPoint start;
    DzPoint end;
} DzArcPoints;

typedef struct DzLine { /* 0x305 */
    DzPoint from;
    DzPoint to;
} DzLine;

typedef struct DzPointListBegin { /* 0x307 */
    uint32_t kind; /* one of DZ_POINTS_* */
    uint32_t count;
} DzPointListBegin;

#define DZ_POINTS_NO_SEGMENTS 0u
#define DZ_POINTS_POLYLINE 1u
#define DZ_POINTS_POLYGON 2u
#define DZ_POINTS_BEZIER 3u /* a chain of 1 + 3n points */

/* The word of 0x30D: what is painted of the path. */
#define DZ_PAINT_OUTLINE 1u
#define DZ_PAINT_FILL 2u

typedef struct DzPathBegin { /* 0x30A */
    uint32_t size; /* 24 */
    DzBox slide;
    uint32_t zero;
} DzPathBegin;

/* Shadows use no records of their own: a shape that casts one is first drawn as its
 * silhouette (the same geometry, brush and pen in the shadow colour, no picture, no text)
 * inside a begin-transform whose one item moves it by the shadow offset (flags 0x4 | 0x8),
 * opened outside the shape's group transforms; a shadow scaled about its origin adds a
 * transform with a scale item inside them. A see-through shadow is drawn with the half-tone
 * passes of a semi-transparent fill (raster modes 9 and 15). A double shadow is two such
 * drawings, the second shadow first. Then the shape itself follows as always. */
typedef struct DzTransformHeader { /* 0x30E: followed by count items of 40 bytes */
    uint32_t size;  /* 24 */
    DzBox bounds;   /* the area the transformed drawing may cover */
    uint32_t count; /* items, 0 to 4, applied in the order given */
} DzTransformHeader;

/* Transform item flags. */
#define DZ_TF_ROTATE 0x2
#define DZ_TF_OFFSET_X 0x4
#define DZ_TF_OFFSET_Y 0x8
#define DZ_TF_SCALE_X 0x10
#define DZ_TF_SCALE_Y 0x20
/* A scale ratio: signed numerator in the high 16 bits, denominator in the low 16 bits. */
#define DZ_TF_MIRROR 0xFFFF0001u /* -1/1 */

typedef struct DzTransformItem { /* 40 bytes */
    uint32_t flags;
    int32_t originX; /* centre of the rotation or scaling */
    int32_t originY;
    int32_t offsetX; /* translation */
    int32_t offsetY;
    uint32_t scaleX; /* ratios, see DZ_TF_MIRROR */
    uint32_t scaleY;
    uint32_t reserved[2];
    int32_t angle; /* tenths of a degree, counter-clockwise; may be negative */
} DzTransformItem;

/* The whole 0x30E payload as the filter builds it: the header and up to four items; the
 * record sent is 24 + 40 * count bytes of it. */
#define DZ_TRANSFORM_MAX_ITEMS 4
typedef struct DzTransform {
    DzTransformHeader header;
    DzTransformItem items[DZ_TRANSFORM_MAX_ITEMS];
} DzTransform;

typedef struct DzRoundRectangle { /* 0x310 */
    DzBox box;
    int32_t cornerWidth;
    int32_t cornerHeight;
} DzRoundRectangle;

typedef struct DzPointText { /* 0x312 */
    int32_t x;
    int32_t y;
    uint32_t six;
    uint32_t zero;
} DzPointText;

typedef struct DzArcAngles { /* 0x314, 0x315, 0x316, 0x320 */
    DzBox box;
    int32_t startAngle;
    int32_t endAngle;
} DzArcAngles;

typedef struct DzTextFrame { /* 0x324 */
    DzBox box;
    uint32_t flags; /* DZ_FRAME_* */
    uint32_t zero[5];
} DzTextFrame;

/* DzTextFrame flags. One of TOP, MIDDLE and BOTTOM places the text block in the frame (a shape
   that is no rectangle adds MIDDLE to the others). SHRINK_TO_FIT marks the text of a body or
   object placeholder, which a viewer shrinks (font sizes and line spacing) until it fits the
   frame's height, as presentation programs do with text that overflows them; GROW_TO_TEXT
   marks a shape that grows to fit its text: the frame's top (or, for text anchored at the
   middle or bottom, its middle or bottom) stays and the frame grows, the text never shrinks.
   Neither is set where the frame does not wrap (NO_WRAP). */
#define DZ_FRAME_NO_WRAP 0x0004u
#define DZ_FRAME_TOP 0x0010u
#define DZ_FRAME_BOTTOM 0x0020u
#define DZ_FRAME_MIDDLE 0x0040u
#define DZ_FRAME_TITLE 0x0100u        /* the text of a title placeholder */
#define DZ_FRAME_SHRINK_TO_FIT 0x0200u
#define DZ_FRAME_GROW_TO_TEXT 0x0400u

typedef struct DzThreePoints { /* 0x328, 0x32B */
    DzPoint points[3];
} DzThreePoints;

typedef struct DzFivePoints { /* 0x32C */
    DzPoint points[5];
} DzFivePoints;

#ifdef __cplusplus
} /* extern "C" */

static_assert(sizeof(Pp97IdRow) == 44, "Pp97Id rows are 44 bytes");
static_assert(sizeof(Connector5Entry) == 12, "Connector5 entries are 12 bytes");
static_assert(sizeof(SoTabStopRecord) == 16, "tab stop record");
static_assert(sizeof(SoVectorSectionHeader) == 48, "section header");
static_assert(sizeof(SoBulletRecord) == 36 && sizeof(SoDefaultIndentRecord) == 20,
              "bullet and default indent records");
static_assert(sizeof(DzPen) == 16 && sizeof(DzBrush) == 12 && sizeof(DzTextureTiling) == 20,
              "pen, brush, tiling");
static_assert(sizeof(DzPatternBitmap) == 44 && sizeof(DzGradient) == 20,
              "pattern bitmap of routine 91, gradient of routine 92");
static_assert(sizeof(DzLineEnd) == 24 && sizeof(DzArcPoints) == 32 &&
                  sizeof(DzPointListBegin) == 8 && sizeof(DzPathBegin) == 24,
              "line end, arc, point list, path");
static_assert(sizeof(DzTransformHeader) == 24 && sizeof(DzTransformItem) == 40 &&
                  sizeof(DzTransform) == 184,
              "transform header and item");
static_assert(sizeof(DzRoundRectangle) == 24 && sizeof(DzPointText) == 16 &&
                  sizeof(DzArcAngles) == 24 && sizeof(DzTextFrame) == 40,
              "round rectangle, point text, arc, text frame");
static_assert(sizeof(DzSlideRef) == 8 && sizeof(DzSlideImage) == 24, "slide references");
static_assert(sizeof(DzThreePoints) == 24 && sizeof(DzFivePoints) == 40 && sizeof(DzLine) == 16,
              "point groups");
static_assert(sizeof(DzPictureObject) == 160 && sizeof(DzPictureFrame) == 188,
              "picture object of routine 45, frame of routine 75");
#endif

#endif /* DOZUD_IZ97_H */
