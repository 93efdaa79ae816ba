/*
 * Tests the display list debugger in three layers: the debugger's own state, the text made for
 * single commands, and the GUI window that draws both. A breakpoint is a path of command pointers,
 * one for each nested list, and it is also kept as indices so that it can be placed again in the
 * next frame's lists. The window tests run a headless ImGui frame and compare the captured text
 * and the fake backend's call log.
 */
#include "fakes/RastraWindowSetup.h"

#include "fakes/ImGuiHeadless.h"
#include "fakes/LogCapture.h"
#include "rastra/debug/DisasText.h"
#include "rastra/debug/GfxDebugger.h"
#include "rastra/debug/GfxDebuggerWindow.h"
#include "rastra/interpreter/ProcessorState.h"

#include <gmock/gmock.h>

namespace RastraWindowTest {
namespace {

using Fakes::RastraWindowSetup;

using Rastra::RastraGfx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The casts are needed because braces do not allow narrowing from 64 bits where uintptr_t is
// smaller.
RastraGfx Cmd(uint64_t w0, uint64_t w1 = 0) {
    return RastraGfx{{static_cast<uintptr_t>(w0), static_cast<uintptr_t>(w1)}};
}

// A top-level list that calls a second list: A = [E7, call B, end], B = [E7, E7, end].
struct TwoLists {
    // Must be declared before the outer list, whose call command stores this vector's address;
    // members are initialised in order of declaration. A copy of the struct would still point into
    // the original's inner list.
    std::vector<RastraGfx> b = {Cmd(0xE7000000), Cmd(0xE7000000, 1), Cmd(0xDF000000)};
    std::vector<RastraGfx> a = {Cmd(0xE7000000), Cmd(0xDE000000, reinterpret_cast<uintptr_t>(b.data())),
                                Cmd(0xDF000000)};
};

// The debugger learns from this callback which commands lead into another list. Only opcode 0xDE,
// the top byte of the first word, counts here, and its second word is the address; null means that
// there is nothing to enter.
std::shared_ptr<Rastra::GfxDebugger> DebuggerFollowingCalls() {
    auto debugger = std::make_shared<Rastra::GfxDebugger>();
    debugger->SetSubListResolver([](const RastraGfx* cmd) {
        return (cmd->words.w0 >> 24) == 0xDE ? reinterpret_cast<const RastraGfx*>(cmd->words.w1) : nullptr;
    });
    return debugger;
}

// Debugging goes from requested to active only when a list is handed over, which also clears the
// request and puts the breakpoint on the first command. Resuming drops the list, since its memory
// belongs to the frame, but keeps the breakpoint.
TEST(GfxDebugger, RequestOnlyMarksUntilAnInspectionStarts) {
    Rastra::GfxDebugger debugger;
    EXPECT_TRUE(debugger.IsInitialized());
    debugger.RequestDebugging();
    EXPECT_TRUE(debugger.IsDebuggingRequested());
    EXPECT_FALSE(debugger.IsDebugging());
    TwoLists lists;
    debugger.DebugDisplayList(lists.a.data());
    EXPECT_TRUE(debugger.IsDebugging());
    EXPECT_FALSE(debugger.IsDebuggingRequested());
    EXPECT_THAT(debugger.GetBreakPoint(), ElementsAre(lists.a.data()));
    debugger.ResumeGame();
    EXPECT_FALSE(debugger.IsDebugging());
    EXPECT_EQ(debugger.GetDisplayList(), nullptr);
    EXPECT_THAT(debugger.GetBreakPoint(), ElementsAre(lists.a.data()));
}

// The path is stored as indices 1, 1: the call in the outer list, then the second command of the
// inner one. Rebase walks the new lists by these numbers, so it needs the resolver to enter the
// inner list and does not touch the old pointers.
TEST(GfxDebugger, BreakpointInACalledListIsFoundAgainInTheNextFramesLists) {
    auto debugger = DebuggerFollowingCalls();
    auto frame1 = std::make_unique<TwoLists>();
    debugger->DebugDisplayList(frame1->a.data());
    debugger->SetBreakPoint({&frame1->a[1], &frame1->b[1]});
    EXPECT_THAT(debugger->GetBreakPointIndices(), ElementsAre(1u, 1u));
    frame1.reset(); // the earlier frame's lists are gone; nothing may read them

    TwoLists frame2;
    debugger->Rebase(frame2.a.data());
    EXPECT_THAT(debugger->GetBreakPoint(), ElementsAre(&frame2.a[1], &frame2.b[1]));
    EXPECT_TRUE(debugger->HasBreakPoint({&frame2.a[1], &frame2.b[1]}));
}

// Indices 1, 2 cannot be followed in a list of one command, so the breakpoint goes to its start
// and does not point past the end.
TEST(GfxDebugger, BreakpointThatNoLongerFitsFallsBackToTheFirstCommand) {
    auto debugger = DebuggerFollowingCalls();
    TwoLists frame1;
    debugger->DebugDisplayList(frame1.a.data());
    debugger->SetBreakPoint({&frame1.a[1], &frame1.b[2]});
    std::vector<RastraGfx> shorter = {Cmd(0xDF000000)};
    debugger->Rebase(shorter.data());
    EXPECT_THAT(debugger->GetBreakPoint(), ElementsAre(shorter.data()));
    // A path that is not in the list at all cannot be placed either.
    RastraGfx stray = Cmd(0xE7000000);
    debugger->SetBreakPoint({&stray});
    EXPECT_TRUE(debugger->GetBreakPointIndices().empty());
}

TEST(GfxDebuggerText, CommandsAreDescribedAsTheTreeShowsThem) {
    Fakes::LogCapture log;
    // This one command fills three entries, so its advance is 3 and a walker that moved by 1 would
    // read its data as commands. The first entry holds the lower right corner and the tile: 0xA0
    // is 160, and 0x03000050 is tile 3 and 80. The second holds the upper left corner, and the
    // third packs two 16-bit values into each word.
    const RastraGfx wide[3] = {Cmd(0x370000A0, 0x03000050), Cmd(16, 32), Cmd((64u << 16) | 64u, (1024u << 16) | 1024u)};
    EXPECT_EQ(Rastra::DescribeCommand(nullptr, wide).text,
              "G_TEXRECT_WIDE: ulx 16, uly 32, lrx 160, lry 80, tile 3, s 64, t 64, dsdx 1024, dtdy 1024");
    EXPECT_EQ(Rastra::DescribeCommand(nullptr, wide).advance, 3u);

    const RastraGfx unknown = Cmd(0xC0000000);
    EXPECT_EQ(Rastra::DescribeCommand(nullptr, &unknown).text, "UNK: 0xC0");

    const RastraGfx end = Cmd(0xDF000000);
    EXPECT_TRUE(Rastra::DescribeCommand(nullptr, &end).ends);
    // The byte after the opcode tells a jump from a call. A jump with 1 does not come back, so it
    // ends the current list just as an end command does; a call with 0 returns, and the commands
    // after it still belong to the list.
    const RastraGfx jump = Cmd(0xDE010000, 0x06000000);
    EXPECT_TRUE(Rastra::DescribeCommand(nullptr, &jump).ends);
    const RastraGfx call = Cmd(0xDE000000, 0x06000000);
    EXPECT_FALSE(Rastra::DescribeCommand(nullptr, &call).ends);
    const RastraGfx intensity = Cmd(0x40000000, 0x11223344);
    EXPECT_EQ(Rastra::DescribeCommand(nullptr, &intensity).text, "G_SETINTENSITY: red 17, green 34, blue 51, alpha 68");
}

class GfxDebuggerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSetup.Start();
        mWindow =
            std::dynamic_pointer_cast<Vessa::GfxDebuggerWindow>(mSetup.Window->GetGui()->GetGuiWindow("Gfx Debugger"));
        ASSERT_NE(mWindow, nullptr);
        mGfx = mSetup.Window->GetInterpreterWeak().lock();
    }

    // One GUI frame with the debugger's content drawn inside a window; returns the text drawn.
    std::string DrawFrame() {
        ImGui::NewFrame();
        ImGui::Begin("Gfx Debugger test");
        std::string text = Fakes::CaptureText([this] { mWindow->DrawElement(); });
        ImGui::End();
        ImGui::EndFrame();
        return text;
    }

    // Counts by the start of the log line, so only uploads of the 2 x 2 test texture are found and
    // those of other sizes, such as a font atlas, do not disturb the number.
    size_t Uploads() const {
        const auto& log = mSetup.Api->mLog;
        return static_cast<size_t>(std::count_if(
            log.begin(), log.end(), [](const std::string& line) { return line.rfind("UploadTexture(2, 2)", 0) == 0; }));
    }

    // Members are destroyed in reverse order: the window and interpreter references go first, then
    // the ImGui context, and the setup they came from last.
    RastraWindowSetup mSetup;
    Fakes::ImGuiHeadless mImGui{1280.0f, 1024.0f};
    std::shared_ptr<Vessa::GfxDebuggerWindow> mWindow;
    std::shared_ptr<Rastra::Interpreter> mGfx;
};

// No click is simulated, so merely drawing the button must not start an inspection.
TEST_F(GfxDebuggerWindowTest, DebugButtonOnlyRequests) {
    EXPECT_THAT(DrawFrame(), HasSubstr("Debug"));
    EXPECT_FALSE(mSetup.Window->GetGfxDebugger()->IsDebugging());
}

// The breakpoint is shown as a path starting with a slash, here with one pointer as it stands on
// the outer list's first command. The call line must name the address of the inner list, and index
// 2 is the end command in both lists.
TEST_F(GfxDebuggerWindowTest, ShowsTheListAsATreeWithTheBreakpoint) {
    TwoLists lists;
    auto debugger = mSetup.Window->GetGfxDebugger();
    debugger->DebugDisplayList(lists.a.data());
    const std::string text = DrawFrame();
    EXPECT_THAT(text, HasSubstr("Resume Game"));
    EXPECT_THAT(text, HasSubstr("BreakPoint: /" + Rastra::PointerText(lists.a.data())));
    EXPECT_THAT(text, HasSubstr("G_DL: 0x"));
    EXPECT_THAT(text, HasSubstr("-> " + Rastra::PointerText(lists.b.data())));
    EXPECT_THAT(text, HasSubstr("   2: G_ENDDL"));
}

TEST_F(GfxDebuggerWindowTest, TexturePreviewsAreConvertedOnlyWhenTheBreakpointMoves) {
    // The preview needs both the texture and the matching size and type in the loaded slot. RGBA32
    // takes four bytes a pixel, so 2 x 2 pixels need the 16 bytes assigned here.
    auto texture = std::make_shared<Rastra::Texture>(nullptr);
    texture->Type = Rastra::TextureType::RGBA32bpp;
    texture->Width = 2;
    texture->Height = 2;
    texture->ImageData.assign(16, 0x7F);
    mGfx->mZdp->loaded_texture[0].raw_tex_metadata.resource = texture;
    mGfx->mZdp->loaded_texture[0].raw_tex_metadata.width = 2;
    mGfx->mZdp->loaded_texture[0].raw_tex_metadata.height = 2;
    mGfx->mZdp->loaded_texture[0].raw_tex_metadata.type = Rastra::TextureType::RGBA32bpp;

    TwoLists lists;
    auto debugger = mSetup.Window->GetGfxDebugger();
    debugger->DebugDisplayList(lists.a.data());
    EXPECT_THAT(DrawFrame(), HasSubstr("0: 2x2; type=RGBA32"));
    // A second frame with the breakpoint unmoved has to reuse the first upload; converting on each
    // frame would raise the count to 2 here already.
    DrawFrame();
    EXPECT_EQ(Uploads(), 1u);
    debugger->SetBreakPoint({&lists.a[2]});
    DrawFrame();
    EXPECT_EQ(Uploads(), 2u);
    auto gui = std::dynamic_pointer_cast<Rastra::RastraGui>(mSetup.Window->GetGui());
    EXPECT_NE(gui->GetTextureByName("GfxDebuggerWindowLoadedTexture0"), nullptr);
    EXPECT_EQ(gui->GetTextureSize("GfxDebuggerWindowLoadedTexture0").x, 2.0f);
    // Takes the texture out of the slot again, so the processor state does not keep it after the
    // test.
    mGfx->mZdp->loaded_texture[0].raw_tex_metadata.resource.reset();
}

} // namespace
} // namespace RastraWindowTest
