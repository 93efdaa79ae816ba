#pragma once

// Comparison of a roster creature, so that a module's state record holding creatures can default its own `==`.
// The creature is a C layout without a comparison; it has no padding, so it compares as bytes.

#include "game/records/battle_crin.h"

#include <cstring>

static_assert(sizeof(BattleCrin) == 80 && sizeof(BattleCrinSpecies) == 2,
              "a field added must keep the creature free of padding");

inline bool operator==(const BattleCrin& a, const BattleCrin& b) {
    return std::memcmp(&a, &b, sizeof(BattleCrin)) == 0;
}
