#include "TranslateFixture.h"

#include "fakes/LogCapture.h"

#include <string>

namespace GfxTranslateTest {
namespace {

class TranslateList : public TranslateFixture {};

TEST_F(TranslateList, NullAndUnknownAddressesComeBackAsTheyAre) {
    EXPECT_EQ(Port_GfxPrepareDL(0), nullptr);
    EXPECT_EQ(Port_GfxPrepareVtx(nullptr, 4), nullptr);
    EXPECT_EQ(Port_GfxPrepareMtx(nullptr), nullptr);
    // A console address no map knows comes back unchanged; a sign-extended one as its low 32 bits.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(0x06000010)), 0x06000010u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(0xFFFFFFFF80001234ULL)), 0x80001234u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Port_GfxPrepareVtx(reinterpret_cast<void*>(0x30500000), 1)), 0x30500000u);
}

TEST_F(TranslateList, NativeListComesBackUnchanged) {
    RastraGfx native[2] = {{{0xE7000000, 0}}, {{kEnd, 0}}};
    EXPECT_EQ(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(native)), native);
}

TEST_F(TranslateList, ConvertsWordsAndAppendsAnEndToAListWithoutOne) {
    RawBytes raw;
    raw.Cmd(0xE7000000, 0).Cmd(0xFA000000, 0x11223344);
    const uint32_t addr = MapBlob(raw);
    const RastraGfx* list = Translate(addr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].words.w0, 0xE7000000u);
    EXPECT_EQ(list[1].words.w0, 0xFA000000u);
    EXPECT_EQ(list[1].words.w1, 0x11223344u);
    EXPECT_EQ(list[2].words.w0, kEnd);
}

TEST_F(TranslateList, ReadStopsAtTheEndOfTheBlobOfAListWithoutAnEndCommand) {
    Fakes::LogCapture log;
    RawBytes raw;
    for (int i = 0; i < 5; ++i) {
        raw.Cmd(0xE7000000, static_cast<uint32_t>(i));
    }
    const uint32_t addr = MapBlob(raw); // exactly 40 bytes: a read past them is a sanitizer fault
    const RastraGfx* list = Translate(addr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].words.w1, static_cast<uintptr_t>(i));
    }
    EXPECT_EQ(list[5].words.w0, kEnd);
    EXPECT_NE(log.Text().find("reaches the end of its data after 5 commands"), std::string::npos) << log.Text();
}

// Commands of the port's own (read-backs, resource paths, shaders) carry host pointers: a console list that holds
// one is damaged, and the command must not reach the interpreter.
TEST_F(TranslateList, PortCommandsInAConsoleListAreSkipped) {
    Fakes::LogCapture log;
    RawBytes raw;
    raw.Cmd(0x3E000106, kBlob).Cmd(0, 0x00010003).Cmd(0x43000000, 0x80001000).Cmd(0x27000000, kBlob).Cmd(kEnd, 0);
    const RastraGfx* list = Translate(MapBlob(raw));
    for (int i : {0, 2, 3}) {
        EXPECT_EQ(list[i].words.w0, 0u) << i;
        EXPECT_EQ(list[i].words.w1, 0u) << i;
    }
    EXPECT_EQ(list[4].words.w0, kEnd);
    EXPECT_NE(log.Text().find("which only native lists carry"), std::string::npos) << log.Text();
}

// Translated vertices and matrices keep the layout of the list's own set: a switch to another set of ours would
// make the interpreter read one as the other. A console load's size names no set and passes.
TEST_F(TranslateList, SwitchToAnotherCommandSetIsSkipped) {
    RawBytes raw;
    raw.Cmd(0xDD000001, 0).Cmd(0xDD000005, 0).Cmd(0xDD000004, 0).Cmd(0xDD0007FF, 0x80100000).Cmd(kEnd, 0);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_EQ(list[0].words.w0, 0u);
    EXPECT_EQ(list[1].words.w0, 0u);
    EXPECT_EQ(list[2].words.w0, 0xDD000004u);
    EXPECT_EQ(list[3].words.w0, 0xDD0007FFu);
}

TEST_F(TranslateList, ReadStopsAtTheEndOfItsSegment) {
    RawBytes raw;
    raw.Cmd(0xE7000000, 1).Cmd(0xE7000000, 2).Cmd(0xE7000000, 3);
    uint8_t* host = raw.Place();
    // The segment maps only the first two commands.
    Memmap_SetSegmentMap(6, reinterpret_cast<uintptr_t>(host), 16);
    const RastraGfx* list = Translate(0x06000000);
    EXPECT_EQ(list[1].words.w1, 2u);
    EXPECT_EQ(list[2].words.w0, kEnd);
}

// An offset past the end of a segment's data names host memory the console data does not own.
TEST_F(TranslateList, SegmentedAddressPastItsSegmentStaysUnresolved) {
    RawBytes data;
    data.Cmd(0xE7000000, 1).Cmd(kEnd, 0);
    Memmap_SetSegmentMap(6, reinterpret_cast<uintptr_t>(data.Place()), 16);
    RawBytes raw;
    raw.Cmd(0xDE000000, 0x06000008).Cmd(0xDE000000, 0x06000010).Cmd(0xDE010000, 0x06000100);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_NE(list[0].words.w1, 0x06000008u) << "inside the segment: resolved";
    EXPECT_EQ(list[1].words.w1, 0x06000010u);
    EXPECT_EQ(list[2].words.w1, 0x06000100u);
}

TEST_F(TranslateList, BranchEndsTheListWithoutAnAppendedEnd) {
    RawBytes raw;
    raw.Cmd(0xDE010000, kBlob + 0x08).Cmd(0xE7000000, 7).Cmd(kEnd, 0);
    const uint32_t addr = MapBlob(raw);
    const RastraGfx* list = Translate(addr);
    // The branch target is the translation of the list at offset 8.
    const auto* target = reinterpret_cast<const RastraGfx*>(list[0].words.w1);
    EXPECT_EQ(target, Translate(kBlob + 0x08));
    EXPECT_EQ(target[0].words.w1, 7u);
    const GfxTranslateStats stats = Port_GfxTranslateStatsForTesting();
    EXPECT_EQ(stats.cachedLists, 2u);
    // The first list holds the branch alone (16 bytes), the target its two commands (32), each with 16 to spare.
    EXPECT_EQ(stats.arenaBytes, 16u + 16u + 32u + 16u);
}

TEST_F(TranslateList, CallOrBranchToAddressZeroBecomesNoOpOrEnd) {
    RawBytes raw;
    raw.Cmd(0xDE000000, 0).Cmd(0xDE010000, 0).Cmd(0xE7000000, 9);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_EQ(list[0].words.w0, 0u);
    EXPECT_EQ(list[0].words.w1, 0u);
    EXPECT_EQ(list[1].words.w0, kEnd);
    EXPECT_EQ(list[1].words.w1, 0u);
}

TEST_F(TranslateList, SegmentSetEarlierInTheListWinsOverTheGlobalTable) {
    RawBytes data;
    data.Half(1).Half(2).Half(3).Half(0).Half(4).Half(5).Word(0x01020304);
    uint8_t* vertices = data.Place();
    RawBytes other;
    other.Word(0).Word(0).Word(0).Word(0);
    // Segment 5 globally points at other memory; the list sets it to the vertices first.
    Memmap_SetSegmentMap(5, reinterpret_cast<uintptr_t>(other.Place()), other.Size());
    Memmap_SetSegmentMap(7, reinterpret_cast<uintptr_t>(vertices), data.Size());
    RawBytes raw;
    // Offset 60 sets segment 15, the last; offset 64 names no segment and the command stays as it was.
    raw.Cmd(0xDB060014, 0x07000000).Cmd(0x01001002, 0x05000000).Cmd(0xDB06003C, 0x07000000);
    raw.Cmd(0xDB060040, 0x07000000).Cmd(kEnd, 0);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_EQ(list[0].words.w1, reinterpret_cast<uintptr_t>(vertices));
    EXPECT_EQ(list[2].words.w1, reinterpret_cast<uintptr_t>(vertices));
    EXPECT_EQ(list[3].words.w1, 0x07000000u);
    const auto* vtx = reinterpret_cast<const Rastra::RastraVtx*>(list[1].words.w1);
    EXPECT_EQ(vtx->v.ob[0], 1);
    EXPECT_EQ(vtx->v.ob[2], 3);
    EXPECT_EQ(vtx->v.tc[1], 5);
    EXPECT_EQ(vtx->v.cn[0], 1);
    EXPECT_EQ(vtx->v.cn[3], 4);
}

TEST_F(TranslateList, ViewportOfAMoveMemIsConvertedAndOtherIndicesOnlyResolved) {
    RawBytes raw;
    raw.Cmd(0xDC080008, kBlob + 0x20).Cmd(0xDC08000A, kBlob + 0x20).Cmd(kEnd, 0).Cmd(0, 0);
    raw.Half(640).Half(480).Half(511).Half(0).Half(640).Half(480).Half(511).Half(0);
    const uint32_t addr = MapBlob(raw);
    const RastraGfx* list = Translate(addr);
    const auto* vp = reinterpret_cast<const Rastra::RastraVp_t*>(list[0].words.w1);
    EXPECT_EQ(vp->vscale[0], 640);
    EXPECT_EQ(vp->vtrans[2], 511);
    EXPECT_EQ(list[1].words.w1, reinterpret_cast<uintptr_t>(raw.Data() + 0x20));
}

TEST_F(TranslateList, MatrixWordsAreSwappedAsWholeWords) {
    RawBytes raw;
    for (uint32_t i = 0; i < 16; ++i) {
        raw.Word(0x00010000u * i + i);
    }
    const uint32_t addr = MapBlob(raw);
    const auto* mtx = static_cast<const Rastra::MtxS*>(Port_GfxPrepareMtx(reinterpret_cast<void*>(addr)));
    EXPECT_EQ(mtx->m[0], 0);
    EXPECT_EQ(mtx->m[3], 0x00030003);
    EXPECT_EQ(mtx->m[15], 0x000F000F);
}

TEST_F(TranslateList, CyclesEndWithAnEndCommandAndAnErrorLine) {
    Fakes::LogCapture log;
    RawBytes raw;
    // List A (offset 0) calls B (offset 0x18); B calls A back.
    raw.Cmd(0xE7000000, 1).Cmd(0xDE000000, kBlob + 0x18).Cmd(kEnd, 0);
    raw.Cmd(0xE7000000, 2).Cmd(0xDE000000, kBlob).Cmd(kEnd, 0);
    const RastraGfx* a = Translate(MapBlob(raw));
    const auto* b = reinterpret_cast<const RastraGfx*>(a[1].words.w1);
    EXPECT_EQ(b[0].words.w1, 2u);
    EXPECT_EQ(b[1].words.w0, kEnd);
    EXPECT_NE(log.Text().find("leads back into"), std::string::npos) << log.Text();
}

TEST_F(TranslateList, SelfBranchEndsTheList) {
    RawBytes raw;
    raw.Cmd(0xE7000000, 1).Cmd(0xDE010000, kBlob);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_EQ(list[1].words.w0, kEnd);
}

TEST_F(TranslateList, DeepChainsStopAtTheDepthLimit) {
    RawBytes raw;
    constexpr int kLists = kGfxMaxTranslateDepth + 10;
    for (int i = 0; i < kLists; ++i) {
        raw.Cmd(0xDE000000, kBlob + 16 * static_cast<uint32_t>(i + 1)).Cmd(kEnd, 0);
    }
    const RastraGfx* list = Translate(MapBlob(raw));
    int depth = 0;
    while (list[0].words.w0 == 0xDE000000) {
        list = reinterpret_cast<const RastraGfx*>(list[0].words.w1);
        ++depth;
    }
    EXPECT_EQ(depth, kGfxMaxTranslateDepth);
    EXPECT_EQ(list[0].words.w0, kEnd);
}

TEST_F(TranslateList, DepthBranchTargetCarriedByTheHalfWordIsTranslated) {
    RawBytes raw;
    raw.Cmd(0xE1000000, kBlob + 0x18).Cmd(0x04000000, 0x100).Cmd(kEnd, 0).Cmd(0xE7000000, 3).Cmd(kEnd, 0);
    const RastraGfx* list = Translate(MapBlob(raw));
    const auto* target = reinterpret_cast<const RastraGfx*>(list[0].words.w1);
    EXPECT_EQ(target[0].words.w1, 3u);
    // Without the depth branch after it the half word is left alone.
    RawBytes alone;
    alone.Cmd(0xE1000000, 0x06000000).Cmd(kEnd, 0);
    uint8_t* host = alone.Place();
    Memmap_SetSegmentMap(8, reinterpret_cast<uintptr_t>(host), alone.Size());
    EXPECT_EQ(Translate(0x08000000)[0].words.w1, 0x06000000u);
}

TEST_F(TranslateList, ImageAddressesAreResolvedButTheirDataLeftAlone) {
    RawBytes raw;
    raw.Cmd(0xFD100000, kBlob + 0x10).Cmd(kEnd, 0).Word(0xAABBCCDD);
    const RastraGfx* list = Translate(MapBlob(raw));
    EXPECT_EQ(list[0].words.w1, reinterpret_cast<uintptr_t>(raw.Data() + 0x10));
    EXPECT_EQ(raw.Data()[0x10], 0xAA);
}

TEST_F(TranslateList, VerticesPastTheEndOfTheirDataAreLeftZero) {
    RawBytes raw;
    raw.Half(7).Half(8).Half(9).Half(0).Half(1).Half(2).Word(0xFFFFFFFF);
    const uint32_t addr = MapBlob(raw);
    const auto* vtx = static_cast<const Rastra::RastraVtx*>(Port_GfxPrepareVtx(reinterpret_cast<void*>(addr), 3));
    EXPECT_EQ(vtx[0].v.ob[0], 7);
    EXPECT_EQ(vtx[1].v.ob[0], 0);
    EXPECT_EQ(vtx[2].v.cn[3], 0);
}

} // namespace
} // namespace GfxTranslateTest
