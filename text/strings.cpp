// STRING and BYTESTRING: counted text that owns its buffer or borrows one.
#include <cstdlib>
#include <cstring>

#include "text/strings.h"

// Builds and releases counted text in two widths. Assigning borrows the caller's zero-terminated
// units and leaves owned null, so the source must outlive the record. Copying allocates a block
// that both text and owned point at, and destroying frees through owned.
STRING STRING_Assign(const uint16_t *text) {
    STRING s{};
    s.text = const_cast<uint16_t *>(text);
    if (text != nullptr)
        while (text[s.length] != 0) ++s.length;
    return s;
}

STRING STRING_Copy(const STRING &source) {
    STRING s{};
    if (source.length == 0 || source.text == nullptr) return s;
    auto *buffer = static_cast<uint16_t *>(std::malloc((static_cast<size_t>(source.length) + 1) * 2));
    // A failed allocation gives the same empty record as an empty source, so callers cannot tell
    // them apart.
    if (buffer == nullptr) return s;
    std::memcpy(buffer, source.text, static_cast<size_t>(source.length) * 2);
    buffer[source.length] = 0;
    s.text = buffer;
    s.owned = buffer;
    s.length = source.length;
    return s;
}

BYTESTRING STRING_CopyToByteString(const STRING &source) {
    BYTESTRING s{};
    if (source.length == 0 || source.text == nullptr) return s;
    auto *buffer = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(source.length) + 1));
    if (buffer == nullptr) return s;
    // Each unit keeps only its low byte: 0x0141 becomes 0x41.
    for (uint32_t i = 0; i < source.length; ++i) buffer[i] = static_cast<uint8_t>(source.text[i]);
    buffer[source.length] = 0;
    s.text = buffer;
    s.owned = buffer;
    s.length = source.length;
    return s;
}

void STRING_Destroy(STRING &string) {
    if (string.owned != nullptr) std::free(string.owned); // most shapes own no strings
    // Resetting the record makes a second destroy harmless; borrowed text is dropped, not freed.
    string = STRING{};
}

void BYTESTRING_Destroy(BYTESTRING &string) {
    std::free(string.owned);
    string = BYTESTRING{};
}
