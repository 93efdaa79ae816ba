#pragma once

// When a render target changes size, both rendering APIs keep its old picture, scaled into the middle of the new
// one, until the game draws it anew.
namespace Rastra {

// Where a kept picture lands in a resized render target, in top-left pixel coordinates.
struct PortResizeKeepRect {
    float x0, y0, x1, y1;
};

// On unless PORT_NO_RESIZE_KEEP is set.
bool PortResizeKeepEnabled();
// The old picture (ow x oh) fitted into the new size (nw x nh) by its 4:3 middle.
PortResizeKeepRect PortResizeKeepDest(float ow, float oh, float nw, float nh);
// The part of the old picture that lands inside the new one: source and destination rectangles as x0, y0, x1, y1.
// False when less than a pixel of it does.
bool PortResizeKeepClipped(int ow, int oh, int nw, int nh, int* src, int* dst);

} // namespace Rastra
