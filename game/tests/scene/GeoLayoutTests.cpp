/*
 * Writes small geo layout command streams into memory, runs them through GeoLayout_Process and
 * checks the node graph, interpreter state or standard-error text that comes out. Commands are
 * lists of words, and LayoutStream serialises them as 8-byte host slots, byte-swapped 4-byte words
 * or native 4-byte words, registering the two packed forms with the port layer. A stream has to
 * stay alive during the run, because the interpreter receives the address of its buffer. Nodes
 * come from the fixture's mNodes pool, except where a test builds a tiny pool to exhaust it. The
 * parameterised tests cover forms and field decoding; the others cover control flow, limits and
 * error reports.
 */
#include "fakes/SceneGraphFixture.h"

#include "fakes/StderrCapture.h"
#include "port/gfx/memmap.h"
#include "port/lift/frist_lift.h"

#include <cstring>
#include <initializer_list>
#include <string>

using namespace SceneTesting;

namespace {

// One word of a command: a value, or an address operand (a whole slot in host form).
struct LayoutWord {
    // Holds the low 32 bits for an address operand too, which is what the packed forms write.
    u32 value;
    // Full-width pointer, written only in host form; a real host pointer can lose its upper half
    // in a 4-byte word, so tests that embed one use LayoutForm::Host.
    uintptr_t address = 0;
    bool isAddress = false;
};

// Fills both representations, so the same command list can be serialised in any form.
LayoutWord LayoutAddr(uintptr_t address) {
    return {static_cast<u32>(address), address, true};
}

using LayoutCommand = std::vector<LayoutWord>;

// The order matters: the camera test compares these values, cast to int, with the result of
// GeoLayout_DetectForm, so Host, Raw and Lifted must stay 0, 1 and 2.
enum class LayoutForm { Host, Raw, Lifted };

// Also supplies the parameterised test names, so the strings must stay alphanumeric for
// GoogleTest.
const char* LayoutFormName(LayoutForm f) {
    return f == LayoutForm::Host ? "host" : f == LayoutForm::Raw ? "raw" : "lifted";
}

// A layout stream written out in one of the three forms, kept registered where its form needs it.
class LayoutStream {
public:
    LayoutStream(LayoutForm form, std::initializer_list<LayoutCommand> commands) : mForm(form) {
        // The buffer is filled completely before it is registered, because a later append could
        // reallocate mBytes and leave the registered pointer dangling.
        for (const LayoutCommand& c : commands) {
            for (const LayoutWord& w : c) {
                Put(w);
            }
        }
        if (form == LayoutForm::Raw) {
            Port_VAlloc(mBytes.data(), static_cast<u32>(mBytes.size()), 0x80200000u);
        } else if (form == LayoutForm::Lifted) {
            // The symbol shares its start address with the image in mImages and counts the stream
            // in 4-byte elements, so a 24-byte stream has 6.
            mSym = {0x80100000u,  static_cast<u32>(mBytes.size()), static_cast<u32>(mBytes.size() / 4), 0, 0, 0, 0,
                    mBytes.data()};
            // These tables point at this object's own members, so they stay valid only while the
            // object exists and is not moved.
            mTables = {mImages, 1, &mSym, 1, mTypes, 1, mOps, 1, nullptr, 0, nullptr, 0, nullptr, 0, -1};
            Port::Lift::SetTables(&mTables);
        }
    }
    ~LayoutStream() {
        if (mForm == LayoutForm::Raw) {
            // Uses the same pointer that was registered; this works because mBytes never grows
            // after construction.
            Port_VFree(mBytes.data());
        } else if (mForm == LayoutForm::Lifted) {
            // Has to run before the members die, since the installed tables point into them.
            Port::Lift::Reset();
        }
    }
    // A copy would carry table pointers into the source object, and its destructor would
    // unregister memory it never registered.
    LayoutStream(const LayoutStream&) = delete;
    LayoutStream& operator=(const LayoutStream&) = delete;

    uintptr_t Address() { return reinterpret_cast<uintptr_t>(mBytes.data()); }
    size_t Size() const { return mBytes.size(); }

private:
    // Encodes one word according to the form, so a command's byte size is its word count times 8
    // in host form and times 4 in the packed ones.
    void Put(const LayoutWord& w) {
        if (mForm == LayoutForm::Host) {
            // A plain value is zero-extended into its slot, while an address keeps its full width.
            const u64 slot = w.isAddress ? static_cast<u64>(w.address) : w.value;
            Append(&slot, 8);
        } else {
            u32 v = w.value;
            if (mForm == LayoutForm::Raw) {
                // Raw streams hold big-endian words: on a little-endian host, 0x05000000 ends up
                // in memory as the bytes 05 00 00 00, with the opcode first.
                v = __builtin_bswap32(v);
            }
            Append(&v, 4);
        }
    }
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const u8*>(p);
        mBytes.insert(mBytes.end(), b, b + n);
    }

    LayoutForm mForm;
    std::vector<u8> mBytes;
    const FLiftImage mImages[1] = {{"layouts", 0x80100000u, 0}};
    const FLiftType mTypes[1] = {{4, 4, 0, 1}};
    const FLiftOp mOps[1] = {{FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0}};
    // Filled in the constructor rather than here, because it needs the final buffer address and
    // size.
    FLiftSym mSym{};
    Port::Lift::Tables mTables{};
};

// The opcode is the top byte of a command's first word, so this is opcode 0x05 with no operands.
const LayoutCommand kLayoutOpen = {{0x05000000}};
const LayoutCommand kLayoutClose = {{0x06000000}};
const LayoutCommand kLayoutEnd = {{0x01000000}};
const LayoutCommand kLayoutContainer = {{0x09000000}};

// Runs one command list in each form, so a difference in decoding shows up as a failure in a
// single named variant.
class GeoLayoutForms : public SceneTest, public ::testing::WithParamInterface<LayoutForm> {};

TEST_P(GeoLayoutForms, CameraWithChildrenReadsTheSameInEveryForm) {
    // A camera at (0, 0) 320 x 240 with a 30-degree view, target (10, 20, 30), pitch 0, yaw 90, distance 100.
    LayoutStream stream(GetParam(),
                        {{{0x0B00001E}, {0x00000000}, {0x014000F0}, {0x000A0014}, {0x001E0000}, {0x005A0064}},
                         kLayoutOpen,
                         kLayoutContainer,
                         {{0x1400FF4C}, {0x002D0001}, {0xC8640032}},
                         {{0x22030000}, LayoutAddr(0x06001234)},
                         kLayoutClose,
                         kLayoutEnd});
    // The camera's operands are packed as 16-bit halves: 0x014000F0 gives width 0x0140 = 320 and
    // height 0x00F0 = 240, and the low half of the first word, 0x001E, gives the 30-degree view.
    auto* camera = reinterpret_cast<CameraNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(camera, nullptr) << LayoutFormName(GetParam());
    // The stream is still registered at this point, which the packed forms need for the lookup.
    EXPECT_EQ(GeoLayout_DetectForm(reinterpret_cast<void*>(stream.Address())), static_cast<int>(GetParam()));
    EXPECT_EQ(camera->node.type, GEO_NODE_CAMERA);
    EXPECT_EQ(camera->viewport.width, 320);
    EXPECT_EQ(camera->viewport.height, 240);
    EXPECT_FLOAT_EQ(camera->perspective.verticalFieldOfView, 30.0f);
    EXPECT_FLOAT_EQ(camera->view.targetPosition.z, 30.0f);
    // The eye lies the full distance of 100 from the target along x: 10 + 100 = 110.
    EXPECT_NEAR(camera->view.eyePosition.x, 110.0f, 0.01f) << "yaw 90 degrees looks along +x";
    const std::vector<GraphNode*> kids = Children(&camera->node);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->type, GEO_NODE_CONTAINER);
    auto* light = reinterpret_cast<GeoLightNode*>(kids[1]);
    ASSERT_EQ(light->node.type, GEO_NODE_LIGHT);
    EXPECT_EQ(light->rotationX, 8192);
    // The light word 0x002D0001 holds 45 and 1 degrees; 1 * 65536 / 360 is 182.04, which is cut to
    // 182.
    EXPECT_EQ(light->rotationY, 182);
    EXPECT_EQ(light->color, 0xC8640032u);
    auto* list = reinterpret_cast<GeoDisplayListNode*>(kids[2]);
    ASSERT_EQ(list->node.type, GEO_NODE_DISPLAY_LIST);
    EXPECT_EQ(list->node.renderLayer, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->displayList), 0x06001234u) << "list addresses stay unconverted";
}

INSTANTIATE_TEST_SUITE_P(AllForms, GeoLayoutForms,
                         ::testing::Values(LayoutForm::Host, LayoutForm::Raw, LayoutForm::Lifted),
                         [](const auto& form) { return std::string(LayoutFormName(form.param)); });

class GeoLayoutTest : public SceneTest {};

// Six words take 6 * 8 = 48 bytes as host slots and 6 * 4 = 24 bytes when packed; the size follows
// from the form and not from the command.
TEST_F(GeoLayoutTest, CameraTakesFortyEightBytesInHostFormAndTwentyFourPacked) {
    const LayoutCommand camera = {{0x0B00001E}, {0}, {0x014000F0}, {0}, {0}, {0}};
    LayoutStream host(LayoutForm::Host, {camera});
    LayoutStream raw(LayoutForm::Raw, {camera});
    EXPECT_EQ(host.Size(), 48u);
    EXPECT_EQ(raw.Size(), 24u);
}

// Degrees as stored in the layout, with the expected angle in units of 65536 per full turn.
struct GeoAngleCase {
    s16 degrees;
    s16 binary;
};

class GeoLayoutAngles : public SceneTest, public ::testing::WithParamInterface<GeoAngleCase> {};

TEST_P(GeoLayoutAngles, LightDegreesBecomeTruncatedBinaryAngles) {
    const GeoAngleCase c = GetParam();
    // The cast through u16 stops sign extension. For -90 each half is 0xFFA6 and the word is
    // 0xFFA6FFA6; without it, the low half would spread ones over the upper half and turn
    // rotationX into -1 degree.
    const u32 w1 = static_cast<u32>(static_cast<u16>(c.degrees)) << 16 | static_cast<u16>(c.degrees);
    LayoutStream stream(LayoutForm::Host, {{{0x14000000}, {w1}, {0xFFFFFF64}}, kLayoutEnd});
    auto* light = reinterpret_cast<GeoLightNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->rotationX, c.binary);
    EXPECT_EQ(light->rotationY, c.binary);
}

// The -1 case separates truncation from rounding down: -182.04 must become -182, not -183. The 180
// case gives 32768, which wraps to -32768 in an s16.
INSTANTIATE_TEST_SUITE_P(Degrees, GeoLayoutAngles,
                         ::testing::Values(GeoAngleCase{-90, -16384}, GeoAngleCase{45, 8192}, GeoAngleCase{1, 182},
                                           GeoAngleCase{-1, -182}, GeoAngleCase{180, -32768}));

// The mapping from bits to mode is not the identity, so each of the four bit patterns is listed
// with its result.
struct GeoPartModeCase {
    u32 bits;
    u8 mode;
};

class GeoLayoutPartModes : public SceneTest, public ::testing::WithParamInterface<GeoPartModeCase> {};

TEST_P(GeoLayoutPartModes, AnimatedPartModeComesFromBitsEightAndNine) {
    // The first word holds matrix slot 0x05 in bits 16 to 23 and channel group 0x07 in the low
    // byte, and the mode bits are ORed in between. The next six halves are translation 1, 2, 3 and
    // rotation 4, 5, 6. The scales are 16.16 fixed point, so 0x20000 is 2.0 and 0x8000 is 0.5.
    LayoutStream stream(
        LayoutForm::Host,
        {{{0x1D050007 | GetParam().bits}, {0x00010002}, {0x00030004}, {0x00050006}, {0x10000}, {0x20000}, {0x8000}},
         kLayoutEnd});
    auto* part = reinterpret_cast<GeoAnimatedPartNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->transformMode, GetParam().mode);
    EXPECT_EQ(part->matrixSlot, 5);
    // Stays 7 for every parameter, which shows that the mode bits do not leak into the group.
    EXPECT_EQ(part->channelGroup, 7);
    EXPECT_EQ(part->translation.z, 3);
    EXPECT_EQ(part->rotation.x, 4);
    EXPECT_FLOAT_EQ(part->scale.y, 2.0f);
    EXPECT_FLOAT_EQ(part->scale.z, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Bits, GeoLayoutPartModes,
                         ::testing::Values(GeoPartModeCase{0x000, 1}, GeoPartModeCase{0x100, 0},
                                           GeoPartModeCase{0x300, 2}, GeoPartModeCase{0x200, 3}));

TEST_F(GeoLayoutTest, TextFontArgumentIsSignedAndTextIsConverted) {
    static const char kText[] = "HELLO";
    // The first word splits into opcode 0x26, layer 0x02, font 0x0A = 10 and argument 0xFF, which
    // must be sign-extended to -1 instead of read as 255.
    LayoutStream stream(
        LayoutForm::Host,
        {{{0x26020AFF}, {0x00100020}, {0x00300040}, LayoutAddr(reinterpret_cast<uintptr_t>(kText)), {0x11223344}},
         kLayoutEnd});
    auto* text = reinterpret_cast<GeoTextNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fontArg, -1);
    EXPECT_EQ(text->font, 10);
    EXPECT_EQ(text->node.renderLayer, 2);
    EXPECT_EQ(text->h, 0x40);
    EXPECT_EQ(text->text, kText);
    EXPECT_EQ(text->color, 0x11223344u);
}

TEST_F(GeoLayoutTest, ShadowTakesItsShapeAndHeightFromTheFirstWordAndItsScalesFromTheSecond) {
    // Raw form also checks that halves and bytes are taken from the swapped word: 0x18010032 gives
    // shape 1 and height 0x32 = 50, and 0x00960064 gives scales 150 and 100.
    LayoutStream stream(LayoutForm::Raw, {{{0x18010032}, {0x00960064}}, kLayoutEnd});
    auto* shadow = reinterpret_cast<GeoShadowNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(shadow, nullptr);
    ASSERT_EQ(shadow->node.type, GEO_NODE_SHADOW);
    EXPECT_EQ(shadow->shape, 1);
    EXPECT_EQ(shadow->heightOffset, 50);
    EXPECT_EQ(shadow->scaleXPercent, 150);
    EXPECT_EQ(shadow->scaleZPercent, 100);
}

TEST_F(GeoLayoutTest, BranchAndLinkEndRestoresTheCallersLevel) {
    // The sub-layout opens two levels and ends without closing them.
    LayoutStream sub(LayoutForm::Host, {kLayoutOpen, kLayoutContainer, kLayoutOpen, kLayoutContainer, kLayoutEnd});
    // Built after the sub-layout, because the call command embeds that stream's buffer address.
    LayoutStream main(LayoutForm::Host, {kLayoutContainer,
                                         kLayoutOpen,
                                         {{0x00000000}, LayoutAddr(sub.Address())},
                                         kLayoutContainer,
                                         kLayoutClose,
                                         kLayoutEnd});
    GraphNode* root = GeoLayout_Process(mNodes, main.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    ASSERT_EQ(kids.size(), 2u) << "the container after the call hangs at the caller's level";
    // The first child is the sub-layout's outer container, and its one child is the container from
    // the second open.
    EXPECT_EQ(Children(kids[0]).size(), 1u);
}

// The top frame's return position is 0, which ends the run; it is no console address to look up (address 0 would
// be console RAM, and asking the lifted data about it is reported on standard error).
TEST_F(GeoLayoutTest, EndOfTheTopLevelStopsWithoutLookingUpAddressZero) {
    Fakes::StderrCapture err;
    LayoutStream stream(LayoutForm::Host, {kLayoutContainer, kLayoutOpen, kLayoutContainer, kLayoutClose, kLayoutEnd});
    EXPECT_NE(GeoLayout_Process(mNodes, stream.Address()), nullptr);
    EXPECT_EQ(err.Text(), "");
}

TEST_F(GeoLayoutTest, BranchReturnsAfterItselfWithTheLevelTheSubLayoutLeft) {
    // Opcode 0x04 returns without restoring the level, unlike the end command in the call test
    // above. The main layout's second container therefore becomes a child of the root instead of a
    // second top-level node.
    LayoutStream sub(LayoutForm::Host, {kLayoutOpen, kLayoutContainer, {{0x04000000}}});
    LayoutStream main(LayoutForm::Host,
                      {kLayoutContainer, {{0x03000000}, LayoutAddr(sub.Address())}, kLayoutContainer, kLayoutEnd});
    GraphNode* root = GeoLayout_Process(mNodes, main.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    ASSERT_EQ(kids.size(), 2u) << "the level opened in the sub-layout is still open";
}

TEST_F(GeoLayoutTest, OpcodeAboveTheTableIsReportedAndStopsTheRun) {
    Fakes::StderrCapture err;
    LayoutStream stream(LayoutForm::Host, {{{0x27000000}}, kLayoutContainer, kLayoutEnd});
    // The result is null because the bad command comes first: the run stops before the container
    // that would have become the root.
    EXPECT_EQ(GeoLayout_Process(mNodes, stream.Address()), nullptr);
    EXPECT_TRUE(err.Contains("[geo] bad command 0x27 at ")) << err.Text();
}

TEST_F(GeoLayoutTest, NoopCommandAdvancesOneWord) {
    // If the command took two words, the first container would be swallowed and the second would
    // become a root without children, so the child count below checks the advance.
    LayoutStream stream(LayoutForm::Raw,
                        {{{0x12000000}}, kLayoutContainer, kLayoutOpen, kLayoutContainer, kLayoutClose, kLayoutEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Children(root).size(), 1u);
}

TEST_F(GeoLayoutTest, NestingPastThirtyTwoLevelsIsReportedAndStops) {
    // 40 opens in a row, each followed by a container.
    std::vector<u64> words = {0x09000000};
    for (int i = 0; i < 40; i++) {
        words.push_back(0x05000000);
        words.push_back(0x09000000);
    }
    words.push_back(0x01000000);
    Fakes::StderrCapture err;
    GraphNode* root = GeoLayout_Process(mNodes, reinterpret_cast<uintptr_t>(words.data()));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(err.Contains("[geo] layout nests deeper than 32 levels")) << err.Text();
    int depth = 0;
    // Follows first children only, which is enough because each level holds a single container.
    for (GraphNode* n = root; n->children != nullptr; n = n->children) {
        depth++;
    }
    // The root sits at level 0 and the deepest node at the last level, so the links between them
    // number one less than the levels.
    EXPECT_EQ(depth, GEO_LAYOUT_LEVELS - 1);
}

TEST_F(GeoLayoutTest, BranchLoopOverflowingTheStackIsReportedAndStops) {
    std::vector<u64> words = {0x09000000, 0x03000000, 0};
    // Must be set once the vector has its final size, since growth would move the slot being
    // pointed to. Each pass saves another return position and never returns, so only the stack
    // limit ends the run.
    words[2] = reinterpret_cast<uintptr_t>(&words[1]); // a branch onto itself
    Fakes::StderrCapture err;
    EXPECT_NE(GeoLayout_Process(mNodes, reinterpret_cast<uintptr_t>(words.data())), nullptr);
    EXPECT_TRUE(err.Contains("[geo] layout stack overflows its 16 entries")) << err.Text();
}

TEST_F(GeoLayoutTest, EndAtTopLevelWithoutFrameStopsCleanly) {
    // The container after the end command is a trap for a run that fails to stop; the null command
    // pointer below shows that the interpreter finished.
    LayoutStream stream(LayoutForm::Host, {kLayoutContainer, kLayoutEnd, kLayoutContainer});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(gGeoLayout.geoLayoutCommand, nullptr);
}

TEST_F(GeoLayoutTest, ExhaustedPoolConsumesCommandsWithoutNodes) {
    // Leaves room for half a camera beyond the pool header, so the camera allocation fails while
    // both containers still fit.
    MainPoolState* tiny = MainPool_AllocState(sizeof(MainPoolState) + sizeof(CameraNode) / 2, MAIN_POOL_SIDE_LEFT);
    ASSERT_NE(tiny, nullptr);
    LayoutStream stream(LayoutForm::Host, {kLayoutContainer,
                                           kLayoutOpen,
                                           {{0x0B00001E}, {0}, {0x014000F0}, {0}, {0}, {0}},
                                           kLayoutContainer,
                                           kLayoutClose,
                                           kLayoutEnd});
    GraphNode* root = GeoLayout_Process(tiny, stream.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    ASSERT_EQ(kids.size(), 1u) << "the camera did not fit; the container after it did";
    EXPECT_EQ(kids[0]->type, GEO_NODE_CONTAINER);
}

TEST_F(GeoLayoutTest, CallbackArgumentAndInstallCode) {
    static int sCalls = 0;
    static s32 sCode = -1;
    // Statics keep their values when the test is repeated in one process, so the count starts from
    // zero here.
    sCalls = 0;
    // The lambda captures nothing, which lets it convert to a plain function pointer; that is why
    // the counters are static.
    GraphNodeCallback cb = [](s32 code, GraphNode*) -> s32 {
        sCalls++;
        sCode = code;
        return 0;
    };
    static int sArg;
    LayoutStream stream(
        LayoutForm::Host,
        {kLayoutContainer,
         {{0x08000000}, LayoutAddr(reinterpret_cast<uintptr_t>(cb)), LayoutAddr(reinterpret_cast<uintptr_t>(&sArg))},
         kLayoutEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    // Processing the layout calls the callback once, with the install code, before any other use
    // of the graph.
    EXPECT_EQ(sCalls, 1);
    EXPECT_EQ(sCode, GEO_CALLBACK_INSTALLED);
    EXPECT_EQ(root->callbackArg, &sArg);
}

TEST_F(GeoLayoutTest, LaterTopLevelNodesAreNotAttached) {
    LayoutStream stream(LayoutForm::Host, {kLayoutContainer, kLayoutContainer, kLayoutEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->children, nullptr);
    // The function returns the first top-level node, while the current-node list moves on to the
    // latest one.
    EXPECT_NE(gGeoLayout.curGraphNodeList[0], root) << "the second is recorded at level 0";
}

} // namespace
