#include "program/launcher/folder_actions.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The system's folder showing with the box caught, on a PATH that holds only a folder of the test's own: the
// opener found there, or none.
class SystemOpener : public ::testing::Test {
protected:
    // An opener script on the test's PATH.
    void PutOpener(const std::string& body) {
        const fs::path script = mBin.Path() / Port::Launcher::kUrlOpener;
        Fakes::TemporaryFolder::Write(script, "#!/bin/sh\n" + body);
        fs::permissions(script, fs::perms::owner_all);
    }

    Port::Launcher::FolderShowing Showing() {
        Port::Launcher::FolderShowing showing = Port::Launcher::SystemFolderShowing();
        showing.infoBox = [this](const std::string& title, const std::string& text) {
            mBoxes.push_back(title + "|" + text);
        };
        return showing;
    }

    // Polls the openers as the launcher's frames do, until `done` holds or a watchdog's time is up.
    template <typename Done> bool PollUntil(Done done, std::chrono::seconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Port::Launcher::PollFolderOpeners();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    std::string BoxFor(const fs::path& folder) const {
        return "Launcher files|Folder: " + folder.string() +
               "\nOpen this location in your system's file browser. On Android, use your file manager's app-files "
               "view.";
    }

    Fakes::TemporaryFolder mBin{"quenlow-opener-bin"};
    Fakes::TemporaryFolder mHome{"quenlow-opener-home"};
    Fakes::ScopedEnv mPath{"PATH", mBin.Path().string()};
    Fakes::LogCapture mLog;
    std::vector<std::string> mBoxes;
};

struct FailingOpener {
    const char* what;
    const char* script; // empty: no opener on PATH
    const char* logged;
};

// Without a file manager the system cannot open the URL: the box names the folder and the log says why.
TEST_F(SystemOpener, BoxAndLogLineWhenNoOpenerShowsTheFolder) {
    const FailingOpener cases[] = {
        {"no opener at all", "", "xdg-open was not found on PATH"},
        {"an opener with no program for folders", "echo \"no method available for opening '$1'\" >&2\nexit 3\n",
         "xdg-open ended with status 3 (no program to show folders with was found)"},
        {"an opener killed", "kill -9 $$\n", "xdg-open was ended by signal 9"},
    };
    for (const FailingOpener& c : cases) {
        fs::remove(mBin.Path() / Port::Launcher::kUrlOpener);
        if (*c.script != '\0') {
            PutOpener(c.script);
        }
        mBoxes.clear();
        mLog.Clear();
        const fs::path folder = mHome.Path() / "saves";
        Port::Launcher::OpenFolder(folder.string(), Showing());
        ASSERT_TRUE(PollUntil([&] { return !mBoxes.empty(); })) << c.what << ": no box";
        EXPECT_EQ(mBoxes, std::vector<std::string>{BoxFor(folder)}) << c.what;
        EXPECT_TRUE(
            mLog.Contains("No file browser opened " + Port::Launcher::FolderUrl(folder.string()) + ": " + c.logged))
            << c.what << ": " << mLog.Text();
    }
}

// An opener that shows the folder gets its URL whole as its one argument, whatever the folder's name holds, and no
// box follows.
TEST_F(SystemOpener, OpenerThatSucceedsGetsTheUrlAsItsArgument) {
    const fs::path got = mHome.Path() / "argument.txt";
    PutOpener("printf '%s|%s' \"$#\" \"$1\" > '" + got.string() + "'\n");
    const fs::path folder = mHome.Path() / "it's a \"test\"; $(touch no) & `touch no` saves";
    Port::Launcher::OpenFolder(folder.string(), Showing());
    ASSERT_TRUE(PollUntil([&] { return mLog.Contains("shown in the file browser"); })) << mLog.Text();
    EXPECT_TRUE(mBoxes.empty());
    EXPECT_EQ(Fakes::TemporaryFolder::Read(got), "1|" + Port::Launcher::FolderUrl(folder.string()));
    EXPECT_FALSE(fs::exists(mHome.Path() / "no"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "no"));
}

// The launcher never waits for an opener: OpenFolder returns at once, and the box comes when the opener ends.
TEST_F(SystemOpener, SlowOpenerDoesNotHoldTheLauncher) {
    PutOpener("/bin/sleep 2\nexit 4\n");
    const fs::path folder = mHome.Path() / "saves";
    const auto start = std::chrono::steady_clock::now();
    Port::Launcher::OpenFolder(folder.string(), Showing());
    Port::Launcher::PollFolderOpeners();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(mBoxes.empty());
    ASSERT_TRUE(PollUntil([&] { return !mBoxes.empty(); }));
    EXPECT_EQ(mBoxes, std::vector<std::string>{BoxFor(folder)});
    EXPECT_TRUE(mLog.Contains("xdg-open ended with status 4")) << mLog.Text();
}

} // namespace
