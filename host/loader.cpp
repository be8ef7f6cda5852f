// Loading the filter library and taking its entry points from the table of VwGetRtns.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/host.h"

#ifndef DZ_FILTER_NAME
#define DZ_FILTER_NAME "dozud_iz97.so"
#endif
// The host utility library the filter links against, installed beside it.
constexpr const char *kUtilityLibrary = "libkv_ut.so";

// Where an installation puts the filter, relative to the directory of ppt97 (bin/ beside
// lib/dozud_iz97/). The build passes the value computed from its install directories.
#ifndef DZ_INSTALLED_FILTER_DIR
#define DZ_INSTALLED_FILTER_DIR "../lib/dozud_iz97"
#endif

std::string HostDefaultFilterPath() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return DZ_FILTER_NAME;
    path[n] = 0;
    std::string dir(path);
    size_t slash = dir.rfind('/');
    dir.resize(slash == std::string::npos ? 0 : slash + 1);
    // The build tree keeps the filter beside the executable; an installation keeps it in its
    // own directory under lib/. The first that exists wins; when neither does, the message
    // of the failed load names the build-tree location.
    const std::string beside = dir + DZ_FILTER_NAME;
    const std::string installed = dir + DZ_INSTALLED_FILTER_DIR "/" DZ_FILTER_NAME;
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0)
        return installed;
    return beside;
}

bool HostLoadFilter(const std::string &path, FilterLibrary *library, std::string *error) {
    *library = FilterLibrary{};
    // A path without a slash would be searched for in the library path; the host means a file.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // The filter needs the host's utility library and finds it in its own directory, after
    // trying each of the loader's search directories there. Loaded first by its path, it is
    // found at once. Not when a library path is set: that path comes first and may hold another.
    void *utility = nullptr;
    const char *libraryPath = std::getenv("LD_LIBRARY_PATH");
    if (libraryPath == nullptr || *libraryPath == 0) {
        const std::string beside = file.substr(0, file.rfind('/') + 1) + kUtilityLibrary;
        if (access(beside.c_str(), F_OK) == 0)
            utility = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    void *handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char *reason = dlerror();
        *error = reason != nullptr ? reason : "dlopen failed";
        if (utility != nullptr) dlclose(utility);
        return false;
    }
    dlerror();
    void *getRtns = dlsym(handle, "VwGetRtns");
    if (getRtns == nullptr) {
        *error = path + ": the library has no VwGetRtns";
        dlclose(handle);
        if (utility != nullptr) dlclose(utility);
        return false;
    }
    library->handle = handle;
    library->utility = utility;
    library->getRtns = reinterpret_cast<VwGetRtnsFn>(getRtns);
    library->soDummy = reinterpret_cast<SoRoutine>(dlsym(handle, "SODummy"));
    return true;
}

void HostUnloadFilter(FilterLibrary *library) {
    if (library->handle != nullptr) dlclose(library->handle);
    if (library->utility != nullptr) dlclose(library->utility);
    *library = FilterLibrary{};
}

bool HostGetEntryPoints(const FilterLibrary &library, FilterEntryPoints *entry,
                        std::string *error) {
    std::memset(entry, 0, sizeof *entry);
    if (library.getRtns == nullptr) {
        *error = "no filter loaded";
        return false;
    }
    VwRoutine table[DZ_ENTRY_TABLE_SLOTS] = {};
    library.getRtns(table, kHostVersion);

    struct Slot {
        int index;
        const char *name;
    };
    static constexpr Slot kNeeded[] = {
        {DZ_SLOT_STREAM_OPEN, "VwStreamOpen"},   {DZ_SLOT_STREAM_SECTION, "VwStreamSection"},
        {DZ_SLOT_STREAM_READ, "VwStreamRead"},   {DZ_SLOT_STREAM_TELL, "VwStreamTell"},
        {DZ_SLOT_STREAM_SEEK, "VwStreamSeek"},   {DZ_SLOT_GET_INFO, "VwGetInfo"},
        {DZ_SLOT_GET_DATA, "VwGetData"},         {DZ_SLOT_SET_DATA, "VwSetData"},
        {DZ_SLOT_LOCAL_UP, "VwLocalUp"},         {DZ_SLOT_LOCAL_DOWN, "VwLocalDown"},
        {DZ_SLOT_ALLOC_PROC, "VwAllocProc"},     {DZ_SLOT_FREE_PROC, "VwFreeProc"},
        {DZ_SLOT_SET_USER, "VwSetUser"},         {DZ_SLOT_SET_SO_RTN, "VwSetSoRtn"},
        {DZ_SLOT_STREAM_CLOSE, "VwStreamClose"},
    };
    for (const Slot &slot : kNeeded) {
        if (table[slot.index] == nullptr) {
            *error = std::string("the entry-point table has no ") + slot.name + " (slot " +
                     std::to_string(slot.index) + ")";
            return false;
        }
    }
    entry->streamOpen = reinterpret_cast<VwStreamOpenFn>(table[DZ_SLOT_STREAM_OPEN]);
    entry->streamSection = reinterpret_cast<VwStreamSectionFn>(table[DZ_SLOT_STREAM_SECTION]);
    entry->streamRead = reinterpret_cast<VwStreamReadFn>(table[DZ_SLOT_STREAM_READ]);
    entry->streamTell = reinterpret_cast<VwStreamTellFn>(table[DZ_SLOT_STREAM_TELL]);
    entry->streamSeek = reinterpret_cast<VwStreamSeekFn>(table[DZ_SLOT_STREAM_SEEK]);
    entry->getInfo = reinterpret_cast<VwGetInfoFn>(table[DZ_SLOT_GET_INFO]);
    entry->getData = reinterpret_cast<VwGetDataFn>(table[DZ_SLOT_GET_DATA]);
    entry->setData = reinterpret_cast<VwSetDataFn>(table[DZ_SLOT_SET_DATA]);
    entry->localUp = reinterpret_cast<VwLocalUpFn>(table[DZ_SLOT_LOCAL_UP]);
    entry->localDown = reinterpret_cast<VwLocalDownFn>(table[DZ_SLOT_LOCAL_DOWN]);
    entry->allocProc = reinterpret_cast<VwAllocProcFn>(table[DZ_SLOT_ALLOC_PROC]);
    entry->freeProc = reinterpret_cast<VwFreeProcFn>(table[DZ_SLOT_FREE_PROC]);
    entry->setUser = reinterpret_cast<VwSetUserFn>(table[DZ_SLOT_SET_USER]);
    entry->setSoRtn = reinterpret_cast<VwSetSoRtnFn>(table[DZ_SLOT_SET_SO_RTN]);
    entry->streamClose = reinterpret_cast<VwStreamCloseFn>(table[DZ_SLOT_STREAM_CLOSE]);
    return true;
}
