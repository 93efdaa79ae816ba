/*
 * Builds the float matrices particles are drawn with and appends them to the display list through
 * a per-frame pool. Each pusher fills a local MtxF with its builder and hands it to
 * ParticleGfx_PushMatrix, which converts it into the next pool entry and emits the load command.
 * The pool pointer and index in gParticleMatrices are the shared state:
 * ParticleGfx_AllocMatrixPool has to run in a frame before its pushes, and ParticleMatrices::Reset
 * drops the pool again.
 */
#include "game/battle/anim/particle_matrix.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/math/math_helpers.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

ParticleMatrixState gParticleMatrices;
// Nothing reads the bool; it exists so that the registration runs during static initialisation.
[[maybe_unused]] const bool kParticleMatricesRegistered =
    Lumo::StateRecords::Register("battle particle matrices", gParticleMatrices);

// With a 64-byte Mtx, 367 entries take 23488 of the 23520 bytes.
static_assert(sizeof(Mtx) * (PARTICLE_MATRIX_ORTHO_SLOT + 1) <= PARTICLE_MATRIX_POOL_BYTES,
              "the projection slot lies inside the pool");

namespace {

using GameMath::Cos;
using GameMath::Sin;

constexpr u16 kHalfTurn = 0x8000;

void SetRow(MtxF* out, int row, f32 x, f32 y, f32 z, f32 w) {
    out->mf[row][0] = x;
    out->mf[row][1] = y;
    out->mf[row][2] = z;
    out->mf[row][3] = w;
}

// The rotation and billboard helpers leave row 3 unset, so each builder that uses them has to call
// this before the matrix is complete.
void SetPosition(MtxF* out, const Vec3f* p) {
    SetRow(out, 3, p->x, p->y, p->z, 1.0f);
}

// Points are row vectors, so scaling row i stretches the model's own axis i before it is turned,
// not a world axis. Column 3 is left alone.
void ScaleRow(MtxF* out, int row, f32 k) {
    for (int c = 0; c < 3; c++) {
        out->mf[row][c] *= k;
    }
}

// The rotation whose row 2 is the direction the motion operations move a particle for the angles x and y.
void SetRotation(MtxF* out, const Vec3s* r) {
    const f32 sx = Sin(static_cast<u16>(r->x)), cx = Cos(static_cast<u16>(r->x));
    const f32 sy = Sin(static_cast<u16>(r->y)), cy = Cos(static_cast<u16>(r->y));
    const f32 sz = Sin(static_cast<u16>(r->z)), cz = Cos(static_cast<u16>(r->z));
    // The product turns by z first, then x, then y. Three zero angles give the identity.
    SetRow(out, 0, cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz, 0.0f);
    SetRow(out, 1, sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz, 0.0f);
    // z doesn't appear here: it spins the model about this direction without changing it. x 0 and
    // y 0x4000 give {1, 0, 0}.
    SetRow(out, 2, sy * cx, -sx, cx * cy, 0.0f);
}

// Row i = column i of the view's 3 x 3 (its transpose), so the quad faces the camera.
void SetBillboard(MtxF* out, const MtxF* view) {
    // For a view that is a pure rotation the transpose is its inverse, so the two cancel when the
    // view is applied.
    for (int row = 0; row < 3; row++) {
        SetRow(out, row, view->mf[0][row], view->mf[1][row], view->mf[2][row], 0.0f);
    }
}

// Mixes the first two camera axes by a and leaves the third, so the quad spins in the screen plane
// and still faces the camera. a 0 gives the same rows as SetBillboard.
void SetBillboardRotated(MtxF* out, const MtxF* view, s16 a) {
    const f32 s = Sin(static_cast<u16>(a)), c = Cos(static_cast<u16>(a));
    const f32 c0[3] = {view->mf[0][0], view->mf[1][0], view->mf[2][0]};
    const f32 c1[3] = {view->mf[0][1], view->mf[1][1], view->mf[2][1]};
    SetRow(out, 0, c0[0] * c + c1[0] * s, c0[1] * c + c1[1] * s, c0[2] * c + c1[2] * s, 0.0f);
    SetRow(out, 1, c1[0] * c - c0[0] * s, c1[1] * c - c0[1] * s, c1[2] * c - c0[2] * s, 0.0f);
    SetRow(out, 2, view->mf[0][2], view->mf[1][2], view->mf[2][2], 0.0f);
}

// Turns the opposite way to the z angle of SetRotation: a 0x4000 sends the model's X axis to {0,
// -1, 0}.
void Set2D(MtxF* out, s16 x, s16 y, s16 a) {
    const f32 s = Sin(static_cast<u16>(a)), c = Cos(static_cast<u16>(a));
    SetRow(out, 0, c, -s, 0.0f, 0.0f);
    SetRow(out, 1, s, c, 0.0f, 0.0f);
    SetRow(out, 2, 0.0f, 0.0f, 1.0f, 0.0f);
    SetRow(out, 3, x, y, 0.0f, 1.0f);
}

// Wraps at 16 bits: 0xC000 becomes 0x4000.
s16 PlusHalfTurn(s16 a) {
    return static_cast<s16>(static_cast<u16>(a) + kHalfTurn);
}

} // namespace

extern "C" {

void ParticleGfx_AllocMatrixPool(void) {
    gParticleMatrices.particleMatrixPool = static_cast<Mtx*>(Gfx_AllocDisplayList(PARTICLE_MATRIX_POOL_BYTES));
    // The index belongs to the pool just replaced; keeping it would use up the new pool's entries
    // before the first push.
    gParticleMatrices.particleMatrixPoolIndex = 0;
}

// ---- Builders ----

void ParticleGfx_Build2DTransformMatrix(MtxF* out, s16 x, s16 y, s16 a, f32 k) {
    Set2D(out, x, y, a);
    // Rows 0 and 1 alone take k, so depth keeps its size.
    ScaleRow(out, 0, k);
    ScaleRow(out, 1, k);
}

void ParticleGfx_Build2DTransformMatrixYScaled(MtxF* out, s16 x, s16 y, s16 a, f32 ky) {
    Set2D(out, x, y, a);
    ScaleRow(out, 1, ky);
}

// The position isn't scaled: with zero angles, k 2 and p {5, 0, 0}, the model point {1, 0, 0}
// lands at {7, 0, 0}.
void ParticleGfx_BuildTransformMatrix(MtxF* out, Vec3f* p, Vec3s* r, f32 k) {
    SetRotation(out, r);
    for (int row = 0; row < 3; row++) {
        ScaleRow(out, row, k);
    }
    SetPosition(out, p);
}

void ParticleGfx_BuildTransformMatrixYScaled(MtxF* out, Vec3f* p, Vec3s* r, f32 ky) {
    SetRotation(out, r);
    ScaleRow(out, 1, ky);
    SetPosition(out, p);
}

void ParticleGfx_BuildTransformMatrixXYScaled(MtxF* out, Vec3f* p, Vec3s* r, f32 kx, f32 ky) {
    SetRotation(out, r);
    ScaleRow(out, 0, kx);
    ScaleRow(out, 1, ky);
    SetPosition(out, p);
}

// Just the 3 x 3 part of view is read, so the camera's translation has no effect and p alone
// places the quad.
void ParticleGfx_BuildBillboardMatrix(MtxF* out, MtxF* view, Vec3f* p, f32 k) {
    SetBillboard(out, view);
    for (int row = 0; row < 3; row++) {
        ScaleRow(out, row, k);
    }
    SetPosition(out, p);
}

void ParticleGfx_BuildBillboardMatrixYScaled(MtxF* out, MtxF* view, Vec3f* p, f32 ky) {
    SetBillboard(out, view);
    ScaleRow(out, 1, ky);
    SetPosition(out, p);
}

void ParticleGfx_BuildBillboardRotatedMatrix(MtxF* out, MtxF* view, Vec3f* p, f32 k, s16 a) {
    SetBillboardRotated(out, view, a);
    for (int row = 0; row < 3; row++) {
        ScaleRow(out, row, k);
    }
    SetPosition(out, p);
}

void ParticleGfx_BuildBillboardRotatedMatrixYScaled(MtxF* out, MtxF* view, Vec3f* p, f32 ky, s16 a) {
    SetBillboardRotated(out, view, a);
    ScaleRow(out, 1, ky);
    SetPosition(out, p);
}

// ---- Pushers ----

void ParticleGfx_PushMatrix(MtxF* m) {
    // Index 363 is the last one accepted; entries from 364 on are never written here, which keeps
    // the projection slot intact.
    if (gParticleMatrices.particleMatrixPool == nullptr ||
        gParticleMatrices.particleMatrixPoolIndex >= PARTICLE_MATRIX_PUSH_LIMIT) {
        return;
    }
    // The list refers to the matrix by address and is read later, so it needs pool memory that
    // outlives the caller's local MtxF.
    Mtx* slot = &gParticleMatrices.particleMatrixPool[gParticleMatrices.particleMatrixPoolIndex];
    MtxF_ToFixed(slot, m);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kLoadModelView,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(slot)));
    gParticleMatrices.particleMatrixPoolIndex++;
}

// Adds a half turn that the builder doesn't: a 0 gives rows {-k, 0} and {0, -k}. The same angle
// passed to ParticleGfx_Build2DTransformMatrix directly is therefore drawn the other way up.
void ParticleGfx_Push2DTransform(s16 x, s16 y, s16 a, f32 k) {
    MtxF m;
    ParticleGfx_Build2DTransformMatrix(&m, x, y, PlusHalfTurn(a), k);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_Push2DTransformYScaled(s16 x, s16 y, s16 a, f32 ky) {
    MtxF m;
    ParticleGfx_Build2DTransformMatrixYScaled(&m, x, y, PlusHalfTurn(a), ky);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_PushTransformMatrix(Vec3f* p, Vec3s* r, f32 k) {
    MtxF m;
    ParticleGfx_BuildTransformMatrix(&m, p, r, k);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_PushTransformMatrixYScaled(Vec3f* p, Vec3s* r, f32 ky) {
    MtxF m;
    ParticleGfx_BuildTransformMatrixYScaled(&m, p, r, ky);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_PushTransformMatrixXYScaled(Vec3f* p, Vec3s* r, f32 kx, f32 ky) {
    MtxF m;
    ParticleGfx_BuildTransformMatrixXYScaled(&m, p, r, kx, ky);
    ParticleGfx_PushMatrix(&m);
}

// Works on a copy, so r is unchanged. In row 2 the sign changes cancel for x and z and just y
// flips: x 0x2000 with y 0 gives about {0, 0.707, 0.707} instead of {0, -0.707, 0.707}.
void ParticleGfx_PushTransformMatrixWithHalfTurnXY(Vec3f* p, Vec3s* r, f32 k) {
    Vec3s turned = {PlusHalfTurn(r->x), PlusHalfTurn(r->y), r->z};
    MtxF m;
    ParticleGfx_BuildTransformMatrix(&m, p, &turned, k);
    ParticleGfx_PushMatrix(&m);
}

// cam must not be null; its view matrix is read without a check.
void ParticleGfx_PushBillboardMatrix(CameraNode* cam, Vec3f* p, f32 k) {
    MtxF m;
    ParticleGfx_BuildBillboardMatrix(&m, &cam->view.floatMatrix, p, k);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_PushBillboardMatrixYScaled(CameraNode* cam, Vec3f* p, f32 ky) {
    MtxF m;
    ParticleGfx_BuildBillboardMatrixYScaled(&m, &cam->view.floatMatrix, p, ky);
    ParticleGfx_PushMatrix(&m);
}

// a is used as given, without the half turn of the 2D pushers.
void ParticleGfx_PushBillboardRotatedMatrix(CameraNode* cam, Vec3f* p, f32 k, s16 a) {
    MtxF m;
    ParticleGfx_BuildBillboardRotatedMatrix(&m, &cam->view.floatMatrix, p, k, a);
    ParticleGfx_PushMatrix(&m);
}

void ParticleGfx_PushBillboardRotatedMatrixYScaled(CameraNode* cam, Vec3f* p, f32 ky, s16 a) {
    MtxF m;
    ParticleGfx_BuildBillboardRotatedMatrixYScaled(&m, &cam->view.floatMatrix, p, ky, a);
    ParticleGfx_PushMatrix(&m);
}

} // extern "C"

namespace ParticleMatrices {

// A null pool makes ParticleGfx_PushMatrix return at once, so a push before the next allocation
// can't write into an old arena.
void Reset() {
    gParticleMatrices = {};
}

} // namespace ParticleMatrices
