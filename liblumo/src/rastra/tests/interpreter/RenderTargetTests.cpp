/*
 * Tests how the interpreter turns colour-image commands into render targets, and how target pixels
 * travel between API framebuffers and console memory. A colour image that is not taken for the
 * screen is held as a pending address; the next scissor gives it a size, a framebuffer and a
 * 16-byte stamp in console memory. Selecting another image starts a read-back, which finishes when
 * a load needs the bytes or the run ends. The records live in process-wide state, `gRenderTargets`
 * and `gRunFlags`, so several tests reset them between cases. The closing test checks that such
 * leftovers never alter a later interpreter's API calls.
 */
#include "FramebufferFixture.h"

#include "fakes/ScopedEnv.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>
#include <string>

using namespace RastraTest;
using ::testing::_;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class RenderTargets : public FramebufferTest {
protected:
    // Host-order 16-bit pixels the rendering API hands back for framebuffer `fb`.
    void Picture(int fb, std::vector<uint16_t> pixels) { mApi.mFbPixels[fb] = std::move(pixels); }

    // Copies the bytes out, so the result is a snapshot that later read-backs or stamps do not
    // change. The range is not checked against the end of the memory.
    std::vector<uint8_t> Bytes(size_t offset, size_t n) { return {At(offset), At(offset) + n}; }
};

TEST_F(RenderTargets, ImagesAreClassifiedByWidthAndByWhatTheVideoInterfaceShows) {
    struct Row {
        const char* what;
        uint32_t width;
        size_t offset;
        size_t shownFramebuffers;
        const char* env;
        bool target;
        uint32_t nativeWidth; // from 320 x 240
    };
    // With fewer than two known framebuffers the width alone decides: 320 is the screen and 64 is
    // a target. Once two are shown, a screen-wide image at an address that is not among them
    // becomes a target too. The 400 and 401 rows pin the edge at which a wide target switches the
    // native width from 320 to 640.
    const Row rows[] = {
        {"screen width before the video interface knows two framebuffers", 320, 0x80000, 0, nullptr, false, 320},
        {"screen width at a framebuffer it shows", 640, 0x40000, 2, nullptr, false, 640},
        {"screen width at a third address", 320, 0x80000, 2, nullptr, true, 320},
        {"another width", 64, 0x80000, 0, nullptr, true, 320},
        {"a target 400 wide", 400, 0x80000, 0, nullptr, true, 320},
        {"a target 401 wide", 401, 0x80000, 0, nullptr, true, 640},
        {"another width without render targets", 64, 0x80000, 0, "PORT_NO_RTT", false, 320},
        {"a third address without the video-interface check", 320, 0x80000, 2, "PORT_NO_VIFB_CHECK", false, 320},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A row without a switch still sets a variable, under a name meant to be unused, so that
        // one scoped object serves every row. It is set before the resets, so that whatever they
        // read from the environment already has the row's value.
        Fakes::ScopedEnv env(row.env != nullptr ? row.env : "PORT_UNUSED_SWITCH", std::string("1"));
        Rastra::RunFlags::Reset();
        Rastra::RenderTargets::Reset();
        mVi.shown.clear();
        if (row.shownFramebuffers == 2) {
            mVi.shown = {Addr(0), Addr(0x40000)};
        }
        mGfx->SetNativeDimensions(320, 240);
        ColorImage(row.width, At(row.offset));
        // The two outcomes exclude each other: a target waits as the pending address and is not
        // listed as a main framebuffer, while a screen image is listed and leaves the pending
        // address at zero.
        EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, row.target ? Addr(row.offset) : 0u);
        EXPECT_EQ(Rastra::gRunFlags.mainFbs.contains(Addr(row.offset)), !row.target);
        EXPECT_EQ(mGfx->mView.mNativeDimensions.width, row.nativeWidth);
    }
}

TEST_F(RenderTargets, TheNextScissorSizesTheAnnouncedTarget) {
    struct Row {
        uint32_t lry; // 10.2
        uint32_t height;
    };
    // Only whole rows count in 10.2 fixed point: 32 / 4 gives 8 rows and 4 / 4 gives 1. Both 0 and
    // 3 come to no whole row, so the height falls back to 16. The row of height 1 has to stay
    // last, because the checks after the loop look at the target it leaves.
    for (const Row row : {Row{32, 8}, Row{0, 16}, Row{3, 16}, Row{4, 1}}) {
        SCOPED_TRACE(row.lry);
        Rastra::RenderTargets::Reset();
        mApi.Clear();
        ColorImage(64, At(0));
        mGfx->GfxDpSetScissor(0, 0, 0, 64 * 4, row.lry);
        const Rastra::RttInfo& info = Rastra::gRenderTargets.offscreenFbs.at(Addr(0));
        EXPECT_EQ(info.w, 64u);
        EXPECT_EQ(info.h, row.height);
        EXPECT_EQ(Rastra::gRenderTargets.curOffscreenAddr, Addr(0));
        EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, 0u);
        EXPECT_TRUE(Rastra::gRunFlags.inOffscreen);
        EXPECT_TRUE(mGfx->mTargets.mFbActive);
        EXPECT_EQ(mGfx->mTargets.mActiveFrameBuffer->first, info.fb);
        // Creating the target writes its stamp over the first 16 bytes of its console memory.
        // Later lookups can tell from it whether the game has written there since.
        EXPECT_THAT(Bytes(0, 16), ElementsAreArray(StampOf(info.fb)));
    }
    const int fb = Rastra::gRenderTargets.offscreenFbs.at(Addr(0)).fb;
    // The log is cleared on each pass, so these calls belong to the last row alone, which is why
    // the expected size is 64 x 1.
    EXPECT_THAT(mApi.mLog,
                Contains(fmt::format("UpdateFramebufferParameters({}, 64, 1, 1, true, true, true, true)", fb)));
    EXPECT_THAT(mApi.mLog, Contains(fmt::format("SetFramebufferReadback({})", fb)));
    EXPECT_THAT(mApi.mLog, Contains(fmt::format("StartDrawToFramebuffer({}, 1)", fb)));
}

TEST_F(RenderTargets, AnInvertedScissorNeverSizesATarget) {
    ColorImage(64, At(0));
    // The top edge is 400 / 4 = row 100 and the bottom edge 40 / 4 = row 10, so the rectangle has
    // negative height. The image must stay pending, ready for a later valid scissor.
    mGfx->GfxDpSetScissor(0, 0, 400, 256, 40);
    EXPECT_TRUE(Rastra::gRenderTargets.offscreenFbs.empty())
        << "the inverted scissor is rejected before it sizes anything";
    EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, Addr(0));

    // Calling the sizing step directly with the same edges bypasses the scissor's own rejection.
    // The height must then fall back to 16 rows instead of wrapping to a huge unsigned number.
    mGfx->CreatePendingRenderTarget(400, 40);
    EXPECT_EQ(Rastra::gRenderTargets.offscreenFbs.at(Addr(0)).h, 16u);
}

TEST_F(RenderTargets, ANewTargetReplacesOverlappingOnesAndReusesTheirFramebuffer) {
    // The number is copied out because the record holding it is erased when the second target
    // takes over.
    const int first = Target(0, 64, 8).fb;
    const std::vector<uint8_t> zeros(16, 0);
    mApi.Clear();
    // The first target covers 64 * 8 * 2 = 1024 bytes, so one starting at 0x100 overlaps it. The
    // old framebuffer is shrunk to 1 x 1 on release and then resized for the new owner, which
    // accounts for the two parameter updates and the absence of a create call.
    const Rastra::RttInfo& second = Target(0x100, 64, 8);
    EXPECT_EQ(second.fb, first);
    EXPECT_THAT(mApi.Calls("CreateFramebuffer"), IsEmpty());
    EXPECT_THAT(mApi.Calls(fmt::format("UpdateFramebufferParameters({},", first)),
                ElementsAre(fmt::format("UpdateFramebufferParameters({}, 1, 1, 1, true, true, true, true)", first),
                            fmt::format("UpdateFramebufferParameters({}, 64, 8, 1, true, true, true, true)", first)));
    EXPECT_EQ(Rastra::gRenderTargets.offscreenFbs.size(), 1u);
    EXPECT_TRUE(Rastra::gRenderTargets.offscreenFbs.contains(Addr(0x100)));
    // The older target's drawing was read back before its framebuffer changed hands.
    EXPECT_THAT(mApi.Calls("FinishReadFramebuffer"), ElementsAre(fmt::format("FinishReadFramebuffer({})", first)));
    EXPECT_THAT(Bytes(0, 16), ElementsAreArray(zeros));
}

TEST_F(RenderTargets, ForgottenTargetsGiveTheirFramebufferToTheNextTarget) {
    const int fb = Target(0, 64, 8).fb;
    Screen(0x80000);
    // One byte anywhere inside the target is enough to forget all of it; offset 100 lies within
    // its 1024 bytes. The call queues the request, and by the end of the following lookup the
    // record is gone and its framebuffer is on the free list.
    Port_GfxForgetRenderTargets(At(100), 1);
    Rastra::Interpreter::RttHit hit;
    EXPECT_FALSE(mGfx->RttLookup(At(0), &hit));
    EXPECT_TRUE(Rastra::gRenderTargets.offscreenFbs.empty());
    EXPECT_THAT(Rastra::RttFreeFramebuffers(), ElementsAre(fb));

    EXPECT_EQ(Target(0x10000, 32, 4).fb, fb);
    EXPECT_THAT(Rastra::RttFreeFramebuffers(), IsEmpty());
    // The log was not cleared in this test, so the single create call is the first target's. The
    // second target has another size and still takes the freed framebuffer.
    EXPECT_EQ(mApi.Calls("CreateFramebuffer").size(), 1u);
}

TEST_F(RenderTargets, ForgettingCanBeSwitchedOff) {
    Fakes::ScopedEnv env("PORT_NO_RTT_FORGET", std::string("1"));
    // The reset comes after the switch is set, so that the target state starts out with the switch
    // in force.
    Rastra::RenderTargets::Reset();
    Target(0, 64, 8);
    Port_GfxForgetRenderTargets(At(0), 16);
    EXPECT_FALSE(Rastra::RttForgetsQueued());
    // Applying an empty queue must leave the target alone, so its record survives although the
    // forgotten range covers its start.
    Rastra::RttApplyForgets();
    EXPECT_EQ(Rastra::gRenderTargets.offscreenFbs.size(), 1u);
}

TEST_F(RenderTargets, DrawnPixelsReachConsoleMemoryOnlyWhenSomethingNeedsThem) {
    const int fb = Target(0, 8, 2).fb;
    std::vector<uint16_t> pixels(16);
    // Gives sixteen different values, the largest being 0x0841 * 16 = 0x8410, which still fits in
    // 16 bits. The first one's bytes, 08 and 41, differ, so a missing conversion from host order
    // to big-endian would show.
    for (size_t i = 0; i < pixels.size(); i++) {
        pixels[i] = static_cast<uint16_t>(0x0841 * (i + 1));
    }
    Picture(fb, pixels);

    Screen(0x80000);
    EXPECT_THAT(mApi.Calls("BeginReadFramebuffer"), ElementsAre(fmt::format("BeginReadFramebuffer({}, 8, 2)", fb)));
    EXPECT_THAT(Bytes(0, 16), ElementsAreArray(StampOf(fb))) << "the read is still in flight";

    // A texture load from inside the target finishes the read first.
    Timg(0, 2, 8, At(8));
    // The load takes texels 0 to 3 from byte 8 onwards, which are pixels 4 to 7 of the target. The
    // whole 8 x 2 read is finished all the same, as the loop over all 16 pixels checks.
    mGfx->GfxDpLoadBlock(7, 0, 0, 3, 0);
    for (size_t i = 0; i < pixels.size(); i++) {
        EXPECT_EQ(BigEndianAt(At(0), i), pixels[i]) << i;
    }
    // After the read-back the pixels have replaced the stamp in memory, so the record must take
    // their first 16 bytes as its new stamp. With the old one kept, the next comparison would
    // mistake the target's own pixels for a game write.
    EXPECT_THAT(Rastra::gRenderTargets.offscreenFbs.at(Addr(0)).stamp,
                ElementsAreArray(reinterpret_cast<const uint32_t*>(At(0)), 4))
        << "the target now stands for the bytes it wrote";
}

TEST_F(RenderTargets, TheEndOfARunFinishesEveryRead) {
    DisplayList dl;
    dl.Op(0xFF, (2u << 19) | 63, Addr(0));        // G_SETCIMG 64 wide
    dl.Add(0xED000000, (64u * 4) << 12 | 4 * 2);  // G_SETSCISSOR 64 x 2
    dl.Op(0xFF, (2u << 19) | 319, Addr(0x80000)); // the screen
    dl.End();
    // The pixels are supplied before the run because the framebuffer is made during it. The number
    // 3 is therefore assumed here, and the assertion after the run confirms it.
    mApi.mFbPixels[3] = std::vector<uint16_t>(128, 0xFFFF);
    Run(dl);
    ASSERT_EQ(Rastra::gRenderTargets.offscreenFbs.at(Addr(0)).fb, 3);
    EXPECT_THAT(mApi.Calls("FinishReadFramebuffer"), ElementsAre("FinishReadFramebuffer(3)"));
    EXPECT_EQ(BigEndianAt(At(0), 0), 0xFFFF);
    EXPECT_EQ(BigEndianAt(At(0), 127), 0xFFFF);
    EXPECT_EQ(*At(256), 0) << "nothing past the target";
}

TEST_F(RenderTargets, AGameWriteWhileTheReadIsInFlightWinsAndTheTargetGoesStale) {
    const int fb = Target(0, 8, 2).fb;
    Picture(fb, std::vector<uint16_t>(16, 0xFFFF));
    Screen(0x80000);
    *At(0) = 0x12;
    // The address asked about is not the byte that was written, but both lie in the same target.
    // The changed stamp shows that the game wrote there, so the pending read is dropped instead of
    // being copied over the game's data.
    Rastra::RttFinishIfPending(At(4), 1);
    EXPECT_TRUE(Rastra::gRenderTargets.rttPending.empty());
    EXPECT_EQ(*At(0), 0x12);
    // Pixel 8 starts at byte 16, just past the stamp. It would hold 0xFFFF if the read had landed,
    // so its zero shows that no part of the framebuffer was copied.
    EXPECT_EQ(BigEndianAt(At(0), 8), 0) << "the read was discarded";

    testing::internal::CaptureStderr();
    {
        Fakes::ScopedEnv log("PORT_TEXLOG", std::string("1"));
        Rastra::Interpreter::RttHit hit;
        // The lookup compares memory with the stamp, finds them different, erases the record and
        // frees its framebuffer. The trace captured around it names the reason.
        EXPECT_FALSE(mGfx->RttLookup(At(4), &hit)) << "a texture there decodes console memory";
    }
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("[rtt] dropped stale target at "));
    EXPECT_TRUE(Rastra::gRenderTargets.offscreenFbs.empty());
    EXPECT_THAT(Rastra::RttFreeFramebuffers(), ElementsAre(fb));
}

TEST_F(RenderTargets, LookupGivesTheTargetAndTheRowAndColumnOfTheAddress) {
    const int fb = Target(0, 64, 8).fb;
    Screen(0x80000);
    Rastra::Interpreter::RttHit hit;
    // A row is 64 * 2 = 128 bytes, so byte offset 394 is three full rows and 10 bytes over, which
    // is five 16-bit pixels: row 3, column 5.
    ASSERT_TRUE(mGfx->RttLookup(At(64 * 2 * 3 + 10), &hit));
    EXPECT_EQ(hit.fb, fb);
    EXPECT_EQ(hit.w, 64u);
    EXPECT_EQ(hit.h, 8u);
    EXPECT_EQ(hit.offT, 3.0f);
    EXPECT_EQ(hit.offS, 5.0f);
    EXPECT_FALSE(mGfx->RttLookup(At(64 * 8 * 2), &hit)) << "just past the target";
    EXPECT_FALSE(mGfx->RttLookup(nullptr, &hit));

    Fakes::ScopedEnv env("PORT_NO_RTT_SAMPLE", std::string("1"));
    EXPECT_FALSE(mGfx->RttLookup(At(0), &hit));
}

// Triangles of one state skip the lookup of a texture that lay in no target, until a target or a read-back comes or
// goes or a forget is queued: after each, the next lookup must be made again.
TEST_F(RenderTargets, AMissIsKnownOnlyUntilATargetOrReadBackComesOrGoes) {
    struct MissCase {
        const char* name;
        std::function<void()> change;
        bool hitsAfter;
    };
    const MissCase cases[] = {
        {"a target made over the address",
         [this] {
             Target(0x1000, 8, 2);
             Screen(0x80000);
         },
         true},
        {"a target made elsewhere", [this] { Target(0x4000, 8, 2); }, false},
        {"the read-backs finished", [] { Rastra::RttFinishReadbacks(); }, false},
        {"a forget queued", [this] { Port_GfxForgetRenderTargets(At(0), 16); }, false},
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.name);
        Target(0, 8, 2);
        Screen(0x80000);
        // A read-back has to be in flight here, or the case that finishes the read-backs would
        // have nothing to change.
        ASSERT_FALSE(Rastra::gRenderTargets.rttPending.empty());
        Rastra::Interpreter::RttHit hit;
        ASSERT_FALSE(mGfx->RttLookup(At(0x1000), &hit));
        EXPECT_TRUE(Rastra::RttKnownMiss(At(0x1000)));
        EXPECT_FALSE(Rastra::RttKnownMiss(At(0x1002))) << "only the address looked up";
        ASSERT_FALSE(mGfx->RttLookup(At(0x1000), &hit));
        EXPECT_TRUE(Rastra::RttKnownMiss(At(0x1000))) << "a lookup that changes nothing keeps it";

        // A change anywhere discards the remembered miss, even one that does not concern this
        // address. Only the first case makes the repeated lookup succeed, since it alone places a
        // target at 0x1000.
        c.change();
        EXPECT_FALSE(Rastra::RttKnownMiss(At(0x1000)));
        EXPECT_EQ(mGfx->RttLookup(At(0x1000), &hit), c.hitsAfter);
        // Rebuilds the fixture by hand so that no target of one case reaches the next. The set-up
        // has to come last, because the test framework runs its own tear-down once more after the
        // body.
        TearDown();
        SetUp();
    }
}

// Triangles already batched with a target's framebuffer as their texture are drawn before that framebuffer is shrunk
// for reuse; the next rectangle decodes console memory instead.
TEST_F(RenderTargets, TrianglesBatchedFromAForgottenTargetAreDrawnBeforeItsFramebufferIsReleased) {
    const int fb = Target(0, 32, 32).fb;
    Screen(0x80000);
    Timg(0, 2, 32, At(0));
    Tile(7, 0, 2, 0, 0);
    mGfx->GfxDpLoadBlock(7, 0, 0, 32 * 32 - 1, 0);
    // Eight 64-bit words per row are 64 bytes, matching the 32 texels of 16 bits in one row of the
    // target, so the tile can be drawn straight from its framebuffer.
    Tile(0, 0, 2, 8, 0);
    TileTexels(0, 32, 32);
    Zdp().other_mode_h = 2u << 20; // copy mode: TEXEL0 straight through
    mApi.Clear();
    // In copy mode the last pixel is included, so 0 to 124 in 10.2 covers pixels 0 to 31. The
    // horizontal step of 4096 is 4.0 in 5.10 fixed point, as copy mode moves four texels per
    // cycle; the vertical step of 1024 is 1.0.
    mGfx->GfxDpTextureRectangle(0, 0, 124, 124, 0, 0, 0, 4096, 1024, false);
    ASSERT_THAT(mApi.Calls("SelectTextureFb"), ElementsAre(fmt::format("SelectTextureFb({})", fb)));
    ASSERT_THAT(mApi.Calls("DrawTriangles"), IsEmpty()) << "still batched";

    Port_GfxForgetRenderTargets(At(0), 16);
    // The first rectangle is still batched when the forget is queued. Drawing the second one makes
    // the interpreter deal with both, and the batch has to go out before the framebuffer it
    // samples is shrunk.
    mGfx->GfxDpTextureRectangle(400, 0, 524, 124, 0, 0, 0, 4096, 1024, false);
    mGfx->Flush();
    const auto& log = mApi.mLog;
    const auto draw =
        std::find_if(log.begin(), log.end(), [](const std::string& c) { return c.starts_with("DrawTriangles"); });
    // The release shows in the log as the resize to 1 x 1. Comparing its position with that of the
    // first draw proves the order, which the end state alone could not.
    const auto release = std::find(log.begin(), log.end(),
                                   fmt::format("UpdateFramebufferParameters({}, 1, 1, 1, true, true, true, true)", fb));
    ASSERT_NE(draw, log.end());
    ASSERT_NE(release, log.end());
    EXPECT_LT(draw - log.begin(), release - log.begin());
    EXPECT_EQ(mApi.Calls("SelectTextureFb").size(), 1u)
        << "the second rectangle does not sample the released framebuffer";
    EXPECT_EQ(mApi.Calls("DrawTriangles").size(), 2u);
}

TEST_F(RenderTargets, ATargetNeverReachesPastTheMemoryItsOwnerHolds) {
    // A strip of 64 x 1 pixels in a pool block of 128 bytes, announced with a scissor of no height.
    Block(0x1000, 128);
    std::fill(At(0x1000 + 128), At(0x1000 + 4096), uint8_t{0xAA});
    ColorImage(64, At(0x1000));
    // No height would normally mean 16 rows, or 2048 bytes, but the block holds 128, exactly one
    // row. The target is cut to that, and the 0xAA bytes behind the block reveal any overrun.
    mGfx->GfxDpSetScissor(0, 0, 0, 64 * 4, 0);
    const Rastra::RttInfo& info = Rastra::gRenderTargets.offscreenFbs.at(Addr(0x1000));
    EXPECT_EQ(info.h, 1u);
    EXPECT_EQ(info.bytes, 128u);
    // Supplies all 16 rows, so a read-back that ignored the block's size would write as far as
    // offset 2047, the last byte checked below.
    Picture(info.fb, std::vector<uint16_t>(64 * 16, 0x1234));
    Screen(0x80000);
    Rastra::RttFinishReadbacks();
    EXPECT_EQ(BigEndianAt(At(0x1000), 63), 0x1234);
    EXPECT_EQ(*At(0x1000 + 128), 0xAA);
    EXPECT_EQ(*At(0x1000 + 2047), 0xAA);

    // Less than one row: the read-back is cut at the block's end.
    Block(0x3000, 40);
    std::fill(At(0x3000), At(0x3000 + 256), uint8_t{0xAA});
    // Four rows of 128 bytes are asked for and 40 bytes are there. The height stays at one row,
    // while the byte count limits the copy to 20 pixels, so pixel 19 is the last one written.
    const Rastra::RttInfo& narrow = Target(0x3000, 64, 4);
    EXPECT_EQ(narrow.h, 1u);
    EXPECT_EQ(narrow.bytes, 40u);
    Picture(narrow.fb, std::vector<uint16_t>(64, 0x1234));
    Screen(0x80000);
    Rastra::RttFinishReadbacks();
    EXPECT_EQ(BigEndianAt(At(0x3000), 19), 0x1234);
    EXPECT_EQ(*At(0x3000 + 40), 0xAA);

    // Too small for a stamp: drawn, but never stamped, read back or sampled.
    Block(0x5000, 8);
    std::fill(At(0x5000), At(0x5000 + 64), uint8_t{0x55});
    mApi.Clear();
    // The block's 8 bytes cannot hold a 16-byte stamp. With no stamp a game write could not be
    // noticed, so the target takes no part in read-backs or lookups.
    Target(0x5000, 32, 4);
    Screen(0x80000);
    EXPECT_THAT(mApi.Calls("BeginReadFramebuffer"), IsEmpty());
    EXPECT_EQ(*At(0x5000), 0x55);
    EXPECT_EQ(*At(0x5000 + 8), 0x55);
    Rastra::Interpreter::RttHit hit;
    EXPECT_FALSE(mGfx->RttLookup(At(0x5000), &hit));
}

// A console list can point the colour image into its own data, which ends where the port's memory map says.
TEST_F(RenderTargets, AReadBackIntoConsoleDataStopsAtItsEnd) {
    // Being static, it can be used in the lambda below without a capture, which keeps the lambda
    // convertible to a plain function pointer.
    static uint8_t* sConsoleData;
    sConsoleData = At(0x2000);
    // Answers with the bytes left from the address to the end of the 100-byte region, and with 0
    // for an address outside it.
    Rastra::gPortServices.rawExtent = [](const void* p) -> size_t {
        const auto* at = static_cast<const uint8_t*>(p);
        return at >= sConsoleData && at < sConsoleData + 100 ? static_cast<size_t>(sConsoleData + 100 - at) : 0;
    };
    std::fill(At(0x2000 + 100), At(0x2000 + 512), uint8_t{0xAA});
    const Rastra::RttInfo& info = Target(0x2000, 64, 4);
    // 64 x 4 pixels would take 512 bytes. The extent cuts this to 100, which is 50 pixels, so
    // pixel 49 is the last one written back.
    EXPECT_EQ(info.bytes, 100u);
    Picture(info.fb, std::vector<uint16_t>(64 * 4, 0x1234));
    Screen(0x80000);
    Rastra::RttFinishReadbacks();
    EXPECT_EQ(BigEndianAt(At(0x2000), 49), 0x1234);
    EXPECT_EQ(*At(0x2000 + 100), 0xAA);
    EXPECT_EQ(*At(0x2000 + 511), 0xAA);
    // The services are global, so the hook is removed before the test ends; it would otherwise go
    // on describing this test's memory.
    Rastra::gPortServices.rawExtent = nullptr;
}

TEST_F(RenderTargets, AnImageAtAnUnresolvedConsoleAddressIsDrawnButNeverTouched) {
    // The console address is used as a bare pointer value, with no host memory set up for it here.
    // The target can be drawn into, but stamping it or reading it back would access that address.
    auto* console = reinterpret_cast<void*>(uintptr_t{0x80123400});
    ColorImage(64, console);
    Scissor(64, 4);
    ASSERT_EQ(Rastra::gRenderTargets.offscreenFbs.size(), 1u);
    EXPECT_TRUE(mGfx->mTargets.mFbActive);
    Screen(0x80000);
    EXPECT_THAT(mApi.Calls("BeginReadFramebuffer"), IsEmpty());
}

TEST_F(RenderTargets, PreservedImagesStartWithTheirConsolePixels) {
    struct Row {
        uint16_t console;
        uint8_t r, g, b, a;
    };
    // Pixels are 5-5-5-1, with red on top and alpha in the lowest bit. 0x8421 has 16 in each
    // colour, and 16 * 255 / 31 rounds down to 131; repeating the top bits instead would give 132,
    // so this row fixes the conversion formula.
    const Row rows[] = {{0xF801, 255, 0, 0, 255},     {0x07C0, 0, 255, 0, 0}, {0x003E, 0, 0, 255, 0},
                        {0x8421, 131, 131, 131, 255}, {0x0001, 0, 0, 0, 255}, {0x0000, 0, 0, 0, 0}};
    for (size_t i = 0; i < std::size(rows); i++) {
        *At(2 * i) = static_cast<uint8_t>(rows[i].console >> 8);
        *At(2 * i + 1) = static_cast<uint8_t>(rows[i].console);
    }
    // The marker must be set before the image is announced and serves one image only: the second
    // target below is made without setting it again and gets no initial picture.
    Rastra::gRunFlags.preserveNextColorImage = true;
    const int fb = Target(0, 8, 1).fb;
    ASSERT_TRUE(mApi.mFbInitialized.contains(fb));
    const Fakes::Upload& picture = mApi.mFbInitialized.at(fb);
    EXPECT_EQ(picture.width, 8u);
    EXPECT_EQ(picture.height, 1u);
    for (size_t i = 0; i < std::size(rows); i++) {
        SCOPED_TRACE(rows[i].console);
        EXPECT_THAT(picture.Texels(static_cast<uint32_t>(i), 0),
                    ElementsAre(rows[i].r, rows[i].g, rows[i].b, rows[i].a));
    }
    // Without the marker a new target starts as the API leaves it.
    mApi.mFbInitialized.clear();
    Target(0x2000, 8, 1);
    EXPECT_TRUE(mApi.mFbInitialized.empty());
}

TEST_F(RenderTargets, AReselectedTargetTheGameWroteIntoIsReloaded) {
    const int fb = Target(0, 8, 2).fb;
    Screen(0x80000);
    // Completes the read-back first, so the writes below meet a settled target and not a read in
    // flight.
    Rastra::RttFinishReadbacks();
    for (size_t i = 0; i < 16; i++) {
        *At(2 * i) = 0xF8;
        *At(2 * i + 1) = 0x01;
    }
    mApi.Clear();
    // Selecting the image is enough, with no scissor after it, because the record already has a
    // size. The overwritten stamp gives the game's write away, so memory is loaded into the same
    // framebuffer and then stamped afresh.
    ColorImage(8, At(0));
    EXPECT_THAT(mApi.Calls("InitializeFramebuffer"), ElementsAre(fmt::format("InitializeFramebuffer({}, 8, 2)", fb)));
    EXPECT_THAT(mApi.mFbInitialized.at(fb).Texels(7, 1), ElementsAre(255, _, _, _));
    EXPECT_THAT(Bytes(0, 16), ElementsAreArray(StampOf(fb)));
    EXPECT_EQ(Rastra::gRenderTargets.curOffscreenAddr, Addr(0));
    EXPECT_THAT(mApi.Calls("CreateFramebuffer"), IsEmpty()) << "selected again, not made again";
}

TEST_F(RenderTargets, ReplayPassesDrawNoTargets) {
    const int fb = Target(0, 64, 8).fb;
    Screen(0x80000);
    Rastra::RttFinishReadbacks();
    mGfx->mCycle.mReplayPass = true;
    mApi.Clear();
    // With the replay pass on, an unknown image is not even made pending. The skip flag is raised
    // instead and stays up until the screen is selected again.
    ColorImage(64, At(0x10000));
    EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, 0u) << "no new target during a replay pass";
    EXPECT_TRUE(Rastra::gRunFlags.replaySkipTarget);

    // A target that already exists is still selected during a replay pass, but the rectangle drawn
    // next must not reach it, and leaving it must start no read-back.
    ColorImage(64, At(0));
    EXPECT_EQ(Rastra::gRenderTargets.curOffscreenAddr, Addr(0));
    EXPECT_THAT(mApi.Calls("StartDrawToFramebuffer"), ElementsAre(fmt::format("StartDrawToFramebuffer({}, 1)", fb)));
    mGfx->GfxDpFillRectangle(0, 0, 40, 40);
    Screen(0x80000);
    EXPECT_THAT(mApi.Calls("BeginReadFramebuffer"), IsEmpty());
    EXPECT_FALSE(Rastra::gRunFlags.replaySkipTarget);
    EXPECT_THAT(mApi.Calls("DrawTriangles"), IsEmpty());
}

TEST_F(RenderTargets, TheDepthImageAsAShownImageSelectsNoFramebuffer) {
    mGfx->GfxDpSetZImage(At(0x90000));
    // Starts at 640 because a 320-wide image accepted as the screen would change the native width,
    // and starting at 320 would hide that.
    mGfx->SetNativeDimensions(640, 480);
    ColorImage(320, At(0x90000));
    EXPECT_TRUE(Rastra::gRunFlags.mainFbs.empty());
    EXPECT_EQ(mGfx->mView.mNativeDimensions.width, 640u);
    EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, 0u);

    // With two shown framebuffers known and neither at the depth address, the same image now
    // counts as a target at a third address.
    mVi.shown = {Addr(0), Addr(0x40000)};
    ColorImage(320, At(0x90000));
    EXPECT_EQ(Rastra::gRunFlags.pendingOffscreenAddr, Addr(0x90000))
        << "an unshown depth image is a target like any other";
}

TEST_F(RenderTargets, ColourImageTraceNamesTheImage) {
    Fakes::ScopedEnv log("PORT_TEXLOG", std::string("1"));
    testing::internal::CaptureStderr();
    ColorImage(64, At(0));
    Scissor(64, 2);
    const std::string text = testing::internal::GetCapturedStderr();
    // The trace prints the width as the command encodes it, one less than the real width, so 64
    // appears as 63.
    EXPECT_THAT(text, HasSubstr(fmt::format("[cimg] fmt=0 siz=2 w=63 addr={}\n", static_cast<void*>(At(0)))));
    EXPECT_THAT(text, HasSubstr("[rtt] created fb 3 for 64x2\n"));
}

} // namespace

namespace {

// An interpreter of its own on its own recording API, made as the program makes one. `storage`, when given, is where
// it is placed, so that a later one can be put at an earlier one's address.
struct SuccessionRenderer {
    // The interpreter is given raw pointers to the API and the window. Members are destroyed in
    // reverse order, so declaring these two first keeps them alive until this object has let go of
    // the interpreter.
    Fakes::RecordingRenderingApi api;
    Fakes::FakeWindowBackend window;
    std::shared_ptr<Rastra::Interpreter> gfx;

    explicit SuccessionRenderer(void* storage = nullptr) {
        // In caller-supplied storage the deleter runs the destructor only and frees nothing. The
        // storage belongs to the caller and must outlive the interpreter.
        gfx = storage == nullptr
                  ? std::make_shared<Rastra::Interpreter>()
                  : std::shared_ptr<Rastra::Interpreter>(new (storage) Rastra::Interpreter(),
                                                         [](Rastra::Interpreter* p) { p->~Interpreter(); });
        Rastra::GfxSetInstance(gfx);
        gfx->SetGfxDebugger(std::make_shared<Rastra::GfxDebugger>());
        gfx->Init(&window, &api, "Test", false, 640, 480, 0, 0, nullptr, nullptr);
        gfx->mTargets.mRendersToFb = true;
        // Drops the calls made by the set-up, so the log compared later starts with the scene.
        api.Clear();
    }

    // Two frames of the scene; every call the API saw.
    std::vector<std::string> Draw(DisplayList& scene) {
        std::unordered_map<Rastra::MtxS*, Rastra::MtxF> none;
        // The second frame meets the target and texture state that the first one left, so reuse is
        // compared as well as creation.
        for (int frame = 0; frame < 2; frame++) {
            gfx->StartFrame();
            gfx->Run(scene.Data(), none);
            gfx->EndFrame();
        }
        return api.mLog;
    }
};

// Raw memory with the size and alignment of an interpreter, so that two can be built in it one
// after the other at the same address.
struct alignas(Rastra::Interpreter) SuccessionStorage {
    std::byte bytes[sizeof(Rastra::Interpreter)];
};

// What one interpreter leaves in the process (render-target records naming its API's framebuffers, the triangle
// set-up it kept) must never shape what the next one sends to its own API.
TEST_F(RenderTargets, EveryInterpreterDrawsTheSceneAsTheFirstDid) {
    const Rastra::MtxS identity = Identity();
    const std::vector<Rastra::RastraVtx> vertices = {
        Vtx(-100, -100, 0, 0, 0, 255, 0, 0, 255), Vtx(100, -100, 0, 256, 0, 0, 255, 0, 255),
        Vtx(0, 100, 0, 0, 256, 0, 0, 255, 255), Vtx(100, 100, 0, 256, 256, 255, 255, 0, 255)};
    std::vector<uint16_t> texels(64, 0xF801);
    TexList scene;
    // The matrix command stores its push bit inverted, hence the exclusive or with 1: both
    // matrices are loaded without a push.
    scene.Op(0xDA, (0x4 | 0x2) ^ 1, Ptr(&identity)); // projection load
    scene.Op(0xDA, 0x2 ^ 1, Ptr(&identity));         // model-view load
    scene.Op(0xFC, static_cast<uint32_t>(kShadeCombine >> 32) & 0xFFFFFF, kShadeCombine & 0xFFFFFFFF);
    // Loads four vertices; the second field is the end index, 4, so they fill slots 0 to 3.
    // Triangle commands store each index doubled, which is why the shifts are 17, 9 and 1 instead
    // of 16, 8 and 0.
    scene.Op(0x01, 4 << 12 | 4 << 1, Ptr(vertices.data()));
    // A 64 x 16 render target with three triangles of one state, as a model's.
    scene.Op(0xFF, (2u << 19) | 63, Addr(0));
    scene.Add(0xED000000, (64u * 4) << 12 | 16 * 4);
    for (int i = 0; i < 3; i++) {
        scene.Op(0x05, 0 << 17 | 1 << 9 | 2 << 1);
    }
    // Then the screen, shaded and textured.
    scene.Op(0xFF, (2u << 19) | 319, Addr(0x80000));
    scene.Add(0xED000000, (320u * 4) << 12 | 240 * 4);
    scene.Op(0x06, 0 << 17 | 1 << 9 | 2 << 1, 1 << 17 | 3 << 9 | 2 << 1);
    scene.SetTimg(0, 2, 8, texels.data()).SetTile(7, 0, 2, 0, 0).LoadBlock(7, 63);
    // Two 64-bit words per row hold eight 16-bit texels, and the tile's far corner is 7 in 10.2,
    // making it 8 x 8, the 64 texels loaded above.
    scene.SetTile(0, 0, 2, 2, 0).SetTileSize(0, 0, 0, 7 << 2, 7 << 2);
    scene.Op(0xD7, 0x02, 0xFFFFFFFF); // texturing on, tile 0
    scene.Op(0xFC, static_cast<uint32_t>(kTexelCombine >> 32) & 0xFFFFFF, kTexelCombine & 0xFFFFFFFF);
    scene.Op(0x05, 1 << 17 | 3 << 9 | 2 << 1);
    scene.Op(0xDF);

    std::vector<std::string> first;
    {
        SuccessionRenderer renderer;
        first = renderer.Draw(scene);
        renderer.gfx->Destroy();
    }
    // Makes sure the reference log contains a new target, a texture upload and a merged batch.
    // Without these the comparisons below could agree while exercising nothing of interest.
    ASSERT_THAT(first, Contains(HasSubstr("CreateFramebuffer() -> 3")));
    ASSERT_THAT(first, Contains(HasSubstr("UploadTexture")));
    ASSERT_THAT(first, Contains("DrawTriangles(81, 3)")) << "the target's three triangles in one batch";

    {
        SCOPED_TRACE("after one that was destroyed");
        SuccessionRenderer renderer;
        EXPECT_EQ(renderer.Draw(scene), first);
        renderer.gfx->Destroy();
    }
    {
        SCOPED_TRACE("after one that went without Destroy");
        {
            // The inner scope ends this renderer before the next is built, with no call to
            // `Destroy`, so whatever only that call cleans up is still there.
            SuccessionRenderer abandoned;
            abandoned.Draw(scene);
        }
        SuccessionRenderer renderer;
        EXPECT_EQ(renderer.Draw(scene), first);
        renderer.gfx->Destroy();
    }
    {
        SCOPED_TRACE("while an earlier one still lives");
        // Stays alive to the end of the block, so its records are in the process while the second
        // renderer takes over as the current instance.
        SuccessionRenderer earlier;
        earlier.Draw(scene);
        SuccessionRenderer renderer;
        EXPECT_EQ(renderer.Draw(scene), first);
        renderer.gfx->Destroy();
    }
    {
        SCOPED_TRACE("at the address of one that went without Destroy");
        auto storage = std::make_unique<SuccessionStorage>();
        {
            SuccessionRenderer abandoned(storage.get());
            abandoned.Draw(scene);
        }
        SuccessionRenderer renderer(storage.get());
        // Confirms that the address really is reused; a leftover keyed by the interpreter's
        // address would then seem to belong to the new one.
        ASSERT_EQ(static_cast<void*>(renderer.gfx.get()), static_cast<void*>(storage.get()));
        EXPECT_EQ(renderer.Draw(scene), first);
        renderer.gfx->Destroy();
    }
}

} // namespace
