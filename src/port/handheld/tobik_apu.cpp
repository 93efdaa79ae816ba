// The sound unit's register writes, its write queue and the rendering of one buffer. Times are output samples.

#include "port/handheld/tobik_apu_internal.h"

#include "lumo/utils/StateRecords.h"
#include "port/handheld/tobik_core.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

// The channels under the names the sound code uses, outside the unit's record: checked and reset with it.
TobikApuChannel gTobikApuSquare1;
TobikApuChannel gTobikApuSquare2;
TobikApuChannel gTobikApuWave;
TobikApuChannel gTobikApuNoise;

namespace TobikApu {

State gState;

namespace {

// Written by the emulator thread as it queues writes, read and cleared by the output thread: atomics, so beside the
// record; the unit's reset clears them with it.
struct WriterFlags {
    // Time stamp of the newest write accepted by the queue; DrainQueue uses it to tell where one
    // frame's writes end.
    std::atomic<u16> latestTime{0};
    // Indexed like the status bits of NR52. kNoOverride leaves the answer to the channel's enabled
    // flag; the other values stand in for queued writes that have not been applied yet.
    std::atomic<u8> overrides[4] = {}; // Override by channel
    std::atomic<u32> dropped{0};       // writes lost to a full queue since the last render
};

WriterFlags sApuWriterFlags;

// True when everything Reset clears is at its starting value. State kept outside gState has to be
// added both here and in Reset.
bool ApuIsFresh() {
    const TobikApuChannel silent{};
    return gState == Lumo::StateRecords::Fresh<State>() && gTobikApuSquare1 == silent && gTobikApuSquare2 == silent &&
           gTobikApuWave == silent && gTobikApuNoise == silent &&
           sApuWriterFlags.latestTime.load(std::memory_order_relaxed) == 0 &&
           sApuWriterFlags.dropped.load(std::memory_order_relaxed) == 0 &&
           std::all_of(std::begin(sApuWriterFlags.overrides), std::end(sApuWriterFlags.overrides),
                       [](const std::atomic<u8>& o) { return o.load(std::memory_order_relaxed) == kNoOverride; });
}

// The record, the four channel records and the writers' flags make the unit.
[[maybe_unused]] const bool kTobikApuRegistered =
    Lumo::StateRecords::Register("handheld sound unit", &gState, &ApuIsFresh);

// Length units, envelope steps and sweep steps in samples.
constexpr s32 kLengthSamples = 200;
constexpr s32 kEnvelopeSamples = 800;
constexpr s32 kSweepSamples = 400;
constexpr s32 kWaveStartSamples = 320;
// The wave levels and the noise levels in the level table.
constexpr int kWaveLevels = 16;
// The low byte of each register's address in the 0xFF00 page. 0x15 and 0x1F belong to no register,
// so the numbers have gaps.
enum Reg : u8 {
    NR10 = 0x10,
    NR11 = 0x11,
    NR12 = 0x12,
    NR13 = 0x13,
    NR14 = 0x14,
    NR21 = 0x16,
    NR22 = 0x17,
    NR23 = 0x18,
    NR24 = 0x19,
    NR30 = 0x1A,
    NR31 = 0x1B,
    NR32 = 0x1C,
    NR33 = 0x1D,
    NR34 = 0x1E,
    NR41 = 0x20,
    NR42 = 0x21,
    NR43 = 0x22,
    NR44 = 0x23,
    NR50 = 0x24,
    NR51 = 0x25,
    NR52 = 0x26,
    kWaveRam = 0x30,
};

// Relies on the register struct being laid out byte for byte from NR10, so a stored byte shows at
// once in the bit-fields. The index is not checked: callers pass NR10 to NR52.
u8& RegByte(u8 reg) {
    return reinterpret_cast<u8*>(&gState.regs)[reg - NR10];
}

// The trigger of a square channel: NR12 or NR22 is the envelope register `envelope`.
void TriggerSquare(TobikApuChannel& channel, u8 envelope, bool restartPosition) {
    channel.lengthTimer = channel.length * kLengthSamples;
    // For an envelope byte of 0xA3 the volume is 10, the direction bit is 0 and the period is 3 *
    // 800 = 2400 samples.
    channel.envIndex = envelope >> 4;
    channel.level = channel.targetLevel = Level(channel.envIndex);
    channel.envCounter = 0;
    channel.envDir = (envelope >> 3) & 1;
    channel.envPeriod = (envelope & 7) * kEnvelopeSamples;
    // NR24 asks for the restart and NR14 does not, so square 1 keeps its place in the waveform
    // when triggered again.
    if (restartPosition) {
        channel.position = 0;
    }
    channel.enabled = gState.regs.power;
}

// Joins the 11-bit frequency from both registers. The writer of one passes the new byte and takes
// the other from the stored registers; bits of high above the lowest three are ignored.
void SetSquareFrequency(TobikApuChannel& channel, u8 low, u8 high) {
    channel.freq = static_cast<u32>(((high & 7) << 8) | low);
    channel.step = TobikApu_FreqToStep2x(channel.freq);
}

void SetWaveFrequency() {
    TobikApuChannel& wave = gTobikApuWave;
    wave.freq = static_cast<u32>((gState.regs.freqHi3 << 8) | gState.regs.freqLo3);
    // Frequency 0 stops the wave here, although TobikApu_FreqToStep would turn it into 32 Hz.
    wave.step = wave.freq == 0 ? 0 : TobikApu_FreqToStep(wave.freq);
}

// A zero initial volume with a falling envelope: the channel stops at once.
void CheckEnvelopeOff(TobikApuChannel& channel, u8 value) {
    if ((value & 0xF8) == 0) {
        channel.enabled = 0;
    }
}

void WriteNr52(u8 value) {
    // The zeros go through the normal register path while the power bit is still set; storing NR52
    // first would make TobikApu_WriteRegister refuse them. NR50 and NR51 keep their values.
    for (int reg = NR44; reg >= NR10; reg--) {
        TobikApu_WriteRegister(static_cast<u16>(reg), 0);
    }
    RegByte(NR52) = value;
    gTobikApuSquare1.enabled = 0;
    gTobikApuSquare2.enabled = 0;
    gTobikApuWave.enabled = 0;
    gTobikApuNoise.enabled = 0;
}

void TriggerNoise() {
    TobikApuChannel& noise = gTobikApuNoise;
    const TobikApuRegs& regs = gState.regs;
    noise.lengthTimer = noise.length * kLengthSamples;
    // A channel that is already sounding plays on from its present position.
    if (!noise.enabled) {
        noise.position = 0;
    }
    noise.envIndex = regs.volume4;
    noise.envCounter = 0;
    noise.envDir = regs.envDir4;
    // Each width has 16 levels in the noise part of the table: width 1 with volume 5 gives
    // kNoiseLevels + 21.
    noise.targetLevel = Level(regs.width4 * 16 + noise.envIndex + kNoiseLevels);
    // The level may jump up at once but not down: a louder old level stands, and only the target
    // changes.
    noise.level = std::max(noise.level, noise.targetLevel);
    noise.envPeriod = regs.envSweep4 * kEnvelopeSamples;
    noise.enabled = regs.power;
}

// Unpacks what TobikApu_QueueRegisterWrite packed: register in the top byte, value below it, time
// in the low 16 bits. 0x12F30100 writes 0xF3 to NR12 at time 0x100.
void ApplyWrite(u32 message) {
    TobikApu_WriteRegister(static_cast<u16>(0xFF00 | (message >> 24)), static_cast<u8>(message >> 16));
}

u16 TimeOf(u32 message) {
    return static_cast<u16>(message);
}

// Takes this frame's writes off the queue in arrival order. A write whose time runs backwards starts the next
// frame when the frame's first write is older than the newest one queued: it goes back to the head of the queue.
int DrainQueue() {
    int count = 0;
    u16 firstTime = 0;
    u16 previousTime = 0;
    const u16 latest = sApuWriterFlags.latestTime.load(std::memory_order_relaxed);
    OSMesg message{};
    // The count limit ends the loop even if the emulator thread keeps adding writes meanwhile.
    while (count < TOBIK_APU_QUEUE_SIZE && port_osRecvMesg(&gState.queue, &message, OS_MESG_NOBLOCK) == 0) {
        const u16 time = TimeOf(message.data32);
        if (count == 0) {
            firstTime = time;
        } else if (time < previousTime && firstTime < latest) {
            // With times 10, 1200, 40 and a latest time of 40, the third write is put back and two
            // are returned. Had the first been stamped 900, all three would be taken.
            port_osJamMesg(&gState.queue, message, OS_MESG_NOBLOCK);
            break;
        }
        gState.pending[count++] = message.data32;
        previousTime = time;
    }
    return count;
}

// Division by 8 - volume (1-8) as a multiplication: exact for every sum four channels can make (below 2^19).
constexpr u64 kDivideBy[9] = {0,          1ull << 32, 0x80000000, 0x55555556, 0x40000000,
                              0x33333334, 0x2AAAAAAB, 0x24924925, 0x20000000};

// One side of the mix as NR50 and NR51 set it: a mask per channel (all ones when routed) and the divisor.
struct MixSide {
    u32 sq1;
    u32 sq2;
    u32 wave;
    u32 noise;
    u64 divide;
};

constexpr u32 Routed(bool on) {
    return on ? ~0u : 0u;
}

// Volume 7 selects divisor 1 and volume 0 selects divisor 8, so volume 0 is quiet rather than
// silent and entry 0 of the table is not used.
MixSide LeftSide(const TobikApuRegs& regs) {
    return {Routed(regs.sq1Left), Routed(regs.sq2Left), Routed(regs.waveLeft), Routed(regs.noiseLeft),
            kDivideBy[8 - regs.leftVolume]};
}

MixSide RightSide(const TobikApuRegs& regs) {
    return {Routed(regs.sq1Right), Routed(regs.sq2Right), Routed(regs.waveRight), Routed(regs.noiseRight),
            kDivideBy[8 - regs.rightVolume]};
}

s16 Mix(const MixSide& side, u32 sq1, u32 sq2, u32 wave, u32 noise) {
    const u32 sum = (noise & side.noise) + (wave & side.wave) + (sq2 & side.sq2) + (sq1 & side.sq1);
    // divide is 64 bits wide, so the product does not overflow: a sum of 24000 with divisor 2
    // gives 12000. The limit is applied before the cast, which would otherwise turn loud sums
    // negative.
    return static_cast<s16>(std::min<u32>(static_cast<u32>((sum * side.divide) >> 32), 32767));
}

// Samples from..to-1 with the registers as they stand, in pieces the channel buffers hold.
void RenderSpan(s32 from, s32 to, s16* out) {
    constexpr s32 kPiece = 256;
    u32 sq1[kPiece];
    u32 sq2[kPiece];
    u32 wave[kPiece];
    u32 noise[kPiece];
    // One set of masks serves the whole span, because register writes are applied only between
    // spans.
    const MixSide left = LeftSide(gState.regs);
    const MixSide right = RightSide(gState.regs);
    // Samples 100 to 699 are made in pieces of 256, 256 and 88.
    for (s32 start = from; start < to; start += kPiece) {
        const s32 count = std::min(kPiece, to - start);
        TobikApu_RenderChannelSpan(count, sq1, sq2, wave, noise);
        // out is the start of the whole buffer, not of the span; it holds left and right samples
        // in turn.
        s16* samples = out + start * 2;
        for (s32 i = 0; i < count; i++) {
            samples[i * 2] = Mix(left, sq1[i], sq2[i], wave[i], noise[i]);
            samples[i * 2 + 1] = Mix(right, sq1[i], sq2[i], wave[i], noise[i]);
        }
    }
}

void SilenceChannels() {
    for (TobikApuChannel* channel : {&gTobikApuSquare1, &gTobikApuSquare2, &gTobikApuWave, &gTobikApuNoise}) {
        *channel = TobikApuChannel{};
    }
}

void ClearOverrides() {
    for (auto& override : sApuWriterFlags.overrides) {
        override.store(kNoOverride, std::memory_order_relaxed);
    }
}

u32 StepFromFloat(f32 value) {
    // Game data decides the noise rate; keep the step a number the position can take.
    if (!(value > 0.0f)) {
        // NaN ends up here too, because the condition is the negation of "greater than".
        return 0;
    }
    // Converting a float too large for u32 is undefined, so big values stop at 2^30 before the
    // cast.
    return value >= 1073741824.0f ? 1u << 30 : static_cast<u32>(value);
}

} // namespace

void Reset() {
    // This covers the record only; the flags and the channels live outside it and are cleared by
    // the lines below.
    Lumo::StateRecords::Reset(gState);
    sApuWriterFlags.latestTime.store(0, std::memory_order_relaxed);
    sApuWriterFlags.dropped.store(0, std::memory_order_relaxed);
    ClearOverrides();
    SilenceChannels();
}

// The C entry points sit in the namespace so that its names stay out of the files compiled with this one.
extern "C" {

// Turns a frequency register value into the advance per output sample, with 16 fraction bits. A
// cycle has 32 steps, so at 48000 samples a second one step per sample is 1500 Hz. Value 1024
// gives 131072 / 1024 = 128 Hz and a step of 5592. The mask keeps the divisor between 1 and 2048.
u32 TobikApu_FreqToStep2x(u32 freq) {
    const f32 hz = 131072.0f / static_cast<f32>(2048 - (freq & 0x7FF));
    return static_cast<u32>(hz / 1500.0f * 65536.0f);
}

// The wave channel runs at half the square channels' rate for the same register value: 1024 gives
// 64 Hz and a step of 2796.
u32 TobikApu_FreqToStep(u32 freq) {
    const f32 hz = 65536.0f / static_cast<f32>(2048 - (freq & 0x7FF));
    return static_cast<u32>(hz / 1500.0f * 65536.0f);
}

void TobikApu_ConfigureNoiseTable(u8 nr43) {
    TobikApuChannel& noise = gTobikApuNoise;
    const u32 step = StepFromFloat(gState.tables.noiseRates[nr43 & 7] / 48000.0f * 24000.0f);
    // The high nibble picks a block of 16384 and bit 3 adds 16 such blocks. 0x5B gives 5 * 16384 +
    // 262144 = 344064, and its loop start is entry 11.
    gState.noiseOffset = (nr43 >> 4) * 16384u + ((nr43 >> 3) & 1) * 262144u;
    gState.loopStart = gState.tables.noiseLoopStarts[(nr43 >> 3) & 0x1F];
    const u32 distance = noise.step > step ? noise.step - step : step - noise.step;
    // The glide covers 1/128 of the distance at a time: 6400 gives 50. The minimum of 1 keeps
    // short distances, which would round to 0, moving.
    noise.glideStep = std::max<u32>(distance >> 7, 1);
    noise.targetStep = step;
    // A silent channel has nothing to glide from and takes the new rate directly.
    if (!noise.enabled) {
        noise.step = step;
    }
}

u32 TobikApu_GetWaveformSample(s32 duty, u32 position) {
    return kDutyWaves[duty & 3][(position >> 16) & 31];
}

// Applies one write to the registers and the channel they control. Only the low byte of the
// address counts, so 0xFF12 and 0x12 are the same register. Queued writes arrive here from
// TobikApu_RenderBuffer.
void TobikApu_WriteRegister(u16 reg, u8 value) {
    const u8 r = static_cast<u8>(reg);
    TobikApuRegs& regs = gState.regs;
    if (r < NR10 || r >= 0x40) {
        return;
    }
    // Without power the channel registers refuse writes; NR50 to NR52 and the wave memory still
    // accept them.
    if (!regs.power && r <= NR44) {
        return;
    }
    if (r >= kWaveRam) {
        // Each byte holds two 4-bit samples, the high one first: 0xA7 at 0x31 sets wave[2] to 10
        // and wave[3] to 7.
        gState.wave[(r - kWaveRam) * 2] = value >> 4;
        gState.wave[(r - kWaveRam) * 2 + 1] = value & 0x0F;
        return;
    }
    if (r == NR52) {
        if (!(value & 0x80)) {
            WriteNr52(value);
        } else {
            RegByte(NR52) = value;
        }
        return;
    }
    if (r > NR52) {
        return;
    }
    // Stored before the switch, because the cases read the new value through the bit-fields of
    // regs.
    RegByte(r) = value;
    TobikApuChannel& sq1 = gTobikApuSquare1;
    TobikApuChannel& sq2 = gTobikApuSquare2;
    TobikApuChannel& wave = gTobikApuWave;
    TobikApuChannel& noise = gTobikApuNoise;
    switch (r) {
    case NR10: {
        const bool wasActive = sq1.sweepActive;
        sq1.sweepPeriod = regs.sweepTime * kSweepSamples;
        sq1.sweepDir = regs.sweepDir;
        sq1.sweepShift = regs.sweepShift;
        sq1.sweepActive = regs.sweepTime != 0;
        // Changing the time of a running sweep does not restart its count; only switching the
        // sweep on does.
        if (sq1.sweepActive && !wasActive) {
            sq1.sweepCounter = 0;
        }
        break;
    }
    case NR11:
        // The register counts towards 64: 0 gives the longest length, 64 units, and 63 gives 1.
        sq1.length = 64 - (value & 0x3F);
        break;
    case NR12:
        CheckEnvelopeOff(sq1, value);
        break;
    case NR13:
        SetSquareFrequency(sq1, value, regs.freqHi1);
        break;
    case NR14:
        sq1.lengthEnable = regs.counter1;
        SetSquareFrequency(sq1, regs.freqLo1, value);
        if (value & 0x80) {
            TriggerSquare(sq1, RegByte(NR12), false);
            sq1.sweepCounter = 0;
        }
        // Done on every NR14 write, with or without a trigger, so the stored period alone decides
        // whether the sweep runs.
        sq1.sweepActive = sq1.sweepPeriod != 0;
        break;
    case NR21:
        sq2.length = 64 - (value & 0x3F);
        break;
    case NR22:
        CheckEnvelopeOff(sq2, value);
        break;
    case NR23:
        SetSquareFrequency(sq2, value, regs.freqHi2);
        break;
    case NR24:
        sq2.lengthEnable = regs.counter2;
        SetSquareFrequency(sq2, regs.freqLo2, value);
        if (value & 0x80) {
            TriggerSquare(sq2, RegByte(NR22), true);
        }
        break;
    case NR30:
        if (!(value & 0x80)) {
            wave.enabled = 0;
        }
        break;
    case NR31:
        wave.length = 256 - value;
        break;
    case NR32:
        // Bits 5-6 choose one of the four wave levels that start at entry 16: 0x40 selects entry
        // 18.
        wave.targetLevel = Level(kWaveLevels + ((value >> 5) & 3));
        break;
    case NR33:
        SetWaveFrequency();
        break;
    case NR34:
        wave.lengthEnable = regs.counter3;
        wave.fadeStep = wave.prevStep;
        SetWaveFrequency();
        if (value & 0x80) {
            wave.lengthTimer = wave.length * kLengthSamples;
            wave.startCounter = kWaveStartSamples;
            // A trigger starts the wave only while the on bit of NR30 is set.
            wave.enabled = regs.power && regs.waveOn;
        }
        break;
    case NR41:
        noise.length = 64 - (value & 0x3F);
        break;
    case NR42:
        CheckEnvelopeOff(noise, value);
        break;
    case NR43:
        TobikApu_ConfigureNoiseTable(value);
        break;
    case NR44:
        noise.lengthEnable = regs.counter4;
        if (value & 0x80) {
            TriggerNoise();
        }
        break;
    default:
        break;
    }
}

// Connects the emulator core to this unit: its sound writes go to the queue, and its reads of NR52
// get the status worked out here.
void TobikApu_AttachToCore(TobikCoreSeams* seams) {
    seams->queueSoundWrite = [](void*, u16 address, u8 value, u16 time) {
        TobikApu_QueueRegisterWrite(address, value, time);
    };
    seams->soundNr52 = [](void*) { return TobikMem_ReadIoRegister(0xFF26); };
}

// Called on the emulator thread. It only queues the write and notes what a status read must show
// meanwhile; the channels change when the output thread renders.
void TobikApu_QueueRegisterWrite(u16 address, u8 value, u16 time) {
    const u8 reg = static_cast<u8>(address);
    OSMesg message{};
    message.data32 = static_cast<u32>(reg) << 24 | static_cast<u32>(value) << 16 | time;
    // A write that does not fit is counted and leaves the time and overrides alone, because it
    // will not be applied.
    if (port_osSendMesg(&gState.queue, message, OS_MESG_NOBLOCK) != 0) {
        sApuWriterFlags.dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    sApuWriterFlags.latestTime.store(time, std::memory_order_relaxed);
    static constexpr u8 kTriggers[4] = {NR14, NR24, NR34, NR44};
    for (int channel = 0; channel < 4; channel++) {
        if (reg == kTriggers[channel] && (value & 0x80)) {
            // The game may read NR52 right after a trigger, before the write is rendered, and must
            // see the channel on.
            sApuWriterFlags.overrides[channel].store(kReadsOn, std::memory_order_relaxed);
        }
        // Clearing the power bit, or a channel's own bit, makes the channel read as off: 0x85 does
        // so for channels 1 and 3.
        if (reg == NR52 && (!(value & 0x80) || !(value & (1 << channel)))) {
            sApuWriterFlags.overrides[channel].store(kReadsOff, std::memory_order_relaxed);
        }
    }
}

u8 TobikMem_ReadIoRegister(u16 address) {
    if (static_cast<u8>(address) != NR52) {
        // Registers other than NR52 are read from the core's memory, or as 0xFF while there is
        // none.
        const u8* mem = Port_TobikCoreState().mem;
        return mem != nullptr ? mem[0xFF00 | (address & 0xFF)] : 0xFF;
    }
    const s32 enabled[4] = {gTobikApuSquare1.enabled, gTobikApuSquare2.enabled, gTobikApuWave.enabled,
                            gTobikApuNoise.enabled};
    u8 status = static_cast<u8>(gState.regs.power << 7);
    for (int channel = 0; channel < 4; channel++) {
        const u8 override = sApuWriterFlags.overrides[channel].load(std::memory_order_relaxed);
        if (override == kReadsOn || (override == kNoOverride && enabled[channel])) {
            status |= static_cast<u8>(1 << channel);
        }
    }
    return status;
}

// Renders one frame on the output thread, applying queued writes between spans of samples. out
// must hold two values per sample.
void TobikApu_RenderBuffer(s32 num_samples, s16* out) {
    const int count = DrainQueue();
    if (const u32 dropped = sApuWriterFlags.dropped.exchange(0, std::memory_order_relaxed); dropped != 0) {
        SPDLOG_WARN("Tobik sound: {} register writes did not fit the queue and were dropped", dropped);
    }
    // Writes stamped 0 are due at the frame's start, before any sample; the rest come due as the samples pass.
    int applied = 0;
    while (applied < count && TimeOf(gState.pending[applied]) == 0) {
        ApplyWrite(gState.pending[applied++]);
    }
    // Normally at most one write is applied per sample, so writes due together are spread over
    // successive samples. With more writes than samples that could not keep up, and all due writes
    // are applied at once.
    const bool manyWrites = count > num_samples;
    // Tells whether the next pending write falls within the given sample; applied must be below
    // count. Of 800 samples, sample 399 reaches to half of TOBIK_APU_FRAME_UNITS.
    const auto due = [&](s32 sample) {
        const f32 time =
            static_cast<f32>(sample + 1) * static_cast<f32>(TOBIK_APU_FRAME_UNITS) / static_cast<f32>(num_samples);
        return static_cast<f32>(TimeOf(gState.pending[applied])) <= time;
    };
    s32 i = 0;
    while (i < num_samples) {
        if (applied < count) {
            if (manyWrites) {
                while (applied < count && due(i)) {
                    ApplyWrite(gState.pending[applied++]);
                }
            } else if (due(i)) {
                ApplyWrite(gState.pending[applied++]);
            }
        }
        // The registers hold until the sample before which the next write comes due.
        s32 end = i + 1;
        // If the next write is already due, the span is one sample long, so the write is applied
        // at the following sample.
        if (applied < count) {
            while (end < num_samples && !due(end)) {
                end++;
            }
        } else {
            end = num_samples;
        }
        RenderSpan(i, end, out);
        i = end;
    }
    // Writes that did not come due in the loop still have to take effect, or the next frame would
    // start from old registers.
    while (applied < count) {
        ApplyWrite(gState.pending[applied++]);
    }
    // The drained writes are applied by now, so the channels' own enabled flags answer status
    // reads again.
    ClearOverrides();
}

void TobikApu_Reset(u8* noiseData) {
    // Only the pointer is kept, so the noise data must outlive its use by the unit.
    gState.noise = noiseData;
    TobikApu_ResetChannels();
}

void TobikApu_ResetChannels(void) {
    // Creating the queue anew discards writes that are still waiting.
    port_osCreateMesgQueue(&gState.queue, &gState.queueSlot, TOBIK_APU_QUEUE_SIZE);
    ClearOverrides();
    // Going downwards clears the wave memory first, then switches the power off through NR52,
    // which zeroes the channel registers. The later writes to them are refused, and addresses from
    // 0x40 up are ignored.
    for (int reg = 0x50; reg >= NR10; reg--) {
        TobikApu_WriteRegister(static_cast<u16>(reg), 0);
    }
    // Comes last because the zero writes leave traces in the channels, such as a length of 64 from
    // NR11.
    SilenceChannels();
}

void TobikApu_SetNoiseLoopBounds(s32 start, s32 end) {
    // Holds only until the next NR43 write, which takes the loop start from the table; the end
    // stays as set here.
    gState.loopStart = start;
    gState.loopEnd = end;
}

void TobikApu_SetTables(const TobikApuTables* tables) {
    // The struct is copied, so the caller's own may go away; null installs a default one.
    gState.tables = tables != nullptr ? *tables : TobikApuTables{};
}

void TobikApu_Unused1(void) {}

void TobikApu_Unused2(void) {}

} // extern "C"

} // namespace TobikApu
