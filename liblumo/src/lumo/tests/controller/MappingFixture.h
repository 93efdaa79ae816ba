#pragma once

// The fixture the mapping tests share: a real configuration file, console variables, window and deck, with virtual
// gamepads where a test needs them.

#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"

#include "fakes/FakeWindow.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace MappingTesting {

// A deck without ports: the mappings only ask it about blocking and for the shared objects.
class PortlessDeck : public Lumo::ControlDeck {
public:
    using Lumo::ControlDeck::ControlDeck;
    void WriteToPad(void*) override {}
};

// A configuration file in a fresh folder, the console variables on it, an initialised window and an initialised
// deck with the given default tables.
class MappingTest : public ::testing::Test {
protected:
    explicit MappingTest(std::shared_ptr<Lumo::ControllerDefaultMappings> defaults = nullptr) {
        mWindow->Init(nlohmann::json::object());
        mDeck = std::make_shared<PortlessDeck>(std::vector<uint16_t>{}, std::move(defaults),
                                               std::unordered_map<uint16_t, std::string>{}, mWindow, mCVars);
        mDeck->Init(&mBits);
    }

    bool Has(const std::string& name) const { return mCVars->Get(name.c_str()) != nullptr; }
    // The "CVars" block of the file as it is on disk.
    nlohmann::json SavedCVars() const {
        const auto file = nlohmann::json::parse(Fakes::TemporaryFolder::Read(mPath));
        return file.contains("CVars") ? file["CVars"] : nlohmann::json::object();
    }

    // The saved value at a JSON pointer into the "CVars" block ("/gControllers/..."), or null when absent.
    nlohmann::json SavedCVarAt(const std::string& pointer) const {
        const auto cvars = SavedCVars();
        const nlohmann::json::json_pointer at(pointer);
        return cvars.contains(at) ? cvars.at(at) : nlohmann::json();
    }

    Fakes::TemporaryFolder mDir;
    std::string mPath = mDir.File("quenlow.cfg.json");
    std::shared_ptr<Lumo::Config> mConfig = std::make_shared<Lumo::Config>(mPath, nullptr);
    std::shared_ptr<Lumo::ConsoleVariable> mCVars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
    std::shared_ptr<Fakes::FakeWindow> mWindow = std::make_shared<Fakes::FakeWindow>(mConfig);
    std::shared_ptr<PortlessDeck> mDeck;
    uint8_t mBits = 0;
};

// SDL's game controllers for the whole life of a fixture: it must start before the deck and end after it.
struct SdlGamepads {
    Fakes::SdlGamepadSubsystem Subsystem;
};

// The mapping fixture with SDL game controllers running; virtual gamepads made by a test reach the deck's manager
// at the next Refresh.
class GamepadTest : protected SdlGamepads, public MappingTest {
protected:
    explicit GamepadTest(std::shared_ptr<Lumo::ControllerDefaultMappings> defaults = nullptr)
        : MappingTest(std::move(defaults)) {}
    ~GamepadTest() override { Manager().CloseConnectedSDLGamepads(); }

    Lumo::ConnectedPhysicalDeviceManager& Manager() { return *mDeck->GetConnectedPhysicalDeviceManager(); }
    void Refresh() { Manager().RefreshConnectedSDLGamepads(); }
};

// A GUI frame in which the pointer hovers the game's window, the one place where the mouse reaches the game.
class MouseOverGame {
public:
    MouseOverGame() {
        mImGui.Frame([] {
            ImGui::Begin("Main Game");
            ImGui::End();
            ImGui::Begin("Settings");
            ImGui::End();
        });
        Hover("Main Game");
    }
    void Hover(const char* windowName) {
        ImGui::GetCurrentContext()->HoveredWindow = ImGui::FindWindowByName(windowName);
    }
    void HoverNothing() { ImGui::GetCurrentContext()->HoveredWindow = nullptr; }

private:
    Fakes::ImGuiHeadless mImGui;
};

} // namespace MappingTesting
