/*
 * Advances the sound of playing notes one update at a time and passes volume, pan and pitch down
 * from player to channel to layer. A player recomputes its fade volume and forces its channels to
 * follow; a channel squares the combined volume and writes frequency, velocity and pan into each
 * enabled layer that has a note. Separately, the envelope state machine yields a level from 0 to
 * 1, and portamento and vibrato each yield a frequency factor where 1.0 means no change. Init
 * functions must run before the matching updates, because timers, positions and levels carry over
 * from one update to the next.
 */
#include "game/handheld/sequence/audio_engine_voices.h"

#include "lumo/utils/ByteOrder.h"

#include <algorithm>

namespace {

// The mask wraps the index into 256 entries, and a missing table gives the neutral factor 1.0.
f32 Bend(const f32* table, s32 index) {
    return table != nullptr ? table[index & 0xFF] : 1.0f;
}

// Moves a value towards its target over the timer's remaining updates; a timer at 0 picks up a new target.
void Glide(f32& value, u16& timer, u16 target, u16 changeDelay) {
    if (timer != 0) {
        if (timer == 1) {
            // The last update writes the target itself, so rounding from the earlier divisions
            // leaves no residue.
            value = static_cast<f32>(target);
        } else {
            // Dividing by the updates left gives equal steps: from 0 to 90 with timer 3 the value
            // goes 30, 60, 90.
            value += (static_cast<f32>(target) - value) / static_cast<f32>(timer);
        }
        timer--;
    } else if (static_cast<s32>(target) != static_cast<s32>(value)) {
        // Only whole parts were compared, so a fractional difference starts no glide. With a delay
        // the value stays put in this call and starts moving in the next; with delay 0 it jumps at
        // once.
        timer = changeDelay;
        if (timer == 0) {
            value = static_cast<f32>(target);
        }
    }
}

} // namespace

namespace AudioEngine {

// Envelopes in the heap come from loaded data: a point outside the heap reads as the end. The overlay's default
// envelope is trusted game data.
const u8* EnvelopePoint(const u8* envelope, s32 index) {
    if (index < 0) {
        return nullptr;
    }
    const u8* point = envelope + index * 4;
    // The last byte of the four-byte point is tested, so a point straddling the end of the heap is
    // refused too. An envelope that has no heap address itself skips the test.
    if (AudioEngine_AddressOf(envelope) != 0 && AudioEngine_AddressOf(point + 3) == 0) {
        return nullptr;
    }
    return point;
}

// An unreadable point gives delay 0, which AudioEffects_UpdateAdsr takes as the end of the
// envelope.
s16 EnvelopeDelay(const u8* envelope, s32 index) {
    const u8* point = EnvelopePoint(envelope, index);
    return point != nullptr ? static_cast<s16>(Lumo::LoadBe16(point)) : 0;
}

s16 EnvelopeArg(const u8* envelope, s32 index) {
    const u8* point = EnvelopePoint(envelope, index);
    return point != nullptr ? static_cast<s16>(Lumo::LoadBe16(point + 2)) : 0;
}

} // namespace AudioEngine

void AudioEffects_InitAdsr(AdsrState* adsr, const u8* envelope, s16*) {
    adsr->action = 0;
    // The level stays 0 until another state is set, since the update returns early for a disabled
    // envelope.
    adsr->state = ADSR_STATE_DISABLED;
    adsr->delay = 0;
    adsr->envelope = envelope;
    adsr->sustain = 0.0f;
    adsr->current = 0.0f;
}

// Moves the envelope one step and returns its level. A disabled envelope returns before the action
// bits are looked at, so a pending request stays set.
f32 AudioEffects_UpdateAdsr(AdsrState* adsr) {
    const AudioBufferParameters& params = TheAudioEngine().params;
    switch (adsr->state) {
    case ADSR_STATE_DISABLED:
        return 0.0f;
    case ADSR_STATE_INITIAL:
        if (adsr->action & ADSR_ACTION_HANG) {
            // The hang state has no case of its own below: the level holds until a decay or
            // release request changes the state.
            adsr->state = ADSR_STATE_HANG;
            break;
        }
        [[fallthrough]];
    case ADSR_STATE_START_LOOP:
        adsr->envIndex = 0;
        [[fallthrough]];
    case ADSR_STATE_LOOP: {
        if (adsr->envelope == nullptr) {
            adsr->state = ADSR_STATE_DISABLED;
            break;
        }
        // A -2 point jumps; a chain of them that never leaves would hang the update, so it is cut.
        for (int hops = 0; AudioEngine::EnvelopeDelay(adsr->envelope, adsr->envIndex) == -2 && hops < 256; hops++) {
            adsr->envIndex = AudioEngine::EnvelopeArg(adsr->envelope, adsr->envIndex);
        }
        adsr->delay = AudioEngine::EnvelopeDelay(adsr->envelope, adsr->envIndex);
        switch (adsr->delay) {
        case 0:
        case -2:
            // A jump chain cut off above still reads -2 here and ends the envelope just as 0 does.
            adsr->state = ADSR_STATE_DISABLED;
            break;
        case -3:
            // The next update starts again at point 0, after testing the hang request once more.
            adsr->state = ADSR_STATE_INITIAL;
            break;
        case -1:
            adsr->state = ADSR_STATE_HANG;
            break;
        default: {
            const f32 level = AudioEngine::EnvelopeArg(adsr->envelope, adsr->envIndex) / 32767.0f;
            // Squaring bends the linear argument: 16384 is about 0.5 and becomes a target near
            // 0.25.
            adsr->target = level * level;
            s16 steps = static_cast<s16>(static_cast<s32>(adsr->delay * params.updateQuarter));
            if (steps == 0) {
                // A short delay can scale down to 0 steps, which would divide by zero below.
                steps = 1;
            }
            adsr->velocity = (adsr->target - adsr->current) / steps;
            adsr->state = ADSR_STATE_FADE;
            adsr->envIndex++;
            // The first step is taken in this same update, hence steps - 1 below. From 0 to 1 in 4
            // steps the level is 0.25 now, then three fade updates bring it to 1.0 and the next
            // point is read.
            adsr->current += adsr->velocity;
            adsr->delay = static_cast<s16>(steps - 1);
            if (adsr->delay <= 0) {
                adsr->state = ADSR_STATE_LOOP;
            }
            break;
        }
        }
        break;
    }
    case ADSR_STATE_FADE:
        adsr->current += adsr->velocity;
        adsr->delay = static_cast<s16>(adsr->delay - 1);
        if (adsr->delay <= 0) {
            adsr->state = ADSR_STATE_LOOP;
        }
        break;
    case ADSR_STATE_DECAY:
    case ADSR_STATE_RELEASE:
        adsr->current -= adsr->fadeOutVel;
        if (adsr->state == ADSR_STATE_DECAY && adsr->sustain != 0.0f) {
            if (adsr->sustain > adsr->current) {
                adsr->current = adsr->sustain;
                // The level rests at sustain for 128 updates and then goes into release, which
                // ignores sustain and runs down to 0.
                adsr->delay = 128;
                adsr->state = ADSR_STATE_SUSTAIN;
            }
        } else if (adsr->current < 0.00001f) {
            adsr->current = 0.0f;
            adsr->state = ADSR_STATE_DISABLED;
        }
        break;
    case ADSR_STATE_SUSTAIN:
        adsr->delay = static_cast<s16>(adsr->delay - 1);
        if (adsr->delay == 0) {
            adsr->state = ADSR_STATE_RELEASE;
        }
        break;
    default:
        break;
    }
    // Requests are handled after the state step, so they shape the next update. Release comes
    // second and wins when both bits are set; each bit is cleared once used.
    if (adsr->action & ADSR_ACTION_DECAY) {
        adsr->state = ADSR_STATE_DECAY;
        adsr->action &= static_cast<u8>(~ADSR_ACTION_DECAY);
    }
    if (adsr->action & ADSR_ACTION_RELEASE) {
        adsr->state = ADSR_STATE_RELEASE;
        adsr->action &= static_cast<u8>(~ADSR_ACTION_RELEASE);
    }
    // Only the returned level is clamped; current keeps its raw value for the next step.
    return std::clamp(adsr->current, 0.0f, 1.0f);
}

void AudioEffects_InitVibrato(Note* note) {
    NotePlaybackState& playback = note->playbackState;
    VibratoState& vib = playback.vibratoState;
    playback.portamentoFreqScale = 1.0f;
    playback.vibratoFreqScale = 1.0f;
    vib.active = 1;
    vib.time = 0;
    vib.curve = TheAudioEngine().data.vibratoCurve;
    SequenceLayer* layer = playback.parentLayer;
    SequenceChannel* channel = layer != nullptr ? layer->channel : nullptr;
    vib.channel = channel;
    if (channel != nullptr) {
        vib.extentChangeTimer = channel->vibratoExtentChangeDelay;
        // Without a change delay the extent starts at its target; otherwise it starts at the start
        // value and Glide carries it over. The rate works the same way.
        vib.extent =
            static_cast<f32>(vib.extentChangeTimer == 0 ? channel->vibratoExtentTarget : channel->vibratoExtentStart);
        vib.rateChangeTimer = channel->vibratoRateChangeDelay;
        vib.rate = static_cast<f32>(vib.rateChangeTimer == 0 ? channel->vibratoRateTarget : channel->vibratoRateStart);
        vib.delay = channel->vibratoDelay;
    }
    if (layer != nullptr) {
        playback.portamento = layer->portamento;
    }
}

s8 AudioEffects_GetVibratoPitchChange(VibratoState* vib) {
    // Each curve entry lasts 1024 units, so a cycle of 64 entries takes 65536. A rate of 2048
    // skips two entries per update and finishes a cycle in 32.
    vib->time += static_cast<u32>(static_cast<s32>(vib->rate));
    if (vib->curve == nullptr) {
        return 0;
    }
    const s16 entry = vib->curve[(vib->time / 1024) % 64];
    // The high byte lies between -128 and 127, so adding 128 in the caller gives a table index
    // from 0 to 255.
    return static_cast<s8>(entry >> 8);
}

f32 AudioEffects_UpdateVibrato(VibratoState* vib) {
    if (vib->delay != 0) {
        // The extent and rate glides also wait until this delay has run out.
        vib->delay--;
        return 1.0f;
    }
    if (SequenceChannel* channel = vib->channel) {
        Glide(vib->extent, vib->extentChangeTimer, channel->vibratoExtentTarget, channel->vibratoExtentChangeDelay);
        Glide(vib->rate, vib->rateChangeTimer, channel->vibratoRateTarget, channel->vibratoRateChangeDelay);
    }
    if (vib->extent == 0.0f) {
        return 1.0f;
    }
    const s8 pitch = AudioEffects_GetVibratoPitchChange(vib);
    const f32 bend = Bend(TheAudioEngine().data.bendOneOctave, 128 + pitch);
    // An extent of 4096 applies the whole bend; 2048 applies half, turning a bend of 1.5 into
    // 1.25.
    return (bend - 1.0f) * vib->extent / 4096.0f + 1.0f;
}

f32 AudioEffects_UpdatePortamento(Portamento* portamento) {
    portamento->cur += portamento->speed;
    s32 index = static_cast<s32>(portamento->cur);
    if (index < 0 || index > 127) {
        // A slide that has run past the curve stays on its last entry, which holds the final
        // pitch.
        index = 127;
    }
    const f32 bend = Bend(TheAudioEngine().data.bendOneOctave, 128 + index);
    return (bend - 1.0f) * portamento->extent + 1.0f;
}

void AudioEffects_UpdatePortamentoAndVibrato(Note* note) {
    NotePlaybackState& playback = note->playbackState;
    if (playback.portamento.mode != 0) {
        playback.portamentoFreqScale = AudioEffects_UpdatePortamento(&playback.portamento);
    }
    // Without a parent layer the vibrato factor keeps its last value, while portamento goes on.
    if (playback.vibratoState.active && playback.parentLayer != nullptr) {
        playback.vibratoFreqScale = AudioEffects_UpdateVibrato(&playback.vibratoState);
    }
}

void AudioEffects_SequencePlayerProcessSound(SequencePlayer* player) {
    if (player->fadeTimer != 0) {
        player->fadeVolume += player->fadeVelocity;
        player->Set(PLAYER_RECALCULATE_VOLUME, true);
        player->fadeVolume = std::clamp(player->fadeVolume, 0.0f, 1.0f);
        if (--player->fadeTimer == 0 && player->state == 2) {
            // A player in state 2 is disabled when its fade runs out, and its channels are not
            // processed in that update.
            AudioSeq_SequencePlayerDisable(player);
            return;
        }
    }
    const bool recalculate = player->Has(PLAYER_RECALCULATE_VOLUME);
    if (recalculate) {
        player->appliedFadeVolume = player->fadeVolume * player->fadeVolumeScale;
    }
    for (SequenceChannel* channel : player->channels) {
        if (AudioEngine::IsRealChannel(channel) && channel->Has(CHANNEL_ENABLED)) {
            // The force argument makes channels apply the new fade volume even when their own
            // change bits are clear.
            AudioEffects_SequenceChannelProcessSound(channel, recalculate ? 1 : 0);
        }
    }
    player->Set(PLAYER_RECALCULATE_VOLUME, false);
}

void AudioEffects_SequenceChannelProcessSound(SequenceChannel* channel, s32 force) {
    SequencePlayer* player = channel->seqPlayer;
    if (force || (channel->changes & CHANGE_VOLUME)) {
        f32 volume = channel->volume * channel->volumeScale * player->appliedFadeVolume;
        if (player->Has(PLAYER_MUTED) && (channel->muteBehavior & 0x20)) {
            volume *= player->muteVolumeScale;
        }
        // Squaring the product makes 0.5 come out as 0.25; layers multiply this into their own
        // squared velocity.
        channel->appliedVolume = volume * volume;
    }
    if (channel->changes & CHANGE_PAN) {
        // The product is left undivided until the layer mix. With weight 64, newPan 127 and layer
        // pan 0 the mix is (64 * 0 + 8128) / 128, cut to 63.
        channel->pan = channel->panChannelWeight * channel->newPan;
    }
    for (SequenceLayer* layer : channel->layers) {
        if (layer == nullptr || !layer->Has(LAYER_ENABLED) || layer->note == nullptr) {
            continue;
        }
        // A layer marked for init takes all three values whatever the change bits say, since it
        // may have missed earlier changes.
        if (layer->Has(LAYER_PROPERTIES_NEED_INIT)) {
            layer->noteFreqScale = layer->freqScale * channel->freqScale;
            layer->noteVelocity = layer->velocitySquare2 * channel->appliedVolume;
            layer->notePan = static_cast<u8>(((128 - channel->panChannelWeight) * layer->pan + channel->pan) / 128);
            layer->Set(LAYER_PROPERTIES_NEED_INIT, false);
            continue;
        }
        if (channel->changes & CHANGE_FREQUENCY) {
            layer->noteFreqScale = layer->freqScale * channel->freqScale;
        }
        if (force || (channel->changes & CHANGE_VOLUME)) {
            layer->noteVelocity = layer->velocitySquare2 * channel->appliedVolume;
        }
        if (channel->changes & CHANGE_PAN) {
            layer->notePan = static_cast<u8>(((128 - channel->panChannelWeight) * layer->pan + channel->pan) / 128);
        }
    }
    // The bits are cleared only after the loop because each layer tests them.
    channel->changes = 0;
}
