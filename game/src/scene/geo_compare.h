#pragma once

// Comparisons of the camera node and its parts, so that a module's state record holding a camera can default its
// own `==`. The records are C layouts without comparisons; these compare them field by field, padding left out.

#include "game/math/math_compare.h"
#include "game/scene/geo_node.h"

// A field added to one of these records changes its size; its comparison below must then name it.
static_assert(sizeof(GraphNode) == 48 && sizeof(CameraViewport) == 16 && sizeof(CameraPerspective) == 32 &&
              sizeof(CameraOrthographic) == 40 && sizeof(CameraView) == 120 && sizeof(CameraOverlay) == 40 &&
              sizeof(CameraNode) == 296 && sizeof(GeoDisplayListNode) == 56);

inline bool operator==(const GraphNode& a, const GraphNode& b) {
    return a.type == b.type && a.flags == b.flags && a.renderFlags == b.renderFlags && a.renderLayer == b.renderLayer &&
           a.prevSibling == b.prevSibling && a.nextSibling == b.nextSibling && a.children == b.children &&
           a.callback == b.callback && a.callbackArg == b.callbackArg;
}

inline bool operator==(const CameraViewport& a, const CameraViewport& b) {
    return a.zspViewport == b.zspViewport && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline bool operator==(const CameraPerspective& a, const CameraPerspective& b) {
    return a.projectionMatrix == b.projectionMatrix && a.perspNorm == b.perspNorm &&
           a.verticalFieldOfView == b.verticalFieldOfView && a.aspect == b.aspect && a.nearPlane == b.nearPlane &&
           a.farPlane == b.farPlane && a.scale == b.scale;
}

inline bool operator==(const CameraOrthographic& a, const CameraOrthographic& b) {
    return a.projectionMatrix == b.projectionMatrix && a.left == b.left && a.right == b.right && a.bottom == b.bottom &&
           a.top == b.top && a.near == b.near && a.far == b.far && a.scale == b.scale;
}

inline bool operator==(const CameraView& a, const CameraView& b) {
    return a.fixedMatrix == b.fixedMatrix && a.floatMatrix == b.floatMatrix && a.lookAt == b.lookAt &&
           a.eyePosition == b.eyePosition && a.targetPosition == b.targetPosition && a.upDirection == b.upDirection;
}

inline bool operator==(const CameraOverlay& a, const CameraOverlay& b) {
    return a.mode == b.mode && a.mirroredTexture == b.mirroredTexture && a.color == b.color &&
           a.stepCount == b.stepCount && a.stepIndex == b.stepIndex && a.startSize == b.startSize &&
           a.endSize == b.endSize && a.startX == b.startX && a.startY == b.startY && a.endX == b.endX &&
           a.endY == b.endY && a.angle == b.angle && a.angleStep == b.angleStep && a.texture == b.texture;
}

inline bool operator==(const CameraNode& a, const CameraNode& b) {
    return a.node == b.node && a.viewport == b.viewport && a.perspective == b.perspective &&
           a.orthographic == b.orthographic && a.view == b.view && a.overlay == b.overlay;
}

inline bool operator==(const GeoDisplayListNode& a, const GeoDisplayListNode& b) {
    return a.node == b.node && a.displayList == b.displayList;
}
