#ifndef GAME_AUDIO_SOUND_DATA_H
#define GAME_AUDIO_SOUND_DATA_H

/* The game's sound data and its music commands. At the start of the audio thread every bank, effect block and
 * table is read from the sound directory in the ROM into fixed buffers of one audio heap, and the music and effect
 * player is started; music tracks are then read one at a time on request. Every compressed read passes a staging
 * buffer and is checked against the size of the buffer it lands in: a block that does not fit is refused with a
 * log line and nothing starts from it. Console threads only, one at a time: no locks. */

#include "audio/libaudio.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player_control.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM layout ---- */

#define SOUND_DIRECTORY_ROM 0xB98000u
#define SOUND_DIRECTORY_WORDS 10
#define SOUND_HEAP_BYTES 600000
#define SOUND_STAGING_BYTES 22000
#define SOUND_MUSIC_BANK_BYTES 12992
#define SOUND_TRACK_BYTES 36000
#define SOUND_SYSTEM_FX_BYTES 2752
#define SOUND_SYSTEM_BANK_BYTES 3424
#define SOUND_BATTLE_FX_BYTES 3200
#define SOUND_BATTLE_BANK_BYTES 8288
#define SOUND_VOICE_FX_BYTES 3200
#define SOUND_VOICE_BANK_BYTES 24288
#define SOUND_CRY_BANK_BYTES 7712
#define SOUND_MOVE_BANK_BYTES 12000
#define SOUND_CLIP_BANK_BYTES 2000
#define SOUND_CRY_BLOCK_BYTES 320
#define SOUND_MOVE_BLOCK_BYTES 800
#define SOUND_CLIP_BLOCK_BYTES 512
#define SOUND_CRY_DATA_BYTES 5000
#define SOUND_CRY_SAMPLE_TABLE_BYTES 256

/* Directory words, made absolute ROM offsets on loading (word 0 unused). */
enum {
    SOUND_DIR_MUSIC = 1,
    SOUND_DIR_SYSTEM = 2,
    SOUND_DIR_BATTLE = 3,
    SOUND_DIR_VOICE = 4,
    SOUND_DIR_CRIES = 5,
    SOUND_DIR_MOVES = 6,
    SOUND_DIR_CLIPS = 7,
    SOUND_DIR_CRY_DATA = 8,
    SOUND_DIR_CRY_SAMPLES = 9
};

/* ---- Loaded data ---- */

/* ---- Loading ---- */
void Audio_LoadSoundData(void);
/* Decompresses the Kiv9 block at src into dst, a buffer of size bytes; returns the bytes written, or 0 when the
 * block does not fit (logged) or is refused by the decoder. */
s32 Audio_CopyDataWithCacheSync(const void* src, void* dst, s32 size);
void Audio_RelocateOffsets(u32* words, u32 base, s32 n);
/* Reads item `item` (1-based) of an item table into dst (capacity bytes) through the staging buffer, the last item
 * ending at directory word `next`; 0 when the item is outside the table or does not fit. */
s32 Audio_ReadItemBlock(const u32* table, u32 item, s32 next, void* dst, s32 capacity);

/* ---- Music ---- */
s32 Audio_StartMusicTrack(u32 id);
void Audio_PlayMusicIfChanged(s32 id);
void Audio_StopMusic(s32 frames);
void Audio_ResetCurrentMusic(void);
s32 Audio_FadeOutAll(s32 frames);
s32 Audio_LoadWaveTablesAndMusic(void* bank);
void Audio_ClearWaveDataLoaded(void);

/* ---- Volumes and fades ---- */
void Audio_SetChannelVolume(s32 groups, u32 level);
void Audio_FadeCategoriesAndStreamsWithDuration(s32 frames);
s32 Audio_FadeOutHandle(s32 handle, s32 frames);
s32 Audio_FadeOutHandleAlt(s32 flags, s32 frames);
s32 Audio_IsSoundPlayingWrapper(s32 flags);
s32 Audio_SetMonoOutput(s32 handle);

#ifdef __cplusplus
}

// A fixed buffer of the sound heap.
struct SoundBufferRange {
    const u8* start = nullptr;
    size_t size = 0;
    bool operator==(const SoundBufferRange&) const = default;
};
inline constexpr int kSoundBuffers = 40;

// The module's state, reset whole with the rest of the game's.
struct SoundDataState {
    ALHeap D_800B41F8 = {};          // the sound heap: every buffer below is cut from it
    u8* D_800B41F0 = nullptr;        // staging buffer of every compressed read
    u32* D_800B4160 = nullptr;       // the directory
    u32* D_800B4164 = nullptr;       // music table: bankStart, bankEnd, count, then count track starts
    SoundBank* D_800B4180 = nullptr; // the music bank
    // Block pairs: fxStart, bankStart, sampleStart.
    u32* D_800B4168 = nullptr;          // the system block pair
    u32* D_800B416C = nullptr;          // the battle block pair
    u32* D_800B4170 = nullptr;          // the voice block pair
    AudioFxBlock* D_800B41A0 = nullptr; // the system effect block
    SoundBank* D_800B4184 = nullptr;    // the system bank
    AudioFxBlock* D_800B41A4 = nullptr; // the battle effect block
    SoundBank* D_800B4188 = nullptr;    // the battle bank
    AudioFxBlock* D_800B41A8 = nullptr; // the voice effect block (the commentary lines)
    SoundBank* D_800B418C = nullptr;    // the voice bank
    // Item tables: count, bankStart, bankEnd, then count item starts.
    u32* D_800B4174 = nullptr;        // the cries' item table
    u32* D_800B4178 = nullptr;        // the move sounds' item table
    u32* D_800B417C = nullptr;        // the voice clips' item table
    SoundBank* D_800B4190 = nullptr;  // the cries' bank
    SoundBank* D_800B4194 = nullptr;  // the move sounds' bank
    SoundBank* D_800B4198 = nullptr;  // the voice clips' bank
    AudioFxBlock* D_800B41B0[3] = {}; // the cries' block buffers
    AudioFxBlock* D_800B41C0[3] = {}; // the move sounds' block buffers
    AudioFxBlock* D_800B41D0[5] = {}; // the voice clips' block buffers, a ring
    u8* D_800B419C = nullptr;         // the current music track
    s32 audioPortReady = 0;           // 1 once the sound data is loaded
    s32 D_800FD608 = 0;               // handle of the current music, 0 none
    void* D_800FD690 = nullptr;       // the bank given to Audio_LoadWaveTablesAndMusic
    u32 D_80075C30 = 0;               // bit 31: wave data in host memory
    // Audio mode flags, set by the music commands.
    u8 D_80077524 = 0; // the fanfare of system sound 10 has played
    u8 D_80077528 = 0; // sound lock
    u8 D_8007752C = 0; // fading the music leaves the commentary alone
    u8 D_80077530 = 0; // a battle in mode 8 ended with side 0 standing
    u8 D_80077538 = 0; // commentary option on
    u8 D_8007753C = 0; // commentary lines blocked
    u8 D_80077540 = 0; // battle mode of the commentary
    u8 D_80077544 = 0; // team size of the commentary, 1-6
    u8 D_8007754C = 0; // commentary active
    alignas(16) u8 heap[SOUND_HEAP_BYTES] = {};
    AudioInitConfig playerConfig = {};
    // A read or buffer failed while loading: the player starts (frames go on) but nothing may play.
    bool incomplete = false;
    // The fixed buffers of the heap, for the decoder's extent checks, which any thread may make: an entry is
    // written before the count (kept beside the record) that publishes it.
    SoundBufferRange buffers[kSoundBuffers] = {};
    bool operator==(const SoundDataState&) const = default;
};
extern SoundDataState gSoundData;

namespace SoundData {

// The heap, every buffer and flag back to program start (nothing loaded).
void Reset();

} // namespace SoundData
#endif

#endif
