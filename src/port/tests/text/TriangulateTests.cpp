/*
 * Checks the triangulator by measuring its result instead of comparing fixed triangles: the signed
 * triangle areas must add up to the outline less its holes. Real letters go from font to contours
 * to shapes to triangles, while squares give areas that can be worked out by hand. A table of
 * broken outlines checks that the call ends and that its indices stay in range. Lists of rings
 * hold the outline first, then its holes.
 */
#include "port/text/outline_font.h"
#include "port/text/text3d_mesh.h"
#include "port/text/triangulate.h"

#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using Port::Text3D::Contour;
using Port::Text3D::Vec2;

// Indices number the points of all rings laid end to end, so the rings are joined in that order
// before the lookup. Half the cross product of two sides is a triangle's signed area: a clockwise
// triangle lowers the sum, and a clockwise or flat one clears the flag. No indices give 0 and
// true.
double TrianglesArea(const std::vector<Contour>& rings, const std::vector<uint32_t>& indices,
                     bool* allCounterClockwise) {
    std::vector<Vec2> flat;
    for (const Contour& ring : rings) {
        flat.insert(flat.end(), ring.begin(), ring.end());
    }
    double sum = 0;
    *allCounterClockwise = true;
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const Vec2 a = flat[indices[k]], b = flat[indices[k + 1]], c = flat[indices[k + 2]];
        const double cross =
            (static_cast<double>(b.x) - a.x) * (c.y - a.y) - (static_cast<double>(b.y) - a.y) * (c.x - a.x);
        *allCounterClockwise &= cross > 0;
        sum += cross / 2;
    }
    return sum;
}

// Absolute areas make the turn of a ring irrelevant. It needs at least one ring, and the result is
// right only for holes that lie inside the outline without overlapping.
double PolygonArea(const std::vector<Contour>& rings) {
    double area = std::abs(Port::Text3D::SignedArea(rings[0]));
    for (size_t r = 1; r < rings.size(); r++) {
        area -= std::abs(Port::Text3D::SignedArea(rings[r]));
    }
    return area;
}

Contour Square(float x, float y, float side, bool counterClockwise = true) {
    Contour c = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (!counterClockwise) {
        std::reverse(c.begin(), c.end());
    }
    return c;
}

// Outlines of the packaged CJK font, whose Latin letters have holes ("8", "B", "A", "e").
class GlyphCaps : public ::testing::TestWithParam<char> {
protected:
    static Port::Text::OutlineFont& Font() {
        // The static is filled at the first call and then shared, so the collection is not parsed
        // again for each letter.
        static Port::Text::OutlineFont font = [] {
            Port::Text::OutlineFont f;
            const std::string bytes =
                Fakes::TemporaryFolder::Read("/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc");
            // A real font collection passes the checks every font from a file goes through.
            std::string why;
            Port::Text::ParseOutlineFont(std::vector<unsigned char>(bytes.begin(), bytes.end()), f, why);
            return f;
        }();
        return font;
    }
};

TEST_P(GlyphCaps, TriangleAreasSumToTheAreaOfTheShapeWithItsHoles) {
    ASSERT_TRUE(Font().ok);
    const int glyph = Font().Glyph(static_cast<unsigned char>(GetParam()));
    ASSERT_NE(glyph, 0);
    std::vector<Contour> contours = Port::Text3D::GlyphContours(Font().info, glyph);
    std::erase_if(contours, [](Contour& c) { return !Port::Text3D::CleanContour(c); });
    const std::vector<Port::Text3D::Shape> shapes = Port::Text3D::ToShapes(contours);
    ASSERT_FALSE(shapes.empty());
    size_t holes = 0;
    for (const Port::Text3D::Shape& shape : shapes) {
        std::vector<Contour> rings{shape.outer};
        rings.insert(rings.end(), shape.holes.begin(), shape.holes.end());
        holes += shape.holes.size();
        std::vector<uint32_t> indices;
        ASSERT_TRUE(Port::Text3D::Triangulate(rings, indices));
        bool ccw = false;
        const double area = TrianglesArea(rings, indices, &ccw);
        EXPECT_NEAR(area, PolygonArea(rings), PolygonArea(rings) * 1e-4);
        EXPECT_TRUE(ccw);
    }
    // The areas above are measured on the rings that ToShapes gave, so they would agree even if it
    // lost the holes; this count would not.
    EXPECT_GT(holes, 0u) << "the letter has a counter";
}

INSTANTIATE_TEST_SUITE_P(Letters, GlyphCaps, ::testing::Values('8', 'B', 'A', 'e', 'g'),
                         [](const ::testing::TestParamInfo<char>& p) { return std::string(1, p.param); });

TEST(Triangulate, SquareWithAHoleGivesEightTriangles) {
    const std::vector<Contour> rings{Square(0, 0, 10), Square(3, 3, 4, false)};
    std::vector<uint32_t> indices;
    ASSERT_TRUE(Port::Text3D::Triangulate(rings, indices));
    // A polygon of n points with h holes splits into n + 2h - 2 triangles, here 8 + 2 - 2 = 8.
    // Their area is 10 * 10 - 4 * 4 = 84.
    EXPECT_EQ(indices.size(), 8u * 3);
    bool ccw = false;
    EXPECT_DOUBLE_EQ(TrianglesArea(rings, indices, &ccw), 84.0);
    EXPECT_TRUE(ccw);
}

TEST(Triangulate, RingsInEitherTurnAreTakenAsOutlineAndHole) {
    const std::vector<Contour> rings{Square(0, 0, 10, false), Square(3, 3, 4, true)};
    std::vector<uint32_t> indices;
    ASSERT_TRUE(Port::Text3D::Triangulate(rings, indices));
    bool ccw = false;
    // The sum is signed, so a positive 84 also shows that the turn of the input does not flip the
    // triangles.
    EXPECT_DOUBLE_EQ(TrianglesArea(rings, indices, &ccw), 84.0);
}

struct DegenerateCase {
    const char* name;
    std::vector<Contour> rings;
};

class DegenerateOutline : public ::testing::TestWithParam<DegenerateCase> {};

// Outlines of broken or unusual glyphs: the triangulator ends on every one of them (a hang fails through the
// watchdog), and whatever it gives names only points of the rings.
TEST_P(DegenerateOutline, Ends) {
    Fakes::Watchdog watchdog(GetParam().name, std::chrono::seconds(10));
    std::vector<uint32_t> indices;
    size_t points = 0;
    for (const Contour& ring : GetParam().rings) {
        points += ring.size();
    }
    // Either result is accepted here. Indices count over all rings together, so a square with a
    // three-point hole allows 0 to 6.
    if (Port::Text3D::Triangulate(GetParam().rings, indices)) {
        EXPECT_EQ(indices.size() % 3, 0u);
        for (const uint32_t i : indices) {
            EXPECT_LT(i, points);
        }
    }
}

TEST(Triangulate, TangledOutlineWithoutAnEarStops) {
    std::vector<uint32_t> indices;
    EXPECT_FALSE(Port::Text3D::Triangulate({{{7, 5}, {8, 10}, {2, 0}, {4, 8}, {9, 9}, {3, 7}}}, indices));
}

TEST(Triangulate, PointsOnOneLineGiveNoTriangle) {
    for (const Contour& ring : {Contour{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, Contour{{0, 0}, {5, 5}, {0, 0}, {5, 5}}}) {
        std::vector<uint32_t> indices;
        // Nothing to fill counts as success, so true does not mean that there are triangles; the
        // tangled outline above is reported as false instead.
        EXPECT_TRUE(Port::Text3D::Triangulate({ring}, indices));
        EXPECT_TRUE(indices.empty());
    }
}

TEST(Triangulate, SpikesAndRepeatedPointsAddNoArea) {
    // A 4 by 4 square with a spike from (2, 4) up to (2, 8) and back, and with repeated points.
    // The flag check below also rules out flat triangles left by the spike.
    const std::vector<Contour> rings{{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 8}, {2, 4}, {2, 4}, {0, 4}, {0, 0}}};
    std::vector<uint32_t> indices;
    ASSERT_TRUE(Port::Text3D::Triangulate(rings, indices));
    bool ccw = false;
    EXPECT_DOUBLE_EQ(TrianglesArea(rings, indices, &ccw), 16.0);
    EXPECT_TRUE(ccw);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores. BowTie crosses itself so that its signed area is 0 although its points are not
// on one line.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateOutline,
    ::testing::Values(
        DegenerateCase{"RepeatedPoints", {{{0, 0}, {0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 4}, {0, 0}}}},
        DegenerateCase{"AllCollinear", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
        DegenerateCase{"CollinearRunsOnTheEdges", {{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}}},
        DegenerateCase{"ZeroArea", {{{0, 0}, {5, 5}, {0, 0}, {5, 5}}}},
        DegenerateCase{"BowTie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}},
        DegenerateCase{"HoleTouchingTheOutline", {Square(0, 0, 10), {{0, 5}, {3, 3}, {3, 7}}}},
        DegenerateCase{"HoleOutsideTheOutline", {Square(0, 0, 2), Square(5, 5, 1, false)}},
        DegenerateCase{"HoleEqualToTheOutline", {Square(0, 0, 4), Square(0, 0, 4, false)}},
        DegenerateCase{"OverlappingHoles", {Square(0, 0, 10), Square(2, 2, 4, false), Square(4, 4, 4, false)}},
        DegenerateCase{"TwoPoints", {{{0, 0}, {1, 1}}}},
        DegenerateCase{"SpikeBack", {{{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 8}, {2, 4}, {0, 4}}}}),
    [](const ::testing::TestParamInfo<DegenerateCase>& p) { return p.param.name; });

} // namespace
