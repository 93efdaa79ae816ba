/*
 * Converts the cursor's hiding delay from seconds to frames each time the timer is reset, so a new
 * delay or frame rate counts from the next reset.
 */
#include "rastra/RastraMouseStateManager.h"

#include "rastra/RastraWindow.h"

namespace Rastra {

RastraMouseStateManager::RastraMouseStateManager(uint32_t cursorVisibleSeconds)
    : mCursorVisibleSeconds(cursorVisibleSeconds) {}

void RastraMouseStateManager::ResetCursorVisibilityTimer() {
    if (const auto window = std::dynamic_pointer_cast<RastraWindow>(GetWindow())) {
        // 3 seconds at 60 frames per second give 180 ticks.
        SetCursorVisibilityTimeTicks(mCursorVisibleSeconds * static_cast<uint32_t>(window->GetTargetFps()));
    }
    Lumo::MouseStateManager::ResetCursorVisibilityTimer();
}

void RastraMouseStateManager::SetCursorVisibilityTime(uint32_t seconds) {
    mCursorVisibleSeconds = seconds;
}

uint32_t RastraMouseStateManager::GetCursorVisibilityTime() const {
    return mCursorVisibleSeconds;
}

} // namespace Rastra
