#ifndef GAME_INPUT_INPUT_H
#define GAME_INPUT_INPUT_H

/* Auto-repeat of the D-pad for menus: a held direction acts when pressed, again after INPUT_REPEAT_DELAY frames
 * and then every INPUT_REPEAT_INTERVAL frames. */

#include "game/input/controller.h"

#ifdef __cplusplus
extern "C" {
#endif

#define INPUT_REPEAT_DELAY 10
#define INPUT_REPEAT_INTERVAL 2

void Input_SetRepeatController(Controller* controller);
/* The D-pad bit to act on this frame, or 0. Once a frame. */
s32 Input_GetRepeatedDPad(void);
void Input_ResetRepeatState(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's.
struct InputRepeatState {
    s32 D_800AB02C = 0;               // repeat countdown in reads
    Controller* D_800AB030 = nullptr; // the record whose D-pad drives the repeat
    bool operator==(const InputRepeatState&) const = default;
};
extern InputRepeatState gInputRepeat;

namespace InputRepeat {

// No controller repeating and the countdown at 0, as at program start.
void Reset();

} // namespace InputRepeat
#endif

#endif
