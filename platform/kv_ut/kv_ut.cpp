// Our stand-in for the host utility library libkv_ut.so: the English prompt texts that a
// presentation program shows in empty placeholders, by string number.
#include "kv_ut.h"

namespace {

struct Prompt {
    uint32_t number;
    const char *text;
};

constexpr Prompt kPrompts[] = {
    {82737, "Click to add title"},
    {82738, "Click to add subtitle"},
    {82739, "Double click to add clip art"},
    {82740, "Double click to add object"},
    {82741, "Double click to add chart"},
    {82742, "Double click to add table"},
    {82743, "Double click to add org chart"},
    {82744, "Double click to add media clip"},
    {82745, "Click to add text"},
};

} // namespace

extern "C" int32_t UTGetWordString(uint32_t number, uint16_t *buffer, uint32_t capacity,
                                   uint32_t /*flags*/) {
    if (buffer == nullptr || capacity == 0) return 0;
    buffer[0] = 0;
    for (const Prompt &prompt : kPrompts) {
        if (prompt.number != number) continue;
        uint32_t n = 0;
        while (prompt.text[n] != 0 && n + 1 < capacity) {
            buffer[n] = static_cast<unsigned char>(prompt.text[n]);
            ++n;
        }
        buffer[n] = 0;
        return static_cast<int32_t>(n);
    }
    return 0;
}
