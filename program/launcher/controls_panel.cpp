/*
 * Reads and edits the key and pad mappings that the framework holds for the four controller ports.
 * Port numbers count from 0 and go through PortController, which yields null without a deck or for
 * a port out of range; the callers then change nothing. The button field of an input picks the
 * branch: the mappings of a console button, or those of one left stick direction when it is 0.
 * Lists are read from the live controller on each call, and changes are made on that controller
 * and saved at once.
 */
#include "program/launcher/controls_panel.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "lumo/window/Window.h"
#include "lumo_box/Utf8.h"
#include "port/cvar_keys.h"

#include <algorithm>
#include <utility>

namespace Port::Launcher {

// The panel names an input by its position in this table and splits its two columns after the
// first ten rows, so an added or moved row changes the layout too. dir counts only where button is
// 0; the 0 in the button rows is filler, not a direction.
const ControlInput kInputs[kInputCount] = {
    {"A", 0x8000, 0},
    {"B", 0x4000, 0},
    {"Z", 0x2000, 0},
    {"Start", 0x1000, 0},
    {"L", 0x0020, 0},
    {"R", 0x0010, 0},
    {"D-Pad Up", 0x0800, 0},
    {"D-Pad Down", 0x0400, 0},
    {"D-Pad Left", 0x0200, 0},
    {"D-Pad Right", 0x0100, 0},
    {"C Up", 0x0008, 0},
    {"C Down", 0x0004, 0},
    {"C Left", 0x0002, 0},
    {"C Right", 0x0001, 0},
    {"Stick Up", 0, Lumo::UP},
    {"Stick Down", 0, Lumo::DOWN},
    {"Stick Left", 0, Lumo::LEFT},
    {"Stick Right", 0, Lumo::RIGHT},
};

namespace {

// The two lengths belong together: 9 bytes of the name and the three dots make 12, so a cut label
// is no longer than the longest uncut one.
constexpr size_t kBindingLabelCut = 9;
constexpr size_t kBindingLabelMax = 12;
// This scancode ends a capture without becoming a binding, so Escape cannot be bound through
// CaptureBinding.
constexpr int32_t kScancodeEscape = 1;

// Config keys count ports from 1: port 0 sets gControllers.Port1.HasConfig. The caller still has
// to call CVarSave afterwards.
void ControlsSetHasConfig(int port) {
    CVarSetInteger(("gControllers.Port" + std::to_string(port + 1) + ".HasConfig").c_str(), 1);
}

} // namespace

std::shared_ptr<Lumo::Controller> PortController(int port) {
    const std::shared_ptr<Lumo::ControlDeck> deck = ControllerGetControlDeck();
    // The range is tested before the cast, because a uint8_t would turn -1 into 255 and 256 into
    // port 0.
    if (deck == nullptr || port < 0 || port > 3) {
        return nullptr;
    }
    return deck->GetControllerByPort(static_cast<uint8_t>(port));
}

// The entries are copies, so a caller may remove a binding while it still walks the list. A
// missing controller and an input with nothing bound both give an empty list.
std::vector<Binding> Bindings(int port, const ControlInput& input) {
    std::vector<Binding> list;
    const auto controller = PortController(port);
    if (controller == nullptr) {
        return list;
    }
    const auto add = [&](const std::string& id, const std::shared_ptr<Lumo::ControllerInputMapping>& mapping) {
        list.push_back({id, InputName(mapping->GetPhysicalInputName()),
                        mapping->GetPhysicalDeviceType() == Lumo::PhysicalDeviceType::SDLGamepad});
    };
    if (input.button != 0) {
        for (const auto& [id, mapping] : controller->GetButton(input.button)->GetAllButtonMappings()) {
            add(id, mapping);
        }
    } else {
        for (const auto& [id, mapping] : controller->GetLeftStick()->GetAllAxisDirectionMappingByDirection(
                 static_cast<Lumo::Direction>(input.dir))) {
            add(id, mapping);
        }
    }
    // The id breaks ties, which keeps every binding at the same place from frame to frame,
    // whatever order the framework lists them in.
    std::sort(list.begin(), list.end(),
              [](const Binding& a, const Binding& b) { return a.pad != b.pad ? !a.pad : a.id < b.id; });
    return list;
}

void RemoveBinding(int port, const ControlInput& input, const std::string& id) {
    const auto controller = PortController(port);
    if (controller == nullptr) {
        return;
    }
    if (input.button != 0) {
        controller->GetButton(input.button)->ClearButtonMapping(id);
    } else {
        controller->GetLeftStick()->ClearAxisDirectionMapping(static_cast<Lumo::Direction>(input.dir), id);
    }
    CVarSave();
}

void ResetBindings(int port) {
    const auto controller = PortController(port);
    if (controller == nullptr) {
        return;
    }
    // Clearing comes first, as it would wipe the defaults if it ran after them. The user's own
    // bindings on this port are lost, and the save below makes that last.
    controller->ClearAllMappings();
    if (port == 0) {
        controller->AddDefaultMappings(Lumo::PhysicalDeviceType::Keyboard);
    }
    controller->AddDefaultMappings(Lumo::PhysicalDeviceType::SDLGamepad);
    CVarSave();
}

// The window's last scancode is tried first, and the SDL factory only when that is below 1.
// Without `save` the mapping built is thrown away and only the result counts: the panel uses this
// to wait until nothing is held. False also stands for a missing deck, controller or variable
// store.
bool CaptureBinding(int port, const ControlInput& input, const std::string& replaceId,
                    const std::shared_ptr<Lumo::Window>& window, bool save) {
    const std::shared_ptr<Lumo::ControlDeck> deck = ControllerGetControlDeck();
    const auto controller = PortController(port);
    const std::shared_ptr<Lumo::ConsoleVariable> variables = CVarGetConsoleVariable();
    if (deck == nullptr || controller == nullptr || variables == nullptr) {
        return false;
    }
    // No window counts as no key: -1 leads to the pad branch, so no keyboard mapping is built with
    // a null window.
    const int32_t scancode = window != nullptr ? window->GetLastScancode() : -1;
    if (scancode == kScancodeEscape) {
        return true;
    }
    const auto portIndex = static_cast<uint8_t>(port);
    if (input.button != 0) {
        std::shared_ptr<Lumo::ControllerButtonMapping> candidate;
        if (scancode >= 1) {
            candidate = std::make_shared<Lumo::KeyboardKeyToButtonMapping>(
                portIndex, input.button, static_cast<Lumo::KbScancode>(scancode), deck, window, variables);
        } else {
            candidate =
                Lumo::ButtonMappingFactory::CreateButtonMappingFromSDLInput(portIndex, input.button, variables, deck);
        }
        if (candidate == nullptr) {
            return false;
        }
        if (save) {
            const auto button = controller->GetButton(input.button);
            // Giving the same input again yields the id that is being replaced, and then there is
            // nothing to clear. An empty replaceId adds a binding beside the others.
            if (!replaceId.empty() && replaceId != candidate->GetButtonMappingId()) {
                button->ClearButtonMapping(replaceId);
            }
            button->AddButtonMapping(candidate);
            candidate->SaveToConfig();
            // The mapping and the button's list of ids are stored separately. CVarSave comes last
            // so that it covers both and the HasConfig mark.
            button->SaveButtonMappingIdsToConfig();
            ControlsSetHasConfig(port);
            CVarSave();
        }
        return true;
    }
    const auto dir = static_cast<Lumo::Direction>(input.dir);
    std::shared_ptr<Lumo::ControllerAxisDirectionMapping> candidate;
    if (scancode >= 1) {
        candidate = std::make_shared<Lumo::KeyboardKeyToAxisDirectionMapping>(
            portIndex, Lumo::LEFT_STICK, dir, static_cast<Lumo::KbScancode>(scancode), deck, window, variables);
    } else {
        candidate = Lumo::AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(
            portIndex, Lumo::LEFT_STICK, dir, variables, deck);
    }
    if (candidate == nullptr) {
        return false;
    }
    if (save) {
        const auto stick = controller->GetLeftStick();
        if (!replaceId.empty() && replaceId != candidate->GetAxisDirectionMappingId()) {
            stick->ClearAxisDirectionMapping(dir, replaceId);
        }
        stick->AddAxisDirectionMapping(dir, candidate);
        candidate->SaveToConfig();
        stick->SaveAxisDirectionMappingIdsToConfig();
        ControlsSetHasConfig(port);
        CVarSave();
    }
    return true;
}

std::string InputName(std::string text) {
    static const std::pair<const char*, const char*> kReplacements[] = {
        {"\xEF\x81\xA2", "Up"},    {"\xEF\x81\xA3", "Down"},  {"\xEF\x81\xA0", "Left"},
        {"\xEF\x81\xA1", "Right"}, {"\xEF\x83\x89", "Start"}, {"\xEF\x81\xA7", "+"},
        {"\xEF\x81\xA8", "-"},     {"Left Stick", "LS"},      {"Right Stick", "RS"},
    };
    // The search restarts at the front after each replacement, so a replacement must not contain
    // the text it stands for, or the loop would never end.
    for (const auto& [from, to] : kReplacements) {
        const std::string f = from;
        for (size_t at = text.find(f); at != std::string::npos; at = text.find(f)) {
            text.replace(at, f.size(), to);
        }
    }
    return text;
}

// "Left Trigger" has 12 bytes and stays whole; "Right Trigger" has 13 and becomes "Right Tri...".
std::string BindingLabel(const std::string& name) {
    if (name.size() <= kBindingLabelMax) {
        return name;
    }
    return std::string(Lumo::Utf8::Prefix(name, kBindingLabelCut)) + "...";
}

} // namespace Port::Launcher
