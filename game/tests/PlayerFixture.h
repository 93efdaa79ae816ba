/*
 * Builds audio data shaped like the ROM's, starts the player on it and lets a test run frames and
 * measure the sound. The byte builders write big-endian images whose inner references are offsets
 * from the image's start, and a Blob keeps each image in place while the player uses it. In
 * PlayerTest, SetUp() registers the handlers and loads a small ROM, then Start() builds the bank
 * and effect block and initialises the player; Render() and Step() come after that. The player's
 * state is global, so it is reset both before and after a test.
 */
#pragma once

#include "AudioReset.h"
#include "audio_port.h"
#include "audio_standins.h"
#include "block_relocate.h"
#include "fakes/TemporaryFolder.h"
#include "libnumus/player_control.h"
#include "port/lift/frist_lift.h"
#include "port/os/rom_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace PlayerTesting {

// Command bytes as the tests' handler table lays them out: entry k holds the k-th handler's console address.
enum Cmd : u8 {
    // Values run on from 0x80, so kGlide, the third, is 0x82 and uses entry 2. A command added
    // here needs its handler at the same place in HandlerAddresses(), or the bytes after it reach
    // the wrong handlers.
    kEnd = 0x80,
    kWave,
    kGlide,
    kGlideOff,
    kEnvelope,
    kTempo,
    kReleaseTicks,
    kFixedTicks,
    kVibrato,
    kVibratoDown,
    kVibratoOff,
    kNoteLength,
    kOwnLength,
    kTranspose,
    kNoTranspose,
    kFine,
    kEnvelopeFromTable,
    kVelocityOn,
    kVelocityOff,
    kDefaultOn,
    kDefaultOff,
    kLoop,
    kLoopEnd,
    kTrill,
    kTrillOff,
    kNoteVelocity,
    kNoteVelocityOff,
    kVelocity,
    kPan,
    kSkipWord,
    kDrums,
    kDrumsOff,
    kSkipByte,
    kJump,
    kReverb,
    kRandomTranspose,
    kRandomVolume,
    kRandomPan,
    kVolume,
    kJoinNumbered,
    kBendRange,
    kPanSweep,
    kJoinBlock,
    // One past the last handler: 43 commands from 0x80 make this 0xAB. New commands go above it.
    kFirstUnmapped
};

// Start() writes addr into the player's own table, and SetUp() registers the pair with the
// lifting, which ties that address to the host function.
struct HandlerAddress {
    u32 addr;
    PlayerCommand fn;
};

// The console addresses of the handlers, in the order of the command bytes above.
inline const std::vector<HandlerAddress>& HandlerAddresses() {
    static const std::vector<HandlerAddress> table = {
        {0x80036640, func_80036640},
        {0x80036660, Audio_SetVoiceSampleIndex},
        {0x80036698, Audio_EnableVoicePitchSlide},
        {0x800366BC, func_800366BC},
        {0x800366C8, Audio_SetVoiceVolumeEnvelope},
        {0x80036818, Audio_SetVoiceSequenceTempo},
        {0x800368E4, Audio_SetVoiceReleaseDuration},
        {0x800368F8, Audio_SetVoiceFixedDuration},
        {0x80036928, Audio_EnableVoiceVibrato},
        {0x80036980, Audio_EnableVoiceVibratoDown},
        {0x800369DC, func_800369DC},
        {0x800369F0, Audio_SetVoiceDurationOverride},
        {0x80036A34, func_80036A34},
        {0x80036A44, func_80036A44},
        {0x80036A54, func_80036A54},
        {0x80036A64, Audio_SetVoiceFinePitch},
        {0x80036AC8, Audio_SetVoiceEnvelopeFromTable},
        {0x80036B28, Audio_EnableVoiceVelocityFromStream},
        {0x80036B38, Audio_DisableVoiceVelocityFromStream},
        {0x80036B44, func_80036B44},
        {0x80036B54, func_80036B54},
        {0x80036B60, Audio_PushVoiceLoopState},
        {0x80036C4C, Audio_PopVoiceLoopState},
        {0x80036D04, func_80036D04},
        {0x80036D24, func_80036D24},
        {0x80036D30, func_80036D30},
        {0x80036D40, Audio_DisableVoicePeriodicPitchModulation},
        {0x80036D4C, Audio_SetVoiceDefaultVelocity},
        {0x80036D60, func_80036D60},
        {0x80036D80, Audio_SkipVoiceCommandWord},
        {0x80036D8C, Audio_SetVoiceSubEnvelopePointer},
        {0x80036DB4, func_80036DB4},
        {0x80036DC0, Audio_SkipVoiceCommandByte},
        {0x80036DCC, Audio_SetVoiceEnvelopePointers},
        {0x80036E30, func_80036E30},
        {0x80036E40, Audio_SetRandomVoiceDetune},
        {0x80036E90, Audio_SetRandomVoiceVolume},
        {0x80036EE0, func_80036EE0},
        {0x80036F30, func_80036F30},
        {0x80036F40, func_80036F40},
        {0x80037038, Audio_SetVoiceVolumeScale},
        {0x80037088, Audio_SetVoicePanModulation},
        {0x800370AC, func_800370AC},
    };
    return table;
}

// Overwrites four bytes that must already exist, high byte first: 0x0000127C is stored as 00 00 12
// 7C.
inline void PutBe32(std::vector<u8>& b, size_t at, u32 v) {
    for (int i = 0; i < 4; i++) {
        b[at + i] = static_cast<u8>(v >> (24 - 8 * i));
    }
}

inline void AppendBe32(std::vector<u8>& b, u32 v) {
    b.resize(b.size() + 4);
    PutBe32(b, b.size() - 4, v);
}

// Bytes kept at an 8-byte aligned address for as long as the test needs them.
class Blob {
public:
    Blob() = default;
    explicit Blob(const std::vector<u8>& bytes) { Assign(bytes); }
    void Assign(const std::vector<u8>& bytes) {
        // The extra words leave 9 to 16 zero bytes after the data: 17 bytes take 4 words, or 32
        // bytes. Assigning again can move the storage, so pointers taken from Data() before that
        // no longer hold.
        mWords.assign(bytes.size() / 8 + 2, 0);
        std::memcpy(mWords.data(), bytes.data(), bytes.size());
    }
    u8* Data() { return reinterpret_cast<u8*>(mWords.data()); }

private:
    std::vector<uint64_t> mWords;
};

// A sound bank as the ROM holds it, its samples inside: each wave an ADPCM wave of one constant level (a multiple of
// 4096) under a flat book, `frames` frames of 16 samples long, base note 48 (a note of 0 plays at unity pitch).
inline std::vector<u8> BankBytes(const std::vector<int>& levels, int frames) {
    const size_t n = levels.size();
    std::vector<u8> b(48, 0);
    std::memcpy(b.data(), "PLAYBANK", 8);
    PutBe32(b, 32, static_cast<u32>(n));
    const size_t basenote = b.size();
    // One byte per wave, rounded up to a multiple of 4 so that the word tables behind it stay
    // aligned: 3 waves take 4 bytes.
    b.resize(b.size() + ((n + 3) & ~size_t{3}), 0);
    for (size_t i = 0; i < n; i++) {
        b[basenote + i] = 48;
    }
    const size_t detune = b.size();
    b.resize(b.size() + 4 * n, 0);
    const size_t list = b.size();
    b.resize(b.size() + 4 * n, 0);
    const size_t book = b.size();
    b.resize(b.size() + 8 + 2 * 16, 0);
    // Order 2 and one predictor, followed by 16 coefficients left at zero. Nothing is predicted
    // from earlier samples, so a decoded sample is just its scaled nibble.
    PutBe32(b, book, 2);
    PutBe32(b, book + 4, 1);
    for (size_t i = 0; i < n; i++) {
        // Positions are kept as offsets, not pointers, because each later append can move the
        // vector.
        const size_t record = b.size();
        b.resize(b.size() + 20, 0);
        PutBe32(b, list + 4 * i, static_cast<u32>(record));
        const size_t samples = b.size();
        // The level as a signed 4-bit number: 8192 gives 2 and -8192 gives -2, stored as 0xE.
        // Levels must lie between -32768 and 28672 to fit.
        const auto nibble = static_cast<u8>((levels[i] / 4096) & 0xF);
        for (int f = 0; f < frames; f++) {
            // The frame header: scale 12 in the high nibble and predictor 0 in the low one. A
            // nibble of 2 decodes to 2 << 12, which is 8192 again.
            b.push_back(0xC0);
            for (int k = 0; k < 8; k++) {
                b.push_back(static_cast<u8>(nibble << 4 | nibble));
            }
        }
        PutBe32(b, record, static_cast<u32>(samples));
        // A frame is one header byte and eight bytes of two samples each, so 4000 frames take
        // 36000 bytes. A frame count divisible by 4 also keeps the next wave's record on a 4-byte
        // boundary.
        PutBe32(b, record + 4, static_cast<u32>(9 * frames));
        b[record + 8] = AL_ADPCM_WAVE;
        PutBe32(b, record + 16, static_cast<u32>(book));
    }
    PutBe32(b, 36, static_cast<u32>(basenote));
    PutBe32(b, 40, static_cast<u32>(detune));
    PutBe32(b, 44, static_cast<u32>(list));
    return b;
}

// An effect block as the ROM holds it: head, priorities, stream offsets, then the streams.
inline std::vector<u8> FxBlockBytes(const std::vector<std::vector<u8>>& streams, s32 priority = 5) {
    const size_t n = streams.size();
    // With two streams the priorities start at 16, the offset table at 24 and the first stream at
    // 32.
    std::vector<u8> b(16, 0);
    PutBe32(b, 0, static_cast<u32>(n));
    PutBe32(b, 8, 16);
    PutBe32(b, 12, static_cast<u32>(16 + 4 * n));
    for (size_t i = 0; i < n; i++) {
        // Priorities rise by one per stream, so by default the sounds get 5, 6, 7 and so on.
        AppendBe32(b, static_cast<u32>(priority + static_cast<s32>(i)));
    }
    const size_t table = b.size();
    b.resize(b.size() + 4 * n, 0);
    for (size_t i = 0; i < n; i++) {
        PutBe32(b, table + 4 * i, static_cast<u32>(b.size()));
        b.insert(b.end(), streams[i].begin(), streams[i].end());
    }
    return b;
}

struct SongChannel {
    std::vector<u8> stream;
    std::vector<u8> volume;    // empty: none
    std::vector<u8> pitchbend; // empty: none
};

// A music track as the ROM holds it (big-endian), with envelope records and drum maps.
inline std::vector<u8> SongBytes(const std::vector<SongChannel>& channels,
                                 const std::vector<std::vector<u8>>& envelopes = {},
                                 const std::vector<std::vector<u8>>& drumMaps = {}) {
    const size_t n = channels.size();
    // The head is 24 bytes, followed by three tables of one word per channel. For two channels the
    // streams' table is at 24, the volumes' at 32, the pitch bends' at 40, and the envelopes begin
    // at 48.
    std::vector<u8> b(24 + 12 * n, 0);
    const size_t streams = 24;
    const size_t volumes = 24 + 4 * n;
    const size_t bends = 24 + 8 * n;
    PutBe32(b, 0, static_cast<u32>(n));
    PutBe32(b, 4, static_cast<u32>(streams));
    PutBe32(b, 8, static_cast<u32>(volumes));
    PutBe32(b, 12, static_cast<u32>(bends));
    PutBe32(b, 16, static_cast<u32>(b.size()));
    for (const auto& envelope : envelopes) {
        b.insert(b.end(), envelope.begin(), envelope.end());
    }
    // Envelope records can have any length, so the end is rounded up to keep the drum table's
    // words aligned: 55 becomes 56.
    b.resize((b.size() + 3) & ~size_t{3}, 0);
    PutBe32(b, 20, static_cast<u32>(b.size()));
    const size_t drumTable = b.size();
    b.resize(b.size() + 4 * drumMaps.size(), 0);
    for (size_t d = 0; d < drumMaps.size(); d++) {
        PutBe32(b, drumTable + 4 * d, static_cast<u32>(b.size()));
        b.insert(b.end(), drumMaps[d].begin(), drumMaps[d].end());
    }
    for (size_t i = 0; i < n; i++) {
        const SongChannel& c = channels[i];
        PutBe32(b, streams + 4 * i, static_cast<u32>(b.size()));
        b.insert(b.end(), c.stream.begin(), c.stream.end());
        // An empty list leaves its table entry at 0, which stands for no data; a real offset is
        // never 0 because the head comes first.
        if (!c.volume.empty()) {
            PutBe32(b, volumes + 4 * i, static_cast<u32>(b.size()));
            b.insert(b.end(), c.volume.begin(), c.volume.end());
        }
        if (!c.pitchbend.empty()) {
            PutBe32(b, bends + 4 * i, static_cast<u32>(b.size()));
            b.insert(b.end(), c.pitchbend.begin(), c.pitchbend.end());
        }
    }
    return b;
}

struct Levels {
    double left = 0;
    double right = 0;
};

// A ROM holding only the audio microcode's data block, whose resampler table passes a constant level unchanged at
// every phase.
inline std::vector<u8> RomWithResampler() {
    std::vector<u8> rom(0x1000, 0);
    PutBe32(rom, 0x400 + 16, 0x0000127C);
    // 64 phases of four coefficients each. A constant level passes unchanged when a phase sums to
    // 32768, or 1.0 in 15-bit fixed point: phase 0 is 3129 + 26285 + 3354, the others 16384 +
    // 16384.
    std::vector<s16> table(256, 0);
    table[0] = 0x0C39;
    table[1] = 0x66AD;
    table[2] = 3354;
    for (int phase = 1; phase < 64; phase++) {
        table[phase * 4 + 1] = 16384;
        table[phase * 4 + 2] = 16384;
    }
    for (size_t i = 0; i < table.size(); i++) {
        // Stored high byte first, as ROM data is; the table ends at 0x6B0, well inside the 0x1000
        // bytes.
        rom[0x400 + 176 + 2 * i] = static_cast<u8>(static_cast<u16>(table[i]) >> 8);
        rom[0x400 + 176 + 2 * i + 1] = static_cast<u8>(table[i]);
    }
    return rom;
}

// Takes interleaved left and right samples. The sign is lost, so constant levels of 8192 and -8192
// both measure 8192; empty input gives zeros instead of a division by zero.
inline Levels Rms(const std::vector<s16>& stereo) {
    double l = 0;
    double r = 0;
    const size_t frames = stereo.size() / 2;
    for (size_t i = 0; i < frames; i++) {
        l += static_cast<double>(stereo[2 * i]) * stereo[2 * i];
        r += static_cast<double>(stereo[2 * i + 1]) * stereo[2 * i + 1];
    }
    return frames == 0 ? Levels{} : Levels{std::sqrt(l / frames), std::sqrt(r / frames)};
}

// The player started as the game starts it, with the tests' handler table registered with the lifting, a
// sound bank of three levels and an effect block of numbered sounds. Frames run through the synthesizer and the
// command-list interpreter; Step() runs only the player's frame.
class PlayerTest : public ::testing::Test {
protected:
    static constexpr s32 kChannels = 24;
    static constexpr s32 kFrameSamples = 552;

    void SetUp() override {
        ResetAudioModules();
        AudioPort_ResetModule();
        mFuncs.clear();
        for (const HandlerAddress& h : HandlerAddresses()) {
            mFuncs.push_back({h.addr, reinterpret_cast<void*>(h.fn)});
        }
        // HandlerAddresses() is already ascending, so the sort matters only once an entry is added
        // out of address order.
        std::sort(mFuncs.begin(), mFuncs.end(), [](const FLiftFunc& a, const FLiftFunc& b) { return a.addr < b.addr; });
        mTables = {};
        // The tables borrow mFuncs' storage, so the vector must not change from here until
        // Port::Lift::Reset().
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
        // A quarter cosine, from 32767 at 0 down to 0 at 127. The squares of entries i and 127 - i
        // add up to about 32767 squared, so a pair read that way keeps constant power.
        for (int i = 0; i < 128; i++) {
            D_80075D00[i] = static_cast<s16>(32767.0 * std::cos(i * 3.14159265 / 254.0));
        }
        D_80075C30 |= 0x80000000u;
        const auto rom = RomWithResampler();
        const std::string path = mFolder.File("rom.qzb");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before LoadRom opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        ASSERT_TRUE(Port::LoadRom(path.c_str()));
    }

    void TearDown() override {
        Player_ResetModule();
        ResetAudioModules();
        AudioPort_ResetModule();
        // The registered tables are members of this fixture and must be dropped before it is
        // destroyed.
        Port::Lift::Reset();
        Port::RomImage::Reset();
        std::fill(std::begin(D_80075D00), std::end(D_80075D00), s16{0});
    }

    // Starts the player with the handler table filled and numbered sounds from `numbered`.
    void Start(const std::vector<std::vector<u8>>& numbered = {{0x00, 0x7F, 0x80}}, int waveFrames = 4000) {
        // Commands are looked up by console address, so the table gets the 32-bit addresses and
        // not host pointers.
        for (size_t i = 0; i < HandlerAddresses().size(); i++) {
            D_80075C38[i] = HandlerAddresses()[i].addr;
        }
        // Wave 0 plays at 8192, wave 1 at 12288 and wave 2 at -8192, so the measured level tells
        // waves 0 and 1 apart, but not 0 and 2.
        mBank.Assign(BankBytes({8192, 12288, -8192}, waveFrames));
        Audio_RelocateSoundBankInPlace(Bank());
        mSystem.Assign(FxBlockBytes(numbered));
        auto* block = reinterpret_cast<AudioFxBlock*>(mSystem.Data());
        Block_RelocateSelf(block);
        // These priorities, 40 and up, are handed over separately from the ones inside the block,
        // which start at 5.
        mPriorities.assign(numbered.size(), 0);
        for (size_t i = 0; i < numbered.size(); i++) {
            mPriorities[i] = 40 + static_cast<s32>(i);
        }
        // The 16 spare bytes leave room should the heap round its base up to an aligned address.
        mHeapBytes.assign(600000 + 16, 0);
        alHeapInit(&mHeap, mHeapBytes.data(), 600000);
        AudioInitConfig config{};
        config.channels = kChannels;
        config.heap = &mHeap;
        config.bank = Bank();
        // The table field is added to the block's start, so it is used as a byte offset here, even
        // after relocation.
        config.unk_0C = reinterpret_cast<u32*>(mSystem.Data() + block->table);
        config.unk_10 = mPriorities.data();
        config.synUpdates = 256;
        config.outputRate = 32000;
        config.synZspCmds = 1024;
        config.synRetraceCount = 1;
        config.synNumDmaBufs = 48;
        config.synDmaBufSize = 1280;
        config.portFxBlock = block;
        mHeapUsed = func_800371A4(&config);
        gAudioPortReady = 1;
        mList.assign(4096, Acmd{});
    }

    SoundBank* Bank() { return reinterpret_cast<SoundBank*>(mBank.Data()); }

    // A block of sounds of its own, on the player's bank.
    AudioFxBlock* MakeBlock(Blob& storage, const std::vector<std::vector<u8>>& streams) {
        // The block lives in the caller's storage, which must stay alive and unassigned while the
        // sound plays. Unlike the block in Start(), it is returned without being relocated.
        storage.Assign(FxBlockBytes(streams));
        return reinterpret_cast<AudioFxBlock*>(storage.Data());
    }

    song_t* MakeSong(Blob& storage, const std::vector<SongChannel>& channels,
                     const std::vector<std::vector<u8>>& envelopes = {},
                     const std::vector<std::vector<u8>>& drumMaps = {}) {
        // The same ownership rule holds as for MakeBlock(): the song is only as long-lived as its
        // storage.
        storage.Assign(SongBytes(channels, envelopes, drumMaps));
        return reinterpret_cast<song_t*>(storage.Data());
    }

    // One output frame through the synthesizer and the interpreter.
    std::vector<s16> Render() {
        // Two values per sample, left and right: 1104 for a frame of 552.
        std::vector<s16> out(2 * kFrameSamples, 0);
        s32 count = 0;
        // This call only writes commands into mList and their number into count; the samples
        // appear when the interpreter runs them. Each frame starts again at the front of the list,
        // so one frame must fit in its 4096 commands.
        n_alAudioFrame(mList.data(), &count, out.data(), kFrameSamples);
        Port_RunAudioTask(mList.data(), static_cast<u32>(count) * sizeof(Acmd));
        return out;
    }

    Levels RenderLevels(int frames = 1) {
        std::vector<s16> all;
        for (int i = 0; i < frames; i++) {
            const auto out = Render();
            all.insert(all.end(), out.begin(), out.end());
        }
        // The frames are measured as one stretch, not averaged afterwards: a silent frame and one
        // at 8192 give about 5793, not 4096.
        return Rms(all);
    }

    // The player's frame alone, as the synthesizer calls it.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; i++) {
            func_800388BC(&D_800B3610);
        }
    }

    channel_t& Channel(int i) { return D_800B3640[i]; }

    int ChannelsOf(s32 handle) { return Audio_QueueSetMonoOutputCommand(handle); }

    // Looks at the whole voice array, in use or not, so idle voices count too if they rest in the
    // given phase.
    int VoicesInPhase(u8 phase) {
        return static_cast<int>(std::count_if(std::begin(D_800B3670), std::end(D_800B3670),
                                              [phase](const audio_voice_t& v) { return v.env_phase == phase; }));
    }

    Fakes::TemporaryFolder mFolder;
    std::vector<FLiftFunc> mFuncs;
    Port::Lift::Tables mTables{};
    // The player is started on pointers into these buffers, so they must not be reassigned until
    // it has been reset.
    Blob mBank;
    Blob mSystem;
    std::vector<s32> mPriorities;
    std::vector<u8> mHeapBytes;
    ALHeap mHeap{};
    s32 mHeapUsed = 0;
    std::vector<Acmd> mList;
};

} // namespace PlayerTesting
