#include "lumo/controller/controldevice/controller/ControllerButton.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"

#include <imgui.h>

#include <utility>
#include <vector>

namespace Lumo {

ControllerButton::ControllerButton(uint8_t portIndex, uint16_t bitmask, std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window)
    : mPortIndex(portIndex), mBitmask(bitmask), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)), mWindow(std::move(window)) {}

ControllerButton::~ControllerButton() = default;

void ControllerButton::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

std::string ControllerButton::GetConfigNameFromBitmask(uint16_t bitmask) {
    return mControlDeck->GetButtonNameForBitmask(bitmask);
}

// Mappings

void ControllerButton::AddButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping) {
    const std::string id = mapping->GetButtonMappingId();
    mButtonMappings[id] = std::move(mapping);
}

void ControllerButton::ClearButtonMappingId(const std::string& id) {
    mButtonMappings.erase(id);
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearButtonMapping(const std::string& id) {
    const auto found = mButtonMappings.find(id);
    if (found != mButtonMappings.end()) {
        found->second->EraseFromConfig();
        mButtonMappings.erase(found);
    }
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping) {
    ClearButtonMapping(mapping->GetButtonMappingId());
}

std::shared_ptr<ControllerButtonMapping> ControllerButton::GetButtonMappingById(const std::string& id) {
    const auto found = mButtonMappings.find(id);
    return found != mButtonMappings.end() ? found->second : nullptr;
}

std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> ControllerButton::GetAllButtonMappings() {
    return mButtonMappings;
}

bool ControllerButton::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [id, mapping] : mButtonMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            return true;
        }
    }
    return false;
}

// Bulk operations

void ControllerButton::SaveButtonMappingIdsToConfig() {
    std::string list;
    for (const auto& [id, mapping] : mButtonMappings) {
        AppendMappingId(list, id);
    }
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".Buttons." +
                            GetConfigNameFromBitmask(mBitmask) + "ButtonMappingIds";
    if (list.empty()) {
        mConsoleVariable->ClearVariable(key.c_str());
    } else {
        mConsoleVariable->SetString(key.c_str(), list.c_str());
    }
    mConsoleVariable->Save();
}

void ControllerButton::ReloadAllMappingsFromConfig() {
    mButtonMappings.clear();
    const std::string key = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".Buttons." +
                            GetConfigNameFromBitmask(mBitmask) + "ButtonMappingIds";
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(key.c_str(), ""))) {
        LoadButtonMappingFromConfig(id);
    }
}

void ControllerButton::LoadButtonMappingFromConfig(const std::string& id) {
    auto mapping =
        ButtonMappingFactory::CreateButtonMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck, mWindow);
    if (mapping) {
        AddButtonMapping(std::move(mapping));
    }
}

void ControllerButton::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    std::vector<std::shared_ptr<ControllerButtonMapping>> defaults;
    if (physicalDeviceType == PhysicalDeviceType::Keyboard) {
        defaults = ButtonMappingFactory::CreateDefaultKeyboardButtonMappings(mPortIndex, mBitmask, mConsoleVariable,
                                                                             mControlDeck, mWindow);
    } else if (physicalDeviceType == PhysicalDeviceType::SDLGamepad) {
        defaults = ButtonMappingFactory::CreateDefaultSDLButtonMappings(mPortIndex, mBitmask, mConsoleVariable,
                                                                        mControlDeck);
    }
    for (auto& mapping : defaults) {
        AddButtonMapping(std::move(mapping));
    }
    for (const auto& [id, mapping] : mButtonMappings) {
        mapping->SaveToConfig();
    }
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappings() {
    for (const auto& [id, mapping] : mButtonMappings) {
        mapping->EraseFromConfig();
    }
    mButtonMappings.clear();
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    std::vector<std::string> erased;
    for (const auto& [id, mapping] : mButtonMappings) {
        if (mapping->GetPhysicalDeviceType() == physicalDeviceType) {
            mapping->EraseFromConfig();
            erased.push_back(id);
        }
    }
    for (const std::string& id : erased) {
        mButtonMappings.erase(id);
    }
    SaveButtonMappingIdsToConfig();
}

// Pad and events

void ControllerButton::UpdatePad(uint16_t& padButtons) {
    for (const auto& [id, mapping] : mButtonMappings) {
        mapping->UpdatePad(padButtons);
    }
}

bool ControllerButton::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    if (mUseEventInputToCreateNewMapping) {
        if (eventType == VESSA_KB_EVENT_KEY_DOWN) {
            mKeyboardScancodeForNewMapping = scancode;
            return true;
        }
        mKeyboardScancodeForNewMapping = VESSA_KB_UNKNOWN;
    }
    bool result = false;
    for (const auto& [id, mapping] : mButtonMappings) {
        if (result) {
            break;
        }
        if (mapping->GetMappingType() != MAPPING_TYPE_KEYBOARD) {
            continue;
        }
        if (auto keyboard = std::dynamic_pointer_cast<KeyboardKeyToButtonMapping>(mapping)) {
            result = keyboard->ProcessKeyboardEvent(eventType, scancode);
        }
    }
    return result;
}

bool ControllerButton::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    if (mUseEventInputToCreateNewMapping) {
        if (isPressed) {
            mMouseButtonForNewMapping = button;
            return true;
        }
        mMouseButtonForNewMapping = VESSA_MOUSE_BTN_UNKNOWN;
    }
    bool result = false;
    for (const auto& [id, mapping] : mButtonMappings) {
        if (result) {
            break;
        }
        if (mapping->GetMappingType() != MAPPING_TYPE_MOUSE) {
            continue;
        }
        if (auto mouse = std::dynamic_pointer_cast<MouseButtonToButtonMapping>(mapping)) {
            result = mouse->ProcessMouseButtonEvent(isPressed, button);
        }
    }
    return result;
}

// Binding

namespace {
// The mouse is over the binding popup and over none of its items, so a mouse input there is meant as the binding.
bool MouseIsOverBindingPopup(const std::shared_ptr<Window>& window) {
    if (!window || ImGui::GetCurrentContext() == nullptr) {
        return false;
    }
    auto gui = window->GetGui();
    return gui && !gui->IsMouseOverAnyGuiItem() && gui->IsMouseOverActivePopup();
}
} // namespace

bool ControllerButton::AddOrEditButtonMappingFromRawPress(uint16_t bitmask, const std::string& id) {
    mUseEventInputToCreateNewMapping = true;
    std::shared_ptr<ControllerButtonMapping> mapping;
    if (mKeyboardScancodeForNewMapping != VESSA_KB_UNKNOWN) {
        mapping = std::make_shared<KeyboardKeyToButtonMapping>(mPortIndex, bitmask, mKeyboardScancodeForNewMapping,
                                                               mControlDeck, mWindow, mConsoleVariable);
    } else if (MouseIsOverBindingPopup(mWindow)) {
        if (mMouseButtonForNewMapping == VESSA_MOUSE_BTN_UNKNOWN) {
            mapping = ButtonMappingFactory::CreateButtonMappingFromMouseWheelInput(mPortIndex, bitmask,
                                                                                   mConsoleVariable, mControlDeck);
        } else {
            mapping = std::make_shared<MouseButtonToButtonMapping>(mPortIndex, bitmask, mMouseButtonForNewMapping,
                                                                   mControlDeck, mConsoleVariable);
        }
    }
    if (!mapping) {
        mapping =
            ButtonMappingFactory::CreateButtonMappingFromSDLInput(mPortIndex, bitmask, mConsoleVariable, mControlDeck);
    }
    if (!mapping) {
        return false;
    }

    mKeyboardScancodeForNewMapping = VESSA_KB_UNKNOWN;
    mMouseButtonForNewMapping = VESSA_MOUSE_BTN_UNKNOWN;
    mUseEventInputToCreateNewMapping = false;

    if (!id.empty()) {
        ClearButtonMapping(id);
    }
    AddButtonMapping(mapping);
    mapping->SaveToConfig();
    SaveButtonMappingIdsToConfig();
    const std::string hasConfig = "gControllers.Port" + std::to_string(mPortIndex + 1) + ".HasConfig";
    mConsoleVariable->SetInteger(hasConfig.c_str(), 1);
    mConsoleVariable->Save();
    return true;
}

} // namespace Lumo
