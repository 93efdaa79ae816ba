#pragma once

// Turns the wheel's motion into held directions, since a wheel gives short bursts where a mapping needs a state.

#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/WindowTypes.h"

#include <memory>

namespace Lumo {

class Window;

struct WheelDirections {
    WheelDirection X; // VESSA_WHEEL_NONE, VESSA_WHEEL_LEFT or VESSA_WHEEL_RIGHT
    WheelDirection Y; // VESSA_WHEEL_NONE, VESSA_WHEEL_UP or VESSA_WHEEL_DOWN
};

// Reads the wheel motion once per pad write and keeps, besides this frame's motion and directions, a buffer that
// decays by one unit a frame, so one wheel notch holds a stick direction for a frame or more.
class WheelHandler {
public:
    // Throws std::runtime_error when the window is empty.
    explicit WheelHandler(std::shared_ptr<Window> window);
    ~WheelHandler();

    void Update();
    CoordsF GetCoords();
    WheelDirections GetDirections();
    float GetDirectionValue(WheelDirection direction);
    float GetBufferedDirectionValue(WheelDirection direction);

    static float CalcDirectionValue(CoordsF& coords, WheelDirection direction);
    // Adds new motion (clamped to +-3) or, without motion, moves the buffer one unit towards 0.
    static void UpdateAxisBuffer(float* buf, float input);

private:
    WheelDirections mDirections;
    CoordsF mCoords;
    CoordsF mBufferedCoords;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
