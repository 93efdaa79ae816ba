#pragma once

// The cartridge check's statics besides those the header shows: put back to their load values at every entry.
// Game-state thread only.

#include "game/gfx/gfx_rect.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/runtime/display_state.h"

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
};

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
