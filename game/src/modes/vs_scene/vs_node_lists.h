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
// A writer of a node's two-command list (segment 15 = image, then its branch); returns the end of what it wrote.
using ListWriter = Gfx* (*)(Gfx* gfx, void* image);
// The node's list for this frame as the writer makes it; none when the frame's arena is full.
void SetSegmentList(GraphNode* node, void* image, ListWriter write);
void ClearList(GraphNode* node);
// 0x09 and the first 12 bytes of the nickname, always ended.
const char* NicknameText(u8 (&buffer)[VS_SCENE_NICKNAME_TEXT], const BattleCrin& crin);
// The full name, with the width or height its layout bits ask for.
void SetNameText(GeoTextNode* text, const ExtendedRosterInfo* info);

// The render callbacks both screens give their side's trainer and team nodes; they act on the render event only.
// Whether team slot k of a side is drawn.
using SlotShown = bool (*)(const VsSceneSide* side, s32 k);
// The crin whose nickname team slot k shows.
using SlotCrin = const BattleCrin& (*)(const VsSceneSide* side, s32 k);
s32 PortraitCallback(s32 event, GraphNode* node, ListWriter write);
s32 TitleTextCallback(s32 event, GraphNode* node);
s32 NameTextCallback(s32 event, GraphNode* node);
// Slot k's image from images through the writer's list while shown; no list otherwise.
s32 SlotImageCallback(s32 event, GraphNode* node, SlotShown shown, u8* (VsSceneSide::*images)[6], ListWriter write);
s32 SlotNicknameCallback(s32 event, GraphNode* node, SlotShown shown, SlotCrin crin,
                         u8 (&buffer)[VS_SCENE_NICKNAME_TEXT]);

} // namespace VsNodeLists

#endif
