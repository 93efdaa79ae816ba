#pragma once

#include <memory>
#include <string>

namespace Lumo {
class Config;
class ConsoleVariable;
} // namespace Lumo

namespace Port {

// Where the choice of renderer is stored; the composition hands them over once the configuration exists.
void SetVulkanFailureSettings(std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> cvars);

// Makes OpenGL the renderer of the next launch; true when the configuration file now says so.
bool SelectOpenGLForNextLaunch(Lumo::Config* config, Lumo::ConsoleVariable* cvars);

// The text the user is told: what happened, why, and whether OpenGL is chosen for the next launch.
std::string VulkanFailureMessage(const std::string& reason, bool openGlSelected);

// Ends the program after a fatal Vulkan failure (the handler of Rastra::VulkanFatalError around the whole run):
// OpenGL for the next launch, the message logged, on standard error and in a message box where one may be shown,
// every stream flushed, status 1 without exit handlers. Never returns.
[[noreturn]] void ExitAfterVulkanFailure(const std::string& reason);

} // namespace Port
