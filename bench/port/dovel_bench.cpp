// The cartridge link's costs with the transfer pacing off:
// - an 8 KiB battery-RAM read through osDovelReadWrite, goal under 50 us, beside a plain 8 KiB copy (reference);
// - a Western save of 6 party and 240 box creatures shown in the Japanese layout and written back after a box
//   change, goal under 2 ms;
// - reading a names store of 10,000 entries from its file, goal under 20 ms;
// - a 256-byte write with the save flushed at power-off, beside a 32 KiB protected save write (reference, same run).

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/TobikSaves.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"
#include "port/tobik_save_convert/tobik_save_convert.h"
#include "port/userfiles/protected_save.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One MBC3 cartridge with a 32 KiB save in port 1 of a temporary folder.
class BenchCart {
public:
    explicit BenchCart(const char* name) : mFolder(name) {
        // The files must exist before the environment names them, and the environment must be set
        // before osDovelInit, so the order of these steps matters.
        Bytes rom = Fakes::TobikCartridge("VORPLIN UZO", 3);
        rom[0x147] = 0x13;
        Write(mFolder.File("uzo.rom"), rom);
        Bytes save(0x8000);
        for (size_t i = 0; i < save.size(); ++i) {
            // The product is shifted first and then cut to its low byte: i = 100 gives 13100 >> 3
            // = 1637 = 0x665, stored as 0x65. Neighbouring bytes differ by 16 or 17 modulo 256, so
            // the save is no run of one value.
            save[i] = static_cast<uint8_t>(i * 131 >> 3);
        }
        Write(mFolder.File("uzo.sav"), save);
        mRom.emplace("PORT_TOBIK_ROM", mFolder.File("uzo.rom"));
        mSave.emplace("PORT_TOBIK_SAVE", mFolder.File("uzo.sav"));
        // The three resets clear process-wide state, so an earlier benchmark's cartridge or save
        // does not carry over into this one.
        Port::Input::Reset();
        Port::Dovel::Reset();
        Port::ProtectedSaves::Reset();
        osDovelInit(nullptr, &mPfs, 0);
        // Writing 0x0A to the mapper's range at 0x0000 enables the cartridge RAM; without it the
        // accesses from 0xA000 on would not reach the save. The second argument of
        // osDovelReadWrite is the direction: 1 writes, 0 reads.
        u8 enable = 0x0A;
        osDovelReadWrite(&mPfs, 1, 0x0000, &enable, 1);
    }
    // The body runs before the members are destroyed, so the resets still see the environment
    // variables and the folder. The members then go in reverse order, the folder last.
    ~BenchCart() {
        Port::Dovel::Reset();
        Port::Input::Reset();
        Port::ProtectedSaves::Reset();
    }
    OSPfs& Pfs() { return mPfs; }

private:
    static void Write(const std::string& path, const Bytes& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the constructor points the environment at the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Fakes::TemporaryFolder mFolder;
    // Set by its initialiser, so pacing is already off when the constructor body calls
    // osDovelInit.
    Fakes::ScopedEnv mTiming{"PORT_DOVK_TIMING", "0"};
    // Optional, because the variable is to be set only once the constructor body has written the
    // file it names.
    std::optional<Fakes::ScopedEnv> mRom;
    std::optional<Fakes::ScopedEnv> mSave;
    OSPfs mPfs{};
};

void BM_DovelRead8KiB(benchmark::State& state) {
    BenchCart cart("quenlow-bench-dovel-read");
    Bytes buffer(0x2000);
    for (auto _ : state) {
        // 0x2000 bytes from 0xA000 reach up to 0xBFFF, the whole cartridge RAM window in a single
        // call.
        osDovelReadWrite(&cart.Pfs(), 0, 0xA000, buffer.data(), static_cast<u16>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x2000);
}
// Real time, so that any waiting inside the call counts as well as the CPU time; the plain copy
// below uses the same clock to stay comparable.
BENCHMARK(BM_DovelRead8KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Copy8KiB(benchmark::State& state) {
    Bytes source(0x2000, 0x5A);
    Bytes buffer(0x2000);
    for (auto _ : state) {
        std::memcpy(buffer.data(), source.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 0x2000);
}
BENCHMARK(BM_Copy8KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DovelWrite256AndPowerOff(benchmark::State& state) {
    BenchCart cart("quenlow-bench-dovel-write");
    Bytes block(256);
    uint8_t round = 0;
    for (auto _ : state) {
        // The fill byte changes each iteration, so a block never equals the one written just
        // before it; after 255 the counter wraps to 0, which still differs.
        std::memset(block.data(), ++round, block.size());
        osDovelReadWrite(&cart.Pfs(), 1, 0xA100, block.data(), static_cast<u16>(block.size()));
        osDovelPower(&cart.Pfs(), 0);
    }
}
BENCHMARK(BM_DovelWrite256AndPowerOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProtectedSave32KiBReference(benchmark::State& state) {
    const Fakes::TemporaryFolder folder("quenlow-bench-dovel-reference");
    Bytes save(0x8000, 0x11);
    const std::string path = folder.File("uzo.sav");
    Port::ProtectedSaves::Reset();
    std::string error;
    for (auto _ : state) {
        // Changing one byte makes each save differ from the previous one, so the reference does
        // not rewrite identical data.
        save[0]++;
        Port::WriteProtectedSave(path, save.data(), save.size(), error);
    }
    Port::ProtectedSaves::Reset();
}
BENCHMARK(BM_ProtectedSave32KiBReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds a creature from its number alone, so runs are repeatable. Species runs from 1 to 150 and
// then starts over, and the first letter of the nickname repeats every 26. The otId stays distinct
// for the numbers used here: the largest, 339, gives 12543, well within 16 bits.
Fakes::TobikSaves::Creature BenchCrin(size_t n) {
    Fakes::TobikSaves::Creature c;
    c.species = static_cast<uint8_t>(1 + n % 150);
    c.otId = static_cast<uint16_t>(n * 37);
    // The cast keeps bits 16 to 31 of the product, which scatters neighbouring numbers: n = 1
    // gives 0x9E37.
    c.genes = static_cast<uint16_t>(n * 2654435761u >> 16);
    c.nick = {static_cast<uint8_t>(0x80 + n % 26), 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    c.ot = {0x80, 0x92, 0x87};
    return c;
}

void BM_WesternViewRoundTrip(benchmark::State& state) {
    TobikSaveConvert::KeepStoreInMemoryForTesting();
    std::vector<Fakes::TobikSaves::Creature> party;
    for (size_t i = 0; i < 6; ++i) {
        party.push_back(BenchCrin(i));
    }
    std::vector<std::vector<Fakes::TobikSaves::Creature>> boxes(12);
    for (size_t i = 0; i < 240; ++i) {
        // Twenty creatures fill each of the 12 boxes, with i = 239 landing in box 11. Numbering
        // from 100 keeps them apart from the party's 0 to 5.
        boxes[i / 20].push_back(BenchCrin(100 + i));
    }
    const Bytes west =
        Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kWestern, {0x91, 0x84, 0x83}, party, boxes, 0, true);
    TobikSaveConvert::Context ctx;
    for (auto _ : state) {
        // JpToWest writes back into the copy, so each iteration starts from the untouched save and
        // does the same work.
        Bytes copy = west;
        Bytes view;
        TobikSaveConvert::WestToJp(ctx, copy, view);
        view[0x2842] ^= 0x01; // another selected box: the boxes are written back
        benchmark::DoNotOptimize(TobikSaveConvert::JpToWest(ctx, view, copy));
    }
    TobikSaveConvert::ResetStore();
}
BENCHMARK(BM_WesternViewRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NamesStoreLoad10000(benchmark::State& state) {
    const Fakes::TemporaryFolder folder("quenlow-bench-western-store");
    TobikSaveConvert::NameMap entries;
    for (uint32_t i = 0; i < 10000; ++i) {
        // The first two bytes hold i in full, so all 10,000 keys are distinct and emplace drops
        // none. For i = 300 the key starts 0x01, 0x2C, 0x34, 0x3C.
        TobikSaveConvert::ByteString key = {static_cast<uint8_t>(i >> 8),
                                            static_cast<uint8_t>(i),
                                            static_cast<uint8_t>(i * 7),
                                            static_cast<uint8_t>(i * 13),
                                            '|',
                                            0x60,
                                            0x61,
                                            0x62,
                                            '|',
                                            0x63};
        entries.emplace(key, TobikSaveConvert::NamePair{{0x80, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4}, {0x80, 0x92, 0x87}});
    }
    const std::string text = TobikSaveConvert::FormatStore(entries);
    // The store's name is the save path set below with .western appended; the two must stay in
    // step or the lookup finds no entries. The save file itself is not created.
    std::ofstream(folder.File("tarvel.sra.western"), std::ios::binary) << text;
    Fakes::ScopedEnv sram("PORT_SRAM_FILE", folder.File("tarvel.sra"));
    for (auto _ : state) {
        // Forgetting the loaded entries makes the next query read the file again; otherwise only
        // the first iteration would measure a load.
        TobikSaveConvert::ResetStore();
        benchmark::DoNotOptimize(Port_TobikCrinIsWestern(0x0102, 0x0304));
    }
    TobikSaveConvert::ResetStore();
}
BENCHMARK(BM_NamesStoreLoad10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
