/*
 * Keeps sound output running one frame behind: an update rotates through three buffers, submits
 * the one rendered by the update before and fills the next from the sound unit or the menu voices.
 * The record holds the two menu voices, their sounds and the last sample pair the interface
 * accepted, which the exit ramp starts from, so the ramp belongs after the last update. Menu mode
 * and the pending sound arrive from the emulator thread through atomics, which the renderer reads
 * once per buffer.
 */
#include "game/handheld/tobik_audio_frame.h"

#include "game/handheld/sequence/audio_engine_output.h"
#include "game/handheld/tobik_set_next_buffer.h"
#include "lumo/utils/StateRecords.h"
#include "port/handheld/tobik_apu.h"

#include "port/audio/audio_out.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr u32 kAiFull = 0x80000000u;
// Retraces the fade waits at most for the interface to take it.
constexpr int kRampWaits = 16;

struct Voice {
    s32 id = 0;
    u32 position = 0;

    bool operator==(const Voice&) const = default;
};

struct TobikAudioFrameState {
    // The last stereo sample the interface accepted: where the exit ramp starts.
    s16 lastLeft = 0;
    s16 lastRight = 0;
    Voice main;
    Voice second;
    const s8* sounds[TOBIK_MENU_SOUNDS] = {};
    u32 lengths[TOBIK_MENU_SOUNDS] = {};

    bool operator==(const TobikAudioFrameState&) const = default;
};

TobikAudioFrameState sAudioFrame;
// Set by the emulator thread, read by the output thread: atomics, so beside the record; its reset clears them too.
std::atomic<s32> sAudioFrameMenuMode{0};
std::atomic<s32> sAudioFramePendingSound{0};

// The two atomics live outside the record, so the freshness check has to test them separately.
[[maybe_unused]] const bool kAudioFrameRegistered =
    Lumo::StateRecords::Register("handheld output frame", &sAudioFrame, [] {
        return sAudioFrame == Lumo::StateRecords::Fresh<TobikAudioFrameState>() &&
               sAudioFrameMenuMode.load(std::memory_order_relaxed) == 0 &&
               sAudioFramePendingSound.load(std::memory_order_relaxed) == 0;
    });

// The voice's next sample; false once it has ended (or when it names no sound).
bool NextSample(Voice& voice, s32& sample) {
    // The id range is tested first because it guards the table lookups after it. A voice at its
    // end keeps returning 0 until it is replaced.
    if (voice.id <= 0 || voice.id >= TOBIK_MENU_SOUNDS || sAudioFrame.sounds[voice.id] == nullptr ||
        voice.position >= sAudioFrame.lengths[voice.id]) {
        sample = 0;
        return false;
    }
    sample = sAudioFrame.sounds[voice.id][voice.position++];
    return true;
}

void SubmitPrevious(AudioEngineOutput& out) {
    // The index has already moved on, so adding 2 modulo 3 steps back one buffer: index 0 gives
    // buffer 2.
    const int previous = (out.aiBufferIndex + 2) % 3;
    const s32 count = out.aiBufferSamples[previous];
    if (count <= 0) {
        return;
    }
    s16* buffer = out.aiBuffers[previous];
    // A count is in stereo frames of two 16-bit samples, hence 4 bytes each. If the interface
    // refuses the buffer, the last samples stay those of the buffer it accepted before.
    if (osTobikSetNextBuffer(buffer, static_cast<u32>(count) * 4) == 0) {
        sAudioFrame.lastLeft = buffer[(count - 1) * 2];
        sAudioFrame.lastRight = buffer[(count - 1) * 2 + 1];
    }
}

} // namespace

namespace TobikAudioFrame {

void Reset() {
    sAudioFrame = {};
    sAudioFrameMenuMode.store(0);
    sAudioFramePendingSound.store(0);
}

} // namespace TobikAudioFrame

extern "C" {

s32 TobikAudio_UpdateFrame(void) {
    AudioEngineOutput& out = gAudioEngineOutput;
    out.frameCounter++;
    OSMesg message{};
    message.data32 = static_cast<u32>(out.frameCounter);
    port_osSendMesg(&out.frameQueue, message, OS_MESG_NOBLOCK);
    out.taskToggle ^= 1;
    out.aiBufferIndex = (out.aiBufferIndex + 1) % 3;
    // Read before the submission below, so the amount does not include the buffer about to be
    // handed over.
    const s32 queued = static_cast<s32>(port_osAiGetLength());
    if (out.haltCounter <= 15) {
        SubmitPrevious(out);
    }
    // A nonzero halt counter rises by one per update. At 16 nothing is submitted but one more
    // buffer is rendered; from 17 on both stop.
    if (out.haltCounter > 16) {
        return 0;
    }
    if (out.haltCounter != 0) {
        out.haltCounter++;
    }
    // The queue length is in bytes, so a quarter of it is frames. With a target of 736 and 800
    // bytes queued, 536 rounds down to 528 and the result is 672.
    const s32 wanted = ((out.frameSampleTarget - queued / 4) & ~15) + 144;
    // The engine's sizes, and never past the buffer.
    const s32 count =
        std::clamp(std::clamp(wanted, s32{out.aiBufferMinLen}, s32{out.aiBufferMaxLen}), 0, AUDIO_AI_BUFFER_FRAMES);
    out.aiBufferSamples[out.aiBufferIndex] = static_cast<s16>(count);
    s16* buffer = out.aiBuffers[out.aiBufferIndex];
    if (sAudioFrameMenuMode.load(std::memory_order_relaxed)) {
        TobikAudio_RenderMenuSounds(count, buffer);
    } else {
        TobikApu_RenderBuffer(count, buffer);
    }
    // Must follow the render, as it mixes in one of the buffer's first 256 sample values.
    out.randomValue = (out.randomValue + static_cast<u32>(out.frameCounter)) * port_osGetCount() +
                      static_cast<u32>(static_cast<s32>(buffer[out.frameCounter & 0xFF]));
    return 0;
}

void TobikAudio_SetMenuSoundMode(s32 on) {
    sAudioFrameMenuMode.store(on, std::memory_order_relaxed);
}

void TobikAudio_PlayMenuSound(s32 id) {
    sAudioFramePendingSound.store(id, std::memory_order_relaxed);
}

void TobikAudio_RenderMenuSounds(s32 n, s16* out) {
    // Taking and clearing the request in one step loses none that arrives meanwhile. Of two
    // requests made before a render, the later one plays.
    const s32 request = sAudioFramePendingSound.exchange(0, std::memory_order_relaxed);
    if (request != 0) {
        // The sound that was playing continues from its position as the second voice, cutting off
        // whatever that voice still played.
        sAudioFrame.second = sAudioFrame.main;
        sAudioFrame.main = Voice{request, 0};
    }
    for (s32 i = 0; i < n; i++) {
        s32 main;
        s32 second;
        if (!NextSample(sAudioFrame.main, main)) {
            sAudioFrame.main.id = 0;
        }
        NextSample(sAudioFrame.second, second);
        // The second voice is added on the left and subtracted on the right. Sums of two signed
        // 8-bit samples span -256 to 254, so times 64 they stay within 16 bits.
        out[i * 2] = static_cast<s16>((main + second) * 64);
        out[i * 2 + 1] = static_cast<s16>((main - second) * 64);
    }
}

void TobikAudio_RampToSilence(void) {
    TobikApu_ResetChannels();
    s16 ramp[TOBIK_RAMP_SAMPLES * 2];
    const f32 stepLeft = static_cast<f32>(sAudioFrame.lastLeft) / TOBIK_RAMP_SAMPLES;
    const f32 stepRight = static_cast<f32>(sAudioFrame.lastRight) / TOBIK_RAMP_SAMPLES;
    for (int i = 0; i < TOBIK_RAMP_SAMPLES; i++) {
        // Counting from i + 1 makes the last pair 0. From 6400 the step is 10, so the ramp runs
        // 6390, 6380 and so on down to 0.
        ramp[i * 2] = static_cast<s16>(static_cast<f32>(sAudioFrame.lastLeft) - stepLeft * static_cast<f32>(i + 1));
        ramp[i * 2 + 1] =
            static_cast<s16>(static_cast<f32>(sAudioFrame.lastRight) - stepRight * static_cast<f32>(i + 1));
    }
    // The wait is bounded so that an interface that stays full cannot hang the exit; the ramp is
    // then offered regardless.
    for (int wait = 0; wait < kRampWaits && (osAiGetStatus() & kAiFull) != 0; wait++) {
        Port_SpinWait();
    }
    osTobikSetNextBuffer(ramp, sizeof(ramp));
}

void TobikAudio_SetMenuSounds(const s8* const* samples, const u32* lengths) {
    for (int id = 0; id < TOBIK_MENU_SOUNDS; id++) {
        // Only the pointers are stored, so the sample data must stay valid while it can play. A
        // null table removes the sounds, and null lengths make each voice end at once.
        sAudioFrame.sounds[id] = samples != nullptr ? samples[id] : nullptr;
        sAudioFrame.lengths[id] = samples != nullptr && lengths != nullptr ? lengths[id] : 0;
    }
}

void TobikAudio_FrameStub(void) {}

void TobikAudio_Unused1(void) {}

void TobikAudio_Unused2(void) {}

} // extern "C"
