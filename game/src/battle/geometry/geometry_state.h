/*
 * Gathers the pools, sheets, scroll positions and frame counters of the move geometry into one
 * struct and defines equality for the records inside it. The comparisons build upward: helpers for
 * vertices, colours and arrays, then the nodes, then the sheets and trails that hold them, and
 * last the defaulted comparison of the whole. The size assertions tie each record's layout to its
 * comparison. A new kind of record needs its own operator== and size check before it can become a
 * member here.
 */
#pragma once

// The move geometry's mutable state in one record, so that its reset is one assignment and a test can tell a field
// the reset forgets. The ROM's display lists and constants are not state and stay beside their code.

#include "game/battle/geometry/beam_trails.h"
#include "game/battle/geometry/effect_services.h"
#include "game/battle/geometry/grid_sheets.h"
#include "game/battle/geometry/lasso_strip.h"
#include "game/battle/geometry/node_trails.h"
#include "game/battle/geometry/radial_mesh.h"
#include "game/battle/geometry/star_ribbons.h"
#include "game/battle/geometry/stat_ribbons.h"
#include "game/battle/geometry/stream_trails.h"
#include "game/battle/geometry/surface_grid.h"
#include "game/battle/geometry/water_grid.h"
#include "game/math/math_compare.h"

#include <cstring>

// Comparisons of the geometry records, field by field (several have padding); a vertex by its bytes, whichever
// view wrote it, and a colour by its channels.
namespace BattleGeometry::Compare {

// Takes in the vertex's flag and texture words as well as position and colour; the assertion pins
// the size the byte comparison relies on.
inline bool SameVertex(const Vtx& a, const Vtx& b) {
    static_assert(sizeof(Vtx) == 16);
    return std::memcmp(&a, &b, sizeof(Vtx)) == 0;
}

// The arrays come by reference, so `sizeof a` is the whole array; a pointer parameter would
// compare only the first few bytes. Arrays of different lengths do not compile.
template <size_t N> bool SameVertices(const Vtx (&a)[N], const Vtx (&b)[N]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

inline bool SameColor(const Color_RGB8& a, const Color_RGB8& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Overload for colours with an alpha channel; the argument's type picks it, so callers write
// SameColor for either kind.
inline bool SameColor(const Color_RGBA8& a, const Color_RGBA8& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Needs only operator== from the element type, and stops at the first pair that differs. Elements
// are compared by value, so padding inside a node cannot make two equal nodes differ.
template <typename T, size_t N> bool SameAll(const T (&a)[N], const T (&b)[N]) {
    for (size_t i = 0; i < N; i++) {
        if (!(a[i] == b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace BattleGeometry::Compare

// The same fields as Trail40Node plus wavePhase, which accounts for the 32 bytes against 28.
inline bool operator==(const Trail40VariantNode& a, const Trail40VariantNode& b) {
    return a.position == b.position && a.normal == b.normal && a.texS == b.texS && a.texT == b.texT &&
           a.wavePhase == b.wavePhase;
}

inline bool operator==(const Trail40Node& a, const Trail40Node& b) {
    return a.position == b.position && a.normal == b.normal && a.texS == b.texS && a.texT == b.texT;
}

// `vertices` and `matrix` are compared as addresses: two sheets with equal nodes still differ if
// they point to different frame buffers. The node walk comes last, so a differing counter or
// pointer ends the comparison before it.
inline bool operator==(const Trail40VariantSheet& a, const Trail40VariantSheet& b) {
    return a.frame == b.frame && a.duration == b.duration && a.alpha == b.alpha && a.amplitude == b.amplitude &&
           a.vertices == b.vertices && a.matrix == b.matrix && BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

inline bool operator==(const Trail40Sheet& a, const Trail40Sheet& b) {
    return a.frame == b.frame && a.duration == b.duration && a.alpha == b.alpha && a.amplitude == b.amplitude &&
           a.vertices == b.vertices && a.matrix == b.matrix && BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// Covers the strip's settings only. Its points are kept in a separate array,
// MoveGeometryState::trailPoints, and are compared there through Strip400Node.
inline bool operator==(const Strip400State& a, const Strip400State& b) {
    using BattleGeometry::Compare::SameColor;
    return a.frame == b.frame && a.loopCount == b.loopCount && a.duration == b.duration && a.startPos == b.startPos &&
           a.startRadius == b.startRadius && a.minRadius == b.minRadius && a.scale == b.scale &&
           a.fadeScale == b.fadeScale && a.pointCount == b.pointCount && a.alpha == b.alpha && a.vtx == b.vtx &&
           SameColor(a.innerColor, b.innerColor) && SameColor(a.outerColor, b.outerColor);
}

inline bool operator==(const Strip400Node& a, const Strip400Node& b) {
    return a.position == b.position && a.radius == b.radius;
}

// The prev copies count too, so nodes at the same place with different saved values are unequal. A
// reset that left them behind would show up here.
inline bool operator==(const Trail50EffectNode& a, const Trail50EffectNode& b) {
    return a.alpha == b.alpha && a.halfWidth == b.halfWidth && a.angle == b.angle && a.position == b.position &&
           a.velocity == b.velocity && a.swirlVelocity == b.swirlVelocity && a.prevHalfWidth == b.prevHalfWidth &&
           a.prevAngle == b.prevAngle && a.prevPosition == b.prevPosition && a.prevVelocity == b.prevVelocity;
}

// The colour goes through SameColor and the nodes through SameAll, while `vtx` is compared by
// address and not by the vertices behind it.
inline bool operator==(const Trail50Effect& a, const Trail50Effect& b) {
    return a.active == b.active && a.phase == b.phase && a.frame == b.frame && a.duration == b.duration &&
           a.direction == b.direction && BattleGeometry::Compare::SameColor(a.color, b.color) && a.scale == b.scale &&
           a.maxHalfWidth == b.maxHalfWidth && a.angleStep == b.angleStep && a.vtx == b.vtx &&
           a.startPos == b.startPos && BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// Four floats and four vectors take 64 of the node's 68 bytes, leaving 4 for `alpha` and its
// padding. A plain memcmp would read that padding, which assignments to the fields need not set.
inline bool operator==(const FourStreamTrailNode& a, const FourStreamTrailNode& b) {
    return a.alpha == b.alpha && a.halfWidth == b.halfWidth && a.angle == b.angle && a.position == b.position &&
           a.velocity == b.velocity && a.prevHalfWidth == b.prevHalfWidth && a.prevAngle == b.prevAngle &&
           a.prevPosition == b.prevPosition && a.prevVelocity == b.prevVelocity;
}

// `particle` is compared as an address, so null, PARTICLE_ALLOC_FAILED and a live particle are
// three different values. The bytes of `unused` are included, so stray data there also makes two
// streams unequal.
inline bool operator==(const OwnerLinkedFourStream& a, const OwnerLinkedFourStream& b) {
    return a.active == b.active && a.frame == b.frame && a.duration == b.duration && a.direction == b.direction &&
           BattleGeometry::Compare::SameColor(a.color, b.color) && a.maxHalfWidth == b.maxHalfWidth &&
           a.angleStep == b.angleStep && a.heading == b.heading && a.vtx == b.vtx && a.targetPos == b.targetPos &&
           std::memcmp(a.unused, b.unused, sizeof a.unused) == 0 && a.particle == b.particle &&
           BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// A node's startDelay is part of its state, so two nodes that match in place and speed but wait
// for different times are unequal.
inline bool operator==(const Radial20Node& a, const Radial20Node& b) {
    return a.startDelay == b.startDelay && a.alpha == b.alpha && a.halfWidth == b.halfWidth && a.angle == b.angle &&
           a.position == b.position && a.velocity == b.velocity;
}

inline bool operator==(const Radial20& a, const Radial20& b) {
    return a.active == b.active && a.auxEffectId == b.auxEffectId && a.frame == b.frame && a.duration == b.duration &&
           a.variant == b.variant && BattleGeometry::Compare::SameColor(a.color, b.color) &&
           a.maxHalfWidth == b.maxHalfWidth && a.angleStep == b.angleStep && a.vtx == b.vtx &&
           BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// These vertices lie inside the node and are compared by content, unlike the sheet's `vtx` below,
// which is only an address.
inline bool operator==(const TexturedRibbonSheetNode& a, const TexturedRibbonSheetNode& b) {
    return a.startDelay == b.startDelay && a.alpha == b.alpha && a.angle == b.angle && a.position == b.position &&
           a.velocity == b.velocity && a.riseVelocity == b.riseVelocity &&
           BattleGeometry::Compare::SameVertices(a.vertices, b.vertices);
}

inline bool operator==(const TexturedRibbonSheet& a, const TexturedRibbonSheet& b) {
    return a.active == b.active && a.phase == b.phase && a.frame == b.frame && a.duration == b.duration &&
           a.direction == b.direction && BattleGeometry::Compare::SameColor(a.color, b.color) && a.scale == b.scale &&
           a.angleStep == b.angleStep && a.vtx == b.vtx && BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

inline bool operator==(const RibbonMeshVertexState& a, const RibbonMeshVertexState& b) {
    return a.position == b.position && a.texS == b.texS && a.texT == b.texT &&
           BattleGeometry::Compare::SameColor(a.color, b.color) && a.angle == b.angle && a.wavePhase == b.wavePhase;
}

// The prim and env colours are stored as single channels here, not as a colour record, so each
// channel is named in turn. The mesh holds its own vertices, compared as raw bytes, next to the
// points they belong to, compared field by field.
inline bool operator==(const RibbonMesh& a, const RibbonMesh& b) {
    return a.active == b.active && a.origin == b.origin && a.radius == b.radius && a.scale == b.scale &&
           a.frame == b.frame && a.duration == b.duration && a.direction == b.direction &&
           a.auxEffectId == b.auxEffectId && a.riseSpeed == b.riseSpeed && a.primLodFrac == b.primLodFrac &&
           a.primR == b.primR && a.primG == b.primG && a.primB == b.primB && a.primA == b.primA && a.envR == b.envR &&
           a.envG == b.envG && a.envB == b.envB && a.envA == b.envA &&
           BattleGeometry::Compare::SameVertices(a.vertices, b.vertices) &&
           BattleGeometry::Compare::SameAll(a.points, b.points);
}

// nextHeight is kept apart from `position`, so a grid stopped between working out the new heights
// and taking them over differs from one that has finished.
inline bool operator==(const Move057WaterGridPoint& a, const Move057WaterGridPoint& b) {
    return a.position == b.position && a.nextHeight == b.nextHeight && a.alpha == b.alpha;
}

inline bool operator==(const Move057WaterHeightMap& a, const Move057WaterHeightMap& b) {
    return a.frame == b.frame && a.coupling == b.coupling && a.preSteps == b.preSteps && a.duration == b.duration &&
           a.vtx == b.vtx && BattleGeometry::Compare::SameAll(a.points, b.points);
}

inline bool operator==(const CameraFacingQuad& a, const CameraFacingQuad& b) {
    return a.center == b.center && a.halfRight == b.halfRight && a.halfUp == b.halfUp;
}

// This comparison and the two after it have to stand above the trails that use them: an ordinary
// inline function sees only the operators declared before it.
inline bool operator==(const CombinerCycleArgs& a, const CombinerCycleArgs& b) {
    return a.colorA == b.colorA && a.colorB == b.colorB && a.colorC == b.colorC && a.colorD == b.colorD &&
           a.alphaA == b.alphaA && a.alphaB == b.alphaB && a.alphaC == b.alphaC && a.alphaD == b.alphaD;
}

inline bool operator==(const TextureScroll& a, const TextureScroll& b) {
    return a.s == b.s && a.t == b.t && a.sStep == b.sStep && a.tStep == b.tStep && a.shiftS == b.shiftS &&
           a.shiftT == b.shiftT;
}

// The lod fraction travels with the colour, so one comparison covers both.
inline bool operator==(const PrimLodColor& a, const PrimLodColor& b) {
    return BattleGeometry::Compare::SameColor(a.color, b.color) && a.lodFrac == b.lodFrac;
}

inline bool operator==(const DoubleTextureTrailSegment& a, const DoubleTextureTrailSegment& b) {
    return a.index == b.index && a.alpha == b.alpha && a.radius == b.radius && a.angle == b.angle &&
           a.position == b.position && a.velocity == b.velocity;
}

// textureA, textureB and `vtx` are compared as addresses. The combiner cycles, scrolls and colours
// use the operators above, and the segments are left for last as the longest part.
inline bool operator==(const DoubleTextureTrail& a, const DoubleTextureTrail& b) {
    return a.active == b.active && a.frame == b.frame && a.growFrames == b.growFrames && a.maxRadius == b.maxRadius &&
           a.angleStep == b.angleStep && a.radiusStep == b.radiusStep && a.speed == b.speed && a.vtx == b.vtx &&
           a.textureA == b.textureA && a.textureB == b.textureB && a.combineCycle0 == b.combineCycle0 &&
           a.combineCycle1 == b.combineCycle1 && a.scrollA == b.scrollA && a.scrollB == b.scrollB &&
           a.primColor == b.primColor && a.envColor == b.envColor &&
           BattleGeometry::Compare::SameColor(a.lineColor, b.lineColor) && a.primAlphaScale == b.primAlphaScale &&
           a.envAlphaScale == b.envAlphaScale && a.fadeStartFrame == b.fadeStartFrame &&
           BattleGeometry::Compare::SameAll(a.segments, b.segments);
}

inline bool operator==(const BeamTrailSegment& a, const BeamTrailSegment& b) {
    return a.startDelay == b.startDelay && a.halfWidth == b.halfWidth && a.angle == b.angle &&
           a.position == b.position && a.velocity == b.velocity;
}

// Shares the texture, combiner, scroll and fade fields with DoubleTextureTrail but has widthMode,
// `duration` and maxHalfWidth of its own, so a field added to both records has to be named in both
// comparisons.
inline bool operator==(const BeamTrail& a, const BeamTrail& b) {
    return a.active == b.active && a.widthMode == b.widthMode && a.frame == b.frame && a.duration == b.duration &&
           a.primColor == b.primColor && a.envColor == b.envColor && a.primAlphaScale == b.primAlphaScale &&
           a.envAlphaScale == b.envAlphaScale && a.fadeStartFrame == b.fadeStartFrame && a.textureA == b.textureA &&
           a.textureB == b.textureB && a.combineCycle0 == b.combineCycle0 && a.combineCycle1 == b.combineCycle1 &&
           a.scrollA == b.scrollA && a.scrollB == b.scrollB && a.maxHalfWidth == b.maxHalfWidth &&
           a.angleStep == b.angleStep && a.vtx == b.vtx && BattleGeometry::Compare::SameAll(a.segments, b.segments);
}

inline bool operator==(const FourStreamTrail& a, const FourStreamTrail& b) {
    return a.active == b.active && a.frame == b.frame && a.duration == b.duration && a.direction == b.direction &&
           BattleGeometry::Compare::SameColor(a.color, b.color) && a.scale == b.scale &&
           a.maxHalfWidth == b.maxHalfWidth && a.angleStep == b.angleStep && a.vtx == b.vtx &&
           a.targetPos == b.targetPos && BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// Differs from FourStreamTrail in holding a `particle` where that one has `scale` and targetPos.
inline bool operator==(const OwnerAnchoredFourStream& a, const OwnerAnchoredFourStream& b) {
    return a.active == b.active && a.frame == b.frame && a.duration == b.duration && a.direction == b.direction &&
           BattleGeometry::Compare::SameColor(a.color, b.color) && a.maxHalfWidth == b.maxHalfWidth &&
           a.angleStep == b.angleStep && a.vtx == b.vtx && a.particle == b.particle &&
           BattleGeometry::Compare::SameAll(a.nodes, b.nodes);
}

// A field added to one of these records changes its size; its comparison above must then name it.
static_assert(sizeof(Trail40VariantNode) == 32 && sizeof(Trail40VariantSheet) == 32 + 32 * GRID_SHEET_NODES);
// Each sum is the fixed part of the record plus the node size times the node count, so changing a
// count constant leaves the check true, while a change of layout breaks the build.
static_assert(sizeof(Trail40Node) == 28 && sizeof(Trail40Sheet) == 32 + 28 * GRID_SHEET_NODES);
static_assert(sizeof(Strip400State) == 56 && sizeof(Strip400Node) == 16);
// The node's 80 bytes are the 68 of a FourStreamTrailNode plus 12 for the swirlVelocity vector.
static_assert(sizeof(Trail50EffectNode) == 80 && sizeof(Trail50Effect) == 56 + 80 * TRAIL50_NODES);
// The fixed part includes pointers, so the figure holds for one pointer width only.
static_assert(sizeof(FourStreamTrailNode) == 68 && sizeof(OwnerLinkedFourStream) == 68 + 68 * FOUR_STREAM_NODES);
static_assert(sizeof(Radial20Node) == 40 && sizeof(Radial20) == 32 + 40 * RADIAL20_NODES);
static_assert(sizeof(TexturedRibbonSheetNode) == 80 && sizeof(TexturedRibbonSheet) == 32 + 80 * RIBBON_SHEET_NODES);
// Each ribbon vertex costs 16 bytes for the Vtx and 28 for its state, which is why the two sizes
// are added before multiplying.
static_assert(sizeof(RibbonMeshVertexState) == 28 && sizeof(RibbonMesh) == 72 + (16 + 28) * STAT_RIBBON_VERTICES);
// The water map holds 256 points of 20 bytes after a fixed part of 24, 5144 bytes in all. The quad
// is three vectors of 12.
static_assert(sizeof(Move057WaterGridPoint) == 20 && sizeof(Move057WaterHeightMap) == 24 + 20 * 256 &&
              sizeof(CameraFacingQuad) == 36);
// Eight 4-byte arguments, six 2-byte scroll values, and a 4-byte colour with one byte of lod
// fraction: these three have no padding.
static_assert(sizeof(CombinerCycleArgs) == 32 && sizeof(TextureScroll) == 12 && sizeof(PrimLodColor) == 5);
static_assert(sizeof(DoubleTextureTrailSegment) == 40 &&
              sizeof(DoubleTextureTrail) == 160 + 40 * DOUBLE_TEXTURE_TRAIL_RINGS);
static_assert(sizeof(BeamTrailSegment) == 36 && sizeof(BeamTrail) == 144 + 36 * BEAM_TRAIL_SEGMENTS);
static_assert(sizeof(FourStreamTrail) == 44 + 68 * FOUR_STREAM_NODES &&
              sizeof(OwnerAnchoredFourStream) == 44 + 68 * FOUR_STREAM_NODES);

// The `{}` and zero initialisers define the idle state that a reset restores, so a new member
// needs one as well. State kept outside this struct is not touched by the reset.
struct MoveGeometryState {
    // Identity while the geometry effects run; their draws load it before their geometry.
    Mtx battleAnimSharedEffectMatrix = {};
    // The ripple sheet uses the variant record because its nodes carry a wave phase each; the
    // radial wave sheet below does without.
    Trail40VariantSheet rippleSheet = {};
    Trail40Sheet radialWaveSheet = {};
    // The strip's settings and its points are two members, so code that starts the strip has both
    // to fill.
    Strip400State trailState = {};
    Strip400Node trailPoints[STRIP400_POINTS] = {};
    // Moves 80 and 75 use the same record and pool size but separate arrays, so trails of one
    // never take up slots of the other.
    Trail50Effect move080Trails[TRAIL50_POOL] = {};
    Trail50Effect move075Trails[TRAIL50_POOL] = {};
    // A slot is free when its `active` is 0. Ending a stream clears only that flag, so `vtx` and
    // `particle` may still hold old addresses and must not be used before `active` is checked.
    OwnerLinkedFourStream move131Streams[FOUR_STREAM_POOL] = {};
    // The three emitting effects' frame counters, each reset by its own setup.
    s16 trappingLassoMoveCounter = 0;
    s16 move081UseRadialCounter = 0;
    s16 move129UseRibbonCounter = 0;
    Radial20 radial20Pool[RADIAL20_POOL] = {};
    TexturedRibbonSheet move129RibbonSheets[RIBBON_SHEET_POOL] = {};
    RibbonMesh statRibbons[STAT_RIBBON_POOL] = {};
    // One pair of scroll positions for the whole ribbon pool: they are not part of RibbonMesh, so
    // ribbons on screen together share them.
    s16 statRibbonScrollA = 0;
    s16 statRibbonScrollB = 0;
    // A single map and not a pool, so there is one water grid at a time.
    Move057WaterHeightMap waterHeightMap = {};
    CameraFacingQuad move057ViewQuad = {};
    // The water's texture scrolls; its setup starts them at 0, 8 and 0.
    s16 move057ScrollA = 0;
    s16 move057ScrollB = 0;
    s16 move057ScrollC = 0;
    // The beam tubes and strips; the strips fade on the clock, frames since their pool was last reset.
    DoubleTextureTrail doubleTextureTrails[DOUBLE_TEXTURE_TRAIL_POOL] = {};
    BeamTrail beamTrails[BEAM_TRAIL_POOL] = {};
    s16 beamTrailClock = 0;
    // The offset a waiting strip segment reuses, and what a width mode without a rule of its own keeps using.
    Vec3f beamLastOffset = {0.0f, 0.0f, 0.0f};
    // This pool, the one below and move131Streams have the same number of slots and nodes, but
    // each has its own record type, so a pointer into one does not fit the others.
    FourStreamTrail fourStreamTrails[FOUR_STREAM_POOL] = {};
    OwnerAnchoredFourStream ownerAnchoredStreams[FOUR_STREAM_POOL] = {};
    // The rippling surface of moves 95 and 103, in the other grid sheets' record; alpha 0..128, amplitude 0.01 up to
    // 1.01, node (i, j) at 16 i + j.
    Trail40Sheet waterSurface = {};
    // The move bindings' frame counters: each Setup zeroes its own, except move 63's, which runs on across uses in a
    // battle (and starts again from 0 after the reset).
    s16 move050UseFrame = 0;
    s16 move075UseFrame = 0;
    s16 move080UseFrame = 0;
    s16 move049UseFrame = 0;
    s16 move131UseFrame = 0;
    s16 stingerFrame = 0;
    s16 move161UseFrame = 0;
    s16 move058UseFrame = 0;
    s16 move063UseFrame = 0;

    // Compares the members in order, arrays element by element, and stops at the first difference.
    // A new member joins in by itself, provided its type has an operator==.
    bool operator==(const MoveGeometryState&) const = default;
};

// The one instance, defined in geometry_reset.cpp, where it is also registered with the state
// records; BattleGeometry::Reset puts it back to its initial values.
extern MoveGeometryState gMoveGeometry;
