#pragma once

// Our own ear-clipping triangulator for the caps of 3D letters: a polygon with holes, the holes joined to the
// outline by bridges first. It always ends: on a degenerate outline (repeated or collinear points, touching rings,
// zero area) it either still finds a triangulation or stops with false when no ear is left.

#include <cstdint>
#include <vector>

namespace Port::Text3D {

struct Vec2 {
    float x;
    float y;
};

using Contour = std::vector<Vec2>;

// rings: the outline first, then its holes. indices: three per triangle, counting through all rings in that order;
// each triangle is counter-clockwise (y up). False when the polygon could not be taken apart.
bool Triangulate(const std::vector<Contour>& rings, std::vector<uint32_t>& indices);

} // namespace Port::Text3D
