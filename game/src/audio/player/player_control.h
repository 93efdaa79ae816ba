#ifndef GAME_LIBNUMUS_PLAYER_CONTROL_H
#define GAME_LIBNUMUS_PLAYER_CONTROL_H

/* The outside face of the music and effect player: start-up, starting music tracks, numbered sounds and block
 * sounds on free channels, and fading, stopping, adjusting and querying them by handle or by kind. Handles count
 * from 1; 0 means no sound. Kinds: bit 0 effects, bit 1 music. Console threads only, one at a time. */

#include "game/audio/player/player.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Start-up ---- */

typedef struct AudioInitConfig_s {
    s32 channels;
    ALHeap* heap;
    SoundBank* bank; /* effects bank of the numbered sounds */
    u32* unk_0C;     /* big-endian stream offsets of the numbered sounds, from portFxBlock */
    s32* unk_10;     /* their priorities */
    s32 synUpdates;
    s32 outputRate;
    s32 synZspCmds;
    s32 synRetraceCount;
    s32 synNumDmaBufs;
    s32 synDmaBufSize;
    s32 unk_2C;
    AudioFxBlock* portFxBlock;
#ifdef __cplusplus
    bool operator==(const AudioInitConfig_s&) const = default;
#endif
} AudioInitConfig;

/* The synthesizer's settings as the game starts the player: updates, command-list length, retraces and DMA
 * buffers. The other fields are left as they are. */
void Player_SetGameSynthesizerSettings(AudioInitConfig* config);
/* Starts the player, the synthesizer and the audio manager; returns the heap bytes used. */
s32 func_800371A4(AudioInitConfig* config);
/* The channel back to its defaults. */
void func_8003A2B8(channel_t* channel);

/* ---- Starting sounds: a handle, or 0 when not ready or no channel is free ---- */

/* A music track on bank (when given and relocated) or the current music bank. */
s32 func_80037F68(SoundBank* bank, song_t* song);
/* A music track on the current music bank. */
s32 func_80037508(song_t* song);
/* Numbered sounds of the system effect block; priority -1 takes the table's. */
s32 func_80037828(s32 number, s32 volumeScale, s32 panScale, s32 reserved, s32 priority);
/* As func_80037828 at volume and pan scale 128 with the table's priority. */
s32 func_800376E8(s32 number);
/* As func_80037828 and func_800376E8, with bank (when relocated) as the current bank for the start. */
s32 func_80038014(SoundBank* bank, s32 number, s32 volumeScale, s32 panScale, s32 reserved, s32 priority);
s32 func_80037FCC(SoundBank* bank, s32 number);
/* As func_80037828 on the given channel, without a search for a free one. */
s32 func_8003A638(s32 channel, s32 number, s32 volumeScale, s32 panScale, s32 priority);
/* Sound index of an effect block on bank; priority -1 takes the block's. */
s32 func_8003821C(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 reserved,
                  s32 priority);
/* As func_8003821C, marking a start under way while it runs. */
s32 func_8003834C(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 reserved,
                  s32 priority);
/* As func_8003834C, but 0xFFFFFFFF at once while another start or a music change is under way. */
s32 func_800383DC(SoundBank* bank, AudioFxBlock* block, s32 index, s32 volumeScale, s32 panScale, s32 reserved,
                  s32 priority);
/* As func_8003821C on the given channel, without a search for a free one. */
s32 func_8003815C(SoundBank* bank, AudioFxBlock* block, s32 channel, s32 index, s32 volumeScale, s32 panScale,
                  s32 priority);
/* Reserves the first free channel: its index, or 0xFFFFFFFF. */
s32 func_8003A4A8(void);

/* ---- Control: handle 0 is ignored; each returns the channels changed ---- */

s32 func_80037AC4(s32 handle, s32 frames); /* fades the handle out over frames */
s32 func_800386E4(s32 handle, s32 frames); /* the same fade */
/* The same fade for every channel of the given kinds (bit 0 effects, bit 1 music). */
s32 func_8003798C(s32 kinds, s32 frames);
s32 func_80037C04(s32 handle, s32 scale);  /* volume scale, 128 normal */
s32 func_80037CA4(s32 handle, s32 scale);  /* pan scale, 128 normal */
s32 func_80037D4C(s32 handle, f32 offset); /* pitch offset in semitones */
s32 func_80037DF4(s32 handle, s32 scale);  /* tempo scale 1-256, 128 normal */
s32 func_80037E84(s32 handle, s32 value);  /* reverb intensity 0-127 */
/* A master volume: bit 0 of which the effects', bit 1 the music's. */
void func_800374E0(s32 which, s32 volume);
void Audio_FadeCategoriesAndStreams(s32 frames);
void Audio_FadeCategoriesAndStreamsDefault(void);
void Audio_StopAllSoundEffects(void);

/* ---- Queries ---- */

s32 Audio_IsSoundPlaying(s32 kinds);
/* The number of channels carrying the handle; 0 for handle 0 or a sound that has ended. */
s32 Audio_QueueSetMonoOutputCommand(s32 handle);
s32 Team_IsOpponentIndexUsed(s32 handle);
s32 Audio_GetActivityScore(void);
/* 1 when any voice's phase byte is not 0 (a free voice's is 5); nothing calls it. */
s32 func_800380D0(void);

/* ---- Utilities ---- */

void Audio_FillBytes(void* destination, s32 value, s32 count);
void Audio_RelocatePointerArray(u32* array, u32 base, s32 count);

/* The player back to program start: no channels, every global as before start-up. */
void Player_ResetModule(void);

#ifdef __cplusplus
}
#endif

#endif
