/*
 * Checks the sound output thread's per-frame work: sizing and rotating the output buffers, mixing
 * the menu sounds, ramping to silence on exit and programming the interface registers. Each update
 * submits the buffer rendered in the frame before and then renders the next one, so a sound
 * reaches the output one update after it is rendered. Engine, clock and output streams are
 * process-wide, so the fixture resets them around every test. Byte counts use four bytes a frame,
 * two 16-bit channels.
 */
#include "game/handheld/sequence/audio_engine_output.h"
#include "game/handheld/tobik_audio_frame.h"
#include "game/handheld/tobik_set_next_buffer.h"
#include "port/handheld/tobik_apu.h"
#include "port/handheld/tobik_apu_internal.h"

#include "port/audio/audio_out.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/os/os_clock.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The output thread's frame over a sound unit at rest, with host sound off: the game's interface and the handheld
// stream count bytes without playing them (the handheld's as a virtual queue that the retrace count drains).
class TobikSoundOutput : public ::testing::Test {
protected:
    // The order matters. The environment is set before anything starts, ResetAll clears the engine
    // before it is configured, and AudioLoad_Init comes last because it derives the buffer sizes
    // from the output spec.
    void SetUp() override {
        Env("PORT_SPEED", "max");
        Env("PORT_SOUND", "0");
        Env("PORT_TOBIK_SOUND", std::nullopt);
        Env("PORT_REALTIME", std::nullopt);
        ResetAll();
        TobikApu_Reset(nullptr);
        AudioLoad_SetOutputSpec(32000, 1);
        AudioLoad_Init();
    }
    void TearDown() override { ResetAll(); }

    // Runs before and after each test. In TearDown the fixture's members still exist, so the sound
    // samples and environment overrides outlast the shutdown.
    void ResetAll() {
        Port::TobikAudioOut::Shutdown();
        Port::AudioOut::Shutdown();
        Port::Os::gTick.store(0);
        Port::Os::Clock::Reset();
        AudioEngine::Reset();
        TobikAudioFrame::Reset();
        TobikSetNextBuffer::Reset();
        TobikApu::Reset();
    }
    // Each override is kept until the fixture is destroyed, so a test can add its own on top of
    // those from SetUp.
    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }
    // Menu sound `id` holds the given samples.
    void SetSound(int id, std::vector<s8> samples) {
        // The whole table is handed over again, so sounds set earlier stay available. An unset or
        // empty sound becomes a null pointer with length 0. The pointers refer to mSounds, which
        // must stay unchanged while a sound plays, and `id` is not range-checked here.
        mSounds[id] = std::move(samples);
        const s8* pointers[TOBIK_MENU_SOUNDS] = {};
        u32 lengths[TOBIK_MENU_SOUNDS] = {};
        for (int i = 0; i < TOBIK_MENU_SOUNDS; i++) {
            pointers[i] = mSounds[i].empty() ? nullptr : mSounds[i].data();
            lengths[i] = static_cast<u32>(mSounds[i].size());
        }
        TobikAudio_SetMenuSounds(pointers, lengths);
    }

    AudioEngineOutput& Out() { return gAudioEngineOutput; }

    std::vector<s8> mSounds[TOBIK_MENU_SOUNDS];
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

TEST_F(TobikSoundOutput, TheEngineSizesItsBuffersFromTheOutputRate) {
    // 32000 / 60 = 533, + 15 and down to 16: 544 frames, with 16 either way.
    EXPECT_EQ(Out().outputRate, 32006);
    EXPECT_EQ(Out().frameSampleTarget, 544);
    EXPECT_EQ(Out().aiBufferMaxLen, 560);
    EXPECT_EQ(Out().aiBufferMinLen, 528);
    EXPECT_EQ(Out().aiBufferSamples[0], 560);
    // 48000 / 60 = 800, + 15 and down to 16 is still 800, and the second argument doubles it to
    // 1600. The spec takes effect only with the AudioLoad_Init that follows.
    AudioLoad_SetOutputSpec(48000, 2);
    AudioLoad_Init();
    EXPECT_EQ(Out().frameSampleTarget, 1600);
    EXPECT_EQ(Out().aiBufferMaxLen, AUDIO_AI_BUFFER_FRAMES) << "(816 x 2 - 16) frames do not fit a buffer";
}

// The first update finds nothing queued in the game's interface, so it asks for the full 544 + 144
// = 688 frames and is cut to 560.
TEST_F(TobikSoundOutput, AFrameSubmitsThePreviousBufferAndSizesTheNextByWhatIsQueued) {
    ASSERT_EQ(TobikAudio_UpdateFrame(), 0);
    EXPECT_EQ(Out().frameCounter, 1);
    EXPECT_EQ(Out().taskToggle, 1);
    EXPECT_EQ(Out().aiBufferIndex, 1);
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 560u * 4) << "the silent buffer 0 the start left";
    EXPECT_EQ(Out().aiBufferSamples[1], 560) << "(544 + 144) held to the largest size";
    OSMesg message{};
    ASSERT_EQ(port_osRecvMesg(&Out().frameQueue, &message, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(message.data32, 1u);

    // With 2000 bytes still queued in the game's interface: (544 - 500) down to 32, + 144 = 176, raised to 528.
    std::vector<s16> pending(1000);
    // 1000 samples are 500 stereo frames. They go to the game's interface only, so they shrink the
    // next buffer but do not appear in the handheld's byte count below.
    ASSERT_EQ(port_osAiSetNextBuffer(pending.data(), 2000), 0);
    TobikAudio_UpdateFrame();
    EXPECT_EQ(Out().aiBufferSamples[2], 528);
    EXPECT_EQ(Out().taskToggle, 0);
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 2u * 560 * 4);
}

// With the game's interface empty, every buffer is sized to the 560 maximum, and the retrace count
// never moves, so the handheld queue does not drain. The total therefore counts submissions
// directly: 15 x 2240 = 33600 bytes. The halt counter stops at 17 although 20 updates run.
TEST_F(TobikSoundOutput, AConsoleResetLetsSixteenMoreFramesRenderAndFifteenSubmit) {
    AudioThread_PreNMIInternal();
    for (int i = 0; i < 20; i++) {
        TobikAudio_UpdateFrame();
    }
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 15u * 560 * 4);
    EXPECT_EQ(Out().haltCounter, 17);
    EXPECT_EQ(Out().frameCounter, 20) << "the frame counter keeps counting";
}

// Each value is (previous value + frame counter) x console count, which makes 1000 and then 1002 x
// 2000 = 2004000. The result depends on how often the count is read, so one more read within a
// frame would change it.
TEST_F(TobikSoundOutput, TheRandomValueFollowsTheFrameCounterAndTheConsoleCount) {
    // In lockstep the console count moves 1000 a read; the silent buffers add 0.
    TobikAudio_UpdateFrame();
    EXPECT_EQ(Out().randomValue, (0u + 1) * 1000);
    TobikAudio_UpdateFrame();
    EXPECT_EQ(Out().randomValue, (1000u + 2) * 2000);
}

// A sample is scaled by 64, so 3 becomes 192 in both channels. The sound has 1000 samples and the
// first buffer takes 560, so it is still unfinished when the mode is switched off. The zero in the
// next buffer thus comes from the switch and not from the sound running out.
TEST_F(TobikSoundOutput, MenuModeRendersTheMenuSounds) {
    SetSound(6, std::vector<s8>(1000, 3));
    TobikAudio_SetMenuSoundMode(1);
    TobikAudio_PlayMenuSound(6);
    TobikAudio_UpdateFrame();
    const s16* buffer = Out().aiBuffers[1];
    EXPECT_EQ(buffer[0], 192);
    EXPECT_EQ(buffer[1], 192);
    TobikAudio_SetMenuSoundMode(0);
    TobikAudio_UpdateFrame();
    EXPECT_EQ(Out().aiBuffers[2][0], 0) << "back to the sound unit, which is silent";
}

// Rendering two frames leaves sound 1 at its last sample, 30. Starting sound 2 moves it to the
// second voice without rewinding it, so the first frame mixes to 31 x 64 = 1984 on the left and
// -29 x 64 = -1856 on the right. The last render must write zeros over the old contents.
TEST_F(TobikSoundOutput, TwoMenuSoundsInConsecutiveFramesPlayTogether) {
    SetSound(1, {10, 20, 30});
    SetSound(2, {1, 2, 3});
    std::vector<s16> out(2 * 3);
    TobikAudio_PlayMenuSound(1);
    TobikAudio_RenderMenuSounds(2, out.data());
    EXPECT_EQ(out[0], 640);
    EXPECT_EQ(out[2], 1280);
    TobikAudio_PlayMenuSound(2);
    TobikAudio_RenderMenuSounds(3, out.data());
    // Sound 2 from its start, sound 1 going on as the second voice, inverted on the right.
    EXPECT_EQ(out, (std::vector<s16>{(1 + 30) * 64, (1 - 30) * 64, 2 * 64, 2 * 64, 3 * 64, 3 * 64}));
    TobikAudio_RenderMenuSounds(3, out.data());
    EXPECT_EQ(out, std::vector<s16>(6, 0)) << "both ended";
}

TEST_F(TobikSoundOutput, MenuSoundIdsOutsideTheTableAreSilent) {
    // Sound 8 is filled so that an id wrongly clamped to it would be heard as 5 x 64 = 320.
    SetSound(8, {5});
    std::vector<s16> out(2);
    for (const s32 id : {9, 100, -3}) {
        TobikAudio_PlayMenuSound(id);
        TobikAudio_RenderMenuSounds(1, out.data());
        EXPECT_EQ(out, (std::vector<s16>{0, 0})) << "id " << id;
    }
}

TEST_F(TobikSoundOutput, TheExitRampFallsFromTheLastSubmittedSamplesToZero) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("tobik.raw");
    // Set before the first update, so that the file receives every submitted buffer from the
    // silent one on.
    Env("PORT_TOBIK_WAV", path);
    SetSound(1, std::vector<s8>(2000, 10));
    TobikAudio_SetMenuSoundMode(1);
    TobikAudio_PlayMenuSound(1);
    TobikAudio_UpdateFrame();
    TobikAudio_UpdateFrame(); // submits the menu sound's buffer: its last samples are 640, 640
    // Switched on by hand, so that the check below can see the ramp call switch it off.
    gTobikApuSquare2.enabled = 1;
    TobikAudio_RampToSilence();
    EXPECT_FALSE(gTobikApuSquare2.enabled) << "the sound unit is silenced";

    const std::string bytes = Fakes::TemporaryFolder::Read(path);
    // Two buffers of 560 frames come first, then the ramp of 640 frames x 4 bytes = 2560 bytes.
    ASSERT_EQ(bytes.size(), 2u * 560 * 4 + 2560);
    std::vector<s16> ramp(640 * 2);
    std::memcpy(ramp.data(), bytes.data() + bytes.size() - 2560, 2560);
    // Frame i of the ramp is 640 x (639 - i) / 640: 639 at the first frame, 320 at frame 319 and 0
    // at frame 639. It starts one step below the last submitted sample, which avoids a jump.
    EXPECT_EQ(ramp[0], 639);
    EXPECT_EQ(ramp[1], 639);
    EXPECT_EQ(ramp[2 * 319], 320);
    EXPECT_EQ(ramp[2 * 639], 0);
    EXPECT_EQ(ramp[2 * 639 + 1], 0);
}

// When a buffer ends exactly on an 8 KiB boundary, the address written for the following one is
// lowered by 0x2000. The correction is used once: the same buffer submitted again gets its plain
// address, because the buffer before it ended off the boundary.
TEST_F(TobikSoundOutput, TheInterfaceRegistersMakeUpForABufferEndingOnAn8KiBBoundary) {
    std::vector<u8> memory(4 * 8192);
    // Rounds up to the next multiple of 8192. This skips at most 8191 bytes, so with four blocks
    // allocated both buffers stay inside the vector.
    const uintptr_t base = (reinterpret_cast<uintptr_t>(memory.data()) + 8191) & ~uintptr_t{8191};
    u8* endsOnBoundary = reinterpret_cast<u8*>(base + 8192 - 256);
    u8* next = reinterpret_cast<u8*>(base + 8192 + 64);
    const auto reg = [](unsigned long address) {
        u32 value;
        std::memcpy(&value, port_hw_reg(address), sizeof(value));
        return value;
    };
    ASSERT_EQ(osTobikSetNextBuffer(endsOnBoundary, 256), 0);
    // The register is 32 bits wide, so only the low half of a 64-bit host address can be compared.
    EXPECT_EQ(reg(0x04500000), static_cast<u32>(base + 8192 - 256));
    EXPECT_EQ(reg(0x04500004), 256u);
    ASSERT_EQ(osTobikSetNextBuffer(next, 128), 0);
    EXPECT_EQ(reg(0x04500000), static_cast<u32>(base + 8192 + 64 - 0x2000));
    ASSERT_EQ(osTobikSetNextBuffer(next, 128), 0);
    EXPECT_EQ(reg(0x04500000), static_cast<u32>(base + 8192 + 64));
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 512u) << "every buffer reaches the handheld output";
}

} // namespace
