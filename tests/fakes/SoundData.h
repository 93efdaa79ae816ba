#pragma once

#include "fakes/ByteVectors.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/block_relocate.h"
#include "game/audio/player/player.h"
#include "game/audio/player/player_control.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

// Synthetic sound data for the music and effect player: command bytes, its handler table at the handlers' console
// addresses, and sound banks, effect blocks and music tracks laid out as the ROM holds them.
namespace SoundTesting {

// Command bytes as the tests' handler table lays them out: entry k holds the k-th handler's console address.
enum Cmd : u8 {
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
    kFirstUnmapped
};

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

// Bytes kept at an 8-byte aligned address for as long as the test needs them.
class Blob {
public:
    Blob() = default;
    explicit Blob(const std::vector<u8>& bytes) { Assign(bytes); }
    void Assign(const std::vector<u8>& bytes) {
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
    Fakes::PutBe32(b, 32, static_cast<u32>(n));
    const size_t basenote = b.size();
    b.insert(b.end(), n, u8{48});
    b.resize(basenote + ((n + 3) & ~size_t{3}), 0);
    const size_t detune = b.size();
    b.resize(b.size() + 4 * n, 0);
    const size_t list = b.size();
    b.resize(b.size() + 4 * n, 0);
    const size_t book = b.size();
    b.resize(b.size() + 8 + 2 * 16, 0);
    Fakes::PutBe32(b, book, 2);
    Fakes::PutBe32(b, book + 4, 1);
    for (size_t i = 0; i < n; i++) {
        const size_t record = b.size();
        b.resize(b.size() + 20, 0);
        Fakes::PutBe32(b, list + 4 * i, static_cast<u32>(record));
        const size_t samples = b.size();
        const auto nibble = static_cast<u8>((levels[i] / 4096) & 0xF);
        for (int f = 0; f < frames; f++) {
            b.push_back(0xC0);
            for (int k = 0; k < 8; k++) {
                b.push_back(static_cast<u8>(nibble << 4 | nibble));
            }
        }
        Fakes::PutBe32(b, record, static_cast<u32>(samples));
        Fakes::PutBe32(b, record + 4, static_cast<u32>(9 * frames));
        b[record + 8] = AL_ADPCM_WAVE;
        Fakes::PutBe32(b, record + 16, static_cast<u32>(book));
    }
    Fakes::PutBe32(b, 36, static_cast<u32>(basenote));
    Fakes::PutBe32(b, 40, static_cast<u32>(detune));
    Fakes::PutBe32(b, 44, static_cast<u32>(list));
    return b;
}

// An effect block as the ROM holds it: head, priorities, stream offsets, then the streams.
inline std::vector<u8> FxBlockBytes(const std::vector<std::vector<u8>>& streams, s32 priority = 5) {
    const size_t n = streams.size();
    std::vector<u8> b(16, 0);
    Fakes::PutBe32(b, 0, static_cast<u32>(n));
    Fakes::PutBe32(b, 8, 16);
    Fakes::PutBe32(b, 12, static_cast<u32>(16 + 4 * n));
    for (size_t i = 0; i < n; i++) {
        Fakes::AppendBe32(b, static_cast<u32>(priority + static_cast<s32>(i)));
    }
    const size_t table = b.size();
    b.resize(b.size() + 4 * n, 0);
    for (size_t i = 0; i < n; i++) {
        Fakes::PutBe32(b, table + 4 * i, static_cast<u32>(b.size()));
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
    std::vector<u8> b(24 + 12 * n, 0);
    const size_t streams = 24;
    const size_t volumes = 24 + 4 * n;
    const size_t bends = 24 + 8 * n;
    Fakes::PutBe32(b, 0, static_cast<u32>(n));
    Fakes::PutBe32(b, 4, static_cast<u32>(streams));
    Fakes::PutBe32(b, 8, static_cast<u32>(volumes));
    Fakes::PutBe32(b, 12, static_cast<u32>(bends));
    Fakes::PutBe32(b, 16, static_cast<u32>(b.size()));
    for (const auto& envelope : envelopes) {
        b.insert(b.end(), envelope.begin(), envelope.end());
    }
    b.resize((b.size() + 3) & ~size_t{3}, 0);
    Fakes::PutBe32(b, 20, static_cast<u32>(b.size()));
    const size_t drumTable = b.size();
    b.resize(b.size() + 4 * drumMaps.size(), 0);
    for (size_t d = 0; d < drumMaps.size(); d++) {
        Fakes::PutBe32(b, drumTable + 4 * d, static_cast<u32>(b.size()));
        b.insert(b.end(), drumMaps[d].begin(), drumMaps[d].end());
    }
    for (size_t i = 0; i < n; i++) {
        const SongChannel& c = channels[i];
        Fakes::PutBe32(b, streams + 4 * i, static_cast<u32>(b.size()));
        b.insert(b.end(), c.stream.begin(), c.stream.end());
        if (!c.volume.empty()) {
            Fakes::PutBe32(b, volumes + 4 * i, static_cast<u32>(b.size()));
            b.insert(b.end(), c.volume.begin(), c.volume.end());
        }
        if (!c.pitchbend.empty()) {
            Fakes::PutBe32(b, bends + 4 * i, static_cast<u32>(b.size()));
            b.insert(b.end(), c.pitchbend.begin(), c.pitchbend.end());
        }
    }
    return b;
}

// The handlers registered with the lifting at their console addresses, and the command table filled so that
// command byte 0x80 + k calls the k-th of them; the remaining entries map to nothing.
class PlayerLift {
public:
    void Install() {
        mFuncs.clear();
        for (const HandlerAddress& h : HandlerAddresses()) {
            mFuncs.push_back({h.addr, reinterpret_cast<void*>(h.fn)});
        }
        Apply();
    }
    // One more function known to the lifting at addr.
    void Add(u32 addr, void* fn) {
        mFuncs.push_back({addr, fn});
        Apply();
    }
    static void FillCommandTable() {
        std::fill(std::begin(gPlayer.D_80075C38), std::end(gPlayer.D_80075C38), 0u);
        for (size_t i = 0; i < HandlerAddresses().size(); i++) {
            gPlayer.D_80075C38[i] = HandlerAddresses()[i].addr;
        }
    }

private:
    void Apply() {
        std::sort(mFuncs.begin(), mFuncs.end(), [](const FLiftFunc& a, const FLiftFunc& b) { return a.addr < b.addr; });
        mTables = {};
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
    }

    std::vector<FLiftFunc> mFuncs;
    Port::Lift::Tables mTables{};
};

// The tables the game fills before the player starts: the pan curve, and the flag that says the wave data sits in
// host memory.
inline void FillPlayerTables() {
    for (int i = 0; i < 128; i++) {
        gSynthesizer.D_80075D00[i] = static_cast<s16>(32767.0 * std::cos(i * 3.14159265 / 254.0));
    }
    gSoundData.D_80075C30 |= 0x80000000u;
}

// The player started as the game starts it: a heap of its own and the game's synthesizer settings at 32 kHz, over a
// relocated bank and effect block. The heap and priorities live as long as this object.
class PlayerStartup {
public:
    static constexpr s32 kHeapBytes = 600000;

    // Returns the heap bytes the player took.
    s32 Start(s32 channels, SoundBank* bank, AudioFxBlock* block, std::vector<s32> priorities) {
        mPriorities = std::move(priorities);
        mHeapBytes.assign(kHeapBytes + 16, 0);
        alHeapInit(&mHeap, mHeapBytes.data(), kHeapBytes);
        AudioInitConfig config{};
        config.channels = channels;
        config.heap = &mHeap;
        config.bank = bank;
        config.unk_0C = reinterpret_cast<u32*>(reinterpret_cast<u8*>(block) + block->table);
        config.unk_10 = mPriorities.data();
        config.outputRate = 32000;
        Player_SetGameSynthesizerSettings(&config);
        config.portFxBlock = block;
        const s32 used = func_800371A4(&config);
        gSoundData.audioPortReady = 1;
        return used;
    }

    const ALHeap& Heap() const { return mHeap; }

private:
    std::vector<s32> mPriorities;
    std::vector<u8> mHeapBytes;
    ALHeap mHeap{};
};

} // namespace SoundTesting
