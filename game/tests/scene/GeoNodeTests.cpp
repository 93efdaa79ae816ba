/*
 * Checks the node constructors, the sibling ring and the camera setters by calling them directly,
 * without a layout stream. Nodes are allocated from the fixture's mNodes pool, and the expected
 * values are the fields or raw header words that the calls leave behind. Children form a circular
 * doubly linked list whose head is the parent's children pointer, so several tests check where the
 * ring closes as well as what it contains. The parameterised suites list wrap-around indices,
 * packed colours and overlay modes with their results.
 */
#include "fakes/SceneGraphFixture.h"

#include "fakes/StderrCapture.h"

#include <cstring>

using namespace SceneTesting;

namespace {

class GeoNodes : public SceneTest {
protected:
    // A container serves as a neutral node for link tests; the null second argument means that the
    // storage comes from the pool.
    GraphNode* Node() { return GeoNode_CreateContainer(mNodes, nullptr); }
};

TEST_F(GeoNodes, AppendingASecondChildMakesATwoNodeRing) {
    GraphNode* parent = Node();
    GraphNode* a = Node();
    GraphNode* b = Node();
    GraphNode_AppendChild(parent, a);
    GraphNode_AppendChild(parent, b);
    EXPECT_EQ(parent->children, a);
    EXPECT_EQ(a->nextSibling, b);
    // With two nodes, both links of each point to the other, so the previous link of the first
    // child leads to the last one.
    EXPECT_EQ(a->prevSibling, b);
    EXPECT_EQ(b->nextSibling, a);
    EXPECT_EQ(b->prevSibling, a);
}

TEST_F(GeoNodes, RemovingChildrenKeepsTheRingAndTheFirstChild) {
    GraphNode* parent = Node();
    GraphNode* a = Node();
    GraphNode* b = Node();
    GraphNode* c = Node();
    for (GraphNode* n : {a, b, c}) {
        GraphNode_AppendChild(parent, n);
    }
    // Removing the head must move the parent's pointer on to b and close the ring from c back to
    // b. Then the tail goes, and last the only remaining child, which has to leave a null pointer
    // rather than a ring of removed nodes.
    GraphNode_RemoveChild(parent, a);
    EXPECT_EQ(parent->children, b);
    EXPECT_EQ(c->nextSibling, b);
    GraphNode_RemoveChild(parent, c);
    GraphNode_RemoveChild(parent, b);
    EXPECT_EQ(parent->children, nullptr);
}

// Index to look up, and the position in append order of the child expected for it.
struct GeoChildIndexCase {
    s32 index;
    int expected;
};

class GeoNodeIndex : public GeoNodes, public ::testing::WithParamInterface<GeoChildIndexCase> {};

TEST_P(GeoNodeIndex, ChildAtIndexWrapsAroundTheRing) {
    GraphNode* parent = Node();
    GraphNode* kids[3] = {Node(), Node(), Node()};
    for (GraphNode* n : kids) {
        GraphNode_AppendChild(parent, n);
    }
    EXPECT_EQ(GraphNode_GetChildAtIndex(parent, GetParam().index), kids[GetParam().expected]);
}

// With three children the index wraps both ways: 4 lands on 1, 5 on 2, and -3 goes once round
// backwards to 0.
INSTANTIATE_TEST_SUITE_P(Indices, GeoNodeIndex,
                         ::testing::Values(GeoChildIndexCase{0, 0}, GeoChildIndexCase{-3, 0}, GeoChildIndexCase{2, 2},
                                           GeoChildIndexCase{4, 1}, GeoChildIndexCase{5, 2}));

TEST_F(GeoNodes, ConstructorsWriteTheHeaderWordAndSelfLinks) {
    GraphNode* fog = &GeoNode_CreateFog(mNodes, nullptr, 1, 2, 3, 4, 5, 6)->node;
    u32 header;
    // Copying the bytes reads the first four bytes of the node as one word without breaking
    // aliasing rules; the expected constants assume a little-endian host.
    std::memcpy(&header, fog, 4);
    EXPECT_EQ(header, 0x110Au);
    // A node without siblings is a ring of one, so ring code needs no null check on its links.
    EXPECT_EQ(fog->nextSibling, fog);
    Vec3f zero = {0, 0, 0};
    Vec3s none = {0, 0, 0};
    Vec3f one = {1, 1, 1};
    DisplayObject* object = GeoNode_CreateModelPart(mNodes, nullptr, 3, &zero, &none, &one);
    std::memcpy(&header, object, 4);
    EXPECT_EQ(header, 0x00601116u);
    GeoDisplayListNode* carrier = GeoNode_CreateDisplayList(mNodes, nullptr, 7, nullptr);
    std::memcpy(&header, carrier, 4);
    // The layer argument 7 appears in the top byte of the header word.
    EXPECT_EQ(header, 0x07001119u);
}

struct GeoBackgroundCase {
    u8 r, g, b;
    u32 fill;
};

class GeoNodeBackground : public GeoNodes, public ::testing::WithParamInterface<GeoBackgroundCase> {};

TEST_P(GeoNodeBackground, FillHoldsTheSamePixelInBothHalves) {
    const GeoBackgroundCase c = GetParam();
    EXPECT_EQ(GeoNode_CreateBackground(mNodes, nullptr, c.r, c.g, c.b)->fillColor, c.fill);
}

// Each pixel has 5 bits per colour and a low bit that is set: red 255 becomes 31 << 11 | 1 =
// 0xF801, repeated in both halves. Black is therefore 0x00010001 and not 0.
INSTANTIATE_TEST_SUITE_P(Colours, GeoNodeBackground,
                         ::testing::Values(GeoBackgroundCase{255, 255, 255, 0xFFFFFFFF},
                                           GeoBackgroundCase{0, 0, 0, 0x00010001},
                                           GeoBackgroundCase{255, 0, 0, 0xF801F801}));

TEST_F(GeoNodes, CameraDefaultsForAQuarterScreen) {
    CameraNode* camera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
    // The projection follows from the viewport size: 320 / 240 gives the aspect, and half of each
    // side gives -160 for the left edge and 120 for the top.
    EXPECT_FLOAT_EQ(camera->perspective.aspect, 1.3333334f);
    EXPECT_FLOAT_EQ(camera->orthographic.left, -160.0f);
    EXPECT_FLOAT_EQ(camera->orthographic.top, 120.0f);
    EXPECT_FLOAT_EQ(camera->view.upDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(camera->view.eyePosition.z, 4096.0f);
}

TEST_F(GeoNodes, RollTiltsTheUpVectorTowardItsSide) {
    CameraNode* camera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
    // Looking down -z, a quarter turn of roll lays the up vector along +x; looking down +x, along +z.
    GeoCamera_SetEyeAtUp(camera, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -100.0f, 0x4000);
    EXPECT_NEAR(camera->view.upDirection.x, 1.0f, 1e-3f);
    EXPECT_NEAR(camera->view.upDirection.y, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->view.upDirection.z, 0.0f, 1e-3f);
    GeoCamera_SetEyeAtUp(camera, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0x4000);
    EXPECT_NEAR(camera->view.upDirection.x, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->view.upDirection.z, 1.0f, 1e-3f);
}

// Mode passed in, and the mode left in the camera after the call.
struct GeoOverlayEndCase {
    s32 mode;
    u16 end;
};

class GeoNodeOverlayEnd : public GeoNodes, public ::testing::WithParamInterface<GeoOverlayEndCase> {};

TEST_P(GeoNodeOverlayEnd, OneStepJumpsToTheEndState) {
    CameraNode* camera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
    // With 1 after the mode, the change completes inside this call: 3 and 5 end as 1, while 2 and
    // 4 end as 0.
    GeoCamera_SetBackground(camera, GetParam().mode, 1, 1, 2, 3);
    EXPECT_EQ(camera->overlay.mode, GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Modes, GeoNodeOverlayEnd,
                         ::testing::Values(GeoOverlayEndCase{3, 1}, GeoOverlayEndCase{2, 0}, GeoOverlayEndCase{4, 0},
                                           GeoOverlayEndCase{5, 1}));

TEST_F(GeoNodes, UnresolvedConsoleCallbackIsReportedAndClearsTheOldOne) {
    GraphNode* node = Node();
    // An existing callback is installed first, so the null check below proves that it was cleared
    // and not merely never set.
    node->callback = [](s32, GraphNode*) -> s32 { return 0; };
    Fakes::StderrCapture err;
    int arg;
    GeoNode_SetCallback(node, 0x80123456u, &arg);
    EXPECT_TRUE(err.Contains("[geo] callback 0x80123456 has no host function; dropped")) << err.Text();
    EXPECT_EQ(node->callback, nullptr);
    // The argument is stored even though the callback was dropped.
    EXPECT_EQ(node->callbackArg, &arg);
}

TEST_F(GeoNodes, PoolOrCallerStorage) {
    GeoAnchorNode own;
    // Caller storage is used when given and needs no pool; with neither pool nor storage the
    // constructor returns null.
    EXPECT_EQ(GeoNode_CreateAnchor(nullptr, &own, 9), &own);
    EXPECT_EQ(own.anchorId, 9);
    EXPECT_EQ(GeoNode_CreateAnchor(nullptr, nullptr, 9), nullptr);
}

} // namespace
