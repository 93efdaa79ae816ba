#include "port/os/address_space.h"
#include "port/vulkan_failure/VulkanFailure.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelpText = "quenlow [ROM.qzb]\n"
                                  "--launcher: bypass Auto-play\n"
                                  "--safe-mode: bypass Auto-play and select OpenGL (Metal on macOS)\n"
                                  "Launcher Files & help: check setup, open folders, export saves and diagnostics.";

int Run(int argc, char** argv) {
    // The game runtime is not composed yet: the program knows only its help text.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("%s\n", kHelpText);
            return 0;
        }
    }
    std::printf("%s\n", kHelpText);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Console addresses and host pointers are told apart by their size; refuse to run where that fails.
    Port::RequireHostAddressLayout();
    try {
        return Run(argc, argv);
    } catch (const Rastra::VulkanFatalError& error) {
        Port::ExitAfterVulkanFailure(error.what());
    }
}
