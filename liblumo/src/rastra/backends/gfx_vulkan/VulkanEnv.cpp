#include "rastra/backends/gfx_vulkan/VulkanEnv.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace Rastra::VulkanEnv {

namespace {

struct Values {
    bool noVulkan = false;
    bool selfTest = false;
    bool validation = false;
    bool noDynamicDepth = false;
    bool stats = false;
    bool traceWarmup = false;
    bool noPrebuild = false;
    std::string dumpShaders;
    long debugOomAt = 0;
    long failSwapchainAt = 0;
    std::string shaderThreads;
};

std::mutex sMutex; // guards sValues
std::optional<Values> sValues;

bool Has(const char* name) {
    return std::getenv(name) != nullptr;
}

std::string Text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

const Values& Get() {
    std::lock_guard lock(sMutex);
    if (!sValues) {
        Values v;
        v.noVulkan = Has("PORT_NO_VULKAN");
        v.selfTest = Has("PORT_VK_SELFTEST");
        v.validation = Has("PORT_VK_VALIDATION");
        v.noDynamicDepth = Has("PORT_VK_NO_DYNAMIC_DEPTH");
        v.stats = Has("PORT_VK_STATS");
        v.traceWarmup = v.stats || Has("PORT_TRACE_PACING") || Has("PORT_TRACE_SHADERS");
        v.noPrebuild = Has("PORT_VK_NO_PREBUILD");
        v.dumpShaders = Text("PORT_VK_DUMP_SHADERS");
        v.debugOomAt = ParseCount(std::getenv("PORT_DEBUG_VK_OOM"));
        v.failSwapchainAt = ParseCount(std::getenv("PORT_VK_FAIL_SWAPCHAIN_AT"));
        v.shaderThreads = Text("PORT_SHADER_THREADS");
        sValues = std::move(v);
    }
    return *sValues;
}

} // namespace

long ParseCount(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end == text ? 0 : value;
}

bool NoVulkan() {
    return Get().noVulkan;
}
bool SelfTest() {
    return Get().selfTest;
}
bool Validation() {
    return Get().validation;
}
bool NoDynamicDepth() {
    return Get().noDynamicDepth;
}
bool Stats() {
    return Get().stats;
}
bool TraceWarmup() {
    return Get().traceWarmup;
}
bool NoPrebuild() {
    return Get().noPrebuild;
}
std::string DumpShaders() {
    return Get().dumpShaders;
}
long DebugOomAt() {
    return Get().debugOomAt;
}
long FailSwapchainAt() {
    return Get().failSwapchainAt;
}
std::string ShaderThreads() {
    return Get().shaderThreads;
}

void ResetForTesting() {
    std::lock_guard lock(sMutex);
    sValues.reset();
}

} // namespace Rastra::VulkanEnv
