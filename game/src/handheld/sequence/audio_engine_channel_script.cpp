/*
 * Runs one tick of a channel's script and then the scripts of its layers.
 * AudioSeq_SequenceChannelProcessScript reads opcodes until a delay, a stop, the channel's end or
 * the command budget closes the tick. Opcodes below 0xB0 carry an operand in their low bits and
 * read any further bytes themselves; from 0xB0 the arguments are decoded first, then 0xF2 and up
 * go to flow control and the rest to a handler chosen by range. Commands pass results on through
 * the signed 8-bit state->value, the 16-bit channel->unk_CC and the table pointer dynTable. Voice
 * commands only store settings, and many of them flag the kind of change in channel->changes.
 */
#include "game/handheld/sequence/audio_engine_script_data.h"

#include <algorithm>

using namespace AudioEngine;
using namespace AudioEngine::ScriptData;

namespace {

// Picks a font by its position from the end of the sequence's list: with three fonts, 0 picks
// index 2 and 2 picks index 0. It starts no load; a font that is not in the caches leaves the
// channel on the font it had.
void SelectFont(SequenceChannel* channel, u8 fromEnd) {
    u32 count = 0;
    const u8* fonts = AudioLoad_GetFontsForSequence(channel->seqPlayer->seqId, &count);
    // Also covers an empty list, and keeps the unsigned subtraction below from wrapping.
    if (fonts == nullptr || fromEnd >= count) {
        return;
    }
    const u8 font = fonts[count - fromEnd - 1];
    if (AudioHeap_SearchCaches(AUDIO_TABLE_FONT, AUDIO_CACHE_EITHER, font) != nullptr) {
        channel->fontId = font;
    }
}

// The dynamic table holds big-endian 16-bit offsets from the start of the sequence. Index 3 reads
// bytes 6 and 7, and a stored 0x0120 gives seqData + 0x120. Callers rule out -1 first, because it
// would read in front of the table.
u8* DynEntry(SequenceChannel* channel, s32 index) {
    const u16 offset = ReadBE16(channel->dynTable + index * 2);
    return channel->seqPlayer->seqData + offset;
}

// Returns false only for a delay, which ends the tick; everything else lets the script go on. The
// low nibble is a port, channel or delay, while the layer commands use three bits and let bit 3
// choose the variant: 0x83 tests layer 3 and 0x8B starts it.
bool RunChannelLowCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd) {
    SequencePlayer* player = channel->seqPlayer;
    const u32 n = cmd & 0x0F;
    const u32 i = cmd & 0x07;
    switch (cmd & 0xF0) {
    case 0x00:
        channel->delay = static_cast<u16>(n);
        return false;
    case 0x10:
        if (n < 8) {
            // The port is set to -1 before the request because the load is given the same byte for
            // its status; the other order could wipe out a result already written.
            channel->soundScriptIO[n] = -1;
            AudioLoad_SlowLoadSample(channel->fontId, static_cast<u8>(state->value), &channel->soundScriptIO[n]);
        }
        return true;
    case 0x20: {
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        // The offset is read as signed and cast to u16, so the upper half of a sequence can be
        // reached: 0x9000 would otherwise be -28672.
        AudioSeq_SequenceChannelEnable(player, static_cast<u8>(n), player->seqData + offset);
        return true;
    }
    case 0x30: {
        const u8 port = AudioSeq_ScriptReadU8(state);
        // The port byte has been read by now, so the script stays in step even when the write is
        // dropped for want of a real channel.
        if (IsRealChannel(player->channels[n])) {
            SetPort(player->channels[n]->soundScriptIO, port, state->value);
        }
        return true;
    }
    case 0x40: {
        const u8 port = AudioSeq_ScriptReadU8(state);
        state->value = IsRealChannel(player->channels[n]) ? GetPort(player->channels[n]->soundScriptIO, port) : 0;
        return true;
    }
    case 0x50:
        // The cast wraps the result to eight bits: -100 minus 100 is stored as 56.
        state->value = static_cast<s8>(state->value - GetPort(channel->soundScriptIO, n));
        return true;
    case 0x60:
        state->value = GetPort(channel->soundScriptIO, n);
        // Ports 0 and 1 are emptied by reading, so a script sees each value once and then -1. The
        // other ports keep theirs.
        if (n < 2) {
            SetPort(channel->soundScriptIO, n, -1);
        }
        return true;
    case 0x70:
        SetPort(channel->soundScriptIO, n, state->value);
        return true;
    case 0x80:
        if (cmd < 0x88) {
            // Gives 1 for a finished layer, 0 for one still running and -1 for an empty slot.
            state->value = channel->layers[i] != nullptr ? (channel->layers[i]->Has(LAYER_FINISHED) ? 1 : 0) : -1;
        } else {
            const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
            if (AudioSeq_SeqChannelSetLayer(channel, static_cast<s32>(i)) == 0) {
                channel->layers[i]->scriptState.pc = player->seqData + offset;
            }
        }
        return true;
    case 0x90:
        if (cmd < 0x98) {
            AudioSeq_SeqLayerFree(channel, static_cast<s32>(i));
        } else if (state->value != -1 && AudioSeq_SeqChannelSetLayer(channel, static_cast<s32>(i)) != -1) {
            channel->layers[i]->scriptState.pc = DynEntry(channel, state->value);
        }
        return true;
    default:
        return true;
    }
}

// Applies eight settings in a fixed byte order, which 0xE7 reads from sequence memory and 0xE8
// takes from the script itself. Both depend on this order, so it is part of the sequence format.
void ChannelPriorityBlock(SequenceChannel* channel, const u8* bytes) {
    channel->muteBehavior = bytes[0];
    channel->noteAllocPolicy = bytes[1];
    AudioSeq_SetChannelPriorities(channel, bytes[2]);
    channel->transposition = static_cast<s8>(bytes[3]);
    channel->newPan = bytes[4];
    channel->panChannelWeight = bytes[5];
    channel->reverb = bytes[6];
    channel->reverbIndex = bytes[7];
    channel->changes |= CHANGE_PAN;
}

// 0xB0-0xBB: the filter, the dynamic table and random values.
void RunChannelTableCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd, s32 a0, s32 a1) {
    SequencePlayer* player = channel->seqPlayer;
    switch (cmd) {
    case 0xB0:
        // The filter is not copied: it points into the loaded sequence, and 0xB3 later writes its
        // coefficients there.
        channel->filter = reinterpret_cast<s16*>(player->seqData + static_cast<u16>(a0));
        break;
    case 0xB1:
        channel->filter = nullptr;
        break;
    case 0xB2:
        // With a0 = 0x100 and a script value of 3, the word is read from offsets 0x106 and 0x107.
        channel->unk_CC = ReadBE16(player->seqData + static_cast<u16>(a0) + state->value * 2);
        break;
    case 0xB3:
        // The offset came from the script, so the first and the last of the 16 bytes are both
        // checked against the heap before anything is written.
        if (channel->filter != nullptr && InHeap(reinterpret_cast<u8*>(channel->filter)) &&
            InHeap(reinterpret_cast<u8*>(channel->filter + 8) - 1)) {
            AudioHeap_LoadFilter(channel->filter, (a0 >> 4) & 0x0F, a0 & 0x0F);
        }
        break;
    case 0xB4:
        channel->dynTable = player->seqData + channel->unk_CC;
        break;
    case 0xB5:
        channel->unk_CC = ReadBE16(channel->dynTable + state->value * 2);
        break;
    case 0xB6:
        state->value = static_cast<s8>(InHeap(channel->dynTable + state->value) ? channel->dynTable[state->value] : 0);
        break;
    // An argument of 0 takes the random value whole, which also avoids dividing by zero; 12 gives
    // 0 to 11. Command 0xB8 works the same way but narrows to a signed byte, so a result of 150
    // becomes -106.
    case 0xB7:
        channel->unk_CC = static_cast<u16>(a0 == 0 ? gAudioEngineOutput.randomValue
                                                   : gAudioEngineOutput.randomValue % static_cast<u32>(a0));
        break;
    case 0xB8:
        state->value = static_cast<s8>(a0 == 0 ? gAudioEngineOutput.randomValue
                                               : gAudioEngineOutput.randomValue % static_cast<u32>(a0));
        break;
    case 0xB9:
        channel->velocityRandomVariance = static_cast<u8>(a0);
        break;
    case 0xBA:
        channel->gateTimeRandomVariance = static_cast<u8>(a0);
        break;
    case 0xBB:
        channel->combFilterSize = static_cast<u8>(a0);
        channel->combFilterGain = static_cast<u16>(a1);
        break;
    default:
        break;
    }
}

// 0xC1-0xCF: instrument and font, sequence memory and arithmetic on the script value.
void RunChannelValueCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd, s32 a0, s32 a1) {
    SequencePlayer* player = channel->seqPlayer;
    switch (cmd) {
    case 0xC1:
        AudioSeq_SetInstrument(channel, static_cast<u8>(a0));
        break;
    case 0xC2:
        channel->dynTable = player->seqData + static_cast<u16>(a0);
        break;
    case 0xC3:
        channel->Set(CHANNEL_LARGE_NOTES, false);
        break;
    case 0xC4:
        channel->Set(CHANNEL_LARGE_NOTES, true);
        break;
    case 0xC5:
        if (state->value != -1) {
            // Follows one entry of the table to another table, which lets a script walk nested
            // tables.
            channel->dynTable = DynEntry(channel, state->value);
        }
        break;
    case 0xC6:
        SelectFont(channel, static_cast<u8>(a0));
        break;
    case 0xC7:
        // Changes the loaded sequence itself, so every script that reads this byte afterwards sees
        // the new value.
        WriteSeqByte(player, static_cast<u16>(a1), static_cast<u8>(state->value + a0));
        break;
    case 0xC8:
        state->value = static_cast<s8>(state->value - a0);
        break;
    case 0xC9:
        state->value = static_cast<s8>(state->value & a0);
        break;
    case 0xCA:
        channel->muteBehavior = static_cast<u8>(a0);
        channel->changes |= CHANGE_VOLUME;
        break;
    case 0xCB:
        state->value = static_cast<s8>(ReadSeqByte(player, static_cast<u16>(a0) + state->value));
        break;
    case 0xCC:
        state->value = static_cast<s8>(a0);
        break;
    case 0xCD:
        // The mask keeps the index within 16 channels. The target may be the running channel
        // itself, which is why the main loop tests for it after each command.
        if (IsRealChannel(player->channels[a0 & 15])) {
            AudioSeq_SequenceChannelDisable(player->channels[a0 & 15]);
        }
        break;
    case 0xCE:
        channel->unk_CC = static_cast<u16>(a0);
        break;
    case 0xCF:
        // Stored high byte first to match ReadBE16: 0x1234 is written as 0x12, then 0x34.
        WriteSeqByte(player, static_cast<u16>(a0), static_cast<u8>(channel->unk_CC >> 8));
        WriteSeqByte(player, static_cast<u16>(a0) + 1u, static_cast<u8>(channel->unk_CC));
        break;
    default:
        break;
    }
}

// 0xD0-0xE3: pitch, volume, pan, reverb, envelope and vibrato.
void RunChannelVoiceCommand(SequenceChannel* channel, u8 cmd, s32 a0, s32 a1, s32 a2) {
    SequencePlayer* player = channel->seqPlayer;
    const AudioEngineState& e = TheAudioEngine();
    switch (cmd) {
    case 0xD0:
        channel->Set(CHANNEL_HEADSET_EFFECTS, (a0 & 1) != 0);
        break;
    case 0xD1:
        channel->noteAllocPolicy = static_cast<u8>(a0);
        break;
    case 0xD2:
        channel->adsr.sustain = static_cast<u8>(a0);
        break;
    case 0xD3:
        channel->freqScale = TableValue(e.data.bendOneOctave, static_cast<u32>(a0 ^ 0x80), 1.0f);
        channel->changes |= CHANGE_FREQUENCY;
        break;
    case 0xD4:
        channel->reverb = static_cast<u8>(a0);
        break;
    case 0xD7:
        // Start and target are set alike, so the rate holds steady instead of sliding; an argument
        // of 20 gives 640 for both.
        channel->vibratoRateStart = channel->vibratoRateTarget = static_cast<u16>(a0 * 32);
        channel->vibratoRateChangeDelay = 0;
        break;
    case 0xD8:
        channel->vibratoExtentTarget = static_cast<u16>(a0 * 8);
        channel->vibratoExtentStart = 0;
        channel->vibratoExtentChangeDelay = 0;
        break;
    case 0xD9:
        channel->adsr.decayIndex = static_cast<u8>(a0);
        break;
    case 0xDA:
        channel->adsr.envelope = SeqAt(player, static_cast<u16>(a0));
        break;
    case 0xDB:
        channel->transposition = static_cast<s8>(a0);
        break;
    case 0xDC:
        channel->panChannelWeight = static_cast<u8>(a0);
        channel->changes |= CHANGE_PAN;
        break;
    case 0xDD:
        channel->newPan = static_cast<u8>(a0);
        channel->changes |= CHANGE_PAN;
        break;
    case 0xDE:
        // The argument may have been read as signed, so it goes through u16 first. 0x8000 then
        // means 1.0 and 0xC000 means 1.5.
        channel->freqScale = static_cast<f32>(static_cast<u16>(a0)) / 32768.0f;
        channel->changes |= CHANGE_FREQUENCY;
        break;
    case 0xDF:
        channel->volume = static_cast<f32>(a0) / 127.0f;
        channel->changes |= CHANGE_VOLUME;
        break;
    case 0xE0:
        // Divides by 128 where 0xDF divides by 127, so 128 is neutral here while 127 is full
        // volume there.
        channel->volumeScale = static_cast<f32>(a0) / 128.0f;
        channel->changes |= CHANGE_VOLUME;
        break;
    case 0xE1:
        // Arguments 10, 20 and 4 give a rate going from 320 to 640 with a change delay of 64.
        channel->vibratoRateStart = static_cast<u16>(a0 * 32);
        channel->vibratoRateTarget = static_cast<u16>(a1 * 32);
        channel->vibratoRateChangeDelay = static_cast<u16>(a2 * 16);
        break;
    case 0xE2:
        channel->vibratoExtentStart = static_cast<u16>(a0 * 8);
        channel->vibratoExtentTarget = static_cast<u16>(a1 * 8);
        channel->vibratoExtentChangeDelay = static_cast<u16>(a2 * 16);
        break;
    case 0xE3:
        channel->vibratoDelay = static_cast<u16>(a0 * 16);
        break;
    default:
        break;
    }
}

// 0xE4-0xF1: dynamic calls, priorities, the reset of the voice settings and the note pool.
void RunChannelControlCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd, s32 a0, s32 a1, s32 a2) {
    SequencePlayer* player = channel->seqPlayer;
    const AudioEngineState& e = TheAudioEngine();
    switch (cmd) {
    case 0xE4:
        // A call through the dynamic table. The saved pc is already past this opcode, so returning
        // goes on with the next command. With four levels in use, or a value of -1, the call is
        // skipped.
        if (state->value != -1 && state->depth < 4) {
            state->stack[state->depth++] = state->pc;
            state->pc = DynEntry(channel, state->value);
        }
        break;
    case 0xE5:
        channel->reverbIndex = static_cast<u8>(a0);
        break;
    case 0xE6:
        channel->bookOffset = static_cast<u8>(a0);
        break;
    case 0xE7: {
        u8 bytes[8];
        for (u32 k = 0; k < 8; k++) {
            bytes[k] = ReadSeqByte(player, static_cast<u16>(a0) + k);
        }
        ChannelPriorityBlock(channel, bytes);
        break;
    }
    case 0xE8: {
        // Argument decoding delivers at most three values, so the other five bytes are read from
        // the script here. All five must be consumed, or the next opcode would be read from the
        // middle of the block.
        u8 bytes[8] = {static_cast<u8>(a0), static_cast<u8>(a1), static_cast<u8>(a2)};
        for (u32 k = 3; k < 8; k++) {
            bytes[k] = AudioSeq_ScriptReadU8(state);
        }
        ChannelPriorityBlock(channel, bytes);
        break;
    }
    case 0xE9:
        AudioSeq_SetChannelPriorities(channel, static_cast<u8>(a0));
        break;
    case 0xEB:
        // The font comes first so that the instrument is set with the new fontId already in place.
        SelectFont(channel, static_cast<u8>(a0));
        AudioSeq_SetInstrument(channel, static_cast<u8>(a1));
        break;
    // Puts vibrato, filter, gain, random variance, comb filter and pitch scale back to neutral.
    // Volume, pan, reverb and the envelope pointer keep their values.
    case 0xEC:
        channel->vibratoExtentTarget = 0;
        channel->vibratoExtentStart = 0;
        channel->vibratoExtentChangeDelay = 0;
        channel->vibratoRateTarget = 0;
        channel->vibratoRateStart = 0;
        channel->vibratoRateChangeDelay = 0;
        channel->filter = nullptr;
        channel->adsr.sustain = 0;
        channel->gain = 0;
        channel->velocityRandomVariance = 0;
        channel->gateTimeRandomVariance = 0;
        channel->combFilterSize = 0;
        channel->combFilterGain = 0;
        channel->bookOffset = 0;
        channel->freqScale = 1.0f;
        break;
    case 0xED:
        channel->gain = static_cast<u8>(a0);
        break;
    case 0xEE:
        channel->freqScale = TableValue(e.data.bendTwoOctaves, static_cast<u32>(a0 ^ 0x80), 1.0f);
        channel->changes |= CHANGE_FREQUENCY;
        break;
    case 0xF0:
        AudioPlayback_NotePoolClear(&channel->notePool);
        break;
    case 0xF1:
        // Emptied first, so the fill starts from an empty pool instead of adding to what the
        // channel already held.
        AudioPlayback_NotePoolClear(&channel->notePool);
        AudioPlayback_NotePoolFill(&channel->notePool, a0);
        break;
    default:
        break;
    }
}

// Channel script commands from 0xB0 with their table arguments.
void RunChannelHighCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd, s32 a0, s32 a1, s32 a2) {
    // An opcode without a case in its handler, such as 0xD5 or 0xEF, does nothing. Its arguments
    // have been consumed by then, so the script stays in step.
    if (cmd < 0xC0) {
        RunChannelTableCommand(channel, state, cmd, a0, a1);
    } else if (cmd < 0xD0) {
        RunChannelValueCommand(channel, state, cmd, a0, a1);
    } else if (cmd < 0xE4) {
        RunChannelVoiceCommand(channel, cmd, a0, a1, a2);
    } else {
        RunChannelControlCommand(channel, state, cmd, a0, a1, a2);
    }
}

} // namespace

// A disabled channel, or a muted one with bit 0x80 in muteBehavior, does nothing at all, layers
// included, so its delay stands still as well. A stopped or waiting script skips only the
// commands, and its layers still run.
void AudioSeq_SequenceChannelProcessScript(SequenceChannel* channel) {
    SequencePlayer* player = channel->seqPlayer;
    if (!channel->Has(CHANNEL_ENABLED)) {
        return;
    }
    if (player->Has(PLAYER_MUTED) && (channel->muteBehavior & 0x80)) {
        return;
    }
    if (!channel->Has(CHANNEL_STOP_SCRIPT)) {
        SeqScriptState* state = &channel->scriptState;
        // A delay of 3 passes two ticks by counting down to 1 and runs commands on the third.
        // Delays of 0 and 1 both resume on the next tick.
        if (channel->delay > 1) {
            channel->delay--;
        } else {
            // The budget keeps a script that loops without a delay from holding up the engine.
            // When it runs out, the script goes on from the same position on the next tick.
            for (int budget = kCommandsPerTick;; budget--) {
                if (budget == 0) {
                    channel->delay = 1;
                    break;
                }
                const u8 cmd = AudioSeq_ScriptReadU8(state);
                if (cmd < 0xB0) {
                    if (!RunChannelLowCommand(channel, state, cmd)) {
                        break;
                    }
                    continue;
                }
                const u8 bits = ArgumentBits(cmd);
                s32 args[3] = {};
                // The low two bits hold the argument count, and the bits from 0x80 downwards mark
                // the 16-bit ones. For example, 0x42 means two arguments, a byte and then a 16-bit
                // value. Arguments that are not read stay 0.
                for (int k = 0; k < (bits & 3); k++) {
                    args[k] = (bits & (0x80 >> k)) ? AudioSeq_ScriptReadS16(state) : AudioSeq_ScriptReadU8(state);
                }
                if (cmd >= 0xF2) {
                    // Flow control returns 0 to carry on, -1 when the script has ended, and
                    // otherwise the number of ticks to wait.
                    const s32 result = AudioSeq_HandleScriptFlowControl(player, state, cmd, args[0]);
                    if (result == 0) {
                        continue;
                    }
                    if (result == -1) {
                        AudioSeq_SequenceChannelDisable(channel);
                        return;
                    }
                    channel->delay = static_cast<u16>(result);
                    break;
                }
                if (cmd == 0xEA) {
                    // The flag outlasts this tick, so no more commands run until it is cleared,
                    // while the layers go on playing.
                    channel->Set(CHANNEL_STOP_SCRIPT, true);
                    break;
                }
                RunChannelHighCommand(channel, state, cmd, args[0], args[1], args[2]);
                // The command may have disabled this very channel, after which neither its script
                // nor its layers may run on.
                if (!channel->Has(CHANNEL_ENABLED)) {
                    return;
                }
            }
        }
    }
    // Runs after the channel's own commands, so a layer started in this tick also begins in this
    // tick.
    for (SequenceLayer* layer : channel->layers) {
        if (layer != nullptr) {
            AudioSeq_SeqLayerProcessScript(layer);
        }
    }
}
