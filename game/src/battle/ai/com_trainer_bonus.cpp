/*
 * Adds a bonus to a candidate's pick score, chosen by its species, the trainer number of the
 * computer's roster and what the opposing side holds. BattleAi_AddTrainerPickScore passes the
 * species to a switch, which hands the longer cases to helpers; these ask the opponent queries at
 * the end. The queries read the battlers of comFoeSide, so both sides must be modelled first. Some
 * bonuses also depend on comPickOrder, which must already hold the earlier picks.
 */
#include "game/battle/ai/com_tables.h"
#include "game/battle/ai/com_team.h"

#include <initializer_list>

using namespace ComAi;

namespace {

// Compared with the trainerId of the computer's own roster. A side without a roster uses 0, which
// matches none of these.
enum TrainerId : s32 {
    kTrainer15454 = 15454,
    kTrainer20423 = 20423,
    kTrainer25241 = 25241,
    kTrainer26996 = 26996,
    kTrainer30667 = 30667,
    kTrainer33082 = 33082,
    kTrainer37903 = 37903,
    kTrainer38380 = 38380,
    kTrainer48061 = 48061,
    kTrainer49404 = 49404,
    kTrainer52606 = 52606,
    kTrainer55408 = 55408
};

// Larger than the highest species bonus, 30000, so in mode 0 the exempt species falls behind on
// this score whatever its matchup bonus from the table.
constexpr s32 kTrainerEasyBonus = 50000;
constexpr u8 kTrainerEasyExempt = 132;

// The opponent's battlers the table looks at: as many as its roster lets the battle pick from.
int TrainerPoolSize() {
    const TeamRoster* roster = gBattleAi.comFoeSide->roster;
    if (roster == nullptr || roster->rosterInfo == nullptr) {
        // With a pool of 0 the counts below give 0 and the species tests give false, so conditions
        // on an absence hold.
        return 0;
    }
    return ComBoundedCount(roster->rosterInfo->numberOfVorplinCanBePicked);
}

// Counts creatures, not types: one that has two of the listed types adds 1, because the inner loop
// stops at its first match. Hit points are not looked at.
s32 TrainerCountTypes(std::initializer_list<u8> types) {
    const int pool = TrainerPoolSize();
    s32 count = 0;
    for (int i = 0; i < pool; i++) {
        const BattleCrinRuntime& crin = gBattleAi.comFoeSide->battlers[i].crin;
        for (const u8 type : types) {
            if (crin.type1 == type || crin.type2 == type) {
                count++;
                break;
            }
        }
    }
    return count;
}

bool TrainerHas(s32 species) {
    return BattleAi_OpponentHasSpecies(species) != 0;
}

// Any one of the listed species is enough, if it still has hit points.
bool TrainerHasAny(std::initializer_list<s32> species) {
    for (const s32 s : species) {
        if (TrainerHas(s)) {
            return true;
        }
    }
    return false;
}

// Gives 5000 to 15000: 94 or 149 present with 124 absent makes 15000, while 124 present without
// the other two makes 5000.
s32 TrainerScore038380Or121(bool has94Or149) {
    return (has94Or149 ? 10000 : 5000) + (TrainerHas(124) ? 0 : 5000);
}

// At most one branch applies, since each tests different trainer numbers, so the assignments don't
// overwrite one another.
s32 TrainerScore128(s32 id) {
    s32 s = id == kTrainer20423 ? 5000 : 0;
    if (id == kTrainer25241 && (TrainerPoolSize() == 0 || BattleAi_CountOpponentFighting() == 0)) {
        s = 10000;
    }
    if (id == kTrainer33082 && !TrainerHasAny({103, 143})) {
        s = 10000;
    }
    if (id == kTrainer37903 || id == kTrainer48061 || id == kTrainer55408) {
        s = 10000;
    }
    if (id == kTrainer38380) {
        // Two independent halves: a foe side with 94 and neither 131 nor 144 gives 10000, one with
        // 131 alone gives 0.
        s = (TrainerHasAny({124, 113, 51, 94, 149}) ? 5000 : 0) + (TrainerHasAny({131, 144}) ? 0 : 5000);
    }
    return s;
}

s32 TrainerScore135(s32 id) {
    s32 s = id == kTrainer26996 ? 10000 : 0;
    if (id == kTrainer49404 && TrainerHasAny({131, 87, 91})) {
        s = 10000;
    }
    // Two creatures of the listed types are needed here, while the three trainers further down
    // need one.
    if (id == kTrainer25241 && TrainerPoolSize() != 0 && BattleAi_CountOpponentWaterOrFlying() >= 2) {
        s = 10000;
    }
    if (id == kTrainer15454) {
        s = 10000;
    }
    if (id == kTrainer33082 && !TrainerHasAny({103, 143})) {
        s = 10000;
    }
    // This assignment must stay ahead of the addition below. For kTrainer37903 a water or flying
    // creature gives 5000 and species 103 another 5000, so both together make 10000.
    if ((id == kTrainer30667 || id == kTrainer37903 || id == kTrainer48061) &&
        BattleAi_CountOpponentWaterOrFlying() >= 1) {
        s = 5000;
    }
    if (id == kTrainer37903 && TrainerHas(103)) {
        s += 5000;
    }
    // Again two halves of 5000, one for what the opponent has and one for what it lacks.
    if (id == kTrainer38380) {
        if (TrainerHasAny({121, 145, 130})) {
            s = 5000;
        }
        if (!TrainerHasAny({113, 103}) && BattleAi_CountOpponentGround() == 0) {
            s += 5000;
        }
    }
    if (id == kTrainer55408 && BattleAi_CountOpponentGround() == 0) {
        s = 10000;
    }
    return s;
}

// Outside mode 0 the trainer doesn't matter and the bonus is a flat 1000.
s32 TrainerScore103(const ComSide& side, s32 id) {
    if (side.mode != 0) {
        return 1000;
    }
    switch (id) {
    case kTrainer38380:
        // Present 135 or 65 earns one half, absent 124 the other, so the result runs from 0 to
        // 10000.
        return (TrainerHasAny({135, 65}) ? 5000 : 0) + (TrainerHas(124) ? 0 : 5000);
    case kTrainer55408:
        return BattleAi_OpponentHasLevel55Species128() != 0 ? 10000 : 0;
    case kTrainer49404:
        return BattleAi_CountOpponentGround() >= 1 ? 5000 : 0;
    default:
        return 0;
    }
}

s32 TrainerScore121(s32 id) {
    switch (id) {
    case kTrainer38380:
        return TrainerScore038380Or121(TrainerHasAny({94, 149}));
    case kTrainer15454:
        return 5000;
    case kTrainer33082:
        // For this trainer, an opposing 103 or 143 moves the 10000 from species 128, 131 and 135
        // to 76, 121 and 144.
        return TrainerHasAny({103, 143}) ? 10000 : 0;
    case kTrainer49404:
        return BattleAi_CountOpponentGround() >= 1 ? 5000 : 0;
    case kTrainer26996:
    case kTrainer52606:
        return 10000;
    default:
        return 0;
    }
}

s32 TrainerScore065(s32 id) {
    switch (id) {
    case kTrainer26996:
        return TrainerHas(94) ? 10000 : 0;
    case kTrainer48061:
        return 5000;
    case kTrainer15454:
        return 1000;
    case kTrainer38380:
        // A 94 beside none of 113, 103 and 124 makes 10000; a 94 beside a 113 makes 5000.
        return (TrainerHas(94) ? 5000 : 0) + (TrainerHasAny({113, 103, 124}) ? 0 : 5000);
    default:
        return 0;
    }
}

s32 TrainerScore131(s32 id) {
    switch (id) {
    case kTrainer33082:
        return TrainerHasAny({103, 143}) ? 0 : 10000;
    case kTrainer48061:
        return 1000;
    case kTrainer38380:
        // One match is enough; further listed species add nothing.
        return TrainerHasAny({144, 128, 91, 87, 131, 103, 121, 149}) ? 5000 : 0;
    default:
        return 0;
    }
}

// The bonus by the candidate's species; species the table does not list get 0.
s32 TrainerSpeciesScore(const ComSide& side, s32 species, s32 id, s32 pickIndex) {
    switch (species) {
    case 3:
        if (id != kTrainer25241) {
            return 0;
        }
        // Two conditions must hold: none of 3, 113 and 124 picked so far, and at least two
        // opposing creatures of the counted types. For kTrainer25241 a pick of one of the three
        // thus ends the bonus for the others.
        return BattleAi_NoSpecies003Species113Species124Picked(pickIndex) == 0 ||
                       BattleAi_CountOpponentRockOrWater() < 2
                   ? 0
                   : 10000;
    case 51:
        return BattleAi_CountOpponentElectricOrPoison() >= 1 ? 5000 : 0;
    case 65:
        return TrainerScore065(id);
    case 76:
    case 144:
        return id == kTrainer33082 && TrainerHasAny({103, 143}) ? 10000 : 0;
    case 94:
        // The highest bonus in the table.
        return id == kTrainer26996 && TrainerHas(128) ? 30000 : 0;
    case 101:
        return id == kTrainer20423 ? 10000 : 0;
    case 103:
        return TrainerScore103(side, id);
    case 113:
        if (id != kTrainer25241 || BattleAi_NoSpecies003Species113Species124Picked(pickIndex) == 0) {
            return 0;
        }
        return BattleAi_CountOpponentFighting() == 0 ? 10000 : 0;
    case 115:
        return id == kTrainer20423 && TrainerHas(144) ? 5000 : 0;
    case 121:
        return TrainerScore121(id);
    case 124:
        if (id == kTrainer25241) {
            // The query's result is itself the bonus, which is why it returns 10000 and not 1.
            return BattleAi_NoSpecies003Species113Species124Picked(pickIndex);
        }
        return id == kTrainer26996 ? 10000 : 0;
    case 127:
    case 132:
        return side.mode != 0 ? 1000 : 0;
    case 128:
        return TrainerScore128(id);
    case 130:
        if (id != kTrainer25241) {
            return 0;
        }
        // One electric creature is tolerated; the second removes the bonus.
        return TrainerPoolSize() == 0 || BattleAi_CountOpponentElectric() < 2 ? 10000 : 0;
    case 131:
        return TrainerScore131(id);
    case 135:
        return TrainerScore135(id);
    default:
        return 0;
    }
}

} // namespace

extern "C" {

// Adds to pickScore without resetting it, so the caller must have started the score;
// BattleAi_PickNextVorplin does so at -1.
void BattleAi_AddTrainerPickScore(ComBattler* battler, s32 pickIndex) {
    const ComSide& side = *gBattleAi.comSelfSide;
    const s32 id = side.roster != nullptr ? side.roster->trainerId : 0;
    const s32 species = battler->crin.species;
    s32 s = TrainerSpeciesScore(side, species, id, pickIndex);
    if (side.mode == 0 && species != kTrainerEasyExempt) {
        s += kTrainerEasyBonus;
    }
    battler->pickScore += s;
}

// Fainted creatures and skipped slots don't count, as both have 0 hit points.
s32 BattleAi_OpponentHasSpecies(s32 species) {
    const int pool = TrainerPoolSize();
    for (int i = 0; i < pool; i++) {
        const BattleCrinRuntime& crin = gBattleAi.comFoeSide->battlers[i].crin;
        if (crin.hp != 0 && crin.species == species) {
            return 1;
        }
    }
    return 0;
}

s32 BattleAi_CountOpponentWaterOrFlying(void) {
    return TrainerCountTypes({21, 2});
}

s32 BattleAi_CountOpponentGround(void) {
    return TrainerCountTypes({TYPE_GROUND});
}

s32 BattleAi_CountOpponentFighting(void) {
    return TrainerCountTypes({TYPE_FIGHTING});
}

s32 BattleAi_CountOpponentElectricOrPoison(void) {
    return TrainerCountTypes({TYPE_ELECTRIC, TYPE_POISON});
}

s32 BattleAi_CountOpponentRockOrWater(void) {
    return TrainerCountTypes({5, 21});
}

s32 BattleAi_CountOpponentElectric(void) {
    return TrainerCountTypes({TYPE_ELECTRIC});
}

// The level must be exactly 55; one of 54 or 56 doesn't count.
s32 BattleAi_OpponentHasLevel55Species128(void) {
    const int pool = TrainerPoolSize();
    for (int i = 0; i < pool; i++) {
        const BattleCrinRuntime& crin = gBattleAi.comFoeSide->battlers[i].crin;
        if (crin.species == 128 && crin.level == 55) {
            return 1;
        }
    }
    return 0;
}

// Takes pickIndex as the number of picks already made and looks at those. From the fourth pick on
// the answer is 0, so the bonuses that depend on it end there.
s32 BattleAi_NoSpecies003Species113Species124Picked(s32 pickIndex) {
    const auto named = [](int pick) {
        // comPickOrder holds roster slots, which match the battlers' positions while picking is
        // under way; BattleAi_PickTeam reorders them after the last pick.
        const s32 species = gBattleAi.comSelfSide->battlers[gBattleAi.comPickOrder[pick]].crin.species;
        return species == 3 || species == 113 || species == 124;
    };
    switch (pickIndex) {
    case 0:
        return 10000;
    case 1:
        return named(0) ? 0 : 10000;
    case 2:
        return named(0) || named(1) ? 0 : 10000;
    default:
        return 0;
    }
}

} // extern "C"
