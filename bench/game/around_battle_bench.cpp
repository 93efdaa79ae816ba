// Speed of the screens around each battle. Goals: the versus scene's glyph search over a 2,000-node layout in under
// 200 us (BM_LayoutWalk2000, the same tree walked without looking at the nodes, is its same-run reference); one order
// select frame with four panels redrawn, both side bars and the instruction text in under 150 us
// (BM_MainMenuFrame, front_end_bench.cpp, is the same-run reference of a menu frame).

#include "bench_font_sets.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/order_select/order_select_art.h"
#include "game/modes/stage_loader.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/runtime/memory/memory_main.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A title layout as deep and wide as the game's: 100 parts of 19 lists each, the word's glyphs spread among them.
class BenchLayout {
public:
    // Sizes both vectors before taking any address, because the nodes point at one another and a
    // later resize would leave those links dangling. Part 0 is the root, and part p owns lists (p
    // - 1) * 19 to (p - 1) * 19 + 18, so part 100 ends at list 1899, the last one.
    BenchLayout() {
        mParts.resize(101);
        mLists.resize(1900);
        mParts[0].node.type = GEO_NODE_ANIMATED_PART;
        std::vector<GraphNode*> parts;
        for (size_t p = 1; p < mParts.size(); p++) {
            GeoAnimatedPartNode& part = mParts[p];
            part.node.type = GEO_NODE_ANIMATED_PART;
            part.translation = {static_cast<s16>(p), static_cast<s16>(2 * p), 0};
            part.scale = {1.0f, 1.0f, 0.0f};
            std::vector<GraphNode*> lists;
            for (size_t k = 0; k < 19; k++) {
                GeoDisplayListNode& list = mLists[(p - 1) * 19 + k];
                list.node.type = GEO_NODE_DISPLAY_LIST;
                const size_t n = (p - 1) * 19 + k;
                // The word's addresses go to lists 0, 271, 542 and so on up to 1626. List 1897 is
                // a multiple of 271 too, but 1897 / 271 is 7, so the second test gives it an
                // ordinary address and keeps the index within the seven glyphs.
                const u32 address = n % 271 == 0 && n / 271 < 7 ? sPortTitleNumber[n / 271] : 0x8EC00000u + 8 * n;
                list.displayList = reinterpret_cast<Gfx*>(static_cast<uintptr_t>(address));
                lists.push_back(&list.node);
            }
            Ring(&part.node, lists);
            parts.push_back(&part.node);
        }
        Ring(&mParts[0].node, parts);
    }
    GraphNode* Root() { return &mParts[0].node; }

private:
    // Links the children in a circle both ways, so a walk ends on meeting the first child again,
    // not on null. The list must not be empty, as front() needs an element. Adding the size before
    // subtracting 1 keeps the unsigned index from wrapping: of 19 children, child 0 gets (0 + 19 -
    // 1) % 19 = 18 as its previous one.
    static void Ring(GraphNode* parent, const std::vector<GraphNode*>& kids) {
        for (size_t i = 0; i < kids.size(); i++) {
            kids[i]->nextSibling = kids[(i + 1) % kids.size()];
            kids[i]->prevSibling = kids[(i + kids.size() - 1) % kids.size()];
        }
        parent->children = kids.front();
    }
    std::vector<GeoAnimatedPartNode> mParts;
    std::vector<GeoDisplayListNode> mLists;
};

void BM_GlyphSearch2000(benchmark::State& state) {
    BenchLayout layout;
    Port3DTextSlot slots[7] = {};
    s32 complete = 0;
    for (auto _ : state) {
        complete = VsScene_PortSearchWord(layout.Root(), sPortTitleNumber, 7, slots);
        benchmark::DoNotOptimize(slots);
    }
    state.counters["complete"] = complete;
}
BENCHMARK(BM_GlyphSearch2000)->Unit(benchmark::kMicrosecond);

// Counts a sibling ring and, by recursion, what hangs below it. The test follows the body because
// a ring ends on the node it starts from; the null test stops at the root, which is in no ring.
// For BenchLayout this gives 1 + 100 + 1900 = 2001.
s32 BenchCountNodes(GraphNode* first) {
    s32 count = 0;
    GraphNode* node = first;
    do {
        count++;
        if (node->children != nullptr) {
            count += BenchCountNodes(node->children);
        }
        node = node->nextSibling;
    } while (node != nullptr && node != first);
    return count;
}

void BM_LayoutWalk2000(benchmark::State& state) {
    BenchLayout layout;
    s32 count = 0;
    for (auto _ : state) {
        count = BenchCountNodes(layout.Root());
        benchmark::DoNotOptimize(count);
    }
    state.counters["nodes"] = count;
}
BENCHMARK(BM_LayoutWalk2000)->Unit(benchmark::kMicrosecond);

// Two tag teams of four panels with six creatures each, some picked, one on its confirm prompt.
struct BenchOrderScreen {
    SessionContext session{};
    std::vector<u8> art = std::vector<u8>(64 * 64 * 2, 0x3C);
    std::vector<u8> instructions = std::vector<u8>(2 * 54, 0);
    BenchOrderScreen() {
        for (s32 t = 0; t < 4; t++) {
            TeamRoster& r = session.trainerSlots[t];
            r.isHuman = 1;
            r.controllerPort = static_cast<u8>(t);
            r.rosterInfo = &session.rosterInfo[t];
            std::strcpy(r.trainerName, "TRAINER");
            session.rosterInfo[t].numberOfVorplinCanBePicked = 6;
            for (s32 k = 0; k < 6; k++) {
                BattleCrin& c = session.rosterInfo[t].battleCrin[k];
                // Species differ across all 24 creatures: 1 to 6 in the first roster, 61 to 66 in
                // the last.
                c.species.id = static_cast<u8>(1 + 20 * t + k);
                c.exp = 125000;
                std::strcpy(reinterpret_cast<char*>(c.nickname), "NICKNAME");
            }
        }
        for (s32 s = 0; s < 2; s++) {
            // Side 0 takes trainer slots 0 and 1, side 1 takes slots 2 and 3.
            session.battleSides[s].tagTeamSize = 2;
            session.battleSides[s].teamMember[0] = &session.trainerSlots[2 * s];
            session.battleSides[s].teamMember[1] = &session.trainerSlots[2 * s + 1];
        }
        // A character takes two bytes, so the 108-byte buffer has room for 54 of them at most.
        for (s32 i = 0; i < ORDER_SELECT_INSTRUCTION_CHARS; i++) {
            instructions[static_cast<size_t>(2 * i)] = 0xA4;
            instructions[static_cast<size_t>(2 * i + 1)] = static_cast<u8>(0xA2 + i % 80);
        }
        // The same 8192-byte buffer serves as every texture set here.
        u8* picture = art.data();
        for (u8*& ball : sPickBallTextures) {
            ball = picture;
        }
        sOrderMarkerTexture = sOrderComBadgeTexture = picture;
        for (auto& row : sPairBadgeTextures) {
            for (u8*& badge : row) {
                badge = picture;
            }
        }
        for (OrderSidebarArt& bar : gOrderSelectArt.sidebars) {
            bar = {picture, picture, picture};
        }
        for (u8*& cell : gOrderSelectArt.cellButtons) {
            cell = picture;
        }
        gOrderSelectArt.levelFormat = "L%d";
        gOrderSelectArt.confirmQuestion = "READY?";
        gOrderSelectArt.yesText = "YES";
        gOrderSelectArt.noText = "NO";
        sInstructionTexts[0] = sInstructionTexts[1] = instructions.data();
        // Comes last, once the rosters and sides in the session it receives are filled in.
        BattleMenu_InitOrderSelectPanels(&session);
    }
    // The texture and text globals point into this object's vectors, which are freed right after
    // this body, so they are cleared here first.
    ~BenchOrderScreen() {
        OrderSelect::Reset();
        std::memset(sPickBallTextures, 0, sizeof sPickBallTextures);
        std::memset(sPairBadgeTextures, 0, sizeof sPairBadgeTextures);
        sOrderMarkerTexture = sOrderComBadgeTexture = nullptr;
        gOrderSelectArt = OrderSelectArt{};
        sInstructionTexts[0] = sInstructionTexts[1] = nullptr;
    }
    // A copy's roster and team pointers would still lead into the first object's session, and both
    // destructors would clear the same globals.
    BenchOrderScreen(const BenchOrderScreen&) = delete;
    BenchOrderScreen& operator=(const BenchOrderScreen&) = delete;
};

void BM_OrderSelectFrame(benchmark::State& state) {
    Memory_InitPools();
    std::memset(&gGfxBuffer.D_800AA158, 0, sizeof gGfxBuffer.D_800AA158);
    Gfx_InitDisplayListBuffers(0x8000, MAIN_POOL_SIDE_LEFT);
    stage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
    BenchFontSets fonts;
    BenchOrderScreen screen;
    // The picks are set after the screen's constructor, since that is what initializes the panels.
    for (OrderSelectPanel& panel : gOrderSelect.orderPanels) {
        panel.pickCount = 2;
        panel.pickedSlots[0] = 4;
        panel.pickedSlots[1] = 1;
        panel.highlightPicks = 1;
    }
    gOrderSelect.orderPanels[3].state = ORDER_PANEL_CONFIRM;
    for (auto _ : state) {
        // Drops the previous pass's commands, so that passes do not pile up in the display list
        // buffers.
        Gfx_DiscardDisplayList();
        gOrderSelect.orderRedrawFrames = 2;
        BattleMenu_DrawBottomActionButtons();
        for (s32 p = 0; p < gOrderSelect.orderPanelCount; p++) {
            // Requested again on every pass, like orderRedrawFrames above, so that each timed
            // frame is a redrawing one whatever the drawing does to the counters.
            gOrderSelect.orderPanels[p].redrawFrames = 2;
            BattleMenu_DrawOrderSelectPanel(&gOrderSelect.orderPanels[p]);
        }
        BattleMenu_DrawTeamOrderSidebarTeam0(&gOrderSelect.orderSidebars[0]);
        BattleMenu_DrawTeamOrderSidebarTeam1(&gOrderSelect.orderSidebars[1]);
        BattleMenu_DrawScrollingInstructionPanel();
        benchmark::DoNotOptimize(gGfxBuffer.displayListHead);
    }
    state.counters["panels"] = gOrderSelect.orderPanelCount;
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
}
BENCHMARK(BM_OrderSelectFrame)->Unit(benchmark::kMicrosecond);

} // namespace
