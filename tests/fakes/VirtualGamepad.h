#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Fakes {

// SDL's game-controller subsystem for the length of a test; it runs headless (no video driver needed).
class SdlGamepadSubsystem {
public:
    SdlGamepadSubsystem() {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            throw std::runtime_error(std::string("SDL game controllers: ") + SDL_GetError());
        }
    }
    ~SdlGamepadSubsystem() { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
    SdlGamepadSubsystem(const SdlGamepadSubsystem&) = delete;
    SdlGamepadSubsystem& operator=(const SdlGamepadSubsystem&) = delete;
};

// What a virtual gamepad offers.
struct VirtualGamepadFeatures {
    bool Led = true;
    bool Rumble = true;
    // False makes a plain joystick, which SDL does not take for a game controller.
    bool Gamepad = true;
};

// A game controller made of SDL's virtual joystick: tests hold its buttons and move its axes, and it records what
// SDL asks of its LED and motors. Triggers rest at 0 (SDL maps the virtual axis range onto 0..32767 for them).
class VirtualGamepad {
public:
    using Features = VirtualGamepadFeatures;

    // GCC cannot take the member defaults of Features in a default argument, hence two constructors.
    VirtualGamepad() : VirtualGamepad(Features{true, true}) {}
    explicit VirtualGamepad(Features features, const char* name = "Virtual Gamepad") {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = features.Gamepad ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = name;
        desc.userdata = this;
        if (features.Rumble) {
            desc.Rumble = [](void* self, Uint16 low, Uint16 high) {
                static_cast<VirtualGamepad*>(self)->Rumbles.push_back({low, high});
                return 0;
            };
        }
        if (features.Led) {
            desc.SetLED = [](void* self, Uint8 r, Uint8 g, Uint8 b) {
                static_cast<VirtualGamepad*>(self)->Leds.push_back({r, g, b});
                return 0;
            };
        }
        const int deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
        if (deviceIndex < 0) {
            throw std::runtime_error(std::string("virtual joystick: ") + SDL_GetError());
        }
        mJoystick = SDL_JoystickOpen(deviceIndex);
        if (mJoystick == nullptr) {
            throw std::runtime_error(std::string("virtual joystick open: ") + SDL_GetError());
        }
        InstanceId = SDL_JoystickInstanceID(mJoystick);
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SetAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        Update();
    }

    ~VirtualGamepad() {
        SDL_JoystickClose(mJoystick);
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == InstanceId) {
                SDL_JoystickDetachVirtual(index);
                break;
            }
        }
    }

    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    void SetButton(int button, bool down) {
        SDL_JoystickSetVirtualButton(mJoystick, button, down ? 1 : 0);
        Update();
    }
    // Raw virtual value: sticks read it unchanged; a trigger reads (raw + 32768) / 2.
    void SetAxis(int axis, int16_t value) {
        SDL_JoystickSetVirtualAxis(mJoystick, axis, value);
        Update();
    }
    static void Update() { SDL_GameControllerUpdate(); }

    struct Rumble {
        uint16_t Low;
        uint16_t High;
    };
    struct Led {
        uint8_t R;
        uint8_t G;
        uint8_t B;
    };

    SDL_JoystickID InstanceId = -1;
    std::vector<Rumble> Rumbles;
    std::vector<Led> Leds;

private:
    SDL_Joystick* mJoystick = nullptr;
};

} // namespace Fakes
