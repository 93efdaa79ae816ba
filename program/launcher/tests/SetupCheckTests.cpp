/*
 * Runs Port::CheckLauncherFiles on real files in a temporary folder and compares the error and
 * warning texts it returns. Helpers build save images with a valid checksum or swapped byte order,
 * and the fixture supplies the paths and four cartridge slots. Each test arranges files and slots
 * first and then calls Check, which passes both on. Messages count players from 1, while mSlots
 * counts from 0.
 */
#include "program/launcher/setup_check.h"

#include "fakes/SramImages.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;

// The iterator range keeps zero bytes, which a C string would cut off.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    Fakes::TemporaryFolder::Write(path, std::string(bytes.begin(), bytes.end()));
}

// A 32 KiB handheld save whose main checksum holds at `checksum` (0x3594 Japanese, 0x3523 Western).
std::vector<uint8_t> TobikSaveImage(size_t checksum) {
    std::vector<uint8_t> save(32768, 0);
    save[0x2598] = 0x50;
    uint32_t sum = 0;
    for (size_t i = 0x2598; i < checksum; ++i) {
        sum += save[i];
    }
    // The checksum is the inverted low byte of the sum from 0x2598 up to, but not including, its
    // own place. Only 0x50 is nonzero here, so 0xAF is stored. An image made for 0x3594 holds 0 at
    // 0x3523, where a Western cartridge would need 0xAF; the mismatch case below relies on that.
    save[checksum] = static_cast<uint8_t>(~sum);
    return save;
}

// Reverses each group of four bytes, so 01 02 03 04 becomes 04 03 02 01. One to three bytes left
// at the end stay as they are. Writing the bound as i + 3 avoids unsigned underflow on images
// shorter than four bytes.
std::vector<uint8_t> WordSwapped(std::vector<uint8_t> image) {
    for (size_t i = 0; i + 3 < image.size(); i += 4) {
        std::reverse(image.begin() + static_cast<long>(i), image.begin() + static_cast<long>(i) + 4);
    }
    return image;
}

class SetupCheck : public ::testing::Test {
protected:
    // The fixture does not create this folder, so most tests also run the check without it.
    fs::path App() const { return mFolder.Path() / "app"; }
    fs::path At(const std::string& name) const { return mFolder.Path() / name; }
    Port::LauncherCheck Check(const std::string& save) const { return Port::CheckLauncherFiles(App(), save, mSlots); }
    // Fills and enables a slot in one step. Tests that go through several arrangements clear
    // mSlots between them, so that an earlier slot adds no messages.
    void Slot(size_t i, const fs::path& rom, const fs::path& save) { mSlots[i] = {true, rom.string(), save.string()}; }

    Fakes::TemporaryFolder mFolder;
    std::array<Port::LauncherSlot, 4> mSlots;
};

using Lines = std::vector<std::string>;

TEST_F(SetupCheck, ConsoleSaveCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // empty: no file
        Lines errors;
        Lines warnings;
    };
    const std::string saveText = At("save.sra").string();
    const Case cases[] = {
        {"absent", {}, {}, {}},
        {"blank", std::vector<uint8_t>(32768, 0), {}, {}},
        {"console order", Fakes::FreshSram(), {}, {}},
        {"word swapped",
         WordSwapped(Fakes::FreshSram()),
         {},
         {"Tarvel save: The save is in word-swapped (Mervane) byte order; the game rewrites it in QZX byte order when "
          "it starts (the "
          "original is kept in <save>.backups)."}},
        {"one byte too many",
         std::vector<uint8_t>(32769, 0),
         {"Tarvel save: Save has the wrong size or cannot be read: " + saveText},
         {}},
    };
    for (const auto& c : cases) {
        // All cases share one path, so the previous file has to go before the "absent" and later
        // cases. Removing a file that does not exist is no error.
        fs::remove(At("save.sra"));
        if (!c.bytes.empty()) {
            WriteBytes(At("save.sra"), c.bytes);
        }
        const auto check = Check(saveText);
        EXPECT_EQ(check.errors, c.errors) << c.name;
        EXPECT_EQ(check.warnings, c.warnings) << c.name;
    }
}

TEST_F(SetupCheck, EmptySavePathAndAbsentSaveFolder) {
    EXPECT_EQ(Check("").errors, Lines{"Tarvel save: Choose a save location."});
    const fs::path save = At("new/folder/tarvel.sra");
    // A missing folder is no error, because the check creates the whole path itself.
    EXPECT_TRUE(Check(save.string()).errors.empty());
    EXPECT_TRUE(fs::is_directory(save.parent_path()));
    // The probe leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(save.parent_path()));
}

TEST_F(SetupCheck, AFileWhereTheSaveFolderGoes) {
    // The save's parent is now a regular file, so no folder can be made there. The single error
    // names that parent, not the save.
    WriteBytes(At("blocker"), {1});
    const auto check = Check(At("blocker/tarvel.sra").string());
    ASSERT_EQ(check.errors.size(), 1u);
    EXPECT_EQ(check.errors[0], "Tarvel save: Cannot create folder: " + At("blocker").string());
}

TEST_F(SetupCheck, ConfigurationThatIsNoFile) {
    // A directory under the configuration's name cannot be opened for writing as a file. Reading
    // errors[0] also fixes that this problem is reported first.
    fs::create_directories(App() / "quenlow.cfg.json");
    const auto check = Check(At("save.sra").string());
    ASSERT_FALSE(check.errors.empty());
    EXPECT_EQ(check.errors[0], "Settings: File is not writable: " + (App() / "quenlow.cfg.json").string());
}

TEST_F(SetupCheck, CartridgeCases) {
    struct Case {
        const char* name;
        std::vector<uint8_t> rom;
        std::vector<uint8_t> save; // empty: no file
        Lines errors;
        Lines warnings;
    };
    const std::string p = "Player 2: ";
    // The cartridge's second argument is the RAM code and the third the region, 0 for Japanese and
    // 1 for Western. Sizes do not rise with the code: 2 is 8 KiB, 3 is 32, 5 is 64 and 4 is 128. A
    // missing save or a bad checksum only warns, while a wrong size is an error. An error ending
    // in "SAVE" has that word replaced in the loop by the case's save path.
    const Case cases[] = {
        {"Japanese cartridge with a good save",
         Fakes::TobikCartridge("VORPLIN UZO", 3, 0),
         TobikSaveImage(0x3594),
         {},
         {}},
        {"Western cartridge with a good save",
         Fakes::TobikCartridge("VORPLIN KWEV", 3, 1),
         TobikSaveImage(0x3523),
         {},
         {}},
        {"Western cartridge reads its checksum at 0x3523",
         Fakes::TobikCartridge("VORPLIN KWEV", 3, 1),
         TobikSaveImage(0x3594),
         {},
         {p + "Trainer checksum is not valid; the save may be blank, damaged or incompatible with this cartridge."}},
        {"no save yet",
         Fakes::TobikCartridge("VORPLIN UZO", 3),
         {},
         {},
         {p + "No battery save yet; a new game will start. Dovel features require saved progress."}},
        {"8 KiB RAM gets no checksum test",
         Fakes::TobikCartridge("VORPLIN UZO", 2),
         std::vector<uint8_t>(8192, 0),
         {},
         {}},
        {"128 KiB RAM of code 4", Fakes::TobikCartridge("VORPLIN UZO", 4), std::vector<uint8_t>(131072, 0), {}, {}},
        {"64 KiB RAM of code 5", Fakes::TobikCartridge("VORPLIN UZO", 5), std::vector<uint8_t>(65536, 0), {}, {}},
        {"save of the wrong size",
         Fakes::TobikCartridge("VORPLIN UZO", 2),
         std::vector<uint8_t>(32768, 0),
         {p + "Save has the wrong size or cannot be read: " + "SAVE"},
         {}},
        {"unknown edition",
         Fakes::TobikCartridge("OTHER GAME", 3),
         TobikSaveImage(0x3594),
         {},
         {p + "This cartridge is not a recognized Uzo, Palim, Kwev or Cirvan release; Tarvel compatibility is not "
              "assured."}},
        {"no battery RAM",
         Fakes::TobikCartridge("VORPLIN UZO", 0),
         {},
         {p + "Cartridge has no supported battery RAM."},
         {}},
        {"RAM code above 5",
         Fakes::TobikCartridge("VORPLIN UZO", 6),
         {},
         {p + "Cartridge has no supported battery RAM."},
         {}},
        {"bad header checksum",
         Fakes::TobikCartridge("VORPLIN UZO", 3, 0, 0, true),
         {},
         {p + "Tobik ROM header or size is invalid. Choose a complete cartridge dump."},
         {}},
        {"40,000 bytes",
         [] {
             // Resizing keeps the leading bytes, so the header stays as built and the length alone
             // causes the error.
             auto rom = Fakes::TobikCartridge("VORPLIN UZO", 3);
             rom.resize(40000);
             return rom;
         }(),
         {},
         {p + "Tobik ROM header or size is invalid. Choose a complete cartridge dump."},
         {}},
        {"9 MiB", std::vector<uint8_t>(9u << 20, 0), {}, {p + "Choose a readable Tobik ROM."}, {}},
        {"too short", std::vector<uint8_t>(1000, 0), {}, {p + "Choose a readable Tobik ROM."}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path rom = At("case" + std::to_string(n) + "/cart.gb");
        // The increment belongs in this second path, so that ROM and save land in the same
        // numbered folder. A folder per case also keeps an earlier save from turning up in "no
        // save yet".
        const fs::path save = At("case" + std::to_string(n++) + "/cart.sav");
        WriteBytes(rom, c.rom);
        if (!c.save.empty()) {
            WriteBytes(save, c.save);
        }
        mSlots = {};
        mSlots[0].rom = rom.string(); // disabled: never looked at
        Slot(1, rom, save);
        const auto check = Check(At("tarvel.sra").string());
        Lines errors = c.errors;
        for (auto& e : errors) {
            // Cuts the four letters and appends the real path, which is not known until the folder
            // number is.
            if (e.ends_with("SAVE")) {
                e = e.substr(0, e.size() - 4) + save.string();
            }
        }
        EXPECT_EQ(check.errors, errors) << c.name;
        EXPECT_EQ(check.warnings, c.warnings) << c.name;
    }
}

TEST_F(SetupCheck, SharedSavesAreFoundThroughLinksToo) {
    WriteBytes(At("uzo.gb"), Fakes::TobikCartridge("VORPLIN UZO", 3));
    WriteBytes(At("uzo.sav"), TobikSaveImage(0x3594));
    fs::create_symlink(At("uzo.sav"), At("link.sav"));
    const std::string duplicate = "Two active cartridges share the same save file. Choose separate saves.";

    // Both slots reach uzo.sav, one of them through the link, so comparing path texts would miss
    // it. The later slot gets the error, and sharing uzo.gb as the ROM brings none.
    Slot(0, At("uzo.gb"), At("uzo.sav"));
    Slot(1, At("uzo.gb"), At("link.sav"));
    EXPECT_EQ(Check(At("tarvel.sra").string()).errors, Lines{"Player 2: " + duplicate});

    mSlots = {};
    // A cartridge may not use the console's own save either. Slot 2 is reported as Player 3, and
    // the search allows other errors beside this one.
    Slot(2, At("uzo.gb"), At("tarvel.sra"));
    WriteBytes(At("tarvel.sra"), std::vector<uint8_t>(32768, 0));
    const auto onConsoleSave = Check(At("tarvel.sra").string());
    EXPECT_NE(std::find(onConsoleSave.errors.begin(), onConsoleSave.errors.end(), "Player 3: " + duplicate),
              onConsoleSave.errors.end());

    mSlots = {};
    // With the ROM as its own save, the slot gets a message of its own instead of the one about
    // sharing.
    Slot(0, At("uzo.gb"), At("uzo.gb"));
    const auto onRom = Check(At("tarvel.sra").string());
    EXPECT_NE(std::find(onRom.errors.begin(), onRom.errors.end(),
                        "Player 1: The save points to the ROM itself. Choose a separate .sav file."),
              onRom.errors.end());
}

} // namespace
