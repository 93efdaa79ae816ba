#ifndef GAME_INPUT_CONTROLLER_H
#define GAME_INPUT_CONTROLLER_H

/* The game's controller module: sets the controllers up through the console OS, reads the four pads once a frame
 * into one Controller record per connected port, wraps EEPROM access and spins on console time. Runs on console
 * threads. */

#include "liblumo/libhexos/os_cont_buttons.h"
#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One port's input as the game reads it. */
typedef struct Controller {
    s16 contId; /* console port 1-4 read into this record; 0 when the record serves no port */
    s16 rawStickX;
    s16 rawStickY;
    u16 buttonDown;     /* held at the last read */
    u16 buttonPressed;  /* down at the last read, up at the one before */
    u16 buttonReleased; /* up at the last read, down at the one before */
    s16 angle;          /* direction of the adjusted stick, 65536 units a turn */
    f32 stickMag;       /* 0 to 64 */
    f32 stickX;
    f32 stickY;
    OSContStatus* statusData;
    OSContPad* controllerData;
#ifdef __cplusplus
    bool operator==(const Controller&) const = default;
#endif
} Controller;

/* Stick values beyond the dead zone lose this much; the adjusted stick is at most CONT_STICK_MAG_MAX long. */
#define CONT_STICK_DEADZONE 8
#define CONT_STICK_DEADZONE_CUT 6
#define CONT_STICK_MAG_MAX 64.0f

/* Console clock ticks in one millisecond (46,875,000 a second). */
#define CONT_TICKS_PER_MS 46875

/* The first player's record; the game's data image may point it elsewhere. Kept beside the module's record, into
 * which it points: the reset points it at the first record again. */
extern Controller* gPlayer1Controller;

/* Start-up: once, before the first scene. Returns the connected-port mask. */
u8 Cont_SetupControllers(u8 compact);
void Cont_InitControllers(void);

/* Each frame, in this order. */
void Cont_StartReadInputs(void);
void Cont_ReadInputs(void);

void Cont_AdjustAnalogStick(Controller* controller);
u8 Cont_GetConnectedMask(void);

/* EEPROM with retries: 1 without an EEPROM, else the console OS's last result (0 on success). */
s32 Cont_IsEepromPresent(void);
s32 Cont_AttemptReadEeprom(u8* buffer, u32 offset, s32 length);
s32 Cont_AttemptWriteEeprom(u8* buffer, u32 offset, s32 length);

/* Spins until ms milliseconds of console time have passed. */
void Cont_BusyWaitMs(s32 ms);

#ifdef __cplusplus
}

// Player 1's buttons as the menus read them: without a controller record nothing is pressed or held.
inline bool Cont_Player1Pressed(u16 buttons) {
    return gPlayer1Controller != nullptr && (gPlayer1Controller->buttonPressed & buttons) != 0;
}
inline bool Cont_Player1Held(u16 buttons) {
    return gPlayer1Controller != nullptr && (gPlayer1Controller->buttonDown & buttons) != 0;
}
#endif

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's.
struct ControllersState {
    Controller controllers[MAXCONTROLLERS] = {};
    OSContStatus controllerStatuses[MAXCONTROLLERS] = {};
    OSContPad controllerPads[MAXCONTROLLERS] = {};
    OSMesgQueue siEventMesgQueue = {};
    OSMesg siEventMesgBuf[1] = {};
    u8 D_800AAFF8 = 0; // connected-port mask, bit n: port n + 1
    u8 eepromProbe = 0;
    u8 D_800AAFFA = 0; // compact assignment flag given to Cont_SetupControllers
    bool operator==(const ControllersState&) const = default;
};
extern ControllersState gControllers;

namespace Controllers {

// The controller records, pads, status and the pad-event queue cleared, as at program start.
void Reset();

} // namespace Controllers
#endif

#endif
