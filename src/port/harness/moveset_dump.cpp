#include "port/harness/moveset_dump.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StringHelper.h"
#include "port/os/os_hooks.h"

#include <cstdio>
#include <string>

namespace Port::MoveCoverage {
namespace {

constexpr size_t kSpeciesFlagsByte = 24;

// Set at composition, before the ROM is loaded.
MovesetSeams sMovesetSeams;

bool EngineComplete(const MovesetSeams& s) {
    return s.loadBattleImage != nullptr && s.moveData != nullptr && s.speciesData != nullptr &&
           s.speciesRecords != nullptr && s.firstMoveLegal != nullptr && s.internalIndex != nullptr;
}

void WriteMoves(std::string& file, const uint8_t* moves) {
    file += "# M <move> <effect> <power> <type> <accuracy> <pp>\n";
    for (int k = 1; k <= kMoveCount; k++) {
        const uint8_t* m = moves + (k - 1) * kMoveRecordBytes;
        file += StringHelper::Sprintf("M %d %d %d %d %d %d\n", k, m[1], m[2], m[3], m[4], m[5]);
    }
}

void WriteSpecies(std::string& file, const MovesetSeams& s) {
    file += "# S <catalon> <handheld index> <flags> <hp> <atk> <def> <spd> <spc> <type1> <type2> <catch rate> "
            "<growth>\n";
    file += "# L <catalon> <move> <lowest legal level>\n";
    const uint8_t* data = s.speciesData();
    const uint8_t* records = s.speciesRecords();
    for (int d = 1; d <= kSpeciesCount; d++) {
        const uint8_t flags = records[(d - 1) * kSpeciesRecordBytes + kSpeciesFlagsByte];
        if ((flags & 1) == 0) {
            continue;
        }
        const uint8_t* sp = data + (d - 1) * kSpeciesDataBytes;
        file += StringHelper::Sprintf("S %d %d %d %d %d %d %d %d %d %d %d %d\n", d, s.internalIndex(d) & 0xFF, flags,
                                      sp[1], sp[2], sp[3], sp[4], sp[5], sp[6], sp[7], sp[8], sp[14]);
        for (int move = 1; move <= kMoveCount; move++) {
            for (int level = 1; level <= kMaxLevel; level++) {
                if (s.firstMoveLegal(d, level, move)) {
                    file += StringHelper::Sprintf("L %d %d %d\n", d, move, level);
                    break;
                }
            }
        }
    }
}

} // namespace

void SetMovesetSeams(const MovesetSeams& seams) {
    sMovesetSeams = seams;
}

} // namespace Port::MoveCoverage

extern "C" void Port_DumpMovesets(const char* path) {
    // Refused before the listing is worked out: a FIFO or a device in its place would take no file.
    if (std::string why; !Lumo::RegularFile::CanHoldFile(path, &why)) {
        std::fprintf(stderr, "[movesets] cannot write %s (%s)\n", path, why.c_str());
        Port::ExitProcessNow(1);
    }
    const Port::MoveCoverage::MovesetSeams& seams = Port::MoveCoverage::sMovesetSeams;
    if (!Port::MoveCoverage::EngineComplete(seams) || !seams.loadBattleImage()) {
        std::fprintf(stderr, "[movesets] no battle engine image\n");
        Port::ExitProcessNow(1);
    }
    std::string file = "# Tarvel Frist battle species and the moves its legality check accepts (PORT_DUMP_MOVESETS)\n";
    Port::MoveCoverage::WriteMoves(file, seams.moveData());
    Port::MoveCoverage::WriteSpecies(file, seams);
    // Written whole at the end: a full disk or a vanished folder cannot leave half a listing that claims to be
    // complete. A dump is the program's own file: a link in its place is refused, not written through.
    if (!Lumo::AtomicFile::WriteOwn(path, file).Written()) {
        std::fprintf(stderr, "[movesets] cannot write %s\n", path);
        Port::ExitProcessNow(1);
    }
    std::fprintf(stderr, "[movesets] written to %s\n", path);
}
