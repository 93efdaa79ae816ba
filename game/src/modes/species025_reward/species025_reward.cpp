/*
 * Runs the bonus reward from entry to the save: it finds species 25 in the cartridge's party,
 * plays the scene, asks whether and where to teach move 57, and writes the party back. The entry
 * point brackets the work with a pool push and pop, and the sequence passes the chosen slot from
 * the prompts to the teaching step. species025PartyCrin points into cartParty, so a change to the
 * creature is already in the buffer that gets saved. A refusal ends in its own scene and skips the
 * write.
 */
#include "game/modes/species025_reward/species025_reward.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"

#include "game/modes/game_state.h"
#include "game/modes/species025_reward/reward_steps.h"
#include "game/modes/stage_loader.h"
#include "game/records/battle_data.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

Species025RewardState gSpecies025Reward;
[[maybe_unused]] const bool kSpecies025RewardRegistered =
    Lumo::StateRecords::Register("Species025 reward", gSpecies025Reward);

namespace Species025Reward {

namespace {

constexpr u32 kRewardPoolTag = 0x52575244; // "RWRD"
constexpr s32 kRewardPartyDeck = 0x20;
constexpr s32 kRewardDeckRead = 0;
constexpr s32 kRewardDeckRewrite = 1;
constexpr u8 kRewardSpecies = 25;
constexpr u8 kRewardMove = 57;
constexpr s32 kRewardMusic = 17;
constexpr s32 kRewardSuccessMusic = 19;
constexpr s32 kRewardMusicFade = 60;
constexpr s32 kRewardSceneFade = 40;
constexpr s32 kRewardEndingFade = 30;
constexpr u32 kRewardForgetSound = 133;
constexpr s32 kRewardPollPulled = 1;
constexpr s32 kRewardPollSameBack = 2;
constexpr s32 kRewardPollOther = 3;
// The polls for a pulled and a different cartridge are also used as statuses 1 and 3. Poll 2 means
// the same one is back, while status 2 means failed, so that poll value must not be passed on as a
// status.
constexpr s32 kRewardStatusFailed = 2;
// The creature's animations and event tracks (the model's data).
constexpr s32 kRewardAnimDeclined = 5;
constexpr s32 kRewardAnimIntro = 8;
constexpr s32 kRewardAnimSuccess = 9;
constexpr s32 kRewardAnimForget = 10;
constexpr s32 kRewardEventDeclined = 0;
constexpr s32 kRewardEventSuccess = 6;

// One call of the status screen is one frame, so the count is the time the notice stays up.
void RewardSaveFrames(s32 status, s32 frames) {
    for (s32 i = 0; i < frames; i++) {
        Species025Reward_ShowSaveStatusScreen(status);
    }
}

} // namespace

extern "C" {

s32 Species025Reward_FindSpecies025InCartParty(s32 port) {
    // Cleared before any check, so each failing path leaves a null creature and a count of 0
    // instead of the results of an earlier call.
    gSpecies025Reward.species025PartyCrin = nullptr;
    gSpecies025Reward.cartPartyCount = 0;
    if (port < 0 || port > 3) {
        return 0;
    }
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    if (linkCalls.tobikEnsureMainDataLoaded(port) == 0) {
        return 0;
    }
    DeckHandle* deck = linkCalls.deckOpen(kRewardPartyDeck, port, 0, kRewardDeckRead);
    if (deck == nullptr) {
        SPDLOG_WARN("[reward] the party of the cartridge on port {} cannot be opened", port);
        return 0;
    }
    const s32 count = linkCalls.deckReadEntries(gSpecies025Reward.cartParty, SPECIES025_PARTY, deck);
    linkCalls.deckCloseAndFlush(deck);
    // A negative result becomes 0 and a larger one is cut to the array's size. The save later uses
    // this count for its write, so it has to stay within cartParty.
    gSpecies025Reward.cartPartyCount = count < 0 ? 0 : (count > SPECIES025_PARTY ? SPECIES025_PARTY : count);
    for (s32 i = 0; i < gSpecies025Reward.cartPartyCount; i++) {
        // The first match is taken; a second creature of the species further down the party is
        // left alone.
        if (gSpecies025Reward.cartParty[i].species.id == kRewardSpecies) {
            gSpecies025Reward.species025PartyCrin = &gSpecies025Reward.cartParty[i];
            return 1;
        }
    }
    return 0;
}

// Stops at the first empty slot, so moves 33, 0, 45, 0 count as 1. Below 4 the result is also the
// index of the first free slot. A null creature gives 0, so a result of 4 proves there is one.
s32 Species025Reward_CountKnownMoves(void) {
    s32 n = 0;
    while (gSpecies025Reward.species025PartyCrin != nullptr && n < 4 &&
           gSpecies025Reward.species025PartyCrin->moves[n] != 0) {
        n++;
    }
    return n;
}

void Species025Reward_FormatForgotMove(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    // Emptied first, so a null format leaves a valid empty string for the message box.
    buffer[0] = '\0';
    if (format == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    va_list noted;
    // Formatting uses up args, so the note taken afterwards needs a copy made beforehand. Both
    // lists have to be ended.
    va_copy(noted, args);
    const int written = std::vsnprintf(buffer, size, format, args);
    // The return value is the full length without the terminator. For a 32-byte buffer a result of
    // 32 means 33 bytes were needed and 31 characters were kept.
    if (written >= static_cast<int>(size)) {
        SPDLOG_WARN("[reward] the forgotten move's line needs {} bytes of {}; cut", written + 1, size);
    }
    Port_Text_NoteFormatted(buffer, format, noted);
    va_end(noted);
    va_end(args);
}

// The camera comes down onto the creature while it turns.
void Species025Reward_PlayIntroCamera(void) {
    gSpecies025RewardScene.sceneObjects[0].rotation.y = 0x1000;
    // 120 frames, from 800 to 324 in steps of 4. The creature turns 0x200 in each, 0xF000 in all,
    // so from 0x1000 it wraps to exactly 0 and ends facing its unturned direction.
    for (s32 n = 800; n >= 324; n -= 4) {
        Species025Reward_PlaceIntroCamera(n);
        Steps::Frame(nullptr);
    }
}

void Species025Reward_ShowDeclinedEnding(void) {
    const char* text = Species025Reward_Text(gSpecies025RewardTexts.textMove057NotLearned);
    Species025Reward_ScrollTextIn(text);
    // The creature turns away and leaves when its animation ends.
    gSpecies025RewardScene.sceneObjects[0].rotation.y = static_cast<s16>(0xF800);
    Species025Reward_PlayAnimation(kRewardAnimDeclined);
    Species025Reward_PlayEventTrack(kRewardEventDeclined);
    // Set before the next frame is run, so the update hides the creature at the end of this
    // animation and does not return it to rest.
    gSpecies025RewardScene.hideSpecies025WhenAnimDone = 1;
    Species025Reward_ShowTextForFrames(text, 70);
    StageFade_Start(kRewardEndingFade);
    AudioService_Calls()->stopMusic(kRewardMusicFade);
    // Keeps the line on screen for 30 more frames after the fade has been started.
    Species025Reward_ShowTextForFrames(text, 30);
}

s32 Species025Reward_ShowIntroAndConfirm(void) {
    Species025Reward_PlayAnimation(kRewardAnimIntro);
    for (s32 k = 0; k < 8; k++) {
        Steps::ShowGrowingBox(k);
    }
    // The first line appears without a scroll, since no earlier line is in the box to push out.
    Species025Reward_ShowTextWaitForA(Species025Reward_Text(gSpecies025RewardTexts.textCongratulations), 1);
    const char* reward = Species025Reward_Text(gSpecies025RewardTexts.textMove057Reward);
    Species025Reward_ScrollTextIn(reward);
    Species025Reward_ShowTextWaitForA(reward, 0);
    // Refusing to teach leads to a second question, and refusing that one starts again. The loop
    // ends on a yes to either: 1 to teach, 0 after the declined ending.
    for (;;) {
        const char* teach = Species025Reward_Text(gSpecies025RewardTexts.textTeachMove057Prompt);
        Species025Reward_ScrollTextIn(teach);
        if (Species025Reward_ConfirmYesNoPrompt(teach) != 0) {
            return 1;
        }
        const char* stop = Species025Reward_Text(gSpecies025RewardTexts.textStopLearningMove057Prompt);
        Species025Reward_ScrollTextIn(stop);
        if (Species025Reward_ConfirmYesNoPrompt(stop) != 0) {
            Species025Reward_ShowDeclinedEnding();
            return 0;
        }
    }
}

s32 Species025Reward_ResolveMoveSlot(void) {
    const s32 known = Species025Reward_CountKnownMoves();
    // A free slot needs no prompt, and its index equals the count: with two moves known the new
    // one goes to slot 2.
    if (known < 4) {
        AudioService_Calls()->stopMusic(kRewardMusicFade);
        return known;
    }
    for (;;) {
        for (const u32 line :
             {gSpecies025RewardTexts.textWantsToLearnMove057, gSpecies025RewardTexts.textFourMovesAlready}) {
            Species025Reward_ScrollTextIn(Species025Reward_Text(line));
            Species025Reward_ShowTextWaitForA(Species025Reward_Text(line), 0);
        }
        const char* forget = Species025Reward_Text(gSpecies025RewardTexts.textForgetMovePrompt);
        Species025Reward_ScrollTextIn(forget);
        if (Species025Reward_ConfirmYesNoPrompt(forget) != 0) {
            const char* which = Species025Reward_Text(gSpecies025RewardTexts.textWhichMoveToForget);
            Species025Reward_ScrollTextIn(which);
            const s32 slot = Species025Reward_SelectMoveToForget(which);
            // Backing out of the list is treated like a no to the question before it: both fall
            // through to the prompt for giving up.
            if (slot >= 0) {
                Species025Reward_ShowTextForFrames(Species025Reward_Text(gSpecies025RewardTexts.textForgetCountdown),
                                                   30);
                Species025Reward_PlayAnimation(kRewardAnimForget);
                // Starts the question marks, which the scene updates then advance during the
                // frames of the following lines.
                gSpecies025RewardScene.questionMarkTimer = 0;
                AudioService_Calls()->playMoveSound(kRewardForgetSound, kRewardSpecies, 0);
                Species025Reward_ShowTextWaitForA(Species025Reward_Text(gSpecies025RewardTexts.textForgetCountdownEnd),
                                                  0);
                // The name has to be read now, because teaching overwrites this slot. The creature
                // cannot be null here, as four moves were counted on it.
                const char* name = Species025Reward_MoveName(gSpecies025Reward.species025PartyCrin->moves[slot]);
                const char* nameText = Species025Reward_Text(gSpecies025RewardArt.nameText);
                Species025Reward_FormatForgotMove(gSpecies025Reward.forgotMoveText,
                                                  sizeof gSpecies025Reward.forgotMoveText,
                                                  Species025Reward_Text(gSpecies025RewardTexts.textForgotMoveFormat),
                                                  name != nullptr ? name : "", nameText != nullptr ? nameText : "");
                AudioService_Calls()->stopMusic(kRewardMusicFade);
                // The box keeps a pointer to this buffer, which is why it lives in the global
                // state and not on the stack.
                Species025Reward_ScrollTextIn(gSpecies025Reward.forgotMoveText);
                Species025Reward_ShowTextWaitForA(gSpecies025Reward.forgotMoveText, 0);
                Species025Reward_ShowTextWaitForA(Species025Reward_Text(gSpecies025RewardTexts.textAndThen), 0);
                // The player may press A before the marks have run their course, so they are
                // hidden here explicitly.
                gSpecies025RewardScene.questionMarkTimer = -1;
                return slot;
            }
        }
        const char* giveUp = Species025Reward_Text(gSpecies025RewardTexts.textGiveUpMove057Prompt);
        Species025Reward_ScrollTextIn(giveUp);
        // Yes plays the declined ending and returns -1. No goes back to the first line, so the
        // player can still choose a move.
        if (Species025Reward_ConfirmYesNoPrompt(giveUp) != 0) {
            Species025Reward_ShowDeclinedEnding();
            return -1;
        }
    }
}

// Rewrites the party and commits it, trying again after a failure. Returns 1 once the commit
// succeeds and 0 after giving up, in which case the caller must not show the success ending.
s32 Species025Reward_SaveToCartridge(s32 port) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    DeckHandle* deck = linkCalls.deckOpen(kRewardPartyDeck, port, 0, kRewardDeckRewrite);
    if (deck != nullptr) {
        linkCalls.deckWriteEntries(gSpecies025Reward.cartParty, gSpecies025Reward.cartPartyCount, deck);
        linkCalls.deckCloseAndFlush(deck);
    }
    // Puts the saving notice on screen before the validation and commit begin.
    RewardSaveFrames(0, 2);
    linkCalls.tobikValidateBeforeWrite(port);
    // As the kit's report loop: a commit that keeps failing (a read-only or full save folder) is given up.
    for (s32 failed = 0; linkCalls.tobikCommitMainData(port) == 0;) {
        failed++;
        SPDLOG_WARN("[reward] the cartridge on port {} was not written (try {} of {})", port, failed,
                    GAME_CARTRIDGE_WRITE_TRIES);
        // Tested before the wait, so the last failure stops at once and does not ask for the
        // cartridge again.
        if (failed >= GAME_CARTRIDGE_WRITE_TRIES) {
            SPDLOG_ERROR("[reward] the cartridge on port {} cannot be written; stopping", port);
            Steps::ShutdownUnwritable(port);
            return 0;
        }
        s32 status = kRewardStatusFailed;
        s32 poll = 0;
        // Waits for the player to put the same cartridge back.
        do {
            poll = linkCalls.tobikPollCartRemoval(port);
            // Keeps the latest pulled or different state on screen; other poll results leave the
            // notice as it was, starting from failed.
            if (poll == kRewardPollPulled || poll == kRewardPollOther) {
                status = poll;
            }
            RewardSaveFrames(status, 1);
        } while (poll != kRewardPollSameBack);
        RewardSaveFrames(0, 2);
    }
    linkCalls.tobikRequireBrelPresent(port);
    return 1;
}

void Species025Reward_ShowSuccessEnding(void) {
    Species025Reward_ShowTextWaitForA(Species025Reward_Text(gSpecies025RewardTexts.textLearnedMove057), 1);
    // The creature celebrates with the announcer calling the move, then leaves.
    Species025Reward_PlayAnimation(kRewardAnimSuccess);
    Species025Reward_PlayEventTrack(kRewardEventSuccess);
    AudioService_Calls()->announcerCallMove(0, kRewardMove, kRewardSpecies, 0);
    // As in the declined ending, the creature is hidden when this animation finishes, while the
    // closing line is still being shown.
    gSpecies025RewardScene.hideSpecies025WhenAnimDone = 1;
    AudioService_Calls()->playMusicIfChanged(kRewardSuccessMusic);
    const char* takeCare = Species025Reward_Text(gSpecies025RewardTexts.textTakeCareOfSpecies025);
    Species025Reward_ScrollTextIn(takeCare);
    Species025Reward_ShowTextForFrames(takeCare, 152);
    StageFade_Start(kRewardEndingFade);
    Species025Reward_ShowTextForFrames(takeCare, 30);
}

void Species025Reward_TeachMove057ToSpecies025(s32 slot) {
    BattleCrin* crin = gSpecies025Reward.species025PartyCrin;
    // The creature has four slots, 0 to 3. Anything else returns before the cry is played or a
    // move is changed.
    if (crin == nullptr || slot < 0 || slot > 3) {
        return;
    }
    AudioService_Calls()->playCry(kRewardSpecies, 0);
    const char* learned = Species025Reward_Text(gSpecies025RewardTexts.textLearnedMove057);
    Species025Reward_ScrollTextIn(learned);
    Species025Reward_ShowTextForFrames(learned, 1);
    const s32 known = Species025Reward_CountKnownMoves();
    // Clears whatever follows the first empty slot, and has to run before the new move is set or
    // it would erase it. With two moves known, slots 2 and 3 are zeroed and slot 2 then takes the
    // new move; with four, nothing is cleared.
    for (s32 i = known; i < 4; i++) {
        crin->moves[i] = 0;
        crin->mp[i] = 0;
    }
    crin->moves[slot] = kRewardMove;
    // The table starts with move 1, so move 57 is read from entry 56. The slot gets the new move's
    // own value in place of the old move's.
    crin->mp[slot] = gMoveData[kRewardMove - 1].mp;
    const s32 port = gSpecies025Reward.sessionContext != nullptr ? gSpecies025Reward.sessionContext->teamTobikPort : -1;
    if (Species025Reward_SaveToCartridge(port) == 0) {
        return;
    }
    Species025Reward_ShowSuccessEnding();
}

void Species025Reward_RunSequence(void) {
    AudioService_Calls()->playMusicIfChanged(kRewardMusic);
    // Two frames are run before the fade is started, and ten more before the camera moves.
    Species025Reward_RenderFrame();
    Species025Reward_RenderFrame();
    StageFade_Start(kRewardSceneFade);
    for (s32 i = 0; i < 10; i++) {
        Species025Reward_RenderFrame();
    }
    Species025Reward_PlayIntroCamera();
    if (Species025Reward_ShowIntroAndConfirm() != 0) {
        const s32 slot = Species025Reward_ResolveMoveSlot();
        // Slot 0 is a valid answer, so the test is against negative values; -1 means the player
        // gave up and the declined ending has been shown.
        if (slot >= 0) {
            Species025Reward_TeachMove057ToSpecies025(slot);
        }
    }
    Species025Reward_RenderFrame();
    Species025Reward_RenderFrame();
}

s32 Tarvel_BonusSpecies025Reward(s32 /*arg*/, intptr_t session) {
    gSpecies025Reward.sessionContext = reinterpret_cast<SessionContext*>(session);
    // Both resets come before the null test, so even an entry without a session leaves no old
    // scene or message state behind.
    ResetScene();
    Steps::ResetMessages();
    if (gSpecies025Reward.sessionContext == nullptr) {
        return 0;
    }
    MainPool_PushState(kRewardPoolTag);
    // The flag is tested first, so the cartridge is not read on a visit that has no reward due. A
    // party without the species skips the scene as well.
    if ((gSpecies025Reward.sessionContext->transitionFlags & SESSION_TRANSITION_BONUS_REWARD) != 0 &&
        Species025Reward_FindSpecies025InCartParty(gSpecies025Reward.sessionContext->teamTobikPort) != 0) {
        Steps::OpenScene();
        Steps::NoteMissingData();
        Species025Reward_RunSequence();
        Steps::CloseScene();
    }
    // Uses the same tag as the push and is reached with or without a scene, so the pool's states
    // stay balanced.
    MainPool_PopState(kRewardPoolTag);
    return 0;
}

} // extern "C"

// Goes further than the reset at entry: it also drops the addresses of the scene data, texts and
// art, which must be filled in again before the reward can show them.
void Reset() {
    gSpecies025Reward = {};
    gSpecies025RewardSceneData = Species025RewardSceneData{};
    Steps::ResetFrames();
    Steps::ResetMessages();
    Steps::ForgetData();
    ResetScene();
}

} // namespace Species025Reward
