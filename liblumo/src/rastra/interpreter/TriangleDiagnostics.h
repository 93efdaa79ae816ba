#pragma once

// The triangle path's opt-in log and trace lines, kept apart from the drawing code.

#include "rastra/interpreter/ProcessorState.h"

namespace Rastra {

class Interpreter;
struct InterpreterDiagnostics;

// Draw-log and trace lines of the triangle path (PORT_TRILOG, PORT_DRAWLOG, PORT_TILE1LOG, PORT_TEXLOG).
namespace TriangleTrace {
void CountTriangle(InterpreterDiagnostics& diagnostics, const LoadedVertex* v1, bool rejected);
void Tile1(InterpreterDiagnostics& diagnostics, const ZDP& zdp);
void DrawLog(Interpreter& gfx, const LoadedVertex* const v[3], bool usesTexel1);
} // namespace TriangleTrace

} // namespace Rastra
