#pragma once

// The cursor rules of the renderer window, with the hiding delay turned into frames at the window's rate.

#include "lumo/window/MouseStateManager.h"

#include <cstdint>

namespace Rastra {

// Hides the cursor after a number of seconds without movement, turned into frames at the window's target rate.
class RastraMouseStateManager : public Lumo::MouseStateManager {
public:
    explicit RastraMouseStateManager(uint32_t cursorVisibleSeconds = 3);

    void ResetCursorVisibilityTimer() override;
    void SetCursorVisibilityTime(uint32_t seconds);
    uint32_t GetCursorVisibilityTime() const;

private:
    uint32_t mCursorVisibleSeconds;
};

} // namespace Rastra
