// Placeholder lifting tables: the real ones are generated from the game's own build (symbols, types and ROM
// layout) and replace this file. With these, nothing is lifted and every console address resolves to itself.

#include "port/lift/frist_lift_tables.h"

extern "C" {
const FLiftImage gFLiftImages[1] = {{"resident", 0x80000400u, 0u}};
const uint32_t gFLiftImageCount = 1;
const FLiftSym gFLiftSyms[1] = {};
const uint32_t gFLiftSymCount = 0;
const FLiftType gFLiftTypes[1] = {};
const uint32_t gFLiftTypeCount = 0;
const FLiftOp gFLiftOps[1] = {};
const uint32_t gFLiftOpCount = 0;
const FLiftFunc gFLiftFuncs[1] = {};
const uint32_t gFLiftFuncCount = 0;
const FLiftPart gFLiftParts[1] = {};
const uint32_t gFLiftPartCount = 0;
const uint32_t gFLiftBounds[1] = {};
const uint32_t gFLiftBoundCount = 0;
const int32_t gFLiftGfxType = -1;
}
