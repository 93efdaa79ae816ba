#include "game/battle/rules/battle_random.h"

#include "game/battle/battle_faults.h"
#include "game/battle/battle_records.h"
#include "lumo/utils/StateRecords.h"
#include "port/harness/xcheck_hooks.h"
#include "port/os/port_os.h"

// Game-state thread only, as the whole battle; the lifted battle data fills both.
f64 sBattleRandomDivisor = 0.0;
f64 sBattleRandomMultiplier = 0.0;

namespace {

// The count advances 5577 times for each step the rules take from it.
constexpr u32 kCountPerStep = 5577;
constexpr int kBattleRandomStream = 0;

struct BattleRandomState {
    // Game-state thread only; tests set it between battles.
    BattleRandom::CountSource battleCountSource = nullptr;
    bool operator==(const BattleRandomState&) const = default;
};
BattleRandomState sBattleRandom;
[[maybe_unused]] const bool kBattleRandomRegistered =
    Lumo::StateRecords::Register("battle random source", sBattleRandom);

u32 BattleCount() {
    return sBattleRandom.battleCountSource != nullptr ? sBattleRandom.battleCountSource() : port_osGetCount();
}

} // namespace

extern "C" {

__attribute__((noinline)) u8 Battle_Random(void) {
    u32 count = BattleCount();
    int forced = 0;
    // The harness names the draw by the routine that asked for it.
    if (Port_XcheckRandom(kBattleRandomStream, 0, &forced, __builtin_return_address(0)) != 0) {
        count = static_cast<u32>(forced);
    }
    const u32 step = (count / kCountPerStep) % 65536u;
    f64 divisor = sBattleRandomDivisor;
    if (divisor == 0.0) {
        Battle_ReportFault(BattleFault::ZeroDivisor, "battle: the random divisor of the battle data is 0; 1 is used");
        divisor = 1.0;
    }
    const f64 scaled = static_cast<f64>(step) / divisor * sBattleRandomMultiplier;
    // Past the range of an integer the conversion would be undefined; the byte keeps the low bits either way.
    const s64 x = scaled > -9.0e18 && scaled < 9.0e18 ? static_cast<s64>(scaled) : 0;
    gBattleRecords.battleRuleState.randomAccumulator =
        static_cast<u8>(gBattleRecords.battleRuleState.randomAccumulator + static_cast<u64>(x));
    return gBattleRecords.battleRuleState.randomAccumulator;
}

} // extern "C"

namespace BattleRandom {

void SetCountSourceForTesting(CountSource source) {
    sBattleRandom.battleCountSource = source;
}

void Reset() {
    sBattleRandom = {};
}

} // namespace BattleRandom
