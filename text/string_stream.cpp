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

} // namespace

STRING STRING_AssignFromByteStream(uint32_t count, FilterProc *proc) {
    STRING s{};
    uint32_t left = BytesLeftInDocument(proc);
    if (count > left) count = left;
    if (count == 0) return s;
    auto *buffer = static_cast<uint16_t *>(std::malloc((static_cast<size_t>(count) + 1) * 2));
    if (buffer == nullptr) return s;
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < count; ++i) buffer[i] = IOGetByte(reader);
    buffer[count] = 0;
    s.text = buffer;
    s.owned = buffer;
    s.length = count;
    return s;
}

STRING STRING_AssignFromWordStream(uint32_t count, FilterProc *proc) {
    STRING s{};
    uint32_t left = BytesLeftInDocument(proc);
    if (count > left) count = left;
    if (count == 0) return s;
    const uint32_t length = count / 2;
    auto *buffer = static_cast<uint16_t *>(std::malloc((static_cast<size_t>(length) + 1) * 2));
    if (buffer == nullptr) return s;
    BufferedReader *reader = IODocumentReader(proc);
    for (uint32_t i = 0; i < length; ++i) buffer[i] = IOGetWord(reader);
    buffer[length] = 0;
    s.text = buffer;
    s.owned = buffer;
    s.length = length;
    return s;
}
