/*
 * Holds the key data and inverts it into a lookup by SDL scancode. The main table gives each
 * framework code one SDL key; the two pair lists then settle keys that share a PC code, told apart
 * by an added 0x100. The builder must invert the main table first, since both lists read codes
 * from the result.
 */
#include "rastra/backends/gfx_sdl/KeyTables.h"

namespace Rastra {

// The ## operator pastes its argument unexpanded, so K(U) yields SDL_SCANCODE_U although U is
// itself a macro.
#define K(name) SDL_SCANCODE_##name
#define U SDL_SCANCODE_UNKNOWN

// The hex note ending each group of eight is the code of the group's first entry: ESCAPE is at
// 0x01, TAB at 0x0F.
const SDL_Scancode vessa_to_sdl_table[128] = {
    U,
    K(ESCAPE),
    K(1),
    K(2),
    K(3),
    K(4),
    K(5),
    K(6), // 0x00
    K(7),
    K(8),
    K(9),
    K(0),
    K(MINUS),
    K(EQUALS),
    K(BACKSPACE),
    K(TAB), // 0x08
    K(Q),
    K(W),
    K(E),
    K(R),
    K(T),
    K(Y),
    K(U),
    K(I), // 0x10
    K(O),
    K(P),
    K(LEFTBRACKET),
    K(RIGHTBRACKET),
    K(RETURN),
    K(LCTRL),
    K(A),
    K(S), // 0x18
    K(D),
    K(F),
    K(G),
    K(H),
    K(J),
    K(K),
    K(L),
    K(SEMICOLON), // 0x20
    K(APOSTROPHE),
    K(GRAVE),
    K(LSHIFT),
    K(BACKSLASH),
    K(Z),
    K(X),
    K(C),
    K(V), // 0x28
    K(B),
    K(N),
    K(M),
    K(COMMA),
    K(PERIOD),
    K(SLASH),
    K(RSHIFT),
    K(PRINTSCREEN), // 0x30
    K(LALT),
    K(SPACE),
    K(CAPSLOCK),
    K(F1),
    K(F2),
    K(F3),
    K(F4),
    K(F5), // 0x38
    K(F6),
    K(F7),
    K(F8),
    K(F9),
    K(F10),
    K(NUMLOCKCLEAR),
    K(SCROLLLOCK),
    K(HOME), // 0x40
    K(UP),
    K(PAGEUP),
    K(KP_MINUS),
    K(LEFT),
    K(KP_5),
    K(RIGHT),
    K(KP_PLUS),
    K(END), // 0x48
    K(DOWN),
    K(PAGEDOWN),
    K(INSERT),
    K(DELETE),
    U,
    U,
    K(NONUSBACKSLASH),
    K(F11), // 0x50
    K(F12),
    K(PAUSE),
    U,
    K(LGUI),
    K(RGUI),
    K(APPLICATION),
    U,
    U, // 0x58
    U,
    U,
    U,
    U,
    K(F13),
    K(F14),
    K(F15),
    K(F16), // 0x60
    K(F17),
    K(F18),
    K(F19),
    U,
    U,
    U,
    U,
    U, // 0x68
    K(INTERNATIONAL2),
    U,
    U,
    K(INTERNATIONAL1),
    U,
    U,
    U,
    U, // 0x70
    U,
    K(INTERNATIONAL4),
    U,
    K(INTERNATIONAL5),
    U,
    K(INTERNATIONAL3),
    U,
    U, // 0x78
};

const ScancodePair scancode_rmapping_extended[4] = {
    {K(KP_ENTER), K(RETURN)},
    {K(RALT), K(LALT)},
    {K(RCTRL), K(LCTRL)},
    {K(KP_DIVIDE), K(SLASH)},
};

const ScancodePair scancode_rmapping_nonextended[11] = {
    {K(KP_8), K(UP)},
    {K(KP_2), K(DOWN)},
    {K(KP_4), K(LEFT)},
    {K(KP_6), K(RIGHT)},
    {K(KP_7), K(HOME)},
    {K(KP_1), K(END)},
    {K(KP_9), K(PAGEUP)},
    {K(KP_3), K(PAGEDOWN)},
    {K(KP_0), K(INSERT)},
    {K(KP_PERIOD), K(DELETE)},
    {K(KP_MULTIPLY), K(PRINTSCREEN)},
};

#undef K
#undef U

void BuildSdlToVessaTable(int table[512]) {
    for (int i = 0; i < 512; i++) {
        table[i] = 0;
    }
    // Unused codes all write to slot SDL_SCANCODE_UNKNOWN, so they disturb no real key.
    for (int code = 0; code < 128; code++) {
        table[vessa_to_sdl_table[code]] = code;
    }
    // RETURN has 0x1C, so KP_ENTER becomes 0x11C.
    for (const auto& pair : scancode_rmapping_extended) {
        table[pair.first] = table[pair.second] + 0x100;
    }
    for (const auto& pair : scancode_rmapping_nonextended) {
        // The keypad key must copy the code before the navigation key is shifted: KP_8 gets 0x48,
        // then UP moves to 0x148.
        table[pair.first] = table[pair.second];
        table[pair.second] += 0x100;
    }
}

} // namespace Rastra
