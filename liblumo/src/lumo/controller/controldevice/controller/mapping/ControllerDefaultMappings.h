#pragma once

// The default bindings a controller gets before the user maps anything, one table per kind of input and target.

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/window/KeyboardScancodes.h"

#include <SDL2/SDL_gamecontroller.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Lumo {

using DefaultKeyboardKeyToButtonMappings = std::unordered_map<uint16_t, std::unordered_set<KbScancode>>;
using DefaultKeyboardKeyToAxisDirectionMappings =
    std::unordered_map<StickIndex, std::vector<std::pair<Direction, KbScancode>>>;
using DefaultSDLButtonToButtonMappings = std::unordered_map<uint16_t, std::unordered_set<SDL_GameControllerButton>>;
using DefaultSDLButtonToAxisDirectionMappings =
    std::unordered_map<StickIndex, std::vector<std::pair<Direction, SDL_GameControllerButton>>>;
// Axis with its direction, -1 or 1.
using DefaultSDLAxisDirectionToButtonMappings =
    std::unordered_map<uint16_t, std::vector<std::pair<SDL_GameControllerAxis, int32_t>>>;
using DefaultSDLAxisDirectionToAxisDirectionMappings =
    std::unordered_map<StickIndex, std::vector<std::pair<Direction, std::pair<SDL_GameControllerAxis, int32_t>>>>;

// The tables from which the factories build a controller's default mappings. Built-in stick defaults apply when
// the stick tables are given empty; the framework itself has no default button mappings.
class ControllerDefaultMappings {
public:
    ControllerDefaultMappings(
        DefaultKeyboardKeyToButtonMappings defaultKeyboardKeyToButtonMappings,
        DefaultKeyboardKeyToAxisDirectionMappings defaultKeyboardKeyToAxisDirectionMappings,
        DefaultSDLButtonToButtonMappings defaultSDLButtonToButtonMappings,
        DefaultSDLButtonToAxisDirectionMappings defaultSDLButtonToAxisDirectionMappings,
        DefaultSDLAxisDirectionToButtonMappings defaultSDLAxisDirectionToButtonMappings,
        DefaultSDLAxisDirectionToAxisDirectionMappings defaultSDLAxisDirectionToAxisDirectionMappings);
    ControllerDefaultMappings();
    virtual ~ControllerDefaultMappings();

    // Copies, so callers may keep them across later changes.
    DefaultKeyboardKeyToButtonMappings GetDefaultKeyboardKeyToButtonMappings();
    DefaultKeyboardKeyToAxisDirectionMappings GetDefaultKeyboardKeyToAxisDirectionMappings();
    DefaultSDLButtonToButtonMappings GetDefaultSDLButtonToButtonMappings();
    DefaultSDLButtonToAxisDirectionMappings GetDefaultSDLButtonToAxisDirectionMappings();
    DefaultSDLAxisDirectionToButtonMappings GetDefaultSDLAxisDirectionToButtonMappings();
    DefaultSDLAxisDirectionToAxisDirectionMappings GetDefaultSDLAxisDirectionToAxisDirectionMappings();

    // Called by the constructors only. An empty stick table brings the built-in stick defaults.
    virtual void SetDefaultKeyboardKeyToButtonMappings(DefaultKeyboardKeyToButtonMappings mappings);
    virtual void SetDefaultKeyboardKeyToAxisDirectionMappings(DefaultKeyboardKeyToAxisDirectionMappings mappings);
    virtual void SetDefaultSDLButtonToButtonMappings(DefaultSDLButtonToButtonMappings mappings);
    virtual void SetDefaultSDLButtonToAxisDirectionMappings(DefaultSDLButtonToAxisDirectionMappings mappings);
    virtual void SetDefaultSDLAxisDirectionToButtonMappings(DefaultSDLAxisDirectionToButtonMappings mappings);
    virtual void
    SetDefaultSDLAxisDirectionToAxisDirectionMappings(DefaultSDLAxisDirectionToAxisDirectionMappings mappings);

private:
    DefaultKeyboardKeyToButtonMappings mDefaultKeyboardKeyToButtonMappings;
    DefaultKeyboardKeyToAxisDirectionMappings mDefaultKeyboardKeyToAxisDirectionMappings;
    DefaultSDLButtonToButtonMappings mDefaultSDLButtonToButtonMappings;
    DefaultSDLButtonToAxisDirectionMappings mDefaultSDLButtonToAxisDirectionMappings;
    DefaultSDLAxisDirectionToButtonMappings mDefaultSDLAxisDirectionToButtonMappings;
    DefaultSDLAxisDirectionToAxisDirectionMappings mDefaultSDLAxisDirectionToAxisDirectionMappings;
};

} // namespace Lumo
