// Speed of the participants' model transforms: one battle frame of both participants' transforms, each side
// running a transform that touches all of its afterimages or sways its model (goal: under 5 µs a frame, beside
// BM_ModelAnimThreeComponentsOfFiftyParts of the same run).

#include "game/battle/models/model_transforms.h"
#include "game/composition/game_modules.h"

#include "fakes/BattleData.h"
#include "fakes/TrigTables.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BattleTesting;

constexpr s16 kBenchModel = 25;

// Per side: the orbiting copies (all three afterimages) and the dash (placement, trail of two afterimages); the
// second run pairs the squash with the rise and its trail.
void BM_BattleModelTransformsBothSides(benchmark::State& state) {
    Game::Reset();
    TrigTables::Fill();
    {
        BattleWorld world;
        sSpeciesModelDimensions[kBenchModel] = {10.0f, 20.0f, 0.0f, 0.0f};
        sModelTransformConstants[0] = 4.0f;
        sModelSwayDamping = 0.01f;
        sOwnerSwayGains[0] = sOwnerSwayGains[1] = 0.05f;
        const s32 pairs[2][2] = {{7, 6}, {13, 3}};
        const s32* ids = pairs[state.range(0)];
        for (int side = 0; side < BATTLE_SIDES; side++) {
            ActiveVorplin& p = world.P(side);
            p.displayObject.objectType = kBenchModel;
            p.displayObject.scale = {1.0f, 1.0f, 1.0f};
            BattleScene_PositionParticipantModel(&p);
        }
        for (auto _ : state) {
            for (int side = 0; side < BATTLE_SIDES; side++) {
                ActiveVorplin& p = world.P(side);
                if (p.modelTransformId == 0) {
                    BattleScene_PositionParticipantModel(&p);
                    ActiveVorplin_SetModelTransform(&p, ids[side], 0);
                }
                BattleAnim_TickModelTransform(side);
            }
            benchmark::DoNotOptimize(world.P(0).afterimages[2].displayObject.position);
        }
        sModelTransformConstants[0] = 0.0f;
        sModelSwayDamping = 0.0f;
        sOwnerSwayGains[0] = sOwnerSwayGains[1] = 0.0f;
    }
    TrigTables::Clear();
    Game::Reset();
}
BENCHMARK(BM_BattleModelTransformsBothSides)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
