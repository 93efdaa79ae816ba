#pragma once

// Glyph outlines as solid letters: flattened into polygons, sorted into filled shapes with holes, extruded into
// bevelled slabs and written as a native display list that inherits its state from the list that calls it.

#include "port/gfx/gfx_types.h"
#include "port/text/triangulate.h"

#include <stb_truetype.h>

#include <memory>
#include <vector>

namespace Port::Text3D {

struct Shape {
    Contour outer;              // counter-clockwise (y up)
    std::vector<Contour> holes; // clockwise
};

struct V3 {
    float x;
    float y;
    float z;
};

struct MeshTri {
    V3 p[3]; // counter-clockwise seen from the side the normal points to
    V3 n;
};

// A mesh's vertices and the list that draws them; the list points into the vertices, so neither may move.
struct Built {
    std::vector<Vtx> vtx;
    std::vector<Gfx> gfx;
};

// ---- Outlines ----
std::vector<Contour> GlyphContours(const stbtt_fontinfo& font, int glyph);
// Drops points within one font unit of the last kept one (and a last one back at the first); false when fewer
// than three points remain.
bool CleanContour(Contour& contour);
bool Inside(const Contour& contour, Vec2 point);
float SignedArea(const Contour& contour);
std::vector<Shape> ToShapes(std::vector<Contour> contours);

// ---- Solids ----
Contour Inset(const Contour& contour, float d);
V3 Norm(float x, float y, float z);
void AddTri(std::vector<MeshTri>& out, V3 a, V3 b, V3 c, V3 n);
// Appends one bevelled slab; false (out unchanged) when a cap cannot be triangulated.
bool Extrude(const Shape& shape, float zFace, float zWall, float bevel, std::vector<MeshTri>& out);

// ---- Layout ----
// Scales for a word of natural width w given a width: narrowed alone down to three quarters, then also scaled both
// ways, so that its ink is min(w, available) wide. unit converts font units into word space.
struct Fitted {
    float ux;
    float uy;
    float sx;      // narrowed
    float uniform; // scaled
};
Fitted FitWidth(float natural, float available, float unit);

// ---- Display list ----
std::unique_ptr<Built> Emit(const std::vector<MeshTri>& tris);

} // namespace Port::Text3D
