/*
 * Gathers byte blocks with their console addresses and publishes them through one global table
 * pointer. Call Add for every block, then Install once, then At to look addresses up. The tables
 * point into this object, so it must outlive their use.
 */
#pragma once

#include "port/lift/frist_lift.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Fakes {

// Blocks of bytes in the lifted storage of the resident image: once installed, each block's console address
// resolves to its host copy, until this object goes.
class LiftedBytes {
public:
    LiftedBytes() = default;
    ~LiftedBytes() {
        // An object that was never installed leaves alone whatever tables another one has set.
        if (mInstalled) {
            Port::Lift::SetTables(nullptr);
        }
    }
    // A copy's mTables would still point into the original's arrays and symbols.
    LiftedBytes(const LiftedBytes&) = delete;
    LiftedBytes& operator=(const LiftedBytes&) = delete;

    void Add(uint32_t addr, std::vector<uint8_t> bytes) {
        auto storage = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
        const auto size = static_cast<uint32_t>(storage->size());
        // The raw data pointer stays valid because mStorage takes over the vector's owner, not its
        // bytes.
        mSyms.push_back({addr, size, size, 0, 0, 1, 0, storage->data()});
        mStorage.push_back(std::move(storage));
    }

    void Install() {
        std::sort(mSyms.begin(), mSyms.end(), [](const FLiftSym& a, const FLiftSym& b) { return a.addr < b.addr; });
        // Takes mSyms' pointer and count as they stand, so a later Add would not be reflected.
        mTables = {mImages,
                   1,
                   mSyms.data(),
                   static_cast<uint32_t>(mSyms.size()),
                   mTypes,
                   1,
                   mOps,
                   1,
                   nullptr,
                   0,
                   nullptr,
                   0,
                   nullptr,
                   0,
                   -1};
        Port::Lift::SetTables(&mTables);
        mInstalled = true;
    }

    const uint8_t* At(uint32_t addr) const { return reinterpret_cast<const uint8_t*>(FLift_Resolve(addr)); }

private:
    const FLiftImage mImages[1] = {{"resident", 0x80000000u, 0}};
    const FLiftType mTypes[1] = {{1, 1, 0, 1}};
    const FLiftOp mOps[1] = {{FLIFT_SCALAR, 0, 0, 1, 1, 1, 1, -1, 0, 0, 0, 0}};
    std::vector<FLiftSym> mSyms;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mStorage;
    Port::Lift::Tables mTables{};
    bool mInstalled = false;
};

} // namespace Fakes
