#ifndef GAME_LIBNUMUS_PLAYER_INTERNAL_H
#define GAME_LIBNUMUS_PLAYER_INTERNAL_H

/* What the player's frame, its command handlers and its control share. */

#include "game/audio/player/player.h"

#include <cstdint>

namespace Player {

constexpr u16 kHeldNote = 0x7FFF;
constexpr u8 kPhaseAttack = 1;
constexpr u8 kPhaseDecay = 2;
constexpr u8 kPhaseSustain = 3;
constexpr u8 kPhaseReleased = 4;
constexpr u8 kPhaseFree = 5;
constexpr s32 kVoicePriority = 60;
constexpr u32 kHeldRelease = 0x7FFFFFFF;

// A channel's stream position while a start is being set up.
inline u8* ReservedMark() {
    return reinterpret_cast<u8*>(~uintptr_t{0});
}

inline bool IsRunning(const channel_t* channel) {
    return channel->pdata != nullptr && channel->pdata != ReservedMark();
}

// One byte, or two forming a 15-bit big-endian value when bit 7 of the first is set.
inline u16 ReadCoded(u8*& p) {
    const u8 first = *p++;
    if ((first & 0x80) == 0) {
        return first;
    }
    return static_cast<u16>((first & 0x7F) << 8 | *p++);
}

// 2^(semitones / 12) by the player's polynomial, 1.0 for 0.
f32 PitchRatio(f32 x);
// The stream of a channel that stops at once: side streams, song, kind and handle forgotten.
void ForgetStreams(channel_t* channel);
// A sounding voice stopped and freed in the synthesizer at once and detached from the channel.
void DropVoice(channel_t* channel);
// A joined sound takes the handle, bank, volume scale and fade of the channel that started it.
void JoinHandle(const channel_t* from, s32 handle);

} // namespace Player

#endif
