/*
 * Turns the values of a stick's direction mappings into one signed x/y pair and keeps the mappings
 * and shaping settings in step with the configuration. The mappings live in one table per
 * direction, which loading, defaults and binding all fill through AddAxisDirectionMapping. Process
 * takes the strongest mapping of each direction and applies sensitivity, dead zone, gate and notch
 * snapping in that order. Input events go to the binding capture first and reach the mappings only
 * if it does not take them.
 */
#include "lumo/controller/controldevice/controller/ControllerStick.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/MappingIdList.h"
#include "lumo/controller/controldevice/controller/mapping/ControllerAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToAxisDirectionMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/MouseButtonToAxisDirectionMapping.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace Lumo {

namespace {

// Full deflection of one stick direction.
constexpr double kMaxAxisRange = 85.0;
// The console stick's octagonal gate: in the first octant its rim is the line x + kGateSlope * y = 85.
constexpr double kGateSlope = 16.0 / 69.0;
// Beyond this share of the full range the stick may snap to a notch.
constexpr double kNotchSnapMinRadius = 0.9;

constexpr uint8_t kDefaultSensitivityPercentage = 100;
constexpr uint8_t kDefaultDeadzonePercentage = 20;
constexpr uint8_t kDefaultNotchSnapAngle = 0;

// These names are part of the stored keys, so changing one would leave existing settings and
// mapping ids unread.
const std::unordered_map<StickIndex, std::string> stickIndexToConfigStickIndexName = {
    {LEFT_STICK, "LeftStick"},
    {RIGHT_STICK, "RightStick"},
};

const std::unordered_map<Direction, std::string> directionToConfigDirectionName = {
    {LEFT, "Left"},
    {RIGHT, "Right"},
    {UP, "Up"},
    {DOWN, "Down"},
};

constexpr Direction kLoadOrder[] = {LEFT, RIGHT, UP, DOWN};

int8_t ToStickValue(double magnitude, double sign) {
    const double value = std::trunc(std::copysign(magnitude, sign));
    // std::clamp passes NaN on, and casting NaN to an integer is undefined, so a non-finite value
    // reads as a centred axis.
    if (!std::isfinite(value)) {
        return 0;
    }
    return static_cast<int8_t>(std::clamp(value, -128.0, 127.0));
}

} // namespace

ControllerStick::ControllerStick(uint8_t portIndex, StickIndex stickIndex,
                                 std::shared_ptr<ConsoleVariable> consoleVariable,
                                 std::shared_ptr<ControlDeck> controlDeck, std::shared_ptr<Window> window)
    : mPortIndex(portIndex), mStickIndex(stickIndex), mConsoleVariable(std::move(consoleVariable)),
      mControlDeck(std::move(controlDeck)), mWindow(std::move(window)) {}

ControllerStick::~ControllerStick() = default;

void ControllerStick::SetControlDeck(std::shared_ptr<ControlDeck> controlDeck) {
    mControlDeck = std::move(controlDeck);
}

StickIndex ControllerStick::GetStickIndex() {
    return mStickIndex;
}

std::string ControllerStick::ConfigKey(const std::string& field) const {
    return PortConfigKey(mPortIndex, stickIndexToConfigStickIndexName.at(mStickIndex) + "." + field);
}

std::string ControllerStick::MappingIdsKey(Direction direction) const {
    return ConfigKey(directionToConfigDirectionName.at(direction) + "AxisDirectionMappingIds");
}

// Mappings of one direction

void ControllerStick::AddAxisDirectionMapping(Direction direction,
                                              std::shared_ptr<ControllerAxisDirectionMapping> mapping) {
    // The id is read before the pointer is moved from, as the order in which function arguments
    // are evaluated is not fixed.
    const std::string id = mapping->GetAxisDirectionMappingId();
    mAxisDirectionMappings[direction].Add(id, std::move(mapping));
}

void ControllerStick::ClearAxisDirectionMappingId(Direction direction, const std::string& id) {
    mAxisDirectionMappings[direction].Remove(id);
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::ClearAxisDirectionMapping(Direction direction, const std::string& id) {
    mAxisDirectionMappings[direction].Erase(id);
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::ClearAxisDirectionMapping(Direction direction,
                                                std::shared_ptr<ControllerAxisDirectionMapping> mapping) {
    ClearAxisDirectionMapping(direction, mapping->GetAxisDirectionMappingId());
}

std::shared_ptr<ControllerAxisDirectionMapping> ControllerStick::GetAxisDirectionMappingById(Direction direction,
                                                                                             const std::string& id) {
    // The look-up creates an empty table for a direction not seen before; an unknown id gives a
    // null pointer.
    return mAxisDirectionMappings[direction].Find(id);
}

ControllerStick::DirectionMappings ControllerStick::GetAllAxisDirectionMappingByDirection(Direction direction) {
    return mAxisDirectionMappings[direction].All();
}

std::unordered_map<Direction, ControllerStick::DirectionMappings> ControllerStick::GetAllAxisDirectionMappings() {
    std::unordered_map<Direction, DirectionMappings> all;
    for (const auto& [direction, mappings] : mAxisDirectionMappings) {
        all.emplace(direction, mappings.All());
    }
    return all;
}

bool ControllerStick::HasMappingsForPhysicalDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (const auto& [direction, mappings] : mAxisDirectionMappings) {
        if (mappings.HasType(physicalDeviceType)) {
            return true;
        }
    }
    return false;
}

// Bulk operations

void ControllerStick::SaveAxisDirectionMappingIdsToConfig() {
    // Visits only directions that have a table. An empty table gets its key removed, while a
    // direction without a table keeps whatever is stored for it.
    for (const auto& [direction, mappings] : mAxisDirectionMappings) {
        StoreMappingIdList(*mConsoleVariable, MappingIdsKey(direction), mappings.IdList());
    }
    mConsoleVariable->Save();
}

void ControllerStick::ReloadAllMappingsFromConfig() {
    mAxisDirectionMappings.clear();
    for (const Direction direction : kLoadOrder) {
        const std::string key = MappingIdsKey(direction);
        for (const std::string& id : SplitMappingIdList(mConsoleVariable->GetString(key.c_str(), ""))) {
            LoadAxisDirectionMappingFromConfig(id);
        }
    }
    // Going through the setters also fills the derived floats. They write each value back and
    // save, so a default used for a missing key becomes a stored value.
    SetSensitivity(static_cast<uint8_t>(
        mConsoleVariable->GetInteger(ConfigKey("SensitivityPercentage").c_str(), kDefaultSensitivityPercentage)));
    SetDeadzone(static_cast<uint8_t>(
        mConsoleVariable->GetInteger(ConfigKey("DeadzonePercentage").c_str(), kDefaultDeadzonePercentage)));
    SetNotchSnapAngle(static_cast<uint8_t>(
        mConsoleVariable->GetInteger(ConfigKey("NotchSnapAngle").c_str(), kDefaultNotchSnapAngle)));
}

void ControllerStick::LoadAxisDirectionMappingFromConfig(const std::string& id) {
    auto mapping = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromConfig(
        mPortIndex, mStickIndex, id, mConsoleVariable, mControlDeck, mWindow);
    if (mapping) {
        // The mapping's own direction picks the table, not the list in which its id was found.
        const Direction direction = mapping->GetDirection();
        AddAxisDirectionMapping(direction, std::move(mapping));
    }
}

// Adds to the mappings already held, replacing those with the same id. Device types other than
// keyboard and SDL gamepad get no defaults.
void ControllerStick::AddDefaultMappings(PhysicalDeviceType physicalDeviceType) {
    std::vector<std::shared_ptr<ControllerAxisDirectionMapping>> defaults;
    if (physicalDeviceType == PhysicalDeviceType::Keyboard) {
        defaults = AxisDirectionMappingFactory::CreateDefaultKeyboardAxisDirectionMappings(
            mPortIndex, mStickIndex, mConsoleVariable, mControlDeck, mWindow);
    } else if (physicalDeviceType == PhysicalDeviceType::SDLGamepad) {
        defaults = AxisDirectionMappingFactory::CreateDefaultSDLAxisDirectionMappings(mPortIndex, mStickIndex,
                                                                                      mConsoleVariable, mControlDeck);
    }
    for (auto& mapping : defaults) {
        const Direction direction = mapping->GetDirection();
        AddAxisDirectionMapping(direction, std::move(mapping));
    }
    for (const auto& [direction, mappings] : mAxisDirectionMappings) {
        mappings.SaveAllToConfig();
    }
    SaveAxisDirectionMappingIdsToConfig();
}

void ControllerStick::ClearAllMappings() {
    // EraseAll empties the tables but leaves them in the map. Clearing the map instead would make
    // the save below skip these directions and leave their old ids in the configuration.
    for (auto& [direction, mappings] : mAxisDirectionMappings) {
        mappings.EraseAll();
    }
    SaveAxisDirectionMappingIdsToConfig();
    SetDeadzone(kDefaultDeadzonePercentage);
    SetNotchSnapAngle(kDefaultNotchSnapAngle);
}

void ControllerStick::ClearAllMappingsForDeviceType(PhysicalDeviceType physicalDeviceType) {
    for (auto& [direction, mappings] : mAxisDirectionMappings) {
        mappings.EraseType(physicalDeviceType);
    }
    SaveAxisDirectionMappingIdsToConfig();
}

// Settings

void ControllerStick::SetSensitivity(uint8_t sensitivityPercentage) {
    mSensitivityPercentage = sensitivityPercentage;
    // 50 percent halves the deflection. Process applies this ahead of the dead zone, so a low
    // sensitivity also makes the dead zone harder to leave.
    mSensitivity = static_cast<float>(sensitivityPercentage) / 100.0f;
    mConsoleVariable->SetInteger(ConfigKey("SensitivityPercentage").c_str(), mSensitivityPercentage);
    mConsoleVariable->Save();
}

uint8_t ControllerStick::GetSensitivityPercentage() {
    return mSensitivityPercentage;
}

bool ControllerStick::SensitivityIsDefault() {
    return mSensitivityPercentage == kDefaultSensitivityPercentage;
}

void ControllerStick::ResetSensitivityToDefault() {
    SetSensitivity(kDefaultSensitivityPercentage);
}

void ControllerStick::SetDeadzone(uint8_t deadzonePercentage) {
    mDeadzonePercentage = deadzonePercentage;
    // The percentage is turned into stick units once, here: 20 / 100 * 85 = 17, which Process
    // compares directly with the deflection.
    mDeadzone = static_cast<float>(deadzonePercentage) / 100.0f * static_cast<float>(kMaxAxisRange);
    mConsoleVariable->SetInteger(ConfigKey("DeadzonePercentage").c_str(), mDeadzonePercentage);
    mConsoleVariable->Save();
}

uint8_t ControllerStick::GetDeadzonePercentage() {
    return mDeadzonePercentage;
}

bool ControllerStick::DeadzoneIsDefault() {
    return mDeadzonePercentage == kDefaultDeadzonePercentage;
}

void ControllerStick::ResetDeadzoneToDefault() {
    SetDeadzone(kDefaultDeadzonePercentage);
}

void ControllerStick::SetNotchSnapAngle(uint8_t notchSnapAngle) {
    // Degrees of the whole snap window around a notch: 20 snaps within 10 degrees to either side,
    // and 0 turns snapping off.
    mNotchSnapAngle = notchSnapAngle;
    mConsoleVariable->SetInteger(ConfigKey("NotchSnapAngle").c_str(), mNotchSnapAngle);
    mConsoleVariable->Save();
}

uint8_t ControllerStick::GetNotchSnapAngle() {
    return mNotchSnapAngle;
}

bool ControllerStick::NotchSnapAngleIsDefault() {
    return mNotchSnapAngle == kDefaultNotchSnapAngle;
}

void ControllerStick::ResetNotchSnapAngleToDefault() {
    SetNotchSnapAngle(kDefaultNotchSnapAngle);
}

// Pad

float ControllerStick::GetAxisDirectionValue(Direction direction) {
    const auto& mappings = mAxisDirectionMappings[direction].All();
    if (mappings.empty()) {
        return 0.0f;
    }
    // Several mappings of one direction do not add up: the largest value wins, so 40 and 85 give
    // 85.
    auto best = mappings.begin()->second;
    for (auto it = std::next(mappings.begin()); it != mappings.end(); ++it) {
        if (it->second->GetNormalizedAxisDirectionValue() > best->GetNormalizedAxisDirectionValue()) {
            best = it->second;
        }
    }
    return best->GetNormalizedAxisDirectionValue();
}

// Angles are in radians and notches lie every 45 degrees. The threshold is the full window width,
// so half of it counts on each side: with 20 degrees, an angle of 40 is 5 away from 45 and snaps,
// while 30 is 15 away and stays.
double ControllerStick::GetClosestNotch(double angle, double approximationThreshold) {
    constexpr double kNotchWidth = std::numbers::pi / 4.0;
    const double notch = std::round(angle / kNotchWidth) * kNotchWidth;
    const double distance =
        std::fabs(std::fmod(notch - angle + std::numbers::pi, 2.0 * std::numbers::pi) - std::numbers::pi);
    return distance < approximationThreshold * 0.5 ? notch : angle;
}

void ControllerStick::UpdatePad(int8_t& x, int8_t& y) {
    Process(x, y);
}

void ControllerStick::Process(int8_t& x, int8_t& y) {
    const float right = GetAxisDirectionValue(RIGHT);
    const float left = GetAxisDirectionValue(LEFT);
    const float up = GetAxisDirectionValue(UP);
    const float down = GetAxisDirectionValue(DOWN);
    const double dx = static_cast<double>(right - left);
    const double dy = static_cast<double>(up - down);

    // The first quadrant; the signs of dx and dy come back at the end.
    double ax = static_cast<double>(mSensitivity) * std::fabs(dx);
    double ay = static_cast<double>(mSensitivity) * std::fabs(dy);

    const double magnitude = std::sqrt(ax * ax + ay * ay);
    const double deadzone = static_cast<double>(mDeadzone);
    double factor;
    if (deadzone > magnitude) {
        factor = 0.0;
    } else if (magnitude > kMaxAxisRange) {
        // Pulls a deflection beyond full range back onto the circle of radius 85 without changing
        // its direction. Two axes at 85 have a magnitude of 120.2 and become about 60.1 each.
        factor = kMaxAxisRange / magnitude;
    } else {
        const double range = static_cast<double>(static_cast<float>(kMaxAxisRange) - mDeadzone);
        // Stretches the span between dead zone and full range to 0 to 85, so the value starts from
        // 0 at the dead zone's edge instead of jumping. With a dead zone of 17, a magnitude of 51
        // becomes (51 - 17) * 85 / 68 = 42.5.
        factor = ((magnitude - deadzone) * kMaxAxisRange / range) / magnitude;
        // 0 / 0 arises when magnitude and dead zone are both 0, or when the dead zone is the full
        // 85 and the magnitude equals it.
        if (std::isnan(factor)) {
            factor = 0.0;
        }
    }
    ax *= factor;
    ay *= factor;

    // The code below divides by both ax and the slope, so points on an axis are left out; there
    // the gate and the circle meet at 85 anyway.
    if (ax != 0.0 && ay != 0.0) {
        const double slope = ay / ax;
        // Meets the ray from the centre through the point with the quadrant's two gate lines; c1
        // and c2 are the heights of the crossings.
        const double edge = kMaxAxisRange / (slope + kGateSlope);
        const double c1 = edge * slope;
        const double c2 = kMaxAxisRange / (1.0 / slope + kGateSlope);
        // The lower crossing is nearer to the centre and so lies on the actual rim. At slope 1
        // both are 85 / (1 + 16/69) = 69.
        const double ey = c2 < c1 ? c2 : c1;
        const double ex = ey / slope;
        // The gate's distance in this direction over the circle's radius. On the diagonal it is
        // 97.6 / 85, about 1.148, which takes 60.1 on each axis to 69.
        const double stretch = std::sqrt(ex * ex + ey * ey) / kMaxAxisRange;
        ax *= stretch;
        ay *= stretch;
    }

    const double radius = std::sqrt(ax * ax + ay * ay) / kMaxAxisRange;
    // The radius is measured after the gate step, so it can exceed 1 near a diagonal. Snapping
    // keeps it and changes only the direction.
    if (radius >= kNotchSnapMinRadius) {
        const double angle = std::atan2(ay, ax) + 2.0 * std::numbers::pi;
        const double window = mNotchSnapAngle * 2.0 * std::numbers::pi / 360.0;
        const double snapped = GetClosestNotch(angle, window);
        ax = std::cos(snapped) * radius * kMaxAxisRange;
        ay = std::sin(snapped) * radius * kMaxAxisRange;
    }

    // fabs removes a tiny negative cosine that rounding can leave at the 90 degree notch; dx and
    // dy then give back the signs.
    x = ToStickValue(std::fabs(ax), dx);
    y = ToStickValue(std::fabs(ay), dy);
}

// Events

namespace {

// Offers an event to the stick's mappings of one kind until one of them uses it.
template <typename MappingClass, typename Mappings, typename Offer>
bool OfferToMappings(const Mappings& byDirection, int32_t mappingType, Offer offer) {
    // Both levels are unordered maps, so when several mappings would use the same event, which one
    // gets it is not fixed.
    for (const auto& [direction, mappings] : byDirection) {
        for (const auto& [id, mapping] : mappings.All()) {
            if (mapping->GetMappingType() != mappingType) {
                continue;
            }
            // A mapping that reports the type but is not of the class casts to a null pointer and
            // is passed over.
            if (auto typed = std::dynamic_pointer_cast<MappingClass>(mapping); typed && offer(*typed)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool ControllerStick::ProcessKeyboardEvent(KbEventType eventType, KbScancode scancode) {
    // An event the capture takes never reaches the mappings, so a key pressed to bind it does not
    // also move the stick.
    if (mCapture.TakeKeyboardEvent(eventType, scancode)) {
        return true;
    }
    return OfferToMappings<KeyboardKeyToAxisDirectionMapping>(
        mAxisDirectionMappings, MAPPING_TYPE_KEYBOARD, [&](KeyboardKeyToAxisDirectionMapping& keyboard) {
            return keyboard.ProcessKeyboardEvent(eventType, scancode);
        });
}

bool ControllerStick::ProcessMouseButtonEvent(bool isPressed, MouseBtn button) {
    if (mCapture.TakeMouseButtonEvent(isPressed, button)) {
        return true;
    }
    return OfferToMappings<MouseButtonToAxisDirectionMapping>(
        mAxisDirectionMappings, MAPPING_TYPE_MOUSE,
        [&](MouseButtonToAxisDirectionMapping& mouse) { return mouse.ProcessMouseButtonEvent(isPressed, button); });
}

// Binding

bool ControllerStick::AddOrEditAxisDirectionMappingFromRawPress(Direction direction, const std::string& id) {
    // Can be called repeatedly until it returns true: nothing here clears the flag when no input
    // has arrived yet.
    mCapture.Active = true;
    std::shared_ptr<ControllerAxisDirectionMapping> mapping;
    if (mCapture.Key != VESSA_KB_UNKNOWN) {
        mapping = std::make_shared<KeyboardKeyToAxisDirectionMapping>(mPortIndex, mStickIndex, direction, mCapture.Key,
                                                                      mControlDeck, mWindow, mConsoleVariable);
    } else if (MouseIsOverBindingPopup(mWindow)) {
        // With no button captured the mouse wheel is tried; if that yields no mapping either,
        // gamepad input is tried next.
        if (mCapture.Button == VESSA_MOUSE_BTN_UNKNOWN) {
            mapping = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromMouseWheelInput(
                mPortIndex, mStickIndex, direction, mConsoleVariable, mControlDeck);
        } else {
            mapping = std::make_shared<MouseButtonToAxisDirectionMapping>(
                mPortIndex, mStickIndex, direction, mCapture.Button, mControlDeck, mConsoleVariable);
        }
    }
    if (!mapping) {
        mapping = AxisDirectionMappingFactory::CreateAxisDirectionMappingFromSDLInput(
            mPortIndex, mStickIndex, direction, mConsoleVariable, mControlDeck);
    }
    if (!mapping) {
        return false;
    }

    mCapture.Finish();

    // The old mapping goes before the new one is added and saved. If both had the same id, the
    // other order would erase the new entry and its record.
    if (!id.empty()) {
        ClearAxisDirectionMapping(direction, id);
    }
    AddAxisDirectionMapping(direction, mapping);
    mapping->SaveToConfig();
    SaveAxisDirectionMappingIdsToConfig();
    MarkPortConfigured(*mConsoleVariable, mPortIndex);
    return true;
}

} // namespace Lumo
