/*
 * Connects the port, the interpreter and the asset loader to the game's functions through function
 * pointers, so that those layers need not name the game. ProgramSeams returns its set for the
 * caller to pass on, while the two Install functions register theirs at once. The lambdas capture
 * nothing and mostly forward, converting arguments where the two sides use different types.
 */
#include "program/composition/game_composition.h"

#include "game/composition/game_modules.h"
#include "game/gfx/jpeg/jpeg_decoder.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "port/app/game_hooks.h"
#include "port/devices/rom_image.h"
#include "port/engine/module_teardown.h"
#include "port/harness/moveset_dump.h"
#include "port/interp/interp_record.h"
#include "port/lift/frist_lift.h"
#include "port/os/port_os.h"
#include "program/launcher/launcher_fonts.h"
#include "rastra/interpreter/PortServices.h"

#include <utility>

namespace Program {

Port::CompositionSeams ProgramSeams() {
    return {
        .addressResolver = [](uint32_t address) { return Port_ResolveQZXAddress(address); },
        .composeGame =
            [](Port::ModuleTeardown& teardown) {
                // The game's modules get the teardown list first, and the launcher's fonts are
                // added to the same list after them.
                Game::ComposeModules(teardown);
                // The launcher's font sets belong to the GUI's atlas, which the framework's teardown takes apart.
                teardown.Add("launcher fonts", &Port::Launcher::ForgetFonts);
            },
    };
}

void InstallRomHooks() {
    Port::SetRomHooks({.liftResidentImage =
                           [] {
                               // Image 0 is loaded before the audit runs.
                               FLift_LoadImage(0);
                               FLift_AuditAll();
                           },
                       .dumpMovesets = [](const char* path) { Port_DumpMovesets(path); }});
}

void InstallGameServices() {
    // Works on a copy of the current services and installs it whole; starting from an empty set
    // would wipe the entries others have put there.
    Rastra::PortServices services = Rastra::Services();
    services.ViTick = [] { return Port_ViTick(); };
    // Keeps the low 32 bits, the width of a console address; a host pointer would lose its upper
    // half here.
    services.FLiftResolve = [](uintptr_t addr) { return FLift_Resolve(static_cast<uint32_t>(addr)); };
    services.FLiftIsRaw = [](const void* p) { return FLift_IsRaw(p); };
    services.FLiftIsLifted = [](const void* p) { return FLift_IsLifted(p); };
    services.FLiftQZXAddr = [](const void* p) { return FLift_QZXAddr(p); };
    services.SlotIsDataBlob = [](uint32_t slot) { return static_cast<int>(Port_SlotIsDataBlob(slot)); };
    services.PoolBlockSize = [](const void* p) { return Port_PoolBlockSize(p); };
    // The site travels as an integer and is turned back into the pointer the game's function
    // takes.
    services.InterpTagMtx = [](const void* mtx, uintptr_t site) {
        Port_InterpTagMtx(mtx, reinterpret_cast<const void*>(site));
    };
    services.InterpMapsChanged = [] { Port_InterpMapsChanged(); };
    Rastra::InstallServices(std::move(services));
    // The decoder goes to the asset loader through its own setter, not through the interpreter's
    // services.
    Asset_SetJpegDecoder(Jpeg_DecodeAsset);
}

} // namespace Program
