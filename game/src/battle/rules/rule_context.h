#ifndef GAME_BATTLE_RULES_RULE_CONTEXT_H
#define GAME_BATTLE_RULES_RULE_CONTEXT_H

/* What every rule reads: the acting participant and its target, their nicknames, the scene's outcome fields, the
 * effect lists of the battle constants and the index of a creature's healing-sleep counter. */

#include "game/battle/battle_faults.h"
#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/battle/participants.h"

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the byte value is among the first `length` bytes of `list`. */
s32 Battle_IsByteInArray(u8 value, const u8* list, s32 length);

#ifdef __cplusplus
}

namespace BattleRules {

// Moves and effects that the rules treat by their number.
enum RuleMove : u8 { kMoveRandom = 118, kMoveMirror = 119 };
enum RuleEffect : u8 { kEffectSelfDestruct = 7, kEffectDrainSleeping = 8, kEffectFlyingCharge = 43 };

// The scene record the rules write their outcome into; a scratch one outside a battle.
BattleScene& Scene();

inline const u8* ActingNickname() {
    return ActiveVorplin_GetNickname(Battle_ActingParticipant());
}

inline const u8* TargetNickname() {
    return ActiveVorplin_GetNickname(Battle_TargetParticipant());
}

inline bool EffectInList(u8 effect, int position, int count) {
    return Battle_IsByteInArray(effect, &BattleConstants[position], count) != 0;
}

// The attract and scripted demos, in which a missed move does not count as failed.
inline bool DemoMode() {
    const s32 mode = Scene().mode;
    return mode == SCENE_MODE_ATTRACT_CHOOSE || mode == SCENE_MODE_ATTRACT_TURN || mode == SCENE_MODE_DEMO_CHOOSE ||
           mode == SCENE_MODE_DEMO_TURN;
}

inline bool IsAsleep(const BattleCrinRuntime& creature) {
    return (creature.statusCondition & CRIN_STATUS_SLEEP_TURNS) != 0;
}

// The healing-sleep counter of the creature at `rosterIndex` of team member `teamMember`: team member x 3 + roster
// index, or null (logged) past the six counters.
u8* RestSleepCounter(BattleCrinRuntime& creature, s32 teamMember, s32 rosterIndex);

// The stat pair {numerator, denominator} for a stage: accuracy and evasion from the battle constants, the four
// stats from the stat-stage ratios. A stage outside 1 to 13 is taken at its nearest end, a denominator of 0 as 1.
struct StageRatio {
    u32 numerator;
    u32 denominator;
};
StageRatio AccuracyRatio(s32 stage);
StageRatio StatRatio(s32 stage);

} // namespace BattleRules

namespace BattleRuleContext {
// The scratch scene the rules write without a scene record, zeroed as at program start.
void Reset();
} // namespace BattleRuleContext
#endif

#endif
