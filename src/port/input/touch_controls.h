#pragma once

#include "liblumo/libhexos/os_types.h"
#include "lumo/utils/Clock.h"
#include "lumo/window/gui/GuiWindow.h"

#include <SDL2/SDL_events.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Lumo {
class Gui;
}

// An on-screen console controller for touch screens: a stick and the buttons, merged into the first player's pad.
// Off unless PORT_TOUCH_CONTROLS holds a positive integer.
namespace Port::Touch {

using Clock = Lumo::MonotonicClock;

enum class Shape : uint8_t { kRound = 0, kPill = 1 };

struct Control {
    const char* label;
    uint16_t button; // 0 for a cluster of four directions
    float x;         // see Centre
    float y;
    float r;
    uint32_t color; // 0xRRGGBB
    Shape shape;
};

struct Point {
    float x;
    float y;
};

inline constexpr Control kControls[] = {
    {"A", 0x8000, -0.17f, 0.80f, 0.075f, 0x3B5BDB, Shape::kRound},
    {"B", 0x4000, -0.32f, 0.72f, 0.06f, 0x2F9E44, Shape::kRound},
    {"C", 0, -0.20f, 0.50f, 0.115f, 0xF2C94C, Shape::kRound},
    {"D", 0, 0.17f, 0.42f, 0.10f, 0x868E96, Shape::kRound},
    {"L", 0x0020, 0.12f, 0.08f, 0.055f, 0xADB5BD, Shape::kPill},
    {"Z", 0x2000, 0.30f, 0.08f, 0.055f, 0xADB5BD, Shape::kPill},
    {"R", 0x0010, -0.12f, 0.08f, 0.055f, 0xADB5BD, Shape::kPill},
    {"START", 0x1000, 0.5f, 0.93f, 0.045f, 0xE5484D, Shape::kPill},
};
// Up, down, left, right of the two clusters.
inline constexpr uint16_t kCButtons[4] = {0x0008, 0x0004, 0x0002, 0x0001};
inline constexpr uint16_t kDpad[4] = {0x0800, 0x0400, 0x0200, 0x0100};

inline constexpr float kStickX = 0.2f;
inline constexpr float kStickY = 0.76f;
inline constexpr float kStickR = 0.13f;
inline constexpr int kStickMax = 80;
inline constexpr auto kTapLife = std::chrono::milliseconds(70);

// The main thread's.
struct State {
    uint16_t buttons = 0;
    float stickDx = 0.0f;
    float stickDy = 0.0f;
    bool stickHeld = false;
    int64_t stickFinger = 0;
    float width = 1.0f;
    float height = 1.0f;
    bool operator==(const State&) const = default;
};

struct Tap {
    float x; // finger-down position, 0..1 of the window
    float y;
    Clock::time_point until;
};

// A finger down on the screen: SDL's id and its position in 0..1 of the window.
struct Finger {
    int64_t id;
    float x;
    float y;
};

extern State gState;
// Read by the event watch on SDL's event thread, so an atomic beside the record.
extern std::atomic<bool> gVisible;
extern std::mutex gTapLock;
extern std::vector<Tap> gTaps; // guarded by gTapLock

Point Centre(const Control& control, float width, float height);
Point StickCentre(float height);
// The button bits under a point in display pixels, for the display size of the last frame.
uint16_t Hit(Point point);
// The SDL event watch: keeps very short taps for 70 ms. Any thread; always lets the event pass.
int OnEvent(void* userdata, SDL_Event* event);

// One frame with the fingers given: what Port_TouchControlsApply does once it has SDL's fingers (main thread).
void ApplyFingers(OSContPad* pad, float width, float height, const std::vector<Finger>& fingers, Clock::time_point now);

// Draws the controls over everything while the feature is on.
class TouchControlsWindow : public Lumo::GuiWindow {
public:
    TouchControlsWindow(std::string visibilityCvar, std::string name);
    ~TouchControlsWindow() override;

    void Draw() override;
    void DrawElement() override {}
    void UpdateElement() override {}
};

// The event watch removed and the state and taps forgotten, as at program start.
void Reset();

} // namespace Port::Touch

// Once a frame, after the controllers filled the pads: merges the touch controls into the first pad.
void Port_TouchControlsApply(OSContPad* pad, const std::shared_ptr<Lumo::Gui>& gui);
