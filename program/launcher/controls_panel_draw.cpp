/*
 * Draws the controls panel anew each frame and runs the wait for a new binding as a small state
 * machine. mCapture is the row of kInputs being bound, or -1; mCaptureId is the binding to
 * replace, empty to add one; mArmed tells that the input which began the wait has been let go. A
 * click on a binding or on + starts a capture, later frames first arm it and then store the next
 * input, and Escape ends it. The bindings shown are read back from the controller every frame.
 */
#include "liblumo/bridge/consolevariablebridge.h"
#include "port/cvar_keys.h"
#include "program/launcher/controls_panel.h"
#include "program/launcher/launcher_window.h"

#include <string>

namespace Port::Launcher {

namespace {

constexpr uint32_t kControlsPadFace = 0x23406B;
constexpr uint32_t kControlsPadHover = 0x2D528A;
// The place of the "+n" text further down is worked out for three buttons, so it has to change
// with this number.
constexpr size_t kControlsShown = 3;

// port counts from 0 and the key from 1: port 1 gives the prefix followed by "2.PluggedIn".
std::string ControlsPluggedKey(int port) {
    return std::string(kCVarControllerPrefix) + std::to_string(port + 1) + ".PluggedIn";
}

} // namespace

void LauncherWindow::ControlsPanel(float y) {
    // The capture runs before anything is drawn, so the frame shows its outcome.
    if (mCapture >= 0) {
        const ControlInput& input = kInputs[mCapture];
        // Tested before the arming step, so a capture can be cancelled even while another input is
        // still held.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            mCapture = -1;
        } else if (!mArmed) {
            // A trial call without saving: the capture arms only in a frame where no key, pad
            // input or mouse button is down. Otherwise a key or pad button still held from before
            // would be bound at once.
            mArmed = !CaptureBinding(mPort, input, mCaptureId, mRun.window, false) && !ImGui::IsAnyMouseDown();
        } else if (CaptureBinding(mPort, input, mCaptureId, mRun.window, true)) {
            mCapture = -1;
        }
    }
    const uint32_t player = Theme::players[static_cast<size_t>(mPort)];
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(P(16, y), P(944, y + 366), ThemeColor(Theme::card), 8.0f * mScale);
    draw->AddRect(P(16, y), P(944, y + 366), ThemeColor(Theme::cardBorder), 8.0f * mScale);

    // Fixed for the whole frame, after the capture step: a capture that just ended frees the panel
    // at once, and one started by a click below does not change the checks halfway through the
    // rows.
    const bool capturing = mCapture >= 0;
    ImGui::BeginDisabled(capturing);
    Text(30, y + 14, "CONTROLS", gLauncherRun.fonts.body, player);
    for (int i = 0; i < 4; ++i) {
        const float tx = 126.0f + 84.0f * static_cast<float>(i);
        const std::string tab = "Player " + std::to_string(i + 1);
        if (ColorButton(tab.c_str(), tx, y + 9, 78, 26, i == mPort ? Theme::button : Theme::card, Theme::buttonHover)) {
            mPort = i;
        }
    }
    draw->AddRectFilled(P(126.0f + 84.0f * static_cast<float>(mPort), y + 35),
                        P(126.0f + 84.0f * static_cast<float>(mPort) + 78, y + 37), ThemeColor(player));
    if (mPort == 0) {
        Text(478, y + 15, "Always plugged in", gLauncherRun.fonts.small, Theme::dim);
    } else {
        const std::string key = ControlsPluggedKey(mPort);
        bool plugged = CVarGetInteger(key.c_str(), 0) != 0;
        if (Check("Plugged in", &plugged, 474, y + 11)) {
            CVarSetInteger(key.c_str(), plugged ? 1 : 0);
            CVarSave();
        }
        Tip("The game sees controller " + std::to_string(mPort + 1) +
            " (it offers 2-4 player battles and team battles)");
    }
    // The rows below are read after this, so they show the defaults in the same frame.
    if (Button("Reset to defaults", 698, y + 9, 130, 26)) {
        ResetBindings(mPort);
    }
    Tip(mPort == 0 ? "Keyboard and controller defaults (the same as Vantorel's)"
                   : "Controller defaults (the keyboard plays player 1)");
    if (Button("Done", 836, y + 9, 94, 26)) {
        mControls = false;
    }
    draw->AddRectFilled(P(16, y + 44), P(944, y + 45), ThemeColor(Theme::cardBorder));

    for (int r = 0; r < kInputCount; ++r) {
        const ControlInput& input = kInputs[r];
        // The first ten inputs fill the left column and the other eight the right. Row 12 is the
        // third on the right: x is 496 and ry is y + 56 + 29 * 2 = y + 114.
        const bool left = r < 10;
        const float x = left ? 30.0f : 496.0f;
        const float ry = y + 56.0f + 29.0f * static_cast<float>(left ? r : r - 10);
        Text(x, ry + 5, input.name, gLauncherRun.fonts.body, Theme::dim);
        ImGui::PushID(r);
        const std::vector<Binding> bindings = Bindings(mPort, input);
        for (size_t k = 0; k < bindings.size() && k < kControlsShown; ++k) {
            const Binding& b = bindings[k];
            // The part after "##" is not shown but makes the ImGui id, so two bindings whose
            // labels were cut to the same text stay separate buttons.
            const std::string label = BindingLabel(b.name) + "##" + b.id;
            const bool clicked =
                ColorButton(label.c_str(), x + 96.0f + 98.0f * static_cast<float>(k), ry, 92, 24,
                            b.pad ? kControlsPadFace : Theme::button, b.pad ? kControlsPadHover : Theme::buttonHover);
            Tip(b.name + (b.pad ? " (controller)" : " (keyboard)"));
            if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
                // The loop walks a copy of the bindings, so removing one here does not disturb it;
                // the button disappears with the next frame.
                RemoveBinding(mPort, input, b.id);
            } else if (clicked && !capturing) {
                mCapture = r;
                mCaptureId = b.id;
                mArmed = false;
            }
        }
        if (bindings.size() > kControlsShown) {
            // The third button ends at x + 96 + 98 * 2 + 92 = x + 384, and the count starts 6
            // further on. Five bindings show "+2".
            Text(x + 96.0f + 98.0f * 2.0f + 92.0f + 6.0f, ry + 5,
                 "+" + std::to_string(bindings.size() - kControlsShown), gLauncherRun.fonts.small, Theme::dim);
        }
        if (Button("+", x + 412, ry, 26, 24) && !capturing) {
            mCapture = r;
            mCaptureId.clear();
            mArmed = false;
        }
        ImGui::PopID();
    }
    Text(30, y + 344,
         "Click a binding to change it, right-click to remove it, + to add one. Grey: keyboard, blue: controller.",
         gLauncherRun.fonts.small, Theme::dim);
    ImGui::EndDisabled();

    // mCapture is asked here rather than `capturing`, so the prompt appears in the same frame as
    // the click that starts it.
    if (mCapture >= 0) {
        draw->AddRectFilled(P(16, y + 45), P(944, y + 366), ThemeColor(Theme::window, 0xBF), 8.0f * mScale,
                            ImDrawFlags_RoundCornersBottom);
        draw->AddRectFilled(P(290, y + 141), P(670, y + 225), ThemeColor(Theme::card));
        draw->AddRect(P(290, y + 141), P(670, y + 225), ThemeColor(player));
        Text(310, y + 159, std::string("Press a key or controller input for ") + kInputs[mCapture].name,
             gLauncherRun.fonts.body, Theme::text);
        Text(310, y + 189, "Esc cancels", gLauncherRun.fonts.small, Theme::dim);
    }
}

} // namespace Port::Launcher
