#pragma once

#include "lumo_box/Env.h"

#include <string>

// Environment switches of the graphics backends, read through Lumo::EnvSwitch. Only its presence counts unless
// noted otherwise. Safe to call from any thread.
namespace Rastra::BackendEnv {

bool GlNoDual();             // PORT_GL_NO_DUAL
bool GlCheck();              // PORT_GL_CHECK
bool GlFbLog();              // PORT_GL_FBLOG
bool NoFreshClear();         // PORT_NO_FRESH_CLEAR
bool NoResizeKeep();         // PORT_NO_RESIZE_KEEP
bool NoShaderDiskCache();    // PORT_NO_SHADER_DISK_CACHE
bool TraceShaderCache();     // PORT_TRACE_SHADER_CACHE
std::string GlDumpShaders(); // PORT_GL_DUMP_SHADERS: the folder named by its value, empty when unset

// Traces that the interpreter and the port read as well: declared here, the lowest place that reads them.

// Prints frame pacing: slow retraces and presents, task times, warm-up, statistics (2: every interval too).
inline constinit Lumo::EnvSwitch sTracePacing("PORT_TRACE_PACING");
// Prints the shader warm-up: how many programs, its progress and how long it took.
inline constinit Lumo::EnvSwitch sTraceShaders("PORT_TRACE_SHADERS");

} // namespace Rastra::BackendEnv
