#pragma once

#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"

#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RastraTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace GfxTranslateTest {

// The end-of-list command word.
constexpr uint32_t kEnd = 0xDF000000;
// A console address inside a blob the tests map.
constexpr uint32_t kBlob = 0x30000000;

using Rastra::RastraGfx;

// Raw console bytes, big-endian, in a heap block of exactly the size written (so a read past it is a fault the
// sanitizer sees).
class RawBytes {
public:
    RawBytes& Cmd(uint32_t w0, uint32_t w1) {
        Word(w0);
        Word(w1);
        return *this;
    }
    RawBytes& Word(uint32_t w) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            mBytes.push_back(static_cast<uint8_t>(w >> shift));
        }
        return *this;
    }
    RawBytes& Half(uint16_t h) {
        mBytes.push_back(static_cast<uint8_t>(h >> 8));
        mBytes.push_back(static_cast<uint8_t>(h));
        return *this;
    }
    RawBytes& Byte(uint8_t b) {
        mBytes.push_back(b);
        return *this;
    }
    size_t Size() const { return mBytes.size(); }
    // Copies the bytes into their own exact-size block; the block lives as long as this object.
    uint8_t* Place() {
        mBlock = std::make_unique<uint8_t[]>(mBytes.size());
        std::memcpy(mBlock.get(), mBytes.data(), mBytes.size());
        return mBlock.get();
    }
    uint8_t* Data() const { return mBlock.get(); }

private:
    std::vector<uint8_t> mBytes;
    std::unique_ptr<uint8_t[]> mBlock;
};

class TranslateFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        Rastra::InstallServices({});
        Port::AddressMap::Reset();
        Port::GfxTranslate::Reset();
    }

    // Registers the bytes as a raw blob and returns the console address of their first byte.
    static uint32_t MapBlob(RawBytes& bytes) {
        uint8_t* host = bytes.Data() != nullptr ? bytes.Data() : bytes.Place();
        return Port_VAlloc(host, static_cast<uint32_t>(bytes.Size()), 0);
    }

    // The translation of the list at `addr`. A missing one fails the test and reads as zeroed records, so that the
    // test goes on to fail cleanly.
    static const RastraGfx* Translate(uint32_t addr) {
        const auto* list = static_cast<const RastraGfx*>(Port_GfxPrepareDL(addr));
        if (list == nullptr) {
            ADD_FAILURE() << "no translation of the list at 0x" << std::hex << addr;
            static const RastraGfx sEnds[16] = {};
            return sEnds;
        }
        return list;
    }

    static uint8_t Op(const RastraGfx& g) { return static_cast<uint8_t>(g.words.w0 >> 24); }

public:
    // For suites that build console lists without deriving from the fixture.
    static void ResetAllPublic() { ResetAll(); }
    static uint32_t MapBlobPublic(RawBytes& bytes) { return MapBlob(bytes); }
};

} // namespace GfxTranslateTest
