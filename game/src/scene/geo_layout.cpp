/*
 * Interprets a layout stream, a bytecode of 32-bit command words, and builds the tree of scene
 * nodes it describes from the caller's pool. GeoLayout_Process prepares the state, then takes the
 * opcode from the top byte of each command's first word and calls its handler from the jump table.
 * A handler reads its operands relative to the current position and must itself move that position
 * on, past the command or to another stream. Create commands hand their node to
 * GeoLayout_RegisterGraphNode, which hangs it under the node of the level above. A null position
 * ends the run, whether reached normally or through Stop. The whole state lives in gGeoLayout, so
 * runs may nest but not overlap in any other way.
 */
#include "game/scene/geo_layout.h"

#include "game/math/vector_math.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/memmap.h"
#include "port/lift/frist_lift.h"

#include <cstdio>
#include <cstring>

GeoLayoutState gGeoLayout;
// A namespace-scope constant, so the registration happens during static initialisation; its value
// is not read here.
[[maybe_unused]] const bool kGeoLayoutRegistered = Lumo::StateRecords::Register("layout interpreter", gGeoLayout);

namespace {

// A stream that never reaches its end (a jump onto itself) is cut off after this many commands.
constexpr u32 kLayoutCommandLimit = 1u << 20;

// ---- Words of the current command ----

size_t WordSize() {
    // Host streams keep each word in an 8-byte slot so that a slot can hold a full pointer; the
    // other forms use the console's 4 bytes.
    return gGeoLayout.geoPacked == GEO_FORM_HOST ? 8 : 4;
}

// Reads word k of the current command as a host integer, whatever the form. The raw bytes 0B 00 00
// 2D are swapped on a little-endian host to 0x0B00002D: opcode 11 with 45 in the low half. The
// copies avoid any need for alignment.
u32 GeoWord(int k) {
    if (gGeoLayout.geoPacked == GEO_FORM_HOST) {
        u64 slot;
        std::memcpy(&slot, gGeoLayout.geoLayoutCommand + 8 * k, sizeof slot);
        return static_cast<u32>(slot);
    }
    u32 w;
    std::memcpy(&w, gGeoLayout.geoLayoutCommand + 4 * k, sizeof w);
    return gGeoLayout.geoPacked == GEO_FORM_RAW ? __builtin_bswap32(w) : w;
}

// An address operand: the whole slot of a host word, the 32-bit console address otherwise.
uintptr_t Addr(int k) {
    if (gGeoLayout.geoPacked == GEO_FORM_HOST) {
        u64 slot;
        std::memcpy(&slot, gGeoLayout.geoLayoutCommand + 8 * k, sizeof slot);
        return static_cast<uintptr_t>(slot);
    }
    return GeoWord(k);
}

// Hi and Lo read signed halves: 0xFFF60014 gives -10 and 20.
s16 Hi(u32 w) {
    return static_cast<s16>(w >> 16);
}
s16 Lo(u32 w) {
    return static_cast<s16>(w & 0xFFFF);
}
// B2, B1 and B0 are the three bytes below the top one, which in word 0 holds the opcode.
u8 B2(u32 w) {
    return static_cast<u8>(w >> 16);
}
u8 B1(u32 w) {
    return static_cast<u8>(w >> 8);
}
u8 B0(u32 w) {
    return static_cast<u8>(w);
}

// Whole degrees to a binary angle, truncating.
s16 Deg(s16 degrees) {
    // 90 gives 16384. 270 gives 49152, which wraps to -16384, the same direction as a 16-bit
    // angle. The product is formed in int, so it cannot overflow.
    return static_cast<s16>((degrees * 32768) / 180);
}

// The word as 16.16 fixed point: 0x00008000 gives 0.5.
f32 Fixed16(u32 w) {
    return static_cast<f32>(w) / 65536.0f;
}

// Counts words, not bytes, so a handler's length holds for every form: 2 words are 16 bytes in a
// host stream and 8 in the others.
void AdvanceCommand(int words) {
    gGeoLayout.geoLayoutCommand += WordSize() * static_cast<size_t>(words);
}

// ---- Moving the position ----

void MoveTo(uintptr_t address) {
    // 0 is the top frame's return position and ends the run; converted, it would be looked up as console RAM.
    gGeoLayout.geoLayoutCommand = address != 0 ? static_cast<const u8*>(Util_ConvertAddrToVirtAddr(address)) : nullptr;
    // The form belongs to the position, not to the run: a jump or a return may lead from one form
    // into another, so it is determined again on each move.
    gGeoLayout.geoPacked = GeoLayout_DetectForm(gGeoLayout.geoLayoutCommand);
}

// Stops the run on a stream that would leave the interpreter's fixed tables.
void Stop(const char* why) {
    // Printed before the position is cleared, as the message shows where the stream stood.
    std::fprintf(stderr, "[geo] %s at %p (form %d)\n", why, static_cast<const void*>(gGeoLayout.geoLayoutCommand),
                 gGeoLayout.geoPacked);
    // This ends the loop in GeoLayout_Process, which still returns the root built so far.
    gGeoLayout.geoLayoutCommand = nullptr;
}

// On false the run is already stopped. The caller must not move afterwards, since a new position
// would set the run going again.
bool GeoPush(uintptr_t value) {
    if (gGeoLayout.geoLayoutStackIndex < 0 || gGeoLayout.geoLayoutStackIndex >= GEO_LAYOUT_STACK) {
        Stop("layout stack overflows its 16 entries");
        return false;
    }
    gGeoLayout.geoLayoutStack[gGeoLayout.geoLayoutStackIndex++] = value;
    return true;
}

// The node last registered on this level or, just after an open, still its parent. It is null
// while level 0 has none.
GraphNode* CurrentNode() {
    return gGeoLayout.curGraphNodeList[gGeoLayout.curGraphNodeIndex];
}

// Registers a node that a create command made and moves past the command, which is consumed either way.
void Created(void* node, int words) {
    // A null node, from a create call that failed, is ignored by the registration, so the stream
    // carries on without it.
    GeoLayout_RegisterGraphNode(static_cast<GraphNode*>(node));
    AdvanceCommand(words);
}

// ---- Commands ----

void GeoLayout_CmdBranchAndLink() {
    // A linked call pushes a frame of two entries: the position after this command, then the node
    // level and the caller's return index packed in one word. CmdEnd takes both back.
    const uintptr_t target = Addr(1);
    // Room for both entries is checked first, so the two pushes below cannot fail halfway through
    // a frame.
    if (gGeoLayout.geoLayoutStackIndex + 2 > GEO_LAYOUT_STACK) {
        Stop("layout stack overflows its 16 entries");
        return;
    }
    GeoPush(reinterpret_cast<uintptr_t>(gGeoLayout.geoLayoutCommand + 2 * WordSize()));
    // Level 3 with return index 2 is stored as 0x00030002.
    GeoPush((static_cast<uintptr_t>(static_cast<u16>(gGeoLayout.curGraphNodeIndex)) << 16) +
            static_cast<u16>(gGeoLayout.geoLayoutReturnIndex));
    // Marks the end of the new frame, which is where CmdEnd will look for it.
    gGeoLayout.geoLayoutReturnIndex = gGeoLayout.geoLayoutStackIndex;
    MoveTo(target);
}

// Unwinds to the frame of the last linked call, found through the return index rather than the
// stack top. Positions left above it by plain branches are dropped, and levels opened since the
// call are closed.
void GeoLayout_CmdEnd() {
    const s16 at = gGeoLayout.geoLayoutReturnIndex;
    if (at < 2 || at > GEO_LAYOUT_STACK) {
        Stop("layout stack underflows");
        return;
    }
    // With a return index of 4, entry 3 holds the packed word and entry 2 the position. 0x00030002
    // there restores return index 2 and level 3 and leaves the stack at 2.
    const uintptr_t saved = gGeoLayout.geoLayoutStack[at - 1];
    const auto returnIndex = static_cast<s16>(saved & 0xFFFF);
    const auto level = static_cast<s16>((saved >> 16) & 0xFFFF);
    // The top frame holds 0: the run ends at position null.
    if (returnIndex < 0 || returnIndex > GEO_LAYOUT_STACK || level < 0 || level >= GEO_LAYOUT_LEVELS) {
        Stop("layout stack holds no frame to end");
        return;
    }
    gGeoLayout.geoLayoutReturnIndex = returnIndex;
    gGeoLayout.curGraphNodeIndex = level;
    gGeoLayout.geoLayoutStackIndex = static_cast<s16>(at - 2);
    MoveTo(gGeoLayout.geoLayoutStack[gGeoLayout.geoLayoutStackIndex]);
}

void GeoLayout_CmdJump() {
    // Stack and level stay untouched, so an end or return in the new stream answers to whoever
    // entered the old one.
    MoveTo(Addr(1));
}

void GeoLayout_CmdBranch() {
    // A plain branch saves only the position, for CmdReturn. Levels the target opens or closes
    // therefore stay changed after the return, unlike with a linked call.
    const uintptr_t target = Addr(1);
    // The move depends on the push, because MoveTo would undo the stop after an overflow.
    if (GeoPush(reinterpret_cast<uintptr_t>(gGeoLayout.geoLayoutCommand + 2 * WordSize()))) {
        MoveTo(target);
    }
}

void GeoLayout_CmdReturn() {
    if (gGeoLayout.geoLayoutStackIndex <= 0 || gGeoLayout.geoLayoutStackIndex > GEO_LAYOUT_STACK) {
        Stop("layout stack underflows");
        return;
    }
    // With no branch pending in the top stream, this pops one of the zeros set by
    // GeoLayout_Process and so ends the run.
    MoveTo(gGeoLayout.geoLayoutStack[--gGeoLayout.geoLayoutStackIndex]);
}

// Goes one level down, so that the nodes created next become children of the current one.
void GeoLayout_CmdOpenNode() {
    if (gGeoLayout.curGraphNodeIndex + 1 >= GEO_LAYOUT_LEVELS) {
        Stop("layout nests deeper than 32 levels");
        return;
    }
    // The parent is copied to the new level, so a callback or flag command that comes before the
    // first child still applies to the parent.
    gGeoLayout.curGraphNodeList[gGeoLayout.curGraphNodeIndex + 1] =
        gGeoLayout.curGraphNodeList[gGeoLayout.curGraphNodeIndex];
    gGeoLayout.curGraphNodeIndex++;
    AdvanceCommand(1);
}

void GeoLayout_CmdCloseNode() {
    if (gGeoLayout.curGraphNodeIndex <= 0) {
        Stop("layout closes a level it never opened");
        return;
    }
    // The parent is current again, so the next created node becomes its sibling.
    gGeoLayout.curGraphNodeIndex--;
    AdvanceCommand(1);
}

void GeoLayout_CmdAttachNode() {
    // Hangs a node that already exists at the given address into the tree; nothing is allocated
    // from the pool.
    GeoLayout_RegisterGraphNode(static_cast<GraphNode*>(Util_ConvertAddrToVirtAddr(Addr(1))));
    AdvanceCommand(2);
}

void GeoLayout_CmdSetCallback() {
    GraphNode* node = CurrentNode();
    if (node != nullptr) {
        uintptr_t arg = Addr(2);
        // Only a value in the console's upper address range can be a pointer that needs resolving.
        // If the lookup yields no host pointer, the number is passed on as it is.
        if (arg >= 0x80000000u && arg <= 0xFFFFFFFFu) {
            const uintptr_t resolved = FLift_Resolve(static_cast<uint32_t>(arg));
            if (resolved >= (uintptr_t{1} << 32)) {
                arg = resolved;
            }
        }
        // The callback may run at once and process a layout of its own. RestoreRun has put this
        // run's position back by the time the call returns, so the advance below starts from the
        // right command.
        GeoNode_SetCallback(node, Addr(1), reinterpret_cast<void*>(arg));
    }
    AdvanceCommand(3);
}

void GeoLayout_CmdCreateContainer() {
    Created(GeoNode_CreateContainer(gGeoLayout.graphNodePool, nullptr), 1);
}

void GeoLayout_CmdCreateReference() {
    auto* target = static_cast<GraphNode*>(Util_ConvertAddrToVirtAddr(Addr(1)));
    Created(GeoNode_CreateWithReference(gGeoLayout.graphNodePool, nullptr, target), 2);
}

void GeoLayout_CmdCreateCamera() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    const u32 w4 = GeoWord(4);
    const u32 w5 = GeoWord(5);
    CameraNode* camera = GeoNode_CreateCamera(gGeoLayout.graphNodePool, nullptr, Hi(w1), Lo(w1), Hi(w2), Lo(w2));
    if (camera != nullptr) {
        // The view angle sits in the low half of the opcode word as a whole number.
        camera->perspective.verticalFieldOfView = static_cast<f32>(w0 & 0xFFFF);
        Vec3f target = {static_cast<f32>(Hi(w3)), static_cast<f32>(Lo(w3)), static_cast<f32>(Hi(w4))};
        Vec3f eye;
        // The stream gives the target plus two angles in degrees and a distance-like third value,
        // not an eye position, so the eye has to be worked out from the target.
        Camera_ComputeEyeFromAngles(&target, &eye, static_cast<f32>(Lo(w5)), Deg(Lo(w4)), Deg(Hi(w5)));
        camera->view.targetPosition = target;
        camera->view.eyePosition = eye;
    }
    Created(camera, 6);
}

void GeoLayout_CmdCreateType3() {
    Created(GeoNode_CreateType3(gGeoLayout.graphNodePool, nullptr, Lo(GeoWord(0))), 1);
}

void GeoLayout_CmdCreateType4() {
    Created(GeoNode_CreateType4(gGeoLayout.graphNodePool, nullptr, Lo(GeoWord(0))), 1);
}

void GeoLayout_CmdCreateOrtho() {
    // Only the low two bits count, which limits the argument to 0 to 3.
    Created(GeoNode_CreateOrtho(gGeoLayout.graphNodePool, nullptr, static_cast<s16>(Lo(GeoWord(0)) & 3)), 1);
}

void GeoLayout_CmdCreatePerspective() {
    Created(GeoNode_CreatePerspective(gGeoLayout.graphNodePool, nullptr, static_cast<s16>(Lo(GeoWord(0)) & 3)), 1);
}

void GeoLayout_CmdCreateBackground() {
    const u32 w0 = GeoWord(0);
    Created(GeoNode_CreateBackground(gGeoLayout.graphNodePool, nullptr, B2(w0), B1(w0), B0(w0)), 1);
}

void GeoLayout_CmdCreateClearDepth() {
    Created(GeoNode_CreateClearDepth(gGeoLayout.graphNodePool, nullptr), 1);
}

// The console's handler neither made a node nor moved on, so a stream holding it never ended.
void GeoLayout_CmdNoop() {
    AdvanceCommand(1);
}

void GeoLayout_CmdCreateFog() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    // The three bytes beside the opcode fill all but the last byte argument, so that one is the
    // constant 255.
    Created(GeoNode_CreateFog(gGeoLayout.graphNodePool, nullptr, Hi(w1), Lo(w1), B2(w0), B1(w0), B0(w0), 255), 2);
}

void GeoLayout_CmdCreateLight() {
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    // Word 2 carries no opcode, so all four of its bytes are operands, the top one included.
    Created(GeoNode_CreateLight(gGeoLayout.graphNodePool, nullptr, Deg(Hi(w1)), Deg(Lo(w1)), static_cast<u8>(w2 >> 24),
                                static_cast<u8>(w2 >> 16), static_cast<u8>(w2 >> 8), static_cast<u8>(w2)),
            3);
}

void GeoLayout_CmdSkip() {
    // Makes no node, but its two operand words must be passed over too, or the first of them would
    // be read as an opcode.
    AdvanceCommand(3);
}

void GeoLayout_CmdCreateAmbientLight() {
    const u32 w0 = GeoWord(0);
    Created(GeoNode_CreateAmbientLight(gGeoLayout.graphNodePool, nullptr, B2(w0), B1(w0), B0(w0)), 1);
}

void GeoLayout_CmdCreateTextureBank() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    // The three addresses go in as the stream holds them, unconverted; in a console form they are
    // 32-bit addresses and must not be read through here.
    Created(GeoNode_CreateTextureBank(gGeoLayout.graphNodePool, nullptr, Lo(w0), reinterpret_cast<GeoTexture*>(Addr(2)),
                                      Hi(w1), reinterpret_cast<GeoPalette*>(Addr(3)), Lo(w1),
                                      reinterpret_cast<Vtx*>(Addr(4))),
            5);
}

void GeoLayout_CmdCreateShadow() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    Created(GeoNode_CreateShadow(gGeoLayout.graphNodePool, nullptr, B2(w0), Hi(w1), Lo(w1), Lo(w0)), 2);
}

void GeoLayout_CmdCreateCullDistance() {
    const u32 w1 = GeoWord(1);
    Created(GeoNode_CreateCullDistance(gGeoLayout.graphNodePool, nullptr, Hi(w1), Lo(w1)), 2);
}

void GeoLayout_CmdCreateSwitchCase() {
    const u32 w0 = GeoWord(0);
    Created(GeoNode_CreateSwitchCase(gGeoLayout.graphNodePool, nullptr, B2(w0), Lo(w0)), 1);
}

void GeoLayout_CmdCreateTranslateRotate() {
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    // Six signed halves are packed without gaps: the rotation comes first, so word 2 holds the
    // last angle in its high half and the first translation value in its low half.
    Vec3s rotation = {Deg(Hi(w1)), Deg(Lo(w1)), Deg(Hi(w2))};
    Vec3f translation = {static_cast<f32>(Lo(w2)), static_cast<f32>(Hi(w3)), static_cast<f32>(Lo(w3))};
    Created(GeoNode_CreateTranslateRotate(gGeoLayout.graphNodePool, nullptr, &translation, &rotation), 4);
}

void GeoLayout_CmdCreateTranslate() {
    Vec3f vector = {Fixed16(GeoWord(1)), Fixed16(GeoWord(2)), Fixed16(GeoWord(3))};
    Created(GeoNode_CreateTranslate(gGeoLayout.graphNodePool, nullptr, &vector), 4);
}

void GeoLayout_CmdCreateAnimatedPart() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    // Bit 9 becomes bit 1 of the mode, and bit 8 becomes bit 0 inverted. A byte of 0, 1, 2 or 3 at
    // that place thus gives mode 1, 0, 3 or 2.
    const s16 mode = static_cast<s16>(((w0 >> 9) & 1) << 1 | (~(w0 >> 8) & 1));
    Vec3s translation = {Hi(w1), Lo(w1), Hi(w2)};
    // Unlike in the other commands with a rotation, these values are not in degrees and pass
    // through without Deg.
    Vec3s rotation = {Lo(w2), Hi(w3), Lo(w3)};
    Vec3f scale = {Fixed16(GeoWord(4)), Fixed16(GeoWord(5)), Fixed16(GeoWord(6))};
    Created(GeoNode_CreateAnimatedPart(gGeoLayout.graphNodePool, nullptr, B2(w0), mode, B0(w0), &translation, &rotation,
                                       &scale),
            7);
}

void GeoLayout_CmdCreateDisplayListPart() {
    const u32 w0 = GeoWord(0);
    Created(GeoNode_CreateDisplayListPart(gGeoLayout.graphNodePool, nullptr, B2(w0), reinterpret_cast<Gfx*>(Addr(1)),
                                          Lo(w0)),
            2);
}

void GeoLayout_CmdCreateModelPart() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    const u32 w4 = GeoWord(4);
    const u32 w5 = GeoWord(5);
    Vec3s rotation = {Deg(Hi(w1)), Deg(Lo(w1)), Deg(Hi(w2))};
    Vec3f position = {static_cast<f32>(Lo(w2)), static_cast<f32>(Hi(w3)), static_cast<f32>(Lo(w3))};
    // The scale is stored in hundredths, so 150 gives 1.5. The low half of word 5 is not read, but
    // the word still counts in the length of 6.
    Vec3f scale = {Hi(w4) / 100.0f, Lo(w4) / 100.0f, Hi(w5) / 100.0f};
    Created(GeoNode_CreateModelPart(gGeoLayout.graphNodePool, nullptr, Lo(w0), &position, &rotation, &scale), 6);
}

void GeoLayout_CmdCreateDisplayListMatrix() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    Vec3s rotation = {Deg(Hi(w1)), Deg(Lo(w1)), Deg(Hi(w2))};
    Vec3f translation = {static_cast<f32>(Lo(w2)), static_cast<f32>(Hi(w3)), static_cast<f32>(Lo(w3))};
    // The list address follows the transform here, in word 4, not directly after the opcode word.
    Created(GeoNode_CreateDisplayListMatrixFromTransform(gGeoLayout.graphNodePool, nullptr, B2(w0),
                                                         reinterpret_cast<Gfx*>(Addr(4)), &translation, &rotation),
            5);
}

void GeoLayout_CmdCreateBillboard() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    Vec3f position = {static_cast<f32>(Lo(w0)), static_cast<f32>(Hi(w1)), static_cast<f32>(Lo(w1))};
    // Word 2 is the 16.16 scale, with the list address after it in word 3.
    Created(GeoNode_CreateBillboard(gGeoLayout.graphNodePool, nullptr, B2(w0), reinterpret_cast<Gfx*>(Addr(3)),
                                    &position, Fixed16(GeoWord(2))),
            4);
}

void GeoLayout_CmdCreateDisplayList() {
    Created(
        GeoNode_CreateDisplayList(gGeoLayout.graphNodePool, nullptr, B2(GeoWord(0)), reinterpret_cast<Gfx*>(Addr(1))),
        2);
}

void GeoLayout_CmdCreateMaterial() {
    const u32 w0 = GeoWord(0);
    const u32 w2 = GeoWord(2);
    const u32 w3 = GeoWord(3);
    // The list address is word 1; the halves of word 2 and the four bytes of word 3 follow it.
    Created(GeoNode_CreateMaterial(gGeoLayout.graphNodePool, nullptr, B2(w0), Lo(w0), reinterpret_cast<Gfx*>(Addr(1)),
                                   Hi(w2), Lo(w2), static_cast<u8>(w3 >> 24), static_cast<u8>(w3 >> 16),
                                   static_cast<u8>(w3 >> 8), static_cast<u8>(w3)),
            4);
}

void GeoLayout_CmdCreateAnchor() {
    Created(GeoNode_CreateAnchor(gGeoLayout.graphNodePool, nullptr, Lo(GeoWord(0))), 1);
}

void GeoLayout_CmdSetNodeFlag4() {
    // Changes the current node instead of making one. With no node yet there is nothing to mark,
    // but the command is still consumed.
    if (GraphNode* node = CurrentNode()) {
        node->renderFlags |= GEO_CARRIER_RESTORE;
    }
    AdvanceCommand(1);
}

void GeoLayout_CmdCreateGroup() {
    const u32 w0 = GeoWord(0);
    const u32 w1 = GeoWord(1);
    const u32 w2 = GeoWord(2);
    const uintptr_t textAddr = Addr(3);
    const u32 w4 = GeoWord(4);
    // An address of 0 means no text and is passed on as null without being looked up.
    const auto* text = textAddr != 0 ? static_cast<const char*>(Util_ConvertAddrToVirtAddr(textAddr)) : nullptr;
    Created(GeoNode_CreateGroup(gGeoLayout.graphNodePool, nullptr, B2(w0), Hi(w1), Lo(w1), Hi(w2), Lo(w2), B1(w0),
                                static_cast<s8>(B0(w0)), text, static_cast<u8>(w4 >> 24), static_cast<u8>(w4 >> 16),
                                static_cast<u8>(w4 >> 8), static_cast<u8>(w4)),
            5);
}

// Everything a run keeps in the interpreter's globals.
struct LayoutRun {
    // Any field added to the interpreter state that a run changes has to be added here and in both
    // functions below, or a nested run will spoil it for the outer one.
    const u8* command;
    int packed;
    uintptr_t stack[GEO_LAYOUT_STACK];
    s16 stackIndex;
    s16 returnIndex;
    GraphNode* nodeList[GEO_LAYOUT_LEVELS];
    s16 nodeIndex;
    GraphNode* root;
    MainPoolState* pool;
};

LayoutRun SaveRun() {
    LayoutRun run{gGeoLayout.geoLayoutCommand,
                  gGeoLayout.geoPacked,
                  {},
                  gGeoLayout.geoLayoutStackIndex,
                  gGeoLayout.geoLayoutReturnIndex,
                  {},
                  gGeoLayout.curGraphNodeIndex,
                  gGeoLayout.curRootGraphNode,
                  gGeoLayout.graphNodePool};
    // The tables are copied whole, because a nested run starts again at level 0 and at the bottom
    // of the stack and overwrites the outer run's entries.
    std::memcpy(run.stack, gGeoLayout.geoLayoutStack, sizeof run.stack);
    std::memcpy(run.nodeList, gGeoLayout.curGraphNodeList, sizeof run.nodeList);
    return run;
}

void RestoreRun(const LayoutRun& run) {
    gGeoLayout.geoLayoutCommand = run.command;
    // The form goes back together with the position it describes; without it the next word would
    // be read with the wrong size or byte order.
    gGeoLayout.geoPacked = run.packed;
    std::memcpy(gGeoLayout.geoLayoutStack, run.stack, sizeof gGeoLayout.geoLayoutStack);
    gGeoLayout.geoLayoutStackIndex = run.stackIndex;
    gGeoLayout.geoLayoutReturnIndex = run.returnIndex;
    std::memcpy(gGeoLayout.curGraphNodeList, run.nodeList, sizeof gGeoLayout.curGraphNodeList);
    gGeoLayout.curGraphNodeIndex = run.nodeIndex;
    gGeoLayout.curRootGraphNode = run.root;
    gGeoLayout.graphNodePool = run.pool;
}

} // namespace

// Indexed by opcode, so the order is part of the stream format: 0x0B must stay the camera command.
// The last slot is null and has to remain beyond the opcode bound tested in GeoLayout_Process.
const GeoLayoutCommandProc GeoLayoutJumpTable[GEO_LAYOUT_TABLE_SLOTS] = {
    GeoLayout_CmdBranchAndLink,
    GeoLayout_CmdEnd,
    GeoLayout_CmdJump,
    GeoLayout_CmdBranch,
    GeoLayout_CmdReturn,
    GeoLayout_CmdOpenNode,
    GeoLayout_CmdCloseNode,
    GeoLayout_CmdAttachNode,
    GeoLayout_CmdSetCallback,
    GeoLayout_CmdCreateContainer,
    GeoLayout_CmdCreateReference,
    GeoLayout_CmdCreateCamera,
    GeoLayout_CmdCreateType3,
    GeoLayout_CmdCreateType4,
    GeoLayout_CmdCreateOrtho,
    GeoLayout_CmdCreatePerspective,
    GeoLayout_CmdCreateBackground,
    GeoLayout_CmdCreateClearDepth,
    GeoLayout_CmdNoop,
    GeoLayout_CmdCreateFog,
    GeoLayout_CmdCreateLight,
    GeoLayout_CmdSkip,
    GeoLayout_CmdCreateAmbientLight,
    GeoLayout_CmdCreateTextureBank,
    GeoLayout_CmdCreateShadow,
    GeoLayout_CmdCreateCullDistance,
    GeoLayout_CmdCreateSwitchCase,
    GeoLayout_CmdCreateTranslateRotate,
    GeoLayout_CmdCreateTranslate,
    GeoLayout_CmdCreateAnimatedPart,
    GeoLayout_CmdCreateDisplayListPart,
    GeoLayout_CmdCreateModelPart,
    GeoLayout_CmdCreateDisplayListMatrix,
    GeoLayout_CmdCreateBillboard,
    GeoLayout_CmdCreateDisplayList,
    GeoLayout_CmdCreateMaterial,
    GeoLayout_CmdCreateAnchor,
    GeoLayout_CmdSetNodeFlag4,
    GeoLayout_CmdCreateGroup,
    nullptr,
};

extern "C" {

int GeoLayout_DetectForm(const void* p) {
    if (p == nullptr) {
        // A null position is the end of a run and is never read, so the form only needs some valid
        // value.
        return GEO_FORM_HOST;
    }
    // Raw is tested first, so it wins if memory should answer to both raw and lifted.
    if (Port_VIsRaw(p) != 0 || FLift_IsRaw(p) != 0) {
        return GEO_FORM_RAW;
    }
    return FLift_IsLifted(p) != 0 ? GEO_FORM_LIFTED : GEO_FORM_HOST;
}

void GeoLayout_RegisterGraphNode(GraphNode* node) {
    if (node == nullptr) {
        return;
    }
    // Replaces the previous sibling as this level's current node, which makes it the parent of
    // whatever the next open command encloses.
    gGeoLayout.curGraphNodeList[gGeoLayout.curGraphNodeIndex] = node;
    if (gGeoLayout.curGraphNodeIndex == 0) {
        // Level 0 has no parent. The first node there becomes the root; later ones become current
        // but are not linked to it.
        if (gGeoLayout.curRootGraphNode == nullptr) {
            gGeoLayout.curRootGraphNode = node;
        }
        return;
    }
    GraphNode_AppendChild(gGeoLayout.curGraphNodeList[gGeoLayout.curGraphNodeIndex - 1], node);
}

// Runs the stream at the address and returns the first node made on level 0, or null if there was
// none. An address of 0 runs no command at all.
GraphNode* GeoLayout_Process(MainPoolState* pool, uintptr_t address) {
    // A node callback may run a layout of its own while a run is under way (code 0 comes at once): the outer run
    // goes on from where it was.
    const bool nested = gGeoLayout.geoLayoutCommand != nullptr;
    // A position that is not null is the sign of a run under way, which is why every way out of
    // the loop must leave it null.
    const LayoutRun outer = nested ? SaveRun() : LayoutRun{};
    gGeoLayout.curRootGraphNode = nullptr;
    gGeoLayout.curGraphNodeIndex = 0;
    // Entries 0 and 1 form the top frame, zeroed below, so the stack starts at 2. The final end
    // command finds level 0, return index 0 and position 0 there and stops the run.
    gGeoLayout.geoLayoutStackIndex = 2;
    gGeoLayout.geoLayoutReturnIndex = 2;
    MoveTo(address);
    gGeoLayout.graphNodePool = pool;
    // Keeps a callback or flag command ahead of the first node from reaching a node of an earlier
    // run.
    gGeoLayout.curGraphNodeList[0] = nullptr;
    gGeoLayout.geoLayoutStack[0] = 0;
    gGeoLayout.geoLayoutStack[1] = 0;
    for (u32 n = 0; gGeoLayout.geoLayoutCommand != nullptr; n++) {
        if (n == kLayoutCommandLimit) {
            Stop("layout runs past a million commands");
            break;
        }
        const u32 op = GeoWord(0) >> 24;
        // The length of an unknown command is unknown too, so there is no way to step over it and
        // the run ends here.
        if (op >= GEO_LAYOUT_OPCODES) {
            std::fprintf(stderr, "[geo] bad command 0x%02X at %p (form %d)\n", op,
                         static_cast<const void*>(gGeoLayout.geoLayoutCommand), gGeoLayout.geoPacked);
            gGeoLayout.geoLayoutCommand = nullptr;
            break;
        }
        GeoLayoutJumpTable[op]();
    }
    // Taken before the restore, which puts the outer run's root back in its place.
    GraphNode* const root = gGeoLayout.curRootGraphNode;
    if (nested) {
        RestoreRun(outer);
    }
    return root;
}

} // extern "C"

namespace GeoLayout {

void Reset() {
    // Drops position, stack, levels and pool alike, so it belongs between runs and not inside a
    // node callback.
    gGeoLayout = {};
}

} // namespace GeoLayout
