/*
 * Starts and stops the program through Port::Init and Port::Shutdown inside a temporary home
 * folder. Seams supply the window, the error box, the resource archive and the game modules, and
 * they must be installed before Init, which uses them. Settings travel through quenlow.cfg.json: a
 * test writes it, starts, reads the variables, and often saves, shuts down and starts again to see
 * what lasts. The composed context, the bridges and the seams belong to the process, so each
 * fixture shuts down and clears its seams at the end.
 */
#include "fakes/FakeWindow.h"
#include "fakes/RecordingRenderingApi.h"
#include "fakes/ScopedEnv.h"
#include "fakes/SignalStateGuard.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/ZipWriter.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/bridge/crashhandlerbridge.h"
#include "liblumo/bridge/eventbridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "liblumo/bridge/windowbridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/physicaldevice/ControllerDatabase.h"
#include "lumo/core/Context.h"
#include "lumo/utils/StateRecords.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo/window/gui/Gui.h"
#include "port/cvar_keys.h"
#include "port/engine/composition.h"
#include "port/engine/main_loop.h"
#include "port/engine/module_teardown.h"
#include "port/engine/shader_warmup.h"
#include "port/engine/shell_gui.h"
#include "port/entry/entry.h"
#include "port/os/os_hooks.h"
#include "rastra/CVarKeys.h"
#include "rastra/RastraWindow.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Fakes::TemporaryFolder;

namespace {

namespace fs = std::filesystem;

// Keeps the order in which the context holds its children, which is what the order test compares.
std::vector<std::string> ChildNames(const std::shared_ptr<Lumo::Context>& context) {
    std::vector<std::string> names;
    const auto snapshot = context->GetChildren().Get();
    for (const auto& child : *snapshot) {
        names.push_back(child->GetName());
    }
    return names;
}

// Outside the fixture because the error box callbacks capture nothing; SetUp empties it for each
// test.
std::vector<std::pair<std::string, std::string>> sBoxes;

// Port::Init in a temporary application folder, with a fake window and recorded message boxes.
class Composition : public ::testing::Test {
protected:
    void SetUp() override {
        sBoxes.clear();
        mSeams.makeWindow = [](std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable>) {
            return std::static_pointer_cast<Lumo::Window>(std::make_shared<Fakes::FakeWindow>(config));
        };
        mSeams.errorBox = [](const std::string& title, const std::string& text) { sBoxes.emplace_back(title, text); };
        // The seam holds a pointer into mArchive, so a derived fixture fills the vector before
        // calling this SetUp and must not change it afterwards. An empty vector passes null and
        // size 0, with which Init still succeeds.
        mSeams.builtInArchive = mArchive.empty() ? nullptr : mArchive.data();
        mSeams.builtInArchiveSize = mArchive.size();
        Port::SetCompositionSeams(mSeams);
    }
    void TearDown() override {
        // Runs even after a test has shut down itself, so a second Shutdown must do nothing. It
        // comes before the seams are cleared and before the folder goes.
        Port::Shutdown();
        Port::SetCompositionSeams({});
    }

    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // before Init reads it.
    void WriteConfig(const std::string& json) { std::ofstream(mFolder.File("quenlow.cfg.json")) << json; }
    nlohmann::json SavedConfig() {
        return nlohmann::json::parse(TemporaryFolder::Read(mFolder.File("quenlow.cfg.json")));
    }

    // Declared first because LUMO_HOME is built from its path; as the first member it also
    // outlives the variables and the seams.
    TemporaryFolder mFolder;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mFolder.Path().string()};
    // Unset for each test, so a value in the developer's own environment cannot change the
    // renderer or the window size.
    Fakes::ScopedEnv mSafe{"PORT_SAFE_MODE", std::nullopt};
    Fakes::ScopedEnv mBattleRes{"PORT_BATTLE_RES", std::nullopt};
    Fakes::SignalStateGuard mSignals;
    std::vector<char> mArchive;
    Port::CompositionSeams mSeams;
};

TEST_F(Composition, ComposesInTheShellsOrderAndRegistersEveryBridge) {
    ASSERT_TRUE(Port::Init());
    const auto context = Port::GetContext();
    ASSERT_TRUE(context);
    // The exact list is compared, so a new component or a changed order has to be entered here
    // too.
    EXPECT_EQ(ChildNames(context),
              (std::vector<std::string>{"Logger", "Config", "ConsoleVariables", "ThreadPool", "ResourceManager",
                                        "ControlDeck", "Console", "CrashHandler", "Window", "Events"}));
    EXPECT_TRUE(CVarGetConsoleVariable());
    EXPECT_TRUE(ResourceGetResourceManager());
    EXPECT_TRUE(ControllerGetControlDeck());
    EXPECT_TRUE(CrashHandlerGetComponent());
    // The bridge must hand out the very window that Port returns, not just some window.
    EXPECT_EQ(WindowGetWindowComponent(), Port::GetWindow());
    EXPECT_TRUE(EventSystemGetEvents());
    EXPECT_TRUE(WindowIsRunning());
    EXPECT_TRUE(sBoxes.empty());
}

// Stands in for the game's modules: records when they are composed and what they still find when they come apart.
std::vector<std::string> sGameModules;

void ComposeGameModules(Port::ModuleTeardown& teardown) {
    sGameModules.push_back("composed");
    // The callback asks the bridges when it runs, during Shutdown, not when it is added. If the
    // framework came apart first, a bridge would be empty and the second text would be recorded.
    teardown.Add("game", [] {
        const bool framework = EventSystemGetEvents() && CVarGetConsoleVariable() && ResourceGetResourceManager();
        sGameModules.push_back(framework ? "reset with the framework there" : "reset without the framework");
    });
}

TEST_F(Composition, TheGameModulesComeApartOnceAndBeforeTheFrameworkTheyUse) {
    sGameModules.clear();
    mSeams.composeGame = &ComposeGameModules;
    // SetUp has already installed the seams, so the changed set must be installed again before
    // Init.
    Port::SetCompositionSeams(mSeams);
    ASSERT_TRUE(Port::Init());
    EXPECT_EQ(sGameModules, std::vector<std::string>{"composed"});

    Port::Shutdown();
    // The second call must not run the teardown callback again; a repeat would add a third entry
    // to the list.
    Port::Shutdown();
    EXPECT_EQ(sGameModules, (std::vector<std::string>{"composed", "reset with the framework there"}));
    EXPECT_FALSE(EventSystemGetEvents());
}

TEST_F(Composition, CreatesTheControllerDatabaseOnlyWhenMissing) {
    ASSERT_TRUE(Port::Init());
    const std::string header = TemporaryFolder::Read(mFolder.File("gamecontrollerdb.txt"));
    EXPECT_EQ(header, Lumo::ControllerDatabaseHeader());
    // The length is checked as well, since the comparison above would also pass if both texts were
    // empty.
    EXPECT_EQ(header.size(), 190u);
    Port::Shutdown();

    // Stands for a user's own edit: the file exists at the second start, so its content must be
    // left alone.
    std::ofstream(mFolder.File("gamecontrollerdb.txt"), std::ios::trunc) << "my mapping\n";
    ASSERT_TRUE(Port::Init());
    EXPECT_EQ(TemporaryFolder::Read(mFolder.File("gamecontrollerdb.txt")), "my mapping\n");
}

TEST_F(Composition, FirstRunResolutionDependsOnTheOldInternalResolutionAndHappensOnce) {
    // 0.5 gives mode 1, while 1.0 gives mode 0. 0.995 is close enough to full size to be treated
    // the same as 1.0.
    const struct {
        const char* internal;
        int mode;
    } cases[] = {{"0.5", 1}, {"1.0", 0}, {"0.995", 0}};
    for (const auto& c : cases) {
        // Replaces the whole file, so nothing the previous case saved is left and this start is a
        // first run again.
        WriteConfig(std::string(R"({"CVars":{"gInternalResolution":)") + c.internal + "}}");
        ASSERT_TRUE(Port::Init());
        // The fallback of -1 tells a stored 0 from a missing variable.
        EXPECT_EQ(CVarGet(Port::kCVarResolutionMode, -1), c.mode) << c.internal;
        EXPECT_EQ(CVarGet(Port::kCVarResolutionMultiple, 0), 2);
        EXPECT_EQ(CVarGet(Rastra::kCVarMsaaValue, 0), 4);
        EXPECT_EQ(CVarGet(Port::kCVarInterpolate, -1), 1);
        // A second start leaves the user's later choices alone.
        CVarSet(Port::kCVarResolutionMultiple, 5);
        // The next start reads the file, so without saving, the 5 would be lost at Shutdown.
        CVarSave();
        Port::Shutdown();
        ASSERT_TRUE(Port::Init());
        EXPECT_EQ(CVarGet(Port::kCVarResolutionMultiple, 0), 5) << c.internal;
        Port::Shutdown();
    }
}

TEST_F(Composition, BattleResolutionSetsTheWindowSizeOnlyWhenItReadsAsTwoPositiveNumbers) {
    // Both numbers must be positive: 800x0 sets neither side, so the width of 800 is not taken
    // alone.
    const struct {
        const char* value;
        int width;
        int height;
    } cases[] = {{"800x600", 800, 600}, {"800x0", 0, 0}, {"wide", 0, 0}};
    for (const auto& c : cases) {
        // Without this the 800 and 600 of the first case could be read back in the later ones,
        // which expect no size at all.
        fs::remove(mFolder.File("quenlow.cfg.json"));
        Fakes::ScopedEnv res("PORT_BATTLE_RES", c.value);
        ASSERT_TRUE(Port::Init());
        const auto config = Port::GetContext()->GetChildren().GetFirst<Lumo::Config>();
        EXPECT_EQ(config->Get(Lumo::kConfigWindowWidth, 0), c.width) << c.value;
        EXPECT_EQ(config->Get(Lumo::kConfigWindowHeight, 0), c.height) << c.value;
        Port::Shutdown();
    }
}

TEST_F(Composition, SafeModeSelectsOpenGlWithoutAutoPlay) {
    // Everything safe mode has to override is stored first: the Vulkan backend and automatic play.
    // The sizes 20000 and -3 do not survive the start either; both read back as the keys'
    // defaults.
    WriteConfig(R"({"Window":{"Backend":{"Id":4,"Name":"Vulkan"},"Width":20000,"Height":-3},)"
                R"("CVars":{"gLauncher":{"AutoPlay":1}}})");
    Fakes::ScopedEnv safe("PORT_SAFE_MODE", "1");
    ASSERT_TRUE(Port::Init());
    const auto config = Port::GetContext()->GetChildren().GetFirst<Lumo::Config>();
    EXPECT_EQ(config->Get(Lumo::kConfigWindowBackendId, 0), 2);
    EXPECT_EQ(config->Get(Lumo::kConfigWindowBackendName), "OpenGL");
    EXPECT_EQ(config->Get(Lumo::kConfigWindowWidth, 0), Lumo::kConfigWindowWidth.Default);
    EXPECT_EQ(config->Get(Lumo::kConfigWindowHeight, 0), Lumo::kConfigWindowHeight.Default);
    EXPECT_EQ(CVarGet(Port::kCVarLauncherRenderer, 0), 2);
    // The fallback is 1, so a 0 here must have been stored and is not just a missing variable.
    EXPECT_EQ(CVarGet(Port::kCVarLauncherAutoPlay, 1), 0);
}

TEST_F(Composition, OldControlsAreDroppedOnce) {
    WriteConfig(R"({"CVars":{"gControllers":{"Port1":{"A":45}}}})");
    ASSERT_TRUE(Port::Init());
    // The old binding of 45 is gone, and version 1 is recorded. That number is what keeps the
    // second start from dropping the new binding of 44.
    EXPECT_EQ(CVarGetInteger("gControllers.Port1.A", -1), -1);
    EXPECT_EQ(CVarGet(Port::kCVarControlsVersion, 0), 1);
    CVarSetInteger("gControllers.Port1.A", 44);
    CVarSave();
    Port::Shutdown();
    ASSERT_TRUE(Port::Init());
    EXPECT_EQ(CVarGetInteger("gControllers.Port1.A", -1), 44);
}

TEST_F(Composition, FastStartsKeepTheUsersVsyncForTheNextStartAtSpeedOne) {
    for (const int users : {1, 0}) {
        fs::remove(mFolder.File("quenlow.cfg.json"));
        WriteConfig(R"({"CVars":{"gVsyncEnabled":)" + std::to_string(users) + "}}");
        {
            // Two fast starts, each saved at its end as the program does: the second must not take the first's
            // switched-off vertical sync for the user's.
            Fakes::ScopedEnv fast("PORT_SPEED", "2");
            for (int start = 0; start < 2; ++start) {
                ASSERT_TRUE(Port::Init());
                // The fallback is 1, so reading 0 shows that the fast start has switched vertical
                // sync off in the settings themselves.
                EXPECT_EQ(CVarGet(Rastra::kCVarVsyncEnabled, 1), 0);
                CVarSave();
                Port::Shutdown();
            }
        }
        // The inner scope has ended, so this start no longer runs with speed 2 and must put the
        // user's own value back, whether it was 1 or 0.
        ASSERT_TRUE(Port::Init());
        EXPECT_EQ(CVarGet(Rastra::kCVarVsyncEnabled, -1), users);
        EXPECT_EQ(CVarGet(Port::kCVarVsyncOverridden, -1), -1) << "the override keys are gone";
        EXPECT_EQ(CVarGet(Port::kCVarVsyncSaved, -1), -1);
        Port::Shutdown();
    }
}

TEST(CompositionThreads, PoolLeavesFourHardwareThreadsToOthers) {
    // The count is the hardware threads less four, but at least one: 6 gives 2 and 12 gives 8. For
    // 0 to 4 an unsigned subtraction would wrap or give no worker, so the lower bound must be
    // handled first.
    const struct {
        unsigned hardware;
        unsigned workers;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 1}, {6, 2}, {12, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(Port::ThreadPoolWorkers(c.hardware), c.workers) << c.hardware;
    }
}

class CompositionWithoutShaderList : public Composition {
protected:
    void SetUp() override {
        // A readable archive with a manifest but no shader list, so loading gets past the format
        // and fails on the content. It is built before the base SetUp, which passes its address
        // on.
        mArchive = Fakes::ZipWriter::MakeImage(
            {{"manifest.json", R"({"name":"test","version":"1"})"}, {"port/placeholder.txt", "x"}});
        Composition::SetUp();
    }
};

TEST_F(CompositionWithoutShaderList, TellsTheUserTheResourcesCouldNotBeLoaded) {
    Fakes::StderrCapture err;
    // An archive failure is a false return, not an exception, and the same sentence goes to the
    // error output and to one message box.
    EXPECT_FALSE(Port::Init());
    const std::string message = "The game's resources could not be loaded (the resource archive has no shader list).";
    EXPECT_NE(err.Text().find(message + "\n"), std::string::npos) << err.Text();
    ASSERT_EQ(sBoxes.size(), 1u);
    EXPECT_EQ(sBoxes[0].first, "Quenlow");
    EXPECT_EQ(sBoxes[0].second, message);
    EXPECT_FALSE(WindowIsRunning()) << "the window is not opened after an archive failure";
}

class CompositionWithBrokenArchive : public Composition {
protected:
    void SetUp() override {
        // 64 letters are no archive at all, so this fails earlier than a missing shader list does.
        mArchive.assign(64, 'x');
        Composition::SetUp();
    }
};

TEST_F(CompositionWithBrokenArchive, NamesTheArchiveProblem) {
    Fakes::StderrCapture err;
    EXPECT_FALSE(Port::Init());
    ASSERT_EQ(sBoxes.size(), 1u);
    // Finding the text at position 0 means the message starts with it. The reason inside the
    // brackets is left open; only the beginning and the closing are fixed.
    EXPECT_EQ(sBoxes[0].second.rfind("The game's resources could not be loaded (", 0), 0u) << sBoxes[0].second;
    EXPECT_EQ(sBoxes[0].second.substr(sBoxes[0].second.size() - 2), ").");
}

// Composed with the renderer window itself, on fake backends: what composition wires to it.
class CompositionWithRenderer : public Composition {
protected:
    void SetUp() override {
        Composition::SetUp();
        // A fresh set replaces the one the base SetUp installed, so the renderer window is made
        // instead of the fake one.
        Port::CompositionSeams seams;
        seams.makeWindow = [this](std::shared_ptr<Lumo::Config> config, std::shared_ptr<Lumo::ConsoleVariable> cvars) {
            auto window = std::make_shared<Rastra::RastraWindow>(std::vector<std::shared_ptr<Lumo::GuiWindow>>{},
                                                                 config, cvars, nullptr);
            Rastra::RastraBackendFactory factory;
            // With Vulkan unsupported, a start without a chosen backend ends up on OpenGL, and a
            // start that asks for Vulkan has to fail.
            factory.VulkanIsSupported = [] { return false; };
            factory.MakeWindowBackend = [this](const Rastra::BackendParts&) {
                auto backend = std::make_unique<Fakes::FakeWindowBackend>();
                // Read when the backend is made, during Init, so a test can still change
                // mWindowOpens after SetUp.
                backend->mInitResult = mWindowOpens;
                return std::unique_ptr<Rastra::GfxWindowBackend>(std::move(backend));
            };
            factory.MakeRenderingApi = [this](int32_t, const Rastra::BackendParts&) {
                auto api = std::make_unique<Fakes::RecordingRenderingApi>();
                // The window owns the object; this pointer is for looking at recorded calls and
                // must not be used after Shutdown.
                mApi = api.get();
                return std::unique_ptr<Rastra::GfxRenderingAPI>(std::move(api));
            };
            window->SetBackendFactory(std::move(factory));
            return std::static_pointer_cast<Lumo::Window>(window);
        };
        seams.errorBox = [](const std::string& title, const std::string& text) { sBoxes.emplace_back(title, text); };
        Port::SetCompositionSeams(seams);
    }
    void TearDown() override {
        Composition::TearDown();
        // The warm-up keeps state of its own outside the composition, so it is reset separately,
        // after the window is gone.
        Port::ShaderWarmup::Reset();
    }

    Fakes::RecordingRenderingApi* mApi = nullptr;
    bool mWindowOpens = true;
};

TEST_F(CompositionWithRenderer, WiresTheShellGuiTheWarmupAndTheFrameHooksToTheRendererWindow) {
    ASSERT_TRUE(Port::Init());
    ASSERT_TRUE(Port::GetRastraWindow());
    const auto gui = Port::GetWindow()->GetGui();
    ASSERT_TRUE(gui);
    EXPECT_TRUE(gui->GetGuiWindow(Port::BannerWindow::kName));
    Port::SetBanner("hello");
    EXPECT_EQ(Port::GetBanner(), "hello");
    EXPECT_TRUE(Port::Hooks().runFrame != nullptr);
    EXPECT_TRUE(Port::Hooks().runGameFrame != nullptr);
    EXPECT_TRUE(Port::Hooks().trackFrame != nullptr);

    // The shipped list is built behind the progress screen, which leaves the GUI afterwards.
    ASSERT_NE(mApi, nullptr);
    EXPECT_TRUE(Port::RunShaderWarmup());
    // A loose lower bound: the list may grow or shrink, but building it must create a good number
    // of shaders.
    EXPECT_GT(mApi->Calls("CreateAndLoadNewShader").size(), 10u);
    EXPECT_FALSE(gui->GetGuiWindow("Shader warm-up"));
    // At least one finished frame shows that the progress screen was drawn while the shaders were
    // built.
    EXPECT_GE(mApi->Calls("EndFrame").size(), 1u);

    Port::Shutdown();
    // The hooks lead to the window, so they must be empty once it is gone.
    EXPECT_TRUE(Port::Hooks().runFrame == nullptr);
    EXPECT_FALSE(Port::GetRastraWindow());
}

TEST_F(CompositionWithRenderer, WindowThatCannotOpenThrowsAndTheFrameworkStillComesApartCleanly) {
    // Must be set before Init, which opens the window.
    mWindowOpens = false;
    try {
        Port::Init();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The game window could not be opened with OpenGL");
    }
    // Init has thrown half-way, so this takes apart a framework whose window never opened.
    Port::Shutdown();
}

TEST_F(CompositionWithRenderer, ChosenVulkanWithoutADriverIsAVulkanFailureNotASilentFallback) {
    // The backend is chosen in the settings here, so falling back to OpenGL would hide the user's
    // choice; Init throws instead.
    WriteConfig(R"({"Window":{"Backend":{"Id":4,"Name":"Vulkan"}}})");
    EXPECT_THROW(Port::Init(), Rastra::VulkanFatalError);
    Port::Shutdown();
}

TEST_F(CompositionWithRenderer, MenuBarStartsHidden) {
    ASSERT_TRUE(Port::Init());
    const auto gui = Port::GetWindow()->GetGui();
    ASSERT_TRUE(gui);
    // The bar must exist for the check of its visibility to mean anything.
    ASSERT_TRUE(gui->GetMenuBar());
    EXPECT_FALSE(gui->GetMenuBar()->IsVisible());
    Port::Shutdown();
}

// What a composition holds, and the bridges it fills, are registered records: the teardown leaves each as at program
// start, so a second composition in one process starts from nothing composed.
TEST_F(Composition, TheTeardownLeavesTheCompositionAndItsBridgesFresh) {
    const char* const records[] = {"composition", "console bridges, window", "console bridges, events",
                                   "console bridges, resource manager"};
    ASSERT_TRUE(Port::Init());
    for (const char* record : records) {
        // Each record must be stale while composed, or finding it fresh after Shutdown would prove
        // nothing.
        EXPECT_TRUE(Lumo::StateRecords::IsStale(record)) << record;
    }

    Port::Shutdown();

    for (const char* record : records) {
        EXPECT_FALSE(Lumo::StateRecords::IsStale(record)) << record;
    }
}

} // namespace
