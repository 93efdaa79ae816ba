#include "port/text/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Port::Text3D {
namespace {

struct Node {
    uint32_t index;
    double x;
    double y;
    Node* prev = nullptr;
    Node* next = nullptr;
};

// Twice the signed area of p, q, r: positive when they turn counter-clockwise (y up).
double Cross(const Node& p, const Node& q, const Node& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

bool Same(const Node& a, const Node& b) {
    return a.x == b.x && a.y == b.y;
}

double RingArea(const Contour& ring) {
    double sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    }
    return sum / 2;
}

bool InTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    const double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    const double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    const double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

class Polygon {
public:
    explicit Polygon(size_t capacity) { mNodes.reserve(capacity); }

    // Links a ring in the wanted turn; consecutive repeated points are kept once. Null when fewer than three remain.
    Node* Link(const Contour& ring, uint32_t first, bool counterClockwise) {
        const bool forward = (RingArea(ring) > 0) == counterClockwise;
        Node* last = nullptr;
        size_t count = 0;
        for (size_t k = 0; k < ring.size(); k++) {
            const size_t i = forward ? k : ring.size() - 1 - k;
            if (last != nullptr && last->x == ring[i].x && last->y == ring[i].y) {
                continue;
            }
            last = Insert(first + static_cast<uint32_t>(i), ring[i].x, ring[i].y, last);
            count++;
        }
        if (last != nullptr && count > 1 && Same(*last, *last->next)) {
            Remove(last);
            count--;
        }
        return count >= 3 ? last->next : nullptr;
    }

    // Joins a hole (its nodes counter to the outline) to the outline through a bridge from its leftmost point.
    bool Bridge(Node* hole, Node* outer) {
        Node* leftmost = hole;
        for (Node* p = hole->next; p != hole; p = p->next) {
            if (p->x < leftmost->x || (p->x == leftmost->x && p->y < leftmost->y)) {
                leftmost = p;
            }
        }
        Node* to = BridgeTarget(*leftmost, outer);
        if (to == nullptr) {
            return false;
        }
        Split(to, leftmost);
        return true;
    }

    // Cuts ears until three points are left; false when neither an ear nor a point without area remains.
    bool Clip(Node* start, std::vector<uint32_t>& indices) {
        size_t count = 1;
        for (Node* p = start->next; p != start; p = p->next) {
            count++;
        }
        Node* at = start;
        while (count > 3) {
            // A point that adds no area (repeated, on a straight line or the tip of a spike) goes first, without a
            // triangle.
            Node* flat = nullptr;
            Node* p = at;
            for (size_t k = 0; k < count; k++, p = p->next) {
                if (Same(*p, *p->next) || Cross(*p->prev, *p, *p->next) == 0) {
                    flat = p;
                    break;
                }
            }
            if (flat != nullptr) {
                at = flat->next;
                Remove(flat);
                count--;
                continue;
            }
            Node* ear = nullptr;
            p = at;
            for (size_t k = 0; k < count; k++, p = p->next) {
                if (IsEar(p)) {
                    ear = p;
                    break;
                }
            }
            if (ear == nullptr) {
                return false;
            }
            indices.insert(indices.end(), {ear->prev->index, ear->index, ear->next->index});
            at = ear->next;
            Remove(ear);
            count--;
        }
        if (Cross(*at->prev, *at, *at->next) > 0) {
            indices.insert(indices.end(), {at->prev->index, at->index, at->next->index});
        }
        return true;
    }

private:
    Node* Insert(uint32_t index, double x, double y, Node* after) {
        mNodes.push_back(Node{index, x, y});
        Node* node = &mNodes.back();
        if (after == nullptr) {
            node->prev = node;
            node->next = node;
        } else {
            node->next = after->next;
            node->prev = after;
            after->next->prev = node;
            after->next = node;
        }
        return node;
    }

    static void Remove(Node* node) {
        node->prev->next = node->next;
        node->next->prev = node->prev;
    }

    static bool IsEar(const Node* b) {
        const Node& a = *b->prev;
        const Node& c = *b->next;
        if (Cross(a, *b, c) <= 0) {
            return false;
        }
        for (const Node* p = c.next; p != &a; p = p->next) {
            if (Same(*p, a) || Same(*p, *b) || Same(*p, c)) {
                continue;
            }
            if (InTriangle(a.x, a.y, b->x, b->y, c.x, c.y, p->x, p->y)) {
                return false;
            }
        }
        return true;
    }

    // Whether the diagonal from a to b starts into the polygon's inside at a.
    static bool LocallyInside(const Node& a, const Node& b) {
        if (Cross(*a.prev, a, *a.next) > 0) {
            return Cross(a, b, *a.next) <= 0 && Cross(a, *a.prev, b) <= 0;
        }
        return Cross(a, b, *a.prev) > 0 || Cross(a, *a.next, b) > 0;
    }

    // The outline point that the hole point h can see: the nearest edge to its left, then, among the outline points
    // inside the triangle that this edge leaves, the one at the smallest angle.
    static Node* BridgeTarget(const Node& h, Node* outer) {
        double qx = -std::numeric_limits<double>::infinity();
        Node* m = nullptr;
        Node* p = outer;
        do {
            const Node& n = *p->next;
            if (h.y <= p->y && h.y >= n.y && n.y != p->y) {
                const double x = p->x + (h.y - p->y) * (n.x - p->x) / (n.y - p->y);
                if (x <= h.x && x > qx) {
                    qx = x;
                    m = p->x < n.x ? p : p->next;
                    if (x == h.x) {
                        return m;
                    }
                }
            }
            p = p->next;
        } while (p != outer);
        if (m == nullptr) {
            return nullptr;
        }
        Node* const stop = m;
        const double mx = m->x;
        const double my = m->y;
        double best = std::numeric_limits<double>::infinity();
        p = m;
        do {
            if (h.x >= p->x && p->x >= mx && h.x != p->x &&
                InTriangle(h.y < my ? h.x : qx, h.y, mx, my, h.y < my ? qx : h.x, h.y, p->x, p->y)) {
                const double tan = std::abs(h.y - p->y) / (h.x - p->x);
                if (LocallyInside(*p, h) && (tan < best || (tan == best && p->x > m->x))) {
                    m = p;
                    best = tan;
                }
            }
            p = p->next;
        } while (p != stop);
        return m;
    }

    // Links a to b by two coincident edges: a, b, b's ring..., b again, a again, a's next...
    void Split(Node* a, Node* b) {
        mNodes.push_back(Node{a->index, a->x, a->y});
        Node* a2 = &mNodes.back();
        mNodes.push_back(Node{b->index, b->x, b->y});
        Node* b2 = &mNodes.back();
        Node* an = a->next;
        Node* bp = b->prev;
        a->next = b;
        b->prev = a;
        a2->next = an;
        an->prev = a2;
        b2->next = a2;
        a2->prev = b2;
        bp->next = b2;
        b2->prev = bp;
    }

    std::vector<Node> mNodes; // reserved up front: nodes point at each other
};

} // namespace

bool Triangulate(const std::vector<Contour>& rings, std::vector<uint32_t>& indices) {
    if (rings.empty()) {
        return true;
    }
    size_t points = 0;
    for (const Contour& ring : rings) {
        points += ring.size();
    }
    Polygon polygon(points + 2 * rings.size());
    Node* outer = polygon.Link(rings[0], 0, true);
    if (outer == nullptr) {
        return true; // nothing with an area
    }
    std::vector<Node*> holes;
    uint32_t first = static_cast<uint32_t>(rings[0].size());
    for (size_t r = 1; r < rings.size(); r++) {
        if (Node* hole = polygon.Link(rings[r], first, false)) {
            Node* leftmost = hole;
            for (Node* p = hole->next; p != hole; p = p->next) {
                if (p->x < leftmost->x) {
                    leftmost = p;
                }
            }
            holes.push_back(leftmost);
        }
        first += static_cast<uint32_t>(rings[r].size());
    }
    std::sort(holes.begin(), holes.end(), [](const Node* a, const Node* b) { return a->x < b->x; });
    for (Node* hole : holes) {
        if (!polygon.Bridge(hole, outer)) {
            return false;
        }
    }
    return polygon.Clip(outer, indices);
}

} // namespace Port::Text3D
