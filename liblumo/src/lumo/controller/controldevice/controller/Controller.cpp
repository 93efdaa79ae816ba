/*
 * Builds the buttons, sticks, gyro, rumble and LED of one port and passes whole-controller
 * operations on to them. The parts hold their own mappings and settings; this class adds the
 * fan-out and, on reload and on adding defaults, a hold that merges their saves to the shared
 * ConsoleVariable. Keyboard and mouse events enter through the two Process methods and reach the
 * buttons and both sticks, which report whether they used them. The parts are made in the
 * constructor and not replaced here afterwards, so the other methods use them without a null
 * check.
 */
#include "lumo/controller/controldevice/controller/Controller.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerGyro.h"
#include "lumo/controller/controldevice/controller/ControllerLED.h"
#include "lumo/controller/controldevice/controller/ControllerRumble.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"

#include <spdlog/spdlog.h>

#include <string>
#include <utility>

namespace Lumo {

// The initializer list moves the shared pointers into members, so the body has to pass on the
// members: the parameters have been moved from by then.
Controller::Controller(uint8_t portIndex, std::vector<uint16_t> bitmasks,
                       std::shared_ptr<ConsoleVariable> consoleVariable, std::shared_ptr<ControlDeck> controlDeck,
                       std::shared_ptr<Window> window)
    : ControlDevice(portIndex), mConsoleVariable(std::move(consoleVariable)), mControlDeck(std::move(controlDeck)),
      mWindow(std::move(window)) {
    // The bitmask is the map key. If the list holds the same bitmask twice, the later button
    // replaces the earlier one.
    for (const uint16_t bitmask : bitmasks) {
        mButtons[bitmask] =
            std::make_shared<ControllerButton>(portIndex, bitmask, mConsoleVariable, mControlDeck, mWindow);
    }
    mLeftStick = std::make_shared<ControllerStick>(portIndex, LEFT_STICK, mConsoleVariable, mControlDeck, mWindow);
    mRightStick = std::make_shared<ControllerStick>(portIndex, RIGHT_STICK, mConsoleVariable, mControlDeck, mWindow);
    mGyro = std::make_shared<ControllerGyro>(portIndex, mConsoleVariable, mControlDeck);
    mRumble = std::make_shared<ControllerRumble>(portIndex, mConsoleVariable, mControlDeck);
    mLED = std::make_shared<ControllerLED>(portIndex, mConsoleVariable, mControlDeck);
}

Controller::~Controller() {
    SPDLOG_TRACE("destruct controller");
}

// Binding and configuration

void Controller::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    // Each part was given the deck at construction and keeps its own reference, so a new deck has
    // to be handed to every part. A part left out would go on using the old one.
    mControlDeck = std::move(controlDeck);
    for (const auto& [bitmask, button] : mButtons) {
        button->SetControlDeck(mControlDeck);
    }
    mLeftStick->SetControlDeck(mControlDeck);
    mRightStick->SetControlDeck(mControlDeck);
    mGyro->SetControlDeck(mControlDeck);
    mRumble->SetControlDeck(mControlDeck);
    mLED->SetControlDeck(mControlDeck);
}

// A port with no stored value reads as 0 and so counts as not configured. AddDefaultMappings and
// the parts' raw press bindings mark the port through MarkPortConfigured.
bool Controller::HasConfig() {
    return mConsoleVariable->GetInteger(PortConfigKey(mPortIndex, "HasConfig").c_str(), 0) != 0;
}

void Controller::ReloadAllMappingsFromConfig() {
    // The parts write back what they read, each with a save of its own: one save at the end, and none at all when
    // the configuration already held every value.
    ConsoleVariable::SaveHold hold(*mConsoleVariable);
    for (const auto& [bitmask, button] : GetAllButtons()) {
        button->ReloadAllMappingsFromConfig();
    }
    // The gyro has a single mapping, hence the differently named call; the other parts rebuild a
    // whole table from their stored id lists.
    mLeftStick->ReloadAllMappingsFromConfig();
    mRightStick->ReloadAllMappingsFromConfig();
    mGyro->ReloadGyroMappingFromConfig();
    mRumble->ReloadAllMappingsFromConfig();
    mLED->ReloadAllMappingsFromConfig();
}

// Only buttons, sticks and rumble get defaults; gyro and LED mappings are left as they are.
// Defaults are added to what the parts already hold, so a caller that wants nothing but defaults
// clears first.
void Controller::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    // Each part saves what it adds: one save of the whole table at the end instead, which also never leaves a file
    // with half the defaults and no HasConfig mark.
    ConsoleVariable::SaveHold hold(*mConsoleVariable);
    for (const auto& [bitmask, button] : GetAllButtons()) {
        button->AddDefaultMappings(physicalDeviceType);
    }
    mLeftStick->AddDefaultMappings(physicalDeviceType);
    mRightStick->AddDefaultMappings(physicalDeviceType);
    mRumble->AddDefaultMappings(physicalDeviceType);
    // Marked while the hold is still in scope, so that the mark goes out in the same save as the
    // mappings.
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
}

// Every part also rewrites its stored ids, so this clears the configuration as well as memory. The
// port's configured mark is not touched: HasConfig answers as before, and a port emptied on
// purpose stays told apart from one never set up.
void Controller::ClearAllMappings() {
    for (const auto& [bitmask, button] : GetAllButtons()) {
        button->ClearAllButtonMappings();
    }
    mLeftStick->ClearAllMappings();
    mRightStick->ClearAllMappings();
    mGyro->ClearGyroMapping();
    mRumble->ClearAllMappings();
    mLED->ClearAllMappings();
}

void Controller::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [bitmask, button] : GetAllButtons()) {
        button->ClearAllButtonMappingsForDeviceType(physicalDeviceType);
    }
    mLeftStick->ClearAllMappingsForDeviceType(physicalDeviceType);
    mRightStick->ClearAllMappingsForDeviceType(physicalDeviceType);
    // ClearGyroMapping takes no device type and would drop the mapping whatever device it belongs
    // to, so the type is compared first.
    if (mGyro->HasMappingForPhysicalDeviceType(physicalDeviceType)) {
        mGyro->ClearGyroMapping();
    }
    mRumble->ClearAllMappingsForDeviceType(physicalDeviceType);
    mLED->ClearAllMappingsForDeviceType(physicalDeviceType);
}

// Stops at the first part that has a mapping of this type; the gyro, rumble and LED count as much
// as the buttons and sticks.
bool Controller::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [bitmask, button] : GetAllButtons()) {
        if (button->HasMappingsForPhysicalDeviceType(physicalDeviceType)) {
            return true;
        }
    }
    return mLeftStick->HasMappingsForPhysicalDeviceType(physicalDeviceType) ||
           mRightStick->HasMappingsForPhysicalDeviceType(physicalDeviceType) ||
           mGyro->HasMappingForPhysicalDeviceType(physicalDeviceType) ||
           mRumble->HasMappingsForPhysicalDeviceType(physicalDeviceType) ||
           mLED->HasMappingsForPhysicalDeviceType(physicalDeviceType);
}

// Events

bool Controller::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    bool used = false;
    for (const auto& [bitmask, button] : GetAllButtons()) {
        // The call stands left of the || so that it runs even when used is already true. With the
        // operands swapped, the first button to use a key would keep it from the later buttons and
        // the sticks, and one key could not drive two of them.
        used = button->ProcessKeyboardEvent(eventType, scancode) || used;
    }
    used = mLeftStick->ProcessKeyboardEvent(eventType, scancode) || used;
    used = mRightStick->ProcessKeyboardEvent(eventType, scancode) || used;
    return used;
}

bool Controller::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    bool used = false;
    for (const auto& [bitmask, consoleButton] : GetAllButtons()) {
        // Same operand order as for keys: every button and stick sees the click or release, and a
        // release that did not reach one of them could leave its input held.
        used = consoleButton->ProcessMouseButtonEvent(isPressed, button) || used;
    }
    used = mLeftStick->ProcessMouseButtonEvent(isPressed, button) || used;
    used = mRightStick->ProcessMouseButtonEvent(isPressed, button) || used;
    return used;
}

// Parts

std::vector<std::shared_ptr<ControllerMapping>> Controller::GetAllMappings() {
    std::vector<std::shared_ptr<ControllerMapping>> mappings;
    for (const auto& [bitmask, button] : mButtons) {
        for (const auto& [id, mapping] : button->GetAllButtonMappings()) {
            mappings.push_back(mapping);
        }
    }
    for (const auto& stick : {mLeftStick, mRightStick}) {
        for (const auto& [direction, directionMappings] : stick->GetAllAxisDirectionMappings()) {
            for (const auto& [id, mapping] : directionMappings) {
                mappings.push_back(mapping);
            }
        }
    }
    // The gyro may have no mapping; the test keeps a null entry out of the list.
    if (auto gyro = mGyro->GetGyroMapping()) {
        mappings.push_back(gyro);
    }
    for (const auto& [id, mapping] : mRumble->GetAllRumbleMappings()) {
        mappings.push_back(mapping);
    }
    for (const auto& [id, mapping] : mLED->GetAllLEDMappings()) {
        mappings.push_back(mapping);
    }
    return mappings;
}

// Returns a copy of the map, so a loop over it isn't disturbed by changes to mButtons. The buttons
// themselves are shared, and calls on them act on the real ones.
std::unordered_map<uint16_t, std::shared_ptr<ControllerButton>> Controller::GetAllButtons() {
    return mButtons;
}

std::shared_ptr<ControllerButton> Controller::GetButton(uint16_t bitmask) {
    // Uses find because operator[] would insert a null button for an unknown bitmask, which the
    // loops above would then dereference. The match is on the whole value: with buttons 0x1 and
    // 0x2, asking for 0x3 gives null.
    const auto found = mButtons.find(bitmask);
    return found != mButtons.end() ? found->second : nullptr;
}

std::shared_ptr<ControllerButton> Controller::GetButtonByBitmask(uint16_t bitmask) {
    return GetButton(bitmask);
}

std::shared_ptr<ControllerStick> Controller::GetLeftStick() {
    return mLeftStick;
}

std::shared_ptr<ControllerStick> Controller::GetRightStick() {
    return mRightStick;
}

std::shared_ptr<ControllerGyro> Controller::GetGyro() {
    return mGyro;
}

std::shared_ptr<ControllerRumble> Controller::GetRumble() {
    return mRumble;
}

std::shared_ptr<ControllerLED> Controller::GetLED() {
    return mLED;
}

uint8_t Controller::GetPortIndex() {
    return mPortIndex;
}

} // namespace Lumo
