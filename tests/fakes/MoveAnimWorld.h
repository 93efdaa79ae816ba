#pragma once

#include "game/battle/demo_state.h"
#include "game/battle/move_anim/anim_queries.h"
#include "game/battle/move_anim/participant_upkeep.h"
#include "game/battle/move_anim/state_callbacks.h"
#include "game/battle/move_anim/state_rows.h"
#include "port/lift/frist_lift.h"

#include "fakes/BattleData.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

// The move animation's world: the battle of BattleData.h with a cue record per side, and a lifted function table
// in which the row table's callbacks are named by console address: the real enter and tick callbacks, and
// recording ticks that note the participant and its timer each time they run.
namespace MoveAnimTesting {

struct TickCall {
    int id;
    const ActiveVorplin* participant;
    s32 timer;
    bool operator==(const TickCall&) const = default;
};

inline std::vector<TickCall>& TickCalls() {
    static std::vector<TickCall> calls;
    return calls;
}

// Runs every frame and keeps its slot.
template <int Id> void RecordTick(ActiveVorplin* p) {
    TickCalls().push_back({Id, p, p->animationTimer});
}
// Runs once and frees its slot.
template <int Id> void RecordTickOnce(ActiveVorplin* p) {
    TickCalls().push_back({Id, p, p->animationTimer});
    BattleScene_FreeCurrentStateTickSlot();
}

// Frees its own slot and enters the row the world names.
inline s32& RowToEnter() {
    static s32 row = 0;
    return row;
}
inline void EnterRowOnce(ActiveVorplin* p) {
    TickCalls().push_back({100, p, p->animationTimer});
    BattleScene_FreeCurrentStateTickSlot();
    BattleScene_EnterStateRow(p, RowToEnter());
}

using StateFn = void (*)(ActiveVorplin*);

class MoveAnimWorld : public BattleTesting::BattleWorld {
public:
    static constexpr u32 kFunctionBase = 0x80500000u;

    MoveAnimWorld() {
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mCues[side] = std::make_unique<VorplinBattleCues>();
            gBattleParticipants.sideBattleCues[side] = mCues[side].get();
            for (MovePresentationCue& cue : mCues[side]->cues) {
                cue.eventTrack = BATTLE_CUE_NO_TRACK;
                cue.flags1 = 255;
            }
            P(side).displayObject.objectType = 25;
            P(side).displayObject.transformAnim.animationId = -1;
            P(side).displayObject.eventTrack.trackId = -1;
            P(side).thumbnail.shownRosterIndex = 0;
        }
        // The sentinel is the first routine of the table.
        Fn(&BattleScene_StateCallbackNop);
        sBattleSceneStateTickSentinel = Address(&BattleScene_StateCallbackNop);
        BattleScene_ClearStateTickCallbacks();
        TickCalls().clear();
    }
    ~MoveAnimWorld() {
        Port::Lift::Reset();
        MoveAnimRows::Reset();
        // The battle data the world stood in for, and the demo numbers cases set: the module's reset keeps data.
        std::fill(std::begin(sBattleSceneStateRowTable), std::end(sBattleSceneStateRowTable), BattleSceneStateRow{});
        sBattleSceneStateTickSentinel = 0;
        std::fill(std::begin(sChargeMoveCues), std::end(sChargeMoveCues), s16{0});
        std::fill(std::begin(sShowcaseMoves), std::end(sShowcaseMoves), u8{0});
        sDebugViewerMove = 0;
        sDebugViewerEffectFrame = sDebugViewerListFrame = sDebugViewerLandingFrame = sDebugViewerCharging = 0;
        gDemoModes.battleDemoCut = 0;
        gDemoModes.battleDemoStage = 0;
        TickCalls().clear();
    }

    VorplinBattleCues& Cues(int side) { return *mCues[side]; }
    MovePresentationCue& Cue(int side, int index) { return mCues[side]->cues[index]; }

    // The console address of a routine, listed in the lifted table on first use.
    u32 Address(StateFn fn) {
        for (size_t i = 0; i < mFns.size(); i++) {
            if (mFns[i] == fn) {
                return kFunctionBase + static_cast<u32>(i) * 4u;
            }
        }
        return Fn(fn);
    }

    // Row `row` with up to three enter callbacks and four ticks (missing ones are the sentinel).
    void SetRow(s32 row, std::vector<StateFn> enter, std::vector<StateFn> ticks, s32 cue = 0, s32 special = 0) {
        BattleSceneStateRow& r = sBattleSceneStateRowTable[row];
        r = {};
        for (size_t i = 0; i < enter.size(); i++) {
            r.enterCallbacks[i] = Address(enter[i]);
        }
        for (size_t i = 0; i < BATTLE_STATE_ROW_TICKS; i++) {
            r.tickCallbacks[i] = Address(i < ticks.size() ? ticks[i] : &BattleScene_StateCallbackNop);
        }
        r.cueIndex = cue;
        r.specialEntry = special;
    }

    static int FreeSlots() {
        int n = 0;
        for (const BattleSceneStateTickSlot& slot : gMoveAnimRows.battleSceneStateTickSlots) {
            n += slot.callback == BattleScene_StateTickSentinel() ? 1 : 0;
        }
        return n;
    }

private:
    u32 Fn(StateFn fn) {
        mFns.push_back(fn);
        mFuncs.clear();
        for (size_t i = 0; i < mFns.size(); i++) {
            mFuncs.push_back({kFunctionBase + static_cast<u32>(i) * 4u, reinterpret_cast<void*>(mFns[i])});
        }
        mTables = {};
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
        return kFunctionBase + static_cast<u32>(mFns.size() - 1) * 4u;
    }

    std::array<std::unique_ptr<VorplinBattleCues>, BATTLE_SIDES> mCues;
    std::vector<StateFn> mFns;
    std::vector<FLiftFunc> mFuncs;
    Port::Lift::Tables mTables{};
};

} // namespace MoveAnimTesting
