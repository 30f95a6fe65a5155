// Lines per second of the UNIX listing parser over a 100,000-line listing of the shape Debian's
// server sends (a time or a year, names with and without blanks, a total line).
#include "listing/listing_line.h"

#include "volsw32.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> make_listing(int lines) {
    std::vector<std::string> listing;
    listing.reserve(lines);
    listing.emplace_back("total 400000");
    char line[160];
    for (int i = 1; i < lines; ++i) {
        if (i % 3 == 0)
            std::snprintf(line, sizeof line,
                          "drwxr-xr-x    2 1000     1000         4096 Dec 18  2019 dir %06d", i);
        else
            std::snprintf(line, sizeof line,
                          "-rw-r--r--    1 1000     1000     %8d Dec 18 18:%02d file_%06d.dat",
                          i * 7, i % 60, i);
        listing.emplace_back(line);
    }
    return listing;
}

void UnixListingParse(benchmark::State& state) {
    const auto listing = make_listing(100000);
    for (auto _ : state) {
        ftpdrv::ListingContext context;
        context.filter = FSL_DIRS | FSL_FILES;
        int entries = 0;
        for (std::size_t i = 0; i < listing.size(); ++i) {
            context.line_count = static_cast<unsigned>(i + 1);
            const auto parsed = ftpdrv::parse_listing_line(FSOS_UNIX, listing[i], context);
            entries += parsed.is_entry();
            benchmark::DoNotOptimize(parsed.name.data());
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(listing.size()));
    state.counters["lines/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * listing.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(UnixListingParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
