/*
 * Tests a window component by itself: how its visibility is kept in step with a console variable,
 * how its ImGui window is sized and placed, how group panels nest, and what the statistics window
 * prints. The fixture connects it to a variable store without a file and to a fake program window,
 * whose GUI host receives the requests to save. Frames are run by a helper that calls the test's
 * lambda, so a test decides itself when Update() and Draw() happen. Make() works off any request
 * its initialisation caused, which lets SaveRequested() report just what the test did afterwards.
 */
#include "fakes/FakeWindow.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/LogCapture.h"
#include "lumo/config/CVarKeys.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/GuiWindow.h"
#include "lumo/window/gui/StatsWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using ::testing::HasSubstr;

namespace {

// Each draw overwrites the recorded text, so it describes the last one, while the counters cover
// the window's whole life.
class TextRecordingWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;

    int Updates = 0;
    int Draws = 0;
    std::string Text;

    void DrawElement() override {
        ++Draws;
        Text = Fakes::CaptureText([] { ImGui::TextUnformatted("element body"); });
    }
    void UpdateElement() override { ++Updates; }

    // Exposed so tests can open a frame inside the window.
    using Lumo::GuiWindow::mGroupPanelLabelStack;
};

class CapturingStats : public Lumo::StatsWindow {
public:
    using Lumo::StatsWindow::StatsWindow;
    std::string Text;
    void DrawElement() override {
        // The base class has to be named here: an unqualified call would come back to this
        // override and never end.
        Text = Fakes::CaptureText([this] { Lumo::StatsWindow::DrawElement(); });
    }
};

// A window component with a GUI host, and console variables without a file.
class GuiWindowTest : public ::testing::Test {
protected:
    // By default neither side has a size hint. Init() may change the visibility asked for here, if
    // the variable already has a saved value.
    std::shared_ptr<TextRecordingWindow> Make(bool visible, ImVec2 size = ImVec2(-1, -1),
                                              const std::string& cvar = "gWin") {
        auto window = std::make_shared<TextRecordingWindow>(mCvars, mWindow, cvar, visible, "Test Window", size, 0);
        window->Init(nlohmann::json::object());
        // Init() may write the variable and request a save; working that off here lets the test
        // begin with nothing pending.
        mGui->CheckSaveCvars();
        return window;
    }

    // Asking also clears: the pending save is carried out, so a second call returns false unless
    // something has changed in between.
    bool SaveRequested() {
        const bool requested = mGui->NeedsConsoleVariableSave();
        mGui->CheckSaveCvars();
        return requested;
    }

    // Declared first, so the ImGui context is created before the other members and destroyed after
    // them.
    Fakes::ImGuiHeadless mImGui;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars =
        std::make_shared<Lumo::ConsoleVariable>(std::make_shared<Lumo::Config>("None", nullptr));
    std::shared_ptr<Lumo::Gui> mGui = std::make_shared<Lumo::Gui>();
    // Has to follow mGui, which it takes in its initialiser; members are built in the order of
    // their declaration.
    std::shared_ptr<Fakes::FakeWindow> mWindow = std::make_shared<Fakes::FakeWindow>(mGui, nullptr);
};

} // namespace

// None of these windows is initialised, so the values come from the constructors alone: what is
// left out becomes hidden, -1 by -1 and no flags.
TEST_F(GuiWindowTest, ShortConstructorsFillTheDefaults) {
    const TextRecordingWindow a("gA", true, "A");
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(a.GetOriginalSize().x, -1.0f);
    EXPECT_EQ(a.GetOriginalSize().y, -1.0f);
    EXPECT_EQ(a.GetWindowFlags(), 0u);
    const TextRecordingWindow b("gB", "B", ImVec2(10, 20), ImGuiWindowFlags_NoTitleBar);
    EXPECT_FALSE(b.IsVisible());
    EXPECT_EQ(b.GetOriginalSize().y, 20.0f);
    EXPECT_EQ(b.GetWindowFlags(), static_cast<uint32_t>(ImGuiWindowFlags_NoTitleBar));
    const TextRecordingWindow c("gC", "C");
    EXPECT_FALSE(c.IsVisible());
    EXPECT_EQ(c.GetName(), "C");
    EXPECT_EQ(c.GetVisibilityConsoleVariable(), "gC");
}

TEST_F(GuiWindowTest, VisibilityIsMirroredIntoItsVariableAndSaved) {
    const auto window = Make(false);
    // Hidden is stored as a missing variable, not as 0, so a window that starts hidden leaves no
    // trace in the store.
    EXPECT_EQ(mCvars->Get("gWin"), nullptr);

    window->Show();
    EXPECT_EQ(mCvars->GetInteger("gWin", 0), 1);
    EXPECT_TRUE(SaveRequested());

    // Showing a visible window changes nothing, so no save may be requested.
    window->Show();
    EXPECT_FALSE(SaveRequested());

    window->Hide();
    EXPECT_EQ(mCvars->Get("gWin"), nullptr);
    EXPECT_TRUE(SaveRequested());

    window->ToggleVisibility();
    EXPECT_TRUE(window->IsVisible());
    EXPECT_TRUE(SaveRequested());
}

TEST_F(GuiWindowTest, AVariableOtherThanOneIsRewrittenAndSaved) {
    const auto window = Make(true);
    mCvars->SetInteger("gWin", 2);
    // The window is visible already and 2 counts as visible too, so the value alone is put right,
    // from 2 to 1. That change to the store still has to be saved.
    window->SyncVisibilityConsoleVariable();
    EXPECT_EQ(mCvars->GetInteger("gWin", 0), 1);
    EXPECT_TRUE(SaveRequested());
}

TEST_F(GuiWindowTest, InitialisationRestoresTheSavedVisibility) {
    struct Case {
        const char* name;
        bool constructedVisible;
        int saved; // -1: no variable
        bool visible;
    };
    const Case cases[] = {
        {"saved 0 hides", true, 0, false},
        {"saved 1 shows", false, 1, true},
        {"saved 7 shows", false, 7, true},
        {"nothing saved keeps hidden", false, -1, false},
        {"nothing saved keeps shown", true, -1, true},
    };
    for (const auto& c : cases) {
        // The store is shared by all cases: the 1 left by a case that ends visible would otherwise
        // count as saved in the next.
        mCvars->ClearVariable("gWin");
        if (c.saved >= 0) {
            mCvars->SetInteger("gWin", c.saved);
        }
        const auto window = Make(c.constructedVisible);
        EXPECT_EQ(window->IsVisible(), c.visible) << c.name;
        // Init() also tidies the stored value: a saved 7 becomes 1, and a saved 0 is removed.
        if (c.visible) {
            EXPECT_EQ(mCvars->GetInteger("gWin", 0), 1) << c.name;
        } else {
            EXPECT_EQ(mCvars->Get("gWin"), nullptr) << c.name;
        }
    }
}

TEST_F(GuiWindowTest, WithoutVariableStoreWindowOrNameNothingIsMirrored) {
    // Each of these three windows lacks one thing: the variable's name, the store or the program
    // window. Show() has to work without it and leave the variable alone.
    TextRecordingWindow noName(mCvars, mWindow, "", false, "N", ImVec2(-1, -1), 0);
    noName.Show();
    TextRecordingWindow noStore(nullptr, mWindow, "gWin", false, "S", ImVec2(-1, -1), 0);
    noStore.Show();
    TextRecordingWindow noWindow(mCvars, nullptr, "gWin", false, "W", ImVec2(-1, -1), 0);
    noWindow.Show();
    EXPECT_EQ(mCvars->Get("gWin"), nullptr);
    EXPECT_FALSE(mGui->NeedsConsoleVariableSave());
}

TEST_F(GuiWindowTest, InitialisationFindsItsServicesInTheContext) {
    auto context = Lumo::Context::CreateInstance("Test", "test");
    context->GetChildren().Add(mCvars);
    context->GetChildren().Add(mWindow);
    // This constructor passes neither store nor program window, so Init() has to find both through
    // the context, to which the window must be added first.
    auto window = std::make_shared<TextRecordingWindow>("gWin", true, "Found");
    context->GetChildren().Add(window);
    window->Init(nlohmann::json::object());
    EXPECT_EQ(window->GetWindow(), mWindow);
    EXPECT_EQ(mCvars->GetInteger("gWin", 0), 1);
    EXPECT_TRUE(SaveRequested());
}

TEST_F(GuiWindowTest, UpdateRunsWhileHiddenAndDrawDoesNot) {
    const auto window = Make(false);
    // Set after Make(), while the window is hidden. A sync would clear the variable, so finding 5
    // at the end shows that neither call touched it.
    mCvars->SetInteger("gWin", 5);
    mImGui.Frame([&] {
        window->Update();
        window->Draw();
    });
    EXPECT_EQ(window->Updates, 1);
    EXPECT_EQ(window->Draws, 0);
    // ImGui does not know the name, so Draw() did not even begin a window.
    EXPECT_EQ(ImGui::FindWindowByName("Test Window"), nullptr);
    EXPECT_EQ(mCvars->GetInteger("gWin", 0), 5);
    EXPECT_FALSE(mGui->NeedsConsoleVariableSave());
}

TEST_F(GuiWindowTest, DrawOpensAWindowNamedAfterTheComponent) {
    const auto window = Make(true);
    // A new window shows its contents from its second frame on.
    mImGui.Frame([&] { window->Draw(); });
    mImGui.Frame([&] { window->Draw(); });
    EXPECT_EQ(window->Draws, 2);
    EXPECT_EQ(window->Text, "element body");
    EXPECT_NE(ImGui::FindWindowByName("Test Window"), nullptr);
}

TEST_F(GuiWindowTest, SizeHintAppliesWhenEitherSideIsGiven) {
    struct Case {
        ImVec2 hint;
        bool fixedHeight;
    };
    // The middle case fixes the height and leaves the width to ImGui, so one side given is enough
    // for the hint to count.
    const Case cases[] = {{ImVec2(-1, -1), false}, {ImVec2(-1, 200), true}, {ImVec2(300, 200), true}};
    for (const auto& c : cases) {
        // A new context for each case, because ImGui remembers a window's size by its name and the
        // previous case would carry over.
        Fakes::ImGuiHeadless imgui;
        const auto window = Make(true, c.hint);
        for (int i = 0; i < 3; ++i) {
            imgui.Frame([&] { window->Draw(); });
        }
        const ImGuiWindow* drawn = ImGui::FindWindowByName("Test Window");
        ASSERT_NE(drawn, nullptr);
        // Compares two truth values: the height must be 200 when the hint gives it, and must not
        // be when it does not.
        EXPECT_EQ(drawn->Size.y == 200.0f, c.fixedHeight) << c.hint.x << "," << c.hint.y;
        if (c.hint.x > 0) {
            EXPECT_EQ(drawn->Size.x, c.hint.x);
        }
    }
}

TEST_F(GuiWindowTest, TheSizeHintGivesWayToASizeOfTheWindowsOwn) {
    const auto window = Make(true, ImVec2(300, 200));
    mImGui.Frame([&] { window->Draw(); });
    // As if the user dragged the window's corner.
    mImGui.Frame([&] {
        window->Draw();
        ImGui::SetWindowSize("Test Window", ImVec2(250, 150));
    });
    // A hint applied in every frame would pull the size back to 300 by 200 in these two.
    mImGui.Frame([&] { window->Draw(); });
    mImGui.Frame([&] { window->Draw(); });
    const ImGuiWindow* drawn = ImGui::FindWindowByName("Test Window");
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->Size.x, 250.0f);
    EXPECT_EQ(drawn->Size.y, 150.0f);
}

TEST_F(GuiWindowTest, FirstPlacementEndsInsideTheProgramWindow) {
    struct Case {
        ImVec2 display;
        ImVec2 hint;
    };
    // The console's hint in the smallest program window, a hint wider than it, and one that fits as it is.
    const Case cases[] = {{ImVec2(640, 480), ImVec2(520, 600)},
                          {ImVec2(640, 480), ImVec2(900, 200)},
                          {ImVec2(1280, 1024), ImVec2(520, 600)}};
    for (const auto& c : cases) {
        Fakes::ImGuiHeadless imgui(c.display.x, c.display.y);
        const auto window = Make(true, c.hint);
        for (int i = 0; i < 3; ++i) {
            imgui.Frame([&] { window->Draw(); });
        }
        const ImGuiWindow* drawn = ImGui::FindWindowByName("Test Window");
        ASSERT_NE(drawn, nullptr);
        EXPECT_LE(drawn->Pos.x + drawn->Size.x, c.display.x) << c.hint.x << "," << c.hint.y;
        EXPECT_LE(drawn->Pos.y + drawn->Size.y, c.display.y) << c.hint.x << "," << c.hint.y;
        // In the 1280 by 1024 window the hint of 520 by 600 gives 588 and 668, which both fit, so
        // it must be kept exactly. In 640 by 480 the same 668 exceeds 480, and only the bounds
        // above are checked.
        if (c.hint.x + 68 <= c.display.x && c.hint.y + 68 <= c.display.y) {
            EXPECT_EQ(drawn->Size.x, c.hint.x);
            EXPECT_EQ(drawn->Size.y, c.hint.y);
        }
    }
}

TEST_F(GuiWindowTest, ClosingWithTheCloseButtonClearsTheVariable) {
    const auto window = Make(true);
    mImGui.Frame([&] { window->Draw(); });
    const ImGuiWindow* drawn = ImGui::FindWindowByName("Test Window");
    ASSERT_NE(drawn, nullptr);
    // ImGui derives the close button's id from this label, seeded with the window's id, so the
    // same hash reaches the button without a mouse.
    const ImGuiID closeButton = ImHashStr("#CLOSE", 0, drawn->ID);
    mImGui.Frame([&] {
        ImGui::ActivateItem(closeButton);
        window->Draw();
    });
    // The activation takes effect in the frame after the one that asked for it, hence one more
    // Draw().
    mImGui.Frame([&] { window->Draw(); });
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(mCvars->Get("gWin"), nullptr);
    EXPECT_TRUE(SaveRequested());
}

TEST_F(GuiWindowTest, GroupPanelsRestoreTheWindowAndDrawAFrame) {
    const auto window = Make(true);
    mImGui.Frame([&] {
        ImGui::Begin("Panels");
        ImGuiWindow* current = ImGui::GetCurrentWindow();
        const float right = current->WorkRect.Max.x;
        const float width = current->Size.x;
        // Counts vertices, despite the variable's name: the frame around a panel has to add some.
        const int commands = current->DrawList->VtxBuffer.Size;
        window->BeginGroupPanel("Outer", ImVec2(-1, 0));
        EXPECT_LT(current->WorkRect.Max.x, right);
        window->BeginGroupPanel("Inner", ImVec2(100, 0));
        ImGui::TextUnformatted("inside");
        window->EndGroupPanel(0.0f);
        window->EndGroupPanel(40.0f);
        // Beginning a panel narrows the window's work area, and ending it has to give the space
        // back. Otherwise whatever follows in the same window would be laid out too narrow.
        EXPECT_EQ(current->WorkRect.Max.x, right);
        EXPECT_EQ(current->Size.x, width);
        EXPECT_GT(current->DrawList->VtxBuffer.Size, commands);
        // An empty stack means that both panels were taken off again, the inner one first.
        EXPECT_TRUE(window->mGroupPanelLabelStack.empty());
        ImGui::End();
    });
}

TEST_F(GuiWindowTest, AnUnmatchedEndGroupPanelIsRefused) {
    Fakes::LogCapture log;
    const auto window = Make(true);
    mImGui.Frame([&] {
        ImGui::Begin("Panels");
        // Nothing was begun, so the call has to stop at its log line; going on would undo state
        // that was never set.
        window->EndGroupPanel(0.0f);
        ImGui::End();
    });
    EXPECT_TRUE(log.Contains("[error] EndGroupPanel without a matching BeginGroupPanel"));
}

TEST_F(GuiWindowTest, StatsWindowShowsPlatformAndFrameTime) {
    Fakes::LogCapture log;
    {
        auto stats = std::make_shared<CapturingStats>(mCvars, mWindow, Lumo::kCVarStatsEnabled.Name, true, "Stats",
                                                      ImVec2(-1, -1), 0);
        stats->Init(nlohmann::json::object());
        // A frame of 0.02 seconds has to read as 20.000 ms. The number in front of FPS is left
        // open by the checks below.
        ImGui::GetIO().DeltaTime = 0.02f;
        mImGui.Frame([&] { stats->Draw(); });
        mImGui.Frame([&] { stats->Draw(); });
        const std::string& text = stats->Text;
        EXPECT_THAT(text, HasSubstr("Platform: Linux"));
        EXPECT_THAT(text, HasSubstr("Status: 20.000 ms/frame ("));
        EXPECT_THAT(text, HasSubstr(" FPS)"));
    }
    // The inner scope held the only pointer to the window, so its destructor has run by now, while
    // the log still exists.
    EXPECT_TRUE(log.Contains("[trace] destruct stats window"));
}
