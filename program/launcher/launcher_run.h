#pragma once

// The launcher's run: auto-play straight into the game, or the launcher window in the renderer window with its own
// frame loop until PLAY, a close or an automation switch ends it; then the hand-over of the choices to the game.

#include "program/launcher/launcher_script.h"
#include "program/launcher/launcher_state.h"

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Rastra {
class RastraWindow;
}
namespace Lumo {
class Config;
}

namespace Port {

// The ROM to load, or empty when the program should end (the user left, the window closed, or `restart` was set).
// The caller clears `restart` before each call and calls again while it is set.
std::string RunLauncher(const std::shared_ptr<Rastra::RastraWindow>& window, bool& restart);
// RunLauncher in the composed renderer window: the program's entry seam.
std::string RunLauncherInProgramWindow(bool& restart);
// While the window opens, when the launcher will surely show (Auto-play off, or forced, or the handheld layout): its
// fonts added and the GUI's atlas made ready, which RunLauncher would otherwise do after the window is open. Needs
// the GUI's context; a run that may start the game at once leaves the atlas as it is.
void PrepareLauncherBeforeWindow();

} // namespace Port

namespace Port::Launcher {

// Whether the run may start the game without showing the launcher: Auto-play on, no Shift held, not forced, not
// the handheld layout, the ROM passes and the setup check finds neither errors nor notices.
bool AutoPlayNow(const State& state, bool shiftHeld, bool forced, bool handheld,
                 const std::filesystem::path& directory);

// The end of a run that showed the window: a pending pick answers nobody now, the choices are stored, the save
// editor closes without writing what it has not saved, and the navigation's pads close, so that a launcher run again
// starts as the first did (gLauncherRun fresh, the editor closed).
void EndShownRun(const State& state, const std::filesystem::path& directory, Lumo::Config* config);

// Feeds a launcher script to the window as SDL events. ImGui 1.86 misses a key pressed and released within one
// frame, so a key is held over one frame: pressed at the step's frame, released at the next.
class ScriptInput {
public:
    ScriptInput(std::vector<ScriptStep> steps, SDL_Window* window, float canvasHeight);
    // Runs the steps of `frame` (and its screen shots); true when a "quit" step ran.
    bool Run(int frame);

private:
    void RunStep(const ScriptStep& step, bool& quit);
    void Key(const std::string& arg);
    void MoveTo(const std::string& arg);
    void Send(SDL_Event event);

    std::vector<ScriptStep> mSteps;
    SDL_Window* mWindow;
    float mCanvasHeight;
    // Releases of the previous frame's presses, sent at the next frame.
    std::vector<SDL_Event> mReleases;
    bool mReleaseCtrl = false;
};

} // namespace Port::Launcher
