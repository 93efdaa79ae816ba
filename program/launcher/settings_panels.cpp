/*
 * Draws the launcher's graphics and sound panels afresh every frame, with the bottom buttons that
 * open one panel at a time. Each row reads the stored value, shows it and writes a pick straight
 * back, so there is no confirm or undo step. Console variables are saved once at the end of a
 * panel's frame, when a row reported a change. Two settings go another way: fullscreen lives in
 * the window config, which its row saves itself, and smooth motion lives in the launcher state,
 * marked by mChanged. The resolution setting is read once and passed by reference from row to row;
 * the preset row reads everything again.
 */
#include "program/launcher/settings_panels.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/window/WindowConfigKeys.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "program/launcher/launcher_window.h"
#include "rastra/backends/BackendCVarKeys.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Port::Launcher {

namespace {

// Marks both the current row of the resolution list and the preset that matches the settings.
constexpr uint32_t kPanelSelected = 0x23406B;
constexpr uint32_t kPanelGrab = 0x4C7BD9;
constexpr uint32_t kPanelGrabActive = 0x6E95E6;

// Opens the resolution list by itself once (for automated pictures).
constinit Lumo::EnvSwitch sPanelsOpenResolution("PORT_LAUNCHER_OPEN_RESOLUTION");

// One slider of the sound panel. The key is held by pointer, so the variable it names must outlive
// the table.
struct SoundVolume {
    const char* label;
    const Lumo::CVarKey<int32_t>* key;
    const char* tip;
};
// Table order is the order on screen. "Defaults" walks the same table, so a volume added here gets
// its slider and its reset together.
constexpr SoundVolume kSoundVolumes[] = {
    {"Master", &kCVarSoundMaster, "All sound, the Tobik included"},
    {"Music", &kCVarSoundMusic, "The game's songs"},
    {"Sound effects", &kCVarSoundEffects, "Menus, moves and the other effects"},
    {"Voices", &kCVarSoundVoices, "Vorplin cries and the announcer"},
    {"Tobik", &kCVarSoundTobik, "The Tobik games in the Tobik Player"},
};

// Height of the display the window is on, in real pixels: 900 desktop lines at density 2 give
// 1800. A density below 1 counts as 1. Without a window, or when SDL cannot tell, there is no
// value rather than a guessed one.
std::optional<int> PanelDisplayLines(SDL_Window* window, float density) {
    if (window == nullptr) {
        return std::nullopt;
    }
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(static_cast<float>(mode.h) * std::max(density, 1.0f)));
}

} // namespace

void LauncherWindow::GraphicsPanel() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(P(16, 58), P(944, 424), ThemeColor(Theme::card), 8.0f * mScale);
    draw->AddRect(P(16, 58), P(944, 424), ThemeColor(Theme::cardBorder), 8.0f * mScale);
    Text(30, 72, "GRAPHICS", gLauncherRun.fonts.body, Theme::text);
    Text(126, 73, "Changes apply at once and are kept for the next start.", gLauncherRun.fonts.small, Theme::dim);
    if (Button("Done", 836, 67, 94, 26)) {
        // Takes effect from the next frame; the rest of the panel is still drawn in this one.
        mGraphics = false;
    }
    draw->AddRectFilled(P(16, 102), P(944, 103), ThemeColor(Theme::cardBorder));
    // Counted before the rows are drawn, because the resolution row compares the count with 2.
    ++mGraphicsFrames;

    GraphicsDisplayRow();
    ResolutionSetting setting = GetResolutionSetting();
    // The rows are joined with |= and not ||, which would stop calling them after the first change
    // and leave the later rows undrawn for that frame.
    bool changed = GraphicsResolutionRow(setting);
    changed |= GraphicsPictureRows(setting);
    changed |= GraphicsSwitchRows();
    changed |= GraphicsPresetRow();

    // Only a change is written: the panel is drawn every frame.
    if (changed) {
        CVarSave();
    }
}

// Draws the label and hint of one row and returns its top, so that the caller can line its control
// up with them. Rows are 32 apart from 114: row 7 starts at 338 and ends at 370, just above the
// rule at 376 over the presets.
float LauncherWindow::GraphicsRow(int index, const char* label, const std::string& hint) {
    const float y = 114.0f + 32.0f * static_cast<float>(index);
    Text(30, y + 5, label, gLauncherRun.fonts.body, Theme::text);
    Text(576, y + 1, hint, gLauncherRun.fonts.small, Theme::dim);
    return y;
}

// Returns the index of the button, not a truth value: 0 is "On", 1 is "Off", and the callers take
// a negative number as no pick.
int LauncherWindow::GraphicsOnOff(const char* id, bool on, float y) {
    return Choice(id, {"On", "Off"}, on ? 0 : 1, 206, y, 64);
}

// Returns nothing because it has no console variable to save. With no config the row shows
// "Windowed" and picks are ignored.
void LauncherWindow::GraphicsDisplayRow() {
    Lumo::Config* config = mRun.config;
    const bool fullscreen = config != nullptr && config->Get(Lumo::kConfigFullscreenEnabled);
    const float y = GraphicsRow(0, "Display", "Fullscreen is borderless;\nF11 switches in-game.");
    const int display = Choice("display", {"Windowed", "Fullscreen"}, fullscreen ? 1 : 0, 206, y, 96);
    if (display >= 0 && config != nullptr && (display == 1) != fullscreen) {
        config->Set(Lumo::kConfigFullscreenEnabled, display == 1);
        config->Save();
    }
}

// Takes a pick from the open list or, while the list is closed, from left and right on the focused
// box. Both only note the entry in `picked`; it is applied at the end, once the styles are popped,
// and the box shows it from the next frame.
bool LauncherWindow::GraphicsResolutionRow(ResolutionSetting& setting) {
    int renderW = 0;
    int renderH = 0;
    RenderSize(renderW, renderH);
    const float y =
        GraphicsRow(1, "Internal resolution",
                    ResolutionHint(setting, PanelDisplayLines(mRun.sdlWindow, mPixelDensity), renderW, renderH));
    // Negative when the setting matches no entry. The box then reads "Custom", no row is
    // highlighted and the arrows do nothing.
    const int index = ResIndex(setting);
    int picked = -1;
    const std::string preview = index < 0 ? std::string("Custom")
                                          : ResolutionLabel(kResEntries[static_cast<size_t>(index)].mode,
                                                            kResEntries[static_cast<size_t>(index)].value);
    ImGui::SetCursorScreenPos(P(206, y));
    ImGui::SetNextItemWidth(268.0f * mScale);
    ImGui::SetWindowFontScale(mScale);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ThemeColorVec(Theme::card));
    ImGui::PushStyleColor(ImGuiCol_Header, ThemeColorVec(kPanelSelected));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ThemeColorVec(Theme::buttonHover));
    // Read after the font scale is set, so that it is the scaled height. The padding then fills
    // the box to 26 units: at scale 1 a 16 pixel font gets 5 above and 5 below.
    const float fontSize = ImGui::GetFontSize();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(8.0f * mScale, std::max(0.0f, (26.0f * mScale - fontSize) / 2.0f)));
    // An exact count, not "2 or later": otherwise the list would open again each time it was
    // closed.
    if (mGraphicsFrames == 2 && sPanelsOpenResolution.IsSet()) {
        // The combo's own popup: ImGui derives its id from the combo's, which names no popup.
        ImGui::OpenPopupEx(ImHashStr("##ComboPopup", 0, ImGui::GetID("##internalres")));
    }
    // The list takes its height padding from the window's, which the launcher sets to none: its first and last rows
    // touched its edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * mScale, 4.0f * mScale));
    const bool listOpen = ImGui::BeginCombo("##internalres", preview.c_str(), ImGuiComboFlags_HeightLargest);
    // Popped before the branch, so that it happens whether the list opened or not and the rows
    // inside are not drawn under it.
    ImGui::PopStyleVar();
    if (listOpen) {
        // The launcher window is brought to the front every frame: the list goes above it again, so that it shows
        // and a click on a row reaches it.
        ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        // Font scale belongs to a window and the list is a window of its own, so it is set here
        // and put back before EndCombo.
        ImGui::SetWindowFontScale(mScale);
        for (int i = 0; i < static_cast<int>(kResEntries.size()); ++i) {
            // Lines between the groups: entry 0, entries 1 to 6, and entries from 7 on. The
            // numbers follow the order of kResEntries and must move with it.
            if (i == 1 || i == 7) {
                ImGui::Separator();
            }
            const ResEntry& e = kResEntries[static_cast<size_t>(i)];
            const std::string label = ResolutionLabel(e.mode, e.value);
            // Splits the label at its first space: "2x (640 x 480)" becomes "2x" at the left and a
            // dim "(640 x 480)" at the right edge. Entry 0 stays whole, as does a label without a
            // space.
            const size_t space = i == 0 ? std::string::npos : label.find(' ');
            const std::string left = label.substr(0, space);
            // Keeps the rows apart for ImGui even when two labels share the same left part.
            ImGui::PushID(i);
            if (ImGui::Selectable(left.c_str(), i == index)) {
                picked = i;
            }
            if (i == index) {
                ImGui::SetItemDefaultFocus();
            }
            if (space != std::string::npos) {
                const std::string right = label.substr(space + 1);
                const float width = ImGui::CalcTextSize(right.c_str()).x;
                ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - width);
                ImGui::TextColored(ThemeColorVec(Theme::dim), "%s", right.c_str());
            }
            ImGui::PopID();
        }
        ImGui::SetWindowFontScale(1.0f);
        ImGui::EndCombo();
    } else if (ImGui::IsItemFocused() && index >= 0) {
        // A held key or pad direction repeats. Steps stop at the ends of the list and do not wrap
        // round.
        const bool left = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow), true) ||
                          ImGui::IsNavInputTest(ImGuiNavInput_DpadLeft, ImGuiInputReadMode_Repeat);
        const bool right = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow), true) ||
                           ImGui::IsNavInputTest(ImGuiNavInput_DpadRight, ImGuiInputReadMode_Repeat);
        if (left && index > 0) {
            picked = index - 1;
        } else if (right && index + 1 < static_cast<int>(kResEntries.size())) {
            picked = index + 1;
        }
    }
    // Drops the frame padding and the three colours pushed before the combo; the counts must match
    // those pushes on every path.
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(3);
    ImGui::SetWindowFontScale(1.0f);
    NavItem();
    // Choosing the current entry again writes nothing. From "Custom" the index is -1, so every
    // entry counts as a change.
    if (picked >= 0 && picked != index) {
        setting = WithResEntry(setting, kResEntries[static_cast<size_t>(picked)]);
        SetResolutionSetting(setting);
        return true;
    }
    return false;
}

// Scaling and anti-aliasing.
bool LauncherWindow::GraphicsPictureRows(ResolutionSetting& setting) {
    // Sees a resolution picked earlier in the same frame, since the row above updated `setting` in
    // place.
    bool changed = false;
    const bool matchWindow = setting.mode == kResWindow;
    float y =
        GraphicsRow(2, "Scaling",
                    matchWindow ? "Not used: the picture already\nmatches the window."
                                : "How the picture is stretched to the window.\nInteger: largest whole multiple, black "
                                  "borders.");
    ImGui::BeginDisabled(matchWindow);
    // The button index is stored as the upscale value itself, so the labels must keep the order of
    // those values. While the picture matches the window, "Smooth" is only displayed; the stored
    // choice is left alone.
    const int scaling =
        Choice("scaling", {"Integer", "Sharp", "Smooth"}, matchWindow ? kUpscaleSmooth : setting.upscale, 206, y, 84);
    ImGui::EndDisabled();
    if (!matchWindow && scaling >= 0 && scaling != setting.upscale) {
        setting.upscale = scaling;
        SetResolutionSetting(setting);
        changed = true;
    }

    const int msaa = CVarGet(Rastra::kCVarMsaaValue);
    y = GraphicsRow(3, "Anti-aliasing", "Smooths jagged edges.\nCosts speed on weak chips.");
    // Level to button: 8 gives 3, 4 gives 2, 2 gives 1, and every other value shows as "Off".
    // kMsaa turns the button back into a level and must keep the same order.
    const int msaaChosen = msaa == 8 ? 3 : msaa == 4 ? 2 : msaa == 2 ? 1 : 0;
    const int msaaPick = Choice("msaa", {"Off", "2x", "4x", "8x"}, msaaChosen, 206, y, 64);
    if (msaaPick >= 0 && msaaPick != msaaChosen) {
        // The launcher draws without multisampling; the game window takes the level when the game starts.
        CVarSet(Rastra::kCVarMsaaValue, kMsaa[static_cast<size_t>(msaaPick)]);
        changed = true;
    }
    return changed;
}

// VSync, smooth motion, full speed and the text font.
bool LauncherWindow::GraphicsSwitchRows() {
    State& state = *mRun.state;
    bool changed = false;
    // One switch kept in a console variable, where any value but 0 is on. A variable that is on
    // and a pick of 1 ("Off") differ, so 0 is written; a pick of the current state writes nothing.
    const auto cvarOnOff = [&](int rowIndex, const char* label, const char* id, const Lumo::CVarKey<int32_t>& key,
                               const char* hint) {
        const float ry = GraphicsRow(rowIndex, label, hint);
        const bool on = CVarGet(key) != 0;
        const int pick = GraphicsOnOff(id, on, ry);
        if (pick >= 0 && (pick == 0) != on) {
            CVarSet(key, pick == 0 ? 1 : 0);
            changed = true;
        }
    };
    cvarOnOff(4, "VSync", "vsync", Rastra::kCVarVsyncEnabled, "Stops tearing.");
    float y =
        GraphicsRow(5, "Smooth motion", "In-between frames for the 3D scenes the game\ndraws at 30 or 20 per second.");
    const int smoothPick = GraphicsOnOff("smooth", state.smooth, y);
    if (smoothPick >= 0 && (smoothPick == 0) != state.smooth) {
        state.smooth = smoothPick == 0;
        // Smooth motion is part of the launcher state, so it raises mChanged and leaves `changed`,
        // which leads to CVarSave, as it was.
        mChanged = true;
    }
    cvarOnOff(6, "Keep full speed", "skip", kCVarFrameSkip, "Skips frames rather than\nslowing the game down.");
    y = GraphicsRow(7, "Text font", "Letters of the translations.\nPop is a prototype.");
    // Any value other than 1 shows as "Unifont". The button index is the value stored.
    const int font = CVarGet(kCVarTextFont) == 1 ? 1 : 0;
    const int fontPick = Choice("textfont", {"Unifont", "Pop"}, font, 206, y, 84);
    if (fontPick >= 0 && fontPick != font) {
        CVarSet(kCVarTextFont, fontPick);
        changed = true;
    }
    return changed;
}

// The two presets, and which one the settings match.
bool LauncherWindow::GraphicsPresetRow() {
    State& state = *mRun.state;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    bool changed = false;
    draw->AddRectFilled(P(16, 376), P(944, 377), ThemeColor(Theme::cardBorder));
    Text(30, 390, "Preset:", gLauncherRun.fonts.body, Theme::text);
    // Read from the stores again, not from the `setting` the rows shared, so picks made above in
    // this frame already count.
    const GraphicsValues values{GetResolutionSetting(), CVarGet(Rastra::kCVarMsaaValue),
                                CVarGet(Rastra::kCVarVsyncEnabled) != 0, CVarGet(kCVarFrameSkip) != 0, state.smooth};
    // Worked out before the buttons are handled: after a click the highlight and the "Current"
    // text follow in the next frame.
    const GraphicsPreset active = ActivePreset(values);
    const auto presetButton = [&](const char* label, GraphicsPreset preset, float x, float w, const char* tip) {
        // The active preset has the same colour at rest and under the pointer, so it does not
        // light up like one that can still be chosen.
        const uint32_t face = active == preset ? kPanelSelected : Theme::button;
        const uint32_t hover = active == preset ? kPanelSelected : Theme::buttonHover;
        const bool pressed = ColorButton(label, x, 384, w, 28, face, hover);
        Tip(tip);
        return pressed;
    };
    // Writes a whole preset. The resolution is stored first and read back, and Smooth scaling is
    // then set on the stored result. VSync and full speed are on in both presets; the arguments
    // carry what differs. These values have to agree with ActivePreset, or the pressed preset
    // would show as "Custom".
    const auto apply = [&](const ResEntry& entry, int level, bool smooth) {
        ResolutionSetting next = WithResEntry(GetResolutionSetting(), entry);
        SetResolutionSetting(next);
        next = GetResolutionSetting();
        next.upscale = kUpscaleSmooth;
        SetResolutionSetting(next);
        CVarSet(Rastra::kCVarMsaaValue, level);
        CVarSet(Rastra::kCVarVsyncEnabled, 1);
        CVarSet(kCVarFrameSkip, 1);
        state.smooth = smooth;
        mChanged = true;
        changed = true;
    };
    if (presetButton("Recommended", GraphicsPreset::Recommended, 96, 120,
                     "Match window, 4x anti-aliasing, VSync, Smooth motion and Keep full speed on.")) {
        apply({0, 0}, 4, true);
    }
    if (presetButton("Low-power", GraphicsPreset::LowPower, 222, 110,
                     "For integrated graphics of older machines: 2x (640 x 480), Smooth scaling,\nanti-aliasing and "
                     "Smooth motion off, VSync and Keep full speed on.")) {
        // Level 1 is anti-aliasing off: the row above finds no button for 1 and shows "Off".
        apply({1, 2}, 1, false);
    }
    const char* current = active == GraphicsPreset::Recommended ? "Recommended"
                          : active == GraphicsPreset::LowPower  ? "Low-power"
                                                                : "Custom";
    Text(784, 391, std::string("Current: ") + current, gLauncherRun.fonts.small, Theme::dim);
    return changed;
}

// Volume sliders on the left, switches on the right. Every control only sets its variable and
// `changed`; applying and saving happen once, at the end.
void LauncherWindow::SoundPanel() {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(P(16, 58), P(944, 424), ThemeColor(Theme::card), 8.0f * mScale);
    draw->AddRect(P(16, 58), P(944, 424), ThemeColor(Theme::cardBorder), 8.0f * mScale);
    Text(30, 72, "SOUND", gLauncherRun.fonts.body, Theme::text);
    Text(106, 73, "Changes apply at once and are kept for the next start.", gLauncherRun.fonts.small, Theme::dim);
    if (Button("Done", 836, 67, 94, 26)) {
        mSound = false;
    }
    draw->AddRectFilled(P(16, 102), P(944, 103), ThemeColor(Theme::cardBorder));
    bool changed = false;

    ImGui::PushStyleColor(ImGuiCol_SliderGrab, ThemeColorVec(kPanelGrab));
    ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, ThemeColorVec(kPanelGrabActive));
    for (size_t k = 0; k < std::size(kSoundVolumes); ++k) {
        const SoundVolume& volume = kSoundVolumes[k];
        const float y = 118.0f + 44.0f * static_cast<float>(k);
        Text(30, y + 4, volume.label, gLauncherRun.fonts.body, Theme::text);
        // A stored value outside the range is shown at its nearest end, 130 as 100, and is not
        // rewritten until the slider is moved.
        int value = std::clamp(CVarGet(*volume.key), 0, 100);
        ImGui::SetCursorScreenPos(P(166, y));
        ImGui::SetNextItemWidth(250.0f * mScale);
        ImGui::SetWindowFontScale(mScale);
        // The "##" hides the text, and the variable's name gives each slider an id of its own.
        const std::string id = std::string("##") + volume.key->Name;
        // At 0 the slider reads "off" instead of a percentage. The clamp flag also holds a typed
        // number within 0 to 100.
        if (ImGui::SliderInt(id.c_str(), &value, 0, 100, value > 0 ? "%d%%" : "off", ImGuiSliderFlags_AlwaysClamp)) {
            CVarSet(*volume.key, value);
            changed = true;
        }
        ImGui::SetWindowFontScale(1.0f);
        Tip(volume.tip);
    }
    ImGui::PopStyleColor(2);

    // Draws one labelled switch with its hint below and returns the pick; storing it is left to
    // the caller, because the three switches map buttons to values differently. Rows start at 118,
    // 192 and 266.
    const auto switchRow = [&](int index, const char* label, const char* id, const std::vector<std::string>& labels,
                               float width, int chosen, const char* hint) {
        const float y = 118.0f + 74.0f * static_cast<float>(index);
        Text(486, y + 5, label, gLauncherRun.fonts.body, Theme::text);
        const int pick = Choice(id, labels, chosen, 656, y, width);
        Text(486, y + 30, hint, gLauncherRun.fonts.small, Theme::dim);
        return pick;
    };
    // Button and value run opposite ways here: "On" is button 0 but is stored as 1. In the mute
    // row below, button and value are the same.
    const int on = CVarGet(kCVarSoundOn) != 0 ? 0 : 1;
    const int onPick =
        switchRow(0, "Sound", "snd-on", {"On", "Off"}, 64, on, "Off silences everything (the game runs as before).");
    if (onPick >= 0) {
        CVarSet(kCVarSoundOn, onPick == 0 ? 1 : 0);
        changed = true;
    }
    const int mute = CVarGet(kCVarSoundMuteInBackground) != 0 ? 1 : 0;
    const int mutePick = switchRow(1, "In the background", "snd-bg", {"Play", "Mute"}, 64, mute,
                                   "Silent while another window is in front.");
    if (mutePick >= 0) {
        CVarSet(kCVarSoundMuteInBackground, mutePick);
        changed = true;
    }
    // The stored delay is not a button index: DelayChoice turns it into one for display, and
    // DelayValue turns the pick back into what is stored.
    const int delay = DelayChoice(CVarGet(kCVarSoundDelay));
    const int delayPick = switchRow(2, "Sound delay", "snd-delay", {"Short", "Normal", "Long"}, 72, delay,
                                    "Long helps when the sound crackles on a slow PC.\nApplies when the game starts.");
    if (delayPick >= 0) {
        CVarSet(kCVarSoundDelay, DelayValue(delayPick));
        changed = true;
    }

    draw->AddRectFilled(P(16, 376), P(944, 377), ThemeColor(Theme::cardBorder));
    // Handled after the sliders and switches, so it overrides whatever they wrote in this frame;
    // they show the defaults from the next one.
    if (Button("Defaults", 30, 384, 90, 28)) {
        for (const SoundVolume& volume : kSoundVolumes) {
            CVarSet(*volume.key, 100);
        }
        CVarSet(kCVarSoundOn, 1);
        CVarSet(kCVarSoundMuteInBackground, 0);
        CVarSet(kCVarSoundDelay, 0);
        changed = true;
    }
    Text(134, 391, "Stereo or mono: the game's own Options menu.", gLauncherRun.fonts.small, Theme::dim);
    if (changed) {
        ApplySoundSettings();
        CVarSave();
    }
}

void LauncherWindow::PanelButtons() {
    // Opens a panel or, when it is already open, closes it and so leads back to the players.
    const auto toggle = [&](bool& panel, const char* label, float x, float w, const char* tip) {
        // ImGui takes the id from "###" on, so "Sound###Sound" and "Players###Sound" stay the same
        // button while the text changes.
        const std::string text = std::string(panel ? "Players" : label) + "###" + label;
        if (Button(text.c_str(), x, 526, w, 26)) {
            // Worked out before the flags are cleared, because `panel` refers to one of them. With
            // Graphics open, a click on "Sound" notes true, clears all four and then sets only
            // mSound.
            const bool open = !panel;
            mTools = false;
            mControls = false;
            mGraphics = false;
            mSound = false;
            panel = open;
        }
        // Reading "Players", the button leads back: its panel's tip would describe the panel that is open.
        if (tip != nullptr && !panel) {
            Tip(tip);
        }
    };
    toggle(mSound, "Sound", 234, 96, "Volume of music, sound effects, voices and the Tobik; mute in the background");
    toggle(mGraphics, "Graphics", 340, 100,
           "Resolution, anti-aliasing, VSync, Smooth motion; a preset for slow graphics chips");
    toggle(mControls, "Controls", 450, 100, nullptr);
}

} // namespace Port::Launcher
