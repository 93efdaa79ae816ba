#pragma once

// A party record with a species and its first moves, and where a call first comes in the recorded calls.

#include "game/records/battle_crin.h"

#include <algorithm>
#include <string>
#include <vector>

namespace RewardTesting {

inline BattleCrin Crin(u8 species, const std::vector<u8>& moves) {
    BattleCrin c{};
    c.species.id = species;
    for (size_t i = 0; i < moves.size(); i++) {
        c.moves[i] = moves[i];
        c.mp[i] = 10;
    }
    return c;
}

// The index of `call`'s first coming at or after `from`; the calls' size when it never comes.
inline size_t FirstAt(const std::vector<std::string>& calls, const std::string& call, size_t from = 0) {
    return static_cast<size_t>(std::find(calls.begin() + static_cast<long>(from), calls.end(), call) - calls.begin());
}

} // namespace RewardTesting
