#pragma once

#include <cstdio>

// Limits a diagnostic to its first few occurrences in the process.
namespace Rastra {

struct OccurrenceLimit {
    unsigned limit;
    unsigned seen = 0;

    bool Take() {
        if (seen >= limit) {
            return false;
        }
        ++seen;
        return true;
    }
};

} // namespace Rastra
