#include "../CryBankBuilder.h"

#include <gtest/gtest.h>

namespace {

using namespace CryTesting;

class CrySequencer : public ::testing::Test {
protected:
    void TearDown() override {
        TobikMusic_ResetModule();
        TobikAudioRender_ResetModule();
    }

    // Frames until channel 4 is idle (at most `limit`).
    static int FramesUntilIdle(int limit = 200) {
        for (int frame = 1; frame <= limit; frame++) {
            TobikMusic_UpdateChannels();
            if (gTobikMusic.D_800B3FD8[4] == 0) {
                return frame;
            }
        }
        return limit + 1;
    }

    CryBankBuilder mBuilder;
};

// Sequence 0 is no cry; the tests' cries use the sequences after it.
const std::vector<Track> kNotACry = {{4, {0xFF}}};

// Note speed 1 with envelope 0xF0, then the effect notes and commands given, then the end.
std::vector<u8> Pulse(const std::vector<u8>& body) {
    std::vector<u8> bytes = {0xD1, 0xF0};
    for (const u8 b : body) {
        bytes.push_back(b);
    }
    bytes.push_back(0xFF);
    return bytes;
}

TEST_F(CrySequencer, BankIsConvertedOnlyOnce) {
    TobikMusicBank* bank = mBuilder.AddCry(2, 0, 128)
                               .AddCry(1, 0, 128)
                               .AddSequence(kNotACry)
                               .AddSequence({{4, Pulse({0x20, 0xF0, 0x00, 0x07})}})
                               .AddSequence({{4, Pulse({0x20, 0xF0, 0x00, 0x06})}})
                               .Build();
    SetUpCryData(bank);
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(TobikMusic_StartTableSequence(1), 1) << "round " << round;
        EXPECT_EQ(bank->num_entries, 2);
        EXPECT_EQ(bank->entries[0].seqId, 2);
        EXPECT_EQ(gTobikMusic.D_800B4144, 2) << "cry 1 plays sequence 2";
        EXPECT_EQ(FramesUntilIdle(), 2) << "a note of one frame, then the end";
        EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF14), 0x86) << "sequence 2's note";
    }
    EXPECT_EQ(bank->flags, 1);
}

TEST_F(CrySequencer, CryStartIsRefusedWhileAnEffectChannelPlaysOrBeyondTheBank) {
    TobikMusicBank* bank =
        mBuilder.AddCry(1, 0, 128).AddSequence(kNotACry).AddSequence({{4, Pulse({0x2F, 0xF0, 0x00, 0x07})}}).Build();
    SetUpCryData(bank);
    EXPECT_EQ(TobikMusic_StartTableSequence(2), 0);
    EXPECT_EQ(TobikMusic_StartTableSequence(0), 0);
    ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
    EXPECT_EQ(TobikMusic_CountActiveHighChannels(), 4) << "a cry binds every effect channel";
    EXPECT_EQ(TobikMusic_StartTableSequence(1), 0);
}

struct TempoCase {
    u8 tempo;
    int frames;
};

TEST_F(CrySequencer, TempoOffsetSetsTheNoteLength) {
    // Note length 4 x speed 1: 4 frames at tempo 256, 2 at 128 (offset 0).
    const TempoCase cases[] = {{0, 3}, {128, 5}, {64, 4}};
    for (const TempoCase& c : cases) {
        CryBankBuilder builder;
        TobikMusicBank* bank = builder.AddCry(1, 0, c.tempo)
                                   .AddSequence(kNotACry)
                                   .AddSequence({{4, Pulse({0x23, 0xF0, 0x00, 0x07})}})
                                   .Build();
        SetUpCryData(bank);
        ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
        EXPECT_EQ(FramesUntilIdle(), c.frames) << "tempo offset " << int(c.tempo);
    }
}

TEST_F(CrySequencer, ANotesFractionOfAFrameCarriesIntoTheNextNote) {
    // Tempo offset 64 is tempo 192: a note of length 2 lasts 384 / 256 frames, one frame and half of one carried,
    // so the second such note lasts two frames; then the end is read.
    TobikMusicBank* bank = mBuilder.AddCry(1, 0, 64)
                               .AddSequence(kNotACry)
                               .AddSequence({{4, Pulse({0x21, 0xF0, 0x00, 0x07, 0x21, 0xF0, 0x00, 0x07})}})
                               .Build();
    SetUpCryData(bank);
    ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
    EXPECT_EQ(FramesUntilIdle(), 1 + 2 + 1);
}

struct LoopCase {
    u8 count;
    int frames;
};

TEST_F(CrySequencer, LoopPlaysItsBodyTheGivenNumberOfTimes) {
    // Body: one note of 2 frames. n passes take 2n frames, and the end is read in the frame after.
    const LoopCase cases[] = {{1, 3}, {3, 7}, {0, 201}};
    for (const LoopCase& c : cases) {
        CryBankBuilder builder;
        // Offsets of jumps count from the track's start: the note sits at 2.
        TobikMusicBank* bank = builder.AddCry(1, 0, 128)
                                   .AddSequence(kNotACry)
                                   .AddSequence({{4, Pulse({0x21, 0xF0, 0x00, 0x07, 0xFE, c.count, 2, 0})}})
                                   .Build();
        SetUpCryData(bank);
        ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
        EXPECT_EQ(FramesUntilIdle(), c.frames) << "loop count " << int(c.count);
    }
}

TEST_F(CrySequencer, VibratoAlternatesAroundTheNoteAfterItsDelay) {
    // Delay 2; depth 2 (one up, one down); rate 1 (a step every 2 frames); then a long note at 0x580.
    TobikMusicBank* bank = mBuilder.AddCry(1, 0, 128)
                               .AddSequence(kNotACry)
                               .AddSequence({{4, Pulse({0xEA, 2, 0x21, 0x2F, 0xF0, 0x80, 0x05})}})
                               .Build();
    SetUpCryData(bank);
    ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
    std::vector<int> lows;
    for (int frame = 1; frame <= 10; frame++) {
        TobikMusic_UpdateChannels();
        lows.push_back(TobikAudio_GetRegisterValue(0xFF13));
    }
    EXPECT_EQ(lows, (std::vector<int>{0x80, 0x80, 0x80, 0x80, 0x81, 0x81, 0x7F, 0x7F, 0x81, 0x81}));
}

TEST_F(CrySequencer, CryIsTransposedByItsPitchOffset) {
    TobikMusicBank* bank =
        mBuilder.AddCry(1, 0x10, 128).AddSequence(kNotACry).AddSequence({{4, Pulse({0x20, 0xF0, 0xF8, 0x02})}}).Build();
    SetUpCryData(bank);
    ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
    TobikMusic_UpdateChannels();
    // 0x82F8 + 0x10 = 0x8308.
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF13), 0x08);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF14), 0x83);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF12), 0xF0) << "the note's envelope";
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF25) & 0x11, 0x11) << "routed to both sides";
}

TEST_F(CrySequencer, CryStartResetsTheSoundUnitAndRaisesTheMasterVolume) {
    TobikMusicBank* bank =
        mBuilder.AddCry(1, 0, 128).AddSequence(kNotACry).AddSequence({{4, Pulse({0x20, 0xF0, 0x00, 0x07})}}).Build();
    SetUpCryData(bank);
    ASSERT_EQ(TobikMusic_StartTableSequence(1), 1);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF26), 0x80);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF24), 0x77);
    EXPECT_EQ(gTobikMusic.D_800B40D8[6], gTobikMusic.D_80075FD0) << "the wave channel is parked";
    TobikAudio_RenderSamples(534);
    TobikMusic_UpdateChannels();
    TobikAudio_RenderSamples(534);
    bool sounding = false;
    for (int i = 0; i < TOBIK_CRY_RING; i++) {
        sounding |= D_800B41EC[i] != 0;
    }
    EXPECT_TRUE(sounding) << "the note reaches the cry ring";
}

} // namespace
