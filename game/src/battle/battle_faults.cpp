#include "game/battle/battle_faults.h"

#include <array>

namespace BattleFaults {
namespace {

// Game-state thread only, as the whole battle.
std::array<bool, static_cast<size_t>(BattleFault::kCount)> sFaultsLogged{};

} // namespace

bool Claim(BattleFault kind) {
    bool& logged = sFaultsLogged[static_cast<size_t>(kind)];
    const bool first = !logged;
    logged = true;
    return first;
}

void Reset() {
    sFaultsLogged.fill(false);
}

} // namespace BattleFaults
