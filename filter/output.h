// The typed calls of the host's output routines. Every output the filter produces goes through
// these helpers, which append the two user words of the instance. They are written over the
// instance's type so that this header needs nothing of the instance record but its routine
// table (routines, by id) and its user words (userContext): any room may call them.
#pragma once

#include <cstdint>

#include "dozud_iz97.h"

// Calls the routine of an id with its own arguments and the user words. A routine the host
// left unset holds SODummy, which does nothing and answers 0; it is not called through a
// pointer of another type.
template <int Id, class Fn, class Proc, class... Args>
inline int32_t SO_Call(Proc *proc, Args... args) {
    // The check runs at build time because the id indexes the table directly: id 1 reads
    // routines[0] and id 118 reads routines[117]. VwSetSoRtn applies the same shift at run time,
    // so both sides must change together.
    static_assert(Id >= 1 && Id <= DZ_ROUTINE_COUNT, "output routine ids are 1 to 118");
    // Read again for each call, so a routine set by VwSetSoRtn, or a table reset by VwLocalUp,
    // takes effect with the next output.
    SoRoutine routine = proc->routines[Id - 1];
    // This test relies on an empty slot holding the address of SODummy and not null. VwAllocProc
    // and VwLocalUp fill the table that way and VwSetSoRtn turns a null routine into SODummy; a
    // null stored by other means would pass the test and be called.
    if (routine == &SODummy)
        return 0;
    // The table stores one generic pointer type, so the cast has to restore the exact type the
    // host's routine was written with. The user words come last and are read at the call, so a
    // later VwSetUser changes what the next output carries.
    return reinterpret_cast<Fn>(routine)(args..., proc->userContext[0], proc->userContext[1]);
}

// Each wrapper names the id and the function type, while the instance and argument types are
// deduced. Nothing ties the two names together: an id paired with another routine's type still
// compiles when the arguments convert, and the host's routine is then called with the wrong
// signature.
template <class Proc> inline int32_t SoChar(uint32_t ch, Proc *proc) {
    return SO_Call<SO_CHAR, SoCharFn>(proc, ch);
}
template <class Proc> inline int32_t SoSpecialChar(uint32_t code, Proc *proc) {
    return SO_Call<SO_SPECIAL_CHAR, SoSpecialCharFn>(proc, code);
}
template <class Proc> inline int32_t SoTabStop(const SoTabStopRecord *stop, Proc *proc) {
    return SO_Call<SO_TAB_STOP, SoTabStopFn>(proc, stop);
}
// One routine carries several meanings, told apart by kind. At the end of a page VwStreamRead
// compares the advanced slide index with the slide count: with three entries, index 2 sends
// DZ_BREAK_SECTION and index 3 sends DZ_BREAK_LAST_SECTION.
template <class Proc> inline int32_t SoBreak(uint32_t kind, uint32_t zero, Proc *proc) {
    return SO_Call<SO_BREAK, SoBreakFn>(proc, kind, zero);
}
// The poll: a non-zero answer asks the filter to stop and return to the host.
template <class Proc> inline int32_t SoPoll(Proc *proc) { return SoBreak(DZ_BREAK_POLL, 0, proc); }
// VwStreamSection announces the first section itself, with notes 0, before the document-level
// output. PreparePage announces the later ones, with notes 1 for a notes page, and skips the first
// so that it does not go out twice.
template <class Proc>
inline int32_t SoSectionKind(uint32_t kind, uint32_t notes, uint32_t zero, Proc *proc) {
    return SO_Call<SO_SECTION_KIND, SoSectionKindFn>(proc, kind, notes, zero);
}
// Reporting does not stop the filter. IOCheckFrame ignores the answer and returns false, and its
// caller carries on with default values.
template <class Proc> inline int32_t SoReportError(uint32_t code, Proc *proc) {
    return SO_Call<SO_REPORT_ERROR, SoReportErrorFn>(proc, code);
}
template <class Proc> inline int32_t SoFontIndex(uint32_t font, Proc *proc) {
    return SO_Call<SO_FONT_INDEX, SoFontIndexFn>(proc, font);
}
// No length goes with the name, so its end can only be found from the string itself; SoFontDeclare
// and SoRegisterString pass a count beside their text.
template <class Proc> inline int32_t SoFontName(uint32_t one, const char *name, Proc *proc) {
    return SO_Call<SO_FONT_NAME, SoFontNameFn>(proc, one, name);
}
template <class Proc> inline int32_t SoFontTableOpen(Proc *proc) {
    return SO_Call<SO_FONT_TABLE_OPEN, SoFontTableOpenFn>(proc);
}
template <class Proc> inline int32_t SoFontTableClose(Proc *proc) {
    return SO_Call<SO_FONT_TABLE_CLOSE, SoFontTableCloseFn>(proc);
}
template <class Proc>
inline int32_t SoVectorHeader(const SoVectorSectionHeader *header, Proc *proc) {
    return SO_Call<SO_VECTOR_HEADER, SoVectorHeaderFn>(proc, header);
}
// Size and payload must describe the same bytes, and nothing here checks that they do. The helpers
// at the end of the header derive the size from the payload's type.
template <class Proc>
inline int32_t SoVectorRecord(uint32_t code, uint32_t size, const void *payload, Proc *proc) {
    return SO_Call<SO_VECTOR_RECORD, SoVectorRecordFn>(proc, code, size, payload);
}
template <class Proc>
inline int32_t SoVectorSetting(uint32_t code, uint32_t size, const void *payload, Proc *proc) {
    return SO_Call<SO_VECTOR_SETTING, SoVectorSettingFn>(proc, code, size, payload);
}
template <class Proc> inline int32_t SoPicture(const void *pictureObject, Proc *proc) {
    return SO_Call<SO_PICTURE, SoPictureFn>(proc, pictureObject);
}
// A tag can stay open across calls: when a poll stops VwStreamRead inside a notes page,
// notesTagState stays 1, so the next read goes on without opening DZ_TAG_NOTES_PAGE a second time.
template <class Proc>
inline int32_t SoTagOpen(uint32_t tag, int32_t value, const void *payload, Proc *proc) {
    return SO_Call<SO_TAG_OPEN, SoTagOpenFn>(proc, tag, value, payload);
}
template <class Proc> inline int32_t SoTagClose(uint32_t tag, int32_t value, Proc *proc) {
    return SO_Call<SO_TAG_CLOSE, SoTagCloseFn>(proc, tag, value);
}
// The handle is an output of the host's routine. When the slot holds SODummy the call answers 0
// and leaves the handle unwritten, so a caller that reads it afterwards must give it a value
// first.
template <class Proc>
inline int32_t SoRegisterString(const uint16_t *text, uint32_t charSet, uint32_t count,
                                uint32_t *handle, Proc *proc) {
    return SO_Call<SO_REGISTER_STRING, SoRegisterStringFn>(proc, text, charSet, count, handle);
}
template <class Proc>
inline int32_t SoFormatSelect(uint32_t kind, uint32_t zero, int32_t format, Proc *proc) {
    return SO_Call<SO_FORMAT_SELECT, SoFormatSelectFn>(proc, kind, zero, format);
}
template <class Proc>
inline int32_t SoFieldValue(uint32_t kind, uint32_t zero, const void *value, Proc *proc) {
    return SO_Call<SO_FIELD_VALUE, SoFieldValueFn>(proc, kind, zero, value);
}
template <class Proc>
inline int32_t SoBulletDefine(uint32_t ten, uint32_t level, const void *bullet, Proc *proc) {
    return SO_Call<SO_BULLET_DEFINE, SoBulletDefineFn>(proc, ten, level, bullet);
}
template <class Proc>
inline int32_t SoPlaceObject(uint32_t zero, uint32_t objectId, const void *frame, Proc *proc) {
    return SO_Call<SO_PLACE_OBJECT, SoPlaceObjectFn>(proc, zero, objectId, frame);
}
template <class Proc> inline int32_t SoTextColour(uint32_t zero, uint32_t colour, Proc *proc) {
    return SO_Call<SO_TEXT_COLOUR, SoTextColourFn>(proc, zero, colour);
}
template <class Proc> inline int32_t SoTextCharSet(uint32_t charSet, Proc *proc) {
    return SO_Call<SO_TEXT_CHAR_SET, SoTextCharSetFn>(proc, charSet);
}
template <class Proc>
inline int32_t SoPatternBrushCreate(uint32_t kind, uint32_t size, uint32_t one, const void *bitmap,
                                    uint32_t *handle, Proc *proc) {
    return SO_Call<SO_PATTERN_BRUSH_CREATE, SoPatternBrushCreateFn>(proc, kind, size, one, bitmap,
                                                                    handle);
}
template <class Proc>
inline int32_t SoGradientBrushCreate(const void *descriptor, uint32_t *handle, Proc *proc) {
    return SO_Call<SO_GRADIENT_BRUSH_CREATE, SoGradientBrushCreateFn>(proc, descriptor, handle);
}
template <class Proc>
inline int32_t SoDefaultIndent(const void *indent, uint32_t zero, Proc *proc) {
    return SO_Call<SO_DEFAULT_INDENT, SoDefaultIndentFn>(proc, indent, zero);
}
// As with SoRegisterString and the two brush calls, an answer of 0 alone does not show that the
// handle was written.
template <class Proc> inline int32_t SoLinkCreate(uint32_t *handle, Proc *proc) {
    return SO_Call<SO_LINK_CREATE, SoLinkCreateFn>(proc, handle);
}
template <class Proc> inline int32_t SoBoolText(uint32_t code, Proc *proc) {
    return SO_Call<SO_BOOL_TEXT, SoBoolTextFn>(proc, code);
}
template <class Proc>
inline int32_t SoAttribute(uint32_t code, int32_t a, int32_t b, int32_t c, Proc *proc) {
    return SO_Call<SO_ATTRIBUTE, SoAttributeFn>(proc, code, a, b, c);
}
template <class Proc>
inline int32_t SoFontDeclare(uint32_t index, uint32_t one, const uint16_t *name, uint32_t length,
                             uint32_t charSet, Proc *proc) {
    return SO_Call<SO_FONT_DECLARE, SoFontDeclareFn>(proc, index, one, name, length, charSet);
}
template <class Proc>
inline int32_t SoPropertyCharSet(uint32_t charSet, uint32_t a, uint32_t b, Proc *proc) {
    return SO_Call<SO_PROPERTY_CHAR_SET, SoPropertyCharSetFn>(proc, charSet, a, b);
}

// Vector records: a record with a payload structure goes out with its size; one without
// payload with size 0 and a null address.
template <class T, class Proc>
inline int32_t SoVectorRecordOf(uint32_t code, const T &payload, Proc *proc) {
    return SoVectorRecord(code, sizeof(T), &payload, proc);
}
template <class T, class Proc>
inline int32_t SoVectorSettingOf(uint32_t code, const T &payload, Proc *proc) {
    return SoVectorSetting(code, sizeof(T), &payload, proc);
}
template <class Proc> inline int32_t SoVectorRecordEmpty(uint32_t code, Proc *proc) {
    return SoVectorRecord(code, 0, nullptr, proc);
}
template <class Proc> inline int32_t SoVectorSettingEmpty(uint32_t code, Proc *proc) {
    return SoVectorSetting(code, 0, nullptr, proc);
}
// The payload is the address of this function's own copy of the word, with size 4. It is gone once
// the call returns, so the routine has to take the value before then.
template <class Proc> inline int32_t SoVectorRecordWord(uint32_t code, uint32_t word, Proc *proc) {
    return SoVectorRecord(code, sizeof(word), &word, proc);
}
template <class Proc> inline int32_t SoVectorSettingWord(uint32_t code, uint32_t word, Proc *proc) {
    return SoVectorSetting(code, sizeof(word), &word, proc);
}
