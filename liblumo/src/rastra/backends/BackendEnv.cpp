#include "rastra/backends/BackendEnv.h"

namespace Rastra::BackendEnv {

namespace {
// Turns off OpenGL's dual-source blending even where the driver offers it.
constinit Lumo::EnvSwitch sGlNoDual("PORT_GL_NO_DUAL");
// Prints pending OpenGL errors at the end of each frame (at most 20 in a run).
constinit Lumo::EnvSwitch sGlCheck("PORT_GL_CHECK");
// Logs OpenGL framebuffer size changes and the pictures kept across resizes.
constinit Lumo::EnvSwitch sGlFbLog("PORT_GL_FBLOG");
// Leaves a new framebuffer's colour storage uncleared at its first use.
constinit Lumo::EnvSwitch sNoFreshClear("PORT_NO_FRESH_CLEAR");
// Drops the picture when the window is resized instead of keeping it scaled.
constinit Lumo::EnvSwitch sNoResizeKeep("PORT_NO_RESIZE_KEEP");
// Neither loads nor stores compiled shaders in the shader cache on disk.
constinit Lumo::EnvSwitch sNoShaderDiskCache("PORT_NO_SHADER_DISK_CACHE");
// Prints the shader disk cache's hits and stores, and whether OpenGL offers program binaries.
constinit Lumo::EnvSwitch sTraceShaderCache("PORT_TRACE_SHADER_CACHE");
// Writes the source of every OpenGL shader program into this folder.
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
