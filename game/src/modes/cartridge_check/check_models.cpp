/*
 * Callbacks that turn screen state into scene-node fields while the models render. Each one acts
 * on the render event alone, checks its pointers and returns 0. The cursor decides a node's
 * visibility, the camera the light's angles, a display object's argument the terminal's child, and
 * two pairs of counters the glare of the gift handhelds.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/math/vector_math.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/scene/geo_render.h"
#include "port/gfx/gfx_translate.h"

#include <utility>

namespace CheckModels {

// Room for the four commands ScrollGlare writes, at 16 bytes each when a command is two 8-byte
// words.
constexpr s32 kGlareListBytes = 64;
constexpr s32 kGlareWrap = 127;
constexpr s16 kEighthTurn = 0x2000;
using GfxWords::kBranchList;
using GfxWords::kTileSize;
constexpr uintptr_t kTileOne = 0x01000000;

// One render of a gift handheld's screen: the glare set-up, the two glare tiles shifted the other way each render,
// then the rest of the screen.
void ScrollGlare(GraphNode* node, s32 (&scroll)[2], uintptr_t setupList, uintptr_t screenList) {
    auto* list = static_cast<Gfx*>(Gfx_AllocDisplayList(kGlareListBytes));
    if (list == nullptr) {
        return;
    }
    reinterpret_cast<GeoDisplayListNode*>(node)->displayList = list;
    s32& a = scroll[0];
    s32& b = scroll[1];
    // One counter climbs and the other falls, both staying within 0 to 127: from 0 and 0 the first
    // render gives 1 and 127.
    a = a >= kGlareWrap ? 0 : a + 1;
    b = b <= 0 ? kGlareWrap : b - 1;
    Gfx* g = list;
    void* setup = Port_GfxPrepareDL(setupList);
    if (setup != nullptr) {
        Gfx_Append(&g, GfxWords::kCallList, reinterpret_cast<uintptr_t>(setup));
    } else {
        // An empty command takes the place of the missing set-up, and the list goes on to the
        // tiles.
        Gfx_Append(&g, 0, 0);
    }
    auto size = [](s32 s) {
        const auto u = static_cast<uintptr_t>(s);
        return std::pair<uintptr_t, uintptr_t>{kTileSize | ((u << 12) & 0xFFF000), (((u << 14) + 0x7C000) & 0xFFC000)};
    };
    const auto [a0, a1] = size(a);
    // 0x7C is the tile's lower edge in quarter texels: 124 / 4 = 31, the last of 32 rows. The
    // second command differs in kTileOne, which aims it at tile 1.
    Gfx_Append(&g, a0, a1 | 0x7C);
    const auto [b0, b1] = size(b);
    Gfx_Append(&g, b0, b1 | kTileOne | 0x7C);
    // A branch does not come back, so nothing has to follow it; without a screen list this one
    // needs its own end command.
    if (void* screen = Port_GfxPrepareDL(screenList)) {
        Gfx_Append(&g, kBranchList, reinterpret_cast<uintptr_t>(screen));
    } else {
        Gfx_Append(&g, GfxWords::kEndList, 0);
    }
}

extern "C" {

// The flag is written both ways on each render, so the node follows the cursor as soon as it
// becomes -1 or stops being it.
s32 CartridgeCheck_VorpBallVisibilityCallback(s32 event, GraphNode* node) {
    if (event != GEO_CALLBACK_RENDER || node == nullptr) {
        return 0;
    }
    if (CheckScreen::sCheck.cartridgeCheckCursor != -1) {
        node->flags |= GEO_FLAG_ENABLED;
    } else {
        node->flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    }
    return 0;
}

// Keeps the light an eighth of a turn, 45 degrees, off the line from target to eye in both angles.
// The cast back to 16 bits wraps as angles do: 0x7000 + 0x2000 becomes -0x7000, the same direction
// as 0x9000.
s32 CartridgeCheck_LightAngleCallback(s32 event, GraphNode* light) {
    CameraNode* camera = gGeoRender.D_80060488;
    if (event != GEO_CALLBACK_RENDER || light == nullptr || camera == nullptr) {
        return 0;
    }
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    Vec3f_CalculateDistanceAngles(&camera->view.targetPosition, &camera->view.eyePosition, &distance, &pitch, &yaw);
    auto* node = reinterpret_cast<GeoLightNode*>(light);
    node->rotationX = static_cast<s16>(pitch + CheckModels::kEighthTurn);
    node->rotationY = static_cast<s16>(yaw + CheckModels::kEighthTurn);
    return 0;
}

// Takes the low 16 bits of the argument set on the object being rendered, so a null argument
// selects child 0.
s32 CartridgeCheckModels_GeoSwitchTerminal(s32 event, GraphNode* node) {
    const DisplayObject* object = gGeoRender.D_8006049C;
    if (event != GEO_CALLBACK_RENDER || node == nullptr || object == nullptr) {
        return 0;
    }
    reinterpret_cast<GeoSwitchCaseNode*>(node)->selectedChild =
        static_cast<s16>(reinterpret_cast<uintptr_t>(object->node.callbackArg) & 0xFFFF);
    return 0;
}

// Each handheld has its own pair of counters, so rendering one does not move the other's glare.
s32 Species085Tobik_ScrollScreenGlare(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER && node != nullptr) {
        CheckModels::ScrollGlare(node, CheckScreen::sCheck.glareScroll085, gSpecies085GlareSetupDL,
                                 gSpecies085ScreenDL);
    }
    return 0;
}

s32 Species084Tobik_ScrollScreenGlare(s32 event, GraphNode* node) {
    if (event == GEO_CALLBACK_RENDER && node != nullptr) {
        CheckModels::ScrollGlare(node, CheckScreen::sCheck.glareScroll084, gSpecies084GlareSetupDL,
                                 gSpecies084ScreenDL);
    }
    return 0;
}

} // extern "C"

} // namespace CheckModels
