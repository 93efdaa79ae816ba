/*
 * Pairs the matrices of two recorded frames and mixes each pair for the pictures between them.
 * Plan does the costly part once per game frame: it pairs the members of each group, tries every
 * pair with Blend and gives up blending for the whole frame when too much looks like a cut. Build
 * then fills the replacement matrices for one picture at its t, from the plan alone. Where Blend
 * refuses a pair, the newer matrix is used unchanged.
 */
#include "port/interp/interp_match.h"

#include "lumo_box/Env.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace Port::Interp {

namespace {

// index: pairs a frame's matrices with the previous frame's by their order, not by their positions.
constinit Lumo::EnvSwitch sMatchMode("PORT_INTERP_MATCH");
// The distance above which a matrix that moved counts as a cut, not a motion (unset: 300).
constinit Lumo::EnvSwitch sJumpLimit("PORT_INTERP_JUMP");

// Position matching is quadratic: larger groups (particles, crowds) pair by index.
constexpr uint32_t kMaxMatchedGroup = 96;
// Stands for "no such distance" and must exceed any real one, so that a missing neighbour passes
// the comparisons in MatchByPosition.
constexpr float kNone = 1e30f;

bool DetailLog() {
    return sInterpLogSwitch.Integer(0) > 1;
}

// Row 3 holds the translation, so this compares positions and ignores rotation and scale.
float Dist(const Rastra::MtxF& x, const Rastra::MtxF& y) {
    const float dx = x.mf[3][0] - y.mf[3][0];
    const float dy = x.mf[3][1] - y.mf[3][1];
    const float dz = x.mf[3][2] - y.mf[3][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Length3(const float* v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void PairByIndex(std::vector<int>& partner, uint32_t na, uint32_t nb) {
    // With unequal counts an index says nothing about identity, so partner keeps its -1 entries
    // and nothing is blended.
    if (na == nb && na != 0) {
        for (uint32_t i = 0; i < nb; ++i) {
            partner[i] = static_cast<int>(i);
        }
    }
}

void LogReorder(uint64_t key, const std::vector<const Rastra::MtxF*>& a, const std::vector<const Rastra::MtxF*>& b) {
    std::fprintf(stderr, "[interp]   group %016llx: %zu -> %zu matrices, not in the same order:",
                 static_cast<unsigned long long>(key), a.size(), b.size());
    for (const Rastra::MtxF* m : b) {
        std::fprintf(stderr, " (%.0f %.0f %.0f)", m->mf[3][0], m->mf[3][1], m->mf[3][2]);
    }
    std::fprintf(stderr, " was");
    for (const Rastra::MtxF* m : a) {
        std::fprintf(stderr, " (%.0f %.0f %.0f)", m->mf[3][0], m->mf[3][1], m->mf[3][2]);
    }
    std::fprintf(stderr, "\n");
}

// The smallest distance from m[k] to any other member of the group.
std::vector<float> Spacing(const std::vector<const Rastra::MtxF*>& m) {
    // A lone member keeps kNone, so its spacing does not rule out a pair.
    std::vector<float> space(m.size(), kNone);
    for (size_t k = 0; k < m.size(); ++k) {
        for (size_t other = 0; other < m.size(); ++other) {
            if (other != k) {
                space[k] = std::min(space[k], Dist(*m[k], *m[other]));
            }
        }
    }
    return space;
}

// Pairs by nearest translation where the nearest is clearly nearer than anything else around it.
void MatchByPosition(const std::vector<const Rastra::MtxF*>& a, const std::vector<const Rastra::MtxF*>& b,
                     std::vector<int>& partner, Stats& st) {
    const std::vector<float> spaceA = Spacing(a);
    const std::vector<float> spaceB = Spacing(b);
    std::vector<int> chosen(a.size(), 0);
    for (size_t i = 0; i < b.size(); ++i) {
        float best = kNone;
        float second = kNone;
        int bestJ = -1;
        for (size_t j = 0; j < a.size(); ++j) {
            const float d = Dist(*b[i], *a[j]);
            // The old best moves down to second. An equal distance lands in second too, which
            // makes the match ambiguous.
            if (bestJ < 0 || d < best) {
                second = best;
                best = d;
                bestJ = static_cast<int>(j);
            } else if (d < second) {
                second = d;
            }
        }
        if (bestJ < 0) {
            continue;
        }
        // With a best distance of 10, the runner-up and the nearest neighbours of both matrices
        // must be more than 20 away. Two matrices at the same spot have spacing 0 and are left
        // unpaired.
        if (std::min(spaceB[i], spaceA[bestJ]) > 2.0f * best && second > 2.0f * best) {
            partner[i] = bestJ;
            chosen[bestJ] += 1;
        } else {
            st.ambiguous += 1;
        }
    }
    // When two or more new matrices chose the same old one, none of them keeps it, as nothing
    // tells which is right.
    for (int& p : partner) {
        if (p >= 0 && chosen[p] >= 2) {
            p = -1;
        }
    }
    // Only counts, changing no pair: how many matrices would have been blended with another
    // partner, or without one, had they been paired by index. The separate Stats keeps these
    // trials out of the real counts.
    if (a.size() == b.size()) {
        for (size_t i = 0; i < b.size(); ++i) {
            Rastra::MtxF scratch;
            Stats scratchStats;
            if (partner[i] != static_cast<int>(i) && Blend(*a[i], *b[i], 0.5f, scratch, scratchStats)) {
                st.misindexed += 1;
            }
        }
    }
}

// Returns, for each member of posB, the index within posA of its partner, or -1. Index order is
// kept while positions support it; the search by position is for groups that changed size or
// order.
std::vector<int> MatchGroup(uint64_t key, const Frame& fa, const std::vector<uint32_t>& posA, const Frame& fb,
                            const std::vector<uint32_t>& posB, Stats& st) {
    const auto na = static_cast<uint32_t>(posA.size());
    const auto nb = static_cast<uint32_t>(posB.size());
    std::vector<int> partner(nb, -1);
    if (na != nb) {
        st.regrouped += 1;
    }
    if (sMatchMode.Text() == "index") {
        PairByIndex(partner, na, nb);
        return partner;
    }
    if (na == 1 && nb == 1) {
        partner[0] = 0;
        return partner;
    }
    // The first matrix speaks for the group: projections have no position to compare, so they pair
    // by index.
    if (nb == 0 || !Affine(fb.mats[posB[0]].v) || na > kMaxMatchedGroup || nb > kMaxMatchedGroup) {
        PairByIndex(partner, na, nb);
        return partner;
    }
    std::vector<const Rastra::MtxF*> a(na);
    std::vector<const Rastra::MtxF*> b(nb);
    for (uint32_t j = 0; j < na; ++j) {
        a[j] = &fa.mats[posA[j]].v;
    }
    for (uint32_t i = 0; i < nb; ++i) {
        b[i] = &fb.mats[posB[i]].v;
    }
    if (na == nb) {
        bool orderChanged = false;
        for (uint32_t i = 0; i < nb && !orderChanged; ++i) {
            const float own = Dist(*b[i], *a[i]);
            float best = own;
            for (uint32_t j = 0; j < na; ++j) {
                best = std::min(best, Dist(*b[i], *a[j]));
            }
            // The order counts as changed when some matrix is clearly nearer to another's old
            // place than to its own. With a best distance of 10, its own must exceed 13; the added
            // 0.5 absorbs tiny movements when best is near 0.
            orderChanged = own > 1.25f * best + 0.5f;
        }
        if (!orderChanged) {
            PairByIndex(partner, na, nb);
            return partner;
        }
    }
    // Also counts groups that reach this point because their size changed.
    st.reordered += 1;
    if (DetailLog()) {
        LogReorder(key, a, b);
    }
    MatchByPosition(a, b, partner, st);
    return partner;
}

float JumpLimit() {
    return static_cast<float>(sJumpLimit.Real(300.0));
}

} // namespace

// True when the last column is 0, 0, 0, 1 within a small tolerance, which a perspective projection
// fails.
bool Affine(const Rastra::MtxF& m) {
    return std::fabs(m.mf[0][3]) < 1e-4f && std::fabs(m.mf[1][3]) < 1e-4f && std::fabs(m.mf[2][3]) < 1e-4f &&
           std::fabs(m.mf[3][3] - 1.0f) < 1e-4f;
}

// Mixes a and b into out at t. On false, out may be partly written and must not be used; cuts are
// counted in st on each call that meets one.
bool Blend(const Rastra::MtxF& a, const Rastra::MtxF& b, float t, Rastra::MtxF& out, Stats& st) {
    if (std::memcmp(&a, &b, sizeof(a)) == 0) {
        return false;
    }
    const bool affA = Affine(a);
    if (affA != Affine(b)) {
        return false;
    }
    if (!affA) {
        const float sx = std::max(std::fabs(a.mf[0][0]), std::fabs(b.mf[0][0]));
        const float sy = std::max(std::fabs(a.mf[1][1]), std::fabs(b.mf[1][1]));
        // A change of more than half the larger scale is a cut to another view: 1.0 to 0.4 is
        // refused, 1.0 to 0.6 is blended.
        if (std::fabs(a.mf[0][0] - b.mf[0][0]) > 0.5f * sx || std::fabs(a.mf[1][1] - b.mf[1][1]) > 0.5f * sy) {
            st.cuts += 1;
            st.cutProj += 1;
            return false;
        }
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                out.mf[r][c] = a.mf[r][c] + (b.mf[r][c] - a.mf[r][c]) * t;
            }
        }
        return true;
    }
    for (int r = 0; r < 3; ++r) {
        const float* ra = a.mf[r];
        const float* rb = b.mf[r];
        const float la = Length3(ra);
        const float lb = Length3(rb);
        // A row of almost no length has no direction, and dividing by its length would fail, so it
        // is mixed plainly.
        if (la < 1e-6f || lb < 1e-6f) {
            for (int c = 0; c < 3; ++c) {
                out.mf[r][c] = ra[c] + (rb[c] - ra[c]) * t;
            }
            continue;
        }
        float d[3];
        float dot = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const float ua = ra[c] / la;
            const float ub = rb[c] / lb;
            dot += ua * ub;
            d[c] = ua + (ub - ua) * t;
        }
        // Below 0.5 the row turned by more than 60 degrees, which is taken for a cut and not a
        // motion.
        if (dot < 0.5f) {
            st.cuts += 1;
            st.cutTurn += 1;
            return false;
        }
        // Direction and length are mixed apart so that a turning object does not shrink: halfway
        // between unit rows 60 degrees apart, d is only 0.87 long. The dot test above also keeps
        // ld well away from 0.
        const float ld = Length3(d);
        const float l = la + (lb - la) * t;
        for (int c = 0; c < 3; ++c) {
            out.mf[r][c] = d[c] / ld * l;
        }
    }
    const float move = Dist(a, b);
    st.maxMove = std::max(st.maxMove, move);
    const float fromOrigin = std::max(Length3(a.mf[3]), Length3(b.mf[3]));
    // Both limits must be passed. At the default 300, a move of 400 at 1000 from the origin is
    // still blended, being under half that distance, while a move of 600 is a cut.
    if (move > JumpLimit() && move > 0.5f * fromOrigin) {
        st.cuts += 1;
        st.cutMove += 1;
        if (DetailLog()) {
            std::fprintf(stderr, "[interp]   jump %.1f from %.1f %.1f %.1f to %.1f %.1f %.1f\n", move, a.mf[3][0],
                         a.mf[3][1], a.mf[3][2], b.mf[3][0], b.mf[3][1], b.mf[3][2]);
        }
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        out.mf[3][c] = a.mf[3][c] + (b.mf[3][c] - a.mf[3][c]) * t;
    }
    for (int r = 0; r < 4; ++r) {
        out.mf[r][3] = b.mf[r][3];
    }
    return true;
}

std::vector<PlanEntry> Plan(const Frame& a, const Frame& b, Stats& st) {
    std::vector<int> partnerOf(b.mats.size(), -1);
    for (const auto& [key, posB] : b.groups) {
        const auto found = a.groups.find(key);
        if (found == a.groups.end()) {
            continue;
        }
        const std::vector<uint32_t>& posA = found->second;
        const std::vector<int> partner = MatchGroup(key, a, posA, b, posB, st);
        for (size_t i = 0; i < posB.size(); ++i) {
            if (partner[i] >= 0) {
                // partner counts within the group; posA and posB turn that into positions in the
                // whole frames.
                partnerOf[posB[i]] = static_cast<int>(posA[partner[i]]);
            }
        }
    }
    std::vector<PlanEntry> plan;
    plan.reserve(b.mats.size());
    int32_t cutEntries = 0;
    for (size_t k = 0; k < b.mats.size(); ++k) {
        const Mat& m = b.mats[k];
        st.mats += 1;
        // Without a partner both ends are the new matrix and blend stays false.
        PlanEntry entry{static_cast<Rastra::MtxS*>(const_cast<void*>(m.mtx)), m.v, m.v, false};
        if (partnerOf[k] >= 0) {
            st.matched += 1;
            entry.a = a.mats[partnerOf[k]].v;
            const int32_t cutsBefore = st.cuts;
            Rastra::MtxF scratch;
            // A trial whose result is thrown away. None of Blend's tests depends on t, so the
            // answer holds for the other pictures as well.
            entry.blend = Blend(entry.a, entry.b, 0.5f, scratch, st);
            if (st.cuts > cutsBefore) {
                cutEntries += 1;
            }
        }
        plan.push_back(entry);
    }
    // One projection cut is enough. Otherwise a third of the pairs must be cuts, such as 4 of 12,
    // or fewer than half the matrices have a partner, such as 9 of 20. The minimum counts keep
    // tiny frames from tripping these shares.
    st.sceneCut = st.cutProj > 0 || (st.matched >= 4 && 3 * cutEntries >= st.matched) ||
                  (st.mats >= 8 && 2 * st.matched < st.mats);
    if (st.sceneCut) {
        for (PlanEntry& entry : plan) {
            entry.blend = false;
        }
    } else {
        st.blended =
            static_cast<int32_t>(std::count_if(plan.begin(), plan.end(), [](const PlanEntry& e) { return e.blend; }));
    }
    return plan;
}

void Build(const std::vector<PlanEntry>& plan, float t, Replacements& out) {
    out.reserve(plan.size());
    // Takes the counts of these repeated blends, so the figures from Plan stay one per game frame.
    Stats scratch;
    for (const PlanEntry& entry : plan) {
        Rastra::MtxF blended;
        if (t < 1.0f && entry.blend && Blend(entry.a, entry.b, t, blended, scratch)) {
            out[entry.mtx] = blended;
        } else {
            // Entries that are not blended are still written, so each matrix in the plan has a
            // replacement.
            out[entry.mtx] = entry.b;
        }
    }
}

} // namespace Port::Interp
