#pragma once

// The vertex load's eight-wide step, built for AVX2 in its own file (VertexLoadAvx2.cpp, see the library's
// CMakeLists.txt) and entered only where the processor has it. That file sees plain types only (this header,
// LoadedVertex.h, RastraTypes.h): an inline function or variable it built would be built for AVX2, and the linker may
// keep that copy for every caller, or run its initialiser on any processor.

#include "rastra/interpreter/LoadedVertex.h"
#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <cstdint>

namespace Rastra {
struct ZSP;
}

namespace Rastra::detail {

// What a load of unlit, unfogged vertices takes from the state.
struct UnlitVertexLoad {
    const float (*mp)[4]; // the model-view-projection matrix
    bool aspectAdjust;
    float aspectRatio;
    bool perspective;
    uint16_t scaleS, scaleT;
};

// Whether the processor has the AVX2 that LoadUnlitVerticesWide is built with.
bool WideVertexLoadAvailable();
// Loads vertices eight at a time, each lane exactly as the four-wide path loads it, and returns how many it loaded (n
// rounded down to eight). Only where WideVertexLoadAvailable().
size_t LoadUnlitVerticesWide(const UnlitVertexLoad& load, const RastraVtx* v, size_t n, LoadedVertex* d,
                             float (*places)[2]);
// The load of unlit, unfogged vertices as GfxSpVertex makes it once the combined matrix is settled: eight at a time
// where the processor has AVX2.
void LoadUnlitVertices(ZSP& zsp, bool aspectAdjust, float aspectRatio, const RastraVtx* v, size_t n, size_t dest);
// The same without the eight-wide step, whatever the processor has: tests compare both.
void LoadUnlitVerticesPortable(ZSP& zsp, bool aspectAdjust, float aspectRatio, const RastraVtx* v, size_t n,
                               size_t dest);

} // namespace Rastra::detail
