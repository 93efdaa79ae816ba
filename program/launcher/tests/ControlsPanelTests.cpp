/*
 * Checks how the launcher spells input names and cuts binding labels, and how its controls page
 * lists, captures and removes bindings. The name tests are plain tables; the others use a fixture
 * that puts a control deck and console variables behind process-wide bridges and empties them
 * afterwards. Keys come from the last scancode a test sets on the fake window, and Ids reads the
 * resulting bindings back in their display order. The last two tests draw the panel in headless
 * ImGui frames, where a capture moves on only when a frame runs.
 */
#include "program/launcher/controls_panel.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/InputSetup.h"
#include "fakes/ScriptedMappings.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/controllerbridge.h"
#include "liblumo/controller/ControlDeck.h"
#include "lumo/controller/controldevice/controller/Controller.h"
#include "lumo/controller/controldevice/controller/ControllerButton.h"
#include "lumo/controller/controldevice/controller/ControllerStick.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "program/launcher/launcher_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Port::Launcher;

// These are positions in kInputs, not button masks; the entry at 0 binds the button with mask
// 0x8000.
constexpr int kA = 0;
constexpr int kStickUp = 14;
constexpr int32_t kEscape = 1;
constexpr int32_t kKeyQ = 16;

TEST(ControlsNames, IconGlyphsAndStickWordsAreSpelledOut) {
    struct Case {
        std::string from, want;
    };
    // Glyphs written without a space between them give words without one, as in LeftRightDown. A
    // name with nothing to replace, such as Key16, passes through unchanged.
    const Case cases[] = {
        {"D-Pad \xEF\x81\xA2", "D-Pad Up"},
        {"\xEF\x81\xA0\xEF\x81\xA1\xEF\x81\xA3", "LeftRightDown"},
        {"\xEF\x83\x89 / \xEF\x81\xA7 \xEF\x81\xA8", "Start / + -"},
        {"Left Stick Up", "LS Up"},
        {"Right Stick \xEF\x81\xA2", "RS Up"},
        {"Key16", "Key16"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InputName(c.from), c.want) << c.from;
    }
}

// Labels are cut at 9 bytes; a character that would be split there is left out whole.
TEST(ControlsNames, BindingLabelsAreCutOnCharacterBoundaries) {
    struct Case {
        std::string name, want;
    };
    // Keypad Enter has 12 bytes and stays whole, while Left Shoulder has 13 and is cut: nine bytes
    // plus three dots are themselves 12 long, so cutting a shorter name would gain nothing. In the
    // fourth case the first six bytes and one two-byte character make 8, and the next character
    // would end at byte 10, so the label stops at 8.
    const Case cases[] = {
        {"Keypad Enter", "Keypad Enter"},
        {"Left Shoulder", "Left Shou..."},
        {"Right Shoulder", "Right Sho..."},
        {"Taste \xC3\x84\xC3\x96\xC3\x9C\xC3\x84", "Taste \xC3\x84..."},
        {"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A", "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86..."},
        {"abcdefgh\xF0\x9F\x8E\xAEzzzz", "abcdefgh..."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BindingLabel(c.name), c.want) << c.name;
    }
}

// The real deck's controllers and mapping classes, with the window's last key set by the test.
class ControlsPanelDeck : public ::testing::Test {
protected:
    void SetUp() override {
        uint8_t bits = 0;
        mDeck->Init(&bits);
        CVarSetConsoleVariable(mServices.Cvars);
        // Bindings and PortController take a port but no deck, so the deck has to be registered
        // here before either is called.
        ControllerSetControlDeck(mDeck);
    }
    // The bridges outlive the fixture. Without this a later test could still reach the deck and
    // variables of this one.
    void TearDown() override {
        ControllerSetControlDeck(nullptr);
        CVarSetConsoleVariable(nullptr);
    }
    // Keeps the order Bindings gives, because the tests check which binding comes first as well as
    // which ones exist.
    std::vector<std::string> Ids(int port, int input) {
        std::vector<std::string> ids;
        for (const Binding& b : Bindings(port, kInputs[input])) {
            ids.push_back(b.id);
        }
        return ids;
    }

    // Declared before mDeck, whose initializer uses its window and console variables; members are
    // initialized in declaration order.
    Fakes::InputSetup<> mServices;
    std::shared_ptr<Vessa::ControlDeck> mDeck =
        mServices.AddDeck(std::make_shared<Vessa::ControlDeck>(mServices.Window, mServices.Cvars));
};

TEST_F(ControlsPanelDeck, SameKeyAgainKeepsOneBindingAndEscapeBindsNothing) {
    // Ports count from zero, so 1 is player 2. Its defaults are pad bindings alone, which leaves
    // the key captured below as the one keyboard binding.
    ResetBindings(1);
    ASSERT_TRUE(Ids(1, kA).size() >= 1u) << "pad defaults";
    for (const Binding& b : Bindings(1, kInputs[kA])) {
        EXPECT_TRUE(b.pad) << "player 2 has no keyboard after a reset: " << b.id;
    }
    // The capture reads the window's last scancode, so it has to be set before the call. The empty
    // id asks for a new binding; a filled one names the binding to replace.
    mServices.Window->SetLastScancode(kKeyQ);
    ASSERT_TRUE(CaptureBinding(1, kInputs[kA], "", mServices.Window, true));
    // The id holds the port, the mask in decimal and the scancode: port 1, 0x8000 as 32768, and
    // key 16 as KB16. The same key on the same button therefore gives the same id again.
    const std::string id = "P1-B32768-KB16";
    std::vector<std::string> ids = Ids(1, kA);
    EXPECT_EQ(ids.front(), id) << "keyboard bindings first";
    // Counted after the first capture, so it includes the new key: replacing must keep this number
    // and removing must lower it by one.
    const size_t count = ids.size();

    // Replacing the binding with the same key overwrites it.
    ASSERT_TRUE(CaptureBinding(1, kInputs[kA], id, mServices.Window, true));
    EXPECT_EQ(Ids(1, kA).size(), count);
    // The saved config counts ports from one, so port 1 is stored under Port2.
    EXPECT_EQ(mServices.SavedConfig()["CVars"]["gControllers"]["Port2"]["HasConfig"], 1);

    const std::vector<std::string> stickBefore = Ids(1, kStickUp);
    mServices.Window->SetLastScancode(kEscape);
    // The result says that the capture is over, not that something was bound, which is why the
    // list is compared as well.
    EXPECT_TRUE(CaptureBinding(1, kInputs[kStickUp], "", mServices.Window, true)) << "Escape ends the capture";
    EXPECT_EQ(Ids(1, kStickUp), stickBefore) << "and binds nothing";

    RemoveBinding(1, kInputs[kA], id);
    EXPECT_EQ(Ids(1, kA).size(), count - 1);
}

TEST_F(ControlsPanelDeck, FiveBindingsShowThreeAndTheRestCounted) {
    // The defaults are cleared first, so the five mappings added below are the whole list.
    auto button = PortController(2)->GetButton(0x8000);
    for (const auto& [id, mapping] : button->GetAllButtonMappings()) {
        button->ClearButtonMapping(id);
    }
    // Controller ids that sort before the keyboard's: the keyboard still comes first.
    for (const char* id : {"Bpad", "Apad"}) {
        // Added as Bpad, then Apad, and before the keys, so the expected order below cannot come
        // from the order of adding.
        button->AddButtonMapping(std::make_shared<Fakes::ScriptedButtonMapping>(2, 0x8000, id));
    }
    for (int key : {30, 31, 32}) {
        button->AddButtonMapping(std::make_shared<Lumo::KeyboardKeyToButtonMapping>(
            2, 0x8000, static_cast<Lumo::KbScancode>(key), mDeck, mServices.Window, mServices.Cvars));
    }
    EXPECT_EQ(Ids(2, kA),
              (std::vector<std::string>{"P2-B32768-KB30", "P2-B32768-KB31", "P2-B32768-KB32", "Apad", "Bpad"}));

    Fakes::ImGuiHeadless gui{960.0f, 556.0f};
    State state;
    LauncherWindow::RunLinks links;
    links.state = &state;
    links.window = mServices.Window;
    class Probe final : public LauncherWindow {
    public:
        using LauncherWindow::LauncherWindow;
        using LauncherWindow::mPort;
    } window{"gControlsTest", "Controls test"};
    window.Attach(links);
    // The panel shows the port held in mPort, which the probe class makes reachable; it has to
    // match the port filled above.
    window.mPort = 2;
    std::string shown;
    gui.Frame([&] {
        ImGui::Begin("##capture");
        shown = Fakes::CaptureText([&] { window.ControlsPanel(58); });
        ImGui::End();
    });
    // Key30 and Key32 are first and third in the sorted list and Apad is fourth, so these checks
    // together place the cut after three.
    EXPECT_NE(shown.find("Key30"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Key32"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Apad"), std::string::npos) << "the fourth is not shown";
}

TEST_F(ControlsPanelDeck, CaptureArmsOnlyAfterTheHeldKeyAndTheMouseAreReleasedAndEscapeCancels) {
    Fakes::ImGuiHeadless gui{960.0f, 556.0f};
    State state;
    LauncherWindow::RunLinks links;
    links.state = &state;
    links.window = mServices.Window;
    class Probe final : public LauncherWindow {
    public:
        using LauncherWindow::LauncherWindow;
        using LauncherWindow::mArmed;
        using LauncherWindow::mCapture;
        using LauncherWindow::mPort;
    } window{"gControlsCaptureTest", "Controls capture test"};
    window.Attach(links);
    const auto frame = [&] {
        gui.Frame([&] {
            ImGui::Begin("##panel");
            window.ControlsPanel(58);
            ImGui::End();
        });
    };
    const size_t before = Ids(0, kA).size();
    // An input index in mCapture starts a capture, and -1 means that none is running.
    window.mCapture = kA;
    mServices.Window->SetLastScancode(kKeyQ); // held while "+" was clicked
    frame();
    frame();
    EXPECT_FALSE(window.mArmed);
    EXPECT_EQ(Ids(0, kA).size(), before) << "the held key is not taken";
    // A scancode of -1 stands for no key held. Arming needs the key and the mouse button up in the
    // same frame, so this frame still leaves the capture waiting.
    mServices.Window->SetLastScancode(-1);
    ImGui::GetIO().MouseDown[0] = true; // the click that started the capture
    frame();
    EXPECT_FALSE(window.mArmed) << "a mouse button is down";
    ImGui::GetIO().MouseDown[0] = false;
    frame();
    EXPECT_TRUE(window.mArmed);
    // Once armed, the next key seen is bound and the capture ends within the same frame.
    mServices.Window->SetLastScancode(kKeyQ);
    frame();
    EXPECT_EQ(window.mCapture, -1);
    EXPECT_EQ(Ids(0, kA).size(), before + 1);

    // Escape cancels a capture that waits, whatever key the window saw last.
    window.mCapture = kA;
    // Back to the waiting stage. The window still reports kKeyQ, which alone would keep the
    // capture waiting, so ending it must come from ImGui's own Escape key.
    window.mArmed = false;
    ImGuiIO& io = ImGui::GetIO();
    // KeysDown is indexed by the backend's key numbers, so KeyMap has to translate ImGui's name
    // for Escape.
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = true;
    frame();
    io.KeysDown[io.KeyMap[ImGuiKey_Escape]] = false;
    EXPECT_EQ(window.mCapture, -1);
    EXPECT_EQ(Ids(0, kA).size(), before + 1);
}

} // namespace
