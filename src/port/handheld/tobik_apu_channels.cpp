// One output sample of each channel. A channel's level steps toward its target one unit a sample (the noise
// channel every 95th sample), so envelope steps and stops never click; a stopped channel fades out at the pitch it
// had.

#include "port/handheld/tobik_apu_internal.h"

#include <algorithm>

using TobikApu::gState;
using TobikApu::kNoiseLevels;
using TobikApu::Level;

namespace {

constexpr u32 kPhaseWrap = 0x1FFFFF; // 32 steps of 16.16
constexpr s32 kNoiseLevelSamples = 95;
constexpr s32 kWaveFadeSamples = 8;
constexpr s32 kWaveFadeEnd = 33;
void Approach(s32& level, s32 target) {
    if (level < target) {
        level++;
    } else if (level > target) {
        level--;
    }
}

// A stopped channel: lowers its level (and target) by one at the step it played last; false once it is silent.
bool FadeStopped(TobikApuChannel& channel) {
    if (channel.level == 0) {
        return false;
    }
    channel.level--;
    if (channel.targetLevel > 0) {
        channel.targetLevel--;
    }
    channel.step = channel.prevStep;
    return true;
}

void StepLength(TobikApuChannel& channel) {
    if (channel.lengthEnable && channel.lengthTimer > 0 && --channel.lengthTimer == 0) {
        channel.enabled = 0;
    }
}

// The envelope of the squares: one index step a period, a fall to 0 stops the channel.
void StepSquareEnvelope(TobikApuChannel& channel) {
    if (channel.envPeriod == 0) {
        channel.targetLevel = Level(channel.envIndex);
        return;
    }
    if (++channel.envCounter < channel.envPeriod) {
        return;
    }
    channel.envCounter = 0;
    if (channel.envDir) {
        channel.envIndex = std::min(channel.envIndex + 1, 15);
    } else if (--channel.envIndex <= 0) {
        channel.envIndex = 0;
        channel.enabled = 0;
    }
    channel.targetLevel = Level(channel.envIndex);
}

void StepSweep(TobikApuChannel& channel) {
    if (!channel.sweepActive || channel.sweepPeriod == 0 || ++channel.sweepCounter < channel.sweepPeriod) {
        return;
    }
    channel.sweepCounter = 0;
    const s32 freq = static_cast<s32>(channel.freq);
    const s32 delta = freq >> channel.sweepShift;
    s32 next = channel.sweepDir ? freq - delta - 1 : freq + delta;
    if (next >= 2048) {
        next = 2047;
        channel.enabled = 0;
    } else if (next <= 0) {
        next = 0;
        channel.enabled = 0;
    }
    channel.freq = static_cast<u32>(next);
    channel.step = TobikApu_FreqToStep2x(channel.freq);
}

u32 Square(TobikApuChannel& channel, s32 duty, bool muted) {
    if (muted) {
        if (channel.level > 0) {
            channel.level--;
        }
    } else if (channel.enabled) {
        Approach(channel.level, channel.targetLevel);
    }
    const u32 value = TobikApu::kDutyWaves[duty & 3][(channel.position >> 16) & 31];
    channel.position = (channel.position + channel.step) & kPhaseWrap;
    channel.prevStep = channel.step;
    return static_cast<u32>(channel.level) * value;
}

u32 Square1Sample(TobikApuChannel& channel, s32 duty) {
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    if (channel.enabled) {
        StepSweep(channel);
        StepSquareEnvelope(channel);
        StepLength(channel);
    }
    const bool rising = channel.sweepActive && !channel.sweepDir;
    return Square(channel, duty, channel.freq == 0 || (channel.freq >= 2047 && rising));
}

u32 Square2Sample(TobikApuChannel& channel, s32 duty) {
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    if (channel.enabled) {
        StepSquareEnvelope(channel);
        StepLength(channel);
    }
    return Square(channel, duty, channel.freq >= 2047);
}

u32 WaveSample(TobikApuChannel& channel, const u8 (&wave)[32]) {
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    u32 step = channel.step;
    if (channel.startCounter > 0) {
        // After a trigger the old note fades out first, then the new one starts from the top of the wave.
        channel.startCounter--;
        if (channel.startCounter > kWaveFadeEnd && channel.level > 0) {
            if (channel.startCounter % kWaveFadeSamples == 0) {
                channel.level--;
            }
            step = channel.fadeStep;
        } else {
            channel.startCounter = 0;
            channel.position = 0;
            channel.level = channel.targetLevel;
        }
    } else if (channel.enabled) {
        Approach(channel.level, channel.targetLevel);
    }
    if (channel.enabled) {
        StepLength(channel);
    }
    const u32 sample = wave[(channel.position >> 16) & 31];
    const u32 output = (static_cast<u32>(channel.level) * ((sample * 8) & 0xFF) + channel.lastOutput) >> 1;
    channel.lastOutput = output;
    channel.position = (channel.position + step) & kPhaseWrap;
    channel.prevStep = step;
    return output;
}

// What the noise channel reads besides its record; none of it changes between two register writes.
struct NoiseSource {
    const u8* data; // the waveform in use, or null
    s32 loopStart;
    s32 loopEnd;
    int levelBase; // where the envelope's levels start in the level table
};

NoiseSource CurrentNoiseSource() {
    // The loop stays inside one waveform, so the byte read stays inside the noise data.
    const s32 end = std::clamp(gState.loopEnd, 1, TOBIK_APU_NOISE_WAVEFORM_STEPS);
    const s32 start = std::clamp(gState.loopStart, 0, end - 1);
    return {gState.noise != nullptr ? gState.noise + gState.noiseOffset : nullptr, start, end,
            gState.regs.envDir4 * 16 + kNoiseLevels};
}

u32 NoiseSample(TobikApuChannel& channel, const NoiseSource& source, u32& sampleCounter) {
    const bool counted = ++sampleCounter % kNoiseLevelSamples == 0;
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    if (channel.enabled) {
        if (channel.step < channel.targetStep) {
            channel.step += channel.glideStep;
        } else if (channel.step > channel.targetStep) {
            channel.step -= std::min(channel.glideStep, channel.step);
        }
        if (channel.envPeriod > 0 && ++channel.envCounter >= channel.envPeriod) {
            channel.envCounter = 0;
            if (channel.envDir) {
                channel.envIndex = std::min(channel.envIndex + 1, 15);
            } else if (--channel.envIndex <= 0) {
                channel.envIndex = 0;
                channel.enabled = 0;
            }
            channel.targetLevel = Level(source.levelBase + channel.envIndex);
        }
        StepLength(channel);
        if (counted) {
            Approach(channel.level, channel.targetLevel);
        }
    }
    if (static_cast<s32>(channel.position >> 16) >= source.loopEnd) {
        const u32 start = static_cast<u32>(source.loopStart) << 16;
        const u32 span = static_cast<u32>(source.loopEnd - source.loopStart) << 16;
        channel.position = start + (channel.position - start) % span;
    }
    const u32 value = source.data != nullptr ? source.data[channel.position >> 16] : 0;
    channel.position += channel.step;
    channel.prevStep = channel.step;
    return static_cast<u32>(channel.level) * ((value * 2) & 0xFF);
}

} // namespace

u32 TobikApu_UpdateSquare1Channel(void) {
    return Square1Sample(gTobikApuSquare1, gState.regs.duty1);
}

u32 TobikApu_UpdateSquare2Channel(void) {
    return Square2Sample(gTobikApuSquare2, gState.regs.duty2);
}

u32 TobikApu_UpdateWaveChannel(void) {
    return WaveSample(gTobikApuWave, gState.wave);
}

u32 TobikApu_UpdateNoiseChannel(void) {
    return NoiseSample(gTobikApuNoise, CurrentNoiseSource(), gState.sampleCounter);
}

// Each channel runs over the whole span on a copy of its record, so its state stays in registers; the channels
// never read one another, so running them one after the other gives the samples that interleaving would.
void TobikApu_RenderChannelSpan(s32 count, u32* sq1, u32* sq2, u32* wave, u32* noise) {
    TobikApuChannel channel = gTobikApuSquare1;
    const s32 duty1 = gState.regs.duty1;
    for (s32 i = 0; i < count; i++) {
        sq1[i] = Square1Sample(channel, duty1);
    }
    gTobikApuSquare1 = channel;

    channel = gTobikApuSquare2;
    const s32 duty2 = gState.regs.duty2;
    for (s32 i = 0; i < count; i++) {
        sq2[i] = Square2Sample(channel, duty2);
    }
    gTobikApuSquare2 = channel;

    channel = gTobikApuWave;
    for (s32 i = 0; i < count; i++) {
        wave[i] = WaveSample(channel, gState.wave);
    }
    gTobikApuWave = channel;

    channel = gTobikApuNoise;
    const NoiseSource source = CurrentNoiseSource();
    u32 sampleCounter = gState.sampleCounter;
    for (s32 i = 0; i < count; i++) {
        noise[i] = NoiseSample(channel, source, sampleCounter);
    }
    gState.sampleCounter = sampleCounter;
    gTobikApuNoise = channel;
}
