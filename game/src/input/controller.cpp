/*
 * Turns raw pad data into per-player records and wraps the EEPROM and a busy wait. Setup creates
 * the message queue, finds the connected ports, probes the EEPROM and binds records to ports; it
 * must run before anything else here. Each input frame is a pair of calls: one starts the read,
 * the other waits for its message, then derives button edges and stick values. EEPROM transfers
 * are given the same one-message queue, so a started read should be collected before a transfer
 * begins.
 */
#include "game/input/controller.h"

#include "game/input/brel_poll.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_eeprom.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/os_controller_bits.h"
#include "port/os/port_os.h"

#include <cmath>
#include <cstring>

ControllersState gControllers;
[[maybe_unused]] const bool kControllersRegistered = Lumo::StateRecords::Register("controllers", gControllers);
Controller* gPlayer1Controller = &gControllers.controllers[0];
// Fresh while it points at the first record, where the reset points it.
[[maybe_unused]] const bool kPlayer1ControllerRegistered =
    Lumo::StateRecords::Register("controllers, first player's record", &gPlayer1Controller,
                                 [] { return gPlayer1Controller == &gControllers.controllers[0]; });

namespace {
// Calls of the EEPROM wrappers until one succeeds.
constexpr s32 kEepromAttempts = 4;
} // namespace

extern "C" u8 Cont_SetupControllers(u8 compact) {
    gControllers.D_800AAFFA = compact;
    port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
    port_osSetEventMesg(OS_EVENT_SI, &gControllers.siEventMesgQueue, OSMesg{});
    port_osContInit(&gControllers.siEventMesgQueue, &gControllers.D_800AAFF8, gControllers.controllerStatuses);
    // Replaces the mask that the init call was given to fill. Cont_InitControllers depends on this
    // value and on the compact setting stored above.
    gControllers.D_800AAFF8 = static_cast<u8>(Port_ControllerBits());
    gControllers.eepromProbe = static_cast<u8>(osEepromProbe(&gControllers.siEventMesgQueue));
    Cont_InitControllers();
    return gControllers.D_800AAFF8;
}

extern "C" void Cont_InitControllers(void) {
    // Zeroing also sets contId to 0, which marks a record as unused for Cont_ReadInputs.
    std::memset(gControllers.controllers, 0, sizeof gControllers.controllers);
    s32 record = 0;
    for (s32 port = 0; port < MAXCONTROLLERS; port++) {
        if ((gControllers.D_800AAFF8 & (1 << port)) == 0) {
            continue;
        }
        // With ports 0 and 2 connected, compact mode fills records 0 and 1, otherwise records 0
        // and 2. The status and pad pointers follow the real port either way.
        Controller* controller = &gControllers.controllers[gControllers.D_800AAFFA != 0 ? record : port];
        controller->contId = static_cast<s16>(port + 1);
        controller->statusData = &gControllers.controllerStatuses[port];
        controller->controllerData = &gControllers.controllerPads[port];
        record++;
    }
}

extern "C" void Cont_StartReadInputs(void) {
    port_osContStartReadData(&gControllers.siEventMesgQueue);
}

extern "C" void Cont_ReadInputs(void) {
    // With no pad connected this returns before the blocking receive, and the accessory poll is
    // skipped too.
    if (gControllers.D_800AAFF8 == 0) {
        return;
    }
    OSMesg message;
    // Blocks until the started read reports completion; the pads are fetched only after that.
    port_osRecvMesgSz(&gControllers.siEventMesgQueue, &message, OS_MESG_BLOCK, sizeof message);
    port_osContGetReadData(gControllers.controllerPads);
    for (Controller& controller : gControllers.controllers) {
        if (controller.contId == 0) {
            continue;
        }
        const OSContPad* pad = controller.controllerData;
        controller.rawStickX = pad->stick_x;
        controller.rawStickY = pad->stick_y;
        const u16 now = pad->button;
        const u16 before = controller.buttonDown;
        // An edge is a bit that differs from the last read: 0x8000 followed by 0x9000 gives
        // pressed 0x1000 and released 0. A held button therefore counts as pressed for one read
        // only.
        controller.buttonPressed = static_cast<u16>(now & ~before);
        controller.buttonReleased = static_cast<u16>(before & ~now);
        controller.buttonDown = now;
        Cont_AdjustAnalogStick(&controller);
    }
    TobikPlayer_PollBrelConnection();
}

namespace {
// Inside the dead zone the axis is 0; outside it the value moves towards zero by the cut, equally
// for both signs.
f32 AdjustedAxis(s16 raw) {
    if (raw >= CONT_STICK_DEADZONE) {
        return static_cast<f32>(raw - CONT_STICK_DEADZONE_CUT);
    }
    if (raw <= -CONT_STICK_DEADZONE) {
        return static_cast<f32>(raw + CONT_STICK_DEADZONE_CUT);
    }
    return 0.0f;
}
} // namespace

extern "C" void Cont_AdjustAnalogStick(Controller* controller) {
    controller->stickX = AdjustedAxis(controller->rawStickX);
    controller->stickY = AdjustedAxis(controller->rawStickY);
    controller->stickMag = sqrtf(controller->stickX * controller->stickX + controller->stickY * controller->stickY);
    // Both axes shrink by the same factor, so the direction is kept: at twice the limit each is
    // halved.
    if (controller->stickMag > CONT_STICK_MAG_MAX) {
        controller->stickX *= CONT_STICK_MAG_MAX / controller->stickMag;
        controller->stickY *= CONT_STICK_MAG_MAX / controller->stickMag;
        controller->stickMag = CONT_STICK_MAG_MAX;
        controller->angle = MathUtil_Atan2s(-controller->stickY, controller->stickX);
    } else if (controller->stickMag > 0.0f) {
        // A centred stick reaches neither branch, so angle keeps the last direction it was pushed
        // in.
        controller->angle = MathUtil_Atan2s(-controller->stickY, controller->stickX);
    }
}

extern "C" u8 Cont_GetConnectedMask(void) {
    return gControllers.D_800AAFF8;
}

extern "C" s32 Cont_IsEepromPresent(void) {
    return gControllers.eepromProbe != 0 ? 1 : 0;
}

namespace {
using EepromTransfer = s32 (*)(OSMesgQueue*, u8, u8*, s32);

// Returns 1 without trying when no EEPROM was found, 0 on success, and otherwise the result of the
// last failed attempt.
s32 AttemptEeprom(EepromTransfer transfer, u8* buffer, u32 offset, s32 length) {
    if (gControllers.eepromProbe == 0) {
        return 1;
    }
    // The offset rounds down to a block and the length up to whole blocks. If a block is 8 bytes,
    // offset 20 starts at block 2 and length 13 transfers 16 bytes, so the buffer must have room
    // for the rounded length.
    const u8 block = static_cast<u8>(offset / EEPROM_BLOCK_SIZE);
    const s32 bytes = (length + EEPROM_BLOCK_SIZE - 1) & ~(EEPROM_BLOCK_SIZE - 1);
    s32 result = 0;
    for (s32 attempt = 0; attempt < kEepromAttempts; attempt++) {
        result = transfer(&gControllers.siEventMesgQueue, block, buffer, bytes);
        if (result == 0) {
            break;
        }
    }
    return result;
}
} // namespace

extern "C" s32 Cont_AttemptReadEeprom(u8* buffer, u32 offset, s32 length) {
    return AttemptEeprom(osEepromLongRead, buffer, offset, length);
}

extern "C" s32 Cont_AttemptWriteEeprom(u8* buffer, u32 offset, s32 length) {
    return AttemptEeprom(osEepromLongWrite, buffer, offset, length);
}

extern "C" void Cont_BusyWaitMs(s32 ms) {
    const OSTime until = static_cast<OSTime>(ms) * CONT_TICKS_PER_MS;
    // Sets the system clock back to zero, which moves the time for other code that reads it as
    // well. The loop then spins without yielding until the clock reaches the target.
    osSetTime(0);
    while (port_osGetTime() < until) {
    }
}

void Controllers::Reset() {
    Lumo::StateRecords::Reset(gControllers);
    // The pointer is registered apart from the record, so resetting the record alone would leave
    // it where it was.
    gPlayer1Controller = &gControllers.controllers[0];
}
