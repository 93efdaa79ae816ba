/*
 * Exercises the launcher's cartridge cards from file to screen. The tests build small ROMs and
 * saves in a temporary folder, then pass their paths to InspectCart for the header and trainer,
 * and to CartArt for the cover picture, which a worker decodes. Results are cached between calls,
 * so the fixture clears the caches around each test, and several tests compare read counters
 * instead of only the returned values. A second fixture attaches a real LauncherWindow to a
 * headless ImGui and clicks at fixed card coordinates.
 */
#include "program/launcher/player_card.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartArt.h"
#include "fakes/Watchdog.h"
#include "program/launcher/file_pick.h"
#include "program/launcher/launcher_window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Port::Launcher::CartInfo;
using Port::Launcher::InspectCart;

// A save holding a trainer in the Western layout (name at 0x2598, ID at 0x2605, checksum at 0x3523) or the
// Japanese one (ID at 0x25FB, checksum at 0x3594), checksums computed here from the offsets.
std::vector<uint8_t> TrainerSave(bool japanese, size_t size, const std::vector<uint8_t>& name, uint16_t id,
                                 bool goodSum = true) {
    std::vector<uint8_t> save(size, 0);
    // These offsets set the shortest save that counts: 0x3523 is 13,603, so a save needs 13,604
    // bytes to hold the Western checksum, and 0x3594 is 13,716, so the Japanese one needs 13,717.
    // The size cases further down sit on either side of both limits.
    const size_t checksum = japanese ? 0x3594 : 0x3523;
    const size_t idAt = japanese ? 0x25FB : 0x2605;
    for (size_t i = 0; i < name.size() && 0x2598 + i < size; ++i) {
        save[0x2598 + i] = name[i];
    }
    // The ID is stored high byte first: 1234 is 0x04D2, so 0x04 goes to idAt and 0xD2 to the byte
    // after it.
    if (idAt + 1 < size) {
        save[idAt] = static_cast<uint8_t>(id >> 8);
        save[idAt + 1] = static_cast<uint8_t>(id & 0xFF);
    }
    // A save too short for its checksum byte gets none, which is how the 13,603-byte case is made.
    // The sum has to come after the name and ID are written, because both lie in the range it
    // covers.
    if (checksum < size) {
        uint32_t sum = 0;
        for (size_t i = 0x2598; i < checksum; ++i) {
            sum += save[i];
        }
        // The stored byte is the inverted low byte of the sum. Adding 1 for a bad sum changes that
        // byte whatever the data is, so the result can't match by chance.
        save[checksum] = static_cast<uint8_t>(~sum + (goodSum ? 0 : 1));
    }
    return save;
}

// "NEM" then the terminator.
const std::vector<uint8_t> kNem{0x8D, 0x84, 0x8C, 0x50};

// Gives each test its own folder and empty cartridge caches. The caches outlive a test, so tests
// that expect an absolute count, such as 9 decodes or 1, depend on the reset in SetUp.
class PlayerCards : public ::testing::Test {
protected:
    void SetUp() override { Port::Launcher::ResetCartCachesForTesting(); }
    void TearDown() override { Port::Launcher::ResetCartCachesForTesting(); }

    // Writes the bytes under the test's folder and returns the full path. Writing to the same name
    // again is how tests change a file behind the cache's back.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = mFolder.Path() / name;
        fs::create_directories(path.parent_path());
        Fakes::TemporaryFolder::Write(path, std::string(bytes.begin(), bytes.end()));
        return path.string();
    }

    // The picture once the worker has decoded it.
    static const Port::TobikCartArt& DecodedArt(const std::string& rom) {
        Port::Launcher::CartArt(rom);
        Fakes::Watchdog watchdog("decoding a cover picture");
        Port::Launcher::WaitForCartArtForTesting();
        return Port::Launcher::CartArt(rom);
    }

    Fakes::TemporaryFolder mFolder;
};

TEST_F(PlayerCards, InspectCartReadsEditionAndTrainer) {
    // The last argument decides the save layout that is tried first: 1 here goes with Western
    // saves, 0 with Japanese ones.
    const auto western = Fakes::TobikCartridge("VORPLIN UZO", 3, 1);
    const auto japanese = Fakes::TobikCartridge("VORPLIN KWEV", 3, 0);
    // Eleven letters with no 0x50 after them; the next byte in the save is zero. The whole name
    // must still be read, as "ABCDEFGHIJK".
    const std::vector<uint8_t> eleven{0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A};
    struct Case {
        std::string name;
        std::string rom;
        std::string save;
        CartInfo want;
    };
    // Expected values are in the order kind, label, trainer, trainer ID. An unrecognised title
    // keeps an empty kind and shows its own text without trailing spaces and control bytes, so
    // "GOLDEN  \x01" becomes "GOLDEN"; if nothing printable is left, the label is "Unknown
    // cartridge". A rejected save only empties the trainer fields and leaves the cartridge's label
    // alone. IDs are padded to five digits. All files are written while this list is built, under
    // distinct names, so no case can get another's cached answer.
    const std::vector<Case> cases = {
        {"missing ROM", (mFolder.Path() / "gone.tobik").string(), "", {"", "Not a Tobik ROM", "", ""}},
        {"no ROM", "", "", {"", "", "", ""}},
        {"short ROM", Write("short.tobik", std::vector<uint8_t>(335, 0)), "", {"", "Not a Tobik ROM", "", ""}},
        {"unknown title", Write("gold.tobik", Fakes::TobikCartridge("GOLDEN  \x01", 3)), "", {"", "GOLDEN", "", ""}},
        {"blank title",
         Write("blank.tobik", Fakes::TobikCartridge("  \x7F\x05", 3)),
         "",
         {"", "Unknown cartridge", "", ""}},
        {"cirvan wins",
         Write("c.tobik", Fakes::TobikCartridge("VORPLIN UZO CIR", 3)),
         "",
         {"cirvan", "Vorplin Cirvan", "", ""}},
        {"German dump",
         Write("Vorplin Kwev (G).tobik", Fakes::TobikCartridge("VORPLIN KWEV", 3, 1)),
         "",
         {"kwev", "Vorplin Kwev", "", ""}},
        {"western trainer",
         Write("w1.tobik", western),
         Write("w1.sav", TrainerSave(false, 32768, kNem, 1234)),
         {"uzo", "Vorplin Uzo", "NEM", "01234"}},
        {"13,604-byte save",
         Write("w2.tobik", western),
         Write("w2.sav", TrainerSave(false, 13604, kNem, 7)),
         {"uzo", "Vorplin Uzo", "NEM", "00007"}},
        {"13,603-byte save",
         Write("w3.tobik", western),
         Write("w3.sav", TrainerSave(false, 13603, kNem, 7)),
         {"uzo", "Vorplin Uzo", "", ""}},
        {"bad checksum",
         Write("w4.tobik", western),
         Write("w4.sav", TrainerSave(false, 32768, kNem, 7, false)),
         {"uzo", "Vorplin Uzo", "", ""}},
        {"eleven letters",
         Write("w5.tobik", western),
         Write("w5.sav", TrainerSave(false, 32768, eleven, 65535)),
         {"uzo", "Vorplin Uzo", "ABCDEFGHIJK", "65535"}},
        {"Japanese ID only",
         Write("j.tobik", japanese),
         Write("j.sav", TrainerSave(true, 32768, kNem, 42)),
         {"kwev", "Vorplin Kwev", "", "00042"}},
        {"13,717-byte Japanese save",
         Write("j2.tobik", japanese),
         Write("j2.sav", TrainerSave(true, 13717, kNem, 42)),
         {"kwev", "Vorplin Kwev", "", "00042"}},
        // Too short for the Japanese layout: read as a Western one.
        {"13,716-byte save of a Japanese cartridge",
         Write("j3.tobik", japanese),
         Write("j3.sav", TrainerSave(false, 13716, kNem, 7)),
         {"kwev", "Vorplin Kwev", "NEM", "00007"}},
        {"missing save",
         Write("w6.tobik", western),
         (mFolder.Path() / "none.sav").string(),
         {"uzo", "Vorplin Uzo", "", ""}},
    };
    for (const Case& c : cases) {
        const CartInfo got = InspectCart(c.rom, c.save);
        EXPECT_EQ(got.kind, c.want.kind) << c.name;
        EXPECT_EQ(got.label, c.want.label) << c.name;
        EXPECT_EQ(got.trainer, c.want.trainer) << c.name;
        EXPECT_EQ(got.trainerId, c.want.trainerId) << c.name;
    }
}

TEST(TobikText, UmlautsDigitsAndDroppedBytes) {
    std::string name;
    // Seven of the nine bytes produce text: A, Ä, a, ü, a space, 0 and 9. The bytes 0x01 and 0x9A
    // have no character and add nothing.
    for (uint8_t b : {0x80, 0xC0, 0xA0, 0xC5, 0x7F, 0xF6, 0xFF, 0x01, 0x9A}) {
        name += Port::Launcher::TobikChar(b);
    }
    // The literal is split because a hex escape takes every hex digit that follows it: written in
    // one piece, \x84 would swallow the "a".
    EXPECT_EQ(name, "A\xC3\x84"
                    "a\xC3\xBC 09");
}

// The cards are drawn every frame: unchanged files are not read again, a changed save is.
TEST_F(PlayerCards, InspectCartReadsFilesOnlyWhenTheyChange) {
    const std::string rom = Write("uzo.tobik", Fakes::TobikCartridge("VORPLIN UZO", 3, 1));
    const std::string save = Write("uzo.sav", TrainerSave(false, 32768, kNem, 1));
    // This call fills the cache, so the counters taken next are a baseline that ten more frames
    // must not move.
    ASSERT_EQ(InspectCart(rom, save).trainerId, "00001");
    const auto before = Port::Launcher::CartReadsForTesting();
    for (int frame = 0; frame < 10; ++frame) {
        EXPECT_EQ(InspectCart(rom, save).trainer, "NEM");
    }
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().headers, before.headers);
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().saves, before.saves);

    // The new save is one byte longer, so it differs in size even if both writes get the same
    // timestamp. The extra byte lies past the checksum and doesn't affect it.
    Write("uzo.sav", TrainerSave(false, 32769, kNem, 2));
    EXPECT_EQ(InspectCart(rom, save).trainerId, "00002");
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().saves, before.saves + 1);
}

TEST_F(PlayerCards, NinthRomEvictsTheFirstPicture) {
    Fakes::CartArtRom spec;
    // A 4 by 4 picture decodes to a width of 32, so below 32 means a picture arrived and 0 means
    // there is none.
    spec.picture = Fakes::CartCompress(Fakes::CartTestShades(4, 4), 4, 4);
    std::vector<std::string> roms;
    // All nine ROMs have the same bytes and differ only in path. The nine decodes counted below
    // therefore show that pictures are cached per file, not per content.
    for (int i = 0; i < 9; ++i) {
        roms.push_back(Write("r" + std::to_string(i) + ".tobik", spec.Build()));
    }
    for (const std::string& rom : roms) {
        EXPECT_EQ(DecodedArt(rom).width, 32) << rom;
    }
    const uint64_t decodes = Port::Launcher::CartReadsForTesting().decodes;
    EXPECT_EQ(decodes, 9u);
    // Asks without waiting for the worker: only a picture still in the cache can be returned at
    // once.
    EXPECT_EQ(Port::Launcher::CartArt(roms[8]).width, 32);
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().decodes, decodes) << "the last ROM is cached";
    EXPECT_EQ(DecodedArt(roms[0]).width, 32);
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().decodes, decodes + 1) << "the first ROM was evicted";

    // A ROM that changes on disk is decoded again; one without a picture is not read again.
    Write("r8.tobik", Fakes::TobikCartridge("VORPLIN UZO", 3, 1));
    // Searching the changed ROM and finding no picture also counts as a decode, which makes two
    // since the baseline. That empty result is cached too, so the last call adds none.
    EXPECT_EQ(DecodedArt(roms[8]).width, 0);
    EXPECT_EQ(Port::Launcher::CartArt(roms[8]).version, "uzo");
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().decodes, decodes + 2);
    EXPECT_EQ(Port::Launcher::CartArt(roms[8]).width, 0);
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().decodes, decodes + 2);
}

// The main screen's cards, drawn headless at scale 1 and clicked like a player.
class PlayerCardScreen : public PlayerCards {
protected:
    // The links point into this fixture's mState and mPlay, so the window reads and changes the
    // same state the tests look at.
    void SetUp() override {
        PlayerCards::SetUp();
        Port::Launcher::LauncherWindow::RunLinks links;
        links.state = &mState;
        links.play = &mPlay;
        links.directory = mFolder.Path();
        links.renderers = {2, {2, 4}};
        mWindow.Attach(links);
    }
    void TearDown() override {
        // The picker is shared beyond this fixture; a dialog left pending by one test would
        // otherwise still be pending in the next.
        Port::Launcher::Picks().Cancel();
        PlayerCards::TearDown();
    }
    // Takes three frames because ImGui acts on changes between frames: the first places the
    // released mouse over the target, the second presses, and the third releases, which is when a
    // button or check reacts.
    void Click(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = false;
        mGui.Frame([&] { mWindow.Draw(); });
        io.MouseDown[0] = true;
        mGui.Frame([&] { mWindow.Draw(); });
        io.MouseDown[0] = false;
        mGui.Frame([&] { mWindow.Draw(); });
    }

    Fakes::ScopedEnv mNoBoxes{"PORT_NO_MESSAGEBOX", "1"};
    Fakes::ImGuiHeadless mGui{960.0f, 556.0f};
    Port::Launcher::State mState;
    bool mPlay = false;
    // Declared last so that it is destroyed first, while the state it points to and the ImGui
    // context still exist.
    Port::Launcher::LauncherWindow mWindow{"gPlayerCardTest", "Player card test"};
};

TEST_F(PlayerCardScreen, OnForAnEmptySlotOpensTheRomDialogAndStaysOnWhenCancelled) {
    // Card 2 at x = 252: its "On" check at (252 + 166, 58 + 11).
    Click(252 + 166 + 6, 58 + 11 + 6);
    EXPECT_TRUE(mState.tobik[1].enabled);
    ASSERT_TRUE(Port::Launcher::Picks().Pending());
    Port::Launcher::Picks().Cancel();
    // The window needs another frame after the cancel to handle the outcome; only then can the
    // slot be checked for staying on with no ROM.
    mGui.Frame([&] { mWindow.Draw(); });
    EXPECT_TRUE(mState.tobik[1].enabled);
    EXPECT_TRUE(mState.tobik[1].rom.empty());
}

TEST_F(PlayerCardScreen, EjectClearsTheSaveSoTheNextRomGetsItsOwn) {
    // The save is set explicitly and doesn't match the ROM's name. If eject left it in place, the
    // next ROM put in this slot would be paired with other.sav.
    mState.tobik[2] = {true, Write("uzo.tobik", Fakes::TobikCartridge("VORPLIN UZO", 3, 1)),
                       (mFolder.Path() / "other.sav").string()};
    // Card 3 at x = 488: "x" at (488 + 147, 58 + 182), 34 x 26.
    Click(488 + 147 + 17, 58 + 182 + 13);
    EXPECT_FALSE(mState.tobik[2].enabled);
    EXPECT_TRUE(mState.tobik[2].rom.empty());
    EXPECT_TRUE(mState.tobik[2].save.empty());
    mState.tobik[2].rom = "/carts/kwev.tobik";
    // With the save field empty, the path is derived from the ROM's by swapping the extension, so
    // kwev.tobik gives kwev.sav.
    EXPECT_EQ(Port::Launcher::TobikSave(mState.tobik[2]), "/carts/kwev.sav");
}

// A whole ROM is read and searched for its picture on the worker: the frame that asks gets the cartridge without it,
// a later frame the picture.
TEST_F(PlayerCards, CoverPictureIsDecodedOffTheFrame) {
    Fakes::CartArtRom spec;
    spec.picture = Fakes::CartCompress(Fakes::CartTestShades(4, 4), 4, 4);
    const std::string rom = Write("uzo.tobik", spec.Build());
    EXPECT_EQ(Port::Launcher::CartArt(rom).width, 0) << "not decoded on the asking thread";
    EXPECT_EQ(DecodedArt(rom).width, 32);
    // CartArt has been called three times by now, once directly and twice in DecodedArt, yet the
    // ROM was decoded once.
    EXPECT_EQ(Port::Launcher::CartReadsForTesting().decodes, 1u);
}

// A FIFO in a card's ROM or save place, of a slot that is on or off, and as a save derived from the ROM's name, is
// refused at once: an ordinary open waits for a writer and held the launcher on its first frame.
TEST_F(PlayerCardScreen, FifosInTheSlotsDoNotHoldTheFrame) {
    const auto fifo = [&](const std::string& name) {
        const std::string path = (mFolder.Path() / name).string();
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and can't
        // be used in a lambda that returns a path.
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
        return path;
    };
    const std::string uzo = Write("uzo.tobik", Fakes::TobikCartridge("VORPLIN UZO", 3, 1));
    // Slot 4 below names derived.tobik and no save, so its derived save path leads to this FIFO.
    fifo("derived.sav");
    mState.tobik[0] = {true, fifo("rom.tobik"), ""};
    mState.tobik[1] = {false, fifo("off.tobik"), fifo("off.sav")};
    mState.tobik[2] = {true, uzo, fifo("uzo.sav")};
    mState.tobik[3] = {true, Write("derived.tobik", Fakes::TobikCartridge("VORPLIN KWEV", 3, 1)), ""};
    // A blocked open on a FIFO without a writer never returns by itself, so only the watchdog can
    // turn that into a failure.
    Fakes::Watchdog watchdog("drawing cards over FIFOs", std::chrono::seconds(20));
    for (int frame = 0; frame < 3; ++frame) {
        mGui.Frame([&] { mWindow.Draw(); });
    }
    // The worker opens ROM paths as well, so it must also get past the FIFO; the next frame then
    // draws with its results.
    Port::Launcher::WaitForCartArtForTesting();
    mGui.Frame([&] { mWindow.Draw(); });
    EXPECT_EQ(InspectCart(mState.tobik[0].rom, "").label, "Not a Tobik ROM");
    EXPECT_EQ(Port::Launcher::CartArt(mState.tobik[0].rom).width, 0);
    // A refused save must not cost the card its cartridge: the label still comes from the ROM, and
    // only the trainer stays empty.
    const CartInfo uzoInfo = InspectCart(uzo, mState.tobik[2].save);
    EXPECT_EQ(uzoInfo.label, "Vorplin Uzo");
    EXPECT_TRUE(uzoInfo.trainerId.empty());
    EXPECT_EQ(InspectCart(mState.tobik[3].rom, Port::Launcher::TobikSave(mState.tobik[3])).kind, "kwev");
}

} // namespace
