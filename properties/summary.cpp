// The summary and document summary property streams: the stream header and set table, normal
// sets through a field map, the user-defined set with its dictionary, and the code page.
//
// Every count and offset here comes from the file. The set table, each property list and the
// dictionary must fit in the stream's real length, and a value is read only at an offset that
// leaves room for its type inside the stream.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "filter/filter.h"
#include "filter/filter_proc.h"
#include "properties/properties.h"
#include "storage/storage.h"

namespace {

constexpr uint32_t kStreamHeaderWord = 0x0000FFFEu; // byte-order mark and version 0
constexpr uint32_t kSetCountOffset = 24;
constexpr uint32_t kSetTableOffset = 28;
constexpr uint32_t kSetTableEntrySize = 20; // 16-byte format identifier, 32-bit offset
constexpr uint32_t kSetHeaderSize = 8;      // size, property count
constexpr uint32_t kPropertyEntrySize = 8;  // identifier, offset
constexpr uint32_t kDictionaryEntryHeader = 8; // identifier, name length

constexpr uint32_t kIdDictionary = 0;
constexpr uint32_t kIdCodePage = 1;

using FormatId = uint8_t[16];

constexpr FormatId kFmtidSummary = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                    0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr FormatId kFmtidDocSummary = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                       0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr FormatId kFmtidUserDefined = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                        0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// Property identifier -> host field number; 0 is not reported.
constexpr uint8_t kSummaryMap[10] = {0, 0, 6, 5, 4, 2, 1, 0, 3, 48};
constexpr uint8_t kDocSummaryMap[16] = {0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 61};

const uint32_t kZero = 0; // the payload of the property tags

struct SetEntry {
    uint8_t formatId[16];
    uint32_t offset;
};

struct PropertyEntry {
    uint32_t id;
    uint32_t valueOffset; // from the stream start
    uint32_t namePosition; // user-defined sets: the stream offset of the name length, or 0
};

uint32_t StreamLength(const BufferedReader *reader) { return reader->streamLength; }

// True when `bytes` bytes from `offset` lie inside the stream.
bool Fits(uint64_t offset, uint64_t bytes, uint32_t length) { return offset + bytes <= length; }

// A property's value offset, counted from the set start; it may lie anywhere, or nowhere.
uint64_t ValueOffset(uint32_t setStart, uint32_t offset) {
    return static_cast<uint64_t>(setStart) + offset;
}

// A value is read only where its 32-bit type lies inside the stream.
bool ValueInStream(uint32_t valueOffset, uint32_t length) { return Fits(valueOffset, 4, length); }

uint32_t TagValue(uint32_t type, uint32_t field) {
    if (type == 30 || type == 31) return field;
    return type * 65536u + field;
}

// Reads a set's property list at the reader's position. Null when the allocation fails.
PropertyEntry *ReadPropertyList(BufferedReader *reader, uint32_t setStart, uint32_t count) {
    auto *list = static_cast<PropertyEntry *>(std::malloc(sizeof(PropertyEntry) * (count ? count : 1)));
    if (list == nullptr) return nullptr;
    for (uint32_t j = 0; j < count; ++j) {
        list[j].id = sumgetdword(reader);
        const uint64_t offset = ValueOffset(setStart, sumgetdword(reader));
        // An offset beyond 32 bits can only lie outside the stream.
        list[j].valueOffset = offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(offset);
        list[j].namePosition = 0;
    }
    return list;
}

// Reads the stream header and the set table. Returns the table (null for an empty one) and
// sets *count, or sets *refused when the stream is not read.
SetEntry *ReadSetTable(BufferedReader *reader, uint32_t *count, bool *refused) {
    *count = 0;
    *refused = true;
    VwCharSeek(reader, 0, DZ_SEEK_SET);
    if (sumgetdword(reader) != kStreamHeaderWord) return nullptr;

    // A reader whose length was never measured is measured now.
    if (reader->streamLength == kUnknownStreamLength) {
        uint32_t measured = 0;
        if (VwCharSeek(reader, 0, DZ_SEEK_END) == 0) measured = VwCharTell(reader);
        reader->streamLength = measured;
    }
    const uint32_t length = StreamLength(reader);

    VwCharSeek(reader, kSetCountOffset, DZ_SEEK_SET);
    const uint32_t sets = sumgetdword(reader);
    // A set table that could not fit in the stream runs past its end: nothing is read.
    if (!Fits(kSetTableOffset, static_cast<uint64_t>(sets) * kSetTableEntrySize, length))
        return nullptr;
    SetEntry *table = nullptr;
    if (sets != 0) {
        table = static_cast<SetEntry *>(std::malloc(sizeof(SetEntry) * sets));
        if (table == nullptr) return nullptr;
        for (uint32_t i = 0; i < sets; ++i) {
            for (uint8_t &b : table[i].formatId) b = IOGetByte(reader);
            table[i].offset = sumgetdword(reader);
        }
    }
    *count = sets;
    *refused = false;
    return table;
}

bool SameFormat(const SetEntry &set, const FormatId &id) {
    return std::memcmp(set.formatId, id, sizeof id) == 0;
}

// Records each dictionary entry's name position on the first property in list order with the
// entry's identifier. The list is searched through an index sorted by identifier, so that a
// long list and a long dictionary cost no more than their lengths.
void ReadDictionary(BufferedReader *reader, uint32_t dictionaryOffset, PropertyEntry *list,
                    uint32_t count) {
    const uint32_t length = StreamLength(reader);
    auto *order = static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * (count ? count : 1)));
    if (order == nullptr) return;
    for (uint32_t j = 0; j < count; ++j) order[j] = j;
    // By identifier, then by list position: the first of equal identifiers is the earliest.
    std::sort(order, order + count, [list](uint32_t a, uint32_t b) {
        return list[a].id != list[b].id ? list[a].id < list[b].id : a < b;
    });

    VwCharSeek(reader, dictionaryOffset, DZ_SEEK_SET);
    uint32_t entries = sumgetdword(reader);
    uint64_t position = static_cast<uint64_t>(dictionaryOffset) + 4;
    // Each entry takes at least its identifier and name length: the walk ends with the stream.
    while (entries-- > 0 && Fits(position, kDictionaryEntryHeader, length)) {
        const uint32_t id = sumgetdword(reader);
        const uint32_t namePosition = static_cast<uint32_t>(position + 4);
        const uint32_t nameLength = sumgetdword(reader);
        const uint32_t *found = std::lower_bound(
            order, order + count, id, [list](uint32_t j, uint32_t key) { return list[j].id < key; });
        if (found != order + count && list[*found].id == id) list[*found].namePosition = namePosition;
        position += kDictionaryEntryHeader + static_cast<uint64_t>(nameLength);
        if (position > length) break;
        VwCharSeek(reader, static_cast<uint32_t>(position), DZ_SEEK_SET);
    }
    std::free(order);
}

void ReportCodePage(BufferedReader *reader, uint32_t valueOffset, uint32_t *charSet,
                    FilterProc *proc) {
    VwCharSeek(reader, valueOffset, DZ_SEEK_SET);
    sumgetdword(reader); // the type
    *charSet = SUMCodePageToCharSet(sumgetword(reader));
    SoPropertyCharSet(*charSet, 0, 0, proc);
}

} // namespace

uint32_t SUMCodePageToCharSet(uint16_t codePage) {
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950: return (0x1000u + codePage) << 16;
    case 65001: return DZ_CHARSET_UNICODE;
    default: break;
    }
    if (codePage >= 10000 && codePage <= 10011) return ((0x8000u + (codePage - 10000u)) << 16) + 0x0100;
    return ((0x1000u + codePage) << 16) + 0x0100;
}

void SUMHandleNormalPropertySet(BufferedReader *reader, uint32_t *charSet, const uint8_t *fieldMap,
                                uint32_t mapSize, FilterProc *proc) {
    const uint32_t length = StreamLength(reader);
    const uint32_t setStart = VwCharTell(reader);
    if (!Fits(setStart, kSetHeaderSize, length)) return;
    const uint32_t size = sumgetdword(reader);
    const uint32_t count = sumgetdword(reader);
    if (static_cast<int64_t>(setStart) + size - 4 > static_cast<int64_t>(length)) return;
    // A property list that could not fit in the stream runs past its end as well.
    if (!Fits(static_cast<uint64_t>(setStart) + kSetHeaderSize,
              static_cast<uint64_t>(count) * kPropertyEntrySize, length))
        return;

    PropertyEntry *list = ReadPropertyList(reader, setStart, count);
    if (list == nullptr) return;
    for (uint32_t j = 0; j < count; ++j) {
        const PropertyEntry &p = list[j];
        if (p.id >= mapSize) continue;
        if (!ValueInStream(p.valueOffset, length)) continue;
        if (p.id == kIdCodePage) {
            ReportCodePage(reader, p.valueOffset, charSet, proc);
            continue;
        }
        const uint32_t field = fieldMap[p.id];
        if (field == 0) continue;
        VwCharSeek(reader, p.valueOffset, DZ_SEEK_SET);
        const uint32_t type = sumgetdword(reader);
        const uint32_t tag = TagValue(type, field);
        SoTagOpen(DZ_TAG_PROPERTY, static_cast<int32_t>(tag), &kZero, proc);
        SUMHandlePropertyValue(reader, type, charSet, proc);
        SoTagClose(DZ_TAG_PROPERTY, static_cast<int32_t>(tag), proc);
    }
    std::free(list);
}

int32_t SUMHandleUserDefinedPropertySet(BufferedReader *reader, uint32_t setOffset,
                                        uint32_t *charSet, FilterProc *proc) {
    const uint32_t length = StreamLength(reader);
    if (!Fits(setOffset, kSetHeaderSize, length)) return 1;
    VwCharSeek(reader, setOffset, DZ_SEEK_SET);
    const uint32_t size = sumgetdword(reader);
    const uint32_t count = sumgetdword(reader);
    if (static_cast<uint64_t>(size) + setOffset > length) return 1;
    if (!Fits(static_cast<uint64_t>(setOffset) + kSetHeaderSize,
              static_cast<uint64_t>(count) * kPropertyEntrySize, length))
        return 1;

    PropertyEntry *list = ReadPropertyList(reader, setOffset, count);
    if (list == nullptr) return 0;

    // The dictionary is the value of identifier 0; without one, no property has a name and
    // nothing of the set is reported.
    const PropertyEntry *dictionary = nullptr;
    for (uint32_t j = 0; j < count && dictionary == nullptr; ++j)
        if (list[j].id == kIdDictionary) dictionary = &list[j];
    if (dictionary == nullptr || !ValueInStream(dictionary->valueOffset, length)) {
        std::free(list);
        return 0;
    }
    ReadDictionary(reader, dictionary->valueOffset, list, count);

    for (uint32_t j = 0; j < count; ++j) {
        const PropertyEntry &p = list[j];
        if (p.id == kIdDictionary || p.namePosition == 0) continue;
        if (!ValueInStream(p.valueOffset, length)) continue;
        VwCharSeek(reader, p.valueOffset, DZ_SEEK_SET);
        const uint32_t type = sumgetdword(reader);
        const uint32_t afterType = VwCharTell(reader);
        const uint32_t tag = TagValue(type, kUserDefinedFirstField + j);

        SoTagOpen(DZ_TAG_PROPERTY, static_cast<int32_t>(tag), &kZero, proc);
        SoTextCharSet(*charSet, proc);
        SoTagOpen(DZ_TAG_PROPERTY_NAME, static_cast<int32_t>(tag), &kZero, proc);
        VwCharSeek(reader, p.namePosition, DZ_SEEK_SET);
        const uint32_t nameLength = sumgetdword(reader);
        if (nameLength != 0) SUMOutputLPSTR(reader, nameLength, *charSet, proc);
        SoTagClose(DZ_TAG_PROPERTY_NAME, -1, proc);
        VwCharSeek(reader, afterType, DZ_SEEK_SET);
        SUMHandlePropertyValue(reader, type, charSet, proc);
        SoTagClose(DZ_TAG_PROPERTY, static_cast<int32_t>(tag), proc);
    }
    std::free(list);
    return 0;
}

int32_t SUMHandleSummaryInformation(BufferedReader *reader, uint32_t *charSet, FilterProc *proc) {
    uint32_t sets = 0;
    bool refused = false;
    SetEntry *table = ReadSetTable(reader, &sets, &refused);
    if (refused) return 1;
    for (uint32_t i = 0; i < sets; ++i) {
        if (!SameFormat(table[i], kFmtidSummary)) continue;
        VwCharSeek(reader, table[i].offset, DZ_SEEK_SET);
        SUMHandleNormalPropertySet(reader, charSet, kSummaryMap, sizeof kSummaryMap, proc);
    }
    std::free(table);
    return 0;
}

int32_t SUMHandleDocumentSummaryInformation(BufferedReader *reader, uint32_t *charSet,
                                            FilterProc *proc) {
    uint32_t sets = 0;
    bool refused = false;
    SetEntry *table = ReadSetTable(reader, &sets, &refused);
    if (refused) return 1;
    for (uint32_t i = 0; i < sets; ++i) {
        if (SameFormat(table[i], kFmtidDocSummary)) {
            VwCharSeek(reader, table[i].offset, DZ_SEEK_SET);
            SUMHandleNormalPropertySet(reader, charSet, kDocSummaryMap, sizeof kDocSummaryMap,
                                       proc);
        } else if (SameFormat(table[i], kFmtidUserDefined)) {
            if (SUMHandleUserDefinedPropertySet(reader, table[i].offset, charSet, proc) != 0) break;
        }
    }
    std::free(table);
    return 0;
}

void PARSEUTIL_GetDocumentProperties(FilterProc *proc) {
    FilterState &st = proc->state;
    BufferedReader *summary = st.storage.streams[kStreamSummary].reader;
    if (summary != nullptr) SUMHandleSummaryInformation(summary, &st.text.documentCharSet, proc);
    BufferedReader *docSummary = st.storage.streams[kStreamDocSummary].reader;
    if (docSummary != nullptr)
        SUMHandleDocumentSummaryInformation(docSummary, &st.text.documentCharSet, proc);
}
