#include "game/handheld/sequence/audio_engine_synthesis.h"

#include "port/os/port_os.h"

namespace {

// Of the queued commands only the heap reset has an effect the rest of the engine relies on; the others' effects
// are not known and they are consumed without one.
void RunCommand(AudioEngineState& e, const AudioCommand& command) {
    if ((command.opArgs >> 24) == 0xF9) {
        e.activeSpec = static_cast<u8>(command.data);
        e.resetPhase = 5;
    }
}

void RunPostedBatches(AudioEngineState& e) {
    OSMesg message{};
    while (port_osRecvMesg(&e.commandQueue, &message, OS_MESG_NOBLOCK) != -1) {
        const u8 read = static_cast<u8>(message.data32 >> 8);
        const u8 write = static_cast<u8>(message.data32);
        for (u8 i = read; i != write; i++) {
            RunCommand(e, e.commandRing[i]);
        }
    }
}

} // namespace

namespace AudioEngine {

s32 RunOutputBuffer() {
    AudioEngineState& e = TheAudioEngine();
    AudioEngineOutput& out = gAudioEngineOutput;
    RunPostedBatches(e);
    if (e.resetPhase != 0) {
        AudioHeap_ResetStep();
        if (e.resetPhase == 0) {
            OSMesg message{};
            message.data32 = e.activeSpec;
            port_osSendMesg(&e.specChangeQueue, message, OS_MESG_NOBLOCK);
        }
    }
    AudioLoad_ProcessLoads(e.resetPhase);
    s32 count = 0;
    auto* list = reinterpret_cast<AudioCmd*>(e.commandLists[out.taskToggle & 1]);
    if (list != nullptr) {
        AudioSynth_Update(list, &count, out.aiBuffers[out.aiBufferIndex], out.aiBufferSamples[out.aiBufferIndex]);
    }
    AudioLoad_DecreaseSampleDmaTtls();
    return count;
}

} // namespace AudioEngine
