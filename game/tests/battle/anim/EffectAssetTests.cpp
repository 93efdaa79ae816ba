/*
 * Covers how effect assets reach the battle and how display contexts are lent out. The id lists of
 * a move or special entry are merged into one list that ends in -1, and the battle side is marked
 * for a background load of it. Registering the resource tables then fills the asset pointers by
 * id. All of this works on the shared gBattleAnimAssets record. Ids out of range, overlong lists,
 * full pools and assets not loaded have to be turned away without disturbing the other entries.
 */
#include "fakes/BattleEffects.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace BattleEffectTesting;

class EffectAssets : public ::testing::Test {
protected:
    EffectWorld mWorld;
    // The addresses are what counts here: they serve as asset pointers that can be told apart.
    int mData[4] = {};

    void* Data(int i) { return &mData[i]; }
    // Collects the ids before the closing -1. A list without one fails the test, but ADD_FAILURE
    // does not leave the function, so the ids are returned all the same.
    std::vector<s16> MergedList() const {
        std::vector<s16> ids;
        for (s16 id : gBattleAnimAssets.battleAnimResourceList) {
            if (id == -1) {
                return ids;
            }
            ids.push_back(id);
        }
        ADD_FAILURE() << "no -1 in the merged list";
        return ids;
    }
};

TEST_F(EffectAssets, TableWhoseFirstEntryEndsStillRegistersThatEntry) {
    // A first field of 0 ends a table, but not before the first entry has been registered. So id
    // 12 counts despite its 0, id 13 follows, and the third entry ends the walk.
    BattleAnimResourceEntry table[] = {
        {0, 12, reinterpret_cast<uintptr_t>(Data(0))}, {3, 13, reinterpret_cast<uintptr_t>(Data(1))}, {0, 0, 0}};
    BattleAnim_RegisterAssetTable(table);
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[12], Data(0));
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[13], Data(1));
}

TEST_F(EffectAssets, LaterTablesOverwriteAndTheWalkStopsAtTheEnd) {
    BattleAnimResourceEntry first[] = {{3, 5, reinterpret_cast<uintptr_t>(Data(0))}, {0, 0, 0}};
    // Id 6 sits behind the end entry and must not be registered, while id 5 replaces the pointer
    // from the first table.
    BattleAnimResourceEntry second[] = {
        {3, 5, reinterpret_cast<uintptr_t>(Data(1))}, {0, 0, 0}, {3, 6, reinterpret_cast<uintptr_t>(Data(2))}};
    BattleAnim_RegisterAssetTable(first);
    BattleAnim_RegisterAssetTable(second);
    // A null table has to be accepted and change nothing.
    BattleAnim_RegisterAssetTable(nullptr);
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[5], Data(1));
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[6], nullptr);
}

TEST_F(EffectAssets, IdsOutsideTheTableAreIgnoredAndLogged) {
    Fakes::LogCapture log;
    // 256 and -4 fall outside the table, and 255 is the last id that fits. The two refusals share
    // one log line.
    BattleAnimResourceEntry table[] = {{3, 256, reinterpret_cast<uintptr_t>(Data(0))},
                                       {3, -4, reinterpret_cast<uintptr_t>(Data(1))},
                                       {3, 255, reinterpret_cast<uintptr_t>(Data(2))},
                                       {0, 0, 0}};
    // Slot 0 is compared to show that neither a refused id nor the end entry, whose id is 0,
    // writes there.
    void* const before = gBattleAnimAssets.battleAnimAssetPointers[0];
    BattleAnim_RegisterAssetTable(table);
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[255], Data(2));
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[0], before);
    EXPECT_EQ(log.Count("outside 1 to 255"), 1u) << log.Text();
}

TEST_F(EffectAssets, MoveListsMergeAndMarkTheSideForItsBackgroundLoad) {
    // 63 ends a list and is not an id itself, so 4, 9 and then 2 are what remains after merging.
    const u8 a[] = {4, 9, 63};
    const u8 b[] = {2, 63};
    sMoveAnimEffectScripts[33] = {nullptr, nullptr, nullptr, a, b};
    BattleSide side{};
    // Set beforehand to show that 0x80 is added to the flags, giving 0x81, and does not replace
    // them.
    side.backgroundLoadFlags = 0x01;
    BattleAnim_LoadMoveResourceList(&side, 33);
    EXPECT_EQ(MergedList(), (std::vector<s16>{4, 9, 2}));
    EXPECT_EQ(side.backgroundLoadFlags, 0x81);
    // The side points at the shared list and holds no copy, so building the list of another move
    // changes what this side sees.
    EXPECT_EQ(side.backgroundFileList, gBattleAnimAssets.battleAnimResourceList);
    EXPECT_EQ(side.background, gBattleAnimAssets.battleAnimResourceTablePointers);
}

TEST_F(EffectAssets, MoveTwoFiftyFiveLoadsNothing) {
    // The side starts zeroed, so a mark or a list pointer set for 255 would show.
    BattleSide side{};
    BattleAnim_LoadMoveResourceList(&side, 255);
    EXPECT_EQ(side.backgroundLoadFlags, 0);
    EXPECT_EQ(side.backgroundFileList, nullptr);
}

TEST_F(EffectAssets, SpecialEntryLoadsItsOneList) {
    const u8 list[] = {7, 63};
    // A special entry has one list where a move has two. It is merged and closed in the same way,
    // and the flags go from 0 to 0x80.
    sSpecialEffectScripts[14].resourceList = list;
    BattleSide side{};
    BattleAnim_LoadModeResourceList(&side, 14);
    EXPECT_EQ(MergedList(), (std::vector<s16>{7}));
    EXPECT_EQ(side.backgroundLoadFlags, 0x80);
}

TEST_F(EffectAssets, MergedListStopsAtFifteenIds) {
    Fakes::LogCapture log;
    // The two lists bring 10 and 8 ids, 18 in all. The first 15 are kept in order, 16 to 18 are
    // dropped, and that is logged once.
    const std::vector<u8> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 63};
    const std::vector<u8> b = {11, 12, 13, 14, 15, 16, 17, 18, 63};
    sMoveAnimEffectScripts[1] = {nullptr, nullptr, nullptr, a.data(), b.data()};
    BattleAnim_BuildResourceListForMove(1);
    EXPECT_EQ(MergedList(), (std::vector<s16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(log.Count("full at 15 ids"), 1u) << log.Text();
}

TEST_F(EffectAssets, SourceListWithoutItsEndIsNotReadPastTheMergedList) {
    // Exactly 15 bytes, no 63: reading a 16th would leave the buffer (the sanitized build sees it).
    const std::vector<u8> a(15, 40);
    // The merged list is already full when this one's turn comes, so 41 must not appear in it.
    const u8 b[] = {41, 63};
    sMoveAnimEffectScripts[2] = {nullptr, nullptr, nullptr, a.data(), b};
    BattleAnim_BuildResourceListForMove(2);
    EXPECT_EQ(MergedList(), std::vector<s16>(15, 40));
}

TEST_F(EffectAssets, SessionRegistrationClearsTheLoadedBitAndRegistersUpToTheFirstNull) {
    BattleAnimResourceEntry first[] = {{3, 20, reinterpret_cast<uintptr_t>(Data(0))}, {0, 0, 0}};
    BattleAnimResourceEntry second[] = {{3, 21, reinterpret_cast<uintptr_t>(Data(1))}, {0, 0, 0}};
    BattleAnimResourceEntry third[] = {{3, 22, reinterpret_cast<uintptr_t>(Data(2))}, {0, 0, 0}};
    gBattleAnimAssets.battleAnimResourceTablePointers[0] = first;
    gBattleAnimAssets.battleAnimResourceTablePointers[1] = second;
    // The null ends the walk, so id 22 in the table behind it stays unregistered.
    gBattleAnimAssets.battleAnimResourceTablePointers[2] = nullptr;
    gBattleAnimAssets.battleAnimResourceTablePointers[3] = third;
    BattleSide side{};
    // 0x30 is 0x10 and 0x20 together. Registration clears 0x10, and 0x20 has to survive.
    side.backgroundLoadFlags = 0x30;
    BattleAnim_RegisterAssetTablesForSession(&side);
    // The tables are locals, so the global pointers to them are cleared before they go out of
    // scope.
    gBattleAnimAssets.battleAnimResourceTablePointers[0] = gBattleAnimAssets.battleAnimResourceTablePointers[1] =
        nullptr;
    gBattleAnimAssets.battleAnimResourceTablePointers[3] = nullptr;
    EXPECT_EQ(side.backgroundLoadFlags, 0x20);
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[20], Data(0));
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[21], Data(1));
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[22], nullptr);
}

TEST_F(EffectAssets, ResetEmptiesTheAssetTable) {
    gBattleAnimAssets.battleAnimAssetPointers[9] = Data(0);
    // Dispatching 0 has to clear pointers set earlier, and it has to work with a null second
    // argument.
    BattleAnim_DispatchPresentation(0, nullptr);
    EXPECT_EQ(gBattleAnimAssets.battleAnimAssetPointers[9], nullptr);
}

// ---- Display contexts ----

TEST_F(EffectAssets, SeventeenthOwnerContextIsNullAndFreeingGivesBackTheLowest) {
    // Used for its address alone, to check which particle a context remembers.
    auto* particle = reinterpret_cast<Particle*>(Data(3));
    std::vector<DisplayObject*> lent;
    for (int i = 0; i < BATTLE_ANIM_OWNER_CONTEXTS; i++) {
        lent.push_back(BattleAnim_AllocOwnerDisplayContext(particle));
        ASSERT_EQ(lent.back(), &gBattleAnimAssets.ownerDisplayContexts[i]);
    }
    EXPECT_EQ(BattleAnim_AllocOwnerDisplayContext(particle), nullptr);
    // Slot 9 is freed first and slot 4 second, so getting 4 back shows that the lowest free slot
    // wins and not the one that has been free the longest.
    BattleAnim_FreeOwnerDisplayContext(lent[9]);
    BattleAnim_FreeOwnerDisplayContext(lent[4]);
    EXPECT_EQ(BattleAnim_AllocOwnerDisplayContext(nullptr), lent[4]);
    // A context lent again takes on its new particle, here null, while its neighbour keeps the old
    // one.
    EXPECT_EQ(BattleAnim_GetOwnerContextParticle(lent[4]), nullptr);
    EXPECT_EQ(BattleAnim_GetOwnerContextParticle(lent[5]), particle);
}

TEST_F(EffectAssets, FifthParticleContextIsNullAndStrangersAreNotFreed) {
    DisplayObject stranger{};
    for (int i = 0; i < BATTLE_ANIM_PARTICLE_CONTEXTS; i++) {
        ASSERT_NE(BattleAnim_AllocParticleDisplayContext(nullptr), nullptr);
    }
    EXPECT_EQ(BattleAnim_AllocParticleDisplayContext(nullptr), nullptr);
    // Neither pointer belongs to the particle contexts: one is a local, the other comes from the
    // owner contexts. Had either call freed a slot, the allocation that follows would succeed.
    BattleAnim_FreeParticleDisplayContext(&stranger);
    BattleAnim_FreeParticleDisplayContext(&gBattleAnimAssets.ownerDisplayContexts[0]);
    EXPECT_EQ(BattleAnim_AllocParticleDisplayContext(nullptr), nullptr);
    // With the other slots still taken, the next allocation has to return exactly this one.
    BattleAnim_FreeParticleDisplayContext(&gBattleAnimAssets.particleDisplayContexts[2]);
    EXPECT_EQ(BattleAnim_AllocParticleDisplayContext(nullptr), &gBattleAnimAssets.particleDisplayContexts[2]);
}

TEST_F(EffectAssets, ModelOfAnAssetNotLoadedIsNotShown) {
    Fakes::LogCapture log;
    DisplayObject* d = BattleAnim_AllocOwnerDisplayContext(nullptr);
    // No asset is registered under id 77, so the node has to stay without children instead of
    // being built from a null pointer.
    BattleAnim_InitModel(d, 77);
    EXPECT_EQ(d->node.children, nullptr);
    EXPECT_EQ(log.Count("not loaded"), 1u) << log.Text();
}

} // namespace
