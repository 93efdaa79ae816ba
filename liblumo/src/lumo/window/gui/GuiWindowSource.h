#pragma once

// Lets a component bring a GUI window of its own without the GUI host knowing the component.

#include <memory>
#include <string>

namespace Lumo {

class ConsoleVariable;
class GuiWindow;
class Window;

// A component of the context that brings a GUI window of its own (the control deck its list of input devices).
// When the GUI host starts it adds each source's window, unless it holds a window of that name already; the host
// never needs to know the source's kind.
class GuiWindowSource {
public:
    virtual ~GuiWindowSource() = default;

    virtual std::string GetGuiWindowName() const = 0;
    virtual std::shared_ptr<GuiWindow> MakeGuiWindow(std::shared_ptr<ConsoleVariable> consoleVariable,
                                                     std::shared_ptr<Window> window) = 0;
};

} // namespace Lumo
