// The player's screen states around the running handheld: fade-in, pause menu, Help & config, quit question and
// the "could not save" recovery, up to the exit code.

#include "game/handheld/player/tobik_emu_loop.h"

#include "port/handheld/tobik_present.h"

#include <cstring>

namespace {

// Masks for the button word that readButtons returns. Except in the C-up test of the pause menu
// and the lone-button check, the screens compare them with newly pressed buttons, so a held button
// acts once.
constexpr u16 kScreensUp = 0x0800;
constexpr u16 kScreensDown = 0x0400;
constexpr u16 kScreensLeft = 0x0200;
constexpr u16 kScreensRight = 0x0100;
constexpr u16 kScreensA = 0x8000;
constexpr u16 kScreensB = 0x4000;
constexpr u16 kScreensStart = 0x1000;
// Steps the cartridge must be seen out of the slot before ScreensRecovery accepts an insertion.
constexpr s32 kScreensReinsertFrames = 30;

// The numeric order matters. ScreensStates and TobikEmu_DrawScreens select the config screens with
// the range kStateConfig to kStateListClose, the menus run on to kStateQuit, and anything from
// kStateSaveFailed up counts as recovery. The recovery numbers are also handed to
// TobikEmu_DrawRecoveryText, so renumbering them changes what that call receives.
enum ScreensState : u8 {
    kStateFadeStart = 0,
    kStateFadeIn = 1,
    kStateRunning = 2,
    kStateDarken = 3,
    kStateMenu = 4,
    kStateFadeOut = 5,
    kStateConsoleReset = TOBIK_STATE_CONSOLE_RESET,
    kStateConfig = 7,
    kStateListOpen = 8,
    kStateListChoose = 9,
    kStateListClose = 10,
    kStateQuit = 11,
    kStateSaveFailed = 20,
    kStatePullCartridge = 21,
    kStateWaitInsert = 22,
    kStateShowConnector = 23,
    kStateVerify = 24,
    kStateWrongGame = 25,
    kStateWaitInsertAgain = 26
};

// The link's callbacks are optional, so a null one is skipped here and in the helpers below.
void ScreensSound(TobikEmuLoop* loop, s32 id) {
    if (loop->link.playSound != nullptr) {
        loop->link.playSound(loop->link.ctx, id);
    }
}

void ScreensMenuSound(TobikEmuLoop* loop, s32 on) {
    if (loop->link.setMenuSound != nullptr) {
        loop->link.setMenuSound(loop->link.ctx, on);
    }
}

// Returns only the buttons that went down since the last call: held going from 0x8000 to 0x8800
// gives 0x0800. Call it once per step, because a second call would move the new buttons into
// prevHeld and lose the press.
u16 ScreensRead(TobikEmuLoop* loop) {
    loop->prevHeld = loop->held;
    loop->held = loop->link.readButtons != nullptr ? loop->link.readButtons(loop->link.ctx) : 0;
    return static_cast<u16>(loop->held & ~loop->prevHeld);
}

// A link without this callback counts as having its cartridge inserted.
bool ScreensInserted(TobikEmuLoop* loop) {
    return loop->link.cartridgeInserted == nullptr || loop->link.cartridgeInserted(loop->link.ctx) != 0;
}

// Only records the end. TobikEmu_StepScreens returns 1 from then on and does no further work, so
// the first recorded code stands.
void ScreensExit(TobikEmuLoop* loop, s32 code) {
    loop->exitCode = code;
    loop->quit = 1;
}

// One of the five console buttons pressed on its own: its choice, else -1.
s32 ScreensLoneChoice(const TobikEmuLoop* loop, u16 pressed) {
    for (s32 i = 0; i < TOBIK_BUTTON_CHOICES; i++) {
        const u16 button = TobikEmu_ChoiceButton(i);
        // Comparing the whole held word rejects combinations: a second button pressed while the
        // first is still down appears in pressed, but held then has two bits and the result is -1.
        if ((pressed & button) != 0 && loop->held == button) {
            return i;
        }
    }
    return -1;
}

// Gives the row the button unless the other row has it; true when assigned.
bool ScreensAssign(TobikEmuLoop* loop, s32 choice) {
    // configCursor packs the row in bit 3 and the list column in bits 0-2, so 0x0B means row 1,
    // column 3. Row 0 later becomes the start mask and row 1 the select mask.
    const s32 row = (loop->configCursor >> 3) & 1;
    // Refusing the other row's button keeps this screen from putting Start and Select on the same
    // one. Choosing the row's own current button is accepted.
    if (loop->choices[row ^ 1] == choice) {
        ScreensSound(loop, 3);
        return false;
    }
    loop->choices[row] = static_cast<u8>(choice);
    ScreensSound(loop, 6);
    return true;
}

// Leaves the pause menu. The masks are rebuilt from the choices here, so a change made on the
// config screen reaches the game only when play continues.
void ScreensContinue(TobikEmuLoop* loop) {
    loop->startMask = TobikEmu_ChoiceButton(loop->choices[0]);
    loop->selectMask = TobikEmu_ChoiceButton(loop->choices[1]);
    // TobikEmu_StepScreens runs the emulator only while the last result is TOBIK_FRAME_OK, so this
    // line is what sets it going again on the next step.
    loop->lastResult = TOBIK_FRAME_OK;
    loop->screenState = kStateRunning;
    ScreensSound(loop, 1);
    ScreensMenuSound(loop, 0);
    loop->fade = 0;
    TobikEmu_DrawStatusBar(loop->screen);
}

// A pick takes two stages: the press stores the entry plus one in pendingPick, and the entry is
// carried out once every button is up. Cursor 1, for example, stores 2, which is later read back
// as pick 1, the quit question. Zero means nothing is pending.
void ScreensPauseMenu(TobikEmuLoop* loop, u16 pressed) {
    loop->fade = 0xBF;
    if (loop->pendingPick != 0) {
        // Waiting for the release keeps the confirming press from running on into the next screen
        // or the resumed game.
        if (loop->held != 0) {
            return;
        }
        const s32 pick = loop->pendingPick - 1;
        loop->pendingPick = 0;
        if (pick == 0) {
            ScreensContinue(loop);
        } else if (pick == 1) {
            // The question opens with the answer that leaves the player already selected.
            loop->quitYes = 1;
            loop->screenState = kStateQuit;
        } else {
            loop->configCursor = 0;
            loop->screenState = kStateConfig;
        }
        return;
    }
    if ((pressed & (kScreensUp | kScreensDown)) != 0) {
        // Adding 2 modulo 3 is a step back, so Up on entry 0 goes to entry 2 and Down on entry 2
        // goes to entry 0. Up wins when both are pressed.
        loop->menuCursor = static_cast<u8>((loop->menuCursor + ((pressed & kScreensUp) != 0 ? 2 : 1)) % 3);
        ScreensSound(loop, 7);
    }
    // While C-up is held the cursor still moves, but A, Start and B do nothing.
    if ((loop->held & TOBIK_BUTTON_C_UP) != 0) {
        return;
    }
    if ((pressed & (kScreensA | kScreensStart)) != 0) {
        // Entry 0 has no sound here because ScreensContinue plays its own when the pick is carried
        // out.
        static constexpr s32 kPickSounds[3] = {0, 2, 6};
        if (kPickSounds[loop->menuCursor] != 0) {
            ScreensSound(loop, kPickSounds[loop->menuCursor]);
        }
        loop->pendingPick = static_cast<u8>(loop->menuCursor + 1);
    } else if ((pressed & kScreensB) != 0) {
        // B counts as picking entry 0, so it resumes the game wherever the cursor stands.
        loop->pendingPick = 1;
    }
}

// Handles the yes/no question. Left and Right both flip the answer, and they are tested first, so
// a confirm pressed in the same step is ignored.
void ScreensQuitQuestion(TobikEmuLoop* loop, u16 pressed) {
    if ((pressed & (kScreensLeft | kScreensRight)) != 0) {
        loop->quitYes ^= 1;
        ScreensSound(loop, 5);
    } else if ((pressed & (kScreensA | kScreensStart)) != 0) {
        ScreensSound(loop, 6);
        if (loop->quitYes != 0) {
            std::memset(loop->emu->mem->tobikPalettes, 0, sizeof loop->emu->mem->tobikPalettes);
            // Gives kStateFadeOut 29 darkening steps before the thirtieth ends the player.
            loop->fadeCounter = 30;
            loop->screenState = kStateFadeOut;
        } else {
            // Answering no puts the cursor back on entry 0, while backing out with B leaves it
            // where it was.
            loop->menuCursor = 0;
            loop->screenState = kStateMenu;
        }
    } else if ((pressed & kScreensB) != 0) {
        ScreensSound(loop, 8);
        loop->screenState = kStateMenu;
    }
}

// Runs the two-row button screen and its sliding list. A opens the list, six steps slide it out,
// the player chooses, and six steps slide it back. The caller passes only states 7 to 10, so the
// default branch is the closing slide.
void ScreensConfig(TobikEmuLoop* loop, u16 pressed) {
    const s32 row = (loop->configCursor >> 3) & 1;
    switch (loop->screenState) {
    case kStateConfig: {
        const s32 lone = ScreensLoneChoice(loop, pressed);
        if ((pressed & (kScreensUp | kScreensDown)) != 0) {
            // With two rows Up and Down do the same. Writing only the row bit also clears the
            // column bits.
            loop->configCursor = static_cast<u8>((row ^ 1) << 3);
            ScreensSound(loop, 7);
        } else if ((pressed & kScreensA) != 0) {
            // The list opens on the row's present choice: row 1 with choice 4 gives cursor 12.
            loop->configCursor = static_cast<u8>((row << 3) | loop->choices[row]);
            ScreensSound(loop, 6);
            loop->screenState = kStateListOpen;
        } else if ((pressed & kScreensB) != 0) {
            ScreensSound(loop, 8);
            // Assignments were stored as they were made, so leaving with B does not undo them.
            loop->screenState = kStateMenu;
        } else if (lone >= 0) {
            // A lone console button is assigned straight to the row without opening the list. The
            // tests above come first, so a button used for navigation never gets here.
            ScreensAssign(loop, lone);
        }
        break;
    }
    case kStateListOpen:
        // slide runs from 0 to -6, reached on the sixth step, and the closing branch counts the
        // same way back to 0. Input is ignored during both slides.
        if (--loop->slide <= -6) {
            loop->slide = -6;
            loop->screenState = kStateListChoose;
        }
        break;
    case kStateListChoose: {
        const s32 cursor = loop->configCursor & 7;
        const s32 lone = ScreensLoneChoice(loop, pressed);
        // The column stops at both ends instead of wrapping, which keeps it a valid index for
        // TobikEmu_ChoiceButton.
        if ((pressed & kScreensLeft) != 0 && cursor > 0) {
            loop->configCursor = static_cast<u8>((row << 3) | (cursor - 1));
            ScreensSound(loop, 5);
        } else if ((pressed & kScreensRight) != 0 && cursor < TOBIK_BUTTON_CHOICES - 1) {
            loop->configCursor = static_cast<u8>((row << 3) | (cursor + 1));
            ScreensSound(loop, 5);
        } else if ((pressed & kScreensA) != 0 || lone >= 0) {
            // A takes the column under the cursor, otherwise the button pressed alone is taken. If
            // the other row has it, ScreensAssign refuses and the list stays open for another try.
            if (ScreensAssign(loop, (pressed & kScreensA) != 0 ? cursor : lone)) {
                loop->screenState = kStateListClose;
            }
        } else if ((pressed & kScreensB) != 0) {
            ScreensSound(loop, 8);
            loop->screenState = kStateListClose;
        }
        break;
    }
    default:
        if (++loop->slide >= 0) {
            loop->slide = 0;
            loop->screenState = kStateConfig;
        }
        break;
    }
}

// States 20-26: the save could not be written; the player pulls and re-inserts the cartridge.
void ScreensRecovery(TobikEmuLoop* loop) {
    // lastResult keeps the link error during recovery, so TobikEmu_StepScreens comes back here
    // each step without running the emulator. The path is 20, 21, 22, 23, 24 and then play; a
    // mismatch or failed verification goes to 25 and 26 instead, and from there back to 23.
    const TobikEmuLink& link = loop->link;
    switch (loop->screenState) {
    case kStateSaveFailed:
        // This entry work is done once. It then falls through, so a cartridge that is already out
        // is noticed in the same step.
        loop->fade = 0xFF;
        ScreensMenuSound(loop, 1);
        if (link.powerOff != nullptr) {
            link.powerOff(link.ctx);
        }
        loop->screenState = kStatePullCartridge;
        [[fallthrough]];
    case kStatePullCartridge:
    case kStateWrongGame:
        if (!ScreensInserted(loop)) {
            loop->reinsertCounter = kScreensReinsertFrames;
            // State 26 repeats the wait of state 22 but keeps its own number, which lets the
            // drawing tell a second attempt from the first.
            loop->screenState = loop->screenState == kStateWrongGame ? kStateWaitInsertAgain : kStateWaitInsert;
        }
        break;
    case kStateWaitInsert:
    case kStateWaitInsertAgain:
        if (!ScreensInserted(loop)) {
            // Counts the steps spent out of the slot and stays at 0, which is the value that lets
            // an insertion through.
            if (loop->reinsertCounter > 0) {
                loop->reinsertCounter--;
            }
        } else if (loop->reinsertCounter > 0) {
            loop->reinsertCounter = kScreensReinsertFrames; // put back too early: pull it again
        } else {
            // Zero from reidentify means the same cartridge, and a missing callback is taken as a
            // match. After any other answer the player has to pull the cartridge again.
            const bool same = link.reidentify == nullptr || link.reidentify(link.ctx) == 0;
            loop->screenState = same ? kStateShowConnector : kStateWrongGame;
        }
        break;
    // Lasts a single step, which gives the drawing this state to show before verifyBlocks runs.
    case kStateShowConnector:
        loop->screenState = kStateVerify;
        break;
    default:
        // State 24. A non-zero result is a failure: the power goes off and the pull and insert
        // cycle starts over.
        if (link.verifyBlocks != nullptr && link.verifyBlocks(link.ctx) != 0) {
            if (link.powerOff != nullptr) {
                link.powerOff(link.ctx);
            }
            loop->screenState = kStateWrongGame;
            break;
        }
        ScreensMenuSound(loop, 0);
        // Clearing the link error lets the emulator run on from where it stopped. Without it the
        // next step would take the error branch again.
        loop->lastResult = TOBIK_FRAME_OK;
        loop->screenState = kStateRunning;
        loop->fade = 0;
        loop->exitCode = TOBIK_EXIT_QUIT;
        loop->emu->savingIndicator = TOBIK_SAVING_INDICATOR_FRAMES;
        TobikEmu_DrawAccessOverlay(loop->screen, 1);
        break;
    }
}

bool ScreensLinkLost(TobikEmuLoop* loop) {
    const TobikEmuLink& link = loop->link;
    return link.checkConnection != nullptr && link.checkConnection(link.ctx) != 0;
}

void ScreensStates(TobikEmuLoop* loop) {
    // The switch works on the state the step began with, so a transition made below takes effect
    // in the next step.
    const u8 state = loop->screenState;
    // Buttons are read in the darkening state too, although it ignores them. That keeps prevHeld
    // current, so a button held since before the pause is not taken for a new press when the menu
    // opens.
    const bool menus = state == kStateDarken || state == kStateMenu || (state >= kStateConfig && state <= kStateQuit);
    u16 pressed = 0;
    if (menus) {
        pressed = ScreensRead(loop);
        // The emulator stands still in the menus and cannot report a lost link itself, so the
        // connection is polled here.
        if (ScreensLinkLost(loop)) {
            ScreensExit(loop, TOBIK_EXIT_LINK);
            return;
        }
    }
    switch (state) {
    case kStateFadeStart:
        loop->fade = 0xFF;
        loop->fadeCounter = 30;
        loop->screenState = kStateFadeIn;
        break;
    case kStateFadeIn:
        // The counter goes from 29 to 1, which takes the fade from 0xFA down to 0xC2, and the
        // thirtieth step clears it. The emulator already runs meanwhile.
        if (--loop->fadeCounter > 0) {
            loop->fade = static_cast<u8>(0xC0 + loop->fadeCounter * 2);
        } else {
            loop->fade = 0;
            loop->screenState = kStateRunning;
        }
        break;
    case kStateRunning:
        // A pause reported during the fade-in stays in lastResult and is picked up by the first
        // running step. It stays there through the menus, which is what holds the emulator still.
        if (loop->lastResult == TOBIK_FRAME_PAUSE) {
            TobikEmu_ClearStatusBar(loop->screen);
            ScreensMenuSound(loop, 1);
            ScreensSound(loop, 1);
            loop->fadeCounter = 15;
            loop->screenState = kStateDarken;
        }
        break;
    case kStateDarken:
        // Steps through 0x84, 0x88 and so on to 0xB8, then settles at 0xBF, the level the pause
        // menu keeps.
        if (--loop->fadeCounter > 0) {
            loop->fade = static_cast<u8>(0x80 + (15 - loop->fadeCounter) * 4);
        } else {
            loop->fade = 0xBF;
            loop->menuCursor = 0;
            loop->screenState = kStateMenu;
        }
        break;
    case kStateMenu:
        ScreensPauseMenu(loop, pressed);
        break;
    case kStateFadeOut:
        // The reverse of the fade-in: 0xC2 on the first step, 0xFA on the last one before the
        // exit.
        if (--loop->fadeCounter > 0) {
            loop->fade = static_cast<u8>(0xC0 + (30 - loop->fadeCounter) * 2);
        } else {
            ScreensExit(loop, TOBIK_EXIT_QUIT);
        }
        break;
    case kStateQuit:
        ScreensQuitQuestion(loop, pressed);
        break;
    default:
        if (state >= kStateConfig && state <= kStateListClose) {
            ScreensConfig(loop, pressed);
        } else if (state >= kStateSaveFailed) {
            ScreensRecovery(loop);
        }
        break;
    }
}

// State 6: the console is being reset. The handheld stops and the picture fades to black; the player exits with
// code 0 after the fade, or sooner when the scheduler is about to stop the player's threads. Changed save blocks
// keep going back to the cartridge meanwhile: a reset right after the game saved must not lose the save.
bool ScreensConsoleReset(TobikEmuLoop* loop) {
    const TobikEmuLink& link = loop->link;
    const s32 countdown = link.consoleReset != nullptr ? link.consoleReset(link.ctx) : 0;
    // Once entered, this state is not left again, even if the countdown later reads 0. The setup
    // in this block therefore happens once.
    if (loop->screenState != kStateConsoleReset) {
        if (countdown == 0) {
            return false;
        }
        loop->screenState = kStateConsoleReset;
        loop->fadeCounter = TOBIK_RESET_FADE_FRAMES;
        if (link.blackVideo != nullptr) {
            link.blackVideo(link.ctx);
        }
    }
    if (link.writeBackStep != nullptr) {
        link.writeBackStep(link.ctx);
    }
    loop->fadeCounter--;
    // The elapsed share is scaled to 0-63, which fits the six low bits under 0xC0, so the fade
    // ends at 0xFF when the counter reaches 0.
    loop->fade = static_cast<u8>(0xC0 | ((TOBIK_RESET_FADE_FRAMES - loop->fadeCounter) * 63 / TOBIK_RESET_FADE_FRAMES));
    if (loop->fadeCounter <= 0 || countdown >= TOBIK_RESET_COUNTDOWN_STOP) {
        ScreensExit(loop, TOBIK_EXIT_QUIT);
    }
    return true;
}

} // namespace

extern "C" {

// Advances the player by one step and returns 1 once it has to end. The order is fixed: a console
// reset comes before everything else, then the emulator runs if nothing holds it, then its result
// selects what the screens do.
s32 TobikEmu_StepScreens(TobikEmuLoop* loop) {
    if (loop->quit != 0) {
        return 1;
    }
    if (ScreensConsoleReset(loop)) {
        return loop->quit != 0 ? 1 : 0;
    }
    // A result other than OK is sticky: the emulator is not called again until a screen writes
    // TOBIK_FRAME_OK back.
    if (loop->lastResult == TOBIK_FRAME_OK) {
        loop->lastResult = TobikEmu_UpdateFrame(loop);
    }
    switch (loop->lastResult) {
    case TOBIK_FRAME_LINK_READ:
    case TOBIK_FRAME_LINK_WRITE:
        // A link error ends the player unless changed blocks still wait to be written, in which
        // case recovery begins. The state test keeps a recovery already under way from being
        // started afresh.
        if (loop->screenState < kStateSaveFailed && loop->link.hasUnsavedBlocks != nullptr &&
            loop->link.hasUnsavedBlocks(loop->link.ctx) != 0) {
            loop->screenState = kStateSaveFailed;
        }
        if (loop->screenState >= kStateSaveFailed) {
            ScreensRecovery(loop);
        } else {
            ScreensExit(loop, TOBIK_EXIT_LINK);
        }
        break;
    case TOBIK_FRAME_CHECK:
        ScreensExit(loop, TOBIK_EXIT_CHECK);
        break;
    case TOBIK_FRAME_STOPPED:
        ScreensExit(loop, TOBIK_EXIT_FAILED);
        break;
    default:
        ScreensStates(loop);
        break;
    }
    return loop->quit != 0 ? 1 : 0;
}

// Draws the screen that belongs to the current state and changes nothing in the loop. The running,
// fading and reset states draw nothing here.
void TobikEmu_DrawScreens(TobikEmuLoop* loop, u16* image) {
    const u8 state = loop->screenState;
    if (state == kStateMenu) {
        TobikEmu_DrawPauseMenu(loop->screen, image, loop->menuCursor);
    } else if (state == kStateQuit) {
        TobikEmu_DrawQuitConfirm(loop->screen, image, loop->quitYes);
    } else if (state >= kStateConfig && state <= kStateListClose) {
        TobikEmu_DrawButtonConfig(loop->screen, image, loop->configCursor, loop->slide, loop->choices);
    } else if (state >= kStatePullCartridge) {
        TobikEmu_DrawRecoveryText(loop->screen, image, state == kStateWaitInsertAgain ? 26 : state);
    }
}

void TobikEmu_ComposeFrame(TobikEmuLoop* loop, u16* image) {
    TobikEmuState* emu = loop->emu;
    // The menus' own fade wins over the frame picture's change-over while a screen is up.
    const u8 fade = loop->screenState == kStateRunning ? loop->taskFade : loop->fade;
    Port_TobikPlayerPresent(image, emu->curBorder, reinterpret_cast<const u8*>(emu->mem->borderPalette),
                            loop->taskStrip, loop->taskStripRow, fade);
    // Drawn after the faded picture, so the menus' own text and panels are not dimmed by the fade.
    TobikEmu_DrawScreens(loop, image);
}

} // extern "C"
