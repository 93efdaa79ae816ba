/*
 * Checks registration rules that need no running screen: how the morph timer counts, which cache
 * slot an icon uses and when the trainer panel draws an id. The timer and icon tests call the
 * functions on local structs. The panel test draws into the fixture's display list and counts the
 * digit textures found there, so it sees how many digits appear, not which ones.
 */
#include "../../ui/UiChromeFixture.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/modes/registration/registration.h"
#include "game/modes/tobik_save/tobik_save_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace RegistrationTesting {

// The morph turns one more cell into its creature every 15 frames; 0 shows none, 1 all.
TEST(RegistrationMorph, RevealedCellsFollowTheTimer) {
    struct Case {
        s32 timer;
        s32 count;
        s32 revealed;
    };
    // Timer 1 shows all cells and 2 starts again from none; after that a cell is added at 17, 32
    // and 47, so 16 still gives 0. Past the end the result stays at the count, and a negative
    // timer gives 0.
    for (const Case& c : {Case{0, 3, 0}, Case{1, 3, 3}, Case{2, 3, 0}, Case{16, 3, 0}, Case{17, 3, 1}, Case{32, 3, 2},
                          Case{47, 3, 3}, Case{200, 3, 3}, Case{1, 0, 0}, Case{-5, 3, 0}}) {
        EXPECT_EQ(Registration_RevealedCount(c.timer, c.count), c.revealed) << c.timer << "," << c.count;
    }
}

TEST(RegistrationMorph, TimersStopAtTheirEnds) {
    RegistrationTimer up{};
    Registration_InitTimer(&up, 3);
    s32 frames = 0;
    // The step that returns 1 is not counted, hence frames + 1 below: 3 cells of 15 frames make
    // 45. The limit of 100 ends the loop if the timer never finishes.
    while (Registration_StepTimer(&up) == 0 && frames < 100) {
        frames++;
    }
    EXPECT_EQ(frames + 1, 45);
    EXPECT_EQ(Registration_GetTimer(&up), 45);
    EXPECT_EQ(Registration_StepTimer(&up), 1);
    EXPECT_EQ(Registration_GetTimer(&up), 45);

    RegistrationTimer down{};
    Registration_InitTimerFull(&down, 2);
    EXPECT_EQ(Registration_GetTimer(&down), 30);
    EXPECT_EQ(Registration_IsTimerDone(&down), 1);
    for (s32 i = 0; i < 29; i++) {
        EXPECT_EQ(Registration_StepTimerDown(&down), 0);
    }
    EXPECT_EQ(Registration_StepTimerDown(&down), 1);
    EXPECT_EQ(Registration_StepTimerDown(&down), 1);
    EXPECT_EQ(Registration_GetTimer(&down), 0);
}

// Rows 0-3 fill the 24 icon slots; row 4 reuses row 0's.
TEST(RegistrationIcons, IconIdsWrapAt24) {
    s32 ids[REGISTRATION_ICON_CACHE_SLOTS];
    RegistrationIconCache cache{ids, 0, REGISTRATION_ICON_CACHE_SLOTS, 0};
    std::vector<s32> slots;
    for (s32 row : {0, 3, 4, 5}) {
        for (s32 j : {0, 5}) {
            // Row 5 with j 5 is icon 35, which lands in slot 35 - 24 = 11.
            slots.push_back(Registration_IconSlotOf(&cache, 6 * row + j));
        }
    }
    EXPECT_EQ(slots, (std::vector<s32>{0, 5, 18, 23, 0, 5, 6, 11}));
    Registration_ClearIconCacheSlots(ids, 0, REGISTRATION_ICON_CACHE_SLOTS);
    for (const s32 id : ids) {
        EXPECT_EQ(id, -1);
    }
}

// The trainer panel's id line: the id's low 16 bits in five digits, and nothing for an id of 0.
class RegistrationTrainerPanel : public ChromeTesting::ChromeTest {
protected:
    size_t DigitsDrawn() const {
        size_t n = 0;
        for (const ChromeTesting::TexRect& r : TexRects()) {
            for (const auto& glyph : gUiDigitGlyphs) {
                n += r.texture == reinterpret_cast<uintptr_t>(glyph) ? 1 : 0;
            }
        }
        return n;
    }
    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

TEST_F(RegistrationTrainerPanel, AnIdOfZeroShowsNoIdLine) {
    struct Case {
        u32 trainerId;
        size_t digits;
    };
    // An id of 1 still draws five digits, so the leading places are filled too.
    for (const Case c : {Case{0x12345, 5}, Case{1, 5}, Case{0, 0}}) {
        // Rewinds the list so a case does not count digits drawn by the one before.
        gGfxBuffer.displayListHead = mList.data();
        RegisteredTeam team{};
        team.team.flags = 1; // no picture or icon: only the texts
        team.team.trainerId = c.trainerId;
        Registration_DrawTrainerPanel(0, 0, 0, &team);
        EXPECT_EQ(DigitsDrawn(), c.digits) << c.trainerId;
    }
}

} // namespace RegistrationTesting
