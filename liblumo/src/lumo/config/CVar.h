#pragma once

// The record that the console-variable store keeps for each name.

#include "lumo/config/ColorTypes.h"
#include "lumo/config/ConsoleVariableType.h"

#include <cstdint>

namespace Lumo {

// One console variable. The value is read according to Type.
//
// String points at an interned text (see InternedText.h): the text is never freed while the program runs, so a
// pointer read from a record stays readable even after the variable is set again or cleared on another thread.
// A record in the store is only changed under the store's lock; read records through the store's Get* functions
// when other threads may set them.
struct CVar {
    ConsoleVariableType Type = ConsoleVariableType::Integer;
    union {
        int32_t Integer;
        float Float;
        const char* String;
        Color_RGBA8 Color;
        Color_RGB8 Color24;
    };

    CVar() : String(nullptr) {}
};

} // namespace Lumo
