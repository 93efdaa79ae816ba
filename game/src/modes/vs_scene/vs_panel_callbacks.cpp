/*
 * Render callbacks for the trainer panel and the badges. The panel callbacks pass the shared
 * VsNodeLists routines what is particular to this screen: its list writers, its rule for which
 * team slots show, and its nickname buffer. The badge callbacks choose a texture, shifts and
 * scales, and BadgeNodeList builds a fresh display list for the node in the frame's memory. The
 * list and texture globals must be set before rendering, and the badges share one scroll value,
 * which the gold edge steps.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/vs_scene/vs_node_lists.h"
#include "game/modes/vs_scene/vs_scene.h"
#include "game/modes/vs_scene/vs_scene_set.h"
#include "game/scene/geo_render.h"

uintptr_t sVsPanelPortraitDL = 0;
uintptr_t sVsPanelIconDL = 0;
// Held as an address, not a pointer, because ResolveList turns it into a callable list each time a
// badge list is built.
uintptr_t sBadgeMaterialDL = 0;
u8* sRedBadgeRingTex = nullptr;
u8* sRedBadgeEdgeTex = nullptr;
u8* sSilverBadgeRingTex = nullptr;
u8* sSilverBadgeEdgeTex = nullptr;
u8* sGoldBadgeRingTex = nullptr;
u8* sGoldBadgeEdgeTex = nullptr;

namespace {

// Must equal the number of commands BadgeCap_BuildBadgeTextureDL appends: ten fixed ones and a
// closing branch or end. A command added there without raising this would write past the
// allocation.
constexpr s32 kBadgeCommands = 11;
constexpr s32 kBadgeScrollTop = 127;

s32 PanelTeamCount(const VsSceneSide* side) {
    const ExtendedRosterInfo* info = side->rosterInfo[0];
    if (info == nullptr) {
        return 0;
    }
    // Capped at the six slots a side has, so a count of 8 shows slots 0-5 and a count of 3 shows
    // slots 0-2.
    return info->numberOfVorplinCanBePicked < 6 ? info->numberOfVorplinCanBePicked : 6;
}

bool PanelSlotShown(const VsSceneSide* side, s32 k) {
    return k < PanelTeamCount(side);
}

const BattleCrin& PanelSlotCrin(const VsSceneSide* side, s32 k) {
    // Reads the info without a null check, so it may be called only for a slot PanelSlotShown
    // accepts; with no info, that accepts none.
    return side->rosterInfo[0]->battleCrin[k];
}

void BadgeNodeList(GraphNode* node, u8* texture, s32 shiftS, s32 shiftT, s32 scaleS, s32 scaleT) {
    auto* dl = reinterpret_cast<GeoDisplayListNode*>(node);
    auto* gfx = static_cast<Gfx*>(Gfx_AllocDisplayList(kBadgeCommands * static_cast<s32>(sizeof(Gfx))));
    if (gfx != nullptr) {
        BadgeCap_BuildBadgeTextureDL(gfx, reinterpret_cast<uintptr_t>(node->callbackArg), texture, shiftS, shiftT,
                                     scaleS, scaleT);
    }
    // Assigned even when the allocation failed: null replaces last frame's list, whose memory may
    // already be in use again.
    dl->displayList = gfx;
}

} // namespace

using namespace VsNodeLists;

extern "C" {

s32 VsPanel_SelectTitleRound(s32 event, GraphNode* node) {
    if (event != GEO_CALLBACK_RENDER) {
        return 0;
    }
    // The screen's model root holds the round (the versus scene writes it); the selector shares the render-frame
    // field of this root, as the board's does.
    const GeoModelRootNode* enclosing =
        gGeoRender.D_80060490 != nullptr ? gGeoRender.D_80060490 : reinterpret_cast<const GeoModelRootNode*>(node);
    // Rounds count from 1 and the selector from 0, so round 3 selects 2.
    reinterpret_cast<GeoModelRootNode*>(node)->lastRenderFrame = static_cast<u16>(enclosing->rootId - 1);
    return 0;
}

Gfx* VsPanel_WritePortraitGfx(Gfx* gfx, void* image) {
    // The list address is read at each call, so it may be set after the callback has been attached
    // to its node.
    return VsScene_WriteSegmentBranch(gfx, image, sVsPanelPortraitDL);
}

Gfx* VsPanel_WriteIconGfx(Gfx* gfx, void* image) {
    return VsScene_WriteSegmentBranch(gfx, image, sVsPanelIconDL);
}

s32 VsPanel_PortraitCallback(s32 event, GraphNode* node) {
    return PortraitCallback(event, node, VsPanel_WritePortraitGfx);
}

s32 VsPanel_TitleTextCallback(s32 event, GraphNode* node) {
    return TitleTextCallback(event, node);
}

s32 VsPanel_NameTextCallback(s32 event, GraphNode* node) {
    return NameTextCallback(event, node);
}

s32 VsPanel_IconCallback(s32 event, GraphNode* node) {
    return SlotImageCallback(event, node, PanelSlotShown, &VsSceneSide::iconImages, VsPanel_WriteIconGfx);
}

s32 VsPanel_NicknameCallback(s32 event, GraphNode* node) {
    // The slots share this one buffer, so a nickname written for one slot lasts until another
    // slot's is written.
    return SlotNicknameCallback(event, node, PanelSlotShown, PanelSlotCrin, gVsScene.vsPanelNicknameText);
}

s32 BadgeSparkle_SelectRoundColor(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER && gGeoRender.D_8006049C != nullptr) {
        // The child is the low 16 bits of the argument: 0x00020003 selects 3. Without a current
        // node the earlier choice stays.
        reinterpret_cast<GeoSwitchCaseNode*>(node)->selectedChild =
            static_cast<s16>(reinterpret_cast<uintptr_t>(gGeoRender.D_8006049C->node.callbackArg) & 0xFFFF);
    }
    return 0;
}

Gfx* BadgeCap_BuildBadgeTextureDL(Gfx* gfx, uintptr_t mesh, u8* texture, s32 shiftS, s32 shiftT, s32 scaleS,
                                  s32 scaleT) {
    // Packs two four-bit shifts into bits that are clear in both tile constants below: S 2 and T
    // 14 give 0x3802. The load tile and the drawing tile get the same value.
    const auto shifts = static_cast<uintptr_t>((shiftT & 15) << 10 | (shiftS & 15));
    const auto scroll = static_cast<uintptr_t>(gVsScene.badgeTextureScroll);
    void* material = ResolveList(sBadgeMaterialDL);
    // The material list sets the combiner; without it the slot stays a no-op so the list keeps its shape.
    using namespace GfxWords;
    using namespace TextureWords;
    Gfx_Append(&gfx, material != nullptr ? kCallList : kPipeSync, reinterpret_cast<uintptr_t>(material));
    Gfx_Append(&gfx, kTextureOn, static_cast<uintptr_t>(scaleS) << 16 | static_cast<uintptr_t>(scaleT & 0xFFFF));
    Gfx_Append(&gfx, TextureImage(kRgba, k16Bit), reinterpret_cast<uintptr_t>(texture));
    Gfx_Append(&gfx, SetTile(kRgba, k16Bit, 0, 0), 0x07014050 | shifts);
    Gfx_Append(&gfx, kLoadSync, 0);
    Gfx_Append(&gfx, kLoadBlock, 0x073FF100);
    Gfx_Append(&gfx, kPipeSync, 0);
    Gfx_Append(&gfx, SetTile(kRgba, k16Bit, 8, 0), 0x00014050 | shifts);
    Gfx_Append(&gfx, kTileSize, 0x0007C07C);
    // Start and end move together, so the window keeps its extent of 124: a scroll of 5 gives 5
    // and 129.
    Gfx_Append(&gfx, kTileSize | (scroll & 0xFFF), 0x0007C000 | ((scroll + 124) & 0xFFF));
    void* target = ResolveList(mesh);
    if (target != nullptr) {
        Gfx_Append(&gfx, kBranchList, reinterpret_cast<uintptr_t>(target));
    } else {
        // Without a mesh the list still has to be closed, or the renderer would run on into
        // whatever follows it.
        Gfx_Append(&gfx, kEndList, 0);
    }
    return gfx;
}

s32 BadgeCap_DrawRedBadgeRing(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        BadgeNodeList(node, sRedBadgeRingTex, 1, 1, 8000, 8000);
    }
    return 0;
}

s32 BadgeCap_DrawRedBadgeEdge(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        BadgeNodeList(node, sRedBadgeEdgeTex, 1, 1, 8000, 8000);
    }
    return 0;
}

s32 BadgeCap_DrawSilverBadgeRing(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        BadgeNodeList(node, sSilverBadgeRingTex, 0, 15, 8000, 8300);
    }
    return 0;
}

s32 BadgeCap_DrawSilverBadgeEdge(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        BadgeNodeList(node, sSilverBadgeEdgeTex, 0, 1, 4000, 4000);
    }
    return 0;
}

s32 BadgeCap_DrawGoldBadgeRing(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        BadgeNodeList(node, sGoldBadgeRingTex, 2, 14, 4000, 4000);
    }
    return 0;
}

s32 BadgeCap_DrawGoldBadgeEdge(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER) {
        // Counts down and wraps from 0 to 127. The step comes before the build, so this badge uses
        // the new value, while one built earlier in the frame used the old one. It runs once per
        // rendered node, so a second gold edge would double the speed.
        gVsScene.badgeTextureScroll =
            gVsScene.badgeTextureScroll <= 0 ? kBadgeScrollTop : gVsScene.badgeTextureScroll - 1;
        BadgeNodeList(node, sGoldBadgeEdgeTex, 1, 1, 8000, 8000);
    }
    return 0;
}

} // extern "C"

namespace VsScene {

void Reset() {
    VsSet::ResetSet();
}

} // namespace VsScene
