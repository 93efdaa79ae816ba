/*
 * Turns font glyph outlines into bevelled solid letters and writes them as a display list.
 * GlyphContours flattens a glyph into polygons, CleanContour thins one of them, and ToShapes pairs
 * outer contours with their holes and sets their winding. Extrude depends on that winding, both to
 * inset the caps into the material and to face the walls outward. It appends to the caller's
 * triangles, so several shapes can share one mesh, which Emit then converts. Nothing is kept
 * between calls.
 */
#include "port/text/text3d_mesh.h"

#include "port/text/truetype.h"

#include <algorithm>
#include <cmath>

namespace Port::Text3D {
namespace {

constexpr uintptr_t kGeometryMode = 0xD9FFFFFF;
constexpr uintptr_t kCullBack = 0x00000400;
constexpr uintptr_t kEndList = 0xDF000000;
constexpr size_t kBatchTris = 10;

Vec2 Quadratic(Vec2 p, Vec2 c, Vec2 e, float t) {
    const float u = 1 - t;
    return {u * u * p.x + 2 * u * t * c.x + t * t * e.x, u * u * p.y + 2 * u * t * c.y + t * t * e.y};
}

Vec2 Cubic(Vec2 p, Vec2 c0, Vec2 c1, Vec2 e, float t) {
    const float u = 1 - t;
    const float a = u * u * u;
    const float b = 3 * u * u * t;
    const float c = 3 * u * t * t;
    const float d = t * t * t;
    return {a * p.x + b * c0.x + c * c1.x + d * e.x, a * p.y + b * c0.y + c * c1.y + d * e.y};
}

// Ends the current contour and leaves cur empty for the next one. An outline that returns to its
// start holds that point twice, so the repeat is dropped; fewer than three points enclose no area
// and are discarded.
void Close(Contour& cur, std::vector<Contour>& out) {
    if (cur.size() >= 2 && std::abs(cur.back().x - cur.front().x) <= 0.01f &&
        std::abs(cur.back().y - cur.front().y) <= 0.01f) {
        cur.pop_back();
    }
    if (cur.size() >= 3) {
        out.push_back(cur);
    }
    cur.clear();
}

V3 At(Vec2 p, float z) {
    return {p.x, p.y, z};
}

int16_t RoundS16(float v) {
    return static_cast<int16_t>(std::lround(v));
}

int8_t RoundS8(float v) {
    return static_cast<int8_t>(std::lround(v));
}

} // namespace

std::vector<Contour> GlyphContours(const stbtt_fontinfo& font, int glyph) {
    stbtt_vertex* vertices = nullptr;
    const int count = Port::Text::Truetype::GetGlyphShape(&font, glyph, &vertices);
    std::vector<Contour> out;
    Contour cur;
    Vec2 p{0, 0};
    for (int i = 0; i < count; i++) {
        const stbtt_vertex& v = vertices[i];
        const Vec2 end{static_cast<float>(v.x), static_cast<float>(v.y)};
        switch (v.type) {
        case STBTT_vmove:
            Close(cur, out);
            cur.push_back(end);
            break;
        case STBTT_vline:
            cur.push_back(end);
            break;
        case STBTT_vcurve: {
            const Vec2 c{static_cast<float>(v.cx), static_cast<float>(v.cy)};
            // The samples leave out t = 0, because p is already the last point of the contour, and
            // include t = 1, which adds the end point itself.
            for (const float t : {0.25f, 0.5f, 0.75f, 1.0f}) {
                cur.push_back(Quadratic(p, c, end, t));
            }
            break;
        }
        case STBTT_vcubic: {
            const Vec2 c0{static_cast<float>(v.cx), static_cast<float>(v.cy)};
            const Vec2 c1{static_cast<float>(v.cx1), static_cast<float>(v.cy1)};
            for (const float t : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
                cur.push_back(Cubic(p, c0, c1, end, t));
            }
            break;
        }
        default:
            continue;
        }
        p = end;
    }
    Close(cur, out);
    Port::Text::Truetype::FreeShape(&font, vertices);
    return out;
}

bool CleanContour(Contour& contour) {
    Contour kept;
    kept.reserve(contour.size());
    for (const Vec2& v : contour) {
        // The distance is |dx| + |dy| from the last kept point, not from the previous one, so
        // small steps add up: of x = 0, 0.6 and 1.2 the middle is dropped and 1.2 is kept.
        if (kept.empty() || std::abs(v.x - kept.back().x) + std::abs(v.y - kept.back().y) > 1) {
            kept.push_back(v);
        }
    }
    while (kept.size() >= 2 &&
           std::abs(kept.back().x - kept.front().x) + std::abs(kept.back().y - kept.front().y) <= 1) {
        kept.pop_back();
    }
    contour = std::move(kept);
    return contour.size() >= 3;
}

// Casts a ray to the right and flips the answer at each edge it crosses. Comparing both ends with
// the same > counts a shared corner once and skips horizontal edges, so the divisor is never zero.
// An empty contour gives false, as the loop does not run.
bool Inside(const Contour& c, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        if ((c[i].y > p.y) != (c[j].y > p.y) && p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x) {
            in = !in;
        }
    }
    return in;
}

// Shoelace sum, positive for counter-clockwise with y up: the unit square (0,0), (1,0), (1,1),
// (0,1) sums to 2 and gives 1.
float SignedArea(const Contour& c) {
    double sum = 0;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        sum += static_cast<double>(c[j].x) * c[i].y - static_cast<double>(c[i].x) * c[j].y;
    }
    return static_cast<float>(sum / 2);
}

// Sorts by nesting depth, the number of other contours around a contour's first point: even depths
// are filled, odd ones are holes. A ring with a dot inside has depths 0, 1 and 2, so the dot
// becomes its own shape. Testing one point is enough as long as contours do not cross.
std::vector<Shape> ToShapes(std::vector<Contour> contours) {
    const size_t n = contours.size();
    std::vector<int> depth(n, 0);
    for (size_t i = 0; i < n; i++) {
        if (contours[i].empty()) {
            continue;
        }
        for (size_t j = 0; j < n; j++) {
            if (j != i && !contours[j].empty() && Inside(contours[j], contours[i].front())) {
                depth[i]++;
            }
        }
    }
    std::vector<Shape> shapes;
    std::vector<int> shapeOf(n, -1);
    for (size_t i = 0; i < n; i++) {
        if (contours[i].empty() || depth[i] % 2 != 0) {
            continue;
        }
        if (SignedArea(contours[i]) < 0) {
            std::reverse(contours[i].begin(), contours[i].end());
        }
        shapeOf[i] = static_cast<int>(shapes.size());
        shapes.push_back(Shape{contours[i], {}});
    }
    // Holes need a second pass, since a hole may come before its outer contour and shapeOf must be
    // complete first.
    for (size_t i = 0; i < n; i++) {
        if (contours[i].empty() || depth[i] % 2 == 0) {
            continue;
        }
        if (SignedArea(contours[i]) > 0) {
            std::reverse(contours[i].begin(), contours[i].end());
        }
        for (size_t j = 0; j < n; j++) {
            if (shapeOf[j] >= 0 && depth[j] == depth[i] - 1 && Inside(contours[j], contours[i].front())) {
                shapes[static_cast<size_t>(shapeOf[j])].holes.push_back(contours[i]);
                break;
            }
        }
    }
    return shapes;
}

// Moves each point to the left of its edges: inward for a counter-clockwise outer contour, and out
// of the opening into the material for a clockwise hole. One point comes out per point in, in the
// same order, which Extrude needs to join the two rings.
Contour Inset(const Contour& c, float d) {
    Contour out;
    out.reserve(c.size());
    const size_t n = c.size();
    for (size_t i = 0; i < n; i++) {
        const Vec2 a = c[(i + n - 1) % n];
        const Vec2 p = c[i];
        const Vec2 b = c[(i + 1) % n];
        const auto leftNormal = [](Vec2 from, Vec2 to) {
            const float dx = to.x - from.x;
            const float dy = to.y - from.y;
            const float len = std::sqrt(dx * dx + dy * dy);
            return len > 0 ? Vec2{-dy / len, dx / len} : Vec2{0, 0};
        };
        const Vec2 n1 = leftNormal(a, p);
        const Vec2 n2 = leftNormal(p, b);
        Vec2 m{n1.x + n2.x, n1.y + n2.y};
        const float length = std::sqrt(m.x * m.x + m.y * m.y);
        if (length < 0.0001f) {
            out.push_back({p.x + d * n1.x, p.y + d * n1.y});
            continue;
        }
        m = {m.x / length, m.y / length};
        const float cosHalf = m.x * n1.x + m.y * n1.y;
        // Dividing by the cosine keeps both edges at distance d: at a square corner it is 0.707,
        // and the point moves 1.414 d along the diagonal. The floor of 0.4 limits sharp corners to
        // 2.5 d.
        const float k = d / std::max(0.4f, cosHalf);
        out.push_back({p.x + m.x * k, p.y + m.y * k});
    }
    return out;
}

V3 Norm(float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    return len > 0 ? V3{x / len, y / len, z / len} : V3{0, 0, 0};
}

// Swaps two corners when the winding disagrees with n, so callers only have to get the normal
// right. The emitted list culls back faces, and a wrongly wound triangle would vanish.
void AddTri(std::vector<MeshTri>& out, V3 a, V3 b, V3 c, V3 n) {
    const V3 u{b.x - a.x, b.y - a.y, b.z - a.z};
    const V3 v{c.x - a.x, c.y - a.y, c.z - a.z};
    const V3 cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    if (cross.x * n.x + cross.y * n.y + cross.z * n.z < 0) {
        std::swap(b, c);
    }
    out.push_back(MeshTri{{a, b, c}, n});
}

bool Extrude(const Shape& shape, float zFace, float zWall, float bevel, std::vector<MeshTri>& out) {
    (void)zFace; // the front face lies where the wall and the bevel end
    const float zFront = zWall + bevel;
    std::vector<Contour> rings;
    rings.reserve(1 + shape.holes.size());
    rings.push_back(shape.outer);
    rings.insert(rings.end(), shape.holes.begin(), shape.holes.end());
    std::vector<Contour> inner;
    inner.reserve(rings.size());
    for (const Contour& ring : rings) {
        inner.push_back(Inset(ring, bevel));
    }
    // The caps are triangulated before anything is appended, which is what leaves out untouched on
    // failure.
    std::vector<uint32_t> indices;
    if (!Triangulate(inner, indices)) {
        return false;
    }
    std::vector<Vec2> flat;
    for (const Contour& ring : inner) {
        flat.insert(flat.end(), ring.begin(), ring.end());
    }
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const Vec2 a = flat[indices[k]];
        const Vec2 b = flat[indices[k + 1]];
        const Vec2 c = flat[indices[k + 2]];
        AddTri(out, At(a, zFront), At(b, zFront), At(c, zFront), {0, 0, 1});
        AddTri(out, At(a, -zFront), At(b, -zFront), At(c, -zFront), {0, 0, -1});
    }
    for (size_t r = 0; r < rings.size(); r++) {
        const Contour& ring = rings[r];
        const Contour& in = inner[r];
        const size_t n = ring.size();
        for (size_t i = 1; i <= n; i++) {
            const Vec2 a = ring[i - 1];
            const Vec2 b = ring[i % n];
            const Vec2 ai = in[i - 1];
            const Vec2 bi = in[i % n];
            const float ex = b.x - a.x;
            const float ey = b.y - a.y;
            const float len = std::sqrt(ex * ex + ey * ey);
            // The right-hand side of the edge, which is outward for the outer contour and into the
            // opening for a hole.
            const Vec2 side = len > 0 ? Vec2{ey / len, -ex / len} : Vec2{0, 0};
            const V3 wall{side.x, side.y, 0};
            AddTri(out, At(a, -zWall), At(b, -zWall), At(b, zWall), wall);
            AddTri(out, At(a, -zWall), At(b, zWall), At(a, zWall), wall);
            // The bevel goes in by as much as it goes back, so its normal has equal side and depth
            // parts.
            const V3 back = Norm(side.x, side.y, -1);
            AddTri(out, At(a, -zWall), At(b, -zWall), At(bi, -zFront), back);
            AddTri(out, At(a, -zWall), At(bi, -zFront), At(ai, -zFront), back);
            const V3 front = Norm(side.x, side.y, 1);
            AddTri(out, At(a, zWall), At(b, zWall), At(bi, zFront), front);
            AddTri(out, At(a, zWall), At(bi, zFront), At(ai, zFront), front);
        }
    }
    return true;
}

// With natural 200 and available 120 the ratio is 0.6: sx stops at 0.75, uniform becomes 0.8, and
// 200 * 0.75 * 0.8 = 120. With available 180, sx alone becomes 0.9.
Fitted FitWidth(float natural, float available, float unit) {
    Fitted f{0, 0, 1, 1};
    if (natural > available) {
        const float ratio = available / natural;
        if (ratio >= 0.75f) {
            f.sx = ratio;
        } else {
            f.sx = 0.75f;
            f.uniform = ratio / 0.75f;
        }
    }
    f.uy = unit * f.uniform;
    f.ux = f.uy * f.sx;
    return f;
}

std::unique_ptr<Built> Emit(const std::vector<MeshTri>& tris) {
    auto built = std::make_unique<Built>();
    built->vtx.reserve(tris.size() * 3);
    for (const MeshTri& t : tris) {
        for (const V3& p : t.p) {
            Vtx v{};
            v.n.ob[0] = RoundS16(p.x);
            v.n.ob[1] = RoundS16(p.y);
            v.n.ob[2] = RoundS16(p.z);
            v.n.n[0] = RoundS8(t.n.x * 120);
            v.n.n[1] = RoundS8(t.n.y * 120);
            v.n.n[2] = RoundS8(t.n.z * 120);
            v.n.a = 255;
            built->vtx.push_back(v);
        }
    }
    std::vector<Gfx>& gfx = built->gfx;
    // Two fixed commands plus at most six per batch: one vertex load and five pairs of triangles.
    gfx.reserve(2 + (tris.size() / kBatchTris + 1) * 6);
    gfx.push_back({kGeometryMode, kCullBack});
    for (size_t first = 0; first < tris.size(); first += kBatchTris) {
        const size_t batch = std::min(kBatchTris, tris.size() - first);
        const uintptr_t v = 3 * batch;
        // The address is taken only after vtx holds all its elements; a later push_back could move
        // them.
        gfx.push_back({0x01000000u | v << 12 | v << 1, reinterpret_cast<uintptr_t>(&built->vtx[3 * first])});
        const auto slots = [](size_t k) {
            // Vertex numbers restart at 0 in each batch and are stored doubled: triangle 1 uses
            // vertices 3, 4 and 5 and gives 0x06080A.
            const uintptr_t s = 3 * k;
            return (2 * s) << 16 | (2 * (s + 1)) << 8 | 2 * (s + 2);
        };
        size_t k = 0;
        for (; k + 1 < batch; k += 2) {
            gfx.push_back({0x06000000u | slots(k), slots(k + 1)});
        }
        if (k < batch) {
            gfx.push_back({0x05000000u | slots(k), 0});
        }
    }
    gfx.push_back({kEndList, 0});
    return built;
}

} // namespace Port::Text3D
