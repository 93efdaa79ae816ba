/*
 * Computes where the old picture goes when a render target is resized, and which part of it
 * remains visible.
 */
#include "rastra/backends/common/ResizeKeep.h"

#include "rastra/backends/BackendEnv.h"

#include <algorithm>

namespace Rastra {

namespace {

// Rounds to nearest only for non-negative values, since the cast truncates towards zero; the
// clipped coordinates below meet that.
int Rnd(float v) {
    return static_cast<int>(v + 0.5f);
}

} // namespace

bool PortResizeKeepEnabled() {
    return !BackendEnv::NoResizeKeep();
}

// min(0.75 * w, h) is the height of the largest 4:3 area in a size, and the scale is the ratio of
// the two heights. From 640 x 480 to 1280 x 720 it is 720 / 480 = 1.5, so the picture becomes 960
// x 720 at x = 160. The old size must not be zero.
PortResizeKeepRect PortResizeKeepDest(float ow, float oh, float nw, float nh) {
    const float s = std::min(0.75f * nw, nh) / std::min(0.75f * ow, oh);
    const float x0 = (nw - s * ow) / 2.0f;
    const float y0 = (nh - s * oh) / 2.0f;
    return {x0, y0, x0 + s * ow, y0 + s * oh};
}

// Going from 1280 x 720 to 640 x 480, the picture overhangs by about 107 pixels on each side, so
// source columns 160 to 1120 fill the whole width.
bool PortResizeKeepClipped(int ow, int oh, int nw, int nh, int* src, int* dst) {
    const PortResizeKeepRect r = PortResizeKeepDest(static_cast<float>(ow), static_cast<float>(oh),
                                                    static_cast<float>(nw), static_cast<float>(nh));
    const float cx0 = std::max(0.0f, r.x0);
    const float cy0 = std::max(0.0f, r.y0);
    const float cx1 = std::min(static_cast<float>(nw), r.x1);
    const float cy1 = std::min(static_cast<float>(nh), r.y1);
    if (cx1 - cx0 < 1.0f || cy1 - cy0 < 1.0f) {
        return false;
    }
    const float sx = (r.x1 - r.x0) / static_cast<float>(ow);
    const float sy = (r.y1 - r.y0) / static_cast<float>(oh);
    src[0] = Rnd((cx0 - r.x0) / sx);
    src[1] = Rnd((cy0 - r.y0) / sy);
    src[2] = std::min(ow, Rnd((cx1 - r.x0) / sx));
    src[3] = std::min(oh, Rnd((cy1 - r.y0) / sy));
    dst[0] = Rnd(cx0);
    dst[1] = Rnd(cy0);
    dst[2] = Rnd(cx1);
    dst[3] = Rnd(cy1);
    return true;
}

} // namespace Rastra
