#pragma once

// Synthetic sound data for the game's audio: banks with one looped square wave whose samples lie in the ROM, and
// the sound directory with the effect blocks and songs of fakes/SoundData.h laid out in a ROM image the way the game
// reads it (big-endian, offsets from each structure's start, blocks Kiv9-compressed), so tests and benchmarks can run
// the loader and the players without the ROM.

#include "fakes/ByteVectors.h"
#include "fakes/Kiv9Encoder.h"
#include "fakes/MicrocodeData.h"
#include "fakes/SoundData.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Fakes {

inline constexpr uint32_t kSoundDirectoryRom = 0xB98000;

// ADPCM frames (9 bytes, 16 samples each, flat codebook) that alternate between +28672 and -28672 every frame: a
// square wave of 32 samples' period, 1 kHz at 32 kHz.
inline std::vector<uint8_t> SquareSamples(int frames) {
    std::vector<uint8_t> out(static_cast<size_t>(frames) * 9, 0);
    for (int f = 0; f < frames; f++) {
        const uint8_t nibble = f % 2 == 0 ? 0x7 : 0x9;
        out[9 * static_cast<size_t>(f)] = 0xC0;
        for (int b = 1; b < 9; b++) {
            out[9 * static_cast<size_t>(f) + b] = static_cast<uint8_t>(nibble << 4 | nibble);
        }
    }
    return out;
}

// A bank of one wave: the looped square wave of `frames` frames at offset 0 of the bank's samples, base note 48
// and no fine tuning, so note 0 plays at the recorded pitch.
inline std::vector<uint8_t> SquareBank(int frames, const std::string& name = "TESTBANK") {
    std::vector<uint8_t> b(48, 0);
    std::memcpy(b.data(), name.data(), std::min<size_t>(name.size(), 16));
    PutBe32(b, 32, 1);
    PutBe32(b, 36, 48);
    b.push_back(48);
    b.resize(52, 0);
    PutBe32(b, 40, 52);
    b.resize(56, 0); // detune slot: fine tune 0
    PutBe32(b, 44, 56);
    b.resize(60, 0);
    PutBe32(b, 56, 60); // the one wave record
    b.resize(80, 0);
    PutBe32(b, 60, 0);
    PutBe32(b, 64, static_cast<uint32_t>(frames * 9));
    b[68] = 0; // ADPCM
    const uint32_t loop = 80;
    b.resize(loop + 44, 0);
    PutBe32(b, loop, 0);
    PutBe32(b, loop + 4, static_cast<uint32_t>(frames * 16));
    PutBe32(b, loop + 8, 0xFFFFFFFF);
    PutBe32(b, 72, loop);
    const uint32_t book = static_cast<uint32_t>(b.size());
    b.resize(book + 8 + 2 * 16, 0);
    PutBe32(b, book, 2);
    PutBe32(b, book + 4, 1);
    PutBe32(b, 76, book);
    return b;
}

// A note that holds until its sound is stopped: note 0, length 0x7FFF.
inline std::vector<uint8_t> HeldNote() {
    return {0x00, 0xFF, 0xFF};
}

// Effects 0 to count - 1, each a held note.
inline std::vector<uint8_t> HeldEffects(int count) {
    return SoundTesting::FxBlockBytes(std::vector<std::vector<uint8_t>>(static_cast<size_t>(count), HeldNote()));
}

// A song of plain channel streams, without side streams, envelopes or drum maps.
inline std::vector<uint8_t> SongOf(const std::vector<std::vector<uint8_t>>& streams) {
    std::vector<SoundTesting::SongChannel> channels;
    for (const auto& stream : streams) {
        channels.push_back({stream, {}, {}});
    }
    return SoundTesting::SongBytes(channels);
}

// Everything the sound directory names, uncompressed; the builder compresses what the game reads compressed.
struct SoundSet {
    std::vector<std::vector<uint8_t>> tracks = {SongOf({HeldNote()})};
    std::vector<uint8_t> systemBlock = HeldEffects(38);
    std::vector<uint8_t> battleBlock = HeldEffects(45);
    std::vector<uint8_t> voiceBlock = HeldEffects(110);
    std::vector<std::vector<uint8_t>> cries = {HeldEffects(6)};
    std::vector<std::vector<uint8_t>> moves = {HeldEffects(6)};
    std::vector<std::vector<uint8_t>> clips = {HeldEffects(16)};
    std::vector<uint8_t> cryData = std::vector<uint8_t>(64, 0);
    int waveFrames = 64;
};

// Lays a sound set out at the sound directory's ROM offset of `rom` (grown as needed).
class SoundRomBuilder {
public:
    explicit SoundRomBuilder(std::vector<uint8_t>& rom) : mRom(rom) {}

    void Build(const SoundSet& set) {
        std::vector<uint8_t> d(40, 0);
        const std::vector<uint8_t> bank = Kiv9Encode(SquareBank(set.waveFrames));
        const std::vector<uint8_t> samples = SquareSamples(set.waveFrames);

        // Music: table, bank, samples, tracks.
        PutBe32(d, 4, static_cast<uint32_t>(d.size()));
        {
            const size_t start = d.size();
            const auto count = static_cast<uint32_t>(set.tracks.size());
            d.resize(start + 12 + 4 * count, 0);
            PutBe32(d, start + 8, count);
            PutBe32(d, start, static_cast<uint32_t>(d.size() - start));
            Append(d, bank);
            PutBe32(d, start + 4, static_cast<uint32_t>(d.size() - start));
            Append(d, samples);
            for (uint32_t t = 0; t < count; t++) {
                PutBe32(d, start + 12 + 4 * t, static_cast<uint32_t>(d.size() - start));
                Append(d, Kiv9Encode(set.tracks[t]));
            }
        }
        PutBe32(d, 8, static_cast<uint32_t>(d.size()));
        Pair(d, set.systemBlock, bank, samples);
        PutBe32(d, 12, static_cast<uint32_t>(d.size()));
        Pair(d, set.battleBlock, bank, samples);
        PutBe32(d, 16, static_cast<uint32_t>(d.size()));
        Pair(d, set.voiceBlock, bank, samples);
        PutBe32(d, 20, static_cast<uint32_t>(d.size()));
        Items(d, set.cries, bank, samples);
        PutBe32(d, 24, static_cast<uint32_t>(d.size()));
        Items(d, set.moves, bank, samples);
        PutBe32(d, 28, static_cast<uint32_t>(d.size()));
        Items(d, set.clips, bank, samples);
        PutBe32(d, 32, static_cast<uint32_t>(d.size()));
        Append(d, set.cryData);
        PutBe32(d, 36, static_cast<uint32_t>(d.size()));
        d.resize(d.size() + 256, 0);
        MicrocodeData(d);

        if (mRom.size() < kSoundDirectoryRom + d.size()) {
            mRom.resize(kSoundDirectoryRom + d.size(), 0);
        }
        std::copy(d.begin(), d.end(), mRom.begin() + kSoundDirectoryRom);
        mSize = d.size();
    }

    size_t Size() const { return mSize; }

private:
    // The audio microcode's data block on an 8-byte boundary.
    static void MicrocodeData(std::vector<uint8_t>& d) {
        while (d.size() % 8 != 0) {
            d.push_back(0);
        }
        const size_t at = d.size();
        d.resize(at + kMicrocodeDataBytes, 0);
        PutMicrocodeData(d, at);
    }

    static void Append(std::vector<uint8_t>& d, const std::vector<uint8_t>& bytes) {
        d.insert(d.end(), bytes.begin(), bytes.end());
        while (d.size() % 4 != 0) {
            d.push_back(0);
        }
    }

    static void Pair(std::vector<uint8_t>& d, const std::vector<uint8_t>& block, const std::vector<uint8_t>& bank,
                     const std::vector<uint8_t>& samples) {
        const size_t start = d.size();
        d.resize(start + 12, 0);
        PutBe32(d, start, 12);
        Append(d, Kiv9Encode(block));
        PutBe32(d, start + 4, static_cast<uint32_t>(d.size() - start));
        Append(d, bank);
        PutBe32(d, start + 8, static_cast<uint32_t>(d.size() - start));
        Append(d, samples);
    }

    static void Items(std::vector<uint8_t>& d, const std::vector<std::vector<uint8_t>>& items,
                      const std::vector<uint8_t>& bank, const std::vector<uint8_t>& samples) {
        const size_t start = d.size();
        const auto count = static_cast<uint32_t>(items.size());
        d.resize(start + 12 + 4 * count, 0);
        PutBe32(d, start, count);
        PutBe32(d, start + 4, static_cast<uint32_t>(d.size() - start));
        Append(d, bank);
        PutBe32(d, start + 8, static_cast<uint32_t>(d.size() - start));
        Append(d, samples);
        for (uint32_t i = 0; i < count; i++) {
            PutBe32(d, start + 12 + 4 * i, static_cast<uint32_t>(d.size() - start));
            Append(d, Kiv9Encode(items[i]));
        }
    }

    std::vector<uint8_t>& mRom;
    size_t mSize = 0;
};

} // namespace Fakes
