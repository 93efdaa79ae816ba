/*
 * Decodes big-endian console records into the particle descriptors held in one global state. Load
 * clears that state, reads the whole table through the given reader and fills the slots in order;
 * the kind of an entry decides whether its payload becomes a child record, a draw callback or
 * nothing. Child records and their set-up words sit in arrays of the same state under the entry's
 * index, so the descriptors point into the state itself.
 */
#include "game/battle/anim/particle_descriptor_table.h"

#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_fragment_bytes.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/lift/frist_lift.h"

ParticleDescriptorsState gParticleDescriptors;
[[maybe_unused]] const bool kParticleDescriptorsRegistered =
    Lumo::StateRecords::Register("particle descriptors", gParticleDescriptors);

namespace {

constexpr s32 kDescriptorSlots = PARTICLE_DESCRIPTOR_TABLE_ENTRIES;
// DescriptorSlot relies on this sum: slot 85, the last, must map to the final array index, 84.
static_assert(kDescriptorSlots == BATTLE_ANIM_PARTICLE_DESCRIPTORS + 1, "the default descriptor and the table's");

// Slot 0 is the default descriptor and the others shift down by one, so slot 27 is array index 26.
ParticleDescriptor& DescriptorSlot(s32 i) {
    return i == 0 ? gParticleDescriptors.defaultParticleDescriptor
                  : gParticleDescriptors.battleAnimParticleDescriptors[i - 1];
}

// A callback by console address; 0 is none, one the function table does not know is left out.
void* DescriptorFunction(u32 addr, s32 entry) {
    if (addr == 0) {
        return nullptr;
    }
    void* fn = FLift_FindFunc(addr);
    if (fn == nullptr) {
        Battle_ReportFault(BattleFault::UnmappedCall,
                           "particle descriptor {} names routine 0x{:08X}, which is not known; it is not called", entry,
                           addr);
    }
    return fn;
}

// False means no record was read and the child was not touched; Load then gives the descriptor a
// null payload.
bool DescriptorFillChild(s32 i, u32 addr, ParticleDescriptorTable::ConsoleBytes read) {
    const u8* bytes = addr != 0 ? read(addr, PARTICLE_DESCRIPTOR_CHILD_CONSOLE_BYTES) : nullptr;
    if (bytes == nullptr) {
        return false;
    }
    ParticleDescriptorChild& child = gParticleDescriptors.descriptorChildren[static_cast<size_t>(i)];
    child.drawMode = static_cast<s16>(Lumo::LoadBe16(bytes));
    child.renderSetup = static_cast<s16>(Lumo::LoadBe16(bytes + 2));
    child.setupCallback = reinterpret_cast<ParticleSetupCallback>(DescriptorFunction(Lumo::LoadBe32(bytes + 4), i));
    child.drawCallback = reinterpret_cast<ParticleDrawCallback>(DescriptorFunction(Lumo::LoadBe32(bytes + 8), i));
    // Cleared first, so that an address of 0 or an unreadable one leaves no argument.
    child.setupArg = nullptr;
    const u32 argAddr = Lumo::LoadBe32(bytes + 12);
    if (const u8* arg = argAddr != 0 ? read(argAddr, 4) : nullptr) {
        // The word is a texture's console address: handed on as the host pointer it stands for.
        const u32 texture = Lumo::LoadBe32(arg);
        const uintptr_t host = texture != 0 ? FLift_Resolve(texture) : 0;
        // Stored in the state because the child keeps a pointer to the word, which a local could
        // not outlive. An address that does not resolve is kept as its console value.
        gParticleDescriptors.descriptorSetupArgs[static_cast<size_t>(i)] = host != 0 ? host : texture;
        child.setupArg = &gParticleDescriptors.descriptorSetupArgs[static_cast<size_t>(i)];
    }
    return true;
}

} // namespace

extern "C" s32 BattleAnim_LoadParticleDescriptors(u32 table, u32 renderModeDL0, u32 renderModeDL1) {
    return ParticleDescriptorTable::Load(table, renderModeDL0, renderModeDL1, BattleFragment_ConsoleBytes);
}

s32 ParticleDescriptorTable::Load(u32 table, u32 renderModeDL0, u32 renderModeDL1, ConsoleBytes read) {
    // Done before the read, so that a failed load leaves an empty table and not the entries of the
    // previous one.
    Reset();
    // One read of 8 * 86 = 688 bytes: the table is there as a whole or not at all.
    const u8* bytes = read(table, PARTICLE_DESCRIPTOR_CONSOLE_BYTES * kDescriptorSlots);
    if (bytes == nullptr) {
        return 0;
    }
    // The lists stay console addresses: the call translates them.
    gParticleDescriptors.particleRenderModeDL0 = reinterpret_cast<const Gfx*>(static_cast<uintptr_t>(renderModeDL0));
    gParticleDescriptors.particleRenderModeDL1 = reinterpret_cast<const Gfx*>(static_cast<uintptr_t>(renderModeDL1));
    for (s32 i = 0; i < kDescriptorSlots; i++) {
        // Entries are 8 bytes apart, so entry 3 starts at byte 24.
        const u8* entry = bytes + static_cast<ptrdiff_t>(i) * PARTICLE_DESCRIPTOR_CONSOLE_BYTES;
        ParticleDescriptor& d = DescriptorSlot(i);
        d.kind = static_cast<s16>(Lumo::LoadBe16(entry));
        d.chained = static_cast<s16>(Lumo::LoadBe16(entry + 2));
        const u32 payload = Lumo::LoadBe32(entry + 4);
        if (d.kind == PARTICLE_DESCRIPTOR_CHILD) {
            d.payload.child = DescriptorFillChild(i, payload, read)
                                  ? &gParticleDescriptors.descriptorChildren[static_cast<size_t>(i)]
                                  : nullptr;
        } else if (d.kind == PARTICLE_DESCRIPTOR_DRAW) {
            d.payload.draw = reinterpret_cast<ParticleDrawCallback>(DescriptorFunction(payload, i));
        } else {
            // A kind that is neither child nor draw keeps its number but carries no pointer.
            d.payload.child = nullptr;
        }
    }
    // Counts slots, not usable entries: it is 86 even when some child records or callbacks were
    // left out.
    return kDescriptorSlots;
}

void ParticleDescriptorTable::Reset() {
    Lumo::StateRecords::Reset(gParticleDescriptors);
}
