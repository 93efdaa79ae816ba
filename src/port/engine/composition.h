#pragma once

// Port::Init: the framework composed in its fixed order, the port's configuration migrations and overrides, the
// controller database, the built-in archive with its shader warm-up list, and the bridges game code reaches the
// components through.

#include "lumo_box/Env.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Lumo {
class Config;
class ConsoleVariable;
class Context;
class ControlDeck;
class Window;
} // namespace Lumo

namespace Rastra {
class RastraWindow;
} // namespace Rastra

namespace Port {

class ModuleTeardown;

// ---- Switches that the Vulkan failure path and the entry read too ----

// Hides every window, and shows no message box when Vulkan fails.
inline constinit Lumo::EnvSwitch sHiddenWindowSwitch("PORT_HIDDEN_WINDOW");
// Starts with OpenGL and without auto-play, after keeping a copy of the configuration.
inline constinit Lumo::EnvSwitch sSafeModeSwitch("PORT_SAFE_MODE");

// Components whose owners come later than this shell, and the outside world's effects, as composition makes or
// uses them. Empty entries take the defaults: the renderer window, the console's control deck with the game's
// default mappings, an SDL message box and the archive linked into the program.
struct CompositionSeams {
    std::function<std::shared_ptr<Lumo::Window>(std::shared_ptr<Lumo::Config>, std::shared_ptr<Lumo::ConsoleVariable>)>
        makeWindow;
    std::function<std::shared_ptr<Lumo::ControlDeck>(std::shared_ptr<Lumo::Window>,
                                                     std::shared_ptr<Lumo::ConsoleVariable>)>
        makeControlDeck;
    std::function<void(const std::string& title, const std::string& text)> errorBox;
    // The renderer's console-address hook, once the data lifting exists.
    void* (*addressResolver)(uint32_t address) = nullptr;
    const void* builtInArchive = nullptr;
    size_t builtInArchiveSize = 0;
    // Hardware threads as the pool sizes itself; 0 asks the machine.
    unsigned hardwareThreads = 0;
    // Adds the game's modules, which lie above the port, to the teardown list: after the framework and before the
    // console threads, so that they come apart after every console thread has ended and before the framework.
    void (*composeGame)(ModuleTeardown& teardown) = nullptr;
};
void SetCompositionSeams(CompositionSeams seams);

// Composes the framework; false after telling the user that the game's resources could not be loaded. Other
// failures (a window that cannot open) throw. `beforeWindow` runs with the GUI's context and the resources in place,
// while an OpenGL window's driver loads (not at all on Vulkan).
bool Init(std::function<void()> beforeWindow = {});
std::shared_ptr<Lumo::Window> GetWindow();
// The composed window as the renderer's window; empty before composition or when a test composed another kind.
std::shared_ptr<Rastra::RastraWindow> GetRastraWindow();
std::shared_ptr<Lumo::Context> GetContext();
// The application directory joined with the name.
std::string AppPath(const std::string& name);
// Takes apart what Init composed, in the reverse order: the console threads' end, the game's modules, the
// framework's bridges and components, then the runtime modules. The program ends without it once the game runs; tests
// and a failed start use it.
void Shutdown();

// max(1, hardware threads - 4): workers for resource loading, leaving room for the game's and SDL's threads.
unsigned ThreadPoolWorkers(unsigned hardwareThreads);
// Creates "gamecontrollerdb.txt" in the application directory with its two-line header when no copy exists in the
// application directories.
void EnsureControllerDatabase();
// The header written into a new controller database.
// Shows a user-facing failure through the seam's box (SDL's by default).
void ShowErrorBox(const std::string& title, const std::string& text);

} // namespace Port
