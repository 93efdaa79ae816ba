/*
 * Exercises what the start does with the configuration and the recovery marker on disk: moving a
 * legacy configuration, judging, writing and removing the marker, checking the configuration's
 * JSON and making numbered copies of it. Each test that needs files builds them in its own
 * temporary folder, calls one or more of the functions and then reads the folder back. Much of it
 * is about what stands in a file's place, such as a folder, a FIFO or a link, and about what must
 * be left unchanged.
 */
#include "fakes/SmallDisk.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "port/entry/recovery.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

TEST(Recovery, LegacyConfigurationMovesOnlyWhenTheCurrentOneIsMissing) {
    TemporaryFolder folder;
    const fs::path config = folder.File(Port::kConfigFileName);
    const fs::path legacy = folder.File(Port::kLegacyConfigFileName);
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // migration runs.
    std::ofstream(legacy) << R"({"legacy":1})";
    Port::MigrateLegacyConfig(config, legacy);
    EXPECT_EQ(TemporaryFolder::Read(config), R"({"legacy":1})");
    EXPECT_FALSE(fs::exists(legacy));

    std::ofstream(legacy) << R"({"legacy":2})";
    Port::MigrateLegacyConfig(config, legacy);
    EXPECT_EQ(TemporaryFolder::Read(config), R"({"legacy":1})") << "an existing configuration is never replaced";
    EXPECT_TRUE(fs::exists(legacy));
}

TEST(Recovery, LegacyFolderIsNotMoved) {
    TemporaryFolder folder;
    // A folder under the legacy name exists and could be renamed like a file, so existence alone
    // must not start the move.
    fs::create_directory(folder.File(Port::kLegacyConfigFileName));
    Port::MigrateLegacyConfig(folder.File(Port::kConfigFileName), folder.File(Port::kLegacyConfigFileName));
    EXPECT_FALSE(fs::exists(folder.File(Port::kConfigFileName)));
}

TEST(Recovery, MarkerVerdicts) {
    struct Case {
        const char* line;
        bool forceLauncher;
        bool safeMode;
    };
    // Only the exact word "graphics" asks for safe mode. Other text that is not empty still forces
    // the launcher, so "graphics and more" gives true and false.
    const Case cases[] = {
        {"", false, false},
        {"graphics", true, true},
        {"game", true, false},
        {"graphics and more", true, false},
    };
    for (const auto& c : cases) {
        const auto verdict = Port::JudgeRecoveryMarker(c.line);
        EXPECT_EQ(verdict.forceLauncher, c.forceLauncher) << c.line;
        EXPECT_EQ(verdict.safeMode, c.safeMode) << c.line;
    }
}

TEST(Recovery, MarkerHoldsOneWordAndReadsEmptyWhenMissing) {
    TemporaryFolder folder;
    const fs::path marker = folder.File(Port::kRecoveryMarkerName);
    EXPECT_EQ(Port::ReadRecoveryMarker(marker), "");
    Port::WriteRecoveryMarker(marker, "graphics");
    // The second write replaces the first instead of adding a line. The file ends with a newline
    // that the reader strips.
    Port::WriteRecoveryMarker(marker, "game");
    EXPECT_EQ(TemporaryFolder::Read(marker), "game\n");
    EXPECT_EQ(Port::ReadRecoveryMarker(marker), "game");
    Port::RemoveRecoveryMarker(marker);
    EXPECT_FALSE(fs::exists(marker));
}

// Reading a FIFO in the marker's or the configuration's place used to block the start for ever.
TEST(Recovery, SpecialFilesAreReadAsNothingWithoutBlocking) {
    TemporaryFolder folder;
    const fs::path marker = folder.File(Port::kRecoveryMarkerName);
    const fs::path config = folder.File(Port::kConfigFileName);
    ASSERT_EQ(::mkfifo(marker.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    // Neither FIFO has a writer, so an ordinary blocking open for reading would wait here without
    // end.
    Fakes::Watchdog watchdog("reading FIFOs at the start", std::chrono::seconds(20));
    EXPECT_EQ(Port::ReadRecoveryMarker(marker), "");
    EXPECT_EQ(Port::CheckConfigFile(config), "is not a regular file");
}

TEST(Recovery, CopyTakesTheFirstFreeNumber) {
    TemporaryFolder folder;
    const fs::path config = folder.File(Port::kConfigFileName);
    std::ofstream(config) << R"({"a":1})";
    // With 1 and 3 taken, the copy must fill the gap at 2 instead of counting on from the highest
    // number.
    std::ofstream(config.string() + ".before-recovery-1") << "older";
    std::ofstream(config.string() + ".before-recovery-3") << "older";
    const auto copy = Port::MakeRecoveryCopy(config);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->string(), config.string() + ".before-recovery-2");
    EXPECT_EQ(TemporaryFolder::Read(*copy), R"({"a":1})");
    EXPECT_EQ(TemporaryFolder::Read(config.string() + ".before-recovery-1"), "older");
}

TEST(Recovery, NoCopyWhenAllTenThousandNamesAreTaken) {
    TemporaryFolder folder;
    const fs::path config = folder.File(Port::kConfigFileName);
    std::ofstream(config) << "{}";
    // Takes the numbers 1 to 9999 with empty files, which leaves 10000 as the only free one.
    for (int n = 1; n < 10000; ++n) {
        std::ofstream(config.string() + ".before-recovery-" + std::to_string(n));
    }
    // The last free number is still taken; after it there is none.
    const auto last = Port::MakeRecoveryCopy(config);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->string(), config.string() + ".before-recovery-10000");
    // The call above used number 10000, so this one finds no name and returns nothing.
    EXPECT_FALSE(Port::MakeRecoveryCopy(config));
}

TEST(Recovery, ConfigurationMustBeAJsonObject) {
    TemporaryFolder folder;
    const fs::path config = folder.File(Port::kConfigFileName);
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {R"({"Window":{"Width":640}})", true}, {"{}", true}, {"[1, 2]", false},
        {"{\"unterminated\": ", false},        {"", false},
    };
    for (const auto& c : cases) {
        std::ofstream(config, std::ios::trunc) << c.text;
        EXPECT_EQ(Port::CheckConfigFile(config).empty(), c.valid) << c.text;
    }
    std::ofstream(config, std::ios::trunc) << "[1]";
    EXPECT_EQ(Port::CheckConfigFile(config), "Config must be an object");
    // Deep nesting passed this check and then overflowed the stack of the configuration's flattening.
    std::string deep;
    for (int i = 0; i < 50000; i++) {
        deep += "{\"a\":";
    }
    // The braces balance and the innermost value is 1, so the text is valid JSON and only its
    // depth of 50,000 can be the reason for the refusal.
    deep += "1" + std::string(50000, '}');
    std::ofstream(config, std::ios::trunc) << deep;
    EXPECT_NE(Port::CheckConfigFile(config).find("nested deeper than"), std::string::npos);
    EXPECT_EQ(TemporaryFolder::Read(config), deep) << "the check only reads";
    std::ofstream(config, std::ios::trunc) << "[1]";
    EXPECT_EQ(TemporaryFolder::Read(config), "[1]") << "the check only reads";
}

// A link in the marker's place had its file emptied to "game\n", and the next start said the last launch did not
// close normally.
TEST(Recovery, ALinkInTheMarkersPlaceIsTheUsersAndNeverFollowed) {
    TemporaryFolder folder;
    const fs::path notes = folder.File("notes.txt");
    std::ofstream(notes) << "my notes\n";
    const fs::path marker = folder.File(Port::kRecoveryMarkerName);
    fs::create_symlink(notes, marker);
    EXPECT_EQ(Port::ReadRecoveryMarker(marker), "");
    // Both calls must leave the link and its target alone. The checks come after the removal, so
    // they cover the write and the removal together.
    Port::WriteRecoveryMarker(marker, "game");
    Port::RemoveRecoveryMarker(marker);
    EXPECT_TRUE(fs::is_symlink(marker));
    EXPECT_EQ(TemporaryFolder::Read(notes), "my notes\n");
}

// On a full disk the safe mode's copy was left half written under its name.
TEST(Recovery, ACopyCutShortLeavesNoPartOfItself) {
    TemporaryFolder folder;
    const fs::path config = folder.File(Port::kConfigFileName);
    const std::string text = "{\"a\": \"" + std::string(16384, 'x') + "\"}";
    std::ofstream(config) << text;
    // As the program runs: a write past the limit fails with EFBIG.
    const int status =
        Fakes::SmallDisk::RunWithFileSizeLimit(4096, false, [&] { return Port::MakeRecoveryCopy(config) ? 1 : 0; });
    EXPECT_EQ(status, 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // The configuration must be the only entry left, whatever name an unfinished copy might have
    // had.
    EXPECT_EQ(names, std::vector<std::string>{Port::kConfigFileName});
    // Without the limit the same call succeeds, which shows that the limit caused the failure
    // above.
    const auto copy = Port::MakeRecoveryCopy(config);
    ASSERT_TRUE(copy);
    EXPECT_EQ(TemporaryFolder::Read(*copy), text);
}

} // namespace
