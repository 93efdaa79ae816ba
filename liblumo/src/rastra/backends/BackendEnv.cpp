#include "rastra/backends/BackendEnv.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace Rastra::BackendEnv {

namespace {

enum Switch { kNoDual, kCheck, kFbLog, kNoFreshClear, kNoResizeKeep, kNoDiskCache, kTraceCache, kCount };

constexpr const char* kNames[kCount] = {
    "PORT_GL_NO_DUAL",         "PORT_GL_CHECK",       "PORT_GL_FBLOG",
    "PORT_NO_FRESH_CLEAR",     "PORT_NO_RESIZE_KEEP", "PORT_NO_SHADER_DISK_CACHE",
    "PORT_TRACE_SHADER_CACHE",
};

// -1 unread, else 0 or 1. Two threads reading the first time both read the same environment.
std::atomic<int> sState[kCount] = {-1, -1, -1, -1, -1, -1, -1};

std::mutex sDumpMutex; // guards sDumpRead and sDumpFolder
bool sDumpRead = false;
std::string sDumpFolder;

bool Read(Switch which) {
    int state = sState[which].load(std::memory_order_acquire);
    if (state < 0) {
        state = std::getenv(kNames[which]) != nullptr ? 1 : 0;
        sState[which].store(state, std::memory_order_release);
    }
    return state == 1;
}

} // namespace

bool GlNoDual() {
    return Read(kNoDual);
}
bool GlCheck() {
    return Read(kCheck);
}
bool GlFbLog() {
    return Read(kFbLog);
}
bool NoFreshClear() {
    return Read(kNoFreshClear);
}
bool NoResizeKeep() {
    return Read(kNoResizeKeep);
}
bool NoShaderDiskCache() {
    return Read(kNoDiskCache);
}
bool TraceShaderCache() {
    return Read(kTraceCache);
}

std::string GlDumpShaders() {
    std::lock_guard lock(sDumpMutex);
    if (!sDumpRead) {
        const char* value = std::getenv("PORT_GL_DUMP_SHADERS");
        sDumpFolder = value != nullptr ? value : "";
        sDumpRead = true;
    }
    return sDumpFolder;
}

void ResetForTesting() {
    for (auto& state : sState) {
        state.store(-1);
    }
    std::lock_guard lock(sDumpMutex);
    sDumpRead = false;
    sDumpFolder.clear();
}

} // namespace Rastra::BackendEnv
