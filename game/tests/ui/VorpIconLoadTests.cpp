/*
 * Runs the icon renderer and the model preview against a real loader thread that reads models from
 * a ROM image built in memory. SetUp writes the archives and the species records, and IconScene
 * then starts the loader, creates a context and a three-slot renderer and runs the test body on a
 * game thread. A slot is first marked pending, then its model is requested, and a later call takes
 * the model and renders it. The tests follow the flags, the loaded model and the display list
 * through those stages.
 */
#include "fakes/DisplayListWords.h"

#include "fakes/GameStorageFixture.h"
#include "fakes/ModelFragments.h"
#include "fakes/TrigTables.h"
#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/models/model_renderer.h"
#include "game/records/tobik_data.h"
#include "game/scene/geo_render.h"
#include "game/ui/vorp_icon.h"
#include "lumo/utils/ByteOrder.h"
#include "port/os/port_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace StorageTesting;
using namespace ModelFragments;
using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

constexpr OSPri kIconScenePri = 20;
constexpr OSPri kBelowLoaderPri = 5;
constexpr u32 kIconRomBytes = 0x540000;
constexpr u32 kDisplayListUnits = 0x4000;
// A hue turn of 120 takes pure red to pure green, so its effect on a pixel is easy to check. Slots
// hold it in units of 1/64: 120 * 64 = 7680.
constexpr s16 kRedHue = 120;

u16 IconPixel(const u8* pixels, int n) {
    return Lumo::LoadBe16(pixels + 2 * n);
}

// Icons over the background loader and a synthetic model archive of 152 files: models 1, 2 and the fallback 152;
// the files between are empty.
class VorpIconLoad : public StorageTest {
protected:
    // Model n sits at index n - 1, in the archive as in the species table. Every record gets a
    // scale of 200, read as 2.0, and two equal hues. The archives must be in mRom before LoadRom.
    void SetUp() override {
        StorageTest::SetUp();
        mRom.resize(kIconRomBytes, 0);
        std::vector<std::vector<uint8_t>> files(VORP_ICON_FALLBACK_MODEL);
        files[0] = MakeModel({.modelId = 1}).bytes;
        files[1] = MakeModel({.modelId = 2, .parts = 3}).bytes;
        files[VORP_ICON_FALLBACK_MODEL - 1] = MakeModel({.modelId = VORP_ICON_FALLBACK_MODEL}).bytes;
        Put(MODEL_ARCHIVE_ROM, MakeArchive(239, files));
        Put(BATTLE_ANIM_ARCHIVE_ROM, MakeArchive(18, {MakeResourceFile(0x100, 1, 1)}));
        LoadRom();
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        for (s32 s = 1; s <= SPECIES_RECORD_COUNT; s++) {
            s16 scale = 200;
            std::memcpy(&D_80064C5C[s - 1][2], &scale, sizeof scale);
            std::memcpy(&D_80064C5C[s - 1][28], &kRedHue, sizeof kRedHue);
            std::memcpy(&D_80064C5C[s - 1][30], &kRedHue, sizeof kRedHue);
        }
        mCrin.species.id = 1;
        mCrin.nickname[0] = 0xA4;
        mCrin.nickname[1] = 0xA2;
    }
    void TearDown() override {
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        TrigTables::Clear();
        StorageTest::TearDown();
    }

    // Runs body on the game-state thread's priority with the loader started, a frame's list arena and an icon
    // renderer of three 32 x 32 slots.
    void IconScene(const std::function<void(VorpIconRenderer*)>& body) {
        // The steps depend on each other: the loader thread and archives come before the context,
        // and the context before the renderer. A failed ASSERT returns from this inner lambda
        // only, so the body is then skipped while the test itself carries on.
        RunGame(
            [&] {
                TrigTables::Fill();
                Gfx_InitDisplayListBuffers(kDisplayListUnits, MAIN_POOL_SIDE_RIGHT);
                VorpIcon_StartThread();
                VorpIcon_OpenModelArchives();
                mContext = VorpIcon_AllocFramebuffers(MODEL_CONTEXT_MODELS);
                ASSERT_NE(mContext, nullptr);
                VorpIconRenderer* renderer = VorpIcon_CreateRenderList(mContext, 3, 32, 32);
                ASSERT_NE(renderer, nullptr);
                ASSERT_NE(renderer->displayObject, nullptr);
                body(renderer);
            },
            kIconScenePri);
    }

    ModelLoadContext* mContext = nullptr;
    BattleCrin mCrin{};
};

TEST_F(VorpIconLoad, SlotsRenderOneAtATimeAsTheirModelsArrive) {
    IconScene([&](VorpIconRenderer* r) {
        VorpIcon_SetSpeciesSlot(r, 0, 2, 0x0843);
        VorpIcon_SetSpeciesSlot(r, 2, 1, 0x0843);
        EXPECT_EQ(VorpIcon_AreSlotsIdle(r), 0);

        // With 0 the call posts the request and returns, leaving the slot pending and nextSlot on
        // it. The call with 1 completes the work: the model is in the context and the slot's
        // number is returned.
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1) << "the model is only asked for";
        EXPECT_EQ(r->flags, VORP_ICON_REQUEST_IN_FLIGHT);
        EXPECT_EQ(r->nextSlot, 0);
        const Gfx* start = gGfxBuffer.displayListHead;
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), 0);
        EXPECT_EQ(r->lastRenderedSlot, 0);
        EXPECT_EQ(r->nextSlot, 1);
        ASSERT_NE(mContext->loadedModel, nullptr);
        EXPECT_EQ(mContext->loadedModel->modelId, 2);
        EXPECT_EQ(r->displayObject->objectType, 2);
        EXPECT_EQ(r->displayObject->node.children, mContext->loadedModel->modelRoot[0]);
        const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
        EXPECT_EQ(OfOpcode(words, 0xFF).front().w1, reinterpret_cast<uintptr_t>(VorpIcon_GetImage(r, 0)));

        // Slot 1 has nothing pending, so the search that starts there moves on to slot 2.
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1);
        EXPECT_EQ(r->nextSlot, 2) << "the next pending slot is being loaded";
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), 2);
        EXPECT_EQ(r->nextSlot, 0) << "wraps after the last slot";
        EXPECT_EQ(mContext->loadedModel->modelId, 1);
        EXPECT_EQ(VorpIcon_AreSlotsIdle(r), 1);
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), -1);

        // Right after slot 0 the search starts at slot 1, so slot 2 comes before slot 0.
        VorpIcon_SetSpeciesSlot(r, 0, 2, 0x0843);
        EXPECT_EQ(VorpIcon_RenderNextSlotBlocking(r), 0);
        VorpIcon_SetSpeciesSlot(r, 0, 2, 0x0843);
        VorpIcon_SetSpeciesSlot(r, 2, 1, 0x0843);
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1);
        EXPECT_EQ(r->nextSlot, 2);
        EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), 2);
    });
}

TEST_F(VorpIconLoad, SpeciesOutsideTheTableRenderTheFallbackModel) {
    IconScene([&](VorpIconRenderer* r) {
        for (s32 species : {0, 200}) {
            VorpIcon_SetSpeciesSlot(r, 1, species, 0);
            EXPECT_EQ(VorpIcon_RenderNextSlotBlocking(r), 1);
            ASSERT_NE(mContext->loadedModel, nullptr);
            EXPECT_EQ(mContext->loadedModel->modelId, VORP_ICON_FALLBACK_MODEL) << species;
            EXPECT_EQ(r->displayObject->objectType, VORP_ICON_FALLBACK_MODEL);
            // The table's records would give 2.0, so 1.0 shows that the fallback takes no scale
            // from them.
            EXPECT_FLOAT_EQ(r->displayObject->scale.x, 1.0f);
        }
    });
}

TEST_F(VorpIconLoad, BlockingPassLoadsRecordsPlainAndRecoloursTheirImageAfterTheFrame) {
    IconScene([&](VorpIconRenderer* r) {
        VorpIcon_SetCrinSlot(r, 0, &mCrin, 0);
        ASSERT_EQ(r->slots[0].colorVariant.hueShift, kRedHue * 64);
        // The blocking pass loads the model without the record's colours and notes that the
        // finished image still has to be recoloured. The slot therefore does not count as idle,
        // although it has been rendered.
        EXPECT_EQ(VorpIcon_ProcessAllSlots(r), 0);
        EXPECT_EQ(mContext->colorVariant.raw, 0u) << "the model's textures are left alone";
        EXPECT_EQ(r->slots[0].flags, VORP_SLOT_FROM_CRIN | VORP_SLOT_RECOLOR_OWED);
        EXPECT_EQ(VorpIcon_AreSlotsIdle(r), 0);

        u8* pixels = VorpIcon_GetImage(r, 0);
        // The display list is not executed here, so the test writes the pixel itself. 0xF801 is
        // full red with the opaque bit; after the turn 0x07C1 is full green with the same bit.
        pixels[0] = 0xF8; // a red, opaque pixel as the renderer would have written it
        pixels[1] = 0x01;
        EXPECT_EQ(VorpIcon_ProcessAllSlots(r), -1);
        EXPECT_EQ(IconPixel(pixels, 0), 0x07C1) << "red turned by the nickname's hue";
        EXPECT_EQ(r->slots[0].flags, VORP_SLOT_FROM_CRIN);
        EXPECT_EQ(VorpIcon_AreSlotsIdle(r), 1);
    });
}

TEST_F(VorpIconLoad, RenderNextSlotBlockingLoadsTheRecordsOwnColours) {
    IconScene([&](VorpIconRenderer* r) {
        VorpIcon_SetCrinSlot(r, 2, &mCrin, 0);
        // Here the colours go in with the model, so no recolouring is left over and the next call
        // finds nothing to do.
        EXPECT_EQ(VorpIcon_RenderNextSlotBlocking(r), 2);
        EXPECT_EQ(mContext->colorVariant.hueShift, kRedHue * 64);
        EXPECT_EQ(r->slots[2].flags, VORP_SLOT_FROM_CRIN);
        EXPECT_EQ(VorpIcon_RenderNextSlotBlocking(r), -1);
    });
}

// Console threads run one at a time: the display pipeline can only finish its frame while the icon code gives
// the other threads a turn, so a wait that does not would never end.
TEST_F(VorpIconLoad, WaitForAFinishedFrameLetsTheOtherThreadsRun) {
    bool finished = false;
    IconScene([&](VorpIconRenderer* r) {
        port_osCreateViManager(254); // the retrace clock that a wait of one retrace needs
        Gfx pending[1] = {{GfxWords::kEndList, 0}};
        gDisplayWorker.D_800870D0.curFrame.dlist = pending;
        ASSERT_EQ(Display_IsFrameReady(), 0);
        // Its priority of 5 is below the scene's 20, so this thread gets no turn until the icon
        // code blocks. Clearing the list is what marks the frame as finished.
        Start(30, kBelowLoaderPri, [&] {
            finished = true;
            gDisplayWorker.D_800870D0.curFrame.dlist = nullptr;
        });
        VorpIcon_SetSpeciesSlot(r, 1, 1, 0);
        EXPECT_EQ(VorpIcon_ProcessAllSlots(r), 1);
        EXPECT_TRUE(finished);
    });
}

TEST_F(VorpIconLoad, ResettingWaitsForTheLoadInFlightAndEmptiesEverySlot) {
    IconScene([&](VorpIconRenderer* r) {
        VorpIcon_SetSpeciesSlot(r, 0, 1, 0);
        VorpIcon_SetSpeciesSlot(r, 1, 2, 0);
        ASSERT_EQ(VorpIcon_RenderNextSlotBlocking(r), 0);
        // Marks an image that has not been rendered, so that the last check can tell that the
        // reset clears pixels as well as flags.
        VorpIcon_GetImage(r, 1)[0] = 0x55;
        ASSERT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1);
        ASSERT_EQ(mContext->pendingLoads, MODEL_PENDING_MODEL);
        // A request is in flight at this point and slot 0's model hangs on the display object. The
        // reset has to finish the one and detach the other.
        VorpIcon_ResetSlots(r);
        EXPECT_EQ(mContext->pendingLoads, 0);
        EXPECT_EQ(r->displayObject->node.children, nullptr);
        EXPECT_EQ(r->flags, 0);
        EXPECT_EQ(r->nextSlot, 0);
        EXPECT_EQ(r->lastRenderedSlot, -1);
        for (s32 i = 0; i < 3; i++) {
            EXPECT_EQ(r->slots[i].flags, 0);
        }
        EXPECT_EQ(VorpIcon_GetImage(r, 1)[0], 0);
    });
}

TEST_F(VorpIconLoad, PreviewOfARecordShowsItsColouredModelAndRendersEveryFrame) {
    IconScene([&](VorpIconRenderer*) {
        VorpModelPreview* p = VorpIcon_CreateModelPreview(mContext, 64, 48, 0, 0, 64, 48, nullptr);
        ASSERT_NE(p, nullptr);
        // Values that differ from the starting rotation show that setting a record overwrites x
        // and y.
        p->displayObject->rotation = {500, 600, 700};
        VorpIcon_SetPreviewCrin(p, &mCrin, 0x0001);
        EXPECT_EQ(p->flags, VORP_PREVIEW_FROM_CRIN | VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN);
        EXPECT_EQ(p->spinSpeed, 256);
        EXPECT_FLOAT_EQ(p->scale, 2.0f);
        ASSERT_NE(mContext->loadedModel, nullptr);
        EXPECT_EQ(mContext->loadedModel->modelId, 1);
        EXPECT_EQ(mContext->colorVariant.hueShift, kRedHue * 64);
        DisplayObject* object = p->displayObject;
        EXPECT_EQ(object->objectType, 1);
        EXPECT_EQ(object->rotation.x, D_8006045C.x) << "starts from the game's rotation";
        EXPECT_EQ(object->rotation.y, D_8006045C.y);
        EXPECT_EQ(object->node.renderFlags & (GEO_OBJECT_TRANSFORMED_TRANSLATION | GEO_OBJECT_SHADOW),
                  GEO_OBJECT_TRANSFORMED_TRANSLATION);

        const Gfx* start = gGfxBuffer.displayListHead;
        EXPECT_EQ(VorpIcon_RenderPreview(p), p->colorImage->img_p);
        const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
        EXPECT_EQ(OfOpcode(words, 0xFF).front().w1, reinterpret_cast<uintptr_t>(p->colorImage->img_p));
        EXPECT_FLOAT_EQ(object->scale.x, 2.0f);
        // The spin starts at its full 256 instead of building up, so one rendered frame already
        // turns the model by that much.
        EXPECT_EQ(object->rotation.y, D_8006045C.y + 256) << "spinning at full speed";

        VorpIcon_SetPreviewSpecies(p, 2, 0);
        EXPECT_EQ(p->flags & VORP_PREVIEW_FROM_CRIN, 0);
        EXPECT_EQ(mContext->loadedModel->modelId, 2);
        EXPECT_EQ(mContext->colorVariant.raw, 0u);
    });
}

} // namespace
