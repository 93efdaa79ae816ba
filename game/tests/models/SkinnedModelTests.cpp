/*
 * Checks skinned models against a small arm whose positions can be worked out by hand.
 * SkinTemplate supplies the vertices and their tables; the fixture sizes a record, initialises it
 * from the template, adds two bones and assigns the nearest bone to each vertex, in that order.
 * From there a test changes a bone matrix or edits the vertex records, runs one step and looks at
 * positions, links, normals or the draw list. What a vertex may do depends on global tables
 * indexed by its label, so the fixture sets the entries it needs and clears the tables afterwards.
 */
#include "game/composition/game_modules.h"
#include "game/models/model_vertex.h"
#include "port/gfx/memmap.h"

#include "fakes/StderrCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Labels are indices into the global label tables; SetUp gives each of these two its flag in a
// different table.
constexpr s16 kRigidLabel = 1;
constexpr s16 kHeldLabel = 2;

// Seven vertices: a rigid root, two beside a vertical bone, three around a horizontal arm and a duplicate of the
// arm's first vertex that takes its state from it.
struct SkinTemplate {
    std::array<Vtx_t, 7> vertices{};
    // Vertices 0 and 5 belong to one triangle each, which the normal test relies on.
    std::array<s16, 9> triangles{0, 1, 2, 1, 4, 2, 3, 4, 5};
    // One list per vertex, each closed by -1: vertex 0 has neighbours 1 and 2, vertices 1 and 2
    // have 0, vertices 3 and 4 have each other, and 5 and 6 have none. That fills 13 entries; the
    // remaining three are zero and lie behind the last list.
    std::array<s16, 16> neighbors{1, 2, -1, 0, -1, 0, -1, 4, -1, 3, -1, -1, -1};
    std::array<s16, 7> labels{kRigidLabel, kHeldLabel, kHeldLabel, kHeldLabel, kHeldLabel, kHeldLabel, kHeldLabel};
    // Maps each vertex to its representative. Entry 6 names vertex 3, which makes 6 the duplicate;
    // the others name themselves.
    std::array<s16, 7> remap{0, 1, 2, 3, 4, 5, 3};
    std::array<Gfx, 1> displayList{{{0xDF000000, 0}}};
    ModelSegment segment{};

    SkinTemplate() {
        const s16 at[7][3] = {{0, 0, 0}, {3, 4, 0}, {-3, 4, 0}, {6, 13, 0}, {6, 7, 0}, {10, 10, 0}, {6, 13, 0}};
        // Texture coordinates and alpha differ for each vertex, so a mix-up of vertices shows:
        // vertex 4 gets (128, 64) and alpha 246.
        for (int i = 0; i < 7; i++) {
            vertices[i] = Vtx_t{{at[i][0], at[i][1], at[i][2]},
                                0,
                                {static_cast<s16>(32 * i), static_cast<s16>(16 * i)},
                                {0, 0, 127, static_cast<u8>(250 - i)}};
        }
        // The segment holds the addresses of this object's own arrays. A copied template would
        // still point into the first one, and the template has to live as long as the model that
        // uses it.
        segment = {9,
                   1,
                   7,
                   3,
                   reinterpret_cast<uintptr_t>(triangles.data()),
                   reinterpret_cast<uintptr_t>(neighbors.data()),
                   reinterpret_cast<uintptr_t>(labels.data()),
                   reinterpret_cast<uintptr_t>(remap.data()),
                   reinterpret_cast<uintptr_t>(vertices.data()),
                   reinterpret_cast<uintptr_t>(displayList.data())};
    }
};

MtxF Identity() {
    MtxF m;
    MtxF_Identity(&m);
    return m;
}

// A turn about z by `degrees` around (0, 10, 0), then a small shift that keeps the positions off whole tenths.
MtxF ArmMatrix(double degrees, bool shifted) {
    const auto t = static_cast<f32>(degrees * std::numbers::pi / 180.0);
    const f32 c = std::cos(t);
    const f32 s = std::sin(t);
    MtxF m = Identity();
    m.mf[0][0] = c;
    m.mf[0][1] = s;
    m.mf[1][0] = -s;
    m.mf[1][1] = c;
    // The translation keeps the joint fixed. Vectors are rows, so (0, 10, 0) goes to x = -10s +
    // 10s = 0 and y = 10c + 10 - 10c = 10 at any angle.
    m.mf[3][0] = 10.0f * s + (shifted ? 0.025f : 0.0f);
    // With the shift, an x of 3 becomes 3.025 and is written as 30, ten times the value with the
    // fraction cut off. Without it, the product would sit on a whole number and a tiny rounding
    // error could change the result by one.
    m.mf[3][1] = 10.0f - 10.0f * c + (shifted ? 0.03f : 0.0f);
    return m;
}

class SkinnedModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        // The flags go in after the reset and before a model is initialised, because the labels
        // decide how its vertices behave.
        D_80074C7C[kRigidLabel] = 1;
        D_80074E80[kHeldLabel] = 1;
    }
    void TearDown() override {
        Game::Reset();
        // Clears each label table in full, since tests set further entries, such as those of
        // labels 10 to 13, that would otherwise reach the next test.
        for (s16* table : {D_80074670, D_80074874, D_80074A78, D_80074C7C, D_80074E80, D_80075084, D_80075288,
                           D_8007548C, D_80075690}) {
            std::memset(table, 0, sizeof(s16) * TARVEL_MODEL_LABELS);
        }
    }

    // A record in a block of exactly the size the size query gives, so that a write past it is caught.
    TarvelModel* MakeModel(s32 vertices) {
        // The 0xCD fill keeps the code from leaning on zeroed memory. A second call refills the
        // same vector, so a model pointer from an earlier call must not be used after it.
        mStorage.assign(static_cast<size_t>(Model_GetSkinnedModelSize(vertices)), 0xCD);
        return reinterpret_cast<TarvelModel*>(mStorage.data());
    }

    TarvelModel* SetUpArm(ModelSegment* segment) {
        TarvelModel* model = MakeModel(7);
        // Bones can be added only to an initialised record, and the nearest bones can be assigned
        // only once all bones are known. Bone 0 runs from (0, 0, 0) up to (0, 10, 0) and bone 1
        // from there to (10, 10, 0). The model keeps the addresses of mBody and mArm, so a later
        // change to either matrix moves its bone at the next update.
        Model_InitSkinned(model, mNormals.data(), &mModelMatrix, segment);
        Model_AddSkinBone(model, 0, 3.0f, 0, 0, 0, 0, 10, 0, &mBody);
        Model_AddSkinBone(model, 1, 3.0f, 0, 10, 0, 10, 10, 0, &mArm);
        Model_AssignNearestBones(model);
        return model;
    }

    // One record array serves two purposes: entry i holds the state of vertex i in `position` and
    // the i-th link in `cmd`.
    static ModelVertex* Records(TarvelModel* model) { return model->mvtx; }

    std::vector<u8> mStorage;
    std::array<Vec3fCounter, 16> mNormals{};
    // These matrices must outlive the model, which reads them through pointers.
    MtxF mModelMatrix = Identity();
    MtxF mBody = Identity();
    MtxF mArm = Identity();
};

using Positions = std::array<std::array<s16, 3>, 7>;

struct GoldenFrame {
    int frame;
    Positions positions;
};

const GoldenFrame kArmGolden[] = {
    {0, {{{0, 0, 0}, {30, 40, 0}, {-29, 40, 0}, {60, 130, 0}, {60, 70, 0}, {100, 100, 0}, {60, 130, 0}}}},
    {15, {{{0, 0, 0}, {30, 40, 0}, {-29, 40, 0}, {21, 163, 0}, {63, 121, 0}, {70, 171, 0}, {21, 163, 0}}}},
    {29, {{{0, 0, 0}, {30, 40, 0}, {-29, 40, 0}, {-26, 161, 0}, {33, 158, 0}, {5, 200, 0}, {-26, 161, 0}}}},
};

// Runs the arm over 30 frames, turning it 3 degrees a frame, and keeps the written vertices of the golden frames.
std::vector<Positions> AnimateArm(TarvelModel* model, MtxF* modelMatrix, MtxF* body, MtxF* arm) {
    std::vector<Positions> out;
    size_t next = 0;
    for (int frame = 0; frame < 30; frame++) {
        *body = Identity();
        body->mf[3][0] = 0.025f;
        body->mf[3][1] = 0.03f;
        *arm = ArmMatrix(3.0 * frame, true);
        // Runs on every frame, also on those that are not kept, because the model carries state
        // from one update to the next.
        Model_UpdateVertexPositions(model, modelMatrix);
        if (next < std::size(kArmGolden) && kArmGolden[next].frame == frame) {
            std::array<Vtx, 7> written{};
            Model_WriteVtxBuffer(model, written.data());
            Positions p{};
            for (int i = 0; i < 7; i++) {
                p[i] = {written[i].v.ob[0], written[i].v.ob[1], written[i].v.ob[2]};
            }
            out.push_back(p);
            next++;
        }
    }
    return out;
}

TEST_F(SkinnedModelTest, TwoBoneArmGivesTheGoldenPositionsOverThirtyFrames) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    const std::vector<Positions> frames = AnimateArm(model, &mModelMatrix, &mBody, &mArm);
    // Makes sure that all golden frames were collected before the loop uses the same index for
    // both lists.
    ASSERT_EQ(frames.size(), std::size(kArmGolden));
    for (size_t k = 0; k < frames.size(); k++) {
        SCOPED_TRACE(kArmGolden[k].frame);
        EXPECT_EQ(frames[k], kArmGolden[k].positions);
    }
}

// The same template as raw console bytes in a registered blob, reached by console addresses.
TEST_F(SkinnedModelTest, RawConsoleTemplateMovesLikeTheHostOne) {
    SkinTemplate data;
    std::vector<u8> blob(1024, 0);
    size_t at = 0;
    // Copies an array into the blob with the two bytes of each halfword swapped, which turns the
    // values of a little-endian host into console order. It returns the offset of the copy and
    // moves on to the next multiple of 16: the 18 bytes of triangles start at 0, so the neighbours
    // start at 32.
    auto put = [&](const void* src, size_t bytes) {
        const auto* b = static_cast<const u8*>(src);
        for (size_t i = 0; i + 1 < bytes; i += 2) {
            blob[at + i] = b[i + 1];
            blob[at + i + 1] = b[i];
        }
        const size_t start = at;
        at += (bytes + 15) & ~size_t{15};
        return start;
    };
    const size_t tri = put(data.triangles.data(), sizeof data.triangles);
    const size_t nbr = put(data.neighbors.data(), sizeof data.neighbors);
    const size_t lab = put(data.labels.data(), sizeof data.labels);
    const size_t rem = put(data.remap.data(), sizeof data.remap);
    const size_t vtx = put(data.vertices.data(), sizeof data.vertices);
    for (int i = 0; i < 7; i++) { // the colour bytes are bytes, not halfwords
        // The swap also exchanged the normal and alpha bytes at offset 12 of each 16-byte vertex,
        // so they are copied again unswapped.
        std::memcpy(&blob[vtx + 16 * i + 12], data.vertices[i].cn, 4);
    }
    // Gives the blob a 32-bit console address; 0 would mean that it could not be registered.
    const u32 base = Port_VAlloc(blob.data(), static_cast<u32>(blob.size()), 0x80400000u);
    ASSERT_NE(base, 0u);
    // Only the five data tables are redirected. The display list keeps its host address, which
    // does no harm as this test does not draw.
    ModelSegment raw = data.segment;
    raw.indexSegment = base + tri;
    raw.neighborSegment = base + nbr;
    raw.tableSegment = base + lab;
    raw.remapSegment = base + rem;
    raw.vertexSegment = base + vtx;

    TarvelModel* model = SetUpArm(&raw);
    const std::vector<Positions> frames = AnimateArm(model, &mModelMatrix, &mBody, &mArm);
    // The blob stays registered until the last update, and it is released before the first ASSERT
    // so that a failure cannot leave it behind.
    Port_VFree(blob.data());
    ASSERT_EQ(frames.size(), std::size(kArmGolden));
    for (size_t k = 0; k < frames.size(); k++) {
        EXPECT_EQ(frames[k], kArmGolden[k].positions);
    }
}

TEST_F(SkinnedModelTest, DuplicateVertexEndsEveryUpdateAsACopyOfItsRepresentative) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    mArm = ArmMatrix(20, false);
    Model_UpdateVertexPositions(model, &mModelMatrix);
    // Compares the whole blend state and not just the position, since a difference in offset or
    // flags would pull the two vertices apart in a later frame and open a seam.
    EXPECT_EQ(std::memcmp(&Records(model)[6].position, &Records(model)[3].position, sizeof(PosBlend)), 0);
}

TEST_F(SkinnedModelTest, DrawWritesTheSegmentMatrixListAndPopWords) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    std::array<Vtx, 7> vertices{};
    std::array<Gfx, 8> list{};
    Gfx* end = Model_Draw(list.data(), model, vertices.data());
    // Four commands are written and the returned pointer is the place for the next one.
    ASSERT_EQ(end - list.data(), 4);
    // In order: the vertex buffer as a segment base, the draw matrix, the call of the template's
    // own display list and the pop of that matrix.
    const std::pair<uintptr_t, uintptr_t> expected[] = {
        {0xDB060038, reinterpret_cast<uintptr_t>(vertices.data())},
        {0xDA380000, reinterpret_cast<uintptr_t>(&gModelVertex.D_800B35C8)},
        {0xDE000000, reinterpret_cast<uintptr_t>(data.displayList.data())},
        {0xD8380002, 64},
    };
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(list[i].w0, expected[i].first) << i;
        EXPECT_EQ(list[i].w1, expected[i].second) << i;
    }
    // The draw matrix is a 0.1 scale: 6553 (0x1999) in the fraction half of the first diagonal element.
    MtxF drawn;
    guMtxL2F(drawn.mf, &gModelVertex.D_800B35C8);
    // The scale undoes the tenfold positions in the vertex buffer. Cutting 6553.6 down to 6553
    // costs less than 0.00001, well inside the tolerance.
    EXPECT_NEAR(drawn.mf[0][0], 0.1f, 1e-4f);
    EXPECT_NEAR(drawn.mf[2][2], 0.1f, 1e-4f);
    // Texture coordinates and alpha come from the rest vertices.
    EXPECT_EQ(vertices[4].v.tc[0], 128);
    EXPECT_EQ(vertices[4].v.tc[1], 64);
    EXPECT_EQ(vertices[4].v.cn[3], 246);
}

// What a template type should do: whether its vertices follow the bones and whether it writes draw
// commands.
struct TypeCase {
    u16 type;
    bool moves;
    bool draws;
};

TEST_F(SkinnedModelTest, TypesSevenAndEightStayAtSetUpAndTypeTwelveDrawsNothing) {
    const TypeCase cases[] = {{7, false, true}, {8, false, true}, {12, false, false}, {9, true, true}};
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.type);
        SkinTemplate data;
        data.segment.type = c.type;
        TarvelModel* model = SetUpArm(&data.segment);
        const Vec3f before = Records(model)[5].position.base;
        // A turn of 90 degrees takes vertex 5 from (10, 10) to (0, 20). The matrix keeps this turn
        // for the next case, so set-up must take its positions from the template and not from the
        // bones; otherwise the last case would see no movement.
        mArm = ArmMatrix(90, false);
        Model_UpdateVertexPositions(model, &mModelMatrix);
        const Vec3f after = Records(model)[5].position.base;
        EXPECT_EQ(before.x != after.x || before.y != after.y, c.moves);
        std::array<Vtx, 7> vertices{};
        std::array<Gfx, 4> list{};
        // A model that draws nothing returns the list pointer it was given.
        EXPECT_EQ(Model_Draw(list.data(), model, vertices.data()) != list.data(), c.draws);
    }
}

struct LinkCase {
    const char* name;
    f32 sourceX;
    f32 restLength;
    f32 expectedX;
};

// The target sits at 0 and the source at sourceX, with stiffness 1. Stretched, the source goes the
// whole way from 4 to the rest length 2. Compressed, it covers half of the missing distance: 1 +
// (2 - 1) / 2 = 1.5. At 0.00005 the two are too close for a usable direction, so nothing moves.
TEST_F(SkinnedModelTest, RestLengthStepKeepsRestStretchesAndHalvesCompression) {
    const LinkCase cases[] = {
        {"at rest", 2.0f, 2.0f, 2.0f},
        {"compressed: k halved", 1.0f, 2.0f, 1.5f},
        {"stretched", 4.0f, 2.0f, 2.0f},
        {"too close to act", 0.00005f, 2.0f, 0.00005f},
    };
    Vec3f unit = {1, 1, 1};
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        PosBlend target{};
        PosBlend source{};
        source.base.x = c.sourceX;
        Model_ExtrapolateVertexPosition(&target, &source, c.restLength, &unit, 1.0f);
        EXPECT_FLOAT_EQ(source.base.x, c.expectedX);
    }
}

TEST_F(SkinnedModelTest, PullMovesBaseAndOffsetTogether) {
    Vec3f unit = {1, 1, 1};
    PosBlend target{};
    PosBlend source{};
    source.base = {4.0f, 0.00002f, 0.0f};
    // The source moves by 2 - 4 = -2, and the same -2 is added to its offset, which later steps
    // carry on as motion.
    Model_PullVertexToward(&target, &source, 2.0f, &unit, 1.0f);
    EXPECT_FLOAT_EQ(source.base.x, 2.0f);
    EXPECT_FLOAT_EQ(source.offset.x, -2.0f);
    EXPECT_EQ(source.base.y, 0.0f); // a tiny component is cleared first
}

TEST_F(SkinnedModelTest, LinkBetweenTwoHeldVerticesDoesNothing) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    ModelVertex* rec = Records(model);
    // Replaces the links by a single one from vertex 4 to vertex 3; the -1 in the next record ends
    // the list.
    rec[0].cmd.targetIndex = 3;
    rec[0].cmd.sourceIndex = 4;
    rec[0].cmd.enableFrom = 2;
    rec[0].cmd.enableTo = 2;
    // The rest length. The two vertices are 6 apart in y, so the link is stretched and would act
    // if it were allowed to.
    rec[0].cmd.blendWeight = 1.0f;
    rec[1].cmd.targetIndex = -1;
    rec[3].position.disabled = 1;
    rec[4].position.disabled = 2;
    const Vec3f before = rec[4].position.base;
    Model_ApplyTransformCommands(&model->segment, rec, model, 1.0f);
    EXPECT_EQ(rec[4].position.base.y, before.y);
    // Freeing the target alone is enough: the source then moves although its own `disabled` is
    // still 2.
    rec[3].position.disabled = 0;
    Model_ApplyTransformCommands(&model->segment, rec, model, 1.0f);
    EXPECT_NE(rec[4].position.base.y, before.y);
}

TEST_F(SkinnedModelTest, OffsetsMoveTheVertexThenDecayByThreeTenths) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    ModelVertex* rec = Records(model);
    for (int i = 0; i < 7; i++) {
        rec[i].position.base = {0, 0, 0};
        rec[i].position.offset = {10, 10, 0.00005f};
    }
    // For vertex 5 the offset of 10 is divided by 2 and moves it by 5. The group counts for one
    // pass only and is back at 0 afterwards.
    rec[5].position.drawGroup = 2;
    Model_ApplyVertexOffsets(&model->segment, rec);
    const PosBlend& moved = rec[4].position;
    EXPECT_FLOAT_EQ(moved.base.x, 10.0f);
    EXPECT_FLOAT_EQ(moved.base.y, 10.0f);
    EXPECT_EQ(moved.base.z, 0.0f) << "a component below 0.0001 is dropped";
    EXPECT_FLOAT_EQ(moved.offset.x, 7.0f);
    EXPECT_FLOAT_EQ(moved.offset.y, 7.0f);
    EXPECT_FLOAT_EQ(rec[5].position.base.y, 5.0f) << "the draw group divides the offset";
    EXPECT_EQ(rec[5].position.drawGroup, 0);
    EXPECT_EQ(rec[0].position.base.y, 0.0f) << "a rigid vertex does not move";
    // The second pass adds what is left after the decay: 10 + 7 = 17.
    Model_ApplyVertexOffsets(&model->segment, rec);
    EXPECT_FLOAT_EQ(rec[4].position.base.y, 17.0f);
}

TEST_F(SkinnedModelTest, TopVerticesRiseByTheirHeightClass) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    ModelVertex* rec = Records(model);
    const s16 heights[] = {0, 1, 2};
    const f32 rises[] = {0.0f, 8.0f, 2.0f};
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(heights[k]);
        // The table is read when the vertices are raised, so a change after set-up takes effect.
        // Class 1 gives the full 8 and class 2 a quarter of it. Vertex 0 stays put because the
        // entry of its own label remains 0.
        D_80075690[kHeldLabel] = heights[k];
        const f32 before = rec[4].position.base.y;
        const f32 rigidBefore = rec[0].position.base.y;
        Model_RaiseTopVertices(&model->segment, rec, 8.0f);
        EXPECT_FLOAT_EQ(rec[4].position.base.y - before, rises[k]);
        EXPECT_EQ(rec[0].position.base.y, rigidBefore);
    }
}

TEST_F(SkinnedModelTest, NearestBoneTiesKeepTheFirstAndFailedDistancesWin) {
    struct Case {
        f32 first, second;
        s16 nearest;
    };
    // The smallest distance wins and must be strictly smaller to replace an earlier one, so 2
    // against 2 keeps bone 0. A negative distance is below any real one and therefore wins. At
    // 10000 a bone no longer counts as near, which leaves -1 for "no bone".
    const Case cases[] = {
        {2.0f, 2.0f, 0}, {3.0f, 2.0f, 1}, {-2.0f, 1.0f, 0}, {5.0f, -1.0f, 1}, {10000.0f, 10000.0f, -1}};
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    ModelVertex* rec = Records(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        rec[4].cmd.weights[0].dist = c.first;
        rec[4].cmd.weights[1].dist = c.second;
        Model_AssignNearestBones(model);
        EXPECT_EQ(rec[4].position.nextIndex, c.nearest);
    }
}

TEST_F(SkinnedModelTest, TriangleShorterThanOneAddsItsRawNormal) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    ModelVertex* rec = Records(model);
    // Triangle 0 (0, 1, 2) tiny: its cross product has length 0.5.
    rec[0].position.base = {0, 0, 0};
    rec[1].position.base = {1, 0, 0};
    rec[2].position.base = {1, 0.5f, 0};
    // Triangle 2 (3, 4, 5) large: scaled to length 120.
    rec[3].position.base = {0, 0, 0};
    rec[4].position.base = {10, 0, 0};
    rec[5].position.base = {10, 10, 0};
    Model_ComputeVertexNormals(&model->segment, rec);
    EXPECT_FLOAT_EQ(rec[0].position.color.b, 0.5f);
    EXPECT_FLOAT_EQ(rec[5].position.color.b, 120.0f);
}

TEST_F(SkinnedModelTest, SixthBoneIsIgnoredWithOneLine) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    // Set-up has already added bones 0 and 1, so these three fill the record to its limit of five.
    for (int b = 2; b < 5; b++) {
        Model_AddSkinBone(model, b, 1.0f, 0, 0, 0, 1, 0, 0, &mBody);
    }
    // A full copy of the model's block, to show that the refused calls change no byte in it.
    std::vector<u8> before(mStorage);
    Fakes::StderrCapture err;
    Model_AddSkinBone(model, 5, 1.0f, 0, 0, 0, 1, 0, 0, &mBody);
    Model_AddSkinBone(model, 6, 1.0f, 0, 0, 0, 1, 0, 0, &mBody);
    EXPECT_EQ(model->transformCount, 5);
    EXPECT_EQ(mStorage, before);
    // Two bones are refused, but the message may appear only once.
    EXPECT_EQ(err.Count("[geo] skinned model: a bone past the fifth is ignored\n"), 1u);
}

TEST_F(SkinnedModelTest, DegenerateBoneIsFilledAndNeverHoldsAVertex) {
    SkinTemplate data;
    TarvelModel* model = SetUpArm(&data.segment);
    model->transforms[2].mtx = reinterpret_cast<MtxF*>(0xDEAD); // what an unfilled record would hold
    // Both ends are the same point, so the bone has no length. It must still get a complete
    // record, because later steps go through the records by count.
    Model_AddSkinBone(model, 7, 2.0f, 5, 5, 5, 5, 5, 5, &mBody);
    ASSERT_EQ(model->transformCount, 3);
    const TarvelTransform& bone = model->transforms[2];
    // The caller's bone number 7 is stored as given and is independent of the record index 2.
    EXPECT_EQ(bone.unk_00, 7);
    ASSERT_NE(bone.mtx, nullptr);
    EXPECT_NE(bone.mtx, reinterpret_cast<MtxF*>(0xDEAD));
    for (f32 v : {bone.x1, bone.x2, bone.x3}) {
        EXPECT_EQ(v, 5.0f);
    }
    Model_AssignNearestBones(model);
    for (int i = 0; i < 7; i++) {
        EXPECT_NE(Records(model)[i].position.nextIndex, 2) << i;
    }
    // Follows the matrix pointer of each bone, so the 0xDEAD planted above would be dereferenced
    // here if the record had been left unfilled.
    Model_ApplyVertexTransforms(model); // reads the filled record
    SUCCEED();
}

TEST_F(SkinnedModelTest, SizeQueryCoversTheRecordThatIsLaidOut) {
    for (s32 n : {0, 1, 10, 40}) {
        // There is one record more than there are vertices, so the entry that ends the link list
        // has room even when each vertex record holds a link.
        EXPECT_EQ(Model_GetSkinnedModelSize(n),
                  static_cast<s32>(offsetof(TarvelModel, mvtx) + sizeof(ModelVertex) * static_cast<size_t>(n + 1)));
        EXPECT_GE(Model_GetSkinnedModelSize(n), 148 * n + 368);
    }
    EXPECT_GE(sizeof(TarvelModelSlot), static_cast<size_t>(Model_GetSkinnedModelSize(TARVEL_SLOT_VERTICES)));
    EXPECT_EQ(Model_GetNormalBufferSize(10), 160);
}

// Four vertices on four joints, all in one link group and all neighbours of each other: six links for four
// records.
TEST_F(SkinnedModelTest, LinksPastTheRecordsAreDroppedAndTheEndIsKept) {
    std::array<Vtx_t, 4> vertices{};
    // The vertices stand at x = 0, 10, 20 and 30, so a link's rest length tells which two vertices
    // it joins.
    for (int i = 0; i < 4; i++) {
        vertices[i].ob[0] = static_cast<s16>(10 * i);
    }
    const std::array<s16, 16> neighbors{1, 2, 3, -1, 0, 2, 3, -1, 0, 1, 3, -1, 0, 1, 2, -1};
    const std::array<s16, 4> labels{10, 11, 12, 13};
    const std::array<s16, 4> remap{0, 1, 2, 3};
    const std::array<s16, 3> triangles{0, 1, 2};
    // Gives each of the four labels its own joint number but the same link group, the condition
    // under which neighbouring vertices are linked.
    for (int j = 0; j < 4; j++) {
        D_80074670[10 + j] = static_cast<s16>(j);
        D_80074874[10 + j] = 1;
        D_80074E80[10 + j] = 1;
    }
    ModelSegment segment{1,
                         1,
                         4,
                         1,
                         reinterpret_cast<uintptr_t>(triangles.data()),
                         reinterpret_cast<uintptr_t>(neighbors.data()),
                         reinterpret_cast<uintptr_t>(labels.data()),
                         reinterpret_cast<uintptr_t>(remap.data()),
                         reinterpret_cast<uintptr_t>(vertices.data()),
                         0};
    TarvelModel* model = MakeModel(4);
    Fakes::StderrCapture err;
    Model_InitSkinned(model, mNormals.data(), &mModelMatrix, &segment);
    EXPECT_EQ(err.Count("[geo] skinned model: links past the vertex records are dropped\n"), 1u);
    const ModelVertex* rec = Records(model);
    // Each pair is linked once, from the lower index to the higher, although both neighbour lists
    // name it. The pairs 1-3 and 2-3 no longer fit into the four records.
    const std::pair<s16, s16> expected[] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}};
    for (size_t k = 0; k < std::size(expected); k++) {
        EXPECT_EQ(rec[k].cmd.targetIndex, expected[k].first) << k;
        EXPECT_EQ(rec[k].cmd.sourceIndex, expected[k].second) << k;
        EXPECT_FLOAT_EQ(rec[k].cmd.blendWeight, 10.0f * static_cast<f32>(expected[k].second - expected[k].first));
    }
    // The end mark sits in the extra record behind the four links; without it a walk over the
    // links would run past the block.
    EXPECT_EQ(rec[4].cmd.targetIndex, -1);
    EXPECT_EQ(rec[4].cmd.blendWeight, -1.0f);
}

TEST_F(SkinnedModelTest, TemplateWithAnIndexOutsideItsVerticesIsRefused) {
    SkinTemplate data;
    // Valid indices are 0 to 6, so 7 is the first one outside.
    data.triangles[4] = 7;
    TarvelModel* model = MakeModel(7);
    Fakes::StderrCapture err;
    Model_InitSkinned(model, mNormals.data(), &mModelMatrix, &data.segment);
    EXPECT_TRUE(err.Contains("[geo] skinned model: template refused"));
    // The block still held the 0xCD fill before initialisation, so a refusal has to leave a state
    // that update and draw recognise as empty and pass over.
    Model_UpdateVertexPositions(model, &mModelMatrix);
    std::array<Gfx, 4> list{};
    std::array<Vtx, 7> vertices{};
    EXPECT_EQ(Model_Draw(list.data(), model, vertices.data()), list.data());
}

} // namespace
