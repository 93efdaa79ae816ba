#ifndef GAME_MATRIX_H
#define GAME_MATRIX_H

/* The game's float matrices and its fixed-point direction matrices. Row vectors throughout: a point p becomes
 * p x M, rows 0 to 2 are the images of the x, y and z axes and row 3 is the translation. Rotations take Vec3s
 * Euler angles in 16-bit units from the lifted sine table: ZXY = Rz(z) x Rx(x) x Ry(y) and XYZ = Rx(x) x Ry(y) x
 * Rz(z), with Rx(a) = rows (1, 0, 0), (0, c, s), (0, -s, c) and the others alike. The builders write every
 * element straight into the destination: where one reads another matrix, dest must not be that matrix. */

#include "game/math/vector_math.h"
#include "gu/gu.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* mf[row][column]; the named elements follow memory order (xx, yx, zx, wx is row 0). */
typedef union {
    f32 mf[4][4];
    __extension__ struct {
        f32 xx, yx, zx, wx;
        f32 xy, yy, zy, wy;
        f32 xz, yz, zz, wz;
        f32 xw, yw, zw, ww;
    };
} MtxF;

/* The local offset that billboard compositions add ahead of the billboard (lifted from the ROM image). */
extern Vec3f D_80060450;
/* The console fixed-point identity, for lists that load a fixed matrix. */
extern Mtx gIdentityMtx;

/* ---- Float matrices ---- */

void MtxF_Copy(MtxF* dest, MtxF* src);
void MtxF_Identity(MtxF* dest);
void MtxF_SetTranslation(MtxF* identity, Vec3f* translate);
/* Rows 0-2 = ZXY, row 3 = (translate, 1). */
void MtxF_SetRotationTranslationF(MtxF* out, Vec3f* translate, Vec3s* rotate);
/* Column-vector layout: the 3x3 part is ZXY transposed and the translation sits in the fourth column. */
void MtxF_SetRotationTranslation(MtxF* out, Vec3s* translate, Vec3s* rotate);
/* Rows 0-2 = ZXY transposed; row 3 = translate through those rows. */
void MtxF_SetRotationAndTransformTranslation(MtxF* out, Vec3f* translate, Vec3s* rotate);
/* Rows 0-2 = XYZ, row i times the scale's component i; row 3 = (translate, 1). */
void MtxF_SetRotationScaleTranslation(MtxF* dest, Vec3f* translate, Vec3s* rotate, Vec3f* scale);
/* Rows 0-2 = XYZ; row 3 = (translate x scale component by component, 1). */
void MtxF_SetRotationAndScaledTranslation(MtxF* dest, Vec3f* translate, Vec3s* rotate, Vec3f* scale);
/* A view matrix from `from` toward `to`, rolled by rotation_z; a vertical view is not handled. */
void MtxF_SetLookAt(MtxF* mtx, Vec3f* from, Vec3f* to, u16 rotation_z);
/* The transpose of basis with row i scaled by the length of the transform's row i, placed at local_position
 * through the transform. */
void MtxF_SetBillboard(MtxF* dest, MtxF* basis, MtxF* transform, Vec3f* local_position);
/* Rows: the lateral axis, up (normalised in place) and forward, turned by rotation_y about up; row 3 = pos. */
void MtxF_SetOrthonormalBasis(MtxF* dest, Vec3f* up_direction, Vec3f* pos, s16 rotation_y);
/* dest = a x b for affine matrices (their fourth columns are not read). */
void MtxF_Multiply(MtxF* dest, MtxF* a, MtxF* b);
/* Rows 0-2 (all four elements) times the scale's components; row 3 copied. */
void MtxF_ScaleRows(MtxF* dest, MtxF* matrix, Vec3f* scale);
/* The lengths of rows 0-2 (first three elements). */
void MtxF_GetScale(MtxF* matrix, Vec3f* dest);
void MtxF_GetScaleVector(MtxF* matrix, Vec3f* dest);
/* dest[i][j] = src[j][i] x the length of src's row i; no translation. */
void MtxF_ExtractScale(MtxF* dest, MtxF* src);
/* The point dest through the matrix, each component truncated toward 0. */
void MtxF_TransformVec3s(MtxF* matrix, Vec3s* dest);
/* Each element x 65536 truncated to 32 bits (0x80000000 when out of range or NaN), packed as guMtxF2L packs. */
void MtxF_ToFixed(Mtx* dest, MtxF* src);
/* The local matrix (ZXY scaled row by row, translated by D_80060450) times the billboard of MtxF_SetBillboard. */
void MtxF_ComposeBillboardTransform(MtxF* dest, Vec3f* local_position, Vec3s* rotate, Vec3f* scale, MtxF* basis,
                                    MtxF* transform);

/* ---- Fixed-point direction matrices ---- */

/* Yaw about +y, then tilt about +z, toward the direction from point 0 to point 1. */
void Mtx_BuildDirectionRotation(Mtx* mtx, f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1);
/* The same idea placed at point 0: translation, then the heading and the tilt rotations. */
void Mtx_BuildTranslatedDirectionRotation(Mtx* mtx, f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1);

#ifdef __cplusplus
}
#endif

#endif
