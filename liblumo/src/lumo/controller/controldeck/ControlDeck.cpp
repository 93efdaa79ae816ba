/*
 * Links the host's input to the controllers plugged into the ports, and decides whether that input
 * may reach the game. The constructor builds the shared objects; Init needs an initialized window,
 * binds the controllers to the deck and then loads their mappings. Keyboard and mouse-button
 * events go through the ports to each connected controller. Rumble requests wait in a queue until
 * ApplyRumbleRequests plays them through the same ports.
 */
#include "lumo/controller/controldeck/ControlDeck.h"

#include "lumo/config/CVarKeys.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerDefaultMappings.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/controller/physicaldevice/GlobalSDLDeviceSettings.h"
#include "lumo/controller/physicaldevice/SDLAddRemoveDeviceEventHandler.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace Lumo {

ControlDeck::ControlDeck(std::vector<uint16_t> additionalBitmasks,
                         std::shared_ptr<ControllerDefaultMappings> controllerDefaultMappings,
                         std::unordered_map<uint16_t, std::string> buttonNames, std::shared_ptr<Window> window,
                         std::shared_ptr<ConsoleVariable> consoleVariables)
    : Component("ControlDeck", nullptr), mWindow(std::move(window)), mConsoleVariables(std::move(consoleVariables)) {
    mConnectedPhysicalDeviceManager = std::make_shared<ConnectedPhysicalDeviceManager>();
    // Reads the member, as the constructor's parameter was already moved from in the initializer
    // list.
    mGlobalSDLDeviceSettings = std::make_shared<GlobalSDLDeviceSettings>(mConsoleVariables);
    // A null argument is replaced by a default-constructed table, so the getter has an object to
    // return either way.
    mControllerDefaultMappings = controllerDefaultMappings ? std::move(controllerDefaultMappings)
                                                           : std::make_shared<ControllerDefaultMappings>();
}

ControlDeck::~ControlDeck() {
    SPDLOG_TRACE("destruct control deck");
}

// Start-up

void ControlDeck::Init(uint8_t* controllerBits) {
    // The pointer must not be null. Bit 0 stands for port 1 and the other bits are kept, so 0b0100
    // becomes 0b0101.
    mControllerBits = controllerBits;
    *mControllerBits |= 1;

    // GetWindow throws when the window is absent or not initialized, which ends Init before any
    // controller is bound.
    mWheelHandler = std::make_shared<WheelHandler>(GetWindow());

    auto self = std::dynamic_pointer_cast<ControlDeck>(GetSharedComponent());
    // Every controller gets its deck before any mapping is loaded, since mappings refer back to
    // the deck. Merging the two loops would load the first port's mappings while later controllers
    // are still unbound.
    for (const auto& port : mPorts) {
        if (auto controller = port->GetConnectedController()) {
            controller->SetControlDeck(self);
        }
    }
    for (const auto& port : mPorts) {
        auto controller = port->GetConnectedController();
        if (controller && controller->HasConfig()) {
            controller->ReloadAllMappingsFromConfig();
        }
    }
    // Only the first port receives defaults, and only when it has no stored configuration, so a
    // user's own bindings are not overwritten.
    if (!mPorts.empty()) {
        auto first = mPorts[0]->GetConnectedController();
        if (first && !first->HasConfig()) {
            // A fresh configuration gets all three tables in one synced write.
            std::optional<ConsoleVariable::SaveHold> hold;
            // The hold is optional because the deck can be built without console variables. It
            // lasts until the end of this block and so has to be declared before the three calls.
            if (mConsoleVariables) {
                hold.emplace(*mConsoleVariables);
            }
            first->AddDefaultMappings(PhysicalDeviceType::Keyboard);
            first->AddDefaultMappings(PhysicalDeviceType::Mouse);
            first->AddDefaultMappings(PhysicalDeviceType::SDLGamepad);
        }
    }
    // Comes last, so an exception thrown above leaves the deck unmarked.
    MarkInitialized();
}

// Dependencies

std::string ControlDeck::GetGuiWindowName() const {
    return "SDLAddRemoveDeviceEventHandler";
}

std::shared_ptr<GuiWindow> ControlDeck::MakeGuiWindow(std::shared_ptr<ConsoleVariable> consoleVariable,
                                                      std::shared_ptr<Window> window) {
    return std::make_shared<SDLAddRemoveDeviceEventHandler>(
        std::move(consoleVariable), std::move(window), std::dynamic_pointer_cast<ControlDeck>(TryGetSharedComponent()),
        kCVarDeviceEventHandlerOpen.Name, GetGuiWindowName());
}

// Throws instead of returning null, so callers can use the result without testing it.
std::shared_ptr<Window> ControlDeck::GetWindow() const {
    if (!mWindow) {
        throw std::runtime_error("ControlDeck requires Window dependency");
    }
    if (!mWindow->IsInitialized()) {
        throw std::runtime_error("ControlDeck requires Window to be initialized");
    }
    return mWindow;
}

std::shared_ptr<ConsoleVariable> ControlDeck::GetConsoleVariables() const {
    if (!mConsoleVariables) {
        throw std::runtime_error("ControlDeck requires ConsoleVariable dependency");
    }
    if (!mConsoleVariables->IsInitialized()) {
        throw std::runtime_error("ControlDeck requires ConsoleVariable to be initialized");
    }
    return mConsoleVariables;
}

// Event routing

bool ControlDeck::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    bool used = false;
    for (const auto& port : mPorts) {
        if (auto controller = port->GetConnectedController()) {
            // The controller call stands left of the || on purpose. With the operands swapped, a
            // first controller that used the key would stop the second from seeing it, and a
            // key-up could be missed.
            used = controller->ProcessKeyboardEvent(eventType, scancode) || used;
        }
    }
    return used;
}

bool ControlDeck::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    bool used = false;
    for (const auto& port : mPorts) {
        if (auto controller = port->GetConnectedController()) {
            // Same operand order as for keys: every controller gets the event even after one has
            // used it.
            used = controller->ProcessMouseButtonEvent(isPressed, button) || used;
        }
    }
    return used;
}

// Game-input blocking

bool ControlDeck::AllGameInputBlocked() {
    // An entry's presence is what blocks; the stored bool is not read.
    return !mGameInputBlockers.empty();
}

bool ControlDeck::GamepadGameInputBlocked() {
    auto window = GetWindow();
    if (AllGameInputBlocked()) {
        return true;
    }
    auto gui = window->GetGui();
    // A visible menu blocks the gamepad only while the control navigation variable is nonzero, as
    // the pad then steers the menu.
    return gui && gui->GetMenuOrMenubarVisible() && GetConsoleVariables()->Get(kCVarControlNav) != 0;
}

bool ControlDeck::KeyboardGameInputBlocked() {
    auto window = GetWindow();
    if (AllGameInputBlocked()) {
        return true;
    }
    const ImGuiContext* imgui = ImGui::GetCurrentContext();
    // Without an ImGui context no widget can hold the keyboard, so keys go to the game. The mouse
    // check below answers the opposite way.
    if (imgui == nullptr) {
        return false;
    }
    auto gui = window->GetGui();
    const ImGuiID mainGame = gui ? gui->GetMainGameWindowID() : 0;
    // An active item in a window other than the game's, such as a text field being typed in, keeps
    // the keys. Without a GUI the game ID is 0.
    if (imgui->ActiveIdWindow != nullptr && imgui->ActiveIdWindow->ID != mainGame) {
        return true;
    }
    return ImGui::GetTopMostPopupModal() != nullptr;
}

bool ControlDeck::MouseGameInputBlocked() {
    auto window = GetWindow();
    const ImGuiContext* imgui = ImGui::GetCurrentContext();
    // The mouse counts as the game's only while it hovers the game window, so hovering nothing
    // blocks it too.
    if (imgui == nullptr || imgui->HoveredWindow == nullptr || AllGameInputBlocked()) {
        return true;
    }
    auto gui = window->GetGui();
    const ImGuiID mainGame = gui ? gui->GetMainGameWindowID() : 0;
    return imgui->HoveredWindow->ID != mainGame;
}

void ControlDeck::BlockGameInput(int32_t blockId) {
    // Blocks are kept per ID and not counted: blocking 1 twice is undone by one unblock of 1,
    // while blocking 1 and 2 and unblocking 1 still leaves input blocked.
    mGameInputBlockers[blockId] = true;
}

void ControlDeck::UnblockGameInput(int32_t blockId) {
    mGameInputBlockers.erase(blockId);
}

// Ports and shared objects

std::shared_ptr<Controller> ControlDeck::GetControllerByPort(uint8_t port) {
    // Port indexes start at 0, so with four ports index 4 gives an empty pointer.
    if (port >= mPorts.size()) {
        return nullptr;
    }
    return mPorts[port]->GetConnectedController();
}

std::shared_ptr<ConnectedPhysicalDeviceManager> ControlDeck::GetConnectedPhysicalDeviceManager() {
    return mConnectedPhysicalDeviceManager;
}

std::shared_ptr<GlobalSDLDeviceSettings> ControlDeck::GetGlobalSDLDeviceSettings() {
    return mGlobalSDLDeviceSettings;
}

std::shared_ptr<ControllerDefaultMappings> ControlDeck::GetControllerDefaultMappings() {
    return mControllerDefaultMappings;
}

std::shared_ptr<WheelHandler> ControlDeck::GetWheelHandler() const {
    // The handler exists only once Init has created it.
    if (!mWheelHandler) {
        throw std::runtime_error("ControlDeck requires WheelHandler to be initialized");
    }
    return mWheelHandler;
}

// Button names

std::unordered_map<uint16_t, std::string> ControlDeck::GetAllButtonNames() const {
    return mButtonNames;
}

std::string ControlDeck::GetButtonNameForBitmask(uint16_t bitmask) {
    const auto found = mButtonNames.find(bitmask);
    // A bitmask without a name is shown in decimal, so 0x8000 gives "32768".
    return found != mButtonNames.end() ? found->second : std::to_string(bitmask);
}

// Rumble from console threads

void ControlDeck::PostRumbleRequest(uint8_t port, bool start) {
    // The port is not checked here; that waits for the main thread.
    std::lock_guard lock(mRumbleRequestMutex);
    mRumbleRequests.emplace_back(port, start);
}

void ControlDeck::ApplyRumbleRequests() {
    std::vector<std::pair<uint8_t, bool>> requests;
    {
        std::lock_guard lock(mRumbleRequestMutex);
        // Swapping the queue out keeps the lock short, so posting threads never wait for rumble
        // calls. A request posted meanwhile stays for the next call.
        requests.swap(mRumbleRequests);
    }
    for (const auto& [port, start] : requests) {
        auto controller = GetControllerByPort(port);
        // A request for an empty or nonexistent port is dropped, and the rest still run.
        if (!controller) {
            continue;
        }
        if (start) {
            controller->GetRumble()->StartRumble();
        } else {
            controller->GetRumble()->StopRumble();
        }
    }
}

} // namespace Lumo
