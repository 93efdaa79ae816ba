/*
 * Drives the loop that follows a failed save write: it shows the reason, polls the cartridge,
 * writes again and gives up after repeated failures. The tests script the poll and write results,
 * run the loop on a stage of its own and compare the recorded messages, writes and log lines with
 * what is expected. An answer of 1 means the save was written, and 0 means the loop ended on the
 * fatal-error overlay, which a recording function replaces here.
 */
#include "fakes/AudioServices.h"
#include "fakes/GameFrameFixture.h"
#include "fakes/LinkServices.h"
#include "fakes/LogCapture.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/game_state.h"
#include "game/modes/stage_loader.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/modes/tobik_save/tobik_save_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"

#include <cstring>
#include <string>
#include <vector>

using namespace FrameTesting;

namespace {

// Kept outside the fixture because the overlay table takes a plain function, which cannot capture
// a test's members. SetUp empties it, so calls do not leak into the next test.
std::vector<std::string> sReportFatalCalls;

s32 ReportFatalScreen(s32 port, intptr_t message) {
    // Port and message are joined by a comma: port 1 with message 3 becomes "1,3".
    sReportFatalCalls.push_back(std::to_string(port) + "," + std::to_string(message));
    return 0;
}

// The table is handed over without a count, so the zero entry at the end has to stay last.
const PortFragmentEntry kReportOverlayEntries[] = {
    GameState::OverlayEntry(kOverlayFatalError, ReportFatalScreen, "fragment025"),
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kReportOverlayTables{kReportOverlayEntries, nullptr, 0, nullptr, 0};

// The failure window between cartridge writes, on the frame machinery, with the cartridge link scripted.
class ReportLoop : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        mRom.assign(0x2C0000, 0);
        LoadRom();
        Port::Fragments::SetTables(&kReportOverlayTables);
        sReportFatalCalls.clear();
        mAudio.Table().audioFadeOutForShutdown = [] {};
        // Each text is a single word, because Messages cuts it out of the logged call at the last
        // space.
        Text(UI_TEXT_WRITING, "WRITING");
        Text(UI_TEXT_FAILURE, "FAIL");
        Text(UI_TEXT_OTHER_CARTRIDGE, "OTHER");
        Text(UI_TEXT_INSTRUCTION1, "PULL");
        Text(UI_TEXT_INSTRUCTION2, "PUSH");
    }
    void TearDown() override {
        std::memset(gUiKitTexts, 0, sizeof gUiKitTexts);
        FrameTest::TearDown();
    }
    // The offset counts bytes, and the copy has no length check, so a text must end before the
    // next offset in use.
    static void Text(s32 offset, const char* text) { std::strcpy(reinterpret_cast<char*>(gUiKitTexts + offset), text); }

    // Runs the loop for port 1 on a stage of its own; its answer.
    s32 RunLoop() {
        s32 answer = -1;
        RunGame([&] {
            // The order matters: the pool state is pushed before the display-list buffers and the
            // stage are allocated, and the stage must be active before the loop runs on it.
            MainPool_PushState(0x47414D45); // "GAME", which the shutdown drops
            Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
            StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
            answer = TobikSave_RunReportErrorLoop(1);
        });
        return answer;
    }

    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const std::string& c : mServices.Starting("print ")) {
            // A call logged as "print 134,32 FAIL" gives "FAIL".
            texts.push_back(c.substr(c.rfind(' ') + 1));
        }
        return texts;
    }

    // Declared before the fakes that are built on it, so it is constructed first and destroyed
    // last.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    Fakes::LinkServices mLink{mServices};
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

TEST_F(ReportLoop, WaitsForTheSameCartridgeShowingWhyThenWrites) {
    mLink.pollResults = {1, 3, 0, 2};
    EXPECT_EQ(RunLoop(), 1);
    const std::vector<std::string> expected = {
        "FAIL",    "PULL",   "PUSH", "FAIL",  "PULL", "PUSH", // the failure, then the first wait
        "PULL",    "PUSH",                                    // pulled
        "OTHER",   "PULL",   "PUSH", "OTHER", "PULL", "PUSH", // another cartridge, then kept
        "WRITING", "WRITING"};
    EXPECT_EQ(Messages(), expected);
    // The 1 in the logged call is the port: one write was enough.
    EXPECT_EQ(mServices.Starting("write "), std::vector<std::string>{"write 1"});
    EXPECT_TRUE(sReportFatalCalls.empty());
}

TEST_F(ReportLoop, AFailedRewriteWaitsAgain) {
    // The first rewrite fails and the second succeeds, so there are two writes and one logged
    // failure, and the answer is still 1.
    mLink.writeResults = {0, 1};
    Fakes::LogCapture log;
    EXPECT_EQ(RunLoop(), 1);
    EXPECT_EQ(mServices.Starting("write ").size(), 2u);
    EXPECT_EQ(log.Count("was not written again"), 1u);
    EXPECT_TRUE(sReportFatalCalls.empty());
}

// A read-only or full save folder never heals: after three failed rewrites the fatal-error screen says the save
// cannot be written, instead of asking for the cartridge forever.
TEST_F(ReportLoop, ThreeFailedRewritesEndOnTheUnwritableSaveScreen) {
    // The fourth result would succeed: a loop that tried once more would answer 1 after four
    // writes, so the 0 and the count of three pin down the limit.
    mLink.writeResults = {0, 0, 0, 1};
    Fakes::LogCapture log;
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(mServices.Starting("write ").size(), 3u);
    EXPECT_EQ(sReportFatalCalls, std::vector<std::string>{"1,3"});
    EXPECT_EQ(log.Count("was not written again"), 3u);
    EXPECT_EQ(log.Count("cannot be written"), 1u);
}

} // namespace
