#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include "lumo/utils/Env.h"

namespace Rastra::VulkanEnv {

namespace {
constinit Lumo::EnvSwitch sNoVulkan("PORT_NO_VULKAN");
constinit Lumo::EnvSwitch sSelfTest("PORT_VK_SELFTEST");
constinit Lumo::EnvSwitch sValidation("PORT_VK_VALIDATION");
constinit Lumo::EnvSwitch sNoDynamicDepth("PORT_VK_NO_DYNAMIC_DEPTH");
constinit Lumo::EnvSwitch sStats("PORT_VK_STATS");
constinit Lumo::EnvSwitch sTracePacing("PORT_TRACE_PACING");
constinit Lumo::EnvSwitch sTraceShaders("PORT_TRACE_SHADERS");
constinit Lumo::EnvSwitch sNoPrebuild("PORT_VK_NO_PREBUILD");
constinit Lumo::EnvSwitch sDumpShaders("PORT_VK_DUMP_SHADERS");
constinit Lumo::EnvSwitch sDebugOomAt("PORT_DEBUG_VK_OOM");
constinit Lumo::EnvSwitch sFailSwapchainAt("PORT_VK_FAIL_SWAPCHAIN_AT");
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
    return sStats.IsSet() || sTracePacing.IsSet() || sTraceShaders.IsSet();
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
