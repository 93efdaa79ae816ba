#ifndef GAME_TOBIK_AUDIO_H
#define GAME_TOBIK_AUDIO_H

/* The creature-cry sequencer: the handheld games' sound engine, reading a cry's byte-coded tracks from the cry bank
 * and turning them into writes to the software sound unit's registers (tobik_audio_render.h). Channels 0-3 are the
 * music side (pulse 1, pulse 2, wave, noise), 4-7 the same four for effects; the game starts only cries, on the
 * effect side. Runs on the audio thread, inside the audio manager's frame. */

#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TOBIK_CHANNELS 8

typedef struct {
    u16 seqId;
    u8 unk_02; /* pitch offset */
    u8 unk_03; /* tempo offset */
} TobikMusicSongEntry;

typedef struct {
    u32 data;   /* offset of the track from the bank */
    u8 channel; /* bits 0-3 the channel; in a sequence's first header bits 6-7 = tracks - 1 */
    u8 pad[3];
} TobikMusicTrackHeader;

/* The cry bank, big-endian as read from the ROM until TobikMusic_RelocateBank converts it in place (flags 1). */
typedef struct {
    u16 flags;
    u16 num_entries;
    u16 numSequences;
    u16 unk_06;
    union {
        u32 offset; /* of the track-header table from the bank */
        TobikMusicTrackHeader* headers;
    } table;
    TobikMusicSongEntry entries[1];
} TobikMusicBank;

typedef struct {
    u8 vibratoExtent; /* high nibble up-step, low nibble down-step */
    u8 vibratoRate;   /* high nibble reload, low nibble countdown */
    u8 frequencyLow;
    u8 vibratoDelayCounter;
    u8 vibratoDelay;
} TobikMusicVibrato;

typedef struct {
    f32 current;
    f32 target;
    f32 step;
    u8 length;
} TobikMusicPitchSlide;

/* Per channel. */
extern u16 D_800B3FD8[TOBIK_CHANNELS];       /* sequence + 1, 0 idle */
extern u8 D_800B3FE0[TOBIK_CHANNELS];        /* frames left of the note */
extern u8 D_800B3FE8[TOBIK_CHANNELS];        /* flags */
extern u8 D_800B3FF0[TOBIK_CHANNELS];        /* bit 0: notes through the note-length path */
extern u8 D_800B40A8[TOBIK_CHANNELS];        /* duty pattern */
extern u8 D_800B40B0[TOBIK_CHANNELS];        /* duty bits */
extern u8 D_800B40B8[TOBIK_CHANNELS];        /* envelope byte */
extern u8 D_800B40C0[TOBIK_CHANNELS];        /* loop counter */
extern u8 D_800B40C8[TOBIK_CHANNELS];        /* octave */
extern u8 D_800B4138[TOBIK_CHANNELS];        /* note speed */
extern const u8* D_800B40D8[TOBIK_CHANNELS]; /* stream position */
extern const u8* D_800B40F8[TOBIK_CHANNELS]; /* return position of a call */
extern const u8* D_800B4118[TOBIK_CHANNELS]; /* track base */
extern u8 D_800B4150[TOBIK_CHANNELS];        /* timing fraction */

extern TobikMusicVibrato D_800B4000[TOBIK_CHANNELS];    /* each channel's vibrato */
extern TobikMusicPitchSlide D_800B4028[TOBIK_CHANNELS]; /* each channel's pitch slide */

/* Shared. */
extern u16 D_800B4140;                    /* music tempo, 0x100 normal */
extern u16 D_800B4142;                    /* effect tempo */
extern u8 D_800B4144;                     /* the last sequence id started */
extern u16 D_800B3FF8;                    /* a saved channel-7 id */
extern TobikMusicTrackHeader* D_800B4158; /* the cry's track headers */
extern u8 D_800B415C;                     /* the cry's pitch offset */
extern u8 D_800B415D;                     /* the cry's tempo offset */

/* Data of the game's image. */
extern TobikMusicBank* D_800FD688;        /* the cry bank */
extern u8 gTobikPanBits[TOBIK_CHANNELS];  /* the channels' panning bits */
extern u8 gTobikPanMasks[TOBIK_CHANNELS]; /* the channels' panning clearing masks */
extern s32 D_80075FB8;                    /* the first effect id of the cries */
extern s32 D_80075FBC;                    /* the effect id past the last cry */
extern s32 D_80075FC0;                    /* the effect id before the first music id */
extern s32 D_80075FC4;                    /* the last music id */
extern u8 D_80075FCC;                     /* a byte cleared at reset */
extern u8 D_80075FD0[16];                 /* the stream that parks the wave channel during a cry */

/* ---- What the audio manager calls ---- */
s32 TobikMusic_StartTableSequence(s32 cry);
void TobikMusic_UpdateChannels(void);
s32 TobikMusic_CountActiveHighChannels(void);

/* ---- The engine ---- */
void TobikMusic_StartSequenceById(s32 id);
void TobikMusic_ResetApu(void);
void TobikMusic_RelocateBank(TobikMusicBank* bank);
void TobikMusic_StartSfx(u8 seq);
void TobikMusic_StartMusic(u8 seq);
void TobikMusic_BindSequenceTracks(u8 seq);
void TobikMusic_UpdateChannel(s32 ch);
void TobikMusic_DecodeChannelCommands(s32 ch);
void TobikMusic_TriggerNoteFromByte(s32 ch, u8 b);
void TobikMusic_ScheduleNote(s32 ch, u8 b);
void TobikMusic_TriggerChannelNote(s32 ch);
s32 TobikMusic_CmdEndOrReturn(s32 ch);
void TobikMusic_CmdPlayNoteWithDuty(s32 ch, u8 b);
void TobikMusic_WriteChannelFrequency(s32 ch, u16 f);
s32 TobikMusic_IsSfxActive(void);
void TobikMusic_WriteTransposedFrequency(u16 value, u32 reg);
void TobikMusic_UpdateChannelPanning(s32 ch);
void TobikMusic_WriteChannelDutyLength(s32 ch);
void TobikMusic_RotateChannelDuty(s32 ch);
void TobikMusic_AdvancePitchSlide(s32 ch);
void TobikMusic_StartPitchSlide(s32 ch, f32 start);
u8 TobikMusic_ReadStreamByte(s32 ch);
u32 TobikMusic_GetChannelRegister(s32 ch, s32 offset);
u16 TobikMusic_GetNoteFrequency(s32 note, s32 octave);
void TobikMusic_RewindIfSfxActive(s32 ch);
void TobikMusic_UpdateHighChannelTempo(void);

/* Every channel idle and every engine value back to program start (the game's data tables too). */
void TobikMusic_ResetModule(void);

#ifdef __cplusplus
}
#endif

#endif
