#ifndef GAME_LIBNUMUS_PLAYER_H
#define GAME_LIBNUMUS_PLAYER_H

/* The music and effect player: a fixed array of channels, each reading one byte-coded command stream, and 45
 * voices of the synthesizer. Once per audio frame the synthesizer calls the player's client handler, which advances
 * every channel's clock, reads its streams, steps envelopes, pitch effects and pan sweeps and turns the results into
 * voice operations. The start-up and the control by handle are in player_control.h. Runs on the audio thread; the
 * control functions run on console threads, one at a time, and pause the streams with the busy flag meanwhile. */

#include "audio/libaudio.h"
#include "game/audio/audio_manager.h"
#include "game/audio/block_relocate.h"
#include "game/audio/synth/n_libaudio.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records ---- */

#define PLAYER_VOICES 45
#define PLAYER_HANDLERS 50
#define PLAYER_LOOP_DEPTH 4

/* A music track: six words in host order once started, each an offset from the header. */
typedef struct {
    u32 num_channels;
    u32 channel_data;   /* num_channels stream offsets, 0 = no channel */
    u32 volume_data;    /* volume-stream offsets, 0 = none */
    u32 pitchbend_data; /* pitch-bend-stream offsets, 0 = none */
    u32 env_table;      /* 7-byte envelope records */
    u32 drum_table;     /* big-endian drum-map offsets */
} song_t;

typedef struct audio_voice_t_s {
    N_ALVoice voice;
    u16 env_release_speed;
    u8 env_phase; /* 1 attack, 2 decay, 3 sustain, 4 released, 5 free */
    u32 release_end_frame;
#ifdef __cplusplus
    bool operator==(const audio_voice_t_s&) const = default;
#endif
} audio_voice_t;

/* One channel. The clock counts 1/256 ticks; several names do not tell their role (see the comments). */
typedef struct channel_s {
    u64 unk_000;          /* the clock */
    u64 channel_frame;    /* next tick of the volume stream */
    u64 volume_frame;     /* next tick of the pitch-bend stream */
    u64 pitchbend_frame;  /* end of the current note: the stream is read again */
    u64 note_end_frame;   /* start of the current note */
    u64 note_start_frame; /* release of the current note, 0x7FFFFFFF held */
    u8* pdata;            /* null: free; all ones: reserved */
    ALWaveTable* sample;
    s32 duration; /* frames of fade left, -1 none */
    s32 duration_scale;
    f32 vib_amount;
    f32 pitchbend_calc;
    f32 pitch_current;
    f32 base_note;
    f32 freqoffset;
    u8* ppitchbendbase; /* pitch-bend stream position */
    u8* pvolumebase;    /* volume stream position */
    s32 handle;
    s32 priority;
    f32 last_note;
    f32 port_base;
    f32 env_attack_calc;
    f32 env_decay_calc;
    s32 env_speed_calc;
    f32 vibrato;
    f32 bendrange;
    f32 pitchbend;
    song_t* song_addr;
    SoundBank* sample_bank;
    u8* pbase;
    u8* pdrums;
    u8* ppitchbendbase_offset;
    u8* pvolumebase_offset;
    f32 distort; /* the fine tuning in semitones */
    u32 sweep_frame;
    s16 temscale;
    u16 note_duration; /* 0x7FFF held */
    u16 channel_tempo;
    s16 volume_scale;
    u16 volume_current;
    u16 cont_vol_repeat_count;
    u16 cont_pb_repeat_count;
    u16 IsFX; /* 0 music, a number for numbered sounds, 256 + index for block sounds */
    u16 channel_tempo_save;
    u16 wobble_frame; /* ticks since the note began */
    u16 fixed_length;
    u16 wave;
    s16 sweep_amount; /* pan scale */
    u16 cutoff;
    u16 endit;
    u16 unk_0C2;
    u8 vib_delay;
    u8 ignore;
    u8 port;
    s8 transpose;
    u8 ignore_transpose;
    u8 velocity;
    u8 volume;
    u8 pan;
    u8 pan_current;
    u8 env_speed;
    u8 env_init_vol;
    u8 env_max_vol;
    u8 env_sustain_vol;
    u8 env_state;
    u8 env_current_vol;
    u8 env_decay_begin;
    u8 env_attack_speed;
    u8 env_decay_speed;
    u32 pending; /* attack microseconds before the voice; 0 during the attack; 1 after */
    u8 env_release_speed;
    u8 playing;
    u8 reverb;
    u8 reverb_intensity;
    u8 reverb_mix;
    u8 unk_0E1;          /* trill half-period A, and the trill's on flag */
    u8 unk_0E2;          /* trill half-period B */
    u8 unk_0E3;          /* trill countdown */
    s8 unk_0E4;          /* trill step */
    u8 wobble_on_speed;  /* notes carry a velocity byte */
    u8 wobble_off_speed; /* the fixed velocity */
    u8 wobble_counter;   /* pan sweep speed */
    u8 vib_speed;
    u8 velocity_on;
    u8 default_velocity;
    u8 sweep_speed;     /* trill step */
    u8 wobble_value;    /* pan sweep accumulator */
    u8 env_trigger_off; /* pan sweep direction */
    u8 for_stack_count;
    u8* for_stack[PLAYER_LOOP_DEPTH];
    u8* for_stackvol[PLAYER_LOOP_DEPTH];
    u8* for_stackpb[PLAYER_LOOP_DEPTH];
    u16 for_vol_count[PLAYER_LOOP_DEPTH];
    u16 for_pb_count[PLAYER_LOOP_DEPTH];
    u8 for_count[PLAYER_LOOP_DEPTH];
    u8 for_volume[PLAYER_LOOP_DEPTH];
    s8 for_pitchbend[PLAYER_LOOP_DEPTH];
    AudioFxBlock* fx_block;
    SoundBank* fx_sample_bank;
    audio_voice_t* voice;
} channel_t;

/* A command handler: the position after its operands, or null to end the channel. */
typedef u8* (*PlayerCommand)(channel_t* channel, u8* p);

/* ---- Globals ---- */

/* The globals are the fields of the player's record, below. */

/* ---- The frame ---- */

/* The synthesizer's client handler: one player frame; microseconds until the next call. */
s32 func_800388BC(void* client);
/* Reads the stream up to and including the next note, or to its end. */
void func_80039010(channel_t* channel);
void func_800395D0(channel_t* channel); /* envelope step and release */
f32 Audio_AdvanceVoicePitch(channel_t* channel, f32 offset);
s32 Audio_ComputeVoiceVolume(channel_t* channel);
f32 Audio_ComputeSinePitchModulation(channel_t* channel);
f32 Audio_AdvancePeriodicPitchModulation(channel_t* channel);
void Audio_AdvancePanModulation(channel_t* channel);
void Audio_AdvancePitchEnvelope(channel_t* channel);
void Audio_AdvanceVolumeEnvelope(channel_t* channel);
f32 Audio_ExpApproximation(f32 x);
void Audio_UpdateVoicePlaybackEnd(channel_t* channel);
void func_80039A44(channel_t* channel); /* restarts the pan sweep; nothing calls it */
s32 Audio_RandomScale(s32 range);

/* ---- Command handlers ---- */

u8* func_80036640(channel_t* channel, u8* p); /* end: forgets the streams, ends the channel */
u8* Audio_SetVoiceSampleIndex(channel_t* channel, u8* p);
u8* Audio_EnableVoicePitchSlide(channel_t* channel, u8* p);
u8* func_800366BC(channel_t* channel, u8* p); /* pitch slide off */
u8* Audio_SetVoiceVolumeEnvelope(channel_t* channel, u8* p);
u8* Audio_SetVoiceSequenceTempo(channel_t* channel, u8* p);
u8* Audio_SetVoiceReleaseDuration(channel_t* channel, u8* p);
u8* Audio_SetVoiceFixedDuration(channel_t* channel, u8* p);
u8* Audio_EnableVoiceVibrato(channel_t* channel, u8* p);
u8* Audio_EnableVoiceVibratoDown(channel_t* channel, u8* p);
u8* func_800369DC(channel_t* channel, u8* p); /* vibrato off */
u8* Audio_SetVoiceDurationOverride(channel_t* channel, u8* p);
u8* func_80036A34(channel_t* channel, u8* p); /* the next note reads its own length */
u8* func_80036A44(channel_t* channel, u8* p); /* transpose: a signed byte */
u8* func_80036A54(channel_t* channel, u8* p); /* the next pitch leaves out the transpose */
u8* Audio_SetVoiceFinePitch(channel_t* channel, u8* p);
u8* Audio_SetVoiceEnvelopeFromTable(channel_t* channel, u8* p);
u8* Audio_EnableVoiceVelocityFromStream(channel_t* channel, u8* p);
u8* Audio_DisableVoiceVelocityFromStream(channel_t* channel, u8* p);
u8* func_80036B44(channel_t* channel, u8* p); /* sets default_velocity, which nothing reads */
u8* func_80036B54(channel_t* channel, u8* p); /* clears default_velocity */
u8* Audio_PushVoiceLoopState(channel_t* channel, u8* p);
u8* Audio_PopVoiceLoopState(channel_t* channel, u8* p);
u8* func_80036D04(channel_t* channel, u8* p); /* trill on: step, half-periods A and B */
u8* func_80036D24(channel_t* channel, u8* p); /* trill off */
u8* func_80036D30(channel_t* channel, u8* p); /* notes carry a velocity byte */
u8* Audio_DisableVoicePeriodicPitchModulation(channel_t* channel, u8* p);
u8* Audio_SetVoiceDefaultVelocity(channel_t* channel, u8* p);
u8* func_80036D60(channel_t* channel, u8* p); /* pan: a byte, halved */
u8* Audio_SkipVoiceCommandWord(channel_t* channel, u8* p);
u8* Audio_SetVoiceSubEnvelopePointer(channel_t* channel, u8* p);
u8* func_80036DB4(channel_t* channel, u8* p); /* drum map off */
u8* Audio_SkipVoiceCommandByte(channel_t* channel, u8* p);
u8* Audio_SetVoiceEnvelopePointers(channel_t* channel, u8* p);
u8* func_80036E30(channel_t* channel, u8* p); /* reverb: a byte */
u8* Audio_SetRandomVoiceDetune(channel_t* channel, u8* p);
u8* Audio_SetRandomVoiceVolume(channel_t* channel, u8* p);
u8* func_80036EE0(channel_t* channel, u8* p); /* random pan: range, base */
u8* func_80036F30(channel_t* channel, u8* p); /* volume: a byte */
u8* func_80036F40(channel_t* channel, u8* p); /* starts a joined numbered sound */
u8* Audio_SetVoiceVolumeScale(channel_t* channel, u8* p);
u8* Audio_SetVoicePanModulation(channel_t* channel, u8* p);
u8* func_800370AC(channel_t* channel, u8* p); /* starts a joined sound of the channel's block */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// What start-up keeps besides the named globals.
struct PlayerStartState {
    ALSynConfig synConfig{};
    amConfig managerConfig{};
    u8* channelScratch = nullptr;
    ALHeap heapAfterStart{};
    bool operator==(const PlayerStartState&) const = default;
};
// The player's state, reset whole with the rest of the game's.
struct PlayerState {
    s32 D_800B3638 = 0;              // channel count
    channel_t* D_800B3640 = nullptr; // the channels
    u32* D_800B3644 = nullptr;       // big-endian stream offsets of the numbered sounds
    s32* D_800B3648 = nullptr;       // their priorities
    s32 D_800B364C = 60;             // frames per second
    s32 D_800B3650 = 16666;          // microseconds per frame
    s16 D_800B3654 = 0x7FFF;         // effects master volume
    s16 D_800B3656 = 0x7FFF;         // music master volume
    s32 D_800B365C = 1;              // next handle
    u32 D_800B3660 = 0x12345678;     // random generator state
    SoundBank* D_800B3664 = nullptr; // current-bank word
    SoundBank* D_800B3668 = nullptr; // effects bank of numbered sounds
    SoundBank* D_800B366C = nullptr; // music bank
    // The synthesizer voices the channels sound through.
    audio_voice_t D_800B3670[PLAYER_VOICES] = {};
    ALPlayer D_800B3610 = {};             // the synthesizer client
    u32 D_800B3CC4 = 0;                   // frame counter
    s32 D_800B3CC8 = 0;                   // busy: streams pause
    s32 D_800B3CCC = 0;                   // a numbered or block sound is being started
    s32 D_800B3CD0 = 0;                   // stop everything at the end of the next frame
    s32 D_80075C34 = 0;                   // release fade in frames
    u32 D_80075C38[PLAYER_HANDLERS] = {}; // console addresses of the command handlers
    u8* portFxBlock = nullptr;            // base of the numbered sounds' streams
    // Console threads and the audio thread use it one at a time.
    PlayerStartState playerStart;
    bool operator==(const PlayerState&) const = default;
};
extern PlayerState gPlayer;
#endif

#endif
