#pragma once

// The cartridge check's state, readable by tests and the model callbacks, reset whole with the rest of the game's.
// Game-state thread only.

#include "game/gfx/gfx_rect.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/runtime/display_state.h"
#include "game/scene/display_object_compare.h"

#include <algorithm>
#include <cstring>

struct CartridgeCheckState {
    StageContext* rememberedStage = nullptr;
    StageContext* screenStage = nullptr;
    GraphNode* sceneRoot = nullptr;
    GraphNode* handheldRoots[3] = {};
    GraphNode* terminalRoot = nullptr;
    GfxImage targets[2] = {};
    const char* message = nullptr;
    s32 pulse = 0;
    Vec3f spareEye{};
    Vec3f spareTarget{};
    // The options menu's working copies of the text layer's settings while it is open.
    int optionsSubtitles = 1;
    int optionsNameStyle = 1;
    CartridgeCheckPort cartridgeCheckPorts[CHECK_PORTS] = {};
    s32 cartridgeCheckCursor = -1; /* the port under the cursor, -1 when no port holds a recognised game */
    CameraNode* cartridgeCheckCamera = nullptr;
    DisplayObject terminalObject = {};
    DisplayObject handheldObject = {};
    DisplayObject giftObject = {};
    s32 glareScroll084[2] = {}; /* A, B */
    s32 glareScroll085[2] = {};
    // The ports and models are C layouts with padding and without comparisons: compared field by field; the images
    // (no padding) as bytes.
    bool operator==(const CartridgeCheckState& o) const {
        for (s32 i = 0; i < CHECK_PORTS; i++) {
            const CartridgeCheckPort& a = cartridgeCheckPorts[i];
            const CartridgeCheckPort& b = o.cartridgeCheckPorts[i];
            if (a.state != b.state || a.game != b.game || a.trainerId != b.trainerId ||
                std::memcmp(a.name, b.name, sizeof a.name) != 0) {
                return false;
            }
        }
        return rememberedStage == o.rememberedStage && screenStage == o.screenStage && sceneRoot == o.sceneRoot &&
               std::equal(handheldRoots, handheldRoots + 3, o.handheldRoots) && terminalRoot == o.terminalRoot &&
               std::memcmp(targets, o.targets, sizeof targets) == 0 && message == o.message && pulse == o.pulse &&
               spareEye.x == o.spareEye.x && spareEye.y == o.spareEye.y && spareEye.z == o.spareEye.z &&
               spareTarget.x == o.spareTarget.x && spareTarget.y == o.spareTarget.y &&
               spareTarget.z == o.spareTarget.z && optionsSubtitles == o.optionsSubtitles &&
               optionsNameStyle == o.optionsNameStyle && cartridgeCheckCursor == o.cartridgeCheckCursor &&
               cartridgeCheckCamera == o.cartridgeCheckCamera && DisplayObject_Same(terminalObject, o.terminalObject) &&
               DisplayObject_Same(handheldObject, o.handheldObject) && DisplayObject_Same(giftObject, o.giftObject) &&
               std::memcmp(glareScroll084, o.glareScroll084, sizeof glareScroll084) == 0 &&
               std::memcmp(glareScroll085, o.glareScroll085, sizeof glareScroll085) == 0;
    }
};
static_assert(sizeof(GfxImage) == 24 && sizeof(CartridgeCheckPort) == 18, "a field added must be compared");

namespace CheckScreen {

extern CartridgeCheckState sCheck;

// The newly pressed buttons of the first controller at the last read.
u16 Pressed();
// n frames of the 3D scene.
void Frames(s32 n);
// Where the plays put the camera: the scene's camera, or spare points while there is none.
Vec3f* Eye();
Vec3f* Target();
// The handheld-player frame tier of the console save, 0-2.
s32 FrameTier();

constexpr s32 kForward = 0x10000;
constexpr s32 kBackward = -0x10000;
// The scene sound command the screen starts and its plays stop.
constexpr s32 kStartCommand = 70;
constexpr u16 kGift084Flag = 0x08;
constexpr u16 kGift085Flag = 0x10;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kCRight = 0x0001;
constexpr u16 kUp = 0x0800;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kRight = 0x0100;

} // namespace CheckScreen
