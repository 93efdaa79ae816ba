/*
 * Computes six output samples from each stereo frame, with all filter, phase and delay memory kept
 * in the decoder object. The constructor designs the coefficients once for the given rate. Process
 * then high-passes, phase-shifts, subtracts and delays the weighted inputs for the surrounds,
 * while one mono sum feeds both the centre and the low-frequency channel. Each history belongs to
 * one signal path and must advance exactly once per frame, in frame order, so one decoder serves
 * one stream.
 */
#include "lumo/audio/SoundMatrixDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace Lumo {

namespace {

// Below this the 70, 100 and 120 Hz corners reach the Nyquist frequency and the 10 ms delay gets too short to
// exist; such rates (the 0 of unset settings among them) are designed as this one.
constexpr int kMinMatrixRate = 8000;
// 12 bytes of output per frame must fit the byte count.
constexpr size_t kMaxFramesPerProcess = std::numeric_limits<int32_t>::max() / 12;

int DesignRate(int sampleRate) {
    return std::max(sampleRate, kMinMatrixRate);
}

// One hundredth of a second in frames, capped at the size of the delay array: 44100 gives 441,
// 102499 gives 1024, and from 102500 on the division would give 1025 or more, past kMaxDelay.
int32_t DelayFrames(int rate) {
    return rate > 102499 ? 1024 : rate / 100;
}

} // namespace

SoundMatrixDecoder::SoundMatrixDecoder(int sampleRate)
    : mDelayLength(DelayFrames(DesignRate(sampleRate))), mAllPassBaseRate(std::pow(2.0, 0.8 / DesignRate(sampleRate))) {
    const int rate = DesignRate(sampleRate);
    mCoefCenterHP = DesignHighPass(70.0, rate);
    mCoefCenterLP = DesignLowPass(std::min(0.475 * rate, 20000.0), rate);
    mCoefSurroundHP = DesignHighPass(100.0, rate);
    mCoefSubLP = DesignLowPass(std::min(0.475 * rate, 120.0), rate);
    for (AllPassChain* chain : {&mPhaseLeftMain, &mPhaseLeftCross, &mPhaseRightMain, &mPhaseRightCross}) {
        PrepareAllPass(*chain, rate);
    }
    // Besides clearing, this gives both delay lines their real length in place of the default 1,
    // so it needs mDelayLength set already.
    ResetState();
}

SoundMatrixDecoder::FilterCoefficients SoundMatrixDecoder::DesignHighPass(double freq, int rate) {
    return Design(freq, rate, true);
}

// Keeps the corner under half the rate, where the tangent in Design would grow without bound; at
// 8000 Hz the highest corner is 3800.
SoundMatrixDecoder::FilterCoefficients SoundMatrixDecoder::DesignLowPass(double freq, int rate) {
    return Design(std::min(freq, 0.475 * rate), rate, false);
}

// A Linkwitz-Riley section (two cascaded Butterworth responses) by the bilinear transform, pre-warped so that the
// corner lands on freq.
SoundMatrixDecoder::FilterCoefficients SoundMatrixDecoder::Design(double freq, int rate, bool highPass) {
    const double pi = std::numbers::pi;
    const double sqrt2 = std::numbers::sqrt2;
    const double w = 2.0 * pi * freq;
    const double k = w / std::tan(pi * freq / rate);
    const double w2 = w * w;
    const double w3 = w2 * w;
    const double w4 = w2 * w2;
    const double k2 = k * k;
    const double k3 = k2 * k;
    const double k4 = k2 * k2;
    // The square of the Butterworth denominator k2 + sqrt2 * w * k + w2. All taps are divided by
    // it, so the factor of y[n] is 1 and ProcessFilter needs no division.
    const double d = k4 + 2.0 * sqrt2 * w * k3 + 4.0 * w2 * k2 + 2.0 * sqrt2 * w3 * k + w4;

    FilterCoefficients coef;
    if (highPass) {
        const double g = k4 / d;
        // Taps in the ratio 1, -4, 6, -4, 1 sum to zero, so a constant input is removed.
        coef.A = {g, -4.0 * g, 6.0 * g, -4.0 * g, g};
    } else {
        const double g = w4 / d;
        coef.A = {g, 4.0 * g, 6.0 * g, 4.0 * g, g};
    }
    coef.B[0] = 4.0 * (w4 + sqrt2 * w3 * k - sqrt2 * w * k3 - k4) / d;
    coef.B[1] = (6.0 * w4 - 8.0 * w2 * k2 + 6.0 * k4) / d;
    coef.B[2] = 4.0 * (w4 - sqrt2 * w3 * k + sqrt2 * w * k3 - k4) / d;
    coef.B[3] = (w4 - 2.0 * sqrt2 * w3 * k + 4.0 * w2 * k2 - 2.0 * sqrt2 * w * k3 + k4) / d;
    return coef;
}

// The corner sweeps from 100 to 1600 Hz, four octaves at 0.8 octaves a second, so each direction
// takes about 5 seconds at any rate. All four chains get equal values and advance together, which
// keeps their phase shifts equal.
void SoundMatrixDecoder::PrepareAllPass(AllPassChain& chain, int rate) {
    chain.Freq = std::numbers::pi * 100.0 / rate;
    chain.FreqMin = chain.Freq;
    chain.FreqMax = std::numbers::pi * 1600.0 / rate;
    chain.SweepRate = std::pow(2.0, 0.8 / rate);
    chain.Ready = true;
}

void SoundMatrixDecoder::ResetState() {
    for (BiquadCascade* state : {&mCenterHighPass, &mCenterLowPass, &mSurrLeftMainHP, &mSurrLeftCrossHP,
                                 &mSurrRightMainHP, &mSurrRightCrossHP, &mSubLowPass}) {
        *state = BiquadCascade{};
    }
    // The phase shifters' histories go too, or their tails would still sound after the reset; only the sweep
    // positions carry on.
    for (AllPassChain* chain : {&mPhaseLeftMain, &mPhaseLeftCross, &mPhaseRightMain, &mPhaseRightCross}) {
        chain->XHist.fill(0.0);
        chain->YHist.fill(0.0);
    }
    for (CircularDelay* delay : {&mDelaySurrLeft, &mDelaySurrRight}) {
        delay->Data.fill(0.0f);
        delay->Head = 0;
        delay->Length = mDelayLength;
    }
}

// The history keeps y as a double and only the returned value is rounded to float, so that
// rounding does not feed back into later samples.
float SoundMatrixDecoder::ProcessFilter(float x, BiquadCascade& state, const FilterCoefficients& coef) {
    const double in = x;
    const double y = coef.A[0] * in + coef.A[1] * state.X[0] + coef.A[2] * state.X[1] + coef.A[3] * state.X[2] +
                     coef.A[4] * state.X[3] - coef.B[0] * state.Y[0] - coef.B[1] * state.Y[1] - coef.B[2] * state.Y[2] -
                     coef.B[3] * state.Y[3];
    state.X = {in, state.X[0], state.X[1], state.X[2]};
    state.Y = {y, state.Y[0], state.Y[1], state.Y[2]};
    return static_cast<float>(y);
}

float SoundMatrixDecoder::ProcessAllPass(float x, AllPassChain& chain, bool negate) {
    const double a = (1.0 - chain.Freq) / (1.0 + chain.Freq);
    double value = x;
    for (size_t stage = 0; stage < chain.XHist.size(); ++stage) {
        // Each stage changes phase but not level. Freq stays positive, so a stays below 1 in size
        // and the feedback dies away.
        const double y = a * (value + chain.YHist[stage]) - chain.XHist[stage];
        chain.XHist[stage] = value;
        chain.YHist[stage] = y;
        value = y;
    }
    // The corner turns one frame past a bound rather than being clamped to it.
    chain.Freq *= chain.SweepRate;
    if (chain.Freq > chain.FreqMax) {
        chain.SweepRate = 1.0 / mAllPassBaseRate;
    } else if (chain.Freq < chain.FreqMin) {
        chain.SweepRate = mAllPassBaseRate;
    }
    const auto out = static_cast<float>(value);
    return negate ? -out : out;
}

// Reads the slot before overwriting it, so a sample comes out exactly Length calls after it went
// in. Head stays below Length, which must be at least 1 for the remainder.
float SoundMatrixDecoder::ProcessDelay(float x, CircularDelay& delay) {
    const float out = delay.Data[static_cast<size_t>(delay.Head)];
    delay.Data[static_cast<size_t>(delay.Head)] = x;
    delay.Head = (delay.Head + 1) % delay.Length;
    return out;
}

// Bounds are tested before the cast because converting a float outside the int16_t range is
// undefined. Fractions are cut toward zero: 12.9 gives 12 and -12.9 gives -12.
int16_t SoundMatrixDecoder::Saturate(float v) {
    if (v > 32767.0f) {
        return 32767;
    }
    if (v < -32768.0f) {
        return -32768;
    }
    return static_cast<int16_t>(v);
}

SoundMatrixDecoder::DecodedFrames SoundMatrixDecoder::Process(const uint8_t* buf, size_t len) {
    const size_t frames = std::min(len / 4, kMaxFramesPerProcess);
    if (mSurroundBuffer.size() < frames * 6) {
        mSurroundBuffer.resize(frames * 6);
    }
    int16_t* out = mSurroundBuffer.data();
    for (size_t i = 0; i < frames; ++i) {
        int16_t stereo[2];
        // Copied as bytes because buf need not be aligned for int16_t.
        std::memcpy(stereo, buf + i * 4, sizeof(stereo));
        const auto left = static_cast<float>(stereo[0]);
        const auto right = static_cast<float>(stereo[1]);

        // The factor is half of 1/sqrt2: equal inputs of 10000 give about 7071.
        const float mono = (left + right) * 0.35355338f;
        const float frontLeft = left * 0.5f;
        const float frontRight = right * 0.5f;
        const float centre =
            ProcessFilter(ProcessFilter(mono, mCenterHighPass, mCoefCenterHP), mCenterLowPass, mCoefCenterLP);

        const float leftMain =
            ProcessAllPass(ProcessFilter(left * 0.4359f, mSurrLeftMainHP, mCoefSurroundHP), mPhaseLeftMain);
        const float leftCross =
            ProcessAllPass(ProcessFilter(right * 0.2449f, mSurrLeftCrossHP, mCoefSurroundHP), mPhaseLeftCross);
        // Equal inputs leave 0.2449 - 0.4359 = -0.191 of the level here and +0.191 on the right,
        // so a mono source reaches the surrounds with opposite signs.
        const float surroundLeftIn = leftCross - leftMain;

        const float rightMain =
            ProcessAllPass(ProcessFilter(right * 0.4359f, mSurrRightMainHP, mCoefSurroundHP), mPhaseRightMain);
        const float rightCross =
            ProcessAllPass(ProcessFilter(left * 0.2449f, mSurrRightCrossHP, mCoefSurroundHP), mPhaseRightCross);
        const float surroundRightIn = rightMain - rightCross;

        const float surroundLeft = ProcessDelay(surroundLeftIn, mDelaySurrLeft);
        const float surroundRight = ProcessDelay(surroundRightIn, mDelaySurrRight);
        const float lowFrequency = ProcessFilter(mono, mSubLowPass, mCoefSubLP);

        int16_t* frame = out + i * 6;
        frame[0] = Saturate(frontLeft);
        frame[1] = Saturate(frontRight);
        frame[2] = Saturate(centre);
        frame[3] = Saturate(lowFrequency);
        frame[4] = Saturate(surroundLeft);
        frame[5] = Saturate(surroundRight);
    }
    return {static_cast<int32_t>(frames * 12), out};
}

} // namespace Lumo
