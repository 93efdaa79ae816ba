/*
 * Tests how the launcher picks the folder for its logs, config and saves, and how files are then
 * looked up. ResolveAppDirectory ranks plain strings by fixed rules, ChooseWritableAppDirectory
 * replaces an unusable result with a per-user folder and says why, and ChooseCompanionAppDirectory
 * makes a subfolder in whichever of the two was chosen. The Context functions go through the same
 * choice with values from the environment, so their tests first pin the variables that matter.
 */
#include "lumo/core/AppDirectory.h"
#include "lumo/core/Context.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using Fakes::ScopedEnv;
using Fakes::TemporaryFolder;

// Relative overrides are made absolute against the working directory, so the expected paths have
// to be built at run time.
std::string Cwd() {
    return fs::current_path().string();
}

TEST(ResolveAppDirectory, FollowsTheRulesInOrder) {
    // The fields from ExecutableDirectory to Bundle stand in the order of the function's
    // parameters. An empty string means that the source is not set.
    struct Case {
        const char* Name;
        std::string ExecutableDirectory;
        std::string Override;
        std::string Home;
        std::string AppImage;
        std::string Sandbox;
        bool Bundle;
        std::string Expected;
    };
    // The first source that is set wins: the override, the sandbox, the folder of the AppImage,
    // then the executable's folder. A tilde stands for the home only when it is alone or followed
    // by a slash and a home is given, so "~q" becomes a folder of that name under the working
    // directory. With the bundle flag set, the path is cut before the element that ends in ".app"
    // in either case: "/x/Foo.APP/Contents/MacOS/" gives "/x".
    const Case cases[] = {
        {"tilde is the home", "/bin/", "~", "/home/u", "", "", false, "/home/u"},
        {"tilde slash joins the home", "/bin/", "~/games/q", "/home/u", "", "", false, "/home/u/games/q"},
        {"tilde user is relative", "/bin/", "~q", "/home/u", "", "", false, Cwd() + "/~q"},
        {"tilde without home is literal", "/bin/", "~", "", "", "", false, Cwd() + "/~"},
        {"relative override is absolute", "/bin/", "data/q", "/home/u", "", "", false, Cwd() + "/data/q"},
        {"override is normalised", "/bin/", "/opt/q/../r/", "", "", "", false, "/opt/r/"},
        {"override beats everything", "/bin/", "/x", "", "/apps/Q.AppImage", "/sandbox", true, "/x"},
        {"sandbox beats appimage", "/bin/", "", "", "/apps/Q.AppImage", "/sand/./box", false, "/sand/box"},
        {"appimage folder", "/bin/", "", "", "/apps/Q.AppImage", "", false, "/apps"},
        {"executable folder keeps its separator", "/opt/q/bin/", "", "", "", "", false, "/opt/q/bin/"},
        {"bundle folder holds the app", "/x/Foo.APP/Contents/MacOS/", "", "", "", "", true, "/x"},
        {"no bundle found", "/opt/q/bin", "", "", "", "", true, "/opt/q/bin"},
        {"bundle flag clear", "/x/Foo.app/Contents/MacOS", "", "", "", "", false, "/x/Foo.app/Contents/MacOS"},
    };
    for (const auto& c : cases) {
        // Comparing strings makes the exact spelling count. "/opt/q/../r/" must lose "q/.." yet
        // keep its last slash, giving "/opt/r/".
        EXPECT_EQ(Lumo::ResolveAppDirectory(c.ExecutableDirectory, c.Override, c.Home, c.AppImage, c.Sandbox, c.Bundle)
                      .string(),
                  c.Expected)
            << c.Name;
    }
}

TEST(ResolveAppDirectory, FailsWithNothingToGoOn) {
    try {
        // A home is passed on purpose: it serves to expand a tilde and is no folder to fall back
        // on by itself.
        Lumo::ResolveAppDirectory("", "", "/home/u", "", "", false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot locate the launcher folder; set LUMO_HOME.");
    }
}

TEST(ChooseWritableAppDirectory, KeepsAWritableFolder) {
    TemporaryFolder folder;
    // The two "/nowhere" arguments would show up in the result if a fallback were taken although
    // the folder is writable.
    const auto choice = Lumo::ChooseWritableAppDirectory(folder.Path(), "/nowhere", "/nowhere");
    EXPECT_EQ(choice.Path, folder.Path());
    EXPECT_EQ(choice.Kind, Lumo::AppDirectoryKind::Resolved);
}

TEST(ChooseWritableAppDirectory, FallsBackToTheXdgDataFolderAndCreatesIt) {
    TemporaryFolder folder;
    const fs::path missing = folder.Path() / "not-there";
    const fs::path xdg = folder.Path() / "xdg";
    // A resolved folder that does not exist is passed over, not created. The per-user folder is
    // created along with its parents, as "xdg" does not exist yet either.
    const auto choice = Lumo::ChooseWritableAppDirectory(missing, xdg.string(), folder.Path() / "home");
    EXPECT_EQ(choice.Kind, Lumo::AppDirectoryKind::UserFallback);
    EXPECT_EQ(choice.Path, xdg / "quenlow");
    EXPECT_TRUE(fs::is_directory(xdg / "quenlow"));
}

TEST(ChooseWritableAppDirectory, FallsBackToTheHomeWhenXdgIsUnsetOrRelative) {
    TemporaryFolder folder;
    const fs::path missing = folder.Path() / "not-there";
    const fs::path home = folder.Path() / "home";
    // The XDG rules require an absolute path, so a relative value counts as unset. The first round
    // creates the folder under the home and the second finds it already there.
    for (const std::string xdg : {"", "relative/xdg"}) {
        const auto choice = Lumo::ChooseWritableAppDirectory(missing, xdg, home);
        EXPECT_EQ(choice.Kind, Lumo::AppDirectoryKind::UserFallback) << xdg;
        EXPECT_EQ(choice.Path, home / ".local/share/quenlow") << xdg;
    }
    EXPECT_TRUE(fs::is_directory(home / ".local/share/quenlow"));
}

TEST(ChooseWritableAppDirectory, KeepsTheFolderWhenNoUserFolderCanBeMade) {
    TemporaryFolder folder;
    const fs::path missing = folder.Path() / "not-there";
    // With neither an XDG folder nor a home there is no candidate, and the unusable folder is
    // returned so that the caller still has a path to work with.
    const auto noHome = Lumo::ChooseWritableAppDirectory(missing, "", "");
    EXPECT_EQ(noHome.Kind, Lumo::AppDirectoryKind::UnwritableNoFallback);
    EXPECT_EQ(noHome.Path, missing);

    // A file where the per-user folder would go.
    std::ofstream(folder.Path() / "blocker") << "x";
    // No folder can be made beneath a regular file, and the empty home leaves no second candidate.
    const auto blocked = Lumo::ChooseWritableAppDirectory(missing, (folder.Path() / "blocker").string(), "");
    EXPECT_EQ(blocked.Kind, Lumo::AppDirectoryKind::UnwritableNoFallback);
    EXPECT_EQ(blocked.Path, missing);
}

TEST(ChooseWritableAppDirectory, FallsBackFromAReadOnlyFolder) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root can write into read-only folders";
    }
    TemporaryFolder folder;
    const fs::path readOnly = folder.Path() / "system";
    fs::create_directory(readOnly);
    // Read and execute stay set, so the folder can still be entered and lacks nothing but write
    // access.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const auto choice = Lumo::ChooseWritableAppDirectory(readOnly, (folder.Path() / "xdg").string(), "");
    // Write access is restored straight after the call, before the temporary folder is removed at
    // the end of the test.
    fs::permissions(readOnly, fs::perms::owner_all);
    EXPECT_EQ(choice.Kind, Lumo::AppDirectoryKind::UserFallback);
}

// A folder that does not exist was said to be "not writable".
TEST(ChooseWritableAppDirectory, SaysWhyTheFolderWasNotUsed) {
    TemporaryFolder folder;
    std::ofstream(folder.Path() / "a-file") << "x";
    const struct {
        fs::path path;
        const char* why;
    } cases[] = {{folder.Path() / "not-there", "does not exist"}, {folder.Path() / "a-file", "is not a folder"}};
    for (const auto& c : cases) {
        const auto choice = Lumo::ChooseWritableAppDirectory(c.path, (folder.Path() / "xdg").string(), "");
        EXPECT_EQ(choice.Kind, Lumo::AppDirectoryKind::UserFallback) << c.path;
        EXPECT_EQ(choice.Why, c.why) << c.path;
    }
    // The reason is empty when the folder is used as it stands.
    EXPECT_EQ(Lumo::ChooseWritableAppDirectory(folder.Path(), "", "").Why, "");
}

// A demo's files go to a folder of its own in the one the program would use, never to the program's folder itself.
TEST(ChooseCompanionAppDirectory, TakesAFolderOfItsOwnInTheProgramsFolder) {
    TemporaryFolder folder;
    const fs::path xdg = folder.Path() / "xdg";
    // The kind tells how the parent folder was chosen: Resolved here, because the program's own
    // folder is writable and "demo" can be made in it.
    const auto beside = Lumo::ChooseCompanionAppDirectory(folder.Path(), "demo", xdg.string(), "");
    EXPECT_EQ(beside.Kind, Lumo::AppDirectoryKind::Resolved);
    EXPECT_EQ(beside.Path, folder.Path() / "demo");
    EXPECT_TRUE(fs::is_directory(folder.Path() / "demo"));

    // The missing program folder sends the parent to "xdg/quenlow", and the companion is made
    // below that instead.
    const auto fallback = Lumo::ChooseCompanionAppDirectory(folder.Path() / "not-there", "demo", xdg.string(), "");
    EXPECT_EQ(fallback.Kind, Lumo::AppDirectoryKind::UserFallback);
    EXPECT_EQ(fallback.Path, xdg / "quenlow/demo");
    EXPECT_TRUE(fs::is_directory(xdg / "quenlow/demo"));

    std::ofstream(folder.Path() / "taken") << "x";
    // The XDG folder could take the companion, but it is not tried: a file that blocks the name in
    // a usable parent ends the choice.
    const auto blocked = Lumo::ChooseCompanionAppDirectory(folder.Path(), "taken", xdg.string(), "");
    EXPECT_EQ(blocked.Kind, Lumo::AppDirectoryKind::UnwritableNoFallback);
    EXPECT_EQ(blocked.Why, "is not a folder");
}

// Runs with LUMO_HOME, HOME, USERPROFILE, APPIMAGE and XDG_DATA_HOME under the test's control.
class AppDirectoryEnv : public ::testing::Test {
protected:
    // This member must stay first. Members are initialised in order of declaration and mHome and
    // mXdg are built from its path; in reverse order, the variables are restored before the folder
    // goes.
    TemporaryFolder mFolder;
    ScopedEnv mLumoHome{"LUMO_HOME", std::nullopt};
    ScopedEnv mHome{"HOME", (mFolder.Path() / "home").string()};
    ScopedEnv mUserProfile{"USERPROFILE", std::nullopt};
    ScopedEnv mAppImage{"APPIMAGE", std::nullopt};
    ScopedEnv mXdg{"XDG_DATA_HOME", (mFolder.Path() / "xdg").string()};
};

TEST_F(AppDirectoryEnv, LumoHomeWins) {
    ScopedEnv lumoHome("LUMO_HOME", mFolder.Path().string());
    // The AppImage is set as well, to show that LUMO_HOME ranks above it.
    ScopedEnv appImage("APPIMAGE", "/apps/Q.AppImage");
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), mFolder.Path().string());
    EXPECT_EQ(Lumo::Context::GetPathRelativeToAppDirectory("quenlow.cfg.json", "ignored"),
              mFolder.Path().string() + "/quenlow.cfg.json");
}

TEST_F(AppDirectoryEnv, TildeUsesHomeThenUserProfile) {
    // Both folders must exist, or the check for a writable folder would send the result to the XDG
    // folder.
    fs::create_directories(mFolder.Path() / "home");
    fs::create_directories(mFolder.Path() / "profile");
    ScopedEnv lumoHome("LUMO_HOME", "~");
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), (mFolder.Path() / "home").string());

    // An empty HOME counts as unset, which lets USERPROFILE take over. The second call sees the
    // change because the environment is consulted again.
    ScopedEnv emptyHome("HOME", "");
    ScopedEnv profile("USERPROFILE", (mFolder.Path() / "profile").string());
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), (mFolder.Path() / "profile").string());
}

TEST_F(AppDirectoryEnv, AppImageFolderIsUsedWhenWritable) {
    fs::create_directories(mFolder.Path() / "apps");
    ScopedEnv appImage("APPIMAGE", (mFolder.Path() / "apps/Q.AppImage").string());
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), (mFolder.Path() / "apps").string());
}

TEST_F(AppDirectoryEnv, UnwritableFolderFallsBackToTheUserDataFolder) {
    // The AppImage itself need not exist, as only its folder is used. That folder is missing, so
    // the choice moves on to "xdg/quenlow".
    ScopedEnv appImage("APPIMAGE", (mFolder.Path() / "missing/Q.AppImage").string());
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), (mFolder.Path() / "xdg/quenlow").string());
}

TEST_F(AppDirectoryEnv, ExecutableFolderKeepsItsSeparator) {
    char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    const std::string executableDirectory = base;
    // SDL allocates the returned string and the caller must release it with SDL_free, so it is
    // copied first.
    SDL_free(base);
    ASSERT_EQ(executableDirectory.back(), '/');
    if (::access(executableDirectory.c_str(), W_OK | X_OK) != 0) {
        GTEST_SKIP() << "the program's folder is not writable here, so the per-user folder is used";
    }
    EXPECT_EQ(Lumo::Context::GetAppDirectoryPath(), executableDirectory);
    // The name is joined with a slash of its own, so a folder that ends in one gives two in a row,
    // which the system reads as one.
    EXPECT_EQ(Lumo::Context::GetPathRelativeToAppDirectory("a.json"), executableDirectory + "/a.json");
}

TEST_F(AppDirectoryEnv, ChoiceIsLoggedOnce) {
    Fakes::LogCapture log;
    // Earlier tests in the same process may already have logged the choice, so the remembered
    // state is dropped before the calls are counted.
    Lumo::AppDirectory::Reset();
    ScopedEnv lumoHome("LUMO_HOME", mFolder.Path().string());
    for (int i = 0; i < 3; ++i) {
        Lumo::Context::GetAppDirectoryPath();
    }
    EXPECT_EQ(log.Count("for logs, config and saves"), 1u);
}

TEST_F(AppDirectoryEnv, LocateFilePrefersTheAppFolderThenTheExecutableFolder) {
    ScopedEnv lumoHome("LUMO_HOME", mFolder.Path().string());
    // The running test program is a file that certainly sits beside the executable.
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    const std::string bundle = Lumo::Context::GetAppBundlePath();

    // The app folder holds no such file yet, so the search goes on to the executable's folder. The
    // copy made below then takes precedence.
    EXPECT_EQ(Lumo::Context::LocateFileAcrossAppDirs(program), bundle + "/" + program);
    std::ofstream(mFolder.Path() / program) << "x";
    EXPECT_EQ(Lumo::Context::LocateFileAcrossAppDirs(program), mFolder.Path().string() + "/" + program);
    // A file found in neither folder comes back relative to the working directory, not as an empty
    // string.
    EXPECT_EQ(Lumo::Context::LocateFileAcrossAppDirs("nothing.json"), "./nothing.json");
}

TEST(AppBundlePath, IsTheFolderOfTheRunningProgram) {
    EXPECT_EQ(Lumo::Context::GetAppBundlePath(), fs::read_symlink("/proc/self/exe").parent_path().string());
    EXPECT_EQ(Lumo::Context::GetPathRelativeToAppBundle("x"), Lumo::Context::GetAppBundlePath() + "/x");
}

// The cut falls at the last slash and removes it too. In "/quenlow" that slash is at index 0, so
// nothing is left; "quenlow" has none and comes back whole.
TEST(AppBundlePath, CutsAtTheLastSeparator) {
    EXPECT_EQ(Lumo::StripLastPathElement("/opt/q/bin/quenlow"), "/opt/q/bin");
    EXPECT_EQ(Lumo::StripLastPathElement("/quenlow"), "");
    EXPECT_EQ(Lumo::StripLastPathElement("quenlow"), "quenlow");
}

} // namespace
