/*
 * Turns game pads and keys into presses and a focus that moves between the launcher's items.
 * ReadNavInput polls what is held now, and NavBeginFrame compares it with the frame before to find
 * new presses and timed repeats. This frame's items are not drawn yet at that point, so the focus
 * moves over the rectangles that NavEndFrame kept from the last one. Both calls must therefore
 * enclose the drawing of a frame. Opened pads stay in gLauncherRun.navPads until they are
 * unplugged or CloseNavPads runs.
 */
#include "program/launcher/launcher_window.h"

#include "lumo/utils/Clock.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Port::Launcher {

namespace {

// SDL's axes reach 32767, so the stick must be pushed about 61 percent of the way.
constexpr int16_t kNavStickThreshold = 20000;
constexpr int64_t kNavFirstRepeatNs = 400'000'000;
constexpr int64_t kNavRepeatNs = 130'000'000;
// More pads than anyone plugs in: the list SDL gives is driven from outside, so its walk is bounded.
constexpr int kNavMaxPads = 64;

void NavClosePadsGone() {
    std::erase_if(gLauncherRun.navPads, [](SDL_GameController* pad) {
        if (SDL_GameControllerGetAttached(pad) == SDL_TRUE) {
            return false;
        }
        SDL_GameControllerClose(pad);
        return true;
    });
}

// A device index shifts as pads come and go, while the instance id stays with the pad, so open
// handles are matched by id. SDL counts every open of the same pad, so opening it anew each frame
// would need as many closes. A pad that fails to open is not kept and is tried again at the next
// read.
SDL_GameController* NavPadFor(int deviceIndex) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : gLauncherRun.navPads) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            return pad;
        }
    }
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (pad != nullptr) {
        gLauncherRun.navPads.push_back(pad);
    }
    return pad;
}

bool NavKeyDown(ImGuiKey key) {
    return ImGui::IsKeyDown(ImGui::GetKeyIndex(key));
}

} // namespace

NavInput ReadNavInput() {
    NavInput in;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) {
        // Comes first, so that the handles of unplugged pads are closed and off the list before
        // the loop searches it.
        NavClosePadsGone();
        const int count = std::min(SDL_NumJoysticks(), kNavMaxPads);
        if (SDL_NumJoysticks() > kNavMaxPads) {
            SPDLOG_WARN("launcher navigation reads the first {} of {} joysticks", kNavMaxPads, SDL_NumJoysticks());
        }
        for (int i = 0; i < count; ++i) {
            if (SDL_IsGameController(i) != SDL_TRUE) {
                continue;
            }
            SDL_GameController* pad = NavPadFor(i);
            if (pad == nullptr) {
                continue;
            }
            const auto held = [pad](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
            const int x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
            const int y = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
            // Results are combined with or, so any connected pad can steer. SDL's vertical axis
            // grows downwards, hence up is the negative side.
            in.up |= held(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -kNavStickThreshold;
            in.down |= held(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > kNavStickThreshold;
            in.left |= held(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -kNavStickThreshold;
            in.right |= held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > kNavStickThreshold;
            in.accept |= held(SDL_CONTROLLER_BUTTON_A) || held(SDL_CONTROLLER_BUTTON_START);
            in.back |= held(SDL_CONTROLLER_BUTTON_B);
        }
    }
    if (ImGui::GetCurrentContext() != nullptr) {
        in.up |= NavKeyDown(ImGuiKey_UpArrow);
        in.down |= NavKeyDown(ImGuiKey_DownArrow);
        in.left |= NavKeyDown(ImGuiKey_LeftArrow);
        in.right |= NavKeyDown(ImGuiKey_RightArrow);
        in.accept |= NavKeyDown(ImGuiKey_Enter) || NavKeyDown(ImGuiKey_Space);
        // ImGui of this version has no key of its own for AppBack; the SDL backends index keys by scancode.
        const ImGuiIO& io = ImGui::GetIO();
        in.back |= NavKeyDown(ImGuiKey_Escape) || io.KeysDown[SDL_SCANCODE_AC_BACK];
    }
    return in;
}

size_t NavPadsOpen() {
    return gLauncherRun.navPads.size();
}

void CloseNavPads() {
    for (SDL_GameController* pad : gLauncherRun.navPads) {
        SDL_GameControllerClose(pad);
    }
    // The closed handles must not stay listed; a later ReadNavInput opens the pads afresh.
    gLauncherRun.navPads.clear();
}

// Returns the index of the best item in the given direction, or `focus` itself when there is none.
// Distance across the direction counts double: moving right, an item 100 ahead on the same line
// scores 100 and beats one 60 ahead but 30 lower, which scores 120. When both dx and dy are set,
// dx decides.
int NavNeighbour(const std::vector<NavRect>& items, int focus, int dx, int dy) {
    if (focus < 0 || focus >= static_cast<int>(items.size()) || (dx == 0 && dy == 0)) {
        return focus;
    }
    const auto centre = [](const NavRect& r) { return ImVec2((r.min.x + r.max.x) * 0.5f, (r.min.y + r.max.y) * 0.5f); };
    const ImVec2 p = centre(items[static_cast<size_t>(focus)]);
    int best = focus;
    float bestScore = std::numeric_limits<float>::infinity();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (i == focus) {
            continue;
        }
        const ImVec2 c = centre(items[static_cast<size_t>(i)]);
        const float ddx = c.x - p.x;
        const float ddy = c.y - p.y;
        const float along = dx != 0 ? ddx * static_cast<float>(dx) : ddy * static_cast<float>(dy);
        const float across = dx != 0 ? std::fabs(ddy) : std::fabs(ddx);
        // Items behind or level with the focus are no candidates; the margin of 1 keeps tiny
        // differences within a column or row from counting as a direction.
        if (along <= 1.0f) {
            continue;
        }
        const float score = along + 2.0f * across;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

void LauncherWindow::NavBeginFrame(const NavInput& input, int64_t nowNs) {
    const bool capturing = mCapture >= 0;
    mNavAccept = input.accept && !mWasAccept && !capturing;
    // Updated during a capture too, so a button still held when the capture ends is not taken for
    // a new press.
    mWasAccept = input.accept;
    mNavBack = input.back && !mWasBack && !capturing;
    mWasBack = input.back;

    const int dx = input.left ? -1 : input.right ? 1 : 0;
    const int dy = input.up ? -1 : input.down ? 1 : 0;
    bool move = false;
    if (dx != 0 || dy != 0) {
        // A held direction moves at once, again after 400 ms and then every 130 ms, as far as
        // frames allow. Changing the direction, or letting go and pressing again, starts over with
        // the long wait.
        if (dx == mHeldDx && dy == mHeldDy) {
            if (nowNs >= mRepeatAt) {
                move = true;
                mRepeatAt = nowNs + kNavRepeatNs;
            }
        } else {
            move = true;
            mRepeatAt = nowNs + kNavFirstRepeatNs;
        }
    }
    mHeldDx = dx;
    mHeldDy = dy;

    if (mFocusReset) {
        mFocusReset = false;
        mNavPrev.clear();
        mFocus = -1;
    } else if (mNavPrev.empty()) {
        mFocus = -1;
    } else {
        const int count = static_cast<int>(mNavPrev.size());
        // Covers a focus not yet set and one past the end of a list that got shorter. The default
        // comes from the last drawing and may be out of range itself, so the move below checks
        // again.
        if (mFocus < 0 || mFocus >= count) {
            mFocus = mDefaultFocus;
        }
        if (move && !capturing && mFocus >= 0 && mFocus < count) {
            mFocus = NavNeighbour(mNavPrev, mFocus, dx, dy);
        }
    }
    mNavItems.clear();
}

void LauncherWindow::NavEndFrame() {
    mNavPrev = mNavItems;
    // The first frame of a page has no earlier list to focus in, so its default is taken here,
    // once its items are known.
    if (!mNavPrev.empty() && mFocus < 0) {
        mFocus = mDefaultFocus;
    }
}

void LauncherWindow::GoToPage(int page) {
    mPage = page;
    // DrawHandheld leaves page 2 when mControls is false, so the two must change together.
    mControls = page == 2;
    mFocus = -1;
    mNavItems.clear();
    // A page changed halfway through a frame registers only the old page's last items; the next frame starts from
    // the new page's own list and default focus.
    mFocusReset = true;
}

} // namespace Port::Launcher
