/*
 * Converts buffers either by plain copy or by interpolation, and both paths leave the last input
 * frame in mLast, so the next call can interpolate across the buffer boundary whichever path it
 * takes.
 */
#include "port/audio/stream_convert.h"

#include <algorithm>
#include <cmath>

namespace Port::AudioOut {

namespace {

int16_t Saturate(float value) {
    return static_cast<int16_t>(std::clamp(std::lrint(value), -32768L, 32767L));
}

} // namespace

void StreamConverter::Reset() {
    mPosition = 1.0;
    mLast[0] = 0;
    mLast[1] = 0;
}

void StreamConverter::Convert(const int16_t* frames, uint32_t count, std::vector<int16_t>& out) {
    // Without this, count - 1 below would wrap around.
    if (count == 0) {
        return;
    }
    // Speed 1 alone is not enough: a fraction left by an earlier speed must go on being
    // interpolated, or the sound would jump.
    if (mRatio == 1.0 && mPosition == 1.0) {
        const size_t start = out.size();
        out.insert(out.end(), frames, frames + 2 * static_cast<size_t>(count));
        if (mGain != 1.0f) {
            for (size_t i = start; i < out.size(); i++) {
                out[i] = Saturate(static_cast<float>(out[i]) * mGain);
            }
        }
        mLast[0] = frames[2 * (count - 1)];
        mLast[1] = frames[2 * (count - 1) + 1];
        return;
    }
    // Input frame k sits at position k + 1, mLast at position 0.
    auto at = [&](uint32_t position, int channel) -> float {
        return position == 0 ? mLast[channel] : frames[2 * (position - 1) + channel];
    };
    double position = mPosition;
    // A step of 0 would never end the loop.
    const double step = std::clamp(mRatio, 0.5, 2.0);
    while (position <= static_cast<double>(count)) {
        const auto whole = static_cast<uint32_t>(position);
        const float f = static_cast<float>(position - whole);
        for (int c = 0; c < 2; c++) {
            const float a = at(whole, c);
            // At whole == count the fraction is 0, so a suffices and nothing past the buffer is
            // read.
            const float b = whole < count ? at(whole + 1, c) : a;
            out.push_back(Saturate((a + (b - a) * f) * mGain));
        }
        position += step;
    }
    // With 4 frames at speed 1.5 the outputs sit at 1, 2.5 and 4; 5.5 carries over as 1.5.
    mPosition = position - static_cast<double>(count);
    mLast[0] = frames[2 * (count - 1)];
    mLast[1] = frames[2 * (count - 1) + 1];
}

} // namespace Port::AudioOut
