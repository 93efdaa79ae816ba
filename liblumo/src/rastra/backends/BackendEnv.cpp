#include "rastra/backends/BackendEnv.h"

#include "lumo/utils/Env.h"

namespace Rastra::BackendEnv {

namespace {
constinit Lumo::EnvSwitch sGlNoDual("PORT_GL_NO_DUAL");
constinit Lumo::EnvSwitch sGlCheck("PORT_GL_CHECK");
constinit Lumo::EnvSwitch sGlFbLog("PORT_GL_FBLOG");
constinit Lumo::EnvSwitch sNoFreshClear("PORT_NO_FRESH_CLEAR");
constinit Lumo::EnvSwitch sNoResizeKeep("PORT_NO_RESIZE_KEEP");
constinit Lumo::EnvSwitch sNoShaderDiskCache("PORT_NO_SHADER_DISK_CACHE");
constinit Lumo::EnvSwitch sTraceShaderCache("PORT_TRACE_SHADER_CACHE");
constinit Lumo::EnvSwitch sGlDumpShaders("PORT_GL_DUMP_SHADERS");
} // namespace

bool GlNoDual() {
    return sGlNoDual.IsSet();
}
bool GlCheck() {
    return sGlCheck.IsSet();
}
bool GlFbLog() {
    return sGlFbLog.IsSet();
}
bool NoFreshClear() {
    return sNoFreshClear.IsSet();
}
bool NoResizeKeep() {
    return sNoResizeKeep.IsSet();
}
bool NoShaderDiskCache() {
    return sNoShaderDiskCache.IsSet();
}
bool TraceShaderCache() {
    return sTraceShaderCache.IsSet();
}

std::string GlDumpShaders() {
    return sGlDumpShaders.Text();
}

} // namespace Rastra::BackendEnv
