#ifndef GAME_SPECIES025_REWARD_STEPS_H
#define GAME_SPECIES025_REWARD_STEPS_H

// The reward's frames and message box as its sequence drives them; internal to the reward's folder.

#include "liblumo/libhexos/hexos_types.h"

namespace Species025Reward::Steps {

using Draw = void (*)();

// The controllers read; waiting marks a frame on which the step waits for the player.
void Poll(bool waiting);
// The scene updated and one frame handed over, the step's panels and texts drawn by draw.
void Show(Draw draw);
void Frame(Draw draw, bool waiting = false);
u16 Pressed();
void OpenScene();
void CloseScene();
void ShutdownUnwritable(s32 port);
void ResetFrames();

// Frame k (0-7) of the message box growing open.
void ShowGrowingBox(s32 k);
// One line at entry for every text or picture of the screen that is not lifted.
void NoteMissingData();
// The message box and the arrow as at an overlay load; the addresses of the texts and pictures as at program start.
void ResetMessages();
void ForgetData();

} // namespace Species025Reward::Steps

#endif
