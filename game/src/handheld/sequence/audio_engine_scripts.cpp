/*
 * Steps the sequence player through its script and starts, fades and queries that player. Each
 * update adds the tempo to an accumulator; once a whole tick has built up, commands are read until
 * one yields, and then the enabled channels run their own scripts. Bytes from 0xF2 up go to the
 * flow control handler, lower ones to RunSequenceCommand. Both work on the same SeqScriptState,
 * whose value register carries a result from one command to the next test. The start functions
 * must have placed the sequence data and the script position before the script can run.
 */
#include "game/handheld/sequence/audio_engine_script_data.h"

#include <algorithm>

using namespace AudioEngine;
using namespace AudioEngine::ScriptData;

namespace {

// Decodes in two steps: the high nibble picks a command whose low nibble is a channel or port
// index, and a byte that matches none of those is looked up whole. Each case must consume its full
// operand, or the next command would be read from the middle of it. An unknown byte is passed over
// with no operand.
bool RunSequenceCommand(SequencePlayer* player, SeqScriptState* state, u8 cmd) {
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
        // The register holds eight signed bits, so the difference wraps: -100 minus 100 gives 56.
        state->value = static_cast<s8>(state->value - GetPort(player->soundScriptIO, n));
        return true;
    case 0x70:
        SetPort(player->soundScriptIO, n, state->value);
        return true;
    case 0x80:
        state->value = GetPort(player->soundScriptIO, n);
        // Ports 0 and 1 go back to -1 once read, so the script sees a posted value a single time;
        // ports 2 to 7 keep theirs.
        if (n < 2) {
            SetPort(player->soundScriptIO, n, -1);
        }
        return true;
    case 0x90: {
        // The cast to u16 keeps offsets of 0x8000 and above positive; a signed 0x9000 would point
        // before the start of the sequence.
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
        player->Set(PLAYER_STOP_SCRIPT, true);
        return false;
    case 0xC7: {
        const u8 add = AudioSeq_ScriptReadU8(state);
        const u16 offset = static_cast<u16>(AudioSeq_ScriptReadS16(state));
        // The sum goes into the loaded sequence itself, so a script can change an operand that it
        // reads later. An add of 5 with 3 in the register stores 8.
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
        // The two operand bytes are read and dropped so that the next command starts in the right
        // place.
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
        if (kind == 0 || kind == 1) {
            // A fade-out already under way (state 2) is not replaced. Otherwise the time is stored
            // for the volume command 0xDB, which starts the actual ramp.
            if (player->state != 2) {
                player->storedFadeTimer = time;
                player->state = kind;
            }
        } else if (kind == 2) {
            // A fade-out over no time still takes one update, so the player ends rather than fading forever.
            player->fadeTimer = std::max<u16>(time, 1);
            player->state = 2;
            // The slope brings the volume to zero exactly when the timer runs out: from 1.0 over
            // 50 updates it is -0.02.
            player->fadeVelocity = -player->fadeVolume / player->fadeTimer;
        }
        break;
    }
    case 0xDB: {
        const u8 volume = AudioSeq_ScriptReadU8(state);
        // The operand has been consumed by now, so leaving early during a fade-out keeps the
        // script in step.
        if (player->state == 2) {
            break;
        }
        // State 1 makes the ramp start from silence instead of from the present volume.
        if (player->state == 1) {
            player->state = 0;
            player->fadeVolume = 0.0f;
        }
        player->fadeTimer = player->storedFadeTimer;
        const f32 target = volume / 127.0f;
        if (player->fadeTimer != 0) {
            // With a stored time of 40, going from 0 to an operand of 127 (1.0) gives 0.025 for
            // each update. A stored time of 0 takes the other path and sets the volume at once,
            // which also avoids dividing by zero.
            player->fadeVelocity = (target - player->fadeVolume) / player->fadeTimer;
        } else {
            player->fadeVolume = target;
        }
        break;
    }
    case 0xDC:
        player->tempoChange = static_cast<s16>(static_cast<s8>(AudioSeq_ScriptReadU8(state)) * 48);
        break;
    case 0xDD: {
        // Kept between 1 and the tempo unit: an operand of 0 still creeps forward, and the tempo
        // alone never adds more than one tick per update, which is all that the accumulator takes
        // off at a time.
        const u32 tempo = std::min<u32>(AudioSeq_ScriptReadU8(state) * 48u, TheAudioEngine().params.tempoUnit);
        player->tempo = static_cast<u16>(tempo < 2 ? 1 : tempo);
        break;
    }
    case 0xDE:
        player->transposition = static_cast<s16>(player->transposition + static_cast<s8>(AudioSeq_ScriptReadU8(state)));
        break;
    case 0xDF:
        player->transposition = static_cast<s8>(AudioSeq_ScriptReadU8(state));
        break;
    case 0xF0:
        AudioPlayback_NotePoolClear(&player->notePool);
        break;
    case 0xF1:
        AudioPlayback_NotePoolClear(&player->notePool);
        AudioPlayback_NotePoolFill(&player->notePool, AudioSeq_ScriptReadU8(state));
        break;
    default:
        break;
    }
    return true;
}

// Channel script commands below 0xB0, which read their own operands; false when the tick's commands end.
} // namespace

// Outside the heap the position does not advance, so a repeated read gives 0xFF again. Taken as a
// command, that byte returns to the caller, or ends the script once the stack is empty.
u8 AudioSeq_ScriptReadU8(SeqScriptState* state) {
    // Outside the heap there is no script: it reads as its end.
    if (!InHeap(state->pc)) {
        return 0xFF;
    }
    return *state->pc++;
}

// The high byte comes first: 0x12 then 0x34 gives 0x1234. The reads are separate statements
// because the order of evaluation inside one expression would not be fixed.
s16 AudioSeq_ScriptReadS16(SeqScriptState* state) {
    const u8 high = AudioSeq_ScriptReadU8(state);
    const u8 low = AudioSeq_ScriptReadU8(state);
    return static_cast<s16>((high << 8) | low);
}

// Values below 0x80 take one byte. Otherwise the low seven bits become the high part of a two-byte
// value: 0x81, 0x2C gives 300, and the largest is 0x7FFF.
u16 AudioSeq_ScriptReadCompressedU16(SeqScriptState* state) {
    const u8 first = AudioSeq_ScriptReadU8(state);
    if (first < 0x80) {
        return first;
    }
    return static_cast<u16>(((first & 0x7F) << 8) | AudioSeq_ScriptReadU8(state));
}

// The argument table tells whether the opcode has an operand (low two bits) and whether it is 16
// bits wide (bit 0x80). A single byte comes back without its sign; the relative branches restore
// it. With no table loaded, no operand is read.
s16 AudioSeq_GetScriptControlFlowArgument(SeqScriptState* state, u8 opcode) {
    const u8 bits = ArgumentBits(opcode);
    if ((bits & 3) == 0) {
        return 0;
    }
    return (bits & 0x80) ? AudioSeq_ScriptReadS16(state) : AudioSeq_ScriptReadU8(state);
}

// Changes only the script state and reports what the caller should do: 0 to read on, -1 to end the
// script, a positive number to wait that many ticks. A wait of zero from 0xFD therefore counts as
// no wait at all.
s32 AudioSeq_HandleScriptFlowControl(SequencePlayer* player, SeqScriptState* state, s32 cmd, s32 cmdArg) {
    auto jump = [&] { state->pc = player->seqData + static_cast<u16>(cmdArg); };
    // Relative to the byte after the operand, which has already been read: an operand of 0xFB
    // moves back five bytes.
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
        // Drops the innermost stack entry without moving the position, which lets a script leave a
        // loop early.
        if (state->depth > 0) {
            state->depth--;
        }
        return 0;
    case 0xF7:
        if (state->depth == 0) {
            return 0;
        }
        // The body has already run once when this is reached, so a count of 3 goes 2, 1, 0: two
        // jumps back, three passes in all. At 0 the entry is popped and the script goes on after
        // the loop.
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
        // Calls and loops share the four entries, so their nesting counts together. The saved
        // position lies after the operand, where 0xFF resumes.
        state->stack[state->depth++] = state->pc;
        jump();
        return 0;
    case 0xFD:
        return AudioSeq_ScriptReadCompressedU16(state);
    case 0xFE:
        return 1;
    case 0xFF:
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
    // Data that is no longer loaded must not be read, so the player is shut down instead of
    // waiting for it.
    if (!AudioLoad_IsSeqLoadComplete(player->seqId) || !AudioLoad_IsFontLoadComplete(player->defaultFont)) {
        AudioSeq_SequencePlayerDisable(player);
        return;
    }
    AudioLoad_SetSeqLoadStatus(player->seqId, AUDIO_LOAD_COMPLETE);
    AudioLoad_SetFontLoadStatus(player->defaultFont, AUDIO_LOAD_COMPLETE);
    // With this bit set, muting freezes the song: neither the tempo nor the counter advances, and
    // it resumes from the same place.
    if (player->Has(PLAYER_MUTED) && (player->muteBehavior & 0x80)) {
        return;
    }
    player->scriptCounter++;
    player->tempoAcc = static_cast<u16>(player->tempoAcc + player->tempo + player->tempoChange);
    // Ticks come from the sum overflowing the unit. With a tempo of 5760 and a unit of 14400, for
    // example, the sum goes 5760, 11520, 17280: the third update ticks and 2880 is kept, so the
    // average rate stays exact.
    if (player->tempoAcc < e.params.tempoUnit) {
        return;
    }
    player->tempoAcc = static_cast<u16>(player->tempoAcc - e.params.tempoUnit);
    // Checked after the tempo is counted but before the channels, so a stopped script holds its
    // channels' scripts still as well.
    if (player->Has(PLAYER_STOP_SCRIPT)) {
        return;
    }
    SeqScriptState* state = &player->scriptState;
    // A delay of 3 set on one tick counts to 2, then to 1, and the commands resume on the third
    // tick after it.
    if (player->delay > 1) {
        player->delay--;
    } else {
        player->Set(PLAYER_RECALCULATE_VOLUME, true);
        for (int budget = kCommandsPerTick;; budget--) {
            if (budget == 0) {
                // The position stays where it is, so the next tick carries on with the command
                // that is due.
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
    // Runs on ticks where the sequence script only waits, too. Coming after that script, it lets a
    // channel enabled in this tick start in the same tick.
    for (SequenceChannel* channel : player->channels) {
        if (IsRealChannel(channel) && channel->Has(CHANNEL_ENABLED)) {
            AudioSeq_SequenceChannelProcessScript(channel);
        }
    }
}

void AudioLoad_SyncInitSeqPlayer(s32 playerIndex, s32 seqId) {
    if (gAudioEngineOutput.haltCounter != 0) {
        return;
    }
    // Has to be set before the internal start, whose last step is the skip forward.
    TheAudioVoices().player.skipTicks = 0;
    AudioLoad_SyncInitSeqPlayerInternal(playerIndex, seqId);
}

void AudioLoad_SyncInitSeqPlayerSkipTicks(s32 playerIndex, s32 seqId, s32 skipTicks) {
    if (gAudioEngineOutput.haltCounter != 0) {
        return;
    }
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
    // The player is stopped before anything is loaded, so a failed load leaves it disabled instead
    // of running on the old data.
    AudioSeq_SequencePlayerDisable(&player);
    u32 defaultFont = 0xFF;
    AudioLoad_SyncLoadSeqFonts(index, &defaultFont);
    auto* data = static_cast<u8*>(AudioLoad_SyncLoadSeq(index));
    if (data == nullptr) {
        return;
    }
    AudioSeq_ResetSequencePlayer(&player);
    player.seqId = static_cast<u8>(index);
    player.defaultFont = static_cast<u8>(defaultFont);
    player.seqData = data;
    player.scriptState.pc = data;
    player.scriptState.depth = 0;
    // Zero lets the first tick read a command straight away.
    player.delay = 0;
    player.Set(PLAYER_ENABLED, true);
    player.Set(PLAYER_FINISHED, false);
    AudioSeq_SkipForwardSequence(&player);
}

s8 AudioThread_GetChannelIO(s32 playerIndex, s32 channelIndex, s32 port) {
    const SequencePlayer& player = TheAudioVoices().player;
    if (playerIndex != 0 || !player.Has(PLAYER_ENABLED) || channelIndex < 0 || channelIndex > 15 || port < 0 ||
        port > 7) {
        return -1;
    }
    const SequenceChannel* channel = player.channels[channelIndex];
    // A channel that is not real answers -1, like a bad index or a player that is not enabled.
    return IsRealChannel(channel) ? channel->soundScriptIO[port] : -1;
}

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
    // Keeps the level from before the fade, so that Audio_FadeSeqPlayerVolumeBack can return to
    // it. A second call before going back saves the level reached by then instead.
    player.volume = player.fadeVolume;
    const f32 target = player.fadeVolume * static_cast<f32>(percent) / 100.0f;
    if (frames == 0) {
        player.fadeVolume = target;
        return;
    }
    // Leaves any start or fade-out state, so this ramp takes over. From 0.8 to 50 percent over 20
    // frames the target is 0.4 and the slope -0.02.
    player.state = 0;
    player.fadeTimer = static_cast<u16>(frames);
    player.fadeVelocity = (target - player.fadeVolume) / static_cast<f32>(frames);
}

void Audio_FadeSeqPlayerVolumeBack(s32 playerIndex, s32 frames) {
    if (playerIndex != 0) {
        return;
    }
    SequencePlayer& player = TheAudioVoices().player;
    player.fadeTimer = 0;
    // The cleared timer stops a running ramp, so the saved level set here is not moved any further
    // by it.
    if (frames == 0) {
        player.fadeVolume = player.volume;
        return;
    }
    player.state = 0;
    player.fadeTimer = static_cast<u16>(frames);
    player.fadeVelocity = (player.volume - player.fadeVolume) / static_cast<f32>(frames);
}
