// Driving one document through the filter: the calling order of an engine, one trampoline per
// output-routine id that decodes the call and hands it to the sink, the answers to polls, the
// handles the host gives, the save-and-restore comparison, and the bounds that stop a filter
// that would never end. A HostSession lends the same trampolines to a caller that makes the
// entry-point calls itself.
#include <array>
#include <cstring>
#include <new>
#include <utility>

#include "host/host.h"

namespace {

// Plays the host to a filter: it calls the entry points in order and receives the filter's calls
// back through a table of function pointers. Each callback checks its two user words against the
// thread's active context, fills an OutputCall and passes it to Deliver, which counts it, settles
// the answer, notes section breaks and forwards it. The driver learns that a section has ended
// from this shared context, not from a read's return value. The context must therefore be active
// and the routines installed before the document is opened, and it must keep its address until the
// instance is freed.
constexpr uint32_t kContextMagic = 0x48535437u;
// Longest string a routine may hand over; a longer one is cut (the filter never sends one).
constexpr size_t kMaxTextUnits = 1u << 24;

// What the host keeps of one section for the save-and-restore comparison.
struct SavedSection {
    std::vector<uint8_t> save; // the VwGetData bytes
    std::string output;        // the output of its reads, as trace lines, polls left out
    uint32_t firstHandle = 0;  // the handle counter when its reads began
};

} // namespace

// The host's state for one document or session; the user words lead the filter's calls back
// here.
struct HostSession::Context {
    uint32_t magic = kContextMagic;
    OutputSink *sink = nullptr;
    DriveOptions options;
    bool forward = true;          // false while sections are read again (not traced)
    std::string *record = nullptr; // where the output of reads is kept, when it is
    bool inRead = false;
    int32_t lastBreak = 0;        // 2 or 3 once the current read has ended its section
    uint64_t polls = 0;
    uint32_t nextHandle = 1;
    uint64_t callsThisSection = 0;
    bool runaway = false;         // too many calls in one section: polls answer 1, nothing kept
    std::string error;            // the first host-side error
    std::string text;             // the decoded string of the current call
    // A call as it stands before decoding, never changed: each call starts as a copy of it,
    // which is a few wide moves, where clearing a new one compiles to a slow string
    // instruction that cost a third of a character's way through the host.
    OutputCall blank;

    void Fail(std::string message) {
        if (error.empty()) error = std::move(message);
    }
    // Counts a call against the bound of a section: 1 when this call exceeded it (the filter
    // runs away: from then on nothing is kept), else 0.
    int32_t Count() {
        if (runaway) return 0;
        if (++callsThisSection <= options.maxCallsPerSection) return 0;
        RunAway();
        return 1;
    }
    [[gnu::cold, gnu::noinline]] void RunAway() {
        runaway = true;
        Fail("the filter made more than " + std::to_string(options.maxCallsPerSection) +
             " output calls in one section");
    }
    int32_t Deliver(OutputCall &call);
    [[gnu::noinline]] void AnswerPoll(OutputCall &call);
};

namespace {

using HostContext = HostSession::Context;

// The context of the entry-point call in progress on this thread. Trampolines find the host
// by the user words and check them against it, so that a filter that loses its user words is
// caught instead of followed.
thread_local HostContext *tActive = nullptr;

// Makes ctx the active context for a C++ scope and puts the earlier one back on any exit,
// exceptions included, so that drives can nest on one thread.
struct ActiveScope {
    HostContext *previous;
    explicit ActiveScope(HostContext *ctx) : previous(tActive) { tActive = ctx; }
    ~ActiveScope() { tActive = previous; }
};

// FindContext joins the two halves again, so both must agree on which is low. For example
// 0x00007F12345678A0 gives low 0x345678A0 and high 0x00007F12.
void SplitPointer(const void *p, uint32_t *low, uint32_t *high) {
    // The widening to 64 bits before the shift below matters where pointers have 32 bits: shifting
    // a 32-bit value by 32 is undefined, while the widened one gives a high word of 0.
    const auto bits = reinterpret_cast<uintptr_t>(p);
    *low = static_cast<uint32_t>(bits);
    *high = static_cast<uint32_t>(static_cast<uint64_t>(bits) >> 32);
}

[[gnu::cold, gnu::noinline]] void LostUserWords(HostContext *active) {
    active->Fail("an output routine was called with user words other than those given to "
                 "VwSetUser");
}

inline HostContext *FindContext(uint32_t u1, uint32_t u2) {
    HostContext *active = tActive;
    if (active == nullptr) return nullptr; // a call outside any entry point: nothing to record
    const uintptr_t bits = static_cast<uintptr_t>((static_cast<uint64_t>(u2) << 32) | u1);
    if (reinterpret_cast<HostContext *>(bits) != active || active->magic != kContextMagic)
        LostUserWords(active);
    return active;
}

} // namespace

void HostSession::Context::AnswerPoll(OutputCall &call) {
    ++polls;
    const uint32_t every = options.interruptEvery;
    if (runaway) call.answer = 1;
    else if (options.answerPoll) call.answer = options.answerPoll(polls);
    else if (every != 0 && polls % every == 0) call.answer = 1;
}

int32_t HostSession::Context::Deliver(OutputCall &call) {
    if (call.poll) AnswerPoll(call);
    if (runaway) return call.answer;
    if (Count() != 0) return call.poll ? 1 : 0;
    if (call.id == SO_BREAK && !call.poll && inRead) {
        const uint32_t kind = call.Arg(0);
        if (kind == DZ_BREAK_SECTION || kind == DZ_BREAK_LAST_SECTION)
            lastBreak = static_cast<int32_t>(kind);
    }
    if (forward && (!call.poll || record != nullptr || sink->Wants().Has(RoutineSet::kPolls)))
        sink->Output(call);
    if (record != nullptr && !call.poll) TraceAppendOutput(*record, call);
    return call.answer;
}

namespace {

// Whether a call of routine id may be left out, undecoded, when the sink does not read it:
// not a section break (the host follows those, and polls are answered), not a call that gives
// a handle (the filter holds the handle; later calls name it).
constexpr bool Skippable(uint16_t id) {
    return id != SO_BREAK && id != SO_REGISTER_STRING && id != SO_PATTERN_BRUSH_CREATE &&
           id != SO_GRADIENT_BRUSH_CREATE && id != SO_LINK_CREATE;
}

// Runs the decoding of one call of routine Id and delivers it; nothing escapes to the filter.
// A call the sink does not read is only counted, unless the output of the section is kept.
template <uint16_t Id, class Fill> int32_t Run(uint32_t u1, uint32_t u2, Fill &&fill) {
    HostContext *ctx = FindContext(u1, u2);
    if (ctx == nullptr) return 0;
    try {
        if constexpr (Skippable(Id)) {
            if (ctx->record == nullptr && !ctx->sink->Wants().Has(Id)) {
                ctx->Count();
                return 0;
            }
        }
        OutputCall call = ctx->blank;
        call.id = Id;
        constexpr const char *kName = HostRoutineName(Id);
        call.name = kName != nullptr ? kName : "SoRoutine";
        call.known = kName != nullptr;
        fill(*ctx, call);
        return ctx->Deliver(call);
    } catch (...) {
        ctx->Fail("the host ran out of memory");
        return 0;
    }
}

// Appends one argument; the order of these calls is the order a sink sees. The longest list built
// here is R104's with five entries, so OutputCall::args must have room for at least that many.
void U(OutputCall &c, uint32_t v) { c.args[c.argCount++] = {ArgType::Unsigned, v}; }
// Keeps the bit pattern and marks it as signed: -1 is stored as 0xFFFFFFFF, and a reader needs the
// type to show it as -1 again.
void S(OutputCall &c, int32_t v) {
    c.args[c.argCount++] = {ArgType::Signed, static_cast<uint32_t>(v)};
}
// Stores the filter's own pointer without copying the bytes, so a sink that wants them after the
// call returns has to copy them itself.
void P(OutputCall &c, const void *p, uint32_t size) {
    c.hasPayload = true;
    c.payload = static_cast<const uint8_t *>(p);
    c.payloadSize = size;
}
// The counter advances even when the filter passes no place for the handle, so numbering depends
// only on the sequence of calls. The first handle of a new context is 1.
void H(HostContext &ctx, OutputCall &c, uint32_t *handle) {
    c.hasHandle = true;
    c.handle = ctx.nextHandle++;
    if (handle != nullptr) *handle = c.handle;
}
// A 16-bit string with its length in code units.
void Text16(HostContext &ctx, OutputCall &c, const uint16_t *units, uint32_t count) {
    // The argument holds 1 for a string and 0 for a null pointer, which keeps a null apart from an
    // empty string: both leave the text empty.
    c.args[c.argCount++] = {ArgType::Text, units != nullptr ? 1u : 0u};
    // The buffer is shared by the calls of this context, so what the last string left must go
    // first, also when units is null.
    ctx.text.clear();
    if (units != nullptr)
        TraceAppendUtf16(ctx.text, units, count < kMaxTextUnits ? count : kMaxTextUnits);
    c.text = ctx.text;
}
// An 8-bit NUL-terminated string, its bytes taken as Latin-1.
void Text8(HostContext &ctx, OutputCall &c, const char *s) {
    c.args[c.argCount++] = {ArgType::Text, s != nullptr ? 1u : 0u};
    ctx.text.clear();
    if (s != nullptr) {
        // The limit is tested before s[i] is read, so at most kMaxTextUnits bytes are looked at
        // even when no NUL turns up.
        for (size_t i = 0; i < kMaxTextUnits && s[i] != 0; ++i) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                ctx.text.push_back(static_cast<char>(b));
            } else {
                // Latin-1 values from 0x80 up become two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3,
                // then 0x80 | 0x29 = 0xA9.
                ctx.text.push_back(static_cast<char>(0xC0 | (b >> 6)));
                ctx.text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
            }
        }
    }
    c.text = ctx.text;
}

// The payload size of a tag by its code; 0 when the host does not know the tag.
uint32_t TagPayloadSize(uint32_t tag) {
    switch (tag) {
    case DZ_TAG_HYPERLINK: return 12;        // 0, link handle, name handle
    case DZ_TAG_JUMP: return 8;              // 1, handle
    case DZ_TAG_PROPERTY:
    case DZ_TAG_PROPERTY_NAME: return 4;     // a 32-bit zero
    case DZ_TAG_NOTES_SLIDE: return sizeof(DzSlideRef);
    case DZ_TAG_SLIDE_IMAGE: return sizeof(DzSlideImage);
    case DZ_TAG_TABLE: return sizeof(DzTable);
    case DZ_TAG_TABLE_CELL: return sizeof(DzBox);
    default: return 0;
    }
}

// ---- one trampoline per routine id, with the routine's own signature --------------------

int32_t R1(uint32_t ch, uint32_t u1, uint32_t u2) {
    return Run<SO_CHAR>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, ch); });
}
int32_t R2(uint32_t code, uint32_t u1, uint32_t u2) {
    return Run<SO_SPECIAL_CHAR>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, code); });
}
int32_t R4(const SoTabStopRecord *stop, uint32_t u1, uint32_t u2) {
    return Run<SO_TAB_STOP>(u1, u2, [&](HostContext &, OutputCall &c) { P(c, stop, 16); });
}
int32_t R5(uint32_t kind, uint32_t zero, uint32_t u1, uint32_t u2) {
    return Run<SO_BREAK>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, kind);
        U(c, zero);
        c.poll = kind == DZ_BREAK_POLL;
    });
}
int32_t R18(uint32_t kind, uint32_t notes, uint32_t zero, uint32_t u1, uint32_t u2) {
    return Run<SO_SECTION_KIND>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, kind);
        U(c, notes);
        U(c, zero);
    });
}
int32_t R20(uint32_t code, uint32_t u1, uint32_t u2) {
    return Run<SO_REPORT_ERROR>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, code); });
}
int32_t R31(uint32_t font, uint32_t u1, uint32_t u2) {
    return Run<SO_FONT_INDEX>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, font); });
}
int32_t R32(uint32_t one, const char *name, uint32_t u1, uint32_t u2) {
    return Run<SO_FONT_NAME>(u1, u2, [&](HostContext &ctx, OutputCall &c) {
        U(c, one);
        Text8(ctx, c, name);
    });
}
int32_t R34(uint32_t u1, uint32_t u2) {
    return Run<SO_FONT_TABLE_OPEN>(u1, u2, [&](HostContext &, OutputCall &) {});
}
int32_t R36(uint32_t u1, uint32_t u2) {
    return Run<SO_FONT_TABLE_CLOSE>(u1, u2, [&](HostContext &, OutputCall &) {});
}
int32_t R37(const SoVectorSectionHeader *header, uint32_t u1, uint32_t u2) {
    return Run<SO_VECTOR_HEADER>(u1, u2,
               [&](HostContext &, OutputCall &c) { P(c, header, sizeof(SoVectorSectionHeader)); });
}
int32_t R38(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    return Run<SO_VECTOR_RECORD>(u1, u2, [&](HostContext &, OutputCall &c) {
        c.hasCode = true;
        c.code = code;
        P(c, payload, size);
    });
}
int32_t R39(uint32_t code, uint32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    return Run<SO_VECTOR_SETTING>(u1, u2, [&](HostContext &, OutputCall &c) {
        c.hasCode = true;
        c.code = code;
        P(c, payload, size);
    });
}
int32_t R45(const void *picture, uint32_t u1, uint32_t u2) {
    return Run<SO_PICTURE>(u1, u2, [&](HostContext &, OutputCall &c) { P(c, picture, 160); });
}
int32_t R49(uint32_t tag, int32_t value, const void *payload, uint32_t u1, uint32_t u2) {
    return Run<SO_TAG_OPEN>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, tag);
        S(c, value);
        // A tag's payload is known by its code; an unknown one, or none, shows no words. The
        // address stays as given, so that a sink can tell a payload passed from none.
        P(c, payload, payload != nullptr ? TagPayloadSize(tag) : 0);
    });
}
int32_t R50(uint32_t tag, int32_t value, uint32_t u1, uint32_t u2) {
    return Run<SO_TAG_CLOSE>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, tag);
        S(c, value);
    });
}
int32_t R51(const uint16_t *text, uint32_t charSet, uint32_t count, uint32_t *handle, uint32_t u1,
            uint32_t u2) {
    return Run<SO_REGISTER_STRING>(u1, u2, [&](HostContext &ctx, OutputCall &c) {
        Text16(ctx, c, text, count);
        U(c, charSet);
        U(c, count);
        H(ctx, c, handle);
    });
}
int32_t R61(uint32_t kind, uint32_t zero, int32_t format, uint32_t u1, uint32_t u2) {
    return Run<SO_FORMAT_SELECT>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, kind);
        U(c, zero);
        S(c, format);
    });
}
int32_t R62(uint32_t kind, uint32_t zero, const void *value, uint32_t u1, uint32_t u2) {
    return Run<SO_FIELD_VALUE>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, kind);
        U(c, zero);
        P(c, value, 12);
    });
}
int32_t R70(uint32_t ten, uint32_t level, const void *bullet, uint32_t u1, uint32_t u2) {
    return Run<SO_BULLET_DEFINE>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, ten);
        U(c, level);
        P(c, bullet, 36);
    });
}
int32_t R75(uint32_t zero, uint32_t objectId, const void *frame, uint32_t u1, uint32_t u2) {
    return Run<SO_PLACE_OBJECT>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, zero);
        U(c, objectId);
        P(c, frame, 188);
    });
}
int32_t R88(uint32_t zero, uint32_t colour, uint32_t u1, uint32_t u2) {
    return Run<SO_TEXT_COLOUR>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, zero);
        U(c, colour);
    });
}
int32_t R90(uint32_t charSet, uint32_t u1, uint32_t u2) {
    return Run<SO_TEXT_CHAR_SET>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, charSet); });
}
int32_t R91(uint32_t kind, uint32_t size, uint32_t one, const void *bitmap, uint32_t *handle,
            uint32_t u1, uint32_t u2) {
    return Run<SO_PATTERN_BRUSH_CREATE>(u1, u2, [&](HostContext &ctx, OutputCall &c) {
        U(c, kind);
        U(c, size);
        U(c, one);
        P(c, bitmap, 44);
        H(ctx, c, handle);
    });
}
int32_t R92(const void *descriptor, uint32_t *handle, uint32_t u1, uint32_t u2) {
    return Run<SO_GRADIENT_BRUSH_CREATE>(u1, u2, [&](HostContext &ctx, OutputCall &c) {
        P(c, descriptor, 20);
        H(ctx, c, handle);
    });
}
int32_t R95(const void *indent, uint32_t zero, uint32_t u1, uint32_t u2) {
    return Run<SO_DEFAULT_INDENT>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, zero);
        P(c, indent, 20);
    });
}
int32_t R96(uint32_t *handle, uint32_t u1, uint32_t u2) {
    return Run<SO_LINK_CREATE>(u1, u2,
               [&](HostContext &ctx, OutputCall &c) { H(ctx, c, handle); });
}
int32_t R97(uint32_t code, uint32_t u1, uint32_t u2) {
    return Run<SO_BOOL_TEXT>(u1, u2, [&](HostContext &, OutputCall &c) { U(c, code); });
}
int32_t R99(uint32_t code, int32_t a, int32_t b, int32_t cc, uint32_t u1, uint32_t u2) {
    return Run<SO_ATTRIBUTE>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, code);
        S(c, a);
        S(c, b);
        S(c, cc);
    });
}
int32_t R104(uint32_t index, uint32_t one, const uint16_t *name, uint32_t length, uint32_t charSet,
             uint32_t u1, uint32_t u2) {
    return Run<SO_FONT_DECLARE>(u1, u2, [&](HostContext &ctx, OutputCall &c) {
        U(c, index);
        U(c, one);
        Text16(ctx, c, name, length);
        U(c, length);
        U(c, charSet);
    });
}
int32_t R105(uint32_t charSet, uint32_t a, uint32_t b, uint32_t u1, uint32_t u2) {
    return Run<SO_PROPERTY_CHAR_SET>(u1, u2, [&](HostContext &, OutputCall &c) {
        U(c, charSet);
        U(c, a);
        U(c, b);
    });
}

// An id the interface does not list has no known arguments, so its trampoline reads none and
// finds the host through the entry point in progress. A filter never calls one; if it does,
// the call shows in the trace and the nesting checker reports it.
template <int Id> int32_t Unlisted() {
    HostContext *ctx = tActive;
    if (ctx == nullptr) return 0;
    try {
        OutputCall call;
        call.id = Id;
        call.name = "SoRoutine";
        call.known = false;
        return ctx->Deliver(call);
    } catch (...) {
        ctx->Fail("the host ran out of memory");
        return 0;
    }
}

// Only the type under which the address is stored changes. A caller must convert it back to the
// routine's own signature before calling, as a call through any other function type is undefined.
template <class Fn> SoRoutine AsRoutine(Fn fn) { return reinterpret_cast<SoRoutine>(fn); }

template <int Id> SoRoutine TrampolineOf() {
    // The case number picks the slot in the table, while the SO_ constant inside the routine is
    // the id the sink sees, so the two must agree. An id without a case gets its own copy of
    // Unlisted, which carries that id.
    switch (Id) {
    case 1: return AsRoutine(&R1);
    case 2: return AsRoutine(&R2);
    case 4: return AsRoutine(&R4);
    case 5: return AsRoutine(&R5);
    case 18: return AsRoutine(&R18);
    case 20: return AsRoutine(&R20);
    case 31: return AsRoutine(&R31);
    case 32: return AsRoutine(&R32);
    case 34: return AsRoutine(&R34);
    case 36: return AsRoutine(&R36);
    case 37: return AsRoutine(&R37);
    case 38: return AsRoutine(&R38);
    case 39: return AsRoutine(&R39);
    case 45: return AsRoutine(&R45);
    case 49: return AsRoutine(&R49);
    case 50: return AsRoutine(&R50);
    case 51: return AsRoutine(&R51);
    case 61: return AsRoutine(&R61);
    case 62: return AsRoutine(&R62);
    case 70: return AsRoutine(&R70);
    case 75: return AsRoutine(&R75);
    case 88: return AsRoutine(&R88);
    case 90: return AsRoutine(&R90);
    case 91: return AsRoutine(&R91);
    case 92: return AsRoutine(&R92);
    case 95: return AsRoutine(&R95);
    case 96: return AsRoutine(&R96);
    case 97: return AsRoutine(&R97);
    case 99: return AsRoutine(&R99);
    case 104: return AsRoutine(&R104);
    case 105: return AsRoutine(&R105);
    default: return AsRoutine(&Unlisted<Id>);
    }
}

template <size_t... I> constexpr auto MakeTrampolines(std::index_sequence<I...>) {
    // The table holds functions that return the trampolines, since the reinterpret_cast in
    // AsRoutine is not allowed in a constant expression. Element 0 stands for id 1, so element 4
    // yields R5.
    return std::array<SoRoutine (*)(), sizeof...(I)>{&TrampolineOf<static_cast<int>(I) + 1>...};
}

const auto kTrampolines = MakeTrampolines(std::make_index_sequence<DZ_ROUTINE_COUNT>{});

// Gives an instance every routine and the user words that name ctx.
void InstallRoutines(HostContext &ctx, VwSetSoRtnFn setSoRtn, VwSetUserFn setUser,
                     FilterProc *proc) {
    // Ids count from 1 and the table from 0. The extra pair of parentheses calls the table's
    // function to obtain the trampoline.
    for (int id = 1; id <= DZ_ROUTINE_COUNT; ++id) setSoRtn(id, kTrampolines[id - 1](), proc);
    uint32_t word1 = 0, word2 = 0;
    SplitPointer(&ctx, &word1, &word2);
    setUser(word1, word2, proc);
}

// ---- the calling order ------------------------------------------------------------------

std::string Cut(std::string_view line) {
    constexpr size_t kMax = 240;
    // Takes off one line end, so that the line can stand inside a message. A line of 300 bytes
    // then comes out as its first 240 and three dots.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (line.size() <= kMax) return std::string(line);
    return std::string(line.substr(0, kMax)) + "...";
}

// The first line where two recorded outputs differ, for the message.
std::string FirstDifference(const std::string &first, const std::string &again) {
    // Walks both texts line by line with one offset each; a text that has run out stays at its end
    // and counts as "(nothing)". For "A\nB\n" against "A\n" the first lines match, and the second
    // pass reports output call 2 with B against "(nothing)".
    size_t a = 0, b = 0;
    uint64_t line = 1;
    while (a < first.size() || b < again.size()) {
        const size_t ea = a < first.size() ? first.find('\n', a) : std::string::npos;
        const size_t eb = b < again.size() ? again.find('\n', b) : std::string::npos;
        std::string_view la = a < first.size()
                                  ? std::string_view(first).substr(a, ea == std::string::npos
                                                                          ? std::string::npos
                                                                          : ea - a)
                                  : std::string_view("(nothing)");
        std::string_view lb = b < again.size()
                                  ? std::string_view(again).substr(b, eb == std::string::npos
                                                                          ? std::string::npos
                                                                          : eb - b)
                                  : std::string_view("(nothing)");
        if (la != lb)
            return "output call " + std::to_string(line) + " of the section: first read " +
                   Cut(la) + ", read again " + Cut(lb);
        a = ea == std::string::npos ? first.size() : ea + 1;
        b = eb == std::string::npos ? again.size() : eb + 1;
        ++line;
    }
    return "no difference";
}

class Driver {
public:
    // The options are copied, while the library, the root and the sink are borrowed and must
    // outlive the driver. The root is not closed here and stays the caller's.
    Driver(const FilterLibrary &library, HostFile *root, const DriveOptions &options,
           OutputSink &sink)
        : library_(library), root_(root) {
        ctx_.sink = &sink;
        ctx_.options = options;
    }

    DriveResult Run();

private:
    // Reads the current section until a read ends it; false when a bound was exceeded.
    bool ReadSection(uint32_t section);
    void Close();

    const FilterLibrary &library_;
    HostFile *root_;
    FilterEntryPoints ep_{};
    FilterProc *proc_ = nullptr;
    // Its address goes to the filter as the user words, so a driver must not be moved or copied
    // once the routines are installed.
    HostContext ctx_;
    DriveResult result_;
};

// Repeats streamRead until a trampoline has set lastBreak through Deliver. The value the read
// returns goes to the sink but does not steer the loop.
bool Driver::ReadSection(uint32_t section) {
    uint32_t reads = 0;
    ctx_.lastBreak = 0;
    while (ctx_.lastBreak == 0) {
        // Tested before the read: with a limit of 3, three reads are made, and the fourth pass
        // fails if none of them ended the section.
        if (reads == ctx_.options.maxReadsPerSection) {
            ctx_.Fail("the filter did not end section " + std::to_string(section) + " in " +
                      std::to_string(ctx_.options.maxReadsPerSection) + " reads");
            return false;
        }
        ++reads;
        ctx_.inRead = true;
        const int32_t r = ep_.streamRead(root_, proc_);
        ctx_.inRead = false;
        if (ctx_.forward) ctx_.sink->Entry(EntryPoint::Read, r);
        // Checked before the loop condition, so a read that ended its section but also broke the
        // call limit still counts as a failure.
        if (ctx_.runaway) return false;
    }
    return true;
}

// Valid only after a successful open, and before freeProc. The sink is told 0 because no result is
// taken from streamClose.
void Driver::Close() {
    ep_.streamClose(root_, proc_);
    ctx_.sink->Entry(EntryPoint::Close, 0);
}

// Goes from the entry points to an open document, reads its sections, then optionally repeats them
// all from saved positions and revisits one, and closes. Failures before the open return at once;
// after it, exceeded limits and mismatches leave their loop but still reach the close and free at
// the end. Meant to run once per driver, since result_ and ctx_ are not reset.
DriveResult Driver::Run() {
    std::string error;
    if (!HostGetEntryPoints(library_, &ep_, &error)) {
        result_.status = DriveStatus::HostError;
        result_.error = error;
        return result_;
    }
    uint8_t sizeBytes[16] = {};
    // Asked without an instance, as none exists yet; the answer is needed to size the buffers for
    // getData.
    if (ep_.getInfo(sizeBytes, DZ_INFO_SAVE_BLOCK_SIZE, nullptr) != 1) {
        result_.status = DriveStatus::HostError;
        result_.error = "VwGetInfo did not answer item 1 (the size of the save block)";
        return result_;
    }
    // The size is the first two bytes of the answer in the machine's own byte order; on a
    // little-endian machine the bytes 20 01 give 0x0120, or 288. memcpy avoids any question of
    // alignment.
    uint16_t saveSize = 0;
    std::memcpy(&saveSize, sizeBytes, sizeof saveSize);

    proc_ = ep_.allocProc();
    if (proc_ == nullptr) {
        result_.status = DriveStatus::HostError;
        result_.error = "VwAllocProc returned no instance";
        return result_;
    }
    // Must stand before the routines can be called, the open included. It ends when Run returns,
    // after freeProc, so calls made while closing or freeing still find the context.
    ActiveScope scope(&ctx_);
    uint32_t localWord = 0;
    ep_.localUp(1, &localWord, proc_);
    InstallRoutines(ctx_, ep_.setSoRtn, ep_.setUser, proc_);

    // A negative option lets the host choose from the storage; 0 and above is taken as the type
    // itself.
    result_.fileType = ctx_.options.fileType >= 0 ? static_cast<uint16_t>(ctx_.options.fileType)
                                              : HostChooseFileType(root_);
    FilterInfoBlock info{};
    info.charSet = ctx_.options.hostCharSet;
    result_.openResult = ep_.streamOpen(root_, result_.fileType, nullptr, &info, proc_);
    // Copied after the open and before its result is tested, so the caller sees the block even
    // when the document is refused.
    result_.info = info;
    ctx_.sink->Entry(EntryPoint::Open, result_.openResult);
    if (result_.openResult != 0) {
        // Every other entry point assumes a successful open: the instance is only freed.
        ep_.freeProc(proc_);
        result_.status = DriveStatus::Refused;
        result_.polls = ctx_.polls;
        return result_;
    }

    std::vector<SavedSection> saved;
    std::vector<uint8_t> revisit; // the position kept for revisitSection
    bool bounded = true;
    for (;;) {
        // Tested before the next section starts: with a limit of 2, two sections are handled and
        // the attempt at a third stops the drive.
        if (result_.sections == ctx_.options.maxSections) {
            ctx_.Fail("the filter did not end the document in " +
                      std::to_string(ctx_.options.maxSections) + " sections");
            bounded = false;
            break;
        }
        // Raised first, so during the rest of the pass it is the number of the current section,
        // counted from 1.
        ++result_.sections;
        ctx_.callsThisSection = 0;
        const int32_t r = ep_.streamSection(root_, proc_);
        ctx_.sink->Entry(EntryPoint::Section, r);
        // streamSection can make output calls too, and these use the same limit, so it may be
        // broken before the first read.
        if (ctx_.runaway) {
            bounded = false;
            break;
        }
        // Overwrites the kept position in each section up to the wanted one. With revisitSection
        // at 3 and a document of two sections, the position of section 2 remains; at 0 nothing is
        // kept and the revisit is skipped.
        if (result_.sections <= ctx_.options.revisitSection) {
            // streamTell comes before getData so that the copied bytes describe the current
            // position; setData followed by streamSeek is the way back.
            ep_.streamTell(root_, proc_);
            revisit.assign(saveSize, 0);
            ep_.getData(revisit.data(), proc_);
            result_.saved = true;
        }
        if (ctx_.options.saveRestore) {
            saved.emplace_back();
            SavedSection &s = saved.back();
            ep_.streamTell(root_, proc_);
            s.save.assign(saveSize, 0);
            ep_.getData(s.save.data(), proc_);
            // Taken after streamSection and before the first read, since only the reads are
            // repeated later and their handles must start from the same number.
            s.firstHandle = ctx_.nextHandle;
            ctx_.record = &s.output;
        }
        const bool ended = ReadSection(result_.sections);
        // The pointer leads into an element of saved, which the next emplace_back may move, so it
        // must be cleared before another section begins.
        ctx_.record = nullptr;
        // With bounded false both repeat phases are skipped, because a filter that broke a limit
        // once would be driven again from the same positions.
        if (!ended) {
            bounded = false;
            break;
        }
        if (ctx_.lastBreak == DZ_BREAK_LAST_SECTION) break;
    }

    if (bounded && ctx_.options.saveRestore) {
        // Back to each saved position, last section first; the reads must say the same again.
        ctx_.forward = false;
        std::string again;
        // Tests i and then lowers it, so an unsigned index can run down to 0: for three sections i
        // takes 2, 1 and 0, which are sections 3, 2 and 1.
        for (size_t i = saved.size(); i-- > 0;) {
            SavedSection &s = saved[i];
            const uint32_t section = static_cast<uint32_t>(i + 1);
            ep_.setData(s.save.data(), proc_);
            const int16_t sought = ep_.streamSeek(root_, proc_);
            if (sought != 0) {
                ctx_.Fail("VwStreamSeek refused the saved position of section " +
                          std::to_string(section) + " (result " + std::to_string(sought) + ")");
                break;
            }
            again.clear();
            // Gives the repeated reads the same handle numbers as the first time. If the first
            // read began at 5 and the counter now stands at 9, the handles alone would otherwise
            // make equal output differ.
            ctx_.nextHandle = s.firstHandle;
            ctx_.callsThisSection = 0;
            ctx_.record = &again;
            const bool ended = ReadSection(section);
            ctx_.record = nullptr;
            if (!ended) break;
            // The first mismatch ends the comparison, but not the drive: the revisit below and the
            // close still follow.
            if (again != s.output) {
                ctx_.Fail("section " + std::to_string(section) +
                          " read again from its saved position differs: " +
                          FirstDifference(s.output, again));
                break;
            }
        }
        ctx_.forward = true;
    }

    if (bounded && result_.saved) {
        // Back to the kept position once, its output forwarded like any other read.
        std::vector<uint8_t> standing;
        if (ctx_.options.damageRevisit) {
            // Holds the save area as it is before setData; a refused seek is judged against it
            // further down.
            standing.assign(saveSize, 0);
            ep_.getData(standing.data(), proc_);
            // The callback changes the kept bytes in place, and setData then hands over the
            // changed copy.
            ctx_.options.damageRevisit(revisit.data(), revisit.size());
            result_.damaged = true;
        }
        ep_.setData(revisit.data(), proc_);
        result_.seekResult = ep_.streamSeek(root_, proc_);
        ctx_.callsThisSection = 0;
        // A damaged position may be accepted, and is then read like a sound one. If it is refused,
        // the answer has to be DZ_ERR_SEEK and getData has to return the same bytes as before
        // setData.
        if (result_.damaged && result_.seekResult != 0) {
            std::vector<uint8_t> after(saveSize, 0);
            ep_.getData(after.data(), proc_);
            if (result_.seekResult != DZ_ERR_SEEK)
                ctx_.Fail("VwStreamSeek answered a damaged saved position with " +
                          std::to_string(result_.seekResult));
            else if (after != standing) {
                // The search needs no end test: both vectors have saveSize bytes and are known to
                // differ, so it stops at the first unequal byte, counted from 0.
                size_t at = 0;
                while (after[at] == standing[at]) ++at;
                ctx_.Fail("VwStreamSeek refused a damaged saved position but changed the save "
                          "area (first at byte " + std::to_string(at) + ")");
            }
        }
        if (result_.seekResult == 0) {
            // The smaller of the two numbers, matching the position that was kept: section 2 when
            // 3 was asked for but the document has two. It serves for the message of ReadSection.
            const uint32_t section = result_.sections < ctx_.options.revisitSection
                                         ? result_.sections
                                         : ctx_.options.revisitSection;
            result_.revisited = ReadSection(section);
        }
    }

    Close();
    ep_.freeProc(proc_);
    result_.polls = ctx_.polls;
    // Any recorded host-side error decides the status, even when the document was read to its end.
    if (!ctx_.error.empty()) {
        result_.status = DriveStatus::HostError;
        result_.error = ctx_.error;
    }
    return result_;
}

} // namespace

DriveResult HostDriveDocument(const FilterLibrary &library, HostFile *root,
                              const DriveOptions &options, OutputSink &sink) {
    // Catches what the driver's own work throws, such as a failed allocation for the saved
    // sections. Unwinding also ends its ActiveScope, so the thread's earlier context is active
    // again.
    try {
        Driver driver(library, root, options, sink);
        return driver.Run();
    } catch (...) {
        DriveResult result;
        result.status = DriveStatus::HostError;
        result.error = "the host ran out of memory";
        return result;
    }
}

// Makes the context active for the whole life of the session, so it must be used on the thread
// that created it. No code here resets callsThisSection for a session, so maxCallsPerSection
// covers its calls as a whole.
HostSession::HostSession(OutputSink &sink, const DriveOptions &options)
    : ctx_(std::make_unique<Context>()) {
    ctx_->sink = &sink;
    ctx_->options = options;
    previous_ = tActive;
    tActive = ctx_.get();
}

HostSession::~HostSession() {
    // Restores the earlier context only if this one is still active; a context made active since
    // then is left in place.
    if (tActive == ctx_.get()) tActive = previous_;
}

// The context lives on the heap, so the address given out here stays the same for as long as the
// session exists.
void HostSession::Install(VwSetSoRtnFn setSoRtn, VwSetUserFn setUser, FilterProc *proc) {
    InstallRoutines(*ctx_, setSoRtn, setUser, proc);
}

uint32_t HostSession::NextHandle() const { return ctx_->nextHandle; }
// Lets a caller that repeats reads restart the numbering, as Driver::Run does before it compares
// outputs.
void HostSession::SetNextHandle(uint32_t handle) { ctx_->nextHandle = handle; }
uint64_t HostSession::Polls() const { return ctx_->polls; }
// Empty as long as nothing went wrong; the reference is good only while the session lives.
const std::string &HostSession::Error() const { return ctx_->error; }
