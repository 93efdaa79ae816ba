/*
 * Remembers which kinds of battle fault were already logged, so that Claim lets each through once
 * until Reset clears the flags.
 */
#include "game/battle/battle_faults.h"

#include "lumo/utils/StateRecords.h"

#include <array>

namespace BattleFaults {
namespace {

// Game-state thread only, as the whole battle.
struct BattleFaultsState {
    // One flag per kind, indexed by the enum value; kCount must stay last for the array to cover
    // them.
    std::array<bool, static_cast<size_t>(BattleFault::kCount)> faultsLogged{};
    bool operator==(const BattleFaultsState&) const = default;
};
BattleFaultsState sBattleFaults;
[[maybe_unused]] const bool kBattleFaultsRegistered = Lumo::StateRecords::Register("battle data faults", sBattleFaults);

} // namespace

bool Claim(BattleFault kind) {
    bool& logged = sBattleFaults.faultsLogged[static_cast<size_t>(kind)];
    const bool first = !logged;
    logged = true;
    return first;
}

void Reset() {
    sBattleFaults = {};
}

} // namespace BattleFaults
