/*
 * Feeds small hand-written geo layouts to GeoLayout_Process and checks the node tree it returns,
 * the messages it prints and the state it leaves behind. LayoutStream turns lists of words into
 * bytes in one of three encodings and registers the two packed ones with the memory map or the
 * lifting. One suite runs the same layout in all three; the other tests take single commands,
 * nesting, branches and failures. A stream has to outlive the last use of its address, and a
 * sub-layout has to be built before the layout that branches to it.
 */
#include "SceneGraphFixture.h"

#include "fakes/StderrCapture.h"
#include "port/lift/frist_lift.h"
#include "port/memmap/memmap.h"

#include <cstring>
#include <initializer_list>
#include <string>

using namespace SceneTesting;

namespace {

// One word of a command: a value, or an address operand (a whole slot in host form).
struct LayoutWord {
    u32 value;
    uintptr_t address = 0;
    bool isAddress = false;
};

// The packed forms write only the low 32 bits, kept in value. The host form writes the whole
// address, so a real pointer such as a callback needs that form.
LayoutWord A(uintptr_t address) {
    return {static_cast<u32>(address), address, true};
}

using Command = std::vector<LayoutWord>;

// The order matters: a test compares the result of GeoLayout_DetectForm with these values, 0, 1
// and 2.
enum class Form { Host, Raw, Lifted };

const char* FormName(Form f) {
    return f == Form::Host ? "host" : f == Form::Raw ? "raw" : "lifted";
}

// A layout stream written out in one of the three forms, kept registered where its form needs it.
class LayoutStream {
public:
    LayoutStream(Form form, std::initializer_list<Command> commands) : mForm(form) {
        for (const Command& c : commands) {
            for (const LayoutWord& w : c) {
                Put(w);
            }
        }
        // Registration waits until all words are in, since appending can move the vector's storage
        // and leave the registered address stale.
        if (form == Form::Raw) {
            Port_VAlloc(mBytes.data(), static_cast<u32>(mBytes.size()), 0x80200000u);
        } else if (form == Form::Lifted) {
            // The symbol spans the whole stream, given as a byte size and as a number of 4-byte
            // words: 24 bytes are 6 words.
            mSym = {0x80100000u,  static_cast<u32>(mBytes.size()), static_cast<u32>(mBytes.size() / 4), 0, 0, 0, 0,
                    mBytes.data()};
            mTables = {mImages, 1, &mSym, 1, mTypes, 1, mOps, 1, nullptr, 0, nullptr, 0, nullptr, 0, -1};
            Port::Lift::SetTables(&mTables);
        }
    }
    // The registration has to end before mBytes and the table members are destroyed; the host form
    // registered nothing.
    ~LayoutStream() {
        if (mForm == Form::Raw) {
            Port_VFree(mBytes.data());
        } else if (mForm == Form::Lifted) {
            Port::Lift::Reset();
        }
    }
    // mTables points at this object's own members and the destructor ends the registration, so a
    // copy would break both.
    LayoutStream(const LayoutStream&) = delete;
    LayoutStream& operator=(const LayoutStream&) = delete;

    uintptr_t Address() { return reinterpret_cast<uintptr_t>(mBytes.data()); }
    size_t Size() const { return mBytes.size(); }

private:
    // On a little-endian host 0x0B00001E becomes 1E 00 00 0B and four zero bytes in host form, 0B
    // 00 00 1E in raw form and 1E 00 00 0B in lifted form.
    void Put(const LayoutWord& w) {
        if (mForm == Form::Host) {
            const u64 slot = w.isAddress ? static_cast<u64>(w.address) : w.value;
            Append(&slot, 8);
        } else {
            u32 v = w.value;
            if (mForm == Form::Raw) {
                v = __builtin_bswap32(v);
            }
            Append(&v, 4);
        }
    }
    void Append(const void* p, size_t n) {
        const auto* b = static_cast<const u8*>(p);
        mBytes.insert(mBytes.end(), b, b + n);
    }

    Form mForm;
    std::vector<u8> mBytes;
    const FLiftImage mImages[1] = {{"layouts", 0x80100000u, 0}};
    const FLiftType mTypes[1] = {{4, 4, 0, 1}};
    const FLiftOp mOps[1] = {{FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0}};
    FLiftSym mSym{};
    Port::Lift::Tables mTables{};
};

// The top byte of a command's first word is its opcode; the lower three bytes are left for small
// arguments.
const Command kOpen = {{0x05000000}};
const Command kClose = {{0x06000000}};
const Command kEnd = {{0x01000000}};
const Command kContainer = {{0x09000000}};

class GeoLayoutForms : public SceneTest, public ::testing::WithParamInterface<Form> {};

TEST_P(GeoLayoutForms, CameraWithChildrenReadsTheSameInEveryForm) {
    // A camera at (0, 0) 320 x 240 with a 30-degree view, target (10, 20, 30), pitch 0, yaw 90, distance 100.
    LayoutStream stream(GetParam(),
                        {{{0x0B00001E}, {0x00000000}, {0x014000F0}, {0x000A0014}, {0x001E0000}, {0x005A0064}},
                         kOpen,
                         kContainer,
                         {{0x1400FF4C}, {0x002D0001}, {0xC8640032}},
                         {{0x22030000}, A(0x06001234)},
                         kClose,
                         kEnd});
    auto* camera = reinterpret_cast<CameraNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(camera, nullptr) << FormName(GetParam());
    EXPECT_EQ(GeoLayout_DetectForm(reinterpret_cast<void*>(stream.Address())), static_cast<int>(GetParam()));
    EXPECT_EQ(camera->node.type, GEO_NODE_CAMERA);
    EXPECT_EQ(camera->viewport.width, 320);
    EXPECT_EQ(camera->viewport.height, 240);
    EXPECT_FLOAT_EQ(camera->perspective.verticalFieldOfView, 30.0f);
    EXPECT_FLOAT_EQ(camera->view.targetPosition.z, 30.0f);
    // The eye's x is the target's 10 plus the whole distance of 100.
    EXPECT_NEAR(camera->view.eyePosition.x, 110.0f, 0.01f) << "yaw 90 degrees looks along +x";
    const std::vector<GraphNode*> kids = Children(&camera->node);
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->type, GEO_NODE_CONTAINER);
    auto* light = reinterpret_cast<GeoLightNode*>(kids[1]);
    ASSERT_EQ(light->node.type, GEO_NODE_LIGHT);
    // The word 0x002D0001 holds 45 and 1 degrees; at 65536 / 360 units per degree they give 8192
    // and 182.
    EXPECT_EQ(light->rotationX, 8192);
    EXPECT_EQ(light->rotationY, 182);
    EXPECT_EQ(light->color, 0xC8640032u);
    auto* list = reinterpret_cast<GeoDisplayListNode*>(kids[2]);
    ASSERT_EQ(list->node.type, GEO_NODE_DISPLAY_LIST);
    EXPECT_EQ(list->node.renderLayer, 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(list->displayList), 0x06001234u) << "list addresses stay unconverted";
}

// GoogleTest accepts only letters, digits and underscores in these names, so a new form needs a
// plain word in FormName.
INSTANTIATE_TEST_SUITE_P(AllForms, GeoLayoutForms, ::testing::Values(Form::Host, Form::Raw, Form::Lifted),
                         [](const auto& info) { return std::string(FormName(info.param)); });

class GeoLayout : public SceneTest {};

TEST_F(GeoLayout, CameraTakesFortyEightBytesInHostFormAndTwentyFourPacked) {
    // The command has six words: 6 * 8 bytes against 6 * 4.
    const Command camera = {{0x0B00001E}, {0}, {0x014000F0}, {0}, {0}, {0}};
    LayoutStream host(Form::Host, {camera});
    LayoutStream raw(Form::Raw, {camera});
    EXPECT_EQ(host.Size(), 48u);
    EXPECT_EQ(raw.Size(), 24u);
}

struct AngleCase {
    s16 degrees;
    s16 binary;
};

class GeoLayoutAngles : public SceneTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(GeoLayoutAngles, LightDegreesBecomeTruncatedBinaryAngles) {
    const AngleCase c = GetParam();
    // Going through u16 first keeps the sign bits of a negative angle out of the upper half: -90
    // gives 0xFFA6FFA6.
    const u32 w1 = static_cast<u32>(static_cast<u16>(c.degrees)) << 16 | static_cast<u16>(c.degrees);
    LayoutStream stream(Form::Host, {{{0x14000000}, {w1}, {0xFFFFFF64}}, kEnd});
    auto* light = reinterpret_cast<GeoLightNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->rotationX, c.binary);
    EXPECT_EQ(light->rotationY, c.binary);
}

// One degree below zero is -182.04 units and must give -182, so the cut goes toward zero and not
// down. 180 degrees is 32768, which wraps to -32768 in 16 bits.
INSTANTIATE_TEST_SUITE_P(Degrees, GeoLayoutAngles,
                         ::testing::Values(AngleCase{-90, -16384}, AngleCase{45, 8192}, AngleCase{1, 182},
                                           AngleCase{-1, -182}, AngleCase{180, -32768}));

struct PartModeCase {
    u32 bits;
    u8 mode;
};

class GeoLayoutPartModes : public SceneTest, public ::testing::WithParamInterface<PartModeCase> {};

// In the first word 5 is the matrix slot and 7 the channel group, with the mode bits between them.
// The next three words pack translation (1, 2, 3) and rotation (4, 5, 6) as halves. The scales are
// 16.16 fixed point, so 0x20000 is 2.0 and 0x8000 is 0.5.
TEST_P(GeoLayoutPartModes, AnimatedPartModeComesFromBitsEightAndNine) {
    LayoutStream stream(
        Form::Host,
        {{{0x1D050007 | GetParam().bits}, {0x00010002}, {0x00030004}, {0x00050006}, {0x10000}, {0x20000}, {0x8000}},
         kEnd});
    auto* part = reinterpret_cast<GeoAnimatedPartNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->transformMode, GetParam().mode);
    EXPECT_EQ(part->matrixSlot, 5);
    EXPECT_EQ(part->channelGroup, 7);
    EXPECT_EQ(part->translation.z, 3);
    EXPECT_EQ(part->rotation.x, 4);
    EXPECT_FLOAT_EQ(part->scale.y, 2.0f);
    EXPECT_FLOAT_EQ(part->scale.z, 0.5f);
}

// The two bits are not the mode itself: the values 0, 1, 2 and 3 map to modes 1, 0, 3 and 2.
INSTANTIATE_TEST_SUITE_P(Bits, GeoLayoutPartModes,
                         ::testing::Values(PartModeCase{0x000, 1}, PartModeCase{0x100, 0}, PartModeCase{0x300, 2},
                                           PartModeCase{0x200, 3}));

// 0x26020AFF splits into opcode 0x26, layer 2, font 10 and the argument 0xFF, which reads as -1.
TEST_F(GeoLayout, TextFontArgumentIsSignedAndTextIsConverted) {
    static const char kText[] = "HELLO";
    LayoutStream stream(
        Form::Host,
        {{{0x26020AFF}, {0x00100020}, {0x00300040}, A(reinterpret_cast<uintptr_t>(kText)), {0x11223344}}, kEnd});
    auto* text = reinterpret_cast<GeoTextNode*>(GeoLayout_Process(mNodes, stream.Address()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fontArg, -1);
    EXPECT_EQ(text->font, 10);
    EXPECT_EQ(text->node.renderLayer, 2);
    EXPECT_EQ(text->h, 0x40);
    // This compares pointers, not letters: the node must refer to the very same array.
    EXPECT_EQ(text->text, kText);
    EXPECT_EQ(text->color, 0x11223344u);
}

TEST_F(GeoLayout, BranchAndLinkEndRestoresTheCallersLevel) {
    // The sub-layout opens two levels and ends without closing them.
    LayoutStream sub(Form::Host, {kOpen, kContainer, kOpen, kContainer, kEnd});
    LayoutStream main(Form::Host, {kContainer, kOpen, {{0x00000000}, A(sub.Address())}, kContainer, kClose, kEnd});
    GraphNode* root = GeoLayout_Process(mNodes, main.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    // If the end command kept the sub-layout's level, the last container would hang deeper and
    // root would have a single child.
    ASSERT_EQ(kids.size(), 2u) << "the container after the call hangs at the caller's level";
    EXPECT_EQ(Children(kids[0]).size(), 1u);
}

TEST_F(GeoLayout, BranchReturnsAfterItselfWithTheLevelTheSubLayoutLeft) {
    LayoutStream sub(Form::Host, {kOpen, kContainer, {{0x04000000}}});
    LayoutStream main(Form::Host, {kContainer, {{0x03000000}, A(sub.Address())}, kContainer, kEnd});
    GraphNode* root = GeoLayout_Process(mNodes, main.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    // Command 0x04 returns without restoring the level. Were it restored, the last container would
    // land at level 0, unattached, and root would have one child.
    ASSERT_EQ(kids.size(), 2u) << "the level opened in the sub-layout is still open";
}

TEST_F(GeoLayout, OpcodeAboveTheTableIsReportedAndStopsTheRun) {
    Fakes::StderrCapture err;
    LayoutStream stream(Form::Host, {{{0x27000000}}, kContainer, kEnd});
    // Nothing comes before the bad command, so a null result also shows that the container after
    // it made no node.
    EXPECT_EQ(GeoLayout_Process(mNodes, stream.Address()), nullptr);
    EXPECT_TRUE(err.Contains("[geo] bad command 0x27 at ")) << err.Text();
}

TEST_F(GeoLayout, NoopCommandAdvancesOneWord) {
    // In raw form a word is 4 bytes; a longer skip would swallow the first container and change
    // the tree.
    LayoutStream stream(Form::Raw, {{{0x12000000}}, kContainer, kOpen, kContainer, kClose, kEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Children(root).size(), 1u);
}

TEST_F(GeoLayout, NestingPastThirtyTwoLevelsIsReportedAndStops) {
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
    // The root sits at level 0, so a full chain has one node per level and one link fewer than
    // there are levels.
    int depth = 0;
    for (GraphNode* n = root; n->children != nullptr; n = n->children) {
        depth++;
    }
    EXPECT_EQ(depth, GEO_LAYOUT_LEVELS - 1);
}

TEST_F(GeoLayout, BranchLoopOverflowingTheStackIsReportedAndStops) {
    std::vector<u64> words = {0x09000000, 0x03000000, 0};
    // Each pass through the branch saves another return position until the stack is full. The
    // target can be set only once the vector has its storage, and the vector must not grow
    // afterwards.
    words[2] = reinterpret_cast<uintptr_t>(&words[1]); // a branch onto itself
    Fakes::StderrCapture err;
    EXPECT_NE(GeoLayout_Process(mNodes, reinterpret_cast<uintptr_t>(words.data())), nullptr);
    EXPECT_TRUE(err.Contains("[geo] layout stack overflows its 16 entries")) << err.Text();
}

TEST_F(GeoLayout, EndAtTopLevelWithoutFrameStopsCleanly) {
    LayoutStream stream(Form::Host, {kContainer, kEnd, kContainer});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    // An end with no caller to return to leaves no next command.
    EXPECT_EQ(gGeoLayoutCommand, nullptr);
}

TEST_F(GeoLayout, ExhaustedPoolConsumesCommandsWithoutNodes) {
    // Room for the pool's own state and half a camera node, which is still enough for the
    // containers.
    MainPoolState* tiny = MainPool_AllocState(sizeof(MainPoolState) + sizeof(CameraNode) / 2, MAIN_POOL_SIDE_LEFT);
    ASSERT_NE(tiny, nullptr);
    // The camera's six words must be skipped even when no node is made: taken for a command, its
    // operand 0x014000F0 would have opcode 0x01, the end.
    LayoutStream stream(
        Form::Host, {kContainer, kOpen, {{0x0B00001E}, {0}, {0x014000F0}, {0}, {0}, {0}}, kContainer, kClose, kEnd});
    GraphNode* root = GeoLayout_Process(tiny, stream.Address());
    ASSERT_NE(root, nullptr);
    const std::vector<GraphNode*> kids = Children(root);
    ASSERT_EQ(kids.size(), 1u) << "the camera did not fit; the container after it did";
    EXPECT_EQ(kids[0]->type, GEO_NODE_CONTAINER);
}

TEST_F(GeoLayout, CallbackArgumentAndInstallCode) {
    // These are static because a lambda that becomes a plain function pointer cannot capture. The
    // count would survive a repeated run in the same process, so it is cleared below.
    static int sCalls = 0;
    static s32 sCode = -1;
    sCalls = 0;
    GraphNodeCallback cb = [](s32 code, GraphNode*) -> s32 {
        sCalls++;
        sCode = code;
        return 0;
    };
    static int sArg;
    LayoutStream stream(
        Form::Host,
        {kContainer, {{0x08000000}, A(reinterpret_cast<uintptr_t>(cb)), A(reinterpret_cast<uintptr_t>(&sArg))}, kEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(sCalls, 1);
    EXPECT_EQ(sCode, GEO_CALLBACK_INSTALLED);
    // The command changes the container made just before it and adds no node of its own.
    EXPECT_EQ(root->callbackArg, &sArg);
}

TEST_F(GeoLayout, LaterTopLevelNodesAreNotAttached) {
    LayoutStream stream(Form::Host, {kContainer, kContainer, kEnd});
    GraphNode* root = GeoLayout_Process(mNodes, stream.Address());
    ASSERT_NE(root, nullptr);
    // With no level opened there is no parent to link to, so the second container cannot be
    // reached from root.
    EXPECT_EQ(root->children, nullptr);
    EXPECT_NE(gCurGraphNodeList[0], root) << "the second is recorded at level 0";
}

} // namespace
