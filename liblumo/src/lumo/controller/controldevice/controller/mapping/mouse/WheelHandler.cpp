/*
 * Reads the window's wheel motion in Update and keeps it in two forms: this frame's motion with
 * its directions, and a buffer that outlasts it. The getters return what the last Update stored,
 * so Update must run first. Each Update also ages the buffer on an axis at rest, so extra calls
 * shorten a hold.
 */
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"

#include "lumo/window/Window.h"

#include <cmath>
#include <stdexcept>

namespace Lumo {

namespace {
constexpr float BUFFER_LIMIT = 3.0f;
constexpr float BUFFER_DECAY = 1.0f;
} // namespace

WheelHandler::WheelHandler(std::shared_ptr<Window> window)
    : mDirections{VESSA_WHEEL_NONE, VESSA_WHEEL_NONE}, mCoords{0.0f, 0.0f}, mBufferedCoords{0.0f, 0.0f},
      mWindow(std::move(window)) {
    if (!mWindow) {
        throw std::runtime_error("WheelHandler requires Window dependency");
    }
}

WheelHandler::~WheelHandler() = default;

// Motion of 5 is cut to 3, and still frames then give 2, 1 and 0.
void WheelHandler::UpdateAxisBuffer(float* buf, float input) {
    if (input != 0.0f) {
        *buf += input;
        if (std::fabs(*buf) > BUFFER_LIMIT) {
            *buf = std::copysign(BUFFER_LIMIT, *buf);
        }
    } else if (*buf != 0.0f) {
        // Without this, 0.4 would step to -0.6 and read as the opposite direction.
        if (std::fabs(*buf) <= BUFFER_DECAY) {
            *buf = 0.0f;
        } else {
            *buf -= std::copysign(BUFFER_DECAY, *buf);
        }
    }
}

void WheelHandler::Update() {
    mCoords = mWindow->GetMouseWheel();
    UpdateAxisBuffer(&mBufferedCoords.x, mCoords.x);
    UpdateAxisBuffer(&mBufferedCoords.y, mCoords.y);

    // Cleared first so an axis at rest does not keep the last frame's direction.
    mDirections.X = VESSA_WHEEL_NONE;
    mDirections.Y = VESSA_WHEEL_NONE;
    if (mCoords.x < 0) {
        mDirections.X = VESSA_WHEEL_LEFT;
    } else if (mCoords.x > 0) {
        mDirections.X = VESSA_WHEEL_RIGHT;
    }
    if (mCoords.y < 0) {
        mDirections.Y = VESSA_WHEEL_DOWN;
    } else if (mCoords.y > 0) {
        mDirections.Y = VESSA_WHEEL_UP;
    }
}

CoordsF WheelHandler::GetCoords() {
    return mCoords;
}

WheelDirections WheelHandler::GetDirections() {
    return mDirections;
}

// Gives the motion as a size that is never negative: with y at -2, down gives 2 and up gives 0.
float WheelHandler::CalcDirectionValue(CoordsF& coords, WheelDirection direction) {
    switch (direction) {
    case VESSA_WHEEL_LEFT:
        return coords.x < 0 ? -coords.x : 0.0f;
    case VESSA_WHEEL_RIGHT:
        return coords.x > 0 ? coords.x : 0.0f;
    case VESSA_WHEEL_UP:
        return coords.y > 0 ? coords.y : 0.0f;
    case VESSA_WHEEL_DOWN:
        return coords.y < 0 ? -coords.y : 0.0f;
    default:
        return 0.0f;
    }
}

float WheelHandler::GetDirectionValue(WheelDirection direction) {
    return CalcDirectionValue(mCoords, direction);
}

float WheelHandler::GetBufferedDirectionValue(WheelDirection direction) {
    return CalcDirectionValue(mBufferedCoords, direction);
}

} // namespace Lumo
