/*
 * Checks the launcher's graphics and sound settings at two levels. The first tests feed tables of
 * values to plain functions that turn a stored setting into a list entry, hint, preset or button.
 * The rest share a fixture that draws the real launcher window headlessly, clicks fixed screen
 * positions, then reads the console variables, the shown text and the number of configuration
 * writes. SetUp has to install the variable store before a frame is drawn.
 */
#include "program/launcher/settings_panels.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/cvar_keys.h"
#include "program/launcher/launcher_window.h"
#include "rastra/backends/BackendCVarKeys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace Port::Launcher;
using Port::ResolutionSetting;

// In the tables, mode 0 follows the window, 1 is a whole multiple and 2 a line count. Fields the
// mode does not use still carry a value, so a test can see that it survives.
ResolutionSetting Res(int mode, int multiple, int height, int upscale) {
    ResolutionSetting s;
    s.mode = mode;
    s.multiple = multiple;
    s.height = height;
    s.upscale = upscale;
    return s;
}

TEST(GraphicsRules, ResolutionPicksMoveTheScaling) {
    struct Case {
        const char* name;
        ResolutionSetting from;
        int entry;
        ResolutionSetting want;
    };
    // The entry is both the row picked from kResEntries and the index expected back. Picking 9
    // from 3x with scaling 0 gives mode 2, 1080 lines and scaling 2, while the unused multiple
    // stays 3. Scaling 1 is kept in each row that starts with it.
    const Case cases[] = {
        {"window to 3x: integer", Res(0, 1, 1080, 2), 3, Res(1, 3, 1080, 0)},
        {"3x to 1080 lines: smooth", Res(1, 3, 1080, 0), 9, Res(2, 3, 1080, 2)},
        {"2x sharp to 720 lines: sharp", Res(1, 2, 1080, 1), 8, Res(2, 2, 720, 1)},
        {"3x to 5x keeps the scaling", Res(1, 3, 1080, 1), 5, Res(1, 5, 1080, 1)},
        {"lines sharp to window", Res(2, 1, 720, 1), 0, Res(0, 1, 720, 1)},
        {"lines to 2x: integer", Res(2, 1, 720, 2), 2, Res(1, 2, 720, 0)},
    };
    for (const Case& c : cases) {
        const ResolutionSetting got = WithResEntry(c.from, kResEntries[static_cast<size_t>(c.entry)]);
        EXPECT_EQ(got.mode, c.want.mode) << c.name;
        EXPECT_EQ(got.multiple, c.want.multiple) << c.name;
        EXPECT_EQ(got.height, c.want.height) << c.name;
        EXPECT_EQ(got.upscale, c.want.upscale) << c.name;
        EXPECT_EQ(ResIndex(got), c.entry) << c.name;
    }
    // Settings the list does not offer, here 7x and 900 lines, give -1, so the result needs a
    // check before it is used as an index.
    EXPECT_EQ(ResIndex(Res(1, 7, 1080, 0)), -1);
    EXPECT_EQ(ResIndex(Res(2, 1, 900, 0)), -1);
}

TEST(GraphicsRules, HintNamesTheDisplayWhenThePictureIsTaller) {
    struct Case {
        ResolutionSetting setting;
        std::optional<int> display;
        int width, height;
        std::string want;
    };
    // The hint suggests the tallest listed height that fits: a 900-line display gets 720p because
    // 1080 is still too tall. Row four stores 2160 but draws 480 lines on a 480-line display, so
    // there is no warning. An unknown display allows no comparison, and a 0 x 0 picture drops the
    // size sentence.
    const Case cases[] = {
        {Res(2, 1, 1440, 2), 1080, 1920, 1440,
         "Taller than this display (1080 lines):\nslower, hardly sharper. Try 1080p."},
        {Res(2, 1, 1080, 2), 900, 1440, 1080,
         "Taller than this display (900 lines):\nslower, hardly sharper. Try 720p."},
        {Res(2, 1, 2160, 2), 1600, 2880, 2160,
         "Taller than this display (1600 lines):\nslower, hardly sharper. Try 1440p."},
        {Res(0, 1, 2160, 2), 480, 640, 480, "Draws 640 x 480.\nLower it if the game is slow."},
        {Res(1, 6, 1080, 0), std::nullopt, 1920, 1440, "Draws 1920 x 1440.\nLower it if the game is slow."},
        {Res(1, 2, 1080, 0), 1080, 0, 0, "Lower it if the game is slow."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolutionHint(c.setting, c.display, c.width, c.height), c.want);
    }
}

TEST(GraphicsRules, PresetsFromTheValuesRead) {
    struct Case {
        GraphicsValues values;
        GraphicsPreset want;
    };
    // Each Custom row differs from a preset in one value. Recommended accepts scaling 0 or 2, but
    // Low-power needs 2, so its row with scaling 1 is Custom.
    const Case cases[] = {
        {{Res(0, 1, 1080, 2), 4, true, true, true}, GraphicsPreset::Recommended},
        {{Res(0, 1, 1080, 0), 4, true, true, true}, GraphicsPreset::Recommended},
        {{Res(0, 1, 1080, 2), 4, false, true, true}, GraphicsPreset::Custom},
        {{Res(0, 1, 1080, 2), 2, true, true, true}, GraphicsPreset::Custom},
        {{Res(0, 1, 1080, 2), 8, true, true, true}, GraphicsPreset::Custom},
        {{Res(1, 2, 1080, 2), 1, true, true, false}, GraphicsPreset::LowPower},
        {{Res(1, 2, 1080, 1), 1, true, true, false}, GraphicsPreset::Custom},
        {{Res(1, 2, 1080, 2), 1, true, false, false}, GraphicsPreset::Custom},
        {{Res(1, 3, 1080, 2), 1, true, true, false}, GraphicsPreset::Custom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivePreset(c.values), c.want);
    }
}

// The left button stores 1 and the middle one 0, so both functions swap 0 and 1 and leave 2 alone.
// Stored values are clamped first: 5 acts as 2 and gives button 2, -3 acts as 0 and gives button
// 1.
TEST(SoundRules, DelayButtonsAreNotInStoredOrder) {
    EXPECT_EQ(DelayChoice(0), 1);
    EXPECT_EQ(DelayChoice(1), 0);
    EXPECT_EQ(DelayChoice(2), 2);
    EXPECT_EQ(DelayChoice(5), 2);
    EXPECT_EQ(DelayChoice(-3), 1);
    EXPECT_EQ(DelayValue(0), 1);
    EXPECT_EQ(DelayValue(1), 0);
    EXPECT_EQ(DelayValue(2), 2);
}

// The main screen at scale 1 with its panels opened and clicked like a player. The configuration file is replaced
// by each save, so a new file behind its name counts one write.
class SettingsPanels : public ::testing::Test {
protected:
    // The links carry raw pointers to the fixture's state, play flag and configuration, so these
    // must outlive the window's use of them.
    void SetUp() override {
        mConfig = std::make_shared<Lumo::Config>(mFolder.File("quenlow.cfg.json"), nullptr);
        CVarSetConsoleVariable(std::make_shared<Lumo::ConsoleVariable>(mConfig));
        LauncherWindow::RunLinks links;
        links.state = &mState;
        links.play = &mPlay;
        links.directory = mFolder.Path();
        links.renderers = {2, {2, 4}};
        links.config = mConfig.get();
        mWindow.Attach(links);
    }
    // The bridge is global and would otherwise keep this test's store for whatever runs next.
    void TearDown() override { CVarSetConsoleVariable(nullptr); }

    // Draws one frame, then compares the file's inode with the last one seen. The first file to
    // appear counts as a save too, because an empty mInode equals no number. Several writes within
    // one frame count once.
    void Frame() {
        mGui.Frame([&] { mWindow.Draw(); });
        struct stat info {};
        if (::stat(mFolder.File("quenlow.cfg.json").c_str(), &info) == 0 && mInode != info.st_ino) {
            mInode = info.st_ino;
            ++mSaves;
        }
    }
    // ImGui detects a click from button changes between frames, so move, press and release each
    // need their own frame. All go through Frame, so a save in any of them is counted.
    void Click(float x, float y) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        Frame();
        io.MouseDown[0] = true;
        Frame();
        io.MouseDown[0] = false;
        Frame();
    }
    // Bypasses Frame, so a write made while capturing would reach mSaves only at the next Frame.
    std::string Shown() {
        std::string text;
        mGui.Frame([&] {
            ImGui::Begin("##capture");
            text = Fakes::CaptureText([&] { mWindow.DrawElement(); });
            ImGui::End();
        });
        return text;
    }

    Fakes::TemporaryFolder mFolder;
    Fakes::ScopedEnv mAspect{"PORT_ASPECT", std::nullopt};
    Fakes::ScopedEnv mResolution{"PORT_RESOLUTION", std::nullopt};
    Fakes::ScopedEnv mUpscale{"PORT_UPSCALE", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    int mSaves = 0;
    std::optional<uint64_t> mInode;
    Fakes::ImGuiHeadless mGui{960.0f, 556.0f};
    State mState;
    bool mPlay = false;
    // Declared last so that it is destroyed first, while the ImGui context and the state it points
    // to still exist.
    LauncherWindow mWindow{"gSettingsPanelsTest", "Settings panels test"};
};

// Drawn every frame, the panel writes the configuration only in the frame of a change.
TEST_F(SettingsPanels, GraphicsPanelSavesOnlyOnAChangeAndPresetsShowAsCurrent) {
    Click(390, 539);
    ASSERT_NE(Shown().find("Players"), std::string::npos) << "the Graphics button now leads back";
    // Taken once the panel is open, so a write caused by opening it is not held against the idle
    // frames.
    const int opened = mSaves;
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ(mSaves, opened) << "frames without a change";

    Click(277, 398); // Low-power
    EXPECT_EQ(mState.smooth, false);
    EXPECT_EQ(CVarGet(Rastra::kCVarMsaaValue), 1);
    const ResolutionSetting res = Port::GetResolutionSetting();
    EXPECT_EQ(res.mode, 1);
    EXPECT_EQ(res.multiple, 2);
    EXPECT_EQ(res.upscale, 2);
    EXPECT_GT(mSaves, opened);
    EXPECT_NE(Shown().find("Low-power"), std::string::npos);
    const int afterPreset = mSaves;
    Frame();
    EXPECT_EQ(mSaves, afterPreset);

    Click(306, 255); // VSync Off
    EXPECT_EQ(CVarGet(Rastra::kCVarVsyncEnabled), 0);
    // Smoothing is read from the launcher's State, the other values from the stored settings.
    // Vertical sync alone has left the Low-power values, which is enough for Custom.
    EXPECT_EQ(
        ActivePreset({Port::GetResolutionSetting(), CVarGet(Rastra::kCVarMsaaValue),
                      CVarGet(Rastra::kCVarVsyncEnabled) != 0, CVarGet(Port::kCVarFrameSkip) != 0, mState.smooth}),
        GraphicsPreset::Custom);

    // A stored level the table does not have shows Off.
    CVarSet(Rastra::kCVarMsaaValue, 3);
    Click(238, 223); // "Off" is already chosen: picking it again changes nothing
    EXPECT_EQ(CVarGet(Rastra::kCVarMsaaValue), 3);
}

TEST_F(SettingsPanels, SoundPanelClampsMapsTheDelayAndSavesOnce) {
    CVarSet(Port::kCVarSoundMusic, 150);
    CVarSet(Port::kCVarSoundVoices, 0);
    CVarSet(Port::kCVarSoundDelay, 5);
    Click(282, 539);
    const std::string shown = Shown();
    EXPECT_NE(shown.find("100%"), std::string::npos) << shown;
    EXPECT_NE(shown.find("off"), std::string::npos) << shown;
    const int opened = mSaves;
    Frame();
    Frame();
    EXPECT_EQ(mSaves, opened) << "a frame without a change neither applies nor saves";
    EXPECT_EQ(CVarGet(Port::kCVarSoundMusic), 150) << "shown clamped, not rewritten";

    // Each switch button stores its own value and saves once.
    struct Pick {
        const char* name;
        float x, y;
        const Lumo::CVarKey<int32_t>* variable;
        int want;
    };
    // Order matters: each click must change the value left before it, or there is no save to
    // count. The stored delay 5 shows as the last choice, Long, so Short comes first and makes
    // Long a real change.
    const Pick picks[] = {
        {"Sound Off", 756, 131, &Port::kCVarSoundOn, 0},
        {"Sound On", 688, 131, &Port::kCVarSoundOn, 1},
        {"Mute in the background", 756, 205, &Port::kCVarSoundMuteInBackground, 1},
        {"Play in the background", 688, 205, &Port::kCVarSoundMuteInBackground, 0},
        {"Short delay", 692, 279, &Port::kCVarSoundDelay, 1},
        {"Long delay", 844, 279, &Port::kCVarSoundDelay, 2},
        {"Normal delay", 768, 279, &Port::kCVarSoundDelay, 0},
    };
    // Rises by exactly one per pick, so writes in two frames of the same click fail just as a
    // missing write does.
    int saves = opened;
    for (const Pick& pick : picks) {
        Click(pick.x, pick.y);
        EXPECT_EQ(CVarGet(*pick.variable), pick.want) << pick.name;
        EXPECT_EQ(mSaves, ++saves) << pick.name;
    }

    // The picks left sound on, so this gives Defaults something to restore. Music 150 and voices 0
    // still stand from the top, and one write covers all five values.
    CVarSet(Port::kCVarSoundOn, 0);
    Click(75, 398); // Defaults
    EXPECT_EQ(mSaves, saves + 1);
    EXPECT_EQ(CVarGet(Port::kCVarSoundMusic), 100);
    EXPECT_EQ(CVarGet(Port::kCVarSoundVoices), 100);
    EXPECT_EQ(CVarGet(Port::kCVarSoundDelay), 0);
    EXPECT_EQ(CVarGet(Port::kCVarSoundOn), 1);
    EXPECT_EQ(CVarGet(Port::kCVarSoundMuteInBackground), 0);
}

// The open "Internal resolution" list, or null; it must be the only popup.
ImGuiWindow* OpenResolutionList() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.Size != 1) {
        return nullptr;
    }
    // ImGui leaves this pointer null from the request to open a popup until the popup is first
    // begun. Combo lists are named by nesting depth, hence the prefix test.
    ImGuiWindow* list = g.OpenPopupStack[0].Window;
    return list != nullptr && std::string(list->Name).starts_with("##Combo_") ? list : nullptr;
}

// The list is drawn above the launcher window, which is brought to the front every frame.
bool ResolutionListInFront(const ImGuiWindow* list) {
    // ImGui keeps Windows in back-to-front order, so a higher index lies on top. Both indexes
    // start at -1, so a missing launcher or list gives false.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    int listAt = -1;
    int launcherAt = -1;
    for (int i = 0; i < g.Windows.Size; ++i) {
        listAt = g.Windows[i] == list ? i : listAt;
        launcherAt = std::string(g.Windows[i]->Name) == "##launcher" ? i : launcherAt;
    }
    return launcherAt >= 0 && listAt > launcherAt;
}

TEST_F(SettingsPanels, AClickOnAResolutionRowPicksIt) {
    // Starting at 3x means that picking the first row has to change the mode from 1 to 0.
    ResolutionSetting threeTimes = Port::GetResolutionSetting();
    threeTimes.mode = 1;
    threeTimes.multiple = 3;
    threeTimes.upscale = 0;
    Port::SetResolutionSetting(threeTimes);
    Click(390, 539);
    // The closed list at (206, 146), 268 x 26 units; an open one lays itself out below it over its first frames.
    Click(340, 159);
    Frame();
    Frame();
    const ImGuiWindow* list = OpenResolutionList();
    ASSERT_NE(list, nullptr) << "the click opened the list";
    EXPECT_TRUE(ResolutionListInFront(list));
    // The combo's lower edge is 146 + 26 = 172.
    EXPECT_GE(list->Pos.y, 172.0f) << "below the combo";
    // Its rows keep off its edges: the first below its top, the last (2160p) above its bottom.
    EXPECT_GE(list->DC.CursorStartPos.y - list->Pos.y, 3.0f);
    EXPECT_GE(list->Pos.y + list->Size.y - list->DC.CursorMaxPos.y, 3.0f);
    // Its first row, "match the window", at the top of the list.
    Click(list->Pos.x + list->Size.x / 2.0f, list->DC.CursorStartPos.y + 4.0f);
    EXPECT_EQ(Port::GetResolutionSetting().mode, 0) << "the row took the click, not the launcher under it";
    EXPECT_EQ(OpenResolutionList(), nullptr) << "a pick closes the list";
}

TEST_F(SettingsPanels, ResolutionSwitchOpensTheListItselfOnTheSecondFrame) {
    // Set after SetUp has attached the window, so the switches work only if they are read later,
    // while drawing. They replace the clicks on the Graphics button and the combo.
    const Fakes::ScopedEnv graphics("PORT_LAUNCHER_OPEN_GRAPHICS", "1");
    const Fakes::ScopedEnv open("PORT_LAUNCHER_OPEN_RESOLUTION", "1");
    Frame();
    EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.Size, 0);
    Frame();
    const ImGuiWindow* list = OpenResolutionList();
    ASSERT_NE(list, nullptr) << "the combo's own list, and nothing else on the popup stack";
    EXPECT_TRUE(list->Active);
    Frame();
    Frame();
    ASSERT_EQ(OpenResolutionList(), list);
    EXPECT_TRUE(ResolutionListInFront(list)) << "it stays above the launcher";
}

} // namespace
