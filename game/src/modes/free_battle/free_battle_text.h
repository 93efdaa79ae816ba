#ifndef GAME_FREE_BATTLE_TEXT_H
#define GAME_FREE_BATTLE_TEXT_H

/* Texts copied from decoded saves and overlay data into the setup's fixed name fields. */

#include "game/modes/game_service_calls.h"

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

inline const GameServiceCalls& Calls() {
    return *GameService_Calls();
}

} // namespace FreeBattleText

#endif
