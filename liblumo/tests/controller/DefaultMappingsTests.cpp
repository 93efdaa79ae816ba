/*
 * Pins which keys, gamepad buttons and axes the default tables give to each console button and
 * stick. A test first calls Use to build a deck over one set of tables, then asks for the defaults
 * through Keyboard, Gamepad, KeyboardStick or GamepadStick, which hand that deck to the mapping
 * factories and reduce the result to id strings. Until Use has run the deck is null. The game's
 * layout, the console's fallback layout and the framework's bare tables are each compared this
 * way, for port 0.
 */
#include "liblumo/controller/ConsoleButtons.h"
#include "liblumo/controller/ControllerDefaultMappings.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/controller/controldeck/ControlDeck.h"
#include "lumo/controller/controldevice/controller/mapping/factories/AxisDirectionMappingFactory.h"
#include "lumo/controller/controldevice/controller/mapping/factories/ButtonMappingFactory.h"

#include "fakes/FakeWindow.h"
#include "fakes/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Lumo;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A deck that serves only to be asked for default mappings: it takes the framework deck's
// constructors as they are and leaves the pads untouched.
class PortlessDeck : public Lumo::ControlDeck {
public:
    using Lumo::ControlDeck::ControlDeck;
    void WriteToPad(void*) override {}
};

// An initialised deck over the given default tables; the factories ask it for them.
class DefaultMappings : public ::testing::Test {
protected:
    // The tables move into the deck, while the list of bitmasks and the button names stay empty
    // since the ids do not need them. The window is initialised with an empty settings object
    // before the deck is built over it.
    void Use(std::shared_ptr<Lumo::ControllerDefaultMappings> defaults) {
        mWindow->Init(nlohmann::json::object());
        mDeck = std::make_shared<PortlessDeck>(std::vector<uint16_t>{}, std::move(defaults),
                                               std::unordered_map<uint16_t, std::string>{}, mWindow, mCVars);
        mDeck->Init(&mBits);
    }
    // Keeps the order in which the factory returned the mappings, so that ElementsAre checks the
    // order too. A template because it needs nothing of the container but iteration over pointers
    // to mappings; a null entry would crash it.
    template <typename Mappings> static std::vector<std::string> ButtonIds(const Mappings& mappings) {
        std::vector<std::string> ids;
        for (const auto& mapping : mappings) {
            ids.push_back(mapping->GetButtonMappingId());
        }
        return ids;
    }
    // The same for stick directions, whose mappings name their id through a different method.
    template <typename Mappings> static std::vector<std::string> DirectionIds(const Mappings& mappings) {
        std::vector<std::string> ids;
        for (const auto& mapping : mappings) {
            ids.push_back(mapping->GetAxisDirectionMappingId());
        }
        return ids;
    }
    // The ids read port, bitmask in decimal, then input: P0-B8192-KB42 is port 0, 0x2000 (Z) and
    // key code 42. In a gamepad id SDLB0 is SDL button 0, and SDLA4-ADP is SDL axis 4 in its
    // positive direction, ADN being the negative one.
    std::vector<std::string> Keyboard(uint16_t bitmask) {
        return ButtonIds(ButtonMappingFactory::CreateDefaultKeyboardButtonMappings(0, bitmask, mCVars, mDeck, mWindow));
    }
    std::vector<std::string> Gamepad(uint16_t bitmask) {
        return ButtonIds(ButtonMappingFactory::CreateDefaultSDLButtonMappings(0, bitmask, mCVars, mDeck));
    }
    std::vector<std::string> KeyboardStick(StickIndex stick) {
        return DirectionIds(
            AxisDirectionMappingFactory::CreateDefaultKeyboardAxisDirectionMappings(0, stick, mCVars, mDeck, mWindow));
    }
    std::vector<std::string> GamepadStick(StickIndex stick) {
        return DirectionIds(
            AxisDirectionMappingFactory::CreateDefaultSDLAxisDirectionMappings(0, stick, mCVars, mDeck));
    }

    // Members are built in this order, and each needs those above it: the configuration needs a
    // path in the folder, and the console variables and the window need the configuration.
    Fakes::TemporaryFolder mDir;
    std::shared_ptr<Config> mConfig = std::make_shared<Config>(mDir.File("quenlow.cfg.json"), nullptr);
    std::shared_ptr<ConsoleVariable> mCVars = std::make_shared<ConsoleVariable>(mConfig);
    std::shared_ptr<Fakes::FakeWindow> mWindow = std::make_shared<Fakes::FakeWindow>(mConfig);
    // Null until Use is called.
    std::shared_ptr<PortlessDeck> mDeck;
    // The deck is given this byte's address, so it is a member and not a local of Use.
    uint8_t mBits = 0;
};

TEST_F(DefaultMappings, GameKeyboardLayout) {
    Use(Vessa::CreateGameDefaultMappings());
    // Z has two keys, and the test leaves their order open; a button with one key has no order to
    // lose.
    EXPECT_THAT(Keyboard(Vessa::BTN_Z), UnorderedElementsAre("P0-B8192-KB42", "P0-B8192-KB57"));
    EXPECT_THAT(Keyboard(Vessa::BTN_A), ElementsAre("P0-B32768-KB45"));
    EXPECT_THAT(Keyboard(Vessa::BTN_B), ElementsAre("P0-B16384-KB44"));
    EXPECT_THAT(Keyboard(Vessa::BTN_START), ElementsAre("P0-B4096-KB28"));
    EXPECT_THAT(Keyboard(Vessa::BTN_DUP), ElementsAre("P0-B2048-KB328"));
    EXPECT_THAT(Keyboard(Vessa::BTN_L), ElementsAre("P0-B32-KB16"));
    EXPECT_THAT(Keyboard(Vessa::BTN_R), ElementsAre("P0-B16-KB18"));
    EXPECT_THAT(Keyboard(Vessa::BTN_CUP), ElementsAre("P0-B8-KB23"));
    EXPECT_THAT(Keyboard(Vessa::BTN_CRIGHT), ElementsAre("P0-B1-KB38"));
    EXPECT_THAT(Keyboard(0x0080), IsEmpty()) << "bits 0x80 and 0x40 belong to no button";
    // D2 and D3 are up and down, D0 and D1 left and right. The order is part of the check: this
    // layout lists up first, while the console's fallback starts with left.
    EXPECT_THAT(KeyboardStick(LEFT_STICK),
                ElementsAre("P0-S0-D2-KB17", "P0-S0-D3-KB31", "P0-S0-D0-KB30", "P0-S0-D1-KB32"));
    EXPECT_THAT(KeyboardStick(RIGHT_STICK), IsEmpty());
}

TEST_F(DefaultMappings, GameGamepadLayout) {
    Use(Vessa::CreateGameDefaultMappings());
    // SDL's trigger axes rest at 0 and only grow, so a trigger needs the positive direction alone.
    EXPECT_THAT(Gamepad(Vessa::BTN_Z), ElementsAre("P0-B8192-SDLA4-ADP", "P0-B8192-SDLA5-ADP"))
        << "Z on either trigger";
    EXPECT_THAT(Gamepad(Vessa::BTN_A), ElementsAre("P0-B32768-SDLB0"));
    EXPECT_THAT(Gamepad(Vessa::BTN_B), ElementsAre("P0-B16384-SDLB1"));
    EXPECT_THAT(Gamepad(Vessa::BTN_R), ElementsAre("P0-B16-SDLB10"));
    // SDL's vertical axes grow downwards, so pushing the right stick up, towards C-up, is the
    // negative direction of axis 3.
    EXPECT_THAT(Gamepad(Vessa::BTN_CUP), ElementsAre("P0-B8-SDLA3-ADN"));
    EXPECT_THAT(Gamepad(Vessa::BTN_CLEFT), ElementsAre("P0-B2-SDLA2-ADN"));
    EXPECT_THAT(GamepadStick(LEFT_STICK),
                ElementsAre("P0-S0-D2-SDLA1-ADN", "P0-S0-D3-SDLA1-ADP", "P0-S0-D0-SDLA0-ADN", "P0-S0-D1-SDLA0-ADP"));
    EXPECT_THAT(GamepadStick(RIGHT_STICK), IsEmpty()) << "the right stick drives the C buttons instead";
}

TEST_F(DefaultMappings, EmptyConsoleTablesFallBackToTheConsoleLayout) {
    // Built with no arguments, so each table is empty and the console's own layout steps in. It
    // differs from the game's: B is key 46 instead of 44, and key 57 is Start here but Z there.
    Use(std::make_shared<Vessa::ControllerDefaultMappings>());
    EXPECT_THAT(Keyboard(Vessa::BTN_A), ElementsAre("P0-B32768-KB45"));
    EXPECT_THAT(Keyboard(Vessa::BTN_B), ElementsAre("P0-B16384-KB46"));
    EXPECT_THAT(Keyboard(Vessa::BTN_START), ElementsAre("P0-B4096-KB57"));
    EXPECT_THAT(Keyboard(Vessa::BTN_DUP), ElementsAre("P0-B2048-KB20"));
    // Here the triggers are split, R on the right one (axis 5) and Z on the left (axis 4), where
    // the game's layout puts Z on both.
    EXPECT_THAT(Gamepad(Vessa::BTN_R), ElementsAre("P0-B16-SDLA5-ADP"));
    EXPECT_THAT(Gamepad(Vessa::BTN_Z), ElementsAre("P0-B8192-SDLA4-ADP"));
    EXPECT_THAT(Gamepad(Vessa::BTN_L), ElementsAre("P0-B32-SDLB9"));
    EXPECT_THAT(Gamepad(Vessa::BTN_CDOWN), ElementsAre("P0-B4-SDLA3-ADP"));
    EXPECT_THAT(KeyboardStick(LEFT_STICK),
                ElementsAre("P0-S0-D0-KB30", "P0-S0-D1-KB32", "P0-S0-D2-KB17", "P0-S0-D3-KB31"));
    // Axis 3 positive appears here as D3 of stick 1 and two checks above as C-down: one movement
    // feeds both.
    EXPECT_THAT(GamepadStick(RIGHT_STICK),
                ElementsAre("P0-S1-D0-SDLA2-ADN", "P0-S1-D1-SDLA2-ADP", "P0-S1-D2-SDLA3-ADN", "P0-S1-D3-SDLA3-ADP"))
        << "the right stick drives both the console's right stick and the C buttons";
}

TEST_F(DefaultMappings, FrameworkTablesAloneHaveNoButtons) {
    // The framework's own class, not the console's derived one: its empty tables stay empty, which
    // shows that the fallback belongs to the console's class.
    Use(std::make_shared<Lumo::ControllerDefaultMappings>());
    for (uint16_t bitmask : {Vessa::BTN_A, Vessa::BTN_Z, Vessa::BTN_CRIGHT}) {
        EXPECT_THAT(Keyboard(bitmask), IsEmpty());
        EXPECT_THAT(Gamepad(bitmask), IsEmpty());
    }
}

TEST_F(DefaultMappings, AGivenTableIsKeptExactly) {
    // Only the keyboard button table is filled, with the single key M for A. The fallback is
    // decided table by table, so the other tables still get the console's layout.
    Use(std::make_shared<Vessa::ControllerDefaultMappings>(
        DefaultKeyboardKeyToButtonMappings{{Vessa::BTN_A, {VESSA_KB_M}}}, DefaultKeyboardKeyToAxisDirectionMappings{},
        DefaultSDLButtonToButtonMappings{}, DefaultSDLButtonToAxisDirectionMappings{},
        DefaultSDLAxisDirectionToButtonMappings{}, DefaultSDLAxisDirectionToAxisDirectionMappings{}));
    EXPECT_THAT(Keyboard(Vessa::BTN_A), ElementsAre("P0-B32768-KB50"));
    EXPECT_THAT(Keyboard(Vessa::BTN_B), IsEmpty()) << "the fallback is for an empty table only";
    EXPECT_THAT(Gamepad(Vessa::BTN_A), ElementsAre("P0-B32768-SDLB0")) << "the empty gamepad table falls back";
}

} // namespace
