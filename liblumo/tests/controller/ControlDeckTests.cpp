/*
 * Checks the control deck as a whole: what Init saves and reloads, which controllers a key
 * reaches, when input is kept from the game, and what the accessors throw when something is
 * missing. The fixture does not call Init, so each test decides whether and when the deck starts.
 * Configuration tests compare the deck's state with the file on disk, some byte for byte. Blocking
 * tests set ImGui's active or hovered window directly instead of simulating clicks, after drawing
 * one frame so that the windows exist.
 */
#include "DeckFixture.h"
#include "lumo/config/CVarKeys.h"

#include "fakes/ImGuiHeadless.h"
#include "liblumo/bridge/controllerbridge.h"
#include "lumo/controller/controldevice/controller/mapping/keyboard/KeyboardKeyToButtonMapping.h"
#include "lumo/controller/controldevice/controller/mapping/mouse/WheelHandler.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string_view>

using namespace DeckTesting;

namespace {

class ControlDeck : public DeckTest {};

// Turns a throw into text that can be compared exactly. A call that does not throw gives an empty
// string, and exceptions other than std::runtime_error pass through and fail the test.
std::string ThrownBy(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

// One GUI frame with the game's window and one other.
void DrawGameAndSettingsWindows(Fakes::ImGuiHeadless& imgui) {
    // ImGui creates a window at its first Begin, so FindWindowByName would return null if this
    // frame had not been drawn.
    imgui.Frame([] {
        ImGui::Begin("Main Game");
        ImGui::End();
        ImGui::Begin("Settings");
        ImGui::End();
    });
}

// Counts the files written whole into a folder under names that start with a prefix: each synced write of the
// configuration closes a temporary file of its own ("quenlow.cfg.json.<pid>.<n>.tmp") before renaming it.
class DeckWriteWatch {
public:
    // The descriptor is non-blocking so that reading an empty queue fails at once, which is what
    // ends the loop in Writes; a blocking one would hang there.
    DeckWriteWatch(const std::filesystem::path& folder, std::string prefix)
        : mFd(inotify_init1(IN_NONBLOCK)), mPrefix(std::move(prefix)) {
        if (mFd >= 0) {
            // Fires when a file that was open for writing is closed. Many small writes to one
            // temporary file therefore count once, and the rename that follows adds nothing.
            inotify_add_watch(mFd, folder.c_str(), IN_CLOSE_WRITE);
        }
    }
    ~DeckWriteWatch() {
        if (mFd >= 0) {
            close(mFd);
        }
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    DeckWriteWatch(const DeckWriteWatch&) = delete;
    DeckWriteWatch& operator=(const DeckWriteWatch&) = delete;
    bool Watching() const { return mFd >= 0; }
    // Drains what has queued up since the last call, so each event is counted once and a second
    // call reports only newer writes.
    int Writes() {
        int count = 0;
        // Events are read in place from this buffer, so it needs the alignment of the event
        // structure.
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (ssize_t got = read(mFd, buffer.data(), buffer.size()); got > 0;
             got = read(mFd, buffer.data(), buffer.size())) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // The kernel pads names with null bytes. Building the view from the C string stops
                // at the first null, and a length of 0 means the event carries no name at all.
                if (event->len > 0 && std::string_view(event->name).starts_with(mPrefix)) {
                    ++count;
                }
                // Events vary in size: a fixed header followed by len bytes of name, padding
                // included. Stepping by the header size alone would land inside the name.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int mFd;
    std::string mPrefix;
};

} // namespace

TEST_F(ControlDeck, FreshDefaultsAreOneWriteOfTheWholeTable) {
    // Must exist before Init, because inotify reports only what happens after the watch is added.
    DeckWriteWatch watch(S.Temp.Path(), "quenlow.cfg.json");
    ASSERT_TRUE(watch.Watching());
    Init();
    EXPECT_EQ(watch.Writes(), 1) << "the defaults of the three device types in one synced write";
    const std::string once = Fakes::TemporaryFolder::Read(S.Temp.File("quenlow.cfg.json"));
    // Saved again whole, the table gives the same bytes: no default was left out of the one write.
    S.Cvars->Save();
    EXPECT_EQ(Fakes::TemporaryFolder::Read(S.Temp.File("quenlow.cfg.json")), once);
    EXPECT_EQ(S.SavedConfig()["CVars"]["gControllers"]["Port1"]["HasConfig"], 1);
}

TEST_F(ControlDeck, StopBeforeTheDefaultsAreSavedLeavesTheEarlierFileWhole) {
    // With the mark already set, Init takes port 1 as configured and adds no defaults. The test
    // can then add them itself under a hold and look at the file halfway through.
    S.Cvars->SetInteger("gControllers.Port1.HasConfig", 1);
    Init();
    // Takes the mark away again, so the earlier file holds a launcher setting but no sign that
    // port 1 was ever set up.
    S.Cvars->ClearVariable("gControllers.Port1.HasConfig");
    S.Cvars->SetString("gLauncher.Rom", "tarvel.qzb");
    S.Cvars->Save();
    const std::string earlier = Fakes::TemporaryFolder::Read(S.Temp.File("quenlow.cfg.json"));
    {
        // While the hold lives, changes stay in memory. Leaving the block writes them together, so
        // the file goes from the earlier state straight to the complete one.
        Lumo::ConsoleVariable::SaveHold hold(*S.Cvars);
        Port(0)->AddDefaultMappings(Lumo::Keyboard);
        Port(0)->AddDefaultMappings(Lumo::SDLGamepad);
        // A crash here leaves the file as it was: valid, and without the mark, so the next start adds them again.
        EXPECT_EQ(Fakes::TemporaryFolder::Read(S.Temp.File("quenlow.cfg.json")), earlier);
    }
    const nlohmann::json saved = S.SavedConfig();
    EXPECT_EQ(saved["CVars"]["gControllers"]["Port1"]["HasConfig"], 1);
    EXPECT_EQ(saved["CVars"]["gLauncher"]["Rom"], "tarvel.qzb");
    EXPECT_TRUE(saved["CVars"]["gControllers"]["Port1"].contains("Buttons")) << saved.dump();
}

TEST_F(ControlDeck, FreshConfigurationGivesPortOneTheDefaultsAndTheOtherPortsNothing) {
    Init();
    EXPECT_EQ(Bits & 1, 1) << "port 1 always counts as connected";
    EXPECT_TRUE(Deck->IsInitialized());
    EXPECT_TRUE(Port(0)->HasConfig());
    EXPECT_TRUE(Port(0)->HasMappingsForPhysicalDeviceType(Lumo::Keyboard));
    EXPECT_TRUE(Port(0)->HasMappingsForPhysicalDeviceType(Lumo::SDLGamepad));
    EXPECT_EQ(S.SavedConfig()["CVars"]["gControllers"]["Port1"]["HasConfig"], 1) << "saved at once";
    for (uint8_t port = 1; port < 4; port++) {
        EXPECT_FALSE(Port(port)->HasConfig());
        EXPECT_TRUE(Port(port)->GetAllMappings().empty()) << "port " << port + 1;
    }
}

TEST_F(ControlDeck, SecondInitReloadsTheConfiguredPortAndAddsNoDefaults) {
    Init();
    Port(0)->ClearAllMappingsForDeviceType(Lumo::Keyboard);
    const size_t kept = Port(0)->GetAllMappings().size();
    // Guards the comparison at the end: if nothing were left here, an Init that reloaded nothing
    // would pass as well.
    ASSERT_GT(kept, 0u);

    Init();
    EXPECT_FALSE(Port(0)->HasMappingsForPhysicalDeviceType(Lumo::Keyboard)) << "no defaults come back";
    EXPECT_EQ(Port(0)->GetAllMappings().size(), kept) << "the gamepad mappings come back from the file";
}

TEST_F(ControlDeck, KeyMappedOnTwoControllersReachesBothAndReportsUseOnce) {
    Init();
    for (uint8_t port : {uint8_t{1}, uint8_t{2}}) {
        Port(port)
            ->GetButton(Vessa::BTN_B)
            ->AddButtonMapping(std::make_shared<Lumo::KeyboardKeyToButtonMapping>(port, Vessa::BTN_B, Lumo::VESSA_KB_B,
                                                                                  Deck, S.Window, S.Cvars));
    }
    // The result says whether any mapping used the key. The first controller's use must not stop
    // the search, or port 3 would miss the press.
    EXPECT_TRUE(Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_B));
    Pads pads = Pump();
    EXPECT_EQ(pads[1].button, Vessa::BTN_B);
    EXPECT_EQ(pads[2].button, Vessa::BTN_B);
    EXPECT_EQ(pads[3].button, 0);
    EXPECT_FALSE(Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_KEY_DOWN, Lumo::VESSA_KB_J)) << "a key nobody maps";

    // Releases each held key, so the key code passed along does not matter.
    EXPECT_TRUE(Deck->ProcessKeyboardEvent(Lumo::VESSA_KB_EVENT_ALL_KEYS_UP, Lumo::VESSA_KB_UNKNOWN));
    pads = Pump();
    EXPECT_EQ(pads[1].button, 0);
    EXPECT_EQ(pads[2].button, 0);
}

TEST_F(ControlDeck, BlockersAreASetNotACount) {
    Deck->BlockGameInput(5);
    Deck->BlockGameInput(5);
    Deck->BlockGameInput(9);
    EXPECT_TRUE(Deck->AllGameInputBlocked());
    // One call undoes both blocks by 5. With a count, one of them would be left and the deck would
    // still be blocked after 9 is removed.
    Deck->UnblockGameInput(5);
    EXPECT_TRUE(Deck->AllGameInputBlocked()) << "9 still blocks";
    Deck->UnblockGameInput(9);
    EXPECT_FALSE(Deck->AllGameInputBlocked());

    ControllerSetControlDeck(Deck);
    ControllerBlockGameInput(3);
    EXPECT_TRUE(Deck->AllGameInputBlocked());
    ControllerUnblockGameInput(3);
    EXPECT_FALSE(Deck->AllGameInputBlocked());
    // Also detaches the bridge from this deck, so a later test cannot reach it through the free
    // functions.
    ControllerSetControlDeck(nullptr);
    ControllerBlockGameInput(3); // no deck: nothing happens
    EXPECT_FALSE(Deck->AllGameInputBlocked());
}

TEST_F(ControlDeck, MenuWithGamepadNavigationBlocksTheGamepadButNotTheKeyboard) {
    Fakes::ImGuiHeadless imgui;
    S.Gui->SetMenu(std::make_shared<BlankWindow>("gOpenWindows.Menu", true, "Menu"));
    EXPECT_FALSE(Deck->GamepadGameInputBlocked()) << "gControlNav is off";
    // Two conditions must hold together, a visible menu and this setting. The test switches on the
    // second while the first holds, then hides the menu to lift the block again.
    S.Cvars->Set(Lumo::kCVarControlNav, 1);
    EXPECT_TRUE(Deck->GamepadGameInputBlocked());
    EXPECT_FALSE(Deck->KeyboardGameInputBlocked());
    S.Gui->GetMenu()->Hide();
    EXPECT_FALSE(Deck->GamepadGameInputBlocked());
}

TEST_F(ControlDeck, KeyboardIsBlockedWhileAnotherGuiWindowIsActive) {
    Fakes::ImGuiHeadless imgui;
    DrawGameAndSettingsWindows(imgui);
    ImGuiContext& context = *ImGui::GetCurrentContext();
    EXPECT_FALSE(Deck->KeyboardGameInputBlocked()) << "nothing active";
    // This is the window that owns ImGui's active item, for example a text field being typed into.
    context.ActiveIdWindow = ImGui::FindWindowByName("Settings");
    EXPECT_TRUE(Deck->KeyboardGameInputBlocked());
    context.ActiveIdWindow = ImGui::FindWindowByName("Main Game");
    EXPECT_FALSE(Deck->KeyboardGameInputBlocked()) << "the game's own window may be active";
}

TEST_F(ControlDeck, MouseReachesTheGameOnlyOverItsWindow) {
    Fakes::ImGuiHeadless imgui;
    DrawGameAndSettingsWindows(imgui);
    ImGuiContext& context = *ImGui::GetCurrentContext();
    // No window counts as blocked for the mouse, the opposite of the keyboard, which stays free
    // while nothing is active.
    context.HoveredWindow = nullptr;
    EXPECT_TRUE(Deck->MouseGameInputBlocked()) << "outside every window";
    context.HoveredWindow = ImGui::FindWindowByName("Settings");
    EXPECT_TRUE(Deck->MouseGameInputBlocked());
    context.HoveredWindow = ImGui::FindWindowByName("Main Game");
    EXPECT_FALSE(Deck->MouseGameInputBlocked());
    Deck->BlockGameInput(1);
    EXPECT_TRUE(Deck->MouseGameInputBlocked());
}

TEST_F(ControlDeck, ButtonNamesInConfigurationKeysAreDecimalBitmasks) {
    // The name is the mask written in decimal: 0x0100 becomes 256 and 0x8000 becomes 32768. It
    // forms part of the saved keys, as the last check shows, so another format would no longer
    // find existing mappings.
    EXPECT_EQ(Deck->GetButtonNameForBitmask(Vessa::BTN_DRIGHT), "256");
    EXPECT_EQ(Deck->GetButtonNameForBitmask(Vessa::BTN_A), "32768");
    EXPECT_TRUE(Deck->GetAllButtonNames().empty());
    Init();
    EXPECT_TRUE(S.SavedConfig()["CVars"]["gControllers"]["Port1"]["Buttons"].contains("32768ButtonMappingIds"));
}

TEST_F(ControlDeck, AccessorsNameTheMissingDependency) {
    // The wheel handler appears only with Init, so before it even a plain pump ends in this
    // exception.
    EXPECT_EQ(ThrownBy([&] { Deck->GetWheelHandler(); }), "ControlDeck requires WheelHandler to be initialized");
    EXPECT_EQ(ThrownBy([&] { Pump(); }), "ControlDeck requires WheelHandler to be initialized")
        << "the pump catches it and publishes pads without controller input";
    Init();
    EXPECT_NE(Deck->GetWheelHandler(), nullptr);

    Vessa::ControlDeck windowless(nullptr, S.Cvars);
    EXPECT_EQ(ThrownBy([&] { windowless.GetWindow(); }), "ControlDeck requires Window dependency");
    EXPECT_EQ(ThrownBy([&] { windowless.GamepadGameInputBlocked(); }), "ControlDeck requires Window dependency");
    // A window that exists but was never initialised gives a different message from a null one, so
    // the two start-up mistakes can be told apart.
    auto unstarted = std::make_shared<Fakes::FakeWindow>(S.Gui, S.Config);
    Vessa::ControlDeck early(unstarted, S.Cvars);
    EXPECT_EQ(ThrownBy([&] { early.GetWindow(); }), "ControlDeck requires Window to be initialized");
    Vessa::ControlDeck noVariables(S.Window, nullptr);
    EXPECT_EQ(ThrownBy([&] { noVariables.GetConsoleVariables(); }), "ControlDeck requires ConsoleVariable dependency");
}

TEST_F(ControlDeck, PortsOutsideTheDeckHaveNoController) {
    // Init has not run, so the controllers exist from construction. Index 3 is the last valid one;
    // 4 is the first past the end and 255 the largest 8-bit value, and both give null.
    EXPECT_NE(Port(3), nullptr);
    EXPECT_EQ(Port(4), nullptr);
    EXPECT_EQ(Port(255), nullptr);
}
