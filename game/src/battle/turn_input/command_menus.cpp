/*
 * Drives one side's command, move, switch and forfeit menus from its pads, a step a frame.
 * `selectedCommandOption` says which menu is open and `selectedCommand` what is being chosen;
 * BattleScene_HandlePlayerActionInput reads the buttons, runs the switch menu or forfeit prompt
 * itself and leaves the move menu to its caller. An accepted move or roster slot makes the side
 * ready, after which L can reopen the choice until both sides are committed. A caption on show
 * holds up the move and switch menus until a button clears it. On a side of two rosters,
 * `menuTeamMemberIndex` and `controller` keep track of whose pad is in charge.
 */
#include "game/battle/turn_input/command_menus.h"

#include "game/audio/audio_effects.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participant_cues.h"
#include "game/battle/participants.h"
#include "game/battle/turn_input/command_input.h"
#include "port/app/game_hooks.h"

#include <cstring>
#include <iterator>

namespace {

// START and the D-pad are left out, so they do not dismiss a caption.
constexpr u16 kMenuAnyClearButton =
    A_BUTTON | B_BUTTON | Z_TRIG | L_TRIG | R_TRIG | U_CBUTTONS | D_CBUTTONS | L_CBUTTONS | R_CBUTTONS;
constexpr u16 kMenuCButtons = U_CBUTTONS | D_CBUTTONS | L_CBUTTONS | R_CBUTTONS;
// The low six bits of an MP byte are the points left. The upper two do not count, so a byte of
// 0x40 is an empty slot.
constexpr u8 kMenuMpMask = 0x3F;

// A null pad reads as no button pressed, which lets the menus pass on what BattleMenu_SidePad
// returns without a test of their own.
u16 MenuPressed(const Controller* pad) {
    return pad != nullptr ? pad->buttonPressed : 0;
}

u16 MenuHeld(const Controller* pad) {
    return pad != nullptr ? pad->buttonDown : 0;
}

// `id` must be below BATTLE_CAPTION_COUNT. A text that is not loaded is reported and shown as an
// empty string, so callers get a valid pointer either way.
const char* MenuCaption(s32 id) {
    const char* text = gBattleMenuCaptionTexts[id];
    if (text == nullptr) {
        Battle_ReportFault(BattleFault::MissingText, "battle: menu caption {} is not in the battle data", id);
        return "";
    }
    return text;
}

bool MenuCaptionShown(const ActiveVorplin* p) {
    return p->captionState.active != 0;
}

void MenuShowCaption(ActiveVorplin* p, s32 id) {
    ActiveVorplin_ClearCaption(p);
    ActiveVorplin_ShowCaption(p, MenuCaption(id), ActiveVorplin_GetNickname(p));
}

// The two lines of the no-move caption as one text: the nickname goes into the first.
void MenuShowNoMovesCaption(ActiveVorplin* p) {
    // Zeroed so that the first strncat finds an empty string to append to. The limit of strncat
    // leaves out the terminator, hence the size less one and less what is already there; a text
    // that is too long is cut.
    char format[BATTLE_TEXT_BYTES] = {};
    std::strncat(format, MenuCaption(BATTLE_CAPTION_NO_MOVES_LINE1), sizeof format - 1);
    std::strncat(format, "\n", sizeof format - 1 - std::strlen(format));
    std::strncat(format, MenuCaption(BATTLE_CAPTION_NO_MOVES_LINE2), sizeof format - 1 - std::strlen(format));
    ActiveVorplin_ClearCaption(p);
    ActiveVorplin_ShowCaption(p, format, ActiveVorplin_GetNickname(p));
}

TeamRoster* MenuSideRoster(const ActiveVorplin* p, s32 which) {
    if (p->side == nullptr || which < 0 || which > 1) {
        return nullptr;
    }
    return p->side->teamMember[which];
}

// Any size but 2, or no side at all, counts as one roster.
s32 MenuRosterCount(const ActiveVorplin* p) {
    return p->side != nullptr && p->side->tagTeamSize == 2 ? 2 : 1;
}

// The participant is already out on the field: the slot is its fighting creature of the menu roster.
bool MenuSlotIsFighting(const ActiveVorplin* p, s32 slot) {
    return slot == p->state.rosterIndex && p->state.menuTeamMemberIndex == p->state.teamMemberIndex;
}

// The pad of roster 0 pressing one of `mask` takes the menus over for it; otherwise, on a side of two rosters, the
// pad of roster 1. 1 when one did.
s32 MenuTakeControlOn(ActiveVorplin* p, u16 mask) {
    if (MenuPressed(BattleMenu_SidePad(p, 0)) & mask) {
        BattleMenu_TakeOverMenus(p, 0);
        return 1;
    }
    if (MenuRosterCount(p) == 2 && (MenuPressed(BattleMenu_SidePad(p, 1)) & mask)) {
        BattleMenu_TakeOverMenus(p, 1);
        return 1;
    }
    return 0;
}

// Callers set `moveIndex` or `actionChosen` first, since the side may be committed in this same
// frame. The indicator's phase starts again from 0.
void MenuMakeReady(ActiveVorplin* p) {
    p->state.actionDelayTimer = 0;
    p->state.selectedCommandOption = BATTLE_MENU_READY;
    p->state.showingCommandOptions = 0;
}

// PORT_DEBUG_WEAK_COM: the computer's creatures near fainting, so that a battle can be driven to its end quickly.
void MenuApplyWeakCom(ActiveVorplin* p, ActiveVorplin* foe) {
    if (!Port_DebugWeakCom() || foe->teamRoster == nullptr || (foe->teamRoster->isHuman & 0x02) == 0) {
        return;
    }
    BattleCrin* shown = BattleScene_GetShownCrin(foe);
    if (shown == nullptr) {
        return;
    }
    // HP is held both in the fighting state and in the picked roster record, so both are lowered.
    // Neither is raised: a shown creature already at 0 stays at 0.
    if (foe->state.runtime.hp > 1) {
        foe->state.runtime.hp = 1;
    }
    for (BattleCrin& crin : foe->teamRoster->vorplinPicked) {
        if (&crin == shown) {
            crin.hp = crin.hp > 1 ? 1 : crin.hp;
        } else {
            crin.hp = 0;
        }
    }
    (void)p;
}

} // namespace

extern "C" {

const char* gBattleMenuCaptionTexts[BATTLE_CAPTION_COUNT];

// On a side of one roster `which` is ignored and both indexes give the same pad, so callers can OR
// pads 0 and 1 without asking how many rosters there are.
Controller* BattleMenu_SidePad(const ActiveVorplin* participant, s32 which) {
    const TeamRoster* roster = MenuSideRoster(participant, MenuRosterCount(participant) == 2 ? which : 0);
    return roster != nullptr ? BattleMenu_RosterPad(roster) : nullptr;
}

// The MP values are ORed, not added: 5 and 3 give 7. The result is meant for a test against zero,
// which holds exactly when no slot outside the disabled one has points left.
u8 BattleMenu_UsableMp(const ActiveVorplin* participant) {
    const BattleCrinRuntime& rt = participant->state.runtime;
    // The upper four bits name the slot: 0x23 gives slot 2. With no disable, -1 matches no slot.
    const s32 disabledSlot = rt.disabledMoveState != 0 ? rt.disabledMoveState >> 4 : -1;
    u8 usable = 0;
    for (s32 slot = 0; slot < 4; slot++) {
        if (slot != disabledSlot) {
            usable |= rt.mp[slot] & kMenuMpMask;
        }
    }
    return usable;
}

s32 BattleMenu_MustUseMove165(const ActiveVorplin* participant) {
    return BattleMenu_UsableMp(participant) == 0 ? 1 : 0;
}

s32 BattleMenu_IsSlotDisabled(const ActiveVorplin* participant, s32 slot) {
    const u8 state = participant->state.runtime.disabledMoveState;
    // The low four bits must be nonzero, because slot 0 in the upper bits looks the same as no
    // disable: 0x03 disables slot 0, 0x00 nothing.
    return (state & 0x0F) != 0 && (state >> 4) == slot ? 1 : 0;
}

void BattleMenu_TakeOverMenus(ActiveVorplin* participant, s32 which) {
    ActiveVorplinState& st = participant->state;
    // Saved before it is overwritten, because BattleScene_SelectActiveController goes back to this
    // roster when a switch is called off.
    st.prevMenuTeamMemberIndex = st.menuTeamMemberIndex;
    st.menuTeamMemberIndex = static_cast<u8>(MenuRosterCount(participant) == 2 ? which : 0);
    st.controller = BattleMenu_SidePad(participant, which);
}

void BattleScene_SelectActiveController(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    st.menuTeamMemberIndex = st.prevMenuTeamMemberIndex;
    st.controller = BattleMenu_SidePad(participant, st.menuTeamMemberIndex);
}

s32 BattleMenu_TakeControlOnBPress(ActiveVorplin* participant) {
    return MenuTakeControlOn(participant, B_BUTTON);
}

s32 BattleMenu_TakeControlOnCButtonPress(ActiveVorplin* participant) {
    const TeamRoster* first = MenuSideRoster(participant, 0);
    // The mask has to match the buttons BattleMenu_HandleSwitchButtons takes as slots: three C
    // buttons for a roster of three, otherwise A, B and all four C buttons. When a fainted
    // creature is replaced, the press that takes control also picks the slot in the same frame.
    // Roster 0's size sets the mask for both pads.
    return MenuTakeControlOn(participant, first != nullptr && first->numberOfVorplinBrought == 3
                                              ? static_cast<u16>(U_CBUTTONS | D_CBUTTONS | R_CBUTTONS)
                                              : static_cast<u16>(A_BUTTON | B_BUTTON | kMenuCButtons));
}

// A slot outside the array is refused without a word, a fainted creature with a caption. Whether
// the slot was brought at all is for the caller to check.
s32 BattleScene_ValidateSelectedPartyMember(ActiveVorplin* participant, s32 slot) {
    const TeamRoster* roster = MenuSideRoster(participant, participant->state.menuTeamMemberIndex);
    if (roster == nullptr || slot < 0 || slot >= static_cast<s32>(std::size(roster->vorplinPicked))) {
        return 0;
    }
    if (roster->vorplinPicked[slot].hp != 0) {
        return 1;
    }
    MenuShowCaption(participant, BATTLE_CAPTION_NO_WILL);
    return 0;
}

void BattleMenu_ShowNicknameCaption(ActiveVorplin* participant) {
    MenuShowCaption(participant, BATTLE_CAPTION_ALREADY_OUT);
}

void BattleMenu_ReadCommandButtons(ActiveVorplin* participant, ActiveVorplin* foe) {
    MenuApplyWeakCom(participant, foe);
    ActiveVorplinState& st = participant->state;
    // In an open submenu the command must stay as chosen, since A and B pick slots there in a
    // roster of six.
    if (st.selectedCommandOption != BATTLE_MENU_COMMAND) {
        return;
    }
    Controller* pads[2] = {BattleMenu_SidePad(participant, 0), BattleMenu_SidePad(participant, 1)};
    const u16 either = MenuPressed(pads[0]) | MenuPressed(pads[1]);
    // A counts only from the pad in charge, B and START from either. B also hands the menus to the
    // pad that pressed it, roster 0's first if both did.
    if (MenuPressed(st.controller) & A_BUTTON) {
        st.selectedCommand = BATTLE_COMMAND_FIGHT;
    } else if (either & B_BUTTON) {
        st.selectedCommand = BATTLE_COMMAND_SWITCH;
        BattleMenu_TakeControlOnBPress(participant);
    } else if (either & START_BUTTON) {
        st.selectedCommand = BATTLE_COMMAND_FORFEIT;
    } else {
        st.selectedCommand = BATTLE_COMMAND_NONE;
    }
    // START makes no sound while the foe is in the forfeit prompt, because
    // BattleMenu_UpdateSurrenderPrompt turns the request down.
    const bool foeInPrompt = foe->state.selectedCommandOption == BATTLE_MENU_FORFEIT;
    if ((either & (A_BUTTON | B_BUTTON)) || ((either & START_BUTTON) && !foeInPrompt)) {
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    }
}

// Returns 1 when the side stays ready and its frame is over. While the foe waits for a replacement
// it returns 0 without looking at L, and the caller's own ready test then holds the side.
s32 BattleMenu_WaitForLAfterCommit(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    if (st.selectedCommandOption != BATTLE_MENU_READY || foe->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        return 0;
    }
    if (!(MenuPressed(st.controller) & L_TRIG)) {
        BattleScene_ApplyForcedActionDelay(participant);
        return 1;
    }
    // Calling off a switch also gives the menus back to the roster that had them before.
    if (st.selectedCommand == BATTLE_COMMAND_SWITCH) {
        BattleScene_SelectActiveController(participant);
    }
    // The 0 returned below lets BattleMenu_ReadCommandButtons run in this same frame, which
    // replaces the cancelled command.
    st.selectedCommandOption = BATTLE_MENU_COMMAND;
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_BACK);
    return 0;
}

s32 BattleScene_HandlePlayerActionInput(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    if (BattleMenu_WaitForLAfterCommit(participant, foe)) {
        return 1;
    }
    // No cancelling while the foe's creature is being replaced.
    if (st.selectedCommandOption == BATTLE_MENU_READY) {
        BattleScene_ApplyForcedActionDelay(participant);
        return 1;
    }
    // Does nothing while a submenu is open, so the tests below then follow the command chosen on
    // an earlier frame.
    BattleMenu_ReadCommandButtons(participant, foe);
    if (st.selectedCommand == BATTLE_COMMAND_FORFEIT) {
        BattleMenu_UpdateSurrenderPrompt(participant, foe);
        return 1;
    }
    if (st.selectedCommand == BATTLE_COMMAND_SWITCH) {
        BattleMenu_UpdateSwitchMenu(participant);
        return 1;
    }
    return 0;
}

// Returns 1 as long as no slot can be used, which keeps the normal move menu from running. The
// first call shows the caption; later ones wait for L to go back or A to accept. Accepting stores
// index 4, which BattleMenu_CommitMoveSelection turns into the move actually used.
s32 BattleMenu_HandleNoUsableMoves(ActiveVorplin* participant) {
    if (BattleMenu_UsableMp(participant) != 0) {
        return 0;
    }
    ActiveVorplinState& st = participant->state;
    const u16 pressed = MenuPressed(st.controller);
    if (!MenuCaptionShown(participant)) {
        if (st.selectedCommandOption == BATTLE_MENU_COMMAND) {
            st.selectedCommandOption = BATTLE_MENU_MOVES;
        }
        MenuShowNoMovesCaption(participant);
    } else if (pressed & L_TRIG) {
        ActiveVorplin_ClearCaption(participant);
        st.selectedCommandOption = BATTLE_MENU_COMMAND;
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_BACK);
    } else if (pressed & A_BUTTON) {
        ActiveVorplin_ClearCaption(participant);
        st.actionDelayTimer = 0;
        st.selectedCommandOption = BATTLE_MENU_READY;
        st.moveIndex = BATTLE_MOVE_INDEX_FALLBACK;
    }
    return 1;
}

void BattleMenu_UpdateMoveMenu(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    if (st.selectedCommand != BATTLE_COMMAND_FIGHT || BattleMenu_HandleNoUsableMoves(participant)) {
        return;
    }
    const u16 pressed = MenuPressed(st.controller);
    const u16 held = MenuHeld(st.controller);
    if (MenuCaptionShown(participant)) {
        if (pressed & kMenuAnyClearButton) {
            ActiveVorplin_ClearCaption(participant);
        }
        return;
    }
    // The opening frame only changes the menu, so a C button pressed together with A is not taken
    // as a move.
    if (st.selectedCommandOption == BATTLE_MENU_COMMAND) {
        st.selectedCommandOption = BATTLE_MENU_MOVES;
        return;
    }
    // L is ignored while R is held, so the player has to let go of R before leaving the menu.
    if ((pressed & L_TRIG) && !(held & R_TRIG)) {
        st.selectedCommandOption = BATTLE_MENU_COMMAND;
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_BACK);
        return;
    }
    st.showingCommandOptions = (held & R_TRIG) ? 1 : 0;
    if (pressed & R_TRIG) {
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CURSOR);
    }
    BattleMenu_HandleMoveButtons(participant);
}

void BattleMenu_HandleMoveButtons(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    const u16 pressed = MenuPressed(st.controller);
    s32 slot = -1;
    // The C buttons run clockwise from the top as slots 0 to 3. If several are pressed, the first
    // in this order wins, unlike in the switch menu for six.
    if (pressed & U_CBUTTONS) {
        slot = 0;
    } else if (pressed & R_CBUTTONS) {
        slot = 1;
    } else if (pressed & D_CBUTTONS) {
        slot = 2;
    } else if (pressed & L_CBUTTONS) {
        slot = 3;
    }
    if (slot < 0) {
        return;
    }
    const u8 move = st.runtime.moves[slot];
    // An empty slot or an unknown move number is refused silently and before `moveIndex` changes.
    if (move < 1 || move > MOVE_COUNT) {
        return;
    }
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    st.moveIndex = slot;
    BattleMenu_TryConfirmMove(participant);
}

// A refusal shows its reason and leaves the menu open, though `moveIndex` already names the
// refused slot. MP is tested first, so a slot that is both empty and disabled reports the missing
// MP.
s32 BattleMenu_TryConfirmMove(ActiveVorplin* participant) {
    const s32 slot = participant->state.moveIndex;
    if (slot < 0 || slot > 3) {
        return 0;
    }
    if ((participant->state.runtime.mp[slot] & kMenuMpMask) == 0) {
        MenuShowCaption(participant, BATTLE_CAPTION_NO_MP);
        return 0;
    }
    if (BattleMenu_IsSlotDisabled(participant, slot)) {
        MenuShowCaption(participant, BATTLE_CAPTION_DISABLED);
        return 0;
    }
    MenuMakeReady(participant);
    return 1;
}

void BattleMenu_UpdateSwitchMenu(ActiveVorplin* participant) {
    ActiveVorplinState& st = participant->state;
    const s32 menu = st.menuTeamMemberIndex;
    // `first` is the pad in charge and `second` the partner's: with menu 1, pads 1 and 0. On a
    // side of one roster both are the same pad.
    Controller* first = BattleMenu_SidePad(participant, MenuRosterCount(participant) == 2 ? menu : 0);
    Controller* second = BattleMenu_SidePad(participant, MenuRosterCount(participant) == 2 ? 1 - menu : 0);
    if (MenuCaptionShown(participant)) {
        if (MenuPressed(st.controller) & kMenuAnyClearButton) {
            ActiveVorplin_ClearCaption(participant);
        }
        return;
    }
    // The press that opened the menu is not also a slot choice (B picks slot 2 in a roster of six).
    if (st.selectedCommandOption == BATTLE_MENU_COMMAND) {
        st.selectedCommandOption = BATTLE_MENU_SWITCH;
        return;
    }
    const u16 heldEither = MenuHeld(first) | MenuHeld(second);
    // L backs out only of a voluntary switch. A fainted creature has to be replaced, so there the
    // menu stays open; R held on either pad also blocks L.
    if (st.selectedCommandOption == BATTLE_MENU_SWITCH && (MenuPressed(first) & L_TRIG) &&
        st.faintState != FAINT_WAITING_FOR_REPLACEMENT && !(heldEither & R_TRIG)) {
        BattleScene_SelectActiveController(participant);
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_BACK);
        st.selectedCommandOption = BATTLE_MENU_COMMAND;
        return;
    }
    st.showingCommandOptions = (heldEither & R_TRIG) ? 1 : 0;
    if ((MenuPressed(first) | MenuPressed(second)) & R_TRIG) {
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CURSOR);
    }
    BattleMenu_HandleSwitchButtons(participant, st.controller);
}

void BattleMenu_HandleSwitchButtons(ActiveVorplin* participant, Controller* pad) {
    ActiveVorplinState& st = participant->state;
    TeamRoster* roster = MenuSideRoster(participant, st.menuTeamMemberIndex);
    if (roster == nullptr) {
        return;
    }
    const u16 pressed = MenuPressed(pad);
    s32 slot = -1;
    if (roster->numberOfVorplinBrought == 3) {
        if (pressed & U_CBUTTONS) {
            slot = 0;
        } else if (pressed & R_CBUTTONS) {
            slot = 1;
        } else if (pressed & D_CBUTTONS) {
            slot = 2;
        }
    } else if (pressed & (A_BUTTON | B_BUTTON | kMenuCButtons)) {
        // A later button wins: A (slot 5) over everything.
        const u16 order[6] = {U_CBUTTONS, L_CBUTTONS, B_BUTTON, R_CBUTTONS, D_CBUTTONS, A_BUTTON};
        // B and C-right together, for example, end at slot 3.
        for (s32 i = 0; i < 6; i++) {
            if (pressed & order[i]) {
                slot = i;
            }
        }
    }
    if (slot < 0) {
        return;
    }
    // Tested before the general check so that a healthy creature already on the field is refused
    // as being out instead of accepted. With two rosters, the same slot number in the partner's
    // roster is not a match.
    if (MenuSlotIsFighting(participant, slot)) {
        if (roster->vorplinPicked[slot].hp != 0) {
            BattleMenu_ShowNicknameCaption(participant);
        } else {
            MenuShowCaption(participant, BATTLE_CAPTION_NO_WILL);
        }
        return;
    }
    // Slots past the number brought are refused without a caption, since the || stops before the
    // validation: with four brought, slots 4 and 5.
    if (slot > roster->numberOfVorplinBrought - 1 || !BattleScene_ValidateSelectedPartyMember(participant, slot)) {
        return;
    }
    Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
    // Only noted here. `rosterIndex` changes in BattleMenu_CommitSwitchSelection, so cancelling
    // with L leaves the fighting slot as it was.
    st.actionChosen = static_cast<u32>(slot);
    MenuMakeReady(participant);
}

void BattleMenu_UpdateSurrenderPrompt(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    // Only one side can be in the prompt.
    if (foe->state.selectedCommandOption == BATTLE_MENU_FORFEIT) {
        st.selectedCommandOption = BATTLE_MENU_COMMAND;
        st.selectedCommand = BATTLE_COMMAND_NONE;
        return;
    }
    if (st.selectedCommandOption != BATTLE_MENU_FORFEIT) {
        // The prompt opens on 0, so pressing A without moving the cursor goes back; forfeiting
        // takes a move to 1 first.
        st.surrenderCursor = 0;
        st.selectedCommandOption = BATTLE_MENU_FORFEIT;
    }
    const u16 pressed =
        MenuPressed(BattleMenu_SidePad(participant, 0)) | MenuPressed(BattleMenu_SidePad(participant, 1));
    if (pressed & L_JPAD) {
        st.surrenderCursor = 0;
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CURSOR);
    }
    // Tested after left, so right wins if both are pressed in one frame.
    if (pressed & R_JPAD) {
        st.surrenderCursor = 1;
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CURSOR);
    }
    if (!(pressed & A_BUTTON)) {
        return;
    }
    if (st.surrenderCursor == 1) {
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_CONFIRM);
        if (gBattleSceneRecord.battleScene != nullptr) {
            // `winner` counts sides from 1: when the foe is side 0 it becomes 1, for side 1 it
            // becomes 2.
            gBattleSceneRecord.battleScene->winner = BattleScene_GetParticipantSideIndex(foe) + 1;
        }
    } else {
        st.selectedCommandOption = BATTLE_MENU_COMMAND;
        st.selectedCommand = BATTLE_COMMAND_NONE;
        Audio_PlaySystemSound(BATTLE_MENU_SOUND_BACK);
    }
}

s32 BattleScene_HandlePlayerFaintedSwitch(ActiveVorplin* participant, ActiveVorplin* foe) {
    ActiveVorplinState& st = participant->state;
    if (st.faintState != FAINT_WAITING_FOR_REPLACEMENT) {
        return 0;
    }
    if (foe->state.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
        // When both creatures have fainted, a side that has picked must stop here; the lines below
        // would reopen its menu on the next frame and lose the pick.
        if (st.selectedCommandOption == BATTLE_MENU_READY) {
            BattleScene_ApplyForcedActionDelay(participant);
            return 1;
        }
        st.selectedCommand = BATTLE_COMMAND_SWITCH;
        // Setting the switch menu directly skips the opening frame of BattleMenu_UpdateSwitchMenu,
        // so a slot button counts at once.
        st.selectedCommandOption = BATTLE_MENU_SWITCH;
    } else {
        st.selectedCommand = BATTLE_COMMAND_SWITCH;
        st.selectedCommandOption = BATTLE_MENU_SWITCH;
        // The foe has nothing to choose while this side replaces its creature. Marking it ready
        // with a fight command makes the both-ready test in Battle_ChooseActions wait for this
        // side alone.
        foe->state.selectedCommandOption = BATTLE_MENU_READY;
        foe->state.selectedCommand = BATTLE_COMMAND_FIGHT;
        BattleMenu_TakeControlOnCButtonPress(participant);
    }
    BattleMenu_UpdateSwitchMenu(participant);
    return 1;
}

} // extern "C"
