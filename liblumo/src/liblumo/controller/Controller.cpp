/*
 * Samples one port's mapped buttons, sticks and gyro and merges them into the caller's pad record,
 * possibly several reads late. Each read puts a fresh record at the front of the lag queue; the
 * input-lag setting then picks the queued record to merge, and the queue is trimmed last. The
 * override that takes an untyped pointer just casts and forwards.
 */
#include "liblumo/controller/Controller.h"

#include "liblumo/CVarKeys.h"

#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerGyro.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"

#include <algorithm>
#include <utility>

namespace Vessa {

namespace {
// Records the lag queue keeps between reads: the deepest lag it can serve.
constexpr size_t kMaxPadBuffer = 6;
} // namespace

Controller::Controller(uint8_t portIndex, std::vector<uint16_t> bitmasks,
                       std::shared_ptr<Lumo::ConsoleVariable> consoleVariable,
                       std::shared_ptr<Lumo::ControlDeck> controlDeck, std::shared_ptr<Lumo::Window> window)
    : Lumo::Controller(portIndex, std::move(bitmasks), std::move(consoleVariable), std::move(controlDeck),
                       std::move(window)) {}

Controller::~Controller() = default;

void Controller::ReadToPad(void* pad) {
    ReadToOSContPad(static_cast<OSContPad*>(pad));
}

void Controller::ReadToOSContPad(OSContPad* pad) {
    OSContPad now{};
    for (const auto& [bitmask, button] : mButtons) {
        button->UpdatePad(now.button);
    }
    GetLeftStick()->UpdatePad(now.stick_x, now.stick_y);
    GetRightStick()->UpdatePad(now.right_stick_x, now.right_stick_y);
    GetGyro()->UpdatePad(now.gyro_x, now.gyro_y);
    mPadBuffer.push_front(now);

    if (pad != nullptr) {
        const int32_t lag = mConsoleVariable->Get(kCVarSimulatedInputLag);
        const size_t last = mPadBuffer.size() - 1;
        // Position 0 is the record just sampled. Six kept records plus the new one make seven, so
        // a lag of 6 reaches index 6, which is why the trimming waits until after this. A lag of
        // 9, or a negative one, gives the oldest record; on the very first read that is the new
        // one.
        const size_t position = lag < 0 ? last : std::min(static_cast<size_t>(lag), last);
        const OSContPad& chosen = mPadBuffer[position];
        // The caller's record may already hold input: buttons add up, while an axis that is
        // already off zero keeps its value.
        pad->button |= chosen.button;
        if (pad->stick_x == 0) {
            pad->stick_x = chosen.stick_x;
        }
        if (pad->stick_y == 0) {
            pad->stick_y = chosen.stick_y;
        }
        if (pad->right_stick_x == 0) {
            pad->right_stick_x = chosen.right_stick_x;
        }
        if (pad->right_stick_y == 0) {
            pad->right_stick_y = chosen.right_stick_y;
        }
        if (pad->gyro_x == 0.0f) {
            pad->gyro_x = chosen.gyro_x;
        }
        if (pad->gyro_y == 0.0f) {
            pad->gyro_y = chosen.gyro_y;
        }
    }

    while (mPadBuffer.size() > kMaxPadBuffer) {
        mPadBuffer.pop_back();
    }
}

} // namespace Vessa
