// The menu command to help topic table.
#include "help_contexts.h"

#include <array>

namespace trmvue32 {

namespace {

// Maps a menu command's number to its help topic by searching a constant table of inclusive
// ranges, most of them a single command. HelpContextForCommand returns the context of the first
// range that holds the command, or 0 if none does.
struct HelpRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint32_t context;
};

// The order is free, since the search is linear, but ranges must not overlap or the earlier one
// wins. Entries of the array without an initializer are all zeros; they match only command 0 and
// give 0, the same as no match.
constexpr std::array<HelpRange, 51> kCommandHelp{{
    {110, 110, 640}, {111, 111, 641},     {112, 112, 642}, {113, 113, 643},   {114, 114, 644},
    {115, 115, 645}, {120, 120, 646},     {160, 160, 647}, {121, 121, 648},   {122, 122, 649},
    {123, 123, 650}, {124, 124, 651},     {125, 125, 652}, {176, 176, 653},   {177, 177, 654},
    {181, 181, 655}, {182, 182, 656},     {161, 161, 657}, {145, 145, 658},   {146, 146, 659},
    {144, 144, 660}, {141, 141, 661},     {140, 140, 662}, {147, 153, 58400}, {600, 600, 610},
    {601, 601, 611}, {620, 620, 612},     {633, 633, 613}, {603, 603, 614},   {697, 697, 615},
    {619, 619, 616}, {696, 696, 616},     {605, 605, 617}, {606, 606, 618},   {610, 610, 619},
    {611, 611, 620}, {612, 612, 621},     {616, 616, 622}, {613, 613, 623},   {614, 614, 624},
    {617, 617, 625}, {621, 621, 626},     {923, 923, 636}, {924, 924, 637},   {921, 921, 638},
    {922, 922, 639}, {1001, 1019, 58373},
}};

} // namespace

std::uint32_t HelpContextForCommand(std::uint16_t command) {
    for (const auto& range : kCommandHelp) {
        // Both ends count: 147 and 153 alike give 58400, while 154 falls through to 0.
        if (command >= range.first && command <= range.last) return range.context;
    }
    return 0;
}

} // namespace trmvue32
