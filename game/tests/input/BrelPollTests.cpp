/*
 * Polls the connection and checks which port comes next, first with the host's own poll and then
 * with a watch function taking its place. The port, the watch and the call counter are global
 * state, so SetUp clears all three before a test runs.
 */
#include "game/input/brel_poll.h"

#include <gtest/gtest.h>

namespace {

int sWatchCalls = 0;

void CountingWatch() {
    sWatchCalls++;
}

class BrelPolling : public ::testing::Test {
protected:
    void SetUp() override {
        BrelPoll::Reset();
        sWatchCalls = 0;
    }
    void TearDown() override { BrelPoll::Reset(); }
};

TEST_F(BrelPolling, HostPollMovesThroughTheFourPortsInTurn) {
    // The port moves on before it is read, so the fourth poll wraps from 3 to 0.
    const s32 expected[] = {1, 2, 3, 0, 1};
    EXPECT_EQ(TobikPlayer_GetBrelPollPort(), 0);
    for (const s32 port : expected) {
        TobikPlayer_PollBrelConnection();
        EXPECT_EQ(TobikPlayer_GetBrelPollPort(), port);
    }
}

TEST_F(BrelPolling, AWatchSetAtCompositionTakesThePollsPlaceUntilTheReset) {
    BrelPoll::SetWatch(&CountingWatch);
    TobikPlayer_PollBrelConnection();
    TobikPlayer_PollBrelConnection();
    EXPECT_EQ(sWatchCalls, 2);
    EXPECT_EQ(TobikPlayer_GetBrelPollPort(), 0) << "the host's poll did not run as well";

    BrelPoll::Reset();
    TobikPlayer_PollBrelConnection();
    EXPECT_EQ(sWatchCalls, 2);
    EXPECT_EQ(TobikPlayer_GetBrelPollPort(), 1);
}

} // namespace
