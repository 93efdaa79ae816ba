#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Lumo {
class ResourceManager;
}
namespace Rastra {
class Interpreter;
}

namespace Port {

using ShaderKey = std::pair<uint64_t, uint64_t>;

// Where the progress screen draws: the GUI's foreground draw list over its main viewport.
class ProgressPainter {
public:
    virtual ~ProgressPainter() = default;
    // Colours in the GUI's packed form: alpha in the top byte, then blue, green, red.
    virtual void FillRect(float x0, float y0, float x1, float y1, uint32_t colour) = 0;
    virtual float TextWidth(const char* text) = 0;
    virtual void Text(float x, float y, uint32_t colour, const char* text) = 0;
};

// The full-screen "Preparing shaders" bar while the warm-up runs. Registered with the GUI under "Shader warm-up"
// with no visibility variable; the GUI draws it each frame.
class ShaderWarmupWindow {
public:
    static constexpr const char* kName = "Shader warm-up";

    // Draws over the viewport at (x0, y0) of size (w, h).
    void Draw(ProgressPainter& painter, float x0, float y0, float w, float h) const;
    void DrawElement() {}
    void UpdateElement() {}

    float progress = 0.0f;
};

// What the warm-up uses of the renderer window and its GUI; the port fills it in when it composes the window.
struct ShaderWarmupHost {
    std::function<std::shared_ptr<Rastra::Interpreter>()> interpreter;
    std::function<bool()> isRunning;
    std::function<void()> handleEvents;
    // Draws one frame of the list with no matrix replacements; false when no frame was drawn.
    std::function<bool(Rastra::RastraGfx* displayList)> drawFrame;
    std::function<void(std::shared_ptr<ShaderWarmupWindow>)> addWindow;
    std::function<void(const std::string& name)> removeWindow;
    // The resource manager whose archives hold the built-in list; the resource bridge's when empty.
    std::function<std::shared_ptr<Lumo::ResourceManager>()> resourceManager;
    // The 1 ms pause between pumps; a sleep on the process clock when empty.
    std::function<void()> pause;
};

void SetShaderWarmupHost(ShaderWarmupHost host);

// Builds the listed programs behind the progress screen; true when the window is still running afterwards.
bool RunShaderWarmup();
void BeginShaderWarmup();
// One frame of the progress screen; true while the warm-up goes on.
bool PumpShaderWarmup();

// Appends the keys of a list text that are new to `out`.
void Parse(const std::string& text, std::vector<ShaderKey>& out);
// The interpreter's hook for every program it creates: keys on neither list are appended to the user list.
void Record(uint64_t id0, uint64_t id1);
std::string ReadText(const std::string& path);

std::shared_ptr<ShaderWarmupWindow> ShaderWarmupScreen();
const std::string& ShaderListPath();

} // namespace Port

namespace Port::ShaderWarmup {

// No known keys, list path, progress window or host, as at program start.
void Reset();

} // namespace Port::ShaderWarmup
