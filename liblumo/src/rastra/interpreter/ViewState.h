#pragma once

// The sizes the interpreter draws at: the window's, the render's, the game picture's place in the window and the
// game's native size.

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>

namespace Rastra {

struct ViewState {
    GfxDimensions mGfxCurrentWindowDimensions;
    int32_t mCurWindowPosX = 0;
    int32_t mCurWindowPosY = 0;
    GfxDimensions mCurDimensions;
    GfxDimensions mPrvDimensions;
    XYWidthHeight mGameWindowViewport;
    XYWidthHeight mNativeDimensions;
    XYWidthHeight mPrevNativeDimensions;
};

} // namespace Rastra
