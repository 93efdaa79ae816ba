#pragma once

#include <string>

// Environment switches of the Vulkan backend, read through Lumo::EnvSwitch. Only its presence counts unless noted
// otherwise. Safe to call from any thread.
namespace Rastra::VulkanEnv {

bool NoVulkan();           // PORT_NO_VULKAN
bool SelfTest();           // PORT_VK_SELFTEST
bool Validation();         // PORT_VK_VALIDATION
bool NoDynamicDepth();     // PORT_VK_NO_DYNAMIC_DEPTH
bool Stats();              // PORT_VK_STATS
bool TraceWarmup();        // PORT_VK_STATS, PORT_TRACE_PACING or PORT_TRACE_SHADERS
bool NoPrebuild();         // PORT_VK_NO_PREBUILD
std::string DumpShaders(); // PORT_VK_DUMP_SHADERS: the folder named by its value, empty when unset
// PORT_DEBUG_VK_OOM: the command-buffer acquisition that fails; 0 when unset or not a number.
long DebugOomAt();
// PORT_VK_FAIL_SWAPCHAIN_AT: the swapchain creation that fails; 0 when unset or not a number.
long FailSwapchainAt();
// PORT_SHADER_THREADS: its text, or empty when unset.
std::string ShaderThreads();

} // namespace Rastra::VulkanEnv
