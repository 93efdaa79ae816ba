// The player's screens, text palettes and sound data found at their console addresses in made-up lifted data.

#include "game/handheld/player/tobik_emu_art.h"

#include "fakes/LiftedBytes.h"
#include "fakes/LogCapture.h"
#include "fakes/TobikPlayerArt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace Art = Fakes::TobikPlayerArt;
using Bytes = std::vector<uint8_t>;

// The text palettes are kept outside the fixture, so they are reset before and after each test;
// otherwise one test's palettes would still be there for the next. A test adds its pieces to
// mLifted and calls Install before it lifts anything.
class EmuArt : public ::testing::Test {
protected:
    void SetUp() override { TobikPlayerText::Reset(); }
    void TearDown() override { TobikPlayerText::Reset(); }

    // Comparing a lifted pointer with this address shows that the art points into the installed
    // data itself and not at a copy.
    const void* At(int piece) const { return mLifted.At(TOBIK_ART_ADDR(piece)); }

    Fakes::LiftedBytes mLifted;
    TobikEmuScreenArt mArt{};
};

TEST_F(EmuArt, EveryPieceIsFoundAtItsAddressAndColoursComeInHostOrder) {
    Art::AddScreenArt(mLifted);
    mLifted.Install();
    // The capture has to exist before the lift runs, or a warning from it would go unseen.
    const Fakes::LogCapture log;
    EXPECT_EQ(TobikEmu_LiftScreenArt(&mArt), TOBIK_ART_PIECE_COUNT);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(mArt.barLeft, At(TOBIK_ART_BAR_LEFT));
    EXPECT_EQ(mArt.barRight, At(TOBIK_ART_BAR_RIGHT));
    for (int i = 0; i < TOBIK_BUTTON_CHOICES; i++) {
        EXPECT_EQ(mArt.buttonIcons[i], At(TOBIK_ART_BUTTON_ICONS + i)) << i;
    }
    EXPECT_EQ(mArt.speedPictures[1], At(TOBIK_ART_SPEED_PICTURES + 1));
    // The first entry pairs with the tier 1 piece, so the index of a speed label is one less than
    // its tier.
    EXPECT_EQ(mArt.speedLabels[0], At(TOBIK_ART_SPEED_LABEL_TIER1));
    EXPECT_EQ(mArt.editionPictures[3], At(TOBIK_ART_EDITION_PICTURES + 3));
    EXPECT_EQ(mArt.accessIconSheet, At(TOBIK_ART_ACCESS_ICONS));
    EXPECT_EQ(mArt.statusAccessGlyphs[1], At(TOBIK_ART_STATUS_SAVING_GLYPHS));
    EXPECT_EQ(mArt.selectLabel, At(TOBIK_ART_SELECT_LABEL));
    for (int row = 0; row < TOBIK_TEXT_LIST_COUNT; row++) {
        EXPECT_EQ(mArt.lists[row], At(TOBIK_ART_LISTS + row)) << row;
    }
    // An ASSERT, because the loop below reads four entries through the pointer and must not run
    // when fewer were found.
    ASSERT_EQ(mArt.editionColourCount, 4u);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(mArt.editionColours[i], Art::kEditionColours[i]) << i;
    }
    // Palettes are numbered from 1. Number 0 asks for the default one, which the made-up data
    // gives the ink after that of the last numbered palette.
    for (int p = 1; p <= TOBIK_TEXT_PALETTES; p++) {
        EXPECT_EQ(TobikText_Palette(p)[0], 0) << p;
        EXPECT_EQ(TobikText_Palette(p)[7], Art::PaletteInk(p)) << p;
    }
    EXPECT_EQ(TobikText_Palette(0)[1], Art::PaletteInk(TOBIK_TEXT_PALETTES + 1)) << "the default palette";
}

// Pieces that are missing or shorter than their picture are left out (not drawn) and named in one line; the
// others are used all the same.
TEST_F(EmuArt, MissingOrShortPiecesAreLeftOutAndNamedInOneLine) {
    Art::AddScreenArt(mLifted, {TOBIK_ART_C_UP_ICON, TOBIK_ART_START_LABEL, TOBIK_ART_LISTS + int{TOBIK_TEXT_QUIT},
                                TOBIK_ART_TEXT_PALETTES});
    // The Start label is left out above and put back two bytes short, so it tests the size check,
    // while the other three pieces are absent altogether.
    mLifted.Add(TOBIK_ART_ADDR(TOBIK_ART_START_LABEL), Bytes(TobikEmu_ArtPieceBytes(TOBIK_ART_START_LABEL) - 2, 0xFF));
    mLifted.Install();
    const Fakes::LogCapture log;
    // Three absent pieces and one short piece make the four that are not counted.
    EXPECT_EQ(TobikEmu_LiftScreenArt(&mArt), TOBIK_ART_PIECE_COUNT - 4);
    EXPECT_EQ(mArt.cUpIcon, nullptr);
    EXPECT_EQ(mArt.startLabel, nullptr);
    EXPECT_EQ(mArt.lists[TOBIK_TEXT_QUIT], nullptr);
    EXPECT_EQ(mArt.selectLabel, At(TOBIK_ART_SELECT_LABEL));
    EXPECT_EQ(mArt.lists[TOBIK_TEXT_CONTINUE], At(TOBIK_ART_LISTS + int{TOBIK_TEXT_CONTINUE}));
    EXPECT_EQ(TobikText_Palette(3)[7], 0) << "no palettes: the texts draw nothing";
    EXPECT_EQ(log.Count("[warning]"), 1u) << log.Text();
    // Glyph lists are reported as a number and not by name, so the missing Quit list shows up as
    // "1 glyph lists".
    for (const char* named : {"C-up icon", "Start label", "1 glyph lists", "text palettes"}) {
        EXPECT_TRUE(log.Contains(named)) << named << ": " << log.Text();
    }
}

TEST_F(EmuArt, NothingLiftedLeavesEveryPieceOutWithOneLine) {
    const Fakes::LogCapture log;
    EXPECT_EQ(TobikEmu_LiftScreenArt(&mArt), 0);
    EXPECT_EQ(mArt.barLeft, nullptr);
    EXPECT_EQ(mArt.editionColours, nullptr);
    EXPECT_EQ(log.Count("[warning] Tobik Player:"), 1u) << log.Text();
}

struct ListCase {
    const char* name;
    Bytes list;
    bool kept;
};

class EmuArtList : public EmuArt, public ::testing::WithParamInterface<ListCase> {};

// A glyph list is read command by command to its end byte: one whose commands run past the data it lies in is
// refused rather than read beyond it.
TEST_P(EmuArtList, IsKeptOnlyWhenItEndsWithinItsData) {
    // Only this list is in the data, so the other pieces are missing and the returned count says
    // nothing here; the test looks at this one pointer.
    mLifted.Add(TOBIK_ART_ADDR(TOBIK_ART_LISTS + int{TOBIK_TEXT_MENU_TITLE}), GetParam().list);
    mLifted.Install();
    TobikEmu_LiftScreenArt(&mArt);
    EXPECT_EQ(mArt.lists[TOBIK_TEXT_MENU_TITLE] != nullptr, GetParam().kept);
}

// In these lists a command is six bytes, the sixth giving the number of glyph bytes that follow,
// and a 0 in place of a command ends the list. The first command of TwoCommands has a 2 there and
// takes 5 and 6. In CountPastTheEnd the 9 asks for nine glyphs where three bytes are left.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmuArtList,
    ::testing::Values(ListCase{"Empty", {0}, true},
                      ListCase{"TwoCommands", {0x80, 8, 8, 12, 1, 2, 5, 6, 0x80, 20, 8, 10, 1, 1, 7, 0}, true},
                      ListCase{"NoEndByte", {0x80, 8, 8, 12, 1, 2, 5, 6}, false},
                      ListCase{"CountPastTheEnd", {0x80, 8, 8, 12, 1, 9, 5, 6, 0}, false},
                      ListCase{"CutInsideACommand", {0x80, 8, 8}, false}),
    [](const ::testing::TestParamInfo<ListCase>& param) { return param.param.name; });

TEST_F(EmuArt, NoiseWaveformsAreCopiedOrClearedWithOneLine) {
    // Filled with a value other than 0, so that a buffer left untouched cannot pass for one that
    // was cleared.
    Bytes dst(TOBIK_APU_NOISE_BYTES, 0xEE);
    {
        // The block ends the capture after the first call, so the single warning counted is that
        // call's own.
        const Fakes::LogCapture log;
        EXPECT_EQ(TobikEmu_LiftNoiseWaveforms(dst.data()), 0);
        EXPECT_EQ(dst, Bytes(TOBIK_APU_NOISE_BYTES, 0)) << "silence, not what the arena held";
        EXPECT_EQ(log.Count("noise waveforms are not in the game's data"), 1u) << log.Text();
    }
    mLifted.Add(TOBIK_NOISE_WAVEFORMS_ADDR, Bytes(TOBIK_APU_NOISE_BYTES - 1, 0x11)); // one byte short
    mLifted.Install();
    EXPECT_EQ(TobikEmu_LiftNoiseWaveforms(dst.data()), 0);
    Fakes::LiftedBytes whole;
    whole.Add(TOBIK_NOISE_WAVEFORMS_ADDR, Art::NoiseWaveforms());
    whole.Install();
    EXPECT_EQ(TobikEmu_LiftNoiseWaveforms(dst.data()), 1);
    EXPECT_EQ(dst, Art::NoiseWaveforms());
}

// The tables as the ROM holds them: levels bytes, noise rates big-endian floats, loop starts big-endian words.
TEST_F(EmuArt, SoundTablesAreReadFromTheGameData) {
    Bytes levels(TOBIK_APU_LEVELS);
    for (size_t i = 0; i < levels.size(); i++) {
        levels[i] = static_cast<uint8_t>(i);
    }
    Bytes rates(8 * 4);
    for (size_t i = 0; i < 8; i++) {
        // Gives 1000.5 for entry 0 up to 8000.5 for entry 7. A float holds these exactly, so they
        // can be compared for equality after the trip through big-endian bytes.
        const float rate = 1000.0f * static_cast<float>(i + 1) + 0.5f;
        uint32_t bits = 0;
        std::memcpy(&bits, &rate, sizeof bits);
        Fakes::PutBe32(rates, 4 * i, bits);
    }
    Bytes loops(32 * 4);
    for (size_t i = 0; i < 32; i++) {
        Fakes::PutBe32(loops, 4 * i, static_cast<uint32_t>(3 * i));
    }
    mLifted.Add(TOBIK_SOUND_LEVELS_ADDR, levels);
    mLifted.Add(TOBIK_NOISE_RATES_ADDR, rates);
    mLifted.Add(TOBIK_NOISE_LOOPS_ADDR, loops);
    mLifted.Install();
    TobikApuTables tables;
    ASSERT_EQ(TobikEmu_LiftSoundTables(&tables), 1);
    // Each level equals its own index, so a table read from the wrong offset would show here.
    EXPECT_EQ(tables.levels[51], 51);
    EXPECT_EQ(tables.noiseRates[0], 1000.5f);
    EXPECT_EQ(tables.noiseRates[7], 8000.5f);
    EXPECT_EQ(tables.noiseLoopStarts[31], 93);
}

TEST_F(EmuArt, MissingSoundTablesAreNamedInOneLine) {
    mLifted.Add(TOBIK_SOUND_LEVELS_ADDR, Bytes(TOBIK_APU_LEVELS, 9));
    mLifted.Install();
    const Fakes::LogCapture log;
    TobikApuTables tables;
    EXPECT_EQ(TobikEmu_LiftSoundTables(&tables), 0);
    EXPECT_EQ(tables.levels[0], 9) << "what is there is used";
    // A table that is missing reads as zeros, while the levels that were found stay in use.
    EXPECT_EQ(tables.noiseRates[0], 0.0f);
    EXPECT_EQ(log.Count("[warning]"), 1u) << log.Text();
    EXPECT_TRUE(log.Contains("noise rates, noise loop starts")) << log.Text();
}

} // namespace
