// Document properties: the summary and document summary property sets, reported to the host
// at the start of the first section.
#pragma once

#include <cstdint>

struct FilterProc;
struct BufferedReader;

// Reads both property streams of the document, when present, and reports their properties.
void PARSEUTIL_GetDocumentProperties(FilterProc *proc);

// --- property streams and sets -----------------------------------------------------------------
// The first field number of the user-defined properties.
constexpr uint32_t kUserDefinedFirstField = 62;

// The stream readers return 0 when done and 1 when the stream was refused (a header word other
// than 0x0000FFFE, a set table that does not fit in the stream or cannot be allocated).
int32_t SUMHandleSummaryInformation(BufferedReader *reader, uint32_t *charSet, FilterProc *proc);
int32_t SUMHandleDocumentSummaryInformation(BufferedReader *reader, uint32_t *charSet,
                                            FilterProc *proc);
// Reads one set at the reader's position, reporting the identifiers that the map gives a field.
void SUMHandleNormalPropertySet(BufferedReader *reader, uint32_t *charSet, const uint8_t *fieldMap,
                                uint32_t mapSize, FilterProc *proc);
// Reads the user-defined set at a stream offset. Returns 1 when the set runs past the end of
// the stream, which ends the reading of the stream; else 0.
int32_t SUMHandleUserDefinedPropertySet(BufferedReader *reader, uint32_t setOffset,
                                        uint32_t *charSet, FilterProc *proc);

// The character-set word of a property set's code page.
uint32_t SUMCodePageToCharSet(uint16_t codePage);

// --- values and strings ------------------------------------------------------------------------
// Emits a value whose 32-bit type has just been read. Types 3, 5, 11, 30, 31 and 64 are
// reported; any other type emits nothing.
void SUMHandlePropertyValue(BufferedReader *reader, uint32_t type, const uint32_t *charSet,
                            FilterProc *proc);

uint16_t sumgetword(BufferedReader *reader);
uint32_t sumgetdword(BufferedReader *reader);
// 1 when the byte starts a two-byte character in the character set, else 0.
int32_t SUMLeadByte(uint32_t charSet, uint8_t byte);
// An 8-bit string of a byte count in a character set; a 16-bit string of a character count.
// Both end at a 0 character, at their count, or at the end of the stream.
void SUMOutputLPSTR(BufferedReader *reader, uint32_t count, uint32_t charSet, FilterProc *proc);
void SUMOutputLPWSTR(BufferedReader *reader, uint32_t count, FilterProc *proc);
