#ifndef GAME_VS_NODE_LISTS_H
#define GAME_VS_NODE_LISTS_H

/* What the results board's and the trainer panel's node callbacks share: the side records through the renderer's
 * current model root, the two-command lists they hand their nodes, and the texts they point their nodes at. */

#include "game/modes/vs_scene/vs_scene.h"

namespace VsNodeLists {

// The side records the current model root carries (the node itself when it is that root).
VsSceneSide* CurrentSides(GraphNode* node);
// The side named by the node's argument (s << 16 | k); k into *k when asked.
VsSceneSide* SideOf(GraphNode* node, s32* k);
// A console list as the renderer calls it; null when it cannot be resolved (its overlay is not loaded).
void* ResolveList(uintptr_t list);
// The node's list for this frame: segment 15 = image, then a branch to list; none when the frame's arena is full.
void SetSegmentList(GraphNode* node, void* image, uintptr_t list);
void ClearList(GraphNode* node);
// 0x09 and the first 12 bytes of the nickname, always ended.
const char* NicknameText(u8 (&buffer)[VS_SCENE_NICKNAME_TEXT], const BattleCrin& crin);
// The full name, with the width or height its layout bits ask for.
void SetNameText(GeoTextNode* text, const ExtendedRosterInfo* info);

} // namespace VsNodeLists

#endif
