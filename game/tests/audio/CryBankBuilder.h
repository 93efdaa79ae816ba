/*
 * Assembles a big-endian cry bank from cries and track streams, and puts the cry sequencer into a
 * known state to play it. Cries and sequences are collected first, and Build then turns them into
 * one block whose offsets count from its start. SetUpCryData takes that block and does not copy
 * it, so the builder has to outlive the sequencer's use of the bank.
 */
#pragma once

#include "fakes/ByteVectors.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace CryTesting {

// One track's channel and raw stream. The channel shares a byte with the track count of the
// sequence, so it must stay below 64.
struct Track {
    u8 channel;
    std::vector<u8> bytes;
};

struct Cry {
    u16 sequence;
    u8 pitch;
    u8 tempo;
};

// A cry bank as the ROM holds it: big-endian, offsets from its start, three track headers a sequence.
class CryBankBuilder {
public:
    CryBankBuilder& AddCry(u16 sequence, u8 pitch, u8 tempo) {
        mCries.push_back({sequence, pitch, tempo});
        return *this;
    }
    CryBankBuilder& AddSequence(std::vector<Track> tracks) {
        mSequences.push_back(std::move(tracks));
        return *this;
    }

    // The result points into mStorage and holds until the next Build or the end of the builder.
    TobikMusicBank* Build() {
        std::vector<u8> bytes(16 + 4 * mCries.size(), 0);
        Fakes::PutBe16(bytes, 2, static_cast<u16>(mCries.size()));
        Fakes::PutBe16(bytes, 4, static_cast<u16>(mSequences.size()));
        for (size_t i = 0; i < mCries.size(); i++) {
            Fakes::PutBe16(bytes, 16 + 4 * i, mCries[i].sequence);
            bytes[16 + 4 * i + 2] = mCries[i].pitch;
            bytes[16 + 4 * i + 3] = mCries[i].tempo;
        }
        // Moves the track headers to a multiple of eight: one cry ends at byte 20, so they start
        // at 24.
        bytes.resize((bytes.size() + 7) & ~size_t{7});
        const size_t headers = bytes.size();
        Fakes::PutBe32(bytes, 8, static_cast<u32>(headers));
        // Three 8-byte headers a sequence; those a sequence does not use stay zero. Streams are
        // appended behind them, so a sequence may have at most three tracks.
        bytes.resize(headers + 24 * mSequences.size() + 8, 0);
        for (size_t s = 0; s < mSequences.size(); s++) {
            const auto& tracks = mSequences[s];
            for (size_t t = 0; t < tracks.size(); t++) {
                const size_t at = headers + 24 * s + 8 * t;
                Fakes::PutBe32(bytes, at, static_cast<u32>(bytes.size()));
                // The first header carries the track count less one in its top two bits: three
                // tracks with channel 1 give 0x81.
                bytes[at + 4] = static_cast<u8>(tracks[t].channel | (t == 0 ? (tracks.size() - 1) << 6 : 0));
                bytes.insert(bytes.end(), tracks[t].bytes.begin(), tracks[t].bytes.end());
            }
        }
        mStorage.assign((bytes.size() + 7) / 8 + 1, 0);
        std::memcpy(mStorage.data(), bytes.data(), bytes.size());
        return reinterpret_cast<TobikMusicBank*>(mStorage.data());
    }

private:
    std::vector<Cry> mCries;
    std::vector<std::vector<Track>> mSequences;
    std::vector<uint64_t> mStorage;
};

// The game data the sequencer reads besides the bank: every sequence but 0 is a cry, each channel has its panning
// bits.
inline void SetUpCryData(TobikMusicBank* bank) {
    // The resets come first, as they would wipe the fields set below.
    TobikMusic_ResetModule();
    TobikAudioRender_ResetModule();
    TobikAudio_Reset(32000, 0, 0);
    gTobikMusic.D_800FD688 = bank;
    gTobikMusic.D_80075FB8 = 1;
    gTobikMusic.D_80075FBC = 0x100;
    gTobikMusic.D_80075FC0 = 0x200;
    gTobikMusic.D_80075FC4 = 0x200;
    const u8 bits[TOBIK_CHANNELS] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    for (int ch = 0; ch < TOBIK_CHANNELS; ch++) {
        gTobikMusic.tobikPanBits[ch] = bits[ch];
        // The mask is the complement of the channel's bits: 0x11 gives 0xEE.
        gTobikMusic.tobikPanMasks[ch] = static_cast<u8>(~bits[ch]);
    }
    gTobikMusic.D_80075FD0[0] = 0xFF; // the parking stream ends at once
}

} // namespace CryTesting
