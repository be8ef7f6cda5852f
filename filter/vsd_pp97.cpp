// Pp97Id, Pp97Init and _lib_version: the constant data the host reads from the library.
#include "filter/vsd_pp97.h"



namespace {

// The row starts zeroed and at most 40 characters are copied, so a shorter name is followed by
// zeros. FILTERUTIL_Initialize depends on that terminator when it measures the name with strlen.
constexpr Pp97IdRow MakeRow(uint16_t id, const char *name) {
    Pp97IdRow row{};
    row.fileType = id;
    row.seven = 7;
    for (int i = 0; name[i] != 0 && i < 40; ++i) row.name[i] = name[i];
    return row;
}

// The count comes from the destination. A literal shorter than its field would be read past its
// end, which stops the build in a constant expression; a longer one is cut without a terminator.
template <size_t N> constexpr void CopyName(char16_t (&to)[N], const char16_t *from) {
    for (size_t i = 0; i < N; ++i) to[i] = from[i];
}

constexpr Pp97InitBlock MakeInit() {
    Pp97InitBlock b{};
    CopyName(b.dualStorage, u"PP97_DUALSTORAGE");
    CopyName(b.dualPictures, u"PP97_DUALSTORAGE\\Pictures");
    CopyName(b.dualDocument, u"PP97_DUALSTORAGE\\PowerPoint Document");
    CopyName(b.dualCurrentUser, u"PP97_DUALSTORAGE\\Current User");
    CopyName(b.dualSummary, u"PP97_DUALSTORAGE\\\x05SummaryInformation");
    // The literal is split because D is a hexadecimal digit and would be taken into the \x05
    // escape. S is not one, so the name above needs no split.
    CopyName(b.dualDocSummary, u"PP97_DUALSTORAGE\\\x05" u"DocumentSummaryInformation");
    CopyName(b.pictures, u"Pictures");
    CopyName(b.document, u"PowerPoint Document");
    CopyName(b.currentUser, u"Current User");
    CopyName(b.summary, u"\x05SummaryInformation");
    CopyName(b.docSummary, u"\x05" u"DocumentSummaryInformation");
    CopyName(b.normal, u"Normal");

    constexpr int16_t bar[15] = {450, 429, 404, 391, 367, 342, 303, 281,
                                 240, 193, 129, 45,  -71, -330, -694};
    for (int i = 0; i < 15; ++i) {
        // Stored high byte first on any platform, negatives in two's complement: 450 gives 01 C2
        // and -71 gives FF B9.
        auto w = static_cast<uint16_t>(bar[i]);
        b.barAngleTable[2 * i] = static_cast<uint8_t>(w >> 8);
        b.barAngleTable[2 * i + 1] = static_cast<uint8_t>(w & 0xFF);
    }

    // Cosines of 0 to 90 degrees times 10000, indexed by whole degree: entry 60 is 5000.
    constexpr int16_t cosines[91] = {
        10000, 9998, 9993, 9986, 9975, 9961, 9945, 9925, 9902, 9876, 9848, 9816, 9781,
        9743,  9702, 9659, 9612, 9563, 9510, 9455, 9396, 9335, 9271, 9205, 9135, 9063,
        8987,  8910, 8829, 8746, 8660, 8571, 8480, 8386, 8290, 8191, 8090, 7986, 7880,
        7771,  7660, 7547, 7431, 7313, 7193, 7071, 6946, 6819, 6691, 6560, 6427, 6293,
        6156,  6018, 5877, 5735, 5591, 5446, 5299, 5150, 5000, 4848, 4694, 4539, 4383,
        4226,  4067, 3907, 3746, 3583, 3420, 3255, 3090, 2923, 2756, 2588, 2419, 2249,
        2079,  1908, 1736, 1564, 1391, 1218, 1045, 871,  697,  523,  348,  174,  0};
    for (int i = 0; i < 91; ++i) b.cosineTable[i] = cosines[i];

    // Square roots of i/20 times 10000: entry 5 is the root of 0.25, 5000.
    constexpr uint32_t roots[21] = {0,    2236, 3162, 3873, 4472, 5000, 5477,
                                    5916, 6324, 6708, 7071, 7416, 7746, 8062,
                                    8367, 8660, 8944, 9220, 9487, 9747, 10000};
    for (int i = 0; i < 21; ++i) b.squareRootTable[i] = roots[i];
    return b;
}

} // namespace

extern "C" {

// Row order matters: row 0 supplies the name for every file type, and VwGetInfo lists the ids in
// this order. It has its own count of 3, to be changed along with the table.
const Pp97IdRow Pp97Id[3] = {
    MakeRow(DZ_FILETYPE_DUAL_PP95_97, "Dual PowerPoint 95/97"),
    MakeRow(DZ_FILETYPE_PP97_98, "PowerPoint 97/98"),
    MakeRow(DZ_FILETYPE_PP2000, "PowerPoint 2000"),
};

constinit const Pp97InitBlock Pp97Init = MakeInit();

const int32_t _lib_version = 1;

} // extern "C"
