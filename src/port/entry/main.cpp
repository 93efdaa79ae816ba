#include "port/entry/entry.h"
#include "port/os/address_space.h"
#include "port/text/selftest_run.h"
#include "port/vulkan_failure/vulkan_failure.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

int main(int argc, char** argv) {
    // Console addresses and host pointers are told apart by their size; refuse to run where that fails.
    Port::RequireHostAddressLayout();
    Port::SetGameEntryHooks({.startGame = nullptr, .textSelfTest = Port::RunTextSelfTest});
    try {
        return Port::RunGame(argc, argv);
    } catch (const Rastra::VulkanFatalError& error) {
        Port::ExitAfterVulkanFailure(error.what());
    }
}
