/*
 * Keeps the mappings that press one console button, stores their ids under a key for the port and
 * button, and turns raw input into new mappings. UpdatePad runs the pad's button word through the
 * mappings, while key and mouse events go first to the binding capture and only then to mappings
 * of the matching kind. A mapping's own settings and the id list are saved separately, and a
 * reload finds mappings through the list, so code that adds one has to save both.
 */
#include "lumo/controller/controldevice/controller/ControllerButton.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToButtonMapping.h"

#include <utility>
#include <vector>

namespace Lumo {

ControllerButton::ControllerButton(uint8_t portIndex, uint16_t bitmask,
                                   std::shared_ptr<ConsoleVariable> consoleVariable,
                                   std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window)
    : mPortIndex(portIndex), mBitmask(bitmask), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)), mWindow(std::move(window)) {}

ControllerButton::~ControllerButton() = default;

void ControllerButton::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

std::string ControllerButton::GetConfigNameFromBitmask(uint16_t bitmask) {
    // Needs a deck, which is dereferenced here. Since the storage key is built from this name,
    // loading and saving the id list need one too.
    return mControlDeck->GetButtonNameForBitmask(bitmask);
}

std::string ControllerButton::MappingIdsKey() {
    // For a button the deck names "A", the part after the port prefix is
    // "Buttons.AButtonMappingIds". A change in the deck's name for a button changes the key, and
    // ids stored under the old name are no longer found.
    return PortConfigKey(mPortIndex, "Buttons." + GetConfigNameFromBitmask(mBitmask) + "ButtonMappingIds");
}

// Mappings

void ControllerButton::AddButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping) {
    // The id is read in a statement of its own because mapping is moved in the next one; in a
    // single call the move could happen before the read. Nothing is saved here.
    const std::string id = mapping->GetButtonMappingId();
    mButtonMappings.Add(id, std::move(mapping));
}

void ControllerButton::ClearButtonMappingId(const std::string& id) {
    mButtonMappings.Remove(id);
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearButtonMapping(const std::string& id) {
    mButtonMappings.Erase(id);
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearButtonMapping(std::shared_ptr<ControllerButtonMapping> mapping) {
    // Only the id counts: the table entry with this id goes, even if it is a different object from
    // the one passed.
    ClearButtonMapping(mapping->GetButtonMappingId());
}

std::shared_ptr<ControllerButtonMapping> ControllerButton::GetButtonMappingById(const std::string& id) {
    return mButtonMappings.Find(id);
}

std::unordered_map<std::string, std::shared_ptr<ControllerButtonMapping>> ControllerButton::GetAllButtonMappings() {
    return mButtonMappings.All();
}

bool ControllerButton::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    return mButtonMappings.HasType(physicalDeviceType);
}

// Bulk operations

void ControllerButton::SaveButtonMappingIdsToConfig() {
    // Writes the ids alone, not what the mappings contain. The list is rebuilt from the table, so
    // an id that is not in the table drops out of the configuration.
    StoreMappingIdList(*mConsoleVariable, MappingIdsKey(), mButtonMappings.IdList());
    mConsoleVariable->Save();
}

void ControllerButton::ReloadAllMappingsFromConfig() {
    // The ids are read back from the configuration right after this, so the table is emptied
    // without erasing the stored mappings.
    mButtonMappings.Clear();
    for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(MappingIdsKey().c_str(), ""))) {
        LoadButtonMappingFromConfig(id);
    }
}

void ControllerButton::LoadButtonMappingFromConfig(const std::string& id) {
    auto mapping =
        ButtonMappingFactory::CreateButtonMappingFromConfig(mPortIndex, id, mConsoleVariable, mControlDeck, mWindow);
    // An id the factory can't turn into a mapping is skipped. It stays in the stored list until
    // the next save of the ids, which leaves it out.
    if (mapping) {
        AddButtonMapping(std::move(mapping));
    }
}

void ControllerButton::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    // Stays empty for device types other than keyboard and SDL gamepad; the saves below still run,
    // on the mappings already present.
    std::vector<std::shared_ptr<ControllerButtonMapping>> defaults;
    if (physicalDeviceType == PhysicalDeviceType::Keyboard) {
        defaults = ButtonMappingFactory::CreateDefaultKeyboardButtonMappings(mPortIndex, mBitmask, mConsoleVariable,
                                                                             mControlDeck, mWindow);
    } else if (physicalDeviceType == PhysicalDeviceType::SDLGamepad) {
        defaults =
            ButtonMappingFactory::CreateDefaultSDLButtonMappings(mPortIndex, mBitmask, mConsoleVariable, mControlDeck);
    }
    for (auto& mapping : defaults) {
        AddButtonMapping(std::move(mapping));
    }
    mButtonMappings.SaveAllToConfig();
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappings() {
    mButtonMappings.EraseAll();
    SaveButtonMappingIdsToConfig();
}

void ControllerButton::ClearAllButtonMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    mButtonMappings.EraseType(physicalDeviceType);
    SaveButtonMappingIdsToConfig();
}

// Pad and events

void ControllerButton::UpdatePad(uint16_t& padButtons) {
    // All mappings work on the same word in turn, so several inputs can press this button.
    for (const auto& [id, mapping] : mButtonMappings.All()) {
        mapping->UpdatePad(padButtons);
    }
}

bool ControllerButton::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    // While a binding is being captured, a taken event counts as used and does not reach the
    // mappings, so the key being bound doesn't also press the button.
    if (mCapture.TakeKeyboardEvent(eventType, scancode)) {
        return true;
    }
    bool result = false;
    for (const auto& [id, mapping] : mButtonMappings.All()) {
        // One use is enough within a button: the remaining mappings don't see the event. The
        // controller, in contrast, still offers it to its other buttons.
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
    if (mCapture.TakeMouseButtonEvent(isPressed, button)) {
        return true;
    }
    bool result = false;
    for (const auto& [id, mapping] : mButtonMappings.All()) {
        if (result) {
            break;
        }
        // The type test skips other mappings cheaply before the cast; the cast's own null check
        // covers a mapping that reports the mouse type but is of another class.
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

bool ControllerButton::AddOrEditButtonMappingFromRawPress(uint16_t bitmask, const std::string& id) {
    // Starts the capture, or keeps it going, and tries to build a mapping from what has arrived so
    // far. A false return leaves it active and the mappings unchanged, so the caller can call
    // again until an input turns up.
    mCapture.Active = true;
    std::shared_ptr<ControllerButtonMapping> mapping;
    if (mCapture.Key != VESSA_KB_UNKNOWN) {
        mapping = std::make_shared<KeyboardKeyToButtonMapping>(mPortIndex, bitmask, mCapture.Key, mControlDeck, mWindow,
                                                               mConsoleVariable);
    } else if (MouseIsOverBindingPopup(mWindow)) {
        if (mCapture.Button == VESSA_MOUSE_BTN_UNKNOWN) {
            mapping = ButtonMappingFactory::CreateButtonMappingFromMouseWheelInput(mPortIndex, bitmask,
                                                                                   mConsoleVariable, mControlDeck);
        } else {
            mapping = std::make_shared<MouseButtonToButtonMapping>(mPortIndex, bitmask, mCapture.Button, mControlDeck,
                                                                   mConsoleVariable);
        }
    }
    if (!mapping) {
        mapping =
            ButtonMappingFactory::CreateButtonMappingFromSDLInput(mPortIndex, bitmask, mConsoleVariable, mControlDeck);
    }
    if (!mapping) {
        return false;
    }

    mCapture.Finish();

    // The old mapping goes before the new one is added. In the reverse order, rebinding to the
    // same input could give both the same id, and the clear would remove the new mapping.
    if (!id.empty()) {
        ClearButtonMapping(id);
    }
    AddButtonMapping(mapping);
    mapping->SaveToConfig();
    SaveButtonMappingIdsToConfig();
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
    return true;
}

} // namespace Lumo
