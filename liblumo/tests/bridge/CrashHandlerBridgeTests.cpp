/*
 * Tests that the crash handler bridge passes a callback to the component it holds, ignores
 * registration when it holds none, and gives up its share of a component when another is set. The
 * callback is a plain function, so it counts its calls in a global that is zeroed before each
 * test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fakes/SignalStateGuard.h"
#include "liblumo/bridge/crashhandlerbridge.h"

namespace {

int gCalls = 0;
void CountingCallback(char*, std::size_t*) {
    gCalls++;
}

class CrashHandlerBridge : public ::testing::Test {
protected:
    void SetUp() override { gCalls = 0; }
    void TearDown() override { CrashHandlerSetComponent(nullptr); }

    Fakes::SignalStateGuard mSignals;
};

} // namespace

TEST_F(CrashHandlerBridge, WithoutAComponentEveryCallDoesNothing) {
    EXPECT_EQ(CrashHandlerGetComponent(), nullptr);
    CrashHandlerRegisterCallback(&CountingCallback);
    EXPECT_EQ(gCalls, 0);
}

TEST_F(CrashHandlerBridge, RegistersTheCallbackWithTheComponentItHolds) {
    auto handler = std::make_shared<Lumo::CrashHandler>();
    CrashHandlerSetComponent(handler);
    EXPECT_EQ(CrashHandlerGetComponent(), handler);

    CrashHandlerRegisterCallback(&CountingCallback);
    // Printing the common part of a report is what runs the registered callback, so no real crash
    // is needed.
    handler->PrintCommon();
    EXPECT_EQ(gCalls, 1);

    // A null callback replaces the earlier one, and the next report leaves the count at 1.
    CrashHandlerRegisterCallback(nullptr);
    handler->PrintCommon();
    EXPECT_EQ(gCalls, 1);
}

TEST_F(CrashHandlerBridge, SettingAnotherComponentReleasesThePreviousOne) {
    auto first = std::make_shared<Lumo::CrashHandler>();
    std::weak_ptr<Lumo::CrashHandler> watchFirst = first;
    // The move makes the bridge the sole owner, so the weak pointer expires as soon as the bridge
    // lets go.
    CrashHandlerSetComponent(std::move(first));
    auto second = std::make_shared<Lumo::CrashHandler>();
    CrashHandlerSetComponent(second);
    EXPECT_TRUE(watchFirst.expired());
    EXPECT_EQ(CrashHandlerGetComponent(), second);
    CrashHandlerSetComponent(nullptr);
    EXPECT_EQ(CrashHandlerGetComponent(), nullptr);
}
