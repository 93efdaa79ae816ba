/*
 * Checks how a Lumo::Context is put together: Context::CreateInstance with small hand-written
 * components, the thread count formula, and the full DefaultComposition::CreateContext. The
 * fixture points LUMO_HOME at a temporary folder, and Compose builds a context there from a list
 * of archives, a window and a control deck. Outcomes are read from the context's children, from
 * the log file in that folder and from the recorded error boxes. A failing composition returns
 * null, whereas CreateInstance lets a component's exception through to its caller.
 */
#include "fakes/FakeWindow.h"
#include "fakes/LogCapture.h"
#include "fakes/NullControlDeck.h"
#include "fakes/ResourceSetup.h"
#include "fakes/ScopedEnv.h"
#include "fakes/SignalStateGuard.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/ZipWriter.h"
#include "lumo/audio/Audio.h"
#include "lumo/audio/AudioPlayer.h"
#include "lumo/composition/DefaultComposition.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/core/Bridge.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/debug/CrashHandler.h"
#include "lumo/events/Events.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/archive/Archive.h"
#include "lumo/resource/archive/ArchiveManager.h"
#include "lumo/thread/ThreadPool.h"
#include "lumo/window/FileDrop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Appends its name to the test's list on initialisation, so the list shows the order and would
// also show a component initialised twice.
class InitRecorder : public Lumo::Component {
public:
    InitRecorder(std::string name, std::vector<std::string>* order) : Lumo::Component(std::move(name)), mOrder(order) {}

protected:
    void OnInit(const nlohmann::json&) override { mOrder->push_back(GetName()); }

private:
    // Borrowed: the vector must outlive the component.
    std::vector<std::string>* mOrder;
};

// Fails in OnInit, to follow an exception from a component's start up to the caller of
// CreateInstance.
class ThrowingComponent : public Lumo::Component {
public:
    ThrowingComponent() : Lumo::Component("Throwing") {}

protected:
    void OnInit(const nlohmann::json&) override { throw std::runtime_error("cannot start"); }
};

class RecordingBridge : public Lumo::Bridge {
public:
    RecordingBridge() : Lumo::Bridge("Bridge") {}
    // Weak, because the context holds the bridge as a child; a shared pointer back would keep both
    // alive for good.
    std::weak_ptr<Lumo::Context> UpdatedWith;
    void UpdateCaches(const std::shared_ptr<Lumo::Context>& context) override { UpdatedWith = context; }
};

// The default composition in a temporary application folder. Its logger replaces the default one for the
// context's lifetime; what it wrote is read back from the log file. Error boxes are recorded, not shown.
class DefaultCompositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Lumo::DefaultComposition::SetErrorBox(
            [this](const std::string& title, const std::string& text) { mErrorBoxes.push_back(title + ": " + text); });
    }
    // The handler captures this and is set through a static function, so it has to be taken out
    // before the fixture is destroyed.
    void TearDown() override { Lumo::DefaultComposition::SetErrorBox(nullptr); }

    std::shared_ptr<Lumo::Context> Compose(std::vector<std::string> archivePaths,
                                           std::shared_ptr<Lumo::Component> window,
                                           std::shared_ptr<Lumo::Component> deck) {
        // The audioMatrix51 passed here differs from the stereo setting that an empty config
        // yields, which lets a test tell which of the two won.
        return Lumo::DefaultComposition::CreateContext("Test", "test", "quenlow.cfg.json", archivePaths, {7, 9}, 1,
                                                       Lumo::AudioSettings{48000, 512, 1024, Lumo::audioMatrix51},
                                                       std::move(window), std::move(deck));
    }

    // Archives of game version 7, which the compositions accept.
    void WriteZip(const std::string& name) {
        const std::string version = Fakes::VersionEntry(7);
        Fakes::ZipWriter::WriteFile(mHome.File(name), {{"version", {version.begin(), version.end()}}});
    }

    std::string LogFile() { return TemporaryFolder::Read(mHome.File("logs/Test.log")); }

    std::vector<std::string> ArchivePaths(const std::shared_ptr<Lumo::Context>& context) {
        std::vector<std::string> paths;
        // The context must not be null, so callers assert that first. The paths keep the archive
        // manager's order, which the tests compare with ElementsAre.
        const auto manager = context->GetChildren().GetFirst<Lumo::ResourceManager>()->GetArchiveManager();
        const auto archives = manager->GetArchives();
        for (const auto& archive : *archives) {
            paths.push_back(archive->GetPath());
        }
        return paths;
    }

    Fakes::LogCapture mLog; // puts the previous default logger back at the end
    Fakes::SignalStateGuard mSignals;
    // Declared before mHomeEnv, whose initialiser reads its path. Members are destroyed in reverse
    // order, so the folder is still there when mHomeEnv goes.
    TemporaryFolder mHome;
    Fakes::ScopedEnv mHomeEnv{"LUMO_HOME", mHome.Path()};
    // The audio component opens the default output: a device that plays nothing.
    Fakes::ScopedEnv mAudioDriver{"SDL_AUDIODRIVER", "dummy"};
    std::vector<std::string> mErrorBoxes;
    // The fixture keeps its own reference, so a test can still inspect the window after a failed
    // composition has let go of it.
    std::shared_ptr<Fakes::FakeWindow> mWindow = std::make_shared<Fakes::FakeWindow>(nullptr);
    std::shared_ptr<Lumo::ControlDeck> mDeck = std::make_shared<Fakes::NullControlDeck>();
};

} // namespace

TEST(ContextCreateInstance, AddsAndInitialisesTheComponentsInOrder) {
    std::vector<std::string> order;
    auto a = std::make_shared<InitRecorder>("A", &order);
    auto b = std::make_shared<InitRecorder>("B", &order);
    auto bridge = std::make_shared<RecordingBridge>();
    // The component a is listed twice but must be added and initialised once: three children
    // remain, and the recorded order is A, B.
    const auto context = Lumo::Context::CreateInstance("Test", "test", {a, b, a, bridge});
    EXPECT_EQ(context->GetName(), "Test");
    EXPECT_EQ(context->GetShortName(), "test");
    EXPECT_THAT(order, ElementsAre("A", "B"));
    EXPECT_EQ(context->GetChildren().Get()->size(), 3u);
    EXPECT_EQ(a->GetContext(), context);
    EXPECT_TRUE(bridge->IsInitialized());
    // A bridge among the components is handed the new context through UpdateCaches.
    EXPECT_EQ(bridge->UpdatedWith.lock(), context);
}

TEST(ContextCreateInstance, AnInitialisationErrorReachesTheCaller) {
    auto throwing = std::make_shared<ThrowingComponent>();
    EXPECT_THROW(Lumo::Context::CreateInstance("Test", "test", {throwing}), std::runtime_error);
    // No context may be left behind after the exception: the component must not still report the
    // one that was being built.
    EXPECT_EQ(throwing->GetContext(), nullptr);
}

TEST(ContextDefaultThreadCount, LeavesTheReservedThreadsAndTheMainThread) {
    // The result is the first argument less the second, less one for the main thread, but at least
    // 1: 4 - 1 - 1 = 2, while 2 - 1 - 1 = 0 and 1 - 8 - 1 = -8 are both raised to 1.
    EXPECT_EQ(Lumo::DefaultComposition::GetThreadCount(4, 1), 2);
    EXPECT_EQ(Lumo::DefaultComposition::GetThreadCount(2, 1), 1);
    EXPECT_EQ(Lumo::DefaultComposition::GetThreadCount(3, 1), 1);
    EXPECT_EQ(Lumo::DefaultComposition::GetThreadCount(16, 0), 15);
    EXPECT_EQ(Lumo::DefaultComposition::GetThreadCount(1, 8), 1);
}

TEST_F(DefaultCompositionTest, ComposesTheStandardComponents) {
    WriteZip("game.zip");
    {
        const auto context = Compose({mHome.File("game.zip")}, mWindow, mDeck);
        ASSERT_NE(context, nullptr);
        std::vector<std::string> names;
        const auto children = context->GetChildren().Get();
        for (const auto& child : *children) {
            names.push_back(child->GetName());
        }
        // ElementsAre fixes the order as well as the set. The failure tests below build on it: the
        // ResourceManager comes before the ControlDeck, and that before the Window.
        EXPECT_THAT(names,
                    ElementsAre("Logger", "Config", "ConsoleVariables", "ThreadPool", "ResourceManager", "ControlDeck",
                                "CrashHandler", "Console", "Window", "Audio", "Events", "FileDrop"));
        const auto& list = context->GetChildren();
        EXPECT_TRUE(list.GetFirst<Lumo::Console>()->IsInitialized());
        EXPECT_TRUE(mWindow->IsInitialized());
        EXPECT_TRUE(list.GetFirst<Lumo::FileDrop>()->IsInitialized());
        const auto audio = list.GetFirst<Lumo::Audio>();
        EXPECT_TRUE(audio->IsInitialized());
        EXPECT_EQ(audio->GetAudioSettings().SampleRate, 48000);
        // The file holds no channel setting, which reads as stereo and wins over the one handed over.
        EXPECT_EQ(audio->GetAudioSettings().ChannelSetting, Lumo::audioStereo);
        ASSERT_NE(audio->GetAudioPlayer(), nullptr);
        EXPECT_TRUE(audio->GetAudioPlayer()->IsInitialized());
        EXPECT_EQ(audio->GetConfig(), list.GetFirst<Lumo::Config>());
        // The control deck is added to the context but stays uninitialised, unlike the other
        // components checked here.
        EXPECT_FALSE(mDeck->IsInitialized());
        EXPECT_EQ(list.GetFirst<Lumo::Config>()->GetPath(), mHome.File("quenlow.cfg.json"));
        const auto manager = list.GetFirst<Lumo::ResourceManager>()->GetArchiveManager();
        EXPECT_TRUE(manager->IsGameVersionValid(7));
        EXPECT_TRUE(manager->IsGameVersionValid(9));
        EXPECT_THAT(ArchivePaths(context), ElementsAre(mHome.File("game.zip")));
    }
    // Checked after the block has released the context, so the log file has to outlast it.
    EXPECT_TRUE(std::filesystem::exists(mHome.File("logs/Test.log")));
}

TEST_F(DefaultCompositionTest, WithoutAControlDeckNothingIsComposed) {
    // The deck's turn comes before the window's, so the window gets no context. The failure is
    // logged but opens no error box, unlike a missing archive.
    EXPECT_EQ(Compose({mHome.Path()}, mWindow, nullptr), nullptr);
    EXPECT_THAT(LogFile(), HasSubstr("Failed to initialize control deck"));
    EXPECT_TRUE(mErrorBoxes.empty());
    EXPECT_EQ(mWindow->GetContext(), nullptr);
    EXPECT_FALSE(mWindow->IsInitialized());
}

TEST_F(DefaultCompositionTest, WithoutAWindowNothingIsComposed) {
    // The deck is present this time, so the composition gets past it and stops at the window.
    EXPECT_EQ(Compose({mHome.Path()}, nullptr, mDeck), nullptr);
    EXPECT_THAT(LogFile(), HasSubstr("Failed to initialize window"));
}

TEST_F(DefaultCompositionTest, WithoutArchivesTheConfiguredOnesAreUsed) {
    WriteZip("main.zip");
    std::filesystem::create_directories(mHome.File("patches"));
    // A plain folder serves as an archive too: its version file takes the place of the version
    // entry in a zip.
    TemporaryFolder::Write(mHome.File("patches/version"), Fakes::VersionEntry(7));
    // The settings must be on disk before Compose builds the context. The empty archive list then
    // falls back to these two paths, with the main archive first.
    TemporaryFolder::Write(
        mHome.File("quenlow.cfg.json"),
        nlohmann::json{{"Game", {{"Main Archive", mHome.File("main.zip")}, {"Patches Archive", mHome.File("patches")}}}}
            .dump());
    const auto context = Compose({}, mWindow, mDeck);
    ASSERT_NE(context, nullptr);
    EXPECT_THAT(ArchivePaths(context), ElementsAre(mHome.File("main.zip"), mHome.File("patches")));
}

TEST_F(DefaultCompositionTest, WithoutArchivesOrSettingsTheAppFolderAndItsModsAreUsed) {
    WriteZip("base.zip");
    // Created first, so that the mod's zip has a folder to go into. The archive at the top of the
    // application folder is expected ahead of the one in mods.
    std::filesystem::create_directories(mHome.File("mods"));
    WriteZip("mods/mod.zip");
    const auto context = Compose({}, mWindow, mDeck);
    ASSERT_NE(context, nullptr);
    EXPECT_THAT(ArchivePaths(context), ElementsAre(mHome.File("base.zip"), mHome.File("mods/mod.zip")));
}

TEST_F(DefaultCompositionTest, ArchivesThatCannotBeOpenedFailTheComposition) {
    EXPECT_EQ(Compose({mHome.File("missing.zip")}, mWindow, mDeck), nullptr);
    EXPECT_THAT(LogFile(), HasSubstr("Failed to initialize ResourceManager: Failed to initialize ArchiveManager"));
    // ElementsAre with one value demands exactly one box, so the missing file must not be reported
    // twice.
    EXPECT_THAT(mErrorBoxes, ElementsAre("KZR file not found: Main KZR file not found. Please generate one"));
    // The ResourceManager fails before the window's turn comes.
    EXPECT_FALSE(mWindow->IsInitialized());
}
