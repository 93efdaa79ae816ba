/*
 * Builds the list of two-word audio commands that turns the playing notes into stereo output.
 * AudioSynth_Update first runs the sequences for every update of the pass and takes a copy of each
 * note's state per update, then emits the commands chunk by chunk. Within a chunk a note is
 * decoded, resampled and mixed into dry and wet buffers in DMEM, while the reverb reads its old
 * sound from a ring buffer and writes the new wet sound back. The command pointer is threaded
 * through every call, and positions, volumes and decoder state live on in NoteSynthesisState
 * between updates.
 */
#include "game/handheld/sequence/audio_engine_synthesis.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace AudioEngine;

namespace {

// The DMEM areas adjoin and partly share space. Two channels of 0x1A0 bytes take 0x340, so dry
// sound fills 0x940 to 0xC80 and wet sound follows it. The right half of the staging area begins
// at 0x3E0 + 0x1A0 = 0x580, which is also where decoded samples go, so the two uses must not
// overlap in time.
constexpr u32 kDmemNoteOut = 0x3C0;
constexpr u32 kDmemStaging = 0x3E0;
constexpr u32 kDmemDecoded = 0x580;
constexpr u32 kDmemCompressedEnd = 0x940;
constexpr u32 kDmemDryLeft = 0x940;
constexpr u32 kDmemWetLeft = 0xC80;
constexpr u32 kDmemWetRight = 0xE20;
constexpr u32 kDmemChannelBytes = 0x1A0;

// With the list full, the pointer comes back unchanged and the command is counted as dropped, so
// callers need no check of their own. The limit exists only while AudioSynth_Update runs; with a
// null limit nothing would be written.
AudioCmd* Emit(AudioCmd* cmd, u32 w0, u32 w1) {
    AudioEngineState& e = TheAudioEngine();
    if (cmd >= static_cast<AudioCmd*>(e.commandEnd)) {
        e.droppedCommands++;
        return cmd;
    }
    cmd->w0 = w0;
    cmd->w1 = w1;
    return cmd + 1;
}

// Rounds up to whole blocks of 16 bytes: 20 bytes make 2 units.
u32 Units(u32 bytes) {
    return ((bytes + 15) & ~15u) / 16;
}

// The size shares the word with the opcode, so it must stay below 256 units. Loading 0x1A0 bytes
// to 0xC80 gives 0x141A0C80.
AudioCmd* LoadBuffer(AudioCmd* cmd, u32 dmem, u32 bytes, u32 address) {
    return Emit(cmd, 0x14000000u + (Units(bytes) << 16) + dmem, address);
}

AudioCmd* SaveBuffer(AudioCmd* cmd, u32 dmem, u32 bytes, u32 address) {
    return Emit(cmd, 0x15000000u + (Units(bytes) << 16) + dmem, address);
}

AudioCmd* ClearBuffer(AudioCmd* cmd, u32 dmem, u32 bytes) {
    return Emit(cmd, 0x02000000u + dmem, bytes);
}

// Sets the buffers for the command emitted next, so nothing may come between the two.
AudioCmd* SetBuffer(AudioCmd* cmd, u32 in, u32 out, u32 bytes) {
    return Emit(cmd, 0x08000000u + in, (out << 16) + (bytes & 0xFFFF));
}

AudioCmd* Mix(AudioCmd* cmd, u32 units, u32 gain, u32 in, u32 out) {
    return Emit(cmd, 0x0C000000u + (units << 16) + (gain & 0xFFFF), (in << 16) + out);
}

// The item of this pass and update; updates past the item sets have none.
AudioReverbItem* ItemOf(SynthesisReverb& reverb, s32 updateIndex) {
    if (updateIndex < 0 || updateIndex >= AUDIO_REVERB_UPDATES) {
        return nullptr;
    }
    // curFrame flips at the end of a pass, so an item comes back two passes later and still holds
    // the positions and lengths of its earlier use.
    return &reverb.items[reverb.curFrame][updateIndex];
}

s16* RingOf(SynthesisReverb& reverb, s32 channel) {
    return channel == 0 ? reverb.leftRingBuf : reverb.rightRingBuf;
}

// The sample's header, loop and codebook details, gathered once per note and update. The loop
// state and coefficients are engine addresses to put into commands, not host pointers.
struct SampleView {
    AudioSampleHeader header;
    u32 headerAddr;
    u32 loopStart;
    u32 loopEnd;
    // Zero means that the sample ends at loopEnd; any other value sends it back to loopStart.
    u32 loopCount;
    u32 loopState;
    s32 bookOrder;
    s32 bookPredictors;
    u32 bookCoefficients;
};

// Follows the sound's first word to the sample header, and from there the loop and book records.
// The decoder state lies 16 bytes into the loop record, and the coefficients come after the book's
// two size words.
SampleView ViewOf(u32 sound) {
    SampleView view{};
    view.headerAddr = ReadU32(sound);
    view.header = ReadSample(view.headerAddr);
    view.loopStart = ReadU32(view.header.loop);
    view.loopEnd = ReadU32(view.header.loop + 4);
    view.loopCount = ReadU32(view.header.loop + 8);
    view.loopState = view.header.loop + 16;
    view.bookOrder = static_cast<s32>(ReadU32(view.header.book));
    view.bookPredictors = static_cast<s32>(ReadU32(view.header.book + 4));
    view.bookCoefficients = view.header.book + 8;
    return view;
}

// The decode passes of one part: M frames from the note's position into DMEM 0x580 onwards.
AudioCmd* DecodePart(AudioCmd* cmd, const SampleView& sample, NoteSampleState* copy, NoteSynthesisState* synth,
                     Note* note, s32 M, s32& f, u32& pad, s32 noteIndex, s32 updateIndex) {
    // A block always yields 16 samples: 9 bytes for ADPCM, 16 for the other codecs.
    const u32 frameBytes = sample.header.codec == AUDIO_CODEC_ADPCM ? 9 : 16;
    s32 processed = 0;
    s32 offset = 0;
    while (processed != M) {
        const s32 pos = synth->samplePosInt;
        s32 skip = pos % 16;
        if (skip == 0) {
            // The decoder puts the 16 samples of the previous block ahead of its new output, and
            // skip is how many of them are already used. On a block boundary all 16 are, except
            // after a loop restart, where the loop state supplies a block that is still to be
            // played.
            skip = synth->restart ? 0 : 16;
        }
        s32 inFirst = 16 - skip;
        const s32 want = M - processed;
        const s32 remaining = static_cast<s32>(sample.loopEnd) - pos;
        s32 blocks;
        s32 toDecode;
        s32 n;
        s32 newPos = pos;
        bool loopBack = false;
        bool ends = false;
        if (want < remaining) {
            // At position 20, skip is 4 and 12 samples are left over from the current block. For
            // 40 more, (40 + 4 - 1) / 16 gives 2 blocks, and 12 + 32 covers the need.
            blocks = (want + skip - 1) / 16;
            toDecode = blocks * 16;
            n = want;
            newPos = pos + want;
        } else {
            // The sample's end or loop end falls within this pass, so only what lies before it is
            // decoded. If the leftover samples reach that far, no block is loaded at all.
            toDecode = remaining - inFirst;
            if (toDecode <= 0) {
                toDecode = 0;
                inFirst = remaining;
            }
            blocks = (toDecode + 15) / 16;
            n = remaining;
            if (sample.loopCount != 0) {
                newPos = static_cast<s32>(sample.loopStart);
                loopBack = true;
            } else {
                ends = true;
            }
        }
        u32 loadBytes = 0;
        u32 misalign = 0;
        if (blocks > 0) {
            // Skips the block already held in the decoder state: position 20 loads block 2, while
            // position 0 with a skip of 16 loads block 0.
            u32 address = sample.header.sampleAddr + static_cast<u32>((pos - skip + 16) / 16) * frameBytes;
            const u32 length = static_cast<u32>(blocks) * frameBytes + 31;
            // The 31 extra bytes, rounded down, leave room for a start up to 15 bytes off
            // alignment. Two ADPCM blocks need 18 bytes; 49 rounds to 48, enough even for 15 + 18.
            loadBytes = length & ~15u;
            if (sample.header.medium != AUDIO_MEDIUM_RAM) {
                u8* buffer =
                    AudioLoad_DmaSampleData(address, loadBytes, f, &synth->sampleDmaIndex, sample.header.medium);
                address = AudioEngine_CommandAddress(buffer);
            }
            cmd = Emit(cmd, 0x14000000u + ((length / 16) << 16) + kDmemCompressedEnd - loadBytes, address & ~15u);
            // Taken from the address that is really loaded, after any DMA copy has replaced it.
            misalign = address % 16;
        } else {
            toDecode = 0;
        }
        s32 d = f;
        if (synth->restart) {
            // The loop state must be named before the decode that uses it, which flag 2 marks.
            // Clearing restart keeps this to one decode per jump back.
            cmd = Emit(cmd, 0x0F000000u, sample.loopState);
            synth->restart = 0;
            d = 2;
        }
        // Later passes decode into an aligned place beyond the samples gathered so far. After 88
        // bytes the output goes to 0x580 + 112, and the useful part is then moved down to close
        // the gap.
        const u32 outDmem = processed == 0 ? kDmemDecoded : kDmemDecoded + ((offset + 31) & ~15);
        if (sample.header.codec == AUDIO_CODEC_ADPCM || sample.header.codec == AUDIO_CODEC_S8) {
            cmd = SetBuffer(cmd, kDmemCompressedEnd - loadBytes + misalign, outDmem, static_cast<u32>(toDecode) * 2);
            const u32 op = sample.header.codec == AUDIO_CODEC_ADPCM ? 0x01000000u : 0x17000000u;
            cmd = Emit(cmd, op + (static_cast<u32>(d) << 16),
                       AudioEngine_CommandAddress(synth->synthesisBuffers->adpcmdecState));
        }
        if (processed > 0) {
            cmd = Emit(cmd, 0x0A000000u + kDmemDecoded + ((offset + 31) & ~15) + static_cast<u32>(skip) * 2,
                       ((kDmemDecoded + offset) << 16) + static_cast<u32>(n) * 2);
        } else {
            // Nothing is moved on the first pass; the caller is told instead how many bytes lie
            // before the first useful sample.
            pad = static_cast<u32>(skip) * 2;
        }
        processed += n;
        if (d == 2) {
            offset += n * 2;
        } else if (d == 1) {
            offset = toDecode * 2 + 32;
            pad = 32;
        } else {
            // The first pass counts the skipped samples as well, since they stay in front: skip 4
            // and 40 samples end at byte 88.
            offset = offset == 0 ? (n + skip) * 2 : offset + n * 2;
        }
        // The flag for a new note applies to its first decode only; passing it again would discard
        // the decoder's history.
        f = 0;
        if (ends) {
            // Silence fills what the sample could not. The end is marked on this update's copy and
            // on the live note, and the copies already taken for later updates are switched off.
            cmd = ClearBuffer(cmd, kDmemDecoded + static_cast<u32>(offset), static_cast<u32>(M - processed) * 2);
            copy->Set(SAMPLE_STATE_FINISHED, true);
            note->sampleState.Set(SAMPLE_STATE_FINISHED, true);
            AudioSynth_DisableSampleStates(updateIndex, noteIndex);
            break;
        }
        synth->samplePosInt = newPos;
        if (loopBack) {
            // Kept in the note's synthesis state, so a loop end that falls exactly on the end of a
            // chunk still restarts properly in the next update.
            synth->restart = 1;
        }
        // A loop that gives no frames would go round forever.
        if (n <= 0) {
            break;
        }
    }
    return cmd;
}

} // namespace

// Translates a host pointer into the address space used by the commands. Heap memory comes first,
// then the output buffers, which are given a range of their own from AUDIO_OUTPUT_ADDR_BASE. A
// pointer in neither gives 0.
u32 AudioEngine_CommandAddress(const void* p) {
    if (const u32 heapAddress = AudioEngine_AddressOf(p)) {
        return heapAddress;
    }
    const auto* byte = static_cast<const u8*>(p);
    const auto* buffers = reinterpret_cast<const u8*>(gAudioEngineOutput.aiBuffers);
    if (byte >= buffers && byte < buffers + sizeof(gAudioEngineOutput.aiBuffers)) {
        return AUDIO_OUTPUT_ADDR_BASE + static_cast<u32>(byte - buffers);
    }
    return 0;
}

void AudioSynth_Update(AudioCmd* cmdBuf, s32* cmdCount, s16* aiBuf, s32 aiBufLen) {
    AudioEngineState& e = TheAudioEngine();
    const s32 updates = e.params.updateCount;
    if (e.commandEnd == nullptr || e.commandEnd < cmdBuf) {
        e.commandEnd = cmdBuf + e.params.commandCapacity;
    }
    // All updates are sequenced and copied before any command is built, because a note that ends
    // while being decoded reaches ahead into the copies of later updates.
    for (s32 u = 0; u < updates; u++) {
        AudioSeq_ProcessSequences(u);
        AudioSynth_SyncSampleStates(u);
    }
    AudioCmd* cmd = cmdBuf;
    s32 remaining = aiBufLen;
    s16* out = aiBuf;
    for (s32 h = updates; h > 0; h--) {
        const s32 index = updates - h;
        s32 chunk;
        // The last chunk takes whatever is left, so the chunks add up to aiBufLen exactly. With
        // 560 frames, 3 updates and sizes of 176, 184 and 192, say, the chunks are 184, 184 and
        // 192.
        if (h == 1) {
            chunk = remaining;
        } else if (remaining / h >= e.params.updateSamplesMax) {
            chunk = e.params.updateSamplesMax;
        } else if (remaining / h <= e.params.updateSamplesMin) {
            chunk = e.params.updateSamplesMin;
        } else {
            chunk = e.params.updateSamples;
        }
        for (s32 r = 0; r < e.numReverbsInUse; r++) {
            if (e.reverb.useReverb) {
                // Comes before the update's commands, which read the ring positions set here.
                AudioSynth_InitNextRingBuf(chunk, index, r);
            }
        }
        cmd = AudioSynth_DoOneAudioUpdate(out, chunk, cmd, index);
        remaining -= chunk;
        // Each frame is a left and a right sample.
        out += chunk * 2;
    }
    for (s32 r = 0; r < e.numReverbsInUse; r++) {
        if (e.reverb.framesToIgnore != 0) {
            e.reverb.framesToIgnore--;
        }
        e.reverb.curFrame ^= 1;
    }
    *cmdCount = static_cast<s32>(cmd - cmdBuf);
    // Marks the limit as unset, so the next pass works it out again for its own buffer.
    e.commandEnd = nullptr;
}

// Copies the live state of the notes into the slots of one update, so that commands built later
// see each note as it was at that moment.
void AudioSynth_SyncSampleStates(s32 updateIndex) {
    AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    if (v.notes == nullptr || v.noteCopies == nullptr) {
        return;
    }
    for (s32 i = 0; i < e.params.noteCount; i++) {
        Note& note = v.notes[i];
        NoteSampleState& copy = v.noteCopies[updateIndex * e.params.noteCount + i];
        if (note.sampleState.Has(SAMPLE_STATE_ENABLED)) {
            copy = note.sampleState;
            // Cleared on the live note after copying, so a single copy carries the start of the
            // note and later updates continue it.
            note.sampleState.Set(SAMPLE_STATE_NEEDS_INIT, false);
        } else {
            copy.Set(SAMPLE_STATE_ENABLED, false);
        }
        note.sampleState.harmonicIndexCurAndPrev = 0;
    }
}

// Stops at a copy that needs init, since a new note has taken over the voice there. If a note ends
// in update 1 and another starts in update 3, update 2 is switched off and 3 is left alone.
void AudioSynth_DisableSampleStates(s32 updateIndex, s32 voiceIndex) {
    AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    for (s32 u = updateIndex + 1; u < e.params.updateCount; u++) {
        NoteSampleState& copy = v.noteCopies[u * e.params.noteCount + voiceIndex];
        if (copy.Has(SAMPLE_STATE_NEEDS_INIT)) {
            break;
        }
        copy.Set(SAMPLE_STATE_ENABLED, false);
    }
}

AudioCmd* AudioSynth_DoOneAudioUpdate(s16* aiBuf, s32 aiBufLen, AudioCmd* cmd, s32 updateIndex) {
    AudioEngineState& e = TheAudioEngine();
    AudioVoices& v = TheAudioVoices();
    const s32 noteCount = v.noteCopies != nullptr ? e.params.noteCount : 0;
    NoteSampleState* copies = v.noteCopies != nullptr ? v.noteCopies + updateIndex * e.params.noteCount : nullptr;
    std::array<s32, 256> order{};
    size_t count = 0;
    if (e.numReverbsInUse > 0) {
        // Sorting the notes by reverb lets the loop below walk the list once, handling each
        // reverb's notes between the load and the save of its wet sound.
        for (s32 r = 0; r < e.numReverbsInUse; r++) {
            for (s32 i = 0; i < noteCount; i++) {
                if (copies[i].Has(SAMPLE_STATE_ENABLED) && copies[i].ReverbIndex() == r) {
                    order[count++] = i;
                }
            }
        }
        // Notes that name no reverb in use go last and are processed once the reverb work is done.
        for (s32 i = 0; i < noteCount; i++) {
            if (copies[i].Has(SAMPLE_STATE_ENABLED) && copies[i].ReverbIndex() >= e.numReverbsInUse) {
                order[count++] = i;
            }
        }
    } else {
        for (s32 i = 0; i < noteCount; i++) {
            if (copies[i].Has(SAMPLE_STATE_ENABLED)) {
                order[count++] = i;
            }
        }
    }

    // 0x340 bytes clear both dry channels, into which everything in this chunk is mixed.
    cmd = ClearBuffer(cmd, kDmemDryLeft, 0x340);
    size_t next = 0;
    auto process = [&](s32 noteIndex) {
        Note& note = v.notes[noteIndex];
        cmd = AudioSynth_ProcessSample(noteIndex, &copies[noteIndex], &note.synthesisState, aiBuf, aiBufLen, cmd,
                                       updateIndex);
    };
    for (s32 r = 0; r < e.numReverbsInUse; r++) {
        SynthesisReverb& reverb = e.reverb;
        if (reverb.useReverb) {
            // The old wet sound is loaded and added to the dry sound before the notes run, so what
            // they send to the wet buffers now is heard from the ring later.
            cmd = AudioSynth_LoadReverbSamples(cmd, aiBufLen, r, updateIndex);
        }
        while (next < count && copies[order[next]].ReverbIndex() == r) {
            process(order[next++]);
        }
        if (!reverb.useReverb) {
            continue;
        }
        const u32 bytes = static_cast<u32>(aiBufLen) * 2;
        // Two commands per side: the first passes the coefficients and size, the second the buffer
        // and saved state. They use resampleFlags, so they must come before the save, which clears
        // it.
        if (reverb.filterLeft != nullptr) {
            cmd = Emit(cmd, 0x1B020000u + bytes, AudioEngine_CommandAddress(reverb.filterLeft));
            cmd = Emit(cmd, 0x1B000000u + (static_cast<u32>(reverb.resampleFlags) << 16) + kDmemWetLeft,
                       AudioEngine_CommandAddress(reverb.filterLeftState));
        }
        if (reverb.filterRight != nullptr) {
            cmd = Emit(cmd, 0x1B020000u + bytes, AudioEngine_CommandAddress(reverb.filterRight));
            cmd = Emit(cmd, 0x1B000000u + (static_cast<u32>(reverb.resampleFlags) << 16) + kDmemWetRight,
                       AudioEngine_CommandAddress(reverb.filterRightState));
        }
        cmd = AudioSynth_SaveReverbSamples(cmd, r, updateIndex);
        // One reverb record: only the reverb itself can be named, and only at full rate.
        if (reverb.mixReverbIndex == r && reverb.downsampleRate == 1) {
            if (const AudioReverbItem* item = ItemOf(reverb, updateIndex)) {
                cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging, static_cast<u32>(item->startPos),
                                                    static_cast<u32>(item->lengthA), r);
                if (item->lengthB != 0) {
                    cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging + static_cast<u32>(item->lengthA), 0,
                                                        static_cast<u32>(item->lengthB), r);
                }
                // Adds a share of the wet sound to the ring contents just written, for both
                // channels at once: 0x34 units are 0x340 bytes. The result then goes back to the
                // same one or two pieces of the ring.
                cmd = Mix(cmd, 0x34, reverb.mixReverbStrength, kDmemWetLeft, kDmemStaging);
                cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemStaging, static_cast<u32>(item->startPos),
                                                    static_cast<u32>(item->lengthA), r);
                if (item->lengthB != 0) {
                    cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemStaging + static_cast<u32>(item->lengthA), 0,
                                                        static_cast<u32>(item->lengthB), r);
                }
            }
        }
    }
    while (next < count) {
        process(order[next++]);
    }
    // The second word names the dry channels, 0x940 and 0xAE0, which are combined into stereo. For
    // 184 frames that is 23 units per channel, and 46 units or 736 bytes are then saved to the
    // output.
    cmd = Emit(cmd, 0x0D000000u + (static_cast<u32>(aiBufLen / 8) << 16) + kDmemNoteOut, 0x09400AE0);
    cmd = Emit(cmd, 0x15000000u + (static_cast<u32>(aiBufLen / 4) << 16) + kDmemNoteOut,
               AudioEngine_CommandAddress(aiBuf));
    return cmd;
}

// Takes one note through a chunk: decode, resample to the output rate, optional effects in place,
// then the envelope that mixes it into the dry and wet buffers. A note without a sample or work
// buffers adds no commands.
AudioCmd* AudioSynth_ProcessSample(s32 noteIndex, NoteSampleState* noteSubEu, NoteSynthesisState* synthesisState,
                                   s16* aiBuf, s32 bufLen, AudioCmd* cmd, s32 updateIndex) {
    if (noteSubEu->tunedSample == 0 || synthesisState->synthesisBuffers == nullptr) {
        return cmd;
    }
    Note* note = &TheAudioVoices().notes[noteIndex];
    const SampleView sample = ViewOf(noteSubEu->tunedSample);
    s32 f = 0;
    // Volumes start from zero, so a new note ramps up without a click, while the reverb level is
    // taken over directly and has no ramp.
    if (noteSubEu->Has(SAMPLE_STATE_NEEDS_INIT)) {
        synthesisState->restart = 0;
        synthesisState->samplePosInt = 0;
        synthesisState->samplePosFrac = 0;
        synthesisState->curVolLeft = 0;
        synthesisState->curVolRight = 0;
        synthesisState->prevHeadsetPanRight = 0;
        synthesisState->prevHeadsetPanLeft = 0;
        synthesisState->reverbVol = noteSubEu->reverbVol;
        synthesisState->numParts = 0;
        note->sampleState.Set(SAMPLE_STATE_FINISHED, false);
        f = 1;
    }
    // A 16.16 sum in which a rate of 0x8000 means one sample per frame: 184 frames give N = 184.
    // The fraction carries over, so the pitch does not drift between updates.
    const u32 total =
        static_cast<u32>(bufLen) * 2 * noteSubEu->resamplingRateFixedPoint + synthesisState->samplePosFrac;
    synthesisState->samplePosFrac = static_cast<u16>(total & 0xFFFF);
    const s32 N = static_cast<s32>(total >> 16);
    const bool twoParts = noteSubEu->Has(SAMPLE_STATE_TWO_PARTS);
    synthesisState->numParts = twoParts ? 2 : 1;
    u32 pad = 0;
    u32 loadedBook = 0;
    s32 firstPartFrames = 0;
    for (s32 part = 0; part < synthesisState->numParts; part++) {
        s32 M = N;
        // Each part is later halved, so its length must be even. An N of 185 becomes 184 and 186,
        // which still adds up to twice N.
        if (twoParts && (N & 1)) {
            M = part == 0 ? N - 1 : N + 1;
        }
        if (sample.header.codec == AUDIO_CODEC_ADPCM) {
            // The overlay's fixed book lives outside the engine's memory: its address is 0 here.
            const u32 book = noteSubEu->BookOffset() == 1 ? 0 : sample.bookCoefficients;
            // Both parts usually share one book, so it is loaded once. Its size is 16 bytes per
            // order and predictor: order 2 with 4 predictors takes 128 bytes.
            if (book != loadedBook) {
                cmd = Emit(cmd, 0x0B000000u + static_cast<u32>(sample.bookOrder * sample.bookPredictors * 16), book);
                loadedBook = book;
            }
        }
        if (M > 0) {
            cmd = DecodePart(cmd, sample, noteSubEu, synthesisState, note, M, f, pad, noteIndex, updateIndex);
        }
        if (twoParts) {
            // Halving M samples of two bytes leaves M bytes, so the second part starts exactly M
            // bytes after the first.
            const u32 out = part == 0 ? kDmemStaging : kDmemStaging + static_cast<u32>(firstPartFrames);
            cmd = Emit(cmd, 0x11000000u + ((static_cast<u32>(M) / 2 + 7) & ~7u), ((kDmemDecoded + pad) << 16) + out);
            if (part == 0) {
                firstPartFrames = M;
                // The sample ended in the first part and the second will not be decoded, so its
                // place is cleared to keep old staging data out of the resampler.
                if (noteSubEu->Has(SAMPLE_STATE_FINISHED)) {
                    cmd = ClearBuffer(cmd, kDmemStaging + static_cast<u32>(M), static_cast<u32>(M) + 16);
                }
            }
        }
        if (noteSubEu->Has(SAMPLE_STATE_FINISHED)) {
            break;
        }
    }

    // Read before the flag is cleared, and used for both the resampler and the filter. The decode
    // flag f cannot serve here, as DecodePart has already reset it.
    const s32 flags = noteSubEu->Has(SAMPLE_STATE_NEEDS_INIT) ? 1 : 0;
    noteSubEu->Set(SAMPLE_STATE_NEEDS_INIT, false);
    const u32 bytes = static_cast<u32>(bufLen) * 2;
    cmd = AudioSynth_FinalResample(cmd, synthesisState, static_cast<s32>(bytes & ~1u),
                                   noteSubEu->resamplingRateFixedPoint,
                                   static_cast<u16>(twoParts ? kDmemStaging : kDmemDecoded + pad), flags);
    if (noteSubEu->BookOffset() == 3) {
        cmd = Emit(cmd, 0x19000000u + bytes, 0x03C003C0);
    } else if (noteSubEu->BookOffset() == 2) {
        cmd = Emit(cmd, 0x03000000u + bytes, 0x03C003C0);
    }
    // A gain of 0 leaves the step out, and other values are raised to at least 16.
    if (noteSubEu->gain != 0) {
        cmd = Emit(cmd, 0x18000000u + (static_cast<u32>(std::max<u8>(noteSubEu->gain, 16)) << 16) + bytes + 32,
                   0x03C00000);
    }
    if (noteSubEu->filter != nullptr) {
        cmd = Emit(cmd, 0x1B020000u + bytes, AudioEngine_CommandAddress(noteSubEu->filter));
        cmd = Emit(cmd, 0x1B000000u + (static_cast<u32>(flags) << 16) + kDmemNoteOut,
                   AudioEngine_CommandAddress(synthesisState->synthesisBuffers->filterBuffer));
    }
    return AudioSynth_ProcessEnvelope(cmd, noteSubEu, synthesisState, bufLen, kDmemNoteOut);
}

// Reads from inDmem at the given rate and leaves the note at 0x3C0, where the effects and the
// envelope expect it. The saved state joins one update to the next. A rate of 0 would never
// advance, so it yields silence.
AudioCmd* AudioSynth_FinalResample(AudioCmd* cmd, NoteSynthesisState* synthesisState, s32 size, u16 rate, u16 inDmem,
                                   s32 flags) {
    if (rate == 0) {
        return ClearBuffer(cmd, kDmemNoteOut, static_cast<u32>(size));
    }
    cmd = SetBuffer(cmd, inDmem, kDmemNoteOut, static_cast<u32>(size));
    return Emit(cmd, 0x05000000u + (static_cast<u32>(flags) << 16) + rate,
                AudioEngine_CommandAddress(synthesisState->synthesisBuffers->finalResampleState));
}

// Turns volume targets into slopes that the commands follow in steps of eight frames, and moves
// the stored levels to where those slopes end.
AudioCmd* AudioSynth_ProcessEnvelope(AudioCmd* cmd, NoteSampleState* noteSubEu, NoteSynthesisState* synthesisState,
                                     s32 aiBufLen, u16 inBuf) {
    // At least 1, so the slopes below never divide by zero.
    const s32 n = std::max(aiBufLen / 8, 1);
    auto ramp = [n](u16 target, u16 current) -> s16 {
        const u16 scaled = static_cast<u16>(target * 16);
        if (scaled == current) {
            return 0;
        }
        // With 184 frames n is 23. A target of 1000 scales to 16000; from 12320 the difference of
        // 3680 gives a step of 160.
        return static_cast<s16>(static_cast<s16>(static_cast<u16>(scaled - current)) / n);
    };
    const s16 left = ramp(noteSubEu->targetVolLeft, synthesisState->curVolLeft);
    const s16 right = ramp(noteSubEu->targetVolRight, synthesisState->curVolRight);
    const u8 oldReverb = synthesisState->reverbVol;
    s16 reverbRamp = 0;
    if (noteSubEu->reverbVol != synthesisState->reverbVol) {
        // Only the low seven bits are the level; bit 7 is a separate switch. Going from 0 to 46 in
        // 23 steps gives 46 * 512 / 23 = 1024.
        reverbRamp = static_cast<s16>(((noteSubEu->reverbVol & 0x7F) - (oldReverb & 0x7F)) * 512 / n);
        synthesisState->reverbVol = noteSubEu->reverbVol;
    }
    const u16 oldLeft = synthesisState->curVolLeft;
    const u16 oldRight = synthesisState->curVolRight;
    // Advances by what the ramp really covers, not to the target itself, so the part lost in the
    // division remains for the next update and there is no jump.
    synthesisState->curVolLeft = static_cast<u16>(oldLeft + left * n);
    synthesisState->curVolRight = static_cast<u16>(oldRight + right * n);
    cmd = Emit(cmd, 0x12000000u + static_cast<u32>(oldReverb & 0x7F) * 131072 + static_cast<u16>(reverbRamp),
               (static_cast<u32>(static_cast<u16>(left)) << 16) + static_cast<u16>(right));
    // The commands need the levels at the start of the chunk, which is why the old values were set
    // aside.
    cmd = Emit(cmd, 0x16000000u, (static_cast<u32>(oldLeft) << 16) + oldRight);
    const u32 strong =
        (noteSubEu->Has(SAMPLE_STATE_STRONG_RIGHT) ? 2u : 0u) + (noteSubEu->Has(SAMPLE_STATE_STRONG_LEFT) ? 1u : 0u);
    // The second word holds the four target buffers, one byte each in units of 16 bytes: 0x94,
    // 0xAE, 0xC8 and 0xE2 are dry left, dry right, wet left and wet right.
    return Emit(cmd,
                0x13000000u + (static_cast<u32>(inBuf / 16) << 16) + ((static_cast<u32>(aiBufLen) & 0xFF) << 8) +
                    4u * ((oldReverb >> 7) & 1u) + strong,
                0x94AEC8E2);
}

// Reserves the stretch of ring that this update uses, in one piece or in two when it wraps. With a
// downsampled reverb it first moves the wet sound saved on the item's earlier use into the ring.
void AudioSynth_InitNextRingBuf(s32 chunkLen, s32 updateIndex, s32 reverbIndex) {
    SynthesisReverb& reverb = TheAudioEngine().reverb;
    (void)reverbIndex;
    AudioReverbItem* item = ItemOf(reverb, updateIndex);
    if (item == nullptr || reverb.leftRingBuf == nullptr || reverb.rightRingBuf == nullptr ||
        reverb.bufSizePerChan <= 0) {
        return;
    }
    const s32 rate = reverb.downsampleRate;
    // Must run before the item is filled in below, as it relies on the start and lengths of the
    // earlier use. One sample in every rate is kept, and the limit of 208 is a channel's 0x1A0
    // bytes in samples.
    if (rate >= 3 && reverb.framesToIgnore == 0 && item->toDownsampleLeft != nullptr) {
        const s32 framesA = item->lengthA / 2;
        const s32 framesB = item->lengthB / 2;
        for (s32 k = 0; k < framesA + framesB; k++) {
            const s32 source = k * rate;
            const s32 target = k < framesA ? item->startPos + k : k - framesA;
            if (source >= 208 || target < 0 || target >= reverb.bufSizePerChan) {
                break;
            }
            reverb.leftRingBuf[target] = item->toDownsampleLeft[source];
            reverb.rightRingBuf[target] = item->toDownsampleRight[source];
        }
    }
    const s32 frames = chunkLen / rate;
    item->numSamplesAfterDownsampling = static_cast<s16>(frames);
    item->chunkLen = static_cast<s16>(chunkLen);
    item->startPos = reverb.nextRingBufPos;
    // Positions count samples while lengths count bytes. With 100 samples of room and 184 frames,
    // lengthA is 200, lengthB is 168 and the next position is 84.
    const s32 room = reverb.bufSizePerChan - reverb.nextRingBufPos;
    if (frames <= room) {
        item->lengthA = static_cast<s16>(frames * 2);
        item->lengthB = 0;
        reverb.nextRingBufPos += frames;
    } else {
        item->lengthA = static_cast<s16>(room * 2);
        item->lengthB = static_cast<s16>((frames - room) * 2);
        reverb.nextRingBufPos = frames - room;
    }
}

AudioCmd* AudioSynth_LoadReverbSamples(AudioCmd* cmd, s32 bufLen, s32 reverbIndex, s32 updateIndex) {
    SynthesisReverb& reverb = TheAudioEngine().reverb;
    const AudioReverbItem* item = ItemOf(reverb, updateIndex);
    if (item == nullptr) {
        return cmd;
    }
    if (reverb.downsampleRate == 1) {
        cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemWetLeft, static_cast<u32>(item->startPos),
                                            static_cast<u32>(item->lengthA), reverbIndex);
        if (item->lengthB != 0) {
            cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemWetLeft + static_cast<u32>(item->lengthA), 0,
                                                static_cast<u32>(item->lengthB), reverbIndex);
        }
    } else {
        // Rounded down to 8 samples so that the load starts on a 16-byte boundary. A full channel
        // is then read, and whatever passes the end of the ring comes from its start.
        const u32 start = static_cast<u32>(item->startPos) & ~7u;
        const u32 room = (static_cast<u32>(reverb.bufSizePerChan) - std::min<u32>(start, reverb.bufSizePerChan)) * 2;
        const u32 first = std::min<u32>(kDmemChannelBytes, room);
        cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging, start, first, reverbIndex);
        if (first < kDmemChannelBytes) {
            cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging + first, 0, kDmemChannelBytes - first, reverbIndex);
        }
        const u32 bytes = static_cast<u32>(bufLen) * 2;
        const u32 resample =
            0x05000000u + (static_cast<u32>(reverb.resampleFlags) << 16) + static_cast<u16>(reverb.resampleRate);
        cmd = SetBuffer(cmd, kDmemStaging, kDmemWetLeft, bytes);
        cmd = Emit(cmd, resample, AudioEngine_CommandAddress(reverb.resampleStateLeft));
        // 0x580 is the right half of the staging area, where the load above put the right channel.
        cmd = SetBuffer(cmd, kDmemDecoded, kDmemWetRight, bytes);
        cmd = Emit(cmd, resample, AudioEngine_CommandAddress(reverb.resampleStateRight));
    }
    cmd = Mix(cmd, 0x34, reverb.volume, kDmemWetLeft, kDmemDryLeft);
    // Mixing the buffer onto itself scales it, as 0x8000 is -1 in signed 16 bits. A decay ratio of
    // 0x3000 gives -0.625, and 1 - 0.625 leaves 0.375 of the sound.
    cmd = Mix(cmd, 0x34, static_cast<u32>(reverb.decayRatio) + 0x8000, kDmemWetLeft, kDmemWetLeft);
    if (reverb.leakRtl != 0 || reverb.leakLtr != 0) {
        // The left channel is set aside first, because the next mix changes it and the right side
        // must receive the original.
        cmd = Emit(cmd, 0x0A000000u + kDmemWetLeft, (kDmemStaging << 16) + kDmemChannelBytes);
        cmd = Mix(cmd, 0x1A, reverb.leakRtl, kDmemWetRight, kDmemWetLeft);
        cmd = Mix(cmd, 0x1A, reverb.leakLtr, kDmemStaging, kDmemWetRight);
    }
    return cmd;
}

// At full rate the wet sound goes straight back to the ring. Otherwise it is parked in the item's
// buffer, and AudioSynth_InitNextRingBuf thins it out when the item comes round again.
AudioCmd* AudioSynth_SaveReverbSamples(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex) {
    SynthesisReverb& reverb = TheAudioEngine().reverb;
    const AudioReverbItem* item = ItemOf(reverb, updateIndex);
    if (item != nullptr) {
        if (reverb.downsampleRate == 1) {
            cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemWetLeft, static_cast<u32>(item->startPos),
                                                static_cast<u32>(item->lengthA), reverbIndex);
            if (item->lengthB != 0) {
                cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemWetLeft + static_cast<u32>(item->lengthA), 0,
                                                    static_cast<u32>(item->lengthB), reverbIndex);
            }
        } else {
            // 0x340 bytes take both wet channels in one save, left then right.
            cmd = SaveBuffer(cmd, kDmemWetLeft, 0x340, AudioEngine_CommandAddress(item->toDownsampleLeft));
        }
    }
    // The flag applies to a single update; from here on the resampler and filters continue from
    // their saved state.
    reverb.resampleFlags = 0;
    return cmd;
}

// The offset counts samples and the count is in bytes. The right channel lands 0x1A0 bytes after
// the left, and the caller splits a stretch that wraps.
AudioCmd* AudioSynth_LoadRingBufferPart(AudioCmd* cmd, u32 dmem, u32 offset, u32 count, s32 reverbIndex) {
    SynthesisReverb& reverb = TheAudioEngine().reverb;
    (void)reverbIndex;
    cmd = LoadBuffer(cmd, dmem, count, AudioEngine_CommandAddress(RingOf(reverb, 0) + offset));
    return LoadBuffer(cmd, dmem + kDmemChannelBytes, count, AudioEngine_CommandAddress(RingOf(reverb, 1) + offset));
}

AudioCmd* AudioSynth_SaveRingBufferPart(AudioCmd* cmd, u32 dmem, u32 offset, u32 count, s32 reverbIndex) {
    SynthesisReverb& reverb = TheAudioEngine().reverb;
    (void)reverbIndex;
    cmd = SaveBuffer(cmd, dmem, count, AudioEngine_CommandAddress(RingOf(reverb, 0) + offset));
    return SaveBuffer(cmd, dmem + kDmemChannelBytes, count, AudioEngine_CommandAddress(RingOf(reverb, 1) + offset));
}

// Reads the update's stretch of ring into the staging area, placing the wrapped piece directly
// behind the first so that it lies there unbroken.
AudioCmd* AudioSynth_LoadRingBuffer1AtTemp(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex) {
    const AudioReverbItem* item = ItemOf(TheAudioEngine().reverb, updateIndex);
    if (item == nullptr) {
        return cmd;
    }
    cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging, static_cast<u32>(item->startPos),
                                        static_cast<u32>(item->lengthA), reverbIndex);
    if (item->lengthB != 0) {
        cmd = AudioSynth_LoadRingBufferPart(cmd, kDmemStaging + static_cast<u32>(item->lengthA), 0,
                                            static_cast<u32>(item->lengthB), reverbIndex);
    }
    return cmd;
}

// The counterpart of AudioSynth_LoadRingBuffer1AtTemp: the same split puts each piece back where
// it came from.
AudioCmd* AudioSynth_SaveRingBuffer1AtTemp(AudioCmd* cmd, s32 reverbIndex, s32 updateIndex) {
    const AudioReverbItem* item = ItemOf(TheAudioEngine().reverb, updateIndex);
    if (item == nullptr) {
        return cmd;
    }
    cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemStaging, static_cast<u32>(item->startPos),
                                        static_cast<u32>(item->lengthA), reverbIndex);
    if (item->lengthB != 0) {
        cmd = AudioSynth_SaveRingBufferPart(cmd, kDmemStaging + static_cast<u32>(item->lengthA), 0,
                                            static_cast<u32>(item->lengthB), reverbIndex);
    }
    return cmd;
}
