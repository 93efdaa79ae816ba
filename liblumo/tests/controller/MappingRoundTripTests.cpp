/*
 * Checks that mappings saved to the configuration file by one session come back in the next and
 * turn the same input into the same pads. Each Session composes a whole input stack over the path
 * it is given, and Input::Press feeds both sessions the same events. The fixture holds what
 * outlasts a session: SDL, the folder with the file, and ImGui. The first session must be gone
 * before the second opens the file, hence the inner block in the test.
 */
#include "liblumo/controller/ConsoleButtons.h"
#include "liblumo/controller/ControlDeck.h"
#include "liblumo/controller/ControllerDefaultMappings.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/sdl/SDLButtonToButtonMapping.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"

#include "fakes/FakeWindow.h"
#include "fakes/ImGuiHeadless.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/VirtualGamepad.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace {

using namespace Lumo;
using Fakes::VirtualGamepad;

// One run of the program as far as input goes: the configuration file read at start, the console variables, a
// window and the console deck with the game's defaults, initialised as the OS's controller start-up does.
struct Session {
    // The configuration is read first, since the console variables and the window are built on it;
    // the deck needs the window initialised, so it is made in the body.
    explicit Session(const std::string& path)
        : Cfg(std::make_shared<Config>(path, nullptr)), CVars(std::make_shared<ConsoleVariable>(Cfg)),
          Win(std::make_shared<Fakes::FakeWindow>(Cfg)) {
        Win->Init(nlohmann::json::object());
        Deck = std::make_shared<Vessa::ControlDeck>(std::vector<uint16_t>{}, Vessa::CreateGameDefaultMappings(),
                                                    Vessa::ControlDeck::ConsoleButtonNames(), Win, CVars);
        Deck->Init(&Bits);
        // Comes after Init, and looks for gamepads once: the test creates its virtual pad before
        // either session, so this scan can find it.
        Deck->GetConnectedPhysicalDeviceManager()->RefreshConnectedSDLGamepads();
    }
    // Closes what the constructor's scan opened, while SDL is still running, so that the next
    // session opens the pad afresh.
    ~Session() { Deck->GetConnectedPhysicalDeviceManager()->CloseConnectedSDLGamepads(); }

    // The pads start zeroed, so whatever is set afterwards was written by the deck in this one
    // call.
    Vessa::ControlDeck::Pads Read() {
        Vessa::ControlDeck::Pads pads{};
        Deck->WriteToPad(pads.data());
        return pads;
    }

    // The constructor's initialiser list relies on this order: CVars and Win are made from Cfg.
    std::shared_ptr<Config> Cfg;
    std::shared_ptr<ConsoleVariable> CVars;
    std::shared_ptr<Fakes::FakeWindow> Win;
    std::shared_ptr<Vessa::ControlDeck> Deck;
    uint8_t Bits = 0;
};

// The same keys, mouse button and gamepad input, pressed the same way in each run.
struct Input {
    // With the game's defaults X gives A, Space gives Z, W pushes the stick up and the right
    // stick's left gives C-left; -30000 is close to the axis's end at -32768. The middle mouse
    // button and gamepad Y count only through the mappings the test adds.
    static void Press(Session& session, VirtualGamepad& pad) {
        session.Deck->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_X);
        session.Deck->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_SPACE);
        session.Deck->ProcessKeyboardEvent(VESSA_KB_EVENT_KEY_DOWN, VESSA_KB_W);
        session.Deck->ProcessMouseButtonEvent(true, VESSA_MOUSE_BTN_MIDDLE);
        pad.SetButton(SDL_CONTROLLER_BUTTON_Y, true);
        pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, -30000);
    }
};

class MappingRoundTrip : public ::testing::Test {
protected:
    MappingRoundTrip() {
        // The pointer over the game's window, the one place where the mouse reaches the game.
        mImGui.Frame([] {
            ImGui::Begin("Main Game");
            ImGui::End();
        });
        // Set by hand, as no real pointer is there, and after the frame, since ImGui works out the
        // hovered window anew at the start of each one.
        ImGui::GetCurrentContext()->HoveredWindow = ImGui::FindWindowByName("Main Game");
    }

    // Outlives the virtual pad and both sessions, which are locals of the test body.
    Fakes::SdlGamepadSubsystem mSdl;
    Fakes::TemporaryFolder mDir;
    std::string mPath = mDir.File("quenlow.cfg.json");
    Fakes::ImGuiHeadless mImGui;
};

TEST_F(MappingRoundTrip, SavedMappingsGiveTheSamePadsAfterARestart) {
    VirtualGamepad pad;
    Vessa::ControlDeck::Pads first{};
    {
        Session session(mPath);
        // Bindings of the user's own beside the defaults: a mouse button and a gamepad button nobody binds.
        auto controller = session.Deck->GetControllerByPort(0);
        auto mouse = std::make_shared<MouseButtonToButtonMapping>(0, Vessa::BTN_L, VESSA_MOUSE_BTN_MIDDLE, session.Deck,
                                                                  session.CVars);
        auto north = std::make_shared<SDLButtonToButtonMapping>(0, Vessa::BTN_CDOWN, SDL_CONTROLLER_BUTTON_Y,
                                                                session.Deck, session.CVars);
        // The list needs one element type, so both mappings are cast to their common base.
        for (const auto& mapping :
             {std::shared_ptr<ControllerButtonMapping>(mouse), std::shared_ptr<ControllerButtonMapping>(north)}) {
            // The mapping joins its button before the button's list of ids is saved, or the list
            // would lack it. The mapping's own settings are saved separately from that list.
            auto button = controller->GetButtonByBitmask(mapping->GetBitmask());
            button->AddButtonMapping(mapping);
            mapping->SaveToConfig();
            button->SaveButtonMappingIdsToConfig();
        }
        Input::Press(session, pad);
        first = session.Read();
        // In numbers 0x8000 + 0x2000 + 0x20 + 0x4 + 0x2 = 0xA026: two from keys, L from the mouse,
        // C-down from gamepad Y and C-left from the axis.
        EXPECT_EQ(first[0].button, Vessa::BTN_A | Vessa::BTN_Z | Vessa::BTN_L | Vessa::BTN_CDOWN | Vessa::BTN_CLEFT);
        EXPECT_GT(first[0].stick_y, 0) << "W pushes the stick up";
    }
    // The virtual pad lives through the restart and would keep its button and axis held, so it is
    // released before the new session first reads.
    pad.SetButton(SDL_CONTROLLER_BUTTON_Y, false);
    pad.SetAxis(SDL_CONTROLLER_AXIS_RIGHTX, 0);

    Session restarted(mPath);
    // Nothing is held yet, so the buttons read below can only come from the second Press.
    EXPECT_EQ(restarted.Read()[0].button, 0);
    Input::Press(restarted, pad);
    const auto second = restarted.Read();
    EXPECT_EQ(second[0].button, first[0].button);
    EXPECT_EQ(second[0].stick_x, first[0].stick_x);
    EXPECT_EQ(second[0].stick_y, first[0].stick_y);
    EXPECT_EQ(second[1].button, 0) << "other ports got no mappings";
}

} // namespace
