#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "rastra/backends/BackendEnv.h"

namespace Rastra::VulkanEnv {

namespace {
// Takes Vulkan for unavailable, so that the program starts with OpenGL.
constinit Lumo::EnvSwitch sNoVulkan("PORT_NO_VULKAN");
// Prints the Vulkan driver check and builds a minimal pipeline at start-up as a self-test.
constinit Lumo::EnvSwitch sSelfTest("PORT_VK_SELFTEST");
// Turns on the Khronos validation layer (when it is installed).
constinit Lumo::EnvSwitch sValidation("PORT_VK_VALIDATION");
// Keeps depth state in the pipelines instead of Vulkan's extended dynamic state.
constinit Lumo::EnvSwitch sNoDynamicDepth("PORT_VK_NO_DYNAMIC_DEPTH");
// Prints Vulkan statistics every 60 frames, the swapchain and depth state, and the warm-up.
constinit Lumo::EnvSwitch sStats("PORT_VK_STATS");
// Builds no pipelines ahead of use on worker threads.
constinit Lumo::EnvSwitch sNoPrebuild("PORT_VK_NO_PREBUILD");
// Writes the source of every Vulkan shader program into this folder.
constinit Lumo::EnvSwitch sDumpShaders("PORT_VK_DUMP_SHADERS");
// Fails this command-buffer acquisition (counted from 1) as if memory had run out.
constinit Lumo::EnvSwitch sDebugOomAt("PORT_DEBUG_VK_OOM");
// Fails this swapchain creation (counted from 1), to test the way out of a Vulkan failure.
constinit Lumo::EnvSwitch sFailSwapchainAt("PORT_VK_FAIL_SWAPCHAIN_AT");
// The number of pipeline-building worker threads (1 to 32).
constinit Lumo::EnvSwitch sShaderThreads("PORT_SHADER_THREADS");
} // namespace

bool NoVulkan() {
    return sNoVulkan.IsSet();
}
bool SelfTest() {
    return sSelfTest.IsSet();
}
bool Validation() {
    return sValidation.IsSet();
}
bool NoDynamicDepth() {
    return sNoDynamicDepth.IsSet();
}
bool Stats() {
    return sStats.IsSet();
}
bool TraceWarmup() {
    return sStats.IsSet() || BackendEnv::sTracePacing.IsSet() || BackendEnv::sTraceShaders.IsSet();
}
bool NoPrebuild() {
    return sNoPrebuild.IsSet();
}
std::string DumpShaders() {
    return sDumpShaders.Text();
}
long DebugOomAt() {
    return static_cast<long>(sDebugOomAt.Integer(0));
}
long FailSwapchainAt() {
    return static_cast<long>(sFailSwapchainAt.Integer(0));
}
std::string ShaderThreads() {
    return sShaderThreads.Text();
}

} // namespace Rastra::VulkanEnv
