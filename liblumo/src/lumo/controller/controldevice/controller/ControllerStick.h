#pragma once

// One analogue stick of a controller: its direction mappings and the settings that shape its value.

#include "lumo/controller/controldeck/DeckRef.h"

#include "lumo/controller/controldevice/controller/BindingCapture.h"
#include "lumo/controller/controldevice/controller/ControllerTypes.h"
#include "lumo/controller/controldevice/controller/MappingTable.h"
#include "lumo/window/KeyboardScancodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace Lumo {

class ConsoleVariable;
class ControlDeck;
class ControllerAxisDirectionMapping;
class Window;

// One analogue stick of a controller: the mappings of its four directions combined into one console stick value
// with sensitivity, dead zone, the octagonal gate and notch snapping; its settings and mapping ids in the
// configuration; capture of a new binding from raw input. Main thread only.
class ControllerStick {
public:
    using DirectionMappings = std::unordered_map<std::string, std::shared_ptr<ControllerAxisDirectionMapping>>;

    ControllerStick(uint8_t portIndex, StickIndex stickIndex, std::shared_ptr<ConsoleVariable> consoleVariable,
                    std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window);
    ~ControllerStick();

    void SetControlDeck(std::shared_ptr<ControlDeck> controlDeck);
    StickIndex GetStickIndex();

    // Mappings of one direction
    void AddAxisDirectionMapping(Direction direction, std::shared_ptr<ControllerAxisDirectionMapping> mapping);
    void ClearAxisDirectionMappingId(Direction direction, const std::string& id);
    void ClearAxisDirectionMapping(Direction direction, const std::string& id);
    void ClearAxisDirectionMapping(Direction direction, std::shared_ptr<ControllerAxisDirectionMapping> mapping);
    std::shared_ptr<ControllerAxisDirectionMapping> GetAxisDirectionMappingById(Direction direction,
                                                                                const std::string& id);
    DirectionMappings GetAllAxisDirectionMappingByDirection(Direction direction);
    std::unordered_map<Direction, DirectionMappings> GetAllAxisDirectionMappings();
    bool HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType);

    // Bulk operations
    void ReloadAllMappingsFromConfig();
    void AddDefaultMappings(PhysicalDeviceType physicalDeviceType);
    void ClearAllMappings();
    void ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType);
    void SaveAxisDirectionMappingIdsToConfig();

    // Settings; every setter saves the configuration
    void SetSensitivity(uint8_t sensitivityPercentage);
    uint8_t GetSensitivityPercentage();
    bool SensitivityIsDefault();
    void ResetSensitivityToDefault();
    void SetDeadzone(uint8_t deadzonePercentage);
    uint8_t GetDeadzonePercentage();
    bool DeadzoneIsDefault();
    void ResetDeadzoneToDefault();
    void SetNotchSnapAngle(uint8_t notchSnapAngle);
    uint8_t GetNotchSnapAngle();
    bool NotchSnapAngleIsDefault();
    void ResetNotchSnapAngleToDefault();

    // Pad and events
    void UpdatePad(int8_t& x, int8_t& y);
    void Process(int8_t& x, int8_t& y);
    bool ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode);
    bool ProcessMouseButtonEvent(bool isPressed, MouseBtn button);

    // Binding: true once a mapping was made from raw input (replacing mapping `id` of the direction if not empty).
    bool AddOrEditAxisDirectionMappingFromRawPress(Direction direction, const std::string& id);

private:
    float GetAxisDirectionValue(Direction direction);
    double GetClosestNotch(double angle, double approximationThreshold);
    void LoadAxisDirectionMappingFromConfig(const std::string& id);
    // "gControllers.Port<n>.<stick>.<field>"
    std::string ConfigKey(const std::string& field) const;
    std::string MappingIdsKey(Direction direction) const;

    uint8_t mPortIndex;
    StickIndex mStickIndex;
    uint8_t mSensitivityPercentage = 100;
    float mSensitivity = 1.0f;
    uint8_t mDeadzonePercentage = 20;
    float mDeadzone = 17.0f;
    uint8_t mNotchSnapAngle = 0;
    // A direction's table exists from its first look-up on.
    std::unordered_map<Direction, MappingTable<ControllerAxisDirectionMapping>> mAxisDirectionMappings;
    BindingCapture mCapture;
    std::shared_ptr<ConsoleVariable> mConsoleVariable;
    DeckRef mControlDeck;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
