#pragma once

#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerGyroMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerLEDMapping.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerRumbleMapping.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Fakes {

// Scripted pads: mappings whose input the test sets and whose outputs and saves it counts. They save nothing to
// the configuration. Main thread only, like the real mappings.

class ScriptedButtonMapping final : public Lumo::ControllerButtonMapping {
public:
    // ControllerInputMapping is a virtual base, so this most derived class has to construct it
    // itself; the type that ControllerButtonMapping would pass on to it is ignored here. Both get
    // the same type so that they agree.
    ScriptedButtonMapping(uint8_t portIndex, uint16_t bitmask, std::string id,
                          Lumo::PhysicalDeviceType type = Lumo::SDLGamepad)
        : Lumo::ControllerInputMapping(type), Lumo::ControllerButtonMapping(type, portIndex, bitmask, nullptr),
          mId(std::move(id)) {}

    // A level, not a one-shot press: UpdatePad leaves it set, so the button stays held until the
    // test clears it.
    bool Active = false;
    int Saves = 0;
    int Erases = 0;

    std::string GetButtonMappingId() override { return mId; }
    void UpdatePad(uint16_t& padButtons) override {
        if (Active) {
            // OR keeps the bits other mappings have already set: 0x0001 with a bitmask of 0x8000
            // becomes 0x8001.
            padButtons |= mBitmask;
        }
    }
    void SaveToConfig() override { ++Saves; }
    void EraseFromConfig() override { ++Erases; }

private:
    std::string mId;
};

class ScriptedAxisMapping final : public Lumo::ControllerAxisDirectionMapping {
public:
    ScriptedAxisMapping(uint8_t portIndex, Lumo::StickIndex stick, Lumo::Direction direction, std::string id,
                        float value = 0.0f, Lumo::PhysicalDeviceType type = Lumo::SDLGamepad)
        : Lumo::ControllerInputMapping(type), Lumo::ControllerAxisDirectionMapping(type, portIndex, stick, direction,
                                                                                   nullptr),
          Value(value), mId(std::move(id)) {}

    float Value;
    int Saves = 0;
    int Erases = 0;

    // Handed over exactly as set, with no clamping or dead zone, so the test chooses a value in
    // the range its caller expects.
    float GetNormalizedAxisDirectionValue() override { return Value; }
    std::string GetAxisDirectionMappingId() override { return mId; }
    void SaveToConfig() override { ++Saves; }
    void EraseFromConfig() override { ++Erases; }

private:
    std::string mId;
};

class ScriptedGyroMapping final : public Lumo::ControllerGyroMapping {
public:
    ScriptedGyroMapping(uint8_t portIndex, float x, float y, Lumo::PhysicalDeviceType type = Lumo::SDLGamepad)
        : Lumo::ControllerInputMapping(type), Lumo::ControllerGyroMapping(type, portIndex, 1.0f), X(x), Y(y) {}

    float X;
    float Y;
    int Erases = 0;

    void UpdatePad(float& x, float& y) override {
        // Overwrites instead of adding, so earlier values in x and y are lost, and zeros are
        // written too.
        x = X;
        y = Y;
    }
    void SaveToConfig() override {}
    void EraseFromConfig() override { ++Erases; }
    void Recalibrate() override {}
    // Built from the port alone, as in "P0" for port 0, so two of these on one port share an id.
    std::string GetGyroMappingId() override { return "P" + std::to_string(mPortIndex); }
};

class RecordingRumbleMapping final : public Lumo::ControllerRumbleMapping {
public:
    RecordingRumbleMapping(uint8_t portIndex, std::string id, Lumo::PhysicalDeviceType type = Lumo::SDLGamepad)
        : Lumo::ControllerRumbleMapping(type, portIndex, 50, 50), mId(std::move(id)) {}

    // "start" and "stop", in order.
    std::vector<std::string> Calls;
    int Erases = 0;

    void StartRumble() override { Calls.emplace_back("start"); }
    void StopRumble() override { Calls.emplace_back("stop"); }
    std::string GetRumbleMappingId() override { return mId; }
    void SaveToConfig() override {}
    void EraseFromConfig() override { ++Erases; }

private:
    std::string mId;
};

class RecordingLEDMapping final : public Lumo::ControllerLEDMapping {
public:
    RecordingLEDMapping(uint8_t portIndex, std::string id, Lumo::PhysicalDeviceType type = Lumo::SDLGamepad)
        : Lumo::ControllerLEDMapping(type, portIndex, 2, Color_RGB8{0, 0, 0}), mId(std::move(id)) {}

    // One entry for each call, oldest first, repeats of the same colour included.
    std::vector<Color_RGB8> Colors;
    int Erases = 0;

    void SetLEDColor(Color_RGB8 color) override { Colors.push_back(color); }
    std::string GetLEDMappingId() override { return mId; }
    void SaveToConfig() override {}
    void EraseFromConfig() override { ++Erases; }

private:
    std::string mId;
};

} // namespace Fakes
