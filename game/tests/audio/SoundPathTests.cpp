/*
 * Plays music out of a synthetic ROM through the audio thread and judges it by how loud the dumped
 * output is. The dump path goes into the environment before the audio thread starts, and the
 * output is shut down before the dump is read back. The dump then becomes one left and right level
 * per frame, which the test checks before, during and after the music.
 */
#include "fakes/SoundRom.h"

#include "AudioThreadFixture.h"
#include "game/audio/audio_effects.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct FrameLevel {
    double left;
    double right;
};

// The whole path: the audio thread loads the sound data from a synthetic ROM and builds a frame every retrace, the
// main thread's task pump runs the interpreter, and the output writes what it is handed to a dump file.
class SoundPath : public AudioThreadTest {
protected:
    void SetUp() override {
        AudioThreadTest::SetUp();
        // A quarter cosine, falling from 32767 at entry 0 to 0 at entry 127, where the angle
        // reaches a quarter turn.
        for (int i = 0; i < 128; i++) {
            gSynthesizer.D_80075D00[i] = static_cast<s16>(32767.0 * std::cos(i * 3.14159265 / 254.0));
        }
        Fakes::SoundRomBuilder(mRom).Build(Fakes::SoundSet{});
        LoadRom();
    }

    // The RMS of each frame the output was handed, in order.
    static std::vector<FrameLevel> Levels(const std::string& dump) {
        const std::string samples = Fakes::TemporaryFolder::Read(dump);
        std::istringstream lines(Fakes::TemporaryFolder::Read(dump + ".frames"));
        std::vector<FrameLevel> out;
        size_t at = 0;
        // A line gives a retrace number and a count of stereo pairs. The samples lie end to end in
        // the dump itself, so the byte position runs on from one frame to the next.
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            unsigned long long retrace = 0;
            size_t count = 0;
            fields >> retrace >> count;
            double left = 0.0;
            double right = 0.0;
            for (size_t i = 0; i < count && at + 4 <= samples.size(); i++, at += 4) {
                s16 pair[2];
                std::memcpy(pair, samples.data() + at, 4);
                left += static_cast<double>(pair[0]) * pair[0];
                right += static_cast<double>(pair[1]) * pair[1];
            }
            // An empty frame divides by 1 and so yields level 0 instead of a NaN.
            out.push_back(
                {std::sqrt(left / std::max<size_t>(count, 1)), std::sqrt(right / std::max<size_t>(count, 1))});
        }
        return out;
    }
};

TEST_F(SoundPath, MusicReachesTheOutputOnBothChannelsAndItsFadeEndsInSilence) {
    const std::string dump = mFolder.File("audio.raw");
    Env("PORT_AUDIO_DUMP", dump);
    s32 handle = 0;
    WithAudioThread([&](const WaitRetraces& wait) {
        wait(10);
        Audio_PlayMusicIfChanged(0);
        handle = gSoundData.D_800FD608;
        wait(40);
        Audio_StopMusic(8);
        wait(30);
    });
    Port::AudioOut::Shutdown();

    ASSERT_NE(handle, 0);
    const std::vector<FrameLevel> levels = Levels(dump);
    // The three waits add up to 80 retraces, which leaves room for ten missing frames.
    ASSERT_GE(levels.size(), 70u);
    EXPECT_EQ(levels[2].left, 0.0) << "silent before the music starts";
    int sounding = 0;
    for (const FrameLevel& level : levels) {
        // A frame counts only if both sides are loud, so music on one channel alone would fail.
        sounding += level.left > 500.0 && level.right > 500.0;
    }
    EXPECT_GE(sounding, 30) << "the music plays on both channels";
    for (size_t i = levels.size() - 10; i < levels.size(); i++) {
        EXPECT_EQ(levels[i].left, 0.0) << "frame " << i << " after the fade";
        EXPECT_EQ(levels[i].right, 0.0) << "frame " << i << " after the fade";
    }
}

} // namespace
