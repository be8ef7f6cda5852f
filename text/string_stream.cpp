// The two readers that take text from the presentation stream into a STRING.
#include <cstdlib>

#include "filter/filter_proc.h"
#include "text/text.h"

namespace {

// The bytes the document stream still holds from its current position: a record length is
// file data, and no text can be longer than what is left to read.
uint32_t BytesLeftInDocument(FilterProc *proc) {
    const BufferedReader *reader = IODocumentReader(proc);
    if (reader == nullptr) return 0;
    uint32_t position = VwCharTell(reader);
    return position < reader->streamLength ? reader->streamLength - position : 0;
}

// count bytes of the document stream, no more than it still holds, read as characters of
// unitBytes bytes each (1 or 2) into a new zero-terminated STRING.
STRING ReadText(uint32_t count, uint32_t unitBytes, FilterProc *proc) {
    STRING s{};
    const uint32_t left = BytesLeftInDocument(proc);
    if (count > left) count = left;
    if (count == 0) return s;
    const uint32_t length = count / unitBytes;
    auto *buffer = static_cast<uint16_t *>(std::malloc((static_cast<size_t>(length) + 1) * 2));
    if (buffer == nullptr) return s;
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < length; ++i) buffer[i] = unitBytes == 1 ? IOGetByte(reader) : IOGetWord(reader);
    buffer[length] = 0;
    s.text = buffer;
    s.owned = buffer;
    s.length = length;
    return s;
}

} // namespace

STRING STRING_AssignFromByteStream(uint32_t count, FilterProc *proc) { return ReadText(count, 1, proc); }

STRING STRING_AssignFromWordStream(uint32_t count, FilterProc *proc) { return ReadText(count, 2, proc); }
