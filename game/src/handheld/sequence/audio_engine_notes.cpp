/*
 * Hands out a fixed set of notes to sequence layers and carries each note from start to fade-out.
 * Notes sit in linked lists (disabled, decaying, releasing, active) held by pools. AllocNote
 * either starts a free note at once or queues the layer in wantedParentLayer on a note told to
 * fade. ProcessNotes then advances envelopes, passes faded notes to their queued layer and turns
 * layer or saved values into volumes and rates. InitNotes has to come first, because it allocates
 * the notes and builds the global lists. The lookups at the end turn font, instrument and drum ids
 * into addresses.
 */
#include "game/handheld/sequence/audio_engine_voices.h"

#include <algorithm>

using namespace AudioEngine;

namespace {

// Largest rate whose 1.15 fixed-point form fits a u16: 1.99998 * 32768 is about 65535.3 and
// truncates to 65535, while 2.0 would give 65536 and wrap to 0.
constexpr f32 kMaxResampleRate = 1.99998f;

// Numbers the lists from least to most costly to take from, an order NotePoolFill relies on.
// NotePoolClear pairs lists of two pools by the same number.
AudioListItem* ListOf(NotePool* pool, int kind) {
    switch (kind) {
    case 0:
        return &pool->disabled;
    case 1:
        return &pool->decaying;
    case 2:
        return &pool->releasing;
    default:
        return &pool->active;
    }
}

// Moves the note within the pool that last held it, since removal leaves listItem.pool in place. A
// note already unlinked is simply added, and one that never joined a pool stays out of all lists.
void MoveToTail(Note* note, AudioListItem* (*list)(NotePool*)) {
    NotePool* pool = note->listItem.pool;
    AudioPlayback_AudioListRemove(&note->listItem);
    if (pool != nullptr) {
        AudioSeq_AudioListPushBack(list(pool), &note->listItem);
    }
}

AudioListItem* DisabledList(NotePool* pool) {
    return &pool->disabled;
}
AudioListItem* DecayingList(NotePool* pool) {
    return &pool->decaying;
}
AudioListItem* ReleasingList(NotePool* pool) {
    return &pool->releasing;
}
AudioListItem* ActiveList(NotePool* pool) {
    return &pool->active;
}

// The built-in start state when the overlay's data gives none: a note plays once started.
NoteSampleState DefaultSampleState() {
    const NoteSampleState* data = TheAudioEngine().data.defaultSampleState;
    if (data != nullptr) {
        return *data;
    }
    NoteSampleState state{};
    state.flags = SAMPLE_STATE_ENABLED | SAMPLE_STATE_NEEDS_INIT;
    return state;
}

// The mask keeps the index within 128 entries, so a table must have at least that many. Without a
// table each side gets 0.707, about 1/sqrt(2), which splits the power evenly.
f32 PanVolume(const f32* table, u32 index) {
    return table != nullptr ? table[index & 0x7F] : 0.707f;
}

// True only when the player is muted and the channel reacts to muting in the way the bit selects.
// ProcessNotes uses 0x40 to release the note and 0x08 to keep it running at zero rate and volume.
bool PlayerMutedWith(const SequenceChannel* channel, u8 bit) {
    return channel->seqPlayer != nullptr && channel->seqPlayer->Has(PLAYER_MUTED) && (channel->muteBehavior & bit);
}

void EndNote(Note* note) {
    NotePlaybackState& playback = note->playbackState;
    // The layer has to be flagged before NoteDisable, which clears parentLayer and with it the
    // only way from the note back to its layer. The parent is already null when the layer let go
    // of the note earlier.
    if (playback.parentLayer != nullptr) {
        playback.parentLayer->Set(LAYER_BIT1, true);
    }
    AudioPlayback_NoteDisable(note);
    MoveToTail(note, DisabledList);
}

// The font a lookup reads, or null when there is none; a font still loading is an error the game records.
const SoundFont* LoadedFont(s32 fontId) {
    if (!ValidFont(fontId)) {
        return nullptr;
    }
    AudioEngineState& e = TheAudioEngine();
    if (!AudioLoad_IsFontLoadComplete(fontId)) {
        e.errorCode = 0x10000000u + static_cast<u32>(fontId);
        return nullptr;
    }
    return &e.fontList[fontId];
}

// Only starts the fade and queues the layer. The note plays for the new layer once ProcessNotes
// finds its envelope disabled or its sample finished.
Note* TakeOver(Note* note, SequenceLayer* layer) {
    AudioPlayback_NoteReleaseAndTakeOwnership(note, layer);
    MoveToTail(note, ReleasingList);
    return note;
}

} // namespace

namespace AudioEngine {

bool FontUsedByNote(s32 fontId) {
    AudioVoices& v = TheAudioVoices();
    for (s32 i = 0; v.notes != nullptr && i < TheAudioEngine().params.noteCount; i++) {
        const Note& note = v.notes[i];
        // NoteDisable leaves fontId as it was, so the id alone would also match idle notes; the
        // enabled flag tells them apart.
        if (note.playbackState.fontId == fontId && note.sampleState.Has(SAMPLE_STATE_ENABLED)) {
            return true;
        }
    }
    return false;
}

// Cuts the notes of a font off at once, with no fade, and returns them to the global pool even if
// a channel or player pool held them.
void StopFontNotes(s32 fontId) {
    AudioVoices& v = TheAudioVoices();
    for (s32 i = 0; v.notes != nullptr && i < TheAudioEngine().params.noteCount; i++) {
        Note& note = v.notes[i];
        NotePlaybackState& playback = note.playbackState;
        if (playback.fontId != fontId) {
            continue;
        }
        // Only a note still driven by its layer ends that layer; a decaying or released one has
        // already been let go. The test must come before NoteDisable, which clears all three of
        // these fields.
        if (playback.unk_04 == 0 && playback.priority != 0 && playback.parentLayer != nullptr) {
            playback.parentLayer->Set(LAYER_ENABLED, false);
            playback.parentLayer->Set(LAYER_FINISHED, true);
        }
        AudioPlayback_NoteDisable(&note);
        AudioPlayback_AudioListRemove(&note.listItem);
        AudioSeq_AudioListPushBack(&v.globalPool.disabled, &note.listItem);
    }
}

// Only requests the fade. The envelopes act on it when AudioEffects_UpdateAdsr next runs, and the
// notes stay in their lists until ProcessNotes retires them.
void ReleaseAllNotes() {
    AudioVoices& v = TheAudioVoices();
    const AudioEngineState& e = TheAudioEngine();
    for (s32 i = 0; v.notes != nullptr && i < e.params.noteCount; i++) {
        Note& note = v.notes[i];
        if (note.sampleState.Has(SAMPLE_STATE_ENABLED) && note.playbackState.adsr.state != ADSR_STATE_DISABLED) {
            note.playbackState.adsr.fadeOutVel = e.params.updateRecip;
            note.playbackState.adsr.action |= ADSR_ACTION_RELEASE;
        }
    }
}

// The order matters: NoteInitAll clears the notes, the free list then links them, and the sample
// state copies are sized last, once noteCount is final. With 4 updates and 24 notes that makes 96
// copies, one per note per update.
void InitNotes() {
    AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    const u32 count = static_cast<u32>(e.params.noteCount);
    v.notes = static_cast<Note*>(AudioHeap_AllocZeroed(&e.miscPool, count * static_cast<u32>(sizeof(Note))));
    if (v.notes == nullptr) {
        // Without room for its notes the engine plays none.
        e.params.noteCount = 0;
    }
    AudioPlayback_NoteInitAll();
    AudioPlayback_InitNoteFreeList();
    const u32 copies = static_cast<u32>(e.params.updateCount) * static_cast<u32>(e.params.noteCount);
    v.noteCopies = static_cast<NoteSampleState*>(
        AudioHeap_AllocZeroed(&e.miscPool, copies * static_cast<u32>(sizeof(NoteSampleState))));
}

} // namespace AudioEngine

// Lists are circular with the head as sentinel, so list->prev is the tail, or the head itself when
// the list is empty. A non-null prev marks an item as linked; such an item is left where it is, so
// it must be removed before it can change lists.
void AudioSeq_AudioListPushBack(AudioListItem* list, AudioListItem* item) {
    if (item->prev != nullptr) {
        return;
    }
    list->prev->next = item;
    item->prev = list->prev;
    item->next = list;
    list->prev = item;
    list->u.count++;
    // Remembering the pool is what lets MoveToTail find the sibling lists later.
    item->pool = list->pool;
}

// Same linking rule as PushBack, but at the head end. FindNodeWithPrioLessThan prefers later items
// on a tie, so an item added here is the last of its equals to be chosen.
void AudioPlayback_AudioListPushFront(AudioListItem* list, AudioListItem* item) {
    if (item->prev != nullptr) {
        return;
    }
    item->next = list->next;
    list->next->prev = item;
    item->prev = list;
    list->next = item;
    list->u.count++;
    item->pool = list->pool;
}

void* AudioSeq_AudioListPopBack(AudioListItem* list) {
    AudioListItem* item = list->prev;
    // The tail is the head itself when the list is empty, and null when the head was never
    // initialised.
    if (item == list || item == nullptr) {
        return nullptr;
    }
    item->prev->next = list;
    list->prev = item->prev;
    // Clearing prev marks the item as unlinked; without it the next push would silently do
    // nothing.
    item->prev = nullptr;
    list->u.count--;
    return item->u.note;
}

// Needs no list argument, because the neighbours are enough to unlink an item. For the same reason
// the head's count is not adjusted here. Removing an unlinked item does nothing.
void AudioPlayback_AudioListRemove(AudioListItem* item) {
    if (item->prev == nullptr) {
        return;
    }
    item->prev->next = item->next;
    item->next->prev = item->prev;
    item->prev = nullptr;
}

// An empty list is a head that points to itself both ways, which lets the push functions link the
// first item without a special case.
void AudioPlayback_InitNoteList(AudioListItem* list) {
    list->prev = list;
    list->next = list;
    list->u.count = 0;
}

void AudioPlayback_InitNoteLists(NotePool* pool) {
    for (int kind = 0; kind < 4; kind++) {
        AudioListItem* list = ListOf(pool, kind);
        AudioPlayback_InitNoteList(list);
        // Pushed items copy this pointer, so it must be set before notes enter the list.
        list->pool = pool;
    }
}

void AudioPlayback_InitNoteFreeList(void) {
    AudioVoices& v = TheAudioVoices();
    AudioPlayback_InitNoteLists(&v.globalPool);
    for (s32 i = 0; v.notes != nullptr && i < TheAudioEngine().params.noteCount; i++) {
        AudioListItem& item = v.notes[i].listItem;
        item.u.note = &v.notes[i];
        // After a reset the item may still hold a link from its former list, and PushBack would
        // then skip it. The old neighbours are not touched, since the heads have just been reset.
        item.prev = nullptr;
        AudioSeq_AudioListPushBack(&v.globalPool.disabled, &item);
    }
}

// Gives the notes back to the global pool, list by list, so a decaying note stays among the
// decaying ones and goes on fading undisturbed.
void AudioPlayback_NotePoolClear(NotePool* pool) {
    AudioVoices& v = TheAudioVoices();
    for (int kind = 0; kind < 4; kind++) {
        AudioListItem* source = ListOf(pool, kind);
        AudioListItem* dest = ListOf(&v.globalPool, kind);
        // Clearing the global pool into itself would never end, as each removed note would be
        // added to the same list again.
        if (source == dest) {
            continue;
        }
        // The null test covers a pool whose lists were never initialised.
        while (source->next != source && source->next != nullptr) {
            AudioListItem* item = source->next;
            AudioPlayback_AudioListRemove(item);
            AudioSeq_AudioListPushBack(dest, item);
        }
        // AudioListRemove does not change the count, so it is reset by hand once the list is
        // empty.
        source->u.count = 0;
    }
}

// Returns the pool's present notes first, so count is the new total and not an addition. Idle
// notes are taken before decaying, releasing and active ones: with 3 disabled and 2 decaying notes
// free, a count of 4 takes 3 and 1. If the global pool runs out, the pool gets fewer and the
// caller is not told.
void AudioPlayback_NotePoolFill(NotePool* pool, s32 count) {
    AudioVoices& v = TheAudioVoices();
    AudioPlayback_NotePoolClear(pool);
    s32 moved = 0;
    for (int kind = 0; kind < 4 && moved < count; kind++) {
        AudioListItem* source = ListOf(&v.globalPool, kind);
        while (moved < count) {
            auto* note = static_cast<Note*>(AudioSeq_AudioListPopBack(source));
            if (note == nullptr) {
                break;
            }
            AudioSeq_AudioListPushBack(ListOf(pool, kind), &note->listItem);
            moved++;
        }
    }
}

// Finds the lowest priority in the list and returns that note only if it is strictly below the
// limit. On a tie the later item wins: for priorities 5, 3, 3 and limit 4 it returns the second 3,
// and for limit 3 it returns null.
Note* AudioPlayback_FindNodeWithPrioLessThan(AudioListItem* list, s32 limit) {
    AudioListItem* best = list->next;
    if (best == list || best == nullptr) {
        return nullptr;
    }
    for (AudioListItem* item = best->next; item != list; item = item->next) {
        if (item->u.note->playbackState.priority <= best->u.note->playbackState.priority) {
            best = item;
        }
    }
    return best->u.note->playbackState.priority < limit ? best->u.note : nullptr;
}

// Puts the notes in their idle state before they are linked into lists. Unlike NoteDisable it also
// drops a queued layer, and it takes new synthesis buffers from miscPool on each call.
void AudioPlayback_NoteInitAll(void) {
    AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    for (s32 i = 0; v.notes != nullptr && i < e.params.noteCount; i++) {
        Note& note = v.notes[i];
        note.sampleState = NoteSampleState{};
        NotePlaybackState& playback = note.playbackState;
        playback.priority = 0;
        playback.waveId = 0;
        playback.unk_04 = 0;
        playback.adsrVolScale = 0;
        playback.parentLayer = nullptr;
        playback.prevParentLayer = nullptr;
        playback.wantedParentLayer = nullptr;
        playback.attributes.velocity = 0.0f;
        playback.adsr.action = 0;
        playback.adsr.state = ADSR_STATE_DISABLED;
        playback.vibratoState.active = 0;
        playback.portamento.cur = 0.0f;
        playback.portamento.speed = 0.0f;
        note.synthesisState.synthesisBuffers = static_cast<NoteSynthesisState::Buffers*>(
            AudioHeap_AllocZeroed(&e.miscPool, sizeof(NoteSynthesisState::Buffers)));
    }
}

// Starts the envelope and resets the whole sample state, so values for the new sound must be
// written afterwards. parentLayer has to be set already, as the envelope comes from the layer, or
// from its channel when the layer's decayIndex is 0.
void AudioPlayback_NoteInit(Note* note) {
    NotePlaybackState& playback = note->playbackState;
    SequenceLayer* layer = playback.parentLayer;
    const u8* envelope = layer->adsr.decayIndex != 0 ? layer->adsr.envelope : layer->channel->adsr.envelope;
    AudioEffects_InitAdsr(&playback.adsr, envelope, &playback.adsrVolScale);
    playback.unk_04 = 0;
    playback.adsr.state = ADSR_STATE_INITIAL;
    note->sampleState = DefaultSampleState();
}

// Binds note and layer to each other and starts the note. The layer must have a channel.
// wantedParentLayer is not touched, so a caller that got the layer from there clears it itself.
void AudioPlayback_NoteInitForLayer(Note* note, SequenceLayer* layer) {
    NotePlaybackState& playback = note->playbackState;
    SequenceChannel* channel = layer->channel;
    playback.prevParentLayer = nullptr;
    playback.parentLayer = layer;
    playback.priority = channel->notePriority;
    layer->Set(LAYER_PROPERTIES_NEED_INIT, true);
    layer->status = 3;
    layer->note = note;
    channel->noteUnused = note;
    channel->layerUnused = layer;
    // The note starts silent: ProcessNotes multiplies this velocity into the volume, so nothing is
    // heard until the layer's velocity is set again.
    layer->noteVelocity = 0.0f;
    AudioPlayback_NoteInit(note);
    // A layer value of 0xFF means the channel decides. Ids 0x80 to 0xBF select a synthetic wave:
    // layer 0xFF with channel 0x82 is synthetic, while 0x7F or 0xC0 is not.
    const s32 instOrWave = layer->instOrWave == 0xFF ? channel->instOrWave : layer->instOrWave;
    NoteSampleState& sample = note->sampleState;
    sample.tunedSample = layer->sound;
    sample.SetSyntheticWave(instOrWave >= 0x80 && instOrWave < 0xC0 ? 1 : 0);
    playback.fontId = channel->fontId;
    sample.Set(SAMPLE_STATE_HEADSET_EFFECTS, channel->Has(CHANNEL_HEADSET_EFFECTS));
    sample.SetReverbIndex(channel->reverbIndex & 3);
}

// Leaves wantedParentLayer, fontId and the list link alone, so callers move the note to another
// list themselves and a queued layer survives.
void AudioPlayback_NoteDisable(Note* note) {
    NoteSampleState& sample = note->sampleState;
    sample.Set(SAMPLE_STATE_NEEDS_INIT, false);
    sample.Set(SAMPLE_STATE_ENABLED, false);
    sample.Set(SAMPLE_STATE_FINISHED, false);
    NotePlaybackState& playback = note->playbackState;
    playback.priority = 0;
    playback.unk_04 = 0;
    playback.parentLayer = nullptr;
    playback.prevParentLayer = nullptr;
    playback.adsr.state = ADSR_STATE_DISABLED;
    playback.adsr.current = 0.0f;
}

// Rates of 2 and above do not fit the u16, so they are halved and flagged as two parts. 1.0 is
// stored as 32768; 3.0 sets the flag and stores 1.5, which is 49152. Rates above 3.99996 are held
// at the maximum.
void AudioPlayback_NoteSetResamplingRate(NoteSampleState* sampleState, f32 rate) {
    f32 stored;
    if (rate < 2.0f) {
        sampleState->Set(SAMPLE_STATE_TWO_PARTS, false);
        stored = std::min(rate, kMaxResampleRate);
    } else {
        sampleState->Set(SAMPLE_STATE_TWO_PARTS, true);
        stored = rate > 3.99996f ? kMaxResampleRate : rate * 0.5f;
    }
    sampleState->resamplingRateFixedPoint = static_cast<u16>(static_cast<s32>(stored * 32768.0f));
}

// Turns the attributes into what the sample state needs: rate, left and right volume, effects and
// flags. The channel's headset flag must already be in the sample state, since it selects the pan
// method together with panMode; without it modes 0 and 1 use the default table.
void AudioPlayback_InitSampleState(Note* note, const NoteSubAttributes* attributes) {
    const AudioEngineState& e = TheAudioEngine();
    const AudioEngineData& data = e.data;
    NoteSampleState& sample = note->sampleState;
    AudioPlayback_NoteSetResamplingRate(&sample, attributes->frequency);

    const u32 pan = attributes->pan & 0x7F;
    f32 left;
    f32 right;
    if (sample.Has(SAMPLE_STATE_HEADSET_EFFECTS) && e.params.panMode == 1) {
        // Reads only even entries, and the xor mirrors within them: pan 21 gives entry 20 on the
        // left and 106 on the right.
        const u32 even = pan & ~1u;
        sample.headsetPanLeft = data.headsetPanBytes != nullptr ? data.headsetPanBytes[even] : 0;
        sample.headsetPanRight = data.headsetPanBytes != nullptr ? data.headsetPanBytes[even ^ 126] : 0;
        sample.Set(SAMPLE_STATE_STRONG_RIGHT, false);
        sample.Set(SAMPLE_STATE_STRONG_LEFT, false);
        sample.Set(SAMPLE_STATE_USES_HEADSET_PAN, true);
        left = PanVolume(data.headsetPanVolumes, pan);
        // For a 7-bit pan the xor equals 127 - pan, so one table serves both sides: pan 20 reads
        // entry 20 on the left and 107 on the right.
        right = PanVolume(data.headsetPanVolumes, pan ^ 127);
    } else if (sample.Has(SAMPLE_STATE_HEADSET_EFFECTS) && e.params.panMode == 0) {
        sample.headsetPanLeft = 0;
        sample.headsetPanRight = 0;
        sample.Set(SAMPLE_STATE_USES_HEADSET_PAN, false);
        left = PanVolume(data.stereoPanVolumes, pan);
        right = PanVolume(data.stereoPanVolumes, pan ^ 127);
        // Pans 0 to 31 count as far left and 97 to 127 as far right. The stereo kind decides how
        // this joins the requested strong bits: 1 replaces them, 2 adds to them, 3 toggles them,
        // and others keep them. With kind 3 and pan 10, a requested strong left turns off.
        const bool l = pan < 32;
        const bool r = pan >= 97;
        const Stereo stereo = attributes->stereo;
        bool strongRight = stereo.StrongRight();
        bool strongLeft = stereo.StrongLeft();
        switch (stereo.Kind()) {
        case 1:
            strongRight = r;
            strongLeft = l;
            break;
        case 2:
            strongRight = strongRight || r;
            strongLeft = strongLeft || l;
            break;
        case 3:
            strongRight = strongRight != r;
            strongLeft = strongLeft != l;
            break;
        default:
            break;
        }
        sample.Set(SAMPLE_STATE_STRONG_RIGHT, strongRight);
        sample.Set(SAMPLE_STATE_STRONG_LEFT, strongLeft);
    } else if (e.params.panMode == 3) {
        left = 0.707f;
        right = 0.707f;
    } else {
        left = PanVolume(data.defaultPanVolumes, pan);
        right = PanVolume(data.defaultPanVolumes, pan ^ 127);
    }

    // The clamp keeps the product in range for the conversion. Velocity 0.5 at 0.707 gives about
    // 1447.9, stored as 1447, and full volume gives 4095, not 4096.
    const f32 velocity = std::clamp(attributes->velocity, 0.0f, 1.0f);
    sample.targetVolLeft = static_cast<u16>(static_cast<s32>(velocity * left * 4095.999f));
    sample.targetVolRight = static_cast<u16>(static_cast<s32>(velocity * right * 4095.999f));
    sample.gain = attributes->gain;
    sample.filter = attributes->filter;
    // The envelope mixer has to start afresh when the reverb level changes or the note itself is
    // new; otherwise the flag is dropped so that it carries on.
    if (sample.reverbVol != attributes->reverbVol) {
        sample.reverbVol = attributes->reverbVol;
        sample.Set(SAMPLE_STATE_ENV_MIXER_NEEDS_INIT, true);
    } else if (sample.Has(SAMPLE_STATE_NEEDS_INIT)) {
        sample.Set(SAMPLE_STATE_ENV_MIXER_NEEDS_INIT, true);
    } else {
        sample.Set(SAMPLE_STATE_NEEDS_INIT, false);
        sample.Set(SAMPLE_STATE_ENV_MIXER_NEEDS_INIT, false);
    }
}

// For each note this first settles who owns it, then retires it or hands it over if its sound has
// ended, and last computes its sample state. In unk_04, 0 means the layer drives the note, 1 that
// it decays and 2 that it is released; toStep4 marks notes that may be handed over in this pass.
void AudioPlayback_ProcessNotes(void) {
    const AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    for (s32 i = 0; v.notes != nullptr && i < e.params.noteCount; i++) {
        Note* note = &v.notes[i];
        NotePlaybackState& playback = note->playbackState;
        NoteSampleState& sample = note->sampleState;
        SequenceLayer* parent = playback.parentLayer;
        bool toStep4 = false;
        if (parent == nullptr) {
            if (playback.unk_04 == 0) {
                continue;
            }
        } else {
            SequenceChannel* channel = parent->channel;
            bool release = false;
            // The layer has moved on to another note, so this one fades on its own. The layer must
            // not be released here, because it now belongs to the other note.
            if (parent->note != note && playback.unk_04 == 0) {
                playback.adsr.action |= ADSR_ACTION_RELEASE;
                playback.adsr.fadeOutVel = e.params.updateRecip;
                playback.priority = 1;
                playback.unk_04 = 2;
                toStep4 = true;
            } else if (!parent->Has(LAYER_ENABLED) && playback.unk_04 == 0 && playback.priority != 0) {
                release = true;
            } else if (channel == nullptr || channel->seqPlayer == nullptr) {
                if (channel != nullptr) {
                    AudioSeq_SequenceChannelDisable(channel);
                }
                playback.priority = 1;
                playback.unk_04 = 1;
                continue;
            } else if (PlayerMutedWith(channel, 0x40)) {
                release = true;
            }
            if (release) {
                // Release before the priority is set, since it writes the channel's
                // someOtherPriority. Priority 1 makes the fading note an easy choice for a later
                // theft.
                AudioPlayback_SeqLayerDecayRelease(parent, ADSR_STATE_RELEASE);
                MoveToTail(note, DecayingList);
                playback.priority = 1;
                playback.unk_04 = 2;
                toStep4 = true;
            }
        }
        if (!toStep4) {
            // Priority 0 marks an idle note, as NoteDisable leaves it.
            if (playback.priority == 0) {
                continue;
            }
            if (playback.unk_04 == 0 && !sample.Has(SAMPLE_STATE_FINISHED)) {
                if (playback.adsr.state == ADSR_STATE_DISABLED) {
                    EndNote(note);
                    continue;
                }
            } else {
                toStep4 = true;
            }
        }
        if (toStep4 && (playback.adsr.state == ADSR_STATE_DISABLED || sample.Has(SAMPLE_STATE_FINISHED))) {
            // Kept in a local because the note is about to be disabled and set up again. With no
            // layer waiting, the note goes back to the disabled list.
            SequenceLayer* wanted = playback.wantedParentLayer;
            if (wanted == nullptr) {
                EndNote(note);
                continue;
            }
            AudioPlayback_NoteDisable(note);
            if (wanted->channel == nullptr) {
                playback.wantedParentLayer = nullptr;
                EndNote(note);
                continue;
            }
            // This sets unk_04 back to 0 and parentLayer to the new layer, so the code below reads
            // the new layer's values in this same pass.
            AudioPlayback_NoteInitForLayer(note, wanted);
            AudioEffects_InitVibrato(note);
            MoveToTail(note, ActiveList);
            playback.wantedParentLayer = nullptr;
        }

        const f32 scale = AudioEffects_UpdateAdsr(&playback.adsr);
        AudioEffects_UpdatePortamentoAndVibrato(note);

        NoteSubAttributes attributes{};
        u32 bookOffset;
        // A note that was let go no longer follows its layer, which may already play something
        // else, so it uses the values saved by SeqLayerDecayRelease. In the other branch
        // parentLayer is non-null, as notes with no parent and unk_04 at 0 were skipped above.
        if (playback.unk_04 == 1 || playback.unk_04 == 2) {
            attributes.frequency = playback.attributes.freqScale;
            attributes.velocity = playback.attributes.velocity;
            attributes.pan = playback.attributes.pan;
            attributes.reverbVol = playback.attributes.reverbVol;
            attributes.stereo = playback.attributes.stereo;
            attributes.gain = playback.attributes.gain;
            attributes.filter = playback.attributes.filter;
            bookOffset = sample.BookOffset();
        } else {
            SequenceLayer* layer = playback.parentLayer;
            SequenceChannel* channel = layer->channel;
            attributes.frequency = layer->noteFreqScale;
            attributes.velocity = layer->noteVelocity;
            attributes.pan = layer->notePan;
            attributes.stereo = layer->stereo;
            attributes.reverbVol = channel->reverb;
            attributes.gain = channel->gain;
            attributes.filter = channel->filter;
            bookOffset = channel->bookOffset & 7;
            // Zero survives the scaling below, so the note is silent and stands still while its
            // envelope keeps running.
            if (PlayerMutedWith(channel, 0x08)) {
                attributes.frequency = 0.0f;
                attributes.velocity = 0.0f;
            }
        }
        attributes.frequency *= playback.vibratoFreqScale * playback.portamentoFreqScale * e.params.resampleRatio;
        attributes.velocity *= scale;
        AudioPlayback_InitSampleState(note, &attributes);
        sample.SetBookOffset(bookOffset & 3);
    }
}

// Separates a layer from its note so that the note can fade alone. The target chooses between a
// quick release and a decay at the layer's or channel's own rate. A layer without a note just has
// its status cleared.
void AudioPlayback_SeqLayerDecayRelease(SequenceLayer* layer, s32 target) {
    if (layer == nullptr) {
        return;
    }
    layer->status = 0;
    Note* note = layer->note;
    if (note == nullptr) {
        return;
    }
    const AudioEngineState& e = TheAudioEngine();
    NotePlaybackState& playback = note->playbackState;
    // Cancels a takeover still waiting for this layer; otherwise the stopped layer would start
    // once the note had faded.
    if (playback.wantedParentLayer == layer) {
        playback.wantedParentLayer = nullptr;
    }
    if (playback.parentLayer != layer) {
        // The note is no longer owned by this layer. If it is still fading from this layer and
        // nobody else waits for it, a release speeds up the decay; in all other cases it is
        // another layer's business and is left alone.
        if (playback.parentLayer == nullptr && playback.wantedParentLayer == nullptr &&
            playback.prevParentLayer == layer && target != ADSR_STATE_DECAY) {
            playback.adsr.fadeOutVel = e.params.updateRecip;
            playback.adsr.action |= ADSR_ACTION_RELEASE;
        }
        return;
    }
    SequenceChannel* channel = layer->channel;
    if (playback.adsr.state != ADSR_STATE_DECAY) {
        NoteAttributes& attributes = playback.attributes;
        // Saves the layer's last values, because ProcessNotes reads them from here once the layer
        // is detached.
        attributes.freqScale = layer->noteFreqScale;
        attributes.velocity = layer->noteVelocity;
        attributes.pan = layer->notePan;
        attributes.stereo = layer->stereo;
        if (channel != nullptr) {
            attributes.reverbVol = channel->reverb;
            attributes.gain = channel->gain;
            attributes.filter = channel->filter;
            if (PlayerMutedWith(channel, 0x08)) {
                note->sampleState.Set(SAMPLE_STATE_FINISHED, true);
            }
        }
        playback.priority = channel != nullptr ? channel->someOtherPriority : 1;
        playback.prevParentLayer = layer;
        playback.parentLayer = nullptr;
        // A release returns without changing lists; ProcessNotes and AllocNoteFromActive move the
        // note themselves.
        if (target == ADSR_STATE_RELEASE) {
            playback.adsr.fadeOutVel = e.params.updateRecip;
            playback.adsr.action |= ADSR_ACTION_RELEASE;
            playback.unk_04 = 2;
            return;
        }
        playback.unk_04 = 1;
        playback.adsr.action |= ADSR_ACTION_DECAY;
        // A layer's own decayIndex wins over the channel's, and 0 means it has none.
        const u8 decayIndex = layer->adsr.decayIndex != 0 ? layer->adsr.decayIndex
                              : channel != nullptr        ? channel->adsr.decayIndex
                                                          : 0;
        playback.adsr.fadeOutVel = decayIndex * e.params.updateRecipFine;
        const u8 sustain = channel != nullptr ? channel->adsr.sustain : 0;
        // The sustain level is a fraction, in 256ths, of the level the note has now, not of full
        // volume: sustain 64 at level 0.8 gives 0.2.
        playback.adsr.sustain = sustain * playback.adsr.current / 256.0f;
    }
    if (target == ADSR_STATE_DECAY) {
        MoveToTail(note, DecayingList);
    }
}

void AudioPlayback_SeqLayerNoteRelease(SequenceLayer* layer) {
    AudioPlayback_SeqLayerDecayRelease(layer, ADSR_STATE_RELEASE);
}

void AudioPlayback_SeqLayerNoteDecay(SequenceLayer* layer) {
    AudioPlayback_SeqLayerDecayRelease(layer, ADSR_STATE_DECAY);
}

void AudioPlayback_NoteReleaseOwnerAndQueueLayer(Note* note, SequenceLayer* layer) {
    AudioPlayback_SeqLayerDecayRelease(note->playbackState.parentLayer, ADSR_STATE_RELEASE);
    // Set after the release, which would clear it if the layer is the note's present owner.
    note->playbackState.wantedParentLayer = layer;
}

// For a note without an owner: it skips the detaching done by SeqLayerDecayRelease and raises the
// priority at once, so that the waiting layer's claim counts in later searches.
void AudioPlayback_NoteReleaseAndTakeOwnership(Note* note, SequenceLayer* layer) {
    NotePlaybackState& playback = note->playbackState;
    playback.wantedParentLayer = layer;
    playback.priority = layer->channel->notePriority;
    playback.adsr.fadeOutVel = TheAudioEngine().params.updateRecip;
    playback.adsr.action |= ADSR_ACTION_RELEASE;
}

Note* AudioPlayback_AllocNoteFromDisabled(NotePool* pool, SequenceLayer* layer) {
    auto* note = static_cast<Note*>(AudioSeq_AudioListPopBack(&pool->disabled));
    if (note != nullptr) {
        AudioPlayback_NoteInitForLayer(note, layer);
        // Placed at the front so that, among notes of equal priority started this way,
        // AllocNoteFromActive takes the older one first.
        AudioPlayback_AudioListPushFront(&pool->active, &note->listItem);
    }
    return note;
}

Note* AudioPlayback_AllocNoteFromDecaying(NotePool* pool, SequenceLayer* layer) {
    auto* note = static_cast<Note*>(AudioSeq_AudioListPopBack(&pool->decaying));
    if (note != nullptr) {
        AudioPlayback_NoteReleaseAndTakeOwnership(note, layer);
        AudioSeq_AudioListPushBack(&pool->releasing, &note->listItem);
    }
    return note;
}

// Steals a note whose priority is strictly below the new layer's, or returns null.
Note* AudioPlayback_AllocNoteFromActive(NotePool* pool, SequenceLayer* layer) {
    const u8 priority = layer->channel->notePriority;
    Note* releasing = AudioPlayback_FindNodeWithPrioLessThan(&pool->releasing, priority);
    Note* active = AudioPlayback_FindNodeWithPrioLessThan(&pool->active, priority);
    if (releasing == nullptr && active == nullptr) {
        return nullptr;
    }
    // 16 stands for no candidate, which works while real priorities stay below it. On a tie, say 3
    // and 3, the releasing note is taken, as it is already fading and no playing sound is cut. It
    // needs only a new queued layer, which replaces one already waiting.
    const s32 releasingPriority = releasing != nullptr ? releasing->playbackState.priority : 16;
    const s32 activePriority = active != nullptr ? active->playbackState.priority : 16;
    if (activePriority >= releasingPriority) {
        releasing->playbackState.wantedParentLayer = layer;
        releasing->playbackState.priority = priority;
        return releasing;
    }
    AudioPlayback_AudioListRemove(&active->listItem);
    AudioPlayback_SeqLayerDecayRelease(active->playbackState.parentLayer, ADSR_STATE_RELEASE);
    // Written after the release, which overwrites the priority and can clear the queued layer.
    active->playbackState.wantedParentLayer = layer;
    AudioSeq_AudioListPushBack(&pool->releasing, &active->listItem);
    active->playbackState.priority = priority;
    return active;
}

// Finds a note for the layer, or returns null with the layer's status cleared. The channel must
// have a player. The note returned may still be sounding its old layer, with the new one queued
// until ProcessNotes hands it over.
Note* AudioPlayback_AllocNote(SequenceLayer* layer) {
    SequenceChannel* channel = layer->channel;
    const u8 policy = channel->noteAllocPolicy;
    NotePool* channelPool = &channel->notePool;
    NotePool* playerPool = &channel->seqPlayer->notePool;
    NotePool* globalPool = &TheAudioVoices().globalPool;

    // Bit 1 prefers the layer's previous note, if this layer was its last owner and no other layer
    // waits for it. Otherwise the search goes on with the remaining bits.
    if (policy & 1) {
        Note* previous = layer->note;
        if (previous != nullptr && previous->playbackState.prevParentLayer == layer &&
            previous->playbackState.wantedParentLayer == nullptr) {
            return TakeOver(previous, layer);
        }
    }
    Note* note = nullptr;
    auto disabled = [&](NotePool* pool) { return note = AudioPlayback_AllocNoteFromDisabled(pool, layer); };
    auto decaying = [&](NotePool* pool) { return note = AudioPlayback_AllocNoteFromDecaying(pool, layer); };
    auto active = [&](NotePool* pool) { return note = AudioPlayback_AllocNoteFromActive(pool, layer); };
    if (policy & 2) {
        // Each chain stops at the first note found. Free notes in all permitted pools are tried
        // before decaying ones, and playing notes are stolen last. When several bits are set, 2
        // beats 4 and 4 beats 8; with none of them, the channel pool comes first and then the
        // global one.
        disabled(channelPool) || decaying(channelPool) || active(channelPool);
    } else if (policy & 4) {
        disabled(channelPool) || disabled(playerPool) || decaying(channelPool) || decaying(playerPool) ||
            active(channelPool) || active(playerPool);
    } else if (policy & 8) {
        disabled(globalPool) || decaying(globalPool) || active(globalPool);
    } else {
        disabled(channelPool) || disabled(globalPool) || decaying(channelPool) || decaying(globalPool) ||
            active(channelPool) || active(globalPool);
    }
    if (note == nullptr) {
        layer->status = 0;
    }
    return note;
}

// Returns the instrument's address, or 0 on failure. Error codes hold the kind in the top byte,
// then the font, then the id: instrument 5 beyond the end of font 2 gives 0x03000205.
u32 AudioPlayback_GetInstrumentInner(s32 fontId, s32 instId) {
    AudioEngineState& e = TheAudioEngine();
    const SoundFont* loaded = LoadedFont(fontId);
    if (loaded == nullptr) {
        return 0;
    }
    const SoundFont& font = *loaded;
    const u32 tag = (static_cast<u32>(fontId) << 8) + static_cast<u32>(instId & 0xFF);
    if (instId < 0 || instId >= font.numInstruments) {
        e.errorCode = 0x03000000u + tag;
        return 0;
    }
    // The table holds 4-byte addresses, so instrument 5 is at offset 20. An entry at or below the
    // base address counts as empty.
    const u32 instrument = font.instruments != 0 ? ReadU32(font.instruments + static_cast<u32>(instId) * 4) : 0;
    if (instrument <= AUDIO_ADDR_BASE) {
        e.errorCode = 0x01000000u + tag;
        return 0;
    }
    return instrument;
}

u32 AudioPlayback_GetDrum(s32 fontId, s32 drumId) {
    AudioEngineState& e = TheAudioEngine();
    const SoundFont* loaded = LoadedFont(fontId);
    if (loaded == nullptr) {
        return 0;
    }
    const SoundFont& font = *loaded;
    const u32 tag = (static_cast<u32>(fontId) << 8) + static_cast<u32>(drumId & 0xFF);
    if (drumId < 0 || drumId >= font.numDrums) {
        e.errorCode = 0x04000000u + tag;
        return 0;
    }
    // A table address with its top bit clear means the font has no usable drum table. This returns
    // 0 without recording an error, unlike a bad id or an empty entry.
    if (font.drums <= 0x7FFFFFFFu) {
        return 0;
    }
    const u32 drum = ReadU32(font.drums + static_cast<u32>(drumId) * 4);
    if (drum <= AUDIO_ADDR_BASE) {
        e.errorCode = 0x05000000u + tag;
        return 0;
    }
    return drum;
}

// Picks one of three sounds by key range, with both limits part of the normal range: for 20 to 80,
// semitone 19 takes the low sound, 20 and 80 the normal one and 81 the high one. The instrument
// address is read unchecked, so a 0 from GetInstrumentInner must be caught before.
u32 AudioPlayback_GetInstrumentTunedSample(u32 instrument, s32 semitone) {
    if (semitone < ReadU8(instrument + kInstrumentRangeLow)) {
        return instrument + kInstrumentLowSound;
    }
    if (semitone > ReadU8(instrument + kInstrumentRangeHigh)) {
        return instrument + kInstrumentHighSound;
    }
    return instrument + kInstrumentNormalSound;
}
