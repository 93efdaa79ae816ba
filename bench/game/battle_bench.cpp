// Speed of the battle rules on the synthetic battle data of the tests: one side's whole action with a damaging move
// that meets the type chart, draws the random factor and leaves two messages (goal: under 5 µs), and the message
// formatter with two nicknames (goal: under 1 µs, beside BM_FontPrintfGameText of the same run).

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/action.h"
#include "game/composition/game_modules.h"

#include "fakes/BattleRules.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace BattleTesting;

// Water against Fire: the chart doubles it, the same-type bonus applies, no critical hit, the hit test passes.
constexpr u8 kNoCriticalRoll = 255;
constexpr u8 kRandomFactorRoll = 230;
constexpr u8 kHitRoll = 0;

void BM_BattleResolveDamagingAction(benchmark::State& state) {
    Game::Reset();
    {
        RuleWorld world;
        world.BringIn(0, {.species = kSpeciesWater, .moves = {kMoveWaterGun, 0, 0, 0}, .nickname = "SQUIRTLEISH"});
        world.BringIn(1, {.species = kSpeciesFire, .nickname = "CHARMERISH"});
        BattleCrinRuntime& attacker = world.Rt(0);
        BattleCrinRuntime& defender = world.Rt(1);
        BattleCrin& defenderInRoster = world.Roster(1).vorplinPicked[0];
        for (auto _ : state) {
            // The same action each time: full HP and MP again, the slots empty, the rolls scripted.
            defender.hp = defenderInRoster.hp = 100;
            defender.pendingHp = 0xFFFF;
            attacker.mp[0] = world.Roster(0).vorplinPicked[0].mp[0] = 10;
            world.Choose(0, 0);
            world.Scene().actingSide = 0;
            world.ClearSlots();
            RuleWorld::Random({kNoCriticalRoll, kRandomFactorRoll, kHitRoll});
            Battle_ResolveCrinAction();
            benchmark::DoNotOptimize(defender.hp);
        }
        if (defender.hp >= 100 || world.SlotIds().size() != 2) {
            state.SkipWithError("the action did not hit with its two messages");
        }
    }
    Game::Reset();
}
BENCHMARK(BM_BattleResolveDamagingAction);

void BM_BattleMessageFormatTwoNames(benchmark::State& state) {
    Game::Reset();
    {
        BattleWorld world;
        u8 first[BATTLE_NAME_BYTES + 2]{};
        u8 second[BATTLE_NAME_BYTES + 2]{};
        std::memcpy(first, "SQUIRTLEISH", 11);
        std::memcpy(second, "CHARMERISH", 10);
        for (auto _ : state) {
            BattleMessage_Format(2, 40, "%s knocked %s down!", first, second);
            benchmark::DoNotOptimize(world.Messages().slots[2][1]);
        }
        if (world.SlotText(2) != "SQUIRTLEISH knocked CHARMERISH down!") {
            state.SkipWithError("the message was not formatted");
        }
    }
    Game::Reset();
}
BENCHMARK(BM_BattleMessageFormatTwoNames);

} // namespace
