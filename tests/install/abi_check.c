/* Built against the installed header alone (pkg-config --cflags dozud_iz97) and run on the
 * installed filter: loads it with dlopen as an engine does, takes the entry points from
 * VwGetRtns and asks VwGetInfo, through the table, for what the header says the library holds.
 * A header, a table layout or a calling convention that does not fit the library shows here.
 *   abi_check FILTER_PATH
 * Prints one line per mismatch and exits 1; exits 0 when everything fits. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

#include <dozud_iz97.h>

static int failures = 0;

static void expect(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "abi_check: %s\n", what);
        ++failures;
    }
}

static unsigned read16(const unsigned char *p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: abi_check FILTER_PATH\n");
        return 2;
    }
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        fprintf(stderr, "abi_check: cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    void *getRtns = dlsym(handle, "VwGetRtns");
    void *getInfo = dlsym(handle, "VwGetInfo");
    expect(getRtns != NULL, "the filter exports no VwGetRtns");
    expect(getInfo != NULL, "the filter exports no VwGetInfo");
    if (getRtns == NULL || getInfo == NULL) return 1;

    VwRoutine table[DZ_ENTRY_TABLE_SLOTS];
    memset(table, 0, sizeof table);
    VwGetRtnsFn getRtnsFn;
    memcpy(&getRtnsFn, &getRtns, sizeof getRtnsFn);
    getRtnsFn(table, 29);

    /* The table must hold the exported routine in the slot the header names. */
    struct {
        int slot;
        const char *name;
    } slots[] = {
        {DZ_SLOT_STREAM_OPEN, "VwStreamOpen"},   {DZ_SLOT_STREAM_SECTION, "VwStreamSection"},
        {DZ_SLOT_STREAM_READ, "VwStreamRead"},   {DZ_SLOT_STREAM_TELL, "VwStreamTell"},
        {DZ_SLOT_STREAM_SEEK, "VwStreamSeek"},   {DZ_SLOT_GET_INFO, "VwGetInfo"},
        {DZ_SLOT_GET_DATA, "VwGetData"},         {DZ_SLOT_SET_DATA, "VwSetData"},
        {DZ_SLOT_LOCAL_UP, "VwLocalUp"},         {DZ_SLOT_LOCAL_DOWN, "VwLocalDown"},
        {DZ_SLOT_ALLOC_PROC, "VwAllocProc"},     {DZ_SLOT_FREE_PROC, "VwFreeProc"},
        {DZ_SLOT_SET_USER, "VwSetUser"},         {DZ_SLOT_SET_SO_RTN, "VwSetSoRtn"},
        {DZ_SLOT_STREAM_CLOSE, "VwStreamClose"},
    };
    for (size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i) {
        void *exported = dlsym(handle, slots[i].name);
        void *inTable;
        memcpy(&inTable, &table[slots[i].slot], sizeof inTable);
        if (exported == NULL || inTable != exported) {
            fprintf(stderr, "abi_check: slot %d does not hold %s\n", slots[i].slot,
                    slots[i].name);
            ++failures;
        }
    }

    VwGetInfoFn info;
    memcpy(&info, &table[DZ_SLOT_GET_INFO], sizeof info);
    if (info == NULL) return 1;
    unsigned char out[64];

    memset(out, 0xAA, sizeof out);
    expect(info(out, DZ_INFO_INIT_SIZE, NULL) == 1 && read16(out) == DZ_INIT_BLOCK_SIZE,
           "VwGetInfo(DZ_INFO_INIT_SIZE) is not DZ_INIT_BLOCK_SIZE");

    memset(out, 0xAA, sizeof out);
    expect(info(out, DZ_INFO_FILE_TYPE_COUNT, NULL) == 1 && read16(out) == 3,
           "VwGetInfo(DZ_INFO_FILE_TYPE_COUNT) is not 3");

    memset(out, 0xAA, sizeof out);
    expect(info(out, DZ_INFO_FILE_TYPES, NULL) == 1 &&
               read16(out) == DZ_FILETYPE_DUAL_PP95_97 && read16(out + 2) == DZ_FILETYPE_PP97_98 &&
               read16(out + 4) == DZ_FILETYPE_PP2000,
           "VwGetInfo(DZ_INFO_FILE_TYPES) does not list the header's file types");

    uint32_t word = 0;
    expect(info(&word, DZ_INFO_12, NULL) == 1 && word == 0x12345678u,
           "VwGetInfo(DZ_INFO_12) is not the 32-bit 0x12345678");
    expect(info(out, 0, NULL) == 0, "VwGetInfo answers an item that does not exist");

    /* The exported data, read through the header's declarations of its rows. */
    const Pp97IdRow *ids = (const Pp97IdRow *)dlsym(handle, "Pp97Id");
    expect(sizeof(Pp97IdRow) == 44, "Pp97IdRow is not 44 bytes");
    expect(ids != NULL && ids[1].fileType == DZ_FILETYPE_PP97_98 && ids[1].seven == 7 &&
               strcmp(ids[1].name, "PowerPoint 97/98") == 0,
           "Pp97Id[1] is not the PowerPoint 97/98 row");
    const Connector5Entry *arcs = (const Connector5Entry *)dlsym(handle, "Connector5");
    expect(sizeof(Connector5Entry) == 12, "Connector5Entry is not 12 bytes");
    expect(arcs != NULL && arcs[1].startAngle == 900 && arcs[1].endAngle == 1800 &&
               arcs[1].recordCode == 788 && arcs[1].horizontal == 2 && arcs[1].vertical == 2,
           "Connector5[1] does not read as {900, 1800, 788, 2, 2}");

    dlclose(handle);
    if (failures == 0) printf("abi_check: the header fits the installed filter\n");
    return failures == 0 ? 0 : 1;
}
