#pragma once

// Gain and playback speed for a host stream that has neither: stereo 16-bit frames are scaled with saturation and
// resampled by linear interpolation, the position carried from one buffer to the next so that a speed change makes
// no click. At speed 1 the samples pass unchanged (only scaled).

#include <cstdint>
#include <vector>

namespace Port::AudioOut {

class StreamConverter {
public:
    void SetGain(float gain) { mGain = gain; }
    // Consumed input frames per output frame; above 1 the output is shorter than the input.
    void SetRatio(double ratio) { mRatio = ratio; }
    // Forgets the carried position and the last frame (after the stream was cleared).
    void Reset();

    // Appends the converted form of `frames` stereo frames to out.
    void Convert(const int16_t* frames, uint32_t count, std::vector<int16_t>& out);

private:
    float mGain = 1.0f;
    double mRatio = 1.0;
    double mPosition = 1.0; // of the next output frame, in input frames; mLast at 0, the next input frame at 1
    int16_t mLast[2] = {0, 0};
};

} // namespace Port::AudioOut
