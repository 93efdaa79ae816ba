/*
 * Plays one sequence layer for one tick: it counts down the current note, then reads script
 * commands until one starts a note or a rest, and turns that into a sound, a pitch and a sounding
 * note. The steps hand a single number along: the command byte, then its semitone, then whether
 * the sound is unchanged. A value of -1 ends the chain early. The results live in the layer, whose
 * delay decides when the script is read again and whose LAYER_STOP_SOMETHING flag says that
 * nothing should keep sounding.
 */
#include "game/handheld/sequence/audio_engine_script_data.h"

#include <algorithm>

using namespace AudioEngine;
using namespace AudioEngine::ScriptData;

namespace {

// The mask keeps the index within 128 entries. Without a table each semitone plays at ratio 1.0.
f32 Frequency(s32 semitone) {
    const f32* table = TheAudioEngine().data.noteFrequencies;
    return table != nullptr ? table[semitone & 0x7F] : 1.0f;
}

// The font `fromEnd` places from the end of the player's sequence's font list, when it is cached.
} // namespace

// Called once per tick. A delay of 3 is counted to 2 and then to 1, and the third call reads the
// script.
void AudioSeq_SeqLayerProcessScript(SequenceLayer* layer) {
    if (!layer->Has(LAYER_ENABLED)) {
        return;
    }
    if (layer->delay > 1) {
        layer->delay--;
        // The note is released once its gate is reached: with delay 48 and gateDelay 12, when the
        // count falls to 12. The flag keeps the release from repeating on the remaining ticks.
        if (!layer->Has(LAYER_STOP_SOMETHING) && layer->delay <= layer->gateDelay) {
            AudioPlayback_SeqLayerNoteDecay(layer);
            layer->Set(LAYER_STOP_SOMETHING, true);
        }
        return;
    }
    AudioSeq_SeqLayerProcessScriptStep1(layer);
    s32 cmd = AudioSeq_SeqLayerProcessScriptStep2(layer);
    // The layer was disabled or ran out of commands, so the release check at the end is skipped. A
    // -1 from the later steps does reach that check.
    if (cmd == -1) {
        return;
    }
    cmd = AudioSeq_SeqLayerProcessScriptStep3(layer, cmd);
    if (cmd != -1) {
        cmd = AudioSeq_SeqLayerProcessScriptStep4(layer, cmd);
    }
    if (cmd != -1) {
        AudioSeq_SeqLayerProcessScriptStep5(layer, cmd);
    }
    // Step1 may leave a continuous layer's note sounding. If a rest, a mute or a missing sound
    // then set the flag, the note is let go here.
    if (layer->Has(LAYER_STOP_SOMETHING) && (layer->note != nullptr || layer->Has(LAYER_CONTINUOUS_NOTES))) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    }
}

// Closes the previous note before new commands are read. A continuous layer keeps its note for a
// possible tie, except when the note is still waiting for this layer as its wanted parent.
void AudioSeq_SeqLayerProcessScriptStep1(SequenceLayer* layer) {
    if (!layer->Has(LAYER_CONTINUOUS_NOTES)) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    } else if (layer->note != nullptr && layer->note->playbackState.wantedParentLayer == layer) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    }
    const u8 kind = layer->portamento.mode & 0x7F;
    // Kinds 1 and 2 last for a single note, with or without the 0x80 bit. Other kinds stay until
    // the script changes them.
    if (kind == 1 || kind == 2) {
        layer->portamento.mode = 0;
    }
    layer->Set(LAYER_PROPERTIES_NEED_INIT, true);
}

// Runs the layer's settings commands and returns the first byte up to 0xC0, which is a note or a
// rest. The budget keeps a script that loops without a note from holding up the tick.
s32 AudioSeq_SeqLayerProcessScriptStep2(SequenceLayer* layer) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    SeqScriptState* state = &layer->scriptState;
    for (int budget = kCommandsPerTick; budget > 0; budget--) {
        const u8 cmd = AudioSeq_ScriptReadU8(state);
        if (cmd <= 0xC0) {
            return cmd;
        }
        // The argument is read before the command is handled, so the script position is already
        // past it when a jump or call saves or replaces that position. A nonzero result ends the
        // layer.
        if (cmd >= 0xF2) {
            const s16 arg = AudioSeq_GetScriptControlFlowArgument(state, cmd);
            if (AudioSeq_HandleScriptFlowControl(player, state, cmd, arg) != 0) {
                AudioSeq_SeqLayerDisable(layer);
                return -1;
            }
            continue;
        }
        switch (cmd) {
        case 0xC1: {
            const u8 v = AudioSeq_ScriptReadU8(state);
            // 16129 is 127 squared, so velocity 127 gives 1.0 and 64 gives about 0.254.
            layer->velocitySquare = static_cast<f32>(v * v) / 16129.0f;
            break;
        }
        case 0xC2:
            layer->transposition = static_cast<s8>(AudioSeq_ScriptReadU8(state));
            break;
        case 0xC3:
            layer->shortNoteDefaultDelay = static_cast<s16>(AudioSeq_ScriptReadCompressedU16(state));
            break;
        case 0xC4:
        case 0xC5:
            // Either command releases the current note, so a tie cannot span the change of mode.
            layer->Set(LAYER_CONTINUOUS_NOTES, cmd == 0xC4);
            layer->Set(LAYER_BIT1, false);
            AudioPlayback_SeqLayerNoteDecay(layer);
            break;
        case 0xC6: {
            const u8 x = AudioSeq_ScriptReadU8(state);
            // Values below 0x7F are instrument numbers and 0x7F selects drums, stored as 0. A
            // failed lookup stores 0xFF, which Step4 takes as the channel's own instrument. Higher
            // values are kept as they are, with the layer's instrument cleared so that no old
            // address is used.
            if (x < 0x7F) {
                const u8 result = AudioSeq_GetInstrument(channel, x, &layer->instrument, &layer->adsr);
                layer->instOrWave = result == 0 ? 0xFF : result;
            } else if (x == 0x7F) {
                layer->instOrWave = 0;
            } else {
                layer->instOrWave = x;
                layer->instrument = 0;
                if (x == 0xFF) {
                    layer->adsr.decayIndex = 0;
                }
            }
            break;
        }
        case 0xC7: {
            layer->portamento.mode = AudioSeq_ScriptReadU8(state);
            // The sum wraps to a byte and is then tested as signed: 48 with a total transposition
            // of 12 gives 60, while 10 with -20 gives 246, seen as -10 and stored as 0.
            const u8 target = static_cast<u8>(AudioSeq_ScriptReadU8(state) + channel->transposition +
                                              layer->transposition + player->transposition);
            layer->portamentoTargetNote = static_cast<s8>(target) <= 0 ? 0 : target;
            // Bit 0x80 changes both the encoding and the meaning: a single byte scaled by the
            // note's length, or a compressed value used directly. Step4 picks its speed formula by
            // the same bit.
            layer->portamentoTime = (layer->portamento.mode & 0x80) ? AudioSeq_ScriptReadU8(state)
                                                                    : AudioSeq_ScriptReadCompressedU16(state);
            break;
        }
        case 0xC8:
            layer->portamento.mode = 0;
            break;
        case 0xC9:
            layer->noteDuration = AudioSeq_ScriptReadU8(state);
            break;
        case 0xCA:
            layer->pan = AudioSeq_ScriptReadU8(state);
            break;
        case 0xCB: {
            // Read as signed but used unsigned, so offsets from 0x8000 up still count forward from
            // the sequence's start.
            const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
            layer->adsr.envelope = SeqAt(player, offset);
            layer->adsr.decayIndex = AudioSeq_ScriptReadU8(state);
            break;
        }
        case 0xCC:
            layer->Set(LAYER_IGNORE_DRUM_PAN, true);
            break;
        case 0xCD:
            layer->stereo.bits = AudioSeq_ScriptReadU8(state);
            break;
        case 0xCE:
            // Flipping the top bit turns a signed amount into a table index: 0 becomes 128, -128
            // becomes 0 and 127 becomes 255.
            layer->bend = TableValue(TheAudioEngine().data.bendTwoOctaves, AudioSeq_ScriptReadU8(state) ^ 0x80u, 1.0f);
            break;
        case 0xCF:
            layer->adsr.decayIndex = AudioSeq_ScriptReadU8(state);
            break;
        default:
            // The low four bits pick one of the player's 16 entries, so 0xD5 takes velocity entry
            // 5. The bytes 0xF0 and 0xF1 match neither range and are passed over.
            if (cmd >= 0xD0 && cmd <= 0xDF) {
                const u8 v = player->shortNoteVelocityTable[cmd & 0x0F];
                layer->velocitySquare = static_cast<f32>(v * v) / 16129.0f;
            } else if (cmd >= 0xE0 && cmd <= 0xEF) {
                layer->noteDuration = player->shortNoteGateTimeTable[cmd & 0x0F];
            }
            break;
        }
    }
    // A layer whose commands never reach a note waits a tick.
    layer->delay = 1;
    return -1;
}

// Sets the note's length, velocity and gate, and returns its semitone in the low six bits. The top
// two bits choose where the length comes from: 0x85 is semitone 5 with the last delay.
s32 AudioSeq_SeqLayerProcessScriptStep3(SequenceLayer* layer, s32 cmd) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    SeqScriptState* state = &layer->scriptState;
    // One value serves both variations below; bit 0x8000 gives the sign for velocity and 0x4000
    // the sign for the gate.
    const u32 random = gAudioEngineOutput.randomValue;
    if (cmd == 0xC0) {
        layer->delay = static_cast<s16>(AudioSeq_ScriptReadCompressedU16(state));
        layer->Set(LAYER_STOP_SOMETHING, true);
        return -1;
    }
    layer->Set(LAYER_STOP_SOMETHING, false);
    s32 delay;
    // Large notes carry velocity and, in two of the three forms, a gate value. Short notes read at
    // most a delay and keep the velocity and gate set by earlier commands.
    if (channel->Has(CHANNEL_LARGE_NOTES)) {
        u32 velocity;
        switch (cmd & 0xC0) {
        case 0x00:
            delay = AudioSeq_ScriptReadCompressedU16(state);
            velocity = AudioSeq_ScriptReadU8(state);
            layer->noteDuration = AudioSeq_ScriptReadU8(state);
            layer->lastDelay = static_cast<s16>(delay);
            break;
        case 0x40:
            delay = AudioSeq_ScriptReadCompressedU16(state);
            velocity = AudioSeq_ScriptReadU8(state);
            layer->noteDuration = 0;
            layer->lastDelay = static_cast<s16>(delay);
            break;
        default:
            delay = layer->lastDelay;
            velocity = AudioSeq_ScriptReadU8(state);
            layer->noteDuration = AudioSeq_ScriptReadU8(state);
            break;
        }
        // Keeps the square at or below 1.0.
        velocity = std::min<u32>(velocity, 127);
        layer->velocitySquare = static_cast<f32>(velocity * velocity) / 16129.0f;
    } else {
        switch (cmd & 0xC0) {
        case 0x00:
            delay = AudioSeq_ScriptReadCompressedU16(state);
            layer->lastDelay = static_cast<s16>(delay);
            break;
        case 0x40:
            delay = layer->shortNoteDefaultDelay;
            break;
        default:
            delay = layer->lastDelay;
            break;
        }
    }
    if (channel->velocityRandomVariance != 0) {
        // The variance is a percentage: with a velocitySquare of 0.5 and a remainder of 10 the
        // change is 0.05. The result goes into velocitySquare2, so the variation does not build up
        // from note to note.
        f32 change = layer->velocitySquare * static_cast<f32>(random % channel->velocityRandomVariance) / 100.0f;
        if (random & 0x8000) {
            change = -change;
        }
        layer->velocitySquare2 = std::clamp(layer->velocitySquare + change, 0.0f, 1.0f);
    } else {
        layer->velocitySquare2 = layer->velocitySquare;
    }
    layer->delay = static_cast<s16>(delay);
    // noteDuration is a fraction of 256: delay 48 and duration 128 give 24, so the note is
    // released with 24 ticks left. A gate of 0 is never reached by the countdown, which holds the
    // note until the next script read.
    s32 gate = (delay * layer->noteDuration) >> 8;
    if (channel->gateTimeRandomVariance != 0) {
        // Also a percentage: a gate of 24 with a remainder of 25 moves by 6, to 18 or 30.
        const u32 change = static_cast<u32>(gate) * (random % channel->gateTimeRandomVariance) / 100;
        gate = (random & 0x4000) ? gate - static_cast<s32>(change) : gate + static_cast<s32>(change);
        gate = std::clamp(gate, 0, delay);
    }
    layer->gateDelay = static_cast<s16>(gate);
    // Tested after the delay is stored, so a muted or skipping layer keeps time with the others
    // while it plays nothing.
    if ((player->Has(PLAYER_MUTED) && (channel->muteBehavior & 0x50)) || channel->Has(CHANNEL_MUTED) ||
        player->skipTicks != 0) {
        layer->Set(LAYER_STOP_SOMETHING, true);
        return -1;
    }
    return cmd & 0x3F;
}

// Chooses the sound and starting pitch. Returns 1 when the sound counts as unchanged, 0 when it
// differs and -1 when there is nothing to play.
s32 AudioSeq_SeqLayerProcessScriptStep4(SequenceLayer* layer, s32 cmd) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    const AudioEngineState& e = TheAudioEngine();
    s32 instOrWave = layer->instOrWave;
    if (instOrWave == 0xFF) {
        if (!channel->Has(CHANNEL_HAS_INSTRUMENT)) {
            return -1;
        }
        instOrWave = channel->instOrWave;
    }
    s32 same = 1;
    f32 tuning;
    if (instOrWave == 0) {
        // The player's transposition is left out for drums, unlike the semitone below. Drums also
        // leave same at 1.
        const s32 drumIndex = (cmd + channel->transposition + layer->transposition) & 0xFF;
        const u32 drum = AudioPlayback_GetDrum(channel->fontId, drumIndex);
        if (drum == 0) {
            layer->Set(LAYER_STOP_SOMETHING, true);
            layer->duration = layer->delay;
            return -1;
        }
        layer->adsr.envelope = EnvelopeAt(ReadU32(drum + kDrumEnvelope));
        layer->adsr.decayIndex = ReadU8(drum);
        if (!layer->Has(LAYER_IGNORE_DRUM_PAN)) {
            layer->pan = ReadU8(drum + 1);
        }
        layer->sound = drum + kDrumSound;
        tuning = ReadF32(layer->sound + 4);
    } else {
        const s32 semitone = cmd + layer->transposition + channel->transposition + player->transposition;
        if (semitone & 0x80 || semitone < 0) {
            layer->Set(LAYER_STOP_SOMETHING, true);
            return -1;
        }
        // Must follow the same choice as instOrWave above, or the channel's number would be paired
        // with the layer's instrument.
        const u32 instrument = layer->instOrWave == 0xFF ? channel->instrument : layer->instrument;
        const bool hasInstrument = instrument > AUDIO_ADDR_BASE;
        auto chooseSound = [&](s32 note) {
            u32 sound;
            if (hasInstrument) {
                sound = AudioPlayback_GetInstrumentTunedSample(instrument, note);
            } else {
                // Without an instrument, values from 0xC0 name a reverb ring. AudioHeap_Init
                // allows at most one, so 0xC0 is the value that can match; others give sound 0 and
                // a tuning of 1.0.
                sound = instOrWave >= 0xC0 && instOrWave - 0xC0 < e.numReverbsInUse ? e.reverb.soundAddr : 0;
            }
            // Compared before layer->sound is overwritten, as the old value is gone afterwards.
            same = sound == layer->sound ? 1 : 0;
            if (!hasInstrument) {
                same = 1;
            }
            layer->sound = sound;
            return sound != 0 && hasInstrument ? ReadF32(sound + 4) : 1.0f;
        };
        Portamento& portamento = layer->portamento;
        if (portamento.mode == 0) {
            tuning = Frequency(semitone) * chooseSound(semitone);
        } else {
            const u8 kind = portamento.mode & 0x7F;
            // The higher of the two notes picks the sample, and that one sample serves the whole
            // glide.
            const f32 soundTuning = chooseSound(std::max<s32>(layer->portamentoTargetNote, semitone));
            f32 f2 = Frequency(semitone) * soundTuning;
            if (kind > 5) {
                tuning = f2;
            } else {
                // tuning is where the glide starts and f2 where it ends. Kinds 1, 3 and 5 run from
                // the target note to this one, and kinds 2 and 4 are swapped to run the other way.
                tuning = soundTuning * Frequency(layer->portamentoTargetNote);
                if (kind == 2 || kind == 4) {
                    std::swap(tuning, f2);
                } else if (kind == 0) {
                    tuning = f2;
                }
            }
            // The relative distance to travel: from 0.5 to 1.0 the extent is 1.0, and from 1.0 to
            // 0.5 it is -0.5.
            portamento.extent = tuning != 0.0f ? f2 / tuning - 1.0f : 0.0f;
            if (portamento.mode & 0x80) {
                const f32 denominator = static_cast<f32>(layer->portamentoTime) * e.params.tempoUnit * layer->delay;
                portamento.speed = denominator != 0.0f ? player->tempo * 32512.0f / denominator : 127.0f;
            } else {
                portamento.speed = layer->portamentoTime != 0 ? 127.0f / layer->portamentoTime : 127.0f;
            }
            portamento.cur = 0.0f;
            // Kind 5 chains glides: this note becomes the starting point of the next one.
            if (kind == 5) {
                layer->portamentoTargetNote = static_cast<u8>(semitone);
            }
        }
    }
    layer->duration = layer->delay;
    layer->freqScale = tuning * layer->bend;
    return same;
}

// Either carries the current note on or asks for a new one.
void AudioSeq_SeqLayerProcessScriptStep5(SequenceLayer* layer, s32 sameSound) {
    if (!layer->Has(LAYER_STOP_SOMETHING) && layer->sound != 0) {
        const AudioSampleHeader sample = ReadSample(ReadU32(layer->sound));
        // A sample of this codec must already be in RAM. Setting the flag makes the caller release
        // a note that is still held.
        if (sample.codec == AUDIO_CODEC_S16_INMEMORY && sample.medium != AUDIO_MEDIUM_RAM) {
            layer->Set(LAYER_STOP_SOMETHING, true);
            return;
        }
    }
    const bool continuous = layer->Has(LAYER_CONTINUOUS_NOTES);
    if (continuous && layer->Has(LAYER_BIT1)) {
        return;
    }
    // A tie: with an unchanged sound the layer keeps its note and only the new pitch and velocity
    // apply. If another layer has taken the note since, a new one is requested.
    if (continuous && layer->note != nullptr && sameSound == 1 && layer->status != 0) {
        if (layer->note->playbackState.parentLayer != layer) {
            layer->note = AudioPlayback_AllocNote(layer);
        }
    } else {
        // The sound changed, so the old note is released before layer->note is replaced and the
        // layer loses track of it.
        if (sameSound == 0) {
            AudioPlayback_SeqLayerNoteDecay(layer);
        }
        layer->note = AudioPlayback_AllocNote(layer);
    }
    // AudioPlayback_AllocNote can leave the layer with no note or one whose parent is another
    // layer; vibrato is started just for a note this layer holds.
    if (layer->note != nullptr && layer->note->playbackState.parentLayer == layer) {
        AudioEffects_InitVibrato(layer->note);
    }
}
