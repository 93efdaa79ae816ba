#pragma once

#include "port/handheld/tobik_core.h"
#include "port/handheld/tobik_core_internal.h"

#include "fakes/TobikProgram.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A made-up cartridge in a fresh memory block, with the core reset on it; the seams are cleared unless a test sets
// them. The core is one global record, so every test starts from a reset.
class TobikCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port_TobikCoreSetSeams(TobikCoreSeams{});
        mRom = Fakes::Tobik::MakeRom({});
    }
    void TearDown() override { Port_TobikCoreSetSeams(TobikCoreSeams{}); }

    // Puts the program at 0x100 of a two-bank cartridge without a controller and resets.
    void Load(const std::vector<u8>& program) {
        mRom = Fakes::Tobik::MakeRom(program);
        Reset();
    }
    void Reset() {
        mMem = std::make_unique<TobikEmuMemory>();
        Port_TobikCoreReset(mMem->addressSpace, mRom.data(), static_cast<u32>(mRom.size()),
                            mSram.empty() ? nullptr : mSram.data(), static_cast<u32>(mSram.size()));
    }
    // Runs until PC reaches `pc`, at most `limit` steps; the cycles spent.
    u32 RunTo(u16 pc, int limit = 100000) {
        u32 cycles = 0;
        for (int i = 0; i < limit && G().pc != pc && !G().crashed; i++) {
            cycles += Port::TobikCore::Step();
        }
        EXPECT_EQ(G().pc, pc);
        return cycles;
    }
    s32 RunFrame(u16 buttons = 0) {
        u16 pc = G().pc;
        return Port_TobikCoreRun(&pc, buttons);
    }

    static TobikCoreState& G() { return Port::TobikCore::G; }
    u8* Io() { return G().io; }
    TobikEmuMemory& Block() { return *mMem; }

    std::unique_ptr<TobikEmuMemory> mMem;
    std::vector<u8> mRom;
    std::vector<u8> mSram;
};
