#include "fakes/GlHarness.h"
#include "fakes/RastraWindowSetup.h"
#include "fakes/ScopedEnv.h"
#include "lumo/window/gui/GuiWindow.h"
#include "rastra/RastraGui.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A text field that takes the keyboard when asked, and what the frames showed of BackSpace and Enter.
class KeyFieldWindow : public Lumo::GuiWindow {
public:
    using Lumo::GuiWindow::GuiWindow;

    void Reset(const char* text) {
        Text.fill('\0');
        std::copy_n(text, std::char_traits<char>::length(text), Text.begin());
        Enters = 0;
        BackspacePresses = 0;
        BackspaceReleases = 0;
        mFocus = true;
        mPlaceCursor = true;
        ++mGeneration;
    }

    std::array<char, 32> Text{};
    bool Active = false;
    bool BackspaceDown = false;
    int Enters = 0;
    int BackspacePresses = 0;
    int BackspaceReleases = 0;

    void DrawElement() override {
        // No key repeats, however slow a frame: every press counted is a press given.
        ImGui::GetIO().KeyRepeatDelay = 1.0e6f;
        if (mFocus) {
            ImGui::SetKeyboardFocusHere();
            mFocus = false;
        }
        // The field starts with its cursor after the text and nothing selected.
        const auto cursorAtEnd = [](ImGuiInputTextCallbackData* data) {
            auto* self = static_cast<KeyFieldWindow*>(data->UserData);
            if (self->mPlaceCursor) {
                data->CursorPos = data->SelectionStart = data->SelectionEnd = data->BufTextLen;
                self->mPlaceCursor = false;
            }
            return 0;
        };
        ImGui::PushID(mGeneration);
        if (ImGui::InputText("##field", Text.data(), Text.size(),
                             ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackAlways, cursorAtEnd,
                             this)) {
            ++Enters;
        }
        Active = ImGui::IsItemActive();
        ImGui::PopID();
        const int backspace = ImGui::GetKeyIndex(ImGuiKey_Backspace);
        BackspacePresses += ImGui::IsKeyPressed(backspace, false) ? 1 : 0;
        BackspaceReleases += ImGui::IsKeyReleased(backspace) ? 1 : 0;
        BackspaceDown = ImGui::IsKeyDown(backspace);
    }
    void UpdateElement() override {}

private:
    bool mFocus = false;
    bool mPlaceCursor = false;
    // A new field for each reset: a field that is being edited keeps its own copy of the text.
    int mGeneration = 0;
};

// One event as the window system delivers it: a key pressed or released, or typed text.
struct Input {
    Uint32 Type;
    SDL_Scancode Key = SDL_SCANCODE_UNKNOWN;
    const char* Text = "";
};

Input Down(SDL_Scancode key) {
    return {SDL_KEYDOWN, key};
}
Input Up(SDL_Scancode key) {
    return {SDL_KEYUP, key};
}
Input Typed(const char* text) {
    return {SDL_TEXTINPUT, SDL_SCANCODE_UNKNOWN, text};
}

class GuiKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!GlTest::HaveDisplay()) {
            GTEST_SKIP() << "no display";
        }
        mSetup = std::make_unique<Fakes::RastraWindowSetup>();
        mSetup->RealBackends = true;
        mSetup->Start();
        mField = std::make_shared<KeyFieldWindow>(mSetup->Cvars, mSetup->Window, "gKeyField", true, "Key field",
                                                  ImVec2(300, 100), 0);
        mField->Init(nlohmann::json::object());
        mSetup->Window->GetGui()->AddGuiWindow(mField);
        // Whatever the window system queued at the start is handled before the test's own input.
        for (int frame = 0; frame < 3; ++frame) {
            Frame({});
        }
    }
    void TearDown() override { mSetup.reset(); }

    // One frame whose events are the ones given, in order, handled through the window's own event pump.
    void Frame(const std::vector<Input>& inputs) {
        for (const Input& input : inputs) {
            SDL_Event event{};
            event.type = input.Type;
            if (input.Type == SDL_TEXTINPUT) {
                std::snprintf(event.text.text, sizeof(event.text.text), "%s", input.Text);
            } else {
                event.key.state = input.Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
                event.key.keysym.scancode = input.Key;
                event.key.keysym.sym = SDL_GetKeyFromScancode(input.Key);
            }
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        mSetup->Window->HandleEvents();
        ASSERT_TRUE(mSetup->Window->DrawAndRunGraphicsCommands(mEnd.data(), {}));
    }

    // The field holding `text`, taking the keyboard.
    void FocusField(const char* text) {
        mField->Reset(text);
        Frame({});
        Frame({});
        ASSERT_TRUE(mField->Active);
    }

    Fakes::ScopedEnv mNoBox{"PORT_NO_MESSAGEBOX", "1"};
    std::unique_ptr<Fakes::RastraWindowSetup> mSetup;
    std::shared_ptr<KeyFieldWindow> mField;
    std::vector<Rastra::RastraGfx> mEnd = {{{0xDF000000, 0}}};
};

// However short a press, the GUI sees it: a release that comes in the frame of its press waits for the next frame.
// A key held over frames is one press and one release, as ever.
TEST_F(GuiKeys, EveryPressIsSeenHoweverShortAndAHeldKeyIsOnePress) {
    struct Case {
        const char* name;
        std::vector<std::vector<Input>> frames;
        const char* text;
        int enters;
        int backspaces;
    };
    const std::vector<Case> cases = {
        {"BackSpace pressed and released in one frame",
         {{Down(SDL_SCANCODE_BACKSPACE), Up(SDL_SCANCODE_BACKSPACE)}},
         "ab",
         0,
         1},
        {"two BackSpace taps in one frame",
         {{Down(SDL_SCANCODE_BACKSPACE), Up(SDL_SCANCODE_BACKSPACE), Down(SDL_SCANCODE_BACKSPACE),
           Up(SDL_SCANCODE_BACKSPACE)}},
         "a",
         0,
         2},
        {"BackSpace held over frames, with the window system's repeats",
         {{Down(SDL_SCANCODE_BACKSPACE)}, {Down(SDL_SCANCODE_BACKSPACE)}, {}, {Up(SDL_SCANCODE_BACKSPACE)}},
         "ab",
         0,
         1},
        {"a typed path and Enter in one frame",
         {{Typed("/x"), Down(SDL_SCANCODE_RETURN), Up(SDL_SCANCODE_RETURN)}},
         "abc/x",
         1,
         0},
        {"Ctrl+A, then BackSpace, each within one frame",
         {{Down(SDL_SCANCODE_LCTRL), Down(SDL_SCANCODE_A), Up(SDL_SCANCODE_A), Up(SDL_SCANCODE_LCTRL)},
          {Down(SDL_SCANCODE_BACKSPACE), Up(SDL_SCANCODE_BACKSPACE)}},
         "",
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusField("abc");
        for (const auto& frame : c.frames) {
            Frame(frame);
        }
        // The kept releases arrive in the frames after.
        for (int frame = 0; frame < 4; ++frame) {
            Frame({});
        }
        EXPECT_STREQ(mField->Text.data(), c.text);
        EXPECT_EQ(mField->Enters, c.enters);
        EXPECT_EQ(mField->BackspacePresses, c.backspaces);
        EXPECT_EQ(mField->BackspaceReleases, c.backspaces);
        EXPECT_FALSE(mField->BackspaceDown);
        EXPECT_FALSE(ImGui::GetIO().KeyCtrl);
    }
}

} // namespace
