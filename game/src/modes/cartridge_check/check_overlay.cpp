/*
 * Draws the 2D layer over the scene and moves the cursor. CartridgeCheck_DrawScreen runs once per
 * frame of the screen loop: it takes the d-pad first, then paints the header, the four port panels
 * and the back hint. Commands go to the shared display list, so the order of calls is the order of
 * painting. Ports form a 2 x 2 grid in which bit 0 of the port number is the column and bit 1 the
 * row; both the panel positions and the cursor moves rely on that.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/texture_words.h"
#include "game/modes/cartridge_check/cartridge_check.h"
#include "game/modes/cartridge_check/check_state.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/text/print_buffer.h"
#include "game/ui/ui_graphics.h"
#include "port/gfx/gfx_translate.h"

namespace CheckScreen::Overlay {

constexpr s32 kPanelWidth = 128;
constexpr s32 kPanelHeight = 70;
// Ports 0 and 1 are the top row, 2 and 3 the bottom one. Panels of 128 x 70 leave 4 pixels between
// columns (30 + 128 = 158, next at 162) and 2 between rows (56 + 70 = 126, next at 128).
constexpr s32 kPortPanelX[CHECK_PORTS] = {30, 162, 30, 162};
constexpr s32 kPortPanelY[CHECK_PORTS] = {56, 56, 128, 128};
// Addresses in segment 4, which CartridgeCheck_Main loads. The lower piece starts 0x1000 after the
// upper one: 32 rows of 64 texels at 2 bytes are 4096 bytes.
constexpr uintptr_t kBodyTop = 0x04007298;
constexpr uintptr_t kBodyBottom = 0x04008298;
constexpr uintptr_t kLabelArea = 0x04008F20;
constexpr s32 kMoveSound = 37;
constexpr s32 kLineBytes = 64;
constexpr uintptr_t kCombineTinted[2] = {0xFC11FE23, 0xFFFFF3F9};

struct GameColour {
    s32 game;
    Color_RGBA8 colour;
};
// A game number without a row here gets no tinted label on its icon.
constexpr GameColour kGameColours[] = {
    {1, {255, 0, 0, 255}}, {2, {0, 150, 0, 255}}, {3, {0, 50, 255, 255}}, {7, {255, 255, 0, 255}}};

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

void Emit(uintptr_t w0, uintptr_t w1) {
    Gfx_Append(&gGfxBuffer.displayListHead, w0, w1);
}

// The service gets pointers to copies, so the colours in the shared data cannot be altered through
// them.
void Panel(s32 x, s32 y, s32 w, s32 h, const Color_RGB8 (&colours)[2]) {
    Color_RGB8 top = colours[0];
    Color_RGB8 bottom = colours[1];
    UiService_Calls()->gradientPanel(x, y, w, h, &top, &bottom);
}

// The range is checked first, so a computed port number outside 0 to 3 simply counts as having no
// game.
bool HasGame(s32 port) {
    return port >= 0 && port < CHECK_PORTS && CheckScreen::sCheck.cartridgeCheckPorts[port].game != 0;
}

// A move to `first`, else to `second`; the cursor stays when neither holds a game. false when it stayed.
bool MoveTo(s32& cursor, s32 first, s32 second) {
    if (HasGame(first)) {
        cursor = first;
    } else if (HasGame(second)) {
        cursor = second;
    } else {
        return false;
    }
    // Reached only after a real move, so a blocked press stays silent.
    AudioService_Calls()->playSystemSound(kMoveSound);
    return true;
}

void Line(s32 x, s32 y, s32 offset) {
    const char* text = CartridgeCheck_Text(offset);
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

void SetEnv(s32 r, s32 g, s32 b, s32 a) {
    UiService_Calls()->setEnvColor(r, g, b, a);
}

extern "C" {

// Expects a cursor of 0 to 3. XOR 2 changes the row and XOR 3 gives the diagonal port, the second
// choice: Right from 0 tries 1, then 3. Each test works on the cursor the one before left, so Up
// and Right in one frame can take 2 to 0 and then to 1.
s32 CartridgeCheck_MoveCursor(s32 cursor) {
    const u16 pressed = Pressed();
    bool skipDown = false;
    if ((pressed & kUp) != 0 && (cursor & 2) != 0) {
        skipDown = !MoveTo(cursor, cursor ^ 2, cursor ^ 3);
    }
    if (!skipDown && (pressed & kDown) != 0 && (cursor & 2) == 0) {
        MoveTo(cursor, cursor ^ 2, cursor ^ 3);
    }
    if ((pressed & kLeft) != 0 && (cursor & 1) != 0) {
        MoveTo(cursor, cursor & ~1, cursor ^ 3);
    }
    if ((pressed & kRight) != 0 && (cursor & 1) == 0) {
        MoveTo(cursor, cursor | 1, cursor ^ 3);
    }
    return cursor;
}

void CartridgeCheck_DrawTobikIcon(s32 x, s32 y, s32 port, s32 game) {
    CallList(gCartridgeCheckImageSetupDL);
    if (game == 0) {
        // The set-up list takes alpha from the environment colour, so 100 instead of 255 fades the
        // body of an empty port's icon.
        Emit(GfxWords::kEnvColor, TextureWords::Rgba(255, 255, 255, 100));
    }
    // The 57 rows are drawn as 32 and 25 because 64 x 32 texels of 16 bits already fill the 4096
    // bytes of texture memory.
    Gfx_DrawTextureRgba16(x, y, 50, 32, reinterpret_cast<u8*>(kBodyTop), 64, 0);
    Gfx_DrawTextureRgba16(x, y + 32, 50, 25, reinterpret_cast<u8*>(kBodyBottom), 64, 0);
    Emit(kCombineTinted[0], kCombineTinted[1]);
    for (const GameColour& g : kGameColours) {
        if (g.game == game) {
            Emit(TextureWords::kPrimColor, TextureWords::Rgba(g.colour.r, g.colour.g, g.colour.b, g.colour.a));
            Gfx_DrawTextureIa8(x + 6, y + 16, 38, 34, reinterpret_cast<u8*>(kLabelArea), 40, 0);
        }
    }
    // The port label uses the primitive colour too, so it must be set again after the game's tint:
    // faint grey for an empty port, white otherwise.
    Emit(TextureWords::kPrimColor,
         game == 0 ? TextureWords::Rgba(128, 128, 128, 100) : TextureWords::Rgba(255, 255, 255, 255));
    if (port >= 0 && port < CHECK_PORTS) {
        Gfx_DrawTextureIa8(x + 9, y + 23, 32, 20, gCartridgeCheckData.portLabels[port], 32, 0);
    }
    CallList(gCartridgeCheckImageRestoreDL);
}

// The port indexes the summaries directly and must be 0 to 3. The game is tested before the state:
// with a game the panel shows its data or a not-loaded notice, without one it says what is wrong.
void CartridgeCheck_DrawPortPanel(s32 port, s32 x, s32 y) {
    const CartridgeCheckData& d = gCartridgeCheckData;
    const CartridgeCheckPort& p = CheckScreen::sCheck.cartridgeCheckPorts[port];
    Panel(x, y, kPanelWidth, kPanelHeight,
          port == CheckScreen::sCheck.cartridgeCheckCursor ? d.selectedPanel : d.portPanel);
    CartridgeCheck_DrawTobikIcon(x + 6, y + 6, port, p.game);
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    textCalls.beginText();
    if (p.game != 0) {
        textCalls.fontSetActive(1, -2);
        SetEnv(255, 189, 107, 255);
        Line(x + 62, y + 6, CHECK_TEXT_LABEL0);
        Line(x + 82, y + 6, CHECK_TEXT_LABEL1);
        Line(x + 62, y + 36, CHECK_TEXT_LABEL2);
        SetEnv(255, 255, 255, 255);
        textCalls.fontSetActive(2, -2);
        // Trainer id and name are shown for a loaded cartridge only; in other states the same two
        // places hold the notice.
        if (p.state == 0) {
            char id[kLineBytes];
            PrintBuffer_FormatNumber(id, kLineBytes, CartridgeCheck_Text(CHECK_TEXT_TRAINER_ID), p.trainerId);
            textCalls.print(x + 62, y + 18, id);
            textCalls.fontSetActive(2, -1);
            textCalls.print(x + 62, y + 48, p.name);
        } else {
            Line(x + 62, y + 18, CHECK_TEXT_NOT_LOADED1);
            textCalls.fontSetActive(2, -1);
            Line(x + 62, y + 48, CHECK_TEXT_NOT_LOADED2);
        }
    } else {
        textCalls.fontSetActive(1, -1);
        SetEnv(255, 255, 100, 255);
        if (p.state == 2) {
            Line(x + 14, y + 20, CHECK_TEXT_UNKNOWN_GAME1);
            Line(x + 30, y + 35, CHECK_TEXT_UNKNOWN_GAME2);
        } else if (p.state == 1) {
            // State 1 alone does not tell a missing accessory from an accessory without a
            // cartridge, so the link service is asked for the difference.
            const s32 availability = linkCalls.tobikGetPortAvailability(port);
            if (availability == 1) {
                Line(x + 25, y + 20, CHECK_TEXT_NO_ACCESSORY1);
                Line(x + 25, y + 35, CHECK_TEXT_NO_ACCESSORY2);
            } else if (availability == 2) {
                Line(x + 4, y + 20, CHECK_TEXT_NO_CARTRIDGE1);
                Line(x + 20, y + 35, CHECK_TEXT_NO_CARTRIDGE2);
            }
        }
    }
    textCalls.endText();
}

void CartridgeCheck_DrawScreen(void) {
    const CartridgeCheckData& d = gCartridgeCheckData;
    const TextServiceCalls& textCalls = *TextService_Calls();
    // With nothing to choose, one larger notice replaces the header and panels, and the cursor
    // code is not called, as -1 is no grid position.
    if (CheckScreen::sCheck.cartridgeCheckCursor == -1) {
        Panel(30, 30, 260, 74, d.screenPanel);
        textCalls.beginText();
        textCalls.fontSetActive(2, -1);
        textCalls.fontSetLineHeight(16);
        if (d.noCartridgeText != nullptr) {
            textCalls.print(50, 35, d.noCartridgeText);
        }
        textCalls.endText();
    } else {
        // Moved before the panels are drawn, so the highlight follows a press in the same frame.
        CheckScreen::sCheck.cartridgeCheckCursor = CartridgeCheck_MoveCursor(CheckScreen::sCheck.cartridgeCheckCursor);
        Panel(30, 30, 260, 24, d.screenPanel);
        textCalls.beginText();
        textCalls.fontSetActive(2, -1);
        textCalls.fontSetLineHeight(16);
        if (d.headerText != nullptr) {
            textCalls.print(35, 36, d.headerText);
        }
        textCalls.endText();
        for (s32 port = 0; port < CHECK_PORTS; port++) {
            CartridgeCheck_DrawPortPanel(port, kPortPanelX[port], kPortPanelY[port]);
        }
    }
    // Drawn in both cases, since backing out works with or without a cartridge.
    Panel(190, 202, 100, 24, d.screenPanel);
    CallList(D_800602C8);
    Gfx_DrawTextureRgba32(200, 207, 16, 14, gCartridgeCheckData.buttonImage, 16, 0);
    CallList(D_80060398);
    textCalls.beginText();
    textCalls.fontSetActive(2, -1);
    if (d.backText != nullptr) {
        textCalls.print(220, 208, d.backText);
    }
    textCalls.endText();
}

} // extern "C"

} // namespace CheckScreen::Overlay
