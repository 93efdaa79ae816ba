#pragma once

// Whether two placed models are the same, for a module's state record that holds one. The model is a C layout
// without a comparison and with padding: it compares field by field.

#include "game/scene/geo_node.h"

#include <cstring>

// A field added to the model changes its size; the comparison below must then name it.
static_assert(sizeof(DisplayObject) == 408);

inline bool DisplayObject_Same(const DisplayObject& a, const DisplayObject& b) {
    const auto sameVec3f = [](const Vec3f& p, const Vec3f& q) { return p.x == q.x && p.y == q.y && p.z == q.z; };
    const GraphNode& n = a.node;
    const GraphNode& m = b.node;
    if (n.type != m.type || n.flags != m.flags || n.renderFlags != m.renderFlags || n.renderLayer != m.renderLayer ||
        n.prevSibling != m.prevSibling || n.nextSibling != m.nextSibling || n.children != m.children ||
        n.callback != m.callback || n.callbackArg != m.callbackArg) {
        return false;
    }
    if (a.rootId != b.rootId || a.objectType != b.objectType || a.textureMode != b.textureMode || a.alpha != b.alpha ||
        a.rotation.x != b.rotation.x || a.rotation.y != b.rotation.y || a.rotation.z != b.rotation.z ||
        !sameVec3f(a.position, b.position) || !sameVec3f(a.scale, b.scale) || a.textureTint != b.textureTint) {
        return false;
    }
    const TransformAnimState& t = a.transformAnim;
    const TransformAnimState& u = b.transformAnim;
    if (t.animationId != u.animationId || t.data != u.data || t.frameFixed != u.frameFixed ||
        t.speedFixed != u.speedFixed || t.lastRenderFrame != u.lastRenderFrame) {
        return false;
    }
    const EventTrackState& e = a.eventTrack;
    const EventTrackState& f = b.eventTrack;
    if (e.trackId != f.trackId || e.data != f.data || e.frame != f.frame || e.lastRenderFrame != f.lastRenderFrame) {
        return false;
    }
    if (std::memcmp(&a.matrix, &b.matrix, sizeof a.matrix) != 0 || a.fogColor != b.fogColor ||
        a.effectSlot != b.effectSlot || a.anchorCount != b.anchorCount) {
        return false;
    }
    for (s32 i = 0; i < MODEL_ANCHOR_MAX; i++) {
        if (a.anchors[i].id != b.anchors[i].id || !sameVec3f(a.anchors[i].position, b.anchors[i].position)) {
            return false;
        }
    }
    return true;
}
