#pragma once

#include "fakes/AcmdList.h"

#include <cstdint>
#include <random>
#include <vector>

namespace Fakes {

// A typical frame's command list, shaped as the synthesizer writes it: three sub-frames of 184 samples, each with
// `voices` ADPCM voices decoded, resampled at a pitch other than 1 and envelope-mixed, a one-section effect with
// feedback, the cry mix, the interleave and the save into the frame's output. The compressed data is random, as
// noise-like as real samples are to the decoder.
class AcmdFrame {
public:
    explicit AcmdFrame(int voices, uint32_t seed = 7) : mVoices(static_cast<size_t>(voices)) {
        std::mt19937 rng(seed);
        for (int16_t& c : mBook) {
            c = static_cast<int16_t>(static_cast<int>(rng() % 4096) - 2048);
        }
        for (Voice& v : mVoices) {
            v.data.resize(4096);
            for (size_t i = 0; i < v.data.size(); i++) {
                // A header every 9 bytes: scale 8-11, predictor 0-3.
                v.data[i] =
                    i % 9 == 0 ? static_cast<uint8_t>((8 + rng() % 4) << 4 | rng() % 4) : static_cast<uint8_t>(rng());
            }
            v.pitch = 0x8000 + static_cast<uint32_t>(rng() % 0x3000);
        }
        for (int16_t& s : mRing) {
            s = static_cast<int16_t>(static_cast<int>(rng() % 2000) - 1000);
        }
        for (int sub = 0; sub < 3; sub++) {
            SubFrame(sub);
        }
    }

    const Acmd* Data() const { return mList.Data(); }
    uint32_t Bytes() const { return mList.Bytes(); }
    const std::vector<int16_t>& Output() const { return mOutput; }

private:
    struct Voice {
        std::vector<uint8_t> data;
        uint32_t pitch = 0x8000;
        alignas(8) int16_t adpcm[16] = {};
        alignas(8) int16_t resample[16] = {};
        alignas(8) int16_t env[40] = {};
    };

    void SubFrame(int sub) {
        mList.Clear(0x4E0, 736);
        mList.Clear(0x7C0, 736);
        for (size_t i = 0; i < mVoices.size(); i++) {
            Voice& v = mVoices[i];
            // About 184 x pitch samples: whole 16-sample frames of 9 bytes each.
            const uint32_t samples = (184 * v.pitch) >> 15;
            const uint32_t frames = (samples + 15) / 16;
            mList.AddAddress(A_LOADADPCM << 24 | 128, mBook);
            mList.Load(0, frames * 9, v.data.data() + 9 * frames * static_cast<uint32_t>(sub), ACMD_KIND_BYTES);
            mList.AddState(A_ADPCM, v.adpcm, (sub == 0 ? 1u : 0u) << 28 | (frames * 32) << 16 | 0x170);
            mList.AddState(A_RESAMPLE, v.resample, (sub == 0 ? 1u : 0u) << 30 | v.pitch << 14 | (0x190 << 2));
            if (sub == 0) {
                const auto gain = static_cast<uint16_t>(8000 + 500 * i);
                mList.Add(A_SETVOL << 24 | gain, 1u << 16);
                mList.Add(A_SETVOL << 24 | (A_VOL | A_LEFT) << 16 | 1000, 0x5A825A82u);
                mList.Add(A_SETVOL << 24 | A_VOL << 16 | gain, 1u << 16);
                mList.AddAddress(A_ENVMIXER << 24 | A_INIT << 16 | 1000, v.env);
            } else {
                mList.AddAddress(A_ENVMIXER << 24, v.env);
            }
        }
        // The effect: both wet channels into one, into the delay line, one section with feed-forward and
        // feedback, its output back into both wet channels.
        mList.Mix(static_cast<int16_t>(0xDA83), 0x7C0, 0x7C0);
        mList.Mix(0x5A82, 0x930, 0x7C0);
        int16_t* input = mLine.data() + 1104 + 184 * sub;
        mList.Save(0x7C0, 368, input);
        mList.Clear(0x930, 368);
        mList.Load(0x000, 368, input - 736);
        mList.Load(0x170, 368, input - 368);
        mList.Mix(0x4000, 0x000, 0x170);
        mList.Mix(0x2000, 0x170, 0x000);
        mList.Save(0x000, 368, input - 736);
        mList.Save(0x170, 368, input - 368);
        mList.Mix(0x6000, 0x170, 0x930);
        mList.Move(0x930, 0x7C0, 368);
        mList.Mix(0x7FFF, 0x7C0, 0x4E0);
        mList.Mix(0x7FFF, 0x930, 0x650);
        // The cry mix.
        mList.Clear(0x7C0, 736);
        mList.Load(0x7C0, 368, mRing.data() + 184 * sub);
        mList.Load(0x930, 368, mRing.data() + 184 * sub);
        mList.Mix(0x7FFF, 0x7C0, 0x4E0);
        mList.Mix(0x7FFF, 0x930, 0x650);
        mList.Clear(0x7C0, 736);
        mList.Add(A_INTERLEAVE << 24, 0);
        mList.Save(0, 736, mOutput.data() + 368 * sub);
    }

    std::vector<Voice> mVoices;
    alignas(8) int16_t mBook[64] = {};
    std::vector<int16_t> mLine = std::vector<int16_t>(2048, 0);
    std::vector<int16_t> mRing = std::vector<int16_t>(552, 0);
    std::vector<int16_t> mOutput = std::vector<int16_t>(1104, 0);
    AcmdList mList;
};

} // namespace Fakes
