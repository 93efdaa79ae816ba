#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Port::Pacing {

// The totals of one note series (retrace, drawn, shown).
struct Totals {
    size_t count = 0;
    uint64_t offGrid = 0;
    uint64_t breaks = 0;
    uint64_t hist[5] = {};
};
Totals TotalsForTesting(int kind);

// One statistics line: percentiles, maximum, off-grid and rhythm-break shares and the refresh histogram.
// Empty when there is no interval.
std::string StatsLine(const char* scope, const char* series, std::vector<float> ms, uint64_t offGrid, uint64_t breaks,
                      const uint64_t (&hist)[5]);

} // namespace Port::Pacing
