/*
 * Interprets byte-coded sequence scripts on three nested levels: the player, its channels and
 * their layers. The player's update adds tempo to an accumulator; when a tick falls due, the
 * player's commands run until a wait, then the enabled channels, then each channel's layers, so
 * lower levels see what was set above them in the same tick. All three share the flow-control
 * commands from 0xF2 and a script state of position, four-entry stack and signed value. A layer's
 * tick ends on a note or rest, which steps 3 to 5 turn into timing, pitch, sound and a playing
 * note. Offsets in scripts count from the start of the player's sequence data.
 */
#include "fragments/audio_and_tobik_emulator/audio_engine_scripts.h"

#include <algorithm>

using namespace AudioEngine;

namespace {

// A script that never yields would hold the update forever; past this many commands in one tick it waits a tick.
constexpr int kCommandsPerTick = 4096;

// Address zero from the engine's translation is taken to mean that the pointer lies outside its
// heap.
bool InHeap(const u8* p) {
    return AudioEngine_AddressOf(p) != 0;
}

// Checks the one byte at the offset. A caller that needs a longer range has to test its last byte
// as well, as commands 0xD1 and 0xD2 do.
u8* SeqAt(const SequencePlayer* player, u32 offset) {
    u8* p = player->seqData + offset;
    return InHeap(p) ? p : nullptr;
}

// Lets a script patch its own data; a write that falls outside the heap is dropped.
void WriteSeqByte(const SequencePlayer* player, u32 offset, u8 value) {
    if (u8* p = SeqAt(player, offset)) {
        *p = value;
    }
}

u8 ReadSeqByte(const SequencePlayer* player, u32 offset) {
    const u8* p = SeqAt(player, offset);
    return p != nullptr ? *p : 0;
}

// Sequence data is big-endian and may lie at odd addresses, so the word is built from bytes: 0x12,
// 0x34 gives 0x1234. Both bytes must be in the heap, else the result is 0.
u16 ReadBE16(const u8* p) {
    if (!InHeap(p) || !InHeap(p + 1)) {
        return 0;
    }
    return static_cast<u16>((p[0] << 8) | p[1]);
}

// Describes an opcode's operands. The low two bits are their number, and from 0x80 downward one
// bit per operand marks it as 16 bits wide: 0x82 means two operands, the first a word and the
// second a byte. Without a table no operands are read.
u8 ArgumentBits(u8 opcode) {
    const u8* table = TheAudioEngine().data.scriptArgumentTable;
    return table != nullptr ? table[opcode] : 0;
}

// The mask confines the lookup to 256 entries. The fallback lets a script run on without the
// table; callers here pass 1.0, which leaves pitch unchanged.
f32 TableValue(const f32* table, u32 index, f32 fallback) {
    return table != nullptr ? table[index & 0xFF] : fallback;
}

// The mask keeps the index within 0 to 127, so an odd semitone wraps instead of reading past the
// table.
f32 Frequency(s32 semitone) {
    const f32* table = TheAudioEngine().data.noteFrequencies;
    return table != nullptr ? table[semitone & 0x7F] : 1.0f;
}

// The font `fromEnd` places from the end of the player's sequence's font list, when it is cached.
void SelectFont(SequenceChannel* channel, u8 fromEnd) {
    u32 count = 0;
    const u8* fonts = AudioLoad_GetFontsForSequence(channel->seqPlayer->seqId, &count);
    if (fonts == nullptr || fromEnd >= count) {
        return;
    }
    // With three fonts, 0 picks the last entry, fonts[2], and 2 picks fonts[0]. The count test
    // above also keeps this subtraction from wrapping below zero. If the font is not cached, the
    // channel keeps its present one.
    const u8 font = fonts[count - fromEnd - 1];
    if (AudioHeap_SearchCaches(AUDIO_TABLE_FONT, AUDIO_CACHE_EITHER, font) != nullptr) {
        channel->fontId = font;
    }
}

// The channel's dynamic table holds two-byte offsets, so index 3 reads bytes 6 and 7. An entry
// outside the heap reads as 0 and so leads to the start of the sequence. Callers skip the lookup
// when the value is -1, which stands for no selection.
u8* DynEntry(SequenceChannel* channel, s32 index) {
    const u16 offset = ReadBE16(channel->dynTable + index * 2);
    return channel->seqPlayer->seqData + offset;
}

// There are eight ports, but the port number often comes from a command's low nibble and can reach
// 15; the excess is ignored here and reads as 0 in GetPort.
void SetPort(s8* ports, u32 index, s8 value) {
    if (index < 8) {
        ports[index] = value;
    }
}

s8 GetPort(const s8* ports, u32 index) {
    return index < 8 ? ports[index] : 0;
}

// Sequence script commands other than flow control; false when the tick must end at once.
bool RunSequenceCommand(SequencePlayer* player, SeqScriptState* state, u8 cmd) {
    // Commands below 0xA0 carry a channel or port number in the low nibble and are sorted by the
    // high one. The rest are matched whole in the second switch; an unknown byte is skipped
    // without operands.
    const u32 n = cmd & 0x0F;
    switch (cmd & 0xF0) {
    case 0x00:
        state->value = player->channels[n]->Has(CHANNEL_FINISHED) ? 1 : 0;
        return true;
    case 0x40:
        if (IsRealChannel(player->channels[n])) {
            AudioSeq_SequenceChannelDisable(player->channels[n]);
        }
        return true;
    case 0x50:
        state->value = static_cast<s8>(state->value - GetPort(player->soundScriptIO, n));
        return true;
    case 0x70:
        SetPort(player->soundScriptIO, n, state->value);
        return true;
    case 0x80:
        state->value = GetPort(player->soundScriptIO, n);
        // Reading port 0 or 1 consumes it: the port goes back to -1, so a script can tell a fresh
        // message from one already taken. Ports 2 to 7 keep their value.
        if (n < 2) {
            SetPort(player->soundScriptIO, n, -1);
        }
        return true;
    case 0x90: {
        // The cast to unsigned keeps offsets above 0x7FFF positive: 0x9000 means 36864 bytes from
        // the start, not a step backward.
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        AudioSeq_SequenceChannelEnable(player, static_cast<u8>(n), player->seqData + offset);
        return true;
    }
    default:
        break;
    }
    switch (cmd) {
    case 0xC5:
        player->scriptCounter = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        break;
    case 0xC6:
        // The false result makes the caller return before it runs the channels, and later ticks
        // stop at the same flag, so the channels and layers stand still along with the player's
        // script.
        player->Set(PLAYER_STOP_SCRIPT, true);
        return false;
    case 0xC7: {
        // The operand order is the amount first, then the offset of the byte to patch. The sum
        // wraps at 8 bits.
        const u8 add = AudioSeq_ScriptReadU8(state);
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        WriteSeqByte(player, offset, static_cast<u8>(add + state->value));
        break;
    }
    case 0xC8:
        state->value = static_cast<s8>(state->value - AudioSeq_ScriptReadU8(state));
        break;
    case 0xC9:
        state->value = static_cast<s8>(state->value & AudioSeq_ScriptReadU8(state));
        break;
    case 0xCC:
        state->value = static_cast<s8>(AudioSeq_ScriptReadU8(state));
        break;
    case 0xD0:
        player->noteAllocPolicy = AudioSeq_ScriptReadU8(state);
        break;
    case 0xD1:
    case 0xD2: {
        // A table that does not lie wholly in the heap is not taken.
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        // Layers index these tables with a command's low nibble and without a check of their own,
        // so all 16 bytes have to be valid here: offset and offset + 15 are the two ends.
        if (SeqAt(player, offset) != nullptr && SeqAt(player, offset + 15u) != nullptr) {
            (cmd == 0xD1 ? player->shortNoteGateTimeTable : player->shortNoteVelocityTable) = player->seqData + offset;
        }
        break;
    }
    case 0xD3:
        player->muteBehavior = AudioSeq_ScriptReadU8(state);
        break;
    case 0xD4:
        player->Set(PLAYER_MUTED, true);
        break;
    case 0xD5:
        player->muteVolumeScale = static_cast<s8>(AudioSeq_ScriptReadU8(state)) / 127.0f;
        break;
    case 0xD6:
        // The operand has no effect, but it must be read, or its two bytes would be run as
        // commands.
        AudioSeq_ScriptReadS16(state);
        break;
    case 0xD7:
        AudioSeq_SequencePlayerSetupChannels(player, static_cast<u16>(AudioSeq_ScriptReadS16(state)));
        break;
    case 0xD9:
        player->fadeVolumeScale = static_cast<s8>(AudioSeq_ScriptReadU8(state)) / 127.0f;
        break;
    case 0xDA: {
        const u8 kind = AudioSeq_ScriptReadU8(state);
        const u16 time = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        // Kinds 0 and 1 start no fade; they store the time that the next 0xDB uses. While a
        // fade-out runs (state 2) they are ignored, so it cannot be cancelled from the script.
        if (kind == 0 || kind == 1) {
            if (player->state != 2) {
                player->storedFadeTimer = time;
                player->state = kind;
            }
        } else if (kind == 2) {
            // A fade-out over no time still takes one update, so the player ends rather than fading forever.
            player->fadeTimer = std::max<u16>(time, 1);
            player->state = 2;
            // A negative step per update: from volume 1.0 over 50 updates it is -0.02.
            player->fadeVelocity = -player->fadeVolume / player->fadeTimer;
        }
        break;
    }
    case 0xDB: {
        // The operand is read before the state test, so that the script position is right even
        // when a fade-out makes the command do nothing.
        const u8 volume = AudioSeq_ScriptReadU8(state);
        if (player->state == 2) {
            break;
        }
        // State 1 asks for a fade-in, so the volume starts from silence; state 0 moves on from the
        // present volume.
        if (player->state == 1) {
            player->state = 0;
            player->fadeVolume = 0.0f;
        }
        player->fadeTimer = player->storedFadeTimer;
        const f32 target = volume / 127.0f;
        if (player->fadeTimer != 0) {
            // Target 127 is 1.0; from 0 over a stored time of 100 updates the step is 0.01. A
            // stored time of 0 takes the other branch and jumps to the target at once.
            player->fadeVelocity = (target - player->fadeVolume) / player->fadeTimer;
        } else {
            player->fadeVolume = target;
        }
        break;
    }
    case 0xDC:
        // The operand is signed, so 0xFF slows the tempo by 48 and 0x01 quickens it by 48.
        player->tempoChange = static_cast<s16>(static_cast<s8>(AudioSeq_ScriptReadU8(state)) * 48);
        break;
    case 0xDD: {
        // An operand of 120 gives 5760. The cap at one tempo unit fits the update, which runs at
        // most one tick; the floor of 1 keeps the accumulator moving for an operand of 0.
        const u32 tempo = std::min<u32>(AudioSeq_ScriptReadU8(state) * 48u, TheAudioEngine().params.tempoUnit);
        player->tempo = static_cast<u16>(tempo < 2 ? 1 : tempo);
        break;
    }
    case 0xDE:
        // Adds to the present transposition, while 0xDF below replaces it.
        player->transposition = static_cast<s16>(player->transposition + static_cast<s8>(AudioSeq_ScriptReadU8(state)));
        break;
    case 0xDF:
        player->transposition = static_cast<s8>(AudioSeq_ScriptReadU8(state));
        break;
    case 0xF0:
        AudioPlayback_NotePoolClear(&player->notePool);
        break;
    case 0xF1:
        // Clearing first means that the operand sets the pool's size afresh and does not add to
        // notes reserved earlier.
        AudioPlayback_NotePoolClear(&player->notePool);
        AudioPlayback_NotePoolFill(&player->notePool, AudioSeq_ScriptReadU8(state));
        break;
    default:
        break;
    }
    return true;
}

// Channel script commands below 0xB0, which read their own operands; false when the tick's commands end.
bool RunChannelLowCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd) {
    SequencePlayer* player = channel->seqPlayer;
    // Channels and ports use all four low bits; layers use three, which leaves bit 3 to tell the
    // two commands of the 0x80 and 0x90 groups apart.
    const u32 n = cmd & 0x0F;
    const u32 i = cmd & 0x07;
    switch (cmd & 0xF0) {
    case 0x00:
        // A one-byte wait. After 0x05 four ticks count the delay down to 1 and the fifth runs
        // commands again; 0 and 1 both mean the next tick.
        channel->delay = static_cast<u16>(n);
        return false;
    case 0x10:
        if (n < 8) {
            // The port is marked -1 before its address is handed over, so that a status written
            // there by the load is not overwritten afterward.
            channel->soundScriptIO[n] = -1;
            AudioLoad_SlowLoadSample(channel->fontId, static_cast<u8>(state->value), &channel->soundScriptIO[n]);
        }
        return true;
    case 0x20: {
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        AudioSeq_SequenceChannelEnable(player, static_cast<u8>(n), player->seqData + offset);
        return true;
    }
    case 0x30: {
        // The port number is read even if the target channel is not real; skipping it would leave
        // the operand to be run as a command.
        const u8 port = AudioSeq_ScriptReadU8(state);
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
        state->value = static_cast<s8>(state->value - GetPort(channel->soundScriptIO, n));
        return true;
    case 0x60:
        state->value = GetPort(channel->soundScriptIO, n);
        if (n < 2) {
            SetPort(channel->soundScriptIO, n, -1);
        }
        return true;
    case 0x70:
        SetPort(channel->soundScriptIO, n, state->value);
        return true;
    case 0x80:
        if (cmd < 0x88) {
            // The value becomes 1 for a finished layer, 0 for one still running and -1 for an
            // empty slot.
            state->value = channel->layers[i] != nullptr ? (channel->layers[i]->Has(LAYER_FINISHED) ? 1 : 0) : -1;
        } else {
            const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
            // The layer may be dereferenced only after a result of 0. The offset has been read by
            // then, so a failed attachment leaves the script position correct.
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

// Applies a fixed block of eight bytes, shared by 0xE7, which finds it in the sequence data, and
// 0xE8, which carries it inline. The order of the bytes is the script format and must not change.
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

// Channel script commands from 0xB0 with their table arguments.
void RunChannelHighCommand(SequenceChannel* channel, SeqScriptState* state, u8 cmd, s32 a0, s32 a1, s32 a2) {
    SequencePlayer* player = channel->seqPlayer;
    const AudioEngineState& e = TheAudioEngine();
    switch (cmd) {
    case 0xB0:
        // The pointer is stored unchecked; 0xB3 tests the range before it uses the filter.
        channel->filter = reinterpret_cast<s16*>(player->seqData + static_cast<u16>(a0));
        break;
    case 0xB1:
        channel->filter = nullptr;
        break;
    case 0xB2:
        // Fetches a 16-bit entry into unk_CC, from a table at the operand's offset here and from
        // the dynamic table in 0xB5. Command 0xB4 can then make that offset the new dynamic table,
        // which allows tables of tables.
        channel->unk_CC = ReadBE16(player->seqData + static_cast<u16>(a0) + state->value * 2);
        break;
    case 0xB3:
        // Eight 16-bit coefficients are written through this pointer, so both the first byte and
        // the sixteenth must be in the heap.
        if (channel->filter != nullptr && InHeap(reinterpret_cast<u8*>(channel->filter)) &&
            InHeap(reinterpret_cast<u8*>(channel->filter + 8) - 1)) {
            // The operand's two nibbles are separate settings: 0x35 passes 3 and 5.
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
        // Replaces the value with the table byte it indexes, or with 0 when that byte is outside
        // the heap.
        state->value = static_cast<s8>(InHeap(channel->dynTable + state->value) ? channel->dynTable[state->value] : 0);
        break;
    case 0xB7:
        // An operand of 10 gives 0 to 9. Zero asks for the unreduced random number, which also
        // avoids a division by zero.
        channel->unk_CC = static_cast<u16>(a0 == 0 ? gAudioEngineOutput.randomValue
                                                   : gAudioEngineOutput.randomValue % static_cast<u32>(a0));
        break;
    case 0xB8:
        // The result is kept as a signed byte, so an operand above 128 can give negative values.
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
            channel->dynTable = DynEntry(channel, state->value);
        }
        break;
    case 0xC6:
        SelectFont(channel, static_cast<u8>(a0));
        break;
    case 0xC7:
        // The arguments arrive as amount, then offset, the same order as in the player's 0xC7.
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
        // The mask keeps the operand within the sixteen channels. A channel may name itself, which
        // is why the caller tests for CHANNEL_ENABLED after the command.
        if (IsRealChannel(player->channels[a0 & 15])) {
            AudioSeq_SequenceChannelDisable(player->channels[a0 & 15]);
        }
        break;
    case 0xCE:
        channel->unk_CC = static_cast<u16>(a0);
        break;
    case 0xCF:
        // The high byte goes first, to match ReadBE16: 0x1234 is stored as 0x12, 0x34.
        WriteSeqByte(player, static_cast<u16>(a0), static_cast<u8>(channel->unk_CC >> 8));
        WriteSeqByte(player, static_cast<u16>(a0) + 1u, static_cast<u8>(channel->unk_CC));
        break;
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
        // Flipping the top bit turns a signed bend into a table index: 0 becomes 128, the middle,
        // 0x7F becomes 255 and 0x80 becomes 0.
        channel->freqScale = TableValue(e.data.bendOneOctave, static_cast<u32>(a0 ^ 0x80), 1.0f);
        channel->changes |= CHANGE_FREQUENCY;
        break;
    case 0xD4:
        channel->reverb = static_cast<u8>(a0);
        break;
    case 0xD7:
        // Start and target are equal and the change delay is 0, so the rate is steady: 10 gives
        // 320. Command 0xE1 sets the two apart for a gradual change.
        channel->vibratoRateStart = channel->vibratoRateTarget = static_cast<u16>(a0 * 32);
        channel->vibratoRateChangeDelay = 0;
        break;
    case 0xD8:
        channel->vibratoExtentTarget = static_cast<u16>(a0 * 8);
        // The extent starts from 0 and has the target set with no change delay, unlike 0xE2, where
        // the script gives all three.
        channel->vibratoExtentStart = 0;
        channel->vibratoExtentChangeDelay = 0;
        break;
    case 0xD9:
        channel->adsr.decayIndex = static_cast<u8>(a0);
        break;
    case 0xDA:
        // An offset outside the heap stores a null envelope instead of a bad pointer.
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
        // A 16-bit argument arrives sign-extended, so it is made unsigned first: 0x8000 then gives
        // 1.0 and 0xFFFF just under 2.0.
        channel->freqScale = static_cast<f32>(static_cast<u16>(a0)) / 32768.0f;
        channel->changes |= CHANGE_FREQUENCY;
        break;
    case 0xDF:
        channel->volume = static_cast<f32>(a0) / 127.0f;
        channel->changes |= CHANGE_VOLUME;
        break;
    case 0xE0:
        channel->volumeScale = static_cast<f32>(a0) / 128.0f;
        channel->changes |= CHANGE_VOLUME;
        break;
    case 0xE1:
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
    case 0xE4:
        // A subroutine call through the dynamic table; 0xFF returns to the pushed position. With
        // the stack full the call is skipped and the script goes on, whereas 0xFC ends the script
        // in that case.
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
            // Each byte is checked by itself, so a block that runs past the heap is filled up with
            // zeros.
            bytes[k] = ReadSeqByte(player, static_cast<u16>(a0) + k);
        }
        ChannelPriorityBlock(channel, bytes);
        break;
    }
    case 0xE8: {
        u8 bytes[8] = {static_cast<u8>(a0), static_cast<u8>(a1), static_cast<u8>(a2)};
        // The first three bytes came through the argument table; the other five are read here
        // straight from the script.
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
        // The font comes first, so that the instrument is set on a channel that already has the
        // new font.
        SelectFont(channel, static_cast<u8>(a0));
        AudioSeq_SetInstrument(channel, static_cast<u8>(a1));
        break;
    case 0xEC:
        // Puts vibrato, filter, gain, random variances, comb filter and pitch scale back to
        // neutral. Volume, pan, reverb and transposition are left as they are.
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
        AudioPlayback_NotePoolClear(&channel->notePool);
        AudioPlayback_NotePoolFill(&channel->notePool, a0);
        break;
    default:
        break;
    }
}

} // namespace

u8 AudioSeq_ScriptReadU8(SeqScriptState* state) {
    // Outside the heap there is no script: it reads as its end.
    if (!InHeap(state->pc)) {
        // The position does not move, so further reads give 0xFF too. As a command it pops one
        // stack entry, or ends the script when the stack is empty.
        return 0xFF;
    }
    return *state->pc++;
}

s16 AudioSeq_ScriptReadS16(SeqScriptState* state) {
    // The two reads must stay separate statements: within one expression C++ would not fix which
    // byte is read first.
    const u8 high = AudioSeq_ScriptReadU8(state);
    const u8 low = AudioSeq_ScriptReadU8(state);
    return static_cast<s16>((high << 8) | low);
}

// Lengths below 128 take one byte. Otherwise the first byte's low seven bits are the high part:
// 0x81, 0x2C gives 300. The largest length is 0x7FFF.
u16 AudioSeq_ScriptReadCompressedU16(SeqScriptState* state) {
    const u8 first = AudioSeq_ScriptReadU8(state);
    if (first < 0x80) {
        return first;
    }
    return static_cast<u16>(((first & 0x7F) << 8) | AudioSeq_ScriptReadU8(state));
}

// Flow-control commands have at most one operand read here. A byte operand comes back as 0 to 255;
// the relative branches turn it into a signed distance themselves.
s16 AudioSeq_GetScriptControlFlowArgument(SeqScriptState* state, u8 opcode) {
    const u8 bits = ArgumentBits(opcode);
    if ((bits & 3) == 0) {
        return 0;
    }
    return (bits & 0x80) ? AudioSeq_ScriptReadS16(state) : AudioSeq_ScriptReadU8(state);
}

// Runs one command from 0xF2 up for any of the three levels. The result 0 means carry on with the
// next command, -1 means that the script has ended, and a positive number is a wait in ticks.
// Loops and calls share the one stack, so together they nest at most four deep.
s32 AudioSeq_HandleScriptFlowControl(SequencePlayer* player, SeqScriptState* state, s32 cmd, s32 cmdArg) {
    // Jumps are absolute, from the start of the sequence data, while branches count from the byte
    // after the operand: a distance of -2 leads back to the branch command itself.
    auto jump = [&] { state->pc = player->seqData + static_cast<u16>(cmdArg); };
    auto branch = [&] { state->pc += static_cast<s8>(cmdArg); };
    switch (cmd) {
    case 0xF2:
        if (state->value < 0) {
            branch();
        }
        return 0;
    case 0xF3:
        if (state->value == 0) {
            branch();
        }
        return 0;
    case 0xF4:
        branch();
        return 0;
    case 0xF5:
        if (state->value >= 0) {
            jump();
        }
        return 0;
    case 0xF6:
        // Drops the innermost entry without moving the position, which lets a script leave a loop
        // early or give up a pending return.
        if (state->depth > 0) {
            state->depth--;
        }
        return 0;
    case 0xF7:
        if (state->depth == 0) {
            return 0;
        }
        // Loop end: with a count of 3 the body runs three times. The first two passes jump back,
        // the third brings the counter to 0 and releases the stack entry.
        if (--state->remLoopIters[state->depth - 1] != 0) {
            state->pc = state->stack[state->depth - 1];
        } else {
            state->depth--;
        }
        return 0;
    case 0xF8:
        // The stack has four entries: a fifth nesting ends the script instead of writing past it.
        if (state->depth >= 4) {
            return -1;
        }
        state->remLoopIters[state->depth] = static_cast<u8>(cmdArg);
        // The operand has been read already, so the saved position is the first command of the
        // loop body.
        state->stack[state->depth++] = state->pc;
        return 0;
    case 0xF9:
        if (state->value < 0) {
            jump();
        }
        return 0;
    case 0xFA:
        if (state->value == 0) {
            jump();
        }
        return 0;
    case 0xFB:
        jump();
        return 0;
    case 0xFC:
        if (state->depth >= 4) {
            return -1;
        }
        state->stack[state->depth++] = state->pc;
        jump();
        return 0;
    case 0xFD:
        // A wait of length 0 is the same as the result 0, so the script then goes on within this
        // tick.
        return AudioSeq_ScriptReadCompressedU16(state);
    case 0xFE:
        return 1;
    case 0xFF:
        // The same command returns from a call and ends the script; the stack depth decides which.
        if (state->depth == 0) {
            return -1;
        }
        state->pc = state->stack[--state->depth];
        return 0;
    default:
        return 0;
    }
}

void AudioSeq_SequencePlayerProcessSequence(SequencePlayer* player) {
    const AudioEngineState& e = TheAudioEngine();
    if (!player->Has(PLAYER_ENABLED)) {
        return;
    }
    // A sequence or default font that is no longer loaded ends the player before its data can be
    // read.
    if (!AudioLoad_IsSeqLoadComplete(player->seqId) || !AudioLoad_IsFontLoadComplete(player->defaultFont)) {
        AudioSeq_SequencePlayerDisable(player);
        return;
    }
    AudioLoad_SetSeqLoadStatus(player->seqId, AUDIO_LOAD_COMPLETE);
    AudioLoad_SetFontLoadStatus(player->defaultFont, AUDIO_LOAD_COMPLETE);
    // With bit 0x80 in the mute behavior, muting freezes the player. The return comes before the
    // counter and the tempo, so it resumes at the same place.
    if (player->Has(PLAYER_MUTED) && (player->muteBehavior & 0x80)) {
        return;
    }
    // Counts updates and not ticks, as it comes before the tempo test.
    player->scriptCounter++;
    // With a unit of 10000 and a tempo of 5760, the first update gives 5760 and no tick; the
    // second gives 11520, runs a tick and keeps 1520. Carrying the remainder over keeps the
    // average tempo exact.
    player->tempoAcc = static_cast<u16>(player->tempoAcc + player->tempo + player->tempoChange);
    if (player->tempoAcc < e.params.tempoUnit) {
        return;
    }
    player->tempoAcc = static_cast<u16>(player->tempoAcc - e.params.tempoUnit);
    if (player->Has(PLAYER_STOP_SCRIPT)) {
        return;
    }
    SeqScriptState* state = &player->scriptState;
    if (player->delay > 1) {
        player->delay--;
    } else {
        player->Set(PLAYER_RECALCULATE_VOLUME, true);
        for (int budget = kCommandsPerTick;; budget--) {
            // The position stays where the commands stopped, so the next tick resumes from there.
            if (budget == 0) {
                player->delay = 1;
                break;
            }
            const u8 cmd = AudioSeq_ScriptReadU8(state);
            if (cmd >= 0xF2) {
                const s16 arg = AudioSeq_GetScriptControlFlowArgument(state, cmd);
                const s32 result = AudioSeq_HandleScriptFlowControl(player, state, cmd, arg);
                if (result == 0) {
                    continue;
                }
                // The player is disabled and the channels are not run in the tick where its script
                // ends.
                if (result == -1) {
                    AudioSeq_SequencePlayerDisable(player);
                    return;
                }
                player->delay = static_cast<u16>(result);
                break;
            }
            if (!RunSequenceCommand(player, state, cmd)) {
                return;
            }
        }
    }
    // Runs on every due tick, even while the player only counts down its delay. Coming after the
    // player's commands, it gives a channel they have just enabled its first commands in the same
    // tick.
    for (SequenceChannel* channel : player->channels) {
        if (IsRealChannel(channel) && channel->Has(CHANNEL_ENABLED)) {
            AudioSeq_SequenceChannelProcessScript(channel);
        }
    }
}

void AudioSeq_SequenceChannelProcessScript(SequenceChannel* channel) {
    SequencePlayer* player = channel->seqPlayer;
    if (!channel->Has(CHANNEL_ENABLED)) {
        return;
    }
    // Bit 0x80 freezes this channel with its layers while the player is muted; its delays do not
    // advance either.
    if (player->Has(PLAYER_MUTED) && (channel->muteBehavior & 0x80)) {
        return;
    }
    // Stopping the script affects the channel's commands alone; its layers still run below.
    if (!channel->Has(CHANNEL_STOP_SCRIPT)) {
        SeqScriptState* state = &channel->scriptState;
        if (channel->delay > 1) {
            channel->delay--;
        } else {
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
                // The operands are read before the command is sorted, as flow control uses the
                // first of them. Unread ones stay 0.
                for (int k = 0; k < (bits & 3); k++) {
                    args[k] = (bits & (0x80 >> k)) ? AudioSeq_ScriptReadS16(state) : AudioSeq_ScriptReadU8(state);
                }
                if (cmd >= 0xF2) {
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
                // Handled here because it has to leave the loop, which RunChannelHighCommand has
                // no result to ask for.
                if (cmd == 0xEA) {
                    channel->Set(CHANNEL_STOP_SCRIPT, true);
                    break;
                }
                RunChannelHighCommand(channel, state, cmd, args[0], args[1], args[2]);
                // The command may have disabled this very channel; neither its script nor its
                // layers may then go on.
                if (!channel->Has(CHANNEL_ENABLED)) {
                    return;
                }
            }
        }
    }
    for (SequenceLayer* layer : channel->layers) {
        if (layer != nullptr) {
            AudioSeq_SeqLayerProcessScript(layer);
        }
    }
}

// Moves a layer on by one tick. While a note or rest lasts, it counts down and releases the note
// at its gate; after that it runs the five steps for the next one, where -1 from a step means that
// there is nothing to start.
void AudioSeq_SeqLayerProcessScript(SequenceLayer* layer) {
    if (!layer->Has(LAYER_ENABLED)) {
        return;
    }
    if (layer->delay > 1) {
        layer->delay--;
        // The gate is the silent tail of the note: with a delay of 48 and a gate of 12, the
        // release comes after 36 ticks. The flag makes sure that it happens once per note.
        if (!layer->Has(LAYER_STOP_SOMETHING) && layer->delay <= layer->gateDelay) {
            AudioPlayback_SeqLayerNoteDecay(layer);
            layer->Set(LAYER_STOP_SOMETHING, true);
        }
        return;
    }
    AudioSeq_SeqLayerProcessScriptStep1(layer);
    s32 cmd = AudioSeq_SeqLayerProcessScriptStep2(layer);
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
    // Catches rests, missing sounds and muted notes. A continuous layer may still hold the earlier
    // note at this point, since step 1 does not always release it.
    if (layer->Has(LAYER_STOP_SOMETHING) && (layer->note != nullptr || layer->Has(LAYER_CONTINUOUS_NOTES))) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    }
}

void AudioSeq_SeqLayerProcessScriptStep1(SequenceLayer* layer) {
    // A layer without continuous notes releases the old note before each new one. A continuous
    // layer keeps it, unless the note is still waiting to be given to this layer.
    if (!layer->Has(LAYER_CONTINUOUS_NOTES)) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    } else if (layer->note != nullptr && layer->note->playbackState.wantedParentLayer == layer) {
        AudioPlayback_SeqLayerNoteDecay(layer);
    }
    // Glides of kinds 1 and 2 serve one note and are cleared here; the others stay until a script
    // command changes them.
    const u8 kind = layer->portamento.mode & 0x7F;
    if (kind == 1 || kind == 2) {
        layer->portamento.mode = 0;
    }
    layer->Set(LAYER_PROPERTIES_NEED_INIT, true);
}

s32 AudioSeq_SeqLayerProcessScriptStep2(SequenceLayer* layer) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    SeqScriptState* state = &layer->scriptState;
    for (int budget = kCommandsPerTick; budget > 0; budget--) {
        const u8 cmd = AudioSeq_ScriptReadU8(state);
        // 0x00 to 0xBF are notes and 0xC0 is a rest; step 3 decodes them and reads their operands.
        if (cmd <= 0xC0) {
            return cmd;
        }
        if (cmd >= 0xF2) {
            const s16 arg = AudioSeq_GetScriptControlFlowArgument(state, cmd);
            // Here any nonzero result ends the layer, waits included; a layer pauses with the rest
            // command instead.
            if (AudioSeq_HandleScriptFlowControl(player, state, cmd, arg) != 0) {
                AudioSeq_SeqLayerDisable(layer);
                return -1;
            }
            continue;
        }
        switch (cmd) {
        case 0xC1: {
            const u8 v = AudioSeq_ScriptReadU8(state);
            // 16129 is 127 squared, so 127 gives 1.0 and 64 gives about 0.25.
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
            layer->Set(LAYER_CONTINUOUS_NOTES, cmd == 0xC4);
            layer->Set(LAYER_BIT1, false);
            AudioPlayback_SeqLayerNoteDecay(layer);
            break;
        case 0xC6: {
            const u8 x = AudioSeq_ScriptReadU8(state);
            // Below 0x7F the number names an instrument, and 0xFF is stored if none is found,
            // which makes step 4 use the channel's. 0x7F stores 0, the mark for drums. From 0x80
            // the number itself is kept, with no instrument.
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
            const u8 target = static_cast<u8>(AudioSeq_ScriptReadU8(state) + channel->transposition +
                                              layer->transposition + player->transposition);
            // Read as a signed byte, a sum of 0x80 or more is negative and is held at note 0.
            layer->portamentoTargetNote = static_cast<s8>(target) <= 0 ? 0 : target;
            // Bit 0x80 of the mode also decides the width of the time operand: one byte when set,
            // otherwise the compressed form. Step 4 reads the time in a different unit for each.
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
            layer->bend = TableValue(TheAudioEngine().data.bendTwoOctaves, AudioSeq_ScriptReadU8(state) ^ 0x80u, 1.0f);
            break;
        case 0xCF:
            layer->adsr.decayIndex = AudioSeq_ScriptReadU8(state);
            break;
        default:
            if (cmd >= 0xD0 && cmd <= 0xDF) {
                // One-byte commands: the low nibble picks one of the player's 16 velocities, so
                // 0xD3 uses entry 3. The 0xE0 group does the same for gate times.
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

// Decodes the note's length, velocity and gate and returns its semitone, 0 to 63, or -1 for a rest
// or a note that must stay silent.
s32 AudioSeq_SeqLayerProcessScriptStep3(SequenceLayer* layer, s32 cmd) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    SeqScriptState* state = &layer->scriptState;
    // One number serves both variations below; separate bits, 0x8000 and 0x4000, choose their
    // signs.
    const u32 random = gAudioEngineOutput.randomValue;
    if (cmd == 0xC0) {
        layer->delay = static_cast<s16>(AudioSeq_ScriptReadCompressedU16(state));
        layer->Set(LAYER_STOP_SOMETHING, true);
        return -1;
    }
    layer->Set(LAYER_STOP_SOMETHING, false);
    s32 delay;
    if (channel->Has(CHANNEL_LARGE_NOTES)) {
        u32 velocity;
        // The top two bits choose the operands: 0x00 has length, velocity and gate, 0x40 length
        // and velocity with no gate, 0x80 velocity and gate with the last length. Small notes
        // carry at most a length and keep the velocity and gate set earlier.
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
        // A variance of 20 changes the value by 0 to 19 percent. The clamp keeps the result within
        // 0 to 1.
        f32 change = layer->velocitySquare * static_cast<f32>(random % channel->velocityRandomVariance) / 100.0f;
        if (random & 0x8000) {
            change = -change;
        }
        layer->velocitySquare2 = std::clamp(layer->velocitySquare + change, 0.0f, 1.0f);
    } else {
        layer->velocitySquare2 = layer->velocitySquare;
    }
    layer->delay = static_cast<s16>(delay);
    // The duration counts 256ths of the delay: 48 ticks with a duration of 64 give a gate of 12.
    s32 gate = (delay * layer->noteDuration) >> 8;
    if (channel->gateTimeRandomVariance != 0) {
        const u32 change = static_cast<u32>(gate) * (random % channel->gateTimeRandomVariance) / 100;
        gate = (random & 0x4000) ? gate - static_cast<s32>(change) : gate + static_cast<s32>(change);
        gate = std::clamp(gate, 0, delay);
    }
    layer->gateDelay = static_cast<s16>(gate);
    // The timing is already stored, so a muted or skipped note still takes its full length and the
    // layer stays in step with the others.
    if ((player->Has(PLAYER_MUTED) && (channel->muteBehavior & 0x50)) || channel->Has(CHANNEL_MUTED) ||
        player->skipTicks != 0) {
        layer->Set(LAYER_STOP_SOMETHING, true);
        return -1;
    }
    return cmd & 0x3F;
}

// Finds the sound and pitch for the semitone. Returns 1 if the layer can keep its sound, 0 if the
// sound has changed and -1 if nothing can be played.
s32 AudioSeq_SeqLayerProcessScriptStep4(SequenceLayer* layer, s32 cmd) {
    SequenceChannel* channel = layer->channel;
    SequencePlayer* player = channel->seqPlayer;
    const AudioEngineState& e = TheAudioEngine();
    s32 instOrWave = layer->instOrWave;
    // 0xFF on the layer means that the channel's instrument applies; if the channel has none,
    // there is nothing to play.
    if (instOrWave == 0xFF) {
        if (!channel->Has(CHANNEL_HAS_INSTRUMENT)) {
            return -1;
        }
        instOrWave = channel->instOrWave;
    }
    s32 same = 1;
    f32 tuning;
    if (instOrWave == 0) {
        // For drums the semitone selects a drum and not a pitch, so the player's transposition is
        // left out and the pitch comes from the drum's own tuning.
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
        // Rejects a transposed pitch that is negative or has bit 0x80 set, before Frequency could
        // wrap it to another note.
        if (semitone & 0x80 || semitone < 0) {
            layer->Set(LAYER_STOP_SOMETHING, true);
            return -1;
        }
        const u32 instrument = layer->instOrWave == 0xFF ? channel->instrument : layer->instrument;
        const bool hasInstrument = instrument > AUDIO_ADDR_BASE;
        auto chooseSound = [&](s32 note) {
            u32 sound;
            if (hasInstrument) {
                sound = AudioPlayback_GetInstrumentTunedSample(instrument, note);
            } else {
                sound = instOrWave >= 0xC0 && instOrWave - 0xC0 < e.numReverbsInUse ? e.reverb.soundAddr : 0;
            }
            same = sound == layer->sound ? 1 : 0;
            // Without an instrument there is no tuned sample to change, so it counts as the same
            // sound and a continuous note can be held.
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
            // The higher of the two notes picks the sample, so one sample serves the whole glide.
            const f32 soundTuning = chooseSound(std::max<s32>(layer->portamentoTargetNote, semitone));
            f32 f2 = Frequency(semitone) * soundTuning;
            if (kind > 5) {
                tuning = f2;
            } else {
                // Here tuning is the start of the glide and f2 its end. Kinds 1, 3 and 5 go from
                // the target note to the played one; kinds 2 and 4 swap the ends; kind 0 has both
                // equal and does not move.
                tuning = soundTuning * Frequency(layer->portamentoTargetNote);
                if (kind == 2 || kind == 4) {
                    std::swap(tuning, f2);
                } else if (kind == 0) {
                    tuning = f2;
                }
            }
            // The relative change over the glide: an octave up gives 1.0, an octave down -0.5. A
            // zero start would divide by zero, so it gives no glide.
            portamento.extent = tuning != 0.0f ? f2 / tuning - 1.0f : 0.0f;
            if (portamento.mode & 0x80) {
                // With bit 0x80 the time is in 256ths of the note's length at the player's tempo:
                // 128 covers the range of 127 in half the note. Otherwise the time is a plain
                // divisor, and 10 gives a speed of 12.7.
                const f32 denominator = static_cast<f32>(layer->portamentoTime) * e.params.tempoUnit * layer->delay;
                portamento.speed = denominator != 0.0f ? player->tempo * 32512.0f / denominator : 127.0f;
            } else {
                portamento.speed = layer->portamentoTime != 0 ? 127.0f / layer->portamentoTime : 127.0f;
            }
            portamento.cur = 0.0f;
            // Kind 5 makes this note the start of the next glide, so successive notes are chained.
            if (kind == 5) {
                layer->portamentoTargetNote = static_cast<u8>(semitone);
            }
        }
    }
    layer->duration = layer->delay;
    layer->freqScale = tuning * layer->bend;
    return same;
}

void AudioSeq_SeqLayerProcessScriptStep5(SequenceLayer* layer, s32 sameSound) {
    if (!layer->Has(LAYER_STOP_SOMETHING) && layer->sound != 0) {
        const AudioSampleHeader sample = ReadSample(ReadU32(layer->sound));
        // Samples of this codec must already be in RAM. Otherwise the note is marked as stopped,
        // and the caller releases what is still sounding.
        if (sample.codec == AUDIO_CODEC_S16_INMEMORY && sample.medium != AUDIO_MEDIUM_RAM) {
            layer->Set(LAYER_STOP_SOMETHING, true);
            return;
        }
    }
    const bool continuous = layer->Has(LAYER_CONTINUOUS_NOTES);
    if (continuous && layer->Has(LAYER_BIT1)) {
        return;
    }
    // A held note goes on without a new allocation if the sound is the same and the note still
    // belongs to this layer. If another layer has taken it, a new one is allocated.
    if (continuous && layer->note != nullptr && sameSound == 1 && layer->status != 0) {
        if (layer->note->playbackState.parentLayer != layer) {
            layer->note = AudioPlayback_AllocNote(layer);
        }
    } else {
        if (sameSound == 0) {
            AudioPlayback_SeqLayerNoteDecay(layer);
        }
        layer->note = AudioPlayback_AllocNote(layer);
    }
    // Vibrato is set up only if the note has this layer as its parent; an allocation may yield
    // none, or one that does not yet belong to it.
    if (layer->note != nullptr && layer->note->playbackState.parentLayer == layer) {
        AudioEffects_InitVibrato(layer->note);
    }
}

void AudioLoad_SyncInitSeqPlayer(s32 playerIndex, s32 seqId) {
    // The counter is set when the engine is told to halt; no sequence is started after that.
    if (gAudioEngineOutput.haltCounter != 0) {
        return;
    }
    TheAudioVoices().player.skipTicks = 0;
    AudioLoad_SyncInitSeqPlayerInternal(playerIndex, seqId);
}

void AudioLoad_SyncInitSeqPlayerSkipTicks(s32 playerIndex, s32 seqId, s32 skipTicks) {
    if (gAudioEngineOutput.haltCounter != 0) {
        return;
    }
    // Must be set before the internal start, which ends by skipping the sequence forward.
    TheAudioVoices().player.skipTicks = skipTicks;
    AudioLoad_SyncInitSeqPlayerInternal(playerIndex, seqId);
}

void AudioLoad_SyncInitSeqPlayerInternal(s32 playerIndex, s32 seqId) {
    AudioEngineState& e = TheAudioEngine();
    // One player: any other index names nothing.
    if (playerIndex != 0 || e.params.playerCount == 0 || seqId < 0 || seqId >= e.numSequences) {
        return;
    }
    SequencePlayer& player = TheAudioVoices().player;
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_SEQUENCE, static_cast<u32>(seqId));
    // The old sequence is ended before anything is loaded, so a failed load leaves the player
    // disabled and not playing the old one.
    AudioSeq_SequencePlayerDisable(&player);
    u32 defaultFont = 0xFF;
    AudioLoad_SyncLoadSeqFonts(index, &defaultFont);
    auto* data = static_cast<u8*>(AudioLoad_SyncLoadSeq(index));
    if (data == nullptr) {
        return;
    }
    // The reset has to come before the new fields are filled in. The player is enabled once its
    // data and script position are valid.
    AudioSeq_ResetSequencePlayer(&player);
    player.seqId = static_cast<u8>(index);
    player.defaultFont = static_cast<u8>(defaultFont);
    player.seqData = data;
    player.scriptState.pc = data;
    player.scriptState.depth = 0;
    player.delay = 0;
    player.Set(PLAYER_ENABLED, true);
    player.Set(PLAYER_FINISHED, false);
    AudioSeq_SkipForwardSequence(&player);
}

// -1 stands for a bad index, a disabled player or a channel that is not real. A consumed port also
// holds -1, so callers cannot tell these cases apart.
s8 AudioThread_GetChannelIO(s32 playerIndex, s32 channelIndex, s32 port) {
    const SequencePlayer& player = TheAudioVoices().player;
    if (playerIndex != 0 || !player.Has(PLAYER_ENABLED) || channelIndex < 0 || channelIndex > 15 || port < 0 ||
        port > 7) {
        return -1;
    }
    const SequenceChannel* channel = player.channels[channelIndex];
    return IsRealChannel(channel) ? channel->soundScriptIO[port] : -1;
}

// Unlike the channel ports, these can be read while the player is disabled.
s8 AudioThread_GetSeqPlayerIO(s32 playerIndex, s32 port) {
    if (playerIndex != 0 || port < 0 || port > 7) {
        return -1;
    }
    return TheAudioVoices().player.soundScriptIO[port];
}

void Audio_FadeSeqPlayerVolumeToPercent(s32 playerIndex, s32 frames, s32 percent) {
    if (playerIndex != 0) {
        return;
    }
    SequencePlayer& player = TheAudioVoices().player;
    player.fadeTimer = 0;
    // Keeps the present level for Audio_FadeSeqPlayerVolumeBack. A second fade before that call
    // replaces it with the level reached by then.
    player.volume = player.fadeVolume;
    const f32 target = player.fadeVolume * static_cast<f32>(percent) / 100.0f;
    if (frames == 0) {
        player.fadeVolume = target;
        return;
    }
    player.state = 0;
    player.fadeTimer = static_cast<u16>(frames);
    // From 0.8 to 50 percent in 20 frames the target is 0.4 and the step -0.02. The zero case has
    // returned above, so the division is sound.
    player.fadeVelocity = (target - player.fadeVolume) / static_cast<f32>(frames);
}

void Audio_FadeSeqPlayerVolumeBack(s32 playerIndex, s32 frames) {
    if (playerIndex != 0) {
        return;
    }
    SequencePlayer& player = TheAudioVoices().player;
    player.fadeTimer = 0;
    if (frames == 0) {
        // Returns at once to the level saved by the last fade to a percentage; with frames given,
        // the same distance is spread over them below.
        player.fadeVolume = player.volume;
        return;
    }
    player.state = 0;
    player.fadeTimer = static_cast<u16>(frames);
    player.fadeVelocity = (player.volume - player.fadeVolume) / static_cast<f32>(frames);
}
