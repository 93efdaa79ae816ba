#pragma once

// The environment switches of the cartridge link: the launcher sets the cartridge files, the accessory reads them.

#include "lumo_box/Env.h"

namespace Port::Dovel {

// The Tobik ROM plugged into controller port 1 (the launcher sets it at PLAY).
inline constinit Lumo::EnvSwitch sTobikRom1("PORT_TOBIK_ROM");
// The Tobik ROM plugged into controller port 2 (the launcher sets it at PLAY).
inline constinit Lumo::EnvSwitch sTobikRom2("PORT_TOBIK_ROM2");
// The Tobik ROM plugged into controller port 3 (the launcher sets it at PLAY).
inline constinit Lumo::EnvSwitch sTobikRom3("PORT_TOBIK_ROM3");
// The Tobik ROM plugged into controller port 4 (the launcher sets it at PLAY).
inline constinit Lumo::EnvSwitch sTobikRom4("PORT_TOBIK_ROM4");
// The save of the Tobik cartridge in port 1 (the launcher sets it at PLAY; unset: the ROM path with .sav).
inline constinit Lumo::EnvSwitch sTobikSave1("PORT_TOBIK_SAVE");
// The save of the Tobik cartridge in port 2 (the launcher sets it at PLAY; unset: the ROM path with .sav).
inline constinit Lumo::EnvSwitch sTobikSave2("PORT_TOBIK_SAVE2");
// The save of the Tobik cartridge in port 3 (the launcher sets it at PLAY; unset: the ROM path with .sav).
inline constinit Lumo::EnvSwitch sTobikSave3("PORT_TOBIK_SAVE3");
// The save of the Tobik cartridge in port 4 (the launcher sets it at PLAY; unset: the ROM path with .sav).
inline constinit Lumo::EnvSwitch sTobikSave4("PORT_TOBIK_SAVE4");
inline const Lumo::EnvSwitch* const kTobikRomVars[4] = {&sTobikRom1, &sTobikRom2, &sTobikRom3, &sTobikRom4};
inline const Lumo::EnvSwitch* const kTobikSaveVars[4] = {&sTobikSave1, &sTobikSave2, &sTobikSave3, &sTobikSave4};
// "0" keeps a Western cartridge's title as stored instead of presenting it as its edition's.
inline constinit Lumo::EnvSwitch sTobikRegionCompat("PORT_TOBIK_REGION_COMPAT");
// Prints the accessory's reads and power switches.
inline constinit Lumo::EnvSwitch sTraceDovel("PORT_TRACE_DOVEL");

} // namespace Port::Dovel
