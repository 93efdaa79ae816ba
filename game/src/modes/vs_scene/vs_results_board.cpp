/*
 * Feeds the results board's scene nodes and holds the rules for which creature sits in which slot.
 * At the render event a callback takes its side and slot from the node's callbackArg, finds the
 * side through the model root, and then sets a text or builds a short display list that points
 * segment 15 at an image and branches to a shared list. The damage check and the faint marks walk
 * the sides in gVsScene instead. They share the grid's slot test, so a creature is marked in the
 * slot where the grid shows it.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/vs_scene/vs_node_lists.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/scene/geo_render.h"
#include "port/gfx/gfx_translate.h"
#include "port/lift/addrmap.h"

#include <cstring>

// Read each time a writer runs. While one is 0, its nodes still set segment 15 but then end their
// list and draw nothing.
uintptr_t sVsResultsPortraitDL = 0;
uintptr_t sVsResultsRowIconDL = 0;
uintptr_t sVsResultsGridIconDL = 0;
uintptr_t sVsResultsHpBarDL = 0;

namespace {

constexpr u32 kBoardResultsSound = 61;
constexpr s32 kBoardCrossSound = 2;
constexpr uintptr_t kBoardSetSegment15 = GfxWords::kSetSegment15;
constexpr uintptr_t kBoardBranch = GfxWords::kBranchList;
constexpr uintptr_t kBoardEndList = GfxWords::kEndList;
constexpr uintptr_t kBoardFragmentWindow = 0x81000000;
constexpr uintptr_t kBoardFragmentWindowEnd = 0x8FFFFFFF;

// Layouts 0 and 1 both count as one trainer with six slots; 2 splits the slots three and three.
bool BoardIsTagTeam(const VsSceneSide& side) {
    return side.teamLayout == 2;
}

// The cap at 6 keeps slots inside the six-entry image arrays. A missing roster counts as having
// brought none, so a slot that is shown implies a roster that exists.
s32 BoardBrought(const TeamRoster* roster) {
    if (roster == nullptr) {
        return 0;
    }
    return roster->numberOfVorplinBrought < 6 ? roster->numberOfVorplinBrought : 6;
}

// Whether the board shows slot k of a side: one trainer's brought creature k, or in a tag team member k / 3's
// creature k mod 3.
bool BoardSlotShown(const VsSceneSide* side, s32 k) {
    // The range test has to come first, because k / 3 indexes the two-entry teamMember array.
    if (k < 0 || k >= 6) {
        return false;
    }
    // Slot 4 is member 1's creature 1, so it shows once that member brought at least two.
    if (BoardIsTagTeam(*side)) {
        return k % 3 < BoardBrought(side->teamMember[k / 3]);
    }
    return k < BoardBrought(side->teamMember[0]);
}

// The result rows: the first trainer's brought creatures, whatever the layout.
bool BoardRowShown(const VsSceneSide* side, s32 k) {
    return k < 6 && k < BoardBrought(side->teamMember[0]);
}

// Call it after BoardRowShown has accepted k: that test also proves that the first trainer's
// roster is not null.
const BattleCrin& BoardRowCrin(const VsSceneSide* side, s32 k) {
    return side->teamMember[0]->vorplinPicked[k];
}

} // namespace

namespace VsNodeLists {

// The root being rendered carries the side array in its callbackArg. With no current root, the
// node itself serves if it is a model root; otherwise the result is null.
VsSceneSide* CurrentSides(GraphNode* node) {
    const GeoModelRootNode* root = gGeoRender.D_80060490;
    if (root == nullptr && node != nullptr && node->type == GEO_NODE_MODEL_ROOT) {
        root = reinterpret_cast<const GeoModelRootNode*>(node);
    }
    return root != nullptr ? static_cast<VsSceneSide*>(root->node.callbackArg) : nullptr;
}

// callbackArg packs the side into the upper 16 bits and the slot into the lower 16: 0x00010004 is
// slot 4 of side 1. *k is written even when the result is null and can reach 65535, so callers
// test it before indexing with it. The node must not be null.
VsSceneSide* SideOf(GraphNode* node, s32* k) {
    VsSceneSide* sides = CurrentSides(node);
    const auto arg = static_cast<u32>(reinterpret_cast<uintptr_t>(node->callbackArg));
    const u32 s = arg >> 16;
    if (k != nullptr) {
        *k = static_cast<s32>(arg & 0xFFFF);
    }
    return sides != nullptr && s < 2 ? &sides[s] : nullptr;
}

// Addresses outside the fragment window go straight to the port. Those inside are translated
// first, and a result that still lies in the window means the translation failed.
void* ResolveList(uintptr_t list) {
    if (list == 0) {
        return nullptr;
    }
    uintptr_t address = list;
    if (address >= kBoardFragmentWindow && address <= kBoardFragmentWindowEnd) {
        address = Memmap_GetFragmentVaddr(address);
        if (address >= kBoardFragmentWindow && address <= kBoardFragmentWindowEnd) {
            return nullptr; // its overlay is not loaded
        }
    }
    return Port_GfxPrepareDL(address);
}

// Takes room for exactly two commands, which is what VsScene_WriteSegmentBranch appends. A writer
// that adds a third needs a larger allocation here.
void SetSegmentList(GraphNode* node, void* image, ListWriter write) {
    auto* dl = reinterpret_cast<GeoDisplayListNode*>(node);
    // The frame's arena may be full: the node then draws nothing this frame.
    auto* gfx = static_cast<Gfx*>(Gfx_AllocDisplayList(2 * static_cast<s32>(sizeof(Gfx))));
    if (gfx != nullptr) {
        write(gfx, image);
    }
    dl->displayList = gfx;
}

// The node keeps its displayList from one frame to the next, so a hidden slot has to drop it or it
// would still point at an earlier frame's list.
void ClearList(GraphNode* node) {
    reinterpret_cast<GeoDisplayListNode*>(node)->displayList = nullptr;
}

// Copies a fixed 12 bytes (14 less the lead byte and the end), so a nickname that fills its field
// still gets an end. The result points into buffer, and the next call on that buffer replaces the
// text.
const char* NicknameText(u8 (&buffer)[VS_SCENE_NICKNAME_TEXT], const BattleCrin& crin) {
    buffer[0] = 0x09;
    std::memcpy(&buffer[1], crin.nickname, VS_SCENE_NICKNAME_TEXT - 2);
    buffer[VS_SCENE_NICKNAME_TEXT - 1] = 0;
    return reinterpret_cast<const char*>(buffer);
}

// Bit 0 wins over bit 1: a layout of 3 sets the width to 210 and leaves the height alone. Without
// bit 0, the height is -240 if bit 1 is set and -300 if not.
void SetNameText(GeoTextNode* text, const ExtendedRosterInfo* info) {
    text->text = info->fullName;
    const u16 layout = info->unk_000;
    if ((layout & 0x01) != 0) {
        text->w = 210;
    } else {
        text->h = static_cast<s16>((layout & 0x02) != 0 ? -240 : -300);
    }
}

s32 PortraitCallback(s32 event, GraphNode* node, ListWriter write) {
    if (event != GEO_CALLBACK_RENDER) {
        return 0;
    }
    VsSceneSide* side = SideOf(node, nullptr);
    if (side == nullptr) {
        ClearList(node);
        return 0;
    }
    SetSegmentList(node, side->trainerFile, write);
    return 0;
}

// A tag team also takes its title from the first trainer. Without a side or roster info the node
// keeps the text it had, unlike a nickname node, which is blanked.
s32 TitleTextCallback(s32 event, GraphNode* node) {
    VsSceneSide* side = event == GEO_CALLBACK_RENDER ? SideOf(node, nullptr) : nullptr;
    if (side != nullptr && side->rosterInfo[0] != nullptr) {
        reinterpret_cast<GeoTextNode*>(node)->text = side->rosterInfo[0]->title;
    }
    return 0;
}

s32 NameTextCallback(s32 event, GraphNode* node) {
    VsSceneSide* side = event == GEO_CALLBACK_RENDER ? SideOf(node, nullptr) : nullptr;
    if (side != nullptr && side->rosterInfo[0] != nullptr) {
        SetNameText(reinterpret_cast<GeoTextNode*>(node), side->rosterInfo[0]);
    }
    return 0;
}

// The member pointer chooses the image array, icons or HP bars. The shown test must reject any k
// above 5, as nothing else guards the index into the six entries.
s32 SlotImageCallback(s32 event, GraphNode* node, SlotShown shown, u8* (VsSceneSide::*images)[6], ListWriter write) {
    if (event != GEO_CALLBACK_RENDER) {
        return 0;
    }
    s32 k = 0;
    VsSceneSide* side = SideOf(node, &k);
    if (side == nullptr || !shown(side, k)) {
        ClearList(node);
        return 0;
    }
    SetSegmentList(node, (side->*images)[k], write);
    return 0;
}

// crin runs after shown has passed, so it may rely on the roster being there.
s32 SlotNicknameCallback(s32 event, GraphNode* node, SlotShown shown, SlotCrin crin,
                         u8 (&buffer)[VS_SCENE_NICKNAME_TEXT]) {
    if (event != GEO_CALLBACK_RENDER) {
        return 0;
    }
    s32 k = 0;
    VsSceneSide* side = SideOf(node, &k);
    auto* text = reinterpret_cast<GeoTextNode*>(node);
    if (side == nullptr || !shown(side, k)) {
        text->text = nullptr;
        return 0;
    }
    text->text = NicknameText(buffer, crin(side, k));
    return 0;
}

} // namespace VsNodeLists

using namespace VsNodeLists;

extern "C" {

// With 50 of 200 HP the bar shows 200 at 100 percent, 56 at 28, and from 24 on (a share of 48) it
// stays at 50. The bar thus falls from full and stops at the creature's real HP.
s32 VsScene_HpBarValue(s32 hp, s32 maxHp, s32 percent) {
    const s32 share = maxHp * percent / 100;
    return hp > share ? hp : share;
}

// The factor 4 is tied to VS_SCENE_DRAIN_STEPS: the last of the 26 steps is 25, and 4 * 25 brings
// the percent to exactly 0.
s32 VsScene_DrainPercent(s32 step) {
    return 100 - 4 * step;
}

// The crosses therefore take 12 * 6 = 72 frames in the first case and 6 * 8 = 48 in the other.
void VsScene_CrossBatchPlan(const SessionContext* session, s32* batches, s32* holdFrames) {
    const bool freeRules = session->mode == SESSION_MODE_FREE_BATTLE && session->ruleCategory == 0;
    *batches = freeRules ? 12 : 6;
    *holdFrames = freeRules ? 6 : 8;
}

// Returns 0 and leaves *crin untouched for a slot that is not shown. Slot 4 gives creature 4 of a
// single trainer, but creature 1 of a tag team's second member. The pointer leads into the roster
// itself, not to a copy.
s32 VsScene_SlotCrin(const VsSceneSide* side, s32 slot, BattleCrin** crin) {
    if (!BoardSlotShown(side, slot)) {
        return 0;
    }
    TeamRoster* roster = BoardIsTagTeam(*side) ? side->teamMember[slot / 3] : side->teamMember[0];
    *crin = &roster->vorplinPicked[BoardIsTagTeam(*side) ? slot % 3 : slot];
    return 1;
}

s32 VsScene_AnyCrinDamaged(void) {
    for (const VsSceneSide& side : gVsScene.scene.vsSides) {
        for (s32 k = 0; k < 6; k++) {
            BattleCrin* crin = nullptr;
            if (VsScene_SlotCrin(&side, k, &crin) != 0 && crin->hp < crin->maxHp) {
                return 1;
            }
        }
    }
    return 0;
}

// The sound's last argument numbers the slots of both sides from 1 to 12, so side 1's slot 2 gives
// 9. With a null stamp the sounds and the count still happen.
s32 VsScene_MarkFaintedBatchWith(s32 batch, VsSceneCrossStamp stamp) {
    s32 stamped = 0;
    for (s32 s = 0; s < 2; s++) {
        const VsSceneSide& side = gVsScene.scene.vsSides[s];
        for (s32 k = 0; k < 6; k++) {
            BattleCrin* crin = nullptr;
            if (VsScene_SlotCrin(&side, k, &crin) == 0 || crin->faintBatch != batch) {
                continue;
            }
            if (stamp != nullptr) {
                stamp(side.iconImages[k]);
            }
            AudioService_Calls()->playSoundCommand(kBoardResultsSound, kBoardCrossSound, 6 * s + k + 1);
            stamped++;
        }
    }
    return stamped;
}

// The segment is set first because a branch does not come back. The end of list takes the branch's
// place when there is no target, so the renderer cannot run past the two commands.
Gfx* VsScene_WriteSegmentBranch(Gfx* gfx, void* image, uintptr_t list) {
    Gfx_Append(&gfx, kBoardSetSegment15, reinterpret_cast<uintptr_t>(image));
    void* target = ResolveList(list);
    if (target != nullptr) {
        Gfx_Append(&gfx, kBoardBranch, reinterpret_cast<uintptr_t>(target));
    } else {
        Gfx_Append(&gfx, kBoardEndList, 0);
    }
    return gfx;
}

Gfx* VsResults_WritePortraitGfx(Gfx* gfx, void* image) {
    return VsScene_WriteSegmentBranch(gfx, image, sVsResultsPortraitDL);
}

Gfx* VsResults_WriteRowIconGfx(Gfx* gfx, void* image) {
    return VsScene_WriteSegmentBranch(gfx, image, sVsResultsRowIconDL);
}

Gfx* VsResults_WriteGridIconGfx(Gfx* gfx, void* image) {
    return VsScene_WriteSegmentBranch(gfx, image, sVsResultsGridIconDL);
}

Gfx* VsResults_WriteHpBarGfx(Gfx* gfx, void* image) {
    return VsScene_WriteSegmentBranch(gfx, image, sVsResultsHpBarDL);
}

s32 VsResults_PortraitCallback(s32 event, GraphNode* node) {
    return PortraitCallback(event, node, VsResults_WritePortraitGfx);
}

s32 VsResults_TitleTextCallback(s32 event, GraphNode* node) {
    return TitleTextCallback(event, node);
}

s32 VsResults_NameTextCallback(s32 event, GraphNode* node) {
    return NameTextCallback(event, node);
}

// All rows share one text buffer, so a row's text has to be drawn before the next row's callback
// overwrites it.
s32 VsResults_NicknameCallback(s32 event, GraphNode* node) {
    return SlotNicknameCallback(event, node, BoardRowShown, BoardRowCrin, gVsScene.vsResultsNicknameText);
}

// Belongs on the model root itself: it casts the node to one and reads rootId as the side number.
// Layouts 1 and 2 both select 1, and an id other than 0 or 1 leaves the selector as it was.
s32 VsResults_SelectLayout(s32 event, GraphNode* node) {
    if (event != GEO_CALLBACK_RENDER) {
        return 0;
    }
    // The layout's selector shares the model root's render-frame field: the renderer stamps the frame back into it
    // once the root's children are drawn, so the selector holds only while they are.
    auto* root = reinterpret_cast<GeoModelRootNode*>(node);
    VsSceneSide* sides = static_cast<VsSceneSide*>(root->node.callbackArg);
    const s32 id = root->rootId;
    if (sides != nullptr && id >= 0 && id < 2) {
        root->lastRenderFrame = sides[id].teamLayout != 0 ? 1 : 0;
    }
    return 0;
}

// Rows follow the first trainer's roster, while the grid icons and HP bars below cover both
// members of a tag team.
s32 VsResults_RowIconCallback(s32 event, GraphNode* node) {
    return SlotImageCallback(event, node, BoardRowShown, &VsSceneSide::iconImages, VsResults_WriteRowIconGfx);
}

s32 VsResults_GridIconCallback(s32 event, GraphNode* node) {
    return SlotImageCallback(event, node, BoardSlotShown, &VsSceneSide::iconImages, VsResults_WriteGridIconGfx);
}

s32 VsResults_HpBarCallback(s32 event, GraphNode* node) {
    return SlotImageCallback(event, node, BoardSlotShown, &VsSceneSide::hpBarImages, VsResults_WriteHpBarGfx);
}

} // extern "C"
