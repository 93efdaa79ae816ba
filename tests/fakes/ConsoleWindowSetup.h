#pragma once

#include "fakes/FakeWindow.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/debug/Console.h"
#include "lumo/window/gui/ConsoleWindow.h"
#include "lumo/window/gui/Gui.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// A console window that keeps the text it drew last.
class CapturingConsoleWindow : public Lumo::ConsoleWindow {
public:
    using Lumo::ConsoleWindow::ConsoleWindow;
    std::string Text;
    void DrawElement() override {
        Text = CaptureText([this] { Lumo::ConsoleWindow::DrawElement(); });
    }
};

// The console window as the GUI host makes it, over a configuration file in a temporary folder and a headless
// ImGui context; frames update and draw it the way the host does.
class ConsoleWindowSetup {
public:
    ConsoleWindowSetup()
        : Config(std::make_shared<Lumo::Config>(Temp.File("quenlow.cfg.json"), nullptr)),
          Cvars(std::make_shared<Lumo::ConsoleVariable>(Config)), Gui(std::make_shared<Lumo::Gui>()),
          Window(std::make_shared<FakeWindow>(Gui, Config)), Console(std::make_shared<Lumo::Console>()),
          ConsoleWindow(std::make_shared<CapturingConsoleWindow>(Cvars, Window, Console, "gConsoleEnabled", "Console",
                                                                 ImVec2(520, 600),
                                                                 ImGuiWindowFlags_NoFocusOnAppearing)) {
        Console->Init(nlohmann::json());
        ConsoleWindow->Init(nlohmann::json::object());
        ConsoleWindow->Show();
    }

    void Frame() {
        Headless.Frame([this] {
            ConsoleWindow->Update();
            ConsoleWindow->Draw();
        });
    }

    // Presses the key for one frame and releases it in the next.
    void Press(int scancode) {
        ImGui::GetIO().KeysDown[scancode] = true;
        Frame();
        ImGui::GetIO().KeysDown[scancode] = false;
        Frame();
    }

    // Gives the command line the keyboard focus, as a click would.
    void FocusInput() {
        Frame();
        const ImGuiWindow* window = ImGui::FindWindowByName("Console");
        const ImGuiID input = ImHashStr("##CMDInput", 0, window->ID);
        Headless.Frame([&] {
            ImGui::ActivateItem(input);
            // A text input takes a remote activation as typing only when it comes from the keyboard.
            ImGui::GetCurrentContext()->NavInputSource = ImGuiInputSource_Keyboard;
            ConsoleWindow->Update();
            ConsoleWindow->Draw();
        });
        Frame();
    }

    void Type(const std::string& text) {
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        Frame();
    }

    std::vector<std::string> Lines(const std::string& channel = "Console") {
        std::vector<std::string> texts;
        for (const auto& line : ConsoleWindow->GetLines(channel)) {
            texts.push_back(line.Text);
        }
        return texts;
    }

    std::string RunLine(const std::string& line) {
        std::string output;
        LastResult = Console->Run(line, &output);
        return output;
    }

    TemporaryFolder Temp;
    ImGuiHeadless Headless{1280.0f, 720.0f};
    std::shared_ptr<Lumo::Config> Config;
    std::shared_ptr<Lumo::ConsoleVariable> Cvars;
    std::shared_ptr<Lumo::Gui> Gui;
    std::shared_ptr<FakeWindow> Window;
    std::shared_ptr<Lumo::Console> Console;
    std::shared_ptr<CapturingConsoleWindow> ConsoleWindow;
    int32_t LastResult = 0;
};

} // namespace Fakes
