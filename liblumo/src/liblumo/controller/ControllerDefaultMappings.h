#pragma once

// The keyboard and gamepad bindings a new player starts with, laid out for this console's buttons.

#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"

#include <memory>

namespace Vessa {

// The framework's default tables with this console's button layout as the fallback for empty button tables.
class ControllerDefaultMappings : public Lumo::ControllerDefaultMappings {
public:
    ControllerDefaultMappings(
        Lumo::DefaultKeyboardKeyToButtonMappings defaultKeyboardKeyToButtonMappings,
        Lumo::DefaultKeyboardKeyToAxisDirectionMappings defaultKeyboardKeyToAxisDirectionMappings,
        Lumo::DefaultSDLButtonToButtonMappings defaultSDLButtonToButtonMappings,
        Lumo::DefaultSDLButtonToAxisDirectionMappings defaultSDLButtonToAxisDirectionMappings,
        Lumo::DefaultSDLAxisDirectionToButtonMappings defaultSDLAxisDirectionToButtonMappings,
        Lumo::DefaultSDLAxisDirectionToAxisDirectionMappings defaultSDLAxisDirectionToAxisDirectionMappings);
    ControllerDefaultMappings();
    ~ControllerDefaultMappings() override;

    void SetDefaultKeyboardKeyToButtonMappings(Lumo::DefaultKeyboardKeyToButtonMappings mappings) override;
    void SetDefaultSDLButtonToButtonMappings(Lumo::DefaultSDLButtonToButtonMappings mappings) override;
    void SetDefaultSDLAxisDirectionToButtonMappings(Lumo::DefaultSDLAxisDirectionToButtonMappings mappings) override;
};

// The defaults a player of this game gets: the six tables the port hands to the deck at start.
std::shared_ptr<ControllerDefaultMappings> CreateGameDefaultMappings();

} // namespace Vessa
