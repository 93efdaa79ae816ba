#include "game/input/controller.h"

#include "game/input/brel_poll.h"
#include "game/math/vector_math.h"
#include "liblumo/libhexos/os.h"
#include "liblumo/libhexos/os_eeprom.h"
#include "port/os/os_controller_bits.h"
#include "port/os/port_os.h"

#include <cmath>
#include <cstring>

Controller gControllers[MAXCONTROLLERS];
OSContStatus gControllerStatuses[MAXCONTROLLERS];
OSContPad gControllerPads[MAXCONTROLLERS];
OSMesgQueue gSIEventMesgQueue;
OSMesg gSIEventMesgBuf[1];
u8 D_800AAFF8;
u8 gEepromProbe;
u8 D_800AAFFA;
Controller* gPlayer1Controller = &gControllers[0];

namespace {
// Calls of the EEPROM wrappers until one succeeds.
constexpr s32 kEepromAttempts = 4;
} // namespace

extern "C" u8 Cont_SetupControllers(u8 compact) {
    D_800AAFFA = compact;
    port_osCreateMesgQueue(&gSIEventMesgQueue, gSIEventMesgBuf, 1);
    port_osSetEventMesg(OS_EVENT_SI, &gSIEventMesgQueue, OSMesg{});
    port_osContInit(&gSIEventMesgQueue, &D_800AAFF8, gControllerStatuses);
    D_800AAFF8 = static_cast<u8>(Port_ControllerBits());
    gEepromProbe = static_cast<u8>(osEepromProbe(&gSIEventMesgQueue));
    Cont_InitControllers();
    return D_800AAFF8;
}

extern "C" void Cont_InitControllers(void) {
    std::memset(gControllers, 0, sizeof gControllers);
    s32 record = 0;
    for (s32 port = 0; port < MAXCONTROLLERS; port++) {
        if ((D_800AAFF8 & (1 << port)) == 0) {
            continue;
        }
        Controller* controller = &gControllers[D_800AAFFA != 0 ? record : port];
        controller->contId = static_cast<s16>(port + 1);
        controller->statusData = &gControllerStatuses[port];
        controller->controllerData = &gControllerPads[port];
        record++;
    }
}

extern "C" void Cont_StartReadInputs(void) {
    port_osContStartReadData(&gSIEventMesgQueue);
}

extern "C" void Cont_ReadInputs(void) {
    if (D_800AAFF8 == 0) {
        return;
    }
    OSMesg message;
    port_osRecvMesgSz(&gSIEventMesgQueue, &message, OS_MESG_BLOCK, sizeof message);
    port_osContGetReadData(gControllerPads);
    for (Controller& controller : gControllers) {
        if (controller.contId == 0) {
            continue;
        }
        const OSContPad* pad = controller.controllerData;
        controller.rawStickX = pad->stick_x;
        controller.rawStickY = pad->stick_y;
        const u16 now = pad->button;
        const u16 before = controller.buttonDown;
        controller.buttonPressed = static_cast<u16>(now & ~before);
        controller.buttonReleased = static_cast<u16>(before & ~now);
        controller.buttonDown = now;
        Cont_AdjustAnalogStick(&controller);
    }
    TobikPlayer_PollBrelConnection();
}

namespace {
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
    if (controller->stickMag > CONT_STICK_MAG_MAX) {
        controller->stickX *= CONT_STICK_MAG_MAX / controller->stickMag;
        controller->stickY *= CONT_STICK_MAG_MAX / controller->stickMag;
        controller->stickMag = CONT_STICK_MAG_MAX;
        controller->angle = MathUtil_Atan2s(-controller->stickY, controller->stickX);
    } else if (controller->stickMag > 0.0f) {
        controller->angle = MathUtil_Atan2s(-controller->stickY, controller->stickX);
    }
}

extern "C" u8 Cont_GetConnectedMask(void) {
    return D_800AAFF8;
}

extern "C" s32 Cont_IsEepromPresent(void) {
    return gEepromProbe != 0 ? 1 : 0;
}

namespace {
using EepromTransfer = s32 (*)(OSMesgQueue*, u8, u8*, s32);

s32 AttemptEeprom(EepromTransfer transfer, u8* buffer, u32 offset, s32 length) {
    if (gEepromProbe == 0) {
        return 1;
    }
    const u8 block = static_cast<u8>(offset / EEPROM_BLOCK_SIZE);
    const s32 bytes = (length + EEPROM_BLOCK_SIZE - 1) & ~(EEPROM_BLOCK_SIZE - 1);
    s32 result = 0;
    for (s32 attempt = 0; attempt < kEepromAttempts; attempt++) {
        result = transfer(&gSIEventMesgQueue, block, buffer, bytes);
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
    osSetTime(0);
    while (port_osGetTime() < until) {
    }
}

void Controllers::Reset() {
    std::memset(gControllers, 0, sizeof gControllers);
    std::memset(gControllerStatuses, 0, sizeof gControllerStatuses);
    std::memset(gControllerPads, 0, sizeof gControllerPads);
    gSIEventMesgQueue = OSMesgQueue{};
    gSIEventMesgBuf[0] = OSMesg{};
    D_800AAFF8 = 0;
    gEepromProbe = 0;
    D_800AAFFA = 0;
    gPlayer1Controller = &gControllers[0];
}
