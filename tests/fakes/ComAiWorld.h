#pragma once

#include "game/battle/ai/com_ai.h"

#include "fakes/BattleData.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

// The synthetic battle data of BattleData.h with the computer player on top: its lists cleared (tests fill what
// they need), both rosters with their roster info, side 1 played by the computer, and the console count the stir
// reads held at a value the test chooses.
namespace ComTesting {

using namespace BattleTesting;

inline u32 sComTestCount = 0;
inline u32 ComTestCount() {
    return sComTestCount;
}

class ComWorld : public BattleWorld {
public:
    ComWorld() {
        std::memset(ComAiTables, 0, sizeof ComAiTables);
        BattleAi::Reset();
        sComTestCount = 0;
        BattleAi::SetCountSourceForTesting(&ComTestCount);
        for (int side = 0; side < BATTLE_SIDES; side++) {
            Roster(side).rosterInfo = &mInfo[side];
        }
        Roster(1).isHuman = 0x02;
        Roster(1).trainerId = 1;
    }
    ~ComWorld() {
        BattleAi::Reset();
        std::memset(ComAiTables, 0, sizeof ComAiTables);
        sComSwitchThresholdStep = 0.0;
    }

    // A roster creature, also in the roster info the picks are read from.
    BattleCrin& Put(int side, int index, const CrinSpec& spec) {
        BattleCrin& crin = PutCrin(side, index, spec);
        mInfo[side].numberOfVorplinCanBePicked =
            static_cast<u8>(std::max<int>(mInfo[side].numberOfVorplinCanBePicked, index + 1));
        mInfo[side].battleCrin[index] = crin;
        return crin;
    }
    ExtendedRosterInfo& Info(int side) { return mInfo[side]; }

    s32 Select(s32 mode, u8* order, s32 n) { return BattleAi_SelectTeam(&Roster(0), &Roster(1), mode, order, n); }

    // The battle's copy of a roster creature as it comes in: its stats, moves and MP, neutral stages.
    static BattleCrinRuntime RuntimeOf(const BattleCrin& crin) {
        BattleCrinRuntime rt{};
        rt.species = crin.species.id;
        rt.hp = crin.hp;
        rt.maxHp = crin.maxHp;
        rt.level = crin.level;
        rt.statusCondition = crin.statusCondition;
        rt.type1 = crin.type1;
        rt.type2 = crin.type2;
        std::copy(std::begin(crin.moves), std::end(crin.moves), rt.moves);
        std::copy(std::begin(crin.mp), std::end(crin.mp), rt.mp);
        rt.modifiedAttack = rt.unmodifiedAttack = crin.attack;
        rt.modifiedDefense = rt.unmodifiedDefense = crin.defense;
        rt.speed = rt.unmodifiedSpeed = crin.speed;
        rt.modifiedSpecial = rt.unmodifiedSpecial = crin.special;
        rt.pendingHp = 0xFFFF;
        std::fill(std::begin(rt.statStages), std::end(rt.statStages), STAT_STAGE_NEUTRAL);
        return rt;
    }

    // A creature known only by the numbers a test gives it: level 50, stats 100, neutral stages.
    static BattleCrinRuntime Creature(u8 species, u16 hp = 100, std::initializer_list<u8> moves = {}) {
        BattleCrinRuntime rt{};
        rt.species = species;
        rt.hp = hp;
        rt.maxHp = 100;
        rt.level = 50;
        rt.type1 = gSpeciesData[species - 1].type1;
        rt.type2 = gSpeciesData[species - 1].type2;
        rt.modifiedAttack = rt.modifiedDefense = rt.speed = rt.modifiedSpecial = 100;
        int slot = 0;
        for (const u8 move : moves) {
            rt.moves[slot] = move;
            rt.mp[slot++] = 10;
        }
        std::fill(std::begin(rt.statStages), std::end(rt.statStages), STAT_STAGE_NEUTRAL);
        return rt;
    }

private:
    ExtendedRosterInfo mInfo[BATTLE_SIDES]{};
};

} // namespace ComTesting
