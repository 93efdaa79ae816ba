#ifndef GAME_AUDIO_SOUND_DATA_H
#define GAME_AUDIO_SOUND_DATA_H

/* The game's sound data and its music commands. At the start of the audio thread every bank, effect block and
 * table is read from the sound directory in the ROM into fixed buffers of one audio heap, and the music and effect
 * player is started; music tracks are then read one at a time on request. Every compressed read passes a staging
 * buffer and is checked against the size of the buffer it lands in: a block that does not fit is refused with a
 * log line and nothing starts from it. Console threads only, one at a time: no locks. */

#include "audio/libaudio.h"
#include "game/audio/block_relocate.h"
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

extern ALHeap D_800B41F8;     /* the sound heap: every buffer below is cut from it */
extern u8* D_800B41F0;        /* staging buffer of every compressed read */
extern u32* D_800B4160;       /* the directory */
extern u32* D_800B4164;       /* music table: bankStart, bankEnd, count, then count track starts */
extern SoundBank* D_800B4180; /* the music bank */
/* Block pairs: fxStart, bankStart, sampleStart. */
extern u32* D_800B4168;          /* the system block pair */
extern u32* D_800B416C;          /* the battle block pair */
extern u32* D_800B4170;          /* the voice block pair */
extern AudioFxBlock* D_800B41A0; /* the system effect block */
extern SoundBank* D_800B4184;    /* the system bank */
extern AudioFxBlock* D_800B41A4; /* the battle effect block */
extern SoundBank* D_800B4188;    /* the battle bank */
extern AudioFxBlock* D_800B41A8; /* the voice effect block (the commentary lines) */
extern SoundBank* D_800B418C;    /* the voice bank */
/* Item tables: count, bankStart, bankEnd, then count item starts. */
extern u32* D_800B4174;             /* the cries' item table */
extern u32* D_800B4178;             /* the move sounds' item table */
extern u32* D_800B417C;             /* the voice clips' item table */
extern SoundBank* D_800B4190;       /* the cries' bank */
extern SoundBank* D_800B4194;       /* the move sounds' bank */
extern SoundBank* D_800B4198;       /* the voice clips' bank */
extern AudioFxBlock* D_800B41B0[3]; /* the cries' block buffers */
extern AudioFxBlock* D_800B41C0[3]; /* the move sounds' block buffers */
extern AudioFxBlock* D_800B41D0[5]; /* the voice clips' block buffers, a ring */
extern u8* D_800B419C;              /* the current music track */

/* ---- State ---- */

extern s32 gAudioPortReady; /* 1 once the sound data is loaded */
extern s32 D_800FD608;      /* handle of the current music, 0 none */
extern void* D_800FD690;    /* the bank given to Audio_LoadWaveTablesAndMusic */
extern u32 D_80075C30;      /* bit 31: wave data in host memory */

/* Audio mode flags, set by the music commands. */
extern u8 D_80077524; /* the fanfare of system sound 10 has played */
extern u8 D_80077528; /* sound lock */
extern u8 D_8007752C; /* fading the music leaves the commentary alone */
extern u8 D_80077530; /* a battle in mode 8 ended with side 0 standing */
extern u8 D_80077538; /* commentary option on */
extern u8 D_8007753C; /* commentary lines blocked */
extern u8 D_80077540; /* battle mode of the commentary */
extern u8 D_80077544; /* team size of the commentary, 1-6 */
extern u8 D_8007754C; /* commentary active */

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

namespace SoundData {

// The heap, every buffer and flag back to program start (nothing loaded).
void Reset();

} // namespace SoundData
#endif

#endif
