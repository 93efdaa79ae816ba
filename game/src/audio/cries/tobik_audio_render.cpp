/*
 * Software synthesis of the handheld's sound registers into a ring of 16-bit samples. Register
 * writes are queued in a ring and applied together before the first sample of a RenderSamples
 * call. Each applied write marks its register changed, and the next render of the pulse or noise
 * channel owning it takes the marks and rebuilds the channel's state. The channels then advance
 * one step per computed value and are mixed, echoed and stored. All of it works on the shared
 * gTobikAudioRender record, so TobikAudio_Reset has to set the rate before the periods derived
 * from it mean anything.
 */
#include "game/audio/cries/tobik_audio_render.h"

#include "game/runtime/rom_device.h"
#include "lumo/utils/StateRecords.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

TobikAudioRenderState gTobikAudioRender;
[[maybe_unused]] const bool kTobikAudioRenderRegistered =
    Lumo::StateRecords::Register("handheld sound rendering", gTobikAudioRender);

namespace {

// Larger than a running timer is expected to get, so the "end < timer" tests with it stay false:
// no length limit, no envelope step.
constexpr u32 kNever = 0xFFFFFFFFu;
// Timer units per computed value. Values are computed at half the output rate, so a second is 64 *
// half units for a pulse and 256 * half for noise; the period formulas of the two channel kinds
// differ by that factor of 4.
constexpr s32 kPulseStep = 64;
constexpr s32 kNoiseStep = 256;
// Equals envelope level 15: 15 * 2048 = 30720. The noise limits pair up the same way, 15 * 0.05 =
// 0.75.
constexpr s32 kMaxPulseVolume = 30720;
constexpr s32 kPulseVolumeStep = 2048;
constexpr f32 kMaxNoiseVolume = 0.75f;
constexpr f32 kNoiseVolumeStep = 0.05f;

// Registers by address.
enum : u32 {
    kSweep = 0xFF10,
    kPulse1 = 0xFF11,
    kPulse2 = 0xFF16,
    kNoise = 0xFF20,
    kMasterVolume = 0xFF24,
    kRouting = 0xFF25,
    kPower = 0xFF26,
};

// The index wraps, so an address outside the register range lands on some other register instead
// of failing. Check addresses from outside with ValidRegister first.
TobikSoundReg& SoundReg(u32 address) {
    return gTobikAudioRender.D_800FD7E8[(address - TOBIK_REG_FIRST) % TOBIK_REG_COUNT];
}

bool ValidRegister(u32 address) {
    return address >= TOBIK_REG_FIRST && address < TOBIK_REG_FIRST + TOBIK_REG_COUNT;
}

// Takes the changed marks of `count` registers from `first`; true when any was set.
bool TakeChanged(u32 first, u32 count) {
    // Every mark in the range is cleared, even after one was found set; a leftover mark would set
    // the channel up again on the next sample.
    bool changed = false;
    for (u32 r = first; r < first + count; r++) {
        changed |= SoundReg(r).changed != 0;
        SoundReg(r).changed = 0;
    }
    return changed;
}

// The low bits of the power register show which channels sound; bit 7, the master switch, is left
// as it is.
void SetStatus(u8 bit, bool on) {
    TobikSoundReg& power = SoundReg(kPower);
    power.value = on ? static_cast<u8>(power.value | bit) : static_cast<u8>(power.value & ~bit);
}

// Period and phase lengths of a pulse of 11-bit frequency f at the render rate, in timer units.
void SetPulseFrequency(TobikPulseChannel& ch, u32 f, u8 duty) {
    // With half = 16000 and f = 1792, p = 256 * 16000 = 4096000 and the period is 2000 units. At
    // 64 units a value that is 31.25 values, or 512 Hz.
    const u32 half = gTobikAudioRender.D_800FD7E4;
    const u32 p = (2048 - f) * half;
    ch.frequency = static_cast<u16>(f);
    ch.period = p >> 11;
    // Neither phase may be shorter than 64 units, one render step, so that each lasts about a
    // value or more and the catch-up loop in RenderPulse moves forward.
    auto shortPhase = [p](int shift) -> s32 { return p < (1u << (shift + 6)) ? 64 : static_cast<s32>(p >> shift); };
    // Reads ch.period, so the period has to be stored before this is called.
    auto rest = [&ch](s32 length) -> u16 {
        const s32 other = static_cast<s32>(ch.period) - length;
        return static_cast<u16>(other < 64 ? 64 : other);
    };
    // Phase 1 is the positive half of the wave. Shifts of 14, 13 and 12 give it an eighth, a
    // quarter and half of the period; the last duty gives the quarter to phase 0 instead. For a
    // period of 2000, duty 0 yields 250 and 1750.
    switch (duty & 3) {
    case 0:
        ch.phaseLength[1] = static_cast<u16>(shortPhase(14));
        ch.phaseLength[0] = rest(ch.phaseLength[1]);
        break;
    case 1:
        ch.phaseLength[1] = static_cast<u16>(shortPhase(13));
        ch.phaseLength[0] = rest(ch.phaseLength[1]);
        break;
    case 2:
        ch.phaseLength[1] = static_cast<u16>(shortPhase(12));
        ch.phaseLength[0] = rest(ch.phaseLength[1]);
        break;
    default:
        ch.phaseLength[0] = static_cast<u16>(shortPhase(13));
        ch.phaseLength[1] = rest(ch.phaseLength[0]);
        break;
    }
}

void PulseOff(TobikPulseChannel& ch, u8 statusBit) {
    ch.active = 0;
    SetStatus(statusBit, false);
}

// Registers base+0 .. base+3: duty/length, envelope, frequency low, frequency high and control.
void SetUpPulse(TobikPulseChannel& ch, u32 base, u8 statusBit, bool sweep) {
    const u32 half = gTobikAudioRender.D_800FD7E4;
    const u8 dutyLength = SoundReg(base).value;
    const u8 envelope = SoundReg(base + 1).value;
    TobikSoundReg& control = SoundReg(base + 3);
    const u32 f = static_cast<u32>(control.value & 7) << 8 | SoundReg(base + 2).value;
    const u8 duty = dutyLength >> 6;
    // Done before the trigger test, so a frequency write without bit 7 bends a sounding note while
    // its timer, volume and envelope run on.
    SetPulseFrequency(ch, f, duty);
    // Values 9 to 15 also start at volume 0 but rise, so they pass; 8 has the rising bit with no
    // envelope time and would stay silent.
    if (envelope <= 8) {
        // No volume and not rising: the channel's output stage is off.
        PulseOff(ch, statusBit);
        return;
    }
    if ((control.value & 0x80) == 0) {
        return;
    }
    ch.timer = 0;
    ch.active = 1;
    SetStatus(statusBit, true);
    // With nextPhase at 0 the first flip comes on the second value, when the timer is 64, so this
    // start phase lasts a single value.
    ch.phase = duty == 1 || duty == 2 ? 0 : 1;
    ch.nextPhase = 0;
    // Envelope 0xA3 gives 0xA0 << 7 = 20480, falling by 2048 every 3 * half units, which is 3/64
    // of a second.
    ch.volume = (envelope & 0xF0) << 7;
    ch.volumeStep = (envelope & 7) == 0 ? 0 : (envelope & 8) != 0 ? kPulseVolumeStep : -kPulseVolumeStep;
    ch.envelopePeriod = (envelope & 7) == 0 ? kNever : (envelope & 7) * half;
    ch.nextEnvelope = ch.envelopePeriod;
    // A sweep time of 0 or 1 leaves the sweep off; the others step every time/128 of a second.
    const u32 sweepTime = (SoundReg(kSweep).value >> 4) & 7;
    ch.sweepPeriod = !sweep || sweepTime < 2 ? kNever : sweepTime * half / 2;
    // Length bits of 0 give 16 * half units, a quarter of a second; 63 gives 1/256.
    ch.lengthEnd = (control.value & 0x40) != 0 ? half * (64 - (dutyLength & 0x3F)) / 4 : kNever;
    // The trigger is used up here. Left set, the next change to any of the channel's registers
    // would restart the note.
    control.value &= 0x7F;
}

s16 RenderPulse(TobikPulseChannel& ch, u32 base, u8 statusBit, bool sweep) {
    // Pulse 1 also watches the sweep register just below its base, hence five registers from
    // kSweep.
    const bool changed = sweep ? TakeChanged(kSweep, 5) : TakeChanged(base, 4);
    if (changed) {
        SetUpPulse(ch, base, statusBit, sweep);
    }
    if (ch.active == 0) {
        return 0;
    }
    if (ch.lengthEnd < ch.timer) {
        PulseOff(ch, statusBit);
        return 0;
    }
    // True on the last step before each multiple of the sweep period. With a period of 500 it
    // fires at timer 448 (52 left) and again at 960 (40 left).
    if (sweep && ch.sweepPeriod != kNever && ch.sweepPeriod - ch.timer % ch.sweepPeriod <= kPulseStep) {
        const u8 sweepReg = SoundReg(kSweep).value;
        // The swept frequency is kept in the channel and not written back, so a later register
        // change starts again from the registers' frequency. With 1024 and shift 2 the step is
        // 256, giving 1280 upward or 768 downward.
        const u32 d = ch.frequency >> (sweepReg & 7);
        if ((sweepReg & 8) != 0) {
            const u32 f = static_cast<u32>(ch.frequency) - d;
            if (f <= 0x7FF) {
                SetPulseFrequency(ch, f, SoundReg(base).value >> 6);
            }
        } else {
            const u32 f = ch.frequency + d;
            // An upward sweep past 11 bits ends the note: 1800 with shift 2 would be 2250.
            if (f >= 0x800) {
                PulseOff(ch, statusBit);
                return 0;
            }
            SetPulseFrequency(ch, f, SoundReg(base).value >> 6);
        }
    }
    if (ch.nextEnvelope < ch.timer) {
        ch.volume += ch.volumeStep;
        ch.nextEnvelope += ch.envelopePeriod;
    }
    while (ch.nextPhase < ch.timer) {
        ch.phase ^= 1;
        ch.nextPhase += ch.phaseLength[ch.phase];
    }
    // A falling envelope passes through 0 and stays there for one more envelope period; the step
    // below 0 is what ends the note.
    if ((SoundReg(base + 1).value & 8) == 0 && ch.volume < 0) {
        PulseOff(ch, statusBit);
        return 0;
    }
    // A rising envelope stops at the top and holds, as its step is cleared.
    if (ch.volume > kMaxPulseVolume) {
        ch.volume = kMaxPulseVolume;
        ch.volumeStep = 0;
    }
    ch.timer += kPulseStep;
    return static_cast<s16>(ch.phase != 0 ? ch.volume : -ch.volume);
}

void NoiseOff(TobikNoiseChannel& ch) {
    ch.active = 0;
    SetStatus(0x08, false);
}

// The caller must have checked that id is inside the sample table. This reads from the ROM in the
// middle of rendering, so SetUpNoise calls it only when the id changes.
void LoadNoiseSample(TobikNoiseChannel& ch, u32 id) {
    ch.sampleId = static_cast<u8>(id);
    ch.samplePosition = 0;
    ch.stepAccumulator = 0.0f;
    // Cleared before the size is looked at, so an entry with under two bytes leaves the channel
    // silent instead of playing the previous sample.
    gTobikAudioRender.unit.noiseSamples = 0;
    const TobikNoiseSampleEntry& entry = D_800B41E4[id];
    u32 size = entry.size;
    if (size > TOBIK_NOISE_BUFFER) {
        size = TOBIK_NOISE_BUFFER;
    }
    // The size is in bytes and the samples are 16-bit, so an odd last byte is not played.
    if (size >= 2) {
        Rom_DmaRead(entry.romAddr, reinterpret_cast<uintptr_t>(D_800B41E8), size);
        gTobikAudioRender.unit.noiseSamples = size / 2;
    }
}

void SetUpNoise(TobikNoiseChannel& ch) {
    const u32 half = gTobikAudioRender.D_800FD7E4;
    const u8 length = SoundReg(kNoise).value;
    const u8 envelope = SoundReg(kNoise + 1).value;
    const u8 parameter = SoundReg(kNoise + 2).value;
    TobikSoundReg& control = SoundReg(kNoise + 3);
    // Low three bits pick the row, high nibble the column, and bit 3 adds 16 to the sample id.
    // Parameter 0x5B reads row 3, column 5, and moves that entry's id up by 16.
    const TobikNoiseEntry& entry = gTobikAudioRender.tobikNoiseTable[parameter & 7][parameter >> 4];
    if (entry.sampleId == 255) {
        NoiseOff(ch);
        return;
    }
    // Taken over even without a trigger, so a parameter write changes the pitch of a note already
    // sounding.
    ch.sampleStep = entry.pitchStep;
    // The width bit selects the second bank of samples.
    const u32 id = entry.sampleId + ((parameter * 2u) & 0x10);
    if (id >= TOBIK_NOISE_SAMPLES) {
        NoiseOff(ch);
        return;
    }
    // The same id keeps both the buffer and the play position: a retriggered note goes on from
    // where the sample was, not from its start.
    if (id != ch.sampleId) {
        LoadNoiseSample(ch, id);
    }
    if (envelope <= 8) {
        NoiseOff(ch);
        return;
    }
    if ((control.value & 0x80) == 0) {
        return;
    }
    ch.timer = 0;
    ch.active = 1;
    SetStatus(0x08, true);
    ch.volume = static_cast<f32>(envelope >> 4) * kNoiseVolumeStep;
    ch.volumeStep = (envelope & 7) == 0 ? 0.0f : (envelope & 8) != 0 ? kNoiseVolumeStep : -kNoiseVolumeStep;
    // The factor of 4 matches the larger noise step, so an envelope time lasts as long here as on
    // a pulse channel.
    ch.envelopePeriod = (envelope & 7) == 0 ? kNever : (envelope & 7) * 4 * half;
    ch.nextEnvelope = ch.envelopePeriod;
    ch.lengthEnd = (control.value & 0x40) != 0 ? (64 - (length & 0x3F)) * half : kNever;
    control.value &= 0x7F;
}

s16 NoiseChannelSample(TobikNoiseChannel& ch) {
    // Also keeps the modulo below from dividing by zero.
    if (gTobikAudioRender.unit.noiseSamples == 0) {
        return 0;
    }
    // The samples are the console's: big-endian.
    const auto raw = static_cast<u16>(D_800B41E8[ch.samplePosition % gTobikAudioRender.unit.noiseSamples]);
    return static_cast<s16>(static_cast<u16>(raw << 8 | raw >> 8));
}

// Reports once, then stays quiet until TobikAudio_ApplyQueuedWrites clears the flag.
void QueueFull() {
    if (!gTobikAudioRender.unit.overflowReported) {
        gTobikAudioRender.unit.overflowReported = true;
        std::fprintf(stderr, "[audio] sound unit: %d register writes queued in one frame; dropping the rest\n",
                     TOBIK_WRITE_RING - 1);
    }
}

} // namespace

// Storage is reached through these pointers, which live outside the record; resetting the record
// alone does not restore them.
s16* D_800B41EC = gTobikAudioRender.cryRing;
TobikNoiseSampleEntry* D_800B41E4 = gTobikAudioRender.noiseSamples;
s16* D_800B41E8 = gTobikAudioRender.noiseBuffer;
// Fresh while they point at the record's own arrays, where the reset points them.
[[maybe_unused]] const bool kTobikAudioStorageRegistered =
    Lumo::StateRecords::Register("handheld sound rendering, storage", &D_800B41EC, [] {
        return D_800B41EC == gTobikAudioRender.cryRing && D_800B41E4 == gTobikAudioRender.noiseSamples &&
               D_800B41E8 == gTobikAudioRender.noiseBuffer;
    });

extern "C" {

// The rate is the output rate; synthesis runs at half of it. The power register ends at 0, so
// mixing stays silent until a queued write sets its bit 7.
void TobikAudio_Reset(s32 rate, s32 echoLevel, s32 echoDelay) {
    gTobikAudioRender.D_800FD7E4 = static_cast<u32>(rate) >> 1;
    // For a rate of 32000, half is 16000 and this is 1048576 / 16000 = 65. The test avoids
    // dividing by a zero rate.
    gTobikAudioRender.D_800FDEC4 = gTobikAudioRender.D_800FD7E4 != 0 ? (1u << 20) / gTobikAudioRender.D_800FD7E4 : 0;
    // With every mark set, the first powered render rebuilds each channel from the values stored
    // below.
    for (TobikSoundReg& reg : gTobikAudioRender.D_800FD7E8) {
        reg.changed = 1;
    }
    SoundReg(0xFF10).value = 0x08;
    for (const u32 r : {0xFF14u, 0xFF19u, 0xFF1Eu, 0xFF23u}) {
        SoundReg(r).value = 0x40;
    }
    for (const u32 r : {0xFF11u, 0xFF12u, 0xFF13u, 0xFF16u, 0xFF17u, 0xFF18u, 0xFF1Au, 0xFF1Bu, 0xFF1Cu, 0xFF1Du,
                        0xFF20u, 0xFF21u, 0xFF22u, 0xFF24u, 0xFF25u, 0xFF26u}) {
        SoundReg(r).value = 0;
    }
    for (u32 r = 0xFF30; r <= 0xFF3F; r++) {
        SoundReg(r).value = 0;
    }
    gTobikAudioRender.unit.writeIndex = 0;
    gTobikAudioRender.unit.readIndex = 0;
    // A time of 0 is the end mark, so this makes the queue empty.
    gTobikAudioRender.unit.sPortTobikRegWrites[0].time = 0;
    gTobikAudioRender.unit.overflowReported = false;
    gTobikAudioRender.unit.pulse[0] = {};
    gTobikAudioRender.unit.pulse[1] = {};
    gTobikAudioRender.unit.wave = {};
    gTobikAudioRender.unit.noise = {};
    // 255 stands for no sample loaded, so the first noise note finds a different id and loads its
    // own.
    gTobikAudioRender.unit.noise.sampleId = 255;
    std::memset(D_800B41EC, 0, TOBIK_CRY_RING * sizeof(s16));
    std::memset(gTobikAudioRender.D_800FDED8, 0, sizeof gTobikAudioRender.D_800FDED8);
    gTobikAudioRender.D_800FDED4 = 0;
    gTobikAudioRender.D_800FDED0 = 0;
    gTobikAudioRender.D_80100158 = 0;
    gTobikAudioRender.D_8010015C = static_cast<u8>(echoLevel);
    // Counted in computed values and capped at the history length: an echoDelay of 100 looks back
    // 200 values.
    gTobikAudioRender.D_80100160 = 2 * echoDelay < TOBIK_ECHO_HISTORY ? 2 * echoDelay : TOBIK_ECHO_HISTORY;
}

// Only the low byte of reg counts. The delay must not be negative: -1 would store time 0, the end
// mark, and stop the queue at this entry.
void TobikAudio_QueueRegisterWrite(u32 reg, u8 value, s32 delay) {
    const u32 address = reg & 0xFF;
    const s32 pending =
        (gTobikAudioRender.unit.writeIndex - gTobikAudioRender.unit.readIndex + TOBIK_WRITE_RING) % TOBIK_WRITE_RING;
    // One slot stays free for the end mark, so the ring holds TOBIK_WRITE_RING - 1 writes. A
    // dropped write leaves the shadow unchanged too.
    if (pending >= TOBIK_WRITE_RING - 1) {
        // One more would overwrite a write not yet applied (and the end mark with it).
        QueueFull();
        return;
    }
    gTobikAudioRender.unit.sPortTobikRegShadow[address] = value;
    const u32 full = 0xFF00 | address;
    TobikSoundRegWrite& entry = gTobikAudioRender.unit.sPortTobikRegWrites[gTobikAudioRender.unit.writeIndex];
    // An address without a register still takes a slot and updates the shadow; applying it then
    // does nothing.
    entry.reg = ValidRegister(full) ? &SoundReg(full).value : nullptr;
    entry.value = value;
    // The added 1 keeps a delay of 0 apart from the end mark.
    entry.time = static_cast<u32>(delay) + 1;
    gTobikAudioRender.unit.writeIndex = (gTobikAudioRender.unit.writeIndex + 1) % TOBIK_WRITE_RING;
    gTobikAudioRender.unit.sPortTobikRegWrites[gTobikAudioRender.unit.writeIndex].time = 0;
}

// Gives the last value queued, not the live register, so a write is visible at once and the
// trigger bit still shows after the channel has used it up.
u8 TobikAudio_GetRegisterValue(u32 reg) {
    return gTobikAudioRender.unit.sPortTobikRegShadow[reg & 0xFF];
}

// Applies writes from the oldest on, stopping at the end mark or at the first whose time is below
// the argument. Writes to one register merge: if a trigger is followed in the same batch by a
// control value without bit 7, the trigger is lost.
void TobikAudio_ApplyQueuedWrites(u32 time) {
    while (gTobikAudioRender.unit.sPortTobikRegWrites[gTobikAudioRender.unit.readIndex].time >= time &&
           gTobikAudioRender.unit.sPortTobikRegWrites[gTobikAudioRender.unit.readIndex].time != 0) {
        const TobikSoundRegWrite& entry = gTobikAudioRender.unit.sPortTobikRegWrites[gTobikAudioRender.unit.readIndex];
        if (entry.reg != nullptr) {
            *entry.reg = entry.value;
            // The changed mark is the byte after the value.
            reinterpret_cast<TobikSoundReg*>(entry.reg)->changed = 1;
        }
        gTobikAudioRender.unit.readIndex = (gTobikAudioRender.unit.readIndex + 1) % TOBIK_WRITE_RING;
    }
    gTobikAudioRender.unit.overflowReported = false;
}

s16 TobikAudio_RenderPulse1(void) {
    return RenderPulse(gTobikAudioRender.unit.pulse[0], kPulse1, 0x01, true);
}

s16 TobikAudio_RenderPulse2(void) {
    return RenderPulse(gTobikAudioRender.unit.pulse[1], kPulse2, 0x02, false);
}

s16 TobikAudio_RenderNoise(void) {
    TobikNoiseChannel& ch = gTobikAudioRender.unit.noise;
    if (TakeChanged(kNoise, 4)) {
        SetUpNoise(ch);
    }
    if (ch.active == 0) {
        return 0;
    }
    if (ch.lengthEnd < ch.timer) {
        NoiseOff(ch);
        return 0;
    }
    if (ch.nextEnvelope < ch.timer) {
        ch.nextEnvelope += ch.envelopePeriod;
        ch.volume += ch.volumeStep;
    }
    const s16 sample = NoiseChannelSample(ch);
    // sampleStep is the number of computed values per noise sample. With 2.5 the position moves on
    // calls 3 and 5, then 8 and 10. It moves by at most one per call, so steps under 1 play no
    // faster than a step of 1.
    ch.stepAccumulator += 1.0f;
    if (ch.stepAccumulator >= ch.sampleStep) {
        ch.samplePosition++;
        if (ch.samplePosition >= gTobikAudioRender.unit.noiseSamples) {
            ch.samplePosition = 0;
        }
        ch.stepAccumulator -= ch.sampleStep;
    }
    if ((SoundReg(kNoise + 1).value & 8) == 0 && ch.volume < 0.0f) {
        NoiseOff(ch);
        return 0;
    }
    if (ch.volume > kMaxNoiseVolume) {
        ch.volume = kMaxNoiseVolume;
        ch.volumeStep = 0.0f;
    }
    ch.timer += kNoiseStep;
    return static_cast<s16>(static_cast<f32>(sample) * ch.volume);
}

void TobikAudio_RenderSamples(s32 count) {
    s32 n = count >> 1;
    // The inner remainder can be negative once the write index has wrapped, so the ring size is
    // added before the second modulo.
    const s32 fill = ((gTobikAudioRender.D_800FDED4 - gTobikAudioRender.D_800FDED0) % TOBIK_CRY_RING + TOBIK_CRY_RING) %
                     TOBIK_CRY_RING;
    // Each computed value fills two slots, so the threshold is two calls' worth. For a count of
    // 368, n is 184, and a fill under 736 makes it 185.
    if (fill < 4 * n) {
        // Keeps the ring ahead of the synthesizer's reads.
        n++;
    }
    for (s32 i = 0; i < n; i++) {
        // The argument 1 lets every queued write through whatever its delay, so all of them take
        // effect at the start of the call.
        if (i == 0) {
            TobikAudio_ApplyQueuedWrites(1);
        }
        s32 mix = 0;
        const u8 power = SoundReg(kPower).value;
        if ((power & 0x80) != 0) {
            TobikSoundReg& master = SoundReg(kMasterVolume);
            if (master.changed != 0) {
                gTobikAudioRender.D_800FDEC0[0] = master.value & 7;
                gTobikAudioRender.D_800FDEC0[1] = (master.value >> 4) & 7;
                master.changed = 0;
            }
            // All three are rendered even when routing mutes them, so their timers and envelopes
            // keep running.
            const s32 p1 = TobikAudio_RenderPulse1();
            const s32 p2 = TobikAudio_RenderPulse2();
            const s32 nz = TobikAudio_RenderNoise();
            const u8 routing = SoundReg(kRouting).value;
            const s32 s = ((routing & 1) != 0 ? p1 : 0) + ((routing & 2) != 0 ? p2 : 0) + ((routing & 8) != 0 ? nz : 0);
            // Only the first of the two master levels is used, for a mono mix. Three channels at
            // full volume come to about 86000; shifted by 5 and multiplied by 8 that is about
            // 21500, which fits 16 bits.
            mix = static_cast<s16>((s >> 5) * (gTobikAudioRender.D_800FDEC0[0] + 1));
        }
        // Runs with the power off as well, so echoes die away after the sound stops.
        if (gTobikAudioRender.D_8010015C != 0) {
            const s32 old =
                gTobikAudioRender
                    .D_800FDED8[(gTobikAudioRender.D_80100158 - gTobikAudioRender.D_80100160 + TOBIK_ECHO_HISTORY) %
                                TOBIK_ECHO_HISTORY];
            // Blends toward the old value by level/256: old 1000, mix 200 and level 64 give 200 +
            // 200 = 400. The blend itself goes into the history, so echoes repeat and fade.
            mix = static_cast<s16>(mix + (((old - mix) * gTobikAudioRender.D_8010015C) >> 8));
            gTobikAudioRender.D_800FDED8[gTobikAudioRender.D_80100158] = static_cast<s16>(mix);
            gTobikAudioRender.D_80100158 = (gTobikAudioRender.D_80100158 + 1) % TOBIK_ECHO_HISTORY;
        }
        // The index moves in pairs from 0, so the ring size has to be even for the second store to
        // stay inside.
        D_800B41EC[gTobikAudioRender.D_800FDED4] = static_cast<s16>(mix);
        D_800B41EC[gTobikAudioRender.D_800FDED4 + 1] = static_cast<s16>(mix);
        gTobikAudioRender.D_800FDED4 += 2;
        if (gTobikAudioRender.D_800FDED4 >= TOBIK_CRY_RING) {
            gTobikAudioRender.D_800FDED4 = 0;
        }
    }
}

// Ignores both buffers; the output goes to the ring alone.
void TobikAudio_GenerateSamples(s16* /*buffer*/, s16* /*spare*/, s32 count) {
    TobikAudio_RenderSamples(count);
}

// Equal indices mean an empty ring, so the next RenderSamples call sees a fill of 0 and computes
// its extra value.
void TobikAudio_ClearOutputBuffer(void) {
    std::memset(D_800B41EC, 0, TOBIK_CRY_RING * sizeof(s16));
    gTobikAudioRender.D_800FDED4 = 0;
    gTobikAudioRender.D_800FDED0 = 0;
}

// Clears the echo's past output but keeps its level and delay.
void TobikAudio_ClearInterpolationHistory(void) {
    std::memset(gTobikAudioRender.D_800FDED8, 0, sizeof gTobikAudioRender.D_800FDED8);
    gTobikAudioRender.D_80100158 = 0;
}

void TobikAudio_UnusedStub(void) {}

// The pointers are set again after the record, so that storage pointed elsewhere returns to the
// record's own arrays and the fresh-state check above holds.
void TobikAudioRender_ResetModule(void) {
    Lumo::StateRecords::Reset(gTobikAudioRender);
    D_800B41EC = gTobikAudioRender.cryRing;
    D_800B41E4 = gTobikAudioRender.noiseSamples;
    D_800B41E8 = gTobikAudioRender.noiseBuffer;
}

} // extern "C"
