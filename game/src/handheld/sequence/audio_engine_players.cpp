/*
 * Runs the lifecycle of the sequence player, its sixteen channels and their layers. There is one
 * player object, shared with its layer pool and a placeholder channel through TheAudioVoices(); a
 * slot without a channel of its own points at the placeholder, so code tests IsRealChannel before
 * touching a channel. AudioSeq_InitSequencePlayers has to come first, since it builds the lists
 * and fills the slots; then channels are allocated and the player is reset again. On each update,
 * the sequence script runs first, then the player's sound values, then the notes.
 */
#include "game/handheld/sequence/audio_engine_scripts.h"

#include <cstring>

using namespace AudioEngine;

namespace {

constexpr u16 kStartTempo = 5760;

// Stands in when the engine data brings no default velocity or gate time table, so the player's
// table pointers are not null after a reset.
const u8 kFallbackShortNoteTable[16] = {};

} // namespace

namespace AudioEngine {

// The placeholder is shared by the slots whose allocation failed, so writing to it through one
// slot would show up in the others. Null is rejected as well.
bool IsRealChannel(const SequenceChannel* channel) {
    return channel != nullptr && channel != &TheAudioVoices().placeholderChannel;
}

// False when playerCount is 0, even if the player object still carries a matching seqId from
// earlier.
bool SequencePlayedByPlayer(s32 seqId) {
    const SequencePlayer& player = TheAudioVoices().player;
    return TheAudioEngine().params.playerCount > 0 && player.Has(PLAYER_ENABLED) && player.seqId == seqId;
}

// Each pass acts on the same player object; a playerCount of 0 leaves it untouched.
void DisableAllPlayers() {
    for (s32 i = 0; i < TheAudioEngine().params.playerCount; i++) {
        AudioSeq_SequencePlayerDisable(&TheAudioVoices().player);
    }
}

void StopSequencePlayers(s32 seqId) {
    SequencePlayer& player = TheAudioVoices().player;
    if (player.Has(PLAYER_ENABLED) && player.seqId == seqId) {
        AudioSeq_SequencePlayerDisable(&player);
    }
}

// The reset inside AudioSeq_InitSequencePlayers meets only placeholder slots and skips them. The
// second reset here, after the channels exist, is the one that gives them their start values.
void InitPlayers() {
    AudioSeq_InitSequencePlayers();
    for (s32 i = 0; i < TheAudioEngine().params.playerCount; i++) {
        AudioSeq_InitSequencePlayerChannels(&TheAudioVoices().player);
        AudioSeq_ResetSequencePlayer(&TheAudioVoices().player);
    }
}

// Takes the word's bits unchanged as a float, with no numeric conversion: 0x3F800000 gives 1.0.
// The memcpy avoids reading an integer through a float pointer, which C++ does not allow.
f32 ReadF32(u32 address) {
    const u32 bits = ReadU32(address);
    f32 value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

const u8* EnvelopeAt(u32 address) {
    return AudioEngine_Pointer(address);
}

} // namespace AudioEngine

void AudioSeq_InitSequencePlayers(void) {
    AudioVoices& v = TheAudioVoices();
    AudioSeq_InitLayerFreelist();
    v.layer.channel = nullptr;
    v.layer.Set(LAYER_ENABLED, false);
    SequencePlayer& player = v.player;
    // The slots must hold the placeholder before the reset at the end walks them; stale pointers
    // into an earlier heap would otherwise pass as real channels.
    for (SequenceChannel*& channel : player.channels) {
        channel = &v.placeholderChannel;
    }
    player.soundScriptIO[0] = -1;
    player.muteBehavior = 0x60;
    player.Set(PLAYER_ENABLED, false);
    player.Set(PLAYER_MUTED, false);
    player.Set(PLAYER_SEQ_DMA, false);
    player.Set(PLAYER_FONT_DMA, false);
    // Has to precede the reset, which clears this note pool through
    // AudioSeq_SequencePlayerDisable.
    AudioPlayback_InitNoteLists(&player.notePool);
    AudioSeq_ResetSequencePlayer(&player);
}

// Channels come from the misc pool, zeroed, so their layer slots start out null. When the pool
// runs out the slot falls back to the placeholder and the loop goes on, leaving the player usable
// with fewer channels.
void AudioSeq_InitSequencePlayerChannels(SequencePlayer* player) {
    AudioEngineState& e = TheAudioEngine();
    for (SequenceChannel*& slot : player->channels) {
        auto* channel = static_cast<SequenceChannel*>(AudioHeap_AllocZeroed(&e.miscPool, sizeof(SequenceChannel)));
        if (channel == nullptr) {
            slot = &TheAudioVoices().placeholderChannel;
            continue;
        }
        channel->seqPlayer = player;
        channel->Set(CHANNEL_ENABLED, false);
        slot = channel;
    }
}

// Disables the player first, so that layers go back to the free list and notes are let go while
// the old channel state is still there; only then are the channels overwritten with defaults.
void AudioSeq_ResetSequencePlayer(SequencePlayer* player) {
    const AudioEngineData& data = TheAudioEngine().data;
    AudioSeq_SequencePlayerDisable(player);
    player->Set(PLAYER_STOP_SCRIPT, false);
    player->delay = 0;
    player->state = 1;
    player->noteAllocPolicy = 0;
    player->fadeTimer = 0;
    player->storedFadeTimer = 0;
    player->tempo = kStartTempo;
    player->tempoAcc = 0;
    player->tempoChange = 0;
    player->transposition = 0;
    player->shortNoteVelocityTable =
        data.defaultShortNoteVelocities != nullptr ? data.defaultShortNoteVelocities : kFallbackShortNoteTable;
    player->shortNoteGateTimeTable =
        data.defaultShortNoteGateTimes != nullptr ? data.defaultShortNoteGateTimes : kFallbackShortNoteTable;
    player->scriptCounter = 0;
    player->fadeVolume = 1.0f;
    player->fadeVelocity = 0.0f;
    player->volume = 0.0f;
    player->muteVolumeScale = 0.5f;
    player->fadeVolumeScale = 1.0f;
    for (SequenceChannel* channel : player->channels) {
        if (IsRealChannel(channel)) {
            AudioSeq_InitSequenceChannel(channel);
        }
    }
}

// Channels go first, which releases their layers, and then the player's own note pool is cleared.
// The sequence and font lose their loaded status only if their load is complete, so a load still
// in progress keeps its state.
void AudioSeq_SequencePlayerDisable(SequencePlayer* player) {
    AudioSeq_SequencePlayerDisableChannels(player);
    AudioPlayback_NotePoolClear(&player->notePool);
    player->Set(PLAYER_ENABLED, false);
    player->Set(PLAYER_FINISHED, true);
    if (AudioLoad_IsSeqLoadComplete(player->seqId)) {
        AudioLoad_SetSeqLoadStatus(player->seqId, AUDIO_LOAD_DISCARDABLE);
    }
    if (AudioLoad_IsFontLoadComplete(player->defaultFont)) {
        AudioLoad_SetFontLoadStatus(player->defaultFont, AUDIO_LOAD_MAYBE_DISCARDABLE);
    }
    // Points nextSide at the side that does not hold this player's font. Ids are narrowed to a
    // byte for the comparison, so an emptied side with id -1 compares as 255.
    AudioTemporaryCache& fonts = TheAudioEngine().fontCache.temporary;
    if (player->defaultFont == static_cast<u8>(fonts.entries[0].id)) {
        fonts.nextSide = 1;
    } else if (player->defaultFont == static_cast<u8>(fonts.entries[1].id)) {
        fonts.nextSide = 0;
    }
}

void AudioSeq_SequencePlayerDisableChannels(SequencePlayer* player) {
    for (SequenceChannel* channel : player->channels) {
        if (IsRealChannel(channel)) {
            AudioSeq_SequenceChannelDisable(channel);
        }
    }
}

// Bit i of the mask selects channel i: 0x0005 passes the player's font, mute behavior and note
// policy to channels 0 and 2. Selected slots that hold the placeholder are skipped.
void AudioSeq_SequencePlayerSetupChannels(SequencePlayer* player, u16 mask) {
    for (int i = 0; i < 16; i++) {
        SequenceChannel* channel = player->channels[i];
        if ((mask & (1u << i)) && IsRealChannel(channel)) {
            channel->fontId = player->defaultFont;
            channel->muteBehavior = player->muteBehavior;
            channel->noteAllocPolicy = player->noteAllocPolicy;
        }
    }
}

// Leaves the layer pointers alone, so the layers must have been freed beforehand;
// AudioSeq_ResetSequencePlayer does that by disabling the player first.
void AudioSeq_InitSequenceChannel(SequenceChannel* channel) {
    const AudioEngineData& data = TheAudioEngine().data;
    channel->transposition = 0;
    channel->changes = 0xFF;
    channel->scriptState.depth = 0;
    channel->noteUnused = nullptr;
    channel->reverbIndex = 0;
    channel->bookOffset = 0;
    channel->newPan = 64;
    channel->panChannelWeight = 128;
    channel->gain = 0;
    channel->velocityRandomVariance = 0;
    channel->gateTimeRandomVariance = 0;
    channel->combFilterSize = 0;
    channel->reverb = 0;
    channel->notePriority = 3;
    channel->someOtherPriority = 1;
    channel->delay = 0;
    channel->combFilterGain = 0;
    channel->adsr.envelope = data.defaultEnvelope;
    channel->adsr.decayIndex = 32;
    channel->adsr.sustain = 0;
    channel->vibratoRateStart = 2048;
    channel->vibratoRateTarget = 2048;
    channel->vibratoExtentStart = 0;
    channel->vibratoExtentTarget = 0;
    channel->vibratoRateChangeDelay = 0;
    channel->vibratoExtentChangeDelay = 0;
    channel->vibratoDelay = 0;
    channel->filter = nullptr;
    channel->volumeScale = 1.0f;
    channel->volume = 1.0f;
    channel->freqScale = 1.0f;
    for (s8& port : channel->soundScriptIO) {
        port = -1;
    }
    // Drops the enabled, finished and has-instrument state together, so the channel stays idle
    // until AudioSeq_SequenceChannelEnable.
    channel->flags = 0;
    AudioPlayback_InitNoteLists(&channel->notePool);
}

// The index wraps at 16, so 17 means channel 1. Layers left from an earlier script are freed, and
// the new script starts at depth 0 without layers or a pending delay.
void AudioSeq_SequenceChannelEnable(SequencePlayer* player, u8 channelIndex, u8* script) {
    SequenceChannel* channel = player->channels[channelIndex & 15];
    if (!IsRealChannel(channel)) {
        return;
    }
    channel->scriptState.depth = 0;
    channel->scriptState.pc = script;
    channel->Set(CHANNEL_ENABLED, true);
    channel->Set(CHANNEL_FINISHED, false);
    channel->delay = 0;
    for (int i = 0; i < 4; i++) {
        AudioSeq_SeqLayerFree(channel, i);
    }
}

void AudioSeq_SequenceChannelDisable(SequenceChannel* channel) {
    for (int i = 0; i < 4; i++) {
        AudioSeq_SeqLayerFree(channel, i);
    }
    AudioPlayback_NotePoolClear(&channel->notePool);
    channel->Set(CHANNEL_ENABLED, false);
    channel->Set(CHANNEL_FINISHED, true);
}

// Packs two priorities in one byte, and a zero half keeps the old value: 0x25 sets notePriority to
// 5 and someOtherPriority to 2, while 0x03 changes only notePriority.
void AudioSeq_SetChannelPriorities(SequenceChannel* channel, u8 priorities) {
    if (priorities & 0x0F) {
        channel->notePriority = priorities & 0x0F;
    }
    if (priorities >> 4) {
        channel->someOtherPriority = priorities >> 4;
    }
}

// Returns the id plus one so that 0 can mean not found; id 0 gives 1. On failure instrumentOut is
// set to 0 but adsrOut keeps its old contents.
u8 AudioSeq_GetInstrument(SequenceChannel* channel, u8 instId, u32* instrumentOut, AdsrSettings* adsrOut) {
    const u32 instrument = AudioPlayback_GetInstrumentInner(channel->fontId, instId);
    *instrumentOut = instrument;
    if (instrument == 0) {
        return 0;
    }
    adsrOut->envelope = EnvelopeAt(ReadU32(instrument + kInstrumentEnvelope));
    adsrOut->decayIndex = ReadU8(instrument + 3);
    return static_cast<u8>(instId + 1);
}

// Ids from 0x80 are stored as they are with no font record, 0x7F stores the marker 1 in place of a
// record address, and lower ids are looked up in the channel's font. Id 5 is stored as instOrWave
// 6.
void AudioSeq_SetInstrument(SequenceChannel* channel, u8 instId) {
    if (instId >= 0x80) {
        channel->instOrWave = instId;
        channel->instrument = 0;
    } else if (instId == 0x7F) {
        channel->instOrWave = 0;
        channel->instrument = 1;
    } else {
        const u32 instrument = AudioPlayback_GetInstrumentInner(channel->fontId, instId);
        // A failed lookup clears the instrument but leaves the envelope settings of the previous
        // one in place.
        if (instrument == 0) {
            channel->instrument = 0;
            channel->instOrWave = 0;
            channel->Set(CHANNEL_HAS_INSTRUMENT, false);
            return;
        }
        channel->adsr.envelope = EnvelopeAt(ReadU32(instrument + kInstrumentEnvelope));
        channel->adsr.decayIndex = ReadU8(instrument + 3);
        channel->instrument = instrument;
        channel->instOrWave = static_cast<s16>(instId + 1);
    }
    channel->Set(CHANNEL_HAS_INSTRUMENT, true);
}

// 127 gives 1.0 and 64 about 0.504. Nothing is clamped, so 255 gives about 2.0.
void AudioSeq_SequenceChannelSetVolume(SequenceChannel* channel, u8 volume) {
    channel->volume = static_cast<f32>(volume) / 127.0f;
}

// The list holds a single layer. Its list item carries a pointer to the layer, which is what
// AudioSeq_SeqChannelSetLayer expects back from a pop.
void AudioSeq_InitLayerFreelist(void) {
    AudioVoices& v = TheAudioVoices();
    AudioPlayback_InitNoteList(&v.layerFreeList);
    v.layerFreeList.pool = nullptr;
    v.layer.listItem.u.layer = &v.layer;
    v.layer.listItem.prev = nullptr;
    AudioSeq_AudioListPushBack(&v.layerFreeList, &v.layer.listItem);
}

// Reuses the layer already in the slot or takes one from the free list. With the list empty the
// slot stays null and the result is -1, which happens when another slot holds the only layer.
s32 AudioSeq_SeqChannelSetLayer(SequenceChannel* channel, s32 index) {
    SequenceLayer* layer = channel->layers[index];
    if (layer == nullptr) {
        layer = static_cast<SequenceLayer*>(AudioSeq_AudioListPopBack(&TheAudioVoices().layerFreeList));
        channel->layers[index] = layer;
        if (layer == nullptr) {
            return -1;
        }
    } else {
        // The note must decay before the fields below are reset, because layer->note is
        // overwritten with null and the link would be lost.
        AudioPlayback_SeqLayerNoteDecay(layer);
    }
    layer->channel = channel;
    layer->adsr = channel->adsr;
    layer->adsr.decayIndex = 0;
    // Rebuilds the flags: enabled is set, the two named bits survive and the rest, such as a set
    // finished flag, is dropped.
    layer->flags = static_cast<u8>(LAYER_ENABLED | (layer->flags & (LAYER_BIT3 | LAYER_PROPERTIES_NEED_INIT)));
    layer->stereo.bits = 0x40;
    layer->portamento.mode = 0;
    layer->scriptState.depth = 0;
    layer->noteDuration = 0x80;
    layer->pan = 0x40;
    layer->transposition = 0;
    layer->delay = 0;
    layer->gateDelay = 0;
    layer->duration = 0;
    layer->note = nullptr;
    layer->instrument = 0;
    layer->instOrWave = 0xFF;
    layer->status = 0;
    layer->freqScale = 1.0f;
    layer->bend = 1.0f;
    layer->velocitySquare2 = 0.0f;
    return 0;
}

void AudioSeq_SeqLayerDisable(SequenceLayer* layer) {
    if (layer == nullptr) {
        return;
    }
    AudioPlayback_SeqLayerNoteDecay(layer);
    layer->Set(LAYER_ENABLED, false);
    layer->Set(LAYER_FINISHED, true);
}

// Clearing the slot matters as much as the push: a pointer left here would let
// AudioSeq_SeqChannelSetLayer reuse a layer that the free list can hand to another slot.
void AudioSeq_SeqLayerFree(SequenceChannel* channel, s32 index) {
    SequenceLayer* layer = channel->layers[index];
    if (layer == nullptr) {
        return;
    }
    AudioSeq_AudioListPushBack(&TheAudioVoices().layerFreeList, &layer->listItem);
    AudioSeq_SeqLayerDisable(layer);
    channel->layers[index] = nullptr;
}

void AudioSeq_ProcessSequences(s32) {
    AudioVoices& v = TheAudioVoices();
    for (s32 i = 0; i < TheAudioEngine().params.playerCount; i++) {
        if (v.player.Has(PLAYER_ENABLED)) {
            AudioSeq_SequencePlayerProcessSequence(&v.player);
            AudioEffects_SequencePlayerProcessSound(&v.player);
        }
    }
    // Runs even with the player disabled, so notes still sounding after a stop keep being
    // processed.
    AudioPlayback_ProcessNotes();
}

// Runs script and sound values once per skipped tick without processing notes; skipTicks of 3
// gives three passes and ends at 0.
void AudioSeq_SkipForwardSequence(SequencePlayer* player) {
    while (player->skipTicks > 0) {
        AudioSeq_SequencePlayerProcessSequence(player);
        AudioEffects_SequencePlayerProcessSound(player);
        player->skipTicks--;
    }
}
