/*
 * Runs the tobik_run program as a separate process on made-up cartridges and checks its exit
 * status, standard output and standard error. A test assembles a small machine program, writes it
 * to a temporary folder as a ROM file, runs the binary on it and reads the captured text from the
 * last run. Status 0 means the frames ran, or help was asked for; 1 means a refused command line
 * or file; 2 means the program trapped.
 */
#include "port/handheld/tobik_core.h"
#include "port/userfiles/digest.h"

#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Fakes::Tobik;

// Sends the zero-ended text at HL through the serial port, waiting for each transfer, then ends with `last`.
std::vector<u8> PrintLoop(u8 last) {
    // Jump distances are signed and count from the byte after the jump: 0x0E at 0x02 leads from
    // 0x04 to 0x12, 0xFA (-6) from 0x10 back to 0x0A, and 0xEE (-18) from 0x12 to 0x00. As all of
    // them are relative, the code works behind a prefix of any length, but an instruction added
    // inside it changes the distances.
    return {
        Op::LD_A_HLI,               // 0x00 loop
        Op::OR_A,                   //
        Op::JR_Z,     0x0E,         // to done
        Op::LDH_N_A,  Io::SB,       //
        Op::LD_A_N,   0x81,         //
        Op::LDH_N_A,  Io::SC,       //
        Op::LDH_A_N,  Io::SC,       // 0x0A wait
        Op::AND_N,    0x80,         //
        Op::JR_NZ,    0xFA,         // to wait
        Op::JR,       0xEE,         // to loop
        last,         Op::JR, 0xFD, // 0x12 done: `last`, then spin on it
    };
}

// Takes `first` by value, so the caller's program is left as it was.
std::vector<u8> Concat(std::vector<u8> first, const std::vector<u8>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class TobikRun : public ::testing::Test {
protected:
    std::string WriteRom(const std::string& name, const std::vector<u8>& rom) {
        const std::string path = mFolder.File(name);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the path is handed to a run.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
        return path;
    }
    std::optional<int> Run(std::vector<std::string> args) {
        // Replaces the previous run, so Out() and Err() belong to the latest one.
        mRun = std::make_unique<Fakes::ProgramRun>(TOBIK_RUN_BINARY, std::move(args), Fakes::ProgramRun::Env{},
                                                   mOutput.Path());
        return Fakes::ProgramRun::Run(*mRun);
    }
    // The test programs never draw, so the expected picture is one zero byte a pixel, hashed with
    // SHA-1.
    static std::string BlankPictureLine() {
        const std::vector<u8> zeros(kTobikScreenWidth * kTobikScreenHeight, 0);
        return "shades " + Port::Sha1Hex(zeros.data(), zeros.size()) + "\n";
    }

    Fakes::TemporaryFolder mFolder{"tobik-run"};
    Fakes::TemporaryFolder mOutput{"tobik-run-output"};
    std::unique_ptr<Fakes::ProgramRun> mRun;
};

TEST_F(TobikRun, PrintsTheSerialOutputThenThePictureHash) {
    // HL is loaded low byte first, 0x0150. Prefix and loop take 3 + 21 bytes from 0x100, so they
    // end well before the text.
    auto rom = MakeRom(Concat({Op::LD_HL_NN, 0x50, 0x01}, PrintLoop(Op::NOP)));
    const std::string text = "hello\n";
    // Only the text is copied; the loop stops because the ROM byte after it is zero.
    std::copy(text.begin(), text.end(), rom.begin() + 0x150);
    const std::string path = WriteRom("hello.tbk", rom);
    EXPECT_EQ(Run({path, "3"}), 0);
    EXPECT_EQ(mRun->Out(), "hello\n" + BlankPictureLine());
    EXPECT_EQ(mRun->Err(), "");
}

TEST_F(TobikRun, ServesBankedCartridgesAndStopsWhenTheProgramTraps) {
    // MBC5, eight banks: the text lies in bank 5, which the program maps before reading it; then LD B,B.
    auto rom = MakeRom(
        Concat({Op::LD_A_N, 5, Op::LD_NN_A, 0x00, 0x20, Op::LD_HL_NN, 0x10, 0x40}, PrintLoop(Op::LD_B_B)), 8, 0x19);
    const std::string text = "banked";
    // Bank 5 starts at 5 x 0x4000 in the file and appears at 0x4000 once mapped, so the text at
    // file offset 0x14010 is read through HL = 0x4010.
    std::copy(text.begin(), text.end(), rom.begin() + 5 * 0x4000 + 0x10);
    const std::string path = WriteRom("banked.tbk", rom);
    EXPECT_EQ(Run({path, "100"}), 2);
    // This text has no line end of its own, so the program adds one before the picture line;
    // "hello\n" above gets no second one. The picture is printed even after a trap.
    EXPECT_EQ(mRun->Out(), "banked\n" + BlankPictureLine());
    EXPECT_NE(mRun->Err().find("tobik_run: the program trapped in frame 1"), std::string::npos) << mRun->Err();
}

// Asked for, the usage goes to standard output and the run succeeds; only a wrong command line is an error.
TEST_F(TobikRun, HelpPrintsTheUsageOnStandardOutput) {
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_TRUE(mRun->Out().starts_with("Usage: tobik_run ROM FRAMES\n")) << mRun->Out();
    EXPECT_EQ(mRun->Err(), "");
}

struct BadInput {
    const char* name;
    std::vector<std::string> args; // "@" stands for the folder of the test
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. It prints the case name in place of the raw bytes.
void PrintTo(const BadInput& test, std::ostream* os) {
    *os << test.name;
}

class TobikRunRefuses : public TobikRun, public ::testing::WithParamInterface<BadInput> {};

TEST_P(TobikRunRefuses, WithAMessageAndStatus1) {
    // The jump of -2 lands on itself, a valid ROM that spins, so the rows using it can fail only
    // on their arguments.
    WriteRom("good.tbk", MakeRom({Op::JR, 0xFE}));
    WriteRom("tiny.tbk", std::vector<u8>(1000, 0));
    // 0xC001 is three banks of 16 KiB and one byte: within the size limits, but not whole banks.
    WriteRom("odd.tbk", std::vector<u8>(0xC001, 0));
    // 0x204000 is 2 MiB plus one whole bank, so only the upper limit can refuse it. Resizing an
    // empty file spares building that much data in memory.
    std::filesystem::resize_file(WriteRom("huge.tbk", {}), 0x204000);
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args) {
        // A lone "@" becomes the folder itself, which the "Folder" row needs.
        args.push_back(arg.starts_with("@") ? (mFolder.Path() / arg.substr(1)).string() : arg);
    }
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(mRun->Err().find(GetParam().message), std::string::npos) << mRun->Err();
    // A refusal leaves standard output empty, so its messages cannot be mistaken for results; even
    // the usage goes to standard error here.
    EXPECT_EQ(mRun->Out(), "");
}

// Each message is only a part of the expected error text, so the rows need not know the temporary
// path. The 49153 and 2113536 are 0xC001 and 0x204000 in decimal, and the long row of nines is
// more than 64 bits can hold.
INSTANTIATE_TEST_SUITE_P(
    Tobik, TobikRunRefuses,
    ::testing::Values(BadInput{"NoArguments", {}, "Usage: tobik_run ROM FRAMES"},
                      BadInput{"OneArgument", {"@good.tbk"}, "Usage: tobik_run ROM FRAMES"},
                      BadInput{"ZeroFrames", {"@good.tbk", "0"}, "FRAMES must be a whole number"},
                      BadInput{"NegativeFrames", {"@good.tbk", "-1"}, "FRAMES must be a whole number"},
                      BadInput{"WordForFrames", {"@good.tbk", "ten"}, "FRAMES must be a whole number"},
                      BadInput{"TooManyFrames", {"@good.tbk", "99999999999999999999999"}, "FRAMES must be"},
                      BadInput{"MissingFile", {"@missing.tbk", "1"}, "cannot open"},
                      BadInput{"Folder", {"@", "1"}, "is not a regular file"},
                      BadInput{"TooSmall", {"@tiny.tbk", "1"}, "is 1000 bytes; a handheld ROM is 32 KiB to 2 MiB"},
                      BadInput{"NotWholeBanks", {"@odd.tbk", "1"}, "is 49153 bytes"},
                      BadInput{"TooLarge", {"@huge.tbk", "1"}, "is 2113536 bytes"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
