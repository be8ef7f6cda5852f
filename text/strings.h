// STRING and BYTESTRING: counted 16-bit and 8-bit text that owns its buffer or borrows one.
#pragma once

#include <cstdint>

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
