/*
 * Measures how long a full save image takes to be put back into byte order and to go through a
 * dictionary and back, and what single creatures and transfers cost. MadeUpTables supplies names
 * and index maps, FullSave fills an image from them, and TheSetup builds both once and lends the
 * same read-only image to the benchmarks. Setup installs the tables globally, so TheSetup has to
 * run before anything is decoded. The whole-save and encoding benchmarks compare their result with
 * the input after the timed loop, so a fast but wrong conversion ends in an error.
 */
#include "port/devices/frist_sram.h"
#include "save_model/tarvel_save.h"

#include "fakes/SramImages.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

namespace ts = tarvel_save;
using Bytes = std::vector<uint8_t>;

// Made-up creature data of realistic shape: a name for every species, move and item, index maps that scatter
// the species over the internal indexes.
ts::gamedata::Tables MadeUpTables() {
    static const char* const kSyllables[] = {"VOR", "PLI", "TAR", "ZEL", "KA", "MO", "RIN", "DA", "SU", "BEX"};
    // Each syllable is picked from k plus the length so far, and k shrinks to a third each time.
    // For n = 1 and salt = 1, k = 8 gives SU, then k = 2 plus length 2 gives KA, so the name is
    // SUKA1. The number at the end keeps names of one kind distinct even when their syllables
    // repeat.
    const auto name = [](int n, int salt) {
        std::string text;
        for (int k = n * 7 + salt; text.size() < 8; k /= 3) {
            text += kSyllables[(k + static_cast<int>(text.size())) % 10];
            if (k < 3) {
                break;
            }
        }
        return text + std::to_string(n);
    };
    ts::gamedata::Tables t = ts::gamedata::Placeholders();
    for (int n = 1; n <= 151; n++) {
        t.SPECIES[static_cast<size_t>(n)] = name(n, 1);
        t.BASE[static_cast<size_t>(n)] = {
            static_cast<uint8_t>(40 + n % 60), 50, 55, 60, 65, 0, 20, 45, 64, {1, 2, 0, 0},
            static_cast<uint8_t>(n % 6)};
        // 37 and 190 share no factor, so the 151 species land on 151 different indexes within 1 to
        // 190; species 1 gets 38 and species 6 gets 33. A factor in common could put two species
        // on one index and break the reverse map.
        const int index = (n * 37) % 190 + 1;
        t.CATALON_TO_INDEX[static_cast<size_t>(n)] = static_cast<uint8_t>(index);
    }
    // Must come before the reverse map is written: the 39 indexes that no species claims keep this
    // mark.
    for (int i = 1; i <= 190; i++) {
        t.INDEX_TO_CATALON[static_cast<size_t>(i)] = ts::gamedata::kNoSpecies;
    }
    for (int n = 1; n <= 151; n++) {
        t.INDEX_TO_CATALON[t.CATALON_TO_INDEX[static_cast<size_t>(n)]] = static_cast<uint8_t>(n);
    }
    for (int m = 1; m <= 165; m++) {
        t.MOVES[static_cast<size_t>(m)] = name(m, 2) + " MOVE";
        t.MOVE_DATA[static_cast<size_t>(m)] = {0, 40, 0, 255, static_cast<uint8_t>(5 + m % 36)};
    }
    for (int i = 1; i <= 83; i++) {
        t.ITEMS[static_cast<size_t>(i)] = name(i, 3);
    }
    return t;
}

// One creature as the game stores it: a known species, four moves with MP, experience, genes and two names.
void PutCreature(uint8_t* c, const ts::gamedata::Tables& t, std::mt19937& random) {
    const int n = static_cast<int>(random() % 151) + 1;
    // The record holds the internal index, not the species number drawn above.
    c[0] = t.CATALON_TO_INDEX[static_cast<size_t>(n)];
    c[1] = 0;
    c[2] = static_cast<uint8_t>(20 + random() % 200);
    c[3] = static_cast<uint8_t>(5 + random() % 95);
    // Move numbers stay within the 165 filled table entries, and the bytes from 29 on stay below
    // 64, which leaves their top two bits clear.
    for (int i = 0; i < 4; i++) {
        c[8 + i] = static_cast<uint8_t>(1 + random() % 165);
        c[29 + i] = static_cast<uint8_t>(random() % 64);
    }
    c[12] = static_cast<uint8_t>(random());
    c[13] = static_cast<uint8_t>(random());
    c[15] = static_cast<uint8_t>(random());
    for (int i = 17; i < 29; i++) {
        c[i] = static_cast<uint8_t>(random());
    }
    const uint8_t nick[6] = {0x80, static_cast<uint8_t>(0x81 + random() % 40), 0xB3, 0x50, 0x50, 0x50};
    const uint8_t ot[6] = {0x8E, 0xA5, 0x93, 0x50, 0x50, 0x50};
    // The names take bytes 33 to 38 and 39 to 44, which ends the creature at the 45 bytes FullSave
    // uses as its stride.
    std::copy(nick, nick + 6, c + 33);
    std::copy(ot, ot + 6, c + 39);
}

// Every slot filled: sixteen teams of six, four boxes of thirty, four item boxes of a hundred, a list of a hundred
// and a suspended tournament.
Bytes FullSave(const ts::gamedata::Tables& t) {
    // A fixed seed gives the same image on every run, so timings can be compared.
    std::mt19937 random(3);
    Bytes image = Fakes::FreshSram();
    const auto fill = [&](size_t kind, int slot, size_t countAt, int count, size_t entriesAt, size_t stride) {
        for (int copy = 0; copy < 2; copy++) {
            uint8_t* record = Fakes::SramRecord(image, kind, slot, copy);
            // Copy 0 is built and sealed first; copy 1 then takes its bytes, seal included, and
            // draws no random numbers.
            if (copy == 1) {
                std::copy(Fakes::SramRecord(image, kind, slot, 0),
                          Fakes::SramRecord(image, kind, slot, 0) + Fakes::kSramKinds[kind].size, record);
                continue;
            }
            record[1] = 1;
            // Only the second byte of the count field is written, so a count must fit in 255.
            record[countAt + 1] = static_cast<uint8_t>(count);
            // Kind 3 has its count at byte 2, where this name would overwrite it.
            if (kind <= 2) {
                const uint8_t name[6] = {0x8E, 0xA5, 0x93, 0x50, 0, 0};
                std::copy(name, name + 6, record + 2);
            }
            for (int i = 0; i < count; i++) {
                uint8_t* entry = record + entriesAt + stride * static_cast<size_t>(i);
                if (stride == 2) {
                    entry[0] = static_cast<uint8_t>(1 + random() % 83);
                    entry[1] = static_cast<uint8_t>(1 + random() % 99);
                } else {
                    PutCreature(entry, t, random);
                }
            }
            // Sealed only once the name, count and entries are in place.
            Fakes::SealSramRecord(record, Fakes::kSramKinds[kind].size);
        }
    };
    for (int slot = 0; slot < 16; slot++) {
        fill(0, slot, 18, 6, 20, 45);
    }
    for (int slot = 0; slot < 4; slot++) {
        fill(1, slot, 18, 30, 20, 45);
        fill(2, slot, 10, 100, 12, 2);
    }
    fill(3, 0, 2, 100, 4, 45);
    fill(5, 0, 14, 6, 16, 45);
    return image;
}

struct Setup {
    Setup() {
        // The tables go in first, because the next line reads them back through Current().
        ts::gamedata::Set(MadeUpTables());
        save = FullSave(ts::gamedata::Current()->tables());
    }
    Bytes save;
};

const Setup& TheSetup() {
    // Built on the first call and reused, as a benchmark function may be entered several times.
    // Callers fetch it before their loop, which keeps the building out of the timing.
    static const Setup setup;
    return setup;
}

// Goal: below 1 ms for a file in another byte order (every candidate order is scored).
void BM_NormalizeWordSwappedSave(benchmark::State& state) {
    const Bytes& save = TheSetup().save;
    Bytes swapped(save.size());
    // i ^ 3 reverses each group of four bytes: 0 swaps with 3, 1 with 2, 4 with 7. The size has to
    // be a multiple of four, or the last group would read past the end.
    for (size_t i = 0; i < save.size(); i++) {
        swapped[i] = save[i ^ 3];
    }
    Bytes out;
    std::string error;
    for (auto _ : state) {
        FristSram::Order order{};
        benchmark::DoNotOptimize(FristSram::Normalize(swapped, out, &order, error));
    }
    if (out != save) {
        state.SkipWithError("the save did not come back");
    }
}
BENCHMARK(BM_NormalizeWordSwappedSave)->Unit(benchmark::kMicrosecond);

// Goal: ToDict and FromDict of a full save together below 5 ms.
void BM_DictionaryRoundTripOfAFullSave(benchmark::State& state) {
    const ts::SaveFile file(TheSetup().save);
    Bytes back;
    for (auto _ : state) {
        const nlohmann::json dictionary = file.ToDict();
        back = ts::SaveFile::FromDict(dictionary).data;
        benchmark::DoNotOptimize(back.data());
    }
    if (back != file.data) {
        state.SkipWithError("the save did not come back");
    }
}
BENCHMARK(BM_DictionaryRoundTripOfAFullSave)->Unit(benchmark::kMillisecond);

// Goal: below 10 µs each.
void BM_CreatureDecode(benchmark::State& state) {
    // 20 is where FullSave puts the entries of kind 0, so this is the first creature of the first
    // team, given that its record opens the image.
    const uint8_t* creature = TheSetup().save.data() + 20;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ts::vorplin::Crin()->decode(creature));
    }
}
BENCHMARK(BM_CreatureDecode)->Unit(benchmark::kMicrosecond);

void BM_CreatureEncode(benchmark::State& state) {
    const uint8_t* creature = TheSetup().save.data() + 20;
    const nlohmann::json decoded = ts::vorplin::Crin()->decode(creature);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ts::vorplin::Crin()->encode(decoded));
    }
    // Encoded once more outside the timing, to check all 45 bytes.
    if (ts::vorplin::Crin()->encode(decoded) != Bytes(creature, creature + 45)) {
        state.SkipWithError("the creature did not come back");
    }
}
BENCHMARK(BM_CreatureEncode)->Unit(benchmark::kMicrosecond);

// The SRAM device converts every 4096-byte transfer between the file's order and the game's.
void BM_FieldConversionOfATransfer(benchmark::State& state) {
    // A private copy, since the conversion writes in place and the shared image must not change.
    Bytes chunk(TheSetup().save.begin(), TheSetup().save.begin() + 4096);
    for (auto _ : state) {
        FristSram::ToHost(chunk.data(), 0, chunk.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FieldConversionOfATransfer);

} // namespace
