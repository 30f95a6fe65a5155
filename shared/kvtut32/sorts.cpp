// Index sorts driven by the caller's compare and swap callbacks: a quicksort with the middle item
// as pivot and a shell sort that halves its gap. Both sort positions first..last inclusive.
#include "kvtut32.h"

namespace {

struct SortCallbacks {
    LPVOID context;
    KVTSORTCOMPAREPROC compare;
    KVTSORTSWAPPROC swap;

    bool before(int i, int j) const { return compare(context, i, j) < 0; }
    void exchange(int i, int j) const { swap(context, i, j); }
};

// Partitions around the middle item, then sorts the smaller side first by recursion and the
// larger one in the loop, so that the depth stays logarithmic on any input.
void quick_sort(const SortCallbacks& sort, int lo, int hi) {
    while (lo < hi) {
        sort.exchange(lo, lo + (hi - lo) / 2);
        int last = lo;
        for (int i = lo + 1; i <= hi; ++i)
            if (sort.before(i, lo)) sort.exchange(++last, i);
        sort.exchange(lo, last);
        if (last - lo < hi - last) {
            quick_sort(sort, lo, last - 1);
            lo = last + 1;
        } else {
            quick_sort(sort, last + 1, hi);
            hi = last - 1;
        }
    }
}

void shell_sort(const SortCallbacks& sort, int first, int last) {
    int gap = last - first + 1;
    while (gap > 1) {
        gap /= 2;
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (int i = first; i <= last - gap; ++i) {
                if (sort.before(i + gap, i)) {
                    sort.exchange(i, i + gap);
                    swapped = true;
                }
            }
        }
    }
}

bool usable(KVTSORTCOMPAREPROC compare, KVTSORTSWAPPROC swap) {
    return compare && swap;
}

} // namespace

extern "C" void WINAPI Qsort1KVT(LPVOID lpContext, WORD wCount, KVTSORTCOMPAREPROC lpfnCompare,
                                 KVTSORTSWAPPROC lpfnSwap) {
    if (usable(lpfnCompare, lpfnSwap))
        quick_sort({lpContext, lpfnCompare, lpfnSwap}, 0, int(wCount) - 1);
}

extern "C" void WINAPI Qsort2KVT(LPVOID lpContext, WORD wFirst, WORD wLast,
                                 KVTSORTCOMPAREPROC lpfnCompare, KVTSORTSWAPPROC lpfnSwap) {
    if (usable(lpfnCompare, lpfnSwap))
        quick_sort({lpContext, lpfnCompare, lpfnSwap}, int(wFirst), int(wLast));
}

extern "C" void WINAPI ShellSort1KVT(LPVOID lpContext, WORD wCount, KVTSORTCOMPAREPROC lpfnCompare,
                                     KVTSORTSWAPPROC lpfnSwap) {
    if (usable(lpfnCompare, lpfnSwap))
        shell_sort({lpContext, lpfnCompare, lpfnSwap}, 0, int(wCount) - 1);
}

extern "C" void WINAPI ShellSort2KVT(LPVOID lpContext, WORD wFirst, WORD wLast,
                                     KVTSORTCOMPAREPROC lpfnCompare, KVTSORTSWAPPROC lpfnSwap) {
    if (usable(lpfnCompare, lpfnSwap))
        shell_sort({lpContext, lpfnCompare, lpfnSwap}, int(wFirst), int(wLast));
}
