/*
 * Checks how the launcher judges a chosen ROM and whether a setup may start without asking.
 * CheckRom returns a short text, empty when the ROM is accepted: it looks at the header first and
 * runs the costlier identity check only if that passes, keeping the latest verdict. The fixture
 * replaces the identity check with one that counts its calls, so tests can tell a fresh verdict
 * from a remembered one. The later tests run without that fixture and cover the real identity
 * check, the wording of the problem list and ReadyToPlay.
 */
#include "program/launcher/rom_choice.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// Builds a zeroed image with only the header fields the check looks at. The size must be at least
// 63, because the region byte at 0x3E is written without a bounds check, and the title has room
// for 30 bytes before it reaches that byte.
std::vector<uint8_t> QzxHeader(uint8_t b0, uint8_t b1, const std::string& title, uint8_t region, size_t size = 64) {
    std::vector<uint8_t> image(size, 0);
    image[0] = b0;
    image[1] = b1;
    std::copy(title.begin(), title.end(), image.begin() + 0x20);
    image[0x3E] = region;
    return image;
}

// Stands in for the identity check: mVerdict is the answer it gives, with empty meaning accepted,
// and mDigests counts how often it was asked. The installed function captures this fixture, so
// TearDown must remove it before the fixture is destroyed.
class RomChoice : public ::testing::Test {
protected:
    void SetUp() override {
        Port::Launcher::SetRomIdentityCheckForTesting([this](const std::string&) {
            ++mDigests;
            return mVerdict;
        });
    }
    void TearDown() override { Port::Launcher::SetRomIdentityCheckForTesting(nullptr); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = mFolder.Path() / name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    Fakes::TemporaryFolder mFolder;
    int mDigests = 0;
    std::string mVerdict;
};

TEST_F(RomChoice, HeaderDecidesBeforeTheDigest) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* result;
    };
    // The first two bytes are judged before the title: the byte-swapped and little-endian cases
    // carry a correct title and region but still get their own message. A header needs 64 bytes,
    // so 63 is refused as no ROM at all, while an empty file reads as one that can't be opened.
    const Case cases[] = {
        {"empty", {}, "Cannot open the file"},
        {"63 bytes", QzxHeader(0x80, 0x37, "VORPLIN TARVEL", 'J', 63), "Not a QZX ROM"},
        {"other game", QzxHeader(0x80, 0x37, "OTHER GAME", 'J'), "Not Pellaroo Tarvel (Japan)"},
        {"other region", QzxHeader(0x80, 0x37, "VORPLIN TARVEL", 'E'), "Not Pellaroo Tarvel (Japan)"},
        {"byte-swapped", QzxHeader(0x37, 0x80, "VORPLIN TARVEL", 'J'), "Byte-swapped (.qzw): use .qzb"},
        {"little-endian", QzxHeader(0x40, 0x12, "VORPLIN TARVEL", 'J'), "Little-endian (.qzx): use .qzb"},
        {"no console ROM", QzxHeader(0x12, 0x34, "VORPLIN TARVEL", 'J'), "Not a QZX ROM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Port::Launcher::CheckRom(Write("rom.qzb", c.bytes)), c.result) << c.name;
    }
    EXPECT_EQ(Port::Launcher::CheckRom(""), "No ROM loaded");
    EXPECT_EQ(Port::Launcher::CheckRom((mFolder.Path() / "missing.qzb").string()), "Cannot open the file");
    // Neither a folder nor a FIFO is waited on.
    const Fakes::Watchdog watchdog("a FIFO as the ROM", std::chrono::seconds(30));
    const fs::path fifo = mFolder.Path() / "pipe.qzb";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Port::Launcher::CheckRom(fifo.string()), "Cannot open the file");
    EXPECT_EQ(Port::Launcher::CheckRom(mFolder.Path().string()), "Cannot open the file");
    // None of the refusals above got as far as the identity check.
    EXPECT_EQ(mDigests, 0);
}

TEST_F(RomChoice, DigestIsComputedOncePerFileVersion) {
    const auto header = QzxHeader(0x80, 0x37, "VORPLIN TARVEL", 'J', 4096);
    const std::string a = Write("a.qzb", header);
    // Same bytes as the first file, so any reuse of a verdict between the two would show up in the
    // count.
    const std::string b = Write("b.qzb", header);
    mVerdict = "Not the original dump";
    EXPECT_EQ(Port::Launcher::CheckRom(a), "Not the original dump");
    EXPECT_EQ(Port::Launcher::CheckRom(a), "Not the original dump");
    // A refusal is remembered just like an acceptance.
    EXPECT_EQ(mDigests, 1);

    // A touch is a new version.
    fs::last_write_time(a, fs::last_write_time(a) + std::chrono::seconds(5));
    // The verdict changes along with the file, so a stale remembered answer would show in the text
    // as well as in the count.
    mVerdict = "";
    EXPECT_EQ(Port::Launcher::CheckRom(a), "");
    EXPECT_EQ(mDigests, 2);

    // One entry: A, B, A computes three times.
    Port::Launcher::CheckRom(b);
    // The count goes from 2 to 3 for B and to 4 for A again, because B took the only entry.
    Port::Launcher::CheckRom(a);
    EXPECT_EQ(mDigests, 4);
}

TEST(RomChoiceIdentity, BarTextsStayShort) {
    Fakes::TemporaryFolder folder;
    // Unsets the variable for this test, so that a value in the developer's environment can't
    // change the verdict.
    Fakes::ScopedEnv any("PORT_ANY_ROM", std::nullopt);
    const fs::path path = folder.Path() / "rom.qzb";
    auto image = QzxHeader(0x80, 0x37, "VORPLIN TARVEL", 'J', 4096);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), 4096);
    // The header is valid but the rest is zeros, so the image passes the header check and is
    // refused by the real identity check.
    EXPECT_EQ(Port::Launcher::CheckRom(path.string()), "Not the original dump");
}

TEST(CheckTextTests, ErrorsThenNoticesEachFollowedByABlankLine) {
    EXPECT_EQ(Port::Launcher::CheckText({}), "All selected files and save locations are ready.");
    // Errors are the first list and notices the second. The last entry also ends in a blank line.
    EXPECT_EQ(Port::Launcher::CheckText({{"a", "b"}, {"c"}}), "Error: a\n\nError: b\n\nNotice: c\n\n");
}

TEST(ReadyToPlayTests, OnlyAClearSetupPlaysWithoutAsking) {
    Fakes::TemporaryFolder folder;
    // No box can be answered here: a setup with notices needs the user's "Play anyway".
    Fakes::ScopedEnv noBoxes("PORT_NO_MESSAGEBOX", "1");
    Port::Launcher::State state;
    state.save = (folder.Path() / "saves/tarvel.sra").string();
    // Neither the saves folder nor the save exists yet, and that alone doesn't call for a
    // question.
    EXPECT_TRUE(Port::Launcher::ReadyToPlay(state, folder.Path()));

    // A cartridge whose save does not exist yet is a notice.
    const std::vector<uint8_t> rom = Fakes::TobikCartridge("VORPLIN UZO", 3);
    const fs::path cart = folder.Path() / "uzo.gb";
    Fakes::TemporaryFolder::Write(cart, std::string(rom.begin(), rom.end()));
    state.tobik[0] = {true, cart.string(), ""};
    EXPECT_FALSE(Port::Launcher::ReadyToPlay(state, folder.Path()));

    // A missing ROM also gives false. With boxes turned off the result doesn't tell an error from
    // an unanswered notice.
    state.tobik[0] = {true, (folder.Path() / "missing.gb").string(), ""};
    EXPECT_FALSE(Port::Launcher::ReadyToPlay(state, folder.Path()));
}

} // namespace
