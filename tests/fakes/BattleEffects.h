#pragma once

#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/models/model_renderer.h"
#include "game/runtime/memory/memory_main.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace BattleEffectTesting {

// One call of an effect id's function, with the anchor current when it was made.
struct EffectCall {
    char what; // 'I'nitialize, 'S'etup, 'R'un, 'D'raw
    int id;
    s16 anchor;
    const ActiveVorplin* owner = nullptr;
    bool operator==(const EffectCall&) const = default;
};

inline std::vector<EffectCall>& Calls() {
    static std::vector<EffectCall> calls;
    return calls;
}

// What each id's Run returns (0: goes on).
inline std::array<s32, 256>& RunResults() {
    static std::array<s32, 256> results{};
    return results;
}

template <int Id> void RecordInit() {
    Calls().push_back({'I', Id, gBattleAnimQueue.battleAnimCurrentAnchor, gBattleAnimQueue.battleAnimCurrentOwner});
}
template <int Id> void RecordSetup() {
    Calls().push_back({'S', Id, gBattleAnimQueue.battleAnimCurrentAnchor, gBattleAnimQueue.battleAnimCurrentOwner});
}
template <int Id> s32 RecordRun() {
    Calls().push_back({'R', Id, gBattleAnimQueue.battleAnimCurrentAnchor, gBattleAnimQueue.battleAnimCurrentOwner});
    return RunResults()[Id];
}
template <int Id> void RecordDraw() {
    Calls().push_back({'D', Id, gBattleAnimQueue.battleAnimCurrentAnchor, gBattleAnimQueue.battleAnimCurrentOwner});
}

// Ids 1 to kMappedIds - 1 have recording functions in all eight tables.
constexpr int kMappedIds = 16;

template <size_t... I> constexpr std::array<void*, sizeof...(I)> FunctionsOf(int what, std::index_sequence<I...>) {
    if (what == 0) {
        return {reinterpret_cast<void*>(&RecordInit<static_cast<int>(I)>)...};
    }
    if (what == 1) {
        return {reinterpret_cast<void*>(&RecordSetup<static_cast<int>(I)>)...};
    }
    if (what == 2) {
        return {reinterpret_cast<void*>(&RecordRun<static_cast<int>(I)>)...};
    }
    return {reinterpret_cast<void*>(&RecordDraw<static_cast<int>(I)>)...};
}

inline uint32_t RowAddress(int table, int id) {
    return 0x80400000u + static_cast<uint32_t>(table) * 0x1000u + static_cast<uint32_t>(id) * 4u;
}

// The effect engine initialised as stage 0 leaves it, with lifted function tables whose rows record their calls:
// tables 0-3 the start Initialize, Setup, Run and Draw, 4-7 the end ones.
class EffectWorld {
public:
    EffectWorld() {
        // The particle pools come from the main pool, twice per world (set-up and tear-down).
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        u32* const tables[8] = {sMoveAnimEffectStartInitFuncs, sMoveAnimEffectStartSetupFuncs,
                                sMoveAnimEffectStartRunFuncs,  sMoveAnimEffectStartDrawFuncs,
                                sMoveAnimEffectEndInitFuncs,   sMoveAnimEffectEndSetupFuncs,
                                sMoveAnimEffectEndRunFuncs,    sMoveAnimEffectEndDrawFuncs};
        for (int t = 0; t < 8; t++) {
            const auto fns = FunctionsOf(t % 4, std::make_index_sequence<kMappedIds>{});
            for (int id = 1; id < kMappedIds; id++) {
                tables[t][id] = RowAddress(t, id);
                mFuncs.push_back({RowAddress(t, id), fns[id]});
            }
        }
        mTables = {};
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
        ModelRenderer_InitDisplayRoots();
        ClearRequests();
        BattleAnim_DispatchPresentation(0, nullptr);
        Calls().clear();
        RunResults().fill(0);
        // Other tests may have run battle frames before: the counters start where a battle's do, and no spawn delay
        // carries over.
        ClearFrameCounters();
        BattleAnim_ResetSpawnDelay();
    }
    ~EffectWorld() {
        BattleAnim_DispatchPresentation(0, nullptr);
        gParticleSystem.particlePool = nullptr;
        gParticleSystem.battleAnimEffectSlots = nullptr;
        gMemoryPools.memPool = {};
        ClearRequests();
        Port::Lift::Reset();
        ClearTables();
        BattleFaults::Reset();
        Calls().clear();
        RunResults().fill(0);
        ClearFrameCounters();
    }
    EffectWorld(const EffectWorld&) = delete;
    EffectWorld& operator=(const EffectWorld&) = delete;

    // Updates once, as the battle's frame does.
    static void Update() { BattleAnim_DispatchPresentation(2, nullptr); }

    // The world's main pool and lifted functions back after the game's reset took them.
    void Rejoin() {
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        Port::Lift::SetTables(&mTables);
    }

    // Names a host function by a console address of the lifted table, after the recording rows; the same function
    // keeps its address.
    uint32_t Lift(void* fn) {
        for (const FLiftFunc& f : mFuncs) {
            if (f.fn == fn) {
                return f.addr;
            }
        }
        const uint32_t addr = kLiftedBase + static_cast<uint32_t>(mFuncs.size()) * 4u;
        mFuncs.push_back({addr, fn});
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        Port::Lift::SetTables(&mTables);
        return addr;
    }

private:
    static constexpr uint32_t kLiftedBase = 0x80600000u; // above every recording row, so the table stays sorted

    static void ClearFrameCounters() {
        gBattleAnimQueue.particleFrameCounter = gBattleAnimQueue.particleFrameMod16 =
            gBattleAnimQueue.particleFrameMod8 = gBattleAnimQueue.particleFrameMod4 = 0;
        gBattleAnimQueue.particleFrameDiv4 = gBattleAnimQueue.particleFrameDiv2 = 0;
    }
    // The engine's reset leaves the queue and the request context alone: a battle starts with nothing pending.
    static void ClearRequests() {
        gBattleAnimQueue.battleAnimQueuedEffectListMode = gBattleAnimQueue.battleAnimQueuedAlternatePending = 0;
        gBattleAnimQueue.battleAnimQueuedExtraPending = gBattleAnimQueue.battleAnimQueuedResourceListPending = 0;
        gBattleAnimQueue.battleAnimCurrentOwner = gBattleAnimQueue.battleAnimSecondaryOwner =
            gBattleAnimQueue.battleAnimTertiaryOwner = nullptr;
        gBattleAnimQueue.battleAnimDefaultAnchor = gBattleAnimQueue.battleAnimAlternateAnchor =
            gBattleAnimQueue.battleAnimCurrentAnchor = BATTLE_ANIM_NO_ANCHOR;
        gBattleAnimQueue.battleAnimCurrentEffectList = 0;
    }

    static void ClearTables() {
        std::fill(std::begin(sMoveAnimEffectScripts), std::end(sMoveAnimEffectScripts), MoveAnimEffectScript{});
        std::fill(std::begin(sSpecialEffectScripts), std::end(sSpecialEffectScripts), SpecialEffectScript{});
        std::fill(std::begin(sStatusEffectLists), std::end(sStatusEffectLists), nullptr);
        std::fill(std::begin(sEndEffectLists), std::end(sEndEffectLists), nullptr);
        std::fill(std::begin(sExtraEffectLists), std::end(sExtraEffectLists), nullptr);
        std::fill(std::begin(sMoveAnimEffectStartInitFuncs), std::end(sMoveAnimEffectStartInitFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartSetupFuncs), std::end(sMoveAnimEffectStartSetupFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartRunFuncs), std::end(sMoveAnimEffectStartRunFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectStartDrawFuncs), std::end(sMoveAnimEffectStartDrawFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndInitFuncs), std::end(sMoveAnimEffectEndInitFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndSetupFuncs), std::end(sMoveAnimEffectEndSetupFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndRunFuncs), std::end(sMoveAnimEffectEndRunFuncs), 0u);
        std::fill(std::begin(sMoveAnimEffectEndDrawFuncs), std::end(sMoveAnimEffectEndDrawFuncs), 0u);
    }

    std::vector<FLiftFunc> mFuncs;
    std::vector<uint8_t> mArea = std::vector<uint8_t>(size_t{1} << 20);
    Port::Lift::Tables mTables{};
};

} // namespace BattleEffectTesting
