#pragma once

#include "lumo/controller/controldeck/ControlDeck.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Fakes {

// A control deck that keeps every keyboard and mouse-button event it is handed and answers with a set value.
class RecordingControlDeck : public Lumo::ControlDeck {
public:
    RecordingControlDeck() : Lumo::ControlDeck({}, nullptr, {}, nullptr, nullptr) {}
    void WriteToPad(void*) override {}

    bool ProcessKeyboardEvent(Lumo::KbEventType eventType, Lumo::KbScancode scancode) override {
        Events.push_back("key " + std::to_string(eventType) + " " + std::to_string(scancode));
        return Answer;
    }
    bool ProcessMouseButtonEvent(bool isPressed, Lumo::MouseBtn button) override {
        Events.push_back(std::string(isPressed ? "down " : "up ") + std::to_string(button));
        return Answer;
    }

    std::vector<std::string> Events;
    bool Answer = true;
};

} // namespace Fakes
