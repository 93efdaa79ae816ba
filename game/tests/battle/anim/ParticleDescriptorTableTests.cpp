/*
 * Builds a big-endian image of the console's descriptor data, loads it and draws with the result.
 * PutChild writes a child record and returns its address, which PutDescriptor stores as a payload.
 * Load reads the image through ReadConsole and turns callback addresses into host functions by way
 * of the table that SetUp installs. The callbacks count their calls in shared counters, so a test
 * can tell a setup or draw that ran from one that was skipped.
 */
#include "game/battle/anim/particle_descriptor_table.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "lumo/utils/ByteOrder.h"
#include "port/lift/frist_lift.h"

#include <gtest/gtest.h>

#include <vector>

namespace DescriptorLoadTesting {

// The descriptors, child records and texture word start at offsets 0, 0x400 and 0x800 of one
// 0x1000-byte image, so entries written to one part must stop short of the next.
constexpr u32 kDataBase = 0x80500000;
constexpr u32 kTable = kDataBase;
constexpr u32 kChildren = kDataBase + 0x400;
constexpr u32 kTextureWord = kDataBase + 0x800;
// The callback addresses lie outside the image and serve purely as keys for the function table.
// The third is left out of that table on purpose, so it resolves to nothing.
constexpr u32 kSetupAddr = 0x80600000;
constexpr u32 kDrawAddr = 0x80600010;
constexpr u32 kUnmappedAddr = 0x80600020;
constexpr u32 kTextureAddr = 0x06001230;

// The callbacks are plain functions with no access to the fixture, so their results go into
// function-local statics, which SetUp clears.
int& Setups() {
    static int n = 0;
    return n;
}
int& Draws() {
    static int n = 0;
    return n;
}
uintptr_t& SetupArg() {
    static uintptr_t arg = 0;
    return arg;
}

void TableSetup(Particle* /*p*/, uintptr_t arg) {
    Setups()++;
    SetupArg() = arg;
}
void TableDraw(Particle* /*p*/, CameraNode* /*camera*/) {
    Draws()++;
}

// The battle fragment's bytes as the console holds them, at kDataBase.
std::vector<u8>& ConsoleData() {
    static std::vector<u8> bytes(0x1000);
    return bytes;
}

const u8* ReadConsole(u32 addr, u32 len) {
    // Testing the lower bound first keeps the unsigned subtraction from wrapping. A read may end
    // exactly at the end of the image: 4 bytes at offset 0xFFC fit, 5 do not and give null.
    if (addr < kDataBase || addr - kDataBase + len > ConsoleData().size()) {
        return nullptr;
    }
    return ConsoleData().data() + (addr - kDataBase);
}

// The payload is a draw callback's address for a draw descriptor and a child record's address for
// a child descriptor.
void PutDescriptor(int i, s16 kind, s16 chained, u32 payload) {
    u8* at = ConsoleData().data() + (kTable - kDataBase) + i * PARTICLE_DESCRIPTOR_CONSOLE_BYTES;
    Lumo::StoreBe16(at, static_cast<u16>(kind));
    Lumo::StoreBe16(at + 2, static_cast<u16>(chained));
    Lumo::StoreBe32(at + 4, payload);
}

// The argument is the address of a word, not the value itself: the loader reads that word and
// passes on what it holds. Zero means there is no argument.
u32 PutChild(int i, s16 drawMode, s16 renderSetup, u32 setup, u32 draw, u32 arg) {
    const u32 addr = kChildren + static_cast<u32>(i) * PARTICLE_DESCRIPTOR_CHILD_CONSOLE_BYTES;
    u8* at = ConsoleData().data() + (addr - kDataBase);
    Lumo::StoreBe16(at, static_cast<u16>(drawMode));
    Lumo::StoreBe16(at + 2, static_cast<u16>(renderSetup));
    Lumo::StoreBe32(at + 4, setup);
    Lumo::StoreBe32(at + 8, draw);
    Lumo::StoreBe32(at + 12, arg);
    return addr;
}

class ParticleDescriptorLoad : public ::testing::Test {
protected:
    void SetUp() override {
        std::fill(ConsoleData().begin(), ConsoleData().end(), u8{0});
        Lumo::StoreBe32(ConsoleData().data() + (kTextureWord - kDataBase), kTextureAddr);
        mFuncs = {{kSetupAddr, reinterpret_cast<void*>(TableSetup)}, {kDrawAddr, reinterpret_cast<void*>(TableDraw)}};
        // The table points into mFuncs, so the vector must not grow after this. TearDown resets
        // the lift while both members still exist.
        mTables.funcs = mFuncs.data();
        mTables.funcCount = static_cast<uint32_t>(mFuncs.size());
        mTables.gfxType = -1;
        Port::Lift::SetTables(&mTables);
        // A fault is claimed once until it is reset, so one left over from another test would hide
        // the log this one expects.
        BattleFaults::Reset();
        Setups() = Draws() = 0;
        SetupArg() = 0;
    }
    void TearDown() override {
        ::ParticleDescriptorTable::Reset();
        Port::Lift::Reset();
        BattleFaults::Reset();
    }
    static ParticleDescriptor& Entry(int i) {
        // Number 0 is the separate default descriptor, and the rest are shifted down by one:
        // number 85 is element 84 of the array.
        return i == 0 ? gParticleDescriptors.defaultParticleDescriptor
                      : gParticleDescriptors.battleAnimParticleDescriptors[i - 1];
    }
    static void Draw(ParticleDescriptor& d) {
        Particle p{};
        p.descriptor = &d;
        // Setup has to come before the draw, as in a real frame. The null camera is fine because
        // TableDraw ignores it.
        BattleAnim_SetupParticleDraw(&p);
        Particle_DispatchDraw(&p, nullptr);
    }

    std::vector<FLiftFunc> mFuncs;
    Port::Lift::Tables mTables{};
};

TEST_F(ParticleDescriptorLoad, EveryEntryIsFilledWithItsCallbacksResolvedByAddress) {
    PutDescriptor(0, PARTICLE_DESCRIPTOR_DRAW, 0, kDrawAddr);
    PutDescriptor(1, PARTICLE_DESCRIPTOR_CHILD, 1, PutChild(1, 0, 5, kSetupAddr, kDrawAddr, kTextureWord));
    PutDescriptor(85, PARTICLE_DESCRIPTOR_DRAW, 0, kDrawAddr);
    PutDescriptor(40, 2, 0, kDrawAddr);
    // The default descriptor and the 85 in the array make 86.
    ASSERT_EQ(::ParticleDescriptorTable::Load(kTable, 0x80500F00, 0x80500F80, ReadConsole), 86);

    EXPECT_EQ(Entry(0).payload.draw, TableDraw);
    EXPECT_EQ(Entry(85).payload.draw, TableDraw);
    const ParticleDescriptorChild* child = Entry(1).payload.child;
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Entry(1).chained, 1);
    EXPECT_EQ(child->renderSetup, 5);
    EXPECT_EQ(child->setupCallback, TableSetup);
    EXPECT_EQ(child->drawCallback, TableDraw);
    Draw(Entry(1));
    EXPECT_EQ(Setups(), 1);
    EXPECT_EQ(Draws(), 1);
    // The texture word's address, handed on as it resolves (unlifted here: the address itself).
    EXPECT_EQ(SetupArg(), kTextureAddr);
    // Kind 2 draws nothing even though its payload is a mapped address, and entry 2 was left all
    // zero, so the count stays at 1.
    Draw(Entry(40));
    Draw(Entry(2));
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gParticleDescriptors.particleRenderModeDL1), 0x80500F80u);
}

TEST_F(ParticleDescriptorLoad, ACallbackTheFunctionTableDoesNotMapIsSkippedAndLoggedOnce) {
    PutDescriptor(0, PARTICLE_DESCRIPTOR_DRAW, 0, kUnmappedAddr);
    // Setup and draw resolve independently. Entry 3 loses its setup but still draws, and entry 4
    // runs its setup but draws nothing, which leaves both counts at 1.
    PutDescriptor(3, PARTICLE_DESCRIPTOR_CHILD, 0, PutChild(3, 2, 5, kUnmappedAddr, kDrawAddr, 0));
    PutDescriptor(4, PARTICLE_DESCRIPTOR_CHILD, 0, PutChild(4, 0, 5, kSetupAddr, kUnmappedAddr, 0));
    ::ParticleDescriptorTable::Load(kTable, 0, 0, ReadConsole);
    EXPECT_FALSE(BattleFaults::Claim(BattleFault::UnmappedCall)) << "already logged by the load";

    EXPECT_EQ(Entry(0).payload.draw, nullptr);
    Draw(Entry(0));
    Draw(Entry(3));
    EXPECT_EQ(Setups(), 0);
    EXPECT_EQ(Draws(), 1);
    Draw(Entry(4));
    EXPECT_EQ(Setups(), 1);
    EXPECT_EQ(Draws(), 1);
    EXPECT_EQ(SetupArg(), 0u) << "no argument word";
}

TEST_F(ParticleDescriptorLoad, NoDataLeavesEveryDescriptorDrawingNothing) {
    // Filled in first, so the check below proves that a failed load clears old descriptors instead
    // of keeping them.
    gParticleDescriptors.defaultParticleDescriptor = {PARTICLE_DESCRIPTOR_DRAW, 0, {}};
    gParticleDescriptors.defaultParticleDescriptor.payload.draw = TableDraw;
    // This address is below the image, so ReadConsole returns null and no entry is loaded.
    EXPECT_EQ(::ParticleDescriptorTable::Load(0x80000000, 0, 0, ReadConsole), 0);
    EXPECT_EQ(gParticleDescriptors.defaultParticleDescriptor.kind, 0);
    // A child record outside the data: the descriptor has no child.
    PutDescriptor(2, PARTICLE_DESCRIPTOR_CHILD, 0, 0x80900000);
    ::ParticleDescriptorTable::Load(kTable, 0, 0, ReadConsole);
    EXPECT_EQ(Entry(2).payload.child, nullptr);
    Draw(Entry(2));
    EXPECT_EQ(Draws(), 0);
}

} // namespace DescriptorLoadTesting
