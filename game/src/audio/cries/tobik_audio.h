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

typedef struct TobikMusicVibrato_s {
    u8 vibratoExtent; /* high nibble up-step, low nibble down-step */
    u8 vibratoRate;   /* high nibble reload, low nibble countdown */
    u8 frequencyLow;
    u8 vibratoDelayCounter;
    u8 vibratoDelay;
#ifdef __cplusplus
    bool operator==(const TobikMusicVibrato_s&) const = default;
#endif
} TobikMusicVibrato;

typedef struct TobikMusicPitchSlide_s {
    f32 current;
    f32 target;
    f32 step;
    u8 length;
#ifdef __cplusplus
    bool operator==(const TobikMusicPitchSlide_s&) const = default;
#endif
} TobikMusicPitchSlide;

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

#ifdef __cplusplus
// The module's state, reset whole with the rest of the game's.
struct TobikMusicState {
    // Per channel.
    u16 D_800B3FD8[TOBIK_CHANNELS] = {};                  // sequence + 1, 0 idle
    u8 D_800B3FE0[TOBIK_CHANNELS] = {};                   // frames left of the note
    u8 D_800B3FE8[TOBIK_CHANNELS] = {};                   // flags
    u8 D_800B3FF0[TOBIK_CHANNELS] = {};                   // bit 0: notes through the note-length path
    u8 D_800B40A8[TOBIK_CHANNELS] = {};                   // duty pattern
    u8 D_800B40B0[TOBIK_CHANNELS] = {};                   // duty bits
    u8 D_800B40B8[TOBIK_CHANNELS] = {};                   // envelope byte
    u8 D_800B40C0[TOBIK_CHANNELS] = {};                   // loop counter
    u8 D_800B40C8[TOBIK_CHANNELS] = {};                   // octave
    u8 D_800B4138[TOBIK_CHANNELS] = {};                   // note speed
    const u8* D_800B40D8[TOBIK_CHANNELS] = {};            // stream position
    const u8* D_800B40F8[TOBIK_CHANNELS] = {};            // return position of a call
    const u8* D_800B4118[TOBIK_CHANNELS] = {};            // track base
    u8 D_800B4150[TOBIK_CHANNELS] = {};                   // timing fraction
    TobikMusicVibrato D_800B4000[TOBIK_CHANNELS] = {};    // each channel's vibrato
    TobikMusicPitchSlide D_800B4028[TOBIK_CHANNELS] = {}; // each channel's pitch slide
    // Shared.
    u16 D_800B4140 = 0;                          // music tempo, 0x100 normal
    u16 D_800B4142 = 0;                          // effect tempo
    u8 D_800B4144 = 0;                           // the last sequence id started
    u16 D_800B3FF8 = 0;                          // a saved channel-7 id
    TobikMusicTrackHeader* D_800B4158 = nullptr; // the cry's track headers
    u8 D_800B415C = 0;                           // the cry's pitch offset
    u8 D_800B415D = 0;                           // the cry's tempo offset
    // Data of the game's image.
    TobikMusicBank* D_800FD688 = nullptr;  // the cry bank
    u8 tobikPanBits[TOBIK_CHANNELS] = {};  // the channels' panning bits
    u8 tobikPanMasks[TOBIK_CHANNELS] = {}; // the channels' panning clearing masks
    s32 D_80075FB8 = 0;                    // the first effect id of the cries
    s32 D_80075FBC = 0;                    // the effect id past the last cry
    s32 D_80075FC0 = 0;                    // the effect id before the first music id
    s32 D_80075FC4 = 0;                    // the last music id
    u8 D_80075FCC = 0;                     // a byte cleared at reset
    u8 D_80075FD0[16] = {};                // the stream that parks the wave channel during a cry
    // The engine's own values without a name in the game's data.
    u8 panMask = 0xFF;
    u8 savedMasterVolume = 0;     // 0: none saved
    u8 note[TOBIK_CHANNELS] = {}; // of each channel's last note byte (its high nibble)
    bool operator==(const TobikMusicState&) const = default;
};
extern TobikMusicState gTobikMusic;

#endif

#endif
