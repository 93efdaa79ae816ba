/*
 * Ends the run after a fatal Vulkan failure and stores OpenGL as the next renderer. The settings
 * are kept in a record under a lock, and ExitAfterVulkanFailure takes its own pointers from it. It
 * saves the choice before composing the message, because the text depends on whether that save
 * worked.
 */
#include "port/engine/vulkan_failure.h"

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/WindowConfigKeys.h"
#include "port/app/modal_box.h"
#include "port/cvar_keys.h"
#include "port/engine/composition.h"
#include "port/os/os_hooks.h"
#include "rastra/RastraBackendFactory.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace Port {

namespace {

// Handed over at composition; a fatal Vulkan failure may read them from any thread.
struct VulkanFailureSettings {
    std::shared_ptr<Lumo::Config> config;
    std::shared_ptr<Lumo::ConsoleVariable> cvars;
    // Compares the pointers, not the settings behind them: two records are equal only if they
    // share the same objects.
    bool operator==(const VulkanFailureSettings&) const = default;
};

// Guards sVulkanFailure; a mutex, so kept beside the record.
std::mutex sVulkanFailureLock;
VulkanFailureSettings sVulkanFailure;
[[maybe_unused]] const bool kVulkanFailureRegistered =
    Lumo::StateRecords::Register("Vulkan failure settings", sVulkanFailure);

} // namespace

void SetVulkanFailureSettings(std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> cvars) {
    std::lock_guard lock(sVulkanFailureLock);
    sVulkanFailure.config = std::move(config);
    sVulkanFailure.cvars = std::move(cvars);
}

bool SelectOpenGLForNextLaunch(Lumo::Config* config, Lumo::ConsoleVariable* cvars) {
    if (cvars != nullptr) {
        cvars->Set(kCVarLauncherRenderer, Rastra::RASTRA_SDL_OPENGL);
    }
    // With no configuration the variable above is still changed, but not saved, and the caller is
    // told that nothing was selected.
    if (config == nullptr) {
        return false;
    }
    config->Set(Lumo::kConfigWindowBackendId, Rastra::RASTRA_SDL_OPENGL);
    config->Set(Lumo::kConfigWindowBackendName, "OpenGL");
    if (cvars != nullptr) {
        cvars->Save();
    }
    // The result covers the configuration file alone; the outcome of saving the variables is not
    // part of it.
    return config->TrySave();
}

std::string VulkanFailureMessage(const std::string& reason, bool openGlSelected) {
    return "The Vulkan renderer stopped working.\n\n" + reason +
           (openGlSelected ? "\n\nOpenGL has been selected for the next launch. Please restart the game."
                           : "\n\nPlease select OpenGL or DirectX 11 in quenlow.cfg.json before restarting.");
}

void ExitAfterVulkanFailure(const std::string& reason) {
    std::shared_ptr<Lumo::Config> config;
    std::shared_ptr<Lumo::ConsoleVariable> cvars;
    {
        // The lock covers only the copying, so it is not held during the file writes or while the
        // box waits for the user. The copies keep both objects alive even if the settings are
        // replaced meanwhile.
        std::lock_guard lock(sVulkanFailureLock);
        config = sVulkanFailure.config;
        cvars = sVulkanFailure.cvars;
    }
    const bool selected = SelectOpenGLForNextLaunch(config.get(), cvars.get());
    const std::string message = VulkanFailureMessage(reason, selected);
    SPDLOG_ERROR("{}", message);
    std::fprintf(stderr, "%s\n", message.c_str());
    // A first SIGTERM or SIGINT while the box is up takes it away; the run's failure stands.
    const bool interrupted =
        !sHiddenWindowSwitch.IsSet() && ShowModalErrorBox("Quenlow: Vulkan error", message) == BoxEnd::Interrupted;
    LogRunEnd(1, interrupted ? "the Vulkan renderer failed, " + NormalEndReason("") + " meanwhile"
                             : std::string("the Vulkan renderer failed"));
    // _exit does not flush stdio buffers, so buffered output would be lost without this.
    std::fflush(nullptr);
    ::_exit(1);
}

} // namespace Port
