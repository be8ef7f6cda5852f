// A storage in memory behind the host file interface: the root storage handle opens streams
// (mode 11) and sub-storages (mode 12) by 8-bit name (the exact name first, then without
// regard to ASCII case, as compound files and the reference host compare names); stream
// handles read, seek and tell.
// Every routine call is counted, per handle and in total, so that tests can check what the
// filter asked of its host and that it closed every handle it opened exactly once.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "dozud_iz97.h"
#include "tests/support/compound.h"

namespace dzfx {

class MemoryStorage {
public:
    struct Calls {
        int close = 0, read = 0, unused = 0, seek = 0, tell = 0, query = 0, open = 0;
    };
    // One call of the open routine.
    struct OpenCall {
        int32_t mode = 0;
        std::string name;
        bool ok = false;
    };
    // One handle given out (the root storage first).
    struct HandleInfo {
        std::string name; // "" for the root
        bool stream = false;
        int closes = 0;
        Calls calls;
    };

    explicit MemoryStorage(Storage root);
    explicit MemoryStorage(const StreamSet &streams); // a flat set of streams at the root
    ~MemoryStorage();
    MemoryStorage(const MemoryStorage &) = delete;
    MemoryStorage &operator=(const MemoryStorage &) = delete;

    // The root storage, as a host hands it to VwStreamOpen.
    HostFile *Root();

    // What the query routine answers (non-zero: "the handle is the stream").
    int32_t queryAnswer = 0;

    const Calls &calls() const { return total_; }
    const std::vector<OpenCall> &opens() const { return opens_; }
    std::vector<HandleInfo> Handles() const;
    std::vector<std::string> OpenedNames() const; // names of the successful opens, in order
    int OpenHandles() const;                      // opened and not yet closed (the root aside)
    bool EveryHandleClosedOnce() const;           // of the handles opened (the root aside)
    int RootCloses() const;
    int UsesAfterClose() const { return usesAfterClose_; }
    std::string Report() const; // the handles and their counts, for failure messages

private:
    struct Handle;
    static Handle *Lookup(HostFile *file);
    static int32_t Close(HostFile *self);
    static int32_t Read(HostFile *self, void *buffer, uint32_t count, uint32_t *got);
    static int32_t Unused(HostFile *self);
    static int32_t Seek(HostFile *self, int32_t origin, int32_t offset);
    static int32_t Tell(HostFile *self, uint32_t *position);
    static int32_t Query(HostFile *self, int32_t code, int32_t value);
    static int32_t Open(HostFile **result, int32_t mode, HostOpenRequest *request, int32_t one);
    Handle &NewHandle(const std::string &name, const Storage *storage, const Bytes *stream);
    void Touch(Handle &h);

    Storage root_;
    std::deque<Handle> handles_; // stable addresses; handles are never freed before the storage
    Calls total_;
    std::vector<OpenCall> opens_;
    int usesAfterClose_ = 0;
};

// The streams of a presentation from one fuzz input: chunks of a 32-bit little-endian length
// and that many bytes (cut to what remains), given in order to "PowerPoint Document",
// "Current User", "Pictures", the summary and the document summary streams. A length of
// 0xFFFFFFFF leaves that stream out; an input that ends early leaves the later ones out.
StreamSet SplitFuzzInput(const uint8_t *data, size_t size);
// The input that SplitFuzzInput turns back into `streams` (for seed inputs).
Bytes JoinFuzzInput(const StreamSet &streams);

} // namespace dzfx
