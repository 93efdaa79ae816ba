/*
 * Declares the calls that start a sequence, advance it one update at a time and pass the work down
 * to channels and layers. A start loads the data and places the script;
 * AudioSeq_SequencePlayerProcessSequence then reads commands from it and gives each enabled
 * channel its turn. The script reading functions share one SeqScriptState and move its position
 * forward, so the order in which they are called decides which bytes are taken as operands.
 */
#ifndef GAME_AUDIO_ENGINE_SCRIPTS_H
#define GAME_AUDIO_ENGINE_SCRIPTS_H

/* The sequence player, its channels and layers, and the three script languages they run. */

#include "game/handheld/sequence/audio_engine_voices.h"

/* ---- Players and sequences ---- */

void AudioSeq_InitSequencePlayers(void);
void AudioSeq_InitSequencePlayerChannels(SequencePlayer* player);
void AudioSeq_ResetSequencePlayer(SequencePlayer* player);
void AudioSeq_SequencePlayerDisableChannels(SequencePlayer* player);
void AudioSeq_SequencePlayerSetupChannels(SequencePlayer* player, u16 mask);
void AudioSeq_SequencePlayerProcessSequence(SequencePlayer* player);
void AudioSeq_ProcessSequences(s32 updateIndex);
void AudioSeq_SkipForwardSequence(SequencePlayer* player);

/* ---- Channels ---- */

void AudioSeq_InitSequenceChannel(SequenceChannel* channel);
void AudioSeq_SequenceChannelEnable(SequencePlayer* player, u8 channelIndex, u8* script);
void AudioSeq_SetChannelPriorities(SequenceChannel* channel, u8 priorities);
void AudioSeq_SetInstrument(SequenceChannel* channel, u8 instId);
u8 AudioSeq_GetInstrument(SequenceChannel* channel, u8 instId, u32* instrumentOut, AdsrSettings* adsrOut);
void AudioSeq_SequenceChannelSetVolume(SequenceChannel* channel, u8 volume);
void AudioSeq_SequenceChannelProcessScript(SequenceChannel* channel);

/* ---- Layers ---- */

void AudioSeq_InitLayerFreelist(void);
s32 AudioSeq_SeqChannelSetLayer(SequenceChannel* channel, s32 index);
void AudioSeq_SeqLayerFree(SequenceChannel* channel, s32 index);
void AudioSeq_SeqLayerDisable(SequenceLayer* layer);
void AudioSeq_SeqLayerProcessScript(SequenceLayer* layer);
void AudioSeq_SeqLayerProcessScriptStep1(SequenceLayer* layer);
s32 AudioSeq_SeqLayerProcessScriptStep2(SequenceLayer* layer);
s32 AudioSeq_SeqLayerProcessScriptStep3(SequenceLayer* layer, s32 cmd);
s32 AudioSeq_SeqLayerProcessScriptStep4(SequenceLayer* layer, s32 cmd);
void AudioSeq_SeqLayerProcessScriptStep5(SequenceLayer* layer, s32 sameSound);

/* ---- Script reading ---- */

u8 AudioSeq_ScriptReadU8(SeqScriptState* state);
s16 AudioSeq_ScriptReadS16(SeqScriptState* state);
u16 AudioSeq_ScriptReadCompressedU16(SeqScriptState* state);
// Call this right after reading the opcode, since it takes the operand from the current position.
s16 AudioSeq_GetScriptControlFlowArgument(SeqScriptState* state, u8 opcode);
s32 AudioSeq_HandleScriptFlowControl(SequencePlayer* player, SeqScriptState* state, s32 cmd, s32 cmdArg);

/* ---- Player start and its interface ---- */

void AudioLoad_SyncInitSeqPlayer(s32 playerIndex, s32 seqId);
// A start requested while the engine output's halt counter is nonzero is dropped, not queued.
void AudioLoad_SyncInitSeqPlayerSkipTicks(s32 playerIndex, s32 seqId, s32 skipTicks);
void AudioLoad_SyncInitSeqPlayerInternal(s32 playerIndex, s32 seqId);
s8 AudioThread_GetChannelIO(s32 playerIndex, s32 channelIndex, s32 port);
// Works on a player that is not enabled too. A port may itself hold -1, so that answer does not
// prove a bad index.
s8 AudioThread_GetSeqPlayerIO(s32 playerIndex, s32 port);
void Audio_FadeSeqPlayerVolumeToPercent(s32 playerIndex, s32 frames, s32 percent);
// Returns to the level in the player's volume field, which Audio_FadeSeqPlayerVolumeToPercent
// fills.
void Audio_FadeSeqPlayerVolumeBack(s32 playerIndex, s32 frames);

namespace AudioEngine {
f32 ReadF32(u32 address);
/* The host pointer of an envelope at an engine address; null when outside the heap. */
const u8* EnvelopeAt(u32 address);
} // namespace AudioEngine

#endif
