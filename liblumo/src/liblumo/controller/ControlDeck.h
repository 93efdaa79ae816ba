#pragma once

// The framework's control deck made concrete for this console: it turns the players' mapped input into the
// console's pad records.

#include "liblumo/libhexos/os_types.h"
#include "lumo/controller/controldeck/ControlDeck.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumo {
class ConsoleVariable;
class ControllerDefaultMappings;
class Window;
} // namespace Lumo

namespace Vessa {

// The console's control deck: four ports with a console controller each, and the pad write that fills the
// console's four OSContPad records once per pumped frame. Main thread only.
class ControlDeck : public Lumo::ControlDeck {
public:
    using Pads = std::array<OSContPad, MAXCONTROLLERS>;

    ControlDeck(std::vector<uint16_t> additionalBitmasks,
                std::shared_ptr<Lumo::ControllerDefaultMappings> controllerDefaultMappings,
                std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Lumo::Window> window,
                std::shared_ptr<Lumo::ConsoleVariable> consoleVariables);
    ControlDeck(std::vector<uint16_t> additionalBitmasks, std::shared_ptr<Lumo::Window> window,
                std::shared_ptr<Lumo::ConsoleVariable> consoleVariables);
    ControlDeck(std::shared_ptr<Lumo::Window> window, std::shared_ptr<Lumo::ConsoleVariable> consoleVariables);
    ~ControlDeck() override;

    // The console's fourteen buttons with their short names.
    static std::unordered_map<uint16_t, std::string> ConsoleButtonNames();

    // Pad write: `pads` points to four OSContPad records.
    void WriteToPad(void* pads) override;
    void WriteToOSContPad(OSContPad* pads);

    // A copy of the four records that the last unblocked pad write filled; empty before the first one. The deck
    // keeps its own copy: the caller's records may be gone by the time anyone asks.
    std::optional<Pads> GetPads() const;

private:
    std::optional<Pads> mPads;
};

} // namespace Vessa
