/*
 * Builds, combines and converts the 4 x 4 matrices that place models, cameras and billboards.
 * Points are row vectors: rows 0 to 2 hold the axes, row 3 the translation, and the fourth column
 * is 0, 0, 0, 1; one builder writes the transposed layout instead. Small helpers turn three 16-bit
 * angles into a bare rotation, which the builders then place, transpose or scale. Work is done in
 * floats, and a separate step packs a finished matrix into fixed point.
 */
#include "game/math/matrix.h"

#include "game/math/math_helpers.h"

using GameMath::Cos;
using GameMath::Length;
using GameMath::Sin;

namespace {

struct Rotation {
    f32 m[3][3];
};

// The field order must match both the braces in SinesOf and the bindings that unpack it.
struct Sines {
    f32 sx, cx, sy, cy, sz, cz;
};

Sines SinesOf(const Vec3s* rotate) {
    // Unsigned, so that a negative angle stays inside the table: -0x4000 becomes 0xC000, entry
    // 0xC00.
    const u16 x = static_cast<u16>(rotate->x);
    const u16 y = static_cast<u16>(rotate->y);
    const u16 z = static_cast<u16>(rotate->z);
    return {Sin(x), Cos(x), Sin(y), Cos(y), Sin(z), Cos(z)};
}

// Rz(z) x Rx(x) x Ry(y).
Rotation ZXY(const Vec3s* rotate) {
    // A row vector is turned about z first, then x, then y.
    const auto [sx, cx, sy, cy, sz, cz] = SinesOf(rotate);
    return {{{cy * cz + sx * sy * sz, cx * sz, sx * cy * sz - sy * cz},
             {sx * sy * cz - cy * sz, cx * cz, sy * sz + sx * cy * cz},
             {cx * sy, -sx, cx * cy}}};
}

// Rx(x) x Ry(y) x Rz(z).
Rotation XYZ(const Vec3s* rotate) {
    // Here x comes first and z last, so the same angles generally give another orientation than
    // ZXY.
    const auto [sx, cx, sy, cy, sz, cz] = SinesOf(rotate);
    return {{{cy * cz, cy * sz, -sy},
             {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
             {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}}};
}

f32 RowLength(const MtxF* m, int row) {
    return Length(m->mf[row][0], m->mf[row][1], m->mf[row][2]);
}

// Rows 0-2 from a rotation with a zero fourth column; row 3 = (x, y, z, 1).
void SetRowsAndTranslation(MtxF* out, const Rotation& r, f32 x, f32 y, f32 z) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            out->mf[i][j] = r.m[i][j];
        }
        out->mf[i][3] = 0.0f;
    }
    out->mf[3][0] = x;
    out->mf[3][1] = y;
    out->mf[3][2] = z;
    out->mf[3][3] = 1.0f;
}

// The host's 32-bit truncation: NaN and values out of range give 0x80000000.
u32 Fixed32(f32 value) {
    // Sixteen integer and sixteen fraction bits: 1.0 gives 0x00010000 and -0.5 gives 0xFFFF8000.
    return static_cast<u32>(GameMath::TruncS32(value * 65536.0f));
}

f32 AngleDegrees(s16 angle) {
    // 65535, not 65536: a full turn falls a little short of 360 degrees.
    return static_cast<f32>(angle) * 360.0f / 65535.0f;
}

} // namespace

extern "C" {

// Shared offset along the billboard's own axes, read by MtxF_ComposeBillboardTransform. Zero
// leaves the position to its argument alone.
Vec3f D_80060450;
// Each word holds the integer halves of two neighbouring elements, and the last eight words hold
// the fractions. 0x00010000 is the pair 1, 0 and a plain 1 is the pair 0, 1.
Mtx gIdentityMtx = {{{0x00010000, 0, 1, 0}, {0, 0x00010000, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}};

void MtxF_Copy(MtxF* dest, MtxF* src) {
    if (dest == src) {
        return;
    }
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            dest->mf[i][j] = src->mf[i][j];
        }
    }
}

void MtxF_Identity(MtxF* dest) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            dest->mf[i][j] = i == j ? 1.0f : 0.0f;
        }
    }
}

void MtxF_SetTranslation(MtxF* identity, Vec3f* translate) {
    MtxF_Identity(identity);
    identity->mf[3][0] = translate->x;
    identity->mf[3][1] = translate->y;
    identity->mf[3][2] = translate->z;
}

void MtxF_SetRotationTranslationF(MtxF* out, Vec3f* translate, Vec3s* rotate) {
    SetRowsAndTranslation(out, ZXY(rotate), translate->x, translate->y, translate->z);
}

// The exact transpose of what MtxF_SetRotationTranslationF builds: the translation sits in the
// fourth column, for use with column vectors. The two are not interchangeable.
void MtxF_SetRotationTranslation(MtxF* out, Vec3s* translate, Vec3s* rotate) {
    const Rotation r = ZXY(rotate);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            out->mf[i][j] = r.m[j][i];
        }
        out->mf[3][i] = 0.0f;
    }
    out->mf[0][3] = translate->x;
    out->mf[1][3] = translate->y;
    out->mf[2][3] = translate->z;
    out->mf[3][3] = 1.0f;
}

// The transposed rotation is the inverse of ZXY. The translation is applied before that turn, so
// passing a negated position undoes MtxF_SetRotationTranslationF for the same angles.
void MtxF_SetRotationAndTransformTranslation(MtxF* out, Vec3f* translate, Vec3s* rotate) {
    const Rotation r = ZXY(rotate);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            out->mf[i][j] = r.m[j][i];
        }
        out->mf[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; j++) {
        // Reads the rows written just above, so it has to follow them.
        out->mf[3][j] = translate->x * out->mf[0][j] + translate->y * out->mf[1][j] + translate->z * out->mf[2][j];
    }
    out->mf[3][3] = 1.0f;
}

void MtxF_SetRotationScaleTranslation(MtxF* dest, Vec3f* translate, Vec3s* rotate, Vec3f* scale) {
    Rotation r = XYZ(rotate);
    const f32 factors[3] = {scale->x, scale->y, scale->z};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // Scaling whole rows stretches the model along its own axes before it turns, and
            // leaves the translation unscaled.
            r.m[i][j] *= factors[i];
        }
    }
    SetRowsAndTranslation(dest, r, translate->x, translate->y, translate->z);
}

void MtxF_SetRotationAndScaledTranslation(MtxF* dest, Vec3f* translate, Vec3s* rotate, Vec3f* scale) {
    // Only the translation is scaled: 10 with scale 2 lands at 20, while the model keeps its size.
    SetRowsAndTranslation(dest, XYZ(rotate), translate->x * scale->x, translate->y * scale->y, translate->z * scale->z);
}

void MtxF_SetLookAt(MtxF* mtx, Vec3f* from, Vec3f* to, u16 rotation_z) {
    const f32 dx = to->x - from->x;
    const f32 dy = to->y - from->y;
    const f32 dz = to->z - from->z;
    const f32 horizontal = sqrtf(dx * dx + dz * dz);
    const f32 roll = Sin(rotation_z);
    // Leans the up vector sideways, square to the view's horizontal direction. Looking along -z
    // with a quarter turn of roll gives (1, 0, 0). The two points must differ in x or z, as the
    // horizontal distance is a divisor.
    const f32 rolledUp[3] = {-roll * dz / horizontal, Cos(rotation_z), roll * dx / horizontal};

    // Negative, so that look points from the target back to the eye and the view runs along -z.
    const f32 toward = -1.0f / Length(dx, dy, dz);
    const f32 look[3] = {dx * toward, dy * toward, dz * toward};
    f32 right[3];
    Vec3f_CrossProductArrays(rolledUp, look, right);
    Vec3f_NormalizeComponents(&right[0], &right[1], &right[2]);
    f32 up[3];
    // Up is derived again from the other two axes, because the rolled vector need not be square to
    // a sloping view.
    Vec3f_CrossProductArrays(look, right, up);
    Vec3f_NormalizeComponents(&up[0], &up[1], &up[2]);

    for (int i = 0; i < 3; i++) {
        mtx->mf[i][0] = right[i];
        mtx->mf[i][1] = up[i];
        mtx->mf[i][2] = look[i];
        mtx->mf[i][3] = 0.0f;
    }
    // The axes stand in columns, which inverts the camera's rotation. Row 3 is the negated eye
    // position measured along them, so the eye itself maps to the origin.
    mtx->mf[3][0] = -(right[0] * from->x + right[1] * from->y + right[2] * from->z);
    mtx->mf[3][1] = -(up[0] * from->x + up[1] * from->y + up[2] * from->z);
    mtx->mf[3][2] = -(look[0] * from->x + look[1] * from->y + look[2] * from->z);
    mtx->mf[3][3] = 1.0f;
}

void MtxF_SetBillboard(MtxF* dest, MtxF* basis, MtxF* transform, Vec3f* local_position) {
    for (int i = 0; i < 3; i++) {
        const f32 n = RowLength(transform, i);
        for (int j = 0; j < 3; j++) {
            // Reading basis by columns gives its inverse rotation when it is a pure one.
            // Multiplying the result by basis then cancels the turn and leaves only the scale n
            // taken from transform.
            dest->mf[i][j] = basis->mf[j][i] * n;
        }
        dest->mf[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; j++) {
        // Still needs the rows of transform after those of dest are written, so the two must be
        // different matrices.
        dest->mf[3][j] = local_position->x * transform->mf[0][j] + local_position->y * transform->mf[1][j] +
                         local_position->z * transform->mf[2][j] + transform->mf[3][j];
    }
    dest->mf[3][3] = 1.0f;
}

void MtxF_SetOrthonormalBasis(MtxF* dest, Vec3f* up_direction, Vec3f* pos, s16 rotation_y) {
    const f32 length = Length(up_direction->x, up_direction->y, up_direction->z);
    // Normalises the caller's own vector, which must not be zero and comes back with length 1.
    up_direction->x /= length;
    up_direction->y /= length;
    up_direction->z /= length;
    const f32 up[3] = {up_direction->x, up_direction->y, up_direction->z};
    const f32 heading[3] = {Sin(static_cast<u16>(rotation_y)), 0.0f, Cos(static_cast<u16>(rotation_y))};
    f32 lateral[3];
    Vec3f_CrossProductArrays(up, heading, lateral);
    Vec3f_NormalizeComponents(&lateral[0], &lateral[1], &lateral[2]);
    f32 forward[3];
    // Keeps only the part of the heading that is square to up, so the model faces its heading
    // along the slope. Up and heading must not be parallel.
    Vec3f_CrossProductArrays(lateral, up, forward);
    Vec3f_NormalizeComponents(&forward[0], &forward[1], &forward[2]);

    const f32* rows[3] = {lateral, up, forward};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            dest->mf[i][j] = rows[i][j];
        }
        dest->mf[i][3] = 0.0f;
    }
    dest->mf[3][0] = pos->x;
    dest->mf[3][1] = pos->y;
    dest->mf[3][2] = pos->z;
    dest->mf[3][3] = 1.0f;
}

// Applies a first, then b. The fourth columns are taken as 0, 0, 0, 1 without being read, and dest
// must be neither input, since elements are written while their rows are still needed.
void MtxF_Multiply(MtxF* dest, MtxF* a, MtxF* b) {
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 3; j++) {
            f32 sum = a->mf[i][0] * b->mf[0][j] + a->mf[i][1] * b->mf[1][j] + a->mf[i][2] * b->mf[2][j];
            if (i == 3) {
                sum += b->mf[3][j];
            }
            dest->mf[i][j] = sum;
        }
        dest->mf[i][3] = i == 3 ? 1.0f : 0.0f;
    }
}

void MtxF_ScaleRows(MtxF* dest, MtxF* matrix, Vec3f* scale) {
    const f32 factors[3] = {scale->x, scale->y, scale->z};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 4; j++) {
            // Each element is read once, just before its write, so dest may be matrix itself.
            dest->mf[i][j] = matrix->mf[i][j] * factors[i];
        }
    }
    for (int j = 0; j < 4; j++) {
        dest->mf[3][j] = matrix->mf[3][j];
    }
}

void MtxF_GetScale(MtxF* matrix, Vec3f* dest) {
    // Lengths carry no sign: an axis scaled by -2 reports 2.
    dest->x = RowLength(matrix, 0);
    dest->y = RowLength(matrix, 1);
    dest->z = RowLength(matrix, 2);
}

void MtxF_GetScaleVector(MtxF* matrix, Vec3f* dest) {
    MtxF_GetScale(matrix, dest);
}

void MtxF_ExtractScale(MtxF* dest, MtxF* src) {
    for (int i = 0; i < 3; i++) {
        const f32 n = RowLength(src, i);
        for (int j = 0; j < 3; j++) {
            // Transposes the upper 3 x 3 and multiplies row i by the length of the source's row i,
            // so a plain scale of 2 gives 4 on the diagonal. The transposed reads require dest and
            // src to differ.
            dest->mf[i][j] = src->mf[j][i] * n;
        }
        dest->mf[i][3] = 0.0f;
        dest->mf[3][i] = 0.0f;
    }
    dest->mf[3][3] = 1.0f;
}

void MtxF_TransformVec3s(MtxF* matrix, Vec3s* dest) {
    // Copied first, because the results overwrite the input one component at a time.
    const f32 x = dest->x;
    const f32 y = dest->y;
    const f32 z = dest->z;
    s16* out[3] = {&dest->x, &dest->y, &dest->z};
    for (int j = 0; j < 3; j++) {
        const f32 v = x * matrix->mf[0][j] + y * matrix->mf[1][j] + z * matrix->mf[2][j] + matrix->mf[3][j];
        *out[j] = static_cast<s16>(GameMath::TruncS32(v));
    }
}

void MtxF_ToFixed(Mtx* dest, MtxF* src) {
    for (int k = 0; k < 8; k++) {
        // Each k takes two neighbouring elements: k = 5 is row 2, columns 2 and 3. For 1.5 and
        // 0.25, word k becomes 0x00010000 and word k + 8 becomes 0x80004000.
        const u32 e1 = Fixed32(src->mf[k >> 1][(k & 1) * 2]);
        const u32 e2 = Fixed32(src->mf[k >> 1][(k & 1) * 2 + 1]);
        dest->m[k >> 2][k & 3] = static_cast<s32>((e1 & 0xFFFF0000u) | (e2 >> 16));
        dest->m[(k + 8) >> 2][k & 3] = static_cast<s32>((e1 << 16) | (e2 & 0xFFFFu));
    }
}

void MtxF_ComposeBillboardTransform(MtxF* dest, Vec3f* local_position, Vec3s* rotate, Vec3f* scale, MtxF* basis,
                                    MtxF* transform) {
    f32 billboard[3][3];
    for (int i = 0; i < 3; i++) {
        const f32 n = RowLength(transform, i);
        for (int j = 0; j < 3; j++) {
            billboard[i][j] = basis->mf[j][i] * n;
        }
    }
    const Rotation r = ZXY(rotate);
    const f32 factors[3] = {scale->x, scale->y, scale->z};
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            // A point is scaled, then rotated, then turned by the billboard, so rotate acts within
            // the billboard's own axes.
            dest->mf[i][j] =
                factors[i] * (r.m[i][0] * billboard[0][j] + r.m[i][1] * billboard[1][j] + r.m[i][2] * billboard[2][j]);
        }
        dest->mf[i][3] = 0.0f;
    }
    const Vec3f& offset = D_80060450;
    for (int j = 0; j < 3; j++) {
        // The shared offset follows the billboard axes, while local_position goes through
        // transform like any child position.
        dest->mf[3][j] = offset.x * billboard[0][j] + offset.y * billboard[1][j] + offset.z * billboard[2][j] +
                         local_position->x * transform->mf[0][j] + local_position->y * transform->mf[1][j] +
                         local_position->z * transform->mf[2][j] + transform->mf[3][j];
    }
    dest->mf[3][3] = 1.0f;
}

void Mtx_BuildDirectionRotation(Mtx* mtx, f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1) {
    const f32 dx = x1 - x0;
    const f32 dy = y1 - y0;
    const f32 dz = z1 - z0;
    const f32 yaw = AngleDegrees(MathUtil_Atan2s(dz, dx));
    // A level direction gives 0x4000, about 90 degrees, and straight up gives 0.
    const f32 tilt = AngleDegrees(MathUtil_Atan2s(dy, sqrtf(dx * dx + dz * dz)));
    Mtx heading;
    Mtx pitch;
    guRotate(&heading, yaw, 0.0f, 1.0f, 0.0f);
    guRotate(&pitch, tilt, 0.0f, 0.0f, 1.0f);
    guMtxCatL(&heading, &pitch, mtx);
}

void Mtx_BuildTranslatedDirectionRotation(Mtx* mtx, f32 x0, f32 y0, f32 z0, f32 x1, f32 y1, f32 z1) {
    const f32 dx = x1 - x0;
    const f32 dy = y1 - y0;
    const f32 dz = z1 - z0;
    const f32 heading = AngleDegrees(MathUtil_Atan2s(-dz, dx));
    const f32 tilt = AngleDegrees(MathUtil_Atan2s(-dy, sqrtf(dx * dx + dz * dz)));
    Mtx rotation;
    // Later factors go in front of this one, so a row vector is tilted first, then turned to its
    // heading and moved to the start point last.
    guTranslate(mtx, x0, y0, z0);
    guRotate(&rotation, heading, 0.0f, -1.0f, 0.0f);
    guMtxCatL(&rotation, mtx, mtx);
    guRotate(&rotation, tilt, 1.0f, 0.0f, 0.0f);
    guMtxCatL(&rotation, mtx, mtx);
}

} // extern "C"
