/*
 * A background loader is driven from a game thread over a small made-up ROM, and what it leaves in
 * its load context is checked. Each scene starts the loader thread, opens the archives and
 * allocates a context; only then can it request a load and later poll or wait for the reply. The
 * context is updated when the game thread picks the reply up, so the tests watch its pending bits,
 * buffer index and result pointers around those calls. Thread priorities decide when the loader
 * gets to run, and one test uses this to look for late writes into released memory.
 */
#include "fakes/GameStorageFixture.h"

#include "fakes/ModelFragments.h"
#include "game/models/model_loader.h"
#include "game/records/session_context.h"
#include "port/lift/addrmap.h"

#include <cstring>
#include <vector>

using namespace StorageTesting;
using namespace ModelFragments;

namespace {

constexpr OSPri kGameStatePri = 20;
constexpr u32 kLoaderTestRomBytes = 0x540000;
// The push and the pop in the last test must be given the same tag.
constexpr u32 kSceneTag = 0x5343454E; // "SCEN"

bool InModelBuffer(const void* p, const void* buffer) {
    const auto* base = static_cast<const u8*>(buffer);
    // The lower bound is strict, so a pointer to the very start of the buffer does not count as a
    // model inside it. A null buffer gives false.
    return base != nullptr && p > base && p < base + MODEL_BUFFER_SIZE;
}

bool BlobInside(const void* start, size_t size) {
    const PortVBlob* blobs = Port::AddressMap::VBlobs();
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        const auto* host = blobs[n].host;
        // Only a blob's first byte is tested, against a range that excludes its end. Entries with
        // a null host are skipped.
        if (host != nullptr && host >= static_cast<const u8*>(start) && host < static_cast<const u8*>(start) + size) {
            return true;
        }
    }
    return false;
}

// The background loader over a synthetic ROM with three models and two battle-animation files, driven from a
// console thread at the game-state thread's priority.
class ModelLoaderTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // The image is sized and zeroed before the archives are copied in, and it is loaded only
        // once both are in place.
        mRom.resize(kLoaderTestRomBytes, 0);
        Put(MODEL_ARCHIVE_ROM, MakeArchive(239, {MakeModel({.modelId = 1}).bytes, MakeModel({.modelId = 2}).bytes,
                                                 MakeModel({.modelId = 3}).bytes}));
        // The ids tell the files apart: file 0 starts at 0x100, so its second entry is 0x101, and
        // file 1 starts at 0x200.
        Put(BATTLE_ANIM_ARCHIVE_ROM, MakeArchive(18, {MakeResourceFile(0x100, 2, 1), MakeResourceFile(0x200, 1, 2)}));
        LoadRom();
    }

    // Blocks the calling console thread until a thread of the lowest priority has run, so that every thread
    // between them (the loader, the storage thread) has run first.
    void LetLowerThreadsRun() {
        // The queue and its slot live on this stack frame, so the function may return only after
        // the message has arrived.
        OSMesgQueue done;
        OSMesg slot[1];
        port_osCreateMesgQueue(&done, slot, 1);
        // Each call uses a new thread id, 40 and then 41 and so on. At priority 1 the thread gets
        // its turn only once the higher ones are blocked or finished.
        Start(static_cast<OSId>(40 + mLowRuns++), 1, [&done] { port_osSendMesg(&done, OsTesting::Msg(1), 1); });
        port_osRecvMesg(&done, nullptr, 1);
    }

    void Scene(const std::function<void()> body) {
        RunGame(
            [&] {
                // The loader thread and the archives have to be ready before the body asks for
                // anything. An ASSERT that fails in the body leaves just that lambda, and checks
                // placed after Scene still run.
                VorpIcon_StartThread();
                VorpIcon_OpenModelArchives();
                body();
            },
            kGameStatePri);
    }

    int mLowRuns = 0;
};

TEST_F(ModelLoaderTest, ModelLoadsInTheBackgroundAndIsPickedUp) {
    Scene([&] {
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS);
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(VorpIcon_PollFrameLoad(ctx), 0) << "nothing asked yet";
        EXPECT_EQ(VorpIcon_RequestFrameLoad(ctx, 2, ModelColorVariant{}), 1);
        // The refused request is not queued either: the model picked up below is number 2.
        EXPECT_EQ(VorpIcon_RequestFrameLoad(ctx, 3, ModelColorVariant{}), 0) << "one model request at a time";
        EXPECT_EQ(ctx->pendingLoads, MODEL_PENDING_MODEL);
        // Waiting blocks until the reply is there, then clears the pending bit and fills in the
        // model, its size and the buffer index.
        EXPECT_EQ(VorpIcon_WaitFrameLoad(ctx), 1);
        EXPECT_EQ(ctx->pendingLoads, 0);
        ASSERT_NE(ctx->loadedModel, nullptr);
        EXPECT_EQ(ctx->loadedModel->modelId, 2);
        EXPECT_GT(ctx->modelSize, 32);
        EXPECT_EQ(ctx->bufferIndex, 0);
        const auto* base = static_cast<u8*>(ctx->modelBuffers[0]);
        EXPECT_TRUE(reinterpret_cast<u8*>(ctx->loadedModel) > base &&
                    reinterpret_cast<u8*>(ctx->loadedModel) < base + MODEL_BUFFER_SIZE)
            << "built in the context's own buffer";
    });
}

TEST_F(ModelLoaderTest, ShownModelAskedAgainRepliesAtOnceAndDoubleBufferingAlternates) {
    Scene([&] {
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS | MODEL_CONTEXT_DOUBLE_BUFFERED);
        ModelColorVariant tint{};
        tint.valueShift = 2;
        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 1, tint), 1);
        ASSERT_EQ(VorpIcon_WaitFrameLoad(ctx), 1);
        // The first load goes to buffer 1 because index 0 counts as the one on show, even before
        // anything has been loaded.
        EXPECT_EQ(ctx->bufferIndex, 1) << "loaded into the second buffer";
        ModelLoadResult* first = ctx->loadedModel;
        EXPECT_TRUE(InModelBuffer(first, ctx->modelBuffers[1]));

        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 1, tint), 1);
        // Polling does not block, so the loader has had no chance to run; a result of 1 means that
        // the request itself produced the reply. Model number and variant must both match what is
        // shown.
        EXPECT_EQ(VorpIcon_PollFrameLoad(ctx), 1) << "the reply is there without the loader running";
        EXPECT_EQ(ctx->bufferIndex, 1);
        EXPECT_EQ(ctx->loadedModel, first);

        // The same model with raw variant 0 instead of the tint is a new load. It goes to buffer
        // 0, so the pointer kept in first can still be read.
        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 1, ModelColorVariant{}), 1);
        ASSERT_EQ(VorpIcon_WaitFrameLoad(ctx), 1);
        EXPECT_EQ(ctx->bufferIndex, 0) << "another variant is loaded into the other buffer";
        EXPECT_TRUE(InModelBuffer(ctx->loadedModel, ctx->modelBuffers[0]));
        EXPECT_EQ(ctx->colorVariant.raw, 0u);
        EXPECT_EQ(first->modelId, 1) << "the model shown before is untouched";
    });
}

TEST_F(ModelLoaderTest, FailedLoadKeepsThePreviousModel) {
    Scene([&] {
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS);
        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 3, ModelColorVariant{}), 1);
        ASSERT_EQ(VorpIcon_WaitFrameLoad(ctx), 1);
        ModelLoadResult* shown = ctx->loadedModel;
        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 40, ModelColorVariant{}), 1);
        // A result of 1 says that a reply came, not that the load worked. Model 40 is not in the
        // archive, and a caller can tell only from the unchanged loadedModel.
        EXPECT_EQ(VorpIcon_WaitFrameLoad(ctx), 1);
        EXPECT_EQ(ctx->loadedModel, shown);
        EXPECT_EQ(ctx->pendingLoads, 0);
    });
}

TEST_F(ModelLoaderTest, WaitingWithNothingInFlightDoesNotBlock) {
    Scene([&] {
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS | MODEL_CONTEXT_BACKGROUND);
        // A return of 0 means nothing was pending; blocking here would hang the game thread, as no
        // reply would ever come.
        EXPECT_EQ(VorpIcon_WaitFrameLoad(ctx), 0);
        EXPECT_EQ(VorpIcon_WaitBackgroundLoad(ctx), 0);
    });
}

TEST_F(ModelLoaderTest, BackgroundListFillsTheCallersArrayAndStopsAtAMissingFile) {
    Scene([&] {
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_BACKGROUND);
        EXPECT_EQ(VorpIcon_RequestFrameLoad(ctx, 1, ModelColorVariant{}), 0) << "no model buffers";
        // The list ends at -1. The loader works through it in order, so file 1 fills tables[0] and
        // file 0 fills tables[1].
        s16 files[] = {1, 0, 9, 1, -1};
        ResourceTableEntry* tables[5];
        // Filling with 0xEE makes untouched entries differ from null, so a null in tables[2] shows
        // that the loader wrote it.
        std::memset(tables, 0xEE, sizeof tables);
        ASSERT_EQ(VorpIcon_RequestBackgroundLoad(ctx, files, tables), 1);
        EXPECT_EQ(VorpIcon_RequestBackgroundLoad(ctx, files, tables), 0);
        ASSERT_EQ(VorpIcon_WaitBackgroundLoad(ctx), 1);
        ASSERT_NE(tables[0], nullptr);
        EXPECT_EQ(tables[0][0].id, 0x200);
        ASSERT_NE(tables[1], nullptr);
        EXPECT_EQ(tables[1][1].id, 0x101);
        EXPECT_EQ(tables[2], nullptr) << "file 9 does not exist: the list ends there";
        // The result is the caller's own array and not a copy, so the array has to outlive the
        // load.
        EXPECT_EQ(ctx->loadedBackground, tables);
        EXPECT_GT(ctx->backgroundSize, 32);
    });
}

TEST_F(ModelLoaderTest, BattleSideRequestsItsBackgroundAndWaitsWhenAsked) {
    Scene([&] {
        BattleSide side{};
        side.modelLoadContext = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS | MODEL_CONTEXT_BACKGROUND);
        s16 files[] = {0, -1};
        ResourceTableEntry* tables[2] = {};
        side.backgroundFileList = files;
        side.background = tables;
        // The low five bits carry a value of the caller's own, here 3, which the load must leave
        // alone. With the wait flag set, request and pickup both happen inside the one call.
        side.backgroundLoadFlags = SIDE_LOAD_WANTED | SIDE_LOAD_WAIT | 0x03;
        VorpIcon_RequestBackgroundForObject(&side);
        EXPECT_EQ(side.backgroundLoadFlags, 0x03) << "after the wait only the low five bits stay";
        ASSERT_EQ(side.background, tables);
        EXPECT_NE(tables[0], nullptr);

        side.backgroundLoadFlags = SIDE_LOAD_WANTED | 0x01;
        VorpIcon_RequestBackgroundForObject(&side);
        EXPECT_EQ(side.backgroundLoadFlags, SIDE_LOAD_WANTED | SIDE_LOAD_IN_FLIGHT | 0x01);
        VorpIcon_RequestBackgroundForObject(&side);
        EXPECT_EQ(side.backgroundLoadFlags, SIDE_LOAD_WANTED | SIDE_LOAD_IN_FLIGHT | 0x01) << "already in flight";
        // Without the wait flag the game thread has to block somewhere for the loader to run;
        // after this the poll finds the reply and swaps wanted and in-flight for done.
        LetLowerThreadsRun();
        VorpIcon_PollBackgroundForObject(&side);
        EXPECT_EQ(side.backgroundLoadFlags, SIDE_LOAD_DONE | 0x01);

        // The model request is made directly on the context, so the in-flight flag is set by hand
        // for the wait function to act on.
        side.modelFlags = SIDE_LOAD_IN_FLIGHT | 0x02;
        ASSERT_EQ(VorpIcon_RequestFrameLoad(side.modelLoadContext, 2, ModelColorVariant{}), 1);
        VorpIcon_WaitFrameLoadForObject(&side);
        EXPECT_EQ(side.modelFlags, SIDE_LOAD_DONE | 0x02);
        ASSERT_NE(side.loadedModel, nullptr);
        EXPECT_EQ(side.loadedModel->modelId, 2);
    });
}

// A scene that ends while its model is still loading: the pop waits for the loader, so nothing is written into
// the memory the pop released, and the loaded fragment stops resolving console addresses.
TEST_F(ModelLoaderTest, PoppingTheScenesStateDrainsItsLoadsFirst) {
    std::vector<u8> pattern;
    std::vector<u8> after;
    bool blobForgotten = false;
    Scene([&] {
        ModelLoadContext* first = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS);
        ASSERT_EQ(VorpIcon_RequestFrameLoad(first, 1, ModelColorVariant{}), 1);
        ASSERT_EQ(VorpIcon_WaitFrameLoad(first), 1);
        void* oldFragment = first->loadedModel->fragment;

        // Everything allocated from here on is released by the pop, while the first model belongs
        // to the state below and must survive.
        MainPool_PushState(kSceneTag);
        ModelLoadContext* ctx = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS);
        ASSERT_EQ(VorpIcon_RequestFrameLoad(ctx, 2, ModelColorVariant{}), 1);
        // The address is read before the pop because the context itself lies in the memory being
        // released.
        void* buffer = ctx->modelBuffers[0];
        MainPool_PopState(kSceneTag);
        blobForgotten = !BlobInside(buffer, MODEL_BUFFER_SIZE);

        // The same memory taken again at once, then a wait that lets every lower thread run.
        void* again = MainPool_Alloc(sizeof(ModelLoadContext) + 2 * MODEL_BUFFER_SIZE, MAIN_POOL_SIDE_RIGHT);
        ASSERT_NE(again, nullptr);
        auto* bytes = static_cast<u8*>(buffer);
        // The fill covers the context and two buffers' worth of memory, so the old buffer now
        // holds a known pattern.
        std::memset(again, 0xA5, sizeof(ModelLoadContext) + 2 * MODEL_BUFFER_SIZE);
        pattern.assign(bytes, bytes + 4096);
        // A loader still at work would write into the buffer now, and the second copy would differ
        // from the first.
        LetLowerThreadsRun();
        after.assign(bytes, bytes + 4096);
        EXPECT_EQ(Port_VIsRaw(oldFragment), 1) << "a model of the state below stays";
    });
    EXPECT_EQ(after, pattern);
    // The flag starts out false, so a scene that stops early fails here as well.
    EXPECT_TRUE(blobForgotten);
}

} // namespace
