/*
 * Builds the matrix that sets a grid sheet on the line from the camera's eye to its target, or an
 * identity matrix when there is no camera.
 */
#include "game/battle/geometry/grid_sheet_build.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/scene/geo_node.h"

namespace BattleGeometry {

void GridSheetPlacement(Mtx* matrix) {
    const CameraNode* camera = BattleAnim_GetCameraContext();
    if (camera == nullptr) {
        guMtxIdent(matrix);
        return;
    }
    const Vec3f e = camera->view.eyePosition;
    const Vec3f t = camera->view.targetPosition;
    Vec3f d{t.x - e.x, t.y - e.y, t.z - e.z};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len > 0.0f) {
        d = {d.x / len, d.y / len, d.z / len};
    }
    // A 60-degree view halves the distance to 70, a 15-degree view doubles it to 280.
    const f32 reach = 140.0f / (camera->perspective.verticalFieldOfView / 30.0f);
    Mtx_BuildTranslatedDirectionRotation(matrix, e.x + d.x * reach, e.y + d.y * reach, e.z + d.z * reach, t.x, t.y,
                                         t.z);
}

} // namespace BattleGeometry
