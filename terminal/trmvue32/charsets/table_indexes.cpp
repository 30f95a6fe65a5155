// The index tables of the two character-table files.
#include "table_indexes.h"

#include <array>
#include <utility>

namespace trmvue32 {

namespace {

// Looks up code pages by search and national sets by subscript; both answer 0 for an unknown
// number, and 0 is a valid index too.
constexpr std::array<std::pair<int, int>, 5> kCodePages = {{
    {850, 1},
    {860, 2},
    {863, 3},
    {865, 4},
    {999, 5},
}};

constexpr std::array<int, 17> kPcToHostBySet = {0,  1,  4,  5, 8, 3, 6, 2, 7,
                                                11, 11, 10, 8, 4, 9, 0, 12};

} // namespace

int CodePageIndex(int code_page) {
    for (const auto& [page, index] : kCodePages)
        if (page == code_page) return index;
    return 0;
}

int PcToHostSetIndex(int national_set) {
    // Checked before the cast, since -1 as std::size_t would be a huge subscript.
    if (national_set < 0 || national_set >= int(kPcToHostBySet.size())) return 0;
    return kPcToHostBySet[std::size_t(national_set)];
}

} // namespace trmvue32
