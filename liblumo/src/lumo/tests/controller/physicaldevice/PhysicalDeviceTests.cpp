/*
 * Tests how SDL gamepads are opened and shared out between ports, how SDL's device events drive
 * that, and how axis thresholds are kept in console variables. Virtual gamepads play the hardware,
 * and the manager notices them only at a refresh, a connect or disconnect call, or an update of
 * the event handler. Ids are SDL instance ids, which belong to one connection. Each port filters
 * the open gamepads through its own set of ignored ids, and those sets outlive the gamepads they
 * name.
 */
#include "lumo/config/CVarKeys.h"
#include "lumo/controller/physicaldevice/ConnectedPhysicalDeviceManager.h"
#include "lumo/controller/physicaldevice/GlobalSDLDeviceSettings.h"
#include "lumo/controller/physicaldevice/SDLAddRemoveDeviceEventHandler.h"

#include "../MappingFixture.h"
#include "fakes/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace Lumo;
using Fakes::VirtualGamepad;
using MappingTesting::GamepadTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

class ConnectedGamepads : public GamepadTest {
protected:
    // Reduces the port's gamepads to their ids in the order of the container. Tests with more than
    // one gamepad compare without order.
    std::vector<int32_t> IdsForPort(uint8_t port) {
        std::vector<int32_t> ids;
        for (const auto& [id, gamepad] : Manager().GetConnectedSDLGamepadsForPort(port)) {
            ids.push_back(id);
        }
        return ids;
    }
};

TEST_F(ConnectedGamepads, NewGamepadIsOpenedNamedAndReadByTheFirstPortOnly) {
    VirtualGamepad pad(VirtualGamepad::Features{}, "Test Pad");
    EXPECT_THAT(IdsForPort(0), IsEmpty()) << "nothing is opened before a refresh";
    // SDL announces an added gamepad by its device index and a removed one by its instance id,
    // hence 0 here and an instance id in the disconnect test.
    Manager().HandlePhysicalDeviceConnect(0);
    EXPECT_THAT(IdsForPort(0), ElementsAre(pad.InstanceId));
    // A new gamepad goes to port 0 because its id is put into the ignore sets of ports 1 to 3, not
    // because those ports lack access to it.
    for (uint8_t port = 1; port < 4; ++port) {
        EXPECT_THAT(IdsForPort(port), IsEmpty()) << int(port);
        EXPECT_TRUE(Manager().PortIsIgnoringInstanceId(port, pad.InstanceId));
    }
    EXPECT_THAT(Manager().GetConnectedSDLGamepadNames(), ElementsAre(Pair(pad.InstanceId, "Test Pad")));
}

TEST_F(ConnectedGamepads, UnpluggedGamepadIsClosedAndForgottenButStaysIgnored) {
    // The optional lets the test unplug the gamepad halfway through. The id is copied first, since
    // it is still needed after the reset.
    std::optional<VirtualGamepad> pad(std::in_place);
    const int32_t id = pad->InstanceId;
    Refresh();
    pad.reset();
    Manager().HandlePhysicalDeviceDisconnect(id);
    EXPECT_THAT(IdsForPort(0), IsEmpty());
    EXPECT_THAT(Manager().GetConnectedSDLGamepadNames(), IsEmpty());
    // The leftover entry cannot hit a later gamepad, because SDL gives each connection a new
    // instance id.
    EXPECT_TRUE(Manager().PortIsIgnoringInstanceId(2, id));
}

TEST_F(ConnectedGamepads, EachConnectionGetsANewIdAndRefreshKeepsOpenGamepads) {
    VirtualGamepad first;
    Refresh();
    VirtualGamepad second;
    Refresh();
    // This refresh finds nothing new. It must neither drop the two open gamepads nor list them
    // twice.
    Refresh();
    EXPECT_THAT(IdsForPort(0), UnorderedElementsAre(first.InstanceId, second.InstanceId));
    EXPECT_NE(first.InstanceId, second.InstanceId);
}

TEST_F(ConnectedGamepads, PortsCanBeGivenAndDeniedAGamepad) {
    VirtualGamepad pad;
    Refresh();
    // Port 0 is left as it was, so one gamepad can serve two ports at once.
    Manager().UnignoreInstanceIdForPort(1, pad.InstanceId);
    EXPECT_THAT(IdsForPort(0), ElementsAre(pad.InstanceId));
    EXPECT_THAT(IdsForPort(1), ElementsAre(pad.InstanceId));
    Manager().IgnoreInstanceIdForPort(0, pad.InstanceId);
    // Ignoring an id twice leaves a single entry, as the one-element match below shows.
    Manager().IgnoreInstanceIdForPort(0, pad.InstanceId);
    EXPECT_THAT(IdsForPort(0), IsEmpty());
    EXPECT_THAT(Manager().GetIgnoredInstanceIdsForPort(0), ElementsAre(pad.InstanceId));
    // An id that is in no set is accepted. Port 3 was not touched in this test and still has the
    // entry it got when the gamepad was found.
    Manager().UnignoreInstanceIdForPort(0, 12345);
    EXPECT_THAT(Manager().GetIgnoredInstanceIdsForPort(3), ElementsAre(pad.InstanceId));
}

TEST_F(ConnectedGamepads, JoystickWithoutAGamepadMappingIsReportedAtEachRefreshAndNotOpened) {
    Fakes::LogCapture log;
    // SDL lists this device as a joystick but has no gamepad mapping for it.
    VirtualGamepad joystick(VirtualGamepad::Features{.Gamepad = false});
    Refresh();
    Refresh();
    EXPECT_THAT(IdsForPort(0), IsEmpty());
    EXPECT_EQ(log.Count("not recognized as gamepad.This is likely due to a missing mapping string in "
                        "gamecontrollerdb.txt."),
              2u);
}

TEST_F(ConnectedGamepads, ClosingForgetsGamepadsButKeepsTheIgnoreSets) {
    VirtualGamepad pad;
    Refresh();
    Manager().CloseConnectedSDLGamepads();
    EXPECT_THAT(IdsForPort(0), IsEmpty());
    EXPECT_THAT(Manager().GetConnectedSDLGamepadNames(), IsEmpty());
    // Because this entry survives the closing, the refresh below brings the gamepad back without
    // handing it to port 1.
    EXPECT_TRUE(Manager().PortIsIgnoringInstanceId(1, pad.InstanceId));
    Refresh();
    EXPECT_THAT(IdsForPort(0), ElementsAre(pad.InstanceId)) << "a closed gamepad still plugged in is opened again";
}

TEST_F(ConnectedGamepads, AddRemoveHandlerRefreshesOnSdlsDeviceEvents) {
    SDLAddRemoveDeviceEventHandler handler(mCVars, mWindow, mDeck, Lumo::kCVarDeviceEventHandlerOpen.Name,
                                           "SDLAddRemoveDeviceEventHandler");
    EXPECT_EQ(handler.GetName(), "SDLAddRemoveDeviceEventHandler");
    EXPECT_FALSE(handler.IsVisible());

    std::optional<VirtualGamepad> pad(std::in_place);
    const int32_t id = pad->InstanceId;
    // The test never calls Refresh() itself, so the id can reach port 0 only through the device
    // event that Update() handles.
    handler.Update();
    EXPECT_THAT(IdsForPort(0), ElementsAre(id));

    // Destroying the virtual gamepad makes SDL report a removal, which the next Update() picks up.
    pad.reset();
    handler.Update();
    EXPECT_THAT(IdsForPort(0), IsEmpty());
}

TEST_F(ConnectedGamepads, AddRemoveHandlerWithoutADeckDropsTheEvents) {
    SDLAddRemoveDeviceEventHandler handler(mCVars, mWindow, nullptr, Lumo::kCVarDeviceEventHandlerOpen.Name,
                                           "SDLAddRemoveDeviceEventHandler");
    VirtualGamepad pad;
    handler.Update();
    EXPECT_THAT(IdsForPort(0), IsEmpty());
    // Pumping first moves pending device changes into the queue, so that an event still on its way
    // is not missed. With a null buffer, SDL_PeepEvents only counts the matching events and
    // removes none.
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEADDED), 0)
        << "the event was taken and dropped";
}

class DeviceSettings : public MappingTesting::MappingTest {};

TEST_F(DeviceSettings, ThresholdsDefaultToAQuarterAndLiveInConsoleVariables) {
    GlobalSDLDeviceSettings settings(mCVars);
    EXPECT_EQ(settings.GetStickAxisThresholdPercentage(), 25);
    EXPECT_EQ(settings.GetTriggerAxisThresholdPercentage(), 25);

    // The setters change the console variables in memory; the config receives them at
    // SaveToConfig().
    settings.SetStickAxisThresholdPercentage(40);
    settings.SetTriggerAxisThresholdPercentage(10);
    EXPECT_FALSE(Has("gControllers.GlobalSDLDeviceSettings.StickAxisThresholdPercentage")) << "setting does not save";
    settings.SaveToConfig();
    // Each dot in the variable's name becomes a level of the saved JSON, so the value is found
    // under a pointer with slashes.
    EXPECT_EQ(SavedCVarAt("/gControllers/GlobalSDLDeviceSettings/StickAxisThresholdPercentage"), 40);
    EXPECT_EQ(SavedCVarAt("/gControllers/GlobalSDLDeviceSettings/TriggerAxisThresholdPercentage"), 10);

    // A second object sees 40 and 10 because the values are read from the shared console
    // variables, not from a copy in the first object.
    GlobalSDLDeviceSettings reread(mCVars);
    EXPECT_EQ(reread.GetStickAxisThresholdPercentage(), 40);
    EXPECT_EQ(reread.GetTriggerAxisThresholdPercentage(), 10);

    reread.EraseFromConfig();
    EXPECT_TRUE(SavedCVarAt("/gControllers/GlobalSDLDeviceSettings/StickAxisThresholdPercentage").is_null());
    // Erasing clears the variables as well as the saved entries; otherwise this object would still
    // read 40 and 10 instead of the default 25.
    GlobalSDLDeviceSettings fresh(mCVars);
    EXPECT_EQ(fresh.GetStickAxisThresholdPercentage(), 25);
    EXPECT_EQ(fresh.GetTriggerAxisThresholdPercentage(), 25);
}

} // namespace
