/*
 * Builds display lists for tests by chaining Add, Op and End, each of which appends one record and
 * returns the same list. The free functions below make matrices and vertices in the interpreter's
 * types. Nothing closes a list by itself, so End has to come last.
 */
#pragma once

#include "rastra/interpreter/RastraTypes.h"

#include <cstdint>
#include <vector>

namespace Fakes {

// A display list built in code: 16-byte native records.
class DisplayList {
public:
    DisplayList& Add(uint64_t w0, uint64_t w1 = 0) {
        mCmds.push_back(Rastra::RastraGfx{{static_cast<uintptr_t>(w0), static_cast<uintptr_t>(w1)}});
        return *this;
    }
    // The mask keeps high bits of low24 out of the opcode byte; Op(0xDF) gives w0 = 0xDF000000.
    DisplayList& Op(uint8_t opcode, uint32_t low24 = 0, uint64_t w1 = 0) {
        return Add((uint64_t{opcode} << 24) | (low24 & 0xFFFFFF), w1);
    }
    DisplayList& End() { return Op(0xDF); }
    // Adding a command may reallocate the vector, so pointers from here, operator[] or Addr hold
    // only until the next Add.
    Rastra::RastraGfx* Data() { return mCmds.data(); }
    Rastra::RastraGfx& operator[](size_t i) { return mCmds[i]; }
    size_t Size() const { return mCmds.size(); }
    uintptr_t Addr(size_t i = 0) { return reinterpret_cast<uintptr_t>(&mCmds[i]); }

private:
    std::vector<Rastra::RastraGfx> mCmds;
};

// The console's fixed-point matrix from a float one.
inline Rastra::MtxS ToMtx(const float m[4][4]) {
    Rastra::MtxS out{};
    for (int e = 0; e < 16; e += 2) {
        const auto a = static_cast<int32_t>(m[e / 4][e % 4] * 65536.0f);
        const auto b = static_cast<int32_t>(m[(e + 1) / 4][(e + 1) % 4] * 65536.0f);
        // Integer halves fill the first eight words, fractions the last eight: 1.5 and -0.25
        // become 0x00018000 and 0xFFFFC000, stored as 0x0001FFFF and 0x8000C000.
        out.m[e / 2] =
            static_cast<int32_t>((static_cast<uint32_t>(a) & 0xFFFF0000u) | (static_cast<uint32_t>(b) >> 16));
        out.m[8 + e / 2] =
            static_cast<int32_t>((static_cast<uint32_t>(a) << 16) | (static_cast<uint32_t>(b) & 0xFFFFu));
    }
    return out;
}

// A float matrix that only moves by (x, y, z).
inline Rastra::MtxF Translation(float x, float y, float z) {
    return Rastra::MtxF{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

inline Rastra::MtxS Identity() {
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    return ToMtx(id);
}

inline Rastra::RastraVtx Vtx(int16_t x, int16_t y, int16_t z, int16_t s = 0, int16_t t = 0, uint8_t r = 255,
                             uint8_t g = 255, uint8_t b = 255, uint8_t a = 255) {
    Rastra::RastraVtx v{};
    v.v.ob[0] = x;
    v.v.ob[1] = y;
    v.v.ob[2] = z;
    v.v.tc[0] = s;
    v.v.tc[1] = t;
    v.v.cn[0] = r;
    v.v.cn[1] = g;
    v.v.cn[2] = b;
    v.v.cn[3] = a;
    return v;
}

} // namespace Fakes
