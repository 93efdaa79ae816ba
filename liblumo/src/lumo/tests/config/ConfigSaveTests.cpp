#include "lumo/config/Config.h"
#include "lumo/utils/AtomicFile.h"

#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Fakes::LogCapture;
using Fakes::TemporaryFolder;
using Lumo::Config;

constexpr const char* sOldFile = "{\n    \"Old\": 1\n}";

class ConfigSave : public ::testing::Test {
protected:
    TemporaryFolder mDir;
    std::string mPath = mDir.File("quenlow.cfg.json");

    // Temporary files left in the folder; a save leaves none, whatever its outcome.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mDir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".tmp")) {
                names.push_back(name);
            }
        }
        return names;
    }
};

std::string NestedObjects(int depth) {
    std::string text;
    for (int i = 0; i < depth; i++) {
        text += "{\"a\":";
    }
    text += "1";
    text.append(static_cast<size_t>(depth), '}');
    return text;
}

// A node of the file in the way of a setting (an array or a value where its block goes, a block where its value goes)
// kept the setting from ever being stored. The setting replaces it once the file is kept beside it; a setting of
// this run in the way of another stays, and the other is dropped alone as before.
TEST_F(ConfigSave, AFileNodeInTheWayOfASettingIsReplacedAndTheFileKept) {
    struct Case {
        const char* file;
        const char* key;
        const char* saved;
    };
    const Case cases[] = {
        {R"({"A": [1, 2], "K": 1})", "A.B", R"({"A": {"B": 5}, "K": 1})"},
        {R"({"A": "text", "K": 1})", "A.B.C", R"({"A": {"B": {"C": 5}}, "K": 1})"},
        {R"({"A": {"B": 7}, "K": 1})", "A.B.C", R"({"A": {"B": {"C": 5}}, "K": 1})"},
        {R"({"A": {"B": {"C": 1, "D": 2}}, "K": 1})", "A.B", R"({"A": {"B": 5}, "K": 1})"},
        {R"({"A": {"L": [1]}, "K": 1})", "A.L.0", R"({"A": {"L": [5]}, "K": 1})"},
    };
    for (const Case& c : cases) {
        fs::remove_all(mDir.Path());
        fs::create_directories(mDir.Path());
        TemporaryFolder::Write(mPath, c.file);
        LogCapture log;
        Config config(mPath, nullptr);
        config.SetInt(c.key, 5);
        // An index into an array of the file takes the element's place: nothing is replaced or kept then.
        const bool replaced = std::string(c.key) != "A.L.0";
        if (replaced) {
            EXPECT_EQ(config.GetInt(c.key, 0), 5) << c.file;
        }
        config.Save();
        EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(c.saved)) << c.file;
        EXPECT_EQ(fs::exists(mPath + ".broken-1"), replaced) << c.file;
        if (replaced) {
            EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-1"), c.file);
            EXPECT_TRUE(log.Contains("Kept the config file " + mPath + " as " + mPath + ".broken-1")) << log.Text();
        }
        config.SetInt("K", 2);
        config.Save();
        EXPECT_FALSE(fs::exists(mPath + ".broken-2")) << c.file;
    }
    // Two settings of this run that cannot stand together: the first stays, the file holds no copy.
    fs::remove(mPath + ".broken-1");
    TemporaryFolder::Write(mPath, "{}");
    Config config(mPath, nullptr);
    config.SetInt("A", 1);
    config.SetInt("A.B", 2);
    config.Save();
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": 1})"));
    EXPECT_FALSE(fs::exists(mPath + ".broken-1"));
}

TEST_F(ConfigSave, SavedFileMatchesTheExpectedBytes) {
    Config config(mPath, nullptr);
    config.SetInt("Window.Width", 640);
    config.SetInt("Window.PositionX", -20);
    config.SetBool("Window.Fullscreen.Enabled", false);
    config.SetString("Window.Backend.Name", "OpenGL");
    config.SetUInt("ConfigVersion", 3);
    config.SetFloat("Sound.Volume", 0.1f);
    config.SetFloat("Sound.Whole", 1.0f);
    config.SetString("Player.Name", "Zo\u00eb \u2606");
    config.Save();

    const std::string expected = "{\n"
                                 "    \"ConfigVersion\": 3,\n"
                                 "    \"Player\": {\n"
                                 "        \"Name\": \"Zo\u00eb \u2606\"\n"
                                 "    },\n"
                                 "    \"Sound\": {\n"
                                 "        \"Volume\": 0.10000000149011612,\n"
                                 "        \"Whole\": 1.0\n"
                                 "    },\n"
                                 "    \"Window\": {\n"
                                 "        \"Backend\": {\n"
                                 "            \"Name\": \"OpenGL\"\n"
                                 "        },\n"
                                 "        \"Fullscreen\": {\n"
                                 "            \"Enabled\": false\n"
                                 "        },\n"
                                 "        \"PositionX\": -20,\n"
                                 "        \"Width\": 640\n"
                                 "    }\n"
                                 "}";
    EXPECT_EQ(TemporaryFolder::Read(mPath), expected);
    EXPECT_TRUE(TemporaryFiles().empty());
}

TEST_F(ConfigSave, EmptyConfigurationSavesAnEmptyObject) {
    Config config(mPath, nullptr);
    config.Save();
    EXPECT_EQ(TemporaryFolder::Read(mPath), "{}");
}

// The old file must be replaced, never rewritten: a second name for it still shows the old bytes.
TEST_F(ConfigSave, ReplacesTheFileInsteadOfTruncatingIt) {
    TemporaryFolder::Write(mPath, sOldFile);
    const std::string secondName = mDir.File("hardlink");
    fs::create_hard_link(mPath, secondName);
    Config config(mPath, nullptr);
    config.SetInt("New", 2);
    config.Save();
    EXPECT_EQ(TemporaryFolder::Read(secondName), sOldFile);
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"New": 2, "Old": 1})"));
}

// A save of what the file already holds leaves the file itself in place (no new file renamed over it, no synced
// write); a save of anything else replaces it.
TEST_F(ConfigSave, SavingWhatTheFileHoldsLeavesItInPlace) {
    Config config(mPath, nullptr);
    config.SetInt("Window.Width", 640);
    config.Save();
    const auto inodeOf = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    const ino_t first = inodeOf(mPath);
    ASSERT_NE(first, 0u);
    // A second name for the file shows whether a later save replaced it.
    const std::string secondName = mDir.File("hardlink");
    fs::create_hard_link(mPath, secondName);
    config.SetInt("Window.Width", 640);
    EXPECT_TRUE(config.TrySave());
    EXPECT_EQ(inodeOf(mPath), first);
    EXPECT_TRUE(TemporaryFiles().empty());

    config.SetInt("Window.Width", 800);
    EXPECT_TRUE(config.TrySave());
    EXPECT_NE(inodeOf(mPath), first);
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"Window": {"Width": 800}})"));
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(secondName)), Json::parse(R"({"Window": {"Width": 640}})"));
}

struct SaveFailure {
    const char* name;
    // Prepares the failure; returns false when this system cannot show it.
    std::function<bool(const std::string& path, const std::string& dir)> arrange;
    const char* logLine;
    bool tempMustBeGone;
};

void PrintTo(const SaveFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class ConfigSaveFailure : public ConfigSave, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(ConfigSaveFailure, KeepsThePreviousFileAndSaysWhy) {
    TemporaryFolder::Write(mPath, sOldFile);
    Config config(mPath, nullptr);
    config.SetInt("New", 2);
    if (!GetParam().arrange(mPath, mDir.Path())) {
        GTEST_SKIP() << "this system cannot show the failure";
    }
    LogCapture log;
    EXPECT_FALSE(config.TrySave());
    const std::string expectedLine = fmt::format(fmt::runtime(GetParam().logLine), fmt::arg("path", mPath));
    EXPECT_TRUE(log.Contains("[error] " + expectedLine)) << log.Text();
    Lumo::AtomicFile::SetSyncForTesting(nullptr);
    if (fs::is_regular_file(mPath)) {
        EXPECT_EQ(TemporaryFolder::Read(mPath), sOldFile);
    }
    if (GetParam().tempMustBeGone) {
        EXPECT_TRUE(TemporaryFiles().empty()) << "a half-written temporary file is removed";
    }
    fs::permissions(mDir.Path(), fs::perms::owner_all, fs::perm_options::add);
}

bool WritesAreRefusedIn(const std::string& dir) {
    const std::string probe = dir + "/probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) {
        return true;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigSaveFailure,
    ::testing::Values(SaveFailure{"ReadOnlyFolder",
                                  [](const std::string&, const std::string& dir) {
                                      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
                                      // Root ignores the permission bits.
                                      return WritesAreRefusedIn(dir);
                                  },
                                  "Failed to save config file {path}: cannot create {path}.", false},
                      SaveFailure{"DiskFull",
                                  [](const std::string&, const std::string&) {
                                      Lumo::AtomicFile::SetSyncForTesting([](int) {
                                          errno = ENOSPC;
                                          return -1;
                                      });
                                      return true;
                                  },
                                  "Failed to save config file {path}: write failed; the previous file was kept", true},
                      SaveFailure{"CannotReplace",
                                  [](const std::string& path, const std::string&) {
                                      // A folder in the file's place cannot be replaced by a file.
                                      fs::remove(path);
                                      fs::create_directory(path);
                                      TemporaryFolder::Write(path + "/inside", "x");
                                      return true;
                                  },
                                  "Failed to save config file {path}: cannot replace it; the previous file was kept",
                                  true}),
    [](const ::testing::TestParamInfo<SaveFailure>& param) { return std::string(param.param.name); });

// Invalid UTF-8 makes the JSON library's strict writer throw. One such value used to stop every later save for
// good; then it was written with U+FFFD, and a file name in another encoding named no file after a restart. Values
// are stored so that they read back the same; a key's bad bytes are still written as U+FFFD.
TEST_F(ConfigSave, TextThatIsNotUtf8IsSavedSoThatValuesReadBackTheSame) {
    TemporaryFolder::Write(mPath, sOldFile);
    Config config(mPath, nullptr);
    config.SetString("Player.Name", "Caf\xe9 Sans");
    config.SetInt("Player.Level", 3);
    LogCapture log;
    EXPECT_TRUE(config.TrySave());
    EXPECT_FALSE(log.Contains("[warning]")) << log.Text();
    const Json saved = Json::parse(TemporaryFolder::Read(mPath));
    EXPECT_EQ(saved["Player"]["Name"], std::string("\0Caf%E9 Sans", 12));
    EXPECT_EQ(saved["Player"]["Level"], 3);
    EXPECT_EQ(Config(mPath, nullptr).GetString("Player.Name"), "Caf\xe9 Sans");
    EXPECT_TRUE(TemporaryFiles().empty());

    config.SetString("Player.\xff", "x");
    EXPECT_TRUE(config.TrySave());
    EXPECT_TRUE(log.Contains("[warning] Config file " + mPath + ": ")) << log.Text();
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath))["Player"]["\uFFFD"], "x");
    EXPECT_EQ(Config(mPath, nullptr).GetString("Player.Name"), "Caf\xe9 Sans");
}

// Another program saving the same file used to share the one temporary name, opened with truncation: each could
// empty or splice the other's half-written file, and the rename published it.
TEST_F(ConfigSave, AnotherSaversTemporaryFileIsNeitherTouchedNorInTheWay) {
    const std::string othersTemporary = mPath + ".tmp";
    TemporaryFolder::Write(othersTemporary, "{\n    \"Other\": ");
    Config config(mPath, nullptr);
    config.SetInt("Mine", 1);
    EXPECT_TRUE(config.TrySave());
    EXPECT_EQ(TemporaryFolder::Read(mPath), "{\n    \"Mine\": 1\n}");
    EXPECT_EQ(TemporaryFolder::Read(othersTemporary), "{\n    \"Other\": ");
}

struct BrokenFile {
    const char* name;
    std::string text;
};

void PrintTo(const BrokenFile& file, std::ostream* out) {
    *out << file.name;
}

class ConfigBrokenFile : public ConfigSave, public ::testing::WithParamInterface<BrokenFile> {};

// Whatever cannot be read is kept aside before anything can be saved over it.
TEST_P(ConfigBrokenFile, IsKeptAsideAndTheConfigurationStartsEmpty) {
    const std::string broken = GetParam().text;
    TemporaryFolder::Write(mPath, broken);
    LogCapture log;
    Config config(mPath, nullptr);
    EXPECT_TRUE(log.Contains("[error] Failed to parse config file " + mPath + ": ")) << log.Text();
    EXPECT_TRUE(log.Contains("Kept the unreadable config file " + mPath + " as " + mPath + ".broken-1")) << log.Text();
    EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-1"), broken);
    EXPECT_EQ(config.GetNestedJson(), Json::object());
    EXPECT_FALSE(config.Contains("a"));

    config.SetInt("Fresh", 1);
    config.Save();
    EXPECT_EQ(TemporaryFolder::Read(mPath), "{\n    \"Fresh\": 1\n}");
    EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-1"), broken);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ConfigBrokenFile,
                         ::testing::Values(BrokenFile{"Truncated", "{ \"a\": "}, BrokenFile{"Empty", ""},
                                           // Flattening recursed once per level: a stack overflow at every start.
                                           BrokenFile{"NestedTooDeep", NestedObjects(20000)},
                                           BrokenFile{"TrailingText", "{\"a\": 1} trailing"},
                                           BrokenFile{"Comment", "// comment\n{\"a\": 1}"},
                                           BrokenFile{"TopLevelArray", "[1, 2]"}, BrokenFile{"TopLevelNumber", "42"},
                                           BrokenFile{"TopLevelText", "\"text\""},
                                           BrokenFile{"NotUtf8", "{\"a\": \"\xff\"}"}),
                         [](const ::testing::TestParamInfo<BrokenFile>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(ConfigSave, EachBrokenFileGetsTheNextFreeNumber) {
    TemporaryFolder::Write(mPath + ".broken-1", "older");
    TemporaryFolder::Write(mPath, "{");
    Config config(mPath, nullptr);
    EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-2"), "{");
    TemporaryFolder::Write(mPath, "}");
    config.Reload();
    EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-3"), "}");
    EXPECT_EQ(TemporaryFolder::Read(mPath + ".broken-1"), "older");
}

// When a broken file cannot be moved aside it stays where it is, and saving must not replace it.
TEST_F(ConfigSave, BrokenFileThatCannotBeMovedAsideIsNeverReplaced) {
    // The aside name is one byte longer than a file name may be.
    const std::string path = mDir.File(std::string(255 - std::string(".broken-1").size() + 1, 'c'));
    TemporaryFolder::Write(path, "{ broken");
    LogCapture log;
    Config config(path, nullptr);
    EXPECT_TRUE(log.Contains("Could not keep the unreadable config file " + path + " aside")) << log.Text();
    config.SetInt("New", 1);
    EXPECT_FALSE(config.TrySave());
    EXPECT_TRUE(log.Contains("[error] Failed to save config file " + path)) << log.Text();
    EXPECT_EQ(TemporaryFolder::Read(path), "{ broken");
}

// A file whose state cannot even be asked for may still hold the user's settings: it is never replaced.
TEST_F(ConfigSave, FileThatCannotBeLookedAtIsNeverReplaced) {
    fs::create_symlink(mPath, mPath); // a link to itself: every look at it fails
    LogCapture log;
    Config config(mPath, nullptr);
    EXPECT_TRUE(log.Contains("[error] Unexpected error loading config file " + mPath + ": ")) << log.Text();
    config.SetInt("New", 1);
    EXPECT_FALSE(config.TrySave());
    EXPECT_TRUE(fs::is_symlink(mPath));
    EXPECT_EQ(fs::read_symlink(mPath), mPath);
}

TEST_F(ConfigSave, MissingFileOrFolderInItsPlaceStartsEmpty) {
    {
        Config config(mPath, nullptr);
        EXPECT_EQ(config.GetInt("a", 3), 3);
    }
    fs::create_directory(mPath);
    LogCapture log;
    Config config(mPath, nullptr);
    EXPECT_EQ(config.GetInt("a", 3), 3);
    EXPECT_TRUE(fs::is_directory(mPath));
    EXPECT_EQ(log.Text().find("[error]"), std::string::npos) << log.Text();
}

} // namespace
