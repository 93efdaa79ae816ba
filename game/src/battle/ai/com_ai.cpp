#include "game/battle/ai/com_ai.h"

#include "port/harness/xcheck_hooks.h"
#include "port/os/port_os.h"

#include <cstring>

// Game-state thread only, as the whole battle; the lifted battle data fills the tables and the step.
u8 ComAiTables[COM_AI_TABLES_SIZE] = {};
f64 sComSwitchThresholdStep = 0.0;

ComSide sComSides[2] = {};
ComSide* sComSelfSide = nullptr;
ComSide* sComFoeSide = nullptr;
ComBattler* sComSelfBattler = nullptr;
ComBattler* sComFoeBattler = nullptr;
BattleCrinRuntime* sComSelfRuntime = nullptr;
BattleCrinRuntime* sComFoeRuntime = nullptr;
s32 sComLastAction = COM_NO_ACTION;
u32 sComLcgState = 0;
u32 sComShiftState = 0;
u8 sComPickOrder[8] = {};
s32 sComPickCount = 0;
ComBattler sComSwapBattlers[COM_SIDE_BATTLERS] = {};

namespace {

constexpr u32 kComLcgMultiplier = 1103515245u;
constexpr u32 kComLcgIncrement = 12345u;
constexpr u32 kComShiftFeedback = 0x8810u;
constexpr int kComRandomStream = 1;

// Game-state thread only; tests set it between battles.
BattleAi::CountSource sComCountSource = nullptr;

void ComRandomStep() {
    sComLcgState = sComLcgState * kComLcgMultiplier + kComLcgIncrement;
    const u32 feedback = (sComShiftState & 1u) != 0 ? kComShiftFeedback : 0u;
    sComShiftState = (sComShiftState >> 1) ^ feedback;
}

} // namespace

extern "C" {

s32 BattleAi_RandomPercent(void) {
    ComRandomStep();
    return static_cast<s32>((sComLcgState ^ sComShiftState) % 100u);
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
    std::memset(static_cast<void*>(sComSides), 0, sizeof sComSides);
    std::memset(static_cast<void*>(sComSwapBattlers), 0, sizeof sComSwapBattlers);
    sComSelfSide = sComFoeSide = nullptr;
    sComSelfBattler = sComFoeBattler = nullptr;
    sComSelfRuntime = sComFoeRuntime = nullptr;
    sComLastAction = COM_NO_ACTION;
    sComLcgState = sComShiftState = 0;
    std::memset(sComPickOrder, 0, sizeof sComPickOrder);
    sComPickCount = 0;
    sComCountSource = nullptr;
}

} // namespace BattleAi
