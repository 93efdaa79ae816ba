#include "game/modes/species025_reward/species025_reward.h"

#include "game/audio/audio_effects.h"
#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/models/model_animation_events.h"
#include "game/modes/game_service_calls.h"
#include "game/modes/game_state.h"
#include "game/modes/stage_loader.h"
#include "game/records/battle_data.h"
#include "game/runtime/memory/memory_main.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

Species025RewardTexts gSpecies025RewardTexts = {};
const char* gSpecies025MoveNames[256] = {};
SessionContext* sSessionContext = nullptr;
BattleCrin sCartParty[SPECIES025_PARTY] = {};
s32 sCartPartyCount = 0;
BattleCrin* sSpecies025PartyCrin = nullptr;
char sForgotMoveText[SPECIES025_FORGOT_TEXT] = {};

namespace {

constexpr u32 kRewardPoolTag = 0x5257524B; // "RWRD"
constexpr u32 kRewardArenaUnits = 0x10000;
constexpr s32 kRewardFontBits = 6;
constexpr s32 kRewardPartyDeck = 0x20;
constexpr s32 kRewardDeckRead = 0;
constexpr s32 kRewardDeckWrite = 1;
constexpr u8 kRewardSpecies = 25;
constexpr u8 kRewardMove = 57;
constexpr s32 kRewardSoundCursor = 1;
constexpr s32 kRewardSoundConfirm = 2;
constexpr s32 kRewardSoundCancel = 3;
constexpr s32 kRewardSoundRefused = 8;
constexpr s32 kRewardMusicFade = 60;
constexpr s32 kRewardPollPulled = 1;
constexpr s32 kRewardPollSameBack = 2;
constexpr s32 kRewardPollOther = 3;
// Moves the game will not let the creature forget.
constexpr u8 kRewardKeptMoves[] = {15, 19, 70, 148};

struct RewardDrawState {
    s32 growStep = 0;
    const char* boxText = nullptr;
    s32 cursor = 0;
    s32 status = 0;
    bool waiting = false;
};
RewardDrawState sRewardDraw;
const char* sRewardShownText = nullptr;

const GameServiceCalls& RewardCalls() {
    return *GameService_Calls();
}

void RewardOpenScene() {
    Gfx_InitDisplayListBuffers(kRewardArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* rewardStage = StageContext_Allocate(0, 1, 3, 1, 2, 1);
    RewardCalls().fontInit(kRewardFontBits, MAIN_POOL_SIDE_LEFT);
    Species025Reward_LoadScene(sSpecies025PartyCrin);
    StageContext_Activate(rewardStage);
}

void RewardCloseScene() {
    StageContext_Deactivate();
    RewardCalls().fontFree();
    Gfx_FreeDisplayListBuffers();
}

void RewardDefaultPoll() {
    Cont_StartReadInputs();
    Cont_ReadInputs();
}

void RewardDefaultPresent(void (*draw)(void), s32 /*polled*/) {
    Species025Reward_DrawScene();
    if (draw != nullptr) {
        draw();
    }
    BgStage_AdvanceFrame();
}

constexpr Species025RewardFrames kRewardOwnFrames = {RewardOpenScene, RewardCloseScene, RewardDefaultPoll,
                                                     RewardDefaultPresent, Game_ShutdownAndLoadFragment};
Species025RewardFrames sRewardFrames = kRewardOwnFrames;

u16 RewardPressed() {
    return gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
}

void RewardDrawBox() {
    const GameServiceCalls& calls = RewardCalls();
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    calls.gradientPanel(30, 32, 260, 48, &top, &bottom);
    if (sRewardDraw.boxText != nullptr) {
        calls.setEnvColor(255, 255, 255, 255);
        calls.print(46, 40, sRewardDraw.boxText);
    }
}

// The message box opening: 8 frames growing about its centre.
void RewardDrawGrowingBox() {
    const s32 w = 20 + 30 * sRewardDraw.growStep;
    const s32 h = 16 + 4 * sRewardDraw.growStep;
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    RewardCalls().gradientPanel(160 - w / 2, 56 - h / 2, w, h, &top, &bottom);
}

void RewardDrawYesNo() {
    const GameServiceCalls& calls = RewardCalls();
    RewardDrawBox();
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    calls.gradientPanel(210, 84, 80, 44, &top, &bottom);
    const Species025RewardTexts& t = gSpecies025RewardTexts;
    calls.setEnvColor(255, 255, sRewardDraw.cursor == 0 ? 0 : 255, 255);
    if (t.yes != nullptr) {
        calls.print(242, 92, t.yes);
    }
    calls.setEnvColor(255, 255, sRewardDraw.cursor == 1 ? 0 : 255, 255);
    if (t.no != nullptr) {
        calls.print(242, 108, t.no);
    }
}

void RewardDrawMoveList() {
    const GameServiceCalls& calls = RewardCalls();
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    calls.gradientPanel(30, 32, 130, 48, &top, &bottom);
    if (sRewardDraw.boxText != nullptr) {
        calls.print(46, 40, sRewardDraw.boxText);
    }
    calls.gradientPanel(150, 32, 140, 76, &top, &bottom);
    for (s32 i = 0; i < 4 && sSpecies025PartyCrin != nullptr; i++) {
        const u8 move = sSpecies025PartyCrin->moves[i];
        const char* name = move != 0 ? gSpecies025MoveNames[move - 1] : nullptr;
        calls.setEnvColor(255, 255, sRewardDraw.cursor == i ? 0 : 255, 255);
        if (name != nullptr) {
            calls.print(182, 40 + 16 * i, name);
        }
    }
}

void RewardDrawSaveStatus() {
    const GameServiceCalls& calls = RewardCalls();
    const Species025RewardTexts& t = gSpecies025RewardTexts;
    sRewardDraw.boxText = t.learnedMove057;
    RewardDrawBox();
    Color_RGB8 top = {0, 0, 50};
    Color_RGB8 bottom = {0, 0, 200};
    if (sRewardDraw.status == 0) {
        calls.gradientPanel(76, 100, 168, 40, &top, &bottom);
        if (t.saving != nullptr) {
            calls.print(92, 112, t.saving);
        }
        return;
    }
    calls.gradientPanel(48, 84, 224, 120, &top, &bottom);
    for (s32 i = 0; i < 4; i++) {
        if (t.saveHelp[i] != nullptr) {
            calls.print(64, 132 + 16 * i, t.saveHelp[i]);
        }
    }
    calls.setEnvColor(255, 255, 100, 255);
    const char* lines[3] = {};
    if (sRewardDraw.status == kRewardPollOther) {
        lines[0] = t.wrongCartridge[0];
        lines[1] = t.wrongCartridge[1];
    } else if (sRewardDraw.status == 2) {
        lines[2] = t.saveFailed;
    }
    if (lines[0] != nullptr) {
        calls.print(64, 92, lines[0]);
    }
    if (lines[1] != nullptr) {
        calls.print(64, 108, lines[1]);
    }
    if (lines[2] != nullptr) {
        calls.print(76, 100, lines[2]);
    }
}

void RewardFrame(void (*draw)(void), bool poll, bool waiting = false) {
    sRewardDraw.waiting = waiting;
    if (poll && sRewardFrames.poll != nullptr) {
        sRewardFrames.poll();
    }
    Species025Reward_UpdateScene();
    sRewardFrames.present(draw, poll ? 1 : 0);
}

void RewardShowFor(const char* text, s32 frames) {
    sRewardDraw.boxText = text;
    for (s32 i = 0; i < frames; i++) {
        RewardFrame(RewardDrawBox, true);
    }
    sRewardShownText = text;
}

// Waits for a new press of A: the player's, so no frame bound.
void RewardShowWaitForA(const char* text) {
    sRewardDraw.boxText = text;
    do {
        RewardFrame(RewardDrawBox, true, true);
    } while ((RewardPressed() & A_BUTTON) == 0);
    RewardCalls().playSystemSound(kRewardSoundCursor);
    sRewardShownText = text;
}

void RewardScrollIn(const char* text) {
    sRewardDraw.boxText = text;
    for (s32 i = 0; i < 8; i++) {
        RewardFrame(RewardDrawBox, true);
    }
    sRewardShownText = text;
}

// Frames of the scene alone, the controllers not read.
void RewardSceneFrames(s32 frames) {
    for (s32 i = 0; i < frames; i++) {
        RewardFrame(nullptr, false);
    }
}

void RewardDeclinedEnding() {
    RewardScrollIn(gSpecies025RewardTexts.notLearned);
    // The creature turns away and leaves when its animation ends.
    sSceneObjects[0].rotation.y = static_cast<s16>(0xF800);
    Species025Reward_PlayAnimation(5);
    ModelAnim_SetEventTrack(&sSceneObjects[0], 0);
    sHideSpecies025WhenAnimDone = 1;
    RewardShowFor(gSpecies025RewardTexts.notLearned, 70);
    StageFade_Start(30);
    RewardCalls().stopMusic(kRewardMusicFade);
    RewardShowFor(gSpecies025RewardTexts.notLearned, 30);
}

bool RewardIsKeptMove(u8 move) {
    for (const u8 kept : kRewardKeptMoves) {
        if (kept == move) {
            return true;
        }
    }
    return false;
}

void RewardSaveFrames(s32 status, s32 frames) {
    sRewardDraw.status = status;
    for (s32 i = 0; i < frames; i++) {
        RewardFrame(RewardDrawSaveStatus, true);
    }
}

} // namespace

extern "C" {

void Species025Reward_SetFrames(const Species025RewardFrames* frames) {
    sRewardFrames = frames != nullptr ? *frames : kRewardOwnFrames;
}

s32 Species025Reward_IsWaitingForInput(void) {
    return sRewardDraw.waiting ? 1 : 0;
}

const char* Species025Reward_ShownText(void) {
    return sRewardDraw.boxText;
}

s32 Species025Reward_FindSpecies025InCartParty(s32 port) {
    sSpecies025PartyCrin = nullptr;
    sCartPartyCount = 0;
    if (port < 0 || port > 3) {
        return 0;
    }
    const GameServiceCalls& calls = RewardCalls();
    if (calls.tobikEnsureMainDataLoaded(port) == 0) {
        return 0;
    }
    DeckHandle* deck = calls.deckOpen(kRewardPartyDeck, port, 0, kRewardDeckRead);
    if (deck == nullptr) {
        SPDLOG_WARN("[reward] the party of the cartridge on port {} cannot be opened", port);
        return 0;
    }
    const s32 count = calls.deckReadEntries(sCartParty, SPECIES025_PARTY, deck);
    calls.deckCloseAndFlush(deck);
    sCartPartyCount = count < 0 ? 0 : (count > SPECIES025_PARTY ? SPECIES025_PARTY : count);
    for (s32 i = 0; i < sCartPartyCount; i++) {
        if (sCartParty[i].species.id == kRewardSpecies) {
            sSpecies025PartyCrin = &sCartParty[i];
            return 1;
        }
    }
    return 0;
}

s32 Species025Reward_CountKnownMoves(void) {
    s32 n = 0;
    while (sSpecies025PartyCrin != nullptr && n < 4 && sSpecies025PartyCrin->moves[n] != 0) {
        n++;
    }
    return n;
}

s32 Species025Reward_ConfirmYesNoPrompt(const char* question) {
    sRewardDraw.boxText = question;
    sRewardDraw.cursor = 0;
    for (;;) {
        RewardFrame(RewardDrawYesNo, true, true);
        const u16 pressed = RewardPressed();
        if ((pressed & (U_JPAD | D_JPAD)) != 0) {
            sRewardDraw.cursor ^= 1;
            RewardCalls().playSystemSound(kRewardSoundCursor);
            continue;
        }
        if ((pressed & A_BUTTON) != 0) {
            break;
        }
        if ((pressed & B_BUTTON) != 0) {
            sRewardDraw.cursor = 1;
            break;
        }
    }
    const bool yes = sRewardDraw.cursor == 0;
    RewardCalls().playSystemSound(yes ? kRewardSoundConfirm : kRewardSoundCancel);
    return yes ? 1 : 0;
}

s32 Species025Reward_SelectMoveToForget(const char* prompt) {
    sRewardDraw.boxText = prompt;
    sRewardDraw.cursor = 0;
    for (;;) {
        RewardFrame(RewardDrawMoveList, true, true);
        const u16 pressed = RewardPressed();
        bool moved = false;
        if ((pressed & U_JPAD) != 0) {
            RewardCalls().playSystemSound(kRewardSoundCursor);
            sRewardDraw.cursor = sRewardDraw.cursor == 0 ? 3 : sRewardDraw.cursor - 1;
            moved = true;
        }
        if ((pressed & D_JPAD) != 0) {
            RewardCalls().playSystemSound(kRewardSoundCursor);
            sRewardDraw.cursor = sRewardDraw.cursor == 3 ? 0 : sRewardDraw.cursor + 1;
            moved = true;
        }
        if (moved) {
            continue;
        }
        if ((pressed & A_BUTTON) != 0) {
            const u8 move = sSpecies025PartyCrin != nullptr ? sSpecies025PartyCrin->moves[sRewardDraw.cursor] : 0;
            if (RewardIsKeptMove(move)) {
                RewardCalls().playSystemSound(kRewardSoundRefused);
                continue;
            }
            RewardCalls().playSystemSound(kRewardSoundConfirm);
            return sRewardDraw.cursor;
        }
        if ((pressed & B_BUTTON) != 0) {
            RewardCalls().playSystemSound(kRewardSoundCancel);
            return -1;
        }
    }
}

void Species025Reward_FormatForgotMove(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = '\0';
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list noted;
    va_copy(noted, args);
    const int written = std::vsnprintf(buffer, size, format, args);
    if (written >= static_cast<int>(size)) {
        SPDLOG_WARN("[reward] the forgotten move's line needs {} bytes of {}; cut", written + 1, size);
    }
    Port_Text_NoteFormatted(buffer, format, noted);
    va_end(noted);
    va_end(args);
}

s32 Species025Reward_ShowIntroAndConfirm(void) {
    const Species025RewardTexts& t = gSpecies025RewardTexts;
    Species025Reward_PlayAnimation(8);
    for (s32 k = 0; k < 8; k++) {
        sRewardDraw.growStep = k;
        RewardFrame(RewardDrawGrowingBox, true);
    }
    RewardShowWaitForA(t.congratulations);
    RewardScrollIn(t.move057Reward);
    RewardShowWaitForA(t.move057Reward);
    for (;;) {
        RewardScrollIn(t.teachPrompt);
        if (Species025Reward_ConfirmYesNoPrompt(t.teachPrompt) != 0) {
            return 1;
        }
        RewardScrollIn(t.stopLearningPrompt);
        if (Species025Reward_ConfirmYesNoPrompt(t.stopLearningPrompt) != 0) {
            RewardDeclinedEnding();
            return 0;
        }
    }
}

s32 Species025Reward_ResolveMoveSlot(void) {
    const Species025RewardTexts& t = gSpecies025RewardTexts;
    const s32 known = Species025Reward_CountKnownMoves();
    if (known < 4) {
        RewardCalls().stopMusic(kRewardMusicFade);
        return known;
    }
    for (;;) {
        RewardScrollIn(t.wantsToLearn);
        RewardShowWaitForA(t.wantsToLearn);
        RewardScrollIn(t.fourMovesAlready);
        RewardShowWaitForA(t.fourMovesAlready);
        RewardScrollIn(t.forgetMovePrompt);
        if (Species025Reward_ConfirmYesNoPrompt(t.forgetMovePrompt) != 0) {
            RewardScrollIn(t.whichMoveToForget);
            const s32 slot = Species025Reward_SelectMoveToForget(t.whichMoveToForget);
            if (slot >= 0) {
                RewardShowFor(t.forgetCountdown, 30);
                Species025Reward_PlayAnimation(10);
                sQuestionMarkTimer = 0;
                Audio_PlayMoveSound(133, 25, 0);
                RewardShowWaitForA(t.forgetCountdownEnd);
                const u8 move = sSpecies025PartyCrin->moves[slot];
                const char* name = gSpecies025MoveNames[move - 1];
                Species025Reward_FormatForgotMove(sForgotMoveText, sizeof sForgotMoveText, t.forgotMoveFormat,
                                                  name != nullptr ? name : "", t.nameText != nullptr ? t.nameText : "");
                RewardCalls().stopMusic(kRewardMusicFade);
                RewardScrollIn(sForgotMoveText);
                RewardShowWaitForA(sForgotMoveText);
                RewardShowWaitForA(t.andThen);
                sQuestionMarkTimer = -1;
                return slot;
            }
        }
        RewardScrollIn(t.giveUpPrompt);
        if (Species025Reward_ConfirmYesNoPrompt(t.giveUpPrompt) != 0) {
            RewardDeclinedEnding();
            return -1;
        }
    }
}

s32 Species025Reward_SaveToCartridge(s32 port) {
    const GameServiceCalls& calls = RewardCalls();
    DeckHandle* deck = calls.deckOpen(kRewardPartyDeck, port, 0, kRewardDeckWrite);
    if (deck != nullptr) {
        calls.deckWriteEntries(sCartParty, sCartPartyCount, deck);
        calls.deckCloseAndFlush(deck);
    }
    RewardSaveFrames(0, 2);
    calls.tobikValidateBeforeWrite(port);
    // As the kit's report loop: a commit that keeps failing (a read-only or full save folder) is given up.
    for (s32 failed = 0; calls.tobikCommitMainData(port) == 0;) {
        failed++;
        SPDLOG_WARN("[reward] the cartridge on port {} was not written (try {} of {})", port, failed,
                    GAME_CARTRIDGE_WRITE_TRIES);
        if (failed >= GAME_CARTRIDGE_WRITE_TRIES) {
            SPDLOG_ERROR("[reward] the cartridge on port {} cannot be written; stopping", port);
            sRewardFrames.shutdown(port, GAME_FATAL_UNWRITABLE_SAVE);
            return 0;
        }
        s32 status = 2;
        s32 poll = 0;
        // Waits for the player to put the same cartridge back.
        do {
            poll = calls.tobikPollCartRemoval(port);
            if (poll == kRewardPollPulled || poll == kRewardPollOther) {
                status = poll;
            }
            RewardSaveFrames(status, 1);
        } while (poll != kRewardPollSameBack);
        RewardSaveFrames(0, 2);
    }
    calls.tobikRequireBrelPresent(port);
    return 1;
}

void Species025Reward_TeachMove057ToSpecies025(s32 slot) {
    BattleCrin* crin = sSpecies025PartyCrin;
    if (crin == nullptr || slot < 0 || slot > 3) {
        return;
    }
    const Species025RewardTexts& t = gSpecies025RewardTexts;
    Audio_PlayCry(25, 0);
    RewardScrollIn(t.learnedMove057);
    RewardShowFor(t.learnedMove057, 1);
    const s32 known = Species025Reward_CountKnownMoves();
    if (known < 4) {
        for (s32 i = known; i < 4; i++) {
            crin->moves[i] = 0;
            crin->mp[i] = 0;
        }
    }
    crin->moves[slot] = kRewardMove;
    crin->mp[slot] = gMoveData[kRewardMove - 1].mp;
    const s32 port = sSessionContext != nullptr ? sSessionContext->teamTobikPort : -1;
    if (Species025Reward_SaveToCartridge(port) == 0) {
        return;
    }
    RewardShowWaitForA(t.learnedMove057);
    RewardCalls().playMusicIfChanged(19);
    RewardScrollIn(t.takeCare);
    RewardShowFor(t.takeCare, 152);
    StageFade_Start(30);
    RewardShowFor(t.takeCare, 30);
}

void Species025Reward_RunSequence(void) {
    RewardCalls().playMusicIfChanged(17);
    RewardSceneFrames(2);
    StageFade_Start(40);
    RewardSceneFrames(10);
    // The camera comes down onto the creature while it turns.
    sSceneObjects[0].rotation.y = 0x1000;
    for (s32 n = 800; n >= 324; n -= 4) {
        Species025Reward_PlaceIntroCamera(n);
        RewardFrame(nullptr, true);
    }
    if (Species025Reward_ShowIntroAndConfirm() != 0) {
        const s32 slot = Species025Reward_ResolveMoveSlot();
        if (slot >= 0) {
            Species025Reward_TeachMove057ToSpecies025(slot);
        }
    }
    RewardSceneFrames(2);
}

s32 Tarvel_BonusSpecies025Reward(s32 /*arg*/, intptr_t session) {
    sSessionContext = reinterpret_cast<SessionContext*>(session);
    Species025Reward::ResetScene();
    if (sSessionContext == nullptr) {
        return 0;
    }
    MainPool_PushState(kRewardPoolTag);
    if ((sSessionContext->transitionFlags & SESSION_TRANSITION_BONUS_REWARD) != 0 &&
        Species025Reward_FindSpecies025InCartParty(sSessionContext->teamTobikPort) != 0) {
        sRewardFrames.openScene();
        Species025Reward_RunSequence();
        sRewardFrames.closeScene();
    }
    MainPool_PopState(kRewardPoolTag);
    return 0;
}

} // extern "C"

namespace Species025Reward {

void Reset() {
    sSessionContext = nullptr;
    std::memset(sCartParty, 0, sizeof sCartParty);
    sCartPartyCount = 0;
    sSpecies025PartyCrin = nullptr;
    std::memset(sForgotMoveText, 0, sizeof sForgotMoveText);
    sRewardDraw = RewardDrawState{};
    sRewardShownText = nullptr;
    sRewardFrames = kRewardOwnFrames;
    gSpecies025RewardSceneData = Species025RewardSceneData{};
    ResetScene();
}

} // namespace Species025Reward
