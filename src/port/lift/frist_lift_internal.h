#pragma once

// State shared by the lifting's image, conversion and resolver files. No lock: see frist_lift.h.

#include "lumo_box/Env.h"
#include "port/lift/frist_lift.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Port::Lift {

struct ImageBytes {
    bool found = false;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t dataEnd = 0;
    std::unique_ptr<uint8_t[]> owned; // a decompressed container
    bool operator==(const ImageBytes&) const = default;
};

struct LazyBlock {
    uint32_t addr;
    uint32_t qzxExt;
    uint32_t count;
    uint32_t rom;
    int32_t type; // -1: raw bytes
    int32_t image;
    std::unique_ptr<uint8_t[]> host;
    uint32_t hostSize;
    bool operator==(const LazyBlock&) const = default;
};

// The lifting's whole state; Reset (or SetTables) starts it afresh.
struct State {
    const Tables* tables = nullptr; // null: none (T() then reads empty tables)
    std::vector<ImageBytes> images;
    std::deque<LazyBlock> lazy;    // records never move once made
    std::vector<int8_t> bytesType; // memo: -1 unknown, 0 no, 1 yes
    std::vector<int8_t> pointerType;
    std::vector<uint32_t> symsByHost; // symbol indices sorted by host storage
    bool symsIndexed = false;
    std::unordered_map<const void*, uint32_t> funcByHost;
    bool funcsIndexed = false;
    bool wordArraysDone = false;
    uint32_t pointerTails = 0;
    uint32_t warnedUnknown = 0;
    int depth = 0;
    bool operator==(const State&) const = default;
};

State& S();
const Tables& T();

inline bool ValidType(int32_t type) {
    return type >= 0 && static_cast<uint32_t>(type) < T().typeCount;
}

const Lumo::EnvSwitch& TraceSwitch();
const Lumo::EnvSwitch& AuditSwitch();

// Image bytes (found or decompressed once) and where their data ends.
const ImageBytes& Image(int image);
// Lifts count elements of type (or ext raw bytes for type -1) from image bytes at rom into host storage.
void LiftRange(const ImageBytes& img, uint32_t rom, uint32_t ext, uint8_t* host, int32_t type, uint32_t count);

bool IsBytesType(int32_t type);
bool HasPointers(int32_t type);
// Host byte offset of a console byte offset within an array of type; -1 when it falls between fields.
int64_t Translate(int32_t type, uint32_t offset);
// The symbol whose [addr, addr + qzxExt] holds the address (the end counts), or null.
const FLiftSym* SymbolAt(uint32_t addr);
const FLiftPart* PartAt(uint32_t addr);
const FLiftFunc* FuncAt(uint32_t addr);

} // namespace Port::Lift
