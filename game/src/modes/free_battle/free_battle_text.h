#ifndef GAME_FREE_BATTLE_TEXT_H
#define GAME_FREE_BATTLE_TEXT_H

/* What the setup's files share: texts copied from decoded saves and overlay data into its fixed name fields, its
 * system sounds, and opening a window. */

#include "game/modes/tobik_save/tobik_save.h"

#include <cstddef>
#include <cstring>

namespace FreeBattleText {

// At most size - 1 bytes, then zeros to the end of the field; a null text leaves it empty.
inline void CopyBounded(char* to, size_t size, const char* from) {
    std::memset(to, 0, size);
    if (from != nullptr && size > 0) {
        std::memcpy(to, from, strnlen(from, size - 1));
    }
}

// Decoders write names of a few bytes; this scratch holds the longest any of them writes.
constexpr size_t kDecodedNameBytes = 64;

// System sounds of the setup's windows.
constexpr s32 kSoundConfirm = 2;
constexpr s32 kSoundCancel = 3;
constexpr s32 kSoundRefused = 8;

// A window set up anew: its rectangle, style and title, opening from its first frame.
inline void OpenWindow(Window* window, s32 x, s32 y, s32 w, s32 h, s32 style, const char* title) {
    Window_SetRect(&window->frame, x, y, w, h);
    window->frame.style = style;
    window->title = title;
    window->animTimer = 0;
    window->state = WINDOW_OPENING;
}

} // namespace FreeBattleText

#endif
