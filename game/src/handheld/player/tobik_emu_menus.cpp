// The player's screens drawn over the picture (pause menu, quit question, Help & config, "could not save") and the
// loading screen shown while a cartridge is copied.

#include "game/handheld/player/tobik_emu_screen.h"

#include "game/handheld/player/tobik_player_text.h"
#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr s32 kMenuRows = 240;
constexpr s32 kMenuPalette = 10;
constexpr s32 kMenuChosenPalette = 8;
constexpr s32 kMenuLeft = 8;
constexpr s32 kMenuRight = 170;
constexpr s32 kMenuTop = 24;
constexpr s32 kMenuBottom = 216;
constexpr s32 kTickerTop = 209;
constexpr s32 kTickerRows = 15;
// One step out of 31 in each colour channel with the lowest bit set: almost black and opaque.
constexpr u16 kMenuDark = 0x0843;

struct EmuMenusState {
    // The loading screen's ticker: the background of its rows and the rendered text.
    u16 tickerBackground[kTickerRows * TOBIK_SCREEN_STRIDE] = {};
    u16 tickerText[kTickerRows * TOBIK_SCREEN_STRIDE] = {};
    // Text commands carry screen positions, so the ticker is drawn into a whole screen here and
    // only its rows are kept.
    u16 scratch[TOBIK_SCREEN_STRIDE * kMenuRows] = {};

    bool operator==(const EmuMenusState&) const = default;
};

EmuMenusState sEmuMenus;
// The initialiser does the registering; the constant itself is never read. It has to follow
// sEmuMenus, which it hands over.
[[maybe_unused]] const bool kEmuMenusRegistered = Lumo::StateRecords::Register("handheld emulator menus", sEmuMenus);

const u8* MenuList(const TobikEmuScreen* screen, s32 row) {
    return screen->art != nullptr ? screen->art->lists[row] : nullptr;
}

// The position of a list's first command, or -1 when there is none.
bool MenuListOrigin(const u8* list, s32* x, s32* y) {
    // A zero first byte ends a list. In that case the function returns false and leaves x and y
    // untouched. Otherwise x is one byte, extended by 256 when bit 0 of the first byte is set: an
    // odd first byte with x byte 20 gives 276.
    if (list == nullptr || list[0] == 0) {
        return false;
    }
    *x = list[1] + ((list[0] & 1) != 0 ? 256 : 0);
    *y = list[2];
    return true;
}

// Palette 0 leaves the list with its own palettes; another value fills all eight override slots
// with the same palette. The override is set apart from the draw call, so it is withdrawn
// afterwards to keep it off later text.
void MenuDrawList(TobikEmuScreen* screen, u16* image, s32 row, s32 palette) {
    const u8 pals[8] = {static_cast<u8>(palette), static_cast<u8>(palette), static_cast<u8>(palette),
                        static_cast<u8>(palette), static_cast<u8>(palette), static_cast<u8>(palette),
                        static_cast<u8>(palette), static_cast<u8>(palette)};
    TobikText_OverridePalettes(palette != 0 ? pals : nullptr, 8);
    TobikEmu_DrawTextCommands(screen, image, MenuList(screen, row));
    TobikText_OverridePalettes(nullptr, 0);
}

// Darkens a rectangle by averaging it with a dark colour: the menus' panel.
void MenuPanel(u16* image, s32 x0, s32 y0, s32 x1, s32 y1) {
    for (s32 y = std::max(y0, 0); y < std::min(y1, kMenuRows); y++) {
        for (s32 x = std::max(x0, 0); x < std::min(x1, TOBIK_SCREEN_STRIDE); x++) {
            // The pixel is swapped for the arithmetic and swapped back for storage, and the lowest
            // bit keeps it opaque. Each call darkens what is already there, so a panel needs a
            // freshly drawn picture beneath it.
            u16* d = image + y * TOBIK_SCREEN_STRIDE + x;
            *d = TobikEmu_PortSwap16(TobikEmu_PixelOpAverage555(kMenuDark, TobikEmu_PortSwap16(*d)) | 1);
        }
    }
}

// Takes the colour unswapped and clips to the screen, so callers may pass rectangles that reach
// past an edge.
void MenuFill(u16* image, s32 x0, s32 y0, s32 w, s32 h, u16 colour) {
    for (s32 y = std::max(y0, 0); y < std::min(y0 + h, kMenuRows); y++) {
        for (s32 x = std::max(x0, 0); x < std::min(x0 + w, TOBIK_SCREEN_STRIDE); x++) {
            image[y * TOBIK_SCREEN_STRIDE + x] = TobikEmu_PortSwap16(colour);
        }
    }
}

// All or nothing: a null picture, or one that would cross any screen edge, is skipped rather than
// clipped.
void MenuPicture(u16* image, const void* picture, s32 x, s32 y, s32 w, s32 h) {
    if (picture != nullptr && x >= 0 && y >= 0 && x + w <= TOBIK_SCREEN_STRIDE && y + h <= kMenuRows) {
        TobikEmu_BlitWithPixelOp(image + y * TOBIK_SCREEN_STRIDE + x, picture, TOBIK_BLIT_DITHER_A, w, h);
    }
}

void MenuCursorBeside(TobikEmuScreen* screen, u16* image, const u8* list) {
    s32 x = 0;
    s32 y = 0;
    if (screen->art != nullptr && MenuListOrigin(list, &x, &y)) {
        // The 8-pixel mark starts 10 pixels left of the first glyph, which leaves a gap of 2; near
        // the left edge it stops at 0.
        MenuPicture(image, screen->art->cursorMark, std::max(x - 10, 0), y + 1, 8, 8);
    }
}

void MenuFrame(TobikEmuScreen* screen, u16* image) {
    MenuPanel(image, kMenuLeft, kMenuTop, kMenuRight, kMenuBottom);
    MenuDrawList(screen, image, TOBIK_TEXT_MENU_TITLE, 0);
    s32 x = 0;
    s32 y = 0;
    // The rule under the title is placed from the title's own position, so without a title list
    // there is no rule either.
    if (MenuListOrigin(MenuList(screen, TOBIK_TEXT_MENU_TITLE), &x, &y)) {
        MenuFill(image, kMenuLeft + 4, y + 14, kMenuRight - kMenuLeft - 8, 1, 0xFFFF);
    }
}

const void* MenuButtonIcon(const TobikEmuScreen* screen, s32 choice) {
    if (screen->art == nullptr || choice < 0 || choice >= TOBIK_BUTTON_CHOICES) {
        return nullptr;
    }
    return screen->art->buttonIcons[choice];
}

void MenuTiles(u16* image, const void* tile, s32 x0, s32 y0, s32 w, s32 h, s32 size) {
    if (tile == nullptr) {
        return;
    }
    for (s32 y = y0; y < y0 + h; y += size) {
        for (s32 x = x0; x < x0 + w; x += size) {
            // Tiles at the right and bottom are cut to fit: a width of 62 with 8-pixel tiles ends
            // in a column 6 wide, and 240 rows of 64-pixel tiles end in a row 48 high. A tile
            // starting at a negative position is left out whole.
            const s32 tw = std::min(size, std::min(x0 + w, TOBIK_SCREEN_STRIDE) - x);
            const s32 th = std::min(size, std::min(y0 + h, kMenuRows) - y);
            if (tw > 0 && th > 0 && x >= 0 && y >= 0) {
                // Rows of a partial tile keep the tile's own stride.
                const s32 order = TobikEmu_PixelOrderOf(tile);
                for (s32 r = 0; r < th; r++) {
                    for (s32 c = 0; c < tw; c++) {
                        image[(y + r) * TOBIK_SCREEN_STRIDE + x + c] =
                            TobikEmu_PortSwap16(TobikEmu_PortReadPixel(tile, r * size + c, order));
                    }
                }
            }
        }
    }
}

// Repaints every cable piece, which also puts out the piece lit before. The cable length depends
// on tickerPort, so that must be set first. With 10 pieces, frame 0 lights pieces 0 and 8; with 6
// pieces, frames 6 and 7 light none.
void MenuTransferAnimation(TobikEmuScreen* screen, u16* image, s32 frame) {
    static constexpr s32 kCablePieces[4] = {6, 7, 10, 11};
    const s32 pieces = kCablePieces[std::clamp(screen->tickerPort, 0, 3)];
    const s32 lit = frame % 8;
    for (s32 i = 0; i < pieces; i++) {
        // The light runs along the cable towards the console.
        const bool on = i % 8 == lit;
        MenuFill(image, 236 + i * 6, 120, 5, 3, on ? 0xFFFF : 0x4211);
    }
    MenuFill(image, 236 + pieces * 6, 112, 12, 16, 0x8421);
}

} // namespace

extern "C" {

void TobikEmu_DrawPauseMenu(TobikEmuScreen* screen, u16* image, s32 cursor) {
    MenuFrame(screen, image);
    static constexpr s32 kItems[3] = {TOBIK_TEXT_CONTINUE, TOBIK_TEXT_QUIT, TOBIK_TEXT_HELP_CONFIG};
    static constexpr s32 kHelps[3] = {TOBIK_TEXT_CONTINUE_HELP, TOBIK_TEXT_QUIT_HELP, TOBIK_TEXT_HELP_CONFIG_HELP};
    // Cursor 5 stands for the open quit question: Quit stays the chosen row, and the help line is
    // replaced by the question.
    const s32 selected = cursor == 5 ? 1 : cursor;
    for (s32 i = 0; i < 3; i++) {
        MenuDrawList(screen, image, kItems[i], i == selected ? kMenuChosenPalette : kMenuPalette);
    }
    if (selected >= 0 && selected < 3) {
        MenuCursorBeside(screen, image, MenuList(screen, kItems[selected]));
    }
    MenuDrawList(screen, image, cursor == 5 ? TOBIK_TEXT_QUIT_CONFIRM : kHelps[std::clamp(selected, 0, 2)], 0);
}

void TobikEmu_DrawQuitConfirm(TobikEmuScreen* screen, u16* image, s32 yes) {
    TobikEmu_DrawPauseMenu(screen, image, 5);
    // The answers list holds yes first and no second, so slot 0 colours yes and slot 1 colours no.
    const u8 pals[2] = {static_cast<u8>(yes != 0 ? kMenuChosenPalette : kMenuPalette),
                        static_cast<u8>(yes != 0 ? kMenuPalette : kMenuChosenPalette)};
    TobikText_OverridePalettes(pals, 2);
    const u8* answers = MenuList(screen, TOBIK_TEXT_ANSWERS);
    TobikEmu_DrawTextCommands(screen, image, answers);
    TobikText_OverridePalettes(nullptr, 0);
    if (answers != nullptr && answers[0] != 0) {
        // A command is a six-byte head followed by as many bytes as its byte 5 says: with 3 there,
        // the second command starts at byte 9. If the list ends there instead, the cursor stays
        // beside the first answer.
        const u8* second = answers + 6 + answers[5];
        MenuCursorBeside(screen, image, yes != 0 || second[0] == 0 ? answers : second);
    }
}

// Bit 3 of cursor is the active row and bits 0-2 the button within it: 10 means Select's row with
// R. Slide runs from 0 (closed) to -6 (list open), and choices holds the current picks for Start
// and Select.
void TobikEmu_DrawButtonConfig(TobikEmuScreen* screen, u16* image, s32 cursor, s32 slide, const u8* choices) {
    const TobikEmuScreenArt* art = screen->art;
    const s32 tier = screen->emu != nullptr ? screen->emu->unlockTier : 0;
    MenuPanel(image, kMenuLeft, kMenuTop, kMenuRight, kMenuBottom);
    if (art != nullptr) {
        MenuTiles(image, art->panelTile, kMenuLeft, kMenuTop, kMenuRight - kMenuLeft, 8, 8);
    }
    MenuDrawList(screen, image, TOBIK_TEXT_CONFIG, 0);
    s32 top = 48;
    // The speed help takes 56 rows, so with a tier the two rows sit at 104 and 128 and the back
    // line at 160; without one they are at 48, 72 and 104.
    if (tier > 0) {
        MenuPicture(image, art != nullptr ? art->cRightIcon : nullptr, 16, top, 12, 12);
        MenuDrawList(screen, image, TOBIK_TEXT_SPEED_BUTTON, 0);
        MenuDrawList(screen, image, tier == 1 ? TOBIK_TEXT_SPEED_HELP_DOUBLE : TOBIK_TEXT_SPEED_HELP_CYCLE, 0);
        top += 56;
    }
    const s32 activeRow = (cursor >> 3) & 1;
    for (s32 row = 0; row < 2; row++) {
        const s32 y = top + row * 24;
        const bool moving = row == activeRow && slide != 0;
        const void* label = art != nullptr ? (row == 0 ? art->startLabel : art->selectLabel) : nullptr;
        // The label moves 6 pixels left per slide step. At -4 it sits at x 0; at -5 and -6 it
        // would start off the screen, so MenuPicture drops it.
        MenuPicture(image, label, 24 + (moving ? slide * 6 : 0), y, 32, 12);
        // While a row slides or is open, its current button and the cursor mark are hidden,
        // leaving their place to the list.
        if (!moving) {
            MenuFill(image, 62, y + 5, 8, 2, 0xFFFF);
            MenuPicture(image, MenuButtonIcon(screen, choices != nullptr ? choices[row] : 0), 76, y, 12, 12);
            if (row == activeRow && art != nullptr) {
                MenuPicture(image, art->cursorMark, 12, y + 2, 8, 8);
            }
        }
        if (row == activeRow && slide == -6) {
            // The open list: the five buttons with a box around the cursor's one.
            for (s32 i = 0; i < TOBIK_BUTTON_CHOICES; i++) {
                const s32 x = 62 + i * 18;
                if (i == (cursor & 7)) {
                    // White first, then a dark area one pixel smaller on each side, leaves a
                    // one-pixel frame. The box is 24 wide around a 12-pixel icon at a pitch of 18,
                    // so it just touches the neighbouring icons. It must be drawn before its own
                    // icon.
                    MenuFill(image, x - 6, y - 3, 24, 18, 0xFFFF);
                    MenuFill(image, x - 5, y - 2, 22, 16, kMenuDark);
                }
                MenuPicture(image, MenuButtonIcon(screen, i), x, y, 12, 12);
            }
        }
    }
    const s32 backY = top + 56;
    MenuPicture(image, art != nullptr ? art->bIcon : nullptr, 16, backY, 12, 12);
    MenuDrawList(screen, image, TOBIK_TEXT_BUTTON_BACK, 0);
}

void TobikEmu_DrawRecoveryText(TobikEmuScreen* screen, u16* image, s32 state) {
    // The panel covers the whole screen here; the text about the connector is drawn in every
    // state, the other lines only in theirs.
    MenuPanel(image, 0, 0, TOBIK_SCREEN_STRIDE, kMenuRows);
    if (state == 21 || state == 22) {
        MenuDrawList(screen, image, TOBIK_TEXT_COULD_NOT_SAVE, 0);
    }
    if (state == 25) {
        MenuDrawList(screen, image, TOBIK_TEXT_WRONG_GAME_BREL, 0);
    }
    MenuDrawList(screen, image, TOBIK_TEXT_CLEAN_CONNECTOR, 0);
}

void TobikEmu_DrawLoadingScreen(TobikEmuScreen* screen, u16* image, const u16* partyIcons, s32 port, s32 version) {
    const TobikEmuScreenArt* art = screen->art;
    // Leaves black wherever the background tile is missing.
    std::memset(image, 0, TOBIK_SCREEN_STRIDE * kMenuRows * sizeof(u16));
    if (art != nullptr) {
        MenuTiles(image, art->backgroundTile, 0, 0, TOBIK_SCREEN_STRIDE, kMenuRows, 64);
    }
    // The ticker: its rows' background and the text drawn once, scrolled later.
    std::memcpy(sEmuMenus.tickerBackground, image + kTickerTop * TOBIK_SCREEN_STRIDE,
                sizeof sEmuMenus.tickerBackground);
    // Pixels the text does not touch must be zero, because TobikEmu_AnimateLoadingScreen adds this
    // layer to the background.
    std::memset(sEmuMenus.scratch, 0, sizeof sEmuMenus.scratch);
    TobikEmu_DrawTextCommands(screen, sEmuMenus.scratch, MenuList(screen, TOBIK_TEXT_LOADING_TICKER));
    std::memcpy(sEmuMenus.tickerText, sEmuMenus.scratch + kTickerTop * TOBIK_SCREEN_STRIDE,
                sizeof sEmuMenus.tickerText);
    // Six slots at a pitch of 50 start at x 16; the last panel ends at 320. Each dark field is 46
    // square, which gives the 40x40 icon a margin of 3.
    for (s32 i = 0; i < 6; i++) {
        const s32 x = 16 + i * 50;
        const s32 y = 144;
        if (art != nullptr) {
            MenuTiles(image, art->panelTile, x - 8, y - 8, 62, 62, 8);
        }
        MenuFill(image, x, y, 46, 46, kMenuDark);
        if (partyIcons != nullptr) {
            for (s32 r = 0; r < 40; r++) {
                // An icon is 1600 pixels, 40 rows of 40, and icons follow each other in
                // partyIcons. They are copied unswapped, so they must already be in the image's
                // byte order.
                std::memcpy(image + (y + 3 + r) * TOBIK_SCREEN_STRIDE + x + 3, partyIcons + i * 1600 + r * 40,
                            40 * sizeof(u16));
            }
        }
    }
    MenuFill(image, 8, 132, 304, 1, 0xFFFF);
    MenuFill(image, 8, 204, 304, 1, 0xFFFF);
    if (art != nullptr) {
        MenuPicture(image, art->consolePicture, 160, 40, 64, 48);
        // Marks the used port on the console picture, at x 166, 180, 194 or 208.
        MenuFill(image, 166 + std::clamp(port, 0, 3) * 14, 82, 10, 4, 0xF801);
        if (version >= 0 && version < 4) {
            MenuPicture(image, art->editionPictures[version], 100, 58, 12, 12);
        }
    }
    // The port has to be stored before MenuTransferAnimation, which reads the cable length through
    // it.
    screen->tickerPort = port;
    screen->tickerScroll = 0;
    screen->animFrame = 0;
    screen->animInterval = 0x800000;
    MenuTransferAnimation(screen, image, 0);
    // Passing the last tick as the current time makes the elapsed time zero, so the light does not
    // step and the call just puts the ticker on screen.
    TobikEmu_AnimateLoadingScreen(screen, image, screen->animLastTick);
}

void TobikEmu_AnimateLoadingScreen(TobikEmuScreen* screen, u16* image, u32 nowTicks) {
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps around.
    if (nowTicks - screen->animLastTick > screen->animInterval) {
        screen->animLastTick = nowTicks;
        screen->animFrame = (screen->animFrame + 1) % 8;
        MenuTransferAnimation(screen, image, screen->animFrame);
        // Each step shortens the wait by 1/256, from 0x800000 to 0x7F8000 at first, until it is no
        // longer above 0x80000; the light ends up about sixteen times faster than at the start.
        if (screen->animInterval > 0x80000) {
            screen->animInterval -= screen->animInterval / 256;
        }
    }
    if (nowTicks - screen->tickerLastTick >= 0x200000) {
        screen->tickerLastTick = nowTicks;
        screen->tickerScroll = (screen->tickerScroll + 1) % TOBIK_SCREEN_STRIDE;
    }
    // The rows are rebuilt from the saved background and text on each call, so nothing adds up
    // from frame to frame.
    for (s32 r = 0; r < kTickerRows; r++) {
        for (s32 x = 0; x < TOBIK_SCREEN_STRIDE; x++) {
            const u16 back = TobikEmu_PortSwap16(sEmuMenus.tickerBackground[r * TOBIK_SCREEN_STRIDE + x]);
            // A growing scroll moves the text left, and the modulo brings its start back in at the
            // right edge.
            const s32 from = (x + screen->tickerScroll) % TOBIK_SCREEN_STRIDE;
            const u16 text = TobikEmu_PortSwap16(sEmuMenus.tickerText[r * TOBIK_SCREEN_STRIDE + from]);
            u16 out = static_cast<u16>((back | text) & 1);
            for (const s32 shift : {11, 6, 1}) {
                // Adds text to background per channel and stops at 31: 20 plus 15 gives 31.
                // Without the limit the sum would spill into the next channel.
                out |= static_cast<u16>(std::min(((back >> shift) & 31) + ((text >> shift) & 31), 31) << shift);
            }
            image[(kTickerTop + r) * TOBIK_SCREEN_STRIDE + x] = TobikEmu_PortSwap16(out);
        }
    }
}

} // extern "C"

void TobikEmuMenus::Reset() {
    // The saved ticker rows belong to this record, so TobikEmu_DrawLoadingScreen has to fill them
    // again before the next animation.
    Lumo::StateRecords::Reset(sEmuMenus);
}
