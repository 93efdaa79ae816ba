#pragma once

// The Controls panel's work on the framework's live controllers: which keys and pad inputs drive each console
// input of a port, removing and resetting them, and turning the input the user gives now into a binding.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {
class Controller;
class Window;
} // namespace Lumo

namespace Port::Launcher {

struct ControlInput {
    const char* name;
    // A console button bit, or 0 for a direction of the left stick.
    uint16_t button;
    // Lumo::Direction of a stick row.
    int32_t dir;
};
inline constexpr int kInputCount = 18;
extern const ControlInput kInputs[kInputCount];

struct Binding {
    std::string id;
    std::string name;
    bool pad = false;
};

std::shared_ptr<Lumo::Controller> PortController(int port);
// Keyboard (and mouse) bindings first, then the pad's; each group by id.
std::vector<Binding> Bindings(int port, const ControlInput& input);
void RemoveBinding(int port, const ControlInput& input, const std::string& id);
// Clears every mapping of the port, then the defaults: the keyboard for player 1 only, the pad for every port.
void ResetBindings(int port);
// Makes a binding of the key or pad input held now; with `save` installs and stores it, replacing `replaceId`.
// True when there was an input (or Escape, which binds nothing).
bool CaptureBinding(int port, const ControlInput& input, const std::string& replaceId,
                    const std::shared_ptr<Lumo::Window>& window, bool save);
// The framework's input name with the icon-font glyphs the launcher's fonts lack spelled out.
std::string InputName(std::string text);
// The name on a binding button: its first 9 bytes, never cut inside a character, and "..." past 12 bytes.
std::string BindingLabel(const std::string& name);

} // namespace Port::Launcher
