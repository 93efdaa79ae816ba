#include "game/composition/main.h"
#include "port/engine/composition.h"
#include "port/engine/vulkan_failure.h"
#include "port/entry/entry.h"
#include "port/lift/fragment_tables.h"
#include "port/os/address_space.h"
#include "port/text/selftest_run.h"
#include "program/composition/game_composition.h"
#include "program/generated/generated_tables.h"
#include "program/launcher/launcher_run.h"
#include "program/launcher/launcher_tools.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

namespace {

// The game runs only when this build carries its overlays; the placeholder tables leave the start screen up.
void StartGame() {
    Program::InstallGameServices();
    Main();
}

} // namespace

// The composition root: the only place that links the port, the game and the tables generated from the game.
int main(int argc, char** argv) {
    // Console addresses and host pointers are told apart by their size; refuse to run where that fails.
    Port::RequireHostAddressLayout();
    Port::SetGameEntryHooks({.startGame = gPortFragmentEntryCount > 0 ? &StartGame : nullptr,
                             .textSelfTest = Port::RunTextSelfTest,
                             .runLauncher = Port::RunLauncherInProgramWindow,
                             .prepareLauncher = Port::PrepareLauncherBeforeWindow});
    Port::Generated::Install();
    Program::InstallRomHooks();
    Port::Launcher::InstallTools();
    Port::SetCompositionSeams(Program::ProgramSeams());
    try {
        return Port::RunGame(argc, argv);
    } catch (const Rastra::VulkanFatalError& error) {
        Port::ExitAfterVulkanFailure(error.what());
    }
}
