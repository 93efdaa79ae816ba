/*
 * Works out, after an action, what poison, burn and seeding will cost the user, then decides
 * whether a creature or a whole side is down. The losses go into forecast fields
 * (`hpAfterPoisonBurn`, `hpAfterMove073`) and leave `hp` as it is; they start from `pendingHp`
 * when an effect such as recoil has set one. The faint tests read those forecasts, so the residual
 * step has to run before them. Each test sums the HP of the side with one chosen field for the
 * active creature, and ends in a single faint or in the defeat of the side.
 */
#include "game/battle/rules/faint.h"

#include "game/battle/messages/battle_message.h"
#include "game/battle/rules/rule_context.h"

#include <algorithm>

using namespace BattleRules;

namespace {

constexpr u8 kPoisonedOrBurned = CRIN_STATUS_POISONED | CRIN_STATUS_BURNED;
// Marks `pendingHp` as unset. Zero cannot serve for this, because a pending HP of 0 means that the
// creature goes down.
constexpr u16 kNoPendingHp = 0xFFFF;
constexpr s32 kRosterSize = 6;

// The values are handed to `BattleMessage_Send` as message ids, so they are data and cannot be
// renumbered freely.
enum FaintMessage {
    kMsgPoisonLoss = 0,
    kMsgBurnLoss = 1,
    kMsgSeedDrain = 2,
    kMsgFainted = 3,
    kMsgFoeHealthy = 33,
    kMsgFoeHurt = 34,
    kMsgFoeWeak = 35,
    kMsgFoeNearlyDown = 36,
    kMsgNoDamage = 37,
    kMsgLittleDamage = 38,
    kMsgGoodDamage = 39,
    kMsgGreatDamage = 40
};

constexpr s32 kSlotDamageComment = 5;
constexpr s32 kSlotPoisonBurn = 7;
constexpr s32 kSlotSeed = 8;

// A quarter of the maximum HP as the comments divide by it: at least 1.
s32 QuarterOfMaxHp(u16 maxHp) {
    // Callers divide by the result after multiplying by 25, which gives a percentage: 60 HP of 200
    // is 60 * 25 / 50 = 30.
    if (maxHp < 4) {
        Battle_ReportFault(BattleFault::ZeroDivisor, "battle: a maximum HP of {} makes no quarter; 1 is used", maxHp);
        return 1;
    }
    return maxHp / 4;
}

// A sixteenth of the maximum HP, but at least 1, so that a creature with less than 16 still loses
// something: 160 gives 10, 15 gives 1.
u16 TickLoss(const BattleCrinRuntime& creature) {
    return std::max<u16>(creature.maxHp / 16, 1);
}

// The HP that residual losses start from: the result of recoil or the like when one is pending,
// otherwise the current HP.
u16 ResidualBase(const BattleCrinRuntime& creature) {
    return creature.pendingHp == kNoPendingHp ? creature.hp : creature.pendingHp;
}

// Every roster loop here takes its bound from this, so a corrupt count cannot run past the six
// entries.
s32 BroughtCount(const TeamRoster& roster) {
    if (roster.numberOfVorplinBrought > kRosterSize) {
        Battle_ReportFault(BattleFault::RosterIndex, "battle: a roster brings {} creatures; the six it holds count",
                           roster.numberOfVorplinBrought);
        return kRosterSize;
    }
    return roster.numberOfVorplinBrought;
}

// The other roster of a two-member side, or null when the participant has no side or fights
// without a partner.
TeamRoster* PartnerRoster(const ActiveVorplin* participant) {
    const BattleSide* side = participant->side;
    if (side == nullptr || side->tagTeamSize != 2) {
        return nullptr;
    }
    return side->teamMember[participant->state.teamMemberIndex == 0 ? 1 : 0];
}

// The side's HP: the participant's own creature by `own`, every other brought creature by its roster HP.
u32 SideHp(const ActiveVorplin* participant, u16 own) {
    u32 sum = 0;
    if (const TeamRoster* roster = participant->teamRoster; roster != nullptr) {
        for (s32 i = 0; i < BroughtCount(*roster); i++) {
            // The active creature's roster entry is passed over in favour of `own`, which lets a
            // caller ask about HP that is still only a forecast. The partner's creatures below all
            // count by roster HP.
            sum += i == participant->state.rosterIndex ? own : roster->vorplinPicked[i].hp;
        }
    }
    if (const TeamRoster* partner = PartnerRoster(participant); partner != nullptr) {
        for (s32 i = 0; i < BroughtCount(*partner); i++) {
            sum += partner->vorplinPicked[i].hp;
        }
    }
    return sum;
}

// `Battle_CheckFaintAfterMove` comes here with an `own` of 0, so the sum is what the rest of the
// side has left. Any HP makes it a single faint; none makes it a defeat, which skips the clean-up
// in `Battle_HandleFaint`. The damage comment goes first because it reads `faintState`, which the
// next line overwrites.
void CheckSideFainted(ActiveVorplin* participant, u16 own) {
    if (SideHp(participant, own) > 0) {
        Battle_HandleFaint(participant);
        return;
    }
    Battle_FormatDamageComment(participant);
    participant->state.faintState = FAINT_SIDE_DEFEATED;
}

// Whether some brought creature of the roster has the status bits without a healing-sleep counter of its own.
bool RosterUnderLimit(ActiveVorplin* target, const TeamRoster* roster, s32 teamMember, u8 statusBits) {
    if (roster == nullptr) {
        return false;
    }
    for (s32 i = 0; i < BroughtCount(*roster); i++) {
        if ((roster->vorplinPicked[i].statusCondition & statusBits) == 0) {
            continue;
        }
        // A running counter means the creature put itself to sleep, and such a sleep does not use
        // up the limit.
        const u8* counter = RestSleepCounter(target->state.runtime, teamMember, i);
        if (counter == nullptr || *counter == 0) {
            return true;
        }
    }
    return false;
}

// Looks through the target's own roster first, then the partner's under the other member index, so
// a tag team shares one limit.
s32 LimitInEffect(ActiveVorplin* target, u8 statusBits) {
    const s32 teamMember = target->state.teamMemberIndex;
    if (RosterUnderLimit(target, target->teamRoster, teamMember, statusBits)) {
        return 1;
    }
    return RosterUnderLimit(target, PartnerRoster(target), teamMember == 0 ? 1 : 0, statusBits) ? 1 : 0;
}

} // namespace

extern "C" {

// With the target down the user takes no residual loss. Poison and burn come before the seed
// because the seed step continues from the HP they leave.
void Battle_ApplyResidualEffects(void) {
    if (gBattleRecords.battleTarget->hp == 0) {
        return;
    }
    Battle_ApplyPoisonOrBurnDamage();
    Battle_ApplyMove073Damage();
}

void Battle_ApplyPoisonOrBurnDamage(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if ((user.statusCondition & kPoisonedOrBurned) == 0) {
        return;
    }
    BattleMessage_Send(kSlotPoisonBurn,
                       (user.statusCondition & CRIN_STATUS_POISONED) != 0 ? kMsgPoisonLoss : kMsgBurnLoss,
                       ActingNickname());
    u16 loss = TickLoss(user);
    // Bad poison grows with each tick: at a maximum of 160 HP the first loss is 10 and the second
    // 20.
    if ((user.uniqueStatusFlags & UNIQUE_BADLY_POISONED) != 0) {
        user.toxicCounter++;
        loss = static_cast<u16>(loss * user.toxicCounter);
    }
    const u16 base = ResidualBase(user);
    // The seed field gets the same value, as the starting point for `Battle_ApplyMove073Damage` if
    // the user is seeded too.
    user.hpAfterPoisonBurn = user.hpAfterMove073 = base > loss ? static_cast<u16>(base - loss) : 0;
    gBattleRecords.battleTarget->hpAfterPoisonBurn = gBattleRecords.battleTarget->hp;
}

// Here the battle user is the seeded creature and the battle target receives the drain.
void Battle_ApplyMove073Damage(void) {
    BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if ((user.volatileStatusFlags & VOLATILE_SEEDED) == 0) {
        return;
    }
    // Without poison or burn the previous step returned early and left this field alone, so it is
    // loaded here.
    if ((user.statusCondition & kPoisonedOrBurned) == 0) {
        user.hpAfterMove073 = ResidualBase(user);
    }
    u16 drain = TickLoss(user);
    // The counter is shared with poison and advances again. From a counter of 0, 100 HP and a
    // maximum of 160, poison takes 10 and the seed then takes 20, leaving 70.
    if ((user.uniqueStatusFlags & UNIQUE_BADLY_POISONED) != 0) {
        user.toxicCounter++;
        drain = static_cast<u16>(drain * user.toxicCounter);
    }
    // When less HP is left than the drain asks for, the user ends at 0 and the other creature
    // gains nothing.
    if (user.hpAfterMove073 < drain) {
        user.hpAfterMove073 = 0;
        drain = 0;
    } else {
        user.hpAfterMove073 -= drain;
    }
    BattleCrinRuntime& seeder = *gBattleRecords.battleTarget;
    seeder.hpAfterMove073 = static_cast<u16>(std::min<u32>(u32{seeder.hp} + drain, seeder.maxHp));
    BattleMessage_Send(kSlotSeed, kMsgSeedDrain, ActingNickname());
}

// The target is tested before the user, so both can go down in one action. The forecasts count
// only while both still stand, and the chain stops at the first that reaches 0. Each residual
// field is read only under its status bit, since otherwise it was not written for this action.
void Battle_CheckFaintAfterMove(void) {
    ActiveVorplin* acting = Battle_ActingParticipant();
    ActiveVorplin* target = Battle_TargetParticipant();
    const BattleCrinRuntime& user = *gBattleRecords.battleUser;
    if (gBattleRecords.battleTarget->hp == 0) {
        Battle_CheckAllBroughtFainted_Hp(target);
    }
    if (user.hp == 0) {
        Battle_CheckAllBroughtFainted_Hp(acting);
        return;
    }
    if (gBattleRecords.battleTarget->hp == 0) {
        return;
    }
    if (user.pendingHp == 0) {
        Battle_CheckAllBroughtFainted_PendingHp(acting);
    } else if ((user.statusCondition & kPoisonedOrBurned) != 0 && user.hpAfterPoisonBurn == 0) {
        Battle_CheckAllBroughtFainted_PoisonBurn(acting);
    } else if ((user.volatileStatusFlags & VOLATILE_SEEDED) != 0 && user.hpAfterMove073 == 0) {
        Battle_CheckAllBroughtFainted_Move073(acting);
    }
}

// The four variants differ only in the runtime field that stands for the active creature's HP.
void Battle_CheckAllBroughtFainted_Hp(ActiveVorplin* participant) {
    CheckSideFainted(participant, participant->state.runtime.hp);
}

void Battle_CheckAllBroughtFainted_PendingHp(ActiveVorplin* participant) {
    CheckSideFainted(participant, participant->state.runtime.pendingHp);
}

void Battle_CheckAllBroughtFainted_PoisonBurn(ActiveVorplin* participant) {
    CheckSideFainted(participant, participant->state.runtime.hpAfterPoisonBurn);
}

void Battle_CheckAllBroughtFainted_Move073(ActiveVorplin* participant) {
    CheckSideFainted(participant, participant->state.runtime.hpAfterMove073);
}

// Ends the foe's multi-hit sequence and clears the fallen creature's battle conditions except the
// seeded bit.
void Battle_HandleFaint(ActiveVorplin* participant) {
    BattleCrinRuntime& foe = ActiveVorplin_GetFoe(participant)->state.runtime;
    foe.effectCounter = 0;
    foe.lastMove = 0;
    foe.immobilizedReason &= ~IMMOBILIZED_MULTI_HIT;
    BattleCrinRuntime& rt = participant->state.runtime;
    rt.immobilizedReason = 0;
    rt.volatileStatusFlags &= VOLATILE_SEEDED;
    rt.uniqueStatusFlags = 0;
    rt.disabledMoveState = 0;
    rt.scaleResize = 0;
    rt.disabledMove = 0;
    rt.lastMove = 0;
    // A replacement that has already been chosen must not be lost, so that state is kept.
    if (participant->state.faintState != FAINT_SWITCH_CHOSEN) {
        participant->state.faintState = FAINT_IN_THIS_ACTION;
    }
    Battle_FormatDamageComment(participant);
    BattleMessage_Send(BATTLE_MESSAGE_SIDE_SLOT + BattleScene_GetParticipantSideIndex(participant), kMsgFainted,
                       ActiveVorplin_GetNickname(participant));
}

s32 Battle_SleepLimitInEffect(ActiveVorplin* target) {
    return LimitInEffect(target, CRIN_STATUS_SLEEP_TURNS);
}

s32 Battle_FreezeLimitInEffect(ActiveVorplin* target) {
    return LimitInEffect(target, CRIN_STATUS_FROZEN);
}

void BattleMessage_ShowDamage(s32 a, s32 b) {
    ActiveVorplin* speaker = gBattleParticipants.activeVorplin[a & 1];
    const BattleCrinRuntime& foe = gBattleParticipants.activeVorplin[b & 1]->state.runtime;
    s32 percent = 0;
    // A foe at 0 HP leaves the noted HP unchanged, and the healthy line is picked although
    // `percent` is 0.
    if (foe.hp != 0) {
        speaker->state.foeHpBeforeMove = foe.hp;
        percent = foe.hp * 25 / QuarterOfMaxHp(foe.maxHp);
    }
    const s32 id = foe.hp == 0 || percent >= 70 ? kMsgFoeHealthy
                   : percent >= 40              ? kMsgFoeHurt
                   : percent >= 10              ? kMsgFoeWeak
                                                : kMsgFoeNearlyDown;
    BattleMessage_Send(0, id, ActiveVorplin_GetNickname(speaker));
}

void Battle_FormatDamageComment(ActiveVorplin* participant) {
    const BattleCrinRuntime& foe = ActiveVorplin_GetFoe(participant)->state.runtime;
    // Signed, because the foe may have healed since its HP was noted; a clear gain is negative and
    // gets the little-damage line. The division truncates: from 150 to 50 HP of 200 gives 50, good
    // damage, while losing 1 HP of 400 gives 0, no damage.
    const s32 lost = (static_cast<s32>(participant->state.foeHpBeforeMove) - foe.hp) * 25 / QuarterOfMaxHp(foe.maxHp);
    const s32 id = lost == 0   ? kMsgNoDamage
                   : lost < 30 ? kMsgLittleDamage
                   : lost < 70 ? kMsgGoodDamage
                               : kMsgGreatDamage;
    BattleMessage_Send(kSlotDamageComment, id, ActiveVorplin_GetNickname(participant));
    // While a replacement is awaited, the line from the text block is formatted into the same slot
    // after the comment.
    if (participant->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        BattleMessage_Format(kSlotDamageComment, 0,
                             reinterpret_cast<const char*>(&gBattleTextBlock[BATTLE_TEXT_FAINT_LINE]));
    }
}

} // extern "C"
