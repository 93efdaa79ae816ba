/*
 * Draws one frame of the handheld launcher and decides which of its pages is shown. DrawHandheld
 * reads the pads and keys, lets NavBeginFrame turn them into presses and a focus, settles back
 * presses and page changes, and only then draws the header and the page; NavEndFrame keeps the
 * item list for the next frame. Header and page share mNavItems, so the order of drawing decides
 * each item's index, and mDefaultFocus names one of those indices. The home page edits the run's
 * state and marks it with mChanged.
 */
#include "program/launcher/launcher_window.h"

#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/utils/Clock.h"
#include "lumo_box/Env.h"
#include "port/cvar_keys.h"
#include "program/launcher/editor_actions.h"
#include "program/launcher/file_browser.h"
#include "program/launcher/rom_choice.h"

#include <string>

namespace Port::Launcher {

namespace {

constexpr uint32_t kHandheldLine = 0x2A313C;
constexpr size_t kHandheldSaveLineMax = 40;

// Opens Files & help by itself once per window (for automated pictures).
constinit Lumo::EnvSwitch sHandheldOpenToolsSwitch("PORT_LAUNCHER_OPEN_TOOLS");

const char* HandheldPageTitle(int page) {
    switch (page) {
    case 1:
        return "Dovel";
    case 2:
        return "Controls";
    case 3:
        return "Files & help";
    case 4:
        return "Save editor";
    default:
        return "";
    }
}

// The limit counts bytes and includes the "Save: " prefix: a name of up to 34 bytes is shown
// whole, and a line of 41 bytes keeps its first 37 and gains the three dots, which makes 40.
std::string HandheldSaveLine(const std::string& save) {
    std::string line = "Save: " + FileName(save);
    if (line.size() > kHandheldSaveLineMax) {
        line = line.substr(0, kHandheldSaveLineMax - 3) + "...";
    }
    return line;
}

} // namespace

void LauncherWindow::Tools() {
    const bool capturing = mCapture >= 0;
    ImGui::BeginDisabled(capturing || (!Handheld() && gSaveEditor.IsOpen()));
    bool act = Button("Files & help", 800, 8, 144, 30) && !capturing;
    ImGui::EndDisabled();
    // Handled after the button, so it works even while the button is disabled. The flag is set at
    // once, or the toggle below would flip the panel every frame.
    if (sHandheldOpenToolsSwitch.IsSet() && !mToolsTestOpened) {
        mToolsTestOpened = true;
        act = true;
    }
    if (!act) {
        return;
    }
    mTools = !mTools;
    // On the handheld the panel is a page of its own, so the page follows the toggle: opening
    // leads to 3, closing leads home.
    if (Handheld()) {
        GoToPage(mTools ? 3 : 0);
        mNavItems.clear();
    }
}

void LauncherWindow::DrawHandheld() {
    // The file browser covers the screen: while it is open the pad is its own, and the launcher's items keep their
    // focus for when it closes.
    const bool browsing = Browser().IsOpen();
    // Runs only in the frame where the browser opens or closes. The item list and the focus go
    // together, since the focus is an index into that list.
    if (browsing != mNavInBrowser) {
        mNavInBrowser = browsing;
        if (browsing) {
            mNavAside = std::move(mNavPrev);
            mFocusAside = mFocus;
            mNavPrev.clear();
            mFocus = -1;
        } else {
            mNavPrev = std::move(mNavAside);
            mFocus = mFocusAside;
            mNavAside.clear();
        }
        // A reset still pending from the last frame would make NavBeginFrame drop the list and
        // focus that were just swapped in.
        mFocusReset = false;
    }
    NavBeginFrame(ReadNavInput(), Lumo::TheClock().NowNs());
    // Taken before mNavBack is cleared: the press must reach PickDialog at the end of the frame
    // without also moving the page behind the browser.
    const bool browserBack = browsing && mNavBack;
    if (browsing) {
        mNavBack = false;
        mNavOff = true;
    }
    Tools();

    // The back press is used up here, before anything is drawn, so one press leaves one page.
    if (mNavBack && (mPage == 1 || mPage == 2 || mPage == 3)) {
        mNavBack = false;
        mTools = false;
        GoToPage(0);
    } else if (mPage == 2 && !mControls) {
        // GoToPage sets mControls on entering page 2, so finding it false here means the panel was
        // closed since then.
        GoToPage(0);
    } else if (mPage == 4) {
        // Remembered because mNavBack is cleared before the editor answers. The editor gets the
        // press first and may stay open; the page is left only once it is closed.
        const bool backed = mNavBack;
        if (mNavBack) {
            mNavBack = false;
            gSaveEditor.Back();
        }
        if (!gSaveEditor.IsOpen()) {
            GoToPage(0);
            if (backed) {
                mTools = false;
            }
        }
    } else if (gSaveEditor.IsOpen()) {
        // An editor opened while the last frame was drawn gets its page here, ahead of the switch
        // that draws.
        GoToPage(4);
        mFocusReset = true;
    }

    Text(24, 14, "Quenlow", gLauncherRun.fonts.title, Theme::text);
    Text(296, 17, HandheldPageTitle(mPage), gLauncherRun.fonts.body, Theme::dim);
    Text(24, 494, gLauncherRun.keptEditsNotice, gLauncherRun.fonts.small, Theme::error);
    ImGui::GetWindowDrawList()->AddRectFilled(P(0, 50), P(kW, 51), ThemeColor(kHandheldLine));

    // A page's first item is the first of its own: the header's "Files & help" is drawn before every page.
    const int firstOfPage = static_cast<int>(mNavItems.size());
    switch (mPage) {
    case 1:
        mDefaultFocus = firstOfPage;
        for (int i = 0; i < 4; ++i) {
            // Four cards 236 apart start at x = 16, 252, 488 and 724.
            PlayerCard(i, 16.0f + 236.0f * static_cast<float>(i), 62);
        }
        if (Button("Back", 16, 444, 160, 48, gLauncherRun.fonts.game)) {
            GoToPage(0);
        }
        break;
    case 2:
        mDefaultFocus = firstOfPage;
        ControlsPanel(62);
        // The page can't be left in the middle of a capture. NavBeginFrame holds off the pad's
        // back press for the same time.
        ImGui::BeginDisabled(mCapture >= 0);
        if (Button("Back", 16, 444, 160, 48, gLauncherRun.fonts.game) && mCapture < 0) {
            GoToPage(0);
        }
        ImGui::EndDisabled();
        break;
    case 3:
        mDefaultFocus = firstOfPage;
        if (mTools) {
            ToolsPanel(62, 430);
        }
        break;
    case 4:
        mDefaultFocus = firstOfPage;
        EditorPanel(62, 438);
        break;
    default:
        HandheldHome();
        break;
    }

    // Home has nothing to go back to, so its hint leaves "B  back" out.
    Text(24, 512,
         mPage == 0 ? "A  select     D-pad  move     touch works too" : "A  select     D-pad  move     B  back",
         gLauncherRun.fonts.small, Theme::dim);
    // Set only while the header and the page behind an open browser are drawn; PickDialog draws
    // with it cleared.
    mNavOff = false;
    // A browser opened during this frame shows from the next one, when the pad's items are its own.
    if (browsing) {
        PickDialog(true, browserBack);
    }
    NavEndFrame();
}

void LauncherWindow::HandheldHome() {
    State& state = *mRun.state;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(P(24, 66), P(464, 492), ThemeColor(Theme::card), 10.0f * mScale);
    draw->AddRect(P(24, 66), P(464, 492), ThemeColor(Theme::cardBorder), 10.0f * mScale);
    Image("quenlow", 149, 86, 190, 190);

    // An empty answer means the ROM is accepted. Any other text is the reason it is not, shown
    // beside the dot and handed to PlayFace.
    const std::string romProblem = CheckRom(state.rom);
    LogRomVerdict(romProblem);
    const bool romOk = romProblem.empty();
    // A refused ROM still shows its file name, so the user sees which file the problem text is
    // about.
    const std::string title = romOk               ? "Pellaroo Tarvel (Japan)"
                              : state.rom.empty() ? "No Tarvel ROM"
                                                  : FileName(state.rom);
    Text(48, 294, title, gLauncherRun.fonts.title, Theme::text);
    const uint32_t statusColour = romOk ? Theme::good : Theme::error;
    draw->AddCircleFilled(P(54, 338), 5.0f * mScale, ThemeColor(statusColour));
    Text(66, 329, romOk ? "ROM OK" : romProblem, gLauncherRun.fonts.game, statusColour);
    Text(48, 362, HandheldSaveLine(state.save), gLauncherRun.fonts.body, Theme::dim);
    if (!mImportNote.empty()) {
        Text(48, 380, mImportNote, gLauncherRun.fonts.body, Theme::good);
    }

    // ImGui makes the id from the part after ###, so the button stays the same item when its
    // visible label changes. The other buttons with changing labels do likewise.
    if (Button(state.rom.empty() ? "Load ROM###rom" : "Change ROM###rom", 48, 406, 190, 56, gLauncherRun.fonts.game)) {
        Pick(PickTarget::Rom, state.rom, kRomFilter, "", false);
    }
    if (Button("Import save", 250, 406, 190, 56, gLauncherRun.fonts.game)) {
        Pick(PickTarget::Save, state.save, kSaveFilter, state.save, true);
    }

    // Without a ROM the screen's first item, "Files & help" in the header.
    mDefaultFocus = romOk ? static_cast<int>(mNavItems.size()) : 0;
    // The list size read just above is the index of the next item drawn, which is PLAY. A button
    // drawn between the two would take the default focus instead.
    if (PlayFace(romOk, romProblem, 488, 66, 448, 150, 10.0f)) {
        Play();
    }

    // A slot that is enabled but has no ROM doesn't count: three enabled slots, one of them
    // without a file, show "2 on".
    int slots = 0;
    for (const TobikSlot& slot : state.tobik) {
        slots += slot.enabled && !slot.rom.empty() ? 1 : 0;
    }
    const std::string dovel =
        std::string("Dovel \xC2\xB7 ") + (slots == 0 ? std::string("off") : std::to_string(slots) + " on") + "###dovel";
    if (Button(dovel.c_str(), 488, 236, 217, 60, gLauncherRun.fonts.game)) {
        GoToPage(1);
    }
    if (Button("Controls", 719, 236, 217, 60, gLauncherRun.fonts.game)) {
        GoToPage(2);
    }
    const char* screen = state.aspect == 1 ? "Screen \xC2\xB7 16:9###screen" : "Screen \xC2\xB7 4:3###screen";
    if (Button(screen, 488, 310, 217, 60, gLauncherRun.fonts.game)) {
        // Any value but 1 is shown as 4:3 and becomes 1 on the next press.
        state.aspect = state.aspect == 1 ? 0 : 1;
        mChanged = true;
    }
    const char* smooth = state.smooth ? "Smooth motion \xC2\xB7 on###smooth" : "Smooth motion \xC2\xB7 off###smooth";
    if (Button(smooth, 719, 310, 217, 60, gLauncherRun.fonts.game)) {
        state.smooth = !state.smooth;
        mChanged = true;
    }
    const bool pop = CVarGet(kCVarTextFont) == 1;
    const char* font = pop ? "Text font \xC2\xB7 Pop (test)###font" : "Text font \xC2\xB7 Unifont###font";
    if (Button(font, 488, 384, 217, 60, gLauncherRun.fonts.game)) {
        // The font is a console variable and not part of State, so it is saved on the spot and
        // mChanged stays as it was.
        CVarSet(kCVarTextFont, pop ? 0 : 1);
        CVarSave();
    }
    Text(492, 466, state.aspect == 1 ? "16:9: 3D scenes show more at the sides." : "4:3: the QZX's picture shape.",
         gLauncherRun.fonts.small, Theme::dim);
    Text(492, 486, "Smooth motion draws in-between frames (one frame of extra delay).", gLauncherRun.fonts.small,
         Theme::dim);
}

} // namespace Port::Launcher
