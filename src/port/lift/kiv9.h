#pragma once

// The console's Kiv9 compression and the "PERS-SZP" container around it, decoded with every read and write
// bounded: a stream or container that points outside its own bytes, refers back before the start of the output or
// declares more output than the destination holds is refused with a reason, never half-trusted.
//
// Kiv9 stream (big-endian): "Kiv9", decompressed size, offset of the 2-byte back-reference table, offset of the
// byte stream, then 32-bit flag words read from the most significant bit down (1: literal byte, 0: back-reference).

#include <cstddef>
#include <cstdint>

namespace Port::Kiv9 {

constexpr size_t kStreamHeaderSize = 16;
constexpr size_t kContainerHeaderSize = 24;

struct Result {
    bool ok = false;
    size_t written = 0;          // bytes written to the destination (also when refused part-way)
    const char* error = nullptr; // why the stream was refused; null when ok
};

// The stream's own decompressed size; 0 when fewer than 16 bytes are given.
uint32_t DeclaredSize(const uint8_t* src, size_t srcSize);

// Decodes min(declared size, limit) bytes of the stream [src, src + srcSize) into [dst, dst + dstCapacity).
// Refused before anything is written when that size does not fit the destination or the header offsets lie
// outside the stream; refused part-way (output so far kept) when a read passes the stream's end or a
// back-reference reaches before the output's start.
Result Decode(const uint8_t* src, size_t srcSize, uint8_t* dst, size_t dstCapacity, size_t limit = SIZE_MAX);

// The "PERS-SZP" container header in host order.
struct Container {
    uint32_t headerSize = 0; // offset of the Kiv9 stream
    uint32_t size1 = 0;      // bytes the stream yields
    uint32_t size2 = 0;      // bytes the asset occupies (the rest is zero)
    uint32_t relocCount = 0; // 8-byte word patches after the header
};

// True when the bytes begin with the container's magic.
bool IsContainer(const uint8_t* bytes, size_t size);
// Reads and checks a container header held big-endian in the first bytes: the stream and the patch table must lie
// inside the container and size1 may not exceed size2. False with a reason otherwise.
bool ParseContainer(const uint8_t* bytes, size_t size, Container& out, const char** error);
// The same over a header already converted to host order in place (the game's loader converts it first).
bool ParseHostOrderContainer(const uint8_t* bytes, size_t size, Container& out, const char** error);

// Decodes a checked container into dst: the stream (up to size1), the word patches (each inside size2), then zero
// up to size2. The destination must hold size2 bytes.
Result DecodeContainer(const uint8_t* bytes, size_t size, const Container& header, uint8_t* dst, size_t dstCapacity);

} // namespace Port::Kiv9
