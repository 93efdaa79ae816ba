#include "game/battle/ai/com_ai.h"

#include "lumo/utils/StateRecords.h"
#include "port/harness/xcheck_hooks.h"
#include "port/os/port_os.h"

// Game-state thread only, as the whole battle; the lifted battle data fills the tables and the step.
u8 ComAiTables[COM_AI_TABLES_SIZE] = {};
f64 sComSwitchThresholdStep = 0.0;

BattleAiState gBattleAi;
[[maybe_unused]] const bool kBattleAiRegistered = Lumo::StateRecords::Register("computer player", gBattleAi);

namespace {

constexpr u32 kComLcgMultiplier = 1103515245u;
constexpr u32 kComLcgIncrement = 12345u;
constexpr u32 kComShiftFeedback = 0x8810u;
constexpr int kComRandomStream = 1;

// Game-state thread only; tests set it between battles. A seam, not state, so it stays out of the record; the
// reset puts the console count back.
BattleAi::CountSource sComCountSource = nullptr;

void ComRandomStep() {
    gBattleAi.comLcgState = gBattleAi.comLcgState * kComLcgMultiplier + kComLcgIncrement;
    const u32 feedback = (gBattleAi.comShiftState & 1u) != 0 ? kComShiftFeedback : 0u;
    gBattleAi.comShiftState = (gBattleAi.comShiftState >> 1) ^ feedback;
}

} // namespace

extern "C" {

s32 BattleAi_RandomPercent(void) {
    ComRandomStep();
    return static_cast<s32>((gBattleAi.comLcgState ^ gBattleAi.comShiftState) % 100u);
}

__attribute__((noinline)) void BattleAi_StirRandom(void) {
    u32 count = sComCountSource != nullptr ? sComCountSource() : port_osGetCount();
    int forced = 0;
    // The harness names the draw by the routine that asked for it.
    if (Port_XcheckRandom(kComRandomStream, 0, &forced, __builtin_return_address(0)) != 0) {
        count = static_cast<u32>(forced);
    }
    const u32 steps = ((count & 0xFFFFu) >> 4) & 31u;
    for (u32 i = 0; i < steps; i++) {
        ComRandomStep();
    }
}

} // extern "C"

namespace BattleAi {

void SetCountSourceForTesting(CountSource source) {
    sComCountSource = source;
}

void Reset() {
    gBattleAi = {};
    sComCountSource = nullptr;
}

} // namespace BattleAi
