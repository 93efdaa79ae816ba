/*
 * Checks the base window's backend choice, stored geometry, fullscreen state, aspect ratio and
 * ownership links through a FakeWindow. Fixture tests start with a temporary folder and a Config
 * whose path lies in it, so a test can compare what the Config holds in memory with what reached
 * the disk. Windows are mostly built through MakeWindow, because Init needs a window that a shared
 * pointer owns. A parameterised suite covers the lookup of the saved backend, and a plain test
 * pins the button and wheel name tables.
 */
#include "lumo/config/Config.h"
#include "lumo/core/Context.h"
#include "lumo/window/KeyboardScancodes.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/Window.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo/window/gui/Gui.h"

#include "fakes/FakeWindow.h"
#include "fakes/LogCapture.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {
using Fakes::FakeWindow;
using Fakes::LogCapture;
using Fakes::TemporaryFolder;
using Json = nlohmann::json;

class WindowTest : public ::testing::Test {
protected:
    // All windows made in one test share mConfig, so a value set through the Config before this
    // call is seen by the window, and what the window saves can be read back from the same object.
    std::shared_ptr<FakeWindow> MakeWindow() { return std::make_shared<FakeWindow>(mConfig); }

    // Goes to the disk rather than to mConfig, so a value found here was really written. Something
    // must have saved the file first, as parsing text that is not JSON throws.
    Json SavedFile() const { return Json::parse(TemporaryFolder::Read(mPath)); }

    // The order of these three members matters: the path is made from the folder and the Config
    // from the path, and C++ initialises members in order of declaration. Destruction runs the
    // other way, so the fixture lets go of the Config before the folder.
    TemporaryFolder mDir;
    std::string mPath = mDir.File("quenlow.cfg.json");
    std::shared_ptr<Lumo::Config> mConfig = std::make_shared<Lumo::Config>(mPath, nullptr);
};

// One row of the table below. SavedId counts only when HasSavedId is true, which keeps "nothing
// was stored" apart from "-1 was stored". An Expected of -1 can mean that there is no backend at
// all.
struct SavedBackendCase {
    const char* Name;
    bool HasSavedId;
    int32_t SavedId;
    std::vector<int32_t> Available;
    int32_t Expected;
    bool LogsFallback;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const SavedBackendCase& c, std::ostream* out) {
    *out << c.Name;
}

class SavedBackend : public WindowTest, public ::testing::WithParamInterface<SavedBackendCase> {};

TEST_P(SavedBackend, ChoosesTheSavedIdOnlyWhenThisBuildCanRunIt) {
    const auto& param = GetParam();
    if (param.HasSavedId) {
        mConfig->Set(Lumo::kConfigWindowBackendId, param.SavedId);
    }
    auto window = MakeWindow();
    // The order of registration matters, since the first id in the list is the one the fallback
    // returns.
    for (const int32_t id : param.Available) {
        window->AddAvailableWindowBackend(id);
    }
    LogCapture log;
    EXPECT_EQ(window->GetSavedWindowBackend(), param.Expected);
    // With nothing stored the message quotes -1 as the id, so that case expects "(-1)" and not the
    // unused SavedId of 0.
    const std::string fallback = "[trace] Could not find available WindowBackend matching id from config file (" +
                                 std::to_string(param.HasSavedId ? param.SavedId : -1) +
                                 "). Returning default WindowBackend.";
    EXPECT_EQ(log.Contains(fallback), param.LogsFallback) << log.Text();
}

// With 4 saved, the list {2, 4} gives 4, while {2} gives 2 and a fallback message. A saved -1 is
// refused even when listed; the result is still -1 there, but only because -1 is the first entry,
// and the logged fallback tells the two routes apart.
INSTANTIATE_TEST_SUITE_P(Cases, SavedBackend,
                         ::testing::Values(SavedBackendCase{"SavedAndAvailable", true, 4, {2, 4}, 4, false},
                                           SavedBackendCase{"SavedButUnavailable", true, 4, {2}, 2, true},
                                           SavedBackendCase{"NothingSavedNothingAvailable", false, 0, {}, -1, true},
                                           SavedBackendCase{"NothingSaved", false, 0, {2, 4}, 2, true},
                                           SavedBackendCase{"NegativeSavedIdEvenIfListed", true, -1, {-1, 2}, -1, true},
                                           SavedBackendCase{
                                               "DuplicateKeepsFirstAsDefault", true, 3, {2, 2, 4}, 2, true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.Name); });

// Adding does not filter: -1 goes into the list like any other id and is turned down only when
// availability is asked about.
TEST_F(WindowTest, BackendListKeepsDuplicatesAndRefusesNegativeIds) {
    auto window = MakeWindow();
    window->AddAvailableWindowBackend(-1);
    window->AddAvailableWindowBackend(2);
    window->AddAvailableWindowBackend(2);
    EXPECT_FALSE(window->IsAvailableWindowBackend(-1));
    EXPECT_TRUE(window->IsAvailableWindowBackend(2));
    EXPECT_FALSE(window->IsAvailableWindowBackend(4));
    // Handed out, not copied.
    EXPECT_EQ(*window->GetAvailableWindowBackends(), (std::vector<int32_t>{-1, 2, 2}));
    window->GetAvailableWindowBackends()->push_back(4);
    EXPECT_TRUE(window->IsAvailableWindowBackend(4));
}

TEST_F(WindowTest, SetWindowBackendWritesIdAndNameAndSavesAtOnce) {
    auto window = MakeWindow();
    window->BackendName = "";
    window->SetWindowBackend(3);
    EXPECT_EQ(window->GetWindowBackend(), 3);
    // Operator[] on this non-const object inserts null for a missing key, and null equals neither
    // a number nor a string, so an absent field fails the checks instead of passing by accident.
    Json saved = SavedFile();
    EXPECT_EQ(saved["Window"]["Backend"]["Id"], 3);
    EXPECT_EQ(saved["Window"]["Backend"]["Name"], "");

    // The second round has to overwrite both fields, which shows that the id and the name are
    // written together and that the empty name before it was stored, not skipped.
    window->BackendName = "OpenGL";
    window->SetWindowBackend(2);
    saved = SavedFile();
    EXPECT_EQ(saved["Window"]["Backend"]["Id"], 2);
    EXPECT_EQ(saved["Window"]["Backend"]["Name"], "OpenGL");
}

TEST_F(WindowTest, BaseBackendNameIsEmpty) {
    auto window = MakeWindow();
    // The qualified call names the base class version directly, so an override in the fake cannot
    // answer in its place.
    EXPECT_EQ(window->Lumo::Window::GetWindowBackendName(), "");
}

TEST_F(WindowTest, SavingWhileFullscreenLeavesTheWindowedGeometryAlone) {
    auto window = MakeWindow();
    window->SetCurrentDimensions(800, 600, 30, 40);
    window->SaveWindowToConfig();

    // In this overload the leading bool is the fullscreen state and the size follows. The save
    // must then go to the fullscreen keys alone, leaving 800x600 at 30,40 as stored by the
    // windowed save.
    window->SetCurrentDimensions(true, 1920, 1080);
    window->SaveWindowToConfig();

    EXPECT_TRUE(mConfig->Get(Lumo::kConfigFullscreenEnabled));
    EXPECT_EQ(mConfig->Get(Lumo::kConfigFullscreenWidth, 0), 1920);
    EXPECT_EQ(mConfig->Get(Lumo::kConfigFullscreenHeight, 0), 1080);
    EXPECT_EQ(mConfig->Get(Lumo::kConfigWindowWidth, 0), 800);
    EXPECT_EQ(mConfig->Get(Lumo::kConfigWindowHeight, 0), 600);
    EXPECT_EQ(mConfig->Get(Lumo::kConfigWindowPositionX, 0), 30);
    EXPECT_EQ(mConfig->Get(Lumo::kConfigWindowPositionY, 0), 40);
    // Only an explicit save writes the file.
    EXPECT_FALSE(std::filesystem::exists(mPath));
}

TEST_F(WindowTest, SavingWhileWindowedLeavesTheFullscreenSizeAlone) {
    // A marker value: the windowed save must neither replace this width nor create the height key,
    // which is never set here.
    mConfig->Set(Lumo::kConfigFullscreenWidth, 1280);
    auto window = MakeWindow();
    window->SetCurrentDimensions(false, 640, 480, -20, 15);
    window->SaveWindowToConfig();
    // The default passed is true, so a false result can come only from a stored value, not from a
    // missing key.
    EXPECT_FALSE(mConfig->Get(Lumo::kConfigFullscreenEnabled, true));
    EXPECT_EQ(mConfig->Get(Lumo::kConfigFullscreenWidth, 0), 1280);
    EXPECT_FALSE(mConfig->GetNestedJson()["Window"]["Fullscreen"].contains("Height"));
    EXPECT_EQ(mConfig->Get(Lumo::kConfigWindowPositionX, 0), -20);
}

TEST_F(WindowTest, ConfigOperationsNeedAConfig) {
    auto window = std::make_shared<FakeWindow>(std::shared_ptr<Lumo::Config>());
    try {
        window->SaveWindowToConfig();
        // FAIL records the failure and returns from the test; it does not throw, so the catch
        // below does not swallow it.
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Window requires Config dependency");
    }
    EXPECT_THROW(window->SetWindowBackend(2), std::runtime_error);
    EXPECT_THROW(window->GetSavedWindowBackend(), std::runtime_error);
    // The backend is chosen before the configuration is asked for.
    EXPECT_EQ(window->GetWindowBackend(), 2);
}

TEST_F(WindowTest, ToggleFullscreenFlipsTheState) {
    auto window = MakeWindow();
    window->ToggleFullscreen();
    EXPECT_TRUE(window->IsFullscreen());
    window->ToggleFullscreen();
    EXPECT_FALSE(window->IsFullscreen());
}

TEST_F(WindowTest, KeyFieldsStartUnsetAndKeepWhatIsWritten) {
    auto window = MakeWindow();
    EXPECT_EQ(window->GetLastScancode(), -1);
    EXPECT_EQ(window->GetFullscreenScancode(), -1);
    EXPECT_EQ(window->GetMouseCaptureScancode(), -1);
    EXPECT_EQ(window->GetWindowBackend(), -1);
    window->SetLastScancode(Lumo::VESSA_KB_A);
    window->SetFullscreenScancode(Lumo::VESSA_KB_F11);
    window->SetMouseCaptureScancode(Lumo::VESSA_KB_F2);
    // The expected codes are written as plain numbers, so a change in the scancode enum fails here
    // as well as a setter that stores the wrong field.
    EXPECT_EQ(window->GetLastScancode(), 30);
    EXPECT_EQ(window->GetFullscreenScancode(), 87);
    EXPECT_EQ(window->GetMouseCaptureScancode(), 60);
}

TEST_F(WindowTest, AspectRatioOfAWindowWithoutAreaIsTheLastRealOne) {
    auto window = MakeWindow();
    // No real size has been seen yet, so the ratio falls back to 4:3. After 1600x900 the
    // remembered ratio becomes 16:9 and takes over that role.
    window->SetCurrentDimensions(0, 0);
    EXPECT_FLOAT_EQ(window->GetCurrentAspectRatio(), 4.0f / 3.0f);

    window->SetCurrentDimensions(1600, 900);
    EXPECT_FLOAT_EQ(window->GetCurrentAspectRatio(), 16.0f / 9.0f);

    // Minimised: no division by zero, no jump in the picture's shape.
    window->SetCurrentDimensions(1600, 0);
    EXPECT_FLOAT_EQ(window->GetCurrentAspectRatio(), 16.0f / 9.0f);
    // Plain division would give 0 here, which is finite too, so the equality check is the one that
    // proves the old ratio was kept.
    window->SetCurrentDimensions(0, 900);
    EXPECT_TRUE(std::isfinite(window->GetCurrentAspectRatio()));
    EXPECT_FLOAT_EQ(window->GetCurrentAspectRatio(), 16.0f / 9.0f);
}

TEST_F(WindowTest, ConstructorsMakeWhatTheyAreNotGiven) {
    auto window = MakeWindow();
    EXPECT_EQ(window->GetName(), "Window");
    EXPECT_NE(window->GetGui(), nullptr);
    EXPECT_NE(window->GetMouseStateManager(), nullptr);
    EXPECT_EQ(window->GetConfig(), mConfig);

    // The comparisons below are between pointers: the window must hold the very objects it was
    // given, not copies or replacements.
    auto gui = std::make_shared<Lumo::Gui>();
    auto manager = std::make_shared<Lumo::MouseStateManager>();
    auto given = std::make_shared<FakeWindow>(gui, manager, mConfig);
    EXPECT_EQ(given->GetGui(), gui);
    EXPECT_EQ(given->GetMouseStateManager(), manager);
}

TEST_F(WindowTest, MouseRulesForwardToTheManager) {
    auto window = MakeWindow();
    EXPECT_FALSE(window->ShouldAutoCaptureMouse());
    EXPECT_FALSE(window->ShouldForceCursorVisibility());
    window->SetAutoCaptureMouse(true);
    window->SetForceCursorVisibility(true);
    EXPECT_TRUE(window->GetMouseStateManager()->ShouldAutoCaptureMouse());
    EXPECT_TRUE(window->GetMouseStateManager()->ShouldForceCursorVisibility());
}

TEST_F(WindowTest, InitAdoptsTheGuiAndLinksTheManagerBack) {
    auto context = Lumo::Context::CreateInstance("Quenlow", "quenlow");
    context->Init(Json::object());
    auto window = MakeWindow();
    // The window joins the context's children before its own Init, so the link to the context is
    // in place when the GUI is adopted.
    context->GetChildren().Add(window);
    window->Init(Json::object());

    EXPECT_TRUE(window->IsInitialized());
    EXPECT_TRUE(window->GetChildren().Has(window->GetGui()));
    EXPECT_EQ(window->GetGui()->GetContext(), context);

    // The manager reaches the window it belongs to: a toggle changes the window's capture.
    window->GetMouseStateManager()->ToggleMouseCaptureOverride();
    EXPECT_TRUE(window->MouseCaptured);

    // Initialising again adds nothing twice.
    window->Init(Json::object());
    EXPECT_EQ(window->GetChildren().GetCount(), 1u);
}

TEST_F(WindowTest, InitOfAWindowNotOwnedBySharedPointerFails) {
    // An object on the stack has no shared owner, so asking it for a shared pointer to itself
    // throws. Code that calls Init must therefore create the window with make_shared or the like.
    FakeWindow window(mConfig);
    EXPECT_THROW(window.Init(Json::object()), std::bad_weak_ptr);
}

TEST_F(WindowTest, WindowGoesWithItsOwnerDespiteLinksBack) {
    std::weak_ptr<Lumo::Window> watch;
    {
        LogCapture log;
        auto window = MakeWindow();
        // Init makes the links back to the window. If one of them were a strong pointer, the two
        // objects would keep each other alive, and the weak pointer below would not expire after
        // the reset.
        window->Init(Json::object());
        watch = window;
        window.reset();
        EXPECT_TRUE(watch.expired());
        EXPECT_TRUE(log.Contains("[debug] destruct window"));
    }
}

// The enumerators are used directly as array indices, so the names must keep the order of the
// enum. The size checks catch a name that was added or dropped.
TEST(MouseButtonNames, IndexedByButton) {
    EXPECT_STREQ(Lumo::mouseBtnNames[Lumo::VESSA_MOUSE_BTN_LEFT], "MouseLeft");
    EXPECT_STREQ(Lumo::mouseBtnNames[Lumo::VESSA_MOUSE_BTN_RIGHT], "MouseRight");
    EXPECT_STREQ(Lumo::mouseBtnNames[Lumo::VESSA_MOUSE_BTN_FORWARD], "MouseForward");
    EXPECT_STREQ(Lumo::mouseBtnNames[Lumo::VESSA_MOUSE_BTN_UNKNOWN], "MOUSE_BTN_UNKNOWN");
    EXPECT_STREQ(Lumo::wheelDirectionNames[Lumo::VESSA_WHEEL_NONE], "VESSA_WHEEL_NONE");
    EXPECT_STREQ(Lumo::wheelDirectionNames[Lumo::VESSA_WHEEL_UP], "WheelUp");
    EXPECT_STREQ(Lumo::wheelDirectionNames[Lumo::VESSA_WHEEL_UNKNOWN], "VESSA_WHEEL_UNKNOWN");
    EXPECT_EQ(std::size(Lumo::mouseBtnNames), 7u);
    EXPECT_EQ(std::size(Lumo::wheelDirectionNames), 6u);
}

} // namespace
