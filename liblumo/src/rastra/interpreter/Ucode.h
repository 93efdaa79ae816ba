#pragma once

// The display-list command sets the interpreter knows: their handler tables, the set in force, and command names
// for the debugger.

#include "rastra/interpreter/RastraTypes.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Rastra {

struct UcodeHandler {
    std::array<std::pair<const char*, GfxHandler>, 256> mHandlers{};

    constexpr bool contains(uint8_t opcode) const { return mHandlers[opcode].first != nullptr; }
    constexpr const std::pair<const char*, GfxHandler>& at(uint8_t opcode) const { return mHandlers[opcode]; }
};

enum UcodeHandlers : uint32_t {
    ucode_rastrab = 0,
    ucode_rastra = 1,
    ucode_rastraex = 2,
    ucode_rastraexb = 3,
    ucode_rastraex2 = 4,
    ucode_sprastraex = 5,
    ucode_max = 6,
};

enum Attribute : uint32_t {
    MTX_PROJECTION = 0,
    MTX_LOAD = 1,
    MTX_PUSH = 2,
    MTX_NOPUSH = 3,
    CULL_FRONT = 4,
    CULL_BACK = 5,
    CULL_BOTH = 6,
    MV_VIEWPORT = 7,
    MV_LIGHT = 8,
};

constexpr uint8_t RASTRAEX2_G_LOAD_UCODE = 0xDD;

extern const UcodeHandler zdpHandlers;
extern const UcodeHandler kzrHandlers;
extern const UcodeHandler rastraHandlers;
extern const UcodeHandler rastraexHandlers;
extern const UcodeHandler rastraex2Handlers;
extern const UcodeHandler sprastraexHandlers;
extern const UcodeHandler* const ucode_handlers[ucode_max];

extern const uint32_t rastraexAttrHandler[7];
extern const uint32_t rastraex2AttrHandler[7];
extern const uint32_t* const ucode_attr_handlers[ucode_max];

void gfx_set_target_ucode(UcodeHandlers set);

// The command's name for the debugger, or null (logged) when no table names it.
const char* GfxGetOpcodeName(int8_t opcode);

} // namespace Rastra
