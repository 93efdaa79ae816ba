/*
 * Checks two things around the launcher window: when auto-play may start the game without showing
 * it, and which SDL events a script step puts in the queue. The auto-play fixture builds a state
 * that meets the conditions for skipping the window, and its tests then spoil one condition at a
 * time. The script fixture starts SDL's event queue for a test; the test runs ScriptInput by frame
 * number and drains the queue in between, so events can be tied to the frame that sent them.
 */
#include "program/launcher/launcher_run.h"

#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "program/launcher/rom_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Auto-play skips the window only when nothing would have asked the user anything.
class AutoPlay : public ::testing::Test {
protected:
    // The identity check is replaced by one that reports nothing, so a 64-byte header with a title
    // can serve as the ROM. The replacement is set through a free function and outlives the
    // fixture, which is why TearDown has to take it back.
    void SetUp() override {
        Port::Launcher::SetRomIdentityCheckForTesting([](const std::string&) { return std::string(); });
        std::vector<uint8_t> header(64, 0);
        header[0] = 0x80;
        header[1] = 0x37;
        const std::string title = "VORPLIN TARVEL";
        // The 14 characters fill 0x20 to 0x2D; the bytes after them up to 0x3E stay zero.
        std::copy(title.begin(), title.end(), header.begin() + 0x20);
        header[0x3E] = 'J';
        mState.rom = (mFolder.Path() / "tarvel.qzb").string();
        Fakes::TemporaryFolder::Write(mState.rom, std::string(header.begin(), header.end()));
        // Only the path is set. A save that does not exist yet does not hold auto-play back, as
        // the first test shows.
        mState.save = (mFolder.Path() / "saves" / "tarvel.sra").string();
        mState.autoPlay = true;
    }
    void TearDown() override { Port::Launcher::SetRomIdentityCheckForTesting(nullptr); }

    void WriteSave(std::vector<uint8_t> bytes) {
        fs::create_directories(fs::path(mState.save).parent_path());
        Fakes::TemporaryFolder::Write(mState.save, std::string(bytes.begin(), bytes.end()));
    }

    Fakes::TemporaryFolder mFolder;
    Port::Launcher::State mState;
};

TEST_F(AutoPlay, OnlyAClearSetupSkipsTheWindow) {
    using Port::Launcher::AutoPlayNow;
    // The baseline: the refusals below differ from this call in one flag or one field, so each
    // names its own cause.
    EXPECT_TRUE(AutoPlayNow(mState, false, false, false, mFolder.Path()));
    // Shift, --launcher / --safe-mode / the recovery marker, and the handheld layout each show the launcher.
    EXPECT_FALSE(AutoPlayNow(mState, true, false, false, mFolder.Path()));
    EXPECT_FALSE(AutoPlayNow(mState, false, true, false, mFolder.Path()));
    EXPECT_FALSE(AutoPlayNow(mState, false, false, true, mFolder.Path()));
    Port::Launcher::State off = mState;
    off.autoPlay = false;
    EXPECT_FALSE(AutoPlayNow(off, false, false, false, mFolder.Path()));
    Port::Launcher::State noRom = mState;
    noRom.rom.clear();
    EXPECT_FALSE(AutoPlayNow(noRom, false, false, false, mFolder.Path()));
}

TEST_F(AutoPlay, NoticesAndErrorsShowTheWindowInstead) {
    using Port::Launcher::AutoPlayNow;
    // A save in another emulator's byte order is only a notice, yet the user must see it before the game starts.
    std::vector<uint8_t> swapped = Fakes::FreshSram();
    // Reverses each group of four bytes, 0 1 2 3 to 3 2 1 0. The bound i + 3 keeps the last group
    // inside the buffer.
    for (size_t i = 0; i + 3 < swapped.size(); i += 4) {
        std::reverse(swapped.begin() + static_cast<long>(i), swapped.begin() + static_cast<long>(i) + 4);
    }
    WriteSave(swapped);
    EXPECT_FALSE(AutoPlayNow(mState, false, false, false, mFolder.Path()));
    WriteSave(std::vector<uint8_t>(100, 0));
    EXPECT_FALSE(AutoPlayNow(mState, false, false, false, mFolder.Path()));
    // A fresh save at the same path passes, so the two refusals above came from the contents and
    // not from a save being there.
    WriteSave(Fakes::FreshSram());
    EXPECT_TRUE(AutoPlayNow(mState, false, false, false, mFolder.Path()));
}

} // namespace

namespace {

// The events a script step queues, as SDL hands them out.
class ScriptEvents : public ::testing::Test {
protected:
    // A failed start ends the test here, before its body polls a queue that was never set up.
    void SetUp() override { ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override { SDL_Quit(); }

    // Empties the whole queue but keeps only key and text events, so other events SDL queues do
    // not upset the counts. What a later call returns was queued after this one.
    static std::vector<SDL_Event> Drain() {
        std::vector<SDL_Event> events;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT) {
                events.push_back(event);
            }
        }
        return events;
    }
};

TEST_F(ScriptEvents, KeyIsHeldOverOneFrame) {
    Port::Launcher::ScriptInput input({{3, "key", "Ctrl+S"}, {4, "key", "Home"}}, nullptr, 556.0f);
    EXPECT_FALSE(input.Run(2));
    EXPECT_TRUE(Drain().empty());
    input.Run(3);
    // Ctrl goes down before S and comes up after it, so the modifier is held for as long as S is.
    const auto pressed = Drain();
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].key.keysym.scancode, SDL_SCANCODE_LCTRL);
    EXPECT_EQ(pressed[1].type, static_cast<Uint32>(SDL_KEYDOWN));
    EXPECT_EQ(pressed[1].key.keysym.scancode, SDL_SCANCODE_S);
    // The releases come at the next frame; an unknown key name sends nothing.
    input.Run(4);
    const auto released = Drain();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].type, static_cast<Uint32>(SDL_KEYUP));
    EXPECT_EQ(released[0].key.keysym.scancode, SDL_SCANCODE_S);
    EXPECT_EQ(released[1].key.keysym.scancode, SDL_SCANCODE_LCTRL);
}

TEST_F(ScriptEvents, LongTextIsSentInPiecesBetweenCharacters) {
    // 30 ASCII letters then "é" (two bytes): the first piece would end inside the "é", so it ends before it.
    const std::string text = std::string(30, 'a') + "\xC3\xA9" + "z";
    Port::Launcher::ScriptInput input({{0, "text", text}, {0, "quit", ""}}, nullptr, 556.0f);
    // The quit step makes Run return true, yet the text step of the same frame is still sent.
    EXPECT_TRUE(input.Run(0));
    std::string joined;
    for (const SDL_Event& event : Drain()) {
        ASSERT_EQ(event.type, static_cast<Uint32>(SDL_TEXTINPUT));
        const std::string piece = event.text.text;
        // Strictly smaller, because the terminating zero needs a place in the array too. SDL2's
        // array has 32 bytes, so a piece holds at most 31, and 30 letters plus half of the "é"
        // would just fit.
        EXPECT_LT(piece.size(), sizeof(event.text.text));
        // UTF-8 continuation bytes have 10 as their top bits: 0xA9 & 0xC0 is 0x80, while 0xC3
        // gives 0xC0 and 'a' gives 0x40.
        EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80u) << "a piece starts inside a character";
        joined += piece;
    }
    EXPECT_EQ(joined, text);
}

} // namespace
