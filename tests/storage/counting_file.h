// A stream held in memory behind the HostFile routines, counting the host calls it receives.
#pragma once

#include <cstring>
#include <vector>

#include "dozud_iz97.h"
#include "storage/storage.h"

// A stream in memory behind the HostFile routines, counting host calls.
struct CountingFile {
    HostFile file;
    std::vector<uint8_t> data;
    uint32_t position = 0;
    int seeks = 0;
    int reads = 0;
    int tells = 0;

    explicit CountingFile(size_t size = 0) : file{}, data(size) {
        file.read = [](HostFile *h, void *buffer, uint32_t count, uint32_t *got) -> int32_t {
            auto *self = reinterpret_cast<CountingFile *>(h);
            ++self->reads;
            uint32_t left = self->position < self->data.size()
                                ? static_cast<uint32_t>(self->data.size()) - self->position
                                : 0;
            uint32_t n = count < left ? count : left;
            std::memcpy(buffer, self->data.data() + self->position, n);
            self->position += n;
            *got = n;
            return 0;
        };
        file.seek = [](HostFile *h, int32_t origin, int32_t offset) -> int32_t {
            auto *self = reinterpret_cast<CountingFile *>(h);
            ++self->seeks;
            int64_t base = origin == DZ_SEEK_END ? static_cast<int64_t>(self->data.size()) : 0;
            int64_t to = base + offset;
            if (to < 0) return -1;
            self->position = static_cast<uint32_t>(to);
            return 0;
        };
        file.tell = [](HostFile *h, uint32_t *pos) -> int32_t {
            auto *self = reinterpret_cast<CountingFile *>(h);
            ++self->tells;
            *pos = self->position;
            return 0;
        };
    }
};


// A reader over a CountingFile whose stream length is known, as the filter opens streams.
inline BufferedReader *OpenCountingReader(CountingFile &host) {
    BufferedReader *reader = VwBlockToChar(&host.file);
    if (reader != nullptr) reader->streamLength = static_cast<uint32_t>(host.data.size());
    return reader;
}
