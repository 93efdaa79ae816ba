/*
 * Checks how long translated console data is reused and when it is made anew. TranslateCache maps
 * big-endian bytes, prepares them again or across flushes and frame ends, and compares the
 * returned pointers and the arena counts. LiftedLists starts from a native list whose pointers
 * lead to raw bytes, which fake service hooks report as such. The fixture resets services, address
 * map and translator around each test, so no cached result carries over.
 */
#include "TranslateFixture.h"

#include <map>
#include <set>

namespace GfxTranslateTest {
namespace {

class TranslateCache : public TranslateFixture {};

TEST_F(TranslateCache, SameListTwiceIsOneTranslationUntilAFlush) {
    RawBytes raw;
    raw.Cmd(0xE7000000, 0).Cmd(kEnd, 0);
    const uint32_t addr = MapBlob(raw);
    const RastraGfx* first = Translate(addr);
    EXPECT_EQ(Translate(addr), first);
    Port_GfxFlushCache();
    const RastraGfx* second = Translate(addr);
    // The retired arena is still allocated here, so the new translation cannot happen to land on
    // the old address.
    EXPECT_NE(second, first);
    // The old translation stays readable for four more frames, then its arena is freed.
    for (int frame = 1; frame <= 3; ++frame) {
        Port_GfxFrameDone();
        EXPECT_EQ(first[0].words.w0, 0xE7000000u);
        EXPECT_EQ(Port_GfxTranslateStatsForTesting().retiredArenas, 1u) << "frame " << frame;
    }
    // The fourth frame end frees the arena, so `first` must not be read from here on.
    Port_GfxFrameDone();
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().retiredArenas, 0u);
}

TEST_F(TranslateCache, FlushTellsTheInterpolationMapsFirst) {
    int changes = 0;
    Rastra::PortServices services;
    // The hook refers to a local variable. TearDown installs empty services before it resets the
    // translator, so the hook is gone by then.
    services.InterpMapsChanged = [&] { ++changes; };
    Rastra::InstallServices(services);
    Port_GfxFlushCache();
    EXPECT_EQ(changes, 1);
}

TEST_F(TranslateCache, ArenaIsRetiredOnlyWhenAFrameEndsAboveTheLimit) {
    RawBytes raw;
    // 65,535 vertices of 16 bytes are 262,140 words or 1,048,560 bytes; the 16 spare bytes make
    // that 1,048,576.
    for (int i = 0; i < 65535 * 16 / 4; ++i) {
        raw.Word(0);
    }
    const uint32_t addr = MapBlob(raw);
    // Each copy of 65,535 vertices takes exactly 1 MiB with its 16 spare bytes: 32 of them are the limit.
    for (int i = 0; i < 32; ++i) {
        Port_GfxPrepareVtx(reinterpret_cast<void*>(addr), 65535);
    }
    ASSERT_EQ(Port_GfxTranslateStatsForTesting().arenaBytes, kGfxArenaLimit);
    Port_GfxFrameDone();
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().retiredArenas, 0u);
    // Even a request for no vertices takes arena space, which is enough to go from exactly at the
    // limit to above it.
    Port_GfxPrepareVtx(reinterpret_cast<void*>(addr), 0);
    Port_GfxFrameDone();
    const GfxTranslateStats stats = Port_GfxTranslateStatsForTesting();
    EXPECT_EQ(stats.retiredArenas, 1u);
    EXPECT_EQ(stats.arenaBytes, 0u);
}

TEST_F(TranslateCache, TextureDescriptorsAreConvertedOnceFromRawTables) {
    RawBytes raw;
    // A raw record is 12 bytes, so entry 1 starts at offset 12 although the caller passes a stride
    // of 16. The texture address is kept as a console address, not resolved.
    raw.Byte(2).Byte(3).Half(32).Half(16).Half(512).Word(0x06001000);
    raw.Byte(4).Byte(1).Half(8).Half(8).Half(64).Word(0x06002000);
    const uint32_t addr = MapBlob(raw);
    auto* second = static_cast<GeoTexture*>(Port_DescAt(reinterpret_cast<void*>(addr), 1, 16));
    EXPECT_EQ(second->fmt, 4);
    EXPECT_EQ(second->width, 8);
    EXPECT_EQ(second->num_texels, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second->texture), 0x06002000u);
    EXPECT_EQ(Port_DescAt(reinterpret_cast<void*>(addr), 1, 16), second);
    // A native table is indexed at the caller's stride.
    GeoTexture native[2] = {};
    EXPECT_EQ(Port_DescAt(native, 1, 16), &native[1]);
}

TEST_F(TranslateCache, PaletteDescriptorsOfRawAndNativeTables) {
    RawBytes raw;
    // Three words make one raw record, so entry 1 starts at the fourth word, 256.
    raw.Word(16).Word(0x06000100).Word(0x06000200).Word(256).Word(0x06000300).Word(0x06000400);
    const uint32_t addr = MapBlob(raw);
    auto* palette = static_cast<GeoPalette*>(Port_PaletteDescAt(reinterpret_cast<void*>(addr), 1));
    EXPECT_EQ(palette->count, 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(palette->data), 0x06000300u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(palette->loadDisplayList), 0x06000400u);
    EXPECT_EQ(Port_PaletteDescAt(reinterpret_cast<void*>(addr), 1), palette);
    GeoPalette native[3] = {};
    EXPECT_EQ(Port_PaletteDescAt(native, 2), &native[2]);
}

TEST_F(TranslateCache, NativeMatricesAreTaggedWithTheirCallSiteAndRawOnesAreNot) {
    std::vector<const void*> tagged;
    Rastra::PortServices services;
    services.InterpTagMtx = [&](const void* mtx, uintptr_t site) {
        EXPECT_NE(site, 0u);
        tagged.push_back(mtx);
    };
    Rastra::InstallServices(services);
    Rastra::MtxS native{};
    EXPECT_EQ(Port_GfxPrepareMtx(&native), &native);
    RawBytes raw;
    for (int i = 0; i < 16; ++i) {
        raw.Word(0);
    }
    Port_GfxPrepareMtx(reinterpret_cast<void*>(uintptr_t{MapBlob(raw)}));
    // Two matrices were prepared but one tag arrived: the raw one was converted without calling
    // the hook.
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0], &native);
}

// Lifted storage as a fake: one native list and raw vertex bytes, both inside the lifted range.
class LiftedLists : public TranslateFixture {
protected:
    void SetUp() override {
        // The base SetUp installs empty services, so it has to run before the hooks below are
        // installed.
        TranslateFixture::SetUp();
        mRawVtx.Half(1).Half(2).Half(3).Half(0).Half(0).Half(0).Word(0x0A0B0C0D);
        mRawList.Cmd(0xE7000000, 5).Cmd(kEnd, 0);
        // Data() is null until Place() has run, so both blocks are placed before the list takes
        // their addresses.
        mRawVtx.Place();
        mRawList.Place();
        mList[0] = {{0x01001002, reinterpret_cast<uintptr_t>(mRawVtx.Data())}};
        mList[1] = {{0xDE000000, reinterpret_cast<uintptr_t>(mRawList.Data())}};
        mList[2] = {{kEnd, 0}};
        Rastra::PortServices services;
        // The bounds span mList alone. The raw blocks sit elsewhere on the heap and are reported
        // by the two predicates below.
        services.FLiftStorageBounds = [this] {
            return std::pair<uintptr_t, uintptr_t>{reinterpret_cast<uintptr_t>(mList),
                                                   reinterpret_cast<uintptr_t>(mList + 3)};
        };
        services.FLiftIsLifted = [this](const void* p) { return Owns(p) || IsRaw(p) ? 1 : 0; };
        services.FLiftIsRaw = [this](const void* p) { return IsRaw(p) ? 1 : 0; };
        Rastra::InstallServices(services);
    }
    bool Owns(const void* p) const {
        return p >= static_cast<const void*>(mList) && p < static_cast<const void*>(mList + 3);
    }
    bool IsRaw(const void* p) const {
        const auto* b = static_cast<const uint8_t*>(p);
        return (b >= mRawVtx.Data() && b < mRawVtx.Data() + mRawVtx.Size()) ||
               (b >= mRawList.Data() && b < mRawList.Data() + mRawList.Size());
    }

    RawBytes mRawVtx;
    RawBytes mRawList;
    RastraGfx mList[3];
};

TEST_F(LiftedLists, RawVerticesAreCopiedOnceAndReused) {
    // The native list itself is returned, but its vertex command is patched in place: w1 now leads
    // to a converted copy. The second call must accept that patched pointer and not convert again.
    EXPECT_EQ(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(mList)), mList);
    const auto* vtx = reinterpret_cast<const Rastra::RastraVtx*>(mList[0].words.w1);
    ASSERT_NE(static_cast<const void*>(vtx), mRawVtx.Data());
    EXPECT_EQ(vtx->v.ob[1], 2);
    EXPECT_EQ(vtx->v.cn[0], 0x0A);
    Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(mList));
    EXPECT_EQ(reinterpret_cast<const void*>(mList[0].words.w1), vtx);
}

TEST_F(LiftedLists, CallToARawListIsTranslatedAgainAfterARetirement) {
    Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(mList));
    const auto* first = reinterpret_cast<const RastraGfx*>(mList[1].words.w1);
    EXPECT_EQ(first[0].words.w1, 5u);
    Port_GfxFlushCache();
    // The flush retired the arena that w1 points into. The patched word no longer names the raw
    // list, yet the call must be translated from those bytes again, or the list would lead into
    // freed memory some frames later.
    Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(mList));
    const auto* second = reinterpret_cast<const RastraGfx*>(mList[1].words.w1);
    EXPECT_NE(second, first);
    EXPECT_EQ(second[0].words.w1, 5u);
}

} // namespace
} // namespace GfxTranslateTest
