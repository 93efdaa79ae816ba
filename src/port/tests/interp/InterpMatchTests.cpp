/*
 * Checks how a pair of matrices is blended or cut, and how the matrices of two frames are paired.
 * MakeFrame builds frames by hand, Plan turns two of them into entries in the order of the later
 * frame's matrices, and Build turns the entries into replacement values looked up by matrix
 * address. Blend and Plan report through a Stats that starts fresh for each run, so the counts
 * belong to that run. Limits are pinned by cases on either side of them.
 */
#include "fakes/DisplayListBuilder.h"
#include "fakes/ScopedEnv.h"
#include "port/interp/interp_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Fakes::Translation;
using Port::Interp::Blend;
using Port::Interp::Frame;
using Port::Interp::Plan;
using Port::Interp::PlanEntry;
using Port::Interp::Stats;
using Rastra::MtxF;

// The -1 in column 3 and the 0 in the corner set this apart from an affine matrix; the cases vary
// only the two scales.
MtxF Projection(float sx, float sy) {
    return MtxF{{{sx, 0, 0, 0}, {0, sy, 0, 0}, {0, 0, -1, -1}, {0, 0, -2, 0}}};
}

// A rotation about z by `degrees`, at a translation.
MtxF Turned(float degrees, float x = 0, float y = 0, float z = 0) {
    const float r = degrees * 3.14159265f / 180.0f;
    MtxF m = Translation(x, y, z);
    m.mf[0][0] = std::cos(r);
    m.mf[0][1] = std::sin(r);
    m.mf[1][0] = -std::sin(r);
    m.mf[1][1] = std::cos(r);
    return m;
}

struct Member {
    uint64_t group;
    MtxF v;
};

// A finished frame as the recorder leaves it; addresses only identify the matrices.
Frame MakeFrame(const std::vector<Member>& members, uintptr_t addressBase = 0x7f0000000000ull) {
    Frame frame;
    for (const Member& m : members) {
        std::vector<uint32_t>& positions = frame.groups[m.group];
        // Taken before the push, so it counts earlier members of the same group: groups 7, 7, 9
        // give indices 0, 1, 0 and positions 0, 1, 2.
        const auto index = static_cast<uint32_t>(positions.size());
        positions.push_back(static_cast<uint32_t>(frame.mats.size()));
        // Steps of 64 bytes keep the addresses within a frame distinct, which Build needs because
        // replacements are looked up by them.
        const void* address = reinterpret_cast<const void*>(addressBase + frame.mats.size() * 64);
        frame.mats.push_back({address, m.group, index, m.v});
    }
    return frame;
}

struct BlendCase {
    const char* name;
    MtxF a;
    MtxF b;
    bool blends;
    int cutTurn;
    int cutMove;
    int cutProj;
};

class PairBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(PairBlend, BlendsOrCutsAndCountsTheKind) {
    const BlendCase& c = GetParam();
    Stats st;
    MtxF out{};
    EXPECT_EQ(Blend(c.a, c.b, 0.5f, out, st), c.blends);
    EXPECT_EQ(st.cutTurn, c.cutTurn);
    EXPECT_EQ(st.cutMove, c.cutMove);
    EXPECT_EQ(st.cutProj, c.cutProj);
    EXPECT_EQ(st.cuts, c.cutTurn + c.cutMove + c.cutProj);
}

// The turn limit lies between 50 and 70 degrees. A step of 301 is a cut from the origin but blends
// from 1000 to 1301, so the move limit depends on the position as well as the step. A projection
// scale going from 2 to 0.9 cuts, while 2 to 1.8 blends. Identical matrices, and an affine one
// against a projection, are refused without counting as cuts.
INSTANTIATE_TEST_SUITE_P(
    Cases, PairBlend,
    ::testing::Values(BlendCase{"Identical", Translation(5, 6, 7), Translation(5, 6, 7), false, 0, 0, 0},
                      BlendCase{"SmallStep", Translation(0, 0, 0), Translation(10, 0, 0), true, 0, 0, 0},
                      BlendCase{"TurnOf50Degrees", Turned(0), Turned(50), true, 0, 0, 0},
                      BlendCase{"TurnOf70Degrees", Turned(0), Turned(70), false, 1, 0, 0},
                      BlendCase{"Step301FarFromTheOrigin", Translation(1000, 0, 0), Translation(1301, 0, 0), true, 0, 0,
                                0},
                      BlendCase{"Step301FromTheOrigin", Translation(0, 0, 0), Translation(301, 0, 0), false, 0, 1, 0},
                      BlendCase{"ProjectionScaleHalved", Projection(2, 2), Projection(0.9f, 2), false, 0, 0, 1},
                      BlendCase{"ProjectionScaleNudged", Projection(2, 2), Projection(1.8f, 2.1f), true, 0, 0, 0},
                      BlendCase{"AffineAgainstProjection", Translation(0, 0, 0), Projection(2, 2), false, 0, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// A quarter of the way from length 1 to 3 the row must measure 1 + 0.25 * 2 = 1.5, and x must be
// 0.25 * 30 = 7.5. Mixing element by element would give a row of about 1.41 because of the 40
// degree turn, so the length check tells the two methods apart.
TEST(InterpBlend, KeepsRowLengthsAndPutsTheTranslationBetween) {
    MtxF a = Turned(0, 0, 0, 0);
    MtxF b = Turned(40, 30, 0, 0);
    for (int c = 0; c < 3; ++c) {
        b.mf[0][c] *= 3.0f; // row 0 grows from length 1 to 3
    }
    Stats st;
    MtxF out{};
    ASSERT_TRUE(Blend(a, b, 0.25f, out, st));
    const float len = std::sqrt(out.mf[0][0] * out.mf[0][0] + out.mf[0][1] * out.mf[0][1]);
    EXPECT_NEAR(len, 1.5f, 1e-5f);
    EXPECT_NEAR(out.mf[3][0], 7.5f, 1e-5f);
    EXPECT_EQ(out.mf[3][3], 1.0f);
    EXPECT_NEAR(st.maxMove, 30.0f, 1e-5f);
}

// The same step from the origin is a cut without the variable, which has to be set before Blend is
// called.
TEST(InterpBlend, JumpLimitComesFromTheSwitch) {
    Fakes::ScopedEnv jump("PORT_INTERP_JUMP", "1000");
    Stats st;
    MtxF out{};
    EXPECT_TRUE(Blend(Translation(0, 0, 0), Translation(301, 0, 0), 0.5f, out, st));
}

// Frames of single-matrix groups: `steady` matched small steps, `cut` matched steps from the origin too far to
// blend, `lonely` matrices of b with no group in a.
struct SceneCutCase {
    const char* name;
    int steady;
    int cut;
    int lonely;
    bool sceneCut;
};

class SceneCut : public ::testing::TestWithParam<SceneCutCase> {};

// `group` runs on through the three loops, so each matrix has a group of its own and the counts
// follow from the case. A scene cut must stop the steady matrices from blending too.
TEST_P(SceneCut, DecidedFromMatchedAndCutCounts) {
    const SceneCutCase& c = GetParam();
    std::vector<Member> before;
    std::vector<Member> after;
    uint64_t group = 1;
    for (int i = 0; i < c.steady; ++i, ++group) {
        before.push_back({group, Translation(0, 0, 0)});
        after.push_back({group, Translation(5, 0, 0)});
    }
    for (int i = 0; i < c.cut; ++i, ++group) {
        before.push_back({group, Translation(0, 0, 0)});
        after.push_back({group, Translation(400, 0, 0)});
    }
    for (int i = 0; i < c.lonely; ++i, ++group) {
        after.push_back({group + 1000, Translation(5, 0, 0)});
    }
    Stats st;
    const std::vector<PlanEntry> plan = Plan(MakeFrame(before), MakeFrame(after), st);
    EXPECT_EQ(st.sceneCut, c.sceneCut);
    EXPECT_EQ(st.matched, c.steady + c.cut);
    EXPECT_EQ(st.mats, c.steady + c.cut + c.lonely);
    int blending = 0;
    for (const PlanEntry& e : plan) {
        blending += e.blend ? 1 : 0;
    }
    EXPECT_EQ(blending, c.sceneCut ? 0 : c.steady);
    EXPECT_EQ(st.blended, c.sceneCut ? 0 : c.steady);
}

// Two rules show in the numbers. Of five matched, two cuts make a scene cut and one does not;
// three of three do not, as too few are matched. Three matched of eight make a scene cut, four of
// eight, exactly half, do not, and neither does none of seven.
INSTANTIATE_TEST_SUITE_P(Counts, SceneCut,
                         ::testing::Values(SceneCutCase{"TwoCutsOfFiveMatched", 3, 2, 0, true},
                                           SceneCutCase{"OneCutOfFiveMatched", 4, 1, 0, false},
                                           SceneCutCase{"ThreeOfThreeCutTooFewMatched", 0, 3, 0, false},
                                           SceneCutCase{"ThreeMatchedOfEight", 3, 0, 5, true},
                                           SceneCutCase{"NoneMatchedOfSeven", 0, 0, 7, false},
                                           SceneCutCase{"FourMatchedOfEight", 4, 0, 4, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// One projection cut decides alone. The second matrix moves by just 3 and would blend by itself,
// so its false flag comes from the scene cut.
TEST(InterpPlan, AProjectionCutIsASceneCut) {
    const Frame a = MakeFrame({{1, Projection(2, 2)}, {2, Translation(0, 0, 0)}});
    const Frame b = MakeFrame({{1, Projection(0.5f, 2)}, {2, Translation(3, 0, 0)}});
    Stats st;
    const std::vector<PlanEntry> plan = Plan(a, b, st);
    EXPECT_TRUE(st.sceneCut);
    EXPECT_EQ(st.cutProj, 1);
    EXPECT_FALSE(plan[1].blend);
}

// An unchanged matrix counts as matched, although it needs no blend.
TEST(InterpPlan, IdenticalMatricesAreNeitherBlendedNorCuts) {
    const Frame a = MakeFrame({{1, Translation(4, 4, 4)}});
    const Frame b = MakeFrame({{1, Translation(4, 4, 4)}});
    Stats st;
    const std::vector<PlanEntry> plan = Plan(a, b, st);
    EXPECT_EQ(st.matched, 1);
    EXPECT_EQ(st.cuts, 0);
    EXPECT_FALSE(plan[0].blend);
}

// Partner of each of b's matrices as the plan shows it: the x of the value it starts from.
std::vector<float> StartXs(const std::vector<PlanEntry>& plan) {
    std::vector<float> xs;
    for (const PlanEntry& e : plan) {
        // -1 marks an entry without a blend, whether unpaired, cut or unchanged; no test using
        // this helper starts a matrix at x -1.
        xs.push_back(e.blend ? e.a.mf[3][0] : -1.0f);
    }
    return xs;
}

// By index the steps would be 0 to 102 and 100 to 2, both short enough to blend with the wrong
// partner. `reordered` counts the group once, `misindexed` its two matrices.
TEST(InterpPlan, TwoMatricesFarApartThatSwappedOrderPairByPosition) {
    const Frame a = MakeFrame({{7, Translation(0, 0, 0)}, {7, Translation(100, 0, 0)}});
    const Frame b = MakeFrame({{7, Translation(102, 0, 0)}, {7, Translation(2, 0, 0)}});
    Stats st;
    const std::vector<PlanEntry> plan = Plan(a, b, st);
    EXPECT_EQ(st.reordered, 1);
    EXPECT_EQ(StartXs(plan), (std::vector<float>{100.0f, 0.0f}));
    EXPECT_EQ(st.misindexed, 2) << "both index pairs would have blended";
}

// 1 and -1 both lie nearest to 0, so neither gets it, while 501 still pairs with 500. Growing from
// two matrices to three makes the group count as regrouped.
TEST(InterpPlan, TwoMatricesNearestToTheSameOneStayUnpaired) {
    const Frame a = MakeFrame({{7, Translation(0, 0, 0)}, {7, Translation(500, 0, 0)}});
    const Frame b = MakeFrame({{7, Translation(1, 0, 0)}, {7, Translation(-1, 0, 0)}, {7, Translation(501, 0, 0)}});
    Stats st;
    const std::vector<PlanEntry> plan = Plan(a, b, st);
    EXPECT_EQ(st.regrouped, 1);
    EXPECT_EQ(st.reordered, 1);
    EXPECT_EQ(st.ambiguous, 2);
    EXPECT_EQ(StartXs(plan), (std::vector<float>{-1.0f, -1.0f, 500.0f}));
}

// At 100 the distances are 100 and 200, and exactly twice is not enough. At 90 they are 90 and
// 210, and twice 90 is only 180.
TEST(InterpPlan, AMatrixNotTwiceAsNearToOneAsToTheNextStaysUnpaired) {
    const Frame a = MakeFrame({{7, Translation(0, 0, 0)}, {7, Translation(300, 0, 0)}});
    for (const auto& [x, paired] : {std::pair{100.0f, false}, std::pair{90.0f, true}}) {
        const Frame b = MakeFrame({{7, Translation(x, 0, 0)}});
        Stats st;
        Plan(a, b, st);
        EXPECT_EQ(st.matched, paired ? 1 : 0) << x;
        EXPECT_EQ(st.ambiguous, paired ? 0 : 1) << x;
    }
}

TEST(InterpPlan, GroupsInTheSameOrderPairByIndex) {
    const Frame a = MakeFrame({{7, Translation(0, 0, 0)}, {7, Translation(100, 0, 0)}});
    const Frame b = MakeFrame({{7, Translation(3, 0, 0)}, {7, Translation(103, 0, 0)}});
    Stats st;
    EXPECT_EQ(StartXs(Plan(a, b, st)), (std::vector<float>{0.0f, 100.0f}));
    EXPECT_EQ(st.reordered, 0);
}

// The first two matrices move by only 3, yet the change from two members to three leaves the whole
// group unpaired in this mode.
TEST(InterpPlan, IndexModePairsNothingInGroupsOfDifferentSizes) {
    Fakes::ScopedEnv mode("PORT_INTERP_MATCH", "index");
    const Frame a = MakeFrame({{7, Translation(0, 0, 0)}, {7, Translation(100, 0, 0)}});
    const Frame b = MakeFrame({{7, Translation(3, 0, 0)}, {7, Translation(103, 0, 0)}, {7, Translation(200, 0, 0)}});
    Stats st;
    Plan(a, b, st);
    EXPECT_EQ(st.matched, 0);
    EXPECT_EQ(st.regrouped, 1);
}

// One entry moves, one is unchanged and one has a new group; all three need a replacement. A third
// of the way from 0 to 30 is 10, and weight 1 must give 30 exactly.
TEST(InterpBuild, EveryMatrixIsSubstitutedBlendedOrWithItsNewValue) {
    const Frame a = MakeFrame({{1, Translation(0, 0, 0)}, {2, Translation(9, 9, 9)}});
    const Frame b = MakeFrame({{1, Translation(30, 0, 0)}, {2, Translation(9, 9, 9)}, {3, Translation(1, 2, 3)}});
    Stats st;
    const std::vector<PlanEntry> plan = Plan(a, b, st);
    Port::Interp::Replacements third;
    Port::Interp::Build(plan, 1.0f / 3.0f, third);
    ASSERT_EQ(third.size(), 3u);
    EXPECT_NEAR(third.at(plan[0].mtx).mf[3][0], 10.0f, 1e-4f);
    EXPECT_EQ(third.at(plan[1].mtx).mf[3][0], 9.0f);
    EXPECT_EQ(third.at(plan[2].mtx).mf[3][2], 3.0f);
    Port::Interp::Replacements last;
    Port::Interp::Build(plan, 1.0f, last);
    EXPECT_EQ(last.at(plan[0].mtx).mf[3][0], 30.0f);
}

} // namespace
