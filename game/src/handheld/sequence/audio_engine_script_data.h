#ifndef GAME_AUDIO_ENGINE_SCRIPT_DATA_H
#define GAME_AUDIO_ENGINE_SCRIPT_DATA_H

/* What the three script interpreters share: reads and writes of loaded sequence data, kept inside the engine's
 * heap, the argument table, and the players' and channels' eight IO ports. */

#include "game/handheld/sequence/audio_engine_scripts.h"
#include "lumo/utils/ByteOrder.h"

namespace AudioEngine::ScriptData {

// A script that never yields would hold the update forever; past this many commands in one tick it waits a tick.
inline constexpr int kCommandsPerTick = 4096;

inline bool InHeap(const u8* p) {
    return AudioEngine_AddressOf(p) != 0;
}

inline u8* SeqAt(const SequencePlayer* player, u32 offset) {
    u8* p = player->seqData + offset;
    return InHeap(p) ? p : nullptr;
}

inline void WriteSeqByte(const SequencePlayer* player, u32 offset, u8 value) {
    if (u8* p = SeqAt(player, offset)) {
        *p = value;
    }
}

inline u8 ReadSeqByte(const SequencePlayer* player, u32 offset) {
    const u8* p = SeqAt(player, offset);
    return p != nullptr ? *p : 0;
}

inline u16 ReadBE16(const u8* p) {
    if (!InHeap(p) || !InHeap(p + 1)) {
        return 0;
    }
    return Lumo::LoadBe16(p);
}

inline u8 ArgumentBits(u8 opcode) {
    const u8* table = TheAudioEngine().data.scriptArgumentTable;
    return table != nullptr ? table[opcode] : 0;
}

inline f32 TableValue(const f32* table, u32 index, f32 fallback) {
    return table != nullptr ? table[index & 0xFF] : fallback;
}

inline void SetPort(s8* ports, u32 index, s8 value) {
    if (index < 8) {
        ports[index] = value;
    }
}

inline s8 GetPort(const s8* ports, u32 index) {
    return index < 8 ? ports[index] : 0;
}

// Sequence script commands other than flow control; false when the tick must end at once.
} // namespace AudioEngine::ScriptData

#endif
