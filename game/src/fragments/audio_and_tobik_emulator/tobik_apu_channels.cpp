// One output sample of each channel. A channel's level steps toward its target one unit a sample (the noise
// channel every 95th sample), so envelope steps and stops never click; a stopped channel fades out at the pitch it
// had.

#include "fragments/audio_and_tobik_emulator/tobik_apu_internal.h"

#include <algorithm>

using TobikApu::gState;

namespace {

constexpr u32 kPhaseWrap = 0x1FFFFF; // 32 steps of 16.16
constexpr s32 kNoiseLevelSamples = 95;
constexpr s32 kWaveFadeSamples = 8;
constexpr s32 kWaveFadeEnd = 33;
constexpr int kNoiseLevels = 20;

// words
s32 Level(int index) {
    return gState.tables.levels[index];
}

// words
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
    // The fade runs one unit a sample for every channel, the noise too, and still returns true on
    // the sample that reaches 0.
    channel.level--;
    if (channel.targetLevel > 0) {
        channel.targetLevel--;
    }
    // A step written while the channel is stopped would bend the dying note, so the played one is
    // put back.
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
        // Falling from 1 to 0 stops the channel in the same sample, and the level then goes down
        // through FadeStopped instead of Approach.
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
    // With freq 1024 and sweepShift 2 delta is 256: a rise gives 1280, a fall 767, since falling
    // takes one more off.
    s32 next = channel.sweepDir ? freq - delta - 1 : freq + delta;
    // A result past either end is held at 2047 or 0 and stops the channel; shift 0 at freq 1024
    // doubles to 2048 and ends the note this way.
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

// One square sample: the level times the duty wave's value at the current step. Muting lets the
// level run down while the position keeps moving, so the wave carries on in phase afterwards.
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

} // namespace

u32 TobikApu_UpdateSquare1Channel(void) {
    TobikApuChannel& channel = gTobikApuSquare1;
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    if (channel.enabled) {
        // Sweep, envelope and length can each clear enabled; Square then sees it in this very
        // sample and the fade starts with the next call.
        StepSweep(channel);
        StepSquareEnvelope(channel);
        StepLength(channel);
    }
    const bool rising = channel.sweepActive && !channel.sweepDir;
    // A rising sweep held at the top frequency is muted as well as frequency 0; a fixed note at
    // 2047 still sounds here, unlike on the second square.
    return Square(channel, gState.regs.duty1, channel.freq == 0 || (channel.freq >= 2047 && rising));
}

u32 TobikApu_UpdateSquare2Channel(void) {
    TobikApuChannel& channel = gTobikApuSquare2;
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    if (channel.enabled) {
        StepSquareEnvelope(channel);
        StepLength(channel);
    }
    return Square(channel, gState.regs.duty2, channel.freq >= 2047);
}

u32 TobikApu_UpdateWaveChannel(void) {
    TobikApuChannel& channel = gTobikApuWave;
    if (!channel.enabled && !FadeStopped(channel)) {
        return 0;
    }
    u32 step = channel.step;
    if (channel.startCounter > 0) {
        // After a trigger the old note fades out first, then the new one starts from the top of the wave.
        channel.startCounter--;
        // With startCounter 50 and a high enough level, the level drops at 48 and 40, and the new
        // note starts at 33; a level of 0 starts it at once.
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
    const u32 sample = gState.wave[(channel.position >> 16) & 31];
    // Averaging with the previous output smooths the steps: level 10 and sample 15 give 1200, so
    // from a lastOutput of 0 the outputs run 600, 900, 1050.
    const u32 output = (static_cast<u32>(channel.level) * ((sample * 8) & 0xFF) + channel.lastOutput) >> 1;
    channel.lastOutput = output;
    channel.position = (channel.position + step) & kPhaseWrap;
    channel.prevStep = step;
    return output;
}

u32 TobikApu_UpdateNoiseChannel(void) {
    TobikApuChannel& channel = gTobikApuNoise;
    // Counted before the early return, so the 95-sample beat goes on while the channel is silent.
    const bool counted = ++gState.sampleCounter % kNoiseLevelSamples == 0;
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
            // envDir4 selects a run of 16 levels: envDir4 1 and envIndex 3 give entry 39. With
            // envPeriod 0 targetLevel is left as it is.
            channel.targetLevel = Level(gState.regs.envDir4 * 16 + channel.envIndex + kNoiseLevels);
        }
        StepLength(channel);
        if (counted) {
            Approach(channel.level, channel.targetLevel);
        }
    }
    // The loop stays inside one waveform, so the byte read stays inside the noise data.
    const s32 end = std::clamp(gState.loopEnd, 1, TOBIK_APU_NOISE_WAVEFORM_STEPS);
    // start stays below end, so the span below is at least one step and the modulo never divides
    // by 0.
    const s32 start = std::clamp(gState.loopStart, 0, end - 1);
    if (static_cast<s32>(channel.position >> 16) >= end) {
        // With start 10 and end 20, step 23 becomes step 13 and keeps its fraction.
        const u32 span = static_cast<u32>(end - start) << 16;
        channel.position =
            (static_cast<u32>(start) << 16) + (channel.position - (static_cast<u32>(start) << 16)) % span;
    }
    const u32 value = gState.noise != nullptr ? gState.noise[gState.noiseOffset + (channel.position >> 16)] : 0;
    channel.position += channel.step;
    channel.prevStep = channel.step;
    return static_cast<u32>(channel.level) * ((value * 2) & 0xFF);
}
