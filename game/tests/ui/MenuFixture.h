#pragma once

// A menu's item table of up to 40 items (inline data or pointers to values), its flags, player 1's pad pressing one
// direction a frame, and a draw callback that records its calls; over the 2D fixture's display list and stage.

#include "UiChromeFixture.h"

#include "game/audio/audio_effects.h"
#include "game/audio/audio_sound_data.h"
#include "game/input/controller.h"
#include "game/input/input.h"
#include "game/ui/menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace MenuTesting {

struct DrawCall {
    s32 x, y;
    void* item;
    s32 index, flags;
    bool operator==(const DrawCall&) const = default;
};

inline std::vector<DrawCall> gDrawCalls;

inline void RecordItem(s32 x, s32 y, void* item, s32 index, s32 flags, void* userArg) {
    EXPECT_EQ(userArg, &gDrawCalls);
    gDrawCalls.push_back({x, y, item, index, flags});
}

// The cursor sounds that the menu code asks for, read from the sound driver's list of the system sounds started in
// the current frame. No sound data is loaded, so nothing plays; the driver's state is put back afterwards.
class CursorSounds {
public:
    CursorSounds() {
        std::copy(std::begin(gSoundEffects.D_800FD610), std::end(gSoundEffects.D_800FD610), mRotating.begin());
        std::fill(std::begin(gSoundEffects.D_800FD610), std::end(gSoundEffects.D_800FD610), 0);
        gSoundData.audioPortReady = 1;
        NextFrame();
    }
    ~CursorSounds() {
        gSoundData.audioPortReady = mReady;
        gSoundEffects.D_800FD68C = mStarted;
        gSoundEffects.D_800FD620 = mSlot;
        std::copy(mRotating.begin(), mRotating.end(), std::begin(gSoundEffects.D_800FD610));
    }
    CursorSounds(const CursorSounds&) = delete;
    CursorSounds& operator=(const CursorSounds&) = delete;

    static void NextFrame() { gSoundEffects.D_800FD68C = 0; }
    // Whether the cursor sound (system sound 1) was asked for since the last NextFrame.
    static bool Played() {
        return std::find(gSoundEffects.D_800FD628, gSoundEffects.D_800FD628 + gSoundEffects.D_800FD68C, 1) !=
               gSoundEffects.D_800FD628 + gSoundEffects.D_800FD68C;
    }

private:
    const s32 mReady = gSoundData.audioPortReady;
    const s32 mStarted = gSoundEffects.D_800FD68C;
    const s32 mSlot = gSoundEffects.D_800FD620;
    std::array<s32, 4> mRotating{};
};

class MenuTest : public ChromeTesting::ChromeTest {
protected:
    void SetUp() override {
        ChromeTest::SetUp();
        Controllers::Reset();
        InputRepeat::Reset();
        gDrawCalls.clear();
    }

    void TearDown() override {
        InputRepeat::Reset();
        Controllers::Reset();
        ChromeTest::TearDown();
    }

    // A table of `count` items in 8-byte rows with room for `capacity`.
    ByteMatrix* Items(s32 count, bool pointers = true, s32 capacity = 12) {
        for (s32 i = 0; i < kMaxItems; i++) {
            values[i] = 100 + i;
            void* p = &values[i];
            if (pointers) {
                std::memcpy(&rows[i * 8], &p, sizeof(p));
            } else {
                rows[i * 8] = static_cast<u8>(i);
            }
        }
        TableView_Initialize(&table, rows.data(), 8, capacity, count);
        return &table;
    }

    // One frame with the direction newly pressed.
    static void Press(u16 direction) {
        gControllers.controllers[0].buttonPressed = direction;
        gControllers.controllers[0].buttonDown = direction;
    }

    static s32 Step(Menu* menu, u16 direction, bool skip = false) {
        Press(direction);
        return skip ? Menu_UpdateCursorSkipDisabled(menu) : Menu_UpdateCursor(menu);
    }

    static s32 Step(GridMenu* menu, u16 direction, bool skip = false) {
        Press(direction);
        return skip ? GridMenu_UpdateCursorSkipDisabled(menu) : GridMenu_UpdateCursor(menu);
    }

    static constexpr s32 kMaxItems = 40;
    std::array<int, kMaxItems> values{};
    std::array<u8, 8 * kMaxItems> rows{};
    std::array<u16, kMaxItems> flags{};
    ByteMatrix table{};
};

} // namespace MenuTesting
