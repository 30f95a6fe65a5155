// The ruler patterns and text lines of the Tabs Setup dialog.
#include "tab_ruler.h"

#include <algorithm>

namespace trmvue32 {

// Builds the 132-byte rulers and the text lines as plain values, with no state kept between calls.
// Column n of the ruler is index n - 1, so interval 8 marks indexes 7, 15 and so on up to 127. The
// default marks text is made from the interval pattern, and InitialMarks turns that text back into
// bytes for an all-NUL profile.
TabRuler IntervalRuler(int interval) {
    TabRuler ruler = EmptyRuler();
    if (interval < 1) return ruler;
    for (int i = 0; i < kRulerColumns; ++i)
        if ((i + 1) % interval == 0) ruler[std::size_t(i)] = 'T';
    return ruler;
}

TabRuler EmptyRuler() {
    TabRuler ruler;
    ruler.fill(' ');
    return ruler;
}

std::string RulerTensLine() {
    std::string line(kRulerColumns, ' ');
    for (int n = 10; n <= 130; n += 10) {
        const std::string digits = std::to_string(n);
        // The last digit lands on index n - 1: for 130, the three digits replace indexes 127 to
        // 129.
        line.replace(std::size_t(n) - digits.size(), digits.size(), digits);
    }
    return line;
}

std::string RulerDigitLine() {
    std::string line;
    while (line.size() < kRulerColumns) line += "1234567890";
    // Fourteen repeats make 140 characters, cut here to 132.
    line.resize(kRulerColumns);
    return line;
}

std::string RulerDefaultMarks() {
    const TabRuler ruler = IntervalRuler(8);
    return std::string(ruler.begin(), ruler.end());
}

TabRuler InitialMarks(const TabRuler& profile_ruler) {
    if (std::all_of(profile_ruler.begin(), profile_ruler.end(), [](char c) { return c == '\0'; })) {
        const std::string marks = RulerDefaultMarks();
        TabRuler ruler;
        std::copy(marks.begin(), marks.end(), ruler.begin());
        return ruler;
    }
    if (profile_ruler[0] == 'T' && profile_ruler[128] == 'T') return IntervalRuler(8);
    return profile_ruler;
}

bool ToggleStop(TabRuler& marks, int index) {
    if (index < 0 || index >= kRulerColumns) return false;
    char& mark = marks[std::size_t(index)];
    mark = mark == 'T' ? ' ' : 'T';
    return true;
}

} // namespace trmvue32
