/*
 * Finds the ROM letters of the versus scene's words in a layout's node tree and has 3D text built
 * in their place. VsScene_PortTranslateWords picks the words for the round, VsScene_PortSearchWord
 * looks for one word's display lists, and the recursive walk carries position and scale down to
 * each list so that a match records where its letter stands. A word is built only when its search
 * succeeds; otherwise the layout is left as it was. The address tables are also registered as word
 * arrays.
 */
#include "game/modes/vs_scene/vs_scene.h"
#include "rastra/interpreter/WordRanges.h"

#include <spdlog/spdlog.h>

// An entry's position in the table is its position in the slots handed to the text builder,
// whatever order the tree holds the letters in. The lengths are repeated as counts in the calls
// below and must change with them.
u32 sPortTitleBattle[3] = {0x8EC136D0, 0x8EC13438, 0x8EC12FF8};
u32 sPortTitleNumber[7] = {0x8EC12F20, 0x8EC12D38, 0x8EC128B8, 0x8EC12290, 0x8EC11F88, 0x8EC11A68, 0x8EC11500};
u32 sPortTitleSemifinal[7] = {0x8ED0D968, 0x8ED0D460, 0x8ED0D1E0, 0x8ED0CE08, 0x8ED0CB08, 0x8ED0C7A0, 0x8ED0C360};
u32 sPortTitleFinalBattle[8] = {0x8EE0E1E0, 0x8EE0D2F0, 0x8EE0ED88, 0x8EE0E460,
                                0x8EE0DB08, 0x8EE0E7C8, 0x8EE0DF48, 0x8EE0D6C8};
u32 sPortChampion[7] = {0x8EB2D4E8, 0x8EB2D118, 0x8EB2CDB0, 0x8EB2C740, 0x8EB2C2F0, 0x8EB2BF88, 0x8EB2BDE0};
u32 sPortWin[2] = {0x8F6176D0, 0x8F6170B0};
u32 sPortLose[2] = {0x8F616820, 0x8F6162A8};

namespace {

// A layout is ROM data: a sibling ring that never closes or a cycle through the children ends the walk here.
constexpr s32 kGlyphMaxNodes = 1 << 16;
// Depth also limits the recursion, and with it the stack used: levels 0-63 are walked.
constexpr s32 kGlyphMaxDepth = 64;

// State of one search, shared by its whole recursion: visited adds up over the branches, and
// reported keeps the warning to one per search.
struct GlyphWalk {
    PortSlotSearch* search;
    s32 visited;
    bool reported;
};

// A zero scale counts as 1; multiplied in as it stands, it would collapse everything below the
// part to a single point.
f32 GlyphScale(f32 component) {
    return component == 0.0f ? 1.0f : component;
}

bool GlyphWithinBounds(GlyphWalk& walk, s32 depth) {
    if (walk.visited < kGlyphMaxNodes && depth < kGlyphMaxDepth) {
        return true;
    }
    if (!walk.reported) {
        walk.reported = true;
        SPDLOG_WARN("[vs scene] the layout's node tree runs past {} nodes or {} levels; glyph search stopped",
                    kGlyphMaxNodes, kGlyphMaxDepth);
    }
    return false;
}

void GlyphMatch(const GeoDisplayListNode* node, const f32 (&at)[6], PortSlotSearch* search) {
    // The list pointer is cut to 32 bits, the width of the table entries it is compared with.
    const auto address = static_cast<u32>(reinterpret_cast<uintptr_t>(node->displayList));
    for (s32 i = 0; i < search->count; i++) {
        if (search->dls[i] == address) {
            search->slots[i] = {address, at[0], at[1], at[2], at[3], at[4], at[5]};
            search->found++;
        }
    }
}

void GlyphWalkNodes(GraphNode* first, const f32 (&at)[6], GlyphWalk& walk, s32 depth) {
    GraphNode* node = first;
    do {
        if (!GlyphWithinBounds(walk, depth)) {
            return;
        }
        walk.visited++;
        // Copied afresh for each sibling, so one part's offset reaches its own children but not
        // the next node in the ring.
        f32 child[6] = {at[0], at[1], at[2], at[3], at[4], at[5]};
        if (node->type == GEO_NODE_DISPLAY_LIST) {
            GlyphMatch(reinterpret_cast<const GeoDisplayListNode*>(node), at, walk.search);
        } else if (node->type == GEO_NODE_ANIMATED_PART) {
            const auto* part = reinterpret_cast<const GeoAnimatedPartNode*>(node);
            // The offset is scaled by the parent before it is added: parent x 10 with scale 2 and
            // an offset of 5 gives 20. The part's own scale affects only what lies below it.
            child[0] = at[0] + part->translation.x * at[3];
            child[1] = at[1] + part->translation.y * at[4];
            child[2] = at[2] + part->translation.z * at[5];
            child[3] = at[3] * GlyphScale(part->scale.x);
            child[4] = at[4] * GlyphScale(part->scale.y);
            child[5] = at[5] * GlyphScale(part->scale.z);
        }
        if (node->children != nullptr) {
            GlyphWalkNodes(node->children, child, walk, depth + 1);
        }
        // The ring ends on return to the first node or on a null link. The body runs before that
        // test, so callers must pass a node that is not null.
        node = node->nextSibling;
    } while (node != nullptr && node != first);
}

} // namespace

extern "C" {

void VsScene_PortFindGlyphs(GraphNode* node, f32 x, f32 y, f32 z, f32 sx, f32 sy, f32 sz, PortSlotSearch* search) {
    if (node == nullptr || search == nullptr) {
        return;
    }
    GlyphWalk walk{search, 0, false};
    const f32 at[6] = {x, y, z, sx, sy, sz};
    GlyphWalkNodes(node, at, walk, 0);
}

s32 VsScene_PortSearchWord(GraphNode* root, const u32* dls, s32 count, Port3DTextSlot* slots) {
    // A null root finds nothing and so fails the search for a word of one or more letters. The
    // walk starts at the origin with scale 1, which makes the slots relative to the root.
    PortSlotSearch search{dls, count, 0, slots};
    VsScene_PortFindGlyphs(root, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, &search);
    // A glyph missing or found twice (an edited ROM image) leaves the layout's own letters.
    return search.found == count ? 1 : 0;
}

void VsScene_PortTranslateWords(s32 round, GraphNode* title, GraphNode* award, GraphNode* result) {
    // One buffer, sized for the longest word, serves the searches in turn; a builder call reads
    // just the count its own search has filled.
    Port3DTextSlot word[8] = {};
    Port3DTextSlot number[7] = {};
    if (round >= 1 && round <= 6) {
        // Word and number must both be found, otherwise neither is replaced.
        if (VsScene_PortSearchWord(title, sPortTitleBattle, 3, word) != 0 &&
            VsScene_PortSearchWord(title, sPortTitleNumber, 7, number) != 0) {
            Port_Text3D_Build("MODEL_TEXT_BATTLE", word, 3, 1.15f, number, 7);
        }
    } else if (round == 7) {
        if (VsScene_PortSearchWord(title, sPortTitleSemifinal, 7, word) != 0) {
            Port_Text3D_Build("MODEL_TEXT_SEMIFINAL", word, 7, 1.1f, nullptr, 0);
        }
    } else if (round == 8) {
        if (VsScene_PortSearchWord(title, sPortTitleFinalBattle, 8, word) != 0) {
            Port_Text3D_Build("MODEL_TEXT_FINAL_BATTLE", word, 8, 1.1f, nullptr, 0);
        }
    }
    // These searches do not depend on the round, so they also run when it is outside 1-8.
    if (VsScene_PortSearchWord(award, sPortChampion, 7, word) != 0) {
        Port_Text3D_Build("MODEL_TEXT_CHAMPION", word, 7, 1.0f, nullptr, 0);
    }
    if (VsScene_PortSearchWord(result, sPortWin, 2, word) != 0) {
        Port_Text3D_Build("MODEL_TEXT_WIN", word, 2, 1.4f, nullptr, 0);
    }
    if (VsScene_PortSearchWord(result, sPortLose, 2, word) != 0) {
        Port_Text3D_Build("MODEL_TEXT_LOSE", word, 2, 1.4f, nullptr, 0);
    }
}

void PortRegisterWordArrays_fragments_vs_scene_vs_scene_c(void) {
    // Sizes are in bytes; sizeof follows the table if its length changes.
    Port_RegisterWordArray(gVsScene.scene.portCapShifted, sizeof gVsScene.scene.portCapShifted, 4);
    Port_RegisterWordArray(sPortTitleBattle, sizeof sPortTitleBattle, 4);
    Port_RegisterWordArray(sPortTitleSemifinal, sizeof sPortTitleSemifinal, 4);
    Port_RegisterWordArray(sPortTitleFinalBattle, sizeof sPortTitleFinalBattle, 4);
    Port_RegisterWordArray(sPortTitleNumber, sizeof sPortTitleNumber, 4);
    Port_RegisterWordArray(sPortChampion, sizeof sPortChampion, 4);
    Port_RegisterWordArray(sPortWin, sizeof sPortWin, 4);
    Port_RegisterWordArray(sPortLose, sizeof sPortLose, 4);
}

} // extern "C"
