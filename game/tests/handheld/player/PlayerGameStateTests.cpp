// The handheld player as the game runs it, on the made-up cartridge and game data of the shared fixture.

#include "fakes/TobikPlayerArt.h"
#include "fakes/TobikPlayerGameState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

using namespace TobikPlayerGame;

// The cartridge plays inside the default frame; holding A saves a byte that reaches the .sav file (the old one
// kept in its backups); C-up, Quit, Yes ends the player with code 0 and the button choices go back to the
// options; the handheld's sound reaches the sound output.
TEST_F(PlayerGameState, PlaysTheCartridgeSavesAndQuitsThroughThePauseMenu) {
    PutCartridge(PlayedPatternProgram());
    bool sawPattern = false;
    bool sawFrame = false;
    size_t runningAt = 0;
    size_t frame = 0;
    RunPlayerState([&](const PlayedPicture& picture) -> u16 {
        frame++;
        if (runningAt == 0) {
            if (PlayedShowsPattern(picture)) {
                sawPattern = true;
                sawFrame = PlayedPixel(picture, kTobikFrameLeft + 4, kTobikFrameTop + 4) == kPlayedFrameColour;
                runningAt = frame;
            }
            return 0;
        }
        const size_t t = frame - runningAt;
        if (t >= 2 && t < 8) {
            return kPlayedA;
        }
        return PlayedQuitPresses(t, 60);
    });
    EXPECT_TRUE(sawPattern) << "the handheld's screen at (62, 48) after " << mPictures << " pictures";
    EXPECT_TRUE(sawFrame) << "the default frame picture around it";
    EXPECT_EQ(sPlayedExitCode, TOBIK_EXIT_QUIT);
    EXPECT_EQ(mNextState, GAME_STATE_MAIN_MENU) << "back to the state before";
    EXPECT_EQ(sPlayedButtonsBack, 0x0203);
    const Bytes saved = ReadBytes(mFolder.File("cart.sav"));
    ASSERT_EQ(saved.size(), mSave.size());
    EXPECT_EQ(saved[kPlayedSavedAt], kPlayedSavedByte);
    bool backedUp = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder.Path())) {
        if (entry.is_regular_file() && entry.path().string().find(".backups") != std::string::npos &&
            ReadBytes(entry.path().string()) == mSave) {
            backedUp = true;
        }
    }
    EXPECT_TRUE(backedUp) << "the old save is kept in the backups";
    Port::TobikAudioOut::Shutdown();
    EXPECT_GT(std::filesystem::file_size(mFolder.File("sound.raw")), 0u);
}

// Presses C-up once the cartridge runs, then Down, A and A: the pause menu's Quit and its "Yes".
u16 PlayedQuitScript(const PlayedPicture& picture, size_t& runningAt, size_t& frame) {
    frame++;
    if (runningAt == 0) {
        runningAt = PlayedShowsPattern(picture) ? frame : 0;
        return 0;
    }
    return PlayedQuitPresses(frame - runningAt, 60);
}

// Samples of the sound dump other than silence.
size_t PlayedSoundSamples(const std::string& path) {
    const Bytes raw = ReadBytes(path);
    size_t loud = 0;
    for (size_t at = 0; at + 1 < raw.size(); at += 2) {
        loud += raw[at] != 0 || raw[at + 1] != 0 ? 1 : 0;
    }
    return loud;
}

class PlayerNoise : public PlayerGameState, public ::testing::WithParamInterface<bool> {};

// A cartridge that starts the noise channel and keeps it going: with the game data's waveforms the sound output
// carries it; without them (the rest of the sound data there) the channel is silent and the player runs all the
// same.
TEST_P(PlayerNoise, TheNoiseChannelPlaysTheWaveformsOfTheGameData) {
    const bool waveforms = GetParam();
    PutCartridge(PlayedPatternProgram(true),
                 [&](Fakes::LiftedBytes& lifted) { Fakes::TobikPlayerArt::AddSound(lifted, waveforms); });
    size_t runningAt = 0;
    size_t frame = 0;
    RunPlayerState([&](const PlayedPicture& picture) { return PlayedQuitScript(picture, runningAt, frame); });
    ASSERT_NE(runningAt, 0u) << "the cartridge ran";
    EXPECT_EQ(sPlayedExitCode, TOBIK_EXIT_QUIT);
    Port::TobikAudioOut::Shutdown();
    const size_t loud = PlayedSoundSamples(mFolder.File("sound.raw"));
    if (waveforms) {
        // The output's buffers are sized by the sequence engine's settings, game data these tests leave out, so
        // they are short: what counts is that the channel is heard.
        EXPECT_GT(loud, 1000u);
    } else {
        EXPECT_EQ(loud, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Waveforms, PlayerNoise, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Lifted") : std::string("Missing");
                         });

} // namespace
