#ifndef GAME_VS_SCENE_SET_H
#define GAME_VS_SCENE_SET_H

/* What the scene's sequences share of its set: the frames they are drawn through, the icon renderer and the
 * HP-bar images and the room camera. */

#include "game/modes/vs_scene/vs_scene.h"
#include "game/runtime/asset_archive.h"
#include "game/ui/vorp_icon.h"

namespace VsSet {

const VsSceneFrames& Frames();
// Null before the set is built (and in a scene opened without one).
VorpIconRenderer* Icons();
GfxImage* HpBarImage(s32 slot);
BinArchive* Trainers();
// The room camera's eye and target; spare points when the room has no camera.
Vec3f* RoomEye();
Vec3f* RoomTarget();
// The screen layout's model root, or null.
GeoModelRootNode* ScreenModelRoot();
// The player's buttons newly pressed this frame.
u16 Pressed();
// The curve of a round's table, 0 outside rounds 1-8.
uintptr_t RoundCurve(const uintptr_t (&table)[TOURNAMENT_ROUND_TABLE], s32 round);
// A display object shows the model only when there is one, and plays the curve only when there is one.
void ShowModel(DisplayObject* object, s32 rootId, GraphNode* model, uintptr_t curve);
// Pops the teams' pool state that VsScene_PrepareTeams pushed, before the next round's teams are prepared.
void PopTeams();
// The scene's state back to a fresh overlay load; the data and the frames stay.
void ResetScene();
// Everything back to program start, the data and the frames too.
void ResetSet();

} // namespace VsSet

#endif
