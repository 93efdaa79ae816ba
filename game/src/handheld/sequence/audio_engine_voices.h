/*
 * Lays out the state that turns a sequence script into sounding notes. Control runs down from the
 * player through its channels and their layers to notes, with pointers leading back up, while
 * notes and layers also sit in linked lists through embedded items. A note keeps its playback
 * state, the sample state derived for an update and the synthesis state side by side. The structs
 * link to each other by plain pointers, so they must keep their addresses while linked, and their
 * equality operators compare those addresses, not what they point to.
 */
#ifndef GAME_AUDIO_ENGINE_VOICES_H
#define GAME_AUDIO_ENGINE_VOICES_H

/* The sequence engine's voices: envelopes, vibrato and portamento, notes and their lists, and the sequence player
 * with its channels and layers. Font data (instruments, drums, sounds) is referred to by engine address; an
 * envelope by a host pointer to its big-endian points, which may be font data, script data or the overlay's
 * default envelope. */

#include "game/handheld/sequence/audio_engine_internal.h"

#include <cstring>

// Declared ahead because the list item, the vibrato state and the notes point to types that are
// defined further down.
struct Note;
struct SequenceLayer;
struct SequenceChannel;
struct SequencePlayer;
struct NotePool;

// The states are consecutive numbers, of which one holds at a time, unlike the action values
// below, which are separate bits.
#define ADSR_STATE_DISABLED 0
#define ADSR_STATE_INITIAL 1
#define ADSR_STATE_START_LOOP 2
#define ADSR_STATE_LOOP 3
#define ADSR_STATE_FADE 4
#define ADSR_STATE_HANG 5
#define ADSR_STATE_DECAY 6
#define ADSR_STATE_RELEASE 7
#define ADSR_STATE_SUSTAIN 8

// Single bits above the low four, so several requests can be combined in one byte: release and
// decay together are 0x30.
#define ADSR_ACTION_RELEASE 0x10
#define ADSR_ACTION_DECAY 0x20
#define ADSR_ACTION_HANG 0x40

struct AdsrSettings {
    u8 decayIndex;
    u8 sustain;
    // Typed as bytes because the points are big-endian: read them with EnvelopeDelay and
    // EnvelopeArg, not through an s16 pointer.
    const u8* envelope;
    bool operator==(const AdsrSettings&) const = default;
};

// The running counterpart of AdsrSettings. Equality compares the floats by value, so 0.0 equals
// -0.0, and a state holding a NaN is unequal even to itself.
struct AdsrState {
    u8 action;
    u8 state;
    s16 envIndex;
    s16 delay;
    f32 sustain;
    f32 velocity;
    f32 fadeOutVel;
    f32 current;
    f32 target;
    const u8* envelope;
    bool operator==(const AdsrState&) const = default;
};

struct Portamento {
    u8 mode;
    f32 cur;
    f32 speed;
    f32 extent;
    bool operator==(const Portamento&) const = default;
};

struct VibratoState {
    SequenceChannel* channel;
    u32 time;
    const s16* curve;
    f32 extent;
    f32 rate;
    u8 active;
    u16 rateChangeTimer;
    u16 extentChangeTimer;
    u16 delay;
    bool operator==(const VibratoState&) const = default;
};

// List heads and list members share this type, which is why the list functions take both as
// AudioListItem pointers. An item has one pair of links and so can be in one list at a time;
// remove it before pushing it elsewhere.
struct AudioListItem {
    AudioListItem* prev;
    AudioListItem* next;
    // One payload at a time: nothing in the item records which member was written, so the code
    // using a list has to know what it holds.
    union Payload {
        Note* note;
        s32 count;
        SequenceLayer* layer;
        // Compared by all its bytes, whichever member wrote them.
        bool operator==(const Payload& other) const { return std::memcmp(this, &other, sizeof(Payload)) == 0; }
    } u;
    NotePool* pool;
    bool operator==(const AudioListItem&) const = default;
};

// The four heads are stored by value and items carry a pointer to their pool, so a pool must not
// be moved or copied over while notes are linked to it.
struct NotePool {
    AudioListItem disabled;
    AudioListItem decaying;
    AudioListItem releasing;
    AudioListItem active;
    bool operator==(const NotePool&) const = default;
};

/* The stereo byte: bits 7 down to 0 are bit0, bit1, bit2, usesHeadsetPanEffects, the two-bit stereo kind,
 * strongRight and strongLeft. */
struct Stereo {
    u8 bits;
    // With bits at 0x96, Kind() is (0x96 >> 2) & 3 = 1, StrongRight() is true and StrongLeft() is
    // false.
    u8 Kind() const { return static_cast<u8>((bits >> 2) & 3); }
    bool StrongRight() const { return (bits & 2) != 0; }
    bool StrongLeft() const { return (bits & 1) != 0; }
    bool operator==(const Stereo&) const = default;
};

struct NoteAttributes {
    u8 reverbVol;
    u8 gain;
    u8 pan;
    Stereo stereo;
    f32 freqScale;
    f32 velocity;
    s16* filter;
    bool operator==(const NoteAttributes&) const = default;
};

// These cover bits 0 to 7 and bit 15 of NoteSampleState::flags. Bits 8 to 14 are missing here
// because they hold small numbers: reverb index (8 to 10), book offset (11 and 12) and synthetic
// wave (13 and 14). A new flag must not land on them.
#define SAMPLE_STATE_ENABLED 0x0001
#define SAMPLE_STATE_NEEDS_INIT 0x0002
#define SAMPLE_STATE_FINISHED 0x0004
#define SAMPLE_STATE_ENV_MIXER_NEEDS_INIT 0x0008
#define SAMPLE_STATE_STRONG_RIGHT 0x0010
#define SAMPLE_STATE_STRONG_LEFT 0x0020
#define SAMPLE_STATE_HEADSET_EFFECTS 0x0040
#define SAMPLE_STATE_USES_HEADSET_PAN 0x0080
#define SAMPLE_STATE_TWO_PARTS 0x8000

/* The per-update sample state of a note; copied for every update of an output buffer. */
struct NoteSampleState {
    u16 flags;
    u8 gain;
    u8 headsetPanRight;
    u8 headsetPanLeft;
    u8 reverbVol;
    u8 harmonicIndexCurAndPrev;
    u8 unk_07;
    u16 targetVolLeft;
    u16 targetVolRight;
    u16 resamplingRateFixedPoint;
    u32 tunedSample; /* engine address of the sound played, 0 for none */
    // Copying the sample state copies only this pointer, so the copies made for an output buffer's
    // updates share one filter, and a change to its values shows in each of them.
    s16* filter;

    // With flags at 0x0D01 this gives 5, BookOffset() gives 1 and SyntheticWave() gives 0.
    u8 ReverbIndex() const { return static_cast<u8>((flags >> 8) & 7); }
    // Clears the old three bits before setting the new ones, as a plain OR would mix both values.
    // Only the low three bits of v are kept, so 9 is stored as 1.
    void SetReverbIndex(u32 v) { flags = static_cast<u16>((flags & ~0x0700) | ((v & 7) << 8)); }
    u8 BookOffset() const { return static_cast<u8>((flags >> 11) & 3); }
    void SetBookOffset(u32 v) { flags = static_cast<u16>((flags & ~0x1800) | ((v & 3) << 11)); }
    u8 SyntheticWave() const { return static_cast<u8>((flags >> 13) & 3); }
    void SetSyntheticWave(u32 v) { flags = static_cast<u16>((flags & ~0x6000) | ((v & 3) << 13)); }
    bool Has(u16 bit) const { return (flags & bit) != 0; }
    // Use this for single flags only: setting a mask inside bits 8 to 14 would change the packed
    // numbers that the accessors above maintain.
    void Set(u16 bit, bool on) { flags = static_cast<u16>(on ? (flags | bit) : (flags & ~bit)); }
    bool operator==(const NoteSampleState&) const = default;
};

// What synthesis carries from one update to the next, such as the sample position, the current
// volumes and the previous headset pan. It belongs to the note and is not part of the sample state
// that is copied for every update.
struct NoteSynthesisState {
    u8 restart;
    u8 sampleDmaIndex;
    u8 prevHeadsetPanRight;
    u8 prevHeadsetPanLeft;
    u8 reverbVol;
    u8 numParts;
    u16 samplePosFrac;
    s32 samplePosInt;
    // Four blocks of 16 samples, 128 bytes in all. The struct holds only a pointer to them, so
    // copying it shares the buffers and comparing it ignores their contents.
    struct Buffers {
        s16 adpcmdecState[16];
        s16 finalResampleState[16];
        s16 mixEnvelopeState[16];
        s16 filterBuffer[16];
    } * synthesisBuffers;
    u16 curVolLeft;
    u16 curVolRight;
    bool operator==(const NoteSynthesisState&) const = default;
};

/* The fields a note start and its processing read; an absent layer is null. */
struct NotePlaybackState {
    u8 priority;
    u8 waveId;
    u8 sampleCountIndex;
    u8 fontId;
    u8 unk_04;
    u8 unk_05;
    s16 adsrVolScale;
    f32 portamentoFreqScale;
    f32 vibratoFreqScale;
    // A layer points back through its own note field, so a change of owner has to update both
    // sides, or one of them keeps a stale link.
    SequenceLayer* prevParentLayer;
    SequenceLayer* parentLayer;
    SequenceLayer* wantedParentLayer;
    NoteAttributes attributes;
    AdsrState adsr;
    Portamento portamento;
    VibratoState vibratoState;
    bool operator==(const NotePlaybackState&) const = default;
};

struct Note {
    // Embedded, so putting a note in a list allocates nothing, but the neighbours then hold this
    // item's address: a linked note must stay where it is in the notes array.
    AudioListItem listItem;
    NoteSynthesisState synthesisState;
    NotePlaybackState playbackState;
    NoteSampleState sampleState;
    bool operator==(const Note&) const = default;
};

/* What the frame's attributes give a note's sample state. */
struct NoteSubAttributes {
    // Differs from NoteAttributes in carrying a frequency instead of a freqScale.
    // AudioPlayback_InitSampleState takes it as const and turns it into the note's sample state.
    u8 reverbVol;
    u8 gain;
    u8 pan;
    Stereo stereo;
    f32 frequency;
    f32 velocity;
    s16* filter;
    bool operator==(const NoteSubAttributes&) const = default;
};

struct SeqScriptState {
    u8* pc;
    // The stack and the loop counters have four entries each, so calls and loops together must not
    // nest deeper than four levels. A loop counter is a u8 and holds at most 255.
    u8* stack[4];
    u8 remLoopIters[4];
    u8 depth;
    s8 value;
    bool operator==(const SeqScriptState&) const = default;
};

// The eight flags fill the layer's u8 completely; another one would need a wider field and wider
// Has and Set parameters.
#define LAYER_ENABLED 0x01
#define LAYER_FINISHED 0x02
#define LAYER_STOP_SOMETHING 0x04
#define LAYER_CONTINUOUS_NOTES 0x08
#define LAYER_BIT3 0x10
#define LAYER_PROPERTIES_NEED_INIT 0x20
#define LAYER_IGNORE_DRUM_PAN 0x40
#define LAYER_BIT1 0x80

struct SequenceLayer {
    u8 flags;
    Stereo stereo;
    u8 instOrWave;
    u8 status;
    u8 noteDuration;
    u8 portamentoTargetNote;
    u8 pan;
    u8 notePan;
    Portamento portamento;
    AdsrSettings adsr;
    u16 portamentoTime;
    s16 transposition;
    f32 freqScale;
    f32 bend;
    f32 velocitySquare2;
    f32 velocitySquare;
    f32 noteVelocity;
    f32 noteFreqScale;
    s16 shortNoteDefaultDelay;
    s16 lastDelay;
    s16 delay;
    s16 gateDelay;
    s16 duration;
    Note* note;
    // Engine addresses are kept as u32, not as host pointers: test them against 0 and translate
    // them before reading the data.
    u32 instrument; /* engine address, 0 for none */
    u32 sound;      /* engine address of the sound record, 0 for none */
    SequenceChannel* channel;
    SeqScriptState scriptState;
    AudioListItem listItem;

    bool Has(u8 bit) const { return (flags & bit) != 0; }
    // Other flags are left alone: from 0x42, Set(LAYER_IGNORE_DRUM_PAN, false) leaves 0x02.
    void Set(u8 bit, bool on) { flags = static_cast<u8>(on ? (flags | bit) : (flags & ~bit)); }
    bool operator==(const SequenceLayer&) const = default;
};

#define CHANNEL_ENABLED 0x01
#define CHANNEL_FINISHED 0x02
#define CHANNEL_STOP_SCRIPT 0x04
#define CHANNEL_MUTED 0x08
#define CHANNEL_HAS_INSTRUMENT 0x10
#define CHANNEL_HEADSET_EFFECTS 0x20
#define CHANNEL_LARGE_NOTES 0x40

// Bits for SequenceChannel::changes, so several changes can be noted at once: volume and pan
// together are 6.
#define CHANGE_FREQUENCY 1
#define CHANGE_VOLUME 2
#define CHANGE_PAN 4

struct SequenceChannel {
    u8 flags;
    u8 changes;
    u8 noteAllocPolicy;
    u8 muteBehavior;
    u8 reverb;
    u8 notePriority;
    u8 someOtherPriority;
    u8 fontId;
    u8 reverbIndex;
    u8 bookOffset;
    u8 newPan;
    u8 panChannelWeight;
    u8 gain;
    u8 velocityRandomVariance;
    u8 gateTimeRandomVariance;
    u8 combFilterSize;
    u16 vibratoRateStart;
    u16 vibratoExtentStart;
    u16 vibratoRateTarget;
    u16 vibratoExtentTarget;
    u16 vibratoRateChangeDelay;
    u16 vibratoExtentChangeDelay;
    u16 vibratoDelay;
    u16 delay;
    u16 combFilterGain;
    s16 instOrWave;
    s16 transposition;
    f32 volumeScale;
    f32 volume;
    s32 pan;
    f32 appliedVolume;
    f32 freqScale;
    u8* dynTable;
    Note* noteUnused;
    SequenceLayer* layerUnused;
    u32 instrument; /* engine address; 1 means drums */
    SequencePlayer* seqPlayer;
    // Each layer has a channel pointer leading back here, so attaching or detaching a layer
    // concerns both structs.
    SequenceLayer* layers[4];
    SeqScriptState scriptState;
    AdsrSettings adsr;
    // Channels and the player each have a pool of their own, next to AudioVoices::globalPool, so a
    // note's list item records which pool it came from.
    NotePool notePool;
    s8 soundScriptIO[8];
    u16 unk_CC;
    s16* filter;

    bool Has(u8 bit) const { return (flags & bit) != 0; }
    void Set(u8 bit, bool on) { flags = static_cast<u8>(on ? (flags | bit) : (flags & ~bit)); }
    bool operator==(const SequenceChannel&) const = default;
};

// As with the layer flags, all eight bits of the player's u8 are taken.
#define PLAYER_ENABLED 0x01
#define PLAYER_FINISHED 0x02
#define PLAYER_MUTED 0x04
#define PLAYER_SEQ_DMA 0x08
#define PLAYER_FONT_DMA 0x10
#define PLAYER_RECALCULATE_VOLUME 0x20
#define PLAYER_STOP_SCRIPT 0x40
#define PLAYER_APPLY_BEND 0x80

struct SequencePlayer {
    u8 flags;
    u8 state;
    u8 noteAllocPolicy;
    u8 muteBehavior;
    u8 seqId;
    u8 defaultFont;
    u16 tempo;
    u16 tempoAcc;
    s16 tempoChange;
    s16 transposition;
    u16 delay;
    u16 fadeTimer;
    u16 storedFadeTimer;
    u8* seqData;
    f32 fadeVolume;
    f32 fadeVelocity;
    f32 volume;
    f32 muteVolumeScale;
    f32 fadeVolumeScale;
    f32 appliedFadeVolume;
    // A slot may refer to the shared placeholder channel, so a pointer that is not null does not
    // prove there is a usable channel; IsRealChannel makes that distinction.
    SequenceChannel* channels[16];
    SeqScriptState scriptState;
    const u8* shortNoteVelocityTable;
    const u8* shortNoteGateTimeTable;
    NotePool notePool;
    s32 skipTicks;
    u32 scriptCounter;
    s8 soundScriptIO[8];

    bool Has(u8 bit) const { return (flags & bit) != 0; }
    void Set(u8 bit, bool on) { flags = static_cast<u8>(on ? (flags | bit) : (flags & ~bit)); }
    bool operator==(const SequencePlayer&) const = default;
};

/* The voices' part of the engine state. */
struct AudioVoices {
    // Both arrays are referred to by pointer and start as null, so they need memory before any
    // note is processed. Comparing two AudioVoices compares these addresses, not the notes.
    Note* notes = nullptr;
    NoteSampleState* noteCopies = nullptr; /* updateCount x noteCount */
    NotePool globalPool{};
    SequencePlayer player{};
    SequenceChannel placeholderChannel{};
    SequenceLayer layer{};
    // Starts zeroed, with null links, as do the pool heads above; the list setup has to run before
    // anything is pushed or popped.
    AudioListItem layerFreeList{};
    bool operator==(const AudioVoices&) const = default;
};

AudioVoices& TheAudioVoices();

namespace AudioEngine {

/* An envelope point (big-endian delay and arg) of an envelope. */
s16 EnvelopeDelay(const u8* envelope, s32 index);
// A point is two 16-bit values, so point 2 starts at byte 8. Big-endian bytes 0x7F 0x00 read as
// 32512 whatever the host's byte order.
s16 EnvelopeArg(const u8* envelope, s32 index);
/* A channel's layer or player that is not the placeholder. */
bool IsRealChannel(const SequenceChannel* channel);

} // namespace AudioEngine

/* ---- Envelopes, vibrato, portamento, volume ---- */

void AudioEffects_InitAdsr(AdsrState* adsr, const u8* envelope, s16* volOut);
f32 AudioEffects_UpdateAdsr(AdsrState* adsr);
void AudioEffects_InitVibrato(Note* note);
f32 AudioEffects_UpdateVibrato(VibratoState* vib);
s8 AudioEffects_GetVibratoPitchChange(VibratoState* vib);
f32 AudioEffects_UpdatePortamento(Portamento* portamento);
void AudioEffects_UpdatePortamentoAndVibrato(Note* note);
void AudioEffects_SequencePlayerProcessSound(SequencePlayer* player);
void AudioEffects_SequenceChannelProcessSound(SequenceChannel* channel, s32 force);

/* ---- Note lists and pools ---- */

void AudioSeq_AudioListPushBack(AudioListItem* list, AudioListItem* item);
void AudioPlayback_AudioListPushFront(AudioListItem* list, AudioListItem* item);
// Returns void* because the payload may be a note or a layer; the caller must cast to the kind
// that this list holds.
void* AudioSeq_AudioListPopBack(AudioListItem* list);
// Needs no list argument, since the item's own links lead to its neighbours.
void AudioPlayback_AudioListRemove(AudioListItem* item);
void AudioPlayback_InitNoteList(AudioListItem* list);
void AudioPlayback_InitNoteLists(NotePool* pool);
void AudioPlayback_InitNoteFreeList(void);
void AudioPlayback_NotePoolClear(NotePool* pool);
void AudioPlayback_NotePoolFill(NotePool* pool, s32 count);
Note* AudioPlayback_FindNodeWithPrioLessThan(AudioListItem* list, s32 limit);

/* ---- Notes ---- */

void AudioPlayback_NoteInitAll(void);
void AudioPlayback_NoteInit(Note* note);
void AudioPlayback_NoteInitForLayer(Note* note, SequenceLayer* layer);
void AudioPlayback_NoteDisable(Note* note);
void AudioPlayback_InitSampleState(Note* note, const NoteSubAttributes* attributes);
void AudioPlayback_NoteSetResamplingRate(NoteSampleState* sampleState, f32 rate);
void AudioPlayback_ProcessNotes(void);

/* ---- Release and decay ---- */

void AudioPlayback_SeqLayerDecayRelease(SequenceLayer* layer, s32 target);
void AudioPlayback_SeqLayerNoteRelease(SequenceLayer* layer);
void AudioPlayback_SeqLayerNoteDecay(SequenceLayer* layer);
void AudioPlayback_NoteReleaseOwnerAndQueueLayer(Note* note, SequenceLayer* layer);
void AudioPlayback_NoteReleaseAndTakeOwnership(Note* note, SequenceLayer* layer);

/* ---- Allocation ---- */

Note* AudioPlayback_AllocNote(SequenceLayer* layer);
// The three functions from here on search one given list kind of one given pool, whereas
// AudioPlayback_AllocNote gets only the layer and has to work out the pools itself.
Note* AudioPlayback_AllocNoteFromDisabled(NotePool* pool, SequenceLayer* layer);
Note* AudioPlayback_AllocNoteFromDecaying(NotePool* pool, SequenceLayer* layer);
Note* AudioPlayback_AllocNoteFromActive(NotePool* pool, SequenceLayer* layer);

/* ---- Instruments and drums ---- */

u32 AudioPlayback_GetInstrumentInner(s32 fontId, s32 instId);
// Like the instrument lookups around it, this returns a u32 engine address, not a host pointer.
u32 AudioPlayback_GetDrum(s32 fontId, s32 drumId);
u32 AudioPlayback_GetInstrumentTunedSample(u32 instrument, s32 semitone);

/* ---- Players and channels (used by the notes) ---- */

void AudioSeq_SequencePlayerDisable(SequencePlayer* player);
void AudioSeq_SequenceChannelDisable(SequenceChannel* channel);

#endif
