#pragma once

#include "game/math/color.h"
#include "game/math/matrix.h"
#include "game/math/vector_math.h"

#include "fakes/ByteVectors.h"
#include "fakes/Kiv9Encoder.h"
#include "fakes/TemporaryFolder.h"
#include "port/devices/rom_image.h"
#include "port/gfx/gfx_services.h"
#include "port/lift/frist_lift.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace MathTesting {

// Where the lightness curves lie in the synthetic image: in a range of their own, or 308 bytes ahead of the sine
// table, as in the game, so that every row past the first runs on into the sine table's bytes.
enum class CurvesLayout { Own, RunOnIntoSine };

// The game's math tables as the data lifting fills them from a synthetic ROM: sine and arctangent tables computed
// from the host's sin and atan, sixteen lightness curves (Curve below), the billboard offset (1, 2, 3) and the
// zero-length message. The ROM and the lifting tables are forgotten again at the end.
class LiftedMathTables {
public:
    static constexpr u32 kOffsetAddr = 0x80000100;
    static constexpr u32 kOwnCurvesAddr = 0x80001000;
    static constexpr u32 kSineAddr = 0x80004000;
    static constexpr u32 kArctanAddr = 0x8000A000;
    static constexpr u32 kMessageAddr = 0x8000B000;
    static constexpr u32 kCurvesBytes = sizeof D_8006BBB0;
    static constexpr u32 kCurvesRunOn = 308;
    static constexpr const char* kMessage = "zero-length vector\n";

    // Row r rises from r x 4096 by 16 a column.
    static u16 Curve(int row, int column) { return static_cast<u16>(row * 4096 + column * 16); }
    static f32 Sine(int i) { return static_cast<f32>(std::sin(2.0 * std::numbers::pi * i / 4096.0)); }
    static u16 Arctan(int i) {
        return static_cast<u16>(std::lround(std::atan(i / 1024.0) * 65536.0 / (2.0 * std::numbers::pi)));
    }

    explicit LiftedMathTables(CurvesLayout layout = CurvesLayout::Own) {
        const u32 curvesAddr = layout == CurvesLayout::Own ? kOwnCurvesAddr : kSineAddr - kCurvesRunOn;
        mSyms[0] = {kOffsetAddr, 12, 3, kF32, 0, 0, Rom(kOffsetAddr), &D_80060450};
        mSyms[1] = {curvesAddr, kCurvesBytes, kCurvesBytes / 2, kU16, 0, 0, Rom(curvesAddr), D_8006BBB0};
        mSyms[2] = {kSineAddr, 5120 * 4, 5120, kF32, 0, 0, Rom(kSineAddr), gSineTable};
        mSyms[3] = {kArctanAddr, 1036 * 2, 1036, kU16, 0, 0, Rom(kArctanAddr), gArctanTable};
        mSyms[4] = {kMessageAddr, sizeof D_8007DB30, sizeof D_8007DB30, kByte, 0, 0, Rom(kMessageAddr), D_8007DB30};
        mTables = {mImages, 1, mSyms, 5, mTypes, 3, mOps, 3, nullptr, 0, nullptr, 0, nullptr, 0, -1};

        std::vector<u8> rom(Rom(kMessageAddr) + sizeof D_8007DB30, 0);
        const f32 offset[3] = {1, 2, 3};
        for (int i = 0; i < 3; i++) {
            Fakes::PutBe32(rom, Rom(kOffsetAddr) + 4 * i, std::bit_cast<u32>(offset[i]));
        }
        // Written first: with the run-on layout, the sine table then overwrites all but the first 308 bytes.
        for (int row = 0; row < 16; row++) {
            for (int column = 0; column < 256; column++) {
                Fakes::PutBe16(rom, Rom(curvesAddr) + 512 * row + 2 * column, Curve(row, column));
            }
        }
        for (int i = 0; i < 5120; i++) {
            Fakes::PutBe32(rom, Rom(kSineAddr) + 4 * i, std::bit_cast<u32>(Sine(i)));
        }
        for (int i = 0; i <= 1024; i++) {
            Fakes::PutBe16(rom, Rom(kArctanAddr) + 2 * i, Arctan(i));
        }
        std::memcpy(rom.data() + Rom(kMessageAddr), kMessage, std::strlen(kMessage));
        mRom = rom;

        Port::RomImage::Reset();
        Port::GfxServices::Reset();
        Port::Lift::SetTables(&mTables);
        const std::string path = mFolder.File("math.qzb");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        EXPECT_TRUE(Port::LoadRom(path.c_str()));
        FLift_LoadImage(0);
    }

    ~LiftedMathTables() {
        Port::Lift::Reset();
        Port::RomImage::Reset();
        Port::GfxServices::Reset();
    }

    LiftedMathTables(const LiftedMathTables&) = delete;
    LiftedMathTables& operator=(const LiftedMathTables&) = delete;

    // The big-endian half-word of the synthetic image at a console address, as the console reads it.
    u16 ConsoleHalf(u32 addr) const { return Fakes::GetBe16(mRom, Rom(addr)); }

private:
    enum : s32 { kF32 = 0, kU16 = 1, kByte = 2 };

    static u32 Rom(u32 addr) { return addr - 0x80000000u; }

    const FLiftImage mImages[1] = {{"resident", 0x80000000u, 0}};
    const FLiftType mTypes[3] = {{4, 4, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 1}};
    const FLiftOp mOps[3] = {{FLIFT_SCALAR, 0, 0, 4, 1, 4, 4, -1, 0, 0, 0, 0},
                             {FLIFT_SCALAR, 0, 0, 2, 1, 2, 2, -1, 0, 0, 0, 0},
                             {FLIFT_SCALAR, 0, 0, 1, 1, 1, 1, -1, 0, 0, 0, 0}};
    FLiftSym mSyms[5] = {};
    Port::Lift::Tables mTables{};
    std::vector<u8> mRom;
    Fakes::TemporaryFolder mFolder;
};

} // namespace MathTesting
