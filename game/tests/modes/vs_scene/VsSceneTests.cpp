/*
 * Checks the building blocks of the vs scene one at a time, without running the scene: the search
 * for a word's glyphs in a layout tree, the timing and marking rules of the results board, and the
 * callbacks that fill layout nodes. The glyph tests link small node trees by hand. The board tests
 * fill gVsScene.scene.vsSides through Side, pass a node to a callback and read the answer back
 * from its displayList, text or lastRenderFrame. Callbacks that build a list need a display list
 * arena, so tests that expect one set up the memory pools and then the buffers first.
 */
#include "fakes/AudioServices.h"
#include "fakes/ServiceLog.h"

#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Glyph search ----

// Nodes of a synthetic layout, linked as the layout interpreter links them: children in a sibling ring.
class GlyphLayout {
public:
    // Returns the node inside the stored part; the part itself stays owned by the layout, which
    // must outlive the tree.
    GraphNode* Part(s16 x, s16 y, s16 z, f32 sx, f32 sy, f32 sz) {
        auto& n = mParts.emplace_back();
        n = GeoAnimatedPartNode{};
        n.node.type = GEO_NODE_ANIMATED_PART;
        n.translation = {x, y, z};
        n.scale = {sx, sy, sz};
        return &n.node;
    }
    // The address is a bare number kept as a pointer, there to be compared with the entries of a
    // word and not to be followed.
    GraphNode* List(u32 address) {
        auto& n = mLists.emplace_back();
        n = GeoDisplayListNode{};
        n.node.type = GEO_NODE_DISPLAY_LIST;
        n.displayList = reinterpret_cast<Gfx*>(static_cast<uintptr_t>(address));
        return &n.node;
    }
    // Closes the ring in both directions; a lone child becomes its own next and previous sibling.
    // The list must hold at least one node, because front() of an empty vector is undefined.
    static void Children(GraphNode* parent, std::vector<GraphNode*> kids) {
        for (size_t i = 0; i < kids.size(); i++) {
            kids[i]->nextSibling = kids[(i + 1) % kids.size()];
            kids[i]->prevSibling = kids[(i + kids.size() - 1) % kids.size()];
        }
        parent->children = kids.front();
    }
    GlyphLayout() {
        // Nodes are linked by pointers into these vectors. Reserving up front keeps them in place,
        // so a layout may have at most 64 parts and 64 lists; one more could move the storage and
        // break the links.
        mParts.reserve(64);
        mLists.reserve(64);
    }

private:
    std::vector<GeoAnimatedPartNode> mParts;
    std::vector<GeoDisplayListNode> mLists;
};

TEST(VsSceneGlyphs, FindsEachGlyphWithItsAccumulatedPlace) {
    GlyphLayout layout;
    GraphNode* root = layout.Part(0, 0, 0, 0, 0, 0);
    GraphNode* outer = layout.Part(10, 20, 30, 2, 0, 1); // a scale of 0 counts as 1
    GraphNode* inner = layout.Part(5, 5, 5, 1, 3, 1);
    GraphNode* first = layout.List(sPortWin[0]);
    GraphNode* second = layout.List(sPortWin[1]);
    // A list that is not part of the word, so the search has to pass over it without failing.
    GraphNode* other = layout.List(0x8F000000);
    GlyphLayout::Children(root, {outer, other});
    GlyphLayout::Children(outer, {first, inner});
    GlyphLayout::Children(inner, {second});
    Port3DTextSlot slots[2] = {};
    // The result is 1 when each entry of the word was found exactly once.
    EXPECT_EQ(VsScene_PortSearchWord(root, sPortWin, 2, slots), 1);
    EXPECT_EQ(slots[0].dl, sPortWin[0]);
    EXPECT_FLOAT_EQ(slots[0].x, 10);
    EXPECT_FLOAT_EQ(slots[0].y, 20);
    EXPECT_FLOAT_EQ(slots[0].scaleX, 2);
    EXPECT_FLOAT_EQ(slots[0].scaleY, 1);
    EXPECT_FLOAT_EQ(slots[1].x, 20); // 10 + 5 x 2
    // 20 + 5 x 1, since outer's y scale of 0 counts as 1. In the same way z is 30 + 5 x 1, and the
    // y scale is 1 x 3.
    EXPECT_FLOAT_EQ(slots[1].y, 25);
    EXPECT_FLOAT_EQ(slots[1].z, 35);
    EXPECT_FLOAT_EQ(slots[1].scaleY, 3);
}

TEST(VsSceneGlyphs, MissingOrDoubledGlyphKeepsTheLayoutsLetters) {
    struct Case {
        const char* what;
        std::vector<u32> lists;
        s32 complete;
    };
    // A missing and a doubled glyph both make the word incomplete, so a count of matches alone is
    // not enough: a word with one glyph twice and the other absent would also reach two.
    const Case cases[] = {
        {"both once", {sPortLose[0], sPortLose[1]}, 1},
        {"one missing", {sPortLose[0]}, 0},
        {"one doubled", {sPortLose[0], sPortLose[1], sPortLose[1]}, 0},
        {"none", {0x8F616821}, 0},
    };
    for (const Case& c : cases) {
        GlyphLayout layout;
        GraphNode* root = layout.Part(0, 0, 0, 1, 1, 1);
        std::vector<GraphNode*> kids;
        for (const u32 address : c.lists) {
            kids.push_back(layout.List(address));
        }
        GlyphLayout::Children(root, kids);
        Port3DTextSlot slots[2] = {};
        EXPECT_EQ(VsScene_PortSearchWord(root, sPortLose, 2, slots), c.complete) << c.what;
    }
    // Without a tree the answer is also "incomplete", so callers need no check of their own.
    Port3DTextSlot slots[2] = {};
    EXPECT_EQ(VsScene_PortSearchWord(nullptr, sPortLose, 2, slots), 0);
}

TEST(VsSceneGlyphs, SiblingRingThatNeverClosesEndsTheSearch) {
    GlyphLayout layout;
    GraphNode* root = layout.Part(0, 0, 0, 1, 1, 1);
    GraphNode* a = layout.List(sPortWin[0]);
    GraphNode* b = layout.List(0x8F000000);
    GraphNode* c = layout.List(0x8F000008);
    // Linked by hand because Children would close the ring. From a the walk goes b, c, b, c and so
    // on, so waiting for the first sibling to return would never end.
    root->children = a;
    a->nextSibling = b;
    b->nextSibling = c;
    c->nextSibling = b; // a cycle that never comes back to a
    Port3DTextSlot slots[2] = {};
    EXPECT_EQ(VsScene_PortSearchWord(root, sPortWin, 2, slots), 0);
    // The glyph met before the cycle stays in its slot, so filled slots alone do not mean that the
    // search succeeded.
    EXPECT_EQ(slots[0].dl, sPortWin[0]);
}

// ---- Results board ----

class VsResultsBoard : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mSession = SessionContext{};
        for (s32 t = 0; t < 4; t++) {
            mSession.trainerSlots[t].rosterInfo = &mSession.rosterInfo[t];
        }
        // The first byte tells the buffers apart: icons hold 0 to 11 and bars 100 to 111, six in a
        // row for each side.
        for (s32 i = 0; i < 12; i++) {
            mIcons[i][0] = static_cast<u8>(i);
            mBars[i][0] = static_cast<u8>(100 + i);
        }
        mRoot = GeoModelRootNode{};
        mRoot.node.type = GEO_NODE_MODEL_ROOT;
        // The root carries the table of sides and is published as the current root below. A
        // callback that gets just a leaf node can reach the sides that way.
        mRoot.node.callbackArg = gVsScene.scene.vsSides;
        gGeoRender.D_80060490 = &mRoot;
    }
    void TearDown() override {
        // mRoot belongs to the fixture, so the global must not keep pointing at it after the test.
        gGeoRender.D_80060490 = nullptr;
        Game::Reset();
    }
    // Side s with one trainer (slot t) or a tag team (slots t and t + 1) bringing these batches (0: not fainted).
    void Side(s32 s, s32 t, std::vector<u8> member0, std::vector<u8> member1 = {}) {
        VsSceneSide& side = gVsScene.scene.vsSides[s];
        // An empty second list means a single trainer, so a tag partner without creatures cannot
        // be expressed here.
        const bool tag = !member1.empty();
        side.teamLayout = tag ? 2 : 1;
        const std::vector<u8>* members[2] = {&member0, &member1};
        for (s32 m = 0; m < (tag ? 2 : 1); m++) {
            TeamRoster& r = mSession.trainerSlots[t + m];
            r.numberOfVorplinBrought = static_cast<u8>(members[m]->size());
            for (size_t k = 0; k < members[m]->size(); k++) {
                BattleCrin& c = r.vorplinPicked[k];
                c.faintBatch = (*members[m])[k];
                c.maxHp = 100;
                // HP follows the batch: a creature with a batch has fainted and has 0 HP, one
                // without has the full 100.
                c.hp = c.faintBatch != 0 ? 0 : 100;
                // Gives each creature its own letter: trainer slot 2, member 1, creature 1 is 'A'
                // + 12 + 3 + 1 = 'Q'.
                c.nickname[0] = static_cast<u8>('A' + t * 6 + m * 3 + static_cast<s32>(k));
            }
            side.teamMember[m] = &r;
            side.rosterInfo[m] = r.rosterInfo;
        }
        // All six images are set however few creatures were brought, so a hidden slot in a test
        // results from the creature count and not from a missing image.
        for (s32 k = 0; k < 6; k++) {
            side.iconImages[k] = mIcons[6 * s + k];
            side.hpBarImages[k] = mBars[6 * s + k];
        }
    }
    // The argument packs the side into the high half and the slot into the low half: side 1, slot
    // 3 is 0x00010003.
    GeoDisplayListNode ListNode(s32 s, s32 k) {
        GeoDisplayListNode n{};
        n.node.type = GEO_NODE_DISPLAY_LIST;
        n.node.callbackArg = reinterpret_cast<void*>(static_cast<uintptr_t>(s << 16 | k));
        // Neither null nor a usable list, so both a cleared pointer and a newly built list differ
        // from it.
        n.displayList = reinterpret_cast<Gfx*>(0x1);
        return n;
    }

    SessionContext mSession{};
    GeoModelRootNode mRoot{};
    u8 mIcons[12][8] = {};
    u8 mBars[12][8] = {};
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
    // Static because the stamp function captures nothing; a test has to clear it before use.
    static inline std::vector<u8*> sStamped;
};

TEST_F(VsResultsBoard, HpBarsDrainFromFullToWhatIsLeft) {
    struct Case {
        s32 hp, maxHp, percent, value;
    };
    // The bar shows maxHp x percent / 100, rounded down, but never less than the HP left. For 80
    // HP at 4 percent that is 3.2, so 3. With 30 HP left, 40 percent gives 32 and 36 percent gives
    // 28, which is raised to 30. A maxHp of 0 gives 0.
    const Case cases[] = {{100, 100, 0, 100}, {0, 80, 100, 80}, {0, 80, 4, 3}, {0, 80, 0, 0},
                          {30, 80, 40, 32},   {30, 80, 36, 30}, {0, 0, 100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(VsScene_HpBarValue(c.hp, c.maxHp, c.percent), c.value) << c.hp << "/" << c.maxHp << " " << c.percent;
    }
    std::vector<s32> percents;
    for (s32 step = 0; step < VS_SCENE_DRAIN_STEPS; step++) {
        percents.push_back(VsScene_DrainPercent(step));
    }
    EXPECT_EQ(percents.front(), 100);
    EXPECT_EQ(percents[1], 96);
    EXPECT_EQ(percents.back(), 0);
}

TEST_F(VsResultsBoard, CrossBatchesPerRules) {
    struct Case {
        s8 mode, rules;
        s32 batches, hold;
    };
    // Rows one and two share mode 0 and differ in the rules alone, so the rule category decides
    // between 12 batches and 6.
    const Case cases[] = {{0, 0, 12, 6}, {0, 1, 6, 8}, {1, 1, 6, 8}, {2, 2, 6, 8}};
    for (const Case& c : cases) {
        SessionContext s{};
        s.mode = c.mode;
        s.ruleCategory = c.rules;
        s32 batches = 0;
        s32 hold = 0;
        VsScene_CrossBatchPlan(&s, &batches, &hold);
        EXPECT_EQ(batches, c.batches);
        EXPECT_EQ(hold, c.hold);
    }
}

TEST_F(VsResultsBoard, SameBatchStampsTogetherEachWithItsSound) {
    // Three creatures share batch 2: side 0 slot 1, side 1 slot 0 and, as member 1's second, side
    // 1 slot 4. Their images are 1, 6 and 6 + 4 = 10, and the sound numbers are one higher.
    Side(0, 0, {0, 2, 1});
    Side(1, 2, {2, 0}, {0, 2, 0}); // a tag team: member 1's creatures are slots 3-5
    sStamped.clear();
    const VsSceneCrossStamp stamp = [](u8* icon) { sStamped.push_back(icon); };
    EXPECT_EQ(VsScene_MarkFaintedBatchWith(2, stamp), 3);
    EXPECT_EQ(sStamped, (std::vector<u8*>{mIcons[1], mIcons[6], mIcons[10]}));
    EXPECT_EQ(mServices.Starting("command 61,2,"),
              (std::vector<std::string>{"command 61,2,2", "command 61,2,7", "command 61,2,11"}));
    // The return value is the number of crosses stamped, so a batch nobody fainted in gives 0 and
    // plays no sound.
    EXPECT_EQ(VsScene_MarkFaintedBatchWith(7, stamp), 0);
    EXPECT_EQ(VsScene_AnyCrinDamaged(), 1);
    // Side lowers the brought count but leaves the older entries behind it, some of them with 0
    // HP. The answer 0 therefore needs a scan that stops at numberOfVorplinBrought.
    Side(0, 0, {0});
    Side(1, 2, {0}, {0});
    EXPECT_EQ(VsScene_AnyCrinDamaged(), 0);
}

TEST_F(VsResultsBoard, NodeListsSetTheImageAndBranchOrEnd) {
    Gfx target[1] = {};
    Gfx words[2] = {};
    // Two commands are written whatever the target is. The first carries the image and the second
    // leaves the list, by a branch or by an end, so the returned pointer is words + 2 in either
    // case.
    EXPECT_EQ(VsScene_WriteSegmentBranch(words, mIcons[3], reinterpret_cast<uintptr_t>(target)), words + 2);
    EXPECT_EQ(words[0].w0, 0xDB06003Cu);
    EXPECT_EQ(words[0].w1, reinterpret_cast<uintptr_t>(mIcons[3]));
    EXPECT_EQ(words[1].w0, 0xDE010000u);
    EXPECT_EQ(words[1].w1, reinterpret_cast<uintptr_t>(target));
    VsScene_WriteSegmentBranch(words, mIcons[3], 0); // no list to branch to
    EXPECT_EQ(words[1].w0, 0xDF000000u);
    VsScene_WriteSegmentBranch(words, mIcons[3], 0x8F123450); // an overlay that is not loaded
    EXPECT_EQ(words[1].w0, 0xDF000000u);
}

TEST_F(VsResultsBoard, CallbacksShowOnlyBroughtSlots) {
    Memory_InitPools();
    // The buffers are taken from the left side of the main pool, so the pools have to exist before
    // this call.
    Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
    Side(0, 0, {0, 0});
    Side(1, 2, {0}, {0, 0});
    struct Case {
        s32 side, k;
        bool grid;
        u8* image;
    };
    // Side 0 brought two creatures, so slots 0 and 1 show. On side 1 member 0 fills slot 0 and
    // member 1 starts at slot 3, which leaves a gap at 1 and 2 and ends after slot 4. Slot 3 of
    // side 1 has image 6 + 3 = 9.
    const Case cases[] = {{0, 0, true, mIcons[0]},  {0, 1, true, mIcons[1]}, {0, 2, false, nullptr},
                          {1, 0, true, mIcons[6]},  {1, 1, false, nullptr},  {1, 3, true, mIcons[9]},
                          {1, 4, true, mIcons[10]}, {1, 5, false, nullptr}};
    for (const Case& c : cases) {
        GeoDisplayListNode node = ListNode(c.side, c.k);
        VsResults_GridIconCallback(GEO_CALLBACK_RENDER, &node.node);
        if (!c.grid) {
            EXPECT_EQ(node.displayList, nullptr) << c.side << " " << c.k;
            continue;
        }
        ASSERT_NE(node.displayList, nullptr) << c.side << " " << c.k;
        EXPECT_EQ(node.displayList[0].w1, reinterpret_cast<uintptr_t>(c.image));
        GeoDisplayListNode bar = ListNode(c.side, c.k);
        VsResults_HpBarCallback(GEO_CALLBACK_RENDER, &bar.node);
        ASSERT_NE(bar.displayList, nullptr);
        EXPECT_EQ(bar.displayList[0].w1, reinterpret_cast<uintptr_t>(mBars[6 * c.side + c.k]));
    }
    GeoDisplayListNode row = ListNode(1, 1); // a row shows member 0's creatures only
    VsResults_RowIconCallback(GEO_CALLBACK_RENDER, &row.node);
    EXPECT_EQ(row.displayList, nullptr);
    Gfx_FreeDisplayListBuffers();
}

TEST_F(VsResultsBoard, FullArenaSkipsTheNodesListThatFrame) {
    Side(0, 0, {0, 0, 0});
    // No arena: every allocation fails, as when the frame's arena is full.
    const std::vector<s32 (*)(s32, GraphNode*)> callbacks = {
        VsResults_PortraitCallback, VsResults_RowIconCallback, VsResults_GridIconCallback, VsResults_HpBarCallback,
        VsPanel_PortraitCallback,   VsPanel_IconCallback,      BadgeCap_DrawGoldBadgeEdge, BadgeCap_DrawRedBadgeRing};
    Side(0, 0, {0, 0, 0});
    // The panel callbacks go by this count. Were it 0, slot 1 would be hidden for that reason and
    // the test would no longer show the failed allocation.
    mSession.rosterInfo[0].numberOfVorplinCanBePicked = 3;
    for (auto* callback : callbacks) {
        GeoDisplayListNode node = ListNode(0, 1);
        callback(GEO_CALLBACK_RENDER, &node.node);
        // A null list makes the node draw nothing, whereas keeping the old pointer would send the
        // renderer to a stale list.
        EXPECT_EQ(node.displayList, nullptr);
    }
}

TEST_F(VsResultsBoard, NicknameTextsEndAfterTwelveBytes) {
    Side(0, 0, {0});
    std::memset(mSession.trainerSlots[0].vorplinPicked[0].nickname, 'N', 13); // no end inside the field
    mSession.rosterInfo[0].numberOfVorplinCanBePicked = 1;
    // The results board reads the brought creature and the panel reads the roster's. The copy has
    // to follow the memset so that both see the unterminated name.
    mSession.rosterInfo[0].battleCrin[0] = mSession.trainerSlots[0].vorplinPicked[0];
    for (auto* callback : {VsResults_NicknameCallback, VsPanel_NicknameCallback}) {
        GeoTextNode text{};
        text.node.callbackArg = nullptr; // side 0, slot 0
        callback(GEO_CALLBACK_RENDER, &text.node);
        ASSERT_NE(text.text, nullptr);
        // The text is one leading 0x09 byte and then twelve letters; the thirteenth N is dropped.
        EXPECT_EQ(std::string(text.text), "\x09" + std::string(12, 'N'));
        // Argument 1 is side 0, slot 1, which lies past the only creature, so the text of the
        // previous call must be cleared.
        text.node.callbackArg = reinterpret_cast<void*>(uintptr_t{1});
        callback(GEO_CALLBACK_RENDER, &text.node);
        EXPECT_EQ(text.text, nullptr);
    }
}

TEST_F(VsResultsBoard, NameLayoutBitsSetWidthOrHeight) {
    Side(0, 0, {0});
    std::strcpy(mSession.rosterInfo[0].fullName, "FULL");
    struct Case {
        u16 bits;
        s16 w, h;
    };
    // Bit 0x01 sets the width to 210 and wins over 0x02. Without it the height is set instead, to
    // -240 with 0x02 and to -300 without. The other dimension keeps its start value of 9 or 7.
    const Case cases[] = {{0x01, 210, 7}, {0x03, 210, 7}, {0x02, 9, -240}, {0x00, 9, -300}};
    for (const Case& c : cases) {
        mSession.rosterInfo[0].unk_000 = c.bits;
        GeoTextNode text{};
        text.w = 9;
        text.h = 7;
        VsResults_NameTextCallback(GEO_CALLBACK_RENDER, &text.node);
        EXPECT_STREQ(text.text, "FULL");
        EXPECT_EQ(text.w, c.w) << c.bits;
        EXPECT_EQ(text.h, c.h) << c.bits;
    }
}

TEST_F(VsResultsBoard, LayoutSelectorFollowsTheTeamLayout) {
    Side(0, 0, {0});
    Side(1, 2, {0}, {0});
    // Overrides what Side stored, so that the two sides differ: layout 0 must select 0, and the
    // tag team's layout 2 must select 1.
    gVsScene.scene.vsSides[0].teamLayout = 0;
    // The selector is given the root itself, so it has to work without a current root.
    gGeoRender.D_80060490 = nullptr;
    for (s16 id : {0, 1}) {
        GeoModelRootNode root{};
        root.node.callbackArg = gVsScene.scene.vsSides;
        root.rootId = id;
        // 77 is neither expected answer, so an untouched field cannot pass.
        root.lastRenderFrame = 77;
        VsResults_SelectLayout(GEO_CALLBACK_RENDER, &root.node);
        EXPECT_EQ(root.lastRenderFrame, id == 0 ? 0 : 1);
    }
}

TEST_F(VsResultsBoard, BadgeListsScrollAndPickTheirTextures) {
    u8 gold[4] = {};
    sGoldBadgeEdgeTex = gold;
    Gfx words[11] = {};
    EXPECT_EQ(BadgeCap_BuildBadgeTextureDL(words, 0, gold, 2, 14, 4000, 4000), words + 11);
    EXPECT_EQ(words[1].w1, static_cast<uintptr_t>(4000 << 16 | 4000));
    EXPECT_EQ(words[2].w1, reinterpret_cast<uintptr_t>(gold));
    // The 2 fills the low bits and the 14 sits ten bits up. Words 3 and 7 repeat the same pair and
    // differ in the top byte.
    EXPECT_EQ(words[3].w1, static_cast<uintptr_t>(0x07014050 | 14 << 10 | 2));
    EXPECT_EQ(words[7].w1, static_cast<uintptr_t>(0x00014050 | 14 << 10 | 2));
    EXPECT_EQ(words[10].w0, 0xDF000000u);
    std::vector<s32> scroll;
    Memory_InitPools();
    Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
    for (s32 i = 0; i < 130; i++) {
        GeoDisplayListNode node = ListNode(0, 0);
        BadgeCap_DrawGoldBadgeEdge(GEO_CALLBACK_RENDER, &node.node);
        ASSERT_NE(node.displayList, nullptr);
        scroll.push_back(gVsScene.badgeTextureScroll);
        EXPECT_EQ(node.displayList[9].w0, 0xF2000000u | static_cast<uintptr_t>(gVsScene.badgeTextureScroll));
        // The far edge is the scroll plus 124, cut to 12 bits. At a scroll of 127 it is 251, so w1
        // is 0x0007C0FB.
        EXPECT_EQ(node.displayList[9].w1,
                  0x0007C000u | static_cast<uintptr_t>((gVsScene.badgeTextureScroll + 124) & 0xFFF));
        // Hands the arena back and takes a new one per frame, so 130 lists do not pile up in it.
        // The node's list is gone after this, which is why the checks come first.
        Gfx_FreeDisplayListBuffers();
        Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
    }
    // The scroll counts down by one per drawn frame and wraps from 0 to 127, so it repeats after
    // 128 frames.
    EXPECT_EQ(scroll[0], 127);
    EXPECT_EQ(scroll[127], 0);
    EXPECT_EQ(scroll[128], 127);
    Gfx_FreeDisplayListBuffers();
    // gold is a local array, so the global must let go of it before the test returns.
    sGoldBadgeEdgeTex = nullptr;
}

TEST_F(VsResultsBoard, PanelShowsTheWholeTeamAndTheRoundVariant) {
    Side(0, 0, {0});
    // One creature was brought but four may be picked. Slot 3 shows and slot 4 does not, so the
    // panel goes by the roster's count and not by the brought one.
    mSession.rosterInfo[0].numberOfVorplinCanBePicked = 4;
    Memory_InitPools();
    Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
    GeoDisplayListNode shown = ListNode(0, 3);
    VsPanel_IconCallback(GEO_CALLBACK_RENDER, &shown.node);
    ASSERT_NE(shown.displayList, nullptr);
    EXPECT_EQ(shown.displayList[0].w1, reinterpret_cast<uintptr_t>(mIcons[3]));
    GeoDisplayListNode hidden = ListNode(0, 4);
    VsPanel_IconCallback(GEO_CALLBACK_RENDER, &hidden.node);
    EXPECT_EQ(hidden.displayList, nullptr);
    Gfx_FreeDisplayListBuffers();
    mRoot.rootId = 7;
    GeoModelRootNode panel{};
    VsPanel_SelectTitleRound(GEO_CALLBACK_RENDER, &panel.node);
    // The round number comes from the current root and the choice goes into the panel's own node:
    // 7 - 1 = 6, as the variants count from 0.
    EXPECT_EQ(panel.lastRenderFrame, 6);
}

} // namespace
