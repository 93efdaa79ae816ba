/*
 * Passes commands to the sequence engine in batches. The AudioThread_QueueCmd family writes them
 * into a ring whose u8 indices wrap at 256, and nothing is handed over until PostBatch sends the
 * range between ringRead and ringWrite as one message. AudioThread_InitMesgQueues has to run
 * first, since it creates the queues and zeroes the indices. Heap resets use the same ring, and
 * specChangeQueue reports their completion.
 */
#include "game/handheld/sequence/audio_engine_internal.h"

#include "port/os/port_os.h"

#include <cstring>

namespace {

// The u8 cast makes the count right across the wrap: with ringRead 250 and ringWrite 4, ten
// commands are pending.
s32 PostBatch(AudioEngineState& e) {
    const s32 pending = static_cast<u8>(e.ringWrite - e.ringRead);
    if (pending > e.ringHighWater) {
        e.ringHighWater = pending;
    }
    OSMesg message{};
    // Start index in bits 8 to 15, end index (exclusive) in bits 0 to 7: 250 and 4 give 0xFA04.
    message.data32 = static_cast<u32>(e.ringRead) * 256 + e.ringWrite;
    const s32 result = port_osSendMesg(&e.commandQueue, message, OS_MESG_NOBLOCK);
    // If the queue is full, ringRead stays put, so the next post covers these commands together
    // with the newer ones.
    if (result != -1) {
        e.ringRead = e.ringWrite;
    }
    return result;
}

} // namespace

extern "C" {

void AudioThread_InitMesgQueues(void) {
    AudioThread_InitMesgQueuesImpl();
}

void AudioThread_InitMesgQueuesImpl(void) {
    AudioEngineState& e = TheAudioEngine();
    e.ringWrite = 0;
    e.ringRead = 0;
    e.ringThird = 0;
    port_osCreateMesgQueue(&gAudioEngineOutput.frameQueue, &gAudioEngineOutput.frameQueueSlot, 1);
    port_osCreateMesgQueue(&e.commandQueue, e.commandQueueSlots, 4);
    port_osCreateMesgQueue(&e.specChangeQueue, &e.specChangeSlot, 1);
}

void AudioThread_QueueCmd(u32 opArgs, u32 data) {
    AudioEngineState& e = TheAudioEngine();
    AudioCommand& command = e.commandRing[e.ringWrite];
    command.opArgs = opArgs;
    command.data = data;
    const u8 next = static_cast<u8>(e.ringWrite + 1);
    // Equal indices mean an empty ring, so at most 255 commands can wait. When the ring is full
    // the index stays, and the command just written is left out of the batch and overwritten by
    // the next call.
    if (next != e.ringRead) {
        e.ringWrite = next;
    }
}

void AudioThread_QueueCmdF32(u32 opArgs, f32 data) {
    u32 bits;
    // Carries the float's bit pattern, not its rounded value: 1.0f is sent as 0x3F800000.
    std::memcpy(&bits, &data, sizeof(bits));
    AudioThread_QueueCmd(opArgs, bits);
}

void AudioThread_QueueCmdS32(u32 opArgs, s32 data) {
    AudioThread_QueueCmd(opArgs, static_cast<u32>(data));
}

void AudioThread_QueueCmdS8(u32 opArgs, s8 data) {
    // The byte travels in the top eight bits: -1 becomes 0xFF000000.
    AudioThread_QueueCmd(opArgs, static_cast<u32>(static_cast<u8>(data)) << 24);
}

void AudioThread_QueueCmdU16(u32 opArgs, u16 data) {
    AudioThread_QueueCmd(opArgs, static_cast<u32>(data) << 16);
}

s32 AudioThread_ScheduleProcessCmds(void) {
    return PostBatch(TheAudioEngine());
}

s32 Audio_ScheduleProcessCmds(void) {
    return AudioThread_ScheduleProcessCmds();
}

void AudioThread_ResetCmdQueue(void) {
    AudioEngineState& e = TheAudioEngine();
    // Drops the commands that are not posted yet; batches already in commandQueue stay there.
    e.ringRead = e.ringWrite;
    e.ringThird = 0;
}

void Audio_QueueGlobalMute(void) {
    AudioThread_QueueCmd(0xF1000000, 0);
    TheAudioEngine().globalMute = 1;
}

void Audio_QueueGlobalUnmute(void) {
    AudioThread_QueueCmd(0xF2000000, 0);
    TheAudioEngine().globalMute = 0;
}

void Audio_QueueChannelMute(s32 player, s32 channel, s32 muted) {
    // Player in bits 16 to 23, channel in bits 8 to 15: player 2, channel 5 gives 0x08020500.
    AudioThread_QueueCmdS8(0x08000000u + static_cast<u32>((player & 0xFF) << 16) +
                               static_cast<u32>((channel & 0xFF) << 8),
                           static_cast<s8>(muted));
}

void Audio_InitSfxSeqPlayer(void) {
    AudioThread_QueueCmd(0x82020100, 0);
    // Posts the first command at once; the one queued after it waits in the ring for a later post.
    AudioThread_ScheduleProcessCmds();
    AudioThread_QueueCmd(0xF8000000, 0);
}

void Audio_SetSfxSeqPlayerIo(s8 io1, s8 io2, s8 io0) {
    AudioThread_QueueCmdS8(0x06020002, io2);
    AudioThread_QueueCmdS8(0x06020001, io1);
    AudioThread_QueueCmdS8(0x06020000, io0);
}

void Audio_ClearSfxSeqPlayerIo4(void) {
    AudioThread_QueueCmdS8(0x06020004, static_cast<s8>(-1));
}

s32 AudioThread_CheckSpecChange(void) {
    AudioEngineState& e = TheAudioEngine();
    OSMesg message{};
    if (port_osRecvMesg(&e.specChangeQueue, &message, OS_MESG_NOBLOCK) == -1) {
        return 0;
    }
    // The message is consumed even when it does not match, so a second call cannot see it again.
    return message.data32 == e.activeSpec ? 1 : 0;
}

void AudioThread_ClearSpecChangeQueue(void) {
    AudioEngineState& e = TheAudioEngine();
    while (port_osRecvMesg(&e.specChangeQueue, nullptr, OS_MESG_NOBLOCK) != -1) {
    }
}

s32 AudioThread_ResetAudioHeap(s32 spec) {
    AudioEngineState& e = TheAudioEngine();
    AudioThread_ClearSpecChangeQueue();
    if (e.resetPhase != 0) {
        // Unposted commands are discarded during a reset, even when the request itself is then
        // turned down with 0.
        AudioThread_ResetCmdQueue();
        // Only a different spec requested in phase 1 or 2 goes on to wait for the running reset.
        if (e.resetPhase > 2 || spec == e.activeSpec) {
            return 0;
        }
        // The reset under way posts its settings index to this queue once it reaches phase 0.
        port_osRecvMesg(&e.specChangeQueue, nullptr, OS_MESG_BLOCK);
        AudioThread_ClearSpecChangeQueue();
    }
    AudioThread_QueueCmd(0xF9000000, static_cast<u32>(spec));
    return PostBatch(e);
}

u8* AudioThread_GetFontsForSequence(s32 seqId, u32* outCount) {
    return AudioLoad_GetFontsForSequence(seqId, outCount);
}

u32 AudioThread_GetExternalLoadQueueMsg(u32* out) {
    AudioEngineState& e = TheAudioEngine();
    OSMesg message{};
    if (port_osRecvMesg(&e.externalLoadQueue, &message, OS_MESG_NOBLOCK) == -1) {
        *out = 0;
        return 0;
    }
    *out = message.data32 & 0xFFFFFF;
    // Splits one message into its top byte and low 24 bits: 0x05000012 returns 5 and stores 0x12.
    // An empty queue gives 0 for both.
    return message.data32 >> 24;
}

void AudioThread_InitExternalPool(void* addr, u32 size) {
    AudioHeap_InitPool(&TheAudioEngine().externalPool, addr, static_cast<s32>(size));
}

void AudioThread_ResetExternalPool(void) {
    // Clears only the start address; the pool's other fields keep their values and no memory is
    // freed here.
    TheAudioEngine().externalPool.startRamAddr = nullptr;
}

void AudioThread_Unused1(void) {}

void AudioThread_Unused2(void) {}

void AudioThread_Unused3(void) {}

void AudioThread_Unused4(void) {}

void AudioThread_Unused5(void) {}

void Audio_Unused1(void) {}

} // extern "C"
