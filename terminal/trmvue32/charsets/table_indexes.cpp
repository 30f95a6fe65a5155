// The index tables of the two character-table files.
#include "table_indexes.h"

#include <array>
#include <utility>

namespace trmvue32 {

namespace {

constexpr std::array<std::pair<int, int>, 5> kCodePages = {{
    {850, 1},
    {860, 2},
    {863, 3},
    {865, 4},
    {999, 5},
}};

constexpr std::array<int, 17> kPcToHostBySet = {0,  1,  4,  5, 8, 3, 6, 2, 7,
                                                11, 11, 10, 8, 4, 9, 0, 12};

constexpr std::array<int, 15> kHostToPcBySet = {0, 3, 6, 7, 10, 5, 8, 4, 9, 13, 13, 12, 10, 6, 11};

} // namespace

int CodePageIndex(int code_page) {
    for (const auto& [page, index] : kCodePages)
        if (page == code_page) return index;
    return 0;
}

int PcToHostSetIndex(int national_set) {
    if (national_set < 0 || national_set >= int(kPcToHostBySet.size())) return 0;
    return kPcToHostBySet[std::size_t(national_set)];
}

int HostToPcSetIndex(int national_set) {
    if (national_set < 1 || national_set >= int(kHostToPcBySet.size())) return 0;
    return kHostToPcBySet[std::size_t(national_set)];
}

} // namespace trmvue32
