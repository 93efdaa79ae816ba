#pragma once

// Surround sound made from a stereo mix, for players who choose 5.1 decoded from stereo.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Lumo {

// Decodes interleaved 16-bit stereo into interleaved 16-bit 5.1 (front left, front right, centre, low-frequency,
// surround left, surround right). Fronts are the input at half level; centre and low-frequency are band-limited
// mono sums; each surround is the difference of two high-passed inputs through slowly sweeping phase shifters,
// delayed by 10 ms. State carries over from one Process to the next, so consecutive buffers are one signal.
class SoundMatrixDecoder {
public:
    // Six-channel frames of the last Process: valid until the next Process or the decoder's end.
    struct DecodedFrames {
        int32_t ByteCount;
        const int16_t* Samples;
    };

    explicit SoundMatrixDecoder(int sampleRate);

    // Decodes len / 4 whole stereo frames of host-order samples; a trailing part frame is ignored.
    DecodedFrames Process(const uint8_t* buf, size_t len);
    // Clears every filter history and the surround delays, so that silence in gives silence out at once; the phase
    // sweeps go on where they are.
    void ResetState();

    int32_t GetDelayLength() const { return mDelayLength; }

private:
    // A fourth-order section: feed-forward taps for x[n] .. x[n-4], feedback taps for y[n-1] .. y[n-4].
    struct FilterCoefficients {
        std::array<double, 5> A{};
        std::array<double, 4> B{};
    };
    // The last four inputs and outputs of one section, newest first.
    struct BiquadCascade {
        std::array<double, 4> X{};
        std::array<double, 4> Y{};
    };
    // Four first-order all-pass stages sharing one swept corner (Freq is pi * f / rate).
    struct AllPassChain {
        double Freq = 0.0;
        double FreqMin = 0.0;
        double FreqMax = 0.0;
        double SweepRate = 1.0;
        std::array<double, 4> XHist{};
        std::array<double, 4> YHist{};
        bool Ready = false;
    };
    static constexpr int kMaxDelay = 1024;
    struct CircularDelay {
        std::array<float, kMaxDelay> Data{};
        int32_t Head = 0;
        int32_t Length = 1;
    };

    static FilterCoefficients DesignHighPass(double freq, int rate);
    static FilterCoefficients DesignLowPass(double freq, int rate);
    static FilterCoefficients Design(double freq, int rate, bool highPass);
    static void PrepareAllPass(AllPassChain& chain, int rate);
    static float ProcessFilter(float x, BiquadCascade& state, const FilterCoefficients& coef);
    float ProcessAllPass(float x, AllPassChain& chain, bool negate = false);
    static float ProcessDelay(float x, CircularDelay& delay);
    static int16_t Saturate(float v);

    int32_t mDelayLength;
    double mAllPassBaseRate;

    FilterCoefficients mCoefCenterHP;
    FilterCoefficients mCoefCenterLP;
    FilterCoefficients mCoefSurroundHP;
    FilterCoefficients mCoefSubLP;

    BiquadCascade mCenterHighPass;
    BiquadCascade mCenterLowPass;
    BiquadCascade mSurrLeftMainHP;
    BiquadCascade mSurrLeftCrossHP;
    BiquadCascade mSurrRightMainHP;
    BiquadCascade mSurrRightCrossHP;
    BiquadCascade mSubLowPass;

    AllPassChain mPhaseLeftMain;
    AllPassChain mPhaseLeftCross;
    AllPassChain mPhaseRightMain;
    AllPassChain mPhaseRightCross;

    CircularDelay mDelaySurrLeft;
    CircularDelay mDelaySurrRight;

    // Grows to the largest buffer seen and never shrinks, so steady playback allocates nothing.
    std::vector<int16_t> mSurroundBuffer;
};

} // namespace Lumo
