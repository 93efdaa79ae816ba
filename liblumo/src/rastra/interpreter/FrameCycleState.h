#pragma once

// Where the interpreter is in the port's frame: a replayed in-between picture, and the interpolation between game
// frames.

namespace Rastra {

struct FrameCycleState {
    // Replay pass
    bool mReplayPass = false;
    bool mReplayReadback = false;
    float mReplayT = 1.0f;

    // Interpolation
    int mInterpolationIndex = 0;
    int mInterpolationIndexTarget = 0;
    float mInterpolationT = 1.0f;
};

} // namespace Rastra
