#pragma once

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Synthetic battle data: a few species and moves, the type chart and the effect lists of the battle constants, the
// stage ratios, message templates and move names, as the user's ROM gives them; and a battle of two participants,
// each over the rosters of its side, with their message record and scene record. Everything is cleared again
// afterwards, as before a ROM is lifted. BattleRules.h adds what the rules need on top.
namespace BattleTesting {

// ---- Species (number, base stats, types) ----
constexpr u8 kSpeciesFire = 4;    // Fire
constexpr u8 kSpeciesWater = 7;   // Water
constexpr u8 kSpeciesGrass = 1;   // Grass and Poison
constexpr u8 kSpeciesRock = 74;   // Rock and Ground
constexpr u8 kSpeciesNormal = 19; // Normal
constexpr u8 kSpeciesFast = 101;  // Electric, base speed 140

constexpr u8 kTypeRock = 5;
constexpr u8 kTypeWater = 21;

// ---- Effect ids the test data gives its handlers; the rules test some of them by number ----
enum Effect : u8 {
    kEffectSleep = 1,
    kEffectPoisonLow = 2,
    kEffectDrain = 3,
    kEffectBurnLow = 4,
    kEffectFreezeLow = 5,
    kEffectParalyseLow = 6,
    kEffectSelfDestruct = 7,
    kEffectDrainSleeping = 8,
    kEffectMirror = 9,
    kEffectAttackUp = 10,
    kEffectDefenseUp = 11,
    kEffectSpeedUp = 12,
    kEffectNeverMisses = 17,
    kEffectAttackDown = 18,
    kEffectAccuracyDown = 22,
    kEffectGuard = 26,
    kEffectHeal = 27,
    kEffectSubstitute = 28,
    kEffectNothingHappens = 29,
    kEffectNoEffect = 30,
    kEffectFlinchLow = 31,
    kEffectFlinch = 32,
    kEffectPoisonHigh = 33,
    kEffectBurnHigh = 34,
    kEffectFreezeHigh = 35,
    kEffectParalyseHigh = 36,
    kEffectRecoil = 37,
    kEffectOneHitKnockOut = 38,
    kEffectCharge = 39,
    kEffectHalving = 40,
    kEffectFixedDamage = 41,
    kEffectTrapping = 42,
    kEffectFlyingCharge = 43,
    kEffectTwoHits = 44,
    kEffectCrashingKick = 45,
    kEffectMultiHit = 46,
    kEffectConfuse = 47,
    kEffectConfuseChance = 48,
    kEffectParalyse = 49,
    kEffectAttackUp2 = 50,
    kEffectSpecialUp2 = 53,
    kEffectAttackDown2 = 58,
    kEffectSpecialScreen = 64,
    kEffectPoison = 66,
    kEffectPhysicalScreen = 67,
    kEffectAttackDownSide = 68,
    kEffectRecharge = 76,
    kEffectTwoHitsPoison = 77,
    kEffectRampage = 78,
    kEffectStoring = 79,
    kEffectRage = 80,
    kEffectFocus = 81,
    kEffectResetStages = 82,
    kEffectRandomMove = 83,
    kEffectCopyType = 84,
    kEffectTransform = 85,
    kEffectMimic = 86,
    kEffectDisable = 87,
    kEffectSeed = 88
};

// ---- The effect lists of the battle constants: where in an action each effect's handler runs ----
// Every list is full, so no list names effect 0 and a move without an effect deals its damage. Status moves that
// strike nothing run in place of the damage step; those that test the hit themselves, or after a damage of 0, run in
// place of applying it; side effects of damaging moves run once the damage is applied, or after it.
inline const std::vector<u8> kInsteadOfDamage = {
    kEffectSleep,         kEffectAttackUp, kEffectDefenseUp,      kEffectAttackDown,
    kEffectGuard,         kEffectHeal,     kEffectSubstitute,     kEffectNothingHappens,
    kEffectNoEffect,      kEffectConfuse,  kEffectParalyse,       kEffectAttackUp2,
    kEffectSpecialScreen, kEffectPoison,   kEffectPhysicalScreen, kEffectStoring};
inline const std::vector<u8> kBeforeDamage = {kEffectRampage, 255};
inline const std::vector<u8> kHitTestOnly = {kEffectCopyType, kEffectDisable};
inline const std::vector<u8> kInsteadOfApplying = {kEffectFocus,
                                                   kEffectResetStages,
                                                   kEffectCopyType,
                                                   kEffectTransform,
                                                   kEffectMimic,
                                                   kEffectDisable,
                                                   kEffectSeed,
                                                   12,
                                                   13,
                                                   14,
                                                   15,
                                                   16,
                                                   17,
                                                   19,
                                                   20,
                                                   21,
                                                   22,
                                                   23,
                                                   24,
                                                   25,
                                                   51,
                                                   52,
                                                   53,
                                                   54,
                                                   55,
                                                   56,
                                                   57};
inline const std::vector<u8> kAfterDamage = {
    kEffectDrain,   kEffectSelfDestruct, kEffectDrainSleeping, kEffectRecoil,        kEffectTrapping,
    kEffectTwoHits, kEffectMultiHit,     kEffectRecharge,      kEffectTwoHitsPoison, kEffectRage};
inline const std::vector<u8> kNotAfterDamage = {kEffectDrain,
                                                kEffectSelfDestruct,
                                                kEffectDrainSleeping,
                                                kEffectRecoil,
                                                kEffectOneHitKnockOut,
                                                kEffectTrapping,
                                                kEffectTwoHits,
                                                kEffectMultiHit,
                                                kEffectRecharge,
                                                kEffectTwoHitsPoison,
                                                kEffectRage,
                                                kEffectRampage,
                                                kEffectCrashingKick,
                                                255,
                                                255,
                                                255};

// ---- Moves: id, effect, power, type, accuracy, MP ----
struct MoveRow {
    u8 id, effect, power, type, accuracy, mp;
};
constexpr u8 kMoveTackle = 33;      // Normal, power 40
constexpr u8 kMoveEmber = 52;       // Fire, power 40, burns
constexpr u8 kMoveWaterGun = 55;    // Water, power 40
constexpr u8 kMoveKarate = 2;       // Fighting, power 50, a high-critical move
constexpr u8 kMoveThunder = 85;     // Electric, power 90
constexpr u8 kMoveThunderWave = 86; // paralyses
constexpr u8 kMoveSleepPowder = 79; // sleep
constexpr u8 kMoveToxic = 92;       // badly poisons
constexpr u8 kMovePoisonGas = 139;  // poisons
constexpr u8 kMoveSwordsDance = 14; // attack +2
constexpr u8 kMoveGrowl = 45;       // attack -1
constexpr u8 kMoveScreech = 103;    // defense -2 (uses the attack-down-2 effect on attack here)
constexpr u8 kMoveSelfDestruct = 120;
constexpr u8 kMoveCounter = 68;
constexpr u8 kMoveQuickAttack = 98;
constexpr u8 kMoveDoubleKick = 24; // two hits
constexpr u8 kMoveFuryAttack = 31; // 2 to 5 hits
constexpr u8 kMoveMetronome = 118; // a random move
constexpr u8 kMoveMirror = 119;
constexpr u8 kMoveStruggle = 165; // recoil, no MP
constexpr u8 kMoveRest = 156;
constexpr u8 kMoveRecover = 105;
constexpr u8 kMoveSubstitute = 164;
constexpr u8 kMoveSeismicToss = 69; // damage = level
constexpr u8 kMovePsywave = 149;    // damage drawn below 1.5 x level
constexpr u8 kMoveTwenty = 49;      // damage 20
constexpr u8 kMoveForty = 82;       // damage 40
constexpr u8 kMoveLevelToo = 101;   // damage = level, as move 69
constexpr u8 kMoveSuperFang = 162;  // halves
constexpr u8 kMoveFissure = 90;     // one-hit knock-out
constexpr u8 kMoveHighJumpKick = 136;
constexpr u8 kMoveBide = 117;  // storing
constexpr u8 kMoveThrash = 37; // rampage
constexpr u8 kMoveRage = 99;
constexpr u8 kMoveWrap = 35;      // trapping
constexpr u8 kMoveHyperBeam = 63; // recharge
constexpr u8 kMoveDig = 91;       // underground
constexpr u8 kMoveFly = 19;       // flying charge
constexpr u8 kMoveDisable = 50;
constexpr u8 kMoveMimic = 102;
constexpr u8 kMoveLeechSeed = 73;
constexpr u8 kMoveTransform = 144;
constexpr u8 kMoveConversion = 160;
constexpr u8 kMoveHaze = 114;
constexpr u8 kMoveConfuseRay = 109;
constexpr u8 kMoveBite = 44; // flinch side effect (low)
constexpr u8 kMoveReflect = 115;
constexpr u8 kMoveLightScreen = 113;
constexpr u8 kMoveIceBeam = 58;     // freezes
constexpr u8 kMoveBlizzard = 59;    // freezes at the low chance
constexpr u8 kMoveAbsorb = 71;      // drains
constexpr u8 kMoveDreamEater = 138; // drains a sleeping target
constexpr u8 kMoveFocus = 116;
constexpr u8 kMoveGuard = 54;
constexpr u8 kMoveShrink = 107;   // evasion +1 here, shrinks the model
constexpr u8 kMoveTwineedle = 41; // two hits that poison
constexpr u8 kMoveSwift = 129;    // never misses

inline const std::vector<MoveRow>& MoveRows() {
    static const std::vector<MoveRow> rows = {
        {kMoveTackle, 0, 40, TYPE_NORMAL, 255, 35},
        {kMoveEmber, kEffectBurnLow, 40, TYPE_FIRE, 255, 25},
        {kMoveWaterGun, 0, 40, kTypeWater, 255, 25},
        {kMoveKarate, 0, 50, TYPE_FIGHTING, 255, 25},
        {kMoveThunder, 0, 90, TYPE_ELECTRIC, 255, 15},
        {kMoveThunderWave, kEffectParalyse, 0, TYPE_ELECTRIC, 255, 20},
        {kMoveSleepPowder, kEffectSleep, 0, TYPE_GRASS, 191, 15},
        {kMoveToxic, kEffectPoison, 0, TYPE_POISON, 216, 10},
        {kMovePoisonGas, kEffectPoison, 0, TYPE_POISON, 140, 40},
        {kMoveSwordsDance, kEffectAttackUp2, 0, TYPE_NORMAL, 255, 30},
        {kMoveGrowl, kEffectAttackDown, 0, TYPE_NORMAL, 255, 40},
        {kMoveScreech, kEffectAttackDown2, 0, TYPE_NORMAL, 216, 40},
        {kMoveSelfDestruct, kEffectSelfDestruct, 130, TYPE_NORMAL, 255, 5},
        {kMoveCounter, 0, 1, TYPE_FIGHTING, 255, 20},
        {kMoveQuickAttack, 0, 40, TYPE_NORMAL, 255, 30},
        {kMoveDoubleKick, kEffectTwoHits, 30, TYPE_FIGHTING, 255, 30},
        {kMoveFuryAttack, kEffectMultiHit, 15, TYPE_NORMAL, 216, 20},
        {kMoveMetronome, kEffectRandomMove, 0, TYPE_NORMAL, 255, 10},
        {kMoveMirror, kEffectMirror, 0, TYPE_NORMAL, 255, 20},
        {kMoveStruggle, kEffectRecoil, 50, TYPE_NORMAL, 255, 10},
        {kMoveRest, kEffectHeal, 0, 24, 255, 10},
        {kMoveRecover, kEffectHeal, 0, TYPE_NORMAL, 255, 20},
        {kMoveSubstitute, kEffectSubstitute, 0, TYPE_NORMAL, 255, 10},
        {kMoveSeismicToss, kEffectFixedDamage, 1, TYPE_FIGHTING, 255, 20},
        {kMovePsywave, kEffectFixedDamage, 1, 24, 204, 15},
        {kMoveTwenty, kEffectFixedDamage, 1, TYPE_NORMAL, 229, 20},
        {kMoveForty, kEffectFixedDamage, 1, 26, 255, 10},
        {kMoveLevelToo, kEffectFixedDamage, 1, 8, 255, 15},
        {kMoveSuperFang, kEffectHalving, 1, TYPE_NORMAL, 229, 10},
        {kMoveFissure, kEffectOneHitKnockOut, 1, TYPE_GROUND, 76, 5},
        {kMoveHighJumpKick, kEffectCrashingKick, 85, TYPE_FIGHTING, 229, 20},
        {kMoveBide, kEffectStoring, 0, TYPE_NORMAL, 255, 10},
        {kMoveThrash, kEffectRampage, 90, TYPE_NORMAL, 255, 20},
        {kMoveRage, kEffectRage, 20, TYPE_NORMAL, 255, 20},
        {kMoveWrap, kEffectTrapping, 15, TYPE_NORMAL, 216, 20},
        {kMoveHyperBeam, kEffectRecharge, 150, TYPE_NORMAL, 229, 5},
        {kMoveDig, kEffectCharge, 100, TYPE_GROUND, 255, 10},
        {kMoveFly, kEffectFlyingCharge, 70, 2, 242, 15},
        {kMoveDisable, kEffectDisable, 0, TYPE_NORMAL, 140, 20},
        {kMoveMimic, kEffectMimic, 0, TYPE_NORMAL, 255, 10},
        {kMoveLeechSeed, kEffectSeed, 0, TYPE_GRASS, 229, 10},
        {kMoveTransform, kEffectTransform, 0, TYPE_NORMAL, 255, 10},
        {kMoveConversion, kEffectCopyType, 0, TYPE_NORMAL, 255, 30},
        {kMoveHaze, kEffectResetStages, 0, 25, 255, 30},
        {kMoveConfuseRay, kEffectConfuse, 0, 8, 255, 10},
        {kMoveBite, kEffectFlinchLow, 60, TYPE_NORMAL, 255, 25},
        {kMoveReflect, kEffectPhysicalScreen, 0, 24, 255, 20},
        {kMoveLightScreen, kEffectSpecialScreen, 0, 24, 255, 30},
        {kMoveIceBeam, kEffectFreezeHigh, 95, 25, 255, 10},
        {kMoveBlizzard, kEffectFreezeHigh, 120, 25, 229, 5},
        {kMoveAbsorb, kEffectDrain, 20, TYPE_GRASS, 255, 20},
        {kMoveDreamEater, kEffectDrainSleeping, 100, 24, 255, 15},
        {kMoveFocus, kEffectFocus, 0, TYPE_NORMAL, 255, 30},
        {kMoveGuard, kEffectGuard, 0, 25, 255, 30},
        {kMoveShrink, 15, 0, TYPE_NORMAL, 255, 20},
        {kMoveTwineedle, kEffectTwoHitsPoison, 25, 7, 255, 20},
        {kMoveSwift, kEffectNeverMisses, 60, TYPE_NORMAL, 255, 20},
    };
    return rows;
}

// ---- Message templates: "m<id>", then one ":%s" for each text the rules give that message ----
inline std::string TemplateOf(int id) {
    static const std::vector<int> kTwoTexts = {15, 18, 19, 20, 21, 22, 23, 24, 192, 197, 207};
    static const std::vector<int> kNoText = {14,  29,  30,  32,  41,  42,  153, 166, 167, 173, 181, 183, 188,
                                             190, 193, 196, 198, 199, 201, 202, 206, 208, 210, 212, 214};
    const int texts = std::count(kTwoTexts.begin(), kTwoTexts.end(), id) != 0 ? 2
                      : std::count(kNoText.begin(), kNoText.end(), id) != 0   ? 0
                                                                              : 1;
    std::string text = "m" + std::to_string(id);
    for (int i = 0; i < texts; i++) {
        text += ":%s";
    }
    return text;
}

// The battle tables and two participants, each over a roster of its side, in scene mode 2 with side 0 acting.
class BattleWorld {
public:
    BattleWorld() {
        ClearTables();
        FillTables();
        Connect();
    }
    virtual ~BattleWorld() {
        // The effect engine may still name this world's participants as its owners.
        gBattleAnimQueue.battleAnimCurrentOwner = gBattleAnimQueue.battleAnimSecondaryOwner =
            gBattleAnimQueue.battleAnimTertiaryOwner = nullptr;
        BattleParticipants::Reset();
        BattleSceneRecord::Reset();
        BattleMessages::Reset();
        BattleRecords::Reset();
        BattleFaults::Reset();
        ClearTables();
    }
    BattleWorld(const BattleWorld&) = delete;
    BattleWorld& operator=(const BattleWorld&) = delete;

    // The ROM's creature sizes for every model: a body 30 high and 20 across standing on the ground, framed 5 above
    // its aim. Without them every creature is of size 0: the framings that aim at its body put the eye on the ground,
    // under the camera's lowest eye height, and never settle.
    static void GiveCreatureSizes() {
        for (SpeciesModelDimensions& d : sSpeciesModelDimensions) {
            d = SpeciesModelDimensions{20.0f, 30.0f, 0.0f, 5.0f};
        }
    }

    // ---- Tables ----
    static void ClearTables() {
        std::memset(gSpeciesData, 0, sizeof gSpeciesData);
        std::memset(gMoveData, 0, sizeof gMoveData);
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        std::memset(gBattleLearnsets, 0, sizeof gBattleLearnsets);
        std::memset(BattleConstants, 0, sizeof BattleConstants);
        std::memset(BattleStatStageRatios, 0, sizeof BattleStatStageRatios);
        std::memset(gBattleMachineMoveFixes, 0, sizeof gBattleMachineMoveFixes);
        std::memset(D_8006B8C4, 0, sizeof D_8006B8C4);
        std::memset(gBattleTextBlock, 0, sizeof gBattleTextBlock);
        std::memset(sSpeciesModelDimensions, 0, sizeof sSpeciesModelDimensions);
        std::memset(sParticipantFocusOffsets, 0, sizeof sParticipantFocusOffsets);
        std::fill(std::begin(gBattleMessageTemplates), std::end(gBattleMessageTemplates), nullptr);
        for (MoveTextRecord& record : gMoveTexts) {
            record = {};
        }
    }

    void FillTables() {
        SetSpecies(kSpeciesFire, 39, 52, 43, 65, 50, TYPE_FIRE, TYPE_FIRE);
        SetSpecies(kSpeciesWater, 44, 48, 65, 43, 50, kTypeWater, kTypeWater);
        SetSpecies(kSpeciesGrass, 45, 49, 49, 45, 65, TYPE_GRASS, TYPE_POISON);
        SetSpecies(kSpeciesRock, 40, 80, 100, 20, 30, kTypeRock, TYPE_GROUND);
        SetSpecies(kSpeciesNormal, 30, 56, 35, 72, 25, TYPE_NORMAL, TYPE_NORMAL);
        SetSpecies(kSpeciesFast, 60, 50, 70, 140, 80, TYPE_ELECTRIC, TYPE_ELECTRIC);
        for (const MoveRow& row : MoveRows()) {
            gMoveData[row.id - 1] = {row.id, row.effect, row.power, row.type, row.accuracy, row.mp};
        }
        for (int m = 1; m <= MOVE_COUNT; m++) {
            if (gMoveData[m - 1].moveId == 0) {
                gMoveData[m - 1] = {static_cast<u8>(m), 0, 0, TYPE_NORMAL, 255, 10};
            }
            mMoveNames[m - 1] = "mv" + std::to_string(m);
            gMoveTexts[m - 1].texts[1] = mMoveNames[m - 1].c_str();
        }
        // Used-move forms: Tackle form 0, Ember form 1, Water Gun form 2, Thunder form 3, the rest form 4.
        BattleConstants[BATTLE_CONSTANTS_USED_MOVE_FORM0] = kMoveTackle;
        BattleConstants[BATTLE_CONSTANTS_USED_MOVE_FORM1] = kMoveEmber;
        BattleConstants[BATTLE_CONSTANTS_USED_MOVE_FORM2] = kMoveWaterGun;
        BattleConstants[BATTLE_CONSTANTS_USED_MOVE_FORM3] = kMoveThunder;
        // Every stage ratio neutral unless a test sets one: stage s is (s, 7) for accuracy and the stats alike.
        for (int stage = 1; stage <= 13; stage++) {
            u8* accuracy = &BattleConstants[BATTLE_CONSTANTS_ACCURACY_RATIOS + 2 * (stage - 1)];
            accuracy[0] = static_cast<u8>(stage < 7 ? 2 : stage - 5);
            accuracy[1] = static_cast<u8>(stage < 7 ? 9 - stage : 2);
            u8* stat = &BattleStatStageRatios[BATTLE_STAT_RATIO_PAIRS + 2 * stage];
            stat[0] = accuracy[0];
            stat[1] = accuracy[1];
        }
        BattleStatStageRatios[BATTLE_HIGH_CRITICAL_MOVES] = kMoveKarate;
        PutList(BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_DAMAGE, kInsteadOfDamage);
        PutList(BATTLE_CONSTANTS_EFFECTS_BEFORE_DAMAGE, kBeforeDamage);
        PutList(BATTLE_CONSTANTS_EFFECTS_HIT_TEST_ONLY, kHitTestOnly);
        PutList(BATTLE_CONSTANTS_EFFECTS_INSTEAD_OF_APPLYING, kInsteadOfApplying);
        PutList(BATTLE_CONSTANTS_EFFECTS_AFTER_DAMAGE, kAfterDamage);
        PutList(BATTLE_CONSTANTS_EFFECTS_NOT_AFTER_DAMAGE, kNotAfterDamage);
        SetChart({{kTypeWater, TYPE_FIRE, 20},
                  {kTypeWater, kTypeRock, 20},
                  {TYPE_FIRE, kTypeWater, 5},
                  {TYPE_ELECTRIC, TYPE_GROUND, 0},
                  {TYPE_NORMAL, kTypeRock, 5},
                  {TYPE_FIRE, TYPE_GRASS, 20}});
        for (int id = 0; id < BATTLE_MESSAGE_TEMPLATE_COUNT; id++) {
            mTemplates[id] = TemplateOf(id);
            gBattleMessageTemplates[id] = mTemplates[id].c_str();
        }
        std::memcpy(&gBattleTextBlock[BATTLE_TEXT_FAINT_LINE], "faint", 6);
        std::memcpy(&gBattleTextBlock[BATTLE_TEXT_NUMBER_FORMAT], "x%d", 4);
    }

    static void SetSpecies(u8 species, u8 hp, u8 attack, u8 defense, u8 speed, u8 special, u8 type1, u8 type2) {
        SpeciesData& data = gSpeciesData[species - 1];
        data.speciesId = species;
        data.baseHitPoints = hp;
        data.baseAttack = attack;
        data.baseDefense = defense;
        data.baseSpeed = speed;
        data.baseSpecial = special;
        data.type1 = type1;
        data.type2 = type2;
    }

    struct ChartRow {
        u8 attack, defending, multiplier;
    };
    // The chart rows in order and the end mark.
    static void SetChart(std::initializer_list<ChartRow> rows) {
        int at = BATTLE_CONSTANTS_TYPE_CHART;
        for (const ChartRow& row : rows) {
            BattleConstants[at++] = row.attack;
            BattleConstants[at++] = row.defending;
            BattleConstants[at++] = row.multiplier;
        }
        BattleConstants[at] = BATTLE_TYPE_CHART_END;
    }

    static void PutList(int position, const std::vector<u8>& effects) {
        std::copy(effects.begin(), effects.end(), &BattleConstants[position]);
    }

    // ---- The battle ----
    void Connect() {
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mSides[side].teamMember[0] = &mRosters[side][0];
            mSides[side].teamMember[1] = &mRosters[side][1];
            mSides[side].tagTeamSize = 1;
            mRosters[side][0].controllerPort = static_cast<u8>(side);
            mRosters[side][1].controllerPort = static_cast<u8>(side + 2);
            ActiveVorplin& p = *mParticipants[side];
            p.side = &mSides[side];
            p.teamRoster = &mRosters[side][0];
            p.facingDirection = side == 0 ? 1 : -1;
            p.displayObject.scale = {1.0f, 1.0f, 1.0f};
            gBattleParticipants.activeVorplin[side] = &p;
        }
        gBattleParticipants.side1ActiveVorplin = mParticipants[0].get();
        gBattleParticipants.side2ActiveVorplin = mParticipants[1].get();
        mScene.mode = SCENE_MODE_TURN;
        gBattleSceneRecord.battleScene = &mScene;
        gBattleMessages.battleMessageQueues[0] = &mMessages;
    }

    ActiveVorplin& P(int side) { return *mParticipants[side]; }
    BattleCrinRuntime& Rt(int side) { return mParticipants[side]->state.runtime; }
    TeamRoster& Roster(int side, int member = 0) { return mRosters[side][member]; }
    BattleSide& Side(int side) { return mSides[side]; }
    BattleScene& Scene() { return mScene; }
    BattleMessageQueue& Messages() { return mMessages; }

    // A creature at its level with its moves (MP 10 each), stats and nickname, in slot `index` of the roster.
    struct CrinSpec {
        u8 species = kSpeciesNormal;
        u8 level = 50;
        std::array<u8, 4> moves = {kMoveTackle, 0, 0, 0};
        u16 hp = 100;
        u16 maxHp = 100;
        u16 attack = 100, defense = 100, speed = 100, special = 100;
        u8 status = 0;
        const char* nickname = "NICK";
    };
    // `crin` made anew from `spec`: its types from the species table, 10 MP for each move.
    static void FillCrin(BattleCrin& crin, const CrinSpec& spec) {
        crin = {};
        crin.species.id = spec.species;
        crin.level = spec.level;
        crin.hp = spec.hp;
        crin.maxHp = spec.maxHp;
        crin.attack = spec.attack;
        crin.defense = spec.defense;
        crin.speed = spec.speed;
        crin.special = spec.special;
        crin.statusCondition = spec.status;
        crin.type1 = gSpeciesData[spec.species - 1].type1;
        crin.type2 = gSpeciesData[spec.species - 1].type2;
        for (int slot = 0; slot < 4; slot++) {
            crin.moves[slot] = spec.moves[slot];
            crin.mp[slot] = spec.moves[slot] != 0 ? 10 : 0;
        }
        std::strncpy(reinterpret_cast<char*>(crin.nickname), spec.nickname, sizeof crin.nickname);
    }
    BattleCrin& PutCrin(int side, int index, const CrinSpec& spec, int member = 0) {
        BattleCrin& crin = mRosters[side][member].vorplinPicked[index];
        FillCrin(crin, spec);
        TeamRoster& roster = mRosters[side][member];
        roster.numberOfVorplinBrought = static_cast<u8>(std::max<int>(roster.numberOfVorplinBrought, index + 1));
        return crin;
    }

    // ---- Messages ----
    // The message id a slot holds (its kind byte), or -1 when the slot is empty.
    int SlotId(int slot) const { return mMessages.slots[slot][1] != 0 ? mMessages.slots[slot][0] : -1; }
    std::string SlotText(int slot) const { return reinterpret_cast<const char*>(&mMessages.slots[slot][1]); }
    // Every filled slot as (slot, id).
    std::vector<std::pair<int, int>> SlotIds() const {
        std::vector<std::pair<int, int>> ids;
        for (int slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
            if (SlotId(slot) >= 0) {
                ids.emplace_back(slot, SlotId(slot));
            }
        }
        return ids;
    }
    void ClearSlots() { std::memset(mMessages.slots, 0, sizeof mMessages.slots); }

private:
    std::array<std::unique_ptr<ActiveVorplin>, 2> mParticipants = {std::make_unique<ActiveVorplin>(),
                                                                   std::make_unique<ActiveVorplin>()};
    TeamRoster mRosters[2][2]{};
    BattleSide mSides[2]{};
    BattleScene mScene{};
    BattleMessageQueue mMessages{};
    std::array<std::string, BATTLE_MESSAGE_TEMPLATE_COUNT> mTemplates;
    std::array<std::string, MOVE_COUNT> mMoveNames;
};

} // namespace BattleTesting
