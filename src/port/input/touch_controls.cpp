#include "port/input/touch_controls.h"

#include "lumo/utils/StateRecords.h"
#include "lumo/window/gui/Gui.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace Port::Touch {

State gState;
// Read by the event watch, which may run on another thread: an atomic and a lock, beside the records.
std::atomic<bool> gVisible{false};
std::mutex gTapLock;
std::vector<Tap> gTaps;

namespace {
[[maybe_unused]] const bool kTouchRegistered = Lumo::StateRecords::Register("touch controls", gState);
// A list under its lock: the register looks at whether it is empty.
[[maybe_unused]] const bool kTouchTapsRegistered =
    Lumo::StateRecords::Register("touch controls, taps", &gTaps, [] { return gTaps.empty(); });
} // namespace

namespace {
constexpr float kStickGrab = 1.4f; // a finger this many stick radii from the centre takes the stick

// The GUI owns the window (nothing of it is left for the exit to destroy); it is looked up there by name.
constexpr const char* kWindowName = "Touch controls";
bool sEventWatch = false; // main thread; the event watch is added once

bool TouchEnabled() {
    // A positive number shows touch controls on the screen and merges them into pad 1.
    static constinit Lumo::EnvSwitch sSwitch("PORT_TOUCH_CONTROLS");
    return sSwitch.IntegerInRange(1, LLONG_MAX, 0) > 0;
}

const uint16_t* ClusterBits(const Control& control) {
    return control.label[0] == 'C' ? kCButtons : kDpad;
}
} // namespace

Point Centre(const Control& control, float width, float height) {
    float x = 0.0f;
    if (control.button == 0x1000) {
        x = control.x * width;
    } else {
        x = control.x >= 0.0f ? control.x * height : width + control.x * height;
    }
    return {x, control.y * height};
}

Point StickCentre(float height) {
    return {kStickX * height, kStickY * height};
}

uint16_t Hit(Point point) {
    const float width = gState.width;
    const float height = gState.height;
    uint16_t bits = 0;
    for (const Control& control : kControls) {
        const Point centre = Centre(control, width, height);
        const float rr = control.r * height;
        const float dx = point.x - centre.x;
        const float dy = point.y - centre.y;
        if (control.shape == Shape::kPill) {
            if (std::fabs(dx) < 1.9f * rr && std::fabs(dy) < 1.3f * rr) {
                bits |= control.button;
            }
            continue;
        }
        const float dist = std::sqrt(dx * dx + dy * dy);
        if (control.button != 0) {
            if (dist <= 1.25f * rr) {
                bits |= control.button;
            }
            continue;
        }
        if (dist > 1.25f * rr || dist < 0.25f * rr) {
            continue;
        }
        const uint16_t* cluster = ClusterBits(control);
        if (dy < -0.4f * dist) {
            bits |= cluster[0];
        }
        if (dy > 0.4f * dist) {
            bits |= cluster[1];
        }
        if (dx < -0.4f * dist) {
            bits |= cluster[2];
        }
        if (dx > 0.4f * dist) {
            bits |= cluster[3];
        }
    }
    return bits;
}

int OnEvent(void* /*userdata*/, SDL_Event* event) {
    if (event->type == SDL_FINGERDOWN && gVisible.load()) {
        const Clock::time_point until = Clock::now() + kTapLife;
        std::lock_guard lock(gTapLock);
        gTaps.push_back({event->tfinger.x, event->tfinger.y, until});
    }
    return 1;
}

void ApplyFingers(OSContPad* pad, float width, float height, const std::vector<Finger>& fingers,
                  Clock::time_point now) {
    gState.width = width;
    gState.height = height;
    const Point stick = StickCentre(height);
    const float radius = kStickR * height;

    // The finger that held the stick keeps it, wherever SDL lists it; otherwise the first finger near the stick
    // takes it. Every other finger presses what lies under it.
    const auto nearStick = [&](const Finger& finger) {
        const float dx = finger.x * width - stick.x;
        const float dy = finger.y * height - stick.y;
        return std::sqrt(dx * dx + dy * dy) < kStickGrab * radius;
    };
    auto steerer = fingers.end();
    if (gState.stickHeld) {
        steerer = std::find_if(fingers.begin(), fingers.end(),
                               [](const Finger& finger) { return finger.id == gState.stickFinger; });
    }
    if (steerer == fingers.end()) {
        steerer = std::find_if(fingers.begin(), fingers.end(), nearStick);
    }

    uint16_t bits = 0;
    const bool steered = steerer != fingers.end();
    float stickDx = 0.0f;
    float stickDy = 0.0f;
    for (auto finger = fingers.begin(); finger != fingers.end(); ++finger) {
        const Point p{finger->x * width, finger->y * height};
        if (finger != steerer) {
            bits |= Hit(p);
            continue;
        }
        gState.stickFinger = finger->id;
        float dx = p.x - stick.x;
        float dy = p.y - stick.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length > radius) {
            dx *= radius / length;
            dy *= radius / length;
        }
        stickDx = dx / radius;
        stickDy = dy / radius;
    }

    {
        std::lock_guard lock(gTapLock);
        std::erase_if(gTaps, [now](const Tap& tap) { return tap.until < now; });
        for (const Tap& tap : gTaps) {
            bits |= Hit({tap.x * width, tap.y * height});
        }
    }

    gState.stickHeld = steered;
    gState.stickDx = steered ? stickDx : 0.0f;
    gState.stickDy = steered ? stickDy : 0.0f;
    gState.buttons = bits;

    pad->button |= bits;
    if (steered) {
        // Screen y grows downwards, the stick's upwards.
        pad->stick_x = static_cast<s8>(std::lround(kStickMax * gState.stickDx));
        pad->stick_y = static_cast<s8>(std::lround(-kStickMax * gState.stickDy));
    }
}

void Reset() {
    if (sEventWatch) {
        SDL_DelEventWatch(&OnEvent, nullptr);
        sEventWatch = false;
    }
    gVisible = false;
    gState = {};
    std::lock_guard lock(gTapLock);
    gTaps.clear();
}

} // namespace Port::Touch

void Port_TouchControlsApply(OSContPad* pad, const std::shared_ptr<Lumo::Gui>& gui) {
    using namespace Port::Touch;
    // Named here too, so that another file's names of the same spelling met in a unity batch cannot compete.
    using Port::Touch::Clock;
    using Port::Touch::gState;
    using Port::Touch::gVisible;
    if (gui && !gui->GetGuiWindow(kWindowName)) {
        auto window = std::make_shared<TouchControlsWindow>(Port::kCVarTouchControlsOpen.Name, kWindowName);
        gui->AddGuiWindow(window);
        window->Show();
        if (!sEventWatch) {
            SDL_AddEventWatch(&OnEvent, nullptr);
            sEventWatch = true;
        }
    }

    gVisible = TouchEnabled();
    if (!gVisible) {
        gState.buttons = 0;
        gState.stickHeld = false;
        return;
    }

    float width = 1.0f;
    float height = 1.0f;
    if (ImGui::GetCurrentContext() != nullptr) {
        width = std::max(1.0f, ImGui::GetIO().DisplaySize.x);
        height = std::max(1.0f, ImGui::GetIO().DisplaySize.y);
    }

    std::vector<Finger> fingers;
    for (int device = 0; device < SDL_GetNumTouchDevices(); ++device) {
        const SDL_TouchID touch = SDL_GetTouchDevice(device);
        for (int index = 0; index < SDL_GetNumTouchFingers(touch); ++index) {
            if (const SDL_Finger* finger = SDL_GetTouchFinger(touch, index)) {
                fingers.push_back({finger->id, finger->x, finger->y});
            }
        }
    }
    ApplyFingers(pad, width, height, fingers, Clock::now());
}
