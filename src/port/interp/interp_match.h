#pragma once

// Pairing of one game frame's matrices with the previous frame's, the blending of a pair, and the matrices that
// stand in for the recorded ones while an in-between picture is drawn.

#include "lumo_box/Env.h"
#include "port/interp/interp_record.h"
#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Port::Interp {

// Logs the interpolation; above 1 also the matching's groups and jumps, above 2 also every picture.
inline constinit Lumo::EnvSwitch sInterpLogSwitch("PORT_INTERP_LOG");

struct PlanEntry {
    Rastra::MtxS* mtx;
    Rastra::MtxF a; // the partner's value, or the new value without a partner
    Rastra::MtxF b;
    bool blend;
    // The renderer's matrices have no comparison: compared as the floats' bytes.
    bool operator==(const PlanEntry& o) const {
        return mtx == o.mtx && std::memcmp(&a, &o.a, sizeof a) == 0 && std::memcmp(&b, &o.b, sizeof b) == 0 &&
               blend == o.blend;
    }
};

struct Stats {
    int32_t mats = 0;
    int32_t matched = 0;
    int32_t blended = 0;
    int32_t cuts = 0;
    int32_t regrouped = 0;
    int32_t reordered = 0;
    int32_t ambiguous = 0;
    int32_t misindexed = 0;
    float maxMove = 0.0f;
    int32_t cutTurn = 0;
    int32_t cutMove = 0;
    int32_t cutProj = 0;
    bool sceneCut = false;
};

// The same map the presentation takes: a recorded matrix's address -> the float matrix drawn in its place.
using Replacements = std::unordered_map<Rastra::MtxS*, Rastra::MtxF>;

// One entry per matrix of b, in b's order, each with its partner in a when one is found.
std::vector<PlanEntry> Plan(const Frame& a, const Frame& b, Stats& st);
// Every matrix of the plan: blended at t, or its new value (t >= 1, not blended, or the blend refused).
void Build(const std::vector<PlanEntry>& plan, float t, Replacements& out);
// False when the two are identical or the pair is a cut (counted in st); else the blend at t in out.
bool Blend(const Rastra::MtxF& a, const Rastra::MtxF& b, float t, Rastra::MtxF& out, Stats& st);
bool Affine(const Rastra::MtxF& m);

} // namespace Port::Interp
