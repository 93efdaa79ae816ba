/*
 * Turns the block of big-endian rental creatures and preset teams into host byte order and hands
 * out typed pointers into it. Port_SwapFreeBattleRentals converts the block in place, and
 * FreeBattle_BindRentalData only sets the three shared pointers and converts nothing. The swap has
 * to run exactly once per loaded block, since a second pass on a little-endian host would turn the
 * fields back.
 */
#include "game/modes/free_battle/free_battle.h"

#include "lumo/utils/ByteOrder.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// Fields must be 2 or 4 bytes wide, because any size other than 2 takes the 32-bit load. Bytes 01
// 2C become 300.
template <typename T> void FbRentalSwapField(T& field) {
    u8 bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    if constexpr (sizeof(T) == 2) {
        field = Lumo::LoadBe16(bytes);
    } else {
        field = Lumo::LoadBe32(bytes);
    }
}

} // namespace

extern "C" {

BattleCrin* sRentalsLv50To55 = nullptr;
BattleCrin* sRentalsLv1To30 = nullptr;
FreeBattlePresetTeam* sPresetTeams = nullptr;

void Port_SwapBattleCrin(BattleCrin* crin) {
    FbRentalSwapField(crin->hp);
    FbRentalSwapField(crin->otId);
    FbRentalSwapField(crin->exp);
    for (u16& e : crin->statExp) {
        FbRentalSwapField(e);
    }
    FbRentalSwapField(crin->genes);
    FbRentalSwapField(crin->maxHp);
    FbRentalSwapField(crin->attack);
    FbRentalSwapField(crin->defense);
    FbRentalSwapField(crin->speed);
    FbRentalSwapField(crin->special);
}

// Returns 0 with the block untouched when it is null or too short, 1 once everything is converted.
s32 Port_SwapFreeBattleRentals(void* block, size_t size) {
    if (block == nullptr || size < FREE_BATTLE_SEGMENT_BYTES) {
        SPDLOG_ERROR("[free battle] rental block of {} bytes, {} needed: left as loaded", block != nullptr ? size : 0,
                     FREE_BATTLE_SEGMENT_BYTES);
        return 0;
    }
    auto* bytes = static_cast<u8*>(block);
    auto* rentals = reinterpret_cast<BattleCrin*>(bytes);
    // Both rental lists lie back to back, level 50 first, so one loop covers them.
    for (s32 i = 0; i < FREE_BATTLE_RENTALS_LV50 + FREE_BATTLE_RENTALS_LV1_30; i++) {
        Port_SwapBattleCrin(&rentals[i]);
    }
    auto* presets = reinterpret_cast<FreeBattlePresetTeam*>(bytes + FREE_BATTLE_PRESET_OFFSET);
    for (s32 i = 0; i < FREE_BATTLE_PRESET_TEAMS; i++) {
        FreeBattlePresetTeam& team = presets[i];
        FbRentalSwapField(team.unk_00);
        FbRentalSwapField(team.trainerId);
        FbRentalSwapField(team.name);
        for (BattleCrin& crin : team.crins) {
            Port_SwapBattleCrin(&crin);
        }
    }
    return 1;
}

// A null block clears all three pointers. Otherwise they point into the block, which must outlive
// their use.
void FreeBattle_BindRentalData(u8* block) {
    sRentalsLv50To55 = block != nullptr ? reinterpret_cast<BattleCrin*>(block) : nullptr;
    sRentalsLv1To30 = block != nullptr ? reinterpret_cast<BattleCrin*>(block) + FREE_BATTLE_RENTALS_LV50 : nullptr;
    sPresetTeams =
        block != nullptr ? reinterpret_cast<FreeBattlePresetTeam*>(block + FREE_BATTLE_PRESET_OFFSET) : nullptr;
}

} // extern "C"
