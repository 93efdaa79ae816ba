#pragma once

// Small hooks that game code and the renderer call: two battle logs, the HUD anchor cameras, a debug option of the
// battle command menu, the console-address resolver and the ROM image.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- Logs (files named by PORT_PHASELOG and PORT_SOUNDLOG) ----
// One line per change of the six values.
void Port_PhaseLog(int mode, int phase, int step, int substep, int side, int kind);
// One line per call.
void Port_SoundLog(const char* what, int a0, int a1);

// ---- HUD anchors ----
void Port_SetHudAnchorCameras(const void* left, const void* right);
// -1 for the left camera, 1 for the right, 0 otherwise or once the anchors are more than 4 retraces old.
int Port_HudAnchorSide(const void* camera);

// ---- Debug option ----
// PORT_DEBUG_WEAK_COM, or both launcher debug settings; read on every call.
int Port_DebugWeakCom(void);

// ---- Addresses and the ROM ----
// The host pointer a console address stands for, or null; never a console address.
void* Port_ResolveQZXAddress(uintptr_t addr);
// The loaded ROM image, or null when none is (a failed load leaves none).
const uint8_t* Port_RomBytes(void);
size_t Port_RomLength(void);

} // extern "C"

namespace Port::GameHooks {

// Closes the logs and forgets the anchors, as at program start.
void Reset();

} // namespace Port::GameHooks
