#pragma once

// Effect entries playing in a booted battle (BattleStageFixture.h): a synthetic move whose start and end effect lists
// name the given entries, put in the effect tables by console address through a lifted function table. On the
// battle's second scene frame the move's start list is queued as a move's presentation queues it (user side 0,
// target side 1), its end list `endAfter` frames later; the battle runs on the game's own loop in lockstep until
// `frames` scene frames have passed, then reports a winner. What it returns was seen on the game-state thread:
//
//   class MyBooted : public EffectEntryTesting::BootedEffectTest {};
//   TEST_F(MyBooted, ...) {
//       const BootedPlay play = PlayEntries({&BattleAnim_InitializeMove052Use}, {&BattleAnim_InitializeMove052Hit},
//                                           {&BattleAnim_RunMove052Projectile});
//       EXPECT_EQ(play.entriesRun, (std::vector<int>{0, 1}));   // start entry 0, then end entry 1 (indices below)
//       EXPECT_GT(play.mostParticles[0], 0);                  // the behaviour had particles in the battle's pool
//   }
//
// Entry indices run over the start entries first, then the end entries.

#include "fakes/BattleStageFixture.h"

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"
#include "game/battle/scene/scene_dispatch.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

namespace EffectEntryTesting {

using BootEntry = void (*)();

constexpr int kBootEntries = 32;
constexpr s32 kBootMove = 1;
constexpr uint32_t kBootFunctionBase = 0x80700000u;

// What a booted run saw (game-state thread while the battle runs; read after it).
struct BootedPlay {
    std::vector<int> entriesRun;    // entry indices in the order the effect-list runner called them
    std::vector<int> mostParticles; // per behaviour: the most particles with it alive in one frame
    int frames = 0;
};

struct BootState {
    std::array<BootEntry, kBootEntries> targets{};
    std::vector<ParticleCallback> behaviours;
    BootedPlay play;
    int frames = 90;
    int endAfter = 30;
};
inline BootState& Boot() {
    static BootState state;
    return state;
}

// Row functions that note which entry the runner called, then run it.
template <int I> void BootTrampoline() {
    Boot().play.entriesRun.push_back(I);
    Boot().targets[I]();
}
template <size_t... I> constexpr std::array<BootEntry, sizeof...(I)> BootTrampolines(std::index_sequence<I...>) {
    return {&BootTrampoline<static_cast<int>(I)>...};
}

inline void BootSceneFrame(CameraNode*) {
    BootState& b = Boot();
    const int n = ++b.play.frames;
    ActiveVorplin* user = gBattleParticipants.activeVorplin[0];
    ActiveVorplin* target = gBattleParticipants.activeVorplin[1];
    if (n == 2) {
        BattleAnim_QueueMoveEffectScript(kBootMove, user, target, 9, BATTLE_ANIM_NO_ANCHOR);
    }
    if (n == 2 + b.endAfter) {
        BattleAnim_QueueMoveEffectEnd(kBootMove, user, target, 9, BATTLE_ANIM_NO_ANCHOR);
    }
    for (size_t i = 0; i < b.behaviours.size(); i++) {
        int alive = 0;
        for (int k = 0; gParticleSystem.particlePool != nullptr && k < PARTICLE_POOL_SIZE; k++) {
            alive += gParticleSystem.particlePool[k].allocated != 0 &&
                             gParticleSystem.particlePool[k].updateCallback == b.behaviours[i]
                         ? 1
                         : 0;
        }
        b.play.mostParticles[i] = std::max(b.play.mostParticles[i], alive);
    }
    if (n >= b.frames && gBattleSceneRecord.battleScene->winner == 0) {
        gBattleSceneRecord.battleScene->winner = 2;
    }
}

class BootedEffectTest : public BattleStageTesting::BattleStageTest {
protected:
    void SetUp() override {
        BattleStageTesting::BattleStageTest::SetUp();
        Boot() = BootState{};
        std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
                  std::end(gBattleSceneDispatch.battleSceneModeUpdates), &BootSceneFrame);
        PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire, .hp = 90});
        PutCrin(1, 0, {.species = BattleTesting::kSpeciesWater, .hp = 70});
    }
    void TearDown() override {
        BattleSceneDispatch::Reset();
        sMoveAnimEffectScripts[kBootMove] = MoveAnimEffectScript{};
        std::fill(std::begin(sMoveAnimEffectStartInitFuncs), std::end(sMoveAnimEffectStartInitFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartSetupFuncs), std::end(sMoveAnimEffectStartSetupFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartRunFuncs), std::end(sMoveAnimEffectStartRunFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartDrawFuncs), std::end(sMoveAnimEffectStartDrawFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndInitFuncs), std::end(sMoveAnimEffectEndInitFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndSetupFuncs), std::end(sMoveAnimEffectEndSetupFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndRunFuncs), std::end(sMoveAnimEffectEndRunFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndDrawFuncs), std::end(sMoveAnimEffectEndDrawFuncs), 0u);
        Port::Lift::Reset();
        Boot() = BootState{};
        BattleStageTesting::BattleStageTest::TearDown();
    }

    // Plays the synthetic move's lists (start entries get effect ids 1.., end entries 1.. of the end tables).
    BootedPlay PlayEntries(const std::vector<BootEntry>& start, const std::vector<BootEntry>& end,
                           const std::vector<ParticleCallback>& behaviours, int frames = 90, int endAfter = 30) {
        BootState& b = Boot();
        b.behaviours = behaviours;
        b.play.mostParticles.assign(behaviours.size(), 0);
        b.frames = frames;
        b.endAfter = endAfter;
        const auto trampolines = BootTrampolines(std::make_index_sequence<kBootEntries>{});
        mFuncs.clear();
        auto lift = [&](void* fn) {
            const uint32_t addr = kBootFunctionBase + static_cast<uint32_t>(mFuncs.size()) * 4u;
            mFuncs.push_back({addr, fn});
            return addr;
        };
        const uint32_t setup = lift(reinterpret_cast<void*>(&BattleAnim_EffectListFillerNopA));
        const uint32_t runStart = lift(reinterpret_cast<void*>(&BattleAnim_DefaultStartEffect_CompleteImmediately));
        const uint32_t runEnd = lift(reinterpret_cast<void*>(&BattleAnim_DefaultEndEffect_CompleteImmediately));
        const uint32_t draw = lift(reinterpret_cast<void*>(&BattleAnim_EffectListFillerNopB));
        mStartList.clear();
        mEndList.clear();
        int index = 0;
        for (size_t i = 0; i < start.size() && index < kBootEntries; i++, index++) {
            const int id = static_cast<int>(i) + 1;
            b.targets[index] = start[i];
            sMoveAnimEffectStartInitFuncs[id] = lift(reinterpret_cast<void*>(trampolines[index]));
            sMoveAnimEffectStartSetupFuncs[id] = setup;
            sMoveAnimEffectStartRunFuncs[id] = runStart;
            sMoveAnimEffectStartDrawFuncs[id] = draw;
            mStartList.push_back(static_cast<u8>(id));
        }
        for (size_t i = 0; i < end.size() && index < kBootEntries; i++, index++) {
            const int id = static_cast<int>(i) + 1;
            b.targets[index] = end[i];
            sMoveAnimEffectEndInitFuncs[id] = lift(reinterpret_cast<void*>(trampolines[index]));
            sMoveAnimEffectEndSetupFuncs[id] = setup;
            sMoveAnimEffectEndRunFuncs[id] = runEnd;
            sMoveAnimEffectEndDrawFuncs[id] = draw;
            mEndList.push_back(static_cast<u8>(id));
        }
        mStartList.push_back(0);
        mEndList.push_back(0);
        sMoveAnimEffectScripts[kBootMove] = MoveAnimEffectScript{};
        sMoveAnimEffectScripts[kBootMove].startList = mStartList.data();
        sMoveAnimEffectScripts[kBootMove].endList = mEndList.data();
        mTables = {};
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
        RunBattle(ScreenTesting::Pulses(0, 0, 0));
        return b.play;
    }

private:
    std::vector<FLiftFunc> mFuncs;
    std::vector<u8> mStartList;
    std::vector<u8> mEndList;
    Port::Lift::Tables mTables{};
};

} // namespace EffectEntryTesting
