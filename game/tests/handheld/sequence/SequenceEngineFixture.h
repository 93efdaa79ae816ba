#pragma once

// A synthetic overlay data set for the handheld player's sequence engine over a synthetic ROM image.

#include "game/handheld/sequence/audio_engine_scripts.h"

#include "port/devices/rom_image.h"
#include "port/os/port_os.h"

#include "fakes/ByteVectors.h"
#include "fakes/ScriptedGameThreads.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace SequenceEngineTesting {

constexpr u32 kSeqBase = 0x15AE60;
constexpr u32 kFontBase = 0x15A9B0;
constexpr u32 kBankBase = 0x15AA60;

// A load table with room for a few entries after its header.
struct TableWithEntries {
    AudioTable table{};
    AudioTableEntry more[7]{};
};

// A synthetic overlay data set over a synthetic ROM: two sequences and an alias, one font with an instrument and a
// drum whose samples live in a bank that stays in ROM.
class SequenceEngine : public OsTesting::OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        AudioEngine::Reset();
        mRom.assign(0x160000, 0);
        for (size_t i = 0; i < 0x400; i++) {
            mRom[kSeqBase + 0x100 + i] = static_cast<u8>(i * 7 + 1);
        }
        BuildFont();
        for (u32 i = 0; i < 0x800; i++) {
            mRom[kBankBase + 0x1000 + i] = static_cast<u8>(0xA0 ^ i);
        }
        std::ofstream(mFolder.File("rom.qzb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(mRom.data()), static_cast<std::streamsize>(mRom.size()));
        ASSERT_TRUE(Port::LoadRom(mFolder.File("rom.qzb").c_str()));

        mSpec.frequency = 32000;
        mSpec.unk_04 = 1;
        mSpec.numNotes = 4;
        mSpec.numSequencePlayers = 1;
        mSpec.persistentSeqMem = 0x200;
        mSpec.persistentFontMem = 0x400;
        mSpec.temporarySeqMem = 0x400;
        mSpec.temporaryFontMem = 0x400;
        mSpec.persistentSampleCacheSize = 0x400;
        mSpec.temporarySampleCacheSize = 0x400;

        mSeq.table.numEntries = 3;
        mSeq.table.entries[0] = {0x100, 0x40, AUDIO_MEDIUM_CART, 2, 0, 0, 0};
        mSeq.more[0] = {0, 0, AUDIO_MEDIUM_CART, 2, 0, 0, 0}; // alias of sequence 0
        mSeq.more[1] = {0x200, 0x300, AUDIO_MEDIUM_CART, 2, 0, 0, 0};
        mFonts.table.numEntries = 1;
        mFonts.table.entries[0] = {0x100, 0x100, AUDIO_MEDIUM_CART, 1, 0x00FF, 0x0101, 0};
        mBanks.table.numEntries = 1;
        mBanks.table.entries[0] = {0x1000, 0x800, AUDIO_MEDIUM_CART, 4, 0, 0, 0};
        // Sequence 0 uses font 0; sequence 2 none.
        mSeqFonts = {0, 6, 0, 6, 0, 8, 1, 0, 0};

        mData.spec = &mSpec;
        mData.heapSize = 0x10000;
        mData.initPoolSize = 0x4000;
        mData.permanentPoolSize = 0x800;
        mData.tatumsPerBeat = 48;
        mData.sequenceTable = &mSeq.table;
        mData.fontTable = &mFonts.table;
        mData.sampleBankTable = &mBanks.table;
        mData.sequenceFontList = mSeqFonts.data();
        for (int row = 0; row < 4; row++) {
            for (int i = 0; i < 8; i++) {
                mLowPass[row][i] = static_cast<s16>(100 * row + i);
                mHighPass[row][i] = static_cast<s16>(-1000 * (row + 1) + i);
            }
        }
        mData.lowPassFilters = mLowPass;
        mData.lowPassFilterCount = 4;
        mData.highPassFilters = mHighPass;
        mData.highPassFilterCount = 4;
        BuildTables();
        AudioLoad_SetEngineData(&mData);
        AudioLoad_Init();
    }

    void TearDown() override {
        AudioEngine::Reset();
        OsTest::TearDown();
    }

    // Flow control: jumps and calls take a 16-bit offset, branches and loop counts a byte. Channel commands from
    // 0xB0 take one byte unless listed.
    void BuildTables() {
        for (int op = 0xB0; op < 0x100; op++) {
            mArgs[op] = 0x01;
        }
        for (int op : {0xB1, 0xB4, 0xB5, 0xB6, 0xC3, 0xC4, 0xC5, 0xEA, 0xEC, 0xF0, 0xF6, 0xF7, 0xFD, 0xFE, 0xFF}) {
            mArgs[op] = 0x00;
        }
        for (int op : {0xB0, 0xB2, 0xC2, 0xDA, 0xF5, 0xF9, 0xFA, 0xFB, 0xFC}) {
            mArgs[op] = 0x81;
        }
        mArgs[0xBB] = 0x42; // a byte, then a 16-bit gain
        mArgs[0xC7] = 0x42;
        mArgs[0xE1] = mArgs[0xE2] = mArgs[0xE8] = 0x03;
        mArgs[0xEB] = 0x02;
        for (int i = 0; i < 128; i++) {
            mFreq[i] = 0.25f + i / 64.0f;
        }
        for (int i = 0; i < 256; i++) {
            mBendOne[i] = 1.0f + (i - 128) / 1024.0f;
            mBendTwo[i] = 1.0f + (i - 128) / 512.0f;
        }
        for (int i = 0; i < 64; i++) {
            mCurve[i] = static_cast<s16>((i - 32) * 1024);
        }
        for (int i = 0; i < 16; i++) {
            mShortVelocities[i] = static_cast<u8>(8 * i + 7);
            mShortGates[i] = static_cast<u8>(16 * i);
        }
        mData.scriptArgumentTable = mArgs;
        mData.noteFrequencies = mFreq;
        mData.bendOneOctave = mBendOne;
        mData.bendTwoOctaves = mBendTwo;
        mData.vibratoCurve = mCurve;
        mData.defaultShortNoteVelocities = mShortVelocities;
        mData.defaultShortNoteGateTimes = mShortGates;
        mData.defaultEnvelope = mDefaultEnvelope;
    }

    void Put32(u32 at, u32 value) { Fakes::PutBe32(mRom, at, value); }

    // Font data at kFontBase + 0x100: drum table at 0x10, instrument at 0x20, drum at 0x50, samples at 0x60 and
    // 0x70 (bank-relative 0x0 and 0x200, the second marked for preloading), loop at 0x80, book at 0xB0.
    void BuildFont() {
        const u32 f = kFontBase + 0x100;
        Put32(f + 0x00, 0x10);
        Put32(f + 0x04, 0x20);
        Put32(f + 0x10, 0x50);
        mRom[f + 0x20] = 0;    // not relocated
        mRom[f + 0x21] = 0;    // rangeLow
        mRom[f + 0x22] = 0x7F; // rangeHigh
        mRom[f + 0x23] = 0x20;
        Put32(f + 0x24, 0xC0);       // envelope
        Put32(f + 0x30, 0x60);       // normal sound's sample
        Put32(f + 0x34, 0x3FC00000); // its tuning, 1.5
        mRom[f + 0x50] = 0x10;
        mRom[f + 0x51] = 64;
        mRom[f + 0x52] = 0;
        Put32(f + 0x54, 0x70);
        Put32(f + 0x58, 0x3F800000);
        Put32(f + 0x5C, 0xC0);
        // The loop record: the samples play their 0x200 frames once.
        Put32(f + 0x84, 0x200);
        // The envelope: up to full level over four quarter frames, then hold.
        Put32(f + 0xC0, 0x00047FFF);
        Put32(f + 0xC4, 0xFFFF0000);
        // codec 0, medium 0 (bank 1), size 0x120
        Put32(f + 0x60, 0x00000120);
        Put32(f + 0x64, 0x0);
        Put32(f + 0x68, 0x80);
        Put32(f + 0x6C, 0xB0);
        // codec 1, medium 0, preload flag, size 0x100
        Put32(f + 0x70, 0x12000100);
        Put32(f + 0x74, 0x200);
        Put32(f + 0x78, 0x80);
        Put32(f + 0x7C, 0xB0);
    }

    AudioEngineState& E() { return TheAudioEngine(); }
    u32 Addr(const void* p) { return AudioEngine_AddressOf(p); }

    Fakes::TemporaryFolder mFolder;
    std::vector<u8> mRom;
    AudioSpec mSpec{};
    TableWithEntries mSeq;
    TableWithEntries mFonts;
    TableWithEntries mBanks;
    std::vector<u8> mSeqFonts;
    s16 mLowPass[4][8]{};
    s16 mHighPass[4][8]{};
    AudioEngineData mData{};
    u8 mArgs[256]{};
    f32 mFreq[128]{};
    f32 mBendOne[256]{};
    f32 mBendTwo[256]{};
    s16 mCurve[64]{};
    u8 mShortVelocities[16]{};
    u8 mShortGates[16]{};
    const u8 mDefaultEnvelope[8] = {0x00, 0x01, 0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
};

} // namespace SequenceEngineTesting
