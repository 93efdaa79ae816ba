/*
 * Runs one frame of the launcher window. Draw fits a virtual canvas to the viewport, sets mScale,
 * mOrigin, mPixelDensity and the fonts, and then calls DrawElement, whose layout depends on those
 * values. DrawElement first takes a finished file pick, then draws the handheld or the desktop
 * layout, and last stores the state if mChanged was set on the way. Attach has to supply a state
 * beforehand; without one the window stays empty. Play does not start the game itself but writes
 * the result of ReadyToPlay through the mRun.play link.
 */
#include "program/launcher/launcher_window.h"

#include "lumo_box/Env.h"
#include "port/app/modal_box.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/launcher_fonts.h"
#include "program/launcher/rom_choice.h"
#include "program/launcher/save_transfer.h"

#include <SDL.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <optional>

namespace Port::Launcher {

namespace {

// Positions and heights are in canvas units, which P maps to the screen. The panels start at 58,
// and 58 + 366 = 424 leaves 16 units free above the bar at 440. The save editor is drawn without
// the bar and may reach down to 58 + 482 = 540.
constexpr float kBarTop = 440.0f;
constexpr uint32_t kPlayFace = 0x2EA043;
constexpr uint32_t kPlayHover = 0x37B24D;
constexpr uint32_t kPlayPressed = 0x268A39;
constexpr uint32_t kWhite = 0xFFFFFF;
// Under the save line after a successful import: the save line names the working copy.
constexpr const char* kImportNote = "Imported a copy; original kept";
constexpr float kEditorTop = 58.0f;
constexpr float kEditorHeight = 482.0f;
constexpr float kContentHeight = 366.0f;

// The "Save editor" button acts by itself once and prints each of its results to standard error.
constinit Lumo::EnvSwitch sTestSaveEditorSwitch("PORT_LAUNCHER_TEST_SAVE_EDITOR");
// Opens the Graphics panel by itself once per window (for automated pictures).
constinit Lumo::EnvSwitch sOpenGraphicsSwitch("PORT_LAUNCHER_OPEN_GRAPHICS");
// Opens the Sound panel by itself once per window (for automated pictures).
constinit Lumo::EnvSwitch sOpenSoundSwitch("PORT_LAUNCHER_OPEN_SOUND");
// The test switch's latch, not run state: it acts once per program, not once per launcher window.
bool sTestSaveEditorActed = false;

// The state's field a pick fills; null for none.
std::string* PickField(State& state, PickTarget target) {
    switch (target) {
    case PickTarget::Rom:
        return &state.rom;
    case PickTarget::Save:
        return &state.save;
    case PickTarget::TobikRom1:
    case PickTarget::TobikRom2:
    case PickTarget::TobikRom3:
    case PickTarget::TobikRom4:
        // The distance from TobikRom1 is the slot index, so TobikRom3 fills slot 2 of 0-3. This
        // holds while the four enumerators are consecutive and in slot order; the saves below
        // depend on the same.
        return &state.tobik[static_cast<size_t>(static_cast<int>(target) - static_cast<int>(PickTarget::TobikRom1))]
                    .rom;
    case PickTarget::TobikSave1:
    case PickTarget::TobikSave2:
    case PickTarget::TobikSave3:
    case PickTarget::TobikSave4:
        return &state.tobik[static_cast<size_t>(static_cast<int>(target) - static_cast<int>(PickTarget::TobikSave1))]
                    .save;
    case PickTarget::None:
        break;
    }
    return nullptr;
}

float WindowPixelDensity(SDL_Window* window) {
    if (window == nullptr) {
        return 1.0f;
    }
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    // Physical pixels per window unit, taken from the width: 1600 over 1280 gives 1.25. A ratio
    // below 1 is raised to 1, and sizes that could not be read stay 0 and give 1 as well, so P
    // does not divide by zero.
    return w > 0 && pw > 0 ? std::max(1.0f, static_cast<float>(pw) / static_cast<float>(w)) : 1.0f;
}

} // namespace

void LauncherWindow::Attach(RunLinks links) {
    mRun = std::move(links);
    const int active = mRun.renderers.active;
    // A stored renderer other than the one the window runs on is taken as one that failed to
    // start; 0 means none. The value is fixed here, before the user can change the choice, so that
    // a newly picked renderer is not reported as failed.
    mRendererFailed = mRun.state != nullptr && mRun.state->renderer != active ? mRun.state->renderer : 0;
}

void LauncherWindow::Draw() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ThemeColorVec(Theme::window));
    constexpr ImGuiWindowFlags kFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoCollapse |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    const bool open = ImGui::Begin("##launcher", nullptr, kFlags);
    // It covers everything else the GUI draws.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    // Only the content depends on Begin's result: ImGui wants End after Begin in either case, and
    // the style pops below must match the pushes above.
    if (open) {
        const float height = Handheld() ? kHandheldH : kH;
        const Canvas canvas = FitCanvas(viewport->Pos.x, viewport->Pos.y, viewport->Size.x, viewport->Size.y, height);
        // Scale and origin must be set before anything is drawn, because P and the widgets read
        // them. They are worked out anew in each frame, so a resized window needs no other
        // handling.
        mScale = canvas.scale;
        mOrigin = ImVec2(canvas.originX, canvas.originY);
        mPixelDensity = WindowPixelDensity(mRun.sdlWindow);
        // The font set is chosen for physical size: a scale of 1.5 at density 2 asks for 3.0. When
        // no set is returned, the fonts of the frame before stay in use.
        if (const FontSet* set = ChooseFontSet(mScale * mPixelDensity)) {
            gLauncherRun.fonts = set->fonts;
        }
        if (gLauncherRun.fonts.body != nullptr) {
            ImGui::PushFont(gLauncherRun.fonts.body);
        }
        ImGui::PushStyleColor(ImGuiCol_Text, ThemeColorVec(Theme::text));
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ThemeColorVec(Theme::button));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ThemeColorVec(Theme::buttonHover));
        ImGui::PushStyleColor(ImGuiCol_Button, ThemeColorVec(Theme::button));
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ThemeColorVec(Theme::buttonHover));
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, ThemeColorVec(Theme::button));
        ImGui::PushStyleColor(ImGuiCol_CheckMark, ThemeColorVec(Theme::text));
        // ImGui's own tip fill is see-through: the buttons under a tip showed through its text.
        ImGui::PushStyleColor(ImGuiCol_PopupBg, ThemeColorVec(Theme::window));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5.0f * mScale);
        DrawElement();
        ImGui::PopStyleVar();
        // The count must equal the colours pushed since the body font. A push added above needs
        // this number raised, or the colour leaks into whatever the GUI draws next.
        ImGui::PopStyleColor(8);
        if (gLauncherRun.fonts.body != nullptr) {
            ImGui::PopFont();
        }
    }
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
}

// ImGui's own place for a tip, by the pointer, covered the bar's buttons and ran past the window's lower edge.
void LauncherWindow::Tip(const std::string& text) {
    // Speaks of the last ImGui item, so the call belongs directly after its button. Text and Image
    // in between do not matter, as they draw through the draw list and submit no item.
    if (!ImGui::IsItemHovered()) {
        return;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const TipAnchor anchor = ItemTipAnchor(
        {min.x, min.y, max.x, max.y},
        {viewport->Pos.x, viewport->Pos.y, viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y},
        4.0f * mScale);
    ImGui::SetNextWindowPos(ImVec2(anchor.x, anchor.y), ImGuiCond_Always, ImVec2(anchor.pivotX, anchor.pivotY));
    TipBox(text);
}

void LauncherWindow::TipBox(const std::string& text) {
    // The launcher's window has no padding, and a tip takes the style's: its text touched its frame.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6.0f * mScale, 4.0f * mScale));
    ImGui::BeginTooltip();
    // Wraps at 45 percent of the viewport's width, so a long tip in a window 1000 wide breaks at
    // 450.
    ImGui::PushTextWrapPos(ImGui::GetMainViewport()->Size.x * 0.45f);
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
    ImGui::PopStyleVar();
}

void LauncherWindow::Text(float x, float y, const std::string& text, ImFont* font, uint32_t rgb) {
    ImFont* used = font != nullptr ? font : ImGui::GetFont();
    // The size is scaled here, since the draw list does not use the window font scale that Button
    // sets. FontSize and Scale belong to the font, so the result is the same inside and outside a
    // widget.
    const float size = used->FontSize * used->Scale * mScale;
    ImGui::GetWindowDrawList()->AddText(used, size, P(x, y), ThemeColor(rgb), text.data(), text.data() + text.size());
}

void LauncherWindow::WrappedText(float x, float y, float right, float bottom, const std::string& text, ImFont* font,
                                 uint32_t rgb) {
    ImFont* used = font != nullptr ? font : ImGui::GetFont();
    const float size = used->FontSize * used->Scale * mScale;
    // ImGui wraps and measures in screen units, while the position arithmetic is in canvas units,
    // hence the product here and the division below. With y = 483 and bottom = 495, a block 24
    // high starts at 471 and one 10 high stays at 483.
    const float wrap = (right - x) * mScale;
    const float height = used->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size()).y / mScale;
    // A block too tall for its room grows upwards from the room's bottom.
    const float top = std::min(y, bottom - height);
    ImGui::GetWindowDrawList()->AddText(used, size, P(x, top), ThemeColor(rgb), text.data(), text.data() + text.size(),
                                        wrap);
}

void LauncherWindow::LogRomVerdict(const std::string& romProblem) {
    const std::string& rom = mRun.state->rom;
    // BottomBar calls this in each frame it is drawn, so a line is logged only when the path or
    // the verdict differs from the last one logged. The first call finds mLoggedRom empty and does
    // log.
    if (mLoggedRom && rom == mLoggedRom->first && romProblem == mLoggedRom->second) {
        return;
    }
    mLoggedRom = std::make_pair(rom, romProblem);
    SPDLOG_INFO("Launcher ROM check of '{}': {}", rom, romProblem.empty() ? "ROM OK" : romProblem);
}

void LauncherWindow::ApplyPick() {
    // Cleared at the start of the frame; the widgets drawn afterwards set it again. Running this
    // after them would throw their changes away before DrawElement stores them.
    mChanged = false;
    std::optional<PickAnswer> answer = Picks().Take();
    if (!answer) {
        return;
    }
    // A cancelled dialog counts as a change too: the state is stored once either way.
    mChanged = true;
    // The note describes the last import, so the next answer removes it, whether that is a
    // cancelled dialog, a ROM or another save.
    mImportNote.clear();
    std::string* field = mRun.state != nullptr ? PickField(*mRun.state, answer->target) : nullptr;
    if (answer->path.empty() || field == nullptr) {
        return;
    }
    // An ordinary pick is used in place. A Tarvel save is imported first, and the field then names
    // the copy and not the file picked.
    if (!answer->tarvelSave) {
        *field = answer->path;
        return;
    }
    std::string imported;
    std::string error;
    if (ImportFristSave(answer->path, mRun.directory, imported, error)) {
        *field = imported;
        mImportNote = kImportNote;
        SPDLOG_INFO("Imported save '{}' as '{}'", answer->path, imported);
    } else {
        // The field keeps its old path when the import fails, so the former save stays selected.
        SPDLOG_WARN("Could not import Tarvel save {}: {}", answer->path, error);
        ShowModalErrorBox("Could not import Tarvel save", error);
    }
}

void LauncherWindow::DrawElement() {
    if (mRun.state == nullptr) {
        return;
    }
    // Comes before the drawing, so that a path picked in the dialog is shown and checked in this
    // same frame.
    ApplyPick();
    State& state = *mRun.state;
    if (Handheld()) {
        DrawHandheld();
    } else {
        DrawDesktop();
        PickDialog();
    }
    // Several changes in one frame lead to a single Store from here. Code that alters the state
    // without setting mChanged is not saved by this call.
    if (mChanged) {
        Store(state, mRun.directory, mRun.config);
    }
}

void LauncherWindow::DrawDesktop() {
    State& state = *mRun.state;
    Header();
    Tools();
    if (gSaveEditor.IsOpen()) {
        // The editor takes the screen below the header: no bottom bar, and Enter does not play.
        EditorPanel(kEditorTop, kEditorHeight);
        return;
    }
    // Each opens its panel once per window (for automated pictures).
    if (sOpenGraphicsSwitch.IsSet() && !mGraphicsTestOpened) {
        mGraphics = true;
        mGraphicsTestOpened = true;
    }
    if (sOpenSoundSwitch.IsSet() && !mSoundTestOpened) {
        mSound = true;
        mSoundTestOpened = true;
    }
    // One panel is drawn at a time: if several flags are set, the first in this order wins. The
    // player cards appear when none is set.
    if (mTools) {
        ToolsPanel(kEditorTop, kContentHeight);
    } else if (mControls) {
        ControlsPanel(kEditorTop);
    } else if (mGraphics) {
        GraphicsPanel();
    } else if (mSound) {
        SoundPanel();
    } else {
        for (int i = 0; i < 4; ++i) {
            // Cards are 236 units apart and start at 16, 252, 488 and 724.
            PlayerCard(i, 16.0f + 236.0f * static_cast<float>(i), kEditorTop);
        }
    }
    // Checked again in each frame that gets here, so the bar, the PLAY button and the Enter key
    // below share one verdict. An empty string means the ROM is good.
    const std::string romProblem = CheckRom(state.rom);
    // ImGui's disabling stops the mouse here; the pad is held back separately by NavItem, which
    // tests mCapture too.
    ImGui::BeginDisabled(mCapture >= 0);
    BottomBar(romProblem);
    ImGui::EndDisabled();
    const bool panelOpen = mTools || mControls || mGraphics || mSound;
    // Enter plays as PLAY does (key repeat counts), unless the file browser or a panel has it.
    if (romProblem.empty() && !panelOpen && !Picks().Pending() &&
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), true)) {
        Play();
    }
}

void LauncherWindow::Header() {
    Text(16, 10, "Quenlow", gLauncherRun.fonts.title, Theme::text);
    Text(114, 11, "|", gLauncherRun.fonts.title, Theme::cardBorder);
    Text(130, 14, "Pellaroo Tarvel PC port \xC2\xB7 Dovel", gLauncherRun.fonts.body, Theme::dim);
    Text(130, 30, gLauncherRun.keptEditsNotice, gLauncherRun.fonts.small, Theme::error);
    ImGui::GetWindowDrawList()->AddRectFilled(P(0, 44), P(kW, 45), ThemeColor(Theme::cardBorder));
}

void LauncherWindow::BottomBar(const std::string& romProblem) {
    State& state = *mRun.state;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(P(0, kBarTop), P(kW, kH), ThemeColor(Theme::card));
    draw->AddRectFilled(P(0, kBarTop), P(kW, kBarTop + 1), ThemeColor(Theme::cardBorder));
    Image("qzx", 24, 460, 124, 80);

    LogRomVerdict(romProblem);
    const bool romOk = romProblem.empty();
    // A rejected ROM shows its own file name, so the user can tell which file the message beside
    // it is about.
    const std::string title = romOk               ? "Pellaroo Tarvel (Japan)"
                              : state.rom.empty() ? "No Tarvel ROM"
                                                  : FileName(state.rom);
    Text(168, 462, title, gLauncherRun.fonts.game, Theme::text);
    const uint32_t statusColour = romOk ? Theme::good : Theme::error;
    draw->AddCircleFilled(P(406, 473), 4.0f * mScale, ThemeColor(statusColour));
    Text(414, 466, romOk ? "ROM OK" : romProblem, gLauncherRun.fonts.body, statusColour);

    // ImGui takes the id from the part after "###", so the button stays the same item when its
    // label changes. The path is written later by ApplyPick, once an answer for this target is
    // taken.
    if (Button(state.rom.empty() ? "Load ROM###rom" : "Change###rom", 164, 496, 76, 26)) {
        Pick(PickTarget::Rom, state.rom, kRomFilter, "", false);
    }
    Text(250, 501, SaveLine(FileName(state.save)), gLauncherRun.fonts.small, Theme::dim);
    if (!mImportNote.empty()) {
        Text(250, 513, mImportNote, gLauncherRun.fonts.small, Theme::good);
    }
    if (Button("Import save", 450, 496, 100, 26)) {
        Pick(PickTarget::Save, state.save, kSaveFilter, state.save, true);
    }
    Tip("Import a raw 32 KiB Pellaroo Tarvel SRAM save (.sra, any emulator byte order). A working copy is saved beside "
        "the launcher with its Western names file; the original is kept.");
    SaveEditorButton();
    // The result can be ignored, because Check sets mChanged itself. ColorButton does not, which
    // is why the shape buttons below set it by hand.
    Check("Debug", &state.debug, 164, 528);
    PanelButtons();

    Text(566, 531, "Screen", gLauncherRun.fonts.small, Theme::dim);
    const auto shape = [&](const char* label, int aspect, float x, const char* tip) {
        // Colours are picked before the click is known, so a newly chosen shape is highlighted
        // from the next frame on.
        const uint32_t face = state.aspect == aspect ? Theme::selected : Theme::button;
        const uint32_t hover = state.aspect == aspect ? Theme::selected : Theme::buttonHover;
        if (ColorButton(label, x, 528, 52, 26, face, hover)) {
            state.aspect = aspect;
            mChanged = true;
        }
        Tip(tip);
    };
    shape("4:3", 0, 616, "The QZX's picture shape");
    shape("16:9", 1, 672, "Widescreen: 3D scenes show more at the sides");
    RendererButton();
    PlayButton(romProblem);
    Check("Auto-play", &state.autoPlay, 802, 526);
    Tip("Start the game directly next time (hold Shift while starting to see this launcher)");
}

void LauncherWindow::SaveEditorButton() {
    State& state = *mRun.state;
    if (!state.debug) {
        return;
    }
    // The button exists only with Debug ticked, and the test switch has no effect without it
    // either, because of the return above.
    bool act = Button("Save editor", 556, 496, 96, 26);
    const bool test = sTestSaveEditorSwitch.IsSet();
    if (test && !sTestSaveEditorActed) {
        sTestSaveEditorActed = true;
        act = true;
    }
    if (act) {
        OpenSaveEditor(state, -1);
        // Printed for a click by hand as well while the switch is set; the latch limits just the
        // automatic act. When the editor did not open, editorStatus gives the reason to print.
        if (test) {
            std::fprintf(stderr, "[launcher] save editor: %s\n",
                         gSaveEditor.IsOpen() ? "open" : gLauncherRun.editorStatus.c_str());
        }
    }
    if (!gLauncherRun.editorStatus.empty()) {
        EditorStatusLine(gLauncherRun.editorStatus);
    }
}

void LauncherWindow::EditorStatusLine(const std::string& status) {
    // One line above the button row, ending at the button's right edge, or left of the renderer's note while that
    // shows, so that it never reaches the screen shape's buttons; a longer one wraps from the bar's left column.
    constexpr float kLeft = 164.0f;
    constexpr float kTop = 483.0f;
    constexpr float kBottom = 495.0f;
    // 652 is the right edge of the "Save editor" button, 556 + 96. The renderer's note begins at
    // 616, so 610 keeps clear of it. From the left column at 164 that leaves room for 488 or 446
    // units.
    const float right = mRun.state->renderer != mRun.renderers.active ? 610.0f : 652.0f;
    ImFont* font = gLauncherRun.fonts.small != nullptr ? gLauncherRun.fonts.small : ImGui::GetFont();
    const float size = font->FontSize * font->Scale * mScale;
    const float width =
        font->CalcTextSizeA(size, FLT_MAX, 0.0f, status.data(), status.data() + status.size()).x / mScale;
    // A status 300 wide is set flush right and starts at 352 when the edge is 652. One of 500 does
    // not fit in 488 and is wrapped, growing upwards.
    if (width <= right - kLeft) {
        Text(right - width, kTop, status, font, Theme::dim);
    } else {
        WrappedText(kLeft, kTop, right, kBottom, status, font, Theme::dim);
    }
}

void LauncherWindow::EditorPanel(float y, float h) {
    SaveEditorStyle style;
    style.scale = mScale;
    style.body = gLauncherRun.fonts.body;
    style.small = gLauncherRun.fonts.small;
    style.game = gLauncherRun.fonts.game;
    style.title = gLauncherRun.fonts.title;
    style.handheld = Handheld();
    // The editor registers its items through the window's own NavItem, so they share one focus
    // order with the items drawn before it, such as the header's tools.
    style.navItem = [this] { return NavItem(); };
    // The next item registered becomes the default focus.
    style.setDefaultFocus = [this] { mDefaultFocus = static_cast<int>(mNavItems.size()); };
    style.resetFocus = [this] { mFocusReset = true; };
    gSaveEditor.Draw(style, P(16, y), P(kW - 16, y + h));
}

void LauncherWindow::RendererButton() {
    State& state = *mRun.state;
    const int active = mRun.renderers.active;
    // Taken before the click and used for the button's colours alone. The tests further down
    // compare state.renderer again, since the click may just have changed it.
    const bool differs = state.renderer != active;
    const std::string label = std::string("Renderer: ") + RendererName(state.renderer, false) + "###renderer";
    const uint32_t face = differs ? Theme::selected : Theme::button;
    const uint32_t hover = differs ? Theme::selected : Theme::buttonHover;
    if (ColorButton(label.c_str(), 616, 456, 128, 24, face, hover)) {
        state.renderer = NextRenderer(mRun.renderers, state.renderer);
        mChanged = true;
    }
    if (ImGui::IsItemHovered()) {
        std::string tip;
        // Tells a renderer that failed at start apart from one merely chosen for the next start.
        // Both differ from the active one, but only the first needs the explanation about the
        // driver.
        if (mRendererFailed != 0 && mRendererFailed == state.renderer) {
            tip = std::string(RendererName(mRendererFailed, false)) +
                  " could not start on this computer (no driver for it): the game uses " + RendererName(active, false) +
                  ".";
        } else {
            tip = "The graphics API the game draws with. A change applies the next time the game starts.";
            if (state.renderer != active) {
                tip += std::string("\nNow: ") + RendererName(active, false) + ".";
            }
        }
        Tip(tip);
    }
    if (state.renderer != active) {
        Text(616, 483, std::string("Active: ") + RendererName(active, false), gLauncherRun.fonts.small, Theme::dim);
        if (mRendererFailed == state.renderer) {
            Text(616, 503, "Selected unavailable", gLauncherRun.fonts.small, Theme::dim);
        }
    }
}

void LauncherWindow::PlayButton(const std::string& romProblem) {
    if (PlayFace(romProblem.empty(), romProblem, 754, 452, 182, 66, 8.0f)) {
        Play();
    }
}

bool LauncherWindow::PlayFace(bool romOk, const std::string& romProblem, float x, float y, float w, float h,
                              float rounding) {
    // Off, the button takes the plain button's face and the secondary text colour: green reads as ready.
    const uint32_t face = romOk ? kPlayFace : Theme::button;
    ImGui::BeginDisabled(!romOk);
    ImGui::PushStyleColor(ImGuiCol_Button, ThemeColorVec(face));
    // Hover and pressed colours equal the plain face while the button is off, so it does not
    // appear to react to the pointer.
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ThemeColorVec(romOk ? kPlayHover : face));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ThemeColorVec(romOk ? kPlayPressed : face));
    ImGui::PushStyleColor(ImGuiCol_Text, ThemeColorVec(romOk ? kWhite : Theme::dim));
    ImGui::PushStyleColor(ImGuiCol_Border, romOk ? ThemeColorVec(kWhite, 0.85f) : ThemeColorVec(Theme::dim, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding * mScale);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 2.0f * mScale);
    const bool pressed = Button("PLAY", x, y, w, h, gLauncherRun.fonts.play);
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor(5);
    ImGui::EndDisabled();
    // Button can return true from the pad's accept even inside BeginDisabled, because NavItem does
    // not look at ImGui's disabled state. A press is therefore passed on only when the ROM is
    // good.
    if (romOk) {
        return pressed;
    }
    // Pointed at, or holding the pad's focus, the button says why it is off: the ROM check's reason, above it.
    const bool focused = Handheld() && !mNavItems.empty() && static_cast<int>(mNavItems.size()) - 1 == mFocus;
    // Tip would not work here, since IsItemHovered reports false for a disabled item without this
    // flag. The pad test relies on PLAY being the item registered last, which holds directly after
    // the Button call.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) || focused) {
        // The pivot (1, 1) places the tip's lower right corner 4 units above the button's upper
        // right one, so it grows up and to the left, away from the button.
        ImGui::SetNextWindowPos(P(x + w, y - 4), ImGuiCond_Always, ImVec2(1.0f, 1.0f));
        TipBox(romProblem);
    }
    return false;
}

void LauncherWindow::Play() {
    // Needs a non-null state, which DrawElement checks before any layout is drawn. Without a play
    // link the press has no effect.
    if (mRun.play != nullptr) {
        *mRun.play = ReadyToPlay(*mRun.state, mRun.directory);
    }
}

} // namespace Port::Launcher
